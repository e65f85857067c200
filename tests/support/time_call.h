// Typed calls of the variadic TT2000 functions: every field goes through "..." as a
// double and every output as a double pointer, closed by the end marker or null pointer.
#pragma once

#include <type_traits>

#include "cdf.h"

namespace cdftest {

// computeTT2000(year, month, day, up to six more fields); any arithmetic arguments.
template <class... Fields>
long long ComputeTT2000(double year, double month, double day, Fields... fields) {
  static_assert(sizeof...(Fields) <= 6, "at most hour..nanosecond follow the day");
  static_assert((std::is_arithmetic_v<Fields> && ...), "fields are numbers");
  if constexpr (sizeof...(Fields) == 6) {
    return computeTT2000(year, month, day, static_cast<double>(fields)...);
  } else {
    return computeTT2000(year, month, day, static_cast<double>(fields)...,
                         static_cast<double>(TT2000_LIST_END));
  }
}

// breakdownTT2000(value, year, month, day, up to six more outputs); double pointers only.
template <class... Outputs>
void BreakdownTT2000(long long value, double *year, double *month, double *day,
                     Outputs... outputs) {
  static_assert(sizeof...(Outputs) <= 6, "at most hour..nanosecond follow the day");
  static_assert((std::is_same_v<Outputs, double *> && ...), "outputs are double pointers");
  if constexpr (sizeof...(Outputs) == 6) {
    breakdownTT2000(value, year, month, day, outputs...);
  } else {
    breakdownTT2000(value, year, month, day, outputs..., static_cast<double *>(nullptr));
  }
}

// All nine fields of a value, as breakdownTT2000 gives them.
struct TT2000Fields {
  double year, month, day, hour, minute, second, msec, usec, nsec;
};

inline TT2000Fields BreakdownTT2000All(long long value) {
  TT2000Fields f{};
  BreakdownTT2000(value, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second, &f.msec,
                  &f.usec, &f.nsec);
  return f;
}

}  // namespace cdftest
