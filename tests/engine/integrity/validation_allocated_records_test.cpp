// Files whose index holds records allocated beyond the highest record written, spread
// over more than one index record, made through CDFlib and reopened with validation on:
// the format allows allocated records that are not written yet, so validation passes
// them and the values written read back. (Legacy files are not written by the library;
// their validator shares the rule, shown on byte tables in tests/legacy/validate_test.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cdflib_call.h"
#include "tests/support/scratch_dir.h"

namespace {

using cdf::test::CallCDFlib;
using cdf::test::ScratchDir;

// Statuses below this are errors; warnings and informational statuses are not.
constexpr CDFstatus kLowestWarning = -2000;

// One step of a write run on a one-value CDF_INT1 zVariable.
struct Step {
  enum Kind { kAllocate, kWrite, kDelete } kind;
  long first, last;  // the records; for kWrite, the record and its value
};

struct Case {
  const char *what;
  long sparseRecords;
  std::vector<Step> steps;
  long maxRec;                               // the variable's highest record after the run
  std::vector<std::pair<long, int>> values;  // records written, with their values
};

std::vector<Step> TwelveOneRecordAllocations() {
  std::vector<Step> steps;
  for (long i = 0; i < 12; ++i) steps.push_back({Step::kAllocate, 2 * i, 2 * i});
  steps.push_back({Step::kWrite, 0, 7});
  return steps;
}

const std::vector<Case> &Cases() {
  static const std::vector<Case> cases = {
      // Twelve blocks need two index records of ten slots; only the first record is written.
      {"twelve one-record allocations, record 0 written", PAD_SPARSERECORDS, TwelveOneRecordAllocations(), 0,
       {{0, 7}}},
      {"twelve one-record allocations, record 22 written", PAD_SPARSERECORDS,
       [] {
         std::vector<Step> steps = TwelveOneRecordAllocations();
         steps.push_back({Step::kWrite, 22, 9});
         return steps;
       }(),
       22, {{0, 7}, {22, 9}}},
      // The smallest write program the fuzz target found: deletes inside and beyond the
      // records the write allocated.
      {"record-range deletes around one written record", NO_SPARSERECORDS,
       {{Step::kWrite, 2, 5},
        {Step::kDelete, 13, 14},
        {Step::kDelete, 21, 22},
        {Step::kDelete, 1, 2},
        {Step::kDelete, 21, 22},
        {Step::kDelete, 2, 4},
        {Step::kDelete, 13, 14},
        {Step::kDelete, 23, 23}},
       0, {}},  // records 1 and 2 are deleted; record 0, a pad the write made, stays
      // Allocations in descending order, and interleaved ones that build a second level.
      {"descending allocations", PAD_SPARSERECORDS,
       [] {
         std::vector<Step> steps;
         for (long i = 12; i >= 0; --i) steps.push_back({Step::kAllocate, 2 * i, 2 * i});
         steps.push_back({Step::kWrite, 0, 7});
         return steps;
       }(),
       0, {{0, 7}}},
      {"interleaved allocations", PAD_SPARSERECORDS,
       [] {
         std::vector<Step> steps;
         for (long i = 0; i < 12; ++i) steps.push_back({Step::kAllocate, 4 * i, 4 * i});
         for (long i = 0; i < 12; ++i) steps.push_back({Step::kAllocate, 4 * i + 2, 4 * i + 2});
         steps.push_back({Step::kWrite, 1, 7});
         return steps;
       }(),
       1, {{1, 7}}},
      {"sparse allocations, deletes inside them, a write past them", PAD_SPARSERECORDS,
       [] {
         std::vector<Step> steps = TwelveOneRecordAllocations();
         steps.push_back({Step::kDelete, 4, 4});
         steps.push_back({Step::kDelete, 9, 12});
         steps.push_back({Step::kWrite, 30, 3});
         return steps;
       }(),
       30, {{0, 7}, {30, 3}}},
  };
  return cases;
}

CDFstatus Select(long record) {
  const long indices[1] = {0};
  return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, record, IT_ZVAR_DIM_INDICES, indices, FN_END);
}

// Runs one case's write run, closes the file and reopens it with validation on.
void WriteCloseAndReopen(const Case &c) {
  ScratchDir scratch;
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_CDF, scratch.path().c_str(), 0L, nullptr, &id, FN_END));
  const long dims[1] = {1}, varys[1] = {VARY};
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "v", CDF_INT1, 1L, 1L, dims, VARY, varys, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_SPARSE_RECORDS, c.sparseRecords, FN_END));
  for (const Step &s : c.steps) {
    CDFstatus status = CDF_OK;
    switch (s.kind) {
      case Step::kAllocate:
        status = CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_ALLOC_BLOCK, s.first, s.last, FN_END);
        break;
      case Step::kWrite: {
        const signed char value = static_cast<signed char>(s.last);
        status = Select(s.first);
        if (status >= kLowestWarning) status = CallCDFlib(FN_PUT, IT_ZVAR_VALUE, &value, FN_END);
        break;
      }
      case Step::kDelete:
        status = CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, s.first, s.last, FN_END);
        break;
    }
    ASSERT_GE(status, kLowestWarning) << "step " << (&s - c.steps.data());
  }
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));

  CDFsetValidate(VALIDATE_MODE_ON);
  const CDFstatus opened = CallCDFlib(FN_OPEN, IT_CDF, scratch.path().c_str(), &id, FN_END);
  CDFsetValidate(0);
  ASSERT_EQ(opened, CDF_OK);
  long maxRec = -2;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_MAX_REC, &maxRec, FN_END));
  EXPECT_EQ(maxRec, c.maxRec);
  // Every case spreads its index over more than one index record.
  long indexRecords = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_NUM_INDEX_RECORDS, &indexRecords, FN_END));
  EXPECT_GE(indexRecords, 2);
  for (const auto &[record, expected] : c.values) {
    signed char value = 0;
    ASSERT_GE(Select(record), kLowestWarning);
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_VALUE, &value, FN_END)) << record;
    EXPECT_EQ(value, expected) << record;
  }
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

TEST(ValidationAllocatedRecords, FilesTheLibraryWritesPassValidationAtReopen) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.what);
    WriteCloseAndReopen(c);
  }
}

}  // namespace
