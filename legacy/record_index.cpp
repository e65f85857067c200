// The legacy generation's allocation and index names: entry points into the shared code.
#include "legacy/record_index.h"

#include "engine/records/generation.h"

namespace cdf {

CDFstatus AllocateRecords(OpenCDF *cdf, Var *var, AllocationRequest request) {
  return rec::AllocateRecordsOf<rec::Gen32>(cdf, var, request);
}

CDFstatus UpdateVXRtailInVDR(OpenCDF *cdf, Var *var) { return rec::UpdateVxrTailOf<rec::Gen32>(cdf, var); }

void InitNewVXR(VXRrecord32 *vxr, std::int32_t first, std::int32_t last, std::int32_t offset) {
  rec::InitNewVxrOf<rec::Gen32>(vxr, first, last, offset);
}

}  // namespace cdf
