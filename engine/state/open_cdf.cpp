#include "engine/state/open_cdf.h"

#include <new>

namespace cdf {

// Null when memory is short: nothrow covers the allocation, the catch the members'
// constructors, which may allocate too.
OpenCDF *NewOpenCDF() {
  try {
    return new (std::nothrow) OpenCDF;
  } catch (...) {
    return nullptr;
  }
}

void DeleteOpenCDF(OpenCDF *cdf) { delete cdf; }

}  // namespace cdf
