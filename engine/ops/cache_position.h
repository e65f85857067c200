// Keeps the read-only cache's position (current attribute and entry) across a lookup
// by name, which moves it to the attribute it finds so that the ADR reader serves
// that one; an item that only asks about another attribute puts it back.
#pragma once

#include <cstdint>

#include "engine/stream/paged_file.h"
#include "engine/vars/open_cdf.h"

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

}  // namespace cdf
