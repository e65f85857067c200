// The legacy generation's variable set-up, lookups and selections: entry points into
// the shared bodies, instantiated for rec::Gen32.
#include "legacy/vars.h"

#include "legacy/generation.h"  // before the shared bodies: the legacy description
#include "engine/vars/lookups_impl.h"
#include "engine/vars/pad_cache_impl.h"
#include "engine/vars/var_setup_impl.h"

namespace cdf {

using G32 = rec::Gen32;

namespace {

// Hands a 64-bit offset of the shared code back in a legacy 32-bit field. Offsets of a
// legacy file come from 32-bit fields, so one that does not fit is a fault here. The
// offset is taken by reference: it is read only after the lookup beside it in the
// same call has run (the order in which arguments are evaluated is unspecified).
CDFstatus Narrow(CDFstatus status, const std::int64_t &wide, std::int32_t *out) {
  if (status != CDF_OK || out == nullptr) return status;
  if (wide < INT32_MIN || wide > INT32_MAX) return CDF_INTERNAL_ERROR;
  *out = static_cast<std::int32_t>(wide);
  return status;
}

}  // namespace

CDFstatus InitCurrentVar(OpenCDF *cdf, int zVar, Var **var) { return vars::InitCurrentVarOf<G32>(cdf, zVar, var); }
CDFstatus InitVar(OpenCDF *cdf, std::int32_t number, int zVar, Var **var) {
  return vars::InitVarOf<G32>(cdf, number, zVar != 0, var);
}
CDFstatus InitVar2(OpenCDF *cdf, Var *var) { return vars::InitVar2Of<G32>(cdf, var); }
CDFstatus VariableType(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *kind) {
  return vars::VariableTypeOf<G32>(cdf, vdrOffset, zVar != 0, kind);
}
CDFstatus LastRecord(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t *record) {
  return vars::LastRecordOf<G32>(cdf, vdrOffset, zVar != 0, record);
}
CDFstatus CalcBF(OpenCDF *cdf, Var *var) { return vars::CalcBFOf<G32>(cdf, var); }
CDFstatus UpdateConversions(OpenCDF *cdf) { return vars::UpdateConversionsOf<G32>(cdf); }
CDFstatus UpdateNEWzMode(OpenCDF *cdf) { return vars::UpdateNEWzModeOf<G32>(cdf); }
CDFstatus ConfigureNEWzMode(OpenCDF *cdf) { return vars::ConfigureNEWzModeOf<G32>(cdf); }
CDFstatus OpenVar(OpenCDF *cdf, Var *var) { return vars::OpenVarOf<G32>(cdf, var); }
CDFstatus RecordByteOffset(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t *offset) {
  std::int64_t at = 0;
  return Narrow(vars::RecordByteOffsetOf<G32>(cdf, var, record, &at), at, offset);
}
CDFstatus PadBuffer(OpenCDF *cdf, Var *var, std::int64_t count, void *buffer) {
  return vars::PadBufferOf<G32>(cdf, var, count, buffer);
}

CDFstatus FindVarByNumber(OpenCDF *cdf, std::int32_t number, int zVar, std::int32_t *vdrOffset) {
  std::int64_t at = 0;
  return Narrow(vars::FindVarByNumberOf<G32>(cdf, number, zVar != 0, &at), at, vdrOffset);
}
CDFstatus FindVarByName(OpenCDF *cdf, const char *name, std::int32_t *vdrOffset, int *isZ) {
  std::int64_t at = 0;
  return Narrow(vars::FindVarByNameOf<G32>(cdf, name, &at, isZ), at, vdrOffset);
}
CDFstatus FindAttrByName(OpenCDF *cdf, const char *name, std::int32_t *adrOffset) {
  std::int64_t at = 0;
  return Narrow(vars::FindAttrByNameOf<G32>(cdf, name, &at), at, adrOffset);
}
CDFstatus FindAttrByNumber(OpenCDF *cdf, std::int32_t number, std::int32_t *adrOffset) {
  std::int64_t at = 0;
  return Narrow(vars::FindAttrByNumberOf<G32>(cdf, number, &at), at, adrOffset);
}
CDFstatus FindLastAttr(OpenCDF *cdf, std::int32_t *adrOffset) {
  std::int64_t at = 0;
  return Narrow(vars::FindLastAttrOf<G32>(cdf, &at), at, adrOffset);
}
CDFstatus FindEntryByNumber(OpenCDF *cdf, std::int32_t adrOffset, int zEntry, std::int32_t number,
                            std::int32_t *aedrOffset) {
  std::int64_t at = 0;
  return Narrow(vars::FindEntryByNumberOf<G32>(cdf, adrOffset, zEntry != 0, number, &at), at, aedrOffset);
}
CDFstatus FindLastEntry(OpenCDF *cdf, std::int32_t adrOffset, int zEntry, std::int32_t *aedrOffset) {
  std::int64_t at = 0;
  return Narrow(vars::FindLastEntryOf<G32>(cdf, adrOffset, zEntry != 0, &at), at, aedrOffset);
}
CDFstatus FindPrevEntry(OpenCDF *cdf, std::int32_t adrOffset, std::int32_t aedrOffset, int zEntry,
                        std::int32_t *prevOffset) {
  std::int64_t at = 0;
  return Narrow(vars::FindPrevEntryOf<G32>(cdf, adrOffset, aedrOffset, zEntry != 0, &at), at, prevOffset);
}

CDFstatus CheckEntryOp(OpenCDF *cdf, std::int32_t entryKind) { return vars::CheckEntryOpOf<G32>(cdf, entryKind); }
CDFstatus SetCURgrEntry(OpenCDF *cdf, int shortcut, std::int32_t number) {
  return vars::SetCurEntryOf<G32>(cdf, false, shortcut != 0, number);
}
CDFstatus SetCURzEntry(OpenCDF *cdf, int shortcut, std::int32_t number) {
  return vars::SetCurEntryOf<G32>(cdf, true, shortcut != 0, number);
}
CDFstatus VerifyNoRecordsWritten(OpenCDF *cdf, int *none) { return vars::VerifyNoRecordsWrittenOf<G32>(cdf, none); }
CDFstatus VerifyNoPadsSpecified(OpenCDF *cdf, int *none) { return vars::VerifyNoPadsSpecifiedOf<G32>(cdf, none); }
CDFstatus VerifyNoEntriesWritten(OpenCDF *cdf, int *none) { return vars::VerifyNoEntriesWrittenOf<G32>(cdf, none); }

void NoteVarAppended(OpenCDF *cdf, int zVar, const char *name, std::int64_t offset, std::int64_t stampBefore) {
  vars::NoteVarAppendedOf<G32>(cdf, zVar != 0, name, offset, stampBefore);
}

CDF_LOOKUP_BODIES(rec::Gen32)
CDF_VAR_SETUP_BODIES(rec::Gen32)

}  // namespace cdf
