// FN_CONFIRM written once for both generations: reports the state that select sets,
// and tests whether a named variable or attribute, an entry, or a usable CDF exists.
// L is the generation's description (Generation<G>), as for select_items.h.
#pragma once

#include <cstring>

#include "core/status.h"
#include "core/strings.h"
#include "engine/ops/close/abort_access.h"
#include "engine/ops/select/cache_position.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/free_space.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/record_search.h"
#include "engine/vars/shared_var.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"
#include "engine/ops/select/select_cdf.h"
#include "engine/ops/select/selection_common.h"
#include "engine/vars/var_generation.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf {

// Handle routes the cursor's item to one of the static methods, which keep no state of their own
// and work on CurrentState and its OpenCDF. An item with arguments takes them from the cursor
// before Prologue runs, so they are consumed even when the item is then refused. Prologue's flag
// is true for the items on rVariables and rEntries. An answer goes out through the caller's
// pointer, or, for the items that only test something, as the returned status.
template <class L>
struct ConfirmItems {
  using G = typename L::Gen;


  // Entry kinds of CheckEntryOp.
  static constexpr std::int32_t kGEntryKind = 1, kREntryKind = 2, kZEntryKind = 3;

  // The item's current variable number (NO_VAR_SELECTED when none) and, on request,
  // its Var (initialised; a failure aborts).
  static CDFstatus CurrentVar(OpenCDF *cdf, int zItem, std::int32_t *number, Var **var) {
    *number = (cdf->zMode != 0 || zItem) ? cdf->curZvarNum : cdf->curRvarNum;
    if (*number < 0) return NO_VAR_SELECTED;
    if (var == nullptr) return CDF_OK;
    const CDFstatus status = vars::InitCurrentVarOf<G>(cdf, zItem, var);
    return status == CDF_OK ? status : L::AbortAfter(cdf, status);
  }

  // Writes n 32-bit values as 64-bit integers.
  static void PutLongs(long *out, const std::int32_t *values, std::int32_t n) {
    // With n = 0 nothing is written, so out may then be null; ConfirmSeqPosition relies on this
    // for variables without dimensions.
    for (std::int32_t i = 0; i < n; ++i) out[i] = values[i];
  }

  // All rVariables share one selection and one set of dimensions, both held in the CDF, so no
  // current rVariable is needed. For the dimension items the caller's array must have room for
  // rVarsNumDims longs.
  static CDFstatus ConfirmRvars(ArgCursor *cursor, CurrentState *cur, long item) {
    long *out = cursor->Pointer<long>();
    CDFstatus status = Prologue(cur, true);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    if (out == nullptr) return BAD_ARGUMENT;
    const HyperSelection &sel = cdf->rVarsHyperSel;
    switch (item) {
      case IT_RVARS_REC_NUMBER: *out = sel.firstRecord; break;
      case IT_RVARS_REC_COUNT: *out = sel.recordCount; break;
      case IT_RVARS_REC_INTERVAL: *out = sel.recordInterval; break;
      case IT_RVARS_DIM_INDICES: PutLongs(out, sel.dimIndices, cdf->rVarsNumDims); break;
      case IT_RVARS_DIM_COUNTS: PutLongs(out, sel.dimCounts, cdf->rVarsNumDims); break;
      default: PutLongs(out, sel.dimIntervals, cdf->rVarsNumDims); break;
    }
    // The value has already been stored at this point, so a CDF without rVariables still reports
    // its selection along with this status.
    return cdf->rVarCount == 0 ? NO_VARS_IN_CDF : CDF_OK;
  }

  // Each zVariable has its own selection and dimension count, kept in its Var, so the current
  // variable must be initialised before anything can be read. The caller's array needs room for
  // that variable's dimCount longs.
  static CDFstatus ConfirmZvarSel(ArgCursor *cursor, CurrentState *cur, long item) {
    long *out = cursor->Pointer<long>();
    CDFstatus status = Prologue(cur, false);
    if (status != CDF_OK) return status;
    std::int32_t number = 0;
    Var *var = nullptr;
    if ((status = CurrentVar(cur->cdf, 1, &number, &var)) != CDF_OK) return status;
    if (out == nullptr) return BAD_ARGUMENT;
    const HyperSelection &sel = var->hyperSel;
    switch (item) {
      case IT_ZVAR_REC_NUMBER: *out = sel.firstRecord; break;
      case IT_ZVAR_REC_COUNT: *out = sel.recordCount; break;
      case IT_ZVAR_REC_INTERVAL: *out = sel.recordInterval; break;
      case IT_ZVAR_DIM_INDICES: PutLongs(out, sel.dimIndices, var->dimCount); break;
      case IT_ZVAR_DIM_COUNTS: PutLongs(out, sel.dimCounts, var->dimCount); break;
      default: PutLongs(out, sel.dimIntervals, var->dimCount); break;
    }
    return CDF_OK;
  }

  // Splits the variable's sequential position, a count of values over all records, into a record
  // number and dimension indices. It is the same division that the sequential value items make
  // when they place a value.
  static CDFstatus ConfirmSeqPosition(ArgCursor *cursor, CurrentState *cur, int zItem) {
    long *record = cursor->Pointer<long>();
    long *indices = cursor->Pointer<long>();
    CDFstatus status = Prologue(cur, !zItem);
    if (status != CDF_OK) return status;
    std::int32_t number = 0;
    Var *var = nullptr;
    if ((status = CurrentVar(cur->cdf, zItem, &number, &var)) != CDF_OK) return status;
    // A variable without dimensions has no indices to report, so only then may the indices pointer
    // be null.
    if (record == nullptr || (var->dimCount > 0 && indices == nullptr)) return BAD_ARGUMENT;
    // The count divides the position below, so it must not be zero.
    const std::int64_t perRecord = var->valuesPerStoredRecord > 0 ? var->valuesPerStoredRecord : 1;
    *record = static_cast<long>(L::SeqValueOffset(*var) / perRecord);
    std::int32_t at[kMaxDims] = {0};
    // The remainder is the value's place inside its record. For a 2 by 3 variable varying in both
    // dimensions, position 10 is record 1 with remainder 4: indices 1,1 in row-major order (1 * 3
    // + 1), but 0,2 in column-major order (0 + 2 * 2).
    ValueOffsetIndices(static_cast<std::int32_t>(L::SeqValueOffset(*var) % perRecord), cur->cdf->rowMajor,
                           var->dimCount, var->dimVariances, var->dimValueStrides, at);
    PutLongs(indices, at, var->dimCount);
    return CDF_OK;
  }

  // The answer is the status alone, so there is no output pointer. The flag is read from the
  // variable's record in the file, and no Var needs to be initialised for it.
  static CDFstatus ConfirmPadValue(CurrentState *cur, int zItem) {
    CDFstatus status = Prologue(cur, !zItem);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    std::int32_t number = 0;
    if ((status = CurrentVar(cdf, zItem, &number, nullptr)) != CDF_OK) return status;
    // In zMode the current number runs over the rVariables first and then the zVariables, while
    // the file numbers each list from 0. With 3 rVariables, number 2 is rVariable 2 and number 4
    // is zVariable 1. Outside zMode the number already belongs to the item's own list.
    const int isZ = cdf->zMode != 0 ? number >= cdf->rVarCount : zItem;
    std::int32_t listNum = cdf->zMode != 0 && isZ ? number - cdf->rVarCount : number;
    std::int64_t vdr = 0;
    status = vars::FindVarByNumberOf<G>(cdf, listNum, isZ, &vdr);
    std::int32_t flags = 0;
    if (status == CDF_OK) status = L::ReadVDR(cdf, cdf->workFile, vdr, isZ, SEL_VDR_FLAGS, &flags, SEL_END);
    // A failed lookup skips the read and arrives here with its status, so this one test covers
    // both steps. The variable is selected, so not finding it counts as a failure and aborts.
    if (status != CDF_OK) return L::AbortAfter(cdf, status);
    // Bit 0x2 of the flags word marks a variable that has a specified pad value.
    return (flags & 0x2) ? CDF_OK : NO_PADVALUE_SPECIFIED;
  }

  static CDFstatus ConfirmVarExists(ArgCursor *cursor, CurrentState *cur, int zItem) {
    const char *name = cursor->Pointer<const char>();
    CDFstatus status = Prologue(cur, !zItem);
    if (status != CDF_OK) return status;
    if (name == nullptr) return BAD_ARGUMENT;
    int isZ = 0;
    status = vars::FindVarByNameOf<G>(cur->cdf, name, nullptr, &isZ);
    // Not finding the name is a valid answer and leaves the CDF open; any other failure aborts it.
    if (status == NO_SUCH_VAR) return status;
    if (status != CDF_OK) return L::AbortAfter(cur->cdf, status);
    // The lookup takes a name of either kind and reports the kind in isZ. Outside zMode a
    // zVariable's name does not satisfy the rVariable item, nor the reverse; in zMode every
    // variable counts as a zVariable, so the kind is ignored.
    if (cur->cdf->zMode == 0 && isZ != zItem) return NO_SUCH_VAR;
    return CDF_OK;
  }

  static CDFstatus ConfirmEntryExists(ArgCursor *cursor, CurrentState *cur, long item) {
    const long number = cursor->Word();
    CDFstatus status = Prologue(cur, item == IT_RENTRY_EXISTS);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    if (L::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
    const std::int32_t kind = item == IT_GENTRY_EXISTS ? kGEntryKind : item == IT_RENTRY_EXISTS ? kREntryKind : kZEntryKind;
    if ((status = vars::CheckEntryOpOf<G>(cdf, kind)) != CDF_OK) return status;
    // The number is still a long here, and the test must precede the cast below, which would turn
    // an oversized number into some other entry's.
    if (number < 0 || number > INT32_MAX) return BAD_ENTRY_NUM;
    int zList = kind == kZEntryKind;
    std::int32_t inList = static_cast<std::int32_t>(number);
    // In zMode a zEntry number below the rVariable count names an rEntry, and the rest are shifted
    // down into the z list. With 3 rVariables, number 2 is rEntry 2 and number 5 is zEntry 2.
    if (zList && cdf->zMode != 0) {
      if (inList < cdf->rVarCount) zList = 0;
      else inList -= cdf->rVarCount;
    }
    {
      // Only asks: the read-only cache's position is put back before any abort.
      CachePositionGuard keep(cdf);
      status = vars::FindEntryByNumberOf<G>(cdf, L::CurAttrAdr(*cdf), zList, inList, nullptr);
    }
    if (status == NO_SUCH_ENTRY) return status;
    return status == CDF_OK ? status : L::AbortAfter(cdf, status);
  }

  // Tests the entry that is already selected, without a lookup: the selection keeps the entry's
  // record offset beside its number, and an offset of -1 means that no such entry exists.
  static CDFstatus ConfirmCurrentEntryExists(CurrentState *cur, long item) {
    CDFstatus status = Prologue(cur, item == IT_RENTRY_CURRENT_EXISTS);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    if (L::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
    const bool z = item == IT_ZENTRY_CURRENT_EXISTS;
    if ((z ? cdf->curZEntryNum : cdf->curGrEntryNum) == -1) return NO_ENTRY_SELECTED;
    // gEntries and rEntries share one selection slot, so the item decides which kind is checked
    // against the attribute.
    const std::int32_t kind = item == IT_GENTRY_CURRENT_EXISTS ? kGEntryKind : z ? kZEntryKind : kREntryKind;
    if ((status = vars::CheckEntryOpOf<G>(cdf, kind)) != CDF_OK) return status;
    return (z ? L::CurZEntryAedr(*cdf) : L::CurGrEntryAedr(*cdf)) != -1 ? CDF_OK : NO_SUCH_ENTRY;
  }

  // Serves two items that share their variable checks: the variable's cache size, or its reserve
  // percentage when reserve is true.
  static CDFstatus ConfirmVarCacheOrReserve(ArgCursor *cursor, CurrentState *cur, int zItem, bool reserve) {
    long *out = cursor->Pointer<long>();
    CDFstatus status = Prologue(cur, !zItem);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    std::int32_t number = 0;
    // Fetching only the number first lets a missing selection or a single-file CDF be reported
    // without initialising the variable, a step whose failure would abort the CDF.
    if ((status = CurrentVar(cdf, zItem, &number, nullptr)) != CDF_OK) return status;
    if (!reserve && cdf->singleFile) return SINGLE_FILE_FORMAT;
    Var *var = nullptr;
    if ((status = CurrentVar(cdf, zItem, &number, &var)) != CDF_OK) return status;
    if (out == nullptr) return BAD_ARGUMENT;
    if (!reserve) {
      *out = var->varFileCache;
      return CDF_OK;
    }
    // A reserve percentage applies to compressed variables only. The multi-file and default cases
    // still store 0, so the caller has a defined value along with the status; the sparse-array
    // cases store nothing.
    switch (var->kind) {
      case VAR_KIND_COMPRESSED:
      case VAR_KIND_SPARSE_COMPRESSED: *out = var->reservePercent; return CDF_OK;
      case VAR_KIND_SPARSE_ARRAYS:
      case VAR_KIND_SPARSE_ARRAYS_RECORDS: return CDF_INTERNAL_ERROR;
      case VAR_KIND_MULTI_FILE: *out = 0; return MULTI_FILE_FORMAT;
      default: *out = 0; return NA_FOR_VARIABLE;
    }
  }

  // The items that write one value of the current CDF.
  static CDFstatus ConfirmValue(ArgCursor *cursor, CurrentState *cur, long item) {
    long *out = cursor->Pointer<long>();
    const bool rOnly = item == IT_RVAR || item == IT_RENTRY;
    CDFstatus status = Prologue(cur, rOnly);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    if (out == nullptr) return BAD_ARGUMENT;
    switch (item) {
      case IT_CDF_DECODING: *out = cdf->decoding; return CDF_OK;
      case IT_CDF_NEG_ZERO_MODE: *out = cdf->negZeroToPositive ? NEGTOPOSFP0_MODE_ON : NEGTOPOSFP0_MODE_OFF; return CDF_OK;
      case IT_CDF_ZMODE: *out = cdf->zMode; return CDF_OK;
      case IT_CDF_CACHE_SIZE: *out = cdf->workFileCache; return CDF_OK;
      case IT_CDF_STAGE_CACHE_SIZE: *out = cdf->stageCache; return CDF_OK;
      case IT_CDF_COMPRESS_CACHE_SIZE: *out = cdf->compressScratchCache; return CDF_OK;
      case IT_RVAR:
      case IT_ZVAR: {
        std::int32_t number = 0;
        // Only the number is wanted, so the variable is not initialised and an unreadable one can
        // still be reported.
        if ((status = CurrentVar(cdf, item == IT_ZVAR, &number, nullptr)) != CDF_OK) return status;
        *out = number;
        return CDF_OK;
      }
      case IT_ATTR: {
        // The selection holds the attribute's record offset, not its number, so the number has to
        // be read from the record.
        if (L::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
        std::int32_t num = 0;
        status = L::ReadADR(cdf->workFile, L::CurAttrAdr(*cdf), SEL_ADR_NUM, &num, SEL_END);
        if (status != CDF_OK) return L::AbortAfter(cdf, status);
        *out = num;
        return CDF_OK;
      }
      default: {  // IT_GENTRY, IT_RENTRY, IT_ZENTRY
        // IT_GENTRY and IT_RENTRY report the same slot. The number is given whether or not an
        // entry exists there; the current-entry items test that.
        const std::int32_t number = item == IT_ZENTRY ? cdf->curZEntryNum : cdf->curGrEntryNum;
        if (number == -1) return NO_ENTRY_SELECTED;
        *out = number;
        return CDF_OK;
      }
    }
  }


  static CDFstatus Handle(ArgCursor *cursor, CurrentState *cur) {
    const long item = cursor->item;
    switch (item) {
      case IT_CDF: {
        // This item and IT_STATUS skip Prologue because they report CurrentState itself and not
        // something inside the CDF.
        auto **out = cursor->Pointer<CDFid>();
        if (out == nullptr) return BAD_ARGUMENT;
        *out = cur->cdf;
        return CDF_OK;
      }
      case IT_STATUS: {
        long *out = cursor->Pointer<long>();
        if (out == nullptr) return BAD_ARGUMENT;
        *out = cur->status;
        return CDF_OK;
      }
      case IT_CDF_NAME: {
        char *out = cursor->Pointer<char>();
        CDFstatus status = Prologue(cur, false);
        if (status != CDF_OK) return status;
        if (out == nullptr) return BAD_ARGUMENT;
        // The copy is limited to CDF_PATHNAME_LEN characters, so the caller's buffer needs one
        // more byte than that for the terminator.
        strcpyX(out, cur->cdf->pathName != nullptr ? cur->cdf->pathName : "", CDF_PATHNAME_LEN);
        return CDF_OK;
      }
      case IT_CDF_READ_ONLY_MODE: return ConfirmReadOnlyModeItem(cursor, cur);
      case IT_CDF_DECODING:
      case IT_CDF_NEG_ZERO_MODE:
      case IT_CDF_ZMODE:
      case IT_CDF_CACHE_SIZE:
      case IT_CDF_STAGE_CACHE_SIZE:
      case IT_CDF_COMPRESS_CACHE_SIZE:
      case IT_RVAR:
      case IT_ZVAR:
      case IT_ATTR:
      case IT_GENTRY:
      case IT_RENTRY:
      case IT_ZENTRY: return ConfirmValue(cursor, cur, item);
      case IT_RVARS_REC_NUMBER:
      case IT_RVARS_REC_COUNT:
      case IT_RVARS_REC_INTERVAL:
      case IT_RVARS_DIM_INDICES:
      case IT_RVARS_DIM_COUNTS:
      case IT_RVARS_DIM_INTERVALS: return ConfirmRvars(cursor, cur, item);
      case IT_ZVAR_REC_NUMBER:
      case IT_ZVAR_REC_COUNT:
      case IT_ZVAR_REC_INTERVAL:
      case IT_ZVAR_DIM_INDICES:
      case IT_ZVAR_DIM_COUNTS:
      case IT_ZVAR_DIM_INTERVALS: return ConfirmZvarSel(cursor, cur, item);
      case IT_RVAR_SEQ_POSITION: return ConfirmSeqPosition(cursor, cur, 0);
      case IT_ZVAR_SEQ_POSITION: return ConfirmSeqPosition(cursor, cur, 1);
      case IT_RVAR_PAD_VALUE: return ConfirmPadValue(cur, 0);
      case IT_ZVAR_PAD_VALUE: return ConfirmPadValue(cur, 1);
      case IT_RVAR_EXISTS: return ConfirmVarExists(cursor, cur, 0);
      case IT_ZVAR_EXISTS: return ConfirmVarExists(cursor, cur, 1);
      case IT_ATTR_EXISTS: {
        const char *name = cursor->Pointer<const char>();
        CDFstatus status = Prologue(cur, false);
        if (status != CDF_OK) return status;
        if (name == nullptr) return BAD_ARGUMENT;
        {
          // Only asks: the read-only cache's position is put back before any abort.
          CachePositionGuard keep(cur->cdf);
          status = vars::FindAttrByNameOf<G>(cur->cdf, name, nullptr);
        }
        // Both statuses are answers to the question asked, so neither aborts the CDF.
        if (status == CDF_OK || status == NO_SUCH_ATTR) return status;
        return L::AbortAfter(cur->cdf, status);
      }
      case IT_GENTRY_EXISTS:
      case IT_RENTRY_EXISTS:
      case IT_ZENTRY_EXISTS: return ConfirmEntryExists(cursor, cur, item);
      case IT_GENTRY_CURRENT_EXISTS:
      case IT_RENTRY_CURRENT_EXISTS:
      case IT_ZENTRY_CURRENT_EXISTS: return ConfirmCurrentEntryExists(cur, item);
      case IT_RVAR_CACHE_SIZE: return ConfirmVarCacheOrReserve(cursor, cur, 0, false);
      case IT_ZVAR_CACHE_SIZE: return ConfirmVarCacheOrReserve(cursor, cur, 1, false);
      case IT_RVAR_RESERVE_PERCENT: return ConfirmVarCacheOrReserve(cursor, cur, 0, true);
      case IT_ZVAR_RESERVE_PERCENT: return ConfirmVarCacheOrReserve(cursor, cur, 1, true);
      case IT_CDF_CHECKSUM: {
        CDFstatus status = Prologue(cur, false);
        if (status != CDF_OK) return status;
        // The digest is read and summed past the page cache, so a writable file's
        // cached changes go to disk first; else the check would read stale bytes.
        if (cur->cdf->accessMode == ACCESS_READ_WRITE && L::Flush(cur->cdf->cdfFile) != 0) return CDF_WRITE_ERROR;
        // The outcome of the verification is itself the item's status; nothing is written for the
        // caller.
        return CDFVerifyChecksum(static_cast<CDFid>(cur->cdf));
      }
      // Prologue's own checks on the current CDF are the whole test.
      case IT_CDF_CHECK: return Prologue(cur, false);
      // An item not listed above is passed on with its arguments still unread in the cursor.
      default: return ForeignItem(cursor);
    }
  }
};

}  // namespace cdf
