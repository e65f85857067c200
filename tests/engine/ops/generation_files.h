// The two file generations as the CDFlib-level tests see them: a new file is made
// current-generation or legacy (backward-compatibility mode) by the type parameter,
// in a scratch directory of the test, and everything it left open is closed after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cdf.h"
#include "tests/support/cdflib_call.h"
#include "tests/support/scratch_dir.h"

namespace cdf::test {

struct CurrentFiles {
  static constexpr int kBackward = 0;
};
struct LegacyFiles {
  static constexpr int kBackward = 1;
};
using FileGenerations = ::testing::Types<CurrentFiles, LegacyFiles>;

template <class T>
class GenerationFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDFsetValidate(1);
    CallCDFlib(FN_SELECT, IT_CDF, nullptr, FN_END);
  }
  void TearDown() override {
    CDFid id = nullptr;
    while (CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END) == CDF_OK && id != nullptr)
      if (CallCDFlib(FN_CLOSE, IT_CDF, FN_END) != CDF_OK) break;
    CDFsetFileBackward(0);
    CDFsetValidate(1);
  }
  std::string Path(const std::string &name) const { return dir_.path() + name; }
  // Creates `name` of the test's generation with one rDimension of `rDim` values; it
  // stays current.
  CDFid Create(const std::string &name, long rDim = 2) {
    CDFsetFileBackward(T::kBackward);
    const long sizes[1] = {rDim};
    CDFid id = nullptr;
    const CDFstatus s = CallCDFlib(FN_CREATE, IT_CDF, Path(name).c_str(), 1L, sizes, &id, FN_END);
    CDFsetFileBackward(0);
    EXPECT_EQ(CDF_OK, s) << name;
    return s == CDF_OK ? id : nullptr;
  }
  // Opens `name`; it becomes current.
  CDFid Open(const std::string &name) {
    CDFid id = nullptr;
    const CDFstatus s = CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END);
    EXPECT_EQ(CDF_OK, s) << name;
    return s == CDF_OK ? id : nullptr;
  }
  ScratchDir dir_{""};
};

}  // namespace cdf::test
