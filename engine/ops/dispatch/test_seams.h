// Resets of the dispatcher's process-wide state that only tests call (the state is
// otherwise set once per process: the environment read at the first create, the
// backward-compatibility switches, the current CDF).
#pragma once

namespace cdf::testing {
// Brings the backward-compatibility switches back to their start: off, no explicit choice.
void ResetBackwardSwitches();
// Brings CDFlib's process-wide state back to its start: no CDF current, no status
// selected, CDF_FILEBACKWARD not yet read, default handlers, switches reset.
void ResetDispatcherState();
}  // namespace cdf::testing
