// Record-index searches and statistics of legacy files, and the dimensions of a
// legacy variable: the legacy generation's names for the shared code of
// engine/vars/record_search.h and engine/vars/dim_parms.h.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct Var;

CDFstatus SearchForRecord(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t record,
                          std::int32_t *firstRecord, std::int32_t *lastRecord, std::int32_t *offset,
                          std::int32_t *found);
CDFstatus NextRecord(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t record, std::int32_t *next,
                     std::int32_t *found);
CDFstatus PrevRecord(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t record, std::int32_t *prev,
                     std::int32_t *found);
// Rewrites the offset of the leaf entry with exactly the run first .. last.
CDFstatus ModIndexOffset(OpenCDF *cdf, Var *var, std::int32_t firstRecord, std::int32_t lastRecord,
                         std::int32_t newOffset);
CDFstatus IndexingStatistics(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *vxrCount,
                             std::int32_t *entryCount, std::int32_t *allocated, std::int32_t *written,
                             std::int32_t *levels);
CDFstatus CalcCompressionPct(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int64_t *percent);
CDFstatus CalcPhyRecBytes(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *bytes);
// The variable's dimensions as seen under the current zMode (each out may be null).
CDFstatus CalcDimParms(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *numDims,
                       std::int32_t *dimSizes, std::int32_t *dimVariances);

}  // namespace cdf
