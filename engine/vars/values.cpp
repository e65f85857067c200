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

}  // namespace cdf
