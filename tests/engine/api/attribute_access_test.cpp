// The attribute convenience functions that the module calls: CDFgetAttrNum,
// CDFattrInquire and CDFputAttrEntry with entry kind 0 (the entry the scope calls
// for), checked against the same facts read with CDFlib.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cdf.h"
#include "tests/support/cdflib_call.h"

namespace {

using cdf::test::CallCDFlib;

// Builds a small CDF with one global and one variable-scope attribute, then checks the convenience
// calls against it. Entries are written through CDFputAttrEntry and read back with direct CDFlib
// calls, so a mistake shared by two convenience functions would not hide. SetUp must run first
// because the tests rely on the attribute numbers it records, and TearDown closes the CDF before
// removing its file. The last test needs no entries and covers two exported helpers.
class AttributeAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time off each other's file.
    path_ = "/tmp/attr_access_" + std::to_string(getpid());
    std::remove((path_ + ".cdf").c_str());
    long zero = 0;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, path_.c_str(), 0L, &zero, &id_, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "TITLE", GLOBAL_SCOPE, &global_, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "UNITS", VARIABLE_SCOPE, &variable_, FN_END), CDF_OK);
    long varys[1] = {-1}, n = -1;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_RVAR, "Bx", CDF_INT2, 1L, -1L, varys, &n, FN_END), CDF_OK);
  }
  void TearDown() override {
    // Closing acts on the current CDF, so this one is selected first.
    CallCDFlib(FN_SELECT, IT_CDF, id_, FN_CLOSE, IT_CDF, FN_END);
    std::remove((path_ + ".cdf").c_str());
  }
  std::string path_;
  CDFid id_ = nullptr;
  long global_ = -1, variable_ = -1;
};

TEST_F(AttributeAccess, NumberByName) {
  EXPECT_EQ(CDFgetAttrNum(id_, "TITLE"), global_);
  EXPECT_EQ(CDFgetAttrNum(id_, "UNITS"), variable_);
  // The return value carries either an attribute number or an error status, so callers must tell
  // the two apart.
  EXPECT_EQ(CDFgetAttrNum(id_, "NONE"), NO_SUCH_ATTR);
  EXPECT_EQ(CDFgetAttrNum(nullptr, "TITLE"), NO_CDF_SELECTED);
}

TEST_F(AttributeAccess, PutEntryOfKindZeroAndInquire) {
  const char title[] = "hello";
  // The count is 5, so the NUL of the literal is not stored.
  ASSERT_EQ(CDFputAttrEntry(id_, 0, global_, 2, CDF_CHAR, 5, title), CDF_OK);
  const short unit = 7;
  // On a variable-scope attribute kind 0 means the rEntry, which the IT_RENTRY read below
  // confirms.
  ASSERT_EQ(CDFputAttrEntry(id_, 0, variable_, 0, CDF_INT2, 1, &unit), CDF_OK);
  // Kind 1 (a gEntry) on a variable-scope attribute is refused.
  EXPECT_EQ(CDFputAttrEntry(id_, 1, variable_, 0, CDF_INT2, 1, &unit), ILLEGAL_FOR_SCOPE);
  EXPECT_EQ(CDFputAttrEntry(id_, 3, global_, 0, CDF_INT2, 1, &unit), ILLEGAL_FOR_SCOPE);

  char name[CDF_ATTR_NAME_LEN256 + 1] = {};
  long scope = 0, max = -9;
  ASSERT_EQ(CDFattrInquire(id_, global_, name, &scope, &max), CDF_OK);
  EXPECT_STREQ(name, "TITLE");
  EXPECT_EQ(scope, GLOBAL_SCOPE);
  // This is the highest entry number, not a count: the single entry has number 2.
  EXPECT_EQ(max, 2);
  ASSERT_EQ(CDFattrInquire(id_, variable_, name, &scope, &max), CDF_OK);
  EXPECT_STREQ(name, "UNITS");
  EXPECT_EQ(scope, VARIABLE_SCOPE);
  EXPECT_EQ(max, 0);
  // The values as CDFlib reads them.
  char text[6] = {};
  short back = 0;
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR, global_, IT_GENTRY, 2L, FN_GET, IT_GENTRY_DATA, text, FN_END), CDF_OK);
  // The length is given explicitly because the stored text has no terminator.
  EXPECT_EQ(std::string(text, 5), "hello");
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR, variable_, IT_RENTRY, 0L, FN_GET, IT_RENTRY_DATA, &back, FN_END), CDF_OK);
  EXPECT_EQ(back, 7);
  // A failing item leaves the later outputs unwritten.
  name[0] = 'x';
  max = -9;
  EXPECT_EQ(CDFattrInquire(id_, 99, name, &scope, &max), NO_SUCH_ATTR);
  EXPECT_EQ(name[0], 'x');
  EXPECT_EQ(max, -9);
}

TEST_F(AttributeAccess, ExportedHelpers) {
  EXPECT_EQ(StrStrIgCaseX("Md5", "MD5"), 1);
  // Two empty strings do not count as a match.
  EXPECT_EQ(StrStrIgCaseX("", ""), 0);
  const long sizes[2] = {2, 3};
  const char rows[6] = {'a', 'b', 'c', 'd', 'e', 'f'};  // [2][3], last dimension fastest
  char cols[6] = {};
  // Element (r, c) moves from 3r + c to r + 2c, so 'd' goes from index 3 to index 1. The final 1
  // is the size of a value in bytes.
  ROWtoCOL(rows, cols, 2, sizes, 1);
  EXPECT_EQ(std::string(cols, 6), "adbecf");
}

}  // namespace
