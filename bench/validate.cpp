// Whole-file validation time per record: a file of about 130,000 records beside one of
// about 13,000 of the same composition (10,000 or 1,000 zVariables, each with a VXR of
// 10 entries and 10 VVRs, and 20 attributes of 50 zEntries each), validated in the same
// run. Reports ns_per_record of each and ratio_large_vs_small = per-record time of the
// large file / per-record time of the small one (the goal is at most 1.5).
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "cdf.h"
#include "engine/integrity/validation.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace {

using Clock = std::chrono::steady_clock;
using cdf::ADRRecord64;
using cdf::AEDRRecord64;
using cdf::CDRRecord64;
using cdf::GDRRecord64;
using cdf::VDRRecord64;
using cdf::VVRRecord64;
using cdf::VXRRecord64;

// The counts fix the composition of both files, and only the number of variables differs between
// them. The sizes below must match what the record writers put on disk, because Build derives
// every offset from them instead of asking for the file position.
constexpr int kAttributes = 20;
constexpr int kEntriesPerAttribute = 50;
constexpr int kRecordsPerVariable = 10;
constexpr std::int64_t kCdrSize = 312, kGdrSize = 84, kAdrSize = 324;
constexpr std::int64_t kAedrSize = 56 + 4;                  // one INT4
constexpr std::int64_t kZVdrSize = 344 + 8;                 // no dimensions, REAL8 pad
// Each VXR entry takes 16 bytes: a 4-byte first record, a 4-byte last record and an 8-byte offset.
// Ten entries give 28 + 160 = 188 bytes.
constexpr std::int64_t kVxrSize = 28 + 16 * kRecordsPerVariable;
constexpr std::int64_t kVvrSize = 12 + 8;                   // one REAL8 record

// What ValidateOnce and the benchmark need of a written file: eof is handed to the validator as
// the end of the file, and records is the divisor of the per-record time.
struct Built {
  std::string path;
  std::int64_t eof;
  std::int64_t records;
};

// Writes the file through the record writers; every record in file order.
Built Build(int variables) {
  Built built;
  // The process id and the variable count keep the two files of one run, and those of concurrent
  // runs, apart.
  built.path = "/tmp/cdf_bench_validate." + std::to_string(getpid()) + "." + std::to_string(variables);
  cdf::PagedFile *f = cdf::V_open64(built.path.c_str(), "w+");
  if (!f) std::abort();
  cdf::V_setcache64(f, cdf::kSingleFileCachePages);
  cdf::OpenCDF *cdf = cdf::NewOpenCDF();
  cdf->workFile = cdf->cdfFile = f;

  // The layout is computed before anything is written, so that records can point forward to ones
  // not yet on disk. The 8 prefix bytes, the CDR and the GDR put the first ADR at 404, the first
  // AEDR at 6,884 and the first VDR at 66,884.
  const std::int64_t adr0 = 8 + kCdrSize + kGdrSize;
  const std::int64_t aedr0 = adr0 + kAttributes * kAdrSize;
  const std::int64_t vdr0 = aedr0 + std::int64_t{kAttributes} * kEntriesPerAttribute * kAedrSize;
  // A VDR, its VXR and its VVRs lie together: 352 + 188 + 200 = 740 bytes, so 1,000 variables end
  // at 806,884.
  const std::int64_t perVariable = kZVdrSize + kVxrSize + kRecordsPerVariable * kVvrSize;
  built.eof = vdr0 + variables * perVariable;
  // The first 2 are the CDR and the GDR, the 2 per variable its VDR and VXR. This gives 13,022
  // records for 1,000 variables and 121,022 for 10,000.
  built.records = 2 + kAttributes + std::int64_t{kAttributes} * kEntriesPerAttribute +
                  std::int64_t{variables} * (2 + kRecordsPerVariable);

  std::uint32_t prefix[2] = {0x0130f3cdu, 0xffff0000u};  // 0xCDF30001 0x0000FFFF stored big-endian
  cdf::V_write64(prefix, 4, 2, f);
  CDRRecord64 cdr = {kCdrSize, 1, 8 + kCdrSize, 3, 9, 6, 3, 0, 0, 2, -1, -1};
  char text[257] = "Benchmark file";
  if (cdf::WriteCDR64(f, 8, SEL_WHOLE_RECORD, &cdr, text, SEL_END) != CDF_OK) std::abort();
  GDRRecord64 gdr = {kGdrSize, 2, 0, vdr0, adr0, built.eof, 0, kAttributes, -1, 0, variables, 0, 0, 20170101, -1, {}};
  if (cdf::WriteGDR64(f, 8 + kCdrSize, SEL_WHOLE_RECORD, &gdr, SEL_END) != CDF_OK) std::abort();
  for (int a = 0; a < kAttributes; ++a) {
    const std::int64_t chain = aedr0 + std::int64_t{a} * kEntriesPerAttribute * kAedrSize;
    // The next-ADR offset is 0 in the last attribute, which ends the chain. The AEDRs and VDRs
    // below end theirs the same way.
    ADRRecord64 adr = {kAdrSize, 4, a + 1 < kAttributes ? adr0 + (a + 1) * kAdrSize : 0, 0, 2, a, 0, -1, 0,
                       chain, kEntriesPerAttribute, kEntriesPerAttribute - 1, -1, {}};
    std::snprintf(adr.name, sizeof adr.name, "attr%d", a);
    if (cdf::WriteADR64(f, adr0 + a * kAdrSize, SEL_WHOLE_RECORD, &adr, SEL_END) != CDF_OK) std::abort();
    for (int e = 0; e < kEntriesPerAttribute; ++e) {
      const std::int64_t at = chain + e * kAedrSize;
      AEDRRecord64 aedr = {kAedrSize, 9, e + 1 < kEntriesPerAttribute ? at + kAedrSize : 0, a, CDF_INT4, e, 1, 0, 0, 0, -1, -1};
      std::int32_t value = e;
      if (cdf::WriteAEDR64(cdf, f, at, SEL_WHOLE_RECORD, &aedr, &value, SEL_END) != CDF_OK) std::abort();
    }
  }
  for (int v = 0; v < variables; ++v) {
    const std::int64_t at = vdr0 + v * perVariable;
    const std::int64_t vxr = at + kZVdrSize;
    const std::int64_t vvr0 = vxr + kVxrSize;
    // The variable has a single VXR, so it is both head and tail of the index.
    VDRRecord64 vdr = {kZVdrSize, 8, v + 1 < variables ? at + perVariable : 0, CDF_REAL8, kRecordsPerVariable - 1,
                       vxr, vxr, 3, 0, 0, -1, -1, 1, v, -1, 0, {}, 0, {}, {}};
    std::snprintf(vdr.name, sizeof vdr.name, "var%d", v);
    double pad = -1e31;
    if (cdf::WriteVDR64(cdf, f, at, 1, SEL_WHOLE_RECORD, &vdr, &pad, SEL_END) != CDF_OK) std::abort();
    // Every entry covers one record, so first and last are equal. The VXR precedes its VVRs in the
    // file but is written after the loop, once its entries are filled.
    VXRRecord64 index = {kVxrSize, 6, 0, kRecordsPerVariable, kRecordsPerVariable, {}, {}, {}};
    for (int r = 0; r < kRecordsPerVariable; ++r) {
      index.firstRecs[r] = index.lastRecs[r] = r;
      index.offsets[r] = vvr0 + r * kVvrSize;
      VVRRecord64 vvr = {kVvrSize, 7};
      if (cdf::WriteVVR64(f, index.offsets[r], SEL_WHOLE_RECORD, &vvr, SEL_END) != CDF_OK) std::abort();
    }
    if (cdf::WriteVXR64(f, vxr, SEL_WHOLE_RECORD, &index, SEL_END) != CDF_OK) std::abort();
  }
  // The last VVR's values reach the end of file.
  double last = 0;
  // The loop writes only the VVR headers, so without these 8 bytes the file would stop short of
  // the end recorded in the GDR.
  cdf::V_seek64(f, built.eof - 8, 0);
  cdf::V_write64(&last, 8, 1, f);
  if (cdf::V_close64(f, nullptr, nullptr) != 0) std::abort();
  cdf::DeleteOpenCDF(cdf);
  return built;
}

// Seconds of one validation of a built file, opened as open leaves it.
double ValidateOnce(const Built &built) {
  cdf::PagedFile *f = cdf::V_open64(built.path.c_str(), "rb");
  if (!f) std::abort();
  cdf::V_setcache64(f, cdf::kSingleFileCachePages);
  cdf::OpenCDF *cdf = cdf::NewOpenCDF();
  cdf->workFile = cdf->cdfFile = f;
  // Makes this the library's current CDF for the validation. It is deselected before the struct is
  // deleted, so the library is not left with a dangling current CDF.
  CDFlib(FN_SELECT, IT_CDF, static_cast<CDFid>(cdf), FN_END);
  // Only the validation is timed; opening, selecting and closing stay outside the clock.
  const auto start = Clock::now();
  const CDFstatus status = cdf::ValidateCDF64(cdf, f, 8, built.eof, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A failed validation may have stopped early, so its time must not enter the averages.
  if (status != CDF_OK) std::abort();
  CDFlib(FN_SELECT, IT_CDF, static_cast<CDFid>(nullptr), FN_END);
  cdf::V_close64(f, nullptr, nullptr);
  cdf::DeleteOpenCDF(cdf);
  return seconds;
}

// Both files are built once, outside the timed loop, and each iteration validates the small one
// and then the large one, so both meet similar machine conditions.
void BM_ValidatePerRecord(benchmark::State &state) {
  const Built small = Build(1000);
  const Built large = Build(10000);
  double smallSec = 0, largeSec = 0;
  for (auto _ : state) {
    const double a = ValidateOnce(small);
    const double b = ValidateOnce(large);
    smallSec += a;
    largeSec += b;
    state.SetIterationTime(a + b);
  }
  const double n = static_cast<double>(state.iterations());
  const double smallPer = smallSec / n / static_cast<double>(small.records);
  const double largePer = largeSec / n / static_cast<double>(large.records);
  state.counters["small_records"] = static_cast<double>(small.records);
  state.counters["large_records"] = static_cast<double>(large.records);
  state.counters["small_ns_per_record"] = smallPer * 1e9;
  state.counters["large_ns_per_record"] = largePer * 1e9;
  // Near 1 means the time grows linearly with the records. Time growing with their square would
  // give about 121,022 / 13,022 = 9.3.
  state.counters["ratio_large_vs_small"] = largePer / smallPer;
  unlink(small.path.c_str());
  unlink(large.path.c_str());
}
BENCHMARK(BM_ValidatePerRecord)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
