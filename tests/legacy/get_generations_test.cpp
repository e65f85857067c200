// One table of get items run on a new current-generation file and on a new legacy file
// (created in backward-compatibility mode): equal answers, with a column per generation
// only where the two differ (the version stamps, the data types a legacy file cannot
// hold). Expected values from the header tables of a new file of each generation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/ops/dispatch/cdflib.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

struct Row {
  long item;
  long argument;  // the data type of IT_LIB_DATATYPE_SIZE, else unused
  CDFstatus status[2];  // current, legacy
  long value[2];        // current, legacy (-777: left untouched)
};

CDFstatus Ask(const Row &r, long *out) {
  if (r.item == IT_LIB_DATATYPE_SIZE) return CallCDFlib(FN_GET, r.item, r.argument, out, FN_END);
  if (r.item == IT_ATTR_NUMBER || r.item == IT_ZVAR_NUMBER) return CallCDFlib(FN_GET, r.item, "none", out, FN_END);
  return CallCDFlib(FN_GET, r.item, out, FN_END);
}

TEST(GetGenerations, OneTableOnBothGenerations) {
  const Row rows[] = {
      {IT_CDF_ENCODING, 0, {CDF_OK, CDF_OK}, {6, 6}},
      {IT_CDF_MAJORITY, 0, {CDF_OK, CDF_OK}, {ROW_MAJOR, ROW_MAJOR}},
      {IT_CDF_FORMAT, 0, {CDF_OK, CDF_OK}, {SINGLE_FILE, SINGLE_FILE}},
      {IT_CDF_NUM_ATTRS, 0, {CDF_OK, CDF_OK}, {0, 0}},
      {IT_CDF_NUM_GATTRS, 0, {CDF_OK, CDF_OK}, {0, 0}},
      {IT_CDF_NUM_VATTRS, 0, {CDF_OK, CDF_OK}, {0, 0}},
      {IT_CDF_NUM_RVARS, 0, {CDF_OK, CDF_OK}, {0, 0}},
      {IT_CDF_NUM_ZVARS, 0, {CDF_OK, CDF_OK}, {0, 0}},
      {IT_RVARS_NUM_DIMS, 0, {CDF_OK, CDF_OK}, {1, 1}},
      {IT_RVARS_MAX_REC, 0, {CDF_OK, CDF_OK}, {-1, -1}},
      {IT_ZVARS_MAX_REC, 0, {CDF_OK, CDF_OK}, {-1, -1}},
      {IT_LIB_VERSION, 0, {CDF_OK, CDF_OK}, {3, 3}},
      {IT_LIB_DATATYPE_SIZE, CDF_REAL8, {CDF_OK, CDF_OK}, {8, 8}},
      {IT_LIB_DATATYPE_SIZE, CDF_TIME_TT2000, {CDF_OK, BAD_DATA_TYPE}, {8, -777}},
      {IT_LIB_DATATYPE_SIZE, CDF_INT8, {CDF_OK, BAD_DATA_TYPE}, {8, -777}},
      {IT_CDF_VERSION, 0, {CDF_OK, CDF_OK}, {3, 2}},
      {IT_CDF_RELEASE, 0, {CDF_OK, CDF_OK}, {9, 7}},
      {IT_CDF_INCREMENT, 0, {CDF_OK, CDF_OK}, {2, 2}},
      {IT_ATTR_NAME, 0, {NO_ATTR_SELECTED, NO_ATTR_SELECTED}, {-777, -777}},
      {IT_ATTR_NUMBER, 0, {NO_SUCH_ATTR, NO_SUCH_ATTR}, {-777, -777}},
      {IT_ZVAR_NUMBER, 0, {NO_SUCH_VAR, NO_SUCH_VAR}, {-777, -777}},
      {IT_ZVAR_MAX_REC, 0, {NO_VAR_SELECTED, NO_VAR_SELECTED}, {-777, -777}},
      {IT_GENTRY_DATATYPE, 0, {NO_ATTR_SELECTED, NO_ATTR_SELECTED}, {-777, -777}},
  };
  char dir[] = "/tmp/cdfgetgenXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  for (int gen = 0; gen < 2; ++gen) {
    const std::string name = std::string(dir) + (gen ? "/legacy" : "/current");
    CDFsetFileBackward(gen);
    const long sizes[1] = {4};
    CDFid id = nullptr;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, name.c_str(), 1L, sizes, &id, FN_END), CDF_OK) << gen;
    CDFsetFileBackward(0);
    for (const Row &r : rows) {
      long out = -777;
      EXPECT_EQ(Ask(r, &out), r.status[gen]) << ItemName(r.item) << " generation " << gen;
      EXPECT_EQ(out, r.value[gen]) << ItemName(r.item) << " generation " << gen;
    }
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  const std::string command = "rm -rf '" + std::string(dir) + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
}

}  // namespace
}  // namespace cdf::test
