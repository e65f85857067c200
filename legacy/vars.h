// Variable records, lookups and current selections of legacy files: the legacy
// generation's names for the shared code of engine/vars/ (lookups_impl.h,
// var_setup_impl.h) run over the legacy description (legacy/generation.h). Offsets are
// 32 bits wide here, as in the legacy records; the shared code keeps them in 64.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct Var;

// ---- variable set-up
CDFstatus InitCurrentVar(OpenCDF *cdf, int zVar, Var **var);
CDFstatus InitVar(OpenCDF *cdf, std::int32_t number, int zVar, Var **var);
CDFstatus InitVar2(OpenCDF *cdf, Var *var);
CDFstatus VariableType(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *kind);
// The last record the variable's index holds (-1 for none, an empty tail included).
CDFstatus LastRecord(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *record);
CDFstatus CalcBF(OpenCDF *cdf, Var *var);
CDFstatus UpdateConversions(OpenCDF *cdf);
CDFstatus UpdateNEWzMode(OpenCDF *cdf);
CDFstatus ConfigureNEWzMode(OpenCDF *cdf);
CDFstatus OpenVar(OpenCDF *cdf, Var *var);
CDFstatus RecordByteOffset(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t *offset);
// Fills count values with the variable's pad in the CDF's decoding.
CDFstatus PadBuffer(OpenCDF *cdf, Var *var, std::int64_t count, void *buffer);

// ---- lookups
CDFstatus FindVarByNumber(OpenCDF *cdf, std::int32_t number, int zVar, std::int32_t *vdrOffset);
CDFstatus FindVarByName(OpenCDF *cdf, const char *name, std::int32_t *vdrOffset, int *isZ);
CDFstatus FindAttrByName(OpenCDF *cdf, const char *name, std::int32_t *adrOffset);
CDFstatus FindAttrByNumber(OpenCDF *cdf, std::int32_t number, std::int32_t *adrOffset);
CDFstatus FindLastAttr(OpenCDF *cdf, std::int32_t *adrOffset);
CDFstatus FindEntryByNumber(OpenCDF *cdf, std::int32_t adrOffset, int zEntry, std::int32_t number,
                            std::int32_t *aedrOffset);
CDFstatus FindLastEntry(OpenCDF *cdf, std::int32_t adrOffset, int zEntry, std::int32_t *aedrOffset);
CDFstatus FindPrevEntry(OpenCDF *cdf, std::int32_t adrOffset, std::int32_t aedrOffset, int zEntry,
                        std::int32_t *prevOffset);

// ---- current selections
CDFstatus CheckEntryOp(OpenCDF *cdf, std::int32_t entryKind);
CDFstatus SetCURgrEntry(OpenCDF *cdf, int shortcut, std::int32_t number);
CDFstatus SetCURzEntry(OpenCDF *cdf, int shortcut, std::int32_t number);
CDFstatus VerifyNoRecordsWritten(OpenCDF *cdf, int *none);
CDFstatus VerifyNoPadsSpecified(OpenCDF *cdf, int *none);
CDFstatus VerifyNoEntriesWritten(OpenCDF *cdf, int *none);
// Create appended a variable: keeps the name index of that list current (stampBefore:
// the work file's write count before the create's first write).
void NoteVarAppended(OpenCDF *cdf, int zVar, const char *name, std::int64_t offset, std::int64_t stampBefore);

}  // namespace cdf
