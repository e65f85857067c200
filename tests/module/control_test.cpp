// CDF_LIB_INFO, CDF_CONTROL and CDF_COMPRESSION through the host stand-in, on files
// made with CDFlib; what the routines write is read back with CDFlib gets.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/module/vars_attrs_fixture.h"

namespace cdfzem_test {
namespace {

// One zVariable for make_file to create. `elems` is the number of elements per value: 1 for the
// numeric types used here, the string length for character types, such as 10 for a CDF_CHAR pad of
// ten bytes.
struct VarSpec {
  const char *name;
  long type, elems;
};

// Fixture for tests that build a closed file with CDFlib, open it through the module, run keyword
// calls on the handle and, after closing, read the file again with CDFlib. Closing comes before
// the second look, so that look sees what reached the disk rather than what the module still
// holds. out() and got() share host variables named after the keyword, and that is how a returned
// value gets from a call to its checks.
class Control : public VarsAttrsTest {
 protected:
  // A single-file (or multi-file) CDF with zVariables of no dimensions.
  static void make_file(const std::string &path, const std::vector<VarSpec> &vars, long format = SINGLE_FILE) {
    CDFid id = nullptr;
    // With 0 dimensions neither the sizes nor the dimension variances are used, but the calls
    // still take the arrays. `number` receives the new variable's number and is not read.
    long none[CDF_MAX_DIMS] = {}, varys[CDF_MAX_DIMS] = {}, number = -1;
    // The format is put in the creating call, while the CDF has no variables yet. The new CDF
    // becomes CDFlib's current one, so the calls below need no id.
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, none, &id, FN_PUT, IT_CDF_FORMAT, format, FN_END),
              CDF_OK);
    // Variables are numbered from 0 in the order of `vars`. Tests rely on this when they select a
    // variable by its index in the list.
    for (const VarSpec &v : vars)
      ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, v.name, v.type, v.elems, 0L, none, VARY, varys, &number, FN_END),
                CDF_OK);
    // The file has to be closed here, since the module opens it by name afterwards. A failed
    // ASSERT in this helper returns from the helper and marks the test failed, but does not by
    // itself leave the calling test.
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  // Clears the pad-value flag of zVariable `number` in a closed single-file CDF, as a
  // file written before pads were always stored has it. Offsets from the format's
  // tables (big-endian): CDR at 8, its GDR offset at +12; the GDR's zVDR head at +20;
  // a VDR's next at +12, data type at +20, flags at +44 (bit 0x2: pad value).
  static void clear_pad_flag(const std::string &path, int number, long expect_type) {
    // Opening for both input and output keeps the existing contents; output alone would truncate
    // the file. CDFlib added the .cdf extension when it created the file, so it is added by hand
    // here.
    std::fstream f(path + ".cdf", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good());
    // Reads a big-endian integer of up to 8 bytes by shifting in one byte at a time: 00 00 01 40
    // gives 0x140, which is 320. The result does not depend on the byte order of the machine.
    auto read = [&](int64_t at, int bytes) {
      unsigned char b[8] = {};
      f.seekg(at);
      f.read(reinterpret_cast<char *>(b), bytes);
      int64_t v = 0;
      for (int i = 0; i < bytes; ++i) v = (v << 8) | b[i];
      return v;
    };
    // The inner read takes the GDR offset from file position 20 (8 + 12), and the outer one takes
    // the first zVDR's offset from 20 bytes into that GDR.
    int64_t vdr = read(read(8 + 12, 8) + 20, 8);
    // The zVDRs form a linked list in creation order, so `number` steps lead to the wanted one; 0
    // stays at the head.
    for (int i = 0; i < number; ++i) vdr = read(vdr + 12, 8);
    // Checks that the walk ended on the expected variable before anything is written. A wrong
    // offset would otherwise overwrite unrelated bytes of the file.
    ASSERT_EQ(read(vdr + 20, 4), expect_type);
    // Clears the pad bit and keeps the others: flags of 3 become 1.
    int64_t flags = read(vdr + 44, 4) & ~int64_t{2};
    unsigned char b[4] = {static_cast<unsigned char>(flags >> 24), static_cast<unsigned char>(flags >> 16),
                          static_cast<unsigned char>(flags >> 8), static_cast<unsigned char>(flags)};
    // A seek is required when a file stream changes from reading to writing, and the reads above
    // have also moved the position past the flags.
    f.seekp(vdr + 44);
    f.write(reinterpret_cast<char *>(b), 4);
  }
  CallResult control(int32_t handle, const std::vector<Keyword> &kw) {
    return h().call("CDF_CONTROL", {Value::i32(handle)}, kw);
  }
  // Binds a keyword to a host variable called o_ plus the keyword, for the module to write its
  // answer to. The name is the same in every call, so a test must take the value with got() before
  // a later call with that keyword replaces it.
  Keyword out(const char *keyword) { return Keyword(keyword, Arg(h().var(std::string("o_") + keyword))); }
  Value got(const char *keyword) { return h().var(std::string("o_") + keyword).get(); }
  static Keyword var(const char *name) { return Keyword("VARIABLE", Value::str(name)); }
};

TEST_F(Control, LibInfoMatchesTheLibraryGetsOfTheSameRun) {
  long version = -1, release = -1, increment = -1;
  // Starts as a character the library is not expected to return, so the comparison with "0" below
  // shows that the get filled it in.
  char sub = 'x';
  // One byte more than the library's text length, and zero-filled, so the text is terminated when
  // it is compared as a C string.
  char copyright[CDF_COPYRIGHT_LEN + 1] = {};
  ASSERT_EQ(CallCDFlib(FN_GET, IT_LIB_VERSION, &version, IT_LIB_RELEASE, &release, IT_LIB_INCREMENT, &increment,
                       IT_LIB_SUB_INCREMENT, &sub, IT_LIB_COPYRIGHT_TEXT, copyright, FN_END),
            CDF_OK);
  CallResult r = h().call("CDF_LIB_INFO", {},
                          {Keyword("VERSION", Arg(h().var("v"))), Keyword("RELEASE", Arg(h().var("r"))),
                           Keyword("INCREMENT", Arg(h().var("i"))), Keyword("SUBINCREMENT", Arg(h().var("s"))),
                           Keyword("LEAPSECONDLASTUPDATED", Arg(h().var("l"))),
                           Keyword("COPYRIGHT", Arg(h().var("c")))});
  expect_clean(r);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(h().var("v").get().as_int(), version);
  EXPECT_EQ(h().var("r").get().as_int(), release);
  EXPECT_EQ(h().var("i").get().as_int(), increment);
  EXPECT_EQ(h().var("v").get().type, ZEM_TYP_INT32);
  EXPECT_EQ(h().var("s").get().str_at(), "0");
  EXPECT_EQ(std::string(1, sub), "0");
  // The built-in table's last leap second is 2017-01-01.
  EXPECT_EQ(h().var("l").get().as_int(), 20170101);
  EXPECT_EQ(h().var("c").get().str_at(), copyright);
}

TEST_F(Control, SettingsRoundTripAndGetCacheSizeWithSetReturnsTheOldSize) {
  make_file("set", {{"v", CDF_INT4, 1}});
  int32_t handle = open("set");
  CallResult r = control(handle, {out("GET_CACHESIZE")});
  expect_clean(r);
  // The starting size is taken from the run itself, so the test does not depend on the library's
  // default.
  const int64_t first = got("GET_CACHESIZE").as_int();
  // The get is answered with the size from before the set in the same call. The new size shows up
  // in the separate call that follows.
  r = control(handle, {Keyword("SET_CACHESIZE", Value::i32(static_cast<int32_t>(first + 40))), out("GET_CACHESIZE")});
  expect_clean(r);
  EXPECT_EQ(got("GET_CACHESIZE").as_int(), first);
  expect_clean(control(handle, {out("GET_CACHESIZE")}));
  EXPECT_EQ(got("GET_CACHESIZE").as_int(), first + 40);

  // One mode setting: the value passed to `set` and what `get` must return within the same call.
  struct Pair {
    const char *set, *get;
    int32_t value;
    int64_t expect;
  };
  // Unlike the cache size, these gets see the mode just set: SET_ZMODE 1 with GET_ZMODE gives 1 at
  // once. Nonzero switches come back as -1, so 5 reads as -1, and zMode values other than 0 and 1
  // come back as 2, so both 3 and -1 read as 2. Each mode's last row sets 0, which leaves the
  // modes off for the steps after the loop.
  const Pair pairs[] = {
      {"SET_READONLY_MODE", "GET_READONLY_MODE", 1, -1},     {"SET_READONLY_MODE", "GET_READONLY_MODE", 0, 0},
      {"SET_NEGTOPOSFP0_MODE", "GET_NEGTOPOSFP0_MODE", 5, -1}, {"SET_NEGTOPOSFP0_MODE", "GET_NEGTOPOSFP0_MODE", 0, 0},
      {"SET_ZMODE", "GET_ZMODE", 1, 1},                      {"SET_ZMODE", "GET_ZMODE", 2, 2},
      {"SET_ZMODE", "GET_ZMODE", 3, 2},                      {"SET_ZMODE", "GET_ZMODE", -1, 2},
      {"SET_ZMODE", "GET_ZMODE", 0, 0},
  };
  for (const Pair &p : pairs) {
    SCOPED_TRACE(std::string(p.set) + " " + std::to_string(p.value));
    r = control(handle, {Keyword(p.set, Value::i32(p.value)), out(p.get)});
    expect_clean(r);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(got(p.get).as_int(), p.expect);
  }
  // A variable's cache size belongs to multi-file CDFs: a single-file one answers
  // with an informational message and goes on.
  r = control(handle, {var("v"), Keyword("SET_ZVAR_CACHESIZE", Value::i32(7))});
  expect_clean(r);
  // Exactly one message, number 4, is given, and the call still counts as clean.
  EXPECT_EQ(r.numbers(), std::vector<int>{4});
  // Facts of the file.
  r = control(handle, {out("GET_FORMAT"), out("GET_FILENAME"), out("GET_NUMATTRS"), out("GET_COPYRIGHT")});
  expect_clean(r);
  EXPECT_EQ(got("GET_FORMAT").str_at(), "SINGLE_FILE");
  EXPECT_NE(got("GET_FILENAME").str_at().find("set"), std::string::npos);
  // Two counts come back in one array. The file has no attributes, so the first one is 0.
  ASSERT_EQ(got("GET_NUMATTRS").count(), 2u);
  EXPECT_EQ(got("GET_NUMATTRS").type, ZEM_TYP_INT32);
  EXPECT_EQ(got("GET_NUMATTRS").as_int(0), 0);
  EXPECT_FALSE(got("GET_COPYRIGHT").str_at().empty());
  close(handle);
}

TEST_F(Control, VariableCacheSizesOfAMultiFileCDFRoundTrip) {
  make_file("mcache", {{"v", CDF_INT4, 1}}, MULTI_FILE);
  int32_t handle = open("mcache");
  expect_clean(control(handle, {var("v"), Keyword("SET_ZVAR_CACHESIZE", Value::i32(7))}));
  // The get returns the 7 stored by the previous call, although SET_ZVARS_CACHESIZE changes the
  // size for all zVariables in the same call. The next call then reads 9.
  CallResult r = control(handle, {var("v"), out("GET_ZVAR_CACHESIZE"), Keyword("SET_ZVARS_CACHESIZE", Value::i32(9))});
  expect_clean(r);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(got("GET_ZVAR_CACHESIZE").as_int(), 7);
  expect_clean(control(handle, {var("v"), out("GET_ZVAR_CACHESIZE")}));
  EXPECT_EQ(got("GET_ZVAR_CACHESIZE").as_int(), 9);
  close(handle);
}

TEST_F(Control, PerVariableStepsWithoutAVariableEndWithMessage21AndAttributeStepsWith22) {
  make_file("need", {{"v", CDF_INT4, 1}});
  int32_t handle = open("need");
  for (const char *k : {"GET_VAR_INFO", "GET_SPARSERECORDS", "GET_ZVAR_CACHESIZE"}) {
    SCOPED_TRACE(k);
    expect_stop(control(handle, {out(k)}), 21);
  }
  expect_stop(control(handle, {Keyword("SET_EXTENDRECS", Value::i32(4))}), 21);
  expect_stop(control(handle, {Keyword("SET_PADVALUE", Value::i32(4))}), 21);
  // Zero counts do nothing and need no variable.
  expect_clean(control(handle, {Keyword("SET_EXTENDRECS", Value::i32(0)), Keyword("SET_INITIALRECS", Value::i32(0))}));
  expect_stop(control(handle, {out("GET_ATTR_INFO")}), 22);
  // Naming an attribute that does not exist is a different stop from naming none: message 9
  // instead of 22.
  expect_stop(control(handle, {Keyword("ATTRIBUTE", Value::str("none")), out("GET_ATTR_INFO")}), 9);
  // A number that open() did not return as the handle stops the call with message 0.
  expect_stop(h().call("CDF_CONTROL", {Value::i32(handle + 8)}, {out("GET_ZMODE")}), 0);
  close(handle);
}

TEST_F(Control, WrittenSettingsAreWhatTheLibraryGetsBack) {
  make_file("write", {{"v", CDF_REAL8, 1}});
  int32_t handle = open("write");
  expect_clean(control(handle, {Keyword("SET_LEAPSECONDLASTUPDATED", Value::i32(20150701))}));
  // Sparseness is chosen before records exist.
  expect_clean(control(handle, {var("v"), Keyword("SET_SPARSERECORDS", Value::str("prev"))}));
  // The two counts end up in different places, as the gets below show: 33 becomes the variable's
  // blocking factor, and 5 becomes the number of records written.
  expect_clean(control(handle, {var("v"), Keyword("SET_EXTENDRECS", Value::i32(33)),
                                Keyword("SET_INITIALRECS", Value::i32(5))}));
  expect_clean(control(handle, {out("GET_LEAPSECONDLASTUPDATED"), var("v"), out("GET_SPARSERECORDS")}));
  EXPECT_EQ(got("GET_LEAPSECONDLASTUPDATED").as_int(), 20150701);
  EXPECT_EQ(got("GET_SPARSERECORDS").str_at(), "PREV_SPARSERECORDS");
  close(handle);
  // The handle is closed by now, so these gets check what was stored in the file.
  with_file("write", [&](CDFid id) {
    long leap = 0, bf = 0, maxalloc = 0, sparse = -1, written = -1;
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, 0L, FN_GET, IT_CDF_LEAPSEC_DATE, &leap,
                         IT_ZVAR_BLOCKING_FACTOR, &bf, IT_ZVAR_MAX_ALLOC_REC, &maxalloc, IT_ZVAR_SPARSE_RECORDS,
                         &sparse, IT_ZVAR_NUM_RECS_WRITTEN, &written, FN_END),
              CDF_OK);
    EXPECT_EQ(leap, 20150701);
    EXPECT_EQ(bf, 33);
    // A lower bound, because the library may allocate more records than were asked for; the
    // highest number needed is 4.
    EXPECT_GE(maxalloc, 4);  // the 5 initial records 0..4 are allocated
    EXPECT_EQ(written, 5);
    EXPECT_EQ(sparse, PREV_SPARSERECORDS);
  });
}

TEST_F(Control, SparseRecordsTextsAndNumbersActAlikeAndBadOnesEndWithTheLibrarysText) {
  make_file("sparse", {{"v", CDF_INT2, 1}});
  int32_t handle = open("sparse");
  // The library's own wording is looked up at run time, so the check follows the linked CDFlib
  // instead of a copied string.
  const std::string unknown = status_text(UNKNOWN_SPARSENESS);
  struct Case {
    Value value;
    int64_t mode;  // -1: refused
  };
  // Texts match in either letter case, with or without the _SPARSERECORDS ending, and the numbers
  // 0 to 2 mean the same modes. A text that merely begins with a valid name, such as PADDED, is
  // refused, as is 3.
  const Case cases[] = {{Value::str("PAD"), 1},  {Value::i32(1), 1},          {Value::str("no"), 0},
                        {Value::i32(2), 2},      {Value::str("Pad_SparseRecords"), 1}, {Value::i32(0), 0},
                        {Value::str("PADDED"), -1}, {Value::i32(3), -1}};
  for (const Case &c : cases) {
    CallResult r = control(handle, {var("v"), Keyword("SET_SPARSERECORDS", c.value)});
    if (c.mode < 0) {
      // Refusals stop with message 2, and its text has to contain CDFlib's explanation of the
      // status.
      expect_stop(r, 2);
      EXPECT_NE(r.stop->text.find(unknown), std::string::npos) << r.stop->text;
      continue;
    }
    expect_clean(r);
    // Read through the module's own get, then the library's name table.
    expect_clean(control(handle, {var("v"), out("GET_SPARSERECORDS")}));
    // Indexed by the mode number, so mode 1 must read back as PAD_SPARSERECORDS whichever form set
    // it.
    const char *names[] = {"NO_SPARSERECORDS", "PAD_SPARSERECORDS", "PREV_SPARSERECORDS"};
    EXPECT_EQ(got("GET_SPARSERECORDS").str_at(), names[c.mode]);
  }
  close(handle);
}

TEST_F(Control, AttributeInfoOfThreeGlobalEntries) {
  make_file("attr", {{"v", CDF_INT2, 1}});
  {
    CDFid id = nullptr;
    long num = -1;
    ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, "attr", &id, FN_END), CDF_OK);
    // G is created first and gets number 0, V gets number 1. The selections below and the lookup
    // of attribute 1 through the module depend on this order.
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &num, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "V", VARIABLE_SCOPE, &num, FN_END), CDF_OK);
    int16_t value = 3;
    // Writes global entries 0, 1 and 2 of G. The stored value does not matter, since the checks
    // look at counts and entry numbers.
    for (long e = 0; e < 3; ++e)
      ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, e, FN_PUT, IT_GENTRY_DATA, CDF_INT2, 1L, &value, FN_END),
                CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ATTR, 1L, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, CDF_INT2, 1L, &value, FN_END),
              CDF_OK);
    // The file is closed so that the attributes are on disk before the module opens it.
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  int32_t handle = open("attr");
  expect_clean(control(handle, {Keyword("ATTRIBUTE", Value::str("G")), out("GET_ATTR_INFO")}));
  Value info = got("GET_ATTR_INFO");
  const std::vector<std::string> tags = {"NUMGENTRIES", "NUMRENTRIES", "NUMZENTRIES",
                                         "MAXGENTRY",   "MAXRENTRY",   "MAXZENTRY"};
  EXPECT_EQ(info.tag_names, tags);
  // In the order of `tags`: three entries, of which the highest number is 2. Kinds with no entries
  // have a count of 0 and a maximum of -1, since 0 is itself a valid entry number.
  const int64_t global[] = {3, 0, 0, 2, -1, -1};
  for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(info.tag(tags[i]).as_int(), global[i]) << tags[i];
  // The attribute is given by number this time; 1 is V.
  expect_clean(control(handle, {Keyword("ATTRIBUTE", Value::i32(1)), out("GET_ATTR_INFO")}));
  info = got("GET_ATTR_INFO");
  // V has a single zEntry, at number 0, so NUMZENTRIES is 1 while MAXZENTRY is 0.
  const int64_t variable[] = {0, 0, 1, -1, -1, 0};
  for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(info.tag(tags[i]).as_int(), variable[i]) << tags[i];
  close(handle);
}

// Pad bytes as Python's struct.pack writes them (little-endian):
// '<b' -5 fb, '<h' -300 d4fe, '<i' 123456 40e20100, '<q' -7 f9ffffffffffffff,
// '<B' 200 c8, '<H' 60000 60ea, '<I' 4000000000 00286bee, '<f' 1.5 0000c03f,
// '<d' -2.25 00000000000002c0.
struct PadCase {
  const char *name;
  long type;
  Value value;
  // The stored pad in little-endian order, with as many bytes as the CDF type has.
  std::vector<uint8_t> bytes;
  // Type the PADVALUE tag must have. One-byte signed pads come back as the wider ZEM_TYP_INT,
  // while the unsigned types keep their own width.
  uint8_t host_type;
};

// A row's position is also its variable's number in the "pads" file. Several inputs have another
// type than the variable, so the conversion is tested too: TT2000 is given as a 32-bit -7 and must
// be stored as eight bytes. The CDF_UINT4 value is passed as 64 bits because 4000000000 is above
// the 32-bit signed maximum of 2147483647.
std::vector<PadCase> pad_cases() {
  return {
      {"i1", CDF_INT1, Value::i32(-5), {0xfb}, ZEM_TYP_INT},
      {"by", CDF_BYTE, Value::i32(-5), {0xfb}, ZEM_TYP_INT},
      {"i2", CDF_INT2, Value::i32(-300), {0xd4, 0xfe}, ZEM_TYP_INT},
      {"i4", CDF_INT4, Value::i32(123456), {0x40, 0xe2, 0x01, 0x00}, ZEM_TYP_INT32},
      {"i8", CDF_INT8, Value::i32(-7), {0xf9, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, ZEM_TYP_INT64},
      {"u1", CDF_UINT1, Value::i32(200), {0xc8}, ZEM_TYP_UINT8},
      {"u2", CDF_UINT2, Value::i32(60000), {0x60, 0xea}, ZEM_TYP_UINT16},
      {"u4", CDF_UINT4, Value::i64(4000000000LL), {0x00, 0x28, 0x6b, 0xee}, ZEM_TYP_UINT32},
      {"r4", CDF_REAL4, Value::f64(1.5), {0x00, 0x00, 0xc0, 0x3f}, ZEM_TYP_FLOAT32},
      {"fl", CDF_FLOAT, Value::f64(1.5), {0x00, 0x00, 0xc0, 0x3f}, ZEM_TYP_FLOAT32},
      {"r8", CDF_REAL8, Value::f64(-2.25), {0, 0, 0, 0, 0, 0, 0x02, 0xc0}, ZEM_TYP_FLOAT64},
      {"ep", CDF_EPOCH, Value::f64(-2.25), {0, 0, 0, 0, 0, 0, 0x02, 0xc0}, ZEM_TYP_FLOAT64},
      {"tt", CDF_TIME_TT2000, Value::i32(-7), {0xf9, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, ZEM_TYP_INT64},
  };
}

TEST_F(Control, PadValuesOfEveryTypeAreStoredAsStructWritesThemAndComeBackTyped) {
  const std::vector<PadCase> cases = pad_cases();
  std::vector<VarSpec> specs;
  for (const PadCase &c : cases) specs.push_back({c.name, c.type, 1});
  // Added last, so its number equals cases.size(); clear_pad_flag uses that to find it, and the
  // numbers of the table's rows stay unchanged.
  specs.push_back({"nopad", CDF_INT4, 1});
  make_file("pads", specs);
  // Edits the file directly, so it has to come after make_file has closed the file and before the
  // module opens it.
  clear_pad_flag("pads", static_cast<int>(cases.size()), CDF_INT4);
  int32_t handle = open("pads");
  // No pad of its own: no PADVALUE tag.
  expect_clean(control(handle, {var("nopad"), out("GET_VAR_INFO")}));
  EXPECT_FALSE(got("GET_VAR_INFO").has_tag("PADVALUE"));
  // One tag fewer than the seven that a variable with a pad value gives in
  // VarInfoOfSingleAndMultiFileCDFs.
  EXPECT_EQ(got("GET_VAR_INFO").tag_names.size(), 6u);
  for (const PadCase &c : cases) {
    SCOPED_TRACE(c.name);
    expect_clean(control(handle, {var(c.name), Keyword("SET_PADVALUE", c.value)}));
    expect_clean(control(handle, {var(c.name), out("GET_VAR_INFO")}));
    Value info = got("GET_VAR_INFO");
    ASSERT_TRUE(info.has_tag("PADVALUE"));
    const Value &pad = info.tag("PADVALUE");
    EXPECT_EQ(pad.type, c.host_type);
    // The tag holds the value the bytes stand for (bytes widened to int16).
    if (c.type == CDF_INT1 || c.type == CDF_BYTE) {
      // The widened value has more bytes than the table's single fb, so the number is compared
      // instead.
      EXPECT_EQ(pad.as_int(), -5);
    } else {
      // Makes sure that the range copied from the front of pad.bytes below lies within it.
      ASSERT_GE(pad.bytes.size(), c.bytes.size());
      EXPECT_EQ(std::vector<uint8_t>(pad.bytes.begin(), pad.bytes.begin() + static_cast<long>(c.bytes.size())),
                c.bytes);
    }
  }
  close(handle);
  with_file("pads", [&](CDFid id) {
    for (size_t i = 0; i < cases.size(); ++i) {
      // Large enough for the widest pad in the table, which is 8 bytes.
      uint8_t bytes[16] = {};
      ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, static_cast<long>(i), FN_GET, IT_ZVAR_PAD_VALUE, bytes,
                           FN_END),
                CDF_OK);
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + cases[i].bytes.size()), cases[i].bytes) << cases[i].name;
    }
  });
}

TEST_F(Control, ShortCharacterPadsAreFollowedByZeroBytes) {
  make_file("chars", {{"c", CDF_CHAR, 10}, {"e", CDF_UCHAR, 4}, {"a", CDF_CHAR, 6}});
  int32_t handle = open("chars");
  expect_clean(control(handle, {var("c"), Keyword("SET_PADVALUE", Value::str("ab"))}));
  expect_clean(control(handle, {var("e"), Keyword("SET_PADVALUE", Value::str(""))}));
  // A byte array is accepted as character data too: 'x', 'y' fills the first two of six elements
  // and zeros fill the rest.
  expect_clean(control(handle, {var("a"), Keyword("SET_PADVALUE",
                                                  Value::array(ZEM_TYP_UINT8, {2}, std::vector<uint8_t>{'x', 'y'}))}));
  expect_clean(control(handle, {var("c"), out("GET_VAR_INFO")}));
  const Value pad = got("GET_VAR_INFO").tag("PADVALUE");
  EXPECT_EQ(pad.type, ZEM_TYP_TEXT);
  // The tag's text ends where the given characters end; the eight zero bytes stored after "ab" are
  // not part of it.
  EXPECT_EQ(pad.str_at(), "ab");
  close(handle);
  with_file("chars", [&](CDFid id) {
    struct Expect {
      long num, n;
      const char *bytes;
    };
    // The literals contain zero bytes, so the length is carried in `n` and the comparison uses
    // memcmp; a string comparison would stop at the first zero and miss the padding.
    for (Expect e : {Expect{0, 10, "ab\0\0\0\0\0\0\0\0"}, Expect{1, 4, "\0\0\0\0"}, Expect{2, 6, "xy\0\0\0\0"}}) {
      char buffer[16];
      // Filled with a nonzero byte, so a zero found later must have been written by the get and
      // cannot be left over from the buffer.
      std::memset(buffer, 0x55, sizeof buffer);
      ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, e.num, FN_GET, IT_ZVAR_PAD_VALUE, buffer, FN_END), CDF_OK);
      EXPECT_EQ(std::memcmp(buffer, e.bytes, static_cast<size_t>(e.n)), 0) << e.num;
    }
  });
}

TEST_F(Control, VarInfoOfSingleAndMultiFileCDFs) {
  make_file("single", {{"v", CDF_REAL4, 1}});
  make_file("multi", {{"v", CDF_REAL4, 1}}, MULTI_FILE);
  for (const char *path : {"single", "multi"}) {
    SCOPED_TRACE(path);
    int32_t handle = open(path);
    // Both keywords go in one call, and the information must already contain the new pad, so the
    // set has to take effect before the get.
    expect_clean(control(handle, {var("v"), Keyword("SET_PADVALUE", Value::f64(1.5)), out("GET_VAR_INFO")}));
    Value info = got("GET_VAR_INFO");
    const std::vector<std::string> tags = {"EXTENDRECS",    "MAXALLOCREC",   "MAXREC",  "MAXRECS",
                                           "NINDEXENTRIES", "NINDEXRECORDS", "PADVALUE"};
    // The vectors are compared whole, so the order of the tags counts as well as their names.
    EXPECT_EQ(info.tag_names, tags);
    // No record has been written, and record numbers start at 0, so the highest one is reported as
    // -1.
    EXPECT_EQ(info.tag("MAXREC").as_int(), -1);
    EXPECT_EQ(info.tag("PADVALUE").as_double(), 1.5);
    if (std::string(path) == "multi") {
      // For a multi-file CDF these three tags stay in the structure but hold -1, whereas the
      // single-file CDF reports 0 index entries.
      for (const char *t : {"MAXALLOCREC", "NINDEXENTRIES", "NINDEXRECORDS"}) EXPECT_EQ(info.tag(t).as_int(), -1) << t;
    } else {
      EXPECT_EQ(info.tag("NINDEXENTRIES").as_int(), 0);
    }
    close(handle);
  }
}

struct CompressionCase {
  // Keywords for one call, with their values, in the order they are passed.
  std::vector<std::pair<const char *, Value>> sets;
  int stop;             // -1: none, else the message number
  int64_t type, level;  // got back afterwards
};

TEST_F(Control, CompressionKeywordCombinations) {
  // A gzip level alone selects type 5, and type 5 alone gets level 5. Given together, the level
  // applies, so 5 with 2 reads back as 5 and 2. Type 1 has no level and reports 0. Type 4 stops
  // with message 11, and levels 0 and 10, on either side of gzip's 1 to 9, stop with message 1.
  // For rows that stop, the last two numbers are not checked.
  const CompressionCase cases[] = {
      {{{"SET_GZIP_LEVEL", Value::i32(9)}}, -1, 5, 9},
      {{{"SET_COMPRESSION", Value::i32(5)}}, -1, 5, 5},
      {{{"SET_COMPRESSION", Value::i32(5)}, {"SET_GZIP_LEVEL", Value::i32(2)}}, -1, 5, 2},
      {{{"SET_COMPRESSION", Value::i32(1)}}, -1, 1, 0},
      {{{"SET_COMPRESSION", Value::i32(4)}}, 11, 0, 0},
      {{{"SET_GZIP_LEVEL", Value::i32(0)}}, 1, 0, 0},
      {{{"SET_COMPRESSION", Value::i32(5)}, {"SET_GZIP_LEVEL", Value::i32(10)}}, 1, 0, 0},
  };
  // Gives every case a new file, comp0 to comp6, so no case starts with the compression left by
  // another.
  int n = 0;
  for (const CompressionCase &c : cases) {
    SCOPED_TRACE(n);
    const std::string path = "comp" + std::to_string(n++);
    make_file(path, {{"v", CDF_INT4, 1}});
    int32_t handle = open(path);
    std::vector<Keyword> kw;
    for (const auto &[name, value] : c.sets) {
      // The value is passed through a host variable named after the keyword rather than as a bare
      // value, because the text of message 11 is searched for that name.
      h().var(name).set(value);
      kw.emplace_back(name, Arg(h().var(name)));
    }
    CallResult r = h().call("CDF_COMPRESSION", {Value::i32(handle)}, kw);
    if (c.stop >= 0) {
      expect_stop(r, c.stop);
      if (c.stop == 11) {
        EXPECT_NE(r.stop->text.find("SET_COMPRESSION"), std::string::npos) << r.stop->text;
      }
    } else {
      expect_clean(r);
      r = h().call("CDF_COMPRESSION", {Value::i32(handle)}, {out("GET_COMPRESSION"), out("GET_GZIP_LEVEL")});
      expect_clean(r);
      EXPECT_EQ(got("GET_COMPRESSION").as_int(), c.type);
      EXPECT_EQ(got("GET_GZIP_LEVEL").as_int(), c.level);
    }
    close(handle);
    // Cases that were refused have no settings to read back.
    if (c.stop < 0) {
      with_file(path, [&](CDFid id) {
        long type = -1, parms[5] = {}, pct = 0;
        EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_COMPRESSION, &type, parms, &pct, FN_END), CDF_OK);
        EXPECT_EQ(type, c.type);
        // The first parameter is compared for gzip, where it is the level; for type 1 it does not
        // hold a level.
        if (type == 5) {
          EXPECT_EQ(parms[0], c.level);
        }
      });
    }
  }
}

TEST_F(Control, VariableCompressionAndBlockingFactor) {
  make_file("vcomp", {{"v", CDF_INT4, 1}});
  int32_t handle = open("vcomp");
  // Puts VARIABLE in front of the given keywords. `kw` is taken by value, so the insertion changes
  // the lambda's own copy.
  auto comp = [&](std::vector<Keyword> kw) {
    kw.insert(kw.begin(), var("v"));
    return h().call("CDF_COMPRESSION", {Value::i32(handle)}, kw);
  };
  expect_clean(comp({Keyword("SET_VAR_GZIP_LEVEL", Value::i32(6))}));
  expect_clean(comp({out("GET_VAR_COMPRESSION"), out("GET_VAR_GZIP_LEVEL")}));
  EXPECT_EQ(got("GET_VAR_COMPRESSION").as_int(), 5);
  EXPECT_EQ(got("GET_VAR_GZIP_LEVEL").as_int(), 6);
  expect_clean(comp({Keyword("SET_VAR_COMPRESSION", Value::i32(1))}));
  expect_clean(comp({out("GET_VAR_COMPRESSION"), out("GET_VAR_GZIP_LEVEL")}));
  EXPECT_EQ(got("GET_VAR_COMPRESSION").as_int(), 1);
  EXPECT_EQ(got("GET_VAR_GZIP_LEVEL").as_int(), 0);  // run-length has no level
  // A named variable holding an unsupported type, so the test can check that the stop's text names
  // the variable that was passed.
  h().var("seven").set(Value::i32(7));
  CallResult r = comp({Keyword("SET_VAR_COMPRESSION", Arg(h().var("seven")))});
  expect_stop(r, 11);
  EXPECT_NE(r.stop->text.find("seven"), std::string::npos) << r.stop->text;
  // Calls the module directly because comp() would add the VARIABLE keyword whose absence is being
  // tested.
  expect_stop(h().call("CDF_COMPRESSION", {Value::i32(handle)}, {Keyword("SET_VAR_COMPRESSION", Value::i32(1))}), 21);
  // A get with a set returns the factor and leaves it as it was.
  expect_clean(comp({Keyword("SET_VAR_BLOCKINGFACTOR", Value::i32(40))}));
  // The 90 is not applied: the get makes the call return 40 and the factor stays 40, unlike
  // SET_CACHESIZE, which takes effect even with its get. The library's read after closing confirms
  // the 40.
  expect_clean(comp({Keyword("SET_VAR_BLOCKINGFACTOR", Value::i32(90)), out("GET_VAR_BLOCKINGFACTOR")}));
  EXPECT_EQ(got("GET_VAR_BLOCKINGFACTOR").as_int(), 40);
  close(handle);
  with_file("vcomp", [&](CDFid id) {
    long bf = 0;
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, 0L, FN_GET, IT_ZVAR_BLOCKING_FACTOR, &bf, FN_END), CDF_OK);
    EXPECT_EQ(bf, 40);
  });
}

}  // namespace
}  // namespace cdfzem_test
