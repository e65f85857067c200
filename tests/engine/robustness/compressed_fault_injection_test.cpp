// Failing disks under compressed and sparse variables and under whole-file compression.
// A write run (gzip-, RLE- and Huffman-compressed zVariables, pad- and previous-sparse
// ones, values by single and hyper puts, entries, close) is made once to count its
// file calls, then again with the Nth read, write, seek, flush, rename or sync failing,
// for every N: the failing item answers an error, the file is dead afterwards (every
// later item answers NO_MORE_ACCESS), FN_CLOSE still releases it, a file closed before
// is byte-identical and no other file is left behind. Then a whole-file-compressed file
// is rewritten (open, values, an entry, close) with each call failing in turn: when the
// rewrite fails, the previous compressed file is still there, byte for byte, and opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/testing.h"
#include "tests/engine/ops/lifecycle_fixture.h"
#include "core/status.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"

namespace cdf::test {
namespace {

constexpr CDFstatus kLastWarningStatus = -2000;
bool Failed(CDFstatus s) { return s < kLastWarningStatus; }

constexpr testing::IoOp kOps[] = {testing::IoOp::kRead, testing::IoOp::kWrite, testing::IoOp::kSeek, testing::IoOp::kFlush, testing::IoOp::kRename, testing::IoOp::kSync};
constexpr const char *kOpNames[] = {"read", "write", "seek", "flush", "rename", "sync"};

class CompressedFaults : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    scratch_ = Path("scratch");
    std::filesystem::create_directory(scratch_);
    setenv("CDF_TMP", scratch_.c_str(), 1);
    Create("bystander", {});
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    bystander_ = Bytes(Path("bystander.cdf"));
  }
  void TearDown() override {
    testing::ClearIoFailures();
    unsetenv("CDF_TMP");
    LifecycleTest::TearDown();
  }

  // One item list of a run: its status is kept, and it must be a known one.
  template <class... Args>
  CDFstatus Call(long function, Args... args) {
    const CDFstatus s = CallCDFlib(function, args...);
    if (FindStatus(s) == nullptr) ADD_FAILURE() << "unknown status " << s << " (" << context_ << ")";
    last_ = s;
    return s;
  }

  // Puts count records of the current zVariable (CDF_INT4, dimensions {3}) by one hyper put.
  CDFstatus HyperRecords(long first, long count) {
    std::vector<std::int32_t> v(static_cast<std::size_t>(3 * count));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int32_t>(first * 10 + i);
    const long zero[1] = {0}, three[1] = {3}, one[1] = {1};
    return Call(FN_SELECT, IT_ZVAR_REC_NUMBER, first, FN_SELECT, IT_ZVAR_REC_COUNT, count, FN_SELECT,
                IT_ZVAR_REC_INTERVAL, 1L, FN_SELECT, IT_ZVAR_DIM_INDICES, zero, FN_SELECT, IT_ZVAR_DIM_COUNTS, three,
                FN_SELECT, IT_ZVAR_DIM_INTERVALS, one, FN_PUT, IT_ZVAR_HYPERDATA, v.data(), FN_END);
  }

  // The write run; it stops at the first error (lifecycle_ tells whether that was the
  // create or the close).
  void WriteRun() {
    std::filesystem::remove(Path("w.cdf"));
    lifecycle_ = false;
    last_ = CDF_OK;
    CDFid id = nullptr;
    long num = -1;
    const long dims[1] = {3}, varys[1] = {VARY}, gzip[1] = {6}, none[1] = {0};
    const std::int32_t one = 7;
    lifecycle_ = true;
    if (Failed(Call(FN_CREATE, IT_CDF, Path("w").c_str(), 0L, nullptr, &id, FN_END))) return;
    lifecycle_ = false;
    // An entry of three pages and more, and a cache of one page, so pages move in and
    // out between the variables' records.
    const std::string big(3 * 131072 + 1000, 'x');
    if (Failed(Call(FN_SELECT, IT_CDF_CACHE_SIZE, 1L, FN_END)) ||
        Failed(Call(FN_CREATE, IT_ATTR, "BIG", GLOBAL_SCOPE, &num, FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA,
                    CDF_CHAR, static_cast<long>(big.size()), big.c_str(), FN_END)))
      return;
    struct Def {
      const char *name;
      long compression;
      const long *parms;
      long sparse;
    };
    const Def defs[] = {{"gz", COMPRESSION_GZIP, gzip, NO_SPARSERECORDS},
                        {"rle", COMPRESSION_RLE, none, NO_SPARSERECORDS},
                        {"huff", COMPRESSION_HUFF, none, PAD_SPARSERECORDS},
                        {"pad", COMPRESSION_NONE, none, PAD_SPARSERECORDS},
                        {"prev", COMPRESSION_NONE, none, PREV_SPARSERECORDS}};
    for (const Def &d : defs) {
      if (Failed(Call(FN_CREATE, IT_ZVAR, d.name, CDF_INT4, 1L, 1L, dims, VARY, varys, &num, FN_END)) ||
          (d.compression != COMPRESSION_NONE &&
           Failed(Call(FN_PUT, IT_ZVAR_COMPRESSION, d.compression, d.parms, FN_END))) ||
          (d.sparse != NO_SPARSERECORDS && Failed(Call(FN_PUT, IT_ZVAR_SPARSE_RECORDS, d.sparse, FN_END))) ||
          Failed(HyperRecords(0, 4)) || Failed(HyperRecords(9, 2)) ||
          Failed(Call(FN_SELECT, IT_ZVAR_REC_NUMBER, 20L, FN_PUT, IT_ZVAR_VALUE, &one, FN_END)))
        return;
    }
    if (Failed(Call(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &num, FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA,
                    CDF_CHAR, 5L, "title", FN_END)) ||
        Failed(Call(FN_CREATE, IT_ATTR, "V", VARIABLE_SCOPE, &num, FN_SELECT, IT_ZENTRY, 2L, FN_PUT, IT_ZENTRY_DATA,
                    CDF_INT4, 1L, &one, FN_END)))
      return;
    lifecycle_ = true;
    Call(FN_CLOSE, IT_CDF, FN_END);
  }

  // A whole-file-compressed file rewritten: open, more records, an entry, close.
  void RewriteRun() {
    lifecycle_ = true;
    last_ = CDF_OK;
    CDFid id = nullptr;
    long num = -1;
    if (Failed(Call(FN_OPEN, IT_CDF, Path("w").c_str(), &id, FN_END))) return;
    lifecycle_ = false;
    if (Failed(Call(FN_SELECT, IT_ZVAR, 0L, FN_END)) || Failed(HyperRecords(4, 3)) ||
        Failed(Call(FN_CREATE, IT_ATTR, "NEW", GLOBAL_SCOPE, &num, FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA,
                    CDF_CHAR, 3L, "new", FN_END)))
      return;
    lifecycle_ = true;
    Call(FN_CLOSE, IT_CDF, FN_END);
  }

  // What every run leaves behind.
  void CheckAfterRun(bool fired) {
    SCOPED_TRACE(context_);
    const bool failed = Failed(last_);
    if (fired) { EXPECT_TRUE(failed) << "a failure that fired gave no error"; }
    CDFid id = nullptr;
    const bool open = CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END) == CDF_OK && id != nullptr;
    if (failed && lifecycle_) { EXPECT_FALSE(open) << "a CDF is current after its create, open or close failed"; }
    if (open) {
      if (failed) {
        long n = 0;
        EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_NUM_ATTRS, &n, FN_END), NO_MORE_ACCESS) << "a failed file is not dead";
      }
      const CDFstatus s = CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
      if (failed) { EXPECT_EQ(s, CDF_OK) << "close of a dead file"; }
      id = nullptr;
      EXPECT_FALSE(CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END) == CDF_OK && id != nullptr) << "still current";
    }
    EXPECT_EQ(Bytes(Path("bystander.cdf")), bystander_) << "a file closed before the run changed";
    for (const auto &e : std::filesystem::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n == "bystander.cdf" || n == "w.cdf" || n == "scratch") << "file left: " << n;
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch_)) << "scratch file left";
  }

  // Fails each call of each kind in turn over run, checking after each.
  template <class Run, class After>
  void EveryFailure(Run run, After after) {
    testing::ClearIoFailures();
    run();
    ASSERT_FALSE(Failed(last_)) << "the run fails without a fault: " << last_;
    long counts[6];
    for (int o = 0; o < 6; ++o) counts[o] = testing::IoCallCount(kOps[o]);
    std::fprintf(stderr, "calls: %ld reads, %ld writes, %ld seeks, %ld flushes, %ld renames, %ld syncs\n", counts[0],
                 counts[1], counts[2], counts[3], counts[4], counts[5]);
    EXPECT_GT(counts[0] + counts[1], 0);
    for (int o = 0; o < 6; ++o) {
      for (long n = 1; n <= counts[o]; ++n) {
        context_ = std::string(kOpNames[o]) + " " + std::to_string(n) + " of " + std::to_string(counts[o]);
        testing::ClearIoFailures();
        // The paged file tries a transfer kTransferTries times: the Nth fails in every try.
        testing::FailIoNth(kOps[o], n, kTransferTries);
        run();
        // (the last sync is the directory's after the rename, made as well as the file
        // system allows: the new file is in place, and its failure is no error)
        const bool bestEffort = kOps[o] == testing::IoOp::kSync && n == counts[o];
        const bool fired = testing::IoCallCount(kOps[o]) >= n && !bestEffort;
        testing::ClearIoFailures();
        CheckAfterRun(fired);
        after();
        if (HasFailure()) return;  // the first failing run is the one to look at
      }
    }
  }

  std::string scratch_, context_;
  std::vector<unsigned char> bystander_;
  CDFstatus last_ = CDF_OK;
  bool lifecycle_ = false;
};

TEST_F(CompressedFaults, CompressedAndSparseWriteRunFailsCleanly) {
  EveryFailure([this] { WriteRun(); }, [] {});
}

TEST_F(CompressedFaults, FailedRewriteOfCompressedFileKeepsThePreviousFile) {
  CDFid id = nullptr;
  long num = -1;
  const long dims[1] = {3}, varys[1] = {VARY}, gzip[1] = {6};
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, Path("w").c_str(), 0L, nullptr, &id, FN_END), CDF_OK);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, COMPRESSION_GZIP, gzip, FN_END), CDF_OK);
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "v", CDF_INT4, 1L, 1L, dims, VARY, varys, &num, FN_END), CDF_OK);
  ASSERT_FALSE(Failed(HyperRecords(0, 4)));
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  const std::vector<unsigned char> previous = Bytes(Path("w.cdf"));
  ASSERT_FALSE(previous.empty());
  auto restore = [&] {
    std::filesystem::remove(Path("w.cdf"));
    FILE *f = std::fopen(Path("w.cdf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(previous.data(), 1, previous.size(), f), previous.size());
    std::fclose(f);
  };
  EveryFailure(
      [&] {
        restore();
        RewriteRun();
      },
      [&] {
        SCOPED_TRACE(context_);
        CDFid again = nullptr;
        long maxRec = -1;
        if (!Failed(last_)) {
          // The rewrite went through: the new file is in place with its records.
          ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, Path("w").c_str(), &again, FN_END), CDF_OK);
          EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_MAX_REC, &maxRec, FN_END), CDF_OK);
          EXPECT_EQ(maxRec, 6);
          EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
          return;
        }
        // The rewrite failed: the file is the previous one and still opens with its records.
        EXPECT_EQ(Bytes(Path("w.cdf")), previous) << "the previous compressed file was lost";
        ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, Path("w").c_str(), &again, FN_END), CDF_OK);
        EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_MAX_REC, &maxRec, FN_END), CDF_OK);
        EXPECT_EQ(maxRec, 3);
        EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(scratch_)) std::filesystem::remove(e.path(), ec);
      });
}

}  // namespace
}  // namespace cdf::test
