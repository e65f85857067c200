// The current state of the process: the CDF that CDFlib's items act on and the status
// whose text is asked for. Every call and handler of both generations shares it, and the
// record readers read the current CDF's read-only mode from it.
#pragma once

#include "cdf.h"
#include "engine/state/open_cdf.h"

namespace cdf {

// The process-wide state every call and handler of both generations shares.
struct CurrentState {
  OpenCDF *cdf = nullptr;  // the CDF items act on; null: none current
  CDFstatus status = -1;   // the code whose text IT_STATUS_TEXT gives (FN_SELECT IT_STATUS)
};

// The one current state of the process (no lock: one request at a time).
extern CurrentState Cur;

// The common check of handlers that act on the current CDF: NO_CDF_SELECTED when none
// is current, NO_MORE_ACCESS when it was aborted, else CDF_OK.
inline CDFstatus CheckCurrentCdf(const CurrentState *cur) {
  if (cur->cdf == nullptr) return NO_CDF_SELECTED;
  if (cur->cdf->magic == OPENCDF_MAGIC_ABORTED) return NO_MORE_ACCESS;
  return CDF_OK;
}

// The read-only mode of the current CDF (the answer of FN_CONFIRM
// IT_CDF_READ_ONLY_MODE): READONLY_MODE_ON or READONLY_MODE_OFF into *mode, or the
// status of CheckCurrentCdf with *mode unchanged.
inline CDFstatus CurrentReadOnlyMode(const CurrentState *cur, long *mode) {
  if (CDFstatus status = CheckCurrentCdf(cur); status != CDF_OK) return status;
  *mode = cur->cdf->readOnlyMode ? READONLY_MODE_ON : READONLY_MODE_OFF;
  return CDF_OK;
}

}  // namespace cdf
