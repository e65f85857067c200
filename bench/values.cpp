// Variable values through CDFlib beside their physical baselines, measured in the same
// run (report-only; the ratio is what is quoted):
// - IT_ZVARS_RECORD_DATA put and get, one record per call in order, over a CDF_REAL8
//   variable with records of 1 MiB and of 4 KiB, in the host and the network encoding,
//   create to close and open to close, against the same bytes at the same offsets
//   written into a new file and read back, one pwrite/pread per record
//   (ratio_vs_pio = pio time / CDFlib time; 1.0 is as fast) and through stdio with a
//   128 KiB buffer (ratio_vs_stdio), best of three rounds, the sides alternating;
// - the resident memory a variable four times the page budget adds when written and
//   read back (rss_growth_MiB beside page_limit_MiB; run it alone, with
//   --benchmark_filter=Memory, since heap that earlier benchmarks left behind hides it);
// - random IT_ZVAR_VALUE reads of a CDF_REAL4 [3] variable over 10^4 and 10^6 records,
//   of blocked records written in pieces of 65,536 records interleaved with a second
//   variable of the same shape, of
//   one-record sparse blocks and of missing records (ns per value; the 10^6 over 10^4
//   ratio shows whether the lookup walks). Both sizes read the same 4096 distinct
//   records in a cycle, so the work asked is the same and a larger file is not charged
//   for a larger working set in the processor's caches; warm_up_ms is one pass over
//   them, which holds the one walk of the index into memory; whole_variable_ns reads
//   picks spread over the whole variable (about 16 times more distinct values at 10^6),
//   the figure a reader of random records of a large file gets;
// - a compressed variable's record r written after maximum r - 3 (2 pad records) at
//   r = 10^3 and 10^6 (us per write);
// - a time series (a TT2000 epoch and a REAL4 [3] value per record, 10^7 records, or
//   CDF_BENCH_SERIES_RECORDS) written create to close and read open to close in hyper
//   calls of 65,536 records, against pwrite/pread of the same bytes in the same pieces
//   (plus a byte swap in the network encoding), validation on and off, warm and cold,
//   with the open's share of open-to-close (with validation on: the validation's);
// - one record per call: 10^6 records of 24 bytes (CDF_BENCH_SMALL_RECORDS) put and
//   got one hyper call each, ns per record, against fwrite/fread of 24 bytes per call;
// - a 2 GiB variable (CDF_BENCH_LARGE_MIB) read in pieces of 65,536 records: the growth
//   of the peak resident set beside the CDF's cache plus the caller's buffer (run it
//   alone, with --benchmark_filter=PeakMemory, for a clean peak).
// The variable of the record benchmarks is CDF_BENCH_VALUES_MIB MiB (default 256; the
// 1 GiB of the target takes long on a shared machine and gives the same ratios).
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cdf.h"
#include "core/testing.h"
#include "engine/records/records64.h"
#include "engine/records/free_space.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/values.h"
#include "engine/state/var.h"
#include "engine/vars/var_setup.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::int64_t VariableBytes() {
  const char *mib = std::getenv("CDF_BENCH_VALUES_MIB");
  const long n = mib != nullptr ? std::atol(mib) : 256;
  return std::int64_t{n > 0 ? n : 256} << 20;
}

// A scratch directory for the run, removed at exit.
const std::string &Dir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/cdf_bench_values_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    static std::string removeAtExit;
    removeAtExit = pattern;
    std::atexit([] { std::system(("rm -rf '" + removeAtExit + "'").c_str()); });
    return std::string(pattern);
  }();
  return dir;
}

void Check(CDFstatus s) {
  if (s < -2000) {
    std::fprintf(stderr, "status %ld\n", static_cast<long>(s));
    std::abort();
  }
}

cdf::OpenCDF *Current() {
  CDFid id = nullptr;
  CDFlib(FN_CONFIRM, IT_CDF, &id, FN_END);
  return static_cast<cdf::OpenCDF *>(id);
}

// Creates a CDF with one zVariable of `values` values of a type per record.
void CreateCdf(const std::string &name, long encoding, long dataType, long values, long recVary = VARY) {
  const std::string path = Dir() + "/" + name;
  std::remove((path + ".cdf").c_str());
  CDFid id = nullptr;
  Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, static_cast<long *>(nullptr), &id, FN_END));
  if (encoding != HOST_ENCODING) Check(CDFlib(FN_PUT, IT_CDF_ENCODING, encoding, FN_END));
  long dims[1] = {values}, varys[1] = {VARY}, num = -1;
  Check(CDFlib(FN_CREATE, IT_ZVAR, "v", dataType, 1L, values > 1 ? 1L : 0L, dims, recVary, varys, &num, FN_END));
}

void SetVdr(long sel, std::int32_t value) {
  cdf::OpenCDF *cdf = Current();
  std::int64_t vdr = 0;
  Check(cdf::ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_ZVDR_HEAD, &vdr, SEL_END));
  Check(cdf::WriteVDR64(cdf, cdf->workFile, vdr, 1, sel, &value, SEL_END));
}

long RssKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// ---------------------------------------------------------------- records in order

// Rounds of each side of the record benchmarks; the best is kept.
constexpr int kRecordRounds = 3;
// The buffer of the batching baseline: the bytes of one page of the library's cache.
constexpr std::size_t kStdioBuffer = 128 << 10;

// Writes every record of a new CDF through IT_ZVARS_RECORD_DATA, from create to close,
// then reads them back from a fresh open to close, beside the same bytes at the same
// offsets written and read one pwrite/pread per record, and through stdio with a
// buffer of one cache page (batching as the library does).
void BM_Records(benchmark::State &state) {
  const std::int64_t recordBytes = state.range(0);
  const long encoding = state.range(1);
  const long values = static_cast<long>(recordBytes / 8);
  const std::int64_t records = VariableBytes() / recordBytes;
  std::vector<double> buffer(static_cast<std::size_t>(values));
  for (long i = 0; i < values; ++i) buffer[static_cast<std::size_t>(i)] = i * 0.5;
  const long nums[1] = {0};
  const std::string cdfPath = Dir() + "/records";
  const auto bytes = static_cast<std::size_t>(recordBytes);
  std::vector<std::int64_t> offsets;
  double putSec = 1e30, getSec = 1e30, pwriteSec = 1e30, preadSec = 1e30, fwriteSec = 1e30, freadSec = 1e30;
  auto library = [&] {
    auto start = Clock::now();
    CreateCdf("records", encoding, CDF_REAL8, values);
    for (std::int64_t r = 0; r < records; ++r) {
      Check(CDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, static_cast<long>(r), FN_END));
      Check(CDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 1L, nums, buffer.data(), FN_END));
    }
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    putSec = std::min(putSec, Seconds(Clock::now() - start));
    start = Clock::now();
    CDFid id = nullptr;
    Check(CDFlib(FN_OPEN, IT_CDF, cdfPath.c_str(), &id, FN_END));
    for (std::int64_t r = 0; r < records; ++r) {
      Check(CDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, static_cast<long>(r), FN_END));
      Check(CDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 1L, nums, buffer.data(), FN_END));
    }
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    getSec = std::min(getSec, Seconds(Clock::now() - start));
  };
  // The records' offsets in the file the library wrote, taken once, untimed.
  auto takeOffsets = [&] {
    CDFid id = nullptr;
    Check(CDFlib(FN_OPEN, IT_CDF, cdfPath.c_str(), &id, FN_END));
    cdf::OpenCDF *cdf = Current();
    cdf::Var *var = nullptr;
    Check(cdf::InitVar64(cdf, 0, 1, &var));
    offsets.resize(static_cast<std::size_t>(records));
    for (std::int64_t r = 0; r < records; ++r)
      Check(cdf::RecordByteOffset64(cdf, var, static_cast<std::int32_t>(r), &offsets[static_cast<std::size_t>(r)]));
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  };
  auto pio = [&] {
    const std::string plain = Dir() + "/records.raw";
    std::remove(plain.c_str());
    auto start = Clock::now();
    int fd = open(plain.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    for (std::int64_t off : offsets)
      if (pwrite(fd, buffer.data(), bytes, off) != static_cast<ssize_t>(bytes)) std::abort();
    close(fd);
    pwriteSec = std::min(pwriteSec, Seconds(Clock::now() - start));
    start = Clock::now();
    fd = open(plain.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    for (std::int64_t off : offsets)
      if (pread(fd, buffer.data(), bytes, off) != static_cast<ssize_t>(bytes)) std::abort();
    close(fd);
    preadSec = std::min(preadSec, Seconds(Clock::now() - start));
    std::remove(plain.c_str());
  };
  auto stdio = [&] {
    const std::string plain = Dir() + "/records.stdio";
    std::remove(plain.c_str());
    std::vector<char> io(kStdioBuffer);
    auto start = Clock::now();
    std::FILE *f = std::fopen(plain.c_str(), "w+b");
    if (f == nullptr || std::setvbuf(f, io.data(), _IOFBF, io.size()) != 0) std::abort();
    std::int64_t at = 0;
    for (std::int64_t off : offsets) {
      if (off != at && std::fseek(f, off, SEEK_SET) != 0) std::abort();
      if (std::fwrite(buffer.data(), 1, bytes, f) != bytes) std::abort();
      at = off + recordBytes;
    }
    if (std::fclose(f) != 0) std::abort();
    fwriteSec = std::min(fwriteSec, Seconds(Clock::now() - start));
    start = Clock::now();
    f = std::fopen(plain.c_str(), "rb");
    if (f == nullptr || std::setvbuf(f, io.data(), _IOFBF, io.size()) != 0) std::abort();
    at = 0;
    for (std::int64_t off : offsets) {
      if (off != at && std::fseek(f, off, SEEK_SET) != 0) std::abort();
      if (std::fread(buffer.data(), 1, bytes, f) != bytes) std::abort();
      at = off + recordBytes;
    }
    std::fclose(f);
    freadSec = std::min(freadSec, Seconds(Clock::now() - start));
    std::remove(plain.c_str());
  };
  for (auto _ : state) {
    // The sides alternate which goes first, so neither always meets the dirty pages the
    // other left to the kernel.
    for (int round = 0; round < kRecordRounds; ++round) {
      if (round % 2 == 0) {
        library();
        if (offsets.empty()) takeOffsets();
        pio();
        stdio();
      } else {
        stdio();
        pio();
        library();
      }
    }
    state.SetIterationTime(putSec + getSec);
  }
  state.counters["put_ratio_vs_pio"] = pwriteSec / putSec;
  state.counters["get_ratio_vs_pio"] = preadSec / getSec;
  state.counters["put_ratio_vs_stdio"] = fwriteSec / putSec;
  state.counters["get_ratio_vs_stdio"] = freadSec / getSec;
  state.counters["put_GiBps"] = static_cast<double>(records * recordBytes) / putSec / (1 << 30);
  state.counters["get_GiBps"] = static_cast<double>(records * recordBytes) / getSec / (1 << 30);
}
BENCHMARK(BM_Records)
    ->ArgsProduct({{1 << 20, 4096}, {HOST_ENCODING, NETWORK_ENCODING}})
    ->ArgNames({"record_bytes", "encoding"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- memory

// A variable four times the page budget written and read back in 1 MiB records.
void BM_MemoryOfALargeVariable(benchmark::State &state) {
  constexpr std::int64_t kBudgetPages = 256;  // 32 MiB
  cdf::testing::SetPageBudget(kBudgetPages);
  const std::int64_t records = 4 * kBudgetPages * cdf::kPageBytes >> 20;
  std::vector<double> buffer(1 << 17, 1.25);
  const long nums[1] = {0};
  long growth = 0;
  for (auto _ : state) {
    CreateCdf("memory", NETWORK_ENCODING, CDF_REAL8, 1 << 17);
    const long before = RssKiB();
    for (std::int64_t r = 0; r < records; ++r) {
      Check(CDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, static_cast<long>(r), FN_END));
      Check(CDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 1L, nums, buffer.data(), FN_END));
    }
    for (std::int64_t r = 0; r < records; ++r) {
      Check(CDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, static_cast<long>(r), FN_END));
      Check(CDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 1L, nums, buffer.data(), FN_END));
    }
    growth = RssKiB() - before;
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
  cdf::testing::SetPageBudget(0);
  state.counters["rss_growth_MiB"] = growth / 1024.0;
  state.counters["page_limit_MiB"] = static_cast<double>(kBudgetPages * cdf::kPageBytes) / (1 << 20);
  state.counters["variable_MiB"] = static_cast<double>(records);
}
BENCHMARK(BM_MemoryOfALargeVariable)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- random values

// Distinct records the random reads touch, the same at every size: about what the
// small file's layouts 1 and 2 hold (5,000 records), so the large file is asked for the
// same work and its ratio shows what the lookups cost, not what a larger working set
// costs the processor's caches.
constexpr std::size_t kDistinctPicks = 4096;

// Records per write of layout 0.
constexpr std::int64_t kPieceRecords = 65536;

// Layouts of the random reads: 0 blocked records written in pieces interleaved with a
// second variable, 1 one-record sparse blocks, 2 missing
// records of a sparse variable (pads).
void BM_RandomValues(benchmark::State &state) {
  const std::int64_t records = state.range(0);
  const int layout = static_cast<int>(state.range(1));
  // A CDF_REAL4 [3] variable: records of 12 bytes, each read picking one value.
  constexpr long kValues = 3;
  CreateCdf("random", HOST_ENCODING, CDF_REAL4, kValues);
  if (layout != 0) {
    SetVdr(SEL_VDR_SPARSE_RECORDS, PAD_SPARSERECORDS);
    SetVdr(SEL_VDR_BLOCKING_FACTOR, 1);
  }
  cdf::OpenCDF *cdf = Current();
  cdf::Var *var = nullptr;
  Check(cdf::InitVar64(cdf, 0, 1, &var));
  std::vector<float> all(static_cast<std::size_t>(records * kValues));
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<float>(i);
  if (layout == 0) {
    // As a real file grows: pieces of kPieceRecords records, each followed by a piece of
    // a second variable, so the index holds an entry per piece.
    long second = -1;
    const long dims[1] = {kValues}, varys[1] = {VARY};
    Check(CDFlib(FN_CREATE, IT_ZVAR, "w", CDF_REAL4, 1L, 1L, dims, VARY, varys, &second, FN_END));
    cdf::Var *other = nullptr;
    Check(cdf::InitVar64(cdf, second, 1, &other));
    for (std::int64_t first = 0; first < records; first += kPieceRecords) {
      const std::int64_t count = std::min<std::int64_t>(kPieceRecords, records - first);
      Check(cdf::WriteVarValues64(cdf, var, static_cast<std::int32_t>(first), 0, count * kValues,
                                  &all[static_cast<std::size_t>(first * kValues)]));
      Check(cdf::WriteVarValues64(cdf, other, static_cast<std::int32_t>(first), 0, count * kValues,
                                  &all[static_cast<std::size_t>(first * kValues)]));
    }
  } else {
    // Every other record, each its own block: the records between are missing.
    for (std::int64_t r = 0; r < records; r += 2)
      Check(cdf::WriteVarValues64(cdf, var, static_cast<std::int32_t>(r), 0, kValues,
                                  &all[static_cast<std::size_t>(r * kValues)]));
    Check(cdf::FlushStage64(cdf, var));
  }
  // kDistinctPicks distinct records in random order, drawn from those the layout asks
  // for (layout 1 the written records, layout 2 the missing ones between them).
  std::vector<long> candidates;
  for (long r = layout == 2 ? 1 : 0; r < records - (layout == 2 ? 1 : 0); r += layout == 0 ? 1 : 2)
    candidates.push_back(r);
  std::mt19937_64 gen(99);
  const std::size_t picked = std::min(kDistinctPicks, candidates.size());
  for (std::size_t i = 0; i < picked; ++i)
    std::swap(candidates[i], candidates[i + gen() % (candidates.size() - i)]);
  const std::vector<long> picks(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(picked));
  Check(CDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  float value = 0;
  // One pass over every pick before the timed reads, at every size: the first reads
  // after the writes walk the index once into memory, and every value the timed reads
  // ask for has been read once. Timed apart.
  const auto warmStart = Clock::now();
  for (long p : picks)
    Check(CDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, p, FN_GET, IT_ZVAR_VALUE, &value, FN_END));
  state.counters["warm_up_ms"] = Seconds(Clock::now() - warmStart) * 1e3;
  std::size_t k = 0;
  for (auto _ : state) {
    Check(CDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, picks[k], FN_GET, IT_ZVAR_VALUE, &value, FN_END));
    if (++k == picks.size()) k = 0;
  }
  state.counters["distinct_values"] = static_cast<double>(picks.size());
  // Beside it, reads spread over the whole variable: 65,536 picks drawn with
  // replacement from every record the layout asks for, read once untimed and then
  // timed. The large file then touches about 16 times more distinct values than the
  // small one, so this figure also shows what the larger working set costs in the
  // processor's caches (whole_variable_ns).
  std::vector<long> spread(std::size_t{1} << 16);
  for (auto &p : spread) p = candidates[static_cast<std::size_t>(gen() % candidates.size())];
  for (long p : spread) Check(CDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, p, FN_GET, IT_ZVAR_VALUE, &value, FN_END));
  const auto spreadStart = Clock::now();
  for (long p : spread) Check(CDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, p, FN_GET, IT_ZVAR_VALUE, &value, FN_END));
  state.counters["whole_variable_ns"] = Seconds(Clock::now() - spreadStart) * 1e9 / static_cast<double>(spread.size());
  benchmark::DoNotOptimize(value);
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
}
BENCHMARK(BM_RandomValues)
    ->ArgsProduct({{10000, 1000000}, {0, 1, 2}})
    ->ArgNames({"records", "layout"})
    ->MinTime(0.2)
    ->Unit(benchmark::kNanosecond);

// ---------------------------------------------------------------- compressed gaps

// Record r of a compressed variable written after maximum r - 3: two records of pads.
void BM_CompressedGap(benchmark::State &state) {
  const std::int64_t r0 = state.range(0);
  CreateCdf("gap", HOST_ENCODING, CDF_INT4, 1);
  cdf::OpenCDF *cdf = Current();
  std::int64_t cpr = 0;
  Check(cdf::AllocateIR64(cdf, 28, &cpr));
  cdf::CPRRecord64 image{};
  image.recordSize = 28;
  image.recordType = RECORD_TYPE_CPR;
  image.compressionType = COMPRESSION_GZIP;
  image.numParms = 1;
  image.parms[0] = 1;
  Check(cdf::WriteCPR64(cdf->workFile, cpr, SEL_WHOLE_RECORD, &image, SEL_END));
  std::int64_t vdr = 0;
  Check(cdf::ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_ZVDR_HEAD, &vdr, SEL_END));
  std::int32_t flags = VDR_FLAG_RECORD_VARIES | VDR_FLAG_PAD_VALUE | VDR_FLAG_COMPRESSED;
  Check(cdf::WriteVDR64(cdf, cdf->workFile, vdr, 1, SEL_VDR_FLAGS, &flags, SEL_VDR_CPR_SPR_OFFSET, &cpr,
                        SEL_END));
  cdf::Var *var = nullptr;
  Check(cdf::InitVar64(cdf, 0, 1, &var));
  const std::int32_t value = 7;
  Check(cdf::WriteVarValues64(cdf, var, static_cast<std::int32_t>(r0 - 3), 0, 1, &value));
  std::int64_t r = r0;
  for (auto _ : state) {
    Check(cdf::WriteVarValues64(cdf, var, static_cast<std::int32_t>(r), 0, 1, &value));
    r += 3;
  }
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
}
BENCHMARK(BM_CompressedGap)->Arg(1000)->Arg(1000000)->ArgName("r")->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---------------------------------------------------------------- time series

namespace series {

// Records per hyper call and of the whole series (CDF_BENCH_SERIES_RECORDS, default
// 10^7: 200 MB of a TT2000 epoch and a REAL4 [3] value per record).
constexpr long kPiece = 65536;
std::int64_t Records() {
  const char *n = std::getenv("CDF_BENCH_SERIES_RECORDS");
  const long r = n != nullptr ? std::atol(n) : 10000000;
  return r > 0 ? r : 10000000;
}
constexpr int kRounds = 5;

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

// The bytes of one piece of each variable, as the caller holds them.
struct Pieces {
  std::vector<long long> epoch = std::vector<long long>(kPiece);
  std::vector<float> field = std::vector<float>(3 * kPiece);
  // The same bytes swapped to big-endian, written by the baseline of the network encoding.
  std::vector<unsigned char> swapped = std::vector<unsigned char>(kPiece * 20);
  Pieces() {
    for (long i = 0; i < kPiece; ++i) epoch[static_cast<std::size_t>(i)] = 600000000000000000LL + i * 1000000000LL;
    for (std::size_t i = 0; i < field.size(); ++i) field[i] = static_cast<float>(i) * 0.25f;
  }
};

// Reverses each `width`-byte value (4 or 8) of n bytes from `from` into `to`, in loops
// the compiler vectorises.
void Swap(const void *from, void *to, std::size_t n, int width) {
  const auto *in = static_cast<const unsigned char *>(from);
  auto *out = static_cast<unsigned char *>(to);
  if (width == 8) {
    for (std::size_t i = 0; i < n; i += 8) {
      std::uint64_t v;
      std::memcpy(&v, in + i, 8);
      v = __builtin_bswap64(v);
      std::memcpy(out + i, &v, 8);
    }
  } else {
    for (std::size_t i = 0; i < n; i += 4) {
      std::uint32_t v;
      std::memcpy(&v, in + i, 4);
      v = __builtin_bswap32(v);
      std::memcpy(out + i, &v, 4);
    }
  }
}

void SelectPiece(long var, long first, long count, bool vector) {
  const long zero[1] = {0}, three[1] = {3}, one[1] = {1};
  Check(CDFlib(FN_SELECT, IT_ZVAR, var, IT_ZVAR_REC_NUMBER, first, IT_ZVAR_REC_COUNT, count, IT_ZVAR_REC_INTERVAL,
               1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS, vector ? three : one, IT_ZVAR_DIM_INTERVALS, one,
               FN_END));
}

// Drops a file's pages from the kernel's cache (written back first).
void DropFromCache(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

}  // namespace series

// Args: encoding, validation at open (1 on, 0 off), cold read (1: the file dropped from
// the kernel's cache before each read). The series written with hyper puts of 65,536
// records per call from create to close, read back from open to close with hyper gets;
// the baseline writes the same bytes in the same pieces into a new file with pwrite and
// reads them back with pread (plus a byte swap of every value in the network encoding).
// Best of five rounds, the sides alternating, and the first round apart.
void BM_TimeSeries(benchmark::State &state) {
  using namespace series;
  const long encoding = state.range(0);
  const bool validate = state.range(1) != 0;
  const bool cold = state.range(2) != 0;
  const bool swap = encoding != HOST_ENCODING;
  const std::int64_t records = Records();
  Pieces p;
  const std::string path = Dir() + "/series";
  const std::string raw = Dir() + "/series.raw";
  const std::size_t epochBytes = static_cast<std::size_t>(kPiece) * 8, fieldBytes = static_cast<std::size_t>(kPiece) * 12;
  double writeSec = 1e30, readSec = 1e30, pwriteSec = 1e30, preadSec = 1e30;
  double firstWrite = 0, firstRead = 0, firstPwrite = 0, firstPread = 0;
  double openSec = 0;  // the open (with its validation) of the best read round
  auto library = [&](bool first) {
    std::remove((path + ".cdf").c_str());
    auto start = Clock::now();
    CDFid id = nullptr;
    Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, static_cast<long *>(nullptr), &id, FN_END));
    if (encoding != HOST_ENCODING) Check(CDFlib(FN_PUT, IT_CDF_ENCODING, encoding, FN_END));
    long dims[1] = {3}, varys[1] = {VARY}, epochNum = -1, fieldNum = -1;
    Check(CDFlib(FN_CREATE, IT_ZVAR, "Epoch", CDF_TIME_TT2000, 1L, 0L, dims, VARY, varys, &epochNum, FN_END));
    Check(CDFlib(FN_CREATE, IT_ZVAR, "B", CDF_REAL4, 1L, 1L, dims, VARY, varys, &fieldNum, FN_END));
    for (std::int64_t first = 0; first < records; first += kPiece) {
      const long count = static_cast<long>(std::min<std::int64_t>(kPiece, records - first));
      SelectPiece(epochNum, static_cast<long>(first), count, false);
      Check(CDFlib(FN_PUT, IT_ZVAR_HYPERDATA, p.epoch.data(), FN_END));
      SelectPiece(fieldNum, static_cast<long>(first), count, true);
      Check(CDFlib(FN_PUT, IT_ZVAR_HYPERDATA, p.field.data(), FN_END));
    }
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    const double w = Seconds(Clock::now() - start);
    if (cold) DropFromCache(path + ".cdf");
    CDFsetValidate(validate ? VALIDATE_MODE_ON : 0L);
    start = Clock::now();
    Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
    const double o = Seconds(Clock::now() - start);
    for (std::int64_t first = 0; first < records; first += kPiece) {
      const long count = static_cast<long>(std::min<std::int64_t>(kPiece, records - first));
      SelectPiece(0, static_cast<long>(first), count, false);
      Check(CDFlib(FN_GET, IT_ZVAR_HYPERDATA, p.epoch.data(), FN_END));
      SelectPiece(1, static_cast<long>(first), count, true);
      Check(CDFlib(FN_GET, IT_ZVAR_HYPERDATA, p.field.data(), FN_END));
    }
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    const double r = Seconds(Clock::now() - start);
    CDFsetValidate(VALIDATE_MODE_ON);
    if (first) firstWrite = w, firstRead = r;
    writeSec = std::min(writeSec, w);
    if (r < readSec) readSec = r, openSec = o;
    benchmark::DoNotOptimize(p.field.data());
  };
  auto baseline = [&](bool first) {
    std::remove(raw.c_str());
    auto start = Clock::now();
    int fd = open(raw.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    off_t at = 0;
    for (std::int64_t done = 0; done < records; done += kPiece) {
      const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kPiece, records - done));
      const void *e = p.epoch.data();
      const void *f = p.field.data();
      if (swap) {
        Swap(p.epoch.data(), p.swapped.data(), count * 8, 8);
        Swap(p.field.data(), p.swapped.data() + epochBytes, count * 12, 4);
        e = p.swapped.data();
        f = p.swapped.data() + epochBytes;
      }
      if (pwrite(fd, e, count * 8, at) != static_cast<ssize_t>(count * 8)) std::abort();
      at += static_cast<off_t>(count * 8);
      if (pwrite(fd, f, count * 12, at) != static_cast<ssize_t>(count * 12)) std::abort();
      at += static_cast<off_t>(count * 12);
    }
    close(fd);
    const double w = Seconds(Clock::now() - start);
    if (cold) DropFromCache(raw);
    start = Clock::now();
    fd = open(raw.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    at = 0;
    for (std::int64_t done = 0; done < records; done += kPiece) {
      const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kPiece, records - done));
      void *e = swap ? static_cast<void *>(p.swapped.data()) : p.epoch.data();
      void *f = swap ? static_cast<void *>(p.swapped.data() + epochBytes) : p.field.data();
      if (pread(fd, e, count * 8, at) != static_cast<ssize_t>(count * 8)) std::abort();
      at += static_cast<off_t>(count * 8);
      if (pread(fd, f, count * 12, at) != static_cast<ssize_t>(count * 12)) std::abort();
      at += static_cast<off_t>(count * 12);
      if (swap) {
        Swap(p.swapped.data(), p.epoch.data(), count * 8, 8);
        Swap(p.swapped.data() + epochBytes, p.field.data(), count * 12, 4);
      }
    }
    close(fd);
    const double r = Seconds(Clock::now() - start);
    std::remove(raw.c_str());
    if (first) firstPwrite = w, firstPread = r;
    pwriteSec = std::min(pwriteSec, w);
    preadSec = std::min(preadSec, r);
    benchmark::DoNotOptimize(p.field.data());
  };
  (void)fieldBytes;
  const double loadBefore = LoadAverage();
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      if (round % 2 == 0) {
        library(round == 0);
        baseline(round == 0);
      } else {
        baseline(false);
        library(false);
      }
    }
    state.SetIterationTime(writeSec + readSec);
  }
  state.counters["write_ratio_vs_pwrite"] = pwriteSec / writeSec;
  state.counters["read_ratio_vs_pread"] = preadSec / readSec;
  state.counters["first_write_ratio"] = firstPwrite / firstWrite;
  state.counters["first_read_ratio"] = firstPread / firstRead;
  state.counters["write_ms"] = writeSec * 1e3;
  state.counters["read_ms"] = readSec * 1e3;
  state.counters["pwrite_ms"] = pwriteSec * 1e3;
  state.counters["pread_ms"] = preadSec * 1e3;
  // The open's share of open-to-close, and the open against the whole pread: with
  // validation on, the open is almost all validation.
  state.counters["open_share"] = openSec / readSec;
  state.counters["open_vs_pread"] = openSec / preadSec;
  state.counters["load_average"] = std::max(loadBefore, LoadAverage());
  std::remove((path + ".cdf").c_str());
}
BENCHMARK(BM_TimeSeries)
    ->Args({HOST_ENCODING, 1, 0})
    ->Args({NETWORK_ENCODING, 1, 0})
    ->Args({HOST_ENCODING, 0, 0})
    ->Args({HOST_ENCODING, 1, 1})
    ->ArgNames({"encoding", "validate", "cold"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- small records

namespace small {

// Records of the one-record-per-call benchmark (CDF_BENCH_SMALL_RECORDS, default 10^6),
// each a CDF_REAL8 [3]: 24 bytes.
std::int64_t Records() {
  const char *n = std::getenv("CDF_BENCH_SMALL_RECORDS");
  const long r = n != nullptr ? std::atol(n) : 1000000;
  return r > 0 ? r : 1000000;
}
constexpr int kRounds = 3;
constexpr std::size_t kRecordBytes = 24;

}  // namespace small

// One record per call: every record of a new CDF put with its own hyper put (one
// record, the three values) from create to close, then got back one per call from open
// to close, beside the same 24 bytes per call written with fwrite into a new file and
// read back with fread (stdio with a buffer of one cache page). ns per record on each
// side and the ratios; best of three rounds, the sides alternating.
void BM_OneRecordPerCall(benchmark::State &state) {
  using namespace small;
  const std::int64_t records = Records();
  const std::string path = Dir() + "/small";
  const std::string raw = Dir() + "/small.raw";
  double values[3] = {1.5, 2.5, 3.5};
  double putSec = 1e30, getSec = 1e30, fwriteSec = 1e30, freadSec = 1e30;
  auto library = [&] {
    std::remove((path + ".cdf").c_str());
    auto start = Clock::now();
    CDFid id = nullptr;
    Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, static_cast<long *>(nullptr), &id, FN_END));
    long dims[1] = {3}, varys[1] = {VARY}, num = -1;
    Check(CDFlib(FN_CREATE, IT_ZVAR, "v", CDF_REAL8, 1L, 1L, dims, VARY, varys, &num, FN_END));
    series::SelectPiece(num, 0, 1, true);
    for (std::int64_t r = 0; r < records; ++r) {
      Check(CDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, static_cast<long>(r), FN_PUT, IT_ZVAR_HYPERDATA, values, FN_END));
    }
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    putSec = std::min(putSec, Seconds(Clock::now() - start));
    start = Clock::now();
    Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
    series::SelectPiece(0, 0, 1, true);
    for (std::int64_t r = 0; r < records; ++r) {
      Check(CDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, static_cast<long>(r), FN_GET, IT_ZVAR_HYPERDATA, values, FN_END));
    }
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    getSec = std::min(getSec, Seconds(Clock::now() - start));
    benchmark::DoNotOptimize(values);
  };
  auto stdio = [&] {
    std::remove(raw.c_str());
    std::vector<char> io(kStdioBuffer);
    auto start = Clock::now();
    std::FILE *f = std::fopen(raw.c_str(), "w+b");
    if (f == nullptr || std::setvbuf(f, io.data(), _IOFBF, io.size()) != 0) std::abort();
    for (std::int64_t r = 0; r < records; ++r)
      if (std::fwrite(values, 1, kRecordBytes, f) != kRecordBytes) std::abort();
    if (std::fclose(f) != 0) std::abort();
    fwriteSec = std::min(fwriteSec, Seconds(Clock::now() - start));
    start = Clock::now();
    f = std::fopen(raw.c_str(), "rb");
    if (f == nullptr || std::setvbuf(f, io.data(), _IOFBF, io.size()) != 0) std::abort();
    for (std::int64_t r = 0; r < records; ++r)
      if (std::fread(values, 1, kRecordBytes, f) != kRecordBytes) std::abort();
    std::fclose(f);
    freadSec = std::min(freadSec, Seconds(Clock::now() - start));
    std::remove(raw.c_str());
    benchmark::DoNotOptimize(values);
  };
  const double loadBefore = series::LoadAverage();
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      if (round % 2 == 0) {
        library();
        stdio();
      } else {
        stdio();
        library();
      }
    }
    state.SetIterationTime(putSec + getSec);
  }
  const auto n = static_cast<double>(records);
  state.counters["put_ns_per_record"] = putSec / n * 1e9;
  state.counters["get_ns_per_record"] = getSec / n * 1e9;
  state.counters["fwrite_ns_per_record"] = fwriteSec / n * 1e9;
  state.counters["fread_ns_per_record"] = freadSec / n * 1e9;
  state.counters["put_ratio_vs_fwrite"] = fwriteSec / putSec;
  state.counters["get_ratio_vs_fread"] = freadSec / getSec;
  state.counters["load_average"] = std::max(loadBefore, series::LoadAverage());
  std::remove((path + ".cdf").c_str());
}
BENCHMARK(BM_OneRecordPerCall)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- a large variable

namespace large {

// Bytes of the large variable (CDF_BENCH_LARGE_MIB MiB, default 2048), a CDF_REAL8 [4]
// of 32-byte records, read back in pieces of 65,536 records (2 MiB).
std::int64_t Bytes() {
  const char *mib = std::getenv("CDF_BENCH_LARGE_MIB");
  const long n = mib != nullptr ? std::atol(mib) : 2048;
  return std::int64_t{n > 0 ? n : 2048} << 20;
}
constexpr long kValues = 4;
constexpr std::int64_t kRecordBytes = kValues * 8;

// The process's peak resident set (VmHWM) in KiB; ResetPeak lowers it to the resident
// set of now.
long PeakKiB() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmHWM:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 10, '\n');
  }
  return 0;
}
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out.flush());
}

}  // namespace large

// The memory a large variable takes to read: written once (untimed), then read from open
// to close in hyper gets of 65,536 records. The growth of the peak resident set over
// the read (peak_growth_MiB; the caller's buffer is resident before) beside the CDF's
// cache (300 pages) plus the caller's buffer (bound_MiB): at most the bound plus a
// constant (over_bound_MiB, negative when below the bound).
void BM_LargeVariablePeakMemory(benchmark::State &state) {
  using namespace large;
  const std::int64_t records = Bytes() / kRecordBytes;
  const std::string path = Dir() + "/large";
  std::vector<double> piece(static_cast<std::size_t>(series::kPiece * kValues), 0.5);
  std::remove((path + ".cdf").c_str());
  CDFid id = nullptr;
  Check(CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, static_cast<long *>(nullptr), &id, FN_END));
  long dims[1] = {kValues}, varys[1] = {VARY}, num = -1;
  Check(CDFlib(FN_CREATE, IT_ZVAR, "v", CDF_REAL8, 1L, 1L, dims, VARY, varys, &num, FN_END));
  const long zero[1] = {0}, one[1] = {1};
  for (std::int64_t first = 0; first < records; first += series::kPiece) {
    const long count = static_cast<long>(std::min<std::int64_t>(series::kPiece, records - first));
    Check(CDFlib(FN_SELECT, IT_ZVAR, num, IT_ZVAR_REC_NUMBER, static_cast<long>(first), IT_ZVAR_REC_COUNT, count,
                 IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS, dims,
                 IT_ZVAR_DIM_INTERVALS, one, FN_PUT, IT_ZVAR_HYPERDATA, piece.data(), FN_END));
  }
  Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
  long growthKiB = 0;
  bool measured = true;
  double readSec = 0;
  for (auto _ : state) {
    // Pages that earlier CDFs left in the process's page pool would serve the read
    // without growing the resident set: the pool is emptied first (a budget of one page
    // trims it) and the heap handed back, so the growth shows every page the read takes.
    cdf::testing::SetPageBudget(1);
    cdf::testing::SetPageBudget(0);
    malloc_trim(0);
    const long before = RssKiB();
    measured = ResetPeak();
    const auto start = Clock::now();
    Check(CDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END));
    for (std::int64_t first = 0; first < records; first += series::kPiece) {
      const long count = static_cast<long>(std::min<std::int64_t>(series::kPiece, records - first));
      Check(CDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, static_cast<long>(first), IT_ZVAR_REC_COUNT, count,
                   IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS, dims,
                   IT_ZVAR_DIM_INTERVALS, one, FN_GET, IT_ZVAR_HYPERDATA, piece.data(), FN_END));
    }
    Check(CDFlib(FN_CLOSE, IT_CDF, FN_END));
    readSec = Seconds(Clock::now() - start);
    growthKiB = PeakKiB() - before;
    state.SetIterationTime(readSec);
    benchmark::DoNotOptimize(piece.data());
  }
  std::remove((path + ".cdf").c_str());
  const double cacheMiB = 300.0 * static_cast<double>(cdf::kPageBytes) / (1 << 20);
  const double bufferMiB = static_cast<double>(piece.size() * sizeof(double)) / (1 << 20);
  state.counters["variable_MiB"] = static_cast<double>(records * kRecordBytes) / (1 << 20);
  state.counters["peak_growth_MiB"] = growthKiB / 1024.0;
  state.counters["bound_MiB"] = cacheMiB + bufferMiB;
  state.counters["over_bound_MiB"] = growthKiB / 1024.0 - cacheMiB - bufferMiB;
  state.counters["peak_measured"] = measured ? 1 : 0;
  state.counters["read_GiBps"] = static_cast<double>(records * kRecordBytes) / readSec / (1 << 30);
}
BENCHMARK(BM_LargeVariablePeakMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
