// Whole-file compression of a legacy file switched on and off with IT_CDF_COMPRESSION
// (the container's one switch for both generations): the prefix's second word says
// whether the file is compressed (0xCCCC0001) or plain (0x0000FFFF), the compressed
// file starts its CCR right after the prefix (legacy CCR words: size, type 10, CPR
// offset, uncompressed size, 0), and every value reads back after each reopen.
#include <string>
#include <vector>

#include "tests/legacy/backward_file_fixture.h"

namespace cdf::test {
namespace {

using LegacyFileCompression = BackwardFile;

TEST_F(LegacyFileCompression, OnAndOffWithValuesKept) {
  ASSERT_EQ(CDF_OK, Create("packed", {}));
  long num = -1;
  const long sizes[1] = {100}, varys[1] = {-1};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "v", long{CDF_INT4}, 1L, 1L, sizes, -1L, varys, &num, FN_END));
  std::vector<int> values(100);
  for (int i = 0; i < 100; ++i) values[static_cast<std::size_t>(i)] = i * i;
  const long zero[1] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 0L, FN_PUT, IT_ZVARS_RECORD_DATA, 1L, zero,
                               values.data(), FN_END));
  const std::vector<unsigned char> plainBefore = [&] {
    EXPECT_EQ(CDF_OK, Close());
    return Bytes("packed");
  }();
  ASSERT_EQ(CDF_OK, Open("packed"));
  const long level[1] = {6};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, COMPRESSION_GZIP, level, FN_END));
  ASSERT_EQ(CDF_OK, Close());
  const std::vector<unsigned char> packed = Bytes("packed");
  EXPECT_EQ((std::vector<std::int64_t>{static_cast<std::int32_t>(0xCDF26002u), static_cast<std::int32_t>(0xCCCC0001u)}),
            Words(packed, 0, 2));
  EXPECT_EQ(10, BigEndianAt(packed, 12, 4));  // the CCR
  EXPECT_EQ(static_cast<std::int64_t>(plainBefore.size()) - 8, BigEndianAt(packed, 20, 4));  // without the prefix

  auto readBack = [&](const char *when) {
    std::vector<int> got(100, -1);
    const long at[1] = {0}, count[1] = {100}, step[1] = {1};
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, 1L,
                                 IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, at, IT_ZVAR_DIM_COUNTS, count,
                                 IT_ZVAR_DIM_INTERVALS, step, FN_GET, IT_ZVAR_HYPERDATA, got.data(), FN_END))
        << when;
    EXPECT_EQ(values, got) << when;
  };
  ASSERT_EQ(CDF_OK, Open("packed"));
  long type = -1;
  long parms[5] = {0};  // at most 5 compression parameters
  long percent = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &type, parms, &percent, FN_END));
  EXPECT_EQ(COMPRESSION_GZIP, type);
  EXPECT_EQ(6, parms[0]);
  readBack("compressed");
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 0L, level, FN_END));
  ASSERT_EQ(CDF_OK, Close());
  // Plain again: the same bytes as before the compression.
  EXPECT_EQ(plainBefore, Bytes("packed"));
  CDFsetValidate(1);
  ASSERT_EQ(CDF_OK, Open("packed"));
  readBack("plain again");
}

}  // namespace
}  // namespace cdf::test
