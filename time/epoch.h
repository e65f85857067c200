// EPOCH and EPOCH16 values: the calendar counts from 0000-01-01 without leap seconds.
#pragma once

#include "cdf.h"

namespace cdf {

// Milliseconds and seconds from 0000-01-01T00:00:00 to the Unix origin 1970-01-01.
constexpr double kUnixEpochSeconds = 62167219200.0;
constexpr double kUnixEpochMs = kUnixEpochSeconds * 1000.0;
// The largest EPOCH that breaks down to an ordinary date: 9999-12-31T23:59:59.998.
constexpr double kMaxEpoch = 315569519999998.0;
// The largest EPOCH16 seconds part: 9999-12-31T23:59:59.
constexpr double kMaxEpoch16Seconds = 315569519999.0;
// Picoseconds in one second.
constexpr double kPsPerSecond = 1.0e12;

}  // namespace cdf
