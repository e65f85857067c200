// The put items that write variable values (one value, the sequential value, a hyper
// selection, one full record of each listed variable), written once for both file
// generations over the generation's description (Generation<G>:
// engine/vars/var_generation.h, legacy/generation.h). The helpers they share with the
// value reads (the variable rule, the preparation of a value access, the list check)
// are those of engine/ops/get/get_values_impl.h.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "core/status.h"
#include "engine/ops/get/get_values_impl.h"
#include "engine/ops/put/put_frame.h"
#include "engine/ops/dispatch/value_items.h"
#include "engine/vars/hyper_impl.h"

namespace cdf::put {

template <class Ops>
struct ValueWrites : get::ValueItems<Ops> {
  using Base = get::ValueItems<Ops>;
  using Base::Abort;
  using Base::Finish;
  using Base::ListedVar;
  using Base::Prepare;
  using Base::Target;

  static CDFstatus GainWriteAccess(OpenCDF *cdf) { return Frame<Ops>::GainWriteAccess(cdf); }

  static CDFstatus TT2000Header(OpenCDF *cdf, const Var *var) {
    if (var->dataType != CDF_TIME_TT2000) return CDF_OK;
    CDFstatus status = CDF_OK;
    if (!Ops::TT2000Header(cdf, &status)) return IsError(status) ? status : CDF_INTERNAL_ERROR;
    return CDF_OK;
  }

  // After a successful value write: the generation's own step (a legacy compressed
  // variable writes its staged block back at once), then the access stamp.
  static CDFstatus AfterWrite(OpenCDF *cdf, Var *var, CDFstatus written) {
    CDFstatus merged = written;
    if (CDFstatus s = Ops::AfterValueWrite(cdf, var); !sX(s, &merged)) return Finish(cdf, s);
    values_items::Stamp(cdf, var);
    return merged;
  }

  // IT_RVARS_RECORD_DATA and IT_ZVARS_RECORD_DATA: the list is checked whole before any
  // value is written.
  static CDFstatus RecordData(OpenCDF *cdf, bool zItem, long count, const long *numbers,
                              const unsigned char *buffer) {
    if (!zItem && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
    if (count < 1 || count > values_items::kMaxListed) return BAD_NUM_VARS;
    if (numbers == nullptr || buffer == nullptr) return BAD_ARGUMENT;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    auto header = [cdf](const Var *var) { return TT2000Header(cdf, var); };
    if (CDFstatus s = Base::CheckList(cdf, zItem, count, numbers, header); s != CDF_OK) return s;
    // A legacy compressed variable writes its block back after its record.
    return Base::EachListedRecord(cdf, zItem, count, numbers, buffer,
                                  [cdf](Var *var, std::int32_t record, const unsigned char *at) {
                                    const CDFstatus s =
                                        Ops::WriteVarValues(cdf, var, record, 0, var->valuesPerStoredRecord, at);
                                    if (IsError(s)) return s;
                                    // The write's warning and the write-back's note merge.
                                    CDFstatus merged = s;
                                    sX(Ops::AfterValueWrite(cdf, var), &merged);
                                    return merged;
                                  });
  }

  // IT_RVAR_VALUE / IT_ZVAR_VALUE and IT_RVAR_SEQ_VALUE / IT_ZVAR_SEQ_VALUE.
  static CDFstatus OneValue(OpenCDF *cdf, bool zItem, bool sequential, const void *buffer) {
    Var *var = nullptr;
    if (CDFstatus s = Target(cdf, zItem, &var); s != CDF_OK) return s;
    if (buffer == nullptr) return BAD_ARGUMENT;
    std::int32_t record = 0, offset = 0;
    auto &seq = Ops::RefSeqValueOffset(*var);
    if (sequential) {
      const std::int64_t perRecord = var->valuesPerStoredRecord > 0 ? var->valuesPerStoredRecord : 1;
      const std::int64_t at = std::int64_t{seq} / perRecord;
      if (var->recVariance == NOVARY && at >= 1) return END_OF_VAR;
      if (at > INT32_MAX) return BAD_REC_NUM;
      record = static_cast<std::int32_t>(at);
      offset = static_cast<std::int32_t>(std::int64_t{seq} % perRecord * var->valueBytes);
    } else if (CDFstatus s = values_items::OneValuePosition(cdf, var, zItem, &record, &offset); s != CDF_OK) {
      return s;
    }
    // A negative record (the record selection is not range-tested) is refused before
    // the file is touched.
    if (record < 0) return BAD_REC_NUM;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    if (CDFstatus s = TT2000Header(cdf, var); s != CDF_OK) return s;
    CDFstatus merged = CDF_OK;  // the preparation's notes come first
    if (!sX(Prepare(cdf, var, zItem), &merged)) return merged;
    const CDFstatus s = Ops::WriteVarValues(cdf, var, record, offset, 1, buffer);
    if (IsError(s)) return Finish(cdf, s);
    const CDFstatus done = AfterWrite(cdf, var, s);
    if (!IsError(done) && sequential) ++seq;
    sX(done, &merged);
    return merged;
  }

  // IT_RVAR_HYPERDATA and IT_ZVAR_HYPERDATA: the selection is checked against the variable
  // before anything is written.
  static CDFstatus HyperData(OpenCDF *cdf, bool zItem, const void *buffer) {
    Var *var = nullptr;
    if (CDFstatus s = Target(cdf, zItem, &var); s != CDF_OK) return s;
    const HyperSelection *sel = &values_items::SelectionOf(cdf, var, zItem);
    vars::HyperPlan plan;
    if (CDFstatus s = vars::PlanHyper(var, sel, cdf->rowMajor != 0, &plan); s != CDF_OK) return s;
    if (sel->recordCount == 0) return CDF_OK;  // nothing selected: the file stays as it is
    if (buffer == nullptr) return BAD_ARGUMENT;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    if (CDFstatus s = TT2000Header(cdf, var); s != CDF_OK) return s;
    CDFstatus merged = CDF_OK;
    if (!sX(Prepare(cdf, var, zItem), &merged)) return merged;
    const CDFstatus s = Ops::HyperWrite(cdf, var, sel, buffer);
    if (IsError(s)) return Finish(cdf, s);
    sX(AfterWrite(cdf, var, s), &merged);
    return merged;
  }

  static bool Serves(long item) {
    switch (item) {
      case IT_RVARS_RECORD_DATA: case IT_ZVARS_RECORD_DATA: case IT_RVAR_VALUE: case IT_ZVAR_VALUE:
      case IT_RVAR_SEQ_VALUE: case IT_ZVAR_SEQ_VALUE: case IT_RVAR_HYPERDATA: case IT_ZVAR_HYPERDATA:
        return true;
      default:
        return false;
    }
  }

  static CDFstatus Item(OpenCDF *cdf, long item, const long *w) {
    switch (item) {
      case IT_RVARS_RECORD_DATA:
      case IT_ZVARS_RECORD_DATA:
        return RecordData(cdf, item == IT_ZVARS_RECORD_DATA, w[0], get::Out<const long>(w[1]),
                          get::Out<const unsigned char>(w[2]));
      case IT_RVAR_VALUE:
      case IT_ZVAR_VALUE:
        return OneValue(cdf, item == IT_ZVAR_VALUE, false, get::Out<const void>(w[0]));
      case IT_RVAR_SEQ_VALUE:
      case IT_ZVAR_SEQ_VALUE:
        return OneValue(cdf, item == IT_ZVAR_SEQ_VALUE, true, get::Out<const void>(w[0]));
      case IT_RVAR_HYPERDATA:
      case IT_ZVAR_HYPERDATA:
        return HyperData(cdf, item == IT_ZVAR_HYPERDATA, get::Out<const void>(w[0]));
      default:
        return CDF_INTERNAL_ERROR;
    }
  }
};

}  // namespace cdf::put
