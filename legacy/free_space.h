// Free space of a legacy file (32-bit offsets and sizes): the legacy generation's
// names for the shared free-space code of engine/records/free_space.h, where linked
// free records start at 16 bytes and bare ones at 8.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;

// Marks `size` bytes at `offset` unused.
CDFstatus WasteIR(OpenCDF *cdf, std::int32_t offset, std::int32_t size);
// The offset of a new record of `size` bytes.
CDFstatus AllocateIR(OpenCDF *cdf, std::int32_t size, std::int32_t *offset);
// Unlinks the chain members first .. last (consecutive on the chain).
CDFstatus RemoveUIRs(OpenCDF *cdf, std::int32_t firstUir, std::int32_t lastUir);
// Resizes the record at `offset`; *newOffset (may be null) is its offset afterwards,
// *resized (may be null) 1 when the size changed, 0 when nothing was done.
CDFstatus ResizeIR(OpenCDF *cdf, std::int32_t offset, std::int32_t newSize, std::int32_t *newOffset,
                   int moveAllowed, int *resized);

}  // namespace cdf
