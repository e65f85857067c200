// Two definition puts on their hot paths, each beside a baseline measured in the same
// run:
// - IT_ZVAR_INITIAL_RECS of 100,000 records of 128 REAL8 values (100 MiB of pads),
//   create to close, against pwrite of the same bytes to a new file in 1 MiB writes;
//   ratio_vs_pwrite = fastest pwrite round / fastest put round (target: at least 0.8);
//   ratio_vs_pwrite_same_offsets compares with pwrite of the same bytes at the offsets
//   the put wrote them (the values record starts 12 bytes into a record, off any page
//   boundary), in the put's 2 MiB runs.
// - The first pad value of every zVariable of a file whose VDRs hold none (each VDR
//   grows, moves and is relinked by number), for 1,000 and for 10,000 variables;
//   ratio_per_var = cost per variable at 10,000 / cost per variable at 1,000 (target:
//   at most 2, so the predecessor lookup does not walk the chain).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cdf.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kRecords = 100000;
constexpr long kValuesPerRecord = 128;
constexpr std::int64_t kPadBytes = kRecords * kValuesPerRecord * 8;

std::string Scratch(const char *what) { return "/tmp/cdf_bench_var_defs_" + std::string(what) + std::to_string(getpid()); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Check(CDFstatus s) {
  if (s < -2000) {
    std::fprintf(stderr, "bench step failed: %ld\n", static_cast<long>(s));
    std::abort();
  }
}

// One values record of the file: where its records' bytes are and how many.
struct Block {
  std::int64_t offset, bytes;
};

std::int64_t BigEndian(int fd, std::int64_t at, int width) {
  unsigned char b[8] = {0};
  if (pread(fd, b, static_cast<std::size_t>(width), at) != width) std::abort();
  std::int64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | b[i];
  return width == 4 ? static_cast<std::int32_t>(v) : v;
}

// The values records of the file's first zVariable, from its index (a chain of leaf
// index records: entries at 28, records 12 bytes into each values record).
std::vector<Block> ValueBlocks(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  std::vector<Block> out;
  const std::int64_t vdr = BigEndian(fd, 320 + 20, 8);
  for (std::int64_t vxr = BigEndian(fd, vdr + 28, 8); vxr != 0; vxr = BigEndian(fd, vxr + 12, 8)) {
    const std::int64_t slots = BigEndian(fd, vxr + 20, 4), used = BigEndian(fd, vxr + 24, 4);
    for (std::int64_t i = 0; i < used; ++i) {
      const std::int64_t vvr = BigEndian(fd, vxr + 28 + 8 * slots + 8 * i, 8);
      out.push_back({vvr + 12, BigEndian(fd, vvr, 8) - 12});
    }
  }
  close(fd);
  return out;
}

// Where the last put wrote its pads.
std::vector<Block> g_blocks;

double InitialRecordsOnce() {
  const std::string base = Scratch("init");
  std::remove((base + ".cdf").c_str());
  const auto start = Clock::now();
  CDFid id = nullptr;
  long dims[1] = {kValuesPerRecord}, varys[1] = {VARY}, num = -1;
  Check(CDFlib(FN_CREATE, IT_CDF, base.c_str(), 0L, dims, &id, FN_END));
  Check(CDFlib(FN_CREATE, IT_ZVAR, "v", static_cast<long>(CDF_REAL8), 1L, 1L, dims, static_cast<long>(VARY), varys,
               &num, FN_END));
  Check(CDFlib(FN_PUT, IT_ZVAR_INITIAL_RECS, kRecords, FN_END));
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  const double t = Seconds(Clock::now() - start);
  g_blocks = ValueBlocks(base + ".cdf");
  std::remove((base + ".cdf").c_str());
  return t;
}

// pwrite of the blocks' bytes into a new file, in writes of at most `run` bytes.
double PwriteBlocks(const std::vector<Block> &blocks, std::size_t run) {
  const std::string path = Scratch("pwrite");
  std::vector<unsigned char> bytes(run, 0x5a);
  const auto start = Clock::now();
  const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
  if (fd < 0) std::abort();
  for (const Block &b : blocks)
    for (std::int64_t at = 0; at < b.bytes; at += static_cast<std::int64_t>(run)) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(b.bytes - at, run));
      if (pwrite(fd, bytes.data(), n, b.offset + at) != static_cast<ssize_t>(n)) std::abort();
    }
  close(fd);
  const double t = Seconds(Clock::now() - start);
  std::remove(path.c_str());
  return t;
}

// The plain baseline: the same number of bytes from offset 0 in 1 MiB writes.
double PwriteOnce() { return PwriteBlocks({{0, kPadBytes}}, 1 << 20); }
// The same bytes at the offsets the put wrote them, in runs of 2 MiB as the put's
// runs: what the format's placement costs the file system, without the library.
double PwriteSameOffsetsOnce() { return PwriteBlocks(g_blocks, 2 << 20); }

void BM_InitialRecords100MiB(benchmark::State &state) {
  // One untimed round first: the first 100 MiB a process writes pays for page-cache
  // growth that neither side should carry alone.
  InitialRecordsOnce();
  PwriteOnce();
  // The machine is shared: each side's fastest round is compared.
  double putBest = 1e9, pwriteBest = 1e9, sameBest = 1e9;
  for (auto _ : state) {
    const double put = InitialRecordsOnce();
    pwriteBest = std::min(pwriteBest, PwriteOnce());
    sameBest = std::min(sameBest, PwriteSameOffsetsOnce());
    putBest = std::min(putBest, put);
    state.SetIterationTime(put);
  }
  state.SetBytesProcessed(state.iterations() * kPadBytes);
  state.counters["ratio_vs_pwrite"] = pwriteBest / putBest;
  state.counters["ratio_vs_pwrite_same_offsets"] = sameBest / putBest;
}
BENCHMARK(BM_InitialRecords100MiB)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// A single-file CDF of n INT4 zVariables without dimensions whose zVDRs hold no pad
// value: prefix, CDR at 8, GDR at 320, then the zVDRs of 344 bytes back to back.
void WriteNoPadFile(const std::string &path, int n) {
  std::vector<unsigned char> b;
  auto be = [&b](long long v, int width) {
    for (int i = width - 1; i >= 0; --i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  constexpr long long kFirst = 404, kVdr = 344;
  const long long eof = kFirst + kVdr * n;
  be(0xCDF30001, 4), be(0x0000FFFF, 4);
  be(312, 8), be(1, 4), be(320, 8);
  for (long long v : {3LL, 9LL, 6LL, 3LL, 0LL, 0LL, 2LL, -1LL, -1LL}) be(v, 4);
  b.resize(b.size() + 256, 0);  // notice text
  be(84, 8), be(2, 4), be(0, 8), be(n ? kFirst : 0, 8), be(0, 8), be(eof, 8);
  for (long long v : {0LL, 0LL, -1LL, 0LL, static_cast<long long>(n)}) be(v, 4);
  be(0, 8), be(0, 4), be(0, 4), be(-1, 4);
  for (int i = 0; i < n; ++i) {
    be(kVdr, 8), be(8, 4) /* zVDR */, be(i + 1 < n ? kFirst + kVdr * (i + 1) : 0, 8);
    be(CDF_INT4, 4), be(-1, 4), be(0, 8), be(0, 8), be(1, 4);
    for (long long v : {0LL, 0LL, -1LL, -1LL, 1LL, static_cast<long long>(i)}) be(v, 4);
    be(-1, 8), be(0, 4);
    char name[256] = {0};
    std::snprintf(name, sizeof name, "v%d", i);
    b.insert(b.end(), name, name + 256);
    be(0, 4);  // no dimensions
  }
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(b.data(), 1, b.size(), f) != b.size()) std::abort();
  std::fclose(f);
}

// Seconds per variable to give every variable of an n-variable file its first pad.
double FirstPadsPerVar(int n) {
  const std::string base = Scratch("pads");
  WriteNoPadFile(base + ".cdf", n);
  CDFid id = nullptr;
  Check(CDFlib(FN_OPEN, IT_CDF, base.c_str(), &id, FN_END));
  const std::int32_t pad = -7;
  const auto start = Clock::now();
  for (long i = 0; i < n; ++i) Check(CDFlib(FN_SELECT, IT_ZVAR, i, FN_PUT, IT_ZVAR_PAD_VALUE, &pad, FN_END));
  const double t = Seconds(Clock::now() - start);
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  std::remove((base + ".cdf").c_str());
  return t / n;
}

void BM_FirstPads1000vs10000(benchmark::State &state) {
  setenv("CDF_VALIDATE", "no", 1);  // the fixture files are made here; opening them need not check them
  double small = 0, large = 0;
  for (auto _ : state) {
    small += FirstPadsPerVar(1000);
    const double l = FirstPadsPerVar(10000);
    large += l;
    state.SetIterationTime(l * 10000);
  }
  state.counters["ns_per_var_1000"] = small / state.iterations() * 1e9;
  state.counters["ns_per_var_10000"] = large / state.iterations() * 1e9;
  state.counters["ratio_per_var"] = large / small;
}
BENCHMARK(BM_FirstPads1000vs10000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
