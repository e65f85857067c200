// The questions asked of a variable's record index: the block that holds a record,
// the next and previous existing records, counts of the index, the compression
// percentage, the size of a stored record, and re-pointing an entry after its block
// moved. A multi-file CDF has no index: the searches answer from the VDR's highest
// record. The current generation's names are below, the legacy ones in
// legacy/record_search.h; one body serves both.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;

// The block holding `record`: its first and last record and offset (each may be
// null). Not found: *found 0 and CDF_OK, or NO_SUCH_RECORD when found is null.
CDFstatus SearchForRecord64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record,
                            std::int32_t *firstRecord, std::int32_t *lastRecord, std::int64_t *offset,
                            std::int32_t *found);
// The first existing record at or after `record`.
CDFstatus NextRecord64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record, std::int32_t *next,
                       std::int32_t *found);
// The last existing record at or before `record` (single-file CDFs only).
CDFstatus PrevRecord64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record, std::int32_t *prev,
                       std::int32_t *found);
// Index records, used entries, allocated and written records, and levels (each may
// be null).
CDFstatus IndexingStatistics64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *vxrCount,
                               std::int32_t *entryCount, std::int32_t *allocated, std::int32_t *written,
                               std::int32_t *levels);
// Stored bytes as a rounded percentage of the uncompressed bytes; 0 without an index
// or without uncompressed bytes.
CDFstatus CalcCompressionPct64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int64_t *percent);
// Bytes of one stored record.
CDFstatus CalcPhyRecBytes64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *bytes);
// Points the entry of the block of exactly records first .. last at `newOffset`.
CDFstatus ModIndexOffset64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t firstRecord,
                           std::int32_t lastRecord, std::int64_t newOffset);

namespace rec {
// The shared bodies (G is rec::Gen64 or rec::Gen32).
template <class G>
CDFstatus SearchForRecordOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record,
                            std::int32_t *firstRecord, std::int32_t *lastRecord, std::int64_t *offset,
                            std::int32_t *found);
template <class G>
CDFstatus NextRecordOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record, std::int32_t *next,
                       std::int32_t *found);
template <class G>
CDFstatus PrevRecordOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record, std::int32_t *prev,
                       std::int32_t *found);
template <class G>
CDFstatus IndexingStatisticsOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *vxrCount,
                               std::int32_t *entryCount, std::int32_t *allocated, std::int32_t *written,
                               std::int32_t *levels);
template <class G>
CDFstatus CalcCompressionPctOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int64_t *percent);
template <class G>
CDFstatus CalcPhyRecBytesOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *bytes);
template <class G>
CDFstatus ModIndexOffsetOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t firstRecord,
                           std::int32_t lastRecord, std::int64_t newOffset);
}  // namespace rec

}  // namespace cdf
