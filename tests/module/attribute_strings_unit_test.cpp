// The split of a multi-string entry's text into rows of one width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/attribute_strings.h"

namespace {

struct SplitCase {
  const char *text;
  int64_t count;
  int64_t width;
  std::string block;  // rows of `width` bytes
};

TEST(AttributeStrings, SplitsAtTheSeparatorAndRepeatsTheRest) {
  const SplitCase cases[] = {
      {"a\\N bc", 2, 2, std::string("a\0bc", 4)},
      {"a\\N bc", 1, 1, "a"},                                 // later pieces are not asked for
      {"a\\N b", 3, 1, "abb"},                                // separators run out: the rest repeats
      {"abc", 2, 3, "abcabc"},
      {"\\N ", 2, 1, std::string("\0\0", 2)},                 // all empty: rows of one NUL
      {"\\N \\N x", 3, 1, std::string("\0\0x", 3)},
      {"", 2, 1, std::string("\0\0", 2)},
      {"x\\N", 2, 3, std::string("x\\N" "x\\N", 6)},           // a cut separator is text
      {"long\\N s\\N mid", 3, 4, std::string("longs\0\0\0mid\0", 12)},
  };
  for (const SplitCase &c : cases) {
    SCOPED_TRACE(c.text);
    zemcdf::AttributeStrings s = zemcdf::getAttributeStrings(c.text, c.count);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(std::string(s.block.begin(), s.block.end()), c.block);
  }
}

TEST(AttributeStrings, ManyStringsSplitInOnePass) {
  std::string text;
  const int n = 20000;
  for (int i = 0; i < n; ++i) text += (i ? "\\N " : "") + std::to_string(i % 10);
  zemcdf::AttributeStrings s = zemcdf::getAttributeStrings(text.c_str(), n);
  ASSERT_EQ(s.width, 1);
  ASSERT_EQ(s.block.size(), static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ASSERT_EQ(s.block[static_cast<size_t>(i)], '0' + i % 10);
}

}  // namespace
