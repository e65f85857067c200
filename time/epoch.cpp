// EPOCH and EPOCH16 values from and to calendar fields, and to and from Unix time.
#include "time/epoch.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "time/calendar.h"

namespace cdf {

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr double kPsPerMsec = 1.0e9;
constexpr double kPsPerUsec = 1.0e6;
constexpr double kPsPerNsec = 1000.0;
// The two picosecond clamps of the EPOCH16 breakdown, indexed by whether the seconds
// are at their clamp.
constexpr double kMaxEpoch16Ps[2] = {999999999999.0, 999999999998.0};

// The day number of a date counted from 0000-01-01, or false when it is negative or does
// not fit in 64 bits. Month 0 makes the day a day of the year; a negative month is raised
// by 13 with the year lowered by 1; months past 12 are carried into the year, since the
// Julian-day formula holds only up to month 13.
bool DayNumber(long year, long month, long day, long long *out) {
  Int128 d = 0;
  if (month == 0) {
    const Int128 y = year;
    d = (static_cast<Int128>(day) - 1) + 367 * y - (7 * y) / 4 - (3 * ((y - 1) / 100) + 3) / 4;
  } else {
    Int128 y = year, m = month;
    if (m < 0) {
      m += 13;
      y -= 1;
    }
    if (m > 12) {
      y += (m - 1) / 12;
      m = (m - 1) % 12 + 1;
    }
    d = JulianDayNumber(y, m, day) - kJulianDayOfYear0;
  }
  if (d < 0 || d > std::numeric_limits<long long>::max()) return false;
  *out = static_cast<long long>(d);
  return true;
}

// Stores each field through its pointer; null pointers are skipped.
void StoreFields(long *const *out, const long *fields, int n) {
  for (int i = 0; i < n; ++i) {
    if (out[i] != nullptr) *out[i] = fields[i];
  }
}

// Year, month, day, hour, minute and second of s seconds since 0000-01-01 (s not
// negative), divided in double precision in this order.
void FieldsFromSeconds(double s, long *f) {
  const CivilDate date =
      DateFromJulianDay(static_cast<Int128>(std::trunc(s / 60.0 / 60.0 / 24.0)) + kJulianDayOfYear0);
  f[0] = date.year;
  f[1] = date.month;
  f[2] = date.day;
  f[3] = static_cast<long>(Fmod(s / 60.0 / 60.0, 24.0));
  f[4] = static_cast<long>(Fmod(s / 60.0, 60.0));
  f[5] = static_cast<long>(Fmod(s, 60.0));
}

// Round-half-down to a whole number, as the Unix-time conversions round: up only when the
// part above the truncation exceeds one half.
double RoundAboveHalf(double x) {
  const double whole = std::trunc(x);
  return x - whole > 0.5 ? whole + 1.0 : whole;
}

// Carries picoseconds outside 0..10^12 into the seconds.
void NormaliseEpoch16(double *seconds, double *picoseconds) {
  if (*picoseconds < 0.0 || *picoseconds >= kPsPerSecond) {
    const double w = std::trunc(*picoseconds / kPsPerSecond);
    *picoseconds -= w * kPsPerSecond;
    *seconds += w;
    if (*picoseconds < 0.0) {
      *seconds -= 1.0;
      *picoseconds += kPsPerSecond;
    }
  }
}

}  // namespace

}  // namespace cdf

using namespace cdf;

extern "C" {

double computeEPOCH(long year, long month, long day, long hour, long minute, long second,
                    long msec) {
  if (year == 9999 && month == 12 && day == 31 && hour == 23 && minute == 59 && second == 59 &&
      msec == 999)
    return EPOCH_FILL_VALUE;
  if (year < 0) return EPOCH_ILLEGAL_VALUE;
  long long days = 0;
  if (!DayNumber(year, month, day, &days)) return EPOCH_ILLEGAL_VALUE;
  const double epoch = static_cast<double>(days) * kMsPerDay + static_cast<double>(hour) * 3600000.0 +
                       static_cast<double>(minute) * 60000.0 + static_cast<double>(second) * 1000.0 +
                       static_cast<double>(msec);
  if (epoch < 0.0) return EPOCH_ILLEGAL_VALUE;
  return epoch;
}

void EPOCHbreakdown(double epoch, long *year, long *month, long *day, long *hour, long *minute,
                    long *second, long *msec) {
  long f[7] = {9999, 12, 31, 23, 59, 59, 999};
  if (epoch == EPOCH_FILL_VALUE || epoch == EPOCH_ILLEGAL_VALUE || !std::isfinite(epoch)) {
    // the fill fields
  } else if (epoch == 0.0 && std::signbit(epoch)) {
    for (long &x : f) x = 0;
  } else {
    const double v = std::fmin(std::fabs(epoch), kMaxEpoch);
    FieldsFromSeconds(v / 1000.0, f);
    f[6] = static_cast<long>(Fmod(v, 1000.0));
  }
  long *out[7] = {year, month, day, hour, minute, second, msec};
  StoreFields(out, f, 7);
}

double computeEPOCH16(long year, long month, long day, long hour, long minute, long second,
                      long msec, long usec, long nsec, long psec, double epoch16[2]) {
  if (epoch16 == nullptr) return EPOCH_ILLEGAL_VALUE;
  if (year == 9999 && month == 12 && day == 31 && hour == 23 && minute == 59 && second == 59 &&
      msec == 999 && usec == 999 && nsec == 999 && psec == 999) {
    epoch16[0] = EPOCH_FILL_VALUE;
    epoch16[1] = EPOCH_FILL_VALUE;
    return 0.0;
  }
  if (year < 0) return EPOCH_ILLEGAL_VALUE;
  long long days = 0;
  if (!DayNumber(year, month, day, &days)) return EPOCH_ILLEGAL_VALUE;
  double seconds = static_cast<double>(second) + static_cast<double>(minute) * 60.0 +
                   static_cast<double>(days) * 86400.0 + static_cast<double>(hour) * 3600.0;
  double picoseconds = static_cast<double>(msec) * kPsPerMsec + static_cast<double>(usec) * kPsPerUsec +
                       static_cast<double>(nsec) * kPsPerNsec + static_cast<double>(psec);
  NormaliseEpoch16(&seconds, &picoseconds);
  epoch16[0] = seconds;
  epoch16[1] = picoseconds;
  return seconds < 0.0 ? EPOCH_FILL_VALUE : 0.0;
}

void EPOCH16breakdown(double epoch16[2], long *year, long *month, long *day, long *hour,
                      long *minute, long *second, long *msec, long *usec, long *nsec,
                      long *psec) {
  long f[10] = {9999, 12, 31, 23, 59, 59, 999, 999, 999, 999};
  const bool usable = epoch16 != nullptr && std::isfinite(epoch16[0]) && std::isfinite(epoch16[1]);
  if (usable && !(epoch16[0] == EPOCH_FILL_VALUE && epoch16[1] == EPOCH_FILL_VALUE)) {
    const double s = std::fmin(std::fabs(epoch16[0]), kMaxEpoch16Seconds);
    const double p = std::fmin(std::fabs(epoch16[1]), kMaxEpoch16Ps[s == kMaxEpoch16Seconds]);
    epoch16[0] = s;
    epoch16[1] = p;
    FieldsFromSeconds(s, f);
    f[6] = static_cast<long>(p / 1.0e9);
    f[7] = static_cast<long>(Fmod(p / 1.0e6, 1000.0));
    f[8] = static_cast<long>(Fmod(p / 1000.0, 1000.0));
    f[9] = static_cast<long>(Fmod(p, 1000.0));
  }
  long *out[10] = {year, month, day, hour, minute, second, msec, usec, nsec, psec};
  StoreFields(out, f, 10);
}

void EPOCHtoUnixTime(const double *epoch, double *unixTime, int n) {
  if (epoch == nullptr || unixTime == nullptr) return;
  for (int i = 0; i < n; ++i) unixTime[i] = (epoch[i] - kUnixEpochMs) / 1000.0;
}

void UnixTimetoEPOCH(const double *unixTime, double *epoch, int n) {
  if (unixTime == nullptr || epoch == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const double w = std::trunc(unixTime[i]);
    const double ms = RoundAboveHalf((unixTime[i] - w) * 1000.0);
    epoch[i] = w * 1000.0 + ms + kUnixEpochMs;
  }
}

void EPOCH16toUnixTime(const double *epoch16, double *unixTime, int n) {
  if (epoch16 == nullptr || unixTime == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const double seconds = epoch16[2 * i], picoseconds = epoch16[2 * i + 1];
    if (std::isnan(seconds) || std::isnan(picoseconds)) {
      unixTime[i] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const double usec = RoundAboveHalf(picoseconds * 1.0e-6);
    unixTime[i] = usec * 1.0e-6 + (seconds - kUnixEpochSeconds);
  }
}

void UnixTimetoEPOCH16(const double *unixTime, double *epoch16, int n) {
  if (unixTime == nullptr || epoch16 == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const double u = unixTime[i];
    if (std::isnan(u)) {
      epoch16[2 * i] = epoch16[2 * i + 1] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const double w = std::trunc(u);
    double seconds = w + kUnixEpochSeconds;
    double picoseconds = RoundAboveHalf((u - w) * 1.0e6) * 1.0e6;
    // Before 1970 the split toward zero leaves a negative part: carry it as
    // computeEPOCH16 does, so the pair is always normalised.
    NormaliseEpoch16(&seconds, &picoseconds);
    epoch16[2 * i] = seconds;
    epoch16[2 * i + 1] = picoseconds;
  }
}

}  // extern "C"
