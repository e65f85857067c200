// Time text: nanoseconds per value to encode and to parse EPOCH, EPOCH16 and TT2000
// values in their default styles, beside snprintf and sscanf of the same fields
// measured in the same run. Each benchmark reports lib_ns, base_ns and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cdf.h"

namespace {

// Compares the library's time encoders and parsers with the C formatted I/O calls on matching
// text. Each benchmark prepares its values, and either their broken-down fields or their encoded
// strings, before timing starts. It then passes two callables taking an index to a shared runner,
// which times a full batch of each in every iteration. Only the library batch counts as the
// benchmark's own time; the other appears in the counters.
constexpr int kValues = 1024;  // values per timed batch
constexpr double kMsPerDay = 86400000.0;
// Milliseconds from the start of year 0: 2000 * 365 + 485 leap days = 730485 days, times 86400000.
constexpr double kEpoch2000 = 63113904000000.0;  // 2000-01-01T00:00:00.000
constexpr const char *kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// EPOCH values spread over 30 years with varying milliseconds.
std::vector<double> Epochs() {
  std::vector<double> v(kValues);
  // Value 1 is 10.7 days and 7.919 s after the start, 2000-01-11 16:48:07.919. The last index,
  // 1023, lands just under 30 years on.
  for (int i = 0; i < kValues; ++i) v[i] = kEpoch2000 + i * 10.7 * kMsPerDay + i * 7919.0;
  return v;
}

// Times one batch of op and one of baseline per iteration; reports both per value.
template <class Op, class Base>
void RunPair(benchmark::State &state, Op op, Base base) {
  using Clock = std::chrono::steady_clock;
  double libNs = 0, baseNs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kValues; ++i) op(i);
    auto t1 = Clock::now();
    for (int i = 0; i < kValues; ++i) base(i);
    auto t2 = Clock::now();
    double lib = std::chrono::duration<double, std::nano>(t1 - t0).count();
    libNs += lib;
    baseNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    // The framework expects seconds, hence the factor 1e-9. The time is for a whole batch of
    // kValues calls, not for one.
    state.SetIterationTime(lib * 1e-9);
  }
  double n = static_cast<double>(state.iterations()) * kValues;
  state.counters["lib_ns"] = libNs / n;
  state.counters["base_ns"] = baseNs / n;
  // Above 1 the library is slower, the opposite sense to ratio_vs_pread in the paged file
  // benchmark.
  state.counters["ratio"] = libNs / baseNs;
}

// The fields of a value, as the baseline prints and scans them.
struct Fields {
  // The members are long to match the %ld conversions, and their order matters because
  // EncodeTT2000 fills the struct by position.
  long y, mo, d, h, mi, s, ms, us, ns, ps;
};

void EncodeEpoch(benchmark::State &state) {
  std::vector<double> values = Epochs();
  std::vector<Fields> f(kValues);
  // Breaking the values down here leaves the baseline only the formatting to pay for.
  for (int i = 0; i < kValues; ++i)
    EPOCHbreakdown(values[i], &f[i].y, &f[i].mo, &f[i].d, &f[i].h, &f[i].mi, &f[i].s, &f[i].ms);
  char text[64];
  RunPair(
      state,
      [&](int i) {
        encodeEPOCH(values[i], text);
        benchmark::DoNotOptimize(text);
      },
      [&](int i) {
        const Fields &x = f[i];
        std::snprintf(text, sizeof text, "%02ld-%s-%04ld %02ld:%02ld:%02ld.%03ld", x.d,
                      kMonths[x.mo - 1], x.y, x.h, x.mi, x.s, x.ms);
        benchmark::DoNotOptimize(text);
      });
}

void ParseEpoch(benchmark::State &state) {
  std::vector<double> values = Epochs();
  std::vector<std::string> texts(kValues);
  char text[64];
  for (int i = 0; i < kValues; ++i) {
    encodeEPOCH(values[i], text);
    // The text is copied because the next encode overwrites the buffer. Both parsers then read the
    // same strings.
    texts[i] = text;
  }
  RunPair(
      state, [&](int i) { benchmark::DoNotOptimize(toParseEPOCH(texts[i].c_str())); },
      [&](int i) {
        Fields x;
        // Three %c conversions fill this without a terminator, so it must not be used as a string.
        // The baseline does not turn the month name into a number.
        char m[3];
        benchmark::DoNotOptimize(std::sscanf(texts[i].c_str(),
                                             "%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%3ld", &x.d, &m[0],
                                             &m[1], &m[2], &x.y, &x.h, &x.mi, &x.s, &x.ms));
        benchmark::DoNotOptimize(x);
      });
}

std::vector<double> Epoch16s() {
  std::vector<double> values = Epochs();
  std::vector<double> v(2 * kValues);
  for (int i = 0; i < kValues; ++i) {
    // An EPOCH16 value is a pair of doubles: whole seconds since year 0, then picoseconds within
    // that second. Flooring drops the EPOCH milliseconds, which the second element replaces.
    v[2 * i] = std::floor(values[i] / 1000.0);
    // Value 0 reads .123.456.789.012 as milli-, micro-, nano- and picoseconds. The largest,
    // 123457788483, stays below the 10^12 that make a second.
    v[2 * i + 1] = 123456789012.0 + i * 977.0;
  }
  return v;
}

void EncodeEpoch16(benchmark::State &state) {
  std::vector<double> values = Epoch16s();
  std::vector<Fields> f(kValues);
  for (int i = 0; i < kValues; ++i) {
    Fields &x = f[i];
    // Value i starts at element 2 * i, so the pointer covers both halves of the pair.
    EPOCH16breakdown(&values[2 * i], &x.y, &x.mo, &x.d, &x.h, &x.mi, &x.s, &x.ms, &x.us, &x.ns,
                     &x.ps);
  }
  char text[64];
  RunPair(
      state,
      [&](int i) {
        encodeEPOCH16(&values[2 * i], text);
        benchmark::DoNotOptimize(text);
      },
      [&](int i) {
        const Fields &x = f[i];
        std::snprintf(text, sizeof text,
                      "%02ld-%s-%04ld %02ld:%02ld:%02ld.%03ld.%03ld.%03ld.%03ld", x.d,
                      kMonths[x.mo - 1], x.y, x.h, x.mi, x.s, x.ms, x.us, x.ns, x.ps);
        benchmark::DoNotOptimize(text);
      });
}

void ParseEpoch16(benchmark::State &state) {
  std::vector<double> values = Epoch16s();
  std::vector<std::string> texts(kValues);
  char text[64];
  for (int i = 0; i < kValues; ++i) {
    encodeEPOCH16(&values[2 * i], text);
    texts[i] = text;
  }
  double out[2];
  RunPair(
      state, [&](int i) { benchmark::DoNotOptimize(toParseEPOCH16(texts[i].c_str(), out)); },
      [&](int i) {
        Fields x;
        char m[3];
        benchmark::DoNotOptimize(std::sscanf(
            texts[i].c_str(), "%2ld-%c%c%c-%4ld %2ld:%2ld:%2ld.%3ld.%3ld.%3ld.%3ld", &x.d, &m[0],
            &m[1], &m[2], &x.y, &x.h, &x.mi, &x.s, &x.ms, &x.us, &x.ns, &x.ps));
        benchmark::DoNotOptimize(x);
      });
}

// TT2000 values spread over 30 years from 2000, with varying nanoseconds.
std::vector<long long> TT2000s() {
  std::vector<long long> v(kValues);
  // The step is about 10.7 days plus 123457 ns. The LL suffix makes the product 64-bit; the
  // largest, about 9.46e17, is well within range.
  for (int i = 0; i < kValues; ++i) v[i] = i * 925000000123457LL;
  return v;
}

void EncodeTT2000(benchmark::State &state) {
  std::vector<long long> values = TT2000s();
  std::vector<Fields> f(kValues);
  for (int i = 0; i < kValues; ++i) {
    double d[9];
    breakdownTT2000(values[i], &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8]);
    // The doubles are cut to long for %ld, and the picosecond field is 0 because TT2000 counts
    // whole nanoseconds.
    f[i] = {long(d[0]), long(d[1]), long(d[2]), long(d[3]), long(d[4]),
            long(d[5]), long(d[6]), long(d[7]), long(d[8]), 0};
  }
  char text[64];
  RunPair(
      state,
      [&](int i) {
        encodeTT2000(values[i], text, 3L);
        benchmark::DoNotOptimize(text);
      },
      [&](int i) {
        const Fields &x = f[i];
        // Three zero-padded groups join into nine decimals: 5, 40 and 7 print as .005040007.
        std::snprintf(text, sizeof text, "%04ld-%02ld-%02ldT%02ld:%02ld:%02ld.%03ld%03ld%03ld",
                      x.y, x.mo, x.d, x.h, x.mi, x.s, x.ms, x.us, x.ns);
        benchmark::DoNotOptimize(text);
      });
}

void ParseTT2000(benchmark::State &state) {
  std::vector<long long> values = TT2000s();
  std::vector<std::string> texts(kValues);
  char text[64];
  for (int i = 0; i < kValues; ++i) {
    encodeTT2000(values[i], text, 3L);
    texts[i] = text;
  }
  RunPair(
      state, [&](int i) { benchmark::DoNotOptimize(parseTT2000(texts[i].c_str())); },
      [&](int i) {
        Fields x;
        char sep;
        // %c takes the T, and %9ld reads the whole fraction as one number, so x.ns spans 0 to
        // 999999999 here instead of 0 to 999 as in EncodeTT2000.
        benchmark::DoNotOptimize(std::sscanf(texts[i].c_str(), "%4ld-%2ld-%2ld%c%2ld:%2ld:%2ld.%9ld",
                                             &x.y, &x.mo, &x.d, &sep, &x.h, &x.mi, &x.s, &x.ns));
        benchmark::DoNotOptimize(x);
      });
}

// Manual time makes the framework use the value from SetIterationTime; otherwise the baseline
// batch would count too.
BENCHMARK(EncodeEpoch)->UseManualTime();
BENCHMARK(ParseEpoch)->UseManualTime();
BENCHMARK(EncodeEpoch16)->UseManualTime();
BENCHMARK(ParseEpoch16)->UseManualTime();
BENCHMARK(EncodeTT2000)->UseManualTime();
BENCHMARK(ParseTT2000)->UseManualTime();

}  // namespace
