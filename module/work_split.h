// work_split.h - element ranges split into chunks of at most 100,000 elements and
// run on worker threads (at most one per usable core), for the element-wise time
// routines. The work function runs on worker threads: it must not call the host,
// raise a message or touch the module's or the library's state.
#pragma once

#include <cstdint>

namespace zemcdf {

// The work on elements [begin, end) of one chunk.
using ChunkFunction = void (*)(void *context, int64_t begin, int64_t end);

// Elements per chunk at most: the number of chunks is ceil(n / kChunkElements).
constexpr int64_t kChunkElements = 100000;

// Runs `work` over [0, n): with fewer than two chunks on the calling thread; else
// chunk k covers [k * c, (k + 1) * c) with c = n / chunks (the last one runs to n),
// and the chunks are shared in consecutive groups among min(chunks, usable cores)
// threads. A group whose thread cannot be started runs on the calling thread. Every
// thread is joined before this returns. Stops with MALLOC_ERROR (before any thread
// starts) when the thread records cannot be allocated.
void run_in_chunks(int64_t n, ChunkFunction work, void *context);

// Cores this process may run on (at least 1).
int usable_cores();

// The CPUs this process may run on (its affinity mask), else the online processors.
int process_cpus();

// What the last run_in_chunks did, for tests.
struct SplitRecord {
  int64_t chunks;          // chunks the range was cut into (0 or 1: the calling thread only)
  int64_t threads;         // worker threads started
  int64_t first_chunk;     // elements of the first chunk
  int64_t last_chunk;      // elements of the last chunk
  int64_t caller_chunks;   // chunks the calling thread ran because a thread did not start
};

}  // namespace zemcdf

extern "C" {
// Test seams of the module (exported, never used by the routines themselves).
// The n-th thread start from now (1 = the next) fails; 0 clears. A negative n makes
// every start fail until cleared.
__attribute__((visibility("default"))) void ZEMCDF_TestFailThreadStart(int n);
// Pretends the process may use `cores` cores (0: the real count).
__attribute__((visibility("default"))) void ZEMCDF_TestSetUsableCores(int cores);
// The record of the last split.
__attribute__((visibility("default"))) void ZEMCDF_TestLastSplit(zemcdf::SplitRecord *out);
}
