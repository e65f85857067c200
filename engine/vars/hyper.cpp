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

CDFstatus HyperRead64(OpenCDF *cdf, Var *var, const HyperSelection *sel, void *buffer) {
  return vars::HyperReadOf<Values64>(cdf, var, sel, buffer);
}

CDFstatus HyperWrite64(OpenCDF *cdf, Var *var, const HyperSelection *sel, const void *buffer) {
  return vars::HyperWriteOf<Values64>(cdf, var, sel, buffer);
}

CDFstatus HyperReadDim64(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                         std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                         unsigned char **at) {
  return vars::HyperReadDimOf<Values64>(cdf, var, sel, plan, record, position, offset, copy, at);
}

CDFstatus HyperWriteDim64(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                          std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                          const unsigned char **from) {
  return vars::HyperWriteDimOf<Values64>(cdf, var, sel, plan, record, position, offset, copy, from);
}

}  // namespace cdf
