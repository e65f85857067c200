// The names of a CDF's files: the file itself and, in multi-file form, one file per
// variable, built from the CDF's name and the flags its file was found with.
#pragma once

#include <cstdint>

namespace cdf {

// What BuildFilePath appends (before ";1"): ".cdf", ".v" and the number, ".z" and the
// number; any other kind appends nothing.
constexpr int kCdfFileKind = 1;
constexpr int kRvarFileKind = 3;
constexpr int kZvarFileKind = 4;

// Expands name (ExpandPath) into out (CDF_PATHNAME_LEN + 1 bytes); unless
// nameAsGiven, appends the kind's extension (upper case with upperCase) and then ";1"
// with versionSuffix. Nothing goes beyond CDF_PATHNAME_LEN characters. Returns false
// when the result had to be cut: out then names some other file, and callers that
// open or delete by name must not use it.
bool BuildFilePath(int kind, const char *name, int nameAsGiven, int upperCase, int versionSuffix,
                   std::int32_t number, char *out);

}  // namespace cdf
