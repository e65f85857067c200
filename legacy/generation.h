// The description of the legacy generation (see Generation in
// engine/vars/var_generation.h): every rule in which legacy files differ from current
// ones stands here once; everything else is the shared code of the engine, run over
// this description. Included before any of the shared bodies is instantiated for
// rec::Gen32.
#pragma once

#include <cstdint>
#include <limits>

#include "cdf.h"
#include "engine/codec/codec.h"
#include "engine/records/generation.h"
#include "engine/vars/var_generation.h"
#include "legacy/legacy_engine.h"

namespace cdf {

template <>
struct Generation<rec::Gen32> {
  using Gen = rec::Gen32;

  // ---- variables and values
  // A default block of a standard variable holds 8191 / b + 1 records of b bytes, one
  // of a sparse-records variable 16383 / b + 1.
  static constexpr std::int32_t kStandardBlockBytes = 8191;
  static constexpr std::int32_t kSparseBlockBytes = 16383;
  // A tail index record without used entries: no records yet, as for no index.
  static constexpr bool kEmptyTailIsCorrupted = false;
  // Character values go to the file with every byte after a value's first NUL as NUL.
  static constexpr bool kCleanCharWrites = true;

  static std::int32_t DefaultBlockingFactor(bool sparseRecords, std::int32_t bytesPerStoredRecord) {
    if (bytesPerStoredRecord <= 0) return 1;  // a damaged descriptor: one record per block
    return (sparseRecords ? kSparseBlockBytes : kStandardBlockBytes) / bytesPerStoredRecord + 1;
  }
  // 8-byte integers, EPOCH16 and TT2000 values have no place in a legacy file.
  static bool RefusedDataType(std::int64_t dataType) {
    return dataType == CDF_INT8 || dataType == CDF_EPOCH16 || dataType == CDF_TIME_TT2000;
  }
  // Legacy files always take the default pads of files before 3.5.0.
  static CDFstatus OlderDefaultPads(OpenCDF *, bool *older) {
    *older = true;
    return CDF_OK;
  }
  static void Abort(OpenCDF *cdf) { LegacyEngine().AbortAccess(cdf, 1, 0); }

  // Whether a 64-bit offset or size fits a legacy 32-bit field.
  static bool Fits(std::int64_t v) { return v >= 0 && v <= std::numeric_limits<std::int32_t>::max(); }
  // The legacy codecs take 32-bit offsets and sizes: anything wider is refused before
  // a byte moves.
  static CDFstatus Compress(PagedFile *src, std::int64_t srcOffset, std::int64_t size, CDFstatus readFail,
                            std::int32_t type, const std::int32_t *parms, PagedFile *dst, std::int64_t dstOffset,
                            std::int64_t *cSize, CDFstatus writeFail) {
    if (!Fits(srcOffset) || !Fits(size)) return readFail;
    if (!Fits(dstOffset)) return writeFail;
    std::int32_t made = 0;
    const CDFstatus s = cdf::Compress(src, static_cast<std::int32_t>(srcOffset), static_cast<std::int32_t>(size),
                                      readFail, type, parms, dst, static_cast<std::int32_t>(dstOffset), &made,
                                      writeFail);
    *cSize = made;
    return s;
  }
  static CDFstatus Decompress(PagedFile *src, std::int64_t srcOffset, std::int64_t cSize, std::int64_t expected,
                              CDFstatus readFail, std::int32_t type, const std::int32_t *parms, PagedFile *dst,
                              std::int64_t dstOffset, CDFstatus writeFail) {
    if (!Fits(srcOffset) || !Fits(cSize) || !Fits(expected)) return readFail;
    if (!Fits(dstOffset)) return writeFail;
    return cdf::Decompress(src, static_cast<std::int32_t>(srcOffset), static_cast<std::int32_t>(cSize),
                           static_cast<std::int32_t>(expected), readFail, type, parms, dst,
                           static_cast<std::int32_t>(dstOffset), writeFail);
  }
  static void FreeCaches(PagedFile *file) {
    if (file != nullptr) V_freecaches(file);
  }
};

}  // namespace cdf
