// Helpers of the codec tests: byte vectors in scratch streams of either offset
// family, the dispatchers called on them, the test inputs shared with the Python
// model (codec_model.py), and MD5 digests as hex text.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing.h"
#include "engine/codec/codec.h"
#include "engine/codec/codec_memory.h"
#include "engine/integrity/md5.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"

namespace cdf::codectest {

using Bytes = std::vector<unsigned char>;

// Pages a test stream may hold in memory (enough for every input here).
constexpr std::int32_t kTestCachePages = 256;

// Bytes written as hex pairs separated by spaces ("05 00 02 07").
inline Bytes FromHex(const std::string &hex) {
  Bytes out;
  for (std::size_t i = 0; i + 2 <= hex.size(); i += 3) {
    out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

inline std::string Md5Hex(const Bytes &data) {
  MD5Context ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, data.data(), data.size());
  unsigned char digest[kMd5DigestBytes];
  MD5FinalZ(digest, &ctx);
  std::string out;
  char two[3];
  for (unsigned char d : digest) {
    std::snprintf(two, sizeof two, "%02x", d);
    out += two;
  }
  return out;
}

// The skewed bytes of codec_model.py's lcg_bytes: a 32-bit LCG, about half the bytes
// from 4 values, the rest spread over 64.
inline Bytes LcgBytes(std::size_t n, std::uint32_t seed) {
  Bytes out;
  out.reserve(n);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    std::uint32_t r = (x >> 16) & 0x7FFF;
    out.push_back(static_cast<unsigned char>((r & 0x100) != 0 ? (r & 3) + 0x41 : (r >> 3) & 0x3F));
  }
  return out;
}

// The family a stream is filled and read through.
enum class Fam { kCurrent, kLegacy };

// A scratch stream holding data at offset.
inline PagedFile *StreamWith(const Bytes &data, std::int64_t offset = 0, Fam fam = Fam::kCurrent) {
  PagedFile *f = V_scratch(nullptr, nullptr);
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(V_setcache64(f, kTestCachePages), 0);
  if (!data.empty()) {
    if (fam == Fam::kCurrent) {
      EXPECT_EQ(V_seek64(f, offset, 0), 0);
      EXPECT_EQ(V_write64(data.data(), 1, data.size(), f), data.size());
    } else {
      EXPECT_EQ(V_seek(f, offset, 0), 0);
      EXPECT_EQ(V_write(data.data(), 1, data.size(), f), data.size());
    }
  }
  return f;
}

// n bytes at offset of a stream (fewer at its end).
inline Bytes ReadBack(PagedFile *f, std::int64_t offset, std::int64_t n, Fam fam = Fam::kCurrent) {
  Bytes out(static_cast<std::size_t>(n));
  if (n == 0) return out;
  std::size_t got = 0;
  if (fam == Fam::kCurrent) {
    V_seek64(f, offset, 0);
    got = V_read64(out.data(), 1, out.size(), f);
  } else {
    V_seek(f, offset, 0);
    got = V_read(out.data(), 1, out.size(), f);
  }
  out.resize(got);
  return out;
}

// Owns a stream for the length of a test.
struct Stream {
  PagedFile *f;
  explicit Stream(PagedFile *file) : f(file) {}
  ~Stream() { V_delete64(f, nullptr); }
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;
};

// Statuses the tests hand over as the caller's, distinct from every codec status.
constexpr CDFstatus kReadFail = CDF_READ_ERROR;
constexpr CDFstatus kWriteFail = SCRATCH_WRITE_ERROR;

// Compresses data by type and parameter through the dispatcher of the family.
inline Bytes Pack(long type, long parm, const Bytes &data, CDFstatus *status,
                  Fam fam = Fam::kCurrent) {
  Stream src(StreamWith(data, 0, fam)), dst(StreamWith({}, 0, fam));
  std::int32_t parms[1] = {static_cast<std::int32_t>(parm)};
  std::int64_t size = -1;
  if (fam == Fam::kCurrent) {
    *status = Compress64(src.f, 0, static_cast<std::int64_t>(data.size()), kReadFail,
                         static_cast<std::int32_t>(type), parms, dst.f, 0, &size, kWriteFail);
  } else {
    std::int32_t size32 = -1;
    *status = Compress(src.f, 0, static_cast<std::int32_t>(data.size()), kReadFail,
                       static_cast<std::int32_t>(type), parms, dst.f, 0, &size32, kWriteFail);
    size = size32;
  }
  if (*status != CDF_OK) return {};
  return ReadBack(dst.f, 0, size, fam);
}

// Expands a stream, expecting `expected` bytes; the output is read back whole, so a
// test sees whatever was written.
inline Bytes Unpack(long type, long parm, const Bytes &packed, std::int64_t expected,
                    CDFstatus *status, Fam fam = Fam::kCurrent) {
  Stream src(StreamWith(packed, 0, fam)), dst(StreamWith({}, 0, fam));
  std::int32_t parms[1] = {static_cast<std::int32_t>(parm)};
  if (fam == Fam::kCurrent) {
    *status = Decompress64(src.f, 0, static_cast<std::int64_t>(packed.size()), expected, kReadFail,
                           static_cast<std::int32_t>(type), parms, dst.f, 0, kWriteFail);
    return ReadBack(dst.f, 0, dst.f->length64);
  }
  *status = Decompress(src.f, 0, static_cast<std::int32_t>(packed.size()),
                       static_cast<std::int32_t>(expected), kReadFail,
                       static_cast<std::int32_t>(type), parms, dst.f, 0, kWriteFail);
  return ReadBack(dst.f, 0, dst.f->length32, fam);
}

// A test with a directory of its own under /tmp, removed with what it holds.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/codectest.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    testing::ClearIoFailures();
  }
  void TearDown() override {
    testing::ClearIoFailures();
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }

  // Writes data to a new file of the directory; its path.
  std::string WriteFile(const std::string &leaf, const Bytes &data) {
    std::string path = dir_ + "/" + leaf;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
    return path;
  }

  std::string dir_;
};

// The GZIP parameter used where a test does not care about the level.
constexpr long kLevel6 = 6;

}  // namespace cdf::codectest
