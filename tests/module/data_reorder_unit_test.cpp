// The split of a column reordering over worker threads: the blocks handed out for
// record counts and record sizes at a fixed core count, and the reordered bytes,
// which equal the calling thread's own reordering whether the workers start or not.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "cdf.h"
#include "data_reorder.h"

namespace cdfzem_test {
namespace {

using zemcdf::RecordBlock;

struct SplitRow {
  int64_t records, record_values, cores;
  std::vector<RecordBlock> blocks;  // empty: the calling thread alone
};

bool operator==(const RecordBlock &a, const RecordBlock &b) { return a.first == b.first && a.last == b.last; }

const SplitRow kSplits[] = {
    // 512 x 512 values: 4 workers of P = 2 records, the last with nothing.
    {5, 512 * 512, 8, {{0, 1}, {2, 3}, {4, 4}, {6, 4}}},
    // Two cores: at most two workers, P = ceil(5 / 2) = 3.
    {5, 512 * 512, 2, {{0, 2}, {3, 4}}},
    {20001, 10, 8, {{0, 10000}, {10001, 20000}}},
    {20000, 10, 8, {}},
    {1, 1 << 20, 8, {}},
    // 1e8 records would ask for 5000 workers: the cores bound them, P = 12500000.
    {100000000, 10, 8,
     {{0, 12499999}, {12500000, 24999999}, {25000000, 37499999}, {37500000, 49999999}, {50000000, 62499999},
      {62500000, 74999999}, {75000000, 87499999}, {87500000, 99999999}}},
    // A product that a 32-bit count would wrap stays bounded.
    {3000000000LL, 1LL << 40, 4,
     {{0, 749999999}, {750000000, 1499999999}, {1500000000, 2249999999}, {2250000000, 2999999999}}},
};

TEST(ReorderSplit, BlocksByRecordsValuesAndCores) {
  for (const SplitRow &row : kSplits) {
    SCOPED_TRACE(row.records);
    std::vector<RecordBlock> got = zemcdf::reorder_blocks(row.records, row.record_values, row.cores);
    ASSERT_EQ(got.size(), row.blocks.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(got[k] == row.blocks[k]) << k;
  }
}

// What the seam saw: each block and whether a worker took it.
struct Seen {
  int64_t index;
  RecordBlock block;
  bool worker;
};
std::vector<Seen> seen;
int starts = 0;

void note(int64_t index, RecordBlock block, bool worker) { seen.push_back({index, block, worker}); }
int fail_second(pthread_t *thread, void *(*body)(void *), void *work) {
  return starts++ == 1 ? EAGAIN : pthread_create(thread, nullptr, body, work);
}

class ReorderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    starts = 0;
    zemcdf::reorder_seam = {};
    zemcdf::reorder_seam.cores = 4;
    zemcdf::reorder_seam.on_block = note;
  }
  void TearDown() override { zemcdf::reorder_seam = {}; }
  // 20001 records of 2 x 5 doubles, each value distinct.
  static constexpr int64_t kRecords = 20001;
  const long sizes[2] = {2, 5};
  std::vector<double> source() const {
    std::vector<double> v(kRecords * 10);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i) * 0.5;
    return v;
  }
  // The calling thread's reordering, record by record.
  std::vector<double> expected(const std::vector<double> &src) const {
    std::vector<double> out(src.size());
    for (int64_t r = 0; r < kRecords; ++r) ROWtoCOL(&src[r * 10], &out[r * 10], 2, sizes, 8);
    return out;
  }
};

TEST_F(ReorderRun, WorkersGiveTheSameBytesAsTheCallingThread) {
  std::vector<double> src = source(), dst(src.size(), -1.0);
  ASSERT_TRUE(zemcdf::reorder_records(reinterpret_cast<const char *>(src.data()), reinterpret_cast<char *>(dst.data()),
                                      kRecords, 2, sizes, 8));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].block == (RecordBlock{0, 10000}) && seen[0].worker);
  EXPECT_TRUE(seen[1].block == (RecordBlock{10001, 20000}) && seen[1].worker);
  EXPECT_EQ(std::memcmp(dst.data(), expected(src).data(), dst.size() * sizeof(double)), 0);
  // Spot check against the layout itself: record 0's value (i, j) = 5i + j lands at j x 2 + i.
  EXPECT_EQ(dst[1], src[5]);
  EXPECT_EQ(dst[2], src[1]);
}

TEST_F(ReorderRun, AWorkerThatDoesNotStartLeavesItsBlockToTheCallingThread) {
  zemcdf::reorder_seam.start = fail_second;
  std::vector<double> src = source(), dst(src.size(), -1.0);
  ASSERT_TRUE(zemcdf::reorder_records(reinterpret_cast<const char *>(src.data()), reinterpret_cast<char *>(dst.data()),
                                      kRecords, 2, sizes, 8));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].worker);
  EXPECT_FALSE(seen[1].worker);
  EXPECT_EQ(std::memcmp(dst.data(), expected(src).data(), dst.size() * sizeof(double)), 0);
}

TEST_F(ReorderRun, SmallReadsStayOnTheCallingThread) {
  std::vector<double> src = source(), dst(src.size(), -1.0);
  const int64_t records = 20000;
  ASSERT_TRUE(zemcdf::reorder_records(reinterpret_cast<const char *>(src.data()), reinterpret_cast<char *>(dst.data()),
                                      records, 2, sizes, 8));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].block == (RecordBlock{0, records - 1}));
  EXPECT_FALSE(seen[0].worker);
  EXPECT_EQ(std::memcmp(dst.data(), expected(src).data(), records * 10 * sizeof(double)), 0);
}

TEST_F(ReorderRun, TablesThatCannotBeMadeAreReported) {
  zemcdf::reorder_seam.fail_tables = true;
  std::vector<double> src = source(), dst(src.size(), -1.0);
  EXPECT_FALSE(zemcdf::reorder_records(reinterpret_cast<const char *>(src.data()), reinterpret_cast<char *>(dst.data()),
                                       kRecords, 2, sizes, 8));
  EXPECT_TRUE(seen.empty());
}

TEST(ReorderCores, TheMachinesOnlineCoresUnlessFixed) {
  zemcdf::reorder_seam = {};
  EXPECT_GE(zemcdf::reorder_cores(), 1);
  zemcdf::reorder_seam.cores = 3;
  EXPECT_EQ(zemcdf::reorder_cores(), 3);
  zemcdf::reorder_seam = {};
}

}  // namespace
}  // namespace cdfzem_test
