// A typed front for calling CDFlib from C++ tests: every argument is widened to one
// 64-bit word (integers and enums to long, pointers as pointers), so no int reaches the
// variadic list with undefined upper bits.
#pragma once

#include <cstddef>
#include <type_traits>

#include "cdf.h"

namespace cdf::test {

// One argument as the 64-bit word CDFlib reads.
template <class T>
constexpr auto Word(T value) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return static_cast<void *>(nullptr);
  } else if constexpr (std::is_pointer_v<T>) {
    return value;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<long>(value);
  } else {
    static_assert(std::is_integral_v<T>,
                  "CDFlib takes integers and pointers only (pass a pointer to a double)");
    return static_cast<long>(value);
  }
}

// CDFlib(function, args...) with every argument widened; the list must end with FN_END.
template <class... Args>
CDFstatus CallCDFlib(long function, Args... args) {
  return CDFlib(function, Word(args)...);
}

}  // namespace cdf::test
