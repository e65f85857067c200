// The working memory of the codecs: every buffer and table a codec holds comes from
// here, so that tests can make the nth allocation fail and see that none is left
// (core/testing.h).
#pragma once

#include <cstddef>

namespace cdf::codec {

// Bytes of memory; null when the heap is exhausted or a planned failure is due.
void *Allocate(std::size_t bytes);
// Releases memory from Allocate; null is ignored.
void Release(void *memory);

// zlib's allocator hooks, served by Allocate and Release.
void *ZlibAllocate(void *opaque, unsigned items, unsigned size);
void ZlibRelease(void *opaque, void *memory);

// Owns one allocation for the length of a codec call.
class Buffer {
 public:
  explicit Buffer(std::size_t bytes) : data_(static_cast<unsigned char *>(Allocate(bytes))) {}
  ~Buffer() { Release(data_); }
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  unsigned char *get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  unsigned char *data_;
};

}  // namespace cdf::codec
