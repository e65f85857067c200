// What the benchmarks share: a scratch directory per run, the size a run is asked to
// use, and the stop on a failed CDFlib call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cdf.h"

namespace bench {

// A scratch directory "/tmp/<prefix>_XXXXXX" for the run, removed at exit.
inline const std::string &ScratchDir(const char *prefix) {
  static const std::string dir = [prefix] {
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    static std::string removeAtExit;
    removeAtExit = pattern;
    std::atexit([] { std::system(("rm -rf '" + removeAtExit + "'").c_str()); });
    return pattern;
  }();
  return dir;
}

// Bytes given in MiB by the environment variable, else the default.
inline std::int64_t MiBFromEnv(const char *name, long defaultMiB) {
  const char *mib = std::getenv(name);
  const long n = mib != nullptr ? std::atol(mib) : defaultMiB;
  return std::int64_t{n > 0 ? n : defaultMiB} << 20;
}

// Stops the run on an error status.
inline void Check(CDFstatus s) {
  if (s < -2000) {
    std::fprintf(stderr, "status %ld\n", static_cast<long>(s));
    std::abort();
  }
}

}  // namespace bench
