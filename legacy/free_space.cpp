// The legacy generation's free-space names: entry points into the shared code.
#include "legacy/free_space.h"

#include "core/status.h"
#include "engine/records/free_space.h"
#include "engine/records/generation.h"

namespace cdf {

CDFstatus WasteIR(OpenCDF *cdf, std::int32_t offset, std::int32_t size) {
  return rec::WasteIrOf<rec::Gen32>(cdf, offset, size);
}

CDFstatus AllocateIR(OpenCDF *cdf, std::int32_t size, std::int32_t *offset) {
  if (!offset) return CDF_INTERNAL_ERROR;
  std::int64_t at = 0;
  const CDFstatus status = rec::AllocateIrOf<rec::Gen32>(cdf, size, &at);
  if (status == CDF_OK) *offset = static_cast<std::int32_t>(at);  // the shared code keeps it in range
  return status;
}

CDFstatus RemoveUIRs(OpenCDF *cdf, std::int32_t firstUir, std::int32_t lastUir) {
  return rec::RemoveUirsOf<rec::Gen32>(cdf, firstUir, lastUir);
}

CDFstatus ResizeIR(OpenCDF *cdf, std::int32_t offset, std::int32_t newSize, std::int32_t *newOffset,
                   int moveAllowed, int *resized) {
  std::int64_t at = offset;
  const CDFstatus status = rec::ResizeIrOf<rec::Gen32>(cdf, offset, newSize, &at, moveAllowed, resized);
  if (newOffset && !IsError(status)) *newOffset = static_cast<std::int32_t>(at);
  return status;
}

}  // namespace cdf
