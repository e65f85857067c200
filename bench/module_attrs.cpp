// The module's attribute and variable routines through the host stand-in, timed at
// two sizes in the same run so that the cost per item can be compared:
// - CDF_ATTPUT then CDF_ATTGET of a string array to a zEntry, per string, for
//   100,000 strings against 1,000 (goal: at most 1.5 times, the join and split stay
//   linear), beside a plain C++ join and split of the same strings at both sizes;
// - CDF_VARCREATE then CDF_VARNUM by name, per variable, for 10,000 zVariables
//   against 1,000 (goal: at most 2 times).
// Counters: ns_per_item_small, ns_per_item_large and ratio_large_vs_small (per-item
// time of the large size over the small), and for the strings the same ratio of the
// plain join and split (baseline_ratio).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "module_support.h"
#include "zem_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using zemhost::Arg;
using zemhost::CallResult;
using zemhost::Keyword;
using zemhost::Value;

zemhost::Harness &harness() { return bench::ModuleHarness(); }

// A scratch directory for one run, removed afterwards.
struct Scratch : bench::ScratchCwd {
  Scratch() : ScratchCwd("cdf_bench_module_") {}
};

CallResult must(const std::string &routine, const std::vector<Arg> &args, const std::vector<Keyword> &kw = {}) {
  CallResult r = harness().call(routine, args, kw);
  if (r.stopped) {
    std::fprintf(stderr, "%s: %s\n", routine.c_str(), r.stop ? r.stop->text.c_str() : "");
    std::abort();
  }
  return r;
}

int32_t create_file(const std::string &path) {
  return static_cast<int32_t>(must("CDF_CREATE", {Value::str(path)}, {Keyword("CLOBBER", Value::i32(1))}).result.as_int());
}

std::vector<std::string> make_strings(int n) {
  std::vector<std::string> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = "s" + std::to_string(i % 100000);
  return s;
}

// Seconds for one CDF_ATTPUT and CDF_ATTGET of n strings.
double attribute_round(int32_t handle, const Value &strings, zemhost::Variable &out) {
  auto t0 = Clock::now();
  must("CDF_ATTPUT", {Value::i32(handle), Value::str("A"), Value::str("z"), strings});
  must("CDF_ATTGET", {Value::i32(handle), Value::str("A"), Value::str("z"), out});
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds for a plain join of the strings with the separator and a split back.
double plain_round(const std::vector<std::string> &strings) {
  auto t0 = Clock::now();
  std::string joined;
  for (size_t i = 0; i < strings.size(); ++i) {
    if (i) joined += "\\N ";
    joined += strings[i];
  }
  std::vector<std::string> back;
  std::string_view rest(joined);
  for (size_t at; (at = rest.find("\\N ")) != std::string_view::npos; rest.remove_prefix(at + 3))
    back.emplace_back(rest.substr(0, at));
  back.emplace_back(rest);
  benchmark::DoNotOptimize(back.data());
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_AttputAttgetStrings(benchmark::State &state) {
  Scratch scratch;
  constexpr int kSmall = 1000, kLarge = 100000;
  const std::vector<std::string> small = make_strings(kSmall), large = make_strings(kLarge);
  const Value small_v = Value::strings_array({kSmall}, small), large_v = Value::strings_array({kLarge}, large);
  const int32_t handle = create_file("attrs");
  must("CDF_ATTCREATE", {Value::i32(handle), Value::str("A")}, {Keyword("VARIABLE_SCOPE", Value::i32(1))});
  must("CDF_VARCREATE", {Value::i32(handle), Value::str("z")}, {Keyword("ZVARIABLE", Value::i32(1))});
  zemhost::Variable &out = harness().var("out");
  double t_small = 0, t_large = 0, p_small = 0, p_large = 0;
  for (auto _ : state) {
    for (int k = 0; k < 10; ++k) t_small += attribute_round(handle, small_v, out);
    t_large += attribute_round(handle, large_v, out);
    for (int k = 0; k < 10; ++k) p_small += plain_round(small);
    p_large += plain_round(large);
  }
  must("CDF_CLOSE", {Value::i32(handle)});
  harness().clear_variables();
  const double n = static_cast<double>(state.iterations());
  const double per_small = t_small / (10 * n * kSmall), per_large = t_large / (n * kLarge);
  state.counters["ns_per_item_small"] = per_small * 1e9;
  state.counters["ns_per_item_large"] = per_large * 1e9;
  state.counters["ratio_large_vs_small"] = per_large / per_small;
  state.counters["baseline_ratio"] = (p_large / (n * kLarge)) / (p_small / (10 * n * kSmall));
  state.counters["vs_plain_large"] = t_large / p_large;
}
BENCHMARK(BM_AttputAttgetStrings)->Iterations(3)->Unit(benchmark::kMillisecond);

// Seconds to create n zVariables in a new file and look each up by name.
double variables_round(int n, const std::string &path) {
  const int32_t handle = create_file(path);
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i)
    must("CDF_VARCREATE", {Value::i32(handle), Value::str("v" + std::to_string(i))}, {Keyword("ZVARIABLE", Value::i32(1))});
  for (int i = 0; i < n; ++i) must("CDF_VARNUM", {Value::i32(handle), Value::str("v" + std::to_string(i))});
  const double t = std::chrono::duration<double>(Clock::now() - t0).count();
  must("CDF_CLOSE", {Value::i32(handle)});
  return t;
}

void BM_VarcreateVarnum(benchmark::State &state) {
  Scratch scratch;
  constexpr int kSmall = 1000, kLarge = 10000;
  double t_small = 0, t_large = 0;
  for (auto _ : state) {
    t_small += variables_round(kSmall, "small");
    t_large += variables_round(kLarge, "large");
  }
  const double per_small = t_small / kSmall, per_large = t_large / kLarge;
  state.counters["ns_per_item_small"] = per_small * 1e9 / static_cast<double>(state.iterations());
  state.counters["ns_per_item_large"] = per_large * 1e9 / static_cast<double>(state.iterations());
  state.counters["ratio_large_vs_small"] = per_large / per_small;
}
BENCHMARK(BM_VarcreateVarnum)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
