// The close support of legacy CDFs: the variables brought up to date, the variable
// files closed, the files deleted, the take-down after a failure, and FN_CLOSE (the
// engine's close handler over the legacy generation).
#include "legacy/lifecycle.h"

#include "core/status.h"
#include "engine/ops/close/abort_access.h"
#include "engine/ops/close/close.h"
#include "engine/ops/open/container_ops.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/stream/paged_file.h"
#include "legacy/generation.h"  // before the shared bodies: the legacy description
#include "engine/vars/shared_var_impl.h"
#include "legacy/records.h"
#include "legacy/values.h"

namespace cdf {
namespace {

// Deletes a scratch stream, if any, and forgets it.
void DropScratch(PagedFile *&file) {
  if (file) V_delete(file, nullptr);
  file = nullptr;
}

}  // namespace

CDFstatus UpdateDotCDF(OpenCDF *cdf) {
  if (cdf == nullptr) return BAD_CDF_ID;
  return UpdateVarsOf(cdf, legacy::FlushStage, legacy::PadUnRecords);
}

CDFstatus CloseVarFiles(OpenCDF *cdf) { return CloseVarFilesOf(cdf, V_close); }

CDFstatus DeleteCDFfiles(OpenCDF *cdf) { return vars::DeleteCDFfilesOf<rec::Gen32>(cdf); }

CDFstatus DeleteEntry(OpenCDF *cdf, std::int32_t adrOffset, std::int32_t aedrOffset) {
  return vars::DeleteEntryOf<rec::Gen32>(cdf, adrOffset, aedrOffset);
}

void AbortAccess(OpenCDF *cdf, int update, int deleteFiles) {
  if (!BeginAbort(cdf)) return;  // the guard shared with AbortAccess64
  if (deleteFiles) {
    DeleteCDFfiles(cdf);
    DropScratch(cdf->uncompressedCopy);
  } else {
    if (update && cdf->accessMode == ACCESS_READ_WRITE &&
        (cdf->workFile == cdf->cdfFile || cdf->workFile == cdf->uncompressedCopy))
      UpdateDotCDF(cdf);
    if (cdf->cdfFile) V_close(cdf->cdfFile, update && DigestAtClose(cdf) ? cdf : nullptr, nullptr);
    cdf->cdfFile = nullptr;
    DropScratch(cdf->uncompressedCopy);
    CloseVarFiles(cdf);
  }
  cdf->workFile = nullptr;
  DropScratch(cdf->stageFile);
  DropScratch(cdf->compressScratch);
  FreeCDFid(cdf, 1);
}

CDFstatus CDFclo(ArgCursor *cursor, CurrentState *cur) { return CloseItems(cursor, cur, LegacyGeneration()); }

}  // namespace cdf
