// Record-index searches and statistics for both generations. The searches answer from
// the variable's index copy when it holds (engine/records/index_copy.h), else they descend
// one path (bounded by the depth limit, the ancestor check and cycle detection on
// every chain); the walks of the whole tree visit each index record at most once.
// Index records without used entries are passed over.
#include "engine/vars/record_search.h"

#include <algorithm>
#include <unordered_set>

#include "engine/records/index_cache.h"
#include "engine/records/index_copy_walk.h"
#include "engine/records/index_io.h"
#include "engine/vars/dim_parms.h"
#include "engine/records/entry_point_forms.h"

namespace cdf::rec {
namespace {

// State of one query: the file, the VDR offset, the variable kind and the path of chains now open
// above the current one. The recursive searches share the path: each opens a level with Descend
// and closes it by lowering depth. Error returns leave depth raised, so a Search must not be
// reused after a failure; the callers below build a new one for every call.
template <class G>
struct Search {
  FileCtx<G> f;
  std::int64_t vdr;
  bool z;
  Ancestry path;
  Search(OpenCDF *cdf, std::int64_t v, int zVar) : f(cdf), vdr(v), z(zVar != 0) {}
  CDFstatus Head(std::int64_t *head) { return GetOffset<G, Kind::VDR, SEL_VDR_VXR_HEAD>(f, vdr, z, head); }
  CDFstatus MaxRec(std::int32_t *maxRec) { return GetWord<G, Kind::VDR, SEL_VDR_MAX_REC>(f, vdr, z, maxRec); }
};

// The answer of a search: not found is CDF_OK with *found 0, or NO_SUCH_RECORD.
inline CDFstatus Answer(bool hit, std::int32_t *found) {
  if (found) {
    *found = hit ? 1 : 0;
    return CDF_OK;
  }
  return hit ? CDF_OK : NO_SUCH_RECORD;
}

// A walker over one chain: reads each member once, refusing a cycle or an ancestor.
template <class G>
struct ChainWalk {
  // Brace-initialised in field order as {search, head, guard, current}. The guard belongs to this
  // chain alone, while the path inside s is shared with the chains above it.
  Search<G> &s;
  std::int64_t at;
  ChainGuard guard;
  std::int64_t current = 0;  // the member last read
  // Reads the next member into v; false at the end of the chain (*status set on a
  // failure).
  bool Next(typename G::VXR &v, CDFstatus *status) {
    // The end of the chain leaves *status untouched, so a caller has to start it at CDF_OK and
    // look at it once the loop is over, or a failed read would pass for a normal end.
    if (at == 0) return false;
    // Both tests run before the read, so a link that loops back is refused before its record is
    // loaded.
    if (!guard.Visit(at) || !MoveAlong(s.path, at)) {
      *status = G::kCorrupted;
      return false;
    }
    if ((*status = IndexCache<G>::Vxr(s.f, at, &v)) != CDF_OK) return false;
    // Kept because `at` moves on to the next member, while TargetOf needs the offset of the record
    // that v came from.
    current = at;
    at = v.nextVxr;
    return true;
  }
  // What entry i of the member last read points at.
  CDFstatus TargetOf(const typename G::VXR &v, int i, Target *target) {
    return IndexCache<G>::EntryTarget(s.f, current, i, v.offsets[i], target);
  }
};

// The block holding `record` in the chain at `head`.
template <class G>
CDFstatus SearchChain(Search<G> &s, std::int64_t head, std::int32_t record, bool *hit, std::int32_t *first,
                      std::int32_t *last, std::int64_t *offset) {
  *hit = false;
  // Adds one level to the path; the decrement before the final return takes it off again. Both
  // must stay paired, or later sibling descents would start too deep.
  if (!Descend(s.path, head)) return G::kCorrupted;
  ChainWalk<G> walk{s, head, {}, 0};
  typename G::VXR v;
  CDFstatus status = CDF_OK;
  while (walk.Next(v, &status)) {
    const int used = v.numUsedEntries;
    // Entries ascend, so the last used one tells whether the whole member ends before the record:
    // with entries 0-9 and 10-19, record 25 moves on to the next member. The zero test has to come
    // first, because an empty member would be indexed at -1.
    if (used == 0 || v.lastRecs[used - 1] < record) continue;
    // The scan needs no bound: the test above proved that the last used entry reaches the record.
    int i = 0;
    while (v.lastRecs[i] < record) ++i;
    // With entries 0-9 and 20-29, record 12 stops at the second entry and lies before its first
    // record. Later entries start higher still, so the search ends as a miss.
    if (record < v.firstRecs[i]) break;  // a gap
    Target target;
    if (CDFstatus t = walk.TargetOf(v, i, &target); t != CDF_OK) return t;
    if (target == Target::Index) {
      // The lower chain's answer is final, even a miss: this entry covers the record, so no later
      // entry can hold it.
      if (CDFstatus t = SearchChain(s, v.offsets[i], record, hit, first, last, offset); t != CDF_OK) return t;
    } else {
      *hit = true;
      *first = v.firstRecs[i];
      *last = v.lastRecs[i];
      *offset = v.offsets[i];
    }
    break;
  }
  // Reached after a hit, a gap, the end of the chain and a failed read in Next alike; status tells
  // the last apart.
  --s.path.depth;
  return status;
}

// The first existing record at or after `record` in the chain at `head`.
template <class G>
CDFstatus NextInChain(Search<G> &s, std::int64_t head, std::int32_t record, bool *hit, std::int32_t *next) {
  *hit = false;
  if (!Descend(s.path, head)) return G::kCorrupted;
  ChainWalk<G> walk{s, head, {}, 0};
  typename G::VXR v;
  CDFstatus status = CDF_OK;
  // Ends at the first hit or at the end of the chain, which leaves *hit false when no record
  // follows.
  while (!*hit && walk.Next(v, &status)) {
    for (int i = 0; i < v.numUsedEntries && !*hit; ++i) {
      // The first entry ending at or after the record decides. For entry 10-19, record 5 gives 10
      // and record 14 gives 14 itself, hence the maximum taken below.
      if (v.lastRecs[i] < record) continue;
      Target target;
      if (CDFstatus t = walk.TargetOf(v, i, &target); t != CDF_OK) return t;
      if (target == Target::Index) {
        // A lower chain that ends early leaves the search to the entries after it.
        if (CDFstatus t = NextInChain(s, v.offsets[i], record, hit, next); t != CDF_OK) return t;
      } else {
        *hit = true;
        *next = std::max(record, v.firstRecs[i]);
      }
    }
  }
  --s.path.depth;
  return status;
}

// The last existing record at or before `record` in the chain at `head`.
template <class G>
CDFstatus PrevInChain(Search<G> &s, std::int64_t head, std::int32_t record, bool *hit, std::int32_t *prev) {
  *hit = false;
  if (!Descend(s.path, head)) return G::kCorrupted;
  ChainWalk<G> walk{s, head, {}, 0};
  typename G::VXR v;
  CDFstatus status = CDF_OK;
  bool seen = false;  // an entry before `record` was passed: its last record is the answer so far
  std::int32_t candidate = 0;
  bool finished = false;
  // The flag is needed because the breaks below leave only the entry loop; without it the walk
  // would go on to the next member and overwrite the answer.
  while (!finished && walk.Next(v, &status)) {
    for (int i = 0; i < v.numUsedEntries; ++i) {
      // With entries 0-9 and 20-29, record 15 passes the first entry, making 9 the candidate, and
      // stops here at the second, so the answer is 9.
      if (record < v.firstRecs[i]) {
        finished = true;
        break;
      }
      if (record <= v.lastRecs[i]) {
        Target target;
        if (CDFstatus t = walk.TargetOf(v, i, &target); t != CDF_OK) return t;
        if (target == Target::Values) {
          seen = true;
          candidate = record;
        } else {
          // The lower chain may start after the record although its entry covers it. Then the
          // candidate from the earlier entries stands: after a block 0-9, an index entry 10-29
          // whose first block starts at 15 gives 9 for record 12.
          bool below = false;
          std::int32_t answer = 0;
          if (CDFstatus t = PrevInChain(s, v.offsets[i], record, &below, &answer); t != CDF_OK) return t;
          if (below) seen = true, candidate = answer;
        }
        finished = true;
        break;
      }
      // The entry's last record is taken without descending, so an index entry must end exactly
      // where its lower chain ends, or a record that does not exist could be returned.
      seen = true;
      candidate = v.lastRecs[i];
    }
  }
  // A failed read leaves *hit false and *prev unset, so a partial candidate never gets out.
  if (status == CDF_OK) {
    *hit = seen;
    *prev = candidate;
  }
  --s.path.depth;
  return status;
}

// Counts of the whole tree, each index record visited once.
struct Counts {
  // allocated counts the records covered by value blocks, written only those up to the highest
  // record number. entries includes the entries that point at lower chains, and levels is the
  // deepest level reached. The sums are 64-bit and are cut to 32 bits only when handed out.
  std::int64_t vxrs = 0, entries = 0, allocated = 0, written = 0, levels = 0;
  std::int64_t uncompressed = 0, stored = 0;
};

// Unlike the searches, which guard single chains and the path, this walk keeps one visited set for
// the whole tree. A lower chain reached from two parents is therefore refused too, which keeps its
// records from being counted twice.
template <class G>
struct TreeWalk {
  Search<G> &s;
  std::int32_t maxRec;
  std::int64_t recordBytes;  // 0: no compression sums
  Counts c;
  std::unordered_set<std::int64_t> visited;

  CDFstatus Chain(std::int64_t head, std::int64_t level) {
    // The top chain is level 1. This check bounds the recursion, as the walk does not use the path
    // in Search.
    if (level > kMaxIndexDepth) return G::kCorrupted;
    c.levels = std::max(c.levels, level);
    for (std::int64_t at = head; at != 0;) {
      if (!visited.insert(at).second) return G::kCorrupted;
      typename G::VXR v;
      if (CDFstatus t = GetVxr<G>(s.f, at, &v); t != CDF_OK) return t;
      ++c.vxrs;
      for (int i = 0; i < v.numUsedEntries; ++i) {
        ++c.entries;
        Target target;
        // Each entry has to be classified by the record it points at, because an entry looks the
        // same whether it leads to values or to a lower chain.
        if (CDFstatus t = GetTarget<G>(s.f, v.offsets[i], &target); t != CDF_OK) return t;
        if (target == Target::Index) {
          if (CDFstatus t = Chain(v.offsets[i], level + 1); t != CDF_OK) return t;
          continue;
        }
        const std::int64_t first = v.firstRecs[i], last = v.lastRecs[i];
        // A reversed range would add a zero or negative count to the sums.
        if (last < first) return G::kCorrupted;
        c.allocated += last - first + 1;
        // With highest record 24, block 20-29 adds 10 to allocated but 5 to written, and block
        // 30-39 adds nothing to written. A highest record of -1 adds nothing for any block
        // starting at 0 or later.
        if (maxRec >= first) c.written += std::min<std::int64_t>(last, maxRec) - first + 1;
        if (recordBytes > 0) {
          std::int64_t size = 0;
          std::int32_t type = 0;
          if (CDFstatus t = GetIrSize<G>(s.f, v.offsets[i], &size); t != CDF_OK) return t;
          if (CDFstatus t = GetIrType<G>(s.f, v.offsets[i], &type); t != CDF_OK) return t;
          // Only the bytes after the header count as stored, and the header length depends on
          // whether the block is compressed. A size below it would make the stored sum shrink, so
          // it is refused.
          const std::int64_t header = type == RECORD_TYPE_CVVR ? Positions<G>::kCvvrHeader : Positions<G>::kVvrHeader;
          if (size < header) return G::kCorrupted;
          // Sound files stay far below these sums (at most 2^31 records of at most
          // 2^31 bytes, each value record inside the file); an overflow is damage.
          if (__builtin_add_overflow(c.uncompressed, (last - first + 1) * recordBytes, &c.uncompressed) ||
              __builtin_add_overflow(c.stored, size - header, &c.stored))
            return G::kCorrupted;
        }
      }
      at = v.nextVxr;
    }
    return CDF_OK;
  }
};

template <class G>
CDFstatus Walk(Search<G> &s, std::int64_t recordBytes, Counts *out) {
  // *out is zeroed before the walk and filled only once it has succeeded, so an empty index gives
  // all zeros, levels included, and a failed walk hands out no partial counts.
  std::int64_t head = 0;
  std::int32_t maxRec = -1;
  if (CDFstatus t = s.Head(&head); t != CDF_OK) return t;
  if (CDFstatus t = s.MaxRec(&maxRec); t != CDF_OK) return t;
  *out = Counts{};
  if (head == 0) return CDF_OK;
  TreeWalk<G> walk{s, maxRec, recordBytes, {}, {}};
  // The walk reads a few header bytes of every record of the index: a page not cached
  // gives the block around such a piece, unless the walk reads it densely.
  ScatteredReads scattered(s.f.file);
  if (CDFstatus t = walk.Chain(head, 1); t != CDF_OK) return t;
  *out = walk.c;
  return CDF_OK;
}

// Points the entry covering exactly first .. last in the chain at `head` at `to`.
template <class G>
CDFstatus Repoint(Search<G> &s, std::int64_t head, std::int32_t first, std::int32_t last, std::int64_t to) {
  if (!Descend(s.path, head)) return G::kCorrupted;
  ChainGuard guard;
  for (std::int64_t at = head; at != 0;) {
    if (!guard.Visit(at) || !MoveAlong(s.path, at)) return G::kCorrupted;
    typename G::VXR v;
    if (CDFstatus t = GetVxr<G>(s.f, at, &v); t != CDF_OK) return t;
    for (int i = 0; i < v.numUsedEntries; ++i) {
      // Skips entries that do not contain the whole range; the first one that does settles the
      // outcome, here or in its lower chain.
      if (first < v.firstRecs[i] || v.lastRecs[i] < last) continue;
      Target target;
      if (CDFstatus t = GetTarget<G>(s.f, v.offsets[i], &target); t != CDF_OK) return t;
      if (target == Target::Index) {
        const CDFstatus t = Repoint(s, v.offsets[i], first, last, to);
        --s.path.depth;
        return t;
      }
      // The block must match exactly. Asking for 5-9 where one block holds 0-19 is an error, since
      // repointing that entry would move the other records too.
      if (v.firstRecs[i] != first || v.lastRecs[i] != last) return CDF_INTERNAL_ERROR;
      // Tested before the narrowing cast, so that an offset too large for this generation's field
      // is refused instead of being cut to a wrong one.
      if (!FitsOffset<G>(to)) return CDF_WRITE_ERROR;
      v.offsets[i] = static_cast<typename G::Offset>(to);
      return PutVxr<G>(s.f, at, &v);
    }
    at = v.nextVxr;
  }
  // The caller names a block that must exist, so finding none is an internal error and not
  // NO_SUCH_RECORD.
  return CDF_INTERNAL_ERROR;
}

// 2^63, the first double no 64-bit integer holds.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Caps only the upper end, as the counts are not negative: 3000000000 becomes 2147483647.
inline std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX)); }

}  // namespace

template <class G>
CDFstatus SearchForRecordOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record,
                            std::int32_t *firstRecord, std::int32_t *lastRecord, std::int64_t *offset,
                            std::int32_t *found) {
  if (!cdf || !cdf->workFile) return CDF_INTERNAL_ERROR;
  Search<G> s(cdf, vdrOffset, zVar);
  bool hit = false;
  std::int32_t first = 0, last = 0;
  std::int64_t at = 0;
  // Without a single file the index is not consulted: records 0 up to the highest form one range,
  // reported with offset 0.
  if (!cdf->singleFile) {
    if (CDFstatus t = s.MaxRec(&last); t != CDF_OK) return t;
    hit = record <= last;
  } else if (const IndexCopy *held = HeldIndexCopy(s.f.file, vdrOffset, s.z)) {
    hit = held->Find(record, &first, &last, &at);
  } else {
    // The index head is read only when no copy is held already. If no copy can be had for it
    // either, the search goes down the chains in the file; a head of 0 is an empty index and a
    // plain miss.
    std::int64_t head = 0;
    if (CDFstatus t = s.Head(&head); t != CDF_OK) return t;
    if (const IndexCopy *copy = IndexCopyFor<G>(s.f, vdrOffset, s.z, head)) {
      hit = copy->Find(record, &first, &last, &at);
    } else if (head != 0) {
      if (CDFstatus t = SearchChain(s, head, record, &hit, &first, &last, &at); t != CDF_OK) return t;
    }
  }
  // On a miss the outputs keep the caller's values, so they may be read only after a hit.
  if (hit) {
    if (firstRecord) *firstRecord = first;
    if (lastRecord) *lastRecord = last;
    if (offset) *offset = at;
  }
  return Answer(hit, found);
}

template <class G>
CDFstatus NextRecordOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record, std::int32_t *next,
                       std::int32_t *found) {
  if (!cdf || !cdf->workFile) return CDF_INTERNAL_ERROR;
  Search<G> s(cdf, vdrOffset, zVar);
  bool hit = false;
  // Starts as the record itself, which is the right answer in the multi-file case, where every
  // record up to the highest counts as existing.
  std::int32_t answer = record;
  if (!cdf->singleFile) {
    std::int32_t maxRec = -1;
    if (CDFstatus t = s.MaxRec(&maxRec); t != CDF_OK) return t;
    hit = maxRec >= record;
  } else if (const IndexCopy *held = HeldIndexCopy(s.f.file, vdrOffset, s.z)) {
    hit = held->Next(record, &answer);
  } else {
    std::int64_t head = 0;
    if (CDFstatus t = s.Head(&head); t != CDF_OK) return t;
    if (const IndexCopy *copy = IndexCopyFor<G>(s.f, vdrOffset, s.z, head)) {
      hit = copy->Next(record, &answer);
    } else if (head != 0) {
      if (CDFstatus t = NextInChain(s, head, record, &hit, &answer); t != CDF_OK) return t;
    }
  }
  if (hit && next) *next = answer;
  return Answer(hit, found);
}

template <class G>
CDFstatus PrevRecordOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record, std::int32_t *prev,
                       std::int32_t *found) {
  if (!cdf || !cdf->workFile) return CDF_INTERNAL_ERROR;
  // The backward search works on the index alone, so a multi-file CDF is refused here, where the
  // two searches above answer from the highest record.
  if (!cdf->singleFile) return CDF_INTERNAL_ERROR;
  Search<G> s(cdf, vdrOffset, zVar);
  bool hit = false;
  std::int32_t answer = 0;
  if (const IndexCopy *held = HeldIndexCopy(s.f.file, vdrOffset, s.z)) {
    hit = held->Prev(record, &answer);
    if (hit && prev) *prev = answer;
    return Answer(hit, found);
  }
  std::int64_t head = 0;
  if (CDFstatus t = s.Head(&head); t != CDF_OK) return t;
  if (const IndexCopy *copy = IndexCopyFor<G>(s.f, vdrOffset, s.z, head)) {
    hit = copy->Prev(record, &answer);
  } else if (head != 0) {
    if (CDFstatus t = PrevInChain(s, head, record, &hit, &answer); t != CDF_OK) return t;
  }
  if (hit && prev) *prev = answer;
  return Answer(hit, found);
}

template <class G>
CDFstatus IndexingStatisticsOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *vxrCount,
                               std::int32_t *entryCount, std::int32_t *allocated, std::int32_t *written,
                               std::int32_t *levels) {
  if (!cdf || !cdf->workFile) return CDF_INTERNAL_ERROR;
  Search<G> s(cdf, vdrOffset, zVar);
  Counts c;
  // Passing 0 record bytes skips the size and type reads for every block, which only the
  // compression sums need.
  if (CDFstatus t = Walk(s, 0, &c); t != CDF_OK) return t;
  if (vxrCount) *vxrCount = Clamp32(c.vxrs);
  if (entryCount) *entryCount = Clamp32(c.entries);
  if (allocated) *allocated = Clamp32(c.allocated);
  if (written) *written = Clamp32(c.written);
  if (levels) *levels = Clamp32(c.levels);
  return CDF_OK;
}

template <class G>
CDFstatus CalcPhyRecBytesOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *bytes) {
  if (!cdf || !cdf->workFile) return CDF_INTERNAL_ERROR;
  const FileCtx<G> f(cdf);
  std::int32_t numDims = 0, sizes[MAX_NUM_DIMS] = {0}, varys[MAX_NUM_DIMS] = {0}, dataType = 0, numElems = 0;
  if (CDFstatus t = CalcDimParmsOf<G>(cdf, vdrOffset, zVar, &numDims, sizes, varys); t != CDF_OK) return t;
  if (CDFstatus t = GetWord<G, Kind::VDR, SEL_VDR_DATA_TYPE>(f, vdrOffset, zVar != 0, &dataType); t != CDF_OK) return t;
  if (CDFstatus t = GetWord<G, Kind::VDR, SEL_VDR_NUM_ELEMS>(f, vdrOffset, zVar != 0, &numElems); t != CDF_OK) return t;
  // Checked after every factor: each stays within 32 bits, so no product can overflow.
  std::int64_t total = ElementBytes(dataType) * std::int64_t{numElems};
  if (total < 0 || total > INT32_MAX) return G::kCorrupted;
  for (int d = 0; d < numDims; ++d) {
    // A dimension that does not vary adds no factor. With 4-byte elements, 3 per value and sizes
    // 10 and 5 of which only the first varies, a record takes 4 * 3 * 10 = 120 bytes.
    if (varys[d] == 0) continue;
    total *= sizes[d];
    if (total < 0 || total > INT32_MAX) return G::kCorrupted;
  }
  if (bytes) *bytes = static_cast<std::int32_t>(total);
  return CDF_OK;
}

template <class G>
CDFstatus CalcCompressionPctOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int64_t *percent) {
  if (!cdf || !cdf->workFile) return CDF_INTERNAL_ERROR;
  std::int32_t recordBytes = 0;
  if (CDFstatus t = CalcPhyRecBytesOf<G>(cdf, vdrOffset, zVar, &recordBytes); t != CDF_OK) return t;
  Search<G> s(cdf, vdrOffset, zVar);
  Counts c;
  // With records of no bytes nothing is uncompressed: the percentage is 0.
  if (recordBytes > 0)
    if (CDFstatus t = Walk(s, recordBytes, &c); t != CDF_OK) return t;
  std::int64_t pct = 0;
  // Also keeps the division below from a zero divisor when the index is empty.
  if (c.uncompressed != 0) {
    // Adding 0.5 before the cast rounds to the nearest percent: 336 bytes stored for 1000 gives
    // 34.1, so 34, and 333 gives 33.8, so 33. The product is formed in double because stored * 100
    // could overflow 64 bits.
    const double exact = static_cast<double>(c.stored) * 100.0 / static_cast<double>(c.uncompressed) + 0.5;
    // Stored bytes beyond any 64-bit percentage of the records they hold are damage.
    if (!(exact < kTwoTo63)) return G::kCorrupted;
    // Valid only after the range test above, since converting a double that does not fit the
    // integer type is undefined behaviour.
    pct = static_cast<std::int64_t>(exact);
  }
  if (percent) *percent = pct;
  return CDF_OK;
}

template <class G>
CDFstatus ModIndexOffsetOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t firstRecord,
                           std::int32_t lastRecord, std::int64_t newOffset) {
  if (!cdf || !cdf->workFile) return CDF_INTERNAL_ERROR;
  Search<G> s(cdf, vdrOffset, zVar);
  std::int64_t head = 0;
  if (CDFstatus t = s.Head(&head); t != CDF_OK) return t;
  // Repointing needs an existing block, so an empty index is an error here and not a miss as in
  // the searches.
  if (head == 0) return CDF_INTERNAL_ERROR;
  return Repoint(s, head, firstRecord, lastRecord, newOffset);
}

#define CDF_INSTANTIATE(G)                                                                                       \
  template CDFstatus SearchForRecordOf<G>(OpenCDF *, std::int64_t, int, std::int32_t, std::int32_t *,            \
                                          std::int32_t *, std::int64_t *, std::int32_t *);                       \
  template CDFstatus NextRecordOf<G>(OpenCDF *, std::int64_t, int, std::int32_t, std::int32_t *, std::int32_t *); \
  template CDFstatus PrevRecordOf<G>(OpenCDF *, std::int64_t, int, std::int32_t, std::int32_t *, std::int32_t *); \
  template CDFstatus IndexingStatisticsOf<G>(OpenCDF *, std::int64_t, int, std::int32_t *, std::int32_t *,       \
                                             std::int32_t *, std::int32_t *, std::int32_t *);                    \
  template CDFstatus CalcCompressionPctOf<G>(OpenCDF *, std::int64_t, int, std::int64_t *);                      \
  template CDFstatus CalcPhyRecBytesOf<G>(OpenCDF *, std::int64_t, int, std::int32_t *);                         \
  template CDFstatus ModIndexOffsetOf<G>(OpenCDF *, std::int64_t, int, std::int32_t, std::int32_t, std::int64_t);
// The template bodies live in this source file, so both generations have to be instantiated here
// for other sources to link against them. A new template used elsewhere needs its own line in the
// macro.
CDF_INSTANTIATE(Gen64)
CDF_INSTANTIATE(Gen32)
#undef CDF_INSTANTIATE

}  // namespace cdf::rec

namespace cdf {

CDFstatus SearchForRecord64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t record,
                            std::int32_t *firstRecord, std::int32_t *lastRecord, std::int64_t *offset,
                            std::int32_t *found) {
  return rec::SearchForRecordOf<rec::Gen64>(cdf, vdrOffset, zVar, record, firstRecord, lastRecord, offset, found);
}
CDFstatus ModIndexOffset64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t firstRecord,
                           std::int32_t lastRecord, std::int64_t newOffset) {
  return rec::ModIndexOffsetOf<rec::Gen64>(cdf, vdrOffset, zVar, firstRecord, lastRecord, newOffset);
}

// These two macros steer the included entry points: CDF_GEN names the generation, and CDF_PICK
// keeps the first of its two arguments, the current one. They have to be defined before the
// include and are removed right after it.
#define CDF_GEN Gen64
#define CDF_PICK(current, legacy) current
#include "engine/vars/record_search_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

}  // namespace cdf
