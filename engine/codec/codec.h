// Compression dispatch: one byte range of a paged file compressed into, or expanded
// from, a byte range of another, by compression type (1 run-length of zero bytes,
// 2 Huffman, 3 adaptive Huffman, 5 GZIP). Both offset families share these; the
// legacy names narrow their offsets and sizes with a range check.
//
// Every decoder is bounded: it writes at most the expected size and reads at most the
// compressed size; output of any other length than expected is a decompression error.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct PagedFile;

// Compresses srcSize bytes at srcOffset of src into dst at dstOffset; the number of
// bytes written goes to *compressedSize. readFail/writeFail are the statuses reported
// for a failed seek, read or write of the source or destination. Types 1-3 take one
// parameter that must be 0, type 5 a level 1-9; anything else is UNKNOWN_COMPRESSION.
CDFstatus Compress64(PagedFile *src, std::int64_t srcOffset, std::int64_t srcSize,
                     CDFstatus readFail, std::int32_t cType, const std::int32_t *cParms,
                     PagedFile *dst, std::int64_t dstOffset, std::int64_t *compressedSize,
                     CDFstatus writeFail);

// Expands compressedSize bytes at srcOffset of src into dst at dstOffset; exactly
// expectedSize bytes must come out (DECOMPRESSION_ERROR for types 1-3,
// ZLIB_DECOMPRESSION_ERROR for type 5 otherwise), never more are written.
CDFstatus Decompress64(PagedFile *src, std::int64_t srcOffset, std::int64_t compressedSize,
                       std::int64_t expectedSize, CDFstatus readFail, std::int32_t cType,
                       const std::int32_t *cParms, PagedFile *dst, std::int64_t dstOffset,
                       CDFstatus writeFail);

// The legacy family's names: offsets and sizes above 2^31 - 1 are refused.
CDFstatus Compress(PagedFile *src, std::int32_t srcOffset, std::int32_t srcSize,
                   CDFstatus readFail, std::int32_t cType, const std::int32_t *cParms,
                   PagedFile *dst, std::int32_t dstOffset, std::int32_t *compressedSize,
                   CDFstatus writeFail);
CDFstatus Decompress(PagedFile *src, std::int32_t srcOffset, std::int32_t compressedSize,
                     std::int32_t expectedSize, CDFstatus readFail, std::int32_t cType,
                     const std::int32_t *cParms, PagedFile *dst, std::int32_t dstOffset,
                     CDFstatus writeFail);

}  // namespace cdf
