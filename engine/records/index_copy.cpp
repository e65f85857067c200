// The copies' searches, the check of a write against what they were read from, and
// their keeping on the work file.
#include "engine/records/index_copy.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace cdf::rec {

void *AllocateCopyList(std::size_t bytes) {
  if (bytes < kHugePageBytes) return ::operator new(bytes);
  const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void *p = std::aligned_alloc(kHugePageBytes, rounded);
  if (p == nullptr) throw std::bad_alloc();
  // Only advice: a system without huge pages keeps the ordinary ones.
  (void)madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void FreeCopyList(void *p, std::size_t bytes) {
  if (bytes < kHugePageBytes) ::operator delete(p);
  else std::free(p);
}

std::size_t IndexCopy::FirstEndingFrom(std::int32_t record) const {
  if (blocks.empty() || record > blocks.back().last) return blocks.size();
  if (record < spanBase) return 0;
  const auto k = static_cast<std::size_t>((record - spanBase) >> spanShift);
  // The answer ends at or after `record`, so at or after span k's first record; and no
  // later than the first block ending at or after span k + 1's first record.
  std::size_t from = spans[k];
  const std::size_t to = k + 1 < spans.size() ? std::min<std::size_t>(spans[k + 1] + std::size_t{1}, blocks.size())
                                              : blocks.size();
  // A span holds about kBlocksPerSpan blocks: its first ones are looked at in turn,
  // adjacent in memory and fetched together, rather than in a chain of probes each
  // waiting for the one before; a longer span is searched by halves from there. (Fewer
  // spans also keep their list small enough to stay in the processor's caches.)
  for (const std::size_t scanned = std::min(to, from + kScannedBlocks); from < scanned; ++from)
    if (blocks[from].last >= record) return from;
  return static_cast<std::size_t>(
      std::partition_point(blocks.begin() + static_cast<std::ptrdiff_t>(from), blocks.begin() + static_cast<std::ptrdiff_t>(to),
                           [record](const IndexBlock &b) { return b.last < record; }) -
      blocks.begin());
}

const IndexBlock *IndexCopy::Holding(std::int32_t record) const {
  const std::size_t i = FirstEndingFrom(record);
  if (i == blocks.size() || record < blocks[i].first) return nullptr;
  return &blocks[i];
}

bool IndexCopy::Find(std::int32_t record, std::int32_t *first, std::int32_t *last, std::int64_t *offset) const {
  const IndexBlock *block = Holding(record);
  if (block == nullptr) return false;
  *first = block->first;
  *last = block->last;
  *offset = block->offset;
  return true;
}

bool IndexCopy::Next(std::int32_t record, std::int32_t *next) const {
  const auto it = blocks.begin() + static_cast<std::ptrdiff_t>(FirstEndingFrom(record));
  if (it == blocks.end()) return false;
  *next = std::max(record, it->first);
  return true;
}

bool IndexCopy::Prev(std::int32_t record, std::int32_t *prev) const {
  const auto it = blocks.begin() + static_cast<std::ptrdiff_t>(FirstEndingFrom(record));
  if (it != blocks.end() && it->first <= record) {
    *prev = record;
    return true;
  }
  // Else the block before ends below `record`.
  if (it == blocks.begin()) return false;
  *prev = std::prev(it)->last;
  return true;
}

bool IndexCopy::Header(std::int32_t first, std::int32_t last, std::int64_t offset, std::int64_t *size,
                       std::int32_t *type) const {
  const auto it = blocks.begin() + static_cast<std::ptrdiff_t>(FirstEndingFrom(first));
  if (it == blocks.end() || it->first != first || it->last != last || it->offset != offset) return false;
  *size = it->size;
  *type = it->type;
  return true;
}

void IndexCopy::Group() {
  spans.clear();
  if (blocks.empty()) return;
  spanBase = blocks.front().first;
  const std::int64_t range = std::int64_t{blocks.back().last} - spanBase + 1;
  spanShift = 0;
  while ((range >> spanShift) > static_cast<std::int64_t>(blocks.size() / kBlocksPerSpan)) ++spanShift;
  const std::int64_t count = ((range - 1) >> spanShift) + 1;
  std::size_t i = 0;
  for (std::int64_t k = 0; k < count; ++k) {
    const std::int64_t start = spanBase + (k << spanShift);
    while (i < blocks.size() && blocks[i].last < start) ++i;
    spans.push_back(static_cast<std::uint32_t>(i));
  }
}

bool IndexCopy::Touches(std::int64_t from, std::int64_t to) const {
  // The ranges are disjoint and sorted, so their ends ascend too.
  const auto it = std::partition_point(watched.begin(), watched.end(),
                                       [from](const std::pair<std::int64_t, std::int64_t> &r) { return r.second <= from; });
  return it != watched.end() && it->first < to;
}

IndexCopies *IndexCopies::Of(PagedFile *file) {
  if (file == nullptr) return nullptr;
  if (!file->watch) {
    IndexCopies *copies = new (std::nothrow) IndexCopies;
    if (copies == nullptr) return nullptr;
    file->watch.reset(copies);
    return copies;
  }
  return AttachedTo(file);
}

std::size_t IndexCopies::HeldBesides(const IndexCopy &except) const {
  std::size_t held = 0;
  for (const auto &[key, copy] : copies_)
    if (&copy != &except) held += copy.blocks.size();
  return held;
}

void IndexCopies::Hold(IndexCopy &copy, std::int64_t head) {
  held_.push_back(&copy);  // first: a copy that holds is always in the list
  copy.valid = true;
  copy.head = head;
  copy.servedSinceWalk = 1;
}

void IndexCopies::Drop(IndexCopy &copy) {
  if (const auto it = std::find(held_.begin(), held_.end(), &copy); it != held_.end()) {
    held_.erase(it);
  }
  const auto blocks = static_cast<std::int64_t>(copy.blocks.size());
  copy.delay = copy.servedSinceWalk >= blocks / 4 ? kIndexCopyDelay : std::max(kIndexCopyDelay, blocks / 4);
  copy.valid = false;
  copy.headWatched = false;
  copy.searchesSinceChange = 0;
  copy.writesSeen = writes_;
  copy.servedSinceWalk = 0;
  decltype(copy.blocks)().swap(copy.blocks);
  std::vector<std::uint32_t>().swap(copy.spans);
  std::vector<std::pair<std::int64_t, std::int64_t>>().swap(copy.watched);
}

void IndexCopies::Changed(std::int64_t from, std::int64_t to) {
  // The copies that do not hold see the count when they are next searched: any write
  // may have changed their index, so their wait starts again, and a walk that gave up
  // may now succeed.
  ++writes_;
  for (std::size_t i = held_.size(); i-- > 0;)
    if (held_[i]->Touches(from, to)) Drop(*held_[i]);
}

}  // namespace cdf::rec
