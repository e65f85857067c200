// The routines of the lower layers that create, open, close, save, select and confirm
// call, and the one stand-in still needed (staging, which comes with the values
// layer): its callers name it through this namespace, so the swap is made here alone.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/ops/abort_access.h"
#include "engine/records/free_space.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/record_search.h"
#include "engine/vars/shared_var.h"
#include "engine/vars/var_setup.h"

namespace cdf {
struct OpenCDF;
struct Var;
}  // namespace cdf

namespace cdf::lifecycle_pending {

// Writes back the staged block of a compressed or sparse-records variable. Nothing
// is ever staged before the staging layer exists, so there is nothing to write.
inline CDFstatus FlushStage64(OpenCDF *, Var *) { return CDF_OK; }

}  // namespace cdf::lifecycle_pending
