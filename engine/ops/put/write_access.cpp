// Write access to an opened CDF, bringing its variables up to date before its files
// are closed or saved, its leap-second date, and the count of open files that keeps
// the leap-second table frozen.
#include <cstring>

#include "core/memory.h"
#include "core/status.h"
#include "core/strings.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/put/blocking_factors.h"
#include "engine/ops/close/abort_access.h"
#include "engine/records/free_space.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/record_search.h"
#include "engine/vars/shared_var.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"
#include "engine/records/records64.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"
#include "engine/state/file_names.h"
#include "engine/state/open_cdf.h"

namespace cdf {
namespace {

// The device and inode of an open stream or a named file, to tell whether a reopen
// reached the same file.
struct FileIdentity {
  bool known = false;
  IoFileFacts facts;
  bool operator==(const FileIdentity &o) const { return known && o.known && facts.SameFile(o.facts); }
};

FileIdentity IdentityOf(const PagedFile *file) {
  FileIdentity id;
  id.known = file != nullptr && IoFactsOfStream(file->stream, &id.facts);
  return id;
}

// Aborts the CDF without writing anything back and gives status.
int AbortWith(OpenCDF *cdf, CDFstatus failure, CDFstatus *status) {
  AbortAccess64(cdf, 0, 0);
  sX(failure, status);
  return 0;
}

}  // namespace

int ReopenForWriteOf(OpenCDF *cdf, const WriteReopenSteps &steps, std::string *path, CDFstatus *status) {
  auto giveUp = [&](CDFstatus failure) {
    steps.abort(cdf, 0, 0);
    sX(failure, status);
    return 0;
  };
  if (cdf->readOnlyMode) {
    sX(READ_ONLY_MODE, status);
    return 0;
  }
  if (!CdfFilePath(cdf, kCdfFileKind, 0, path)) return giveUp(CDF_OPEN_ERROR);
  // The file is reopened before the read-only stream is closed, so that a path that
  // now names another file leaves the CDF readable through the file it was opened on.
  const FileIdentity before = IdentityOf(cdf->cdfFile);
  PagedFile *reopened = steps.open(path->c_str(), "r+");
  if (reopened == nullptr || !(IdentityOf(reopened) == before)) {
    if (reopened != nullptr) steps.close(reopened, nullptr, nullptr);
    sX(NO_WRITE_ACCESS, status);
    return 0;
  }
  PagedFileStats stats{};
  if (steps.close(cdf->cdfFile, nullptr, &stats) != 0) {
    cdf->cdfFile = nullptr;
    if (cdf->uncompressedCopy == nullptr) cdf->workFile = nullptr;
    steps.close(reopened, nullptr, nullptr);
    return giveUp(CDF_CLOSE_ERROR);
  }
  AddTOvStats(&cdf->cdfFileStats, &stats);
  // A compressed CDF keeps its uncompressed copy as the work file.
  cdf->cdfFile = reopened;
  if (cdf->uncompressedCopy == nullptr) cdf->workFile = reopened;
  const CDFstatus varClose = steps.closeVarFiles(cdf);
  if (varClose != CDF_OK) return giveUp(varClose);
  cdf->accessMode = ACCESS_READ_WRITE;
  return 1;
}

int WriteAccess64(OpenCDF *cdf, int reopenOnly, CDFstatus *status) {
  if (cdf->accessMode == ACCESS_READ_WRITE) return 1;
  static constexpr WriteReopenSteps kSteps{V_open64, V_close64, CloseVarFiles64, AbortAccess64};
  std::string path;
  if (!ReopenForWriteOf(cdf, kSteps, &path, status)) return 0;
  const bool compressed = cdf->uncompressedCopy != nullptr;
  if (reopenOnly) return 1;
  if (!compressed && V_setcache64(cdf->workFile, cdf->workFileCache) != 0)
    return AbortWith(cdf, BAD_CACHE_SIZE, status);
  std::int32_t prefix[2] = {static_cast<std::int32_t>(MAGIC_CURRENT), static_cast<std::int32_t>(MAGIC_UNCOMPRESSED)};
  if (V_seek64(cdf->workFile, 0, 0) != 0 || !Write32s_64(cdf->workFile, prefix, 2))
    return AbortWith(cdf, CDF_WRITE_ERROR, status);
  // The corrections of files written by old versions concern legacy-generation files
  // only; their flags are never set on a current-generation file.
  CDFstatus fixed = CorrectBlockingFactors64(cdf);
  if (fixed != CDF_OK) return AbortWith(cdf, fixed, status);
  std::int32_t version = 0, release = 0, increment = 0;
  fixed = ReadCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_VERSION, &version, SEL_CDR_RELEASE, &release,
                    SEL_CDR_INCREMENT, &increment, SEL_END);
  if (fixed != CDF_OK) return AbortWith(cdf, fixed, status);
  // The parts come from the file and may be anything: the stamp is formed in 64 bits.
  if (std::int64_t{version} * 10000 + std::int64_t{release} * 100 + increment <= kRestampUpTo) {
    std::int32_t v = kLibVersion, r = kLibRelease, i = kLibIncrement;
    char notice[CDF_COPYRIGHT_LEN + 1] = {0};
    CDFcopyRight(notice);
    fixed = WriteCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_VERSION, &v, SEL_CDR_RELEASE, &r, SEL_CDR_INCREMENT,
                       &i, SEL_CDR_COPYRIGHT, notice, SEL_END);
    if (fixed != CDF_OK) return AbortWith(cdf, fixed, status);
  }
  return 1;
}

CDFstatus CorrectBlockingFactors64(OpenCDF *cdf) { return CorrectBlockingFactorsOf<Generation<rec::Gen64>>(cdf); }

std::int32_t LeapTableLastDate() {
  long year = 0, month = 0, day = 0;
  CDFgetLastDateinLeapSecondsTable(&year, &month, &day);
  return static_cast<std::int32_t>(year * 10000 + month * 100 + day);
}

int UpdateTT2000header(OpenCDF *cdf, CDFstatus *status) {
  if (cdf->tt2000HeaderDone) return 1;
  std::int32_t date = 0;
  CDFstatus read = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_LEAPSECOND_LAST_UPDATED, &date, SEL_END);
  if (read != CDF_OK) return AbortWith(cdf, read, status);
  const std::int32_t last = LeapTableLastDate();
  if (date != 0 && date < last) {
    std::int32_t newDate = last;
    CDFstatus write = WriteGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_LEAPSECOND_LAST_UPDATED, &newDate, SEL_END);
    if (write != CDF_OK) return AbortWith(cdf, write, status);
  }
  cdf->tt2000HeaderDone = 1;
  return 1;
}

CDFstatus UpdateVarsOf(OpenCDF *cdf, StageFlush flushStage, RecordPadder padRecords) {
  CDFstatus merged = CDF_OK;
  for (int z = 0; z <= 1; ++z) {
    Var **table = z ? cdf->zVarTable : cdf->rVarTable;
    const std::int32_t count = z ? cdf->zVarCount : cdf->rVarCount;
    for (std::int32_t n = 0; table != nullptr && n < count; ++n) {
      // A failure that took the CDF down (a fill-value lookup inside a pad) freed the
      // tables: nothing more to visit.
      if (cdf->magic != OPENCDF_MAGIC_VALID) return merged;
      Var *var = table[n];
      if (var == nullptr) continue;
      CDFstatus status = CDF_OK;
      switch (var->kind) {
        case VAR_KIND_SPARSE_RECORDS:
          status = flushStage(cdf, var);
          if (status != CDF_OK) break;
          [[fallthrough]];
        case VAR_KIND_STANDARD:
          if (var->lastWrittenRecord < var->lastAllocatedRecord) {
            status = padRecords(cdf, var, var->lastWrittenRecord + 1, var->lastAllocatedRecord);
            if (status == CDF_OK) var->lastWrittenRecord = var->lastAllocatedRecord;
          }
          break;
        case VAR_KIND_COMPRESSED:
        case VAR_KIND_SPARSE_COMPRESSED: status = flushStage(cdf, var); break;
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

CDFstatus UpdateDotCDF64(OpenCDF *cdf) { return UpdateVarsOf(cdf, FlushStage64, PadUnRecords64); }

CDFstatus CloseVarFilesOf(OpenCDF *cdf, StreamClose close) {
  if (cdf->singleFile) return CDF_OK;
  CDFstatus merged = CDF_OK;
  for (int z = 0; z <= 1; ++z) {
    Var **table = z ? cdf->zVarTable : cdf->rVarTable;
    const std::int32_t slots = z ? cdf->zVarSlots : cdf->rVarSlots;
    for (std::int32_t n = 0; table != nullptr && n < slots; ++n) {
      Var *var = table[n];
      if (var == nullptr || var->varFile == nullptr) continue;
      if (close(var->varFile, nullptr, nullptr) != 0) sX(VAR_CLOSE_ERROR, &merged);
      var->varFile = nullptr;
    }
  }
  return merged;
}

CDFstatus CloseVarFiles64(OpenCDF *cdf) { return CloseVarFilesOf(cdf, V_close64); }

void CountOpenCDF(OpenCDF *cdf) {
  if (cdf->countedOpen) return;
  CDFgetLeapSecondsTableStatus();
  AddOpenCDFsCount();
  cdf->countedOpen = 1;
}

void UncountOpenCDF(OpenCDF *cdf) {
  if (!cdf->countedOpen) return;
  ReduceOpenCDFsCount();
  cdf->countedOpen = 0;
}

void AddTOvStats(PagedFileStats *total, const PagedFileStats *addend) {
  if (total == nullptr) return;
  if (addend == nullptr) {
    *total = PagedFileStats{};
    return;
  }
  total->maxPages = total->maxPages > addend->maxPages ? total->maxPages : addend->maxPages;
  total->numPages = total->numPages > addend->numPages ? total->numPages : addend->numPages;
  total->readCalls += addend->readCalls;
  total->writeCalls += addend->writeCalls;
  total->blockReads += addend->blockReads;
  total->blockWrites += addend->blockWrites;
  total->pageIns += addend->pageIns;
  total->pageOuts += addend->pageOuts;
}

}  // namespace cdf
