// The legacy generation's FN_SELECT and FN_CONFIRM handlers (protocol of
// engine/ops/dispatch/cdflib.h), reached through the legacy generation's description.
#pragma once

#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

CDFstatus CDFsel(ArgCursor *cursor, CurrentState *cur);  // FN_SELECT
CDFstatus CDFcon(ArgCursor *cursor, CurrentState *cur);  // FN_CONFIRM

}  // namespace cdf
