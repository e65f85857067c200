// The read-only metadata cache of both generations: loading it through the GDR
// reader, answering by index, releasing it, and refusing damaged files without
// leaving a partial cache behind.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/records/generations.h"

namespace cdf::test {
namespace {

template <class S>
class MetadataCacheTest : public ::testing::Test {
 protected:
  std::vector<unsigned char> image_ = FileImage(S::Table(), S::kMagic);
  static std::int64_t At(const char *record) { return Rec(S::Table(), record).offset; }
  void Patch(const char *record, int fieldOffset, std::int64_t value, int width = 4) {
    PutBigEndian(image_, At(record) + fieldOffset, width, value);
  }
  // Opens the image read-only with read-only mode on, as the select of that mode leaves it.
  std::unique_ptr<TestCdf> Open(const TempFile &file) {
    auto cdf = std::make_unique<TestCdf>(file.path(), "r", S::kWide);
    cdf->cdf()->readOnlyMode = 1;
    return cdf;
  }
};

TYPED_TEST_SUITE(MetadataCacheTest, Generations);

TYPED_TEST(MetadataCacheTest, AnswersByIndexFromTheCopies) {
  using S = TypeParam;
  TempFile file(this->image_);
  auto cdf = this->Open(file);
  PagedFile *f = cdf->file();
  ASSERT_EQ(CDF_OK, S::kRead[kGdr](f, this->At("gdr"), SEL_END));  // loads the cache
  ASSERT_TRUE(S::HasCopies(f));
  // The GDR answers whatever offset it is given.
  typename S::GDR gdr{};
  std::int32_t sizes[10] = {};
  ASSERT_EQ(CDF_OK, S::kRead[kGdr](f, 0, SEL_WHOLE_RECORD, &gdr, SEL_GDR_RDIM_SIZES, sizes, SEL_END));
  EXPECT_EQ(1, gdr.numAttrs);
  EXPECT_EQ(this->At("adr"), gdr.adrHead);
  EXPECT_EQ(4, sizes[1]);
  // The attribute and entries answer from the current indexes, ignoring the offset.
  std::int64_t wide = 99;
  std::int32_t narrow = 99;
  void *next = S::kWide ? static_cast<void *>(&wide) : static_cast<void *>(&narrow);
  EXPECT_EQ(NO_ATTR_SELECTED, S::kRead[kAdr](f, -2, SEL_ADR_NEXT_ADR, next, SEL_END));
  f->metadata.curAttrIndex = 0;
  char name[257] = {};
  ASSERT_EQ(CDF_OK, S::kRead[kAdr](f, -2, SEL_ADR_NEXT_ADR, next, SEL_ADR_NAME, name, SEL_END));
  EXPECT_EQ(0, S::kWide ? wide : narrow);
  EXPECT_STREQ("attr", name);
  EXPECT_EQ(NO_ENTRY_SELECTED, S::kRead[kAedr](f, 12345, SEL_AEDR_NUM, &narrow, SEL_END));
  f->metadata.curEntryIsZ = 1;
  f->metadata.curEntryIndex = 3;
  char value[5] = {'x', 'x', 'x', 'x', 'x'};
  typename S::AEDR aedr{};
  ASSERT_EQ(CDF_OK, S::kRead[kAedr](f, -2, SEL_AEDR_VALUE, value, SEL_WHOLE_RECORD, &aedr, nullptr, SEL_END));
  EXPECT_EQ(0, std::memcmp(value, "AB\0\0\0", 5));
  EXPECT_EQ(0, aedr.nextAedr);
  EXPECT_EQ(51, aedr.dataType);
  for (const std::int32_t missing : {2, 4}) {  // an empty slot, one beyond the highest number
    f->metadata.curEntryIndex = missing;
    EXPECT_EQ(NO_SUCH_ENTRY, S::kRead[kAedr](f, -2, SEL_AEDR_NUM, &narrow, SEL_END));
  }
  f->metadata.curEntryIsZ = 0;
  f->metadata.curEntryIndex = 0;
  std::int32_t ints[2] = {};
  ASSERT_EQ(CDF_OK, S::kRead[kAedr](f, -2, SEL_AEDR_VALUE, ints, SEL_END));
  EXPECT_EQ(-2, ints[1]);
  // The reset frees the copies and forgets every selection that pointed into them.
  S::SetSelectionOffsets(cdf->cdf(), -2);
  S::Reset(cdf->cdf());
  EXPECT_FALSE(S::HasCopies(f));
  EXPECT_EQ(-1, f->metadata.curAttrIndex);
  EXPECT_EQ(-1, f->metadata.curEntryIndex);
  EXPECT_EQ(-1, S::AttrOffset(cdf->cdf()));
  // With the mode off the readers use the file again.
  cdf->cdf()->readOnlyMode = 0;
  ASSERT_EQ(CDF_OK, S::kRead[kAdr](f, this->At("adr"), SEL_ADR_NEXT_ADR, next, SEL_END));
  EXPECT_EQ(0, S::kWide ? wide : narrow);
}

TYPED_TEST(MetadataCacheTest, AnEntryNumberedTwoBillionCostsOneEntry) {
  using S = TypeParam;
  constexpr std::int32_t kNumber = 2000000000;
  this->Patch("adr", S::kAt.adrMaxZ, kNumber);
  this->Patch("azedr", S::kAt.aedrNum, kNumber);
  TempFile file(this->image_);
  auto cdf = this->Open(file);
  PagedFile *f = cdf->file();
  ASSERT_EQ(CDF_OK, S::kRead[kGdr](f, this->At("gdr"), SEL_END));
  f->metadata.curAttrIndex = 0;
  f->metadata.curEntryIsZ = 1;
  f->metadata.curEntryIndex = kNumber;
  char value[5] = {};
  ASSERT_EQ(CDF_OK, S::kRead[kAedr](f, -2, SEL_AEDR_VALUE, value, SEL_END));
  EXPECT_EQ('A', value[0]);
}

TYPED_TEST(MetadataCacheTest, ALaterEntryOfOneNumberReplacesTheEarlier) {
  using S = TypeParam;
  // The g/r chain: agredr (number 0), then azedr renumbered 0.
  this->Patch("adr", S::kAt.adrNumGr, 2);
  this->Patch("agredr", S::kAt.aedrNext, this->At("azedr"), S::kAt.aedrNextWidth);
  this->Patch("azedr", S::kAt.aedrNum, 0);
  TempFile file(this->image_);
  auto cdf = this->Open(file);
  PagedFile *f = cdf->file();
  ASSERT_EQ(CDF_OK, S::kRead[kGdr](f, this->At("gdr"), SEL_END));
  f->metadata.curAttrIndex = 0;
  f->metadata.curEntryIndex = 0;
  char value[5] = {};
  ASSERT_EQ(CDF_OK, S::kRead[kAedr](f, -2, SEL_AEDR_VALUE, value, SEL_END));
  EXPECT_EQ(0, std::memcmp(value, "AB\0\0\0", 5));
}

TYPED_TEST(MetadataCacheTest, DamagedFilesLeaveNoPartialCache) {
  using S = TypeParam;
  struct Patch {
    const char *what, *record;
    int offset;
    std::int64_t value;
  };
  const Patch patches[] = {
      {"entry number above the highest", "azedr", S::kAt.aedrNum, 4},
      {"negative entry number", "azedr", S::kAt.aedrNum, -1},
      {"entry without value bytes", "azedr", S::kAt.aedrNumElems, 0},
      {"value larger than its record", "azedr", S::kAt.aedrNumElems, 100},
      {"attribute chain shorter than the count", "gdr", S::kAt.gdrNumAttrs, 2},
      {"more attributes than the file can hold", "gdr", S::kAt.gdrNumAttrs, 2000000000},
      {"more entries than the file can hold", "adr", S::kAt.adrNumZ, 2000000000},
      {"more than ten rDimensions", "gdr", S::kAt.gdrNumDims, 11},
      {"negative rDimensions", "gdr", S::kAt.gdrNumDims, -3},
  };
  for (const Patch &p : patches) {
    SCOPED_TRACE(p.what);
    this->image_ = FileImage(S::Table(), S::kMagic);
    this->Patch(p.record, p.offset, p.value);
    TempFile file(this->image_);
    auto cdf = this->Open(file);
    std::int32_t n = 0;
    EXPECT_EQ(S::kCorrupted, S::kRead[kGdr](cdf->file(), this->At("gdr"), SEL_GDR_NUM_ATTRS, &n, SEL_END));
    EXPECT_FALSE(S::HasCopies(cdf->file()));
    // A later read tries again rather than answering from half a cache.
    EXPECT_EQ(S::kCorrupted, S::kRead[kGdr](cdf->file(), this->At("gdr"), SEL_END));
  }
}

}  // namespace
}  // namespace cdf::test
