// The test seam of the initial-records put item (engine/ops/put/put_var_defs_impl.h).
#pragma once

#include <cstdint>

namespace cdf {

namespace put {
// The shape the initial-records item forces on its pad buffer (0: its own).
std::int32_t ForcedPadShape();
}  // namespace put

namespace testing {
// Makes the initial-records item write its pads as if the pad buffer held only what
// `shape` says (1 every record, 2 one record, 3 one value); 0 restores the buffer's
// own shape. A buffer of every record also serves as one of a record or of a value.
void ForceInitialRecordsPadShape(std::int32_t shape);
}  // namespace testing

}  // namespace cdf
