// EPOCH and EPOCH16 text: the five styles, templates, and parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cdf.h"
#include "time/epoch_text.h"

namespace {

// One instant in every EPOCH style. The texts were computed once with Python's
// datetime in the C locale: style 0 with strftime("%d-%b-%Y %H:%M:%S") and the
// milliseconds, styles 3 and 4 with isoformat(timespec="milliseconds"), style 1
// from the exact day fraction rounded to seven digits (a rounding that reaches a
// whole day printed as nines), the EPOCH as exact milliseconds since 0000-01-01
// (62167219200000 at 1970-01-01), the day of the year from tm_yday.
struct EpochCase {
  double epoch;
  // Indexed by style number, in the order of kEpochEncoders, so one loop variable picks the
  // encoder, the expected text and the expected length.
  const char *style[5];
  // Counted from 1 on 1 January; compared with the three-digit output of the doy token.
  int dayOfYear;
};
// Each row aims at an edge. At 06:41:02.345 the day fraction is 24062345 / 86400000 = 0.27849936,
// which style 1 rounds to .2784994. One millisecond after midnight is 0.0000000116 of a day and
// prints as seven zeros, while one millisecond before midnight would round up to a whole day and
// prints as nines. The last row lies one millisecond before the style 0 fill text, so it has to
// stay an ordinary time.
const EpochCase kEpochCases[] = {
    {62167219200000.0,
     {"01-Jan-1970 00:00:00.000", "19700101.0000000", "19700101000000", "1970-01-01T00:00:00.000Z",
      "1970-01-01T00:00:00.000"},
     1},
    {63113947200000.0,
     {"01-Jan-2000 12:00:00.000", "20000101.5000000", "20000101120000", "2000-01-01T12:00:00.000Z",
      "2000-01-01T12:00:00.000"},
     1},
    {63119087999999.0,
     {"29-Feb-2000 23:59:59.999", "20000229.9999999", "20000229235959", "2000-02-29T23:59:59.999Z",
      "2000-02-29T23:59:59.999"},
     60},
    {63113817600001.0,
     {"31-Dec-1999 00:00:00.001", "19991231.0000000", "19991231000000", "1999-12-31T00:00:00.001Z",
      "1999-12-31T00:00:00.001"},
     365},
    {63965054462345.0,
     {"21-Dec-2026 06:41:02.345", "20261221.2784994", "20261221064102", "2026-12-21T06:41:02.345Z",
      "2026-12-21T06:41:02.345"},
     355},
    {36997567089.0,
     {"04-Mar-0001 05:06:07.089", "00010304.2125820", "00010304050607", "0001-03-04T05:06:07.089Z",
      "0001-03-04T05:06:07.089"},
     63},
    {49947930123004.0,
     {"15-Oct-1582 01:02:03.004", "15821015.0430903", "15821015010203", "1582-10-15T01:02:03.004Z",
      "1582-10-15T01:02:03.004"},
     288},
    {315569519999998.0,
     {"31-Dec-9999 23:59:59.998", "99991231.9999999", "99991231235959", "9999-12-31T23:59:59.998Z",
      "9999-12-31T23:59:59.998"},
     365},
};

// The position in the array is the style number. Reordering it would pair encoders with the wrong
// column of EpochCase and with the wrong entry of kEpochStyleLen.
void (*const kEpochEncoders[5])(double, char *) = {encodeEPOCH, encodeEPOCH1, encodeEPOCH2,
                                                    encodeEPOCH3, encodeEPOCH4};

// The buffer is filled with x first, so the returned string ends only where the encoder itself
// wrote a terminator. A text that came out too short or was left unterminated therefore differs
// from the expected one instead of being hidden by zero bytes.
std::string EncodeStyle(double epoch, int style) {
  char text[cdf::kEpochTextMax + 1];
  std::memset(text, 'x', sizeof text);
  kEpochEncoders[style](epoch, text);
  return text;
}

// Works like EncodeStyle, but the buffer is sized for template output, which is cut at 50
// characters. The template may be null, which selects the default text.
std::string Template(double epoch, const char *tmpl) {
  char text[cdf::kTemplateTextMax + 1];
  std::memset(text, 'x', sizeof text);
  encodeEPOCHx(epoch, tmpl, text);
  return text;
}

TEST(EpochText, FiveStylesMatchIndependentTexts) {
  for (const EpochCase &c : kEpochCases) {
    for (int style = 0; style < 5; ++style) {
      std::string text = EncodeStyle(c.epoch, style);
      EXPECT_EQ(text, c.style[style]) << "style " << style;
      // Checks the length table against real output: the texts of styles 0 to 4 have 24, 16, 14,
      // 24 and 23 characters, without the terminator.
      EXPECT_EQ(static_cast<int>(text.size()), cdf::kEpochStyleLen[style]);
      // 25 bytes hold the longest style, 24 characters, and its terminator. The result is compared
      // through c_str because the string object keeps its 25 bytes, padding zeros included, and
      // would not equal a shorter text.
      std::string viaNumber(25, '\0');
      toEncodeEPOCH(c.epoch, style, viaNumber.data());
      EXPECT_STREQ(viaNumber.c_str(), c.style[style]);
    }
  }
}

TEST(EpochText, FillNanAndOtherStyleNumbers) {
  // Both -1.0e31 and -1.0, the value the parsers return on failure, encode as the last moment of
  // year 9999. Encoding the result of a failed parse thus gives the fill text and not a date in
  // year 0.
  const char *fill[5] = {"31-Dec-9999 23:59:59.999", "99991231.9999999", "99991231235959",
                         "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999"};
  for (int style = 0; style < 5; ++style) {
    EXPECT_EQ(EncodeStyle(-1.0e31, style), fill[style]);
    EXPECT_EQ(EncodeStyle(-1.0, style), fill[style]);
    EXPECT_EQ(EncodeStyle(std::nan(""), style), "Nan");
  }
  char text[25];
  // Numbers outside 0 to 3 all select style 4, whether negative or large, so the number must not
  // be used as an array index unchecked.
  for (int style : {4, 7, -1, 1000}) {
    toEncodeEPOCH(63113947200000.0, style, text);
    EXPECT_STREQ(text, "2000-01-01T12:00:00.000") << style;
  }
  // Zero is a valid time, the first instant of year 0, and must not be mistaken for a missing
  // value.
  EXPECT_EQ(EncodeStyle(0.0, 0), "01-Jan-0000 00:00:00.000");
  // Negative zero breaks down to all-zero fields; a negative value as its absolute value.
  EXPECT_EQ(EncodeStyle(-0.0, 0), "00-?\?\?-0000 00:00:00.000");
  // Style 4 prints the month as a number, so the zero month that has no name in style 0 appears
  // here as 00.
  EXPECT_EQ(EncodeStyle(-0.0, 4), "0000-00-00T00:00:00.000");
  // Only the special values -1.0 and -1.0e31 give the fill text here; this negative value loses
  // its sign and prints as noon of 2000-01-01.
  EXPECT_EQ(EncodeStyle(-63113947200000.0, 3), "2000-01-01T12:00:00.000Z");
}

// Template cases on 2000-01-01T12:00:00.000 unless another EPOCH is given; the
// expected texts are written out from the template rules.
struct TemplateCase {
  double epoch;
  const char *tmpl;
  const char *text;
};
// The same instant as the second row of kEpochCases. At noon the day fraction is exactly 0.5, so
// the expected fod digits involve no rounding.
constexpr double k2000Noon = 63113947200000.0;
// Day 32 of the year, which needs two digits: it shows the zero padding of doy to three places and
// overflows a width of 1.
constexpr double k2000Feb1 = 63116582400000.0;       // 2000-02-01T00:00:00.000
// 43199999 ms after k2000Noon. Both the fraction of the second and the fraction of the day would
// round up to 1 when cut to a few digits.
constexpr double kLastMsOfDay = 63113990399999.0;    // 2000-01-01T23:59:59.999
// A width follows the dot. Too small a width gives that many asterisks, so year.2 prints two of
// them. A leading zero in the spec pads with zeros, otherwise blanks are used, and width 0 means
// the natural length. For fos and fod the number is a count of digits instead, so 0 is rejected
// there. A doubled opening bracket stands for one literal bracket, and month ignores its spec
// altogether.
const TemplateCase kTemplateCases[] = {
    {k2000Noon, "<year.2>", "**"},
    {k2000Noon, "<year.06>", "002000"},
    {k2000Noon, "<year.6>", "  2000"},
    {k2000Noon, "<year.0>", "2000"},
    {k2000Noon, "<year.00000000000>", "2000"},  // only ten characters of a spec count
    {k2000Noon, "<dom.x>", "?"},
    {k2000Noon, "<year.>", "?"},
    {k2000Noon, "<year.-1>", "?"},
    {k2000Noon, "<<<year>", "<2000"},
    {k2000Noon, "abc<year", "abc?"},
    {k2000Noon, "<year>-<foo>-<mm>", "2000-?"},
    {k2000Noon, "<>", "?"},
    {k2000Noon, "<psc>", "?"},  // EPOCH has no sub-millisecond tokens
    {k2000Noon, "<dom>/<mm>/<yr> <hour>h<min>m<sec>s", "1/1/00 12h00m00s"},
    {k2000Noon, "<month.xyz> <month>", "Jan Jan"},
    {k2000Noon, "<fod> <fos> <fos.1>", "50000000 000 0"},
    {k2000Noon, "<fod.23>", "50000000000000000000000"},
    {k2000Noon, "<fod.99>", "50000000000000000000000"},  // at most 23 digits
    {k2000Noon, "<fod.0>", "?"},
    {k2000Noon, "<yearabcdefghijk>", "?"},
    {k2000Feb1, "Day <doy>", "Day 032"},
    {k2000Feb1, "<doy.1>", "*"},
    {kLastMsOfDay, "<fos.2>", "99"},   // 0.999 rounds to 1.00: nines instead
    {kLastMsOfDay, "<fod.3>", "999"},  // 0.99999998842 rounds to 1.000
    {kLastMsOfDay, "<fos>", "999"},
    {-1.0e31, "<year>-<mm.02>-<dom.02> <fos>", "9999-12-31 999"},  // no value is special
    {-1.0, "<hour>:<min>", "23:59"},
};

// A token that can't be read writes one question mark and ends the text. In the row with the
// unknown token foo, the year and the hyphen before it are kept, while the hyphen and the month
// after it are dropped.
TEST(EpochText, TemplateTokensWidthsAndStops) {
  for (const TemplateCase &c : kTemplateCases)
    EXPECT_EQ(Template(c.epoch, c.tmpl), c.text) << c.tmpl;
}

TEST(EpochText, TemplateDayOfYearMatchesCalendar) {
  for (const EpochCase &c : kEpochCases) {
    char expected[8];
    // The doy token pads to three places, so day 1 is expected as 001. The sums follow the
    // Gregorian calendar also before its introduction: 15 October 1582 is 273 + 15 = 288, with no
    // days skipped.
    std::snprintf(expected, sizeof expected, "%03d", c.dayOfYear);
    EXPECT_EQ(Template(c.epoch, "<doy>"), expected) << c.style[0];
  }
}

TEST(EpochText, TemplateIsCutAtFiftyCharacters) {
  std::string sixty;
  for (int i = 0; i < 6; ++i) sixty += "0123456789";
  // Plain text is copied as it stands and obeys the same limit of 50 as expanded tokens.
  EXPECT_EQ(Template(k2000Noon, sixty.c_str()), sixty.substr(0, 50));
  // Widths are applied in full and the result cut at 50, whatever the width; a
  // spec that begins with "0" pads with zeros, any other with blanks.
  EXPECT_EQ(Template(k2000Noon, "<year.060>"), std::string(50, '0'));
  EXPECT_EQ(Template(k2000Noon, "<year.60>"), std::string(50, ' '));
  // This width does not fit in a 32-bit int, so it has to be limited while it is read; an overflow
  // to a negative number would lose the padding.
  EXPECT_EQ(Template(k2000Noon, "<year.9999999999>"), std::string(50, ' '));
  // The spec has eleven characters, of which ten count. What remains is still far above 50, and
  // the leading zero still selects zero padding.
  EXPECT_EQ(Template(k2000Noon, "<year.09999999999>"), std::string(50, '0'));
  std::string head(48, '-');
  // After 48 hyphens two places are left. The token expands to 0000002000 and its first two
  // characters are kept, so the cut goes through the middle of a field and the field is not
  // dropped or shortened to fit.
  EXPECT_EQ(Template(k2000Noon, (head + "<year.010>").c_str()), head + "00");
  EXPECT_EQ(Template(k2000Noon, (head + "<year.10>").c_str()), head + "  ");
  EXPECT_EQ(Template(k2000Noon, (head + "<year.054>x").c_str()), head + "00");
  // The width of 1 is applied before the cut, so one asterisk is written although two places are
  // free.
  EXPECT_EQ(Template(k2000Noon, (head + "<year.1>").c_str()), head + "*");
  EXPECT_EQ(Template(k2000Noon, (head + "<dom.x>").c_str()), head + "?");
  std::string full(50, '-');
  // With all 50 places used there is no room even for the question mark of a bad token.
  EXPECT_EQ(Template(k2000Noon, (full + "<dom.x>").c_str()), full);
}

TEST(EpochText, TemplateWithoutTextOrOfNan) {
  // A null and an empty template both fall back to the style 0 text, and then -1.0e31 and -1.0
  // print as fill. With a real template -1.0e31 is expanded token by token instead, as in
  // kTemplateCases. NaN gives the same word with or without a template.
  EXPECT_EQ(Template(k2000Noon, nullptr), "01-Jan-2000 12:00:00.000");
  EXPECT_EQ(Template(k2000Noon, ""), "01-Jan-2000 12:00:00.000");
  EXPECT_EQ(Template(-1.0e31, ""), "31-Dec-9999 23:59:59.999");
  EXPECT_EQ(Template(-1.0, nullptr), "31-Dec-9999 23:59:59.999");
  EXPECT_EQ(Template(std::nan(""), nullptr), "Nan");
  EXPECT_EQ(Template(std::nan(""), "<year>"), "Nan");
}

// ---- EPOCH16 ----

// Texts computed once with Python's datetime in the C locale (strftime for style 0,
// ISO text for styles 3 and 4) and the picosecond groups written out from the
// integer picoseconds; style 1 is the exact day fraction rounded to 15 digits
// (none of these lies near a rounding tie); seconds from 0000-01-01 are exact.
struct Epoch16Case {
  // Whole seconds since 0000-01-01, then picoseconds within that second.
  double value[2];
  // There is no field for style 2, whose expected text is derived from the seconds in the test.
  const char *style0, *style1, *style3, *style4;
};
// In the first row 0.123456789012 s divided by 86400 is 0.000001428898021 of a day, the digits of
// style 1. The row with 999999999999 ps checks that the fraction does not carry into the next
// second.
const Epoch16Case kEpoch16Cases[] = {
    {{63113904000.0, 123456789012.0}, "01-Jan-2000 00:00:00.123.456.789.012",
     "20000101.000001428898021", "2000-01-01T00:00:00.123.456.789.012Z",
     "2000-01-01T00:00:00.123456789012"},
    {{63113947200.0, 0.0}, "01-Jan-2000 12:00:00.000.000.000.000", "20000101.500000000000000",
     "2000-01-01T12:00:00.000.000.000.000Z", "2000-01-01T12:00:00.000000000000"},
    {{62167219201.0, 7.0}, "01-Jan-1970 00:00:01.000.000.000.007", "19700101.000011574074074",
     "1970-01-01T00:00:01.000.000.000.007Z", "1970-01-01T00:00:01.000000000007"},
    {{63876405600.0, 999999999999.0}, "29-Feb-2024 06:00:00.999.999.999.999",
     "20240229.250011574074074", "2024-02-29T06:00:00.999.999.999.999Z",
     "2024-02-29T06:00:00.999999999999"},
    {{31708799.0, 500000000000.0}, "01-Jan-0001 23:59:59.500.000.000.000",
     "00010101.999994212962963", "0001-01-01T23:59:59.500.000.000.000Z",
     "0001-01-01T23:59:59.500000000000"},
};

void (*const kEpoch16Encoders[5])(double *, char *) = {
    encodeEPOCH16, encodeEPOCH16_1, encodeEPOCH16_2, encodeEPOCH16_3, encodeEPOCH16_4};

// The encoders take a non-const pointer and can write to the value, as encodeEPOCH16 does with
// negative parts. Working on a copy keeps the shared const cases unchanged from one style to the
// next.
std::string Encode16(const double value[2], int style) {
  double v[2] = {value[0], value[1]};
  char text[cdf::kEpoch16TextMax + 1];
  std::memset(text, 'x', sizeof text);
  kEpoch16Encoders[style](v, text);
  return text;
}

// Passes the caller's array itself, not a copy, so that a test can look at what encodeEPOCH16_x
// wrote back into it.
std::string Template16(double value[2], const char *tmpl) {
  char text[cdf::kTemplateTextMax + 1];
  encodeEPOCH16_x(value, tmpl, text);
  return text;
}

TEST(Epoch16Text, FiveStylesMatchIndependentTexts) {
  for (const Epoch16Case &c : kEpoch16Cases) {
    // The null entry keeps the indexes equal to the style numbers; the loop takes its other branch
    // for style 2 and does not read it.
    const char *expected[5] = {c.style0, c.style1, nullptr, c.style3, c.style4};
    for (int style = 0; style < 5; ++style) {
      std::string text = Encode16(c.value, style);
      if (style == 2) {
        // Style 2 is the EPOCH style-2 text of the seconds.
        EXPECT_EQ(text, EncodeStyle(c.value[0] * 1000.0, 2));
      } else {
        EXPECT_EQ(text, expected[style]) << "style " << style;
      }
      // The texts have 36, 24, 14, 36 and 32 characters. Style 4 is shorter than style 3 because
      // it has neither the dots between the groups nor the closing Z.
      EXPECT_EQ(static_cast<int>(text.size()), cdf::kEpoch16StyleLen[style]);
    }
  }
}

TEST(Epoch16Text, FillNanAndStyleNumbers) {
  const char *fill[5] = {"31-Dec-9999 23:59:59.999.999.999.999", "99991231.999999999999999",
                         "99991231235959", "9999-12-31T23:59:59.999.999.999.999Z",
                         "9999-12-31T23:59:59.999999999999"};
  const double fillValue[2] = {-1.0e31, -1.0e31};
  // NaN in either part is enough, so each array spoils just one of them and leaves the other an
  // ordinary number.
  const double nan1[2] = {std::nan(""), 0.0}, nan2[2] = {63113904000.0, std::nan("")};
  for (int style = 0; style < 5; ++style) {
    EXPECT_EQ(Encode16(fillValue, style), fill[style]);
    EXPECT_EQ(Encode16(nan1, style), "Nan");
    EXPECT_EQ(Encode16(nan2, style), "Nan");
  }
  double v[2] = {63113904000.0, 123456789012.0};
  // 36 characters of the longest style and the terminator.
  char text[37];
  toEncodeEPOCH16(v, 9, text);
  EXPECT_STREQ(text, "2000-01-01T00:00:00.123456789012");
  toEncodeEPOCH16(v, 0, text);
  EXPECT_STREQ(text, "01-Jan-2000 00:00:00.123.456.789.012");
}

TEST(Epoch16Text, Style0ZeroesNegativeParts) {
  // Style 0 replaces negative parts by zero and stores the zeros in the caller's array. Callers
  // who still need the original value must keep a copy. The template encoder differs: it takes
  // absolute values.
  double v[2] = {-5.0, -3.0};
  char text[37];
  encodeEPOCH16(v, text);
  EXPECT_STREQ(text, "01-Jan-0000 00:00:00.000.000.000.000");
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(v[1], 0.0);
}

TEST(Epoch16Text, NegativeZeroSecondsAreZero) {
  // Here a negative zero gives 1 January of year 0, unlike encodeEPOCH, which breaks it down to
  // all-zero fields.
  const double negZero[2] = {-0.0, 0.0};
  EXPECT_EQ(Encode16(negZero, 0), "01-Jan-0000 00:00:00.000.000.000.000");
  EXPECT_EQ(Encode16(negZero, 2), "00000101000000");
  EXPECT_EQ(Encode16(negZero, 4), "0000-01-01T00:00:00.000000000000");
  double v[2] = {-0.0, 0.0};
  EXPECT_EQ(Template16(v, nullptr), "01-Jan-0000 00:00:00.000");
}

TEST(Epoch16Text, Style1JustBeforeMidnightKeepsTheDay) {
  // 23:59:59 and 999999999960 ps: the day fraction is below 1 but prints with 15
  // digits as 1.000000000000000; the text stays on the same day with nines.
  double v[2] = {63113990399.0, 999999999960.0};
  // The missing 40 ps are 4.6e-16 of a day, less than half a unit of the fifteenth digit, so plain
  // rounding would carry into the next day.
  EXPECT_EQ(Encode16(v, 1), "20000101.999999999999999");
  char digits[16];
  // Writes just the digits of the day fraction, without date or point. The rule of nines holds for
  // the requested number of digits, here 15 and then 4.
  encodeEPOCH16x3(v, digits, 15);
  EXPECT_STREQ(digits, "999999999999999");
  encodeEPOCH16x3(v, digits, 4);
  EXPECT_STREQ(digits, "9999");
  double noon[2] = {63113947200.0, 0.0};
  // A request for more than 15 digits is limited to 15, which is why 16 bytes are enough for the
  // buffer.
  encodeEPOCH16x3(noon, digits, 40);
  EXPECT_STREQ(digits, "500000000000000");
}

TEST(Epoch16Text, GroupsOfPicoseconds) {
  char text[16];
  // The return value is the number of characters written: twelve digits and three dots. Without
  // the dots, encodeEPOCH16x4 returns 12.
  EXPECT_EQ(encodeEPOCH16x2(123456789012.0, text), 15);
  EXPECT_STREQ(text, "123.456.789.012");
  char text4[13];
  EXPECT_EQ(encodeEPOCH16x4(7.0, text4), 12);
  EXPECT_STREQ(text4, "000000000007");
  // A part of a second or more, or negative, keeps the text's length (clamped to
  // one second, absolute value).
  std::memset(text, 'x', sizeof text);
  // 5.0e12 ps would be five seconds; it is limited to 999999999999 so that the groups stay three
  // digits wide.
  EXPECT_EQ(encodeEPOCH16x2(5.0e12, text), 15);
  EXPECT_STREQ(text, "999.999.999.999");
  EXPECT_EQ(encodeEPOCH16x4(-7.0, text4), 12);
  EXPECT_STREQ(text4, "000000000007");
  // An oversized picosecond part is not carried into the seconds: the time stays at 00:00:00 with
  // the fraction at its limit.
  double big[2] = {63113904000.0, 1.0e20};
  EXPECT_EQ(Encode16(big, 3), "2000-01-01T00:00:00.999.999.999.999Z");
}

TEST(Epoch16Text, TemplatesAndNormalisation) {
  double v[2] = {63113904000.0, 123456789012.0};
  // For EPOCH16 the fos token has twelve digits by default, not three. With four digits
  // 0.123456789012 is rounded, not cut, and gives 1235.
  EXPECT_EQ(Template16(v, "<msc>.<usc>.<nsc>.<psc>|<fos>|<fos.4>"),
            "123.456.789.012|123456789012|1235");
  // 123 ms / 86400000 ms is 0.000001423611111; style 1 of the same value gives 0.000001428898021
  // because it uses all the picoseconds.
  EXPECT_EQ(Template16(v, "<fod>"), "000001423611111");  // only the milliseconds enter
  double seven[2] = {63113904000.0, 7.0};
  EXPECT_EQ(Template16(seven, "<psc>"), "007");
  double neg[2] = {-5.0, -7.0};
  EXPECT_EQ(Template16(neg, "<sec>.<psc>"), "05.007");
  // The absolute values are stored back into the caller's array, so the call changes its input.
  EXPECT_EQ(neg[0], 5.0);
  EXPECT_EQ(neg[1], 7.0);
  // Without a template the text comes from the seconds alone, so the 123 ms held in the picosecond
  // part show as .000.
  EXPECT_EQ(Template16(v, nullptr), "01-Jan-2000 00:00:00.000");
  double fill[2] = {-1.0e31, -1.0e31};
  EXPECT_EQ(Template16(fill, ""), "31-Dec-9999 23:59:59.999");
  // NaN in the second part alone is enough, both with a template and without one.
  double nan[2] = {0.0, std::nan("")};
  EXPECT_EQ(Template16(nan, "<year>"), "Nan");
  EXPECT_EQ(Template16(nan, nullptr), "Nan");
}

TEST(EpochText, NullBuffersAreLeftAlone) {
  double v[2] = {63113904000.0, 0.0};
  char text[51] = "untouched";
  encodeEPOCH(k2000Noon, nullptr);
  encodeEPOCHx(k2000Noon, "<year>", nullptr);
  // With no value but a valid buffer the result is an empty string, so the previous contents of
  // the buffer are gone.
  encodeEPOCH16(nullptr, text);
  EXPECT_STREQ(text, "");
  encodeEPOCH16_x(v, "<year>", nullptr);
  encodeEPOCH16x3(v, nullptr, 15);
  // Zero characters written. The parsers below report a missing output array in their own way,
  // with -1.0.
  EXPECT_EQ(encodeEPOCH16x2(1.0, nullptr), 0);
  TimeStamp(nullptr);
  EXPECT_EQ(parseEPOCH16("01-Jan-2000 00:00:00.000.000.000.000", nullptr), -1.0);
  EXPECT_EQ(toParseEPOCH16("01-Jan-2000 00:00:00.000.000.000.000", nullptr), -1.0);
}

// ---- parsing ----

TEST(EpochParse, EveryStyleReadsItsText) {
  for (const EpochCase &c : kEpochCases) {
    // Style 1 is left out because seven digits of a day can't hold every millisecond; the round
    // trip test covers it with a tolerance.
    for (int style : {0, 2, 3, 4}) {
      // Style 2 has no fraction, so the milliseconds are dropped: 63119087999999 comes back as
      // 63119087999000. The text 99991231235959 is also what the fill value prints in this style,
      // yet it is read as an ordinary time.
      double expected = style == 2 ? std::floor(c.epoch / 1000.0) * 1000.0 : c.epoch;
      EXPECT_EQ(toParseEPOCH(c.style[style]), expected) << c.style[style];
    }
  }
  EXPECT_EQ(parseEPOCH("01-Jan-2000 12:00:00.000"), k2000Noon);
  EXPECT_EQ(parseEPOCH1("20000101.5000000"), k2000Noon);
  EXPECT_EQ(parseEPOCH1("20000101.5"), k2000Noon);  // padded with zeros
  EXPECT_EQ(parseEPOCH2("20000101120000"), k2000Noon);
  EXPECT_EQ(parseEPOCH3("2000-01-01T12:00:00.000Z"), k2000Noon);
  EXPECT_EQ(parseEPOCH4("2000-01-01T12:00:00.000"), k2000Noon);
}

struct ParseCase {
  const char *text;
  // -1.0 stands for a text that can't be read and -1.0e31 for one of the fill texts.
  double epoch;
};
// Fields are read as integers, not as decimals, so a fraction of .5 adds 5 ms. A field isn't
// checked against its calendar range: minute -1 moves the time back by 60000 ms. A minute of -10
// fails, however, because two characters take in only -1 and the 0 then stands where a colon is
// needed.
const ParseCase kEpochParseCases[] = {
    {"   01-Jan-2000 12:00:00.000  \t", k2000Noon},
    {"2000-01-01T12:00:00.000Z", k2000Noon},
    {"2000-01-01 12:00:00.000", k2000Noon},
    {"2000-01-01/12:00:00.000", k2000Noon},
    {"2000-01-01t12:00:00", k2000Noon},
    {"20000101.5000000", k2000Noon},
    {"20000101120000", k2000Noon},
    {"\x01\x7f 20000101120000 \xff", k2000Noon},  // non-printable ends are trimmed
    {"01-Jan-2000 12:00:00.000Z", k2000Noon},
    {"01-jan-2000 12:00:00.000", k2000Noon},
    {"01-JAN-2000 12:00:00", k2000Noon},
    {"2000-01-01T12:00:00.5", k2000Noon + 5.0},  // the group reads as an integer
    {"2000-01-01T12:00:00.123456", k2000Noon + 123.0},
    {"01-Jan-2000 \t 12:00:00.000", k2000Noon},  // the blank matches any white space
    {"01-Jan-2000\t12:00:00.000", -1.0},         // but dispatch wants a blank at 11
    {"2000-01-01T12:-1:00", k2000Noon - 60000.0},  // the width counts the sign
    {"2000-01-01T12:-10:00", -1.0},
    {"01-Foo-2000 12:00:00.000", -1.0},
    {"01 Jan 2000 12:00:00.000", -1.0},
    {"2000-02-30T00:00:00.000", 63119088000000.0},  // 2000-03-01: the day runs on
    {"9999-12-31T23:59:59.999", -1.0e31},
    {"31-Dec-9999 23:59:59.999", -1.0e31},
    {"99991231.9999999", -1.0e31},
    {"hello world", -1.0},
    {"", -1.0},
    {"   \t ", -1.0},
    {"2000-01-01X12:00:00.000", -1.0},
    {"-100-01-01T00:00:00", -1.0},
};

TEST(EpochParse, DispatchAndOddTexts) {
  for (const ParseCase &c : kEpochParseCases) EXPECT_EQ(toParseEPOCH(c.text), c.epoch) << c.text;
  // Each parser has to reject null and empty text itself, since callers can use them without the
  // dispatching toParseEPOCH.
  for (double (*parse)(const char *) :
       {toParseEPOCH, parseEPOCH, parseEPOCH1, parseEPOCH2, parseEPOCH3, parseEPOCH4}) {
    EXPECT_EQ(parse(nullptr), -1.0);
    EXPECT_EQ(parse(""), -1.0);
  }
  EXPECT_TRUE(std::isnan(toParseEPOCH("NaN")));
  // The word is found anywhere in the text and in any case of its letters.
  EXPECT_TRUE(std::isnan(toParseEPOCH("xxnanxx")));
  EXPECT_TRUE(std::isnan(parseEPOCH3("nan")));
}

TEST(EpochParse, LongTextIsDispatchedByItsWholeLength) {
  // A style-0 text followed by a long run of blanks and a "Z" is still style 0.
  std::string text = "01-Jan-2000 12:00:00.000" + std::string(5000, ' ') + "Z";
  // The 5025 characters have to be judged as a whole; copying a fixed number of them first could
  // change which style is chosen.
  EXPECT_EQ(toParseEPOCH(text.c_str()), k2000Noon);
  // A style-1 text extended to 5016 characters is no longer style 1.
  std::string longer = "20000101.5000000" + std::string(5000, '0');
  EXPECT_EQ(toParseEPOCH(longer.c_str()), -1.0);
}

TEST(Epoch16Parse, StylesAndDispatch) {
  for (const Epoch16Case &c : kEpoch16Cases) {
    // Style 1 is not among the exact cases: its last digit is worth 86.4 ps, so picoseconds don't
    // survive it.
    for (const char *text : {c.style0, c.style3, c.style4}) {
      double out[2] = {0, 0};
      // The return value is just a status, 0.0 for success. The time itself arrives in the two
      // elements of out.
      EXPECT_EQ(toParseEPOCH16(text, out), 0.0) << text;
      EXPECT_EQ(out[0], c.value[0]) << text;
      EXPECT_EQ(out[1], c.value[1]) << text;
    }
  }
  const double expected[2] = {63113904000.0, 123456789012.0};
  // All these spellings give the same two numbers: with or without dots between the groups, with a
  // blank in place of the T, with a Z in either case or none, and with blanks around the text.
  for (const char *text :
       {"01-Jan-2000 00:00:00.123.456.789.012", "2000-01-01T00:00:00.123456789012",
        "2000-01-01T00:00:00.123.456.789.012", "2000-01-01T00:00:00.123.456.789.012Z",
        "  2000-01-01 00:00:00.123.456.789.012z ", "2000-01-01T00:00:00.123456789012Z",
        "01-Jan-2000 00:00:00.123.456.789.012Z"}) {
    double out[2] = {0, 0};
    EXPECT_EQ(toParseEPOCH16(text, out), 0.0) << text;
    EXPECT_EQ(out[0], expected[0]) << text;
    EXPECT_EQ(out[1], expected[1]) << text;
  }
  // Dispatch by the whole trimmed length: 5037 characters with a blank at 11 are style 0.
  std::string longText = "01-Jan-2000 00:00:00.123.456.789.012" + std::string(5000, ' ') + "Z";
  double longOut[2] = {0, 0};
  EXPECT_EQ(toParseEPOCH16(longText.c_str(), longOut), 0.0);
  EXPECT_EQ(longOut[1], expected[1]);
  double out[2];
  EXPECT_EQ(toParseEPOCH16("20000101.500000000000000", out), 0.0);
  EXPECT_EQ(out[0], 63113947200.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(toParseEPOCH16("20000101120000", out), 0.0);
  EXPECT_EQ(out[0], 63113947200.0);
  EXPECT_EQ(toParseEPOCH16("01-Jan-2000 00:00:00", out), 0.0);  // groups optional
  EXPECT_EQ(out[1], 0.0);
}

TEST(Epoch16Parse, FillNanAndFailures) {
  for (const char *text :
       {"31-Dec-9999 23:59:59.999.999.999.999", "99991231.999999999999999",
        "9999-12-31T23:59:59.999.999.999.999Z", "9999-12-31T23:59:59.999999999999"}) {
    double out[2] = {0, 0};
    EXPECT_EQ(toParseEPOCH16(text, out), 0.0) << text;
    EXPECT_EQ(out[0], -1.0e31) << text;
    EXPECT_EQ(out[1], -1.0e31) << text;
  }
  double out[2] = {1, 2};
  // When no style fits, the dispatcher itself fills both elements with -1.0e31. This differs from
  // a parser that was chosen and then failed, which is tested further down.
  EXPECT_EQ(toParseEPOCH16("hello world", out), -1.0);
  EXPECT_EQ(out[0], -1.0e31);
  EXPECT_EQ(out[1], -1.0e31);
  out[0] = 1;
  out[1] = 2;
  EXPECT_EQ(toParseEPOCH16("", out), -1.0);
  EXPECT_EQ(out[0], -1.0e31);
  // A chosen parser that fails leaves the output untouched.
  for (const char *text :
       {"01-Jan-2000 00:00:00.-01.000.000.000", "01-Foo-2000 00:00:00.000.000.000.000",
        "-001-01-01T00:00:00.000.000.000.000Z"}) {
    // Set again for each text, so that a write during one failure can't pass unnoticed in the
    // next.
    out[0] = 1;
    out[1] = 2;
    EXPECT_EQ(toParseEPOCH16(text, out), -1.0) << text;
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 2.0);
  }
  // Style 3 does not test its groups.
  EXPECT_EQ(parseEPOCH16_3("2000-01-01T00:00:00.-01.000.000.000Z", out), 0.0);
  // The first group is read as -1 ms, which is -1.0e9 ps, and is passed on with its sign.
  EXPECT_EQ(out[1], -1.0e9);
  for (double (*parse)(const char *, double *) :
       {toParseEPOCH16, parseEPOCH16, parseEPOCH16_1, parseEPOCH16_2, parseEPOCH16_3,
        parseEPOCH16_4}) {
    EXPECT_EQ(parse(nullptr, out), -1.0);
    EXPECT_EQ(parse("", out), -1.0);
  }
  // A NaN text counts as success, so the status alone doesn't tell callers that they hold a usable
  // time.
  EXPECT_EQ(toParseEPOCH16("NaN", out), 0.0);
  EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
  // Clears the NaN left by the previous call, so the check below can only be met by
  // parseEPOCH16_1.
  out[0] = 0;
  EXPECT_EQ(parseEPOCH16_1("xnanx", out), 0.0);
  EXPECT_TRUE(std::isnan(out[0]));
}

TEST(EpochParse, RoundTripOfEveryEncodedStyle) {
  for (const EpochCase &c : kEpochCases) {
    for (int style = 0; style < 5; ++style) {
      std::string text = EncodeStyle(c.epoch, style);
      double back = toParseEPOCH(text.c_str());
      double expected = style == 2 ? std::floor(c.epoch / 1000.0) * 1000.0 : c.epoch;
      // The last case prints in style 1 exactly like the fill value and can't be told apart when
      // read back. For the other texts one unit of the seventh digit is 8.64 ms, which bounds both
      // the rounding and the loss from printing nines.
      if (text == "99991231.9999999")
        EXPECT_EQ(back, -1.0e31);  // the fill text of style 1
      else if (style == 1)
        EXPECT_NEAR(back, c.epoch, 8.64) << text;  // seven digits of a day
      else
        EXPECT_EQ(back, expected) << text;
    }
  }
}

// ---- the scanner against the C library's sscanf ----

struct ScanCase {
  const char *format;
  const char *kinds;  // one letter per conversion: l (long) or c (char)
  const char *text;
};
// The formats are those of the time styles plus small ones for single rules. The sign counts
// towards the width, so %1ld on -5 takes in the sign and finds no digit. In 20000-01-01 the year
// takes four digits and the fifth fails against the hyphen, leaving one conversion. Other rows
// cover blanks before numbers, input that ends early and numbers at or beyond the limits of long.
const ScanCase kScanCases[] = {
    {"%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld", "lllcllll", "2000-1-1T1:2:3.4"},
    {"%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld", "lllcllll", "-200-01-01T12:00:00"},
    {"%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld", "lllcllll", "+2000-01-01T12:00:00.-5"},
    {"%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld", "lllcllll", "2000- 1-01T 2: 0: 0. 5"},
    {"%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld", "lllcllll", "2000-01-01"},
    {"%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld", "lllcllll", "2000-01-01T"},
    {"%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld", "lllcllll", "20000-01-01T00:00:00"},
    {"%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%3ld", "lllcllll", "2000-01-01T12:00:00.1234"},
    {"%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%3ld", "lccclllll", "01-Jan-2000\t\n 12:00:00.000"},
    {"%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%3ld", "lccclllll", "01-Jan-200012:00:00.000"},
    {"%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%3ld", "lccclllll", "1-Jan-2000 12:00:00"},
    {"%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%3ld", "lccclllll", "01-J"},
    {"%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%3ld", "lccclllll", "-1- a -2000 1:2:3."},
    {"%4ld%2ld%2ld.%ld", "llll", "20000101.99999999999999999999"},
    {"%4ld%2ld%2ld.%ld", "llll", "20000101.-99999999999999999999"},
    {"%4ld%2ld%2ld.%ld", "llll", "20000101."},
    {"%4ld%2ld%2ld.%ld", "llll", "2000 1 1 . 5"},
    {"%4ld%2ld%2ld%2ld%2ld%2ld", "llllll", "2000010112"},
    {"%4ld%2ld%2ld%2ld%2ld%2ld", "llllll", "20000101120000999"},
    {"%4ld%2ld%2ld.%7ld%8ld", "lllll", "20000101.123456789012345"},
    {"%4ld%2ld%2ld.%7ld%8ld", "lllll", "20000101.12-4567-9012345"},
    {"%8ld", "l", "-1234567x"},
    {"%8ld", "l", "+"},
    {"%8ld", "l", ""},
    {"%8ld", "l", "   "},
    {"%1ld%1ld", "ll", "-5"},
    {"%ld", "l", "9223372036854775807"},
    {"%ld", "l", "-9223372036854775808"},
};

TEST(TimeTextScanner, AgreesWithSscanf) {
  for (const ScanCase &c : kScanCases) {
    const size_t n = std::strlen(c.kinds);
    long mine[12], theirs[12];
    char mineC[12], theirsC[12];
    void *ptr[12];
    std::vector<cdf::ScanSlot> slots;
    for (size_t i = 0; i < 12; ++i) {
      // Both sides start from the same marker, so a field written after the scan should have
      // stopped shows up as a difference, not only a wrong value.
      mine[i] = theirs[i] = -777;
      mineC[i] = theirsC[i] = '#';
      ptr[i] = i < n && c.kinds[i] == 'c' ? static_cast<void *>(&theirsC[i])
                                          : static_cast<void *>(&theirs[i]);
      if (i < n) {
        if (c.kinds[i] == 'c')
          slots.emplace_back(&mineC[i]);
        else
          slots.emplace_back(&mine[i]);
      }
    }
    // All twelve pointers are passed whatever the format; sscanf ignores arguments beyond its
    // conversions. The longest format has nine.
    int expected = std::sscanf(c.text, c.format, ptr[0], ptr[1], ptr[2], ptr[3], ptr[4], ptr[5],
                               ptr[6], ptr[7], ptr[8], ptr[9], ptr[10], ptr[11]);
    int got = cdf::ScanTimeText(c.text, c.format, slots.data(), slots.size());
    // The count is compared as returned, including the negative EOF that sscanf gives when the
    // input ends before the first conversion, as on empty text.
    EXPECT_EQ(got, expected) << c.format << " on \"" << c.text << "\"";
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(mine[i], theirs[i]) << c.text << " field " << i;
      EXPECT_EQ(mineC[i], theirsC[i]) << c.text << " field " << i;
    }
  }
}

}  // namespace
