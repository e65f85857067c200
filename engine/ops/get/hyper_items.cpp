// The hyper-data get item of the current generation (the shared value reads of
// engine/ops/get/get_values_impl.h; the put item is in engine/ops/put/put_values_impl.h).
#include "engine/ops/get/hyper_items.h"

#include "engine/ops/get/get_internal.h"
#include "engine/vars/var_generation.h"
#include "engine/ops/get/get_values_impl.h"
#include "engine/ops/put/put_internal.h"
#include "engine/ops/dispatch/value_items.h"
#include "engine/vars/hyper.h"
#include "engine/vars/hyper_impl.h"

namespace cdf {
namespace get {

CDFstatus HyperDataItem(OpenCDF *cdf, long item, long *w) {
  return ValueItems<Generation<rec::Gen64>>::HyperData(cdf, item == IT_ZVAR_HYPERDATA, Out<void>(w[0]));
}

}  // namespace get

}  // namespace cdf
