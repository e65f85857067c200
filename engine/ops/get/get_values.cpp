// The value items of the current-generation get handler: one value, the sequential
// value, a hyper selection and one full record of each listed variable
// (engine/ops/get/get_values_impl.h over the current generation).
#include "engine/ops/get/get_internal.h"
#include "engine/vars/var_generation.h"
#include "engine/ops/get/get_values_impl.h"

namespace cdf::get {

CDFstatus ValueItem(OpenCDF *cdf, long item, long *w) { return ValueItems<Generation<rec::Gen64>>::Item(cdf, item, w); }

}  // namespace cdf::get
