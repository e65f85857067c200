// Deletion speed, each figure a ratio measured in one run (for the range deletes,
// each side's best of several rounds, the sides alternating):
//  - IT_ZVAR_REC_RANGE 0..499,999 of a zVariable of 1e6 8-byte records in 10,000 VVRs
//    of 100 records under a 3-level index (a top chain of 10 index records of 10
//    entries, 100 middle and 1,000 leaf records), against a baseline on the same file
//    and paged file of the file work the deletion cannot do without: every index
//    record read and rewritten once, the header of every block the index names read
//    once (a freed block's size, and the type behind every entry the renumbering
//    shifts, which tells a lower index from values), and one 28-byte free-record
//    header written at each of the 5,555 records the deletion frees
//    (ratio_vs_baseline; goal: at most 2). The same for a range ending inside a block
//    (one head cut more).
//  - Deleting 10,000 gEntries one by one (select by number, FN_DELETE IT_GENTRY), in
//    ascending and in descending order: the mean cost per delete against the same for
//    1,000 entries (ratio_1e4_vs_1e3; goal: at most 2).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "one_zvar_file.h"

#include "engine/ops/dispatch/cdflib.h"
#include "engine/records/free_space.h"
#include "engine/vars/record_deletion.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::kVdrAt;
constexpr std::int32_t kRecordBytes = 8, kPerBlock = 100, kFanOut = 10;
constexpr std::int32_t kTopVxrs = 10, kMiddle = 100, kLeaves = 1000, kBlocks = 10000;

// An index record image with up to 10 entries.
cdf::VXRRecord64 Vxr(const std::vector<std::int32_t> &first, const std::vector<std::int32_t> &last,
                     const std::vector<std::int64_t> &offsets, std::int64_t next) {
  cdf::VXRRecord64 v{};
  v.recordSize = 28 + 16 * kFanOut;
  v.recordType = 6;
  v.nextVxr = next;
  v.numEntries = kFanOut;
  v.numUsedEntries = static_cast<std::int32_t>(first.size());
  for (int i = 0; i < kFanOut; ++i) {
    const bool used = i < v.numUsedEntries;
    v.firstRecs[i] = used ? first[static_cast<std::size_t>(i)] : -1;
    v.lastRecs[i] = used ? last[static_cast<std::size_t>(i)] : -1;
    v.offsets[i] = used ? offsets[static_cast<std::size_t>(i)] : -1;
  }
  return v;
}

// A current-generation file of a GDR and one zVDR (CDF_INT8) holding the 3-level
// index, open as the current CDF; removed when done.
class IndexFile : public bench::OneZVarFile {
 public:
  IndexFile() : OneZVarFile("delete", CDF_INT8, kBlocks * kPerBlock - 1, 1, kRecordBytes) {
    var_.maxRecord = var_.lastAllocatedRecord = var_.lastWrittenRecord = kBlocks * kPerBlock - 1;
    Build();
  }
  const std::vector<std::int64_t> &vxrs() const { return vxrs_; }
  const std::vector<std::int64_t> &blocks() const { return blocks_; }

 private:
  std::int64_t Take(std::int64_t size) {
    std::int64_t at = 0;
    if (cdf::AllocateIR64(cdf_, size, &at) != CDF_OK) std::abort();
    return at;
  }
  void Build() {
    const std::int64_t vvrBytes = 12 + std::int64_t{kPerBlock} * kRecordBytes, vxrBytes = 28 + 16 * kFanOut;
    std::vector<unsigned char> zeros(static_cast<std::size_t>(vvrBytes - 12), 0);
    for (std::int32_t i = 0; i < kBlocks; ++i) {
      const std::int64_t at = Take(vvrBytes);
      std::int32_t type = 7;
      if (cdf::WriteVVR64(file_, at, SEL_VVR_RECORD_TYPE, &type, SEL_END) != CDF_OK) std::abort();
      if (cdf::V_seek64(file_, at + 12, 0) != 0 || cdf::V_write64(zeros.data(), zeros.size(), 1, file_) != 1)
        std::abort();
      blocks_.push_back(at);
    }
    // Leaves over blocks, middles over leaves, the top chain over middles.
    auto level = [&](const std::vector<std::int64_t> &below, std::int32_t recordsEach, bool chain) {
      std::vector<std::int64_t> made;
      const std::size_t groups = below.size() / kFanOut;
      std::vector<std::int64_t> at(groups);
      for (auto &a : at) a = Take(vxrBytes);
      for (std::size_t g = 0; g < groups; ++g) {
        std::vector<std::int32_t> first, last;
        std::vector<std::int64_t> offsets;
        for (int e = 0; e < kFanOut; ++e) {
          const std::int64_t k = static_cast<std::int64_t>(g) * kFanOut + e;
          first.push_back(static_cast<std::int32_t>(k * recordsEach));
          last.push_back(static_cast<std::int32_t>((k + 1) * recordsEach - 1));
          offsets.push_back(below[static_cast<std::size_t>(k)]);
        }
        const std::int64_t next = chain && g + 1 < groups ? at[g + 1] : 0;
        cdf::VXRRecord64 v = Vxr(first, last, offsets, next);
        if (cdf::WriteVXR64(file_, at[g], SEL_WHOLE_RECORD, &v, SEL_END) != CDF_OK) std::abort();
        vxrs_.push_back(at[g]);
      }
      return at;
    };
    const auto leaves = level(blocks_, kPerBlock, false);
    const auto middles = level(leaves, kPerBlock * kFanOut, false);
    const auto top = level(middles, kPerBlock * kFanOut * kFanOut, true);
    if (leaves.size() != kLeaves || middles.size() != kMiddle || top.size() != kTopVxrs) std::abort();
    std::int64_t head = top.front(), tail = top.back();
    if (cdf::WriteVDR64(cdf_, file_, kVdrAt, 1, SEL_VDR_VXR_HEAD, &head, SEL_VDR_VXR_TAIL, &tail, SEL_END) != CDF_OK)
      std::abort();
    if (cdf::V_flush64(file_) != 0) std::abort();
  }

  std::vector<std::int64_t> vxrs_, blocks_;
};

// The baseline: every index record read and written back once, the size and type of
// every block read once, and a free-record header at each record a deletion of the
// first `freedBlocks` blocks gives back: those blocks, the leaf and middle index
// records above them (each a chain of its own, from the front) and the members of the
// top chain that its shortening frees (removed entries travel to the chain's end, so
// its last records empty first).
double Baseline(IndexFile &f, std::size_t freedBlocks) {
  const std::size_t leaves = freedBlocks / kFanOut, middles = leaves / kFanOut, tops = middles / kFanOut;
  std::vector<std::int64_t> freedVxrs;
  for (std::size_t i = 0; i < leaves; ++i) freedVxrs.push_back(f.vxrs()[i]);
  for (std::size_t i = 0; i < middles; ++i) freedVxrs.push_back(f.vxrs()[kLeaves + i]);
  for (std::size_t i = 0; i < tops; ++i) freedVxrs.push_back(f.vxrs()[kLeaves + kMiddle + kTopVxrs - 1 - i]);
  cdf::UIRRecord64 uir{};
  uir.recordSize = 812;
  uir.recordType = -1;
  const auto start = Clock::now();
  cdf::PagedFile *file = f.cdf()->workFile;
  for (const std::int64_t at : f.vxrs()) {
    cdf::VXRRecord64 v{};
    if (cdf::ReadVXR64(file, at, SEL_WHOLE_RECORD, &v, SEL_END) != CDF_OK) std::abort();
    if (cdf::WriteVXR64(file, at, SEL_WHOLE_RECORD, &v, SEL_END) != CDF_OK) std::abort();
  }
  // A freed block's header is written right after it is read, as the deletion does.
  unsigned char header[12];
  for (std::size_t i = 0; i < f.blocks().size(); ++i) {
    const std::int64_t at = f.blocks()[i];
    if (cdf::V_seek64(file, at, 0) != 0 || cdf::V_read64(header, sizeof header, 1, file) != 1) std::abort();
    if (i < freedBlocks && cdf::WriteUIR64(file, at, SEL_WHOLE_RECORD, &uir, SEL_END) != CDF_OK) std::abort();
  }
  for (const std::int64_t at : freedVxrs)
    if (cdf::WriteUIR64(file, at, SEL_WHOLE_RECORD, &uir, SEL_END) != CDF_OK) std::abort();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_DeleteHalfOfThreeLevelIndex(benchmark::State &state) {
  const std::int32_t last = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    // Each side's best of several rounds, the sides alternating.
    double base = 1e30, del = 1e30;
    for (int round = 0; round < 5; ++round) {
      {
        IndexFile f;
        base = std::min(base, Baseline(f, 5000));
      }
      IndexFile f;
      const auto start = Clock::now();
      if (cdf::DeleteVarRecords64(f.cdf(), f.var(), 0, last, 0) != CDF_OK) std::abort();
      del = std::min(del, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetIterationTime(del);
    state.counters["baseline_ms"] = base * 1e3;
    state.counters["delete_ms"] = del * 1e3;
    state.counters["ratio_vs_baseline"] = del / base;
  }
}
BENCHMARK(BM_DeleteHalfOfThreeLevelIndex)
    ->Arg(499999)
    ->Arg(499949)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Mean seconds per gEntry delete over n entries, ascending or descending.
double EntryDeletes(long n, bool descending) {
  const std::string path = "/tmp/cdf_bench_delete_entries." + std::to_string(getpid());
  std::remove((path + ".cdf").c_str());
  CDFid id = nullptr;
  if (CDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, static_cast<long *>(nullptr), &id, FN_END) != CDF_OK) std::abort();
  long attr = -1;
  if (CDFlib(FN_CREATE, IT_ATTR, "g", static_cast<long>(GLOBAL_SCOPE), &attr, FN_END) != CDF_OK) std::abort();
  for (long e = 0; e < n; ++e) {
    std::int32_t value = static_cast<std::int32_t>(e);
    if (CDFlib(FN_SELECT, IT_GENTRY, e, FN_PUT, IT_GENTRY_DATA, static_cast<long>(CDF_INT4), 1L, &value, FN_END) !=
        CDF_OK)
      std::abort();
  }
  const auto start = Clock::now();
  for (long i = 0; i < n; ++i) {
    const long e = descending ? n - 1 - i : i;
    if (CDFlib(FN_SELECT, IT_GENTRY, e, FN_DELETE, IT_GENTRY, FN_END) != CDF_OK) std::abort();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  CDFlib(FN_DELETE, IT_CDF, FN_END);
  return seconds / static_cast<double>(n);
}

void BM_DeleteGentriesOneByOne(benchmark::State &state) {
  const bool descending = state.range(0) != 0;
  for (auto _ : state) {
    const double small = EntryDeletes(1000, descending);
    const double large = EntryDeletes(10000, descending);
    state.SetIterationTime(large * 10000);
    state.counters["us_per_delete_1e3"] = small * 1e6;
    state.counters["us_per_delete_1e4"] = large * 1e6;
    state.counters["ratio_1e4_vs_1e3"] = large / small;
  }
}
BENCHMARK(BM_DeleteGentriesOneByOne)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
