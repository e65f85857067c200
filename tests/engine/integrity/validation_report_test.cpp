// The finding line and the progress lines of validation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/engine/integrity/integrity_fixture.h"
#include "engine/integrity/validation_report.h"

namespace {

using cdf::FindingLine;
using cdf::kFindingInt32;
using cdf::kFindingInt64;
using cdf::kFindingText;
using cdf::kNoRecordOffset;

TEST(FindingLine, ValuesAtEachWidth) {
  // 5000000000 does not fit in 32 bits, so the expected text holds only if the value is read at
  // its full 64-bit width.
  const std::int64_t big[2] = {5000000000LL, -7};
  const std::int32_t small[2] = {-2, 11};
  // Numbers are passed by address and text as the string pointer itself; with a count of 1 the
  // second pointer is null. Both spaces before "(@320)" are expected: one ends the message, the
  // other begins the offset part.
  EXPECT_EQ(FindingLine("M ", 320, kFindingInt64, 1, &big[0], nullptr), "M  (@320) (5000000000)");
  EXPECT_EQ(FindingLine("M ", 320, kFindingInt64, 2, &big[0], &big[1]), "M  (@320) (5000000000 vs -7)");
  EXPECT_EQ(FindingLine("M ", 8, kFindingInt32, 1, &small[0], nullptr), "M  (@8) (-2)");
  // With no record offset the "(@...)" part and its spaces drop out, so the values follow the
  // message's own trailing space.
  EXPECT_EQ(FindingLine("M: ", kNoRecordOffset, kFindingInt32, 2, &small[0], &small[1]), "M: (-2 vs 11)");
  EXPECT_EQ(FindingLine("M ", 404, kFindingText, 1, "name", nullptr), "M  (@404) (name)");
  EXPECT_EQ(FindingLine("M ", 404, kFindingText, 2, "a", "b"), "M  (@404) (a vs b)");
  // A count of 0 leaves the message alone, with no empty parentheses, and both value pointers may
  // be null.
  EXPECT_EQ(FindingLine("M", kNoRecordOffset, kFindingInt32, 0, nullptr, nullptr), "M");
}

TEST(FindingLine, CutAt150BytesAtWholeCharacters) {
  const std::int32_t value = 12345;
  // A message of 145 characters leaves room for 5 bytes of " (@8) ".
  const std::string message(145, 'x');
  // Uncut, the line would be 145 + 13 = 158 bytes; the cut at 150 falls just after "(@8)", so the
  // value is lost whole.
  EXPECT_EQ(FindingLine(message.c_str(), 8, kFindingInt32, 1, &value, nullptr), message + " (@8)");
  // Three-byte characters (U+20AC) are kept whole: 150 - 10 bytes of message leave room
  // for "(" and three of them.
  std::string euros;
  for (int i = 0; i < 10; ++i) euros += "\xE2\x82\xAC";
  const std::string line = FindingLine((std::string(140, 'y')).c_str(), kNoRecordOffset, kFindingText, 1,
                                       euros.c_str(), nullptr);
  // 140 + 1 + 9 = 150 bytes, so the closing parenthesis is cut off too.
  EXPECT_EQ(line, std::string(140, 'y') + "(" + euros.substr(0, 9));
  EXPECT_LE(line.size(), cdf::kFindingLineMax);
}

TEST(FindingLine, PrintedOnlyInDebugMode) {
  const std::int64_t size = 313;
  // The last argument is the debug flag. QuitCDF returns to its caller, and puts "ERROR..." before
  // the finding line, the prefix by which FindingLines picks out findings.
  EXPECT_EQ(cdf::test::CapturedStdout([&] {
              cdf::QuitCDF("CDF: record size is invalid ", 8, kFindingInt64, 1, &size, nullptr, 1);
            }),
            "ERROR...CDF: record size is invalid  (@8) (313)\n");
  EXPECT_EQ(cdf::test::CapturedStdout([&] {
              cdf::QuitCDF("CDF: record size is invalid ", 8, kFindingInt64, 1, &size, nullptr, 0);
            }),
            "");
  // Progress lines obey the same flag but lack the "ERROR..." prefix, so FindingLines skips them.
  EXPECT_EQ(cdf::test::CapturedStdout([] { cdf::ValidationProgress("VXR", 1999, 1); }),
            "  Checking VXR...@1999\n");
  EXPECT_EQ(cdf::test::CapturedStdout([] { cdf::ValidationProgress("VXR", 1999, 0); }), "");
}

}  // namespace
