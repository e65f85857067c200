// Calls through the ZEM module: CDF_INQUIRE through the host stand-in against the
// same CDFlib call made directly, in the same run (goal: at most 3x), and the
// handle lookup with 200 open handles, the oldest looked up, against one handle
// (goal: at most 1.5x). Each benchmark times both sides in alternation and reports
// the ratio as a counter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cdf.h"
#include "support/cdflib_call.h"
#include "module_support.h"
#include "zem_harness.h"

namespace {

using cdf::test::CallCDFlib;
using zemhost::Harness;
using zemhost::Value;
using Clock = std::chrono::steady_clock;

Harness &harness() { return bench::ModuleHarness(); }

std::string scratch_dir() { return bench::ScratchDirForRun("zemcdf_bench_"); }

int32_t module_create(const std::string &name) {
  std::string path = scratch_dir() + "/" + name;
  std::remove((path + ".cdf").c_str());
  zemhost::CallResult r = harness().call("CDF_CREATE", {Value::str(path)});
  return r.stopped ? 0 : static_cast<int32_t>(r.result.as_int());
}

void module_close(int32_t handle) { harness().call("CDF_CLOSE", {Value::i32(handle)}); }

// The items CDF_INQUIRE asks for, made directly.
void direct_inquire(CDFid id) {
  long n, encoding, majority, maxrec, nz, nr, natts, version, release, increment, decoding;
  long sizes[CDF_MAX_DIMS];
  CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_RVARS_NUM_DIMS, &n, IT_CDF_ENCODING, &encoding, IT_CDF_MAJORITY,
             &majority, IT_RVARS_MAX_REC, &maxrec, IT_RVARS_DIM_SIZES, sizes, IT_CDF_NUM_ZVARS, &nz,
             IT_CDF_NUM_RVARS, &nr, IT_CDF_NUM_ATTRS, &natts, IT_CDF_VERSION, &version, IT_CDF_RELEASE, &release,
             IT_CDF_INCREMENT, &increment, FN_CONFIRM, IT_CDF_DECODING, &decoding, FN_END);
  benchmark::DoNotOptimize(n);
}

void module_inquire(int32_t handle) {
  zemhost::CallResult r = harness().call("CDF_INQUIRE", {Value::i32(handle)});
  benchmark::DoNotOptimize(r.has_result);
}

double seconds_of(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A CDF opened directly through the library, for the direct calls.
CDFid direct_file(const std::string &name) {
  CDFid id = nullptr;
  long zero = 0;
  std::string path = scratch_dir() + "/" + name;
  std::remove((path + ".cdf").c_str());
  CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, &zero, &id, FN_END);
  return id;
}
void close_direct(CDFid id) { CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END); }

// Times two operations in alternation; the first is the benchmark's time.
struct Alternation {
  double first_s = 0, second_s = 0;
  template <class First, class Second>
  void step(benchmark::State &state, First first, Second second) {
    Clock::time_point a = Clock::now();
    first();
    Clock::time_point b = Clock::now();
    second();
    Clock::time_point c = Clock::now();
    first_s += seconds_of(b - a);
    second_s += seconds_of(c - b);
    state.SetIterationTime(seconds_of(b - a));
  }
  void report(benchmark::State &state, const char *ratio_name, bool with_second_ns) const {
    if (with_second_ns) state.counters["direct_ns"] = second_s / static_cast<double>(state.iterations()) * 1e9;
    state.counters[ratio_name] = second_s > 0 ? first_s / second_s : 0;
  }
};

// CDF_INQUIRE through the harness against the direct CDFlib call.
void BM_InquireThroughModule(benchmark::State &state) {
  int32_t handle = module_create("inquire_module");
  CDFid id = direct_file("inquire_direct");
  Alternation t;
  for (auto _ : state) t.step(state, [&] { module_inquire(handle); }, [&] { direct_inquire(id); });
  t.report(state, "ratio_to_direct", true);
  module_close(handle);
  close_direct(id);
}
BENCHMARK(BM_InquireThroughModule)->UseManualTime()->MinTime(0.2);

// The routine alone, called through its table record inside one command (no
// argument copies or result snapshots of the harness), against the direct call.
void BM_InquireRoutineOnly(benchmark::State &state) {
  int32_t handle = module_create("inquire_routine");
  CDFid id = direct_file("inquire_routine_direct");
  auto routine = reinterpret_cast<ZemFunctionPtr>(harness().routine("CDF_INQUIRE")->funct_addr);
  Alternation t;
  zemhost::CallResult run = harness().run("CDF_INQUIRE", [&] {
    ZemVariable *arg = ZEM_GettmpLong(handle);
    for (auto _ : state) t.step(state, [&] { ZEM_Deltmp(routine(1, &arg, nullptr)); }, [&] { direct_inquire(id); });
    ZEM_Deltmp(arg);
  });
  if (run.stopped) state.SkipWithError(run.stop->text.c_str());
  t.report(state, "ratio_to_direct", true);
  module_close(handle);
  close_direct(id);
}
BENCHMARK(BM_InquireRoutineOnly)->UseManualTime()->MinTime(0.2);

// The oldest of 200 open handles against the newest, which is found first: the
// cost of one handle.
void BM_OldestOf200Handles(benchmark::State &state) {
  std::vector<int32_t> handles;
  for (int i = 0; i < 200; ++i) handles.push_back(module_create("many" + std::to_string(i)));
  int32_t oldest = handles.front(), newest = handles.back();
  Alternation t;
  for (auto _ : state) t.step(state, [&] { module_inquire(oldest); }, [&] { module_inquire(newest); });
  t.report(state, "ratio_to_one_handle", false);
  for (int32_t h : handles) module_close(h);
}
BENCHMARK(BM_OldestOf200Handles)->UseManualTime()->MinTime(0.2);

}  // namespace
