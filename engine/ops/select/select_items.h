// FN_SELECT written once for both generations: the current CDF and status, the modes,
// the current variables, attributes and entries, the record and dimension selections,
// the sequential positions, the cache sizes, the scratch directory and the reserve
// percentages. L is the generation's description (Generation<G>: engine/vars/
// var_generation.h, legacy/generation.h): its record readers, paged-file family,
// twins and take-down (L::AbortAfter); the lookups are the shared ones of engine/vars.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/memory.h"
#include "core/status.h"
#include "core/types.h"
#include "engine/ops/close/abort_access.h"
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
#include "engine/records/record_entry.h"

namespace cdf {

// Turns one select request into changes of the selection state held in CurrentState, OpenCDF and
// Var. Handle switches on the cursor's item; the branches that need a current CDF take their
// arguments off the cursor first, then call Prologue, and only then store a value. A rejected
// argument comes back as a plain status, while a failed lookup, record read or cache change goes
// through L::AbortAfter. The current variable is a number plus a VDR offset, and the two must
// change together. With zMode nonzero the curZvarNum slot serves both kinds, numbering the
// rVariables first and the zVariables after them.
template <class L>
struct SelectItems {
  using G = typename L::Gen;


  // Largest scratch-directory text kept.
  static constexpr std::size_t kScratchDirMax = 256;
  // Cache sizes that 0 stands for.
  static constexpr std::int32_t kSingleFileMinCache = kSingleFileCachePages;
  static constexpr std::int32_t kMultiFileMinCache = kMultiFileCachePages;
  // The highest sequential position (a count of values) the generation keeps: the
  // largest value of its twin of Var's position field (32 bits for legacy files, 64 for
  // the current generation).
  static constexpr std::int64_t kSeqPositionMax =
      std::numeric_limits<std::remove_reference_t<decltype(L::RefSeqValueOffset(std::declval<Var &>()))>>::max();

  // An argument the generation reads as int32: a legacy file's handler takes only its
  // low 32 bits (2^32 + 1 selects 1); the current generation reads the whole word.
  static long Arg32(ArgCursor *cursor) {
    if (L::kInt32Arguments) return cursor->Word32();
    return cursor->Word();
  }

  // A selection item of the rVariables' hyper selection: record number, count or
  // interval (which 0, 1, 2).
  static CDFstatus SelectRvarsRec(ArgCursor *cursor, CurrentState *cur, int which) {
    // The argument is taken before Prologue can return, so a failing request has still moved the
    // cursor past it.
    const long value = Arg32(cursor);
    CDFstatus status = Prologue(cur, true);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    // A record count of 0 is accepted here, while the zVariable table in SelectZvarRec starts
    // counts at 1.
    static constexpr long kLowest[3] = {0, 0, 1};
    static constexpr CDFstatus kBad[3] = {BAD_REC_NUM, BAD_REC_COUNT, BAD_REC_INTERVAL};
    if (value < kLowest[which] || value > INT32_MAX) return kBad[which];
    std::int32_t *field[3] = {&cdf->rVarsHyperSel.firstRecord, &cdf->rVarsHyperSel.recordCount,
                              &cdf->rVarsHyperSel.recordInterval};
    *field[which] = static_cast<std::int32_t>(value);
    // The value is already stored at this point, so NO_VARS_IN_CDF does not mean that the
    // selection was left alone.
    return cdf->rVarCount == 0 ? NO_VARS_IN_CDF : CDF_OK;
  }

  // Stores a dimension array (indices, counts or intervals) dimension by dimension, so
  // that a bad value leaves the earlier dimensions set.
  static CDFstatus StoreDims(const long *values, std::int32_t numDims, const std::int32_t *sizes, int which,
                      HyperSelection *sel) {
    // A null array is accepted when there are no dimensions, since nothing is read from it then.
    if (numDims > 0 && values == nullptr) return BAD_ARGUMENT;
    // With sizes {10, 20} and indices {3, 20}, dimension 0 is set to 3, then 20 fails against size
    // 20 and dimension 1 keeps its former index.
    for (std::int32_t d = 0; d < numDims; ++d) {
      const long v = values[d];
      if (which == 0 && (v < 0 || v >= sizes[d])) return BAD_DIM_INDEX;
      // Counts and intervals are bounded only by the int32 field they go into; they are not
      // compared with the dimension's size here.
      if (which == 1 && (v < 1 || v > INT32_MAX)) return BAD_DIM_COUNT;
      if (which == 2 && (v < 1 || v > INT32_MAX)) return BAD_DIM_INTERVAL;
      std::int32_t *field = which == 0 ? sel->dimIndices : which == 1 ? sel->dimCounts : sel->dimIntervals;
      field[d] = static_cast<std::int32_t>(v);
    }
    return CDF_OK;
  }

  // Works on the dimensions shared by the rVariables, so no current variable is needed, unlike
  // SelectZvarDims.
  static CDFstatus SelectRvarsDims(ArgCursor *cursor, CurrentState *cur, int which) {
    const long *values = cursor->Pointer<const long>();
    CDFstatus status = Prologue(cur, true);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    // The empty-list answer is held back until StoreDims has run: a bad value is reported first,
    // and good values are stored even when there are no rVariables.
    const CDFstatus none = cdf->rVarCount == 0 ? NO_VARS_IN_CDF : CDF_OK;
    status = StoreDims(values, cdf->rVarsNumDims, cdf->rVarsDimSizes, which, &cdf->rVarsHyperSel);
    return status != CDF_OK ? status : none;
  }

  // Makes variable `number` (of the item's kind in zMode 0, a zMode number otherwise)
  // current.
  static CDFstatus SelectVarByNumber(OpenCDF *cdf, long number, int zItem) {
    if (number < 0) return BAD_VAR_NUM;
    // The position within the variable's own list, which is what the lookup takes; it differs from
    // number for a zVariable when zMode is nonzero.
    std::int32_t listNum = 0;
    int isZ = 0;
    if (cdf->zMode == 0) {
      if (number >= (zItem ? cdf->zVarCount : cdf->rVarCount)) return NO_SUCH_VAR;
      listNum = static_cast<std::int32_t>(number);
      isZ = zItem;
      // The variable is already current, so its stored VDR offset still applies and the lookup is
      // skipped.
      if ((zItem ? cdf->curZvarNum : cdf->curRvarNum) == listNum) return CDF_OK;
    } else {
      // The sum is formed as a long, so that two large int32 counts do not overflow where long is
      // wider.
      if (number >= static_cast<long>(cdf->rVarCount) + cdf->zVarCount) return NO_SUCH_VAR;
      if (cdf->curZvarNum == number) return CDF_OK;
      isZ = number >= cdf->rVarCount;
      // With 3 rVariables and 2 zVariables, number 4 gives isZ 1 and list number 1, while number 2
      // stays rVariable 2.
      listNum = static_cast<std::int32_t>(isZ ? number - cdf->rVarCount : number);
    }
    std::int64_t vdr = 0;
    // The lookup runs before any state is touched, so an unsuccessful one does not pair a new
    // number with an old offset.
    const CDFstatus found = vars::FindVarByNumberOf<G>(cdf, listNum, isZ, &vdr);
    if (found != CDF_OK) return L::AbortAfter(cdf, found);
    if (cdf->zMode == 0 && !zItem) {
      cdf->curRvarNum = listNum;
      L::SetCurRvarVdr(*cdf, vdr);
    } else {
      // Stores the caller's number and not listNum: in a nonzero zMode the slot holds the combined
      // number, which the early return above compares against. In zMode 0 the two are equal.
      cdf->curZvarNum = static_cast<std::int32_t>(number);
      L::SetCurZvarVdr(*cdf, vdr);
    }
    return CDF_OK;
  }

  // Finds a variable by name: its VDR, kind and number in its list.
  static CDFstatus VarByName(OpenCDF *cdf, const char *name, std::int64_t *vdr, int *isZ, std::int32_t *num) {
    if (name == nullptr) return BAD_ARGUMENT;
    CDFstatus status = vars::FindVarByNameOf<G>(cdf, name, vdr, isZ);
    // An unknown name is an ordinary answer and leaves the CDF open; the other failures go through
    // L::AbortAfter.
    if (status == NO_SUCH_VAR) return status;
    if (status != CDF_OK) return L::AbortAfter(cdf, status);
    // The name lookup yields only an offset and a kind, so the number is read from the VDR itself.
    status = L::ReadVDR(cdf, cdf->workFile, *vdr, *isZ, SEL_VDR_NUM, num, SEL_END);
    if (status != CDF_OK) return L::AbortAfter(cdf, status);
    return CDF_OK;
  }

  // Unlike SelectVarByNumber it has no shortcut for a variable that is already current, because
  // the number is known only after the lookup.
  static CDFstatus SelectVarByName(OpenCDF *cdf, const char *name, int zItem) {
    std::int64_t vdr = 0;
    int isZ = 0;
    std::int32_t num = 0;
    CDFstatus status = VarByName(cdf, name, &vdr, &isZ, &num);
    if (status != CDF_OK) return status;
    if (cdf->zMode == 0) {
      // In zMode 0 a name that belongs to the other list counts as not found, and the current
      // variable stays as it was.
      if (isZ != zItem) return NO_SUCH_VAR;
      (zItem ? cdf->curZvarNum : cdf->curRvarNum) = num;
      (zItem ? L::SetCurZvarVdr : L::SetCurRvarVdr)(*cdf, vdr);
    } else {
      // Converts a list number to the combined one: with 3 rVariables, zVariable 1 becomes 4.
      cdf->curZvarNum = isZ ? num + cdf->rVarCount : num;
      L::SetCurZvarVdr(*cdf, vdr);
    }
    return CDF_OK;
  }

  // The item's current variable: NO_VAR_SELECTED, or its Var (initialising it; a
  // failure aborts).
  static CDFstatus CurrentVar(OpenCDF *cdf, int zItem, Var **var) {
    // With zMode nonzero even an rVariable item looks at curZvarNum. This must agree with the slot
    // that the two select-by functions fill.
    const std::int32_t number = (cdf->zMode != 0 || zItem) ? cdf->curZvarNum : cdf->curRvarNum;
    if (number < 0) return NO_VAR_SELECTED;
    const CDFstatus status = vars::InitCurrentVarOf<G>(cdf, zItem, var);
    return status == CDF_OK ? status : L::AbortAfter(cdf, status);
  }

  // Reduces a record number and indices to one count of values from the variable's start.
  // Everything is checked in locals first, so an error leaves the old position in place.
  static CDFstatus SelectSeqPosition(ArgCursor *cursor, CurrentState *cur, int zItem) {
    const long record = Arg32(cursor);
    const long *indices = cursor->Pointer<const long>();
    CDFstatus status = Prologue(cur, !zItem);
    if (status != CDF_OK) return status;
    if (record < 0 || record > INT32_MAX) return BAD_REC_NUM;
    Var *var = nullptr;
    if ((status = CurrentVar(cur->cdf, zItem, &var)) != CDF_OK) return status;
    // Indices are collected here rather than in the variable, so a bad one in a later dimension
    // changes nothing, unlike in StoreDims.
    std::int32_t at[kMaxDims] = {0};
    if (var->dimCount > 0 && indices == nullptr) return BAD_ARGUMENT;
    for (int d = 0; d < var->dimCount; ++d) {
      if (indices[d] < 0 || indices[d] >= var->dimSizes[d]) return BAD_DIM_INDEX;
      at[d] = static_cast<std::int32_t>(indices[d]);
    }
    // For a variable without record variance the factor is 0, so the record number adds nothing
    // and only the indices move the position.
    const std::int64_t perRecord = var->recVariance ? var->valuesPerStoredRecord : 0;
    std::int64_t position = 0;
    // With 6 values per stored record, record 2 and an offset of 4 within the record, the position
    // is 2 * 6 + 4 = 16. Both steps are overflow-checked before the comparison with the limit,
    // which a wrapped result could otherwise pass.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(record), perRecord, &position) ||
        __builtin_add_overflow(position,
                               std::int64_t{IndicesValueOffset(var->dimCount, at, var->dimVariances,
                                                               var->dimValueStrides)},
                               &position) ||
        position > kSeqPositionMax)
      return BAD_REC_NUM;  // a position the generation cannot hold; nothing moves
    L::SetSeqValueOffset(*var, position);
    return CDF_OK;
  }

  // Sets one field in the current zVariable's own selection. The variable is found before the
  // value is checked, so NO_VAR_SELECTED takes precedence over a bad value.
  static CDFstatus SelectZvarRec(ArgCursor *cursor, CurrentState *cur, int which) {
    const long value = Arg32(cursor);
    CDFstatus status = Prologue(cur, false);
    if (status != CDF_OK) return status;
    Var *var = nullptr;
    if ((status = CurrentVar(cur->cdf, 1, &var)) != CDF_OK) return status;
    static constexpr long kLowest[3] = {0, 1, 1};
    static constexpr CDFstatus kBad[3] = {BAD_REC_NUM, BAD_REC_COUNT, BAD_REC_INTERVAL};
    if (value < kLowest[which] || value > INT32_MAX) return kBad[which];
    std::int32_t *field[3] = {&var->hyperSel.firstRecord, &var->hyperSel.recordCount, &var->hyperSel.recordInterval};
    *field[which] = static_cast<std::int32_t>(value);
    // Only a new record number in the current generation triggers this call, after the field is
    // stored. The constexpr test keeps the call from being instantiated for the other generation.
    if constexpr (std::is_same_v<G, rec::Gen64>)
      if (which == 0) PrepareRecordRead64(cur->cdf, var, static_cast<std::int32_t>(value));
    return CDF_OK;
  }

  // The bounds come from the current variable's own dimensions, so the variable must be
  // initialised before the values can be checked.
  static CDFstatus SelectZvarDims(ArgCursor *cursor, CurrentState *cur, int which) {
    const long *values = cursor->Pointer<const long>();
    CDFstatus status = Prologue(cur, false);
    if (status != CDF_OK) return status;
    Var *var = nullptr;
    if ((status = CurrentVar(cur->cdf, 1, &var)) != CDF_OK) return status;
    return StoreDims(values, var->dimCount, var->dimSizes, which, &var->hyperSel);
  }

  // Makes the attribute at adr current and looks the current entry numbers up in it.
  static CDFstatus MakeAttrCurrent(OpenCDF *cdf, std::int64_t adr) {
    // Must come first: the two entry lookups below receive only the CDF, and so depend on which
    // attribute is current in it.
    L::SetCurAttrAdr(*cdf, adr);
    CDFstatus status = vars::SetCurEntryOf<G>(cdf, false, false, cdf->curGrEntryNum);
    if (status == CDF_OK) status = vars::SetCurEntryOf<G>(cdf, true, false, cdf->curZEntryNum);
    return status == CDF_OK ? status : L::AbortAfter(cdf, status);
  }

  // Serves the three entry items. The gEntry and rEntry items both pass false for the z flag, as
  // MakeAttrCurrent does for curGrEntryNum; only the zEntry item passes true.
  static CDFstatus SelectEntry(ArgCursor *cursor, CurrentState *cur, long item) {
    // Taken as a whole word and not through Arg32, so the range check sees the full value in both
    // generations: 2^32 + 1 gives BAD_ENTRY_NUM and is not cut to 1.
    const long number = cursor->Word();
    const bool rOnly = item == IT_RENTRY;
    CDFstatus status = Prologue(cur, rOnly);
    if (status != CDF_OK) return status;
    if (number < 0 || number > INT32_MAX) return BAD_ENTRY_NUM;
    OpenCDF *cdf = cur->cdf;
    status = vars::SetCurEntryOf<G>(cdf, item == IT_ZENTRY, true, static_cast<std::int32_t>(number));
    return status == CDF_OK ? status : L::AbortAfter(cdf, status);
  }

  // Uses the variable's number as the entry number. The variable is only looked up; the current
  // variable does not change.
  static CDFstatus SelectEntryByVarName(ArgCursor *cursor, CurrentState *cur, int zItem) {
    const char *name = cursor->Pointer<const char>();
    CDFstatus status = Prologue(cur, !zItem);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    std::int64_t vdr = 0;
    int isZ = 0;
    std::int32_t num = 0;
    if ((status = VarByName(cdf, name, &vdr, &isZ, &num)) != CDF_OK) return status;
    if (cdf->zMode == 0 && isZ != zItem) return NO_SUCH_VAR;
    // Entries follow the same combined numbering as variables: with 3 rVariables, zVariable 1
    // selects entry 4.
    if (cdf->zMode != 0 && isZ) num += cdf->rVarCount;
    status = vars::SetCurEntryOf<G>(cdf, zItem, true, num);
    return status == CDF_OK ? status : L::AbortAfter(cdf, status);
  }

  static CDFstatus SelectCdfCache(ArgCursor *cursor, CurrentState *cur) {
    const long v = Arg32(cursor);
    // Checked before Prologue, so a negative size gives BAD_CACHE_SIZE whether or not a CDF is
    // current.
    if (v < 0) return BAD_CACHE_SIZE;
    CDFstatus status = Prologue(cur, false);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    const std::int32_t c = cdf->workFileCache;
    std::int32_t size = c;
    CDFstatus answer = CDF_OK;
    if (v > 0) {
      const long clamped = v > INT32_MAX ? INT32_MAX : v;
      // When the cache stands at exactly kCompressedCachePages, that size acts as a floor. A
      // smaller request still succeeds in setting the floor, and CACHESIZE_TOO_SMALL is returned
      // at the end as information.
      if (c == kCompressedCachePages) {
        size = clamped > kCompressedCachePages ? static_cast<std::int32_t>(clamped) : kCompressedCachePages;
        if (clamped < kCompressedCachePages) answer = CACHESIZE_TOO_SMALL;
      } else {
        size = static_cast<std::int32_t>(clamped);
      }
    } else if (cdf->singleFile) {
      // A request of 0 can only raise the cache: a size at or below the minimum becomes the
      // minimum, and a larger one is kept.
      if (c < kSingleFileMinCache + 1) size = kSingleFileMinCache;
    } else if (c < kMultiFileMinCache + 1) {
      size = kMultiFileMinCache;
    }
    cdf->workFileCache = size;
    if (L::SetCache(cdf->workFile, size) != 0) return L::AbortAfter(cdf, BAD_CACHE_SIZE);
    return answer;
  }

  // Gives a variable's own file a cache size (0 meaning 1), at once when it is open.
  static CDFstatus ApplyVarCache(OpenCDF *cdf, Var *var, long pages) {
    var->varFileCache = pages == 0 ? 1 : static_cast<std::int32_t>(pages > INT32_MAX ? INT32_MAX : pages);
    // With no open file only the field changes; there is nothing to resize.
    if (var->varFile != nullptr && L::SetCache(var->varFile, var->varFileCache) != 0)
      return L::AbortAfter(cdf, BAD_CACHE_SIZE);
    return CDF_OK;
  }

  // Initialises every variable an item of all variables visits (in zMode 1 and 2 every
  // rVariable then every zVariable, by zMode number; else those of the item's list) and
  // hands each to `apply`. Each becomes current in turn together with its own VDR
  // offset, so the lookup of the next one starts from a VDR of its own list, never from
  // a stale offset of the other list; the caller's current variable and its offset are
  // put back after. The first failure is returned as it is.
  template <class Apply>
  static CDFstatus ForEachVar(OpenCDF *cdf, int zItem, Apply apply) {
    const bool zSlot = cdf->zMode != 0 || zItem;
    // A reference to the chosen slot, so hold writes the CDF's own field and the lookups see it.
    std::int32_t &current = zSlot ? cdf->curZvarNum : cdf->curRvarNum;
    const std::int32_t savedNum = current;
    const std::int64_t savedVdr = zSlot ? L::CurZvarVdr(*cdf) : L::CurRvarVdr(*cdf);
    auto hold = [&](std::int32_t number, std::int64_t vdr) {
      current = number;
      (zSlot ? L::SetCurZvarVdr : L::SetCurRvarVdr)(*cdf, vdr);
    };
    const std::int32_t total =
        cdf->zMode != 0 ? cdf->rVarCount + cdf->zVarCount : (zItem ? cdf->zVarCount : cdf->rVarCount);
    CDFstatus status = CDF_OK;
    for (std::int32_t n = 0; n < total && status == CDF_OK; ++n) {
      const int isZ = cdf->zMode != 0 ? n >= cdf->rVarCount : zItem;
      // With 3 rVariables and 2 zVariables in a nonzero zMode, n = 3 gives isZ 1 and list number
      // 0; in zMode 0 n is already the list number.
      const std::int32_t listNum = cdf->zMode != 0 && isZ ? n - cdf->rVarCount : n;
      Var *var = nullptr;
      status = vars::InitVarOf<G>(cdf, listNum, isZ, &var);
      if (status != CDF_OK) break;
      // Stores n, the combined number where zMode is nonzero, to match what the slot holds outside
      // this loop.
      hold(n, L::VdrOffset(*var));
      status = apply(var);
    }
    // Reached after success and after either kind of failure, so the caller's selection is
    // restored in each case.
    hold(savedNum, savedVdr);
    return status;
  }

  // Applies one size to each variable the item covers. A failure part way leaves the variables
  // already visited with the new size.
  static CDFstatus SelectVarsCache(ArgCursor *cursor, CurrentState *cur, int zItem) {
    const long pages = Arg32(cursor);
    if (pages < 0) return BAD_CACHE_SIZE;
    CDFstatus status = Prologue(cur, !zItem);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    // Per-variable cache sizes apply only to variables kept in files of their own.
    if (cdf->singleFile) return SINGLE_FILE_FORMAT;
    status = ForEachVar(cdf, zItem, [&](Var *var) { return ApplyVarCache(cdf, var, pages); });
    // ApplyVarCache aborts by itself, whereas a failed InitVarOf does not. The magic number tells
    // the two apart, so the take-down is not run twice.
    if (status != CDF_OK && cdf->magic == OPENCDF_MAGIC_VALID) L::AbortAfter(cdf, status);
    return status;
  }

  // The single-variable form: CurrentVar and ApplyVarCache each abort on their own failures, so
  // the status is returned as it is.
  static CDFstatus SelectVarCache(ArgCursor *cursor, CurrentState *cur, int zItem) {
    const long pages = Arg32(cursor);
    if (pages < 0) return BAD_CACHE_SIZE;
    CDFstatus status = Prologue(cur, !zItem);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    if (cdf->singleFile) return SINGLE_FILE_FORMAT;
    Var *var = nullptr;
    if ((status = CurrentVar(cdf, zItem, &var)) != CDF_OK) return status;
    return ApplyVarCache(cdf, var, pages);
  }

  // Writes the record number into each visited variable's own selection; with zMode nonzero that
  // includes the rVariables.
  static CDFstatus SelectZvarsRecNumber(ArgCursor *cursor, CurrentState *cur) {
    const long record = Arg32(cursor);
    CDFstatus status = Prologue(cur, false);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    const std::int32_t total = cdf->zMode != 0 ? cdf->rVarCount + cdf->zVarCount : cdf->zVarCount;
    if (total == 0) return NO_VARS_IN_CDF;
    status = ForEachVar(cdf, 1, [&](Var *var) {
      var->hyperSel.firstRecord = static_cast<std::int32_t>(record);
      return CDF_OK;
    });
    // The callback cannot fail, so an error here comes from initialising a variable and has not
    // been through AbortAfter yet.
    return status == CDF_OK ? status : L::AbortAfter(cdf, status);
  }

  static CDFstatus SelectScratchDir(ArgCursor *cursor, CurrentState *cur) {
    const char *dir = cursor->Pointer<const char>();
    CDFstatus status = Prologue(cur, false);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    cdf_FreeMemory(cdf->scratchDir);
    // Cleared at once, so the failure returns below do not leave the field pointing at released
    // memory. It also means that a rejected directory leaves none set.
    cdf->scratchDir = nullptr;
    // A text of exactly 256 characters is accepted; the terminator is not counted and is added in
    // the allocation.
    if (dir == nullptr || std::strlen(dir) > kScratchDirMax) return BAD_SCRATCH_DIR;
    char *copy = static_cast<char *>(cdf_AllocateMemory(std::strlen(dir) + 1));
    if (copy == nullptr) return L::AbortAfter(cdf, BAD_MALLOC);
    std::strcpy(copy, dir);
    cdf->scratchDir = copy;
    return CDF_OK;
  }

  static CDFstatus SelectReservePercent(ArgCursor *cursor, CurrentState *cur, int zItem) {
    const long percent = Arg32(cursor);
    CDFstatus status = Prologue(cur, !zItem);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    // Repeats the test inside CurrentVar so that a missing selection is reported ahead of a bad
    // percentage, and a bad percentage ahead of any initialisation of the variable.
    if (((cdf->zMode != 0 || zItem) ? cdf->curZvarNum : cdf->curRvarNum) < 0) return NO_VAR_SELECTED;
    if (percent < 0) return BAD_COMPRESSION_PARM;
    Var *var = nullptr;
    if ((status = CurrentVar(cdf, zItem, &var)) != CDF_OK) return status;
    switch (var->kind) {
      case VAR_KIND_COMPRESSED:
      case VAR_KIND_SPARSE_COMPRESSED:
        // There is no upper limit at 100: larger percentages are kept, cut only to the int32
        // range.
        var->reservePercent = static_cast<std::int32_t>(percent > INT32_MAX ? INT32_MAX : percent);
        return CDF_OK;
      case VAR_KIND_SPARSE_ARRAYS:
      // These kinds return the error without aborting, so the CDF stays open.
      case VAR_KIND_SPARSE_ARRAYS_RECORDS: return CDF_INTERNAL_ERROR;
      case VAR_KIND_MULTI_FILE: return MULTI_FILE_FORMAT;
      default: return NA_FOR_VARIABLE;
    }
  }

  // Sets the cache of one of two scratch files, chosen by compress. The size is remembered in the
  // CDF, and applied at once if that file is open.
  static CDFstatus SelectStageCache(ArgCursor *cursor, CurrentState *cur, bool compress) {
    const long pages = Arg32(cursor);
    if (pages < 0) return BAD_CACHE_SIZE;
    CDFstatus status = Prologue(cur, false);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    const std::int32_t value = static_cast<std::int32_t>(pages > INT32_MAX ? INT32_MAX : pages);
    if (!compress) {
      cdf->stageCache = value == 0 ? kStageCachePages : value;
      if (cdf->stageFile != nullptr && L::SetCache(cdf->stageFile, cdf->stageCache) != 0)
        return L::AbortAfter(cdf, BAD_CACHE_SIZE);
      return CDF_OK;
    }
    cdf->compressScratchCache = value == 0 ? kCompressedCachePages : value;
    // The file is cleared before it is resized, and a failed clear skips the resize. The stage
    // file above is resized without clearing.
    if (cdf->compressScratch != nullptr &&
        (V_clear(cdf->compressScratch) != 0 || L::SetCache(cdf->compressScratch, cdf->compressScratchCache) != 0))
      return L::AbortAfter(cdf, BAD_CACHE_SIZE);
    return CDF_OK;
  }

  // Decoding and negative-zero mode leave the switch by break and share the conversion update at
  // the end; the zMode and read-only cases return from inside it.
  static CDFstatus SelectMode(ArgCursor *cursor, CurrentState *cur, long item) {
    const long value = item == IT_CDF_DECODING ? Arg32(cursor) : cursor->Word();
    CDFstatus status = Prologue(cur, false);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    switch (item) {
      case IT_CDF_DECODING:
        // The range test precedes the cast, so a wide value cannot be cut down to a valid code.
        if (value < INT32_MIN || value > INT32_MAX || !ValidDecoding(static_cast<EncodingCode>(value)))
          return BAD_DECODING;
        cdf->decoding = static_cast<std::int32_t>(value);
        break;
      case IT_CDF_NEG_ZERO_MODE:
        if (value != NEGTOPOSFP0_MODE_ON && value != NEGTOPOSFP0_MODE_OFF) return BAD_NEGtoPOSfp0_MODE;
        cdf->negZeroToPositive = value == NEGTOPOSFP0_MODE_ON ? 1 : 0;
        break;
      case IT_CDF_ZMODE:
        // The unsigned cast folds both bounds into one test: -1 becomes a huge value and fails
        // like 3 does.
        if (static_cast<unsigned long>(value) > 2) return BAD_zMODE;
        // Stored before the call below, which is given only the CDF and so has to find the new
        // mode there.
        cdf->zMode = static_cast<std::int32_t>(value);
        status = vars::ConfigureNEWzModeOf<G>(cdf);
        return status == CDF_OK ? status : L::AbortAfter(cdf, status);
      default: {  // IT_CDF_READ_ONLY_MODE
        if (value != READONLY_MODE_ON && value != READONLY_MODE_OFF) return BAD_READONLY_MODE;
        const std::int32_t on = value == READONLY_MODE_ON ? 1 : 0;
        // Asking for read-only mode on a CDF opened for read-write access changes nothing, yet
        // answers CDF_OK.
        if (on && cdf->accessMode == ACCESS_READ_WRITE) return CDF_OK;
        // Returning early when the mode is unchanged keeps the state that the reset below would
        // drop.
        if (on == cdf->readOnlyMode) return CDF_OK;
        // The reset runs in both directions, before the flag changes, so neither mode starts with
        // the other's state.
        rec::ResetReadOnlyStateOf<G>(cdf);
        cdf->readOnlyMode = on;
        if (on) {
          // No field is requested; the GDR is read with the flag already on, for the effect of the
          // read alone.
          status = L::ReadGDR(cdf->workFile, L::GdrOffset(*cdf), SEL_END);
          if (status != CDF_OK) return L::AbortAfter(cdf, status);
        }
        return CDF_OK;
      }
    }
    status = vars::UpdateConversionsOf<G>(cdf);
    return status == CDF_OK ? status : L::AbortAfter(cdf, status);
  }


  // The item decides how many arguments are taken, so each case must consume exactly its own.
  // IT_CDF and IT_STATUS skip Prologue and therefore work with no CDF current.
  static CDFstatus Handle(ArgCursor *cursor, CurrentState *cur) {
    const long item = cursor->item;
    switch (item) {
      case IT_CDF: return SelectCdfItem(cursor, cur);
      case IT_STATUS: cur->status = cursor->Word(); return CDF_OK;
      case IT_CDF_DECODING:
      case IT_CDF_READ_ONLY_MODE:
      case IT_CDF_ZMODE:
      case IT_CDF_NEG_ZERO_MODE: return SelectMode(cursor, cur, item);
      case IT_RVARS_REC_NUMBER: return SelectRvarsRec(cursor, cur, 0);
      case IT_RVARS_REC_COUNT: return SelectRvarsRec(cursor, cur, 1);
      case IT_RVARS_REC_INTERVAL: return SelectRvarsRec(cursor, cur, 2);
      case IT_RVARS_DIM_INDICES: return SelectRvarsDims(cursor, cur, 0);
      case IT_RVARS_DIM_COUNTS: return SelectRvarsDims(cursor, cur, 1);
      case IT_RVARS_DIM_INTERVALS: return SelectRvarsDims(cursor, cur, 2);
      case IT_RVAR:
      case IT_ZVAR: {
        const long number = Arg32(cursor);
        const int zItem = item == IT_ZVAR;
        CDFstatus status = Prologue(cur, !zItem);
        return status != CDF_OK ? status : SelectVarByNumber(cur->cdf, number, zItem);
      }
      case IT_RVAR_NAME:
      case IT_ZVAR_NAME: {
        const char *name = cursor->Pointer<const char>();
        const int zItem = item == IT_ZVAR_NAME;
        CDFstatus status = Prologue(cur, !zItem);
        return status != CDF_OK ? status : SelectVarByName(cur->cdf, name, zItem);
      }
      case IT_RVAR_SEQ_POSITION: return SelectSeqPosition(cursor, cur, 0);
      case IT_ZVAR_SEQ_POSITION: return SelectSeqPosition(cursor, cur, 1);
      case IT_ZVAR_REC_NUMBER: return SelectZvarRec(cursor, cur, 0);
      case IT_ZVAR_REC_COUNT: return SelectZvarRec(cursor, cur, 1);
      case IT_ZVAR_REC_INTERVAL: return SelectZvarRec(cursor, cur, 2);
      case IT_ZVAR_DIM_INDICES: return SelectZvarDims(cursor, cur, 0);
      case IT_ZVAR_DIM_COUNTS: return SelectZvarDims(cursor, cur, 1);
      case IT_ZVAR_DIM_INTERVALS: return SelectZvarDims(cursor, cur, 2);
      case IT_ATTR: {
        const long number = cursor->Word();
        if (number < 0) return BAD_ATTR_NUM;
        CDFstatus status = Prologue(cur, false);
        if (status != CDF_OK) return status;
        std::int64_t adr = 0;
        // The number is clamped because a plain cast would wrap: 2^32 would become 0 and select
        // the first attribute.
        status = vars::FindAttrByNumberOf<G>(cur->cdf,
                                             static_cast<std::int32_t>(number > INT32_MAX ? INT32_MAX : number), &adr);
        // An unknown attribute returns before MakeAttrCurrent, so the former attribute and its
        // entries stay current.
        if (status == NO_SUCH_ATTR) return status;
        if (status != CDF_OK) return L::AbortAfter(cur->cdf, status);
        return MakeAttrCurrent(cur->cdf, adr);
      }
      case IT_ATTR_NAME: {
        const char *name = cursor->Pointer<const char>();
        CDFstatus status = Prologue(cur, false);
        if (status != CDF_OK) return status;
        // Tested after Prologue, so a problem with the current CDF is reported ahead of a null
        // name.
        if (name == nullptr) return BAD_ARGUMENT;
        std::int64_t adr = 0;
        status = vars::FindAttrByNameOf<G>(cur->cdf, name, &adr);
        if (status == NO_SUCH_ATTR) return status;
        if (status != CDF_OK) return L::AbortAfter(cur->cdf, status);
        return MakeAttrCurrent(cur->cdf, adr);
      }
      case IT_GENTRY:
      case IT_RENTRY:
      case IT_ZENTRY: return SelectEntry(cursor, cur, item);
      case IT_RENTRY_BY_VAR_NAME: return SelectEntryByVarName(cursor, cur, 0);
      case IT_ZENTRY_BY_VAR_NAME: return SelectEntryByVarName(cursor, cur, 1);
      case IT_CDF_CACHE_SIZE: return SelectCdfCache(cursor, cur);
      case IT_RVARS_CACHE_SIZE: return SelectVarsCache(cursor, cur, 0);
      case IT_ZVARS_CACHE_SIZE: return SelectVarsCache(cursor, cur, 1);
      case IT_RVAR_CACHE_SIZE: return SelectVarCache(cursor, cur, 0);
      case IT_ZVAR_CACHE_SIZE: return SelectVarCache(cursor, cur, 1);
      case IT_ZVARS_REC_NUMBER: return SelectZvarsRecNumber(cursor, cur);
      case IT_CDF_SCRATCH_DIR: return SelectScratchDir(cursor, cur);
      case IT_RVAR_RESERVE_PERCENT: return SelectReservePercent(cursor, cur, 0);
      case IT_ZVAR_RESERVE_PERCENT: return SelectReservePercent(cursor, cur, 1);
      case IT_CDF_STAGE_CACHE_SIZE: return SelectStageCache(cursor, cur, false);
      case IT_CDF_COMPRESS_CACHE_SIZE: return SelectStageCache(cursor, cur, true);
      default: return ForeignItem(cursor);
    }
  }
};

}  // namespace cdf
