// FN_DELETE of the legacy generation: the whole CDF here; the current variable,
// attribute and entry and a record range through the items both generations share
// (engine/ops/delete/delete_items.h) over the legacy routines.
#include "legacy/delete.h"

#include "core/status.h"
#include "engine/ops/delete/delete_items.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "legacy/free_space.h"
#include "legacy/generation.h"
#include "legacy/lifecycle.h"
#include "legacy/record_deletion.h"
#include "legacy/vars.h"
#include "legacy/write_access.h"

namespace cdf {

using Legacy = Generation<rec::Gen32>;
namespace {

CDFstatus DeleteCdf(OpenCDF *cdf, CurrentState *cur) {
  CDFstatus status = CDF_OK;
  if (!WriteAccess(cdf, 1, &status)) {
    if (cdf->magic != OPENCDF_MAGIC_VALID) KillAbortedCDF(cdf, &cur->cdf);
    return status;
  }
  sX(DeleteCDFfiles(cdf), &status);
  PagedFile **scratch[3] = {&cdf->uncompressedCopy, &cdf->stageFile, &cdf->compressScratch};
  for (PagedFile **file : scratch) {
    if (*file == nullptr) continue;
    if (cdf->workFile == *file) cdf->workFile = nullptr;
    if (V_delete(*file, nullptr) != 0) sX(SCRATCH_DELETE_ERROR, &status);
    *file = nullptr;
  }
  cdf->workFile = nullptr;
  FreeCDFid(cdf, 0);
  cur->cdf = nullptr;
  return status;
}

}  // namespace

CDFstatus CDFdel(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item == IT_CDF) {
    OpenCDF *cdf = cur->cdf;
    if (cdf == nullptr) return NO_CDF_SELECTED;
    if (cdf->magic != OPENCDF_MAGIC_VALID) return NO_MORE_ACCESS;
    return DeleteCdf(cdf, cur);
  }
  if (DeleteItems<Legacy>::Serves(cursor->item)) return DeleteItems<Legacy>::Item(cursor, cur);
  return ForeignItem(cursor);
}

}  // namespace cdf
