// FN_OPEN (both generations: a legacy-generation file continues in open_legacy.cpp; a
// whole-file-compressed file opens on an expanded copy), the generation probe and the
// TT2000 check made at open.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/strings.h"
#include "engine/integrity/validation.h"
#include "engine/ops/open/open_tables.h"
#include "engine/ops/open/container_ops.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/close/abort_access.h"
#include "engine/records/free_space.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/record_search.h"
#include "engine/vars/shared_var.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"
#include "engine/ops/open/open_legacy.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/file_names.h"
#include "engine/state/open_cdf.h"

namespace cdf {
namespace {

constexpr std::size_t kPathMax = CDF_PATHNAME_LEN;
// The extension with the version suffix that a caller may give.
constexpr char kVersionedExt[] = ".cdf;1";
constexpr std::size_t kVersionedExtChars = sizeof kVersionedExt - 1;
// V_seek64's origin at the end of the file.
constexpr int kSeekEnd = 2;

// Reads the first big-endian word of a file: 1 read, 0 empty, -1 open or seek
// failure, -2 read failure.
int FirstWord(const char *path, std::uint32_t *word) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  int result = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size == 0) {
      result = 0;
    } else if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      unsigned char b[4];
      if (std::fread(b, 1, 4, f) == 4) {
        *word = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
        result = 1;
      } else {
        result = -2;
      }
    }
  }
  std::fclose(f);
  return result;
}

// The generation of a file by its first word: CDF_OK, NOT_A_CDF_OR_NOT_SUPPORTED (taken
// as current), or the open and read failures.
CDFstatus ProbeGeneration(const char *path, int *isCurrent) {
  std::uint32_t word = 0;
  switch (FirstWord(path, &word)) {
    case -1: return CDF_OPEN_ERROR;
    case -2: return CDF_READ_ERROR;
    case 0: *isCurrent = 1; return CDF_OK;
    default: break;
  }
  if (word == MAGIC_CURRENT) {
    *isCurrent = 1;
    return CDF_OK;
  }
  if (word == MAGIC_LEGACY || word == MAGIC_PRE26) {
    *isCurrent = 0;
    return CDF_OK;
  }
  *isCurrent = 1;
  return NOT_A_CDF_OR_NOT_SUPPORTED;
}

// Takes down a record that open made: the files are closed and the record released.
void DiscardRecord(OpenCDF *cdf, CurrentState *cur) {
  if (cdf->magic == OPENCDF_MAGIC_VALID) AbortAccess64(cdf, 0, 0);
  if (cur->cdf == cdf) cur->cdf = nullptr;
  KillAbortedCDF(cdf, nullptr);
}

}  // namespace

CDFstatus CheckLFS(const char *path, int *isCurrent, char *resolved) {
  CDFstatus status = CDF_OK;
  char name[kPathMax + 1];
  if (std::strlen(path) > kPathMax) sX(CDF_NAME_TRUNC, &status);
  strcpyX(name, path, kPathMax);
  StripTrailingBlanks(name);
  if (resolved != nullptr) strcpyX(resolved, name, kPathMax);
  int asGiven = 0, upper = 0, suffix = 0;
  const CDFstatus found = FindCDF(name, &asGiven, &upper, &suffix);
  if (found != CDF_OK) return found;
  std::string file;
  const std::size_t len = std::strlen(name);
  char expanded[kPathMax + 1];
  ExpandPath(name, expanded);
  if ((len > 4 && EndsWithIgCase(name, ".cdf")) || (len >= kVersionedExtChars + 1 && EndsWithIgCase(name, kVersionedExt)))
    file = expanded;
  else if (!ComposeFilePath(kCdfFileKind, expanded, asGiven, upper, suffix, 0, &file))
    return NO_SUCH_CDF;
  sX(ProbeGeneration(file.c_str(), isCurrent), &status);
  if (resolved != nullptr) strcpyX(resolved, file.c_str(), kPathMax);
  return status;
}

CDFstatus ValidateCDFTT2000(OpenCDF *cdf, long numZvars, long numRvars) {
  long date = 0;
  CDFstatus status = CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_GET, IT_CDF_LEAPSEC_DATE, &date, FN_END);
  if (IsError(status)) return status;
  if (date == 0 || LeapTableLastDate() >= date) return CDF_OK;
  for (int z = 1; z >= 0; --z) {
    const long count = z ? numZvars : numRvars;
    if (!z) {
      long numDims = 0, sizes[CDF_MAX_DIMS] = {0};
      status = CDFlib(FN_GET, IT_RVARS_NUM_DIMS, &numDims, IT_RVARS_DIM_SIZES, sizes, FN_END);
      if (IsError(status)) return status;
    }
    for (long n = 0; n < count; ++n) {
      long dataType = 0, maxRec = -1;
      status = CDFlib(FN_SELECT, z ? IT_ZVAR : IT_RVAR, n, FN_GET, z ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE, &dataType,
                      FN_END);
      if (IsError(status)) return status;
      if (dataType != CDF_TIME_TT2000) continue;
      status = CDFlib(FN_GET, z ? IT_ZVAR_MAX_REC : IT_RVAR_MAX_REC, &maxRec, FN_END);
      if (IsError(status)) return status;
      if (maxRec >= 0) return TT2000_USED_OUTDATED_TABLE;
    }
  }
  return CDF_OK;
}

CDFstatus CDFope(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item != IT_CDF) return ForeignItem(cursor);
  const char *given = cursor->Pointer<const char>();
  auto **outId = cursor->Pointer<CDFid>();
  if (outId == nullptr || given == nullptr) return BAD_ARGUMENT;
  *outId = nullptr;
  CDFstatus status = CDF_OK;

  // 1. The name as given, cut, without trailing blanks or a final ".cdf".
  char path[kPathMax + 1];
  if (std::strlen(given) > kPathMax) sX(CDF_NAME_TRUNC, &status);
  strcpyX(path, given, kPathMax);
  StripTrailingBlanks(path);
  int asGiven = 0, upper = 0, suffix = 0;
  const std::size_t len = std::strlen(path);
  char name[kPathMax + 1];
  bool exactVersioned = false;
  if (len >= kVersionedExtChars + 1 && EndsWithIgCase(path, kVersionedExt)) {
    // A name given with ".cdf;1" names exactly that file: its flags are recorded from
    // the given text and no other name is tried.
    const char *ext = path + len - kVersionedExtChars;
    const bool lower = std::strncmp(ext, ".cdf", 4) == 0, allUpper = std::strncmp(ext, ".CDF", 4) == 0;
    strcpyX(name, path, kPathMax);
    if (lower || allUpper) {
      name[len - kVersionedExtChars] = '\0';
      upper = allUpper;
      suffix = 1;
    } else {
      asGiven = 1;  // mixed case: only the name exactly as given
    }
    exactVersioned = true;
  } else {
    RemoveCDFFileExtension(path, name);
  }

  // 2. The search, then the name expanded once.
  if (!exactVersioned) {
    const CDFstatus found = FindCDF(name, &asGiven, &upper, &suffix);
    if (found != CDF_OK) return found;
  }
  char expanded[kPathMax + 1];
  if (!ExpandPathChecked(name, expanded)) return BAD_CDF_NAME;
  std::string file;
  if (!ComposeFilePath(kCdfFileKind, expanded, asGiven, upper, suffix, 0, &file)) return BAD_CDF_NAME;
  if (exactVersioned && !IsReg(file.c_str())) return NO_SUCH_CDF;

  // 3. The generation.
  int isCurrent = 1;
  const CDFstatus probe = ProbeGeneration(file.c_str(), &isCurrent);
  if (!sX(probe, &status)) return status;
  if (!isCurrent) return OpenLegacyCDF({file, name, expanded, asGiven, upper, suffix}, status, cur, outId);

  // 4.-5. The file, its prefix and a small cache for the header.
  PagedFile *stream = V_open64(file.c_str(), "r");
  if (stream == nullptr) return CDF_OPEN_ERROR;
  std::int32_t prefix[2] = {0, 0};
  if (V_seek64(stream, 0, 0) != 0 || !Read32s_64(stream, prefix, 2)) {
    V_close64(stream, nullptr, nullptr);
    return CDF_READ_ERROR;
  }
  const auto second = static_cast<std::uint32_t>(prefix[1]);
  const bool compressed = second == MAGIC_COMPRESSED;
  if (!compressed && second != MAGIC_UNCOMPRESSED) {
    V_close64(stream, nullptr, nullptr);
    return NOT_A_CDF;
  }
  if (!compressed && V_setcache64(stream, kHeaderCachePages) != 0) {
    V_close64(stream, nullptr, nullptr);
    return BAD_CACHE_SIZE;
  }
  // 5., 7. A whole-file-compressed file is expanded into a scratch copy, through which
  // everything after this reads and writes; a failure leaves no copy behind.
  PagedFile *copy = nullptr;
  if (compressed) {
    const CDFstatus expandStatus = ExpandCompressedFile(stream, false, &copy);
    if (expandStatus != CDF_OK) {
      V_close64(stream, nullptr, nullptr);
      return expandStatus;
    }
  }
  auto closeFiles = [&] {
    if (copy != nullptr) V_delete64(copy, nullptr);
    V_close64(stream, nullptr, nullptr);
  };

  // 6.-8. The record.
  OpenCDF *cdf = NewOpenCDF();
  char *pathCopy = cdf != nullptr ? static_cast<char *>(cdf_AllocateMemory(std::strlen(name) + 1)) : nullptr;
  if (pathCopy == nullptr) {
    DeleteOpenCDF(cdf);
    closeFiles();
    return BAD_MALLOC;
  }
  std::strcpy(pathCopy, name);
  cdf->pathName = pathCopy;
  try {
    cdf->resolvedBase = expanded;
  } catch (...) {
    FreeCDFid(cdf, 0);
    closeFiles();
    return BAD_MALLOC;
  }
  cdf->magic = OPENCDF_MAGIC_VALID;
  cdf->wideOffsets = 1;
  cdf->cdfFile = stream;
  cdf->uncompressedCopy = copy;
  cdf->workFile = copy != nullptr ? copy : stream;
  PagedFile *work = cdf->workFile;
  cdf->nameAsGiven = asGiven;
  cdf->upperCaseExt = upper;
  cdf->versionSuffix = suffix;
  cdf->accessMode = ACCESS_READ_ONLY;
  cdf->cdrOffset64 = kCdrOffset;

  // 9. CDR and GDR; the record is current from here on (the readers confirm through it).
  cur->cdf = cdf;
  *outId = cdf;
  std::int64_t gdr = 0;
  std::int32_t encoding = 0, flags = 0, version = 0, release = 0, increment = 0;
  CDFstatus step = ReadCDR64(work, kCdrOffset, SEL_CDR_GDR_OFFSET, &gdr, SEL_CDR_ENCODING, &encoding,
                             SEL_CDR_FLAGS, &flags, SEL_CDR_VERSION, &version, SEL_CDR_RELEASE, &release,
                             SEL_CDR_INCREMENT, &increment, SEL_END);
  std::int64_t eof = 0;
  std::int32_t numR = 0, numZ = 0, rMaxRec = -1, rNumDims = 0;
  if (step == CDF_OK) {
    cdf->gdrOffset64 = gdr;
    step = ReadGDR64(work, gdr, SEL_GDR_EOF, &eof, SEL_GDR_NUM_RVARS, &numR, SEL_GDR_NUM_ZVARS, &numZ,
                     SEL_GDR_RMAX_REC, &rMaxRec, SEL_END);
  }
  auto fail = [&](CDFstatus failure) {
    DiscardRecord(cdf, cur);
    *outId = nullptr;
    return failure;
  };
  if (step != CDF_OK) return fail(step);
  // The end of the records comes from the file, and new records are placed there: one
  // inside the GDR would overwrite live records, one past the file's own end would grow
  // it without bound (and every checksum would read up to it).
  std::int64_t gdrSize = 0;
  step = ReadGDR64(work, gdr, SEL_GDR_RECORD_SIZE, &gdrSize, SEL_END);
  if (step != CDF_OK) return fail(step);
  if (V_seek64(work, 0, kSeekEnd) != 0) return fail(CDF_READ_ERROR);
  const std::int64_t fileSize = V_tell64(work);
  if (gdrSize < 0 || gdrSize > eof || gdr > eof - gdrSize || eof > fileSize) return fail(CORRUPTED_V3_CDF);
  cdf->encoding = encoding;
  cdf->gdrEof64 = eof;
  cdf->rVarsMaxRec = rMaxRec;

  // 10. Flags, checksum method and caches.
  cdf->singleFile = (flags >> 1) & 1;
  cdf->rowMajor = flags & 1;
  cdf->checksumMethod = PriorTo("3.0.0", version, release, increment) ? CHECKSUM_NONE : CDFChecksumMethod(flags);
  cdf->workFileCache = !cdf->singleFile ? kMultiFileCachePages : copy != nullptr ? kCompressedCachePages : kSingleFileCachePages;
  cdf->lastDataVarNum = -1;
  cdf->lastDataVarIsZ = 0;

  // 11. Whole-file validation.
  const bool validate = CDFgetValidate() != 0;
  if (validate) {
    step = ValidateCDF64(cdf, cdf->workFile, cdf->cdrOffset64, eof, CDFgetValidateDebug());
    if (step != CDF_OK) return fail(step);
  }
  // The counts size the variable tables: each variable takes at least a VDR's fixed
  // part, so no file holds more variables than its length allows (checked whether
  // or not the file was validated).
  const std::int64_t fileBytes = work->length64 > 0 ? work->length64 : 0;
  const std::int64_t mostVars = fileBytes / 340;
  if (numR < 0 || numZ < 0 || numR > mostVars || numZ > mostVars) return fail(CORRUPTED_V3_CDF);

  // 12. rDimensions and the work file's cache.
  step = ReadGDR64(work, gdr, SEL_GDR_RNUM_DIMS, &rNumDims, SEL_END);
  if (step == CDF_OK && (rNumDims < 0 || rNumDims > CDF_MAX_DIMS)) step = CORRUPTED_V3_CDF;
  if (step == CDF_OK && rNumDims > 0) step = ReadGDR64(work, gdr, SEL_GDR_RDIM_SIZES, cdf->rVarsDimSizes, SEL_END);
  if (step != CDF_OK) return fail(step);
  cdf->rVarsNumDims = rNumDims;
  if (V_setcache64(cdf->workFile, cdf->workFileCache) != 0) return fail(BAD_CACHE_SIZE);

  // 13. The variable tables, sized to the counts.
  if (CDFstatus s = SetUpOpenedTables(cdf, numR, numZ); s != CDF_OK) return fail(s);

  // 14. Digest and TT2000 data.
  const bool v350 = !PriorTo("3.5.0", version, release, increment);
  if (validate) {
    if (cdf->singleFile && cdf->checksumMethod != CHECKSUM_NONE) {
      step = CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_CONFIRM, IT_CDF_CHECKSUM, FN_END);
      if (IsError(step)) return fail(step);
    }
    if (v350) {
      step = ValidateCDFTT2000(cdf, numZ, numR);
      if (IsError(step)) return fail(step);
      sX(step, &status);
    }
  }

  // 15. Files of 3.5.0 or later keep the leap-second table from being reloaded.
  if (v350) CountOpenCDF(cdf);
  cur->cdf = cdf;
  *outId = cdf;
  return status;
}

}  // namespace cdf
