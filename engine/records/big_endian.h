// Big-endian integers of 4 or 8 bytes, the form of every integer in an internal
// record whatever the file's data encoding.
#pragma once

#include <cstdint>

namespace cdf::rec {

// Decodes `width` (4 or 8) bytes, most significant first; 4-byte values sign-extend.
inline std::int64_t LoadBE(const unsigned char *p, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
  if (width == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

// Encodes the low `width` (4 or 8) bytes of value, most significant first.
inline void StoreBE(unsigned char *p, int width, std::int64_t value) {
  std::uint64_t v = static_cast<std::uint64_t>(value);
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<unsigned char>(v & 0xff);
    v >>= 8;
  }
}

}  // namespace cdf::rec
