// Damaged streams against an expected size, per codec: cut at every byte, flipped
// bits, too much or too little output, a bomb, and the hand-made streams that reach
// each refusal. Every case ends with its status, writes nothing past the expected
// size and reads nothing past the compressed size.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/codec/codec_fixture.h"

namespace cdf::codectest {
namespace {

// Bytes after the expected size in the destination, which must stay as they are.
constexpr std::size_t kGuardBytes = 4096;
constexpr unsigned char kGuard = 0xEE;

struct Outcome {
  CDFstatus status;
  bool wroteOutside;  // a byte past the expected size changed, or the stream grew
  bool readPast;      // the source was read beyond the compressed size
  Bytes output;       // the expected size's bytes of the destination
};

// Expands the first `compressedSize` bytes of `stream` (which may hold more) into a
// destination that has guard bytes after the expected size.
Outcome Expand(long type, const Bytes &stream, std::int64_t compressedSize, std::int64_t expected) {
  constexpr std::int64_t kSrcOffset = 3;  // the stream does not start the source
  Bytes srcBytes(kSrcOffset, 0x55);
  srcBytes.insert(srcBytes.end(), stream.begin(), stream.end());
  Stream src(StreamWith(srcBytes));
  Stream dst(StreamWith(Bytes(static_cast<std::size_t>(expected) + kGuardBytes, kGuard)));
  std::int32_t parms[1] = {type == COMPRESSION_GZIP ? 6 : 0};
  Outcome o{};
  o.status = Decompress64(src.f, kSrcOffset, compressedSize, expected, kReadFail,
                          static_cast<std::int32_t>(type), parms, dst.f, 0, kWriteFail);
  o.readPast = V_tell64(src.f) > kSrcOffset + compressedSize;
  o.wroteOutside = dst.f->length64 != expected + static_cast<std::int64_t>(kGuardBytes) ||
                   ReadBack(dst.f, expected, kGuardBytes) != Bytes(kGuardBytes, kGuard);
  o.output = ReadBack(dst.f, 0, expected);
  return o;
}

// Input with runs of zeros and skewed bytes.
Bytes Sample() {
  Bytes b = LcgBytes(2500, 6);
  b.insert(b.begin() + 700, 600, 0);
  b.insert(b.end(), 3, 0);
  return b;
}

struct CodecCase {
  const char *name;
  long type;
  CDFstatus damaged;  // the decompression error of the type
  CDFstatus cut;      // status of a stream cut short
};

void PrintTo(const CodecCase &c, std::ostream *os) { *os << c.name; }

const CodecCase kCodecs[] = {
    {"rle", COMPRESSION_RLE, DECOMPRESSION_ERROR, DECOMPRESSION_ERROR},
    {"huff", COMPRESSION_HUFF, DECOMPRESSION_ERROR, kReadFail},
    {"ahuff", COMPRESSION_AHUFF, DECOMPRESSION_ERROR, kReadFail},
    {"gzip", COMPRESSION_GZIP, ZLIB_DECOMPRESSION_ERROR, ZLIB_DECOMPRESSION_ERROR},
};

class DamageTest : public ::testing::TestWithParam<CodecCase> {
 protected:
  Bytes Packed(const Bytes &input) {
    CDFstatus status = 0;
    Bytes packed = Pack(GetParam().type, GetParam().type == COMPRESSION_GZIP ? 6 : 0, input, &status);
    EXPECT_EQ(status, CDF_OK);
    return packed;
  }
};

TEST_P(DamageTest, CutAtEveryByte) {
  const CodecCase &c = GetParam();
  Bytes input = Sample();
  Bytes packed = Packed(input);
  auto n = static_cast<std::int64_t>(input.size());
  for (std::int64_t k = 0; k < static_cast<std::int64_t>(packed.size()); ++k) {
    Outcome o = Expand(c.type, packed, k, n);
    ASSERT_EQ(o.status, c.cut) << "cut at " << k;
    ASSERT_FALSE(o.wroteOutside) << "cut at " << k;
    ASSERT_FALSE(o.readPast) << "cut at " << k;
  }
  Outcome whole = Expand(c.type, packed, static_cast<std::int64_t>(packed.size()), n);
  EXPECT_EQ(whole.status, CDF_OK);
}

TEST_P(DamageTest, FlippedBits) {
  const CodecCase &c = GetParam();
  Bytes input = Sample();
  Bytes packed = Packed(input);
  auto n = static_cast<std::int64_t>(input.size());
  for (std::size_t bit = 0; bit < packed.size() * 8; bit += bit < 512 ? 1 : 7) {
    Bytes damaged = packed;
    damaged[bit / 8] ^= static_cast<unsigned char>(0x80 >> (bit % 8));
    Outcome o = Expand(c.type, damaged, static_cast<std::int64_t>(damaged.size()), n);
    ASSERT_FALSE(o.wroteOutside) << "bit " << bit;
    ASSERT_FALSE(o.readPast) << "bit " << bit;
    // The CRC and length of gzip let no changed output through (a flip in the header's
    // time stamp or in the padding bits of the last deflate byte changes nothing).
    if (c.type == COMPRESSION_GZIP && o.status == CDF_OK) {
      ASSERT_TRUE(o.output == input) << "bit " << bit;
    }
  }
}

TEST_P(DamageTest, MoreOrLessOutputThanExpected) {
  const CodecCase &c = GetParam();
  Bytes input = Sample();
  Bytes packed = Packed(input);
  auto n = static_cast<std::int64_t>(input.size());
  auto size = static_cast<std::int64_t>(packed.size());
  for (std::int64_t expected : {std::int64_t{0}, n - 1, n + 1, 2 * n}) {
    Outcome o = Expand(c.type, packed, size, expected);
    EXPECT_EQ(o.status, c.damaged) << "expected " << expected;
    EXPECT_FALSE(o.wroteOutside) << "expected " << expected;
  }
}

TEST_P(DamageTest, BombStopsAtTheExpectedSize) {
  const CodecCase &c = GetParam();
  Bytes packed = Packed(Bytes(1 << 20, 0));
  Outcome o = Expand(c.type, packed, static_cast<std::int64_t>(packed.size()), 1024);
  EXPECT_EQ(o.status, c.damaged);
  EXPECT_FALSE(o.wroteOutside);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DamageTest, ::testing::ValuesIn(kCodecs),
                         [](const auto &info) { return std::string(info.param.name); });

struct HandMade {
  const char *name;
  long type;
  Bytes stream;
  std::int64_t expected;
  CDFstatus status;
};

void PrintTo(const HandMade &c, std::ostream *os) { *os << c.name; }

Bytes Repeat(const Bytes &unit, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// A gzip stream of "abc" (Python: zlib.compressobj(6, DEFLATED, 31, 8)) and extra bytes.
Bytes GzipAbcThen(const Bytes &extra) {
  Bytes s = FromHex("1F 8B 08 00 00 00 00 00 00 03 4B 4C 4A 06 00 C2 41 24 35 03 00 00 00");
  s.insert(s.end(), extra.begin(), extra.end());
  return s;
}

const HandMade kHandMade[] = {
    {"rle_lone_zero", COMPRESSION_RLE, {0x00}, 1, DECOMPRESSION_ERROR},
    {"rle_ends_on_zero", COMPRESSION_RLE, {0x41, 0x00}, 2, DECOMPRESSION_ERROR},
    {"rle_empty", COMPRESSION_RLE, {}, 0, CDF_OK},
    // runs that never reach a first value of 0
    {"huff_table_never_ends", COMPRESSION_HUFF, Repeat({0x01, 0x02, 0x05, 0x05}, 500), 10, kReadFail},
    // only the end-of-stream symbol has a count: no second node, so no root
    {"huff_no_byte_counted", COMPRESSION_HUFF, {0x00, 0x00, 0x00, 0x00, 0xFF}, 0, DECOMPRESSION_ERROR},
    {"huff_backward_run", COMPRESSION_HUFF, {0x05, 0x03, 0x00, 0xFF}, 0, DECOMPRESSION_ERROR},
    {"huff_no_end_symbol", COMPRESSION_HUFF, FromHex("61 62 02 01 00 00 00 00"), 100, kReadFail},
    // escape, 41, then the escape again with 41: a byte already in the tree
    {"ahuff_escape_of_known_byte", COMPRESSION_AHUFF, FromHex("A0 88 20"), 2, DECOMPRESSION_ERROR},
    {"ahuff_no_end_symbol", COMPRESSION_AHUFF, FromHex("A0 00"), 100, kReadFail},
    {"gzip_bytes_after_the_end_mark", COMPRESSION_GZIP, GzipAbcThen({1, 2, 3, 0x1F, 0x8B}), 3, CDF_OK},
    {"gzip_not_a_gzip_stream", COMPRESSION_GZIP, {0x00, 0x01, 0x02, 0x03}, 3, ZLIB_DECOMPRESSION_ERROR},
    {"gzip_empty", COMPRESSION_GZIP, {}, 0, ZLIB_DECOMPRESSION_ERROR},
};

class HandMadeTest : public ::testing::TestWithParam<HandMade> {};

TEST_P(HandMadeTest, GivesItsStatus) {
  const HandMade &c = GetParam();
  Outcome o = Expand(c.type, c.stream, static_cast<std::int64_t>(c.stream.size()), c.expected);
  EXPECT_EQ(o.status, c.status);
  EXPECT_FALSE(o.wroteOutside);
  EXPECT_FALSE(o.readPast);
}

INSTANTIATE_TEST_SUITE_P(Streams, HandMadeTest, ::testing::ValuesIn(kHandMade),
                         [](const auto &info) { return std::string(info.param.name); });

// A stream that ends at the end of its file before its end mark is not a success,
// however large a compressed size the caller claims.
TEST(GzipCutAtEndOfFileTest, IsADecompressionError) {
  Bytes input = LcgBytes(100000, 12);
  CDFstatus status = 0;
  Bytes packed = Pack(COMPRESSION_GZIP, 6, input, &status);
  ASSERT_EQ(status, CDF_OK);
  for (std::size_t keep : {packed.size() - 1, packed.size() - 8, packed.size() / 2}) {
    Stream src(StreamWith(Bytes(packed.begin(), packed.begin() + static_cast<long>(keep))));
    Stream dst(StreamWith({}));
    std::int32_t parms[1] = {6};
    EXPECT_EQ(Decompress64(src.f, 0, static_cast<std::int64_t>(packed.size()), 100000, kReadFail,
                           COMPRESSION_GZIP, parms, dst.f, 0, kWriteFail),
              ZLIB_DECOMPRESSION_ERROR)
        << keep;
  }
}

}  // namespace
}  // namespace cdf::codectest
