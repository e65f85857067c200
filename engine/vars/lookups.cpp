// Lookups and current selections of the current generation, and the selection
// routines both generations share.
#include "engine/vars/lookups.h"

#include <map>
#include <new>

#include "engine/vars/lookups_impl.h"
#include "engine/vars/var_setup_impl.h"
#include "engine/records/entry_point_forms.h"

namespace cdf {

using G64 = rec::Gen64;

int CurrentVarMode(const OpenCDF *cdf, int zVar) {
  if (cdf->zMode == ZMODE_OFF) return zVar;
  return cdf->curZvarNum >= cdf->rVarCount ? 1 : 0;
}

CDFstatus VarIdentity(const OpenCDF *cdf, std::int32_t number, int zVar, std::int32_t *listNum, int *isZ,
                      Var **var) {
  std::int32_t n = number;
  bool z = zVar != 0;
  if (cdf->zMode == ZMODE_OFF) {
    if (number < 0 || number >= (z ? cdf->zVarCount : cdf->rVarCount)) return NO_SUCH_VAR;
  } else {
    if (number < 0) return NO_SUCH_VAR;
    if (number < cdf->rVarCount) {
      z = false;
    } else if (std::int64_t{number} < std::int64_t{cdf->rVarCount} + cdf->zVarCount) {
      z = true;
      n = number - cdf->rVarCount;
    } else {
      return NO_SUCH_VAR;
    }
  }
  if (listNum) *listNum = n;
  if (isZ) *isZ = z ? 1 : 0;
  if (var) *var = vars::BuiltVar(cdf, z, n);
  return CDF_OK;
}

void InitCURobjectsStates(OpenCDF *cdf) {
  cdf->curRvarNum = -1;
  cdf->curZvarNum = -1;
  cdf->curGrEntryNum = -1;
  cdf->curZEntryNum = -1;
  cdf->curAttrAdr32 = cdf->curGrEntryAedr32 = cdf->curZEntryAedr32 = -1;
  cdf->curAttrAdr64 = cdf->curGrEntryAedr64 = cdf->curZEntryAedr64 = -1;
  if (cdf->workFile) {
    cdf->workFile->metadata.curAttrIndex = -1;
    cdf->workFile->metadata.curEntryIndex = -1;
  }
  vars::ForEachVar(cdf, [](Var *var) {
    var->seqValueOffset32 = 0;
    var->seqValueOffset64 = 0;
    ResetHyperSelection(&var->hyperSel, var->dimCount, var->dimSizes);
    return CDF_OK;
  });
  ResetHyperSelection(&cdf->rVarsHyperSel, cdf->rVarsNumDims, cdf->rVarsDimSizes);
}

int strcmpITB(const char *a, const char *b) {
  std::size_t la = std::strlen(a), lb = std::strlen(b);
  while (la > 0 && a[la - 1] == ' ') --la;
  while (lb > 0 && b[lb - 1] == ' ') --lb;
  const std::size_t common = la < lb ? la : lb;
  for (std::size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
  if (la == lb) return 0;
  return la < lb ? -static_cast<int>(static_cast<unsigned char>(b[la])) : static_cast<unsigned char>(a[lb]);
}

void InvalidateNameIndex(OpenCDF *cdf) {
  if (cdf) cdf->nameIndex.reset();
}

void NameIndexRelease::operator()(NameIndex *index) const { delete index; }

std::string NameKey(const char *name) {
  std::size_t n = std::strlen(name);
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::string(name, n);
}

// ---- upkeep of the entry index ----

namespace {

// The index when it described the work file at write count `stampBefore` or later:
// every write since is the reporting operation's own. (A lookup inside the operation,
// after its first writes, may have rebuilt the index from the file as it stood then;
// the operations look their list up before they change it.)
NameIndex *IndexAsOf(OpenCDF *cdf, std::int64_t stampBefore) {
  NameIndex *index = cdf ? cdf->nameIndex.get() : nullptr;
  if (!index || !cdf->workFile || index->file != cdf->workFile || index->writeStamp < stampBefore ||
      index->writeStamp > cdf->workFile->writeCalls)
    return nullptr;
  return index;
}

// Applies `change` to the held chain of a list (a chain that cannot follow is
// dropped, to be built again) and stamps the index with the current write count.
template <class Change>
void KeepEntryChain(OpenCDF *cdf, std::int64_t adr, int zList, std::int64_t stampBefore, Change change) {
  NameIndex *index = IndexAsOf(cdf, stampBefore);
  if (!index) return;
  const auto found = index->entryLists.find(EntryListKey(adr, zList != 0));
  if (found != index->entryLists.end()) {
    EntryChain &chain = found->second;
    bool kept = false;
    if (chain.valid) {
      try {
        kept = change(chain);
      } catch (const std::bad_alloc &) {
        kept = false;
      }
    }
    if (!kept) index->entryLists.erase(found);
  }
  index->writeStamp = cdf->workFile->writeCalls;
}

}  // namespace

EntryCreateHold::EntryCreateHold(OpenCDF *cdf) : cdf_(cdf) {
  if (!cdf || !cdf->workFile) return;
  stampBefore_ = cdf->workFile->writeCalls;
  NameIndex *index = cdf->nameIndex.get();
  if (index && index->file == cdf->workFile && index->writeStamp == stampBefore_) {
    index->held = true;
    holding_ = true;
  }
}

EntryCreateHold::~EntryCreateHold() {
  if (holding_) InvalidateNameIndex(cdf_);  // the create did not finish
}

void EntryCreateHold::Appended(std::int64_t adr, int zList, std::int64_t last, std::int64_t offset,
                               std::int32_t number) {
  if (holding_) {
    holding_ = false;
    if (NameIndex *index = cdf_->nameIndex.get()) index->held = false;  // it followed the writes so far
  }
  KeepEntryChain(cdf_, adr, zList, stampBefore_, [&](EntryChain &chain) {
    // (A list that was empty has no chain: it is built when it is walked twice.)
    if (last <= 0 || chain.tail != last || offset <= 0) return false;
    if (chain.nodes.count(offset) != 0 || chain.byNumber.count(number) != 0) return false;
    chain.nodes.emplace(offset, EntryNode{number, chain.tail, 0});
    chain.byNumber.emplace(number, offset);
    chain.nodes[chain.tail].next = offset;
    chain.tail = offset;
    chain.count += 1;
    return true;
  });
}

void NoteEntryUnlinked(OpenCDF *cdf, std::int64_t adr, int zList, std::int64_t offset, std::int64_t stampBefore) {
  KeepEntryChain(cdf, adr, zList, stampBefore, [&](EntryChain &chain) {
    const auto node = chain.nodes.find(offset);
    if (node == chain.nodes.end() || chain.count <= 1) return false;  // an emptied list is not held
    const EntryNode gone = node->second;
    chain.nodes.erase(node);
    if (gone.prev != 0) chain.nodes[gone.prev].next = gone.next;
    else chain.head = gone.next;
    if (gone.next != 0) chain.nodes[gone.next].prev = gone.prev;
    else chain.tail = gone.prev;
    chain.byNumber.erase(gone.number);
    chain.count -= 1;
    return true;
  });
}

void NoteEntryMoved(OpenCDF *cdf, std::int64_t adr, int zList, std::int64_t from, std::int64_t to,
                    std::int64_t stampBefore) {
  KeepEntryChain(cdf, adr, zList, stampBefore, [&](EntryChain &chain) {
    const auto node = chain.nodes.find(from);
    if (node == chain.nodes.end()) return false;
    if (from == to) return true;
    if (to <= 0 || chain.nodes.count(to) != 0) return false;
    const EntryNode moved = node->second;
    chain.nodes.erase(node);
    chain.nodes.emplace(to, moved);
    if (moved.prev != 0) chain.nodes[moved.prev].next = to;
    else chain.head = to;
    if (moved.next != 0) chain.nodes[moved.next].prev = to;
    else chain.tail = to;
    chain.byNumber[moved.number] = to;
    return true;
  });
}

void NoteEntriesRenumbered(OpenCDF *cdf, std::int64_t adr, int zList, std::int32_t removed,
                           std::int64_t stampBefore) {
  KeepEntryChain(cdf, adr, zList, stampBefore, [&](EntryChain &chain) {
    if (chain.byNumber.count(removed) != 0) return false;
    std::map<std::int32_t, std::int64_t> renumbered;
    for (auto &[offset, node] : chain.nodes) {
      if (node.number > removed) node.number -= 1;
      renumbered.emplace(node.number, offset);
    }
    chain.byNumber.swap(renumbered);
    return true;
  });
}

// ---- current generation ----

CDFstatus LocateCurrentVar64(OpenCDF *cdf, int zVar, std::int64_t *vdrOffset, int *isZ, Var **var) {
  return vars::LocateCurrentVarOf<G64>(cdf, zVar, vdrOffset, isZ, var);
}

#define CDF_GEN Gen64
#define CDF_PICK(current, legacy) current
#include "engine/vars/lookup_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

CDF_LOOKUP_BODIES(rec::Gen64)

}  // namespace cdf
