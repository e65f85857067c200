// CDF_VARGET of a whole variable through the ZEM module: 32 records of 1024 x 1024
// CDF_REAL8 values (256 MiB, host encoding, uncompressed, row-major), read with
// REC_COUNT=32 and /TO_COLUMN_MAJOR into a host array, against pread of the same
// bytes plus a plain single-thread nested-loop transposition of each record, in the
// same run (goal: baseline time / routine time >= 0.5), and beside a single-thread
// transposition in 32 x 32 tiles (tiled_baseline_over_routine). Also the same read without
// reordering against pread alone. The page cache is warm: the file is read once
// before timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cdf.h"
#include "tests/support/cdflib_call.h"
#include "module_support.h"
#include "zem_harness.h"

namespace {

using cdf::test::CallCDFlib;
using zemhost::Harness;
using zemhost::Keyword;
using zemhost::Value;
using Clock = std::chrono::steady_clock;

constexpr long kSide = 1024;                                // values per dimension
constexpr long kRecords = 32;                               // records read
constexpr size_t kRecordValues = kSide * kSide;             // values of one record
constexpr size_t kBytes = kRecordValues * kRecords * 8;     // 256 MiB

Harness &harness() { return bench::ModuleHarness(); }

std::string scratch_dir() { return bench::ScratchDirForRun("zemcdf_varget_"); }

// The file, made once: record r holds r x 2^20 + i at value i.
const std::string &data_file() {
  static std::string path = [] {
    std::string p = scratch_dir() + "/big";
    CDFid id = nullptr;
    CallCDFlib(FN_CREATE, IT_CDF, p.c_str(), 0L, nullptr, &id, FN_END);
    CallCDFlib(FN_SELECT, IT_CDF, id, FN_PUT, IT_CDF_MAJORITY, ROW_MAJOR, FN_END);
    long sizes[2] = {kSide, kSide}, varys[2] = {VARY, VARY}, num = -1;
    CallCDFlib(FN_SELECT, IT_CDF, id, FN_CREATE, IT_ZVAR, "v", CDF_REAL8, 1L, 2L, sizes, VARY, varys, &num, FN_END);
    std::vector<double> record(kRecordValues);
    long idx[2] = {0, 0}, itv[2] = {1, 1};
    for (long r = 0; r < kRecords; ++r) {
      for (size_t i = 0; i < kRecordValues; ++i) record[i] = static_cast<double>(r * kRecordValues + i);
      CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, num, IT_ZVAR_REC_NUMBER, r, IT_ZVAR_REC_COUNT, 1L,
                 IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, sizes,
                 IT_ZVAR_DIM_INTERVALS, itv, FN_PUT, IT_ZVAR_HYPERDATA, record.data(), FN_END);
    }
    CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
    return p;
  }();
  return path;
}

double seconds_of(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The physical baseline: pread of 256 MiB of the file, optionally followed by a
// plain nested-loop transposition of each record into a second buffer.
struct Baseline {
  int fd = -1;
  std::vector<double> read_buffer, transposed;
  Baseline() : read_buffer(kRecordValues * kRecords), transposed(kRecordValues * kRecords) {
    fd = ::open((data_file() + ".cdf").c_str(), O_RDONLY);
  }
  ~Baseline() {
    if (fd >= 0) ::close(fd);
  }
  void read() {
    char *p = reinterpret_cast<char *>(read_buffer.data());
    size_t done = 0;
    while (done < kBytes) {
      ssize_t n = ::pread(fd, p + done, kBytes - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    benchmark::DoNotOptimize(p);
  }
  void transpose() {
    for (long r = 0; r < kRecords; ++r) {
      const double *from = read_buffer.data() + r * kRecordValues;
      double *to = transposed.data() + r * kRecordValues;
      for (long i = 0; i < kSide; ++i)
        for (long j = 0; j < kSide; ++j) to[j * kSide + i] = from[i * kSide + j];
    }
    benchmark::ClobberMemory();
  }
  // The same transposition in square tiles that stay in the cache.
  void transpose_tiled() {
    constexpr long kTile = 32;
    for (long r = 0; r < kRecords; ++r) {
      const double *from = read_buffer.data() + r * kRecordValues;
      double *to = transposed.data() + r * kRecordValues;
      for (long i0 = 0; i0 < kSide; i0 += kTile)
        for (long j0 = 0; j0 < kSide; j0 += kTile)
          for (long i = i0; i < i0 + kTile; ++i)
            for (long j = j0; j < j0 + kTile; ++j) to[j * kSide + i] = from[i * kSide + j];
    }
    benchmark::ClobberMemory();
  }
};

void varget(int32_t handle, zemhost::Variable &out, bool to_column) {
  std::vector<Keyword> kw = {Keyword("REC_COUNT", Value::i64(kRecords))};
  if (to_column) kw.emplace_back("TO_COLUMN_MAJOR", Value::i32(1));
  zemhost::CallResult r = harness().call("CDF_VARGET", {Value::i32(handle), Value::str("v"), zemhost::Arg(out)}, kw);
  if (r.stopped) std::fprintf(stderr, "CDF_VARGET: %s\n", r.stop->text.c_str());
}

void run(benchmark::State &state, bool to_column) {
  zemhost::CallResult opened = harness().call("CDF_OPEN", {Value::str(data_file())});
  auto handle = static_cast<int32_t>(opened.result.as_int());
  zemhost::Variable &out = harness().var("out");
  Baseline base;
  base.read();  // warm the page cache
  varget(handle, out, to_column);
  double routine_s = 0, baseline_s = 0, tiled_s = 0;
  for (auto _ : state) {
    Clock::time_point a = Clock::now();
    varget(handle, out, to_column);
    Clock::time_point b = Clock::now();
    base.read();
    if (to_column) base.transpose();
    Clock::time_point c = Clock::now();
    if (to_column) {
      base.read();
      base.transpose_tiled();
    }
    Clock::time_point d = Clock::now();
    routine_s += seconds_of(b - a);
    baseline_s += seconds_of(c - b);
    tiled_s += seconds_of(d - c);
    state.SetIterationTime(seconds_of(b - a));
  }
  state.counters["baseline_ms"] = baseline_s / static_cast<double>(state.iterations()) * 1e3;
  state.counters["baseline_over_routine"] = routine_s > 0 ? baseline_s / routine_s : 0;
  if (to_column) state.counters["tiled_baseline_over_routine"] = routine_s > 0 ? tiled_s / routine_s : 0;
  harness().call("CDF_CLOSE", {Value::i32(handle)});
  harness().clear_variables();
}

void BM_VarGetToColumnMajor(benchmark::State &state) { run(state, true); }
BENCHMARK(BM_VarGetToColumnMajor)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_VarGetFileOrder(benchmark::State &state) { run(state, false); }
BENCHMARK(BM_VarGetFileOrder)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
