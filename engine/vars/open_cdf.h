// The record of one open CDF, one layout for both file generations.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

// Marks a live open-file record (OPENCDF_MAGIC_VALID); anything else is not one.
constexpr std::uint32_t kOpenCdfMagic = 0x12345678u;
// Marks a record that was taken down after a failure (OPENCDF_MAGIC_ABORTED; every
// later item: NO_MORE_ACCESS).
constexpr std::uint32_t kAbortedCdfMagic = 0x13571357u;
// Written into a record just before it is released (OPENCDF_MAGIC_KILLED).
constexpr std::uint32_t kKilledCdfMagic = 0x24682468u;

struct OpenCDF {
  std::uint32_t magic = kOpenCdfMagic;  // validity state: live or aborted
  int wideOffsets = 1;                  // 1 current generation (64-bit offsets), 0 legacy
};

}  // namespace cdf
