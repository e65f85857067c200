// The record of one open CDF, one layout for both file generations.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

// Marks a live open-file record; anything else at this position is not one.
constexpr std::uint32_t kOpenCdfMagic = 0x43444649u;  // "CDFI"
// Marks a record that was taken down after a failure (every later item: NO_MORE_ACCESS).
constexpr std::uint32_t kAbortedCdfMagic = 0x41424f52u;  // "ABOR"

struct OpenCDF {
  std::uint32_t magic = kOpenCdfMagic;  // validity state: live or aborted
  int wideOffsets = 1;                  // 1 current generation (64-bit offsets), 0 legacy
};

}  // namespace cdf
