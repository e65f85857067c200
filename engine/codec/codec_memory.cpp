// The codecs' allocator: the memory wrappers, counted, with a planned failure.
#include "engine/codec/codec_memory.h"

#include "core/memory.h"
#include "core/testing.h"

namespace cdf::codec {
namespace {

long g_live = 0;      // allocations not yet released
long g_failIn = 0;    // the allocation that fails counts down to 1; 0 none planned
long g_made = 0;      // allocations made

}  // namespace

void *Allocate(std::size_t bytes) {
  if (g_failIn > 0 && --g_failIn == 0) return nullptr;
  void *memory = cdf_AllocateMemory(bytes);
  if (memory != nullptr) {
    ++g_live;
    ++g_made;
  }
  return memory;
}

void Release(void *memory) {
  if (memory == nullptr) return;
  --g_live;
  cdf_FreeMemory(memory);
}

void *ZlibAllocate(void *, unsigned items, unsigned size) {
  std::size_t bytes = static_cast<std::size_t>(items) * size;  // both are 32-bit: no overflow
  return Allocate(bytes == 0 ? 1 : bytes);
}

void ZlibRelease(void *, void *memory) { Release(memory); }

}  // namespace cdf::codec

void cdf::testing::FailCodecMemoryNth(long nth) { codec::g_failIn = nth > 0 ? nth : 0; }

long cdf::testing::CodecLiveAllocationCount() { return codec::g_live; }

long cdf::testing::CodecAllocationCount() { return codec::g_made; }
