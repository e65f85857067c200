// Open and close of legacy files built from byte tables (the legacy CDR and GDR of
// tests/engine/records/record_fixture.h, zVDRs laid out by legacy_values_fixture.h):
// the prefix forms, the pending corrections by version, the checks of a damaged
// header, the checksum method from the flags, and a close that leaves a read-only
// file byte for byte as it was.
#include <gtest/gtest.h>

#include "engine/vars/open_cdf.h"
#include "tests/legacy/legacy_values_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

// Offsets in the legacy CDR (at 8) and GDR (at 312) of the fixture.
constexpr std::int64_t kCdrVersion = 8 + 12, kCdrRelease = 8 + 16, kCdrFlags = 8 + 24, kCdrIncrement = 8 + 36;
constexpr std::int64_t kGdrEof = kLegacyGdr + 20, kGdrNumZ = kLegacyGdr + 40, kGdrSize = kLegacyGdr;

// A legacy file with two zVariables, stamped version.release.increment.
std::vector<unsigned char> FileOf(std::int32_t version, std::int32_t release, std::int32_t increment) {
  LegacyFile f;
  f.AddVar({});
  f.AddVar({CDF_REAL8, 1, {3}});
  std::vector<unsigned char> b = f.bytes();
  PutBigEndian(b, kCdrVersion, 4, version);
  PutBigEndian(b, kCdrRelease, 4, release);
  PutBigEndian(b, kCdrIncrement, 4, increment);
  return b;
}

struct Opened {
  CDFstatus status;
  OpenCDF *cdf;
};

Opened Open(const TempFile &file) {
  CDFid id = nullptr;
  const CDFstatus s = CallCDFlib(FN_OPEN, IT_CDF, file.path(), &id, FN_END);
  return {s, static_cast<OpenCDF *>(id)};
}

CDFstatus Close(OpenCDF *cdf) {
  return CallCDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_CLOSE, IT_CDF, FN_END);
}

TEST(LegacyOpen, PlainFileOpensReadOnlyAndClosesUntouched) {
  const std::vector<unsigned char> bytes = FileOf(2, 7, 2);
  TempFile file(bytes);
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  ASSERT_NE(nullptr, o.cdf);
  EXPECT_EQ(0, o.cdf->wideOffsets);
  EXPECT_EQ(ACCESS_READ_ONLY, o.cdf->accessMode);
  EXPECT_EQ(2, o.cdf->zVarCount);
  EXPECT_EQ(0, o.cdf->rVarCount);
  EXPECT_EQ(312, o.cdf->gdrOffset32);
  EXPECT_EQ(static_cast<std::int32_t>(bytes.size()), o.cdf->gdrEof32);
  EXPECT_EQ(1, o.cdf->singleFile);
  EXPECT_EQ(1, o.cdf->rowMajor);
  EXPECT_EQ(CHECKSUM_NONE, o.cdf->checksumMethod);
  EXPECT_EQ(kSingleFileCachePages, o.cdf->workFileCache);
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  CDFid current = reinterpret_cast<CDFid>(1);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END));
  EXPECT_EQ(nullptr, current);
  EXPECT_EQ(bytes, file.Bytes());
}

// The prefix forms: a file written before 2.6 begins with 0x0000FFFF and its second
// word carries nothing; after 0xCDF26002 only the two known second words open.
TEST(LegacyOpen, PrefixForms) {
  struct Case {
    std::uint32_t first, second;
    CDFstatus expected;
  };
  const Case cases[] = {
      {0xCDF26002u, 0x0000FFFFu, CDF_OK},
      {0x0000FFFFu, 0x0000FFFFu, CDF_OK},
      {0x0000FFFFu, 0x12345678u, CDF_OK},
      {0xCDF26002u, 0x12345678u, NOT_A_CDF},
      {0xCDF26002u, 0x00000000u, NOT_A_CDF},
  };
  for (const Case &c : cases) {
    std::vector<unsigned char> b = FileOf(2, 7, 2);
    PutBigEndian(b, 0, 4, c.first);
    PutBigEndian(b, 4, 4, c.second);
    TempFile file(b);
    const Opened o = Open(file);
    EXPECT_EQ(c.expected, o.status) << std::hex << c.first << " " << c.second;
    if (o.status == CDF_OK) {
      EXPECT_EQ(CDF_OK, Close(o.cdf));
    } else {
      EXPECT_EQ(nullptr, o.cdf);
    }
    EXPECT_EQ(b, file.Bytes());
  }
}

// Which corrections a file's version leaves pending for its first write.
TEST(LegacyOpen, PendingCorrectionsByVersion) {
  struct Case {
    std::int32_t v, r, i;
    int eof, offsets, epoch, shorten, scopes;
  };
  const Case cases[] = {
      {2, 0, 0, 1, 1, 1, 1, 1}, {2, 1, 0, 0, 0, 1, 1, 1}, {2, 1, 1, 0, 0, 0, 1, 1},
      {2, 4, 9, 0, 0, 0, 1, 1}, {2, 5, 0, 0, 0, 0, 0, 0}, {2, 7, 2, 0, 0, 0, 0, 0},
  };
  // Open without validation reads the header only, so the 2.5 layout of the VDRs
  // does not matter here.
  CDFsetValidate(0);
  for (const Case &c : cases) {
    TempFile file(FileOf(c.v, c.r, c.i));
    const Opened o = Open(file);
    ASSERT_EQ(CDF_OK, o.status) << c.v << "." << c.r << "." << c.i;
    EXPECT_EQ(c.eof, o.cdf->fixEofPending);
    EXPECT_EQ(c.offsets, o.cdf->fixOffsetsPending);
    EXPECT_EQ(c.epoch, o.cdf->fixEpochPending);
    EXPECT_EQ(c.shorten, o.cdf->shortenPending);
    EXPECT_EQ(c.scopes, o.cdf->fixScopesPending);
    EXPECT_EQ(CDF_OK, Close(o.cdf));
  }
}

// The checksum method comes from the flags of files of 2.6 and later (bit 2 a
// checksum, bit 3 MD5), so that a close after a write refreshes the digest.
TEST(LegacyOpen, ChecksumMethodFromFlags) {
  struct Case {
    std::int32_t release, flags;
    long method;
  };
  const Case cases[] = {{7, 3, CHECKSUM_NONE}, {7, 15, MD5_CHECKSUM}, {6, 15, MD5_CHECKSUM}, {5, 15, CHECKSUM_NONE}};
  for (const Case &c : cases) {
    std::vector<unsigned char> b = FileOf(2, c.release, 0);
    PutBigEndian(b, kCdrFlags, 4, c.flags);
    TempFile file(b);
    const Opened o = Open(file);
    ASSERT_EQ(CDF_OK, o.status);
    EXPECT_EQ(c.method, o.cdf->checksumMethod) << c.release << " " << c.flags;
    EXPECT_EQ(CDF_OK, Close(o.cdf));
  }
}

// A damaged header is refused and nothing stays open or current.
TEST(LegacyOpen, DamagedHeadersAreRefused) {
  struct Case {
    const char *what;
    std::int64_t at;
    std::int64_t value;
  };
  const std::vector<unsigned char> good = FileOf(2, 7, 2);
  const std::int64_t size = static_cast<std::int64_t>(good.size());
  const Case cases[] = {
      {"eof past the file", kGdrEof, size + 1},
      {"eof inside the GDR", kGdrEof, kLegacyGdr + 10},
      {"GDR shorter than its fixed part", kGdrSize, 20},
      {"zVariable count past what the file holds", kGdrNumZ, 1000000},
      {"negative zVariable count", kGdrNumZ, -1},
      {"GDR offset inside the prefix", 8 + 8, 4},
  };
  for (int validate : {0, 1}) {
    CDFsetValidate(validate ? VALIDATE_MODE_ON : 0);
    for (const Case &c : cases) {
      std::vector<unsigned char> b = good;
      PutBigEndian(b, c.at, 4, c.value);
      TempFile file(b);
      const Opened o = Open(file);
      EXPECT_TRUE(o.status == CORRUPTED_V2_CDF || o.status == CDF_READ_ERROR) << c.what << " " << o.status;
      EXPECT_EQ(nullptr, o.cdf) << c.what;
      CDFid current = reinterpret_cast<CDFid>(1);
      CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END);
      EXPECT_EQ(nullptr, current) << c.what;
      EXPECT_EQ(b, file.Bytes());
    }
  }
  CDFsetValidate(0);
}

TEST(LegacyOpen, ValidatedFileOpens) {
  CDFsetValidate(VALIDATE_MODE_ON);
  TempFile file(FileOf(2, 7, 2));
  const Opened o = Open(file);
  CDFsetValidate(0);
  ASSERT_EQ(CDF_OK, o.status);
  EXPECT_EQ(CDF_OK, Close(o.cdf));
}

}  // namespace
}  // namespace cdf::test
