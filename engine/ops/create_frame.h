// What the creation of a new file does alike in both generations: the record of the
// new CDF, its name copies and its fields as a new, writable, current-to-be file.
#pragma once

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// The OpenCDF of a new file on `stream` (opened "w+"): its path name (`name`, the
// given name without its extension) and resolved base (`expanded`), the rDimension
// count and sizes, host encoding and decoding, row majority, single-file, the default
// caches, the checksum method of "CDF_CHECKSUM", every current selection reset. The
// header offsets are left to the caller (the CDR's, and the GDR's as not written yet).
// Null when memory runs out; the new file is then deleted.
OpenCDF *NewCreatedCdf(PagedFile *stream, bool legacy, const char *name, const char *expanded, long numDims,
                       const long *dimSizes);

}  // namespace cdf
