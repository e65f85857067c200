// The names of a CDF's files: the file itself and, in multi-file form, one file per
// variable, built from the CDF's name and the flags its file was found with.
#pragma once

#include <cstdint>
#include <string>

namespace cdf {

struct OpenCDF;

// Kinds of file names, and what each appends to the base (before ";1"): ".cdf", ".v"
// and the number, ".z" and the number; any other kind appends nothing.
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

// Appends the extension of kind (and ";1" when versionSuffix) to base, which is used
// as it stands (already expanded); nothing is added for nameAsGiven except ";1".
// False when the result would exceed 512 characters.
bool ComposeFilePath(int kind, const std::string &base, int nameAsGiven, int upperCase, int versionSuffix,
                     std::int32_t number, std::string *out);
// The name of one of the CDF's files, from its resolved base and name flags.
bool CdfFilePath(const OpenCDF *cdf, int kind, std::int32_t number, std::string *out);
// The same into a buffer of 513 bytes; a record without a resolved path (made by hand,
// not by open or create) has its name expanded (BuildFilePath). False when cut.
bool CdfFilePath(const OpenCDF *cdf, int kind, std::int32_t number, char *out);

}  // namespace cdf
