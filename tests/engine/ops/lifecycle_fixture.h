// A scratch directory for the tests of create, open, close and save, and small
// helpers to read the files they write.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cdf.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cdf_lifecycle_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    unsetenv("CDF_CHECKSUM");
    unsetenv("CDF_VALIDATE");
    unsetenv("CDF_LEAPSECONDSTABLE");
    CallCDFlib(FN_SELECT, IT_CDF, nullptr, FN_END);
  }
  void TearDown() override {
    // Whatever a failing test left open is closed, so no count or record outlives it.
    CDFid id = nullptr;
    while (CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END) == CDF_OK && id != nullptr)
      if (CallCDFlib(FN_CLOSE, IT_CDF, FN_END) != CDF_OK) break;
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  // A path inside the scratch directory.
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  // The bytes of a file.
  static std::vector<unsigned char> Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The md5sum of a file, as md5sum prints it.
  static std::string Md5(const std::string &path) {
    std::string cmd = "md5sum '" + path + "'";
    FILE *p = popen(cmd.c_str(), "r");
    char buf[33] = {0};
    if (p != nullptr) {
      if (fread(buf, 1, 32, p) != 32) buf[0] = '\0';
      pclose(p);
    }
    return buf;
  }
  // Creates a file with rDimensions and leaves it current.
  CDFid Create(const std::string &name, std::vector<long> dims = {}) {
    CDFid id = nullptr;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_CDF, Path(name).c_str(), static_cast<long>(dims.size()),
                                 dims.empty() ? nullptr : dims.data(), &id, FN_END));
    return id;
  }

  std::string dir_;
};

}  // namespace cdf::test
