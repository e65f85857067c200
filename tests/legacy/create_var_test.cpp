// Creating rVariables and zVariables in a legacy file: the VDRs field by field from the
// legacy VDR table (big-endian words: size, type, next VDR, data type, MaxRec, VXR
// head, VXR tail, flags, sparse records, three reserved words 0, -1, -1, NumElems,
// number, CPR/SPR offset, blocking factor, the 64-byte name; a zVDR then its dimension
// count and sizes; one variance word per dimension; then the pad), the GDR's heads and
// counts, the links in number order, and the refusals. Pads are the older table's
// (0 for numbers, a blank then NULs for characters), stored in the file's encoding.
#include <cstring>
#include <string>
#include <vector>

#include "engine/state/open_cdf.h"
#include "tests/legacy/backward_file_fixture.h"

namespace cdf::test {
namespace {

using LegacyCreateVar = BackwardFile;

CDFstatus CreateR(const char *name, long type, long elems, long recVary, const long *varys, long *num) {
  return CallCDFlib(FN_CREATE, IT_RVAR, name, type, elems, recVary, varys, num, FN_END);
}
CDFstatus CreateZ(const char *name, long type, long elems, long numDims, const long *sizes, long recVary,
                  const long *varys, long *num) {
  return CallCDFlib(FN_CREATE, IT_ZVAR, name, type, elems, numDims, sizes, recVary, varys, num, FN_END);
}

std::vector<unsigned char> NameField(const std::string &name) {
  std::vector<unsigned char> out(64, 0);
  std::memcpy(out.data(), name.data(), name.size());
  return out;
}

TEST_F(LegacyCreateVar, DescriptorsByteForByte) {
  ASSERT_EQ(CDF_OK, Create("vars", {2, 3}));
  const long rVarys[2] = {-1, 0}, zSizes[1] = {5}, zVarys[1] = {-1};
  long num = -1;
  ASSERT_EQ(CDF_OK, CreateR("r", CDF_INT4, 1, -1, rVarys, &num));
  EXPECT_EQ(0, num);
  ASSERT_EQ(CDF_OK, CreateZ("z", CDF_CHAR, 10, 1, zSizes, 0, zVarys, &num));
  EXPECT_EQ(0, num);
  ASSERT_EQ(CDF_OK, CreateR("r2", CDF_REAL8, 1, 0, rVarys, &num));
  EXPECT_EQ(1, num);
  ASSERT_EQ(CDF_OK, Close());

  // GDR 68 bytes at 312, so the first VDR at 380: r 128 + 4*2 + 4 = 140 bytes,
  // z 132 + 8*1 + 10 = 150 bytes at 520, r2 128 + 8 + 8 = 144 bytes at 670; eof 814.
  const std::vector<unsigned char> b = Bytes("vars");
  ASSERT_EQ(814u, b.size());
  const std::vector<std::int64_t> gdr = {68, 2, 380, 520, 0, 814, 2, 0, -1, 2, 1, 0, 0, -1, -1, 2, 3};
  EXPECT_EQ(gdr, Words(b, 312, 17));
  struct Vdr {
    std::int64_t at;
    std::vector<std::int64_t> head;  // the 16 words before the name
    std::string name;
    std::vector<std::int64_t> tail;  // dimension words after the name
    std::vector<unsigned char> pad;
  };
  const Vdr vdrs[] = {
      {380, {140, 3, 670, 4, 0 - 1, 0, 0, 3, 0, 0, -1, -1, 1, 0, -1, 0}, "r", {-1, 0}, {0, 0, 0, 0}},
      {520, {150, 8, 0, 51, -1, 0, 0, 2, 0, 0, -1, -1, 10, 0, -1, 0}, "z", {1, 5, -1},
       {' ', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {670, {144, 3, 0, 22, -1, 0, 0, 2, 0, 0, -1, -1, 1, 1, -1, 0}, "r2", {-1, 0}, std::vector<unsigned char>(8, 0)},
  };
  for (const Vdr &v : vdrs) {
    EXPECT_EQ(v.head, Words(b, v.at, 16)) << v.name;
    EXPECT_EQ(NameField(v.name), std::vector<unsigned char>(b.begin() + v.at + 64, b.begin() + v.at + 128)) << v.name;
    const auto dimWords = static_cast<int>(v.tail.size());
    EXPECT_EQ(v.tail, Words(b, v.at + 128, dimWords)) << v.name;
    const std::int64_t padAt = v.at + 128 + 4 * dimWords;
    EXPECT_EQ(v.pad, std::vector<unsigned char>(b.begin() + padAt, b.begin() + padAt + v.pad.size())) << v.name;
  }

  // The file validates and every definition reads back.
  CDFsetValidate(1);
  ASSERT_EQ(CDF_OK, Open("vars"));
  long value = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR_NAME, "r2", FN_CONFIRM, IT_RVAR, &value, FN_END));
  EXPECT_EQ(1, value);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_RVAR_DATATYPE, &value, FN_END));
  EXPECT_EQ(CDF_REAL8, value);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "z", FN_GET, IT_ZVAR_NUM_ELEMS, &value, FN_END));
  EXPECT_EQ(10, value);
  char pad[11] = {0};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_PAD_VALUE, pad, FN_END));
  EXPECT_EQ(std::string(" "), pad);
  EXPECT_EQ(CDF_OK, Close());
}

TEST_F(LegacyCreateVar, Refusals) {
  ASSERT_EQ(CDF_OK, Create("refused", {4}));
  const long varys[1] = {-1}, sizes[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, zero[1] = {0};
  const long varys11[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  long num = -1;
  struct Case {
    long type, elems;
    CDFstatus expected;
  };
  // 8-byte integers, EPOCH16 and TT2000 have no place in a legacy file; a count above 1
  // is for characters only.
  const Case cases[] = {{CDF_TIME_TT2000, 1, BAD_DATA_TYPE}, {CDF_INT8, 1, BAD_DATA_TYPE},
                        {CDF_EPOCH16, 1, BAD_DATA_TYPE},     {3, 1, BAD_DATA_TYPE},
                        {CDF_INT4, 2, BAD_NUM_ELEMS},        {CDF_INT4, 0, BAD_NUM_ELEMS}};
  for (const Case &c : cases) EXPECT_EQ(c.expected, CreateR("x", c.type, c.elems, -1, varys, &num)) << c.type;
  EXPECT_EQ(BAD_NUM_DIMS, CreateZ("x", CDF_INT4, 1, 11, sizes, -1, varys11, &num));
  EXPECT_EQ(BAD_DIM_SIZE, CreateZ("x", CDF_INT4, 1, 1, zero, -1, varys, &num));
  EXPECT_EQ(BAD_VAR_NAME, CreateR("", CDF_INT4, 1, -1, varys, &num));
  // Type and count words count by their low 32 bits: 2^32 + 4 is CDF_INT4.
  EXPECT_EQ(CDF_OK, CreateR("low", (1L << 32) + CDF_INT4, (1L << 32) + 1, -1, varys, &num));
  long type = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_RVAR_DATATYPE, &type, FN_END));
  EXPECT_EQ(CDF_INT4, type);
  EXPECT_EQ(CDF_OK, CreateR("text", CDF_CHAR, 10, -1, varys, &num));
  const std::string longName(65, 'n');
  EXPECT_EQ(VAR_NAME_TRUNC, CreateR(longName.c_str(), CDF_INT4, 1, -1, varys, &num));
  EXPECT_EQ(VAR_EXISTS, CreateZ(longName.substr(0, 64).c_str(), CDF_INT4, 1, 0, nullptr, -1, nullptr, &num));
  char name[CDF_VAR_NAME_LEN256 + 1] = {0};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 2L, FN_GET, IT_RVAR_NAME, name, FN_END));
  EXPECT_EQ(longName.substr(0, 64), name);
  // Nothing refused reached the file: three rVariables.
  long count = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_NUM_RVARS, &count, FN_END));
  EXPECT_EQ(3, count);
}

// zMode 1 counts the rVariables first; rVariables cannot be created in it. The 21st
// variable of a list grows its table from 20 to 40 slots.
TEST_F(LegacyCreateVar, ZModeNumberingAndTableGrowth) {
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, Create("zmode", {}, &id));
  auto *cdf = static_cast<OpenCDF *>(id);
  long num = -1;
  for (const char *name : {"a", "b", "c"}) ASSERT_EQ(CDF_OK, CreateR(name, CDF_INT2, 1, -1, nullptr, &num));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CreateR("d", CDF_INT2, 1, -1, nullptr, &num));
  EXPECT_EQ(CDF_OK, CreateZ("z0", CDF_INT2, 1, 0, nullptr, -1, nullptr, &num));
  EXPECT_EQ(3, num);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 0L, FN_END));
  for (int i = 1; i < 20; ++i)
    ASSERT_EQ(CDF_OK, CreateZ(("z" + std::to_string(i)).c_str(), CDF_INT2, 1, 0, nullptr, -1, nullptr, &num));
  EXPECT_EQ(20, cdf->zVarSlots);
  ASSERT_EQ(CDF_OK, CreateZ("z20", CDF_INT2, 1, 0, nullptr, -1, nullptr, &num));
  EXPECT_EQ(20, num);
  EXPECT_EQ(40, cdf->zVarSlots);
  ASSERT_EQ(CDF_OK, Close());
  // Every link holds: each variable is found by name after a reopen, with its number.
  CDFsetValidate(1);
  ASSERT_EQ(CDF_OK, Open("zmode"));
  for (int i = 0; i <= 20; ++i) {
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR_EXISTS, ("z" + std::to_string(i)).c_str(), FN_END));
    long found = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, ("z" + std::to_string(i)).c_str(), FN_CONFIRM, IT_ZVAR,
                                 &found, FN_END));
    EXPECT_EQ(i, found);
  }
}

}  // namespace
}  // namespace cdf::test
