// The variable data routines through the host: CDF_VARPUT writes that the library's
// own gets read back, CDF_VARGET1 and CDF_VARGET reads of files written with CDFlib
// directly, in both majorities, with their keywords, shapes, messages and refusals.
#include <cstring>
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {
namespace {

using cdf::test::CallCDFlib;

// The library's text of a status.
std::string status_text(CDFstatus s) {
  char t[CDF_STATUSTEXT_LEN + 1] = {};
  CDFstatusText(s, t);
  return t;
}

// One zVariable to create: name, type, element count, sizes in file order.
struct VarDef {
  std::string name;
  long type = CDF_INT4;
  long elems = 1;
  std::vector<long> sizes;
  long rec_vary = VARY;
};

class Data : public ModuleTest {
 protected:
  // Creates <name>.cdf of a majority with the zVariables (and rDimensions) given,
  // leaving it open through CDFlib; returns its identifier.
  CDFid create(const std::string &name, long majority, const std::vector<VarDef> &vars,
               std::vector<long> rdims = {}) {
    CDFid id = nullptr;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_CDF, name.c_str(), static_cast<long>(rdims.size()),
                                 rdims.empty() ? nullptr : rdims.data(), &id, FN_END));
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, id, FN_PUT, IT_CDF_MAJORITY, majority, FN_END));
    for (const VarDef &v : vars) {
      long varys[CDF_MAX_DIMS], num = -1;
      for (long &x : varys) x = VARY;
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, id, FN_CREATE, IT_ZVAR, v.name.c_str(), v.type, v.elems,
                                   static_cast<long>(v.sizes.size()), v.sizes.data(), v.rec_vary, varys, &num,
                                   FN_END));
    }
    return id;
  }
  static void close_lib(CDFid id) { EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END)); }
  static CDFid open_lib(const std::string &name) {
    CDFid id = nullptr;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, name.c_str(), &id, FN_END));
    return id;
  }
  // Writes records of a zVariable with the library's hyper put (whole records).
  static void put_records(CDFid id, const std::string &var, long first, long count, const std::vector<long> &sizes,
                          const void *data) {
    long num = -1;
    ASSERT_GE(CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_ZVAR_NUMBER, var.c_str(), &num, FN_END), CDF_OK);
    long idx[CDF_MAX_DIMS] = {}, cnt[CDF_MAX_DIMS], itv[CDF_MAX_DIMS];
    for (size_t i = 0; i < CDF_MAX_DIMS; ++i) cnt[i] = i < sizes.size() ? sizes[i] : 1, itv[i] = 1;
    CDFstatus s = CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, num, IT_ZVAR_REC_NUMBER, first, IT_ZVAR_REC_COUNT, count,
                             IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, cnt,
                             IT_ZVAR_DIM_INTERVALS, itv, FN_PUT, IT_ZVAR_HYPERDATA, data, FN_END);
    if (s == UNSUPPORTED_OPERATION) GTEST_SKIP() << "hyper writes are not available";
    ASSERT_GE(s, CDF_OK) << status_text(s);
  }
  // Reads records of a zVariable with the library's hyper get.
  static std::vector<unsigned char> get_records(CDFid id, const std::string &var, long first, long count,
                                                const std::vector<long> &sizes, size_t bytes) {
    std::vector<unsigned char> out(bytes, 0xEE);
    long num = -1;
    CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_ZVAR_NUMBER, var.c_str(), &num, FN_END);
    long idx[CDF_MAX_DIMS] = {}, cnt[CDF_MAX_DIMS], itv[CDF_MAX_DIMS];
    for (size_t i = 0; i < CDF_MAX_DIMS; ++i) cnt[i] = i < sizes.size() ? sizes[i] : 1, itv[i] = 1;
    CDFstatus s = CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, num, IT_ZVAR_REC_NUMBER, first, IT_ZVAR_REC_COUNT, count,
                             IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, cnt,
                             IT_ZVAR_DIM_INTERVALS, itv, FN_GET, IT_ZVAR_HYPERDATA, out.data(), FN_END);
    EXPECT_GE(s, CDF_OK) << status_text(s);
    return out;
  }
  static long max_rec(CDFid id, const std::string &var) {
    long num = -1, rec = -2;
    CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_ZVAR_NUMBER, var.c_str(), &num, FN_END);
    CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, num, FN_GET, IT_ZVAR_MAX_REC, &rec, FN_END);
    return rec;
  }
  // The module's handle of a file, opened through CDF_OPEN.
  int32_t open(const std::string &name) {
    CallResult r = h().call("CDF_OPEN", {Value::str(name)});
    EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
    return static_cast<int32_t>(r.result.as_int());
  }
  void close(int32_t handle) { expect_clean(h().call("CDF_CLOSE", {Value::i32(handle)})); }
  // Whether the library answers hyper reads yet: one record of a scratch file's
  // scalar zVariable read into a local value.
  bool hyper_available() {
    CDFid id = create("probe", ROW_MAJOR, {{"p", CDF_INT4, 1, {}}});
    int32_t value = 0;
    long none[1] = {0}, one[1] = {1};
    CDFstatus s = CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, 1L,
                             IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, none, IT_ZVAR_DIM_COUNTS, one,
                             IT_ZVAR_DIM_INTERVALS, one, FN_GET, IT_ZVAR_HYPERDATA, &value, FN_END);
    close_lib(id);
    std::remove("probe.cdf");
    return s != UNSUPPORTED_OPERATION;
  }
};

// The bytes of a byte array as text.
std::string text_of(const Value &v) { return std::string(v.bytes.begin(), v.bytes.end()); }

template <class T>
std::vector<T> values_of(const Value &v) {
  std::vector<T> out(v.bytes.size() / sizeof(T));
  std::memcpy(out.data(), v.bytes.data(), out.size() * sizeof(T));
  return out;
}

template <class T>
std::vector<T> values_of(const std::vector<unsigned char> &b) {
  std::vector<T> out(b.size() / sizeof(T));
  std::memcpy(out.data(), b.data(), out.size() * sizeof(T));
  return out;
}

// ---- CDF_VARPUT ----

// A ZEM array of int32 0..5 written whole; the counts follow the file's order, so
// the file's record holds the values in the ZEM array's memory order either way.
struct PutShapeRow {
  long majority;
  std::vector<int64_t> zem_dims;  // first dimension fastest
  std::vector<long> file_sizes;   // file order
};
const PutShapeRow kPutShapes[] = {
    {ROW_MAJOR, {3, 2}, {2, 3}},
    {COL_MAJOR, {2, 3}, {2, 3}},
    {ROW_MAJOR, {6}, {6}},
};

TEST_F(Data, PutWritesCountsInFileOrder) {
  for (const PutShapeRow &row : kPutShapes) {
    SCOPED_TRACE(row.majority);
    close_lib(create("p", row.majority, {{"v", CDF_INT4, 1, row.file_sizes}}));
    int32_t handle = open("p");
    std::vector<int32_t> data = {0, 1, 2, 3, 4, 5};
    CallResult r = h().call("CDF_VARPUT", {Value::i32(handle), Value::str("v"),
                                           Value::array(ZEM_TYP_INT32, row.zem_dims, data)});
    if (r.stopped && !hyper_available()) GTEST_SKIP() << "hyper writes are not available";
    expect_clean(r);
    close(handle);
    CDFid id = open_lib("p");
    EXPECT_EQ(values_of<int32_t>(get_records(id, "v", 0, 1, row.file_sizes, 24)), data);
    close_lib(id);
    std::remove("p.cdf");
  }
}

TEST_F(Data, PutReadsOffsetAndIntervalOverTheVariablesOwnDimensions) {
  // The file has one rDimension; the zVariable has two (file sizes 2, 3, row-major).
  close_lib(create("o", ROW_MAJOR, {{"v", CDF_INT4, 1, {2, 3}}}, {7}));
  int32_t handle = open("o");
  std::vector<int32_t> fill(6, -5);
  // ZEM OFFSET [0, 1] is the file's index (1, 0); INTERVAL [2, 1] steps the file's
  // last dimension by 2; a ZEM array [2] (dims [2, 1]) writes file (1,0) and (1,2).
  expect_clean(h().call("CDF_VARPUT", {Value::i32(handle), Value::str("v"), Value::array(ZEM_TYP_INT32, {3, 2}, fill)}));
  CallResult r = h().call("CDF_VARPUT",
                          {Value::i32(handle), Value::str("v"), Value::array<int32_t>(ZEM_TYP_INT32, {2, 1}, {7, 8})},
                          {Keyword("OFFSET", Value::array<int64_t>(ZEM_TYP_INT64, {2}, {0, 1})),
                           Keyword("INTERVAL", Value::array<int64_t>(ZEM_TYP_INT64, {2}, {2, 1}))});
  expect_clean(r);
  close(handle);
  CDFid id = open_lib("o");
  EXPECT_EQ(values_of<int32_t>(get_records(id, "v", 0, 1, {2, 3}, 24)),
            (std::vector<int32_t>{-5, -5, -5, 7, -5, 8}));
  close_lib(id);
}

TEST_F(Data, PutOfOneByFiveIntoARecordVaryingScalarWritesFiveRecords) {
  close_lib(create("s", ROW_MAJOR, {{"t", CDF_REAL8, 1, {}}}));
  int32_t handle = open("s");
  std::vector<double> data = {1.5, 2.5, 3.5, 4.5, 5.5};
  expect_clean(h().call("CDF_VARPUT", {Value::i32(handle), Value::str("t"), Value::array(ZEM_TYP_FLOAT64, {1, 5}, data)}));
  // One value at a record of its own.
  expect_clean(h().call("CDF_VARPUT", {Value::i32(handle), Value::str("t"), Value::f64(9.25)},
                        {Keyword("REC_START", Value::i64(6))}));
  close(handle);
  CDFid id = open_lib("s");
  EXPECT_EQ(max_rec(id, "t"), 6);
  EXPECT_EQ(values_of<double>(get_records(id, "t", 0, 5, {}, 40)), data);
  EXPECT_EQ(values_of<double>(get_records(id, "t", 6, 1, {}, 8)), std::vector<double>{9.25});
  close_lib(id);
}

TEST_F(Data, PutOfStringsPadsShortOnesAndCutsLongOnes) {
  close_lib(create("c", ROW_MAJOR, {{"c", CDF_CHAR, 4, {}}}));
  int32_t handle = open("c");
  CallResult r = h().call("CDF_VARPUT", {Value::i32(handle), Value::str("c"), Value::strings_array({2}, {"ab", "abcdef"})});
  expect_clean(r);
  EXPECT_EQ(r.numbers(), (std::vector<int>{24, 4}));
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_NE(r.messages[1].text.find("Only a portion of each passed string data is used"), std::string::npos);
  close(handle);
  CDFid id = open_lib("c");
  std::vector<unsigned char> got = get_records(id, "c", 0, 2, {}, 8);
  EXPECT_EQ(std::string(got.begin(), got.end()), std::string("ab\0\0abcd", 8));
  close_lib(id);
}

// With COUNT, a string longer than the variable's element count is cut to it,
// never spilled into the next slot.
TEST_F(Data, PutWithCountCutsLongStringsToTheirSlot) {
  close_lib(create("k", ROW_MAJOR, {{"c", CDF_CHAR, 4, {}}}));
  int32_t handle = open("k");
  CallResult r = h().call("CDF_VARPUT",
                          {Value::i32(handle), Value::str("c"), Value::strings_array({2}, {"abcdef", "gh"})},
                          {Keyword("COUNT", Value::array<int64_t>(ZEM_TYP_INT64, {1}, {2}))});
  expect_clean(r);
  EXPECT_EQ(r.numbers(), std::vector<int>{4});
  close(handle);
  CDFid id = open_lib("k");
  std::vector<unsigned char> got = get_records(id, "c", 0, 2, {}, 8);
  EXPECT_EQ(std::string(got.begin(), got.end()), std::string("abcdgh\0\0", 8));
  close_lib(id);
}

// Character data with COUNT over a variable that already holds "aaaa", "bbbb",
// "cccc" (or the values noted). When the strings must be repacked (the bytes that
// COUNT needs differ from the value's bytes), COUNT may not ask for more strings
// than the value holds (the product of its dimensions after the first, 1 for a
// one-dimensional value): message 7 "Cannot write <D x K> elements. The data area
// is not that big." and nothing is written. A value of exactly the bytes needed is
// written as it stands. Expected contents are the row's strings laid out by hand,
// NUL-filled to the element count.
struct CharCountRow {
  const char *what;
  VarDef var;
  Value value;
  std::vector<int64_t> count;
  int64_t refused;               // D x K of message 7, or 0 when the write goes through
  std::string after;             // the variable's first three records (or values) afterwards
};

TEST_F(Data, PutOfCharactersWithCountBeyondTheStringsGiven) {
  const std::string before("aaaabbbbcccc", 12);
  const CharCountRow rows[] = {
      {"two strings, three asked", {"c", CDF_CHAR, 4, {}}, Value::strings_array({2}, {"xxxx", "yyyy"}), {3}, 3,
       before},
      {"one long string, two asked", {"c", CDF_CHAR, 4, {}}, Value::strings_array({1}, {"xxxxxx"}), {2}, 2, before},
      {"two short strings, three asked", {"c", CDF_CHAR, 4, {}}, Value::strings_array({2}, {"xy", "zw"}), {3}, 3,
       before},
      {"two by two strings, five asked", {"c", CDF_CHAR, 4, {}},
       Value::strings_array({2, 2}, {"pppp", "qqqq", "rrrr", "ssss"}), {5}, 5, before},
      {"three short strings, three asked", {"c", CDF_CHAR, 4, {}}, Value::strings_array({3}, {"xx", "yy", "zz"}),
       {3}, 0, std::string("xx\0\0yy\0\0zz\0\0", 12)},
      {"one string of exactly the bytes of two records", {"c", CDF_CHAR, 4, {}}, Value::str("xxxxyyyy"), {2}, 0,
       "xxxxyyyycccc"},
      {"one string over the elements of a record", {"c", CDF_CHAR, 1, {12}}, Value::str("abcdefghijkl"), {12}, 0,
       "abcdefghijkl"},
      {"one string over three values", {"c", CDF_CHAR, 4, {3}}, Value::str("xxxxyyyyzzzz"), {3}, 0,
       "xxxxyyyyzzzz"},
  };
  int file = 0;
  for (const CharCountRow &row : rows) {
    SCOPED_TRACE(row.what);
    const std::string name = "cc" + std::to_string(file++);
    CDFid id = create(name, ROW_MAJOR, {row.var});
    // Three records of a scalar variable, or one record of a variable with a dimension.
    const long records = row.var.sizes.empty() ? 3 : 1;
    put_records(id, "c", 0, records, row.var.sizes, before.data());
    close_lib(id);
    int32_t handle = open(name);
    CallResult r = h().call("CDF_VARPUT", {Value::i32(handle), Value::str("c"), row.value},
                            {Keyword("COUNT", Value::array(ZEM_TYP_INT64, {static_cast<int64_t>(row.count.size())},
                                                           row.count))});
    if (row.refused) {
      expect_stop(r, 7);
      const std::string text = "Cannot write " + std::to_string(row.refused) + " elements. The data area is not that big.";
      EXPECT_NE(r.stop->text.find(text), std::string::npos) << r.stop->text;
    } else {
      expect_clean(r);
    }
    close(handle);
    id = open_lib(name);
    EXPECT_EQ(max_rec(id, "c"), records - 1);
    std::vector<unsigned char> got = get_records(id, "c", 0, records, row.var.sizes, 12);
    EXPECT_EQ(std::string(got.begin(), got.end()), row.after);
    close_lib(id);
  }
}

struct PutRefusalRow {
  const char *what;
  std::vector<int64_t> dims;          // the value written (int32 zeros)
  std::vector<Keyword> keywords;
  int message;
};

TEST_F(Data, PutRefusals) {
  close_lib(create("r", ROW_MAJOR, {{"v", CDF_INT4, 1, {2, 3}}}));
  int32_t handle = open("r");
  auto list = [](std::vector<int64_t> v) { return Arg(Value::array(ZEM_TYP_INT64, {static_cast<int64_t>(v.size())}, v)); };
  const PutRefusalRow rows[] = {
      {"count beyond the data", {3, 2}, {Keyword("COUNT", list({3, 2, 2}))}, 7},
      {"short interval", {3, 2}, {Keyword("INTERVAL", list({1}))}, 13},
      {"short offset", {3, 2}, {Keyword("OFFSET", list({1}))}, 14},
      {"too many dimensions", {3, 2, 1, 2}, {}, 17},
  };
  for (const PutRefusalRow &row : rows) {
    SCOPED_TRACE(row.what);
    int64_t n = 1;
    for (int64_t d : row.dims) n *= d;
    CallResult r = h().call("CDF_VARPUT", {Value::i32(handle), Value::str("v"),
                                           Value::array(ZEM_TYP_INT32, row.dims, std::vector<int32_t>(n, 0))},
                            row.keywords);
    expect_stop(r, row.message);
    EXPECT_EQ(r.temporaries_freed, 0u);
  }
  // Message 7 names the count it could not write.
  CallResult r = h().call("CDF_VARPUT", {Value::i32(handle), Value::str("v"),
                                         Value::array(ZEM_TYP_INT32, {3, 2}, std::vector<int32_t>(6, 0))},
                          {Keyword("COUNT", list({3, 2, 2}))});
  expect_stop(r, 7);
  EXPECT_NE(r.stop->text.find("Cannot write 12 elements"), std::string::npos) << r.stop->text;
  // Counts and record intervals below 1 are the library's refusals, before any write.
  struct {
    std::vector<Keyword> keywords;
    CDFstatus status;
  } bad[] = {
      {{Keyword("COUNT", list({0, 2}))}, BAD_DIM_COUNT},
      {{Keyword("COUNT", list({3, 2, 0}))}, BAD_REC_COUNT},
      {{Keyword("REC_INTERVAL", Value::i64(0))}, BAD_REC_INTERVAL},
  };
  for (const auto &b : bad) {
    r = h().call("CDF_VARPUT", {Value::i32(handle), Value::str("v"),
                                Value::array(ZEM_TYP_INT32, {3, 2}, std::vector<int32_t>(6, 0))},
                 b.keywords);
    expect_stop(r, 2);
    EXPECT_NE(r.stop->text.find(status_text(b.status)), std::string::npos) << r.stop->text;
  }
  // An undefined value is the host's refusal.
  zemhost::Variable &undefined = h().var("undefined");
  r = h().call("CDF_VARPUT", {Value::i32(handle), Value::str("v"), Arg(undefined)});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  close(handle);
  CDFid id = open_lib("r");
  EXPECT_EQ(max_rec(id, "v"), -1);  // nothing was written
  close_lib(id);
}

// ---- CDF_VARGET1 ----

TEST_F(Data, Get1ReadsEachKindOfValue) {
  CDFid id = create("g1", ROW_MAJOR,
                    {{"e16", CDF_EPOCH16, 1, {}}, {"b", CDF_INT1, 1, {}}, {"c", CDF_CHAR, 5, {}}, {"m", CDF_INT4, 1, {2, 3}}});
  double e16[2] = {63113904000.0, 123456789.0};
  int8_t b = -1;
  const char text[5] = {'h', 'i', 0, 0, 0};
  std::vector<int32_t> m = {0, 1, 2, 3, 4, 5};
  put_records(id, "e16", 0, 1, {}, e16);
  put_records(id, "b", 0, 1, {}, &b);
  put_records(id, "c", 0, 1, {}, text);
  put_records(id, "m", 0, 1, {2, 3}, m.data());
  close_lib(id);
  int32_t handle = open("g1");
  zemhost::Variable &out = h().var("out");

  CallResult r = h().call("CDF_VARGET1", {Value::i32(handle), Value::str("e16"), Arg(out)});
  expect_clean(r);
  Value v = out.get();
  EXPECT_EQ(v.type, ZEM_TYP_CPLX_FLOAT64);
  EXPECT_FALSE(v.is_array());
  EXPECT_EQ(v.as_cplx(), std::make_pair(e16[0], e16[1]));

  r = h().call("CDF_VARGET1", {Value::i32(handle), Value::str("b"), Arg(out)});
  expect_clean(r);
  EXPECT_EQ(r.numbers(), std::vector<int>{23});
  EXPECT_EQ(out.get().type, ZEM_TYP_INT);
  EXPECT_EQ(out.get().as_int(), -1);

  r = h().call("CDF_VARGET1", {Value::i32(handle), Value::str("c"), Arg(out)}, {Keyword("STRING", Value::i32(1))});
  expect_clean(r);
  EXPECT_EQ(out.get().type, ZEM_TYP_TEXT);
  EXPECT_EQ(out.get().str_at(), "hi");
  r = h().call("CDF_VARGET1", {Value::i32(handle), Value::str("c"), Arg(out)});
  expect_clean(r);
  EXPECT_EQ(out.get().type, ZEM_TYP_UINT8);
  EXPECT_EQ(out.get().dims, std::vector<int64_t>{5});
  EXPECT_EQ(text_of(out.get()), std::string(text, 5));

  // OFFSET in ZEM order: [2, 1] is the row-major file's index (1, 2), value 5.
  r = h().call("CDF_VARGET1", {Value::i32(handle), Value::str("m"), Arg(out)},
               {Keyword("OFFSET", Value::array<int64_t>(ZEM_TYP_INT64, {2}, {2, 1}))});
  expect_clean(r);
  EXPECT_EQ(out.get().as_int(), 5);
  r = h().call("CDF_VARGET1", {Value::i32(handle), Value::str("m"), Arg(out)},
               {Keyword("OFFSET", Value::array<int64_t>(ZEM_TYP_INT64, {1}, {2}))});
  expect_stop(r, 14);
  // An output that cannot receive a value is refused before any read.
  r = h().call("CDF_VARGET1", {Value::i32(handle), Value::str("m"), Arg::expr(Value::i32(0))});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  close(handle);
}

// ---- CDF_VARGET ----

class DataGet : public Data {
 protected:
  void SetUp() override {
    Data::SetUp();
    if (!hyper_available()) GTEST_SKIP() << "hyper reads are not available";
  }
};

// 3 x 4 values 0..11 in the file's own order, read in each majority.
struct GetShapeRow {
  long majority;
  bool to_column;
  std::vector<int64_t> dims;
  std::vector<int32_t> values;
};
// The row-major file's (i, j) is 4i + j. With TO_COLUMN_MAJOR the result is the
// column-order ravel of that 3 x 4 matrix: numpy.arange(12).reshape(3, 4).ravel(order='F').
const GetShapeRow kGetShapes[] = {
    {ROW_MAJOR, false, {4, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {ROW_MAJOR, true, {3, 4}, {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}},
    {COL_MAJOR, false, {3, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {COL_MAJOR, true, {3, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
};

TEST_F(DataGet, ShapesByMajority) {
  for (const GetShapeRow &row : kGetShapes) {
    SCOPED_TRACE(std::to_string(row.majority) + (row.to_column ? " to column" : ""));
    CDFid id = create("m", row.majority, {{"v", CDF_INT4, 1, {3, 4}}});
    std::vector<int32_t> data(12);
    for (int i = 0; i < 12; ++i) data[i] = i;
    put_records(id, "v", 0, 1, {3, 4}, data.data());
    close_lib(id);
    int32_t handle = open("m");
    zemhost::Variable &out = h().var("out");
    std::vector<Keyword> kw;
    if (row.to_column) kw.emplace_back("TO_COLUMN_MAJOR", Value::i32(1));
    CallResult r = h().call("CDF_VARGET", {Value::i32(handle), Value::str("v"), Arg(out)}, kw);
    expect_clean(r);
    Value v = out.get();
    EXPECT_EQ(v.type, ZEM_TYP_INT32);
    EXPECT_EQ(v.dims, row.dims);
    EXPECT_EQ(values_of<int32_t>(v), row.values);
    close(handle);
    std::remove("m.cdf");
  }
}

TEST_F(DataGet, KeywordsShapeTheSelection) {
  CDFid id = create("k", ROW_MAJOR,
                    {{"x", CDF_INT4, 1, {10}}, {"s", CDF_REAL8, 1, {}}, {"c", CDF_CHAR, 8, {}}, {"e", CDF_INT4, 1, {}},
                     {"m", CDF_INT4, 1, {3, 4}}});
  std::vector<int32_t> x(10 * 10);
  for (int i = 0; i < 100; ++i) x[i] = i;
  put_records(id, "x", 0, 10, {10}, x.data());  // records 0..9, record r holds 10r..10r+9
  std::vector<double> s = {0.5, 1.5, 2.5, 3.5, 4.5};
  put_records(id, "s", 0, 5, {}, s.data());
  const char c[24] = {'o', 'n', 'e', 0, 0, 0, 0, 0, 't', 'w', 'o', 0, 0, 0, 0, 0, 't', 'h', 'r', 'e', 'e', 0, 0, 0};
  put_records(id, "c", 0, 3, {}, c);
  std::vector<int32_t> m(12, 1);
  put_records(id, "m", 0, 1, {3, 4}, m.data());
  close_lib(id);
  int32_t handle = open("k");
  zemhost::Variable &out = h().var("out");
  auto get = [&](const char *var, std::vector<Keyword> kw) {
    return h().call("CDF_VARGET", {Value::i32(handle), Value::str(var), Arg(out)}, kw);
  };
  auto list = [](std::vector<int64_t> v) { return Arg(Value::array(ZEM_TYP_INT64, {static_cast<int64_t>(v.size())}, v)); };

  expect_clean(get("x", {Keyword("INTERVAL", list({3}))}));
  EXPECT_EQ(out.get().dims, std::vector<int64_t>{3});
  EXPECT_EQ(values_of<int32_t>(out.get()), (std::vector<int32_t>{0, 3, 6}));

  expect_clean(get("x", {Keyword("OFFSET", list({9}))}));
  EXPECT_FALSE(out.get().is_array());
  EXPECT_EQ(out.get().as_int(), 9);

  // COUNT longer than the dimensions: only the first is read.
  expect_clean(get("x", {Keyword("COUNT", list({2, 7, 7}))}));
  EXPECT_EQ(values_of<int32_t>(out.get()), (std::vector<int32_t>{0, 1}));

  expect_clean(get("x", {Keyword("REC_COUNT", Value::i64(0)), Keyword("REC_START", Value::i64(2))}));
  EXPECT_EQ(out.get().dims, (std::vector<int64_t>{10, 8}));
  EXPECT_EQ(values_of<int32_t>(out.get()).front(), 20);
  EXPECT_EQ(values_of<int32_t>(out.get()).back(), 99);

  CallResult r = get("e", {Keyword("REC_COUNT", Value::i64(0))});  // no records: one, padded
  EXPECT_FALSE(r.stopped);
  EXPECT_FALSE(out.get().is_array());

  expect_clean(get("s", {Keyword("REC_COUNT", Value::i64(5))}));
  EXPECT_EQ(out.get().dims, (std::vector<int64_t>{1, 5}));
  EXPECT_EQ(values_of<double>(out.get()), s);
  expect_clean(get("s", {}));
  EXPECT_FALSE(out.get().is_array());
  EXPECT_EQ(out.get().as_double(), 0.5);

  expect_clean(get("c", {Keyword("REC_COUNT", Value::i64(3)), Keyword("STRING", Value::i32(1))}));
  EXPECT_EQ(out.get().type, ZEM_TYP_TEXT);
  EXPECT_EQ(out.get().strings, (std::vector<std::string>{"one", "two", "three"}));
  expect_clean(get("c", {Keyword("REC_COUNT", Value::i64(3))}));
  EXPECT_EQ(out.get().type, ZEM_TYP_UINT8);
  EXPECT_EQ(out.get().dims, (std::vector<int64_t>{8, 3}));
  EXPECT_EQ(text_of(out.get()), std::string(c, 24));

  // TO_COLUMN_MAJOR reads whole records only.
  expect_clean(get("m", {Keyword("TO_COLUMN_MAJOR", Value::i32(1)), Keyword("COUNT", list({4, 3}))}));
  r = get("m", {Keyword("TO_COLUMN_MAJOR", Value::i32(1)), Keyword("COUNT", list({4, 2}))});
  expect_stop(r, 36);
  r = get("m", {Keyword("COUNT", list({4}))});
  expect_stop(r, 12);
  r = get("m", {Keyword("INTERVAL", list({4}))});
  expect_stop(r, 13);
  r = get("m", {Keyword("OFFSET", list({4}))});
  expect_stop(r, 14);

  // The caller's refusals: the library's texts, before anything is read.
  struct {
    std::vector<Keyword> keywords;
    CDFstatus status;
  } bad[] = {
      {{Keyword("REC_COUNT", Value::i64(-1))}, BAD_REC_COUNT},
      {{Keyword("REC_INTERVAL", Value::i64(0))}, BAD_REC_INTERVAL},
      {{Keyword("COUNT", list({0}))}, BAD_DIM_COUNT},
  };
  for (const auto &b : bad) {
    out.set(Value::f64(4.0));
    r = get("x", b.keywords);
    expect_stop(r, 2);
    EXPECT_NE(r.stop->text.find(status_text(b.status)), std::string::npos) << r.stop->text;
    EXPECT_EQ(out.get().as_double(), 4.0);  // untouched
    EXPECT_EQ(r.temporaries_freed, 0u);
  }
  close(handle);
}

TEST_F(DataGet, AReusedResultKeepsItsDataAndAFailedReadLeavesMinusOne) {
  CDFid id = create("u", COL_MAJOR, {{"v", CDF_INT2, 1, {4}}, {"b", CDF_BYTE, 1, {3}}});
  std::vector<int16_t> v = {1, 2, 3, 4};
  put_records(id, "v", 0, 1, {4}, v.data());
  const int8_t bytes[3] = {-1, 127, -128};
  put_records(id, "b", 0, 1, {3}, bytes);
  close_lib(id);
  int32_t handle = open("u");
  zemhost::Variable &out = h().var("out");
  out.set(Value::array(ZEM_TYP_INT, {4}, std::vector<int16_t>(4, 0)));
  char *before = out.raw()->value.arr->data;
  expect_clean(h().call("CDF_VARGET", {Value::i32(handle), Value::str("v"), Arg(out)}));
  EXPECT_EQ(out.raw()->value.arr->data, before);
  EXPECT_EQ(values_of<int16_t>(out.get()), v);

  CallResult r = h().call("CDF_VARGET", {Value::i32(handle), Value::str("b"), Arg(out)});
  expect_clean(r);
  EXPECT_EQ(r.numbers(), std::vector<int>{23});
  EXPECT_EQ(values_of<int16_t>(out.get()), (std::vector<int16_t>{-1, 127, -128}));

  // An index past the dimension: the library refuses the read.
  r = h().call("CDF_VARGET", {Value::i32(handle), Value::str("v"), Arg(out)},
               {Keyword("OFFSET", Value::array<int64_t>(ZEM_TYP_INT64, {1}, {9})),
                Keyword("COUNT", Value::array<int64_t>(ZEM_TYP_INT64, {1}, {2}))});
  expect_stop(r, 2);
  EXPECT_EQ(r.temporaries_freed, 0u);
  EXPECT_EQ(out.get().type, ZEM_TYP_INT32);
  EXPECT_EQ(out.get().as_int(), -1);

  r = h().call("CDF_VARGET", {Value::i32(handle), Value::str("v"), Arg::expr(Value::i32(0))});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  close(handle);
}

// An rVariable of a row-major file: the file's rDimensions (2, 3) read as [3, 2].
TEST_F(DataGet, RVariablesOfTheFilesDimensions) {
  CDFid id = create("rv", ROW_MAJOR, {}, {2, 3});
  long varys[2] = {VARY, VARY}, num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF, id, FN_CREATE, IT_RVAR, "r", CDF_INT4, 1L, VARY, varys, &num, FN_END));
  std::vector<int32_t> data = {10, 11, 12, 13, 14, 15};
  long idx[2] = {0, 0}, cnt[2] = {2, 3}, itv[2] = {1, 1};
  ASSERT_GE(CallCDFlib(FN_SELECT, IT_CDF, id, IT_RVAR, num, IT_RVARS_REC_NUMBER, 0L, IT_RVARS_REC_COUNT, 1L,
                       IT_RVARS_REC_INTERVAL, 1L, IT_RVARS_DIM_INDICES, idx, IT_RVARS_DIM_COUNTS, cnt,
                       IT_RVARS_DIM_INTERVALS, itv, FN_PUT, IT_RVAR_HYPERDATA, data.data(), FN_END),
            CDF_OK);
  close_lib(id);
  int32_t handle = open("rv");
  zemhost::Variable &out = h().var("out");
  expect_clean(h().call("CDF_VARGET", {Value::i32(handle), Value::str("r"), Arg(out)}));
  EXPECT_EQ(out.get().dims, (std::vector<int64_t>{3, 2}));
  EXPECT_EQ(values_of<int32_t>(out.get()), data);
  // Written back through the module by number, read again.
  std::vector<int32_t> back = {5, 4, 3, 2, 1, 0};
  expect_clean(h().call("CDF_VARPUT", {Value::i32(handle), Value::i32(0), Value::array(ZEM_TYP_INT32, {3, 2}, back)}));
  expect_clean(h().call("CDF_VARGET", {Value::i32(handle), Value::i32(0), Arg(out)}));
  EXPECT_EQ(values_of<int32_t>(out.get()), back);
  close(handle);
}

// Sets the big-endian 4-byte field at `at` of the zVDR named `name` (one letter)
// in a closed file, from `was` to `value`.
void patch_vdr(const char *file, const char *name, size_t at, int was, int value) {
  std::FILE *f = std::fopen(file, "r+b");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes(1 << 16);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::string image(bytes.begin(), bytes.end());
  size_t name_at = image.find(std::string(name) + std::string(255, '\0'));
  ASSERT_NE(name_at, std::string::npos);
  size_t vdr = name_at - 84;                                 // the name field stands at 84
  ASSERT_EQ(bytes[vdr + 11], 8);                             // record type: zVDR
  ASSERT_EQ(bytes[vdr + at + 3], was);
  const unsigned char field[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                  static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  std::fseek(f, static_cast<long>(vdr + at), SEEK_SET);
  std::fwrite(field, 1, 4, f);
  std::fclose(f);
}

// A damaged file: the element count of a CDF_INT4 zVDR set to 2 (the 4-byte field
// at 64 of the zVDR, big-endian) without room for the longer pad value. Opened with
// validation off, the library reports the damage; the module passes it on as
// message 2, leaves the output alone and the file can still be closed.
TEST_F(DataGet, ADamagedElementCountIsReportedNotFollowed) {
  close_lib(create("two", ROW_MAJOR, {{"w", CDF_INT4, 1, {3}, NOVARY}}));
  patch_vdr("two.cdf", "w", 64, 1, 2);
  CallResult r = h().call("CDF_SET_VALIDATE", {}, {Keyword("NO", Value::i32(1))});
  expect_clean(r);
  int32_t handle = open("two");
  h().call("CDF_SET_VALIDATE", {}, {Keyword("YES", Value::i32(1))});
  zemhost::Variable &out = h().var("out");
  out.set(Value::i32(3));
  for (const char *routine : {"CDF_VARPUT", "CDF_VARGET1", "CDF_VARGET"}) {
    SCOPED_TRACE(routine);
    Arg value = std::string(routine) == "CDF_VARPUT" ? Arg(Value::i32(7)) : Arg(out);
    r = h().call(routine, {Value::i32(handle), Value::str("w"), value});
    expect_stop(r, 2);
    EXPECT_EQ(r.temporaries_freed, 0u);
    EXPECT_EQ(out.get().as_int(), 3);
  }
  close(handle);
}

// A damaged file whose zVDR names a data type outside the library's (99): every
// routine ends with "corrupt CDF file; bad type", never following the type.
TEST_F(Data, AnUnknownDataTypeEndsTheCommand) {
  close_lib(create("bad", ROW_MAJOR, {{"t", CDF_INT4, 1, {2}}}));
  patch_vdr("bad.cdf", "t", 20, CDF_INT4, 99);
  expect_clean(h().call("CDF_SET_VALIDATE", {}, {Keyword("NO", Value::i32(1))}));
  int32_t handle = open("bad");
  h().call("CDF_SET_VALIDATE", {}, {Keyword("YES", Value::i32(1))});
  zemhost::Variable &out = h().var("out");
  out.set(Value::i32(3));
  for (const char *routine : {"CDF_VARPUT", "CDF_VARGET1", "CDF_VARGET"}) {
    SCOPED_TRACE(routine);
    Arg value = std::string(routine) == "CDF_VARPUT" ? Arg(Value::i32(7)) : Arg(out);
    CallResult r = h().call(routine, {Value::i32(handle), Value::str("t"), value});
    expect_stop(r, 2);
    EXPECT_NE(r.stop->text.find("CDF file error. corrupt CDF file; bad type"), std::string::npos) << r.stop->text;
    EXPECT_EQ(r.temporaries_freed, 0u);
    EXPECT_EQ(out.get().as_int(), 3);
  }
  close(handle);
}

// A selection whose value count a 64-bit count cannot hold (16 values a record,
// 2^62 records): nothing is allocated or read.
TEST_F(DataGet, SelectionsTooLargeForTheHostAreRefused) {
  close_lib(create("big", ROW_MAJOR, {{"h", CDF_INT4, 1, {4, 4}}}));
  int32_t handle = open("big");
  zemhost::Variable &out = h().var("out");
  out.set(Value::i32(3));
  CallResult r = h().call("CDF_VARGET", {Value::i32(handle), Value::str("h"), Arg(out)},
                          {Keyword("REC_COUNT", Value::i64(1LL << 62))});
  expect_stop(r, 32);
  EXPECT_EQ(out.get().as_int(), 3);
  // A write count that wraps names the largest count "%d" can show.
  r = h().call("CDF_VARPUT",
               {Value::i32(handle), Value::str("h"), Value::array(ZEM_TYP_INT32, {4, 4}, std::vector<int32_t>(16, 0))},
               {Keyword("COUNT", Value::array<int64_t>(ZEM_TYP_INT64, {3}, {1LL << 40, 1LL << 40, 1LL << 40}))});
  expect_stop(r, 7);
  EXPECT_NE(r.stop->text.find("Cannot write 2147483647 elements"), std::string::npos) << r.stop->text;
  close(handle);
}

// Result shapes past the host's 8 dimensions: a character variable of 7 dimensions
// (its characters take one more), 8 dimensions over several records.
TEST_F(DataGet, ShapesPastEightDimensions) {
  close_lib(create("deep", ROW_MAJOR,
                   {{"c7", CDF_CHAR, 2, {1, 1, 1, 1, 1, 1, 1}}, {"n8", CDF_INT4, 1, {1, 1, 1, 1, 1, 1, 1, 2}}}));
  int32_t handle = open("deep");
  zemhost::Variable &out = h().var("out");
  CallResult r = h().call("CDF_VARGET", {Value::i32(handle), Value::str("c7"), Arg(out)});
  expect_stop(r, 28);
  EXPECT_NE(r.stop->text.find("Cannot read record. Too many dimensions."), std::string::npos) << r.stop->text;
  expect_clean(h().call("CDF_VARGET", {Value::i32(handle), Value::str("n8"), Arg(out)}));
  EXPECT_EQ(out.get().dims.size(), 8u);
  r = h().call("CDF_VARGET", {Value::i32(handle), Value::str("n8"), Arg(out)}, {Keyword("REC_COUNT", Value::i64(2))});
  expect_stop(r, 29);
  close(handle);
}

// The module's lists hold 8 dimensions: a zVariable of 9 is refused before any is used.
TEST_F(Data, NineDimensionsAreRefused) {
  CDFid id = create("nine", ROW_MAJOR, {{"n", CDF_INT4, 1, {1, 1, 1, 1, 1, 1, 1, 1, 2}}});
  close_lib(id);
  int32_t handle = open("nine");
  zemhost::Variable &out = h().var("out");
  for (const char *routine : {"CDF_VARGET", "CDF_VARGET1"}) {
    SCOPED_TRACE(routine);
    out.set(Value::i32(3));
    CallResult r = h().call(routine, {Value::i32(handle), Value::str("n"), Arg(out)});
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
    EXPECT_EQ(out.get().as_int(), 3);
  }
  CallResult r = h().call("CDF_VARPUT", {Value::i32(handle), Value::str("n"), Value::i32(1)});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  close(handle);
}

}  // namespace
}  // namespace cdfzem_test
