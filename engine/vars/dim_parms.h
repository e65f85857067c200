// The dimensions of a variable as its callers see them under the CDF's zMode, for
// both generations.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;

// A zVariable's own dimensions; an rVariable's the rDimensions with its variances,
// in zMode 2 only the varying ones (each with variance -1). Each out may be null;
// the arrays hold up to 10 values. Generated with the searches' entry points
// (engine/vars/record_search_entry_points.inc).
CDFstatus CalcDimParms64(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *numDims,
                         std::int32_t *dimSizes, std::int32_t *dimVariances);

namespace rec {
template <class G>
CDFstatus CalcDimParmsOf(OpenCDF *cdf, std::int64_t vdrOffset, int zVar, std::int32_t *numDims,
                         std::int32_t *dimSizes, std::int32_t *dimVariances);
}  // namespace rec

}  // namespace cdf
