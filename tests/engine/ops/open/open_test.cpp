// Open: the name search (case-sensitive here, so ".cdf" and ".CDF" are different
// files), the first-word probe and its statuses, validation, the digest check, the
// TT2000 check, and that a failed open leaves nothing behind.
#include <cstring>

#include "tests/engine/ops/lifecycle_fixture.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/state/open_cdf.h"

namespace cdf::test {
namespace {

class OpenTest : public LifecycleTest {
 protected:
  // Creates a CDF whose number of rDimensions tells it apart, under file name `file`.
  void MakeMarked(const std::string &file, long marker) {
    std::vector<long> dims(static_cast<std::size_t>(marker), 1);
    ASSERT_NE(nullptr, Create("tmp", dims));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    std::filesystem::rename(Path("tmp.cdf"), Path(file));
  }
  // Opens name and answers the marker of the file opened (-1 with the status when
  // the open failed).
  long OpenMarker(const std::string &name, CDFstatus *status = nullptr) {
    CDFid id = nullptr;
    const CDFstatus s = CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END);
    if (status != nullptr) *status = s;
    if (s != CDF_OK) return -1;
    long dims = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_RVARS_NUM_DIMS, &dims, FN_CLOSE, IT_CDF, FN_END));
    return dims;
  }
  void WriteBytes(const std::string &file, const std::vector<unsigned char> &bytes) {
    std::ofstream out(Path(file), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void Patch(const std::string &file, long offset, std::vector<unsigned char> bytes) {
    auto all = Bytes(Path(file));
    std::copy(bytes.begin(), bytes.end(), all.begin() + offset);
    WriteBytes(file, all);
  }
};

// Which file a name finds when several candidates exist (each row removes the
// winner of the row before).
TEST_F(OpenTest, SearchOrderIsCdfThenUpperThenVersionedThenAsGiven) {
  const char *files[] = {"x.cdf", "x.CDF", "x.cdf;1", "x.CDF;1", "x"};
  for (long i = 0; i < 5; ++i) MakeMarked(files[i], i + 1);
  for (long i = 0; i < 5; ++i) {
    EXPECT_EQ(i + 1, OpenMarker("x")) << "without extension, after removing " << i;
    EXPECT_EQ(i + 1, OpenMarker("x.cdf")) << "given .cdf";
    EXPECT_EQ(i + 1, OpenMarker("x.CDF")) << "given .CDF";
    std::filesystem::remove(Path(files[i]));
  }
  CDFstatus status = CDF_OK;
  EXPECT_EQ(-1, OpenMarker("x", &status));
  EXPECT_EQ(NO_SUCH_CDF, status);
}

TEST_F(OpenTest, UpperCaseExtensionGivesUpperCaseVariableFileNames) {
  MakeMarked("y.CDF", 0);
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("y").c_str(), &id, FN_END));
  auto *record = static_cast<OpenCDF *>(id);
  EXPECT_EQ(1, record->upperCaseExt);
  EXPECT_EQ(0, record->nameAsGiven);
  EXPECT_EQ(0, record->versionSuffix);
  char name[CDF_PATHNAME_LEN + 1] = {0};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_NAME, name, FN_END));
  EXPECT_EQ(Path("y"), name);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

// A final ".cdf;1" names exactly that file, in the case given.
TEST_F(OpenTest, VersionedNameOpensExactlyThatFile) {
  MakeMarked("v.cdf", 1);
  MakeMarked("v.cdf;1", 2);
  MakeMarked("v.CDF;1", 3);
  EXPECT_EQ(2, OpenMarker("v.cdf;1"));
  EXPECT_EQ(3, OpenMarker("v.CDF;1"));
  CDFstatus status = CDF_OK;
  EXPECT_EQ(-1, OpenMarker("w.cdf;1", &status));
  EXPECT_EQ(NO_SUCH_CDF, status);
  MakeMarked("w.cdf", 4);
  EXPECT_EQ(-1, OpenMarker("w.cdf;1", &status)) << "w.cdf must not stand in for w.cdf;1";
  EXPECT_EQ(NO_SUCH_CDF, status);
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("v.CDF;1").c_str(), &id, FN_END));
  EXPECT_EQ(1, static_cast<OpenCDF *>(id)->versionSuffix);
  EXPECT_EQ(1, static_cast<OpenCDF *>(id)->upperCaseExt);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

TEST_F(OpenTest, FirstWordsAndTheirStatuses) {
  CDFid keep = Create("keep");
  ASSERT_NE(nullptr, keep);
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
    CDFstatus expected;
  } cases[] = {
      {"empty", {}, CDF_READ_ERROR},
      {"other word", {0x12, 0x34, 0x56, 0x78, 0, 0, 0xFF, 0xFF}, NOT_A_CDF_OR_NOT_SUPPORTED},
      {"current, bad second word", {0xCD, 0xF3, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78}, NOT_A_CDF},
      // A container cut inside its CCR.
      {"current, compressed", {0xCD, 0xF3, 0x00, 0x01, 0xCC, 0xCC, 0x00, 0x01}, CORRUPTED_V3_CDF},
      // Legacy files cut after their prefix: no CDR to read, or a container cut inside its CCR.
      {"legacy", {0xCD, 0xF2, 0x60, 0x02, 0x00, 0x00, 0xFF, 0xFF}, CDF_READ_ERROR},
      {"legacy, compressed", {0xCD, 0xF2, 0x60, 0x02, 0xCC, 0xCC, 0x00, 0x01}, CORRUPTED_V2_CDF},
      {"before 2.6", {0x00, 0x00, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78}, CDF_READ_ERROR},
  };
  for (const Case &c : cases) {
    WriteBytes("probe.cdf", c.bytes);
    CDFid id = reinterpret_cast<CDFid>(1);
    const CDFstatus status = CallCDFlib(FN_OPEN, IT_CDF, Path("probe").c_str(), &id, FN_END);
    if (c.expected == NOT_A_CDF_OR_NOT_SUPPORTED) {
      // Taken as current generation: the header read then fails.
      EXPECT_LT(status, -2000) << c.what;
    } else {
      EXPECT_EQ(c.expected, status) << c.what;
    }
    EXPECT_EQ(nullptr, id) << c.what;
    CDFid current = nullptr;
    CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END);
    EXPECT_EQ(keep, current) << c.what << ": the CDF current before stays current";
  }
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, keep, FN_CLOSE, IT_CDF, FN_END));
}

TEST_F(OpenTest, FreshRecordState) {
  MakeMarked("f.cdf", 2);
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("f").c_str(), &id, FN_END));
  auto *r = static_cast<OpenCDF *>(id);
  EXPECT_EQ(ACCESS_READ_ONLY, r->accessMode);
  EXPECT_EQ(-1, r->curRvarNum);
  EXPECT_EQ(-1, r->curZvarNum);
  EXPECT_EQ(-1, r->curAttrAdr64);
  EXPECT_EQ(HOST_DECODING, r->decoding);
  EXPECT_EQ(kSingleFileCachePages, r->workFileCache);
  // Built from the CDR and GDR.
  EXPECT_EQ(IBMPC_ENCODING, r->encoding);
  EXPECT_EQ(1, r->rowMajor);
  EXPECT_EQ(1, r->singleFile);
  EXPECT_EQ(320, r->gdrOffset64);
  EXPECT_EQ(412, r->gdrEof64);
  EXPECT_EQ(2, r->rVarsNumDims);
  EXPECT_EQ(CHECKSUM_NONE, r->checksumMethod);
  EXPECT_EQ(Path("f"), r->resolvedBase);
  EXPECT_EQ(1, r->countedOpen);
  long mode = 1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_READ_ONLY_MODE, &mode, FN_END));
  EXPECT_EQ(0, mode);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

TEST_F(OpenTest, DigestMismatchFailsOnlyWithValidation) {
  setenv("CDF_CHECKSUM", "md5", 1);
  ASSERT_NE(nullptr, Create("d"));
  unsetenv("CDF_CHECKSUM");
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  Patch("d.cdf", 64 + 200, {'!'});  // inside the notice's padding: every record stays valid
  CDFid id = reinterpret_cast<CDFid>(1);
  EXPECT_EQ(CHECKSUM_ERROR, CallCDFlib(FN_OPEN, IT_CDF, Path("d").c_str(), &id, FN_END));
  EXPECT_EQ(nullptr, id);
  CDFid current = reinterpret_cast<CDFid>(1);
  CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END);
  EXPECT_EQ(nullptr, current);
  setenv("CDF_VALIDATE", "no", 1);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("d").c_str(), &id, FN_END));
  EXPECT_EQ(CHECKSUM_ERROR, CallCDFlib(FN_CONFIRM, IT_CDF_CHECKSUM, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

TEST_F(OpenTest, DamagedHeaderFailsValidation) {
  MakeMarked("h.cdf", 1);
  Patch("h.cdf", 356, {0, 0, 0, 0, 0, 0, 0, 1});  // GDR end of file 1
  CDFid id = nullptr;
  EXPECT_LT(CallCDFlib(FN_OPEN, IT_CDF, Path("h").c_str(), &id, FN_END), -2000);
  EXPECT_EQ(nullptr, id);
}

// With validation off, variable counts the file cannot hold are refused before any
// table is sized from them.
TEST_F(OpenTest, ImpossibleCountsAreRefusedWithoutValidation) {
  MakeMarked("n.cdf", 0);
  Patch("n.cdf", 380, {0x7F, 0xFF, 0xFF, 0xFF});  // NzVars
  setenv("CDF_VALIDATE", "no", 1);
  CDFid id = nullptr;
  EXPECT_EQ(CORRUPTED_V3_CDF, CallCDFlib(FN_OPEN, IT_CDF, Path("n").c_str(), &id, FN_END));
  EXPECT_EQ(nullptr, id);
}

// With validation off, an end of file that new records could not be placed at (inside
// the GDR, or past the file's own end) is refused; the file's true end opens.
TEST_F(OpenTest, ImpossibleEndOfFileIsRefusedWithoutValidation) {
  MakeMarked("e.cdf", 0);
  const auto size = static_cast<long long>(Bytes(Path("e.cdf")).size());
  setenv("CDF_VALIDATE", "no", 1);
  for (long long eof : {0LL, 320LL, size + 1, 0x800000000LL, -1LL, static_cast<long long>(INT64_MAX), size}) {
    std::vector<unsigned char> field(8);
    for (int i = 0; i < 8; ++i)
      field[i] = static_cast<unsigned char>(static_cast<unsigned long long>(eof) >> (56 - 8 * i));
    Patch("e.cdf", 356, field);  // GDR end of file
    CDFid id = nullptr;
    const CDFstatus status = CallCDFlib(FN_OPEN, IT_CDF, Path("e").c_str(), &id, FN_END);
    if (eof == size) {
      EXPECT_EQ(CDF_OK, status);
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    } else {
      EXPECT_EQ(CORRUPTED_V3_CDF, status) << eof;
      EXPECT_EQ(nullptr, id);
    }
  }
}

TEST_F(OpenTest, LaterLeapSecondDateWithoutTT2000RecordsOpens) {
  ASSERT_NE(nullptr, Create("tt"));
  long num = 0, varys[1] = {VARY}, dims[1] = {1};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "t", CDF_TIME_TT2000, 1L, 0L, dims, VARY, varys, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  Patch("tt.cdf", 396, {0x01, 0x40, 0x4F, 0x6B});  // leap-second date 20991211
  CDFid id = nullptr;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("tt").c_str(), &id, FN_END));
  // The check's own selections stay: the last zVariable examined is current.
  long current = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR, &current, FN_END));
  EXPECT_EQ(0, current);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  // A TT2000 variable with a record is refused. The record is added by hand: an
  // index record (VXR, 44 bytes: one entry for record 0) at the old end of file 756
  // and the value record (VVR, 12 + 8 bytes) after it; the VDR and GDR point at them.
  auto bytes = Bytes(Path("tt.cdf"));
  ASSERT_EQ(756u, bytes.size());
  const std::vector<unsigned char> vxr = {0, 0, 0, 0, 0, 0, 0, 44, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                          0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x20};
  const std::vector<unsigned char> vvr = {0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8};
  bytes.insert(bytes.end(), vxr.begin(), vxr.end());
  bytes.insert(bytes.end(), vvr.begin(), vvr.end());
  WriteBytes("tt.cdf", bytes);
  Patch("tt.cdf", 356, {0, 0, 0, 0, 0, 0, 0x03, 0x34});              // GDR eof 820
  Patch("tt.cdf", 404 + 24, {0, 0, 0, 0});                          // highest record 0
  Patch("tt.cdf", 404 + 28, {0, 0, 0, 0, 0, 0, 0x02, 0xF4});        // VXR head 756
  Patch("tt.cdf", 404 + 36, {0, 0, 0, 0, 0, 0, 0x02, 0xF4});        // VXR tail 756
  const CDFstatus status = CallCDFlib(FN_OPEN, IT_CDF, Path("tt").c_str(), &id, FN_END);
  EXPECT_EQ(TT2000_USED_OUTDATED_TABLE, status);
}

TEST_F(OpenTest, GenerationProbe) {
  MakeMarked("g.cdf", 0);
  int current = -1;
  char resolved[CDF_PATHNAME_LEN + 1] = {0};
  EXPECT_EQ(CDF_OK, CheckLFS(Path("g").c_str(), &current, resolved));
  EXPECT_EQ(1, current);
  EXPECT_EQ(Path("g.cdf"), resolved);
  WriteBytes("l.cdf", {0xCD, 0xF2, 0x60, 0x02, 0x00, 0x00, 0xFF, 0xFF});
  EXPECT_EQ(CDF_OK, CheckLFS(Path("l.cdf").c_str(), &current, nullptr));
  EXPECT_EQ(0, current);
  WriteBytes("o.cdf", {1, 2, 3, 4});
  EXPECT_EQ(NOT_A_CDF_OR_NOT_SUPPORTED, CheckLFS(Path("o").c_str(), &current, nullptr));
  EXPECT_EQ(1, current);
  EXPECT_EQ(NO_SUCH_CDF, CheckLFS(Path("none").c_str(), &current, nullptr));
}

TEST(StatsSum, LargerPageCountsAndSummedCounters) {
  PagedFileStats total{3, 9, 1, 2, 3, 4, 5, 6}, addend{5, 2, 10, 20, 30, 40, 50, 60};
  AddTOvStats(&total, &addend);
  EXPECT_EQ(5, total.maxPages);
  EXPECT_EQ(9, total.numPages);
  EXPECT_EQ(11, total.readCalls);
  EXPECT_EQ(66, total.pageOuts);
  AddTOvStats(&total, nullptr);
  EXPECT_EQ(0, total.maxPages);
  EXPECT_EQ(0, total.blockWrites);
  AddTOvStats(nullptr, &addend);
}

}  // namespace
}  // namespace cdf::test
