// Row-to-column reordering of one 2048 x 1024 record, beside memcpy of the same bytes
// timed alternately in the same iterations. The counter "ratio" is reordering
// throughput / memcpy throughput. The first argument is the value size, the second the
// instruction set the tile kernels may use (the best this processor runs by default;
// the lower ones show what processors without the better sets get).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/testing.h"
#include "core/transpose.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kRows = 2048, kCols = 1024;

using cdf::TransposeKernels;

// Names of the kernel sets for the benchmark labels.
const char *const kKernelNames[] = {"plain", "sse2", "avx2", "avx512"};

void BM_ROWtoCOL(benchmark::State &state) {
  const long valueSize = state.range(0);
  const auto wanted = static_cast<TransposeKernels>(state.range(1));
  const TransposeKernels used = cdf::testing::LimitTransposeKernels(wanted);
  if (wanted != TransposeKernels::kBest && used != wanted) {
    cdf::testing::LimitTransposeKernels(TransposeKernels::kBest);
    state.SkipWithError("kernel set not run by this processor");
    return;
  }
  state.SetLabel(kKernelNames[static_cast<int>(used)]);
  const size_t bytes = static_cast<size_t>(kRows * kCols * valueSize);
  std::vector<unsigned char> src(bytes), dst(bytes), copy(bytes);
  for (size_t i = 0; i < bytes; ++i) src[i] = static_cast<unsigned char>(i * 7);
  const long sizes[] = {kRows, kCols};
  double mine = 0, base = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::memcpy(copy.data(), src.data(), bytes);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    ROWtoCOL(src.data(), dst.data(), 2, sizes, valueSize);
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    base += std::chrono::duration<double>(t1 - t0).count();
    const double t = std::chrono::duration<double>(t2 - t1).count();
    mine += t;
    state.SetIterationTime(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["ratio"] = mine > 0 ? base / mine : 0;
  cdf::testing::LimitTransposeKernels(TransposeKernels::kBest);
}

// Value sizes with the best kernels, then 4 and 8 bytes with each lower set.
void Cases(benchmark::internal::Benchmark *b) {
  const auto best = static_cast<long>(TransposeKernels::kBest);
  for (long size : {1, 4, 8}) b->Args({size, best});
  for (auto k : {TransposeKernels::kAvx2, TransposeKernels::kSse2})
    for (long size : {4, 8}) b->Args({size, static_cast<long>(k)});
}

}  // namespace

BENCHMARK(BM_ROWtoCOL)->Apply(Cases)->UseManualTime()->Unit(benchmark::kMicrosecond);
