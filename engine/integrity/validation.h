// Whole-file validation of a current-generation CDF, run by open when validation is on.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// Checks every internal record from start (the CDR, 8) to end (the GDR's end of file
// as open read it), then the attribute chain and the variable chains: CDF_OK,
// CORRUPTED_V3_CDF at the first fault (its finding line printed when debug is
// non-zero), or the failing status of a read or an allocation. Changes nothing.
CDFstatus ValidateCDF64(OpenCDF *cdf, PagedFile *file, std::int64_t start, std::int64_t end,
                        int debug);

}  // namespace cdf
