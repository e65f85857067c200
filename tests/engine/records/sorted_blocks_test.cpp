// The sorted blocks behind the free-space mirror, against a std::map: random inserts,
// erases and changes of value over tens of thousands of entries (hundreds of blocks
// in many groups, split and joined again), each followed now and then by a search for
// the first entry whose value is at least some value, compared with a scan of the map
// in key order.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <random>

#include "engine/records/sorted_blocks.h"

namespace cdf::test {
namespace {

using Set = SortedBlocks<KeyValue, true>;

// The key of the first entry of the map whose value is at least `value`; -1 for none.
std::int64_t FirstAtLeast(const std::map<std::int64_t, std::int64_t> &model, std::int64_t value) {
  for (const auto &[key, v] : model)
    if (v >= value) return key;
  return -1;
}

std::int64_t FirstAtLeast(const Set &set, std::int64_t value) {
  const Set::iterator it = set.first_value_at_least(value);
  return it == set.end() ? -1 : it->first;
}

TEST(SortedBlocks, FirstFitSearchesMatchAMapUnderRandomChanges) {
  Set set;
  std::map<std::int64_t, std::int64_t> model;
  std::mt19937 rng(3);
  auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
  // Mostly small values with a few large ones, so that most groups of blocks hold
  // nothing a search for a large value wants and the few that do must not be missed.
  auto value = [&] { return pick(0, 1999) == 0 ? pick(0, 1000) : pick(0, 40); };
  // The set grows to about 20,000 entries, shrinks to a few hundred and grows again.
  for (int step = 0; step < 120000; ++step) {
    const bool growing = (step / 30000) % 2 == 0;
    const std::int64_t op = pick(0, 9);
    const std::int64_t key = pick(0, 1 << 20);
    if (model.empty() || op < (growing ? 6 : 2)) {
      if (model.count(key) == 0) {
        const std::int64_t v = value();
        set.insert({key, v});
        model[key] = v;
      }
    } else {
      auto m = model.lower_bound(key);
      if (m == model.end()) m = model.begin();
      const Set::iterator it = set.find(m->first);
      ASSERT_NE(it, set.end()) << "step " << step;
      if (op < 8) {
        set.erase(it);
        model.erase(m);
      } else {
        // Values shrink more often than they grow, as a split run's length does.
        const std::int64_t v = pick(0, 3) == 0 ? value() : pick(0, m->second);
        set.set(it, {m->first, v});
        m->second = v;
      }
    }
    if (step % 3 == 0) {
      const std::int64_t wanted = pick(0, 1) == 0 ? pick(0, 60) : pick(0, 1000);
      ASSERT_EQ(FirstAtLeast(set, wanted), FirstAtLeast(model, wanted)) << "step " << step << " value " << wanted;
    }
    if (step % 5000 == 4999) {
      ASSERT_EQ(static_cast<std::size_t>(std::distance(set.begin(), set.end())), model.size());
      auto m = model.begin();
      for (const KeyValue &e : set) {
        ASSERT_EQ(e.first, m->first);
        ASSERT_EQ(e.second, m->second);
        ++m;
      }
    }
  }
}

}  // namespace
}  // namespace cdf::test
