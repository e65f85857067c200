// The legacy generation's description for the shared get items
// (engine/ops/get/get_items_impl.h, get_var_impl.h, get_values_impl.h): its record
// readers, the offsets it keeps, its lookups and index searches over 32-bit offsets,
// and the items it answers in its own way (no leap-second date; the rEntry check of
// the g/rEntry string count).
#pragma once

#include <climits>
#include <cstdint>

#include "cdf.h"
#include "engine/records/generation.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"
#include "legacy/hyper.h"
#include "legacy/legacy_engine.h"
#include "legacy/record_search.h"
#include "legacy/records.h"
#include "legacy/values.h"
#include "legacy/generation.h"
#include "legacy/vars.h"

namespace cdf {

// Lets shared code that keeps offsets in 64 bits run over functions and fields that hold them in
// 32. Every member is static, so the struct has no state of its own: what it reads or changes
// lives in the OpenCDF and Var passed in. An offset going out is widened, either straight from a
// 32-bit field or through a 32-bit local that a lookup fills; an offset coming in is cut back by
// Narrow before the legacy call. LegacyPutOps derives from this struct, so a change here reaches
// the put side too.
struct LegacyGetOps {
  using Gen = rec::Gen32;
  // The CDR, GDR, CCR and CPR readers take variable arguments, which a wrapper function could not
  // pass on, so the members are pointers to the functions themselves. The cdf:: is needed because
  // the bare name would mean the member being declared.
  static constexpr auto ReadCDR = &cdf::ReadCDR;
  static constexpr auto ReadGDR = &cdf::ReadGDR;
  static constexpr auto ReadADR = &cdf::ReadADR;
  static constexpr auto ReadAEDR = &cdf::ReadAEDR;
  static constexpr auto ReadCCR = &cdf::ReadCCR;
  static constexpr auto ReadCPR = &cdf::ReadCPR;
  static constexpr auto ReadVDR = &cdf::ReadVDR;
  static std::int64_t Cdr(const OpenCDF *cdf) { return cdf->cdrOffset32; }
  static std::int64_t Gdr(const OpenCDF *cdf) { return cdf->gdrOffset32; }
  static std::int64_t CurAttr(const OpenCDF *cdf) { return cdf->curAttrAdr32; }
  static std::int64_t CurGrEntry(const OpenCDF *cdf) { return cdf->curGrEntryAedr32; }
  static std::int64_t CurZEntry(const OpenCDF *cdf) { return cdf->curZEntryAedr32; }
  // The parameter cdf does not hide the namespace, since a name before :: is looked up only among
  // namespaces, types and templates. Without the qualifier this call would find the member itself
  // and recurse.
  static CDFstatus CheckEntryOp(OpenCDF *cdf, std::int32_t kind) { return cdf::CheckEntryOp(cdf, kind); }
  static CDFstatus FindAttrByName(OpenCDF *cdf, const char *name, std::int64_t *adr) {
    // The lookup writes 32 bits, so it gets a local of that width. The result is copied out
    // whatever the status, so the caller must test the status before using the offset.
    std::int32_t at = 0;
    const CDFstatus s = cdf::FindAttrByName(cdf, name, &at);
    *adr = at;
    return s;
  }
  static CDFstatus FindVarByNumber(OpenCDF *cdf, std::int32_t n, int zVar, std::int64_t *vdr) {
    std::int32_t at = 0;
    const CDFstatus s = cdf::FindVarByNumber(cdf, n, zVar, &at);
    *vdr = at;
    return s;
  }
  static void Abort(OpenCDF *cdf) { Generation<rec::Gen32>::Abort(cdf); }
  // The g/rEntry string count is an rEntry item: a gEntry is refused for its scope.
  static constexpr bool kGrNumStringsChecksKind = true;
  // Legacy files keep no leap-second date.
  static CDFstatus LeapSecondDate(OpenCDF *, long *out) {
    *out = -1;
    // The absence of a date is told by the -1 alone; the caller sees success.
    return CDF_OK;
  }

  // ---- the variable items
  static std::int64_t CurRvarVdr(const OpenCDF *cdf) { return cdf->curRvarVdr32; }
  static std::int64_t CurZvarVdr(const OpenCDF *cdf) { return cdf->curZvarVdr32; }
  // Widening keeps the sign, so the -1 that LegacyPutOps::DropStageArea stores still reads as -1
  // in 64 bits.
  static std::int64_t StageArea(const Var *var) { return var->stageAreaOffset32; }
  static std::int64_t StageBlock(const Var *var) { return var->stageBlockOffset32; }
  static constexpr auto ReadSPR = &cdf::ReadSPR;
  // A VDR offset of a legacy file came from a 32-bit field.
  static std::int32_t Narrow(std::int64_t vdr) { return static_cast<std::int32_t>(vdr); }
  static CDFstatus FindVarByName(OpenCDF *cdf, const char *name, std::int64_t *vdr, int *isZ) {
    std::int32_t at = 0;
    const CDFstatus s = cdf::FindVarByName(cdf, name, &at, isZ);
    *vdr = at;
    return s;
  }
  // Narrow drops the upper 32 bits without a check: 4294967304 would become 8. So vdr must be an
  // offset that came from a legacy field or lookup.
  static CDFstatus VariableType(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t *kind) {
    return cdf::VariableType(cdf, Narrow(vdr), z, kind);
  }
  static CDFstatus LastRecord(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t *record) {
    return cdf::LastRecord(cdf, Narrow(vdr), z, record);
  }
  static CDFstatus CalcDimParms(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t *n, std::int32_t *sizes,
                                std::int32_t *varys) {
    return cdf::CalcDimParms(cdf, Narrow(vdr), z, n, sizes, varys);
  }
  static CDFstatus IndexingStatistics(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t *vxrs,
                                      std::int32_t *entries, std::int32_t *alloc, std::int32_t *written,
                                      std::int32_t *levels) {
    return cdf::IndexingStatistics(cdf, Narrow(vdr), z, vxrs, entries, alloc, written, levels);
  }
  static CDFstatus CalcCompressionPct(OpenCDF *cdf, std::int64_t vdr, int z, std::int64_t *percent) {
    return cdf::CalcCompressionPct(cdf, Narrow(vdr), z, percent);
  }
  static CDFstatus FlushStage(OpenCDF *cdf, Var *var) { return legacy::FlushStage(cdf, var); }
  static CDFstatus NextRecord(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t record, std::int32_t *next,
                              std::int32_t *found) {
    return cdf::NextRecord(cdf, Narrow(vdr), z, record, next, found);
  }
  // Asks the record search only for the last record and the found flag; the other two pointers
  // stay null.
  static CDFstatus RecordRun(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t record, std::int32_t *last,
                             std::int32_t *found) {
    return cdf::SearchForRecord(cdf, Narrow(vdr), z, record, nullptr, last, nullptr, found);
  }
  static CDFstatus OlderDefaultPads(OpenCDF *cdf, bool *older) {
    return Generation<rec::Gen32>::OlderDefaultPads(cdf, older);
  }
  static CDFstatus ValueItem(OpenCDF *cdf, long item, long *w);
  // Takes the same route as the single values; the item code, passed on unchanged, tells the two
  // apart.
  static CDFstatus HyperDataItem(OpenCDF *cdf, long item, long *w) { return ValueItem(cdf, item, w); }

  // ---- the value items
  static CDFstatus InitCurrentVar(OpenCDF *cdf, int zVar, Var **var) { return cdf::InitCurrentVar(cdf, zVar, var); }
  static CDFstatus InitVar(OpenCDF *cdf, std::int32_t n, int zVar, Var **var) { return cdf::InitVar(cdf, n, zVar, var); }
  static CDFstatus PrepareValueAccess(OpenCDF *cdf, Var *var, int zItem, bool *abort) {
    return legacy::PrepareValueAccess(cdf, var, zItem, abort);
  }
  static CDFstatus ReadVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset,
                                 std::int64_t count, void *buffer) {
    // Must come before the cast: a count of 4294967297 would otherwise shrink to 1 and transfer a
    // single value. 2147483647 is the largest count let through.
    if (count < 0 || count > INT32_MAX) return BAD_ARGUMENT;  // a legacy record holds fewer values
    return legacy::ReadVarValues(cdf, var, record, offset, static_cast<std::int32_t>(count), buffer);
  }
  // The walk does not come back to ReadVarValues above. It reads through
  // LegacyGeneration().readVarValues, where ReadValues32 makes the same count check, so the two
  // limits must be kept equal.
  static CDFstatus HyperRead(OpenCDF *cdf, Var *var, const HyperSelection *sel, void *buffer) {
    return cdf::HyperRead(cdf, var, sel, buffer);
  }
  // Returned by reference, unlike the offsets above, so that the caller can move the position in
  // place; whatever is assigned is held in 32 bits.
  static std::int32_t &SeqValueOffset(Var *var) { return var->seqValueOffset32; }
};

}  // namespace cdf
