// The legacy generation's FN_PUT handler.
#pragma once

#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

// The first half: variable definitions, records and values; hands the file, attribute,
// entry and storage items to CDFput2 with their arguments unread.
CDFstatus CDFput1(ArgCursor *cursor, CurrentState *cur);
// The second half: the file as a whole, attributes, entries, variable compression and
// sparseness. IT_CDF_LEAPSEC_DATE is handed back unread (legacy files keep no date).
CDFstatus CDFput2(ArgCursor *cursor, CurrentState *cur);

}  // namespace cdf
