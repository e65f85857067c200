// Names of the cases of a parameterised test: what a result line shows of a case.
#pragma once

#include <cctype>
#include <string>

namespace cdf::test {

// `text` as a test name: letters and digits kept, every other run of characters one
// '_', none at either end.
inline std::string CaseName(const char *text) {
  std::string name;
  bool gap = false;
  for (const char *p = text; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p)) != 0) {
      if (gap && !name.empty()) name += '_';
      name += *p;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name.empty() ? std::string("case") : name;
}

}  // namespace cdf::test
