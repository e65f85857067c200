// Hyper reads and writes of legacy variables: the legacy names of the shared walk
// (engine/vars/hyper_impl.h) over the legacy values layer. Same arguments and statuses
// as HyperRead64 and HyperWrite64 (engine/vars/hyper.h).
//
// The walk reaches the legacy values layer through LegacyValues(): that layer puts its
// ReadVarValues and WriteVarValues there; until it does, both answer
// UNSUPPORTED_OPERATION and nothing moves.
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

// The legacy values layer as the hyper routines call it.
struct LegacyValueRoutines {
  CDFstatus (*ReadVarValues)(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                             void *buffer);
  CDFstatus (*WriteVarValues)(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                              const void *buffer);
};
LegacyValueRoutines &LegacyValues();

CDFstatus HyperRead(OpenCDF *cdf, Var *var, const HyperSelection *sel, void *buffer);
CDFstatus HyperWrite(OpenCDF *cdf, Var *var, const HyperSelection *sel, const void *buffer);
CDFstatus HyperReadDim(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                       std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                       unsigned char **at);
CDFstatus HyperWriteDim(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                        std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                        const unsigned char **from);

}  // namespace cdf
