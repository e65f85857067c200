// The select items that visit every variable (IT_ZVARS_REC_NUMBER, and with it
// CDFgetVarRecordData/CDFputVarRecordData of zVariables; multi-file
// IT_ZVARS_CACHE_SIZE) in zMode 1 and 2, where the rVariables and zVariables are
// numbered as one list: each variable is found in its own list, the caller's current
// variable stays, and the CDF goes on answering. Both generations.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/ops/generation_files.h"

namespace cdf::test {
namespace {

template <class T>
class SelectAllVars : public GenerationFileTest<T> {
 protected:
  // Creates `name` with rVars rVariables "r0".. then zVars zVariables "z0".., all
  // INT4 with two values a record (the rDimension of 2, a zDimension of 2).
  CDFid Make(const std::string &name, long rVars, long zVars, bool multiFile = false) {
    CDFid id = this->Create(name);
    if (id == nullptr) return nullptr;
    if (multiFile) {
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END));
    }
    const long sizes[1] = {2}, varys[1] = {VARY};
    long num = 0;
    for (long i = 0; i < rVars; ++i)
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, ("r" + std::to_string(i)).c_str(), CDF_INT4, 1L, VARY, varys,
                                   &num, FN_END));
    for (long i = 0; i < zVars; ++i)
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, ("z" + std::to_string(i)).c_str(), CDF_INT4, 1L, 1L, sizes,
                                   VARY, varys, &num, FN_END));
    return id;
  }
};
TYPED_TEST_SUITE(SelectAllVars, FileGenerations);

struct MixedCase {
  long rVars, zVars, zMode;
  bool reopened;  // the file closed and opened again, a zVariable selected in zMode 0
};

// Counts of both kinds in zMode 1 and 2, right after the variables were created (the
// last one current) and after a reopen with a zVariable selected. Each variable gets
// the record number, then a record of its own through the zVariable record functions
// (the values 10n+1, 10n+2 for zMode number n); read back in zMode 0 from each list
// after a reopen with validation, every variable holds its own record.
TYPED_TEST(SelectAllVars, RecordNumberOfEveryVariableInOneList) {
  const MixedCase cases[] = {
      {1, 2, 1, false}, {2, 1, 1, false}, {1, 2, 2, false}, {2, 1, 2, false},
      {1, 2, 1, true},  {2, 1, 2, true},  {2, 2, 1, false}, {2, 2, 2, true},
  };
  int k = 0;
  for (const MixedCase &c : cases) {
    const std::string name = "mixed" + std::to_string(k++);
    SCOPED_TRACE(name + ": " + std::to_string(c.rVars) + " r, " + std::to_string(c.zVars) + " z, zMode " +
                 std::to_string(c.zMode) + (c.reopened ? ", reopened" : ""));
    CDFid id = this->Make(name, c.rVars, c.zVars);
    ASSERT_NE(nullptr, id);
    if (c.reopened) {
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
      ASSERT_NE(nullptr, id = this->Open(name));
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, c.zVars - 1, FN_END));
    }
    const long total = c.rVars + c.zVars;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, c.zMode, IT_ZVAR, 0L, FN_END));
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 3L, FN_END));
    long current = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR, &current, FN_END));
    EXPECT_EQ(0, current);
    for (long n = 0; n < total; ++n) {
      long first = -1;
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_CONFIRM, IT_ZVAR_REC_NUMBER, &first, FN_END)) << n;
      EXPECT_EQ(3, first) << n;
    }
    for (long n = 0; n < total; ++n) {
      const std::int32_t values[2] = {static_cast<std::int32_t>(10 * n + 1), static_cast<std::int32_t>(10 * n + 2)};
      EXPECT_EQ(CDF_OK, CDFputVarRecordData(id, 1, n, 1, values)) << n;
    }
    for (long n = 0; n < total; ++n) {
      std::int32_t back[2] = {-1, -1};
      EXPECT_EQ(CDF_OK, CDFgetVarRecordData(id, 1, n, 1, back)) << n;
      EXPECT_EQ(10 * n + 1, back[0]) << n;
      EXPECT_EQ(10 * n + 2, back[1]) << n;
    }
    long zMode = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_ZMODE, &zMode, FN_END));  // the CDF still answers
    EXPECT_EQ(c.zMode, zMode);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    ASSERT_NE(nullptr, id = this->Open(name));  // validation is on
    for (long n = 0; n < total; ++n) {
      const bool z = n >= c.rVars;
      std::int32_t back[2] = {-1, -1};
      EXPECT_EQ(CDF_OK, CDFgetVarRecordData(id, z ? 1 : 0, z ? n - c.rVars : n, 1, back)) << n;
      EXPECT_EQ(10 * n + 1, back[0]) << n;
      EXPECT_EQ(10 * n + 2, back[1]) << n;
    }
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
}

// A multi-file CDF: the cache size of every variable's own file, in zMode 1 and 2 for
// both lists, with the caller's current variable kept.
TYPED_TEST(SelectAllVars, CacheSizeOfEveryVariableOfAMultiFileCdf) {
  const MixedCase cases[] = {{1, 2, 1, false}, {2, 1, 2, false}, {2, 1, 1, true}};
  int k = 0;
  for (const MixedCase &c : cases) {
    const std::string name = "multi" + std::to_string(k++);
    SCOPED_TRACE(name);
    CDFid id = this->Make(name, c.rVars, c.zVars, true);
    ASSERT_NE(nullptr, id);
    if (c.reopened) {
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
      ASSERT_NE(nullptr, id = this->Open(name));
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, c.zVars - 1, FN_END));
    }
    const long total = c.rVars + c.zVars;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, c.zMode, IT_ZVAR, 1L, FN_END));
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_CACHE_SIZE, 7L, FN_END));
    long current = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR, &current, FN_END));
    EXPECT_EQ(1, current);
    for (long n = 0; n < total; ++n) {
      long pages = -1;
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_CONFIRM, IT_ZVAR_CACHE_SIZE, &pages, FN_END)) << n;
      EXPECT_EQ(7, pages) << n;
    }
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
}

}  // namespace
}  // namespace cdf::test
