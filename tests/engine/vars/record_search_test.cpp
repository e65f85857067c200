// Record searches, index statistics, the compression percentage, the size of a
// stored record and re-pointing, for both generations; indexes built by allocation
// or written by hand as bytes.
#include <gtest/gtest.h>

#include "engine/vars/dim_parms.h"
#include "tests/engine/records/allocation_fixture.h"

namespace cdf::test {
namespace {

// Runs each typed test twice, once with Current and once with Legacy, and reaches most of the
// routines through that type's own functions, so one body states what both generations must
// answer. A test builds an image in memory, hands it to a Fixture, and gets its index either from
// fx.Blocks or from records put into the image by hand. The answers of Search, Next, Prev, Stats,
// Pct and Repoint are then held against fixed numbers or against the index records parsed back out
// of fx.Now(). A snapshot from fx.Now() is taken after the change it is meant to show.
template <class T>
class RecordSearch : public ::testing::Test {};
using Generations = ::testing::Types<Current, Legacy>;
TYPED_TEST_SUITE(RecordSearch, Generations);

// One row of a lookup table. The loops compare answer only when found is true, so the 0 in the
// rows of a miss is a filler.
struct Query {
  std::int32_t record;
  bool found;
  std::int32_t answer;  // first record of the block (search) or the record found
};

// Blocks 0-9, 20-29 and 40-49.
template <class T>
void ThreeBlocks(Fixture<T> &fx) {
  // The gaps 10-19 and 30-39 matter as much as the blocks: the tests ask for records inside them.
  // The starts 0, 20 and 40 are also relied on to turn a first record into a slot number.
  ASSERT_EQ(fx.Blocks(0, 9, 7, 1), CDF_OK);
  ASSERT_EQ(fx.Blocks(20, 29, 7, 1), CDF_OK);
  ASSERT_EQ(fx.Blocks(40, 49, 7, 1), CDF_OK);
}

TYPED_TEST(RecordSearch, SearchNextAndPreviousAroundGaps) {
  using T = TypeParam;
  VarShape shape;
  // Record 44 lies inside the last block, so the records allocated (30) and the records written
  // (25) differ.
  shape.maxRec = 44;
  Fixture<T> fx(BaseImage<T>(shape));
  ThreeBlocks(fx);
  const Bytes b = fx.Now();
  const ParsedVxr v = VxrAt<T>(b, VxrHeadOf<T>(b));
  // The offsets checked below are taken from the slots of this one index record, so it has to hold
  // all three entries.
  ASSERT_EQ(v.used, 3);

  // In order: inside a block, in a gap, the very first record, the last allocated one, and one
  // past it. Record 49 is found although the highest record is 44, because the search goes by the
  // blocks and not by what is written.
  const Query searches[] = {{25, true, 20}, {15, false, 0}, {0, true, 0}, {49, true, 40}, {50, false, 0}};
  for (const Query &q : searches) {
    std::int32_t first = -1, last = -1, found = -1;
    std::int64_t at = -1;
    ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), q.record, &first, &last, &at, &found), CDF_OK) << q.record;
    EXPECT_EQ(found, q.found ? 1 : 0) << q.record;
    if (q.found) {
      EXPECT_EQ(first, q.answer);
      EXPECT_EQ(last, q.answer + 9);
      // Dividing by 20 turns the block's first record into its slot: 0, 20 and 40 give slots 0, 1
      // and 2.
      EXPECT_EQ(at, v.slots[q.answer / 20].offset);
    }
    // Without a found pointer a miss is told by the status, NO_SUCH_RECORD; with one, the status
    // stays CDF_OK and found is 0. The range and offset pointers may be null too.
    EXPECT_EQ(T::Search(fx.cdf(), fx.vdr(), q.record, nullptr, nullptr, nullptr, nullptr),
              q.found ? CDF_OK : NO_SUCH_RECORD);
  }
  // A record inside a block is its own answer; one in a gap moves on to the start of the next
  // block (15 gives 20), and a negative one to the first block.
  const Query nexts[] = {{15, true, 20}, {25, true, 25}, {0, true, 0}, {50, false, 0}, {-5, true, 0}};
  for (const Query &q : nexts) {
    std::int32_t next = -1, found = -1;
    ASSERT_EQ(T::Next(fx.cdf(), fx.vdr(), q.record, &next, &found), CDF_OK);
    EXPECT_EQ(found, q.found ? 1 : 0) << q.record;
    if (q.found) {
      EXPECT_EQ(next, q.answer) << q.record;
    }
  }
  std::int32_t next = -1;
  EXPECT_EQ(T::Next(fx.cdf(), fx.vdr(), 50, &next, nullptr), NO_SUCH_RECORD);
  // The mirror of Next: a gap falls back to the end of the block before it (35 gives 29). 60 gives
  // 49, the last allocated record, not 44, the highest written.
  const Query prevs[] = {{15, true, 9}, {25, true, 25}, {35, true, 29}, {60, true, 49}, {9, true, 9}, {-1, false, 0}};
  for (const Query &q : prevs) {
    std::int32_t prev = -1, found = -1;
    ASSERT_EQ(T::Prev(fx.cdf(), fx.vdr(), q.record, &prev, &found), CDF_OK);
    EXPECT_EQ(found, q.found ? 1 : 0) << q.record;
    if (q.found) {
      EXPECT_EQ(prev, q.answer) << q.record;
    }
  }

  std::int32_t vxrs = 0, entries = 0, allocated = 0, written = 0, levels = 0;
  ASSERT_EQ(T::Stats(fx.cdf(), fx.vdr(), &vxrs, &entries, &allocated, &written, &levels), CDF_OK);
  EXPECT_EQ(vxrs, 1);
  EXPECT_EQ(entries, 3);
  EXPECT_EQ(allocated, 30);
  EXPECT_EQ(written, 25);  // 10 + 10 + 5 up to record 44
  EXPECT_EQ(levels, 1);
}

TYPED_TEST(RecordSearch, WrittenRecordsCountUpToTheHighestRecord) {
  using T = TypeParam;
  VarShape shape;
  // The highest record falls inside the second block: 10 records of the first and 10-15 of the
  // second make 16 written out of 20 allocated.
  shape.maxRec = 15;
  Fixture<T> fx(BaseImage<T>(shape));
  ASSERT_EQ(fx.Blocks(0, 9, 7, 1), CDF_OK);
  ASSERT_EQ(fx.Blocks(10, 19, 7, 1), CDF_OK);
  std::int32_t allocated = 0, written = 0;
  ASSERT_EQ(T::Stats(fx.cdf(), fx.vdr(), nullptr, nullptr, &allocated, &written, nullptr), CDF_OK);
  EXPECT_EQ(allocated, 20);
  EXPECT_EQ(written, 16);
}

TYPED_TEST(RecordSearch, NoIndexAnswersNothing) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  // The counts start at -1 so that the zeros expected below must have been stored by the calls.
  std::int32_t found = -1, rec = 0, vxrs = -1, levels = -1;
  std::int64_t pct = -1;
  EXPECT_EQ(T::Search(fx.cdf(), fx.vdr(), 0, nullptr, nullptr, nullptr, &found), CDF_OK);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(T::Prev(fx.cdf(), fx.vdr(), 5, &rec, nullptr), NO_SUCH_RECORD);
  ASSERT_EQ(T::Stats(fx.cdf(), fx.vdr(), &vxrs, nullptr, nullptr, nullptr, &levels), CDF_OK);
  EXPECT_EQ(vxrs, 0);
  EXPECT_EQ(levels, 0);
  // With no blocks there are no uncompressed bytes to divide by, and the answer is 0 with CDF_OK.
  ASSERT_EQ(T::Pct(fx.cdf(), fx.vdr(), &pct), CDF_OK);
  EXPECT_EQ(pct, 0);
}

TYPED_TEST(RecordSearch, MultiFileAnswersFromTheHighestRecord) {
  using T = TypeParam;
  VarShape shape;
  shape.maxRec = 7;
  Fixture<T> fx(BaseImage<T>(shape));
  // No index is built here. With singleFile cleared, records 0 to maxRec answer as one unbroken
  // block at offset 0.
  fx.cdf()->singleFile = 0;
  std::int32_t first = -1, last = -1, found = -1, rec = -1;
  std::int64_t at = -1;
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 3, &first, &last, &at, &found), CDF_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 7);
  EXPECT_EQ(at, 0);
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 7, &first, &last, &at, &found), CDF_OK);
  EXPECT_EQ(found, 1);
  // Record 7 is the highest and still found; 8 is the first one outside.
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 8, &first, &last, &at, &found), CDF_OK);
  EXPECT_EQ(found, 0);
  ASSERT_EQ(T::Next(fx.cdf(), fx.vdr(), 5, &rec, &found), CDF_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(rec, 5);
  EXPECT_EQ(T::Next(fx.cdf(), fx.vdr(), 8, &rec, nullptr), NO_SUCH_RECORD);
  // The backward search has no multi-file answer: it returns an error even for record 5, which
  // Next finds.
  EXPECT_EQ(T::Prev(fx.cdf(), fx.vdr(), 5, &rec, &found), CDF_INTERNAL_ERROR);
}

// One CVVR of 1,000 stored bytes holding 10 records of 400 bytes: 25 percent.
TYPED_TEST(RecordSearch, CompressionPercentage) {
  using T = TypeParam;
  VarShape shape;
  // 100 elements of 4 bytes make the 400 bytes a record that the Fixture is given as well; the two
  // must agree.
  shape.numElems = 100;
  Fixture<T> fx(BaseImage<T>(shape), 400, VAR_KIND_COMPRESSED);
  std::int32_t bytes = 0;
  ASSERT_EQ(T::PhyBytes(fx.cdf(), fx.vdr(), &bytes), CDF_OK);
  EXPECT_EQ(bytes, 400);
  ASSERT_EQ(fx.Blocks(0, 9, 13, 1, 1000 - 8, 8), CDF_OK);  // the reserve counts as stored
  const Bytes b = fx.Now();
  // The record's size covers the 992 data bytes and the reserve of 8, so the percentage is 1000 /
  // (10 * 400).
  EXPECT_EQ(SizeAt<T>(b, VxrAt<T>(b, VxrHeadOf<T>(b)).slots[0].offset), T::kCvvrHeader + 1000);
  std::int64_t pct = -1;
  ASSERT_EQ(T::Pct(fx.cdf(), fx.vdr(), &pct), CDF_OK);
  EXPECT_EQ(pct, 25);
  ASSERT_EQ(fx.Blocks(10, 19, 13, 1, 3000, 0), CDF_OK);  // (1000 + 3000) / 8000 = 50 percent
  ASSERT_EQ(T::Pct(fx.cdf(), fx.vdr(), &pct), CDF_OK);
  EXPECT_EQ(pct, 50);
}

// Records of no bytes (a dimension of size 0): no uncompressed bytes, percentage 0.
TYPED_TEST(RecordSearch, CompressionPercentageOfEmptyRecordsIsZero) {
  using T = TypeParam;
  VarShape shape;
  shape.dims = {0};
  Fixture<T> fx(BaseImage<T>(shape), 0, VAR_KIND_COMPRESSED);
  std::int32_t bytes = -1;
  ASSERT_EQ(T::PhyBytes(fx.cdf(), fx.vdr(), &bytes), CDF_OK);
  EXPECT_EQ(bytes, 0);
  ASSERT_EQ(fx.Blocks(0, 9, 13, 1, 100, 0), CDF_OK);
  std::int64_t pct = -1;
  // Ten records of 0 bytes leave a divisor of 0, although the block itself stores 100 bytes.
  ASSERT_EQ(T::Pct(fx.cdf(), fx.vdr(), &pct), CDF_OK);
  EXPECT_EQ(pct, 0);
}

TYPED_TEST(RecordSearch, StoredRecordBytesCountTheVaryingDimensions) {
  using T = TypeParam;
  VarShape shape;
  shape.numElems = 2;
  shape.dims = {3, 5};
  Fixture<T> fx(BaseImage<T>(shape));
  std::int32_t bytes = 0;
  ASSERT_EQ(T::PhyBytes(fx.cdf(), fx.vdr(), &bytes), CDF_OK);
  // 4-byte values, 2 elements each, 3 * 5 values in a record: 120 bytes.
  EXPECT_EQ(bytes, 4 * 2 * 3 * 5);
}

TYPED_TEST(RecordSearch, RepointingAnEntry) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  ThreeBlocks(fx);
  const std::int64_t head = VxrHeadOf<T>(fx.Now());
  const std::int64_t moved = VxrAt<T>(fx.Now(), head).slots[2].offset;  // another block stands in
  // Only the offset changes. The entry keeps its records 20-29, and slots 1 and 2 now lead to the
  // same block.
  ASSERT_EQ(T::Repoint(fx.cdf(), fx.var(), 20, 29, moved), CDF_OK);
  const Bytes b = fx.Now();
  const ParsedVxr v = VxrAt<T>(b, head);
  EXPECT_EQ(v.slots[1].offset, moved);
  EXPECT_EQ(v.slots[1].first, 20);
  EXPECT_EQ(v.slots[1].last, 29);
  EXPECT_NE(v.slots[0].offset, moved);
  // The range has to match an entry exactly: 20-25 lies within 20-29 but is refused.
  EXPECT_EQ(T::Repoint(fx.cdf(), fx.var(), 20, 25, 8), CDF_INTERNAL_ERROR);  // not the whole entry
  EXPECT_EQ(T::Repoint(fx.cdf(), fx.var(), 12, 14, 8), CDF_INTERNAL_ERROR);  // in no entry
}

TYPED_TEST(RecordSearch, RepointingThroughLevels) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  // Block r holds records 2r and 2r + 1, so record 71 is in block 35, whose first record is 70.
  for (std::int32_t r = 0; r < 60; ++r) ASSERT_EQ(fx.Blocks(2 * r, 2 * r + 1, 7, 1), CDF_OK);
  std::int32_t first = -1, last = -1, found = 0;
  std::int64_t before = 0, after = 0, other = 0;
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 71, &first, &last, &before, &found), CDF_OK);
  ASSERT_EQ(first, 70);
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 0, &first, &last, &other, &found), CDF_OK);
  // Points the entry of 70-71 at the block of records 0-1; the offset kept in before lets the
  // entry be put back below.
  ASSERT_EQ(T::Repoint(fx.cdf(), fx.var(), 70, 71, other), CDF_OK);
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 71, &first, &last, &after, &found), CDF_OK);
  EXPECT_EQ(after, other);
  ASSERT_EQ(T::Repoint(fx.cdf(), fx.var(), 70, 71, before), CDF_OK);
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 71, &first, &last, &after, &found), CDF_OK);
  EXPECT_EQ(after, before);
}

// An index record without used entries in the chain is passed over by every search.
TYPED_TEST(RecordSearch, EmptyIndexRecordsArePassedOver) {
  using T = TypeParam;
  for (int emptyFirst = 0; emptyFirst < 2; ++emptyFirst) {
    Bytes img = BaseImage<T>({});
    // Three index records stand one after another behind the base image, then two blocks with room
    // for 10 records of 4 bytes each.
    const std::int64_t e = static_cast<std::int64_t>(img.size()), a = e + T::kLeaf, c = a + T::kLeaf;
    const std::int64_t va = c + T::kLeaf, vc = va + T::kVvrHeader + 40;
    // emptyFirst: E -> A -> C; else A -> E -> C.
    PutVxr<T>(img, e, 7, emptyFirst ? a : c, {});
    PutVxr<T>(img, a, 7, emptyFirst ? c : e, {{0, 9, va}});
    PutVxr<T>(img, c, 7, 0, {{20, 29, vc}});
    PutBlock<T>(img, va, T::kVvrHeader + 40, 7);
    PutBlock<T>(img, vc, T::kVvrHeader + 40, 7);
    SetEof<T>(img, vc + T::kVvrHeader + 40);
    // C ends the chain in both orders; only the head differs.
    SetVxrHead<T>(img, emptyFirst ? e : a, c);
    Fixture<T> fx(img);
    SCOPED_TRACE(emptyFirst);
    std::int32_t first = -1, last = -1, found = -1, rec = -1;
    std::int64_t at = -1;
    ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 25, &first, &last, &at, &found), CDF_OK);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(at, vc);
    ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 5, &first, &last, &at, &found), CDF_OK);
    EXPECT_EQ(at, va);
    // Record 15 has to go from A to C, which in the second order leads across the empty record.
    const Query nexts[] = {{15, true, 20}, {3, true, 3}, {30, false, 0}};
    for (const Query &q : nexts) {
      ASSERT_EQ(T::Next(fx.cdf(), fx.vdr(), q.record, &rec, &found), CDF_OK);
      EXPECT_EQ(found, q.found ? 1 : 0);
      if (q.found) {
        EXPECT_EQ(rec, q.answer);
      }
    }
    const Query prevs[] = {{25, true, 25}, {15, true, 9}, {35, true, 29}, {5, true, 5}};
    for (const Query &q : prevs) {
      ASSERT_EQ(T::Prev(fx.cdf(), fx.vdr(), q.record, &rec, &found), CDF_OK) << q.record;
      EXPECT_EQ(found, 1) << q.record;
      EXPECT_EQ(rec, q.answer) << q.record;
    }
    std::int32_t vxrs = 0, entries = 0;
    ASSERT_EQ(T::Stats(fx.cdf(), fx.vdr(), &vxrs, &entries, nullptr, nullptr, nullptr), CDF_OK);
    // The empty record counts as an index record but adds nothing to the entries.
    EXPECT_EQ(vxrs, 3);
    EXPECT_EQ(entries, 2);
  }
}

TYPED_TEST(RecordSearch, ThreeLevelStatistics) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  std::int32_t levels = 0, vxrs = 0, entries = 0, allocated = 0;
  std::int32_t blocks = 0;
  // Adds blocks of one record until the statistics report a third level, so the test needs no
  // knowledge of how many entries an index record takes. blocks is both the count so far and the
  // next record number.
  while (levels < 3) {
    ASSERT_EQ(fx.Blocks(blocks, blocks, 7, 1), CDF_OK);
    ++blocks;
    ASSERT_EQ(T::Stats(fx.cdf(), fx.vdr(), &vxrs, &entries, &allocated, nullptr, &levels), CDF_OK);
  }
  EXPECT_EQ(allocated, blocks);
  // Count from the bytes: every index record, and every used entry of each.
  const Bytes b = fx.Now();
  std::int32_t countedVxrs = 0, countedEntries = 0;
  // Holds the heads of chains still to be walked. The inner loop follows next along one level, and
  // an entry that leads to another index record (type 6) puts that record here as the head of a
  // lower chain.
  std::vector<std::int64_t> todo{VxrHeadOf<T>(b)};
  while (!todo.empty()) {
    std::int64_t at = todo.back();
    todo.pop_back();
    for (; at != 0; at = VxrAt<T>(b, at).next) {
      const ParsedVxr v = VxrAt<T>(b, at);
      ++countedVxrs;
      for (const Slot &s : v.slots) {
        ++countedEntries;
        if (TypeAt<T>(b, s.offset) == 6) todo.push_back(s.offset);
      }
    }
  }
  EXPECT_EQ(vxrs, countedVxrs);
  EXPECT_EQ(entries, countedEntries);
  EXPECT_GT(countedEntries, blocks);  // upper entries are counted too
}

// The dimensions seen under the zMode: an rVariable with rDimensions 3 and 5 of
// which only the first varies. A CDR (its size, type and GDR offset) at 8 leads to
// the GDR, as the readers of an rVDR find the rDimensions there.
constexpr std::int64_t kCdrBytes = 64, kRGdrAt = 8 + kCdrBytes;
template <class T>
Bytes RVariableImage() {
  Bytes b;
  PutBE(b, 0, 4, T::kMagic);
  PutBE(b, 4, 4, 0x0000FFFF);
  PutBE(b, 8, T::W, kCdrBytes);
  PutBE(b, 8 + T::W, 4, 1);
  PutBE(b, 8 + T::W + 4, T::W, kRGdrAt);
  // The two rDimension sizes take 8 bytes behind the fixed part of the GDR, and the rVDR follows
  // directly. The test computes the same offset for itself, so the two must change together.
  const std::int64_t gdrBytes = T::kGdrBytes + 8, vdr = kRGdrAt + gdrBytes;
  PutBE(b, kRGdrAt, T::W, gdrBytes);
  PutBE(b, kRGdrAt + T::W, 4, 2);
  PutBE(b, kRGdrAt + T::W + 4, T::W, vdr);                 // rVDR head
  PutBE(b, kRGdrAt + 4 + 4 * T::W + T::W + 12, 4, 2);      // rNumDims
  PutBE(b, kRGdrAt + T::kGdrBytes, 4, 3);
  PutBE(b, kRGdrAt + T::kGdrBytes + 4, 4, 5);
  const std::int64_t vdrBytes = T::kVdrDims + 8 + 4;
  PutBE(b, vdr, T::W, vdrBytes);
  PutBE(b, vdr + T::W, 4, 3);
  PutBE(b, vdr + T::W + 4 + T::W, 4, CDF_INT4);
  PutBE(b, vdr + T::kVdrMaxRec, 4, -1);
  PutBE(b, vdr + T::kVdrFlags, 4, 3);
  PutBE(b, vdr + T::kVdrNumElems, 4, 1);
  // The variances: -1 for the first dimension, which varies, and 0 for the second, which does not.
  PutBE(b, vdr + T::kVdrDims, 4, -1);
  PutBE(b, vdr + T::kVdrDims + 4, 4, 0);
  b.resize(static_cast<std::size_t>(vdr + vdrBytes), 0);
  // The end of file is written last, once the resize has given the image its final length.
  PutBE(b, kRGdrAt + 4 + 4 * T::W, T::W, static_cast<std::int64_t>(b.size()));
  return b;
}

TYPED_TEST(RecordSearch, DimensionsUnderTheZMode) {
  using T = TypeParam;
  Fixture<T> fx(RVariableImage<T>(), 4, VAR_KIND_STANDARD, kRGdrAt);
  const std::int64_t vdr = kRGdrAt + T::kGdrBytes + 8;
  // Picks the routine of the generation under test. The narrowing cast loses nothing, as this
  // image is far smaller than 2 GB.
  auto dims = [&](std::int32_t *n, std::int32_t *sizes, std::int32_t *varys) {
    if constexpr (T::W == 8) return CalcDimParms64(fx.cdf(), vdr, 0, n, sizes, varys);
    else return CalcDimParms(fx.cdf(), static_cast<std::int32_t>(vdr), 0, n, sizes, varys);
  };
  for (int zMode = 0; zMode <= 2; ++zMode) {
    SCOPED_TRACE(zMode);
    fx.cdf()->zMode = zMode;
    std::int32_t n = -1, sizes[10] = {0}, varys[10] = {0};
    ASSERT_EQ(dims(&n, sizes, varys), CDF_OK);
    // zMode 2 drops the dimension that does not vary, leaving only the size 3. Modes 0 and 1 show
    // both dimensions, the second with variance 0.
    if (zMode == 2) {
      ASSERT_EQ(n, 1);
      EXPECT_EQ(sizes[0], 3);
      EXPECT_EQ(varys[0], -1);
    } else {
      ASSERT_EQ(n, 2);
      EXPECT_EQ(sizes[0], 3);
      EXPECT_EQ(sizes[1], 5);
      EXPECT_EQ(varys[0], -1);
      EXPECT_EQ(varys[1], 0);
    }
    ASSERT_EQ(dims(nullptr, nullptr, nullptr), CDF_OK);
    std::int32_t bytes = 0;
    if constexpr (T::W == 8) ASSERT_EQ(CalcPhyRecBytes64(fx.cdf(), vdr, 0, &bytes), CDF_OK);
    else ASSERT_EQ(CalcPhyRecBytes(fx.cdf(), static_cast<std::int32_t>(vdr), 0, &bytes), CDF_OK);
    // The same under all three modes: the dimension of size 5 does not vary and so adds no stored
    // values, leaving 3 values of 4 bytes.
    EXPECT_EQ(bytes, 4 * 3);
  }
}

}  // namespace
}  // namespace cdf::test
