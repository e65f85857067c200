// The directory a demonstration program works in: the one named on its command
// line (made when missing), where the files it makes are kept, else a new one under
// /tmp, removed with what it holds when the program ends.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

class DemoDirectory {
 public:
  DemoDirectory(int argc, char **argv, const char *prefix) {
    if (argc > 1) {
      std::error_code ec;
      std::filesystem::create_directories(argv[1], ec);
      if (ec)
        std::printf("cannot make the folder %s: %s\n", argv[1], ec.message().c_str());
      else
        path_ = argv[1];
      return;
    }
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
      made_ = true;
    }
  }
  DemoDirectory(const DemoDirectory &) = delete;
  DemoDirectory &operator=(const DemoDirectory &) = delete;
  // Removes the directory this program made, or says where the files are kept.
  ~DemoDirectory() {
    if (path_.empty()) return;
    if (!made_) {
      std::printf("the files are kept in %s\n", path_.c_str());
      return;
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec)
      std::printf("could not remove %s (%s): the files are kept there\n", path_.c_str(), ec.message().c_str());
    else
      std::printf("removed %s and the files in it (name a folder on the command line to keep them)\n",
                  path_.c_str());
  }
  // "" when the directory could not be made.
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  bool made_ = false;
};
