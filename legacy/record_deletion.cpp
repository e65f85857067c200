// The legacy generation's record-deletion names: entry points into the shared code.
#include "legacy/record_deletion.h"

#include "engine/records/generation.h"
#include "engine/vars/record_deletion.h"

namespace cdf {

using rec::Gen32;

CDFstatus DeleteVarRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, int renumber) {
  return rec::DeleteVarRecordsOf<Gen32>(cdf, var, first, last, renumber);
}
CDFstatus DeleteRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, std::int32_t *lastDone) {
  return rec::DeleteRecordsOf<Gen32>(cdf, var, first, last, lastDone);
}
CDFstatus DeleteRecords_r(OpenCDF *cdf, Var *var, std::int32_t head, std::int32_t first, std::int32_t last,
                          std::int32_t *lastDone, int *emptied) {
  return rec::DeleteRecordsInChainOf<Gen32>(cdf, var, head, first, last, lastDone, emptied);
}
CDFstatus UpdateIndexEntries_r(PagedFile *file, std::int32_t head, std::int32_t after, std::int32_t count) {
  return rec::UpdateIndexEntriesOf<Gen32>(file, head, after, count);
}
CDFstatus DeleteVXRentry(OpenCDF *cdf, std::int32_t head, std::int32_t vxr, std::int32_t entry, int *emptied) {
  return rec::DeleteVxrEntryOf<Gen32>(cdf, head, vxr, entry, emptied);
}
CDFstatus InsertIndexEntry(OpenCDF *cdf, std::int32_t vxr, std::int32_t entry, int after, std::int32_t first,
                           std::int32_t last, std::int32_t offset) {
  return rec::InsertIndexEntryOf<Gen32>(cdf, vxr, entry, after, first, last, offset);
}
CDFstatus WriteCVVRorVVR(OpenCDF *cdf, std::int32_t compressedSize, std::int32_t stageOffset,
                         std::int32_t uncompressedSize, std::int32_t *offset) {
  std::int64_t at = 0;
  const CDFstatus status = rec::WriteCvvrOrVvrOf<Gen32>(cdf, compressedSize, stageOffset, uncompressedSize, &at);
  if (status == CDF_OK && offset) *offset = static_cast<std::int32_t>(at);  // the shared code keeps it in range
  return status;
}
CDFstatus WasteTree_r(OpenCDF *cdf, std::int32_t head) { return rec::WasteTreeOf<Gen32>(cdf, head); }

}  // namespace cdf
