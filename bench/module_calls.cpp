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
#include "zem_harness.h"

namespace {

using cdf::test::CallCDFlib;
using zemhost::Harness;
using zemhost::Value;
using Clock = std::chrono::steady_clock;

Harness &harness() {
  static Harness *h = [] {
    auto *made = new Harness;
    if (made->load(CDF_MODULE_PATH).entry_result != 1) std::fprintf(stderr, "the module did not load\n");
    return made;
  }();
  return *h;
}

std::string scratch_dir() {
  static std::string dir = [] {
    std::string d = std::filesystem::temp_directory_path() / ("zemcdf_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] { std::filesystem::remove_all(scratch_dir()); });
    return d;
  }();
  return dir;
}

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

// CDF_INQUIRE through the harness against the direct CDFlib call.
void BM_InquireThroughModule(benchmark::State &state) {
  int32_t handle = module_create("inquire_module");
  CDFid id = nullptr;
  long zero = 0;
  std::string direct = scratch_dir() + "/inquire_direct";
  std::remove((direct + ".cdf").c_str());
  CallCDFlib(FN_CREATE, IT_CDF, direct.c_str(), 0L, &zero, &id, FN_END);
  double module_s = 0, direct_s = 0;
  for (auto _ : state) {
    Clock::time_point a = Clock::now();
    module_inquire(handle);
    Clock::time_point b = Clock::now();
    direct_inquire(id);
    Clock::time_point c = Clock::now();
    module_s += seconds_of(b - a);
    direct_s += seconds_of(c - b);
    state.SetIterationTime(seconds_of(b - a));
  }
  state.counters["direct_ns"] = direct_s / static_cast<double>(state.iterations()) * 1e9;
  state.counters["ratio_to_direct"] = direct_s > 0 ? module_s / direct_s : 0;
  module_close(handle);
  CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
}
BENCHMARK(BM_InquireThroughModule)->UseManualTime()->MinTime(0.2);

// The routine alone, called through its table record inside one command (no
// argument copies or result snapshots of the harness), against the direct call.
void BM_InquireRoutineOnly(benchmark::State &state) {
  int32_t handle = module_create("inquire_routine");
  CDFid id = nullptr;
  long zero = 0;
  std::string direct = scratch_dir() + "/inquire_routine_direct";
  std::remove((direct + ".cdf").c_str());
  CallCDFlib(FN_CREATE, IT_CDF, direct.c_str(), 0L, &zero, &id, FN_END);
  auto def = harness().routine("CDF_INQUIRE");
  auto routine = reinterpret_cast<ZemFunctionPtr>(def->funct_addr);
  double module_s = 0, direct_s = 0;
  zemhost::CallResult run = harness().run("CDF_INQUIRE", [&] {
    ZemVariable *arg = ZEM_GettmpLong(handle);
    for (auto _ : state) {
      Clock::time_point a = Clock::now();
      ZemVariable *result = routine(1, &arg, nullptr);
      ZEM_Deltmp(result);
      Clock::time_point b = Clock::now();
      direct_inquire(id);
      Clock::time_point c = Clock::now();
      module_s += seconds_of(b - a);
      direct_s += seconds_of(c - b);
      state.SetIterationTime(seconds_of(b - a));
    }
    ZEM_Deltmp(arg);
  });
  if (run.stopped) state.SkipWithError(run.stop->text.c_str());
  state.counters["direct_ns"] = direct_s / static_cast<double>(state.iterations()) * 1e9;
  state.counters["ratio_to_direct"] = direct_s > 0 ? module_s / direct_s : 0;
  module_close(handle);
  CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
}
BENCHMARK(BM_InquireRoutineOnly)->UseManualTime()->MinTime(0.2);

// The oldest of 200 open handles against a single open handle.
void BM_OldestOf200Handles(benchmark::State &state) {
  std::vector<int32_t> handles;
  for (int i = 0; i < 200; ++i) handles.push_back(module_create("many" + std::to_string(i)));
  int32_t oldest = handles.front(), newest = handles.back();
  double oldest_s = 0, newest_s = 0;
  for (auto _ : state) {
    Clock::time_point a = Clock::now();
    module_inquire(oldest);
    Clock::time_point b = Clock::now();
    module_inquire(newest);  // found first: the cost of one handle
    Clock::time_point c = Clock::now();
    oldest_s += seconds_of(b - a);
    newest_s += seconds_of(c - b);
    state.SetIterationTime(seconds_of(b - a));
  }
  state.counters["ratio_to_one_handle"] = newest_s > 0 ? oldest_s / newest_s : 0;
  for (int32_t h : handles) module_close(h);
}
BENCHMARK(BM_OldestOf200Handles)->UseManualTime()->MinTime(0.2);

}  // namespace
