// The memory wrappers: the process heap, with null as the only failure signal.
#include "core/memory.h"

#include <atomic>
#include <cstdlib>

#include "core/testing.h"

namespace {

// The size the tests make fail (0: none).
std::size_t failingSize = 0;

// The test seam's plan: allocations counted since the last clear, and the failing run
// [failFrom, failFrom + failCount) of them (failFrom 0: none fails).
std::atomic<long> allocations{0};
std::atomic<long> failFrom{0};
std::atomic<long> failCount{0};

// Counts one allocation; true when the plan makes it fail.
bool PlannedFailure() {
  const long n = allocations.fetch_add(1, std::memory_order_relaxed) + 1;
  const long from = failFrom.load(std::memory_order_relaxed);
  return from > 0 && n >= from && n < from + failCount.load(std::memory_order_relaxed);
}

}  // namespace

void cdf::testing::FailMemoryOfSize(std::size_t bytes) { failingSize = bytes; }

void *cdf_AllocateMemory(std::size_t size, MemoryFailCallback) {
  if (size == 0 || size == failingSize || PlannedFailure()) return nullptr;
  return std::malloc(size);
}

void *CallocateMemory(std::size_t count, std::size_t size, MemoryFailCallback) {
  std::size_t bytes;
  // An overflowing count * size must not turn into a small block.
  if (__builtin_mul_overflow(count, size, &bytes) || bytes == 0 || PlannedFailure()) return nullptr;
  return std::calloc(count, size);
}

void *cdf_ReallocateMemory(void *memory, std::size_t size, MemoryFailCallback callback) {
  if (memory == nullptr || size == 0) {
    if (callback != nullptr) callback("Unable to reallocate memory buffer [2].");
    return nullptr;
  }
  if (PlannedFailure()) return nullptr;
  return std::realloc(memory, size);
}

int cdf_FreeMemory(void *memory, MemoryFailCallback) {
  std::free(memory);
  return 1;
}

int cdf_FreeMemoryX(void *memory) {
  std::free(memory);
  return 1;
}

void ShowMemoryAllocCounts() {}

void cdf::testing::FailMemoryNth(long nth, long times) {
  allocations.store(0, std::memory_order_relaxed);
  failCount.store(times, std::memory_order_relaxed);
  failFrom.store(nth, std::memory_order_relaxed);
}

void cdf::testing::ClearMemoryFailures() {
  failFrom.store(0, std::memory_order_relaxed);
  failCount.store(0, std::memory_order_relaxed);
  allocations.store(0, std::memory_order_relaxed);
}

long cdf::testing::MemoryAllocationCount() { return allocations.load(std::memory_order_relaxed); }
