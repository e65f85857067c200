// The named entry points of the codecs: each family's names call the one
// implementation with its family; the legacy names narrow the out size.
#include "engine/codec/codec_impl.h"
#include "engine/codec/codecs.h"

namespace cdf {
namespace {

using codec::CompressJob;
using codec::CurrentFamily;
using codec::ExpandJob;
using codec::LegacyFamily;

// Calls run once with a local size and copies it out only on success, so a failed compression
// leaves *compressedSize as it was. Run is any callable taking a std::int64_t pointer and
// returning a CDFstatus.
template <class Run>
CDFstatus Compress64With(Run run, std::int64_t *compressedSize) {
  std::int64_t size = 0;
  CDFstatus status = run(&size);
  if (status == CDF_OK && compressedSize != nullptr) *compressedSize = size;
  return status;
}

// The legacy twin: run still reports 64 bits, and NarrowSize carries the result over to the 32-bit
// variable. It receives the status too, because it is called after failures as well.
template <class Run>
CDFstatus Compress32With(Run run, std::int32_t *compressedSize) {
  std::int64_t size = 0;
  CDFstatus status = run(&size);
  codec::NarrowSize(status, size, compressedSize);
  return status;
}

}  // namespace

// Defines four functions for one codec by pasting names: NAME RLE with IMPL Rle gives
// CompressRLE0_64, DecompressRLE0_64, CompressRLE0 and DecompressRLE0, built on RleCompress and
// RleExpand. Every line but the last must end in a backslash, and a // comment inside would
// swallow the rest of the body. The signatures must match codecs.h exactly, since a differing one
// would define a new overload and leave the declared function undefined.
#define CDF_CODEC_ENTRIES(NAME, IMPL)                                                         \
  CDFstatus Compress##NAME##0_64(PagedFile *src, std::int64_t srcOffset, std::int64_t srcSize,  \
                                 CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,  \
                                 std::int64_t *compressedSize, CDFstatus writeFail) {         \
    CompressJob job{src, srcOffset, srcSize, readFail, dst, dstOffset, writeFail};            \
    return Compress64With(                                                                    \
        [&](std::int64_t *size) { return codec::IMPL##Compress<CurrentFamily>(job, size); },  \
        compressedSize);                                                                      \
  }                                                                                           \
  CDFstatus Decompress##NAME##0_64(PagedFile *src, std::int64_t srcOffset,                    \
                                   std::int64_t compressedSize, CDFstatus readFail,           \
                                   PagedFile *dst, std::int64_t dstOffset,                    \
                                   std::int64_t expectedSize, CDFstatus writeFail) {          \
    return codec::IMPL##Expand<CurrentFamily>(ExpandJob{                                      \
        src, srcOffset, compressedSize, readFail, dst, dstOffset, expectedSize, writeFail});  \
  }                                                                                           \
  CDFstatus Compress##NAME##0(PagedFile *src, std::int32_t srcOffset, std::int32_t srcSize,   \
                              CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,     \
                              std::int32_t *compressedSize, CDFstatus writeFail) {            \
    CompressJob job{src, srcOffset, srcSize, readFail, dst, dstOffset, writeFail};            \
    return Compress32With(                                                                    \
        [&](std::int64_t *size) { return codec::IMPL##Compress<LegacyFamily>(job, size); },   \
        compressedSize);                                                                      \
  }                                                                                           \
  CDFstatus Decompress##NAME##0(PagedFile *src, std::int32_t srcOffset,                       \
                                std::int32_t compressedSize, CDFstatus readFail,              \
                                PagedFile *dst, std::int32_t dstOffset,                       \
                                std::int32_t expectedSize, CDFstatus writeFail) {             \
    return codec::IMPL##Expand<LegacyFamily>(ExpandJob{                                       \
        src, srcOffset, compressedSize, readFail, dst, dstOffset, expectedSize, writeFail});  \
  }

// Three uses, twelve functions. No semicolon follows because each expansion ends with a function
// body. GZIP does not fit the pattern: its names carry no 0 and its compressor takes a level, so
// its four entries are written out below.
CDF_CODEC_ENTRIES(RLE, Rle)
CDF_CODEC_ENTRIES(HUFF, Huff)
CDF_CODEC_ENTRIES(AHUFF, Ahuff)
#undef CDF_CODEC_ENTRIES

CDFstatus CompressGZIP_64(PagedFile *src, std::int64_t srcOffset, std::int64_t srcSize,
                          CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,
                          std::int64_t *compressedSize, CDFstatus writeFail, std::int32_t level) {
  // The level is not checked at this entry, whereas Compress64 refuses anything outside 1 to 9
  // before it reaches the codec; here GzipCompress gets the value as given.
  CompressJob job{src, srcOffset, srcSize, readFail, dst, dstOffset, writeFail};
  // The lambda holds job and level by reference, which works because Compress64With calls it
  // before returning and keeps no copy.
  return Compress64With(
      [&](std::int64_t *size) { return codec::GzipCompress<CurrentFamily>(job, level, size); },
      compressedSize);
}

CDFstatus DecompressGZIP_64(PagedFile *src, std::int64_t srcOffset, std::int64_t compressedSize,
                            CDFstatus readFail, PagedFile *dst, std::int64_t dstOffset,
                            std::int64_t expectedSize, CDFstatus writeFail) {
  // No level is needed to expand. The fields are given in the order of this function's own
  // parameters, unlike in Decompress64, where expectedSize comes earlier.
  return codec::GzipExpand<CurrentFamily>(
      ExpandJob{src, srcOffset, compressedSize, readFail, dst, dstOffset, expectedSize, writeFail});
}

CDFstatus CompressGZIP(PagedFile *src, std::int32_t srcOffset, std::int32_t srcSize,
                       CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                       std::int32_t *compressedSize, CDFstatus writeFail, std::int32_t level) {
  // Offsets and sizes widen from 32 to 64 bits here, so both families share one job type.
  CompressJob job{src, srcOffset, srcSize, readFail, dst, dstOffset, writeFail};
  // Wrapper and family belong together: LegacyFamily ends its ranges at 2147483647, so a Sink of
  // that family opened at offset 2147483000 takes at most 647 bytes.
  return Compress32With(
      [&](std::int64_t *size) { return codec::GzipCompress<LegacyFamily>(job, level, size); },
      compressedSize);
}

CDFstatus DecompressGZIP(PagedFile *src, std::int32_t srcOffset, std::int32_t compressedSize,
                         CDFstatus readFail, PagedFile *dst, std::int32_t dstOffset,
                         std::int32_t expectedSize, CDFstatus writeFail) {
  // The temporary job lives until the end of the full expression, so it outlasts the call that
  // uses it.
  return codec::GzipExpand<LegacyFamily>(
      ExpandJob{src, srcOffset, compressedSize, readFail, dst, dstOffset, expectedSize, writeFail});
}

}  // namespace cdf
