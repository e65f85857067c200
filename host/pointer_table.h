// pointer_table.h - a flat hash table keyed by address, for the host's bookkeeping
// of the blocks and temporaries it handed out: one array of slots, linear probing,
// no allocation per entry. Erasing shifts the following entries of the run back,
// so lookups never meet a stale slot.
#ifndef ZEM_HOST_POINTER_TABLE_H
#define ZEM_HOST_POINTER_TABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zemhost::detail {

template <typename V>
class PointerTable {
 public:
  size_t size() const { return count_; }

  // The value recorded for p, or null.
  V* find(const void* p) {
    if (count_ == 0) return nullptr;
    for (size_t i = home(p);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (!s.key) return nullptr;
      if (s.key == p) return &s.value;
    }
  }
  bool contains(const void* p) { return find(p) != nullptr; }

  // Records p with value v (replacing the value of an entry already there).
  void put(const void* p, const V& v) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    for (size_t i = home(p);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (s.key == p) {
        s.value = v;
        return;
      }
      if (!s.key) {
        s.key = p;
        s.value = v;
        ++count_;
        return;
      }
    }
  }

  // Forgets p; false when it was not recorded.
  bool erase(const void* p) {
    if (count_ == 0) return false;
    size_t i = home(p);
    for (;; i = (i + 1) & mask()) {
      if (!slots_[i].key) return false;
      if (slots_[i].key == p) break;
    }
    // Backward shift: move each later entry of the run into the hole when its home
    // does not lie between the hole and its own place.
    size_t hole = i;
    for (size_t j = (hole + 1) & mask(); slots_[j].key; j = (j + 1) & mask()) {
      size_t h = home(slots_[j].key);
      bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
      if (stays) continue;
      slots_[hole] = slots_[j];
      hole = j;
    }
    slots_[hole] = Slot{};
    --count_;
    return true;
  }

  // Calls f(key) for every entry (the table must not change meanwhile).
  template <typename F>
  void each_key(F f) const {
    for (const Slot& s : slots_)
      if (s.key) f(s.key);
  }

 private:
  struct Slot {
    const void* key = nullptr;
    V value{};
  };
  std::vector<Slot> slots_;
  size_t count_ = 0;

  size_t mask() const { return slots_.size() - 1; }
  // Blocks made one after the other lie near each other, and so do their slots:
  // the address (in 16-byte units) picks the slot, its bits from 1 MiB up scattered
  // so that regions a table's span apart do not share their slots.
  size_t home(const void* p) const {
    uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 4;
    return static_cast<size_t>(x ^ (x >> 16) * UINT64_C(0x9e3779b97f4a7c15)) & mask();
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    count_ = 0;
    for (const Slot& s : old)
      if (s.key) put(s.key, s.value);
  }
};

}  // namespace zemhost::detail

#endif  // ZEM_HOST_POINTER_TABLE_H
