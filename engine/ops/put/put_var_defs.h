// The pad shape the initial-records put item (engine/ops/put/put_var_defs_impl.h) is
// made to use; only the test seam ForceInitialRecordsPadShape (core/testing.h) sets it.
#pragma once

#include <cstdint>

namespace cdf::put {

// The shape the initial-records item forces on its pad buffer (0: its own).
std::int32_t ForcedPadShape();

}  // namespace cdf::put
