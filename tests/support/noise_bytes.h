// Bytes that deflate cannot shrink, for tests of blocks stored plain.
#pragma once

#include <cstdint>
#include <vector>

namespace cdf::test {

// 256 bytes that deflate cannot shrink (gzip gives 279 bytes, Python zlib): xorshift32
// from 2463534242, the low byte of each step.
inline std::vector<unsigned char> Noise() {
  std::vector<unsigned char> out;
  std::uint32_t x = 2463534242u;
  for (int i = 0; i < 256; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out.push_back(static_cast<unsigned char>(x & 255));
  }
  return out;
}

}  // namespace cdf::test
