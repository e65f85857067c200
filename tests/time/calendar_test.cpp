// Calendar arithmetic: Julian day numbers and their inverse, the TT2000 date range and
// the fast remainder used by the EPOCH breakdowns.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "time/calendar.h"

namespace {

using cdf::Int128;

// Julian day numbers from Python: date(y, m, d).toordinal() + 1721425 (the ordinal of
// 0001-01-01 is 1, whose Julian day number is 1721426); random dates (random.seed(7)).
struct JulianCase {
  long year, month, day, julian;
};
const JulianCase kPythonJulianDays[] = {
    {5306, 3, 13, 3659108}, {792, 2, 27, 2010389},  {8780, 2, 12, 4927931},
    {9549, 1, 17, 5208777}, {3518, 1, 3, 3005985},  {7105, 7, 3, 4316291},
    {3944, 2, 18, 3161624}, {6956, 1, 27, 4261713}, {2000, 1, 1, 2451545},
    {1970, 1, 1, 2440588},
};

TEST(Calendar, JulianDayNumbersAndInverse) {
  EXPECT_EQ(static_cast<long>(cdf::JulianDayNumber(0, 1, 1)), 1721060);
  EXPECT_EQ(static_cast<long>(cdf::JulianDayNumber(2000, 0, 1)), 2451545);
  for (const JulianCase &c : kPythonJulianDays) {
    EXPECT_EQ(static_cast<long>(cdf::JulianDayNumber(c.year, c.month, c.day)), c.julian) << c.year;
    const cdf::CivilDate d = cdf::DateFromJulianDay(c.julian);
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
  }
  // Every day from 1600 to 2400 maps back to itself, one day after the one before.
  for (long j = 2305448; j < 2597642; ++j) {
    const cdf::CivilDate d = cdf::DateFromJulianDay(j);
    ASSERT_EQ(static_cast<long>(cdf::JulianDayNumber(d.year, d.month, d.day)), j);
  }
}

// The 64-bit shortcut and the 128-bit formula agree where one hands over to the other.
TEST(Calendar, WideFieldsAgreeAcrossTheNarrowLimit) {
  const long long limit = 1LL << 40;
  for (long long y : {limit - 3, limit - 1, limit, limit + 5}) {
    const Int128 j = cdf::JulianDayNumber(y, 3, 1);
    const Int128 previous = cdf::JulianDayNumber(y - 1, 3, 1);
    EXPECT_TRUE(j - previous == 365 || j - previous == 366);
    const cdf::CivilDate d = cdf::DateFromJulianDay(j);
    EXPECT_EQ(d.year, y);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 1);
  }
}

TEST(Calendar, TT2000DateRange) {
  EXPECT_TRUE(cdf::ValidateYMD(1707, 9, 22));
  EXPECT_FALSE(cdf::ValidateYMD(1707, 9, 21));
  EXPECT_TRUE(cdf::ValidateYMD(2292, 4, 11));
  EXPECT_FALSE(cdf::ValidateYMD(2292, 4, 12));
  EXPECT_FALSE(cdf::ValidateYMD(2000, -1, 1));
  EXPECT_FALSE(cdf::ValidateYMD(0, 1, 1));
  EXPECT_TRUE(cdf::IsLeapYear(2000));
  EXPECT_FALSE(cdf::IsLeapYear(1900));
  EXPECT_EQ(cdf::DateNumber(2017, 1, 1), 20170101);
  EXPECT_EQ(cdf::DateNumber(1e300, 1, 1), 0);
}

TEST(Calendar, FmodMatchesTheLibraryBitForBit) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> wide(0.0, 3.2e14);
  for (int i = 0; i < 200000; ++i) {
    const double y = (i % 3 == 0) ? 1000.0 : (i % 3 == 1 ? 60.0 : 24.0);
    double x = wide(rng);
    if (i % 4 == 0) x = std::floor(x);                      // whole milliseconds
    if (i % 4 == 1) x = std::floor(x / y) * y;              // exact multiples
    if (i % 4 == 2) x = std::nextafter(std::floor(x / y) * y, 0.0);  // just below one
    if (i % 8 == 3) x = x / 3.6e6;                          // hours with a fraction
    ASSERT_EQ(cdf::Fmod(x, y), std::fmod(x, y)) << x << " " << y;
  }
  EXPECT_EQ(cdf::Fmod(5.0, 60.0), 5.0);
  EXPECT_TRUE(std::isnan(cdf::Fmod(std::nan(""), 60.0)));
}

}  // namespace
