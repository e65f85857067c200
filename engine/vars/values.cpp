// Value I/O and staging of the current generation: its routines behind the shared
// bodies of values_impl.h, and its entry points from the list both generations'
// names come from.
#include "engine/vars/values.h"

#include "engine/codec/codec.h"
#include "engine/state/scratch_directory.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/values_impl.h"
#include "engine/records/entry_point_forms.h"

namespace cdf {
namespace vars {

template <>
struct ValueHooks<rec::Gen64> {
  static CDFstatus PadUnRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last) {
    return PadUnRecordsOf<rec::Gen64>(cdf, var, first, last);
  }
  static CDFstatus Compress(PagedFile *src, std::int64_t srcOffset, std::int64_t size, CDFstatus readFail,
                            std::int32_t type, const std::int32_t *parms, PagedFile *dst, std::int64_t dstOffset,
                            std::int64_t *cSize, CDFstatus writeFail) {
    return Compress64(src, srcOffset, size, readFail, type, parms, dst, dstOffset, cSize, writeFail);
  }
  static CDFstatus Decompress(PagedFile *src, std::int64_t srcOffset, std::int64_t cSize, std::int64_t expected,
                              CDFstatus readFail, std::int32_t type, const std::int32_t *parms, PagedFile *dst,
                              std::int64_t dstOffset, CDFstatus writeFail) {
    return Decompress64(src, srcOffset, cSize, expected, readFail, type, parms, dst, dstOffset, writeFail);
  }
  static void FreeCaches(PagedFile *file) {
    if (file != nullptr) V_freecaches64(file);
  }
};

}  // namespace vars

#define CDF_GEN Gen64
#define CDF_PICK(current, legacy) current
#include "engine/vars/value_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN
void V_stagereset(OpenCDF *cdf) {
  if (cdf == nullptr) return;
  cdf->stageNext32 = 0;
  cdf->stageNext64 = 0;
  ResetScratchStream(cdf->stageFile, ScratchDirectory(cdf));
}

}  // namespace cdf
