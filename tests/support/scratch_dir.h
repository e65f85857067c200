// A scratch directory of one test, removed with everything in it; `path()` names a
// file in it (the base name of the CDF a test creates).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace cdf::test {

class ScratchDir {
 public:
  explicit ScratchDir(const char *file = "a") : file_(file) {
    char dir[] = "/tmp/cdf-scratch-XXXXXX";
    dir_ = mkdtemp(dir) ? dir : "";
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  std::string path() const { return dir_ + "/" + file_; }

 private:
  std::string dir_;
  std::string file_;
};

}  // namespace cdf::test
