// Values of legacy-file variables moved between a caller's buffer and the file, with
// the staging of sparse and compressed records: the legacy generation's names for the
// one value engine of engine/vars/ (values_impl.h) run over the legacy description.
// They live in cdf::legacy, since the current generation has names of its own for two
// of them (BringToStage, WriteCompressedRecords). Requests are those of
// engine/vars/values.h: record r, byte offset o in it, a value count n and a buffer.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;
struct Var;

namespace legacy {

// ---- values
CDFstatus WriteVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int32_t count,
                         const void *buffer);
CDFstatus ReadVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int32_t count,
                        void *buffer);
CDFstatus WriteVarElems(Var *var, PagedFile *file, std::int32_t offset, std::int32_t count, const void *buffer);
CDFstatus ReadVarElems(Var *var, PagedFile *file, std::int32_t offset, std::int32_t count, void *buffer);

// ---- staging
CDFstatus WriteCompressedRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, const void *buffer,
                                 std::int32_t count, std::int32_t offset, int wholeRecords);
CDFstatus FlushStage(OpenCDF *cdf, Var *var);
CDFstatus BringToStage(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t *found);
CDFstatus InitVarStage(OpenCDF *cdf, Var *var, std::int32_t size);
CDFstatus DecompressToStage(OpenCDF *cdf, Var *var, std::int32_t blockOffset, std::int32_t bytes);
CDFstatus InitScratch(const char *directory, PagedFile **file, std::int32_t pages);
CDFstatus CopyBytes(PagedFile *src, std::int32_t srcOffset, CDFstatus readFail, std::int32_t count, PagedFile *dst,
                    std::int32_t dstOffset, CDFstatus writeFail);
// Whether the staging file's pages in use and one block of var exceed its page limit.
bool CheckForOverCaches(OpenCDF *cdf, Var *var);
// Writes back every staged block but keep's (null: every one) and empties their areas.
CDFstatus FlushAllVarStages(OpenCDF *cdf, Var *keep);
// Before a value access: the variable's own file opened, the stage emptied when
// another variable's access begins and the stages are too full (*abort: take the CDF down).
CDFstatus PrepareValueAccess(OpenCDF *cdf, Var *var, int zItem, bool *abort);

// ---- pads and the highest record
// A new pad buffer (released with cdf_FreeMemory) for m records and its shape
// (PAD_BUFFER_*): file side with fileEncoding 1, host side with 0.
CDFstatus BuildPadBuffer(OpenCDF *cdf, Var *var, std::int32_t records, std::int32_t *shape, void **buffer,
                         int fileEncoding);
CDFstatus WritePadValues(Var *var, PagedFile *file, std::int32_t offset, std::int32_t records, std::int32_t shape,
                         const void *buffer);
// Pads into the allocated but unwritten records first..last.
CDFstatus PadUnRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last);
CDFstatus UpdateMaxRec(OpenCDF *cdf, Var *var, std::int32_t record);

}  // namespace legacy
}  // namespace cdf
