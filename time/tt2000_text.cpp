// TT2000 text encoding and parsing.
#include "time/tt2000_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/strings.h"
#include "time/calendar.h"
#include "time/epoch_text.h"
#include "time/tt2000.h"
#include "time/tt2000_convert.h"

namespace cdf {
namespace {

constexpr const char *kFillText[5] = {
    "31-Dec-9999 23:59:59.999999999", "99991231.9999999999", "99991231235959",
    "9999-12-31T23:59:59.999999999", "9999-12-31T23:59:59.999999999Z",
};
constexpr const char *kPadText[5] = {
    "01-JAN-0000 00:00:00.000000000", "00000101.0000000000", "00000101000000",
    "0000-01-01T00:00:00.000000000", "0000-01-01T00:00:00.000000000Z",
};
constexpr int kDefaultStyle = 3;

constexpr long long kDayFractionScale = 10000000000LL;  // ten digits of the day fraction
// Nanoseconds of the day divided by this give the ten-digit day fraction exactly.
constexpr long long kNsPerFractionUnit = kNsPerDay / kDayFractionScale;
static_assert(kNsPerFractionUnit * kDayFractionScale == kNsPerDay);
constexpr long long kDayFractionMax = kDayFractionScale - 1;

constexpr int kFractionDigits = 9;  // nanoseconds of the second

// The fractions that mark the fill value on 9999-12-31 23:59:59: 999 ms, 999999 us
// or 999999999 ns, as nanoseconds of the second.
bool IsFillFraction(long ns) { return ns == 999000000L || ns == 999999000L || ns == 999999999L; }

bool IsLastSecond(long y, long mo, long d, long h, long mi, long s) {
  return y == 9999 && mo == 12 && d == 31 && h == 23 && mi == 59 && s == 59;
}
bool IsFirstSecond(long y, long mo, long d, long h, long mi, long s) {
  return y == 0 && mo == 1 && d == 1 && h == 0 && mi == 0 && s == 0;
}

void EncodeStyle(long long value, int style, char *text) {
  if (text == nullptr) return;
  const int size = kTT2000StyleLen[style] + 1;  // no style writes more than its length
  if (value == TT2000_FILL_VALUE || value == TT2000_ILLEGAL_VALUE) {
    std::snprintf(text, size, "%s", kFillText[style]);
    return;
  }
  if (value == TT2000_PAD_VALUE) {
    std::snprintf(text, size, "%s", kPadText[style]);
    return;
  }
  long f[kTT2000Fields];
  BreakdownTT2000Whole(value, f);
  const long y = f[0], mo = f[1], d = f[2], h = f[3], mi = f[4], s = f[5];
  const long ms = f[6], us = f[7], ns = f[8];
  switch (style) {
    case 0:
      std::snprintf(text, size, "%2.2ld-%s-%4.4ld %2.2ld:%2.2ld:%2.2ld.%3.3ld%3.3ld%3.3ld", d,
                    TimeMonthName(mo), y, h, mi, s, ms, us, ns);
      break;
    case 1: {
      long long dayNs = ((h * 3600000LL + mi * 60000LL + s * 1000LL + ms) * 1000000LL) +
                        us * 1000LL + ns;
      // Inside a leap second the day has more than 86400 s; the fraction stays below
      // one day rather than growing an eleventh digit that the length would cut.
      long long fraction = dayNs / kNsPerFractionUnit;
      if (fraction > kDayFractionMax) fraction = kDayFractionMax;
      std::snprintf(text, size, "%4.4ld%2.2ld%2.2ld.%10.10lld", y, mo, d, fraction);
      break;
    }
    case 2:
      std::snprintf(text, size, "%4.4ld%2.2ld%2.2ld%2.2ld%2.2ld%2.2ld", y, mo, d, h, mi, s);
      break;
    default:
      std::snprintf(text, size, "%4.4ld-%2.2ld-%2.2ldT%2.2ld:%2.2ld:%2.2ld.%3.3ld%3.3ld%3.3ld%s", y,
                    mo, d, h, mi, s, ms, us, ns, style == 4 ? "Z" : "");
      break;
  }
}

// ---- parsing ----

bool IsIsoSeparator(char c) { return c == ' ' || c == 'T' || c == 't'; }
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// Fields of a text, all 0 until read.
struct Fields {
  long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  long ns = 0;  // nanoseconds of the second
};

long long Compute(const Fields &f) {
  // Years outside the fast range must name a date inside the valid range.
  if ((f.year < kFirstWholeTT2000Year || f.year > kLastWholeTT2000Year) && !ValidateYMD(f.year, f.month, f.day))
    return TT2000_ILLEGAL_VALUE;
  return computeTT2000(double(f.year), double(f.month), double(f.day), double(f.hour),
                       double(f.minute), double(f.second), double(f.ns / 1000000L),
                       double((f.ns % 1000000L) / 1000L), double(f.ns % 1000L));
}

// Month number of three letters matched without regard to case, 0 when none.
long TT2000Month(char a, char b, char c) {
  static constexpr const char *kLower[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                             "jul", "aug", "sep", "oct", "nov", "dec"};
  char name[4] = {a, b, c, '\0'};
  for (int m = 0; m < 12; ++m)
    if (StrStrIgCaseX(name, kLower[m])) return m + 1;
  return 0;
}

long long ParseStyle0(std::string_view s) {
  constexpr size_t kLen = 30;
  const char *format = "%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%9ld";
  Fields f;
  char m1, m2, m3;
  long fraction = 0;
  int digits = 0;
  if (s.size() == kLen) {
    if (ScanTimeText(s, format,
                     {&f.day, &m1, &m2, &m3, &f.year, &f.hour, &f.minute, &f.second,
                      {&fraction, &digits}}) < 9)
      return TT2000_ILLEGAL_VALUE;
  } else {
    // A shorter text lies over a run of zeros, so a short fraction reads as if
    // padded on the right; its digit count is that of the padded copy.
    if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.remove_suffix(1);
    char copy[kLen];
    std::memset(copy, '0', kLen);
    std::memcpy(copy, s.data(), s.size() < kLen ? s.size() : kLen);
    if (ScanTimeText(std::string_view(copy, kLen), format,
                     {&f.day, &m1, &m2, &m3, &f.year, &f.hour, &f.minute, &f.second,
                      {&fraction, &digits}}) < 8)
      return TT2000_ILLEGAL_VALUE;
  }
  // An unknown month is refused, as the EPOCH parsers refuse it.
  f.month = TT2000Month(m1, m2, m3);
  if (f.month == 0) return TT2000_ILLEGAL_VALUE;
  f.ns = fraction;
  for (int n = digits; n > 0 && n < kFractionDigits; ++n) f.ns *= 10;
  if (IsLastSecond(f.year, f.month, f.day, f.hour, f.minute, f.second) && IsFillFraction(f.ns))
    return TT2000_FILL_VALUE;
  if (IsFirstSecond(f.year, f.month, f.day, f.hour, f.minute, f.second) && f.ns == 0)
    return TT2000_PAD_VALUE;
  return Compute(f);
}

long long ParseStyle1(std::string_view s) {
  Fields f;
  long long fraction;
  if (ScanTimeText(s, "%4ld%2ld%2ld.%lld", {&f.year, &f.month, &f.day, &fraction}) < 4)
    return TT2000_ILLEGAL_VALUE;
  if (f.year == 9999 && f.month == 12 && f.day == 31 && fraction == kDayFractionMax)
    return TT2000_FILL_VALUE;
  if (f.year == 0 && f.month == 1 && f.day == 1 && fraction == 0) return TT2000_PAD_VALUE;
  size_t n = s.size() - s.rfind('.') - 1;  // characters after the last point
  double r = fraction / std::pow(10.0, static_cast<double>(n)) * 24.0;
  double hour = std::floor(r);
  r = (r - hour) * 60.0;
  double minute = std::floor(r);
  r = (r - minute) * 60.0;
  double second = std::floor(r);
  r = (r - second) * 1000.0;
  double ms = std::floor(r);
  r = (r - ms) * 1000.0;
  double us = std::floor(r);
  double ns = std::trunc((r - us) * 1000.0);
  if ((f.year < kFirstWholeTT2000Year || f.year > kLastWholeTT2000Year) && !ValidateYMD(f.year, f.month, f.day))
    return TT2000_ILLEGAL_VALUE;
  return computeTT2000(double(f.year), double(f.month), double(f.day), hour, minute, second, ms,
                       us, ns);
}

long long ParseStyle2(std::string_view s) {
  Fields f;
  if (ScanTimeText(s, "%4ld%2ld%2ld%2ld%2ld%2ld",
                   {&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second}) < 6)
    return TT2000_ILLEGAL_VALUE;
  if (IsLastSecond(f.year, f.month, f.day, f.hour, f.minute, f.second)) return TT2000_FILL_VALUE;
  if (IsFirstSecond(f.year, f.month, f.day, f.hour, f.minute, f.second)) return TT2000_PAD_VALUE;
  return Compute(f);
}

// How far a style 3 or 4 text was read.
enum class IsoScan { Read, ShortFields, BadFraction };

// The date, time and fraction of a style 3 or 4 text: the fraction is the first
// nine characters after the point at 20, laid over "000000000" and read as
// nanoseconds. Fields not reached stay 0.
IsoScan ScanIso(std::string_view s, Fields &f) {
  constexpr size_t kFractionStart = 20;  // "yyyy-mm-ddThh:mm:ss."
  constexpr int kFieldCount = 7;
  char sep;
  bool endsZ = !s.empty() && s.back() == 'Z';
  if (s.find('.') == std::string_view::npos) {
    int n = ScanTimeText(s, endsZ ? "%4ld-%2ld-%2ld%c%2ld:%2ld:%2ldZ" : "%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld",
                         {&f.year, &f.month, &f.day, &sep, &f.hour, &f.minute, &f.second});
    return n >= kFieldCount ? IsoScan::Read : IsoScan::ShortFields;
  }
  if (ScanTimeText(s, "%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.",
                   {&f.year, &f.month, &f.day, &sep, &f.hour, &f.minute, &f.second}) < kFieldCount)
    return IsoScan::ShortFields;
  char buf[kFractionDigits];
  std::memset(buf, '0', sizeof buf);
  std::string_view rest = s.size() > kFractionStart ? s.substr(kFractionStart) : std::string_view();
  if (endsZ && !rest.empty()) rest.remove_suffix(1);
  if (!rest.empty()) std::memcpy(buf, rest.data(), rest.size() < sizeof buf ? rest.size() : sizeof buf);
  if (ScanTimeText(std::string_view(buf, sizeof buf), "%ld", {&f.ns}) != 1) return IsoScan::BadFraction;
  return IsoScan::Read;
}

long long ParseStyleIso(std::string_view s) {
  Fields f;
  if (ScanIso(s, f) != IsoScan::Read) return TT2000_ILLEGAL_VALUE;
  if (IsLastSecond(f.year, f.month, f.day, f.hour, f.minute, f.second) && IsFillFraction(f.ns))
    return TT2000_FILL_VALUE;
  if (IsFirstSecond(f.year, f.month, f.day, f.hour, f.minute, f.second) && f.ns == 0)
    return TT2000_PAD_VALUE;
  return Compute(f);
}

long long ParseText(const char *text) {
  std::string_view s = TrimTimeText(text);
  switch (ScanUTCstring(s)) {
    case 0: return ParseStyle0(s);
    case 1: return ParseStyle1(s);
    case 2: return ParseStyle2(s);
    case 3:
    case 4: return ParseStyleIso(s);
    default: return TT2000_ILLEGAL_VALUE;
  }
}

}  // namespace

int ScanUTCstring(std::string_view s) {
  const size_t len = s.size();
  if (len == 0) return -1;
  const bool endsZ = s.back() == 'Z';
  if (len == 29) return 3;
  if (len >= 19 && len <= 28 && IsIsoSeparator(At(s, 10)) && !endsZ) return 3;
  if (len <= 30) {
    if (At(s, 11) == ' ') return 0;
    if (len == 30) return 4;
    if (len >= 19 && len <= 28) {
      if (IsIsoSeparator(At(s, 10)) && endsZ) return 4;
      if (len == 19 && At(s, 8) == '.') return 1;
      return -1;
    }
    if (len >= 10 && len <= 18 && At(s, 8) == '.') return 1;
  }
  if (len == 31 && At(s, 11) == ' ' && At(s, 30) == 'Z') return 0;
  long number;
  if (len == 14 && ScanTimeText(s, "%8ld", {&number}) == 1) return 2;
  return -1;
}

}  // namespace cdf

using namespace cdf;

extern "C" {

CDF_EXPORT void encodeTT2000(long long tt2000, char *text, ...) {
  va_list ap;
  va_start(ap, text);
  // Read as one 64-bit word whose low half is the style, whatever the caller passed.
  int style = static_cast<int32_t>(va_arg(ap, long));
  va_end(ap);
  EncodeStyle(tt2000, style >= 0 && style <= 4 ? style : kDefaultStyle, text);
}

CDF_EXPORT void toEncodeTT2000(long long tt2000, int style, char *text) {
  encodeTT2000(tt2000, text, static_cast<long>(style >= 0 && style <= 4 ? style : kDefaultStyle));
}

CDF_EXPORT long long parseTT2000(const char *text) { return ParseText(text); }
CDF_EXPORT long long toParseTT2000(const char *text) { return ParseText(text); }

CDF_EXPORT long long parseTT2000withBasedLeapDay(const char *text, int yyyymmdd) {
  // Only styles 3 and 4 are read; a text that is neither leaves its fields 0, which
  // the computation refuses.
  Fields f;
  if (text == nullptr || ScanIso(text, f) == IsoScan::BadFraction) return TT2000_ILLEGAL_VALUE;
  return computeTT2000withBasedLeapDay(f.year, f.month, f.day, f.hour, f.minute, f.second,
                                       f.ns / 1000000L, (f.ns % 1000000L) / 1000L, f.ns % 1000L,
                                       yyyymmdd);
}

CDF_EXPORT void encodeTT2000withBasedLeapDay(long long tt2000, int yyyymmdd, char *text) {
  EncodeStyle(TT2000FromBasedLeapDay(tt2000, yyyymmdd), 3, text);
}

}  // extern "C"
