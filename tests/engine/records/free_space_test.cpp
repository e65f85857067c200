// Free space of both generations: hand-worked layouts checked on the file's
// bytes, random sequences of allocate, free and resize checked against a model that
// walks the chain the way the format describes, and damaged chains refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>
#include <type_traits>

#include "engine/records/generation.h"

#include "tests/engine/records/allocation_fixture.h"

namespace cdf::test {
namespace {

template <class T>
class FreeSpace : public ::testing::Test {};
using Generations = ::testing::Types<Current, Legacy>;
TYPED_TEST_SUITE(FreeSpace, Generations);

TYPED_TEST(FreeSpace, BareFreeRecordIsNeverReusedAndTooSmallIsRefused) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  const std::int64_t eof0 = EofOf<T>(fx.Now());
  std::int64_t a = -1, b = -1;
  ASSERT_EQ(T::Allocate(fx.cdf(), T::kLinked - 1, &a), CDF_OK);
  EXPECT_EQ(a, eof0);
  ASSERT_EQ(T::Waste(fx.cdf(), a, T::kLinked - 1), CDF_OK);
  ASSERT_EQ(T::Waste(fx.cdf(), a, T::kBare), CDF_OK);
  Bytes now = fx.Now();
  EXPECT_EQ(SizeAt<T>(now, a), T::kBare);
  EXPECT_EQ(TypeAt<T>(now, a), -1);
  EXPECT_EQ(UirHeadOf<T>(now), 0);  // on no chain
  ASSERT_EQ(T::Allocate(fx.cdf(), T::kBare, &b), CDF_OK);
  EXPECT_EQ(b, eof0 + T::kLinked - 1);  // at the end, not in the bare hole
  EXPECT_EQ(T::Waste(fx.cdf(), b, T::kBare - 1), CDF_INTERNAL_ERROR);
}

TYPED_TEST(FreeSpace, EmptyChainTakesTheEndOfUsedSpace) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  const std::int64_t eof0 = EofOf<T>(fx.Now());
  std::int64_t at = -1;
  ASSERT_EQ(T::Allocate(fx.cdf(), T::kLeaf, &at), CDF_OK);
  const Bytes now = fx.Now();
  EXPECT_EQ(at, eof0);
  EXPECT_EQ(EofOf<T>(now), eof0 + T::kLeaf);
  EXPECT_EQ(SizeAt<T>(now, at), T::kLeaf);
  EXPECT_EQ(TypeAt<T>(now, at), -1);  // until its owner writes it
}

// A free record of request + linked - 1 bytes: at the end of used space it is
// extended, in the middle it is passed over; one byte longer it splits.
TYPED_TEST(FreeSpace, RemainderShorterThanALinkedRecord) {
  using T = TypeParam;
  const std::int64_t request = 100, hole = request + T::kLinked - 1;
  {  // at the end of used space
    Fixture<T> fx(BaseImage<T>({}));
    fx.Take(request);
    const std::int64_t h = fx.Take(hole);
    ASSERT_EQ(T::Waste(fx.cdf(), h, hole), CDF_OK);
    std::int64_t at = -1;
    ASSERT_EQ(T::Allocate(fx.cdf(), request, &at), CDF_OK);
    const Bytes now = fx.Now();
    EXPECT_EQ(at, h);
    EXPECT_EQ(EofOf<T>(now), h + request + T::kLinked);
    EXPECT_EQ(ChainOf<T>(now), (std::map<std::int64_t, std::int64_t>{{h + request, T::kLinked}}));
    WalkRecords<T>(now);
  }
  {  // in the middle
    Fixture<T> fx(BaseImage<T>({}));
    const std::int64_t h = fx.Take(hole);
    fx.Take(50);
    const std::int64_t eof = EofOf<T>(fx.Now());
    ASSERT_EQ(T::Waste(fx.cdf(), h, hole), CDF_OK);
    std::int64_t at = -1;
    ASSERT_EQ(T::Allocate(fx.cdf(), request, &at), CDF_OK);
    const Bytes now = fx.Now();
    EXPECT_EQ(at, eof);
    EXPECT_EQ(ChainOf<T>(now), (std::map<std::int64_t, std::int64_t>{{h, hole}}));
  }
  {  // one byte longer: split
    Fixture<T> fx(BaseImage<T>({}));
    const std::int64_t h = fx.Take(hole + 1);
    fx.Take(50);
    ASSERT_EQ(T::Waste(fx.cdf(), h, hole + 1), CDF_OK);
    std::int64_t at = -1;
    ASSERT_EQ(T::Allocate(fx.cdf(), request, &at), CDF_OK);
    const Bytes now = fx.Now();
    EXPECT_EQ(at, h);
    EXPECT_EQ(ChainOf<T>(now), (std::map<std::int64_t, std::int64_t>{{h + request, T::kLinked}}));
    WalkRecords<T>(now);
  }
}

// Freed in the order 3, 1, 2, the chain still ascends; adjacent members serve one
// request as one run.
TYPED_TEST(FreeSpace, SortedFreeingAndAdjacentRuns) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  const std::int64_t a = fx.Take(40), b = fx.Take(60), c = fx.Take(T::kLinked);
  fx.Take(20);
  ASSERT_EQ(T::Waste(fx.cdf(), c, T::kLinked), CDF_OK);
  ASSERT_EQ(T::Waste(fx.cdf(), a, 40), CDF_OK);
  ASSERT_EQ(T::Waste(fx.cdf(), b, 60), CDF_OK);
  Bytes now = fx.Now();
  EXPECT_EQ(ChainOf<T>(now), (std::map<std::int64_t, std::int64_t>{{a, 40}, {b, 60}, {c, T::kLinked}}));
  EXPECT_EQ(UirHeadOf<T>(now), a);
  std::int64_t at = -1;
  ASSERT_EQ(T::Allocate(fx.cdf(), 100, &at), CDF_OK);
  now = fx.Now();
  EXPECT_EQ(at, a);
  EXPECT_EQ(ChainOf<T>(now), (std::map<std::int64_t, std::int64_t>{{c, T::kLinked}}));
  EXPECT_EQ(SizeAt<T>(now, a), 100);
}

TYPED_TEST(FreeSpace, ThreeTouchingLinkedRecordsServeOneRequest) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  const std::int64_t a = fx.Take(T::kLinked), b = fx.Take(T::kLinked), c = fx.Take(T::kLinked);
  fx.Take(20);
  ASSERT_EQ(T::Waste(fx.cdf(), c, T::kLinked), CDF_OK);
  ASSERT_EQ(T::Waste(fx.cdf(), a, T::kLinked), CDF_OK);
  ASSERT_EQ(T::Waste(fx.cdf(), b, T::kLinked), CDF_OK);
  std::int64_t at = -1;
  ASSERT_EQ(T::Allocate(fx.cdf(), 3 * T::kLinked, &at), CDF_OK);
  EXPECT_EQ(at, a);
  EXPECT_EQ(UirHeadOf<T>(fx.Now()), 0);
}

// Consecutive chain members, adjacent or not, come off the chain together.
TYPED_TEST(FreeSpace, RemovingMembersAcrossRuns) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  const std::int64_t a = fx.Take(40), b = fx.Take(50);
  fx.Take(20);
  const std::int64_t c = fx.Take(60);
  fx.Take(20);
  const std::int64_t d = fx.Take(70);
  fx.Take(20);
  for (const auto &[at, size] : std::map<std::int64_t, std::int64_t>{{a, 40}, {b, 50}, {c, 60}, {d, 70}})
    ASSERT_EQ(T::Waste(fx.cdf(), at, size), CDF_OK);
  ASSERT_EQ(T::Unlink(fx.cdf(), b, c), CDF_OK);
  EXPECT_EQ(ChainOf<T>(fx.Now()), (std::map<std::int64_t, std::int64_t>{{a, 40}, {d, 70}}));
  std::int64_t at = -1;
  ASSERT_EQ(T::Allocate(fx.cdf(), 40 + 50, &at), CDF_OK);  // a no longer runs into b
  EXPECT_NE(at, a);
  ASSERT_EQ(T::Allocate(fx.cdf(), 40, &at), CDF_OK);
  EXPECT_EQ(at, a);
  EXPECT_EQ(T::Unlink(fx.cdf(), b, b), T::kCorrupted);  // no longer a member
}

TYPED_TEST(FreeSpace, Resizing) {
  using T = TypeParam;
  std::int64_t to = -1;
  int done = -1;
  {  // the record at the end of used space grows in place
    Fixture<T> fx(BaseImage<T>({}));
    const std::int64_t a = fx.Take(50);
    ASSERT_EQ(T::Resize(fx.cdf(), a, 5000, &to, 0, &done), CDF_OK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(to, a);
    const Bytes now = fx.Now();
    EXPECT_EQ(EofOf<T>(now), a + 5000);
    EXPECT_EQ(SizeAt<T>(now, a), 5000);
  }
  {  // a bare free record behind: nothing changes without moving
    Fixture<T> fx(BaseImage<T>({}));
    const std::int64_t a = fx.Take(50), b = fx.Take(T::kBare);
    fx.Take(30);
    ASSERT_EQ(T::Waste(fx.cdf(), b, T::kBare), CDF_OK);
    const Bytes before = fx.Now();
    ASSERT_EQ(T::Resize(fx.cdf(), a, 50 + T::kBare, &to, 0, &done), CDF_OK);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(to, a);
    EXPECT_EQ(fx.Now(), before);
  }
  {  // shrinking by less than a linked record: unchanged, or moved when allowed
    Fixture<T> fx(BaseImage<T>({}));
    fx.Take(40);
    const std::int64_t a = fx.Take(200);
    fx.Take(30);
    const std::int64_t eof = EofOf<T>(fx.Now());
    ASSERT_EQ(T::Resize(fx.cdf(), a, 192, &to, 0, &done), CDF_OK);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(SizeAt<T>(fx.Now(), a), 200);
    ASSERT_EQ(T::Resize(fx.cdf(), a, 192, &to, 1, &done), CDF_OK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(to, eof);  // its own hole would leave less than a linked record
    const Bytes now = fx.Now();
    EXPECT_EQ(ChainOf<T>(now), (std::map<std::int64_t, std::int64_t>{{a, 200}}));
    EXPECT_EQ(SizeAt<T>(now, eof), 192);
  }
  {  // shrinking by a linked record or more frees the tail
    Fixture<T> fx(BaseImage<T>({}));
    const std::int64_t a = fx.Take(200);
    fx.Take(30);
    ASSERT_EQ(T::Resize(fx.cdf(), a, 100, &to, 0, &done), CDF_OK);
    EXPECT_EQ(done, 1);
    const Bytes now = fx.Now();
    EXPECT_EQ(ChainOf<T>(now), (std::map<std::int64_t, std::int64_t>{{a + 100, 100}}));
    WalkRecords<T>(now);
  }
  {  // growing into the linked free records behind: exact, splitting, not enough
    Fixture<T> fx(BaseImage<T>({}));
    const std::int64_t a = fx.Take(50), b = fx.Take(40), c = fx.Take(60);
    fx.Take(30);
    ASSERT_EQ(T::Waste(fx.cdf(), c, 60), CDF_OK);
    ASSERT_EQ(T::Waste(fx.cdf(), b, 40), CDF_OK);
    ASSERT_EQ(T::Resize(fx.cdf(), a, 50 + 100 + 1, &to, 0, &done), CDF_OK);
    EXPECT_EQ(done, 0);  // one byte more than the run
    ASSERT_EQ(T::Resize(fx.cdf(), a, 50 + 100 - T::kLinked, &to, 0, &done), CDF_OK);
    EXPECT_EQ(done, 1);
    Bytes now = fx.Now();
    EXPECT_EQ(ChainOf<T>(now), (std::map<std::int64_t, std::int64_t>{{a + 150 - T::kLinked, T::kLinked}}));
    ASSERT_EQ(T::Resize(fx.cdf(), a, 150, &to, 0, &done), CDF_OK);
    EXPECT_EQ(done, 1);
    now = fx.Now();
    EXPECT_EQ(UirHeadOf<T>(now), 0);
    EXPECT_EQ(SizeAt<T>(now, a), 150);
    WalkRecords<T>(now);
  }
}

// ---------------------------------------------------------------- the model

// Free space as the format describes it, on intervals: a walk of the sorted chain.
template <class T>
struct Model {
  std::int64_t eof;
  std::map<std::int64_t, std::int64_t> chain;  // linked free records
  std::map<std::int64_t, std::int64_t> owned;  // records handed out

  void Waste(std::int64_t at, std::int64_t size) {
    if (size >= T::kLinked) chain[at] = size;
  }
  std::int64_t AtEnd(std::int64_t size) {
    const std::int64_t at = eof;
    eof += size;
    return at;
  }
  std::int64_t Allocate(std::int64_t size) {
    std::int64_t runStart = 0, sum = 0, end = -1;
    for (auto it = chain.begin(); it != chain.end(); ++it) {
      if (it->first != end) runStart = it->first, sum = 0;
      sum += it->second;
      end = it->first + it->second;
      const bool last = std::next(it) == chain.end();
      if (sum == size || sum >= size + T::kLinked) {
        chain.erase(chain.find(runStart), std::next(it));
        Waste(runStart + size, sum - size);
        return runStart;
      }
      if (last) {
        if (end != eof) return AtEnd(size);
        chain.erase(chain.find(runStart), chain.end());
        eof = runStart + size;
        if (sum > size) chain[runStart + size] = T::kLinked, eof += T::kLinked;
        return runStart;
      }
    }
    return AtEnd(size);
  }
  // Returns whether the size changed; *to is the record's offset afterwards.
  bool Resize(std::int64_t at, std::int64_t newSize, bool move, std::int64_t *to) {
    const std::int64_t size = owned[at];
    *to = at;
    auto moveIt = [&] {
      Waste(at, size);
      *to = Allocate(newSize);
      return true;
    };
    if (newSize <= size) {
      if (size - T::kLinked < newSize) return move ? moveIt() : false;
      Waste(at + newSize, size - newSize);
      return true;
    }
    if (at + size == eof) {
      eof = at + newSize;
      return true;
    }
    if (move) return moveIt();
    auto it = chain.find(at + size);
    if (it == chain.end()) return false;
    std::int64_t sum = size;
    for (auto first = it; it != chain.end(); ++it) {
      sum += it->second;
      const std::int64_t end = it->first + it->second;
      const bool last = std::next(it) == chain.end();
      if (sum == newSize || sum >= newSize + T::kLinked) {
        chain.erase(first, std::next(it));
        Waste(at + newSize, sum - newSize);
        return true;
      }
      if (last) {
        if (end != eof) return false;
        chain.erase(first, chain.end());
        eof = at + newSize;
        if (sum > newSize) chain[at + newSize] = T::kLinked, eof += T::kLinked;
        return true;
      }
      if (std::next(it)->first != end) return false;
    }
    return false;
  }
};

// Allocates `size` bytes, expecting the model's answer, and marks the record used in
// the file and the model.
template <class T>
void AllocateAsTheModel(Fixture<T> &fx, Model<T> &m, std::int64_t size, std::int64_t *where = nullptr) {
  std::int64_t at = -1;
  ASSERT_EQ(T::Allocate(fx.cdf(), size, &at), CDF_OK) << "size " << size;
  ASSERT_EQ(at, m.Allocate(size)) << "size " << size;
  ASSERT_EQ(T::MarkUsed(fx.file(), at), CDF_OK);
  m.owned[at] = size;
  if (where) *where = at;
}

// Frees the `size` bytes of the used record at `at` in the file and the model.
template <class T>
void WasteAsTheModel(Fixture<T> &fx, Model<T> &m, std::int64_t at, std::int64_t size) {
  ASSERT_EQ(T::Waste(fx.cdf(), at, size), CDF_OK) << "at " << at << " size " << size;
  m.Waste(at, size);
  m.owned.erase(at);
}

template <class T>
void CheckAgainstModel(Fixture<T> &fx, const Model<T> &m) {
  const Bytes now = fx.Now();
  ASSERT_EQ(EofOf<T>(now), m.eof);
  EXPECT_EQ(ChainOf<T>(now), m.chain);
  const auto records = WalkRecords<T>(now);
  for (const auto &[at, sizeType] : records) {
    if (at < VdrAt<T>() + 1) continue;  // the GDR and the VDR
    const auto [size, type] = sizeType;
    if (m.owned.count(at)) {
      EXPECT_EQ(type, 7) << at;
      EXPECT_EQ(size, m.owned.at(at)) << at;
    } else if (m.chain.count(at)) {
      EXPECT_EQ(type, -1);
    } else {
      EXPECT_EQ(type, -1) << "a record nobody owns at " << at;
      EXPECT_LT(size, T::kLinked) << "a linked free record off the chain at " << at;
    }
  }
  for (const auto &[at, size] : m.owned) EXPECT_TRUE(records.count(at)) << "owned record lost at " << at;
}

// Frees the records `offsets` of `sizes` in one call of generation G, expecting the
// first `freed` of them freed, the model freeing them one by one; then compares.
template <class G, class T>
void WasteGroupAsTheModel(Fixture<T> &fx, Model<T> &m, const std::vector<std::int64_t> &offsets,
                          const std::vector<std::int64_t> &sizes, std::size_t freed) {
  std::size_t done = 0;
  ASSERT_EQ(rec::WasteIrsOf<G>(fx.cdf(), offsets.data(), sizes.data(), offsets.size(), &done), CDF_OK);
  ASSERT_EQ(done, freed);
  for (std::size_t k = 0; k < freed; ++k) {
    m.Waste(offsets[k], sizes[k]);
    m.owned.erase(offsets[k]);
  }
  CheckAgainstModel(fx, m);
}

TYPED_TEST(FreeSpace, RandomSequencesMatchTheModel) {
  using T = TypeParam;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Fixture<T> fx(BaseImage<T>({}));
    Model<T> m{EofOf<T>(fx.Now()), {}, {}};
    std::mt19937 rng(seed);
    auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
    for (int step = 0; step < 400; ++step) {
      const std::int64_t op = pick(0, 9);
      if (op < 4 || m.owned.empty()) {
        // Sizes that often equal or nearly equal a free record's.
        std::int64_t size = pick(T::kBare, 160);
        if (!m.chain.empty() && pick(0, 2) == 0) {
          auto it = m.chain.begin();
          std::advance(it, pick(0, static_cast<std::int64_t>(m.chain.size()) - 1));
          size = std::max(T::kBare, it->second - pick(0, T::kLinked + 2));
        }
        ASSERT_NO_FATAL_FAILURE(AllocateAsTheModel(fx, m, size)) << "seed " << seed << " step " << step;
      } else {
        auto it = m.owned.begin();
        std::advance(it, pick(0, static_cast<std::int64_t>(m.owned.size()) - 1));
        const std::int64_t at = it->first, size = it->second;
        if (op < 7) {
          ASSERT_NO_FATAL_FAILURE(WasteAsTheModel(fx, m, at, size));
        } else {
          const std::int64_t newSize = std::max(T::kBare, size + pick(-60, 120));
          const int move = static_cast<int>(pick(0, 1));
          std::int64_t to = -1, expectTo = -1;
          int done = -1;
          ASSERT_EQ(T::Resize(fx.cdf(), at, newSize, &to, move, &done), CDF_OK);
          const bool expectDone = m.Resize(at, newSize, move != 0, &expectTo);
          ASSERT_EQ(done, expectDone ? 1 : 0) << "seed " << seed << " step " << step;
          ASSERT_EQ(to, expectTo) << "seed " << seed << " step " << step;
          if (expectDone) {
            m.owned.erase(at);
            m.owned[to] = newSize;
            ASSERT_EQ(T::MarkUsed(fx.file(), to), CDF_OK);  // a moved record is fresh space
          }
        }
      }
      if (step % 50 == 49) CheckAgainstModel(fx, m);
    }
    CheckAgainstModel(fx, m);
  }
}

// Chains of thousands of members, many of one length, and long runs of adjacent ones,
// worked on by long stretches of free-space calls with no other write between them
// (the records handed out are marked used only before each comparison): the answers
// still follow the walk from the head.
TYPED_TEST(FreeSpace, LongChainsWithoutOtherWritesMatchTheModel) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  Model<T> m{EofOf<T>(fx.Now()), {}, {}};
  std::vector<std::int64_t> unmarked;
  const auto markAll = [&] {
    for (const std::int64_t at : unmarked) {
      if (m.owned.count(at)) {
        ASSERT_EQ(T::MarkUsed(fx.file(), at), CDF_OK);
      }
    }
    unmarked.clear();
  };
  const auto take = [&](std::int64_t size) {
    std::int64_t at = -1;
    ASSERT_EQ(T::Allocate(fx.cdf(), size, &at), CDF_OK);
    ASSERT_EQ(at, m.Allocate(size)) << "size " << size;
    m.owned[at] = size;
    unmarked.push_back(at);
  };
  const auto give = [&](std::int64_t at) {
    ASSERT_NO_FATAL_FAILURE(WasteAsTheModel(fx, m, at, m.owned.at(at)));
  };
  // 5000 free records of one length between used ones, then a block of 400 adjacent ones.
  constexpr std::size_t kSpaced = 5000;
  for (std::size_t i = 0; i < kSpaced; ++i) take(40), take(T::kLinked + static_cast<std::int64_t>(i % 50));
  for (int i = 0; i < 400; ++i) take(T::kLinked + i % 7);
  markAll();
  CheckAgainstModel(fx, m);
  std::vector<std::int64_t> ats;
  for (const auto &[at, size] : m.owned) ats.push_back(at);
  for (std::size_t i = 0; i < 2 * kSpaced; i += 2) give(ats[i]);
  for (std::size_t i = 2 * kSpaced; i < ats.size(); ++i) give(ats[i]);
  CheckAgainstModel(fx, m);
  std::mt19937 rng(11);
  auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
  for (int step = 0; step < 3000; ++step) {
    if (pick(0, 2) != 0 || m.owned.empty()) {
      take(pick(0, 3) == 0 ? 40 : pick(T::kBare, 300));
    } else {
      auto it = m.owned.begin();
      std::advance(it, pick(0, static_cast<std::int64_t>(m.owned.size()) - 1));
      give(it->first);
    }
    if (step % 500 == 499) {
      markAll();
      CheckAgainstModel(fx, m);
    }
  }
}

// Groups of frees given in one call (as a record-range deletion gives the blocks of an
// index record): ascending records with no free record between them, groups that
// pass over free records, bare records among them and a group that stops at a record
// already free leave the chain and the file as the model has them, freeing one by one.
TYPED_TEST(FreeSpace, GroupsOfFreesMatchTheModel) {
  using T = TypeParam;
  using G = std::conditional_t<T::kWide == 1, rec::Gen64, rec::Gen32>;
  Fixture<T> fx(BaseImage<T>({}));
  Model<T> m{EofOf<T>(fx.Now()), {}, {}};
  std::vector<std::int64_t> ats;
  for (int i = 0; i < 60; ++i) {
    const std::int64_t size = i % 9 == 4 ? T::kBare : T::kLinked + 8 * (i % 5);
    std::int64_t at = -1;
    ASSERT_NO_FATAL_FAILURE(AllocateAsTheModel(fx, m, size, &at));
    ats.push_back(at);
  }
  // Free records already there, for the groups to pass over and to stop at.
  for (const int i : {12, 30, 31}) {
    ASSERT_NO_FATAL_FAILURE(WasteAsTheModel(fx, m, ats[i], m.owned.at(ats[i])));
  }
  struct Group {
    std::vector<int> records;  // indexes into ats, in the order given
    std::size_t freed;         // how many the call frees
  };
  const Group groups[] = {
      {{0, 1, 2, 3, 4, 5, 6}, 7},      // from the chain's head, a bare record among them
      {{8, 9, 10, 11, 13, 14}, 6},     // passes over the free record 12
      {{20, 19, 18}, 3},               // descending
      {{25, 26, 27, 30, 32}, 3},       // stops at 30, already free
      {{40, 41, 42, 43, 44, 45, 46, 47, 48, 49}, 10},
      {{59, 50, 51, 52}, 4},           // the last record first, then ascending again
  };
  for (const Group &g : groups) {
    std::vector<std::int64_t> offsets, sizes;
    for (const int i : g.records) {
      offsets.push_back(ats[static_cast<std::size_t>(i)]);
      sizes.push_back(m.chain.count(offsets.back()) ? 40 : m.owned.at(offsets.back()));
    }
    ASSERT_NO_FATAL_FAILURE(WasteGroupAsTheModel<G>(fx, m, offsets, sizes, g.freed));
  }
  // Allocations after the groups still follow the walk from the head.
  for (const std::int64_t size : {T::kLinked, T::kLinked + 8, T::kBare, T::kLinked + 40}) {
    ASSERT_NO_FATAL_FAILURE(AllocateAsTheModel(fx, m, size)) << size;
  }
  CheckAgainstModel(fx, m);
}

// Groups whose later frees follow one another up the chain with no member between
// them: stretches of adjacent records joining the run before them and the free record
// right after them, stretches apart, and a group that turns back. The file, and the
// answers of allocations that take each run whole or a record's length, follow the
// model, freeing one by one.
TYPED_TEST(FreeSpace, GroupsOfFreesJoinTheRunsAroundThemAsTheModel) {
  using T = TypeParam;
  using G = std::conditional_t<T::kWide == 1, rec::Gen64, rec::Gen32>;
  Fixture<T> fx(BaseImage<T>({}));
  Model<T> m{EofOf<T>(fx.Now()), {}, {}};
  std::vector<std::int64_t> ats;
  for (int i = 0; i < 32; ++i) {
    const std::int64_t size = T::kLinked + 8 * (i % 4);
    std::int64_t at = -1;
    ASSERT_NO_FATAL_FAILURE(AllocateAsTheModel(fx, m, size, &at));
    ats.push_back(at);
  }
  const auto sizeOf = [&](int i) { return T::kLinked + 8 * (i % 4); };
  for (const int i : {5, 14, 30}) {
    ASSERT_NO_FATAL_FAILURE(WasteAsTheModel(fx, m, ats[i], sizeOf(i)));
  }
  struct Group {
    std::vector<int> records;  // indexes into ats, in the order given
    std::size_t freed;         // how many the call frees
  };
  const Group groups[] = {
      {{1, 2, 3, 4}, 4},          // from the head up to the free record 5, joining it
      {{7, 8, 10, 12, 13}, 5},    // apart, the last stretch joining 14
      {{16, 17, 18, 18}, 3},      // stops at a record just freed
      {{20, 22, 21}, 3},          // turns back
      {{25, 27, 26, 28, 29}, 5},  // turns back, then up to 30
  };
  for (const Group &g : groups) {
    std::vector<std::int64_t> offsets, sizes;
    for (const int i : g.records) offsets.push_back(ats[static_cast<std::size_t>(i)]), sizes.push_back(sizeOf(i));
    ASSERT_NO_FATAL_FAILURE(WasteGroupAsTheModel<G>(fx, m, offsets, sizes, g.freed));
  }
  // Each run's whole length, and single records' lengths.
  const auto span = [&](int from, int to) {
    std::int64_t sum = 0;
    for (int i = from; i <= to; ++i) sum += sizeOf(i);
    return sum;
  };
  for (const std::int64_t size : {span(1, 5), span(12, 14), span(7, 8), sizeOf(10), span(25, 30), span(20, 22),
                                  span(16, 18), T::kLinked, T::kLinked + 8}) {
    ASSERT_NO_FATAL_FAILURE(AllocateAsTheModel(fx, m, size)) << size;
    CheckAgainstModel(fx, m);
  }
}

// Runs of many adjacent members over many blocks of the mirror: grown at either end
// and joined in the middle by frees in random order, cut by unlinking a stretch of
// members from their front, middle or back, and taken whole, in part or by a record
// growing in place over them. Requests often ask for about a run's length (the parts
// left around an unlinked stretch among them): exactly, a little less or more, or
// less by a linked record or more. Every answer and the file follow the model's walk
// of the chain.
TYPED_TEST(FreeSpace, RunsOfManyMembersMatchTheModel) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  Model<T> m{EofOf<T>(fx.Now()), {}, {}};
  std::mt19937 rng(5);
  auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
  const auto take = [&](std::int64_t size) {
    ASSERT_NO_FATAL_FAILURE(AllocateAsTheModel(fx, m, size)) << "size " << size;
  };
  const auto give = [&](std::int64_t at) {
    ASSERT_NO_FATAL_FAILURE(WasteAsTheModel(fx, m, at, m.owned.at(at)));
  };
  // The model's runs: start -> length.
  const auto runs = [&] {
    std::map<std::int64_t, std::int64_t> out;
    std::int64_t start = -1, end = -1;
    for (const auto &[at, size] : m.chain) {
      if (at != end) start = at, out[start] = 0;
      out[start] += size;
      end = at + size;
    }
    return out;
  };
  // 150 groups of 24 adjacent records, a used record after each group.
  std::vector<std::int64_t> grouped;
  for (int g = 0; g < 150; ++g) {
    for (int k = 0; k < 24; ++k) {
      take(T::kLinked + pick(0, 40));
      grouped.push_back(m.owned.rbegin()->first);
    }
    take(40);
  }
  std::shuffle(grouped.begin(), grouped.end(), rng);
  for (const std::int64_t at : grouped) give(at);
  CheckAgainstModel(fx, m);
  for (int step = 0; step < 1500; ++step) {
    const std::int64_t op = pick(0, 9);
    if (op < 3 && !m.chain.empty()) {
      // Unlink up to 8 consecutive members; their space is then the caller's.
      auto first = m.chain.begin();
      std::advance(first, pick(0, static_cast<std::int64_t>(m.chain.size()) - 1));
      auto last = first;
      for (std::int64_t n = pick(0, 7); n > 0 && std::next(last) != m.chain.end(); --n) ++last;
      ASSERT_EQ(T::Unlink(fx.cdf(), first->first, last->first), CDF_OK) << "step " << step;
      for (auto it = first; it != std::next(last); ++it) {
        ASSERT_EQ(T::MarkUsed(fx.file(), it->first), CDF_OK);
        m.owned[it->first] = it->second;
      }
      m.chain.erase(first, std::next(last));
    } else if (op < 7) {
      const auto now = runs();
      std::int64_t size = pick(T::kBare, 600);
      if (!now.empty() && pick(0, 2) != 0) {
        auto it = now.begin();
        std::advance(it, pick(0, static_cast<std::int64_t>(now.size()) - 1));
        // The run's length, or a little less or more, or less by a linked record or more.
        const std::int64_t kind = pick(0, 5);
        const std::int64_t delta = kind < 2   ? 0
                                   : kind < 3 ? -pick(1, T::kLinked - 1)
                                   : kind < 4 ? pick(1, 100)
                                              : -(T::kLinked + pick(0, 40));
        size = std::max(T::kBare, it->second + delta);
      }
      take(size);
    } else if (!m.owned.empty()) {
      auto it = m.owned.begin();
      std::advance(it, pick(0, static_cast<std::int64_t>(m.owned.size()) - 1));
      const std::int64_t at = it->first;
      if (op < 9) {
        give(at);
      } else {
        // Grow in place over the free records behind it, when they serve.
        const std::int64_t newSize = m.owned.at(at) + pick(1, 300);
        std::int64_t to = -1, expectTo = -1;
        int done = -1;
        ASSERT_EQ(T::Resize(fx.cdf(), at, newSize, &to, 0, &done), CDF_OK);
        const bool expectDone = m.Resize(at, newSize, false, &expectTo);
        ASSERT_EQ(done, expectDone ? 1 : 0) << "step " << step;
        if (expectDone) m.owned[at] = newSize;
      }
    }
    if (step % 100 == 99) CheckAgainstModel(fx, m);
  }
  CheckAgainstModel(fx, m);
}

// A stretch unlinked from the front, the middle or the back of a run of four
// adjacent members leaves the parts around it as runs of their own lengths: requests
// just below, at and above those lengths are answered as the model's walk answers.
TYPED_TEST(FreeSpace, UnlinkingPartOfARunLeavesItsEnds) {
  using T = TypeParam;
  struct Case {
    int first, last;  // members of the run unlinked
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{1, 2}, Case{3, 3}, Case{0, 2}, Case{2, 3}}) {
    for (const std::int64_t request : {std::int64_t{40}, std::int64_t{60}, std::int64_t{80}, std::int64_t{100},
                                       std::int64_t{120}, std::int64_t{150}}) {
      Fixture<T> fx(BaseImage<T>({}));
      Model<T> m{EofOf<T>(fx.Now()), {}, {}};
      std::vector<std::int64_t> run;
      for (int k = 0; k < 4; ++k) {
        std::int64_t at = -1;
        ASSERT_EQ(T::Allocate(fx.cdf(), 40, &at), CDF_OK);
        ASSERT_EQ(at, m.Allocate(40));
        run.push_back(at);
      }
      std::int64_t used = -1;
      ASSERT_EQ(T::Allocate(fx.cdf(), 40, &used), CDF_OK);
      ASSERT_EQ(used, m.Allocate(40));
      ASSERT_EQ(T::MarkUsed(fx.file(), used), CDF_OK);
      m.owned[used] = 40;
      for (const std::int64_t at : run) {
        ASSERT_EQ(T::Waste(fx.cdf(), at, 40), CDF_OK);
        m.Waste(at, 40);
      }
      const auto first = static_cast<std::size_t>(c.first), last = static_cast<std::size_t>(c.last);
      ASSERT_EQ(T::Unlink(fx.cdf(), run[first], run[last]), CDF_OK);
      for (std::size_t k = first; k <= last; ++k) {
        ASSERT_EQ(T::MarkUsed(fx.file(), run[k]), CDF_OK);
        m.owned[run[k]] = 40;
        m.chain.erase(run[k]);
      }
      ASSERT_NO_FATAL_FAILURE(AllocateAsTheModel(fx, m, request)) << c.first << ".." << c.last << " " << request;
      CheckAgainstModel(fx, m);
    }
  }
}

// A write to a free record by anything but the free-space calls (here a broken back
// link, through the work file) is seen by the next call, which reads and checks the
// records it links again.
TYPED_TEST(FreeSpace, AnotherWriteBetweenCallsBringsTheChecksBack) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  std::int64_t at[4];
  for (std::int64_t &a : at) ASSERT_EQ(T::Allocate(fx.cdf(), 40, &a), CDF_OK);
  ASSERT_EQ(T::Waste(fx.cdf(), at[0], 40), CDF_OK);
  ASSERT_EQ(T::Waste(fx.cdf(), at[2], 40), CDF_OK);
  // The second member's back link no longer names the first.
  Bytes wrong(static_cast<std::size_t>(T::W), 0);
  ASSERT_EQ(V_seek64(fx.file(), at[2] + T::W + 4 + T::W, 0), 0);
  ASSERT_EQ(V_write64(wrong.data(), 1, wrong.size(), fx.file()), wrong.size());
  const Bytes before = fx.Now();
  std::int64_t taken = -1;
  EXPECT_EQ(T::Allocate(fx.cdf(), 40, &taken), T::kCorrupted);  // unlinking the first checks its successor
  EXPECT_EQ(fx.Now(), before);
}

// ---------------------------------------------------------------- damaged chains

// A file whose chain is A -> B (both linked, 40 bytes each), then `damage` applied.
template <class T>
Bytes DamagedChain(void (*damage)(Bytes &, std::int64_t a, std::int64_t b)) {
  Bytes b = BaseImage<T>({});
  const std::int64_t a = static_cast<std::int64_t>(b.size()), c = a + 80;
  PutUir<T>(b, a, 40, c, 0);
  PutBlock<T>(b, a + 40, 40, 7);
  PutUir<T>(b, c, 40, 0, a);
  PutBlock<T>(b, c + 40, 40, 7);
  SetEof<T>(b, c + 80);
  SetUirHead<T>(b, a);
  damage(b, a, c);
  return b;
}

TYPED_TEST(FreeSpace, DamagedChainsAreRefusedWithoutWrites) {
  using T = TypeParam;
  using Damage = void (*)(Bytes &, std::int64_t, std::int64_t);
  const Damage cases[] = {
      [](Bytes &b, std::int64_t, std::int64_t c) { PutBE(b, c + T::W + 4 + T::W, T::W, 0); },       // back link broken
      [](Bytes &b, std::int64_t a, std::int64_t) { PutBE(b, a + T::W + 4, T::W, a); },              // next names itself
      [](Bytes &b, std::int64_t a, std::int64_t) { PutBE(b, a + T::W + 4, T::W, 8); },              // chain descends
      [](Bytes &b, std::int64_t a, std::int64_t) { PutBE(b, a + T::W + 4, T::W, 1 << 20); },        // beyond the end
      [](Bytes &b, std::int64_t, std::int64_t c) { PutBE(b, c + T::W, 4, 7); },                     // not a free record
      [](Bytes &b, std::int64_t, std::int64_t c) { PutBE(b, c, T::W, T::kLinked - 1); },            // too small to link
      [](Bytes &b, std::int64_t, std::int64_t c) { PutBE(b, c, T::W, 1 << 20); },                   // past the end
  };
  for (const Damage damage : cases) {
    Fixture<T> fx(DamagedChain<T>(damage));
    const Bytes before = fx.Now();
    std::int64_t at = -1, to = -1;
    int done = -1;
    EXPECT_EQ(T::Allocate(fx.cdf(), 40, &at), T::kCorrupted);
    EXPECT_EQ(T::Waste(fx.cdf(), VdrAt<T>() + 0, 40), T::kCorrupted);
    EXPECT_EQ(T::Resize(fx.cdf(), static_cast<std::int64_t>(before.size()) - 40, 60, &to, 0, &done), T::kCorrupted);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(fx.Now(), before);
  }
}

TYPED_TEST(FreeSpace, IntactChainOfTheDamageFixtureIsServed) {
  using T = TypeParam;
  Fixture<T> fx(DamagedChain<T>([](Bytes &, std::int64_t, std::int64_t) {}));
  std::int64_t at = -1;
  ASSERT_EQ(T::Allocate(fx.cdf(), 40, &at), CDF_OK);
  EXPECT_EQ(at, static_cast<std::int64_t>(BaseImage<T>({}).size()));
  EXPECT_EQ(ChainOf<T>(fx.Now()).size(), 1u);
}

}  // namespace
}  // namespace cdf::test
