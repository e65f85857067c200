// End to end through a module: the test-only module is loaded with dlopen, its
// entry point registers its routines, and the harness calls them by name.
#include <gtest/gtest.h>

#include "tests/host/testmod/testmod.h"
#include "zem.h"
#include "zem_harness.h"
#include "zem_test.h"

using zemhost::Arg;
using zemhost::CallResult;
using zemhost::Harness;
using zemhost::Keyword;
using zemhost::Value;

namespace {

// The harness and the loaded module are shared by all tests of the suite, while variables, misuse
// records and the block baseline are handled per test. A test must therefore leave no variable
// value or pending parse behind.
class HostModule : public ::testing::Test {
 protected:
  // Runs once, before the first test. Opening the library and a successful entry point are checked
  // separately, because a module can open and still fail to register.
  static void SetUpTestSuite() {
    harness_ = new Harness;
    zemhost::LoadResult lr = harness_->load(ZEM_TESTMOD_PATH);
    ASSERT_TRUE(lr.opened) << lr.error;
    ASSERT_EQ(lr.entry_result, 1);
  }
  static void TearDownTestSuite() {
    delete harness_;
    harness_ = nullptr;
  }
  void SetUp() override {
    blocks_ = zem_test_live_blocks();
    // Drops misuse recorded earlier, since TearDown demands a count of zero for this test alone.
    zem_test_clear_misuse();
  }
  void TearDown() override {
    // Must come first: variables own strings and objects, which would otherwise be counted as live
    // in the checks below.
    h().clear_variables();
    EXPECT_EQ(zem_test_live_temporaries(), 0u);
    EXPECT_EQ(zem_test_live_objects(), 0u);
    EXPECT_EQ(zem_test_pending_parses(), 0u);
    EXPECT_EQ(zem_test_live_blocks(), blocks_);
    EXPECT_EQ(zem_test_misuse_count(), 0u) << zem_test_misuse_note(0);
  }
  static Harness& h() { return *harness_; }
  // The report lives inside the module and is reached through an exported function looked up by
  // name. Read it again after each call, as a later call fills it anew.
  const TmReport& report() {
    auto f = reinterpret_cast<const TmReport* (*)()>(h().symbol("tm_last_report"));
    return *f();
  }
  // A running count kept by the module, so tests compare it with a value taken beforehand.
  long cleanups() { return reinterpret_cast<long (*)()>(h().symbol("tm_cleanups"))(); }
  // A command that returned normally leaves nothing for the host to clean.
  static void expect_clean(const CallResult& r) {
    EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
    EXPECT_EQ(r.temporaries_freed, 0u);
    EXPECT_EQ(r.parses_freed, 0u);
    EXPECT_TRUE(r.misuse.empty()) << r.misuse.front();
  }
  static Harness* harness_;
  size_t blocks_ = 0;
};
Harness* HostModule::harness_ = nullptr;

TEST_F(HostModule, EntryPointRegisteredItsRoutines) {
  bool is_function = false;
  auto def = h().routine("TM_NESTED", &is_function);
  ASSERT_TRUE(def);
  EXPECT_TRUE(is_function);
  EXPECT_EQ(def->arg_min, 2);
  EXPECT_EQ(def->flags, static_cast<uint32_t>(ZEM_RTN_KEYWORDS));
  EXPECT_TRUE(h().has_routine("tm_keywords"));
  EXPECT_FALSE(h().has_routine("TM_hidden_add"));  // exported, not registered
}

TEST_F(HostModule, LoadingStopsAtTheFirstFailedStep) {
  // A separate harness takes the failing loads, so the one shared by the suite is not used for
  // them.
  Harness other;
  // The module's block definition fails, so its entry point returns 0 although the library itself
  // was opened.
  zem_test_fail_block_define(1);
  zemhost::LoadResult lr = other.load(ZEM_TESTMOD_PATH);
  zem_test_fail_block_define(0);
  EXPECT_TRUE(lr.opened);
  EXPECT_EQ(lr.entry_result, 0);
  // The first registration goes through and the second fails, so the entry point must report 0
  // even when half its routines were added.
  zem_test_fail_routine_add(2);  // the procedures
  lr = other.load(ZEM_TESTMOD_PATH);
  EXPECT_EQ(lr.entry_result, 0);
  zem_test_fail_routine_add(0);
  // With both hooks off the same module loads fully, so the earlier failures do not stand in the
  // way of a new attempt.
  EXPECT_EQ(other.load(ZEM_TESTMOD_PATH).entry_result, 1);
  EXPECT_FALSE(other.load("/nonexistent/module.so").opened);
}

TEST_F(HostModule, KeywordsArriveInTheirSlots) {
  zemhost::Variable& x = h().var("x");
  zemhost::Variable& out = h().var("out");
  // O is enough for OUT here because ONLY2, the other name with that letter, lies outside this
  // routine's mask. The values come in other types than the slots on purpose: COUNT as int64, LEV
  // as a double.
  CallResult r = h().call("TM_KEYWORDS", {x},
                          {Keyword("FLAG", Value::i32(1)), Keyword("COUNT", Value::i64(1) ), Keyword("LEV", Value::f64(3.9)),
                           Keyword("ARR", Value::array<int32_t>(ZEM_TYP_INT32, {3}, {5, 6, 7})),
                           Keyword("O", out), Keyword("SRC", Value::str("copied"))});
  expect_clean(r);
  const TmReport& t = report();
  EXPECT_EQ(t.positional, 1);
  EXPECT_EQ(t.free_required, 1);
  // The argument was 1; 7 is the number the module's switch stores when it is set.
  EXPECT_EQ(t.flag, 7);
  EXPECT_EQ(t.wide, 0);
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.count_given, 1);
  // 3.9 is cut to 3, not rounded.
  EXPECT_EQ(t.level, 3);
  EXPECT_EQ(t.arr_count, 3);
  EXPECT_EQ(t.arr[2], 7);
  EXPECT_EQ(t.arr_given, 1);
  EXPECT_EQ(out.get().str_at(), "positional");
  // Data flows both ways: the routine writes its own text to the OUT variable and copies the value
  // of SRC into the positional x.
  EXPECT_EQ(x.get().str_at(), "copied");
  // Absent keywords: switches and zeroed values back to 0, the plain value preset.
  r = h().call("TM_KEYWORDS", {});
  expect_clean(r);
  EXPECT_EQ(report().flag, 0);
  EXPECT_EQ(report().count_given, 0);
  // A plain slot is left alone when its keyword is absent, so the value the routine put there
  // before parsing survives, and the 3 of the previous call does not.
  EXPECT_EQ(report().level, 99);
  EXPECT_EQ(report().free_required, 0);
}

TEST_F(HostModule, TheCallerMaskDecidesWhichKeywordsARoutineSees) {
  CallResult r = h().call("TM_MASKED", {}, {Keyword("ONLY2", Value::i32(1))});
  expect_clean(r);
  EXPECT_EQ(report().only2, 1);
  r = h().call("TM_KEYWORDS", {}, {Keyword("ONLY2", Value::i32(1))});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->text, "TM_KEYWORDS: Keyword ONLY2 is not accepted by this routine.");
  // With ONLY2 visible the same O that worked for TM_KEYWORDS fits two names and ends the command.
  r = h().call("TM_MASKED", {}, {Keyword("O", Value::i32(1))});  // ONLY2 or OUT
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_KW_AMBIGUOUS");
}

TEST_F(HostModule, ArgumentCountsAndKeywordsAreCheckedBeforeTheCall) {
  // One argument is below the registered minimum of two, so the host refuses the call itself.
  CallResult r = h().call("TM_MESSAGE", {Value::i32(0)});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->text, "TM_MESSAGE: Wrong number of arguments: 1 given, 2 to 3 accepted.");
  r = h().call("TM_STRUCT", {Value::i32(1)}, {Keyword("X", Value::i32(1))});
  EXPECT_EQ(r.stop->name, "ZEM_M_NOKEYWORDS");
  r = h().call("TM_NOSUCH", {});
  // The name appears twice: once as the prefix of the message and once as its argument.
  EXPECT_EQ(r.stop->text, "TM_NOSUCH: Unknown routine: TM_NOSUCH.");
}

// A stop unwinds through the module: its destructors run, and the harness frees
// the temporary the module made before the message and never released.
TEST_F(HostModule, StopUnwindsThroughTheModuleAndOtherActionsReturn) {
  zemhost::Variable& after = h().var("after");
  // Both calls below must add one to this count, so the module's destructor has to run on a stop
  // as well as on a normal return.
  long before = cleanups();
  CallResult r = h().call("TM_MESSAGE", {Value::i32(2), Value::i32(ZEM_MSG_STOP), after});
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "TM_MBLK");
  EXPECT_EQ(r.stop->name, "TM_M_LONG");
  EXPECT_EQ(r.stop->text, "TM_MESSAGE: Long 2.");
  EXPECT_EQ(r.temporaries_freed, 1u);
  EXPECT_EQ(cleanups(), before + 1);
  // The module assigns this variable after the message, so its still being undefined proves that
  // the stop did not return.
  EXPECT_EQ(after.get().kind, Value::Kind::Undefined);  // nothing after the stop ran
  r = h().call("TM_MESSAGE", {Value::i32(1), Value::i32(ZEM_MSG_WARN), after});
  expect_clean(r);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "TM_MESSAGE: Number 7: careful");
  EXPECT_EQ(r.messages[0].action, ZEM_MSG_WARN);
  EXPECT_EQ(after.get().as_int(), 1);
  EXPECT_EQ(cleanups(), before + 2);
}

TEST_F(HostModule, ExpressionsCannotReceiveValues) {
  // Action 0 lets the first message return, so the routine goes on to store into its third
  // argument. That one is an expression, and the store is refused with the expression's text in
  // the message.
  CallResult r = h().call("TM_MESSAGE", {Value::i32(0), Value::i32(0), Arg::expr(Value::i32(0), ZEM_V_TEMP, "3+4")});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_NOEXPR");
  EXPECT_NE(r.stop->text.find("3+4"), std::string::npos);
  EXPECT_EQ(r.messages.size(), 2u);  // the message, then the refusal
}

TEST_F(HostModule, StructureResult) {
  // 0 and 3 cover the two shapes of DIMS: a scalar for 0 and an array of three for 3.
  for (int n : {0, 3}) {
    CallResult r = h().call("TM_STRUCT", {Value::i32(n)});
    expect_clean(r);
    ASSERT_TRUE(r.has_result);
    const Value& s = r.result;
    ASSERT_EQ(s.kind, Value::Kind::Struct);
    EXPECT_EQ(s.tag_names, (std::vector<std::string>{"A", "NAME", "DIMS", "D", "C"}));
    EXPECT_EQ(s.tag("A").as_int(), 7);
    EXPECT_EQ(s.tag("NAME").str_at(), "tm");
    EXPECT_EQ(s.tag("DIMS").is_array(), n > 0);
    if (n) {
      EXPECT_EQ(s.tag("DIMS").as_int(2), 20);
    }
    EXPECT_EQ(s.tag("D").as_double(), 2.5);
    EXPECT_EQ(s.tag("C").as_int(), 200);
    // D follows DIMS at 8-byte alignment: 24 + 4n rounded up.
    EXPECT_EQ(s.tag_offsets[3], n ? 40 : 32);
  }
}

TEST_F(HostModule, OrderedHashResult) {
  CallResult r = h().call("TM_HASH", {});
  expect_clean(r);
  const Value& v = r.result;
  ASSERT_EQ(v.kind, Value::Kind::Hash);
  // Keys come back in insertion order, not sorted, with integer keys shown as text. b and B are
  // separate, so this hash does not fold case.
  EXPECT_EQ(v.keys(), (std::vector<std::string>{"b", "a", "B", "5", "0"}));
  EXPECT_EQ(v.at("b").as_int(), 2);
  EXPECT_EQ(v.at("B").as_int(), 3);
  EXPECT_EQ(v.at("a").keys(), (std::vector<std::string>{"Key"}));
  EXPECT_EQ(v.at("a").at("Key").str_at(), "y");
  EXPECT_EQ(v.at_int(5).str_at(), "five");
  // A whole array can be a value: key 0 holds three elements, and the last is read below.
  EXPECT_EQ(v.at_int(0).dims, (std::vector<int64_t>{3}));
  EXPECT_EQ(v.at_int(0).as_int(2), 3);
}

// The nested call's keyword block: "" for the positional slot, then COUNT and FLAG.
TEST_F(HostModule, NestedCallWithAKeywordBlockOfTheModule) {
  zemhost::Variable& x = h().var("x");
  CallResult r = h().call("TM_NESTED", {x, Value::i32(1)}, {Keyword("DEPTH", Value::i32(4))});
  expect_clean(r);
  EXPECT_EQ(r.result.as_int(), 4);
  // The report describes the inner call made by TM_NESTED, which passed x on as its one positional
  // argument.
  EXPECT_EQ(report().positional, 1);
  EXPECT_EQ(report().count, 5);
  // The outer call's second argument, 1, was handed on as FLAG, and the switch turned it into 7.
  EXPECT_EQ(report().flag, 7);
  r = h().call("TM_NESTED", {x, Value::i32(0)});  // FLAG passed as 0: not set
  expect_clean(r);
  EXPECT_EQ(report().flag, 0);
  EXPECT_EQ(report().count, 5);
}

TEST_F(HostModule, ImportedArrayConverted) {
  CallResult r = h().call("TM_IMPORT", {});
  expect_clean(r);
  EXPECT_EQ(r.result.type, ZEM_TYP_FLOAT64);
  EXPECT_EQ(r.result.dims, (std::vector<int64_t>{3}));
  EXPECT_EQ(r.result.as_double(2), 6.0);
}

TEST_F(HostModule, UnregisteredExportCalledThroughDlsym) {
  // The export is found by its exact symbol name, without a registration to supply argument
  // limits. The module's own check therefore has to catch the missing argument in the second call.
  CallResult r = h().call_export("TM_hidden_add", {Value::f64(1.5), Value::i32(2)});
  expect_clean(r);
  EXPECT_EQ(r.result.as_double(), 3.5);
  r = h().call_export("TM_hidden_add", {Value::f64(1.5)});
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->text, "TM_hidden_add: An array has from 1 to 8 dimensions.");
}

}  // namespace
