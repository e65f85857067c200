// Stand-ins for the routines the get and put handlers call whose owners have not
// landed on this branch yet: the lookups and current selections, write access and
// abort, free space, and the record-index questions. Each keeps the documented
// behaviour for current-generation files; every caller in engine/ops goes through
// this header, so the swap to the real routine is one line here (a using-declaration
// in place of the stand-in's declaration, and its body removed from ops_pending.cpp).
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {
struct OpenCDF;
struct Var;
}  // namespace cdf

namespace cdf::pending {

// Entry kinds of the entry operations.
constexpr std::int32_t kGEntry = 1;
constexpr std::int32_t kREntry = 2;
constexpr std::int32_t kZEntry = 3;

// ---- write access and abort ----
// 1 when the CDF is writable afterwards, else 0 with the reason merged into *status.
int WriteAccess64(OpenCDF *cdf, int reopenOnly, CDFstatus *status);
// Marks the CDF dead after a severe error (its record stays allocated).
void AbortAccess64(OpenCDF *cdf, int update, int deleteFiles);
// 1 when the GDR's leap-second date is up to date, 0 after a failure.
int UpdateTT2000header(OpenCDF *cdf, CDFstatus *status);

// ---- lookups ----
int strcmpITB(const char *a, const char *b);
CDFstatus FindAttrByName64(OpenCDF *cdf, const char *name, std::int64_t *adrOffset);
CDFstatus FindVarByNumber64(OpenCDF *cdf, std::int32_t number, int zVar, std::int64_t *vdrOffset);
CDFstatus FindVarByName64(OpenCDF *cdf, const char *name, std::int64_t *vdrOffset, int *isZ);
CDFstatus FindLastEntry64(OpenCDF *cdf, std::int64_t adrOffset, int zEntry, std::int64_t *aedrOffset);
CDFstatus FindPrevEntry64(OpenCDF *cdf, std::int64_t adrOffset, std::int64_t aedrOffset, int zEntry,
                          std::int64_t *prevOffset);
CDFstatus SetCURgrEntry64(OpenCDF *cdf, int shortcut, std::int32_t number);
CDFstatus SetCURzEntry64(OpenCDF *cdf, int shortcut, std::int32_t number);
CDFstatus CheckEntryOp64(OpenCDF *cdf, std::int32_t entryKind);
CDFstatus VerifyNoRecordsWritten64(OpenCDF *cdf, int *none);
CDFstatus VerifyNoPadsSpecified64(OpenCDF *cdf, int *none);
CDFstatus VerifyNoEntriesWritten64(OpenCDF *cdf, int *none);
// zMode 1 and 2: whether the current variable is a real zVariable; zMode 0: zVar.
int CurrentVarMode(const OpenCDF *cdf, int zVar);

// ---- free space ----
CDFstatus AllocateIR64(OpenCDF *cdf, std::int64_t size, std::int64_t *offset);
CDFstatus ResizeIR64(OpenCDF *cdf, std::int64_t offset, std::int64_t newSize, std::int64_t *newOffset,
                     int moveAllowed, int *done);

// ---- variables and their index ----
CDFstatus CalcDimParms64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *numDims,
                         std::int32_t *dimSizes, std::int32_t *dimVariances);
CDFstatus VariableType64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *kind);
CDFstatus LastRecord64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *record);
CDFstatus SearchForRecord64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record,
                            std::int32_t *first, std::int32_t *last, std::int64_t *offset, std::int32_t *found);
CDFstatus NextRecord64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record,
                       std::int32_t *next, std::int32_t *found);
CDFstatus IndexingStatistics64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *vxrs,
                               std::int32_t *entries, std::int32_t *allocated, std::int32_t *written,
                               std::int32_t *levels);
CDFstatus CalcCompressionPct64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int64_t *pct);
CDFstatus FlushStage64(OpenCDF *cdf, Var *var);
// Recomputes the converters of every built Var (after the encoding changed).
CDFstatus UpdateConversions64(OpenCDF *cdf);
// Recomputes a built Var's value strides from the CDF's majority.
void CalcNumDimValues(OpenCDF *cdf, Var *var);

}  // namespace cdf::pending
