// Creating zVariables one after another in a new file: 10,000 beside 1,000 in the
// same run. Each create looks the name up among the existing variables and finds the
// previous variable by number to link the new one, so plain walks would make the
// cost per variable grow with the count. Reports
// per_var_ratio = (time per variable of 10,000) / (time per variable of 1,000); the
// goal is at most 2.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "cdf.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kSmall = 1000;
constexpr long kLarge = 10000;

// Seconds to create count zVariables in a new file (closing it included).
double CreateSeconds(long count, const std::string &dir) {
  const std::string path = dir + "/vars" + std::to_string(count);
  std::filesystem::remove(path + ".cdf");
  CDFid id = nullptr;
  long num = 0, varys[1] = {VARY}, dims[1] = {3};
  const auto start = Clock::now();
  if (CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, dims, &id, FN_END) != CDF_OK) std::abort();
  char name[32];
  for (long n = 0; n < count; ++n) {
    std::snprintf(name, sizeof name, "var_%06ld", n);
    if (CDFlib(FN_CREATE, IT_ZVAR, name, CDF_REAL4, 1L, 1L, dims, VARY, varys, &num, FN_END) != CDF_OK) std::abort();
  }
  if (CDFlib(FN_CLOSE, IT_CDF, FN_END) != CDF_OK) std::abort();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::filesystem::remove(path + ".cdf");
  return seconds;
}

void BM_CreateZVariables(benchmark::State &state) {
  char pattern[] = "/tmp/cdf_bench_create_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  const std::string dir = pattern;
  double small = 0, large = 0;
  for (auto _ : state) {
    small += CreateSeconds(kSmall, dir);
    large += CreateSeconds(kLarge, dir);
    state.SetIterationTime(small + large);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["per_var_us_1000"] = small / iterations / kSmall * 1e6;
  state.counters["per_var_us_10000"] = large / iterations / kLarge * 1e6;
  state.counters["per_var_ratio"] = (large / kLarge) / (small / kSmall);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CreateZVariables)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
