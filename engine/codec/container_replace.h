// The one way a CDF's file is rewritten whole: the new content goes to a new file
// beside the old one, which takes the old name only once it is complete and on
// stable storage. Until then, and whenever a step fails, the old file stays exactly
// as it was.
#pragma once

#include <functional>
#include <string>

#include "cdf.h"

namespace cdf {

struct PagedFile;

// Writes the content of the new file (an empty paged file of the chosen family).
using FileFiller = std::function<CDFstatus(PagedFile *replacement)>;

// What ReplaceFile needs besides the content.
struct ReplaceRequest {
  std::string path;                  // the file to replace
  bool legacyFamily = false;         // open the new file with the legacy paged-file family
  CDFstatus createFailure = CDF_CREATE_ERROR;  // the new file cannot be made
  CDFstatus writeFailure = CDF_WRITE_ERROR;    // it cannot be flushed or synced
  CDFstatus renameFailure = CDF_CLOSE_ERROR;   // it cannot take the old name
};

// Creates a new file in path's directory (exclusively, with the permission bits of
// the file at path), lets fill and then seal (may be empty; the digest step) write
// it, writes it out and syncs it, renames it over path and syncs the directory (as
// far as the file system allows; that last step cannot fail the replace). On
// success *replacement is the new file, open for reading and writing under path's
// name. On failure the new file is removed, nothing else changes and the failing
// step's status is returned (fill's and seal's own statuses as they give them).
CDFstatus ReplaceFile(const ReplaceRequest &request, const FileFiller &fill, const FileFiller &seal,
                      PagedFile **replacement);

}  // namespace cdf
