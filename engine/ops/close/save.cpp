// FN_SAVE: writes everything of the current CDF to its files and keeps it open (no
// MD5 digest is added; only close adds it).
#include "core/status.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/open/container_ops.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/close/abort_access.h"
#include "engine/records/free_space.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/record_search.h"
#include "engine/vars/shared_var.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/state/generation_table.h"

namespace cdf {

CDFstatus CDFsav(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item != IT_CDF) return ForeignItem(cursor);
  OpenCDF *cdf = cur->cdf;
  if (cdf == nullptr) return NO_CDF_SELECTED;
  if (cdf->magic != OPENCDF_MAGIC_VALID) {
    KillAbortedCDF(cdf, &cur->cdf);
    return CDF_OK;
  }
  if (cdf->accessMode != ACCESS_READ_WRITE) return CDF_OK;
  // Each generation's file is updated, flushed and taken down by its own routines.
  const GenerationTable &generation = GenerationOf(cdf);
  auto takeDown = [&](CDFstatus failure) {
    generation.abortAccess(cdf, 0, 0);
    KillAbortedCDF(cdf, &cur->cdf);
    return failure;
  };
  const CDFstatus updated = generation.updateDotCDF(cdf);
  if (IsError(updated)) return takeDown(updated);
  if (cdf->uncompressedCopy != nullptr) {
    bool keepOpen = false;
    const CDFstatus saved = SaveCompressedFiles(cdf, &keepOpen);
    if (saved == CDF_OK) return updated;
    return keepOpen ? saved : takeDown(saved);
  }
  // Cached pages that cannot be written leave the CDF open; a failing flush of the
  // file itself takes it down.
  if (generation.flushCache(cdf->cdfFile, cdf->cdfFile->mruPage) == 0) return CDF_WRITE_ERROR;
  if (generation.flushFile(cdf->cdfFile) != 0) return takeDown(CDF_WRITE_ERROR);
  if (!cdf->singleFile) {
    for (int z = 0; z <= 1; ++z) {
      Var **table = z ? cdf->zVarTable : cdf->rVarTable;
      const std::int32_t slots = z ? cdf->zVarSlots : cdf->rVarSlots;
      for (std::int32_t n = 0; table != nullptr && n < slots; ++n) {
        if (table[n] == nullptr || table[n]->varFile == nullptr) continue;
        if (generation.flushFile(table[n]->varFile) != 0) {
          generation.abortAccess(cdf, 1, 0);
          return VAR_WRITE_ERROR;
        }
      }
    }
  }
  return updated;
}

}  // namespace cdf
