// The split of a multi-string entry's text (see attribute_strings.h).
#include "attribute_strings.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zemcdf {

// Cuts the text into views first, then copies them into rows as wide as the longest; "a\N bc" with
// count 3 gives a, bc, bc, so width 2 and 6 bytes.
AttributeStrings getAttributeStrings(const char *text, int64_t count) {
  constexpr std::string_view kSeparator = "\\N ";
  const std::string_view all(text);
  std::vector<std::string_view> pieces;
  pieces.reserve(static_cast<size_t>(count));
  size_t pos = 0;
  for (int64_t i = 0; i < count; ++i) {
    size_t at = all.find(kSeparator, pos);
    if (at == std::string_view::npos) {
      pieces.push_back(all.substr(pos));  // the position stays
    } else {
      pieces.push_back(all.substr(pos, at - pos));
      // Text after the count-th separator is dropped, since count alone ends the loop.
      pos = at + kSeparator.size();
    }
  }
  AttributeStrings out;
  for (std::string_view p : pieces) out.width = std::max<int64_t>(out.width, static_cast<int64_t>(p.size()));
  // This fill is the rows' only padding; a string of full width has no NUL after it.
  out.block.assign(static_cast<size_t>(count * out.width), '\0');
  for (size_t i = 0; i < pieces.size(); ++i)
    if (!pieces[i].empty()) std::memcpy(out.block.data() + i * out.width, pieces[i].data(), pieces[i].size());
  return out;
}

}  // namespace zemcdf
