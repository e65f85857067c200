// The corrections that files written by old library versions need before anything is
// written into them: a reliable end of file and chain ends (before 2.1), EPOCH types
// (before 2.1.1), the 304-byte CDR and the shorter VDRs, definite scopes (before 2.5).
// Each works on the CDF's work file; WriteAccess runs them on a copy of the file and
// puts the copy in place only when every one succeeded.
#pragma once

#include "cdf.h"

namespace cdf {

struct OpenCDF;

// The GDR's end of file becomes the largest end of every record reachable from the
// header (descriptors, entries, compression and sparseness parameters, index and value
// records, free records). A record ending past the file's end is CORRUPTED_V2_CDF.
CDFstatus CorrectV20eof(OpenCDF *cdf);
// The next links of the last rVDR, the last ADR and the last g/rEntry of every
// attribute (chains walked by their counts) become 0.
CDFstatus CorrectV20offsets(OpenCDF *cdf);
// A variable "EPOCH" stored as CDF_REAL8, CDF_EPOCH or CDF_DOUBLE gets CDF_EPOCH, and so
// do its entries of "VALIDMIN", "VALIDMAX", "SCALEMIN" and "SCALEMAX".
CDFstatus CorrectEPOCH(OpenCDF *cdf);
// The CDR becomes 304 bytes long; the bytes after it are freed.
CDFstatus ShortenCDR(OpenCDF *cdf);
// Every VDR loses the 128 bytes of the old layout (the tail moves down, the last 128
// bytes are freed). Every VDR is checked before the first one is changed.
CDFstatus ShortenVDRs(OpenCDF *cdf);
// Assumed scopes become definite: 3 becomes 1 and 4 becomes 2.
CDFstatus CorrectScopes(OpenCDF *cdf);

// Whether the file still needs one of the corrections above.
bool CorrectionsPending(const OpenCDF *cdf);
// Everything the first write access writes into the work file: the prefix, the
// pending corrections in order (each clearing its flag), the blocking factors, the
// library's notice, and, when a correction ran, the stamp 2.7.2 (the layout the file
// now has, so the next open asks for no correction again).
CDFstatus BringUpToDate(OpenCDF *cdf);

}  // namespace cdf
