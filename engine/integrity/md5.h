// MD5 message digest (RFC 1321): the state and the four routines the checksum code uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cdf {

// Bytes of one MD5 input block and of the digest.
constexpr std::size_t kMd5BlockBytes = 64;
constexpr std::size_t kMd5DigestBytes = 16;

// The running state of one digest computation.
struct MD5Context {
  std::uint32_t state[4];              // the chaining words A, B, C, D
  std::uint32_t count[2];              // bits taken in, low word first (64 bits in all)
  unsigned char buffer[kMd5BlockBytes];  // input not yet forming a whole block
};

// Starts a computation: the initial chaining words, a bit count of 0.
void MD5Init(MD5Context *context);
// Takes in length more bytes.
void MD5Update(MD5Context *context, const unsigned char *input, std::size_t length);
// Runs the compression function over one 64-byte block.
void MD5Transform(std::uint32_t state[4], const unsigned char block[kMd5BlockBytes]);
// Pads, writes the 16-byte digest and fills the whole state with zero bytes.
void MD5FinalZ(unsigned char digest[kMd5DigestBytes], MD5Context *context);

}  // namespace cdf
