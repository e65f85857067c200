// The put items on the definition of the current variable (name, variances, data
// specification, pad value, blocking factor, compression, sparseness) and on its first
// records (initial records filled with pads, allocated records).
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;

namespace put {

// The definition and record items CDFput1_64 serves: 36/58, 39/63, 40/64, 48/72,
// 49/73, 50/74, 51/75, 123/124, 140/134.
bool IsVarDefItem(long item);
// Serves one of them; w holds the item's argument words, already read.
CDFstatus VarDefItem(OpenCDF *cdf, long item, const long *w);

// The compression and sparseness items CDFput2_64 serves: 137/131, 138/132, 139/133.
bool IsVarStorageItem(long item);
CDFstatus VarStorageItem(OpenCDF *cdf, long item, const long *w);

}  // namespace put

namespace testing {
// Makes the initial-records item write its pads as if the pad buffer held only what
// `shape` says (1 every record, 2 one record, 3 one value); 0 restores the buffer's
// own shape. A buffer of every record also serves as one of a record or of a value.
void ForceInitialRecordsPadShape(std::int32_t shape);
}  // namespace testing

}  // namespace cdf
