// Record deletion for both generations. Every walk is bounded: chains by cycle
// detection, descents by the depth limit and by refusing an entry that names an
// ancestor. Sizes read from a block are checked against the records the entry says it
// holds before a byte of it is moved or freed, so a damaged block gives the corrupted
// status with nothing written.
#include "engine/vars/record_deletion.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/records/allocation.h"
#include "engine/records/big_endian.h"
#include "engine/records/free_space.h"
#include "engine/records/index_cache.h"
#include "engine/records/index_io.h"
#include "engine/records/entry_point_forms.h"
#include "engine/vars/record_search.h"
#include "engine/vars/values.h"
#include "engine/vars/values_impl.h"
#include "engine/state/var.h"

namespace cdf::rec {
namespace {

// Whether a block's offset or size can go to the generation's staging: a legacy
// file's come from 32-bit fields and are never negative.
template <class G>
bool FitsStage(std::int64_t v) {
  return G::kOffsetWidth == 8 || (v >= 0 && FitsOffset<G>(v));
}

template <class G>
using Vxr = typename G::VXR;

template <class G>
void SetSlot(Vxr<G> &v, int slot, std::int64_t first, std::int64_t last, std::int64_t offset) {
  v.firstRecs[slot] = static_cast<std::int32_t>(first);
  v.lastRecs[slot] = static_cast<std::int32_t>(last);
  v.offsets[slot] = static_cast<typename G::Offset>(offset);
}
template <class G>
void CopySlot(Vxr<G> &to, int toSlot, const Vxr<G> &from, int fromSlot) {
  SetSlot<G>(to, toSlot, from.firstRecs[fromSlot], from.lastRecs[fromSlot], from.offsets[fromSlot]);
}

// An index record whose counts the slots cannot hold is damaged (the reader already
// refuses counts above the array; a used count above the record's own is checked here).
template <class G>
CDFstatus ReadVxrFromFile(const FileCtx<G> &f, std::int64_t at, Vxr<G> *v) {
  if (CDFstatus s = DecodeVxr<G>(f, at, v); s != CDF_OK) return s;
  if (v->numEntries < 1 || v->numEntries > MAX_VXR_ENTRIES || v->numUsedEntries < 0 ||
      v->numUsedEntries > v->numEntries)
    return G::kCorrupted;
  return CDF_OK;
}

// Bytes of an index record image of generation G, at most.
template <class G>
constexpr std::int64_t kVxrMaxBytes = VxrBytes<G>(MAX_VXR_ENTRIES);

// Lays out the index record image `v` as PutVxr writes it (the fixed fields and the
// slots of its count) into `bytes`, their number into *length; false (nothing laid
// out) for counts PutVxr refuses.
template <class G>
bool EncodeVxr(const Vxr<G> &v, unsigned char *bytes, std::int64_t *length) {
  using P = Positions<G>;
  constexpr int W = G::kOffsetWidth;
  static_assert(P::kVxrArrays == 2 * W + 12, "size, type, next, count, used");
  const std::int32_t n = v.numEntries;
  if (n < 0 || n > MAX_VXR_ENTRIES || v.numUsedEntries < 0 || v.numUsedEntries > n || v.recordSize < VxrBytes<G>(n))
    return false;
  StoreBE<W>(bytes, v.recordSize);
  StoreBE<4>(bytes + W, v.recordType);
  StoreBE<W>(bytes + W + 4, v.nextVxr);
  StoreBE<4>(bytes + 2 * W + 4, n);
  StoreBE<4>(bytes + 2 * W + 8, v.numUsedEntries);
  unsigned char *arrays = bytes + P::kVxrArrays;
  for (std::int32_t i = 0; i < n; ++i) {
    StoreBE<4>(arrays + 4 * i, v.firstRecs[i]);
    StoreBE<4>(arrays + 4 * (n + i), v.lastRecs[i]);
    StoreBE<W>(arrays + 8 * n + W * i, v.offsets[i]);
  }
  *length = VxrBytes<G>(n);
  return true;
}

// Writes the index record image `v` at `at` as PutVxr does (the same checks, statuses
// and bytes), in one transfer.
template <class G>
CDFstatus WriteVxr(const FileCtx<G> &f, std::int64_t at, const Vxr<G> &v) {
  unsigned char bytes[kVxrMaxBytes<G>];
  std::int64_t length = 0;
  if (at < 0 || at > kMaxRecordOffset || !EncodeVxr<G>(v, bytes, &length)) return CDF_WRITE_ERROR;
  if (!f.rc.ops->seek(f.rc.file, at) || !f.rc.ops->write(f.rc.file, bytes, length)) return CDF_WRITE_ERROR;
  return CDF_OK;
}

// The index records one deletion has read, as it last left them. A range is deleted
// in many steps that each rewrite the same few records; they are kept here and written
// once at the end (and before anything else reads the index or frees one of them), so
// the file ends with exactly the bytes the steps would have written one by one.
template <class G>
struct VxrCache {
  struct Held {
    Vxr<G> image;
    bool dirty = false;
  };
  std::unordered_map<std::int64_t, Held> held;
  // The block of an entry whose removal frees its index record, freed by the step
  // before with the blocks ahead of it: the next step only removes the entry.
  // The index record itself may have been freed with them (as the step that empties
  // it would free it, written first as it then stands): vxrFreed.
  struct FreedAhead {
    std::int64_t block = 0, vxr = 0, vxrFreed = 0;
  } freedAhead;
};

// The work file and, during a deletion, its cache of index records (null: none).
template <class G>
struct Ctx : FileCtx<G> {
  VxrCache<G> *cache = nullptr;
  explicit Ctx(OpenCDF *c, VxrCache<G> *k = nullptr) : FileCtx<G>(c), cache(k) {}
};

template <class G>
CDFstatus ReadVxr(const Ctx<G> &f, std::int64_t at, Vxr<G> *v) {
  if (f.cache) {
    if (auto it = f.cache->held.find(at); it != f.cache->held.end()) {
      *v = it->second.image;
      return CDF_OK;
    }
  }
  if (CDFstatus s = ReadVxrFromFile<G>(f, at, v); s != CDF_OK) return s;
  if (f.cache) f.cache->held[at] = {*v, false};
  return CDF_OK;
}
template <class G>
CDFstatus StoreVxr(const Ctx<G> &f, std::int64_t at, Vxr<G> *v) {
  if (!f.cache) return WriteVxr<G>(f, at, *v);
  f.cache->held[at] = {*v, true};
  return CDF_OK;
}
// Writes every changed index record held.
template <class G>
CDFstatus FlushVxrs(const Ctx<G> &f) {
  if (!f.cache) return CDF_OK;
  for (auto &[at, held] : f.cache->held) {
    if (!held.dirty) continue;
    if (CDFstatus s = WriteVxr<G>(f, at, held.image); s != CDF_OK) return s;
    held.dirty = false;
  }
  return CDF_OK;
}
// Frees the index record at `at` of `size` bytes, written first as last left.
template <class G>
CDFstatus FreeVxr(const Ctx<G> &f, std::int64_t at, std::int64_t size) {
  if (f.cache && f.cache->freedAhead.vxrFreed == at && at != 0) {
    f.cache->freedAhead.vxrFreed = 0;
    f.cache->held.erase(at);
    return CDF_OK;
  }
  if (f.cache) {
    if (auto it = f.cache->held.find(at); it != f.cache->held.end()) {
      if (it->second.dirty)
        if (CDFstatus s = WriteVxr<G>(f, at, it->second.image); s != CDF_OK) return s;
      f.cache->held.erase(it);
    }
  }
  return WasteIrOf<G>(f.cdf, at, size);
}

// The size or type field of the record at `at`, read as the record engine reads it
// (the same bytes and statuses) in one transfer past its field tables: deletions and
// renumbering read one for every entry they meet.
template <class G>
CDFstatus ReadHeaderField(const Ctx<G> &f, std::int64_t at, bool typeField, std::int64_t *value) {
  if (at < 0 || at > kMaxRecordOffset) return G::kCorrupted;
  const int width = typeField ? 4 : G::kOffsetWidth;
  unsigned char bytes[8];
  if (!f.rc.ops->seek(f.rc.file, at + (typeField ? G::kOffsetWidth : 0)) || !f.rc.ops->read(f.rc.file, bytes, width))
    return CDF_READ_ERROR;
  const std::int64_t v = LoadBE(bytes, width);
  *value = width == 4 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v)) : v;
  return CDF_OK;
}
template <class G>
CDFstatus ReadIrType(const Ctx<G> &f, std::int64_t at, std::int32_t *type) {
  std::int64_t v = 0;
  if (CDFstatus s = ReadHeaderField<G>(f, at, true, &v); s != CDF_OK) return s;
  *type = static_cast<std::int32_t>(v);
  return CDF_OK;
}
template <class G>
CDFstatus ReadIrSize(const Ctx<G> &f, std::int64_t at, std::int64_t *size) {
  return ReadHeaderField<G>(f, at, false, size);
}

// What an entry points at, and the record type found there (an index record held in
// the cache was read and checked already).
template <class G>
CDFstatus TargetOf(const Ctx<G> &f, std::int64_t at, Target *target, std::int32_t *type) {
  if (f.cache && f.cache->held.count(at)) {
    *target = Target::Index;
    *type = RECORD_TYPE_VXR;
    return CDF_OK;
  }
  if (at <= 0) return G::kCorrupted;
  if (CDFstatus s = ReadIrType<G>(f, at, type); s != CDF_OK) return s;
  if (*type == RECORD_TYPE_VXR) *target = Target::Index;
  else if (*type == RECORD_TYPE_VVR || *type == RECORD_TYPE_CVVR) *target = Target::Values;
  else return G::kCorrupted;
  return CDF_OK;
}

// TargetOf, with the size of a values block (*size) read in the same transfer as its
// type: the same statuses, as the two fields lie side by side.
template <class G>
CDFstatus TargetAndSizeOf(const Ctx<G> &f, std::int64_t at, Target *target, std::int32_t *type, std::int64_t *size) {
  if (f.cache && f.cache->held.count(at)) {
    *target = Target::Index;
    *type = RECORD_TYPE_VXR;
    return CDF_OK;
  }
  if (at <= 0 || at > kMaxRecordOffset) return G::kCorrupted;
  constexpr int W = G::kOffsetWidth;
  unsigned char bytes[W + 4];
  if (!f.rc.ops->seek(f.rc.file, at) || !f.rc.ops->read(f.rc.file, bytes, W + 4)) return CDF_READ_ERROR;
  *size = LoadBE(bytes, W);
  *type = static_cast<std::int32_t>(static_cast<std::uint32_t>(LoadBE(bytes + W, 4)));
  if (*type == RECORD_TYPE_VXR) *target = Target::Index;
  else if (*type == RECORD_TYPE_VVR || *type == RECORD_TYPE_CVVR) *target = Target::Values;
  else return G::kCorrupted;
  return CDF_OK;
}

// What every step of one deletion shares.
template <class G>
struct Job {
  Ctx<G> f;
  Var *var;
  Ancestry path;
  Job(OpenCDF *cdf, Var *v, VxrCache<G> *cache = nullptr) : f(cdf, cache), var(v) {}
  std::int64_t Vdr() const { return vars::Twins<G>::VdrOffset(*var); }
  bool Z() const { return var->isZVar != 0; }
};

// Leaves the chain entered by Descend when the scope ends.
struct Ascend {
  Ancestry &a;
  ~Ascend() { --a.depth; }
};

// The first record of the chain at `head` and the last record of its last member.
template <class G>
CDFstatus ChainSpan(const Ctx<G> &f, std::int64_t head, std::int32_t *first, std::int32_t *last) {
  ChainGuard guard;
  Vxr<G> v;
  bool firstSeen = false;
  for (std::int64_t at = head; at != 0; at = v.nextVxr) {
    if (!guard.Visit(at)) return G::kCorrupted;
    if (CDFstatus s = ReadVxr<G>(f, at, &v); s != CDF_OK) return s;
    if (v.numUsedEntries == 0) return G::kCorrupted;
    if (!firstSeen) *first = v.firstRecs[0];
    firstSeen = true;
    *last = v.lastRecs[v.numUsedEntries - 1];
  }
  return firstSeen ? CDF_OK : G::kCorrupted;
}

template <class G>
CDFstatus RemoveEntry(const Ctx<G> &f, std::int64_t head, std::int64_t vxr, std::int32_t entry, int *emptied) {
  *emptied = 0;
  ChainGuard guard;
  std::int64_t prev = 0, at = head;
  Vxr<G> v;
  // Find the record and the one before it.
  while (at != vxr) {
    if (at == 0 || !guard.Visit(at)) return G::kCorrupted;
    if (CDFstatus s = ReadVxr<G>(f, at, &v); s != CDF_OK) return s;
    prev = at;
    at = v.nextVxr;
  }
  if (!guard.Visit(at)) return G::kCorrupted;
  if (CDFstatus s = ReadVxr<G>(f, at, &v); s != CDF_OK) return s;
  if (entry < 0 || entry >= v.numUsedEntries) return G::kCorrupted;
  // The gap travels to the end of the chain.
  for (;;) {
    const int used = v.numUsedEntries;
    for (int i = entry; i + 1 < used; ++i) CopySlot<G>(v, i, v, i + 1);
    if (v.nextVxr == 0) break;
    const std::int64_t nextAt = v.nextVxr;
    if (!guard.Visit(nextAt)) return G::kCorrupted;
    Vxr<G> next;
    if (CDFstatus s = ReadVxr<G>(f, nextAt, &next); s != CDF_OK) return s;
    if (next.numUsedEntries == 0) return G::kCorrupted;
    CopySlot<G>(v, used - 1, next, 0);
    if (CDFstatus s = StoreVxr<G>(f, at, &v); s != CDF_OK) return s;
    prev = at;
    at = nextAt;
    v = next;
    entry = 0;
  }
  if (v.numUsedEntries > 1) {
    SetSlot<G>(v, v.numUsedEntries - 1, -1, -1, -1);
    v.numUsedEntries -= 1;
    return StoreVxr<G>(f, at, &v);
  }
  if (CDFstatus s = FreeVxr<G>(f, at, v.recordSize); s != CDF_OK) return s;
  if (prev == 0) {
    *emptied = 1;
    return CDF_OK;
  }
  Vxr<G> before;
  if (CDFstatus s = ReadVxr<G>(f, prev, &before); s != CDF_OK) return s;
  before.nextVxr = 0;
  return StoreVxr<G>(f, prev, &before);
}

template <class G>
CDFstatus InsertEntry(const Ctx<G> &f, std::int64_t vxr, std::int32_t entry, int after, std::int64_t first,
                      std::int64_t last, std::int64_t offset) {
  ChainGuard guard;
  std::int64_t at = vxr;
  int pos = after ? entry + 1 : entry;
  for (;;) {
    if (!guard.Visit(at)) return G::kCorrupted;
    Vxr<G> v;
    if (CDFstatus s = ReadVxr<G>(f, at, &v); s != CDF_OK) return s;
    const int slots = v.numEntries, used = v.numUsedEntries;
    if (pos < 0 || pos > used) return G::kCorrupted;
    if (used < slots) {
      for (int i = used; i > pos; --i) CopySlot<G>(v, i, v, i - 1);
      SetSlot<G>(v, pos, first, last, offset);
      v.numUsedEntries = used + 1;
      return StoreVxr<G>(f, at, &v);
    }
    // Full: the last entry (or the new one, when it goes past the last slot) moves on.
    std::int64_t outFirst = first, outLast = last, outOffset = offset;
    if (pos < slots) {
      outFirst = v.firstRecs[slots - 1];
      outLast = v.lastRecs[slots - 1];
      outOffset = v.offsets[slots - 1];
      for (int i = slots - 1; i > pos; --i) CopySlot<G>(v, i, v, i - 1);
      SetSlot<G>(v, pos, first, last, offset);
    }
    if (v.nextVxr != 0) {
      if (CDFstatus s = StoreVxr<G>(f, at, &v); s != CDF_OK) return s;
      at = v.nextVxr;
      pos = 0;
      first = outFirst;
      last = outLast;
      offset = outOffset;
      continue;
    }
    std::int64_t newAt = 0;
    if (CDFstatus s = AllocateIrOf<G>(f.cdf, VxrBytes<G>(VXR_LEAF_ENTRIES), &newAt); s != CDF_OK) return s;
    if (!FitsOffset<G>(newAt)) return CDF_WRITE_ERROR;
    v.nextVxr = static_cast<typename G::Offset>(newAt);
    if (CDFstatus s = StoreVxr<G>(f, at, &v); s != CDF_OK) return s;
    Vxr<G> w;
    InitNewVxrOf<G>(&w, static_cast<std::int32_t>(outFirst), static_cast<std::int32_t>(outLast), outOffset);
    return StoreVxr<G>(f, newAt, &w);
  }
}

template <class G>
CDFstatus WriteBlock(const Ctx<G> &f, std::int64_t c, std::int64_t stageOffset, std::int64_t u,
                     std::int64_t *offset) {
  OpenCDF *cdf = f.cdf;
  constexpr std::int64_t kVvrHeader = Positions<G>::kVvrHeader, kCvvrHeader = Positions<G>::kCvvrHeader;
  if (c < 0 || u < 0) return CDF_INTERNAL_ERROR;
  const bool compressed = c + kCvvrHeader < u + kVvrHeader;
  const std::int64_t size = compressed ? c + kCvvrHeader : u + kVvrHeader;
  if (!FitsOffset<G>(size)) return CDF_WRITE_ERROR;
  std::int64_t at = 0;
  if (CDFstatus s = AllocateIrOf<G>(cdf, size, &at); s != CDF_OK) return s;
  if (CDFstatus s = vars::WriteBlockHeader<G>(cdf, at, size, compressed, c); s != CDF_OK) return s;
  const CDFstatus copied =
      compressed ? vars::CopyBytesOf<G>(cdf->compressScratch, 0, SCRATCH_READ_ERROR, c, f.file, at + kCvvrHeader,
                                        CDF_WRITE_ERROR)
                 : vars::CopyBytesOf<G>(cdf->stageFile, stageOffset, SCRATCH_READ_ERROR, u, f.file, at + kVvrHeader,
                                        CDF_WRITE_ERROR);
  if (copied != CDF_OK) return copied;
  *offset = at;
  return CDF_OK;
}

// Writes a VVR header (size, type 7).
template <class G>
CDFstatus PutVvrHeader(const Ctx<G> &f, std::int64_t at, std::int64_t size) {
  return vars::WriteBlockHeader<G>(f.cdf, at, size, false, 0);
}

// The entry's block stays in part: records First..F-1 before the range and L+1..Last
// after it. v is the index record at vxrAt, slot i its entry.
template <class G>
CDFstatus CutPlain(Job<G> &job, std::int64_t vxrAt, Vxr<G> &v, int i, std::int64_t F, std::int64_t L,
                   std::int64_t block, std::int64_t S) {
  const Ctx<G> &f = job.f;
  constexpr std::int64_t H = Positions<G>::kVvrHeader, M = Positions<G>::kUirLinkedMin;
  const std::int64_t first = v.firstRecs[i], last = v.lastRecs[i], R = job.var->bytesPerStoredRecord;
  const std::int64_t B = (F - first) * R, E = (L - F + 1) * R, D = (last - L) * R;
  const std::int64_t slack = S - H - B - E - D;
  if (F > first && L == last) {  // cut at the end
    v.lastRecs[i] = static_cast<std::int32_t>(F - 1);
    if (CDFstatus s = StoreVxr<G>(f, vxrAt, &v); s != CDF_OK) return s;
    if (S - H - B >= M) {
      if (CDFstatus s = PutIrSize<G>(f, block, B + H); s != CDF_OK) return s;
      return WasteIrOf<G>(f.cdf, block + H + B, S - H - B);
    }
    return CDF_OK;
  }
  if (F == first) {  // cut at the start
    if (CDFstatus s = vars::CopyBytesOf<G>(f.file, block + H + B + E, CDF_READ_ERROR, D, f.file, block + H,
                                           CDF_WRITE_ERROR);
        s != CDF_OK)
      return s;
    v.firstRecs[i] = static_cast<std::int32_t>(L + 1);
    if (CDFstatus s = StoreVxr<G>(f, vxrAt, &v); s != CDF_OK) return s;
    if (S - H - D >= M) {
      if (CDFstatus s = PutIrSize<G>(f, block, D + H); s != CDF_OK) return s;
      return WasteIrOf<G>(f.cdf, block + H + D, S - H - D);
    }
    return CDF_OK;
  }
  // Cut in the middle: the records after the gap get a block of their own.
  std::int64_t second = 0;
  if (E >= H) {
    second = block + B + E;
    if (E >= H + M) {
      if (CDFstatus s = PutIrSize<G>(f, block, B + H); s != CDF_OK) return s;
      if (CDFstatus s = WasteIrOf<G>(f.cdf, block + H + B, E - H); s != CDF_OK) return s;
    } else if (CDFstatus s = PutIrSize<G>(f, block, B + E); s != CDF_OK) {
      return s;
    }
    if (CDFstatus s = PutVvrHeader<G>(f, second, S - B - E); s != CDF_OK) return s;
  } else {
    if (CDFstatus s = AllocateIrOf<G>(f.cdf, D + H, &second); s != CDF_OK) return s;
    if (CDFstatus s = PutVvrHeader<G>(f, second, D + H); s != CDF_OK) return s;
    if (CDFstatus s = vars::CopyBytesOf<G>(f.file, block + H + B + E, CDF_READ_ERROR, D, f.file, second + H,
                                           CDF_WRITE_ERROR);
        s != CDF_OK)
      return s;
    if (E + D + slack >= M) {
      if (CDFstatus s = PutIrSize<G>(f, block, B + H); s != CDF_OK) return s;
      if (CDFstatus s = WasteIrOf<G>(f.cdf, block + H + B, E + D + slack); s != CDF_OK) return s;
    }
  }
  v.lastRecs[i] = static_cast<std::int32_t>(F - 1);
  if (CDFstatus s = StoreVxr<G>(f, vxrAt, &v); s != CDF_OK) return s;
  return InsertEntry<G>(f, vxrAt, i, 1, L + 1, last, second);
}

// A cut through a block of a compressed variable: the whole block is brought into the
// staging area, the old block freed, and each part that stays stored anew.
template <class G>
CDFstatus CutCompressed(Job<G> &job, std::int64_t vxrAt, Vxr<G> &v, int i, std::int64_t F, std::int64_t L,
                        std::int64_t block, std::int64_t S) {
  OpenCDF *cdf = job.f.cdf;
  Var *var = job.var;
  const std::int64_t first = v.firstRecs[i], last = v.lastRecs[i], R = var->bytesPerStoredRecord;
  const std::int64_t bytes = (last - first + 1) * R;
  // The area holds the whole block: one of the blocking factor's size, or a fresh one
  // of the block's size at the staging file's end when the block is larger.
  if (vars::Twins<G>::StageAreaOffset(*var) < 0 || var->stageAreaBytes < bytes) {
    const std::int64_t usual = std::int64_t{std::max(var->blockingFactor, 1)} * R;
    if (CDFstatus s = vars::InitVarStageOf<G>(cdf, var, std::max(usual, bytes)); s != CDF_OK) return s;
  }
  if (CDFstatus s = vars::InitScratchOf<G>(ScratchDirectory(cdf), &cdf->compressScratch,
                                           cdf->compressScratchCache, nullptr);
      s != CDF_OK)
    return s;
  if (!FitsStage<G>(block) || !FitsStage<G>(bytes)) return G::kCorrupted;
  if (CDFstatus s = vars::DecompressToStageOf<G>(cdf, var, block, bytes); s != CDF_OK) return s;
  vars::ForgetBlock<G>(var);
  if (CDFstatus s = WasteIrOf<G>(cdf, block, S); s != CDF_OK) return s;
  const std::int64_t area = vars::Twins<G>::StageAreaOffset(*var);
  auto store = [&](std::int64_t from, std::int64_t to, std::int64_t *at) {
    const std::int64_t u = (to - from + 1) * R, place = area + (from - first) * R;
    std::int64_t c = 0;
    if (CDFstatus s = vars::InitScratchOf<G>(ScratchDirectory(cdf), &cdf->compressScratch,
                                             cdf->compressScratchCache, nullptr);
        s != CDF_OK)
      return s;
    if (CDFstatus s = vars::CompressStagedOf<G>(cdf, var, place, u, &c); IsError(s)) return s;
    return WriteBlock<G>(job.f, c, place, u, at);
  };
  std::int64_t front = 0, back = 0;
  if (F > first) {
    if (CDFstatus s = store(first, F - 1, &front); s != CDF_OK) return s;
    if (!FitsOffset<G>(front)) return CDF_WRITE_ERROR;
  }
  if (L < last) {
    if (CDFstatus s = store(L + 1, last, &back); s != CDF_OK) return s;
    if (!FitsOffset<G>(back)) return CDF_WRITE_ERROR;
  }
  if (F > first) {
    v.lastRecs[i] = static_cast<std::int32_t>(F - 1);
    v.offsets[i] = static_cast<typename G::Offset>(front);
    if (CDFstatus s = StoreVxr<G>(job.f, vxrAt, &v); s != CDF_OK) return s;
    if (L < last) return InsertEntry<G>(job.f, vxrAt, i, 1, L + 1, last, back);
    return CDF_OK;
  }
  v.firstRecs[i] = static_cast<std::int32_t>(L + 1);
  v.offsets[i] = static_cast<typename G::Offset>(back);
  return StoreVxr<G>(job.f, vxrAt, &v);
}

template <class G>
CDFstatus DeleteInChain(Job<G> &job, std::int64_t head, std::int64_t first, std::int64_t last,
                        std::int32_t *lastDone, int *emptied);

// Deletes whole block entry i (at `block`, of `size` bytes) of the last record of its
// chain, `v` at vxrAt, together with the whole blocks of the entries after it that the
// steps after this one would delete next, each on its own: entries ascending from the
// one before, lying inside ..last, pointing at value records. Their frees go in one
// pass over the free chain, then the entries leave the record one by one, as the steps
// would have removed them. Only the last member of a chain is taken this way, when
// every member is held (the walk to it read them all), so no removal reads the file;
// and a block whose header lies in space freed before it is left to the next step,
// which reads it as the steps one by one would. A free that would fail past the first
// is left to the next step as well, which gives its status. The bytes the file ends
// with are those of the steps one by one.
template <class G>
CDFstatus DeleteWholeBlocks(Job<G> &job, std::int64_t head, std::int64_t vxrAt, const Vxr<G> &v, int i,
                            std::int64_t block, std::int64_t size, std::int64_t last, std::int32_t *lastDone,
                            int *emptied) {
  const Ctx<G> &f = job.f;
  constexpr std::int64_t kHeader = G::kOffsetWidth + 4;  // the size and type read of each block
  std::int64_t offsets[MAX_VXR_ENTRIES + 1], sizes[MAX_VXR_ENTRIES + 1], ends[MAX_VXR_ENTRIES];
  offsets[0] = block;
  sizes[0] = size;
  ends[0] = v.lastRecs[i];
  std::size_t n = 1;
  for (int k = i + 1; k < v.numUsedEntries; ++k) {
    const std::int64_t entryFirst = v.firstRecs[k], entryLast = v.lastRecs[k], at = v.offsets[k];
    if (entryFirst > entryLast || entryFirst <= ends[n - 1] || entryLast > last) break;
    bool meetsFreed = false;
    for (std::size_t m = 0; m < n; ++m) meetsFreed |= at < offsets[m] + sizes[m] && offsets[m] < at + kHeader;
    if (meetsFreed) break;
    Target target{};
    std::int32_t type = 0;
    std::int64_t S = 0;
    if (TargetAndSizeOf<G>(f, at, &target, &type, &S) != CDF_OK || target != Target::Values) break;
    const std::int64_t length = FamilyOf<G>().length(f.file);
    if (S <= 0 || length < 0 || S > length - at) break;
    offsets[n] = at;
    sizes[n] = S;
    ends[n] = entryLast;
    ++n;
  }
  // The entry whose removal frees the record leaves it in a step of its own: the
  // records above then hold the spans the steps one by one leave before it, which a
  // record freed after it keeps in its bytes. Its block, freed here as that step
  // would free it (nothing frees or writes in between), is noted for that step; and
  // so is the record, freed here too, written first as that step would write it: its
  // one entry left, as the removals before leave it.
  // (Not when the record overlaps the GDR or the VDR's fixed part, which that step
  // reads before it frees the record.)
  const bool ahead = i == 0 && n > 1 && n == static_cast<std::size_t>(v.numUsedEntries);
  const auto overlaps = [&](std::int64_t from, std::int64_t bytes) {
    return vxrAt < from + bytes && from < vxrAt + v.recordSize;
  };
  unsigned char image[kVxrMaxBytes<G>];
  std::int64_t imageBytes = 0;
  std::size_t frees = n;
  if (ahead && !overlaps(f.Gdr(), LayoutOf<G>(Kind::GDR).fixedBytes) &&
      !overlaps(job.Vdr(), LayoutOf<G>(Kind::VDR).fixedBytes + G::kOldVdrShift)) {
    Vxr<G> left = v;
    for (std::size_t m = 0; m + 1 < n; ++m) {
      const int used = left.numUsedEntries;
      for (int k = 0; k + 1 < used; ++k) CopySlot<G>(left, k, left, k + 1);
      SetSlot<G>(left, used - 1, -1, -1, -1);
      left.numUsedEntries = used - 1;
    }
    if (EncodeVxr<G>(left, image, &imageBytes)) {
      offsets[n] = vxrAt;
      sizes[n] = v.recordSize;
      frees = n + 1;
    }
  }
  std::size_t freed = 0;
  const CDFstatus s = WasteIrsOf<G>(f.cdf, offsets, sizes, frees, &freed, frees > n ? image : nullptr, imageBytes);
  if (freed == 0) return s;
  // A failed write of the record's bytes leaves it unfreed: the blocks freed before
  // still leave the record, and the status ends the deletion.
  std::size_t removed = std::min(freed, n);
  if (ahead && freed >= n) {
    --removed;
    f.cache->freedAhead = {offsets[removed], vxrAt, freed > n ? vxrAt : 0};
  }
  for (std::size_t m = 0; m < removed; ++m)
    if (CDFstatus t = RemoveEntry<G>(f, head, vxrAt, i, emptied); t != CDF_OK) return t;
  if (IsError(s)) return s;
  if (freed > n) {
    // Its bytes are in the file already: the record stays held for the steps' reads
    // but is not written again.
    auto *held = f.cache->held.find(vxrAt) == f.cache->held.end() ? nullptr : &f.cache->held[vxrAt];
    unsigned char now[kVxrMaxBytes<G>];
    std::int64_t nowBytes = 0;
    if (!held || !EncodeVxr<G>(held->image, now, &nowBytes) || nowBytes != imageBytes ||
        std::memcmp(now, image, static_cast<std::size_t>(imageBytes)) != 0)
      return CDF_INTERNAL_ERROR;
    held->dirty = false;
  }
  *lastDone = static_cast<std::int32_t>(ends[removed - 1]);
  return CDF_OK;
}

// Deletes F..L (the part of first..last in the entry) from entry i of the record at
// vxrAt in the chain at head.
template <class G>
CDFstatus DeleteFromEntry(Job<G> &job, std::int64_t head, std::int64_t vxrAt, Vxr<G> &v, int i, std::int64_t first,
                          std::int64_t last, std::int32_t *lastDone, int *emptied) {
  const Ctx<G> &f = job.f;
  const std::int64_t entryFirst = v.firstRecs[i], entryLast = v.lastRecs[i], block = v.offsets[i];
  const std::int64_t F = std::max(first, entryFirst), L = std::min(last, entryLast);
  if (f.cache && f.cache->freedAhead.block == block && f.cache->freedAhead.vxr == vxrAt) {
    // Freed by the step before, which found it whole in the range.
    f.cache->freedAhead.block = f.cache->freedAhead.vxr = 0;  // vxrFreed stays for its free
    *lastDone = static_cast<std::int32_t>(L);
    return RemoveEntry<G>(f, head, vxrAt, i, emptied);
  }
  Target target{};
  std::int32_t type = 0;
  std::int64_t S = 0;
  if (CDFstatus s = TargetAndSizeOf<G>(f, block, &target, &type, &S); s != CDF_OK) return s;
  if (target == Target::Index) {
    if (!Descend(job.path, block)) return G::kCorrupted;
    std::int32_t lowerDone = 0;
    int lowerEmptied = 0;
    {
      Ascend up{job.path};
      if (CDFstatus s = DeleteInChain<G>(job, block, F, L, &lowerDone, &lowerEmptied); s != CDF_OK) return s;
    }
    // The lower chain may have handled less than F..L (one of its entries per step).
    *lastDone = lowerDone;
    if (lowerEmptied) return RemoveEntry<G>(f, head, vxrAt, i, emptied);
    std::int32_t spanFirst = 0, spanLast = 0;
    if (CDFstatus s = ChainSpan<G>(f, block, &spanFirst, &spanLast); s != CDF_OK) return s;
    v.firstRecs[i] = spanFirst;
    v.lastRecs[i] = spanLast;
    return StoreVxr<G>(f, vxrAt, &v);
  }
  const std::int64_t length = FamilyOf<G>().length(f.file);
  if (S <= 0 || length < 0 || S > length - block) return G::kCorrupted;
  *lastDone = static_cast<std::int32_t>(L);
  if (F == entryFirst && L == entryLast) {
    if (f.cache && v.nextVxr == 0) return DeleteWholeBlocks<G>(job, head, vxrAt, v, i, block, S, last, lastDone, emptied);
    if (CDFstatus s = WasteIrOf<G>(f.cdf, block, S); s != CDF_OK) return s;
    return RemoveEntry<G>(f, head, vxrAt, i, emptied);
  }
  const std::int64_t R = job.var->bytesPerStoredRecord;
  if (R <= 0) return CDF_INTERNAL_ERROR;
  switch (job.var->kind) {
    case VAR_KIND_STANDARD:
    case VAR_KIND_SPARSE_RECORDS:
      // The block must hold its header and every record its entry names.
      if (type != RECORD_TYPE_VVR || S - Positions<G>::kVvrHeader < (entryLast - entryFirst + 1) * R)
        return G::kCorrupted;
      return CutPlain<G>(job, vxrAt, v, i, F, L, block, S);
    case VAR_KIND_COMPRESSED:
    case VAR_KIND_SPARSE_COMPRESSED: return CutCompressed<G>(job, vxrAt, v, i, F, L, block, S);
    default: return CDF_INTERNAL_ERROR;
  }
}

template <class G>
CDFstatus DeleteInChain(Job<G> &job, std::int64_t head, std::int64_t first, std::int64_t last,
                        std::int32_t *lastDone, int *emptied) {
  *emptied = 0;
  *lastDone = static_cast<std::int32_t>(last);
  if (head == 0) return CDF_OK;
  ChainGuard guard;
  Vxr<G> v;
  for (std::int64_t at = head; at != 0; at = v.nextVxr) {
    if (!guard.Visit(at) || (job.path.depth > 0 && !MoveAlong(job.path, at))) return G::kCorrupted;
    if (CDFstatus s = ReadVxr<G>(job.f, at, &v); s != CDF_OK) return s;
    for (int i = 0; i < v.numUsedEntries; ++i) {
      if (v.firstRecs[i] > v.lastRecs[i]) return G::kCorrupted;
      if (v.firstRecs[i] > last || v.lastRecs[i] < first) continue;
      return DeleteFromEntry<G>(job, head, at, v, i, first, last, lastDone, emptied);
    }
  }
  return CDF_OK;
}

template <class G>
CDFstatus Renumber(const Ctx<G> &f, Ancestry &path, std::int64_t head, std::int64_t after, std::int64_t count) {
  ChainGuard guard;
  Vxr<G> v;
  for (std::int64_t at = head; at != 0; at = v.nextVxr) {
    if (!guard.Visit(at) || !MoveAlong(path, at)) return G::kCorrupted;
    if (CDFstatus s = ReadVxr<G>(f, at, &v); s != CDF_OK) return s;
    bool changed = false;
    for (int i = 0; i < v.numUsedEntries; ++i) {
      if (v.lastRecs[i] <= after) continue;
      Target target{};
      std::int32_t type = 0;
      if (CDFstatus s = TargetOf<G>(f, v.offsets[i], &target, &type); s != CDF_OK) return s;
      if (target == Target::Index) {
        if (!Descend(path, v.offsets[i])) return G::kCorrupted;
        Ascend up{path};
        if (CDFstatus s = Renumber<G>(f, path, v.offsets[i], after, count); s != CDF_OK) return s;
      }
      if (v.firstRecs[i] > after) v.firstRecs[i] = static_cast<std::int32_t>(v.firstRecs[i] - count);
      v.lastRecs[i] = static_cast<std::int32_t>(v.lastRecs[i] - count);
      changed = true;
    }
    if (changed)
      if (CDFstatus s = StoreVxr<G>(f, at, &v); s != CDF_OK) return s;
  }
  return CDF_OK;
}

template <class G>
CDFstatus WasteChain(const Ctx<G> &f, Ancestry &path, std::int64_t head) {
  ChainGuard guard;
  Vxr<G> v;
  for (std::int64_t at = head; at != 0; at = v.nextVxr) {
    if (!guard.Visit(at) || !MoveAlong(path, at)) return G::kCorrupted;
    if (CDFstatus s = ReadVxr<G>(f, at, &v); s != CDF_OK) return s;
    if (CDFstatus s = WasteIrOf<G>(f.cdf, at, v.recordSize); s != CDF_OK) return s;
    for (int i = 0; i < v.numUsedEntries; ++i) {
      Target target{};
      if (CDFstatus s = GetTarget<G>(f, v.offsets[i], &target); s != CDF_OK) return s;
      if (target == Target::Index) {
        if (!Descend(path, v.offsets[i])) return G::kCorrupted;
        Ascend up{path};
        if (CDFstatus s = WasteChain<G>(f, path, v.offsets[i]); s != CDF_OK) return s;
        continue;
      }
      std::int64_t size = 0;
      if (CDFstatus s = GetIrSize<G>(f, v.offsets[i], &size); s != CDF_OK) return s;
      if (CDFstatus s = WasteIrOf<G>(f.cdf, v.offsets[i], size); s != CDF_OK) return s;
    }
  }
  return CDF_OK;
}

// The last allocated record at or before `record`, -1 when there is none.
template <class G>
CDFstatus PrevOrNone(Job<G> &job, std::int64_t record, std::int32_t *prev) {
  *prev = -1;
  if (record < 0) return CDF_OK;
  std::int32_t found = 0, at = -1;
  if (CDFstatus s = PrevRecordOf<G>(job.f.cdf, job.Vdr(), job.Z(), static_cast<std::int32_t>(record), &at, &found);
      s != CDF_OK)
    return s;
  if (found) *prev = at;
  return CDF_OK;
}

// The largest highest record over the rVariables, into the CDF and the GDR.
template <class G>
CDFstatus UpdateRvarsMaxRec(const Ctx<G> &f) {
  OpenCDF *cdf = f.cdf;
  std::int64_t vdr = 0;
  if (CDFstatus s = GetOffset<G, Kind::GDR, SEL_GDR_RVDR_HEAD>(f, f.Gdr(), false, &vdr); s != CDF_OK) return s;
  std::int32_t highest = -1;
  ChainGuard guard;
  while (vdr != 0) {
    if (vdr < 0 || !guard.Visit(vdr)) return G::kCorrupted;
    std::int32_t maxRec = -1;
    if (CDFstatus s = GetWord<G, Kind::VDR, SEL_VDR_MAX_REC>(f, vdr, false, &maxRec); s != CDF_OK) return s;
    highest = std::max(highest, maxRec);
    if (CDFstatus s = GetOffset<G, Kind::VDR, SEL_VDR_NEXT_VDR>(f, vdr, false, &vdr); s != CDF_OK) return s;
  }
  cdf->rVarsMaxRec = highest;
  return Typed<G, Kind::GDR>(f.rc, f.Gdr(), false, Dir::Write, at<SEL_GDR_RMAX_REC>(&highest));
}

template <class G>
CDFstatus WriteMaxRec(Job<G> &job) {
  std::int32_t value = job.var->maxRecord;
  return Typed<G, Kind::VDR>(job.f.rc, job.Vdr(), job.Z(), Dir::Write, at<SEL_VDR_MAX_REC>(&value));
}

// A record mark after records first..last (n of them) went and later ones moved down.
std::int32_t Shifted(std::int32_t mark, std::int64_t first, std::int64_t last, std::int64_t n) {
  if (mark < first) return mark;
  return static_cast<std::int32_t>(mark <= last ? first - 1 : mark - n);
}

}  // namespace

template <class G>
CDFstatus DeleteVxrEntryOf(OpenCDF *cdf, std::int64_t head, std::int64_t vxr, std::int32_t entry, int *emptied) {
  int none = 0;
  return RemoveEntry<G>(Ctx<G>(cdf), head, vxr, entry, emptied ? emptied : &none);
}

template <class G>
CDFstatus InsertIndexEntryOf(OpenCDF *cdf, std::int64_t vxr, std::int32_t entry, int after, std::int32_t first,
                             std::int32_t last, std::int64_t offset) {
  return InsertEntry<G>(Ctx<G>(cdf), vxr, entry, after, first, last, offset);
}

template <class G>
CDFstatus WriteCvvrOrVvrOf(OpenCDF *cdf, std::int64_t compressedSize, std::int64_t stageOffset,
                           std::int64_t uncompressedSize, std::int64_t *offset) {
  if (!offset || !cdf->stageFile || !cdf->compressScratch) return CDF_INTERNAL_ERROR;
  return WriteBlock<G>(Ctx<G>(cdf), compressedSize, stageOffset, uncompressedSize, offset);
}

template <class G>
CDFstatus UpdateIndexEntriesOf(PagedFile *file, std::int64_t head, std::int32_t after, std::int32_t count) {
  Ctx<G> f(nullptr);
  f.file = file;
  f.rc = ContextFor<G>(file, nullptr);
  Ancestry path;
  if (head == 0) return CDF_OK;
  Descend(path, head);
  return Renumber<G>(f, path, head, after, count);
}

template <class G>
CDFstatus WasteTreeOf(OpenCDF *cdf, std::int64_t head) {
  if (head == 0) return CDF_OK;
  Ctx<G> f(cdf);
  Ancestry path;
  Descend(path, head);
  return WasteChain<G>(f, path, head);
}

template <class G>
CDFstatus DeleteRecordsInChainOf(OpenCDF *cdf, Var *var, std::int64_t head, std::int32_t first, std::int32_t last,
                                 std::int32_t *lastDone, int *emptied) {
  Job<G> job(cdf, var);
  std::int32_t done = last;
  int none = 0;
  if (head != 0) Descend(job.path, head);
  const CDFstatus s = DeleteInChain<G>(job, head, first, last, &done, emptied ? emptied : &none);
  if (lastDone) *lastDone = done;
  return s;
}

// One deletion step over the variable's whole index, through `cache` (null: every
// index record read and written directly).
template <class G>
CDFstatus DeleteStep(OpenCDF *cdf, Var *var, VxrCache<G> *cache, std::int32_t first, std::int32_t last,
                     std::int32_t *lastDone) {
  Job<G> job(cdf, var, cache);
  std::int64_t head = 0;
  if (CDFstatus s = GetOffset<G, Kind::VDR, SEL_VDR_VXR_HEAD>(job.f, job.Vdr(), job.Z(), &head); s != CDF_OK)
    return s;
  std::int32_t done = last;
  int emptied = 0;
  if (head != 0) Descend(job.path, head);
  if (CDFstatus s = DeleteInChain<G>(job, head, first, last, &done, &emptied); s != CDF_OK) return s;
  if (lastDone) *lastDone = done;
  if (!emptied) return CDF_OK;
  if (CDFstatus s = PutOffset<G, Kind::VDR, SEL_VDR_VXR_HEAD>(job.f, job.Vdr(), job.Z(), 0); s != CDF_OK) return s;
  return PutOffset<G, Kind::VDR, SEL_VDR_VXR_TAIL>(job.f, job.Vdr(), job.Z(), 0);
}

template <class G>
CDFstatus DeleteRecordsOf(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, std::int32_t *lastDone) {
  return DeleteStep<G>(cdf, var, nullptr, first, last, lastDone);
}

template <class G>
CDFstatus DeleteVarRecordsOf(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, int renumber) {
  if (!cdf || !var || !cdf->workFile) return CDF_INTERNAL_ERROR;
  VxrCache<G> cache;
  Job<G> job(cdf, var, &cache);
  CDFstatus merged = CDF_OK;
  std::int64_t limit = -1;
  switch (var->kind) {
    case VAR_KIND_STANDARD: limit = var->lastAllocatedRecord; break;
    case VAR_KIND_SPARSE_RECORDS:
      if (!sX(vars::FlushStageOf<G>(cdf, var), &merged)) return merged;
      limit = var->lastAllocatedRecord;
      break;
    case VAR_KIND_COMPRESSED:
    case VAR_KIND_SPARSE_COMPRESSED:
      if (!sX(vars::FlushStageOf<G>(cdf, var), &merged)) return merged;
      vars::ForgetBlock<G>(var);
      vars::ForgetWindow(var);
      limit = var->maxRecord;
      break;
    default: return CDF_INTERNAL_ERROR;
  }
  if (first < 0 || limit < first) return merged;
  const std::int64_t lastCut = std::min<std::int64_t>(last, limit), n = lastCut - first + 1;
  for (std::int64_t r = first; r <= lastCut;) {
    std::int32_t done = -1;
    if (!sX(DeleteStep<G>(cdf, var, &cache, static_cast<std::int32_t>(r), static_cast<std::int32_t>(lastCut), &done),
            &merged)) {
      FlushVxrs<G>(job.f);  // what the steps changed before the failure stays
      return merged;
    }
    if (done < r) return CDF_INTERNAL_ERROR;  // no progress: the loop would not end
    r = std::int64_t{done} + 1;
  }
  if (CDFstatus s = FlushVxrs<G>(job.f); s != CDF_OK) return s;
  const std::int32_t oldMax = var->maxRecord;
  const bool shifts = var->kind == VAR_KIND_STANDARD || var->kind == VAR_KIND_COMPRESSED ||
                      (var->kind == VAR_KIND_SPARSE_RECORDS && renumber);
  if (shifts) {
    std::int64_t head = 0;
    if (CDFstatus s = GetOffset<G, Kind::VDR, SEL_VDR_VXR_HEAD>(job.f, job.Vdr(), job.Z(), &head); s != CDF_OK)
      return s;
    if (head != 0) {
      Descend(job.path, head);
      const CDFstatus s = Renumber<G>(job.f, job.path, head, first - 1, n);
      if (CDFstatus t = FlushVxrs<G>(job.f); s == CDF_OK && t != CDF_OK) return t;
      if (s != CDF_OK) return s;
    }
    const std::int32_t oldWritten = var->lastWrittenRecord, oldAllocated = var->lastAllocatedRecord;
    if (var->kind != VAR_KIND_COMPRESSED) {
      var->lastWrittenRecord = Shifted(var->lastWrittenRecord, first, lastCut, n);
      var->lastAllocatedRecord = Shifted(var->lastAllocatedRecord, first, lastCut, n);
    }
    var->maxRecord = Shifted(var->maxRecord, first, lastCut, n);
    // The records before the range of a sparse variable need not run up to it: a mark
    // inside the range falls back to the last record still there before it, not to
    // the record before the range, which may never have been written.
    const auto inside = [&](std::int32_t mark) { return mark >= first && mark <= lastCut; };
    if (var->kind == VAR_KIND_SPARSE_RECORDS && (inside(oldMax) || inside(oldWritten) || inside(oldAllocated))) {
      std::int32_t prev = -1;
      if (CDFstatus s = PrevOrNone<G>(job, first - 1, &prev); s != CDF_OK) return s;
      if (inside(oldMax)) var->maxRecord = prev;
      if (inside(oldWritten)) var->lastWrittenRecord = prev;
      if (inside(oldAllocated)) var->lastAllocatedRecord = prev;
    }
  } else {
    // The marks inside the range fall back to the last record still there before it.
    std::int32_t prev = -1;
    if (CDFstatus s = PrevOrNone<G>(job, first - 1, &prev); s != CDF_OK) return s;
    auto fallBack = [&](std::int32_t &mark) {
      if (mark >= first && mark <= lastCut) mark = prev;
    };
    if (var->kind == VAR_KIND_SPARSE_RECORDS) {
      fallBack(var->lastWrittenRecord);
      fallBack(var->lastAllocatedRecord);
    }
    fallBack(var->maxRecord);
  }
  vars::ForgetWindow(var);
  if (var->maxRecord != oldMax)
    if (CDFstatus s = WriteMaxRec<G>(job); s != CDF_OK) return s;
  if (CDFstatus s = UpdateVxrTailOf<G>(cdf, var); s != CDF_OK) return s;
  if (!var->isZVar)
    if (CDFstatus s = UpdateRvarsMaxRec<G>(job.f); s != CDF_OK) return s;
  return merged;
}

#define CDF_INSTANTIATE(G)                                                                                      \
  template CDFstatus DeleteVarRecordsOf<G>(OpenCDF *, Var *, std::int32_t, std::int32_t, int);                  \
  template CDFstatus DeleteRecordsOf<G>(OpenCDF *, Var *, std::int32_t, std::int32_t, std::int32_t *);          \
  template CDFstatus DeleteRecordsInChainOf<G>(OpenCDF *, Var *, std::int64_t, std::int32_t, std::int32_t,      \
                                               std::int32_t *, int *);                                          \
  template CDFstatus DeleteVxrEntryOf<G>(OpenCDF *, std::int64_t, std::int64_t, std::int32_t, int *);           \
  template CDFstatus InsertIndexEntryOf<G>(OpenCDF *, std::int64_t, std::int32_t, int, std::int32_t,            \
                                           std::int32_t, std::int64_t);                                         \
  template CDFstatus WriteCvvrOrVvrOf<G>(OpenCDF *, std::int64_t, std::int64_t, std::int64_t, std::int64_t *);  \
  template CDFstatus UpdateIndexEntriesOf<G>(PagedFile *, std::int64_t, std::int32_t, std::int32_t);            \
  template CDFstatus WasteTreeOf<G>(OpenCDF *, std::int64_t);
CDF_INSTANTIATE(Gen64)
CDF_INSTANTIATE(Gen32)
#undef CDF_INSTANTIATE

}  // namespace cdf::rec

namespace cdf {

#define CDF_GEN Gen64
#define CDF_PICK(current, legacy) current
#include "engine/vars/record_deletion_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

}  // namespace cdf
