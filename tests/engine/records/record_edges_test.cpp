// Edge cases of the record readers and writers of both generations: refused
// selectors, counts and sizes read from a damaged file, text fields, partial effect,
// and the statuses of the read-only confirm.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/engine/records/generations.h"

namespace cdf::test {
namespace {

// Each case runs once per generation, with S supplying the readers, writers, field offsets and
// status codes of that generation. A test takes the byte image of a sample file, may damage one or
// two fields in it, stores it in a TempFile and opens that as a TestCdf. It then calls readers and
// writers with selector lists closed by SEL_END and checks the status, the caller's buffers and
// the bytes on disk. Patches must come before the TempFile is built, since the file is made from
// the image, and loops rebuild the image so that damage does not add up. Sentinel values such as
// 77 or -7 show which outputs a call left alone.
template <class S>
class RecordEdgesTest : public ::testing::Test {
 protected:
  std::vector<unsigned char> image_ = FileImage(S::Table(), S::kMagic);
  static std::int64_t At(const char *record) { return Rec(S::Table(), record).offset; }
  // Patches a 4-byte field of a record in the image.
  void Patch(const char *record, int fieldOffset, std::int32_t value) {
    // The width is fixed at 4, so this suits counts and element numbers but not the file offsets
    // of the wide generation, which take 8 bytes.
    PutBigEndian(image_, At(record) + fieldOffset, 4, value);
  }
};

TYPED_TEST_SUITE(RecordEdgesTest, Generations);

TYPED_TEST(RecordEdgesTest, EmptyListTouchesNothing) {
  using S = TypeParam;
  TempFile file(this->image_);
  TestCdf cdf(file.path(), "r", S::kWide);
  // Position 5 is a marker that neither reader would seek to, so finding it unchanged at the end
  // shows that an empty list does not even move the file.
  ASSERT_EQ(0, S::Seek(cdf.file(), 5));
  EXPECT_EQ(CDF_OK, S::kRead[kCdr](cdf.file(), 8, SEL_END));
  EXPECT_EQ(CDF_OK, S::kRead[kGdr](cdf.file(), this->At("gdr"), SEL_END));
  EXPECT_EQ(5, S::Tell(cdf.file()));
}

TYPED_TEST(RecordEdgesTest, UnknownSelectorEndsTheListAfterEarlierPairs) {
  using S = TypeParam;
  TempFile file(this->image_);
  TestCdf cdf(file.path(), "r", S::kWide);
  std::int32_t count = -7, type = -7, junk = 0;
  // The refused selector still gets an argument, which keeps the list in its usual shape of pairs.
  // The two sentinels then tell how far the call got: count changes from -7 to 1, type stays at
  // -7.
  EXPECT_EQ(CDF_INTERNAL_ERROR, S::kRead[kCpr](cdf.file(), this->At("cpr"), SEL_CPR_NUM_PARMS, &count, 99L, &junk,
                                           SEL_CPR_COMPRESSION_TYPE, &type, SEL_END));
  EXPECT_EQ(1, count);  // before the refused pair: moved
  EXPECT_EQ(-7, type);  // after it: not
  // The zVDR-only selectors are refused on an rVDR, and the GDR of the legacy
  // generation has no leap-second field.
  std::int32_t sizes[10];
  // The argument after the offset tells the kind of variable: 0 for an rVDR, 1 for a zVDR. The
  // z-only selectors are refused because of it, in the writer as well as in the readers.
  EXPECT_EQ(CDF_INTERNAL_ERROR, S::kReadVdr(cdf.cdf(), cdf.file(), this->At("rvdr"), 0, SEL_VDR_ZNUM_DIMS, &count, SEL_END));
  EXPECT_EQ(CDF_INTERNAL_ERROR, S::kReadVdr(cdf.cdf(), cdf.file(), this->At("rvdr"), 0, SEL_VDR_ZDIM_SIZES, sizes, SEL_END));
  EXPECT_EQ(CDF_INTERNAL_ERROR, S::kWriteVdr(cdf.cdf(), cdf.file(), this->At("rvdr"), 0, SEL_VDR_ZNUM_DIMS, &count, SEL_END));
  if constexpr (!S::kWide) {
    EXPECT_EQ(CDF_INTERNAL_ERROR,
              S::kRead[kGdr](cdf.file(), this->At("gdr"), SEL_GDR_LEAPSECOND_LAST_UPDATED, &count, SEL_END));
  }
}

TYPED_TEST(RecordEdgesTest, NamesOfFullWidthAndShortNamesFromExactBuffers) {
  using S = TypeParam;
  TempFile file(this->image_);
  {
    // The inner block ends the life of this TestCdf before the bytes of the file are examined
    // below.
    TestCdf cdf(file.path(), "r+", S::kWide);
    // One byte more than the field, because the reader adds a NUL that a name of full width does
    // not have in the file.
    char full[S::kNameLength + 1];
    std::memset(full, 'n', S::kNameLength);
    full[S::kNameLength] = 0;
    ASSERT_EQ(CDF_OK, S::kWrite[kAdr](cdf.file(), this->At("adr"), SEL_ADR_NAME, full, SEL_END));
    char back[S::kNameLength + 1];
    // Filling with 'x' makes sure that a NUL found at the end was put there by the reader and is
    // not left over from the buffer.
    std::memset(back, 'x', sizeof back);
    ASSERT_EQ(CDF_OK, S::kRead[kAdr](cdf.file(), this->At("adr"), SEL_ADR_NAME, back, SEL_END));
    EXPECT_EQ(std::string(S::kNameLength, 'n'), std::string(back));
    EXPECT_EQ(0, back[S::kNameLength]);
    // A short name in a buffer of exactly its size: the field is written from a
    // zero-filled buffer, never by reading past the caller's text.
    std::unique_ptr<char[]> shortName(new char[3]{'a', 'b', 0});
    // The heap block has exactly 3 bytes, so a memory checker would report a copy of the full
    // field width from it.
    ASSERT_EQ(CDF_OK, S::kWriteVdr(cdf.cdf(), cdf.file(), this->At("zvdr"), 1, SEL_VDR_NAME, shortName.get(), SEL_END));
  }
  const std::vector<unsigned char> bytes = file.Bytes();
  EXPECT_EQ(std::string(S::kNameLength, 'n'),
            std::string(reinterpret_cast<const char *>(&bytes[this->At("adr") + S::kAt.adrName]), S::kNameLength));
  const int zName = S::kAt.vdrName;
  // The whole field is compared, not just the name: 61 62 and then zeros up to the full width, so
  // no stray bytes may follow a short name.
  std::vector<unsigned char> want(S::kNameLength, 0);
  want[0] = 'a', want[1] = 'b';
  EXPECT_EQ(Hex(want, 0, want.size()), Hex(bytes, this->At("zvdr") + zName, S::kNameLength));
}

TYPED_TEST(RecordEdgesTest, DimensionCountsAboveTenOrNegative) {
  using S = TypeParam;
  // 11 is the first count too large for the ten-element size arrays; -1 covers the other side of
  // the range.
  for (const std::int32_t bad : {11, -1}) {
    SCOPED_TRACE(bad);
    this->image_ = FileImage(S::Table(), S::kMagic);
    this->Patch("gdr", S::kAt.gdrNumDims, bad);
    TempFile file(this->image_);
    TestCdf cdf(file.path(), "r+", S::kWide);
    typename S::GDR gdr{};
    gdr.rDimSizes[0] = 77;
    // Whole: no error, the count as read, no sizes.
    ASSERT_EQ(CDF_OK, S::kRead[kGdr](cdf.file(), this->At("gdr"), SEL_WHOLE_RECORD, &gdr, SEL_END));
    EXPECT_EQ(bad, gdr.rNumDims);
    EXPECT_EQ(77, gdr.rDimSizes[0]);
    std::int32_t sizes[10];
    // Asked for by themselves, the sizes have no meaning without a valid count, so the count that
    // the whole read let through is an error here.
    EXPECT_EQ(S::kCorrupted, S::kRead[kGdr](cdf.file(), this->At("gdr"), SEL_GDR_RDIM_SIZES, sizes, SEL_END));
    EXPECT_EQ(CDF_WRITE_ERROR, S::kWrite[kGdr](cdf.file(), this->At("gdr"), SEL_GDR_RDIM_SIZES, sizes, SEL_END));
    // An rVDR's variances count the GDR's dimensions.
    EXPECT_EQ(S::kCorrupted,
              S::kReadVdr(cdf.cdf(), cdf.file(), this->At("rvdr"), 0, SEL_VDR_DIM_VARYS, sizes, SEL_END));
    // Unlike the whole GDR read above, a whole rVDR read fails, because its variances cannot be
    // measured without a usable dimension count.
    typename S::VDR vdr{};
    EXPECT_EQ(S::kCorrupted, S::kReadVdr(cdf.cdf(), cdf.file(), this->At("rvdr"), 0, SEL_WHOLE_RECORD, &vdr,
                                        nullptr, SEL_END));
    // A writer refuses such a count before writing anything.
    gdr.rNumDims = bad;
    // 99 is a visible change: if any part of the record were written before the count is checked,
    // the comparison of the file with the image would show it.
    gdr.numAttrs = 99;
    EXPECT_EQ(CDF_WRITE_ERROR, S::kWrite[kGdr](cdf.file(), this->At("gdr"), SEL_WHOLE_RECORD, &gdr, SEL_END));
    // Closing comes first so that anything still held in memory has reached the file when its
    // bytes are compared.
    cdf.Close();
    EXPECT_EQ(Hex(this->image_, 0, this->image_.size()), Hex(file.Bytes(), 0, this->image_.size()));
  }
}

TYPED_TEST(RecordEdgesTest, ZVariableWithTooManyDimensionsIsNotWritten) {
  using S = TypeParam;
  TempFile file(this->image_);
  TestCdf cdf(file.path(), "r+", S::kWide);
  typename S::VDR vdr{};
  // A whole VDR takes two arguments, the record and a buffer for the pad value; nullptr leaves the
  // pad out. Starting from the stored record means that the dimension count set below is the only
  // invalid field.
  ASSERT_EQ(CDF_OK, S::kReadVdr(cdf.cdf(), cdf.file(), this->At("zvdr"), 1, SEL_WHOLE_RECORD, &vdr, nullptr, SEL_END));
  vdr.zNumDims = 11;
  // Serves as a tracer: had the fixed part gone out before the refusal, this record number would
  // appear in the file.
  vdr.maxRec = 1234;
  EXPECT_EQ(CDF_WRITE_ERROR, S::kWriteVdr(cdf.cdf(), cdf.file(), this->At("zvdr"), 1, SEL_WHOLE_RECORD, &vdr,
                                         nullptr, SEL_END));
  cdf.Close();
  EXPECT_EQ(Hex(this->image_, 0, this->image_.size()), Hex(file.Bytes(), 0, this->image_.size()));
}

TYPED_TEST(RecordEdgesTest, RVdrWholeReadLeavesTheZSlotsAlone) {
  using S = TypeParam;
  TempFile file(this->image_);
  TestCdf cdf(file.path(), "r", S::kWide);
  typename S::VDR vdr{};
  vdr.zNumDims = 77;
  ASSERT_EQ(CDF_OK, S::kReadVdr(cdf.cdf(), cdf.file(), this->At("rvdr"), 0, SEL_WHOLE_RECORD, &vdr, nullptr, SEL_END));
  EXPECT_EQ(77, vdr.zNumDims);
  // The variances are still read for an rVDR: the stored -1 has replaced the 0 from the
  // initializer, while the z-only count above kept its 77.
  EXPECT_EQ(-1, vdr.dimVarys[0]);
}

TYPED_TEST(RecordEdgesTest, ZVdrWithoutDimensionsHasItsPadAfterTheCount) {
  using S = TypeParam;
  TempFile file(this->image_);
  {
    TestCdf cdf(file.path(), "r+", S::kWide);
    typename S::VDR vdr{};
    ASSERT_EQ(CDF_OK, S::kReadVdr(cdf.cdf(), cdf.file(), this->At("zvdr"), 1, SEL_WHOLE_RECORD, &vdr, nullptr, SEL_END));
    // With no dimensions there are neither sizes nor variances between the count and the pad
    // value, so the pad moves forward in the record.
    vdr.zNumDims = 0;
    char pad[4] = {'w', 'x', 'y', 'z'};
    ASSERT_EQ(CDF_OK, S::kWriteVdr(cdf.cdf(), cdf.file(), this->At("zvdr"), 1, SEL_WHOLE_RECORD, &vdr, pad, SEL_END));
  }
  const std::vector<unsigned char> bytes = file.Bytes();
  // 77 78 79 7a are the letters w, x, y and z.
  EXPECT_EQ("7778797a", Hex(bytes, this->At("zvdr") + S::kAt.zvdrPadAtZeroDims, 4));
}

TYPED_TEST(RecordEdgesTest, IndexRecordCounts) {
  using S = TypeParam;
  struct Case {
    std::int32_t entries, used;
  };
  // In turn: more than ten entries, a negative number of entries, more entries used than exist (8
  // of 7), and a negative number used.
  for (const Case c : {Case{11, 1}, Case{-1, 0}, Case{7, 8}, Case{7, -1}}) {
    SCOPED_TRACE(std::to_string(c.entries) + "/" + std::to_string(c.used));
    this->image_ = FileImage(S::Table(), S::kMagic);
    this->Patch("vxr", S::kAt.vxrNumEntries, c.entries);
    this->Patch("vxr", S::kAt.vxrNumUsed, c.used);
    TempFile file(this->image_);
    TestCdf cdf(file.path(), "r+", S::kWide);
    typename S::VXR vxr{};
    EXPECT_EQ(S::kCorrupted, S::kRead[kVxr](cdf.file(), this->At("vxr"), SEL_WHOLE_RECORD, &vxr, SEL_END));
    vxr.numEntries = c.entries;
    vxr.numUsedEntries = c.used;
    // The read above failed, so the fields are set by hand. 1000 bytes would hold even 11 entries,
    // at most 16 bytes each or 176 in all, which leaves the counts as the thing refused.
    vxr.recordSize = 1000;
    EXPECT_EQ(CDF_WRITE_ERROR, S::kWrite[kVxr](cdf.file(), this->At("vxr"), SEL_WHOLE_RECORD, &vxr, SEL_END));
    // 7 entries is a valid count, and the single arrays are sized by it; only the used count is
    // bad in these cases, so the refusals below do not apply to them.
    if (c.entries == 7) continue;
    std::int32_t firsts[10];
    for (const long sel : {SEL_VXR_FIRST_RECS, SEL_VXR_LAST_RECS, SEL_VXR_OFFSETS})
      EXPECT_EQ(S::kCorrupted, S::kRead[kVxr](cdf.file(), this->At("vxr"), sel, firsts, SEL_END));
  }
}

TYPED_TEST(RecordEdgesTest, CompressionParameterCounts) {
  using S = TypeParam;
  // One more than the 5 parameters a record may have.
  this->Patch("cpr", S::kAt.cprNumParms, 6);
  TempFile file(this->image_);
  TestCdf cdf(file.path(), "r+", S::kWide);
  typename S::CPR cpr{};
  EXPECT_EQ(TOO_MANY_PARMS, S::kRead[kCpr](cdf.file(), this->At("cpr"), SEL_WHOLE_RECORD, &cpr, SEL_END));
  std::int32_t count = 0;
  // Read alone, the count is returned as stored, even though the whole record was refused because
  // of it.
  ASSERT_EQ(CDF_OK, S::kRead[kCpr](cdf.file(), this->At("cpr"), SEL_CPR_NUM_PARMS, &count, SEL_END));
  EXPECT_EQ(6, count);
  // A count of 0 reads no parameters.
  count = 0;
  ASSERT_EQ(CDF_OK, S::kWrite[kCpr](cdf.file(), this->At("cpr"), SEL_CPR_NUM_PARMS, &count, SEL_END));
  cpr.parms[0] = 55;
  ASSERT_EQ(CDF_OK, S::kRead[kCpr](cdf.file(), this->At("cpr"), SEL_WHOLE_RECORD, &cpr, SEL_END));
  EXPECT_EQ(0, cpr.numParms);
  EXPECT_EQ(55, cpr.parms[0]);
  // A writer refuses more than 5 before writing anything.
  cpr.numParms = 6;
  // Differs from the type in the file, so reading 5 back at the end proves that the refused write
  // did not reach this field.
  cpr.compressionType = 2;
  EXPECT_EQ(TOO_MANY_PARMS, S::kWrite[kCpr](cdf.file(), this->At("cpr"), SEL_WHOLE_RECORD, &cpr, SEL_END));
  std::int32_t type = 0;
  ASSERT_EQ(CDF_OK, S::kRead[kCpr](cdf.file(), this->At("cpr"), SEL_CPR_COMPRESSION_TYPE, &type, SEL_END));
  EXPECT_EQ(5, type);
}

TYPED_TEST(RecordEdgesTest, ValueSizesAreBoundedByTheirRecord) {
  using S = TypeParam;
  struct Case {
    const char *record;
    int fieldOffset;
    std::int32_t numElems;
    // Status expected when the value is selected alone. It differs from the whole-record status
    // only for 0 elements.
    CDFstatus single;
  };
  // Entry elements here take 4 bytes, so 3 of them need 12. For 0x7fffffff the product is
  // 8589934588, which would wrap to -4 in 32 bits and slip past a plain comparison with the room
  // left. Pad elements take 8 bytes, so 2 of them need 16.
  const Case cases[] = {
      {"agredr", S::kAt.aedrNumElems, 3, S::kCorrupted},           // 12 bytes in a record holding 8
      {"agredr", S::kAt.aedrNumElems, 0x7fffffff, S::kCorrupted},  // 8 GiB, computed in 64 bits
      {"agredr", S::kAt.aedrNumElems, -1, S::kCorrupted},
      {"agredr", S::kAt.aedrNumElems, 0, CDF_READ_ERROR},          // nothing to read
      {"rvdr", S::kAt.vdrNumElems, 2, S::kCorrupted},              // pad of 16 bytes, room for 8
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.record) + " " + std::to_string(c.numElems));
    this->image_ = FileImage(S::Table(), S::kMagic);
    this->Patch(c.record, c.fieldOffset, c.numElems);
    TempFile file(this->image_);
    TestCdf cdf(file.path(), "r+", S::kWide);
    unsigned char value[64];
    if (std::strcmp(c.record, "rvdr") == 0) {
      EXPECT_EQ(c.single, S::kReadVdr(cdf.cdf(), cdf.file(), this->At("rvdr"), 0, SEL_VDR_PAD_VALUE, value, SEL_END));
      // The size comes from the element count stored in the file, not from the caller, so the
      // writer reports the same corruption as the reader.
      EXPECT_EQ(c.single, S::kWriteVdr(cdf.cdf(), cdf.file(), this->At("rvdr"), 0, SEL_VDR_PAD_VALUE, value, SEL_END));
      continue;
    }
    EXPECT_EQ(c.single, S::kRead[kAedr](cdf.file(), this->At(c.record), SEL_AEDR_VALUE, value, SEL_END));
    // The zero count is checked for the single read only; the write and the whole read below
    // expect a size that does not fit.
    if (c.numElems != 0) {
      EXPECT_EQ(c.single, S::kWriteAedr(cdf.cdf(), cdf.file(), this->At(c.record), SEL_AEDR_VALUE, value, SEL_END));
      AEDRRecord64 aedr64;
      AEDRrecord32 aedr32;
      // The record structure differs between generations, and a selector list takes untyped
      // pointers, so the matching one has to be picked here.
      void *image = S::kWide ? static_cast<void *>(&aedr64) : static_cast<void *>(&aedr32);
      EXPECT_EQ(S::kCorrupted, S::kRead[kAedr](cdf.file(), this->At(c.record), SEL_WHOLE_RECORD, image, value, SEL_END));
    }
  }
}

TYPED_TEST(RecordEdgesTest, CharacterValuesAreWrittenUpToTheirNul) {
  using S = TypeParam;
  TempFile file(this->image_);
  {
    TestCdf cdf(file.path(), "r+", S::kWide);
    // Entry "abc" with 5 elements, the caller's bytes after the NUL being junk.
    const char value[5] = {'a', 'b', 'c', 0, 'j'};
    ASSERT_EQ(CDF_OK, S::kWriteAedr(cdf.cdf(), cdf.file(), this->At("azedr"), SEL_AEDR_VALUE, value, SEL_END));
  }
  const RecordBytes &r = Rec(S::Table(), "azedr");
  // The value takes the last 5 bytes of the record: 61 62 63 for "abc", the NUL, and then 00 where
  // the caller had 'j' (6a).
  EXPECT_EQ("6162630000", Hex(file.Bytes(), r.offset + r.size - 5, 5));
}

TYPED_TEST(RecordEdgesTest, ReadsPastTheEndFail) {
  using S = TypeParam;
  TempFile file(this->image_);
  TestCdf cdf(file.path(), "r", S::kWide);
  std::int32_t type = 0;
  // The offset equals the file's length, so it is a possible number with no bytes behind it. That
  // gives a read error, not the corruption status of the impossible offsets below.
  EXPECT_EQ(CDF_READ_ERROR, S::kRead[kCpr](cdf.file(), static_cast<std::int64_t>(this->image_.size()),
                                       SEL_CPR_RECORD_TYPE, &type, SEL_END));
}

// Offsets come from the file: a negative one, or one so large that a field's position
// would overflow, is refused before any position is computed from it.
TEST(RecordOffsets, ImpossibleOffsetsAreRefused) {
  TempFile file(FileImage(kCurrentRecords, Current::kMagic));
  TestCdf cdf(file.path(), "r+", true);
  const std::vector<unsigned char> before = file.Bytes();
  std::int32_t type = 0;
  // At INT64_MAX - 20 the start of the record still has a valid position, but an ADR is longer
  // than 20 bytes, so its later fields would overflow. Readers call such an offset corruption;
  // writers report a write error.
  for (std::int64_t at : {std::int64_t{-1}, INT64_MAX, INT64_MAX - 20}) {
    EXPECT_EQ(CORRUPTED_V3_CDF, ReadADR64(cdf.file(), at, SEL_ADR_RECORD_TYPE, &type, SEL_END)) << at;
    EXPECT_EQ(CDF_WRITE_ERROR, WriteADR64(cdf.file(), at, SEL_ADR_RECORD_TYPE, &type, SEL_END)) << at;
  }
  // The file is still open here, so pending pages are flushed before its bytes are compared.
  V_flush64(cdf.file());
  EXPECT_EQ(before, file.Bytes());
}

TYPED_TEST(RecordEdgesTest, ConfirmingReadersNeedAUsableCurrentCdf) {
  using S = TypeParam;
  TempFile file(this->image_);
  TestCdf cdf(file.path(), "r", S::kWide);
  std::int32_t n = 0;
  // The CDR reader confirms nothing; the GDR, ADR and AEDR readers do.
  CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END);
  EXPECT_EQ(CDF_OK, S::kRead[kCdr](cdf.file(), 8, SEL_CDR_VERSION, &n, SEL_END));
  EXPECT_EQ(NO_CDF_SELECTED, S::kRead[kGdr](cdf.file(), this->At("gdr"), SEL_GDR_NUM_ATTRS, &n, SEL_END));
  // The CDF is marked as aborted and then selected again, so the confirm now finds a current CDF
  // but one that may not be used. That separates NO_MORE_ACCESS from the NO_CDF_SELECTED above.
  cdf.cdf()->magic = OPENCDF_MAGIC_ABORTED;
  CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf.cdf()), FN_END);
  EXPECT_EQ(NO_MORE_ACCESS, S::kRead[kAdr](cdf.file(), this->At("adr"), SEL_ADR_NUM, &n, SEL_END));
  EXPECT_EQ(NO_MORE_ACCESS, S::kRead[kAedr](cdf.file(), this->At("agredr"), SEL_AEDR_NUM, &n, SEL_END));
  // Put back before the TestCdf goes out of scope, so that its cleanup meets a usable CDF.
  cdf.cdf()->magic = OPENCDF_MAGIC_VALID;
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// The confirm answers for the current CDF; debug builds check that the file a
// confirming reader is given is that CDF's work file.
TYPED_TEST(RecordEdgesTest, DebugBuildsCheckTheFileIsTheCurrentWorkFile) {
  using S = TypeParam;
  // Both files have the same content, so the GDR offset is valid in either and only the identity
  // of the open file can trigger the check.
  TempFile file(this->image_), other(this->image_);
  TestCdf cdf(file.path(), "r", S::kWide);
  PagedFile *stranger = S::kWide ? V_open64(other.path(), "r") : V_open(other.path(), "r");
  std::int32_t n = 0;
  // In a debug build the call runs in a child process, which must die with a message containing
  // "workFile". In a release build the macro simply runs the call and expects no death.
  EXPECT_DEBUG_DEATH(S::kRead[kGdr](stranger, this->At("gdr"), SEL_GDR_NUM_ATTRS, &n, SEL_END), "workFile");
  // The second file does not belong to the TestCdf, so it is closed by hand, with the close
  // function that matches its open function.
  S::kWide ? V_close64(stranger, nullptr, nullptr) : V_close(stranger, nullptr, nullptr);
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// Entry and pad values go into the file's encoding and come back as stored.
// Expected bytes: struct.pack('>ii', 7, -2) and struct.pack('>d', 1.5).
TYPED_TEST(RecordEdgesTest, ValuesAreWrittenInTheFilesEncodingAndReadAsStored) {
  using S = TypeParam;
  TempFile file(this->image_);
  const RecordBytes &agr = Rec(S::Table(), "agredr"), &rvdr = Rec(S::Table(), "rvdr");
  {
    TestCdf cdf(file.path(), "r+", S::kWide);
    // Set on the open CDF, since the value writers take the target encoding from there. Network
    // encoding is big-endian, whatever the byte order of the host.
    cdf.cdf()->encoding = NETWORK_ENCODING;
    const std::int32_t ints[2] = {7, -2};
    double pad = 1.5;
    ASSERT_EQ(CDF_OK, S::kWriteAedr(cdf.cdf(), cdf.file(), agr.offset, SEL_AEDR_VALUE, ints, SEL_END));
    ASSERT_EQ(CDF_OK, S::kWriteVdr(cdf.cdf(), cdf.file(), rvdr.offset, 0, SEL_VDR_PAD_VALUE, &pad, SEL_END));
    // Raw bytes, not integers: the reader does not convert back, so on a little-endian host these
    // would not compare equal to 7 and -2.
    unsigned char stored[8] = {};
    ASSERT_EQ(CDF_OK, S::kRead[kAedr](cdf.file(), agr.offset, SEL_AEDR_VALUE, stored, SEL_END));
    EXPECT_EQ("00000007fffffffe", Hex(std::vector<unsigned char>(stored, stored + 8), 0, 8));
    // A negative zero in a VAX file is written with the conversion's warning.
    cdf.cdf()->encoding = VAX_ENCODING;
    // VAX floating point has no negative zero, hence the warning, which is the status returned
    // although the write was carried out.
    double negativeZero = -0.0;
    EXPECT_EQ(NEGATIVE_FP_ZERO,
              S::kWriteVdr(cdf.cdf(), cdf.file(), rvdr.offset, 0, SEL_VDR_PAD_VALUE, &negativeZero, SEL_END));
    cdf.cdf()->encoding = NETWORK_ENCODING;
    // The good pad is written again because the VAX step replaced it, and the final check expects
    // 1.5 in network encoding.
    ASSERT_EQ(CDF_OK, S::kWriteVdr(cdf.cdf(), cdf.file(), rvdr.offset, 0, SEL_VDR_PAD_VALUE, &pad, SEL_END));
  }
  const std::vector<unsigned char> bytes = file.Bytes();
  EXPECT_EQ("00000007fffffffe", Hex(bytes, agr.offset + agr.size - 8, 8));
  // 1.5 as a big-endian IEEE double: sign 0 and exponent 1023 give 3ff, and the fraction one half
  // gives the 8. Both values end their records, so each is found 8 bytes before the record's end.
  EXPECT_EQ("3ff8000000000000", Hex(bytes, rvdr.offset + rvdr.size - 8, 8));
}

}  // namespace
}  // namespace cdf::test
