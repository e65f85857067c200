// The environment-driven settings and the validation switch.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "core/settings.h"

namespace {

// Runs getter with name set to each value (nullptr: unset) and checks the result.
void Check(const char *name, int (*getter)(), const char *value, int expected) {
  // Unset and empty are separate cases: CDFgetValidate gives 1 for an unset variable but 0 for "".
  // A null value therefore removes the variable instead of storing an empty one.
  if (value == nullptr)
    unsetenv(name);
  else
    setenv(name, value, 1);
  EXPECT_EQ(getter(), expected) << name << "=" << (value ? value : "(unset)");
}

// Case is ignored but the whole value must match, so "TRUE" gives 1 while "true " with its
// trailing blank gives 0.
TEST(Settings, FileBackward) {
  const struct {
    const char *value;
    int result;
  } cases[] = {{nullptr, 0}, {"", 0}, {"true", 1}, {"TRUE", 1}, {"True", 1},
               {"true ", 0}, {"yes", 0}, {"1", 0}, {"false", 0}};
  for (const auto &c : cases) Check("CDF_FILEBACKWARD", CDFgetFileBackwardEnvVar, c.value, c.result);
  // The environment belongs to the whole process, so a value left behind would reach tests that
  // run later.
  unsetenv("CDF_FILEBACKWARD");
}

TEST(Settings, Checksum) {
  const struct {
    const char *value;
    int result;
  } cases[] = {{nullptr, 0}, {"", 0}, {"md5", 1}, {"MD5", 1}, {"md5 ", 0},
               {"none", 0}, {"no", 0}, {"other", 0}};
  for (const auto &c : cases) Check("CDF_CHECKSUM", CDFgetChecksumEnvVar, c.value, c.result);
  unsetenv("CDF_CHECKSUM");
}

// The default is reversed here: validation is on unless the value is empty, "no" or "none" in any
// case. An unrecognised value such as "maybe" or "no " leaves it on.
TEST(Settings, Validate) {
  const struct {
    const char *value;
    int result;
  } cases[] = {{nullptr, 1}, {"", 0}, {"none", 0}, {"NONE", 0}, {"no", 0}, {"No", 0},
               {"yes", 1}, {"maybe", 1}, {"no ", 1}};
  for (const auto &c : cases) Check("CDF_VALIDATE", CDFgetValidate, c.value, c.result);
  unsetenv("CDF_VALIDATE");
}

// Only the full word "yes" turns this on; "y" is not enough.
TEST(Settings, ValidateDebug) {
  const struct {
    const char *value;
    int result;
  } cases[] = {{nullptr, 0}, {"", 0}, {"yes", 1}, {"YES", 1}, {"no", 0}, {"none", 0}, {"y", 0}};
  for (const auto &c : cases) Check("CDF_VALIDATE_DEBUG", CDFgetValidateDebug, c.value, c.result);
  unsetenv("CDF_VALIDATE_DEBUG");
}

TEST(Settings, SetValidateOverwrites) {
  setenv("CDF_VALIDATE", "whatever", 1);
  EXPECT_EQ(CDFsetValidate(VALIDATE_MODE_ON), 0);
  EXPECT_STREQ(std::getenv("CDF_VALIDATE"), "yes");
  EXPECT_EQ(CDFgetValidate(), 1);
  // The argument is not a boolean: 1 differs from VALIDATE_MODE_ON and stores "no", just as 0
  // does.
  EXPECT_EQ(CDFsetValidate(1), 0);
  EXPECT_STREQ(std::getenv("CDF_VALIDATE"), "no");
  EXPECT_EQ(CDFgetValidate(), 0);
  EXPECT_EQ(CDFsetValidate(0), 0);
  EXPECT_STREQ(std::getenv("CDF_VALIDATE"), "no");
  unsetenv("CDF_VALIDATE");
}

TEST(Settings, ChecksumMethodFromFlags) {
  const struct {
    // A method needs bit 4 together with 8 or 16: 12 = 4 + 8 gives MD5 and 20 = 4 + 16 gives the
    // other method, while 4, 8 or 16 alone gives none. With both method bits set, as in 28 = 4 + 8
    // + 16, MD5 wins.
    long flags, method;
  } cases[] = {{12, MD5_CHECKSUM}, {20, OTHER_CHECKSUM}, {8, CHECKSUM_NONE},
               {4, CHECKSUM_NONE}, {0, CHECKSUM_NONE},  {28, MD5_CHECKSUM},
               {16, CHECKSUM_NONE}, {0x7FFFFFFF, MD5_CHECKSUM}};
  for (const auto &c : cases) EXPECT_EQ(CDFChecksumMethod(c.flags), c.method) << c.flags;
}

}  // namespace
