// Free space of a single file of either generation: records are taken first fit from
// the GDR's chain of free records (runs of adjacent ones counting as one hole) or at
// the end of used space, given back into the chain in offset order, and resized in
// place or by moving. The current generation's entry points are below; the
// legacy ones (legacy/free_space.h) enter the same code with the Gen32 description.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;

// Takes `size` bytes for an internal record; its offset goes to *offset once its
// size and type -1 are written there.
CDFstatus AllocateIR64(OpenCDF *cdf, std::int64_t size, std::int64_t *offset);
// Gives `size` bytes at `offset` back: a linked free record from 28 bytes, a bare
// one (never reused) from 12, refused below 12.
CDFstatus WasteIR64(OpenCDF *cdf, std::int64_t offset, std::int64_t size);
// Unlinks the consecutive chain members first .. last.
CDFstatus RemoveUIRs64(OpenCDF *cdf, std::int64_t firstUir, std::int64_t lastUir);
// Gives the record at `offset` the size `newSize`: in place, or (moveAllowed) by
// freeing it and taking new space, whose offset goes to *newOffset (may be null);
// *done (may be null) is 1 when the size changed, 0 when nothing changed. The
// record's contents are not copied.
CDFstatus ResizeIR64(OpenCDF *cdf, std::int64_t offset, std::int64_t newSize, std::int64_t *newOffset,
                     int moveAllowed, int *done);

namespace rec {
// The shared bodies behind both generations' names (G is rec::Gen64 or rec::Gen32).
template <class G>
CDFstatus AllocateIrOf(OpenCDF *cdf, std::int64_t size, std::int64_t *offset);
template <class G>
CDFstatus WasteIrOf(OpenCDF *cdf, std::int64_t offset, std::int64_t size);
// Frees the n records at offsets[k] of sizes[k] in turn, leaving the file, the
// statuses and the chain as WasteIrOf called for each would with nothing else touching
// the file between them. Stops, with CDF_OK, before a record whose free would fail
// (past the first, whose status is returned), so the caller can free it alone; *done
// counts the records freed.
template <class G>
CDFstatus WasteIrsOf(OpenCDF *cdf, const std::int64_t *offsets, const std::int64_t *sizes, std::size_t n,
                     std::size_t *done);
// The same, for n of at least 2, the last record's `lastImageBytes` bytes at
// `lastImage` written at its offset once its free is known to pass, before its free
// record is: the bytes a record written just before its own free leaves, its free
// record over them. A write that fails gives its status, that record not freed.
template <class G>
CDFstatus WasteIrsOf(OpenCDF *cdf, const std::int64_t *offsets, const std::int64_t *sizes, std::size_t n,
                     std::size_t *done, const unsigned char *lastImage, std::int64_t lastImageBytes);
template <class G>
CDFstatus RemoveUirsOf(OpenCDF *cdf, std::int64_t firstUir, std::int64_t lastUir);
template <class G>
CDFstatus ResizeIrOf(OpenCDF *cdf, std::int64_t offset, std::int64_t newSize, std::int64_t *newOffset,
                     int moveAllowed, int *done);
}  // namespace rec

}  // namespace cdf
