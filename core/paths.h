// Path expansion ($NAME, ${NAME}, ~, ~user), file tests, the search for a CDF's file
// under its possible extensions, file deletion and the comparison of library versions.
//
// Paths hold at most CDF_PATHNAME_LEN (512) characters, in buffers of 513 bytes.
#pragma once

#include <cstddef>

#include "cdf.h"

// Expands path into out (513 bytes); an expansion longer than 512 characters is cut.
void ExpandPath(const char *path, char *out);
// ExpandPath that reports whether the whole expansion fitted: false when the path, a
// variable name (80), a user name (100) or the result (512) had to be cut. Open, create
// and delete refuse such a name with BAD_CDF_NAME rather than act on a different path.
bool ExpandPathChecked(const char *path, char *out);
// True when the expanded path names an existing regular file (false when the
// expansion does not fit).
bool IsReg(const char *path);
// Appends "/" (unless dir is empty or ends with one) and name to dir, whose buffer holds
// dirSize bytes; returns false and leaves dir unchanged when the result would not fit.
bool AppendToDir(char *dir, std::size_t dirSize, const char *name);
// Finds the file of the CDF named by path, trying ".cdf", ".CDF", ".cdf;1", ".CDF;1" and
// the path itself; CDF_OK with the three flags set, NO_SUCH_CDF (flags unset), or
// BAD_CDF_NAME when the path's expansion does not fit.
CDFstatus FindCDF(const char *path, int *noAppend, int *upperCase, int *versionSuffix);
// Removes the file; true on success.
bool CDFdeleteFile(const char *path);
// True when version.release.increment is older than the "%d.%d.%d" text (one to three
// numbers compared).
bool PriorTo(const char *text, long version, long release, long increment);

// Bounds of the parts of a path that ExpandPath looks up.
inline constexpr std::size_t kExpandVarNameMax = 80;    // environment variable name
inline constexpr std::size_t kExpandUserNameMax = 100;  // user name after '~'
