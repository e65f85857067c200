// Free space for both generations. The chain of free records lives in the file; beside
// it each OpenCDF keeps a mirror (the linked free records by offset, each run of
// adjacent members' length at its first member, the runs of several members, and
// the starts of the runs of each length) so that the first-fit answer of a walk from
// the head is found without the walk. The mirror is built by
// one checked walk of the chain and kept in step by every change made here; it is
// built again whenever the GDR's head or end of used space no longer match it, or the
// work file changed. Every free record whose links are followed or written is read
// and checked against the mirror first, unless nothing but this code has written to
// the work file (or read a page of it from disk) since the mirror was last known to
// match it: then the records are as the mirror has them, and reading them again
// would only repeat checks already passed.
#include "engine/records/free_space.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/records/big_endian.h"
#include "engine/records/entry_point_forms.h"
#include "engine/records/index_io.h"
#include "engine/records/sorted_blocks.h"

namespace cdf {

// The starts of the runs of one length, for exact fits: a sorted vector while short
// (one step from the hash table to the starts), blocks once long, so that many runs
// of one length cost no more than a few. The first start is kept beside them: the
// search reads it alone.
class ExactSet {
 public:
  bool empty() const { return first_ < 0; }
  std::int64_t first() const { return first_; }
  void insert(std::int64_t start) {
    if (first_ < 0 || start < first_) first_ = start;
    if (blocks_) {
      blocks_->insert({start, 0});
      return;
    }
    flat_.insert(std::lower_bound(flat_.begin(), flat_.end(), start), start);
    if (flat_.size() <= kFlatMost) return;
    blocks_ = std::make_unique<SortedBlocks<KeyValue, false>>();
    for (const std::int64_t s : flat_) blocks_->insert({s, 0});
    flat_.clear();
  }
  void erase(std::int64_t start) {
    if (blocks_) {
      blocks_->erase(blocks_->find(start));
      if (blocks_->empty()) blocks_.reset();
    } else {
      flat_.erase(std::lower_bound(flat_.begin(), flat_.end(), start));
    }
    if (start != first_) return;
    first_ = blocks_ ? blocks_->begin()->first : flat_.empty() ? -1 : flat_.front();
  }

 private:
  static constexpr std::size_t kFlatMost = 256;
  std::int64_t first_ = -1;  // the least start; -1 for none
  std::vector<std::int64_t> flat_;
  std::unique_ptr<SortedBlocks<KeyValue, false>> blocks_;  // once long
};

// A linked free record in the mirror: its offset and size and, when it ends a run of
// adjacent members, the run's length (0 for a member the run goes on after). The
// first-fit search runs over the run lengths, so that it ends at a run's last member,
// which is its only one in the common case; a run grows at its end without a look-up.
struct MemberEntry {
  std::int64_t first = 0;   // offset
  std::int64_t second = 0;  // size
  std::int64_t run = 0;     // length of the run it ends, else 0
  std::int64_t Most() const { return run; }
};

struct FreeSpaceIndex {
  // A run of adjacent members: its start and length; start -1 for none.
  struct Run {
    std::int64_t start = -1, length = 0;
  };
  using Members = SortedBlocks<MemberEntry, true>;
  using Member = Members::iterator;
  bool valid = false;
  PagedFile *file = nullptr;   // the work file it mirrors
  std::int64_t gdr = -1;       // where that file's GDR stands
  std::int64_t head = 0;       // the GDR's chain head as last written or read
  std::int64_t eof = 0;        // the GDR's end of used space likewise
  // The work file's write and page-in counts when the mirror last matched it.
  std::int64_t writeStamp = -1, pageInStamp = -1;
  // Set for one operation when the stamps showed no other change since: the members
  // are then known to match the mirror without reading them.
  bool trusted = false;
  Members members;  // linked free records: offset -> size, with the run lengths
  // The runs of two members or more: start -> length. A member that ends a run and
  // has the run's length is a run of its own.
  SortedBlocks<KeyValue, false> longRuns;
  // The starts of the runs of each length, for exact fits: indexed by length for the
  // common short lengths, in a hash table for the others.
  static constexpr std::int64_t kDirectLengths = 1024;
  std::vector<ExactSet> shortExact;
  std::unordered_map<std::int64_t, ExactSet> exact;
  // Emptied sets of the hash table with their storage, kept for lengths that come
  // next: a split changes a run's length with nearly every allocation.
  static constexpr std::size_t kSpareSets = 64;
  std::vector<std::unordered_map<std::int64_t, ExactSet>::node_type> spareSets;
  std::vector<MemberEntry> addedEntries;  // AddMembers' storage, kept for the next group

  void Clear() {
    valid = false;
    trusted = false;
    writeStamp = pageInStamp = -1;
    members.clear();
    longRuns.clear();
    shortExact.clear();
    exact.clear();
    spareSets.clear();
  }
  // Notes the file's counts after an operation that left the mirror matching it.
  void Stamp() {
    writeStamp = file->writeCalls;
    pageInStamp = file->pageIns;
  }
  bool StampHolds() const { return writeStamp == file->writeCalls && pageInStamp == file->pageIns; }

  // The run the member m belongs to.
  Run RunOf(Member m) const {
    if (m->run > 0) return {m->first + m->second - m->run, m->run};
    const auto it = longRuns.at_or_before(m->first);
    return it == longRuns.end() ? Run{} : Run{it->first, it->second};
  }
  // The last member of the first run of `length` bytes or more; end() for none.
  Member FirstAtLeast(std::int64_t length) const { return members.first_value_at_least(length); }
  // The last member of the run ending at `end`.
  Member LastOf(std::int64_t end) const { return members.at_or_before(end - 1); }
  // The run starting at or before `offset` nearest to it.
  Run RunAtOrBefore(std::int64_t offset) const {
    const Member m = members.at_or_before(offset);
    return m == members.end() ? Run{} : RunOf(m);
  }
  Run LastRun() const { return members.empty() ? Run{} : RunOf(std::prev(members.end())); }
  // The first run of exactly `length` bytes; start -1 for none.
  std::int64_t FirstExactly(std::int64_t length) const {
    if (length < kDirectLengths) {
      const auto at = static_cast<std::size_t>(length);
      return at < shortExact.size() && !shortExact[at].empty() ? shortExact[at].first() : -1;
    }
    const auto it = exact.find(length);
    return it == exact.end() ? -1 : it->second.first();
  }

  void AddExact(std::int64_t start, std::int64_t length) {
    if (length < kDirectLengths) {
      const auto at = static_cast<std::size_t>(length);
      if (at >= shortExact.size()) shortExact.resize(at + 1);
      shortExact[at].insert(start);
      return;
    }
    auto it = exact.find(length);
    if (it == exact.end()) {
      if (spareSets.empty()) {
        it = exact.emplace(length, ExactSet()).first;
      } else {
        spareSets.back().key() = length;
        it = exact.insert(std::move(spareSets.back())).position;
        spareSets.pop_back();
      }
    }
    it->second.insert(start);
  }
  void DropExact(Run run) {
    if (run.length < kDirectLengths) {
      shortExact[static_cast<std::size_t>(run.length)].erase(run.start);
      return;
    }
    const auto it = exact.find(run.length);
    it->second.erase(run.start);
    if (!it->second.empty()) return;
    if (spareSets.size() < kSpareSets) spareSets.push_back(exact.extract(it));
    else exact.erase(it);
  }
  // Notes that the run beginning at `start` is now `length` bytes long (0: gone)
  // rather than `was` (0: new), of several members before (`wasLong`) and after
  // (`isLong`): the exact-fit starts and the long runs. The members' entries are the
  // caller's.
  void NoteRun(std::int64_t start, std::int64_t was, bool wasLong, std::int64_t length, bool isLong) {
    if (was > 0) DropExact({start, was});
    if (length > 0) AddExact(start, length);
    if (wasLong && isLong) longRuns.set(longRuns.find(start), {start, length});
    else if (wasLong) longRuns.erase(longRuns.find(start));
    else if (isLong) longRuns.insert({start, length});
  }
  // Gives the member m the run length `run` (0: it ends no run).
  void Tag(Member m, std::int64_t run) {
    const MemberEntry e = *m;
    members.set(m, {e.first, e.second, run});
  }
  // The run starting at `end` with its first member `next`, which new free space
  // ending at `end` joins: its last member in *last, and its exact-fit start and long
  // run forgotten (the joined run is noted in their place by the caller).
  Run TakeRunFrom(std::int64_t end, Member next, Member *last) {
    Run after{};
    if (next->run > 0) {
      after = {end, next->run};
      *last = next;
    } else {
      after = {end, longRuns.find(end)->second};
      *last = LastOf(end + after.length);
    }
    NoteRun(end, after.length, *last != next, 0, false);
    return after;
  }
  // Enters a new member, joining the runs it touches. `next` is the member after it
  // (end() for none), found by the caller before the insertion.
  void AddMember(std::int64_t offset, std::int64_t size, Member next) {
    const std::int64_t end = offset + size;
    const Member prev = next == members.begin() ? members.end() : std::prev(next);
    const bool joinsBefore = prev != members.end() && prev->first + prev->second == offset;
    const bool joinsAfter = next != members.end() && next->first == end;
    // The run it joins from behind, and that run's last member.
    Member afterLast = members.end();
    const Run after = joinsAfter ? TakeRunFrom(end, next, &afterLast) : Run{};
    if (joinsBefore) {
      // It grows the run before it (at its end, the common growth of a run), which
      // prev ends.
      const std::int64_t beforeLength = prev->run, beforeStart = offset - beforeLength;
      const std::int64_t length = beforeLength + size + after.length;
      NoteRun(beforeStart, beforeLength, prev->first != beforeStart, length, true);
      Tag(prev, 0);
      if (joinsAfter) {
        Tag(afterLast, length);
        members.insert({offset, size, 0});
      } else {
        members.insert({offset, size, length});
      }
      return;
    }
    NoteRun(offset, 0, false, size + after.length, joinsAfter);
    if (joinsAfter) {
      Tag(afterLast, size + after.length);
      members.insert({offset, size, 0});
    } else {
      members.insert({offset, size, size});
    }
  }
  void AddMember(std::int64_t offset, std::int64_t size) { AddMember(offset, size, members.lower_bound(offset)); }
  // Enters new members, sorted, that all lie between the same two members (or ends of
  // the chain), `next` being the one after them: as AddMember for each in turn, with
  // the runs changed once for each stretch of adjacent ones and the members entered
  // in one insertion.
  void AddMembers(const std::vector<std::pair<std::int64_t, std::int64_t>> &added, Member next) {
    if (added.empty()) return;
    if (added.size() == 1) {
      AddMember(added[0].first, added[0].second, next);
      return;
    }
    const Member prev = next == members.begin() ? members.end() : std::prev(next);
    std::vector<MemberEntry> &entries = addedEntries;
    entries.clear();
    for (std::size_t k = 0; k < added.size();) {
      const std::size_t from = k;
      const std::int64_t start = added[k].first;
      std::int64_t end = start + added[k].second;
      for (++k; k < added.size() && added[k].first == end; ++k) end += added[k].second;
      const bool joinsBefore = from == 0 && prev != members.end() && prev->first + prev->second == start;
      const bool joinsAfter = k == added.size() && next != members.end() && next->first == end;
      // The run the stretch joins from behind, and that run's last member.
      Member afterLast = members.end();
      const Run after = joinsAfter ? TakeRunFrom(end, next, &afterLast) : Run{};
      std::int64_t length = end - start + after.length;
      if (joinsBefore) {
        // The stretch grows the run prev ends.
        const std::int64_t beforeLength = prev->run, beforeStart = start - beforeLength;
        length += beforeLength;
        NoteRun(beforeStart, beforeLength, prev->first != beforeStart, length, true);
        Tag(prev, 0);
      } else {
        NoteRun(start, 0, false, length, joinsAfter || k - from > 1);
      }
      if (joinsAfter) Tag(afterLast, length);
      for (std::size_t i = from; i < k; ++i)
        entries.push_back({added[i].first, added[i].second, i + 1 == k && !joinsAfter ? length : 0});
    }
    members.insert_sorted_run(entries.begin(), entries.end());
  }
  // Takes the members first .. last, consecutive members of `run`, out; a member of
  // `rest` bytes at `restAt` inside their range (ending where last ends) may take
  // their place.
  void RemoveMembers(Run run, Member first, Member last, std::int64_t restAt = 0, std::int64_t rest = 0) {
    const std::int64_t runEnd = run.start + run.length, firstAt = first->first, lastAt = last->first;
    const std::int64_t takenEnd = lastAt + last->second;
    if (first == last && run.start == firstAt && run.length == first->second) {
      // A run of one member, the common case: it goes, or the rest takes its place
      // as a run of its own.
      DropExact(run);
      if (rest > 0) {
        members.set(first, {restAt, rest, rest});
        AddExact(restAt, rest);
      } else {
        members.erase(first);
      }
      return;
    }
    // Here the run has several members.
    NoteRun(run.start, run.length, true, 0, false);
    if (first != last) {
      // The members after the first go; the first is kept for the rest, if any.
      for (Member it = members.lower_bound(firstAt + 1); it != members.end() && it->first <= lastAt;
           it = members.lower_bound(firstAt + 1))
        members.erase(it);
      first = members.find(firstAt);
    }
    if (rest > 0) members.set(first, {restAt, rest, 0});
    else members.erase(first);
    // What is left of the run before and after the members taken: each part's last
    // member gets its length.
    if (run.start < firstAt) {
      const Member leftLast = LastOf(firstAt);
      Tag(leftLast, firstAt - run.start);
      NoteRun(run.start, 0, false, firstAt - run.start, leftLast->first != run.start);
    }
    const std::int64_t tailStart = rest > 0 ? restAt : takenEnd;
    if (tailStart < runEnd) {
      const Member tailLast = LastOf(runEnd);
      Tag(tailLast, runEnd - tailStart);
      NoteRun(tailStart, 0, false, runEnd - tailStart, tailLast->first != tailStart);
    }
  }
};

void FreeSpaceIndexRelease::operator()(FreeSpaceIndex *index) const { delete index; }

namespace rec {
namespace {

// Bytes of a free record's size and type: the least that can be marked free.
template <class G>
constexpr std::int64_t kBareMin = G::kOffsetWidth + 4;
// Bytes of a free record with both links: the least that joins the chain.
template <class G>
constexpr std::int64_t kLinkedMin = Positions<G>::kUirLinkedMin;
// Where the first record after the file's two prefix words begins.
constexpr std::int64_t kFirstRecord = 8;
// Largest record size accepted: far beyond any file, small enough that offset + size
// never overflows.
constexpr std::int64_t kMaxRecordBytes = std::int64_t{1} << 60;

template <class G>
CDFstatus ReadGdrState(const FileCtx<G> &f, std::int64_t *head, std::int64_t *eof) {
  if (CDFstatus s = GetOffset<G, Kind::GDR, SEL_GDR_UIR_HEAD>(f, f.Gdr(), false, head); s != CDF_OK) return s;
  return GetOffset<G, Kind::GDR, SEL_GDR_EOF>(f, f.Gdr(), false, eof);
}

// A free record's fields. Free records are read and written often, so they move in
// one transfer laid out by the generation's UIR layout, past the selector engine.
struct Uir {
  std::int64_t recordSize = 0;
  std::int32_t recordType = 0;
  std::int64_t nextUir = 0;
  std::int64_t prevUir = 0;
};

template <class G, long Sel>
constexpr FieldSpec UirField() {
  return *FindField(LayoutOf<G>(Kind::UIR), Sel);
}
template <class G>
constexpr std::int64_t kUirBytes = LayoutOf<G>(Kind::UIR).fixedBytes;

template <class G>
void DecodeUir(const unsigned char *bytes, Uir *uir) {
  constexpr FieldSpec size = UirField<G, SEL_UIR_RECORD_SIZE>(), type = UirField<G, SEL_UIR_RECORD_TYPE>();
  constexpr FieldSpec next = UirField<G, SEL_UIR_NEXT_UIR>(), prev = UirField<G, SEL_UIR_PREV_UIR>();
  uir->recordSize = LoadBE(bytes + size.offset, size.width);
  uir->recordType = static_cast<std::int32_t>(LoadBE(bytes + type.offset, type.width));
  uir->nextUir = LoadBE(bytes + next.offset, next.width);
  uir->prevUir = LoadBE(bytes + prev.offset, prev.width);
}

template <class G>
CDFstatus ReadUir(const FileCtx<G> &f, std::int64_t at, Uir *uir) {
  unsigned char bytes[kUirBytes<G>];
  if (!f.rc.ops->seek(f.file, at) || !f.rc.ops->read(f.file, bytes, sizeof bytes)) return CDF_READ_ERROR;
  DecodeUir<G>(bytes, uir);
  return CDF_OK;
}

// Lays out the size and type (-1) of a record just handed out, or of a free one.
template <class G>
void EncodeHeader(unsigned char *bytes, std::int64_t size) {
  constexpr FieldSpec sizeF = UirField<G, SEL_UIR_RECORD_SIZE>(), typeF = UirField<G, SEL_UIR_RECORD_TYPE>();
  StoreBE(bytes + sizeF.offset, sizeF.width, size);
  StoreBE(bytes + typeF.offset, typeF.width, RECORD_TYPE_UIR);
}

// Lays out the field Sel of a record of kind K.
template <class G, Kind K, long Sel>
void EncodeField(unsigned char *record, std::int64_t value) {
  constexpr FieldSpec field = *FindField(LayoutOf<G>(K), Sel);
  static_assert(!field.shifted && field.width <= 8);
  StoreBE(record + field.offset, field.width, value);
}

template <class G>
void EncodeUir(unsigned char *bytes, std::int64_t size, std::int64_t next, std::int64_t prev) {
  EncodeHeader<G>(bytes, size);
  EncodeField<G, Kind::UIR, SEL_UIR_NEXT_UIR>(bytes, next);
  EncodeField<G, Kind::UIR, SEL_UIR_PREV_UIR>(bytes, prev);
}

// Writes the size and type (-1) of a record just handed out, or of a bare free one, in
// one transfer: the bytes and statuses of the record engine's two field writes.
template <class G>
CDFstatus WriteFreshHeader(const FileCtx<G> &f, std::int64_t at, std::int64_t size) {
  if (!FitsOffset<G>(size) || at < 0 || at > kMaxRecordOffset) return CDF_WRITE_ERROR;
  unsigned char bytes[kBareMin<G>];
  EncodeHeader<G>(bytes, size);
  if (!f.rc.ops->seek(f.file, at) || !f.rc.ops->write(f.file, bytes, sizeof bytes)) return CDF_WRITE_ERROR;
  return CDF_OK;
}

template <class G>
CDFstatus WriteUir(const FileCtx<G> &f, std::int64_t at, std::int64_t size, std::int64_t next, std::int64_t prev) {
  if (!FitsOffset<G>(size) || !FitsOffset<G>(next) || !FitsOffset<G>(prev)) return CDF_WRITE_ERROR;
  unsigned char bytes[kUirBytes<G>];
  EncodeUir<G>(bytes, size, next, prev);
  if (!f.rc.ops->seek(f.file, at) || !f.rc.ops->write(f.file, bytes, sizeof bytes)) return CDF_WRITE_ERROR;
  return CDF_OK;
}

// Writes the offset field Sel of the record of kind K at `at` in one transfer: the
// free records' links, and the chain head, which moves with most allocations from
// the chain's front.
template <class G, Kind K, long Sel>
CDFstatus WriteField(const FileCtx<G> &f, std::int64_t at, std::int64_t value) {
  if (!FitsOffset<G>(value)) return CDF_WRITE_ERROR;
  constexpr FieldSpec field = *FindField(LayoutOf<G>(K), Sel);
  unsigned char record[field.offset + 8];
  EncodeField<G, K, Sel>(record, value);
  if (!f.rc.ops->seek(f.file, at + field.offset) || !f.rc.ops->write(f.file, record + field.offset, field.width))
    return CDF_WRITE_ERROR;
  return CDF_OK;
}

// Writes the next (nextLink) or previous link of the free record at `at`.
template <class G>
CDFstatus WriteLink(const FileCtx<G> &f, std::int64_t at, bool nextLink, std::int64_t value) {
  return nextLink ? WriteField<G, Kind::UIR, SEL_UIR_NEXT_UIR>(f, at, value)
                  : WriteField<G, Kind::UIR, SEL_UIR_PREV_UIR>(f, at, value);
}

// Builds the mirror from one walk of the chain, checking every member: a free record
// (type -1) of at least the linked size, inside the used space, its back link naming
// the member before, the chain ascending without overlap (so the walk ends).
template <class G>
CDFstatus Rebuild(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t head, std::int64_t eof) {
  ix.Clear();
  ix.file = f.file;
  ix.gdr = f.Gdr();
  ix.head = head;
  ix.eof = eof;
  std::int64_t prev = 0, floor = kFirstRecord;
  for (std::int64_t at = head; at != 0;) {
    if (at < floor || at >= eof) return G::kCorrupted;
    Uir uir;
    if (CDFstatus s = ReadUir<G>(f, at, &uir); s != CDF_OK) return s;
    if (uir.recordType != RECORD_TYPE_UIR || uir.recordSize < kLinkedMin<G> || uir.recordSize > eof - at ||
        uir.prevUir != prev)
      return G::kCorrupted;
    ix.AddMember(at, uir.recordSize);
    prev = at;
    floor = at + uir.recordSize;
    at = uir.nextUir;
  }
  ix.valid = true;
  return CDF_OK;
}

// The CDF's mirror, up to date with the GDR; with the head and end of used space.
template <class G>
CDFstatus IndexOf(const FileCtx<G> &f, FreeSpaceIndex **out) {
  if (!f.cdf || !f.file) return CDF_INTERNAL_ERROR;
  FreeSpaceIndex *held = f.cdf->freeSpaceIndex.get();
  if (held != nullptr && held->valid && held->file == f.file && held->gdr == f.Gdr() && held->StampHolds()) {
    // Nothing was written to the file or brought in from it since the mirror last
    // matched it, so the GDR still holds the head and end of used space the mirror has.
    held->trusted = true;
    *out = held;
    return CDF_OK;
  }
  std::int64_t head = 0, eof = 0;
  if (CDFstatus s = ReadGdrState<G>(f, &head, &eof); s != CDF_OK) return s;
  if (eof < kFirstRecord || eof > kMaxRecordBytes || head < 0) return G::kCorrupted;
  if (!f.cdf->freeSpaceIndex) {
    f.cdf->freeSpaceIndex.reset(new (std::nothrow) FreeSpaceIndex);
    if (!f.cdf->freeSpaceIndex) return BAD_MALLOC;
  }
  FreeSpaceIndex &ix = *f.cdf->freeSpaceIndex;
  if (!ix.valid || ix.file != f.file || ix.gdr != f.Gdr() || ix.head != head || ix.eof != eof) {
    const CDFstatus s = Rebuild<G>(f, ix, head, eof);
    if (s != CDF_OK) {
      ix.Clear();
      return s;
    }
    ix.trusted = true;  // every member was just read and checked
  } else {
    ix.trusted = ix.StampHolds();
  }
  *out = &ix;
  return CDF_OK;
}

template <class G>
CDFstatus WriteHead(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t head) {
  if (CDFstatus s = WriteField<G, Kind::GDR, SEL_GDR_UIR_HEAD>(f, f.Gdr(), head); s != CDF_OK) return s;
  ix.head = head;
  return CDF_OK;
}

template <class G>
CDFstatus WriteEof(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t eof) {
  if (CDFstatus s = WriteField<G, Kind::GDR, SEL_GDR_EOF>(f, f.Gdr(), eof); s != CDF_OK) return s;
  ix.eof = eof;
  return CDF_OK;
}

using Member = FreeSpaceIndex::Member;

// The chain members on either side of a range of members (end() at an end of the
// chain).
struct Neighbours {
  Member prev, next;
};
inline Neighbours Around(FreeSpaceIndex &ix, Member first, Member last) {
  return {first == ix.members.begin() ? ix.members.end() : std::prev(first), std::next(last)};
}
inline std::int64_t OffsetOf(const FreeSpaceIndex &ix, Member m) { return m == ix.members.end() ? 0 : m->first; }

// Checks the member `m`, read as `uir`, against the mirror.
template <class G>
CDFstatus CheckUir(FreeSpaceIndex &ix, Member m, const Uir &uir) {
  const Neighbours n = Around(ix, m, m);
  if (uir.recordType != RECORD_TYPE_UIR || uir.recordSize != m->second || uir.prevUir != OffsetOf(ix, n.prev) ||
      uir.nextUir != OffsetOf(ix, n.next))
    return G::kCorrupted;
  return CDF_OK;
}

// Reads the member `m` and checks it against the mirror: a free record of the
// mirrored size whose links name the mirrored neighbours.
template <class G>
CDFstatus CheckMember(const FileCtx<G> &f, FreeSpaceIndex &ix, Member m) {
  if (ix.trusted) return CDF_OK;
  Uir uir;
  if (CDFstatus s = ReadUir<G>(f, m->first, &uir); s != CDF_OK) return s;
  return CheckUir<G>(ix, m, uir);
}

// Checks a range of members and its neighbours before links are written.
template <class G>
CDFstatus CheckRun(const FileCtx<G> &f, FreeSpaceIndex &ix, Member first, Member last, Neighbours n) {
  if (CDFstatus s = CheckMember<G>(f, ix, first); s != CDF_OK) return s;
  if (last != first)
    if (CDFstatus s = CheckMember<G>(f, ix, last); s != CDF_OK) return s;
  if (n.prev != ix.members.end())
    if (CDFstatus s = CheckMember<G>(f, ix, n.prev); s != CDF_OK) return s;
  if (n.next != ix.members.end())
    if (CDFstatus s = CheckMember<G>(f, ix, n.next); s != CDF_OK) return s;
  return CDF_OK;
}

// Links `at` (0: nothing) between the neighbours, in the file and the GDR head.
template <class G>
CDFstatus LinkBetween(const FileCtx<G> &f, FreeSpaceIndex &ix, Neighbours n, std::int64_t at) {
  const std::int64_t prev = OffsetOf(ix, n.prev), next = OffsetOf(ix, n.next);
  const std::int64_t forward = at != 0 ? at : next, backward = at != 0 ? at : prev;
  if (prev == 0) {
    if (CDFstatus s = WriteHead<G>(f, ix, forward); s != CDF_OK) return s;
  } else if (CDFstatus s = WriteLink<G>(f, prev, true, forward); s != CDF_OK) {
    return s;
  }
  if (next != 0) return WriteLink<G>(f, next, false, backward);
  return CDF_OK;
}

// Longest stretch of the file that an unlinking reads and writes in one transfer each.
constexpr std::int64_t kWindowBytes = 2048;

// Unlinks as Unlink below when every record it reads or changes lies in a stretch of
// at most kWindowBytes: the stretch is read in one transfer, checked and changed in
// memory, and written back in one, its other bytes as they were. *done is false
// (nothing written) when the records lie farther apart or the stretch cannot be read.
template <class G>
CDFstatus UnlinkInWindow(const FileCtx<G> &f, FreeSpaceIndex &ix, Member first, Member last, Neighbours n,
                         std::int64_t restAt, std::int64_t rest, std::int64_t freshSize, bool *done) {
  *done = false;
  const std::int64_t prev = OffsetOf(ix, n.prev), next = OffsetOf(ix, n.next), at = first->first;
  const std::int64_t from = prev != 0 ? prev : at;
  const std::int64_t to = std::max({last->first, next, rest > 0 ? restAt : 0}) + kUirBytes<G>;
  if (to - from > kWindowBytes) return CDF_OK;
  unsigned char window[kWindowBytes];
  const auto in = [&](std::int64_t offset) { return window + (offset - from); };
  if (!f.rc.ops->seek(f.file, from) || !f.rc.ops->read(f.file, window, to - from)) return CDF_OK;
  if (!ix.trusted) {
    Uir uir;
    for (const Member m : {first, last, n.prev, n.next}) {
      if (m == ix.members.end()) continue;
      DecodeUir<G>(in(m->first), &uir);
      if (CDFstatus s = CheckUir<G>(ix, m, uir); s != CDF_OK) return s;
    }
  }
  const std::int64_t forward = rest > 0 ? restAt : next, backward = rest > 0 ? restAt : prev;
  if (!FitsOffset<G>(forward) || !FitsOffset<G>(backward) || !FitsOffset<G>(rest) || !FitsOffset<G>(freshSize))
    return CDF_WRITE_ERROR;
  if (rest > 0) EncodeUir<G>(in(restAt), rest, next, prev);
  if (prev != 0) EncodeField<G, Kind::UIR, SEL_UIR_NEXT_UIR>(in(prev), forward);
  if (next != 0) EncodeField<G, Kind::UIR, SEL_UIR_PREV_UIR>(in(next), backward);
  if (freshSize > 0) EncodeHeader<G>(in(at), freshSize);
  if (!f.rc.ops->seek(f.file, from) || !f.rc.ops->write(f.file, window, to - from)) return CDF_WRITE_ERROR;
  if (prev == 0)
    if (CDFstatus s = WriteHead<G>(f, ix, forward); s != CDF_OK) return s;
  *done = true;
  return CDF_OK;
}

// Unlinks the members first .. last of `run`, consecutive on the chain; with `rest`
// > 0 a free record of that size at `restAt` (inside their range) takes their
// place, as unlinking and then freeing it would leave the file, in fewer writes.
// With `freshSize` > 0 the first member's place is handed out: it gets that size
// and type -1.
template <class G>
CDFstatus Unlink(const FileCtx<G> &f, FreeSpaceIndex &ix, FreeSpaceIndex::Run run, Member first, Member last,
                 std::int64_t restAt = 0, std::int64_t rest = 0, std::int64_t freshSize = 0) {
  const Neighbours n = Around(ix, first, last);
  const std::int64_t at = first->first;
  // A single member handed out whole, its records known to be as the mirror has them:
  // its size and type stay, so only the links around it change, in two writes.
  const bool whole = ix.trusted && first == last && rest == 0 && freshSize == first->second;
  bool done = false;
  if (!whole)
    if (CDFstatus s = UnlinkInWindow<G>(f, ix, first, last, n, restAt, rest, freshSize, &done); s != CDF_OK)
      return s;
  if (!done) {
    if (CDFstatus s = CheckRun<G>(f, ix, first, last, n); s != CDF_OK) return s;
    if (rest > 0)
      if (CDFstatus s = WriteUir<G>(f, restAt, rest, OffsetOf(ix, n.next), OffsetOf(ix, n.prev)); s != CDF_OK)
        return s;
    if (CDFstatus s = LinkBetween<G>(f, ix, n, rest > 0 ? restAt : 0); s != CDF_OK) return s;
  }
  ix.RemoveMembers(run, first, last, restAt, rest);
  if (!done && !whole && freshSize > 0) return WriteFreshHeader<G>(f, at, freshSize);
  return CDF_OK;
}

// The members on either side of the offset `at`.
inline Neighbours AroundOffset(FreeSpaceIndex &ix, std::int64_t at) {
  const Member after = ix.members.lower_bound(at);
  return {after == ix.members.begin() ? ix.members.end() : std::prev(after), after};
}

// Whether freeing `size` bytes at `at` passes the checks that need no read: a size
// that can be marked, inside the used space, and (for a linked record) clear of the
// free records around it, as freeing space already free would tangle the chain. For
// a linked record the members around `at` go to *around (may be null), so that the
// free need not look them up again.
template <class G>
bool FreeFits(FreeSpaceIndex &ix, std::int64_t at, std::int64_t size, Neighbours *around = nullptr) {
  if (size < kBareMin<G>) return false;
  if (at < kFirstRecord || size > ix.eof - at) return false;
  if (size < kLinkedMin<G>) return true;
  const Neighbours n = AroundOffset(ix, at);
  if (around) *around = n;
  return !((n.next != ix.members.end() && at + size > n.next->first) ||
           (n.prev != ix.members.end() && n.prev->first + n.prev->second > at));
}

// Marks `size` bytes at `at` free, a linked record between the members `n` around it
// (as FreeFits found them). The caller has an up-to-date mirror.
template <class G>
CDFstatus WasteBetween(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t at, std::int64_t size, Neighbours n) {
  // Check both neighbours before anything is written.
  if (n.prev != ix.members.end())
    if (CDFstatus s = CheckMember<G>(f, ix, n.prev); s != CDF_OK) return s;
  if (n.next != ix.members.end())
    if (CDFstatus s = CheckMember<G>(f, ix, n.next); s != CDF_OK) return s;
  if (CDFstatus s = WriteUir<G>(f, at, size, OffsetOf(ix, n.next), OffsetOf(ix, n.prev)); s != CDF_OK) return s;
  if (CDFstatus s = LinkBetween<G>(f, ix, n, at); s != CDF_OK) return s;
  ix.AddMember(at, size, n.next);
  return CDF_OK;
}

// Marks `size` bytes at `at` free. The caller has an up-to-date mirror.
template <class G>
CDFstatus Waste(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t at, std::int64_t size) {
  Neighbours n{ix.members.end(), ix.members.end()};
  if (!FreeFits<G>(ix, at, size, &n)) return CDF_INTERNAL_ERROR;
  if (size < kLinkedMin<G>) return WriteFreshHeader<G>(f, at, size);
  return WasteBetween<G>(f, ix, at, size, n);
}

// Places `size` bytes at the end of used space.
template <class G>
CDFstatus TakeAtEnd(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t size, std::int64_t *offset) {
  const std::int64_t at = ix.eof;
  if (!FitsOffset<G>(at + size)) return CDF_WRITE_ERROR;
  if (CDFstatus s = WriteFreshHeader<G>(f, at, size); s != CDF_OK) return s;
  if (CDFstatus s = WriteEof<G>(f, ix, at + size); s != CDF_OK) return s;
  *offset = at;
  return CDF_OK;
}

// The members from `start` whose sizes, added to `base`, first make `need` exactly
// or at least `need` + the linked size: the prefix a walk would take. Sets *last
// and *sum; false when the run ends first.
inline bool PrefixOf(FreeSpaceIndex &ix, Member start, std::int64_t base, std::int64_t need, std::int64_t linkedMin,
                     Member *last, std::int64_t *sum) {
  std::int64_t total = base, expect = start->first;
  for (Member it = start; it != ix.members.end() && it->first == expect; ++it) {
    total += it->second;
    expect = it->first + it->second;
    if (total == need || total >= need + linkedMin) {
      *last = it;
      *sum = total;
      return true;
    }
  }
  return false;
}

template <class G>
CDFstatus Allocate(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t size, std::int64_t *offset) {
  if (size < kBareMin<G>) return CDF_INTERNAL_ERROR;
  if (ix.members.empty()) return TakeAtEnd<G>(f, ix, size, offset);
  // The first run that a walk from the head would take. The walk takes the first
  // prefix of a run that equals the request or exceeds it by a linked record or
  // more; as every member is at least a linked record long, a run has such a prefix
  // exactly when its whole length is the request or at least request + linked size.
  // The search ends at the run's last member, its first in the common case of a run
  // of one member.
  Member first = ix.FirstAtLeast(size + kLinkedMin<G>);
  FreeSpaceIndex::Run run = first == ix.members.end() ? FreeSpaceIndex::Run{} : ix.RunOf(first);
  if (const std::int64_t e = ix.FirstExactly(size); e >= 0 && (run.start < 0 || e < run.start)) {
    run = {e, size};
    first = ix.members.end();
  }
  if (run.start >= 0) {
    if (first == ix.members.end() || first->first != run.start) first = ix.members.find(run.start);
    Member last;
    std::int64_t sum = 0;
    if (first == ix.members.end() || !PrefixOf(ix, first, 0, size, kLinkedMin<G>, &last, &sum))
      return CDF_INTERNAL_ERROR;
    if (CDFstatus s = Unlink<G>(f, ix, run, first, last, run.start + size, sum - size, size); s != CDF_OK)
      return s;
    *offset = run.start;
    return CDF_OK;
  }
  // No run fits; the last one may still reach the end of used space and be extended.
  const FreeSpaceIndex::Run lastRun = ix.LastRun();
  if (lastRun.start + lastRun.length != ix.eof) return TakeAtEnd<G>(f, ix, size, offset);
  const std::int64_t at = lastRun.start, length = lastRun.length;
  const std::int64_t newEof = length > size ? at + size + kLinkedMin<G> : at + size;
  if (!FitsOffset<G>(newEof)) return CDF_WRITE_ERROR;
  const Member lastFirst = ix.members.find(at);
  if (lastFirst == ix.members.end()) return CDF_INTERNAL_ERROR;
  if (CDFstatus s = Unlink<G>(f, ix, lastRun, lastFirst, std::prev(ix.members.end())); s != CDF_OK) return s;
  if (CDFstatus s = WriteFreshHeader<G>(f, at, size); s != CDF_OK) return s;
  if (CDFstatus s = WriteEof<G>(f, ix, newEof); s != CDF_OK) return s;
  if (length > size)
    if (CDFstatus s = Waste<G>(f, ix, at + size, kLinkedMin<G>); s != CDF_OK) return s;
  *offset = at;
  return CDF_OK;
}

// Grows the record at `at` (of `size` bytes) to `newSize` over the free records
// right behind it; *done 0 when they do not serve.
template <class G>
CDFstatus GrowInPlace(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t at, std::int64_t size,
                      std::int64_t newSize, int *done) {
  *done = 0;
  const std::int64_t behind = at + size;
  const Member member = ix.members.find(behind);
  if (member == ix.members.end()) return CDF_OK;  // a used record, a bare free one, or nothing
  if (CDFstatus s = CheckMember<G>(f, ix, member); s != CDF_OK) return s;
  const FreeSpaceIndex::Run run = ix.RunAtOrBefore(behind);
  const std::int64_t runEnd = run.start + run.length;
  const bool lastRun = ix.LastRun().start == run.start;
  Member last;
  std::int64_t sum = 0, newEof = ix.eof, rest = 0;
  // The part of the run from `behind` decides, walked only when it can serve.
  if (size + runEnd - behind >= newSize && PrefixOf(ix, member, size, newSize, kLinkedMin<G>, &last, &sum)) {
    rest = sum - newSize;  // 0, or room for a linked free record
  } else if (lastRun && runEnd == ix.eof) {
    // The run reaches the end of used space: the record grows past it, leaving a
    // linked free record when the run is longer by less than one.
    last = std::prev(ix.members.end());
    sum = size + runEnd - behind;
    rest = sum > newSize ? kLinkedMin<G> : 0;
    newEof = at + newSize + rest;
    if (!FitsOffset<G>(newEof)) return CDF_WRITE_ERROR;
  } else {
    return CDF_OK;
  }
  if (newEof == ix.eof) {
    if (CDFstatus s = Unlink<G>(f, ix, run, member, last, at + newSize, rest); s != CDF_OK) return s;
  } else {
    if (CDFstatus s = Unlink<G>(f, ix, run, member, last); s != CDF_OK) return s;
    if (CDFstatus s = WriteEof<G>(f, ix, newEof); s != CDF_OK) return s;
    if (rest > 0)
      if (CDFstatus s = Waste<G>(f, ix, at + newSize, rest); s != CDF_OK) return s;
  }
  if (CDFstatus s = PutIrSize<G>(f, at, newSize); s != CDF_OK) return s;
  *done = 1;
  return CDF_OK;
}

// Runs one free-space operation with an up-to-date mirror. A failure part way (or
// memory running out) drops the mirror, so the next operation reads the chain again;
// success notes the file's counts, so that the next one can tell whether anything
// else changed the file in between.
template <class G, class Op>
CDFstatus WithIndex(OpenCDF *cdf, Op op) {
  const FileCtx<G> f(cdf);
  FreeSpaceIndex *ix = nullptr;
  CDFstatus s = CDF_OK;
  try {
    if (s = IndexOf<G>(f, &ix); s != CDF_OK) return s;
    s = op(f, *ix);
  } catch (const std::bad_alloc &) {
    s = BAD_MALLOC;
  }
  if (!ix) return s;
  ix->trusted = false;
  if (IsError(s)) ix->Clear();
  else ix->Stamp();
  return s;
}

}  // namespace

template <class G>
CDFstatus AllocateIrOf(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
  if (!offset || size > kMaxRecordBytes) return CDF_INTERNAL_ERROR;
  return WithIndex<G>(cdf, [&](const FileCtx<G> &f, FreeSpaceIndex &ix) { return Allocate<G>(f, ix, size, offset); });
}

template <class G>
CDFstatus WasteIrOf(OpenCDF *cdf, std::int64_t offset, std::int64_t size) {
  if (size < kBareMin<G> || size > kMaxRecordBytes) return CDF_INTERNAL_ERROR;
  return WithIndex<G>(cdf, [&](const FileCtx<G> &f, FreeSpaceIndex &ix) { return Waste<G>(f, ix, offset, size); });
}

template <class G>
CDFstatus WasteIrsOf(OpenCDF *cdf, const std::int64_t *offsets, const std::int64_t *sizes, std::size_t n,
                     std::size_t *done) {
  return WasteIrsOf<G>(cdf, offsets, sizes, n, done, nullptr, 0);
}

template <class G>
CDFstatus WasteIrsOf(OpenCDF *cdf, const std::int64_t *offsets, const std::int64_t *sizes, std::size_t n,
                     std::size_t *done, const unsigned char *lastImage, std::int64_t lastImageBytes) {
  *done = 0;
  if (n == 0) return CDF_OK;
  if (sizes[0] < kBareMin<G> || sizes[0] > kMaxRecordBytes) return CDF_INTERNAL_ERROR;
  // All in one operation: the mirror is brought up to date once, the first free is
  // made as WasteIrOf makes it, and as nothing but these frees touches the file
  // between them, each after it finds the chain as the one before left it (the checks
  // a read would repeat are known to pass).
  return WithIndex<G>(cdf, [&](const FileCtx<G> &f, FreeSpaceIndex &ix) -> CDFstatus {
    // Linked frees in ascending order with no member between them are chained in
    // fewer writes: the free record of each is written once, with the links the
    // frees one by one end with, the link into the first before them and the back
    // link of the member after the last once. The record last freed waits here
    // until the next free shows whether it continues the chain.
    // The members such a stretch adds wait here too, entered into the mirror together
    // (the runs changed once for the stretch) before anything else looks at it.
    struct Pending {
      std::int64_t at = 0, size = 0, prev = 0, next = 0;
    } pend;
    std::vector<std::pair<std::int64_t, std::int64_t>> waiting;
    waiting.reserve(n);
    Member waitingNext = ix.members.end();  // the member after the waiting ones
    const auto enter = [&] {
      ix.AddMembers(waiting, waitingNext);
      waiting.clear();
    };
    const auto flush = [&]() -> CDFstatus {
      enter();
      if (pend.at == 0) return CDF_OK;
      const Pending p = pend;
      pend = Pending{};
      if (CDFstatus s = WriteUir<G>(f, p.at, p.size, p.next, p.prev); s != CDF_OK) return s;
      return p.next != 0 ? WriteLink<G>(f, p.next, false, p.at) : CDF_OK;
    };
    // The first free: as Waste makes it (its neighbours checked before anything is
    // written), a linked one started as the others are, its record written once.
    {
      const std::int64_t at = offsets[0], size = sizes[0];
      Neighbours around{ix.members.end(), ix.members.end()};
      if (size < kLinkedMin<G> || !FreeFits<G>(ix, at, size, &around)) {
        if (CDFstatus s = Waste<G>(f, ix, at, size); s != CDF_OK) return s;
      } else {
        if (around.prev != ix.members.end())
          if (CDFstatus s = CheckMember<G>(f, ix, around.prev); s != CDF_OK) return s;
        if (around.next != ix.members.end())
          if (CDFstatus s = CheckMember<G>(f, ix, around.next); s != CDF_OK) return s;
        if (!FitsOffset<G>(size)) return CDF_WRITE_ERROR;  // as WriteUir refuses it
        const std::int64_t prev = OffsetOf(ix, around.prev), next = OffsetOf(ix, around.next);
        if (CDFstatus s = prev == 0 ? WriteHead<G>(f, ix, at) : WriteLink<G>(f, prev, true, at); s != CDF_OK)
          return s;
        pend = Pending{at, size, prev, next};
        waiting.push_back({at, size});
        waitingNext = around.next;
      }
      *done = 1;
    }
    // The last record's bytes, written once its free is known to pass.
    const auto image = [&](std::size_t k) -> CDFstatus {
      if (k + 1 != n || !lastImage) return CDF_OK;
      if (!f.rc.ops->seek(f.file, offsets[k]) || !f.rc.ops->write(f.file, lastImage, lastImageBytes))
        return CDF_WRITE_ERROR;
      return CDF_OK;
    };
    for (std::size_t k = 1; k < n; ++k) {
      ix.trusted = true;
      const std::int64_t at = offsets[k], size = sizes[k];
      if (!waiting.empty() && size >= kLinkedMin<G> && size <= kMaxRecordBytes && at >= pend.at + pend.size &&
          size <= ix.eof - at && (pend.next == 0 || at + size <= pend.next)) {
        // Right after the record last freed, before the member after it: the free
        // FreeFits would pass with the waiting members entered, between the same two.
        if (CDFstatus s = image(k); s != CDF_OK) return s;
        if (CDFstatus s = WriteUir<G>(f, pend.at, pend.size, at, pend.prev); s != CDF_OK) return s;
        pend = Pending{at, size, pend.at, pend.next};
        waiting.push_back({at, size});
        ++*done;
        continue;
      }
      enter();
      Neighbours around{ix.members.end(), ix.members.end()};
      if (size > kMaxRecordBytes || !FreeFits<G>(ix, at, size, &around)) return flush();
      if (CDFstatus s = image(k); s != CDF_OK) return s;
      if (size < kLinkedMin<G>) {
        if (CDFstatus s = flush(); s != CDF_OK) return s;
        if (CDFstatus s = WriteFreshHeader<G>(f, at, size); s != CDF_OK) return s;
        ++*done;
        continue;
      }
      const std::int64_t prev = OffsetOf(ix, around.prev), next = OffsetOf(ix, around.next);
      if (pend.at != 0 && prev == pend.at && next == pend.next) {
        // Continues the chain: the record before gets its last forward link.
        if (CDFstatus s = WriteUir<G>(f, pend.at, pend.size, at, pend.prev); s != CDF_OK) return s;
      } else {
        if (CDFstatus s = flush(); s != CDF_OK) return s;
        const CDFstatus s = prev == 0 ? WriteHead<G>(f, ix, at) : WriteLink<G>(f, prev, true, at);
        if (s != CDF_OK) return s;
      }
      pend = Pending{at, size, prev, next};
      waiting.push_back({at, size});
      waitingNext = around.next;
      ++*done;
    }
    return flush();
  });
}

template <class G>
CDFstatus RemoveUirsOf(OpenCDF *cdf, std::int64_t firstUir, std::int64_t lastUir) {
  return WithIndex<G>(cdf, [&](const FileCtx<G> &f, FreeSpaceIndex &ix) -> CDFstatus {
    Member a = ix.members.find(firstUir);
    const Member b = ix.members.find(lastUir);
    if (a == ix.members.end() || b == ix.members.end() || lastUir < firstUir) return G::kCorrupted;
    const Neighbours n = Around(ix, a, b);
    if (CDFstatus s = CheckRun<G>(f, ix, a, b, n); s != CDF_OK) return s;
    if (CDFstatus s = LinkBetween<G>(f, ix, n, 0); s != CDF_OK) return s;
    // The members may span several runs: each run gives up its part.
    for (;;) {
      const FreeSpaceIndex::Run run = ix.RunAtOrBefore(a->first);
      Member end = a;
      while (end->first != lastUir && std::next(end)->first == end->first + end->second) ++end;
      const bool done = end->first == lastUir;
      const std::int64_t next = done ? 0 : std::next(end)->first;
      ix.RemoveMembers(run, a, end);
      if (done) return CDF_OK;
      a = ix.members.find(next);
    }
  });
}

template <class G>
CDFstatus ResizeIrOf(OpenCDF *cdf, std::int64_t offset, std::int64_t newSize, std::int64_t *newOffset,
                     int moveAllowed, int *done) {
  int resized = 0;
  std::int64_t where = offset;
  const CDFstatus status = WithIndex<G>(cdf, [&](const FileCtx<G> &f, FreeSpaceIndex &ix) -> CDFstatus {
    if (newSize < kBareMin<G> || newSize > kMaxRecordBytes || offset < kFirstRecord || offset >= ix.eof)
      return CDF_INTERNAL_ERROR;
    std::int64_t size = 0;
    if (CDFstatus s = GetIrSize<G>(f, offset, &size); s != CDF_OK) return s;
    if (size < kBareMin<G> || size > ix.eof - offset) return G::kCorrupted;
    const auto moveIt = [&]() -> CDFstatus {
      if (CDFstatus s = Waste<G>(f, ix, offset, size); s != CDF_OK) return s;
      if (CDFstatus s = Allocate<G>(f, ix, newSize, &where); s != CDF_OK) return s;
      resized = 1;
      return CDF_OK;
    };
    if (newSize <= size) {
      if (size - kLinkedMin<G> < newSize) return moveAllowed ? moveIt() : CDF_OK;
      if (CDFstatus s = Waste<G>(f, ix, offset + newSize, size - newSize); s != CDF_OK) return s;
      if (CDFstatus s = PutIrSize<G>(f, offset, newSize); s != CDF_OK) return s;
      resized = 1;
      return CDF_OK;
    }
    if (offset + size == ix.eof) {
      if (!FitsOffset<G>(offset + newSize)) return CDF_WRITE_ERROR;
      if (CDFstatus s = WriteEof<G>(f, ix, offset + newSize); s != CDF_OK) return s;
      if (CDFstatus s = PutIrSize<G>(f, offset, newSize); s != CDF_OK) return s;
      resized = 1;
      return CDF_OK;
    }
    if (moveAllowed) return moveIt();
    return GrowInPlace<G>(f, ix, offset, size, newSize, &resized);
  });
  if (newOffset && !IsError(status)) *newOffset = where;
  if (done) *done = IsError(status) ? 0 : resized;
  return status;
}

#define CDF_INSTANTIATE(G)                                                                                 \
  template CDFstatus AllocateIrOf<G>(OpenCDF *, std::int64_t, std::int64_t *);                             \
  template CDFstatus WasteIrOf<G>(OpenCDF *, std::int64_t, std::int64_t);                                  \
  template CDFstatus WasteIrsOf<G>(OpenCDF *, const std::int64_t *, const std::int64_t *, std::size_t,        \
                                   std::size_t *);                                                         \
  template CDFstatus WasteIrsOf<G>(OpenCDF *, const std::int64_t *, const std::int64_t *, std::size_t,        \
                                   std::size_t *, const unsigned char *, std::int64_t);                    \
  template CDFstatus RemoveUirsOf<G>(OpenCDF *, std::int64_t, std::int64_t);                               \
  template CDFstatus ResizeIrOf<G>(OpenCDF *, std::int64_t, std::int64_t, std::int64_t *, int, int *);
CDF_INSTANTIATE(Gen64)
CDF_INSTANTIATE(Gen32)
#undef CDF_INSTANTIATE

}  // namespace rec

CDFstatus AllocateIR64(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
  return rec::AllocateIrOf<rec::Gen64>(cdf, size, offset);
}
CDFstatus ResizeIR64(OpenCDF *cdf, std::int64_t offset, std::int64_t newSize, std::int64_t *newOffset,
                     int moveAllowed, int *done) {
  return rec::ResizeIrOf<rec::Gen64>(cdf, offset, newSize, newOffset, moveAllowed, done);
}

#define CDF_GEN Gen64
#define CDF_PICK(current, legacy) current
#include "engine/records/free_space_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

}  // namespace cdf
