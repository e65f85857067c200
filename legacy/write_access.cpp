// Write access to legacy files. A legacy file is opened read-only; the first
// operation that writes reopens it for update (on the same file only) and brings it up
// to date: the prefix, the corrections that files of old versions need, the blocking
// factors of non-record-varying variables, the library's notice.
//
// The corrections rewrite records all over the file, so where a copy can take the
// file's place they are made in a copy beside it, corrected and stamped 2.7.2, which
// takes the file's name only once every step succeeded (the one rewrite of a whole
// file, which follows links and keeps owner, group and mode); a failure then leaves
// the file exactly as it was. Where no copy can take its place (other hard links, a
// directory that takes no new name, an owner the copy cannot be given) they are made
// in the file itself. A failure takes the CDF down. A whole-file-compressed file is
// corrected in its decompressed copy, which its close or save compresses into the
// file by the same rewrite.
#include "legacy/write_access.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "core/status.h"
#include "engine/container/container_replace.h"
#include "engine/ops/put/blocking_factors.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/close/abort_access.h"
#include "engine/records/free_space.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/record_search.h"
#include "engine/vars/shared_var.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "legacy/corrections.h"
#include "legacy/generation.h"
#include "legacy/lifecycle.h"
#include "legacy/records.h"
#include "legacy/vars.h"

namespace cdf {
namespace {

int GiveUp(OpenCDF *cdf, CDFstatus failure, CDFstatus *status) {
  AbortAccess(cdf, 0, 0);
  sX(failure, status);
  return 0;
}

// Bytes copied at a time into the corrected copy.
constexpr std::size_t kCopyChunk = 1 << 16;

// Copies the whole of from into the empty to.
CDFstatus CopyWhole(PagedFile *from, PagedFile *to) {
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyChunk]);
  if (!buffer) return BAD_MALLOC;
  const std::int64_t length = from->length32;
  for (std::int64_t at = 0; at < length;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(length - at, kCopyChunk));
    if (V_seek(from, at, 0) != 0 || V_read(buffer.get(), 1, n, from) != n) return CDF_READ_ERROR;
    if (V_seek(to, at, 0) != 0 || V_write(buffer.get(), 1, n, to) != n) return CDF_WRITE_ERROR;
    at += static_cast<std::int64_t>(n);
  }
  return CDF_OK;
}

// Brings the file up to date through the one rewrite: a copy of the work file is
// corrected and put in the file's place, or, where no copy can take its place, the
// work file itself is corrected. From then on the stream that holds the corrected
// file is the CDF's file. On failure the copy is gone and the work file is the one it
// was (corrected in part when it was written in place).
CDFstatus CorrectFile(OpenCDF *cdf, const std::string &path) {
  PagedFile *original = cdf->workFile;
  ReplaceRequest request;
  request.path = path;
  request.legacyFamily = true;
  request.current = original;
  request.wholeImage = false;
  auto fill = [cdf, original](PagedFile *file, bool inPlace) {
    CDFstatus s = inPlace ? CDF_OK : CopyWhole(original, file);
    if (s == CDF_OK) {
      cdf->workFile = file;
      s = BringUpToDate(cdf);
      cdf->workFile = original;
    }
    return s;
  };
  PagedFile *replacement = nullptr;
  if (CDFstatus s = ReplaceFile(request, fill, nullptr, &replacement); s != CDF_OK) return s;
  if (replacement == original) return CDF_OK;
  // The old file has lost its name and holds nothing unwritten; its close cannot
  // change what the CDF now is.
  PagedFileStats stats{};
  V_close(original, nullptr, &stats);
  AddTOvStats(&cdf->cdfFileStats, &stats);
  cdf->cdfFile = cdf->workFile = replacement;
  return V_setcache(replacement, cdf->workFileCache) == 0 ? CDF_OK : BAD_CACHE_SIZE;
}

}  // namespace

CDFstatus CorrectBlockingFactors(OpenCDF *cdf) { return CorrectBlockingFactorsOf<Generation<rec::Gen32>>(cdf); }

int WriteAccess(OpenCDF *cdf, int forDeletion, CDFstatus *status) {
  if (cdf->accessMode == ACCESS_READ_WRITE) return 1;
  static constexpr WriteReopenSteps kSteps{V_open, V_close, CloseVarFiles, AbortAccess};
  std::string path;
  if (!ReopenForWriteOf(cdf, kSteps, &path, status)) return 0;
  const bool compressed = cdf->uncompressedCopy != nullptr;
  if (forDeletion) return 1;
  if (!compressed && CorrectionsPending(cdf)) {
    // The work file's cache serves the copy's reading, or the corrections in place.
    if (V_setcache(cdf->workFile, cdf->workFileCache) != 0) return GiveUp(cdf, BAD_CACHE_SIZE, status);
    CDFstatus corrected = BAD_MALLOC;
    try {
      corrected = CorrectFile(cdf, path);
    } catch (const std::bad_alloc &) {
      // Only the request and the steps' holder allocate; the file is as it was.
    }
    if (corrected != CDF_OK) return GiveUp(cdf, corrected, status);
  } else {
    if (!compressed && V_setcache(cdf->workFile, cdf->workFileCache) != 0)
      return GiveUp(cdf, BAD_CACHE_SIZE, status);
    const CDFstatus step = BringUpToDate(cdf);
    if (step != CDF_OK) return GiveUp(cdf, step, status);
  }
  return 1;
}

}  // namespace cdf
