// A whole-file-compressed CDF (GZIP level 6, validation off, no checksum) opened, given
// one small write and closed: the image expanded into the scratch copy, compressed
// again and put in place of the file. Beside it, in the same run, the physical work:
// raw zlib inflate of the stored bytes and deflate of the image at level 6, memory to
// memory, plus writing the result to a new file beside the old one with fsync.
// Reports ratio_vs_zlib = baseline time / our time (1.0: as fast as the baseline; the
// goal is at least 1 / 1.2), the read-only open+close against inflate alone, and the
// process's peak RSS.
//
// The image is N gEntries of 131,072 REAL8 values (1 MiB each), 1000 sin(2 pi i / 4096)
// plus seeded noise; N is 256 (a 256 MiB image) unless CDF_BENCH_CONTAINER_MIB says
// otherwise.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cdf.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

constexpr long kValuesPerEntry = 131072;
constexpr int kLevel = 6;

long EntryCount() {
  const char *mib = std::getenv("CDF_BENCH_CONTAINER_MIB");
  const long n = mib != nullptr ? std::atol(mib) : 256;
  return n > 0 ? n : 256;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Check(CDFstatus status) {
  if (status < -2000) {  // errors only; warnings go on
    std::fprintf(stderr, "CDFlib failed: %ld\n", status);
    std::abort();
  }
}

// The directory of the run and the compressed CDF in it, made once.
const std::string &Base() {
  static const std::string base = [] {
    char pattern[] = "/tmp/cdf_bench_container_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    static std::string dir;
    dir = pattern;
    std::atexit([] { std::system(("rm -rf '" + dir + "'").c_str()); });
    setenv("CDF_VALIDATE", "no", 1);
    setenv("CDF_TMP", dir.c_str(), 1);
    unsetenv("CDF_CHECKSUM");
    const std::string path = dir + "/image";
    CDFid id = nullptr;
    long dims[1] = {0};
    Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, dims, &id, FN_END));
    long num = 0;
    Check(CDFlib(FN_CREATE, IT_ATTR, "values", GLOBAL_SCOPE, &num, FN_END));
    std::vector<double> v(kValuesPerEntry);
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (long e = 0; e < EntryCount(); ++e) {
      for (long i = 0; i < kValuesPerEntry; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const double noise = static_cast<double>(x >> 11) / 9007199254740992.0 - 0.5;
        v[i] = 1000.0 * std::sin(2.0 * M_PI * static_cast<double>(i) / 4096.0) + noise;
      }
      Check(CDFlib(FN_SELECT, IT_GENTRY, e, FN_PUT, IT_GENTRY_DATA, CDF_REAL8, kValuesPerEntry, v.data(), FN_END));
    }
    const long level[1] = {kLevel};
    Check(CDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, level, FN_END));
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    return path;
  }();
  return base;
}

Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int64_t BE8(const Bytes &b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[at + i];
  return static_cast<std::int64_t>(v);
}

// Raw zlib inflate of the stored image (40 .. 8 + CCR size), memory to memory.
Bytes Inflate(const Bytes &file) {
  const std::int64_t ccr = BE8(file, 8), uSize = BE8(file, 28);
  Bytes out(static_cast<std::size_t>(uSize));
  z_stream z{};
  if (inflateInit2(&z, 31) != Z_OK) std::abort();
  z.next_in = const_cast<unsigned char *>(file.data() + 40);
  z.avail_in = static_cast<uInt>(ccr - 32);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (inflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  inflateEnd(&z);
  return out;
}

// Deflate at level 6, memory to memory, and the result written to a new file beside
// the old one and synced.
void DeflateAndWrite(const Bytes &image, const std::string &beside) {
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  Bytes out(deflateBound(&z, image.size()));
  z.next_in = const_cast<unsigned char *>(image.data());
  z.avail_in = static_cast<uInt>(image.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  const std::size_t n = z.total_out;
  deflateEnd(&z);
  const std::string path = beside + ".baseline";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0 || write(fd, out.data(), n) != static_cast<ssize_t>(n) || fsync(fd) != 0) std::abort();
  close(fd);
  unlink(path.c_str());
}

void OpenWriteClose(const std::string &path) {
  CDFid id = nullptr;
  Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
  double one = 1.0;
  Check(CDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_REAL8, 1L, &one, FN_END));
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
}

void OpenClose(const std::string &path) {
  CDFid id = nullptr;
  Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
}

long PeakRssKiB() {
  std::FILE *f = std::fopen("/proc/self/status", "r");
  char line[256];
  long kib = -1;
  while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  if (f != nullptr) std::fclose(f);
  return kib;
}

// Resets the peak RSS to the current RSS.
void ResetPeak() {
  if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Runs ours and the baseline (on the file's bytes, read untimed) in turn and reports
// both, their ratio and our peak RSS (taken before the baseline holds the image).
template <class Ours, class Baseline>
void Compare(benchmark::State &state, const char *baselineName, Ours ours, Baseline baseline) {
  const std::string file = Base() + ".cdf";
  double oursSec = 0, baselineSec = 0;
  long oursPeak = -1;
  for (auto _ : state) {
    if (oursPeak < 0) ResetPeak();
    const auto t0 = Clock::now();
    ours(Base());
    const auto t1 = Clock::now();
    if (oursPeak < 0) oursPeak = PeakRssKiB();
    const Bytes stored = ReadFile(file);
    const auto t2 = Clock::now();
    baseline(stored, file);
    const auto t3 = Clock::now();
    oursSec += Seconds(t1 - t0);
    baselineSec += Seconds(t3 - t2);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["image_MiB"] = static_cast<double>(EntryCount());
  state.counters["ours_s"] = oursSec / n;
  state.counters[std::string(baselineName) + "_s"] = baselineSec / n;
  state.counters[std::string("ratio_vs_") + baselineName] = baselineSec / oursSec;
  state.counters["ours_peak_rss_MiB"] = static_cast<double>(oursPeak) / 1024.0;
}

// Open, one small put, close, against inflate + deflate + write with fsync.
void BM_OpenWriteClose(benchmark::State &state) {
  Compare(state, "zlib", OpenWriteClose, [](const Bytes &stored, const std::string &file) {
    DeflateAndWrite(Inflate(stored), file);
  });
}
BENCHMARK(BM_OpenWriteClose)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Read-only open and close, against inflate alone.
void BM_ReadOnlyOpenClose(benchmark::State &state) {
  Compare(state, "inflate", OpenClose, [](const Bytes &stored, const std::string &) {
    benchmark::DoNotOptimize(Inflate(stored).data());
  });
}
BENCHMARK(BM_ReadOnlyOpenClose)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
