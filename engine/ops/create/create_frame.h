// What the creation of a new file does alike in both generations: the record of the
// new CDF, its name copies and its fields as a new, writable, current-to-be file.
#pragma once

#include <string>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// The names of a new file from the name the caller gave (cut to CDF_PATHNAME_LEN,
// CDF_NAME_TRUNC merged into `*status` when cut): `name`, without its ".cdf" and
// trailing blanks (the legacy generation strips the blanks first, so "data.CDF  "
// names data.cdf; the current one removes the extension first), its resolved base
// `expanded` and the path of the CDF file. BAD_CDF_NAME when the name is not valid.
CDFstatus NewFileNames(const char *given, bool legacy, char (&name)[CDF_PATHNAME_LEN + 1],
                       char (&expanded)[CDF_PATHNAME_LEN + 1], std::string *file, CDFstatus *status);

// The OpenCDF of a new file on `stream` (opened "w+"): its path name (`name`, the
// given name without its extension) and resolved base (`expanded`), the rDimension
// count and sizes, host encoding and decoding, row majority, single-file, the default
// caches, the checksum method of "CDF_CHECKSUM", every current selection reset. The
// header offsets are left to the caller (the CDR's, and the GDR's as not written yet).
// Null when memory runs out; the new file is then deleted.
OpenCDF *NewCreatedCdf(PagedFile *stream, bool legacy, const char *name, const char *expanded, long numDims,
                       const long *dimSizes);

}  // namespace cdf
