// TT2000 text: the five styles, recognition of a text's style, parsing, and the
// text functions for values made with an older leap-second table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cdf.h"
#include "tests/support/time_call.h"
#include "time/tt2000_text.h"

namespace {

class TT2000Text : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("CDF_LEAPSECONDSTABLE"); }
};

// Values and texts computed once with ERFA (Debian's python3-erfa): a UTC date
// through dtf2d, utctai and taitt gave the value in nanoseconds from J2000 TT,
// and the value through tttai, taiutc and d2dtf("UTC", 9) gave its fields, with
// a leap second as second 60. Style 0 used the C locale's month abbreviation,
// style 1 the ten-digit day fraction floor(ns of the day x 10^10 / 86400 s)
// capped at 9999999999 (inside a leap second the day is 86401 s long).
struct TT2000Case {
  long long value;
  const char *style0, *style1, *style2, *style3;
};
const TT2000Case kCases[] = {
    {64184000000LL, "01-Jan-2000 12:00:00.000000000", "20000101.5000000000", "20000101120000",
     "2000-01-01T12:00:00.000000000"},
    {0LL, "01-Jan-2000 11:58:55.816000000", "20000101.4992571296", "20000101115855",
     "2000-01-01T11:58:55.816000000"},
    {536500868684000000LL, "31-Dec-2016 23:59:60.500000000", "20161231.9999999999",
     "20161231235960", "2016-12-31T23:59:60.500000000"},
    {536500869184000000LL, "01-Jan-2017 00:00:00.000000000", "20170101.0000000000",
     "20170101000000", "2017-01-01T00:00:00.000000000"},
    {488980867307456789LL, "30-Jun-2015 23:59:60.123456789", "20150630.9999999999",
     "20150630235960", "2015-06-30T23:59:60.123456789"},
    {-883655957816000000LL, "01-Jan-1972 00:00:00.000000000", "19720101.0000000000",
     "19720101000000", "1972-01-01T00:00:00.000000000"},
    {-43135816000001LL, "31-Dec-1999 23:59:59.999999999", "19991231.9999999999",
     "19991231235959", "1999-12-31T23:59:59.999999999"},
    {172096309862901234LL, "15-Jun-2005 08:30:45.678901234", "20050615.3546953576",
     "20050615083045", "2005-06-15T08:30:45.678901234"},
    {-310200775727000000LL, "04-Mar-1990 05:06:07.089000000", "19900304.2125820486",
     "19900304050607", "1990-03-04T05:06:07.089000000"},
    {284040065184000000LL, "31-Dec-2008 23:59:60.000000000", "20081231.9999999999",
     "20081231235960", "2008-12-31T23:59:60.000000000"},
    {-630763148815999999LL, "06-Jan-1980 00:00:00.000000001", "19800106.0000000000",
     "19800106000000", "1980-01-06T00:00:00.000000001"},
};

std::string Encode(long long value, long style) {
  char text[cdf::kTT2000TextMax + 1];
  std::memset(text, 'x', sizeof text);
  encodeTT2000(value, text, style);
  return text;
}

// The value of a whole-second instant, for texts without their fraction.
long long WholeSecond(long long value) {
  cdftest::TT2000Fields f = cdftest::BreakdownTT2000All(value);
  return value - static_cast<long long>(f.msec * 1e6 + f.usec * 1e3 + f.nsec);
}

TEST_F(TT2000Text, FiveStylesMatchErfaTexts) {
  for (const TT2000Case &c : kCases) {
    const std::string expected[5] = {c.style0, c.style1, c.style2, c.style3,
                                     std::string(c.style3) + "Z"};
    for (int style = 0; style < 5; ++style) {
      std::string text = Encode(c.value, style);
      EXPECT_EQ(text, expected[style]) << c.value << " style " << style;
      EXPECT_EQ(static_cast<int>(text.size()), cdf::kTT2000StyleLen[style]);
      char viaTo[31];
      toEncodeTT2000(c.value, style, viaTo);
      EXPECT_EQ(viaTo, expected[style]);
    }
  }
}

TEST_F(TT2000Text, OtherStyleNumbersGiveStyle3) {
  for (long style : {-1L, 5L, 7L, 1000L}) EXPECT_EQ(Encode(0, style), kCases[1].style3);
  char text[31];
  toEncodeTT2000(0, -3, text);
  EXPECT_STREQ(text, kCases[1].style3);
}

TEST_F(TT2000Text, FillIllegalAndPadTexts) {
  const char *fill[5] = {"31-Dec-9999 23:59:59.999999999", "99991231.9999999999",
                         "99991231235959", "9999-12-31T23:59:59.999999999",
                         "9999-12-31T23:59:59.999999999Z"};
  const char *pad[5] = {"01-JAN-0000 00:00:00.000000000", "00000101.0000000000",
                        "00000101000000", "0000-01-01T00:00:00.000000000",
                        "0000-01-01T00:00:00.000000000Z"};
  for (int style = 0; style < 5; ++style) {
    EXPECT_EQ(Encode(TT2000_FILL_VALUE, style), fill[style]);
    EXPECT_EQ(Encode(TT2000_ILLEGAL_VALUE, style), fill[style]);
    EXPECT_EQ(Encode(TT2000_PAD_VALUE, style), pad[style]);
    EXPECT_EQ(parseTT2000(fill[style]), TT2000_FILL_VALUE) << fill[style];
    EXPECT_EQ(parseTT2000(pad[style]), TT2000_PAD_VALUE) << pad[style];
  }
  // Shorter fill fractions of milliseconds and microseconds mark the fill too.
  for (const char *text : {"9999-12-31T23:59:59.999", "9999-12-31 23:59:59.999999Z",
                           "31-Dec-9999 23:59:59.999", "31-dec-9999 23:59:59.999999"})
    EXPECT_EQ(parseTT2000(text), TT2000_FILL_VALUE) << text;
  EXPECT_EQ(parseTT2000("0000-01-01T00:00:00"), TT2000_PAD_VALUE);
  EXPECT_EQ(parseTT2000("01-Jan-0000 00:00:00"), TT2000_PAD_VALUE);
}

TEST_F(TT2000Text, EveryStyleParsesBack) {
  for (const TT2000Case &c : kCases) {
    EXPECT_EQ(parseTT2000(c.style0), c.value) << c.style0;
    EXPECT_EQ(parseTT2000(c.style3), c.value) << c.style3;
    EXPECT_EQ(toParseTT2000((std::string(c.style3) + "Z").c_str()), c.value) << c.style3;
    EXPECT_EQ(parseTT2000(c.style2), WholeSecond(c.value)) << c.style2;
  }
  EXPECT_EQ(parseTT2000("20000101.5000000000"), 64184000000LL);
}

TEST_F(TT2000Text, Style1InsideALeapSecondStaysOnItsDay) {
  // 2016-12-31T23:59:60.5 would need eleven digits; the text keeps the last day
  // fraction instead, which reads back in the last second of that day, not 02:24.
  long long leap = 536500868684000000LL;
  EXPECT_EQ(Encode(leap, 1), "20161231.9999999999");
  long long back = parseTT2000("20161231.9999999999");
  cdftest::TT2000Fields f = cdftest::BreakdownTT2000All(back);
  EXPECT_EQ(f.day, 31);
  EXPECT_EQ(f.hour, 23);
  EXPECT_EQ(f.minute, 59);
  EXPECT_GE(back, 536500867184000000LL);  // 2016-12-31T23:59:59 (ERFA)
  EXPECT_LT(back, leap);
}

struct ParseCase {
  const char *text;
  long long value;
};
// Values derived from ERFA's 64184000000 for 2000-01-01T12:00:00 (no leap second
// falls in 2000), or the illegal value.
constexpr long long kNoon2000 = 64184000000LL;
const ParseCase kParseCases[] = {
    {"2000-01-01T12:00:00.5Z", kNoon2000 + 500000000LL},  // the fraction is of a second
    {"2000-01-01T12:00:00.5", kNoon2000 + 500000000LL},
    {"2000-01-01t12:00:00.000001", kNoon2000 + 1000LL},
    {"2000-01-01T12:00:00.1234567891", kNoon2000 + 123456789LL},  // first nine digits
    {"2000-01-01T12:00:00.123456789123", TT2000_ILLEGAL_VALUE},  // 32: not recognised
    {"2000-01-01 12:00:00", kNoon2000},
    {"2000-01-01T12:00:00Z", kNoon2000},
    {"  \t2000-01-01T12:00:00.000000000\n", kNoon2000},
    {"01-jan-2000 12:00:00.000000000", kNoon2000},
    {"01-JAN-2000 12:00:00.000000000Z", kNoon2000},  // 31 characters with "Z"
    {"01-Jan-2000 12:00:00.5", kNoon2000 + 500000000LL},  // padded: half a second
    {"01-Jan-2000 12:00:00.000001", kNoon2000 + 1000LL},
    {"01-Jan-2000 12:00:00", kNoon2000},
    {"01-Jan-2000 12:00:00.5z", kNoon2000 + 500000000LL},
    {"01-Foo-2000 12:00:00.000000000", TT2000_ILLEGAL_VALUE},  // unknown month
    {"01-Foo-2000 12:00:00.5", TT2000_ILLEGAL_VALUE},
    {"01 Jan 2000 12:00:00.000000000", TT2000_ILLEGAL_VALUE},
    {"1700-01-01T00:00:00", TT2000_ILLEGAL_VALUE},
    {"2300-01-01T00:00:00", TT2000_ILLEGAL_VALUE},
    {"2000-02-30T00:00:00", TT2000_ILLEGAL_VALUE},
    {"2000-01-01T12:00:00.x", TT2000_ILLEGAL_VALUE},
    {"2000-01-01T12:00:00.-5", TT2000_ILLEGAL_VALUE},
    {"20000101.5", kNoon2000},
    {"20000101.25", kNoon2000 - 6 * 3600 * 1000000000LL},
    {"20000101120000", kNoon2000},
    {"20000101120060", kNoon2000 + 60000000000LL},  // no leap second: rolls into 12:01
    {"2000010112000", TT2000_ILLEGAL_VALUE},
    {"hello", TT2000_ILLEGAL_VALUE},
    {"", TT2000_ILLEGAL_VALUE},
    {"   ", TT2000_ILLEGAL_VALUE},
};

TEST_F(TT2000Text, ParseOddAndInvalidTexts) {
  for (const ParseCase &c : kParseCases) EXPECT_EQ(parseTT2000(c.text), c.value) << c.text;
  EXPECT_EQ(parseTT2000(nullptr), TT2000_ILLEGAL_VALUE);
  // The length decides the style before anything is cut: 200 characters are none.
  std::string longer = "2000-01-01T12:00:00.000000000" + std::string(171, '0');
  EXPECT_EQ(parseTT2000(longer.c_str()), TT2000_ILLEGAL_VALUE);
}

TEST_F(TT2000Text, StyleRecognition) {
  struct {
    const char *text;
    int style;
  } cases[] = {
      {"2000-01-01T12:00:00.000000000", 3}, {"2000-01-01T12:00:00", 3},
      {"2000-01-01 12:00:00.5", 3},         {"2000-01-01T12:00:00.000000000Z", 4},
      {"2000-01-01T12:00:00.5Z", 4},        {"01-Jan-2000 12:00:00.000000000", 0},
      {"01-Jan-2000 12:00:00.000000000Z", 0}, {"01-Jan-2000 12:00:00.000000000z", -1},
      {"01-Jan-2000 12:00", 0},             {"20000101.5000000000", 1},
      {"20000101.5", 1},                    {"20000101.", -1},
      {"20000101120000", 2},                {"2000010112000x", 2},
      {"x0000101120000", -1},               {"2000-01-01X12:00:00.5", -1},
      {"2000-01-01T12:00:00.1234567891", 4}, {"", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(cdf::ScanUTCstring(c.text), c.style) << c.text;
}

TEST_F(TT2000Text, OlderLeapSecondTable) {
  // With a table that ended on 2015-07-01, 2017-01-01T00:00:00 lacks one leap
  // second: ERFA's 536500869184000000 less 1 s.
  constexpr long long kOld2017 = 536500868184000000LL;
  EXPECT_EQ(computeTT2000withBasedLeapDay(2017, 1, 1, 0, 0, 0, 0, 0, 0, 20150701), kOld2017);
  char text[31];
  encodeTT2000withBasedLeapDay(kOld2017, 20150701, text);
  EXPECT_STREQ(text, "2017-01-01T00:00:00.000000000");
  EXPECT_EQ(parseTT2000withBasedLeapDay("2017-01-01T00:00:00.000000000", 20150701), kOld2017);
  EXPECT_EQ(parseTT2000withBasedLeapDay("2017-01-01T00:00:00.000000000Z", 20150701), kOld2017);
  EXPECT_EQ(parseTT2000withBasedLeapDay("2017-01-01T00:00:00.5", 20150701),
            kOld2017 + 500000000LL);
  // With the current table's date, or none, nothing moves.
  for (int based : {20170101, 0}) {
    encodeTT2000withBasedLeapDay(kCases[2].value, based, text);
    EXPECT_STREQ(text, kCases[2].style3);
    EXPECT_EQ(parseTT2000withBasedLeapDay(kCases[2].style3, based), kCases[2].value);
  }
  // Only styles 3 and 4 are read; other texts leave fields of 0, which are refused.
  EXPECT_EQ(parseTT2000withBasedLeapDay("01-Jan-2017 00:00:00.000000000", 20150701),
            TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(parseTT2000withBasedLeapDay("", 20150701), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(parseTT2000withBasedLeapDay(nullptr, 20150701), TT2000_ILLEGAL_VALUE);
  EXPECT_EQ(parseTT2000withBasedLeapDay("2017-01-01T00:00:00.x", 20150701), TT2000_ILLEGAL_VALUE);
  encodeTT2000withBasedLeapDay(TT2000_FILL_VALUE, 20150701, text);
  EXPECT_STREQ(text, "9999-12-31T23:59:59.999999999");
  encodeTT2000withBasedLeapDay(TT2000_PAD_VALUE, 20150701, text);
  EXPECT_STREQ(text, "0000-01-01T00:00:00.000000000");
}

}  // namespace
