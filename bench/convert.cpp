// Throughput of the in-place converters over an 8 MiB buffer, each beside a plain
// in-place __builtin_bswap loop over the same buffer, timed alternately in the same
// iterations. The counter "ratio" is converter throughput / byte-swap throughput.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/convert.h"

namespace {

constexpr size_t kBufferBytes = 8u << 20;

// The baseline: reverse the bytes of every T-sized value in place, one value at a time.
template <class T>
void __attribute__((noinline)) SwapLoop(unsigned char *p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    T v;
    std::memcpy(&v, p + i * sizeof(T), sizeof v);
    if constexpr (sizeof(T) == 2) v = __builtin_bswap16(v);
    if constexpr (sizeof(T) == 4) v = __builtin_bswap32(v);
    if constexpr (sizeof(T) == 8) v = __builtin_bswap64(v);
    std::memcpy(p + i * sizeof(T), &v, sizeof v);
  }
}

// A buffer of finite doubles spread over many magnitudes (a realistic mix of exponents).
std::vector<unsigned char> MakeBuffer() {
  std::vector<unsigned char> buf(kBufferBytes);
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> exp(-60, 60);
  for (size_t i = 0; i + 8 <= buf.size(); i += 8) {
    double d = std::ldexp(mant(rng), exp(rng));
    std::memcpy(&buf[i], &d, 8);
  }
  return buf;
}

using Clock = std::chrono::steady_clock;

// Times the converter and the byte-swap baseline of width T alternately on the same
// buffer; reports the converter's time and bytes, and the throughput ratio (baseline
// time / converter time).
template <class T>
void RunAgainstSwap(benchmark::State &state, Converter conv, int valueBytes) {
  const std::vector<unsigned char> pristine = MakeBuffer();
  std::vector<unsigned char> buf = pristine;
  const int32_t count = static_cast<int32_t>(kBufferBytes / valueBytes);
  double convTotal = 0, baseTotal = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    SwapLoop<T>(buf.data(), kBufferBytes / sizeof(T));
    benchmark::ClobberMemory();
    auto tBase = Clock::now();
    // Each converter starts from the same values (untimed), so that repeated in-place
    // passes do not drift into another mix of magnitudes.
    std::memcpy(buf.data(), pristine.data(), kBufferBytes);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    if (conv) benchmark::DoNotOptimize(conv(buf.data(), count));
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    const double base = std::chrono::duration<double>(tBase - t0).count();
    const double mine = std::chrono::duration<double>(t2 - t1).count();
    baseTotal += base;
    convTotal += mine;
    state.SetIterationTime(mine);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferBytes);
  state.counters["ratio"] = convTotal > 0 ? baseTotal / convTotal : 0;
}

void BM_Reverse2(benchmark::State &s) { RunAgainstSwap<uint16_t>(s, Reverse2, 2); }
void BM_Reverse4(benchmark::State &s) { RunAgainstSwap<uint32_t>(s, Reverse4, 4); }
void BM_Reverse8(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, Reverse8, 8); }
void BM_Reverse16(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, Reverse16, 16); }
void BM_FP1toFP34single(benchmark::State &s) { RunAgainstSwap<uint32_t>(s, FP1toFP34single, 4); }
void BM_FP2toFP34single(benchmark::State &s) { RunAgainstSwap<uint32_t>(s, FP2toFP34single, 4); }
void BM_FP34toFP1single(benchmark::State &s) { RunAgainstSwap<uint32_t>(s, FP34toFP1single, 4); }
void BM_FP34toFP2single(benchmark::State &s) { RunAgainstSwap<uint32_t>(s, FP34toFP2single, 4); }
void BM_FP2toFP3double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP2toFP3double, 8); }
void BM_FP2toFP4double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP2toFP4double, 8); }
void BM_FP1toFP3double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP1toFP3double, 8); }
void BM_FP1toFP4double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP1toFP4double, 8); }
void BM_FP3toFP2double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP3toFP2double, 8); }
void BM_FP4toFP2double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP4toFP2double, 8); }
void BM_FP3toFP1double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP3toFP1double, 8); }
void BM_FP4toFP1double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP4toFP1double, 8); }
void BM_FP3toFP4double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP3toFP4double, 8); }
void BM_FP4toFP3double(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP4toFP3double, 8); }
void BM_FP2toFP3doubleNEGtoPOS(benchmark::State &s) {
  RunAgainstSwap<uint64_t>(s, FP2toFP3doubleNEGtoPOS, 8);
}
void BM_FP2doubleNEGtoPOS(benchmark::State &s) { RunAgainstSwap<uint64_t>(s, FP2doubleNEGtoPOS, 8); }

// Equal layouts: the chooser gives no converter and ConvertBuffer in place makes no pass.
void BM_ConvertBufferEqualLayouts(benchmark::State &state) {
  std::vector<unsigned char> buf = MakeBuffer();
  const int32_t count = static_cast<int32_t>(kBufferBytes / 8);
  double convTotal = 0, baseTotal = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    SwapLoop<uint64_t>(buf.data(), kBufferBytes / 8);
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(
        ConvertBuffer(IBMPC_ENCODING, HOST_DECODING, 0, CDF_REAL8, count, buf.data(), buf.data()));
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    baseTotal += std::chrono::duration<double>(t1 - t0).count();
    const double mine = std::chrono::duration<double>(t2 - t1).count();
    convTotal += mine;
    state.SetIterationTime(mine);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferBytes);
  state.counters["ratio"] = convTotal > 0 ? baseTotal / convTotal : 0;
}

}  // namespace

BENCHMARK(BM_Reverse2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverse4)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverse8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reverse16)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP1toFP34single)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP2toFP34single)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP34toFP1single)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP34toFP2single)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP1toFP3double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP1toFP4double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP2toFP3double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP2toFP4double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP3toFP1double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP4toFP1double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP3toFP2double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP4toFP2double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP3toFP4double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP4toFP3double)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP2toFP3doubleNEGtoPOS)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FP2doubleNEGtoPOS)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertBufferEqualLayouts)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
