// What the module benchmarks share: the host stand-in with the module loaded once, and
// scratch directories removed after the run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "zem_harness.h"

namespace bench {

// The harness with the module loaded; a module that does not load stops the run.
inline zemhost::Harness &ModuleHarness() {
  static zemhost::Harness *h = [] {
    auto *made = new zemhost::Harness;
    zemhost::LoadResult lr = made->load(CDF_MODULE_PATH);
    if (!lr.opened || lr.entry_result != 1) {
      std::fprintf(stderr, "the module did not load\n");
      std::abort();
    }
    return made;
  }();
  return *h;
}

// A scratch directory made the working directory while the object lives.
struct ScratchCwd {
  std::filesystem::path dir;
  std::filesystem::path old = std::filesystem::current_path();
  explicit ScratchCwd(const char *prefix)
      : dir(std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~ScratchCwd() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

// A scratch directory for the whole run, removed at exit. The name lives on the heap and
// is never destroyed: a static string would be destroyed before an exit handler
// registered inside its own initializer runs, and the handler would remove nothing.
inline const std::string &ScratchDirForRun(const char *prefix) {
  static const std::string *dir = [prefix] {
    auto *d = new std::string(std::filesystem::temp_directory_path() /
                              (std::string(prefix) + std::to_string(getpid())));
    std::filesystem::create_directories(*d);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDirForRun(nullptr), ignored);
    });
    return d;
  }();
  return *dir;
}

}  // namespace bench
