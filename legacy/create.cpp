// FN_CREATE of the legacy generation: a new legacy file (prefix, a 304-byte CDR and a
// GDR of 60 + 4n bytes), made current in backward-compatibility mode. Variables and
// attributes of a legacy file are not created here yet: those items answer
// UNSUPPORTED_OPERATION.
#include "legacy/create.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/lifecycle.h"
#include "engine/ops/lifecycle_pending.h"
#include "engine/records/generation.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/vars/open_cdf.h"
#include "legacy/lifecycle.h"
#include "legacy/records.h"

namespace cdf {
namespace {

using Pos = rec::Positions<rec::Gen32>;

constexpr std::size_t kPathMax = CDF_PATHNAME_LEN;
// The header records of a new legacy file.
constexpr std::int32_t kCdrOffset32 = 8;
constexpr std::int32_t kCdrBytes = Pos::kCdrText + CDF_COPYRIGHT_LEN;  // 304
constexpr std::int32_t kGdrOffset32 = kCdrOffset32 + kCdrBytes;        // 312
constexpr std::int32_t kGdrFixedBytes = Pos::kGdrDimSizes;              // 60
constexpr std::int32_t kDimWordBytes = 4;
static_assert(kCdrBytes == 304 && kGdrOffset32 == 312 && kGdrFixedBytes == 60);
constexpr std::int32_t kCdrType = 1, kGdrType = 2;
// Row majority (bit 0) and single-file (bit 1).
constexpr std::int32_t kNewCdrFlags = 0x3;

CDFstatus CreateCdf(ArgCursor *cursor, CurrentState *cur) {
  const char *given = cursor->Pointer<const char>();
  const long numDims = cursor->Word();
  const long *dimSizes = cursor->Pointer<const long>();
  auto **outId = cursor->Pointer<CDFid>();
  if (outId == nullptr || given == nullptr) return BAD_ARGUMENT;
  *outId = nullptr;
  if (static_cast<unsigned long>(numDims) > static_cast<unsigned long>(CDF_MAX_DIMS)) return BAD_NUM_DIMS;
  if (numDims > 0 && dimSizes == nullptr) return BAD_ARGUMENT;
  for (long d = 0; d < numDims; ++d)
    if (dimSizes[d] < 1 || dimSizes[d] > INT32_MAX) return BAD_DIM_SIZE;
  // The legacy order: trailing blanks go first, then a final ".cdf", so "data.CDF  "
  // names data.cdf.
  CDFstatus status = CDF_OK;
  char cut[kPathMax + 1], name[kPathMax + 1];
  if (std::strlen(given) > kPathMax) sX(CDF_NAME_TRUNC, &status);
  strcpyX(cut, given, kPathMax);
  StripTrailingBlanks(cut);
  RemoveCDFFileExtension(cut, name);
  const char *slash = std::strrchr(name, '/');
  if (!ValidCDFname(slash != nullptr ? slash + 1 : name)) return BAD_CDF_NAME;
  char expanded[kPathMax + 1];
  if (!ExpandPathChecked(name, expanded)) return BAD_CDF_NAME;
  std::string file;
  if (!ComposeFilePath(kCdfFileName, expanded, 0, 0, 0, 0, &file)) return BAD_CDF_NAME;
  // Created exclusively: a file that exists, or appears meanwhile, is left untouched.
  errno = 0;
  PagedFile *stream = V_open(file.c_str(), "w+x");
  if (stream == nullptr) return errno == EEXIST ? CDF_EXISTS : CDF_CREATE_ERROR;

  OpenCDF *cdf = NewOpenCDF();
  char *pathCopy = cdf != nullptr ? static_cast<char *>(cdf_AllocateMemory(std::strlen(name) + 1)) : nullptr;
  bool made = pathCopy != nullptr;
  if (made) {
    try {
      cdf->resolvedBase = expanded;
    } catch (...) {
      made = false;
    }
  }
  if (!made) {
    cdf_FreeMemory(pathCopy);
    DeleteOpenCDF(cdf);
    V_delete(stream, nullptr);
    return BAD_MALLOC;
  }
  std::strcpy(pathCopy, name);
  cdf->pathName = pathCopy;
  cdf->magic = OPENCDF_MAGIC_VALID;
  cdf->wideOffsets = 0;
  cdf->workFile = cdf->cdfFile = stream;
  cdf->cdrOffset32 = kCdrOffset32;
  cdf->gdrOffset32 = -1;
  cdf->decoding = HOST_DECODING;
  cdf->accessMode = ACCESS_READ_WRITE;
  cdf->encoding = HostEncoding();
  cdf->singleFile = 1;
  cdf->rowMajor = 1;
  cdf->rVarsMaxRec = -1;
  cdf->rVarsNumDims = static_cast<std::int32_t>(numDims);
  for (long d = 0; d < numDims; ++d) cdf->rVarsDimSizes[d] = static_cast<std::int32_t>(dimSizes[d]);
  cdf->stageCache = kStageCachePages;
  cdf->workFileCache = kSingleFileCachePages;
  cdf->compressScratchCache = kCompressedCachePages;
  cdf->checksumMethod = CDFgetChecksumEnvVar() ? MD5_CHECKSUM : CHECKSUM_NONE;
  cdf->lastDataVarNum = -1;
  InitCURobjectsStates(cdf);
  AddTOvStats(&cdf->cdfFileStats, nullptr);
  AddTOvStats(&cdf->uncompressedStats, nullptr);

  // Prefix, CDR and GDR; a failure deletes the file just created, and only it.
  CDFstatus step = CDF_OK;
  std::int32_t prefix[2] = {static_cast<std::int32_t>(kMagicLegacy), static_cast<std::int32_t>(kMagicUncompressed)};
  if (V_setcache(stream, kSingleFileCachePages) != 0) step = BAD_CACHE_SIZE;
  else if (V_seek(stream, 0, 0) != 0 || !Write32s(stream, prefix, 2)) step = CDF_WRITE_ERROR;
  if (step == CDF_OK) {
    CDRrecord32 cdr{};
    cdr.recordSize = kCdrBytes;
    cdr.recordType = kCdrType;
    cdr.gdrOffset = kGdrOffset32;
    cdr.version = kLegacyStampVersion;
    cdr.release = kLegacyStampRelease;
    cdr.increment = kLegacyStampIncrement;
    cdr.encoding = cdf->encoding;
    cdr.flags = kNewCdrFlags;
    cdr.reserved3 = cdr.reserved4 = -1;
    char notice[CDF_COPYRIGHT_LEN + 1] = {0};
    CDFcopyRight(notice);
    step = WriteCDR(stream, kCdrOffset32, SEL_WHOLE_RECORD, &cdr, notice, SEL_END);
  }
  if (step == CDF_OK) {
    GDRrecord32 gdr{};
    gdr.recordSize = kGdrFixedBytes + kDimWordBytes * static_cast<std::int32_t>(numDims);
    gdr.recordType = kGdrType;
    gdr.eof = kGdrOffset32 + gdr.recordSize;
    gdr.rMaxRec = -1;
    gdr.rNumDims = static_cast<std::int32_t>(numDims);
    gdr.reserved2 = gdr.reserved3 = -1;
    for (long d = 0; d < numDims; ++d) gdr.rDimSizes[d] = static_cast<std::int32_t>(dimSizes[d]);
    step = WriteGDR(stream, kGdrOffset32, SEL_WHOLE_RECORD, &gdr, SEL_END);
  }
  if (step != CDF_OK) {
    AbortLegacy(cdf, 0, 1);
    KillAbortedCDF(cdf, nullptr);
    return step;
  }
  cdf->gdrOffset32 = kGdrOffset32;
  cdf->gdrEof32 = kGdrOffset32 + kGdrFixedBytes + kDimWordBytes * static_cast<std::int32_t>(numDims);
  cur->cdf = cdf;
  *outId = cdf;
  if (cdf->checksumMethod != CHECKSUM_NONE) {
    step = CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END);
    if (!sX(step, &status)) return status;
  }
  return status;
}

}  // namespace

CDFstatus CDFcre(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item == IT_CDF) return CreateCdf(cursor, cur);
  return NotBuilt(cursor, FN_CREATE);
}

}  // namespace cdf
