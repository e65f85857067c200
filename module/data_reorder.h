// data_reorder.h - reordering the records of a row-major read into column order,
// split over worker threads for large reads. Each worker is given a contiguous
// block of records of one source and one destination buffer; workers call nothing
// of the host and touch no module state.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <vector>

namespace zemcdf {

// One worker's work block: eight 64-bit words in this order.
struct ColumnWork {
  const char *source;         // the records as read (last dimension fastest)
  char *destination;          // the reordered records (first dimension fastest)
  int64_t first;              // first record of the block
  int64_t last;               // last record, inclusive (below first: nothing)
  int64_t num_dims;           // n
  const long *dim_sizes;      // the n sizes, file order
  int64_t record_values;      // values in one record (the product of the sizes)
  int64_t value_bytes;        // bytes of one value
};
static_assert(sizeof(ColumnWork) == 64);

// A block of records: first to last inclusive (last below first: no records).
struct RecordBlock {
  int64_t first, last;
};

// The worker blocks for R records of V values on a machine of `cores` cores:
// none when the calling thread does the work alone, else T contiguous blocks of
// P = ceil(R / T) records, T = min(R, ceil(R / 20000) x max(1, V / 65536), cores).
std::vector<RecordBlock> reorder_blocks(int64_t records, int64_t record_values, int64_t cores);

// The online cores of this machine (at least 1), or the test override.
int64_t reorder_cores();

// Reorders `records` records from source into destination (distinct buffers of
// records x V x value_bytes bytes). A worker that cannot be started has its block
// reordered on the calling thread. False only when the thread tables cannot be
// allocated; the destination is then incomplete.
bool reorder_records(const char *source, char *destination, int64_t records, int num_dims, const long *dim_sizes,
                     int64_t value_bytes);

// Test seam: a core count used instead of the machine's (0: the machine's), the
// start of a worker (pthread_create by default; a test may make it fail), a
// report of each block as it is handed out (on the calling thread; `worker` false
// when the calling thread converts it) and a failed allocation of the tables.
struct ReorderSeam {
  int64_t cores = 0;
  int (*start)(pthread_t *thread, void *(*body)(void *), void *work) = nullptr;
  void (*on_block)(int64_t index, RecordBlock block, bool worker) = nullptr;
  bool fail_tables = false;
};
extern ReorderSeam reorder_seam;

}  // namespace zemcdf

extern "C" {
// The worker body: reorders its block's records; returns 0.
void *ConvertToColumn(void *work);
}
