// CDF_READCDF through the host stand-in beside a plain CDFlib loop that reads the
// same facts, entries and records (one hyper get of all records per variable), on a
// file of N zVariables (CDF_REAL8, dimension [3]) of 1,000 records each, two
// variable-attribute entries per variable and 10 global entries.
// Counters (best of three rounds, each side in the same run):
// - ratio_whole: CDF_READCDF over the plain loop (goal: at most 1.5);
// - ratio_dataonly: CDF_READCDF /DATAONLY over the loop's data part (goal: 1.5);
// - split: the loop's entry lookups (entries_ms) and record reads (reads_ms), and what
//   the reader spends beyond them (hash_and_copies_ms);
// - ns_per_var: the reader's time per variable, to compare N = 100 with N = 1,000.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cdf.h"
#include "support/cdflib_call.h"
#include "module_support.h"
#include "zem_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using cdf::test::CallCDFlib;
using zemhost::Keyword;
using zemhost::Value;

constexpr long kRecords = 1000;
constexpr long kGlobalEntries = 10;

zemhost::Harness &harness() { return bench::ModuleHarness(); }

struct Scratch : bench::ScratchCwd {
  Scratch() : ScratchCwd("cdf_bench_readcdf_") {}
};

void check(CDFstatus s) {
  if (s < CDF_OK) std::abort();
}

void make_file(const std::string &path, long vars) {
  CDFid id = nullptr;
  long none[CDF_MAX_DIMS] = {}, three[CDF_MAX_DIMS] = {3}, varys[CDF_MAX_DIMS] = {VARY}, num = -1;
  check(CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, none, &id, FN_END));
  std::vector<double> values(static_cast<size_t>(kRecords * 3));
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  long idx[CDF_MAX_DIMS] = {}, cnt[CDF_MAX_DIMS] = {3}, itv[CDF_MAX_DIMS] = {1};
  for (long v = 0; v < vars; ++v) {
    check(CallCDFlib(FN_CREATE, IT_ZVAR, ("v" + std::to_string(v)).c_str(), CDF_REAL8, 1L, 1L, three, VARY, varys,
                     &num, FN_END));
    check(CallCDFlib(FN_SELECT, IT_ZVAR, v, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, kRecords, IT_ZVAR_REC_INTERVAL,
                     1L, IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, cnt, IT_ZVAR_DIM_INTERVALS, itv, FN_PUT,
                     IT_ZVAR_HYPERDATA, values.data(), FN_END));
  }
  check(CallCDFlib(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &num, FN_END));
  for (long e = 0; e < kGlobalEntries; ++e)
    check(CallCDFlib(FN_SELECT, IT_GENTRY, e, FN_PUT, IT_GENTRY_DATA, CDF_CHAR, 5L, "entry", FN_END));
  for (const char *name : {"UNITS", "FIELDNAM"}) {
    check(CallCDFlib(FN_CREATE, IT_ATTR, name, VARIABLE_SCOPE, &num, FN_END));
    for (long v = 0; v < vars; ++v)
      check(CallCDFlib(FN_SELECT, IT_ZENTRY, v, FN_PUT, IT_ZENTRY_DATA, CDF_CHAR, 2L, "nT", FN_END));
  }
  check(CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

struct LoopTimes {
  double entries = 0, reads = 0;
};

// The plain loop: facts of each variable, its entries, then all its records.
LoopTimes plain_loop(CDFid id, long vars, bool data_only) {
  LoopTimes t;
  std::vector<double> out(static_cast<size_t>(kRecords * 3));
  long idx[CDF_MAX_DIMS] = {}, cnt[CDF_MAX_DIMS] = {3}, itv[CDF_MAX_DIMS] = {1};
  char text[CDF_ATTR_NAME_LEN256 + 1];
  for (long v = 0; v < vars; ++v) {
    auto t0 = Clock::now();
    if (!data_only) {
      long type = 0, elems = 0, ndims = 0, sizes[CDF_MAX_DIMS], dvar[CDF_MAX_DIMS], rv = 0, written = 0;
      check(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, v, FN_GET, IT_ZVAR_DATATYPE, &type, IT_ZVAR_NUM_ELEMS, &elems,
                       IT_ZVAR_NUM_DIMS, &ndims, IT_ZVAR_DIM_SIZES, sizes, IT_ZVAR_DIM_VARYS, dvar, IT_ZVAR_REC_VARY,
                       &rv, IT_ZVAR_NAME, text, IT_ZVAR_NUM_RECS_WRITTEN, &written, FN_END));
      for (long a = 1; a <= 2; ++a)
        check(CallCDFlib(FN_SELECT, IT_ATTR, a, IT_ZENTRY, v, FN_GET, IT_ZENTRY_DATATYPE, &type, IT_ZENTRY_NUM_ELEMS,
                         &elems, IT_ZENTRY_DATA, text, FN_END));
    }
    auto t1 = Clock::now();
    check(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, v, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, kRecords,
                     IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, cnt,
                     IT_ZVAR_DIM_INTERVALS, itv, FN_GET, IT_ZVAR_HYPERDATA, out.data(), FN_END));
    auto t2 = Clock::now();
    t.entries += std::chrono::duration<double, std::milli>(t1 - t0).count();
    t.reads += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  if (!data_only)
    for (long e = 0; e < kGlobalEntries; ++e) {
      auto t0 = Clock::now();
      check(CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, e, FN_GET, IT_GENTRY_DATA, text, FN_END));
      t.entries += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
  return t;
}

double reader_ms(int32_t handle, bool data_only) {
  std::vector<Keyword> kw;
  if (data_only) kw.emplace_back("DATAONLY", Value::i32(1));
  auto t0 = Clock::now();
  zemhost::CallResult r = harness().call("CDF_READCDF", {Value::i32(handle)}, kw);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  if (r.stopped) std::abort();
  return ms;
}

void BM_ReadCdf(benchmark::State &state) {
  const long vars = state.range(0);
  Scratch scratch;
  make_file("bench", vars);
  zemhost::CallResult opened = harness().call("CDF_OPEN", {Value::str("bench")});
  if (opened.stopped) std::abort();
  const int32_t handle = static_cast<int32_t>(opened.result.as_int());
  CDFid id = nullptr;
  check(CallCDFlib(FN_OPEN, IT_CDF, "bench", &id, FN_END));
  double best_whole = 1e300, best_data = 1e300, best_loop = 1e300, best_loop_data = 1e300;
  LoopTimes split;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      best_whole = std::min(best_whole, reader_ms(handle, false));
      best_data = std::min(best_data, reader_ms(handle, true));
      LoopTimes t = plain_loop(id, vars, false);
      if (t.entries + t.reads < best_loop) best_loop = t.entries + t.reads, split = t;
      LoopTimes d = plain_loop(id, vars, true);
      best_loop_data = std::min(best_loop_data, d.reads);
    }
  }
  check(CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END));
  harness().call("CDF_CLOSE", {Value::i32(handle)});
  state.counters["readcdf_ms"] = best_whole;
  state.counters["loop_ms"] = best_loop;
  state.counters["ratio_whole"] = best_whole / best_loop;
  state.counters["dataonly_ms"] = best_data;
  state.counters["ratio_dataonly"] = best_data / best_loop_data;
  state.counters["entries_ms"] = split.entries;
  state.counters["reads_ms"] = split.reads;
  state.counters["hash_and_copies_ms"] = best_whole - best_loop;
  state.counters["ns_per_var"] = best_whole * 1e6 / static_cast<double>(vars);
}
BENCHMARK(BM_ReadCdf)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
