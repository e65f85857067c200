// CDF_READCDF and CDF_READVARIABLE through the host stand-in, on a file made with
// CDFlib: keys, order, host types and values against what CDFlib reports.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/module/vars_attrs_fixture.h"

namespace cdfzem_test {
namespace {

// EPOCH of 2000-01-01T00:00:00.000, from Python's datetime:
// ((datetime(2000,1,1) - datetime(1,1,1)).days + 366) * 86400000.
constexpr double kEpoch2000 = 63113904000000.0;

// Fixture for the reader tests. make_file writes its file by calling CDFlib directly and not
// through the module, so a mistake in the module's own writing routines cannot hide one in the
// reader; the tests then read the file by path or by handle.
class ReadCdf : public VarsAttrsTest {
 protected:
  // Puts back a release that the reader accepts before the base class runs its checks. ReleaseGate
  // changes the release through a free function, so the change would otherwise carry over to later
  // tests.
  void TearDown() override {
    zem_test_set_release("8.4");
    VarsAttrsTest::TearDown();
  }
  // Writes count records, starting at record first, to zVariable number num in one call. The first
  // dims dimensions are given size values each and the rest 1. For "a" the counts become {3, 1, 1,
  // ...}, and with 2 records the call takes 2 * 3 = 6 values from data.
  static void put_records(CDFid id, long num, long first, long count, long dims, long size, const void *data) {
    long idx[CDF_MAX_DIMS] = {}, cnt[CDF_MAX_DIMS], itv[CDF_MAX_DIMS];
    for (long i = 0; i < CDF_MAX_DIMS; ++i) cnt[i] = i < dims ? size : 1, itv[i] = 1;
    // Accepts informational statuses, which are above CDF_OK, and refuses warnings and errors,
    // which are below it. A failure leaves only this helper; the caller goes on.
    ASSERT_GE(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, num, IT_ZVAR_REC_NUMBER, first, IT_ZVAR_REC_COUNT, count,
                         IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, cnt,
                         IT_ZVAR_DIM_INTERVALS, itv, FN_PUT, IT_ZVAR_HYPERDATA, data, FN_END),
              CDF_OK);
  }
  // The file: zVariables "a" (INT4 [3], 2 records), "b" (INT1, sparse PAD, one
  // record at 4), "c" (UINT2, GZIP 6, EPOCH pad in "d"), "d" (EPOCH, pad 2000-01-01);
  // global "G" with gEntries 0 (INT4 7) and 5 (CHAR "hi"), global "Empty" without
  // entries, variable attributes "UNITS" ("km" for a), "T" (two TT2000 values for
  // b) and "Unused" without entries.
  static void make_file(const std::string &path) {
    CDFid id = nullptr;
    long none[CDF_MAX_DIMS] = {}, three[CDF_MAX_DIMS] = {3}, varys[CDF_MAX_DIMS] = {VARY}, num = -1;
    // The created file becomes the library's current one, so the calls that follow need not select
    // it. put_records still gets the id, because it selects the file itself.
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, none, &id, FN_END), CDF_OK);
    // The order of creation gives the variable numbers: a 0, b 1, c 2, d 3. The put_records calls,
    // the zEntry numbers and the tests that read by number depend on it.
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "a", CDF_INT4, 1L, 1L, three, VARY, varys, &num, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "b", CDF_INT1, 1L, 0L, none, VARY, varys, &num, FN_END), CDF_OK);
    // Applies to the current zVariable, the one just created, so it must come before "c" is
    // created. The compression and the pad value below depend on their place in the same way.
    ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZVAR_SPARSE_RECORDS, PAD_SPARSERECORDS, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "c", CDF_UINT2, 1L, 0L, none, VARY, varys, &num, FN_END), CDF_OK);
    // The 5 in the call is the compression type, GZIP, and the first element here is its level;
    // the reader shows the two as "GZIP.6".
    long gzip6[5] = {6};
    ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZVAR_COMPRESSION, 5L, gzip6, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "d", CDF_EPOCH, 1L, 0L, none, VARY, varys, &num, FN_END), CDF_OK);
    // "d" is given no records, so this pad is the only value it has to show.
    double pad = kEpoch2000;
    ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZVAR_PAD_VALUE, &pad, FN_END), CDF_OK);
    const int32_t a[6] = {1, 2, 3, 4, 5, 6};
    put_records(id, 0, 0, 2, 1, 3, a);
    // Only record 4 is written. Records 0 to 3 stay missing, so the highest record number is 4
    // although one record exists.
    const int8_t b = -3;
    put_records(id, 1, 4, 1, 0, 1, &b);
    // Above the int16 maximum of 32767: a reader that took the two bytes as signed would give
    // -536.
    const uint16_t c = 65000;
    put_records(id, 2, 0, 1, 0, 1, &c);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &num, FN_END), CDF_OK);
    int32_t seven = 7;
    // Entries 0 and 5 leave a gap at 1 to 4, which the reader has to pass over without ending its
    // search.
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_INT4, 1L, &seven, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 5L, FN_PUT, IT_GENTRY_DATA, CDF_CHAR, 2L, "hi", FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "Empty", GLOBAL_SCOPE, &num, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "UNITS", VARIABLE_SCOPE, &num, FN_END), CDF_OK);
    // A zEntry's number is the number of its variable, so entry 0 belongs to "a", and entry 1 of
    // "T" below belongs to "b".
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, CDF_CHAR, 2L, "km", FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "T", VARIABLE_SCOPE, &num, FN_END), CDF_OK);
    // Nanoseconds, so the two values are one second apart.
    const int64_t tt[2] = {0, 1000000000};
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZENTRY, 1L, FN_PUT, IT_ZENTRY_DATA, CDF_TIME_TT2000, 2L, tt, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "Unused", VARIABLE_SCOPE, &num, FN_END), CDF_OK);
    // The file must be closed here, since the module opens it by path afterwards.
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  static Keyword on(const char *k) { return Keyword(k, Value::i32(1)); }
  // The file may be given as a path or as an open handle.
  CallResult read(const Arg &file, const std::vector<Keyword> &kw = {}) { return h().call("CDF_READCDF", {file}, kw); }
};

TEST_F(ReadCdf, DefaultModeGivesTheFileAsCDFlibReportsIt) {
  make_file("whole");
  // These values depend on the library that writes the file, so they are asked of it and not typed
  // in.
  long leap = 0, version = 0, release = 0, increment = 0, encoding = 0;
  with_file("whole", [&](CDFid id) {
    CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_LEAPSEC_DATE, &leap, IT_CDF_VERSION, &version, IT_CDF_RELEASE,
               &release, IT_CDF_INCREMENT, &increment, IT_CDF_ENCODING, &encoding, FN_END);
  });
  CallResult r = read(Value::str("whole.cdf"));
  expect_clean(r);
  const Value &top = r.result;
  // Comparing whole key lists checks the order of the keys as well as their presence.
  EXPECT_EQ(top.keys(), (std::vector<std::string>{"CDFInfo", "GlobalAttrs", "NoEntryAttrs", "Variables"}));
  const Value &info = top.at("CDFInfo");
  std::vector<std::string> info_keys = {"FileName", "NumGlobalAttrs", "NumVariableAttrs", "NumVariables",
                                        "Format",   "Majority",       "Version",          "Encoding"};
  // The key is expected only if the library reports a date; for -1 it must be missing.
  if (leap != -1) info_keys.push_back("LastLeapSecondAdded");
  EXPECT_EQ(info.keys(), info_keys);
  EXPECT_EQ(info.at("FileName").str_at(), "whole.cdf");
  // Attributes count even without entries: "G" and "Empty" make 2 here, and "UNITS", "T" and
  // "Unused" make 3 below.
  EXPECT_EQ(info.at("NumGlobalAttrs").as_int(), 2);
  EXPECT_EQ(info.at("NumGlobalAttrs").type, ZEM_TYP_INT32);
  EXPECT_EQ(info.at("NumVariableAttrs").as_int(), 3);
  EXPECT_EQ(info.at("NumVariables").as_int(), 4);
  EXPECT_EQ(info.at("Format").str_at(), "SINGLE_FILE");
  EXPECT_EQ(info.at("Majority").str_at(), "ROW_MAJOR");
  EXPECT_EQ(info.at("Version").str_at(),
            std::to_string(version) + "." + std::to_string(release) + "." + std::to_string(increment));
  EXPECT_EQ(info.at("Encoding").str_at(), encoding == 6 ? "IBMPC_ENCODING" : "?");
  // Global entries 0 and 5 under int32 keys.
  const Value &g = top.at("GlobalAttrs").at("G");
  // Fatal, because items[0] is read next. at_int looks up by key, not by position: at_int(5) is
  // the second item.
  ASSERT_EQ(g.items.size(), 2u);
  EXPECT_EQ(g.items[0].first.type, ZEM_TYP_INT32);
  EXPECT_EQ(g.at_int(0).as_int(), 7);
  EXPECT_EQ(g.at_int(0).type, ZEM_TYP_INT32);
  EXPECT_EQ(g.at_int(5).str_at(), "hi");
  EXPECT_FALSE(top.at("GlobalAttrs").has_key("Empty"));
  // Attributes without entries are named here, grouped by scope, instead of appearing as empty
  // items under GlobalAttrs.
  const Value &none = top.at("NoEntryAttrs");
  EXPECT_EQ(none.at("GlobalAttributes").str_at(0), "Empty");
  EXPECT_EQ(none.at("VariableAttributes").str_at(0), "Unused");
  // Variables.
  const Value &vars = top.at("Variables");
  EXPECT_EQ(vars.keys(), (std::vector<std::string>{"a", "b", "c", "d"}));
  const Value &a = vars.at("a");
  EXPECT_EQ(a.keys(), (std::vector<std::string>{"VarInfo", "VarAttrs", "VarData"}));
  const Value &ai = a.at("VarInfo");
  // "a" is dense and uncompressed, so the keys for sparseness, highest record and compression are
  // absent, not present with an empty value.
  EXPECT_EQ(ai.keys(), (std::vector<std::string>{"DataType", "NumElems", "RecVary", "NumDims", "DimSizes", "DimVary",
                                                 "NumWrittenRecs", "PadValue"}));
  EXPECT_EQ(ai.at("DataType").str_at(), "CDF_INT4");
  EXPECT_EQ(ai.at("DimSizes").as_int(0), 3);
  EXPECT_EQ(ai.at("DimSizes").type, ZEM_TYP_INT32);
  EXPECT_EQ(ai.at("DimVary").str_at(0), "VARY");
  EXPECT_EQ(ai.at("NumWrittenRecs").as_int(), 2);
  EXPECT_EQ(a.at("VarAttrs").at("UNITS").str_at(), "km");
  const Value &data = a.at("VarData");
  // Two records of three values. The check is fatal because the loop below indexes all six.
  ASSERT_EQ(data.count(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(data.as_int(i), static_cast<int64_t>(i + 1));
  const Value &bi = vars.at("b").at("VarInfo");
  EXPECT_EQ(bi.at("Sparseness").str_at(), "PAD_SPARSERECORDS");
  // The highest record number, not a count: one record was written, at 4.
  EXPECT_EQ(bi.at("MaxRecNum").as_int(), 4);
  EXPECT_EQ(bi.at("PadValue").type, ZEM_TYP_INT);  // INT1 pads widen to int16
  const Value &ci = vars.at("c").at("VarInfo");
  EXPECT_EQ(ci.at("Compression").str_at(), "GZIP.6");
  // "c" has no sparse records, so both keys that "b" has must be missing.
  EXPECT_FALSE(ci.has_key("Sparseness"));
  EXPECT_FALSE(ci.has_key("MaxRecNum"));
  EXPECT_EQ(ci.at("PadValue").type, ZEM_TYP_INT32);  // UINT2 pads widen to int32
  // No attribute has an entry for "c", so VarAttrs is left out and not returned empty.
  EXPECT_FALSE(vars.at("c").has_key("VarAttrs"));
  // An exact comparison is right here, since the double is stored and read without arithmetic.
  EXPECT_EQ(vars.at("d").at("VarInfo").at("PadValue").as_double(), kEpoch2000);
}

TEST_F(ReadCdf, EncodingGivesTimeTextsOfTheirWidths) {
  make_file("enc");
  CallResult r = read(Value::str("enc"), {on("ENCODING")});
  expect_clean(r);
  const Value &vars = r.result.at("Variables");
  // From Python's datetime: EPOCH 63113904000000 ms is 2000-01-01T00:00:00.000.
  EXPECT_EQ(vars.at("d").at("VarInfo").at("PadValue").str_at(), "2000-01-01T00:00:00.000");
  // "T" belongs to "b" and holds two values, so the result is an array of texts.
  const Value &t = vars.at("b").at("VarAttrs").at("T");
  ASSERT_EQ(t.count(), 2u);
  // Date and time take 19 characters, and the point with nine nanosecond digits adds 10, which
  // makes 29. The EPOCH text above has three decimals and is 23 long.
  EXPECT_EQ(t.str_at(0).size(), 29u);
  EXPECT_EQ(t.str_at(1).size(), 29u);
}

TEST_F(ReadCdf, ModesVarsAndTheirResults) {
  make_file("modes");
  // One handle serves all the modes, so a call that left it closed or changed would upset the
  // calls after it.
  int32_t handle = open("modes");
  CallResult r = read(Value::i32(handle), {on("INFO")});
  expect_clean(r);
  EXPECT_EQ(r.result.keys(), (std::vector<std::string>{"CDFInfo", "VarInfo"}));
  // Unlike the read from a path in the test above, this read from a handle gives no FileName.
  EXPECT_FALSE(r.result.at("CDFInfo").has_key("FileName"));
  r = read(Value::i32(handle), {on("METADATA")});
  expect_clean(r);
  EXPECT_EQ(r.result.keys(), (std::vector<std::string>{"GlobalAttrs", "VarAttrs"}));
  // "c" and "d" have no attribute entries and so get no item at all.
  EXPECT_EQ(r.result.at("VarAttrs").keys(), (std::vector<std::string>{"a", "b"}));
  r = read(Value::i32(handle), {on("GLOBALS")});
  expect_clean(r);
  // The attributes stand at the top level here, without a GlobalAttrs item around them, and
  // "Empty" is missing.
  EXPECT_EQ(r.result.keys(), std::vector<std::string>{"G"});
  r = read(Value::i32(handle), {on("NOENTRY")});
  expect_clean(r);
  EXPECT_EQ(r.result.keys(), (std::vector<std::string>{"GlobalAttributes", "VariableAttributes"}));
  r = read(Value::i32(handle), {on("DATAONLY")});
  expect_clean(r);
  // The variable names are the top-level keys, and their items are the data itself.
  EXPECT_EQ(r.result.keys(), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Values stored for one variable stay when the value-out is filled for the next.
  EXPECT_EQ(r.result.at("a").count(), 6u);
  EXPECT_EQ(r.result.at("c").as_int(), 65000);
  // VARS: names (unknown ones skipped), int32 and int16 numbers.
  r = read(Value::i32(handle), {Keyword("VARS", strs({"c", "nothing"}))});
  expect_clean(r);
  EXPECT_EQ(r.result.keys(), std::vector<std::string>{"c"});
  EXPECT_EQ(r.result.at("c").keys(), (std::vector<std::string>{"VarInfo", "VarData"}));
  // The same two variable numbers, first as int32 and then as int16, must both choose "a" and "c".
  for (const Value &numbers : {i32s({0, 2}), Value::array(ZEM_TYP_INT, {2}, std::vector<int16_t>{0, 2})}) {
    r = read(Value::i32(handle), {on("DATAONLY"), Keyword("VARS", numbers)});
    expect_clean(r);
    EXPECT_EQ(r.result.keys(), (std::vector<std::string>{"a", "c"}));
  }
  // With VARS given, GLOBALS returns an empty result and not the global attributes.
  r = read(Value::i32(handle), {on("GLOBALS"), Keyword("VARS", Value::str("a"))});
  expect_clean(r);
  EXPECT_TRUE(r.result.items.empty());
  // The handle stays open, in zMode 0.
  expect_clean(h().call("CDF_CONTROL", {Value::i32(handle)}, {Keyword("GET_ZMODE", Arg(h().var("z")))}));
  EXPECT_EQ(h().var("z").get().as_int(), 0);
  // Only one choosing keyword.
  expect_stop(read(Value::i32(handle), {on("INFO"), on("GLOBALS")}), 43);
  close(handle);
}

TEST_F(ReadCdf, ReleaseGate) {
  make_file("gate");
  // 8.2 lies just below the lowest release accepted here, 8.3. 7.9 has a larger minor number but a
  // smaller major one, and the empty text holds no number at all.
  for (const char *release : {"8.2", "7.9", ""}) {
    zem_test_set_release(release);
    expect_stop(read(Value::str("gate")), 44);
    expect_stop(h().call("CDF_READVARIABLE", {Value::str("gate"), Value::i32(0)}), 44);
  }
  // 8.10 passes only if its parts are compared as whole numbers, 10 against 3; read as a decimal
  // it would be below 8.3. In the same way 10.0 would sort before 8.3 as text.
  for (const char *release : {"8.3", "8.10", "10.0"}) {
    zem_test_set_release(release);
    expect_clean(read(Value::str("gate"), {on("GLOBALS")}));
  }
}

TEST_F(ReadCdf, ReadVariableByNumberAndByName) {
  make_file("one");
  int32_t handle = open("one");
  // When the variable is asked for by number, VarInfo begins with VarName; when it is asked for by
  // name, as below, that key is absent.
  CallResult r = h().call("CDF_READVARIABLE", {Value::i32(handle), Value::i32(0)});
  expect_clean(r);
  EXPECT_EQ(r.result.keys(), (std::vector<std::string>{"VarInfo", "VarAttrs", "VarData"}));
  EXPECT_EQ(r.result.at("VarInfo").keys().front(), "VarName");
  EXPECT_EQ(r.result.at("VarInfo").at("VarName").str_at(), "a");
  // Starting at record 1 skips the values 1, 2, 3 of record 0, so the first value returned is 4.
  r = h().call("CDF_READVARIABLE", {Value::i32(handle), Value::str("a")}, {Keyword("REC_START", Value::i32(1))});
  expect_clean(r);
  EXPECT_FALSE(r.result.at("VarInfo").has_key("VarName"));
  EXPECT_EQ(r.result.at("VarData").as_int(0), 4);
  // "c" has no attribute entries: the command succeeds with an empty result.
  r = h().call("CDF_READVARIABLE", {Value::i32(handle), Value::str("c")}, {on("VARATTRS")});
  expect_clean(r);
  EXPECT_TRUE(r.result.items.empty());
  r = h().call("CDF_READVARIABLE", {Value::i32(handle), Value::str("c")}, {on("DATAONLY")});
  expect_clean(r);
  // With DATAONLY the data stands under the variable's own name instead of VarData.
  EXPECT_EQ(r.result.at("c").as_int(), 65000);
  r = h().call("CDF_READVARIABLE", {Value::i32(handle), Value::str("missing")});
  // An unknown variable does not end the command; message 8 is reported and the result is empty.
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.numbers(), std::vector<int>{8});
  EXPECT_TRUE(r.result.items.empty());
  expect_stop(h().call("CDF_READVARIABLE", {Value::i32(handle), Value::i32(0)}, {on("INFO"), on("DATAONLY")}), 43);
  // Asked directly after a command that stopped, so it also shows that the stop left the handle
  // open and in zMode 0.
  expect_clean(h().call("CDF_CONTROL", {Value::i32(handle)}, {Keyword("GET_ZMODE", Arg(h().var("z")))}));
  EXPECT_EQ(h().var("z").get().as_int(), 0);
  close(handle);
}

TEST_F(ReadCdf, AStopInsideTheReadPutsTheZModeBackAndClosesAFileItOpened) {
  // A variable of 9 dimensions, whose values no host array can hold: CDF_VARGET's
  // code ends the command with the host's refusal.
  {
    CDFid id = nullptr;
    // All nine sizes are 1, so a record holds a single value: the number of dimensions causes the
    // refusal, not the amount of data.
    long none[CDF_MAX_DIMS] = {}, sizes[CDF_MAX_DIMS] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, varys[CDF_MAX_DIMS], num = -1;
    // Set in a loop because an initialiser with one VARY would cover only the first of the nine
    // dimensions.
    for (long &v : varys) v = VARY;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, "deep", 0L, none, &id, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "n", CDF_INT4, 1L, 9L, sizes, VARY, varys, &num, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  int32_t handle = open("deep");
  CallResult r = read(Value::i32(handle));
  ASSERT_TRUE(r.stopped);
  // The refusal is the host's, so it is recognised by its text and not by a message number of the
  // module.
  EXPECT_NE(r.stop->text.find("dimensions"), std::string::npos) << r.stop->text;
  // The handle was opened by the test and not by the reader, so it must still work after the stop;
  // only its zMode has to be restored.
  expect_clean(h().call("CDF_CONTROL", {Value::i32(handle)}, {Keyword("GET_ZMODE", Arg(h().var("z")))}));
  EXPECT_EQ(h().var("z").get().as_int(), 0);
  close(handle);
  // From a path: the file is closed again (the fixture counts open files).
  r = read(Value::str("deep"));
  ASSERT_TRUE(r.stopped);
  r = h().call("CDF_READVARIABLE", {Value::str("deep"), Value::i32(0)});
  ASSERT_TRUE(r.stopped);
}

// Big-endian fields of a single-file CDF, offsets from the format's tables: the CDR
// at 8 (GDR offset +12), the GDR (ADR head +28), an ADR (gEntry count
// +36, highest gEntry +40).
class DamagedRead : public ReadCdf {
 protected:
  // Turns the library's file validation off, so that an altered file gets past opening and its
  // wrong count reaches the reader.
  void SetUp() override {
    ReadCdf::SetUp();
    expect_clean(h().call("CDF_SET_VALIDATE", {}, {Keyword("NO", Value::i32(1))}));
  }
  void TearDown() override {
    // Without NO the same routine turns validation on again, so the setting does not carry over to
    // later tests.
    h().call("CDF_SET_VALIDATE", {});
    ReadCdf::TearDown();
  }
  // Reads a big-endian number of at most 8 bytes, the size of the buffer. The loop shifts the
  // earlier bytes up and adds the next one, so 00 00 00 05 gives 5 on a host of either byte order.
  static int64_t field(std::fstream &f, int64_t at, int bytes) {
    unsigned char b[8] = {};
    f.seekg(at);
    f.read(reinterpret_cast<char *>(b), bytes);
    int64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[i];
    return v;
  }
  // Writes four bytes, the highest first: 1000000 is 0x000F4240 and goes out as 00 0F 42 40.
  static void put32(std::fstream &f, int64_t at, uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    // Besides finding the place, the seek meets the rule that a file stream must be repositioned
    // between reading and writing.
    f.seekp(at);
    f.write(reinterpret_cast<char *>(b), 4);
  }
  static std::string bytes_of(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(DamagedRead, AGlobalEntryCountBeyondTheEntriesEndsAtTheHighestEntryAndTheFileStaysAsItWas) {
  make_file("count");
  {
    // Opening for both input and output without truncation keeps the contents. The block closes
    // the stream, and so writes out the change, before the module opens the file.
    std::fstream f("count.cdf", std::ios::in | std::ios::out | std::ios::binary);
    // Follows the chain of offsets: the 8 bytes at 8 + 12 = 20 give the position of the GDR, and
    // the 8 bytes at 28 within it give the first ADR.
    const int64_t gdr = field(f, 8 + 12, 8);
    const int64_t adr = field(f, gdr + 28, 8);  // "G", attribute 0
    // These two checks confirm that the offsets hit the intended fields before anything is
    // overwritten: "G" has 2 entries and the highest is number 5.
    ASSERT_EQ(field(f, adr + 36, 4), 2);
    ASSERT_EQ(field(f, adr + 40, 4), 5);
    // Only the count is changed. The highest entry number stays 5 and is what must bound the
    // search.
    put32(f, adr + 36, 1000000);
  }
  // Taken after the damage, so the comparison at the end is with the altered file and not with the
  // one make_file wrote.
  const std::string before = bytes_of("count.cdf");
  // The library finds the chain shorter than the count and takes the file down, so
  // every later probe fails: the search still ends, at the highest entry number, and
  // the command ends with the library's status. The file opened here is closed.
  CallResult r = read(Value::str("count"), {on("GLOBALS")});
  // Either outcome is accepted: a stop with the library's status, or a result that reaches entry
  // 5.
  if (r.stopped) {
    expect_stop(r, 2);
  } else {
    EXPECT_EQ(r.result.at("G").at_int(5).str_at(), "hi");
  }
  EXPECT_EQ(bytes_of("count.cdf"), before);  // read only: byte-identical
}

TEST_F(ReadCdf, HostTypesOfEntriesAndPadsFollowTheReadingTables) {
  {
    CDFid id = nullptr;
    long none[CDF_MAX_DIMS] = {}, varys[CDF_MAX_DIMS] = {}, num = -1;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, "types", 0L, none, &id, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "u1", CDF_UINT1, 1L, 0L, none, VARY, varys, &num, FN_END), CDF_OK);
    // Above 127, so a pad taken as a signed byte would come back as -56.
    const uint8_t pad = 200;
    ASSERT_EQ(CallCDFlib(FN_PUT, IT_ZVAR_PAD_VALUE, &pad, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &num, FN_END), CDF_OK);
    // The negative value shows that the sign is kept: read as unsigned, -2 would be 254.
    const int8_t bytes[2] = {-2, 5};
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_INT1, 2L, bytes, FN_END), CDF_OK);
    const double e16[4] = {63113904000.0, 0.0, 63113904001.0, 5.0};  // seconds, picoseconds
    // The count of 2 is in EPOCH16 values, each of which takes two of the four doubles.
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 1L, FN_PUT, IT_GENTRY_DATA, CDF_EPOCH16, 2L, e16, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  CallResult r = read(Value::str("types"), {on("ENCODING")});
  EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
  // Signed bytes widened, with the warning; then the data of a variable without
  // records, read as its pad (informational).
  EXPECT_EQ(r.numbers(), (std::vector<int>{23, 4}));
  const Value &g = r.result.at("GlobalAttrs").at("G");
  EXPECT_EQ(g.at_int(0).type, ZEM_TYP_INT);
  EXPECT_EQ(g.at_int(0).as_int(0), -2);
  EXPECT_EQ(g.at_int(0).as_int(1), 5);
  ASSERT_EQ(g.at_int(1).count(), 2u);
  // The 19 characters of date and time, a point and twelve picosecond digits make 32.
  EXPECT_EQ(g.at_int(1).str_at(0).size(), 32u);
  // From Python's datetime: 63113904000 s after year 0 is 2000-01-01T00:00:00.
  EXPECT_EQ(g.at_int(1).str_at(0).substr(0, 19), "2000-01-01T00:00:00");
  const Value &pad = r.result.at("Variables").at("u1").at("VarInfo").at("PadValue");
  EXPECT_EQ(pad.type, ZEM_TYP_INT);  // the reader widens UINT1 pads to int16
  EXPECT_EQ(pad.as_int(), 200);
  int32_t handle = open("types");
  expect_clean(h().call("CDF_CONTROL", {Value::i32(handle)},
                        {Keyword("VARIABLE", Value::str("u1")), Keyword("GET_VAR_INFO", Arg(h().var("vi")))}));
  EXPECT_EQ(h().var("vi").get().tag("PADVALUE").type, ZEM_TYP_UINT8);  // CDF_CONTROL keeps a byte
  EXPECT_EQ(h().var("vi").get().tag("PADVALUE").as_int(), 200);
  close(handle);
}

TEST_F(ReadCdf, NamesOf256CharactersComeBackWhole) {
  // The longest name the library allows. The two names use different letters, so one returned in
  // place of the other would be noticed.
  const std::string var_name(256, 'v'), attr_name(256, 'a');
  {
    CDFid id = nullptr;
    long none[CDF_MAX_DIMS] = {}, varys[CDF_MAX_DIMS] = {}, num = -1;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, "long", 0L, none, &id, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, var_name.c_str(), CDF_INT2, 1L, 0L, none, VARY, varys, &num, FN_END),
              CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, attr_name.c_str(), VARIABLE_SCOPE, &num, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  CallResult r = read(Value::str("long"));
  expect_clean(r);
  EXPECT_EQ(r.result.at("Variables").keys(), std::vector<std::string>{var_name});
  // The attribute was created without an entry, so its name can be read back only from this list.
  EXPECT_EQ(r.result.at("NoEntryAttrs").at("VariableAttributes").str_at(0), attr_name);
  // The long name is passed beside a short one that the file does not have; the short one is
  // skipped and the long one must still match in full.
  r = read(Value::str("long"), {Keyword("VARS", strs({var_name, "x"}))});
  expect_clean(r);
  EXPECT_EQ(r.result.keys(), std::vector<std::string>{var_name});
}

}  // namespace
}  // namespace cdfzem_test
