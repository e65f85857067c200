// Taking a current-generation CDF down after a severe error.
#pragma once

#include "cdf.h"

namespace cdf {

struct OpenCDF;

// With deleteFiles: deletes every file of the CDF and its uncompressed copy. Otherwise:
// with update, writes back what the variables hold when the CDF is writable; closes the
// CDF's file (adding the digest only with update), deletes the uncompressed copy and
// closes the variable files. Then deletes the staging and compression scratch files and
// releases the record's contents, leaving it allocated and aborted. A record that is
// not valid (already aborted) is left as it is.
void AbortAccess64(OpenCDF *cdf, int update, int deleteFiles);

// The one guard of the take-down of both generations: marks the CDF's abort as begun,
// before anything of it runs, and answers whether it may run. False for a record that is
// not valid (already aborted) and for one whose abort is under way: a failure met while
// an abort writes back the variables (a fill-value lookup, through CDFlib, on a damaged
// file) is handled by the step that met it, never by a second abort of the same CDF.
bool BeginAbort(OpenCDF *cdf);

// Takes the CDF down with update after a failure below a handler (a record read, a
// write, a cache change) and hands that failure back as the item's status.
inline CDFstatus AbortAfter(OpenCDF *cdf, CDFstatus failure) {
  AbortAccess64(cdf, 1, 0);
  return failure;
}

}  // namespace cdf
