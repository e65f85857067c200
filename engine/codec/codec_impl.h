// The codecs written once over the offset family (CurrentFamily or LegacyFamily of
// codec_stream.h), and what they share: the job descriptions, the chunk size and the
// bit streams of the Huffman codecs. Every codec .cpp instantiates its pair for both
// families; the named entry points of codecs.h and the dispatchers call these.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/codec/codec_stream.h"

namespace cdf::codec {

// A byte range to compress into another stream.
struct CompressJob {
  PagedFile *src;
  std::int64_t srcOffset;
  std::int64_t srcSize;
  CDFstatus readFail;
  PagedFile *dst;
  std::int64_t dstOffset;
  CDFstatus writeFail;
};

// A compressed byte range to expand into exactly expectedSize bytes of another stream.
struct ExpandJob {
  PagedFile *src;
  std::int64_t srcOffset;
  std::int64_t compressedSize;
  CDFstatus readFail;
  PagedFile *dst;
  std::int64_t dstOffset;
  std::int64_t expectedSize;
  CDFstatus writeFail;
};

// Chunk of the run-length and Huffman codecs' reads and writes.
constexpr std::size_t kChunkBytes = 65536;

template <class Fam> CDFstatus RleCompress(const CompressJob &job, std::int64_t *size);
template <class Fam> CDFstatus RleExpand(const ExpandJob &job);
template <class Fam> CDFstatus HuffCompress(const CompressJob &job, std::int64_t *size);
template <class Fam> CDFstatus HuffExpand(const ExpandJob &job);
template <class Fam> CDFstatus AhuffCompress(const CompressJob &job, std::int64_t *size);
template <class Fam> CDFstatus AhuffExpand(const ExpandJob &job);
template <class Fam> CDFstatus GzipCompress(const CompressJob &job, std::int32_t level,
                                            std::int64_t *size);
template <class Fam> CDFstatus GzipExpand(const ExpandJob &job);

// Bits written most significant first into a sink, the last byte padded with 0 bits.
template <class Fam>
class BitWriter {
 public:
  explicit BitWriter(Sink<Fam> *out) : out_(out) {}
  // Appends the low `length` bits of code (length at most 32), highest first.
  bool Put(std::uint32_t code, int length) {
    acc_ = (acc_ << length) | (code & ((std::uint64_t{1} << length) - 1));
    bits_ += length;
    while (bits_ >= 8) {
      bits_ -= 8;
      if (!out_->Put(static_cast<unsigned char>(acc_ >> bits_))) return false;
    }
    acc_ &= (std::uint64_t{1} << bits_) - 1;
    return true;
  }
  // Writes a partly filled last byte (EndOutputBitFile).
  bool End() {
    if (bits_ == 0) return true;
    bool ok = out_->Put(static_cast<unsigned char>(acc_ << (8 - bits_)));
    bits_ = 0;
    acc_ = 0;
    return ok;
  }

 private:
  Sink<Fam> *out_;
  std::uint64_t acc_ = 0;  // pending bits, the oldest highest
  int bits_ = 0;           // pending bit count, below 8 between calls
};

// Bits read most significant first from a source.
template <class Fam>
class BitReader {
 public:
  explicit BitReader(Source<Fam> *in) : in_(in) {}
  // The next bit (0 or 1), or -1 when the input is used up.
  int Bit() {
    if (mask_ == 0x80) {
      int c = in_->Getc();
      if (c < 0) return -1;
      rack_ = static_cast<unsigned>(c);
    }
    int bit = (rack_ & mask_) != 0 ? 1 : 0;
    mask_ >>= 1;
    if (mask_ == 0) mask_ = 0x80;
    return bit;
  }

 private:
  Source<Fam> *in_;
  unsigned mask_ = 0x80;
  unsigned rack_ = 0;
};

// The legacy entries' out size: the sink keeps every legacy range below 2^31, so the
// size always fits.
inline void NarrowSize(CDFstatus status, std::int64_t size, std::int32_t *out) {
  if (status == CDF_OK && out != nullptr) *out = static_cast<std::int32_t>(size);
}

}  // namespace cdf::codec
