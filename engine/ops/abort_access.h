// Taking a current-generation CDF down after a severe error.
#pragma once

namespace cdf {

struct OpenCDF;

// With deleteFiles: deletes every file of the CDF and its uncompressed copy. Otherwise:
// with update, writes back what the variables hold when the CDF is writable; closes the
// CDF's file (adding the digest only with update), deletes the uncompressed copy and
// closes the variable files. Then deletes the staging and compression scratch files and
// releases the record's contents, leaving it allocated and aborted. A record that is
// not valid (already aborted) is left as it is.
void AbortAccess64(OpenCDF *cdf, int update, int deleteFiles);

}  // namespace cdf
