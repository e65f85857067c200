// The record of a new CDF, alike in both generations (engine/ops/create/create_frame.h).
#include "engine/ops/create/create_frame.h"

#include <cstring>

#include "core/memory.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/settings.h"
#include "core/types.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/state/file_names.h"
#include "engine/state/open_cdf.h"

namespace cdf {

// Prepares a new file in two steps around the caller's open: NewFileNames turns the given name
// into a base name, an expanded base and a file path, and NewCreatedCdf then wraps the opened
// stream in a filled-in OpenCDF. Neither makes the CDF current or writes its header records.
CDFstatus NewFileNames(const char *given, bool legacy, char (&name)[CDF_PATHNAME_LEN + 1],
                       char (&expanded)[CDF_PATHNAME_LEN + 1], std::string *file, CDFstatus *status) {
  char cut[CDF_PATHNAME_LEN + 1];
  if (std::strlen(given) > CDF_PATHNAME_LEN) sX(CDF_NAME_TRUNC, status);
  strcpyX(cut, given, CDF_PATHNAME_LEN);
  if (legacy) {
    StripTrailingBlanks(cut);
    RemoveCDFFileExtension(cut, name);
  } else {
    RemoveCDFFileExtension(cut, name);
    StripTrailingBlanks(name);
  }
  const char *slash = std::strrchr(name, '/');
  // Only the part after the last slash is checked as a CDF name; directories are not.
  if (!ValidCDFname(slash != nullptr ? slash + 1 : name)) return BAD_CDF_NAME;
  if (!ExpandPathChecked(name, expanded)) return BAD_CDF_NAME;
  if (!ComposeFilePath(kCdfFileKind, expanded, 0, 0, 0, 0, file)) return BAD_CDF_NAME;
  return CDF_OK;
}

// The caller must have checked numDims and dimSizes, which are narrowed and copied here unchecked.
// After a null return the stream must not be used again.
OpenCDF *NewCreatedCdf(PagedFile *stream, bool legacy, const char *name, const char *expanded, long numDims,
                       const long *dimSizes) {
  OpenCDF *cdf = NewOpenCDF();
  char *pathCopy = cdf != nullptr ? static_cast<char *>(cdf_AllocateMemory(std::strlen(name) + 1)) : nullptr;
  bool made = pathCopy != nullptr;
  if (made) {
    // Assigning the string can throw, and catching it here sends that case through the same
    // cleanup as a failed allocation.
    try {
      cdf->resolvedBase = expanded;
    } catch (...) {
      made = false;
    }
  }
  if (!made) {
    cdf_FreeMemory(pathCopy);
    DeleteOpenCDF(cdf);
    if (legacy) V_delete(stream, nullptr);
    else V_delete64(stream, nullptr);
    return nullptr;
  }
  std::strcpy(pathCopy, name);
  cdf->pathName = pathCopy;
  cdf->magic = OPENCDF_MAGIC_VALID;
  cdf->wideOffsets = legacy ? 0 : 1;
  // Both fields share one stream, so whoever deletes it must clear both.
  cdf->workFile = cdf->cdfFile = stream;
  cdf->decoding = HOST_DECODING;
  cdf->accessMode = ACCESS_READ_WRITE;
  cdf->encoding = HostEncoding();
  cdf->singleFile = 1;
  cdf->rowMajor = 1;
  // -1 means no rVariable record has been written; record numbers start at 0.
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
  return cdf;
}

}  // namespace cdf
