// The record index, the free chain and their in-memory copies against a plain model:
// random value writes, record-range deletes (with and without renumbering) and the
// allocations they cause over a sparse-records variable of many blocks and index
// records, beside a second variable whose blocks lie between. After every step each
// record reads back as the model has it (its value, or the pad value where the model
// has none) and the maximum record matches; after a reopen likewise, and the file's
// free chain, read from its bytes by the format's tables (UIR: size 8, type 4, next
// 8, previous 8; GDR: end of used space at +36, UIR head at +64), is
// ascending, doubly linked and clear of every block the index names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/status.h"
#include "tests/engine/vars/values_fixture.h"

namespace cdf::test {
namespace {

constexpr std::int32_t kPad = -7;
constexpr long kRecords = 1200;  // the records the steps touch

class IndexModel : public ValuesTest {
 protected:
  std::map<long, std::int32_t> model_;  // record -> value

  static std::vector<unsigned char> FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void SetUpVariables() {
    ASSERT_NE(CreateWith("m", HOST_ENCODING, {{"v"}, {"w"}}), nullptr);
    for (long n : {0L, 1L}) {
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_PUT, IT_ZVAR_SPARSE_RECORDS, PAD_SPARSERECORDS,
                                   FN_PUT, IT_ZVAR_PAD_VALUE, &kPad, FN_END));
    }
  }
  long MaxRecord() const { return model_.empty() ? -1 : model_.rbegin()->first; }
  // Every record up to past the model's last reads as the model has it.
  void Check(const char *when, int step) {
    ASSERT_EQ(MaxRecord(), ZItem(0, IT_ZVAR_MAX_REC)) << when << " step " << step;
    for (long r = 0; r <= MaxRecord() + 2; ++r) {
      std::int32_t v = 0;
      const CDFstatus s = GetRecord(0, r, &v);
      ASSERT_FALSE(IsError(s)) << when << " step " << step << " record " << r << " status " << s;
      const auto it = model_.find(r);
      ASSERT_EQ(it == model_.end() ? kPad : it->second, v) << when << " step " << step << " record " << r;
    }
  }
  void Write(long first, long count, std::int32_t base) {
    for (long r = first; r < first + count; ++r) {
      const std::int32_t v = base + static_cast<std::int32_t>(r - first);
      ASSERT_EQ(CDF_OK, PutRecord(0, r, &v));
      model_[r] = v;
    }
  }
  void Delete(long first, long last, bool renumber) {
    const CDFstatus s = CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE,
                                   renumber ? IT_ZVAR_REC_RANGE_RENUMBER : IT_ZVAR_REC_RANGE, first, last, FN_END);
    ASSERT_FALSE(IsError(s)) << s;
    std::map<long, std::int32_t> next;
    for (const auto &[r, v] : model_) {
      if (r < first) next[r] = v;
      else if (r > last) next[renumber ? r - (last - first + 1) : r] = v;
    }
    model_ = next;
  }
};

// The blocks the index at `head` names (every level), as [offset, offset + size).
void Blocks(const std::vector<unsigned char> &b, std::int64_t head, std::vector<std::pair<std::int64_t, std::int64_t>> *out,
            int depth = 0) {
  ASSERT_LT(depth, 10);
  auto be = [&](std::int64_t at, int w) {
    std::int64_t v = 0;
    for (int i = 0; i < w; ++i) v = v << 8 | b.at(static_cast<std::size_t>(at + i));
    return v;
  };
  for (std::int64_t vxr = head; vxr != 0; vxr = be(vxr + 12, 8)) {
    out->push_back({vxr, vxr + be(vxr, 8)});
    const std::int64_t slots = be(vxr + 20, 4), used = be(vxr + 24, 4);
    for (std::int64_t i = 0; i < used; ++i) {
      const std::int64_t at = be(vxr + 28 + 8 * slots + 8 * i, 8);
      if (be(at + 8, 4) == 6) Blocks(b, at, out, depth + 1);
      else out->push_back({at, at + be(at, 8)});
    }
  }
}

TEST_F(IndexModel, RandomWritesAndDeletesAnswerAsTheModel) {
  SetUpVariables();
  std::mt19937 rng(40);
  std::int32_t base = 1;
  for (int step = 0; step < 160; ++step) {
    const unsigned pick = rng() % 10;
    if (pick < 6) {
      // Runs of a few records, and a record of the second variable after each run.
      const long first = static_cast<long>(rng() % kRecords), count = 1 + static_cast<long>(rng() % 6);
      Write(first, count, base);
      const std::int32_t w = base;
      ASSERT_EQ(CDF_OK, PutRecord(1, first, &w));
      base += 100;
    } else {
      const long first = static_cast<long>(rng() % kRecords), width = static_cast<long>(rng() % 150);
      Delete(first, first + width, pick == 9);
    }
    Check("open", step);
  }
  // Deletes spanning most of the records: many whole blocks at once.
  Write(0, 300, 5000000);
  Delete(10, 280, false);
  Check("wide delete", 0);
  Delete(0, 150, true);
  Check("wide renumbering delete", 0);
  Reopen("m");
  Check("reopened", 0);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));

  const std::vector<unsigned char> b = FileBytes(Path("m.cdf"));
  const std::int64_t gdrAt = BE(b, 8 + 12, 8);  // the CDR stands at 8, its GDR offset at +12
  const std::int64_t eof = BE(b, gdrAt + 36, 8);
  std::vector<std::pair<std::int64_t, std::int64_t>> used;
  for (long n : {0L, 1L}) Blocks(b, BE(b, ZVdrIn(b, n) + 28, 8), &used);
  std::sort(used.begin(), used.end());
  std::int64_t prev = 0, floor = 0, links = 0;
  for (std::int64_t at = BE(b, gdrAt + 64, 8); at != 0; at = BE(b, at + 12, 8), ++links) {
    ASSERT_GE(at, floor);
    ASSERT_EQ(-1, BE(b, at + 8, 4)) << at;
    const std::int64_t size = BE(b, at, 8);
    ASSERT_GE(size, 28);
    ASSERT_LE(at + size, eof);
    ASSERT_EQ(prev, BE(b, at + 20, 8)) << at;
    const auto it = std::lower_bound(used.begin(), used.end(), std::make_pair(at + size, std::int64_t{0}));
    if (it != used.begin()) {
      ASSERT_LE(std::prev(it)->second, at) << "free record " << at << " meets a block";
    }
    prev = at;
    floor = at + size;
  }
  EXPECT_GT(links, 0);
}

}  // namespace
}  // namespace cdf::test
