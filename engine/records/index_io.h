// Record access shared by free space, allocation and the record-index searches of
// both generations: typed reads and writes of the few fields they use, whole index
// records, and the guards that keep every walk of a file's chains and trees bounded.
#pragma once

#include <cstdint>
#include <limits>

#include "cdf.h"
#include "core/status.h"
#include "engine/records/generation.h"
#include "engine/records/record_engine.h"
#include "engine/records/record_entry.h"
#include "engine/state/open_cdf.h"

namespace cdf::rec {

// Deepest index tree a walk follows; trees built by allocation stay far shallower
// (each level multiplies the records covered), so a deeper one is a damaged file.
constexpr int kMaxIndexDepth = 64;

// Bytes of an index record with `slots` entry slots in generation G.
template <class G>
constexpr std::int64_t VxrBytes(int slots) {
  return Positions<G>::kVxrArrays + std::int64_t{slots} * Positions<G>::kVxrSlotBytes;
}
static_assert(VxrBytes<Gen64>(VXR_LEAF_ENTRIES) == 140 && VxrBytes<Gen64>(VXR_UPPER_ENTRIES) == 76);
static_assert(VxrBytes<Gen32>(VXR_LEAF_ENTRIES) == 104 && VxrBytes<Gen32>(VXR_UPPER_ENTRIES) == 56);

// Whether `value` fits a stored size or offset of generation G.
template <class G>
constexpr bool FitsOffset(std::int64_t value) {
  return value >= std::numeric_limits<typename G::Offset>::min() &&
         value <= std::numeric_limits<typename G::Offset>::max();
}

// The work file of a CDF and the context its records are moved with.
template <class G>
struct FileCtx {
  OpenCDF *cdf;
  PagedFile *file;
  RecordContext rc;
  explicit FileCtx(OpenCDF *c) : cdf(c), file(c ? c->workFile : nullptr), rc(ContextFor<G>(file, c)) {}
  // The GDR's offset in either generation.
  std::int64_t Gdr() const { return G::kBits == 64 ? cdf->gdrOffset64 : cdf->gdrOffset32; }
};

// Reads one size/offset field Sel of a record of kind K.
template <class G, Kind K, long Sel>
CDFstatus GetOffset(const FileCtx<G> &f, std::int64_t at, bool zVar, std::int64_t *value) {
  typename G::Offset v{};
  const CDFstatus s = Typed<G, K>(f.rc, at, zVar, Dir::Read, rec::at<Sel>(&v));
  if (s == CDF_OK) *value = v;
  return s;
}

// Writes one size/offset field Sel of a record of kind K; a value the generation
// cannot hold is refused before anything is written.
template <class G, Kind K, long Sel>
CDFstatus PutOffset(const FileCtx<G> &f, std::int64_t at, bool zVar, std::int64_t value) {
  if (!FitsOffset<G>(value)) return CDF_WRITE_ERROR;
  typename G::Offset v = static_cast<typename G::Offset>(value);
  return Typed<G, K>(f.rc, at, zVar, Dir::Write, rec::at<Sel>(&v));
}

// Reads one 32-bit field Sel of a record of kind K.
template <class G, Kind K, long Sel>
CDFstatus GetWord(const FileCtx<G> &f, std::int64_t at, bool zVar, std::int32_t *value) {
  return Typed<G, K>(f.rc, at, zVar, Dir::Read, rec::at<Sel>(value));
}

// The size and type of the record at `at`.
template <class G>
CDFstatus GetIrSize(const FileCtx<G> &f, std::int64_t at, std::int64_t *size) {
  typename G::Offset v{};
  const CDFstatus s = MoveHeaderField<G>(f.file, at, false, Dir::Read, &v);
  if (s == CDF_OK) *size = v;
  return s;
}
template <class G>
CDFstatus GetIrType(const FileCtx<G> &f, std::int64_t at, std::int32_t *type) {
  return MoveHeaderField<G>(f.file, at, true, Dir::Read, type);
}
// Writes the size and type (-1) of space just handed out.
template <class G>
CDFstatus PutFreshHeader(const FileCtx<G> &f, std::int64_t at, std::int64_t size) {
  if (!FitsOffset<G>(size)) return CDF_WRITE_ERROR;
  typename G::Offset v = static_cast<typename G::Offset>(size);
  std::int32_t type = RECORD_TYPE_UIR;
  if (CDFstatus s = MoveHeaderField<G>(f.file, at, false, Dir::Write, &v); s != CDF_OK) return s;
  return MoveHeaderField<G>(f.file, at, true, Dir::Write, &type);
}
template <class G>
CDFstatus PutIrSize(const FileCtx<G> &f, std::int64_t at, std::int64_t size) {
  if (!FitsOffset<G>(size)) return CDF_WRITE_ERROR;
  typename G::Offset v = static_cast<typename G::Offset>(size);
  return MoveHeaderField<G>(f.file, at, false, Dir::Write, &v);
}

// A whole index record; one that is no index record, or whose counts exceed its
// slots, is the corrupted status (the reader refuses bad counts itself).
template <class G>
CDFstatus GetVxr(const FileCtx<G> &f, std::int64_t at, typename G::VXR *vxr) {
  if (at <= 0) return G::kCorrupted;
  if (CDFstatus s = Typed<G, Kind::VXR>(f.rc, at, false, Dir::Read, whole(vxr)); s != CDF_OK) return s;
  if (vxr->recordType != RECORD_TYPE_VXR) return G::kCorrupted;
  return CDF_OK;
}
template <class G>
CDFstatus PutVxr(const FileCtx<G> &f, std::int64_t at, typename G::VXR *vxr) {
  return Typed<G, Kind::VXR>(f.rc, at, false, Dir::Write, whole(vxr));
}

// What an index entry points at: an index record, a values block, or (corrupted)
// anything else.
enum class Target : std::uint8_t { Index, Values };
template <class G>
CDFstatus GetTarget(const FileCtx<G> &f, std::int64_t at, Target *target) {
  if (at <= 0) return G::kCorrupted;
  std::int32_t type = 0;
  if (CDFstatus s = GetIrType<G>(f, at, &type); s != CDF_OK) return s;
  if (type == RECORD_TYPE_VXR) *target = Target::Index;
  else if (type == RECORD_TYPE_VVR || type == RECORD_TYPE_CVVR) *target = Target::Values;
  else return G::kCorrupted;
  return CDF_OK;
}

// Detects a cycle in a chain of next links (Brent's method: exact, constant memory,
// at most about three times the chain's length in steps). A chain without a cycle
// ends, as each member stands at its own place in a file of finite length.
class ChainGuard {
 public:
  // False when `offset` closes a cycle.
  bool Visit(std::int64_t offset) {
    if (offset == saved_) return false;
    if (lap_ == power_) {
      saved_ = offset;
      power_ *= 2;
      lap_ = 0;
    }
    ++lap_;
    return true;
  }

 private:
  std::int64_t saved_ = -1;
  std::int64_t power_ = 1;
  std::int64_t lap_ = 0;
};

// The index records on the way from the top chain to the current one: an entry that
// names one of them would make the walk circle.
struct Ancestry {
  std::int64_t path[kMaxIndexDepth];
  int depth = 0;
  // Whether `offset` is already on the path.
  bool Holds(std::int64_t offset) const {
    for (int i = 0; i < depth; ++i)
      if (path[i] == offset) return true;
    return false;
  }
};

// Enters the chain at `head` below the record at the path's end: refused (false)
// when that goes too deep or back to an ancestor.
inline bool Descend(Ancestry &a, std::int64_t head) {
  if (a.depth >= kMaxIndexDepth || a.Holds(head)) return false;
  a.path[a.depth++] = head;
  return true;
}

// Moves the path's last place along a chain to `offset`: refused (false) when that
// member is one of the ancestors.
inline bool MoveAlong(Ancestry &a, std::int64_t offset) {
  for (int i = 0; i + 1 < a.depth; ++i)
    if (a.path[i] == offset) return false;
  a.path[a.depth - 1] = offset;
  return true;
}

}  // namespace cdf::rec
