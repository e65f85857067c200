// FN_SELECT and FN_CONFIRM of the legacy generation: the engine's select and confirm
// handlers (engine/ops/select/select_items.h, confirm_items.h) over the legacy lookups,
// records and paged-file family (legacy/generation.h).
#include "legacy/records_select.h"

#include "engine/ops/select/confirm_items.h"
#include "engine/ops/select/select_items.h"
#include "legacy/generation.h"

namespace cdf {

using Legacy = Generation<rec::Gen32>;

CDFstatus CDFsel(ArgCursor *cursor, CurrentState *cur) { return SelectItems<Legacy>::Handle(cursor, cur); }
CDFstatus CDFcon(ArgCursor *cursor, CurrentState *cur) { return ConfirmItems<Legacy>::Handle(cursor, cur); }

}  // namespace cdf
