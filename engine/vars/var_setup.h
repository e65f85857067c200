// The in-memory record of a variable (`Var`) built from its descriptor: set-up, record
// geometry, blocking factor, converters, the refresh after a zMode or encoding change,
// the byte offset of a record, the variable files of a multi-file CDF and the pad
// buffers. The current generation's names end in 64; CalcRecValues,
// CalcNumDimValues, IndicesValueOffset, ValueOffsetIndices and CloseLRUvar serve both
// generations. The bodies are written once over the generation description
// (var_setup_impl.h).
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct Var;
struct HyperSelection;

// ---- shared by both generations ----

// Sets Var.valuesPerStoredRecord and Var.valuesPerRecord from the dimensions; false
// (nothing set) when a product does not fit 32 bits or a size is below 1, which the
// caller reports as its generation's corrupted status.
bool CalcRecValues(Var *var);
// Sets Var.dimValueStrides from the CDF's majority.
void CalcNumDimValues(const OpenCDF *cdf, Var *var);
// Offset in values of a set of indices inside a stored record.
std::int32_t IndicesValueOffset(std::int32_t numDims, const std::int32_t *indices, const std::int32_t *variances,
                                const std::int32_t *strides);
// The indices of a value offset inside a stored record (non-varying dimensions get 0).
void ValueOffsetIndices(std::int32_t offset, int rowMajor, std::int32_t numDims, const std::int32_t *variances,
                        const std::int32_t *strides, std::int32_t *indices);
// Closes the open variable file used least recently; CDF_OK when none is open.
CDFstatus CloseLRUvar(OpenCDF *cdf);
// The record and whole-dimension selection every Var and the rVariables start with.
void ResetHyperSelection(HyperSelection *sel, std::int32_t numDims, const std::int32_t *sizes);

// ---- current generation ----

CDFstatus InitVar64(OpenCDF *cdf, std::int32_t number, int zVar, Var **var);
CDFstatus InitVar2_64(OpenCDF *cdf, Var *var);
CDFstatus VariableType64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *kind);
CDFstatus LastRecord64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *record);
CDFstatus CalcBF64(OpenCDF *cdf, Var *var);
CDFstatus UpdateConversions64(OpenCDF *cdf);
CDFstatus UpdateNEWzMode64(OpenCDF *cdf);
CDFstatus ConfigureNEWzMode64(OpenCDF *cdf);
CDFstatus RecordByteOffset64(OpenCDF *cdf, Var *var, std::int32_t record, std::int64_t *offset);
CDFstatus OpenVar64(OpenCDF *cdf, Var *var);
CDFstatus DefaultPadBuffer64(OpenCDF *cdf, Var *var, std::int64_t count, void *buffer);
CDFstatus PadBuffer64(OpenCDF *cdf, Var *var, std::int64_t count, void *buffer);

namespace vars {
// The shared bodies behind both generations' names (G is rec::Gen64 or rec::Gen32),
// which the shared handlers call directly; var_setup.cpp and legacy/vars.cpp
// instantiate them (CDF_VAR_SETUP_BODIES).
template <class G>
CDFstatus InitVarOf(OpenCDF *cdf, std::int32_t number, bool zVar, Var **out);
template <class G>
CDFstatus VariableTypeOf(OpenCDF *cdf, std::int64_t vdr, bool zVar, std::int32_t *kind);
template <class G>
CDFstatus LastRecordOf(OpenCDF *cdf, std::int64_t vdr, bool zVar, std::int32_t *record);
template <class G>
CDFstatus CalcBFOf(OpenCDF *cdf, Var *var);
template <class G>
CDFstatus UpdateConversionsOf(OpenCDF *cdf);
template <class G>
CDFstatus ConfigureNEWzModeOf(OpenCDF *cdf);
template <class G>
CDFstatus OpenVarOf(OpenCDF *cdf, Var *var);
}  // namespace vars

// Instantiates the bodies above for generation G.
#define CDF_VAR_SETUP_BODIES(G)                                                          \
  template CDFstatus vars::InitVarOf<G>(OpenCDF *, std::int32_t, bool, Var **);         \
  template CDFstatus vars::VariableTypeOf<G>(OpenCDF *, std::int64_t, bool, std::int32_t *); \
  template CDFstatus vars::LastRecordOf<G>(OpenCDF *, std::int64_t, bool, std::int32_t *); \
  template CDFstatus vars::CalcBFOf<G>(OpenCDF *, Var *);                               \
  template CDFstatus vars::UpdateConversionsOf<G>(OpenCDF *);                           \
  template CDFstatus vars::ConfigureNEWzModeOf<G>(OpenCDF *);                           \
  template CDFstatus vars::OpenVarOf<G>(OpenCDF *, Var *);

}  // namespace cdf
