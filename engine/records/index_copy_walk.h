// The walk that builds a variable's index copy (engine/records/index_copy.h), for
// either generation, and the one question the searches ask: the copy to answer from.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <new>
#include <unordered_set>

#include "engine/records/index_cache.h"
#include "engine/records/index_copy.h"
#include "engine/records/index_io.h"
#include "engine/stream/paged_file.h"

namespace cdf::rec {

namespace index_copy {

// Reads of the walk, served from a few windows of the file read in one transfer each:
// the records of an index lie mostly in file order, so most reads need no transfer.
// The bytes are those a read of the file gives; a read no window can hold goes to
// the file as it is.
class WindowedReads {
 public:
  explicit WindowedReads(const RecordContext &rc) : rc_(rc) {}
  // The operations of a record context reading through `reads`.
  static RecordContext Through(WindowedReads *reads) {
    RecordContext rc = reads->rc_;
    rc.ops = &kOps;
    rc.file = reads;
    return rc;
  }
  bool Read(std::int64_t at, void *out, std::int64_t bytes) {
    if (at < 0 || bytes < 0 || bytes > kWindowBytes) return Direct(at, out, bytes);
    const std::int64_t start = at / kWindowBytes * kWindowBytes;
    for (Window &w : windows_) {
      if (w.bytes > 0 && w.start == start && at + bytes <= start + w.bytes) {
        std::memcpy(out, w.data + (at - start), static_cast<std::size_t>(bytes));
        return true;
      }
    }
    const std::int64_t length = rc_.ops->length(rc_.file);
    // A read across a window's end, or past the file's, goes to the file as it is.
    if (length < 0 || at + bytes > length || at + bytes > start + kWindowBytes) return Direct(at, out, bytes);
    Window &w = windows_[next_];
    next_ = (next_ + 1) % kWindows;
    w.bytes = 0;
    const std::int64_t fill = std::min(kWindowBytes, length - start);
    if (!rc_.ops->seek(rc_.file, start) || !rc_.ops->read(rc_.file, w.data, fill)) return Direct(at, out, bytes);
    w.start = start;
    w.bytes = fill;
    std::memcpy(out, w.data + (at - start), static_cast<std::size_t>(bytes));
    return true;
  }

 private:
  // One scattered block of the paged file: a window of a page not cached is read on
  // its own, not with its whole page (see Walk).
  static constexpr std::int64_t kWindowBytes = kScatteredBlockBytes;
  static constexpr int kWindows = 4;
  struct Window {
    std::int64_t start = 0;
    std::int64_t bytes = 0;  // 0: empty
    unsigned char data[kWindowBytes];
  };

  bool Direct(std::int64_t at, void *out, std::int64_t bytes) {
    return rc_.ops->seek(rc_.file, at) && rc_.ops->read(rc_.file, out, bytes);
  }
  static bool SeekOp(void *file, std::int64_t at) {
    static_cast<WindowedReads *>(file)->position_ = at;
    return true;
  }
  static bool ReadOp(void *file, void *out, std::int64_t bytes) {
    auto *reads = static_cast<WindowedReads *>(file);
    return reads->Read(reads->position_, out, bytes);
  }
  static bool WriteOp(void *, const void *, std::int64_t) { return false; }
  static std::int64_t LengthOp(void *file) {
    const auto *reads = static_cast<WindowedReads *>(file);
    return reads->rc_.ops->length(reads->rc_.file);
  }
  static MetadataCache *CacheOp(void *) { return nullptr; }
  static constexpr FileOps kOps{SeekOp, ReadOp, WriteOp, LengthOp, CacheOp};

  const RecordContext &rc_;
  std::int64_t position_ = 0;
  Window windows_[kWindows];
  int next_ = 0;
};

// Reads the whole index below `head` into a copy's lists, or gives up (false) on any
// failure or on an index the searches would read differently.
template <class G>
class Walk {
 public:
  Walk(const FileCtx<G> &f, IndexCopy &copy, std::size_t room)
      : scattered_(f.file), f_(f), reads_(std::make_unique<WindowedReads>(f.rc)), copy_(copy), room_(room) {
    f_.rc = WindowedReads::Through(reads_.get());
  }

  // `headField` is the byte range of the VDR field naming `head`, watched with the
  // index.
  bool Run(std::int64_t head, std::pair<std::int64_t, std::int64_t> headField) {
    std::int32_t end = 0;
    bool any = false;
    if (!Chain(head, 1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), &any,
               &end))
      return false;
    copy_.watched.push_back(headField);
    // Value records mostly lie in record order, index records less so: each list is
    // sorted apart (a sorted one is only checked), then the two are merged.
    for (auto *list : {&headers_, &copy_.watched})
      if (!std::is_sorted(list->begin(), list->end())) std::sort(list->begin(), list->end());
    auto &w = copy_.watched;
    const std::size_t indexRanges = w.size();
    w.insert(w.end(), headers_.begin(), headers_.end());
    std::vector<std::pair<std::int64_t, std::int64_t>>().swap(headers_);
    std::inplace_merge(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(indexRanges), w.end());
    // Ranges that meet or overlap become one.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (kept > 0 && w[i].first <= w[kept - 1].second) {
        w[kept - 1].second = std::max(w[kept - 1].second, w[i].second);
      } else {
        w[kept++] = w[i];
      }
    }
    w.resize(kept);
    copy_.Group();
    return true;
  }

 private:
  // The chain at `head`, whose blocks must lie in lo .. hi; *any tells whether it held
  // a block, *end the last record of its last block.
  bool Chain(std::int64_t head, int level, std::int32_t lo, std::int32_t hi, bool *any, std::int32_t *end) {
    if (level > kMaxIndexDepth) return false;
    *any = false;
    for (std::int64_t at = head; at != 0;) {
      if (!visited_.insert(at).second) return false;
      typename G::VXR v;
      if (DecodeVxr<G>(f_, at, &v) != CDF_OK) return false;
      copy_.watched.emplace_back(at, at + VxrBytes<G>(v.numEntries));
      for (int i = 0; i < v.numUsedEntries; ++i) {
        const std::int32_t first = v.firstRecs[i], last = v.lastRecs[i];
        const std::int64_t to = v.offsets[i];
        // Ascending and disjoint from every block before.
        if (last < first || first < lo || last > hi || (seen_ && first <= floor_)) return false;
        Target target;
        std::int64_t size = 0;
        std::int32_t type = 0;
        if (!TargetOf(to, &target, &size, &type)) return false;
        headers_.emplace_back(to, to + Positions<G>::kVvrHeader);
        if (target == Target::Index) {
          bool below = false;
          std::int32_t belowEnd = 0;
          if (!Chain(to, level + 1, first, last, &below, &belowEnd)) return false;
          // The entry spans what lies below it, as the backward search takes it to.
          if (!below || belowEnd != last) return false;
        } else {
          if (copy_.blocks.size() >= room_) return false;
          copy_.blocks.push_back({first, last, to, size, type});
          seen_ = true;
          floor_ = last;
        }
        *any = true;
        *end = last;
      }
      at = v.nextVxr;
    }
    return true;
  }

  // What the entry naming `at` points at, read as GetTarget reads it, with the
  // record's size and type as its header holds them.
  bool TargetOf(std::int64_t at, Target *target, std::int64_t *size, std::int32_t *recordType) {
    constexpr int W = G::kOffsetWidth;
    if (at <= 0 || at > kMaxRecordOffset) return false;
    unsigned char bytes[W + 4];
    if (!reads_->Read(at, bytes, W + 4)) return false;
    std::uint64_t word = 0;
    for (int i = 0; i < W; ++i) word = word << 8 | bytes[i];
    *size = static_cast<typename G::Offset>(static_cast<std::make_unsigned_t<typename G::Offset>>(word));
    const unsigned char *t = bytes + W;
    const std::int32_t type = static_cast<std::int32_t>(std::uint32_t{t[0]} << 24 | std::uint32_t{t[1]} << 16 |
                                                        std::uint32_t{t[2]} << 8 | t[3]);
    *recordType = type;
    if (type == RECORD_TYPE_VXR) *target = Target::Index;
    else if (type == RECORD_TYPE_VVR || type == RECORD_TYPE_CVVR) *target = Target::Values;
    else return false;
    return true;
  }

  // The walk reads a few bytes of each record an entry points at (its type), mostly
  // one record to a page: while it runs, a page not cached gives only the block
  // around such a piece (the paged file's scattered reads), and a page read densely
  // is still brought in whole.
  ScatteredReads scattered_;
  FileCtx<G> f_;  // reading through reads_
  std::unique_ptr<WindowedReads> reads_;
  IndexCopy &copy_;
  std::size_t room_;
  std::unordered_set<std::int64_t> visited_;
  // The header ranges of the records the entries point at (copy_.watched takes the
  // index records' ranges until the two are merged).
  std::vector<std::pair<std::int64_t, std::int64_t>> headers_;
  bool seen_ = false;       // a block was taken
  std::int32_t floor_ = 0;  // the last record of the last block taken
};

}  // namespace index_copy

// The byte range of the index head field of the VDR at `vdr`.
template <class G>
std::pair<std::int64_t, std::int64_t> VdrHeadField(std::int64_t vdr) {
  constexpr FieldSpec kHead = Fields<G>::kVdr[5];
  static_assert(kHead.selector == SEL_VDR_VXR_HEAD && !kHead.shifted, "the VDR's index head field");
  return {vdr + kHead.offset, vdr + kHead.offset + kHead.width};
}

// The copy of the variable at `vdr` when one holds, answering without a read of the
// VDR (its index head is watched with the copy, so it names the index the copy was
// walked from); null when none holds or the file is in error.
inline const IndexCopy *HeldIndexCopy(PagedFile *file, std::int64_t vdr, bool zVar) {
  if (file == nullptr || file->error != 0) return nullptr;
  IndexCopies *copies = IndexCopies::AttachedTo(file);
  if (copies == nullptr) return nullptr;
  IndexCopy *copy = copies->HeldWithHead(vdr, zVar);
  if (copy != nullptr) ++copy->servedSinceWalk;
  return copy;
}

// The copy of the index at `head` of the variable at `vdr`, walked when it is due;
// null when the searches must descend the records (a file in error, a copy not due,
// an index that cannot be copied).
template <class G>
const IndexCopy *IndexCopyFor(const FileCtx<G> &f, std::int64_t vdr, bool zVar, std::int64_t head) {
  if (f.file == nullptr || f.file->error != 0 || head == 0) return nullptr;
  IndexCopies *copies = IndexCopies::Of(f.file);
  if (copies == nullptr) return nullptr;
  IndexCopy *kept = nullptr;
  try {
    kept = &copies->For(vdr, zVar);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  IndexCopy &copy = *kept;
  if (copy.valid && copy.head != head) copies->Drop(copy);  // the VDR names another index now
  if (copy.valid) {
    ++copy.servedSinceWalk;
    return &copy;
  }
  if (copy.writesSeen != copies->Writes()) {
    copy.writesSeen = copies->Writes();
    copy.searchesSinceChange = 0;
    copy.failed = false;
  }
  if (copy.failed || copy.searchesSinceChange++ < copy.delay || copies->Holding() >= kIndexCopiesHeld)
    return nullptr;
  const std::size_t held = copies->HeldBesides(copy);
  const std::size_t room = held < kIndexCopyBlocks ? kIndexCopyBlocks - held : 0;
  bool walked = false;
  try {
    walked = index_copy::Walk<G>(f, copy, room).Run(head, VdrHeadField<G>(vdr));
  } catch (const std::bad_alloc &) {
    walked = false;
  }
  if (!walked) {
    copies->Drop(copy);
    copy.failed = true;
    return nullptr;
  }
  try {
    copies->Hold(copy, head);
    copy.headWatched = true;
  } catch (const std::bad_alloc &) {
    copies->Drop(copy);
    return nullptr;
  }
  return &copy;
}

}  // namespace cdf::rec
