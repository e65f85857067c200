// FN_SELECT and FN_CONFIRM of the current generation, as far as they are built: the
// current CDF and the read-only-mode confirm. Items not built yet answer through
// NotBuilt; items the function codes do not serve are handed back.
#include "engine/ops/select_cdf.h"

#include "engine/records/record_format.h"

namespace cdf {

CDFstatus SelectCdfItem(ArgCursor *cursor, CurrentState *cur) {
  auto *cdf = cursor->Pointer<OpenCDF>();
  if (cdf == nullptr) {
    cur->cdf = nullptr;
    return CDF_OK;
  }
  if (cdf->magic != OPENCDF_MAGIC_VALID && cdf->magic != OPENCDF_MAGIC_ABORTED) return BAD_CDF_ID;
  cur->cdf = cdf;
  return CDF_OK;
}

CDFstatus ConfirmReadOnlyModeItem(ArgCursor *cursor, CurrentState *cur) {
  long *mode = cursor->Pointer<long>();
  if (cur->cdf == nullptr) return NO_CDF_SELECTED;
  if (cur->cdf->magic != OPENCDF_MAGIC_VALID) return NO_MORE_ACCESS;
  *mode = cur->cdf->readOnlyMode ? READONLY_MODE_ON : READONLY_MODE_OFF;
  return CDF_OK;
}

CDFstatus CDFsel64(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item == IT_CDF) return SelectCdfItem(cursor, cur);
  return NotBuilt(cursor, FN_SELECT);
}

CDFstatus CDFcon64(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item == IT_CDF_READ_ONLY_MODE) return ConfirmReadOnlyModeItem(cursor, cur);
  return NotBuilt(cursor, FN_CONFIRM);
}

}  // namespace cdf
