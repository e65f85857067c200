// attribute_strings.h - the split of a multi-string entry's text into its strings.
#pragma once

#include <cstdint>
#include <vector>

namespace zemcdf {

// The strings of a joined text as rows of one width.
struct AttributeStrings {
  int64_t width = 1;        // the longest string's length, at least 1
  std::vector<char> block;  // count rows of `width` bytes, zero-filled after each string
};

// Splits a NUL-terminated text into `count` strings at the separators "\N ". When
// the separators run out, the rest of the text is every later string too. The
// width is at least 1, so strings that are all empty still make rows.
AttributeStrings getAttributeStrings(const char *text, int64_t count);

}  // namespace zemcdf
