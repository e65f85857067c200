// Block allocation and the record index of both generations, checked on the file's
// bytes: the format's layouts, trees of one, two and three levels, insertions in
// any order against a model of the allocated records, and damaged indexes refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "tests/engine/records/allocation_fixture.h"

namespace cdf::test {
namespace {

// Runs block allocation and index lookups once for Current and once for Legacy, with sizes and
// entry points taken from each test's TypeParam. The suite class is empty because a test builds
// its own file image, opens it in a Fixture, requests blocks and then parses the bytes it gets
// back from Now(). Small cases check single slots by hand, while longer ones hand the bytes to
// CheckTree, which walks the index and returns counts to compare with Stats or a model. SmallTree
// and DeepTree write an index straight into the image, so the library meets shapes that its
// allocator did not produce.
template <class T>
class RecordIndex : public ::testing::Test {};
using Generations = ::testing::Types<Current, Legacy>;
TYPED_TEST_SUITE(RecordIndex, Generations);

// Bytes of one record in the variable that most tests use. A block for 100 records has 400 bytes
// behind its header, and the 40-byte bodies in SmallTree and DeepTree stand for ten records.
constexpr std::int32_t kRecordBytes = 4;

// Starts from a variable without an index, so head and tail must both name the one new leaf, and
// the stored end of file must move past leaf and block together.
TYPED_TEST(RecordIndex, FirstAllocationMakesOneLeafAndOneBlock) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  const std::int64_t eof0 = EofOf<T>(fx.Now());
  ASSERT_EQ(fx.Blocks(0, 99), CDF_OK);
  const Bytes b = fx.Now();
  // The index record first, the block right behind it.
  const std::int64_t vxr = eof0, vvr = eof0 + T::kLeaf;
  EXPECT_EQ(VxrHeadOf<T>(b), vxr);
  EXPECT_EQ(VxrTailOf<T>(b), vxr);
  const ParsedVxr v = VxrAt<T>(b, vxr);
  EXPECT_EQ(v.size, T::kLeaf);
  EXPECT_EQ(v.type, 6);
  EXPECT_EQ(v.next, 0);
  EXPECT_EQ(v.entries, 7);
  ASSERT_EQ(v.used, 1);
  EXPECT_EQ(v.slots[0].first, 0);
  EXPECT_EQ(v.slots[0].last, 99);
  EXPECT_EQ(v.slots[0].offset, vvr);
  EXPECT_EQ(SizeAt<T>(b, vvr), T::kVvrHeader + 100 * kRecordBytes);
  EXPECT_EQ(TypeAt<T>(b, vvr), 7);
  EXPECT_EQ(EofOf<T>(b), vvr + T::kVvrHeader + 100 * kRecordBytes);
}

// The second request begins right behind the first block's last record, and that block is the last
// thing in the file. It is therefore extended: one entry 0..199 remains, with header plus 800
// bytes.
TYPED_TEST(RecordIndex, LastBlockGrowsInPlaceAtTheEnd) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  ASSERT_EQ(fx.Blocks(0, 99), CDF_OK);
  ASSERT_EQ(fx.Blocks(100, 199), CDF_OK);
  const Bytes b = fx.Now();
  const ParsedVxr v = VxrAt<T>(b, VxrHeadOf<T>(b));
  ASSERT_EQ(v.used, 1);
  EXPECT_EQ(v.slots[0].last, 199);
  EXPECT_EQ(SizeAt<T>(b, v.slots[0].offset), T::kVvrHeader + 200 * kRecordBytes);
  EXPECT_EQ(EofOf<T>(b), v.slots[0].offset + T::kVvrHeader + 200 * kRecordBytes);
}

// The two ranges touch, yet they must stay two entries. The second request is for type 13 with 30
// compressed bytes, so the block of 0..9 may not be stretched to take in 10..19.
TYPED_TEST(RecordIndex, CompressedBlocksNeverGrow) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  ASSERT_EQ(fx.Blocks(0, 9, 7, 1), CDF_OK);
  ASSERT_EQ(fx.Blocks(10, 19, 13, 1, 30, 5), CDF_OK);
  const Bytes b = fx.Now();
  const ParsedVxr v = VxrAt<T>(b, VxrHeadOf<T>(b));
  ASSERT_EQ(v.used, 2);
  EXPECT_EQ(v.slots[1].first, 10);
  const std::int64_t cvvr = v.slots[1].offset;
  // The 5 spare bytes count in the record size, 30 + 5 = 35 behind the header, but not in the
  // compressed size field, which stays 30.
  EXPECT_EQ(SizeAt<T>(b, cvvr), T::kCvvrHeader + 35);
  EXPECT_EQ(TypeAt<T>(b, cvvr), 13);
  EXPECT_EQ(GetBE(b, cvvr + T::W + 4, 4), 0);        // reserved
  EXPECT_EQ(GetBE(b, cvvr + T::W + 8, T::W), 30);    // compressed size
}

// Single-record blocks appended one after another: the eighth opens a second leaf,
// the fifteenth a third and at once a level above; the sub-chain under the last
// upper slot grows to four leaves, then all but its first move under a new upper
// record chained after the first.
TYPED_TEST(RecordIndex, LevelsGrowAsTheFormatDescribes) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  // The 1 as last argument keeps neighbouring records in blocks of their own. Without it record 1
  // would join the block of record 0, as in LastBlockGrowsInPlaceAtTheEnd, and the leaf would
  // never fill.
  for (std::int32_t r = 0; r < 15; ++r) ASSERT_EQ(fx.Blocks(r, r, 7, 1), CDF_OK);
  Bytes b = fx.Now();
  ParsedVxr top = VxrAt<T>(b, VxrHeadOf<T>(b));
  EXPECT_EQ(top.size, T::kUpper);
  EXPECT_EQ(top.entries, 3);
  ASSERT_EQ(top.used, 3);
  EXPECT_EQ(top.next, 0);
  // Fifteen entries at seven per leaf fill two leaves and start a third: 7 + 7 + 1.
  const std::int32_t bounds[3][2] = {{0, 6}, {7, 13}, {14, 14}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(top.slots[i].first, bounds[i][0]);
    EXPECT_EQ(top.slots[i].last, bounds[i][1]);
    const ParsedVxr leaf = VxrAt<T>(b, top.slots[i].offset);
    EXPECT_EQ(leaf.size, T::kLeaf);
    // Each leaf has an upper slot of its own, so it has no sibling link. A link here would put two
    // leaves under one slot.
    EXPECT_EQ(leaf.next, 0);
    EXPECT_EQ(leaf.used, i < 2 ? 7 : 1);
  }
  // The tail names the last leaf, not the last record of the top chain.
  EXPECT_EQ(VxrTailOf<T>(b), top.slots[2].offset);

  // With 36 blocks there are five full leaves and one with a single entry. The first upper record
  // keeps 0..20 in its three slots, and the leaves from record 21 on belong to the second.
  for (std::int32_t r = 15; r < 36; ++r) ASSERT_EQ(fx.Blocks(r, r, 7, 1), CDF_OK);
  b = fx.Now();
  top = VxrAt<T>(b, VxrHeadOf<T>(b));
  ASSERT_EQ(top.used, 3);
  EXPECT_EQ(top.slots[2].first, 14);
  EXPECT_EQ(top.slots[2].last, 20);
  EXPECT_EQ(VxrAt<T>(b, top.slots[2].offset).next, 0);
  ASSERT_NE(top.next, 0);
  const ParsedVxr second = VxrAt<T>(b, top.next);
  EXPECT_EQ(second.size, T::kUpper);
  EXPECT_EQ(second.next, 0);
  ASSERT_EQ(second.used, 3);
  const std::int32_t after[3][2] = {{21, 27}, {28, 34}, {35, 35}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(second.slots[i].first, after[i][0]);
    EXPECT_EQ(second.slots[i].last, after[i][1]);
  }
  EXPECT_EQ(VxrTailOf<T>(b), second.slots[2].offset);
  WalkRecords<T>(b);
}

// The kind of request decides what an overlap means. A plain request allocates what is missing and
// reports the overlap, while a compressed one, or one for a block of its own, fails with an
// internal error.
TYPED_TEST(RecordIndex, RecordsAlreadyAllocated) {
  using T = TypeParam;
  {
    Fixture<T> fx(BaseImage<T>({}));
    ASSERT_EQ(fx.Blocks(0, 99), CDF_OK);
    const Bytes before = fx.Now();
    EXPECT_EQ(fx.Blocks(50, 60), SOME_ALREADY_ALLOCATED);
    // All of 50..60 exists already, so nothing is added and the file must stay the same byte for
    // byte.
    EXPECT_EQ(fx.Now(), before);
    EXPECT_EQ(fx.Blocks(50, 60, 13, 1, 10, 0), CDF_INTERNAL_ERROR);
    EXPECT_EQ(fx.Blocks(50, 60, 7, 1), CDF_INTERNAL_ERROR);
    EXPECT_EQ(fx.Blocks(50, 60, 12, 0), CDF_INTERNAL_ERROR);  // no such block type
  }
  {  // 5..20 where 10..12 exist: 5..9 and 13..20 are allocated
    Fixture<T> fx(BaseImage<T>({}));
    ASSERT_EQ(fx.Blocks(10, 12), CDF_OK);
    EXPECT_EQ(fx.Blocks(5, 20), SOME_ALREADY_ALLOCATED);
    const Bytes b = fx.Now();
    const ParsedVxr v = VxrAt<T>(b, VxrHeadOf<T>(b));
    ASSERT_EQ(v.used, 3);
    const std::int32_t runs[3][2] = {{5, 9}, {10, 12}, {13, 20}};
    // The gaps get 5 and 8 records, so 20 and 32 bytes behind their headers, and the block in the
    // middle keeps its 12.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(v.slots[i].first, runs[i][0]);
      EXPECT_EQ(v.slots[i].last, runs[i][1]);
      EXPECT_EQ(SizeAt<T>(b, v.slots[i].offset), T::kVvrHeader + (runs[i][1] - runs[i][0] + 1) * kRecordBytes);
    }
  }
}

// In a sparse variable, new records up to lastWrittenRecord are filled with the pad value of the
// VDR, and a record beyond it is not. The test lowers lastWrittenRecord between requests to reach
// both cases.
TYPED_TEST(RecordIndex, SparseRecordsArePaddedFromTheVdr) {
  using T = TypeParam;
  VarShape shape;
  shape.pad = 0x0A0B0C0D;
  Fixture<T> fx(BaseImage<T>(shape), kRecordBytes, VAR_KIND_SPARSE_RECORDS);
  fx.var()->lastWrittenRecord = 50;
  ASSERT_EQ(fx.Blocks(0, 2), CDF_OK);
  ASSERT_EQ(fx.Blocks(3, 4), CDF_OK);  // grows in place: the two new records padded too
  const Bytes b = fx.Now();
  const ParsedVxr v = VxrAt<T>(b, VxrHeadOf<T>(b));
  ASSERT_EQ(v.used, 1);
  for (int r = 0; r < 5; ++r)
    EXPECT_EQ(GetBE(b, v.slots[0].offset + T::kVvrHeader + 4 * r, 4), 0x0D0C0B0A) << r;  // little-endian pad
  fx.var()->lastWrittenRecord = 5;
  ASSERT_EQ(fx.Blocks(10, 10, 7, 1), CDF_OK);  // beyond the last written record: no pad
  const Bytes c = fx.Now();
  EXPECT_EQ(GetBE(c, VxrAt<T>(c, VxrHeadOf<T>(c)).slots[1].offset + T::kVvrHeader, 4), 0);
}

// Without a pad value in the VDR the type's default pad is used: for characters a
// blank and NULs in both tables.
TYPED_TEST(RecordIndex, SparseRecordsArePaddedWithTheDefaultPad) {
  using T = TypeParam;
  VarShape shape;
  shape.dataType = CDF_CHAR;
  shape.numElems = 4;
  shape.padValue = false;
  // Records are 8 bytes here, two values of four characters each, so the two records requested
  // below give the four values that the loop checks.
  Fixture<T> fx(BaseImage<T>(shape), 8, VAR_KIND_SPARSE_RECORDS);
  fx.var()->lastWrittenRecord = 9;
  ASSERT_EQ(fx.Blocks(0, 1), CDF_OK);
  const Bytes b = fx.Now();
  const std::int64_t block = VxrAt<T>(b, VxrHeadOf<T>(b)).slots[0].offset;
  // Read big-endian, 0x20000000 is one blank followed by three NULs.
  for (int v = 0; v < 4; ++v) EXPECT_EQ(GetBE(b, block + T::kVvrHeader + 4 * v, 4), 0x20000000) << v;
}

// ---------------------------------------------------------------- whole trees

// The index as parsed from the bytes, checked on the way: ranges ascend within and
// across records, an upper entry spans exactly its lower chain, blocks have the
// size of their records, the top chain has at most 2 records.
template <class T>
struct TreeCheck {
  // The image is borrowed. When CheckTree is given a temporary such as fx.Now(), it is gone at the
  // end of that statement, so callers read only the counters and leaves of the result.
  const Bytes &b;
  std::vector<std::pair<std::int32_t, std::int32_t>> leaves;  // every block's records, in order
  // Overwritten at each block in record order, so it ends as the leaf that holds the last block,
  // which is what the stored tail must name.
  std::int64_t lastLeafVxr = 0;
  // The deepest level reached, the number of index records, and the used slots of all levels,
  // upper ones included, so that they can be compared with Stats.
  int levels = 0, vxrs = 0, entries = 0;

  // Returns the chain's first and last record.
  std::pair<std::int32_t, std::int32_t> Chain(std::int64_t head, int level) {
    levels = std::max(levels, level);
    // These run on across next links, so the order check also covers the step from one record to
    // its sibling. An empty chain would come back as 0..-1.
    std::int32_t first = 0, last = -1;
    bool any = false;
    // The walk ends at a zero next link and so needs an index without cycles. The damaged images
    // go to the library calls instead.
    for (std::int64_t at = head; at != 0;) {
      const ParsedVxr v = VxrAt<T>(b, at);
      ++vxrs;
      // Checks are EXPECTs because gtest's ASSERT macros need a function that returns void.
      EXPECT_EQ(v.type, 6);
      EXPECT_GT(v.used, 0);
      for (const Slot &s : v.slots) {
        ++entries;
        EXPECT_LE(s.first, s.last);
        if (any) {
          EXPECT_GT(s.first, last);
        }
        if (!any) first = s.first;
        any = true;
        // Leaf and upper records have the same layout. What a slot points at tells them apart:
        // type 6 is a lower index record, otherwise it has to be a block.
        const std::int32_t type = TypeAt<T>(b, s.offset);
        if (type == 6) {
          // For a leaf with seven one-record blocks from 14 on, the recursion returns 14..20, and
          // the slot above must state the same pair.
          const auto span = Chain(s.offset, level + 1);
          EXPECT_EQ(span.first, s.first);
          EXPECT_EQ(span.second, s.last);
        } else {
          EXPECT_EQ(type, 7);
          EXPECT_EQ(SizeAt<T>(b, s.offset), T::kVvrHeader + std::int64_t{s.last - s.first + 1} * kRecordBytes);
          leaves.push_back({s.first, s.last});
          lastLeafVxr = at;
        }
        last = s.last;
      }
      at = v.next;
    }
    return {first, last};
  }
};

// Parses the index named by the stored head and compares the stored tail with the last leaf found.
// Without an index it returns zero counts and no leaves.
template <class T>
TreeCheck<T> CheckTree(const Bytes &b) {
  TreeCheck<T> t{b, {}, 0, 0, 0, 0};
  if (VxrHeadOf<T>(b) == 0) return t;
  int top = 0;
  // The top chain is counted separately, since Chain sets no limit on the length of the chains it
  // walks.
  for (std::int64_t at = VxrHeadOf<T>(b); at != 0; at = VxrAt<T>(b, at).next) ++top;
  EXPECT_LE(top, 2);
  t.Chain(VxrHeadOf<T>(b), 1);
  EXPECT_EQ(VxrTailOf<T>(b), t.lastLeafVxr);
  WalkRecords<T>(b);
  return t;
}

// Appends 800 one-record blocks and compares the library's Stats with a separate parse of the
// bytes, then looks up every record in the finished tree.
TYPED_TEST(RecordIndex, TreesOfOneTwoAndThreeLevels) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  // Indexed by the number of levels, so element 0 stays zero. The two asserts in the loop keep
  // levels within 1..5 before it is used as an index.
  int seen[6] = {0, 0, 0, 0, 0, 0};
  std::int32_t r = 0;
  for (; r < 800; ++r) {
    ASSERT_EQ(fx.Blocks(r, r, 7, 1), CDF_OK);
    std::int32_t levels = 0, vxrs = 0, entries = 0, allocated = 0;
    ASSERT_EQ(T::Stats(fx.cdf(), fx.vdr(), &vxrs, &entries, &allocated, nullptr, &levels), CDF_OK);
    ASSERT_GE(levels, 1);
    ASSERT_LE(levels, 5);
    EXPECT_EQ(allocated, r + 1);
    // The full parse runs when a level count appears for the first time, which catches the moment
    // the tree grows, and otherwise at every 97th block.
    if (seen[levels]++ == 0 || r % 97 == 0) {
      const TreeCheck<T> t = CheckTree<T>(fx.Now());
      EXPECT_EQ(t.levels, levels);
      EXPECT_EQ(t.vxrs, vxrs);
      ASSERT_EQ(t.leaves.size(), static_cast<std::size_t>(r + 1));
      EXPECT_EQ(entries, t.entries);
    }
  }
  ASSERT_GT(seen[3], 0) << "no third level after " << r << " blocks";
  EXPECT_GT(seen[2], 0);
  EXPECT_GT(seen[1], 0);
  std::printf("levels 1..5 for %d, %d, %d, %d, %d of %d blocks\n", seen[1], seen[2], seen[3], seen[4], seen[5], r);
  const Bytes b = fx.Now();
  const TreeCheck<T> t = CheckTree<T>(b);
  // Each block holds one record, so a lookup of k must give k..k and the address of a block, not
  // of an index record.
  for (std::int32_t k = 0; k < r; ++k) {
    std::int32_t first = -1, last = -1, found = 0;
    std::int64_t at = 0;
    ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), k, &first, &last, &at, &found), CDF_OK);
    ASSERT_EQ(found, 1) << k;
    EXPECT_EQ(first, k);
    EXPECT_EQ(last, k);
    EXPECT_EQ(TypeAt<T>(b, at), 7);
  }
}

// Blocks requested in a shuffled order: insertions before, between and after
// entries, with entries carried along full records.
TYPED_TEST(RecordIndex, ShuffledInsertionsKeepTheTreeSound) {
  using T = TypeParam;
  // A seed gives the same mt19937 numbers on each run, but the order that std::shuffle makes of
  // them can differ between standard libraries.
  for (unsigned seed = 1; seed <= 3; ++seed) {
    Fixture<T> fx(BaseImage<T>({}));
    std::vector<std::int32_t> order(300);
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
    std::set<std::int32_t> model;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::int32_t r = order[i] * 3;  // gaps between blocks
      // A value of 5 in the order becomes block 15..16, and record 17 stays unallocated, so no two
      // blocks touch.
      ASSERT_EQ(fx.Blocks(r, r + 1, 7, 1), CDF_OK) << r;
      // The first record is enough for the model, as the last is always one more.
      model.insert(r);
      if (i % 37 == 36 || i + 1 == order.size()) {
        const TreeCheck<T> t = CheckTree<T>(fx.Now());
        ASSERT_EQ(t.leaves.size(), model.size());
        auto it = model.begin();
        for (const auto &[first, last] : t.leaves) {
          EXPECT_EQ(first, *it);
          EXPECT_EQ(last, *it + 1);
          ++it;
        }
      }
    }
  }
}

// Overlapping uncompressed requests in a random order: the allocated records are
// exactly the union of the requests, each in one block.
TYPED_TEST(RecordIndex, OverlappingRequestsAllocateTheUnion) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}));
  std::mt19937 rng(7);
  std::set<std::int32_t> model;
  for (int i = 0; i < 200; ++i) {
    const std::int32_t first = std::uniform_int_distribution<std::int32_t>(0, 2000)(rng);
    const std::int32_t last = first + std::uniform_int_distribution<std::int32_t>(0, 30)(rng);
    bool overlap = false;
    // The |= does not short-circuit, so every record of the range enters the model even when an
    // overlap is already known. With || the rest of the range would be missing from it.
    for (std::int32_t r = first; r <= last; ++r) overlap |= !model.insert(r).second;
    const CDFstatus s = fx.Blocks(first, last);
    EXPECT_EQ(s, overlap ? SOME_ALREADY_ALLOCATED : CDF_OK);
  }
  const TreeCheck<T> t = CheckTree<T>(fx.Now());
  // Inserting a record a second time fails, which exposes a record that two blocks hold.
  std::set<std::int32_t> covered;
  for (const auto &[first, last] : t.leaves)
    for (std::int32_t r = first; r <= last; ++r) EXPECT_TRUE(covered.insert(r).second) << r;
  EXPECT_EQ(covered, model);
}

// ---------------------------------------------------------------- damaged indexes

// A two-level index: upper U (3 slots) over leaves A (records 0..9) and B
// (20..29), each with one block; `damage` is applied to the bytes.
template <class T>
Bytes SmallTree(void (*damage)(Bytes &, std::int64_t u, std::int64_t a, std::int64_t b)) {
  // The records stand back to back from the end of the base image: U, A, B, then the blocks of A
  // and B, each with 40 bytes for ten records.
  Bytes img = BaseImage<T>({});
  const std::int64_t u = static_cast<std::int64_t>(img.size()), a = u + T::kUpper, b = a + T::kLeaf;
  const std::int64_t va = b + T::kLeaf, vb = va + T::kVvrHeader + 40;
  PutVxr<T>(img, u, 3, 0, {{0, 9, a}, {20, 29, b}});
  PutVxr<T>(img, a, 7, 0, {{0, 9, va}});
  PutVxr<T>(img, b, 7, 0, {{20, 29, vb}});
  PutBlock<T>(img, va, T::kVvrHeader + 40, 7);
  PutBlock<T>(img, vb, T::kVvrHeader + 40, 7);
  SetEof<T>(img, vb + T::kVvrHeader + 40);
  SetVxrHead<T>(img, u, b);
  // Applied last, so a case changes single fields of an index that is otherwise complete.
  damage(img, u, a, b);
  return img;
}

// Each case changes one field of the same tree, and every call below that walks the index has to
// notice it, whether it only reads or would also write.
TYPED_TEST(RecordIndex, DamagedIndexesGiveTheCorruptedStatus) {
  using T = TypeParam;
  using Damage = void (*)(Bytes &, std::int64_t, std::int64_t, std::int64_t);
  // Start of the slot arrays. Size and next link take W bytes each, type, slot count and used
  // count 4 each: 28 for W = 8, 20 for W = 4. First and last records follow with 8 bytes per slot
  // together, then the offsets, so kArrays + 8 * 3 + T::W is U's second offset.
  constexpr std::int64_t kArrays = 2 * T::W + 12;
  struct Case {
    const char *what;
    Damage damage;
    std::int32_t record;         // a search that meets the damage
    std::int32_t from, to;       // a re-pointing that meets it
  };
  // Record 25 lies under U's second entry, on the path through B. The cycle case searches for 45,
  // beyond both leaves, so that the next link has to be followed.
  const Case cases[] = {
      {"upper entry names its own record",
       [](Bytes &img, std::int64_t u, std::int64_t, std::int64_t) { PutBE(img, u + kArrays + 8 * 3 + T::W, T::W, u); }, 25,
       20, 29},
      {"leaf entry names its ancestor",
       [](Bytes &img, std::int64_t u, std::int64_t, std::int64_t b) { PutBE(img, b + kArrays + 8 * 7, T::W, u); }, 25, 20,
       29},
      {"next link closes a cycle",
       [](Bytes &img, std::int64_t u, std::int64_t, std::int64_t) { PutBE(img, u + T::W + 4, T::W, u); }, 45, 40, 40},
      {"more used entries than slots",
       [](Bytes &img, std::int64_t u, std::int64_t, std::int64_t) { PutBE(img, u + 2 * T::W + 8, 4, 4); }, 25, 20, 29},
      {"negative used count",
       [](Bytes &img, std::int64_t u, std::int64_t, std::int64_t) { PutBE(img, u + 2 * T::W + 8, 4, -1); }, 25, 20, 29},
      {"more slots than an index record has",
       [](Bytes &img, std::int64_t u, std::int64_t, std::int64_t) { PutBE(img, u + 2 * T::W + 4, 4, 11); }, 25, 20, 29},
      {"entry points at the GDR",
       [](Bytes &img, std::int64_t, std::int64_t, std::int64_t b) { PutBE(img, b + kArrays + 8 * 7, T::W, kGdrAt); }, 25,
       20, 29},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fixture<T> fx(SmallTree<T>(c.damage));
    const Bytes before = fx.Now();
    std::int32_t first = 0, last = 0, found = 0, rec = 0;
    std::int64_t at = 0, pct = 0;
    EXPECT_EQ(T::Search(fx.cdf(), fx.vdr(), c.record, &first, &last, &at, &found), T::kCorrupted);
    EXPECT_EQ(T::Next(fx.cdf(), fx.vdr(), c.record, &rec, &found), T::kCorrupted);
    EXPECT_EQ(T::Prev(fx.cdf(), fx.vdr(), c.record, &rec, &found), T::kCorrupted);
    EXPECT_EQ(T::Stats(fx.cdf(), fx.vdr(), nullptr, nullptr, nullptr, nullptr, nullptr), T::kCorrupted);
    EXPECT_EQ(T::Pct(fx.cdf(), fx.vdr(), &pct), T::kCorrupted);
    EXPECT_EQ(T::Repoint(fx.cdf(), fx.var(), c.from, c.to, 8), T::kCorrupted);
    EXPECT_EQ(T::Tail(fx.cdf(), fx.var()), T::kCorrupted);
    EXPECT_EQ(fx.Blocks(40, 40, 7, 1), T::kCorrupted);
    EXPECT_EQ(fx.Now(), before);  // refused before anything was written
  }
}

// A tree of single-entry index records `depth` levels deep over one block.
template <class T>
Bytes DeepTree(int depth) {
  // Each index record has one used entry, 0..9, that points to the level below, and the deepest
  // one points to the block. The tail names that deepest record.
  Bytes img = BaseImage<T>({});
  const std::int64_t first = static_cast<std::int64_t>(img.size());
  const std::int64_t block = first + depth * T::kUpper;
  for (int level = 0; level < depth; ++level) {
    const std::int64_t at = first + level * T::kUpper;
    PutVxr<T>(img, at, 3, 0, {{0, 9, level + 1 < depth ? at + T::kUpper : block}});
  }
  PutBlock<T>(img, block, T::kVvrHeader + 40, 7);
  SetEof<T>(img, block + T::kVvrHeader + 40);
  SetVxrHead<T>(img, first, first + (depth - 1) * T::kUpper);
  return img;
}

TYPED_TEST(RecordIndex, DescentsStopAtTheDepthLimit) {
  using T = TypeParam;
  // One depth on each side of the limit of 64 levels: 60 must be served and 70 refused.
  for (const int depth : {60, 70}) {
    SCOPED_TRACE(depth);
    Fixture<T> fx(DeepTree<T>(depth));
    const CDFstatus expected = depth <= 64 ? CDF_OK : T::kCorrupted;
    std::int32_t found = 0, rec = 0, levels = 0;
    EXPECT_EQ(T::Search(fx.cdf(), fx.vdr(), 5, nullptr, nullptr, nullptr, &found), expected);
    EXPECT_EQ(T::Prev(fx.cdf(), fx.vdr(), 5, &rec, &found), expected);
    EXPECT_EQ(T::Stats(fx.cdf(), fx.vdr(), nullptr, nullptr, nullptr, nullptr, &levels), expected);
    EXPECT_EQ(T::Tail(fx.cdf(), fx.var()), expected);
    EXPECT_EQ(fx.Blocks(20, 20, 7, 1), expected);
    if (depth <= 64) {
      ASSERT_EQ(T::Stats(fx.cdf(), fx.vdr(), nullptr, nullptr, nullptr, nullptr, &levels), CDF_OK);
      // The block added above found room in the existing records, which have three slots and one
      // used entry each, so the tree is no deeper than before.
      EXPECT_EQ(levels, depth + 0);
    }
  }
}

// The undamaged counterpart of the cases above, showing that the tree itself is accepted. Record
// 40 goes behind the last block and 15 between leaves A and B, which gives 0..9, 15, 20..29 and
// 40.
TYPED_TEST(RecordIndex, IntactSmallTreeIsServed) {
  using T = TypeParam;
  Fixture<T> fx(SmallTree<T>([](Bytes &, std::int64_t, std::int64_t, std::int64_t) {}));
  ASSERT_EQ(fx.Blocks(40, 40, 7, 1), CDF_OK);
  ASSERT_EQ(fx.Blocks(15, 15, 7, 1), CDF_OK);
  const TreeCheck<T> t = CheckTree<T>(fx.Now());
  ASSERT_EQ(t.leaves.size(), 4u);
  EXPECT_EQ(t.leaves[1].first, 15);
}

// U still lists 20..29 for leaf B while B has no entry in use. Both an append and the tail call
// must refuse this instead of working from a slot that is not in use.
TYPED_TEST(RecordIndex, EmptyIndexRecordIsRefusedWhenAllocating) {
  using T = TypeParam;
  Fixture<T> fx(SmallTree<T>([](Bytes &img, std::int64_t, std::int64_t, std::int64_t b) {
    PutBE(img, b + 2 * T::W + 8, 4, 0);  // leaf B keeps no used entry
  }));
  EXPECT_EQ(fx.Blocks(40, 40, 7, 1), T::kCorrupted);
  EXPECT_EQ(T::Tail(fx.cdf(), fx.var()), T::kCorrupted);
}

}  // namespace
}  // namespace cdf::test
