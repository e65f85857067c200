/*
 * Takes the first match, asking the environment anew each call; a variable set to empty text still
 * counts.
 */
#include "engine/state/scratch_directory.h"

#include <cstdlib>

#include "engine/state/open_cdf.h"

namespace cdf {

const char *ScratchDirectory(const OpenCDF *cdf) {
  if (cdf != nullptr && cdf->scratchDir != nullptr) return cdf->scratchDir;
  if (const char *dir = std::getenv("CDF_TMP")) return dir;
  if (const char *dir = std::getenv("TMPDIR")) return dir;
  return nullptr;
}

}  // namespace cdf
