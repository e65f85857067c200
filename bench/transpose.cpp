// Row-to-column reordering of one 2048 x 1024 record, beside memcpy of the same bytes
// timed alternately in the same iterations. The counter "ratio" is reordering
// throughput / memcpy throughput.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/transpose.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kRows = 2048, kCols = 1024;

void BM_ROWtoCOL(benchmark::State &state) {
  const long valueSize = state.range(0);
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
}

}  // namespace

BENCHMARK(BM_ROWtoCOL)->Arg(1)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);
