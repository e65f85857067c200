// An in-memory copy of a variable's whole record index: its value blocks as one list
// in record order, built by one walk of the index records and answering the record
// searches by binary search, so a search costs the same at any size of index.
//
// A copy holds while none of the bytes it was read from change: the work file tells
// its watch of every write before it is made (and of every drop of its pages), and a
// write that touches an index record or the header of a block a copy names drops that
// copy. So every path that changes an index (allocation, block insertion, record
// deletion, a compressed block moved, bytes written by hand) is covered, in both
// generations, without knowing of the copies.
//
// Only an index that the descending searches read the same way is copied: every
// entry ascending and disjoint from the one before, each upper entry spanning exactly
// the blocks below it, every entry pointing at an index or value record, no index
// record met twice, the depth bounded. Any other index, a read failure, or a copy
// beyond the memory bound leaves the searches to descend the records themselves,
// with their own statuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/stream/paged_file.h"

namespace cdf::rec {

// Allocates the large lists of a copy on huge pages where the system offers them on
// request, so the random probes of a search miss the address cache less often.
template <class T>
struct CopyAllocator {
  using value_type = T;
  CopyAllocator() = default;
  template <class U>
  CopyAllocator(const CopyAllocator<U> &) {}
  T *allocate(std::size_t n);
  void deallocate(T *p, std::size_t n);
  template <class U>
  bool operator==(const CopyAllocator<U> &) const { return true; }
};
// Bytes of the allocations placed on huge pages, and of one such page.
constexpr std::size_t kHugePageBytes = std::size_t{1} << 21;
void *AllocateCopyList(std::size_t bytes);
void FreeCopyList(void *p, std::size_t bytes);
template <class T>
T *CopyAllocator<T>::allocate(std::size_t n) {
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  return static_cast<T *>(AllocateCopyList(n * sizeof(T)));
}
template <class T>
void CopyAllocator<T>::deallocate(T *p, std::size_t n) {
  FreeCopyList(p, n * sizeof(T));
}

// One value block of an index: records first .. last at offset, and the size and
// type its record's header gave when the copy was walked.
struct IndexBlock {
  std::int32_t first;
  std::int32_t last;
  std::int64_t offset;
  std::int64_t size;
  std::int32_t type;
};

// Most blocks the copies of one file hold together (about 49 bytes each with the
// byte ranges watched for them).
constexpr std::size_t kIndexCopyBlocks = std::size_t{1} << 20;
// Searches a dropped copy answers through the records, with no write between them,
// before it is walked again; more when the copy dropped had served fewer searches than
// a quarter of its blocks, so walks never cost more than the searches they speed up.
constexpr std::int64_t kIndexCopyDelay = 64;
// Blocks a span covers on average when the blocks are spread evenly, and those of a
// span a search looks at in turn before it searches the rest by halves.
constexpr std::size_t kBlocksPerSpan = 8;
constexpr std::size_t kScannedBlocks = 16;
// Most copies of one file that hold at once (each write is checked against each).
constexpr std::size_t kIndexCopiesHeld = 64;

// One variable's copy, and when it is walked again.
struct IndexCopy {
  bool valid = false;      // the lists below answer for the index at `head`
  bool failed = false;     // the last walk gave up: none again before a change
  std::int64_t head = 0;   // the top index record the copy was walked from
  // The bytes of the VDR's index head are among those watched: while the copy holds,
  // the VDR names the same head, so a search may answer without reading it.
  bool headWatched = false;
  std::vector<IndexBlock, CopyAllocator<IndexBlock>> blocks;  // by record
  // The records' range cut into equal spans (about one for every kBlocksPerSpan
  // blocks): span k names the first block ending at or after its first record. A search
  // reads its span and the few blocks up to the next span's, instead of probing the
  // whole list.
  std::vector<std::uint32_t> spans;
  std::int64_t spanBase = 0;  // the first record of span 0
  int spanShift = 0;          // log2 of the records of a span
  // The byte ranges [from, to) the copy was read from, sorted and disjoint.
  std::vector<std::pair<std::int64_t, std::int64_t>> watched;
  std::int64_t searchesSinceChange = 0;  // while not valid
  std::uint64_t writesSeen = 0;          // the file's count of writes at the last search
  std::int64_t servedSinceWalk = 0;      // while valid
  std::int64_t delay = 0;                // searches to wait before the next walk

  // The block holding `record`, or null.
  const IndexBlock *Holding(std::int32_t record) const;
  // The block holding `record`.
  bool Find(std::int32_t record, std::int32_t *first, std::int32_t *last, std::int64_t *offset) const;
  // The first existing record at or after `record`.
  bool Next(std::int32_t record, std::int32_t *next) const;
  // The last existing record at or before `record`.
  bool Prev(std::int32_t record, std::int32_t *prev) const;
  // The header (size and type) of the values record at `offset` holding records
  // first .. last, as a block of the copy; false when the copy has no such block.
  bool Header(std::int32_t first, std::int32_t last, std::int64_t offset, std::int64_t *size,
              std::int32_t *type) const;
  // Fills the spans from the blocks.
  void Group();
  // The index of the first block ending at or after `record` (blocks.size(): none).
  std::size_t FirstEndingFrom(std::int32_t record) const;
  // Whether a write of [from, to) touches what the copy was read from.
  bool Touches(std::int64_t from, std::int64_t to) const;
};

// The copies of one work file, kept as its watch.
class IndexCopies final : public ContentWatch {
 public:
  // The copies of `file`, attached on first use; null when none can be.
  static IndexCopies *Of(PagedFile *file);
  // The copies attached to `file`, or null: nothing is attached.
  static IndexCopies *AttachedTo(PagedFile *file) {
    ContentWatch *w = file->watch.get();
    return w != nullptr && typeid(*w) == typeid(IndexCopies) ? static_cast<IndexCopies *>(w) : nullptr;
  }
  // The copy of the variable whose VDR is at `vdr` when it holds and watches the
  // VDR's index head; null otherwise. Nothing is added.
  IndexCopy *HeldWithHead(std::int64_t vdr, bool zVar) {
    const std::int64_t key = vdr * 2 + (zVar ? 1 : 0);
    if (last_ == nullptr || lastKey_ != key) {
      const auto it = copies_.find(key);
      if (it == copies_.end()) return nullptr;
      last_ = &it->second;
      lastKey_ = key;
    }
    return last_->valid && last_->headWatched ? last_ : nullptr;
  }
  // The copy of the variable whose VDR is at `vdr`.
  IndexCopy &For(std::int64_t vdr, bool zVar) { return copies_[vdr * 2 + (zVar ? 1 : 0)]; }
  // Blocks that copies other than `except` hold.
  std::size_t HeldBesides(const IndexCopy &except) const;
  // Copies that hold now.
  std::size_t Holding() const { return held_.size(); }
  // Writes the file has had since the copies were attached.
  std::uint64_t Writes() const { return writes_; }
  // Marks a copy walked.
  void Hold(IndexCopy &copy, std::int64_t head);
  // Drops a copy; the next walk waits as the searches it served ask.
  void Drop(IndexCopy &copy);
  void Changed(std::int64_t from, std::int64_t to) override;

 private:
  // Elements of an unordered map keep their place, so the copy found last may be
  // remembered (copies are never erased from the map).
  std::unordered_map<std::int64_t, IndexCopy> copies_;
  IndexCopy *last_ = nullptr;
  std::int64_t lastKey_ = 0;
  std::vector<IndexCopy *> held_;  // the copies that hold, each checked at every write
  std::uint64_t writes_ = 0;
};

}  // namespace cdf::rec
