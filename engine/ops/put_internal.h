// The second half of the current-generation put handler, which the first half calls.
#pragma once

#include "cdf.h"
#include "engine/ops/cdflib.h"

namespace cdf {

// The second half of the put handler: the file items, variable compression and
// sparseness, attributes and entries. Called only by CDFput1_64, with the item's
// arguments still unread.
CDFstatus CDFput2_64(ArgCursor *cursor, CurrentState *cur);

}  // namespace cdf
