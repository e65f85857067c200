// The get items that read variable values (one value, the sequential value, a hyper
// selection, one full record of each listed variable), written once for both file
// generations over the generation's description (Generation<G>) with the value and
// hyper reads of that generation, and the shared variable set-up and value access.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "core/status.h"
#include "engine/ops/get/get_internal.h"
#include "engine/ops/dispatch/value_items.h"
#include "engine/vars/hyper_impl.h"
#include "engine/vars/lookups.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"

namespace cdf::get {

template <class Ops>
struct ValueItems {
  using G = typename Ops::Gen;

  static CDFstatus Abort(OpenCDF *cdf, CDFstatus failure) {
    Ops::Abort(cdf);
    return failure;
  }
  // An item's status: a failure below the handler takes the CDF down; refusals and
  // warnings are returned as they are.
  static CDFstatus Finish(OpenCDF *cdf, CDFstatus s) {
    return IsError(s) && !values_items::IsRefusal(s) ? Abort(cdf, s) : s;
  }
  // Prepares a value access; a failure that must take the CDF down does.
  static CDFstatus Prepare(OpenCDF *cdf, Var *var, bool zItem) {
    bool abort = false;
    const CDFstatus s = vars::PrepareValueAccessOf<G>(cdf, var, zItem ? 1 : 0, &abort);
    return abort ? Abort(cdf, s) : s;
  }
  // The variable of one listed number, its Var built: NO_SUCH_VAR (no abort), or a
  // failure of the set-up (*abort set).
  static CDFstatus ListedVar(OpenCDF *cdf, long number, bool zItem, Var **var, bool *abort) {
    *abort = false;
    std::int32_t listNum = -1;
    int isZ = 0;
    if (number < 0 || number > INT32_MAX) return NO_SUCH_VAR;
    if (CDFstatus s = VarIdentity(cdf, static_cast<std::int32_t>(number), zItem ? 1 : 0, &listNum, &isZ, var);
        s != CDF_OK)
      return s;
    if (*var != nullptr) return CDF_OK;
    const CDFstatus s = vars::InitVarOf<G>(cdf, listNum, isZ, var);
    *abort = s != CDF_OK;
    return s;
  }

  // The first pass of a record-data item, before any value moves: every listed
  // variable found and built, its record not negative, and check(var) of the item.
  template <class Check>
  static CDFstatus CheckList(OpenCDF *cdf, bool zItem, long count, const long *numbers, Check check) {
    for (long i = 0; i < count; ++i) {
      Var *var = nullptr;
      bool abort = false;
      const CDFstatus s = ListedVar(cdf, numbers[i], zItem, &var, &abort);
      if (s != CDF_OK) return abort ? Abort(cdf, s) : s;
      if (values_items::ListedRecord(cdf, var, zItem) < 0) return BAD_REC_NUM;
      if (CDFstatus c = check(var); c != CDF_OK) return c;
    }
    return CDF_OK;
  }

  // The second pass of a record-data item: for each listed variable in list order, its
  // value access prepared, then move(var, record, at) moves its whole record at the
  // buffer's position, which then advances by the record.
  template <class Byte, class Move>
  static CDFstatus EachListedRecord(OpenCDF *cdf, bool zItem, long count, const long *numbers, Byte *buffer,
                                    Move move) {
    CDFstatus merged = CDF_OK;
    for (long i = 0; i < count; ++i) {
      Var *var = nullptr;
      bool abort = false;
      if (CDFstatus s = ListedVar(cdf, numbers[i], zItem, &var, &abort); s != CDF_OK)
        return abort ? Abort(cdf, s) : s;
      if (!sX(Prepare(cdf, var, zItem), &merged)) return merged;
      const CDFstatus s = move(var, values_items::ListedRecord(cdf, var, zItem), buffer);
      if (!sX(s, &merged)) return Finish(cdf, s);
      values_items::Stamp(cdf, var);
      buffer += var->bytesPerStoredRecord;
    }
    return merged;
  }

  // IT_RVARS_RECORD_DATA and IT_ZVARS_RECORD_DATA: the list is checked whole before any
  // value is read.
  static CDFstatus RecordData(OpenCDF *cdf, bool zItem, long count, const long *numbers, unsigned char *buffer) {
    using values_items::ListedRecord;
    if (!zItem && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
    if (count < 1 || count > values_items::kMaxListed) return BAD_NUM_VARS;
    if (CDFstatus s = CheckList(cdf, zItem, count, numbers, [](const Var *) { return CDF_OK; }); s != CDF_OK)
      return s;
    return EachListedRecord(cdf, zItem, count, numbers, buffer, [cdf](Var *var, std::int32_t record, void *at) {
      return Ops::ReadVarValues(cdf, var, record, 0, var->valuesPerStoredRecord, at);
    });
  }

  // The current variable of a value item, its Var built.
  static CDFstatus Target(OpenCDF *cdf, bool zItem, Var **var) {
    if (!zItem && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
    if ((zItem || cdf->zMode != 0 ? cdf->curZvarNum : cdf->curRvarNum) < 0) return NO_VAR_SELECTED;
    if (CDFstatus s = vars::InitCurrentVarOf<G>(cdf, zItem ? 1 : 0, var); s != CDF_OK) return Abort(cdf, s);
    return CDF_OK;
  }

  // IT_RVAR_VALUE / IT_ZVAR_VALUE and IT_RVAR_SEQ_VALUE / IT_ZVAR_SEQ_VALUE.
  static CDFstatus OneValue(OpenCDF *cdf, bool zItem, bool sequential, void *buffer) {
    Var *var = nullptr;
    if (CDFstatus s = Target(cdf, zItem, &var); s != CDF_OK) return s;
    std::int32_t record = 0, offset = 0;
    auto &seq = Ops::RefSeqValueOffset(*var);
    if (sequential) {
      const std::int64_t perRecord = var->valuesPerStoredRecord > 0 ? var->valuesPerStoredRecord : 1;
      const std::int64_t at = std::int64_t{seq} / perRecord;
      if (var->maxRecord < at) return END_OF_VAR;
      record = static_cast<std::int32_t>(at);
      offset = static_cast<std::int32_t>(std::int64_t{seq} % perRecord * var->valueBytes);
    } else if (CDFstatus s = values_items::OneValuePosition(cdf, var, zItem, &record, &offset); s != CDF_OK) {
      return s;
    }
    if (record < 0) return BAD_REC_NUM;
    CDFstatus merged = CDF_OK;  // the preparation's notes come first
    if (!sX(Prepare(cdf, var, zItem), &merged)) return merged;
    const CDFstatus s = Ops::ReadVarValues(cdf, var, record, offset, 1, buffer);
    if (IsError(s)) return Finish(cdf, s);
    values_items::Stamp(cdf, var);
    if (sequential) ++seq;
    sX(s, &merged);
    return merged;
  }

  // IT_RVAR_HYPERDATA and IT_ZVAR_HYPERDATA: the selection is checked against the variable
  // before anything is read.
  static CDFstatus HyperData(OpenCDF *cdf, bool zItem, void *buffer) {
    Var *var = nullptr;
    if (CDFstatus s = Target(cdf, zItem, &var); s != CDF_OK) return s;
    const HyperSelection *sel = &values_items::SelectionOf(cdf, var, zItem);
    vars::HyperPlan plan;
    if (CDFstatus s = vars::PlanHyper(var, sel, cdf->rowMajor != 0, &plan); s != CDF_OK) return s;
    if (sel->recordCount == 0) return CDF_OK;  // nothing selected, nothing read
    CDFstatus merged = CDF_OK;
    if (!sX(Prepare(cdf, var, zItem), &merged)) return merged;
    const CDFstatus s = Ops::HyperRead(cdf, var, sel, buffer);
    if (IsError(s)) return Finish(cdf, s);
    values_items::Stamp(cdf, var);
    sX(s, &merged);
    return merged;
  }

  static CDFstatus Item(OpenCDF *cdf, long item, long *w) {
    switch (item) {
      case IT_RVARS_RECORD_DATA:
      case IT_ZVARS_RECORD_DATA:
        return RecordData(cdf, item == IT_ZVARS_RECORD_DATA, w[0], Out<const long>(w[1]), Out<unsigned char>(w[2]));
      case IT_RVAR_VALUE:
      case IT_ZVAR_VALUE:
        return OneValue(cdf, item == IT_ZVAR_VALUE, false, Out<void>(w[0]));
      case IT_RVAR_SEQ_VALUE:
      case IT_ZVAR_SEQ_VALUE:
        return OneValue(cdf, item == IT_ZVAR_SEQ_VALUE, true, Out<void>(w[0]));
      case IT_RVAR_HYPERDATA:
      case IT_ZVAR_HYPERDATA:
        return HyperData(cdf, item == IT_ZVAR_HYPERDATA, Out<void>(w[0]));
      default:
        return UNSUPPORTED_OPERATION;
    }
  }
};

}  // namespace cdf::get
