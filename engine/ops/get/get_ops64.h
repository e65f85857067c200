// The current generation's description for the shared get items
// (engine/ops/get/get_items_impl.h, engine/ops/get/get_var_impl.h).
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/ops/close/abort_access.h"
#include "engine/ops/get/get_internal.h"
#include "engine/ops/get/hyper_items.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/free_space.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/lookups.h"
#include "engine/vars/record_search.h"
#include "engine/records/generation.h"
#include "engine/records/records64.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/hyper.h"
#include "engine/vars/values.h"
#include "engine/state/var.h"
#include "engine/vars/var_setup.h"

namespace cdf::get {

// Binds shared get code, written once as templates over a description type, to the functions and
// handle fields of the 64-bit file layout. There is no object state: every member is static or a
// compile-time constant, and what changes lives in the OpenCDF and Var passed in. A caller takes a
// record's offset from one of the accessors, then hands it to a reader or lookup. Most members
// only forward, passing the status back and adding no abort of their own, so the caller decides
// whether a failure closes the CDF; LeapSecondDate is the exception.
struct Ops64 {
  using Gen = rec::Gen64;
  // Held as function pointers so the variable selector lists pass straight through; a list must
  // end with SEL_END, as the calls below show.
  static constexpr auto ReadCDR = &ReadCDR64;
  static constexpr auto ReadGDR = &ReadGDR64;
  static constexpr auto ReadADR = &ReadADR64;
  static constexpr auto ReadAEDR = &ReadAEDR64;
  static constexpr auto ReadCCR = &ReadCCR64;
  static constexpr auto ReadCPR = &ReadCPR64;
  static constexpr auto ReadVDR = &ReadVDR64;
  static std::int64_t Cdr(const OpenCDF *cdf) { return cdf->cdrOffset64; }
  static std::int64_t Gdr(const OpenCDF *cdf) { return cdf->gdrOffset64; }
  static std::int64_t CurAttr(const OpenCDF *cdf) { return cdf->curAttrAdr64; }
  static std::int64_t CurGrEntry(const OpenCDF *cdf) { return cdf->curGrEntryAedr64; }
  static std::int64_t CurZEntry(const OpenCDF *cdf) { return cdf->curZEntryAedr64; }
  static CDFstatus CheckEntryOp(OpenCDF *cdf, std::int32_t kind) { return CheckEntryOp64(cdf, kind); }
  static CDFstatus FindAttrByName(OpenCDF *cdf, const char *name, std::int64_t *adr) {
    return FindAttrByName64(cdf, name, adr);
  }
  // The caller states the kind through zVar here, whereas FindVarByName reports it back through
  // isZ.
  static CDFstatus FindVarByNumber(OpenCDF *cdf, std::int32_t n, int zVar, std::int64_t *vdr) {
    return FindVarByNumber64(cdf, n, zVar, vdr);
  }
  // Yields no status, so a caller must keep the failure it wants to return, as ValueItems::Abort
  // does.
  static void Abort(OpenCDF *cdf) { AbortAccess64(cdf, 1, 0); }
  // The string count of a g/rEntry is asked of any entry, of any attribute.
  static constexpr bool kGrNumStringsChecksKind = false;
  static CDFstatus LeapSecondDate(OpenCDF *cdf, long *out) {
    // Read into a 32-bit local and then widened, because long is 64 bits on some platforms and the
    // reader fills only the field's own width. On failure *out is left untouched.
    std::int32_t date = 0;
    if (CDFstatus s = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_LEAPSECOND_LAST_UPDATED, &date, SEL_END);
        s != CDF_OK)
      return AbortAfter(cdf, s);
    *out = date;
    return CDF_OK;
  }
  // ---- the variable items
  static std::int64_t CurRvarVdr(const OpenCDF *cdf) { return cdf->curRvarVdr64; }
  static std::int64_t CurZvarVdr(const OpenCDF *cdf) { return cdf->curZvarVdr64; }
  static std::int64_t StageArea(const Var *var) { return var->stageAreaOffset64; }
  static std::int64_t StageBlock(const Var *var) { return var->stageBlockOffset64; }
  static constexpr auto ReadSPR = &ReadSPR64;
  static CDFstatus FindVarByName(OpenCDF *cdf, const char *name, std::int64_t *vdr, int *isZ) {
    return FindVarByName64(cdf, name, vdr, isZ);
  }
  static CDFstatus VariableType(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t *kind) {
    return VariableType64(cdf, vdr, z, kind);
  }
  static CDFstatus LastRecord(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t *record) {
    return LastRecord64(cdf, vdr, z, record);
  }
  static CDFstatus CalcDimParms(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t *n, std::int32_t *sizes,
                                std::int32_t *varys) {
    return CalcDimParms64(cdf, vdr, z, n, sizes, varys);
  }
  static CDFstatus IndexingStatistics(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t *vxrs,
                                      std::int32_t *entries, std::int32_t *alloc, std::int32_t *written,
                                      std::int32_t *levels) {
    return IndexingStatistics64(cdf, vdr, z, vxrs, entries, alloc, written, levels);
  }
  static CDFstatus CalcCompressionPct(OpenCDF *cdf, std::int64_t vdr, int z, std::int64_t *percent) {
    return CalcCompressionPct64(cdf, vdr, z, percent);
  }
  static CDFstatus FlushStage(OpenCDF *cdf, Var *var) { return FlushStage64(cdf, var); }
  static CDFstatus NextRecord(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t record, std::int32_t *next,
                              std::int32_t *found) {
    return NextRecord64(cdf, vdr, z, record, next, found);
  }
  // The last record of the index entry holding record.
  static CDFstatus RecordRun(OpenCDF *cdf, std::int64_t vdr, int z, std::int32_t record, std::int32_t *last,
                             std::int32_t *found) {
    // Only the last record and the found flag are wanted, so nullptr is passed for the other two
    // results.
    return SearchForRecord64(cdf, vdr, z, record, nullptr, last, nullptr, found);
  }
  // Files before 3.5 have the older default pads.
  static CDFstatus OlderDefaultPads(OpenCDF *cdf, bool *older) {
    // Version times 100 plus release, so 3.5 is 305.
    constexpr std::int32_t kPads350 = 305;
    std::int32_t version = 0, release = 0;
    const CDFstatus s =
        ReadCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_VERSION, &version, SEL_CDR_RELEASE, &release, SEL_END);
    // Release 3.4 gives 304 and is older; 3.5 gives 305 and is not. The sum is done in 64 bits so
    // that a huge version read from a file can't overflow. When the read fails *older is not set,
    // so check the status first.
    if (s == CDF_OK) *older = std::int64_t{version} * 100 + release < kPads350;
    return s;
  }
  // The get:: qualifier is needed: unqualified, the name would find this member itself and recurse
  // without end. The namespace function runs ValueItems over Generation<rec::Gen64>, not over this
  // struct.
  static CDFstatus ValueItem(OpenCDF *cdf, long item, long *w) { return get::ValueItem(cdf, item, w); }
  static CDFstatus HyperDataItem(OpenCDF *cdf, long item, long *w) { return get::HyperDataItem(cdf, item, w); }

  // ---- the value items
  static CDFstatus InitCurrentVar(OpenCDF *cdf, int zVar, Var **var) { return InitCurrentVar64(cdf, zVar, var); }
  static CDFstatus InitVar(OpenCDF *cdf, std::int32_t n, int zVar, Var **var) { return InitVar64(cdf, n, zVar, var); }
  static CDFstatus PrepareValueAccess(OpenCDF *cdf, Var *var, int zItem, bool *abort) {
    return PrepareValueAccess64(cdf, var, zItem, abort);
  }
  // In OneValue's call of this shape, offset is in bytes but count is in values. With 10 values of
  // 4 bytes per record, sequential value 23 is record 2, offset 12, count 1.
  static CDFstatus ReadVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset,
                                 std::int64_t count, void *buffer) {
    return ReadVarValues64(cdf, var, record, offset, count, buffer);
  }
  static CDFstatus HyperRead(OpenCDF *cdf, Var *var, const HyperSelection *sel, void *buffer) {
    return HyperRead64(cdf, var, sel, buffer);
  }
  // Returns a reference so that a caller can advance the sequential position in place; it is valid
  // only as long as var is.
  static std::int64_t &SeqValueOffset(Var *var) { return var->seqValueOffset64; }
};

}  // namespace cdf::get
