// Proleptic Gregorian calendar arithmetic shared by the time types.
#include "time/calendar.h"

#include <cmath>

namespace cdf {

const int daym1[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int daym2[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int doys1[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int doys2[12] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

namespace {

// Fields and day numbers below this magnitude keep every product of the formulas inside
// 64 bits, where the arithmetic is several times faster than in 128.
constexpr long long kNarrowLimit = 1LL << 40;

template <class Int>
Int JulianDayFormula(Int y, Int m, Int d) {
  if (m == 0) m = 1;
  // C++ integer division truncates toward zero, as the formula requires.
  return d + 367 * y + (275 * m) / 9 - (7 * (y + (m + 9) / 12)) / 4 -
         (3 * ((y + (m - 9) / 7) / 100 + 1)) / 4 + 1721029;
}

template <class Int>
void DateFormula(Int j, Int *year, Int *month, Int *day) {
  Int l = j + 68569;
  const Int n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const Int i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const Int k = 80 * l / 2447;
  *day = l - 2447 * k / 80;
  l = k / 11;
  *month = k + 2 - 12 * l;
  *year = 100 * (n - 49) + i + l;
}

bool Narrow(Int128 x) { return x > -kNarrowLimit && x < kNarrowLimit; }

}  // namespace

Int128 JulianDayNumber(Int128 y, Int128 m, Int128 d) {
  if (Narrow(y) && Narrow(m) && Narrow(d)) {
    return JulianDayFormula<long long>(static_cast<long long>(y), static_cast<long long>(m),
                                       static_cast<long long>(d));
  }
  return JulianDayFormula<Int128>(y, m, d);
}

double JulianDay12h(long year, long month, long day) {
  return static_cast<double>(JulianDayNumber(year, month, day));
}

CivilDate DateFromJulianDay(Int128 j) {
  if (Narrow(j)) {
    long long y, m, d;
    DateFormula<long long>(static_cast<long long>(j), &y, &m, &d);
    return CivilDate{static_cast<long>(y), static_cast<long>(m), static_cast<long>(d)};
  }
  Int128 y, m, d;
  DateFormula<Int128>(j, &y, &m, &d);
  return CivilDate{static_cast<long>(y), static_cast<long>(m), static_cast<long>(d)};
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

// Below 2^53 n x y is exact and so is x - n x y (both lie within a factor of two), and a
// quotient rounded across an integer is corrected by one y, again exactly.
double Fmod(double x, double y) {
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  if (!(x >= 0.0 && x < kExactLimit)) return std::fmod(x, y);
  const double n = std::floor(x / y);
  double r = x - n * y;
  if (r < 0.0) {
    r += y;
  } else if (r >= y) {
    r -= y;
  }
  return r;
}

}  // namespace cdf
