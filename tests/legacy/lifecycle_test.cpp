// Open and close of legacy files built from byte tables (the legacy CDR and GDR of
// tests/engine/records/record_fixture.h, zVDRs laid out by legacy_values_fixture.h):
// the prefix forms, the pending corrections by version, the checks of a damaged
// header, the checksum method from the flags, and a close that leaves a read-only
// file byte for byte as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/state/open_cdf.h"
#include "legacy/write_access.h"
#include "tests/legacy/legacy_values_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

// Offsets in the legacy CDR (at 8) and GDR (at 312) of the fixture.
constexpr std::int64_t kCdrVersion = 8 + 12, kCdrRelease = 8 + 16, kCdrFlags = 8 + 24, kCdrIncrement = 8 + 36;
constexpr std::int64_t kGdrEof = kLegacyGdr + 20, kGdrNumZ = kLegacyGdr + 40, kGdrSize = kLegacyGdr;

// See LegacyChecksum.CloseAfterWriteRefreshesAStaleDigest.
constexpr const char *kRefreshedDigest = "c6974b60926d0a391bfae316481d7d37";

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

// A legacy file with rVariables "r0", "r1" (128-byte rVDRs, no rDimensions: size,
// type 3, next, data type, MaxRec, VXR head and tail, flags, sparse, three reserved
// words, NumElems, number, CPR offset, blocking factor, then the name at 64) before
// the fixture's zVariables "a", "b", "c".
std::vector<unsigned char> MixedFile() {
  LegacyFile f;
  for (int i = 0; i < 3; ++i) f.AddVar({});
  std::vector<unsigned char> b = f.bytes();
  std::int64_t previous = 0;
  for (std::int32_t n = 0; n < 2; ++n) {
    const std::int64_t at = static_cast<std::int64_t>(b.size());
    b.resize(b.size() + 128, 0);
    const std::int32_t head[16] = {128, 3, 0, CDF_INT4, -1, 0, 0, 1, 0, 0, -1, -1, 1, n, -1, 0};
    for (int i = 0; i < 16; ++i) PutBigEndian(b, at + 4 * i, 4, head[i]);
    b[at + 64] = 'r';
    b[at + 65] = static_cast<unsigned char>('0' + n);
    PutBigEndian(b, previous == 0 ? kLegacyGdr + 8 : previous + 8, 4, at);
    previous = at;
  }
  PutBigEndian(b, kLegacyGdr + 24, 4, 2);
  PutBigEndian(b, kGdrEof, 4, static_cast<std::int64_t>(b.size()));
  return b;
}

// The select and confirm items on a legacy file, the edge cases of the handlers.
TEST(LegacySelect, VariablesModesAndCaches) {
  TempFile file(MixedFile());
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  ASSERT_EQ(2, o.cdf->rVarCount);
  ASSERT_EQ(3, o.cdf->zVarCount);
  long number = -1;
  // zMode 0: each kind by its own numbers and names.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 1L, FN_CONFIRM, IT_RVAR, &number, FN_END));
  EXPECT_EQ(1, number);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "c", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR, &number, FN_END));
  EXPECT_EQ(2, number);
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_RVAR_NAME, "c", FN_END));
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_ZVAR, 3L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_RVAR_EXISTS, "r0", FN_END));
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_CONFIRM, IT_ZVAR_EXISTS, "r0", FN_END));
  // zMode 1: the rVariables come first; zVariable 3 is zVariable "b".
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, IT_ZVAR, 3L, FN_CONFIRM, IT_ZVAR, &number, FN_END));
  EXPECT_EQ(3, number);
  EXPECT_EQ(o.cdf->curZvarVdr32, static_cast<std::int32_t>(BigEndianAt(file.Bytes(), 312 + 12, 4)) + 132);
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_CONFIRM, IT_RVAR, &number, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR_EXISTS, "r0", FN_END));
  // Caches: 0 keeps a larger size; the checks of a usable CDF.
  long pages = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_CACHE_SIZE, 500L, IT_CDF_CACHE_SIZE, 0L, FN_CONFIRM,
                               IT_CDF_CACHE_SIZE, &pages, FN_END));
  EXPECT_EQ(500, pages);
  EXPECT_EQ(SINGLE_FILE_FORMAT, CallCDFlib(FN_SELECT, IT_ZVAR_CACHE_SIZE, 3L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, -1L, FN_END));
  long readOnly = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_READ_ONLY_MODE, &readOnly, IT_CDF_CHECK, IT_CDF_CHECKSUM, FN_END));
  EXPECT_EQ(-1, readOnly);
  EXPECT_EQ(BAD_SCRATCH_DIR, CallCDFlib(FN_SELECT, IT_CDF_SCRATCH_DIR, nullptr, FN_END));
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  EXPECT_EQ(NO_CDF_SELECTED, CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END));
}

// A file whose variable chain is damaged takes the CDF down at the lookup; the aborted
// CDF answers NO_MORE_ACCESS, can still be selected, and closes quietly.
TEST(LegacySelect, AbortedCdfStaysSelectable) {
  std::vector<unsigned char> b = MixedFile();
  PutBigEndian(b, kLegacyGdr + 12, 4, 0x7FFFFFF0);  // the zVDR head past the file
  TempFile file(b);
  CDFsetValidate(0);
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  EXPECT_EQ(CDF_READ_ERROR, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_END));
  EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, static_cast<void *>(o.cdf), FN_END));
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  EXPECT_EQ(b, file.Bytes());
}

// The first write access of a 2.7 file: the prefix, the blocking factor of a variable
// that does not vary by record (8 becomes 1, at VDR offset 60), the notice at CDR
// offset 48; the version stays 2.7.2 and nothing else changes. A second write access
// while the file is open does nothing more.
TEST(LegacyWriteAccess, FirstWriteOfACurrentLayoutFile) {
  LegacyFile f;
  f.AddVar({});
  LegacyVar fixed;
  fixed.flags = 0;
  fixed.blocking = 8;
  const std::int64_t vdr = f.AddVar(fixed);
  std::vector<unsigned char> before = f.bytes();
  PutBigEndian(before, 0, 4, 0x0000FFFF);  // the prefix of an older writer
  TempFile file(before);
  CDFsetValidate(0);
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  CDFstatus status = CDF_OK;
  ASSERT_EQ(1, WriteAccess(o.cdf, 0, &status));
  EXPECT_EQ(CDF_OK, status);
  EXPECT_EQ(ACCESS_READ_WRITE, o.cdf->accessMode);
  EXPECT_EQ(1, WriteAccess(o.cdf, 0, &status));
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  std::vector<unsigned char> expected = before;
  PutBigEndian(expected, 0, 4, 0xCDF26002);
  PutBigEndian(expected, vdr + 60, 4, 1);
  char notice[CDF_COPYRIGHT_LEN + 1] = {0};
  CDFcopyRight(notice);
  std::fill(expected.begin() + 56, expected.begin() + 312, 0);
  std::copy(notice, notice + std::strlen(notice), expected.begin() + 56);
  EXPECT_EQ(expected, file.Bytes());
}

// Save flushes a legacy file through the legacy family and keeps it open: after the
// close the file holds what the write access wrote (flushing a legacy stream through
// the other family lost it).
TEST(LegacyWriteAccess, SaveKeepsTheFileOpenAndWritesNothingElse) {
  LegacyFile f;
  f.AddVar({});
  f.AddVar({CDF_REAL8, 1, {3}});
  std::vector<unsigned char> before = f.bytes();
  PutBigEndian(before, 0, 4, 0x0000FFFF);  // the prefix of an older writer
  TempFile file(before);
  CDFsetValidate(0);
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  CDFstatus status = CDF_OK;
  ASSERT_EQ(1, WriteAccess(o.cdf, 0, &status));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, static_cast<void *>(o.cdf), FN_SAVE, IT_CDF, FN_END));
  EXPECT_EQ(OPENCDF_MAGIC_VALID, o.cdf->magic);
  EXPECT_EQ(ACCESS_READ_WRITE, o.cdf->accessMode);
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  std::vector<unsigned char> expected = before;
  PutBigEndian(expected, 0, 4, 0xCDF26002);
  char notice[CDF_COPYRIGHT_LEN + 1] = {0};
  CDFcopyRight(notice);
  std::fill(expected.begin() + 56, expected.begin() + 312, 0);
  std::copy(notice, notice + std::strlen(notice), expected.begin() + 56);
  EXPECT_EQ(expected, file.Bytes());
}

// A file stamped 2.4 whose VDRs have the current layout cannot be shortened (each
// would lose fields): the corrections refuse it before the copy takes its place, the
// CDF is taken down and the file stays byte-identical.
TEST(LegacyWriteAccess, OldStampOnCurrentLayoutIsRefusedUntouched) {
  const std::vector<unsigned char> before = FileOf(2, 4, 0);
  TempFile file(before);
  CDFsetValidate(0);
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  CDFstatus status = CDF_OK;
  EXPECT_EQ(0, WriteAccess(o.cdf, 0, &status));
  EXPECT_EQ(CORRUPTED_V2_CDF, status);
  EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END));
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  EXPECT_EQ(before, file.Bytes());
}

TEST(LegacyWriteAccess, ReadOnlyModeRefuses) {
  const std::vector<unsigned char> before = FileOf(2, 7, 2);
  TempFile file(before);
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, -1L, FN_END));
  CDFstatus status = CDF_OK;
  EXPECT_EQ(0, WriteAccess(o.cdf, 0, &status));
  EXPECT_EQ(READ_ONLY_MODE, status);
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  EXPECT_EQ(before, file.Bytes());
}

// A 2.7.2 file whose flags record MD5 (15) and whose stored digest is stale: it opens
// (open does not verify legacy digests), confirm IT_CDF_CHECKSUM reports the stale one,
// and a close after a write refreshes it. The digest below is hashlib.md5 over the
// 644 bytes before it, as this test's file holds them after the write access (the
// fixture's two zVariables, prefix 0xCDF26002, flags 15, the notice), dumped once.
TEST(LegacyChecksum, CloseAfterWriteRefreshesAStaleDigest) {
  std::vector<unsigned char> b = FileOf(2, 7, 2);
  PutBigEndian(b, kCdrFlags, 4, 15);
  const std::size_t eof = b.size();
  b.resize(eof + 16, 0xAB);  // a stale digest
  TempFile file(b);
  CDFsetValidate(0);
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  EXPECT_EQ(MD5_CHECKSUM, o.cdf->checksumMethod);
  EXPECT_EQ(CHECKSUM_ERROR, CallCDFlib(FN_CONFIRM, IT_CDF_CHECKSUM, FN_END));
  CDFstatus status = CDF_OK;
  ASSERT_EQ(1, WriteAccess(o.cdf, 0, &status));
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  const std::vector<unsigned char> after = file.Bytes();
  ASSERT_EQ(eof + 16, after.size());
  std::string hex;
  for (std::size_t i = eof; i < after.size(); ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", after[i]);
    hex += two;
  }
  EXPECT_EQ(kRefreshedDigest, hex);
  // The refreshed digest verifies.
  const Opened again = Open(file);
  ASSERT_EQ(CDF_OK, again.status);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_CHECKSUM, FN_END));
  EXPECT_EQ(CDF_OK, Close(again.cdf));
}

// A 2.7.2 file with one global attribute "A" holding gEntries 0 and 2 (INT4 values 7
// and 9): ADR words size 116, type 4, next 0, AgrEDR head, scope 1, number 0, two
// g/rEntries, highest 2, 0, AzEDR 0, 0, highest -1, -1, the name at 52; AEDR words
// size 52, type 5, next, attribute 0, data type 4, entry number, 1 element, then five
// words 0 and the value.
struct EntryFile {
  std::vector<unsigned char> bytes;
  std::int64_t adr, first, second;
};
EntryFile WithEntries() {
  LegacyFile f;
  f.AddVar({});
  EntryFile e;
  e.adr = f.Append(std::vector<unsigned char>(116, 0));
  e.first = f.Append(std::vector<unsigned char>(52, 0));
  e.second = f.Append(std::vector<unsigned char>(52, 0));
  e.bytes = f.bytes();
  const std::int64_t adr[13] = {116, 4, 0, e.first, 1, 0, 2, 2, 0, 0, 0, -1, -1};
  for (int i = 0; i < 13; ++i) PutBigEndian(e.bytes, e.adr + 4 * i, 4, adr[i]);
  e.bytes[e.adr + 52] = 'A';
  const std::int64_t entries[2][2] = {{e.second, 0}, {0, 2}};
  for (int n = 0; n < 2; ++n) {
    const std::int64_t at = n == 0 ? e.first : e.second;
    const std::int64_t aedr[13] = {52, 5, entries[n][0], 0, CDF_INT4, entries[n][1], 1, 0, 0, 0, 0, 0, n == 0 ? 7 : 9};
    for (int i = 0; i < 13; ++i) PutBigEndian(e.bytes, at + 4 * i, 4, aedr[i]);
  }
  PutBigEndian(e.bytes, kLegacyGdr + 16, 4, e.adr);
  PutBigEndian(e.bytes, kLegacyGdr + 28, 4, 1);
  return e;
}

// A delete of an entry that does not exist is refused before write access, so the
// file keeps its prefix, notice and blocking factors byte for byte.
TEST(LegacyDelete, MissingEntryLeavesTheFileUntouched) {
  const EntryFile e = WithEntries();
  TempFile file(e.bytes);
  CDFsetValidate(0);
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, 1L, FN_END));
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_DELETE, IT_GENTRY, FN_END));
  EXPECT_EQ(ACCESS_READ_ONLY, o.cdf->accessMode);
  EXPECT_EQ(NO_ENTRY_SELECTED, CallCDFlib(FN_DELETE, IT_ZENTRY, FN_END));
  EXPECT_EQ(ILLEGAL_FOR_SCOPE, CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_DELETE, IT_ZENTRY, FN_END));
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  EXPECT_EQ(e.bytes, file.Bytes());
}

// Deleting the highest entry lowers the attribute's count and highest number; the
// other entry's chain ends there.
TEST(LegacyDelete, HighestEntry) {
  const EntryFile e = WithEntries();
  TempFile file(e.bytes);
  CDFsetValidate(0);
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, 2L, FN_DELETE, IT_GENTRY, FN_END));
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_CONFIRM, IT_GENTRY_EXISTS, 2L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_GENTRY_EXISTS, 0L, FN_END));
  EXPECT_EQ(CDF_OK, Close(o.cdf));
  const std::vector<unsigned char> b = file.Bytes();
  EXPECT_EQ(e.first, BigEndianAt(b, e.adr + 12, 4));  // AgrEDR head
  EXPECT_EQ(1, BigEndianAt(b, e.adr + 24, 4));        // g/rEntries
  EXPECT_EQ(0, BigEndianAt(b, e.adr + 28, 4));        // highest
  EXPECT_EQ(0, BigEndianAt(b, e.first + 8, 4));       // the first entry's next link
  EXPECT_EQ(-1, BigEndianAt(b, e.second + 4, 4));     // the freed record is unused (type -1)
}

TEST(LegacyDelete, TheWholeCdf) {
  TempFile file(FileOf(2, 7, 2));
  const Opened o = Open(file);
  ASSERT_EQ(CDF_OK, o.status);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_DELETE, IT_CDF, FN_END));
  EXPECT_NE(0, access(file.path(), F_OK));
  EXPECT_EQ(NO_CDF_SELECTED, CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END));
}

}  // namespace
}  // namespace cdf::test
