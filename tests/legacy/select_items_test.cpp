// Select items on a legacy file (laid out by legacy_values_fixture.h): the arguments
// the legacy handler reads as int32 count by their low 32 bits only, and the edge
// cases of the selections.
#include <gtest/gtest.h>

#include "tests/legacy/legacy_values_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

constexpr long kHigh = 1L << 32;  // a bit the legacy int32 arguments do not see

class LegacySelectItems : public ::testing::Test {
 protected:
  void SetUp() override {
    LegacyFile f;
    f.AddVar({});
    LegacyVar fixed;  // not record-varying, three values a record
    fixed.flags = 0;
    fixed.dims = {3};
    f.AddVar(fixed);
    file_ = std::make_unique<TempFile>(f.bytes());
    CDFid id = nullptr;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, file_->path(), &id, FN_END));
    cdf_ = static_cast<OpenCDF *>(id);
  }
  void TearDown() override {
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf_), FN_CLOSE, IT_CDF, FN_END));
  }
  std::unique_ptr<TempFile> file_;
  OpenCDF *cdf_ = nullptr;
};

// 2^32 + v selects v; a word whose low 32 bits are out of range is refused as they are.
TEST_F(LegacySelectItems, Int32ArgumentsTakeTheirLowBits) {
  struct Case {
    long item, value;
    CDFstatus status;
    long confirmItem, confirmed;  // 0: nothing to confirm
  };
  const Case cases[] = {
      {IT_ZVAR, kHigh + 1, CDF_OK, IT_ZVAR, 1},
      {IT_ZVAR, kHigh - 1, BAD_VAR_NUM, 0, 0},  // low bits -1
      {IT_ZVAR_REC_NUMBER, kHigh + 5, CDF_OK, IT_ZVAR_REC_NUMBER, 5},
      {IT_ZVAR_REC_COUNT, kHigh + 2, CDF_OK, IT_ZVAR_REC_COUNT, 2},
      {IT_ZVAR_REC_COUNT, kHigh, BAD_REC_COUNT, 0, 0},  // low bits 0
      {IT_ZVAR_REC_INTERVAL, kHigh + 3, CDF_OK, IT_ZVAR_REC_INTERVAL, 3},
      {IT_CDF_CACHE_SIZE, kHigh + 500, CDF_OK, IT_CDF_CACHE_SIZE, 500},
      {IT_CDF_STAGE_CACHE_SIZE, kHigh + 70, CDF_OK, IT_CDF_STAGE_CACHE_SIZE, 70},
      {IT_CDF_COMPRESS_CACHE_SIZE, kHigh + 80, CDF_OK, IT_CDF_COMPRESS_CACHE_SIZE, 80},
      {IT_CDF_DECODING, kHigh + NETWORK_DECODING, CDF_OK, IT_CDF_DECODING, NETWORK_DECODING},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
    EXPECT_EQ(c.status, CallCDFlib(FN_SELECT, c.item, c.value, FN_END));
    if (c.confirmItem == 0) continue;
    long out = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, c.confirmItem, &out, FN_END));
    EXPECT_EQ(c.confirmed, out);
  }
  // The sequential position's record is int32 as well.
  long indices[1] = {2}, record = -1, at[1] = {-1};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_SEQ_POSITION, kHigh + 4, indices, FN_CONFIRM,
                               IT_ZVAR_SEQ_POSITION, &record, at, FN_END));
  EXPECT_EQ(4, record);
}

// The edge cases of the selections: a record number of 0 is taken and a count of 0
// refused; the zVariables' record number takes any value; a variable that does not
// vary by record is at record 0 whatever was selected; the cache size of a variable
// of a single-file CDF leaves the caller's variable as it was.
TEST_F(LegacySelectItems, EdgeCases) {
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, IT_ZVAR_REC_NUMBER, 0L, FN_END));
  EXPECT_EQ(BAD_REC_COUNT, CallCDFlib(FN_SELECT, IT_ZVAR_REC_COUNT, 0L, FN_END));
  long zero[1] = {0};
  EXPECT_EQ(BAD_DIM_COUNT, CallCDFlib(FN_SELECT, IT_ZVAR_DIM_COUNTS, zero, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, -7L, FN_END));
  long indices[1] = {1}, record = -1, at[1] = {-1};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, 9L, indices, FN_CONFIRM, IT_ZVAR_SEQ_POSITION,
                               &record, at, FN_END));
  EXPECT_EQ(0, record);
  EXPECT_EQ(1, at[0]);
  long pages = 12345;
  EXPECT_EQ(SINGLE_FILE_FORMAT, CallCDFlib(FN_CONFIRM, IT_ZVAR_CACHE_SIZE, &pages, FN_END));
  EXPECT_EQ(12345, pages);
}

}  // namespace
}  // namespace cdf::test
