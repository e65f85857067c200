// A run of whole records staged right after the staged block was written back: the
// records that write-back put into the file end the run, so a later single-value
// write to one of them is neither lost nor shadowed by a second, staged copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cdflib_call.h"
#include "tests/support/scratch_dir.h"

namespace {

using cdf::test::CallCDFlib;
using cdf::test::ScratchDir;

// Statuses below this are errors; a put into a compressed variable may answer with
// an informational status (records before it were made).
constexpr CDFstatus kLowestWarning = -2000;

struct Case {
  const char *what;
  long sparseRecords;
  long compression;  // COMPRESSION_NONE or COMPRESSION_GZIP
};

const Case kCases[] = {
    {"pad sparse records", PAD_SPARSERECORDS, COMPRESSION_NONE},
    {"previous sparse records", PREV_SPARSERECORDS, COMPRESSION_NONE},
    {"compressed", NO_SPARSERECORDS, COMPRESSION_GZIP},
    {"compressed pad sparse records", PAD_SPARSERECORDS, COMPRESSION_GZIP},
};

// zVariable 0 (CDF_INT1, one dimension of 3): record r whole.
std::vector<unsigned char> ReadRecord(long r) {
  std::vector<unsigned char> got(3, 0);
  const long zero[1] = {0}, three[1] = {3}, one[1] = {1};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, r, IT_ZVAR_REC_COUNT, 1L,
                               IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS, three,
                               IT_ZVAR_DIM_INTERVALS, one, FN_GET, IT_ZVAR_HYPERDATA, got.data(), FN_END));
  return got;
}

CDFstatus PutValue(long r, long index, unsigned char value) {
  const long indices[1] = {index};
  return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, r, IT_ZVAR_DIM_INDICES, indices, FN_PUT,
                    IT_ZVAR_VALUE, &value, FN_END);
}

void RunCase(const Case &c) {
  ScratchDir dir;
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_CDF, dir.path().c_str(), 0L, nullptr, &id, FN_END));
  const long dims[1] = {3}, varys[1] = {VARY}, gzip6[1] = {6};
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "v", CDF_INT1, 1L, 1L, dims, VARY, varys, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_SPARSE_RECORDS, c.sparseRecords, FN_END));
  if (c.compression != COMPRESSION_NONE) {
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_COMPRESSION, c.compression, gzip6, FN_END));
  }
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_BLOCKING_FACTOR, 4L, FN_END));

  // Record 13 is staged; the put of records 12 and 13 writes it back and stages 12.
  ASSERT_GE(PutValue(13, 1, 0x67), kLowestWarning);
  const unsigned char two[6] = {0xbe, 0x9a, 0xfe, 0xfd, 0xfd, 0xff};
  const long zero[1] = {0}, three[1] = {3}, one[1] = {1};
  ASSERT_GE(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 12L, IT_ZVAR_REC_COUNT, 2L, IT_ZVAR_REC_INTERVAL,
                       1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS, three, IT_ZVAR_DIM_INTERVALS, one, FN_PUT,
                       IT_ZVAR_HYPERDATA, two, FN_END),
            kLowestWarning);
  ASSERT_GE(PutValue(13, 0, 0x11), kLowestWarning);
  const std::vector<unsigned char> r12 = {0xbe, 0x9a, 0xfe}, r13 = {0x11, 0xfd, 0xff};
  EXPECT_EQ(ReadRecord(12), r12);
  EXPECT_EQ(ReadRecord(13), r13);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));

  CDFsetValidate(VALIDATE_MODE_ON);
  const CDFstatus opened = CallCDFlib(FN_OPEN, IT_CDF, dir.path().c_str(), &id, FN_END);
  CDFsetValidate(0);
  ASSERT_EQ(CDF_OK, opened);
  EXPECT_EQ(ReadRecord(12), r12);
  EXPECT_EQ(ReadRecord(13), r13);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

TEST(StagedRunAfterWriteBack, LaterSingleValueWritesAreKept) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    RunCase(c);
  }
}

}  // namespace
