// The names of a CDF's files: the extension of each kind and the name flags.
#include "engine/state/file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cdf.h"

namespace cdf::test {
namespace {

struct PathCase {
  int kind;
  int asGiven, upper, suffix;
  std::int32_t number;
  const char *expected;
};

TEST(BuildFilePath, ExtensionsByKindAndFlags) {
  const PathCase cases[] = {
      {kCdfFileKind, 0, 0, 0, 0, "/d/f.cdf"},   {kCdfFileKind, 0, 1, 0, 0, "/d/f.CDF"},
      {kCdfFileKind, 0, 0, 1, 0, "/d/f.cdf;1"}, {kRvarFileKind, 0, 0, 0, 12, "/d/f.v12"},
      {kZvarFileKind, 0, 1, 1, 3, "/d/f.Z3;1"}, {kZvarFileKind, 1, 1, 1, 3, "/d/f"},
      {2, 0, 0, 1, 3, "/d/f;1"},
  };
  for (const PathCase &c : cases) {
    char out[CDF_PATHNAME_LEN + 1];
    EXPECT_TRUE(BuildFilePath(c.kind, "/d/f", c.asGiven, c.upper, c.suffix, c.number, out));
    EXPECT_STREQ(out, c.expected);
  }
  // A name whose extension does not fit is reported as cut, never used as another file.
  const std::string longName(510, 'a');
  char out[CDF_PATHNAME_LEN + 1];
  EXPECT_FALSE(BuildFilePath(kCdfFileKind, longName.c_str(), 0, 0, 0, 0, out));
  EXPECT_EQ(std::strlen(out), static_cast<std::size_t>(CDF_PATHNAME_LEN));
}

}  // namespace
}  // namespace cdf::test
