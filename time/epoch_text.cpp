// EPOCH and EPOCH16 text encoding (fixed styles, templates, time stamp) and parsing.
#include "time/epoch_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/strings.h"
#include "time/calendar.h"
#include "time/epoch.h"

namespace cdf {
namespace {

using Field = long;  // the integer type of the calendar fields of the breakdowns

// A single EPOCH is special when it equals either of these two constants, while an EPOCH16 counts
// as fill when both of its halves equal the fill value. The parsers also return the illegal value
// as their failure result.
constexpr double kEpochFill = EPOCH_FILL_VALUE;
constexpr double kEpochIllegal = EPOCH_ILLEGAL_VALUE;
constexpr double kMsPerDay = 86400000.0;
constexpr double kPsMax = 999999999999.0;  // largest picosecond part of a second

constexpr const char *kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char *kNoMonth = "???";

// Templates of the fixed EPOCH styles.
constexpr const char *kEpochStyleTemplate[5] = {
    "<dom.02>-<month>-<year> <hour>:<min>:<sec>.<fos>",
    "<year><mm.02><dom.02>.<fod.7>",
    "<year><mm.02><dom.02><hour><min><sec>",
    "<year>-<mm.02>-<dom.02>T<hour>:<min>:<sec>.<fos>Z",
    "<year>-<mm.02>-<dom.02>T<hour>:<min>:<sec>.<fos>",
};
constexpr const char *kEpochStyleFill[5] = {
    "31-Dec-9999 23:59:59.999", "99991231.9999999", "99991231235959",
    "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999",
};
constexpr const char *kEpoch16StyleFill[5] = {
    "31-Dec-9999 23:59:59.999.999.999.999", "99991231.999999999999999", "99991231235959",
    "9999-12-31T23:59:59.999.999.999.999Z", "9999-12-31T23:59:59.999999999999",
};
// The date and time of EPOCH16 styles 3 and 4, up to the point before the groups.
constexpr const char *kEpoch16IsoHead = "<year>-<mm.02>-<dom.02>T<hour>:<min>:<sec>.";
// Length of "yyyy-mm-ddThh:mm:ss.", used as the output cap for the head; the sub-second groups are
// appended after it.
constexpr int kEpoch16IsoHeadLen = 20;
// The heads of styles 0 and 1 reuse the EPOCH templates, and these caps cut the text right after
// the point, so the template's own fraction digits are dropped and the EPOCH16 tail takes their
// place.
constexpr int kEpoch16Style0HeadLen = 21;  // "dd-Mon-yyyy hh:mm:ss."
constexpr int kEpoch16Style1HeadLen = 9;   // "yyyymmdd."
constexpr int kDayFractionDigits16 = 15;   // digits of the EPOCH16 day fraction
// Ten digits give at most 9999999999, which fits the int64_t that DigitSpec accumulates into, so
// cutting a spec to this length also rules out overflow there.
constexpr int kSpecMax = 10;               // characters of a token name or spec that count
// This also sizes the buffer in PutFraction: "0." and 23 digits need 25 characters of the 31
// available.
constexpr int kFractionDigitsMax = 23;     // most digits a fraction token prints
constexpr int kMsDigits = 3;               // milliseconds / 1000 to three digits is them

bool IsEpochSpecial(double v) { return v == kEpochFill || v == kEpochIllegal; }

// The EPOCH of an EPOCH16 seconds part. Negative zero is zero for EPOCH16, while an
// EPOCH of negative zero breaks down to all-zero fields, so its sign is dropped.
double SecondsAsEpoch(double seconds) { return seconds == 0.0 ? 0.0 : seconds * 1000.0; }
bool IsEpoch16Fill(const double e[2]) { return e[0] == kEpochFill && e[1] == kEpochFill; }

// The values a template can print, with the defaults that differ between types.
struct TemplateFields {
  Field year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  Field msec = 0, usec = 0, nsec = 0, psec = 0;
  double fos = 0.0, fod = 0.0;  // fraction of the second and of the day
  // When this is false PutToken treats those four tokens as unknown, so a template that uses one
  // on an EPOCH ends with "?".
  bool subMillisecond = false;  // msc, usc, nsc and psc exist (EPOCH16)
  int fosDigits = 3, fodDigits = 8;
};

// The day fraction is summed from the smallest unit up. For 18:30:00.000 it is 30/1440 + 18/24 =
// 0.770833..., which "<fod>" prints with eight digits as 77083333.
TemplateFields EpochFields(double epoch) {
  TemplateFields f;
  EPOCHbreakdown(epoch, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second, &f.msec);
  f.fos = f.msec / 1000.0;
  f.fod = f.msec / kMsPerDay + f.second / 86400.0 + f.minute / 1440.0 + f.hour / 24.0;
  return f;
}

// Breaks epoch down; EPOCH16breakdown normalises the caller's pair in place.
TemplateFields Epoch16Fields(double epoch[2]) {
  TemplateFields f;
  EPOCH16breakdown(epoch, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second, &f.msec,
                   &f.usec, &f.nsec, &f.psec);
  f.fos = f.msec / 1.0e3 + f.usec / 1.0e6 + f.nsec / 1.0e9 + f.psec / 1.0e12;
  f.fod = f.msec / kMsPerDay + f.second / 86400.0 + f.minute / 1440.0 + f.hour / 24.0;
  f.subMillisecond = true;
  f.fosDigits = 12;
  f.fodDigits = kDayFractionDigits16;
  return f;
}

// A token specification made of 1 to 10 digits; its value, or -1 when it is not one.
int64_t DigitSpec(std::string_view spec) {
  // A token such as "<fos.>" has a point but no digits after it; the -1 makes PutToken refuse it.
  // Callers pass at most kSpecMax characters.
  if (spec.empty()) return -1;
  int64_t v = 0;
  for (char c : spec) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// An integer token: natural width for 0, padded on the left to the width, or the
// width in "*" when the value has more digits. Padding goes straight to the output,
// so any width up to ten digits is cut exactly at the cap.
void PutInteger(BoundedText &out, Field value, int64_t width, bool zeros) {
  // Room for a sign and the 19 digits of a 64-bit long, so to_chars cannot run out of space.
  char digits[24];
  auto res = std::to_chars(digits, digits + sizeof digits, value);
  int64_t n = res.ptr - digits;
  // With the value 7, width 0 gives "7", width 3 gives "007" or two blanks and "7" depending on
  // zeros. The value 123 in width 2 gives "**", so the field keeps its width instead of shifting
  // the text after it.
  if (width == 0) {
    out.Put(std::string_view(digits, n));
  } else if (n > width) {
    out.Repeat('*', width);
  } else {
    out.Repeat(zeros ? '0' : ' ', width - n);
    out.Put(std::string_view(digits, n));
  }
}

// A fraction token: the digits after the point of "%*.*f" (to_chars with a
// precision rounds exactly as printf does); a rounding carry to 1 prints all
// nines, so the text never claims the next second or day.
void PutFraction(BoundedText &out, double fraction, int digits) {
  char text[kFractionDigitsMax + 8];
  auto res = std::to_chars(text, text + sizeof text, fraction, std::chars_format::fixed, digits);
  std::string_view printed(text, res.ec == std::errc() ? res.ptr - text : 0);
  size_t point = printed.find('.');
  // Printing 0.999 with two digits rounds to "1.00", whose first character is not "0", so the
  // output is "99". A failed conversion leaves printed empty and takes the same path, which is why
  // emptiness is tested before printed[0] is read.
  if (printed.empty() || printed[0] != '0' || point == std::string_view::npos) {
    out.Repeat('9', digits);
    return;
  }
  out.Put(printed.substr(point + 1, digits));
}

// The order matters: IsSubMillisecond compares with Msc, so the four sub-second group tokens must
// stay together at the end, and a new token of another kind has to go before Msc.
enum class TokenId { Dom, Doy, Month, Mm, Year, Yr, Hour, Min, Sec, Fos, Fod, Msc, Usc, Nsc, Psc };

struct TokenRule {
  std::string_view name;
  TokenId id;
  int defaultWidth;  // integer tokens: default width, padded with zeros (0: natural)
};

// The width of month, fos and fod is not used, because PutToken handles those tokens in branches
// of their own. Names must match exactly, including case.
constexpr TokenRule kTokens[] = {
    {"dom", TokenId::Dom, 0},   {"doy", TokenId::Doy, 3},   {"month", TokenId::Month, 0},
    {"mm", TokenId::Mm, 0},     {"year", TokenId::Year, 4}, {"yr", TokenId::Yr, 2},
    {"hour", TokenId::Hour, 2}, {"min", TokenId::Min, 2},   {"sec", TokenId::Sec, 2},
    {"fos", TokenId::Fos, 0},   {"fod", TokenId::Fod, 0},   {"msc", TokenId::Msc, 3},
    {"usc", TokenId::Usc, 3},   {"nsc", TokenId::Nsc, 3},   {"psc", TokenId::Psc, 3},
};

bool IsSubMillisecond(TokenId id) { return id >= TokenId::Msc; }

// Month, Fos and Fod do not reach this function, since PutToken deals with them first; the default
// branch therefore stands for Psc.
Field IntegerValue(const TemplateFields &f, TokenId id) {
  switch (id) {
    case TokenId::Dom: return f.day;
    // The day of the year is the distance in Julian days from 1 January plus one, so leap years
    // need no table: 1 March 2000 is 60 days after 1 January and gives 61.
    case TokenId::Doy:
      return static_cast<Field>(JulianDay12h(f.year, f.month, f.day) -
                                JulianDay12h(f.year, 1, 1)) + 1;
    case TokenId::Mm: return f.month;
    case TokenId::Year: return f.year;
    case TokenId::Yr: return f.year % 100;
    case TokenId::Hour: return f.hour;
    case TokenId::Min: return f.minute;
    case TokenId::Sec: return f.second;
    case TokenId::Msc: return f.msec;
    case TokenId::Usc: return f.usec;
    case TokenId::Nsc: return f.nsec;
    default: return f.psec;
  }
}

// Appends one token's text; false when the token is unknown or its spec is bad.
bool PutToken(BoundedText &out, const TemplateFields &f, std::string_view name, bool hasSpec,
              std::string_view spec) {
  const TokenRule *rule = nullptr;
  for (const TokenRule &r : kTokens) {
    // The test of the first character skips most names cheaply, and the emptiness test must come
    // before it because name[0] of an empty view is undefined. An empty name, as in "<>", matches
    // no rule and is refused.
    if (!name.empty() && name[0] == r.name[0] && name == r.name) {
      rule = &r;
      break;
    }
  }
  if (!rule || (IsSubMillisecond(rule->id) && !f.subMillisecond)) return false;
  switch (rule->id) {
    case TokenId::Month:
      out.Put(TimeMonthName(f.month));
      return true;
    case TokenId::Fos:
    case TokenId::Fod: {
      bool ofSecond = rule->id == TokenId::Fos;
      int64_t digits = ofSecond ? f.fosDigits : f.fodDigits;
      if (hasSpec) {
        digits = DigitSpec(spec);
        // This refuses both a malformed spec (-1) and a request for zero digits, so "<fos.0>" ends
        // the text with "?". Larger counts are lowered to the maximum instead of being refused.
        if (digits <= 0) return false;
        if (digits > kFractionDigitsMax) digits = kFractionDigitsMax;
      }
      // Seven milliseconds are 0.007 of a second, whose three digits "007" are the integer 7
      // padded with zeros. EPOCH16 is kept out because its fraction also holds the smaller groups,
      // which can change the rounding.
      if (ofSecond && !f.subMillisecond && digits == kMsDigits)
        PutInteger(out, f.msec, kMsDigits, true);  // what the fraction prints, faster
      else
        PutFraction(out, ofSecond ? f.fos : f.fod, static_cast<int>(digits));
      return true;
    }
    default: {
      int64_t width = rule->defaultWidth;
      bool zeros = true;
      if (hasSpec) {
        width = DigitSpec(spec);
        if (width < 0) return false;
        // The first digit chooses the padding: for day 5, "<dom.02>" prints "05", "<dom.2>" prints
        // a blank and "5", and "<dom.0>" prints "5" because width 0 means natural width.
        zeros = spec[0] == '0';
      }
      PutInteger(out, IntegerValue(f, rule->id), width, zeros);
      return true;
    }
  }
}

// Walks a template: "<<" is "<", "<name>" or "<name.spec>" a token, anything else
// itself; a token without its ">", unknown, or with a bad spec ends the text with "?".
void EncodeTemplate(const TemplateFields &f, const char *tmpl, char *text, int cap) {
  BoundedText out(text, cap);
  // Nothing past the cap is kept, so the walk may stop once the text is full.
  for (const char *p = tmpl; *p != '\0' && out.Length() < cap;) {
    if (*p != '<') {
      out.Put(*p++);
      continue;
    }
    if (p[1] == '<') {
      out.Put('<');
      p += 2;
      continue;
    }
    // The search starts after "<" and runs to the end of the template, so a token takes in
    // everything up to the next ">", even another "<".
    const char *end = std::strchr(p + 1, '>');
    if (!end) {
      out.Put('?');
      return;
    }
    std::string_view body(p + 1, end - p - 1);
    // The first point divides name from spec; a second point stays in the spec, where DigitSpec
    // refuses it.
    size_t point = body.find('.');
    bool hasSpec = point != std::string_view::npos;
    std::string_view name = body.substr(0, hasSpec ? point : body.size());
    std::string_view spec = hasSpec ? body.substr(point + 1) : std::string_view();
    // Cutting a long name cannot turn it into a valid one, because the longest token name has five
    // characters. A long spec does change meaning: "00000000012" keeps its first ten digits and is
    // read as 1.
    name = name.substr(0, kSpecMax);
    spec = spec.substr(0, kSpecMax);
    if (!PutToken(out, f, name, hasSpec, spec)) {
      out.Put('?');
      return;
    }
    p = end + 1;
  }
}

// The EPOCH template encoder with an output cap (50 for callers' templates).
void EncodeEpochTemplate(double epoch, const char *tmpl, char *text, int cap) {
  if (text == nullptr) return;
  // Fill and illegal values get the fill text just in this default case. With a template from the
  // caller they go through the breakdown like other values, while NaN prints its own text either
  // way.
  if (tmpl == nullptr || tmpl[0] == '\0') {
    if (std::isnan(epoch)) {
      BoundedText(text, cap).Put(kNanText);
      return;
    }
    if (IsEpochSpecial(epoch)) {
      BoundedText(text, cap).Put(kEpochStyleFill[0]);
      return;
    }
    tmpl = kEpochStyleTemplate[0];
  } else if (std::isnan(epoch)) {
    BoundedText(text, cap).Put(kNanText);
    return;
  }
  EncodeTemplate(EpochFields(epoch), tmpl, text, cap);
}

// The style indexes three tables without a check, so it must be 0 to 4; the exported functions
// pass a constant or clamp it first.
void EncodeEpochStyle(double epoch, int style, char *text) {
  if (text == nullptr) return;
  BoundedText out(text, kEpochStyleLen[style]);
  if (std::isnan(epoch)) {
    out.Put(kNanText);
  } else if (IsEpochSpecial(epoch)) {
    out.Put(kEpochStyleFill[style]);
  } else {
    // EncodeTemplate sets up its own BoundedText over the same buffer with the same cap, so
    // nothing is written through out in this branch.
    EncodeTemplate(EpochFields(epoch), kEpochStyleTemplate[style], text, kEpochStyleLen[style]);
  }
}

// The four three-digit groups of a picosecond part. The part is taken as its
// absolute value clamped to one second, as the breakdown takes it, so that every
// group has three digits and the text keeps its length.
struct SubSecondGroups {
  Field msec, usec, nsec, psec;
};
SubSecondGroups Groups(double ps) {
  double p = std::fabs(ps);
  // The negated comparison is also true for NaN, which becomes 0; a larger value, infinity
  // included, becomes 999999999999. Without this the casts below could overflow or give groups of
  // more than three digits.
  if (!(p <= kPsMax)) p = std::isnan(p) ? 0.0 : kPsMax;
  return {static_cast<Field>(p / 1.0e9), static_cast<Field>(std::fmod(p / 1.0e6, 1000.0)),
          static_cast<Field>(std::fmod(p / 1000.0, 1000.0)), static_cast<Field>(std::fmod(p, 1000.0))};
}

constexpr int kGroupsDottedLen = 15;  // "mmm.uuu.nnn.ppp"
constexpr int kGroupsPlainLen = 12;   // "mmmuuunnnppp"

// Writes the groups, dotted or not, into text (16 or 13 bytes).
int PutGroups(char *text, double ps, bool dotted) {
  if (text == nullptr) return 0;
  SubSecondGroups g = Groups(ps);
  const char *format = dotted ? "%3.3ld.%3.3ld.%3.3ld.%3.3ld" : "%3.3ld%3.3ld%3.3ld%3.3ld";
  // The precision in "%3.3ld" supplies the leading zeros. The result is the number of characters
  // without the NUL, 15 dotted or 12 plain; a null text returns 0 above.
  return std::snprintf(text, dotted ? kGroupsDottedLen + 1 : kGroupsPlainLen + 1, format, g.msec,
                       g.usec, g.nsec, g.psec);
}

// The day fraction digits of an EPOCH16 value (normalised in place), 15 of them.
void DayFraction16(double epoch[2], char digits[kDayFractionDigits16 + 1]) {
  TemplateFields f = Epoch16Fields(epoch);
  // The whole seconds and the sub-second part are each turned into a fraction of the day and then
  // added; 8.64e16 is the number of picoseconds in a day. For 06:00:00.5, a is 0.25 and b is 5e11
  // / 8.64e16, so the digits are 250005787037037.
  double a = (f.second + f.hour * 3600.0 + f.minute * 60.0) / 86400.0;
  double b = (f.psec + f.nsec * 1000.0 + f.msec * 1.0e9 + f.usec * 1.0e6) / 8.64e16;
  char text[32];
  // A sum just below 1 can still print as 1.000...: that carry gives all nines, as
  // the template fractions do, rather than the start of the same day.
  if (a + b < 1.0) std::snprintf(text, sizeof text, "%.15f", a + b);
  // The order of the two tests matters: text is filled just when the sum is below 1, so text[0]
  // may be read only after the first test has failed.
  if (!(a + b < 1.0) || text[0] != '0') {
    std::memset(digits, '9', kDayFractionDigits16);
  } else {
    // The offset of 2 skips the "0." in front of the digits.
    std::memcpy(digits, text + 2, kDayFractionDigits16);
  }
  digits[kDayFractionDigits16] = '\0';
}

// Builds the text from a head, which an EPOCH template prints from the seconds part, and a tail,
// which holds the sub-second digits from the picosecond part. The fixed heads and tails keep each
// style at a constant length for ordinary dates. The caller's pair may be changed on the way.
void EncodeEpoch16Style(double epoch[2], int style, char *text) {
  if (text == nullptr) return;
  if (epoch == nullptr) {
    text[0] = '\0';
    return;
  }
  BoundedText out(text, kEpoch16StyleLen[style]);
  if (std::isnan(epoch[0]) || std::isnan(epoch[1])) {
    out.Put(kNanText);
    return;
  }
  // The pair is compared before anything is broken down, since styles 0 and 1 can modify it.
  if (IsEpoch16Fill(epoch)) {
    out.Put(kEpoch16StyleFill[style]);
    return;
  }
  char head[kTemplateTextMax + 1];
  // The longest tail is style 3: 15 characters of dotted groups, the "Z" added by strcat and the
  // NUL, which is exactly this size. Style 1 needs 16 bytes.
  char tail[kDayFractionDigits16 + 2];
  switch (style) {
    case 0:
      // Negative parts become zero in the caller's own array, so the caller sees the change after
      // the call.
      if (epoch[0] < 0.0) epoch[0] = 0.0;
      if (epoch[1] < 0.0) epoch[1] = 0.0;
      EncodeTemplate(EpochFields(SecondsAsEpoch(epoch[0])), kEpochStyleTemplate[0], head,
                     kEpoch16Style0HeadLen);
      PutGroups(tail, epoch[1], true);
      break;
    case 1:
      // The head is printed before DayFraction16 runs, because that call normalises the pair in
      // place; in the other order the head would use the normalised seconds.
      EncodeTemplate(EpochFields(SecondsAsEpoch(epoch[0])), kEpochStyleTemplate[1], head,
                     kEpoch16Style1HeadLen);
      DayFraction16(epoch, tail);
      break;
    case 2:
      EncodeTemplate(EpochFields(SecondsAsEpoch(epoch[0])), kEpochStyleTemplate[2], head,
                     kEpochStyleLen[2]);
      tail[0] = '\0';
      break;
    // Styles 3 and 4 share the head and differ in the tail: style 3 writes dotted groups and a
    // "Z", style 4 writes twelve digits in a row.
    default:
      EncodeTemplate(EpochFields(SecondsAsEpoch(epoch[0])), kEpoch16IsoHead, head, kEpoch16IsoHeadLen);
      PutGroups(tail, epoch[1], style == 3);
      if (style == 3) std::strcat(tail, "Z");
      break;
  }
  out.Put(head);
  out.Put(tail);
}

// ---- parsing ----

constexpr double kEpoch16Max[2] = {kEpochFill, kEpochFill};

bool IsDateSeparator(char c) { return c == ' ' || c == '/' || c == 'T' || c == 't'; }

// The character at i, or NUL beyond the end (so every test of it fails).
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

bool EndsWithZ(std::string_view s) { return !s.empty() && (s.back() == 'Z' || s.back() == 'z'); }

// Month number 1 to 12 of three letters, first made upper case and the others lower.
Field EpochMonth(char a, char b, char c) {
  // The input may be in any mix of cases, so "JAN" and "jan" both become "Jan" before the
  // comparison. Zero means no match, which the callers turn into an illegal value.
  char name[4] = {static_cast<char>(MakeUpper(a)), static_cast<char>(MakeLower(b)),
                  static_cast<char>(MakeLower(c)), '\0'};
  for (int m = 0; m < 12; ++m)
    if (std::strcmp(name, kMonthNames[m]) == 0) return m + 1;
  return 0;
}

double ParseEpoch0(std::string_view s) {
  Field day, year, hour, minute, second, msec = 0;
  char m1, m2, m3;
  int n = ScanTimeText(s, "%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%3ld",
                       {&day, &m1, &m2, &m3, &year, &hour, &minute, &second, &msec});
  // The count includes each letter of the month: day, three letters, year, hour, minute and second
  // make 8. The milliseconds are optional and keep their initial 0, so "01-Jan-2000 12:30:45" is
  // accepted.
  if (n < 8) return kEpochIllegal;
  Field month = EpochMonth(m1, m2, m3);
  if (month == 0) return kEpochIllegal;
  return computeEPOCH(year, month, day, hour, minute, second, msec);
}

// Copies at most size characters of s into buf and pads it with "0" to size.
std::string_view ZeroPadded(std::string_view s, char *buf, size_t size) {
  // Padding gives a short fraction its full scale: "20000101.5" becomes "20000101.5000000", so the
  // digits can be read as one integer and divided by a fixed power of ten. Longer input is cut.
  // The returned view points into buf, which has to outlive it.
  size_t n = s.size() < size ? s.size() : size;
  if (n > 0) std::memcpy(buf, s.data(), n);
  std::memset(buf + n, '0', size - n);
  return std::string_view(buf, size);
}

constexpr size_t kEpoch1Len = 16;
constexpr double kEpoch1FractionScale = 1.0e7;

double ParseEpoch1(std::string_view s) {
  // Seven digits of the day cannot reach the last millisecond, so the fill text is
  // recognised as such rather than read as 23:59:59.991.
  if (s == kEpochStyleFill[1]) return kEpochFill;
  char buf[kEpoch1Len];
  Field year, month, day, fraction;
  if (ScanTimeText(ZeroPadded(s, buf, sizeof buf), "%4ld%2ld%2ld.%ld",
                   {&year, &month, &day, &fraction}) < 4)
    return kEpochIllegal;
  // Each unit is cut to a whole number and subtracted before the next is taken. For .2604167 the
  // hour is 6 (6.25), the minute 15 from the remaining 0.0104167, the second 0, and the last
  // 0.0000000333 of a day is 2.88 ms, cut to 2, giving 06:15:00.002.
  double f = fraction / kEpoch1FractionScale;
  Field hour = static_cast<Field>(f * 24.0);
  f -= hour / 24.0;
  Field minute = static_cast<Field>(f * 1440.0);
  f -= minute / 1440.0;
  Field second = static_cast<Field>(f * 86400.0);
  Field msec = static_cast<Field>((f - second / 86400.0) * kMsPerDay);
  return computeEPOCH(year, month, day, hour, minute, second, msec);
}

double ParseEpoch2(std::string_view s) {
  Field year, month, day, hour, minute, second;
  if (ScanTimeText(s, "%4ld%2ld%2ld%2ld%2ld%2ld", {&year, &month, &day, &hour, &minute, &second}) <
      6)
    return kEpochIllegal;
  return computeEPOCH(year, month, day, hour, minute, second, 0);
}

// Styles 3 and 4 (3 has a trailing "%c" for the "Z", which is not required).
double ParseEpochIso(std::string_view s, bool withZ) {
  Field year, month, day, hour, minute, second, msec = 0;
  char sep, zone;
  int n = withZ ? ScanTimeText(s, "%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld%c",
                               {&year, &month, &day, &sep, &hour, &minute, &second, &msec, &zone})
                : ScanTimeText(s, "%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld",
                               {&year, &month, &day, &sep, &hour, &minute, &second, &msec});
  // Seven items are the six numbers and the separator. The milliseconds and the zone character may
  // be absent, and neither the separator nor the zone is checked here; ParseEpochDispatch tests
  // the separator before it calls.
  if (n < 7) return kEpochIllegal;
  return computeEPOCH(year, month, day, hour, minute, second, msec);
}

// It is enough that one number can be read from the start; the characters after the first eight
// are not looked at, so the chosen parser still has to check the rest.
bool BeginsWithNumber(std::string_view s) {
  Field v;
  return ScanTimeText(s, "%8ld", {&v}) == 1;
}

// Picks a style from the length and the character at a few fixed positions. These tests just
// choose the parser, which still checks the text itself, so a wrong guess ends as an illegal value
// or as whatever that parser accepts.
double ParseEpochDispatch(std::string_view s) {
  size_t len = s.size();
  if (len == 0) return kEpochIllegal;
  if (len == 14 && BeginsWithNumber(s)) return ParseEpoch2(s);
  if (len == 16 && At(s, 8) == '.') return ParseEpoch1(s);
  if (len == 23 && IsDateSeparator(At(s, 10))) return ParseEpochIso(s, false);
  if (len == 24) {
    // Full style 0 and style 3 texts both have 24 characters. The date "dd-Mon-yyyy" puts the
    // blank at index 11, while "yyyy-mm-dd" puts the separator at index 10.
    if (At(s, 11) == ' ') return ParseEpoch0(s);
    if (IsDateSeparator(At(s, 10))) return ParseEpochIso(s, true);
    return kEpochIllegal;
  }
  if (len == 25 && EndsWithZ(s)) return ParseEpoch0(s);
  // The other lengths are mostly texts with missing or short fractions, such as "01-Jan-2000
  // 12:30:45" with 20 characters, so position alone decides from here on.
  if (At(s, 11) == ' ') return ParseEpoch0(s);
  if (IsDateSeparator(At(s, 10))) return ParseEpochIso(s, EndsWithZ(s));
  return kEpochIllegal;
}

// The sub-second picoseconds of four groups.
double GroupPicoseconds(Field ms, Field us, Field ns, Field ps) {
  return ms * 1.0e9 + us * 1.0e6 + ns * 1000.0 + ps;
}

bool AllGroupsMax(Field ms, Field us, Field ns, Field ps) {
  return ms == 999 && us == 999 && ns == 999 && ps == 999;
}

bool IsLastSecond(Field y, Field mo, Field d, Field h, Field mi, Field s) {
  return y == 9999 && mo == 12 && d == 31 && h == 23 && mi == 59 && s == 59;
}

// Zero is the success status of the EPOCH16 parsers; the time itself is returned through out.
double Store16(double out[2], double seconds, double picoseconds) {
  out[0] = seconds;
  out[1] = picoseconds;
  return 0.0;
}

double ParseEpoch16_0(std::string_view s, double out[2]) {
  Field day, year, hour, minute, second, ms = 0, us = 0, ns = 0, ps = 0;
  char m1, m2, m3;
  int n = ScanTimeText(s, "%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%3ld.%3ld.%3ld.%3ld",
                       {&day, &m1, &m2, &m3, &year, &hour, &minute, &second, &ms, &us, &ns, &ps});
  if (n < 8) return kEpochIllegal;
  Field month = EpochMonth(m1, m2, m3);
  if (month == 0) return kEpochIllegal;
  double e = computeEPOCH(year, month, day, hour, minute, second, 0);
  // The test must come before the division by 1000, which would turn the illegal marker into an
  // ordinary-looking number of seconds. Returning here leaves out untouched.
  if (e == kEpochIllegal) return kEpochIllegal;
  // computeEPOCH was given 0 for the milliseconds and so has not seen the groups. The scanner
  // accepts a sign inside a group, which is why negative values are tested too.
  for (Field g : {ms, us, ns, ps})
    if (g < 0 || g > 999) return kEpochIllegal;
  if (IsLastSecond(year, month, day, hour, minute, second) && AllGroupsMax(ms, us, ns, ps))
    return Store16(out, kEpochFill, kEpochFill);
  return Store16(out, e / 1000.0, GroupPicoseconds(ms, us, ns, ps));
}

constexpr size_t kEpoch16_1Len = 24;
constexpr const char *kEpoch16_1Fill = "99991231.999999999999999";

double ParseEpoch16_1(std::string_view s, double out[2]) {
  if (s == kEpoch16_1Fill) return Store16(out, kEpochFill, kEpochFill);
  char buf[kEpoch16_1Len];
  Field year, month, day, high, low;
  // The fifteen digits are read as seven and eight. Joined again they stay below 1e15, which a
  // double holds exactly: ".25" is padded to 250000000000000, giving high 2500000, low 0 and f
  // 0.25, which is hour 6.
  if (ScanTimeText(ZeroPadded(s, buf, sizeof buf), "%4ld%2ld%2ld.%7ld%8ld",
                   {&year, &month, &day, &high, &low}) < 5)
    return kEpochIllegal;
  double f = (high * 1.0e8 + low) * 1.0e-15;
  Field hour = static_cast<Field>(f * 24.0);
  f -= hour / 24.0;
  Field minute = static_cast<Field>(f * 1440.0);
  f -= minute / 1440.0;
  Field second = static_cast<Field>(86400.0 * f);
  double e = computeEPOCH(year, month, day, hour, minute, second, 0);
  if (e == kEpochIllegal) return kEpochIllegal;
  // What is left after the whole second is still a fraction of a day; 86400 makes it seconds and
  // kPsPerSecond makes it picoseconds.
  return Store16(out, e / 1000.0, (f - second / 86400.0) * 86400.0 * kPsPerSecond);
}

double ParseEpoch16_2(std::string_view s, double out[2]) {
  Field year, month, day, hour, minute, second;
  if (ScanTimeText(s, "%4ld%2ld%2ld%2ld%2ld%2ld", {&year, &month, &day, &hour, &minute, &second}) <
      6)
    return kEpochIllegal;
  double e = computeEPOCH(year, month, day, hour, minute, second, 0);
  if (e == kEpochIllegal) return kEpochIllegal;
  return Store16(out, e / 1000.0, 0.0);
}

// Styles 3 (dotted groups and a "Z") and 4 (twelve digits).
double ParseEpoch16Iso(std::string_view s, double out[2], bool dotted) {
  Field year, month, day, hour, minute, second, ms = 0, us = 0, ns = 0, ps = 0;
  char sep, zone;
  int n = dotted ? ScanTimeText(s, "%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld.%3ld.%3ld.%3ld%c",
                                {&year, &month, &day, &sep, &hour, &minute, &second, &ms, &us,
                                 &ns, &ps, &zone})
                 : ScanTimeText(s, "%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld%3ld%3ld%3ld",
                                {&year, &month, &day, &sep, &hour, &minute, &second, &ms, &us,
                                 &ns, &ps});
  // The fraction is optional here as well: groups that are not present stay 0. In the undotted
  // form the digits are taken three at a time, so ".123456" gives 123 ms and 456 us.
  if (n < 7) return kEpochIllegal;
  if (IsLastSecond(year, month, day, hour, minute, second) && AllGroupsMax(ms, us, ns, ps))
    return Store16(out, kEpochFill, kEpochFill);
  double e = computeEPOCH(year, month, day, hour, minute, second, 0);
  if (e == kEpochIllegal) return kEpochIllegal;
  return Store16(out, e / 1000.0, GroupPicoseconds(ms, us, ns, ps));
}

// For text whose layout matches no style, the pair is set to fill as well as reporting the illegal
// status. The style parsers differ: when they fail they leave the pair as it was.
double NotRecognised16(double out[2]) {
  out[0] = kEpoch16Max[0];
  out[1] = kEpoch16Max[1];
  return kEpochIllegal;
}

double ParseEpoch16Dispatch(std::string_view s, double out[2]) {
  size_t len = s.size();
  if (len == 0) return NotRecognised16(out);
  if (len == 14 && BeginsWithNumber(s)) return ParseEpoch16_2(s, out);
  if (len == 24 && At(s, 8) == '.') return ParseEpoch16_1(s, out);
  if (len == 32 && (At(s, 10) == ' ' || At(s, 10) == 'T' || At(s, 10) == 't'))
    return ParseEpoch16Iso(s, out, false);
  // A full style 0 text and a full style 3 text both have 36 characters, so the blank at index 11
  // has to be tested before the length is.
  if (At(s, 11) == ' ') return ParseEpoch16_0(s, out);
  if (!IsDateSeparator(At(s, 10))) return NotRecognised16(out);
  if (len == 36) return ParseEpoch16Iso(s, out, true);
  if (len >= 37) return ParseEpoch16Iso(s, out, EndsWithZ(s));
  // A shorter text with a zone letter is read by the undotted format, which has no place for the
  // letter, so it is removed first.
  if (EndsWithZ(s)) return ParseEpoch16Iso(s.substr(0, len - 1), out, false);
  return ParseEpoch16Iso(s, out, len == 35);
}

// A null text becomes an empty view, which the scanner or the length tests reject, so the parsers
// need no null check of their own.
std::string_view WholeText(const char *text) {
  return text ? std::string_view(text) : std::string_view();
}

// NaN text counts as a successful parse, so the status is 0 and both halves carry the NaN.
double NanPair(double out[2]) {
  out[0] = out[1] = std::nan("");
  return 0.0;
}

}  // namespace

// ---- shared text helpers ----

const char *TimeMonthName(long month) {
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : kNoMonth;
}

std::string_view TrimTimeText(const char *text) {
  std::string_view s = WholeText(text);
  // Bytes above 0x7F are trimmed whether char is signed or not: they are either negative and fail
  // the first test, or too large and fail the second. The result is a view into the caller's text.
  auto kept = [](char c) { return c > ' ' && c < 0x7F; };  // printable and not blank
  size_t b = 0, e = s.size();
  while (b < e && !kept(s[b])) ++b;
  while (e > b && !kept(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The exported parsers ask this before reading anything, so such text gives NaN instead of an
// illegal value. A null text is not NaN and goes on to be rejected as empty.
bool HasNanText(const char *text) { return text && CDFstrstrIgCase(text, "nan") != nullptr; }

// Targets that are absent are skipped. The digit count lets a caller tell "5" from "500" or "005",
// which the value alone does not show.
void ScanSlot::Store(int64_t v, int digits) const {
  if (long_) *long_ = static_cast<long>(v);
  if (llong_) *llong_ = static_cast<long long>(v);
  if (digits_) *digits_ = digits;
}

// A small sscanf on a view that need not end in NUL. A blank in the format skips any run of white
// space, including none; other characters must match exactly; "%c" takes one character as it is,
// and other conversions read an integer. The result is the number of items stored, or -1 if the
// text ends before the first one.
int ScanTimeText(std::string_view text, const char *format, const ScanSlot *slots, size_t count) {
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t i = 0;
  int stored = 0;
  const ScanSlot *slot = slots;
  const ScanSlot *const slotsEnd = slots + count;
  for (const char *f = format; *f != '\0'; ++f) {
    if (*f == ' ') {
      while (i < text.size() && isSpace(text[i])) ++i;
      continue;
    }
    if (*f != '%') {
      if (i >= text.size()) return stored == 0 ? -1 : stored;
      if (text[i] != *f) return stored;
      ++i;
      continue;
    }
    int64_t width = 0;
    while (f[1] >= '0' && f[1] <= '9') width = width * 10 + (*++f - '0');
    while (f[1] == 'l') ++f;
    char conv = *++f;
    // Checked before any input is consumed: a format with more conversions than slots, or one
    // whose kind differs from its slot, stops the scan instead of storing through the wrong
    // pointer.
    if (slot == slotsEnd || (conv == 'c') != slot->IsChar()) return stored;  // misuse
    if (conv == 'c') {
      if (i >= text.size()) return stored == 0 ? -1 : stored;
      slot++->Store(text[i++]);
      ++stored;
      continue;
    }
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i >= text.size()) return stored == 0 ? -1 : stored;
    // The width is what separates digits that touch: "%4ld%2ld%2ld" reads "20000101" as 2000, 1
    // and 1. The limit never passes the end of the text, and it is fixed before the sign is read,
    // so a sign uses up one place of the width.
    size_t limit = width > 0 && static_cast<size_t>(width) < text.size() - i ? i + width
                                                                               : text.size();
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    int digits = 0;
    uint64_t magnitude = 0;
    // This is 2 to the power 63, one more than INT64_MAX, so that the magnitude of INT64_MIN can
    // be held before the sign is applied. Once reached, the value stays there while further digits
    // are still consumed.
    constexpr uint64_t kLimit = static_cast<uint64_t>(INT64_MAX) + 1;
    for (; i < limit && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      unsigned d = text[i] - '0';
      magnitude = magnitude > (kLimit - d) / 10 ? kLimit : magnitude * 10 + d;  // saturates
    }
    // White space or a sign without a digit is not a number; the scan ends with the items stored
    // so far.
    if (digits == 0) return stored;
    int64_t value;
    if (negative)
      value = magnitude >= kLimit ? INT64_MIN : -static_cast<int64_t>(magnitude);
    else
      value = magnitude >= kLimit ? INT64_MAX : static_cast<int64_t>(magnitude);
    slot++->Store(value, digits);
    ++stored;
  }
  return stored;
}

}  // namespace cdf

using namespace cdf;

// ---- exported encoders ----

extern "C" {

CDF_EXPORT void encodeEPOCH(double epoch, char epString[]) { EncodeEpochStyle(epoch, 0, epString); }
CDF_EXPORT void encodeEPOCH1(double epoch, char epString[]) { EncodeEpochStyle(epoch, 1, epString); }
CDF_EXPORT void encodeEPOCH2(double epoch, char epString[]) { EncodeEpochStyle(epoch, 2, epString); }
CDF_EXPORT void encodeEPOCH3(double epoch, char epString[]) { EncodeEpochStyle(epoch, 3, epString); }
CDF_EXPORT void encodeEPOCH4(double epoch, char epString[]) { EncodeEpochStyle(epoch, 4, epString); }

// A style outside 0 to 3 falls back to 4, which keeps the table indexes of EncodeEpochStyle in
// range.
CDF_EXPORT void toEncodeEPOCH(double epoch, int style, char epString[]) {
  EncodeEpochStyle(epoch, style >= 0 && style <= 3 ? style : 4, epString);
}

CDF_EXPORT void encodeEPOCHx(double epoch, const char *format, char encoded[]) {
  EncodeEpochTemplate(epoch, format, encoded, kTemplateTextMax);
}

CDF_EXPORT void encodeEPOCH16(double epoch[2], char epString[]) {
  EncodeEpoch16Style(epoch, 0, epString);
}
CDF_EXPORT void encodeEPOCH16_1(double epoch[2], char epString[]) {
  EncodeEpoch16Style(epoch, 1, epString);
}
CDF_EXPORT void encodeEPOCH16_2(double epoch[2], char epString[]) {
  EncodeEpoch16Style(epoch, 2, epString);
}
CDF_EXPORT void encodeEPOCH16_3(double epoch[2], char epString[]) {
  EncodeEpoch16Style(epoch, 3, epString);
}
CDF_EXPORT void encodeEPOCH16_4(double epoch[2], char epString[]) {
  EncodeEpoch16Style(epoch, 4, epString);
}

CDF_EXPORT void toEncodeEPOCH16(double epoch[2], int style, char epString[]) {
  EncodeEpoch16Style(epoch, style >= 0 && style <= 3 ? style : 4, epString);
}

CDF_EXPORT void encodeEPOCH16_x(double epoch[2], const char *format, char encoded[]) {
  if (encoded == nullptr) return;
  if (epoch == nullptr) {
    encoded[0] = '\0';
    return;
  }
  // Without a template just the seconds part is passed on, in the default EPOCH style, so the
  // picoseconds do not appear in the text.
  BoundedText out(encoded, kTemplateTextMax);
  if (std::isnan(epoch[0]) || std::isnan(epoch[1])) {
    out.Put(kNanText);
  } else if (format == nullptr || format[0] == '\0') {
    // The fill pair prints the fill text, not the clamped last millisecond but one.
    if (IsEpoch16Fill(epoch))
      out.Put(kEpochStyleFill[0]);
    else
      EncodeEpochTemplate(SecondsAsEpoch(epoch[0]), nullptr, encoded, kTemplateTextMax);
  } else {
    // A template from the caller gets the full breakdown, even for the fill pair, and the pair is
    // normalised in place.
    EncodeTemplate(Epoch16Fields(epoch), format, encoded, kTemplateTextMax);
  }
}

CDF_EXPORT int encodeEPOCH16x2(double picoseconds, char text[]) {
  return PutGroups(text, picoseconds, true);
}

CDF_EXPORT int encodeEPOCH16x4(double picoseconds, char text[]) {
  return PutGroups(text, picoseconds, false);
}

// Gives the first max digits of the day fraction, cut and not rounded: 06:00:00.5 with max 4 gives
// "2500". The count is held between 0 and 15, text needs one byte more for the NUL, and the pair
// is normalised in place.
CDF_EXPORT void encodeEPOCH16x3(double epoch[2], char text[], int max) {
  if (text == nullptr) return;
  if (epoch == nullptr) {
    text[0] = '\0';
    return;
  }
  char digits[kDayFractionDigits16 + 1];
  DayFraction16(epoch, digits);
  int n = max < 0 ? 0 : (max > kDayFractionDigits16 ? kDayFractionDigits16 : max);
  std::memcpy(text, digits, n);
  text[n] = '\0';
}

CDF_EXPORT void TimeStamp(char text[]) {
  static constexpr const char *kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
  if (text == nullptr) return;
  struct tm local;
  std::time_t now = std::time(nullptr);
  if (localtime_r(&now, &local) == nullptr) {
    text[0] = '\0';
    return;
  }
  // The range tests protect the table lookups. tm_mon counts from 0 and indexes the month table
  // directly, unlike TimeMonthName, which takes 1 to 12.
  const char *weekday = local.tm_wday >= 0 && local.tm_wday < 7 ? kWeekdays[local.tm_wday]
                                                                 : "Someday";
  const char *month = local.tm_mon >= 0 && local.tm_mon < 12 ? kMonthNames[local.tm_mon]
                                                             : kNoMonth;
  char full[64];
  std::snprintf(full, sizeof full, "%s, %d-%s-%04d %02d:%02d:%02d", weekday, local.tm_mday, month,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  // The line is built at full length first and then cut to the size promised to the caller.
  BoundedText(text, kTimeStampMax).Put(full);
}

// ---- exported parsers ----

CDF_EXPORT double parseEPOCH(const char *text) {
  // The parsers for a fixed style read the text as given; trimming is done just by the two
  // functions that detect the style.
  return HasNanText(text) ? std::nan("") : ParseEpoch0(WholeText(text));
}
CDF_EXPORT double parseEPOCH1(const char *text) {
  return HasNanText(text) ? std::nan("") : ParseEpoch1(WholeText(text));
}
CDF_EXPORT double parseEPOCH2(const char *text) {
  return HasNanText(text) ? std::nan("") : ParseEpoch2(WholeText(text));
}
CDF_EXPORT double parseEPOCH3(const char *text) {
  return HasNanText(text) ? std::nan("") : ParseEpochIso(WholeText(text), true);
}
CDF_EXPORT double parseEPOCH4(const char *text) {
  return HasNanText(text) ? std::nan("") : ParseEpochIso(WholeText(text), false);
}
CDF_EXPORT double toParseEPOCH(const char *text) {
  // Trimming comes first because the style is chosen by exact length and position, which a blank
  // at either end would shift.
  return HasNanText(text) ? std::nan("") : ParseEpochDispatch(TrimTimeText(text));
}

// A null output pair reads nothing.
CDF_EXPORT double parseEPOCH16(const char *text, double epoch[2]) {
  if (epoch == nullptr) return kEpochIllegal;
  // The return value is a status, 0 or the illegal value, and not a time, unlike the EPOCH parsers
  // above.
  return HasNanText(text) ? NanPair(epoch) : ParseEpoch16_0(WholeText(text), epoch);
}
CDF_EXPORT double parseEPOCH16_1(const char *text, double epoch[2]) {
  if (epoch == nullptr) return kEpochIllegal;
  return HasNanText(text) ? NanPair(epoch) : ParseEpoch16_1(WholeText(text), epoch);
}
CDF_EXPORT double parseEPOCH16_2(const char *text, double epoch[2]) {
  if (epoch == nullptr) return kEpochIllegal;
  return HasNanText(text) ? NanPair(epoch) : ParseEpoch16_2(WholeText(text), epoch);
}
CDF_EXPORT double parseEPOCH16_3(const char *text, double epoch[2]) {
  if (epoch == nullptr) return kEpochIllegal;
  return HasNanText(text) ? NanPair(epoch) : ParseEpoch16Iso(WholeText(text), epoch, true);
}
CDF_EXPORT double parseEPOCH16_4(const char *text, double epoch[2]) {
  if (epoch == nullptr) return kEpochIllegal;
  return HasNanText(text) ? NanPair(epoch) : ParseEpoch16Iso(WholeText(text), epoch, false);
}
CDF_EXPORT double toParseEPOCH16(const char *text, double epoch[2]) {
  if (epoch == nullptr) return kEpochIllegal;
  return HasNanText(text) ? NanPair(epoch) : ParseEpoch16Dispatch(TrimTimeText(text), epoch);
}

}  // extern "C"
