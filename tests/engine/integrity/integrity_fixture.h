// Test fixtures for the checksum and validation tests: a file image built from a byte
// table, big-endian patches of single fields, a scratch directory, and the image
// opened as the current CDF the way open leaves it before it validates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/cdflib_call.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf::test {

// One run of bytes of an image, as hex, at its offset; bytes between runs are zero.
struct Segment {
  std::int64_t offset;
  const char *hex;
};

inline std::vector<unsigned char> BuildImage(std::size_t size, std::initializer_list<Segment> segments) {
  std::vector<unsigned char> bytes(size, 0);
  for (const Segment &s : segments) {
    const std::size_t n = std::strlen(s.hex) / 2;
    for (std::size_t i = 0; i < n; ++i) {
      const char pair[3] = {s.hex[2 * i], s.hex[2 * i + 1], 0};
      bytes.at(static_cast<std::size_t>(s.offset) + i) =
          static_cast<unsigned char>(std::strtoul(pair, nullptr, 16));
    }
  }
  return bytes;
}

// Stores value big-endian in width bytes at offset, as every record field is stored.
inline void PutBE(std::vector<unsigned char> *bytes, std::int64_t offset, int width, std::int64_t value) {
  for (int i = 0; i < width; ++i)
    bytes->at(static_cast<std::size_t>(offset + i)) =
        static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * (width - 1 - i)));
}

// One field to change: offset, width in bytes, new value.
struct Patch {
  std::int64_t offset;
  int width;
  std::int64_t value;
};

inline std::vector<unsigned char> Patched(std::vector<unsigned char> bytes, std::initializer_list<Patch> patches) {
  for (const Patch &p : patches) PutBE(&bytes, p.offset, p.width, p.value);
  return bytes;
}

// A scratch directory removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/cdf-integrity-XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string Write(const std::string &name, const std::vector<unsigned char> &bytes) const {
    const std::string file = path_ + "/" + name;
    std::FILE *f = std::fopen(file.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
      std::fclose(f);
    }
    return file;
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

inline std::vector<unsigned char> ReadAll(const std::string &path) {
  std::vector<unsigned char> bytes;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    unsigned char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

// A file opened as the current CDF of its generation (wide: current, else legacy),
// with its ".cdf" file as the work file; closed and released at the end.
class OpenedCdf {
 public:
  OpenedCdf(const std::string &path, bool wide, const char *mode = "rb") : wide_(wide) {
    file_ = wide ? V_open64(path.c_str(), mode) : V_open(path.c_str(), mode);
    cdf_ = NewOpenCDF();
    if (file_ == nullptr || cdf_ == nullptr) return;
    cdf_->wideOffsets = wide ? 1 : 0;
    cdf_->workFile = cdf_->cdfFile = file_;
    cdf_->accessMode = std::strchr(mode, '+') ? ACCESS_READ_WRITE : ACCESS_READ_ONLY;
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, static_cast<CDFid>(cdf_), FN_END), CDF_OK);
  }
  ~OpenedCdf() {
    CallCDFlib(FN_SELECT, IT_CDF, static_cast<CDFid>(nullptr), FN_END);
    if (copy_) V_close64(copy_, nullptr, nullptr);
    if (file_) wide_ ? V_close64(file_, nullptr, nullptr) : V_close(file_, nullptr, nullptr);
    DeleteOpenCDF(cdf_);
  }
  // Gives the CDF a decompressed copy (a whole-file-compressed file): the work file.
  void UseCopy(const std::string &path) {
    copy_ = wide_ ? V_open64(path.c_str(), "rb") : V_open(path.c_str(), "rb");
    ASSERT_NE(copy_, nullptr);
    cdf_->uncompressedCopy = cdf_->workFile = copy_;
  }
  bool ok() const { return file_ != nullptr && cdf_ != nullptr; }
  OpenCDF *cdf() const { return cdf_; }
  PagedFile *file() const { return file_; }
  // Releases the file without closing the record (for tests that close it themselves).
  PagedFile *Release() {
    PagedFile *file = file_;
    file_ = nullptr;
    return file;
  }

 private:
  bool wide_;
  PagedFile *file_ = nullptr;
  PagedFile *copy_ = nullptr;
  OpenCDF *cdf_ = nullptr;
};

// What fn printed to standard output.
inline std::string CapturedStdout(const std::function<void()> &fn) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  fn();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// The lines of a text, without their newlines.
inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The lines that name a fault.
inline std::vector<std::string> FindingLines(const std::string &text) {
  std::vector<std::string> found;
  for (const std::string &line : Lines(text))
    if (line.rfind("ERROR...", 0) == 0) found.push_back(line);
  return found;
}

}  // namespace cdf::test
