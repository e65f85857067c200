// Chunked element work on worker threads (see work_split.h).
#include "work_split.h"

#include <pthread.h>
#include <cerrno>
#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "spine.h"
#include "time_support.h"

namespace zemcdf {

namespace {

int fail_thread_start = 0;   // the n-th start from now fails (negative: every start)
int forced_cores = 0;        // 0: the real count
SplitRecord last_split = {};

// One thread's share: chunks [first, last) of the split.
struct ThreadShare {
  ChunkFunction work;
  void *context;
  int64_t n, chunks, chunk_size;
  int64_t first, last;
};

// The last chunk ends at n, so it also takes the elements left over by the rounded-down chunk
// size.
void run_share(const ThreadShare &s) {
  for (int64_t k = s.first; k < s.last; ++k) {
    const int64_t begin = k * s.chunk_size;
    const int64_t end = k == s.chunks - 1 ? s.n : begin + s.chunk_size;
    s.work(s.context, begin, end);
  }
}

void *thread_main(void *arg) {
  run_share(*static_cast<const ThreadShare *>(arg));
  return nullptr;
}

int start_thread(pthread_t *thread, ThreadShare *share) {
  if (fail_thread_start < 0) return EAGAIN;
  // The counter falls with each attempt: a value of 2 lets one start through, fails the next, and
  // then rests at 0.
  if (fail_thread_start > 0 && --fail_thread_start == 0) return EAGAIN;
  return pthread_create(thread, nullptr, thread_main, share);
}

}  // namespace

int usable_cores() {
  if (forced_cores > 0) return forced_cores;
  return process_cpus();
}

int process_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts only CPUs this process may run on. The online count is the fallback,
  // and 1 the last resort.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

void run_in_chunks(int64_t n, ChunkFunction work, void *context) {
  last_split = {};
  if (n <= 0) return;
  const int64_t chunks = (n + kChunkElements - 1) / kChunkElements;
  // If kChunkElements were 100, n = 299 would give 3 chunks of 99, 99 and 101, so the last can
  // exceed that limit.
  const int64_t chunk_size = n / chunks;
  last_split.chunks = chunks;
  last_split.first_chunk = chunks > 1 ? chunk_size : n;
  last_split.last_chunk = n - (chunks - 1) * chunk_size;
  if (chunks < 2) {
    work(context, 0, n);
    return;
  }
  const int64_t threads = std::min<int64_t>(chunks, usable_cores());
  auto shares = work_buffer<ThreadShare>(threads);
  auto handles = work_buffer<pthread_t>(threads);
  auto started = work_buffer<bool>(threads);
  for (int64_t t = 0; t < threads; ++t) {
    // Shares meet without gaps: 7 chunks on 3 threads split as 0-2, 2-4 and 4-7, with the end
    // excluded.
    shares[t] = {work, context, n, chunks, chunk_size, t * chunks / threads, (t + 1) * chunks / threads};
    started[t] = start_thread(&handles[t], &shares[t]) == 0;
    if (started[t]) ++last_split.threads;
  }
  for (int64_t t = 0; t < threads; ++t) {
    // The caller runs the shares whose thread did not start, so every chunk is still done.
    if (started[t]) continue;
    run_share(shares[t]);
    last_split.caller_chunks += shares[t].last - shares[t].first;
  }
  // Threads read their share through a pointer into shares, so they must finish before the buffers
  // are released.
  for (int64_t t = 0; t < threads; ++t)
    if (started[t]) pthread_join(handles[t], nullptr);
}

}  // namespace zemcdf

extern "C" {
void ZEMCDF_TestFailThreadStart(int n) { zemcdf::fail_thread_start = n; }
void ZEMCDF_TestSetUsableCores(int cores) { zemcdf::forced_cores = cores > 0 ? cores : 0; }
void ZEMCDF_TestLastSplit(zemcdf::SplitRecord *out) {
  if (out) *out = zemcdf::last_split;
}
}
