// The legacy hyper routines: the shared walk over the legacy values layer.
#include "legacy/hyper.h"

#include "legacy/generation.h"  // before the shared bodies: the legacy description
#include "engine/vars/hyper_impl.h"
#include "engine/state/generation_table.h"

namespace cdf {
namespace {

// The legacy values layer, as the walk calls it: through the legacy generation's
// description, whose entries take the 64-bit counts of the walk.
struct Values32 {
  static CDFstatus Read(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                        void *buffer) {
    return LegacyGeneration().readVarValues(cdf, var, record, offset, count, buffer);
  }
  static CDFstatus Write(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                         const void *buffer) {
    return LegacyGeneration().writeVarValues(cdf, var, record, offset, count, buffer);
  }
};

}  // namespace

#define CDF_PICK(current, legacy) legacy
#define CDF_VALUES Values32
#include "engine/vars/hyper_entry_points.inc"
#undef CDF_VALUES
#undef CDF_PICK

}  // namespace cdf
