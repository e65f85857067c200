// The legacy hyper routines: the shared walk over the legacy values layer.
#include "legacy/hyper.h"

#include "legacy/generation.h"  // before the shared bodies: the legacy description
#include "engine/vars/hyper_impl.h"
#include "legacy/values.h"

namespace cdf {
namespace {

// The legacy values layer takes 32-bit counts (legacy/generation.h).
CDFstatus ReadValues32(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                       void *buffer) {
  return Generation<rec::Gen32>::ReadVarValues(cdf, var, record, offset, count, buffer);
}
CDFstatus WriteValues32(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                        const void *buffer) {
  return Generation<rec::Gen32>::WriteVarValues(cdf, var, record, offset, count, buffer);
}

// The legacy values layer, as the walk calls it.
struct Values32 {
  static CDFstatus Read(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                        void *buffer) {
    return LegacyValues().ReadVarValues(cdf, var, record, offset, count, buffer);
  }
  static CDFstatus Write(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                         const void *buffer) {
    return LegacyValues().WriteVarValues(cdf, var, record, offset, count, buffer);
  }
};

}  // namespace

LegacyValueRoutines &LegacyValues() {
  static LegacyValueRoutines routines{ReadValues32, WriteValues32};
  return routines;
}

CDFstatus HyperRead(OpenCDF *cdf, Var *var, const HyperSelection *sel, void *buffer) {
  return vars::HyperReadOf<Values32>(cdf, var, sel, buffer);
}

CDFstatus HyperWrite(OpenCDF *cdf, Var *var, const HyperSelection *sel, const void *buffer) {
  return vars::HyperWriteOf<Values32>(cdf, var, sel, buffer);
}

CDFstatus HyperReadDim(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                       std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                       unsigned char **at) {
  return vars::HyperReadDimOf<Values32>(cdf, var, sel, plan, record, position, offset, copy, at);
}

CDFstatus HyperWriteDim(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                        std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                        const unsigned char **from) {
  return vars::HyperWriteDimOf<Values32>(cdf, var, sel, plan, record, position, offset, copy, from);
}

}  // namespace cdf
