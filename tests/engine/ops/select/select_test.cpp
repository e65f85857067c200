// Select, with confirm reading back what it set: the current CDF and status, the
// modes, variables in every zMode, the record and dimension selections, sequential
// positions, attributes and entries, cache sizes, the scratch directory and reserve
// percentages.
#include <cstring>

#include "tests/engine/ops/lifecycle_fixture.h"
#include "engine/records/record_format.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf::test {
namespace {

// These tests run CDFlib calls against one real CDF, which SetUp creates anew for each of them. A
// selection stays in the current CDF from one call to the next, and the items within a call run
// from left to right, so most checks depend on the calls before them. A typical test selects a
// value, tries bad ones, then confirms which value survived. Creating another CDF makes that one
// current, so the calls that follow, the close included, go to it and not to id_.
class SelectTest : public LifecycleTest {
 protected:
  // A current CDF with 2 rDimensions {2, 3}, 2 rVariables and 3 zVariables.
  void SetUp() override {
    LifecycleTest::SetUp();
    id_ = Create("sel", {2, 3});
    ASSERT_NE(nullptr, id_);
    long num = 0, varys[2] = {VARY, VARY}, dims[2] = {4, 5};
    for (const char *name : {"r0", "r1"})
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, name, CDF_INT4, 1L, VARY, varys, &num, FN_END));
    for (const char *name : {"z0", "z1", "z2"})
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, name, CDF_INT2, 1L, 2L, dims, VARY, varys, &num, FN_END));
    // Attributes are numbered in creation order: G is 0 and V is 1, which later tests use as plain
    // numbers.
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &num, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "V", VARIABLE_SCOPE, &num, FN_END));
  }
  OpenCDF *Record() const { return static_cast<OpenCDF *>(id_); }
  CDFid id_ = nullptr;
};

TEST_F(SelectTest, CurrentCdfAndStatus) {
  CDFid id = nullptr;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, nullptr, FN_CONFIRM, IT_CDF, &id, FN_END));
  EXPECT_EQ(nullptr, id);
  EXPECT_EQ(NO_CDF_SELECTED, CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, id_, FN_CONFIRM, IT_CDF, &id, IT_CDF_CHECK, FN_END));
  EXPECT_EQ(id_, id);
  long status = 0;
  // The selected status is only stored: the call itself returns CDF_OK, and the confirm reads
  // NO_SUCH_VAR back.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_STATUS, NO_SUCH_VAR, FN_CONFIRM, IT_STATUS, &status, FN_END));
  EXPECT_EQ(NO_SUCH_VAR, status);
  // The address of an int is no open CDF. The name read afterwards shows that the refused select
  // left "sel" current.
  int local = 0;
  EXPECT_EQ(BAD_CDF_ID, CallCDFlib(FN_SELECT, IT_CDF, &local, FN_END));
  char name[CDF_PATHNAME_LEN + 1] = {0};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_NAME, name, FN_END));
  EXPECT_EQ(Path("sel"), name);
}

TEST_F(SelectTest, Modes) {
  // The order of the cases matters: NETWORK_DECODING is accepted before 10 and 99 are refused, so
  // confirming it below shows that a refused value does not replace the one in force. For the
  // negative zero mode the refused 2 comes first, then the accepted -1.
  struct Case {
    long item, value;
    CDFstatus expected;
  } cases[] = {
      {IT_CDF_DECODING, NETWORK_DECODING, CDF_OK}, {IT_CDF_DECODING, 10, BAD_DECODING},
      {IT_CDF_DECODING, 99, BAD_DECODING},         {IT_CDF_ZMODE, 3, BAD_zMODE},
      {IT_CDF_ZMODE, -1, BAD_zMODE},               {IT_CDF_NEG_ZERO_MODE, 2, BAD_NEGtoPOSfp0_MODE},
      {IT_CDF_NEG_ZERO_MODE, -1, CDF_OK},          {IT_CDF_READ_ONLY_MODE, 1, BAD_READONLY_MODE},
  };
  for (const Case &c : cases) EXPECT_EQ(c.expected, CallCDFlib(FN_SELECT, c.item, c.value, FN_END)) << c.item;
  long decoding = 0, negZero = 0, readOnly = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_DECODING, &decoding, IT_CDF_NEG_ZERO_MODE, &negZero,
                               IT_CDF_READ_ONLY_MODE, &readOnly, FN_END));
  EXPECT_EQ(NETWORK_DECODING, decoding);
  EXPECT_EQ(-1, negZero);
  // Read-only mode on a file open for writing has no effect.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, READONLY_MODE_ON, FN_CONFIRM,
                               IT_CDF_READ_ONLY_MODE, &readOnly, FN_END));
  EXPECT_EQ(0, readOnly);
}

TEST_F(SelectTest, ReadOnlyModeAfterOpenLoadsTheDescriptors) {
  // The CDF from SetUp is open for writing, where the mode has no effect, so it is closed and
  // opened again before the mode is turned on.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("sel").c_str(), &id, FN_END));
  long mode = 0, n = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, READONLY_MODE_ON, FN_CONFIRM,
                               IT_CDF_READ_ONLY_MODE, &mode, FN_END));
  EXPECT_EQ(-1, mode);
  auto *r = static_cast<OpenCDF *>(id);
  // The cached descriptor copy exists only while the mode is on: it is there after the select, and
  // turning the mode off below sets the pointer back to null.
  EXPECT_NE(nullptr, r->workFile->metadata.gdrCopy64);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_NUM_ATTRS, &n, FN_END));
  EXPECT_EQ(2, n);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, READONLY_MODE_OFF, FN_END));
  EXPECT_EQ(nullptr, r->workFile->metadata.gdrCopy64);
  // The handle from SetUp was closed above, so id_ takes the reopened one.
  id_ = id;
}

TEST_F(SelectTest, VariablesInZModeZeroAndOne) {
  long current = -1;
  // Both kinds are selected in one call and IT_RVAR still reads 1, so in zMode 0 selecting a
  // zVariable does not disturb the current rVariable.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 1L, IT_ZVAR, 2L, FN_CONFIRM, IT_RVAR, &current, FN_END));
  EXPECT_EQ(1, current);
  // The valid numbers are 0 to 1 for rVariables and 0 to 2 for zVariables. The first number past
  // the end gives NO_SUCH_VAR, while a negative one is BAD_VAR_NUM.
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_RVAR, 2L, FN_END));
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_ZVAR, 3L, FN_END));
  EXPECT_EQ(BAD_VAR_NUM, CallCDFlib(FN_SELECT, IT_ZVAR, -1L, FN_END));
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "r0", FN_END)) << "an rVariable in zMode 0";
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "Z0", FN_END)) << "names keep their case";
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "z", FN_END)) << "a prefix is not a name";
  // Trailing blanks are not part of a name, so "z1  " finds z1.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "z1  ", FN_CONFIRM, IT_ZVAR, &current, FN_END));
  EXPECT_EQ(1, current);
  // zMode 1: the rVariables are numbered first.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_END));
  // The one list is r0 = 0, r1 = 1, z0 = 2, z1 = 3, z2 = 4. Number 3 is therefore z1, curZvarNum
  // keeps the number in that list and not 1, and 5 is the first number past the end.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 3L, FN_CONFIRM, IT_ZVAR, &current, FN_END));
  EXPECT_EQ(3, current);
  EXPECT_EQ(Record()->curZvarNum, 3);
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_ZVAR, 5L, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_END));
  // Names are now looked up among both kinds, and the result is the number in the joint list: r1
  // is 1, and z2 is 2 rVariables + 2 = 4.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "r1", FN_CONFIRM, IT_ZVAR, &current, FN_END));
  EXPECT_EQ(1, current);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "z2", FN_CONFIRM, IT_ZVAR, &current, FN_END));
  EXPECT_EQ(4, current);
}

TEST_F(SelectTest, RVariableSelections) {
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVARS_REC_COUNT, 0L, FN_END)) << "0 is accepted for rVariables";
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_SELECT, IT_RVARS_REC_NUMBER, -1L, FN_END));
  EXPECT_EQ(BAD_REC_INTERVAL, CallCDFlib(FN_SELECT, IT_RVARS_REC_INTERVAL, 0L, FN_END));
  // The rDimensions are {2, 3}, so {1, 2} holds the highest valid indices, and {1, 3} is wrong
  // only in its second place.
  long good[2] = {1, 2}, bad[2] = {1, 3}, out[2] = {0, 0}, n = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVARS_REC_NUMBER, 7L, IT_RVARS_DIM_INDICES, good, FN_END));
  // The indices go back to zero so that the partial store can be seen: after {1, 2}, a 1 in the
  // first place would prove nothing.
  long zero[2] = {0, 0};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVARS_DIM_INDICES, zero, FN_END));
  EXPECT_EQ(BAD_DIM_INDEX, CallCDFlib(FN_SELECT, IT_RVARS_DIM_INDICES, bad, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_RVARS_DIM_INDICES, out, IT_RVARS_REC_NUMBER, &n, FN_END));
  EXPECT_EQ(1, out[0]) << "the dimension before the bad one is stored";
  EXPECT_EQ(0, out[1]);
  EXPECT_EQ(7, n);
  // The 2 is valid for the first dimension, so it is the 0 in the second that makes this array
  // bad, both as counts and as intervals.
  long counts[2] = {2, 0};
  EXPECT_EQ(BAD_DIM_COUNT, CallCDFlib(FN_SELECT, IT_RVARS_DIM_COUNTS, counts, FN_END));
  EXPECT_EQ(BAD_DIM_INTERVAL, CallCDFlib(FN_SELECT, IT_RVARS_DIM_INTERVALS, counts, FN_END));
}

TEST_F(SelectTest, NoRVariablesIsInformational) {
  // This second CDF becomes the current one. It has an rDimension but no variables, so the record
  // number items answer NO_VARS_IN_CDF, yet the selected 4 is stored and read back.
  ASSERT_NE(nullptr, Create("empty", {2}));
  long out = -1;
  EXPECT_EQ(NO_VARS_IN_CDF, CallCDFlib(FN_SELECT, IT_RVARS_REC_NUMBER, 4L, FN_END));
  EXPECT_EQ(NO_VARS_IN_CDF, CallCDFlib(FN_CONFIRM, IT_RVARS_REC_NUMBER, &out, FN_END));
  EXPECT_EQ(4, out) << "the value is still set";
  EXPECT_EQ(NO_VARS_IN_CDF, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 4L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

TEST_F(SelectTest, ZVariableSelectionsAndSequentialPositions) {
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_END));
  // Unlike IT_RVARS_REC_COUNT, which accepts 0, the count of a single zVariable must be at least
  // 1.
  EXPECT_EQ(BAD_REC_COUNT, CallCDFlib(FN_SELECT, IT_ZVAR_REC_COUNT, 0L, FN_END));
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, -1L, FN_END));
  // The zDimensions are {4, 5}, so {3, 4} is the last value of a record. The bad array fails in
  // its first dimension, before anything is stored, which is why the confirm still reads 3 and 4.
  long idx[2] = {3, 4}, bad[2] = {4, 0}, out[2] = {0, 0}, rec = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 9L, IT_ZVAR_DIM_INDICES, idx, FN_END));
  EXPECT_EQ(BAD_DIM_INDEX, CallCDFlib(FN_SELECT, IT_ZVAR_DIM_INDICES, bad, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR_REC_NUMBER, &rec, IT_ZVAR_DIM_INDICES, out, FN_END));
  EXPECT_EQ(9, rec);
  EXPECT_EQ(3, out[0]);
  EXPECT_EQ(4, out[1]);
  long counts[2] = {0, 0};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR_DIM_COUNTS, counts, FN_END));
  EXPECT_EQ(4, counts[0]) << "whole dimensions at first";
  EXPECT_EQ(5, counts[1]);
  // Sequential position: record 2, indices (3, 1) of a 4 x 5 record, row major.
  long at[2] = {3, 1};
  // Counted from 0, this is value 2 * 20 + 3 * 5 + 1 = 56 of the variable, and the confirm has to
  // turn it back into record 2 and indices (3, 1).
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, 2L, at, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR_SEQ_POSITION, &rec, out, FN_END));
  EXPECT_EQ(2, rec);
  EXPECT_EQ(3, out[0]);
  EXPECT_EQ(1, out[1]);
  // The second index equals the dimension size of 5, one past the last valid index.
  long outside[2] = {3, 5};
  EXPECT_EQ(BAD_DIM_INDEX, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, 2L, outside, FN_END));
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, -2L, at, FN_END));
}

TEST_F(SelectTest, AttributesAndEntries) {
  long num = -1;
  EXPECT_EQ(BAD_ATTR_NUM, CallCDFlib(FN_SELECT, IT_ATTR, -1L, FN_END));
  EXPECT_EQ(NO_SUCH_ATTR, CallCDFlib(FN_SELECT, IT_ATTR, 2L, FN_END));
  EXPECT_EQ(NO_SUCH_ATTR, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "g", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "G", FN_CONFIRM, IT_ATTR, &num, FN_END));
  EXPECT_EQ(0, num);
  // Selecting an attribute does not select an entry, so there is no entry number to confirm yet.
  EXPECT_EQ(NO_ENTRY_SELECTED, CallCDFlib(FN_CONFIRM, IT_GENTRY, &num, FN_END));
  EXPECT_EQ(BAD_ENTRY_NUM, CallCDFlib(FN_SELECT, IT_GENTRY, -1L, FN_END));
  // An entry number can be selected before the entry exists, as a put needs. The confirm only
  // returns the number; the two existence items that follow report that G has no entry 4.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 4L, FN_CONFIRM, IT_GENTRY, &num, FN_END));
  EXPECT_EQ(4, num);
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_CONFIRM, IT_GENTRY_CURRENT_EXISTS, FN_END));
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_CONFIRM, IT_GENTRY_EXISTS, 4L, FN_END));
  // G is still current, and its global scope rules out zEntries before any entry is looked for.
  EXPECT_EQ(ILLEGAL_FOR_SCOPE, CallCDFlib(FN_CONFIRM, IT_ZENTRY_EXISTS, 0L, FN_END));
  // The entry number selected is the number of the named variable, 2 for z2. This works although
  // the current attribute is global, because only the number is set here. In zMode 0, r0 is not
  // found as a zVariable.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY_BY_VAR_NAME, "z2", FN_CONFIRM, IT_ZENTRY, &num, FN_END));
  EXPECT_EQ(2, num);
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_ZENTRY_BY_VAR_NAME, "r0", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RENTRY_BY_VAR_NAME, "r1", FN_CONFIRM, IT_RENTRY, &num, FN_END));
  EXPECT_EQ(1, num) << "gEntry and rEntry share one slot";
  // With V current the scopes turn round: gEntries are illegal, while a zEntry is allowed and
  // merely missing.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, 1L, FN_END));
  EXPECT_EQ(ILLEGAL_FOR_SCOPE, CallCDFlib(FN_CONFIRM, IT_GENTRY_EXISTS, 0L, FN_END));
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_CONFIRM, IT_ZENTRY_EXISTS, 0L, FN_END));
  // In zMode 2 the rEntry items are refused outright, even though V has variable scope.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 2L, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_CONFIRM, IT_RENTRY_EXISTS, 0L, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_SELECT, IT_RENTRY, 0L, FN_END));
}

TEST_F(SelectTest, CacheSizes) {
  long size = 0;
  EXPECT_EQ(BAD_CACHE_SIZE, CallCDFlib(FN_SELECT, IT_CDF_CACHE_SIZE, -1L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_CACHE_SIZE, 500L, FN_END));
  // A size of 0 asks for the default, which raises a smaller cache to 300 pages but does not
  // shrink a larger one: 500 stays 500 here, and the 10 selected next becomes 300.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_CACHE_SIZE, 0L, FN_CONFIRM, IT_CDF_CACHE_SIZE, &size, FN_END));
  EXPECT_EQ(500, size) << "0 keeps a single-file cache above 300";
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_CACHE_SIZE, 10L, IT_CDF_CACHE_SIZE, 0L, FN_CONFIRM,
                               IT_CDF_CACHE_SIZE, &size, FN_END));
  EXPECT_EQ(300, size);
  // The size a compressed file starts with keeps its floor.
  Record()->workFileCache = kCompressedCachePages;
  EXPECT_EQ(CACHESIZE_TOO_SMALL, CallCDFlib(FN_SELECT, IT_CDF_CACHE_SIZE, 1000L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_CACHE_SIZE, &size, FN_END));
  EXPECT_EQ(kCompressedCachePages, size);
  EXPECT_EQ(SINGLE_FILE_FORMAT, CallCDFlib(FN_SELECT, IT_ZVARS_CACHE_SIZE, 5L, FN_END));
  EXPECT_EQ(SINGLE_FILE_FORMAT, CallCDFlib(FN_SELECT, IT_ZVAR_CACHE_SIZE, 5L, FN_END));
  // The CDF is single-file here too, so getting BAD_CACHE_SIZE shows that the value is checked
  // before the file format.
  EXPECT_EQ(BAD_CACHE_SIZE, CallCDFlib(FN_SELECT, IT_RVAR_CACHE_SIZE, -5L, FN_END));
  // For the stage cache 0 again means the default, kStageCachePages, while the compression cache
  // takes the 7 as given.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_STAGE_CACHE_SIZE, 0L, IT_CDF_COMPRESS_CACHE_SIZE, 7L, FN_END));
  long stage = 0, compress = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_STAGE_CACHE_SIZE, &stage, IT_CDF_COMPRESS_CACHE_SIZE, &compress,
                               FN_END));
  EXPECT_EQ(kStageCachePages, stage);
  EXPECT_EQ(7, compress);
}

TEST_F(SelectTest, ScratchDirectory) {
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_SCRATCH_DIR, dir_.c_str(), FN_END));
  EXPECT_STREQ(dir_.c_str(), Record()->scratchDir);
  // A refused directory also clears the one selected before, so the record ends up with none.
  EXPECT_EQ(BAD_SCRATCH_DIR, CallCDFlib(FN_SELECT, IT_CDF_SCRATCH_DIR, nullptr, FN_END));
  EXPECT_EQ(nullptr, Record()->scratchDir);
  // The directory is set again first; otherwise the null pointer after the next refusal would only
  // be left over from the previous one.
  CallCDFlib(FN_SELECT, IT_CDF_SCRATCH_DIR, dir_.c_str(), FN_END);
  const std::string tooLong(257, 'd');
  EXPECT_EQ(BAD_SCRATCH_DIR, CallCDFlib(FN_SELECT, IT_CDF_SCRATCH_DIR, tooLong.c_str(), FN_END));
  EXPECT_EQ(nullptr, Record()->scratchDir);
}

TEST_F(SelectTest, ReservePercentByKind) {
  // The 9 shows that this confirm writes its output even when it does not apply: it returns
  // NA_FOR_VARIABLE and sets pct to 0.
  long pct = 9;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  // The range is checked before the kind of variable: -1 is a bad parameter, while a valid 10 is
  // refused because z0 was created without compression.
  EXPECT_EQ(BAD_COMPRESSION_PARM, CallCDFlib(FN_SELECT, IT_ZVAR_RESERVE_PERCENT, -1L, FN_END));
  EXPECT_EQ(NA_FOR_VARIABLE, CallCDFlib(FN_SELECT, IT_ZVAR_RESERVE_PERCENT, 10L, FN_END));
  EXPECT_EQ(NA_FOR_VARIABLE, CallCDFlib(FN_CONFIRM, IT_ZVAR_RESERVE_PERCENT, &pct, FN_END));
  EXPECT_EQ(0, pct);
}

TEST_F(SelectTest, ConfirmExistenceAndPads) {
  // The existence items look only among variables of their own kind and compare case, so r0 is no
  // zVariable and R0 is no rVariable.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR_EXISTS, "z0", FN_END));
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_CONFIRM, IT_ZVAR_EXISTS, "r0", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_RVAR_EXISTS, "r0", FN_END));
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_CONFIRM, IT_RVAR_EXISTS, "R0", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, "V", FN_END));
  EXPECT_EQ(NO_SUCH_ATTR, CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, "v", FN_END));
  // This item takes no output argument; the status alone is the answer. It is CDF_OK although
  // SetUp put no pad value for z2.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 2L, FN_CONFIRM, IT_ZVAR_PAD_VALUE, FN_END));
  // The digest is checked against the file as it stands, unsaved changes included.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_CHECKSUM, FN_END));
  // A new file has nothing selected.
  ASSERT_NE(nullptr, Create("fresh"));
  // From here the calls go to "fresh", which has become current. The selections made in "sel" do
  // not carry over, so each item reports what is not selected.
  long n = 0;
  EXPECT_EQ(NO_ATTR_SELECTED, CallCDFlib(FN_CONFIRM, IT_ATTR, &n, FN_END));
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_CONFIRM, IT_ZVAR_PAD_VALUE, FN_END));
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_CONFIRM, IT_RVAR, &n, FN_END));
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 1L, FN_END));
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_SELECT, IT_ZVAR_RESERVE_PERCENT, 10L, FN_END));
  EXPECT_EQ(NO_ATTR_SELECTED, CallCDFlib(FN_CONFIRM, IT_GENTRY_EXISTS, 0L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

}  // namespace
}  // namespace cdf::test
