// The routines of the lower layers that create, open, close, save, select and confirm
// call, gathered in one namespace.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/ops/close/abort_access.h"
#include "engine/records/free_space.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/record_search.h"
#include "engine/vars/shared_var.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"

namespace cdf {
struct OpenCDF;
struct Var;
}  // namespace cdf

namespace cdf::lifecycle_pending {

// Writes back the staged block of a compressed or sparse-records variable.
using cdf::FlushStage64;

}  // namespace cdf::lifecycle_pending
