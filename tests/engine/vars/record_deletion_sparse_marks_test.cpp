// Renumbering record deletes on a sparse-records variable: the highest records written
// and allocated fall back to the last record still there before the range, not to the
// record before it, which a sparse variable may never have written. A variable left
// with no records can then become a standard one and be written from record 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/cdflib_call.h"
#include "tests/support/scratch_dir.h"

namespace {

using cdf::test::CallCDFlib;
using cdf::test::ScratchDir;

CDFstatus PutValue(long record, signed char value) {
  const long indices[1] = {0};
  return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, record, IT_ZVAR_DIM_INDICES, indices, FN_PUT,
                    IT_ZVAR_VALUE, &value, FN_END);
}

signed char GetValue(long record) {
  const long indices[1] = {0};
  signed char value = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, record, IT_ZVAR_DIM_INDICES, indices,
                               FN_GET, IT_ZVAR_VALUE, &value, FN_END));
  return value;
}

void DeleteThenWriteStandard(long record) {
  ScratchDir dir;
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_CDF, dir.path().c_str(), 0L, nullptr, &id, FN_END));
  const long dims[1] = {3}, varys[1] = {VARY};
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "v", CDF_INT1, 1L, 1L, dims, VARY, varys, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_SPARSE_RECORDS, PAD_SPARSERECORDS, FN_END));
  ASSERT_EQ(CDF_OK, PutValue(15, 0x6d));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE_RENUMBER, 15L, 18L, FN_END));
  long maxRec = -2;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_MAX_REC, &maxRec, FN_END));
  EXPECT_EQ(maxRec, -1);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_SPARSE_RECORDS, NO_SPARSERECORDS, FN_END));
  ASSERT_EQ(CDF_OK, PutValue(record, 0x21));
  EXPECT_EQ(GetValue(record), 0x21);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));

  CDFsetValidate(VALIDATE_MODE_ON);
  const CDFstatus opened = CallCDFlib(FN_OPEN, IT_CDF, dir.path().c_str(), &id, FN_END);
  CDFsetValidate(0);
  ASSERT_EQ(CDF_OK, opened);
  EXPECT_EQ(GetValue(record), 0x21);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

TEST(SparseRecordDeleteMarks, VariableLeftEmptyIsWrittenAsAStandardOne) {
  // Record 0, and record 14, the one just before the deleted range.
  for (long record : {0L, 14L}) {
    SCOPED_TRACE(record);
    DeleteThenWriteStandard(record);
  }
}

}  // namespace
