// Reads through the paged file beside pread of the same bytes, on a 1 GiB file in the
// OS cache. Each benchmark interleaves batches of both and reports
// ratio_vs_pread = pread time / paged-file time (1.0: as fast as pread).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/stream/paged_file.h"

namespace {

using cdf::kPageBytes;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kFileBytes = std::int64_t{1} << 30;
constexpr std::int64_t kChunkBytes = std::int64_t{1} << 20;  // sequential read size
constexpr std::int64_t kSmallBytes = 4096;                   // small random read size
constexpr std::int32_t kDefaultCachePages = 300;             // a single-file CDF's cache
constexpr int kBatch = 32;                                   // reads per timed batch
constexpr std::size_t kRandomOffsets = 1 << 16;

// The 1 GiB file, written once per run, read once so it sits in the OS cache, and
// removed at exit.
const std::string &BigFile() {
  static const std::string path = [] {
    std::string p = "/tmp/cdf_bench_paged_file." + std::to_string(getpid());
    int fd = open(p.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    std::vector<unsigned char> block(8 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 31 + 7);
    for (std::int64_t off = 0; off < kFileBytes; off += static_cast<std::int64_t>(block.size())) {
      if (pwrite(fd, block.data(), block.size(), off) != static_cast<ssize_t>(block.size())) std::abort();
    }
    for (std::int64_t off = 0; off < kFileBytes; off += static_cast<std::int64_t>(block.size())) {
      if (pread(fd, block.data(), block.size(), off) != static_cast<ssize_t>(block.size())) std::abort();
    }
    close(fd);
    static std::string removeAtExit;
    removeAtExit = p;
    std::atexit([] { unlink(removeAtExit.c_str()); });
    return p;
  }();
  return path;
}

// Offsets of reads of `bytes`, aligned to `bytes`, spread over the file.
std::vector<std::int64_t> RandomOffsets(std::int64_t bytes) {
  std::mt19937_64 gen(12345);
  std::uniform_int_distribution<std::int64_t> pick(0, kFileBytes / bytes - 1);
  std::vector<std::int64_t> out(kRandomOffsets);
  for (auto &o : out) o = pick(gen) * bytes;
  return out;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times one batch of op(k), op(k + 1), ...
template <typename Op>
double TimeBatch(Op op, std::int64_t k) {
  auto start = Clock::now();
  for (int i = 0; i < kBatch; ++i) op(k + i);
  return Seconds(Clock::now() - start);
}

// Times batches of paged(k) and base(k) on the same offsets; k counts reads from 0.
// The batch that runs second finds the bytes in the CPU caches, so the two take
// turns at running first.
template <typename Paged, typename Base>
void RunPaired(benchmark::State &state, std::int64_t bytesPerRead, Paged paged, Base base) {
  double pagedSec = 0, baseSec = 0;
  std::int64_t k = 0;
  bool pagedFirst = true;
  for (auto _ : state) {
    double p, b;
    if (pagedFirst) {
      p = TimeBatch(paged, k);
      b = TimeBatch(base, k);
    } else {
      b = TimeBatch(base, k);
      p = TimeBatch(paged, k);
    }
    pagedFirst = !pagedFirst;
    k += kBatch;
    pagedSec += p;
    baseSec += b;
    state.SetIterationTime(p);
  }
  double bytes = static_cast<double>(k) * static_cast<double>(bytesPerRead);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["paged_GiBps"] = bytes / pagedSec / (1 << 30);
  state.counters["pread_GiBps"] = bytes / baseSec / (1 << 30);
  state.counters["ratio_vs_pread"] = baseSec / pagedSec;
}

// Opens the big file through the paged file with the default cache, and with pread.
struct Files {
  Files() : paged(cdf::V_open64(BigFile().c_str(), "r")), fd(open(BigFile().c_str(), O_RDONLY)) {
    if (paged == nullptr || fd < 0 || cdf::V_setcache64(paged, kDefaultCachePages) != 0) std::abort();
  }
  ~Files() {
    cdf::V_close64(paged, nullptr, nullptr);
    close(fd);
  }
  cdf::PagedFile *paged;
  int fd;
};

void ReadAt(cdf::PagedFile *file, std::int64_t offset, void *buf, std::int64_t bytes) {
  if (cdf::V_seek64(file, offset, 0) != 0 ||
      cdf::V_read64(buf, 1, static_cast<std::size_t>(bytes), file) != static_cast<std::size_t>(bytes)) {
    std::abort();
  }
}

void PreadAt(int fd, std::int64_t offset, void *buf, std::int64_t bytes) {
  if (pread(fd, buf, static_cast<std::size_t>(bytes), offset) != bytes) std::abort();
}

// Sequential reads of 1 MiB (whole pages, straight from the file).
void BM_SequentialRead1MiB(benchmark::State &state) {
  Files files;
  std::vector<unsigned char> buf(kChunkBytes);
  auto offset = [](std::int64_t k) { return (k * kChunkBytes) % kFileBytes; };
  RunPaired(
      state, kChunkBytes,
      [&](std::int64_t k) { ReadAt(files.paged, offset(k), buf.data(), kChunkBytes); },
      [&](std::int64_t k) { PreadAt(files.fd, offset(k), buf.data(), kChunkBytes); });
}

// Random reads of whole 128 KiB pages.
void BM_RandomPageRead128KiB(benchmark::State &state) {
  Files files;
  std::vector<unsigned char> buf(kPageBytes);
  std::vector<std::int64_t> offsets = RandomOffsets(kPageBytes);
  auto offset = [&](std::int64_t k) { return offsets[static_cast<std::size_t>(k) % offsets.size()]; };
  RunPaired(
      state, kPageBytes,
      [&](std::int64_t k) { ReadAt(files.paged, offset(k), buf.data(), kPageBytes); },
      [&](std::int64_t k) { PreadAt(files.fd, offset(k), buf.data(), kPageBytes); });
}

// Random reads of 4 KiB: each miss brings a whole page into the cache.
void BM_RandomRead4KiB(benchmark::State &state) {
  Files files;
  std::vector<unsigned char> buf(kSmallBytes);
  std::vector<std::int64_t> offsets = RandomOffsets(kSmallBytes);
  auto offset = [&](std::int64_t k) { return offsets[static_cast<std::size_t>(k) % offsets.size()]; };
  RunPaired(
      state, kSmallBytes,
      [&](std::int64_t k) { ReadAt(files.paged, offset(k), buf.data(), kSmallBytes); },
      [&](std::int64_t k) { PreadAt(files.fd, offset(k), buf.data(), kSmallBytes); });
}

BENCHMARK(BM_SequentialRead1MiB)->UseManualTime();
BENCHMARK(BM_RandomPageRead128KiB)->UseManualTime();
BENCHMARK(BM_RandomRead4KiB)->UseManualTime();

}  // namespace
