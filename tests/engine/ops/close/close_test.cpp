// Write access, close and save: the reopen for writing and its refusals, the restamp
// of old files, the dead-file rules, the statistics, and that a file only read is
// left byte-identical.
#include <cstring>

#include "engine/ops/close/abort_access.h"
#include "engine/records/allocation.h"
#include "engine/vars/lookups.h"
#include "tests/engine/ops/lifecycle_fixture.h"
#include "engine/records/record_format.h"
#include "engine/state/open_cdf.h"

namespace cdf::test {
namespace {

class CloseTest : public LifecycleTest {
 protected:
  // A closed file "base.cdf" with a zVariable and an attribute.
  void MakeBase(const std::string &name = "base") {
    ASSERT_NE(nullptr, Create(name));
    long num = 0, varys[1] = {VARY}, dims[1] = {3};
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z", CDF_REAL4, 1L, 1L, dims, VARY, varys, &num, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "A", GLOBAL_SCOPE, &num, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
  OpenCDF *Open(const std::string &name) {
    CDFid id = nullptr;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END));
    return static_cast<OpenCDF *>(id);
  }
  void Patch(const std::string &file, long offset, std::vector<unsigned char> bytes) {
    auto all = Bytes(Path(file));
    std::copy(bytes.begin(), bytes.end(), all.begin() + offset);
    std::ofstream out(Path(file), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(all.data()), static_cast<std::streamsize>(all.size()));
  }
  static long long BigEndianAt(const std::vector<unsigned char> &b, long at, int width) {
    unsigned long long v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | b.at(static_cast<std::size_t>(at + i));
    return static_cast<long long>(v);
  }
  static long Word(const std::vector<unsigned char> &b, long at) {
    return static_cast<std::int32_t>((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
  }
  long NewAttr(const char *name) {
    long num = -1;
    return CallCDFlib(FN_CREATE, IT_ATTR, name, GLOBAL_SCOPE, &num, FN_END);
  }
};

TEST_F(CloseTest, FileOnlyReadClosesByteIdentical) {
  setenv("CDF_CHECKSUM", "md5", 1);
  MakeBase();
  unsetenv("CDF_CHECKSUM");
  // Stamp it 3.8.0: a write would restamp it, a read must not.
  Patch("base.cdf", 32, {0, 0, 0, 8});
  Patch("base.cdf", 52, {0, 0, 0, 0});
  setenv("CDF_VALIDATE", "no", 1);
  const std::string before = Md5(Path("base.cdf"));
  ASSERT_NE(nullptr, Open("base"));
  long n = 0, type = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "z", FN_GET, IT_ZVAR_DATATYPE, &type, IT_CDF_NUM_ATTRS, &n,
                               FN_SELECT, IT_ATTR_NAME, "A", FN_CONFIRM, IT_ATTR_EXISTS, "A", FN_END));
  EXPECT_EQ(CDF_REAL4, type);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(before, Md5(Path("base.cdf")));
}

TEST_F(CloseTest, FirstWriteRestampsOldFilesOnly) {
  MakeBase();
  Patch("base.cdf", 32, {0, 0, 0, 8});    // release 8
  Patch("base.cdf", 52, {0, 0, 0, 0});    // increment 0
  Patch("base.cdf", 64 + 1, {'X', 'Y'});  // the notice no longer the library's
  OpenCDF *r = Open("base");
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(ACCESS_READ_ONLY, r->accessMode);
  ASSERT_EQ(CDF_OK, NewAttr("B"));
  EXPECT_EQ(ACCESS_READ_WRITE, r->accessMode);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  auto bytes = Bytes(Path("base.cdf"));
  EXPECT_EQ(3, Word(bytes, 28));
  EXPECT_EQ(9, Word(bytes, 32));
  EXPECT_EQ(2, Word(bytes, 52));
  char notice[CDF_COPYRIGHT_LEN + 1] = {0};
  CDFcopyRight(notice);
  EXPECT_EQ(0, std::memcmp(bytes.data() + 64, notice, std::strlen(notice)));
  EXPECT_EQ(2, Word(bytes, 368)) << "the attribute was written";
  // A file of 3.9.2 keeps its stamp and its notice.
  Patch("base.cdf", 64 + 1, {'X', 'Y'});
  ASSERT_NE(nullptr, Open("base"));
  ASSERT_EQ(CDF_OK, NewAttr("C"));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  bytes = Bytes(Path("base.cdf"));
  EXPECT_EQ('X', bytes[65]);
}

// The stamp's parts come from the file: a release so large that the stamp would
// overflow 32 bits is taken as newer, and the file keeps it.
TEST_F(CloseTest, FirstWriteOnAHugeReleaseKeepsTheStamp) {
  MakeBase();
  Patch("base.cdf", 32, {0x5F, 0, 0, 0});  // release 0x5F000000
  setenv("CDF_VALIDATE", "no", 1);
  ASSERT_NE(nullptr, Open("base"));
  ASSERT_EQ(CDF_OK, NewAttr("B"));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(0x5F000000, Word(Bytes(Path("base.cdf")), 32));
}

// The count of open 3.5.0+ files follows what open counted, whatever write access
// restamps: a 3.4.0 file is never counted, even once stamped 3.9.2.
TEST_F(CloseTest, OpenCountFollowsWhatOpenCounted) {
  MakeBase();
  Patch("base.cdf", 32, {0, 0, 0, 4});
  Patch("base.cdf", 52, {0, 0, 0, 0});
  OpenCDF *r = Open("base");
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(0, r->countedOpen);
  ASSERT_EQ(CDF_OK, NewAttr("B"));
  EXPECT_EQ(0, r->countedOpen);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  r = Open("base");
  EXPECT_EQ(1, r->countedOpen);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

TEST_F(CloseTest, ReadOnlyModeRefusesTheFirstWrite) {
  MakeBase();
  OpenCDF *r = Open("base");
  ASSERT_NE(nullptr, r);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, READONLY_MODE_ON, FN_END));
  EXPECT_EQ(READ_ONLY_MODE, NewAttr("B"));
  EXPECT_EQ(ACCESS_READ_ONLY, r->accessMode);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, READONLY_MODE_OFF, FN_END));
  EXPECT_EQ(CDF_OK, NewAttr("B"));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

// A path that names another file by the time of the first write is not written:
// NO_WRITE_ACCESS, and the CDF stays readable through the file it was opened on.
TEST_F(CloseTest, ReplacedFileGivesNoWriteAccess) {
  MakeBase();
  MakeBase("other");
  const std::string otherDigest = Md5(Path("other.cdf"));
  OpenCDF *r = Open("base");
  ASSERT_NE(nullptr, r);
  std::filesystem::rename(Path("base.cdf"), Path("moved.cdf"));
  std::filesystem::rename(Path("other.cdf"), Path("base.cdf"));
  EXPECT_EQ(NO_WRITE_ACCESS, NewAttr("B"));
  EXPECT_EQ(ACCESS_READ_ONLY, r->accessMode);
  long n = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_NUM_ATTRS, &n, FN_END));
  EXPECT_EQ(1, n);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(otherDigest, Md5(Path("base.cdf")));
}

TEST_F(CloseTest, AbortedCdfAnswersNoMoreAccessAndClosesWithOk) {
  MakeBase();
  OpenCDF *r = Open("base");
  ASSERT_NE(nullptr, r);
  AbortAccess64(r, 0, 0);
  EXPECT_EQ(0, r->countedOpen) << "an aborted file no longer holds the table";
  EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END));
  long n = 0;
  EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_GET, IT_CDF_NUM_ATTRS, &n, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, nullptr, FN_SELECT, IT_CDF, r, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  CDFid current = reinterpret_cast<CDFid>(1);
  CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END);
  EXPECT_EQ(nullptr, current);
  // The released record's id is refused without its memory being read.
  EXPECT_EQ(BAD_CDF_ID, CallCDFlib(FN_SELECT, IT_CDF, r, FN_END));
  // Save of an aborted CDF releases it as well.
  r = Open("base");
  AbortAccess64(r, 0, 0);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_END));
  EXPECT_EQ(NO_CDF_SELECTED, CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END));
}

TEST_F(CloseTest, StatisticsAndNullStatistics) {
  MakeBase();
  ASSERT_NE(nullptr, Open("base"));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF_WITH_STATS, nullptr, nullptr, nullptr, FN_END));
  ASSERT_NE(nullptr, Open("base"));
  PagedFileStats stats[3];
  std::memset(stats, 0x5A, sizeof stats);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF_WITH_STATS, &stats[0], &stats[1], &stats[2], FN_END));
  EXPECT_GT(stats[0].readCalls, 0);
  EXPECT_EQ(0, stats[0].writeCalls);
  EXPECT_EQ(0, stats[1].readCalls);
  EXPECT_EQ(0, stats[2].pageIns);
  EXPECT_EQ(NO_CDF_SELECTED, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

TEST_F(CloseTest, SaveWritesAndKeepsTheCdfOpen) {
  ASSERT_NE(nullptr, Create("s"));
  ASSERT_EQ(CDF_OK, NewAttr("A"));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_END));
  auto bytes = Bytes(Path("s.cdf"));
  ASSERT_GE(bytes.size(), 404u + 324u);
  EXPECT_EQ(1, Word(bytes, 368));
  EXPECT_EQ(CDF_OK, NewAttr("B"));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  bytes = Bytes(Path("s.cdf"));
  EXPECT_EQ(2, Word(bytes, 368));
}

TEST_F(CloseTest, VariableFiles) {
  ASSERT_NE(nullptr, Create("m"));
  long num = 0, varys[1] = {VARY}, dims[1] = {2};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z", CDF_INT2, 1L, 1L, dims, VARY, varys, &num, FN_END));
  EXPECT_EQ(SINGLE_FILE_FORMAT, CallCDFlib(FN_CLOSE, IT_ZVAR, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  ASSERT_NE(nullptr, Create("mf"));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END));
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_CLOSE, IT_ZVAR, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z", CDF_INT2, 1L, 1L, dims, VARY, varys, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "r", CDF_INT2, 1L, VARY, varys, &num, FN_END));
  EXPECT_TRUE(std::filesystem::exists(Path("mf.z0")));
  EXPECT_TRUE(std::filesystem::exists(Path("mf.v0")));
  EXPECT_EQ(VAR_ALREADY_CLOSED, CallCDFlib(FN_CLOSE, IT_ZVAR, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  // Found under its name with no extension, a multi-file CDF is refused.
  std::filesystem::rename(Path("mf.cdf"), Path("mf"));
  CDFid id = nullptr;
  EXPECT_EQ(BAD_CDF_EXTENSION, CallCDFlib(FN_OPEN, IT_CDF, Path("mf").c_str(), &id, FN_END));
  EXPECT_EQ(nullptr, id);
}

// Records 0..9 of a standard variable allocated and only 0..4 written: close pads
// 5..9. The records are allocated through the record index directly (the items that
// allocate and write values come with the values layer).
TEST_F(CloseTest, CloseFillsAllocatedButUnwrittenRecordsWithPads) {
  CDFid id = Create("pad");
  long num = 0, varys[1] = {VARY}, dims[1] = {1};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "v", CDF_INT4, 1L, 0L, dims, VARY, varys, &num, FN_END));
  auto *r = static_cast<OpenCDF *>(id);
  Var *var = nullptr;
  ASSERT_EQ(CDF_OK, InitCurrentVar64(r, 1, &var));
  AllocationRequest request{0, 9, 7, 0, 0, 0, 0, 0};
  ASSERT_EQ(CDF_OK, AllocateRecords64(r, var, request));
  var->lastAllocatedRecord = 9;
  var->lastWrittenRecord = 4;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto bytes = Bytes(Path("pad.cdf"));
  const long vxr = static_cast<long>(BigEndianAt(bytes, 404 + 28, 8));
  const long entries = Word(bytes, vxr + 20);
  const long vvr = static_cast<long>(BigEndianAt(bytes, vxr + 28 + 8 * entries, 8));
  EXPECT_EQ(7, Word(bytes, vvr + 8));
  for (int record = 5; record <= 9; ++record) {
    const long at = vvr + 12 + 4 * record;
    // -2147483647, the INT4 pad, little-endian.
    EXPECT_EQ((std::vector<unsigned char>{0x01, 0x00, 0x00, 0x80}),
              std::vector<unsigned char>(bytes.begin() + at, bytes.begin() + at + 4))
        << record;
  }
  for (int record = 0; record <= 4; ++record) EXPECT_EQ(0, Word(bytes, vvr + 12 + 4 * record)) << record;
}

// Making a TT2000 variable raises an older leap-second date of the GDR to the table's
// last date (2017-01-01: the last leap second of the built-in table, as ERFA's dat
// gives 37 s from that day on); a date of 0 is left alone.
TEST_F(CloseTest, TT2000VariableRaisesAnOldLeapSecondDate) {
  for (long date : {20150701L, 0L}) {
    MakeBase("leap");
    Patch("leap.cdf", 396, {static_cast<unsigned char>(date >> 24), static_cast<unsigned char>(date >> 16),
                            static_cast<unsigned char>(date >> 8), static_cast<unsigned char>(date)});
    ASSERT_NE(nullptr, Open("leap"));
    long num = 0, varys[1] = {VARY}, dims[1] = {1};
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "t", CDF_TIME_TT2000, 1L, 0L, dims, VARY, varys, &num, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    EXPECT_EQ(date == 0 ? 0 : 20170101, Word(Bytes(Path("leap.cdf")), 396)) << date;
    std::filesystem::remove(Path("leap.cdf"));
  }
}

// At the first write, a variable that does not vary by record keeps a blocking factor
// of at most 1; one that varies keeps its own.
TEST_F(CloseTest, FirstWriteCorrectsBlockingFactorsOfNonVaryingVariables) {
  ASSERT_NE(nullptr, Create("bf"));
  long num = 0, varys[1] = {VARY}, dims[1] = {1};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "fixed", CDF_INT1, 1L, 0L, dims, NOVARY, varys, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "varies", CDF_INT1, 1L, 0L, dims, VARY, varys, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  // Blocking factors at offset 80 of each zVDR (345 bytes each: no dimensions, a 1-byte pad).
  Patch("bf.cdf", 404 + 80, {0, 0, 0, 5});
  Patch("bf.cdf", 404 + 345 + 80, {0, 0, 0, 5});
  ASSERT_NE(nullptr, Open("bf"));
  ASSERT_EQ(CDF_OK, NewAttr("A"));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto bytes = Bytes(Path("bf.cdf"));
  EXPECT_EQ(1, Word(bytes, 404 + 80));
  EXPECT_EQ(5, Word(bytes, 404 + 345 + 80));
}

}  // namespace
}  // namespace cdf::test
