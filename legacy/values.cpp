// The legacy generation's value I/O and staging: the shared bodies of values_impl.h
// instantiated for rec::Gen32, with the legacy codecs behind them.
#include "legacy/values.h"

#include <cstdint>

#include "legacy/generation.h"  // before the shared bodies: the legacy description
#include "engine/vars/pad_buffer_impl.h"
#include "engine/vars/values_impl.h"

namespace cdf {
namespace legacy {

using G32 = rec::Gen32;

CDFstatus WriteVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int32_t count,
                         const void *buffer) {
  return vars::WriteVarValuesOf<G32>(cdf, var, record, offset, count, buffer);
}
CDFstatus ReadVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int32_t count,
                        void *buffer) {
  return vars::ReadVarValuesOf<G32>(cdf, var, record, offset, count, buffer);
}
CDFstatus WriteVarElems(Var *var, PagedFile *file, std::int32_t offset, std::int32_t count, const void *buffer) {
  return vars::WriteElemsOf<G32>(var, file, offset, count, buffer);
}
CDFstatus ReadVarElems(Var *var, PagedFile *file, std::int32_t offset, std::int32_t count, void *buffer) {
  return vars::ReadElemsOf<G32>(var, file, offset, count, buffer);
}
CDFstatus WriteCompressedRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, const void *buffer,
                                 std::int32_t count, std::int32_t offset, int wholeRecords) {
  return vars::WriteCompressedRecordsOf<G32>(cdf, var, first, last, buffer, count, offset, wholeRecords);
}
CDFstatus FlushStage(OpenCDF *cdf, Var *var) { return vars::FlushStageOf<G32>(cdf, var); }
CDFstatus BringToStage(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t *found) {
  return vars::BringToStageOf<G32>(cdf, var, record, found);
}
CDFstatus InitVarStage(OpenCDF *cdf, Var *var, std::int32_t size) {
  return vars::InitVarStageOf<G32>(cdf, var, size);
}
CDFstatus DecompressToStage(OpenCDF *cdf, Var *var, std::int32_t blockOffset, std::int32_t bytes) {
  return vars::DecompressToStageOf<G32>(cdf, var, blockOffset, bytes);
}
CDFstatus InitScratch(const char *directory, PagedFile **file, std::int32_t pages) {
  return vars::InitScratchOf<G32>(directory, file, pages, nullptr);
}
CDFstatus CopyBytes(PagedFile *src, std::int32_t srcOffset, CDFstatus readFail, std::int32_t count, PagedFile *dst,
                    std::int32_t dstOffset, CDFstatus writeFail) {
  return vars::CopyBytesOf<G32>(src, srcOffset, readFail, count, dst, dstOffset, writeFail);
}
bool CheckForOverCaches(OpenCDF *cdf, Var *var) { return vars::CheckForOverCachesOf<G32>(cdf, var); }
CDFstatus FlushAllVarStages(OpenCDF *cdf, Var *keep) { return vars::FlushAllVarStagesOf<G32>(cdf, keep); }
CDFstatus PrepareValueAccess(OpenCDF *cdf, Var *var, int zItem, bool *abort) {
  return vars::PrepareValueAccessOf<G32>(cdf, var, zItem, abort);
}
CDFstatus BuildPadBuffer(OpenCDF *cdf, Var *var, std::int32_t records, std::int32_t *shape, void **buffer,
                         int fileEncoding) {
  return vars::BuildPadBufferOf<G32>(cdf, var, records, shape, buffer,
                                     fileEncoding != 0 ? PAD_SIDE_FILE : PAD_SIDE_HOST);
}
CDFstatus WritePadValues(Var *var, PagedFile *file, std::int32_t offset, std::int32_t records, std::int32_t shape,
                         const void *buffer) {
  return vars::WritePadValuesOf<G32>(var, file, offset, records, shape, buffer);
}
CDFstatus PadUnRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last) {
  return vars::PadUnRecordsOf<G32>(cdf, var, first, last);
}
CDFstatus UpdateMaxRec(OpenCDF *cdf, Var *var, std::int32_t record) {
  return vars::UpdateMaxRecOf<G32>(cdf, var, record);
}

}  // namespace legacy
CDF_VALUE_BODIES(rec::Gen32)

}  // namespace cdf
