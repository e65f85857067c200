// FN_OPEN of a legacy-generation file: the prefix forms, the header records read
// through the legacy entry table, the corrections that old versions' files need at
// their first write, and the checks that keep a damaged header from sizing anything.
#include "engine/ops/open/open_tables.h"
#include "engine/ops/open/open_legacy.h"

#include <cstring>

#include "core/memory.h"
#include "core/paths.h"
#include "core/settings.h"
#include "engine/ops/open/container_ops.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/close/abort_access.h"
#include "engine/records/free_space.h"
#include "engine/vars/pads.h"
#include "engine/vars/record_search.h"
#include "engine/vars/shared_var.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/state/generation.h"

namespace cdf {
namespace {

// Offset of the CDR in every legacy file.
constexpr std::int32_t kLegacyCdrOffset = 8;
// The fixed part of a legacy GDR: no GDR is shorter.
constexpr std::int32_t kLegacyGdrFixed = 60;
// No internal record of a legacy file is shorter than this many bytes that a
// variable or an attribute needs (a VDR's or ADR's fixed part is longer), so a count
// above the file size over it cannot be true.
constexpr std::int64_t kSmallestCountedRecord = 128;
// A legacy file's offsets are 32-bit.
constexpr std::int64_t kLegacyMaxBytes = 0x7FFFFFFF;
// V_seek's origin at the end of the file.
constexpr int kSeekEnd = 2;

}  // namespace

CDFstatus OpenLegacyCDF(const FoundFile &found, CDFstatus status, CurrentState *cur, CDFid *outId) {
  const Generation &legacy = LegacyGeneration();
  // 4.-5. The file and its prefix. A file written before 2.6 begins with 0x0000FFFF
  // and its second word carries nothing.
  PagedFile *stream = V_open(found.path.c_str(), "r");
  if (stream == nullptr) return CDF_OPEN_ERROR;
  std::uint32_t first = 0, second = 0;
  if (V_seek(stream, 0, 0) != 0 || !legacy.read32(stream, &first) || !legacy.read32(stream, &second)) {
    V_close(stream, nullptr, nullptr);
    return CDF_READ_ERROR;
  }
  const bool pre26 = first == MAGIC_PRE26;
  const bool compressed = !pre26 && second == MAGIC_COMPRESSED;
  if (!pre26 && !compressed && second != MAGIC_UNCOMPRESSED) {
    V_close(stream, nullptr, nullptr);
    return NOT_A_CDF;
  }
  if (!pre26 && !compressed && V_setcache(stream, kHeaderCachePages) != 0) {
    V_close(stream, nullptr, nullptr);
    return BAD_CACHE_SIZE;
  }
  PagedFile *copy = nullptr;
  if (compressed) {
    const CDFstatus expanded = ExpandCompressedFile(stream, true, &copy);
    if (expanded != CDF_OK) {
      V_close(stream, nullptr, nullptr);
      return expanded;
    }
  }

  // 6.-8. The record.
  OpenCDF *cdf = NewOpenCDF();
  char *pathCopy = cdf != nullptr ? static_cast<char *>(cdf_AllocateMemory(std::strlen(found.name) + 1)) : nullptr;
  if (pathCopy == nullptr) {
    DeleteOpenCDF(cdf);
    if (copy != nullptr) V_delete(copy, nullptr);
    V_close(stream, nullptr, nullptr);
    return BAD_MALLOC;
  }
  std::strcpy(pathCopy, found.name);
  cdf->pathName = pathCopy;
  cdf->magic = OPENCDF_MAGIC_VALID;
  cdf->wideOffsets = 0;
  cdf->cdfFile = stream;
  cdf->uncompressedCopy = copy;
  cdf->workFile = copy != nullptr ? copy : stream;
  cdf->nameAsGiven = found.asGiven;
  cdf->upperCaseExt = found.upper;
  cdf->versionSuffix = found.suffix;
  cdf->accessMode = ACCESS_READ_ONLY;
  cdf->cdrOffset32 = kLegacyCdrOffset;
  PagedFile *work = cdf->workFile;
  // Every failure from here takes the record down: files closed, record released.
  auto fail = [&](CDFstatus failure) {
    if (cdf->magic == OPENCDF_MAGIC_VALID) legacy.abortAccess(cdf, 0, 0);
    if (cur->cdf == cdf) cur->cdf = nullptr;
    KillAbortedCDF(cdf, nullptr);
    *outId = nullptr;
    return failure;
  };
  try {
    cdf->resolvedBase = found.expanded;
  } catch (...) {
    return fail(BAD_MALLOC);
  }

  // 9. The CDR, then (the record current, as the GDR reader confirms through it) the GDR.
  std::int32_t gdr = 0, encoding = 0, flags = 0, version = 0, release = 0, increment = 0;
  CDFstatus step = legacy.readCDR(work, kLegacyCdrOffset, SEL_CDR_GDR_OFFSET, &gdr, SEL_CDR_ENCODING, &encoding,
                                  SEL_CDR_FLAGS, &flags, SEL_CDR_VERSION, &version, SEL_CDR_RELEASE, &release,
                                  SEL_CDR_INCREMENT, &increment, SEL_END);
  if (step != CDF_OK) return fail(step);
  cur->cdf = cdf;
  *outId = cdf;
  std::int32_t eof = 0, numR = 0, numZ = 0, rMaxRec = -1, gdrSize = 0, rNumDims = 0;
  if (gdr < kLegacyCdrOffset) return fail(CORRUPTED_V2_CDF);
  step = legacy.readGDR(work, gdr, SEL_GDR_EOF, &eof, SEL_GDR_NUM_RVARS, &numR, SEL_GDR_NUM_ZVARS, &numZ,
                        SEL_GDR_RMAX_REC, &rMaxRec, SEL_GDR_RECORD_SIZE, &gdrSize, SEL_END);
  if (step != CDF_OK) return fail(step);
  // The end of the records must hold the GDR and lie inside the file: new records are
  // placed there.
  if (V_seek(work, 0, kSeekEnd) != 0) return fail(CDF_READ_ERROR);
  const std::int64_t fileSize = V_tell(work);
  if (gdrSize < kLegacyGdrFixed || std::int64_t{gdr} + gdrSize > eof || eof > fileSize || fileSize > kLegacyMaxBytes)
    return fail(CORRUPTED_V2_CDF);
  cdf->gdrOffset32 = gdr;
  cdf->gdrEof32 = eof;
  cdf->encoding = encoding;
  cdf->rVarsMaxRec = rMaxRec;

  // 10. Flags, checksum method, pending corrections and caches. The method comes from
  // the flags of files that can carry one, so that a close after a write refreshes
  // the digest instead of leaving a stale one.
  cdf->singleFile = (flags >> 1) & 1;
  cdf->rowMajor = flags & 1;
  cdf->checksumMethod = std::int64_t{version} * 100 + release >= 206 ? CDFChecksumMethod(flags) : CHECKSUM_NONE;
  cdf->fixEpochPending = PriorTo("2.1.1", version, release, increment);
  cdf->shortenPending = PriorTo("2.5.0", version, release, increment);
  cdf->fixEofPending = PriorTo("2.1.0", version, release, increment);
  cdf->fixOffsetsPending = cdf->fixEofPending;
  cdf->fixScopesPending = cdf->shortenPending;
  cdf->workFileCache = !cdf->singleFile ? kMultiFileCachePages : copy != nullptr ? kCompressedCachePages : kSingleFileCachePages;
  cdf->lastDataVarNum = -1;
  cdf->lastDataVarIsZ = 0;

  // 11. Whole-file validation.
  if (CDFgetValidate() != 0) {
    step = legacy.validateCDF(cdf, work, kLegacyCdrOffset, eof, CDFgetValidateDebug());
    if (step != CDF_OK) return fail(step);
  }
  // The counts size the variable tables: validated or not, no file holds more
  // variables than its length allows.
  const std::int64_t mostRecords = fileSize / kSmallestCountedRecord;
  if (numR < 0 || numZ < 0 || numR > mostRecords || numZ > mostRecords) return fail(CORRUPTED_V2_CDF);

  // 12. rDimensions and the work file's cache.
  step = legacy.readGDR(work, gdr, SEL_GDR_RNUM_DIMS, &rNumDims, SEL_END);
  if (step == CDF_OK && (rNumDims < 0 || rNumDims > CDF_MAX_DIMS || kLegacyGdrFixed + 4 * rNumDims > gdrSize))
    step = CORRUPTED_V2_CDF;
  if (step == CDF_OK && rNumDims > 0) step = legacy.readGDR(work, gdr, SEL_GDR_RDIM_SIZES, cdf->rVarsDimSizes, SEL_END);
  if (step != CDF_OK) return fail(step);
  cdf->rVarsNumDims = rNumDims;
  if (V_setcache(work, cdf->workFileCache) != 0) return fail(BAD_CACHE_SIZE);

  // 13. The variable tables, sized to the counts.
  if (CDFstatus s = SetUpOpenedTables(cdf, numR, numZ); s != CDF_OK) return fail(s);
  // 14. Legacy files carry no leap-second data; their digest is verified on request
  // (FN_CONFIRM IT_CDF_CHECKSUM), since files written elsewhere may carry stale ones.
  cur->cdf = cdf;
  *outId = cdf;
  return status;
}

}  // namespace cdf
