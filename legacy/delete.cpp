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
#include "legacy/lifecycle.h"
#include "legacy/record_deletion.h"
#include "legacy/vars.h"
#include "legacy/write_access.h"

namespace cdf {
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

// A legacy offset or size handed on from the shared code came from a 32-bit field
// or was checked to fit one before it was stored.
std::int32_t Narrow(std::int64_t v) { return static_cast<std::int32_t>(v); }

struct LegacyDelete {
  using Gen = rec::Gen32;
  static constexpr auto WriteAccess = &cdf::WriteAccess;
  static CDFstatus WasteIR(OpenCDF *cdf, std::int64_t at, std::int64_t size) {
    if (at <= 0 || at > INT32_MAX || size < 0 || size > INT32_MAX) return CORRUPTED_V2_CDF;
    return cdf::WasteIR(cdf, Narrow(at), Narrow(size));
  }
  static CDFstatus WasteTree(OpenCDF *cdf, std::int64_t head) { return WasteTree_r(cdf, Narrow(head)); }
  static CDFstatus FindEntryByNumber(OpenCDF *cdf, std::int64_t adr, int zEntry, std::int32_t number,
                                     std::int64_t *aedr) {
    std::int32_t at = 0;
    const CDFstatus s = cdf::FindEntryByNumber(cdf, Narrow(adr), zEntry, number, &at);
    if (s == CDF_OK) *aedr = at;
    return s;
  }
  static CDFstatus DeleteEntry(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr) {
    return cdf::DeleteEntry(cdf, Narrow(adr), Narrow(aedr));
  }
  static constexpr auto SetCURzEntry = &cdf::SetCURzEntry;
  static constexpr auto SetCURgrEntry = &cdf::SetCURgrEntry;
  static constexpr auto CheckEntryOp = &cdf::CheckEntryOp;
  static constexpr auto InitCurrentVar = &cdf::InitCurrentVar;
  static constexpr auto DeleteVarRecords = &cdf::DeleteVarRecords;
  static CDFstatus AbortAfter(OpenCDF *cdf, CDFstatus failure) {
    AbortAccess(cdf, 1, 0);
    return failure;
  }
};

}  // namespace

CDFstatus CDFdel(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item == IT_CDF) {
    OpenCDF *cdf = cur->cdf;
    if (cdf == nullptr) return NO_CDF_SELECTED;
    if (cdf->magic != OPENCDF_MAGIC_VALID) return NO_MORE_ACCESS;
    return DeleteCdf(cdf, cur);
  }
  if (DeleteItems<LegacyDelete>::Serves(cursor->item)) return DeleteItems<LegacyDelete>::Item(cursor, cur);
  return ForeignItem(cursor);
}

}  // namespace cdf
