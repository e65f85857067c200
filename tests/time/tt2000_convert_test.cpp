// TT2000 conversions to and from EPOCH, EPOCH16 and Unix time, and the based-leap-day
// functions for values made with older leap-second tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "tests/support/time_call.h"
#include "time/tt2000_convert.h"

namespace {

using cdftest::ComputeTT2000;

// Fixture that gives the conversion tests one common leap-second table, since the expected values
// below count on every leap second up to the one before 2017-01-01.
class TT2000ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable is removed before the table is cleared, so a table loaded afterwards cannot
    // come from a file that the environment names.
    unsetenv("CDF_LEAPSECONDSTABLE");
    CDFClearLeapSecondsTable();
  }
};

// TT2000 values from ERFA (see tt2000_test.cpp) with the Unix time of the same instant:
// calendar.timegm of the clock fields, and the millisecond and microsecond parts (the
// nanoseconds above 500 raise the microsecond), from Python.
struct UnixCase {
  long long tt2000;
  long long unixSeconds;
  int msec, usec;
};
const UnixCase kUnixCases[] = {
    {-99671422744669624LL, 847056515, 71, 330},     // 1996-11-03T21:28:35.071330376
    {2879924708392920063LL, 3826652639, 208, 920},  // 2091-04-05T23:03:59.208920063
    {3404694898417455648LL, 4351422829, 233, 456},  // 2107-11-22T16:33:49.233455648
    {9059920090855785436LL, 10006648021, 671, 785}, // 2287-02-05T16:27:01.671785436
    {5449571043262057109LL, 6396298974, 78, 57},    // 2172-09-09T05:42:54.078057109
    {1972719515746869319LL, 2919447446, 562, 869},  // 2062-07-06T21:37:26.562869319
    {1506109082968645290LL, 2452837013, 784, 645},  // 2047-09-23T07:36:53.784645290
    {2873280051954884396LL, 3820007982, 770, 884},  // 2091-01-19T01:19:42.770884396
};

// Goes both ways for each row: TT2000 to seconds, then that same double back to TT2000, so the
// second check also carries the rounding of the first.
TEST_F(TT2000ConvertTest, UnixTimeOfErfaInstants) {
  for (const UnixCase &c : kUnixCases) {
    double unix = 0;
    TT2000toUnixTime(&c.tt2000, &unix, 1);
    const double expected = c.unixSeconds + c.msec * 1e-3 + c.usec * 1e-6;
    // Near 1e10 neighbouring doubles are 2^-19 s, about 1.9 microseconds, apart, so the tolerance
    // is roughly two such steps; a tighter one would fail on the 2287 row.
    EXPECT_NEAR(unix, expected, 4e-6) << c.tt2000;
    long long back = 0;
    UnixTimetoTT2000(&unix, &back, 1);
    // Back to the microsecond, within the precision of a double of about 1e10 s.
    EXPECT_NEAR(static_cast<double>(back), static_cast<double>(c.tt2000), 4000.0) << c.tt2000;
  }
}

// Unix time keeps whole microseconds: 501 ns rounds up to one, while exactly 500 ns drops to zero.
// The other way, 0.9 microseconds becomes 1 and 0.4 becomes 0.
TEST_F(TT2000ConvertTest, UnixTimeRounding) {
  const long long t[] = {ComputeTT2000(1970, 1, 1, 0, 0, 0, 0, 0, 501),
                         ComputeTT2000(1970, 1, 1, 0, 0, 0, 0, 0, 500)};
  double unix[2];
  TT2000toUnixTime(t, unix, 2);
  EXPECT_DOUBLE_EQ(unix[0], 0.000001);
  EXPECT_EQ(unix[1], 0.0);
  const double in[] = {0.0000009, 0.0000004};
  long long out[2];
  UnixTimetoTT2000(in, out, 2);
  EXPECT_EQ(out[0], ComputeTT2000(1970, 1, 1, 0, 0, 0, 0, 1, 0));
  EXPECT_EQ(out[1], ComputeTT2000(1970, 1, 1, 0, 0, 0, 0, 0, 0));
  // A count of zero must write nothing, which the 3 placed here beforehand makes visible.
  double untouched = 3;
  TT2000toUnixTime(t, &untouched, 0);
  EXPECT_EQ(untouched, 3);
}

// Before 1970 a part below one millisecond is split downward, so it stays positive.
TEST_F(TT2000ConvertTest, UnixTimeBeforeNineteenSeventy) {
  // The second is taken as the floor: -1.5 is second -2 plus half a second, hence 23:59:58.500 and
  // not 23:59:59 with a negative fraction.
  const double in[] = {-0.0000015, -1.5};
  long long out[2];
  UnixTimetoTT2000(in, out, 2);
  EXPECT_EQ(out[0], ComputeTT2000(1969, 12, 31, 23, 59, 59, 999, 998, 0));  // .9999985 -> .999998
  EXPECT_EQ(out[1], ComputeTT2000(1969, 12, 31, 23, 59, 58, 500, 0, 0));
}

TEST_F(TT2000ConvertTest, UnixTimeThatNoTT2000CanHoldIsIllegal) {
  // A TT2000 spans about 9.2e9 seconds on each side of 2000, so 1e14 seconds is far outside it,
  // and NaN and infinity name no instant. Each slot must receive the marker.
  const double in[] = {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), -1.0e14, 1.0e14};
  long long out[4];
  UnixTimetoTT2000(in, out, 4);
  for (const long long v : out) EXPECT_EQ(v, TT2000_ILLEGAL_VALUE);
}

TEST_F(TT2000ConvertTest, Epoch) {
  const long long leap = 536500868684000000LL;  // 2016-12-31T23:59:60.500
  // EPOCH has no second 60, so an instant inside the leap second comes out as the same half second
  // after the next midnight, and converting back cannot restore it.
  EXPECT_EQ(CDF_TT2000_to_UTC_EPOCH(leap), computeEPOCH(2017, 1, 1, 0, 0, 0, 500));
  EXPECT_EQ(CDF_TT2000_to_UTC_EPOCH(TT2000_FILL_VALUE), EPOCH_FILL_VALUE);
  // Pad and illegal both become 0.0, and 0.0 converts back to pad, so an illegal value does not
  // survive a trip through EPOCH.
  EXPECT_EQ(CDF_TT2000_to_UTC_EPOCH(TT2000_PAD_VALUE), 0.0);
  EXPECT_EQ(CDF_TT2000_to_UTC_EPOCH(TT2000_ILLEGAL_VALUE), 0.0);
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH(-1.0e-31), TT2000_FILL_VALUE);
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH(EPOCH_FILL_VALUE), TT2000_FILL_VALUE);
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH(0.0), TT2000_PAD_VALUE);
  // Negative zero compares equal to zero, so it must count as pad and not as a negative, illegal
  // EPOCH.
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH(-0.0), TT2000_PAD_VALUE);
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH(computeEPOCH(1700, 1, 1, 0, 0, 0, 0)), TT2000_ILLEGAL_VALUE);
  // Noon UTC is 64.184 s after the TT2000 zero: 32 s of TAI-UTC in 2000 plus the fixed 32.184 s
  // between TAI and TT.
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH(computeEPOCH(2000, 1, 1, 12, 0, 0, 0)), 64184000000LL);
  const double e = computeEPOCH(2010, 5, 6, 7, 8, 9, 123);
  EXPECT_EQ(CDF_TT2000_to_UTC_EPOCH(CDF_TT2000_from_UTC_EPOCH(e)), e);
  // A negative EPOCH lies before year 0 and NaN is no time: neither has a TT2000.
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH(-computeEPOCH(2000, 1, 1, 0, 0, 0, 0)), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH(std::nan("")), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH(EPOCH_ILLEGAL_VALUE), TT2000_ILLEGAL_VALUE);
}

TEST_F(TT2000ConvertTest, Epoch16) {
  // The result goes into the pair and the return value is a status. Starting from ones shows that
  // both elements are written.
  double pair[2] = {1, 1};
  EXPECT_EQ(CDF_TT2000_to_UTC_EPOCH16(TT2000_FILL_VALUE, pair), 0.0);
  EXPECT_EQ(pair[0], EPOCH_FILL_VALUE);
  EXPECT_EQ(pair[1], EPOCH_FILL_VALUE);
  EXPECT_EQ(CDF_TT2000_to_UTC_EPOCH16(TT2000_PAD_VALUE, pair), 0.0);
  EXPECT_EQ(pair[0], 0.0);
  const long long t = ComputeTT2000(2010, 5, 6, 7, 8, 9, 123, 456, 789);
  EXPECT_EQ(CDF_TT2000_to_UTC_EPOCH16(t, pair), 0.0);
  double expected[2];
  // The reference pair has zero picoseconds, so a TT2000 with nanoseconds fits it exactly and the
  // way back can be compared without a tolerance.
  computeEPOCH16(2010, 5, 6, 7, 8, 9, 123, 456, 789, 0, expected);
  EXPECT_EQ(pair[0], expected[0]);
  EXPECT_EQ(pair[1], expected[1]);
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH16(pair), t);
  double zero[2] = {-0.0, 0.0};
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH16(zero), TT2000_PAD_VALUE);
  double fill[2] = {-1.0e-31, -1.0e-31};
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH16(fill), TT2000_FILL_VALUE);
  // The breakdown normalises the caller's pair in place.
  double negative[2] = {-5.0, 0.0};
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH16(negative), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(negative[0], 5.0);
  EXPECT_EQ(negative[1], 0.0);
  // Negating the seconds of a real date puts it before year 0, which is refused in the same way as
  // the small negative value above.
  double before0[2] = {-expected[0], 0.0};
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH16(before0), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(CDF_TT2000_from_UTC_EPOCH16(nullptr), TT2000_ILLEGAL_VALUE);
}

TEST_F(TT2000ConvertTest, ComputeWithBasedLeapDay) {
  const long long now = ComputeTT2000(2017, 1, 1, 0, 0, 0, 0, 0, 0);
  // A table that ends at 2015-07-01 lacks the leap second before 2017-01-01, so the value is 1e9
  // ns smaller.
  EXPECT_EQ(computeTT2000withBasedLeapDay(2017, 1, 1, 0, 0, 0, 0, 0, 0, 20150701), now - 1000000000LL);
  EXPECT_EQ(computeTT2000withBasedLeapDay(2017, 1, 1, 0, 0, 0, 0, 0, 0, 20170101), now);
  EXPECT_EQ(computeTT2000withBasedLeapDay(2017, 1, 1, 0, 0, 0, 0, 0, 0, 0), now);
  // A table ending at 2012-07-01 lacks two leap seconds, those of 2015 and 2016, hence 2e9 ns. A
  // based day of 0 or the newest day changes nothing.
  EXPECT_EQ(computeTT2000withBasedLeapDay(2017, 1, 1, 0, 0, 0, 0, 0, 0, 20120701), now - 2000000000LL);
  EXPECT_EQ(computeTT2000withBasedLeapDay(2010, 1, 1, 0, 0, 0, 0, 0, 0, 20120701),
            ComputeTT2000(2010, 1, 1));
  // Month 0 makes the day a day of the year, so day 1 is January 1 and gets the same one-second
  // correction.
  EXPECT_EQ(computeTT2000withBasedLeapDay(2017, 0, 1, 0, 0, 0, 0, 0, 0, 20150701), now - 1000000000LL);
  EXPECT_EQ(computeTT2000withBasedLeapDay(2017, 1, -1, 0, 0, 0, 0, 0, 0, 20150701), TT2000_ILLEGAL_VALUE);
  // Special values pass unchanged.
  EXPECT_EQ(computeTT2000withBasedLeapDay(9999, 12, 31, 23, 59, 59, 999, 0, 0, 20150701), TT2000_FILL_VALUE);
  EXPECT_EQ(computeTT2000withBasedLeapDay(1600, 1, 1, 0, 0, 0, 0, 0, 0, 20150701), TT2000_ILLEGAL_VALUE);
}

TEST_F(TT2000ConvertTest, BreakdownWithBasedLeapDayInvertsCompute) {
  // The first two rows sit on either side of the 2016 leap second, the fourth falls on a based day
  // itself, and the last precedes all the based days, so no correction applies to it.
  const long fields[][9] = {{2017, 1, 1, 0, 0, 0, 0, 0, 0},       {2016, 12, 31, 23, 59, 59, 999, 999, 999},
                            {2020, 6, 15, 12, 30, 45, 1, 2, 3},    {2012, 7, 1, 0, 0, 0, 0, 0, 0},
                            {2013, 3, 4, 5, 6, 7, 8, 9, 10},       {1990, 5, 5, 0, 0, 0, 0, 0, 0}};
  for (const int based : {20120701, 20150701, 20170101, 19990101, 0}) {
    for (const auto &f : fields) {
      const long long v = computeTT2000withBasedLeapDay(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], based);
      long g[9];
      // The based day must be the one used to compute the value; with another one the result would
      // be off by whole seconds for dates after the older table ends.
      breakdownTT2000withBasedLeapDay(v, based, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8]);
      for (int i = 0; i < 9; ++i) EXPECT_EQ(g[i], f[i]) << based << " " << f[0] << " field " << i;
    }
  }
  long g[9];
  breakdownTT2000withBasedLeapDay(TT2000_FILL_VALUE, 20150701, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5],
                                  &g[6], &g[7], &g[8]);
  EXPECT_EQ(g[0], 9999);
  EXPECT_EQ(g[8], 999);
  // Adding the missing second to the largest value would overflow, so it has to come back
  // unchanged.
  EXPECT_EQ(cdf::TT2000FromBasedLeapDay(std::numeric_limits<long long>::max(), 20150701),
            std::numeric_limits<long long>::max());
}

}  // namespace
