// The variable items of the get handler that report facts, over the byte-table file:
// rVariable "rVar" (CDF_DOUBLE, rDimensions 3 x 4 varying T F, records 0 to 4 in one
// value record, pad 1.5) and zVariable "zVar" (4 CDF_CHAR elements, dimensions
// 2 x 3 x 5 varying T T F, no records, pad "ab").
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/ops/inquiry_fixture.h"

namespace cdf::test {
namespace {

TEST(GetVar, DescriptionOfZVariable) {
  InquiryFile f;
  long v = 0;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_DATATYPE, &v, FN_END), NO_VAR_SELECTED);
  f.SelectZVar(0, kZVdrAt);
  char name[V3_NAME_LENGTH + 1];
  long type = 0, elems = 0, dims = 0, sizes[10] = {0}, varys[10] = {0}, recVary = 7, maxRec = 0, bf = -1, sparse = -1;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NAME, name, IT_ZVAR_DATATYPE, &type, IT_ZVAR_NUM_ELEMS, &elems,
                       IT_ZVAR_NUM_DIMS, &dims, IT_ZVAR_DIM_SIZES, sizes, IT_ZVAR_DIM_VARYS, varys,
                       IT_ZVAR_REC_VARY, &recVary, IT_ZVAR_MAX_REC, &maxRec, IT_ZVAR_BLOCKING_FACTOR, &bf,
                       IT_ZVAR_SPARSE_RECORDS, &sparse, FN_END),
            CDF_OK);
  EXPECT_STREQ(name, "zVar");
  EXPECT_EQ(type, CDF_CHAR);
  EXPECT_EQ(elems, 4);
  EXPECT_EQ(dims, 3);
  EXPECT_EQ(sizes[0], 2);
  EXPECT_EQ(sizes[1], 3);
  EXPECT_EQ(sizes[2], 5);
  EXPECT_EQ(varys[0], VARY);
  EXPECT_EQ(varys[1], VARY);
  EXPECT_EQ(varys[2], NOVARY);
  EXPECT_EQ(recVary, NOVARY);
  EXPECT_EQ(maxRec, -1);
  EXPECT_EQ(bf, 0);
  EXPECT_EQ(sparse, NO_SPARSERECORDS);
  // Null outs of the dimension items receive nothing.
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NUM_DIMS, nullptr, IT_ZVAR_DIM_SIZES, nullptr, FN_END), CDF_OK);
  char pad[4] = {0};
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_PAD_VALUE, pad, FN_END), CDF_OK);
  EXPECT_EQ(std::memcmp(pad, "ab\0\0", 4), 0);
  long ctype = -1, parms[5] = {9, 9, 9, 9, 9}, pct = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_COMPRESSION, &ctype, parms, &pct, FN_END), CDF_OK);
  EXPECT_EQ(ctype, 0);
  EXPECT_EQ(pct, 100);
  EXPECT_EQ(parms[0], 9);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_SPARSE_ARRAYS, &ctype, parms, &pct, FN_END), CDF_OK);
  EXPECT_EQ(ctype, 0);
  EXPECT_EQ(pct, 100);
  long written = -1, alloc = -1, vxrs = -1;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NUM_RECS_WRITTEN, &written, IT_ZVAR_NUM_RECS_ALLOC, &alloc,
                       IT_ZVAR_NUM_INDEX_RECORDS, &vxrs, FN_END),
            CDF_OK);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(alloc, 0);
  EXPECT_EQ(vxrs, 0);
}

TEST(GetVar, PadValueDefaultsFillEveryElement) {
  InquiryFile f;
  f.SelectZVar(0, kZVdrAt);
  const std::int32_t noPad = 0;
  ASSERT_EQ(WriteVDR64(f.cdf(), f.cdf()->workFile, kZVdrAt, 1, SEL_VDR_FLAGS, &noPad, SEL_END), CDF_OK);
  unsigned char pad[4];
  std::memset(pad, 0xAA, sizeof pad);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_PAD_VALUE, pad, FN_END), NO_PADVALUE_SPECIFIED);
  // The default pad of 4 CDF_CHAR elements: a blank and three NULs, every byte written.
  const unsigned char expected[4] = {' ', 0, 0, 0};
  EXPECT_EQ(std::memcmp(pad, expected, 4), 0);
}

TEST(GetVar, RVariableRecordsAndIndex) {
  InquiryFile f;
  f.SelectRVar(0, kRVdrAt);
  long type = 0, maxRec = 0, maxAlloc = 0, vxrs = 0, entries = 0, levels = 0, written = 0, alloc = 0, varys[2] = {0};
  double pad = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_RVAR_DATATYPE, &type, IT_RVAR_MAX_REC, &maxRec, IT_RVAR_MAX_ALLOC_REC, &maxAlloc,
                       IT_RVAR_NUM_INDEX_RECORDS, &vxrs, IT_RVAR_NUM_INDEX_ENTRIES, &entries,
                       IT_RVAR_NUM_INDEX_LEVELS, &levels, IT_RVAR_NUM_RECS_WRITTEN, &written, IT_RVAR_NUM_RECS_ALLOC,
                       &alloc, IT_RVAR_PAD_VALUE, &pad, IT_RVAR_DIM_VARYS, varys, FN_END),
            CDF_OK);
  EXPECT_EQ(type, CDF_DOUBLE);
  EXPECT_EQ(maxRec, 4);
  EXPECT_EQ(maxAlloc, 4);
  EXPECT_EQ(vxrs, 1);
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(levels, 1);
  EXPECT_EQ(written, 5);
  EXPECT_EQ(alloc, 5);
  EXPECT_EQ(pad, 1.5);
  EXPECT_EQ(varys[0], VARY);
  EXPECT_EQ(varys[1], NOVARY);
  struct Case {
    long item, record;
    CDFstatus status;
    long answer;
  } cases[] = {
      {IT_RVAR_NEXT_ALLOC_REC, 2, CDF_OK, 2},   {IT_RVAR_NEXT_ALLOC_REC, 5, NO_SUCH_RECORD, 0},
      {IT_RVAR_NEXT_ALLOC_REC, -1, BAD_REC_NUM, 0}, {IT_RVAR_ALLOC_RUN_LAST, 2, CDF_OK, 4},
      {IT_RVAR_ALLOC_RUN_LAST, 9, NO_SUCH_RECORD, 0},
  };
  for (const Case &c : cases) {
    long answer = 0;
    EXPECT_EQ(CallCDFlib(FN_GET, c.item, c.record, &answer, FN_END), c.status) << c.item << " " << c.record;
    if (c.status == CDF_OK) {
      EXPECT_EQ(answer, c.answer);
    }
  }
  // A multi-file CDF has no index.
  f.cdf()->singleFile = 0;
  vxrs = -1;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NUM_INDEX_RECORDS, &vxrs, FN_END), MULTI_FILE_FORMAT);
  EXPECT_EQ(vxrs, 0);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NUM_RECS_WRITTEN, &written, FN_END), CDF_OK);
  EXPECT_EQ(written, 5);
  f.cdf()->singleFile = 1;
}

TEST(GetVar, CompressedVariable) {
  // The rVariable made compressed: its VDR points at the file's CPR (GZIP, level 6) and
  // its one index entry (records 0 to 4) at the file's CVVR of 28 bytes. Percentage:
  // (28 - 24) * 100 / (5 records * 3 values * 8 bytes) + 0.5, truncated: 3.
  InquiryFile f;
  f.SelectRVar(0, kRVdrAt);
  constexpr std::int64_t kCprAt = 1781, kCvvrAt = 1865, kVxrAt = 1589;
  const std::int32_t flags = VDR_FLAG_RECORD_VARIES | VDR_FLAG_PAD_VALUE | VDR_FLAG_COMPRESSED;
  std::int64_t cpr = kCprAt;
  ASSERT_EQ(WriteVDR64(f.cdf(), f.cdf()->workFile, kRVdrAt, 0, SEL_VDR_FLAGS, &flags, SEL_VDR_CPR_SPR_OFFSET, &cpr,
                       SEL_END),
            CDF_OK);
  std::int64_t offsets[MAX_VXR_ENTRIES] = {kCvvrAt, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  ASSERT_EQ(WriteVXR64(f.cdf()->workFile, kVxrAt, SEL_VXR_OFFSETS, offsets, SEL_END), CDF_OK);
  long type = -1, parms[5] = {0}, pct = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_RVAR_COMPRESSION, &type, parms, &pct, FN_END), CDF_OK);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(parms[0], 6);
  EXPECT_EQ(pct, 3);
}

TEST(GetVar, StagedRecordsCountAsWrittenAndAllocated) {
  // Compressed rVariable: records 0 to 4 in the file, 5 to 9 only in its staged block
  // (no place in the file yet), maximum record 9.
  InquiryFile f;
  f.SelectRVar(0, kRVdrAt);
  const std::int32_t flags = VDR_FLAG_RECORD_VARIES | VDR_FLAG_PAD_VALUE | VDR_FLAG_COMPRESSED, maxRec = 9;
  ASSERT_EQ(WriteVDR64(f.cdf(), f.cdf()->workFile, kRVdrAt, 0, SEL_VDR_FLAGS, &flags, SEL_VDR_MAX_REC, &maxRec,
                       SEL_END),
            CDF_OK);
  Var *var = NewVar();
  Var *table[1] = {var};
  f.cdf()->rVarTable = table;
  f.cdf()->rVarSlots = 1;
  var->stageAreaOffset64 = 0;
  var->stageFirstRecord = 5;
  var->stageLastRecord = 9;
  long written = 0, maxAlloc = 0;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NUM_RECS_WRITTEN, &written, IT_RVAR_MAX_ALLOC_REC, &maxAlloc, FN_END), CDF_OK);
  EXPECT_EQ(written, 10);
  EXPECT_EQ(maxAlloc, 9);
  // Once the block has a place in the file it is counted by the index only.
  var->stageBlockOffset64 = 4096;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NUM_RECS_WRITTEN, &written, FN_END), CDF_OK);
  EXPECT_EQ(written, 5);
  f.cdf()->rVarTable = nullptr;
  f.cdf()->rVarSlots = 0;
  FreeVar(var);
}

TEST(GetVar, ZModeMapping) {
  InquiryFile f;
  long v = 0;
  char name[V3_NAME_LENGTH + 1];
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NUMBER, "zVar", &v, FN_END), CDF_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NUMBER, "zVar", &v, FN_END), NO_SUCH_VAR);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVARS_MAX_REC, &v, FN_END), CDF_OK);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVARS_MAX_REC, &v, FN_END), CDF_OK);
  EXPECT_EQ(v, -1);
  f.cdf()->zMode = 1;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NUMBER, "zVar", &v, FN_END), CDF_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NUMBER, "rVar", &v, FN_END), ILLEGAL_IN_zMODE);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVARS_MAX_REC, &v, FN_END), CDF_OK);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVARS_MAX_REC, &v, FN_END), CDF_OK);
  EXPECT_EQ(v, 4);
  // zVariable 0 of zMode 1 is the rVariable, with all its rDimensions; in zMode 2 only
  // the varying one.
  f.SelectZVar(0, kRVdrAt);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NAME, name, FN_END), ILLEGAL_IN_zMODE);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NAME, name, IT_ZVAR_NUM_DIMS, &v, FN_END), CDF_OK);
  EXPECT_STREQ(name, "rVar");
  EXPECT_EQ(v, 2);
  f.cdf()->zMode = 2;
  long sizes[10] = {0};
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NUM_DIMS, &v, IT_ZVAR_DIM_SIZES, sizes, FN_END), CDF_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(sizes[0], 3);
  long dims = 0, dimSizes[10] = {0};
  ASSERT_EQ(CallCDFlib(FN_GET, IT_RVARS_NUM_DIMS, &dims, IT_RVARS_DIM_SIZES, dimSizes, FN_END), CDF_OK);
  EXPECT_EQ(dims, 2);
  EXPECT_EQ(dimSizes[1], 4);
}

// The hyper items are served here (their values are tested with the hyper walk).
TEST(GetVar, HyperItemsAreServed) {
  InquiryFile f;
  f.SelectZVar(0, kZVdrAt);
  char buffer[64];
  EXPECT_NE(CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, buffer, FN_END), UNSUPPORTED_OPERATION);
}

}  // namespace
}  // namespace cdf::test
