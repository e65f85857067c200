// Write access to an opened legacy CDF, and the blocking-factor correction its first
// write access makes.
#pragma once

#include "cdf.h"
#include "engine/ops/cdflib.h"

namespace cdf {

struct OpenCDF;

// Reopens the file for update (forDeletion: only that) and, on the first write access,
// rewrites the prefix, corrects blocking factors and writes the notice. 1 when the
// file is open read-write afterwards, 0 with the reason merged into *status.
int WriteAccess(OpenCDF *cdf, int forDeletion, CDFstatus *status);
// Non-record-varying variables with a blocking factor above 1 get 1.
CDFstatus CorrectBlockingFactors(OpenCDF *cdf);

CDFstatus CDFdel(ArgCursor *cursor, CurrentState *cur);  // FN_DELETE (IT_CDF)

}  // namespace cdf
