// FN_CLOSE of both generations, over the generation's description: the CDF (its
// variables brought up to date, the MD5 digest added when the file asks for one, the
// statistics handed back) or the own file of the current variable of a multi-file CDF.
#include "engine/ops/close/close.h"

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
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf {
namespace {

// Takes the CDF down after a failure of close itself: no CDF is current afterwards.
CDFstatus TakeDown(OpenCDF *cdf, CurrentState *cur, CDFstatus failure, const GenerationTable &generation) {
  // Neither writes variables back nor deletes the CDF's files. The abort leaves the record
  // allocated, so KillAbortedCDF still has a record to work on.
  generation.abortAccess(cdf, 0, 0);
  KillAbortedCDF(cdf, &cur->cdf);
  return failure;
}

// Works in a fixed order: variables are written back while the files are still open, then the
// files are closed, then the scratch files deleted, and the record is released last. A failure on
// the way ends in TakeDown, which handles whatever is still open.
CDFstatus CloseCdf(ArgCursor *cursor, CurrentState *cur, bool withStats, const GenerationTable &generation) {
  PagedFileStats *stats[3] = {nullptr, nullptr, nullptr};
  // The three pointers are taken from the argument list before any check, so they are consumed
  // even when no CDF is selected.
  if (withStats)
    for (auto &s : stats) s = cursor->Pointer<PagedFileStats>();
  for (auto *s : stats) AddTOvStats(s, nullptr);
  OpenCDF *cdf = cur->cdf;
  if (cdf == nullptr) return NO_CDF_SELECTED;
  // Closing an already aborted CDF succeeds: only its leftover record remains to be dealt with.
  if (cdf->magic != OPENCDF_MAGIC_VALID) {
    KillAbortedCDF(cdf, &cur->cdf);
    return CDF_OK;
  }
  // Whether the file counts among the open 3.5.0+ files is known from open and
  // create (countedOpen), so the file's version need not be asked here.
  AddTOvStats(stats[0], &cdf->cdfFileStats);
  AddTOvStats(stats[0], &cdf->uncompressedStats);
  if (cdf->accessMode == ACCESS_READ_WRITE) {
    const CDFstatus updated = generation.updateDotCDF(cdf);
    // Only an error stops the close; a warning from the update is dropped, and the close can still
    // return CDF_OK.
    if (IsError(updated)) return TakeDown(cdf, cur, updated, generation);
  }
  if (cdf->readOnlyMode) generation.resetReadOnlyState(cdf);
  if (cdf->uncompressedCopy != nullptr) {
    const CDFstatus closed = CloseCompressedFiles(cdf, stats[0]);
    if (closed != CDF_OK) return TakeDown(cdf, cur, closed, generation);
  } else {
    PagedFileStats fileStats{};
    const int closed = generation.closeFile(cdf->cdfFile, cdf, &fileStats);
    // Cleared before the result is tested, because the abort closes any cdfFile that is not null
    // and would otherwise close this one twice.
    cdf->cdfFile = cdf->workFile = nullptr;
    AddTOvStats(stats[0], &fileStats);
    if (closed != 0) return TakeDown(cdf, cur, CDF_CLOSE_ERROR, generation);
    const CDFstatus varClose = generation.closeVarFiles(cdf);
    if (varClose != CDF_OK) return TakeDown(cdf, cur, varClose, generation);
  }
  // Order matters: index i reports to stats[i + 1], so the staging file goes to stats[1] and the
  // compression scratch to stats[2].
  PagedFile **scratch[2] = {&cdf->stageFile, &cdf->compressScratch};
  for (int i = 0; i < 2; ++i) {
    if (*scratch[i] == nullptr) continue;
    PagedFileStats scratchStats{};
    const int deleted = generation.deleteFile(*scratch[i], &scratchStats);
    *scratch[i] = nullptr;
    AddTOvStats(stats[i + 1], &scratchStats);
    if (deleted != 0) return TakeDown(cdf, cur, SCRATCH_DELETE_ERROR, generation);
  }
  UncountOpenCDF(cdf);
  FreeCDFid(cdf, 0);
  cur->cdf = nullptr;
  return CDF_OK;
}

CDFstatus CloseVarFile(CurrentState *cur, int zItem, const GenerationTable &generation) {
  OpenCDF *cdf = cur->cdf;
  if (cdf == nullptr) return NO_CDF_SELECTED;
  if (cdf->magic != OPENCDF_MAGIC_VALID) return NO_MORE_ACCESS;
  if (!zItem && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
  std::int32_t number = zItem ? cdf->curZvarNum : cdf->curRvarNum;
  if (number < 0) return NO_VAR_SELECTED;
  int isZ = zItem;
  // In zMode one numbering covers both kinds, rVariables first. With rVarCount 3, number 5 becomes
  // zVariable 2, while number 2 stays rVariable 2.
  if (cdf->zMode != 0) {
    isZ = number >= cdf->rVarCount;
    if (isZ) number -= cdf->rVarCount;
  }
  if (cdf->singleFile) return SINGLE_FILE_FORMAT;
  Var **table = isZ ? cdf->zVarTable : cdf->rVarTable;
  const std::int32_t slots = isZ ? cdf->zVarSlots : cdf->rVarSlots;
  // A missing table, a number beyond its slots and an empty slot all end as VAR_ALREADY_CLOSED.
  Var *var = table != nullptr && number < slots ? table[number] : nullptr;
  if (var == nullptr || var->varFile == nullptr) return VAR_ALREADY_CLOSED;
  const int closed = generation.closeFile(var->varFile, nullptr, nullptr);
  var->varFile = nullptr;
  if (closed != 0) {
    // Unlike TakeDown, this asks for the update and leaves cur->cdf set. The aborted record stays
    // current until a later close of the CDF meets the magic check in CloseCdf.
    generation.abortAccess(cdf, 1, 0);
    return VAR_CLOSE_ERROR;
  }
  return CDF_OK;
}

}  // namespace

CDFstatus CloseItems(ArgCursor *cursor, CurrentState *cur, const GenerationTable &generation) {
  switch (cursor->item) {
    case IT_CDF: return CloseCdf(cursor, cur, false, generation);
    case IT_CDF_WITH_STATS: return CloseCdf(cursor, cur, true, generation);
    case IT_RVAR: return CloseVarFile(cur, 0, generation);
    case IT_ZVAR: return CloseVarFile(cur, 1, generation);
    default: return ForeignItem(cursor);
  }
}

CDFstatus CDFclo64(ArgCursor *cursor, CurrentState *cur) { return CloseItems(cursor, cur, CurrentGeneration()); }

}  // namespace cdf
