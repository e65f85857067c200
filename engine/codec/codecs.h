// The four codecs, each a stream-to-stream copy between byte ranges of two paged
// files: run-length coding of zero bytes, static Huffman, adaptive Huffman and GZIP.
// The names ending in 64 work on the current offset family, their twins without the
// suffix on the legacy family (32-bit offsets and sizes); the streams are the same.
//
// Compressors read exactly srcSize bytes and report the bytes written in
// *compressedSize. Decoders read at most compressedSize bytes, write at most
// expectedSize bytes, and succeed only when exactly expectedSize bytes come out.
// Failed seeks, reads and writes give the caller's readFail and writeFail statuses,
// except inside GZIP (VAR_READ_ERROR and VAR_WRITE_ERROR when compressing,
// ZLIB_DECOMPRESSION_ERROR for every read or write problem when expanding).
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct PagedFile;

// ---- current family ----

CDFstatus CompressRLE0_64(PagedFile *src, std::int64_t srcOffset, std::int64_t srcSize,
                          CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,
                          std::int64_t *compressedSize, CDFstatus writeFail);
CDFstatus DecompressRLE0_64(PagedFile *src, std::int64_t srcOffset, std::int64_t compressedSize,
                            CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,
                            std::int64_t expectedSize, CDFstatus writeFail);
CDFstatus CompressHUFF0_64(PagedFile *src, std::int64_t srcOffset, std::int64_t srcSize,
                           CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,
                           std::int64_t *compressedSize, CDFstatus writeFail);
CDFstatus DecompressHUFF0_64(PagedFile *src, std::int64_t srcOffset, std::int64_t compressedSize,
                             CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,
                             std::int64_t expectedSize, CDFstatus writeFail);
CDFstatus CompressAHUFF0_64(PagedFile *src, std::int64_t srcOffset, std::int64_t srcSize,
                            CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,
                            std::int64_t *compressedSize, CDFstatus writeFail);
CDFstatus DecompressAHUFF0_64(PagedFile *src, std::int64_t srcOffset,
                              std::int64_t compressedSize, CDFstatus readFail, PagedFile *dst,
                              std::int64_t dstOffset, std::int64_t expectedSize,
                              CDFstatus writeFail);
CDFstatus CompressGZIP_64(PagedFile *src, std::int64_t srcOffset, std::int64_t srcSize,
                          CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,
                          std::int64_t *compressedSize, CDFstatus writeFail, std::int32_t level);
CDFstatus DecompressGZIP_64(PagedFile *src, std::int64_t srcOffset, std::int64_t compressedSize,
                            CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,
                            std::int64_t expectedSize, CDFstatus writeFail);

// ---- legacy family ----

CDFstatus CompressRLE0(PagedFile *src, std::int32_t srcOffset, std::int32_t srcSize,
                       CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                       std::int32_t *compressedSize, CDFstatus writeFail);
CDFstatus DecompressRLE0(PagedFile *src, std::int32_t srcOffset, std::int32_t compressedSize,
                         CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                         std::int32_t expectedSize, CDFstatus writeFail);
CDFstatus CompressHUFF0(PagedFile *src, std::int32_t srcOffset, std::int32_t srcSize,
                        CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                        std::int32_t *compressedSize, CDFstatus writeFail);
CDFstatus DecompressHUFF0(PagedFile *src, std::int32_t srcOffset, std::int32_t compressedSize,
                          CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                          std::int32_t expectedSize, CDFstatus writeFail);
CDFstatus CompressAHUFF0(PagedFile *src, std::int32_t srcOffset, std::int32_t srcSize,
                         CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                         std::int32_t *compressedSize, CDFstatus writeFail);
CDFstatus DecompressAHUFF0(PagedFile *src, std::int32_t srcOffset, std::int32_t compressedSize,
                           CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                           std::int32_t expectedSize, CDFstatus writeFail);
CDFstatus CompressGZIP(PagedFile *src, std::int32_t srcOffset, std::int32_t srcSize,
                       CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                       std::int32_t *compressedSize, CDFstatus writeFail, std::int32_t level);
CDFstatus DecompressGZIP(PagedFile *src, std::int32_t srcOffset, std::int32_t compressedSize,
                         CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                         std::int32_t expectedSize, CDFstatus writeFail);

}  // namespace cdf
