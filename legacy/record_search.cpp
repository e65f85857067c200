// The legacy generation's search names: entry points into the shared code.
#include "legacy/record_search.h"

#include "engine/records/generation.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/record_search.h"
#include "engine/state/var.h"

namespace cdf {

using rec::Gen32;

CDFstatus SearchForRecord(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t record,
                          std::int32_t *firstRecord, std::int32_t *lastRecord, std::int32_t *offset,
                          std::int32_t *found) {
  std::int64_t at = 0;
  const CDFstatus status =
      rec::SearchForRecordOf<Gen32>(cdf, vdrOffset, zVar, record, firstRecord, lastRecord, offset ? &at : nullptr, found);
  if (offset && status == CDF_OK && (!found || *found)) *offset = static_cast<std::int32_t>(at);
  return status;
}

CDFstatus NextRecord(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t record, std::int32_t *next,
                     std::int32_t *found) {
  return rec::NextRecordOf<Gen32>(cdf, vdrOffset, zVar, record, next, found);
}

CDFstatus PrevRecord(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t record, std::int32_t *prev,
                     std::int32_t *found) {
  return rec::PrevRecordOf<Gen32>(cdf, vdrOffset, zVar, record, prev, found);
}

CDFstatus ModIndexOffset(OpenCDF *cdf, Var *var, std::int32_t firstRecord, std::int32_t lastRecord,
                         std::int32_t newOffset) {
  if (!var) return CDF_INTERNAL_ERROR;
  return rec::ModIndexOffsetOf<Gen32>(cdf, var->vdrOffset32, var->isZVar, firstRecord, lastRecord, newOffset);
}

CDFstatus IndexingStatistics(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *vxrCount,
                             std::int32_t *entryCount, std::int32_t *allocated, std::int32_t *written,
                             std::int32_t *levels) {
  return rec::IndexingStatisticsOf<Gen32>(cdf, vdrOffset, zVar, vxrCount, entryCount, allocated, written, levels);
}

CDFstatus CalcCompressionPct(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int64_t *percent) {
  return rec::CalcCompressionPctOf<Gen32>(cdf, vdrOffset, zVar, percent);
}

CDFstatus CalcPhyRecBytes(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *bytes) {
  return rec::CalcPhyRecBytesOf<Gen32>(cdf, vdrOffset, zVar, bytes);
}

CDFstatus CalcDimParms(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *numDims,
                       std::int32_t *dimSizes, std::int32_t *dimVariances) {
  return rec::CalcDimParmsOf<Gen32>(cdf, vdrOffset, zVar, numDims, dimSizes, dimVariances);
}

}  // namespace cdf
