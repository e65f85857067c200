// The in-memory copy of a variable's record index, for both generations: after every
// kind of index change the three searches answer as a fresh open of the same bytes and
// as the blocks parsed from those bytes (test side); a write into value bytes keeps the
// copy; a damaged index is never copied, and its searches keep their statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <type_traits>
#include <vector>

#include "engine/records/index_copy.h"
#include "engine/records/index_io.h"
#include "engine/vars/record_deletion.h"
#include "legacy/record_deletion.h"
#include "tests/engine/records/allocation_fixture.h"

namespace cdf::test {
namespace {

template <class T>
class IndexCopyTest : public ::testing::Test {};
using Generations = ::testing::Types<Current, Legacy>;
TYPED_TEST_SUITE(IndexCopyTest, Generations);

template <class T>
using GenOf = std::conditional_t<T::W == 8, rec::Gen64, rec::Gen32>;

// Records the sweeps ask about: all the fixture's blocks and a little around them.
constexpr std::int32_t kLow = -2, kHigh = 250;

// What the three searches answer for one record.
struct Answer {
  CDFstatus searchStatus, nextStatus, prevStatus;
  std::int32_t found, first, last;
  std::int64_t offset;
  std::int32_t nextFound, next, prevFound, prev;
  bool operator==(const Answer &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Answer &a) {
  return os << "{" << a.searchStatus << " " << a.found << " " << a.first << ".." << a.last << "@" << a.offset
            << " next " << a.nextStatus << " " << a.nextFound << " " << a.next << " prev " << a.prevStatus << " "
            << a.prevFound << " " << a.prev << "}";
}

template <class T>
Answer Ask(OpenCDF *cdf, std::int64_t vdr, std::int32_t record) {
  Answer a{};
  a.searchStatus = T::Search(cdf, vdr, record, &a.first, &a.last, &a.offset, &a.found);
  if (!a.found) a.first = a.last = 0, a.offset = 0;
  a.nextStatus = T::Next(cdf, vdr, record, &a.next, &a.nextFound);
  if (!a.nextFound) a.next = 0;
  a.prevStatus = T::Prev(cdf, vdr, record, &a.prev, &a.prevFound);
  if (!a.prevFound) a.prev = 0;
  return a;
}

template <class T>
std::vector<Answer> AskAll(Fixture<T> &fx) {
  std::vector<Answer> out;
  for (std::int32_t r = kLow; r <= kHigh; ++r) out.push_back(Ask<T>(fx.cdf(), fx.vdr(), r));
  return out;
}

// The value blocks of the index in the bytes, walking every chain (test side).
template <class T>
void BlocksOf(const Bytes &b, std::int64_t head, std::vector<Slot> *out) {
  for (std::int64_t at = head; at != 0;) {
    const ParsedVxr v = VxrAt<T>(b, at);
    for (const Slot &s : v.slots) {
      if (TypeAt<T>(b, s.offset) == 6) BlocksOf<T>(b, s.offset, out);
      else out->push_back(s);
    }
    at = v.next;
  }
}

// What the blocks answer, by looking at each of them.
std::vector<Answer> FromBlocks(const std::vector<Slot> &blocks) {
  std::vector<Answer> out;
  for (std::int32_t r = kLow; r <= kHigh; ++r) {
    Answer a{};
    for (const Slot &s : blocks) {
      if (s.first <= r && r <= s.last) a.found = 1, a.first = s.first, a.last = s.last, a.offset = s.offset;
      if (s.last >= r && (!a.nextFound || std::max(r, s.first) < a.next)) a.nextFound = 1, a.next = std::max(r, s.first);
      if (s.first <= r && (!a.prevFound || std::min(r, s.last) > a.prev)) a.prevFound = 1, a.prev = std::min(r, s.last);
    }
    out.push_back(a);
  }
  return out;
}

template <class T>
bool CopyHolds(Fixture<T> &fx) {
  return rec::IndexCopies::Of(fx.file())->For(fx.vdr(), true).valid;
}

// Blocks of two records at 0, 4, 8, ... 236: an index of several levels.
template <class T>
void SixtyBlocks(Fixture<T> &fx) {
  for (std::int32_t b = 0; b < 60; ++b) ASSERT_EQ(fx.Blocks(4 * b, 4 * b + 1, 7, 1), CDF_OK);
  fx.var()->maxRecord = fx.var()->lastAllocatedRecord = fx.var()->lastWrittenRecord = 237;
}

template <class T>
CDFstatus DeleteRange(OpenCDF *c, Var *v, std::int32_t first, std::int32_t last, int renumber) {
  if constexpr (T::W == 8) return DeleteVarRecords64(c, v, first, last, renumber);
  else return DeleteVarRecords(c, v, first, last, renumber);
}

// Writes `bytes` at `at` through the work file, as any writer of the file might.
template <class T>
void WriteRaw(Fixture<T> &fx, std::int64_t at, const std::vector<unsigned char> &bytes) {
  const rec::FileCtx<GenOf<T>> f(fx.cdf());
  ASSERT_TRUE(f.rc.ops->seek(f.rc.file, at));
  ASSERT_TRUE(f.rc.ops->write(f.rc.file, bytes.data(), static_cast<std::int64_t>(bytes.size())));
}

// The first leaf index record (test side: down the first entries).
template <class T>
std::int64_t FirstLeaf(const Bytes &b) {
  std::int64_t at = VxrHeadOf<T>(b);
  while (TypeAt<T>(b, VxrAt<T>(b, at).slots[0].offset) == 6) at = VxrAt<T>(b, at).slots[0].offset;
  return at;
}

template <class T>
struct Change {
  const char *what;
  std::function<void(Fixture<T> &)> apply;
};

TYPED_TEST(IndexCopyTest, SearchesAfterEveryIndexChangeAnswerAsAFreshOpen) {
  using T = TypeParam;
  const std::vector<Change<T>> changes = {
      {"blocks appended", [](Fixture<T> &fx) {
         for (std::int32_t r = 240; r < 248; r += 2) ASSERT_EQ(fx.Blocks(r, r + 1, 7, 1), CDF_OK);
       }},
      {"blocks inserted into gaps", [](Fixture<T> &fx) {
         for (std::int32_t b : {59, 33, 17, 0}) ASSERT_EQ(fx.Blocks(4 * b + 2, 4 * b + 3, 7, 1), CDF_OK);
       }},
      {"records deleted, numbers kept", [](Fixture<T> &fx) {
         ASSERT_EQ(DeleteRange<T>(fx.cdf(), fx.var(), 9, 45, 0), CDF_OK);
       }},
      {"records deleted, later ones moved down", [](Fixture<T> &fx) {
         ASSERT_EQ(DeleteRange<T>(fx.cdf(), fx.var(), 101, 130, 1), CDF_OK);
       }},
      {"entry re-pointed as a moved block is", [](Fixture<T> &fx) {
         std::int32_t first = 0, last = 0, found = 0;
         std::int64_t other = 0;
         ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 0, &first, &last, &other, &found), CDF_OK);
         ASSERT_EQ(T::Repoint(fx.cdf(), fx.var(), 100, 101, other), CDF_OK);
       }},
      {"index bytes written by hand", [](Fixture<T> &fx) {
         // The first entry of the first leaf ends at record 0 instead of 1.
         const std::int64_t leaf = FirstLeaf<T>(fx.Now());
         const std::int64_t lastRecs = leaf + 2 * T::W + 12 + 4 * VxrAt<T>(fx.Now(), leaf).entries;
         WriteRaw(fx, lastRecs, {0, 0, 0, 0});
       }},
      {"the VDR's index head written by hand", [](Fixture<T> &fx) {
         // The head now names the first leaf, an index of its own. The head field
         // follows the record size (W), type (4), next VDR (W), data type (4) and
         // maximum record (4) in both generations' VDR tables.
         const std::int64_t leaf = FirstLeaf<T>(fx.Now());
         std::vector<unsigned char> head(T::W);
         for (int i = 0; i < T::W; ++i) head[i] = static_cast<unsigned char>(leaf >> (8 * (T::W - 1 - i)));
         WriteRaw(fx, fx.vdr() + 2 * T::W + 12, head);
       }},
  };
  for (const Change<T> &c : changes) {
    SCOPED_TRACE(c.what);
    Fixture<T> fx(BaseImage<T>({}), 4, VAR_KIND_SPARSE_RECORDS);
    SixtyBlocks(fx);
    const std::vector<Answer> before = AskAll(fx);
    ASSERT_TRUE(CopyHolds(fx));
    c.apply(fx);
    EXPECT_FALSE(CopyHolds(fx));
    // The first searches descend the records, the later ones answer from a new copy.
    const std::vector<Answer> after = AskAll(fx);
    EXPECT_TRUE(CopyHolds(fx));
    const std::vector<Answer> again = AskAll(fx);
    const Bytes now = fx.Now();
    std::vector<Slot> blocks;
    BlocksOf<T>(now, VxrHeadOf<T>(now), &blocks);
    Fixture<T> fresh(now);
    const std::vector<Answer> reopened = AskAll(fresh);
    EXPECT_NE(after, before);
    for (std::size_t i = 0; i < after.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "record " << kLow + static_cast<std::int32_t>(i));
      EXPECT_EQ(after[i], reopened[i]);
      EXPECT_EQ(again[i], reopened[i]);
      EXPECT_EQ(reopened[i], FromBlocks(blocks)[i]);
    }
  }
}

// Value bytes are no part of the index: a write into them keeps the copy.
TYPED_TEST(IndexCopyTest, WritesIntoValuesKeepTheCopy) {
  using T = TypeParam;
  Fixture<T> fx(BaseImage<T>({}), 4, VAR_KIND_SPARSE_RECORDS);
  SixtyBlocks(fx);
  const std::vector<Answer> before = AskAll(fx);
  ASSERT_TRUE(CopyHolds(fx));
  std::int32_t first = 0, last = 0, found = 0;
  std::int64_t block = 0;
  ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), 100, &first, &last, &block, &found), CDF_OK);
  WriteRaw(fx, block + T::kVvrHeader, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(CopyHolds(fx));
  // The header of the same block is: its type decides what the entry points at.
  WriteRaw(fx, block + T::W, {0, 0, 0, 7});
  EXPECT_FALSE(CopyHolds(fx));
  EXPECT_EQ(AskAll(fx), before);
}

// One search and what it must give on the damaged index.
struct Expected {
  std::int32_t record;
  CDFstatus status;  // 1: the status the whole-record reader gives for the second leaf
  std::int32_t found;
};

struct DamageCase {
  const char *what;
  std::vector<Expected> searches;
};

// Two leaves chained: 0-9 and 20-29 in the first, 40-49 in the second; each damage is
// written over that index, and is met only by the searches that reach it. (Out of
// order, the first leaf ends at record 9 for the descent, which passes it by for 25.)
TYPED_TEST(IndexCopyTest, ADamagedIndexIsNeverCopiedAndKeepsItsStatuses) {
  using T = TypeParam;
  using G = GenOf<T>;
  constexpr CDFstatus kReaderStatus = 1;
  const std::vector<DamageCase> cases = {
      {"an entry names no record", {{5, CDF_OK, 1}, {35, CDF_OK, 0}, {45, T::kCorrupted, 0}}},
      {"entries out of order", {{5, CDF_OK, 0}, {25, CDF_OK, 0}, {45, CDF_OK, 1}}},
      {"the chain loops", {{5, CDF_OK, 1}, {45, CDF_OK, 1}, {60, T::kCorrupted, 0}}},
      {"the file ends inside the second leaf", {{5, CDF_OK, 1}, {25, CDF_OK, 1}, {45, kReaderStatus, 0}}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const DamageCase &c = cases[k];
    SCOPED_TRACE(c.what);
    Bytes img = BaseImage<T>({});
    // The blocks first, then the two leaves, so a cut inside the second leaf is met
    // only by the searches that read that leaf.
    const std::int64_t blockBytes = T::kVvrHeader + 40, va = static_cast<std::int64_t>(img.size());
    const std::int64_t vb = va + blockBytes, vc = vb + blockBytes, a = vc + blockBytes, b = a + T::kLeaf;
    for (std::int64_t v : {va, vb, vc}) PutBlock<T>(img, v, blockBytes, 7);
    SetEof<T>(img, b + T::kLeaf);
    if (k == 1) PutVxr<T>(img, a, 7, b, {{20, 29, vb}, {0, 9, va}});
    else PutVxr<T>(img, a, 7, b, {{0, 9, va}, {20, 29, vb}});
    PutVxr<T>(img, b, 7, k == 2 ? a : 0, {{40, 49, vc}});
    SetVxrHead<T>(img, a, b);
    if (k == 0) PutBE(img, vc + T::W, 4, 99);
    if (k == 3) img.resize(static_cast<std::size_t>(b + 2 * T::W + 20));
    Fixture<T> fx(img);
    typename G::VXR leaf{};
    const CDFstatus reader = rec::GetVxr<G>(rec::FileCtx<G>(fx.cdf()), b, &leaf);
    // Enough searches for any walk the copy might wait for.
    for (int round = 0; round < 40; ++round) {
      for (const Expected &e : c.searches) {
        std::int32_t first = 0, last = 0, found = 0;
        std::int64_t at = 0;
        const CDFstatus want = e.status == kReaderStatus ? reader : e.status;
        ASSERT_EQ(T::Search(fx.cdf(), fx.vdr(), e.record, &first, &last, &at, &found), want) << e.record;
        if (want == CDF_OK) {
          ASSERT_EQ(found, e.found) << e.record;
        }
      }
    }
    EXPECT_FALSE(CopyHolds(fx));
    if (k == 3) {
      EXPECT_TRUE(IsError(reader));
    }
  }
}

// The copy's own searches over block lists made at random, against a plain scan of the
// same list (the model): stretches of one-record blocks (spans holding many blocks, so
// a search goes past the blocks it looks at in turn), long blocks, and gaps of missing
// records between them; every record from before the first block to after the last.
TEST(IndexCopySearch, AnswersAsAPlainScanOfItsBlocks) {
  std::mt19937 gen(40);
  for (int list = 0; list < 60; ++list) {
    rec::IndexCopy copy;
    std::int32_t at = static_cast<std::int32_t>(gen() % 5);
    const int stretches = 1 + static_cast<int>(gen() % 12);
    for (int s = 0; s < stretches; ++s) {
      const int kind = static_cast<int>(gen() % 3);
      const int count = kind == 0 ? 1 + static_cast<int>(gen() % 40) : 1 + static_cast<int>(gen() % 3);
      for (int b = 0; b < count; ++b) {
        const std::int32_t length = kind == 1 ? 1 + static_cast<std::int32_t>(gen() % 200) : 1;
        copy.blocks.push_back({at, at + length - 1, 1000 + 16 * std::int64_t{at}, 12, 7});
        at += length + (gen() % 3 == 0 ? static_cast<std::int32_t>(gen() % 30) : 0);
      }
    }
    copy.Group();
    const std::vector<rec::IndexBlock> blocks(copy.blocks.begin(), copy.blocks.end());
    for (std::int32_t r = -3; r <= blocks.back().last + 3; ++r) {
      const rec::IndexBlock *holding = nullptr, *ending = nullptr, *before = nullptr;
      for (const rec::IndexBlock &b : blocks) {
        if (b.last < r) before = &b;
        if (ending == nullptr && b.last >= r) ending = &b;
        if (b.first <= r && r <= b.last) holding = &b;
      }
      const rec::IndexBlock *got = copy.Holding(r);
      ASSERT_EQ(got == nullptr, holding == nullptr) << list << " " << r;
      if (got != nullptr) {
        ASSERT_EQ(got->first, holding->first) << list << " " << r;
        ASSERT_EQ(got->offset, holding->offset) << list << " " << r;
      }
      std::int32_t next = 0, prev = 0;
      ASSERT_EQ(copy.Next(r, &next), ending != nullptr) << list << " " << r;
      if (ending != nullptr) {
        ASSERT_EQ(next, std::max(r, ending->first)) << list << " " << r;
      }
      const bool hasPrev = holding != nullptr || before != nullptr;
      ASSERT_EQ(copy.Prev(r, &prev), hasPrev) << list << " " << r;
      if (hasPrev) {
        ASSERT_EQ(prev, holding != nullptr ? r : before->last) << list << " " << r;
      }
    }
  }
}

}  // namespace
}  // namespace cdf::test
