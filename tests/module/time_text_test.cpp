// CDF_ENCODE_EPOCH / _EPOCH16 / _TT2000 and CDF_PARSE_EPOCH / _EPOCH16 / _TT2000
// through the loaded module: widths of every style, defaults, shapes, NaN, bad
// styles and types, and the caller's EPOCH16 arrays left as they were.
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {
namespace {

using Time = ModuleTest;

// 2000-01-01T12:00:00 as each time type: EPOCH ms and EPOCH16 seconds from
// Python's datetime ((date.toordinal() - 1 + 366) * 86400 s), TT2000 from ERFA
// (erfa.dat = 32 s, TT - TAI = 32.184 s).
constexpr double kEpochNoon = 63113947200000.0;
constexpr double kEpoch16NoonSeconds = 63113947200.0;
constexpr int64_t kTT2000Noon = 64184000000;

std::vector<Value> noon_values() {
  return {Value::f64(kEpochNoon), Value::cplx(kEpoch16NoonSeconds, 0.0), Value::i64(kTT2000Noon)};
}

TEST_F(Time, EncodeWidthsOfEveryStyleAndType) {
  // The widths of styles 0..4 for EPOCH, EPOCH16 and TT2000.
  const size_t kWidth[3][5] = {{24, 16, 14, 24, 23}, {36, 24, 14, 36, 32}, {30, 19, 14, 29, 30}};
  const std::vector<Value> values = noon_values();
  for (const char *routine : {"CDF_ENCODE_EPOCH", "CDF_ENCODE_EPOCH16", "CDF_ENCODE_TT2000"}) {
    for (int kind = 0; kind < 3; ++kind) {
      for (int style = 0; style < 5; ++style) {
        SCOPED_TRACE(std::string(routine) + " kind " + std::to_string(kind) + " style " + std::to_string(style));
        CallResult r = h().call(routine, {values[kind]}, {Keyword("EPOCH", Arg(Value::i32(style)))});
        expect_clean(r);
        ASSERT_EQ(r.result.type, ZEM_TYP_TEXT);
        EXPECT_EQ(r.result.str_at().size(), kWidth[kind][style]) << r.result.str_at();
      }
    }
  }
}

TEST_F(Time, EncodeDefaultsAndTheIgnoredSecondArgument) {
  const char *kDefault[3] = {"2000-01-01T12:00:00.000", "2000-01-01T12:00:00.000000000000",
                             "2000-01-01T12:00:00.000000000"};
  const std::vector<Value> values = noon_values();
  for (int kind = 0; kind < 3; ++kind) {
    for (bool second : {false, true}) {
      std::vector<Arg> args{values[kind]};
      if (second) args.emplace_back(Value::str("ignored"));
      CallResult r = h().call("CDF_ENCODE_TT2000", args);
      expect_clean(r);
      EXPECT_EQ(r.result.str_at(), kDefault[kind]);
    }
  }
}

TEST_F(Time, EncodeArraysKeepTheirShapeAndNanStaysNan) {
  const double nan = std::nan("");
  // 2 x 3 EPOCHs: noon plus 0..4 ms, and a NaN.
  std::vector<double> v = {kEpochNoon, kEpochNoon + 1, kEpochNoon + 2, kEpochNoon + 3, kEpochNoon + 4, nan};
  CallResult r = h().call("CDF_ENCODE_EPOCH", {Value::array(ZEM_TYP_FLOAT64, {2, 3}, v)});
  expect_clean(r);
  ASSERT_TRUE(r.result.is_array());
  EXPECT_EQ(r.result.type, ZEM_TYP_TEXT);
  EXPECT_EQ(r.result.dims, (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(r.result.str_at(0), "2000-01-01T12:00:00.000");
  EXPECT_EQ(r.result.str_at(4), "2000-01-01T12:00:00.004");
  EXPECT_EQ(r.result.str_at(5), "Nan");
  r = h().call("CDF_ENCODE_EPOCH", {Value::f64(nan)});
  expect_clean(r);
  EXPECT_EQ(r.result.str_at(), "Nan");
  // A one-element array gives a one-element string array.
  r = h().call("CDF_ENCODE_EPOCH", {Value::array(ZEM_TYP_INT64, {1}, std::vector<int64_t>{kTT2000Noon})});
  expect_clean(r);
  EXPECT_EQ(r.result.dims, (std::vector<int64_t>{1}));
  EXPECT_EQ(r.result.str_at(0), "2000-01-01T12:00:00.000000000");
}

TEST_F(Time, EncodeRefusesBadStylesAndTypesAndWarnsForFloats) {
  for (int style : {5, -1}) {
    CallResult r = h().call("CDF_ENCODE_EPOCH", {Value::f64(kEpochNoon)}, {Keyword("EPOCH", Arg(Value::i32(style)))});
    expect_stop(r, 25);  // BADEPOCHTYPE
  }
  expect_stop(h().call("CDF_ENCODE_EPOCH", {Value::str("2000")}), 34);  // BADEPOCHDATATYPE
  expect_stop(h().call("CDF_ENCODE_EPOCH", {Value::i32(7)}), 34);
  CallResult r = h().call("CDF_ENCODE_EPOCH", {Value::f32(6.3113904e13f)});
  expect_clean(r);
  EXPECT_EQ(r.numbers(), std::vector<int>{35});  // WARNFLOATEPOCH, once
  EXPECT_EQ(r.result.str_at().size(), 23u);
}

TEST_F(Time, ParseScalarsArraysNanAndBadText) {
  CallResult r = h().call("CDF_PARSE_EPOCH", {Value::str("2000-01-01T12:00:00.000")});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_FLOAT64);
  EXPECT_EQ(r.result.as_double(), kEpochNoon);
  r = h().call("CDF_PARSE_EPOCH16", {Value::str("2000-01-01T12:00:00.000000000001")});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_CPLX_FLOAT64);
  EXPECT_EQ(r.result.as_cplx(), std::make_pair(kEpoch16NoonSeconds, 1.0));
  r = h().call("CDF_PARSE_TT2000", {Value::str("2000-01-01T12:00:00.000000000")});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_INT64);
  EXPECT_EQ(r.result.as_int(), kTT2000Noon);
  r = h().call("CDF_PARSE_EPOCH", {Value::str("nan")});
  expect_clean(r);
  EXPECT_TRUE(std::isnan(r.result.as_double()));

  // A 2 x 1 string array of texts of two lengths: a double array of that shape.
  r = h().call("CDF_PARSE_EPOCH",
               {Value::strings_array({2, 1}, {"2000-01-01T12:00:00.000", "2000-01-01T12:00:00"})});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_FLOAT64);
  EXPECT_EQ(r.result.dims, (std::vector<int64_t>{2, 1}));
  EXPECT_EQ(r.result.as_double(0), kEpochNoon);
  EXPECT_EQ(r.result.as_double(1), kEpochNoon);
  r = h().call("CDF_PARSE_TT2000", {Value::strings_array({2}, {"2000-01-01T12:00:00.000000000", "junk"})});
  expect_stop(r, 26);  // BADEPOCHSTRING
  for (const char *routine : {"CDF_PARSE_EPOCH", "CDF_PARSE_EPOCH16", "CDF_PARSE_TT2000"}) {
    SCOPED_TRACE(routine);
    expect_stop(h().call(routine, {Value::str("not a date")}), 26);
    r = h().call(routine, {Value::f64(1.0)});
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");  // the host's string-required error
  }
}

// Routines that only read an EPOCH16 array hand the calendar functions copies: a
// negative half, or seconds and picoseconds above their limits, stay in the array.
TEST_F(Time, ReadOnlyRoutinesLeaveEpoch16ArraysAlone) {
  const std::vector<double> pairs = {-5.0, -7.0, 4.0e11, 2.0e12, kEpoch16NoonSeconds, 1.0};
  zemhost::Variable &v = h().var("pairs");
  const Value original = Value::array(ZEM_TYP_CPLX_FLOAT64, {3}, pairs);
  zemhost::Variable &out = h().var("out");
  struct Case {
    const char *routine;
    std::vector<Arg> args;
    std::vector<Keyword> keywords;
  };
  const std::vector<Case> cases = {
      {"CDF_ENCODE_EPOCH16", {Arg(v)}, {Keyword("EPOCH", Arg(Value::i32(0)))}},
      {"CDF_ENCODE_EPOCH16", {Arg(v)}, {Keyword("EPOCH", Arg(Value::i32(4)))}},
      {"CDF_EPOCH16", {Arg(v), Arg(out)}, {Keyword("BREAKDOWN_EPOCH", Arg(Value::i32(1)))}},
      {"CDF_EPOCH_COMPARE", {Value::i64(kTT2000Noon), Arg(v)}, {}},
      {"CDF_EPOCH_TOJULDAYS", {Arg(v)}, {}},
      {"CDF_EPOCH_TOJULDAYS", {Arg(v)}, {Keyword("STRING", Arg(Value::i32(1)))}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.routine);
    v.set(original);
    expect_clean(h().call(c.routine, c.args, c.keywords));
    EXPECT_EQ(v.get().bytes, original.bytes);
  }
}

}  // namespace
}  // namespace cdfzem_test
