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
  if (!WriteAccess64(cdf, 1, &status)) return status;
  sX(DeleteCDFfiles64(cdf), &status);
  PagedFile **scratch[3] = {&cdf->uncompressedCopy, &cdf->stageFile, &cdf->compressScratch};
  for (PagedFile **file : scratch) {
    if (*file == nullptr) continue;
    if (cdf->workFile == *file) cdf->workFile = nullptr;
    if (V_delete64(*file, nullptr) != 0) sX(SCRATCH_DELETE_ERROR, &status);
    *file = nullptr;
  }
  cdf->workFile = nullptr;
  UncountOpenCDF(cdf);
  FreeCDFid(cdf, 0);
  cur->cdf = nullptr;
  return status;
}

}  // namespace

// The current generation's routines behind the shared items.
struct Delete64 {
  using Gen = rec::Gen64;
  static constexpr auto WriteAccess = &WriteAccess64;
  static CDFstatus WasteIR(OpenCDF *cdf, std::int64_t at, std::int64_t size) { return WasteIR64(cdf, at, size); }
  static CDFstatus WasteTree(OpenCDF *cdf, std::int64_t head) { return WasteTree_r_64(cdf, head); }
  static CDFstatus FindEntryByNumber(OpenCDF *cdf, std::int64_t adr, int zEntry, std::int32_t number,
                                     std::int64_t *aedr) {
    return FindEntryByNumber64(cdf, adr, zEntry, number, aedr);
  }
  static CDFstatus DeleteEntry(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr) { return DeleteEntry64(cdf, adr, aedr); }
  static constexpr auto SetCURzEntry = &SetCURzEntry64;
  static constexpr auto SetCURgrEntry = &SetCURgrEntry64;
  static constexpr auto CheckEntryOp = &CheckEntryOp64;
  static constexpr auto InitCurrentVar = &InitCurrentVar64;
  static constexpr auto DeleteVarRecords = &DeleteVarRecords64;
  static CDFstatus AbortAfter(OpenCDF *cdf, CDFstatus failure) { return cdf::AbortAfter(cdf, failure); }
};

CDFstatus CDFdel64(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item == IT_CDF) {
    if (CDFstatus s = CheckCurrentCdf(cur); s != CDF_OK) return s;
    return DeleteCdf(cur);
  }
  if (DeleteItems<Delete64>::Serves(cursor->item)) return DeleteItems<Delete64>::Item(cursor, cur);
  return ForeignItem(cursor);
}

}  // namespace cdf
