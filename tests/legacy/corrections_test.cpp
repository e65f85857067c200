// The first write access of legacy files written by old versions (2.0 and 2.4), on
// files laid out here word by word from the legacy format's tables (the longer CDR and
// VDRs of files before 2.5, unreliable end of file and last links before 2.1). The
// expected files are the same tables with the corrections written out by hand: the
// prefix, the end of file, the zeroed links, the EPOCH types, the CDR of 304 bytes and
// the VDRs 128 bytes shorter with the freed space on the free chain, definite scopes,
// blocking factor 1, the notice, and the stamp 2.7.2.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/testing.h"
#include "engine/stream/file_io.h"
#include "engine/state/open_cdf.h"
#include "legacy/write_access.h"
#include "tests/engine/ops/container_fixture.h"
#include "tests/engine/records/record_fixture.h"
#include "tests/legacy/old_file_fixture.h"
#include "tests/support/cdflib_call.h"
#include "tests/support/immutable_flag.h"

namespace cdf::test {
namespace {

using namespace old_file;

OpenCDF *Open(const TempFile &file, CDFstatus *status) {
  CDFid id = nullptr;
  *status = CallCDFlib(FN_OPEN, IT_CDF, file.path(), &id, FN_END);
  return static_cast<OpenCDF *>(id);
}

CDFstatus Close(OpenCDF *cdf) {
  return CallCDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_CLOSE, IT_CDF, FN_END);
}

// The file opens with validation on (and closes).
void ExpectValid(const TempFile &file) {
  CDFsetValidate(VALIDATE_MODE_ON);
  CDFstatus status = CDF_OK;
  OpenCDF *cdf = Open(file, &status);
  EXPECT_EQ(CDF_OK, status);
  if (cdf != nullptr) {
    EXPECT_EQ(CDF_OK, Close(cdf));
  }
  CDFsetValidate(0);
}

// The two records of "EPOCH" read back through the get handler.
void ExpectValues(OpenCDF *cdf) {
  for (long r = 0; r < 2; ++r) {
    double value = 0;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), IT_RVAR, 0L, IT_RVARS_REC_NUMBER, r,
                                 FN_GET, IT_RVAR_VALUE, &value, FN_END));
    EXPECT_EQ(1.0 + static_cast<double>(r), value);
  }
}

// Names in the fixture file's directory that begin with its own name and a dot: the
// copies a replace makes while it works.
int LeftoverCopies(const TempFile &file) {
  const std::string path = file.path();
  const std::string dir = path.substr(0, path.rfind('/')), base = path.substr(path.rfind('/') + 1) + ".";
  int found = 0;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::strncmp(e->d_name, base.c_str(), base.size()) == 0) ++found;
    closedir(d);
  }
  return found;
}

class LegacyCorrections : public ::testing::Test {
 protected:
  void SetUp() override { CDFsetValidate(0); }
  void TearDown() override {
    testing::ClearIoFailures();
    CDFsetValidate(0);
  }
};

// A 2.0 file and a 2.4 file at their first write access: exactly the corrections of
// their versions, then nothing again while open; closed and reopened, the file asks
// for nothing more and a second write access leaves every byte as it was.
TEST_F(LegacyCorrections, FirstWriteCorrectsOnceAndStampsTheLayout) {
  struct Case {
    std::int32_t release;
    bool junk;
  };
  for (const Case c : {Case{0, true}, Case{4, false}}) {
    SCOPED_TRACE(c.release);
    TempFile file(OldFile(c.release, c.junk));
    CDFstatus status = CDF_OK;
    OpenCDF *cdf = Open(file, &status);
    ASSERT_EQ(CDF_OK, status);
    ExpectValues(cdf);
    ASSERT_EQ(1, WriteAccess(cdf, 0, &status));
    EXPECT_EQ(CDF_OK, status);
    EXPECT_EQ(0, cdf->fixEofPending + cdf->fixOffsetsPending + cdf->fixEpochPending + cdf->shortenPending +
                     cdf->fixScopesPending);
    ExpectValues(cdf);  // the VDRs are read in their new layout
    EXPECT_EQ(1, WriteAccess(cdf, 0, &status));
    EXPECT_EQ(CDF_OK, Close(cdf));
    const std::vector<unsigned char> corrected = CorrectedFile(c.release, c.junk);
    EXPECT_EQ(corrected, file.Bytes());
    EXPECT_EQ(0, LeftoverCopies(file));

    cdf = Open(file, &status);
    ASSERT_EQ(CDF_OK, status);
    EXPECT_EQ(0, cdf->shortenPending);
    EXPECT_EQ(0, cdf->fixEofPending);
    EXPECT_EQ(1, WriteAccess(cdf, 0, &status));
    ExpectValues(cdf);
    EXPECT_EQ(CDF_OK, Close(cdf));
    EXPECT_EQ(corrected, file.Bytes());
  }
}

// Without a variable named "EPOCH" the types stay as they are: the same 2.0 file with
// the variable named "TIME" is corrected like the others but keeps CDF_REAL8 and its
// "VALIDMIN" entry CDF_DOUBLE.
TEST_F(LegacyCorrections, NoEpochVariableKeepsTheTypes) {
  std::vector<unsigned char> old = OldFile(0, true);
  std::memcpy(old.data() + kVdr0 + kOldNumElems + 16, "TIME\0", 5);
  TempFile file(old);
  CDFstatus status = CDF_OK;
  OpenCDF *cdf = Open(file, &status);
  ASSERT_EQ(CDF_OK, status);
  ASSERT_EQ(1, WriteAccess(cdf, 0, &status));
  EXPECT_EQ(CDF_OK, Close(cdf));
  std::vector<unsigned char> expected = CorrectedFile(0, true);
  // The name moved down; its old place lies in the freed bytes, which keep what they held.
  for (std::int64_t at : {kNewNumElems, kOldNumElems}) std::memcpy(expected.data() + kVdr0 + at + 16, "TIME\0", 5);
  PutBigEndian(expected, kVdr0 + 12, 4, CDF_REAL8);
  PutBigEndian(expected, kAedr0 + 16, 4, CDF_DOUBLE);
  EXPECT_EQ(expected, file.Bytes());
}

// A legacy whole-file-compressed container of a plain image, packed from the format's
// table: prefix 0xCDF26002 0xCCCC0001, the CCR at 8 (size 20 + c, type 10, CPR offset
// 28 + c, uncompressed size, 0), the GZIP stream of bytes 8 on of the image (zlib), and
// the CPR (24 bytes: GZIP, one parameter, level 6).
std::vector<unsigned char> PackLegacy(const std::vector<unsigned char> &image) {
  const Bytes_t z = Gzip(Bytes_t(image.begin() + 8, image.end()), 6);
  const std::int64_t c = static_cast<std::int64_t>(z.size());
  Bytes_t out;
  const std::int64_t head[7] = {0xCDF26002LL, 0xCCCC0001LL, 20 + c, 10, 28 + c,
                                static_cast<std::int64_t>(image.size()) - 8, 0};
  for (std::int64_t w : head) PutBE(&out, w, 4);
  out.insert(out.end(), z.begin(), z.end());
  const std::int64_t cpr[6] = {24, 11, COMPRESSION_GZIP, 0, 1, 6};
  for (std::int64_t w : cpr) PutBE(&out, w, 4);
  return out;
}

// The plain image inside a legacy container (its first 8 bytes the plain prefix).
std::vector<unsigned char> UnpackLegacy(const std::vector<unsigned char> &file) {
  const std::int64_t c = BE(file, 8, 4) - 20;
  std::vector<unsigned char> image = {0xCD, 0xF2, 0x60, 0x02, 0x00, 0x00, 0xFF, 0xFF};
  const Bytes_t plain = Gunzip(Bytes_t(file.begin() + 28, file.begin() + 28 + c));
  image.insert(image.end(), plain.begin(), plain.end());
  return image;
}

// A whole-file-compressed 2.4 file is corrected in its decompressed copy; the close
// compresses the corrected image into the file's place.
TEST_F(LegacyCorrections, CompressedFileIsCorrectedInItsCopy) {
  const std::vector<unsigned char> before = PackLegacy(OldFile(4, false));
  TempFile file(before);
  CDFstatus status = CDF_OK;
  OpenCDF *cdf = Open(file, &status);
  ASSERT_EQ(CDF_OK, status);
  ExpectValues(cdf);
  ASSERT_EQ(1, WriteAccess(cdf, 0, &status));
  EXPECT_EQ(before, file.Bytes());  // nothing written to the file itself yet
  ExpectValues(cdf);
  EXPECT_EQ(CDF_OK, Close(cdf));
  const std::vector<unsigned char> after = file.Bytes();
  EXPECT_EQ(static_cast<std::int32_t>(0xCCCC0001u), BE(after, 4, 4));
  EXPECT_EQ(CorrectedFile(4, false), UnpackLegacy(after));
  cdf = Open(file, &status);
  ASSERT_EQ(CDF_OK, status);
  EXPECT_EQ(0, cdf->shortenPending);
  ExpectValues(cdf);
  EXPECT_EQ(CDF_OK, Close(cdf));
}

// The corrected file is a valid legacy file of the current layout.
TEST_F(LegacyCorrections, CorrectedFileValidates) {
  TempFile file(OldFile(0, true));
  CDFstatus status = CDF_OK;
  OpenCDF *cdf = Open(file, &status);
  ASSERT_EQ(CDF_OK, status);
  ASSERT_EQ(1, WriteAccess(cdf, 0, &status));
  EXPECT_EQ(CDF_OK, Close(cdf));
  ExpectValid(file);
}

// A delete as the first write: the file is corrected first and the delete works on
// the corrected records (the last ADR's junk link is 0 by then, so the ADR before it
// ends the chain).
TEST_F(LegacyCorrections, DeleteOfTheLastAttributeAfterTheCorrections) {
  TempFile file(OldFile(0, true));
  CDFstatus status = CDF_OK;
  OpenCDF *cdf = Open(file, &status);
  ASSERT_EQ(CDF_OK, status);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "SCALEMAX", FN_DELETE, IT_ATTR, FN_END));
  EXPECT_EQ(NO_SUCH_ATTR, CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, "SCALEMAX", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, "VALIDMIN", FN_END));
  ExpectValues(cdf);
  EXPECT_EQ(CDF_OK, Close(cdf));
  const std::vector<unsigned char> b = file.Bytes();
  EXPECT_EQ(1, BigEndianAt(b, kGdr + 28, 4));
  EXPECT_EQ(0, BigEndianAt(b, kAdr0 + 8, 4));
  EXPECT_EQ(-1, static_cast<std::int32_t>(BigEndianAt(b, kAdr1 + 4, 4)));   // a free record now
  EXPECT_EQ(-1, static_cast<std::int32_t>(BigEndianAt(b, kAedr1 + 4, 4)));  // and its entry
  EXPECT_EQ(2, BigEndianAt(b, kCdr + 12, 4));
  EXPECT_EQ(7, BigEndianAt(b, kCdr + 16, 4));
  ExpectValid(file);
}

// Deleting rVariable "EPOCH" of a 2.0 file: the file is corrected first; "fixed"
// becomes rVariable 0, the rVariables' highest record falls to "fixed"'s -1, the
// rEntry of "VALIDMIN" for "EPOCH" goes, and the VDR, its index and values and the
// entry become free records. The file validates.
TEST_F(LegacyCorrections, DeleteOfAnRVariableAfterTheCorrections) {
  TempFile file(OldFile(0, true));
  CDFstatus status = CDF_OK;
  OpenCDF *cdf = Open(file, &status);
  ASSERT_EQ(CDF_OK, status);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR_NAME, "EPOCH", FN_DELETE, IT_RVAR, FN_END));
  long number = 0;
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_CONFIRM, IT_RVAR, &number, FN_END));
  EXPECT_EQ(CDF_OK, Close(cdf));
  const std::vector<unsigned char> b = file.Bytes();
  const std::int64_t words[][2] = {
      {kGdr + 8, kVdr1},   // the rVDR head
      {kGdr + 24, 1},      // rVariables
      {kGdr + 32, -1},     // their highest record
      {kVdr1 + 52, 0},     // "fixed"'s number
      {kAdr0 + 12, 0},     // "VALIDMIN" has no rEntry left
      {kAdr0 + 24, 0},
      {kAdr0 + 28, -1},
      {kVdr0 + 4, -1},     // free records
      {kVxr + 4, -1},
      {kVvr + 4, -1},
      {kAedr0 + 4, -1},
  };
  for (const auto &w : words) EXPECT_EQ(w[1], static_cast<std::int32_t>(BigEndianAt(b, w[0], 4))) << w[0];
  ExpectValid(file);
}

// Makes a file unwritable for this process: permission bits, and for the superuser,
// whom they do not bind, the immutable flag. False when neither can be had.
bool MakeUnwritable(const char *path, bool on) {
  if (geteuid() != 0) return chmod(path, on ? 0444 : 0644) == 0;
  return SetImmutableFlag(path, on);
}

// A file that cannot be opened for writing stays read-only and untouched.
TEST_F(LegacyCorrections, ReadOnlyFileIsNotTouched) {
  const std::vector<unsigned char> before = OldFile(0, true);
  TempFile file(before);
  if (!MakeUnwritable(file.path(), true)) GTEST_SKIP() << "the file cannot be made unwritable here";
  CDFstatus status = CDF_OK;
  OpenCDF *cdf = Open(file, &status);
  ASSERT_EQ(CDF_OK, status);
  EXPECT_EQ(0, WriteAccess(cdf, 0, &status));
  EXPECT_EQ(NO_WRITE_ACCESS, status);
  EXPECT_EQ(ACCESS_READ_ONLY, cdf->accessMode);
  EXPECT_EQ(1, cdf->shortenPending);
  ExpectValues(cdf);
  EXPECT_EQ(CDF_OK, Close(cdf));
  EXPECT_TRUE(MakeUnwritable(file.path(), false));
  EXPECT_EQ(before, file.Bytes());
}

// A damaged file is refused before its copy takes its place: CORRUPTED_V2_CDF, the CDF
// taken down, the file byte for byte as it was and no copy left behind.
TEST_F(LegacyCorrections, DamagedFilesAreRefusedUntouched) {
  struct Case {
    const char *what;
    std::int32_t release;
    std::int64_t at, value;
  };
  const Case cases[] = {
      {"a value block ending past the file", 0, kVvr, 1000},
      {"an index chain coming back to itself", 0, kVxr + 8, kVxr},
      {"the ADR chain coming back to its head", 0, kAdr0 + 8, kAdr0},
      {"a free chain coming back to itself", 0, kGdr + 44, 312},
      {"a CDR shorter than 304 bytes", 4, kCdr, 300},
      {"a CDR 4 bytes longer than 304", 4, kCdr, 308},
      {"an rVDR of less than 128 bytes after shortening", 4, kVdr1, 255},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> before = OldFile(c.release, c.release == 0);
    PutBigEndian(before, c.at, 4, c.value);
    if (c.at == kGdr + 44) {  // a free record in the CDR's rest whose next link is itself
      const std::int32_t uir[4] = {16, -1, 312, 0};
      for (int i = 0; i < 4; ++i) PutBigEndian(before, 312 + 4 * i, 4, uir[i]);
    }
    TempFile file(before);
    CDFstatus status = CDF_OK;
    OpenCDF *cdf = Open(file, &status);
    ASSERT_EQ(CDF_OK, status);
    EXPECT_EQ(0, WriteAccess(cdf, 0, &status));
    EXPECT_EQ(CORRUPTED_V2_CDF, status);
    EXPECT_EQ(OPENCDF_MAGIC_ABORTED, cdf->magic);
    EXPECT_EQ(CDF_OK, Close(cdf));
    EXPECT_EQ(before, file.Bytes());
    EXPECT_EQ(0, LeftoverCopies(file));
  }
}

// A CDR of exactly 304 bytes in a 2.4 file has nothing to free and is written.
TEST_F(LegacyCorrections, CdrOf304BytesFreesNothing) {
  std::vector<unsigned char> b = OldFile(4, false);
  // The CDR says 304 and the 16 bytes after it are already a linked free record.
  PutBigEndian(b, kCdr, 4, 304);
  const std::int32_t uir[4] = {16, -1, 0, 0};
  for (int i = 0; i < 4; ++i) PutBigEndian(b, 312 + 4 * i, 4, uir[i]);
  PutBigEndian(b, kGdr + 44, 4, 312);
  TempFile file(b);
  CDFstatus status = CDF_OK;
  OpenCDF *cdf = Open(file, &status);
  ASSERT_EQ(CDF_OK, status);
  ASSERT_EQ(1, WriteAccess(cdf, 0, &status));
  EXPECT_EQ(CDF_OK, status);
  EXPECT_EQ(CDF_OK, Close(cdf));
  // The same as the 2.4 file whose CDR was shortened: the free chain from 312 on.
  EXPECT_EQ(CorrectedFile(4, false), file.Bytes());
}

// Every write, flush, sync and rename of the first write access of a 2.0 file made to
// fail in turn (with every later one of its kind): the file stays byte for byte as it was and its values read back; once
// no failure hits, the corrected file is in place.
TEST_F(LegacyCorrections, FailuresLeaveTheFileAsItWas) {
  constexpr long kEveryCallAfter = 1L << 20;
  const std::vector<unsigned char> before = OldFile(0, true);
  for (testing::IoOp op : {testing::IoOp::kWrite, testing::IoOp::kFlush, testing::IoOp::kSync, testing::IoOp::kRename}) {
    int refused = 0;
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(op) << " #" << nth);
      TempFile file(before);
      CDFstatus status = CDF_OK;
      OpenCDF *cdf = Open(file, &status);
      ASSERT_EQ(CDF_OK, status);
      testing::ClearIoFailures();
      testing::FailIoNth(op, nth, kEveryCallAfter);  // the paged file retries a transfer
      const int writable = WriteAccess(cdf, 0, &status);
      const bool hit = testing::IoCallCount(op) >= nth;
      testing::ClearIoFailures();
      if (writable) {
        ExpectValues(cdf);
        EXPECT_EQ(CDF_OK, Close(cdf));
        EXPECT_EQ(CorrectedFile(0, true), file.Bytes());
        if (!hit) break;
        continue;
      }
      EXPECT_TRUE(hit);
      ++refused;
      EXPECT_EQ(CDF_OK, Close(cdf));
      EXPECT_EQ(before, file.Bytes());
      EXPECT_EQ(0, LeftoverCopies(file));
      cdf = Open(file, &status);
      ASSERT_EQ(CDF_OK, status);
      ExpectValues(cdf);
      EXPECT_EQ(CDF_OK, Close(cdf));
      ASSERT_LT(nth, 200) << "the failures never ran out";
    }
    EXPECT_GT(refused, 0) << static_cast<int>(op);
  }
}

}  // namespace
}  // namespace cdf::test
