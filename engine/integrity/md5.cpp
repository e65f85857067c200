/*
 * Computes the MD5 digest of a byte stream handed over in pieces of whatever size. MD5Init sets
 * the starting state, MD5Update counts the bits and passes each full 64-byte block to
 * MD5Transform, and MD5FinalZ pads the message and writes out the 16 digest bytes. They share the
 * context: four chaining words, a bit count and a buffer for a partial block. The calls must come
 * in that order, and a context needs MD5Init again after MD5FinalZ.
 */
#include "engine/integrity/md5.h"

#include <cstring>

namespace cdf {
namespace {

// The initial chaining words.
constexpr std::uint32_t kInitA = 0x67452301u, kInitB = 0xefcdab89u, kInitC = 0x98badcfeu,
                        kInitD = 0x10325476u;

// Bytes of the length field that ends the padding.
constexpr std::size_t kLengthBytes = 8;
// Where the padding must end so that the length field completes a block.
constexpr std::size_t kPadTarget = kMd5BlockBytes - kLengthBytes;

// n must lie in 1 to 31, since n = 0 would shift a 32-bit value by 32, which is undefined. The
// steps below use 4 to 23.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Word i of a block, little-endian whatever the host's order.
inline std::uint32_t LoadLe32(const unsigned char *p) {
  // Each byte is widened to unsigned before its shift; left as a promoted int, a top byte of 0x80
  // or more would be shifted into the sign bit. Reading byte by byte also lets the block start at
  // an unaligned address.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void StoreLe32(unsigned char *p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The four auxiliary functions and their steps; t is the sine-derived constant.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// A bitwise choice without a NOT: where z has a 1 bit the result takes x, elsewhere y. MD5_F does
// the same with x choosing between y and z.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements and uses a and b more than once, so pass plain variables and don't
// make it the body of an unbraced if or loop.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  (a) += f((b), (c), (d)) + (x) + (t);   \
  (a) = Rotl((a), (s)) + (b)

}  // namespace

void MD5Init(MD5Context *context) {
  context->state[0] = kInitA;
  context->state[1] = kInitB;
  context->state[2] = kInitC;
  context->state[3] = kInitD;
  context->count[0] = context->count[1] = 0;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

// Mixes one block into state over 64 steps. It neither counts bytes nor touches the buffer;
// MD5Update does both.
void MD5Transform(std::uint32_t state[4], const unsigned char block[kMd5BlockBytes]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLe32(block + 4 * i);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  // Round 1.
  MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
  // The four variables shift one place per step, so each step updates the next word without moving
  // values; after four steps the roles are back where they began.
  MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

  // Round 2.
  MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562u, 5);
  // This round takes word (1 + 5i) mod 16 at step i: 1, 6, 11, 0 and so on. Round 3 uses (5 + 3i)
  // mod 16 and round 4 uses 7i mod 16, so each round reads every word once.
  MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340u, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51u, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105du, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453u, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681u, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6u, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6u, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87u, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14edu, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905u, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9u, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8au, 20);

  // Round 3.
  MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

  // Round 4.
  MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

  // The block's result is added to the old state, not stored over it, which chains each block to
  // those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void MD5Update(MD5Context *context, const unsigned char *input, std::size_t length) {
  // Bytes already waiting in the block buffer.
  std::size_t index = (context->count[0] >> 3) & (kMd5BlockBytes - 1);

  // The bit count is two 32-bit words; the carry out of the low word goes into the high one.
  const std::uint64_t bits = static_cast<std::uint64_t>(length) << 3;
  const std::uint32_t low = context->count[0];
  context->count[0] = low + static_cast<std::uint32_t>(bits);
  // An unsigned sum smaller than its old value has wrapped: 0xfffffff8 plus 16 bits gives 8, so
  // one is carried.
  if (context->count[0] < low) ++context->count[1];
  context->count[1] += static_cast<std::uint32_t>(bits >> 32);

  std::size_t used = 0;
  if (index != 0) {
    const std::size_t room = kMd5BlockBytes - index;
    // The input doesn't complete the waiting block, so it is only appended; the count already
    // includes it.
    if (length < room) {
      std::memcpy(context->buffer + index, input, length);
      return;
    }
    std::memcpy(context->buffer + index, input, room);
    MD5Transform(context->state, context->buffer);
    used = room;
  }
  // Whole blocks straight from the input.
  for (; used + kMd5BlockBytes <= length; used += kMd5BlockBytes)
    MD5Transform(context->state, input + used);
  // Fewer than 64 bytes remain, kept at the buffer's start for the next call. With 10 bytes
  // waiting and 150 arriving, 54 fill the buffer, 64 go straight through and 32 are left, matching
  // 160 mod 64.
  std::memcpy(context->buffer, input + used, length - used);
}

void MD5FinalZ(unsigned char digest[kMd5DigestBytes], MD5Context *context) {
  unsigned char lengthField[kLengthBytes];
  // The length is saved before padding because the MD5Update calls below advance count, and the
  // field must hold the message's own bit length.
  StoreLe32(lengthField, context->count[0]);
  StoreLe32(lengthField + 4, context->count[1]);

  // One 0x80 byte, then zeros up to 56 bytes into a block, then the bit length.
  static const unsigned char kPadding[kMd5BlockBytes] = {0x80};
  const std::size_t index = (context->count[0] >> 3) & (kMd5BlockBytes - 1);
  // Padding runs from 1 to 64 bytes, so kPadding is long enough. With index 55 one byte reaches
  // 56; with index 56 the length no longer fits after the 0x80 byte, so 64 bytes carry it into the
  // next block.
  const std::size_t padBytes =
      index < kPadTarget ? kPadTarget - index : kMd5BlockBytes + kPadTarget - index;
  MD5Update(context, kPadding, padBytes);
  // These 8 bytes complete a block, so MD5Update transforms it at once and state is final when the
  // digest is stored.
  MD5Update(context, lengthField, kLengthBytes);

  for (int i = 0; i < 4; ++i) StoreLe32(digest + 4 * i, context->state[i]);
  std::memset(context, 0, sizeof *context);
}

}  // namespace cdf
