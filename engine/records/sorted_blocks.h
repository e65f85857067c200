// Entries sorted by key held in short blocks, with a first-fit search by a value of
// the entries; the free-space mirror keeps its members, runs and exact-fit starts in
// it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace cdf {

// A key and a 64-bit value: the entries of the simple sets.
struct KeyValue {
  std::int64_t first = 0, second = 0;
  std::int64_t Most() const { return second; }
};

// Entries (E: a key `first`, and with kMost a value `Most()`) sorted by key, held in
// blocks of a bounded number of entries: a change moves at most one block's entries,
// and the searches run over short contiguous arrays (each block's first key, and with
// kMost its largest value, stand beside the blocks) rather than chasing tree nodes.
// Adding or removing an entry invalidates every iterator.
template <class E, bool kMost>
class SortedBlocks {
 public:
  using Entry = E;
  using Key = decltype(E{}.first);

  class iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry *;
    using reference = const Entry &;
    iterator() = default;
    reference operator*() const { return owner_->blocks_[block_][index_]; }
    pointer operator->() const { return &**this; }
    iterator &operator++() {
      if (++index_ == owner_->blocks_[block_].size()) {
        ++block_;
        index_ = 0;
      }
      return *this;
    }
    iterator &operator--() {
      if (index_ == 0) index_ = owner_->blocks_[--block_].size();
      --index_;
      return *this;
    }
    bool operator==(const iterator &o) const { return block_ == o.block_ && index_ == o.index_; }
    bool operator!=(const iterator &o) const { return !(*this == o); }

   private:
    friend class SortedBlocks;
    iterator(const SortedBlocks *owner, std::size_t block, std::size_t index)
        : owner_(owner), block_(block), index_(index) {}
    const SortedBlocks *owner_ = nullptr;
    std::size_t block_ = 0, index_ = 0;
  };

  bool empty() const { return blocks_.empty(); }
  iterator begin() const { return {this, 0, 0}; }
  iterator end() const { return {this, blocks_.size(), 0}; }
  void clear() {
    blocks_.clear();
    first_.clear();
    most_.clear();
    groupMost_.clear();
  }
  // The first entry whose key is not below `key`.
  iterator lower_bound(const Key &key) const {
    const std::size_t b = BlockFor(key);
    if (b == blocks_.size()) return end();
    const Block &blk = blocks_[b];
    const std::size_t i = CountWhile(blk.data(), blk.size(), [&](const Entry &x) { return x.first < key; });
    return i == blk.size() ? iterator(this, b + 1, 0) : iterator(this, b, i);
  }
  iterator find(const Key &key) const {
    const iterator it = lower_bound(key);
    return it != end() && it->first == key ? it : end();
  }
  // The last entry whose key is at most `key`; end() for none.
  iterator at_or_before(const Key &key) const {
    iterator it = lower_bound(key);
    if (it != end() && it->first == key) return it;
    return it == begin() ? end() : --it;
  }
  // The first entry whose value is at least `value`; end() for none. A block or group
  // passed over in vain gets its bound made exact on the way.
  iterator first_value_at_least(std::int64_t value) const {
    static_assert(kMost, "only a set that tracks its largest values answers this");
    for (std::size_t g = 0; g < groupMost_.size(); ++g) {
      if (groupMost_[g] < value) continue;
      const std::size_t to = std::min(most_.size(), (g + 1) * kGroup);
      for (std::size_t b = g * kGroup; b < to; ++b) {
        if (most_[b] < value) continue;
        const Block &blk = blocks_[b];
        for (std::size_t i = 0; i < blk.size(); ++i)
          if (blk[i].Most() >= value) return {this, b, i};
        most_[b] = MostOf(blk);
      }
      Regroup(g);
    }
    return end();
  }
  // Adds an entry whose key is not present.
  void insert(Entry e) {
    if (blocks_.empty()) {
      blocks_.push_back(std::move(spare_));
      blocks_[0].push_back(e);
      first_.push_back(e.first);
      if (kMost) {
        most_.push_back(e.Most());
        RegroupFrom(0);
      }
      return;
    }
    const std::size_t b = BlockFor(e.first);
    Block &blk = blocks_[b];
    blk.insert(std::lower_bound(blk.begin(), blk.end(), e.first,
                                [](const Entry &x, const Key &k) { return x.first < k; }),
               e);
    first_[b] = blk.front().first;
    if (kMost && e.Most() > most_[b]) Raise(b, e.Most());
    if (blk.size() > kBlockMax) Split(b);
  }
  // Adds the sorted pairs [from, to), none present, with no present key between the
  // first and the last of them: one search and one move of the block's pairs for all.
  template <class It>
  void insert_sorted_run(It from, It to) {
    if (from == to) return;
    if (blocks_.empty()) {
      insert(*from);
      ++from;
      if (from == to) return;
    }
    const std::size_t b = BlockFor(from->first);
    Block &blk = blocks_[b];
    blk.insert(std::lower_bound(blk.begin(), blk.end(), from->first,
                                [](const Entry &x, const Key &k) { return x.first < k; }),
               from, to);
    first_[b] = blk.front().first;
    if (kMost) {
      std::int64_t most = from->Most();
      for (It it = from; it != to; ++it) most = std::max(most, it->Most());
      if (most > most_[b]) Raise(b, most);
    }
    // Split until every block the entries of b went to is short enough.
    std::size_t left = blk.size();
    for (std::size_t i = b;; ++i) {
      while (blocks_[i].size() > kBlockMax) Split(i);
      left -= blocks_[i].size();
      if (left == 0) break;
    }
  }
  void erase(iterator it) {
    Block &blk = blocks_[it.block_];
    blk.erase(blk.begin() + static_cast<std::ptrdiff_t>(it.index_));
    Refresh(it.block_);
  }
  // Gives the entry at `it` new contents; the key keeps its place in the order.
  // Iterators stay valid.
  void set(iterator it, Entry e) {
    blocks_[it.block_][it.index_] = e;
    if (it.index_ == 0) first_[it.block_] = e.first;
    if (kMost && e.Most() > most_[it.block_]) Raise(it.block_, e.Most());
  }

 private:
  using Block = std::vector<Entry>;
  // A block is split above this many entries and joined to a neighbour below the least.
  static constexpr std::size_t kBlockMax = 128, kBlockLeast = kBlockMax / 4;

  // The block where the first entry not below `key` is looked for: the last one
  // starting at or below it, or the first (0 also when there are no blocks).
  std::size_t BlockFor(const Key &key) const {
    const std::size_t atOrBelow = CountWhile(first_.data(), first_.size(), [&](const Key &k) { return !(key < k); });
    return atOrBelow == 0 ? 0 : atOrBelow - 1;
  }
  // The length of the prefix of the n items at `items` for which `holds` is true (it
  // holds for a prefix): a binary search whose steps do not branch on the
  // comparisons, which would mispredict.
  template <class T, class Holds>
  static std::size_t CountWhile(const T *items, std::size_t n, Holds holds) {
    if (n == 0) return 0;
    const T *base = items;
    while (n > 1) {
      const std::size_t half = n / 2;
      base += static_cast<std::size_t>(holds(base[half - 1])) * half;
      n -= half;
    }
    return static_cast<std::size_t>(base - items) + (holds(*base) ? 1 : 0);
  }
  // Blocks whose largest values are summed up in one group's largest value, so that
  // the search for a first fit passes over many blocks at a time. Both are bounds:
  // no value of a block (group) is above its bound; a value that shrinks or goes
  // leaves the bound as it is, and the search makes it exact when it finds nothing
  // below it, so that no change scans a block for its new largest value.
  static constexpr std::size_t kGroup = 32;
  void Regroup(std::size_t g) const {
    const std::size_t from = g * kGroup, to = std::min(most_.size(), from + kGroup);
    groupMost_[g] = *std::max_element(most_.begin() + static_cast<std::ptrdiff_t>(from),
                                      most_.begin() + static_cast<std::ptrdiff_t>(to));
  }
  // After blocks came or went at b: the groups from b's on.
  void RegroupFrom(std::size_t b) {
    groupMost_.resize((most_.size() + kGroup - 1) / kGroup);
    for (std::size_t g = b / kGroup; g < groupMost_.size(); ++g) Regroup(g);
  }
  void SetMost(std::size_t b, std::int64_t most) {
    most_[b] = most;
    Regroup(b / kGroup);
  }
  // Block b now holds a value `most` above its bound.
  void Raise(std::size_t b, std::int64_t most) {
    most_[b] = most;
    std::int64_t &group = groupMost_[b / kGroup];
    group = std::max(group, most);
  }
  static std::int64_t MostOf(const Block &blk) {
    std::int64_t most = blk.front().Most();
    for (const Entry &e : blk) most = std::max(most, e.Most());
    return most;
  }
  // Brings block b's first key up to date after it lost an entry, and keeps blocks
  // neither empty nor too small.
  void Refresh(std::size_t b) {
    Block &blk = blocks_[b];
    if (blk.empty()) {
      RemoveBlock(b);
      return;
    }
    first_[b] = blk.front().first;
    if (blk.size() >= kBlockLeast || blocks_.size() == 1) return;
    // Join the small block with a neighbour, splitting again when that is too long.
    const std::size_t into = b + 1 < blocks_.size() ? b : b - 1;
    Block &keep = blocks_[into];
    const Block &gives = blocks_[into + 1];
    keep.insert(keep.end(), gives.begin(), gives.end());
    RemoveBlock(into + 1);
    first_[into] = keep.front().first;
    if (kMost) SetMost(into, MostOf(keep));
    if (keep.size() > kBlockMax) Split(into);
  }
  void RemoveBlock(std::size_t b) {
    // The last block's storage is kept for the next first entry: sets that empty and
    // fill again (as the exact-fit sets of the lengths do) then allocate nothing.
    if (blocks_.size() == 1) {
      spare_ = std::move(blocks_[0]);
      spare_.clear();
    }
    const auto at = static_cast<std::ptrdiff_t>(b);
    blocks_.erase(blocks_.begin() + at);
    first_.erase(first_.begin() + at);
    if (kMost) {
      most_.erase(most_.begin() + at);
      // Each group from b's on takes in the first block of the group after it.
      const std::size_t groups = (most_.size() + kGroup - 1) / kGroup;
      for (std::size_t g = b / kGroup; g < groups; ++g) {
        const std::size_t last = g * kGroup + kGroup - 1;
        if (last < most_.size()) groupMost_[g] = std::max(groupMost_[g], most_[last]);
      }
      groupMost_.resize(groups);
    }
  }
  void Split(std::size_t b) {
    const auto at = static_cast<std::ptrdiff_t>(b + 1);
    Block &blk = blocks_[b];
    Block upper(blk.begin() + static_cast<std::ptrdiff_t>(blk.size() / 2), blk.end());
    blk.resize(blk.size() / 2);
    first_.insert(first_.begin() + at, upper.front().first);
    if (kMost) {
      // The halves stay within b's bound, and so within its group's; each group after
      // it takes in the last block of the group before it.
      most_[b] = MostOf(blk);
      most_.insert(most_.begin() + at, MostOf(upper));
      const std::size_t groups = (most_.size() + kGroup - 1) / kGroup;
      groupMost_.resize(groups, std::numeric_limits<std::int64_t>::min());
      for (std::size_t g = b / kGroup + 1; g < groups; ++g)
        groupMost_[g] = std::max(groupMost_[g], most_[g * kGroup]);
    }
    blocks_.insert(blocks_.begin() + at, std::move(upper));
  }

  std::vector<Block> blocks_;
  Block spare_;  // storage of the last block removed, for reuse
  std::vector<Key> first_;           // each block's first key
  // With kMost: a bound of each block's largest value, and of each group's.
  mutable std::vector<std::int64_t> most_;
  mutable std::vector<std::int64_t> groupMost_;
};

}  // namespace cdf
