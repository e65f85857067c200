// Checks of the paged file's invariants, for debug builds and tests.
#pragma once

#include "engine/stream/paged_file.h"

namespace cdf {

// True when the page list, the page index and the counts of a stream agree.
bool PagedFileInvariantsHold(const PagedFile *file);

}  // namespace cdf
