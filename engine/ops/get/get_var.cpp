// The variable items of the current-generation get handler that report facts: the
// dimensions and record counts, the description of the current variable, its pad
// value, compression and sparseness, and the statistics of its record index. The value
// items are in get_values.cpp, the hyper items in hyper_items.cpp.
#include "core/convert.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/get/get_internal.h"
#include "engine/vars/var_generation.h"
#include "engine/ops/get/get_var_impl.h"
#include "engine/ops/get/hyper_items.h"
#include "engine/ops/close/abort_access.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/free_space.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/lookups.h"
#include "engine/vars/record_search.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"
#include "engine/records/records64.h"

namespace cdf::get {

CDFstatus VariableItem(OpenCDF *cdf, long item, long *w) {
  return VarItems<Generation<rec::Gen64>>::Item(cdf, item, w);
}

}  // namespace cdf::get
