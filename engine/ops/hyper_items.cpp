// The hyper-data items of the get and put handlers: the variable rule, the check of the
// selection against the variable, the preparation of the value access, then the hyper
// read or write of the variable's selection.
#include "engine/ops/hyper_items.h"

#include "engine/ops/get_internal.h"
#include "engine/ops/get_ops64.h"
#include "engine/ops/get_values_impl.h"
#include "engine/ops/put_internal.h"
#include "engine/ops/value_items.h"
#include "engine/vars/hyper.h"
#include "engine/vars/hyper_impl.h"

namespace cdf {
namespace {

using namespace values_items;

// The variable of a hyper item with its Var built, and its checked selection. A
// refusal is returned as it is (nothing moved); a failed set-up takes the CDF down.
CDFstatus HyperTarget(OpenCDF *cdf, bool zItem, Var **var, const HyperSelection **sel) {
  if (!zItem && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
  if ((zItem || cdf->zMode != 0 ? cdf->curZvarNum : cdf->curRvarNum) < 0) return NO_VAR_SELECTED;
  if (CDFstatus s = InitCurrentVar64(cdf, zItem ? 1 : 0, var); s != CDF_OK) return AbortAfter(cdf, s);
  *sel = &SelectionOf(cdf, *var, zItem);
  vars::HyperPlan plan;
  return vars::PlanHyper(*var, *sel, cdf->rowMajor != 0, &plan);
}

}  // namespace

namespace get {

CDFstatus HyperDataItem(OpenCDF *cdf, long item, long *w) {
  return ValueItems<Ops64>::HyperData(cdf, item == IT_ZVAR_HYPERDATA, Out<void>(w[0]));
}

}  // namespace get

namespace put {

CDFstatus HyperDataItem(OpenCDF *cdf, long item, const long *w) {
  const bool zItem = item == IT_ZVAR_HYPERDATA;
  Var *var = nullptr;
  const HyperSelection *sel = nullptr;
  if (CDFstatus s = HyperTarget(cdf, zItem, &var, &sel); s != CDF_OK) return s;
  if (sel->recordCount == 0) return CDF_OK;  // nothing selected: the file stays as it is
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  if (CDFstatus s = TT2000Header(cdf, var); s != CDF_OK) return s;
  CDFstatus merged = CDF_OK;  // the preparation's notes come first
  if (!sX(Prepare(cdf, var, zItem), &merged)) return merged;
  const CDFstatus s = HyperWrite64(cdf, var, sel, In<const void>(w[0]));
  if (IsError(s)) return Finish(cdf, s);
  Stamp(cdf, var);
  sX(s, &merged);
  return merged;
}

}  // namespace put
}  // namespace cdf
