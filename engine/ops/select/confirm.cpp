// FN_CONFIRM of the current generation: the handler of confirm_items.h over the
// current generation's lookups and records.
#include "engine/ops/select/confirm_items.h"

#include "engine/vars/var_generation.h"

namespace cdf {

CDFstatus CDFcon64(ArgCursor *cursor, CurrentState *cur) {
  return ConfirmItems<Generation<rec::Gen64>>::Handle(cursor, cur);
}

}  // namespace cdf
