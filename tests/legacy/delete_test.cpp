// FN_DELETE of variables, attributes and record ranges of legacy files, and the close
// of one variable's own file, through CDFlib on files laid out from byte tables (the
// CDR and GDR of the legacy record table, zVDRs, ADRs, AEDRs, index and value records
// of legacy_values_fixture.h; every word big-endian, values little-endian). The
// expected words are those of the legacy format's tables: a deleted record becomes a
// free record (size kept, type -1), chains are relinked, later numbers move down.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/legacy/legacy_values_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

constexpr std::int64_t kGdrZHead = kLegacyGdr + 12, kGdrAdrHead = kLegacyGdr + 16, kGdrNumAttrs = kLegacyGdr + 28;
constexpr std::int64_t kGdrNumZ = kLegacyGdr + 40, kGdrUirHead = kLegacyGdr + 44;
// Fields of the legacy VDR, ADR and AEDR.
constexpr std::int64_t kVdrNext = 8, kVdrMaxRec = 16, kVdrNum = 52;
constexpr std::int64_t kAdrNext = 8, kAdrGrHead = 12, kAdrNum = 20, kAdrZHead = 36, kAdrNumZ = 40, kAdrMaxZ = 44;
constexpr std::int64_t kAedrNext = 8, kAedrAttrNum = 12, kAedrNum = 20;
// The record type of a free record.
constexpr std::int64_t kFreeType = -1;

std::vector<unsigned char> Record(const std::vector<std::int32_t> &words, std::size_t bytes) {
  std::vector<unsigned char> r(bytes, 0);
  for (std::size_t i = 0; i < words.size(); ++i) PutBigEndian(r, static_cast<std::int64_t>(4 * i), 4, words[i]);
  return r;
}

// An ADR of scope `scope` named `name`, numbered `num`, appended to the file.
std::int64_t AddAdr(LegacyFile &f, std::int32_t scope, std::int32_t num, const char *name) {
  std::vector<unsigned char> r = Record({116, 4, 0, 0, scope, num, 0, -1, 0, 0, 0, -1, -1}, 116);
  std::memcpy(r.data() + 52, name, std::strlen(name));
  return f.Append(r);
}

// An entry (type 5 g/rEntry, 9 zEntry) of attribute `attr` numbered `num` holding one
// CDF_INT4.
std::int64_t AddAedr(LegacyFile &f, std::int32_t type, std::int32_t attr, std::int32_t num, std::int32_t value) {
  std::vector<unsigned char> r = Record({52, type, 0, attr, CDF_INT4, num, 1, 0, 0, 0, -1, -1}, 52);
  const std::vector<unsigned char> v = PackI({value}, false);
  std::copy(v.begin(), v.end(), r.begin() + 48);
  return f.Append(r);
}

// Three zVariables a, b, c (CDF_INT4); a holds records 0..9 (values 0..9) in one VVR.
// Attribute 0 "units" (variable scope) has zEntries 0, 1, 2 for them; attribute 1
// "title" (global scope) has gEntry 0.
struct Fixture {
  LegacyFile f;
  std::int64_t vdr[3], adr[2], zEntry[3], gEntry, vvr, vxr;
  Fixture() {
    for (int i = 0; i < 3; ++i) vdr[i] = f.AddVar({});
    vvr = f.AddVvr(PackI({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false));
    f.Index(0, {{0, 9, vvr}}, 7);  // a leaf of 7 slots
    vxr = f.WordAt(vdr[0] + 20);
    f.Patch(vdr[0] + kVdrMaxRec, 9);
    adr[0] = AddAdr(f, VARIABLE_SCOPE, 0, "units");
    adr[1] = AddAdr(f, GLOBAL_SCOPE, 1, "title");
    for (int i = 0; i < 3; ++i) zEntry[i] = AddAedr(f, 9, 0, i, 100 + i);
    gEntry = AddAedr(f, 5, 1, 0, 7);
    f.Patch(kGdrAdrHead, adr[0]);
    f.Patch(kGdrNumAttrs, 2);
    f.Patch(adr[0] + kAdrNext, adr[1]);
    f.Patch(adr[0] + kAdrZHead, zEntry[0]);
    f.Patch(adr[0] + kAdrNumZ, 3);
    f.Patch(adr[0] + kAdrMaxZ, 2);
    f.Patch(zEntry[0] + kAedrNext, zEntry[1]);
    f.Patch(zEntry[1] + kAedrNext, zEntry[2]);
    f.Patch(adr[1] + kAdrGrHead, gEntry);
    f.Patch(adr[1] + 24, 1);  // one gEntry
    f.Patch(adr[1] + 28, 0);  // the highest is 0
  }
};

class LegacyDelete : public ::testing::Test {
 protected:
  void SetUp() override { CDFsetValidate(0); }
  // Opens the file and makes it current.
  void Open(const TempFile &file) {
    CDFid id = nullptr;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, file.path(), &id, FN_END));
    cdf_ = static_cast<OpenCDF *>(id);
  }
  CDFstatus Close() {
    return CallCDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf_), FN_CLOSE, IT_CDF, FN_END);
  }
  std::int32_t Value(long var, long record) {
    std::int32_t v = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, var, IT_ZVAR_REC_NUMBER, record, FN_GET, IT_ZVAR_VALUE, &v,
                                 FN_END));
    return v;
  }
  // The file opens with validation on.
  void ExpectValid(const TempFile &file) {
    CDFsetValidate(VALIDATE_MODE_ON);
    Open(file);
    EXPECT_EQ(CDF_OK, Close());
    CDFsetValidate(0);
  }
  OpenCDF *cdf_ = nullptr;
};

std::int64_t Word(const std::vector<unsigned char> &b, std::int64_t at) { return BigEndianAt(b, at, 4); }

// Deleting zVariable 1 of three: c becomes number 1 in its VDR and in the zEntries of
// "units", b's zEntry goes, the VDR and the entry become free records, and a's
// records read back.
TEST_F(LegacyDelete, VariableInTheMiddle) {
  Fixture x;
  TempFile file(x.f.bytes());
  Open(file);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_DELETE, IT_ZVAR, FN_END));
  long current = 0;
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_CONFIRM, IT_ZVAR, &current, FN_END));
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_CONFIRM, IT_ZVAR_EXISTS, "b", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "c", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR, &current, FN_END));
  EXPECT_EQ(1, current);
  EXPECT_EQ(7, Value(0, 7));
  EXPECT_EQ(CDF_OK, Close());
  ExpectValid(file);
  const std::vector<unsigned char> b = file.Bytes();
  EXPECT_EQ(2, Word(b, kGdrNumZ));
  EXPECT_EQ(x.vdr[0], Word(b, kGdrZHead));
  EXPECT_EQ(x.vdr[2], Word(b, x.vdr[0] + kVdrNext));
  EXPECT_EQ(1, Word(b, x.vdr[2] + kVdrNum));
  EXPECT_EQ(kFreeType, Word(b, x.vdr[1] + 4));
  EXPECT_EQ(132, Word(b, x.vdr[1]));
  EXPECT_EQ(x.zEntry[2], Word(b, x.zEntry[0] + kAedrNext));
  EXPECT_EQ(1, Word(b, x.zEntry[2] + kAedrNum));
  EXPECT_EQ(2, Word(b, x.adr[0] + kAdrNumZ));
  EXPECT_EQ(1, Word(b, x.adr[0] + kAdrMaxZ));
  EXPECT_EQ(kFreeType, Word(b, x.zEntry[1] + 4));
  // The free chain holds the VDR (132 bytes) and then the entry (52), by offset.
  EXPECT_EQ(x.vdr[1], Word(b, kGdrUirHead));
  EXPECT_EQ(x.zEntry[1], Word(b, x.vdr[1] + 8));
}

// Deleting attribute 0 of two: "title" becomes number 0, in its entry too; the ADR
// and its three entries become free records.
TEST_F(LegacyDelete, FirstAttribute) {
  Fixture x;
  TempFile file(x.f.bytes());
  Open(file);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "units", FN_DELETE, IT_ATTR, FN_END));
  EXPECT_EQ(NO_SUCH_ATTR, CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, "units", FN_END));
  long number = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "title", FN_CONFIRM, IT_ATTR, &number, FN_END));
  EXPECT_EQ(0, number);
  EXPECT_EQ(CDF_OK, Close());
  ExpectValid(file);
  const std::vector<unsigned char> b = file.Bytes();
  EXPECT_EQ(1, Word(b, kGdrNumAttrs));
  EXPECT_EQ(x.adr[1], Word(b, kGdrAdrHead));
  EXPECT_EQ(0, Word(b, x.adr[1] + kAdrNum));
  EXPECT_EQ(0, Word(b, x.gEntry + kAedrAttrNum));
  for (std::int64_t at : {x.adr[0], x.zEntry[0], x.zEntry[1], x.zEntry[2]}) EXPECT_EQ(kFreeType, Word(b, at + 4)) << at;
}

// Records 3..5 of a standard variable with 4-byte records in one VVR of records 0..9:
// the front VVR keeps its 12-byte gap as 4 dead bytes and 8 for the header of the back
// records (24 + 24 bytes), which become records 3..6.
TEST_F(LegacyDelete, RecordRangeOfAStandardVariable) {
  Fixture x;
  TempFile file(x.f.bytes());
  Open(file);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, 3L, 5L, FN_END));
  const std::int32_t expected[] = {0, 1, 2, 6, 7, 8, 9};
  for (long r = 0; r < 7; ++r) EXPECT_EQ(expected[r], Value(0, r)) << r;
  long maxRec = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_MAX_REC, &maxRec, FN_END));
  EXPECT_EQ(6, maxRec);
  EXPECT_EQ(CDF_OK, Close());
  ExpectValid(file);
  const std::vector<unsigned char> b = file.Bytes();
  EXPECT_EQ(6, Word(b, x.vdr[0] + kVdrMaxRec));
  EXPECT_EQ(24, Word(b, x.vvr));
  EXPECT_EQ(24, Word(b, x.vvr + 24));
  EXPECT_EQ(7, Word(b, x.vvr + 28));
  // The leaf (arrays of 7 at 20, 48, 76) holds 0..2 in the old VVR and 3..6 in the back one.
  EXPECT_EQ(2, Word(b, x.vxr + 16));
  const std::int64_t slots[2][3] = {{0, 2, x.vvr}, {3, 6, x.vvr + 24}};
  for (int i = 0; i < 2; ++i)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(slots[i][a], Word(b, x.vxr + 20 + 28 * a + 4 * i)) << i << " " << a;
}

// Records 2..3 of a GZIP-compressed variable whose one CVVR holds records 0..7
// (struct.pack('<8i', 1..8) compressed with zlib at level 6, wbits 31, as in
// tests/legacy/values_test.cpp): the block is cut through the staging area, the later
// records move down.
TEST_F(LegacyDelete, RecordRangeOfACompressedVariable) {
  const char kGzip1to8[] =
      "1f8b080000000000000363646060600262662066016256206603627620e60062004cb15da720000000";
  std::vector<unsigned char> z;
  for (const char *p = kGzip1to8; p[0] && p[1]; p += 2) z.push_back(static_cast<unsigned char>(std::stoi(std::string(p, 2), nullptr, 16)));
  LegacyFile f;
  LegacyVar v;
  v.blocking = 8;
  v.maxRec = 7;
  f.AddVar(v);
  f.Compress(0, COMPRESSION_GZIP, 6);
  f.Index(0, {{0, 7, f.AddCvvr(z)}});
  TempFile file(f.bytes());
  Open(file);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, 2L, 3L, FN_END));
  const std::int32_t expected[] = {1, 2, 5, 6, 7, 8};
  for (long r = 0; r < 6; ++r) EXPECT_EQ(expected[r], Value(0, r)) << r;
  EXPECT_EQ(CDF_OK, Close());
  Open(file);
  for (long r = 0; r < 6; ++r) EXPECT_EQ(expected[r], Value(0, r)) << r;
  long maxRec = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_MAX_REC, &maxRec, FN_END));
  EXPECT_EQ(5, maxRec);
  EXPECT_EQ(CDF_OK, Close());
  ExpectValid(file);
}

// Refusals come before write access: the file stays byte for byte as it was.
TEST_F(LegacyDelete, RefusalsLeaveTheFileUntouched) {
  Fixture x;
  struct Case {
    const char *what;
    CDFstatus expected;
    std::function<CDFstatus()> call;
  };
  const Case cases[] = {
      {"no variable selected", NO_VAR_SELECTED, [] { return CallCDFlib(FN_DELETE, IT_ZVAR, FN_END); }},
      {"an rVariable item in zMode", ILLEGAL_IN_zMODE,
       [] { return CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_DELETE, IT_RVAR, FN_END); }},
      {"no attribute selected", NO_ATTR_SELECTED, [] { return CallCDFlib(FN_DELETE, IT_ATTR, FN_END); }},
      {"a range ending before it starts", BAD_REC_NUM,
       [] { return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, 5L, 3L, FN_END); }},
      {"a range with a negative record", BAD_REC_NUM,
       [] { return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE_RENUMBER, -1L, 3L, FN_END); }},
      {"a gEntry of a variable attribute", ILLEGAL_FOR_SCOPE,
       [] { return CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, 0L, FN_DELETE, IT_GENTRY, FN_END); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempFile file(x.f.bytes());
    Open(file);
    EXPECT_EQ(c.expected, c.call());
    EXPECT_EQ(ACCESS_READ_ONLY, cdf_->accessMode);
    EXPECT_EQ(CDF_OK, Close());
    EXPECT_EQ(x.f.bytes(), file.Bytes());
  }
}

// Writes bytes to a new file at path.
void WriteFile(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::FILE *out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, out);
  ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), out));
  std::fclose(out);
}

// A multi-file CDF (CDR flags bit 1 clear; the header file's name ends in ".cdf"): a
// variable's values live in its own file (".z0" in place of ".cdf"), which closes on
// request and opens again on the next access; variables and record ranges are not
// deleted there.
TEST_F(LegacyDelete, MultiFileVariableFile) {
  LegacyFile f;
  LegacyVar v;
  v.maxRec = 2;
  f.AddVar(v);
  std::vector<unsigned char> header = f.bytes();
  PutBigEndian(header, 8 + 24, 4, 1);  // row-major, multi-file
  TempFile base;
  const std::string headerPath = std::string(base.path()) + ".cdf", varPath = std::string(base.path()) + ".z0";
  WriteFile(headerPath, header);
  WriteFile(varPath, PackI({10, 11, 12}, false));
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, headerPath.c_str(), &id, FN_END));
  cdf_ = static_cast<OpenCDF *>(id);
  EXPECT_EQ(VAR_ALREADY_CLOSED, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_CLOSE, IT_ZVAR, FN_END));
  EXPECT_EQ(11, Value(0, 1));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_ZVAR, FN_END));
  EXPECT_EQ(VAR_ALREADY_CLOSED, CallCDFlib(FN_CLOSE, IT_ZVAR, FN_END));
  EXPECT_EQ(12, Value(0, 2));
  EXPECT_EQ(UNSUPPORTED_OPERATION, CallCDFlib(FN_DELETE, IT_ZVAR, FN_END));
  EXPECT_EQ(MULTI_FILE_FORMAT, CallCDFlib(FN_DELETE, IT_ZVAR_REC_RANGE, 0L, 0L, FN_END));
  EXPECT_EQ(CDF_OK, Close());
  std::vector<unsigned char> after;
  if (std::FILE *in = std::fopen(headerPath.c_str(), "rb")) {
    for (int c; (c = std::fgetc(in)) != EOF;) after.push_back(static_cast<unsigned char>(c));
    std::fclose(in);
  }
  EXPECT_EQ(header, after);
  std::remove(headerPath.c_str());
  std::remove(varPath.c_str());
}

// On a single-file CDF a variable has no file of its own.
TEST_F(LegacyDelete, SingleFileVariableHasNoFileToClose) {
  Fixture x;
  TempFile file(x.f.bytes());
  Open(file);
  EXPECT_EQ(SINGLE_FILE_FORMAT, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_CLOSE, IT_ZVAR, FN_END));
  EXPECT_EQ(CDF_OK, Close());
}

}  // namespace
}  // namespace cdf::test
