// The current-generation get handler: library items, file items, attributes, entries,
// the string lists, the inquiry of an unopened file and the failure rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/strings.h"
#include "tests/engine/ops/inquiry_fixture.h"

namespace cdf::test {
namespace {

// Covers the get items that answer with no current CDF, then two calls that are refused: a file
// item with nothing selected, and an item that get does not take.
TEST(GetLibrary, ItemsThatNeedNoCdf) {
  // Deselects any CDF that is still current. Without this the IT_CDF_VERSION query below could
  // find a file and would not answer NO_CDF_SELECTED.
  CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END);
  long version = 0, release = 0, increment = 0, size = 0;
  char sub = 'x';
  // One FN_GET serves several items in a row until FN_END. The arguments are variadic, so each
  // pointer must have the type its item writes: long for three of these, char for the
  // sub-increment.
  EXPECT_EQ(CallCDFlib(FN_GET, IT_LIB_VERSION, &version, IT_LIB_RELEASE, &release, IT_LIB_INCREMENT, &increment,
                       IT_LIB_SUB_INCREMENT, &sub, FN_END),
            CDF_OK);
  EXPECT_EQ(version, 3);
  EXPECT_EQ(release, 9);
  EXPECT_EQ(increment, 2);
  EXPECT_EQ(sub, '0');
  EXPECT_EQ(CallCDFlib(FN_GET, IT_LIB_DATATYPE_SIZE, CDF_EPOCH16, &size, FN_END), CDF_OK);
  EXPECT_EQ(size, 16);
  // 10 is not the code of a CDF data type, so the item reports the bad argument instead of a size.
  EXPECT_EQ(CallCDFlib(FN_GET, IT_LIB_DATATYPE_SIZE, 10, &size, FN_END), BAD_DATA_TYPE);
  char text[CDF_STATUSTEXT_LEN + 1] = {0};
  Cur.status = NO_SUCH_ATTR;  // as FN_SELECT IT_STATUS sets it
  EXPECT_EQ(CallCDFlib(FN_GET, IT_STATUS_TEXT, text, FN_END), CDF_OK);
  // Compares 13 characters, the name and its colon, so the wording of the explanation after them
  // is free to change.
  EXPECT_EQ(std::strncmp(text, "NO_SUCH_ATTR:", 13), 0) << text;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_VERSION, &version, FN_END), NO_CDF_SELECTED);
  // Items that get does not serve are handed back as function codes.
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_NAME, text, FN_END), BAD_FNC_OR_ITEM);
}

TEST(GetLibrary, ServesItsNinetyNineItems) {
  // The items get serves, as ranges of codes; every other code is handed back (140,
  // IT_RVAR_ALLOC_BLOCK, is a put item only).
  const long ranges[][2] = {{3, 3},     {5, 15},    {20, 28},   {36, 44},   {46, 47},   {49, 49},
                            {51, 53},   {55, 56},   {58, 68},   {70, 71},   {73, 73},   {75, 77},
                            {86, 94},   {98, 99},   {101, 101}, {105, 106}, {108, 108}, {112, 113},
                            {115, 116}, {125, 125}, {129, 133}, {135, 139}, {141, 148}, {156, 156},
                            {159, 163}};
  int served = 0;
  // Probes every code from 0 to 210, so an item added to or dropped from the handler without a
  // change in the table fails at its own number. A negative ItemArgWords result means the item is
  // not served by that function.
  for (long item = 0; item <= 210; ++item) {
    bool listed = false;
    for (const auto &r : ranges) listed = listed || (item >= r[0] && item <= r[1]);
    EXPECT_EQ(ItemArgWords(FN_GET, item) >= 0, listed) << item;
    // Counts from the table, not from the handler. The final 99 therefore guards the table itself,
    // while the comparison above ties the handler to it.
    served += listed;
  }
  EXPECT_EQ(served, 99);
}

TEST(GetFile, FileItems) {
  InquiryFile f;
  long v[16] = {0};
  char notice[COPYRIGHT_LENGTH + 1];
  ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &v[0], IT_CDF_MAJORITY, &v[1], IT_CDF_FORMAT, &v[2],
                       IT_CDF_COPYRIGHT_TEXT, notice, IT_CDF_NUM_RVARS, &v[3], IT_CDF_NUM_ZVARS, &v[4],
                       IT_CDF_NUM_ATTRS, &v[5], IT_CDF_NUM_GATTRS, &v[6], IT_CDF_NUM_VATTRS, &v[7], IT_CDF_VERSION,
                       &v[8], IT_CDF_RELEASE, &v[9], IT_CDF_INCREMENT, &v[10], IT_CDF_CHECKSUM, &v[11],
                       IT_CDF_LEAPSEC_DATE, &v[12], FN_END),
            CDF_OK);
  const long expected[] = {IBMPC_ENCODING, ROW_MAJOR, SINGLE_FILE, 1, 1, 1, 1, 0, 3, 9, 2, 0, 20170101};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(v[i], expected[i]) << i;
  EXPECT_STREQ(notice, "Common Data Format test notice");
  // In zMode 1 and 2 the rVariables are counted as zVariables.
  for (int zMode : {1, 2}) {
    // Set straight in the open CDF's structure. With one rVariable and one zVariable the counts
    // become 0 and 1 + 1 = 2 in both modes.
    f.cdf()->zMode = zMode;
    ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_NUM_RVARS, &v[0], IT_CDF_NUM_ZVARS, &v[1], FN_END), CDF_OK);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 2);
  }
  // An uncompressed file: type 0 and 100 per cent, parameters untouched.
  long type = -1, parms[5] = {7, 7, 7, 7, 7}, pct = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &type, parms, &pct, FN_END), CDF_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(pct, 100);
  EXPECT_EQ(parms[0], 7);
}

TEST(GetFile, WholeFileCompressionPercentage) {
  // A compressed container: prefix, a CCR (32 bytes, 1000 bytes uncompressed) at 8 and
  // a GZIP CPR (28 bytes, level 6) at 40. Percentage: (8 + 32 + 28) * 100 / 1008 + 0.5,
  // truncated: 7.
  std::vector<unsigned char> image(68, 0);
  const char *hex =
      "cdf30001cccc0001"
      "00000000000000200000000a0000000000000028000000000000036000000000"  // CCR, usize 0x360 = 864
      "000000000000001c0000000b00000005000000000000000100000006";       // CPR: GZIP, 1 parm, 6
  image = Decode(hex);
  // The CCR starts at 8 and its uncompressed size lies 20 bytes in, after an 8-byte record size, a
  // 4-byte type and an 8-byte CPR offset. This replaces the 864 in the hex text with the 1000 that
  // the percentage is worked out from.
  PutBigEndian(image, 8 + 20, 8, 1000);
  TempFile container(image);
  InquiryFile f;
  PagedFile *compressed = V_open64(container.path(), "r");
  ASSERT_NE(compressed, nullptr);
  // Puts the CDF in the state of an open compressed file: cdfFile is the container and the
  // uncompressed copy is the file being worked on. The get then finds the CCR and CPR in the
  // container.
  f.cdf()->cdfFile = compressed;
  f.cdf()->uncompressedCopy = f.cdf()->workFile;
  long type = 0, parms[5] = {0}, pct = 0;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &type, parms, &pct, FN_END), CDF_OK);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(parms[0], 6);
  EXPECT_EQ(pct, 7);
  // Undo the swap before closing the container, so that the fixture does not end up holding a
  // closed file as its cdfFile.
  f.cdf()->cdfFile = f.cdf()->workFile;
  f.cdf()->uncompressedCopy = nullptr;
  V_close64(compressed, nullptr, nullptr);
}

// Follows the attribute items from no selection, through a global attribute, to a variable-scope
// one whose entry counts are read with zMode off and on.
TEST(GetAttr, AttributeItemsAndEntryCounts) {
  InquiryFile f;
  long v = 0;
  char name[V3_NAME_LENGTH + 1];
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_SCOPE, &v, FN_END), NO_ATTR_SELECTED);
  // Looks the attribute up by name, so it works although no attribute is selected yet.
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_NUMBER, "attr", &v, FN_END), CDF_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_NUMBER, "nothing", &v, FN_END), NO_SUCH_ATTR);
  f.SelectAttr(kAdrAt);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ATTR_SCOPE, &v, IT_ATTR_NAME, name, FN_END), CDF_OK);
  EXPECT_EQ(v, GLOBAL_SCOPE);
  EXPECT_STREQ(name, "attr");
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_MAX_GENTRY, &v, FN_END), CDF_OK);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_NUM_GENTRIES, &v, FN_END), CDF_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_MAX_RENTRY, &v, FN_END), ILLEGAL_FOR_SCOPE);

  // A variable-scope attribute stored with scope 4, with rEntries up to 4 (two of them)
  // and zEntries up to 2 (one): scope reported 2; in zMode 1 on a file with one
  // rVariable the zEntry maximum is 2 + 1 and the count 1 + 2.
  const std::int64_t at = f.AddAttr("vattr", VARIABLE_SCOPE_ASSUMED);
  // In the order of the write below: 2 rEntries with maximum 4, then 1 zEntry with maximum 2. The
  // numbers go straight into the ADR without this test putting any entry, so the expected answers
  // are these stored fields.
  std::int32_t fields[4] = {2, 4, 1, 2};
  ASSERT_EQ(WriteADR64(f.cdf()->workFile, at, SEL_ADR_NUM_GR_ENTRIES, &fields[0], SEL_ADR_MAX_GR_ENTRY, &fields[1],
                       SEL_ADR_NUM_Z_ENTRIES, &fields[2], SEL_ADR_MAX_Z_ENTRY, &fields[3], SEL_END),
            CDF_OK);
  f.SelectAttr(at);
  long counts[6] = {0};
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ATTR_SCOPE, &v, IT_ATTR_MAX_RENTRY, &counts[0], IT_ATTR_NUM_RENTRIES, &counts[1],
                       IT_ATTR_MAX_ZENTRY, &counts[2], IT_ATTR_NUM_ZENTRIES, &counts[3], FN_END),
            CDF_OK);
  EXPECT_EQ(v, VARIABLE_SCOPE);
  EXPECT_EQ(counts[0], 4);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(counts[2], 2);
  EXPECT_EQ(counts[3], 1);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_MAX_GENTRY, &v, FN_END), ILLEGAL_FOR_SCOPE);
  f.cdf()->zMode = 1;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ATTR_MAX_RENTRY, &counts[0], IT_ATTR_NUM_RENTRIES, &counts[1], IT_ATTR_MAX_ZENTRY,
                       &counts[2], IT_ATTR_NUM_ZENTRIES, &counts[3], FN_END),
            CDF_OK);
  // In zMode the rEntries are presented as zEntries, which leaves the rEntry side empty: maximum
  // -1, count 0.
  EXPECT_EQ(counts[0], -1);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 3);
  EXPECT_EQ(counts[3], 3);
  // Only rEntries: the zEntry maximum is the rEntry maximum.
  fields[3] = -1;
  ASSERT_EQ(WriteADR64(f.cdf()->workFile, at, SEL_ADR_MAX_Z_ENTRY, &fields[3], SEL_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ATTR_MAX_ZENTRY, &v, FN_END), CDF_OK);
  EXPECT_EQ(v, 4);
  // Back to zMode 0 for the file-wide counts. The attribute stored with scope 4 counts as a
  // variable one, next to the fixture's single global attribute.
  f.cdf()->zMode = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_NUM_GATTRS, &counts[0], IT_CDF_NUM_VATTRS, &counts[1], FN_END), CDF_OK);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 1);
}

// An entry item needs an attribute first and an entry number second, and each missing step has its
// own status. None of these refusals spoils the CDF: the same file goes on answering.
TEST(GetEntry, EntryRuleAndValues) {
  InquiryFile f;
  long v = 0;
  std::int32_t values[2] = {0, 0};
  EXPECT_EQ(CallCDFlib(FN_GET, IT_GENTRY_DATA, values, FN_END), NO_ATTR_SELECTED);
  f.SelectAttr(kAdrAt);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_GENTRY_DATA, values, FN_END), NO_ENTRY_SELECTED);
  f.SelectGrEntry(0);
  long type = 0, count = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_GENTRY_DATATYPE, &type, IT_GENTRY_NUM_ELEMS, &count, IT_GENTRY_DATA, values,
                       FN_END),
            CDF_OK);
  EXPECT_EQ(type, CDF_INT4);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(values[1], -2);
  // A global attribute admits only gEntries.
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RENTRY_DATATYPE, &v, FN_END), ILLEGAL_FOR_SCOPE);
  // Selecting a number that has no entry is allowed; the get is what reports NO_SUCH_ENTRY.
  f.SelectGrEntry(1);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_GENTRY_DATATYPE, &v, FN_END), NO_SUCH_ENTRY);
  // With the decoding big-endian the values arrive byte-swapped.
  f.SelectGrEntry(0);
  f.cdf()->decoding = NETWORK_DECODING;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_GENTRY_DATA, values, FN_END), CDF_OK);
  // Compared as bytes, because the int32 no longer reads as 7 on a little-endian host: 00 00 00 07
  // would be 0x07000000.
  const unsigned char seven[4] = {0, 0, 0, 7};
  EXPECT_EQ(std::memcmp(&values[0], seven, 4), 0);
}

// The correction depends on three things together: the attribute, the name of the variable the
// rEntry belongs to, and the pending flag. The test changes the flag and then the name while the
// stored entry stays as it was put.
TEST(GetEntry, OldFileEpochRule) {
  // rEntry 0 of "VALIDMIN" (type CDF_DOUBLE) belongs to rVariable 0; with the variable
  // named "EPOCH " and the old-file correction pending, the type reads as CDF_EPOCH.
  InquiryFile f;
  const std::int64_t at = f.AddAttr("VALIDMIN", VARIABLE_SCOPE);
  f.SelectAttr(at);
  f.SelectGrEntry(0);
  const double value = 0;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_RENTRY_DATA, CDF_DOUBLE, 1, &value, FN_END), CDF_OK);
  // The trailing blank is deliberate: the name still has to match EPOCH.
  char name[V3_NAME_LENGTH + 1] = "EPOCH ";
  NulPad(name, V3_NAME_LENGTH);
  ASSERT_EQ(WriteVDR64(f.cdf(), f.cdf()->workFile, kRVdrAt, 0, SEL_VDR_NAME, name, SEL_END), CDF_OK);
  long type = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_RENTRY_DATATYPE, &type, FN_END), CDF_OK);
  EXPECT_EQ(type, CDF_DOUBLE);
  // The same entry read CDF_DOUBLE just above, so the flag alone makes the difference.
  f.cdf()->fixEpochPending = 1;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_RENTRY_DATATYPE, &type, FN_END), CDF_OK);
  EXPECT_EQ(type, CDF_EPOCH);
  // The variable's own data type gets the same correction as its entry.
  f.SelectRVar(0, kRVdrAt);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_RVAR_DATATYPE, &type, FN_END), CDF_OK);
  EXPECT_EQ(type, CDF_EPOCH);
  // The names compare case-sensitively.
  std::strcpy(name, "Epoch");
  NulPad(name, V3_NAME_LENGTH);
  ASSERT_EQ(WriteVDR64(f.cdf(), f.cdf()->workFile, kRVdrAt, 0, SEL_VDR_NAME, name, SEL_END), CDF_OK);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_RENTRY_DATATYPE, &type, FN_END), CDF_OK);
  EXPECT_EQ(type, CDF_DOUBLE);
}

// Puts a list of strings, reads it back, and then falsifies the stored string count to show that
// the text itself decides how many strings there are.
TEST(GetEntry, StringListsCountTheText) {
  InquiryFile f;
  const std::int64_t at = f.AddAttr("notes", VARIABLE_SCOPE);
  f.SelectAttr(at);
  f.SelectZEntry(0);
  const char *strings[] = {"a", "bc", "d"};
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_STRINGS, 3, strings, FN_END), CDF_OK);
  long count = 0;
  char **out = nullptr;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZENTRY_STRINGS, &count, &out, FN_END), CDF_OK);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(out[0], "a");
  EXPECT_STREQ(out[1], "bc");
  EXPECT_STREQ(out[2], "d");
  // The get allocates the list and the caller owns it, so every successful read here is paired
  // with a free that is given the number of strings.
  CDF_Free_String(count, out);
  // A stored count larger than the text holds is not trusted; 0 reads as 1 string.
  for (std::int32_t stored : {7, 0}) {
    ASSERT_EQ(WriteAEDR64(f.cdf(), f.cdf()->workFile, f.cdf()->curZEntryAedr64, SEL_AEDR_NUM_STRINGS, &stored,
                          SEL_END),
              CDF_OK);
    // Both items write to count, and the later one wins. The check below therefore sees the answer
    // of IT_ZENTRY_NUM_STRINGS, while the list is judged by being freed as three strings.
    ASSERT_EQ(CallCDFlib(FN_GET, IT_ZENTRY_STRINGS, &count, &out, IT_ZENTRY_NUM_STRINGS, &count, FN_END), CDF_OK);
    // Both stored values, 7 and 0, give 3, the number of strings put into the text.
    EXPECT_EQ(count, 3);
    CDF_Free_String(3, out);
  }
  // Not text.
  f.SelectZEntry(1);
  const std::int32_t four = 4;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 1, &four, FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZENTRY_STRINGS, &count, &out, FN_END), TRY_TO_READ_NONSTRING_DATA);
}

TEST(GetFailure, TextCountBeyondItsRecordIsRefused) {
  // A damaged string entry claiming two billion characters: refused before a buffer is
  // sized from it, and the CDF is taken down.
  InquiryFile f;
  f.SelectAttr(kAdrAt);
  f.SelectGrEntry(1);
  const char *one[] = {"abc"};
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_GRENTRY_STRINGS, 1, one, FN_END), CDF_OK);
  const std::int32_t huge = 2000000000;
  // Damages the element count of the entry just put, through the AEDR offset that the CDF keeps
  // for its current entry. The text behind it still holds three characters.
  ASSERT_EQ(WriteAEDR64(f.cdf(), f.cdf()->workFile, f.cdf()->curGrEntryAedr64, SEL_AEDR_NUM_ELEMS, &huge, SEL_END),
            CDF_OK);
  long count = 0;
  char **out = nullptr;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_GRENTRY_STRINGS, &count, &out, FN_END), CORRUPTED_V3_CDF);
  // Still null: the refusal comes before any list is handed out, so there is nothing to free.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(f.cdf()->magic, OPENCDF_MAGIC_ABORTED);
}

// The GDR claims three attributes while the chain holds one. Counting the global ones means
// visiting each ADR for its scope, so the walk runs out early and the file is reported as
// corrupted.
TEST(GetFailure, AttributeChainShorterThanItsCount) {
  InquiryFile f;
  const std::int32_t three = 3;
  ASSERT_EQ(WriteGDR64(f.cdf()->workFile, kGdrAt, SEL_GDR_NUM_ATTRS, &three, SEL_END), CDF_OK);
  long n = 0;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_NUM_GATTRS, &n, FN_END), CORRUPTED_V3_CDF);
  EXPECT_EQ(f.cdf()->magic, OPENCDF_MAGIC_ABORTED);
}

TEST(GetFailure, FailedReadAbortsTheCdf) {
  InquiryFile f;
  f.cdf()->curAttrAdr64 = 1 << 30;  // far past the end of the file
  char name[V3_NAME_LENGTH + 1];
  // Statuses below -2000 are errors, not warnings. The exact code is left open, since what matters
  // is that the failed read is an error.
  EXPECT_LT(CallCDFlib(FN_GET, IT_ATTR_NAME, name, FN_END), -2000);
  long v = 0;
  // An aborted CDF stays selected but refuses even an item that has nothing to do with the failed
  // read.
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &v, FN_END), NO_MORE_ACCESS);
  EXPECT_EQ(f.cdf()->magic, OPENCDF_MAGIC_ABORTED);
}

// ---------------------------------------------------------------- unopened files

class FileCompressionInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/cdfinfoXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    // Files go first, because rmdir removes only an empty directory. A file created other than
    // through Make would be missing from made_ and keep the directory in place.
    for (const std::string &p : made_) std::remove(p.c_str());
    rmdir(dir_.c_str());
  }
  // Writes the bytes under the scratch directory, remembers the path for TearDown and returns it
  // in full, extension included.
  std::string Make(const char *name, const std::vector<unsigned char> &bytes) {
    const std::string path = dir_ + "/" + name;
    std::FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    made_.push_back(path);
    return path;
  }
  // Asks about a file by its path, with no open or selected CDF needed. The caller's parms must
  // have room for the parameters of the compression found.
  CDFstatus Info(const std::string &path, long *type, long *parms, long *cSize, long *uSize) {
    return CallCDFlib(FN_GET, IT_FILE_COMPRESSION_INFO, path.c_str(), type, parms, cSize, uSize, FN_END);
  }
  std::string dir_;
  std::vector<std::string> made_;
};

TEST_F(FileCompressionInfo, PlainFileFoundWithOrWithoutExtension) {
  const std::vector<unsigned char> image = FileImage(kCurrentRecords, 0xCDF30001u);
  Make("plain.cdf", image);
  long type = -1, parms[5] = {0}, cSize = -1, uSize = -1;
  // Three spellings of one file: no extension, the exact name, and an upper-case extension
  // followed by blanks. All must lead to plain.cdf.
  for (const char *given : {"/plain", "/plain.cdf", "/plain.CDF  "}) {
    // Reset on each round, so that the 0 expected below has to be written by this call and is not
    // left from the one before.
    type = -1;
    ASSERT_EQ(Info(dir_ + given, &type, parms, &cSize, &uSize), CDF_OK) << given;
    EXPECT_EQ(type, 0);
    EXPECT_EQ(cSize, 0);
    EXPECT_EQ(uSize, static_cast<long>(image.size()));
  }
  EXPECT_EQ(Info(dir_ + "/absent", &type, parms, &cSize, &uSize), NO_SUCH_CDF);
}

TEST_F(FileCompressionInfo, CompressedAndUnknownFiles) {
  // A GZIP container: CCR with 4000 bytes uncompressed, CPR level 9, then 10 bytes.
  std::vector<unsigned char> gz = Decode(
      "cdf30001cccc0001"
      "00000000000000200000000a0000000000000028000000000000000000000000"
      "000000000000001c0000000b00000005000000000000000100000009"
      "~10~");
  PutBigEndian(gz, 8 + 20, 8, 4000);
  Make("gz.cdf", gz);
  long type = -1, parms[5] = {0}, cSize = -1, uSize = -1;
  ASSERT_EQ(Info(dir_ + "/gz", &type, parms, &cSize, &uSize), CDF_OK);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(parms[0], 9);
  EXPECT_EQ(cSize, static_cast<long>(gz.size()));
  // The uncompressed size counts the 8 bytes of magic numbers as well: 4000 + 8 = 4008. The
  // compressed size is the length of the whole container, 8 + 32 + 28 + 10 = 78.
  EXPECT_EQ(uSize, 4008);
  // The same container with an uncompressed size of 0 is refused with a status of its own, not
  // reported as 8 bytes.
  PutBigEndian(gz, 8 + 20, 8, 0);
  Make("empty.cdf", gz);
  EXPECT_EQ(Info(dir_ + "/empty", &type, parms, &cSize, &uSize), EMPTY_COMPRESSED_CDF);

  // Each row is a file told apart by its leading bytes. In the two odd rows the first word is a
  // known one and the second is not, which gives NOT_A_CDF; an unknown first word gives
  // NOT_A_CDF_OR_NOT_SUPPORTED.
  struct Case {
    const char *name, *hex;
    CDFstatus expected;
  } cases[] = {
      {"v1.cdf", "0f000000000000000000", ILLEGAL_ON_V1_CDF},
      {"odd3.cdf", "cdf3000112345678", NOT_A_CDF},
      {"odd2.cdf", "cdf2600212345678", NOT_A_CDF},  // the legacy branch answers as the current one
      {"junk.cdf", "0102030405060708", NOT_A_CDF_OR_NOT_SUPPORTED},
  };
  for (const Case &c : cases) {
    const std::string path = Make(c.name, Decode(c.hex));
    EXPECT_EQ(Info(path, &type, parms, &cSize, &uSize), c.expected) << c.name;
  }
  // Legacy-generation files: plain, and compressed (legacy CCR of 20 bytes, 4000 bytes
  // uncompressed, CPR at 28: GZIP level 9).
  const std::vector<unsigned char> legacyPlain = Decode("cdf260020000ffff~40~");
  Make("lplain.cdf", legacyPlain);
  ASSERT_EQ(Info(dir_ + "/lplain", &type, parms, &cSize, &uSize), CDF_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(cSize, 0);
  // The 8 bytes of magic numbers and the 40 that follow: for a plain file the uncompressed size is
  // the file's length.
  EXPECT_EQ(uSize, 48);
  // The legacy records use 4-byte sizes and offsets, so the CCR takes 20 bytes instead of 32 and
  // the CPR 24 instead of 28. The value 0x0fa0 is the 4000 that becomes 4008 below.
  const std::vector<unsigned char> legacyGz = Decode(
      "cdf26002cccc0001"
      "000000140000000a0000001c00000fa000000000"
      "000000180000000b00000005000000000000000100000009~4~");
  Make("lgz.cdf", legacyGz);
  ASSERT_EQ(Info(dir_ + "/lgz", &type, parms, &cSize, &uSize), CDF_OK);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(parms[0], 9);
  EXPECT_EQ(cSize, static_cast<long>(legacyGz.size()));
  EXPECT_EQ(uSize, 4008);
  // A legacy file written before 2.6: its length.
  const std::vector<unsigned char> old = Decode("0000ffff0000000000000000");
  Make("old.cdf", old);
  ASSERT_EQ(Info(dir_ + "/old", &type, parms, &cSize, &uSize), CDF_OK);
  // Twelve bytes in the image, twelve reported.
  EXPECT_EQ(uSize, 12);
}

}  // namespace
}  // namespace cdf::test
