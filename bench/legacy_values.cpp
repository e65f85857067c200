// Values of legacy-file variables through the legacy entry points beside physical
// baselines measured in the same run (report-only; the ratios are what is quoted):
// - 64 MiB of CDF_REAL8 (1,024 values per record) in a standard zVariable, one whole
//   record per call: writes against pwrite and reads against pread of the same bytes
//   (ratio_vs_pio = pio time / library time; 1.0 is as fast), and in the network
//   encoding against pread plus a plain byte-swap loop; beside the same workload on a
//   current-generation file (legacy_over_current; 1.0 is as fast);
// - sparse-records appends, one record per call: cost per record at 10^5 records over
//   that at 10^4 (per_record_ratio; 1.0 means no growth);
// - a sparse-records variable with every other record written: one-record reads of
//   its 10,000 runs of missing records over those of its 10,000 stored records
//   (missing_over_stored).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cdf.h"
#include "core/memory.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/values.h"
#include "engine/state/var.h"
#include "engine/vars/var_setup.h"
#include "legacy/values.h"
#include "legacy/vars.h"

namespace {

using cdf::PagedFile;
using cdf::V_open;
using cdf::V_close;
using cdf::V_delete;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::int64_t kGdr = 312, kVdr = 372;
constexpr std::int32_t kValuesPerRecord = 1024;
constexpr std::int32_t kRecords = 8192;  // 64 MiB of CDF_REAL8

void Put(std::vector<unsigned char> &b, std::int64_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A legacy file with one zVariable of CDF_REAL8 x values (one dimension): the prefix,
// a CDR, a GDR and the VDR, laid out from the legacy format's tables.
std::string MakeFile(std::int32_t encoding, std::int32_t values, std::int32_t sparse) {
  std::vector<unsigned char> b(static_cast<std::size_t>(kVdr + 132 + 8), 0);
  Put(b, 0, static_cast<std::int32_t>(0xCDF26002u));
  Put(b, 4, 0x0000FFFF);
  const std::int32_t cdr[12] = {304, 1, static_cast<std::int32_t>(kGdr), 2, 7, encoding, 3, 0, 0, 2, -1, -1};
  for (int i = 0; i < 12; ++i) Put(b, 8 + 4 * i, cdr[i]);
  const std::int32_t gdr[15] = {60, 2, 0, static_cast<std::int32_t>(kVdr), 0, static_cast<std::int32_t>(b.size()),
                                0, 0, -1, 0, 1, 0, 0, -1, -1};
  for (int i = 0; i < 15; ++i) Put(b, kGdr + 4 * i, gdr[i]);
  const std::int32_t vdr[16] = {140, 8, 0, CDF_REAL8, -1, 0, 0, 1, sparse, 0, -1, -1, 1, 0, -1, 0};
  for (int i = 0; i < 16; ++i) Put(b, kVdr + 4 * i, vdr[i]);
  b[kVdr + 64] = 'x';
  Put(b, kVdr + 128, 1);
  Put(b, kVdr + 132, values);
  Put(b, kVdr + 136, -1);
  char name[] = "/tmp/cdf_bench_legacy_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0 || write(fd, b.data(), b.size()) != static_cast<ssize_t>(b.size())) std::abort();
  close(fd);
  return name;
}

// The file open as the current CDF, its record filled as open fills it.
struct Open {
  Open(const std::string &path, std::int32_t encoding) : path(path) {
    file = V_open(path.c_str(), "r+");
    cdf = cdf::NewOpenCDF();
    // The page budget open gives a single-file CDF.
    if (file == nullptr || cdf::V_setcache(file, cdf->workFileCache) != 0) std::abort();
    cdf->wideOffsets = 0;
    cdf->workFile = cdf->cdfFile = file;
    cdf->gdrOffset32 = static_cast<std::int32_t>(kGdr);
    cdf->encoding = encoding;
    cdf->accessMode = cdf::ACCESS_READ_WRITE;
    cdf->zVarCount = cdf->zVarSlots = 1;
    cdf->zVarTable = static_cast<cdf::Var **>(CallocateMemory(1, sizeof(cdf::Var *)));
    cdf->pathName = static_cast<char *>(cdf_AllocateMemory(path.size() + 1));
    std::strcpy(cdf->pathName, path.c_str());
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_END);
    cdf::InitCURobjectsStates(cdf);
    if (cdf::InitVar(cdf, 0, 1, &var) != CDF_OK) std::abort();
  }
  ~Open() {
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_END);
    cdf::legacy::FlushAllVarStages(cdf, nullptr);
    cdf::FreeVar(cdf->zVarTable[0]);
    cdf_FreeMemory(cdf->zVarTable);
    cdf_FreeMemory(cdf->pathName);
    cdf->zVarTable = nullptr;
    cdf->zVarSlots = cdf->zVarCount = 0;
    cdf->pathName = nullptr;
    for (PagedFile **scratch : {&cdf->stageFile, &cdf->compressScratch}) {
      if (*scratch) V_delete(*scratch, nullptr);
      *scratch = nullptr;
    }
    V_close(file, nullptr, nullptr);
    cdf::DeleteOpenCDF(cdf);
    std::remove(path.c_str());
  }
  void Select() const { CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_END); }
  std::string path;
  PagedFile *file = nullptr;
  cdf::OpenCDF *cdf = nullptr;
  cdf::Var *var = nullptr;
};

std::vector<double> Record(std::int32_t r) {
  std::vector<double> v(kValuesPerRecord);
  for (std::int32_t i = 0; i < kValuesPerRecord; ++i) v[i] = r * 1e-3 + i;
  return v;
}

// Seconds of pwrite into a new file and pread back (with an optional byte swap of
// every 8 bytes) of the same records, one call per record: the best of three rounds.
void PlainIo(bool swap, double *writeSec, double *readSec) {
  *writeSec = *readSec = 1e30;
  std::vector<double> rec = Record(1);
  const std::size_t bytes = rec.size() * 8;
  for (int round = 0; round < 3; ++round) {
    char name[] = "/tmp/cdf_bench_legacy_pio_XXXXXX";
    const int fd = mkstemp(name);
    auto start = Clock::now();
    for (std::int32_t r = 0; r < kRecords; ++r)
      if (pwrite(fd, rec.data(), bytes, static_cast<off_t>(r) * bytes) != static_cast<ssize_t>(bytes)) std::abort();
    *writeSec = std::min(*writeSec, Seconds(Clock::now() - start));
    start = Clock::now();
    for (std::int32_t r = 0; r < kRecords; ++r) {
      if (pread(fd, rec.data(), bytes, static_cast<off_t>(r) * bytes) != static_cast<ssize_t>(bytes)) std::abort();
      if (swap)
        for (auto &d : rec) {
          std::uint64_t u;
          std::memcpy(&u, &d, 8);
          u = __builtin_bswap64(u);
          std::memcpy(&d, &u, 8);
        }
    }
    *readSec = std::min(*readSec, Seconds(Clock::now() - start));
    benchmark::DoNotOptimize(rec.data());
    close(fd);
    std::remove(name);
  }
}

// The same workload on a current-generation file made through CDFlib, through the
// current generation's value entry points.
void CurrentIo(std::int32_t encoding, double *writeSec, double *readSec) {
  *writeSec = *readSec = 1e30;
  std::vector<double> rec = Record(1);
  for (int round = 0; round < 3; ++round) {
    char dir[] = "/tmp/cdf_bench_legacy_cur_XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    const std::string path = std::string(dir) + "/current";
    CDFid id = nullptr;
    long dims[1] = {0}, varys[1] = {VARY}, sizes[1] = {kValuesPerRecord}, num = 0;
    (void)dims;
    if (CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, dims, &id, FN_END) != CDF_OK) std::abort();
    if (CDFlib(FN_PUT, IT_CDF_ENCODING, static_cast<long>(encoding), FN_END) != CDF_OK) std::abort();
    if (CDFlib(FN_CREATE, IT_ZVAR, "x", CDF_REAL8, 1L, 1L, sizes, VARY, varys, &num, FN_END) != CDF_OK)
      std::abort();
    auto *cdf = static_cast<cdf::OpenCDF *>(id);
    cdf::Var *var = nullptr;
    if (cdf::InitVar64(cdf, 0, 1, &var) != CDF_OK) std::abort();
    auto start = Clock::now();
    for (std::int32_t r = 0; r < kRecords; ++r)
      if (cdf::WriteVarValues64(cdf, var, r, 0, kValuesPerRecord, rec.data()) != CDF_OK) std::abort();
    *writeSec = std::min(*writeSec, Seconds(Clock::now() - start));
    start = Clock::now();
    for (std::int32_t r = 0; r < kRecords; ++r)
      if (cdf::ReadVarValues64(cdf, var, r, 0, kValuesPerRecord, rec.data()) != CDF_OK) std::abort();
    *readSec = std::min(*readSec, Seconds(Clock::now() - start));
    CDFlib(FN_DELETE, IT_CDF, FN_END);
    rmdir(dir);
  }
}

// Whole-record writes into a new legacy file, then reads, one record per call: the
// best of three rounds, beside pwrite/pread and the current generation.
void BM_StandardRecords(benchmark::State &state) {
  const bool network = state.range(0) != 0;
  const std::int32_t enc = network ? NETWORK_ENCODING : IBMPC_ENCODING;
  double writeT = 1e30, readT = 1e30;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      Open o(MakeFile(enc, kValuesPerRecord, 0), enc);
      std::vector<double> rec = Record(1);
      auto start = Clock::now();
      for (std::int32_t r = 0; r < kRecords; ++r)
        if (cdf::legacy::WriteVarValues(o.cdf, o.var, r, 0, kValuesPerRecord, rec.data()) != CDF_OK) std::abort();
      writeT = std::min(writeT, Seconds(Clock::now() - start));
      start = Clock::now();
      for (std::int32_t r = 0; r < kRecords; ++r)
        if (cdf::legacy::ReadVarValues(o.cdf, o.var, r, 0, kValuesPerRecord, rec.data()) != CDF_OK) std::abort();
      readT = std::min(readT, Seconds(Clock::now() - start));
    }
  }
  double pw = 0, pr = 0, cw = 0, cr = 0;
  PlainIo(network, &pw, &pr);
  CurrentIo(enc, &cw, &cr);
  state.counters["write_ratio_vs_pio"] = pw / writeT;
  state.counters["read_ratio_vs_pio"] = pr / readT;
  state.counters["write_legacy_over_current"] = writeT / cw;
  state.counters["read_legacy_over_current"] = readT / cr;
}
BENCHMARK(BM_StandardRecords)->Arg(0)->Arg(1)->ArgName("network")->Iterations(1)->Unit(benchmark::kMillisecond);

// Seconds per appended record of a sparse-records variable of one value per record.
double AppendCost(std::int32_t records) {
  Open o(MakeFile(IBMPC_ENCODING, 1, PAD_SPARSERECORDS), IBMPC_ENCODING);
  const double v = 1.5;
  const auto start = Clock::now();
  for (std::int32_t r = 0; r < records; ++r)
    if (cdf::legacy::WriteVarValues(o.cdf, o.var, r, 0, 1, &v) != CDF_OK) std::abort();
  cdf::legacy::FlushAllVarStages(o.cdf, nullptr);
  return Seconds(Clock::now() - start) / records;
}

void BM_SparseAppends(benchmark::State &state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    small = AppendCost(10000);
    large = AppendCost(100000);
  }
  state.counters["us_per_record_1e4"] = small * 1e6;
  state.counters["us_per_record_1e5"] = large * 1e6;
  state.counters["per_record_ratio"] = large / small;
}
BENCHMARK(BM_SparseAppends)->Iterations(1)->Unit(benchmark::kMillisecond);

// A sparse-records variable with every other record written (each its own block):
// seconds for one-record reads of its 10,000 stored records and of the 10,000 runs of
// one missing record between them, one call per record, in record order.
void ReadStoredAndMissing(double *stored, double *missing) {
  constexpr std::int32_t kRuns = 10000;
  Open o(MakeFile(IBMPC_ENCODING, 1, PAD_SPARSERECORDS), IBMPC_ENCODING);
  const double v = 2.5;
  for (std::int32_t r = 0; r < 2 * kRuns; r += 2)
    if (cdf::legacy::WriteVarValues(o.cdf, o.var, r, 0, 1, &v) != CDF_OK) std::abort();
  o.Select();
  cdf::legacy::FlushAllVarStages(o.cdf, nullptr);
  double out = 0;
  for (const std::int32_t parity : {0, 1}) {
    const auto start = Clock::now();
    for (std::int32_t r = parity; r < 2 * kRuns; r += 2) cdf::legacy::ReadVarValues(o.cdf, o.var, r, 0, 1, &out);
    (parity == 0 ? *stored : *missing) = Seconds(Clock::now() - start);
  }
  benchmark::DoNotOptimize(out);
}

void BM_MissingRuns(benchmark::State &state) {
  double stored = 0, missing = 0;
  for (auto _ : state) ReadStoredAndMissing(&stored, &missing);
  state.counters["us_per_stored_read"] = stored / 1e4 * 1e6;
  state.counters["us_per_missing_run"] = missing / 1e4 * 1e6;
  state.counters["missing_over_stored"] = missing / stored;
}
BENCHMARK(BM_MissingRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
