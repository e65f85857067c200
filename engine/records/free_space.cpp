// Free space for both generations. The chain of free records lives in the file; beside
// it each OpenCDF keeps a mirror (the linked free records by offset, their runs of
// adjacent members, and two indexes over the runs) so that the first-fit answer of a
// walk from the head is found in logarithmic time. The mirror is built by one
// checked walk of the chain and kept in step by every change made here; it is built
// again whenever the GDR's head or end of used space no longer match it, or the
// work file changed. Every free record whose links are followed or written is read
// and checked against the mirror first.
#include "engine/records/free_space.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <set>
#include <vector>

#include "engine/records/index_io.h"

namespace cdf {

// The runs of adjacent free records by start, with the longest run of each subtree,
// so that the first run (in offset order) of at least some length is found by one
// descent. A treap keeps the tree balanced.
class RunTree {
 public:
  void Insert(std::int64_t start, std::int64_t length) {
    int a, b;
    Split(root_, start, a, b);
    root_ = Merge(Merge(a, Make(start, length)), b);
  }
  void Erase(std::int64_t start) {
    int a, b, c;
    Split(root_, start, a, b);
    Split(b, start + 1, b, c);
    if (b >= 0) Release(b);
    root_ = Merge(a, c);
  }
  // The start of the first run of `length` bytes or more; -1 when none.
  std::int64_t FirstAtLeast(std::int64_t length) const {
    for (int t = root_; t >= 0;) {
      const Node &n = nodes_[t];
      if (n.left >= 0 && nodes_[n.left].longest >= length) t = n.left;
      else if (n.length >= length) return n.start;
      else if (n.right >= 0 && nodes_[n.right].longest >= length) t = n.right;
      else return -1;
    }
    return -1;
  }
  void Clear() {
    nodes_.clear();
    unused_.clear();
    root_ = -1;
  }

 private:
  struct Node {
    std::int64_t start, length, longest;
    std::uint32_t priority;
    int left, right;
  };
  int Make(std::int64_t start, std::int64_t length) {
    seed_ = seed_ * 1664525u + 1013904223u;
    const Node n{start, length, length, seed_, -1, -1};
    if (!unused_.empty()) {
      const int t = unused_.back();
      unused_.pop_back();
      nodes_[t] = n;
      return t;
    }
    nodes_.push_back(n);
    return static_cast<int>(nodes_.size()) - 1;
  }
  void Release(int t) {
    if (t < 0) return;
    Release(nodes_[t].left);
    Release(nodes_[t].right);
    unused_.push_back(t);
  }
  void Pull(int t) {
    Node &n = nodes_[t];
    n.longest = n.length;
    if (n.left >= 0) n.longest = std::max(n.longest, nodes_[n.left].longest);
    if (n.right >= 0) n.longest = std::max(n.longest, nodes_[n.right].longest);
  }
  // a: starts below `start`; b: the others.
  void Split(int t, std::int64_t start, int &a, int &b) {
    if (t < 0) {
      a = b = -1;
      return;
    }
    if (nodes_[t].start < start) {
      int r;
      Split(nodes_[t].right, start, r, b);
      nodes_[t].right = r;
      a = t;
    } else {
      int l;
      Split(nodes_[t].left, start, a, l);
      nodes_[t].left = l;
      b = t;
    }
    Pull(t);
  }
  int Merge(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    if (nodes_[a].priority > nodes_[b].priority) {
      nodes_[a].right = Merge(nodes_[a].right, b);
      Pull(a);
      return a;
    }
    nodes_[b].left = Merge(a, nodes_[b].left);
    Pull(b);
    return b;
  }
  std::vector<Node> nodes_;
  std::vector<int> unused_;
  int root_ = -1;
  std::uint32_t seed_ = 0x9e3779b9u;
};

struct FreeSpaceIndex {
  bool valid = false;
  PagedFile *file = nullptr;   // the work file it mirrors
  std::int64_t gdr = -1;       // where that file's GDR stands
  std::int64_t head = 0;       // the GDR's chain head as last written or read
  std::int64_t eof = 0;        // the GDR's end of used space likewise
  std::map<std::int64_t, std::int64_t> members;            // linked free record: offset -> size
  std::map<std::int64_t, std::int64_t> runs;               // run start -> length
  std::map<std::int64_t, std::set<std::int64_t>> byLength; // run length -> starts
  RunTree tree;

  void Clear() {
    valid = false;
    members.clear();
    runs.clear();
    byLength.clear();
    tree.Clear();
  }
  void AddRun(std::int64_t start, std::int64_t length) {
    runs[start] = length;
    byLength[length].insert(start);
    tree.Insert(start, length);
  }
  void DropRun(std::int64_t start) {
    auto it = runs.find(start);
    auto bucket = byLength.find(it->second);
    bucket->second.erase(start);
    if (bucket->second.empty()) byLength.erase(bucket);
    tree.Erase(start);
    runs.erase(it);
  }
  // The run that holds the member at `offset`.
  std::map<std::int64_t, std::int64_t>::iterator RunOf(std::int64_t offset) {
    return std::prev(runs.upper_bound(offset));
  }
  // Enters a new member, joining the runs it touches.
  void AddMember(std::int64_t offset, std::int64_t size) {
    members[offset] = size;
    std::int64_t start = offset, end = offset + size;
    auto after = runs.find(end);
    if (after != runs.end()) {
      end += after->second;
      DropRun(after->first);
    }
    auto before = runs.lower_bound(offset);
    if (before != runs.begin()) {
      --before;
      if (before->first + before->second == offset) {
        start = before->first;
        DropRun(before->first);
      }
    }
    AddRun(start, end - start);
  }
  // Takes the consecutive members first .. last (one run's members) out.
  void RemoveMembers(std::int64_t first, std::int64_t last) {
    auto run = RunOf(first);
    const std::int64_t runStart = run->first, runEnd = run->first + run->second;
    const std::int64_t takenEnd = last + members[last];
    DropRun(runStart);
    members.erase(members.find(first), std::next(members.find(last)));
    if (runStart < first) AddRun(runStart, first - runStart);
    if (takenEnd < runEnd) AddRun(takenEnd, runEnd - takenEnd);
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

template <class G>
CDFstatus ReadGdrState(const FileCtx<G> &f, std::int64_t *head, std::int64_t *eof) {
  if (CDFstatus s = GetOffset<G, Kind::GDR, SEL_GDR_UIR_HEAD>(f, f.Gdr(), false, head); s != CDF_OK) return s;
  return GetOffset<G, Kind::GDR, SEL_GDR_EOF>(f, f.Gdr(), false, eof);
}

template <class G>
CDFstatus ReadUir(const FileCtx<G> &f, std::int64_t at, typename G::UIR *uir) {
  return Typed<G, Kind::UIR>(f.rc, at, false, Dir::Read, whole(uir));
}

template <class G>
CDFstatus WriteUir(const FileCtx<G> &f, std::int64_t at, std::int64_t size, std::int64_t next, std::int64_t prev) {
  if (!FitsOffset<G>(size) || !FitsOffset<G>(next) || !FitsOffset<G>(prev)) return CDF_WRITE_ERROR;
  typename G::UIR uir{};
  uir.recordSize = static_cast<typename G::Offset>(size);
  uir.recordType = RECORD_TYPE_UIR;
  uir.nextUir = static_cast<typename G::Offset>(next);
  uir.prevUir = static_cast<typename G::Offset>(prev);
  return Typed<G, Kind::UIR>(f.rc, at, false, Dir::Write, whole(&uir));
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
    typename G::UIR uir{};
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
  std::int64_t head = 0, eof = 0;
  if (CDFstatus s = ReadGdrState<G>(f, &head, &eof); s != CDF_OK) return s;
  if (eof < kFirstRecord || head < 0) return G::kCorrupted;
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
  }
  *out = &ix;
  return CDF_OK;
}

template <class G>
CDFstatus WriteHead(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t head) {
  if (CDFstatus s = PutOffset<G, Kind::GDR, SEL_GDR_UIR_HEAD>(f, f.Gdr(), false, head); s != CDF_OK) return s;
  ix.head = head;
  return CDF_OK;
}

template <class G>
CDFstatus WriteEof(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t eof) {
  if (CDFstatus s = PutOffset<G, Kind::GDR, SEL_GDR_EOF>(f, f.Gdr(), false, eof); s != CDF_OK) return s;
  ix.eof = eof;
  return CDF_OK;
}

// Reads the member at `at` and checks it against the mirror: a free record of the
// mirrored size whose links name the mirrored neighbours.
template <class G>
CDFstatus CheckMember(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t at, typename G::UIR *uir) {
  auto it = ix.members.find(at);
  if (it == ix.members.end()) return G::kCorrupted;
  if (CDFstatus s = ReadUir<G>(f, at, uir); s != CDF_OK) return s;
  const std::int64_t prev = it == ix.members.begin() ? 0 : std::prev(it)->first;
  const std::int64_t next = std::next(it) == ix.members.end() ? 0 : std::next(it)->first;
  if (uir->recordType != RECORD_TYPE_UIR || uir->recordSize != it->second || uir->prevUir != prev ||
      uir->nextUir != next)
    return G::kCorrupted;
  return CDF_OK;
}

// Sets one link of a checked member.
template <class G>
CDFstatus SetLink(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t at, bool nextLink, std::int64_t value) {
  typename G::UIR uir{};
  if (CDFstatus s = CheckMember<G>(f, ix, at, &uir); s != CDF_OK) return s;
  if (nextLink) return PutOffset<G, Kind::UIR, SEL_UIR_NEXT_UIR>(f, at, false, value);
  return PutOffset<G, Kind::UIR, SEL_UIR_PREV_UIR>(f, at, false, value);
}

// Unlinks the members first .. last, consecutive on the chain.
template <class G>
CDFstatus Unlink(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t first, std::int64_t last) {
  typename G::UIR a{}, b{};
  if (CDFstatus s = CheckMember<G>(f, ix, first, &a); s != CDF_OK) return s;
  if (CDFstatus s = CheckMember<G>(f, ix, last, &b); s != CDF_OK) return s;
  if (last < first) return CDF_INTERNAL_ERROR;
  const std::int64_t prev = a.prevUir, next = b.nextUir;
  if (first == ix.head) {
    if (CDFstatus s = WriteHead<G>(f, ix, next); s != CDF_OK) return s;
  } else if (CDFstatus s = SetLink<G>(f, ix, prev, true, next); s != CDF_OK) {
    return s;
  }
  if (next != 0)
    if (CDFstatus s = SetLink<G>(f, ix, next, false, prev); s != CDF_OK) return s;
  ix.RemoveMembers(first, last);
  return CDF_OK;
}

// Marks `size` bytes at `at` free. The caller has an up-to-date mirror.
template <class G>
CDFstatus Waste(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t at, std::int64_t size) {
  if (size < kBareMin<G>) return CDF_INTERNAL_ERROR;
  if (at < kFirstRecord || size > ix.eof - at) return CDF_INTERNAL_ERROR;
  if (size < kLinkedMin<G>) return PutFreshHeader<G>(f, at, size);
  auto after = ix.members.lower_bound(at);
  const std::int64_t next = after == ix.members.end() ? 0 : after->first;
  const std::int64_t prev = after == ix.members.begin() ? 0 : std::prev(after)->first;
  // Freeing space that is already free would tangle the chain.
  if ((next != 0 && at + size > next) || (prev != 0 && prev + ix.members[prev] > at)) return CDF_INTERNAL_ERROR;
  // Check both neighbours before anything is written.
  typename G::UIR probe{};
  if (prev != 0)
    if (CDFstatus s = CheckMember<G>(f, ix, prev, &probe); s != CDF_OK) return s;
  if (next != 0)
    if (CDFstatus s = CheckMember<G>(f, ix, next, &probe); s != CDF_OK) return s;
  if (CDFstatus s = WriteUir<G>(f, at, size, next, prev); s != CDF_OK) return s;
  if (prev == 0) {
    if (CDFstatus s = WriteHead<G>(f, ix, at); s != CDF_OK) return s;
  } else if (CDFstatus s = PutOffset<G, Kind::UIR, SEL_UIR_NEXT_UIR>(f, prev, false, at); s != CDF_OK) {
    return s;
  }
  if (next != 0)
    if (CDFstatus s = PutOffset<G, Kind::UIR, SEL_UIR_PREV_UIR>(f, next, false, at); s != CDF_OK) return s;
  ix.AddMember(at, size);
  return CDF_OK;
}

// Places `size` bytes at the end of used space.
template <class G>
CDFstatus TakeAtEnd(const FileCtx<G> &f, FreeSpaceIndex &ix, std::int64_t size, std::int64_t *offset) {
  const std::int64_t at = ix.eof;
  if (!FitsOffset<G>(at + size)) return CDF_WRITE_ERROR;
  if (CDFstatus s = PutFreshHeader<G>(f, at, size); s != CDF_OK) return s;
  if (CDFstatus s = WriteEof<G>(f, ix, at + size); s != CDF_OK) return s;
  *offset = at;
  return CDF_OK;
}

// The members from `start` whose sizes, added to `base`, first make `need` exactly
// or at least `need` + the linked size: the prefix a walk would take. Sets *last and
// *sum; false when the run ends first.
inline bool PrefixOf(const FreeSpaceIndex &ix, std::int64_t start, std::int64_t base, std::int64_t need,
                     std::int64_t linkedMin, std::int64_t *last, std::int64_t *sum) {
  std::int64_t total = base, expect = start;
  for (auto it = ix.members.find(start); it != ix.members.end() && it->first == expect; ++it) {
    total += it->second;
    expect = it->first + it->second;
    if (total == need || total >= need + linkedMin) {
      *last = it->first;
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
  // The first run that a walk from the head would take: one as long as the request,
  // or long enough to leave a linked free record behind.
  std::int64_t start = ix.tree.FirstAtLeast(size + kLinkedMin<G>);
  if (auto exact = ix.byLength.find(size); exact != ix.byLength.end()) {
    const std::int64_t e = *exact->second.begin();
    if (start < 0 || e < start) start = e;
  }
  if (start >= 0) {
    std::int64_t last = 0, sum = 0;
    if (!PrefixOf(ix, start, 0, size, kLinkedMin<G>, &last, &sum)) return CDF_INTERNAL_ERROR;
    if (CDFstatus s = Unlink<G>(f, ix, start, last); s != CDF_OK) return s;
    if (CDFstatus s = PutFreshHeader<G>(f, start, size); s != CDF_OK) return s;
    if (sum > size)
      if (CDFstatus s = Waste<G>(f, ix, start + size, sum - size); s != CDF_OK) return s;
    *offset = start;
    return CDF_OK;
  }
  // No run fits; the last one may still reach the end of used space and be extended.
  const auto lastRun = std::prev(ix.runs.end());
  if (lastRun->first + lastRun->second != ix.eof) return TakeAtEnd<G>(f, ix, size, offset);
  const std::int64_t at = lastRun->first, length = lastRun->second;
  const std::int64_t newEof = length > size ? at + size + kLinkedMin<G> : at + size;
  if (!FitsOffset<G>(newEof)) return CDF_WRITE_ERROR;
  if (CDFstatus s = Unlink<G>(f, ix, at, std::prev(ix.members.end())->first); s != CDF_OK) return s;
  if (CDFstatus s = PutFreshHeader<G>(f, at, size); s != CDF_OK) return s;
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
  auto member = ix.members.find(behind);
  if (member == ix.members.end()) return CDF_OK;  // a used record, a bare free one, or nothing
  typename G::UIR probe{};
  if (CDFstatus s = CheckMember<G>(f, ix, behind, &probe); s != CDF_OK) return s;
  const auto run = ix.RunOf(behind);
  const std::int64_t runEnd = run->first + run->second;
  const bool lastRun = std::next(run) == ix.runs.end();
  std::int64_t last = 0, sum = 0, newEof = ix.eof, rest = 0;
  // The part of the run from `behind` decides, walked only when it can serve.
  if (size + runEnd - behind >= newSize && PrefixOf(ix, behind, size, newSize, kLinkedMin<G>, &last, &sum)) {
    rest = sum - newSize;  // 0, or room for a linked free record
  } else if (lastRun && runEnd == ix.eof) {
    // The run reaches the end of used space: the record grows past it, leaving a
    // linked free record when the run is longer by less than one.
    last = std::prev(ix.members.end())->first;
    sum = size + runEnd - behind;
    rest = sum > newSize ? kLinkedMin<G> : 0;
    newEof = at + newSize + rest;
    if (!FitsOffset<G>(newEof)) return CDF_WRITE_ERROR;
  } else {
    return CDF_OK;
  }
  if (CDFstatus s = Unlink<G>(f, ix, behind, last); s != CDF_OK) return s;
  if (newEof != ix.eof)
    if (CDFstatus s = WriteEof<G>(f, ix, newEof); s != CDF_OK) return s;
  if (rest > 0)
    if (CDFstatus s = Waste<G>(f, ix, at + newSize, rest); s != CDF_OK) return s;
  if (CDFstatus s = PutIrSize<G>(f, at, newSize); s != CDF_OK) return s;
  *done = 1;
  return CDF_OK;
}

// Runs one free-space operation with an up-to-date mirror; a failure part way
// drops the mirror, so the next operation reads the chain again.
template <class G, class Op>
CDFstatus WithIndex(OpenCDF *cdf, Op op) {
  const FileCtx<G> f(cdf);
  FreeSpaceIndex *ix = nullptr;
  if (CDFstatus s = IndexOf<G>(f, &ix); s != CDF_OK) return s;
  const CDFstatus s = op(f, *ix);
  if (StatusIsError(s)) ix->Clear();
  return s;
}

}  // namespace

template <class G>
CDFstatus AllocateIrOf(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
  if (!offset) return CDF_INTERNAL_ERROR;
  return WithIndex<G>(cdf, [&](const FileCtx<G> &f, FreeSpaceIndex &ix) { return Allocate<G>(f, ix, size, offset); });
}

template <class G>
CDFstatus WasteIrOf(OpenCDF *cdf, std::int64_t offset, std::int64_t size) {
  if (size < kBareMin<G>) return CDF_INTERNAL_ERROR;
  return WithIndex<G>(cdf, [&](const FileCtx<G> &f, FreeSpaceIndex &ix) { return Waste<G>(f, ix, offset, size); });
}

template <class G>
CDFstatus RemoveUirsOf(OpenCDF *cdf, std::int64_t firstUir, std::int64_t lastUir) {
  return WithIndex<G>(cdf, [&](const FileCtx<G> &f, FreeSpaceIndex &ix) -> CDFstatus {
    // first .. last must be consecutive members of one run (the only use: a hole).
    auto a = ix.members.find(firstUir), b = ix.members.find(lastUir);
    if (a == ix.members.end() || b == ix.members.end() || lastUir < firstUir) return G::kCorrupted;
    return Unlink<G>(f, ix, firstUir, lastUir);
  });
}

template <class G>
CDFstatus ResizeIrOf(OpenCDF *cdf, std::int64_t offset, std::int64_t newSize, std::int64_t *newOffset,
                     int moveAllowed, int *done) {
  int resized = 0;
  std::int64_t where = offset;
  const CDFstatus status = WithIndex<G>(cdf, [&](const FileCtx<G> &f, FreeSpaceIndex &ix) -> CDFstatus {
    if (newSize < kBareMin<G> || offset < kFirstRecord || offset >= ix.eof) return CDF_INTERNAL_ERROR;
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
  if (newOffset && !StatusIsError(status)) *newOffset = where;
  if (done) *done = StatusIsError(status) ? 0 : resized;
  return status;
}

#define CDF_INSTANTIATE(G)                                                                                 \
  template CDFstatus AllocateIrOf<G>(OpenCDF *, std::int64_t, std::int64_t *);                             \
  template CDFstatus WasteIrOf<G>(OpenCDF *, std::int64_t, std::int64_t);                                  \
  template CDFstatus RemoveUirsOf<G>(OpenCDF *, std::int64_t, std::int64_t);                               \
  template CDFstatus ResizeIrOf<G>(OpenCDF *, std::int64_t, std::int64_t, std::int64_t *, int, int *);
CDF_INSTANTIATE(Gen64)
CDF_INSTANTIATE(Gen32)
#undef CDF_INSTANTIATE

}  // namespace rec

CDFstatus AllocateIR64(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
  return rec::AllocateIrOf<rec::Gen64>(cdf, size, offset);
}
CDFstatus WasteIR64(OpenCDF *cdf, std::int64_t offset, std::int64_t size) {
  return rec::WasteIrOf<rec::Gen64>(cdf, offset, size);
}
CDFstatus RemoveUIRs64(OpenCDF *cdf, std::int64_t firstUir, std::int64_t lastUir) {
  return rec::RemoveUirsOf<rec::Gen64>(cdf, firstUir, lastUir);
}
CDFstatus ResizeIR64(OpenCDF *cdf, std::int64_t offset, std::int64_t newSize, std::int64_t *newOffset,
                     int moveAllowed, int *done) {
  return rec::ResizeIrOf<rec::Gen64>(cdf, offset, newSize, newOffset, moveAllowed, done);
}

}  // namespace cdf
