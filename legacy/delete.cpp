// FN_DELETE of the legacy generation: the whole CDF, and the current gEntry, rEntry or
// zEntry. Variables, attributes and record ranges of a legacy file are not deleted here
// yet: those items answer UNSUPPORTED_OPERATION.
#include "legacy/delete.h"

#include "core/status.h"
#include "engine/ops/lifecycle.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/open_cdf.h"
#include "legacy/lifecycle.h"
#include "legacy/vars.h"
#include "legacy/write_access.h"

namespace cdf {
namespace {

// Entry kinds of CheckEntryOp.
constexpr std::int32_t kGEntryKind = 1, kREntryKind = 2, kZEntryKind = 3;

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

// The current entry of the item's kind. Whether it exists is asked before write
// access, so that a refused delete leaves the file exactly as it was.
CDFstatus DeleteCurrentEntry(OpenCDF *cdf, long item) {
  if (cdf->curAttrAdr32 == -1) return NO_ATTR_SELECTED;
  const bool z = item == IT_ZENTRY;
  if ((z ? cdf->curZEntryNum : cdf->curGrEntryNum) == -1) return NO_ENTRY_SELECTED;
  const std::int32_t kind = item == IT_GENTRY ? kGEntryKind : item == IT_RENTRY ? kREntryKind : kZEntryKind;
  CDFstatus status = CheckEntryOp(cdf, kind);
  if (status != CDF_OK) return status;
  std::int32_t &aedr = z ? cdf->curZEntryAedr32 : cdf->curGrEntryAedr32;
  if (aedr == -1) return NO_SUCH_ENTRY;
  if (!WriteAccess(cdf, 0, &status)) return status;
  const CDFstatus deleted = DeleteEntry(cdf, cdf->curAttrAdr32, aedr);
  if (deleted != CDF_OK) {
    AbortLegacy(cdf, 1, 0);
    return deleted;
  }
  aedr = -1;
  return status;
}

}  // namespace

CDFstatus CDFdel(ArgCursor *cursor, CurrentState *cur) {
  const long item = cursor->item;
  if (item != IT_CDF && item != IT_GENTRY && item != IT_RENTRY && item != IT_ZENTRY)
    return NotBuilt(cursor, FN_DELETE);
  OpenCDF *cdf = cur->cdf;
  if (cdf == nullptr) return NO_CDF_SELECTED;
  if (cdf->magic != OPENCDF_MAGIC_VALID) return NO_MORE_ACCESS;
  if (item == IT_CDF) return DeleteCdf(cdf, cur);
  return DeleteCurrentEntry(cdf, item);
}

}  // namespace cdf
