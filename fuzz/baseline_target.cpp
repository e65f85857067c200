// Speed baseline of the fuzz targets: the input is only written to a scratch file and
// opened and closed with validation off. The read and write targets' executions per
// second are quoted as a ratio to this one's, measured in the same run.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace cdf::fuzz;
  if (size > kMaxInput) return 0;
  static const std::string path = ScratchPath("b.cdf"), base = ScratchPath("b");
  WriteWhole(path, data, size);
  CDFsetValidate(0);
  CDFid id = nullptr;
  if (!IsError(Known(CallCDFlib(FN_OPEN, IT_CDF, base.c_str(), &id, FN_END), "open")))
    Known(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close");
  CloseEverything();
  return 0;
}
