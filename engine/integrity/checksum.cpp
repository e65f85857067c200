#include "engine/integrity/checksum.h"

#include <cstring>
#include <limits>

#include "core/memory.h"
#include "engine/integrity/md5.h"
#include "engine/records/records64.h"
#include "engine/records/record_format.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/state/generation_table.h"

namespace cdf {
namespace {

// A stream that can be read or written directly.
bool Usable(const PagedFile *file) {
  return file != nullptr && file->magic == PAGEDFILE_MAGIC && file->stream != nullptr;
}

// The live open-file record behind a handle, or null.
OpenCDF *LiveCdf(CDFid id) {
  auto *cdf = static_cast<OpenCDF *>(id);
  // The registry first: a released record's memory is never read.
  if (!IsLiveRecord(cdf) || cdf->magic != OPENCDF_MAGIC_VALID) return nullptr;
  return cdf;
}

// ---- where the current generation keeps the digest ----

CDFstatus ReadHeader64(OpenCDF *cdf, std::int32_t *flags, std::int64_t *gdrOffset) {
  return ReadCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_FLAGS, flags, SEL_CDR_GDR_OFFSET,
                   gdrOffset, SEL_END);
}

CDFstatus DigestOffset64(OpenCDF *cdf, std::int64_t gdrOffset, std::int64_t *offset) {
  if (cdf->uncompressedCopy == nullptr)
    return ReadGDR64(cdf->cdfFile, gdrOffset, SEL_GDR_EOF, offset, SEL_END);
  std::int64_t ccrSize, cprOffset, cprSize;
  CDFstatus status = ReadCCR64(cdf->cdfFile, cdf->cdrOffset64, SEL_CCR_RECORD_SIZE, &ccrSize,
                               SEL_CCR_CPR_OFFSET, &cprOffset, SEL_END);
  if (status != CDF_OK) return status;
  status = ReadCPR64(cdf->cdfFile, cprOffset, SEL_CPR_RECORD_SIZE, &cprSize, SEL_END);
  if (status != CDF_OK) return status;
  // Sizes from a damaged file must not wrap the sum; a negative D is never read.
  if (ccrSize < 0 || cprSize < 0 ||
      ccrSize > std::numeric_limits<std::int64_t>::max() - cdf->cdrOffset64 - cprSize)
    *offset = -1;
  else
    *offset = cdf->cdrOffset64 + ccrSize + cprSize;
  return CDF_OK;
}

constexpr ChecksumGeneration kGeneration64 = {ReadHeader64, DigestOffset64};

// Locates the digest: *wanted false when the header asks for no MD5 digest.
CDFstatus Locate(const ChecksumGeneration &generation, OpenCDF *cdf, bool *wanted,
                 std::int64_t *offset) {
  std::int32_t flags = 0;
  std::int64_t gdrOffset = 0;
  *wanted = false;
  CDFstatus status = generation.readHeader(cdf, &flags, &gdrOffset);
  if (status != CDF_OK) return status;
  if ((flags & CDR_FLAG_CHECKSUM) == 0) return CDF_OK;
  status = generation.digestOffset(cdf, gdrOffset, offset);
  if (status != CDF_OK) return status;
  *wanted = (flags & CDR_FLAG_CHECKSUM_MD5) != 0;  // "other": recorded, never computed
  return CDF_OK;
}

// ---- the digest added when a CDF's file is closed ----

// What the close of either paged-file family does with the CDF handed to it: a CDF
// that was written (read-only mode off, opened for update), single-file and with a
// checksum method has its digest added (CDFAddChecksum); 0 when that failed.
int DigestAtFileClose(OpenCDF *cdf) {
  const bool wanted = cdf->readOnlyMode == 0 && cdf->accessMode == ACCESS_READ_WRITE && cdf->singleFile != 0 &&
                      cdf->checksumMethod != CHECKSUM_NONE;
  if (!wanted) return 1;
  return CDFAddChecksum(static_cast<CDFid>(cdf)) == 0 ? 0 : 1;
}

// The paged file calls it through the hook it offers (SetCloseDigest).
[[maybe_unused]] const bool kCloseDigestInstalled = (SetCloseDigest(&DigestAtFileClose), true);

}  // namespace

int ComputeChecksumMD5_64(PagedFile *file, std::int64_t length, unsigned char digest[16]) {
  if (!Usable(file) || length < 0 || !IoSeek(file->stream, 0)) return 0;
  auto *buffer = static_cast<unsigned char *>(cdf_AllocateMemory(kChecksumBufferBytes));
  if (buffer == nullptr) return 0;
  MD5Context context;
  MD5Init(&context);
  int done = 1;
  for (std::int64_t summed = 0; summed < length;) {
    const std::int64_t piece = std::min(kChecksumReadBytes, length - summed);
    if (!IoRead(file->stream, buffer, static_cast<std::size_t>(piece))) {
      done = 0;
      break;
    }
    MD5Update(&context, buffer, static_cast<std::size_t>(piece));
    summed += piece;
  }
  MD5FinalZ(digest, &context);
  cdf_FreeMemory(buffer);
  return done;
}

int GetChecksumMD5_64(PagedFile *file, std::int64_t offset, unsigned char digest[16]) {
  if (!Usable(file) || offset < 0 || !IoSeek(file->stream, offset)) return 0;
  return IoRead(file->stream, digest, kChecksumDigestBytes) ? 1 : 0;
}

int AddChecksumMD5_64(PagedFile *file, std::int64_t offset, const unsigned char digest[16]) {
  if (!Usable(file) || offset < 0 || !IoSeek(file->stream, offset)) return 0;
  if (!IoWrite(file->stream, digest, kChecksumDigestBytes)) return 0;
  if (!IoFlush(file->stream)) {
    file->error = 1;
    return 0;
  }
  return 1;
}

CDFstatus VerifyChecksumWith(const ChecksumGeneration &generation, OpenCDF *cdf) {
  if (cdf == nullptr) return BAD_CDF_ID;
  bool wanted;
  std::int64_t offset = 0;
  const CDFstatus status = Locate(generation, cdf, &wanted, &offset);
  if (status != CDF_OK || !wanted) return status;
  unsigned char stored[kMd5DigestBytes], computed[kMd5DigestBytes];
  if (!GetChecksumMD5_64(cdf->cdfFile, offset, stored)) return CHECKSUM_ERROR;
  if (!ComputeChecksumMD5_64(cdf->cdfFile, offset, computed)) return CHECKSUM_ERROR;
  return std::memcmp(stored, computed, sizeof stored) == 0 ? CDF_OK : CHECKSUM_ERROR;
}

int AddChecksumWith(const ChecksumGeneration &generation, OpenCDF *cdf) {
  if (cdf == nullptr) return 0;
  bool wanted;
  std::int64_t offset = 0;
  // A header that cannot be read is a failure: 0, never a status that a caller could
  // take for the digest written.
  if (Locate(generation, cdf, &wanted, &offset) != CDF_OK) return 0;
  if (!wanted) return 1;
  unsigned char digest[kMd5DigestBytes];
  if (!ComputeChecksumMD5_64(cdf->cdfFile, offset, digest)) return 0;
  return AddChecksumMD5_64(cdf->cdfFile, offset, digest);
}

CDFstatus VerifyChecksum64(OpenCDF *cdf) { return VerifyChecksumWith(kGeneration64, cdf); }
int AddChecksum64(OpenCDF *cdf) { return AddChecksumWith(kGeneration64, cdf); }

}  // namespace cdf

extern "C" CDF_EXPORT CDFstatus CDFVerifyChecksum(CDFid id) {
  cdf::OpenCDF *cdf = cdf::LiveCdf(id);
  if (cdf == nullptr) return BAD_CDF_ID;
  return cdf::GenerationOf(cdf).verifyChecksum(cdf);
}

extern "C" CDF_EXPORT long CDFAddChecksum(CDFid id) {
  cdf::OpenCDF *cdf = cdf::LiveCdf(id);
  if (cdf == nullptr) return 0;
  return cdf::GenerationOf(cdf).addChecksum(cdf);
}
