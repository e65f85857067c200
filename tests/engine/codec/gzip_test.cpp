// GZIP: streams equal to Python's zlib.compressobj(level, DEFLATED, 31, 8) when the
// zlib here is the one the table was made with, read by the gzip tool, and streams of
// the gzip tool and of Python expanded by the decoder.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/codec/codec_fixture.h"

namespace cdf::codectest {
namespace {

// The zlib that made the table below (zlib.ZLIB_RUNTIME_VERSION of Python 3.11).
constexpr const char *kTableZlib = "1.2.13";

struct PythonCase {
  std::size_t size;
  std::uint32_t seed;  // LcgBytes(size, seed)
  long level;
  std::size_t streamSize;
  const char *streamMd5;  // hashlib.md5 of compress(data) + flush()
};

// Made once with /usr/bin/python3: zlib.compressobj(level, zlib.DEFLATED, 31, 8) over
// codec_model.lcg_bytes(size, seed). 65,792 and 65,793 bytes sit at the chunk edge.
const PythonCase kPython[] = {
    {300000, 3, 1, 196115, "68c5b5101e472856c53f0d339a5a4d86"},
    {300000, 3, 6, 189742, "121025b8eb0948885d4c023b09b179a8"},
    {300000, 3, 9, 189741, "501ae080c8e739c19e2b13c1cb3fe946"},
    {0, 0, 1, 20, "a4745abc5e7fdb89cc6df3069f3c6e69"},
    {0, 0, 6, 20, "7029066c27ac6f5ef18d660d5741979a"},
    {0, 0, 9, 20, "4a4dd3598707603b3f76a2378a4504aa"},
    {65792, 4, 1, 43065, "0bce32d5241e093a810cf85581c2b9ff"},
    {65792, 4, 6, 41710, "8dd7e1a050a0e378ccf91ae26a115c35"},
    {65792, 4, 9, 41710, "fbada42f9b856addfb07ef7336a127ff"},
    {65793, 5, 1, 43102, "bd633ef638227d7c5f4e98c9165d50bf"},
    {65793, 5, 6, 41805, "564e5b3100d998f64c678f0ac4e1ff82"},
    {65793, 5, 9, 41805, "2902432e2fe3eef6d09b2b6f7d8c97a9"},
};

class GzipTest : public TempDirTest {
 protected:
  // What a shell command prints; *ok tells whether it exited with 0.
  static Bytes Run(const std::string &cmd, bool *ok) {
    Bytes out;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
      *ok = false;
      return out;
    }
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    *ok = pclose(p) == 0;
    return out;
  }

  static bool HaveGzip() { return std::system("gzip --version >/dev/null 2>&1") == 0; }
};

TEST_F(GzipTest, StreamsEqualPythonsOrExpandToTheSource) {
  bool sameZlib = std::strcmp(zlibVersion(), kTableZlib) == 0;
  for (const PythonCase &c : kPython) {
    Bytes input = LcgBytes(c.size, c.seed);
    CDFstatus status = 0;
    Bytes packed = Pack(COMPRESSION_GZIP, c.level, input, &status);
    ASSERT_EQ(status, CDF_OK);
    if (sameZlib) {
      EXPECT_EQ(packed.size(), c.streamSize) << c.size << " level " << c.level;
      EXPECT_EQ(Md5Hex(packed), c.streamMd5) << c.size << " level " << c.level;
    }
    EXPECT_TRUE(Unpack(COMPRESSION_GZIP, c.level, packed, static_cast<std::int64_t>(c.size),
                       &status) == input);
    EXPECT_EQ(status, CDF_OK);
  }
}

TEST_F(GzipTest, TheGzipToolExpandsEveryStream) {
  if (!HaveGzip()) GTEST_SKIP() << "no gzip tool";
  Bytes text;
  for (int i = 0; i < 20000; ++i) {
    std::string line = "line " + std::to_string(i * 7919 % 10007) + " of the test text\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  for (const Bytes &input : {Bytes{}, LcgBytes(200000, 8), text}) {
    for (long level : {1L, 6L, 9L}) {
      CDFstatus status = 0;
      Bytes packed = Pack(COMPRESSION_GZIP, level, input, &status);
      ASSERT_EQ(status, CDF_OK);
      std::string path = WriteFile("ours.gz", packed);
      bool ok = false;
      Bytes expanded = Run("gzip -dc '" + path + "'", &ok);
      EXPECT_TRUE(ok);
      EXPECT_TRUE(expanded == input) << input.size() << " level " << level;
    }
  }
}

TEST_F(GzipTest, ExpandsStreamsOfTheGzipTool) {
  if (!HaveGzip()) GTEST_SKIP() << "no gzip tool";
  Bytes input = LcgBytes(150000, 11);
  std::string path = WriteFile("plain.bin", input);
  for (const char *flag : {"-1", "-9"}) {
    bool ok = false;
    // The tool's stream carries the file name in its header.
    Bytes packed = Run(std::string("gzip -c ") + flag + " '" + path + "'", &ok);
    ASSERT_TRUE(ok);
    CDFstatus status = 0;
    EXPECT_TRUE(Unpack(COMPRESSION_GZIP, 9, packed, 150000, &status) == input) << flag;
    EXPECT_EQ(status, CDF_OK);
  }
}

TEST_F(GzipTest, ExpandsStreamsOfPython) {
  // "hello hello hello\n" three times: zlib.compressobj(9, DEFLATED, 31, 8), then
  // gzip.compress(data, compresslevel=1, mtime=0), printed by /usr/bin/python3.
  const char *streams[] = {
      "1F 8B 08 00 00 00 00 00 02 03 CB 48 CD C9 C9 57 C8 40 90 5C 19 44 88 00 00 18 18 01 DA "
      "36 00 00 00",
      "1F 8B 08 00 00 00 00 00 04 03 CB 48 CD C9 C9 57 C8 40 90 5C 48 6C 88 38 16 11 00 18 18 "
      "01 DA 36 00 00 00",
  };
  std::string text;
  for (int i = 0; i < 3; ++i) text += "hello hello hello\n";
  for (const char *hex : streams) {
    CDFstatus status = 0;
    Bytes out = Unpack(COMPRESSION_GZIP, 5, FromHex(hex), static_cast<std::int64_t>(text.size()),
                       &status);
    EXPECT_EQ(status, CDF_OK);
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
  }
}

// An empty source still gives a complete stream: header and trailer, 20 bytes.
TEST_F(GzipTest, EmptySourceGivesACompleteStream) {
  CDFstatus status = 0;
  Bytes packed = Pack(COMPRESSION_GZIP, 6, {}, &status);
  ASSERT_EQ(status, CDF_OK);
  ASSERT_EQ(packed.size(), 20u);
  EXPECT_EQ(packed[0], 0x1F);
  EXPECT_EQ(packed[1], 0x8B);
  EXPECT_TRUE(Unpack(COMPRESSION_GZIP, 6, packed, 0, &status).empty());
  EXPECT_EQ(status, CDF_OK);
}

}  // namespace
}  // namespace cdf::codectest
