// The legacy generation's free-space names: entry points into the shared code, two
// of them from the list both generations' names come from.
#include "legacy/free_space.h"

#include "core/status.h"
#include "engine/records/free_space.h"
#include "engine/records/entry_point_forms.h"
#include "engine/records/generation.h"

namespace cdf {

CDFstatus AllocateIR(OpenCDF *cdf, std::int32_t size, std::int32_t *offset) {
  if (!offset) return CDF_INTERNAL_ERROR;
  std::int64_t at = 0;
  const CDFstatus status = rec::AllocateIrOf<rec::Gen32>(cdf, size, &at);
  if (status == CDF_OK) *offset = static_cast<std::int32_t>(at);  // the shared code keeps it in range
  return status;
}

CDFstatus ResizeIR(OpenCDF *cdf, std::int32_t offset, std::int32_t newSize, std::int32_t *newOffset,
                   int moveAllowed, int *resized) {
  std::int64_t at = offset;
  const CDFstatus status = rec::ResizeIrOf<rec::Gen32>(cdf, offset, newSize, &at, moveAllowed, resized);
  if (newOffset && !IsError(status)) *newOffset = static_cast<std::int32_t>(at);
  return status;
}

#define CDF_GEN Gen32
#define CDF_PICK(current, legacy) legacy
#include "engine/records/free_space_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

}  // namespace cdf
