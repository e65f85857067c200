// The cost of one CDFlib call (a one-item list through the dispatcher and a handler)
// beside a baseline measured in the same run: a plain variadic function that reads the
// same four words. The "ratio" counter is CDFlib's time over the baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdarg>

#include "core/testing.h"
#include "engine/ops/dispatch/cdflib.h"

namespace {

// A handler that serves one item of one word and hands every other item back.
CDFstatus Serve(cdf::ArgCursor *cursor, cdf::CurrentState *) {
  if (cursor->item != IT_CDF_ENCODING) return cdf::ForeignItem(cursor);
  benchmark::DoNotOptimize(cursor->Pointer<long>());
  return CDF_OK;
}

// The least any variadic entry does for the same list: read its words.
__attribute__((noinline)) long ReadWords(long function, ...) {
  va_list args;
  va_start(args, function);
  const long item = va_arg(args, long);
  void *out = va_arg(args, void *);
  const long end = va_arg(args, long);
  va_end(args);
  benchmark::DoNotOptimize(out);
  return function + item + end;
}

// Seconds for n calls of call().
template <class Call>
double Time(long n, Call call) {
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CDFlibOneItem(benchmark::State &state) {
  cdf::testing::DispatchTable().current[FN_GET - FN_CREATE] = Serve;
  long out = 0;
  for (auto _ : state) benchmark::DoNotOptimize(CDFlib(FN_GET, IT_CDF_ENCODING, &out, FN_END));
  // The ratio, from both measured back to back over the same number of calls.
  const long n = 1000000;
  const double lib = Time(n, [&] { benchmark::DoNotOptimize(CDFlib(FN_GET, IT_CDF_ENCODING, &out, FN_END)); });
  const double base = Time(n, [&] { benchmark::DoNotOptimize(ReadWords(FN_GET, IT_CDF_ENCODING, &out, FN_END)); });
  state.counters["ratio"] = base > 0 ? lib / base : 0;
  cdf::testing::ResetDispatcherState();
}
BENCHMARK(BM_CDFlibOneItem);

}  // namespace
