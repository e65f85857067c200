// FN_DELETE of the current generation: the current CDF with all its files here; the
// current variable, attribute and entry and a record range through the items both
// generations share (engine/ops/delete/delete_items.h).
#include "core/status.h"
#include "engine/ops/close/abort_access.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/delete/delete_items.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/free_space.h"
#include "engine/records/index_io.h"
#include "engine/vars/record_deletion.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/shared_var.h"
#include "engine/state/var.h"

namespace cdf {
namespace {

// ---------------------------------------------------------------- the CDF

CDFstatus DeleteCdf(CurrentState *cur) {
  OpenCDF *cdf = cur->cdf;
  CDFstatus status = CDF_OK;
  // A refusal here leaves the CDF open and still current, since nothing has been deleted or
  // released yet.
  if (!WriteAccess64(cdf, 1, &status)) return status;
  // The result is only folded into status: a failed delete does not stop the teardown below, and
  // the caller still gets the code at the end.
  sX(DeleteCDFfiles64(cdf), &status);
  // Addresses of the fields, so the loop can null the fields themselves.
  PagedFile **scratch[3] = {&cdf->uncompressedCopy, &cdf->stageFile, &cdf->compressScratch};
  for (PagedFile **file : scratch) {
    if (*file == nullptr) continue;
    // workFile may alias a scratch file, so the alias is dropped before its stream goes.
    if (cdf->workFile == *file) cdf->workFile = nullptr;
    if (V_delete64(*file, nullptr) != 0) sX(SCRATCH_DELETE_ERROR, &status);
    *file = nullptr;
  }
  cdf->workFile = nullptr;
  UncountOpenCDF(cdf);
  // The CDF must be uncounted before this, and cur->cdf cleared after it, or the next item would
  // reach a released CDF.
  FreeCDFid(cdf, 0);
  cur->cdf = nullptr;
  return status;
}

}  // namespace

using Current = Generation<rec::Gen64>;

CDFstatus Current::WasteTree(OpenCDF *cdf, std::int64_t head) { return WasteTree_r_64(cdf, head); }
CDFstatus Current::DeleteEntry(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr) {
  return DeleteEntry64(cdf, adr, aedr);
}
// renumber arrives from DeleteRange as 1 for the two _RENUMBER items, otherwise 0.
CDFstatus Current::DeleteVarRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, int renumber) {
  return DeleteVarRecords64(cdf, var, first, last, renumber);
}

CDFstatus CDFdel64(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item == IT_CDF) {
    if (CDFstatus s = CheckCurrentCdf(cur); s != CDF_OK) return s;
    return DeleteCdf(cur);
  }
  // No CDF check here: Item makes it, for record ranges only after reading their two arguments.
  if (DeleteItems<Current>::Serves(cursor->item)) return DeleteItems<Current>::Item(cursor, cur);
  return ForeignItem(cursor);
}

}  // namespace cdf
