// FN_SELECT and FN_CONFIRM of the legacy generation, as far as they are built: the
// same current-CDF select and read-only confirm as the current generation's, which
// the legacy GDR, ADR and AEDR readers reach re-entrantly through CDFlib.
#include "engine/ops/select_cdf.h"
#include "legacy/records_select.h"

namespace cdf {

CDFstatus CDFsel(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item == IT_CDF) return SelectCdfItem(cursor, cur);
  return NotBuilt(cursor, FN_SELECT);
}

CDFstatus CDFcon(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item == IT_CDF_READ_ONLY_MODE) return ConfirmReadOnlyModeItem(cursor, cur);
  return NotBuilt(cursor, FN_CONFIRM);
}

}  // namespace cdf
