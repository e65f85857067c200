// The shared variable routines written once for both file generations (G is
// rec::Gen64 or rec::Gen32); shared_var.h holds the current generation's names.
#pragma once

#include <algorithm>
#include <cstring>

#include "core/paths.h"
#include "core/status.h"
#include "engine/state/file_names.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups_impl.h"
#include "engine/records/free_space.h"
#include "engine/vars/var_generation.h"

namespace cdf::vars {

template <class G>
CDFstatus UpdateMaxRecOf(OpenCDF *cdf, Var *var, std::int32_t record) {
  if (record > var->maxRecord) {
    std::int32_t value = record;
    if (CDFstatus s = WriteRec<G, rec::Kind::VDR>(cdf, Twins<G>::VdrOffset(*var), var->isZVar != 0,
                                                  rec::at<SEL_VDR_MAX_REC>(&value));
        s != CDF_OK)
      return s;
    var->maxRecord = record;
  }
  if (!var->isZVar && record > cdf->rVarsMaxRec) {
    std::int32_t value = record;
    if (CDFstatus s = WriteRec<G, rec::Kind::GDR>(cdf, GdrOf<G>(cdf), false, rec::at<SEL_GDR_RMAX_REC>(&value));
        s != CDF_OK)
      return s;
    cdf->rVarsMaxRec = record;
  }
  return CDF_OK;
}

template <class G>
int DeleteFamily(PagedFile *file) {
  if constexpr (G::kBits == 64) return V_delete64(file, nullptr);
  else return V_delete(file, nullptr);
}

// Deletes one file through its open paged file, else by name; true on success.
template <class G>
bool DeleteOneFile(PagedFile **open, int kind, const OpenCDF *cdf, std::int32_t number) {
  if (*open) {
    const bool ok = DeleteFamily<G>(*open) == 0;
    *open = nullptr;
    return ok;
  }
  char path[CDF_PATHNAME_LEN + 1];
  // A name that had to be cut is some other file: refuse rather than remove it.
  // The path resolved at open or create names the same file for the CDF's life.
  if (!CdfFilePath(cdf, kind, number, path))
    return false;
  return CDFdeleteFile(path);
}

template <class G>
CDFstatus DeleteCDFfilesOf(OpenCDF *cdf) {
  CDFstatus merged = CDF_OK;
  PagedFile *file = cdf->cdfFile;
  const bool workIsFile = cdf->workFile == cdf->cdfFile;
  if (!DeleteOneFile<G>(&file, kCdfFileKind, cdf, 0)) sX(CDF_DELETE_ERROR, &merged);
  cdf->cdfFile = nullptr;
  if (workIsFile) cdf->workFile = nullptr;
  if (cdf->singleFile == 0) {
    for (const bool zVar : {false, true}) {
      const std::int32_t count = zVar ? cdf->zVarCount : cdf->rVarCount;
      for (std::int32_t i = 0; i < count; ++i) {
        Var *var = BuiltVar(cdf, zVar, i);
        PagedFile *none = nullptr;
        if (!DeleteOneFile<G>(var ? &var->varFile : &none, zVar ? kZvarFileKind : kRvarFileKind, cdf, i))
          sX(VAR_DELETE_ERROR, &merged);
      }
    }
  }
  return merged;
}

template <class G>
CDFstatus DeleteEntryOf(OpenCDF *cdf, std::int64_t adrOffset, std::int64_t aedrOffset) {
  using rec::Kind;
  typename G::ADR adr{};
  typename G::AEDR aedr{};
  if (CDFstatus s = ReadRec<G, Kind::ADR>(cdf, adrOffset, false, rec::whole(&adr)); s != CDF_OK) return s;
  if (CDFstatus s = ReadRec<G, Kind::AEDR>(cdf, aedrOffset, false, rec::whole(&aedr, nullptr)); s != CDF_OK) return s;
  const bool zList = aedr.recordType == RECORD_TYPE_AZEDR;
  auto &count = zList ? adr.numZEntries : adr.numGrEntries;
  auto &highest = zList ? adr.maxZEntry : adr.maxGrEntry;
  // An entry in a list that counts none, or more entries than the file holds.
  if (count <= 0 || !CountFitsFile<G>(cdf, Kind::AEDR, count)) return G::kCorrupted;
  const std::int64_t head = zList ? adr.zEdrHead : adr.grEdrHead;
  const std::int64_t stampBefore = cdf->workFile->writeCalls;
  std::int64_t prev = 0;
  if (EntryChain *chain = UsableEntryChain<G>(cdf, adrOffset, zList, head, count)) {
    // A sound list held in the entry index: its walks would find what it holds.
    const auto node = chain->nodes.find(aedrOffset);
    if (node == chain->nodes.end()) return G::kCorrupted;
    prev = node->second.prev;
    if (aedr.num == highest) {
      auto top = chain->byNumber.rbegin();
      if (top != chain->byNumber.rend() && top->second == aedrOffset) ++top;
      highest = top == chain->byNumber.rend() ? -1 : std::max<std::int32_t>(-1, top->first);
    }
  } else if (aedr.num != highest) {
    if (CDFstatus s = FindPrevEntryOf<G>(cdf, adrOffset, aedrOffset, zList, &prev); s != CDF_OK) return s;
  } else {
    // The highest entry goes: one walk of the list finds both its predecessor and the
    // new highest number.
    std::int32_t found = -1;
    bool seen = false;
    std::int64_t at = head;
    for (std::int32_t i = 0; i < count; ++i) {
      if (at <= 0) return G::kCorrupted;
      std::int32_t num = -1;
      typename G::Offset next = 0;
      if (CDFstatus s = ReadRec<G, Kind::AEDR>(cdf, at, false, rec::at<SEL_AEDR_NUM>(&num),
                                               rec::at<SEL_AEDR_NEXT_AEDR>(&next));
          s != CDF_OK)
        return s;
      if (at == aedrOffset) seen = true;
      else if (num > found) found = num;
      if (next == aedrOffset) prev = at;
      at = next;
    }
    if (!seen) return G::kCorrupted;
    highest = found;
  }
  if (prev != 0) {
    typename G::Offset next = aedr.nextAedr;
    if (CDFstatus s = WriteRec<G, Kind::AEDR>(cdf, prev, false, rec::at<SEL_AEDR_NEXT_AEDR>(&next)); s != CDF_OK)
      return s;
  } else if (aedrOffset != head) {
    return G::kCorrupted;
  } else if (zList) {
    adr.zEdrHead = aedr.nextAedr;
  } else {
    adr.grEdrHead = aedr.nextAedr;
  }
  count -= 1;
  if (CDFstatus s = WriteRec<G, Kind::ADR>(cdf, adrOffset, false, rec::whole(&adr)); s != CDF_OK) return s;
  const CDFstatus wasted = rec::WasteIrOf<G>(cdf, aedrOffset, aedr.recordSize);
  if (!IsError(wasted)) NoteEntryUnlinked(cdf, adrOffset, zList ? 1 : 0, aedrOffset, stampBefore);
  return wasted;
}

}  // namespace cdf::vars
