// The legacy generation's FN_PUT handler: the shared put handler
// (engine/ops/put/put_items_impl.h) over the legacy description, whose differences are
// gathered in legacy/generation.h.
#include "legacy/put.h"

#include "engine/ops/put/put_items_impl.h"
#include "legacy/generation.h"

namespace cdf {

using Legacy = Generation<rec::Gen32>;

CDFstatus CDFput1(ArgCursor *cursor, CurrentState *cur) { return put::Handler<Legacy>::Put1(cursor, cur); }

CDFstatus CDFput2(ArgCursor *cursor, CurrentState *cur) { return put::Handler<Legacy>::Put2(cursor, cur); }

}  // namespace cdf
