// TT2000 computation and breakdown: the end-marker protocol, fraction spreading,
// leap-aware roll-over, the special values, the drift era and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "tests/support/time_call.h"
#include "time/tt2000.h"

namespace {

using cdftest::BreakdownTT2000;
using cdftest::BreakdownTT2000All;
using cdftest::ComputeTT2000;

// Every test uses the built-in leap-second table.
class TT2000Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable must be gone before the table is cleared; otherwise a reload could pick up a
    // file named by the environment and shift the expected values by whole seconds.
    unsetenv("CDF_LEAPSECONDSTABLE");
    CDFClearLeapSecondsTable();
  }
};

// One UTC instant and its TT2000 value.
struct Instant {
  // The second runs to 60 in the leap-second rows.
  int year, month, day, hour, minute, second;
  // This holds the whole fraction of the second, from 0 to 999999999, not just the part below a
  // microsecond.
  long nanosecond;
  long long tt2000;
};

// From ERFA (Debian python3-erfa, run with /usr/bin/python3): dtf2d('UTC', y, m, d, h, mi,
// s) -> utctai -> taitt, then ((tt1 - 2451545) + tt2) x 86400e9 in exact fractions
// (fractions.Fraction of the two doubles), rounded, plus the nanoseconds. The instants are
// random (random.seed(20261221)) between 1972 and 2291.
const Instant kErfaInstants[] = {
    {1996, 11, 3, 21, 28, 35, 71330376, -99671422744669624LL},
    {2091, 4, 5, 23, 3, 59, 208920063, 2879924708392920063LL},
    {2107, 11, 22, 16, 33, 49, 233455648, 3404694898417455648LL},
    {2287, 2, 5, 16, 27, 1, 671785436, 9059920090855785436LL},
    {2172, 9, 9, 5, 42, 54, 78057109, 5449571043262057109LL},
    {2062, 7, 6, 21, 37, 26, 562869319, 1972719515746869319LL},
    {2047, 9, 23, 7, 36, 53, 784645290, 1506109082968645290LL},
    {2091, 1, 19, 1, 19, 42, 770884396, 2873280051954884396LL},
    {2056, 2, 21, 7, 51, 51, 335757844, 1771617180519757844LL},
    {2048, 10, 22, 9, 9, 6, 87213887, 1540242615271213887LL},
    {2226, 8, 27, 23, 16, 51, 402234609, 7152491880586234609LL},
    {2113, 11, 27, 9, 11, 45, 876981283, 3594489175060981283LL},
    {2291, 12, 10, 22, 24, 56, 448841041, 9212783165632841041LL},
    {2249, 10, 16, 19, 51, 11, 731194970, 7882645940915194970LL},
    {2060, 7, 13, 17, 40, 35, 101071884, 1910238104285071884LL},
    {1997, 2, 22, 20, 26, 17, 68212856, -90084760747787144LL},
    {2277, 9, 29, 20, 4, 35, 604139832, 8764790744788139832LL},
    {2201, 12, 7, 23, 27, 8, 167422474, 6372386897351422474LL},
    {1990, 5, 3, 22, 44, 57, 937934445, -304953244878065555LL},
    {2086, 1, 24, 15, 15, 19, 718792833, 2715995788902792833LL},
    {2160, 5, 30, 3, 32, 40, 846230698, 5062059230030230698LL},
    {2065, 1, 28, 18, 54, 33, 757042822, 2053666542941042822LL},
    {2064, 2, 9, 19, 37, 36, 898258829, 2023083526082258829LL},
    {2028, 12, 28, 5, 12, 3, 90888556, 914865192274888556LL},
    {2188, 7, 4, 2, 36, 4, 380508807, 5948692633564508807LL},
    {2080, 1, 5, 18, 58, 40, 202260761, 2524978789386260761LL},
    {2110, 4, 27, 6, 24, 27, 697356639, 3481295136881356639LL},
    {2229, 6, 24, 0, 15, 33, 223352018, 7241573802407352018LL},
    {2169, 9, 17, 14, 59, 49, 393960516, 5355601258577960516LL},
    {2115, 7, 29, 1, 18, 59, 872665308, 3647078409056665308LL},
    {2091, 3, 3, 1, 58, 49, 56886897, 2876997598240886897LL},
    {2035, 2, 23, 1, 46, 29, 415391834, 1109080058599391834LL},
    {2176, 5, 24, 12, 55, 42, 436196401, 5566496211620196401LL},
    {2016, 8, 18, 15, 8, 38, 260516423, 524804986444516423LL},
    {2019, 9, 24, 0, 10, 11, 947664281, 622555881131664281LL},
    {2016, 10, 24, 19, 10, 51, 317896900, 530608319501896900LL},
    {1982, 12, 11, 21, 26, 45, 361330003, -538237941454669997LL},
    {1996, 9, 19, 23, 43, 51, 784239458, -103551306031760542LL},
    {2189, 10, 16, 19, 9, 29, 918092010, 5989273839102092010LL},
    {2114, 6, 28, 17, 48, 33, 59910358, 3612923382243910358LL},
};

// Also from ERFA as above: around every leap second from 1972-06-30 to 2016-12-31, the
// instants 23:59:59, 23:59:60, 23:59:60.999999999 and 00:00:00 of the next day.
const Instant kErfaLeapWindows[] = {
    {1972, 6, 30, 23, 59, 59, 0, -867931158816000000LL},
    {1972, 6, 30, 23, 59, 60, 0, -867931157816000000LL},
    {1972, 6, 30, 23, 59, 60, 999999999, -867931156816000001LL},
    {1972, 7, 1, 0, 0, 0, 0, -867931156816000000LL},
    {1972, 12, 31, 23, 59, 59, 0, -852033557816000000LL},
    {1972, 12, 31, 23, 59, 60, 0, -852033556816000000LL},
    {1972, 12, 31, 23, 59, 60, 999999999, -852033555816000001LL},
    {1973, 1, 1, 0, 0, 0, 0, -852033555816000000LL},
    {1973, 12, 31, 23, 59, 59, 0, -820497556816000000LL},
    {1973, 12, 31, 23, 59, 60, 0, -820497555816000000LL},
    {1973, 12, 31, 23, 59, 60, 999999999, -820497554816000001LL},
    {1974, 1, 1, 0, 0, 0, 0, -820497554816000000LL},
    {1974, 12, 31, 23, 59, 59, 0, -788961555816000000LL},
    {1974, 12, 31, 23, 59, 60, 0, -788961554816000000LL},
    {1974, 12, 31, 23, 59, 60, 999999999, -788961553816000001LL},
    {1975, 1, 1, 0, 0, 0, 0, -788961553816000000LL},
    {1975, 12, 31, 23, 59, 59, 0, -757425554816000000LL},
    {1975, 12, 31, 23, 59, 60, 0, -757425553816000000LL},
    {1975, 12, 31, 23, 59, 60, 999999999, -757425552816000001LL},
    {1976, 1, 1, 0, 0, 0, 0, -757425552816000000LL},
    {1976, 12, 31, 23, 59, 59, 0, -725803153816000000LL},
    {1976, 12, 31, 23, 59, 60, 0, -725803152816000000LL},
    {1976, 12, 31, 23, 59, 60, 999999999, -725803151816000001LL},
    {1977, 1, 1, 0, 0, 0, 0, -725803151816000000LL},
    {1977, 12, 31, 23, 59, 59, 0, -694267152816000000LL},
    {1977, 12, 31, 23, 59, 60, 0, -694267151816000000LL},
    {1977, 12, 31, 23, 59, 60, 999999999, -694267150816000001LL},
    {1978, 1, 1, 0, 0, 0, 0, -694267150816000000LL},
    {1978, 12, 31, 23, 59, 59, 0, -662731151816000000LL},
    {1978, 12, 31, 23, 59, 60, 0, -662731150816000000LL},
    {1978, 12, 31, 23, 59, 60, 999999999, -662731149816000001LL},
    {1979, 1, 1, 0, 0, 0, 0, -662731149816000000LL},
    {1979, 12, 31, 23, 59, 59, 0, -631195150816000000LL},
    {1979, 12, 31, 23, 59, 60, 0, -631195149816000000LL},
    {1979, 12, 31, 23, 59, 60, 999999999, -631195148816000001LL},
    {1980, 1, 1, 0, 0, 0, 0, -631195148816000000LL},
    {1981, 6, 30, 23, 59, 59, 0, -583934349816000000LL},
    {1981, 6, 30, 23, 59, 60, 0, -583934348816000000LL},
    {1981, 6, 30, 23, 59, 60, 999999999, -583934347816000001LL},
    {1981, 7, 1, 0, 0, 0, 0, -583934347816000000LL},
    {1982, 6, 30, 23, 59, 59, 0, -552398348816000000LL},
    {1982, 6, 30, 23, 59, 60, 0, -552398347816000000LL},
    {1982, 6, 30, 23, 59, 60, 999999999, -552398346816000001LL},
    {1982, 7, 1, 0, 0, 0, 0, -552398346816000000LL},
    {1983, 6, 30, 23, 59, 59, 0, -520862347816000000LL},
    {1983, 6, 30, 23, 59, 60, 0, -520862346816000000LL},
    {1983, 6, 30, 23, 59, 60, 999999999, -520862345816000001LL},
    {1983, 7, 1, 0, 0, 0, 0, -520862345816000000LL},
    {1985, 6, 30, 23, 59, 59, 0, -457703946816000000LL},
    {1985, 6, 30, 23, 59, 60, 0, -457703945816000000LL},
    {1985, 6, 30, 23, 59, 60, 999999999, -457703944816000001LL},
    {1985, 7, 1, 0, 0, 0, 0, -457703944816000000LL},
    {1987, 12, 31, 23, 59, 59, 0, -378734345816000000LL},
    {1987, 12, 31, 23, 59, 60, 0, -378734344816000000LL},
    {1987, 12, 31, 23, 59, 60, 999999999, -378734343816000001LL},
    {1988, 1, 1, 0, 0, 0, 0, -378734343816000000LL},
    {1989, 12, 31, 23, 59, 59, 0, -315575944816000000LL},
    {1989, 12, 31, 23, 59, 60, 0, -315575943816000000LL},
    {1989, 12, 31, 23, 59, 60, 999999999, -315575942816000001LL},
    {1990, 1, 1, 0, 0, 0, 0, -315575942816000000LL},
    {1990, 12, 31, 23, 59, 59, 0, -284039943816000000LL},
    {1990, 12, 31, 23, 59, 60, 0, -284039942816000000LL},
    {1990, 12, 31, 23, 59, 60, 999999999, -284039941816000001LL},
    {1991, 1, 1, 0, 0, 0, 0, -284039941816000000LL},
    {1992, 6, 30, 23, 59, 59, 0, -236779142816000000LL},
    {1992, 6, 30, 23, 59, 60, 0, -236779141816000000LL},
    {1992, 6, 30, 23, 59, 60, 999999999, -236779140816000001LL},
    {1992, 7, 1, 0, 0, 0, 0, -236779140816000000LL},
    {1993, 6, 30, 23, 59, 59, 0, -205243141816000000LL},
    {1993, 6, 30, 23, 59, 60, 0, -205243140816000000LL},
    {1993, 6, 30, 23, 59, 60, 999999999, -205243139816000001LL},
    {1993, 7, 1, 0, 0, 0, 0, -205243139816000000LL},
    {1994, 6, 30, 23, 59, 59, 0, -173707140816000000LL},
    {1994, 6, 30, 23, 59, 60, 0, -173707139816000000LL},
    {1994, 6, 30, 23, 59, 60, 999999999, -173707138816000001LL},
    {1994, 7, 1, 0, 0, 0, 0, -173707138816000000LL},
    {1995, 12, 31, 23, 59, 59, 0, -126273539816000000LL},
    {1995, 12, 31, 23, 59, 60, 0, -126273538816000000LL},
    {1995, 12, 31, 23, 59, 60, 999999999, -126273537816000001LL},
    {1996, 1, 1, 0, 0, 0, 0, -126273537816000000LL},
    {1997, 6, 30, 23, 59, 59, 0, -79012738816000000LL},
    {1997, 6, 30, 23, 59, 60, 0, -79012737816000000LL},
    {1997, 6, 30, 23, 59, 60, 999999999, -79012736816000001LL},
    {1997, 7, 1, 0, 0, 0, 0, -79012736816000000LL},
    {1998, 12, 31, 23, 59, 59, 0, -31579137816000000LL},
    {1998, 12, 31, 23, 59, 60, 0, -31579136816000000LL},
    {1998, 12, 31, 23, 59, 60, 999999999, -31579135816000001LL},
    {1999, 1, 1, 0, 0, 0, 0, -31579135816000000LL},
    {2005, 12, 31, 23, 59, 59, 0, 189345663184000000LL},
    {2005, 12, 31, 23, 59, 60, 0, 189345664184000000LL},
    {2005, 12, 31, 23, 59, 60, 999999999, 189345665183999999LL},
    {2006, 1, 1, 0, 0, 0, 0, 189345665184000000LL},
    {2008, 12, 31, 23, 59, 59, 0, 284040064184000000LL},
    {2008, 12, 31, 23, 59, 60, 0, 284040065184000000LL},
    {2008, 12, 31, 23, 59, 60, 999999999, 284040066183999999LL},
    {2009, 1, 1, 0, 0, 0, 0, 284040066184000000LL},
    {2012, 6, 30, 23, 59, 59, 0, 394372865184000000LL},
    {2012, 6, 30, 23, 59, 60, 0, 394372866184000000LL},
    {2012, 6, 30, 23, 59, 60, 999999999, 394372867183999999LL},
    {2012, 7, 1, 0, 0, 0, 0, 394372867184000000LL},
    {2015, 6, 30, 23, 59, 59, 0, 488980866184000000LL},
    {2015, 6, 30, 23, 59, 60, 0, 488980867184000000LL},
    {2015, 6, 30, 23, 59, 60, 999999999, 488980868183999999LL},
    {2015, 7, 1, 0, 0, 0, 0, 488980868184000000LL},
    {2016, 12, 31, 23, 59, 59, 0, 536500867184000000LL},
    {2016, 12, 31, 23, 59, 60, 0, 536500868184000000LL},
    {2016, 12, 31, 23, 59, 60, 999999999, 536500869183999999LL},
    {2017, 1, 1, 0, 0, 0, 0, 536500869184000000LL},
};

// The drift era: (days from 2000-01-01 by Python's datetime) x 86400e9 + the clock time +
// int(erfa.dat(y, m, d, 0.5) x 1e9) - 43167816000000, that is TAI-UTC as ERFA gives it at
// the noon of the date. The row dates of 1960-1968, the last second of 1971, and random
// instants (random.seed(1965)).
const Instant kErfaDriftEra[] = {
    {1960, 1, 1, 0, 0, 0, 0, -1262347166871870000LL},
    {1961, 1, 1, 0, 0, 0, 0, -1230724766392534000LL},
    {1961, 8, 1, 0, 0, 0, 0, -1212407966167782000LL},
    {1962, 1, 1, 0, 0, 0, 0, -1199188765969580400LL},
    {1963, 11, 1, 0, 0, 0, 0, -1141387165118159600LL},
    {1964, 1, 1, 0, 0, 0, 0, -1136116765049558000LL},
    {1964, 4, 1, 0, 0, 0, 0, -1128254364831622000LL},
    {1964, 9, 1, 0, 0, 0, 0, -1115035164533334000LL},
    {1965, 1, 1, 0, 0, 0, 0, -1104494364275222000LL},
    {1965, 3, 1, 0, 0, 0, 0, -1099396764098758000LL},
    {1965, 7, 1, 0, 0, 0, 0, -1088855963840646000LL},
    {1965, 9, 1, 0, 0, 0, 0, -1083499163660294001LL},
    {1966, 1, 1, 0, 0, 0, 0, -1072958363501534000LL},
    {1968, 2, 1, 0, 0, 0, 0, -1007207961629022000LL},
    {1971, 12, 31, 23, 59, 59, 0, -883655958925054000LL},
    {1970, 12, 11, 11, 47, 56, 611778346, -916963882311195655LL},
    {1968, 3, 19, 2, 33, 23, 161180003, -1003137958346017997LL},
    {1967, 5, 7, 6, 52, 7, 551931690, -1030511234676930310LL},
    {1964, 12, 6, 16, 50, 17, 101774936, -1106680147307143064LL},
    {1961, 4, 6, 22, 20, 2, 62367531, -1222436364207046469LL},
    {1969, 10, 13, 6, 3, 8, 382150641, -953618171639831360LL},
    {1969, 6, 6, 13, 43, 25, 54481515, -964736155301868485LL},
    {1964, 12, 25, 3, 3, 29, 132823169, -1105088155251470832LL},
    {1970, 2, 14, 19, 45, 9, 957572493, -942855249743001508LL},
    {1964, 5, 13, 17, 42, 31, 633119371, -1124561813144070629LL},
    {1962, 6, 27, 3, 21, 30, 232888537, -1183883875537885463LL},
    {1966, 12, 11, 4, 10, 11, 20957563, -1043221751588928437LL},
    {1966, 11, 10, 1, 35, 4, 307539517, -1045909458382698483LL},
    {1966, 10, 16, 21, 52, 10, 342542198, -1047996432412495802LL},
    {1966, 5, 2, 23, 54, 18, 186363633, -1062417905001538367LL},
    {1966, 6, 14, 15, 58, 40, 830817317, -1058731242245628683LL},
};

// Passes the whole fraction as nanoseconds with zero milliseconds and microseconds, so the
// carrying of large nanosecond counts is used in each ERFA comparison. For the first row, 71330376
// ns stands for 71 ms, 330 us and 376 ns.
long long Compute9(const Instant &t) {
  return ComputeTT2000(t.year, t.month, t.day, t.hour, t.minute, t.second, 0, 0, t.nanosecond);
}

void ExpectFields(const Instant &t, const cdftest::TT2000Fields &f) {
  EXPECT_EQ(f.year, t.year);
  EXPECT_EQ(f.month, t.month);
  EXPECT_EQ(f.day, t.day);
  EXPECT_EQ(f.hour, t.hour);
  EXPECT_EQ(f.minute, t.minute);
  EXPECT_EQ(f.second, t.second);
  // The three parts are joined again to match the single field of the table: 71 * 1000000 + 330 *
  // 1000 + 376 = 71330376. The sum stays below 1e9, so doubles hold it exactly.
  EXPECT_EQ(f.msec * 1000000 + f.usec * 1000 + f.nsec, static_cast<double>(t.nanosecond));
}

// Each row is checked in both directions against the table and not against the other function, so
// an error shared by computation and breakdown cannot cancel out.
TEST_F(TT2000Test, MatchesErfaForRandomInstants) {
  for (const Instant &t : kErfaInstants) {
    SCOPED_TRACE(testing::Message() << t.year << "-" << t.month << "-" << t.day);
    // The comparison is exact to the nanosecond. A value near 9e18 is beyond what a double can
    // hold exactly, so the sum has to be made in integers.
    EXPECT_EQ(Compute9(t), t.tt2000);
    ExpectFields(t, BreakdownTT2000All(t.tt2000));
  }
}

// Within a window the values rise by 1e9 from second 59 to second 60 and by another 1e9 to the
// next midnight; in 1972 they end in 158816, 157816 and 156816 million. A missing leap second
// would make two of these instants equal.
TEST_F(TT2000Test, MatchesErfaAroundEveryLeapSecond) {
  for (const Instant &t : kErfaLeapWindows) {
    SCOPED_TRACE(testing::Message() << t.year << "-" << t.month << "-" << t.day << " "
                                    << t.second << "." << t.nanosecond);
    EXPECT_EQ(Compute9(t), t.tt2000);
    // The breakdown has to keep 23:59:60.999999999 on the old day and move to the next date one
    // nanosecond later.
    ExpectFields(t, BreakdownTT2000All(t.tt2000));
  }
}

// Here TAI-UTC is not a whole number of seconds and changes from date to date. The expected values
// use one offset for the whole date, so an offset worked out from the time of day would miss them
// by some nanoseconds.
TEST_F(TT2000Test, MatchesErfaInTheDriftEra) {
  for (const Instant &t : kErfaDriftEra) {
    SCOPED_TRACE(testing::Message() << t.year << "-" << t.month << "-" << t.day);
    EXPECT_EQ(Compute9(t), t.tt2000);
    // The breakdown faces a circle in this era: the date is needed to find the offset, and the
    // offset to find the date. Rows at midnight, such as 1968-02-01, show an offset taken from the
    // wrong day.
    ExpectFields(t, BreakdownTT2000All(t.tt2000));
  }
}

TEST_F(TT2000Test, KnownValues) {
  // The 64.184 s are 32 s of TAI-UTC plus 32.184 s from TAI to TT.
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 12, 0, 0, 0, 0, 0), 64184000000LL);
  // Zero is noon in TT, which is 64.184 s earlier in UTC: 12:00:00 less 64.184 s gives
  // 11:58:55.816.
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 11, 58, 55, 816, 0, 0), 0LL);
  EXPECT_EQ(ComputeTT2000(2016, 12, 31, 23, 59, 60, 0, 0, 0), 536500868184000000LL);
  EXPECT_EQ(ComputeTT2000(2017, 1, 1, 0, 0, 0, 0, 0, 0), 536500869184000000LL);
  const auto zero = BreakdownTT2000All(0);
  EXPECT_EQ(zero.year, 2000);
  EXPECT_EQ(zero.hour, 11);
  EXPECT_EQ(zero.minute, 58);
  EXPECT_EQ(zero.second, 55);
  EXPECT_EQ(zero.msec, 816);
  EXPECT_EQ(zero.usec + zero.nsec, 0);
}

// A list may stop after any field from the day on, and the fields left out count as zero. A date
// alone is therefore midnight.
TEST_F(TT2000Test, EndMarkerAndFullListGiveTheSameValue) {
  const long long full = ComputeTT2000(2010, 5, 6, 7, 8, 9, 0, 0, 0);
  EXPECT_EQ(ComputeTT2000(2010, 5, 6, 7, 8, 9), full);
  EXPECT_EQ(ComputeTT2000(2010, 5, 6, 7, 8, 9, 0), full);
  EXPECT_EQ(ComputeTT2000(2010, 5, 6, 7, 8, 9, 0, 0), full);
  EXPECT_EQ(ComputeTT2000(2010, 5, 6), ComputeTT2000(2010, 5, 6, 0, 0, 0, 0, 0, 0));
}

TEST_F(TT2000Test, RollOverHonoursLeapSeconds) {
  // 2016-12-30 has no leap second: its second 60 is the next day's midnight.
  EXPECT_EQ(ComputeTT2000(2016, 12, 30, 23, 59, 60, 0, 0, 0),
            ComputeTT2000(2016, 12, 31, 0, 0, 0, 0, 0, 0));
  // The last minute of 2015-06-30 has seconds 0 to 60, so second 61 is the first to reach the next
  // midnight. On a day without a leap second, 60 already does.
  EXPECT_EQ(ComputeTT2000(2015, 6, 30, 23, 59, 61), ComputeTT2000(2015, 7, 1));
  EXPECT_EQ(ComputeTT2000(2000, 2, 29, 24), ComputeTT2000(2000, 3, 1));
  // A whole day given as nanoseconds has to carry through every field up to the date.
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 0, 0, 0, 0, 0, 86400.0e9), ComputeTT2000(2000, 1, 2));
  // Too large a field adds its excess to the larger ones: 1500 ms is 1 s and 500 ms, 2500000 us is
  // 2 s and 500 ms, and 150 minutes is 2 h 30 min.
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 0, 0, 0, 1500), ComputeTT2000(2000, 1, 1, 0, 0, 1, 500));
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 0, 0, 0, 0, 2500000), ComputeTT2000(2000, 1, 1, 0, 0, 2, 500));
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 0, 150), ComputeTT2000(2000, 1, 1, 2, 30));
  // Hours can push the date over a month end: January 31 plus two days is February 2.
  EXPECT_EQ(ComputeTT2000(2000, 1, 31, 48), ComputeTT2000(2000, 2, 2));
  // Nanoseconds that cross a leap second count it.
  EXPECT_EQ(ComputeTT2000(2016, 12, 31, 23, 59, 59, 0, 0, 2.0e9) - ComputeTT2000(2016, 12, 31, 23, 59, 59),
            2000000000LL);
}

TEST_F(TT2000Test, FractionOfTheLastFieldIsSpread) {
  // Only the last field given may have a fraction, which is turned into smaller units: half a day
  // is 12 hours, and a quarter of an hour is 15 minutes.
  EXPECT_EQ(ComputeTT2000(2000, 1, 1.5), ComputeTT2000(2000, 1, 1, 12));
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 12.25), ComputeTT2000(2000, 1, 1, 12, 15));
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 12, 0, 1.5), ComputeTT2000(2000, 1, 1, 12, 0, 1, 500));
  // Below the nanosecond there is no unit to take the fraction, so 0.9 is cut off and not rounded
  // up.
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 0, 0, 0, 0, 0, 7.9), ComputeTT2000(2000, 1, 1, 0, 0, 0, 0, 0, 7));
  // A fraction in the day together with an hour would state the time of day twice, so it is
  // refused and not added up.
  EXPECT_EQ(ComputeTT2000(2000, 1, 1.5, 3), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 1.5, 3), TT2000_ILLEGAL_VALUE);
  // Year and month are taken as their floor.
  EXPECT_EQ(ComputeTT2000(2000.7, 1.9, 1), ComputeTT2000(2000, 1, 1));
}

TEST_F(TT2000Test, DaysOfTheYearAndMonthLengths) {
  // With month 0 the day counts from the start of the year: 31 days of January plus 29 give day
  // 60, which is February 29 in a leap year.
  EXPECT_EQ(ComputeTT2000(2000, 0, 60), ComputeTT2000(2000, 2, 29));
  // January also accepts a day of the year beyond 31, up to the length of that year, so 366 is
  // valid in 2000 and refused in 2001. February and April are held to their own lengths.
  EXPECT_EQ(ComputeTT2000(2000, 1, 366), ComputeTT2000(2000, 12, 31));
  EXPECT_EQ(ComputeTT2000(2001, 1, 366), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, 2, 30), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2001, 2, 29), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, 4, 31), TT2000_ILLEGAL_VALUE);
}

TEST_F(TT2000Test, SpecialValuesAndRange) {
  // These exact fields stand for the fill value and are recognised although year 9999 is far
  // outside the range.
  EXPECT_EQ(ComputeTT2000(9999, 12, 31, 23, 59, 59, 999), TT2000_FILL_VALUE);
  // The first day of year 0 stands for the pad value, whether it is written as month 1 or as month
  // 0 with day 1.
  EXPECT_EQ(ComputeTT2000(0, 1, 1), TT2000_PAD_VALUE);
  EXPECT_EQ(ComputeTT2000(0, 0, 1, 0, 0, 0, 0, 0, 0), TT2000_PAD_VALUE);
  EXPECT_EQ(ComputeTT2000(1700, 1, 1), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(1707, 9, 21, 23), TT2000_ILLEGAL_VALUE);
  // The range ends within a day and not at a year: 13:00 on 1707-09-22 fits although midnight of
  // the same day does not, so a test on the year alone would refuse valid instants.
  EXPECT_NE(ComputeTT2000(1707, 9, 22, 13), TT2000_ILLEGAL_VALUE);
  EXPECT_NE(ComputeTT2000(2292, 4, 11, 11), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2292, 4, 12), TT2000_ILLEGAL_VALUE);
  // Fields roll forward only. A negative hour or nanosecond is refused and does not step back to
  // the day before.
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, -1), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 0, 0, 0, 0, 0, -1), TT2000_ILLEGAL_VALUE);
}

// The first hours of 1707-09-22 and the last of 2292-04-11 lie outside the 64-bit range:
// they are refused instead of wrapping around. The last representable instant is
// 2292-04-11T11:46:07.670775807 (2^63 - 1 ns after J2000 TT, TAI-UTC 37 s).
TEST_F(TT2000Test, ValuesBeyondSixtyFourBitsAreRefused) {
  EXPECT_EQ(ComputeTT2000(1707, 9, 22, 0), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2292, 4, 11, 23), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2292, 4, 11, 11, 46, 7, 670, 775, 807),
            std::numeric_limits<long long>::max());
  // One nanosecond past the largest value must be seen before the addition, because signed
  // overflow is undefined and in practice would often give a large negative number.
  EXPECT_EQ(ComputeTT2000(2292, 4, 11, 11, 46, 7, 670, 775, 808), TT2000_ILLEGAL_VALUE);
}

// A month above 12, or a negative month or day, gives the illegal value (no read past
// the month tables), for years inside and outside 1708-2291.
TEST_F(TT2000Test, OutOfRangeMonthsAndDaysAreRefused) {
  // The rows mix years inside the range with 1707 and 2291 at its edges, so the month is checked
  // whichever way the year is handled.
  const double cases[][3] = {{2000, 13, 1}, {2000, 100, 1}, {2000, -1, 1}, {2000, 1, -1},
                             {1707, 13, 1}, {2291, 1e15, 1}, {2000, 2, -0.5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
    EXPECT_EQ(ComputeTT2000(c[0], c[1], c[2]), TT2000_ILLEGAL_VALUE);
  }
  // With a roll-over the date is recomputed, and month 13 is January of the next year.
  EXPECT_EQ(ComputeTT2000(2000, 13, 1, 24), ComputeTT2000(2001, 1, 2));
  EXPECT_EQ(ComputeTT2000(2000, 25, 1, 24), ComputeTT2000(2002, 1, 2));
}

// Non-finite fields and fields too large for the day count give the illegal value.
TEST_F(TT2000Test, NonFiniteAndHugeFieldsAreRefused) {
  // NaN fails every ordered comparison, so a check of the form "x is too large" lets it through;
  // each position needs a test that also catches it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ComputeTT2000(nan, 1, 1), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, nan, 1), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, 1, inf), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, inf), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 0, 0, 0, 0, 0, nan), TT2000_ILLEGAL_VALUE);
  // Finite but huge fields matter because converting a double that an integer type cannot hold is
  // undefined. For example 1e17 hours are 3.6e20 seconds, beyond a 64-bit count.
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 1e300), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, 1, 1, 1e17), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(1e300, 1, 1), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(2000, 1, 1e18), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(ComputeTT2000(-1e18, 1, 1), TT2000_ILLEGAL_VALUE);
}

TEST_F(TT2000Test, BreakdownInsideALeapSecond) {
  // Half a second into the leap second of 2016-12-31: 500000000 more than the value of 23:59:60.
  const auto f = BreakdownTT2000All(536500868684000000LL);
  EXPECT_EQ(f.year, 2016);
  EXPECT_EQ(f.month, 12);
  EXPECT_EQ(f.day, 31);
  EXPECT_EQ(f.hour, 23);
  EXPECT_EQ(f.minute, 59);
  EXPECT_EQ(f.second, 60);
  EXPECT_EQ(f.msec, 500);
  double y = 0, m = 0, d = 0;
  BreakdownTT2000(536500868684000000LL, &y, &m, &d);
  // The fraction of the day is taken over 86401 seconds, the real length of that day. Dividing by
  // 86400 would give a little more than one and put the result at day 32.
  EXPECT_DOUBLE_EQ(d, 31 + 86400.5 / 86401);
}

TEST_F(TT2000Test, LastRequestedFieldCarriesTheFraction) {
  // 2010-05-06T07:08:09.123456789
  const long long v = ComputeTT2000(2010, 5, 6, 7, 8, 9, 123, 456, 789);
  double y, m, d, h, mi, s, ms, us;
  BreakdownTT2000(v, &y, &m, &d, &h);
  // With the hour as last field it takes everything below it: 8 min 9.123456789 s are
  // 489.123456789 s, or about 0.1359 of an hour. The small tolerance allows for rounding in the
  // division.
  EXPECT_NEAR(h, 7 + (8 * 60 + 9.123456789) / 3600, 1e-12);
  BreakdownTT2000(v, &y, &m, &d, &h, &mi);
  // Once the minute is asked for as well, the hour has to be whole again; only the new last field
  // has a fraction.
  EXPECT_EQ(h, 7);
  EXPECT_NEAR(mi, 8 + 9.123456789 / 60, 1e-12);
  BreakdownTT2000(v, &y, &m, &d, &h, &mi, &s);
  EXPECT_NEAR(s, 9.123456789, 1e-12);
  BreakdownTT2000(v, &y, &m, &d, &h, &mi, &s, &ms);
  EXPECT_DOUBLE_EQ(ms, 123.456789);
  BreakdownTT2000(v, &y, &m, &d, &h, &mi, &s, &ms, &us);
  EXPECT_EQ(ms, 123);
  // The remaining 789 ns appear as 0.789 of a microsecond because no nanosecond field was
  // requested.
  EXPECT_DOUBLE_EQ(us, 456.789);
}

TEST_F(TT2000Test, SpecialValuesBreakDownToFixedFieldsForEveryCount) {
  const double fill[9] = {9999, 12, 31, 23, 59, 59, 999, 999, 999};
  const double pad[9] = {0, 1, 1, 0, 0, 0, 0, 0, 0};
  for (int wanted = 3; wanted <= 9; ++wanted) {
    for (const long long value : {TT2000_FILL_VALUE, TT2000_PAD_VALUE}) {
      double out[10];
      // The -7 occurs in neither list of expected fields, so it shows which elements the call left
      // alone.
      for (double &x : out) x = -7;
      double *p[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
      // A null pointer stands for a field that is not wanted. With wanted equal to 5, the hour and
      // minute go to out[3] and out[4] and the other four pointers stay null.
      for (int i = 3; i < wanted; ++i) p[i - 3] = &out[i];
      breakdownTT2000(value, &out[0], &out[1], &out[2], p[0], p[1], p[2], p[3], p[4], p[5]);
      const double *expected = value == TT2000_FILL_VALUE ? fill : pad;
      // The last field requested stays whole for the special values: fill with three fields gives
      // day 31, not 31 plus nearly a day.
      for (int i = 0; i < wanted; ++i) EXPECT_EQ(out[i], expected[i]) << wanted << " " << i;
      // The tenth element is never handed to the call, so it also guards against a write past the
      // ninth field.
      for (int i = wanted; i < 10; ++i) EXPECT_EQ(out[i], -7);
    }
  }
}

// Every 64-bit value breaks down into fields in range, including the extremes.
TEST_F(TT2000Test, ExtremeValuesBreakDown) {
  // The last but one value is 1 ns before 1972-01-01. It comes 1.109 s after 1971-12-31T23:59:59,
  // beyond the end of a 60-second minute, because TAI-UTC steps up there by about 0.109 s.
  for (const long long v : {std::numeric_limits<long long>::max(), TT2000_ILLEGAL_VALUE,
                            TT2000_ILLEGAL_VALUE + 1, -883655957816000001LL, 0LL}) {
    // Unlike fill and pad, the illegal value is not expected to give fixed fields here; it only
    // has to give a year and month in range like any other number.
    const auto f = BreakdownTT2000All(v);
    EXPECT_GE(f.year, 1707);
    EXPECT_LE(f.year, 2292);
    EXPECT_GE(f.month, 1);
    EXPECT_LE(f.month, 12);
    EXPECT_LT(f.nsec, 1000);
  }
}

// Breaking a value down and computing it again gives the value back, in every era: before
// 1960 (no TAI-UTC), the drift era and the whole-second era up to the 64-bit limit.
TEST_F(TT2000Test, BreakdownAndComputeRoundTrip) {
  // The middle range ends at the start of the last second of 1971, so it leaves out the stretch
  // before 1972 where the offset steps. The first ends at the last nanosecond of 1959, so no era
  // borrows values from the next.
  const long long ranges[][2] = {
      {ComputeTT2000(1708, 1, 1), ComputeTT2000(1960, 1, 1) - 1},
      {ComputeTT2000(1960, 1, 1), ComputeTT2000(1971, 12, 31, 23, 59, 59)},
      {ComputeTT2000(1972, 1, 1), std::numeric_limits<long long>::max()}};
  // The fixed seed keeps the picks the same from run to run with a given standard library, so a
  // failure can be repeated.
  std::mt19937_64 rng(7);
  for (const auto &range : ranges) {
    // Both bounds are included, so the largest 64-bit value may be drawn and the computation must
    // reach it without overflowing.
    std::uniform_int_distribution<long long> pick(range[0], range[1]);
    for (int i = 0; i < 20000; ++i) {
      const long long v = pick(rng);
      const auto f = BreakdownTT2000All(v);
      // All nine fields are passed on as whole numbers and nothing is rounded, so the value must
      // return exactly. ASSERT stops at the first mismatch, where EXPECT could report up to 60000
      // of them.
      ASSERT_EQ(ComputeTT2000(f.year, f.month, f.day, f.hour, f.minute, f.second, f.msec, f.usec, f.nsec), v);
    }
  }
}

}  // namespace
