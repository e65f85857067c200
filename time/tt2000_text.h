// TT2000 values as UTC text in five styles (a leap second is second 60), the
// parser that recognises and reads them back, and the text functions for values
// made with an older leap-second table.
//
// The exported functions are declared in cdf.h ("time: text encoding and parsing").
#pragma once

#include <string_view>

#include "cdf.h"

namespace cdf {

// Lengths of the style texts for four-digit years; 31 bytes hold every style.
constexpr int kTT2000StyleLen[5] = {30, 19, 14, 29, 30};
constexpr int kTT2000TextMax = 30;

// The style of a trimmed text: 0 to 4, or -1 when it is none of them.
int ScanUTCstring(std::string_view text);

}  // namespace cdf
