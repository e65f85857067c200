// TT2000 conversions to and from EPOCH, EPOCH16 and Unix time, and to and from values
// made with an older leap-second table.
#include "time/tt2000_convert.h"

#include <cmath>
#include <limits>

#include "time/calendar.h"
#include "time/epoch.h"
#include "time/leap_seconds.h"
#include "time/tt2000.h"

namespace cdf {

namespace {

// The smallest positive EPOCH that some writers store for fill, with its sign flipped.
constexpr double kTinyEpochFill = -1.0e-31;

// Years in this range skip the calendar check; the converters still accept a year outside it when
// ValidateYMD passes the full date.
bool InWholeTT2000Years(long year) {
  return year >= kFirstWholeTT2000Year && year <= kLastWholeTT2000Year;
}

// computeTT2000 of nine whole fields.
long long ComputeWhole(long year, long month, long day, long hour, long minute, long second,
                       long msec, long usec, long nsec) {
  const double f[kTT2000Fields] = {static_cast<double>(year),   static_cast<double>(month),
                                   static_cast<double>(day),    static_cast<double>(hour),
                                   static_cast<double>(minute), static_cast<double>(second),
                                   static_cast<double>(msec),   static_cast<double>(usec),
                                   static_cast<double>(nsec)};
  return ComputeTT2000Fields(f, kTT2000Fields);
}

// Index of the last row dated on or before yyyymmdd, 0 when there is none.
int LastRowOnOrBefore(const LeapTableView &table, long long yyyymmdd) {
  // Scanning from the newest row down makes the first match the latest one, which relies on rows
  // being in ascending date order. A date before the whole table yields 0, the same as a match on
  // the first row.
  for (int i = table.count - 1; i >= 0; --i) {
    const LeapSecondEntry &row = table.rows[i];
    if (DateNumber(row.year, row.month, row.day) <= yyyymmdd) return i;
  }
  return 0;
}

}  // namespace

long long TT2000FromBasedLeapDay(long long tt2000, int yyyymmdd) {
  // A yyyymmdd of zero or less means no base table, so the value passes through unchanged.
  if (yyyymmdd <= 0 || IsSpecialTT2000(tt2000)) return tt2000;
  const LeapTableView table = LeapTableRows();
  const int based = LastRowOnOrBefore(table, yyyymmdd);
  // One second for each later row that had begun by the value, as the old table counts.
  int later = 0;
  for (int r = based + 1; r < table.count; ++r) {
    const LeapSecondEntry &row = table.rows[r];
    // Each start is expressed in the old table's count, the scale tt2000 is on. With yyyymmdd
    // 20120701, the 2015-07-01 and 2017-01-01 rows come later: a value in 2016 gains 1 s and one
    // in 2018 gains 2 s.
    const long long start = computeTT2000withBasedLeapDay(
        static_cast<long>(row.year), static_cast<long>(row.month), static_cast<long>(row.day), 0,
        0, 0, 0, 0, 0, yyyymmdd);
    if (start <= tt2000) later = r - based;
  }
  // The sum is formed in 128 bits because a value near the top of the range would overflow 64. It
  // can only grow, so only the upper limit is clamped.
  const Int128 moved = static_cast<Int128>(tt2000) + static_cast<Int128>(later) * kNsPerSecond;
  if (moved > std::numeric_limits<long long>::max()) return std::numeric_limits<long long>::max();
  return static_cast<long long>(moved);
}

}  // namespace cdf

using namespace cdf;

extern "C" {

double CDF_TT2000_to_UTC_EPOCH(long long tt2000) {
  if (tt2000 == TT2000_FILL_VALUE) return EPOCH_FILL_VALUE;
  // Both values become 0.0, which CDF_TT2000_from_UTC_EPOCH reads back as the pad value.
  if (tt2000 == TT2000_PAD_VALUE || tt2000 == TT2000_ILLEGAL_VALUE) return 0.0;
  long f[kTT2000Fields];
  BreakdownTT2000Whole(tt2000, f);
  // EPOCH counts milliseconds, so the microsecond and nanosecond fields are dropped, not rounded.
  return computeEPOCH(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

long long CDF_TT2000_from_UTC_EPOCH(double epoch) {
  // The fill tests must precede the sign test below, since the tiny fill is negative and would
  // otherwise come out as illegal.
  if (epoch == EPOCH_FILL_VALUE || epoch == kTinyEpochFill) return TT2000_FILL_VALUE;
  if (epoch == 0.0) return TT2000_PAD_VALUE;
  // A negative EPOCH lies before year 0; its breakdown would give the date of its
  // absolute value.
  if (epoch < 0.0 || std::isnan(epoch)) return TT2000_ILLEGAL_VALUE;
  long y, m, d, h, mi, s, ms;
  EPOCHbreakdown(epoch, &y, &m, &d, &h, &mi, &s, &ms);
  if (!InWholeTT2000Years(y) && !ValidateYMD(y, m, d)) return TT2000_ILLEGAL_VALUE;
  return ComputeWhole(y, m, d, h, mi, s, ms, 0, 0);
}

double CDF_TT2000_to_UTC_EPOCH16(long long tt2000, double epoch16[2]) {
  if (epoch16 == nullptr) return EPOCH_ILLEGAL_VALUE;
  if (tt2000 == TT2000_FILL_VALUE) {
    epoch16[0] = epoch16[1] = EPOCH_FILL_VALUE;
    return 0.0;
  }
  if (tt2000 == TT2000_PAD_VALUE || tt2000 == TT2000_ILLEGAL_VALUE) {
    epoch16[0] = epoch16[1] = 0.0;
    return 0.0;
  }
  long f[kTT2000Fields];
  BreakdownTT2000Whole(tt2000, f);
  // TT2000 stops at nanoseconds, so the picosecond argument is 0. The result of computeEPOCH16 is
  // passed on as the status.
  return computeEPOCH16(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], 0, epoch16);
}

long long CDF_TT2000_from_UTC_EPOCH16(double epoch16[2]) {
  if (epoch16 == nullptr) return TT2000_ILLEGAL_VALUE;
  if (epoch16[0] == 0.0 && epoch16[1] == 0.0) return TT2000_PAD_VALUE;
  if ((epoch16[0] == EPOCH_FILL_VALUE && epoch16[1] == EPOCH_FILL_VALUE) ||
      (epoch16[0] == kTinyEpochFill && epoch16[1] == kTinyEpochFill))
    return TT2000_FILL_VALUE;
  // The breakdown normalises the caller's pair in place, whatever the result.
  const bool negative = epoch16[0] < 0.0;
  long y, m, d, h, mi, s, ms, us, ns, ps;
  EPOCH16breakdown(epoch16, &y, &m, &d, &h, &mi, &s, &ms, &us, &ns, &ps);
  // The sign was saved before the breakdown because that call may rewrite epoch16[0].
  if (negative) return TT2000_ILLEGAL_VALUE;
  if (!InWholeTT2000Years(y) && !ValidateYMD(y, m, d)) return TT2000_ILLEGAL_VALUE;
  // Picoseconds are read but discarded, which truncates to the nanosecond.
  return ComputeWhole(y, m, d, h, mi, s, ms, us, ns);
}

void TT2000toUnixTime(const long long *tt2000, double *unixTime, int n) {
  if (tt2000 == nullptr || unixTime == nullptr) return;
  for (int i = 0; i < n; ++i) {
    long f[kTT2000Fields];
    BreakdownTT2000Whole(tt2000[i], f);
    const double epoch = computeEPOCH(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    // Rounds to the nearest microsecond, with exactly 500 ns going down. 999 us and 501 ns give
    // 1000, which needs no carry because it is simply added as 0.001 s below.
    const long usec = f[8] > 500 ? f[7] + 1 : f[7];
    unixTime[i] = (epoch - kUnixEpochMs) * 0.001 + static_cast<double>(usec) * 0.000001;
  }
}

void UnixTimetoTT2000(const double *unixTime, long long *tt2000, int n) {
  if (unixTime == nullptr || tt2000 == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const double ms = unixTime[i] * 1000.0;
    // Split downward so that the sub-millisecond part is never negative.
    const double whole = std::floor(ms);
    const double epoch = whole + kUnixEpochMs;
    // Rejects NaN, infinities and times before year 0 ahead of the breakdown; the loop goes on
    // with the next element.
    if (!std::isfinite(ms) || epoch < 0.0) {
      tt2000[i] = TT2000_ILLEGAL_VALUE;
      continue;
    }
    long y, m, d, h, mi, s, msec;
    EPOCHbreakdown(epoch, &y, &m, &d, &h, &mi, &s, &msec);
    // For -0.0005 s, ms is -0.5 and whole is -1, leaving 500 us after the earlier millisecond.
    const double f = (ms - whole) * 1000.0;
    double usec = std::trunc(f);
    // Rounding can bring usec to 1000, which is handed on without a carry into msec.
    if (f - usec > 0.5) usec += 1.0;
    tt2000[i] = ComputeWhole(y, m, d, h, mi, s, msec, static_cast<long>(usec), 0);
  }
}

long long computeTT2000withBasedLeapDay(long year, long month, long day, long hour, long minute,
                                        long second, long msec, long usec, long nsec,
                                        int yyyymmdd) {
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || msec < 0 ||
      usec < 0 || nsec < 0)
    return TT2000_ILLEGAL_VALUE;
  // Month 0 counts as January, and is changed before both the computation and the date number use
  // it.
  if (month == 0) month = 1;
  const long long t = ComputeWhole(year, month, day, hour, minute, second, msec, usec, nsec);
  if (yyyymmdd <= 0 || IsSpecialTT2000(t)) return t;
  // 128 bits keep a huge year from overflowing when multiplied by 10000.
  const Int128 date = static_cast<Int128>(year) * 10000 + static_cast<Int128>(month) * 100 + day;
  if (date <= yyyymmdd) return t;
  const LeapTableView table = LeapTableRows();
  const int based = LastRowOnOrBefore(table, yyyymmdd);
  const long long clampedDate =
      date > std::numeric_limits<long long>::max() ? std::numeric_limits<long long>::max()
                                                    : static_cast<long long>(date);
  const int reached = LastRowOnOrBefore(table, clampedDate);
  // The current table has already counted every row up to the date, so those the old table lacks
  // are taken off. For 2016-01-01 with yyyymmdd 20120701, reached is the 2015 row, one past based,
  // so 1 s is subtracted.
  return t - static_cast<long long>(reached - based) * kNsPerSecond;
}

void breakdownTT2000withBasedLeapDay(long long tt2000, int yyyymmdd, long *year, long *month,
                                     long *day, long *hour, long *minute, long *second,
                                     long *msec, long *usec, long *nsec) {
  long f[kTT2000Fields];
  BreakdownTT2000Whole(TT2000FromBasedLeapDay(tt2000, yyyymmdd), f);
  // The order must match that of the breakdown's fields; a null pointer skips its field.
  long *out[kTT2000Fields] = {year, month, day, hour, minute, second, msec, usec, nsec};
  for (int i = 0; i < kTT2000Fields; ++i) {
    if (out[i] != nullptr) *out[i] = f[i];
  }
}

}  // extern "C"
