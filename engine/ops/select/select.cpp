// FN_SELECT of the current generation: the handler of select_items.h over the
// current generation's lookups and records.
#include "engine/ops/select/select_items.h"

#include "engine/vars/var_generation.h"

namespace cdf {

CDFstatus CDFsel64(ArgCursor *cursor, CurrentState *cur) {
  return SelectItems<Generation<rec::Gen64>>::Handle(cursor, cur);
}

}  // namespace cdf
