// Failing disks and failing memory. A write run (create, rVariables and zVariables of
// several types and shapes, attributes with entries of every kind, a checksum, close,
// then open, more entries and close again) is made once to count its file calls and
// its allocations, then again with the Nth read, write, seek or flush failing, and with
// the Nth allocation failing (through the library's memory wrappers, and through every
// operator new of the process), for every N.
//
// Every run: the failing call's item answers an error, never CDF_OK; after an I/O
// failure the file is dead (every later item answers NO_MORE_ACCESS) and FN_CLOSE
// still releases it; no CDF is left current; no exception leaves CDFlib; a file closed
// before the run is byte-identical after it; no file but the CDF being written is
// created or changed (the scratch directory is empty again). Leaks are left to the
// sanitizer build's leak check. Last, a child process makes the run and dies at its
// Nth write (every write from the Nth on fails, then the child ends without closing):
// the file closed before is untouched, and the damaged file opens or is refused with a
// status, with validation on and off, in the parent.
#include <gtest/gtest.h>

// The replaced operators below pair malloc with free throughout, which the compiler's
// pairing check cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/testing.h"
#include "tests/engine/ops/lifecycle_fixture.h"
#include "core/memory.h"
#include "core/status.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"

namespace {

// Operator new of the whole test process fails its Nth call while armed (only while
// CDFlib runs, so the test's own allocations never count).
bool newArmed = false;
long newCalls = 0, newFailAt = 0;

bool NewFails() {
  if (!newArmed) return false;
  return ++newCalls == newFailAt;
}

}  // namespace

void *operator new(std::size_t size) {
  if (NewFails()) throw std::bad_alloc();
  if (void *p = std::malloc(size > 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return ::operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  if (NewFails()) return nullptr;
  return std::malloc(size > 0 ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return ::operator new(size, tag); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace cdf::test {
namespace {

// How a run is made to fail.
enum class Fault { kNone, kIo, kWrapper, kNew };

class FaultInjection : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    scratch_ = Path("scratch");
    std::filesystem::create_directory(scratch_);
    setenv("CDF_TMP", scratch_.c_str(), 1);
    // A file closed before every run, which no run may touch.
    Create("bystander", {2});
    long num = -1;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "KEEP", GLOBAL_SCOPE, &num, FN_SELECT, IT_GENTRY, 0L, FN_PUT,
                         IT_GENTRY_DATA, CDF_CHAR, 4L, "kept", FN_END),
              CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    bystander_ = Bytes(Path("bystander.cdf"));
  }
  void TearDown() override {
    unsetenv("CDF_TMP");
    LifecycleTest::TearDown();
  }

  // One item list of the run; its status is kept. An exception that leaves CDFlib is
  // a failure of its own.
  template <class... Args>
  CDFstatus Call(long function, Args... args) {
    CDFstatus s = CDF_OK;
    newArmed = fault_ == Fault::kNew;
    try {
      s = CallCDFlib(function, args...);
    } catch (...) {
      newArmed = false;
      ADD_FAILURE() << "an exception left CDFlib (" << context_ << ")";
      s = CDF_INTERNAL_ERROR;
    }
    newArmed = false;
    if (FindStatus(s) == nullptr) ADD_FAILURE() << "unknown status " << s << " (" << context_ << ")";
    statuses_.push_back(s);
    return s;
  }

  // The write run; it stops at the first error (lifecycle_ tells where it was).
  void WriteRun() {
    std::filesystem::remove(Path("w.cdf"));
    statuses_.clear();
    lifecycle_ = false;
    const std::string name = Path("w");
    CDFid id = nullptr;
    long num = -1, rDims[1] = {2}, dims2[2] = {2, 2}, dims1[1] = {3}, varys[2] = {VARY, VARY};
    const long eight = 8;
    const float f = 2.5f;
    const char *strings[] = {"a", "bc"};
    const short two[2] = {1, 2};
    long count = 0, type = 0;
    // An entry of three pages, and a cache of one page, so pages move in and out.
    const std::string big(kBigEntry, 'x');
    if (Lifecycle(Call(FN_CREATE, IT_CDF, name.c_str(), 1L, rDims, &id, FN_END)) ||
        Failed(Call(FN_SELECT, IT_CDF_CACHE_SIZE, 1L, FN_END)) ||
        Failed(Call(FN_CREATE, IT_RVAR, "r0", CDF_REAL8, 1L, VARY, varys, &num, FN_END)) ||
        Failed(Call(FN_CREATE, IT_RVAR, "r1", CDF_CHAR, 4L, NOVARY, varys, &num, FN_END)) ||
        Failed(Call(FN_CREATE, IT_ZVAR, "z0", CDF_INT4, 1L, 1L, dims1, VARY, varys, &num, FN_END)) ||
        Failed(Call(FN_CREATE, IT_ZVAR, "z1", CDF_EPOCH16, 1L, 0L, nullptr, VARY, nullptr, &num, FN_END)) ||
        Failed(Call(FN_CREATE, IT_ZVAR, "z2", CDF_UINT2, 1L, 2L, dims2, NOVARY, varys, &num, FN_END)) ||
        Failed(Call(FN_CREATE, IT_ZVAR, "z3", CDF_TIME_TT2000, 1L, 1L, dims1, VARY, varys, &num, FN_END)) ||
        Failed(Call(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &num, FN_END)) ||
        Failed(Call(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_CHAR, 5L, "title", FN_END)) ||
        Failed(Call(FN_SELECT, IT_GENTRY, 2L, FN_PUT, IT_GENTRY_DATA, CDF_INT8, 1L, &eight, FN_END)) ||
        Failed(Call(FN_SELECT, IT_GENTRY, 3L, FN_PUT, IT_GENTRY_DATA, CDF_CHAR, static_cast<long>(big.size()),
                    big.c_str(), FN_END)) ||
        Failed(Call(FN_CREATE, IT_ATTR, "V", VARIABLE_SCOPE, &num, FN_END)) ||
        Failed(Call(FN_SELECT, IT_RENTRY, 0L, FN_PUT, IT_RENTRY_DATA, CDF_REAL4, 1L, &f, FN_END)) ||
        Failed(Call(FN_SELECT, IT_ZENTRY, 1L, FN_PUT, IT_ZENTRY_STRINGS, 2L, strings, FN_END)) ||
        Failed(Call(FN_SELECT, IT_ZENTRY, 3L, FN_PUT, IT_ZENTRY_DATA, CDF_INT2, 2L, two, FN_END)) ||
        Failed(Call(FN_SELECT, IT_ZENTRY, 3L, FN_PUT, IT_ZENTRY_DATA, CDF_INT2, 1L, two, FN_END)) ||  // resized
        Failed(Call(FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END)) || Lifecycle(Call(FN_CLOSE, IT_CDF, FN_END)))
      return;
    // The file again: open, a walk of what is there, more entries, close.
    if (Lifecycle(Call(FN_OPEN, IT_CDF, name.c_str(), &id, FN_END)) ||
        Failed(Call(FN_SELECT, IT_CDF_CACHE_SIZE, 1L, FN_END)) ||
        Failed(
            Call(FN_GET, IT_CDF_NUM_ZVARS, &count, FN_SELECT, IT_ZVAR, 2L, FN_GET, IT_ZVAR_DATATYPE, &type, FN_END)) ||
        Failed(Call(FN_SELECT, IT_ATTR, 0L, FN_SELECT, IT_GENTRY, 0L, FN_GET, IT_GENTRY_NUM_ELEMS, &count, FN_END)) ||
        Failed(Call(FN_CREATE, IT_ATTR, "X", GLOBAL_SCOPE, &num, FN_SELECT, IT_GENTRY, 5L, FN_PUT, IT_GENTRY_DATA,
                    CDF_INT8, 1L, &eight, FN_END)) ||
        Failed(Call(FN_SELECT, IT_ATTR, 0L, FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_CHAR, 9L, "new title",
                    FN_END)))
      return;
    Lifecycle(Call(FN_CLOSE, IT_CDF, FN_END));
  }

  // Whether a status is an error.
  static bool Failed(CDFstatus s) { return s < kLastWarningStatus; }
  // The same for a create, open or close, after which no CDF need be open.
  bool Lifecycle(CDFstatus s) { return lifecycle_ = Failed(s); }

  // What every run must leave behind.
  void CheckAfterRun(bool fired) {
    SCOPED_TRACE(context_);
    const bool failed = !statuses_.empty() && Failed(statuses_.back());
    if (fired && fault_ != Fault::kNew) {
      // (a failed operator new may only cost a cache: the run may go on)
      EXPECT_TRUE(failed) << "a failure that fired gave no error";
    }
    CDFid id = nullptr;
    const bool open = CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END) == CDF_OK && id != nullptr;
    if (failed && lifecycle_) {
      EXPECT_FALSE(open) << "a CDF is current after its create, open or close failed: " << statuses_.size();
    }
    if (open) {
      // After an I/O failure on an open file every item answers NO_MORE_ACCESS.
      if (failed && fault_ == Fault::kIo) {
        long n = 0;
        EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_NUM_ATTRS, &n, FN_END), NO_MORE_ACCESS) << "a failed file is not dead";
        EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ATTR, 0L, FN_END), NO_MORE_ACCESS) << "a failed file is not dead";
      }
      // FN_CLOSE releases the file in any state; afterwards none is current.
      const CDFstatus s = CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
      if (failed && fault_ == Fault::kIo) {
        EXPECT_EQ(s, CDF_OK) << "close of a dead file";
      }
      id = nullptr;
      EXPECT_FALSE(CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END) == CDF_OK && id != nullptr) << "still current";
    }
    // Nothing else was touched.
    EXPECT_EQ(Bytes(Path("bystander.cdf")), bystander_) << "a file closed before the run changed";
    for (const auto &e : std::filesystem::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n == "bystander.cdf" || n == "w.cdf" || n == "scratch") << "file left: " << n;
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch_)) << "scratch file left";
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build names the run that leaked.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the run leaked";
#endif
  }

  std::string scratch_, context_;
  std::vector<unsigned char> bystander_;
  std::vector<CDFstatus> statuses_;
  bool lifecycle_ = false;  // the run stopped at a failed create, open or close
  Fault fault_ = Fault::kNone;
  static constexpr CDFstatus kLastWarningStatus = -2000;
  // Bytes of the large gEntry: three 128 KiB pages and a part of a fourth.
  static constexpr std::size_t kBigEntry = 3 * 131072 + 1000;
};

TEST_F(FaultInjection, FailingFileCallsGiveErrorsAndDeadFiles) {
  testing::ClearIoFailures();
  WriteRun();
  for (CDFstatus s : statuses_) ASSERT_GE(s, kLastWarningStatus);
  const testing::IoOp ops[] = {testing::IoOp::kRead, testing::IoOp::kWrite, testing::IoOp::kSeek, testing::IoOp::kFlush};
  const char *names[] = {"read", "write", "seek", "flush"};
  long counts[4];
  for (int o = 0; o < 4; ++o) counts[o] = testing::IoCallCount(ops[o]);
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[1], 0);
  ::testing::Test::RecordProperty("seeks", static_cast<int>(counts[2]));
  std::fprintf(stderr, "transfers: %ld reads, %ld writes, %ld seeks, %ld flushes\n", counts[0], counts[1], counts[2],
               counts[3]);
  fault_ = Fault::kIo;
  for (int o = 0; o < 4; ++o) {
    for (long n = 1; n <= counts[o]; ++n) {
      context_ = std::string(names[o]) + " " + std::to_string(n) + " of " + std::to_string(counts[o]);
      testing::ClearIoFailures();
      // The paged file tries a transfer kTransferTries times: the Nth fails in every try.
      testing::FailIoNth(ops[o], n, kTransferTries);
      WriteRun();
      const bool fired = testing::IoCallCount(ops[o]) >= n;
      testing::ClearIoFailures();
      CheckAfterRun(fired);
      if (HasFailure()) return;  // the first failing run is the one to look at
    }
  }
  RecordProperty("reads", static_cast<int>(counts[0]));
  RecordProperty("writes", static_cast<int>(counts[1]));
}

TEST_F(FaultInjection, FailingAllocationsGiveErrors) {
  testing::ClearMemoryFailures();
  newCalls = 0, newFailAt = 0;
  fault_ = Fault::kNew;  // counts operator new without failing
  WriteRun();
  for (CDFstatus s : statuses_) ASSERT_GE(s, kLastWarningStatus);
  const long wrapperCount = testing::MemoryAllocationCount(), newCount = newCalls;
  EXPECT_GT(wrapperCount, 0);
  EXPECT_GT(newCount, 0);
  fault_ = Fault::kWrapper;
  for (long n = 1; n <= wrapperCount; ++n) {
    context_ = "wrapper allocation " + std::to_string(n) + " of " + std::to_string(wrapperCount);
    testing::FailMemoryNth(n);
    WriteRun();
    const bool fired = testing::MemoryAllocationCount() >= n;
    testing::ClearMemoryFailures();
    CheckAfterRun(fired);
    if (HasFailure()) return;
  }
  fault_ = Fault::kNew;
  for (long n = 1; n <= newCount; ++n) {
    context_ = "operator new " + std::to_string(n) + " of " + std::to_string(newCount);
    newCalls = 0, newFailAt = n;
    WriteRun();
    const bool fired = newCalls >= n;
    newFailAt = 0;
    CheckAfterRun(fired);
    if (HasFailure()) return;
  }
  RecordProperty("wrapper_allocations", static_cast<int>(wrapperCount));
  RecordProperty("operator_new_calls", static_cast<int>(newCount));
}

TEST_F(FaultInjection, ProcessDyingMidRunLeavesClosedFilesAndAnOpenableFile) {
  testing::ClearIoFailures();
  WriteRun();
  const long writes = testing::IoCallCount(testing::IoOp::kWrite);
  ASSERT_GT(writes, 0);
  for (long n = 1; n <= writes; ++n) {
    context_ = "death at write " + std::to_string(n) + " of " + std::to_string(writes);
    SCOPED_TRACE(context_);
    std::filesystem::remove(Path("w.cdf"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing::ClearIoFailures();
      testing::FailIoNth(testing::IoOp::kWrite, n, 1L << 40);
      WriteRun();
      _exit(0);  // no close, no exit handlers: what a killed process leaves
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child crashed";
    EXPECT_EQ(Bytes(Path("bystander.cdf")), bystander_);
    for (long validate : {0L, VALIDATE_MODE_ON}) {
      CDFsetValidate(validate);
      CDFid id = nullptr;
      const CDFstatus s = CallCDFlib(FN_OPEN, IT_CDF, Path("w").c_str(), &id, FN_END);
      EXPECT_NE(FindStatus(s), nullptr) << s;
      if (s >= kLastWarningStatus) {
        long n = 0;
        EXPECT_NE(FindStatus(CallCDFlib(FN_GET, IT_CDF_NUM_ATTRS, &n, FN_END)), nullptr);
        EXPECT_NE(FindStatus(CallCDFlib(FN_CLOSE, IT_CDF, FN_END)), nullptr);
      }
    }
    CDFsetValidate(0);
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(scratch_)) std::filesystem::remove(e.path(), ec);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace cdf::test
