// The names of a CDF's files.
#include "engine/ops/create/build_file_path.h"

#include <cstdio>
#include <cstring>

#include "cdf.h"
#include "core/paths.h"

namespace cdf {

// Expands the name into the caller's buffer, then appends a suffix chosen by kind as far as it
// fits; kind 3 with number 12 and versionSuffix adds ".v12;1".
bool BuildFilePath(int kind, const char *name, int nameAsGiven, int upperCase, int versionSuffix,
                   std::int32_t number, char *out) {
  constexpr std::size_t kMax = static_cast<std::size_t>(CDF_PATHNAME_LEN);
  out[0] = '\0';
  if (!name) return false;
  bool whole = ExpandPathChecked(name, out);
  if (nameAsGiven) return whole;
  char tail[32] = "";
  switch (kind) {
    case kCdfFileKind: std::snprintf(tail, sizeof tail, "%s", upperCase ? ".CDF" : ".cdf"); break;
    case kRvarFileKind: std::snprintf(tail, sizeof tail, "%s%d", upperCase ? ".V" : ".v", number); break;
    case kZvarFileKind: std::snprintf(tail, sizeof tail, "%s%d", upperCase ? ".Z" : ".z", number); break;
    default: break;
  }
  // The longest tail, ".v-2147483648;1", has 15 characters and fits the buffer.
  if (versionSuffix) std::strcat(tail, ";1");
  const std::size_t length = std::strlen(out), extra = std::strlen(tail);
  // Stays 0 when the path is full, avoiding unsigned wraparound. With room for 3, ".cdf" is cut to
  // ".cd" and the result is false.
  const std::size_t room = kMax > length ? kMax - length : 0;
  const std::size_t take = extra < room ? extra : room;
  std::memcpy(out + length, tail, take);
  out[length + take] = '\0';
  return whole && take == extra;
}

}  // namespace cdf
