// The MD5 checksum of a single-file CDF, for both file generations: where the digest
// stands, computing it over the file's bytes, and verifying or writing it.
//
// The exported entries CDFVerifyChecksum and CDFAddChecksum (declared in cdf.h) pick
// the body of the CDF's generation. Digest and summed bytes go through the stdio
// stream of the ".cdf" file, past its page cache; callers write out dirty pages first.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// Bytes read per pass while summing a file, and the size of the read buffer.
constexpr std::int64_t kChecksumReadBytes = 1048576;
constexpr std::int64_t kChecksumBufferBytes = 1048648;
// Bytes of a stored digest.
constexpr std::int64_t kChecksumDigestBytes = 16;

// How one generation locates the digest of an open CDF.
struct ChecksumGeneration {
  // The CDR's flags and GDR offset, read through the work file; a reader status.
  CDFstatus (*readHeader)(OpenCDF *cdf, std::int32_t *flags, std::int64_t *gdrOffset);
  // The digest offset D: the GDR's end of file of a plain file, or right after the
  // CPR of a whole-file-compressed one; read from the ".cdf" file. A reader status.
  CDFstatus (*digestOffset)(OpenCDF *cdf, std::int64_t gdrOffset, std::int64_t *offset);
};

// The shared bodies: VerifyChecksum64/VerifyChecksum and AddChecksum64/AddChecksum.
CDFstatus VerifyChecksumWith(const ChecksumGeneration &generation, OpenCDF *cdf);
int AddChecksumWith(const ChecksumGeneration &generation, OpenCDF *cdf);

// The current-generation bodies behind the exported entries.
CDFstatus VerifyChecksum64(OpenCDF *cdf);
int AddChecksum64(OpenCDF *cdf);

// The MD5 digest of the first length bytes of the file's stream: 1, or 0 when the
// stream cannot be positioned, the buffer cannot be had or a read comes up short.
int ComputeChecksumMD5_64(PagedFile *file, std::int64_t length, unsigned char digest[16]);
// Reads the 16 digest bytes at offset of the file's stream: 1, or 0.
int GetChecksumMD5_64(PagedFile *file, std::int64_t offset, unsigned char digest[16]);
// Writes the 16 digest bytes at offset of the file's stream and flushes it: 1, or 0
// (a failed flush also sets the file's error flag).
int AddChecksumMD5_64(PagedFile *file, std::int64_t offset, const unsigned char digest[16]);

}  // namespace cdf
