// Keyword processing of the host stand-in, driven by keyword tables built here the
// way a module builds them.
#include <gtest/gtest.h>

#include <string>

#include "zem.h"
#include "zem_harness.h"
#include "zem_test.h"

using zemhost::CallResult;
using zemhost::Harness;
using zemhost::Value;

namespace {

// Slots of the table below.
int32_t s_flag, s_zero, s_plain, s_masked, s_zero_given, s_arr_given;
// Destinations outlive a single parse because they have static storage: a value written in one
// test is still there in the next until a later parse resets or overwrites it.
int32_t s_wider;
int64_t s_wide;
ZemVariable *s_out, *s_in;
int32_t s_arr_buf[3];
// The 3 matches the three elements of s_arr_buf. Four elements given to ARRAY stop the command
// instead of running past the buffer.
ZemKeywordArrayDesc s_arr = {3, 0, s_arr_buf};

// Sorted by name, led by an empty record and ended by a null name.
ZemKeywordDef g_table[] = {
    {"", 0, 0, 0, 0, 0, nullptr, nullptr},
    {"ARRAY", ZEM_TYP_INT32, 0, 1, ZEM_KW_ARRAY, 0, &s_arr_given, &s_arr},
    {"FLAG", ZEM_TYP_INT32, 0, 1, ZEM_KW_SWITCH + 5, 0, nullptr, &s_flag},
    {"INPUT", 0, 0, 1, ZEM_KW_IN, 0, nullptr, &s_in},
    {"MASKED", ZEM_TYP_INT32, 0, 2, ZEM_KW_SWITCH + 1, 0, nullptr, &s_masked},
    {"OUTPUT", 0, 0, 3, ZEM_KW_OUT, 0, nullptr, &s_out},
    {"PLAIN", ZEM_TYP_INT32, 0, 1, ZEM_KW_PLAIN, 0, nullptr, &s_plain},
    {"WIDE", ZEM_TYP_INT64, 0, 1, ZEM_KW_SWITCH + 3, 0, nullptr, &s_wide},
    {"WIDER", ZEM_TYP_INT32, 0, 1, ZEM_KW_SWITCH + 2, 0, nullptr, &s_wider},
    {"ZERO", ZEM_TYP_INT32, 0, 1, ZEM_KW_ZERO, 0, &s_zero_given, &s_zero},
    {nullptr, 0, 0, 0, 0, 0, nullptr, nullptr},
};

// One call's argument list: positional slots and named keyword slots.
struct ArgList {
  // argv and block must stay in step: entry i of argv belongs to the i-th NUL-terminated piece of
  // block. Both methods below therefore append to the two together.
  std::vector<ZemVariable*> argv;
  std::string block;
  void positional(ZemVariable* v) {
    argv.push_back(v);
    // A positional slot is an empty name, so its piece is a lone NUL. A positional followed by
    // FLAG gives the bytes NUL, F, L, A, G, NUL.
    block.push_back('\0');
  }
  void keyword(const std::string& name, ZemVariable* v) {
    argv.push_back(v);
    block += name;
    block.push_back('\0');
  }
  // Results come back three ways: positional variables through plain, keyword values through the
  // addresses in g_table, and the need for a later ZEM_KWFree through free_required. The return
  // value is the number of positional arguments.
  int parse(int mask, ZemVariable** plain, int* free_required) {
    return ZEM_KWProcessByAddr(static_cast<int>(argv.size()), argv.data(), block.c_str(), g_table, plain, mask,
                               free_required);
  }
};

class HostKeywords : public ::testing::Test {
 protected:
  // The count is a baseline, since blocks from outside the test may already be live. TearDown
  // compares with it rather than with zero.
  void SetUp() override { blocks_ = zem_test_live_blocks(); }
  void TearDown() override {
    EXPECT_EQ(zem_test_pending_parses(), 0u);
    EXPECT_EQ(zem_test_live_blocks(), blocks_);
  }
  Harness h_;
  size_t blocks_ = 0;
};

TEST_F(HostKeywords, EveryKindOfSlotIsFilled) {
  CallResult r = h_.run("KW", [] {
    ZemVariable* p0 = ZEM_GettmpLong(10);
    ZemVariable* p1 = ZEM_GettmpLong(11);
    ZemVariable* one = ZEM_GettmpLong(1);
    // 7.9 goes to two int32 destinations, ZERO and PLAIN, and is expected as 7 in both: the
    // conversion cuts off the fraction instead of rounding to 8.
    ZemVariable* seven = ZEM_GettmpDouble(7.9);
    ZemVariable* arr = nullptr;
    // ZEM_TYP_INT elements are 16 bits wide, hence the int16_t view. ARRAY is declared as
    // ZEM_TYP_INT32, so the parse has to widen them, and the -4 shows that the sign survives.
    auto* a = reinterpret_cast<int16_t*>(ZEM_MakeTempVector(ZEM_TYP_INT, 2, 1, &arr));
    a[0] = 3;
    a[1] = -4;
    ArgList l;
    l.positional(p0);
    l.keyword("FLAG", one);
    l.keyword("wide", one);  // any case
    l.keyword("ZERO", seven);
    l.keyword("PLAIN", seven);
    l.positional(p1);  // positional slots may follow keyword slots
    l.keyword("ARRAY", arr);
    l.keyword("OUTPUT", p0);
    l.keyword("INPUT", p1);
    // Two entries for the two positional arguments. They are expected in argument order although
    // five keywords stand between them.
    ZemVariable* plain[2] = {};
    int free_required = 0;
    EXPECT_EQ(l.parse(1, plain, &free_required), 2);
    EXPECT_EQ(plain[0], p0);
    EXPECT_EQ(plain[1], p1);
    EXPECT_EQ(free_required, 1);
    // A switch stores the number added to ZEM_KW_SWITCH in its table record, not the value passed:
    // the argument is 1, FLAG yields 5 and WIDE yields 3.
    EXPECT_EQ(s_flag, 5);
    EXPECT_EQ(s_wide, 3);
    EXPECT_EQ(s_zero, 7);
    EXPECT_EQ(s_zero_given, 1);
    EXPECT_EQ(s_plain, 7);
    EXPECT_EQ(s_arr.count, 2);
    EXPECT_EQ(s_arr_buf[0], 3);
    EXPECT_EQ(s_arr_buf[1], -4);
    EXPECT_EQ(s_arr_given, 1);
    // OUTPUT and INPUT deliver the caller's variable itself, so these compare pointers and not
    // contents.
    EXPECT_EQ(s_out, p0);
    EXPECT_EQ(s_in, p1);
    // free_required was 1, so the parse stays pending until this call. Without it TearDown would
    // find a pending parse.
    ZEM_KWFree();
    for (ZemVariable* v : {p0, p1, one, seven, arr}) ZEM_Deltmp(v);
  });
  EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
  EXPECT_EQ(r.temporaries_freed, 0u);
  EXPECT_TRUE(r.misuse.empty());
}

TEST_F(HostKeywords, AbsentKeywordsAreResetExceptPlainValues) {
  // Nonzero starting values make the later zeros prove that the parse wrote them.
  s_flag = s_wide = s_zero = s_zero_given = s_arr_given = 1;
  s_plain = 42;
  s_arr.count = 3;
  // Any non-null pointer will do here. The test does not dereference it and just checks that the
  // parse replaces it with null.
  s_out = s_in = reinterpret_cast<ZemVariable*>(&s_plain);
  CallResult r = h_.run("KW", [] {
    ArgList l;
    ZemVariable* plain[1];
    // Starts at 1 so that the expected 0 must have been written by the parse.
    int free_required = 1;
    EXPECT_EQ(l.parse(1, plain, &free_required), 0);
    EXPECT_EQ(free_required, 0);  // nothing given: nothing to release
  });
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(s_flag, 0);
  EXPECT_EQ(s_wide, 0);
  EXPECT_EQ(s_zero, 0);
  EXPECT_EQ(s_zero_given, 0);
  EXPECT_EQ(s_arr_given, 0);
  EXPECT_EQ(s_arr.count, 0);
  EXPECT_EQ(s_out, nullptr);
  EXPECT_EQ(s_in, nullptr);
  EXPECT_EQ(s_plain, 42);  // kept as the routine left it
}

TEST_F(HostKeywords, ASwitchGivenZeroCountsAsNotSet) {
  CallResult r = h_.run("KW", [] {
    ZemVariable* zero = ZEM_GettmpLong(0);
    ArgList l;
    l.keyword("FLAG", zero);
    int free_required = 0;
    l.parse(1, nullptr, &free_required);
    EXPECT_EQ(s_flag, 0);
    // The test leaves open whether a switch given as 0 needs a release, and follows what the parse
    // reported.
    if (free_required) ZEM_KWFree();
    ZEM_Deltmp(zero);
  });
  EXPECT_FALSE(r.stopped);
}

// Names match case-insensitively; a unique prefix stands for the whole name and an
// exact name wins over a longer one it prefixes.
TEST_F(HostKeywords, AbbreviationsSelectTheirKeyword) {
  CallResult r = h_.run("KW", [] {
    ZemVariable* one = ZEM_GettmpLong(1);
    int fr;
    ArgList l;
    // OUTPUT is the one name in g_table that begins with these letters, so the prefix is enough.
    l.keyword("out", one);  // OUTPUT
    l.keyword("WIDE", one);  // exact, though WIDER also begins so
    l.keyword("WIDER", one);
    l.parse(1, nullptr, &fr);
    EXPECT_EQ(s_out, one);
    EXPECT_EQ(s_wide, 3);
    EXPECT_EQ(s_wider, 2);
    // This second parse starts while the first is still pending, which is why two ZEM_KWFree calls
    // follow.
    ArgList m;
    m.keyword("M", one);  // MASKED, accepted under mask 2 only
    m.parse(2, nullptr, &fr);
    EXPECT_EQ(s_masked, 1);
    ZEM_KWFree();
    ZEM_KWFree();
    ZEM_Deltmp(one);
  });
  EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
}

// One failing call: the keyword names in the order given, the caller's mask, and the name and full
// text of the message that must end the command.
struct BadCase {
  std::vector<std::string> keywords;
  int mask;
  const char* message;
  const char* text;
};

// Unknown keywords (also those outside the caller's mask), ambiguous abbreviations
// and keywords given twice end the command; the host releases the parse.
TEST_F(HostKeywords, KeywordErrorsEndTheCommand) {
  // MASKED is in g_table but carries mask 2, so a caller with mask 1 gets the same answer as for a
  // name that does not exist. WID begins both WIDE and WIDER. P resolves to PLAIN first, which is
  // how it counts as a repeat, and the message gives the full name.
  const BadCase cases[] = {
      {{"NOSUCH"}, 1, "ZEM_M_KW_UNKNOWN", "KW: Keyword NOSUCH is not accepted by this routine."},
      {{"MASKED"}, 1, "ZEM_M_KW_UNKNOWN", "KW: Keyword MASKED is not accepted by this routine."},
      {{"WID"}, 1, "ZEM_M_KW_AMBIGUOUS", "KW: Ambiguous keyword abbreviation: WID."},
      {{"PLAIN", "P"}, 1, "ZEM_M_KW_DUPLICATE", "KW: Keyword PLAIN is given more than once."},
  };
  for (const auto& c : cases) {
    CallResult r = h_.run("KW", [&] {
      ZemVariable* one = ZEM_GettmpLong(1);
      ArgList l;
      for (const auto& k : c.keywords) l.keyword(k, one);
      int fr;
      l.parse(c.mask, nullptr, &fr);
    });
    ASSERT_TRUE(r.stopped) << c.text;
    EXPECT_EQ(r.stop->name, c.message);
    EXPECT_EQ(r.stop->text, c.text);
    // The stop leaves the lambda inside parse, so the temporary made at its start is left for the
    // host to free.
    EXPECT_EQ(r.temporaries_freed, 1u);
    // With a single bad keyword no parse is expected to be pending yet. In the PLAIN, P case the
    // first keyword was already accepted, so one parse has to be released.
    EXPECT_EQ(r.parses_freed, c.keywords.size() > 1 ? 1u : 0u);
  }
}

TEST_F(HostKeywords, ArrayKeywordLongerThanItsCapacityEndsTheCommand) {
  CallResult r = h_.run("KW", [] {
    ZemVariable* arr = nullptr;
    // Four elements, one more than s_arr can take.
    ZEM_MakeTempVector(ZEM_TYP_INT32, 4, 1, &arr);
    ArgList l;
    l.keyword("ARRAY", arr);
    int fr;
    l.parse(1, nullptr, &fr);
  });
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_KW_TOOMANY");
  EXPECT_EQ(r.stop->text, "KW: Keyword ARRAY takes at most 3 elements.");
  // Unlike an unknown name, this failure leaves a pending parse, which the host must release.
  EXPECT_EQ(r.parses_freed, 1u);
}

TEST_F(HostKeywords, NestedParsesAreReleasedInnermostFirst) {
  CallResult r = h_.run("KW", [] {
    ZemVariable* one = ZEM_GettmpLong(1);
    ArgList outer;
    outer.keyword("FLAG", one);
    int fr_outer = 0, fr_inner = 0;
    outer.parse(1, nullptr, &fr_outer);
    ArgList inner;
    inner.keyword("ZERO", one);
    inner.parse(1, nullptr, &fr_inner);
    // Pending parses add up: the inner parse does not replace the outer one, and each ZEM_KWFree
    // below takes off one.
    EXPECT_EQ(zem_test_pending_parses(), 2u);
    ZEM_KWFree();
    EXPECT_EQ(zem_test_pending_parses(), 1u);
    ZEM_KWFree();
    EXPECT_EQ(zem_test_pending_parses(), 0u);
    ZEM_KWFree();  // nothing pending: misuse, recorded
    ZEM_Deltmp(one);
  });
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.misuse.size(), 1u);
  // The extra ZEM_KWFree was deliberate, so its record is dropped here and cannot be counted by a
  // later test.
  zem_test_clear_misuse();
}

}  // namespace
