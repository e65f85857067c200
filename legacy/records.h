// The record readers and writers of the legacy generation (32-bit offsets and
// sizes, 64-byte names), the word and record-header operations, and the routines
// around its read-only cache: entry points into the shared record engine with the
// Gen32 layout and the legacy paged-file family (V_seek, V_read, ...).
//
// Selector lists as in engine/records/records64.h. Offsets are passed as 64-bit
// integers and written as 32-bit words.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/records/record_format.h"
#include "engine/records/record_images.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// ---- words at the file's current position (TRUE 1 / FALSE 0) ----
int Read32(PagedFile *file, std::int32_t *value);
int Read32(PagedFile *file, std::uint32_t *value);  // the form open uses for the prefix
int Read32s(PagedFile *file, std::int32_t *values, int count);  // count 0..10
int Write32(PagedFile *file, std::int32_t *value);
int Write32s(PagedFile *file, std::int32_t *values, int count);

// ---- the size and type words of any record ----
CDFstatus ReadIrSize(PagedFile *file, std::int64_t offset, std::int32_t *size);
CDFstatus ReadIrType(PagedFile *file, std::int64_t offset, std::int32_t *type);
CDFstatus WriteIrSize(PagedFile *file, std::int64_t offset, std::int32_t *size);
CDFstatus WriteIrType(PagedFile *file, std::int64_t offset, std::int32_t *type);

// ---- readers ----
CDFstatus ReadCDR(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadGDR(PagedFile *file, std::int64_t offset, ...);   // confirms read-only mode
CDFstatus ReadADR(PagedFile *file, std::int64_t offset, ...);   // confirms read-only mode
CDFstatus ReadAEDR(PagedFile *file, std::int64_t offset, ...);  // confirms read-only mode
// Honours the pre-2.5 layout while cdf->shortenPending is set.
CDFstatus ReadVDR(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar, ...);
CDFstatus ReadVXR(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadVVR(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadUIR(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadCCR(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadCPR(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadSPR(PagedFile *file, std::int64_t offset, ...);
CDFstatus ReadCVVR(PagedFile *file, std::int64_t offset, ...);

// ---- writers ----
CDFstatus WriteCDR(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteGDR(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteADR(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteAEDR(OpenCDF *cdf, PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteVDR(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar, ...);  // always the 2.5 layout
CDFstatus WriteVXR(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteVVR(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteUIR(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteCCR(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteCPR(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteSPR(PagedFile *file, std::int64_t offset, ...);
CDFstatus WriteCVVR(PagedFile *file, std::int64_t offset, ...);

// ---- the read-only cache ----
// Drops the legacy copies of the CDF's work file and forgets the current attribute
// and entry.
void ResetReadOnlyState(OpenCDF *cdf);

// ---- values ----
// Converts numElems values of dataType from the host's encoding into the CDF's and
// writes them at the file's current position.
CDFstatus WriteBuffer(OpenCDF *cdf, PagedFile *file, long dataType, long numElems, void *values);

}  // namespace cdf
