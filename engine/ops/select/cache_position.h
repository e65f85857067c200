// The read-only cache's position (current attribute and entry), from which the ADR
// and AEDR readers serve every read while the mode is on. A lookup moves it to what
// it finds; an item that only asks about another attribute or entry keeps it with a
// CachePositionGuard. The entry position is one for both entry selections (gEntry or
// rEntry, and zEntry), so an entry item points it at its own entry before it reads
// (AimCacheAtSelectedEntry).
#pragma once

#include <cstdint>

#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf {

class CachePositionGuard {
 public:
  explicit CachePositionGuard(OpenCDF *cdf) : cdf_(cdf), file_(cdf->workFile) {
    if (file_ != nullptr) {
      const MetadataCache &c = file_->metadata;
      attr_ = c.curAttrIndex, entry_ = c.curEntryIndex, isZ_ = c.curEntryIsZ;
    }
  }
  // Puts the position back, unless the lookup took the CDF down (its file is gone).
  ~CachePositionGuard() {
    if (file_ == nullptr || cdf_->workFile != file_) return;
    MetadataCache &c = file_->metadata;
    c.curAttrIndex = attr_, c.curEntryIndex = entry_, c.curEntryIsZ = isZ_;
  }
  CachePositionGuard(const CachePositionGuard &) = delete;
  CachePositionGuard &operator=(const CachePositionGuard &) = delete;

 private:
  OpenCDF *cdf_;
  PagedFile *file_;
  std::int32_t attr_ = -1, entry_ = -1, isZ_ = 0;
};

// Points the cache's entry position at the entry the current selection of one slot
// names, in the current attribute: the gEntry/rEntry number in the g/r list (zSlot
// false), or the zEntry number (zSlot true), which in zMode 1 and 2 is an rEntry
// below the rVariable count and zEntry number - that count above it. Called only for
// an entry that selection found among the cached copies.
inline void AimCacheAtSelectedEntry(OpenCDF *cdf, bool zSlot) {
  if (cdf->workFile == nullptr) return;
  std::int32_t number = zSlot ? cdf->curZEntryNum : cdf->curGrEntryNum;
  bool zList = zSlot;
  if (zSlot && cdf->zMode != 0) {
    if (number < cdf->rVarCount) zList = false;
    else number -= cdf->rVarCount;
  }
  MetadataCache &c = cdf->workFile->metadata;
  c.curEntryIndex = number;
  c.curEntryIsZ = zList ? 1 : 0;
}

}  // namespace cdf
