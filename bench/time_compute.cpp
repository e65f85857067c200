// Compute and breakdown of TT2000 and EPOCH values over 1e6 dates, each reported in
// nanoseconds per value and as a ratio to a plain integer days-from-civil computation
// of the same dates measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "cdf.h"

namespace {

// Each benchmark hands a timing helper a pass over one shared table of a million dates, and the
// helper runs that pass once per iteration. When the loop is over it times an integer day count
// over the same dates and publishes both costs and their quotient as counters. The breakdown
// benchmarks compute their inputs before the timed passes begin. Passes store results in a buffer
// and show it to the optimiser, so the work cannot be dropped.
constexpr int kValues = 1000000;

struct Instant {
  long year, month, day, hour, minute, second, msec;
};

const std::vector<Instant> &Instants() {
  // Built on the first call and shared from then on. The fixed seed, with plain remainders instead
  // of a library distribution, gives the same dates in each run.
  static const std::vector<Instant> instants = [] {
    std::mt19937_64 rng(2026);
    std::vector<Instant> v(kValues);
    for (Instant &t : v) {
      // Years run from 1972 to 2099. Days stop at 28, so a date is valid whatever month is drawn,
      // and seconds stop at 59, so no leap second occurs.
      t = Instant{static_cast<long>(1972 + rng() % 128), static_cast<long>(1 + rng() % 12),
                  static_cast<long>(1 + rng() % 28),         static_cast<long>(rng() % 24),
                  static_cast<long>(rng() % 60),              static_cast<long>(rng() % 60),
                  static_cast<long>(rng() % 1000)};
    }
    return v;
  }();
  return instants;
}

// computeTT2000 of one instant, every field passed as a double.
long long TT2000Of(const Instant &t) {
  return computeTT2000(static_cast<double>(t.year), static_cast<double>(t.month),
                       static_cast<double>(t.day), static_cast<double>(t.hour),
                       static_cast<double>(t.minute), static_cast<double>(t.second),
                       static_cast<double>(t.msec), 0.0, 0.0);
}

// Howard Hinnant's days_from_civil: days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years start in March here: January and February belong to the year before, which puts the leap
  // day last.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first: y = -1 gives -400 / 400 =
  // era -1, and yoe stays within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0 and February 11; the unsigned -3 wraps and the sum wraps back. (153 * 1
  // + 2) / 5 = 31 is the days before April.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 2000-01-01 has y = 1999, era 4, yoe 399, doy 306 and doe 146037, so 584388 + 146037 - 719468 =
  // 10957 days.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The baseline: milliseconds since 1970 of every date, in integers.
void Baseline(std::vector<long long> &out) {
  const auto &in = Instants();
  for (int i = 0; i < kValues; ++i) {
    const Instant &t = in[i];
    out[i] = ((DaysFromCivil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute) * 60000 +
             t.second * 1000 + t.msec;
  }
  benchmark::DoNotOptimize(out.data());
}

// Nanoseconds per value of one pass of f, the best of a few passes.
template <class F>
double BestNsPerValue(F &&f, int passes) {
  double best = 1e300;
  for (int p = 0; p < passes; ++p) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    // Interruptions only lengthen a pass, so the minimum is the least disturbed. f must process
    // kValues values.
    best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count() / kValues);
  }
  return best;
}

// Runs one pass per iteration and reports ns per value beside the baseline's.
template <class F>
void Measure(benchmark::State &state, F &&pass) {
  std::vector<long long> base(kValues);
  double total = 0;
  long long passes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const auto end = std::chrono::steady_clock::now();
    total += std::chrono::duration<double, std::nano>(end - start).count();
    ++passes;
  }
  // This is a mean over the timed passes, while the baseline is the best of five, so even the
  // baseline benchmark can show a ratio above 1.
  const double nsPerValue = total / (static_cast<double>(passes) * kValues);
  const double baseline = BestNsPerValue([&] { Baseline(base); }, 5);
  state.counters["ns_per_value"] = nsPerValue;
  state.counters["baseline_ns"] = baseline;
  state.counters["ratio"] = nsPerValue / baseline;
}

void BM_BaselineDaysFromCivil(benchmark::State &state) {
  std::vector<long long> out(kValues);
  Measure(state, [&] { Baseline(out); });
}

void BM_ComputeTT2000(benchmark::State &state) {
  const auto &in = Instants();
  std::vector<long long> out(kValues);
  Measure(state, [&] {
    for (int i = 0; i < kValues; ++i) {
      out[i] = TT2000Of(in[i]);
    }
    benchmark::DoNotOptimize(out.data());
  });
}

void BM_BreakdownTT2000(benchmark::State &state) {
  const auto &in = Instants();
  std::vector<long long> values(kValues);
  for (int i = 0; i < kValues; ++i) {
    values[i] = TT2000Of(in[i]);
  }
  std::vector<double> out(kValues);
  Measure(state, [&] {
    for (int i = 0; i < kValues; ++i) {
      double f[9];
      breakdownTT2000(values[i], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]);
      // Year plus second gives each breakdown a result to store.
      out[i] = f[0] + f[5];
    }
    benchmark::DoNotOptimize(out.data());
  });
}

void BM_ComputeEPOCH(benchmark::State &state) {
  const auto &in = Instants();
  std::vector<double> out(kValues);
  Measure(state, [&] {
    for (int i = 0; i < kValues; ++i) {
      const Instant &t = in[i];
      out[i] = computeEPOCH(t.year, t.month, t.day, t.hour, t.minute, t.second, t.msec);
    }
    benchmark::DoNotOptimize(out.data());
  });
}

void BM_EPOCHbreakdown(benchmark::State &state) {
  const auto &in = Instants();
  std::vector<double> values(kValues);
  for (int i = 0; i < kValues; ++i) {
    const Instant &t = in[i];
    values[i] = computeEPOCH(t.year, t.month, t.day, t.hour, t.minute, t.second, t.msec);
  }
  std::vector<long> out(kValues);
  Measure(state, [&] {
    for (int i = 0; i < kValues; ++i) {
      long f[7];
      EPOCHbreakdown(values[i], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]);
      out[i] = f[0] + f[5];
    }
    benchmark::DoNotOptimize(out.data());
  });
}

// One iteration covers a million values, so a printed time of 5 ms corresponds to 5 ns per value.
BENCHMARK(BM_BaselineDaysFromCivil)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeTT2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreakdownTT2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeEPOCH)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EPOCHbreakdown)->Unit(benchmark::kMillisecond);

}  // namespace
