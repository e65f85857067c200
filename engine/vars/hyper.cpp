// The current generation's hyper routines over the shared walk.
#include "engine/vars/hyper.h"

#include "engine/vars/hyper_impl.h"
#include "engine/vars/values.h"

namespace cdf {
namespace {

// The current generation's values layer, as the walk calls it.
struct Values64 {
  static CDFstatus Read(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                        void *buffer) {
    return ReadVarValues64(cdf, var, record, offset, count, buffer);
  }
  static CDFstatus Write(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                         const void *buffer) {
    return WriteVarValues64(cdf, var, record, offset, count, buffer);
  }
};

}  // namespace

#define CDF_PICK(current, legacy) current
#define CDF_VALUES Values64
#include "engine/vars/hyper_entry_points.inc"
#undef CDF_VALUES
#undef CDF_PICK

}  // namespace cdf
