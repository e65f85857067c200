// Release of an open-file record that an abort already emptied.
#include "core/handles.h"
#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

int KillAbortedCDF(OpenCDF *cdf, OpenCDF **slot) {
  if (cdf != nullptr) {
    // The abort removed the handle already; make sure no list node outlives the record.
    cdfid_FreeMemory(static_cast<CDFid>(cdf), nullptr);
    cdf->magic = OPENCDF_MAGIC_KILLED;
    delete cdf;
  }
  if (slot != nullptr) *slot = nullptr;
  return 1;
}

}  // namespace cdf
