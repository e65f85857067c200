// Compression dispatch: the compression type and its parameter pick the codec; the
// decoders always get both the compressed and the expected size, so none can write
// past the space its caller set aside.
#include "engine/codec/codec.h"
#include "engine/codec/codec_impl.h"

namespace cdf {
namespace {

using codec::CompressJob;
using codec::CurrentFamily;
using codec::ExpandJob;
using codec::LegacyFamily;

// GZIP levels the parameter may name.
constexpr std::int32_t kMinGzipLevel = 1;
constexpr std::int32_t kMaxGzipLevel = 9;

// True when the type is one of the four and its one parameter is in range.
bool ParameterValid(std::int32_t cType, const std::int32_t *cParms) {
  // Tested before the cases below read cParms[0]; a null parameter list is refused like an unknown
  // type, so the caller gets UNKNOWN_COMPRESSION.
  if (cParms == nullptr) return false;
  switch (cType) {
    case COMPRESSION_RLE:
    case COMPRESSION_HUFF:
    case COMPRESSION_AHUFF:
      // These three take no setting but 0: COMPRESSION_RLE with cParms[0] == 1 is refused, not run
      // as plain RLE.
      return cParms[0] == 0;
    case COMPRESSION_GZIP:
      // Both ends are included: 1 and 9 pass, 0 and 10 do not.
      return cParms[0] >= kMinGzipLevel && cParms[0] <= kMaxGzipLevel;
    default:
      return false;
  }
}

template <class Fam>
CDFstatus CompressBy(const CompressJob &job, std::int32_t cType, const std::int32_t *cParms,
                     std::int64_t *size) {
  // This must come before the switch, whose default runs GZIP for whatever type is left; without
  // it an unknown type would be compressed as GZIP. A refusal leaves *size untouched and starts no
  // codec.
  if (!ParameterValid(cType, cParms)) return UNKNOWN_COMPRESSION;
  switch (cType) {
    case COMPRESSION_RLE: return codec::RleCompress<Fam>(job, size);
    case COMPRESSION_HUFF: return codec::HuffCompress<Fam>(job, size);
    case COMPRESSION_AHUFF: return codec::AhuffCompress<Fam>(job, size);
    default: return codec::GzipCompress<Fam>(job, cParms[0], size);
  }
}

template <class Fam>
CDFstatus ExpandBy(const ExpandJob &job, std::int32_t cType, const std::int32_t *cParms) {
  // The same test as for compressing, so a GZIP range whose parameter is 0 is refused even though
  // the level plays no part in expanding.
  if (!ParameterValid(cType, cParms)) return UNKNOWN_COMPRESSION;
  switch (cType) {
    case COMPRESSION_RLE: return codec::RleExpand<Fam>(job);
    case COMPRESSION_HUFF: return codec::HuffExpand<Fam>(job);
    case COMPRESSION_AHUFF: return codec::AhuffExpand<Fam>(job);
    // Just COMPRESSION_GZIP can arrive here after the check; the level is not handed on.
    default: return codec::GzipExpand<Fam>(job);
  }
}

}  // namespace

CDFstatus Compress64(PagedFile *src, std::int64_t srcOffset, std::int64_t srcSize,
                     CDFstatus readFail, std::int32_t cType, const std::int32_t *cParms,
                     PagedFile *dst, std::int64_t dstOffset, std::int64_t *compressedSize,
                     CDFstatus writeFail) {
  std::int64_t size = 0;
  CDFstatus status = CompressBy<CurrentFamily>(
      CompressJob{src, srcOffset, srcSize, readFail, dst, dstOffset, writeFail}, cType, cParms,
      &size);
  // Stored on success only: after a failure the caller's variable keeps its old value. A null
  // pointer means the caller does not want the size.
  if (status == CDF_OK && compressedSize != nullptr) *compressedSize = size;
  return status;
}

CDFstatus Decompress64(PagedFile *src, std::int64_t srcOffset, std::int64_t compressedSize,
                       std::int64_t expectedSize, CDFstatus readFail, std::int32_t cType,
                       const std::int32_t *cParms, PagedFile *dst, std::int64_t dstOffset,
                       CDFstatus writeFail) {
  // The job is filled by position, and its order differs from this parameter list: expectedSize
  // comes after dstOffset, not after compressedSize. Swapping two of the 64-bit values would still
  // compile.
  return ExpandBy<CurrentFamily>(ExpandJob{src, srcOffset, compressedSize, readFail, dst,
                                           dstOffset, expectedSize, writeFail},
                                 cType, cParms);
}

CDFstatus Compress(PagedFile *src, std::int32_t srcOffset, std::int32_t srcSize,
                   CDFstatus readFail, std::int32_t cType, const std::int32_t *cParms,
                   PagedFile *dst, std::int32_t dstOffset, std::int32_t *compressedSize,
                   CDFstatus writeFail) {
  // The codecs count in 64 bits for both families, so the legacy call needs this wider local
  // before the result goes into the caller's 32-bit variable.
  std::int64_t size = 0;
  CDFstatus status = CompressBy<LegacyFamily>(
      CompressJob{src, srcOffset, srcSize, readFail, dst, dstOffset, writeFail}, cType, cParms,
      &size);
  // Called whatever the outcome, with the status passed along, unlike the plain test in
  // Compress64.
  codec::NarrowSize(status, size, compressedSize);
  return status;
}

CDFstatus Decompress(PagedFile *src, std::int32_t srcOffset, std::int32_t compressedSize,
                     std::int32_t expectedSize, CDFstatus readFail, std::int32_t cType,
                     const std::int32_t *cParms, PagedFile *dst, std::int32_t dstOffset,
                     CDFstatus writeFail) {
  // The 32-bit offsets and sizes widen without loss here; LegacyFamily is what holds the transfer
  // to the 32-bit range.
  return ExpandBy<LegacyFamily>(ExpandJob{src, srcOffset, compressedSize, readFail, dst,
                                          dstOffset, expectedSize, writeFail},
                                cType, cParms);
}

}  // namespace cdf
