// Proleptic Gregorian calendar arithmetic shared by the time types.
#include "time/calendar.h"

#include <cmath>

namespace cdf {

const int daym1[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int daym2[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int doys1[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int doys2[12] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

Int128 JulianDayNumber(Int128 y, Int128 m, Int128 d) {
  if (m == 0) m = 1;
  // C++ integer division truncates toward zero, as the formula requires.
  return d + 367 * y + (275 * m) / 9 - (7 * (y + (m + 9) / 12)) / 4 -
         (3 * ((y + (m - 9) / 7) / 100 + 1)) / 4 + 1721029;
}

double JulianDay12h(long year, long month, long day) {
  return static_cast<double>(JulianDayNumber(year, month, day));
}

CivilDate DateFromJulianDay(Int128 j) {
  Int128 l = j + 68569;
  const Int128 n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const Int128 i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const Int128 k = 80 * l / 2447;
  const Int128 day = l - 2447 * k / 80;
  l = k / 11;
  const Int128 month = k + 2 - 12 * l;
  const Int128 year = 100 * (n - 49) + i + l;
  return CivilDate{static_cast<long>(year), static_cast<long>(month), static_cast<long>(day)};
}

bool IsLeapYear(long year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool ValidateYMD(long year, long month, long day) {
  if (year < 1 || month < 0 || day < 0) return false;
  const Int128 j = JulianDayNumber(year, month, day);
  return j >= kFirstTT2000JulianDay && j <= kLastTT2000JulianDay;
}

int DateNumber(double year, double month, double day) {
  const double date = year * 10000.0 + month * 100.0 + day;
  // Dates outside the 32-bit range cannot be row dates; keep the truncation defined.
  if (!(date > -2147483648.0 && date < 2147483648.0)) return 0;
  return static_cast<int>(date);
}

}  // namespace cdf
