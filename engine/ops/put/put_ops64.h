// The current generation's description for the shared create and put items
// (engine/ops/create/create_var_impl.h, engine/ops/put_*_impl.h): the get description's
// readers and lookups, and the writers, space, write access and rules of its own.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "engine/ops/get/get_ops64.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/close/abort_access.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/record_search.h"
#include "engine/ops/put/put_internal.h"
#include "engine/records/allocation.h"
#include "engine/records/free_space.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/hyper.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"

namespace cdf::put {

struct Ops64 : get::Ops64 {
  // The second half of the handler, which the first half hands its items over to.
  static constexpr auto SecondHalf = &CDFput2_64;
  static constexpr auto WriteCDR = &WriteCDR64;
  static constexpr auto WriteGDR = &WriteGDR64;
  static constexpr auto WriteADR = &WriteADR64;
  static constexpr auto WriteAEDR = &WriteAEDR64;
  static constexpr auto WriteVDR = &WriteVDR64;
  static constexpr auto WriteCPR = &WriteCPR64;

  // Type, count and scope words are taken whole.
  static long CountWord(long word) { return word; }
  // Every valid data type has a place in a current file.
  static bool RefusedDataType(long) { return false; }
  static void DefaultPad(long dataType, long numElems, void *buffer) { DefaultPadValue(dataType, numElems, buffer); }
  // A compressed variable's blocking factor above the largest block: a single record
  // above the limit lowers the factor to 0 (the default) with BLOCKINGFACTOR_TOO_LARGE
  // when compression is set, and to 1 without a status when the factor is put.
  static constexpr bool kCompressionCapToZero = true;
  // Files written here keep the leap-second date of the GDR.
  static constexpr bool kHasLeapSecondDate = true;

  // Whether a variable create reports the failure of making room for its file as it is.
  static constexpr bool kCloseLruFailureReturned = false;

  static int WriteAccess(OpenCDF *cdf, int forDeletion, CDFstatus *status) {
    return WriteAccess64(cdf, forDeletion, status);
  }
  static bool TT2000Header(OpenCDF *cdf, CDFstatus *status) { return UpdateTT2000header(cdf, status) != 0; }
  static PagedFile *OpenFile(const char *path, const char *mode) { return V_open64(path, mode); }
  static int CloseFile(PagedFile *file) { return V_close64(file, nullptr, nullptr); }
  static int SetCache(PagedFile *file, std::int32_t pages) { return V_setcache64(file, pages); }

  // ---- offsets the CDF record keeps
  static void SetCurVdr(OpenCDF *cdf, bool zSel, std::int64_t offset) {
    if (zSel) cdf->curZvarVdr64 = offset;
    else cdf->curRvarVdr64 = offset;
  }
  static std::int64_t VarVdr(const Var *var) { return var->vdrOffset64; }
  static void SetVarVdr(Var *var, std::int64_t offset) { var->vdrOffset64 = offset; }
  static void SetCurEntry(OpenCDF *cdf, bool zKind, std::int64_t offset) {
    if (zKind) cdf->curZEntryAedr64 = offset;
    else cdf->curGrEntryAedr64 = offset;
  }
  static void DropStageArea(Var *var) {
    var->stageAreaOffset64 = -1;
    var->stageBlockOffset64 = -1;
  }

  // ---- space
  static CDFstatus AllocateIR(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
    return AllocateIR64(cdf, size, offset);
  }
  static CDFstatus WasteIR(OpenCDF *cdf, std::int64_t offset, std::int64_t size) {
    return WasteIR64(cdf, offset, size);
  }
  static CDFstatus ResizeIR(OpenCDF *cdf, std::int64_t offset, std::int64_t size, std::int64_t *newOffset) {
    return ResizeIR64(cdf, offset, size, newOffset, 1, nullptr);
  }

  // ---- lookups and selections
  static void NoteVarAppended(OpenCDF *cdf, int zVar, const char *name, std::int64_t offset,
                              std::int64_t stampBefore) {
    NoteVarAppended64(cdf, zVar, name, offset, stampBefore);
  }
  static CDFstatus FindLastEntry(OpenCDF *cdf, std::int64_t adr, int zChain, std::int64_t *last) {
    return FindLastEntry64(cdf, adr, zChain, last);
  }
  static CDFstatus FindPrevEntry(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr, int zChain, std::int64_t *prev) {
    return FindPrevEntry64(cdf, adr, aedr, zChain, prev);
  }
  static CDFstatus SetCURgrEntry(OpenCDF *cdf, std::int32_t number) { return SetCURgrEntry64(cdf, 0, number); }
  static CDFstatus SetCURzEntry(OpenCDF *cdf, std::int32_t number) { return SetCURzEntry64(cdf, 0, number); }
  static CDFstatus VerifyNoRecordsWritten(OpenCDF *cdf, int *none) { return VerifyNoRecordsWritten64(cdf, none); }
  static CDFstatus VerifyNoPadsSpecified(OpenCDF *cdf, int *none) { return VerifyNoPadsSpecified64(cdf, none); }
  static CDFstatus VerifyNoEntriesWritten(OpenCDF *cdf, int *none) { return VerifyNoEntriesWritten64(cdf, none); }
  static CDFstatus UpdateConversions(OpenCDF *cdf) { return UpdateConversions64(cdf); }

  // ---- variables and their values
  static CDFstatus CalcBF(OpenCDF *cdf, Var *var) { return CalcBF64(cdf, var); }
  static CDFstatus OpenVar(OpenCDF *cdf, Var *var) { return OpenVar64(cdf, var); }
  static CDFstatus AllocateRecords(OpenCDF *cdf, Var *var, const AllocationRequest &request) {
    return AllocateRecords64(cdf, var, request);
  }
  static CDFstatus BuildPadBuffer(OpenCDF *cdf, Var *var, long records, std::int32_t *shape, void **buffer) {
    return BuildPadBuffer64(cdf, var, records, shape, buffer, PAD_SIDE_HOST);
  }
  static CDFstatus WriteVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset,
                                  std::int64_t count, const void *buffer) {
    return WriteVarValues64(cdf, var, record, offset, count, buffer);
  }
  static CDFstatus HyperWrite(OpenCDF *cdf, Var *var, const HyperSelection *sel, const void *buffer) {
    return HyperWrite64(cdf, var, sel, buffer);
  }
  // Nothing to do after a value write: staged blocks go back when the stage turns over.
  static CDFstatus AfterValueWrite(OpenCDF *, Var *) { return CDF_OK; }

  // ---- a new file and a new attribute (engine/ops/create/create_items_impl.h)
  static constexpr bool kLegacyNames = false;
  static constexpr std::uint32_t kMagic = MAGIC_CURRENT;
  static constexpr std::int32_t kStampVersion = kLibVersion, kStampRelease = kLibRelease,
                                kStampIncrement = kLibIncrement;
  static int Seek(PagedFile *file, std::int64_t offset) { return V_seek64(file, offset, 0); }
  static bool Write32s(PagedFile *file, std::int32_t *words, int count) { return Write32s_64(file, words, count) != 0; }
  static void SetHeaderOffsets(OpenCDF *cdf, std::int64_t cdr, std::int64_t gdr) {
    cdf->cdrOffset64 = cdr;
    cdf->gdrOffset64 = gdr;
  }
  static void NoteGdrEof(OpenCDF *, std::int64_t) {}
  // A new file whose headers failed goes, and its record with it.
  static void DiscardNewCdf(OpenCDF *cdf) {
    V_delete64(cdf->workFile, nullptr);
    cdf->cdfFile = cdf->workFile = nullptr;
    FreeCDFid(cdf, 0);
  }
  static void CountOpen(OpenCDF *cdf) { CountOpenCDF(cdf); }
  static constexpr bool kAttrGdrReadFailureAborts = true;
  static CDFstatus FindLastAttr(OpenCDF *cdf, std::int64_t *adr) { return FindLastAttr64(cdf, adr); }
  static void SetCurAttr(OpenCDF *cdf, std::int64_t adr) { cdf->curAttrAdr64 = adr; }

  // IT_CDF_LEAPSEC_DATE: the GDR's leap-second date (0, or a date the table knows).
  static CDFstatus PutLeapSecondDate(OpenCDF *cdf, long value) {
    auto date = static_cast<std::int32_t>(value);
    if (date != 0 && !ValidateLeapSecondLastUpdated(date)) return BADDATE_LEAPSECOND_UPDATED;
    CDFstatus status = CDF_OK;
    if (!WriteAccess64(cdf, 0, &status)) return status == CDF_OK ? NO_WRITE_ACCESS : status;
    if (CDFstatus s = WriteGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_LEAPSECOND_LAST_UPDATED, &date, SEL_END);
        s != CDF_OK)
      return AbortAfter(cdf, s);
    return CDF_OK;
  }
};

}  // namespace cdf::put
