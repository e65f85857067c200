// The members of the current generation's description (engine/vars/var_generation.h)
// that act through the handlers: the take-down, write access, the second half of put,
// the get handler's value items and what a new file's failed create undoes.
#include "engine/vars/var_generation.h"

#include "engine/ops/close/abort_access.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/get/get_internal.h"
#include "engine/ops/get/hyper_items.h"
#include "engine/ops/put/put_internal.h"

namespace cdf {

using Current = Generation<rec::Gen64>;

void Current::Abort(OpenCDF *cdf) { AbortAccess64(cdf, 1, 0); }

CDFstatus Current::AbortAfter(OpenCDF *cdf, CDFstatus failure) { return cdf::AbortAfter(cdf, failure); }

CDFstatus Current::SecondHalf(ArgCursor *cursor, CurrentState *cur) { return CDFput2_64(cursor, cur); }

int Current::WriteAccess(OpenCDF *cdf, int forDeletion, CDFstatus *status) {
  return WriteAccess64(cdf, forDeletion, status);
}

bool Current::TT2000Header(OpenCDF *cdf, CDFstatus *status) { return UpdateTT2000header(cdf, status) != 0; }

CDFstatus Current::ValueItem(OpenCDF *cdf, long item, long *w) { return get::ValueItem(cdf, item, w); }

CDFstatus Current::HyperDataItem(OpenCDF *cdf, long item, long *w) { return get::HyperDataItem(cdf, item, w); }

void Current::DiscardNewCdf(OpenCDF *cdf) {
  V_delete64(cdf->workFile, nullptr);
  cdf->cdfFile = cdf->workFile = nullptr;
  FreeCDFid(cdf, 0);
}

void Current::CountOpen(OpenCDF *cdf) { CountOpenCDF(cdf); }

}  // namespace cdf
