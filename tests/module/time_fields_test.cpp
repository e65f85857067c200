// CDF_TT2000, CDF_EPOCH16 and CDF_EPOCH through the loaded module: the compute form
// over scalar and array fields of every type, the zero month and day rules, shorter
// and one-element arrays, switch precedence and hand-offs, and the breakdown form.
//
// Expected values: TT2000 from ERFA through /usr/bin/python3 (civil seconds since
// 2000-01-01T12:00 + erfa.dat(y, m, d, 0) + 32.184 s, exact fractions); EPOCH from
// Python's datetime as ((date.toordinal() - 1 + 366) * 86400 + seconds of the day)
// * 1000 + ms, EPOCH16 seconds the same without the * 1000.
#include <cmath>
#include <vector>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {
namespace {

using Fields = ModuleTest;

// Dates as each type gives them.
constexpr int64_t kTT2000_20200115Noon = 632361669184000000;
// Noon on 2000-01-01 is the zero of the civil seconds, so the value is the bare offset: 32 s of
// TAI-UTC plus 32.184 s makes 64.184 s, written in nanoseconds.
constexpr int64_t kTT2000_20000101Noon = 64184000000;
// Lies exactly 500,000,000 ns before kTT2000_20170101, so half of the inserted second is still to
// run.
constexpr int64_t kTT2000_20161231Leap = 536500868684000000;  // 2016-12-31T23:59:60.5
constexpr int64_t kTT2000_20170101 = 536500869184000000;
// Twelve hours before the zero point, hence negative: -43200 s + 64.184 s = -43135.816 s.
constexpr int64_t kTT2000_20000101 = -43135816000000;
// 365.5 days after the zero point: 31579200 s + 64.184 s. The other 2001 and 2002 dates carry the
// same 64.184 s, because no leap second falls between them.
constexpr int64_t kTT2000_20010101 = 31579264184000000;
constexpr int64_t kTT2000_20010103 = 31752064184000000;
constexpr int64_t kTT2000_20010201 = 34257664184000000;
constexpr int64_t kTT2000_20020101 = 63115264184000000;
// Milliseconds, unlike the nanoseconds above. The EPOCH16 rows divide these constants by 1000 to
// get seconds, which stays exact because the dates used there fall on whole seconds.
constexpr double kEpoch_20000101Noon = 63113947200000.0;
constexpr double kEpoch_20200101 = 63745056000000.0;
constexpr double kEpoch_20000101 = 63113904000000.0;
constexpr double kEpoch_20000103 = 63114076800000.0;
constexpr double kEpoch_20000201 = 63116582400000.0;
// 60 days after 2000-01-01, as 2000 is a leap year (31 + 29). The day-of-the-year row reaches it
// with month 0 and day 61.
constexpr double kEpoch_20000301 = 63119088000000.0;
constexpr double kEpoch_20010101 = 63145526400000.0;
constexpr double kEpoch_20020101 = 63177062400000.0;
// Midnight plus 3,723,004 ms. Hour 1, minute 2, second 3 and millisecond 4 all differ, so two time
// fields swapped in a breakdown would show.
constexpr double kEpoch_20000101_010203_004 = 63113907723004.0;

Keyword sw(const char *name) { return Keyword(name, Arg(Value::i32(1))); }
// ZEM_TYP_INT goes with 16-bit elements and ZEM_TYP_INT32 with 32-bit ones, so the type code and
// the vector must be changed together. The dimension comes from the vector's size: one element
// gives dims {1}, which is still an array and not the scalar that Value::i32 makes.
Value i16s(std::vector<int16_t> v) { return Value::array(ZEM_TYP_INT, {static_cast<int64_t>(v.size())}, v); }
Value i32s(std::vector<int32_t> v) { return Value::array(ZEM_TYP_INT32, {static_cast<int64_t>(v.size())}, v); }
Value f64s(std::vector<double> v) { return Value::array(ZEM_TYP_FLOAT64, {static_cast<int64_t>(v.size())}, v); }

// One call of a compute form and what it must leave in its output variable. The members from stop
// onwards have defaults, so a row can end early: a stop row ends with its message number, and a
// row that expects an untouched argument ends after its switches.
struct ComputeCase {
  const char *what;
  const char *routine;
  std::vector<Value> fields;
  std::vector<const char *> switches;
  // Any value from 0 up marks a stop row; the test then ignores the members below.
  int stop = -1;                    // message number of an expected stop
  uint8_t type = ZEM_TYP_NONE;      // result type (none: argument untouched)
  // A one-element array is not a scalar here: {1} demands an array, {} a scalar. CDF_TT2000 gives
  // the first for a one-element field and CDF_EPOCH the second.
  std::vector<int64_t> dims = {};   // empty: a scalar
  std::vector<int64_t> ints = {};   // INT64 results
  // A pair is seconds, then picoseconds, so this holds twice as many numbers as the result has
  // elements: dims {2} needs four.
  std::vector<double> doubles = {}; // FLOAT64 results, or CPLX pairs flattened
};

// The table is built on the first call and shared after that. The rows pin down where the routines
// differ. With a year alone CDF_TT2000 gives 0, but CDF_EPOCH gives January 1 of that year.
// CDF_TT2000 keeps the fraction of its last field, so day 15.5 is noon on the 15th, while
// CDF_EPOCH cuts hour 12.9 to 12.
const std::vector<ComputeCase> &compute_cases() {
  // Expected to stop with message 30 when it sits in an array field.
  const double nan = std::nan("");
  // Elements past the end of a shorter array count as 0. For CDF_TT2000, years {2001, 2001, 2001}
  // with months {2, 0} and day 1 give February 1, then January 1 twice: once from the month 0 and
  // once from the missing one, both taken as month 1. For CDF_EPOCH, a missing month turns the day
  // into a day of the year, so day 1 is again January 1.
  static const std::vector<ComputeCase> cases = {
      // ---- CDF_TT2000: scalar fields are doubles (fraction in the last field) ----
      {"day with a fraction", "CDF_TT2000", {Value::i32(2020), Value::i16(1), Value::f64(15.5)}, {"COMPUTE_EPOCH"},
       -1, ZEM_TYP_INT64, {}, {kTT2000_20200115Noon}},
      {"noon", "CDF_TT2000", {Value::f32(2000), Value::f64(1), Value::f64(1), Value::i32(12)}, {"COMPUTE_EPOCH"},
       -1, ZEM_TYP_INT64, {}, {kTT2000_20000101Noon}},
      {"second 60", "CDF_TT2000",
       {Value::i32(2016), Value::i32(12), Value::i32(31), Value::i32(23), Value::i32(59), Value::f64(60.5)},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_INT64, {}, {kTT2000_20161231Leap}},
      {"zero month and day", "CDF_TT2000", {Value::i32(2017), Value::i32(0), Value::i32(0)}, {"COMPUTE_EPOCH"}, -1,
       ZEM_TYP_INT64, {}, {kTT2000_20170101}},
      {"nine fields, a tenth ignored", "CDF_TT2000",
       {Value::i32(2017), Value::i32(1), Value::i32(1), Value::i32(0), Value::i32(0), Value::i32(0), Value::i32(0),
        Value::i32(0), Value::i32(1), Value::i32(7)},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_INT64, {}, {kTT2000_20170101 + 1}},
      {"array year, scalar month and day", "CDF_TT2000", {i16s({2000, 2001, 2002}), Value::i32(1), Value::i32(1)},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_INT64, {3}, {kTT2000_20000101, kTT2000_20010101, kTT2000_20020101}},
      {"shorter month array: 0, then 1", "CDF_TT2000",
       {i32s({2001, 2001, 2001}), f64s({2, 0}), Value::i32(1)}, {"COMPUTE_EPOCH"}, -1, ZEM_TYP_INT64, {3},
       {kTT2000_20010201, kTT2000_20010101, kTT2000_20010101}},
      {"shape of the first largest field", "CDF_TT2000",
       {Value::i32(2001), Value::array(ZEM_TYP_FLOAT32, {2}, std::vector<float>{1, 1}),
        Value::array(ZEM_TYP_INT32, {1, 3}, std::vector<int32_t>{1, 3, 1})},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_INT64, {1, 3}, {kTT2000_20010101, kTT2000_20010103, kTT2000_20010101}},
      {"one-element array: an array", "CDF_TT2000", {i32s({2001}), Value::i32(1), Value::i32(3)},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_INT64, {1}, {kTT2000_20010103}},
      {"year only: 0", "CDF_TT2000", {Value::i32(2020)}, {"COMPUTE_EPOCH"}, -1, ZEM_TYP_INT64, {}, {0}},
      {"year and month arrays only: zeros", "CDF_TT2000", {i32s({2020, 2021}), Value::i32(3)}, {"COMPUTE_EPOCH"},
       -1, ZEM_TYP_INT64, {2}, {0, 0}},
      {"64-bit scalar field", "CDF_TT2000", {Value::i64(2020), Value::i32(1), Value::i32(1)}, {"COMPUTE_EPOCH"},
       25},
      {"byte array field", "CDF_TT2000",
       {Value::i32(2020), Value::i32(1), Value::array(ZEM_TYP_UINT8, {2}, std::vector<uint8_t>{1, 2})},
       {"COMPUTE_EPOCH"}, 25},
      {"NaN day", "CDF_TT2000", {Value::i32(2020), Value::i32(1), f64s({1, nan})}, {"COMPUTE_EPOCH"}, 30},
      {"compute before breakdown", "CDF_TT2000", {Value::i32(2017), Value::i32(1), Value::i32(1)},
       {"BREAKDOWN_EPOCH", "COMPUTE_EPOCH"}, -1, ZEM_TYP_INT64, {}, {kTT2000_20170101}},
      {"no switch", "CDF_TT2000", {Value::i32(2017)}, {}, 27},

      // ---- CDF_EPOCH: scalar fields are 32-bit integers; month 0 = day of year ----
      {"noon", "CDF_EPOCH", {Value::i32(2000), Value::i32(1), Value::i32(1), Value::f64(12.9)}, {"COMPUTE_EPOCH"},
       -1, ZEM_TYP_FLOAT64, {}, {}, {kEpoch_20000101Noon}},
      {"year only: day 1 of the year", "CDF_EPOCH", {Value::i32(2020)}, {"COMPUTE_EPOCH"}, -1, ZEM_TYP_FLOAT64, {},
       {}, {kEpoch_20200101}},
      {"day of the year", "CDF_EPOCH", {Value::i32(2000), Value::i32(0), Value::i32(61)}, {"COMPUTE_EPOCH"}, -1,
       ZEM_TYP_FLOAT64, {}, {}, {kEpoch_20000301}},
      {"int16 year array", "CDF_EPOCH", {i16s({2000, 2001, 2002})}, {"COMPUTE_EPOCH"}, -1, ZEM_TYP_FLOAT64, {3},
       {}, {kEpoch_20000101, kEpoch_20010101, kEpoch_20020101}},
      {"one-element arrays: a scalar", "CDF_EPOCH", {i32s({2000}), f64s({1}), i16s({3})}, {"COMPUTE_EPOCH"}, -1,
       ZEM_TYP_FLOAT64, {}, {}, {kEpoch_20000103}},
      {"shorter month array: day of the year beyond it", "CDF_EPOCH",
       {f64s({2000, 2000, 2000}), i32s({2}), Value::i32(1)}, {"COMPUTE_EPOCH"}, -1, ZEM_TYP_FLOAT64, {3}, {},
       {kEpoch_20000201, kEpoch_20000101, kEpoch_20000101}},
      {"float days truncated", "CDF_EPOCH",
       {Value::i32(2000), Value::i32(1), Value::array(ZEM_TYP_FLOAT32, {2}, std::vector<float>{1.9f, 3.7f})},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_FLOAT64, {2}, {}, {kEpoch_20000101, kEpoch_20000103}},
      {"byte day array", "CDF_EPOCH",
       {Value::i32(2000), Value::i32(1), Value::array(ZEM_TYP_UINT8, {2}, std::vector<uint8_t>{1, 3})},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_FLOAT64, {2}, {}, {kEpoch_20000101, kEpoch_20000103}},
      {"int64 day array", "CDF_EPOCH",
       {Value::i32(2000), Value::i32(1), Value::array(ZEM_TYP_INT64, {2}, std::vector<int64_t>{1, 3})},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_FLOAT64, {2}, {}, {kEpoch_20000101, kEpoch_20000103}},
      {"uint32 year array", "CDF_EPOCH",
       {Value::array(ZEM_TYP_UINT32, {2}, std::vector<uint32_t>{2001, 2002})}, {"COMPUTE_EPOCH"}, -1,
       ZEM_TYP_FLOAT64, {2}, {}, {kEpoch_20010101, kEpoch_20020101}},
      {"nine positional arguments: EPOCH16", "CDF_EPOCH",
       {Value::i32(2000), Value::i32(1), Value::i32(1), Value::i32(12), Value::i32(0), Value::i32(0), Value::i32(0),
        Value::i32(5)},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_CPLX_FLOAT64, {}, {}, {kEpoch_20000101Noon / 1000, 5e6}},
      {"NaN array field", "CDF_EPOCH", {f64s({2000, nan})}, {"COMPUTE_EPOCH"}, 30},
      {"infinite array field", "CDF_EPOCH", {f64s({2000, INFINITY})}, {"COMPUTE_EPOCH"}, 30},
      {"negative year", "CDF_EPOCH", {Value::i32(-1)}, {"COMPUTE_EPOCH"}, 30},
      {"handed to CDF_TT2000", "CDF_EPOCH", {Value::i32(2000), Value::i32(1), Value::i32(1), Value::i32(12)},
       {"COMPUTE_EPOCH", "TT2000"}, -1, ZEM_TYP_INT64, {}, {kTT2000_20000101Noon}},
      {"no switch: untouched", "CDF_EPOCH", {Value::i32(2000)}, {}},
      {"only TT2000: untouched", "CDF_EPOCH", {Value::i32(2000)}, {"TT2000"}},

      // ---- CDF_EPOCH16 ----
      {"picoseconds", "CDF_EPOCH16",
       {Value::i32(2000), Value::i32(1), Value::i32(1), Value::i32(12), Value::i32(0), Value::i32(0), Value::i32(0),
        Value::i32(0), Value::i32(0), Value::i32(1)},
       {"COMPUTE_EPOCH"}, -1, ZEM_TYP_CPLX_FLOAT64, {}, {}, {kEpoch_20000101Noon / 1000, 1}},
      {"year array", "CDF_EPOCH16", {i32s({2000, 2001})}, {"COMPUTE_EPOCH"}, -1, ZEM_TYP_CPLX_FLOAT64, {2}, {},
       {kEpoch_20000101 / 1000, 0, kEpoch_20010101 / 1000, 0}},
      {"no switch", "CDF_EPOCH16", {Value::i32(2000)}, {}, 27},
  };
  return cases;
}

// Runs each row as one call with the variable t as first argument and the fields after it, then
// checks t by the kind of row: stop, untouched or stored. The host is the same for the whole loop,
// so t has to be reset for each row.
TEST_F(Fields, ComputeForms) {
  for (const ComputeCase &c : compute_cases()) {
    SCOPED_TRACE(std::string(c.routine) + ": " + c.what);
    zemhost::Variable &t = h().var("t");
    // None of the stored results is a 32-bit integer, so finding this type and value afterwards
    // proves that the routine left t alone.
    t.set(Value::i32(-5));
    // The output takes the first position, which matters for CDF_EPOCH: eight fields plus t make
    // the nine positional arguments of its EPOCH16 row, where the eighth field, 5 microseconds,
    // becomes 5e6 picoseconds.
    std::vector<Arg> args{Arg(t)};
    for (const Value &f : c.fields) args.emplace_back(f);
    std::vector<Keyword> keywords;
    for (const char *s : c.switches) keywords.push_back(sw(s));
    CallResult r = h().call(c.routine, args, keywords);
    const Value got = t.get();
    if (c.stop >= 0) {
      expect_stop(r, c.stop);
      EXPECT_EQ(got.as_int(), -5) << "nothing is stored on a stop";
      continue;
    }
    expect_clean(r);
    // A compute call that succeeds must not issue a message either; only the breakdown table has a
    // row that expects one.
    EXPECT_TRUE(r.messages.empty());
    if (c.type == ZEM_TYP_NONE) {
      EXPECT_EQ(got.type, ZEM_TYP_INT32);
      EXPECT_EQ(got.as_int(), -5);
      continue;
    }
    // The type decides which accessor reads the elements below. A failed ASSERT leaves the whole
    // test, so later rows do not run; the trace names the row that failed.
    ASSERT_EQ(got.type, c.type);
    // Tells a scalar from a one-element array, which the element counts below cannot do, as both
    // count 1.
    EXPECT_EQ(got.is_array(), !c.dims.empty());
    if (!c.dims.empty()) {
      EXPECT_EQ(got.dims, c.dims);
    }
    if (c.type == ZEM_TYP_INT64) {
      ASSERT_EQ(got.count(), c.ints.size());
      for (size_t i = 0; i < c.ints.size(); ++i) EXPECT_EQ(got.as_int(i), c.ints[i]) << i;
    } else if (c.type == ZEM_TYP_FLOAT64) {
      ASSERT_EQ(got.count(), c.doubles.size());
      // Exact comparison is right here: the values are whole numbers near 6.3e13, far below 2^53,
      // so a double holds them without rounding.
      for (size_t i = 0; i < c.doubles.size(); ++i) EXPECT_EQ(got.as_double(i), c.doubles[i]) << i;
    } else {
      // Two expected numbers belong to one element. The check also keeps the index 2 * i + 1
      // inside c.doubles.
      ASSERT_EQ(got.count() * 2, c.doubles.size());
      for (size_t i = 0; i < got.count(); ++i)
        EXPECT_EQ(got.as_cplx(i), std::make_pair(c.doubles[2 * i], c.doubles[2 * i + 1])) << i;
    }
  }
}

// Keywords that the receiving routine's table lacks are the host's to refuse.
TEST_F(Fields, HandOffReparsesTheKeywords) {
  zemhost::Variable &y = h().var("y");
  // The one-element EPOCH16 array takes the hand-off to CDF_EPOCH16 that a row of breakdown_cases
  // also uses. CDF_EPOCH accepts TOINTEGER itself, as two rows there show, so the refusal comes
  // after the hand-off.
  CallResult r = h().call("CDF_EPOCH",
                          {Value::array(ZEM_TYP_CPLX_FLOAT64, {1}, std::vector<double>{kEpoch_20010101 / 1000, 3}),
                           Arg(y)},
                          {sw("BREAKDOWN_EPOCH"), sw("TOINTEGER")});
  // Has to hold before r.stop is followed in the next line.
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  EXPECT_EQ(r.parses_freed, 0u);
}

// The first argument is a plain value instead of a variable, so the computed EPOCH has nowhere to
// go. The stop comes from the host's message block, not the module's, and is therefore checked by
// block name instead of by number.
TEST_F(Fields, ComputeNeedsAVariableToStoreInto) {
  CallResult r = h().call("CDF_EPOCH", {Value::f64(0), Value::i32(2000)}, {sw("COMPUTE_EPOCH")});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
}

// One call of a breakdown form. The value is passed first and `outputs` variables follow, one for
// each field from the year down; their number decides how far the time is split.
struct BreakdownCase {
  const char *what;
  const char *routine;
  Value value;
  // Unless the row expects a stop, `fields` needs at least this many entries, because the test
  // indexes it by output.
  int outputs;
  std::vector<const char *> switches;
  int stop = -1;
  uint8_t type = ZEM_TYP_NONE;      // type of every output
  // Outer index the output, inner index the element. For two times split into year, month and day,
  // {{2000, 2017}, {1, 1}, {1.5, 1.0}} reads as 2000-01-01 at noon and 2017-01-01 at midnight.
  // Integer results are listed as doubles too.
  std::vector<std::vector<double>> fields = {};  // per output, its elements
  // Numbers of the messages issued by a call that still completes; left empty, a message makes the
  // row fail.
  std::vector<int> messages = {};
};

const std::vector<BreakdownCase> &breakdown_cases() {
  // For CDF_TT2000 the last output takes up the rest of the time: six outputs end in second 60.5,
  // three end in day 1.5. TOINTEGER turns the type to ZEM_TYP_INT. The float EPOCH row checks just
  // the year, since floats near 6.3e13 lie 4,194,304 ms apart, about 70 minutes; its value falls
  // some 182 days into 2000, well away from either end.
  static const std::vector<BreakdownCase> cases = {
      {"second 60 with its fraction", "CDF_TT2000", Value::i64(kTT2000_20161231Leap), 6, {"BREAKDOWN_EPOCH"}, -1,
       ZEM_TYP_FLOAT64, {{2016}, {12}, {31}, {23}, {59}, {60.5}}},
      {"year only as an integer", "CDF_TT2000", Value::i64(kTT2000_20200115Noon), 1,
       {"BREAKDOWN_EPOCH", "TOINTEGER"}, -1, ZEM_TYP_INT, {{2020}}},
      {"day carries the fraction", "CDF_TT2000",
       Value::array(ZEM_TYP_INT64, {2}, std::vector<int64_t>{kTT2000_20000101Noon, kTT2000_20170101}), 3,
       {"BREAKDOWN_EPOCH"}, -1, ZEM_TYP_FLOAT64, {{2000, 2017}, {1, 1}, {1.5, 1.0}}},
      {"not a TT2000", "CDF_TT2000", Value::f64(kEpoch_20000101), 3, {"BREAKDOWN_EPOCH"}, 25},
      {"ten fields", "CDF_EPOCH16", Value::cplx(kEpoch_20000101Noon / 1000, 1), 10, {"BREAKDOWN_EPOCH"}, -1,
       ZEM_TYP_INT32, {{2000}, {1}, {1}, {12}, {0}, {0}, {0}, {0}, {0}, {1}}},
      {"not an EPOCH16", "CDF_EPOCH16", Value::f64(kEpoch_20000101), 3, {"BREAKDOWN_EPOCH"}, 34},
      {"seven fields, then zeros", "CDF_EPOCH", Value::f64(kEpoch_20000101_010203_004), 10, {"BREAKDOWN_EPOCH"}, -1,
       ZEM_TYP_INT32, {{2000}, {1}, {1}, {1}, {2}, {3}, {4}, {0}, {0}, {0}}},
      {"an EPOCH16 scalar", "CDF_EPOCH", Value::cplx(kEpoch_20000101Noon / 1000, 7), 10, {"BREAKDOWN_EPOCH"}, -1,
       ZEM_TYP_INT32, {{2000}, {1}, {1}, {12}, {0}, {0}, {0}, {0}, {0}, {7}}},
      {"an EPOCH16 array, handed to CDF_EPOCH16", "CDF_EPOCH",
       Value::array(ZEM_TYP_CPLX_FLOAT64, {1}, std::vector<double>{kEpoch_20010101 / 1000, 3}), 10,
       {"BREAKDOWN_EPOCH"}, -1, ZEM_TYP_INT32, {{2001}, {1}, {1}, {0}, {0}, {0}, {0}, {0}, {0}, {3}}},
      {"a TT2000, handed to CDF_TT2000", "CDF_EPOCH", Value::i64(kTT2000_20000101Noon), 3, {"BREAKDOWN_EPOCH"}, -1,
       ZEM_TYP_FLOAT64, {{2000}, {1}, {1.5}}},
      {"a TT2000 with TOINTEGER, handed to CDF_TT2000", "CDF_EPOCH", Value::i64(kTT2000_20200115Noon), 1,
       {"BREAKDOWN_EPOCH", "TOINTEGER"}, -1, ZEM_TYP_INT, {{2020}}},
      {"TOINTEGER alone changes nothing", "CDF_EPOCH", Value::f64(kEpoch_20000101_010203_004), 2,
       {"BREAKDOWN_EPOCH", "TOINTEGER"}, -1, ZEM_TYP_INT32, {{2000}, {1}}},
      {"a float EPOCH", "CDF_EPOCH", Value::array(ZEM_TYP_FLOAT32, {1}, std::vector<float>{6.31296e13f}), 1,
       {"BREAKDOWN_EPOCH"}, -1, ZEM_TYP_INT32, {{2000}}, {35}},
      {"a string", "CDF_EPOCH", Value::str("2000"), 1, {"BREAKDOWN_EPOCH"}, 34},
  };
  return cases;
}

// Seeds the output variables, makes the call and compares each output with its own list of
// elements. Stop rows end after the message number; their outputs are not looked at.
TEST_F(Fields, BreakdownForms) {
  for (const BreakdownCase &c : breakdown_cases()) {
    SCOPED_TRACE(std::string(c.routine) + ": " + c.what);
    std::vector<Arg> args{c.value};
    // Pointers are kept while more variables are requested, so the test relies on the host leaving
    // existing variables where they are.
    std::vector<zemhost::Variable *> outs;
    for (int k = 0; k < c.outputs; ++k) {
      outs.push_back(&h().var("o" + std::to_string(k)));
      // CDF_EPOCH also returns 32-bit integers, so the type alone would not reveal an output that
      // was never written. 99 does, as no row expects it.
      outs.back()->set(Value::i32(99));
      args.emplace_back(*outs.back());
    }
    std::vector<Keyword> keywords;
    for (const char *s : c.switches) keywords.push_back(sw(s));
    CallResult r = h().call(c.routine, args, keywords);
    if (c.stop >= 0) {
      expect_stop(r, c.stop);
      continue;
    }
    expect_clean(r);
    EXPECT_EQ(r.numbers(), c.messages);
    for (int k = 0; k < c.outputs; ++k) {
      SCOPED_TRACE("output " + std::to_string(k + 1));
      const Value got = outs[k]->get();
      EXPECT_EQ(got.type, c.type);
      // The outputs follow the shape of the value. Here a one-element array stays an array even in
      // CDF_EPOCH, unlike in its compute form.
      EXPECT_EQ(got.is_array(), c.value.is_array());
      // Guards the indexing in the loop below; a scalar counts as one element.
      ASSERT_EQ(got.count(), c.fields[k].size());
      for (size_t i = 0; i < got.count(); ++i) EXPECT_EQ(got.as_double(i), c.fields[k][i]) << i;
    }
  }
}

}  // namespace
}  // namespace cdfzem_test
