// The attribute routines through the host stand-in: create, find, test, inquire,
// rename and delete attributes, and write and read entries of every type with the
// multi-string join and split. Entry bytes are read back with CDFlib after the file
// is closed and compared with tables packed by Python's struct module
// (struct.pack('<...') for the little-endian host encoding of a new file).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/module/vars_attrs_fixture.h"

namespace cdfzem_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns each pair of hex digits into one byte, so "05fd" gives {0x05, 0xfd}. The i + 1 bound drops
// a lone last digit, and std::stoi throws when a pair does not start with a hex digit.
Bytes hex(const std::string &h) {
  Bytes b;
  for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return b;
}

class Attributes : public VarsAttrsTest {
 protected:
  // When status is not CDF_OK, strings stays 0 and bytes stays empty, so a test for an absent
  // entry looks at status. For a global entry strings also stays 0, because it is not asked for.
  struct Entry {
    CDFstatus status = 0;
    long type = 0, count = 0, strings = 0;
    Bytes bytes;
  };
  // An entry as the library reads it: kind 'g', 'r' or 'z'.
  Entry entry(const std::string &path, long attr, char kind, long number) {
    Entry e;
    with_file(path, [&](CDFid id) {
      // The kind picks four matching library items. An rEntry and a zEntry of the same number are
      // different entries, so the selection, type, count and data items have to come from the same
      // family.
      const long select = kind == 'g' ? IT_GENTRY : kind == 'r' ? IT_RENTRY : IT_ZENTRY;
      const long type_item = kind == 'g' ? IT_GENTRY_DATATYPE : kind == 'r' ? IT_RENTRY_DATATYPE : IT_ZENTRY_DATATYPE;
      const long count_item = kind == 'g' ? IT_GENTRY_NUM_ELEMS : kind == 'r' ? IT_RENTRY_NUM_ELEMS : IT_ZENTRY_NUM_ELEMS;
      const long data_item = kind == 'g' ? IT_GENTRY_DATA : kind == 'r' ? IT_RENTRY_DATA : IT_ZENTRY_DATA;
      // One call selects the attribute and entry and asks for type and count. The selection stays
      // current in the library, which is why the later calls name just the item they want.
      e.status = CallCDFlib(FN_SELECT, IT_CDF, id, IT_ATTR, attr, select, number, FN_GET, type_item, &e.type,
                            count_item, &e.count, FN_END);
      // A missing entry is a result here and not a test failure: the caller gets the status and
      // can compare it with NO_SUCH_ENTRY.
      if (e.status != CDF_OK) return;
      if (kind != 'g')
        CallCDFlib(FN_GET, kind == 'z' ? IT_ZENTRY_NUM_STRINGS : IT_GRENTRY_NUM_STRINGS, &e.strings, FN_END);
      // The library writes straight into this buffer, so it must have its full size first: count
      // times element size, for example 2 CDF_INT2 elements times 2 bytes give 4.
      e.bytes.assign(static_cast<size_t>(e.count * CDFelemSize(e.type)), 0);
      EXPECT_EQ(CallCDFlib(FN_GET, data_item, e.bytes.data(), FN_END), CDF_OK);
    });
    return e;
  }
  // A file with a global attribute "G" (0), a variable attribute "V" (1), one
  // rVariable "r" and one zVariable "z".
  int32_t standard(const std::string &path) {
    // The file is left open and the caller must close the handle. The order of creation matters:
    // tests pass 0 for "G" and 1 for "V" to entry(), and "r" and "z" are each number 0 in their
    // own numbering.
    int32_t handle = create(path);
    ok("CDF_ATTCREATE", {Value::i32(handle), Value::str("G")}, {on("GLOBAL_SCOPE")});
    ok("CDF_ATTCREATE", {Value::i32(handle), Value::str("V")}, {on("VARIABLE_SCOPE")});
    ok("CDF_VARCREATE", {Value::i32(handle), Value::str("r")});
    ok("CDF_VARCREATE", {Value::i32(handle), Value::str("z")}, {on("ZVARIABLE")});
    return handle;
  }
};

// Numbers follow the order of creation from 0. The attributes made here are A (0), B (1) and the
// long name (2), and the checks after the close rely on those numbers.
TEST_F(Attributes, CreateAndNumberByName) {
  int32_t handle = create("names");
  EXPECT_EQ(ok("CDF_ATTCREATE", {Value::i32(handle), Value::str("A")}).result.as_int(), 0);
  EXPECT_EQ(ok("CDF_ATTCREATE", {Value::i32(handle), Value::str("B")}, {on("VARIABLE_SCOPE")}).result.as_int(), 1);
  EXPECT_EQ(ok("CDF_ATTNUM", {Value::i32(handle), Value::str("B")}).result.as_int(), 1);
  // An unknown name stops the command with message 2, and the text must carry the library's own
  // wording for NO_SUCH_ATTR.
  CallResult r = h().call("CDF_ATTNUM", {Value::i32(handle), Value::str("C")});
  expect_stop(r, 2);
  EXPECT_NE(r.stop->text.find(status_text(NO_SUCH_ATTR)), std::string::npos) << r.stop->text;
  ASSERT_TRUE(h().call("CDF_ATTCREATE", {Value::i32(handle), Value::i32(3)}).stopped);  // a name must be text
  // A name longer than 256 characters: the library's truncation warning.
  r = ok("CDF_ATTCREATE", {Value::i32(handle), Value::str(std::string(300, 'x'))});
  // Message 3 is a warning: ok() accepts the call, and the attribute is created under the
  // shortened name that is read back below.
  EXPECT_EQ(r.numbers(), std::vector<int>{3});
  // Rename: to a free name, then to a taken one.
  ok("CDF_ATTRENAME", {Value::i32(handle), Value::str("A"), Value::str("A2")});
  // Attribute 0 is chosen by number here, since its name is now "A2". "B" belongs to attribute 1,
  // so the rename is refused and "A2" must survive in the file.
  expect_stop(h().call("CDF_ATTRENAME", {Value::i32(handle), Value::i32(0), Value::str("B")}), 2);
  close(handle);
  with_file("names", [](CDFid id) {
    long scope = 0;
    // One byte more than the longest name leaves room for the terminating NUL.
    char name[CDF_ATTR_NAME_LEN256 + 1] = {};
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ATTR, 0L, FN_GET, IT_ATTR_NAME, name, IT_ATTR_SCOPE, &scope, FN_END),
              CDF_OK);
    EXPECT_STREQ(name, "A2");
    EXPECT_EQ(scope, GLOBAL_SCOPE);
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ATTR, 1L, FN_GET, IT_ATTR_SCOPE, &scope, FN_END), CDF_OK);
    EXPECT_EQ(scope, VARIABLE_SCOPE);
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ATTR, 2L, FN_GET, IT_ATTR_NAME, name, FN_END), CDF_OK);
    // Of the 300 characters written, the first 256 remain.
    EXPECT_EQ(std::string(name), std::string(256, 'x'));
  });
}

// Two files are open at once so that an answer taken from the wrong one shows up: attribute 1
// exists in file a but not in file b, and "only_b" exists in b but not in a.
TEST_F(Attributes, ExistsAnswersOnTheHandleFileAndPrintsNoLibraryMessage) {
  int32_t a = standard("exists_a");
  int32_t b = create("exists_b");
  // Entry 2 is written without entries 0 and 1, so the test for entry 0 of "G" has to answer 0
  // although the attribute does hold an entry.
  ok("CDF_ATTPUT", {Value::i32(a), Value::str("G"), Value::i32(2), Value::i16(1)});
  // The name "z" makes this zEntry 0. Asking for number 0 therefore finds it with ZVARIABLE set,
  // and finds nothing without the keyword, which means rEntry 0.
  ok("CDF_ATTPUT", {Value::i32(a), Value::str("V"), Value::str("z"), Value::i16(1)});
  // File b was used last; the answers are file a's.
  ok("CDF_ATTCREATE", {Value::i32(b), Value::str("only_b")});
  struct Case {
    std::vector<Arg> args;
    std::vector<Keyword> keywords;
    int expected;
  };
  const Case cases[] = {
      {{Value::i32(a), Value::i32(0)}, {}, 1},
      {{Value::i32(a), Value::i32(1)}, {}, 1},
      {{Value::i32(a), Value::i32(2)}, {}, 0},
      {{Value::i32(a), Value::str("only_b")}, {}, 0},
      {{Value::i32(a), Value::str("G"), Value::i32(2)}, {}, 1},
      {{Value::i32(a), Value::str("G"), Value::i32(0)}, {}, 0},
      {{Value::i32(a), Value::str("V"), Value::str("z")}, {}, 1},
      {{Value::i32(a), Value::str("V"), Value::i32(0)}, {on("ZVARIABLE")}, 1},
      {{Value::i32(a), Value::str("V"), Value::i32(0)}, {}, 0},  // rEntry 0
      {{Value::i32(b), Value::i32(0)}, {}, 1},
      {{Value::i32(b), Value::i32(1)}, {}, 0},
  };
  for (const Case &c : cases) {
    CallResult r = ok("CDF_ATTEXISTS", c.args, c.keywords);
    EXPECT_EQ(r.result.as_int(), c.expected);
    // Something missing is an ordinary answer of 0 for this routine, so no message may be printed
    // for it either.
    EXPECT_TRUE(r.messages.empty());
  }
  // A global entry must be a number.
  CallResult r = h().call("CDF_ATTEXISTS", {Value::i32(a), Value::str("G"), Value::str("x")});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  close(a);
  close(b);
}

struct ScopeCase {
  long scope;  // stored with CDFlib
  const char *text;
  int32_t max_z;  // CDF_ATTINQ's sixth argument
};

// The file is built with CDFlib directly and then read through the host, so the inquiry is checked
// against entries that the module's own write routines did not make.
TEST_F(Attributes, InquiryGivesScopeTextsAndMaximumEntries) {
  const ScopeCase cases[] = {
      {GLOBAL_SCOPE, "GLOBAL_SCOPE", 0},
      {VARIABLE_SCOPE, "VARIABLE_SCOPE", 4},
  };
  {
    CDFid id = nullptr;
    // With zero dimensions the library needs no real sizes or variances, so this one-element array
    // stands in for both.
    long none[1] = {0}, n = 0;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, "scopes", 0L, none, &id, FN_END), CDF_OK);
    // Five variables, z0 to z4, give zEntry 4 a variable to belong to.
    for (long z = 0; z < 5; ++z) CallCDFlib(FN_CREATE, IT_ZVAR, ("z" + std::to_string(z)).c_str(), CDF_INT2, 1L, 0L, none, VARY, none, &n, FN_END);
    // The loop index becomes the attribute number, because attributes are numbered in the order
    // they are created. The reading loop below uses the same index for its lookup.
    for (long i = 0; i < static_cast<long>(std::size(cases)); ++i) {
      const long created = cases[i].scope;
      ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, ("a" + std::to_string(i)).c_str(), created, &n, FN_END), CDF_OK);
      const short one = 1;
      if (created == GLOBAL_SCOPE) {
        // A single gEntry at number 2 tells the maximum entry number (2) apart from the number of
        // entries (1).
        CallCDFlib(FN_SELECT, IT_GENTRY, 2L, FN_PUT, IT_GENTRY_DATA, CDF_INT2, 1L, &one, FN_END);
      } else {
        // The highest zEntry is 4 and the highest rEntry is 1. Different values make it visible if
        // the fifth and sixth arguments of CDF_ATTINQ were exchanged.
        CallCDFlib(FN_SELECT, IT_ZENTRY, 4L, FN_PUT, IT_ZENTRY_DATA, CDF_INT2, 1L, &one, FN_END);
        CallCDFlib(FN_SELECT, IT_RENTRY, 1L, FN_PUT, IT_RENTRY_DATA, CDF_INT2, 1L, &one, FN_END);
      }
    }
    // The file must be closed before the host opens it below, so that what was written is complete
    // on disk.
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  int32_t handle = open("scopes");
  for (long i = 0; i < static_cast<long>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].text);
    zemhost::Variable &name = h().var("name"), &scope = h().var("scope"), &max = h().var("max"),
                      &max_z = h().var("max_z");
    // For the global attribute the expected value is 0. Starting from -9 proves that the command
    // stored that 0 and did not just leave the variable alone.
    max_z.set(Value::i32(-9));
    ok("CDF_ATTINQ", {Value::i32(handle), Value::i32(static_cast<int32_t>(i)), name, scope, max, max_z});
    EXPECT_EQ(name.get().str_at(), "a" + std::to_string(i));
    EXPECT_EQ(scope.get().str_at(), cases[i].text);
    // The fifth argument is the highest gEntry for a global attribute (2) and the highest rEntry
    // for a variable one (1).
    EXPECT_EQ(max.get().as_int(), cases[i].scope == GLOBAL_SCOPE ? 2 : 1);
    EXPECT_EQ(max_z.get().type, ZEM_TYP_INT32);
    EXPECT_EQ(max_z.get().as_int(), cases[i].max_z);
  }
  // An attribute the file does not hold: message 2 before anything is stored.
  zemhost::Variable &name = h().var("name");
  name.set(Value::str("kept"));
  CallResult r = h().call("CDF_ATTINQ", {Value::i32(handle), Value::i32(9), name, h().var("s"), h().var("m")});
  expect_stop(r, 2);
  EXPECT_EQ(name.get().str_at(), "kept");
  // Outputs that cannot receive end the command before the inquiry.
  r = h().call("CDF_ATTINQ", {Value::i32(handle), Value::i32(0), Arg::expr(Value::str(""), ZEM_V_CONST), h().var("s"),
                              h().var("m")});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  close(handle);
}

TEST_F(Attributes, DeleteChecksItsEntryThenDeletesEntriesAndAttributes) {
  int32_t handle = standard("delete");
  ok("CDF_ATTPUT", {Value::i32(handle), Value::str("G"), Value::i32(0), Value::i16(1)});
  ok("CDF_ATTPUT", {Value::i32(handle), Value::str("V"), Value::str("z"), Value::i16(2)});
  // For a global attribute the text "0" is not converted to the number 0: it stops the command
  // with a host message, and the entry is still there for the delete further down.
  CallResult r = h().call("CDF_ATTDELETE", {Value::i32(handle), Value::str("G"), Value::str("0")});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");  // NOSTRING
  r = h().call("CDF_ATTDELETE", {Value::i32(handle), Value::str("G"), i32s({0, 1})});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");  // NOTSCALAR
  // Entry deletes: the gEntry by number, the zEntry by the variable's name; a second
  // delete of the same entry is the library's refusal.
  ok("CDF_ATTDELETE", {Value::i32(handle), Value::str("G"), Value::i32(0)});
  r = h().call("CDF_ATTDELETE", {Value::i32(handle), Value::str("G"), Value::i32(0)});
  expect_stop(r, 2);
  EXPECT_NE(r.stop->text.find(status_text(NO_SUCH_ENTRY)), std::string::npos) << r.stop->text;
  ok("CDF_ATTDELETE", {Value::i32(handle), Value::str("V"), Value::str("z")});
  // The whole attribute: afterwards its name names nothing.
  ok("CDF_ATTDELETE", {Value::i32(handle), Value::str("G")});
  // An unknown name ends with message 9, while a number that names no attribute, such as 7, ends
  // with message 2.
  expect_stop(h().call("CDF_ATTDELETE", {Value::i32(handle), Value::str("G")}), 9);
  expect_stop(h().call("CDF_ATTDELETE", {Value::i32(handle), Value::str("nothing")}), 9);
  expect_stop(h().call("CDF_ATTDELETE", {Value::i32(handle), Value::i32(7)}), 2);
  close(handle);
}

// Both attributes are given the same string array and store the same bytes. The difference appears
// on reading: the variable entry is split again into two strings, the global one comes back as a
// single text with the separator inside.
TEST_F(Attributes, StringArraysJoinForVariableEntriesAndStayJoinedForGlobalOnes) {
  int32_t handle = standard("strings");
  ok("CDF_ATTPUT", {Value::i32(handle), Value::str("V"), Value::str("z"), strs({"a", "bc"})});
  ok("CDF_ATTPUT", {Value::i32(handle), Value::str("G"), Value::i32(0), strs({"a", "bc"})});
  zemhost::Variable &out = h().var("out");
  ok("CDF_ATTGET", {Value::i32(handle), Value::str("V"), Value::str("z"), out});
  Value v = out.get();
  ASSERT_TRUE(v.is_array());
  EXPECT_EQ(v.strings, (std::vector<std::string>{"a", "bc"}));
  ok("CDF_ATTGET", {Value::i32(handle), Value::str("G"), Value::i32(0), out});
  v = out.get();
  EXPECT_FALSE(v.is_array());
  EXPECT_EQ(v.str_at(), "a\\N bc");
  close(handle);
  const Bytes joined = hex("615c4e206263");  // b'a\\N bc'.hex()
  Entry z = entry("strings", 1, 'z', 0);
  EXPECT_EQ(z.type, CDF_CHAR);
  // 1 character of "a", 3 of the separator (backslash, N, space) and 2 of "bc" make 6.
  EXPECT_EQ(z.count, 6);
  EXPECT_EQ(z.strings, 2);
  EXPECT_EQ(z.bytes, joined);
  Entry g = entry("strings", 0, 'g', 0);
  EXPECT_EQ(g.type, CDF_CHAR);
  EXPECT_EQ(g.bytes, joined);
}

// The array flag is separate from the strings because a single string can be a scalar or a
// one-element array. An array holding one empty string is written as an array but read back as a
// scalar.
struct EmptyCase {
  Value written;
  Bytes bytes;                        // the stored entry
  std::vector<std::string> read;      // CDF_ATTGET of the zEntry
  bool array;
};

// Empty strings leave nothing but separators: two of them give the three bytes 5c4e20, and "",
// "x", "" gives 5c4e20, 78, 5c4e20. A lone empty string has no separator and is stored as one NUL.
TEST_F(Attributes, EmptyStringsAreWrittenAndReadBack) {
  const EmptyCase cases[] = {
      {Value::str(""), {0}, {""}, false},               // one NUL character
      {strs({""}), {0}, {""}, false},
      {strs({"", ""}), hex("5c4e20"), {"", ""}, true},  // b'\\N '
      {strs({"", "x", ""}), hex("5c4e20785c4e20"), {"", "x", ""}, true},
  };
  int32_t handle = standard("empty");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const EmptyCase &c = cases[i];
    // Each round overwrites the same zEntry 0 with text of another length, so bytes left over from
    // the round before would show in the comparison.
    ok("CDF_ATTPUT", {Value::i32(handle), Value::str("V"), Value::i32(0), c.written}, {on("ZVARIABLE")});
    zemhost::Variable &out = h().var("out");
    ok("CDF_ATTGET", {Value::i32(handle), Value::str("V"), Value::i32(0), out}, {on("ZVARIABLE")});
    Value v = out.get();
    EXPECT_EQ(v.is_array(), c.array);
    EXPECT_EQ(v.strings, c.read);
    zemhost::Variable &kind = h().var("kind"), &value = h().var("value"), &success = h().var("success");
    // The same entry is now addressed by the variable's name and read with the second routine,
    // which must split the text in the same way as CDF_ATTGET.
    ok("CDF_ATTGET_ENTRY", {Value::i32(handle), Value::str("V"), Value::str("z"), kind, value, success});
    EXPECT_EQ(success.get().as_int(), 1);
    EXPECT_EQ(value.get().strings, c.read);
    // entry() opens the file by its path, so the host closes it first and opens it again for the
    // next round. The last handle is closed after the loop.
    close(handle);
    Entry e = entry("empty", 1, 'z', 0);
    EXPECT_EQ(e.type, CDF_CHAR);
    EXPECT_EQ(e.bytes, c.bytes);
    handle = open("empty");
  }
  close(handle);
}

// One write and what must come of it: the stored type and bytes, and the host type on reading. The
// type switch is null when the host type alone decides.
struct TypeCase {
  const char *name;
  Value written;
  const char *type_switch;  // or null
  long cdf_type;
  const char *stored;       // hex of the entry's bytes
  uint8_t read_type;        // host type that CDF_ATTGET gives
  bool converting;          // message 23 on the read
};

// Bytes from Python: struct.pack('<b', 5) + struct.pack('<b', -3) = 05fd,
// struct.pack('<2h', 5, -3) = 0500fdff, struct.pack('<i', -70000) = 90eefeff,
// struct.pack('<f', 1.5) = 0000c03f, struct.pack('<d', 63745056000000.0) =
// 0000a4b5e6fccc42, struct.pack('<2d', 1.0, 2.0), struct.pack('<H', 65535),
// struct.pack('<I', 4000000000) = 00286bee, struct.pack('<q', -5).
TEST_F(Attributes, EntryTypesFollowTheHostTypeAndTheSwitches) {
  const Value i16s = Value::array<int16_t>(ZEM_TYP_INT, {2}, {5, -3});
  const Value u8s = Value::array<uint8_t>(ZEM_TYP_UINT8, {2}, {0x68, 0x69});
  // A switch does not fix the stored type by itself: CDF_EPOCH stores CDF_EPOCH for a double,
  // CDF_EPOCH16 for a complex and CDF_TIME_TT2000 for an int64. The position in this table is also
  // the gEntry number, so every row keeps an entry of its own.
  const TypeCase cases[] = {
      {"uint8", u8s, nullptr, CDF_UINT1, "6869", ZEM_TYP_UINT8, false},
      {"uint8 int1", u8s, "CDF_INT1", CDF_INT1, "6869", ZEM_TYP_INT, true},
      {"uint8 char", u8s, "CDF_CHAR", CDF_CHAR, "6869", ZEM_TYP_TEXT, false},
      {"int16", i16s, nullptr, CDF_INT2, "0500fdff", ZEM_TYP_INT, false},
      {"int16 byte", i16s, "CDF_BYTE", CDF_BYTE, "05fd", ZEM_TYP_INT, true},
      {"int16 int1", i16s, "CDF_INT1", CDF_INT1, "05fd", ZEM_TYP_INT, true},
      {"int32", Value::i32(-70000), nullptr, CDF_INT4, "90eefeff", ZEM_TYP_INT32, false},
      {"float", Value::f32(1.5f), nullptr, CDF_FLOAT, "0000c03f", ZEM_TYP_FLOAT32, false},
      {"float real4", Value::f32(1.5f), "CDF_REAL4", CDF_REAL4, "0000c03f", ZEM_TYP_FLOAT32, false},
      {"double", Value::f64(63745056000000.0), nullptr, CDF_DOUBLE, "0000a4b5e6fccc42", ZEM_TYP_FLOAT64, false},
      {"double epoch", Value::f64(63745056000000.0), "CDF_EPOCH", CDF_EPOCH, "0000a4b5e6fccc42", ZEM_TYP_FLOAT64, false},
      {"complex", Value::cplx(1.0, 2.0), nullptr, CDF_EPOCH16, "000000000000f03f0000000000000040",
       ZEM_TYP_CPLX_FLOAT64, false},
      {"complex epoch", Value::cplx(1.0, 2.0), "CDF_EPOCH", CDF_EPOCH16, "000000000000f03f0000000000000040",
       ZEM_TYP_CPLX_FLOAT64, false},
      {"uint16", Value::u16(65535), nullptr, CDF_UINT2, "ffff", ZEM_TYP_UINT16, false},
      {"uint32", Value::u32(4000000000u), nullptr, CDF_UINT4, "00286bee", ZEM_TYP_UINT32, false},
      {"int64", Value::i64(-5), nullptr, CDF_INT8, "fbffffffffffffff", ZEM_TYP_INT64, false},
      {"int64 epoch", Value::i64(-5), "CDF_EPOCH", CDF_TIME_TT2000, "fbffffffffffffff", ZEM_TYP_INT64, false},
      {"string uchar", Value::str("hi"), "CDF_UCHAR", CDF_UCHAR, "6869", ZEM_TYP_TEXT, false},
  };
  int32_t handle = standard("types");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TypeCase &c = cases[i];
    SCOPED_TRACE(c.name);
    std::vector<Keyword> kw;
    if (c.type_switch) kw.push_back(on(c.type_switch));
    ok("CDF_ATTPUT", {Value::i32(handle), Value::str("G"), Value::i32(static_cast<int32_t>(i)), c.written}, kw);
    zemhost::Variable &out = h().var("out"), &type = h().var("type");
    CallResult r = ok("CDF_ATTGET", {Value::i32(handle), Value::str("G"), Value::i32(static_cast<int32_t>(i)), out},
                      {Keyword("CDF_TYPE", type)});
    Value v = out.get();
    EXPECT_EQ(v.type, c.read_type);
    // The signed one-byte types come back as 16-bit integers, and message 23 reports that change
    // and names the attribute and entry.
    if (c.converting) {
      ASSERT_EQ(r.numbers(), std::vector<int>{23});
      EXPECT_NE(r.messages[0].text.find("attnum:0 entrynum:" + std::to_string(i)), std::string::npos)
          << r.messages[0].text;
      // Three rows convert. The test needs both the CDF type and the written type, because
      // CDF_INT1 is used for the uint8 row (0x68, 0x69) and also for an int16 row (5, -3).
      EXPECT_EQ(v.as_int(0), c.cdf_type == CDF_INT1 && c.written.type == ZEM_TYP_UINT8 ? 0x68 : 5);
      EXPECT_EQ(v.as_int(1), c.cdf_type == CDF_INT1 && c.written.type == ZEM_TYP_UINT8 ? 0x69 : -3);
    } else {
      EXPECT_TRUE(r.messages.empty());
    }
    // The names are spelled out here so that the expected text does not come from the module being
    // tested. CDF_UCHAR is the one type in the table without a case and takes the default, so a
    // new row with another type needs a case too.
    EXPECT_EQ(type.get().str_at(), [&] {
      switch (c.cdf_type) {
        case CDF_UINT1: return "CDF_UINT1";
        case CDF_INT1: return "CDF_INT1";
        case CDF_CHAR: return "CDF_CHAR";
        case CDF_INT2: return "CDF_INT2";
        case CDF_BYTE: return "CDF_BYTE";
        case CDF_INT4: return "CDF_INT4";
        case CDF_FLOAT: return "CDF_FLOAT";
        case CDF_REAL4: return "CDF_REAL4";
        case CDF_DOUBLE: return "CDF_DOUBLE";
        case CDF_EPOCH: return "CDF_EPOCH";
        case CDF_EPOCH16: return "CDF_EPOCH16";
        case CDF_UINT2: return "CDF_UINT2";
        case CDF_UINT4: return "CDF_UINT4";
        case CDF_INT8: return "CDF_INT8";
        case CDF_TIME_TT2000: return "CDF_TIME_TT2000";
        default: return "CDF_UCHAR";
      }
    }());
  }
  // Refusals before anything is written: a value outside the byte range, a
  // mismatching switch, two switches.
  const int32_t next = static_cast<int32_t>(std::size(cases));
  // 5 fits a signed byte but 300 is above 127, so the whole write is refused, including the
  // element that would fit.
  expect_stop(h().call("CDF_ATTPUT", {Value::i32(handle), Value::str("G"), Value::i32(next),
                                      Value::array<int16_t>(ZEM_TYP_INT, {2}, {5, 300})},
                       {on("CDF_BYTE")}),
              38);
  expect_stop(h().call("CDF_ATTPUT", {Value::i32(handle), Value::str("G"), Value::i32(next), Value::f32(1.0f)},
                       {on("CDF_DOUBLE")}),
              37);
  // Both switches would suit a double, yet giving two of them is refused with message 20.
  expect_stop(h().call("CDF_ATTPUT", {Value::i32(handle), Value::str("G"), Value::i32(next), Value::f64(1.0)},
                       {on("CDF_DOUBLE"), on("CDF_REAL8")}),
              20);
  ASSERT_TRUE(h().call("CDF_ATTPUT", {Value::i32(handle), Value::str("G"), Value::i32(next), h().var("undefined")}).stopped);
  close(handle);
  // Reading the stored bytes with CDFlib separates the two directions: a mistake made alike in
  // writing and reading would pass the host checks above but fail here.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    Entry e = entry("types", 0, 'g', static_cast<long>(i));
    EXPECT_EQ(e.type, cases[i].cdf_type);
    EXPECT_EQ(e.bytes, hex(cases[i].stored));
  }
  EXPECT_EQ(entry("types", 0, 'g', next).status, NO_SUCH_ENTRY);
}

TEST_F(Attributes, AttgetEntryStoresOnlyTheOutputsPassed) {
  int32_t handle = standard("entry");
  ok("CDF_ATTPUT", {Value::i32(handle), Value::str("G"), Value::i32(0), Value::f64(2.5)});
  ok("CDF_ATTPUT", {Value::i32(handle), Value::str("V"), Value::str("z"), Value::array<int16_t>(ZEM_TYP_INT, {2}, {-1, 5})},
     {on("CDF_INT1")});
  zemhost::Variable &kind = h().var("kind"), &value = h().var("value"), &success = h().var("success"),
                    &attr_name = h().var("attr_name"), &type = h().var("type");
  // No command here stores -7, so a variable that still holds it was not touched. A 0 could not
  // show that, because 0 is a real value for success.
  auto reset = [&] {
    for (zemhost::Variable *v : {&kind, &value, &success, &attr_name, &type}) v->set(Value::i32(-7));
  };
  // A global attribute: not read here.
  reset();
  // gEntry 0 does exist and holds 2.5, but this routine answers "N/A" and success 0 for a global
  // attribute.
  ok("CDF_ATTGET_ENTRY", {Value::i32(handle), Value::str("G"), Value::i32(0), kind, value, success},
     {Keyword("ATTRIBUTE_NAME", attr_name)});
  EXPECT_EQ(kind.get().str_at(), "GLOBAL");
  EXPECT_EQ(value.get().str_at(), "N/A");
  EXPECT_EQ(success.get().as_int(), 0);
  EXPECT_EQ(attr_name.get().str_at(), "G");
  // An rEntry that does not exist.
  reset();
  // Only the zVariable has an entry. The kind is still reported as "RVAR", since the name "r"
  // settles it, and the missing entry gives success 0 without a message.
  CallResult r = ok("CDF_ATTGET_ENTRY", {Value::i32(handle), Value::str("V"), Value::str("r"), kind, value, success});
  EXPECT_EQ(kind.get().str_at(), "RVAR");
  EXPECT_EQ(value.get().str_at(), "N/A");
  EXPECT_EQ(success.get().as_int(), 0);
  EXPECT_TRUE(r.messages.empty());
  // The zEntry, read.
  reset();
  // The attribute is given by number, so the "V" in attr_name has to be looked up by the command
  // and cannot be an echo of the argument.
  r = ok("CDF_ATTGET_ENTRY", {Value::i32(handle), Value::i32(1), Value::str("z"), kind, value, success},
         {Keyword("CDF_TYPE", type), Keyword("ATTRIBUTE_NAME", attr_name)});
  EXPECT_EQ(kind.get().str_at(), "ZVAR");
  EXPECT_EQ(value.get().type, ZEM_TYP_INT);
  EXPECT_EQ(value.get().as_int(0), -1);
  EXPECT_EQ(value.get().as_int(1), 5);
  EXPECT_EQ(success.get().as_int(), 1);
  EXPECT_EQ(type.get().str_at(), "CDF_INT1");
  EXPECT_EQ(attr_name.get().str_at(), "V");
  // The entry was stored as CDF_INT1 and is read into 16-bit integers, which brings message 23.
  // Its wording differs from that of CDF_ATTGET, so it is matched separately.
  ASSERT_EQ(r.numbers(), std::vector<int>{23});
  EXPECT_NE(r.messages[0].text.find("for attribute: 1 entry_num: 0"), std::string::npos) << r.messages[0].text;
  // Fewer outputs: the others stay as they were.
  reset();
  ok("CDF_ATTGET_ENTRY", {Value::i32(handle), Value::i32(1), Value::str("z"), kind, value});
  EXPECT_EQ(value.get().count(), 2u);
  EXPECT_EQ(success.get().as_int(), -7);
  reset();
  ok("CDF_ATTGET_ENTRY", {Value::i32(handle), Value::i32(1), Value::str("z"), kind});
  EXPECT_EQ(kind.get().str_at(), "ZVAR");
  EXPECT_EQ(value.get().as_int(), -7);
  EXPECT_EQ(type.get().as_int(), -7);
  // An attribute number that names nothing: no kind, the name empty.
  reset();
  // The file holds attributes 0 and 1. For number 6 the kind stays untouched, while value, success
  // and the name are still stored.
  r = ok("CDF_ATTGET_ENTRY", {Value::i32(handle), Value::i32(6), Value::i32(0), kind, value, success},
         {Keyword("ATTRIBUTE_NAME", attr_name)});
  EXPECT_EQ(kind.get().as_int(), -7);
  EXPECT_EQ(value.get().str_at(), "N/A");
  EXPECT_EQ(success.get().as_int(), 0);
  EXPECT_EQ(attr_name.get().str_at(), "");
  EXPECT_TRUE(r.messages.empty());
  // An output that cannot receive.
  r = h().call("CDF_ATTGET_ENTRY", {Value::i32(handle), Value::i32(1), Value::str("z"), Arg::expr(Value::i32(0), ZEM_V_CONST)});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  close(handle);
}

TEST_F(Attributes, ReadsOfWhatTheFileDoesNotHold) {
  int32_t handle = standard("missing");
  zemhost::Variable &out = h().var("out");
  // 42 is a marker that must survive the failed reads below, showing that the output is not
  // written before the entry has been found.
  out.set(Value::i32(42));
  // An attribute number, a gEntry, an unknown variable name as the entry.
  expect_stop(h().call("CDF_ATTGET", {Value::i32(handle), Value::i32(5), Value::i32(0), out}), 2);
  expect_stop(h().call("CDF_ATTGET", {Value::i32(handle), Value::str("G"), Value::i32(3), out}), 2);
  CallResult r = h().call("CDF_ATTGET", {Value::i32(handle), Value::str("V"), Value::str("nobody"), out});
  // The unknown variable name is reported first with message 8, and the command then ends with
  // message 2, so the order of the numbers counts.
  EXPECT_EQ(r.numbers(), (std::vector<int>{8, 2}));
  expect_stop(h().call("CDF_ATTGET", {Value::i32(handle), Value::str("X"), Value::i32(0), out}), 9);
  EXPECT_EQ(out.get().as_int(), 42);
  r = h().call("CDF_ATTGET", {Value::i32(handle), Value::str("G"), Value::i32(0), Arg::expr(Value::i32(0), ZEM_V_CONST)});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  // A write to a variable that does not exist: the selection's refusal.
  expect_stop(h().call("CDF_ATTPUT", {Value::i32(handle), Value::str("V"), Value::i32(4), Value::i16(1)},
                       {on("ZVARIABLE")}),
              2);
  close(handle);
  EXPECT_EQ(entry("missing", 1, 'z', 4).status, NO_SUCH_ENTRY);
}

TEST_F(Attributes, AJoinedTextPastTheLargestCountIsRefusedBeforeAnyBuffer) {
  int32_t handle = standard("huge");
  using ProcedurePtr = void (*)(int, ZemVariable **, const char *);
  // The procedure is called through its address because the string descriptors are built by hand,
  // with lengths that no real host value of this test could have.
  std::optional<ZemRoutineDef> def = h().routine("CDF_ATTPUT");
  ASSERT_TRUE(def.has_value());
  auto attput = reinterpret_cast<ProcedurePtr>(def->funct_addr);
  static char text[] = "ab";
  CallResult r = h().run("CDF_ATTPUT", [&] {
    ZemVariable *strings = nullptr;
    ZEM_MakeTempVector(ZEM_TYP_TEXT, 2, 1, &strings);
    auto *s = reinterpret_cast<ZemStringDesc *>(strings->value.arr->data);
    // Two strings that claim 2^31-1 characters each: the join would pass the
    // largest count, so their texts are never read.
    for (int i = 0; i < 2; ++i) s[i] = ZemStringDesc{INT32_MAX, 0, text};
    ZemVariable *args[4] = {ZEM_GettmpLong(handle), ZEM_StrToSTRING("V"), ZEM_StrToSTRING("z"), strings};
    // The descriptors point at static text with a false length, so they are emptied on both ways
    // out, before the temporary vector is cleaned up. The exception is thrown on so that run()
    // still sees how the command stopped.
    try {
      attput(4, args, nullptr);
    } catch (...) {
      for (int i = 0; i < 2; ++i) s[i] = ZemStringDesc{};
      throw;
    }
    for (int i = 0; i < 2; ++i) s[i] = ZemStringDesc{};
  });
  expect_stop(r, 2);
  EXPECT_NE(r.stop->text.find(status_text(BAD_NUM_ELEMS)), std::string::npos) << r.stop->text;
  close(handle);
  // The refusal must come before the library is asked to store anything, so no zEntry may exist.
  EXPECT_EQ(entry("huge", 1, 'z', 0).status, NO_SUCH_ENTRY);
}

// A damaged entry: the file is written, then the AEDR of the entry whose value
// holds a marker is patched. An AEDR is 56 bytes before its value; its data type
// is the big-endian int32 at offset 24 and its element count at offset 32.
class DamagedEntries : public Attributes {
 protected:
  // CDF_VALIDATE set to "no" turns off the library's check of a file on opening. Without that the
  // patched files could be refused at the open, and the routines would not reach the damaged
  // entry.
  void SetUp() override {
    Attributes::SetUp();
    const char *old = std::getenv("CDF_VALIDATE");
    had_validate_ = old != nullptr;
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    if (old) old_validate_ = old;
    setenv("CDF_VALIDATE", "no", 1);
  }
  // A variable that was not set before is removed again and not set to an empty text, so later
  // tests find the environment as it was.
  void TearDown() override {
    if (had_validate_) {
      setenv("CDF_VALIDATE", old_validate_.c_str(), 1);
    } else {
      unsetenv("CDF_VALIDATE");
    }
    Attributes::TearDown();
  }
  // Writes the zEntry of "V" for "z" as an int64 marker, then patches the big-endian
  // int32 at `field` of its AEDR.
  void make(const std::string &path, int field, uint32_t patched) {
    int32_t handle = standard(path);
    ok("CDF_ATTPUT", {Value::i32(handle), Value::str("V"), Value::str("z"), Value::i64(0x1122334455667788)});
    close(handle);
    std::fstream f(path + ".cdf", std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    const std::string marker = "\x88\x77\x66\x55\x44\x33\x22\x11";  // struct.pack('<q', 0x1122334455667788)
    const size_t value = bytes.find(marker);
    ASSERT_NE(value, std::string::npos);
    // The position to patch is counted back from the value, and an unsigned offset below 56 would
    // wrap around to a huge one.
    ASSERT_GE(value, 56u);
    // The highest byte goes first: 99 becomes 00 00 00 63 and 0x7FFFFFFF becomes 7f ff ff ff.
    const char field_bytes[4] = {static_cast<char>(patched >> 24), static_cast<char>(patched >> 16),
                                 static_cast<char>(patched >> 8), static_cast<char>(patched)};
    // With the value at offset 1000, field 24 lies at 1000 - 56 + 24 = 968. The seek is also what
    // allows the stream to change from reading to writing. The stream closes when the function
    // returns, before the test opens the file.
    f.seekp(static_cast<std::streamoff>(value - 56 + field));
    f.write(field_bytes, 4);
  }
  bool had_validate_ = false;
  std::string old_validate_;
};

TEST_F(DamagedEntries, AnUnknownTypeEndsWithMessageSixNamingTheAttribute) {
  make("unknown", 24, 99);
  int32_t handle = open("unknown");
  // The same four arguments suit both routines, although the last one receives the value in
  // CDF_ATTGET and the kind in CDF_ATTGET_ENTRY.
  for (const char *routine : {"CDF_ATTGET", "CDF_ATTGET_ENTRY"}) {
    SCOPED_TRACE(routine);
    CallResult r = h().call(routine, {Value::i32(handle), Value::str("V"), Value::str("z"), h().var("out")});
    expect_stop(r, 6);
    EXPECT_EQ(r.stop->action, 3);
    // The command ends early, so it must have released its temporaries itself; a count above 0
    // would mean that the host had to clean up after it.
    EXPECT_EQ(r.temporaries_freed, 0u);
    EXPECT_NE(r.stop->text.find("Attribute V has a unknown type"), std::string::npos) << r.stop->text;
  }
  close(handle);
}

TEST_F(DamagedEntries, AHugeCountIsRefusedWithoutAnOverrun) {
  // Eight-byte elements times 2147483647 would ask for about 17 GB, while the file holds eight
  // bytes for the value.
  make("count", 32, 0x7FFFFFFF);
  int32_t handle = open("count");
  CallResult r = h().call("CDF_ATTGET", {Value::i32(handle), Value::str("V"), Value::str("z"), h().var("out")});
  expect_stop(r, 2);
  EXPECT_EQ(r.temporaries_freed, 0u);
  // The count is corrupted when read, which takes the CDF down: the next routine meets
  // the entry again in a fresh open.
  close(handle);
  handle = open("count");
  zemhost::Variable &kind = h().var("kind"), &value = h().var("value"), &success = h().var("success");
  // The two routines treat the same failure differently: CDF_ATTGET stops with message 2, while
  // this one carries on and reports success 0 and "N/A".
  r = h().call("CDF_ATTGET_ENTRY", {Value::i32(handle), Value::str("V"), Value::str("z"), kind, value, success});
  EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
  EXPECT_EQ(success.get().as_int(), 0);
  EXPECT_EQ(value.get().str_at(), "N/A");
  close(handle);
}

}  // namespace
}  // namespace cdfzem_test
