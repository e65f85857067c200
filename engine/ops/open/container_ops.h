// The lifecycle of a whole-file-compressed CDF: its image expanded at open, written
// back as a new container at save and close, and the file's compression switched on,
// changed or off. Every rewrite goes through the one atomic replace, so the file on
// disk is always either the old container or the complete new one.
#pragma once

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// Expands the container open has in compressed into a new scratch copy in the
// process-wide scratch directory (cache of 200000 pages). On failure the copy is
// deleted and *copy is null.
CDFstatus ExpandCompressedFile(PagedFile *compressed, bool legacy, PagedFile **copy);

// Writes the copy of a writable compressed CDF as a new container with the CPR of the
// current one and puts it in place of the ".cdf" file; with addDigest the MD5 digest
// (when the CDF has one) is added to the new file before it takes the name. The old
// stream is closed, its statistics added to *oldStats (may be null), and cdfFile is
// the new file. On failure the old file is untouched and still cdfFile.
CDFstatus RewriteContainer(OpenCDF *cdf, bool addDigest, PagedFileStats *oldStats);

// The change of IT_CDF_COMPRESSION on a writable single-file CDF, its type and
// parameters already checked: 0 makes a compressed CDF plain again (the image written
// as the file); 1, 2, 3 and 5 write the whole container with the new CPR at once,
// making the scratch copy first when the CDF was plain. On failure the ".cdf" file is
// as it was and the status is returned; the caller takes the CDF down.
CDFstatus SwitchFileCompression(OpenCDF *cdf, long type, const long *parms);

// Close of a compressed CDF (its variables already written back): a writable one is
// rewritten as a new container carrying the digest when the CDF has one; then the
// file is closed and the copy deleted. Statistics go into *stats (may be null).
CDFstatus CloseCompressedFiles(OpenCDF *cdf, PagedFileStats *stats);

// Save of a writable compressed CDF (variables written back): the copy's pages are
// written out, then the container is rewritten without a digest. *keepOpen tells
// whether a failure leaves the CDF open (only the copy's cached pages failed).
CDFstatus SaveCompressedFiles(OpenCDF *cdf, bool *keepOpen);

// Whether closing cdfFile must add the MD5 digest: false for a compressed CDF, whose
// digest is added to the new container before it replaces the old one.
bool DigestAtClose(const OpenCDF *cdf);

}  // namespace cdf
