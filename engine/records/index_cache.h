// Decoded index records kept between searches, so a search of a deep index costs a
// few lookups per level instead of a decode of every record on the way. An entry
// holds while the paged file keeps the content stamp it was decoded under: every
// write to the file, and every drop of its pages, renews the stamp, so no write path
// has to know about this cache. A file in error is never answered from it.
#pragma once

#include <cstdint>
#include <type_traits>
#include <unordered_map>

#include "engine/records/big_endian.h"
#include "engine/records/index_io.h"

namespace cdf::rec {

// Reads the index record at `at` as GetVxr does (same checks, same statuses), in two
// transfers: the fixed fields, then the three entry arrays, which lie side by side.
template <class G>
CDFstatus DecodeVxr(const FileCtx<G> &f, std::int64_t at, typename G::VXR *vxr) {
  using P = Positions<G>;
  constexpr int W = G::kOffsetWidth;
  static_assert(P::kVxrArrays == 2 * W + 12, "size, type, next, count, used");
  if (at <= 0 || at > kMaxRecordOffset) return G::kCorrupted;
  const RecordContext &rc = f.rc;
  unsigned char fixed[P::kVxrArrays];
  if (!rc.ops->seek(rc.file, at) || !rc.ops->read(rc.file, fixed, P::kVxrArrays)) return CDF_READ_ERROR;
  using Offset = typename G::Offset;
  vxr->recordSize = static_cast<Offset>(LoadBE<W>(fixed));
  vxr->recordType = static_cast<std::int32_t>(LoadBE<4>(fixed + W));
  vxr->nextVxr = static_cast<Offset>(LoadBE<W>(fixed + W + 4));
  vxr->numEntries = static_cast<std::int32_t>(LoadBE<4>(fixed + 2 * W + 4));
  vxr->numUsedEntries = static_cast<std::int32_t>(LoadBE<4>(fixed + 2 * W + 8));
  const std::int32_t n = vxr->numEntries;
  if (n < 0 || n > MAX_VXR_ENTRIES || vxr->numUsedEntries < 0 || vxr->numUsedEntries > n ||
      vxr->recordSize < P::kVxrArrays + std::int64_t{n} * P::kVxrSlotBytes)
    return G::kCorrupted;
  if (n > 0) {
    unsigned char arrays[MAX_VXR_ENTRIES * P::kVxrSlotBytes];
    if (!rc.ops->seek(rc.file, at + P::kVxrArrays) || !rc.ops->read(rc.file, arrays, std::int64_t{n} * P::kVxrSlotBytes))
      return CDF_READ_ERROR;
    for (std::int32_t i = 0; i < n; ++i) {
      vxr->firstRecs[i] = static_cast<std::int32_t>(LoadBE<4>(arrays + 4 * i));
      vxr->lastRecs[i] = static_cast<std::int32_t>(LoadBE<4>(arrays + 4 * (n + i)));
      vxr->offsets[i] = static_cast<Offset>(LoadBE<W>(arrays + 8 * n + W * i));
    }
  }
  if (vxr->recordType != RECORD_TYPE_VXR) return G::kCorrupted;
  return CDF_OK;
}

// Most decoded index records kept per generation and thread (about 200 bytes each).
constexpr std::size_t kIndexCacheRecords = std::size_t{1} << 12;

template <class G>
class IndexCache {
 public:
  // The index record at `at`, decoded and checked as GetVxr does.
  static CDFstatus Vxr(const FileCtx<G> &f, std::int64_t at, typename G::VXR *vxr) {
    if (!Cacheable(f)) return DecodeVxr<G>(f, at, vxr);
    Node *node = nullptr;
    if (CDFstatus s = Find(f, at, &node); s != CDF_OK) return s;
    *vxr = node->vxr;
    return CDF_OK;
  }
  // What entry `slot` of the index record at `at`, naming `entry`, points at, as
  // GetTarget answers.
  static CDFstatus EntryTarget(const FileCtx<G> &f, std::int64_t at, int slot, std::int64_t entry,
                               Target *target) {
    if (!Cacheable(f) || slot < 0 || slot >= MAX_VXR_ENTRIES) return GetTarget<G>(f, entry, target);
    Node *node = nullptr;
    if (CDFstatus s = Find(f, at, &node); s != CDF_OK) return s;
    if (node->vxr.offsets[slot] != entry) return GetTarget<G>(f, entry, target);
    std::uint8_t &known = node->targets[slot];
    if (known == kUnknown) {
      Target t;
      if (CDFstatus s = GetTarget<G>(f, entry, &t); s != CDF_OK) return s;
      known = t == Target::Index ? kIndex : kValues;
    }
    *target = known == kIndex ? Target::Index : Target::Values;
    return CDF_OK;
  }

 private:
  static constexpr std::uint8_t kUnknown = 0, kIndex = 1, kValues = 2;
  struct Node {
    std::uint64_t stamp = 0;
    typename G::VXR vxr;
    std::uint8_t targets[MAX_VXR_ENTRIES] = {};
  };

  static bool Cacheable(const FileCtx<G> &f) { return f.file != nullptr && f.file->error == 0; }

  // The node of `at` under the file's present stamp, decoded when it has none.
  static CDFstatus Find(const FileCtx<G> &f, std::int64_t at, Node **out) {
    auto &map = Records();
    const std::uint64_t stamp = f.file->contentStamp;
    auto it = map.find(at);
    if (it != map.end() && it->second.stamp == stamp) {
      *out = &it->second;
      return CDF_OK;
    }
    typename G::VXR v;
    if (CDFstatus s = DecodeVxr<G>(f, at, &v); s != CDF_OK) return s;
    // Decoding read the file, which leaves its bytes and stamp as they were.
    Node *node = nullptr;
    if (it != map.end()) {
      node = &it->second;
    } else if (map.size() < kIndexCacheRecords || ClearedUnder() != stamp) {
      // A full cache keeps what it holds while the file stays as it is (the records
      // near the top, met by every search, came first); it starts over once the
      // file changed.
      if (map.size() >= kIndexCacheRecords) {
        map.clear();
        ClearedUnder() = stamp;
      }
      node = &map.try_emplace(at).first->second;
    } else {
      static thread_local Node passing;
      node = &passing;
    }
    node->stamp = stamp;
    node->vxr = v;
    for (auto &t : node->targets) t = kUnknown;
    *out = node;
    return CDF_OK;
  }

  // The stamp under which the full cache was last emptied.
  static std::uint64_t &ClearedUnder() {
    static thread_local std::uint64_t stamp = 0;
    return stamp;
  }

  static std::unordered_map<std::int64_t, Node> &Records() {
    static thread_local std::unordered_map<std::int64_t, Node> records;
    return records;
  }
};

}  // namespace cdf::rec
