// Fact gets through CDFlib on a legacy file beside the same gets on a current file,
// measured in the same run (report-only): IT_CDF_NUM_ATTRS and IT_CDF_VERSION each
// read a header record through the shared get items. The "legacy_over_current" counter
// is the legacy time over the current time (1.0 is as fast).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/bench_support.h"
#include "cdf.h"

namespace {

constexpr long kCalls = 200000;

// Seconds for kCalls gets of item on a new file of the given generation.
double TimeGets(int legacy, long item, const char *name) {
  const std::string path = bench::ScratchDir("cdf_legacy_items") + "/" + name;
  const long sizes[1] = {4};
  void *id = nullptr;
  CDFsetFileBackward(legacy);
  bench::Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), 1L, sizes, &id, FN_END));
  CDFsetFileBackward(0);
  long out = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < kCalls; ++i) bench::Check(CDFlib(FN_GET, item, &out, FN_END));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(out);
  bench::Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  return seconds;
}

void Run(benchmark::State &state, long item) {
  int round = 0;
  for (auto _ : state) {
    const std::string tag = std::to_string(item) + "_" + std::to_string(round++);
    const double current = TimeGets(0, item, ("c" + tag).c_str());
    const double legacy = TimeGets(1, item, ("l" + tag).c_str());
    state.counters["legacy_over_current"] = legacy / current;
    state.counters["legacy_ns_per_get"] = legacy * 1e9 / kCalls;
  }
}

void BM_NumAttrs(benchmark::State &state) { Run(state, IT_CDF_NUM_ATTRS); }
void BM_Version(benchmark::State &state) { Run(state, IT_CDF_VERSION); }
BENCHMARK(BM_NumAttrs)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Version)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
