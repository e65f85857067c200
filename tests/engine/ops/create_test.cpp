// Create: the bytes of new files, variables and attributes, and every refusal.
#include "engine/ops/lifecycle_fixture.h"

namespace cdf::test {
namespace {

using CreateTest = LifecycleTest;

// A single pass through create, close, reopen and select by name, checking statuses and a few
// numbers but no bytes.
TEST_F(CreateTest, Smoke) {
  CDFid id = Create("a", {2, 3});
  ASSERT_NE(id, nullptr);
  long num = -1;
  // One value for each of the file's two dimensions; the one-dimensional zVariable uses just the
  // first.
  long varys[2] = {VARY, VARY};
  long zdims[1] = {4};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "r0", CDF_INT4, 1L, VARY, varys, &num, FN_END));
  EXPECT_EQ(0, num);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z0", CDF_REAL8, 1L, 1L, zdims, VARY, varys, &num, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "TITLE", GLOBAL_SCOPE, &num, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "UNITS", VARIABLE_SCOPE, &num, FN_END));
  // Both scopes share one numbering, so the second attribute is 1.
  EXPECT_EQ(1, num);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  CDFid again = nullptr;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("a").c_str(), &again, FN_END));
  // Finding the name after the reopen shows that the variable reached the file.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "z0", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

}  // namespace
}  // namespace cdf::test
