// What the paged-file tests share: a scratch directory per test, the page budget and
// the test seam reset around it, no page left in use, and byte patterns.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"

namespace cdf {

constexpr std::int64_t P = kPageBytes;

// A byte pattern that differs from page to page and from zero.
inline std::vector<unsigned char> Pattern(std::int64_t bytes, unsigned seed = 1) {
  std::vector<unsigned char> out(static_cast<std::size_t>(bytes));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>((i * 7 + seed * 13 + i / 4099) % 251 + 1);
  return out;
}

class PagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pagedfile.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    testing::ClearIoFailures();
    testing::SetPageBudget(0);
  }
  void TearDown() override {
    testing::ClearIoFailures();
    testing::SetPageBudget(0);
    EXPECT_EQ(PagesInUse(), 0) << "a stream was left open or pages were miscounted";
    for (const std::string &name : Entries()) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

  std::string Path(const std::string &leaf) const { return dir_ + "/" + leaf; }

  // Names in the test directory.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir_.c_str())) {
      while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
    }
    return names;
  }

  static std::vector<unsigned char> FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void WriteFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::string dir_;
};

}  // namespace cdf
