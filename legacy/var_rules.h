// The rules in which the variables of legacy files differ from those of current files;
// every other piece of the variable layer is the shared code of engine/vars/, run
// over this description. Included before any of the shared bodies is instantiated
// for rec::Gen32.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/records/generation.h"
#include "engine/vars/var_generation.h"
#include "legacy/lifecycle.h"

namespace cdf::vars {

template <>
struct VarRules<rec::Gen32> {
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
  static void Abort(OpenCDF *cdf) { AbortAccess(cdf, 1, 0); }
};

}  // namespace cdf::vars
