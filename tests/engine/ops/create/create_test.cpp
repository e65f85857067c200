// Create: the bytes of new files, variables and attributes, and every refusal.
//
// The expected bytes are the format's record tables written out field by field; the
// digests were computed once with Python (struct.pack of the same fields, big-endian
// words, the pads in the little-endian host encoding, then hashlib.md5) and agree
// with md5sum of the files written here.
#include <cstring>

#include "tests/engine/ops/lifecycle_fixture.h"
#include "core/settings.h"
#include "engine/state/open_cdf.h"

namespace cdf::test {
namespace {

using CreateTest = LifecycleTest;

// One field of a record: where it stands, its width in bytes, its big-endian value.
struct Field {
  // Streamed into the failure message, so a mismatch names its field, not just an offset.
  const char *what;
  long offset;
  // Only 4 and 8 occur in the tables. BigEndian sign-extends the 4-byte case, so the width decides
  // how a set top bit reads.
  int width;
  long long value;
};

// Folds the bytes in from the most significant end. A 4-byte result goes through a 32-bit signed
// type, so FF FF FF FF reads as -1 and can be compared with the -1 in the tables. bytes.at throws
// when a field lies past the end of the file, so a short file fails the test instead of reading
// stray memory.
long long BigEndian(const std::vector<unsigned char> &bytes, long offset, int width) {
  unsigned long long v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | bytes.at(static_cast<std::size_t>(offset + i));
  if (width == 4) return static_cast<std::int32_t>(v);
  return static_cast<long long>(v);
}

// Uses EXPECT, so one run reports every field that differs, not just the first.
void ExpectFields(const std::vector<unsigned char> &bytes, const std::vector<Field> &fields) {
  for (const Field &f : fields) EXPECT_EQ(f.value, BigEndian(bytes, f.offset, f.width)) << f.what;
}

// The notice text at offset 56 of the CDR, NUL-padded to 256 bytes.
void ExpectNotice(const std::vector<unsigned char> &bytes) {
  // One byte more than the longest notice, so the text is terminated and strlen below is bounded.
  char notice[CDF_COPYRIGHT_LEN + 1] = {0};
  CDFcopyRight(notice);
  // The 8 bytes of magic numbers, the 56 bytes before the notice and the notice itself end at 320,
  // where the GDR starts. The check must come first because the reads below use unchecked
  // indexing. Being an ASSERT in a helper, it leaves only this function, and the calling test goes
  // on.
  ASSERT_GE(bytes.size(), 8u + 56u + 256u);
  EXPECT_EQ(0, std::memcmp(bytes.data() + 64, notice, std::strlen(notice)));
  for (std::size_t i = std::strlen(notice); i < 256; ++i) EXPECT_EQ(0, bytes[64 + i]) << i;
}

// Prefix and CDR of every new file.
const std::vector<Field> kPrefixAndCdr = {
    {"magic 1", 0, 4, static_cast<std::int32_t>(0xCDF30001u)}, {"magic 2", 4, 4, 0x0000FFFF},  {"CDR size", 8, 8, 312},
    {"CDR type", 16, 4, 1},          {"GDR offset", 20, 8, 320},     {"version", 28, 4, 3},
    {"release", 32, 4, 9},           {"encoding", 36, 4, 6},         {"flags", 40, 4, 3},
    {"rfuA", 44, 4, 0},              {"rfuB", 48, 4, 0},             {"increment", 52, 4, 2},
    {"rfuD", 56, 4, -1},             {"rfuE", 60, 4, -1},
};

// Smallest file with dimensions: no variables and no attributes, so it is just the magic numbers,
// CDR and GDR. The field table gives readable failures and the digest covers whatever bytes the
// table does not list.
TEST_F(CreateTest, HeaderRecordsByteForByte) {
  ASSERT_NE(nullptr, Create("a", {2, 3}));
  // The bytes are read only after the close, when the library has written out everything it held.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto bytes = Bytes(Path("a.cdf"));
  ASSERT_EQ(412u, bytes.size());  // EOF = 404 + 4 x rDimensions
  ExpectFields(bytes, kPrefixAndCdr);
  ExpectNotice(bytes);
  // The GDR begins at 320, after 8 bytes of magic and the 312-byte CDR. Its 92 bytes are 84 fixed
  // ones plus 4 for each of the two dimensions, and 320 + 92 gives the eof of 412. The list heads
  // are 0 because nothing is linked yet, and rMaxRec is -1 because no record exists.
  ExpectFields(bytes, {{"GDR size", 320, 8, 92}, {"GDR type", 328, 4, 2},   {"rVDR head", 332, 8, 0},
                       {"zVDR head", 340, 8, 0}, {"ADR head", 348, 8, 0},   {"eof", 356, 8, 412},
                       {"NrVars", 364, 4, 0},    {"NumAttr", 368, 4, 0},    {"rMaxRec", 372, 4, -1},
                       {"rNumDims", 376, 4, 2},  {"NzVars", 380, 4, 0},     {"UIR head", 384, 8, 0},
                       {"rfuC", 392, 4, 0},      {"leap date", 396, 4, 20170101},
                       {"rfuE", 400, 4, -1},     {"dim 0", 404, 4, 2},      {"dim 1", 408, 4, 3}});
  EXPECT_EQ("42a01b8d9f6a06a8e23d5e773912e01b", Md5(Path("a.cdf")));
}

// Creates one zVariable, one rVariable and one attribute in that order. The order matters, since
// each record is appended at the end of the file and the offsets below follow from it.
TEST_F(CreateTest, VariablesAndAttributesByteForByte) {
  ASSERT_NE(nullptr, Create("b"));
  long num = -1, varys[1] = {VARY}, dims[1] = {4};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z0", CDF_INT4, 1L, 1L, dims, VARY, varys, &num, FN_END));
  EXPECT_EQ(0, num);
  // An rVariable takes no dimension count or sizes of its own, since it uses those of the file,
  // here none. Its number is 0 again because the two kinds of variable are counted separately.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "r0", CDF_REAL8, 1L, NOVARY, varys, &num, FN_END));
  EXPECT_EQ(0, num);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "TITLE", GLOBAL_SCOPE, &num, FN_END));
  EXPECT_EQ(0, num);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto bytes = Bytes(Path("b.cdf"));
  // The sum of the parts: 404 for the headers without dimensions, 356 for the zVDR, 348 for the
  // rVDR and 324 for the ADR make 1432.
  ASSERT_EQ(1432u, bytes.size());
  ExpectFields(bytes, kPrefixAndCdr);
  // Each list head is the running total of the sizes before it: 404, then 404 + 356 = 760, then
  // 760 + 348 = 1108. The GDR is 84 bytes here, against 92 with two dimensions.
  ExpectFields(bytes, {{"GDR size", 320, 8, 84}, {"rVDR head", 332, 8, 760}, {"zVDR head", 340, 8, 404},
                       {"ADR head", 348, 8, 1108}, {"eof", 356, 8, 1432}, {"NrVars", 364, 4, 1},
                       {"NumAttr", 368, 4, 1}, {"rNumDims", 376, 4, 0}, {"NzVars", 380, 4, 1}});
  // zVDR at 404: 344 + 8 x 1 dimension + a 4-byte pad.
  ExpectFields(bytes, {{"size", 404, 8, 356},  {"type", 412, 4, 8},         {"next", 416, 8, 0},
                       {"data type", 424, 4, CDF_INT4}, {"max rec", 428, 4, -1}, {"VXR head", 432, 8, 0},
                       {"VXR tail", 440, 8, 0}, {"flags", 448, 4, 3},       {"sRecords", 452, 4, 0},
                       {"rfuB", 456, 4, 0},     {"rfuC", 460, 4, -1},       {"rfuF", 464, 4, -1},
                       {"NumElems", 468, 4, 1}, {"Num", 472, 4, 0},         {"CPR/SPR", 476, 8, -1},
                       {"blocking", 484, 4, 0}, {"zNumDims", 744, 4, 1},    {"dim", 748, 4, 4},
                       {"dim vary", 752, 4, -1}, {"pad (LE -2147483647)", 756, 4, 0x01000080}});
  // The name field starts 84 bytes into the zVDR and runs 256 bytes, up to zNumDims at 744. Only
  // its first four bytes are compared here; the digest covers the rest of the padding.
  EXPECT_EQ(0, std::memcmp(bytes.data() + 488, "z0\0\0", 4));
  // rVDR at 760: 340 + 0 rDimensions + an 8-byte pad (-1.0e30, little-endian).
  ExpectFields(bytes, {{"size", 760, 8, 348}, {"type", 768, 4, 3}, {"data type", 780, 4, CDF_REAL8},
                       {"flags", 804, 4, 2}, {"Num", 828, 4, 0}, {"CPR/SPR", 832, 8, -1}});
  // ADR at 1108.
  ExpectFields(bytes, {{"size", 1108, 8, 324},  {"type", 1116, 4, 4},     {"next", 1120, 8, 0},
                       {"AgrEDR head", 1128, 8, 0}, {"scope", 1136, 4, 1}, {"num", 1140, 4, 0},
                       {"NgrEntries", 1144, 4, 0}, {"MAXgrEntry", 1148, 4, -1}, {"rfuA", 1152, 4, 0},
                       {"AzEDR head", 1156, 8, 0}, {"NzEntries", 1164, 4, 0}, {"MAXzEntry", 1168, 4, -1},
                       {"rfuE", 1172, 4, -1}});
  // The name starts 68 bytes into the ADR, and its 256 bytes end exactly at the eof of 1432. The
  // sixth byte compared is the terminator.
  EXPECT_EQ(0, std::memcmp(bytes.data() + 1176, "TITLE\0", 6));
  EXPECT_EQ("8544055afbaefad4d53c25ac2daacc24", Md5(Path("b.cdf")));
}

TEST_F(CreateTest, SecondVariableIsLinkedFromTheFirstAndAttributesAppendAtTheTail) {
  ASSERT_NE(nullptr, Create("c"));
  // The variables below are made with 0 dimensions, so neither the size nor the variance given
  // here adds bytes to their records.
  long num = -1, varys[1] = {VARY}, dims[1] = {1};
  for (const char *name : {"a", "b", "c"})
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, name, CDF_INT1, 1L, 0L, dims, VARY, varys, &num, FN_END));
  for (const char *name : {"g0", "g1", "g2"})
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, name, GLOBAL_SCOPE, &num, FN_END));
  // num holds the number given to the last attribute, counted from 0.
  EXPECT_EQ(2, num);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto bytes = Bytes(Path("c.cdf"));
  // Each zVDR of 0 dimensions and a 1-byte pad is 345 bytes, each ADR 324.
  ExpectFields(bytes, {{"zVDR head", 340, 8, 404}, {"ADR head", 348, 8, 404 + 3 * 345}, {"NzVars", 380, 4, 3}});
  // The link to the next record stands 12 bytes into a record, after the 8-byte size and the
  // 4-byte type, so the first one is at 404 + 12 = 416. The last record of the list has 0 there.
  ExpectFields(bytes, {{"next of a", 416, 8, 404 + 345}, {"next of b", 416 + 345, 8, 404 + 2 * 345},
                       {"next of c", 416 + 2 * 345, 8, 0}});
  // The attributes were created after the three variables, so the first ADR follows them directly,
  // at 404 + 1035 = 1439.
  const long adr0 = 404 + 3 * 345;
  // An ADR has its link at 12, as a VDR does, and its own number at 32. The list runs in creation
  // order, so g2 ends it with link 0 and number 2.
  ExpectFields(bytes, {{"next of g0", adr0 + 12, 8, adr0 + 324}, {"next of g1", adr0 + 324 + 12, 8, adr0 + 648},
                       {"next of g2", adr0 + 648 + 12, 8, 0}, {"num of g2", adr0 + 648 + 32, 4, 2}});
}

TEST_F(CreateTest, SlotTableGrowsFromTwentyToForty) {
  ASSERT_NE(nullptr, Create("t"));
  long num = -1, varys[1] = {VARY}, dims[1] = {1};
  CDFid id = nullptr;
  CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END);
  // The handle is the address of the engine's own record, which lets the test read a capacity that
  // no inquiry item is used for here. The pointer is read again after the table has grown, so the
  // record itself must stay where it is.
  auto *record = static_cast<OpenCDF *>(id);
  for (int i = 0; i < 20; ++i) {
    const std::string name = "v" + std::to_string(i);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, name.c_str(), CDF_INT1, 1L, 0L, dims, VARY, varys, &num, FN_END));
  }
  // Twenty variables fill the table exactly, and a full table does not grow until one more is
  // needed.
  EXPECT_EQ(20, record->zVarSlots);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "v20", CDF_INT1, 1L, 0L, dims, VARY, varys, &num, FN_END));
  // zVarSlots is the capacity, not the count: the twenty-first variable, number 20, takes it to
  // 40.
  EXPECT_EQ(40, record->zVarSlots);
  EXPECT_EQ(20, num);
}

// Names created one after another are found by name and refused again, whichever kind
// was created in between (the name lookups answer from an index kept up to date).
TEST_F(CreateTest, ManyVariablesAreFoundByName) {
  ASSERT_NE(nullptr, Create("many"));
  long num = -1, varys[1] = {VARY}, dims[1] = {1};
  for (int i = 0; i < 60; ++i) {
    // Every third name is an rVariable: r0, z1, z2, r3, z4 and so on. The digits are the loop
    // index, not the variable's number.
    const std::string name = (i % 3 == 0 ? "r" : "z") + std::to_string(i);
    if (i % 3 == 0)
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, name.c_str(), CDF_INT1, 1L, VARY, varys, &num, FN_END));
    else
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, name.c_str(), CDF_INT1, 1L, 0L, dims, VARY, varys, &num, FN_END));
    // Each kind has its own numbering. For i = 6 the rVariables so far are r0, r3 and r6, so the
    // number is 6 / 3 = 2. For i = 7 the zVariables are z1, z2, z4, z5 and z7, and 7 - 2 - 1 = 4.
    ASSERT_EQ(i % 3 == 0 ? i / 3 : i - i / 3 - 1, num) << name;
  }
  for (int i = 0; i < 60; ++i) {
    const std::string name = (i % 3 == 0 ? "r" : "z") + std::to_string(i);
    // Asks for a zVariable even when the name belongs to an rVariable: the two kinds share one set
    // of names.
    EXPECT_EQ(VAR_EXISTS, CallCDFlib(FN_CREATE, IT_ZVAR, name.c_str(), CDF_INT1, 1L, 0L, dims, VARY, varys, &num,
                                     FN_END));
    long found = -1;
    const bool z = i % 3 != 0;
    // One call selects by name and then reports the current number, so the number shows which
    // variable the lookup really reached.
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, z ? IT_ZVAR_NAME : IT_RVAR_NAME, name.c_str(), FN_CONFIRM,
                                 z ? IT_ZVAR : IT_RVAR, &found, FN_END));
    EXPECT_EQ(z ? i - i / 3 - 1 : i / 3, found) << name;
  }
  // The loops stop at 59, so a name just past the last one must not be found.
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "z60", FN_END));
}

TEST_F(CreateTest, ExistingFileIsRefusedAndLeftUntouched) {
  {
    // The inner scope closes the stream, so the text is on disk before the create looks at the
    // file.
    std::ofstream out(Path("e.cdf"), std::ios::binary);
    out << "precious";
  }
  // Starts as a non-null value, so the null check below shows that the refused create wrote to it.
  CDFid id = reinterpret_cast<CDFid>(1);
  EXPECT_EQ(CDF_EXISTS, CallCDFlib(FN_CREATE, IT_CDF, Path("e").c_str(), 0L, nullptr, &id, FN_END));
  EXPECT_EQ(nullptr, id);
  const auto bytes = Bytes(Path("e.cdf"));
  EXPECT_EQ("precious", std::string(bytes.begin(), bytes.end()));
  // The extension in upper case is removed and the file made in lower case.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_CDF, Path("u.CDF").c_str(), 0L, nullptr, &id, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_TRUE(std::filesystem::exists(Path("u.cdf")));
  // Needs a file system that distinguishes case; otherwise this path would find u.cdf.
  EXPECT_FALSE(std::filesystem::exists(Path("u.CDF")));
}

TEST_F(CreateTest, FileRefusals) {
  CDFid id = nullptr;
  // 2147483648 is 2^31, one more than a signed 32-bit size can hold, so long must be 64 bits wide
  // here.
  long big[1] = {2147483648L}, zero[1] = {0};
  struct Case {
    const char *name;
    long numDims;
    long *dims;
    CDFstatus expected;
  } cases[] = {
      {"d11", 11, zero, BAD_NUM_DIMS},       {"dneg", -1, zero, BAD_NUM_DIMS},
      {"dzero", 1, zero, BAD_DIM_SIZE},      {"dbig", 1, big, BAD_DIM_SIZE},
      {"bad\x01name", 0, nullptr, BAD_CDF_NAME},
  };
  // The case with 11 dimensions passes an array of one element, so the count has to be refused
  // before the sizes are read.
  for (const Case &c : cases)
    EXPECT_EQ(c.expected, CallCDFlib(FN_CREATE, IT_CDF, Path(c.name).c_str(), c.numDims, c.dims, &id, FN_END))
        << c.name;
  // The name itself is acceptable; the failure comes from the directory that does not exist.
  EXPECT_EQ(CDF_CREATE_ERROR, CallCDFlib(FN_CREATE, IT_CDF, Path("no/such/dir/x").c_str(), 0L, nullptr, &id, FN_END));
}

TEST_F(CreateTest, VariableRefusals) {
  // Each size of 65536 is valid alone, but together they make 2^32 values of 4 bytes, far over the
  // record limit.
  long num = -1, varys[11] = {VARY}, dims[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, huge[2] = {65536, 65536};
  // Must run before Create, while no CDF is current.
  EXPECT_EQ(NO_CDF_SELECTED, CallCDFlib(FN_CREATE, IT_ZVAR, "v", CDF_INT4, 1L, 0L, dims, VARY, varys, &num, FN_END));
  ASSERT_NE(nullptr, Create("v"));
  struct Case {
    const char *what;
    long dataType, numElems, numDims;
    long *sizes;
    CDFstatus expected;
  } cases[] = {
      {"type", 99, 1, 0, dims, BAD_DATA_TYPE},        {"elems 0", CDF_INT4, 0, 0, dims, BAD_NUM_ELEMS},
      {"int4 x2", CDF_INT4, 2, 0, dims, BAD_NUM_ELEMS}, {"dims 11", CDF_INT4, 1, 11, dims, BAD_NUM_DIMS},
      {"record > 2^31-1", CDF_INT4, 1, 2, huge, BAD_DIM_SIZE},
      {"elems > 2^31-1", CDF_CHAR, 2147483648L, 0, dims, BAD_NUM_ELEMS},
  };
  // All cases use the same name, which works only because a refusal leaves no variable behind;
  // otherwise a later case could meet VAR_EXISTS instead.
  for (const Case &c : cases)
    EXPECT_EQ(c.expected, CallCDFlib(FN_CREATE, IT_ZVAR, "v", c.dataType, c.numElems, c.numDims, c.sizes, VARY,
                                     varys, &num, FN_END))
        << c.what;
  // Character types may have more than one element, since the count is the string length. For
  // CDF_INT4 a count of 2 was refused above.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "text", CDF_CHAR, 80L, 0L, dims, VARY, varys, &num, FN_END));
  EXPECT_EQ(VAR_EXISTS, CallCDFlib(FN_CREATE, IT_ZVAR, "text", CDF_INT4, 1L, 0L, dims, VARY, varys, &num, FN_END));
  // Trailing blanks do not make a name different, and the clash is found across the two kinds of
  // variable.
  EXPECT_EQ(VAR_EXISTS, CallCDFlib(FN_CREATE, IT_RVAR, "text  ", CDF_INT4, 1L, VARY, varys, &num, FN_END));
  // Names are compared with their case: another case is another variable.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "TEXT", CDF_INT4, 1L, 0L, dims, VARY, varys, &num, FN_END));
  EXPECT_EQ(BAD_VAR_NAME, CallCDFlib(FN_CREATE, IT_ZVAR, "", CDF_INT4, 1L, 0L, dims, VARY, varys, &num, FN_END));
  // Longer than the 256 characters a name may have.
  const std::string longName(300, 'n');
  EXPECT_EQ(VAR_NAME_TRUNC,
            CallCDFlib(FN_CREATE, IT_ZVAR, longName.c_str(), CDF_INT4, 1L, 0L, dims, VARY, varys, &num, FN_END));
  // In a zMode the rVariables are presented as zVariables, so a new rVariable has no place and is
  // refused.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 2L, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_CREATE, IT_RVAR, "r", CDF_INT4, 1L, VARY, varys, &num, FN_END));
}

TEST_F(CreateTest, ZVariableNumberCountsTheRVariablesInZMode) {
  ASSERT_NE(nullptr, Create("zm"));
  long num = -1, varys[1] = {VARY}, dims[1] = {1};
  for (const char *name : {"r0", "r1", "r2"})
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, name, CDF_INT4, 1L, VARY, varys, &num, FN_END));
  // The mode is set after the rVariables exist, because creating them under it is refused.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z0", CDF_INT4, 1L, 1L, dims, VARY, varys, &num, FN_END));
  // The three rVariables take the numbers 0 to 2, so the file's first real zVariable is reported
  // as 3.
  EXPECT_EQ(3, num);
  long current = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZVAR, &current, FN_END));
  // Creating a variable also selects it, and the selection uses the same zMode numbering.
  EXPECT_EQ(3, current);
}

TEST_F(CreateTest, AttributeRefusals) {
  long num = -1;
  EXPECT_EQ(NO_CDF_SELECTED, CallCDFlib(FN_CREATE, IT_ATTR, "a", GLOBAL_SCOPE, &num, FN_END));
  ASSERT_NE(nullptr, Create("at"));
  // 5 is neither of the two scopes.
  EXPECT_EQ(BAD_SCOPE, CallCDFlib(FN_CREATE, IT_ATTR, "a", 5L, &num, FN_END));
  EXPECT_EQ(BAD_ATTR_NAME, CallCDFlib(FN_CREATE, IT_ATTR, "", GLOBAL_SCOPE, &num, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "a", GLOBAL_SCOPE, &num, FN_END));
  // A different scope does not free a name: global and variable attributes share one set.
  EXPECT_EQ(ATTR_EXISTS, CallCDFlib(FN_CREATE, IT_ATTR, "a", VARIABLE_SCOPE, &num, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "A", VARIABLE_SCOPE, &num, FN_END));
  // The refused creates used up no number, so the second attribute is 1.
  EXPECT_EQ(1, num);
}

TEST_F(CreateTest, ChecksumFromTheEnvironmentSetsTheFlagsAndAddsTheDigestAtClose) {
  // The variable is needed only while the file is created. It is removed right after, so the close
  // must take the method from the open CDF, and later tests in this process do not inherit it.
  setenv("CDF_CHECKSUM", "Md5", 1);
  ASSERT_NE(nullptr, Create("m"));
  unsetenv("CDF_CHECKSUM");
  long method = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_CHECKSUM, &method, FN_END));
  EXPECT_EQ(MD5_CHECKSUM, method);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto bytes = Bytes(Path("m.cdf"));
  // The 404 header bytes of a file without dimensions, followed by the 16 bytes of an MD5 digest.
  ASSERT_EQ(404u + 16u, bytes.size());
  // Flags: row major and single file, and the checksum bits naming MD5.
  const long long flags = BigEndian(bytes, 40, 4);
  EXPECT_EQ(3, flags & 3);
  EXPECT_EQ(MD5_CHECKSUM, CDFChecksumMethod(static_cast<long>(flags)));
  CDFid id = nullptr;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("m").c_str(), &id, FN_END));
  // Asks the library to check the stored digest against the contents of the reopened file.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_CHECKSUM, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

}  // namespace
}  // namespace cdf::test
