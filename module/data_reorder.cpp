// Column reordering of row-major records, on worker threads for large reads
// (see data_reorder.h).
#include "data_reorder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "cdf.h"
#include "work_split.h"

namespace zemcdf {

ReorderSeam reorder_seam;

namespace {

constexpr int64_t kRecordsPerWorker = 20000;  // one more worker per this many records
constexpr int64_t kValuesPerWorker = 65536;   // and per this many values of one record

int64_t ceil_div(int64_t a, int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

int start_thread(pthread_t *thread, void *(*body)(void *), void *work) {
  if (reorder_seam.start) return reorder_seam.start(thread, body, work);
  return pthread_create(thread, nullptr, body, work);
}

void note_block(int64_t index, RecordBlock block, bool worker) {
  if (reorder_seam.on_block) reorder_seam.on_block(index, block, worker);
}

}  // namespace

std::vector<RecordBlock> reorder_blocks(int64_t records, int64_t record_values, int64_t cores) {
  std::vector<RecordBlock> blocks;
  if (records < 1) return blocks;
  // Every factor is at most `records` or V / 65536 before the minimum, so the
  // product is formed only after both are bounded by the core count.
  int64_t by_records = ceil_div(records, kRecordsPerWorker);
  int64_t by_values = std::max<int64_t>(1, record_values / kValuesPerWorker);
  int64_t limit = std::min(records, std::max<int64_t>(1, cores));
  int64_t threads = by_records >= limit || by_values >= limit ? limit : std::min(limit, by_records * by_values);
  if (threads < 2) return blocks;
  int64_t per = ceil_div(records, threads);
  for (int64_t k = 0; k < threads; ++k)
    blocks.push_back({k * per, std::min((k + 1) * per, records) - 1});
  return blocks;
}

int64_t reorder_cores() {
  if (reorder_seam.cores > 0) return reorder_seam.cores;
  // The CPUs the process may run on, not all the machine's: more workers than those
  // only take turns.
  return process_cpus();
}

bool reorder_records(const char *source, char *destination, int64_t records, int num_dims, const long *dim_sizes,
                     int64_t value_bytes) {
  int64_t values = 1;
  for (int i = 0; i < num_dims; ++i) values *= dim_sizes[i];
  ColumnWork whole{source, destination, 0, records - 1, num_dims, dim_sizes, values, value_bytes};
  std::vector<RecordBlock> blocks = reorder_blocks(records, values, reorder_cores());
  if (blocks.empty()) {
    note_block(0, {0, records - 1}, false);
    ConvertToColumn(&whole);
    return true;
  }
  size_t count = blocks.size();
  auto *threads = reorder_seam.fail_tables ? nullptr : new (std::nothrow) pthread_t[count];
  auto *works = reorder_seam.fail_tables ? nullptr : new (std::nothrow) ColumnWork[count];
  auto *started = reorder_seam.fail_tables ? nullptr : new (std::nothrow) bool[count];
  if (!threads || !works || !started) {
    delete[] threads;
    delete[] works;
    delete[] started;
    return false;
  }
  for (size_t k = 0; k < count; ++k) {
    works[k] = whole;
    works[k].first = blocks[k].first;
    works[k].last = blocks[k].last;
    started[k] = start_thread(&threads[k], ConvertToColumn, &works[k]) == 0;
    note_block(static_cast<int64_t>(k), blocks[k], started[k]);
    // A worker that did not start leaves its block to the calling thread.
    if (!started[k]) ConvertToColumn(&works[k]);
  }
  for (size_t k = 0; k < count; ++k)
    if (started[k]) pthread_join(threads[k], nullptr);
  delete[] threads;
  delete[] works;
  delete[] started;
  return true;
}

}  // namespace zemcdf

extern "C" void *ConvertToColumn(void *work) {
  const auto *w = static_cast<const zemcdf::ColumnWork *>(work);
  int64_t record_bytes = w->record_values * w->value_bytes;
  for (int64_t r = w->first; r <= w->last; ++r)
    ROWtoCOL(w->source + r * record_bytes, w->destination + r * record_bytes, static_cast<long>(w->num_dims),
             w->dim_sizes, static_cast<long>(w->value_bytes));
  return nullptr;
}
