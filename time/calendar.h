// Proleptic Gregorian calendar arithmetic shared by the time types: Julian day numbers,
// their inverse, month tables and the date range that TT2000 values can hold.
#pragma once

#include <cstdint>

namespace cdf {

// Wide enough that no Julian day of 64-bit fields can overflow.
using Int128 = __int128;

// One calendar date.
struct CivilDate {
  long year;
  long month;  // 1..12
  long day;    // 1..31
};

// Julian day number J of y-m-d (the day number at noon); a month of 0 counts as 1 and
// every division truncates toward zero, so the formula is linear in the day.
Int128 JulianDayNumber(Int128 year, Int128 month, Int128 day);

// The same as a double; fields in the ordinary 64-bit range.
double JulianDay12h(long year, long month, long day);

// The calendar date of Julian day number j (Fliegel and Van Flandern).
CivilDate DateFromJulianDay(Int128 j);

// Julian day number of 0000-01-01, the origin of EPOCH and EPOCH16 day numbers.
constexpr long kJulianDayOfYear0 = 1721060;
// Julian day number of 2000-01-01, the calendar origin of TT2000 values.
constexpr long kJulianDayOf2000 = 2451545;
// First and last Julian day that a TT2000 value can hold: 1707-09-22 and 2292-04-11.
constexpr long kFirstTT2000JulianDay = 2344793;
constexpr long kLastTT2000JulianDay = 2558297;
// Years whose every ordinary date lies inside that range.
constexpr long kFirstWholeTT2000Year = 1708;
constexpr long kLastWholeTT2000Year = 2291;

// True for years divisible by 4 and either not by 100 or by 400.
bool IsLeapYear(long year);

// Month lengths and cumulative day counts at the end of each month, common and leap years.
extern const int daym1[12];
extern const int daym2[12];
extern const int doys1[12];
extern const int doys2[12];

// True when the year is at least 1, month and day are not negative, and the date (month 0
// counted as 1) lies in the TT2000 range.
bool ValidateYMD(long year, long month, long day);

// The date yyyymmdd as the leap-second table compares dates: truncation of
// year x 10000 + month x 100 + day computed in double precision (0 when out of range).
int DateNumber(double year, double month, double day);

// fmod(x, y) for a whole y > 0, bit for bit, without the library's slow loop for large x.
double Fmod(double x, double y);

}  // namespace cdf
