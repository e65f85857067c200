// The time routines of the ZEM module, called through the loaded module and the host
// stand-in, each beside a baseline measured in the same run: for CDF_EPOCH_COMPARE
// and CDF_EPOCH_DIFF of two 1e7-element TT2000 arrays a plain loop over the same
// arrays split over the same T threads, and a plain single-thread loop; for 1e6
// values through the other routines the library call on the same values. Reported:
// milliseconds per pass of each and their ratio (report only; no target is checked).
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cdf.h"
#include "zem.h"
#include "zem_harness.h"

namespace {

using zemhost::Harness;
using zemhost::Value;
using zemhost::Variable;

constexpr int64_t kLarge = 10000000;  // elements of the compare and diff arrays
constexpr int64_t kValues = 1000000;  // values of the per-value routines

struct SplitRecord {
  int64_t chunks, threads, first_chunk, last_chunk, caller_chunks;
};

Harness &host() {
  static Harness *h = [] {
    auto *harness = new Harness;
    harness->load(CDF_MODULE_PATH);
    return harness;
  }();
  return *h;
}

// One call of a routine straight through its address: positional variables and
// switches (each given the int32 1), packed into the host's argument form.
class Command {
 public:
  // The routine as the module's tables register it.
  explicit Command(const char *routine) {
    auto def = host().routine(routine);
    fn_ = def ? reinterpret_cast<void *>(def->funct_addr) : nullptr;
    if (!fn_) std::abort();
  }
  Command &arg(Variable &v) {
    argv_.push_back(v.raw());
    argk_.push_back('\0');
    return *this;
  }
  Command &sw(const char *name) {
    static Variable *one = [] {
      auto *v = &host().var("bench_one");
      v->set(Value::i32(1));
      return v;
    }();
    argv_.push_back(one->raw());
    argk_ += name;
    argk_.push_back('\0');
    keywords_ = true;
    return *this;
  }
  // Runs the routine as one command; a function's result is released at once.
  void function() {
    host().run("BENCH", [&] {
      auto f = reinterpret_cast<ZemFunctionPtr>(fn_);
      ZEM_Deltmp(f(static_cast<int>(argv_.size()), argv_.data(), keywords_ ? argk_.data() : nullptr));
    });
  }
  void procedure() {
    host().run("BENCH", [&] {
      auto p = reinterpret_cast<ZemProcedurePtr>(fn_);
      p(static_cast<int>(argv_.size()), argv_.data(), keywords_ ? argk_.data() : nullptr);
    });
  }

 private:
  void *fn_ = nullptr;
  std::vector<ZemVariable *> argv_;
  std::string argk_;
  bool keywords_ = false;
};

double ms_of(const std::function<void()> &f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Best of the state's passes for the routine, best of as many for the baseline.
void Measure(benchmark::State &state, const std::function<void()> &routine, const std::function<void()> &baseline,
             double per = 1.0) {
  double best = 1e300, base = 1e300;
  for (auto _ : state) {
    best = std::min(best, ms_of(routine));
    base = std::min(base, ms_of(baseline));
  }
  state.counters["routine_ms"] = best;
  state.counters["baseline_ms"] = base;
  state.counters["ratio"] = best / base;
  if (per > 1) state.counters["routine_ns_per_value"] = best * 1e6 / per;
}

int threads_of_last_split() {
  auto last = reinterpret_cast<void (*)(SplitRecord *)>(host().symbol("ZEMCDF_TestLastSplit"));
  SplitRecord r{};
  if (last) last(&r);
  return static_cast<int>(std::max<int64_t>(1, r.threads));
}

// A plain element loop over [0, n) split over t threads.
void split_loop(int t, int64_t n, const std::function<void(int64_t, int64_t)> &body) {
  std::vector<std::thread> threads;
  for (int k = 0; k < t; ++k) threads.emplace_back(body, n * k / t, n * (k + 1) / t);
  for (auto &th : threads) th.join();
}

const std::vector<int64_t> &large(int which) {
  static std::vector<int64_t> a[2];
  if (a[which].empty()) {
    std::mt19937_64 rng(which + 7);
    a[which].resize(kLarge);
    for (auto &x : a[which]) x = static_cast<int64_t>(rng() % 1000000000000000000ull);
  }
  return a[which];
}

Variable &large_var(const char *name, int which) {
  Variable &v = host().var(name);
  v.set(Value::array(ZEM_TYP_INT64, {kLarge}, large(which)));
  return v;
}

template <class Out, class Op>
void large_pair(benchmark::State &state, const char *routine, Op op, bool single) {
  Variable &a = large_var("bench_a", 0);
  Variable &b = large_var("bench_b", 1);
  Command cmd(routine);
  cmd.arg(a).arg(b);
  cmd.function();
  const int t = single ? 1 : threads_of_last_split();
  const int64_t *x = large(0).data(), *y = large(1).data();
  // The plain loop makes a new result array, as the routine does; beside it the
  // same loop into an array already in memory.
  auto loop = [&](Out *out) {
    split_loop(t, kLarge, [&](int64_t begin, int64_t end) {
      for (int64_t i = begin; i < end; ++i) out[i] = op(x[i], y[i]);
    });
    benchmark::DoNotOptimize(out);
  };
  Measure(state, [&] { cmd.function(); }, [&] {
    std::unique_ptr<Out[]> out(new Out[kLarge]);
    loop(out.get());
  });
  std::vector<Out> warm(kLarge);
  loop(warm.data());
  state.counters["baseline_warm_ms"] = ms_of([&] { loop(warm.data()); });
  state.counters["T"] = t;
}

auto compare_op = [](int64_t a, int64_t b) -> int32_t { return a > b ? 1 : a < b ? -1 : 0; };
auto diff_op = [](int64_t a, int64_t b) -> int64_t { return a - b; };

void BM_CompareTT2000_vs_SplitLoop(benchmark::State &s) { large_pair<int32_t>(s, "CDF_EPOCH_COMPARE", compare_op, false); }
void BM_CompareTT2000_vs_SingleLoop(benchmark::State &s) { large_pair<int32_t>(s, "CDF_EPOCH_COMPARE", compare_op, true); }
void BM_DiffTT2000_vs_SplitLoop(benchmark::State &s) { large_pair<int64_t>(s, "CDF_EPOCH_DIFF", diff_op, false); }
void BM_DiffTT2000_vs_SingleLoop(benchmark::State &s) { large_pair<int64_t>(s, "CDF_EPOCH_DIFF", diff_op, true); }

// EPOCH against EPOCH16, beside a plain split loop making the same comparison.
void BM_CompareEpochWithEpoch16(benchmark::State &state) {
  std::vector<double> e(kLarge), p(2 * kLarge);
  for (int64_t i = 0; i < kLarge; ++i) {
    e[i] = static_cast<double>(large(0)[i] % 100000000000000);
    p[2 * i] = static_cast<double>(large(1)[i] % 100000000000);
    p[2 * i + 1] = static_cast<double>(i % 1000) * 1e6;
  }
  Variable &a = host().var("bench_e");
  a.set(Value::array(ZEM_TYP_FLOAT64, {kLarge}, e));
  Variable &b = host().var("bench_p");
  b.set(Value::array(ZEM_TYP_CPLX_FLOAT64, {kLarge}, p));
  Command cmd("CDF_EPOCH_COMPARE");
  cmd.arg(a).arg(b);
  cmd.function();
  const int t = threads_of_last_split();
  Measure(state, [&] { cmd.function(); }, [&] {
    std::unique_ptr<int32_t[]> out(new int32_t[kLarge]);
    split_loop(t, kLarge, [&](int64_t begin, int64_t end) {
      for (int64_t i = begin; i < end; ++i) {
        const double ms = p[2 * i] * 1000.0 + std::floor(p[2 * i + 1] / 1e9);
        out[i] = static_cast<int32_t>(e[i] > ms) - static_cast<int32_t>(e[i] < ms);
      }
    });
    benchmark::DoNotOptimize(out.get());
  });
  state.counters["T"] = t;
}

// ---- 1e6 values against the library call on the same values ----

const std::vector<int64_t> &tt2000_values() {
  static std::vector<int64_t> v = [] {
    std::mt19937_64 rng(2026);
    std::vector<int64_t> out(kValues);
    // Sorted times a few seconds apart from 1980, as time series are.
    int64_t t = -631108800000000000;
    for (auto &x : out) x = (t += static_cast<int64_t>(rng() % 5000000000ull));
    return out;
  }();
  return v;
}

Variable &tt2000_var() {
  Variable &v = host().var("bench_tt");
  v.set(Value::array(ZEM_TYP_INT64, {kValues}, tt2000_values()));
  return v;
}

void BM_UnixTimeTT2000(benchmark::State &state) {
  Variable &v = tt2000_var();
  Command cmd("CDF_EPOCH_UNIXTIME");
  cmd.arg(v);
  std::vector<double> out(kValues);
  Measure(state, [&] { cmd.function(); }, [&] {
    TT2000toUnixTime(reinterpret_cast<const long long *>(tt2000_values().data()), out.data(), kValues);
    benchmark::DoNotOptimize(out.data());
  }, kValues);
}

void BM_EncodeTT2000(benchmark::State &state) {
  Variable &v = tt2000_var();
  Command cmd("CDF_ENCODE_TT2000");
  cmd.arg(v);
  std::vector<char> text(32);
  Measure(state, [&] { cmd.function(); }, [&] {
    for (int64_t t : tt2000_values()) {
      encodeTT2000(t, text.data(), 3L);
      benchmark::DoNotOptimize(text.data());
    }
  }, kValues);
}

void BM_ParseTT2000(benchmark::State &state) {
  std::vector<std::string> texts(kValues);
  char buf[32];
  for (int64_t i = 0; i < kValues; ++i) {
    encodeTT2000(tt2000_values()[i], buf, 3L);
    texts[i] = buf;
  }
  Variable &v = host().var("bench_texts");
  v.set(Value::strings_array({kValues}, texts));
  Command cmd("CDF_PARSE_TT2000");
  cmd.arg(v);
  std::vector<long long> out(kValues);
  Measure(state, [&] { cmd.function(); }, [&] {
    for (int64_t i = 0; i < kValues; ++i) out[i] = parseTT2000(texts[i].c_str());
    benchmark::DoNotOptimize(out.data());
  }, kValues);
}

void BM_ComputeTT2000ArrayFields(benchmark::State &state) {
  std::vector<double> f[6];
  for (auto &x : f) x.resize(kValues);
  for (int64_t i = 0; i < kValues; ++i) {
    double d[9];
    breakdownTT2000(tt2000_values()[i], &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8]);
    for (int k = 0; k < 6; ++k) f[k][i] = d[k];
  }
  Variable &t = host().var("bench_t");
  Command cmd("CDF_TT2000");
  cmd.arg(t);
  for (int k = 0; k < 6; ++k) {
    Variable &v = host().var("bench_f" + std::to_string(k));
    v.set(Value::array(ZEM_TYP_FLOAT64, {kValues}, f[k]));
    cmd.arg(v);
  }
  cmd.sw("COMPUTE_EPOCH");
  std::vector<long long> out(kValues);
  Measure(state, [&] { cmd.procedure(); }, [&] {
    for (int64_t i = 0; i < kValues; ++i)
      out[i] = computeTT2000(f[0][i], f[1][i], f[2][i], f[3][i], f[4][i], f[5][i], TT2000_LIST_END);
    benchmark::DoNotOptimize(out.data());
  }, kValues);
}

void BM_BreakdownTT2000(benchmark::State &state) {
  Variable &v = tt2000_var();
  Command cmd("CDF_TT2000");
  cmd.arg(v);
  for (int k = 0; k < 6; ++k) cmd.arg(host().var("bench_o" + std::to_string(k)));
  cmd.sw("BREAKDOWN_EPOCH");
  std::vector<double> out(6 * kValues);
  Measure(state, [&] { cmd.procedure(); }, [&] {
    for (int64_t i = 0; i < kValues; ++i) {
      double *d = out.data() + 6 * i;
      breakdownTT2000(tt2000_values()[i], &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], static_cast<double *>(nullptr));
    }
    benchmark::DoNotOptimize(out.data());
  }, kValues);
}

void BM_ToJulianDaysTT2000(benchmark::State &state) {
  Variable &v = tt2000_var();
  Command cmd("CDF_EPOCH_TOJULDAYS");
  cmd.arg(v);
  std::vector<double> out(9 * kValues);
  Measure(state, [&] { cmd.function(); }, [&] {
    for (int64_t i = 0; i < kValues; ++i) {
      double *d = out.data() + 9 * i;
      breakdownTT2000(tt2000_values()[i], &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8]);
    }
    benchmark::DoNotOptimize(out.data());
  }, kValues);
}

}  // namespace

BENCHMARK(BM_CompareTT2000_vs_SplitLoop)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareTT2000_vs_SingleLoop)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffTT2000_vs_SplitLoop)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffTT2000_vs_SingleLoop)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareEpochWithEpoch16)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnixTimeTT2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTT2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTT2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeTT2000ArrayFields)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreakdownTT2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToJulianDaysTT2000)->Iterations(3)->Unit(benchmark::kMillisecond);
