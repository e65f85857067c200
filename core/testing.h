// The test seams of the library, in one place: what tests (and the benchmarks that
// stand in for them) use to make an I/O call or an allocation fail, to shrink a
// limit, to force a rarely taken path, or to put the process-wide state back to its
// start. Nothing in the library calls them; each is defined beside the state it
// reaches, and that file includes this header so the two cannot drift apart.
//
// Naming: everything is in cdf::testing. A seam that plans or changes something is
// named by what it does to what (FailIoNth, SetPageBudget, ResetDispatcherState); one
// that reads or hands out state is named by what it returns (IoCallCount,
// DispatchTable).
//
// The header sits in core/ because the memory wrappers' seam is defined there, and a
// core file may not include an engine header; it names the engine's dispatch table
// by a declaration only, so it depends on no layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cdf {

struct HandlerTable;           // engine/ops/dispatch/cdflib.h
enum class TransposeKernels;  // core/transpose.h

namespace testing {

// ---- File I/O (engine/stream/file_io.cpp): every call through the I/O seam ----

// The calls the I/O seam counts and can make fail, one plan each (kCreate:
// IoMakeReplacement; kOwn: IoGiveOwnerAndMode).
enum class IoOp { kRead = 0, kWrite = 1, kSeek = 2, kFlush = 3, kRename = 4, kSync = 5, kCreate = 6, kOwn = 7 };

// From now, the nth call (1 = the next one) of op fails, and so do the times - 1
// calls after it. Replaces an earlier plan for op.
void FailIoNth(IoOp op, long nth, long times = 1);
// Removes every planned failure and resets the call counts.
void ClearIoFailures();
// Calls of op since the last ClearIoFailures.
long IoCallCount(IoOp op);

// ---- Memory wrappers (core/memory.cpp): cdf_AllocateMemory and its kin ----

// From now, the nth allocation through the wrappers (1 = the next one) fails, and so
// do the times - 1 allocations after it. Replaces an earlier plan.
void FailMemoryNth(long nth, long times = 1);
// Removes the planned failures and resets the count.
void ClearMemoryFailures();
// Allocations through the wrappers since the last ClearMemoryFailures.
long MemoryAllocationCount();
// Makes every cdf_AllocateMemory of exactly `bytes` bytes fail, as an exhausted heap
// would (0: none fails).
void FailMemoryOfSize(std::size_t bytes);

// ---- Codec working memory (engine/codec/codec_memory.cpp) ----

// From now, the nth codec allocation (1 = the next one) fails; 0 removes the plan.
void FailCodecMemoryNth(long nth);
// Codec allocations made and not yet released.
long CodecLiveAllocationCount();
// Codec allocations made since the process started.
long CodecAllocationCount();

// ---- Reordering (core/transpose.cpp) ----

// Limits the tile kernels of ROWtoCOL and COLtoROW, for every thread, to the given
// instruction set and those below it; returns the set then in use, the best the
// processor runs within the limit. kBest lifts the limit.
TransposeKernels LimitTransposeKernels(TransposeKernels most);

// ---- Paged file (engine/stream/paged_file.cpp) ----

// Sets the pages all streams together may hold (pages > 0), or restores the budget
// derived from physical memory (pages <= 0).
void SetPageBudget(std::int64_t pages);

// ---- Put items (engine/ops/put/put_var_defs.cpp) ----

// Makes the initial-records item write its pads as if the pad buffer held only what
// `shape` says (1 every record, 2 one record, 3 one value); 0 restores the buffer's
// own shape. A buffer of every record also serves as one of a record or of a value.
void ForceInitialRecordsPadShape(std::int32_t shape);

// ---- Dispatcher (engine/ops/dispatch/): state otherwise set once per process ----

// Brings the backward-compatibility switches back to their start: off, no explicit
// choice.
void ResetBackwardSwitches();
// Brings CDFlib's process-wide state back to its start: no CDF current, no status
// selected, CDF_FILEBACKWARD not yet read, the default handlers, switches reset.
void ResetDispatcherState();
// The table CDFlib dispatches through; tests replace slots, and ResetDispatcherState
// (or DefaultDispatchTable) puts the library's handlers back.
HandlerTable &DispatchTable();

}  // namespace testing
}  // namespace cdf
