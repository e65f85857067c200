// Write access to an opened legacy CDF, and the blocking-factor correction its first
// write access makes.
#pragma once

#include "cdf.h"

namespace cdf {

struct OpenCDF;

// Reopens the file for update (forDeletion: only that) and, on the first write access,
// brings it up to date (BringUpToDate of legacy/corrections.h): a file that needs the
// corrections of old versions gets them on a copy that then replaces it, so a failure
// leaves the file as it was. 1 when the file is open read-write afterwards, 0 with the
// reason merged into *status (a failure takes the CDF down).
int WriteAccess(OpenCDF *cdf, int forDeletion, CDFstatus *status);
// Non-record-varying variables with a blocking factor above 1 get 1.
CDFstatus CorrectBlockingFactors(OpenCDF *cdf);

}  // namespace cdf
