// The close handler written once for both generations, over the generation's
// description: writing back the variables, taking the CDF down, the read-only state,
// the paged-file family and the variable files are the generation's.
#pragma once

#include "engine/ops/dispatch/cdflib.h"
#include "engine/state/generation_table.h"

namespace cdf {

// FN_CLOSE: IT_CDF, IT_CDF_WITH_STATS, IT_RVAR and IT_ZVAR over the given generation;
// other items are handed back.
CDFstatus CloseItems(ArgCursor *cursor, CurrentState *cur, const GenerationTable &generation);

}  // namespace cdf
