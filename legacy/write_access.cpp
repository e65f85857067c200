// Write access to legacy files. A legacy file is opened read-only; the first
// operation that writes reopens it for update (on the same file only), rewrites its
// prefix, corrects the blocking factors of non-record-varying variables and writes the
// library's notice into the CDR.
//
// Files written before 2.5 need their layout corrected first (end of file, links,
// EPOCH types, the CDR and VDRs shortened, scopes). Those corrections are not built
// here yet; until they are, write access to such a file is refused with
// UNSUPPORTED_OPERATION and the file stays open read-only and byte-identical, since
// writing the current layout into the old one would misplace fields.
#include "legacy/write_access.h"

#include <sys/stat.h>

#include <string>

#include "core/status.h"
#include "engine/ops/blocking_factors.h"
#include "engine/ops/lifecycle.h"
#include "engine/ops/lifecycle_pending.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/open_cdf.h"
#include "legacy/lifecycle.h"
#include "legacy/records.h"
#include "legacy/vars.h"

namespace cdf {
namespace {

// Whether two streams are the same file (device and inode).
bool SameFile(const PagedFile *a, const PagedFile *b) {
  struct stat sa, sb;
  return a != nullptr && b != nullptr && a->stream != nullptr && b->stream != nullptr &&
         fstat(fileno(a->stream), &sa) == 0 && fstat(fileno(b->stream), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int GiveUp(OpenCDF *cdf, CDFstatus failure, CDFstatus *status) {
  AbortLegacy(cdf, 0, 0);
  sX(failure, status);
  return 0;
}

struct BlockingSteps32 {
  using Gen = rec::Gen32;
  static constexpr auto ReadGDR = &cdf::ReadGDR;
  static constexpr auto ReadVDR = &cdf::ReadVDR;
  static constexpr auto WriteVDR = &cdf::WriteVDR;
  static CDFstatus FindVarByNumber(OpenCDF *cdf, std::int32_t number, int zVar, std::int64_t *vdr) {
    std::int32_t at = 0;
    const CDFstatus status = cdf::FindVarByNumber(cdf, number, zVar, &at);
    if (status == CDF_OK) *vdr = at;
    return status;
  }
  static constexpr auto CalcBF = &cdf::CalcBF;
};

}  // namespace

CDFstatus CorrectBlockingFactors(OpenCDF *cdf) { return CorrectBlockingFactorsOf<BlockingSteps32>(cdf); }

int WriteAccess(OpenCDF *cdf, int forDeletion, CDFstatus *status) {
  if (cdf->accessMode == ACCESS_READ_WRITE) return 1;
  if (cdf->readOnlyMode) {
    sX(READ_ONLY_MODE, status);
    return 0;
  }
  const bool correctionsPending = cdf->fixEofPending || cdf->fixOffsetsPending || cdf->fixEpochPending ||
                                  cdf->shortenPending || cdf->fixScopesPending;
  if (correctionsPending && !forDeletion) {
    sX(UNSUPPORTED_OPERATION, status);
    return 0;
  }
  std::string path;
  if (!CdfFilePath(cdf, kCdfFileName, 0, &path)) return GiveUp(cdf, CDF_OPEN_ERROR, status);
  // Reopened before the read-only stream is closed: a path that now names another file
  // leaves the CDF readable through the file it was opened on.
  PagedFile *reopened = V_open(path.c_str(), "r+");
  if (reopened == nullptr || !SameFile(reopened, cdf->cdfFile)) {
    if (reopened != nullptr) V_close(reopened, nullptr, nullptr);
    sX(NO_WRITE_ACCESS, status);
    return 0;
  }
  PagedFileStats stats{};
  if (V_close(cdf->cdfFile, nullptr, &stats) != 0) {
    cdf->cdfFile = nullptr;
    if (cdf->uncompressedCopy == nullptr) cdf->workFile = nullptr;
    V_close(reopened, nullptr, nullptr);
    return GiveUp(cdf, CDF_CLOSE_ERROR, status);
  }
  AddTOvStats(&cdf->cdfFileStats, &stats);
  const bool compressed = cdf->uncompressedCopy != nullptr;
  cdf->cdfFile = reopened;
  if (!compressed) cdf->workFile = reopened;
  const CDFstatus varClose = CloseVarFiles(cdf);
  if (varClose != CDF_OK) return GiveUp(cdf, varClose, status);
  cdf->accessMode = ACCESS_READ_WRITE;
  if (forDeletion) return 1;
  if (!compressed && V_setcache(cdf->workFile, cdf->workFileCache) != 0) return GiveUp(cdf, BAD_CACHE_SIZE, status);
  std::int32_t prefix[2] = {static_cast<std::int32_t>(kMagicLegacy), static_cast<std::int32_t>(kMagicUncompressed)};
  if (V_seek(cdf->workFile, 0, 0) != 0 || !Write32s(cdf->workFile, prefix, 2))
    return GiveUp(cdf, CDF_WRITE_ERROR, status);
  CDFstatus step = CorrectBlockingFactors(cdf);
  if (step != CDF_OK) return GiveUp(cdf, step, status);
  char notice[CDF_COPYRIGHT_LEN + 1] = {0};
  CDFcopyRight(notice);
  step = WriteCDR(cdf->workFile, cdf->cdrOffset32, SEL_CDR_COPYRIGHT, notice, SEL_END);
  if (step != CDF_OK) return GiveUp(cdf, step, status);
  return 1;
}

CDFstatus CDFdel(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item != IT_CDF) return NotBuilt(cursor, FN_DELETE);
  OpenCDF *cdf = cur->cdf;
  if (cdf == nullptr) return NO_CDF_SELECTED;
  if (cdf->magic != OPENCDF_MAGIC_VALID) return NO_MORE_ACCESS;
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

}  // namespace cdf
