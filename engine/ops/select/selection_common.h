// The prologue shared by the select, confirm and close handlers of the current
// generation.
#pragma once

#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

// NO_CDF_SELECTED without a current CDF, NO_MORE_ACCESS for an aborted one, and
// ILLEGAL_IN_zMODE for an rVariable or rEntry item (rOnly) while zMode is 1 or 2.
inline CDFstatus Prologue(const CurrentState *cur, bool rOnly) {
  if (cur->cdf == nullptr) return NO_CDF_SELECTED;
  if (cur->cdf->magic != OPENCDF_MAGIC_VALID) return NO_MORE_ACCESS;
  if (rOnly && cur->cdf->zMode != 0) return ILLEGAL_IN_zMODE;
  return CDF_OK;
}

}  // namespace cdf
