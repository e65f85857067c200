// Legacy files: opening a file of N zVariables and selecting each by name, per
// variable, at 1,000 and at 10,000 variables (the ratio of the two per-variable costs
// is the figure: at most 2 means the lookups stay near constant per variable); and the
// first write access of a file of 1,000 VDRs beside a plain read/write copy of its
// bytes in the same run; and the correction of a 256 MiB file of version 2.4 with 1,000
// VDRs (on a copy that replaces the file) beside a plain copy of the file with a
// 1 MiB buffer, synced as the replace syncs. Report only.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cdf.h"
#include "engine/state/open_cdf.h"
#include "legacy/write_access.h"

namespace {

void Put32(std::vector<unsigned char> &b, std::size_t at, std::int64_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) b[at + i] = static_cast<unsigned char>(v & 0xff);
}

// A legacy 2.7.2 file: prefix, 304-byte CDR, 60-byte GDR, then n 132-byte zVDRs
// named "v<number>", not varying by record, with blocking factor 8.
std::string MakeFile(const std::string &name, int n) {
  std::vector<unsigned char> b(372 + static_cast<std::size_t>(n) * 132, 0);
  Put32(b, 0, 0xCDF26002);
  Put32(b, 4, 0x0000FFFF);
  const std::int64_t cdr[12] = {304, 1, 312, 2, 7, 6, 3, 0, 0, 2, -1, -1};
  for (int i = 0; i < 12; ++i) Put32(b, 8 + 4 * i, cdr[i]);
  const std::int64_t gdr[15] = {60, 2, 0, n ? 372 : 0, 0, static_cast<std::int64_t>(b.size()), 0, 0, -1, 0, n, 0, 0, -1, -1};
  for (int i = 0; i < 15; ++i) Put32(b, 312 + 4 * i, gdr[i]);
  for (int v = 0; v < n; ++v) {
    const std::size_t at = 372 + static_cast<std::size_t>(v) * 132;
    const std::int64_t next = v + 1 < n ? static_cast<std::int64_t>(at + 132) : 0;
    const std::int64_t head[16] = {132, 8, next, CDF_INT4, -1, 0, 0, 0, 0, 0, -1, -1, 1, v, -1, 8};
    for (int i = 0; i < 16; ++i) Put32(b, at + 4 * i, head[i]);
    std::snprintf(reinterpret_cast<char *>(&b[at + 64]), 64, "v%d", v);
  }
  const std::string path = bench::ScratchDir("cdf_legacy_lifecycle") + "/" + name + ".cdf";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  return path;
}

double OpenSelectSeconds(const std::string &path, int n) {
  const auto start = std::chrono::steady_clock::now();
  CDFid id = nullptr;
  bench::Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
  char name[16];
  for (int v = 0; v < n; ++v) {
    std::snprintf(name, sizeof name, "v%d", v);
    bench::Check(CDFlib(FN_SELECT, IT_ZVAR_NAME, name, FN_END));
  }
  bench::Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenAndSelectPerVariable(benchmark::State &state) {
  CDFsetValidate(0);
  const std::string small = MakeFile("small", 1000), large = MakeFile("large", 10000);
  double smallSec = 0, largeSec = 0;
  for (auto _ : state) {
    smallSec += OpenSelectSeconds(small, 1000);
    largeSec += OpenSelectSeconds(large, 10000);
  }
  const double perSmall = smallSec / 1000, perLarge = largeSec / 10000;
  state.counters["ns_per_var_1k"] = 1e9 * perSmall / static_cast<double>(state.iterations());
  state.counters["ns_per_var_10k"] = 1e9 * perLarge / static_cast<double>(state.iterations());
  state.counters["ratio_10k_over_1k"] = perLarge / perSmall;
}
BENCHMARK(BM_OpenAndSelectPerVariable)->Iterations(3)->Unit(benchmark::kMillisecond);

// The first write access (prefix, the blocking-factor pass over 1,000 VDRs, notice)
// beside reading and writing back the same bytes with stdio.
void BM_FirstWriteAccess(benchmark::State &state) {
  CDFsetValidate(0);
  double accessSec = 0, copySec = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = MakeFile("access", 1000);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    CDFid id = nullptr;
    bench::Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
    CDFstatus status = CDF_OK;
    if (!cdf::WriteAccess(static_cast<cdf::OpenCDF *>(id), 0, &status)) bench::Check(CDF_WRITE_ERROR);
    bench::Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    accessSec += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    std::vector<unsigned char> bytes(372 + 1000 * 132);
    std::FILE *f = std::fopen(path.c_str(), "r+b");
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::rewind(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    std::fclose(f);
    copySec += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ratio_to_copy"] = accessSec / copySec;
}
BENCHMARK(BM_FirstWriteAccess)->Iterations(5)->Unit(benchmark::kMillisecond);

// A legacy 2.4 file of `bytes` bytes: prefix of files before 2.6, a 304-byte CDR, a
// 60-byte GDR, 1,000 zVDRs of the layout before 2.5 (260 bytes), then value bytes.
std::string MakeOldFile(const std::string &name, std::int64_t bytes) {
  constexpr int kVars = 1000, kOldVdr = 260;
  std::vector<unsigned char> b(372 + static_cast<std::size_t>(kVars) * kOldVdr, 0);
  Put32(b, 0, 0x0000FFFF);
  const std::int64_t cdr[12] = {304, 1, 312, 2, 4, 6, 3, 0, 0, 0, -1, -1};
  for (int i = 0; i < 12; ++i) Put32(b, 8 + 4 * i, cdr[i]);
  const std::int64_t gdr[15] = {60, 2, 0, 372, 0, bytes, 0, 0, -1, 0, kVars, 0, 0, -1, -1};
  for (int i = 0; i < 15; ++i) Put32(b, 312 + 4 * i, gdr[i]);
  for (int v = 0; v < kVars; ++v) {
    const std::size_t at = 372 + static_cast<std::size_t>(v) * kOldVdr;
    const std::int64_t next = v + 1 < kVars ? static_cast<std::int64_t>(at + kOldVdr) : 0;
    const std::int64_t head[12] = {kOldVdr, 8, next, CDF_INT4, -1, 0, 0, 1, 0, 0, -1, -1};
    for (int i = 0; i < 12; ++i) Put32(b, at + 4 * i, head[i]);
    const std::int64_t tail[4] = {1, v, -1, 0};
    for (int i = 0; i < 4; ++i) Put32(b, at + 176 + 4 * i, tail[i]);
    std::snprintf(reinterpret_cast<char *>(&b[at + 192]), 64, "v%d", v);
  }
  const std::string path = bench::ScratchDir("cdf_legacy_lifecycle") + "/" + name + ".cdf";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::vector<unsigned char> fill(1 << 20, 0x5A);
  for (std::int64_t at = static_cast<std::int64_t>(b.size()); at < bytes;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(bytes - at, 1 << 20));
    std::fwrite(fill.data(), 1, n, f);
    at += static_cast<std::int64_t>(n);
  }
  std::fclose(f);
  return path;
}

// Copies the file to a new one with a 1 MiB buffer and syncs the copy.
void PlainCopy(const std::string &from, const std::string &to) {
  std::FILE *in = std::fopen(from.c_str(), "rb");
  std::FILE *out = std::fopen(to.c_str(), "wb");
  std::vector<unsigned char> buffer(1 << 20);
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) std::fwrite(buffer.data(), 1, n, out);
  std::fflush(out);
  fsync(fileno(out));
  std::fclose(out);
  std::fclose(in);
  std::remove(to.c_str());
}

void BM_CorrectOldFile(benchmark::State &state) {
  CDFsetValidate(0);
  constexpr std::int64_t kBytes = 256LL << 20;
  double correctSec = 0, copySec = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = MakeOldFile("old", kBytes);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    CDFid id = nullptr;
    bench::Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
    CDFstatus status = CDF_OK;
    if (!cdf::WriteAccess(static_cast<cdf::OpenCDF *>(id), 0, &status)) bench::Check(status);
    bench::Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    correctSec += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    PlainCopy(path, path + ".copy");
    copySec += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::remove(path.c_str());
  }
  state.counters["ratio_to_copy"] = correctSec / copySec;
  state.counters["correct_ms"] = 1e3 * correctSec / static_cast<double>(state.iterations());
  state.counters["copy_ms"] = 1e3 * copySec / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CorrectOldFile)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
