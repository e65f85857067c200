// The MD5 checksum of legacy-generation files: the bodies behind CDFVerifyChecksum
// and CDFAddChecksum for CDFs with 32-bit offsets, and the digest routines on a stream.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// CDF_OK (no MD5 digest asked for, or it matches), CHECKSUM_ERROR, or a record read error.
CDFstatus VerifyChecksum(OpenCDF *cdf);
// 1 when the digest was written or the file asks for none; 0 when it cannot be
// located, computed or written.
int AddChecksum(OpenCDF *cdf);
// The digest routines on the stream of a legacy file: 1 done, 0 failed.
int ComputeChecksumMD5(PagedFile *file, std::int64_t length, unsigned char digest[16]);
int GetChecksumMD5(PagedFile *file, std::int64_t offset, unsigned char digest[16]);
int AddChecksumMD5(PagedFile *file, std::int64_t offset, const unsigned char digest[16]);

}  // namespace cdf
