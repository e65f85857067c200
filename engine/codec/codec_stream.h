// Byte ranges of paged files as the codecs see them: a bounded source read in chunks
// and a bounded destination written in chunks, over either offset family. Each side
// keeps its own position and seeks before every transfer, so both may be the same
// stream as long as their ranges do not overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/stream/paged_file.h"

namespace cdf::codec {

// The current family: 64-bit offsets and sizes.
struct CurrentFamily {
  // No byte of a range may lie at or beyond this offset.
  static constexpr std::int64_t kMaxEnd = std::numeric_limits<std::int64_t>::max();
  static bool Seek(PagedFile *f, std::int64_t at) { return V_seek64(f, at, 0) == 0; }
  static std::size_t Read(void *b, std::size_t n, PagedFile *f) { return V_read64(b, 1, n, f); }
  static std::size_t Write(const void *b, std::size_t n, PagedFile *f) {
    return V_write64(b, 1, n, f);
  }
};

// The legacy family: offsets and sizes are 32-bit, so nothing reaches past 2^31 - 1.
struct LegacyFamily {
  static constexpr std::int64_t kMaxEnd = std::numeric_limits<std::int32_t>::max();
  static bool Seek(PagedFile *f, std::int64_t at) { return V_seek(f, at, 0) == 0; }
  static std::size_t Read(void *b, std::size_t n, PagedFile *f) { return V_read(b, 1, n, f); }
  static std::size_t Write(const void *b, std::size_t n, PagedFile *f) {
    return V_write(b, 1, n, f);
  }
};

// True when offset and size describe a range the family can address.
template <class Fam>
bool RangeValid(std::int64_t offset, std::int64_t size) {
  return offset >= 0 && size >= 0 && size <= Fam::kMaxEnd - offset;
}

// size bytes at offset of a stream, handed out a chunk at a time.
template <class Fam>
class Source {
 public:
  Source(PagedFile *file, std::int64_t offset, std::int64_t size, unsigned char *buffer,
         std::size_t capacity)
      : file_(file), at_(offset), left_(size), buffer_(buffer), capacity_(capacity),
        valid_(RangeValid<Fam>(offset, size)) {}

  // Positions the stream at the range; false when it cannot be addressed or sought.
  bool Open() { return valid_ && Fam::Seek(file_, at_); }

  // Unconsumed bytes of the current chunk: [cur, end).
  const unsigned char *cur = nullptr;
  const unsigned char *end = nullptr;

  // Reads the next chunk; false when the range is used up or the stream gave nothing.
  bool Refill() {
    if (left_ <= 0) return false;
    std::size_t want = left_ < static_cast<std::int64_t>(capacity_)
                           ? static_cast<std::size_t>(left_) : capacity_;
    std::size_t got = Fam::Seek(file_, at_) ? Fam::Read(buffer_, want, file_) : 0;
    if (got < want) {
      short_ = true;
      left_ = 0;
    } else {
      left_ -= static_cast<std::int64_t>(got);
    }
    at_ += static_cast<std::int64_t>(got);
    cur = buffer_;
    end = buffer_ + got;
    return got > 0;
  }

  // The next byte, or -1 when none is left.
  int Getc() {
    if (cur == end && !Refill()) return -1;
    return *cur++;
  }

  // True once a read delivered less than the range holds (a failure or end of file).
  bool ShortRead() const { return short_; }
  // Bytes of the range not yet read into a chunk.
  std::int64_t Left() const { return left_; }

 private:
  PagedFile *file_;
  std::int64_t at_;     // stream offset of the next chunk
  std::int64_t left_;   // bytes of the range not yet read
  unsigned char *buffer_;
  std::size_t capacity_;
  bool valid_;
  bool short_ = false;
};

// A destination range that accepts at most `limit` bytes, buffered.
template <class Fam>
class Sink {
 public:
  Sink(PagedFile *file, std::int64_t offset, std::int64_t limit, unsigned char *buffer,
       std::size_t capacity)
      : file_(file), at_(offset), buffer_(buffer), capacity_(capacity),
        valid_(RangeValid<Fam>(offset, 0)) {
    limit_ = valid_ && limit > Fam::kMaxEnd - offset ? Fam::kMaxEnd - offset : limit;
  }

  // Positions the stream; false when the offset cannot be addressed or sought.
  bool Open() { return valid_ && limit_ >= 0 && Fam::Seek(file_, at_); }

  // Appends one byte; false when the limit is reached or a write failed.
  bool Put(unsigned char c) {
    if (fill_ == capacity_ && !Flush()) return false;
    if (accepted_ == limit_) return Refuse();
    buffer_[fill_++] = c;
    ++accepted_;
    return true;
  }

  // Appends n bytes of data, or n copies of `value` when data is null; false as Put.
  bool Append(const unsigned char *data, std::size_t n, unsigned char value = 0) {
    if (static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(limit_ - accepted_)) {
      return Refuse();
    }
    while (n > 0) {
      if (fill_ == capacity_ && !Flush()) return false;
      std::size_t piece = capacity_ - fill_ < n ? capacity_ - fill_ : n;
      if (data != nullptr) {
        std::memcpy(buffer_ + fill_, data, piece);
        data += piece;
      } else {
        std::memset(buffer_ + fill_, value, piece);
      }
      fill_ += piece;
      accepted_ += static_cast<std::int64_t>(piece);
      n -= piece;
    }
    return true;
  }

  // Writes the buffered bytes; false when the write fails.
  bool Flush() {
    if (failed_) return false;
    if (fill_ == 0) return true;
    if (!Fam::Seek(file_, at_) || Fam::Write(buffer_, fill_, file_) != fill_) {
      failed_ = true;
      return false;
    }
    at_ += static_cast<std::int64_t>(fill_);
    fill_ = 0;
    return true;
  }

  // Free buffer space for a producer that writes in place: at least one byte, null
  // when a write of the full buffer failed. Commit then accepts what was produced.
  unsigned char *Room(std::size_t *n) {
    if (fill_ == capacity_ && !Flush()) return nullptr;
    *n = capacity_ - fill_;
    return buffer_ + fill_;
  }
  // Free buffer space of at least `want` bytes (want at most the capacity), writing
  // out the buffered bytes first when there is less; null when that write fails.
  unsigned char *Reserve(std::size_t want, std::size_t *n) {
    if (capacity_ - fill_ < want && !Flush()) return nullptr;
    *n = capacity_ - fill_;
    return buffer_ + fill_;
  }
  // Accepts n bytes produced at Room() or Reserve(); false when they pass the limit.
  bool Commit(std::size_t n) {
    if (static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(limit_ - accepted_)) {
      return Refuse();
    }
    fill_ += n;
    accepted_ += static_cast<std::int64_t>(n);
    return true;
  }
  // Bytes the limit still allows.
  std::int64_t Remaining() const { return limit_ - accepted_; }

  // Bytes accepted so far.
  std::int64_t Accepted() const { return accepted_; }
  // True when a write to the stream failed.
  bool Failed() const { return failed_; }

 private:
  // A byte beyond the limit was offered.
  static bool Refuse() { return false; }

  PagedFile *file_;
  std::int64_t at_;          // stream offset of the buffer's first byte
  std::int64_t limit_ = 0;   // most bytes accepted
  std::int64_t accepted_ = 0;
  unsigned char *buffer_;
  std::size_t capacity_;
  std::size_t fill_ = 0;     // buffered bytes
  bool valid_;
  bool failed_ = false;
};

}  // namespace cdf::codec
