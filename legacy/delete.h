// FN_DELETE of the legacy generation.
#pragma once

#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

CDFstatus CDFdel(ArgCursor *cursor, CurrentState *cur);  // FN_DELETE

}  // namespace cdf
