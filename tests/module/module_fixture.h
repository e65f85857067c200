// A fixture for tests that drive the CDF module through the host stand-in: the
// module is loaded once per test program, each test runs in a scratch directory,
// and each test checks that its commands left no temporary, keyword parse, host
// block, misuse or open library file behind.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cdf.h"
#include "tests/support/cdflib_call.h"
#include "zem.h"
#include "zem_harness.h"
#include "zem_test.h"

namespace cdfzem_test {

using zemhost::Arg;
using zemhost::CallResult;
using zemhost::Harness;
using zemhost::Keyword;
using zemhost::Value;

// The number of files this process holds open under a directory (read from
// /proc/self/fd): what the library keeps open there.
inline int open_files_under(const std::filesystem::path &dir) {
  namespace fs = std::filesystem;
  int count = 0;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code lec;
    fs::path target = fs::read_symlink(e.path(), lec);
    if (!lec && target.string().rfind(dir.string(), 0) == 0) ++count;
  }
  return count;
}

class ModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!harness_) {
      harness_ = new Harness;
      zemhost::LoadResult lr = harness_->load(CDF_MODULE_PATH);
      ASSERT_TRUE(lr.opened) << lr.error;
      ASSERT_EQ(lr.entry_result, 1);
    }
  }
  void SetUp() override {
    namespace fs = std::filesystem;
    old_dir_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("zemcdf_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    blocks_ = zem_test_live_blocks();
    zem_test_clear_misuse();
  }
  void TearDown() override {
    h().clear_variables();
    EXPECT_EQ(zem_test_live_temporaries(), 0u);
    EXPECT_EQ(zem_test_pending_parses(), 0u);
    EXPECT_EQ(zem_test_live_blocks(), blocks_);
    EXPECT_EQ(zem_test_misuse_count(), 0u) << (zem_test_misuse_count() ? zem_test_misuse_note(0) : "");
    EXPECT_EQ(open_files_under(dir_), 0) << "a library file is still open";
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }
  static Harness &h() { return *harness_; }
  // A command that returned normally leaves nothing for the host to clean.
  static void expect_clean(const CallResult &r) {
    EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
    EXPECT_EQ(r.temporaries_freed, 0u);
    EXPECT_EQ(r.parses_freed, 0u);
    EXPECT_TRUE(r.misuse.empty()) << (r.misuse.empty() ? "" : r.misuse.front());
  }
  // A command that ended with message n of the module's block.
  static void expect_stop(const CallResult &r, int n) {
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->block, "ZEM_MBLK_CDF") << r.stop->text;
    EXPECT_EQ(r.stop->number, n) << r.stop->text;
    EXPECT_EQ(r.parses_freed, 0u);
    EXPECT_TRUE(r.misuse.empty()) << (r.misuse.empty() ? "" : r.misuse.front());
  }
  static Harness *harness_;
  std::filesystem::path dir_, old_dir_;
  size_t blocks_ = 0;
};
inline Harness *ModuleTest::harness_ = nullptr;

}  // namespace cdfzem_test

namespace cdfzem_test {

// Facts of a CDF file as the library reads them, opened and closed directly.
struct FileFacts {
  CDFstatus open_status = 0;
  long encoding = 0, decoding = 0, majority = 0, format = 0, num_dims = 0, checksum = 0;
  long sizes[CDF_MAX_DIMS] = {};
};

inline FileFacts file_facts(const std::string &path) {
  using cdf::test::CallCDFlib;
  FileFacts f;
  CDFid id = nullptr;
  f.open_status = CallCDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END);
  if (f.open_status < -2000) return f;
  CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_ENCODING, &f.encoding, IT_CDF_MAJORITY, &f.majority,
             IT_CDF_FORMAT, &f.format, IT_RVARS_NUM_DIMS, &f.num_dims, IT_RVARS_DIM_SIZES, f.sizes,
             IT_CDF_CHECKSUM, &f.checksum, FN_CONFIRM, IT_CDF_DECODING, &f.decoding, FN_END);
  CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
  return f;
}

}  // namespace cdfzem_test
