// The backward-compatibility switches: one flag that routes creates and one byte that
// records an explicit choice, so the environment read at the first create cannot
// override it.
#include "cdf.h"
#include "core/testing.h"

namespace {

int backward = 0;                 // 1: FN_CREATE IT_CDF writes a legacy-generation file
bool setFileBackwardFlag = false;  // set once CDFsetFileBackward has been called

}  // namespace

extern "C" CDF_EXPORT void CDFsetFileBackward(int flag) {
  backward = flag != 0 ? 1 : 0;
  setFileBackwardFlag = true;
}

extern "C" CDF_EXPORT void CDFsetFileBackward2(int flag) {
  if (!setFileBackwardFlag) backward = flag != 0 ? 1 : 0;
}

extern "C" CDF_EXPORT void CDFsetFileBackwardFlag(int flag) { backward = flag; }

extern "C" CDF_EXPORT int CDFgetFileBackward(void) { return backward; }

extern "C" CDF_EXPORT int CDFgetFileBackwardFlag(void) { return backward != 0 ? 1 : 0; }

namespace cdf::testing {

void ResetBackwardSwitches() {
  backward = 0;
  setFileBackwardFlag = false;
}

}  // namespace cdf::testing
