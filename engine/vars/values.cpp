// Value I/O and staging of the current generation: its routines behind the shared
// bodies of values_impl.h.
#include "engine/vars/values.h"

#include "engine/vars/values_impl.h"

namespace cdf {
using G64 = rec::Gen64;

CDFstatus WriteVarValues64(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                           const void *buffer) {
  return vars::WriteVarValuesOf<G64>(cdf, var, record, offset, count, buffer);
}
CDFstatus ReadVarValues64(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                          void *buffer) {
  return vars::ReadVarValuesOf<G64>(cdf, var, record, offset, count, buffer);
}
CDFstatus WriteVarElems64(Var *var, PagedFile *file, std::int64_t offset, std::int64_t count, const void *buffer) {
  return vars::WriteElemsOf<G64>(var, file, offset, count, buffer);
}
CDFstatus ReadVarElems64(Var *var, PagedFile *file, std::int64_t offset, std::int64_t count, void *buffer) {
  return vars::ReadElemsOf<G64>(var, file, offset, count, buffer);
}
CDFstatus InitVarStage64(OpenCDF *cdf, Var *var, std::int64_t bytes) {
  return vars::InitVarStageOf<G64>(cdf, var, bytes);
}
CDFstatus WriteCompressedRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, const void *buffer,
                                 std::int64_t count, std::int32_t offset, int wholeRecords) {
  return vars::WriteCompressedRecordsOf<G64>(cdf, var, first, last, buffer, count, offset, wholeRecords);
}
CDFstatus BringToStage(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t *found) {
  return vars::BringToStageOf<G64>(cdf, var, record, found);
}
CDFstatus FlushStage64(OpenCDF *cdf, Var *var) { return vars::FlushStageOf<G64>(cdf, var); }
CDFstatus DecompressToStage64(OpenCDF *cdf, Var *var, std::int64_t blockOffset, std::int64_t bytes) {
  return vars::DecompressToStageOf<G64>(cdf, var, blockOffset, bytes);
}
CDFstatus InitScratch64(const char *directory, PagedFile **file, std::int32_t pages) {
  return vars::InitScratchOf<G64>(directory, file, pages, nullptr);
}
CDFstatus CopyBytes64(PagedFile *src, std::int64_t srcOffset, CDFstatus readFail, std::int64_t count,
                      PagedFile *dst, std::int64_t dstOffset, CDFstatus writeFail) {
  return vars::CopyBytesOf<G64>(src, srcOffset, readFail, count, dst, dstOffset, writeFail);
}
CDFstatus PadUnRecords64(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last) {
  return vars::PadUnRecordsOf<G64>(cdf, var, first, last);
}
bool CheckForOverCaches64(OpenCDF *cdf, Var *var) { return vars::CheckForOverCachesOf<G64>(cdf, var); }
CDFstatus FlushAllVarStages64(OpenCDF *cdf, Var *keep) { return vars::FlushAllVarStagesOf<G64>(cdf, keep); }
CDFstatus PrepareValueAccess64(OpenCDF *cdf, Var *var, int zItem, bool *abort) {
  return vars::PrepareValueAccessOf<G64>(cdf, var, zItem, abort);
}

CDF_VALUE_BODIES(rec::Gen64)

}  // namespace cdf
