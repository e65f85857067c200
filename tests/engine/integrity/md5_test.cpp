// MD5 against digests computed outside this library.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/integrity/md5.h"

namespace {

using cdf::MD5Context;

// The test pattern: byte i = (i * 131 + (i >> 8) * 7) mod 256.
unsigned char PatternByte(std::uint64_t i) {
  return static_cast<unsigned char>(i * 131 + (i >> 8) * 7);
}

std::vector<unsigned char> Pattern(std::size_t n, std::uint64_t from = 0) {
  std::vector<unsigned char> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = PatternByte(from + i);
  return bytes;
}

std::string Hex(const unsigned char digest[cdf::kMd5DigestBytes]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < cdf::kMd5DigestBytes; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

std::string DigestOf(const unsigned char *data, std::size_t n) {
  MD5Context context;
  cdf::MD5Init(&context);
  cdf::MD5Update(&context, data, n);
  unsigned char digest[cdf::kMd5DigestBytes];
  cdf::MD5FinalZ(digest, &context);
  return Hex(digest);
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Digests of the pattern's first n bytes, from /usr/bin/python3 hashlib.md5 and
// confirmed with md5sum on the same bytes written to a file.
struct PatternCase {
  std::size_t length;
  const char *md5;
};
const PatternCase kPatternCases[] = {
    {0, "d41d8cd98f00b204e9800998ecf8427e"},
    {1, "93b885adfe0da089cdf634904fd59f71"},
    {55, "94547360afd92a27850d16e32d14c445"},
    {56, "d8b26c30e907ae405b581a02e8a976e1"},
    {57, "1f4f895665598d0b5d19cb3bffa6f1f0"},
    {63, "95ed95025fc61e86816e873b2a15614b"},
    {64, "543faeacda37eef7bf1d36b5b1e602c3"},
    {65, "30b3b7bb110de0c3f8f5054f841bf029"},
    {kMiB - 1, "0dc9eeaa3e10c7dd36842f4de4f3bb70"},
    {kMiB, "9e2e6386d579fd1b250372051281a154"},
    {kMiB + 1, "0f796f30925bcc33334df445b4852f25"},
};

TEST(Md5, PatternLengthsMatchHashlib) {
  const std::vector<unsigned char> data = Pattern(kMiB + 1);
  for (const PatternCase &c : kPatternCases)
    EXPECT_EQ(DigestOf(data.data(), c.length), c.md5) << "length " << c.length;
}

TEST(Md5, Rfc1321TestSuite) {
  // The test suite printed in RFC 1321's appendix A.5.
  const std::pair<const char *, const char *> kSuite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto &[text, md5] : kSuite) {
    const std::string s(text);
    EXPECT_EQ(DigestOf(reinterpret_cast<const unsigned char *>(s.data()), s.size()), md5)
        << text;
  }
}

TEST(Md5, RandomSplitsGiveTheSameDigest) {
  const std::vector<unsigned char> data = Pattern(kMiB + 1);
  std::mt19937 random(12345);
  for (const PatternCase &c : kPatternCases) {
    for (int round = 0; round < 20; ++round) {
      MD5Context context;
      cdf::MD5Init(&context);
      std::size_t done = 0;
      while (done < c.length) {
        // Mostly short pieces, so that block-buffer boundaries are crossed in every way.
        std::size_t piece = random() % (round % 2 ? 130 : 70000);
        piece = std::min(piece, c.length - done);
        cdf::MD5Update(&context, data.data() + done, piece);
        done += piece;
      }
      unsigned char digest[cdf::kMd5DigestBytes];
      cdf::MD5FinalZ(digest, &context);
      ASSERT_EQ(Hex(digest), c.md5) << "length " << c.length << " round " << round;
    }
  }
}

TEST(Md5, FinalClearsTheState) {
  MD5Context context;
  cdf::MD5Init(&context);
  const unsigned char abc[] = {'a', 'b', 'c'};
  cdf::MD5Update(&context, abc, 3);
  unsigned char digest[cdf::kMd5DigestBytes];
  cdf::MD5FinalZ(digest, &context);
  const auto *bytes = reinterpret_cast<const unsigned char *>(&context);
  for (std::size_t i = 0; i < sizeof context; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(Md5, StreamOverHalfAGibibyteCarriesTheBitCount) {
  // 512 MiB is 2^32 bits: the low word of the bit count wraps and carries into the high
  // one. The digest of the pattern's first 512 MiB + 123 bytes was computed with
  // /usr/bin/python3 (numpy for the pattern, hashlib.md5) and with md5sum over the
  // same bytes piped in.
  constexpr std::size_t kLength = (std::size_t{512} << 20) + 123;
  constexpr std::size_t kChunk = 4 * kMiB;
  MD5Context context;
  cdf::MD5Init(&context);
  std::vector<unsigned char> chunk(kChunk);
  for (std::size_t done = 0; done < kLength;) {
    const std::size_t piece = std::min(kChunk - 1, kLength - done);  // odd pieces
    for (std::size_t i = 0; i < piece; ++i) chunk[i] = PatternByte(done + i);
    cdf::MD5Update(&context, chunk.data(), piece);
    done += piece;
  }
  EXPECT_EQ(context.count[1], 1u);  // 2^32 bits counted in the high word
  unsigned char digest[cdf::kMd5DigestBytes];
  cdf::MD5FinalZ(digest, &context);
  EXPECT_EQ(Hex(digest), "758eb3345a66652925d2ec890c154811");
}

}  // namespace
