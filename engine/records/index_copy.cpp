// The copies' searches, the check of a write against what they were read from, and
// their keeping on the work file.
#include "engine/records/index_copy.h"

#include <algorithm>
#include <new>

namespace cdf::rec {

namespace {

// The first block whose last record is at or after `record`.
std::vector<IndexBlock>::const_iterator FirstEndingFrom(const IndexCopy &copy, std::int32_t record) {
  const auto &ends = copy.groupEnds;
  const auto group = static_cast<std::size_t>(
      std::partition_point(ends.begin(), ends.end(), [record](std::int32_t end) { return end < record; }) -
      ends.begin());
  const auto &blocks = copy.blocks;
  if (group == ends.size()) return blocks.end();
  const auto from = blocks.begin() + static_cast<std::ptrdiff_t>(group * kSampleBlocks);
  const auto to = blocks.begin() + static_cast<std::ptrdiff_t>(std::min(blocks.size(), (group + 1) * kSampleBlocks));
  return std::partition_point(from, to, [record](const IndexBlock &b) { return b.last < record; });
}

}  // namespace

bool IndexCopy::Find(std::int32_t record, std::int32_t *first, std::int32_t *last, std::int64_t *offset) const {
  const auto it = FirstEndingFrom(*this, record);
  if (it == blocks.end() || record < it->first) return false;
  *first = it->first;
  *last = it->last;
  *offset = it->offset;
  return true;
}

bool IndexCopy::Next(std::int32_t record, std::int32_t *next) const {
  const auto it = FirstEndingFrom(*this, record);
  if (it == blocks.end()) return false;
  *next = std::max(record, it->first);
  return true;
}

bool IndexCopy::Prev(std::int32_t record, std::int32_t *prev) const {
  const auto it = FirstEndingFrom(*this, record);
  if (it != blocks.end() && it->first <= record) {
    *prev = record;
    return true;
  }
  // Else the block before ends below `record`.
  if (it == blocks.begin()) return false;
  *prev = std::prev(it)->last;
  return true;
}

void IndexCopy::Group() {
  groupEnds.clear();
  for (std::size_t i = kSampleBlocks - 1; i < blocks.size() + kSampleBlocks - 1; i += kSampleBlocks)
    groupEnds.push_back(blocks[std::min(i, blocks.size() - 1)].last);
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
  return dynamic_cast<IndexCopies *>(file->watch.get());
}

std::size_t IndexCopies::HeldBesides(const IndexCopy &except) const {
  std::size_t held = 0;
  for (const auto &[key, copy] : copies_)
    if (&copy != &except) held += copy.blocks.size();
  return held;
}

void IndexCopies::Drop(IndexCopy &copy) {
  const auto blocks = static_cast<std::int64_t>(copy.blocks.size());
  copy.delay = copy.servedSinceWalk >= blocks / 4 ? kIndexCopyDelay : std::max(kIndexCopyDelay, blocks / 4);
  copy.valid = false;
  copy.searchesSinceChange = 0;
  copy.servedSinceWalk = 0;
  std::vector<IndexBlock>().swap(copy.blocks);
  std::vector<std::int32_t>().swap(copy.groupEnds);
  std::vector<std::pair<std::int64_t, std::int64_t>>().swap(copy.watched);
}

void IndexCopies::Changed(std::int64_t from, std::int64_t to) {
  for (auto &[key, copy] : copies_) {
    if (copy.valid) {
      if (copy.Touches(from, to)) Drop(copy);
    } else {
      // Any write may have changed the index: the wait starts again, and a walk that
      // gave up may now succeed.
      copy.searchesSinceChange = 0;
      copy.failed = false;
    }
  }
}

}  // namespace cdf::rec
