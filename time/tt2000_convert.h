// Conversions of TT2000 values to the other time scales and from older leap-second tables.
#pragma once

#include "cdf.h"

namespace cdf {

// A value made with a table ending at yyyymmdd, moved onto the current table by the
// leap seconds of the rows after that date (the fill, pad and illegal values stay).
long long TT2000FromBasedLeapDay(long long tt2000, int yyyymmdd);

}  // namespace cdf
