// The record readers and writers of the current generation (64-bit offsets), the
// word and record-header operations, and the routines around the read-only cache.
// Each is an entry point into the record engine (engine/records/record_engine.h).
//
// After its leading arguments a reader or writer takes pairs of a selector and a
// pointer, closed by SEL_END; SEL_WHOLE_RECORD takes an image pointer and, for the
// CDR, VDR and AEDR, a second pointer (notice text, pad value, entry value, or null).
// Pass every selector as a long.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/records/record_format.h"
#include "engine/records/record_images.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// ---- words at the file's current position (true 1 / false 0) ----
int Read32_64(PagedFile *file, std::int32_t *value);
int Read32_64(PagedFile *file, std::uint32_t *value);  // the form the prefix is read in
int Read32s_64(PagedFile *file, std::int32_t *values, int count);  // count 0..10
int Read64_64(PagedFile *file, std::int64_t *value);
int Read64s_64(PagedFile *file, std::int64_t *values, int count);
int Write32_64(PagedFile *file, std::int32_t *value);
int Write32s_64(PagedFile *file, std::int32_t *values, int count);
int Write64_64(PagedFile *file, std::int64_t *value);
int Write64s_64(PagedFile *file, std::int64_t *values, int count);

// ---- the size and type fields of any record ----
CDFstatus ReadIrSize64(PagedFile *file, std::int64_t offset, std::int64_t *size);
CDFstatus ReadIrType64(PagedFile *file, std::int64_t offset, std::int32_t *type);
CDFstatus WriteIrSize64(PagedFile *file, std::int64_t offset, std::int64_t *size);
CDFstatus WriteIrType64(PagedFile *file, std::int64_t offset, std::int32_t *type);

// ---- readers ----
CDFstatus ReadCDR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadGDR64(PagedFile *file, std::int64_t offset, ...);   // confirms read-only mode
CDFstatus ReadADR64(PagedFile *file, std::int64_t offset, ...);   // confirms read-only mode
CDFstatus ReadAEDR64(PagedFile *file, std::int64_t offset, ...);  // confirms read-only mode
CDFstatus ReadVDR64(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar, ...);
CDFstatus ReadVXR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadVVR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadUIR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadCCR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadCPR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadSPR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadCVVR64(PagedFile *file, std::int64_t offset, ...);

// ---- writers ----
CDFstatus WriteCDR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteGDR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteADR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteAEDR64(OpenCDF *cdf, PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteVDR64(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar, ...);
CDFstatus WriteVXR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteVVR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteUIR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteCCR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteCPR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteSPR64(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteCVVR64(PagedFile *file, std::int64_t offset, ...);

// ---- the read-only cache ----
// Drops the cache of the CDF's work file and forgets the current attribute and entry.
void ResetReadOnlyState64(OpenCDF *cdf);

// ---- values ----
// Converts numElems values of dataType from the host's encoding into the CDF's and
// writes them at the file's current position.
CDFstatus WriteBuffer64(OpenCDF *cdf, PagedFile *file, long dataType, long numElems, void *values);

}  // namespace cdf
