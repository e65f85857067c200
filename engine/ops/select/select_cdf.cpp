// The select item of the current CDF and the read-only-mode confirm, shared by both
// generations' select and confirm handlers (select.cpp and confirm.cpp hold the rest).
#include "engine/ops/select/select_cdf.h"

#include "engine/records/record_format.h"

namespace cdf {

CDFstatus SelectCdfItem(ArgCursor *cursor, CurrentState *cur) {
  auto *cdf = cursor->Pointer<OpenCDF>();
  if (cdf == nullptr) {
    cur->cdf = nullptr;
    return CDF_OK;
  }
  // The registry is asked first, so a released record's memory is never read.
  if (!IsLiveRecord(cdf)) return BAD_CDF_ID;
  if (cdf->magic != OPENCDF_MAGIC_VALID && cdf->magic != OPENCDF_MAGIC_ABORTED) return BAD_CDF_ID;
  cur->cdf = cdf;
  return CDF_OK;
}

CDFstatus ConfirmReadOnlyModeItem(ArgCursor *cursor, CurrentState *cur) {
  return CurrentReadOnlyMode(cur, cursor->Pointer<long>());
}

}  // namespace cdf
