// The one way a CDF's file is rewritten whole. The rewrite changes the file the CDF
// was opened by and nothing else: a symbolic link is followed to its target and stays
// a link, and the file keeps its owner, group and permission bits. Where it can, the
// new content goes to a new file beside the target, which takes the target's name only
// once it is complete and on stable storage; until then, and whenever a step fails,
// the old file stays exactly as it was. Where it cannot (the file has other hard
// links, no new name can be made or put in place in its directory, the new file cannot
// be given the owner, group or mode), the file itself is written, through the CDF's
// own stream on it; that choice is made before the first byte is written. A whole
// image written in place is first made complete, written out and synced in a file of
// the staging directory, then copied into the file; should the copy fail part way, the
// staged image is kept there (its name beginning with the target's), so the content is
// never only in memory while the file is incomplete.
#pragma once

#include <functional>
#include <string>

#include "cdf.h"

namespace cdf {

struct PagedFile;

// Writes the content of the file: an empty new paged file of the chosen family
// (inPlace false), or the CDF's own stream on the file (inPlace true), emptied first
// when the request rewrites the whole image.
using FileFiller = std::function<CDFstatus(PagedFile *file, bool inPlace)>;

// What ReplaceFile needs besides the content.
struct ReplaceRequest {
  std::string path;                  // the file's name as the CDF was opened by it
  bool legacyFamily = false;         // open the new file with the legacy paged-file family
  // The CDF's stream on the file, open for update: the file the rewrite must change,
  // and the one written in place when no new file can take its place. Null: the file
  // at path is replaced, never written in place.
  PagedFile *current = nullptr;
  // In place, the file is emptied and written whole (a new image); otherwise fill
  // changes the file as it stands.
  bool wholeImage = true;
  // Where a whole image written in place is staged first; empty: written directly.
  std::string stagingDirectory;
  CDFstatus createFailure = CDF_CREATE_ERROR;  // the name leads nowhere, or elsewhere than current
  CDFstatus writeFailure = CDF_WRITE_ERROR;    // the file cannot be emptied, flushed or synced
  CDFstatus renameFailure = CDF_CLOSE_ERROR;   // the new file cannot take the old name
};

// Resolves path to its target (which must be the current stream's file), then either
// creates a new file beside the target (exclusively, with the target's owner, group
// and permission bits), lets fill and then seal (may be empty; the digest step) write
// it, writes it out and syncs it, renames it over the target and syncs the directory
// (as far as the file system allows; that last step cannot fail the replace); or, in
// place, lets fill and seal write the current stream, writes it out and syncs it. On
// success *replacement is the stream that now holds the content under path's name: the
// new file, or current when it was written in place. On failure nothing is left
// beside the file and the failing step's status is returned (fill's and seal's own
// statuses as they give them); the target is untouched unless it was written in place.
CDFstatus ReplaceFile(const ReplaceRequest &request, const FileFiller &fill, const FileFiller &seal,
                      PagedFile **replacement);

}  // namespace cdf
