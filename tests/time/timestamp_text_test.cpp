// TimeStamp: the local date and time as "Weekday, d-Mon-yyyy hh:mm:ss", checked
// under TZ=UTC against strftime in the C locale (a process of its own, since the
// time zone is set for the whole process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "cdf.h"

namespace {

// The text strftime gives for t in UTC, with the day of the month unpadded.
std::string Expected(std::time_t t) {
  struct tm utc;
  gmtime_r(&t, &utc);
  char weekday[16], rest[32];
  std::strftime(weekday, sizeof weekday, "%A", &utc);
  std::strftime(rest, sizeof rest, "%b-%Y %H:%M:%S", &utc);
  return std::string(weekday) + ", " + std::to_string(utc.tm_mday) + "-" + rest;
}

TEST(TimeStamp, MatchesStrftimeInUtc) {
  setenv("TZ", "UTC", 1);
  tzset();
  std::time_t before = std::time(nullptr);
  char text[32];
  std::memset(text, 'x', sizeof text);
  TimeStamp(text);
  std::time_t after = std::time(nullptr);
  std::string got = text;
  EXPECT_LE(got.size(), 31u);
  EXPECT_TRUE(got == Expected(before) || got == Expected(after)) << got;
}

TEST(TimeStamp, KnownInstantsAsStrftimeWritesThem) {
  // The expected form on fixed instants, as a check of the helper above: 2026-12-05
  // 18:25:10 UTC is a Saturday, and 2000-01-01 was a Saturday too.
  EXPECT_EQ(Expected(1796495110), "Saturday, 5-Dec-2026 18:25:10");
  EXPECT_EQ(Expected(946684800), "Saturday, 1-Jan-2000 00:00:00");
}

}  // namespace
