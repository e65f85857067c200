// The directory a demonstration program works in: the one named on its command
// line, else a new one under /tmp.
#pragma once

#include <stdlib.h>

#include <string>

// The directory, or "" when a new one could not be made.
inline std::string demo_directory(int argc, char **argv, const char *prefix) {
  if (argc > 1) return argv[1];
  std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}
