// The variable facts of the legacy get handler on byte-table files: the description of
// the current variable, zMode refusals and numbering, pad values, index statistics,
// record counts and allocated runs. Expected values follow from the records laid out
// below (tests/legacy/legacy_values_fixture.h gives the VDR layout).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ops/dispatch/cdflib.h"
#include "tests/legacy/legacy_values_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

// Makes zVariable n (at vdr) the current variable as select leaves it.
void SelectZ(OpenCDF *c, std::int32_t n, std::int64_t vdr) {
  c->curZvarNum = n;
  c->curZvarVdr32 = static_cast<std::int32_t>(vdr);
}

long GetLong(long item, CDFstatus expect = CDF_OK) {
  long out = -777;
  EXPECT_EQ(CallCDFlib(FN_GET, item, &out, FN_END), expect) << ItemName(item);
  return out;
}

// Variable a: INT4 [2] records 0-9 in two blocks (0-4, 5-9), MaxRec 9, a stored pad;
// variable b: CHAR x 3, no record variance, no pad, blocking factor 7 as stored.
class LegacyVarFacts : public ::testing::Test {
 protected:
  LegacyVarFacts() : file_(NETWORK_ENCODING) {
    LegacyVar a;
    a.dims = {2};
    a.maxRec = 9;
    a.flags = 1 | 2;
    a.pad = {0xff, 0xff, 0xff, 0xfe};  // struct.pack('>i', -2)
    a.sparse = 0;
    file_.AddVar(a);
    const std::int64_t b1 = file_.AddVvr(std::vector<unsigned char>(5 * 8, 1));
    const std::int64_t b2 = file_.AddVvr(std::vector<unsigned char>(5 * 8, 2));
    file_.Index(0, {{0, 4, b1}, {5, 9, b2}}, 4);
    LegacyVar b;
    b.dataType = CDF_CHAR;
    b.numElems = 3;
    b.flags = 0;
    b.blocking = 7;
    b.maxRec = 0;
    file_.AddVar(b);
    cdf_ = std::make_unique<LegacyCdf>(file_);
  }
  OpenCDF *c() { return cdf_->cdf(); }
  LegacyFile file_;
  std::unique_ptr<LegacyCdf> cdf_;
};

TEST_F(LegacyVarFacts, DescriptionOfTheCurrentVariable) {
  EXPECT_EQ(GetLong(IT_ZVAR_MAX_REC, NO_VAR_SELECTED), -777);
  SelectZ(c(), 0, file_.vdr(0));
  const struct {
    long item, expected;
  } cases[] = {
      {IT_ZVAR_DATATYPE, CDF_INT4},  {IT_ZVAR_NUM_ELEMS, 1},       {IT_ZVAR_MAX_REC, 9},
      {IT_ZVAR_REC_VARY, VARY},      {IT_ZVAR_NUM_DIMS, 1},        {IT_ZVAR_BLOCKING_FACTOR, 0},
      {IT_ZVAR_SPARSE_RECORDS, 0},   {IT_ZVAR_NUM_INDEX_RECORDS, 1}, {IT_ZVAR_NUM_INDEX_ENTRIES, 2},
      {IT_ZVAR_NUM_INDEX_LEVELS, 1}, {IT_ZVAR_MAX_ALLOC_REC, 9},   {IT_ZVAR_NUM_RECS_ALLOC, 10},
      {IT_ZVAR_NUM_RECS_WRITTEN, 10}, {IT_ZVARS_MAX_REC, 9},
  };
  for (const auto &k : cases) EXPECT_EQ(GetLong(k.item), k.expected) << ItemName(k.item);
  char name[80];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NAME, name, FN_END), CDF_OK);
  EXPECT_STREQ(name, "a");
  long sizes[2] = {0, 0};
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_DIM_SIZES, sizes, FN_END), CDF_OK);
  EXPECT_EQ(sizes[0], 2);
  EXPECT_EQ(sizes[1], 0);
  // A stored pad comes back in the decoding: big-endian -2 read on this host.
  std::int32_t pad = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_PAD_VALUE, &pad, FN_END), CDF_OK);
  EXPECT_EQ(pad, -2);
  long type = -1, parms[5] = {9, 9, 9, 9, 9}, pct = -1;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_COMPRESSION, &type, parms, &pct, FN_END), CDF_OK);
  EXPECT_EQ(type, COMPRESSION_NONE);
  EXPECT_EQ(pct, 100);
  EXPECT_EQ(parms[0], 9);

  // The blocking factor as stored; a character variable without a pad: one blank and NULs.
  SelectZ(c(), 1, file_.vdr(1));
  EXPECT_EQ(GetLong(IT_ZVAR_BLOCKING_FACTOR), 7);
  EXPECT_EQ(GetLong(IT_ZVAR_REC_VARY), NOVARY);
  char text[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_PAD_VALUE, text, FN_END), NO_PADVALUE_SPECIFIED);
  EXPECT_EQ(std::memcmp(text, " \0\0x", 4), 0);
}

TEST_F(LegacyVarFacts, ZModeRefusalsAndNumbers) {
  SelectZ(c(), 0, file_.vdr(0));
  long number = -1;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NUMBER, "b", &number, FN_END), CDF_OK);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NUMBER, "b", &number, FN_END), NO_SUCH_VAR);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NUMBER, "none", &number, FN_END), NO_SUCH_VAR);
  c()->zMode = 1;
  char name[80] = {0};
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NAME, name, FN_END), ILLEGAL_IN_zMODE);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_NUMBER, "b", &number, FN_END), ILLEGAL_IN_zMODE);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NUMBER, "b", &number, FN_END), CDF_OK);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(GetLong(IT_RVARS_MAX_REC), -1);
  c()->zMode = 0;
}

TEST_F(LegacyVarFacts, AllocatedRecordsAndRuns) {
  SelectZ(c(), 0, file_.vdr(0));
  const struct {
    long item, record;
    CDFstatus status;
    long expected;
  } cases[] = {
      {IT_ZVAR_ALLOC_RUN_LAST, 3, CDF_OK, 9},   {IT_ZVAR_ALLOC_RUN_LAST, 12, NO_SUCH_RECORD, -777},
      {IT_ZVAR_NEXT_ALLOC_REC, 7, CDF_OK, 7},   {IT_ZVAR_NEXT_ALLOC_REC, 10, NO_SUCH_RECORD, -777},
      {IT_ZVAR_NEXT_ALLOC_REC, -1, BAD_REC_NUM, -777},
  };
  for (const auto &k : cases) {
    long out = -777;
    EXPECT_EQ(CallCDFlib(FN_GET, k.item, k.record, &out, FN_END), k.status) << ItemName(k.item) << " " << k.record;
    EXPECT_EQ(out, k.expected) << ItemName(k.item) << " " << k.record;
  }
  // Outputs that may be null are skipped.
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_NUM_RECS_ALLOC, static_cast<long *>(nullptr), FN_END), CDF_OK);
}

}  // namespace
}  // namespace cdf::test
