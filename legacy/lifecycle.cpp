// The close support of legacy CDFs: the variables brought up to date, the variable
// files closed, the files deleted, the take-down after a failure, and FN_CLOSE (the
// engine's close handler over the legacy steps).
#include "legacy/lifecycle.h"

#include "core/status.h"
#include "engine/ops/close_steps.h"
#include "engine/ops/container_ops.h"
#include "engine/ops/lifecycle.h"
#include "engine/stream/paged_file.h"
#include "legacy/var_rules.h"  // before the shared bodies: the legacy rules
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
  CDFstatus merged = CDF_OK;
  for (int z = 0; z <= 1; ++z) {
    Var **table = z ? cdf->zVarTable : cdf->rVarTable;
    const std::int32_t count = z ? cdf->zVarCount : cdf->rVarCount;
    for (std::int32_t n = 0; table != nullptr && n < count; ++n) {
      // A failure that took the CDF down freed the tables: nothing more to visit.
      if (cdf->magic != OPENCDF_MAGIC_VALID) return merged;
      Var *var = table[n];
      if (var == nullptr) continue;
      CDFstatus status = CDF_OK;
      switch (var->kind) {
        case VAR_KIND_SPARSE_RECORDS:
          status = legacy::FlushStage(cdf, var);
          if (status != CDF_OK) break;
          [[fallthrough]];
        case VAR_KIND_STANDARD:
          if (var->lastWrittenRecord < var->lastAllocatedRecord) {
            status = legacy::PadUnRecords(cdf, var, var->lastWrittenRecord + 1, var->lastAllocatedRecord);
            if (status == CDF_OK) var->lastWrittenRecord = var->lastAllocatedRecord;
          }
          break;
        case VAR_KIND_COMPRESSED:
        case VAR_KIND_SPARSE_COMPRESSED: status = legacy::FlushStage(cdf, var); break;
        case VAR_KIND_MULTI_FILE: break;
        case VAR_KIND_SPARSE_ARRAYS:
        case VAR_KIND_SPARSE_ARRAYS_RECORDS: status = UNKNOWN_SPARSENESS; break;
        default: status = CDF_INTERNAL_ERROR; break;
      }
      sX(status, &merged);
    }
  }
  return merged;
}

CDFstatus CloseVarFiles(OpenCDF *cdf) {
  if (cdf->singleFile) return CDF_OK;
  CDFstatus merged = CDF_OK;
  vars::ForEachVar(cdf, [&](Var *var) {
    if (var->varFile != nullptr && V_close(var->varFile, nullptr, nullptr) != 0) sX(VAR_CLOSE_ERROR, &merged);
    var->varFile = nullptr;
    return CDF_OK;
  });
  return merged;
}

CDFstatus DeleteCDFfiles(OpenCDF *cdf) { return vars::DeleteCDFfilesOf<rec::Gen32>(cdf); }

CDFstatus DeleteEntry(OpenCDF *cdf, std::int32_t adrOffset, std::int32_t aedrOffset) {
  return vars::DeleteEntryOf<rec::Gen32>(cdf, adrOffset, aedrOffset);
}

void AbortLegacy(OpenCDF *cdf, int update, int deleteFiles) {
  if (!cdf || cdf->magic != OPENCDF_MAGIC_VALID) return;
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

CDFstatus CDFclo(ArgCursor *cursor, CurrentState *cur) {
  static constexpr CloseSteps kLegacy = {UpdateDotCDF, AbortLegacy, ResetReadOnlyState,
                                         V_close,      V_delete,    CloseVarFiles};
  return CloseItems(cursor, cur, kLegacy);
}

}  // namespace cdf
