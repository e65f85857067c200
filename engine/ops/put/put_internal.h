// The second half of the current-generation put handler, which the first half calls.
#pragma once

#include "cdf.h"
#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

// The second half of the put handler: the file items, variable compression and
// sparseness, attributes and entries. The first half (CDFput1_64) hands these items
// over to it with their arguments still unread.
CDFstatus CDFput2_64(ArgCursor *cursor, CurrentState *cur);

}  // namespace cdf
