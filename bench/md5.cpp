// MD5 of a 1 GiB file in the OS cache: the checksum's digest computation
// (ComputeChecksumMD5_64: 1 MiB reads past the page cache, RFC 1321 MD5) beside
// `md5sum` of the same file in the same run. Reports ratio_vs_md5sum = md5sum time /
// our time (1.0: as fast as md5sum; the goal is at least 0.9).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/integrity/checksum.h"
#include "engine/stream/paged_file.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kFileBytes = std::int64_t{1} << 30;

// The 1 GiB file, written once per run, read once so it sits in the OS cache, and
// removed at exit.
const std::string &BigFile() {
  static const std::string path = [] {
    std::string p = "/tmp/cdf_bench_md5." + std::to_string(getpid());
    int fd = open(p.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    std::vector<unsigned char> block(8 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    for (std::int64_t off = 0; off < kFileBytes; off += static_cast<std::int64_t>(block.size()))
      if (pwrite(fd, block.data(), block.size(), off) != static_cast<ssize_t>(block.size())) std::abort();
    for (std::int64_t off = 0; off < kFileBytes; off += static_cast<std::int64_t>(block.size()))
      if (pread(fd, block.data(), block.size(), off) != static_cast<ssize_t>(block.size())) std::abort();
    close(fd);
    static std::string removeAtExit;
    removeAtExit = p;
    std::atexit([] { unlink(removeAtExit.c_str()); });
    return p;
  }();
  return path;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One md5sum run over the file; its hex digest.
std::string RunMd5sum(const std::string &path) {
  const std::string command = "md5sum '" + path + "'";
  std::FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) std::abort();
  char line[256] = {0};
  if (!std::fgets(line, sizeof line, pipe)) std::abort();
  pclose(pipe);
  return std::string(line, 32);
}

// One digest through the library's checksum code; its hex digest.
std::string RunOurs(const std::string &path) {
  cdf::PagedFile *file = cdf::V_open64(path.c_str(), "rb");
  if (!file) std::abort();
  unsigned char digest[16];
  if (!cdf::ComputeChecksumMD5_64(file, kFileBytes, digest)) std::abort();
  cdf::V_close64(file, nullptr, nullptr);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return std::string(hex, 32);
}

void BM_Md5OneGiB(benchmark::State &state) {
  const std::string &path = BigFile();
  double oursSec = 0, md5sumSec = 0;
  bool first = true;
  for (auto _ : state) {
    // The two take turns at running first.
    std::string a, b;
    auto t0 = Clock::now();
    if (first) a = RunOurs(path); else b = RunMd5sum(path);
    auto t1 = Clock::now();
    if (first) b = RunMd5sum(path); else a = RunOurs(path);
    auto t2 = Clock::now();
    (first ? oursSec : md5sumSec) += Seconds(t1 - t0);
    (first ? md5sumSec : oursSec) += Seconds(t2 - t1);
    first = !first;
    if (a != b) state.SkipWithError("digests differ from md5sum");
    state.SetIterationTime(Seconds(t2 - t0));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_MiB_per_s"] = 1024.0 * n / oursSec;
  state.counters["md5sum_MiB_per_s"] = 1024.0 * n / md5sumSec;
  state.counters["ratio_vs_md5sum"] = md5sumSec / oursSec;
}
BENCHMARK(BM_Md5OneGiB)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
