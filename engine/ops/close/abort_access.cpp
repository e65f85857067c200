// Taking a current-generation CDF down after a severe error.
#include "engine/ops/close/abort_access.h"

#include "engine/ops/open/container_ops.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/var_generation.h"
#include "engine/vars/shared_var.h"

namespace cdf {
namespace {

// Deletes a scratch stream, if any, and forgets it.
void DropScratch(PagedFile *&file) {
  if (file) V_delete64(file, nullptr);
  file = nullptr;
}

// Closes every open variable file of a multi-file CDF.
void CloseVariableFiles(OpenCDF *cdf) {
  vars::ForEachVar(cdf, [](Var *var) {
    if (var->varFile) V_close64(var->varFile, nullptr, nullptr);
    var->varFile = nullptr;
    return CDF_OK;
  });
}

}  // namespace

bool BeginAbort(OpenCDF *cdf) {
  if (cdf == nullptr || cdf->magic != OPENCDF_MAGIC_VALID || cdf->abortInProgress != 0) return false;
  cdf->abortInProgress = 1;
  return true;
}

void AbortAccess64(OpenCDF *cdf, int update, int deleteFiles) {
  if (!BeginAbort(cdf)) return;
  if (deleteFiles) {
    DeleteCDFfiles64(cdf);
    DropScratch(cdf->uncompressedCopy);
  } else {
    // With update, a writable CDF whose work file is its file or its uncompressed
    // copy first writes back its variables (the status is of no further use; a failure
    // inside is handled where it is met, see BeginAbort).
    if (update && cdf->accessMode == ACCESS_READ_WRITE &&
        (cdf->workFile == cdf->cdfFile || cdf->workFile == cdf->uncompressedCopy))
      UpdateDotCDF64(cdf);
    // A compressed CDF's file is the container of its last save, and stays exactly that.
    if (cdf->cdfFile) V_close64(cdf->cdfFile, update && DigestAtClose(cdf) ? cdf : nullptr, nullptr);
    cdf->cdfFile = nullptr;
    DropScratch(cdf->uncompressedCopy);
    CloseVariableFiles(cdf);
  }
  cdf->workFile = nullptr;
  DropScratch(cdf->stageFile);
  DropScratch(cdf->compressScratch);
  // An aborted file is no longer open: it must not keep the leap-second table frozen.
  UncountOpenCDF(cdf);
  FreeCDFid(cdf, 1);
}

}  // namespace cdf
