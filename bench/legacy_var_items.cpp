// Variable items through CDFlib on a legacy file (created in backward-compatibility
// mode) beside the same items on a current file, measured in the same run
// (report-only): the fact gets IT_ZVAR_MAX_REC and IT_ATTR_NAME, 1e6 sequential value
// reads, a whole-record hyper read of a 64 MiB variable beside pread of the same
// bytes, and the creation of 10,000 zVariables beside 1,000 per variable. Counters:
// "legacy_over_current" (1.0 is as fast), "read_over_pread", "ratio_10k_over_1k".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cdf.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A new file of the generation with one zVariable of `values` REAL8 values per record,
// `records` records written whole, and one attribute; it stays current.
std::string MakeFile(int legacy, const char *name, long values, long records) {
  const std::string path = bench::ScratchDir("cdf_legacy_var_items") + "/" + name;
  void *id = nullptr;
  CDFsetFileBackward(legacy);
  bench::Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, nullptr, &id, FN_END));
  CDFsetFileBackward(0);
  const long sizes[1] = {values}, varys[1] = {-1};
  long num = 0;
  bench::Check(CDFlib(FN_CREATE, IT_ZVAR, "v", long{CDF_REAL8}, 1L, 1L, sizes, -1L, varys, &num, FN_CREATE, IT_ATTR,
                      "UNITS", long{VARIABLE_SCOPE}, &num, FN_END));
  std::vector<double> record(static_cast<std::size_t>(values));
  const long zero[1] = {0};
  for (long r = 0; r < records; ++r) {
    for (long k = 0; k < values; ++k) record[static_cast<std::size_t>(k)] = static_cast<double>(r * values + k);
    bench::Check(CDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, r, FN_PUT, IT_ZVARS_RECORD_DATA, 1L, zero, record.data(),
                        FN_END));
  }
  bench::Check(CDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ATTR, 0L, FN_END));
  return path;
}

// Seconds for `calls` gets of `item` on a new small file of the generation.
double TimeFactGets(int legacy, long item, const std::string &tag, long calls) {
  MakeFile(legacy, (std::string(legacy ? "l" : "c") + tag).c_str(), 4, 10);
  long out = 0;
  char name[CDF_ATTR_NAME_LEN256 + 1] = {0};
  void *arg = item == IT_ATTR_NAME ? static_cast<void *>(name) : static_cast<void *>(&out);
  const auto start = Clock::now();
  for (long i = 0; i < calls; ++i) bench::Check(CDFlib(FN_GET, item, arg, FN_END));
  const double seconds = Since(start);
  benchmark::DoNotOptimize(out);
  bench::Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  return seconds;
}

void Facts(benchmark::State &state, long item) {
  constexpr long kCalls = 200000;
  int round = 0;
  for (auto _ : state) {
    const std::string tag = std::to_string(item) + "_" + std::to_string(round++);
    const double current = TimeFactGets(0, item, tag, kCalls);
    const double legacy = TimeFactGets(1, item, tag, kCalls);
    state.counters["legacy_over_current"] = legacy / current;
    state.counters["legacy_ns_per_get"] = legacy * 1e9 / kCalls;
  }
}
void BM_ZvarMaxRec(benchmark::State &state) { Facts(state, IT_ZVAR_MAX_REC); }
void BM_AttrName(benchmark::State &state) { Facts(state, IT_ATTR_NAME); }

// Seconds for 1e6 sequential value reads of a file of 1000 records of 1000 values.
double TimeSequential(int legacy, const std::string &tag) {
  constexpr long kReads = 1000000;
  MakeFile(legacy, (std::string(legacy ? "ls" : "cs") + tag).c_str(), 1000, 1000);
  const long first[1] = {0};
  bench::Check(CDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, 0L, first, FN_END));
  double value = 0;
  const auto start = Clock::now();
  for (long i = 0; i < kReads; ++i) bench::Check(CDFlib(FN_GET, IT_ZVAR_SEQ_VALUE, &value, FN_END));
  const double seconds = Since(start);
  benchmark::DoNotOptimize(value);
  bench::Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  return seconds;
}

void BM_SequentialReads(benchmark::State &state) {
  int round = 0;
  for (auto _ : state) {
    const std::string tag = std::to_string(round++);
    const double current = TimeSequential(0, tag);
    const double legacy = TimeSequential(1, tag);
    state.counters["legacy_over_current"] = legacy / current;
    state.counters["legacy_ns_per_read"] = legacy * 1e9 / 1e6;
  }
}

// A whole-record hyper read of 64 MiB (8192 records of 1024 REAL8 values) on a legacy
// file, beside pread of the same number of bytes from the same file.
void BM_HyperRead64MiB(benchmark::State &state) {
  constexpr long kValues = 1024, kRecords = 8192;
  const std::string path = MakeFile(1, "hyper", kValues, kRecords);
  bench::Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  std::vector<double> buffer(static_cast<std::size_t>(kValues * kRecords));
  for (auto _ : state) {
    void *id = nullptr;
    bench::Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
    const long at[1] = {0}, count[1] = {kValues}, step[1] = {1};
    auto start = Clock::now();
    bench::Check(CDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, kRecords,
                        IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, at, IT_ZVAR_DIM_COUNTS, count,
                        IT_ZVAR_DIM_INTERVALS, step, FN_GET, IT_ZVAR_HYPERDATA, buffer.data(), FN_END));
    const double read = Since(start);
    bench::Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    const int fd = ::open((path + ".cdf").c_str(), O_RDONLY);
    const std::size_t bytes = buffer.size() * sizeof(double);
    start = Clock::now();
    std::size_t done = 0;
    while (done < bytes) {
      const ssize_t n = ::pread(fd, reinterpret_cast<char *>(buffer.data()) + done, bytes - done,
                                static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    const double pread = Since(start);
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
    state.counters["read_over_pread"] = read / pread;
    state.counters["pread_over_read"] = pread / read;
  }
}

// Seconds to create a legacy file of n zVariables, one create item each.
double CreateSeconds(int n, const std::string &tag) {
  const std::string path = bench::ScratchDir("cdf_legacy_var_items") + "/create" + tag;
  void *id = nullptr;
  const auto start = Clock::now();
  CDFsetFileBackward(1);
  bench::Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, nullptr, &id, FN_END));
  CDFsetFileBackward(0);
  char name[16];
  long num = 0;
  for (int v = 0; v < n; ++v) {
    std::snprintf(name, sizeof name, "v%d", v);
    bench::Check(CDFlib(FN_CREATE, IT_ZVAR, name, long{CDF_INT4}, 1L, 0L, nullptr, -1L, nullptr, &num, FN_END));
  }
  bench::Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  return Since(start);
}

// Creating 10,000 zVariables beside 1,000, per variable (at most 2 means the cost
// per variable stays near constant).
void BM_CreatePerVariable(benchmark::State &state) {
  int round = 0;
  double small = 0, large = 0;
  for (auto _ : state) {
    const std::string tag = std::to_string(round++);
    small += CreateSeconds(1000, "s" + tag) / 1000;
    large += CreateSeconds(10000, "l" + tag) / 10000;
  }
  state.counters["ns_per_var_1k"] = 1e9 * small / static_cast<double>(state.iterations());
  state.counters["ns_per_var_10k"] = 1e9 * large / static_cast<double>(state.iterations());
  state.counters["ratio_10k_over_1k"] = large / small;
}

BENCHMARK(BM_CreatePerVariable)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZvarMaxRec)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttrName)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialReads)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HyperRead64MiB)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
