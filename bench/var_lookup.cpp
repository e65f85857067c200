// Variable lookups by name through the in-memory name index beside the chain walk
// they replace (the index forgotten before every lookup), on a file of 1,000
// zVariables whose pages sit in the paged file's cache. Batches of both are
// interleaved; the benchmark reports ratio_vs_walk = walk time / indexed time
// (above 1.0: the index is that many times faster).
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/memory.h"
#include "engine/records/record_engine.h"
#include "engine/records/record_entry.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"

namespace {

using Clock = std::chrono::steady_clock;
using G = cdf::rec::Gen64;

constexpr int kVars = 1000;
constexpr int kBatch = 64;                   // lookups per timed batch
constexpr std::int64_t kGdrAt = 320;         // after the 312-byte CDR at 8
constexpr std::int64_t kGdrBytes = 84;       // no rDimensions
constexpr std::int64_t kVdrBytes = 340 + 4;  // a zVDR without dimensions

// A file of kVars zVariables "v0".."v999", open and current.
struct Fixture {
  std::string path = "/tmp/cdf_bench_var_lookup." + std::to_string(getpid());
  cdf::OpenCDF *cdf = nullptr;

  Fixture() {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fclose(f);
    cdf = cdf::NewOpenCDF();
    cdf->workFile = cdf->cdfFile = cdf::V_open64(path.c_str(), "r+");
    if (!cdf->workFile) std::abort();
    const cdf::rec::RecordContext ctx = cdf::rec::ContextFor<G>(cdf->workFile, cdf);
    cdf::CDRRecord64 cdr{};
    cdr.recordSize = 312;
    cdr.recordType = RECORD_TYPE_CDR;
    cdr.gdrOffset = kGdrAt;
    Check(cdf::rec::Typed<G, cdf::rec::Kind::CDR>(ctx, 8, false, cdf::rec::Dir::Write, cdf::rec::whole(&cdr)));
    cdf::GDRRecord64 gdr{};
    gdr.recordSize = kGdrBytes;
    gdr.recordType = RECORD_TYPE_GDR;
    gdr.zVdrHead = kGdrAt + kGdrBytes;
    gdr.numZvars = kVars;
    gdr.eof = kGdrAt + kGdrBytes + kVars * kVdrBytes;
    Check(cdf::rec::Typed<G, cdf::rec::Kind::GDR>(ctx, kGdrAt, false, cdf::rec::Dir::Write, cdf::rec::whole(&gdr)));
    for (int i = 0; i < kVars; ++i) {
      cdf::VDRRecord64 vdr{};
      const std::int64_t at = kGdrAt + kGdrBytes + i * kVdrBytes;
      vdr.recordSize = kVdrBytes;
      vdr.recordType = RECORD_TYPE_ZVDR;
      vdr.nextVdr = i + 1 < kVars ? at + kVdrBytes : 0;
      vdr.dataType = CDF_INT4;
      vdr.maxRec = -1;
      vdr.numElems = 1;
      vdr.num = i;
      std::snprintf(vdr.name, sizeof vdr.name, "v%d", i);
      Check(cdf::rec::Typed<G, cdf::rec::Kind::VDR>(ctx, at, true, cdf::rec::Dir::Write, cdf::rec::whole(&vdr)));
    }
    cdf->gdrOffset64 = kGdrAt;
    cdf->zVarCount = kVars;
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_END);
  }
  ~Fixture() {
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END);
    cdf::V_close64(cdf->workFile, nullptr, nullptr);
    cdf::DeleteOpenCDF(cdf);
    std::remove(path.c_str());
  }
  static void Check(CDFstatus s) {
    if (s != CDF_OK) std::abort();
  }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One batch of lookups of random names; `walk` forgets the index before each.
double Batch(Fixture &fx, std::mt19937 &rng, bool walk) {
  std::uniform_int_distribution<int> pick(0, kVars - 1);
  char name[16];
  const auto start = Clock::now();
  for (int i = 0; i < kBatch; ++i) {
    std::snprintf(name, sizeof name, "v%d", pick(rng));
    if (walk) cdf::InvalidateNameIndex(fx.cdf);
    std::int64_t vdr = 0;
    if (cdf::FindVarByName64(fx.cdf, name, &vdr, nullptr) != CDF_OK) std::abort();
    benchmark::DoNotOptimize(vdr);
  }
  return Seconds(Clock::now() - start);
}

void BM_FindVarByName1000(benchmark::State &state) {
  Fixture fx;
  std::mt19937 rng(7);
  double indexedSec = 0, walkSec = 0;
  for (auto _ : state) {
    const double indexed = Batch(fx, rng, false);
    walkSec += Batch(fx, rng, true);
    indexedSec += indexed;
    state.SetIterationTime(indexed);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["ratio_vs_walk"] = walkSec / indexedSec;
}

BENCHMARK(BM_FindVarByName1000)->UseManualTime();

}  // namespace
