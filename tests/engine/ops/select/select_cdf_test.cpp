// FN_SELECT IT_CDF and FN_CONFIRM IT_CDF_READ_ONLY_MODE of both generations, through
// CDFlib.
#include <gtest/gtest.h>

#include "core/testing.h"
#include "engine/ops/dispatch/cdflib.h"
#include "legacy/records_select.h"
#include "tests/support/cdflib_call.h"

namespace cdf {
namespace {

using test::CallCDFlib;

// These tests drive the select and confirm handlers with bare OpenCDF records instead of files, so
// a test can set magic or readOnlyMode directly and watch Cur.cdf. Each TEST_P runs twice, with
// wideOffsets 1 and then 0, to cover both generations. The dispatcher state is global: it is reset
// before each test for a clean start, and afterwards so that Cur.cdf does not keep pointing at a
// record that dies with the fixture.
class SelectCdfTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    testing::ResetDispatcherState();
    record_.wideOffsets = GetParam();
  }
  void TearDown() override { testing::ResetDispatcherState(); }
  OpenCDF record_;
};

INSTANTIATE_TEST_SUITE_P(BothGenerations, SelectCdfTest, ::testing::Values(1, 0));

TEST_P(SelectCdfTest, SelectsAndConfirms) {
  // 5 is no mode value, so finding it again shows that a refused confirm wrote nothing.
  long mode = 5;
  EXPECT_EQ(NO_CDF_SELECTED, CallCDFlib(FN_CONFIRM, IT_CDF_READ_ONLY_MODE, &mode, FN_END));
  EXPECT_EQ(5, mode);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, &record_, FN_CONFIRM, IT_CDF_READ_ONLY_MODE, &mode, FN_END));
  EXPECT_EQ(&record_, Cur.cdf);
  EXPECT_EQ(0, mode);
  record_.readOnlyMode = 1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_READ_ONLY_MODE, &mode, FN_END));
  // The record holds 1 for on, but the item reports -1.
  EXPECT_EQ(-1, mode);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, nullptr, FN_END));
  EXPECT_EQ(nullptr, Cur.cdf);
}

TEST_P(SelectCdfTest, AbortedRecordsCanBeSelectedButNotConfirmed) {
  record_.magic = OPENCDF_MAGIC_ABORTED;
  long mode = 5;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, &record_, FN_END));
  EXPECT_EQ(&record_, Cur.cdf);
  EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_CONFIRM, IT_CDF_READ_ONLY_MODE, &mode, FN_END));
  EXPECT_EQ(5, mode);
}

TEST_P(SelectCdfTest, ARecordThatIsNeitherLiveNorAbortedIsRefused) {
  // A valid record is made current first, so the refusal can be seen to leave Cur.cdf alone.
  OpenCDF current;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, &current, FN_END));
  record_.magic = OPENCDF_MAGIC_KILLED;
  EXPECT_EQ(BAD_CDF_ID, CallCDFlib(FN_SELECT, IT_CDF, &record_, FN_END));
  EXPECT_EQ(&current, Cur.cdf);
}

TEST_P(SelectCdfTest, BothGenerationsServeTheModeItems) {
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, &record_, FN_END));
  long zMode = 5;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_CONFIRM, IT_CDF_ZMODE, &zMode, FN_END));
  EXPECT_EQ(1, zMode);
}

TEST(SelectCdfTable, TheLegacyHandlersAreInTheDispatchTable) {
  const HandlerTable table = DefaultDispatchTable();
  // Each table row starts at FN_CREATE, so a function code minus FN_CREATE is its index.
  EXPECT_EQ(&CDFsel, table.legacy[FN_SELECT - FN_CREATE]);
  EXPECT_EQ(&CDFcon, table.legacy[FN_CONFIRM - FN_CREATE]);
  EXPECT_EQ(&CDFsel64, table.current[FN_SELECT - FN_CREATE]);
  EXPECT_EQ(&CDFcon64, table.current[FN_CONFIRM - FN_CREATE]);
}

}  // namespace
}  // namespace cdf
