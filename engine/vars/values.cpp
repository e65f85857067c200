// Value I/O and staging of the current generation: its routines behind the shared
// bodies of values_impl.h, and its entry points from the list both generations'
// names come from.
#include "engine/vars/values.h"

#include "engine/state/scratch_directory.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/values_impl.h"
#include "engine/records/entry_point_forms.h"

namespace cdf {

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

CDF_VALUE_BODIES(rec::Gen64)

void PrepareRecordRead64(OpenCDF *cdf, Var *var, std::int32_t record) {
  using G = rec::Gen64;
  if (cdf == nullptr || var == nullptr || cdf->workFile == nullptr || var->bytesPerStoredRecord <= 0) return;
  if (!vars::WindowFromHeldCopy<G>(cdf, var, record)) return;
  const std::int64_t at = vars::Twins<G>::CachedVvrOffset(*var) + rec::Positions<G>::kVvrHeader +
                          (std::int64_t{record} - var->cachedVvrFirst) * var->bytesPerStoredRecord;
  const unsigned char *bytes = PeekCached(cdf->workFile, at);
  if (bytes == nullptr) return;
  __builtin_prefetch(bytes);
  // The record's last byte, when it lies in the same page.
  const std::int64_t left = kPageBytes - at % kPageBytes;
  __builtin_prefetch(bytes + std::min<std::int64_t>(var->bytesPerStoredRecord, left) - 1);
}

}  // namespace cdf
