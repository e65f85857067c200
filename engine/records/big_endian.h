// Big-endian integers of 4 or 8 bytes, the form of every integer in an internal
// record whatever the file's data encoding.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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

// The same for a width known at compile time: one load or store and a byte swap on
// little-endian hosts, for codecs that move many words a record.
template <int W>
std::int64_t LoadBE(const unsigned char *p) {
  static_assert(W == 4 || W == 8);
  if constexpr (std::endian::native != std::endian::little) {
    return LoadBE(p, W);
  } else if constexpr (W == 8) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return static_cast<std::int64_t>(__builtin_bswap64(v));
  } else {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return static_cast<std::int32_t>(__builtin_bswap32(v));
  }
}
template <int W>
void StoreBE(unsigned char *p, std::int64_t value) {
  static_assert(W == 4 || W == 8);
  if constexpr (std::endian::native != std::endian::little) {
    StoreBE(p, W, value);
  } else if constexpr (W == 8) {
    const std::uint64_t v = __builtin_bswap64(static_cast<std::uint64_t>(value));
    std::memcpy(p, &v, 8);
  } else {
    const std::uint32_t v = __builtin_bswap32(static_cast<std::uint32_t>(value));
    std::memcpy(p, &v, 4);
  }
}

}  // namespace cdf::rec
