// Hyper reads and writes of the current generation: a regular grid of records and
// indices of one variable moved between the file and one caller's buffer, packed in
// the CDF's majority. The walk is written once (hyper_impl.h) over the values layer.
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

// Reads the selection into the buffer, in the CDF's decoding. CDF_OK, or
// VIRTUAL_RECORD_DATA when a selected record was never written, or the refusal of a
// selection outside the variable (BAD_DIM_INDEX, BAD_REC_NUM, ...), or the first
// failure of the values layer (the records before it are delivered).
CDFstatus HyperRead64(OpenCDF *cdf, Var *var, const HyperSelection *sel, void *buffer);
// Writes the selection from the buffer (host encoding); the same statuses, except that
// records never written before a partial rewrite give no VIRTUAL_RECORD_DATA.
CDFstatus HyperWrite64(OpenCDF *cdf, Var *var, const HyperSelection *sel, const void *buffer);

// The walk over one record from walk position `position` (0: the slowest dimension)
// at byte offset `offset` of the stored record; `copy` is the record's copy in memory,
// or null to move each run through the values layer. *at / *from advance past the
// values moved.
CDFstatus HyperReadDim64(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                         std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                         unsigned char **at);
CDFstatus HyperWriteDim64(OpenCDF *cdf, Var *var, const HyperSelection *sel, const vars::HyperPlan &plan,
                          std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                          const unsigned char **from);

}  // namespace cdf
