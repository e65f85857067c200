// The pad value of a variable, found once and kept on its Var: the fill-value entry
// (FILLVAL, fillval, _Fillval), else the VDR's pad value, else the default pad of the
// data type. Finding it costs a fill-value lookup through CDFlib, so a read of many
// missing records, or many writes that pad, must not repeat it. The value is kept as
// found, with the encoding it came in, and converted to the side asked for.
//
// The kept value is dropped when anything it depends on may have changed: a write to
// the work file other than the variable's own values (entries, attributes, the
// definition, the encoding all write there), another work file, or a change of the
// decoding, the encoding or the negative-zero mode.
#pragma once

#include <cstdint>
#include <vector>

#include "cdf.h"
#include "engine/state/var.h"

namespace cdf {

struct OpenCDF;

// Sides a pad value is delivered for.
constexpr int PAD_FOR_HOST = 0;      // the host's encoding (before the write converter)
constexpr int PAD_FOR_FILE = 1;      // the file's encoding (written unconverted)
constexpr int PAD_FOR_DECODING = 2;  // the CDF's decoding (delivered to a reader)

// Writes made to the CDF's work file so far (summed over its reopens).
std::int64_t WorkFileWrites(const OpenCDF *cdf);
// Whether the kept pad value of var still stands.
bool PadCacheFresh(const OpenCDF *cdf, const Var *var);
// After writes of the variable's own values and index, which began when the work file
// had writesBefore writes: a pad value that stood then, or was found since, still
// stands (nothing it depends on was written).
void PadCacheKeep(const OpenCDF *cdf, Var *var, std::int64_t writesBefore);

}  // namespace cdf
