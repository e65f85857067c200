// The container routines on paged files: the byte copy, and the legacy generation's
// container, expanded and copied through the legacy generation's description (4-byte
// fields, a 20-byte CCR, the image at 28). Layouts are checked field by field from the format's tables, images
// expanded with zlib's own inflate.
#include <gtest/gtest.h>
#include <zlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/container/container.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/state/generation_table.h"

namespace cdf {
namespace {

using Bytes = std::vector<unsigned char>;

std::int64_t BE4(const Bytes &b, std::size_t at) {
  return static_cast<std::int32_t>((std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
                                   (std::uint32_t{b.at(at + 2)} << 8) | b.at(at + 3));
}

Bytes Gunzip(const Bytes &in) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 31), Z_OK);
  Bytes out(1 << 20);
  z.next_in = const_cast<unsigned char *>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  out.resize(r == Z_STREAM_END ? z.total_out : 0);
  inflateEnd(&z);
  return out;
}

class ContainerRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cdf_container_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  // A scratch stream of the family holding bytes.
  static PagedFile *Holding(const Bytes &bytes, bool legacy) {
    PagedFile *f = V_scratch(nullptr, "tst");
    EXPECT_EQ(0, legacy ? V_setcache(f, 64) : V_setcache64(f, 64));
    if (!bytes.empty()) {
      EXPECT_EQ(1u, legacy ? V_write(bytes.data(), bytes.size(), 1, f) : V_write64(bytes.data(), bytes.size(), 1, f));
    }
    return f;
  }
  static Bytes Content(PagedFile *f, bool legacy) {
    const std::int64_t n = (legacy ? V_seek(f, 0, 2) : V_seek64(f, 0, 2)) == 0 ? (legacy ? V_tell(f) : V_tell64(f)) : 0;
    Bytes out(static_cast<std::size_t>(n));
    EXPECT_EQ(0, legacy ? V_seek(f, 0, 0) : V_seek64(f, 0, 0));
    if (n > 0) {
      EXPECT_EQ(1u, legacy ? V_read(out.data(), out.size(), 1, f) : V_read64(out.data(), out.size(), 1, f));
    }
    return out;
  }
  Bytes FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string dir_;
};

// 300,000 bytes go in three writes (131,072 + 131,072 + 37,856); nothing goes for an
// empty source. Both families.
TEST_F(ContainerRoutines, CopyMovesWholeChunks) {
  Bytes data(300000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
  for (const bool legacy : {false, true}) {
    PagedFile *src = Holding(data, legacy), *dst = Holding({}, legacy);
    const std::int64_t before = dst->writeCalls;
    EXPECT_EQ(CDF_OK, legacy ? LegacyGeneration().copyCDF(src, dst) : CopyCDF64(src, dst));
    EXPECT_EQ(dst->writeCalls - before, 3);
    EXPECT_EQ(Content(dst, legacy), data);
    PagedFile *empty = Holding({}, legacy), *untouched = Holding({}, legacy);
    EXPECT_EQ(CDF_OK, legacy ? CopyCDF(empty, untouched) : CopyCDF64(empty, untouched));
    EXPECT_EQ(untouched->writeCalls, 0);
    for (PagedFile *f : {src, dst, empty, untouched}) V_delete64(f, nullptr);
  }
}

// A legacy plain image written by hand: prefix, a CDR at 8 whose GDR offset (its third
// 4-byte field, byte 16) is 100, and a GDR at 100 whose end of file (its sixth field,
// byte 120) is 5000; the rest a pattern.
Bytes LegacyImage() {
  Bytes b(5000);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>((i * 31) ^ (i >> 4));
  const auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
  };
  put(0, 0xCDF26002u), put(4, 0x0000FFFFu), put(16, 100), put(120, 5000);
  return b;
}

// Expanded through the legacy generation's description: the full form {Z + 20, 10, Z + 28, EOF - 8, 0} with
// the image at 28 and the CPR after it, expanded again to the plain image; the empty
// form {20, 10, 28, 0, 0}, which does not expand.
TEST_F(ContainerRoutines, LegacyContainerThroughItsGeneration) {
  const Bytes image = LegacyImage();
  const GenerationTable &legacy = LegacyGeneration();
  OpenCDF cdf;
  cdf.wideOffsets = 0;
  cdf.uncompressedCopy = Holding(image, true);
  const std::string path = dir_ + "/legacy.cdf";
  const long level[1] = {6};
  const CPRrecord32 cpr = MakeContainerCPR(5, level);
  for (const int empty : {0, 1}) {
    cdf.cdfFile = V_open(path.c_str(), "w+");
    ASSERT_NE(cdf.cdfFile, nullptr);
    ASSERT_EQ(CDF_OK, WriteCompressedCDF(&cdf, &cpr, empty));
    ASSERT_EQ(0, V_close(cdf.cdfFile, nullptr, nullptr));
    const Bytes f = FileBytes(path);
    ASSERT_GE(f.size(), 28u + 24u);
    EXPECT_EQ(BE4(f, 0), static_cast<std::int32_t>(0xCDF26002u));
    EXPECT_EQ(BE4(f, 4), static_cast<std::int32_t>(0xCCCC0001u));
    const std::int64_t z = empty ? 0 : BE4(f, 8) - 20;
    EXPECT_EQ(BE4(f, 8), z + 20);
    EXPECT_EQ(BE4(f, 12), 10);
    EXPECT_EQ(BE4(f, 16), z + 28);
    EXPECT_EQ(BE4(f, 20), empty ? 0 : 5000 - 8);
    EXPECT_EQ(BE4(f, 24), 0);
    const auto p = static_cast<std::size_t>(28 + z);
    ASSERT_EQ(f.size(), p + 24);
    EXPECT_EQ(BE4(f, p), 24);       // record size 20 + 4 x 1 parameter
    EXPECT_EQ(BE4(f, p + 4), 11);
    EXPECT_EQ(BE4(f, p + 8), 5);
    EXPECT_EQ(BE4(f, p + 12), 0);
    EXPECT_EQ(BE4(f, p + 16), 1);
    EXPECT_EQ(BE4(f, p + 20), 6);
    PagedFile *file = V_open(path.c_str(), "r");
    PagedFile *copy = Holding({}, true);
    if (empty) {
      EXPECT_EQ(EMPTY_COMPRESSED_CDF, legacy.decompressCDF(file, copy));
    } else {
      EXPECT_EQ(Gunzip(Bytes(f.begin() + 28, f.begin() + 28 + z)), Bytes(image.begin() + 8, image.end()));
      EXPECT_EQ(CDF_OK, legacy.decompressCDF(file, copy));
      EXPECT_EQ(Content(copy, true), image);
    }
    V_close(file, nullptr, nullptr);
    V_delete64(copy, nullptr);
  }
  // Rewritten from an expanded copy with another CPR (run-length), it expands to the
  // same image again.
  {
    const long zero[1] = {0};
    const CPRrecord32 rle = MakeContainerCPR(1, zero);
    cdf.cdfFile = V_open(path.c_str(), "w+");
    ASSERT_EQ(CDF_OK, WriteCompressedCDF(&cdf, &cpr, 0));
    ASSERT_EQ(0, V_close(cdf.cdfFile, nullptr, nullptr));
    PagedFile *file = V_open(path.c_str(), "r");
    OpenCDF again;
    again.wideOffsets = 0;
    again.uncompressedCopy = Holding({}, true);
    ASSERT_EQ(CDF_OK, legacy.decompressCDF(file, again.uncompressedCopy));
    V_close(file, nullptr, nullptr);
    const std::string second = dir_ + "/rewritten.cdf";
    again.cdfFile = V_open(second.c_str(), "w+");
    ASSERT_EQ(CDF_OK, WriteCompressedCDF(&again, &rle, 0));
    ASSERT_EQ(0, V_close(again.cdfFile, nullptr, nullptr));
    const Bytes f = FileBytes(second);
    const auto p = static_cast<std::size_t>(BE4(f, 16));
    EXPECT_EQ(BE4(f, p + 8), 1);
    file = V_open(second.c_str(), "r");
    PagedFile *copy = Holding({}, true);
    EXPECT_EQ(CDF_OK, legacy.decompressCDF(file, copy));
    EXPECT_EQ(Content(copy, true), image);
    V_close(file, nullptr, nullptr);
    V_delete64(copy, nullptr);
    V_delete64(again.uncompressedCopy, nullptr);
    again.uncompressedCopy = again.cdfFile = nullptr;
  }
  // A legacy container cut inside its image is the legacy "corrupted" status.
  cdf.cdfFile = V_open(path.c_str(), "w+");
  ASSERT_EQ(CDF_OK, WriteCompressedCDF(&cdf, &cpr, 0));
  ASSERT_EQ(0, V_close(cdf.cdfFile, nullptr, nullptr));
  Bytes cut = FileBytes(path);
  cut.resize(cut.size() - 30);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(cut.data()),
                                                                 static_cast<std::streamsize>(cut.size()));
  PagedFile *file = V_open(path.c_str(), "r");
  PagedFile *copy = Holding({}, true);
  EXPECT_EQ(CORRUPTED_V2_CDF, legacy.decompressCDF(file, copy));
  V_close(file, nullptr, nullptr);
  V_delete64(copy, nullptr);
  V_delete64(cdf.uncompressedCopy, nullptr);
  cdf.uncompressedCopy = cdf.cdfFile = nullptr;
}

}  // namespace
}  // namespace cdf
