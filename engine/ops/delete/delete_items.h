// FN_DELETE items written once for both generations: the current variable with
// everything it owns, the current attribute with its entries, the current entry, and a
// range of records of the current variable. L is the generation's description
// (Generation<G>): its write access, free space, entry and record deletion and
// take-down (L::AbortAfter); the lookups and selections are the shared ones of
// engine/vars; see engine/ops/delete/delete.cpp and legacy/delete.cpp. Deleting the
// whole CDF differs between the generations and lives with each.
//
// Refusals (no selection, wrong scope or zMode, bad range, no entry behind the selected
// number) are checked before write access, so a refused item changes no byte of the
// file. After write access a failed step takes the CDF down.
#pragma once

#include <algorithm>

#include "core/status.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/index_io.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"
#include "engine/vars/var_generation.h"

namespace cdf {

template <class L>
struct DeleteItems {
  using G = typename L::Gen;
  using Ctx = rec::FileCtx<G>;
  using T = vars::Twins<G>;
  using Kind = rec::Kind;

// ---------------------------------------------------------------- chains

// The member of the chain at `head` whose next link (selector NextSel of records of
// kind K) is `target`: *prev, or 0 when target is the head. A chain that ends first is
// the corrupted status.
template <Kind K, long NextSel>
static CDFstatus FindPrev(const Ctx &f, std::int64_t head, std::int64_t target, bool zVar, std::int64_t *prev) {
  *prev = 0;
  rec::ChainGuard guard;
  for (std::int64_t at = head; at != target;) {
    if (at <= 0 || !guard.Visit(at)) return G::kCorrupted;
    *prev = at;
    if (CDFstatus s = rec::GetOffset<G, K, NextSel>(f, at, zVar, &at); s != CDF_OK) return s;
  }
  return CDF_OK;
}

// Calls fn(offset) on every member of the chain from `at` on; fn returns a status.
template <Kind K, long NextSel, class Fn>
static CDFstatus ForEachFrom(const Ctx &f, std::int64_t at, bool zVar, Fn fn) {
  rec::ChainGuard guard;
  while (at != 0) {
    if (at < 0 || !guard.Visit(at)) return G::kCorrupted;
    if (CDFstatus s = fn(at); s != CDF_OK) return s;
    if (CDFstatus s = rec::GetOffset<G, K, NextSel>(f, at, zVar, &at); s != CDF_OK) return s;
  }
  return CDF_OK;
}

static CDFstatus PutWord(const Ctx &f, Kind kind, std::int64_t at, bool zVar, long sel, std::int32_t value) {
  switch (kind) {
    case Kind::VDR:
      if (sel == SEL_VDR_NUM) return rec::Typed<G, Kind::VDR>(f.rc, at, zVar, rec::Dir::Write, rec::at<SEL_VDR_NUM>(&value));
      return rec::Typed<G, Kind::VDR>(f.rc, at, zVar, rec::Dir::Write, rec::at<SEL_VDR_MAX_REC>(&value));
    case Kind::ADR:
      if (sel == SEL_ADR_NUM) return rec::Typed<G, Kind::ADR>(f.rc, at, false, rec::Dir::Write, rec::at<SEL_ADR_NUM>(&value));
      if (sel == SEL_ADR_MAX_Z_ENTRY)
        return rec::Typed<G, Kind::ADR>(f.rc, at, false, rec::Dir::Write, rec::at<SEL_ADR_MAX_Z_ENTRY>(&value));
      return rec::Typed<G, Kind::ADR>(f.rc, at, false, rec::Dir::Write, rec::at<SEL_ADR_MAX_GR_ENTRY>(&value));
    case Kind::AEDR:
      if (sel == SEL_AEDR_NUM) return rec::Typed<G, Kind::AEDR>(f.rc, at, false, rec::Dir::Write, rec::at<SEL_AEDR_NUM>(&value));
      return rec::Typed<G, Kind::AEDR>(f.rc, at, false, rec::Dir::Write, rec::at<SEL_AEDR_ATTR_NUM>(&value));
    default: return CDF_INTERNAL_ERROR;
  }
}

// ---------------------------------------------------------------- variables

// The current variable of an item: its list, number in that list and VDR offset.
struct Target {
  bool isZ = false;
  std::int32_t number = -1;
  std::int64_t vdr = -1;
};

static CDFstatus CurrentTarget(OpenCDF *cdf, bool zItem, Target *t) {
  if (!zItem && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
  const std::int32_t number = cdf->zMode != 0 || zItem ? cdf->curZvarNum : cdf->curRvarNum;
  if (number < 0) return NO_VAR_SELECTED;
  t->isZ = CurrentVarMode(cdf, zItem) != 0;
  t->number = cdf->zMode != 0 && t->isZ ? number - cdf->rVarCount : number;
  t->vdr = cdf->zMode != 0 || zItem ? T::CurZvarVdr(*cdf) : T::CurRvarVdr(*cdf);
  if (t->vdr <= 0 || t->number < 0) return NO_VAR_SELECTED;
  return CDF_OK;
}

// Renumbers the entries of one list of a variable-scope attribute after variable
// `number` went, and rewrites the list's highest entry number.
static CDFstatus RenumberEntries(const Ctx &f, std::int64_t adr, bool zList, std::int32_t number) {
  std::int64_t head = 0;
  if (CDFstatus s = zList ? rec::GetOffset<G, Kind::ADR, SEL_ADR_Z_EDR_HEAD>(f, adr, false, &head)
                          : rec::GetOffset<G, Kind::ADR, SEL_ADR_GR_EDR_HEAD>(f, adr, false, &head);
      s != CDF_OK)
    return s;
  std::int32_t highest = -1;
  if (CDFstatus s = ForEachFrom<Kind::AEDR, SEL_AEDR_NEXT_AEDR>(f, head, false, [&](std::int64_t at) {
        std::int32_t num = -1;
        if (CDFstatus t = rec::GetWord<G, Kind::AEDR, SEL_AEDR_NUM>(f, at, false, &num); t != CDF_OK) return t;
        if (num > number) {
          --num;
          if (CDFstatus t = PutWord(f, Kind::AEDR, at, false, SEL_AEDR_NUM, num); t != CDF_OK) return t;
        }
        highest = std::max(highest, num);
        return CDF_OK;
      });
      s != CDF_OK)
    return s;
  return PutWord(f, Kind::ADR, adr, false, zList ? SEL_ADR_MAX_Z_ENTRY : SEL_ADR_MAX_GR_ENTRY, highest);
}

// Removes a variable's Var from its table; the later slots move down one.
static void DropVarSlot(OpenCDF *cdf, bool isZ, std::int32_t number) {
  Var **table = isZ ? cdf->zVarTable : cdf->rVarTable;
  const std::int32_t slots = isZ ? cdf->zVarSlots : cdf->rVarSlots;
  if (table == nullptr || number >= slots) return;
  FreeVar(table[number]);
  for (std::int32_t i = number; i + 1 < slots; ++i) {
    table[i] = table[i + 1];
    if (table[i]) table[i]->varNum = i;
  }
  table[slots - 1] = nullptr;
}

static CDFstatus DeleteVarSteps(OpenCDF *cdf, bool zItem, const Target &t) {
  const Ctx f(cdf);
  const std::int64_t gdr = T::GdrOffset(*cdf);
  std::int64_t head = 0;
  if (CDFstatus s = t.isZ ? rec::GetOffset<G, Kind::GDR, SEL_GDR_ZVDR_HEAD>(f, gdr, false, &head)
                          : rec::GetOffset<G, Kind::GDR, SEL_GDR_RVDR_HEAD>(f, gdr, false, &head);
      s != CDF_OK)
    return s;
  typename G::VDR vdr{};
  if (CDFstatus s = rec::Typed<G, Kind::VDR>(f.rc, t.vdr, t.isZ, rec::Dir::Read, rec::whole(&vdr, nullptr));
      s != CDF_OK)
    return s;
  // Unlink the VDR.
  std::int64_t prev = 0;
  if (CDFstatus s = FindPrev<Kind::VDR, SEL_VDR_NEXT_VDR>(f, head, t.vdr, t.isZ, &prev); s != CDF_OK) return s;
  if (prev == 0) head = vdr.nextVdr;
  else if (CDFstatus s = rec::PutOffset<G, Kind::VDR, SEL_VDR_NEXT_VDR>(f, prev, t.isZ, vdr.nextVdr); s != CDF_OK)
    return s;
  // Later variables move down one number.
  if (CDFstatus s = ForEachFrom<Kind::VDR, SEL_VDR_NEXT_VDR>(f, vdr.nextVdr, t.isZ, [&](std::int64_t at) {
        std::int32_t num = 0;
        if (CDFstatus u = rec::GetWord<G, Kind::VDR, SEL_VDR_NUM>(f, at, t.isZ, &num); u != CDF_OK) return u;
        return PutWord(f, Kind::VDR, at, t.isZ, SEL_VDR_NUM, num - 1);
      });
      s != CDF_OK)
    return s;
  std::int32_t count = (t.isZ ? cdf->zVarCount : cdf->rVarCount) - 1;
  if (count < 0) return G::kCorrupted;
  if (t.isZ) {
    if (CDFstatus s = rec::PutOffset<G, Kind::GDR, SEL_GDR_ZVDR_HEAD>(f, gdr, false, head); s != CDF_OK) return s;
    if (CDFstatus s = rec::Typed<G, Kind::GDR>(f.rc, gdr, false, rec::Dir::Write, rec::at<SEL_GDR_NUM_ZVARS>(&count));
        s != CDF_OK)
      return s;
    cdf->zVarCount = count;
  } else {
    std::int32_t highest = -1;
    if (CDFstatus s = ForEachFrom<Kind::VDR, SEL_VDR_NEXT_VDR>(f, head, false, [&](std::int64_t at) {
          std::int32_t maxRec = -1;
          if (CDFstatus u = rec::GetWord<G, Kind::VDR, SEL_VDR_MAX_REC>(f, at, false, &maxRec); u != CDF_OK) return u;
          highest = std::max(highest, maxRec);
          return CDF_OK;
        });
        s != CDF_OK)
      return s;
    cdf->rVarsMaxRec = highest;
    if (CDFstatus s = rec::PutOffset<G, Kind::GDR, SEL_GDR_RVDR_HEAD>(f, gdr, false, head); s != CDF_OK) return s;
    if (CDFstatus s = rec::Typed<G, Kind::GDR>(f.rc, gdr, false, rec::Dir::Write, rec::at<SEL_GDR_NUM_RVARS>(&count),
                                               rec::at<SEL_GDR_RMAX_REC>(&highest));
        s != CDF_OK)
      return s;
    cdf->rVarCount = count;
  }
  // Free what the variable owned.
  if (CDFstatus s = L::WasteIR(cdf, t.vdr, vdr.recordSize); s != CDF_OK) return s;
  if (vdr.cprSprOffset != -1) {
    std::int64_t size = 0;
    if (CDFstatus s = rec::GetIrSize<G>(f, vdr.cprSprOffset, &size); s != CDF_OK) return s;
    if (CDFstatus s = L::WasteIR(cdf, vdr.cprSprOffset, size); s != CDF_OK) return s;
  }
  if (CDFstatus s = L::WasteTree(cdf, vdr.vxrHead); s != CDF_OK) return s;
  DropVarSlot(cdf, t.isZ, t.number);
  InvalidateNameIndex(cdf);
  if (cdf->zMode != 0 || zItem) {
    cdf->curZvarNum = -1;
    T::SetCurZvarVdr(*cdf, 0);
  } else {
    cdf->curRvarNum = -1;
    T::SetCurRvarVdr(*cdf, 0);
  }
  cdf->lastDataVarNum = -1;
  cdf->lastDataVarIsZ = zItem ? 1 : 0;
  // The entries of the variable, and the numbers of the later ones, in every
  // attribute of variable scope.
  std::int64_t adrHead = 0;
  if (CDFstatus s = rec::GetOffset<G, Kind::GDR, SEL_GDR_ADR_HEAD>(f, gdr, false, &adrHead); s != CDF_OK) return s;
  if (CDFstatus s = ForEachFrom<Kind::ADR, SEL_ADR_NEXT_ADR>(f, adrHead, false, [&](std::int64_t adr) {
        std::int32_t scope = 0;
        if (CDFstatus u = rec::GetWord<G, Kind::ADR, SEL_ADR_SCOPE>(f, adr, false, &scope); u != CDF_OK) return u;
        if (scope != VARIABLE_SCOPE && scope != VARIABLE_SCOPE_ASSUMED) return CDF_OK;
        std::int64_t aedr = -1;
        const CDFstatus found = vars::FindEntryByNumberOf<G>(cdf, adr, t.isZ, t.number, &aedr);
        if (found == CDF_OK) {
          if (CDFstatus u = L::DeleteEntry(cdf, adr, aedr); u != CDF_OK) return u;
        } else if (found != NO_SUCH_ENTRY) {
          return found;
        }
        const std::int64_t stampBefore = cdf->workFile->writeCalls;
        const CDFstatus renumbered = RenumberEntries(f, adr, t.isZ, t.number);
        if (renumbered == CDF_OK) NoteEntriesRenumbered(cdf, adr, t.isZ ? 1 : 0, t.number, stampBefore);
        return renumbered;
      });
      s != CDF_OK)
    return s;
  const CDFstatus reselected =
      vars::SetCurEntryOf<G>(cdf, zItem, false, zItem ? cdf->curZEntryNum : cdf->curGrEntryNum);
  return IsError(reselected) ? reselected : CDF_OK;
}

static CDFstatus DeleteVariable(OpenCDF *cdf, bool zItem) {
  if (!cdf->singleFile) return UNSUPPORTED_OPERATION;
  Target t;
  if (CDFstatus s = CurrentTarget(cdf, zItem, &t); s != CDF_OK) return s;
  CDFstatus status = CDF_OK;
  if (!L::WriteAccess(cdf, 0, &status)) return status;
  const CDFstatus done = DeleteVarSteps(cdf, zItem, t);
  return IsError(done) ? L::AbortAfter(cdf, done) : status;
}

// ---------------------------------------------------------------- attributes and entries

static CDFstatus DeleteAttrSteps(OpenCDF *cdf, const typename G::ADR &adr, std::int64_t adrAt) {
  const Ctx f(cdf);
  const std::int64_t gdr = T::GdrOffset(*cdf);
  std::int64_t head = 0;
  std::int32_t count = 0;
  if (CDFstatus s = rec::GetOffset<G, Kind::GDR, SEL_GDR_ADR_HEAD>(f, gdr, false, &head); s != CDF_OK) return s;
  if (CDFstatus s = rec::GetWord<G, Kind::GDR, SEL_GDR_NUM_ATTRS>(f, gdr, false, &count); s != CDF_OK) return s;
  std::int64_t prev = 0;
  if (CDFstatus s = FindPrev<Kind::ADR, SEL_ADR_NEXT_ADR>(f, head, adrAt, false, &prev); s != CDF_OK) return s;
  if (prev == 0) {
    if (CDFstatus s = rec::PutOffset<G, Kind::GDR, SEL_GDR_ADR_HEAD>(f, gdr, false, adr.nextAdr); s != CDF_OK)
      return s;
  } else if (CDFstatus s = rec::PutOffset<G, Kind::ADR, SEL_ADR_NEXT_ADR>(f, prev, false, adr.nextAdr); s != CDF_OK) {
    return s;
  }
  count = std::max(count - 1, 0);
  if (CDFstatus s = rec::Typed<G, Kind::GDR>(f.rc, gdr, false, rec::Dir::Write, rec::at<SEL_GDR_NUM_ATTRS>(&count));
      s != CDF_OK)
    return s;
  // Later attributes move down one number, their entries with them.
  if (CDFstatus s = ForEachFrom<Kind::ADR, SEL_ADR_NEXT_ADR>(f, adr.nextAdr, false, [&](std::int64_t at) {
        std::int32_t num = 0;
        std::int64_t heads[2] = {0, 0};
        if (CDFstatus u = rec::GetWord<G, Kind::ADR, SEL_ADR_NUM>(f, at, false, &num); u != CDF_OK) return u;
        if (CDFstatus u = rec::GetOffset<G, Kind::ADR, SEL_ADR_GR_EDR_HEAD>(f, at, false, &heads[0]); u != CDF_OK)
          return u;
        if (CDFstatus u = rec::GetOffset<G, Kind::ADR, SEL_ADR_Z_EDR_HEAD>(f, at, false, &heads[1]); u != CDF_OK)
          return u;
        --num;
        if (CDFstatus u = PutWord(f, Kind::ADR, at, false, SEL_ADR_NUM, num); u != CDF_OK) return u;
        for (std::int64_t h : heads)
          if (CDFstatus u = ForEachFrom<Kind::AEDR, SEL_AEDR_NEXT_AEDR>(
                  f, h, false, [&](std::int64_t e) { return PutWord(f, Kind::AEDR, e, false, SEL_AEDR_ATTR_NUM, num); });
              u != CDF_OK)
            return u;
        return CDF_OK;
      });
      s != CDF_OK)
    return s;
  // Free the attribute and its entries (each link read before its record goes).
  if (CDFstatus s = L::WasteIR(cdf, adrAt, adr.recordSize); s != CDF_OK) return s;
  for (std::int64_t h : {static_cast<std::int64_t>(adr.grEdrHead), static_cast<std::int64_t>(adr.zEdrHead)}) {
    rec::ChainGuard guard;
    for (std::int64_t at = h; at != 0;) {
      if (at < 0 || !guard.Visit(at)) return G::kCorrupted;
      std::int64_t size = 0, next = 0;
      if (CDFstatus s = rec::GetIrSize<G>(f, at, &size); s != CDF_OK) return s;
      if (CDFstatus s = rec::GetOffset<G, Kind::AEDR, SEL_AEDR_NEXT_AEDR>(f, at, false, &next); s != CDF_OK) return s;
      if (CDFstatus s = L::WasteIR(cdf, at, size); s != CDF_OK) return s;
      at = next;
    }
  }
  InvalidateNameIndex(cdf);
  T::SetCurAttrAdr(*cdf, -1);
  T::SetCurGrEntryAedr(*cdf, -1);
  T::SetCurZEntryAedr(*cdf, -1);
  return CDF_OK;
}

static CDFstatus DeleteAttribute(OpenCDF *cdf) {
  const std::int64_t adrAt = T::CurAttrAdr(*cdf);
  if (adrAt == -1) return NO_ATTR_SELECTED;
  CDFstatus status = CDF_OK;
  // An attribute held in the read-only cache: write access refuses first.
  if (adrAt < 0 && !L::WriteAccess(cdf, 0, &status)) return status;
  typename G::ADR adr{};
  if (CDFstatus s = rec::Typed<G, Kind::ADR>(Ctx(cdf).rc, adrAt, false, rec::Dir::Read, rec::whole(&adr));
      s != CDF_OK)
    return L::AbortAfter(cdf, s);
  if (!L::WriteAccess(cdf, 0, &status)) return status;
  // Read again: the first write access may have corrected the record (its links, its
  // scope).
  if (CDFstatus s = rec::Typed<G, Kind::ADR>(Ctx(cdf).rc, adrAt, false, rec::Dir::Read, rec::whole(&adr));
      s != CDF_OK)
    return L::AbortAfter(cdf, s);
  const CDFstatus done = DeleteAttrSteps(cdf, adr, adrAt);
  return IsError(done) ? L::AbortAfter(cdf, done) : status;
}

static CDFstatus DeleteCurrentEntry(OpenCDF *cdf, std::int32_t kind) {
  // rEntry items have no meaning in zMode 1 and 2, whatever is selected (the common
  // prologue of the handlers; a zMode change also forgets the selections).
  if (kind == ENTRY_KIND_RENTRY && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
  if (T::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
  const bool zSlot = kind == ENTRY_KIND_ZENTRY;
  if ((zSlot ? cdf->curZEntryNum : cdf->curGrEntryNum) < 0) return NO_ENTRY_SELECTED;
  if (CDFstatus s = vars::CheckEntryOpOf<G>(cdf, kind); s != CDF_OK) return s;
  const std::int64_t aedr = zSlot ? T::CurZEntryAedr(*cdf) : T::CurGrEntryAedr(*cdf);
  // Nothing behind the number: refused before the file is opened for writing.
  if (aedr == -1) return NO_SUCH_ENTRY;
  CDFstatus status = CDF_OK;
  if (!L::WriteAccess(cdf, 0, &status)) return status;
  const CDFstatus done = L::DeleteEntry(cdf, T::CurAttrAdr(*cdf), aedr);
  if (IsError(done)) return L::AbortAfter(cdf, done);
  if (zSlot) T::SetCurZEntryAedr(*cdf, -1);
  else T::SetCurGrEntryAedr(*cdf, -1);
  return status;
}

// ---------------------------------------------------------------- record ranges

static CDFstatus DeleteRange(ArgCursor *cursor, CurrentState *cur, bool zItem, bool renumber) {
  const std::int32_t first = cursor->Word32(), last = cursor->Word32();
  if (CDFstatus s = CheckCurrentCdf(cur); s != CDF_OK) return s;
  OpenCDF *cdf = cur->cdf;
  if (!zItem && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
  if ((cdf->zMode != 0 || zItem ? cdf->curZvarNum : cdf->curRvarNum) < 0) return NO_VAR_SELECTED;
  if (!cdf->singleFile) return MULTI_FILE_FORMAT;
  if (first < 0 || last < 0 || last < first) return BAD_REC_NUM;
  CDFstatus status = CDF_OK;
  if (!L::WriteAccess(cdf, 0, &status)) return status;
  Var *var = nullptr;
  if (CDFstatus s = vars::InitCurrentVarOf<G>(cdf, zItem, &var); IsError(s)) return L::AbortAfter(cdf, s);
  if (!sX(L::DeleteVarRecords(cdf, var, first, last, renumber ? 1 : 0), &status)) return L::AbortAfter(cdf, status);
  return status;
}


  // Whether the item is one of the shared ones below.
  static bool Serves(long item) {
    switch (item) {
      case IT_RVAR:
      case IT_ZVAR:
      case IT_ATTR:
      case IT_GENTRY:
      case IT_RENTRY:
      case IT_ZENTRY:
      case IT_RVAR_REC_RANGE:
      case IT_ZVAR_REC_RANGE:
      case IT_RVAR_REC_RANGE_RENUMBER:
      case IT_ZVAR_REC_RANGE_RENUMBER: return true;
      default: return false;
    }
  }

  // The items after the current-CDF check (the record ranges make it themselves, after
  // reading their arguments); the CDF itself is the generation's own.
  static CDFstatus Item(ArgCursor *cursor, CurrentState *cur) {
    OpenCDF *cdf = cur->cdf;
    switch (cursor->item) {
      case IT_RVAR_REC_RANGE: return DeleteRange(cursor, cur, false, false);
      case IT_ZVAR_REC_RANGE: return DeleteRange(cursor, cur, true, false);
      case IT_RVAR_REC_RANGE_RENUMBER: return DeleteRange(cursor, cur, false, true);
      case IT_ZVAR_REC_RANGE_RENUMBER: return DeleteRange(cursor, cur, true, true);
      default: break;
    }
    if (CDFstatus s = CheckCurrentCdf(cur); s != CDF_OK) return s;
    switch (cursor->item) {
      case IT_RVAR: return DeleteVariable(cdf, false);
      case IT_ZVAR: return DeleteVariable(cdf, true);
      case IT_ATTR: return DeleteAttribute(cdf);
      case IT_GENTRY: return DeleteCurrentEntry(cdf, ENTRY_KIND_GENTRY);
      case IT_RENTRY: return DeleteCurrentEntry(cdf, ENTRY_KIND_RENTRY);
      default: return DeleteCurrentEntry(cdf, ENTRY_KIND_ZENTRY);
    }
  }
};

}  // namespace cdf
