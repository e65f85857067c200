// Get and put on files made by create: counts of variables and attributes in every
// zMode, entries written, closed, reopened and read back, read-only mode, and the
// inquiry of the closed file by name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/strings.h"
#include "tests/engine/ops/lifecycle_fixture.h"

namespace cdf::test {
namespace {

// Each test calls MakeFile and then works on the closed file, so what it reads has been through
// the disk. Both kinds of entry and unequal counts of variables are there on purpose: a mixed-up
// kind or a missing offset in zMode gives a different number.
class InquiryOnCreatedFiles : public LifecycleTest {
 protected:
  // A file with rDimensions {3}, 2 rVariables and 3 zVariables, a global attribute "G"
  // (gEntry 0: text) and a variable attribute "V" (rEntry 1: CDF_INT2 7, zEntry 2:
  // two strings), closed again.
  void MakeFile() {
    // The single dimension of 3 applies to the rVariables; the zVariables below bring their own
    // size of 4.
    Create("a", {3});
    long dims[1] = {4}, varys[1] = {VARY}, num = -1;
    for (const char *name : {"r0", "r1"})
      ASSERT_EQ(CallCDFlib(FN_CREATE, IT_RVAR, name, CDF_REAL8, 1L, VARY, varys, &num, FN_END), CDF_OK);
    for (const char *name : {"z0", "z1", "z2"})
      ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, name, CDF_INT4, 1L, 1L, dims, VARY, varys, &num, FN_END), CDF_OK);
    // Creating an attribute makes it current, and the entry selected next belongs to it. So each
    // attribute's entries must be written before the following attribute is created.
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &num, FN_END), CDF_OK);
    // The count of 5 leaves out the terminator, so only the letters are stored.
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_CHAR, 5L, "hello", FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "V", VARIABLE_SCOPE, &num, FN_END), CDF_OK);
    const short seven = 7;
    // Entry 1 is written without an entry 0, so the highest number (1) and the count (1) are
    // distinct facts for the tests.
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_RENTRY, 1L, FN_PUT, IT_RENTRY_DATA, CDF_INT2, 1L, &seven, FN_END), CDF_OK);
    const char *two[] = {"x", "yz"};
    // Both strings go into a single entry, which therefore counts once.
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZENTRY, 2L, FN_PUT, IT_ZENTRY_STRINGS, 2L, two, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  // Leaves the file current, and the calls after it depend on that because they name no CDF. It
  // returns a value, so it can use EXPECT but not ASSERT.
  CDFid Open() {
    CDFid id = nullptr;
    EXPECT_EQ(CallCDFlib(FN_OPEN, IT_CDF, Path("a").c_str(), &id, FN_END), CDF_OK);
    return id;
  }
};

TEST_F(InquiryOnCreatedFiles, CountsInEveryZMode) {
  MakeFile();
  Open();
  // Starts at -1, which no count can be, so an item that was skipped shows up.
  long r = -1, z = -1, attrs = -1, g = -1, v = -1;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_NUM_RVARS, &r, IT_CDF_NUM_ZVARS, &z, IT_CDF_NUM_ATTRS, &attrs,
                       IT_CDF_NUM_GATTRS, &g, IT_CDF_NUM_VATTRS, &v, FN_END),
            CDF_OK);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(z, 3);
  EXPECT_EQ(attrs, 2);
  EXPECT_EQ(g, 1);
  EXPECT_EQ(v, 1);
  // Index 0 holds the values for rEntries, index 1 those for zEntries.
  long max[2] = {0}, count[2] = {0};
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR_NAME, "V", FN_GET, IT_ATTR_MAX_RENTRY, &max[0], IT_ATTR_MAX_ZENTRY, &max[1],
                       IT_ATTR_NUM_RENTRIES, &count[0], IT_ATTR_NUM_ZENTRIES, &count[1], FN_END),
            CDF_OK);
  EXPECT_EQ(max[0], 1);
  EXPECT_EQ(max[1], 2);
  EXPECT_EQ(count[0], 1);
  EXPECT_EQ(count[1], 1);
  for (long zMode : {1L, 2L}) {
    // The attribute is selected again after the mode is set, and both happen before the inquiries,
    // because items run from left to right.
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF_ZMODE, zMode, IT_ATTR_NAME, "V", FN_GET, IT_CDF_NUM_RVARS, &r, IT_CDF_NUM_ZVARS, &z,
                         IT_ATTR_MAX_RENTRY, &max[0], IT_ATTR_MAX_ZENTRY, &max[1], IT_ATTR_NUM_RENTRIES, &count[0],
                         IT_ATTR_NUM_ZENTRIES, &count[1], FN_END),
              CDF_OK)
        << zMode;
    EXPECT_EQ(r, 0);
    // The 2 rVariables and 3 zVariables are all counted as zVariables.
    EXPECT_EQ(z, 5);
    // -1 is the highest number when there are no entries of that kind.
    EXPECT_EQ(max[0], -1);
    EXPECT_EQ(max[1], 2 + 2);  // the zEntry maximum counted after the 2 rVariables
    EXPECT_EQ(count[0], 0);
    // The former rEntry 1 and the real zEntry are now counted together.
    EXPECT_EQ(count[1], 2);
  }
  // zVariable 1 of zMode 1 is rVariable 1; zVariable 2 is zVariable 0.
  char name[CDF_VAR_NAME_LEN256 + 1];
  long number = -1;
  // With two rVariables in front, zVariable 2 is z0, and z2 is number 2 + 2 = 4. The second
  // inquiry goes by name and does not depend on the selection.
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, IT_ZVAR, 2L, FN_GET, IT_ZVAR_NAME, name, IT_ZVAR_NUMBER, "z2",
                       &number, FN_END),
            CDF_OK);
  EXPECT_STREQ(name, "z0");
  EXPECT_EQ(number, 4);
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
}

TEST_F(InquiryOnCreatedFiles, EntriesReadBackAfterReopen) {
  MakeFile();
  Open();
  // Filled with zeros because the entry holds five characters and no terminator; the sixth byte
  // ends the string for the comparison.
  char text[16] = {0};
  long type = 0, elems = 0;
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR_NAME, "G", IT_GENTRY, 0L, FN_GET, IT_GENTRY_DATATYPE, &type,
                       IT_GENTRY_NUM_ELEMS, &elems, IT_GENTRY_DATA, text, FN_END),
            CDF_OK);
  EXPECT_EQ(type, CDF_CHAR);
  EXPECT_EQ(elems, 5);
  EXPECT_STREQ(text, "hello");
  short value = 0;
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR_NAME, "V", IT_RENTRY, 1L, FN_GET, IT_RENTRY_DATA, &value, FN_END), CDF_OK);
  EXPECT_EQ(value, 7);
  long n = 0;
  char **strings = nullptr;
  // The attribute is still V from the call before. The count is delivered twice, first with the
  // strings and then by its own item, and the array belongs to the caller until CDF_Free_String.
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZENTRY, 2L, FN_GET, IT_ZENTRY_STRINGS, &n, &strings, IT_ZENTRY_NUM_STRINGS, &n,
                       FN_END),
            CDF_OK);
  // Stops the test before the array is indexed with a wrong count.
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(strings[0], "x");
  EXPECT_STREQ(strings[1], "yz");
  CDF_Free_String(n, strings);
  // Renamed and rescoped, then read again after another close and open.
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ATTR_NAME, "V2", FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_SCOPE, GLOBAL_SCOPE, FN_END), CANNOT_CHANGE);  // it holds a zEntry
  // G holds just a gEntry, and there the change of scope is accepted.
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR_NAME, "G", FN_PUT, IT_ATTR_SCOPE, VARIABLE_SCOPE, FN_END), CDF_OK);
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  Open();
  long scope = 0, number = -1;
  // G stays selected while the number of V2 is looked up. It is 1, since renaming does not move an
  // attribute from its creation order.
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR_NAME, "G", FN_GET, IT_ATTR_SCOPE, &scope, IT_ATTR_NUMBER, "V2", &number,
                       FN_END),
            CDF_OK);
  EXPECT_EQ(scope, VARIABLE_SCOPE);
  EXPECT_EQ(number, 1);
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
}

TEST_F(InquiryOnCreatedFiles, ReadOnlyModeKeepsTheSelectedAttribute) {
  MakeFile();
  Open();
  // -1 switches the mode on, as the refused rename at the end confirms.
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, -1L, FN_END), CDF_OK);
  char name[CDF_VAR_NAME_LEN256 + 1];
  long g = 0, v = 0;
  // The selection comes first and the name is read last, so the counts in between must not disturb
  // which attribute is current.
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR_NAME, "G", FN_GET, IT_CDF_NUM_GATTRS, &g, IT_CDF_NUM_VATTRS, &v,
                       IT_ATTR_NAME, name, FN_END),
            CDF_OK);
  EXPECT_EQ(g, 1);
  EXPECT_EQ(v, 1);
  EXPECT_STREQ(name, "G");
  char text[16] = {0};
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_GET, IT_GENTRY_DATA, text, FN_END), CDF_OK);
  EXPECT_STREQ(text, "hello");
  // The number of another attribute, by name; the current one stays current.
  long number = -1;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ATTR_NUMBER, "V", &number, IT_ATTR_NAME, name, FN_END), CDF_OK);
  EXPECT_EQ(number, 1);
  EXPECT_STREQ(name, "G");
  // Reads still work in this mode; a rename is a write and is refused.
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_NAME, "H", FN_END), READ_ONLY_MODE);
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
}

TEST_F(InquiryOnCreatedFiles, CompressionInfoOfTheClosedFile) {
  MakeFile();
  const std::vector<unsigned char> bytes = Bytes(Path("a.cdf"));
  long type = -1, parms[5] = {0}, cSize = -1, uSize = -1;
  // No CDF is open at this point: the item works from the path alone. An uncompressed file answers
  // type 0, compressed size 0 and its full size as the uncompressed size.
  ASSERT_EQ(CallCDFlib(FN_GET, IT_FILE_COMPRESSION_INFO, Path("a.cdf").c_str(), &type, parms, &cSize, &uSize, FN_END),
            CDF_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(cSize, 0);
  EXPECT_EQ(uSize, static_cast<long>(bytes.size()));
  // A 600-character path is cut to its first 512 characters, with the warning: the
  // file named by those 512 characters (ending in ".cdf") is the one answered for.
  std::string dir = dir_;
  // Two directory levels are used because one path component is commonly limited to 255
  // characters, too few to reach 512.
  for (int level = 0; level < 2; ++level) {
    dir += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  }
  // Pads the file name so the whole path is 512 long. With a dir_ of 30 characters, dir is 30 + 2
  // x 201 = 432, the name gets 512 - 4 - 432 - 1 = 75 letters, and 432 + 1 + 75 + 4 = 512. dir may
  // not exceed 507 characters, or the unsigned subtraction wraps.
  const std::string base = dir + "/" + std::string(512 - 4 - dir.size() - 1, 'f') + ".cdf";
  ASSERT_EQ(base.size(), 512u);
  ASSERT_EQ(std::rename(Path("a.cdf").c_str(), base.c_str()), 0);
  const std::string longPath = base + std::string(88, 'x');
  // Reset so that the 0 from the earlier call cannot satisfy the check.
  type = -1;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_FILE_COMPRESSION_INFO, longPath.c_str(), &type, parms, &cSize, &uSize, FN_END),
            CDF_NAME_TRUNC);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(uSize, static_cast<long>(bytes.size()));
}

}  // namespace
}  // namespace cdf::test
