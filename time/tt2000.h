// TT2000 values: computation from UTC calendar fields and breakdown into them, through
// the leap-second table.
#pragma once

#include "cdf.h"

namespace cdf {

// Number of fields of a TT2000 instant: year, month, day, hour, minute, second,
// millisecond, microsecond, nanosecond.
constexpr int kTT2000Fields = 9;

// Nanoseconds between 2000-01-01T00:00:00 TAI and 2000-01-01T12:00:00 TT: 12 hours less
// the 32.184 s by which TT leads TAI.
constexpr long long kTT2000OffsetNs = 43200000000000LL - 32184000000LL;
constexpr long long kNsPerSecond = 1000000000LL;
constexpr long long kNsPerDay = 86400LL * kNsPerSecond;

// computeTT2000 with the fields given as an array: given counts the fields present (3 to
// 9, year first); the last one may carry a fraction.
long long ComputeTT2000Fields(const double *fields, int given);

// breakdownTT2000 into an array: wanted counts the fields requested (3 to 9); the last
// one carries the fraction of everything finer.
void BreakdownTT2000Fields(long long tt2000, double *fields, int wanted);

// All nine fields of a value as whole numbers.
void BreakdownTT2000Whole(long long tt2000, long fields[kTT2000Fields]);

// True for the fill, pad and illegal values.
bool IsSpecialTT2000(long long tt2000);

}  // namespace cdf
