// The current-generation FN_PUT handler: the shared handler of
// engine/ops/put/put_items_impl.h over the current description.
#include "engine/ops/put/put_internal.h"
#include "engine/ops/put/put_items_impl.h"
#include "engine/vars/var_generation.h"

namespace cdf {

using Current = Generation<rec::Gen64>;

CDFstatus CDFput2_64(ArgCursor *cursor, CurrentState *cur) { return put::Handler<Current>::Put2(cursor, cur); }

CDFstatus CDFput1_64(ArgCursor *cursor, CurrentState *cur) { return put::Handler<Current>::Put1(cursor, cur); }

}  // namespace cdf
