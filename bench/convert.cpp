// Throughput of the in-place converters over an 8 MiB buffer, each beside a plain
// in-place __builtin_bswap loop over the same buffer, timed alternately in the same
// iterations and started from the same cache state. The counter "ratio" is converter
// throughput / byte-swap throughput.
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

// Host IEEE values of width bytes spread over many magnitudes (a realistic mix of
// exponents, none at the bottom of the range), then put into the source layout by
// prepare (null: the host's). tinyEvery > 0 puts a subnormal every tinyEvery values,
// which sends every group down the exact path.
std::vector<unsigned char> MakeBuffer(int width, Converter prepare, int tinyEvery = 0) {
  std::vector<unsigned char> buf(kBufferBytes);
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> exp(-60, 60);
  const size_t n = kBufferBytes / width;
  for (size_t i = 0; i < n; ++i) {
    const bool tiny = tinyEvery > 0 && i % tinyEvery == 0;
    if (width == 4) {
      const float f = tiny ? 1e-40f : static_cast<float>(std::ldexp(mant(rng), exp(rng)));
      std::memcpy(&buf[i * 4], &f, 4);
    } else {
      const double d = tiny ? 1e-310 : std::ldexp(mant(rng), exp(rng));
      std::memcpy(&buf[i * 8], &d, 8);
    }
  }
  if (prepare) prepare(buf.data(), static_cast<int32_t>(n));
  return buf;
}

using Clock = std::chrono::steady_clock;

// Copies the pristine values back (untimed) and reads them once, so both contenders
// start from the same values with the buffer in the cache.
void Restore(std::vector<unsigned char> &buf, const std::vector<unsigned char> &pristine) {
  std::memcpy(buf.data(), pristine.data(), buf.size());
  uint64_t sum = 0;
  for (size_t i = 0; i < buf.size(); i += 64) sum += buf[i];
  benchmark::DoNotOptimize(sum);
  benchmark::ClobberMemory();
}

// Times conv (values of valueBytes, source layout made by prepare) and the byte-swap
// baseline of width T on the same buffer in each iteration; reports the converter's
// time and bytes, and the throughput ratio (baseline time / converter time).
template <class T>
void RunAgainstSwap(benchmark::State &state, Converter conv, int valueBytes, Converter prepare,
                    int tinyEvery = 0) {
  const int width = valueBytes == 4 ? 4 : 8;
  const std::vector<unsigned char> pristine = MakeBuffer(width, prepare, tinyEvery);
  std::vector<unsigned char> buf = pristine;
  const int32_t count = static_cast<int32_t>(kBufferBytes / valueBytes);
  double convTotal = 0, baseTotal = 0;
  for (auto _ : state) {
    Restore(buf, pristine);
    auto t0 = Clock::now();
    SwapLoop<T>(buf.data(), kBufferBytes / sizeof(T));
    benchmark::ClobberMemory();
    auto t1 = Clock::now();
    Restore(buf, pristine);
    auto t2 = Clock::now();
    if (conv) benchmark::DoNotOptimize(conv(buf.data(), count));
    benchmark::ClobberMemory();
    auto t3 = Clock::now();
    baseTotal += std::chrono::duration<double>(t1 - t0).count();
    const double mine = std::chrono::duration<double>(t3 - t2).count();
    convTotal += mine;
    state.SetIterationTime(mine);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferBytes);
  state.counters["ratio"] = convTotal > 0 ? baseTotal / convTotal : 0;
}

#define AGAINST_SWAP(T, conv, bytes, prepare)                                              \
  void BM_##conv(benchmark::State &s) { RunAgainstSwap<T>(s, conv, bytes, prepare); }     \
  BENCHMARK(BM_##conv)->UseManualTime()->Unit(benchmark::kMicrosecond)

AGAINST_SWAP(uint16_t, Reverse2, 2, nullptr);
AGAINST_SWAP(uint32_t, Reverse4, 4, nullptr);
AGAINST_SWAP(uint64_t, Reverse8, 8, nullptr);
AGAINST_SWAP(uint64_t, Reverse16, 16, nullptr);
AGAINST_SWAP(uint32_t, FP1toFP34single, 4, Reverse4);
AGAINST_SWAP(uint32_t, FP2toFP34single, 4, nullptr);
AGAINST_SWAP(uint32_t, FP34toFP1single, 4, FP2toFP34single);
AGAINST_SWAP(uint32_t, FP34toFP2single, 4, FP2toFP34single);
AGAINST_SWAP(uint64_t, FP1toFP3double, 8, Reverse8);
AGAINST_SWAP(uint64_t, FP1toFP4double, 8, Reverse8);
AGAINST_SWAP(uint64_t, FP2toFP3double, 8, nullptr);
AGAINST_SWAP(uint64_t, FP2toFP4double, 8, nullptr);
AGAINST_SWAP(uint64_t, FP3toFP1double, 8, FP2toFP3double);
AGAINST_SWAP(uint64_t, FP4toFP1double, 8, FP2toFP4double);
AGAINST_SWAP(uint64_t, FP3toFP2double, 8, FP2toFP3double);
AGAINST_SWAP(uint64_t, FP4toFP2double, 8, FP2toFP4double);
AGAINST_SWAP(uint64_t, FP3toFP4double, 8, FP2toFP3double);
AGAINST_SWAP(uint64_t, FP4toFP3double, 8, FP2toFP4double);
AGAINST_SWAP(uint64_t, FP2toFP3doubleNEGtoPOS, 8, nullptr);
AGAINST_SWAP(uint64_t, FP2doubleNEGtoPOS, 8, nullptr);

// The exact path everywhere: a subnormal in every group of values (reported, no target).
void BM_FP2toFP4double_SubnormalInEveryGroup(benchmark::State &s) {
  RunAgainstSwap<uint64_t>(s, FP2toFP4double, 8, nullptr, 500);
}
BENCHMARK(BM_FP2toFP4double_SubnormalInEveryGroup)->UseManualTime()->Unit(benchmark::kMicrosecond);
void BM_FP34toFP2single_SubnormalInEveryGroup(benchmark::State &s) {
  RunAgainstSwap<uint32_t>(s, FP34toFP2single, 4, FP2toFP34single, 1000);
}
BENCHMARK(BM_FP34toFP2single_SubnormalInEveryGroup)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Equal layouts: the chooser gives no converter, and ConvertBuffer in place makes no
// pass over the data; the ratio is against the byte-swap loop over the same 8 MiB.
void BM_ConvertBufferEqualLayouts(benchmark::State &state) {
  const std::vector<unsigned char> pristine = MakeBuffer(8, nullptr);
  std::vector<unsigned char> buf = pristine;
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
// A fixed count: each iteration also runs the 8 MiB baseline, and the converter's own
// time is far too short for the library to reach its minimum time with it alone.
BENCHMARK(BM_ConvertBufferEqualLayouts)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
