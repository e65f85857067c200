// CDF_READCDF beside a plain CDFlib loop that reads the same facts, entries and
// records (one hyper get of all records per variable) and builds the same host
// objects through the host's interface (ordered hashes, keys, values, each Set
// copying its value), on a file of N zVariables (CDF_REAL8, dimension [3]) of 1,000
// records each, two variable-attribute entries per variable and 10 global entries.
// Before timing, the loop's result is checked to equal the reader's.
//
// Both sides run as one host command each and end by releasing their result; the
// reader is called through its table record, so neither side pays for the test
// harness's snapshot of a result. Each round times both sides in alternation;
// counters are the best of the rounds:
// - ratio_whole: CDF_READCDF over the loop (goal: at most 1.5);
// - ratio_dataonly: CDF_READCDF /DATAONLY over the loop's data part (goal: 1.5);
// - plain_ms, plain_data_ms: the loop's CDFlib calls alone, without host objects;
// - ns_per_var: the reader's time per variable, to compare N = 100 with N = 1,000.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cdf.h"
#include "tests/support/cdflib_call.h"
#include "module_support.h"
#include "zem_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using cdf::test::CallCDFlib;
using zemhost::Value;

constexpr long kRecords = 1000;
constexpr long kGlobalEntries = 10;
constexpr int kRounds = 5;

zemhost::Harness &harness() { return bench::ModuleHarness(); }

struct Scratch : bench::ScratchCwd {
  Scratch() : ScratchCwd("cdf_bench_readcdf_") {}
};

void check(CDFstatus s) {
  if (s < CDF_OK) {
    std::fprintf(stderr, "status %ld\n", static_cast<long>(s));
    std::abort();
  }
}

void make_file(const std::string &path, long vars) {
  CDFid id = nullptr;
  long none[CDF_MAX_DIMS] = {}, three[CDF_MAX_DIMS] = {3}, varys[CDF_MAX_DIMS] = {VARY}, num = -1;
  check(CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, none, &id, FN_END));
  std::vector<double> values(static_cast<size_t>(kRecords * 3));
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  long idx[CDF_MAX_DIMS] = {}, cnt[CDF_MAX_DIMS] = {3}, itv[CDF_MAX_DIMS] = {1};
  for (long v = 0; v < vars; ++v) {
    check(CallCDFlib(FN_CREATE, IT_ZVAR, ("v" + std::to_string(v)).c_str(), CDF_REAL8, 1L, 1L, three, VARY, varys,
                     &num, FN_END));
    check(CallCDFlib(FN_SELECT, IT_ZVAR, v, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, kRecords, IT_ZVAR_REC_INTERVAL,
                     1L, IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, cnt, IT_ZVAR_DIM_INTERVALS, itv, FN_PUT,
                     IT_ZVAR_HYPERDATA, values.data(), FN_END));
  }
  check(CallCDFlib(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &num, FN_END));
  for (long e = 0; e < kGlobalEntries; ++e)
    check(CallCDFlib(FN_SELECT, IT_GENTRY, e, FN_PUT, IT_GENTRY_DATA, CDF_CHAR, 5L, "entry", FN_END));
  for (const char *name : {"UNITS", "FIELDNAM"}) {
    check(CallCDFlib(FN_CREATE, IT_ATTR, name, VARIABLE_SCOPE, &num, FN_END));
    for (long v = 0; v < vars; ++v)
      check(CallCDFlib(FN_SELECT, IT_ZENTRY, v, FN_PUT, IT_ZENTRY_DATA, CDF_CHAR, 2L, "nT", FN_END));
  }
  check(CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

// ---- Host objects, made as a caller of the host's interface makes them ----
// With `build` false the loop makes none of them (its CDFlib calls alone).
struct Builder {
  bool build = true;

  ZemVariable *hash() const {
    if (!build) return nullptr;
    ZemVariable *args[2] = {ZEM_StrToSTRING("OrderedHash"), ZEM_GettmpLong(0)};
    ZemVariable *h = ZEM_ObjNew(2, args, "\0FOLD_CASE");
    ZEM_Deltmp(args[0]);
    ZEM_Deltmp(args[1]);
    return h;
  }
  // Stores a copy of value under key and releases both (value is kept when `keep`).
  void set(ZemVariable *h, ZemVariable *key, ZemVariable *value, bool keep = false) const {
    if (!build) return;
    ZemVariable *args[2] = {key, value};
    ZEM_ObjCallMethodByString("Set", h->value.hvid, nullptr, 2, args, nullptr);
    ZEM_Deltmp(key);
    if (!keep) ZEM_Deltmp(value);
  }
  void set(ZemVariable *h, const char *key, ZemVariable *value, bool keep = false) const {
    if (build) set(h, ZEM_StrToSTRING(key), value, keep);
  }
  void text(ZemVariable *h, const char *key, const char *value) const {
    if (build) set(h, key, ZEM_StrToSTRING(value));
  }
  void number(ZemVariable *h, const char *key, long value) const {
    if (build) set(h, key, ZEM_GettmpLong(static_cast<int32_t>(value)));
  }
};

// The whole file, as CDF_READCDF gives it (default mode): file facts, global
// entries, the no-entry check of every attribute, then each variable's facts,
// entries and records.
ZemVariable *plain_loop(CDFid id, const Builder &b) {
  char text[CDF_ATTR_NAME_LEN256 + 1];
  ZemVariable *top = b.hash();

  long ng = 0, na = 0, nz = 0, format = 0, majority = 0, version = 0, release = 0, increment = 0, encoding = 0,
       checksum = 0, leap = 0;
  check(CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_NUM_GATTRS, &ng, IT_CDF_NUM_ATTRS, &na, IT_CDF_NUM_ZVARS,
                   &nz, IT_CDF_FORMAT, &format, IT_CDF_MAJORITY, &majority, IT_CDF_VERSION, &version, IT_CDF_RELEASE,
                   &release, IT_CDF_INCREMENT, &increment, IT_CDF_ENCODING, &encoding, IT_CDF_CHECKSUM, &checksum,
                   IT_CDF_LEAPSEC_DATE, &leap, FN_END));
  ZemVariable *facts = b.hash();
  b.number(facts, "NumGlobalAttrs", ng);
  b.number(facts, "NumVariableAttrs", na - ng);
  b.number(facts, "NumVariables", nz);
  b.text(facts, "Format", format == SINGLE_FILE ? "SINGLE_FILE" : "MULTI_FILE");
  b.text(facts, "Majority", majority == COL_MAJOR ? "COL_MAJOR" : "ROW_MAJOR");
  std::snprintf(text, sizeof text, "%ld.%ld.%ld", version, release, increment);
  b.text(facts, "Version", text);
  b.text(facts, "Encoding", encoding == IBMPC_ENCODING ? "IBMPC_ENCODING" : "OTHER");
  if (leap != -1) b.number(facts, "LastLeapSecondAdded", leap);
  if (checksum != 0) b.text(facts, "CheckSum", "MD5_CHECKSUM");
  b.set(top, "CDFInfo", facts);

  // Global entries, and the entry counts of every attribute.
  ZemVariable *globals = b.hash();
  for (long a = 0; a < na; ++a) {
    long scope = 0, n_g = 0, n_z = 0, n_r = 0;
    check(CallCDFlib(FN_SELECT, IT_ATTR, a, FN_GET, IT_ATTR_SCOPE, &scope, IT_ATTR_NAME, text, FN_END));
    if (scope == GLOBAL_SCOPE)
      check(CallCDFlib(FN_GET, IT_ATTR_NUM_GENTRIES, &n_g, FN_END));
    else
      check(CallCDFlib(FN_GET, IT_ATTR_NUM_ZENTRIES, &n_z, IT_ATTR_NUM_RENTRIES, &n_r, FN_END));
    if (scope != GLOBAL_SCOPE || n_g == 0) continue;
    ZemVariable *entries = b.hash();
    for (long e = 0; e < n_g; ++e) {
      long type = 0, elems = 0;
      char value[64] = {};
      check(CallCDFlib(FN_SELECT, IT_GENTRY, e, FN_GET, IT_GENTRY_DATATYPE, &type, IT_GENTRY_NUM_ELEMS, &elems,
                       IT_GENTRY_DATA, value, FN_END));
      if (b.build) b.set(entries, ZEM_GettmpLong(static_cast<int32_t>(e)), ZEM_StrToSTRING(value));
    }
    b.set(globals, text, entries);
  }
  b.set(top, "GlobalAttrs", globals);

  ZemVariable *variables = b.hash();
  long idx[CDF_MAX_DIMS] = {}, cnt[CDF_MAX_DIMS] = {3}, itv[CDF_MAX_DIMS] = {1};
  // One array of the data's shape, filled by each read and copied by each Set.
  std::vector<double> plain_out(static_cast<size_t>(kRecords * 3));
  ZemVariable *data = nullptr;
  char *into = reinterpret_cast<char *>(plain_out.data());
  if (b.build) {
    const int64_t shape[2] = {3, kRecords};
    into = ZEM_MakeTempArray(ZEM_TYP_FLOAT64, 2, shape, 0, &data);
  }
  char name[CDF_VAR_NAME_LEN256 + 1];
  for (long v = 0; v < nz; ++v) {
    long type = 0, elems = 0, ndims = 0, sizes[CDF_MAX_DIMS], dvar[CDF_MAX_DIMS], rv = 0, written = 0, max_rec = -1,
         sparse = 0, ctype = 0, parms[5], pct = 0;
    check(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, v, FN_GET, IT_ZVAR_DATATYPE, &type, IT_ZVAR_NUM_ELEMS, &elems,
                     IT_ZVAR_NUM_DIMS, &ndims, IT_ZVAR_DIM_SIZES, sizes, IT_ZVAR_DIM_VARYS, dvar, IT_ZVAR_REC_VARY,
                     &rv, IT_ZVAR_NAME, name, IT_ZVAR_NUM_RECS_WRITTEN, &written, IT_ZVAR_MAX_REC, &max_rec,
                     IT_ZVAR_SPARSE_RECORDS, &sparse, IT_ZVAR_COMPRESSION, &ctype, parms, &pct, FN_END));
    const bool own_pad = CallCDFlib(FN_CONFIRM, IT_ZVAR_PAD_VALUE, FN_END) == CDF_OK;
    if (ctype != 0 || sparse != 0 || type != CDF_REAL8) std::abort();  // not in this file
    ZemVariable *info = b.hash();
    b.text(info, "DataType", "CDF_REAL8");
    b.number(info, "NumElems", elems);
    b.text(info, "RecVary", rv == VARY ? "VARY" : "NOVARY");
    b.number(info, "NumDims", ndims);
    if (b.build && ndims > 0) {
      ZemVariable *dims = nullptr;
      const int64_t n = ndims;
      auto *d = reinterpret_cast<int32_t *>(ZEM_MakeTempArray(ZEM_TYP_INT32, 1, &n, 0, &dims));
      for (long i = 0; i < ndims; ++i) d[i] = static_cast<int32_t>(sizes[i]);
      b.set(info, "DimSizes", dims);
      const int64_t rows[2] = {6, n};
      ZemVariable *bytes = nullptr;
      char *row = ZEM_MakeTempArray(ZEM_TYP_UINT8, 2, rows, 1, &bytes);
      for (long i = 0; i < ndims; ++i) std::memcpy(row + 6 * i, dvar[i] == VARY ? "VARY" : "NOVARY", dvar[i] == VARY ? 4 : 6);
      ZemVariable *strings = ZEM_CvtString(1, &bytes, nullptr);
      ZEM_Deltmp(bytes);
      b.set(info, "DimVary", strings);
    }
    b.number(info, "NumWrittenRecs", written);
    if (own_pad) {
      double pad = 0;
      check(CallCDFlib(FN_GET, IT_ZVAR_PAD_VALUE, &pad, FN_END));
      if (b.build) b.set(info, "PadValue", ZEM_GettmpDouble(pad));
    }

    ZemVariable *attrs = b.hash();
    for (long a = 1; a <= 2; ++a) {
      char value[64] = {};
      check(CallCDFlib(FN_SELECT, IT_ATTR, a, FN_GET, IT_ATTR_NAME, text, FN_SELECT, IT_ZENTRY, v, FN_GET,
                       IT_ZENTRY_DATATYPE, &type, IT_ZENTRY_NUM_ELEMS, &elems, IT_ZENTRY_DATA, value, FN_END));
      b.set(attrs, text, b.build ? ZEM_StrToSTRING(value) : nullptr);
    }

    check(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, v, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, max_rec + 1,
                     IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, cnt,
                     IT_ZVAR_DIM_INTERVALS, itv, FN_GET, IT_ZVAR_HYPERDATA, into, FN_END));
    ZemVariable *entry = b.hash();
    b.set(entry, "VarInfo", info);
    b.set(entry, "VarAttrs", attrs);
    b.set(entry, "VarData", data, true);
    b.set(variables, name, entry);
  }
  if (data) ZEM_Deltmp(data);
  b.set(top, "Variables", variables);
  return top;
}

// The data of every variable, as CDF_READCDF /DATAONLY gives it: {name: data}.
ZemVariable *plain_data_loop(CDFid id, const Builder &b) {
  char name[CDF_VAR_NAME_LEN256 + 1];
  long nz = 0;
  check(CallCDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_NUM_ZVARS, &nz, FN_END));
  ZemVariable *variables = b.hash();
  long idx[CDF_MAX_DIMS] = {}, cnt[CDF_MAX_DIMS] = {3}, itv[CDF_MAX_DIMS] = {1};
  std::vector<double> plain_out(static_cast<size_t>(kRecords * 3));
  ZemVariable *data = nullptr;
  char *into = reinterpret_cast<char *>(plain_out.data());
  if (b.build) {
    const int64_t shape[2] = {3, kRecords};
    into = ZEM_MakeTempArray(ZEM_TYP_FLOAT64, 2, shape, 0, &data);
  }
  for (long v = 0; v < nz; ++v) {
    long max_rec = -1;
    check(CallCDFlib(FN_SELECT, IT_CDF, id, IT_ZVAR, v, FN_GET, IT_ZVAR_NAME, name, IT_ZVAR_MAX_REC, &max_rec, FN_END));
    check(CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, max_rec + 1, IT_ZVAR_REC_INTERVAL, 1L,
                     IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, cnt, IT_ZVAR_DIM_INTERVALS, itv, FN_GET,
                     IT_ZVAR_HYPERDATA, into, FN_END));
    b.set(variables, name, data, true);
  }
  if (data) ZEM_Deltmp(data);
  return variables;
}

// ---- Timing: each side one host command, its result released inside it ----
template <typename Make>
double command_ms(const char *name, Make make, Value *snapshot = nullptr) {
  double ms = 0;
  zemhost::CallResult r = harness().run(name, [&] {
    auto t0 = Clock::now();
    ZemVariable *result = make();
    if (snapshot) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      *snapshot = zemhost::snapshot(result);
      t0 = Clock::now();
    }
    if (result) ZEM_Deltmp(result);
    ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  });
  if (r.stopped || !r.messages.empty() || r.temporaries_freed != 0) {
    std::fprintf(stderr, "%s: %s, %zu message(s), %zu temporaries left\n", name, r.stopped ? "stopped" : "not stopped",
                 r.messages.size(), r.temporaries_freed);
    for (const zemhost::Message &m : r.messages) std::fprintf(stderr, "  %s\n", m.text.c_str());
    std::abort();
  }
  return ms;
}

double reader_ms(int32_t handle, bool data_only, Value *snapshot = nullptr) {
  static const auto routine = reinterpret_cast<ZemFunctionPtr>(harness().routine("CDF_READCDF")->funct_addr);
  return command_ms(
      "CDF_READCDF",
      [&] {
        ZemVariable *argv[2] = {ZEM_GettmpLong(handle), ZEM_GettmpLong(1)};
        ZemVariable *result = routine(data_only ? 2 : 1, argv, data_only ? "\0DATAONLY" : nullptr);
        ZEM_Deltmp(argv[0]);
        ZEM_Deltmp(argv[1]);
        return result;
      },
      snapshot);
}

// Values compare equal in everything a caller reads (variable flags aside).
bool same(const Value &a, const Value &b) {
  if (a.kind != b.kind || a.type != b.type || a.dims != b.dims || a.bytes != b.bytes || a.strings != b.strings ||
      a.items.size() != b.items.size())
    return false;
  for (size_t i = 0; i < a.items.size(); ++i)
    if (!same(a.items[i].first, b.items[i].first) || !same(a.items[i].second, b.items[i].second)) return false;
  return true;
}

void BM_ReadCdf(benchmark::State &state) {
  const long vars = state.range(0);
  // The heap keeps what a side releases, so that the next side does not pay the
  // page faults of taking it back from the system (the same for both sides, it
  // would only dilute the ratio).
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  Scratch scratch;
  make_file("bench", vars);
  zemhost::CallResult opened = harness().call("CDF_OPEN", {Value::str("bench")});
  if (opened.stopped) std::abort();
  const int32_t handle = static_cast<int32_t>(opened.result.as_int());
  CDFid id = nullptr;
  check(CallCDFlib(FN_OPEN, IT_CDF, "bench", &id, FN_END));
  const Builder with_objects{true}, calls_only{false};

  // The loop builds what the reader returns.
  Value from_reader, from_loop;
  reader_ms(handle, false, &from_reader);
  command_ms("LOOP", [&] { return plain_loop(id, with_objects); }, &from_loop);
  if (!same(from_reader, from_loop)) {
    std::fprintf(stderr, "the loop does not build what CDF_READCDF returns\n");
    std::abort();
  }
  reader_ms(handle, true, &from_reader);
  command_ms("LOOP", [&] { return plain_data_loop(id, with_objects); }, &from_loop);
  if (!same(from_reader, from_loop)) {
    std::fprintf(stderr, "the data loop does not build what CDF_READCDF /DATAONLY returns\n");
    std::abort();
  }

  double best_whole = 1e300, best_data = 1e300, best_loop = 1e300, best_loop_data = 1e300, best_plain = 1e300,
         best_plain_data = 1e300;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      best_whole = std::min(best_whole, reader_ms(handle, false));
      best_loop = std::min(best_loop, command_ms("LOOP", [&] { return plain_loop(id, with_objects); }));
      best_data = std::min(best_data, reader_ms(handle, true));
      best_loop_data = std::min(best_loop_data, command_ms("LOOP", [&] { return plain_data_loop(id, with_objects); }));
      best_plain = std::min(best_plain, command_ms("LOOP", [&] { return plain_loop(id, calls_only); }));
      best_plain_data = std::min(best_plain_data, command_ms("LOOP", [&] { return plain_data_loop(id, calls_only); }));
    }
  }
  check(CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END));
  harness().call("CDF_CLOSE", {Value::i32(handle)});
  state.counters["readcdf_ms"] = best_whole;
  state.counters["loop_ms"] = best_loop;
  state.counters["ratio_whole"] = best_whole / best_loop;
  state.counters["dataonly_ms"] = best_data;
  state.counters["loop_data_ms"] = best_loop_data;
  state.counters["ratio_dataonly"] = best_data / best_loop_data;
  state.counters["plain_ms"] = best_plain;
  state.counters["plain_data_ms"] = best_plain_data;
  state.counters["ns_per_var"] = best_whole * 1e6 / static_cast<double>(vars);
}
BENCHMARK(BM_ReadCdf)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
