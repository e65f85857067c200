// Calls through the ZEM module: CDF_INQUIRE through the host stand-in against the
// same CDFlib call made directly that builds the same structure through the host's
// interface (goal: at most 3x), and the handle lookup with 200 open handles, the
// oldest looked up, against one handle (goal: at most 1.5x). Each benchmark times
// both sides in alternation and reports the ratio as a counter; plain_call_ns is
// the CDFlib call alone, without the structure.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cdf.h"
#include "tests/support/cdflib_call.h"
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

// The names of the encoding and decoding codes in the files of this benchmark.
const char *encoding_name(long code) {
  if (code != IBMPC_ENCODING) {
    std::fprintf(stderr, "encoding %ld\n", code);
    std::abort();  // only host-encoded files here
  }
  return "IBMPC_ENCODING";
}
const char *decoding_name(long code) {
  if (code == HOST_DECODING) return "HOST_DECODING";
  if (code != IBMPC_DECODING) {
    std::fprintf(stderr, "decoding %ld\n", code);
    std::abort();
  }
  return "IBMPC_DECODING";
}

// The CDF_INQUIRE structure, built as a caller of the host's interface builds it:
// the direct call, then a temporary structure of the same tags.
ZemVariable *direct_inquire_struct(CDFid id) {
  long n, encoding, majority, maxrec, nz, nr, natts, version, release, increment, decoding;
  long sizes[CDF_MAX_DIMS];
  CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_RVARS_NUM_DIMS, &n, IT_CDF_ENCODING, &encoding, IT_CDF_MAJORITY,
             &majority, IT_RVARS_MAX_REC, &maxrec, IT_RVARS_DIM_SIZES, sizes, IT_CDF_NUM_ZVARS, &nz,
             IT_CDF_NUM_RVARS, &nr, IT_CDF_NUM_ATTRS, &natts, IT_CDF_VERSION, &version, IT_CDF_RELEASE, &release,
             IT_CDF_INCREMENT, &increment, FN_CONFIRM, IT_CDF_DECODING, &decoding, FN_END);
  if (n != 0) {
    std::fprintf(stderr, "%ld rDimensions\n", n);
    std::abort();  // files without rDimensions here: DIM is [0]
  }
  static int64_t dim_dims[2] = {1, 1};
  static ZemStructTagDef tags[] = {
      {"NDIMS", nullptr, ZEM_TYP_INT32, 0},   {"DECODING", nullptr, ZEM_TYP_TEXT, 0},
      {"ENCODING", nullptr, ZEM_TYP_TEXT, 0}, {"MAJORITY", nullptr, ZEM_TYP_TEXT, 0},
      {"MAXREC", nullptr, ZEM_TYP_INT32, 0},  {"NVARS", nullptr, ZEM_TYP_INT32, 0},
      {"NZVARS", nullptr, ZEM_TYP_INT32, 0},  {"NATTS", nullptr, ZEM_TYP_INT32, 0},
      {"VERSION", nullptr, ZEM_TYP_TEXT, 0},  {"DIM", dim_dims, ZEM_TYP_INT32, 0},
      {nullptr, nullptr, 0, 0},
  };
  static ZemStructDef def = ZEM_MakeStruct(nullptr, tags);
  static int64_t offset[10];
  static bool offsets_read = [] {
    for (int t = 0; t < 10; ++t) offset[t] = ZEM_StructTagInfoByIndex(def, t, ZEM_MSG_STOP, nullptr);
    return true;
  }();
  (void)offsets_read;
  ZemVariable *result = nullptr;
  char *data = ZEM_MakeTempStruct(def, 1, nullptr, &result, 1);
  auto put32 = [&](int tag, long value) {
    int32_t v = static_cast<int32_t>(value);
    std::memcpy(data + offset[tag], &v, sizeof v);
  };
  auto put_text = [&](int tag, const char *text) {
    ZEM_StrStore(reinterpret_cast<ZemStringDesc *>(data + offset[tag]), text);
  };
  char version_text[3 * 21 + 3];
  std::snprintf(version_text, sizeof version_text, "%ld.%ld.%ld", version, release, increment);
  put32(0, n);
  put_text(1, decoding_name(decoding));
  put_text(2, encoding_name(encoding));
  put_text(3, majority == COL_MAJOR ? "COL_MAJOR" : "ROW_MAJOR");
  put32(4, maxrec);
  put32(5, nr);
  put32(6, nz);
  put32(7, natts);
  put_text(8, version_text);
  put32(9, 0);
  return result;
}

// The structure handed to the caller as the harness hands a function's result over:
// its snapshot, then its release.
zemhost::Value direct_inquire_delivered(CDFid id) {
  zemhost::Value v;
  zemhost::CallResult r = harness().run("DIRECT", [&] {
    ZemVariable *result = direct_inquire_struct(id);
    v = zemhost::snapshot(result);
    ZEM_Deltmp(result);
  });
  if (r.stopped) std::abort();
  return v;
}

void module_inquire(int32_t handle) {
  zemhost::CallResult r = harness().call("CDF_INQUIRE", {Value::i32(handle)});
  benchmark::DoNotOptimize(r.has_result);
}

double seconds_of(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One file made by CDF_CREATE and closed, then opened both ways: through the module
// (the handle) and directly (the id), so both sides read the same facts.
struct SharedFile {
  int32_t handle = 0;
  CDFid id = nullptr;
  explicit SharedFile(const std::string &name) {
    std::string path = scratch_dir() + "/" + name;
    module_close(module_create(name));
    zemhost::CallResult r = harness().call("CDF_OPEN", {Value::str(path)});
    if (r.stopped) std::abort();
    handle = static_cast<int32_t>(r.result.as_int());
    bench::Check(CallCDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
  }
  ~SharedFile();
};

// Values compare equal in everything a caller reads.
bool same(const Value &a, const Value &b) {
  if (a.kind != b.kind || a.type != b.type || a.dims != b.dims || a.bytes != b.bytes || a.strings != b.strings ||
      a.tag_names != b.tag_names || a.tag_offsets != b.tag_offsets || a.elements.size() != b.elements.size())
    return false;
  for (size_t e = 0; e < a.elements.size(); ++e) {
    if (a.elements[e].size() != b.elements[e].size()) return false;
    for (size_t t = 0; t < a.elements[e].size(); ++t)
      if (!same(a.elements[e][t], b.elements[e][t])) return false;
  }
  return true;
}
void close_direct(CDFid id) { CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END); }

SharedFile::~SharedFile() {
  module_close(handle);
  close_direct(id);
}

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

// CDF_INQUIRE through the harness (which hands the caller the result's snapshot)
// against the direct call building the same structure, handed over the same way.
void BM_InquireThroughModule(benchmark::State &state) {
  SharedFile file("inquire_shared");
  zemhost::CallResult first = harness().call("CDF_INQUIRE", {Value::i32(file.handle)});
  if (first.stopped || !same(first.result, direct_inquire_delivered(file.id))) {
    state.SkipWithError("the direct side does not build what CDF_INQUIRE returns");
    return;
  }
  Alternation t;
  double plain_s = 0;
  for (auto _ : state) {
    t.step(state, [&] { module_inquire(file.handle); }, [&] { benchmark::DoNotOptimize(direct_inquire_delivered(file.id)); });
    Clock::time_point a = Clock::now();
    direct_inquire(file.id);
    plain_s += seconds_of(Clock::now() - a);
  }
  t.report(state, "ratio_to_direct", true);
  state.counters["plain_call_ns"] = plain_s / static_cast<double>(state.iterations()) * 1e9;
}
BENCHMARK(BM_InquireThroughModule)->UseManualTime()->MinTime(0.2);

// The routine alone, called through its table record inside one command (no
// argument copies or result snapshots of the harness), against the direct call
// building the same structure; both release their structure.
void BM_InquireRoutineOnly(benchmark::State &state) {
  SharedFile file("inquire_routine_shared");
  auto routine = reinterpret_cast<ZemFunctionPtr>(harness().routine("CDF_INQUIRE")->funct_addr);
  Alternation t;
  zemhost::CallResult run = harness().run("CDF_INQUIRE", [&] {
    ZemVariable *arg = ZEM_GettmpLong(file.handle);
    for (auto _ : state)
      t.step(state, [&] { ZEM_Deltmp(routine(1, &arg, nullptr)); }, [&] { ZEM_Deltmp(direct_inquire_struct(file.id)); });
    ZEM_Deltmp(arg);
  });
  if (run.stopped) state.SkipWithError(run.stop->text.c_str());
  t.report(state, "ratio_to_direct", true);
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
