// Whole-file validation of a legacy-generation CDF, run by open when validation is on.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// Checks every internal record from first (the CDR, 8) to eof (the GDR's end of file
// as open read it; files before 2.1 are scanned to their physical end), then the
// attribute chain and the variable chains: CDF_OK, CORRUPTED_V2_CDF at the first
// fault (its finding line printed when debug is non-zero), CDF_READ_ERROR,
// BAD_MALLOC or a record reader's status. Changes nothing.
CDFstatus ValidateCDF(OpenCDF *cdf, PagedFile *file, std::int64_t first, std::int64_t eof,
                      int debug);

}  // namespace cdf
