// The last steps of an open alike in both generations: the variable tables sized to
// the counts, the extension rule, the selections and the statistics reset.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/status.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"

namespace cdf {

// BAD_MALLOC when a table cannot be had; BAD_CDF_EXTENSION for a multi-file CDF whose
// name was given with its extension.
inline CDFstatus SetUpOpenedTables(OpenCDF *cdf, std::int32_t numR, std::int32_t numZ) {
  if (numR > 0 && (cdf->rVarTable = static_cast<Var **>(CallocateMemory(numR, sizeof(Var *)))) == nullptr)
    return BAD_MALLOC;
  cdf->rVarSlots = numR;
  if (numZ > 0 && (cdf->zVarTable = static_cast<Var **>(CallocateMemory(numZ, sizeof(Var *)))) == nullptr)
    return BAD_MALLOC;
  cdf->zVarSlots = numZ;
  cdf->rVarCount = numR;
  cdf->zVarCount = numZ;
  if (!cdf->singleFile && cdf->nameAsGiven) return BAD_CDF_EXTENSION;
  InitCURobjectsStates(cdf);
  AddTOvStats(&cdf->cdfFileStats, nullptr);
  AddTOvStats(&cdf->uncompressedStats, nullptr);
  return CDF_OK;
}

}  // namespace cdf
