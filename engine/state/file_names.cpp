// The names of a CDF's files.
#include "engine/state/file_names.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "cdf.h"
#include "core/paths.h"
#include "core/strings.h"
#include "engine/state/open_cdf.h"

namespace cdf {
namespace {

// The longest file name, in characters.
constexpr std::size_t kPathMax = static_cast<std::size_t>(CDF_PATHNAME_LEN);

}  // namespace

bool BuildFilePath(int kind, const char *name, int nameAsGiven, int upperCase, int versionSuffix,
                   std::int32_t number, char *out) {
  out[0] = '\0';
  if (!name) return false;
  bool whole = ExpandPathChecked(name, out);
  // A name used as given ends here, before the version suffix is looked at; ComposeFilePath
  // differs and still adds ";1" to such a name.
  if (nameAsGiven) return whole;
  // The longest tail is a two-character extension, an 11-character negative number and ";1", 15
  // characters, so the strcat below fits.
  char tail[32] = "";
  switch (kind) {
    case kCdfFileKind: std::snprintf(tail, sizeof tail, "%s", upperCase ? ".CDF" : ".cdf"); break;
    case kRvarFileKind: std::snprintf(tail, sizeof tail, "%s%d", upperCase ? ".V" : ".v", number); break;
    case kZvarFileKind: std::snprintf(tail, sizeof tail, "%s%d", upperCase ? ".Z" : ".z", number); break;
    default: break;
  }
  if (versionSuffix) std::strcat(tail, ";1");
  const std::size_t length = std::strlen(out), extra = std::strlen(tail);
  // The sizes are unsigned, so the comparison keeps the subtraction from wrapping. With 510
  // characters in out and ".cdf" to add, room and take are 2, out ends in ".c" and the result is
  // false.
  const std::size_t room = kPathMax > length ? kPathMax - length : 0;
  const std::size_t take = extra < room ? extra : room;
  std::memcpy(out + length, tail, take);
  out[length + take] = '\0';
  return whole && take == extra;
}

bool ComposeFilePath(int kind, const std::string &base, int nameAsGiven, int upperCase, int versionSuffix,
                     std::int32_t number, std::string *out) {
  // Built in a local copy, so *out keeps its old value when the name turns out too long.
  std::string name = base;
  if (!nameAsGiven) {
    switch (kind) {
      case kCdfFileKind: name += upperCase ? ".CDF" : ".cdf"; break;
      case kRvarFileKind: name += (upperCase ? ".V" : ".v") + std::to_string(number); break;
      case kZvarFileKind: name += (upperCase ? ".Z" : ".z") + std::to_string(number); break;
      default: break;
    }
  }
  if (versionSuffix) name += ";1";
  if (name.size() > kPathMax) return false;
  *out = std::move(name);
  return true;
}

bool CdfFilePath(const OpenCDF *cdf, int kind, std::int32_t number, std::string *out) {
  return ComposeFilePath(kind, cdf->resolvedBase, cdf->nameAsGiven, cdf->upperCaseExt, cdf->versionSuffix, number,
                         out);
}

bool CdfFilePath(const OpenCDF *cdf, int kind, std::int32_t number, char *out) {
  // Cleared first, so a name refused by the string overload leaves an empty out, whereas the
  // BuildFilePath branch can leave a cut name there.
  out[0] = '\0';
  if (cdf->resolvedBase.empty())
    return BuildFilePath(kind, cdf->pathName, cdf->nameAsGiven, cdf->upperCaseExt, cdf->versionSuffix, number, out);
  std::string path;
  // Passing a std::string pointer picks the other overload, so this is not recursion.
  if (!CdfFilePath(cdf, kind, number, &path)) return false;
  strcpyX(out, path.c_str(), kPathMax);
  return true;
}

}  // namespace cdf
