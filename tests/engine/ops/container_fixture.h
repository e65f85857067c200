// Whole-file-compressed CDFs for the tests: plain files written by the library, their
// containers packed by hand from the format's table (big-endian fields, the image
// deflated by zlib itself), and readers that take a container apart again.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cdf.h"
#include "tests/engine/ops/lifecycle_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {

using Bytes_t = std::vector<unsigned char>;

// Big-endian fields, as the format's tables lay them out.
inline std::int64_t BE(const Bytes_t &b, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | b.at(at + i);
  return width == 4 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v)) : static_cast<std::int64_t>(v);
}
inline void PutBE(Bytes_t *b, std::int64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) b->push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> (8 * i)));
}

// The gzip stream of bytes (zlib's deflate, window bits 31 for the gzip wrapper).
inline Bytes_t Gzip(const Bytes_t &in, int level) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes_t out(deflateBound(&z, in.size()) + 64);
  z.next_in = const_cast<unsigned char *>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The bytes a gzip stream expands to (zlib's inflate); empty when it is damaged.
inline Bytes_t Gunzip(const Bytes_t &in) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 31), Z_OK);
  Bytes_t out;
  unsigned char chunk[65536];
  z.next_in = const_cast<unsigned char *>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    r = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  }
  inflateEnd(&z);
  if (r != Z_STREAM_END) out.clear();
  return out;
}

// One current-generation container taken apart.
struct Container {
  std::uint32_t magic = 0, mark = 0;
  std::int64_t ccrSize = 0, cprOffset = 0, uSize = 0;
  std::int32_t ccrType = 0, ccrReserved = 0;
  Bytes_t image;  // bytes 40 .. 40 + ccrSize - 32
  std::int64_t cprSize = 0;
  std::int32_t cprType = 0, cType = 0, cprReserved = 0, numParms = 0;
  std::vector<std::int32_t> parms;
  std::int64_t digestAt = 0;  // 8 + CCR size + CPR size
  Bytes_t tail;               // bytes after the CPR (the digest, when there is one)
};

inline Container Parse(const Bytes_t &f) {
  Container c;
  if (f.size() < 40) return c;
  c.magic = static_cast<std::uint32_t>(BE(f, 0, 4));
  c.mark = static_cast<std::uint32_t>(BE(f, 4, 4));
  c.ccrSize = BE(f, 8, 8);
  c.ccrType = static_cast<std::int32_t>(BE(f, 16, 4));
  c.cprOffset = BE(f, 20, 8);
  c.uSize = BE(f, 28, 8);
  c.ccrReserved = static_cast<std::int32_t>(BE(f, 36, 4));
  if (c.ccrSize < 32 || 8 + static_cast<std::size_t>(c.ccrSize) > f.size()) return c;
  c.image.assign(f.begin() + 40, f.begin() + 8 + c.ccrSize);
  const auto p = static_cast<std::size_t>(c.cprOffset);
  if (p + 24 > f.size()) return c;
  c.cprSize = BE(f, p, 8);
  c.cprType = static_cast<std::int32_t>(BE(f, p + 8, 4));
  c.cType = static_cast<std::int32_t>(BE(f, p + 12, 4));
  c.cprReserved = static_cast<std::int32_t>(BE(f, p + 16, 4));
  c.numParms = static_cast<std::int32_t>(BE(f, p + 20, 4));
  for (std::int32_t i = 0; i < c.numParms && p + 28 + 4 * i <= f.size(); ++i)
    c.parms.push_back(static_cast<std::int32_t>(BE(f, p + 24 + 4 * i, 4)));
  c.digestAt = 8 + c.ccrSize + c.cprSize;
  if (static_cast<std::size_t>(c.digestAt) <= f.size()) c.tail.assign(f.begin() + c.digestAt, f.end());
  return c;
}

// The fields of a container to pack; by default those the format gives for image.
struct Packing {
  static constexpr std::int64_t kDefault = INT64_MIN;
  std::int64_t ccrSizeDelta = 0;   // added to 32 + image size
  std::int32_t ccrType = 10;
  std::int64_t cprOffsetDelta = 0; // added to 40 + image size
  std::int64_t uSize = kDefault;   // kDefault: the plain file's length - 8
  std::int32_t cType = 5;
  std::vector<std::int32_t> parms = {6};
  std::int32_t cprType = 11;
  std::int64_t cprSizeDelta = 0;
};

// Packs plain (a whole plain file) as a GZIP container.
inline Bytes_t Pack(const Bytes_t &plain, const Packing &k = {}, int level = 6) {
  const Bytes_t body(plain.begin() + 8, plain.end());
  const Bytes_t image = Gzip(body, level);
  const auto c = static_cast<std::int64_t>(image.size());
  Bytes_t f;
  PutBE(&f, 0xCDF30001, 4);
  PutBE(&f, 0xCCCC0001, 4);
  PutBE(&f, 32 + c + k.ccrSizeDelta, 8);
  PutBE(&f, k.ccrType, 4);
  PutBE(&f, 40 + c + k.cprOffsetDelta, 8);
  PutBE(&f, k.uSize != Packing::kDefault ? k.uSize : static_cast<std::int64_t>(body.size()), 8);
  PutBE(&f, 0, 4);
  f.insert(f.end(), image.begin(), image.end());
  PutBE(&f, 24 + 4 * static_cast<std::int64_t>(k.parms.size()) + k.cprSizeDelta, 8);
  PutBE(&f, k.cprType, 4);
  PutBE(&f, k.cType, 4);
  PutBE(&f, 0, 4);
  PutBE(&f, static_cast<std::int64_t>(k.parms.size()), 4);
  for (std::int32_t v : k.parms) PutBE(&f, v, 4);
  return f;
}

class ContainerTest : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    scratch_ = Path("scratch");
    std::filesystem::create_directory(scratch_);
    setenv("CDF_TMP", scratch_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CDF_TMP");
    LifecycleTest::TearDown();
  }

  // Writes a plain CDF with one global attribute and `entries` gEntries of 8 REAL8
  // values each (entry n holds n * 8 + i), closed; returns its bytes.
  Bytes_t MakePlain(const std::string &name, int entries = 3, long checksum = CHECKSUM_NONE) {
    Create(name);
    if (checksum != CHECKSUM_NONE) {
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, checksum, FN_END));
    }
    long num = 0;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "values", GLOBAL_SCOPE, &num, FN_END));
    for (int n = 0; n < entries; ++n) PutEntry(n);
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    return Bytes(File(name));
  }
  // Writes gEntry n of attribute 0 of the current CDF.
  CDFstatus PutEntry(long n, int count = 8, double base = -1) {
    std::vector<double> v(count);
    for (int i = 0; i < count; ++i) v[i] = (base < 0 ? n * 8.0 : base) + i;
    return CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, n, FN_PUT, IT_GENTRY_DATA, CDF_REAL8,
                      static_cast<long>(count), v.data(), FN_END);
  }
  // The first value of gEntry n of attribute 0, or -1.
  double EntryValue(long n) {
    double v[4096] = {-1};
    if (CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, n, FN_GET, IT_GENTRY_DATA, v, FN_END) != CDF_OK) return -1;
    return v[0];
  }
  CDFid Open(const std::string &name, CDFstatus expected = CDF_OK) {
    CDFid id = nullptr;
    EXPECT_EQ(expected, CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END)) << name;
    return id;
  }
  std::string File(const std::string &name) const { return Path(name) + ".cdf"; }
  void Write(const std::string &name, const Bytes_t &bytes) {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Files in the directory of the CDFs other than the CDFs and the scratch folder
  // (pending replacements left behind would show here).
  std::vector<std::string> Strays() const {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir_)) {
      const std::string leaf = e.path().filename().string();
      if (leaf == "scratch" || (leaf.size() > 4 && leaf.substr(leaf.size() - 4) == ".cdf")) continue;
      out.push_back(leaf);
    }
    for (const auto &e : std::filesystem::directory_iterator(scratch_)) out.push_back("scratch/" + e.path().filename().string());
    return out;
  }
  static CDFid Current() {
    CDFid id = nullptr;
    CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END);
    return id;
  }

  std::string scratch_;
};

}  // namespace cdf::test
