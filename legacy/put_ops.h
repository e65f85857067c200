// The legacy generation's description for the shared create and put items
// (engine/ops/create/create_var_impl.h, engine/ops/put_*_impl.h). Where a legacy file is put
// otherwise than a current one, the difference is here:
// - data type, count and scope words count by their low 32 bits;
// - 8-byte integers, EPOCH16 and TT2000 are refused; default pads are those of files
//   before 3.5.0;
// - no leap-second date and no TT2000 header;
// - the blocking-factor cap of compression stops at 1 without a status;
// - offsets are 32-bit: kept in 64 bits by the shared code and narrowed, with a check,
//   where they reach a legacy record or field.
#pragma once

#include <climits>
#include <cstdint>

#include "core/types.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/allocation.h"
#include "engine/stream/paged_file.h"
#include "legacy/create.h"
#include "legacy/free_space.h"
#include "legacy/lifecycle.h"
#include "legacy/put.h"
#include "legacy/get_ops.h"
#include "legacy/hyper.h"
#include "legacy/record_index.h"
#include "legacy/records.h"
#include "legacy/values.h"
#include "legacy/vars.h"
#include "legacy/write_access.h"

namespace cdf {

struct LegacyPutOps : LegacyGetOps {
  // The second half of the handler, which the first half hands its items over to.
  static constexpr auto SecondHalf = &CDFput2;
  static constexpr auto WriteCDR = &cdf::WriteCDR;
  static constexpr auto WriteGDR = &cdf::WriteGDR;
  static constexpr auto WriteADR = &cdf::WriteADR;
  static constexpr auto WriteAEDR = &cdf::WriteAEDR;
  static constexpr auto WriteVDR = &cdf::WriteVDR;
  static constexpr auto WriteCPR = &cdf::WriteCPR;

  static long CountWord(long word) { return static_cast<std::int32_t>(word); }
  static bool RefusedDataType(long dataType) { return Generation<rec::Gen32>::RefusedDataType(dataType); }
  static void DefaultPad(long dataType, long numElems, void *buffer) {
    DefaultPadValuePre350(dataType, numElems, buffer);
  }
  static constexpr bool kCompressionCapToZero = false;
  static constexpr bool kHasLeapSecondDate = false;

  // Whether a variable create reports the failure of making room for its file as it is.
  static constexpr bool kCloseLruFailureReturned = true;

  static int WriteAccess(OpenCDF *cdf, int forDeletion, CDFstatus *status) {
    return cdf::WriteAccess(cdf, forDeletion, status);
  }
  // No TT2000 value reaches a legacy file.
  static bool TT2000Header(OpenCDF *, CDFstatus *) { return true; }
  static PagedFile *OpenFile(const char *path, const char *mode) { return V_open(path, mode); }
  static int CloseFile(PagedFile *file) { return V_close(file, nullptr, nullptr); }
  static int SetCache(PagedFile *file, std::int32_t pages) { return V_setcache(file, pages); }

  // ---- offsets the CDF record keeps (every legacy offset fits 32 bits: the file does)
  static bool Fits(std::int64_t offset) { return offset >= INT32_MIN && offset <= INT32_MAX; }
  static void SetCurVdr(OpenCDF *cdf, bool zSel, std::int64_t offset) {
    if (zSel) cdf->curZvarVdr32 = Narrow(offset);
    else cdf->curRvarVdr32 = Narrow(offset);
  }
  static std::int64_t VarVdr(const Var *var) { return var->vdrOffset32; }
  static void SetVarVdr(Var *var, std::int64_t offset) { var->vdrOffset32 = Narrow(offset); }
  static void SetCurEntry(OpenCDF *cdf, bool zKind, std::int64_t offset) {
    if (zKind) cdf->curZEntryAedr32 = Narrow(offset);
    else cdf->curGrEntryAedr32 = Narrow(offset);
  }
  static void DropStageArea(Var *var) {
    var->stageAreaOffset32 = -1;
    var->stageBlockOffset32 = -1;
  }

  // ---- space: a record larger than a legacy size word is refused before anything moves
  static CDFstatus AllocateIR(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
    if (size < 0 || size > INT32_MAX) return BAD_ARGUMENT;
    std::int32_t at = 0;
    const CDFstatus s = cdf::AllocateIR(cdf, static_cast<std::int32_t>(size), &at);
    *offset = at;
    return s;
  }
  static CDFstatus WasteIR(OpenCDF *cdf, std::int64_t offset, std::int64_t size) {
    if (!Fits(offset) || size < 0 || size > INT32_MAX) return CORRUPTED_V2_CDF;
    return cdf::WasteIR(cdf, Narrow(offset), static_cast<std::int32_t>(size));
  }
  static CDFstatus ResizeIR(OpenCDF *cdf, std::int64_t offset, std::int64_t size, std::int64_t *newOffset) {
    if (size < 0 || size > INT32_MAX) return BAD_ARGUMENT;
    std::int32_t at = Narrow(offset);
    const CDFstatus s = cdf::ResizeIR(cdf, Narrow(offset), static_cast<std::int32_t>(size), &at, 1, nullptr);
    *newOffset = at;
    return s;
  }

  // ---- lookups and selections
  static void NoteVarAppended(OpenCDF *cdf, int zVar, const char *name, std::int64_t offset,
                              std::int64_t stampBefore) {
    cdf::NoteVarAppended(cdf, zVar, name, offset, stampBefore);
  }
  static CDFstatus FindLastEntry(OpenCDF *cdf, std::int64_t adr, int zChain, std::int64_t *last) {
    std::int32_t at = 0;
    const CDFstatus s = cdf::FindLastEntry(cdf, Narrow(adr), zChain, &at);
    *last = at;
    return s;
  }
  static CDFstatus FindPrevEntry(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr, int zChain, std::int64_t *prev) {
    std::int32_t at = 0;
    const CDFstatus s = cdf::FindPrevEntry(cdf, Narrow(adr), Narrow(aedr), zChain, &at);
    *prev = at;
    return s;
  }
  static CDFstatus SetCURgrEntry(OpenCDF *cdf, std::int32_t number) { return cdf::SetCURgrEntry(cdf, 0, number); }
  static CDFstatus SetCURzEntry(OpenCDF *cdf, std::int32_t number) { return cdf::SetCURzEntry(cdf, 0, number); }
  static CDFstatus VerifyNoRecordsWritten(OpenCDF *cdf, int *none) { return cdf::VerifyNoRecordsWritten(cdf, none); }
  static CDFstatus VerifyNoPadsSpecified(OpenCDF *cdf, int *none) { return cdf::VerifyNoPadsSpecified(cdf, none); }
  static CDFstatus VerifyNoEntriesWritten(OpenCDF *cdf, int *none) { return cdf::VerifyNoEntriesWritten(cdf, none); }
  static CDFstatus UpdateConversions(OpenCDF *cdf) { return cdf::UpdateConversions(cdf); }

  // ---- variables and their values
  static CDFstatus CalcBF(OpenCDF *cdf, Var *var) { return cdf::CalcBF(cdf, var); }
  static CDFstatus OpenVar(OpenCDF *cdf, Var *var) { return cdf::OpenVar(cdf, var); }
  static CDFstatus AllocateRecords(OpenCDF *cdf, Var *var, const AllocationRequest &request) {
    return cdf::AllocateRecords(cdf, var, request);
  }
  static CDFstatus BuildPadBuffer(OpenCDF *cdf, Var *var, long records, std::int32_t *shape, void **buffer) {
    if (records < 0 || records > INT32_MAX) return BAD_ARGUMENT;
    return legacy::BuildPadBuffer(cdf, var, static_cast<std::int32_t>(records), shape, buffer, 0);
  }
  static CDFstatus WriteVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset,
                                  std::int64_t count, const void *buffer) {
    if (count < 0 || count > INT32_MAX) return BAD_ARGUMENT;  // a legacy record holds fewer values
    return legacy::WriteVarValues(cdf, var, record, offset, static_cast<std::int32_t>(count), buffer);
  }
  static CDFstatus HyperWrite(OpenCDF *cdf, Var *var, const HyperSelection *sel, const void *buffer) {
    return cdf::HyperWrite(cdf, var, sel, buffer);
  }
  // A compressed variable writes its staged block back after every value write.
  static CDFstatus AfterValueWrite(OpenCDF *cdf, Var *var) {
    return var->kind == VAR_KIND_COMPRESSED ? legacy::FlushStage(cdf, var) : CDF_OK;
  }
  // ---- a new file and a new attribute (engine/ops/create/create_items_impl.h)
  static constexpr bool kLegacyNames = true;
  static constexpr std::uint32_t kMagic = MAGIC_LEGACY;
  static constexpr std::int32_t kStampVersion = kLegacyStampVersion, kStampRelease = kLegacyStampRelease,
                                kStampIncrement = kLegacyStampIncrement;
  static int Seek(PagedFile *file, std::int64_t offset) { return V_seek(file, offset, 0); }
  static bool Write32s(PagedFile *file, std::int32_t *words, int count) { return cdf::Write32s(file, words, count) != 0; }
  static void SetHeaderOffsets(OpenCDF *cdf, std::int64_t cdr, std::int64_t gdr) {
    cdf->cdrOffset32 = Narrow(cdr);
    cdf->gdrOffset32 = Narrow(gdr);
  }
  static void NoteGdrEof(OpenCDF *cdf, std::int64_t eof) { cdf->gdrEof32 = Narrow(eof); }
  // A new file whose headers failed is deleted, and its record released.
  static void DiscardNewCdf(OpenCDF *cdf) {
    AbortLegacy(cdf, 0, 1);
    KillAbortedCDF(cdf, nullptr);
  }
  static void CountOpen(OpenCDF *) {}
  // A failed read of the GDR before anything is written is handed back as it is.
  static constexpr bool kAttrGdrReadFailureAborts = false;
  static CDFstatus FindLastAttr(OpenCDF *cdf, std::int64_t *adr) {
    std::int32_t at = 0;
    const CDFstatus s = cdf::FindLastAttr(cdf, &at);
    *adr = at;
    return s;
  }
  static void SetCurAttr(OpenCDF *cdf, std::int64_t adr) { cdf->curAttrAdr32 = Narrow(adr); }

  // Never reached: the handler hands IT_CDF_LEAPSEC_DATE back unread.
  static CDFstatus PutLeapSecondDate(OpenCDF *, long) { return BAD_FNC_OR_ITEM; }
};

}  // namespace cdf
