/*
 * Adapts the shared checksum code to files whose records hold 32-bit offsets. Two readers, one for
 * the header and one for the digest's position, are bundled in a table that verifying and adding
 * both pass to the shared routines. The stream digest functions forward unchanged.
 */
#include "legacy/checksum.h"

#include <cstdint>

#include "engine/integrity/checksum.h"
#include "engine/records/record_format.h"
#include "engine/state/open_cdf.h"
#include "legacy/records.h"

namespace cdf {
namespace {

// The legacy header: every size and offset is a 32-bit word.
CDFstatus ReadHeader32(OpenCDF *cdf, std::int32_t *flags, std::int64_t *gdrOffset) {
  // The record field is one 32-bit word, so it is read into a local of that width and then
  // widened.
  std::int32_t gdr = 0;
  const CDFstatus status = ReadCDR(cdf->workFile, cdf->cdrOffset32, SEL_CDR_FLAGS,
                                                  flags, SEL_CDR_GDR_OFFSET, &gdr, SEL_END);
  *gdrOffset = gdr;
  return status;
}

CDFstatus DigestOffset32(OpenCDF *cdf, std::int64_t gdrOffset, std::int64_t *offset) {
  if (cdf->uncompressedCopy == nullptr) {
    std::int32_t eof = 0;
    const CDFstatus status =
        ReadGDR(cdf->cdfFile, gdrOffset, SEL_GDR_EOF, &eof, SEL_END);
    *offset = eof;
    return status;
  }
  // With an uncompressed copy present, the digest follows the CCR and CPR in cdfFile. The sum
  // takes the CPR to lie directly after the CCR; cprOffset serves only to read its size. With
  // cdrOffset32 8, ccrSize 1000 and cprSize 28, the offset is 1036.
  std::int32_t ccrSize = 0, cprOffset = 0, cprSize = 0;
  CDFstatus status = ReadCCR(cdf->cdfFile, cdf->cdrOffset32, SEL_CCR_RECORD_SIZE,
                                            &ccrSize, SEL_CCR_CPR_OFFSET, &cprOffset, SEL_END);
  if (status != CDF_OK) return status;
  status = ReadCPR(cdf->cdfFile, cprOffset, SEL_CPR_RECORD_SIZE, &cprSize, SEL_END);
  if (status != CDF_OK) return status;
  // 64-bit arithmetic: no sum of two words can wrap; a negative size gives no offset.
  *offset = (ccrSize < 0 || cprSize < 0) ? -1 : cdf->cdrOffset32 + std::int64_t{ccrSize} + cprSize;
  return CDF_OK;
}

constexpr ChecksumGeneration kGeneration32 = {ReadHeader32, DigestOffset32};

}  // namespace

CDFstatus VerifyChecksum(OpenCDF *cdf) { return VerifyChecksumWith(kGeneration32, cdf); }
int AddChecksum(OpenCDF *cdf) { return AddChecksumWith(kGeneration32, cdf); }

// The stream operations are the same for both offset families.
int ComputeChecksumMD5(PagedFile *file, std::int64_t length, unsigned char digest[16]) {
  return ComputeChecksumMD5_64(file, length, digest);
}
int GetChecksumMD5(PagedFile *file, std::int64_t offset, unsigned char digest[16]) {
  return GetChecksumMD5_64(file, offset, digest);
}
int AddChecksumMD5(PagedFile *file, std::int64_t offset, const unsigned char digest[16]) {
  return AddChecksumMD5_64(file, offset, digest);
}

}  // namespace cdf
