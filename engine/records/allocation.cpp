// Block allocation and the record index for both generations. Every walk of the
// index is bounded: chains by cycle detection, descents by a depth limit and by
// refusing an entry that names its own index record or an ancestor. An index record
// without used entries is refused wherever a last entry would be followed.
#include "engine/records/allocation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/convert.h"
#include "core/types.h"
#include "engine/records/entry_point_forms.h"
#include "engine/records/free_space.h"
#include "engine/records/index_io.h"
#include "engine/state/var.h"

namespace cdf::rec {
namespace {

// Bytes of pad values written in one transfer.
constexpr std::int64_t kPadChunkBytes = std::int64_t{1} << 20;

// What every step of one allocation shares.
template <class G>
struct Job {
  FileCtx<G> f;
  Var *var;
  CDFstatus merged = CDF_OK;  // informational statuses met on the way
  Ancestry path;
  Job(OpenCDF *cdf, Var *v) : f(cdf), var(v) {}
  std::int64_t Vdr() const { return G::kBits == 64 ? var->vdrOffset64 : var->vdrOffset32; }
  bool Z() const { return var->isZVar != 0; }
};

// A request with its range as the steps narrow it.
struct Range {
  std::int64_t first, last;
};

template <class G>
bool AllowsPassOver(const AllocationRequest &r) {
  return r.recordType == RECORD_TYPE_VVR && r.newBlock == 0;
}

template <class G>
void Entry(typename G::VXR &v, int slot, std::int64_t first, std::int64_t last, std::int64_t offset) {
  v.firstRecs[slot] = static_cast<std::int32_t>(first);
  v.lastRecs[slot] = static_cast<std::int32_t>(last);
  v.offsets[slot] = static_cast<typename G::Offset>(offset);
}

// An empty image of an index record with `slots` slots.
template <class G>
void EmptyVxr(typename G::VXR &v, int slots) {
  std::memset(&v, 0, sizeof v);
  v.recordSize = static_cast<typename G::Offset>(VxrBytes<G>(slots));
  v.recordType = RECORD_TYPE_VXR;
  v.nextVxr = 0;
  v.numEntries = slots;
  v.numUsedEntries = 0;
  for (int i = 0; i < MAX_VXR_ENTRIES; ++i) Entry<G>(v, i, -1, -1, -1);
}

// The last used slot of an index record that must have one.
template <class G>
CDFstatus LastSlot(const typename G::VXR &v, int *slot) {
  if (v.numUsedEntries <= 0) return G::kCorrupted;
  *slot = v.numUsedEntries - 1;
  return CDF_OK;
}

template <class G>
CDFstatus ReadHead(Job<G> &job, std::int64_t *head) {
  return GetOffset<G, Kind::VDR, SEL_VDR_VXR_HEAD>(job.f, job.Vdr(), job.Z(), head);
}

// The pad value of one value, in the file's encoding: the VDR's when it carries one
// (stored in the file's encoding), else the default pad of the data type (the table
// of 3.5.0 on for current files of version 3.5 or later, else the older table),
// converted from the host's encoding. The fill-value lookup comes first once the
// value layer has it.
template <class G>
CDFstatus PadValue(Job<G> &job, std::int32_t flags, std::int32_t dataType, std::int32_t numElems, std::int64_t valueBytes,
                   unsigned char *pad) {
  if ((flags & VDR_FLAG_PAD_VALUE) != 0)
    return Typed<G, Kind::VDR>(job.f.rc, job.Vdr(), job.Z(), Dir::Read, at<SEL_VDR_PAD_VALUE>(pad));
  bool newer = false;
  if constexpr (G::kBits == 64) {
    std::int32_t version = 0, release = 0;
    const std::int64_t cdr = job.f.cdf->cdrOffset64;
    if (CDFstatus s = GetWord<G, Kind::CDR, SEL_CDR_VERSION>(job.f, cdr, false, &version); s != CDF_OK) return s;
    if (CDFstatus s = GetWord<G, Kind::CDR, SEL_CDR_RELEASE>(job.f, cdr, false, &release); s != CDF_OK) return s;
    newer = std::int64_t{version} * 100 + release > 304;
  }
  std::unique_ptr<unsigned char[]> host(new (std::nothrow) unsigned char[static_cast<std::size_t>(valueBytes)]());
  if (!host) return BAD_MALLOC;
  if (newer) DefaultPadValue(dataType, numElems, host.get());
  else DefaultPadValuePre350(dataType, numElems, host.get());
  const CDFstatus s = ConvertBuffer(HostEncoding(), job.f.cdf->encoding, job.f.cdf->negZeroToPositive, dataType,
                                    numElems, host.get(), pad);
  return IsError(s) ? s : CDF_OK;
}

// Pad values into `count` records at `offset` of a new block, written unconverted
// (the pad is already in the file's encoding).
template <class G>
CDFstatus PadSparseRecords(Job<G> &job, std::int64_t offset, std::int64_t count) {
  const Var &v = *job.var;
  const std::int64_t recordBytes = v.bytesPerStoredRecord;
  if (count <= 0 || recordBytes <= 0) return CDF_OK;
  std::int32_t flags = 0, dataType = 0, numElems = 0;
  if (CDFstatus s = GetWord<G, Kind::VDR, SEL_VDR_FLAGS>(job.f, job.Vdr(), job.Z(), &flags); s != CDF_OK) return s;
  if (CDFstatus s = GetWord<G, Kind::VDR, SEL_VDR_DATA_TYPE>(job.f, job.Vdr(), job.Z(), &dataType); s != CDF_OK)
    return s;
  if (CDFstatus s = GetWord<G, Kind::VDR, SEL_VDR_NUM_ELEMS>(job.f, job.Vdr(), job.Z(), &numElems); s != CDF_OK)
    return s;
  const std::int64_t valueBytes = ElementBytes(dataType) * numElems;
  if (valueBytes <= 0 || recordBytes % valueBytes != 0) return CDF_INTERNAL_ERROR;
  const std::int64_t recordsPerChunk = std::max<std::int64_t>(1, kPadChunkBytes / recordBytes);
  const std::int64_t chunkBytes = std::min(count, recordsPerChunk) * recordBytes;
  std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[static_cast<std::size_t>(chunkBytes)]());
  if (!chunk) return BAD_MALLOC;
  if (CDFstatus s = PadValue(job, flags, dataType, numElems, valueBytes, chunk.get()); s != CDF_OK) return s;
  for (std::int64_t at = valueBytes; at < chunkBytes; at += valueBytes)
    std::memcpy(chunk.get() + at, chunk.get(), static_cast<std::size_t>(valueBytes));
  if (!job.f.rc.ops->seek(job.f.file, offset)) return VAR_WRITE_ERROR;
  for (std::int64_t left = count * recordBytes; left > 0;) {
    const std::int64_t piece = std::min(left, chunkBytes);
    if (!job.f.rc.ops->write(job.f.file, chunk.get(), piece)) return VAR_WRITE_ERROR;
    left -= piece;
  }
  return CDF_OK;
}

// Raises the work file's logical length to `end`, so that a new block reads back
// before its values are written.
template <class G>
void CoverBlock(Job<G> &job, std::int64_t end) {
  PagedFile *file = job.f.file;
  std::int64_t &length = G::kBits == 64 ? file->length64 : file->length32;
  if (length < end) length = end;
}

// Allocates one block for `range` and writes its header.
template <class G>
CDFstatus AllocateVR(Job<G> &job, const AllocationRequest &r, Range range, std::int64_t *offset) {
  if (r.recordType == RECORD_TYPE_CVVR) {
    const std::int64_t cSize = G::kBits == 64 ? r.compressedSize : r.compressedSize32;
    const std::int64_t reserve = G::kBits == 64 ? r.reserveSize : r.reserveSize32;
    if (cSize < 0 || reserve < 0) return CDF_INTERNAL_ERROR;
    const std::int64_t size = cSize + reserve + Positions<G>::kCvvrHeader;
    if (!FitsOffset<G>(size) || !FitsOffset<G>(cSize)) return CDF_WRITE_ERROR;
    if (CDFstatus s = AllocateIrOf<G>(job.f.cdf, size, offset); s != CDF_OK) return s;
    typename G::Offset sizeField = static_cast<typename G::Offset>(size), cSizeField = static_cast<typename G::Offset>(cSize);
    std::int32_t type = RECORD_TYPE_CVVR, reserved = 0;
    if (CDFstatus s = Typed<G, Kind::CVVR>(job.f.rc, *offset, false, Dir::Write, at<SEL_CVVR_RECORD_SIZE>(&sizeField),
                                           at<SEL_CVVR_RECORD_TYPE>(&type), at<SEL_CVVR_RESERVED_A>(&reserved),
                                           at<SEL_CVVR_CSIZE>(&cSizeField));
        s != CDF_OK)
      return s;
    CoverBlock(job, *offset + size);
    return CDF_OK;
  }
  if (r.recordType != RECORD_TYPE_VVR) return CDF_INTERNAL_ERROR;
  const std::int64_t count = range.last - range.first + 1;
  if (count <= 0 || job.var->bytesPerStoredRecord < 0) return CDF_INTERNAL_ERROR;
  const std::int64_t size = count * job.var->bytesPerStoredRecord + Positions<G>::kVvrHeader;
  if (CDFstatus s = AllocateIrOf<G>(job.f.cdf, size, offset); s != CDF_OK) return s;
  std::int32_t type = RECORD_TYPE_VVR;
  if (CDFstatus s = PutIrSize<G>(job.f, *offset, size); s != CDF_OK) return s;
  if (CDFstatus s = MoveHeaderField<G>(job.f.file, *offset, true, Dir::Write, &type); s != CDF_OK) return s;
  CoverBlock(job, *offset + size);
  if (job.var->kind == VAR_KIND_SPARSE_RECORDS && job.var->lastWrittenRecord > range.last)
    return PadSparseRecords(job, *offset + Positions<G>::kVvrHeader, count);
  return CDF_OK;
}

// Index records from `at` to the end of its chain, reading only the next links.
template <class G>
CDFstatus CountVXRs(const FileCtx<G> &f, std::int64_t at, std::int64_t *count) {
  ChainGuard guard;
  *count = 0;
  while (at != 0) {
    if (at < 0 || !guard.Visit(at)) return G::kCorrupted;
    ++*count;
    if (CDFstatus s = GetOffset<G, Kind::VXR, SEL_VXR_NEXT_VXR>(f, at, false, &at); s != CDF_OK) return s;
  }
  return CDF_OK;
}

// Puts a level of 3-slot index records above the chain at `head` of `count` records.
template <class G>
CDFstatus CreateLevel(Job<G> &job, std::int64_t head, std::int64_t count, std::int64_t *newHead,
                      std::int64_t *newCount) {
  const std::int64_t upperBytes = VxrBytes<G>(VXR_UPPER_ENTRIES);
  typename G::VXR upper;
  EmptyVxr<G>(upper, VXR_UPPER_ENTRIES);
  std::int64_t upperAt = 0;
  if (CDFstatus s = AllocateIrOf<G>(job.f.cdf, upperBytes, &upperAt); s != CDF_OK) return s;
  *newHead = upperAt;
  *newCount = 1;
  std::int64_t remaining = count;
  ChainGuard guard;
  for (std::int64_t lower = head; lower != 0;) {
    if (!guard.Visit(lower)) return G::kCorrupted;
    if (upper.numUsedEntries == VXR_UPPER_ENTRIES) {
      std::int64_t nextAt = 0;
      if (CDFstatus s = AllocateIrOf<G>(job.f.cdf, upperBytes, &nextAt); s != CDF_OK) return s;
      upper.nextVxr = static_cast<typename G::Offset>(nextAt);
      if (CDFstatus s = PutVxr<G>(job.f, upperAt, &upper); s != CDF_OK) return s;
      EmptyVxr<G>(upper, VXR_UPPER_ENTRIES);
      upperAt = nextAt;
      ++*newCount;
    }
    typename G::VXR v;
    if (CDFstatus s = GetVxr<G>(job.f, lower, &v); s != CDF_OK) return s;
    int last = 0;
    if (CDFstatus s = LastSlot<G>(v, &last); s != CDF_OK) return s;
    const int slot = upper.numUsedEntries++;
    if (slot == VXR_UPPER_ENTRIES - 1 && remaining < 4) {
      // The last slot takes the rest of the chain as it stands.
      std::int64_t end = lower;
      typename G::VXR tail = v;
      ChainGuard rest;
      while (tail.nextVxr != 0) {
        end = tail.nextVxr;
        if (!rest.Visit(end)) return G::kCorrupted;
        if (CDFstatus s = GetVxr<G>(job.f, end, &tail); s != CDF_OK) return s;
      }
      int tailLast = 0;
      if (CDFstatus s = LastSlot<G>(tail, &tailLast); s != CDF_OK) return s;
      Entry<G>(upper, slot, v.firstRecs[0], tail.lastRecs[tailLast], lower);
      return PutVxr<G>(job.f, upperAt, &upper);
    }
    Entry<G>(upper, slot, v.firstRecs[0], v.lastRecs[last], lower);
    const std::int64_t next = v.nextVxr;
    v.nextVxr = 0;
    if (CDFstatus s = PutVxr<G>(job.f, lower, &v); s != CDF_OK) return s;
    --remaining;
    lower = next;
  }
  return PutVxr<G>(job.f, upperAt, &upper);
}

// Leaves the first index record of a grown lower chain alone under its parent entry
// and puts a new level above the others, to be chained after the parent.
template <class G>
CDFstatus ExtendLevel(Job<G> &job, std::int64_t head, std::int64_t count, std::int64_t *newNext,
                      std::int64_t *newLast, std::int64_t *newCount) {
  typename G::VXR first;
  if (CDFstatus s = GetVxr<G>(job.f, head, &first); s != CDF_OK) return s;
  int last = 0;
  if (CDFstatus s = LastSlot<G>(first, &last); s != CDF_OK) return s;
  *newLast = first.lastRecs[last];
  if (first.nextVxr == 0) return G::kCorrupted;
  if (CDFstatus s = CreateLevel(job, first.nextVxr, count - 1, newNext, newCount); s != CDF_OK) return s;
  first.nextVxr = 0;
  return PutVxr<G>(job.f, head, &first);
}

// Adds a block for `range` after the last entry of the index record at `at` (whose
// last entry points to a block); *added is 1, or 2 when a new record was chained.
template <class G>
CDFstatus AppendEntry(Job<G> &job, const AllocationRequest &r, Range range, std::int64_t at, typename G::VXR &v,
                      std::int64_t *added) {
  int i = 0;
  if (CDFstatus s = LastSlot<G>(v, &i); s != CDF_OK) return s;
  const Var &var = *job.var;
  if (AllowsPassOver<G>(r) && range.first == std::int64_t{v.lastRecs[i]} + 1) {
    std::int32_t type = 0;
    if (CDFstatus s = GetIrType<G>(job.f, v.offsets[i], &type); s != CDF_OK) return s;
    if (type == RECORD_TYPE_VVR) {
      const std::int64_t block = v.offsets[i];
      const std::int64_t size = (range.last - v.firstRecs[i] + 1) * var.bytesPerStoredRecord + Positions<G>::kVvrHeader;
      int grown = 0;
      if (CDFstatus s = ResizeIrOf<G>(job.f.cdf, block, size, nullptr, 0, &grown); s != CDF_OK) return s;
      if (grown) {
        v.lastRecs[i] = static_cast<std::int32_t>(range.last);
        if (CDFstatus s = PutVxr<G>(job.f, at, &v); s != CDF_OK) return s;
        CoverBlock(job, block + size);
        *added = 1;
        if (var.kind == VAR_KIND_SPARSE_RECORDS && var.lastWrittenRecord > range.last)
          return PadSparseRecords(job, block + Positions<G>::kVvrHeader + (range.first - v.firstRecs[i]) * var.bytesPerStoredRecord,
                                  range.last - range.first + 1);
        return CDF_OK;
      }
    }
  }
  if (v.numUsedEntries < v.numEntries) {
    std::int64_t block = 0;
    if (CDFstatus s = AllocateVR(job, r, range, &block); s != CDF_OK) return s;
    Entry<G>(v, v.numUsedEntries++, range.first, range.last, block);
    *added = 1;
    return PutVxr<G>(job.f, at, &v);
  }
  std::int64_t newAt = 0, block = 0;
  if (CDFstatus s = AllocateIrOf<G>(job.f.cdf, VxrBytes<G>(VXR_LEAF_ENTRIES), &newAt); s != CDF_OK) return s;
  if (CDFstatus s = AllocateVR(job, r, range, &block); s != CDF_OK) return s;
  v.nextVxr = static_cast<typename G::Offset>(newAt);
  if (CDFstatus s = PutVxr<G>(job.f, at, &v); s != CDF_OK) return s;
  typename G::VXR w;
  InitNewVxrOf<G>(&w, static_cast<std::int32_t>(range.first), static_cast<std::int32_t>(range.last), block);
  *added = 2;
  return PutVxr<G>(job.f, newAt, &w);
}

// Appends `range` after the last entry of the chain at `head`; *count is the chain's
// length afterwards.
template <class G>
CDFstatus AppendRecords(Job<G> &job, const AllocationRequest &r, Range range, std::int64_t head, std::int64_t *count);

// Appends the block for `range` behind slot e, the last used slot of the index record
// at `at`: beside it when that slot names a value block, else at the end of the lower
// chain it names, which gains a level above it once it holds more than three records.
// *count grows by the index records added to this level.
template <class G>
CDFstatus AppendBehindSlot(Job<G> &job, const AllocationRequest &r, Range range, std::int64_t at,
                           typename G::VXR &v, int e, std::int64_t *count) {
  Target target;
  if (CDFstatus s = GetTarget<G>(job.f, v.offsets[e], &target); s != CDF_OK) return s;
  if (target == Target::Values) {
    std::int64_t added = 0;
    if (CDFstatus s = AppendEntry(job, r, range, at, v, &added); s != CDF_OK) return s;
    *count += added - 1;
  } else {
    std::int64_t sub = 0;
    if (CDFstatus s = AppendRecords(job, r, range, v.offsets[e], &sub); s != CDF_OK) return s;
    v.lastRecs[e] = static_cast<std::int32_t>(range.last);
    if (sub > 3) {
      std::int64_t next = 0, last = 0, made = 0;
      if (CDFstatus s = ExtendLevel(job, v.offsets[e], sub, &next, &last, &made); s != CDF_OK) return s;
      v.lastRecs[e] = static_cast<std::int32_t>(last);
      v.nextVxr = static_cast<typename G::Offset>(next);
      *count += made;
    }
    if (CDFstatus s = PutVxr<G>(job.f, at, &v); s != CDF_OK) return s;
  }
  return CDF_OK;
}

template <class G>
CDFstatus AppendRecords(Job<G> &job, const AllocationRequest &r, Range range, std::int64_t head, std::int64_t *count) {
  if (!Descend(job.path, head)) return G::kCorrupted;
  std::int64_t at = head;
  typename G::VXR v;
  if (CDFstatus s = GetVxr<G>(job.f, at, &v); s != CDF_OK) return s;
  *count = 1;
  ChainGuard guard;
  guard.Visit(at);
  while (v.nextVxr != 0) {
    at = v.nextVxr;
    if (!guard.Visit(at) || !MoveAlong(job.path, at)) return G::kCorrupted;
    if (CDFstatus s = GetVxr<G>(job.f, at, &v); s != CDF_OK) return s;
    ++*count;
  }
  int e = 0;
  if (CDFstatus s = LastSlot<G>(v, &e); s != CDF_OK) return s;
  if (CDFstatus s = AppendBehindSlot(job, r, range, at, v, e, count); s != CDF_OK) return s;
  --job.path.depth;
  return CDF_OK;
}

// Inserts a block for `range` at slot j of the index record at `at`, carrying the
// entries pushed out of full records along the chain; *changed counts the records
// after this one that changed (an appended one included).
template <class G>
CDFstatus InsertEntry(Job<G> &job, std::int64_t at, typename G::VXR &v, int j, Range range, std::int64_t block,
                      std::int64_t *changed) {
  *changed = 0;
  std::int64_t first = range.first, last = range.last, offset = block;
  ChainGuard guard;
  guard.Visit(at);
  for (int pos = j;;) {
    const int slots = v.numEntries;
    const bool full = v.numUsedEntries == slots;
    const std::int64_t outFirst = v.firstRecs[slots - 1], outLast = v.lastRecs[slots - 1];
    const std::int64_t outOffset = v.offsets[slots - 1];
    const int top = full ? slots - 1 : v.numUsedEntries;
    for (int k = top; k > pos; --k) Entry<G>(v, k, v.firstRecs[k - 1], v.lastRecs[k - 1], v.offsets[k - 1]);
    Entry<G>(v, pos, first, last, offset);
    if (!full) {
      ++v.numUsedEntries;
      return PutVxr<G>(job.f, at, &v);
    }
    first = outFirst, last = outLast, offset = outOffset;
    if (v.nextVxr == 0) {
      std::int64_t newAt = 0;
      if (CDFstatus s = AllocateIrOf<G>(job.f.cdf, VxrBytes<G>(VXR_LEAF_ENTRIES), &newAt); s != CDF_OK) return s;
      v.nextVxr = static_cast<typename G::Offset>(newAt);
      if (CDFstatus s = PutVxr<G>(job.f, at, &v); s != CDF_OK) return s;
      typename G::VXR w;
      InitNewVxrOf<G>(&w, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last), offset);
      ++*changed;
      return PutVxr<G>(job.f, newAt, &w);
    }
    if (CDFstatus s = PutVxr<G>(job.f, at, &v); s != CDF_OK) return s;
    at = v.nextVxr;
    if (!guard.Visit(at)) return G::kCorrupted;
    if (CDFstatus s = GetVxr<G>(job.f, at, &v); s != CDF_OK) return s;
    if (v.numEntries <= 0) return G::kCorrupted;
    ++*changed;
    pos = 0;
  }
}

// Puts new levels above the lower chain of entry j while it has more than 2 records.
template <class G>
CDFstatus KeepLowerShallow(Job<G> &job, typename G::VXR &v, int j, std::int64_t count) {
  while (count > 2) {
    std::int64_t head = 0, made = 0;
    if (CDFstatus s = CreateLevel(job, v.offsets[j], count, &head, &made); s != CDF_OK) return s;
    v.offsets[j] = static_cast<typename G::Offset>(head);
    count = made;
  }
  return CDF_OK;
}

// One insertion pass into the chain at `head`: *count is the number of its records
// as the caller needs it, *done the last record handled.
template <class G>
CDFstatus InsertRecords(Job<G> &job, std::int64_t head, std::int64_t *count, std::int64_t *done,
                        const AllocationRequest &r, Range range) {
  if (!Descend(job.path, head)) return G::kCorrupted;
  *count = 0;
  ChainGuard guard;
  std::int64_t at = head;
  typename G::VXR v;
  for (;;) {
    if (!guard.Visit(at) || !MoveAlong(job.path, at)) return G::kCorrupted;
    if (CDFstatus s = GetVxr<G>(job.f, at, &v); s != CDF_OK) return s;
    if (v.numUsedEntries <= 0) return G::kCorrupted;
    ++*count;
    for (int j = 0; j < v.numUsedEntries; ++j) {
      const std::int64_t first = v.firstRecs[j], last = v.lastRecs[j];
      if (range.first > last) continue;
      Target target;
      if (CDFstatus s = GetTarget<G>(job.f, v.offsets[j], &target); s != CDF_OK) return s;
      const bool before = range.first < first;
      if (target == Target::Index) {
        Range lower = range;
        lower.last = std::min(range.last, before ? first - 1 : last);
        std::int64_t sub = 0;
        if (CDFstatus s = InsertRecords(job, v.offsets[j], &sub, done, r, lower); s != CDF_OK) return s;
        if (before) v.firstRecs[j] = static_cast<std::int32_t>(range.first);
        if (CDFstatus s = KeepLowerShallow(job, v, j, sub); s != CDF_OK) return s;
        if (CDFstatus s = PutVxr<G>(job.f, at, &v); s != CDF_OK) return s;
        std::int64_t after = 0;
        if (CDFstatus s = CountVXRs(job.f, v.nextVxr, &after); s != CDF_OK) return s;
        *count += after;
        --job.path.depth;
        return CDF_OK;
      }
      if (!before || range.last >= first) {
        // Records already allocated are passed over, only where the request allows.
        if (!AllowsPassOver<G>(r)) return CDF_INTERNAL_ERROR;
        sX(SOME_ALREADY_ALLOCATED, &job.merged);
      }
      if (!before) {
        *done = std::min(last, range.last);
        std::int64_t after = 0;
        if (CDFstatus s = CountVXRs(job.f, v.nextVxr, &after); s != CDF_OK) return s;
        *count += after;
        --job.path.depth;
        return CDF_OK;
      }
      const Range mine{range.first, std::min(range.last, first - 1)};
      std::int64_t block = 0, changed = 0;
      if (CDFstatus s = AllocateVR(job, r, mine, &block); s != CDF_OK) return s;
      if (CDFstatus s = InsertEntry(job, at, v, j, mine, block, &changed); s != CDF_OK) return s;
      *count += changed;
      *done = mine.last;
      --job.path.depth;
      return CDF_OK;
    }
    if (v.nextVxr == 0) break;
    at = v.nextVxr;
  }
  // After every entry of the chain: append behind the last one.
  const int e = v.numUsedEntries - 1;
  if (CDFstatus s = AppendBehindSlot(job, r, range, at, v, e, count); s != CDF_OK) return s;
  *done = range.last;
  --job.path.depth;
  return CDF_OK;
}

template <class G>
CDFstatus UpdateTail(Job<G> &job) {
  std::int64_t at = 0;
  if (CDFstatus s = ReadHead(job, &at); s != CDF_OK) return s;
  if (at == 0) return PutOffset<G, Kind::VDR, SEL_VDR_VXR_TAIL>(job.f, job.Vdr(), job.Z(), 0);
  Ancestry path;
  for (;;) {
    if (!Descend(path, at)) return G::kCorrupted;
    typename G::VXR v;
    ChainGuard guard;
    for (;;) {
      if (!guard.Visit(at) || !MoveAlong(path, at)) return G::kCorrupted;
      if (CDFstatus s = GetVxr<G>(job.f, at, &v); s != CDF_OK) return s;
      if (v.nextVxr == 0) break;
      at = v.nextVxr;
    }
    int e = 0;
    if (CDFstatus s = LastSlot<G>(v, &e); s != CDF_OK) return s;
    Target target;
    if (CDFstatus s = GetTarget<G>(job.f, v.offsets[e], &target); s != CDF_OK) return s;
    if (target == Target::Values) return PutOffset<G, Kind::VDR, SEL_VDR_VXR_TAIL>(job.f, job.Vdr(), job.Z(), at);
    at = v.offsets[e];
  }
}

}  // namespace

template <class G>
void InitNewVxrOf(typename G::VXR *vxr, std::int32_t first, std::int32_t last, std::int64_t offset) {
  EmptyVxr<G>(*vxr, VXR_LEAF_ENTRIES);
  Entry<G>(*vxr, 0, first, last, offset);
  vxr->numUsedEntries = 1;
}

template <class G>
CDFstatus CountVxrsOf(OpenCDF *cdf, std::int64_t vxr, std::int32_t *count) {
  std::int64_t n = 0;
  const CDFstatus s = CountVXRs(FileCtx<G>(cdf), vxr, &n);
  if (s == CDF_OK && count) *count = static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX));
  return s;
}

template <class G>
CDFstatus UpdateVxrTailOf(OpenCDF *cdf, Var *var) {
  if (!cdf || !var || !cdf->workFile) return CDF_INTERNAL_ERROR;
  Job<G> job(cdf, var);
  return UpdateTail(job);
}

// Whether the new block and one new leaf index record would still end inside the
// offsets of the generation if both went to the end of the file. Checked before any
// record is placed, so a request that cannot be held leaves the file as it was
// (space that a free record could give is not counted: the refusal errs on the safe
// side, and only in files that near the limit).
template <class G>
CDFstatus CheckRoomAtEnd(Job<G> &job, const AllocationRequest &r) {
  if constexpr (G::kBits == 64) {
    return CDF_OK;
  } else {
    std::int64_t eof = 0;
    if (CDFstatus s = GetOffset<G, Kind::GDR, SEL_GDR_EOF>(job.f, job.f.Gdr(), false, &eof); s != CDF_OK) return s;
    const std::int64_t block =
        r.recordType == RECORD_TYPE_CVVR
            ? std::int64_t{r.compressedSize32} + r.reserveSize32 + Positions<G>::kCvvrHeader
            : (std::int64_t{r.lastRecord} - r.firstRecord + 1) * job.var->bytesPerStoredRecord +
                  Positions<G>::kVvrHeader;
    const std::int64_t need = block + VxrBytes<G>(VXR_LEAF_ENTRIES);
    if (eof < 0 || block < 0 || !FitsOffset<G>(need) || !FitsOffset<G>(eof + need)) return CDF_WRITE_ERROR;
    return CDF_OK;
  }
}

template <class G>
CDFstatus AllocateRecordsOf(OpenCDF *cdf, Var *var, const AllocationRequest &r) {
  if (!cdf || !var || !cdf->workFile) return CDF_INTERNAL_ERROR;
  if (r.firstRecord < 0 || r.lastRecord < r.firstRecord) return CDF_INTERNAL_ERROR;
  if (r.recordType != RECORD_TYPE_VVR && r.recordType != RECORD_TYPE_CVVR) return CDF_INTERNAL_ERROR;
  Job<G> job(cdf, var);
  if (CDFstatus s = CheckRoomAtEnd(job, r); s != CDF_OK) return s;
  std::int64_t head = 0;
  if (CDFstatus s = ReadHead(job, &head); s != CDF_OK) return s;
  if (head == 0) {
    std::int64_t vxrAt = 0, block = 0;
    if (CDFstatus s = AllocateIrOf<G>(cdf, VxrBytes<G>(VXR_LEAF_ENTRIES), &vxrAt); s != CDF_OK) return s;
    if (CDFstatus s = AllocateVR(job, r, Range{r.firstRecord, r.lastRecord}, &block); s != CDF_OK) return s;
    typename G::VXR v;
    InitNewVxrOf<G>(&v, r.firstRecord, r.lastRecord, block);
    if (CDFstatus s = PutVxr<G>(job.f, vxrAt, &v); s != CDF_OK) return s;
    if (CDFstatus s = PutOffset<G, Kind::VDR, SEL_VDR_VXR_HEAD>(job.f, job.Vdr(), job.Z(), vxrAt); s != CDF_OK)
      return s;
    return PutOffset<G, Kind::VDR, SEL_VDR_VXR_TAIL>(job.f, job.Vdr(), job.Z(), vxrAt);
  }
  for (std::int64_t first = r.firstRecord; first <= r.lastRecord;) {
    std::int64_t count = 0, done = first - 1;
    job.path.depth = 0;
    if (CDFstatus s = InsertRecords(job, head, &count, &done, r, Range{first, r.lastRecord}); s != CDF_OK) return s;
    while (count > 2) {
      std::int64_t newHead = 0, made = 0;
      if (CDFstatus s = CreateLevel(job, head, count, &newHead, &made); s != CDF_OK) return s;
      if (CDFstatus s = PutOffset<G, Kind::VDR, SEL_VDR_VXR_HEAD>(job.f, job.Vdr(), job.Z(), newHead); s != CDF_OK)
        return s;
      head = newHead;
      count = made;
    }
    if (done < first) return CDF_INTERNAL_ERROR;  // no progress: the loop would not end
    first = done + 1;
  }
  if (!sX(UpdateTail(job), &job.merged)) return job.merged;
  return job.merged;
}

#define CDF_INSTANTIATE(G)                                                                      \
  template CDFstatus AllocateRecordsOf<G>(OpenCDF *, Var *, const AllocationRequest &);         \
  template CDFstatus UpdateVxrTailOf<G>(OpenCDF *, Var *);                                      \
  template void InitNewVxrOf<G>(typename G::VXR *, std::int32_t, std::int32_t, std::int64_t);   \
  template CDFstatus CountVxrsOf<G>(OpenCDF *, std::int64_t, std::int32_t *);
CDF_INSTANTIATE(Gen64)
CDF_INSTANTIATE(Gen32)
#undef CDF_INSTANTIATE

}  // namespace cdf::rec

namespace cdf {

#define CDF_GEN Gen64
#define CDF_PICK(current, legacy) current
#include "engine/records/allocation_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

}  // namespace cdf
