// FN_CREATE of the legacy generation: a new file in backward-compatibility mode.
#pragma once

#include <cstdint>

#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

// The stamp of files this library writes in the legacy layout: new files, and old
// files once corrected to that layout.
constexpr std::int32_t kLegacyStampVersion = 2, kLegacyStampRelease = 7, kLegacyStampIncrement = 2;

CDFstatus CDFcre(ArgCursor *cursor, CurrentState *cur);  // FN_CREATE

}  // namespace cdf
