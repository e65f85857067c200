// The put items on attributes and entries, read back through get and checked against
// the AEDR and ADR bytes on disk.
//
// The expected records were computed once with Python's struct module: an AEDR is
// struct.pack('>qiqiiiiiiiii', size, type, next, attrNum, dataType, num, numElems,
// numStrings, 0, 0, -1, -1) followed by the value in the file's encoding (IBMPC, e.g.
// struct.pack('<i', 42)); an ADR is struct.pack('>qiqqiiiiiqiii', 324, 4, next,
// grHead, scope, num, numGr, maxGr, 0, zHead, numZ, maxZ, -1) + the NUL-padded name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/strings.h"
#include "tests/engine/ops/inquiry_fixture.h"

namespace cdf::test {
namespace {

// New records go to the end of the file: the attribute added by each test at 1925,
// then the entries from 2249 on.
constexpr std::int64_t kVattrAt = kFixtureEof;
constexpr std::int64_t kFirstEntryAt = kVattrAt + InquiryFile::kAdrBytes;

// zEntry 0 of attribute 1, CDF_INT4 42.
constexpr const char *kZEntry0 =
    "000000000000003c00000009000000000000000000000001000000040000000000000001000000000000000000000000ffffffffffffffff"
    "2a000000";
// zEntry 5 of attribute 1, CDF_REAL8 (22) 2.5.
constexpr const char *kZEntry5 =
    "000000000000004000000009000000000000000000000001000000160000000500000001000000000000000000000000ffffffffffffffff"
    "0000000000000440";
// rEntry 2 of attribute 1, CDF_CHAR "a\N b" (two strings).
constexpr const char *kREntry2 =
    "000000000000003d00000005000000000000000000000001000000330000000200000005000000020000000000000000ffffffffffffffff"
    "615c4e2062";
// gEntry 1 of attribute 0, the strings "ab", "c", "" joined: 9 characters, 3 strings.
constexpr const char *kGEntry1Strings =
    "000000000000004100000005000000000000000000000000000000330000000100000009000000030000000000000000ffffffffffffffff"
    "61625c4e20635c4e20";
// gEntry 2 of attribute 0 from a list of one empty string: one NUL, one string.
constexpr const char *kGEntry2EmptyList =
    "000000000000003900000005000000000000000000000000000000330000000200000001000000010000000000000000ffffffffffffffff"
    "00";
// gEntry 3 of attribute 0 from an empty IT_GENTRY_DATA string: one NUL, no string count.
constexpr const char *kGEntry3Empty =
    "000000000000003900000005000000000000000000000000000000330000000300000001000000000000000000000000ffffffffffffffff"
    "00";

// The ADR of "vattr" after zEntries 0 and 5 and rEntry 2: gr head 2373, scope 2,
// number 1, 1 rEntry up to 2, z head 2249, 2 zEntries up to 5, then the name (the
// rest of its 256 bytes NUL).
constexpr const char *kVattrAdr =
    "00000000000001440000000400000000000000000000000000000945000000020000000100000001000000020000000000000000000008c9"
    "0000000200000005ffffffff766174747200";

std::string Hex(const char *text) { return text; }
using cdf::test::Hex;

class PutEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    vattr_ = f_.AddAttr("vattr", VARIABLE_SCOPE);
    ASSERT_EQ(vattr_, kVattrAt);
  }
  // The ADR fields of the variable-scope attribute.
  void AdrFields(std::int64_t *grHead, std::int32_t *numGr, std::int32_t *maxGr, std::int64_t *zHead,
                 std::int32_t *numZ, std::int32_t *maxZ) {
    const std::vector<unsigned char> b = f_.Bytes();
    *grHead = BigEndianAt(b, vattr_ + 20, 8);
    *numGr = static_cast<std::int32_t>(BigEndianAt(b, vattr_ + 36, 4));
    *maxGr = static_cast<std::int32_t>(BigEndianAt(b, vattr_ + 40, 4));
    *zHead = BigEndianAt(b, vattr_ + 48, 8);
    *numZ = static_cast<std::int32_t>(BigEndianAt(b, vattr_ + 56, 4));
    *maxZ = static_cast<std::int32_t>(BigEndianAt(b, vattr_ + 60, 4));
  }
  InquiryFile f_;
  std::int64_t vattr_ = 0;
};

TEST_F(PutEntry, CreatesEntriesAtTheEndOfTheirChain) {
  f_.SelectAttr(vattr_);
  f_.SelectZEntry(0);
  const std::int32_t answer = 42;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 1, &answer, FN_END), CDF_OK);
  EXPECT_EQ(f_.cdf()->curZEntryAedr64, kFirstEntryAt);
  EXPECT_EQ(RecordHex(f_, kFirstEntryAt, 60), Hex(kZEntry0));
  // Entry 5, then entry 2 (created later, chained after 5).
  f_.SelectZEntry(5);
  const double value = 2.5;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_REAL8, 1, &value, FN_END), CDF_OK);
  EXPECT_EQ(RecordHex(f_, kFirstEntryAt + 60, 64), Hex(kZEntry5));
  std::vector<unsigned char> bytes = f_.Bytes();
  EXPECT_EQ(BigEndianAt(bytes, kFirstEntryAt + 12, 8), kFirstEntryAt + 60);  // entry 0 links to entry 5
  f_.SelectGrEntry(2);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_RENTRY_DATA, CDF_CHAR, 5, "a\\N b", FN_END), CDF_OK);
  EXPECT_EQ(RecordHex(f_, kFirstEntryAt + 124, 61), Hex(kREntry2));
  std::int64_t grHead = 0, zHead = 0;
  std::int32_t numGr = 0, maxGr = 0, numZ = 0, maxZ = 0;
  AdrFields(&grHead, &numGr, &maxGr, &zHead, &numZ, &maxZ);
  EXPECT_EQ(grHead, kFirstEntryAt + 124);
  EXPECT_EQ(numGr, 1);
  EXPECT_EQ(maxGr, 2);
  EXPECT_EQ(zHead, kFirstEntryAt);
  EXPECT_EQ(numZ, 2);
  EXPECT_EQ(maxZ, 5);
  EXPECT_EQ(RecordHex(f_, vattr_, 74), Hex(kVattrAdr));
  EXPECT_EQ(RecordHex(f_, vattr_ + 74, 250), std::string(500, '0'));
  f_.SelectZEntry(3);
  const std::int32_t three = 3;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 1, &three, FN_END), CDF_OK);
  AdrFields(&grHead, &numGr, &maxGr, &zHead, &numZ, &maxZ);
  EXPECT_EQ(numZ, 3);
  EXPECT_EQ(maxZ, 5);
  // Read back through get.
  f_.SelectZEntry(5);
  double back = 0;
  long type = 0, count = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZENTRY_DATATYPE, &type, IT_ZENTRY_NUM_ELEMS, &count, IT_ZENTRY_DATA, &back, FN_END),
            CDF_OK);
  EXPECT_EQ(type, CDF_REAL8);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(back, 2.5);
}

TEST_F(PutEntry, RewritesInPlaceOrMovesAndRelinks) {
  f_.SelectAttr(vattr_);
  const std::int32_t answer = 42;
  std::int64_t at[3] = {0, 0, 0};
  for (std::int32_t n = 0; n < 3; ++n) {
    f_.SelectZEntry(n);
    ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 1, &answer, FN_END), CDF_OK);
    at[n] = f_.cdf()->curZEntryAedr64;
  }
  // Same size, another type of that size: same offset.
  f_.SelectZEntry(1);
  const float real = 1.0f;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_REAL4, 1, &real, FN_END), CDF_OK);
  EXPECT_EQ(f_.cdf()->curZEntryAedr64, at[1]);
  // Larger, with entry 2 right behind it: moved; the entry before links to the new
  // place and the moved entry still links to entry 2.
  const double pair[2] = {1.0, 2.0};
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_REAL8, 2, pair, FN_END), CDF_OK);
  const std::int64_t moved = f_.cdf()->curZEntryAedr64;
  EXPECT_NE(moved, at[1]);
  std::vector<unsigned char> bytes = f_.Bytes();
  EXPECT_EQ(BigEndianAt(bytes, at[0] + 12, 8), moved);
  EXPECT_EQ(BigEndianAt(bytes, moved, 8), 56 + 16);
  EXPECT_EQ(BigEndianAt(bytes, moved + 12, 8), at[2]);
  // The head entry grows: the ADR's head follows it, and it still links to the rest.
  f_.SelectZEntry(0);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_REAL8, 2, pair, FN_END), CDF_OK);
  std::int64_t grHead = 0, zHead = 0;
  std::int32_t numGr = 0, maxGr = 0, numZ = 0, maxZ = 0;
  AdrFields(&grHead, &numGr, &maxGr, &zHead, &numZ, &maxZ);
  EXPECT_EQ(zHead, f_.cdf()->curZEntryAedr64);
  EXPECT_EQ(numZ, 3);
  bytes = f_.Bytes();
  EXPECT_EQ(BigEndianAt(bytes, zHead + 12, 8), moved);
  f_.SelectZEntry(2);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_REAL8, 2, pair, FN_END), CDF_OK);
  double back[2] = {0, 0};
  for (std::int32_t n : {0, 1, 2}) {
    f_.SelectZEntry(n);
    ASSERT_EQ(CallCDFlib(FN_GET, IT_ZENTRY_DATA, back, FN_END), CDF_OK);
    EXPECT_EQ(back[1], 2.0) << n;
  }
}

TEST_F(PutEntry, DataSpecificationStaysInItsClass) {
  f_.SelectAttr(vattr_);
  f_.SelectZEntry(0);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA_SPEC, CDF_UINT2, -99, FN_END), NO_SUCH_ENTRY);
  const std::int16_t value = 5;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT2, 1, &value, FN_END), CDF_OK);
  // CDF_INT2 and CDF_UINT2 share a storage class, CDF_INT4 is another.
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA_SPEC, CDF_UINT2, -99, FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA_SPEC, CDF_INT4, 1, FN_END), CANNOT_CHANGE);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA_SPEC, CDF_INT2, 2, FN_END), CANNOT_CHANGE);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA_SPEC, CDF_INT2, 0, FN_END), BAD_NUM_ELEMS);
  const std::int8_t byte = 1;
  f_.SelectZEntry(1);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT1, 1, &byte, FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA_SPEC, CDF_BYTE, 1, FN_END), CDF_OK);
  long type = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZENTRY_DATATYPE, &type, FN_END), CDF_OK);
  EXPECT_EQ(type, CDF_BYTE);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA_SPEC, 99, 1, FN_END), BAD_DATA_TYPE);
}

TEST_F(PutEntry, KindsAndSelectionsAreChecked) {
  const std::int32_t v = 1;
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 1, &v, FN_END), NO_ATTR_SELECTED);
  f_.SelectAttr(kAdrAt);  // global
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_GENTRY_DATA, CDF_INT4, 1, &v, FN_END), NO_ENTRY_SELECTED);
  f_.SelectGrEntry(1);
  f_.SelectZEntry(0);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_RENTRY_DATA, CDF_INT4, 1, &v, FN_END), ILLEGAL_FOR_SCOPE);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 1, &v, FN_END), ILLEGAL_FOR_SCOPE);
  // String lists follow the same rule: no zEntry on a global attribute.
  const char *one[] = {"x"};
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_STRINGS, 1, one, FN_END), ILLEGAL_FOR_SCOPE);
  f_.SelectAttr(vattr_);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_GENTRY_DATA, CDF_INT4, 1, &v, FN_END), ILLEGAL_FOR_SCOPE);
  f_.cdf()->zMode = 1;
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_RENTRY_DATA, CDF_INT4, 1, &v, FN_END), ILLEGAL_IN_zMODE);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_GRENTRY_STRINGS, 1, one, FN_END), ILLEGAL_IN_zMODE);
  f_.cdf()->zMode = 0;
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, 99, 1, &v, FN_END), BAD_DATA_TYPE);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 0, &v, FN_END), BAD_NUM_ELEMS);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_CHAR, 0, "x", FN_END), BAD_NUM_ELEMS);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_STRINGS, 0, one, FN_END), BAD_NUM_STRINGS);
  // In zMode 1 zEntry 0 (below the one rVariable) is stored as rEntry 0.
  f_.cdf()->zMode = 1;
  f_.SelectZEntry(0);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 1, &v, FN_END), CDF_OK);
  std::vector<unsigned char> bytes = f_.Bytes();
  EXPECT_EQ(BigEndianAt(bytes, kFirstEntryAt + 8, 4), RECORD_TYPE_AGREDR);
  EXPECT_EQ(BigEndianAt(bytes, kFirstEntryAt + 28, 4), 0);
  f_.cdf()->zMode = 0;
}

TEST(PutEntryStrings, JoinedListsAndEmptyStrings) {
  InquiryFile f;
  f.SelectAttr(kAdrAt);
  f.SelectGrEntry(1);
  const char *three[] = {"ab", "c", ""};
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_GRENTRY_STRINGS, 3, three, FN_END), CDF_OK);
  EXPECT_EQ(RecordHex(f, kFixtureEof, 65), Hex(kGEntry1Strings));
  // One empty string is one NUL element, as an empty IT_GENTRY_DATA string is.
  f.SelectGrEntry(2);
  const char *empty[] = {""};
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_GRENTRY_STRINGS, 1, empty, FN_END), CDF_OK);
  EXPECT_EQ(RecordHex(f, kFixtureEof + 65, 57), Hex(kGEntry2EmptyList));
  f.SelectGrEntry(3);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_GENTRY_DATA, CDF_CHAR, 0, "", FN_END), CDF_OK);
  EXPECT_EQ(RecordHex(f, kFixtureEof + 122, 57), Hex(kGEntry3Empty));
  long count = 0;
  char **out = nullptr;
  f.SelectGrEntry(1);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_GRENTRY_STRINGS, &count, &out, FN_END), CDF_OK);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(out[0], "ab");
  EXPECT_STREQ(out[2], "");
  CDF_Free_String(count, out);
}

TEST_F(PutEntry, ScopeAndName) {
  f_.SelectAttr(vattr_);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_SCOPE, 5, FN_END), BAD_SCOPE);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ATTR_SCOPE, GLOBAL_SCOPE_ASSUMED, FN_END), CDF_OK);
  EXPECT_EQ(BigEndianAt(f_.Bytes(), vattr_ + 28, 4), GLOBAL_SCOPE_ASSUMED);
  long scope = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ATTR_SCOPE, &scope, FN_END), CDF_OK);
  EXPECT_EQ(scope, GLOBAL_SCOPE);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ATTR_SCOPE, VARIABLE_SCOPE, FN_END), CDF_OK);
  // With a zEntry the attribute cannot become global any more.
  f_.SelectZEntry(0);
  const std::int32_t v = 1;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 1, &v, FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_SCOPE, GLOBAL_SCOPE, FN_END), CANNOT_CHANGE);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_SCOPE, VARIABLE_SCOPE_ASSUMED, FN_END), CDF_OK);

  // Names: its own name again, another attribute's name, a long name, a bad name.
  f_.SelectAttr(vattr_);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_NAME, "vattr", FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_NAME, "attr", FN_END), ATTR_EXISTS);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_NAME, "", FN_END), BAD_ATTR_NAME);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_NAME, "tab\there", FN_END), BAD_ATTR_NAME);
  const std::string longName(300, 'n');
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ATTR_NAME, longName.c_str(), FN_END), ATTR_NAME_TRUNC);
  char name[V3_NAME_LENGTH + 1];
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ATTR_NAME, name, FN_END), CDF_OK);
  EXPECT_EQ(std::string(name), longName.substr(0, 256));
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ATTR_NAME, "renamed", FN_END), CDF_OK);
  const std::vector<unsigned char> bytes = f_.Bytes();
  EXPECT_EQ(Hex(bytes, vattr_ + 68, 10), "72656e616d6564000000");
  long number = -1;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_NUMBER, "renamed", &number, FN_END), CDF_OK);
  EXPECT_EQ(number, 1);
}

TEST(PutEntryScope, ZModeSelectionAfterScopeChange) {
  // A global attribute with gEntry 0 becomes variable-scope in zMode 1: the shared
  // gEntry/rEntry selection then has no AEDR.
  InquiryFile f;
  const std::int64_t at = f.AddAttr("g", GLOBAL_SCOPE);
  f.SelectAttr(at);
  f.SelectGrEntry(0);
  const std::int32_t v = 1;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_GENTRY_DATA, CDF_INT4, 1, &v, FN_END), CDF_OK);
  ASSERT_NE(f.cdf()->curGrEntryAedr64, -1);
  f.cdf()->zMode = 1;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ATTR_SCOPE, VARIABLE_SCOPE, FN_END), CDF_OK);
  EXPECT_EQ(f.cdf()->curGrEntryAedr64, -1);
}

}  // namespace
}  // namespace cdf::test
