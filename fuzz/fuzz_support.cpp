// The shared helpers of the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/status.h"

namespace cdf::fuzz {
namespace {

std::string MakeScratchDir() {
  const char *base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/cdf_fuzz_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot create a scratch directory");
  // The library's own scratch files, its settings from the environment and its
  // validation messages must not depend on the caller's environment.
  setenv("CDF_TMP", pattern.c_str(), 1);
  unsetenv("CDF_CHECKSUM");
  unsetenv("CDF_VALIDATE");
  unsetenv("CDF_VALIDATE_DEBUG");
  unsetenv("CDF_FILEBACKWARD");
  unsetenv("CDF_LEAPSECONDSTABLE");
  return pattern;
}

void RemoveScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(ScratchDir(), ec);
}

}  // namespace

const std::string &ScratchDir() {
  // Never destroyed, so the exit handler that removes the directory can still name it.
  static const std::string *dir = [] {
    auto *d = new std::string(MakeScratchDir());
    std::atexit(RemoveScratchDir);
    return d;
  }();
  return *dir;
}

std::string ScratchPath(const std::string &name) { return ScratchDir() + "/" + name; }

void WriteWhole(const std::string &path, const std::uint8_t *data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (size > 0) out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write a scratch file");
}

std::vector<unsigned char> ReadWhole(const std::string &path) {
  std::vector<unsigned char> bytes;
  std::FILE *in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return bytes;
  unsigned char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(in);
  return bytes;
}

void Fail(const char *what, long detail) {
  std::fprintf(stderr, "fuzz target: %s (%ld)\n", what, detail);
  std::fflush(stderr);
  std::abort();
}

CDFstatus Known(CDFstatus status, const char *what) {
  if (FindStatus(status) == nullptr) Fail(what, status);
  return status;
}

void CloseEverything() {
  for (int guard = 0; guard < 64; ++guard) {
    CDFid id = nullptr;
    if (CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END) != CDF_OK || id == nullptr) return;
    // Closing a file always releases it, whatever the status says.
    Known(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close of a file left open");
    CDFid still = nullptr;
    if (CallCDFlib(FN_CONFIRM, IT_CDF, &still, FN_END) == CDF_OK && still == id) Fail("a closed file stays current");
  }
  Fail("files left open");
}

}  // namespace cdf::fuzz
