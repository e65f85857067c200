// TT2000 values from UTC calendar fields and back, through the leap-second table.
#include "time/tt2000.h"

#include <cmath>
#include <cstdarg>
#include <limits>

#include "time/calendar.h"
#include "time/leap_seconds.h"

namespace cdf {

namespace {

// Field positions in the nine-field arrays.
enum Field { kYear, kMonth, kDay, kHour, kMinute, kSecond, kMsec, kUsec, kNsec };

// Optional fields after the day.
constexpr int kOptionalFields = kTT2000Fields - 3;
// Fields whose magnitude exceeds this cannot make a TT2000 value; refusing them keeps the
// roll-over arithmetic inside 64 bits (a day count plus every carry stays below 2^63).
constexpr double kMaxFieldMagnitude = 4.0e18;
// TAI-UTC from a table beyond this many seconds would overflow the nanosecond sums.
constexpr double kMaxLeapSeconds = 1.0e9;
// How many units of each field (hour..nanosecond) make one unit of the field before it.
constexpr double kFinerUnits[kTT2000Fields] = {0, 0, 0, 24, 60, 60, 1000, 1000, 1000};
// Seconds from 0000-01-01T00:00:00 to 2000-01-01T00:00:00.
constexpr long long kSecondsYear0To2000 =
    static_cast<long long>(kJulianDayOf2000 - kJulianDayOfYear0) * 86400LL;

// Clock fields from the day down to the nanosecond.
constexpr int kClockFields = kTT2000Fields - kDay;
constexpr long long kNsPerHour = 3600LL * kNsPerSecond;
constexpr long long kNsPerMinute = 60LL * kNsPerSecond;
constexpr long long kNsPerMsec = 1000000LL;
constexpr long long kNsPerUsec = 1000LL;
// Each clock field's unit in nanoseconds, day first.
constexpr long long kUnitNs[kClockFields] = {kNsPerDay,    kNsPerHour, kNsPerMinute, kNsPerSecond,
                                             kNsPerMsec,   kNsPerUsec, 1LL};

// Takes whole days, then hours and so on out of clock field `field`, adding each to its
// field; the field keeps the rest.
void CarryIntoCoarser(long long t[kClockFields], int field) {
  long long rest = t[field];
  for (int j = 0; j < field; ++j) {
    const long long size = kUnitNs[j] / kUnitNs[field];
    t[j] += rest / size;
    rest %= size;
  }
  t[field] = rest;
}

// The one-entry cache of computeTT2000: J and TAI-UTC of the last date, keyed also by the
// table they came from so that a reload or clearing invalidates it.
struct DayCache {
  long long currentDay = -1;       // year + day x 10000 + month x 10000000
  double currentJDay = 0;          // J of that date
  double currentLeapSeconds = 0;   // TAI-UTC of that date
  unsigned long generation = 0;    // LeapTableGeneration() when stored
};

DayCache &Cache() {
  static DayCache cache;
  return cache;
}

bool HasFraction(double x) { return x != std::floor(x); }

// The date of (year, month, day) with the month carried into the year and the day
// counted on, so that months past 12 and days past a month's end become a proper date.
CivilDate NormalDate(long year, long month, long day) {
  Int128 y = year, m = month;
  if (m > 12) {
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
  }
  return DateFromJulianDay(JulianDayNumber(y, m, day));
}

// True when TAI-UTC from the table is small enough for the nanosecond sums.
bool SaneLeapSeconds(double leap) { return std::fabs(leap) < kMaxLeapSeconds; }

// Fields of whole seconds s since 2000-01-01T00:00:00 (no leap seconds).
struct ClockFields {
  long year, month, day, hour, minute, second;
};

ClockFields FieldsFromSeconds(long long s) {
  const long long x = s + kSecondsYear0To2000;  // seconds since 0000-01-01; TT2000 keeps x > 0
  const long long days = x / 86400;
  const CivilDate date = DateFromJulianDay(static_cast<Int128>(days) + kJulianDayOfYear0);
  return ClockFields{date.year, date.month, date.day, static_cast<long>(x / 3600 % 24),
                     static_cast<long>(x / 60 % 60), static_cast<long>(x % 60)};
}

// Floor division of t by one second: whole seconds and the nanoseconds 0..999999999.
void SplitSeconds(Int128 t, long long *seconds, long long *nanoseconds) {
  Int128 s = t / kNsPerSecond;
  Int128 ns = t - s * kNsPerSecond;
  if (ns < 0) {
    ns += kNsPerSecond;
    s -= 1;
  }
  *seconds = static_cast<long long>(s);
  *nanoseconds = static_cast<long long>(ns);
}

// computeTT2000 of whole clock fields and a nanosecond.
long long ComputeFromClock(const ClockFields &f, long long ns) {
  const double fields[kTT2000Fields] = {static_cast<double>(f.year),   static_cast<double>(f.month),
                                        static_cast<double>(f.day),    static_cast<double>(f.hour),
                                        static_cast<double>(f.minute), static_cast<double>(f.second),
                                        0.0, 0.0, static_cast<double>(ns)};
  return ComputeTT2000Fields(fields, kTT2000Fields);
}

}  // namespace

bool IsSpecialTT2000(long long tt2000) {
  return tt2000 == TT2000_FILL_VALUE || tt2000 == TT2000_PAD_VALUE ||
         tt2000 == TT2000_ILLEGAL_VALUE;
}

long long ComputeTT2000Fields(const double *in, int given) {
  if (given < 3 || given > kTT2000Fields) return TT2000_ILLEGAL_VALUE;
  double f[kTT2000Fields] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < given; ++i) {
    if (!std::isfinite(in[i]) || std::fabs(in[i]) > kMaxFieldMagnitude) return TT2000_ILLEGAL_VALUE;
    f[i] = in[i];
  }
  const int last = given - 1;
  // Time fields are never negative; only the last field may carry a fraction (the
  // nanosecond is truncated at the end, never tested).
  for (int i = kHour; i < given; ++i) {
    if (f[i] < 0) return TT2000_ILLEGAL_VALUE;
  }
  if (last > kDay) {
    for (int i = kDay; i < last; ++i) {
      if (HasFraction(f[i])) return TT2000_ILLEGAL_VALUE;
    }
  }
  f[kYear] = std::floor(f[kYear]);
  f[kMonth] = std::floor(f[kMonth]);
  // A negative month or day has no calendar meaning here.
  if (f[kMonth] < 0 || f[kDay] < 0) return TT2000_ILLEGAL_VALUE;

  // Spread the fraction of the last field over the finer ones.
  if (last < kNsec) {
    double fraction = f[last] - std::floor(f[last]);
    f[last] = std::floor(f[last]);
    for (int i = last + 1; i < kTT2000Fields; ++i) {
      const double x = fraction * kFinerUnits[i];
      if (i == kNsec) {
        f[i] = x;
      } else {
        f[i] = std::floor(x);
        fraction = x - f[i];
      }
    }
  }
  if (f[kMonth] == 0) f[kMonth] = 1;

  long year = static_cast<long>(f[kYear]);
  long month = static_cast<long>(f[kMonth]);
  // Day to nanosecond as whole counts; the nanosecond's fraction is dropped at the end.
  long long t[kClockFields];
  for (int i = 0; i < kClockFields; ++i) t[i] = static_cast<long long>(std::floor(f[kDay + i]));
  const bool nsFraction = HasFraction(f[kNsec]);
  long long &day = t[kDay - kDay], &hour = t[kHour - kDay], &minute = t[kMinute - kDay];
  long long &second = t[kSecond - kDay];

  // Roll over the fields that reached their limit, finest first; each step that runs
  // recomputes the calendar date.
  auto renormalise = [&]() {
    const CivilDate d = NormalDate(year, month, day);
    year = d.year;
    month = d.month;
    day = d.day;
  };
  for (int i = kNsec; i >= kMsec; --i) {
    if (t[i - kDay] < 1000) continue;
    CarryIntoCoarser(t, i - kDay);
    renormalise();
  }
  if (second >= 60) {
    // k is 1 on a day that ends with a leap second: its last minute has 61 seconds.
    const CivilDate today = NormalDate(year, month, day);
    const CivilDate tomorrow =
        DateFromJulianDay(JulianDayNumber(today.year, today.month, today.day) + 1);
    const double step = LeapSecondsfromYMD(tomorrow.year, tomorrow.month, tomorrow.day) -
                        LeapSecondsfromYMD(today.year, today.month, today.day);
    if (!(std::fabs(step) < 60.0)) return TT2000_ILLEGAL_VALUE;
    const long long k = static_cast<long long>(step);
    if (second >= 60 + k) {
      day += second / (86400 + k);
      long long r = second % (86400 + k);
      hour += r / (3600 + k);
      r %= (3600 + k);
      minute += r / (60 + k);
      second = r % (60 + k);
    }
    renormalise();
  }
  if (minute >= 60) {
    CarryIntoCoarser(t, kMinute - kDay);
    renormalise();
  }
  if (hour >= 24) {
    CarryIntoCoarser(t, kHour - kDay);
    renormalise();
  }
  const long long msec = t[kMsec - kDay], usec = t[kUsec - kDay], nsec = t[kNsec - kDay];

  if (year == 9999 && month == 12 && day == 31 && hour == 23 && minute == 59 && second == 59 &&
      msec == 999)
    return TT2000_FILL_VALUE;
  if (year == 0 && month == 1 && day == 1 && hour == 0 && minute == 0 && second == 0 &&
      msec == 0 && usec == 0 && nsec == 0 && !nsFraction)
    return TT2000_PAD_VALUE;
  if ((year < kFirstWholeTT2000Year || year > kLastWholeTT2000Year) &&
      !ValidateYMD(year, month, day))
    return TT2000_ILLEGAL_VALUE;
  // A month outside 1..12 survives only when no roll-over ran; the month tables have none.
  if (month > 12) return TT2000_ILLEGAL_VALUE;

  const bool leapYear = IsLeapYear(year);
  if (day > (leapYear ? 366 : 365)) return TT2000_ILLEGAL_VALUE;
  if (month >= 2) {
    if (day > (leapYear ? daym2 : daym1)[month - 1]) return TT2000_ILLEGAL_VALUE;
  } else if (day >= 32) {
    // Month 1 with a day past January: a day of the year.
    const int *doys = leapYear ? doys2 : doys1;
    int m = 0;
    while (doys[m] < day) ++m;
    day -= doys[m - 1];
    month = m + 1;
  }

  DayCache &cache = Cache();
  const long long key = year + day * 10000LL + month * 10000000LL;
  double jday = 0;
  double leap = 0;
  if (key == cache.currentDay && cache.generation == LeapTableGeneration()) {
    jday = cache.currentJDay;
    leap = cache.currentLeapSeconds;
  } else {
    leap = LeapSecondsfromYMD(year, month, day);
    jday = JulianDay12h(year, month, day);
    cache.currentDay = key;
    cache.currentJDay = jday;
    cache.currentLeapSeconds = leap;
    cache.generation = LeapTableGeneration();
  }
  if (!SaneLeapSeconds(leap)) return TT2000_ILLEGAL_VALUE;

  const Int128 sum = static_cast<Int128>(static_cast<long long>(jday) - kJulianDayOf2000) * kNsPerDay +
                     static_cast<Int128>(hour) * kNsPerHour + static_cast<Int128>(minute) * kNsPerMinute +
                     static_cast<Int128>(second) * kNsPerSecond + static_cast<Int128>(msec) * kNsPerMsec +
                     static_cast<Int128>(usec) * kNsPerUsec + nsec +
                     static_cast<long long>(leap * 1.0e9) - kTT2000OffsetNs;
  // The edges of 1707-09-22 and 2292-04-11 lie outside the 64-bit range.
  if (sum < std::numeric_limits<long long>::min() || sum > std::numeric_limits<long long>::max())
    return TT2000_ILLEGAL_VALUE;
  return static_cast<long long>(sum);
}

void BreakdownTT2000Fields(long long tt2000, double *out, int wanted) {
  if (wanted < 3) wanted = 3;
  if (wanted > kTT2000Fields) wanted = kTT2000Fields;
  if (tt2000 == TT2000_FILL_VALUE) {
    const double fill[kTT2000Fields] = {9999, 12, 31, 23, 59, 59, 999, 999, 999};
    for (int i = 0; i < wanted; ++i) out[i] = fill[i];
    return;
  }
  if (tt2000 == TT2000_PAD_VALUE) {
    const double pad[kTT2000Fields] = {0, 1, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < wanted; ++i) out[i] = pad[i];
    return;
  }
  const LeapTableView table = LeapTableDerived();

  // The last whole-second row that has begun, and whether the value lies in the leap
  // second that ends the day before the next row.
  int row = -1;
  bool inLeapSecond = false;
  for (int i = table.count - 1; i >= kFirstWholeSecondRow; --i) {
    if (table.nst[i] <= tt2000) {
      row = i;
      break;
    }
  }
  if (row >= 0 && row + 1 < table.count && table.nstb[row + 1] == 1 &&
      static_cast<Int128>(table.nst[row + 1]) <= static_cast<Int128>(tt2000) + kNsPerSecond)
    inLeapSecond = true;

  long long s = 0, ns = 0;
  SplitSeconds(static_cast<Int128>(tt2000) + kTT2000OffsetNs, &s, &ns);
  ClockFields clock{};
  if (row >= 0) {
    const double leap = table.rows[row].taiMinusUtc;
    if (SaneLeapSeconds(leap)) s -= static_cast<long long>(leap);
    if (inLeapSecond) s -= 1;
    clock = FieldsFromSeconds(s);
    if (inLeapSecond) clock.second += 1;
  } else {
    // Before the first whole-second row TAI-UTC drifts with the date it belongs to: try
    // the fields as they stand, then corrected by TAI-UTC of the dates found.
    const Int128 tai = static_cast<Int128>(s) * kNsPerSecond + ns;
    clock = FieldsFromSeconds(s);
    for (int attempt = 0; attempt < 2 && ComputeFromClock(clock, ns) != tt2000; ++attempt) {
      const double leap = LeapSecondsfromYMD(clock.year, clock.month, clock.day);
      const long long leapNs = SaneLeapSeconds(leap) ? static_cast<long long>(leap * 1.0e9) : 0;
      SplitSeconds(tai - leapNs, &s, &ns);
      clock = FieldsFromSeconds(s);
    }
  }
  const int toPlus = clock.second == 60 ? 1 : 0;
  const double msec = static_cast<double>(ns / kNsPerMsec);
  const double usec = static_cast<double>(ns % kNsPerMsec / kNsPerUsec);
  const double nsec = static_cast<double>(ns % kNsPerUsec);
  const double hour = clock.hour, minute = clock.minute, second = clock.second;

  double fields[kTT2000Fields] = {static_cast<double>(clock.year), static_cast<double>(clock.month),
                                  static_cast<double>(clock.day), hour, minute, second, msec, usec,
                                  nsec};
  const double leapNs = toPlus * 1.0e9;
  switch (wanted) {
    case 3:
      fields[kDay] += (hour * 3.6e12 + minute * 6e10 + second * 1e9 + msec * 1e6 + usec * 1000 + nsec) /
                      (8.64e13 + leapNs);
      break;
    case 4:
      fields[kHour] += (minute * 6e10 + second * 1e9 + msec * 1e6 + usec * 1000 + nsec) / (3.6e12 + leapNs);
      break;
    case 5:
      fields[kMinute] += (second * 1e9 + msec * 1e6 + usec * 1000 + nsec) / (6e10 + leapNs);
      break;
    case 6:
      fields[kSecond] += (msec * 1e6 + usec * 1000 + nsec) / 1e9;
      break;
    case 7:
      fields[kMsec] += (usec * 1000 + nsec) / 1e6;
      break;
    case 8:
      fields[kUsec] += nsec / 1000;
      break;
    default:
      break;
  }
  for (int i = 0; i < wanted; ++i) out[i] = fields[i];
}

void BreakdownTT2000Whole(long long tt2000, long fields[kTT2000Fields]) {
  double f[kTT2000Fields];
  BreakdownTT2000Fields(tt2000, f, kTT2000Fields);
  for (int i = 0; i < kTT2000Fields; ++i) fields[i] = static_cast<long>(f[i]);
}

}  // namespace cdf

extern "C" {

long long computeTT2000(double year, double month, double day, ...) {
  double fields[cdf::kTT2000Fields] = {year, month, day, 0, 0, 0, 0, 0, 0};
  int given = 3;
  va_list args;
  va_start(args, day);
  for (int i = 0; i < cdf::kOptionalFields; ++i) {
    const double x = va_arg(args, double);
    if (x == TT2000_LIST_END) break;
    fields[given++] = x;
  }
  va_end(args);
  return cdf::ComputeTT2000Fields(fields, given);
}

void breakdownTT2000(long long tt2000, double *year, double *month, double *day, ...) {
  double *outputs[cdf::kTT2000Fields] = {year, month, day, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr};
  int wanted = 3;
  va_list args;
  va_start(args, day);
  for (int i = 0; i < cdf::kOptionalFields; ++i) {
    double *p = va_arg(args, double *);
    if (p == nullptr) break;
    outputs[wanted++] = p;
  }
  va_end(args);
  double fields[cdf::kTT2000Fields];
  cdf::BreakdownTT2000Fields(tt2000, fields, wanted);
  for (int i = 0; i < wanted; ++i) {
    if (outputs[i] != nullptr) *outputs[i] = fields[i];
  }
}

}  // extern "C"
