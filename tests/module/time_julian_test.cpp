// CDF_EPOCH_UNIXTIME, CDF_EPOCH_TOJULDAYS, CDF_EPOCH_FROMJULDAYS and
// CDF_LEAPSECONDS_INFO through the loaded module.
//
// Expected values: EPOCHs from Python's datetime ((date.toordinal() - 1 + 366) days
// of 86,400,000 ms); Julian day numbers as date.toordinal() + 1721425; TT2000 from
// ERFA (erfa.dat) through /usr/bin/python3; Unix times from datetime differences.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"
#include "tests/support/leap_table_rows.h"

namespace cdfzem_test {
namespace {

using Julian = ModuleTest;
using UnixPieceFn = void (*)(long);

Keyword sw(const char *name) { return Keyword(name, Arg(Value::i32(1))); }
// Takes the dimensions separately, so their product must match the number of values: {2, 1} goes
// with two.
Value f64s(std::vector<int64_t> dims, std::vector<double> v) { return Value::array(ZEM_TYP_FLOAT64, dims, v); }

// 719528 days of 86,400,000 ms, the zero of Unix time as an EPOCH.
constexpr double kEpoch1970 = 62167219200000.0;
constexpr double kEpochNoon = 63113947200000.0;      // 2000-01-01T12:00
constexpr double kEpochMidnight = 63113904000000.0;  // 2000-01-01T00:00
constexpr int64_t kTT2000_2017 = 536500869184000000;  // 2017-01-01T00:00 (ERFA)

// Without a switch the routine turns a time into Unix seconds and tells its kind from the type:
// double, 64-bit integer or complex pair. With EPOCH, TT2000 or LONGEPOCH it goes the other way,
// and the switch picks the result type.
TEST_F(Julian, UnixTimeBothWays) {
  CallResult r = h().call("CDF_EPOCH_UNIXTIME", {Value::f64(kEpoch1970)});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_FLOAT64);
  EXPECT_EQ(r.result.as_double(), 0.0);
  r = h().call("CDF_EPOCH_UNIXTIME", {Value::f64(0.0)}, {sw("EPOCH")});
  expect_clean(r);
  EXPECT_EQ(r.result.as_double(), kEpoch1970);
  r = h().call("CDF_EPOCH_UNIXTIME", {Value::i64(kTT2000_2017)});
  expect_clean(r);
  // 17167 days of 86400 s. Unix time leaves out leap seconds, so the TT2000 value must lose its
  // leap-second offset on the way.
  EXPECT_EQ(r.result.as_double(), 1483228800.0);
  r = h().call("CDF_EPOCH_UNIXTIME", {Value::f64(1483228800.0)}, {sw("TT2000")});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_INT64);
  EXPECT_EQ(r.result.as_int(), kTT2000_2017);
  r = h().call("CDF_EPOCH_UNIXTIME", {Value::cplx(kEpoch1970 / 1000, 5e11)});
  expect_clean(r);
  // The second part of the pair is in picoseconds: 5e11 of them make half a second.
  EXPECT_EQ(r.result.as_double(), 0.5);
  r = h().call("CDF_EPOCH_UNIXTIME", {f64s({2, 1}, {0.0, 1.5})}, {sw("LONGEPOCH")});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_CPLX_FLOAT64);
  EXPECT_EQ(r.result.dims, (std::vector<int64_t>{2, 1}));
  // 1.5 s splits into one whole second added to the 1970 value and 5e11 ps.
  EXPECT_EQ(r.result.as_cplx(1), std::make_pair(kEpoch1970 / 1000 + 1, 5e11));
  // Two targets at once stop with 39. An integer stops with 40 in both of the next calls: a 64-bit
  // one where a target asks for Unix seconds, and a 32-bit one where a time is expected.
  expect_stop(h().call("CDF_EPOCH_UNIXTIME", {Value::f64(0)}, {sw("EPOCH"), sw("TT2000")}), 39);
  expect_stop(h().call("CDF_EPOCH_UNIXTIME", {Value::i64(0)}, {sw("TT2000")}), 40);
  expect_stop(h().call("CDF_EPOCH_UNIXTIME", {Value::i32(0)}), 40);
}

// Arrays go to the Unix-time functions in pieces of at most their 32-bit count; a
// small test piece shows that every piece lands where it belongs.
TEST_F(Julian, UnixTimeInPieces) {
  // The setter is looked up by name at run time, so nothing checks the cast: UnixPieceFn has to
  // match the module's function by hand.
  auto piece = reinterpret_cast<UnixPieceFn>(h().symbol("ZEMCDF_TestSetUnixPiece"));
  ASSERT_NE(piece, nullptr);
  std::vector<double> v;
  for (int i = 0; i < 10; ++i) v.push_back(kEpoch1970 + 1000.0 * i);
  // This run, made before the piece size is changed, is the reference for the second one.
  CallResult whole = h().call("CDF_EPOCH_UNIXTIME", {f64s({10}, v)});
  expect_clean(whole);
  // Ten elements in pieces of 3 go as 3, 3, 3 and 1, which covers full pieces as well as a shorter
  // last one.
  piece(3);
  CallResult pieces = h().call("CDF_EPOCH_UNIXTIME", {f64s({10}, v)});
  // The size outlives the call, so it is set back before the checks and does not carry over into
  // later tests of the same process.
  piece(0);
  expect_clean(pieces);
  EXPECT_EQ(pieces.result.bytes, whole.result.bytes);
  // Equal bytes alone would also pass if both runs were wrong in the same way, so the seconds 0 to
  // 9 are checked as well.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(pieces.result.as_double(i), i);
}

// Julian days begin at noon: 2000-01-01T12:00 is the whole number 2451545 and the midnight before
// it is 2451544.5. The same noon is given as EPOCH, TT2000 and EPOCH16 and must lead to the same
// day.
TEST_F(Julian, ToJulianDays) {
  CallResult r = h().call("CDF_EPOCH_TOJULDAYS", {Value::f64(kEpochNoon)});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_FLOAT64);
  EXPECT_EQ(r.result.as_double(), 2451545.0);
  r = h().call("CDF_EPOCH_TOJULDAYS", {f64s({1, 2}, {kEpochMidnight, kEpochNoon})});
  expect_clean(r);
  EXPECT_EQ(r.result.dims, (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(r.result.as_double(0), 2451544.5);
  EXPECT_EQ(r.result.as_double(1), 2451545.0);
  // TT2000 and EPOCH16 values of 2000-01-01T12:00 (ERFA; datetime).
  r = h().call("CDF_EPOCH_TOJULDAYS", {Value::i64(64184000000)});
  expect_clean(r);
  EXPECT_EQ(r.result.as_double(), 2451545.0);
  r = h().call("CDF_EPOCH_TOJULDAYS", {Value::cplx(kEpochNoon / 1000, 0)});
  expect_clean(r);
  EXPECT_EQ(r.result.as_double(), 2451545.0);
  expect_stop(h().call("CDF_EPOCH_TOJULDAYS", {Value::f32(1)}), 34);
}

// The day number at noon of dates across the calendar: date.toordinal() + 1721425.
TEST_F(Julian, DayNumbersAcrossTheCalendar) {
  // The pairs around 1900 matter most: February 28 and March 1 have consecutive numbers, because
  // 1900 is not a leap year.
  const struct {
    const char *date;
    int64_t jdn;
  } kDates[] = {{"0001-01-01", 1721426}, {"0100-03-01", 1757644}, {"0999-12-31", 2086302},
                {"1000-01-01", 2086303}, {"1582-10-15", 2299161}, {"1858-11-17", 2400001},
                {"1900-02-28", 2415079}, {"1900-03-01", 2415080}, {"2000-02-29", 2451604},
                {"2024-12-31", 2460676}, {"9999-12-31", 5373484}};
  std::vector<double> noons;
  // Undoes the day number to get the ordinal, then adds the 365 days by which EPOCH's count is
  // ahead. For 0001-01-01: 1721426 - 1721425 + 365 = 366 days, plus 43,200,000 ms to reach noon.
  // At noon the result is a whole number and can be compared exactly.
  for (const auto &d : kDates) noons.push_back((static_cast<double>(d.jdn - 1721425) + 365.0) * 86400000.0 + 43200000.0);
  CallResult r = h().call("CDF_EPOCH_TOJULDAYS", {f64s({static_cast<int64_t>(noons.size())}, noons)});
  expect_clean(r);
  for (size_t i = 0; i < noons.size(); ++i) EXPECT_EQ(r.result.as_double(i), kDates[i].jdn) << kDates[i].date;
}

TEST_F(Julian, TextsOfArraysAndScalars) {
  // With STRING the result is a text for each time. The 2 by 2 input comes back as a flat list of
  // four, whereas the numeric form keeps the dimensions.
  CallResult r = h().call("CDF_EPOCH_TOJULDAYS", {f64s({2, 2}, {kEpochNoon, kEpochNoon + 1, kEpochNoon + 2, 0})},
                          {sw("STRING")});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_TEXT);
  EXPECT_EQ(r.result.dims, (std::vector<int64_t>{4}));
  EXPECT_EQ(r.result.str_at(0), "2000-01-01T12:00:00.000");
  EXPECT_EQ(r.result.str_at(2), "2000-01-01T12:00:00.002");
  // The text of EPOCH 0 is checked for its length alone, the same 23 characters as the others.
  EXPECT_EQ(r.result.str_at(3).size(), 23u);
  r = h().call("CDF_EPOCH_TOJULDAYS",
               {Value::array(ZEM_TYP_INT64, {3}, std::vector<int64_t>{64184000000, 64184000001, kTT2000_2017})},
               {sw("STRING")});
  expect_clean(r);
  // The precision follows the input type: 3 decimals for EPOCH, 9 for TT2000 and 12 for EPOCH16.
  // One nanosecond more must therefore show in the last digit.
  EXPECT_EQ(r.result.str_at(1), "2000-01-01T12:00:00.000000001");
  EXPECT_EQ(r.result.str_at(2), "2017-01-01T00:00:00.000000000");
  r = h().call("CDF_EPOCH_TOJULDAYS", {Value::cplx(kEpochNoon / 1000, 3)}, {sw("STRING")});
  expect_clean(r);
  EXPECT_FALSE(r.result.is_array());
  EXPECT_EQ(r.result.str_at(), "2000-01-01T12:00:00.000000000003");
}

// The way back needs exactly one target among EPOCH, TT2000 and LONGEPOCH; STRING merely turns
// that target's value into text. No target, two targets or an integer day number stop with 41.
TEST_F(Julian, FromJulianDays) {
  CallResult r = h().call("CDF_EPOCH_FROMJULDAYS", {Value::f64(2451545.0)}, {sw("EPOCH")});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_FLOAT64);
  EXPECT_EQ(r.result.as_double(), kEpochNoon);
  r = h().call("CDF_EPOCH_FROMJULDAYS", {Value::f64(2451545.0)}, {sw("TT2000"), sw("STRING")});
  expect_clean(r);
  EXPECT_EQ(r.result.str_at(), "2000-01-01T12:00:00.000000000");
  r = h().call("CDF_EPOCH_FROMJULDAYS", {f64s({2}, {2451545.0, 2451544.5})}, {sw("LONGEPOCH")});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_CPLX_FLOAT64);
  EXPECT_EQ(r.result.as_cplx(0), std::make_pair(kEpochNoon / 1000, 0.0));
  EXPECT_EQ(r.result.as_cplx(1), std::make_pair(kEpochMidnight / 1000, 0.0));
  r = h().call("CDF_EPOCH_FROMJULDAYS", {f64s({2}, {2451545.0, 2451544.5})}, {sw("EPOCH"), sw("STRING")});
  expect_clean(r);
  EXPECT_EQ(r.result.str_at(1), "2000-01-01T00:00:00.000");
  expect_stop(h().call("CDF_EPOCH_FROMJULDAYS", {Value::f64(2451545.0)}), 41);
  expect_stop(h().call("CDF_EPOCH_FROMJULDAYS", {Value::f64(2451545.0)}, {sw("EPOCH"), sw("TT2000")}), 41);
  expect_stop(h().call("CDF_EPOCH_FROMJULDAYS", {Value::i32(2451545)}, {sw("EPOCH")}), 41);
}

// Days that are not finite or far outside the calendar give the target's illegal
// value in their element, the others their value.
TEST_F(Julian, UnusableDaysGiveIllegalValues) {
  // The usable day comes last, so it also shows that the three bad elements before it do not end
  // the conversion.
  const std::vector<double> days = {std::nan(""), INFINITY, -1e300, 2451545.0};
  CallResult r = h().call("CDF_EPOCH_FROMJULDAYS", {f64s({4}, days)}, {sw("EPOCH")});
  expect_clean(r);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.result.as_double(i), -1.0) << i;
  EXPECT_EQ(r.result.as_double(3), kEpochNoon);
  r = h().call("CDF_EPOCH_FROMJULDAYS", {f64s({4}, days)}, {sw("LONGEPOCH")});
  expect_clean(r);
  // For EPOCH16 both halves of the pair are -1.
  EXPECT_EQ(r.result.as_cplx(0), std::make_pair(-1.0, -1.0));
  r = h().call("CDF_EPOCH_FROMJULDAYS", {f64s({4}, days)}, {sw("TT2000")});
  expect_clean(r);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.result.as_int(i), TT2000_ILLEGAL_VALUE) << i;
  EXPECT_EQ(r.result.as_int(3), 64184000000);
}

// From Julian days back, the times come within a millisecond (the fields truncate).
TEST_F(Julian, RoundTripWithinAMillisecond) {
  // The quadratic step spreads 50 times unevenly over about 34 days, so they fall at many
  // different times of day.
  std::vector<double> epochs;
  for (int i = 0; i < 50; ++i) epochs.push_back(kEpochMidnight + 1234567.0 * i * i + 17.0 * i);
  CallResult jd = h().call("CDF_EPOCH_TOJULDAYS", {f64s({50}, epochs)});
  expect_clean(jd);
  std::vector<double> days(50);
  // A double near 2451545 has steps of 2^-31 day, about 0.04 ms, so a millisecond is rarely met
  // exactly. If the day lands just below it, truncation drops a whole millisecond, hence the
  // tolerance of 1.
  for (size_t i = 0; i < 50; ++i) days[i] = jd.result.as_double(i);
  CallResult back = h().call("CDF_EPOCH_FROMJULDAYS", {f64s({50}, days)}, {sw("EPOCH")});
  expect_clean(back);
  for (size_t i = 0; i < 50; ++i) {
    EXPECT_LE(epochs[i] - back.result.as_double(i), 1.0) << i;
    EXPECT_GE(epochs[i] - back.result.as_double(i), -1.0) << i;
  }
}

// ---- The leap-second table ----

class LeapInfo : public Julian {
 protected:
  // A table path inherited from the environment would replace the built-in table, so it is removed
  // before each test.
  void SetUp() override {
    Julian::SetUp();
    unsetenv("CDF_LEAPSECONDSTABLE");
  }
  // The path goes first, so that a later load cannot pick up this test's file; the clearing then
  // drops a table already loaded in the process.
  void TearDown() override {
    unsetenv("CDF_LEAPSECONDSTABLE");
    CDFClearLeapSecondsTable();
    Julian::TearDown();
  }
  // Writes the first `rows` rows of the built-in table (1960 .. ) into a file.
  static void write_table(const std::string &path, int rows) {
    std::FILE *f = std::fopen(path.c_str(), "w");
    // Returns from this helper and not from the calling test, which goes on after the failure has
    // been recorded.
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "; Year Month Day TAI-UTC drift-base drift-rate\n");
    // `rows` must not exceed the number of built-in rows; the tests use 30 and 31 of the 42.
    for (int i = 0; i < rows; ++i) std::fprintf(f, "%s\n", cdf::test::kBuiltInLeapRows[i]);
    std::fclose(f);
  }
  CallResult info() {
    CallResult r = h().call("CDF_LEAPSECONDS_INFO", {});
    expect_clean(r);
    return r;
  }
  // Year, month and day of the table's last row, which is how the tests below tell a 30-row table
  // from a 31-row one.
  static std::vector<int64_t> last_updated(const CallResult &r) {
    const Value &v = r.result.tag("LASTUPDATED");
    return {v.as_int(0), v.as_int(1), v.as_int(2)};
  }
};

TEST_F(LeapInfo, BuiltInTable) {
  CallResult r = info();
  EXPECT_EQ(r.result.tag_names,
            (std::vector<std::string>{"USE_FILE", "CDF_LEAPSECONDSTABLE", "LASTUPDATED", "LEAPSECONDS"}));
  EXPECT_EQ(r.result.tag("USE_FILE").type, ZEM_TYP_INT);
  EXPECT_EQ(r.result.tag("USE_FILE").as_int(), 0);
  EXPECT_EQ(r.result.tag("CDF_LEAPSECONDSTABLE").str_at(), "");
  EXPECT_EQ(last_updated(r), (std::vector<int64_t>{2017, 1, 1}));
  const Value &table = r.result.tag("LEAPSECONDS");
  EXPECT_EQ(table.type, ZEM_TYP_FLOAT64);
  // Six columns for each row with the columns varying fastest, so column k of row r is element r *
  // 6 + k. The last row starts at 41 * 6 = 246.
  EXPECT_EQ(table.dims, (std::vector<int64_t>{6, 42}));
  const double first[6] = {1960, 1, 1, 1.417818, 37300, 0.001296};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(table.as_double(k), first[k]) << k;
  const double last[6] = {2017, 1, 1, 37, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(table.as_double(41 * 6 + k), last[k]) << k;
}

// A table file is read on each call (the table is cleared after it), except while
// a current-generation file is open: clearing is idle then, and the table stays.
TEST_F(LeapInfo, TableFileSeenAfreshUnlessAFileIsOpen) {
  const std::string path = (dir_ / "leaps.txt").string();
  // The first 30 rows end at 1990-01-01, and row 31 adds 1991-01-01.
  write_table(path, 30);
  setenv("CDF_LEAPSECONDSTABLE", path.c_str(), 1);
  CallResult r = info();
  EXPECT_EQ(r.result.tag("USE_FILE").as_int(), 1);
  EXPECT_EQ(r.result.tag("CDF_LEAPSECONDSTABLE").str_at(), path);
  EXPECT_EQ(last_updated(r), (std::vector<int64_t>{1990, 1, 1}));
  EXPECT_EQ(r.result.tag("LEAPSECONDS").dims, (std::vector<int64_t>{6, 30}));
  // Same path, one row more: a table kept from the call before would still report 1990.
  write_table(path, 31);
  r = info();
  EXPECT_EQ(last_updated(r), (std::vector<int64_t>{1991, 1, 1}));
  EXPECT_EQ(r.result.tag("LEAPSECONDS").dims, (std::vector<int64_t>{6, 31}));

  // Opened while the file holds 31 rows and before it is cut back to 30, so that the table in
  // memory and the file on disk differ from here on.
  CallResult created = h().call("CDF_CREATE", {Value::str((dir_ / "open.cdf").string())});
  expect_clean(created);
  write_table(path, 30);
  r = info();
  EXPECT_EQ(last_updated(r), (std::vector<int64_t>{1991, 1, 1}));
  // A direct call has no effect either while the file is open: the 31 rows are still there.
  CDFClearLeapSecondsTable();
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 31);
  // After the close the next call must see the 30 rows on disk, which shows that the old table was
  // held by the open file and not for good.
  expect_clean(h().call("CDF_CLOSE", {created.result}));
  r = info();
  EXPECT_EQ(last_updated(r), (std::vector<int64_t>{1990, 1, 1}));
  EXPECT_EQ(r.result.tag("LEAPSECONDS").dims, (std::vector<int64_t>{6, 30}));
}

}  // namespace
}  // namespace cdfzem_test
