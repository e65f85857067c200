// Hyper reads and writes through CDFlib beside their physical baselines, measured in
// the same run (report-only; the ratio is what is quoted):
// - whole records: IT_ZVAR_HYPERDATA get and put of 64 MiB per call over a CDF_REAL8
//   variable with records of 1 MiB and of 4 KiB (host encoding), against pread/pwrite
//   of 64 MiB per call (ratio_vs_pio = pio time / CDFlib time; 1.0 is as fast), the
//   best of five rounds on each side, the sides alternating which goes first;
// - strided: a [1024, 1024] CDF_REAL8 zVariable of 64 records, every second column
//   (counts (1024, 512), intervals (1, 2)) and every second row and column (counts
//   (512, 512), intervals (2, 2)), in a column-major file and in a row-major one,
//   against a memcpy of the result bytes (ratio_vs_memcpy = memcpy time / CDFlib time).
// The variable of the whole-record benchmarks is CDF_BENCH_HYPER_MIB MiB (default 256;
// the 1 GiB of the target takes long on a shared machine and gives the same ratios);
// the files stay in the OS cache between the write and the read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "cdf.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::int64_t kCallBytes = 64 << 20;

std::int64_t VariableBytes() { return bench::MiBFromEnv("CDF_BENCH_HYPER_MIB", 256); }
const std::string &Dir() { return bench::ScratchDir("cdf_bench_hyper"); }
using bench::Check;

// Creates a CDF of the majority with one CDF_REAL8 zVariable of the dimensions.
void CreateCdf(const std::string &name, long majority, std::vector<long> dims) {
  const std::string path = Dir() + "/" + name;
  std::remove((path + ".cdf").c_str());
  CDFid id = nullptr;
  Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, static_cast<long *>(nullptr), &id, FN_END));
  Check(CDFlib(FN_PUT, IT_CDF_MAJORITY, majority, FN_END));
  std::vector<long> varys(dims.size(), VARY);
  long num = -1;
  Check(CDFlib(FN_CREATE, IT_ZVAR, "v", CDF_REAL8, 1L, static_cast<long>(dims.size()), dims.data(), VARY,
               varys.data(), &num, FN_END));
}

// Selects records first..first+count-1 and the given dimension runs.
void Select(long first, long count, const std::vector<long> &indices, const std::vector<long> &counts,
            const std::vector<long> &intervals) {
  Check(CDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, first, IT_ZVAR_REC_COUNT, count, IT_ZVAR_REC_INTERVAL, 1L,
               IT_ZVAR_DIM_INDICES, indices.data(), IT_ZVAR_DIM_COUNTS, counts.data(), IT_ZVAR_DIM_INTERVALS,
               intervals.data(), FN_END));
}

// ---------------------------------------------------------------- whole records

// Rounds of each side; the best is kept. The sides alternate which goes first, so
// neither always meets the dirty pages the other left to the kernel.
constexpr int kWholeRounds = 5;

void BM_WholeRecords(benchmark::State &state) {
  const std::int64_t recordBytes = state.range(0);
  const long values = static_cast<long>(recordBytes / 8);
  const long perCall = static_cast<long>(kCallBytes / recordBytes);
  const std::int64_t calls = VariableBytes() / kCallBytes;
  std::vector<double> buffer(static_cast<std::size_t>(kCallBytes / 8));
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<double>(i) * 0.5;
  const std::vector<long> all = {values}, zero = {0}, one = {1};
  double putSec = 1e30, getSec = 1e30, pwriteSec = 1e30, preadSec = 1e30;
  // The library's side: puts into a new CDF, then gets of the same records.
  auto library = [&] {
    CreateCdf("whole", ROW_MAJOR, {values});
    auto start = Clock::now();
    for (std::int64_t c = 0; c < calls; ++c) {
      Select(static_cast<long>(c * perCall), perCall, zero, all, one);
      Check(CDFlib(FN_PUT, IT_ZVAR_HYPERDATA, buffer.data(), FN_END));
    }
    putSec = std::min(putSec, Seconds(Clock::now() - start));
    start = Clock::now();
    for (std::int64_t c = 0; c < calls; ++c) {
      Select(static_cast<long>(c * perCall), perCall, zero, all, one);
      Check(CDFlib(FN_GET, IT_ZVAR_HYPERDATA, buffer.data(), FN_END));
    }
    getSec = std::min(getSec, Seconds(Clock::now() - start));
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  };
  // The baseline: pwrite into a new file, then pread the same bytes back.
  auto baseline = [&] {
    const std::string plain = Dir() + "/whole.raw";
    std::remove(plain.c_str());
    const int fd = open(plain.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    const auto bytes = static_cast<std::size_t>(kCallBytes);
    auto start = Clock::now();
    for (std::int64_t c = 0; c < calls; ++c)
      if (pwrite(fd, buffer.data(), bytes, c * kCallBytes) != static_cast<ssize_t>(bytes)) std::abort();
    pwriteSec = std::min(pwriteSec, Seconds(Clock::now() - start));
    start = Clock::now();
    for (std::int64_t c = 0; c < calls; ++c)
      if (pread(fd, buffer.data(), bytes, c * kCallBytes) != static_cast<ssize_t>(bytes)) std::abort();
    preadSec = std::min(preadSec, Seconds(Clock::now() - start));
    close(fd);
    std::remove(plain.c_str());
  };
  for (auto _ : state) {
    for (int round = 0; round < kWholeRounds; ++round) {
      if (round % 2 == 0) {
        library();
        baseline();
      } else {
        baseline();
        library();
      }
    }
    state.SetIterationTime(putSec + getSec);
  }
  state.counters["put_ratio_vs_pio"] = pwriteSec / putSec;
  state.counters["get_ratio_vs_pio"] = preadSec / getSec;
  state.counters["get_GiBps"] = static_cast<double>(calls * kCallBytes) / getSec / (1 << 30);
}
BENCHMARK(BM_WholeRecords)
    ->Arg(1 << 20)
    ->Arg(4096)
    ->ArgName("record_bytes")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- strided

constexpr long kSide = 1024;
constexpr long kStridedRecords = 64;

// The file of one majority, written once per run.
void StridedFile(long majority) {
  static bool made[3] = {false, false, false};
  const std::string name = majority == ROW_MAJOR ? "strided_row" : "strided_col";
  if (made[majority]) {
    CDFid id = nullptr;
    Check(CDFlib(FN_OPEN, IT_CDF, (Dir() + "/" + name).c_str(), &id, FN_END));
    return;
  }
  CreateCdf(name, majority, {kSide, kSide});
  std::vector<double> record(static_cast<std::size_t>(kSide * kSide));
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<double>(i);
  const long nums[1] = {0};
  for (long r = 0; r < kStridedRecords; ++r) {
    Check(CDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, r, FN_END));
    Check(CDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 1L, nums, record.data(), FN_END));
  }
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  made[majority] = true;
  CDFid id = nullptr;
  Check(CDFlib(FN_OPEN, IT_CDF, (Dir() + "/" + name).c_str(), &id, FN_END));
}

// Args: majority, count and interval of each dimension.
void BM_Strided(benchmark::State &state) {
  const long majority = state.range(0);
  const std::vector<long> counts = {state.range(1), state.range(2)};
  const std::vector<long> intervals = {state.range(3), state.range(4)};
  const std::vector<long> zero = {0, 0};
  StridedFile(majority);
  const auto resultBytes = static_cast<std::size_t>(counts[0] * counts[1] * 8 * kStridedRecords);
  std::vector<unsigned char> out(resultBytes), source(resultBytes, 1);
  double hyperSec = 0, memcpySec = 0;
  // The first read brings the file into the page cache; it is not timed.
  Select(0, kStridedRecords, zero, counts, intervals);
  Check(CDFlib(FN_GET, IT_ZVAR_HYPERDATA, out.data(), FN_END));
  for (auto _ : state) {
    auto start = Clock::now();
    Check(CDFlib(FN_GET, IT_ZVAR_HYPERDATA, out.data(), FN_END));
    const double hyper = Seconds(Clock::now() - start);
    hyperSec += hyper;
    start = Clock::now();
    std::memcpy(out.data(), source.data(), resultBytes);
    benchmark::ClobberMemory();
    memcpySec += Seconds(Clock::now() - start);
    state.SetIterationTime(hyper);
  }
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  state.counters["ratio_vs_memcpy"] = memcpySec / hyperSec;
  state.counters["hyper_GiBps"] = static_cast<double>(resultBytes) * state.iterations() / hyperSec / (1 << 30);
}
BENCHMARK(BM_Strided)
    ->Args({COL_MAJOR, 1024, 512, 1, 2})
    ->Args({COL_MAJOR, 512, 512, 2, 2})
    ->Args({ROW_MAJOR, 512, 1024, 2, 1})
    ->Args({ROW_MAJOR, 512, 512, 2, 2})
    ->ArgNames({"majority", "count0", "count1", "interval0", "interval1"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
