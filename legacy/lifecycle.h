// Bringing a legacy CDF up to date, closing its variable files, deleting its files or
// one attribute entry, taking it down after a failure, and its FN_CLOSE handler.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

struct OpenCDF;

// Writes back every variable's staged block and pads its allocated, unwritten records;
// failures are merged and the pass goes on.
CDFstatus UpdateDotCDF(OpenCDF *cdf);
// Closes every open variable file of a multi-file CDF (VAR_CLOSE_ERROR merged).
CDFstatus CloseVarFiles(OpenCDF *cdf);
// Deletes the CDF's file and, for a multi-file CDF, every variable file.
CDFstatus DeleteCDFfiles(OpenCDF *cdf);
// Unlinks the entry at aedrOffset from the attribute at adrOffset and frees its space.
CDFstatus DeleteEntry(OpenCDF *cdf, std::int32_t adrOffset, std::int32_t aedrOffset);
// Takes the CDF down, leaving its record allocated and aborted, as AbortAccess64 does
// a current one: with deleteFiles, every file of the CDF and the uncompressed copy
// deleted; otherwise (with update, the variables written back first when writable)
// the file closed, the uncompressed copy deleted and the variable files closed. The
// scratch files are deleted in both cases. A record not valid is left as it is.
void AbortAccess(OpenCDF *cdf, int update, int deleteFiles);

CDFstatus CDFclo(ArgCursor *cursor, CurrentState *cur);  // FN_CLOSE

}  // namespace cdf
