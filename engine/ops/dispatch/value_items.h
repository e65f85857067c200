// What the get and put handlers' value items share: where one value of the current
// variable lies, the variables of a record-data list, and which failures of the values
// layer are refusals (returned as they are) rather than failures that take the CDF down.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/ops/close/abort_access.h"
#include "core/status.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/values.h"
#include "engine/state/var.h"
#include "engine/vars/var_setup.h"

namespace cdf::values_items {

// Most variables one record-data item may list before its buffer could not hold them.
constexpr long kMaxListed = 1L << 24;

// A refusal of the values layer: the request, not the file, is wrong.
inline bool IsRefusal(CDFstatus s) { return s == BAD_REC_NUM || s == BAD_DIM_INDEX; }

// An item's status: a failure below the handler takes the CDF down; refusals and
// warnings are returned as they are.
inline CDFstatus Finish(OpenCDF *cdf, CDFstatus s) { return IsError(s) && !IsRefusal(s) ? AbortAfter(cdf, s) : s; }

// The selection a value item uses: the variable's own for zVariable items and in
// zMode 1 and 2, else the rVariables' shared one.
inline const HyperSelection &SelectionOf(const OpenCDF *cdf, const Var *var, bool zItem) {
  return zItem || cdf->zMode != 0 ? var->hyperSel : cdf->rVarsHyperSel;
}

// The record and byte offset of the value the selection's indices name; BAD_DIM_INDEX
// when the offset does not fit a record.
inline CDFstatus OneValuePosition(const OpenCDF *cdf, const Var *var, bool zItem, std::int32_t *record,
                                  std::int32_t *offset) {
  const HyperSelection &sel = SelectionOf(cdf, var, zItem);
  *record = var->recVariance != NOVARY ? sel.firstRecord : 0;
  std::int64_t value = 0;
  for (std::int32_t d = 0; d < var->dimCount && d < kMaxDims; ++d)
    if (var->dimVariances[d] != NOVARY) value += std::int64_t{sel.dimIndices[d]} * var->dimValueStrides[d];
  const std::int64_t bytes = value * var->valueBytes;
  if (bytes < 0 || bytes > var->bytesPerStoredRecord) return BAD_DIM_INDEX;
  *offset = static_cast<std::int32_t>(bytes);
  return CDF_OK;
}

// The leap-second date of the GDR is brought up to date before TT2000 values go in.
inline CDFstatus TT2000Header(OpenCDF *cdf, const Var *var) {
  if (var->dataType != CDF_TIME_TT2000) return CDF_OK;
  CDFstatus status = CDF_OK;
  if (!UpdateTT2000header(cdf, &status)) return IsError(status) ? status : CDF_INTERNAL_ERROR;
  return CDF_OK;
}

// After a successful access: the variable was used now.
inline void Stamp(OpenCDF *cdf, Var *var) { var->accessStamp = cdf->accessClock++; }

// The record one listed variable contributes: record 0 when it does not vary by record.
inline std::int32_t ListedRecord(const OpenCDF *cdf, const Var *var, bool zItem) {
  if (var->recVariance == NOVARY) return 0;
  return zItem ? var->hyperSel.firstRecord : cdf->rVarsHyperSel.firstRecord;
}

// Prepares a value access; a failure that must take the CDF down does.
inline CDFstatus Prepare(OpenCDF *cdf, Var *var, bool zItem) {
  bool abort = false;
  const CDFstatus s = PrepareValueAccess64(cdf, var, zItem ? 1 : 0, &abort);
  return abort ? AbortAfter(cdf, s) : s;
}

}  // namespace cdf::values_items
