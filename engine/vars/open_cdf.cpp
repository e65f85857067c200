/*
 * Allocates and frees open-CDF records on the heap; failed allocation gives null.
 */
#include "engine/vars/open_cdf.h"

#include <new>

namespace cdf {

OpenCDF *NewOpenCDF() { return new (std::nothrow) OpenCDF; }

void DeleteOpenCDF(OpenCDF *cdf) { delete cdf; }

}  // namespace cdf
