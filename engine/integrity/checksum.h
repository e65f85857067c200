// Adding and verifying the MD5 digest of a single-file CDF, for both generations.
#pragma once

#include "cdf.h"

// Computes and stores the digest when the CDF's header asks for an MD5 checksum.
// 1 when the digest was written or none is to be written, 0 when it could not be
// located, computed or written. cdf is the open CDF (its OpenCDF record).
extern "C" CDF_EXPORT long CDFAddChecksum(CDFid cdf);
