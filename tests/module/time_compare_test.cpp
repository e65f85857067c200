// CDF_EPOCH_COMPARE, CDF_EPOCH_DIFF and ZEM_cdf_epoch_add through the loaded module:
// the comparison and difference rules of every type pair, partners, NaN, bounds,
// cross-family conversion, and the split among worker threads (chunk bounds, thread
// starts that fail, results identical to a run on the calling thread).
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {
namespace {

// What the module exports for tests of its thread split.
struct SplitRecord {
  // The module writes this record through a bare pointer, so the order and width of the fields
  // must match its own definition. first_chunk and last_chunk are element counts, not indexes:
  // 250000 elements give 83333 and 83334.
  int64_t chunks, threads, first_chunk, last_chunk, caller_chunks;
};
using FailStartFn = void (*)(int);
using SetCoresFn = void (*)(int);
using LastSplitFn = void (*)(SplitRecord *);

// The fixture looks up three hooks by name in the loaded module: one makes thread starts fail, one
// overrides the number of usable cores, one reads back how the last call was split. The casts are
// not checked, so the signatures have to follow the module's exports.
class Compare : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    fail_start_ = reinterpret_cast<FailStartFn>(h().symbol("ZEMCDF_TestFailThreadStart"));
    set_cores_ = reinterpret_cast<SetCoresFn>(h().symbol("ZEMCDF_TestSetUsableCores"));
    last_split_ = reinterpret_cast<LastSplitFn>(h().symbol("ZEMCDF_TestLastSplit"));
    ASSERT_TRUE(fail_start_ && set_cores_ && last_split_);
  }
  void TearDown() override {
    // The settings live in the module and not in the fixture, so they go back to 0 here even when
    // an ASSERT left a test early. TearDown also runs after a failed SetUp, hence the null checks.
    if (fail_start_) fail_start_(0);
    if (set_cores_) set_cores_(0);
    ModuleTest::TearDown();
  }
  // Describes the most recent call only, so it has to be read before the next routine is called.
  SplitRecord last_split() const {
    SplitRecord s{};
    last_split_(&s);
    return s;
  }
  FailStartFn fail_start_ = nullptr;
  SetCoresFn set_cores_ = nullptr;
  LastSplitFn last_split_ = nullptr;
};

Value f64s(std::vector<double> v) { return Value::array(ZEM_TYP_FLOAT64, {static_cast<int64_t>(v.size())}, v); }
Value i64s(std::vector<int64_t> v) { return Value::array(ZEM_TYP_INT64, {static_cast<int64_t>(v.size())}, v); }
// The flat list holds seconds and picoseconds in turn: {1, 5, 1, 7, 2, 0} makes three EPOCH16
// values.
Value pairs(std::vector<double> v) {
  return Value::array(ZEM_TYP_CPLX_FLOAT64, {static_cast<int64_t>(v.size() / 2)}, v);
}

// 2000-01-01T12:00:00 as an EPOCH (Python datetime) and as a TT2000 (ERFA).
constexpr double kEpochNoon = 63113947200000.0;
// TT2000 counts nanoseconds from noon of that day in terrestrial time, which was ahead of UTC by
// 32 leap seconds plus 32.184 s, hence 64.184 s.
constexpr int64_t kTT2000Noon = 64184000000;

struct CompareCase {
  const char *what;
  std::vector<Value> args;
  // The number is an index into the message block: 30 is ILLEGAL_EPOCH_VALUE, 33
  // ILLEGAL_TT2000_VALUE and 34 BADEPOCHDATATYPE. With -1 the call is expected not to stop.
  int stop = -1;
  std::vector<int> results = {};  // a 16-bit scalar when the first operand is one
};

// With two operands the result is -1, 0 or 1; with three it is 1 inside the bounds, ends included,
// and 0 outside. An element without a partner gets 1 in a comparison and 0 in a range, a NaN the
// reverse. The bounds are checked over their whole length: with a scalar first operand, 3 over 2
// at the third place still stops the call.
TEST_F(Compare, ComparisonRules) {
  const double nan = std::nan("");
  const std::vector<CompareCase> cases = {
      {"equal scalars", {Value::f64(5.0), Value::f64(5.0)}, -1, {0}},
      {"array against a scalar", {f64s({1, 5, 9, nan, 5}), Value::f64(5.0)}, -1, {-1, 0, 1, 0, 0}},
      {"elements without a partner", {f64s({1, 2, 3, 4, 5}), f64s({2, 2, 2})}, -1, {-1, 0, 1, 1, 1}},
      {"range, without a partner", {f64s({1, 2, 3, 4, 5}), f64s({2, 2, 2}), f64s({2, 2, 2})}, -1, {0, 1, 0, 0, 0}},
      {"range against scalar bounds, NaN inside", {f64s({1, 2, 3, nan}), Value::f64(2), Value::f64(3)}, -1,
       {0, 1, 1, 1}},
      {"EPOCH16 by seconds then picoseconds", {pairs({1, 5, 1, 7, 2, 0}), Value::cplx(1, 6)}, -1, {-1, 1, 1}},
      {"EPOCH16 NaN seconds", {pairs({nan, 5}), Value::cplx(1, 6)}, -1, {0}},
      {"TT2000", {i64s({-1, 0, 1}), Value::i64(0)}, -1, {-1, 0, 1}},
      // The EPOCH 1000.0 against an EPOCH16 of 1000.5 ms: below it as a lower
      // bound, within it as an upper one.
      {"EPOCH on a sub-millisecond EPOCH16", {Value::f64(1000.0), Value::cplx(1, 5e8)}, -1, {-1}},
      {"EPOCH16 lower bound with sub-milliseconds", {Value::f64(1000.0), Value::cplx(1, 5e8), Value::cplx(2, 0)},
       -1, {0}},
      {"EPOCH16 upper bound with sub-milliseconds", {Value::f64(1000.0), Value::cplx(0, 0), Value::cplx(1, 5e8)},
       -1, {1}},
      {"EPOCH16 against EPOCHs", {pairs({1, 0, 1, 1, 0, 999e9}), Value::f64(1000.0)}, -1, {0, 1, -1}},
      // Across families: the partners converted into the first operand's type
      // (an EPOCH of a TT2000 drops its microseconds).
      {"TT2000 against EPOCH", {i64s({kTT2000Noon - 1, kTT2000Noon, kTT2000Noon + 1}), Value::f64(kEpochNoon)}, -1,
       {-1, 0, 1}},
      {"TT2000 against EPOCH16",
       {i64s({kTT2000Noon - 1, kTT2000Noon, kTT2000Noon + 1}), Value::cplx(kEpochNoon / 1000, 0)}, -1, {-1, 0, 1}},
      {"EPOCH against TT2000", {f64s({kEpochNoon - 1, kEpochNoon, kEpochNoon + 1}), Value::i64(kTT2000Noon + 500000)},
       -1, {-1, 0, 1}},
      {"EPOCH range of TT2000 bounds",
       {f64s({kEpochNoon - 1, kEpochNoon, kEpochNoon + 1}), Value::i64(kTT2000Noon), Value::i64(kTT2000Noon)}, -1,
       {0, 1, 0}},
      // Failures.
      {"a float operand", {Value::f32(1), Value::f64(1)}, 34},
      {"a third operand of another type", {Value::f64(1), Value::f64(0), Value::cplx(2, 0)}, 34},
      {"a third operand of another count", {Value::f64(1), f64s({0, 0}), f64s({2, 2, 2})}, 30},
      {"TT2000 bounds of other counts", {Value::f64(1), i64s({0, 0}), i64s({2})}, 33},
      {"bounds out of order beyond the first operand", {Value::f64(1), f64s({0, 0, 3}), f64s({2, 2, 2})}, 30},
      {"TT2000 bounds out of order", {Value::f64(1), i64s({0, 5}), i64s({2, 2})}, 33},
      {"EPOCH16 bounds out of order by picoseconds", {Value::f64(1), Value::cplx(1, 7), Value::cplx(1, 6)}, 30},
  };
  for (const CompareCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Arg> args(c.args.begin(), c.args.end());
    CallResult r = h().call("CDF_EPOCH_COMPARE", args);
    if (c.stop >= 0) {
      expect_stop(r, c.stop);
      continue;
    }
    expect_clean(r);
    const bool scalar = !c.args[0].is_array();
    EXPECT_EQ(r.result.type, scalar ? ZEM_TYP_INT : ZEM_TYP_INT32);
    EXPECT_EQ(r.result.is_array(), !scalar);
    ASSERT_EQ(r.result.count(), c.results.size());
    for (size_t i = 0; i < c.results.size(); ++i) EXPECT_EQ(r.result.as_int(i), c.results[i]) << i;
  }
}

// For a call that is to succeed exactly one of results and tt2000 is filled; a non-empty tt2000
// also selects the 64-bit integer checks in the loop.
struct DiffCase {
  const char *what;
  std::vector<Value> args;
  bool micro = false, milli = false;
  int stop = -1;
  std::vector<double> results = {};      // doubles
  std::vector<int64_t> tt2000 = {};      // or 64-bit integers
};

// EPOCH and EPOCH16 differences are in milliseconds unless MICRO_SECONDS is set; TT2000 ones are
// in nanoseconds with or without it. In milliseconds an EPOCH16 set against an EPOCH loses its
// fraction before the subtraction: 99 s and 1.5e9 ps are 99001.5 ms, cut to 99001, so 100000 less
// it gives 999, while microseconds give 998500. An element without a partner has nothing
// subtracted from it.
TEST_F(Compare, DifferenceRules) {
  // From this origin a count of microseconds reaches about 6e16, past 2^53, where a double no
  // longer holds each whole number; the expected differences are nevertheless exact.
  constexpr double C = 59958230400.0;  // seconds from 0000-01-01 to 1900-01-01
  const std::vector<DiffCase> cases = {
      {"EPOCHs one second apart", {Value::f64(5000.0), Value::f64(4000.0)}, false, false, -1, {1000.0}},
      {"in microseconds", {Value::f64(5000.0), Value::f64(4000.0)}, true, false, -1, {1e6}},
      {"in milliseconds", {Value::f64(5000.0), Value::f64(4000.0)}, false, true, -1, {1000.0}},
      // 2017-01-01T00:00:00 and 2016-12-31T23:59:59 (ERFA): two seconds, a leap second between.
      {"TT2000 across a leap second", {Value::i64(536500869184000000), Value::i64(536500867184000000)}, true, false,
       -1, {}, {2000000000}},
      {"shorter second operand", {f64s({10, 20, 30}), f64s({1, 2})}, false, false, -1, {9, 18, 30}},
      {"shorter second operand in microseconds", {f64s({10, 20, 30}), f64s({1, 2})}, true, false, -1,
       {9000, 18000, 30000}},
      {"TT2000 without a partner", {i64s({10, 20, 30}), i64s({1, 2})}, false, false, -1, {}, {9, 18, 30}},
      {"EPOCH16s", {pairs({C + 100, 2e9}), Value::cplx(C + 99, 0)}, false, false, -1, {1002}},
      {"EPOCH16s in microseconds", {pairs({C + 100, 2e9}), Value::cplx(C + 99, 0)}, true, false, -1, {1002000}},
      {"EPOCH16 without a partner", {pairs({C + 100, 2e9, C + 100, 2e9, 100, 2e9}), pairs({C + 99, 0, C + 99, 0})},
       false, false, -1, {1002, 1002, 100002}},
      {"EPOCH less EPOCH16", {Value::f64(100000.0), Value::cplx(99, 1.5e9)}, false, false, -1, {999}},
      {"EPOCH less EPOCH16 in microseconds", {Value::f64(100000.0), Value::cplx(99, 1.5e9)}, true, false, -1,
       {998500}},
      {"EPOCH16 less EPOCH", {Value::cplx(100, 1.5e9), Value::f64(99000.0)}, false, false, -1, {1001}},
      {"EPOCH16 less EPOCH in microseconds", {Value::cplx(100, 1.5e9), Value::f64(99000.0)}, true, false, -1,
       {1001500}},
      {"EPOCH16 less EPOCH without a partner", {pairs({100, 1.5e9, 100, 1.5e9, 100, 1.5e9}), f64s({99000, 99000})},
       true, false, -1, {1001500, 1001500, 100001500}},
      {"TT2000 less EPOCH", {Value::i64(1), Value::f64(1)}, false, false, 34},
      {"EPOCH less TT2000", {Value::f64(1), Value::i64(1)}, false, false, 34},
      {"a string", {Value::str("1"), Value::f64(1)}, false, false, 34},
  };
  for (const DiffCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Keyword> keywords;
    if (c.micro) keywords.emplace_back("MICRO_SECONDS", Arg(Value::i32(1)));
    if (c.milli) keywords.emplace_back("MILLI_SECONDS", Arg(Value::i32(1)));
    std::vector<Arg> args(c.args.begin(), c.args.end());
    CallResult r = h().call("CDF_EPOCH_DIFF", args, keywords);
    if (c.stop >= 0) {
      expect_stop(r, c.stop);
      continue;
    }
    expect_clean(r);
    EXPECT_EQ(r.result.is_array(), c.args[0].is_array());
    if (!c.tt2000.empty()) {
      EXPECT_EQ(r.result.type, ZEM_TYP_INT64);
      ASSERT_EQ(r.result.count(), c.tt2000.size());
      for (size_t i = 0; i < c.tt2000.size(); ++i) EXPECT_EQ(r.result.as_int(i), c.tt2000[i]) << i;
    } else {
      EXPECT_EQ(r.result.type, ZEM_TYP_FLOAT64);
      ASSERT_EQ(r.result.count(), c.results.size());
      for (size_t i = 0; i < c.results.size(); ++i) EXPECT_EQ(r.result.as_double(i), c.results[i]) << i;
    }
  }
}

// The routine is reached by its exported symbol, not by a name lookup. The sum is in milliseconds:
// 1 s and 5e9 ps are 1005, plus 10 gives 1015.
TEST_F(Compare, EpochAddIsExportedOutsideTheTables) {
  EXPECT_NE(h().symbol("ZEM_cdf_epoch_add"), nullptr);
  EXPECT_FALSE(h().has_routine("ZEM_CDF_EPOCH_ADD"));
  CallResult r = h().call_export("ZEM_cdf_epoch_add", {Value::cplx(1, 5e9), Value::f64(10.0)});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_FLOAT64);
  EXPECT_EQ(r.result.as_double(), 1015.0);
  expect_stop(h().call_export("ZEM_cdf_epoch_add", {Value::i64(1), Value::f64(10.0)}), 30);
}

// Chunks of at most 100,000 elements; threads at most one per chunk and per core.
TEST_F(Compare, ChunkBoundsAndThreadCount) {
  const struct {
    // The number of chunks is n / 100000 rounded up, and the last chunk takes the remainder:
    // 1000001 elements give 11 chunks of 90909 with 2 left over, so the last has 90911.
    int64_t n, chunks, first, last;
  } kSplits[] = {{100000, 1, 100000, 100000}, {250000, 3, 83333, 83334}, {1000001, 11, 90909, 90911}};
  for (const auto &s : kSplits) {
    SCOPED_TRACE(s.n);
    std::vector<int64_t> v(static_cast<size_t>(s.n), 5);
    expect_clean(h().call("CDF_EPOCH_DIFF", {i64s(v), Value::i64(1)}));
    SplitRecord rec = last_split();
    EXPECT_EQ(rec.chunks, s.chunks);
    EXPECT_EQ(rec.first_chunk, s.first);
    EXPECT_EQ(rec.last_chunk, s.last);
    EXPECT_EQ(rec.caller_chunks, 0);
    // Without a core override the number of threads depends on the machine, so only the unsplit
    // case is checked here.
    if (s.chunks < 2) {
      EXPECT_EQ(rec.threads, 0);
    }
    set_cores_(2);
    expect_clean(h().call("CDF_EPOCH_COMPARE", {i64s(v), Value::i64(1)}));
    EXPECT_EQ(last_split().threads, s.chunks < 2 ? 0 : 2);
    set_cores_(0);
  }
}

// A thread that cannot be started leaves its chunks to the calling thread: every
// element is filled, the same bytes as a run on the calling thread alone.
TEST_F(Compare, FailedThreadStartsGiveTheSameResults) {
  for (int64_t n : {250000, 1000001}) {
    SCOPED_TRACE(n);
    std::vector<int64_t> e1(static_cast<size_t>(n)), e2(static_cast<size_t>(n)), e3(static_cast<size_t>(n));
    std::vector<double> d1(static_cast<size_t>(n)), p2(2 * static_cast<size_t>(n));
    // The index is 64 bits wide because the products need it: 1000000 * 104729 is about 1e11. The
    // remainders spread both operands over -500 to 499, so smaller, equal and larger pairs all
    // occur.
    for (int64_t i = 0; i < n; ++i) {
      e1[i] = (i * 7919) % 1000 - 500;
      e2[i] = (i * 104729) % 1000 - 500;
      // Adds 0, 100 or 200, so the upper bound is never below the lower one; bounds out of order
      // would stop the call.
      e3[i] = e2[i] + (i % 3) * 100;
      d1[i] = static_cast<double>(e1[i]) * 1000.0;
      p2[2 * i] = static_cast<double>(e2[i]);
      p2[2 * i + 1] = static_cast<double>(i % 2) * 4e8;
    }
    struct Call {
      const char *routine;
      std::vector<Value> args;
    };
    const std::vector<Call> calls = {
        {"CDF_EPOCH_COMPARE", {i64s(e1), i64s(e2)}},
        {"CDF_EPOCH_COMPARE", {i64s(e1), i64s(e2), i64s(e3)}},
        {"CDF_EPOCH_COMPARE", {f64s(d1), pairs(p2)}},
        {"CDF_EPOCH_DIFF", {i64s(e1), i64s(e2)}},
        {"CDF_EPOCH_DIFF", {f64s(d1), pairs(p2)}},
    };
    for (const Call &c : calls) {
      SCOPED_TRACE(c.routine + std::to_string(c.args.size()));
      std::vector<Arg> args(c.args.begin(), c.args.end());
      fail_start_(-1);  // every start fails: the calling thread does all
      CallResult alone = h().call(c.routine, args);
      expect_clean(alone);
      EXPECT_EQ(last_split().threads, 0);
      // Three cores and at least three chunks mean three starts. 0 lets them all succeed, while 1
      // and 2 each lose one, which leaves two threads and hands work to the caller.
      for (int fail : {0, 1, 2}) {
        SCOPED_TRACE(fail);
        set_cores_(3);
        fail_start_(fail);
        CallResult r = h().call(c.routine, args);
        expect_clean(r);
        const SplitRecord rec = last_split();
        EXPECT_EQ(rec.threads, fail ? 2 : 3);
        EXPECT_EQ(rec.caller_chunks > 0, fail != 0);
        EXPECT_EQ(r.result.bytes, alone.result.bytes);
      }
      // The failure hook needs no reset here: the next round sets it to -1 and TearDown to 0.
      set_cores_(0);
    }
  }
}

}  // namespace
}  // namespace cdfzem_test
