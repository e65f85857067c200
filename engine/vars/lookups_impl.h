// The lookups and current selections written once for both file generations: G is
// rec::Gen64 or rec::Gen32. Each generation's entry points (lookups.h for the
// current one) instantiate these.
//
// Every walk of a chain is bounded by the count its header promises. A walk that
// wraps (lookups that start at the current selection) continues at the chain's head
// at a 0 link; every other walk treats a 0 link before its count as a damaged chain.
// No lookup hands out offset 0 or a negative offset as a found record (only the -2 of
// the read-only cache).
#pragma once

#include <cstring>
#include <new>
#include <string>

#include "core/status.h"
#include "engine/records/metadata_cache.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/vars/name_index.h"
#include "engine/vars/var_generation.h"
#include "engine/vars/var_setup.h"
#include "engine/vars/var_setup_impl.h"

namespace cdf::vars {

using rec::at;
using rec::Kind;

// ---------------------------------------------------------------- helpers

// The read-only mode of the current CDF, asked through CDFlib as the readers do.
inline CDFstatus ReadOnlyMode(OpenCDF *cdf, bool *on) {
  long mode = READONLY_MODE_OFF;
  const CDFstatus s = rec::ConfirmReadOnlyMode(cdf->workFile, &mode);
  if (s == CDF_OK) *on = mode == READONLY_MODE_ON;
  return s;
}

// The attribute copies of the read-only cache (null when none are loaded).
template <class G>
auto *CachedAttrs(OpenCDF *cdf) {
  return cdf->workFile ? rec::AdrCopiesOf<G>(cdf->workFile->metadata) : nullptr;
}

// The cached attribute the cache's position names, or null.
template <class G>
auto *CurrentCachedAttr(OpenCDF *cdf) {
  auto *copies = CachedAttrs<G>(cdf);
  using Attr = std::remove_reference_t<decltype(copies->attrs[0])>;
  if (!copies) return static_cast<Attr *>(nullptr);
  const std::int32_t index = cdf->workFile->metadata.curAttrIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= copies->attrs.size()) return static_cast<Attr *>(nullptr);
  return &copies->attrs[static_cast<std::size_t>(index)];
}

// The GDR's attribute count; in read-only mode this is answered from (and loads) the cache.
template <class G>
CDFstatus AttrCount(OpenCDF *cdf, std::int32_t *count) {
  return ReadRec<G, Kind::GDR>(cdf, GdrOf<G>(cdf), false, at<SEL_GDR_NUM_ATTRS>(count));
}

// The CDF's name index, emptied when the work file changed or was written since it
// was built; null when there is no memory for one (the lookups then walk).
inline NameIndex *IndexOf(OpenCDF *cdf) {
  if (!cdf->nameIndex) cdf->nameIndex.reset(new (std::nothrow) NameIndex);
  NameIndex *index = cdf->nameIndex.get();
  PagedFile *file = cdf->workFile;
  if (index && (index->file != file || (index->writeStamp != file->writeCalls && !index->held))) {
    index->rVars = NameChain{};
    index->zVars = NameChain{};
    index->attrs = NameChain{};
    index->entryLists.clear();
    index->file = file;
    index->writeStamp = file->writeCalls;
  }
  return index;
}

// The chain of `which` (0 rVariables, 1 zVariables, 2 attributes) when it can answer
// a lookup from `start` in a chain of `head` and `count`; null otherwise.
inline NameChain *UsableChain(NameIndex &index, int which, std::int64_t head, std::int32_t count,
                              std::int64_t start) {
  NameChain &chain = which == 0 ? index.rVars : which == 1 ? index.zVars : index.attrs;
  if (!chain.valid || chain.head != head || chain.count != count) return nullptr;
  if (start != head && chain.members.count(start) == 0) return nullptr;
  return &chain;
}

// Builds the chain of `which` from a full walk: `readName` reads the name and the next
// link of the descriptor at an offset. Left invalid when the walk shows anything the
// lookups' own walk could answer differently. May throw std::bad_alloc (the caller
// falls back to the walk).
template <class ReadName>
void BuildChain(NameIndex &index, int which, std::int64_t head, std::int32_t count, ReadName readName) {
  NameChain &chain = which == 0 ? index.rVars : which == 1 ? index.zVars : index.attrs;
  chain = NameChain{};
  std::int64_t offset = head;
  for (std::int32_t i = 0; i < count; ++i) {
    if (offset <= 0 || !chain.members.insert(offset).second) return;
    std::string name;
    std::int64_t next = 0;
    if (readName(offset, &name, &next) != CDF_OK) return;
    if (!chain.byName.emplace(std::move(name), offset).second) return;  // a repeated name
    offset = next;
  }
  if (offset != 0) return;  // the chain holds more than its count
  chain.head = head;
  chain.count = count;
  chain.valid = true;
}

// Whether a lookup that is about to walk chain `which` should build the index first:
// the previous walk of that chain saw the same file with no write since.
inline bool SecondWalk(NameIndex &index, int which, PagedFile *file) {
  const bool again = index.lastWalkFile[which] == file && index.lastWalkStamp[which] == file->writeCalls;
  index.lastWalkFile[which] = file;
  index.lastWalkStamp[which] = file->writeCalls;
  return again;
}

// ---------------------------------------------------------------- variables

template <class G>
CDFstatus VdrHead(OpenCDF *cdf, bool zVar, std::int64_t *head) {
  return zVar ? ReadOffset<G, Kind::GDR, SEL_GDR_ZVDR_HEAD>(cdf, GdrOf<G>(cdf), false, head)
              : ReadOffset<G, Kind::GDR, SEL_GDR_RVDR_HEAD>(cdf, GdrOf<G>(cdf), false, head);
}

// Walks a chain of kind K for a number: from `start`, up to `count` records, wrapping
// at the end of the chain to `head`. A chain that does not hold the number its count
// promises is damaged.
template <class G, Kind K, long NumSel, long NextSel>
CDFstatus WalkNumbers(OpenCDF *cdf, bool zVar, std::int32_t number, std::int64_t head, std::int64_t start,
                      std::int32_t count, std::int64_t *found) {
  if (!CountFitsFile<G>(cdf, K, count)) return G::kCorrupted;
  std::int64_t offset = start;
  for (std::int32_t i = 0; i < count; ++i) {
    if (offset <= 0) return G::kCorrupted;
    std::int32_t num = -1;
    typename G::Offset next = 0;
    if (CDFstatus s = ReadRec<G, K>(cdf, offset, zVar, at<NumSel>(&num), at<NextSel>(&next)); s != CDF_OK) return s;
    if (num == number) {
      if (found) *found = offset;
      return CDF_OK;
    }
    offset = next != 0 ? next : head;
  }
  return G::kCorrupted;
}

template <class G>
CDFstatus FindVarByNumberOf(OpenCDF *cdf, std::int32_t number, bool zVar, std::int64_t *vdrOffset) {
  using T = Twins<G>;
  if (number < 0) return BAD_VAR_NUM;
  std::int64_t head = 0;
  if (CDFstatus s = VdrHead<G>(cdf, zVar, &head); s != CDF_OK) return s;
  const std::int32_t count = zVar ? cdf->zVarCount : cdf->rVarCount;
  if (number >= count) return NO_SUCH_VAR;
  std::int64_t start = head;
  if (cdf->zMode == ZMODE_OFF) {
    const std::int32_t cur = zVar ? cdf->curZvarNum : cdf->curRvarNum;
    const std::int64_t curVdr = zVar ? T::CurZvarVdr(*cdf) : T::CurRvarVdr(*cdf);
    if (cur != -1 && cur <= number && curVdr > 0) start = curVdr;
  } else if (cdf->curZvarNum != -1) {
    const bool curIsZ = cdf->curZvarNum >= cdf->rVarCount;
    const std::int32_t inList = curIsZ ? cdf->curZvarNum - cdf->rVarCount : cdf->curZvarNum;
    if (curIsZ == zVar && inList <= number && T::CurZvarVdr(*cdf) > 0) start = T::CurZvarVdr(*cdf);
  }
  return WalkNumbers<G, Kind::VDR, SEL_VDR_NUM, SEL_VDR_NEXT_VDR>(cdf, zVar, number, head, start, count, vdrOffset);
}

// Walks one chain of descriptors of kind K for a name: from `start`, up to `count`
// records, wrapping at the end of the chain to `head`; *found 0 when none matches.
template <class G, Kind K, long NameSel, long NextSel>
CDFstatus WalkNames(OpenCDF *cdf, bool zVar, const char *name, std::int64_t head, std::int64_t start,
                    std::int32_t count, std::int64_t *found) {
  std::int64_t offset = start;
  for (std::int32_t i = 0; i < count; ++i) {
    if (offset <= 0) return G::kCorrupted;
    char text[G::kNameLength + 1];
    typename G::Offset next = 0;
    if (CDFstatus s = ReadRec<G, K>(cdf, offset, zVar, at<NameSel>(text), at<NextSel>(&next)); s != CDF_OK) return s;
    if (strcmpITB(text, name) == 0) {
      *found = offset;
      return CDF_OK;
    }
    offset = next != 0 ? next : head;
  }
  *found = 0;
  return CDF_OK;
}

// Looks a name up in one chain (`which` as in UsableChain), through the index when it
// can answer exactly as the walk.
template <class G, Kind K, long NameSel, long NextSel>
CDFstatus FindInChain(OpenCDF *cdf, int which, bool zVar, const char *name, std::int64_t head, std::int64_t start,
                      std::int32_t count, std::int64_t *found) {
  if (!CountFitsFile<G>(cdf, K, count)) return G::kCorrupted;
  NameIndex *index = IndexOf(cdf);
  if (!index) return WalkNames<G, K, NameSel, NextSel>(cdf, zVar, name, head, start, count, found);
  try {
    NameChain *chain = UsableChain(*index, which, head, count, start);
    if (!chain && SecondWalk(*index, which, cdf->workFile)) {
      BuildChain(*index, which, head, count, [&](std::int64_t offset, std::string *text, std::int64_t *next) {
        char buffer[G::kNameLength + 1];
        typename G::Offset link = 0;
        const CDFstatus s = ReadRec<G, K>(cdf, offset, zVar, at<NameSel>(buffer), at<NextSel>(&link));
        *text = NameKey(buffer);
        *next = link;
        return s;
      });
      chain = UsableChain(*index, which, head, count, start);
    }
    if (chain) {
      const auto hit = chain->byName.find(NameKey(name));
      *found = hit == chain->byName.end() ? 0 : hit->second;
      return CDF_OK;
    }
  } catch (const std::bad_alloc &) {
    InvalidateNameIndex(cdf);  // short of memory: the walk answers
  }
  return WalkNames<G, K, NameSel, NextSel>(cdf, zVar, name, head, start, count, found);
}

// The chains of the name index.
constexpr int kRvarChain = 0, kZvarChain = 1, kAttrChain = 2;

template <class G>
CDFstatus FindInVarChain(OpenCDF *cdf, bool zVar, const char *name, std::int64_t head, std::int64_t start,
                         std::int32_t count, std::int64_t *found) {
  return FindInChain<G, Kind::VDR, SEL_VDR_NAME, SEL_VDR_NEXT_VDR>(cdf, zVar ? kZvarChain : kRvarChain, zVar, name,
                                                                   head, start, count, found);
}

// Create appended the VDR at `offset` named `name` to a variable chain (the counts
// already raised). When the index described the file just before that create (stamp
// `stampBefore`), the new name joins its chain and the index stays current; otherwise
// the chain is built afresh from the file, so that creating variables one after
// another never walks the whole chain again.
template <class G>
void NoteVarAppendedOf(OpenCDF *cdf, bool zVar, const char *name, std::int64_t offset, std::int64_t stampBefore) {
  PagedFile *file = cdf->workFile;
  if (!file) return;
  if (!cdf->nameIndex) {
    cdf->nameIndex.reset(new (std::nothrow) NameIndex);
    if (!cdf->nameIndex) return;
  }
  NameIndex &index = *cdf->nameIndex;
  const int which = zVar ? kZvarChain : kRvarChain;
  NameChain &chain = zVar ? index.zVars : index.rVars;
  const std::int32_t count = zVar ? cdf->zVarCount : cdf->rVarCount;
  const bool current = index.file == file && index.writeStamp == stampBefore && chain.valid &&
                       chain.count == count - 1 && (count == 1 || chain.head != 0);
  if (current) {
    try {
      if (chain.byName.emplace(NameKey(name), offset).second && chain.members.insert(offset).second) {
        if (count == 1) chain.head = offset;
        chain.count = count;
        index.writeStamp = file->writeCalls;
        return;
      }
    } catch (const std::bad_alloc &) {
    }
  }
  // Every chain goes, the entry chain too: the stamp taken below vouches for the whole
  // index, and an entry rewritten since the entry chain was built may have moved.
  index.rVars = NameChain{};
  index.zVars = NameChain{};
  index.attrs = NameChain{};
  index.entryLists.clear();
  index.file = file;
  index.writeStamp = file->writeCalls;
  std::int64_t head = 0;
  if (VdrHead<G>(cdf, zVar, &head) != CDF_OK) return;
  BuildChain(index, which, head, count, [&](std::int64_t at_, std::string *text, std::int64_t *next) {
    char buffer[G::kNameLength + 1];
    typename G::Offset link = 0;
    const CDFstatus s = ReadRec<G, Kind::VDR>(cdf, at_, zVar, at<SEL_VDR_NAME>(buffer), at<SEL_VDR_NEXT_VDR>(&link));
    *text = NameKey(buffer);
    *next = link;
    return s;
  });
  // The build read only; the stamp is unchanged.
}

template <class G>
CDFstatus FindVarByNameOf(OpenCDF *cdf, const char *name, std::int64_t *vdrOffset, int *isZ) {
  using T = Twins<G>;
  std::int64_t head = 0, found = 0;
  if (CDFstatus s = VdrHead<G>(cdf, false, &head); s != CDF_OK) return s;
  if (cdf->rVarCount > 0) {
    const std::int64_t start = cdf->curRvarNum != -1 && T::CurRvarVdr(*cdf) > 0 ? T::CurRvarVdr(*cdf) : head;
    if (CDFstatus s = FindInVarChain<G>(cdf, false, name, head, start, cdf->rVarCount, &found); s != CDF_OK) return s;
    if (found != 0) {
      if (vdrOffset) *vdrOffset = found;
      if (isZ) *isZ = 0;
      return CDF_OK;
    }
  }
  if (CDFstatus s = VdrHead<G>(cdf, true, &head); s != CDF_OK) return s;
  if (cdf->zVarCount <= 0) return NO_SUCH_VAR;
  if (CDFstatus s = FindInVarChain<G>(cdf, true, name, head, head, cdf->zVarCount, &found); s != CDF_OK) return s;
  if (found == 0) return NO_SUCH_VAR;
  if (vdrOffset) *vdrOffset = found;
  if (isZ) *isZ = 1;
  return CDF_OK;
}

// The current variable's list and number in it (InitCurrentVar, LocateCurrentVar).
inline CDFstatus CurrentVarNumber(const OpenCDF *cdf, int zVar, std::int32_t *listNum, bool *isZ) {
  if (cdf->zMode == ZMODE_OFF) {
    *listNum = zVar ? cdf->curZvarNum : cdf->curRvarNum;
    *isZ = zVar != 0;
    return *listNum < 0 ? NO_VAR_SELECTED : CDF_OK;
  }
  int z = 0;
  if (CDFstatus s = VarIdentity(cdf, cdf->curZvarNum, zVar, listNum, &z, nullptr); s != CDF_OK)
    return cdf->curZvarNum < 0 ? NO_VAR_SELECTED : s;
  *isZ = z != 0;
  return CDF_OK;
}

template <class G>
CDFstatus InitCurrentVarOf(OpenCDF *cdf, int zVar, Var **var) {
  std::int32_t number = -1;
  bool isZ = false;
  if (CDFstatus s = CurrentVarNumber(cdf, zVar, &number, &isZ); s != CDF_OK) return s;
  return InitVarOf<G>(cdf, number, isZ, var);
}

template <class G>
CDFstatus LocateCurrentVarOf(OpenCDF *cdf, int zVar, std::int64_t *vdrOffset, int *isZOut, Var **var) {
  using T = Twins<G>;
  std::int32_t number = -1;
  bool isZ = false;
  if (CDFstatus s = CurrentVarNumber(cdf, zVar, &number, &isZ); s != CDF_OK) return s;
  std::int64_t offset = 0;
  if (CDFstatus s = FindVarByNumberOf<G>(cdf, number, isZ, &offset); s != CDF_OK) return s;
  if (cdf->zMode != ZMODE_OFF || zVar) T::SetCurZvarVdr(*cdf, offset);
  else T::SetCurRvarVdr(*cdf, offset);
  if (vdrOffset) *vdrOffset = offset;
  if (isZOut) *isZOut = isZ ? 1 : 0;
  if (var) *var = BuiltVar(cdf, isZ, number);
  return CDF_OK;
}

// ---------------------------------------------------------------- attributes

template <class G>
CDFstatus AttrHeadAndCount(OpenCDF *cdf, std::int64_t *head, std::int32_t *count) {
  typename G::Offset h = 0;
  const CDFstatus s =
      ReadRec<G, Kind::GDR>(cdf, GdrOf<G>(cdf), false, at<SEL_GDR_NUM_ATTRS>(count), at<SEL_GDR_ADR_HEAD>(&h));
  if (s == CDF_OK) *head = h;
  return s;
}

// The attribute walk's starting ADR: the current attribute, else the head.
template <class G>
std::int64_t AttrStart(const OpenCDF *cdf, std::int64_t head) {
  const std::int64_t cur = Twins<G>::CurAttrAdr(*cdf);
  return cur > 0 ? cur : head;
}

template <class G>
CDFstatus FindAttrByNameOf(OpenCDF *cdf, const char *name, std::int64_t *adrOffset) {
  bool readOnly = false;
  if (CDFstatus s = ReadOnlyMode(cdf, &readOnly); s != CDF_OK) return s;
  if (readOnly) {
    std::int32_t count = 0;
    if (CDFstatus s = AttrCount<G>(cdf, &count); s != CDF_OK) return s;
    auto *copies = CachedAttrs<G>(cdf);
    if (count <= 0 || !copies) return NO_SUCH_ATTR;
    for (std::size_t i = 0; i < copies->attrs.size(); ++i)
      if (strcmpITB(copies->attrs[i].adr.name, name) == 0) {
        cdf->workFile->metadata.curAttrIndex = static_cast<std::int32_t>(i);
        if (adrOffset) *adrOffset = kCachedRecordOffset;
        return CDF_OK;
      }
    return NO_SUCH_ATTR;
  }
  std::int64_t head = 0, found = 0;
  std::int32_t count = 0;
  if (CDFstatus s = AttrHeadAndCount<G>(cdf, &head, &count); s != CDF_OK) return s;
  if (count <= 0) return NO_SUCH_ATTR;
  if (CDFstatus s = FindInChain<G, Kind::ADR, SEL_ADR_NAME, SEL_ADR_NEXT_ADR>(
          cdf, kAttrChain, false, name, head, AttrStart<G>(cdf, head), count, &found);
      s != CDF_OK)
    return s;
  if (found == 0) return NO_SUCH_ATTR;
  if (adrOffset) *adrOffset = found;
  return CDF_OK;
}

template <class G>
CDFstatus FindAttrByNumberOf(OpenCDF *cdf, std::int32_t number, std::int64_t *adrOffset) {
  if (number < 0) return BAD_ATTR_NUM;
  bool readOnly = false;
  if (CDFstatus s = ReadOnlyMode(cdf, &readOnly); s != CDF_OK) return s;
  if (readOnly) {
    std::int32_t count = 0;
    if (CDFstatus s = AttrCount<G>(cdf, &count); s != CDF_OK) return s;
    if (number >= count) return NO_SUCH_ATTR;
    cdf->workFile->metadata.curAttrIndex = number;
    if (adrOffset) *adrOffset = kCachedRecordOffset;
    return CDF_OK;
  }
  std::int64_t head = 0;
  std::int32_t count = 0;
  if (CDFstatus s = AttrHeadAndCount<G>(cdf, &head, &count); s != CDF_OK) return s;
  if (number >= count) return NO_SUCH_ATTR;
  return WalkNumbers<G, Kind::ADR, SEL_ADR_NUM, SEL_ADR_NEXT_ADR>(cdf, false, number, head, AttrStart<G>(cdf, head),
                                                                 count, adrOffset);
}

template <class G>
CDFstatus FindLastAttrOf(OpenCDF *cdf, std::int64_t *adrOffset) {
  bool readOnly = false;
  if (CDFstatus s = ReadOnlyMode(cdf, &readOnly); s != CDF_OK) return s;
  if (readOnly) {
    std::int32_t count = 0;
    if (CDFstatus s = AttrCount<G>(cdf, &count); s != CDF_OK) return s;
    cdf->workFile->metadata.curAttrIndex = count - 1;
    *adrOffset = kCachedRecordOffset;
    return CDF_OK;
  }
  std::int64_t head = 0;
  std::int32_t count = 0;
  if (CDFstatus s = AttrHeadAndCount<G>(cdf, &head, &count); s != CDF_OK) return s;
  if (count <= 0) {
    *adrOffset = 0;
    return CDF_OK;
  }
  if (!CountFitsFile<G>(cdf, Kind::ADR, count)) return G::kCorrupted;
  std::int64_t offset = head;
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    if (offset <= 0) return G::kCorrupted;
    if (CDFstatus s = ReadOffset<G, Kind::ADR, SEL_ADR_NEXT_ADR>(cdf, offset, false, &offset); s != CDF_OK) return s;
  }
  // An appender writes its link here: never an offset inside the file's header.
  if (offset <= 0) return G::kCorrupted;
  *adrOffset = offset;
  return CDF_OK;
}

// ---------------------------------------------------------------- entries

// The entry count and the head of one entry list of an ADR.
template <class G>
CDFstatus EntryListOf(OpenCDF *cdf, std::int64_t adr, bool zEntry, std::int32_t *count, std::int64_t *head) {
  typename G::Offset h = 0;
  const CDFstatus s =
      zEntry ? ReadRec<G, Kind::ADR>(cdf, adr, false, at<SEL_ADR_NUM_Z_ENTRIES>(count), at<SEL_ADR_Z_EDR_HEAD>(&h))
             : ReadRec<G, Kind::ADR>(cdf, adr, false, at<SEL_ADR_NUM_GR_ENTRIES>(count), at<SEL_ADR_GR_EDR_HEAD>(&h));
  if (s == CDF_OK) *head = h;
  return s;
}

// One step of an entry list's walk: the number and the next link of the AEDR at `offset`.
template <class G>
CDFstatus EntryStep(OpenCDF *cdf, std::int64_t offset, std::int32_t *num, std::int64_t *next) {
  typename G::Offset link = 0;
  const CDFstatus s = ReadRec<G, Kind::AEDR>(cdf, offset, false, at<SEL_AEDR_NUM>(num), at<SEL_AEDR_NEXT_AEDR>(&link));
  *next = link;
  return s;
}

// Builds `chain` from a walk of the list of `count` entries at `head`. A list that is
// not sound (see EntryChain) leaves it failed: the walks answer, with their statuses.
// May throw std::bad_alloc.
template <class G>
void BuildEntryChain(OpenCDF *cdf, EntryChain &chain, std::int64_t head, std::int32_t count) {
  chain.nodes.clear();
  chain.byNumber.clear();
  chain.valid = false;
  chain.failed = true;
  chain.head = head;
  chain.count = count;
  chain.tail = 0;
  std::int64_t offset = head, prev = 0;
  bool sound = true;
  for (std::int32_t i = 0; i < count && sound; ++i) {
    std::int32_t num = -1;
    std::int64_t next = 0;
    sound = offset > 0 && EntryStep<G>(cdf, offset, &num, &next) == CDF_OK &&
            chain.nodes.emplace(offset, EntryNode{num, prev, next}).second && chain.byNumber.emplace(num, offset).second;
    prev = offset;
    offset = next;
  }
  if (!sound || offset != 0) {
    chain.nodes.clear();
    chain.byNumber.clear();
    return;
  }
  chain.tail = prev;
  chain.valid = true;
  chain.failed = false;
}

// The entry chain of the list of `count` entries at `head` (the ADR at `adr`, gr or z)
// when it can answer for the walks; a list walked again with no change since that the
// chain missed is built here. Null: the caller walks.
template <class G>
EntryChain *UsableEntryChain(OpenCDF *cdf, std::int64_t adr, bool zEntry, std::int64_t head, std::int32_t count) {
  NameIndex *index = IndexOf(cdf);
  if (!index) return nullptr;
  try {
    EntryChain &chain = index->entryLists[EntryListKey(adr, zEntry)];
    if ((chain.valid || chain.failed) && (chain.head != head || chain.count != count)) chain = EntryChain{};
    if (!chain.valid && !chain.failed && chain.walked) BuildEntryChain<G>(cdf, chain, head, count);
    chain.walked = true;
    return chain.valid ? &chain : nullptr;
  } catch (const std::bad_alloc &) {
    index->entryLists.clear();  // short of memory: the walks answer
    return nullptr;
  }
}

template <class G>
CDFstatus FindEntryByNumberOf(OpenCDF *cdf, std::int64_t adr, bool zEntry, std::int32_t number,
                              std::int64_t *aedrOffset) {
  std::int32_t count = 0;
  std::int64_t head = 0;
  if (CDFstatus s = EntryListOf<G>(cdf, adr, zEntry, &count, &head); s != CDF_OK) return s;
  bool readOnly = false;
  if (CDFstatus s = ReadOnlyMode(cdf, &readOnly); s != CDF_OK) return s;
  if (readOnly) {
    auto *attr = CurrentCachedAttr<G>(cdf);
    if (!attr) return NO_ATTR_SELECTED;
    const std::int32_t highest = zEntry ? attr->adr.maxZEntry : attr->adr.maxGrEntry;
    const auto &list = zEntry ? attr->zEntries : attr->grEntries;
    if (number < 0 || number > highest || list.find(number) == list.end()) return NO_SUCH_ENTRY;
    cdf->workFile->metadata.curEntryIsZ = zEntry ? 1 : 0;
    cdf->workFile->metadata.curEntryIndex = number;
    if (aedrOffset) *aedrOffset = kCachedRecordOffset;
    return CDF_OK;
  }
  if (count <= 0) return NO_SUCH_ENTRY;
  if (!CountFitsFile<G>(cdf, Kind::AEDR, count)) return G::kCorrupted;
  // The chain holds the first descriptor of each number among the `count` the list
  // promises, so it answers as the walk below does.
  if (EntryChain *chain = UsableEntryChain<G>(cdf, adr, zEntry, head, count)) {
    const auto found = chain->byNumber.find(number);
    if (found == chain->byNumber.end()) return NO_SUCH_ENTRY;
    if (aedrOffset) *aedrOffset = found->second;
    return CDF_OK;
  }
  std::int64_t offset = head;
  for (std::int32_t i = 0; i < count; ++i) {
    if (offset <= 0) return G::kCorrupted;  // the list ends before its count
    std::int32_t num = -1;
    std::int64_t next = 0;
    if (CDFstatus s = EntryStep<G>(cdf, offset, &num, &next); s != CDF_OK) return s;
    if (num == number) {
      if (aedrOffset) *aedrOffset = offset;
      return CDF_OK;
    }
    offset = next;
  }
  return NO_SUCH_ENTRY;
}

template <class G>
CDFstatus FindLastEntryOf(OpenCDF *cdf, std::int64_t adr, bool zEntry, std::int64_t *aedrOffset) {
  bool readOnly = false;
  if (CDFstatus s = ReadOnlyMode(cdf, &readOnly); s != CDF_OK) return s;
  if (readOnly) {
    auto *attr = CurrentCachedAttr<G>(cdf);
    if (!attr) return NO_ATTR_SELECTED;
    cdf->workFile->metadata.curEntryIsZ = zEntry ? 1 : 0;
    cdf->workFile->metadata.curEntryIndex = zEntry ? attr->adr.maxZEntry : attr->adr.maxGrEntry;
    *aedrOffset = kCachedRecordOffset;
    return CDF_OK;
  }
  std::int32_t count = 0;
  std::int64_t head = 0;
  if (CDFstatus s = EntryListOf<G>(cdf, adr, zEntry, &count, &head); s != CDF_OK) return s;
  if (head == 0) {
    *aedrOffset = 0;
    return CDF_OK;
  }
  if (count <= 0 || head < 0) return G::kCorrupted;  // a head without entries
  if (!CountFitsFile<G>(cdf, Kind::AEDR, count)) return G::kCorrupted;
  if (EntryChain *chain = UsableEntryChain<G>(cdf, adr, zEntry, head, count)) {
    *aedrOffset = chain->tail;
    return CDF_OK;
  }
  std::int64_t offset = head;
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    if (CDFstatus s = ReadOffset<G, Kind::AEDR, SEL_AEDR_NEXT_AEDR>(cdf, offset, false, &offset); s != CDF_OK)
      return s;
    if (offset <= 0) return G::kCorrupted;
  }
  *aedrOffset = offset;
  return CDF_OK;
}

template <class G>
CDFstatus FindPrevEntryOf(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr, bool zEntry, std::int64_t *prevOffset) {
  std::int32_t count = 0;
  std::int64_t head = 0;
  if (CDFstatus s = EntryListOf<G>(cdf, adr, zEntry, &count, &head); s != CDF_OK) return s;
  if (aedr == head) {
    *prevOffset = 0;
    return CDF_OK;
  }
  if (count <= 0 || !CountFitsFile<G>(cdf, Kind::AEDR, count)) return G::kCorrupted;
  // On a sound list only members are linked to, and only the head has no predecessor.
  if (aedr > 0)
    if (EntryChain *chain = UsableEntryChain<G>(cdf, adr, zEntry, head, count)) {
      const auto node = chain->nodes.find(aedr);
      if (node == chain->nodes.end()) return G::kCorrupted;
      *prevOffset = node->second.prev;
      return CDF_OK;
    }
  std::int64_t offset = head;
  for (std::int32_t i = 0; i < count; ++i) {
    if (offset <= 0) return G::kCorrupted;
    std::int64_t next = 0;
    if (CDFstatus s = ReadOffset<G, Kind::AEDR, SEL_AEDR_NEXT_AEDR>(cdf, offset, false, &next); s != CDF_OK) return s;
    if (next == aedr) {
      *prevOffset = offset;
      return CDF_OK;
    }
    offset = next;
  }
  return G::kCorrupted;
}

// ---------------------------------------------------------------- entry selection

// Clears the cache's current entry when the CDF has a work file.
inline void ForgetCachedEntry(OpenCDF *cdf) {
  if (cdf->workFile) cdf->workFile->metadata.curEntryIndex = -1;
}

// The current attribute's scope and number: from its cached copy in read-only mode.
template <class G>
CDFstatus CurrentAttrScope(OpenCDF *cdf, bool readOnly, std::int32_t *scope, std::int32_t *number) {
  if (readOnly) {
    auto *attr = CurrentCachedAttr<G>(cdf);
    if (!attr) return NO_ATTR_SELECTED;
    *scope = attr->adr.scope;
    *number = cdf->workFile->metadata.curAttrIndex;
    return CDF_OK;
  }
  return ReadRec<G, Kind::ADR>(cdf, Twins<G>::CurAttrAdr(*cdf), false, at<SEL_ADR_SCOPE>(scope),
                               at<SEL_ADR_NUM>(number));
}

inline bool GlobalScope(std::int32_t scope) { return scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED; }
inline bool VariableScope(std::int32_t scope) { return scope == VARIABLE_SCOPE || scope == VARIABLE_SCOPE_ASSUMED; }

// One entry slot of the current selection: number and AEDR offset of gr or z.
template <class G>
struct EntrySlot {
  bool z;
  void Set(OpenCDF *cdf, std::int32_t number, std::int64_t offset) const {
    if (z) {
      cdf->curZEntryNum = number;
      Twins<G>::SetCurZEntryAedr(*cdf, offset);
    } else {
      cdf->curGrEntryNum = number;
      Twins<G>::SetCurGrEntryAedr(*cdf, offset);
    }
    if (offset == -1) ForgetCachedEntry(cdf);
  }
  std::int64_t Offset(const OpenCDF *cdf) const {
    return z ? Twins<G>::CurZEntryAedr(*cdf) : Twins<G>::CurGrEntryAedr(*cdf);
  }
};

// The shortcut of sequential selection: the entry after the current one, when it is
// the wanted entry of the current attribute. *taken tells whether it applied.
template <class G>
CDFstatus NextEntryShortcut(OpenCDF *cdf, std::int64_t current, std::int32_t attrNum, std::int32_t wanted,
                            std::int64_t *next, bool *taken) {
  *taken = false;
  std::int32_t owner = -1;
  typename G::Offset link = 0;
  CDFstatus merged = CDF_OK;
  if (!sX(ReadRec<G, Kind::AEDR>(cdf, current, false, at<SEL_AEDR_ATTR_NUM>(&owner), at<SEL_AEDR_NEXT_AEDR>(&link)),
          &merged))
    return merged;
  if (owner != attrNum || link <= 0) return merged;
  std::int32_t num = -1;
  if (!sX(ReadRec<G, Kind::AEDR>(cdf, link, false, at<SEL_AEDR_NUM>(&num)), &merged)) return merged;
  if (num == wanted) {
    *next = link;
    *taken = true;
  }
  return merged;
}

// Selects entry `number` (`inList` within list zList) into `slot`.
template <class G>
CDFstatus SelectEntry(OpenCDF *cdf, EntrySlot<G> slot, bool shortcut, bool readOnly, std::int32_t attrNum,
                      std::int32_t number, bool zList, std::int32_t inList) {
  CDFstatus merged = CDF_OK;
  const std::int64_t current = slot.Offset(cdf);
  if (shortcut && !readOnly && cdf->fixOffsetsPending == 0 && current > 0) {
    std::int64_t next = 0;
    bool taken = false;
    if (!sX(NextEntryShortcut<G>(cdf, current, attrNum, inList, &next, &taken), &merged)) return merged;
    if (taken) {
      slot.Set(cdf, number, next);
      return merged;
    }
  }
  std::int64_t offset = -1;
  const CDFstatus s = FindEntryByNumberOf<G>(cdf, Twins<G>::CurAttrAdr(*cdf), zList, inList, &offset);
  if (s == NO_SUCH_ENTRY) {
    slot.Set(cdf, number, -1);
    return merged;
  }
  if (!sX(s, &merged)) return merged;
  slot.Set(cdf, number, offset);
  return merged;
}

// Selects a gEntry/rEntry (zSlot false) or a zEntry (zSlot true). An attribute that
// cannot hold such an entry (a variable-scope attribute's gr slot in zMode 1 and 2, a
// global attribute's zEntries) gets the number selected without a record.
template <class G>
CDFstatus SetCurEntryOf(OpenCDF *cdf, bool zSlot, bool shortcut, std::int32_t number) {
  const EntrySlot<G> slot{zSlot};
  if (number == -1 || Twins<G>::CurAttrAdr(*cdf) == -1) {
    slot.Set(cdf, number, -1);
    return CDF_OK;
  }
  bool readOnly = false;
  if (CDFstatus s = ReadOnlyMode(cdf, &readOnly); s != CDF_OK) return s;
  std::int32_t scope = 0, attrNum = -1;
  if (CDFstatus s = CurrentAttrScope<G>(cdf, readOnly, &scope, &attrNum); s != CDF_OK) return s;
  const bool noSuchList = zSlot ? GlobalScope(scope) : VariableScope(scope) && cdf->zMode != ZMODE_OFF;
  if (noSuchList) {
    slot.Set(cdf, number, -1);
    return CDF_OK;
  }
  bool zList = zSlot;
  std::int32_t inList = number;
  bool sameList = true;  // the previous selection lies in the list searched now
  if (zSlot && cdf->zMode != ZMODE_OFF) {
    zList = number >= cdf->rVarCount;
    inList = zList ? number - cdf->rVarCount : number;
    sameList = cdf->curZEntryNum >= 0 && (cdf->curZEntryNum >= cdf->rVarCount) == zList;
  }
  return SelectEntry<G>(cdf, slot, shortcut && sameList, readOnly, attrNum, number, zList, inList);
}

template <class G>
CDFstatus CheckEntryOpOf(OpenCDF *cdf, std::int32_t entryKind) {
  const std::int64_t adr = Twins<G>::CurAttrAdr(*cdf);
  if (adr == -1) return NO_ATTR_SELECTED;
  std::int32_t scope = 0;
  const CDFstatus s = ReadRec<G, Kind::ADR>(cdf, adr, false, at<SEL_ADR_SCOPE>(&scope));
  if (IsError(s)) {
    Generation<G>::Abort(cdf);
    return s;
  }
  if (GlobalScope(scope)) return entryKind == ENTRY_KIND_GENTRY ? CDF_OK : ILLEGAL_FOR_SCOPE;
  if (entryKind == ENTRY_KIND_GENTRY) return ILLEGAL_FOR_SCOPE;
  if (entryKind == ENTRY_KIND_RENTRY && cdf->zMode != ZMODE_OFF) return ILLEGAL_IN_zMODE;
  return CDF_OK;
}

// ---------------------------------------------------------------- emptiness checks

// Walks both variable chains for `count` VDRs each; `hit` reads what it needs of one
// VDR and says whether it stops the walk.
template <class G, class Hit>
CDFstatus WalkAllVdrs(OpenCDF *cdf, int *none, Hit hit) {
  for (const bool zVar : {false, true}) {
    std::int64_t offset = 0;
    if (CDFstatus s = VdrHead<G>(cdf, zVar, &offset); s != CDF_OK) return s;
    const std::int32_t count = zVar ? cdf->zVarCount : cdf->rVarCount;
    if (!CountFitsFile<G>(cdf, Kind::VDR, count)) return G::kCorrupted;
    for (std::int32_t i = 0; i < count; ++i) {
      if (offset <= 0) return G::kCorrupted;
      bool stop = false;
      typename G::Offset next = 0;
      if (CDFstatus s = hit(offset, zVar, &stop, &next); s != CDF_OK) return s;
      if (stop) {
        *none = 0;
        return CDF_OK;
      }
      offset = next;
    }
  }
  *none = 1;
  return CDF_OK;
}

template <class G>
CDFstatus VerifyNoRecordsWrittenOf(OpenCDF *cdf, int *none) {
  return WalkAllVdrs<G>(cdf, none, [&](std::int64_t offset, bool zVar, bool *stop, typename G::Offset *next) {
    std::int32_t maxRec = -1;
    const CDFstatus s = ReadRec<G, Kind::VDR>(cdf, offset, zVar, at<SEL_VDR_MAX_REC>(&maxRec), at<SEL_VDR_NEXT_VDR>(next));
    *stop = maxRec >= 0;
    return s;
  });
}

template <class G>
CDFstatus VerifyNoPadsSpecifiedOf(OpenCDF *cdf, int *none) {
  return WalkAllVdrs<G>(cdf, none, [&](std::int64_t offset, bool zVar, bool *stop, typename G::Offset *next) {
    std::int32_t flags = 0;
    const CDFstatus s = ReadRec<G, Kind::VDR>(cdf, offset, zVar, at<SEL_VDR_FLAGS>(&flags), at<SEL_VDR_NEXT_VDR>(next));
    *stop = (flags & VDR_FLAG_PAD_VALUE) != 0;
    return s;
  });
}

template <class G>
CDFstatus VerifyNoEntriesWrittenOf(OpenCDF *cdf, int *none) {
  bool readOnly = false;
  if (CDFstatus s = ReadOnlyMode(cdf, &readOnly); s != CDF_OK) return s;
  if (readOnly) {
    // The ADR readers answer from the cache's current attribute: look at the copies.
    std::int32_t count = 0;
    if (CDFstatus s = AttrCount<G>(cdf, &count); s != CDF_OK) return s;
    if (auto *copies = CachedAttrs<G>(cdf))
      for (const auto &attr : copies->attrs)
        if (attr.adr.numGrEntries > 0 || attr.adr.numZEntries > 0) {
          *none = 0;
          return CDF_OK;
        }
    *none = 1;
    return CDF_OK;
  }
  std::int64_t offset = 0;
  std::int32_t count = 0;
  if (CDFstatus s = AttrHeadAndCount<G>(cdf, &offset, &count); s != CDF_OK) return s;
  if (!CountFitsFile<G>(cdf, Kind::ADR, count)) return G::kCorrupted;
  for (std::int32_t i = 0; i < count; ++i) {
    if (offset <= 0) return G::kCorrupted;
    std::int32_t gr = 0, z = 0;
    typename G::Offset next = 0;
    if (CDFstatus s = ReadRec<G, Kind::ADR>(cdf, offset, false, at<SEL_ADR_NUM_GR_ENTRIES>(&gr),
                                            at<SEL_ADR_NUM_Z_ENTRIES>(&z), at<SEL_ADR_NEXT_ADR>(&next));
        s != CDF_OK)
      return s;
    if (gr > 0 || z > 0) {
      *none = 0;
      return CDF_OK;
    }
    offset = next;
  }
  *none = 1;
  return CDF_OK;
}

}  // namespace cdf::vars
