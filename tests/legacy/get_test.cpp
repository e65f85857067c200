// The legacy get handler on files built from byte tables: facts about the file and the
// library, attributes, entry counts under each zMode, entry values and strings, and
// the old-file EPOCH rule. Record layouts are written out from the legacy format's
// tables (ADR 116 bytes: 8 next, 12 g/r head, 16 scope, 20 number, 24 g/r count, 28
// g/r max, 36 z head, 40 z count, 44 z max, 52 name; AEDR: 8 next, 12 attribute, 16
// data type, 20 number, 24 NumElems, 28 string count, 48 value).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/legacy/legacy_attr_fixture.h"
#include "tests/legacy/legacy_values_fixture.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/records/record_format.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

// Selects an attribute and its g/r and z entries as select leaves them.
void SelectEntry(OpenCDF *c, std::int64_t adr, std::int32_t gr, std::int64_t grAedr, std::int32_t z = -1,
                 std::int64_t zAedr = -1) {
  c->curAttrAdr32 = static_cast<std::int32_t>(adr);
  c->curGrEntryNum = gr;
  c->curGrEntryAedr32 = static_cast<std::int32_t>(grAedr);
  c->curZEntryNum = z;
  c->curZEntryAedr32 = static_cast<std::int32_t>(zAedr);
}

long GetLong(long item, CDFstatus expect = CDF_OK) {
  long out = -777;
  EXPECT_EQ(CallCDFlib(FN_GET, item, &out, FN_END), expect) << ItemName(item);
  return out;
}

TEST(LegacyGet, FileAndLibraryFacts) {
  AttrFile f;
  f.AddAttr("TITLE", GLOBAL_SCOPE_ASSUMED);
  f.AddAttr("UNITS", VARIABLE_SCOPE_ASSUMED);
  f.AddAttr("NOTE", GLOBAL_SCOPE);
  LegacyCdf cdf(f.file);
  // Expected from the byte table of the CDR (version 2, release 7, increment 2) and the
  // attributes added above.
  const struct {
    long item, expected;
  } cases[] = {
      {IT_CDF_ENCODING, IBMPC_ENCODING}, {IT_CDF_VERSION, 2},      {IT_CDF_RELEASE, 7},
      {IT_CDF_INCREMENT, 2},             {IT_CDF_NUM_ATTRS, 3},     {IT_CDF_NUM_GATTRS, 2},
      {IT_CDF_NUM_VATTRS, 1},            {IT_CDF_LEAPSEC_DATE, -1}, {IT_CDF_CHECKSUM, 0},
      {IT_LIB_VERSION, 3},               {IT_LIB_RELEASE, 9},       {IT_LIB_INCREMENT, 2},
  };
  for (const auto &c : cases) EXPECT_EQ(GetLong(c.item), c.expected) << ItemName(c.item);

  // zMode moves every rVariable among the zVariables.
  cdf.cdf()->rVarCount = 3;
  cdf.cdf()->zVarCount = 2;
  EXPECT_EQ(GetLong(IT_CDF_NUM_RVARS), 3);
  EXPECT_EQ(GetLong(IT_CDF_NUM_ZVARS), 2);
  cdf.cdf()->zMode = 2;
  EXPECT_EQ(GetLong(IT_CDF_NUM_RVARS), 0);
  EXPECT_EQ(GetLong(IT_CDF_NUM_ZVARS), 5);
  cdf.cdf()->zMode = 0;
  cdf.cdf()->rVarCount = 0;
  cdf.cdf()->zVarCount = 0;

  // A single-file uncompressed CDF: no compression, 100 percent, parameters untouched.
  long type = -1, parms[5] = {9, 9, 9, 9, 9}, pct = -1;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &type, parms, &pct, FN_END), CDF_OK);
  EXPECT_EQ(type, COMPRESSION_NONE);
  EXPECT_EQ(pct, 100);
  EXPECT_EQ(parms[0], 9);

  // The data types a legacy file cannot hold have no size while one is current.
  const struct {
    long type;
    CDFstatus status;
    long size;
  } sizes[] = {{CDF_TIME_TT2000, BAD_DATA_TYPE, -777}, {CDF_INT8, BAD_DATA_TYPE, -777},
               {CDF_EPOCH16, BAD_DATA_TYPE, -777},     {CDF_REAL8, CDF_OK, 8},
               {CDF_EPOCH, CDF_OK, 8},                 {CDF_UCHAR, CDF_OK, 1}};
  for (const auto &s : sizes) {
    long size = -777;
    EXPECT_EQ(CallCDFlib(FN_GET, IT_LIB_DATATYPE_SIZE, s.type, &size, FN_END), s.status) << s.type;
    EXPECT_EQ(size, s.size) << s.type;
  }
}

TEST(LegacyGet, AttributeScopeNameAndNumber) {
  AttrFile f;
  const std::string longName(64, 'n');
  const std::int64_t a0 = f.AddAttr(longName, VARIABLE_SCOPE_ASSUMED);
  const std::int64_t a1 = f.AddAttr("second", GLOBAL_SCOPE_ASSUMED);
  LegacyCdf cdf(f.file);
  EXPECT_EQ(GetLong(IT_ATTR_SCOPE, NO_ATTR_SELECTED), -777);
  SelectEntry(cdf.cdf(), a0, -1, -1);
  EXPECT_EQ(GetLong(IT_ATTR_SCOPE), VARIABLE_SCOPE);
  // A 64-character name fills the field without a terminator; it comes back in 65 bytes.
  char name[80];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ATTR_NAME, name, FN_END), CDF_OK);
  EXPECT_EQ(std::string(name), longName);
  EXPECT_EQ(name[65], 'x');
  SelectEntry(cdf.cdf(), a1, -1, -1);
  EXPECT_EQ(GetLong(IT_ATTR_SCOPE), GLOBAL_SCOPE);
  long number = -1;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_NUMBER, longName.c_str(), &number, FN_END), CDF_OK);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_NUMBER, "missing", &number, FN_END), NO_SUCH_ATTR);
  // The current attribute stays the one selected.
  EXPECT_EQ(GetLong(IT_ATTR_SCOPE), GLOBAL_SCOPE);
}

TEST(LegacyGet, EntryCountsUnderEachZMode) {
  AttrFile f;
  const std::int64_t g = f.AddAttr("g", GLOBAL_SCOPE);
  const std::int64_t v = f.AddAttr("v", VARIABLE_SCOPE);
  const std::int64_t w = f.AddAttr("w", VARIABLE_SCOPE);
  const std::vector<unsigned char> one = PackI({1}, false);
  f.AddEntry(0, false, 2, CDF_INT4, 1, one);
  for (std::int32_t n : {0, 4}) f.AddEntry(1, false, n, CDF_INT4, 1, one);
  for (std::int32_t n : {0, 4}) f.AddEntry(2, false, n, CDF_INT4, 1, one);
  f.AddEntry(2, true, 1, CDF_INT4, 1, one);
  LegacyCdf cdf(f.file);
  cdf.cdf()->rVarCount = 3;
  // Expected from the entries added: v has rEntries 0 and 4, w those and zEntry 1.
  const struct {
    std::int64_t adr;
    std::int32_t zMode;
    long item;
    CDFstatus status;
    long expected;
  } cases[] = {
      {g, 0, IT_ATTR_MAX_GENTRY, CDF_OK, 2},          {g, 0, IT_ATTR_NUM_GENTRIES, CDF_OK, 1},
      {g, 1, IT_ATTR_NUM_RENTRIES, ILLEGAL_FOR_SCOPE, -777},
      {v, 0, IT_ATTR_MAX_GENTRY, ILLEGAL_FOR_SCOPE, -777},
      {v, 0, IT_ATTR_MAX_RENTRY, CDF_OK, 4},          {v, 0, IT_ATTR_MAX_ZENTRY, CDF_OK, -1},
      {v, 1, IT_ATTR_NUM_RENTRIES, CDF_OK, 0},        {v, 1, IT_ATTR_MAX_RENTRY, CDF_OK, -1},
      {v, 1, IT_ATTR_MAX_ZENTRY, CDF_OK, 4},          {v, 2, IT_ATTR_NUM_ZENTRIES, CDF_OK, 2},
      {w, 0, IT_ATTR_NUM_ZENTRIES, CDF_OK, 1},        {w, 1, IT_ATTR_MAX_ZENTRY, CDF_OK, 4},
      {w, 2, IT_ATTR_NUM_ZENTRIES, CDF_OK, 3},
  };
  for (const auto &c : cases) {
    SelectEntry(cdf.cdf(), c.adr, -1, -1);
    cdf.cdf()->zMode = c.zMode;
    EXPECT_EQ(GetLong(c.item, c.status), c.expected) << ItemName(c.item) << " zMode " << c.zMode;
  }
  cdf.cdf()->zMode = 0;
  cdf.cdf()->rVarCount = 0;
}

TEST(LegacyGet, EntryValuesAndStrings) {
  AttrFile f(NETWORK_ENCODING);
  f.AddAttr("g", GLOBAL_SCOPE);
  const std::int64_t v = f.AddAttr("v", VARIABLE_SCOPE);
  // Big-endian as struct.pack('>i', 0x01020304) gives it.
  const std::int64_t gInt = f.AddEntry(0, false, 0, CDF_INT4, 1, {0x01, 0x02, 0x03, 0x04});
  const std::int64_t gText = f.AddEntry(0, false, 1, CDF_CHAR, 7, Text("ab\\N cd"), 2);
  const std::int64_t rText = f.AddEntry(1, false, 0, CDF_CHAR, 3, Text("xyz"), 0);
  const std::int64_t zInt = f.AddEntry(1, true, 0, CDF_INT4, 1, {0, 0, 0, 5});
  const std::int64_t g = f.file.WordAt(kLegacyGdr + 16);
  LegacyCdf cdf(f.file);

  SelectEntry(cdf.cdf(), g, 0, gInt);
  std::int32_t value = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_GENTRY_DATA, &value, FN_END), CDF_OK);
  EXPECT_EQ(value, 0x01020304);
  EXPECT_EQ(GetLong(IT_GENTRY_DATATYPE), CDF_INT4);
  EXPECT_EQ(GetLong(IT_GENTRY_NUM_ELEMS), 1);
  EXPECT_EQ(GetLong(IT_RENTRY_DATATYPE, ILLEGAL_FOR_SCOPE), -777);

  // The g/rEntry string count is an rEntry item: a gEntry is refused for its scope,
  // while the strings themselves are read from it.
  SelectEntry(cdf.cdf(), g, 1, gText);
  EXPECT_EQ(GetLong(IT_GRENTRY_NUM_STRINGS, ILLEGAL_FOR_SCOPE), -777);
  long count = 0;
  char **strings = nullptr;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_GRENTRY_STRINGS, &count, &strings, FN_END), CDF_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(strings[0], "ab");
  EXPECT_STREQ(strings[1], "cd");
  for (long i = 0; i < count; ++i) cdf_FreeMemory(strings[i]);
  cdf_FreeMemory(strings);

  // A stored count of 0 on a text without separator: one string, counted from the text.
  SelectEntry(cdf.cdf(), v, 0, rText, 0, zInt);
  EXPECT_EQ(GetLong(IT_GRENTRY_NUM_STRINGS), 1);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_GRENTRY_STRINGS, &count, &strings, FN_END), CDF_OK);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(strings[0], "xyz");
  cdf_FreeMemory(strings[0]);
  cdf_FreeMemory(strings);

  // Strings of a number entry: refused, the outputs untouched.
  count = -5;
  strings = reinterpret_cast<char **>(&count);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZENTRY_STRINGS, &count, &strings, FN_END), TRY_TO_READ_NONSTRING_DATA);
  EXPECT_EQ(count, -5);
  EXPECT_EQ(strings, reinterpret_cast<char **>(&count));
  EXPECT_EQ(GetLong(IT_ZENTRY_NUM_STRINGS), 1);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZENTRY_DATA, &value, FN_END), CDF_OK);
  EXPECT_EQ(value, 5);

  // No entry there.
  SelectEntry(cdf.cdf(), v, 3, -1);
  EXPECT_EQ(GetLong(IT_RENTRY_NUM_ELEMS, NO_SUCH_ENTRY), -777);
  SelectEntry(cdf.cdf(), v, -1, -1);
  EXPECT_EQ(GetLong(IT_RENTRY_NUM_ELEMS, NO_ENTRY_SELECTED), -777);
}

TEST(LegacyGet, OldFileEpochRule) {
  AttrFile f;
  f.AddRVar("EPOCH ", CDF_DOUBLE);
  const std::int64_t a = f.AddAttr("VALIDMIN", VARIABLE_SCOPE);
  const std::int64_t b = f.AddAttr("FIELDNAM", VARIABLE_SCOPE);
  const std::int64_t e = f.AddEntry(0, false, 0, CDF_REAL8, 1, PackD({0.0}, false));
  const std::int64_t n = f.AddEntry(1, false, 0, CDF_REAL8, 1, PackD({0.0}, false));
  LegacyCdf cdf(f.file);
  cdf.cdf()->rVarCount = 1;
  SelectEntry(cdf.cdf(), a, 0, e);
  EXPECT_EQ(GetLong(IT_RENTRY_DATATYPE), CDF_REAL8);
  cdf.cdf()->fixEpochPending = 1;
  EXPECT_EQ(GetLong(IT_RENTRY_DATATYPE), CDF_EPOCH);
  // Not a range attribute: the stored type.
  SelectEntry(cdf.cdf(), b, 0, n);
  EXPECT_EQ(GetLong(IT_RENTRY_DATATYPE), CDF_REAL8);
  cdf.cdf()->fixEpochPending = 0;
  cdf.cdf()->rVarCount = 0;
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// A file created in backward-compatibility mode, asked through CDFlib before and after
// it is closed and opened again. Expected values from the legacy CDR and GDR tables of
// a new file (version 2, release 7, increment 2, host encoding 6, row majority, single
// file) and the dimensions given at creation.
TEST(LegacyGetCreated, FactsOfANewFileBeforeAndAfterReopening) {
  char dir[] = "/tmp/cdfleggetXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string name = std::string(dir) + "/facts";
  CDFsetFileBackward(1);
  const long sizes[2] = {2, 3};
  CDFid id = nullptr;
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, name.c_str(), 2L, sizes, &id, FN_END), CDF_OK);
  CDFsetFileBackward(0);
  for (int pass = 0; pass < 2; ++pass) {
    const struct {
      long item, expected;
    } cases[] = {
        {IT_CDF_VERSION, 2},      {IT_CDF_RELEASE, 7},         {IT_CDF_INCREMENT, 2},
        {IT_CDF_ENCODING, 6},     {IT_CDF_MAJORITY, ROW_MAJOR}, {IT_CDF_FORMAT, SINGLE_FILE},
        {IT_CDF_NUM_ATTRS, 0},    {IT_CDF_NUM_RVARS, 0},       {IT_CDF_NUM_ZVARS, 0},
        {IT_CDF_LEAPSEC_DATE, -1}, {IT_RVARS_NUM_DIMS, 2},     {IT_ZVARS_MAX_REC, -1},
    };
    for (const auto &c : cases) EXPECT_EQ(GetLong(c.item), c.expected) << ItemName(c.item) << " pass " << pass;
    long dims[3] = {0, 0, -5};
    ASSERT_EQ(CallCDFlib(FN_GET, IT_RVARS_DIM_SIZES, dims, FN_END), CDF_OK);
    EXPECT_EQ(dims[0], 2);
    EXPECT_EQ(dims[1], 3);
    EXPECT_EQ(dims[2], -5);
    char notice[CDF_COPYRIGHT_LEN + 1] = {0}, expected[CDF_COPYRIGHT_LEN + 1] = {0};
    CDFcopyRight(expected);
    ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_COPYRIGHT_TEXT, notice, FN_END), CDF_OK);
    EXPECT_STREQ(notice, expected);
    long type = -1, parms[5] = {0}, pct = -1;
    ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &type, parms, &pct, FN_END), CDF_OK);
    EXPECT_EQ(type, COMPRESSION_NONE);
    EXPECT_EQ(pct, 100);
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    if (pass == 0) {
      ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, name.c_str(), &id, FN_END), CDF_OK);
    }
  }
  const std::string command = "rm -rf '" + std::string(dir) + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// In read-only mode the attribute counts walk the cached copies and put the cache's
// current attribute back: the name asked next is the selected attribute's, not the
// last one walked.
TEST(LegacyGetReadOnly, AttributeCountsKeepTheCurrentAttribute) {
  AttrFile f;
  f.AddAttr("first", GLOBAL_SCOPE);
  f.AddAttr("second", VARIABLE_SCOPE);
  f.AddAttr("third", GLOBAL_SCOPE);
  LegacyCdf cdf(f.file);
  cdf.cdf()->accessMode = ACCESS_READ_ONLY;  // as open leaves a file opened for reading
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, READONLY_MODE_ON, FN_END), CDF_OK);
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR, 0L, FN_END), CDF_OK);
  ASSERT_EQ(cdf.cdf()->readOnlyMode, 1);
  ASSERT_EQ(cdf.cdf()->curAttrAdr32, -2);  // served from the copies
  EXPECT_EQ(GetLong(IT_CDF_NUM_GATTRS), 2);
  EXPECT_EQ(GetLong(IT_CDF_NUM_VATTRS), 1);
  char name[80] = {0};
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ATTR_NAME, name, FN_END), CDF_OK);
  EXPECT_STREQ(name, "first");
  EXPECT_EQ(GetLong(IT_ATTR_SCOPE), GLOBAL_SCOPE);
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, READONLY_MODE_OFF, FN_END), CDF_OK);
}

}  // namespace
}  // namespace cdf::test
