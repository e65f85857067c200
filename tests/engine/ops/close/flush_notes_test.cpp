// The note of a staged block written back plain (DID_NOT_COMPRESS) reaches the caller
// of the access that wrote it back, on a current and on a legacy file. Variable "a" is
// UINT1 [64], GZIP 6, blocking factor 4, and takes four records of bytes that deflate
// cannot shrink (Noise); variable "b" is an INT4 scalar with sparse records. The staging file
// holds one page, so the first access of "b" writes every staged block back first.
#include <cstdint>
#include <vector>

#include "tests/engine/ops/generation_files.h"
#include "tests/engine/ops/lifecycle_fixture.h"
#include "tests/support/noise_bytes.h"

namespace cdf::test {
namespace {

template <class T>
class FlushNotes : public LifecycleTest {};
TYPED_TEST_SUITE(FlushNotes, FileGenerations);

TYPED_TEST(FlushNotes, ABlockStoredPlainIsReportedByTheAccessThatWroteItBack) {
  // The legacy put handler writes a compressed variable's block back after each write,
  // so there the put of "a" itself says so; the current generation keeps it staged
  // until "b" is written.
  constexpr long backward = TypeParam::kBackward;
  const CDFstatus putA = backward != 0 ? DID_NOT_COMPRESS : CDF_OK;
  const CDFstatus putB = backward != 0 ? CDF_OK : DID_NOT_COMPRESS;
  const std::vector<unsigned char> noise = Noise();
  CDFsetFileBackward(backward);
  const std::string name = "notes" + std::to_string(backward);
  ASSERT_NE(nullptr, this->Create(name));
  CDFsetFileBackward(0);
  const long dims[1] = {64}, varys[1] = {-1}, gzip[1] = {6};
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_STAGE_CACHE_SIZE, 1L, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "a", long{CDF_UINT1}, 1L, 1L, dims, -1L, varys, &num, FN_PUT,
                               IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip, IT_ZVAR_BLOCKING_FACTOR, 4L, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "b", long{CDF_INT4}, 1L, 0L, nullptr, -1L, nullptr, &num, FN_PUT,
                               IT_ZVAR_SPARSE_RECORDS, long{PAD_SPARSERECORDS}, FN_END));
  const long zero[1] = {0}, one[1] = {1};
  EXPECT_EQ(putA, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, 4L,
                             IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS, dims,
                             IT_ZVAR_DIM_INTERVALS, one, FN_PUT, IT_ZVAR_HYPERDATA, noise.data(), FN_END))
      << backward;
  const std::int32_t seven = 7;
  EXPECT_EQ(putB, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, IT_ZVAR_REC_NUMBER, 0L, FN_PUT, IT_ZVAR_VALUE, &seven, FN_END))
      << backward;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, this->Path(name).c_str(), &id, FN_END));
  std::vector<unsigned char> got(256, 0);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, 4L,
                               IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS, dims,
                               IT_ZVAR_DIM_INTERVALS, one, FN_GET, IT_ZVAR_HYPERDATA, got.data(), FN_END));
  EXPECT_EQ(noise, got) << backward;
  std::int32_t value = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, IT_ZVAR_REC_NUMBER, 0L, FN_GET, IT_ZVAR_VALUE, &value,
                               FN_END));
  EXPECT_EQ(7, value);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

}  // namespace
}  // namespace cdf::test
