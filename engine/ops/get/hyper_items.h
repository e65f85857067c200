// The hyper-data items of the current-generation get handler
// (IT_RVAR_HYPERDATA, IT_ZVAR_HYPERDATA); w holds the item's argument words.
#pragma once

#include "cdf.h"

namespace cdf {

struct OpenCDF;

namespace get {
CDFstatus HyperDataItem(OpenCDF *cdf, long item, long *w);
}  // namespace get

}  // namespace cdf
