// Reordering of multi-dimensional arrays between row majority (last dimension fastest)
// and column majority (first dimension fastest), and the index steppers of both orders.
// Values are copied whole, whatever their size; no state, no allocation, safe to call
// from several threads on separate buffers.
#pragma once

#include <cstdint>

#include "cdf.h"

// ROWtoCOL, exported, is declared in cdf.h: it writes the values of a row-major
// source array into destination in column-major order.
// COLtoROW is the inverse: a column-major source written in row-major order. With 0 or 1
// dimensions the values are copied as one block (the buffers may overlap); with 2 or
// more the buffers must not overlap. Does nothing, touching neither buffer, when
// numDims is outside 0 to 10, a size or valueSize is below 1, the total byte count
// overflows 64 bits, a pointer is null, or the buffers overlap for 2 or more dimensions.
void COLtoROW(const void *source, void *destination, long numDims, const long *dimSizes,
              long valueSize);

// Advances indices by one value in row-major order (last dimension fastest); after the
// last value of the array all indices are 0 again.
void INCRindicesROW(int32_t numDims, const long *dimSizes, long *indices);
// Advances indices by one value in column-major order (first dimension fastest).
void INCRindicesCOL(long numDims, const long *dimSizes, long *indices);

namespace cdf {
// The instruction sets the tile kernels of ROWtoCOL and COLtoROW may use, from plain
// value copies up (tests and benchmarks limit them through core/testing.h).
enum class TransposeKernels { kPlain, kSse2, kAvx2, kAvx512, kBest = kAvx512 };
}  // namespace cdf
