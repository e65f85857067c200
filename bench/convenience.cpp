// Convenience functions beside the CDFlib items they are made of, measured in the same
// run (report-only; the ratios are what is quoted):
// - CDFgetVarAllRecordsByVarID of a 1e6-record CDF_REAL8 zVariable against one hyper
//   get of the same records (ratio = convenience time / hyper time; target <= 1.1);
// - CDFinsertVarRecordsByVarID of one record at 0 of 1e6 records against a hyper get
//   plus a hyper put of the moved records (target <= 1.25);
// - CDFgetAttrEntry of 10,000 gEntries read one by one in ascending order, per call,
//   against the same for 1,000 gEntries (target <= 2).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cdf.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr long kRecords = 1000000;

void Check(CDFstatus s) {
  if (s < -2000) {
    std::fprintf(stderr, "status %ld\n", static_cast<long>(s));
    std::abort();
  }
}

// A new CDF in /tmp, removed again when the benchmark ends.
struct ScratchCdf {
  explicit ScratchCdf(const char *tag) {
    path = "/tmp/cdf_bench_conv_" + std::string(tag) + "_" + std::to_string(getpid());
    std::remove((path + ".cdf").c_str());
    Check(CDFcreateCDF(path.c_str(), &id));
  }
  ~ScratchCdf() {
    CDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
    std::remove((path + ".cdf").c_str());
  }
  // A scalar CDF_REAL8 zVariable of kRecords records.
  long Real8Variable(const char *name) {
    long num = -1;
    Check(CDFlib(FN_SELECT, IT_CDF, id, FN_CREATE, IT_ZVAR, name, CDF_REAL8, 1L, 0L, static_cast<long *>(nullptr),
                 VARY, static_cast<long *>(nullptr), &num, FN_END));
    std::vector<double> values(kRecords);
    for (long i = 0; i < kRecords; ++i) values[static_cast<std::size_t>(i)] = static_cast<double>(i);
    Check(CDFputVarAllRecordsByVarID(id, 1, num, kRecords, values.data()));
    return num;
  }
  std::string path;
  CDFid id = nullptr;
};

CDFstatus Hyper(CDFid id, long var, long function, long first, long count, void *buffer) {
  long zero[1] = {0}, one[1] = {1};
  return CDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, var, IT_ZVAR_REC_NUMBER, first, IT_ZVAR_REC_COUNT, count,
                IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS, one,
                IT_ZVAR_DIM_INTERVALS, one, function, IT_ZVAR_HYPERDATA, buffer, FN_END);
}

void BM_GetAllRecords(benchmark::State &state) {
  ScratchCdf cdf("all");
  const long var = cdf.Real8Variable("v");
  std::vector<double> buffer(kRecords);
  double mine = 0, base = 0;
  bool mineFirst = true;  // the order alternates, so neither side always runs warm
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const auto t0 = Clock::now();
      if ((side == 0) == mineFirst) {
        Check(CDFgetVarAllRecordsByVarID(cdf.id, 1, var, buffer.data()));
        mine += Seconds(Clock::now() - t0);
      } else {
        Check(Hyper(cdf.id, var, FN_GET, 0, kRecords, buffer.data()));
        base += Seconds(Clock::now() - t0);
      }
    }
    mineFirst = !mineFirst;
  }
  state.counters["ratio_vs_hyper"] = mine / base;
}
BENCHMARK(BM_GetAllRecords)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_InsertAtZero(benchmark::State &state) {
  ScratchCdf cdf("insert");
  const long var = cdf.Real8Variable("v");
  const long moved = cdf.Real8Variable("w");
  std::vector<double> buffer(kRecords + 16);
  const double fresh = -1.0;
  double mine = 0, base = 0;
  long count = kRecords;
  bool mineFirst = true;  // the order alternates, so neither side always runs warm
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const auto t0 = Clock::now();
      if ((side == 0) == mineFirst) {
        Check(CDFinsertVarRecordsByVarID(cdf.id, 1, var, 0, 1, &fresh));
        mine += Seconds(Clock::now() - t0);
      } else {
        // The baseline: the same records moved up by one with one hyper get and put.
        Check(Hyper(cdf.id, moved, FN_GET, 0, count, buffer.data()));
        Check(Hyper(cdf.id, moved, FN_PUT, 1, count, buffer.data()));
        base += Seconds(Clock::now() - t0);
      }
    }
    mineFirst = !mineFirst;
    ++count;
  }
  state.counters["ratio_vs_hyper"] = mine / base;
}
BENCHMARK(BM_InsertAtZero)->Iterations(10)->Unit(benchmark::kMillisecond);

// Seconds per CDFgetAttrEntry over n gEntries read in ascending order.
double PerEntryCall(CDFid id, long attr, long n) {
  short value = 0;
  const auto t0 = Clock::now();
  for (long e = 0; e < n; ++e) Check(CDFgetAttrEntry(id, 1, attr, e, &value));
  return Seconds(Clock::now() - t0) / static_cast<double>(n);
}

void BM_GEntriesOneByOne(benchmark::State &state) {
  ScratchCdf cdf("entries");
  long small = -1, large = -1;
  Check(CDFlib(FN_CREATE, IT_ATTR, "small", GLOBAL_SCOPE, &small, FN_END));
  Check(CDFlib(FN_CREATE, IT_ATTR, "large", GLOBAL_SCOPE, &large, FN_END));
  for (long e = 0; e < 10000; ++e) {
    const short value = static_cast<short>(e);
    if (e < 1000) Check(CDFputAttrEntry(cdf.id, 1, small, e, CDF_INT2, 1, &value));
    Check(CDFputAttrEntry(cdf.id, 1, large, e, CDF_INT2, 1, &value));
  }
  double per1000 = 0, per10000 = 0;
  for (auto _ : state) {
    per1000 += PerEntryCall(cdf.id, small, 1000);
    per10000 += PerEntryCall(cdf.id, large, 10000);
  }
  state.counters["us_per_call_1000"] = 1e6 * per1000 / static_cast<double>(state.iterations());
  state.counters["us_per_call_10000"] = 1e6 * per10000 / static_cast<double>(state.iterations());
  state.counters["ratio_10000_vs_1000"] = per10000 / per1000;
}
BENCHMARK(BM_GEntriesOneByOne)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
