// The legacy generation's FN_GET handler: the shared get items over the legacy
// record layout, with the few items a legacy file answers in its own way.
#pragma once

#include "cdf.h"
#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

// FN_GET on a legacy CDF, one item per call (never IT_FILE_COMPRESSION_INFO).
CDFstatus CDFget(ArgCursor *cursor, CurrentState *cur);

}  // namespace cdf
