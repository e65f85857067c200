// The directory in which a CDF's scratch files are made.
#pragma once

namespace cdf {

struct OpenCDF;

// The CDF's own choice when it has one; else $CDF_TMP; else $TMPDIR; else null (the
// paged file then uses the current directory when writable, else "/tmp/"). The text
// is not copied.
const char *ScratchDirectory(const OpenCDF *cdf);

}  // namespace cdf
