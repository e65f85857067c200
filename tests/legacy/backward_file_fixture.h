// A scratch directory in which files are created in backward-compatibility mode (so
// legacy files), with the helpers the create and put tests share: the file's bytes,
// big-endian words at an offset, and a legacy file created with a given rDimension
// list.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/records/record_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {

class BackwardFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/cdfbackXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
    CDFsetFileBackward(1);
    CDFsetValidate(0);
  }
  void TearDown() override {
    CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
    CDFsetFileBackward(0);
    CDFsetValidate(1);
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
  }
  std::string Path(const char *name) const { return dir_ + "/" + name; }
  // The bytes of the file "<name>.cdf" in the directory.
  std::vector<unsigned char> Bytes(const char *name) const {
    std::vector<unsigned char> out;
    if (std::FILE *f = std::fopen((Path(name) + ".cdf").c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
      std::fclose(f);
    }
    return out;
  }
  // Creates "<name>" with the rDimension sizes given; it stays current.
  CDFstatus Create(const char *name, const std::vector<long> &sizes, CDFid *id = nullptr) {
    CDFid local = nullptr;
    return CallCDFlib(FN_CREATE, IT_CDF, Path(name).c_str(), static_cast<long>(sizes.size()), sizes.data(),
                      id != nullptr ? id : &local, FN_END);
  }
  CDFstatus Open(const char *name, CDFid *id = nullptr) {
    CDFid local = nullptr;
    return CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), id != nullptr ? id : &local, FN_END);
  }
  static CDFstatus Close() { return CallCDFlib(FN_CLOSE, IT_CDF, FN_END); }
  // The big-endian 32-bit words of b from at.
  static std::vector<std::int64_t> Words(const std::vector<unsigned char> &b, std::int64_t at, int count) {
    std::vector<std::int64_t> out;
    for (int i = 0; i < count; ++i) out.push_back(BigEndianAt(b, at + 4 * i, 4));
    return out;
  }
  std::string dir_;
};

}  // namespace cdf::test
