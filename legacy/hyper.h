// Hyper reads and writes of legacy variables: the legacy names of the shared walk
// (engine/vars/hyper_impl.h) over the legacy values layer, which the walk reaches
// through the legacy generation's description (engine/state/generation_table.h). Same
// arguments and statuses as HyperRead64 and HyperWrite64 (engine/vars/hyper.h).
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

namespace vars {
struct HyperPlan;
}
struct HyperSelection;
struct OpenCDF;
struct Var;

CDFstatus HyperRead(OpenCDF *cdf, Var *var, const HyperSelection *sel, void *buffer);
CDFstatus HyperWrite(OpenCDF *cdf, Var *var, const HyperSelection *sel, const void *buffer);
CDFstatus HyperReadDim(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                       std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                       unsigned char **at);
CDFstatus HyperWriteDim(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                        std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                        const unsigned char **from);

}  // namespace cdf
