// What only the legacy generation's record layer has: VDRs of files before 2.5 with
// their 128 extra bytes, the word routines, and the generation description through
// which the engine reaches the legacy readers.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/records/records64.h"
#include "engine/state/generation_table.h"
#include "legacy/records.h"
#include "tests/engine/records/record_fixture.h"

namespace cdf::test {
namespace {

// A zVDR in the layout of files before 2.5, written out by hand from the format's
// description of that layout: words 0 to 44 as usual, 128 bytes of old fields (here
// 0xee), NumElems at 176, the variable number at 180, CPR/SPR offset 184, blocking
// factor 188, the name at 192, zNumDims at 256, sizes from 260, then variances and
// the pad value; the record size counts the 128 bytes.
constexpr std::int64_t kOldVdr = 1165;  // just past the legacy fixture's records
constexpr int kOldVdrSize = 132 + 8 * 3 + 4 + 128;

std::vector<unsigned char> FileWithOldVdr() {
  std::vector<unsigned char> bytes = FileImage(kLegacyRecords, 0xCDF26002u);
  bytes.resize(kOldVdr + kOldVdrSize, 0);
  const std::int32_t head[12] = {kOldVdrSize, 8, 0, 51, -1, 0, 0, 2, 0, 0, -1, -1};
  for (int i = 0; i < 12; ++i) PutBigEndian(bytes, kOldVdr + 4 * i, 4, head[i]);
  std::memset(&bytes[kOldVdr + 48], 0xee, 128);
  PutBigEndian(bytes, kOldVdr + 176, 4, 4);    // NumElems
  PutBigEndian(bytes, kOldVdr + 180, 4, 0);    // variable number
  PutBigEndian(bytes, kOldVdr + 184, 4, -1);   // CPR/SPR offset
  PutBigEndian(bytes, kOldVdr + 188, 4, 0);    // blocking factor
  std::memcpy(&bytes[kOldVdr + 192], "old", 3);
  PutBigEndian(bytes, kOldVdr + 256, 4, 3);    // zNumDims
  const std::int32_t tail[6] = {2, 3, 5, -1, -1, 0};
  for (int i = 0; i < 6; ++i) PutBigEndian(bytes, kOldVdr + 260 + 4 * i, 4, tail[i]);
  std::memcpy(&bytes[kOldVdr + 284], "ab\0\0", 4);
  return bytes;
}

TEST(LegacyRecords, VdrsBeforeVersionTwoFiveAreReadInTheirLongLayout) {
  TempFile file(FileWithOldVdr());
  TestCdf cdf(file.path(), "r+", false);
  cdf.cdf()->shortenPending = 1;
  std::int32_t numElems = 0, next = 7;
  ASSERT_EQ(CDF_OK, ReadVDR(cdf.cdf(), cdf.file(), kOldVdr, 1, SEL_VDR_NUM_ELEMS, &numElems, SEL_VDR_NEXT_VDR, &next,
                            SEL_END));
  EXPECT_EQ(4, numElems);
  EXPECT_EQ(0, next);
  VDRrecord32 vdr{};
  char pad[4] = {};
  ASSERT_EQ(CDF_OK, ReadVDR(cdf.cdf(), cdf.file(), kOldVdr, 1, SEL_WHOLE_RECORD, &vdr, pad, SEL_END));
  EXPECT_EQ(kOldVdrSize, vdr.recordSize);
  EXPECT_EQ(-1, vdr.cprSprOffset);
  EXPECT_STREQ("old", vdr.name);
  EXPECT_EQ(3, vdr.zNumDims);
  EXPECT_EQ(5, vdr.zDimSizes[2]);
  EXPECT_EQ(0, vdr.dimVarys[2]);
  EXPECT_EQ(0, std::memcmp(pad, "ab\0\0", 4));
  // Without the pending shortening the same bytes read as the 2.5 layout.
  cdf.cdf()->shortenPending = 0;
  ASSERT_EQ(CDF_OK, ReadVDR(cdf.cdf(), cdf.file(), kOldVdr, 1, SEL_VDR_NUM_ELEMS, &numElems, SEL_END));
  EXPECT_EQ(static_cast<std::int32_t>(0xeeeeeeee), numElems);
  // The writer always uses the 2.5 layout.
  cdf.cdf()->shortenPending = 1;
  std::int32_t nine = 9;
  ASSERT_EQ(CDF_OK, WriteVDR(cdf.cdf(), cdf.file(), kOldVdr, 1, SEL_VDR_NUM_ELEMS, &nine, SEL_END));
  cdf.Close();
  EXPECT_EQ("00000009", Hex(file.Bytes(), kOldVdr + 48, 4));
}

TEST(LegacyRecords, WordsAndRecordHeaders) {
  TempFile file(FileImage(kLegacyRecords, 0xCDF26002u));
  TestCdf cdf(file.path(), "r+", false);
  PagedFile *f = cdf.file();
  ASSERT_EQ(0, V_seek(f, 0, 0));
  std::uint32_t magic = 0;
  ASSERT_EQ(1, Read32(f, &magic));
  EXPECT_EQ(0xCDF26002u, magic);
  std::int32_t words[11] = {};
  EXPECT_EQ(0, Read32s(f, words, 11));
  EXPECT_EQ(1, Read32s(f, words, 0));
  ASSERT_EQ(0, V_seek(f, 8, 0));
  ASSERT_EQ(1, Read32s(f, words, 3));  // the CDR's size, type and GDR offset
  EXPECT_EQ(304, words[0]);
  EXPECT_EQ(312, words[2]);
  std::int32_t size = 0, type = 0;
  ASSERT_EQ(CDF_OK, ReadIrSize(f, 312, &size));
  ASSERT_EQ(CDF_OK, ReadIrType(f, 312, &type));
  EXPECT_EQ(68, size);
  EXPECT_EQ(2, type);
  std::int32_t uir = -1;
  ASSERT_EQ(CDF_OK, WriteIrType(f, 1013, &uir));  // the VVR becomes free space
  ASSERT_EQ(CDF_OK, ReadIrType(f, 1013, &type));
  EXPECT_EQ(-1, type);
  EXPECT_EQ(CDF_READ_ERROR, ReadIrSize(f, 1 << 20, &size));
}

TEST(LegacyRecords, TheEngineReachesTheReadersThroughItsGeneration) {
  TempFile file(FileImage(kLegacyRecords, 0xCDF26002u));
  TestCdf cdf(file.path(), "r", false);
  const GenerationTable &legacy = LegacyGeneration();
  std::int32_t gdrOffset = 0, numDims = 0, cprType = 0;
  ASSERT_EQ(CDF_OK, legacy.readCDR(cdf.file(), 8, SEL_CDR_GDR_OFFSET, &gdrOffset, SEL_END));
  ASSERT_EQ(CDF_OK, legacy.readGDR(cdf.file(), gdrOffset, SEL_GDR_RNUM_DIMS, &numDims, SEL_END));
  ASSERT_EQ(CDF_OK, legacy.readCPR(cdf.file(), 1061, SEL_CPR_COMPRESSION_TYPE, &cprType, SEL_END));
  CCRrecord32 ccr{};
  ASSERT_EQ(CDF_OK, legacy.readCCR(cdf.file(), 1145, SEL_WHOLE_RECORD, &ccr, SEL_END));
  EXPECT_EQ(312, gdrOffset);
  EXPECT_EQ(2, numDims);
  EXPECT_EQ(5, cprType);
  EXPECT_EQ(1000, ccr.uSize);
  ASSERT_EQ(0, V_seek(cdf.file(), 4, 0));
  std::uint32_t second = 0;
  ASSERT_EQ(1, legacy.read32(cdf.file(), &second));
  EXPECT_EQ(0x0000FFFFu, second);
}

}  // namespace
}  // namespace cdf::test
