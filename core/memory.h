// The memory wrappers through which every layer of the library allocates and frees.
//
// Allocation failures show only as a null result; callers report BAD_MALLOC. The
// optional callback receives a message text; the library itself always passes none.
// The test seam (core/testing.h) can make chosen allocations fail.
#pragma once

#include <cstddef>

// Called with a message when a wrapper that reports failures fails; what it returns is
// handed back by the wrappers that document so.
using MemoryFailCallback = void *(*)(const char *message);

// New uninitialised memory; null for size 0 or when the heap is exhausted.
void *cdf_AllocateMemory(std::size_t size, MemoryFailCallback callback = nullptr);
// count * size zeroed bytes; null when the product is 0, overflows, or the heap is
// exhausted.
void *CallocateMemory(std::size_t count, std::size_t size, MemoryFailCallback callback = nullptr);
// memory resized, contents kept; null (memory left valid) on failure. With memory null or
// size 0 calls the callback with "Unable to reallocate memory buffer [2]." and returns
// null, leaving memory as it was.
void *cdf_ReallocateMemory(void *memory, std::size_t size, MemoryFailCallback callback = nullptr);
// Frees memory when present; returns 1.
int cdf_FreeMemory(void *memory, MemoryFailCallback callback = nullptr);
// Frees memory when present; returns 1.
int cdf_FreeMemoryX(void *memory);
// Kept for callers of the allocation counters; does nothing.
void ShowMemoryAllocCounts();
