// The decoded index records kept between searches: searches after the index changed
// answer from the new index, and the two-transfer decoder agrees with the whole-record
// reader on sound and damaged index records, for both generations.
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/records/index_cache.h"
#include "tests/engine/records/allocation_fixture.h"

namespace cdf::test {
namespace {

template <class T>
class IndexCacheTest : public ::testing::Test {};
using Generations = ::testing::Types<Current, Legacy>;
TYPED_TEST_SUITE(IndexCacheTest, Generations);

template <class T>
using GenOf = std::conditional_t<T::W == 8, rec::Gen64, rec::Gen32>;

// The first record of the block holding `record`, or -1 when none does.
template <class T>
std::int32_t BlockStart(Fixture<T> &fx, std::int32_t record) {
  std::int32_t first = -1, last = -1, found = 0;
  std::int64_t at = 0;
  EXPECT_EQ(T::Search(fx.cdf(), fx.vdr(), record, &first, &last, &at, &found), CDF_OK);
  return found ? first : -1;
}

// Every search after an index change sees the change: blocks appended, blocks put into
// the gaps between the earlier ones (which rewrites index records along the chain), and
// an entry re-pointed.
TYPED_TEST(IndexCacheTest, SearchesFollowEveryIndexChange) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  // Blocks of two records at 0, 4, 8, ... 236: a tree of several levels.
  for (std::int32_t b = 0; b < 60; ++b) ASSERT_EQ(fx.Blocks(4 * b, 4 * b + 1, 7, 1), CDF_OK);
  for (std::int32_t r = 0; r < 240; ++r) ASSERT_EQ(BlockStart(fx, r), r % 4 < 2 ? r - r % 4 : -1) << r;
  // The gaps filled from the top down, then more blocks behind the last.
  for (std::int32_t b = 59; b >= 0; --b) ASSERT_EQ(fx.Blocks(4 * b + 2, 4 * b + 3, 7, 1), CDF_OK);
  for (std::int32_t b = 60; b < 70; ++b) ASSERT_EQ(fx.Blocks(4 * b, 4 * b + 3, 7, 1), CDF_OK);
  for (std::int32_t r = 0; r < 280; ++r) ASSERT_EQ(BlockStart(fx, r), r < 240 ? r - r % 2 : r - r % 4) << r;
  EXPECT_EQ(BlockStart(fx, 280), -1);
  // One entry re-pointed: the next search names the new offset.
  std::int32_t first = -1, last = -1, found = 0;
  std::int64_t before = 0, other = 0, after = 0;
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 100, &first, &last, &before, &found), CDF_OK);
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 0, &first, &last, &other, &found), CDF_OK);
  ASSERT_EQ(T::Repoint(fx.cdf(), fx.var(), 100, 101, other), CDF_OK);
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 100, &first, &last, &after, &found), CDF_OK);
  EXPECT_EQ(after, other);
}

// The index record read back after its bytes were overwritten through the paged file
// (as any writer of the file might) is the new one.
TYPED_TEST(IndexCacheTest, RawWritesReachTheNextSearch) {
  using T = TypeParam;
  using G = GenOf<T>;
  Bytes img = BaseImage<T>({});
  const std::int64_t x = static_cast<std::int64_t>(img.size()), va = x + T::kLeaf;
  PutVxr<T>(img, x, 7, 0, {{0, 9, va}});
  PutBlock<T>(img, va, T::kVvrHeader + 40, 7);
  SetEof<T>(img, va + T::kVvrHeader + 40);
  SetVxrHead<T>(img, x, x);
  Fixture<T> fx(img);
  EXPECT_EQ(BlockStart(fx, 5), 0);
  // The entry's last record becomes 4 (the last-records array follows the 7 first records).
  const std::int64_t lastRecs = x + 2 * T::W + 12 + 4 * 7;
  const unsigned char four[4] = {0, 0, 0, 4};
  const rec::FileCtx<G> f(fx.cdf());
  ASSERT_TRUE(f.rc.ops->seek(f.rc.file, lastRecs));
  ASSERT_TRUE(f.rc.ops->write(f.rc.file, four, 4));
  EXPECT_EQ(BlockStart(fx, 5), -1);
  EXPECT_EQ(BlockStart(fx, 4), 0);
}

// A damage of an index record: where and what is written over the sound one.
struct Damage {
  const char *what;
  int field;  // 0 record size, 1 type, 3 entry slots, 4 used entries; -1 cut the file
  std::int64_t value;
};

TYPED_TEST(IndexCacheTest, DecoderAgreesWithTheRecordReader) {
  using T = TypeParam;
  using G = GenOf<T>;
  const std::int64_t fieldAt[] = {0, T::W, T::W + 4, 2 * T::W + 4, 2 * T::W + 8};
  const int fieldWidth[] = {T::W, 4, T::W, 4, 4};
  const Damage damages[] = {
      {"sound", -2, 0},           {"eleven slots", 3, 11},     {"negative slots", 3, -1},
      {"used over slots", 4, 8},  {"negative used", 4, -1},    {"size below slots", 0, 2 * T::W + 12},
      {"not an index", 1, 7},     {"no slots", 3, 0},          {"cut inside the arrays", -1, 30},
      {"cut inside the head", -1, 10},
  };
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.what);
    Bytes img = BaseImage<T>({});
    const std::int64_t x = static_cast<std::int64_t>(img.size()), va = x + T::kLeaf;
    PutVxr<T>(img, x, 7, 0, {{0, 9, va}, {20, 29, va}});
    PutBlock<T>(img, va, T::kVvrHeader + 40, 7);
    SetEof<T>(img, va + T::kVvrHeader + 40);
    if (d.field == 3 && d.value == 0) PutBE(img, x + fieldAt[4], 4, 0);  // no slots, none used
    if (d.field >= 0) PutBE(img, x + fieldAt[d.field], fieldWidth[d.field], d.value);
    if (d.field == -1) img.resize(static_cast<std::size_t>(x + d.value));
    Fixture<T> fx(img);
    const rec::FileCtx<G> f(fx.cdf());
    typename G::VXR whole{}, decoded{};
    const CDFstatus expected = rec::GetVxr<G>(f, x, &whole);
    EXPECT_EQ(rec::DecodeVxr<G>(f, x, &decoded), expected);
    if (expected == CDF_OK) {
      EXPECT_EQ(decoded.recordSize, whole.recordSize);
      EXPECT_EQ(decoded.nextVxr, whole.nextVxr);
      EXPECT_EQ(decoded.numEntries, whole.numEntries);
      ASSERT_EQ(decoded.numUsedEntries, whole.numUsedEntries);
      for (int i = 0; i < whole.numEntries; ++i) {
        EXPECT_EQ(decoded.firstRecs[i], whole.firstRecs[i]);
        EXPECT_EQ(decoded.lastRecs[i], whole.lastRecs[i]);
        EXPECT_EQ(decoded.offsets[i], whole.offsets[i]);
      }
    }
    typename G::VXR cached{};
    EXPECT_EQ(rec::IndexCache<G>::Vxr(f, x, &cached), expected);
    EXPECT_EQ(rec::DecodeVxr<G>(f, 0, &decoded), G::kCorrupted);
  }
}

}  // namespace
}  // namespace cdf::test
