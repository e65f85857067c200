// Record deletion over both generations, on small files built from byte tables: each
// case's block sizes, free records and index entries are worked out from the formats'
// sizes (value-record header 12 / 8 bytes, smallest linked free record 28 / 16, leaf
// index record 140 / 104) and written down below; the values left are compared with a
// model of the records (a list from which the deleted ones are erased).
#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/records/allocation_fixture.h"
#include "engine/vars/record_deletion.h"
#include "legacy/record_deletion.h"

namespace cdf::test {
namespace {

template <class T>
CDFstatus DeleteRange(OpenCDF *c, Var *v, std::int32_t first, std::int32_t last, int renumber) {
  if constexpr (T::W == 8) return DeleteVarRecords64(c, v, first, last, renumber);
  else return DeleteVarRecords(c, v, first, last, renumber);
}

// Writes value k into record k of a block at `at` for records first..last.
template <class T>
void FillBlock(Bytes &b, std::int64_t at, std::int32_t first, std::int32_t last) {
  for (std::int32_t k = first; k <= last; ++k) PutBE(b, at + T::kVvrHeader + 4 * (k - first), 4, 1000 + k);
}

// A file with one VVR per range (each holding its record numbers as values) under a
// one-level index; returns it with the blocks' offsets.
template <class T>
Bytes OneLevel(const std::vector<std::pair<std::int32_t, std::int32_t>> &ranges, std::vector<std::int64_t> *blocks,
               std::int64_t *leaf) {
  Bytes b = BaseImage<T>(VarShape{});
  *leaf = static_cast<std::int64_t>(b.size());
  std::int64_t at = *leaf + T::kLeaf;
  std::vector<Slot> slots;
  for (auto [first, last] : ranges) {
    const std::int64_t size = T::kVvrHeader + 4 * (last - first + 1);
    PutBlock<T>(b, at, size, 7);
    FillBlock<T>(b, at, first, last);
    blocks->push_back(at);
    slots.push_back({first, last, at});
    at += size;
  }
  PutVxr<T>(b, *leaf, 7, 0, slots);
  SetVxrHead<T>(b, *leaf, *leaf);
  SetEof<T>(b, at);
  PutBE(b, VdrAt<T>() + T::kVdrMaxRec, 4, ranges.back().second);
  return b;
}

// The values of the variable's records as the index and the blocks now hold them:
// record -> value, walking every chain of the tree.
template <class T>
std::map<std::int32_t, std::int64_t> ValuesOf(const Bytes &b, std::int64_t head) {
  std::map<std::int32_t, std::int64_t> out;
  for (std::int64_t at = head; at != 0;) {
    const ParsedVxr v = VxrAt<T>(b, at);
    for (const Slot &s : v.slots) {
      if (TypeAt<T>(b, s.offset) == 6) {
        for (auto &kv : ValuesOf<T>(b, s.offset)) out.insert(kv);
        continue;
      }
      EXPECT_EQ(TypeAt<T>(b, s.offset), 7);
      EXPECT_GE(SizeAt<T>(b, s.offset), T::kVvrHeader + 4 * (s.last - s.first + 1));
      for (std::int32_t k = s.first; k <= s.last; ++k) out[k] = GetBE(b, s.offset + T::kVvrHeader + 4 * (k - s.first), 4);
    }
    at = v.next;
  }
  return out;
}

// The model: records first..last of `records` (record -> value) go; with renumber the
// later ones move down.
std::map<std::int32_t, std::int64_t> Model(std::map<std::int32_t, std::int64_t> records, std::int32_t first,
                                           std::int32_t last, bool renumber) {
  std::map<std::int32_t, std::int64_t> out;
  for (auto [k, v] : records) {
    if (k >= first && k <= last) continue;
    out[renumber && k > last ? k - (last - first + 1) : k] = v;
  }
  return out;
}

std::map<std::int32_t, std::int64_t> Initial(const std::vector<std::pair<std::int32_t, std::int32_t>> &ranges) {
  std::map<std::int32_t, std::int64_t> out;
  for (auto [first, last] : ranges)
    for (std::int32_t k = first; k <= last; ++k) out[k] = 1000 + k;
  return out;
}

template <class T>
class RecordDeletion : public ::testing::Test {};
using Gens = ::testing::Types<Current, Legacy>;
TYPED_TEST_SUITE(RecordDeletion, Gens);

// One case of a cut through one block of records 0..n-1 (4-byte records).
struct Cut {
  std::int32_t records, first, last;
  // Expected, current generation then legacy: the first block's size, the entries'
  // blocks relative to the old block (-1: a new block at the old end of the file),
  // and the free records (offset relative to the old block, size).
  std::int64_t size[2];
  std::vector<std::int64_t> blocks[2];
  std::vector<std::pair<std::int64_t, std::int64_t>> freed[2];
};

const std::vector<Cut> kCuts = {
    // 3..5 of 0..9: a 12-byte gap; current 24 + 28 at X + 24; legacy 24 + 24 at X + 24.
    {10, 3, 5, {24, 24}, {{0, 24}, {0, 24}}, {{}, {}}},
    // 3 of 0..9: a 4-byte gap; the back records move to a new block (36 / 32 bytes),
    // 28 bytes freed at X + 24 (current), 28 at X + 20 (legacy).
    {10, 3, 3, {24, 20}, {{0, -1}, {0, -1}}, {{{24, 28}}, {{20, 28}}}},
    // 8..9 of 0..9: 8 bytes left behind stay in the block.
    {10, 8, 9, {52, 48}, {{0}, {0}}, {{}, {}}},
    // 10..19 of 0..99: 40-byte gap; current frees 28 at X + 52, back VVR at X + 80
    // (332 bytes); legacy frees 32 at X + 48, back VVR at X + 80 (328 bytes).
    {100, 10, 19, {52, 48}, {{0, 80}, {0, 80}}, {{{52, 28}}, {{48, 32}}}},
    // 35..64 of 0..99 (a gap of 120 bytes): current frees 108 at X + 152, legacy 112 at
    // X + 148; the back header sits in the gap's last bytes, at X + 260 in both.
    {100, 35, 64, {152, 148}, {{0, 260}, {0, 260}}, {{{152, 108}}, {{148, 112}}}},
    // 90..99 of 0..99: 40 bytes freed behind records 0..89.
    {100, 90, 99, {372, 368}, {{0}, {0}}, {{{372, 40}}, {{368, 40}}}},
    // 0..2 of 0..9 (cut at the start): 12 bytes left, kept by the current generation
    // (below 28), freed by the legacy one (16 or more? no: 12 < 16, kept).
    {10, 0, 2, {52, 48}, {{0}, {0}}, {{}, {}}},
    // 0..4 of 0..9: 20 bytes after the kept records; legacy frees them (>= 16).
    {10, 0, 4, {52, 28}, {{0}, {0}}, {{}, {{28, 20}}}},
};

TYPED_TEST(RecordDeletion, CutsOfOneBlockFollowTheSizeRules) {
  using T = TypeParam;
  const int g = T::W == 8 ? 0 : 1;
  for (const Cut &c : kCuts) {
    SCOPED_TRACE(::testing::Message() << c.records << " records, delete " << c.first << ".." << c.last);
    std::vector<std::int64_t> blocks;
    std::int64_t leaf = 0;
    const Bytes image = OneLevel<T>({{0, c.records - 1}}, &blocks, &leaf);
    const std::int64_t oldEnd = EofOf<T>(image), X = blocks[0];
    Fixture<T> f(image);
    f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = c.records - 1;
    ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), c.first, c.last, 0), CDF_OK);
    const Bytes b = f.Now();
    WalkRecords<T>(b);
    EXPECT_EQ(SizeAt<T>(b, X), c.size[g]);
    const ParsedVxr v = VxrAt<T>(b, leaf);
    ASSERT_EQ(v.slots.size(), c.blocks[g].size());
    for (std::size_t i = 0; i < v.slots.size(); ++i) {
      const std::int64_t want = c.blocks[g][i] < 0 ? oldEnd : X + c.blocks[g][i];
      EXPECT_EQ(v.slots[i].offset, want) << "entry " << i;
    }
    std::map<std::int64_t, std::int64_t> freed;
    for (auto [at, size] : c.freed[g]) freed[X + at] = size;
    EXPECT_EQ(ChainOf<T>(b), freed);
    EXPECT_EQ(ValuesOf<T>(b, leaf), Model(Initial({{0, c.records - 1}}), c.first, c.last, true));
    const std::int32_t n = c.last - c.first + 1;
    EXPECT_EQ(f.var()->maxRecord, c.records - 1 - n);
    EXPECT_EQ(GetBE(b, VdrAt<T>() + T::kVdrMaxRec, 4), c.records - 1 - n);
  }
}

TYPED_TEST(RecordDeletion, SparseRecordsKeepOrLoseTheirNumbers) {
  using T = TypeParam;
  for (const int renumber : {0, 1}) {
    std::vector<std::int64_t> blocks;
    std::int64_t leaf = 0;
    const Bytes image = OneLevel<T>({{0, 4}, {10, 14}}, &blocks, &leaf);
    Fixture<T> f(image, 4, VAR_KIND_SPARSE_RECORDS);
    f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = 14;
    ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), 3, 11, renumber), CDF_OK);
    const Bytes b = f.Now();
    WalkRecords<T>(b);
    ChainOf<T>(b);
    EXPECT_EQ(ValuesOf<T>(b, leaf), Model(Initial({{0, 4}, {10, 14}}), 3, 11, renumber));
    EXPECT_EQ(f.var()->maxRecord, renumber ? 5 : 14);
    EXPECT_EQ(GetBE(b, VdrAt<T>() + T::kVdrMaxRec, 4), renumber ? 5 : 14);
  }
}

TYPED_TEST(RecordDeletion, EveryRecordGoneEmptiesTheIndex) {
  using T = TypeParam;
  for (const std::int32_t kind : {VAR_KIND_STANDARD, VAR_KIND_SPARSE_RECORDS}) {
    std::vector<std::int64_t> blocks;
    std::int64_t leaf = 0;
    const Bytes image = OneLevel<T>({{0, 4}, {10, 14}}, &blocks, &leaf);
    Fixture<T> f(image, 4, kind);
    f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = 14;
    ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), 0, 40, 0), CDF_OK);
    const Bytes b = f.Now();
    EXPECT_EQ(VxrHeadOf<T>(b), 0);
    EXPECT_EQ(VxrTailOf<T>(b), 0);
    EXPECT_EQ(f.var()->maxRecord, -1);
    EXPECT_EQ(GetBE(b, VdrAt<T>() + T::kVdrMaxRec, 4), -1);
    WalkRecords<T>(b);
    ChainOf<T>(b);
  }
}

TYPED_TEST(RecordDeletion, RangeBeyondTheLastRecordChangesNothing) {
  using T = TypeParam;
  std::vector<std::int64_t> blocks;
  std::int64_t leaf = 0;
  const Bytes image = OneLevel<T>({{0, 9}}, &blocks, &leaf);
  Fixture<T> f(image);
  f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = 9;
  ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), 10, 30, 1), CDF_OK);
  EXPECT_EQ(f.Now(), image);
}

// A middle cut in a full leaf: its last entry moves into a new leaf chained after it,
// which becomes the index's tail.
TYPED_TEST(RecordDeletion, MiddleCutInAFullLeafPushesAnEntryOn) {
  using T = TypeParam;
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  for (std::int32_t i = 0; i < 7; ++i) ranges.push_back({10 * i, 10 * i + 9});
  std::vector<std::int64_t> blocks;
  std::int64_t leaf = 0;
  const Bytes image = OneLevel<T>(ranges, &blocks, &leaf);
  Fixture<T> f(image);
  f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = 69;
  ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), 33, 34, 0), CDF_OK);
  const Bytes b = f.Now();
  WalkRecords<T>(b);
  ChainOf<T>(b);
  const ParsedVxr v = VxrAt<T>(b, leaf);
  ASSERT_EQ(v.used, 7);
  ASSERT_NE(v.next, 0);
  EXPECT_EQ(SizeAt<T>(b, v.next), T::kLeaf);
  EXPECT_EQ(VxrTailOf<T>(b), v.next);
  const ParsedVxr w = VxrAt<T>(b, v.next);
  ASSERT_EQ(w.used, 1);
  EXPECT_EQ(w.slots[0].first, 58);
  EXPECT_EQ(w.slots[0].last, 67);
  EXPECT_EQ(v.slots[3].last, 32);
  EXPECT_EQ(v.slots[4].first, 33);
  EXPECT_EQ(ValuesOf<T>(b, leaf), Model(Initial(ranges), 33, 34, true));
}

// Deleting the only entry of a chain's last leaf frees that leaf; the tail moves back.
TYPED_TEST(RecordDeletion, EmptiedLastLeafIsFreed) {
  using T = TypeParam;
  Bytes b = BaseImage<T>(VarShape{});
  const std::int64_t a = static_cast<std::int64_t>(b.size()), second = a + T::kLeaf, blockA = second + T::kLeaf;
  const std::int64_t blockB = blockA + T::kVvrHeader + 40;
  PutBlock<T>(b, blockA, T::kVvrHeader + 40, 7);
  FillBlock<T>(b, blockA, 0, 9);
  PutBlock<T>(b, blockB, T::kVvrHeader + 40, 7);
  FillBlock<T>(b, blockB, 10, 19);
  PutVxr<T>(b, a, 7, second, {{0, 9, blockA}});
  PutVxr<T>(b, second, 7, 0, {{10, 19, blockB}});
  SetVxrHead<T>(b, a, second);
  SetEof<T>(b, blockB + T::kVvrHeader + 40);
  Fixture<T> f(b);
  f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = 19;
  ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), 10, 19, 0), CDF_OK);
  const Bytes now = f.Now();
  EXPECT_EQ(VxrAt<T>(now, a).next, 0);
  EXPECT_EQ(VxrTailOf<T>(now), a);
  EXPECT_EQ(TypeAt<T>(now, second), -1);
  EXPECT_EQ(ValuesOf<T>(now, a), Model(Initial({{0, 9}, {10, 19}}), 10, 19, true));
}

// A two-level index whose upper entry spans three leaf entries: every one of them is
// cut or freed, and only then are later records renumbered.
TYPED_TEST(RecordDeletion, RangeOverSeveralLowerEntriesDeletesThemAll) {
  using T = TypeParam;
  Bytes b = BaseImage<T>(VarShape{});
  const std::int64_t top = static_cast<std::int64_t>(b.size()), leaf = top + T::kUpper;
  std::int64_t at = leaf + T::kLeaf;
  std::vector<Slot> slots;
  for (std::int32_t i = 0; i < 3; ++i) {
    PutBlock<T>(b, at, T::kVvrHeader + 40, 7);
    FillBlock<T>(b, at, 10 * i, 10 * i + 9);
    slots.push_back({10 * i, 10 * i + 9, at});
    at += T::kVvrHeader + 40;
  }
  PutVxr<T>(b, leaf, 7, 0, slots);
  PutVxr<T>(b, top, 3, 0, {{0, 29, leaf}});
  SetVxrHead<T>(b, top, top);
  SetEof<T>(b, at);
  Fixture<T> f(b);
  f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = 29;
  ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), 5, 24, 1), CDF_OK);
  const Bytes now = f.Now();
  WalkRecords<T>(now);
  ChainOf<T>(now);
  const ParsedVxr up = VxrAt<T>(now, top);
  ASSERT_EQ(up.used, 1);
  EXPECT_EQ(up.slots[0].first, 0);
  EXPECT_EQ(up.slots[0].last, 9);
  EXPECT_EQ(VxrAt<T>(now, leaf).used, 2);
  EXPECT_EQ(ValuesOf<T>(now, top), Model(Initial({{0, 29}}), 5, 24, true));
  EXPECT_EQ(f.var()->maxRecord, 9);
}

// A three-level index (top -> middle -> two leaves of two blocks): a range from inside
// the first leaf's first block to inside the second leaf's last block.
TYPED_TEST(RecordDeletion, ThreeLevelsRangeAcrossLeaves) {
  using T = TypeParam;
  for (const int renumber : {0, 1}) {
    Bytes b = BaseImage<T>(VarShape{});
    const std::int64_t top = static_cast<std::int64_t>(b.size()), middle = top + T::kUpper;
    const std::int64_t leaves[2] = {middle + T::kUpper, middle + T::kUpper + T::kLeaf};
    std::int64_t at = leaves[1] + T::kLeaf;
    for (int l = 0; l < 2; ++l) {
      std::vector<Slot> slots;
      for (int k = 0; k < 2; ++k) {
        const std::int32_t first = 20 * l + 10 * k;
        PutBlock<T>(b, at, T::kVvrHeader + 40, 7);
        FillBlock<T>(b, at, first, first + 9);
        slots.push_back({first, first + 9, at});
        at += T::kVvrHeader + 40;
      }
      PutVxr<T>(b, leaves[l], 7, 0, slots);
    }
    PutVxr<T>(b, middle, 3, 0, {{0, 19, leaves[0]}, {20, 39, leaves[1]}});
    PutVxr<T>(b, top, 3, 0, {{0, 39, middle}});
    SetVxrHead<T>(b, top, top);
    SetEof<T>(b, at);
    PutBE(b, VdrAt<T>() + T::kVdrMaxRec, 4, 39);
    Fixture<T> f(b, 4, VAR_KIND_SPARSE_RECORDS);
    f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = 39;
    ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), 5, 34, renumber), CDF_OK);
    const Bytes now = f.Now();
    WalkRecords<T>(now);
    ChainOf<T>(now);
    EXPECT_EQ(ValuesOf<T>(now, top), Model(Initial({{0, 39}}), 5, 34, renumber)) << renumber;
    const ParsedVxr up = VxrAt<T>(now, top);
    ASSERT_EQ(up.used, 1);
    EXPECT_EQ(up.slots[0].first, 0);
    EXPECT_EQ(up.slots[0].last, renumber ? 9 : 39);
    EXPECT_EQ(f.var()->maxRecord, renumber ? 9 : 39);
  }
}

// The steps of a range, each through the public one-step routine that reads and
// writes every index record directly, then the renumbering, the highest record and
// the tail: the bytes a whole-range deletion must leave as well.
template <class T>
void StepByStep(OpenCDF *c, Var *v, std::int32_t first, std::int32_t last) {
  for (std::int32_t r = first; r <= last;) {
    std::int32_t done = -1;
    if constexpr (T::W == 8) ASSERT_EQ(DeleteRecords64(c, v, r, last, &done), CDF_OK);
    else ASSERT_EQ(DeleteRecords(c, v, r, last, &done), CDF_OK);
    ASSERT_GE(done, r);
    r = done + 1;
  }
  std::int64_t head = 0;
  std::int32_t maxRec = v->maxRecord - (last - first + 1);
  if constexpr (T::W == 8) {
    ASSERT_EQ(ReadVDR64(c, c->workFile, v->vdrOffset64, 1, SEL_VDR_VXR_HEAD, &head, SEL_END), CDF_OK);
    ASSERT_EQ(UpdateIndexEntries_r_64(c->workFile, head, first - 1, last - first + 1), CDF_OK);
    ASSERT_EQ(WriteVDR64(c, c->workFile, v->vdrOffset64, 1, SEL_VDR_MAX_REC, &maxRec, SEL_END), CDF_OK);
  } else {
    std::int32_t head32 = 0;
    ASSERT_EQ(ReadVDR(c, c->workFile, v->vdrOffset32, 1, SEL_VDR_VXR_HEAD, &head32, SEL_END), CDF_OK);
    head = head32;
    ASSERT_EQ(UpdateIndexEntries_r(c->workFile, head32, first - 1, last - first + 1), CDF_OK);
    ASSERT_EQ(WriteVDR(c, c->workFile, v->vdrOffset32, 1, SEL_VDR_MAX_REC, &maxRec, SEL_END), CDF_OK);
  }
  ASSERT_EQ(T::Tail(c, v), CDF_OK);
}

// A three-level index of 2 x 3 x 3 blocks of 10 records, cut at both ends of a range
// that frees whole leaves and a whole middle chain: one call and the separate steps
// leave the same bytes, dead bytes of freed index records included.
TYPED_TEST(RecordDeletion, WholeRangeLeavesTheBytesOfItsSteps) {
  using T = TypeParam;
  Bytes b = BaseImage<T>(VarShape{});
  std::int64_t at = static_cast<std::int64_t>(b.size());
  const std::int64_t top = at;
  at += T::kUpper;
  std::vector<Slot> middles;
  std::int32_t record = 0;
  for (int m = 0; m < 2; ++m) {
    const std::int64_t middle = at;
    at += T::kUpper;
    std::vector<Slot> leaves;
    const std::int32_t middleFirst = record;
    for (int l = 0; l < 3; ++l) {
      const std::int64_t leaf = at;
      at += T::kLeaf;
      std::vector<Slot> slots;
      const std::int32_t leafFirst = record;
      for (int k = 0; k < 3; ++k, record += 10) {
        PutBlock<T>(b, at, T::kVvrHeader + 40, 7);
        FillBlock<T>(b, at, record, record + 9);
        slots.push_back({record, record + 9, at});
        at += T::kVvrHeader + 40;
      }
      PutVxr<T>(b, leaf, 7, 0, slots);
      leaves.push_back({leafFirst, record - 1, leaf});
    }
    PutVxr<T>(b, middle, 3, 0, leaves);
    middles.push_back({middleFirst, record - 1, middle});
  }
  PutVxr<T>(b, top, 3, 0, middles);
  SetVxrHead<T>(b, top, top);
  SetEof<T>(b, at);
  PutBE(b, VdrAt<T>() + T::kVdrMaxRec, 4, record - 1);
  for (auto [first, last] : {std::pair{5, 174}, std::pair{0, 89}, std::pair{33, 34}, std::pair{95, 179}}) {
    Bytes results[2];
    for (int way = 0; way < 2; ++way) {
      Fixture<T> f(b);
      f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = record - 1;
      if (way == 0) ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), first, last, 1), CDF_OK);
      else StepByStep<T>(f.cdf(), f.var(), first, last);
      results[way] = f.Now();
      WalkRecords<T>(results[way]);
      ChainOf<T>(results[way]);
    }
    EXPECT_EQ(results[0], results[1]) << first << ".." << last;
    EXPECT_EQ(ValuesOf<T>(results[0], top), Model(Initial({{0, record - 1}}), first, last, true)) << first << ".." << last;
  }
}

// A three-level index whose top chain has two records (3 + 1 entries, so a removed
// entry travels along it), 4 middles of 2 leaves, each leaf 5 of its 7 slots used by
// blocks of 10 records, with free records already lying after every third block and a
// last one before the end of used space: ranges over whole leaves and middles, from
// and to inside blocks, and everything. One call and the separate steps leave the same
// bytes (free records, dead bytes of freed index records, renumbered entries).
TYPED_TEST(RecordDeletion, WholeRangeOverAChainedTopAndFreeSpaceLeavesTheBytesOfItsSteps) {
  using T = TypeParam;
  Bytes b = BaseImage<T>(VarShape{});
  std::int64_t at = static_cast<std::int64_t>(b.size());
  const std::int64_t top0 = at, top1 = at + T::kUpper;
  at += 2 * T::kUpper;
  std::vector<std::int64_t> frees;
  std::vector<Slot> middles;
  std::int32_t record = 0;
  int block = 0;
  for (int m = 0; m < 4; ++m) {
    const std::int64_t middle = at;
    at += T::kUpper;
    std::vector<Slot> leaves;
    const std::int32_t middleFirst = record;
    for (int l = 0; l < 2; ++l) {
      const std::int64_t leaf = at;
      at += T::kLeaf;
      std::vector<Slot> slots;
      const std::int32_t leafFirst = record;
      for (int k = 0; k < 5; ++k, record += 10, ++block) {
        PutBlock<T>(b, at, T::kVvrHeader + 40, 7);
        FillBlock<T>(b, at, record, record + 9);
        slots.push_back({record, record + 9, at});
        at += T::kVvrHeader + 40;
        if (block % 3 == 2) {
          frees.push_back(at);
          at += T::kLinked + 8;
        }
      }
      PutVxr<T>(b, leaf, 7, 0, slots);
      leaves.push_back({leafFirst, record - 1, leaf});
    }
    PutVxr<T>(b, middle, 3, 0, leaves);
    middles.push_back({middleFirst, record - 1, middle});
  }
  frees.push_back(at);
  at += T::kLinked;
  PutBlock<T>(b, at, T::kVvrHeader + 4, 7);  // a record of another variable at the end
  at += T::kVvrHeader + 4;
  for (std::size_t i = 0; i < frees.size(); ++i)
    PutUir<T>(b, frees[i], i + 1 < frees.size() ? T::kLinked + 8 : T::kLinked, i + 1 < frees.size() ? frees[i + 1] : 0,
              i > 0 ? frees[i - 1] : 0);
  SetUirHead<T>(b, frees.front());
  PutVxr<T>(b, top0, 3, top1, {middles[0], middles[1], middles[2]});
  PutVxr<T>(b, top1, 3, 0, {middles[3]});
  SetVxrHead<T>(b, top0, top1);
  SetEof<T>(b, at);
  PutBE(b, VdrAt<T>() + T::kVdrMaxRec, 4, record - 1);
  const std::pair<std::int32_t, std::int32_t> ranges[] = {{0, 49},   {0, 99},   {0, 204},  {50, 249},
                                                          {5, 394},  {0, 399},  {120, 130}, {100, 399},
                                                          {299, 350}};
  for (const auto &[first, last] : ranges) {
    for (const int renumber : {0, 1}) {
      Bytes results[2];
      for (int way = 0; way < 2; ++way) {
        Fixture<T> f(b);
        f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = record - 1;
        if (way == 0) ASSERT_EQ(DeleteRange<T>(f.cdf(), f.var(), first, last, renumber), CDF_OK);
        else StepByStep<T>(f.cdf(), f.var(), first, last);
        results[way] = f.Now();
        WalkRecords<T>(results[way]);
        ChainOf<T>(results[way]);
      }
      EXPECT_EQ(results[0], results[1]) << first << ".." << last;
      if (last < record - 1 || first > 0) {  // a standard variable always renumbers
        EXPECT_EQ(ValuesOf<T>(results[0], VxrHeadOf<T>(results[0])), Model(Initial({{0, record - 1}}), first, last, true))
            << first << ".." << last;
      }
    }
  }
}

// Damaged blocks: a block too small for the records its entry names, an entry naming a
// record of another type, and an index that names itself give the corrupted status
// with nothing written.
TYPED_TEST(RecordDeletion, DamagedIndexIsCorruptedWithNothingWritten) {
  using T = TypeParam;
  for (int damage = 0; damage < 3; ++damage) {
    std::vector<std::int64_t> blocks;
    std::int64_t leaf = 0;
    Bytes image = OneLevel<T>({{0, 9}}, &blocks, &leaf);
    if (damage == 0) PutBE(image, blocks[0], T::W, T::kVvrHeader + 20);  // holds 5 of the 10 records
    if (damage == 1) PutBE(image, blocks[0] + T::W, 4, 4);               // a VDR's type
    if (damage == 2) PutVxr<T>(image, leaf, 7, 0, {{0, 9, leaf}});       // names itself
    Fixture<T> f(image);
    f.var()->maxRecord = f.var()->lastAllocatedRecord = f.var()->lastWrittenRecord = 9;
    EXPECT_EQ(DeleteRange<T>(f.cdf(), f.var(), 3, 5, 1), T::kCorrupted) << damage;
    EXPECT_EQ(f.Now(), image) << damage;
  }
}

// Legacy compressed variables: whole blocks go; a cut through a block brings it into
// the staging area and stores each part that stays anew. The parts (one record, two
// records: 4 and 8 bytes) do not get smaller under GZIP, so each becomes a VVR; the
// later records move down (a compressed variable always renumbers).
TEST(LegacyRecordDeletion, CompressedBlocksGoWholeOrAreCutThroughTheStage) {
  std::vector<std::int64_t> blocks;
  std::int64_t leaf = 0;
  const Bytes image = OneLevel<Legacy>({{0, 4}, {5, 9}}, &blocks, &leaf);
  Fixture<Legacy> f(image, 4, VAR_KIND_COMPRESSED);
  f.var()->maxRecord = 9;
  f.var()->compressionType = COMPRESSION_GZIP;
  f.var()->compressionParms[0] = 6;
  f.var()->blockingFactor = 5;
  ASSERT_EQ(DeleteVarRecords(f.cdf(), f.var(), 5, 9, 0), CDF_OK);
  const Bytes b = f.Now();
  EXPECT_EQ(VxrAt<Legacy>(b, leaf).used, 1);
  EXPECT_EQ(ChainOf<Legacy>(b), (std::map<std::int64_t, std::int64_t>{{blocks[1], 28}}));
  EXPECT_EQ(f.var()->maxRecord, 4);
  ASSERT_EQ(DeleteVarRecords(f.cdf(), f.var(), 1, 2, 0), CDF_OK);
  const Bytes cut = f.Now();
  const ParsedVxr v = VxrAt<Legacy>(cut, leaf);
  ASSERT_EQ(v.used, 2);
  EXPECT_EQ(v.slots[0].first, 0);
  EXPECT_EQ(v.slots[0].last, 0);
  EXPECT_EQ(v.slots[1].first, 1);
  EXPECT_EQ(v.slots[1].last, 2);
  EXPECT_EQ(SizeAt<Legacy>(cut, v.slots[0].offset), 8 + 4);
  EXPECT_EQ(SizeAt<Legacy>(cut, v.slots[1].offset), 8 + 8);
  EXPECT_EQ(ValuesOf<Legacy>(cut, leaf), Model(Initial({{0, 4}}), 1, 2, true));
  EXPECT_EQ(f.var()->maxRecord, 2);
  for (PagedFile **scratch : {&f.cdf()->stageFile, &f.cdf()->compressScratch}) {
    if (*scratch) V_delete(*scratch, nullptr);
    *scratch = nullptr;
  }
}

}  // namespace
}  // namespace cdf::test
