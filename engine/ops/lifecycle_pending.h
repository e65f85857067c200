// Stand-ins for the routines that create, open, close, save, select and confirm call
// whose owners have not landed on this branch yet: the lookups and current selections,
// Var set-up, free space, and the record index. Each keeps the documented behaviour
// for the cases these handlers and their tests use; every caller goes through this
// namespace, so the swap to the real routine is a using-declaration here and the
// stand-in's body removed from lifecycle_pending.cpp.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {
struct OpenCDF;
struct Var;
}  // namespace cdf

namespace cdf::lifecycle_pending {

// ---- free space ----
// Takes size bytes at the end of the used space (the GDR's end of file).
CDFstatus AllocateIR64(OpenCDF *cdf, std::int64_t size, std::int64_t *offset);

// ---- lookups and current selections ----
int strcmpITB(const char *a, const char *b);
CDFstatus FindVarByNumber64(OpenCDF *cdf, std::int32_t number, int zVar, std::int64_t *vdrOffset);
CDFstatus FindVarByName64(OpenCDF *cdf, const char *name, std::int64_t *vdrOffset, int *isZ);
CDFstatus FindAttrByName64(OpenCDF *cdf, const char *name, std::int64_t *adrOffset);
CDFstatus FindAttrByNumber64(OpenCDF *cdf, std::int32_t number, std::int64_t *adrOffset);
CDFstatus FindLastAttr64(OpenCDF *cdf, std::int64_t *adrOffset);
CDFstatus FindEntryByNumber64(OpenCDF *cdf, std::int64_t adrOffset, int zEntry, std::int32_t number,
                              std::int64_t *aedrOffset);
void InitCURobjectsStates(OpenCDF *cdf);
CDFstatus SetCURgrEntry64(OpenCDF *cdf, int shortcut, std::int32_t number);
CDFstatus SetCURzEntry64(OpenCDF *cdf, int shortcut, std::int32_t number);
CDFstatus CheckEntryOp64(OpenCDF *cdf, std::int32_t entryKind);
// Forgets any cached names (nothing is cached by the stand-ins).
void InvalidateNameIndex(OpenCDF *cdf);

// ---- variables ----
// Builds (once) and hands out the current variable's Var; zVar is the item's flag.
CDFstatus InitCurrentVar64(OpenCDF *cdf, int zVar, Var **var);
// Rebuilds every built Var's converters after the decoding or the zero mode changed.
CDFstatus UpdateConversions64(OpenCDF *cdf);
// Re-forms the current selections for a new zMode.
CDFstatus ConfigureNEWzMode64(OpenCDF *cdf);
// The value offset of dimension indices within a record, in the file's majority.
std::int64_t IndicesValueOffset(std::int32_t numDims, const std::int32_t *indices, const std::int32_t *sizes,
                                int rowMajor);
// The dimension indices of a value offset within a record (inverse of the above).
void ValueOffsetIndices(std::int64_t offset, int rowMajor, std::int32_t numDims, const std::int32_t *sizes,
                        std::int32_t *indices);
// Deletes every file of the CDF (the file itself and its variable files).
CDFstatus DeleteCDFfiles64(OpenCDF *cdf);
// Takes a current-generation CDF down after a severe error (its record stays, aborted).
void AbortAccess64(OpenCDF *cdf, int update, int deleteFiles);

// ---- record index and pads, for PadUnRecords64 ----
CDFstatus NextRecord64(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t *next, int *found);
CDFstatus SearchForRecord64(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t *first,
                            std::int32_t *last, std::int64_t *offset, int *found);
CDFstatus WritePadRecords64(OpenCDF *cdf, Var *var, std::int64_t offset, std::int32_t count);
CDFstatus FlushStage64(OpenCDF *cdf, Var *var);

}  // namespace cdf::lifecycle_pending
