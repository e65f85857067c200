// The memory wrappers: the process heap, with null as the only failure signal.
#include "core/memory.h"

#include <cstdlib>

namespace {
// The size the tests make fail (0: none).
std::size_t failingSize = 0;
}  // namespace

void cdf::testing::FailAllocationsOf(std::size_t bytes) { failingSize = bytes; }

void *cdf_AllocateMemory(std::size_t size, MemoryFailCallback) {
  if (size == 0 || size == failingSize) return nullptr;
  return std::malloc(size);
}

void *CallocateMemory(std::size_t count, std::size_t size, MemoryFailCallback) {
  std::size_t bytes;
  // An overflowing count * size must not turn into a small block.
  if (__builtin_mul_overflow(count, size, &bytes) || bytes == 0) return nullptr;
  return std::calloc(count, size);
}

void *cdf_ReallocateMemory(void *memory, std::size_t size, MemoryFailCallback callback) {
  if (memory == nullptr || size == 0) {
    if (callback != nullptr) callback("Unable to reallocate memory buffer [2].");
    return nullptr;
  }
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
