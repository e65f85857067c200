// Allocation speed. Two questions, each answered by a ratio measured in one run:
//  - Appending single-record blocks (new-block requests, so nothing grows in place
//    and the index deepens): the mean cost per record over the last 10% of a run
//    of 1e6 records against the same over the last 10% of a run of 1e4
//    (ratio_1e6_vs_1e4; goal: at most 2).
//  - Taking 10,000 records of mixed sizes after 10,000 frees that left a long free
//    chain, against the same requests with an empty chain
//    (ratio_long_chain_vs_empty; goal: at most 2), and the same after 100,000
//    frees (ratio_10x_chain: 10 if the cost grew with the chain's length, 1 if
//    not at all). Each side is its best of several rounds, the sides alternating.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "one_zvar_file.h"

#include "engine/ops/dispatch/cdflib.h"
#include "engine/records/allocation.h"
#include "engine/records/free_space.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/record_search.h"
#include "engine/state/var.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::kVdrAt;

// A current-generation file of a GDR and one zVDR (CDF_INT4, no dimensions), open as
// the current CDF; removed when done.
struct Scratch : bench::OneZVarFile {
  Scratch() : OneZVarFile("alloc", CDF_INT4, -1, 3, 4) {}
};

// Appends records 0 .. n-1 as blocks of their own; returns the mean seconds per
// record over the last 10%, and the index's depth.
double AppendRun(std::int32_t n, std::int32_t *levels) {
  Scratch s;
  const std::int32_t timedFrom = n - n / 10;
  Clock::time_point start{};
  for (std::int32_t r = 0; r < n; ++r) {
    if (r == timedFrom) start = Clock::now();
    cdf::AllocationRequest req{r, r, 7, 1, 0, 0, 0, 0};
    if (cdf::AllocateRecords64(s.cdf(), s.var(), req) != CDF_OK) std::abort();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (cdf::IndexingStatistics64(s.cdf(), kVdrAt, 1, nullptr, nullptr, nullptr, nullptr, levels) != CDF_OK) std::abort();
  return seconds / (n - timedFrom);
}

void BM_AppendSingleRecordBlocks(benchmark::State &state) {
  for (auto _ : state) {
    std::int32_t levelsSmall = 0, levelsLarge = 0;
    const double small = AppendRun(10000, &levelsSmall);
    const double large = AppendRun(static_cast<std::int32_t>(state.range(0)), &levelsLarge);
    state.SetIterationTime(large * static_cast<double>(state.range(0)) / 10);
    state.counters["ns_per_record_1e4"] = small * 1e9;
    state.counters["ns_per_record_large"] = large * 1e9;
    state.counters["levels_1e4"] = levelsSmall;
    state.counters["levels_large"] = levelsLarge;
    state.counters["ratio_large_vs_1e4"] = large / small;
  }
}
BENCHMARK(BM_AppendSingleRecordBlocks)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Sizes of mixed records, the same sequence for every run.
std::vector<std::int64_t> MixedSizes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::int64_t> pick(40, 400);
  std::vector<std::int64_t> out(n);
  for (auto &v : out) v = pick(rng);
  return out;
}

// Seconds to take the records of `sizes`, after `frees` records were taken and every
// other one freed (0: an empty chain).
double TakeAfterFrees(const std::vector<std::int64_t> &sizes, std::size_t frees) {
  Scratch s;
  const std::vector<std::int64_t> before = MixedSizes(2 * frees, 99);
  std::vector<std::int64_t> at(before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (cdf::AllocateIR64(s.cdf(), before[i], &at[i]) != CDF_OK) std::abort();
    std::int32_t used = 7;
    cdf::WriteIrType64(s.cdf()->workFile, at[i], &used);
  }
  for (std::size_t i = 0; i < before.size(); i += 2)
    if (cdf::WasteIR64(s.cdf(), at[i], before[i]) != CDF_OK) std::abort();
  const auto start = Clock::now();
  for (const std::int64_t size : sizes) {
    std::int64_t offset = 0;
    if (cdf::AllocateIR64(s.cdf(), size, &offset) != CDF_OK) std::abort();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each side's best of this many rounds, the sides alternating within each round.
constexpr int kRounds = 5;

void BM_AllocateAfterLongFreeChain(benchmark::State &state) {
  const std::vector<std::int64_t> sizes = MixedSizes(10000, 7);
  for (auto _ : state) {
    double empty = 1e30, longChain = 1e30, longerChain = 1e30;
    for (int round = 0; round < kRounds; ++round) {
      empty = std::min(empty, TakeAfterFrees(sizes, 0));
      longChain = std::min(longChain, TakeAfterFrees(sizes, 10000));
      longerChain = std::min(longerChain, TakeAfterFrees(sizes, 100000));
    }
    state.SetIterationTime(longChain);
    state.counters["ns_per_allocation_empty"] = empty / 1e4 * 1e9;
    state.counters["ns_per_allocation_10x_chain"] = longerChain / 1e4 * 1e9;
    state.counters["ns_per_allocation_long_chain"] = longChain / 1e4 * 1e9;
    state.counters["ratio_long_chain_vs_empty"] = longChain / empty;
    state.counters["ratio_10x_chain"] = longerChain / longChain;
  }
}
BENCHMARK(BM_AllocateAfterLongFreeChain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
