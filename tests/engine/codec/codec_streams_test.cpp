// The compressed streams bit for bit: run-length, static Huffman and adaptive Huffman
// against the streams of the Python model written from the format's description
// (tests/engine/codec/codec_model.py, run once with /usr/bin/python3; its output is
// tabled here), each expanded back, through both offset families.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/codec/codec_fixture.h"
#include "engine/codec/codecs.h"

namespace cdf::codectest {
namespace {

struct StreamCase {
  const char *name;
  long type;
  Bytes input;
  const char *stream;  // hex, from the model
};

void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

std::vector<StreamCase> SmallStreams() {
  return {
      {"rle_run_of_three", COMPRESSION_RLE, {5, 0, 0, 0, 7}, "05 00 02 07"},
      {"rle_256_zeros", COMPRESSION_RLE, Zeros(256), "00 FF"},
      {"rle_257_zeros", COMPRESSION_RLE, Zeros(257), "00 FF 00 00"},
      {"rle_300_zeros", COMPRESSION_RLE, Zeros(300), "00 FF 00 2B"},
      {"rle_inner_run", COMPRESSION_RLE, {0x41, 0, 0, 0x42}, "41 00 01 42"},
      {"rle_one_zero", COMPRESSION_RLE, Zeros(1), "00 00"},
      {"rle_empty", COMPRESSION_RLE, {}, ""},
      {"rle_two_full_runs", COMPRESSION_RLE, [] { Bytes b = Zeros(512); b.push_back(7); return b; }(),
       "00 FF 00 FF 07"},
      {"huff_aab", COMPRESSION_HUFF, {0x61, 0x61, 0x62}, "61 62 02 01 00 2C"},
      {"huff_empty", COMPRESSION_HUFF, {}, "00 00 01 00 80"},
      {"huff_only_255", COMPRESSION_HUFF, {0xFF}, "FF FF 01 00 40"},
      {"huff_abracadabra", COMPRESSION_HUFF, {'a', 'b', 'r', 'a', 'c', 'a', 'd', 'a', 'b', 'r', 'a'},
       "61 64 05 02 01 01 72 72 02 00 5C E7 AE 40"},
      // gaps of 3 or more zero counts start a new run; 0 may start only the first
      {"huff_runs_0_1_5_9_200", COMPRESSION_HUFF, {0, 1, 5, 9, 200},
       "00 01 01 01 05 05 01 09 09 01 C8 C8 01 00 97 71"},
      {"huff_gaps_of_two", COMPRESSION_HUFF, {3, 4, 7, 11, 12, 15, 250, 255},
       "03 07 01 01 00 00 01 0B 0F 01 01 00 00 01 FA FA 01 FF FF 01 00 EF 05 39 70"},
      {"ahuff_one_byte", COMPRESSION_AHUFF, {0x41}, "A0 C0"},
      {"ahuff_empty", COMPRESSION_AHUFF, {}, "00"},
      {"ahuff_twice", COMPRESSION_AHUFF, {0x41, 0x41}, "A0 A8"},
      {"ahuff_two_bytes", COMPRESSION_AHUFF, {0x41, 0x42}, "A0 88 48"},
      {"ahuff_abracadabra", COMPRESSION_AHUFF, {'a', 'b', 'r', 'a', 'c', 'a', 'd', 'a', 'b', 'r', 'a'},
       "B0 8C 43 95 B1 BB 20 A0 00"},
  };
}

class SmallStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SmallStreamTest, MatchesTheModelAndExpandsBackInBothFamilies) {
  const StreamCase &c = GetParam();
  for (Fam fam : {Fam::kCurrent, Fam::kLegacy}) {
    CDFstatus status = 0;
    Bytes packed = Pack(c.type, 0, c.input, &status, fam);
    ASSERT_EQ(status, CDF_OK);
    EXPECT_EQ(packed, FromHex(c.stream));
    Bytes back = Unpack(c.type, 0, packed, static_cast<std::int64_t>(c.input.size()), &status, fam);
    EXPECT_EQ(status, CDF_OK);
    EXPECT_EQ(back, c.input);
  }
}

INSTANTIATE_TEST_SUITE_P(Model, SmallStreamTest, ::testing::ValuesIn(SmallStreams()),
                         [](const auto &info) { return std::string(info.param.name); });

// 3,000,000 copies of 07 and one 09: the largest count scales to 254 (FE) and the byte
// seen once keeps a code (count 1).
Bytes MillionsBesideOne() {
  Bytes b(3000000, 7);
  b.push_back(9);
  return b;
}

// Fibonacci-shaped counts 1, 2, 3, 5, ... 10946, each term above 254 split into 2^j
// near-equal counts (174 byte values, 28,655 bytes): its longest code has 17 bits.
Bytes FibonacciCounts() {
  std::vector<long> fib = {1, 2};
  while (fib.back() < 10946) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
  Bytes data;
  int value = 0;
  for (long f : fib) {
    long parts = 1;
    while (f / parts > 254) parts *= 2;
    for (long k = 0; k < parts; ++k) {
      long count = f / parts + (k < f % parts ? 1 : 0);
      data.insert(data.end(), static_cast<std::size_t>(count), static_cast<unsigned char>(value++));
    }
  }
  return data;
}

Bytes Cycle256(int times) {
  Bytes b;
  for (int t = 0; t < times; ++t) {
    for (int v = 0; v < 256; ++v) b.push_back(static_cast<unsigned char>(v));
  }
  return b;
}

// codec_model.py's rle_mix: zeros singly, in runs across 64-byte blocks and 65,536-byte
// chunks, and alternating with a non-zero byte.
Bytes RleMix() {
  Bytes d = LcgBytes(300000, 21);
  for (unsigned char &b : d) {
    if (b < 0x28) b = 0;
  }
  for (std::size_t j = 0; j < d.size(); j += 4099) {
    std::fill_n(d.begin() + static_cast<long>(j), std::min(j % 700, d.size() - j), 0);
  }
  std::fill(d.begin() + 65500, d.begin() + 66600, 0);
  std::fill(d.begin() + 131000, d.begin() + 131372, 0);
  for (std::size_t k = 200000; k < 201000; k += 2) {
    d[k] = 0;
    d[k + 1] = 0x33;
  }
  return d;
}

struct LongCase {
  const char *name;
  long type;
  Bytes (*input)();
  std::size_t inputSize;
  std::size_t streamSize;  // from the model
  const char *streamMd5;   // from the model (hashlib.md5)
};

void PrintTo(const LongCase &c, std::ostream *os) { *os << c.name; }

const LongCase kLongCases[] = {
    {"rle_mixed_runs", COMPRESSION_RLE, RleMix, 300000, 273288, "5ad49bf4e9cc77526ce0e98df33574ef"},
    {"huff_millions_beside_one", COMPRESSION_HUFF, MillionsBesideOne, 3000001, 375007,
     "5280b093ab8a1a6476967a8701c1af33"},
    {"huff_17_bit_codes", COMPRESSION_HUFF, FibonacciCounts, 28655, 26715,
     "160f9552a31116b74d6d689a9880a43c"},
    {"huff_lcg_seed_1", COMPRESSION_HUFF, [] { return LcgBytes(100000, 1); }, 100000, 56457,
     "6ac443fb0e2bc6e430ee60e8ba920628"},
    // 200 KB: the root's weight reaches 0x8000 eleven times, so the tree is rebuilt
    {"ahuff_lcg_seed_1", COMPRESSION_AHUFF, [] { return LcgBytes(200000, 1); }, 200000, 112896,
     "2f6e50fa391752029e28bdb1fe7a6bf6"},
    {"ahuff_lcg_seed_2", COMPRESSION_AHUFF, [] { return LcgBytes(200000, 2); }, 200000, 112917,
     "67d83e5d27d31b1881af2fb933fe66f5"},
    {"ahuff_every_byte_value", COMPRESSION_AHUFF, [] { return Cycle256(800); }, 204800, 205284,
     "4ee64586680f36da2d5ac4489295b0f7"},
};

class LongStreamTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongStreamTest, MatchesTheModelAndRoundTrips) {
  const LongCase &c = GetParam();
  Bytes input = c.input();
  ASSERT_EQ(input.size(), c.inputSize);
  if (c.input == RleMix) {
    ASSERT_EQ(Md5Hex(input), "b62efc208c8a8832bc48ccc8ecc0dc66");  // the model's input
  }
  CDFstatus status = 0;
  Bytes packed = Pack(c.type, 0, input, &status);
  ASSERT_EQ(status, CDF_OK);
  EXPECT_EQ(packed.size(), c.streamSize);
  EXPECT_EQ(Md5Hex(packed), c.streamMd5);
  Bytes back = Unpack(c.type, 0, packed, static_cast<std::int64_t>(input.size()), &status);
  EXPECT_EQ(status, CDF_OK);
  EXPECT_TRUE(back == input);
}

INSTANTIATE_TEST_SUITE_P(Model, LongStreamTest, ::testing::ValuesIn(kLongCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A zero byte that ends one 65,536-byte chunk of the compressed data takes its count
// from the first byte of the next.
TEST(RunLengthTest, PairAcrossReadChunks) {
  Bytes packed(65535, 0x41);
  for (unsigned char b : {0x00, 0x05, 0x42}) packed.push_back(b);
  Bytes expected(65535, 0x41);
  expected.insert(expected.end(), 6, 0);
  expected.push_back(0x42);
  CDFstatus status = 0;
  EXPECT_TRUE(Unpack(COMPRESSION_RLE, 0, packed, 65542, &status) == expected);
  EXPECT_EQ(status, CDF_OK);
}

// Streams made through the legacy names decode through the current ones, and back.
TEST(FamiliesTest, StreamsAreInterchangeable) {
  Bytes input = LcgBytes(70000, 9);
  input.insert(input.end(), 1000, 0);
  for (long type : {COMPRESSION_RLE, COMPRESSION_HUFF, COMPRESSION_AHUFF, COMPRESSION_GZIP}) {
    long parm = type == COMPRESSION_GZIP ? kLevel6 : 0;
    CDFstatus status = 0;
    Bytes legacy = Pack(type, parm, input, &status, Fam::kLegacy);
    ASSERT_EQ(status, CDF_OK);
    Bytes current = Pack(type, parm, input, &status, Fam::kCurrent);
    ASSERT_EQ(status, CDF_OK);
    EXPECT_TRUE(legacy == current) << type;
    EXPECT_TRUE(Unpack(type, parm, legacy, 71000, &status, Fam::kCurrent) == input) << type;
    EXPECT_EQ(status, CDF_OK);
    EXPECT_TRUE(Unpack(type, parm, current, 71000, &status, Fam::kLegacy) == input) << type;
    EXPECT_EQ(status, CDF_OK);
  }
}

// The codecs' own names, legacy and current: a stream made by one name decodes through
// its twin of the other family, and both families make the same stream.
struct NamedCodec {
  const char *name;
  CDFstatus (*pack32)(PagedFile *, std::int32_t, std::int32_t, CDFstatus, PagedFile *,
                      std::int32_t, std::int32_t *, CDFstatus);
  CDFstatus (*unpack32)(PagedFile *, std::int32_t, std::int32_t, CDFstatus, PagedFile *,
                        std::int32_t, std::int32_t, CDFstatus);
  CDFstatus (*pack64)(PagedFile *, std::int64_t, std::int64_t, CDFstatus, PagedFile *,
                      std::int64_t, std::int64_t *, CDFstatus);
  CDFstatus (*unpack64)(PagedFile *, std::int64_t, std::int64_t, CDFstatus, PagedFile *,
                        std::int64_t, std::int64_t, CDFstatus);
};

const NamedCodec kNamed[] = {
    {"rle", CompressRLE0, DecompressRLE0, CompressRLE0_64, DecompressRLE0_64},
    {"huff", CompressHUFF0, DecompressHUFF0, CompressHUFF0_64, DecompressHUFF0_64},
    {"ahuff", CompressAHUFF0, DecompressAHUFF0, CompressAHUFF0_64, DecompressAHUFF0_64},
};

TEST(FamiliesTest, LegacyNamesAndCurrentNamesShareTheirStreams) {
  Bytes input = LcgBytes(30000, 13);
  input.insert(input.begin() + 100, 700, 0);
  auto n = static_cast<std::int32_t>(input.size());
  for (const NamedCodec &c : kNamed) {
    Stream src32(StreamWith(input, 0, Fam::kLegacy)), packed32(StreamWith({}, 0, Fam::kLegacy));
    std::int32_t size32 = 0;
    ASSERT_EQ(c.pack32(src32.f, 0, n, kReadFail, packed32.f, 0, &size32, kWriteFail), CDF_OK);
    Bytes legacy = ReadBack(packed32.f, 0, size32, Fam::kLegacy);

    Stream src64(StreamWith(input)), packed64(StreamWith(legacy)), out64(StreamWith({}));
    ASSERT_EQ(c.unpack64(packed64.f, 0, size32, kReadFail, out64.f, 0, n, kWriteFail), CDF_OK)
        << c.name;
    EXPECT_TRUE(ReadBack(out64.f, 0, n) == input) << c.name;

    Stream current(StreamWith({}));
    std::int64_t size64 = 0;
    ASSERT_EQ(c.pack64(src64.f, 0, n, kReadFail, current.f, 0, &size64, kWriteFail), CDF_OK);
    Bytes packed = ReadBack(current.f, 0, size64);
    EXPECT_TRUE(packed == legacy) << c.name;
    Stream back32(StreamWith(packed, 0, Fam::kLegacy)), out32(StreamWith({}, 0, Fam::kLegacy));
    ASSERT_EQ(c.unpack32(back32.f, 0, static_cast<std::int32_t>(size64), kReadFail, out32.f, 0, n,
                         kWriteFail),
              CDF_OK)
        << c.name;
    EXPECT_TRUE(ReadBack(out32.f, 0, n, Fam::kLegacy) == input) << c.name;
  }
  // GZIP's names carry the level last.
  Stream src(StreamWith(input, 0, Fam::kLegacy)), packed(StreamWith({}, 0, Fam::kLegacy));
  std::int32_t size32 = 0;
  ASSERT_EQ(CompressGZIP(src.f, 0, n, kReadFail, packed.f, 0, &size32, kWriteFail, 9), CDF_OK);
  Stream again(StreamWith(ReadBack(packed.f, 0, size32, Fam::kLegacy))), out(StreamWith({}));
  ASSERT_EQ(DecompressGZIP_64(again.f, 0, size32, kReadFail, out.f, 0, n, kWriteFail), CDF_OK);
  EXPECT_TRUE(ReadBack(out.f, 0, n) == input);
}

// A codec positions both streams itself: a block in the middle of one stream expands
// into the middle of another, and the bytes around both stay as they were.
TEST(FamiliesTest, RangesInsideStreams) {
  Bytes input = LcgBytes(5000, 4);
  for (long type : {COMPRESSION_RLE, COMPRESSION_HUFF, COMPRESSION_AHUFF, COMPRESSION_GZIP}) {
    std::int32_t parms[1] = {type == COMPRESSION_GZIP ? 9 : 0};
    Bytes around(300000, 0xEE);
    Stream src(StreamWith(around)), mid(StreamWith(around)), dst(StreamWith(around));
    ASSERT_EQ(V_seek64(src.f, 140000, 0), 0);
    ASSERT_EQ(V_write64(input.data(), 1, input.size(), src.f), input.size());
    std::int64_t size = 0;
    ASSERT_EQ(Compress64(src.f, 140000, 5000, kReadFail, static_cast<std::int32_t>(type), parms,
                         mid.f, 131000, &size, kWriteFail),
              CDF_OK);
    ASSERT_EQ(Decompress64(mid.f, 131000, size, 5000, kReadFail, static_cast<std::int32_t>(type),
                           parms, dst.f, 7, kWriteFail),
              CDF_OK);
    EXPECT_TRUE(ReadBack(dst.f, 7, 5000) == input) << type;
    EXPECT_EQ(ReadBack(dst.f, 0, 7), Bytes(7, 0xEE));
    EXPECT_TRUE(ReadBack(dst.f, 5007, 300000 - 5007) == Bytes(300000 - 5007, 0xEE));
    EXPECT_TRUE(ReadBack(mid.f, 131000 + size, 300000 - 131000 - size) ==
                Bytes(static_cast<std::size_t>(300000 - 131000 - size), 0xEE));
  }
}

}  // namespace
}  // namespace cdf::codectest
