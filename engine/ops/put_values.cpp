// The value items of the current-generation put handler: one value, the sequential
// value, and one full record of each listed variable.
#include "engine/ops/put_internal.h"
#include "engine/ops/value_items.h"
#include "engine/vars/var.h"

namespace cdf::put {
namespace {

using namespace values_items;

// Items 28 and 56.
CDFstatus RecordData(OpenCDF *cdf, bool zItem, long count, const long *numbers, const unsigned char *buffer) {
  if (!zItem && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
  if (count < 1 || count > kMaxListed) return BAD_NUM_VARS;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  // The whole list is checked before any value is written: each number must name a variable and
  // each variable must have a record number of 0 or more. Without this pass, a bad number at the
  // end of the list would be found only after the variables before it had been written.
  for (long i = 0; i < count; ++i) {
    Var *var = nullptr;
    bool abort = false;
    if (CDFstatus s = ListedVar(cdf, numbers[i], zItem, &var, &abort); s != CDF_OK)
      return abort ? AbortAfter(cdf, s) : s;
    if (ListedRecord(cdf, var, zItem) < 0) return BAD_REC_NUM;
    if (CDFstatus s = TT2000Header(cdf, var); s != CDF_OK) return s;
  }
  CDFstatus merged = CDF_OK;
  for (long i = 0; i < count; ++i) {
    Var *var = nullptr;
    bool abort = false;
    if (CDFstatus s = ListedVar(cdf, numbers[i], zItem, &var, &abort); s != CDF_OK)
      return abort ? AbortAfter(cdf, s) : s;
    if (!sX(Prepare(cdf, var, zItem), &merged)) return merged;
    // Starting at byte 0 and writing valuesPerStoredRecord values covers the variable's whole
    // stored record.
    const CDFstatus s =
        WriteVarValues64(cdf, var, ListedRecord(cdf, var, zItem), 0, var->valuesPerStoredRecord, buffer);
    // A warning is folded into merged and the loop goes on. An error ends the call at this
    // variable, and the records written for those before it stay written.
    if (!sX(s, &merged)) return Finish(cdf, s);
    Stamp(cdf, var);
    // The caller packs the records back to back in list order. If the first variable's stored
    // record takes 40 bytes, the second one's values begin at buffer + 40.
    buffer += var->bytesPerStoredRecord;
  }
  return merged;
}

// Items 42/66 and 44/68.
CDFstatus OneValue(OpenCDF *cdf, bool zItem, bool sequential, const void *buffer) {
  if (!zItem && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
  if ((zItem || cdf->zMode != 0 ? cdf->curZvarNum : cdf->curRvarNum) < 0) return NO_VAR_SELECTED;
  Var *var = nullptr;
  if (CDFstatus s = InitCurrentVar64(cdf, zItem ? 1 : 0, &var); s != CDF_OK) return AbortAfter(cdf, s);
  std::int32_t record = 0, offset = 0;
  if (sequential) {
    // The count is a divisor below, so it is kept at 1 or more.
    const std::int64_t perRecord = var->valuesPerStoredRecord > 0 ? var->valuesPerStoredRecord : 1;
    // The sequential position counts values over all records. With 12 values of 4 bytes per
    // record, position 30 is record 2 (30 / 12), value 6 (30 % 12), so the write starts at byte 24
    // of that record.
    const std::int64_t at = var->seqValueOffset64 / perRecord;
    // A variable that does not vary by record has record 0 alone, so a position past its last
    // value is the end of the variable.
    if (var->recVariance == NOVARY && at >= 1) return END_OF_VAR;
    // This must come before the cast, which would otherwise cut a large record number down to a
    // wrong one.
    if (at > INT32_MAX) return BAD_REC_NUM;
    record = static_cast<std::int32_t>(at);
    offset = static_cast<std::int32_t>(var->seqValueOffset64 % perRecord * var->valueBytes);
  } else if (CDFstatus s = OneValuePosition(cdf, var, zItem, &record, &offset); s != CDF_OK) {
    return s;
  }
  // A negative record (IT_ZVARS_REC_NUMBER does not range-test) is refused before the
  // file is touched.
  if (record < 0) return BAD_REC_NUM;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  if (CDFstatus s = TT2000Header(cdf, var); s != CDF_OK) return s;
  CDFstatus merged = CDF_OK;  // the preparation's notes come first
  if (!sX(Prepare(cdf, var, zItem), &merged)) return merged;
  const CDFstatus s = WriteVarValues64(cdf, var, record, offset, 1, buffer);
  // Leaving here skips the position step below, so a failed sequential write leaves the position
  // on the same value.
  if (IsError(s)) return Finish(cdf, s);
  Stamp(cdf, var);
  if (sequential) ++var->seqValueOffset64;
  sX(s, &merged);
  return merged;
}

}  // namespace

// This list and the switch in ValueItem must name the same items: one added only here would end in
// UNSUPPORTED_OPERATION.
bool IsValueItem(long item) {
  switch (item) {
    case IT_RVARS_RECORD_DATA: case IT_ZVARS_RECORD_DATA: case IT_RVAR_VALUE: case IT_ZVAR_VALUE:
    case IT_RVAR_SEQ_VALUE: case IT_ZVAR_SEQ_VALUE:
      return true;
    default:
      return false;
  }
}

// The record items use three words (count, variable numbers, buffer) and the single-value items
// one (buffer).
CDFstatus ValueItem(OpenCDF *cdf, long item, const long *w) {
  switch (item) {
    case IT_RVARS_RECORD_DATA:
    case IT_ZVARS_RECORD_DATA:
      return RecordData(cdf, item == IT_ZVARS_RECORD_DATA, w[0], In<const long>(w[1]), In<const unsigned char>(w[2]));
    case IT_RVAR_VALUE:
    case IT_ZVAR_VALUE:
      return OneValue(cdf, item == IT_ZVAR_VALUE, false, In<const void>(w[0]));
    case IT_RVAR_SEQ_VALUE:
    case IT_ZVAR_SEQ_VALUE:
      return OneValue(cdf, item == IT_ZVAR_SEQ_VALUE, true, In<const void>(w[0]));
    default:
      return UNSUPPORTED_OPERATION;
  }
}

}  // namespace cdf::put
