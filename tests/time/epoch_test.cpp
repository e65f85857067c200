// EPOCH and EPOCH16: computation from fields (also outside their usual ranges), breakdown,
// the special values, refused input and Unix time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cdf.h"

namespace {

// NaN is unequal even to itself, so results that should be NaN are checked with std::isnan, not
// EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One calendar instant to the millisecond and its EPOCH.
struct EpochCase {
  long year, month, day, hour, minute, second, msec;
  double epoch;
};

// From Python's proleptic Gregorian calendar: (date(y, m, d).toordinal() + 365) days
// (0000-01-01 is 366 days before 0001-01-01) x 86400000 + the clock time in ms; random
// dates (random.seed(16)) between years 1 and 9999.
const EpochCase kPythonDates[] = {
    {5924, 8, 16, 9, 26, 14, 457, 186963067574457.0},
    {96, 7, 28, 21, 45, 16, 243, 3047665516243.0},
    {3645, 1, 10, 9, 52, 21, 682, 115025997141682.0},
    {2326, 12, 20, 9, 1, 50, 225, 73431997310225.0},
    {9877, 5, 1, 4, 51, 38, 683, 311698471898683.0},
    {449, 8, 15, 19, 40, 45, 303, 14188765245303.0},
    {3676, 5, 12, 8, 26, 50, 88, 116014840010088.0},
    {5699, 8, 14, 16, 41, 11, 971, 179862655271971.0},
    {9219, 5, 19, 1, 18, 5, 852, 290935502285852.0},
    {102, 9, 12, 7, 31, 9, 316, 3240804669316.0},
    {4985, 6, 15, 14, 4, 10, 716, 157325810650716.0},
    {7902, 12, 28, 0, 28, 53, 885, 249394206533885.0},
    {8054, 1, 27, 15, 44, 50, 125, 254162072690125.0},
    {7443, 10, 3, 15, 41, 1, 991, 234902216461991.0},
    {2359, 12, 8, 12, 57, 23, 33, 74472353843033.0},
    {8835, 1, 22, 20, 25, 38, 327, 278807603138327.0},
};

// The fields stand in the order of the expected lists given to ExpectFields, from year down to
// millisecond.
struct Fields7 {
  long y, m, d, h, mi, s, ms;
};

// The fields start at zero, so one that EPOCHbreakdown left unwritten would read as 0, not as a
// stray value.
Fields7 Breakdown(double epoch) {
  Fields7 f{};
  EPOCHbreakdown(epoch, &f.y, &f.m, &f.d, &f.h, &f.mi, &f.s, &f.ms);
  return f;
}

// The array reference lets callers pass a braced list. More than seven values do not compile, but
// a shorter list is filled up with zeros, so write all seven. The checks are non-fatal, so one
// failure shows each field that differs.
void ExpectFields(const Fields7 &f, const long (&e)[7]) {
  EXPECT_EQ(f.y, e[0]);
  EXPECT_EQ(f.m, e[1]);
  EXPECT_EQ(f.d, e[2]);
  EXPECT_EQ(f.h, e[3]);
  EXPECT_EQ(f.mi, e[4]);
  EXPECT_EQ(f.s, e[5]);
  EXPECT_EQ(f.ms, e[6]);
}

// Each date is checked three ways: fields to EPOCH, EPOCH back to fields, and fields to an EPOCH16
// pair that must agree with the EPOCH.
TEST(Epoch, MatchesPythonDayCount) {
  for (const EpochCase &c : kPythonDates) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(computeEPOCH(c.year, c.month, c.day, c.hour, c.minute, c.second, c.msec), c.epoch);
    ExpectFields(Breakdown(c.epoch), {c.year, c.month, c.day, c.hour, c.minute, c.second, c.msec});
    double pair[2] = {0, 0};
    EXPECT_EQ(computeEPOCH16(c.year, c.month, c.day, c.hour, c.minute, c.second, c.msec, 1, 2, 3,
                             pair),
              0.0);
    // The first half holds whole seconds from year 0, so the milliseconds must be added back. For
    // the year 96 row, 3047665516 x 1000 + 243 = 3047665516243.
    EXPECT_EQ(pair[0] * 1000 + c.msec, c.epoch);
    // The second half counts picoseconds: 1 microsecond is 1000000, 2 nanoseconds are 2000, and 3
    // picoseconds complete 1002003 on top of the milliseconds.
    EXPECT_EQ(pair[1], c.msec * 1e9 + 1002003);
  }
}

TEST(Epoch, KnownValuesAndSpecialValues) {
  // 1970-01-01 is day 719528 from 0000-01-01, and 719528 x 86400000 = 62167219200000.
  EXPECT_EQ(computeEPOCH(1970, 1, 1, 0, 0, 0, 0), 62167219200000.0);
  EXPECT_EQ(computeEPOCH(0, 1, 1, 0, 0, 0, 0), 0.0);
  // The last millisecond of year 9999 is reserved for the fill value, so the largest ordinary
  // EPOCH ends in 998.
  EXPECT_EQ(computeEPOCH(9999, 12, 31, 23, 59, 59, 999), EPOCH_FILL_VALUE);
  EXPECT_EQ(computeEPOCH(9999, 12, 31, 23, 59, 59, 998), 315569519999998.0);
  EXPECT_EQ(computeEPOCH(-1, 1, 1, 0, 0, 0, 0), EPOCH_ILLEGAL_VALUE);
  // One hour before the start of year 0 gives a negative total, which is refused just like a
  // negative year.
  EXPECT_EQ(computeEPOCH(0, 1, 1, -1, 0, 0, 0), EPOCH_ILLEGAL_VALUE);
}

// Fields outside their usual ranges, against Python's day count where a date results
// (2000-02-29 is day 730544, 2001-01-01 day 730851, 1999-12-01 day 730454).
TEST(Epoch, FieldsOutsideTheirRanges) {
  const double day = 86400000.0;
  // With month 0 the day counts from the start of the year: 31 days of January and 29 of February
  // make day 60 the 29th of February 2000.
  EXPECT_EQ(computeEPOCH(2000, 0, 60, 0, 0, 0, 0), 730544 * day);
  EXPECT_EQ(computeEPOCH(2000, 1, 32, 0, 0, 0, 0), computeEPOCH(2000, 2, 1, 0, 0, 0, 0));
  EXPECT_EQ(computeEPOCH(2000, 13, 1, 0, 0, 0, 0), 730851 * day);
  // Month -1 is December of the year before, so the result is 31 days ahead of 2000-01-01 (day
  // 730485).
  EXPECT_EQ(computeEPOCH(2000, -1, 1, 0, 0, 0, 0), 730454 * day);
  // Day 0 is the last day of the month before, here 29 February of a leap year.
  EXPECT_EQ(computeEPOCH(2000, 3, 0, 0, 0, 0, 0), 730544 * day);
  EXPECT_EQ(computeEPOCH(2000, 1, 1, 25, 0, 0, 0), computeEPOCH(2000, 1, 2, 1, 0, 0, 0));
  // A negative hour is accepted here because the total stays positive: 2 January less 24 hours
  // plus 1000 ms is one second into 1 January.
  EXPECT_EQ(computeEPOCH(2000, 1, 2, -24, 0, 0, 1000), computeEPOCH(2000, 1, 1, 0, 0, 1, 0));
}

// Months of 14 and more are carried into the year before the day number is formed.
TEST(Epoch, LargeMonthsAreCarriedIntoTheYear) {
  // Month 14 is 12 + 2, February of the next year. The following lines take both sides of a year's
  // end: 24 is still December 2001, while 25 is January 2002.
  EXPECT_EQ(computeEPOCH(2000, 14, 1, 0, 0, 0, 0), computeEPOCH(2001, 2, 1, 0, 0, 0, 0));
  EXPECT_EQ(computeEPOCH(2000, 24, 31, 0, 0, 0, 0), computeEPOCH(2001, 12, 31, 0, 0, 0, 0));
  EXPECT_EQ(computeEPOCH(2000, 25, 1, 0, 0, 0, 0), computeEPOCH(2002, 1, 1, 0, 0, 0, 0));
  // 1203 months are 100 years and 3 months, so 1999 becomes March 2099.
  EXPECT_EQ(computeEPOCH(1999, 12 * 100 + 3, 1, 0, 0, 0, 0), computeEPOCH(2099, 3, 1, 0, 0, 0, 0));
  double a[2], b[2];
  // 38 is 3 x 12 + 2, so EPOCH16 must carry three years, just as computeEPOCH does.
  computeEPOCH16(2000, 38, 5, 0, 0, 0, 0, 0, 0, 0, a);
  computeEPOCH16(2003, 2, 5, 0, 0, 0, 0, 0, 0, 0, b);
  EXPECT_EQ(a[0], b[0]);
}

// Fields so large that the day count overflows give the illegal value.
TEST(Epoch, OverflowingDayCountsAreRefused) {
  const long big = 30000000000000000L;  // 3e16: 367 x year passes 2^63
  const long max = std::numeric_limits<long>::max();
  EXPECT_EQ(computeEPOCH(big, 1, 1, 0, 0, 0, 0), EPOCH_ILLEGAL_VALUE);
  EXPECT_EQ(computeEPOCH(2000, max, 1, 0, 0, 0, 0), EPOCH_ILLEGAL_VALUE);
  // Month 0 takes the day as a day of the year, and that route must refuse the huge year too.
  EXPECT_EQ(computeEPOCH(big, 0, 1, 0, 0, 0, 0), EPOCH_ILLEGAL_VALUE);
  EXPECT_EQ(computeEPOCH(2000, 1, max, 0, 0, 0, 0), EPOCH_ILLEGAL_VALUE);
  // The sevens are markers: a refused call must leave the caller's pair as it was.
  double pair[2] = {7, 7};
  EXPECT_EQ(computeEPOCH16(max, 1, 1, 0, 0, 0, 0, 0, 0, 0, pair), EPOCH_ILLEGAL_VALUE);
  EXPECT_EQ(pair[0], 7);
  // Large but countable days still give a value.
  EXPECT_GT(computeEPOCH(2000, 1, 1L << 40, 0, 0, 0, 0), 0.0);
}

TEST(Epoch, BreakdownOfSpecialAndOddValues) {
  // Negative zero compares equal to 0.0, yet it breaks down to zeros throughout, even month and
  // day, whereas 0.0 is 1 January of year 0.
  ExpectFields(Breakdown(-0.0), {0, 0, 0, 0, 0, 0, 0});
  ExpectFields(Breakdown(0.0), {0, 1, 1, 0, 0, 0, 0});
  // The sign of an ordinary negative value is dropped, so this is the same instant as its positive
  // twin.
  ExpectFields(Breakdown(-62167219200000.0), {1970, 1, 1, 0, 0, 0, 0});
  // Values past the range are clamped to the last ordinary millisecond, 998. The fill fields end
  // in 999, which keeps the two apart.
  ExpectFields(Breakdown(1.0e300), {9999, 12, 31, 23, 59, 59, 998});
  // -1.0 is an exception to the dropped sign: it gives the fill fields, not one millisecond into
  // year 0.
  ExpectFields(Breakdown(-1.0), {9999, 12, 31, 23, 59, 59, 999});
  ExpectFields(Breakdown(EPOCH_FILL_VALUE), {9999, 12, 31, 23, 59, 59, 999});
  // Non-finite values give the fill fields.
  for (const double v : {kNaN, kInf, -kInf}) ExpectFields(Breakdown(v), {9999, 12, 31, 23, 59, 59, 999});
}

TEST(Epoch16, ComputeAndNormalise) {
  double pair[2] = {0, 0};
  EXPECT_EQ(computeEPOCH16(2000, 1, 1, 0, 0, 0, 0, 0, 0, 1000, pair), 0.0);
  // 2000-01-01 is day 730485, and 730485 x 86400 = 63113904000 seconds.
  EXPECT_EQ(pair[0], 63113904000.0);
  EXPECT_EQ(pair[1], 1000.0);
  // A total of -1 second returns the fill value, yet the pair is still written, unlike the refusal
  // of a negative year below.
  EXPECT_EQ(computeEPOCH16(0, 1, 1, 0, 0, -1, 0, 0, 0, 0, pair), EPOCH_FILL_VALUE);
  EXPECT_EQ(pair[0], -1.0);
  EXPECT_EQ(pair[1], 0.0);
  // All fields at their last value return 0.0 as a success; the fill value goes into both halves
  // of the pair instead.
  EXPECT_EQ(computeEPOCH16(9999, 12, 31, 23, 59, 59, 999, 999, 999, 999, pair), 0.0);
  EXPECT_EQ(pair[0], EPOCH_FILL_VALUE);
  EXPECT_EQ(pair[1], EPOCH_FILL_VALUE);
  // Sub-second fields past their range carry into the seconds, negative ones borrow.
  EXPECT_EQ(computeEPOCH16(2000, 1, 1, 0, 0, 0, 2500, 0, 0, 0, pair), 0.0);
  // 2500 ms carry 2 seconds and leave 500 ms, which is 5e11 picoseconds.
  EXPECT_EQ(pair[0], 63113904002.0);
  EXPECT_EQ(pair[1], 5e11);
  EXPECT_EQ(computeEPOCH16(2000, 1, 1, 0, 0, 0, 0, 0, 0, -1, pair), 0.0);
  // One picosecond below zero borrows a whole second: 10^12 - 1 = 999999999999 remain.
  EXPECT_EQ(pair[0], 63113903999.0);
  EXPECT_EQ(pair[1], 999999999999.0);
  double untouched[2] = {3, 4};
  EXPECT_EQ(computeEPOCH16(-1, 1, 1, 0, 0, 0, 0, 0, 0, 0, untouched), EPOCH_ILLEGAL_VALUE);
  EXPECT_EQ(untouched[0], 3);
  EXPECT_EQ(computeEPOCH16(2000, 1, 1, 0, 0, 0, 0, 0, 0, 0, nullptr), EPOCH_ILLEGAL_VALUE);
}

TEST(Epoch16, BreakdownClampsAndNormalisesInPlace) {
  // Every call of the lambda overwrites these ten fields, so they must be checked before the next
  // breakdown.
  long f[10];
  auto breakdown = [&f](double *pair) {
    EPOCH16breakdown(pair, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9]);
  };
  // Both signs are dropped, and the caller's pair is changed to match: 5 seconds and 7 picoseconds
  // into year 0.
  double a[2] = {-5.0, -7.0};
  breakdown(a);
  EXPECT_EQ(a[0], 5.0);
  EXPECT_EQ(a[1], 7.0);
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(f[1], 1);
  EXPECT_EQ(f[2], 1);
  EXPECT_EQ(f[5], 5);
  EXPECT_EQ(f[9], 7);
  // Each half is clamped on its own, the picoseconds to 999999999998, one short of the last value.
  double b[2] = {1.0e20, 5.0e12};
  breakdown(b);
  EXPECT_EQ(b[0], 315569519999.0);
  EXPECT_EQ(b[1], 999999999998.0);
  const long fill[10] = {9999, 12, 31, 23, 59, 59, 999, 999, 999, 999};
  double c[2] = {EPOCH_FILL_VALUE, EPOCH_FILL_VALUE};
  breakdown(c);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f[i], fill[i]);
  // 3661 seconds are 1 hour, 1 minute and 1 second; the picoseconds split in groups of three
  // digits into 123, 456, 789 and 12.
  double d[2] = {63113904000.0 + 3661, 123456789012.0};
  breakdown(d);
  const long expected[10] = {2000, 1, 1, 1, 1, 1, 123, 456, 789, 12};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f[i], expected[i]);
  // A non-finite half gives the fill fields and leaves the pair as it was.
  double e[2] = {kNaN, 0.0};
  breakdown(e);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f[i], fill[i]);
  EXPECT_TRUE(std::isnan(e[0]));
  // One non-finite half is enough for the fill fields, even when the seconds are ordinary.
  double g[2] = {1.0, kInf};
  breakdown(g);
  EXPECT_EQ(f[0], 9999);
  EXPECT_EQ(g[0], 1.0);
}

TEST(UnixTime, EpochConversions) {
  const double unix[] = {0.0, 0.0015, 0.0016, -0.0015, 1.0e9, kNaN};
  double epoch[6], back[6];
  UnixTimetoEPOCH(unix, epoch, 6);
  EXPECT_EQ(epoch[0], 62167219200000.0);
  EXPECT_EQ(epoch[1], 62167219200001.0);  // a half millisecond is not raised
  EXPECT_EQ(epoch[2], 62167219200002.0);
  // 1.5 ms before 1970 becomes 1 ms before it, so halves go toward zero on both sides.
  EXPECT_EQ(epoch[3], 62167219199999.0);
  EXPECT_EQ(epoch[4], 62167219200000.0 + 1.0e12);
  EXPECT_TRUE(std::isnan(epoch[5]));
  EPOCHtoUnixTime(epoch, back, 6);
  EXPECT_EQ(back[0], 0.0);
  EXPECT_EQ(back[4], 1.0e9);
  // The 1.6 ms input was rounded to 2 ms on the way in, so the round trip gives 0.002 and not the
  // original.
  EXPECT_DOUBLE_EQ(back[2], 0.002);
  // Counts of zero or below write nothing.
  double untouched = 5;
  // The target is a single double, so a conversion that ignored the count would overwrite it.
  UnixTimetoEPOCH(unix, &untouched, 0);
  EPOCHtoUnixTime(epoch, &untouched, -3);
  EXPECT_EQ(untouched, 5);
}

TEST(UnixTime, Epoch16Conversions) {
  const double unix[] = {0.0, 1.25, 0.0000015, 0.0000016, kNaN};
  double pairs[10];
  // The count is in instants, not doubles: instant i fills pairs[2 * i] with seconds and pairs[2 *
  // i + 1] with picoseconds.
  UnixTimetoEPOCH16(unix, pairs, 5);
  EXPECT_EQ(pairs[0], 62167219200.0);
  EXPECT_EQ(pairs[1], 0.0);
  EXPECT_EQ(pairs[2], 62167219201.0);
  EXPECT_EQ(pairs[3], 0.25e12);
  EXPECT_EQ(pairs[5], 1.0e6);  // 1.5 microseconds: the half is not raised
  EXPECT_EQ(pairs[7], 2.0e6);
  EXPECT_TRUE(std::isnan(pairs[8]) && std::isnan(pairs[9]));
  double unixBack[5];
  EPOCH16toUnixTime(pairs, unixBack, 5);
  EXPECT_EQ(unixBack[0], 0.0);
  EXPECT_EQ(unixBack[1], 1.25);
  EXPECT_TRUE(std::isnan(unixBack[4]));
  const double withNaN[2] = {62167219200.0, kNaN};
  // NaN in the picoseconds alone must also make the Unix time NaN.
  EPOCH16toUnixTime(withNaN, unixBack, 1);
  EXPECT_TRUE(std::isnan(unixBack[0]));
}

// Before 1970 the picosecond part is carried as computeEPOCH16 does, so it is never
// negative: -0.25 s is 1969-12-31T23:59:59.750.
TEST(UnixTime, Epoch16BeforeNineteenSeventyIsNormalised) {
  const double unix[] = {-0.25, -1.0};
  double pairs[4];
  UnixTimetoEPOCH16(unix, pairs, 2);
  EXPECT_EQ(pairs[0], 62167219199.0);
  // -0.25 s borrows one second, which leaves 0.75 s or 0.75e12 picoseconds.
  EXPECT_EQ(pairs[1], 0.75e12);
  EXPECT_EQ(pairs[2], 62167219199.0);
  // A whole second needs no borrow, so the picoseconds are 0 and not 10^12.
  EXPECT_EQ(pairs[3], 0.0);
  double back[2];
  EPOCH16toUnixTime(pairs, back, 2);
  // Quarters and whole seconds are exact in binary, so the round trip can be compared for
  // equality.
  EXPECT_EQ(back[0], -0.25);
  EXPECT_EQ(back[1], -1.0);
}

}  // namespace
