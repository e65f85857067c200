// The whole-file-compressed CDF's open, save, close and compression switch.
#include "engine/ops/open/container_ops.h"

#include <string>

#include "engine/container/container.h"
#include "engine/container/container_replace.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"
#include "engine/state/file_names.h"
#include "engine/state/open_cdf.h"
#include "engine/state/scratch_directory.h"

namespace cdf {
namespace {

// Extension of the scratch copy's fallback names.
constexpr char kCopyExtension[] = "cdf";

int CloseFile(PagedFile *file, bool legacy, PagedFileStats *stats) {
  return legacy ? V_close(file, nullptr, stats) : V_close64(file, nullptr, stats);
}

// Writes the container of copy, with the generation's CPR, into a new file.
FileFiller ContainerFiller(OpenCDF *cdf, PagedFile *copy, const CPRRecord64 &cpr64, const CPRrecord32 &cpr32) {
  return [cdf, copy, cpr64, cpr32](PagedFile *file, bool) {
    return cdf->wideOffsets ? WriteContainer64(copy, file, &cpr64, false) : WriteContainer(copy, file, &cpr32, false);
  };
}

// Adds the digest of the new file while it stands in for the CDF's file.
CDFstatus AddDigestTo(OpenCDF *cdf, PagedFile *file) {
  PagedFile *old = cdf->cdfFile;
  cdf->cdfFile = file;
  const long added = CDFAddChecksum(static_cast<CDFid>(cdf));
  cdf->cdfFile = old;
  return added != 0 ? CDF_OK : CDF_CLOSE_ERROR;
}

// Puts the replacement in as the CDF's file: the old stream is closed without being
// written (its name now leads to the new file). A file written in place stays.
void Install(OpenCDF *cdf, PagedFile *replacement, PagedFileStats *oldStats) {
  if (replacement == cdf->cdfFile) return;
  const bool legacy = !cdf->wideOffsets;
  PagedFileStats stats{};
  if (cdf->cdfFile != nullptr) {
    V_clear(cdf->cdfFile);
    CloseFile(cdf->cdfFile, legacy, &stats);
  }
  AddTOvStats(oldStats != nullptr ? oldStats : &cdf->cdfFileStats, &stats);
  if (cdf->workFile == cdf->cdfFile) cdf->workFile = replacement;
  cdf->cdfFile = replacement;
}

// Rewrites the CDF's file whole with what fill writes, by a new file in its place or in
// the file itself; renameFailure when the new file cannot take the name. *replaced
// tells whether the file now holds the new content.
CDFstatus Replace(OpenCDF *cdf, const FileFiller &fill, const FileFiller &seal, CDFstatus renameFailure,
                  PagedFileStats *oldStats, bool *replaced) {
  *replaced = false;
  ReplaceRequest request;
  char path[CDF_PATHNAME_LEN + 1];
  if (!CdfFilePath(cdf, kCdfFileKind, 0, path)) return CDF_CREATE_ERROR;
  request.path = path;
  request.legacyFamily = !cdf->wideOffsets;
  request.renameFailure = renameFailure;
  request.current = cdf->cdfFile;
  request.wholeImage = true;
  // Staged where the CDF's scratch files go: the current directory when no directory
  // is named and it takes files, else /tmp.
  const char *scratch = ScratchDirectory(cdf);
  request.stagingDirectory = scratch != nullptr ? scratch : IoDirWritable(nullptr) ? "." : "/tmp";
  PagedFile *replacement = nullptr;
  const CDFstatus status = ReplaceFile(request, fill, seal, &replacement);
  if (replacement != nullptr) {
    Install(cdf, replacement, oldStats);
    *replaced = true;
  }
  return status;
}

int SetCache(PagedFile *file, bool legacy, std::int32_t pages) {
  return legacy ? V_setcache(file, pages) : V_setcache64(file, pages);
}

}  // namespace

bool DigestAtClose(const OpenCDF *cdf) { return cdf->uncompressedCopy == nullptr; }

CDFstatus CloseCompressedFiles(OpenCDF *cdf, PagedFileStats *stats) {
  const bool legacy = !cdf->wideOffsets;
  if (cdf->accessMode == ACCESS_READ_WRITE) {
    if ((legacy ? V_flush(cdf->uncompressedCopy) : V_flush64(cdf->uncompressedCopy)) != 0) return CDF_WRITE_ERROR;
    const bool digest = cdf->readOnlyMode == 0 && cdf->singleFile != 0 && cdf->checksumMethod != CHECKSUM_NONE;
    if (CDFstatus s = RewriteContainer(cdf, digest, stats); s != CDF_OK) return s;
  }
  PagedFileStats fileStats{}, copyStats{};
  const int closed = CloseFile(cdf->cdfFile, legacy, &fileStats);
  cdf->cdfFile = nullptr;
  const int deleted = V_delete64(cdf->uncompressedCopy, &copyStats);
  cdf->uncompressedCopy = cdf->workFile = nullptr;
  AddTOvStats(stats, &fileStats);
  AddTOvStats(stats, &copyStats);
  return closed != 0 || deleted != 0 ? CDF_CLOSE_ERROR : CDF_OK;
}

CDFstatus SaveCompressedFiles(OpenCDF *cdf, bool *keepOpen) {
  const bool legacy = !cdf->wideOffsets;
  PagedFile *copy = cdf->uncompressedCopy;
  *keepOpen = true;
  if ((legacy ? FlushCache(copy, copy->mruPage) : FlushCache64(copy, copy->mruPage)) == 0) return CDF_WRITE_ERROR;
  *keepOpen = false;
  if ((legacy ? V_flush(copy) : V_flush64(copy)) != 0) return CDF_WRITE_ERROR;
  return RewriteContainer(cdf, false, &cdf->cdfFileStats);
}

CDFstatus ExpandCompressedFile(PagedFile *compressed, bool legacy, PagedFile **copy) {
  *copy = V_scratch(ScratchDirectory(nullptr), kCopyExtension);
  if (*copy == nullptr) return CDF_CREATE_ERROR;
  CDFstatus status = CDF_OK;
  if ((legacy ? V_setcache(*copy, kCompressedCachePages) : V_setcache64(*copy, kCompressedCachePages)) != 0)
    status = BAD_CACHE_SIZE;
  else
    status = legacy ? DecompressCDF(compressed, *copy) : DecompressCDF64(compressed, *copy);
  if (status != CDF_OK) {
    V_delete64(*copy, nullptr);
    *copy = nullptr;
  }
  return status;
}

CDFstatus RewriteContainer(OpenCDF *cdf, bool addDigest, PagedFileStats *oldStats) {
  CPRRecord64 cpr64{};
  CPRrecord32 cpr32{};
  const CDFstatus read =
      cdf->wideOffsets ? ReadContainerCPR64(cdf->cdfFile, &cpr64, nullptr) : ReadContainerCPR(cdf->cdfFile, &cpr32, nullptr);
  if (read != CDF_OK) return read;
  FileFiller seal;
  if (addDigest) seal = [cdf](PagedFile *file, bool) { return AddDigestTo(cdf, file); };
  bool replaced = false;
  return Replace(cdf, ContainerFiller(cdf, cdf->uncompressedCopy, cpr64, cpr32), seal, CDF_CLOSE_ERROR, oldStats,
                 &replaced);
}

CDFstatus SwitchFileCompression(OpenCDF *cdf, long type, const long *parms) {
  const bool legacy = !cdf->wideOffsets;
  bool replaced = false;
  if (type == 0) {
    if (cdf->uncompressedCopy == nullptr) return CDF_OK;
    PagedFile *copy = cdf->uncompressedCopy;
    FileFiller fill = [copy, legacy](PagedFile *file, bool) {
      return legacy ? CopyCDF(copy, file) : CopyCDF64(copy, file);
    };
    const CDFstatus status = Replace(cdf, fill, nullptr, CDF_CLOSE_ERROR, nullptr, &replaced);
    if (!replaced) return status;
    // The file is the plain image now: the copy goes, the file is the work file.
    cdf->workFile = cdf->cdfFile;
    PagedFileStats stats{};
    const int deleted = V_delete64(copy, &stats);
    cdf->uncompressedCopy = nullptr;
    AddTOvStats(&cdf->uncompressedStats, &stats);
    if (status != CDF_OK) return status;
    if (deleted != 0) return SCRATCH_DELETE_ERROR;
    if (SetCache(cdf->workFile, legacy, cdf->workFileCache) != 0) return BAD_CACHE_SIZE;
    return CDF_OK;
  }
  // A plain CDF first gets its copy; the copy becomes the work file only once the new
  // container stands in the file's place.
  PagedFile *copy = cdf->uncompressedCopy;
  const bool madeCopy = copy == nullptr;
  if (madeCopy) {
    copy = V_scratch(ScratchDirectory(cdf), kCopyExtension);
    if (copy == nullptr) return CDF_CREATE_ERROR;
    CDFstatus made = CDF_OK;
    if (SetCache(copy, legacy, kCompressedCachePages) != 0)
      made = BAD_CACHE_SIZE;
    else if ((made = legacy ? CopyCDF(cdf->cdfFile, copy) : CopyCDF64(cdf->cdfFile, copy)) == CDF_OK &&
             (legacy ? V_flush(copy) : V_flush64(copy)) != 0)
      made = CDF_WRITE_ERROR;
    if (made != CDF_OK) {
      V_delete64(copy, nullptr);
      return made;
    }
  }
  const CPRRecord64 cpr64 = MakeContainerCPR64(type, parms);
  const CPRrecord32 cpr32 = MakeContainerCPR(type, parms);
  const CDFstatus status =
      Replace(cdf, ContainerFiller(cdf, copy, cpr64, cpr32), nullptr, CDF_DELETE_ERROR, nullptr, &replaced);
  if (madeCopy) {
    if (!replaced) {
      V_delete64(copy, nullptr);
      return status;
    }
    cdf->uncompressedCopy = cdf->workFile = copy;
    cdf->workFileCache = kCompressedCachePages;
  }
  return status;
}

}  // namespace cdf
