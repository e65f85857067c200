// Compression dispatch. Placeholder until the codecs land: every type is unknown.
#include "engine/codec/codec.h"

namespace cdf {

CDFstatus Compress64(PagedFile *, std::int64_t, std::int64_t, CDFstatus, std::int32_t,
                     const std::int32_t *, PagedFile *, std::int64_t, std::int64_t *,
                     CDFstatus) {
  return UNKNOWN_COMPRESSION;
}

CDFstatus Decompress64(PagedFile *, std::int64_t, std::int64_t, std::int64_t, CDFstatus,
                       std::int32_t, const std::int32_t *, PagedFile *, std::int64_t,
                       CDFstatus) {
  return UNKNOWN_COMPRESSION;
}

CDFstatus Compress(PagedFile *, std::int32_t, std::int32_t, CDFstatus, std::int32_t,
                   const std::int32_t *, PagedFile *, std::int32_t, std::int32_t *,
                   CDFstatus) {
  return UNKNOWN_COMPRESSION;
}

CDFstatus Decompress(PagedFile *, std::int32_t, std::int32_t, std::int32_t, CDFstatus,
                     std::int32_t, const std::int32_t *, PagedFile *, std::int32_t,
                     CDFstatus) {
  return UNKNOWN_COMPRESSION;
}

}  // namespace cdf
