// Variables, temporaries, conversions and stores of the host stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zem.h"
#include "zem_harness.h"
#include "zem_test.h"

using zemhost::Arg;
using zemhost::CallResult;
using zemhost::Harness;
using zemhost::Value;

namespace {

// Every test starts and ends with no live host memory of its own.
class HostVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The harness member already exists at this point, so the count is taken as a baseline instead
    // of being assumed zero; blocks it may hold are then not mistaken for leaks.
    blocks_ = zem_test_live_blocks();
    // Starts the misuse record afresh, because TearDown requires it to be zero and an entry left
    // by an earlier test would fail this one.
    zem_test_clear_misuse();
  }
  void TearDown() override {
    // Must come before the block count is compared, since the values of named variables occupy
    // host memory too. A test that provokes misuse on purpose has to clear the record itself
    // before it ends, or the last check here fails.
    h_.clear_variables();
    EXPECT_EQ(zem_test_live_temporaries(), 0u);
    EXPECT_EQ(zem_test_live_blocks(), blocks_);
    EXPECT_EQ(zem_test_misuse_count(), 0u) << zem_test_misuse_note(0);
  }
  Harness h_;
  size_t blocks_ = 0;
};

TEST_F(HostVariables, TemporariesAreCountedAndReleased) {
  ZemVariable* a = ZEM_GettmpLong(5);
  ZemVariable* b = ZEM_StrToSTRING("text");
  EXPECT_EQ(zem_test_live_temporaries(), 2u);
  EXPECT_EQ(a->type, ZEM_TYP_INT32);
  EXPECT_EQ(a->flags & ZEM_V_TEMP, ZEM_V_TEMP);
  EXPECT_EQ(a->value.l, 5);
  EXPECT_EQ(b->value.str.slen, 4);
  EXPECT_STREQ(b->value.str.s, "text");
  ZEM_Deltmp(a);
  ZEM_Deltmp(b);
  EXPECT_EQ(zem_test_live_temporaries(), 0u);
}

// The accounting through many blocks made and released out of order: after each
// step the live counts are the model's (a string temporary is 2 blocks, the
// variable and its text; a vector temporary 3, the variable, its descriptor and its
// data), every block released is one the host still knows, and the end of the
// command frees exactly the temporaries left.
TEST_F(HostVariables, AccountingFollowsManyBlocksReleasedOutOfOrder) {
  constexpr size_t kCount = 3000;
  // Lives outside the lambda because the number it is compared with, temporaries_freed, is known
  // only after the command has ended.
  size_t expected_left = 0;
  CallResult r = h_.run("A", [&] {
    std::vector<ZemVariable*> made;
    size_t blocks = zem_test_live_blocks();
    for (size_t i = 0; i < kCount; ++i) {
      ZemVariable* v = nullptr;
      if (i % 2) {
        made.push_back(ZEM_StrToSTRING(("t" + std::to_string(i)).c_str()));
        blocks += 2;
      } else {
        // Lengths run from 1 to 7, so the blocks differ in size: i = 0 gives 1 element, i = 6
        // gives 7, i = 8 gives 2.
        ZEM_MakeTempVector(ZEM_TYP_FLOAT64, static_cast<int64_t>(i % 7 + 1), 1, &v);
        made.push_back(v);
        blocks += 3;
      }
    }
    // A failing ASSERT returns from the lambda only, not from the test, so the checks after run()
    // still execute.
    ASSERT_EQ(zem_test_live_blocks(), blocks);
    ASSERT_EQ(zem_test_live_temporaries(), kCount);
    // Released in a scrambled order (a step prime to the count); the last tenth stays.
    size_t left = kCount;
    // Makes 2700 releases and leaves 300. The indices go 0, 1237, 2474, 711 and so on; as 1237 and
    // 3000 share no factor, no index comes up twice and no temporary is released twice.
    for (size_t n = 0; n < kCount - kCount / 10; ++n) {
      size_t i = (n * 1237) % kCount;
      // The parity of i tells how the temporary was made: odd ones are strings with 2 blocks, even
      // ones vectors with 3.
      blocks -= i % 2 ? 2 : 3;
      ZEM_Deltmp(made[i]);
      made[i] = nullptr;
      --left;
      // Samples the counts at every 97th release; the checks after the loop cover the final state.
      if (n % 97 == 0) {
        ASSERT_EQ(zem_test_live_blocks(), blocks);
        ASSERT_EQ(zem_test_live_temporaries(), left);
      }
    }
    EXPECT_EQ(zem_test_live_blocks(), blocks);
    EXPECT_EQ(zem_test_live_temporaries(), left);
    expected_left = left;
  });
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.temporaries_freed, expected_left);
  EXPECT_TRUE(r.misuse.empty());
}

TEST_F(HostVariables, EmptyStringHasLengthZero) {
  ZemVariable* e = ZEM_StrToSTRING("");
  EXPECT_EQ(e->value.str.slen, 0);
  ZEM_Deltmp(e);
}

TEST_F(HostVariables, ReleasingSomethingThatIsNotATemporaryIsRecordedNotFatal) {
  zemhost::Variable& x = h_.var("x");
  // One misuse for the named variable here and one for the second release of t below make up the
  // expected 2.
  ZEM_Deltmp(x.raw());
  ZemVariable* t = ZEM_GettmpLong(1);
  ZEM_Deltmp(t);
  ZEM_Deltmp(t);  // twice
  EXPECT_EQ(zem_test_misuse_count(), 2u);
  // The misuse was intended, so it is cleared before TearDown insists on a count of zero.
  zem_test_clear_misuse();
}

TEST_F(HostVariables, VarCopyConsumesATemporaryAndCopiesOtherwise) {
  zemhost::Variable& x = h_.var("x");
  ZemVariable* t = ZEM_StrToSTRING("moved");
  ZEM_VarCopy(t, x.raw());  // t is gone now
  EXPECT_EQ(zem_test_live_temporaries(), 0u);
  EXPECT_EQ(x.get().str_at(), "moved");
  // The destination takes over the value but not the temporary flag, so x remains a named variable
  // that can be copied from again.
  EXPECT_EQ(x.raw()->flags & ZEM_V_TEMP, 0);
  zemhost::Variable& y = h_.var("y");
  ZEM_VarCopy(x.raw(), y.raw());
  EXPECT_EQ(y.get().str_at(), "moved");
  EXPECT_NE(y.raw()->value.str.s, x.raw()->value.str.s);  // its own text
}

// A module's own value-out variable: a temporary with its flag cleared so that the
// routine it calls stores into it.
TEST_F(HostVariables, ATemporaryWithItsFlagClearedIsStillATemporary) {
  ZemVariable* out = ZEM_Gettmp();
  // The complement is an int after promotion; the cast narrows it back to eight bits before it is
  // applied to the flags.
  out->flags &= static_cast<uint8_t>(~ZEM_V_TEMP);
  ZEM_VarCopy(ZEM_StrToSTRING("delivered"), out);
  // The string was consumed by the copy, so the one temporary left is out itself. It still has to
  // be released, and the host accepts that although the flag is cleared, since TearDown finds no
  // misuse.
  EXPECT_EQ(zem_test_live_temporaries(), 1u);
  EXPECT_EQ(zemhost::snapshot(out).str_at(), "delivered");
  ZEM_Deltmp(out);
}

TEST_F(HostVariables, ConstantsCannotReceiveValues) {
  zemhost::Variable& c = h_.var("c");
  c.raw()->flags |= ZEM_V_CONST;
  int32_t one = 1;
  CallResult r = h_.run("T", [&] { ZEM_StoreScalar(c.raw(), ZEM_TYP_INT32, &one); });
  // An ASSERT rather than an EXPECT, because the next line dereferences r.stop.
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->text, "T: This argument must be a named variable that can receive a value: c.");
  // The temporary is created inside the command, so when the copy is refused the harness still
  // finds it and frees it.
  r = h_.run("T", [&] { ZEM_VarCopy(ZEM_GettmpLong(1), c.raw()); });
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.temporaries_freed, 1u);  // the unconsumed temporary
  EXPECT_EQ(c.get().kind, Value::Kind::Undefined);
  ZemVariable* t = ZEM_GettmpLong(0);
  EXPECT_STREQ(ZEM_VarName(t), "<Expression>");
  ZEM_Deltmp(t);
}

TEST_F(HostVariables, ImportArrayWrapsTheBufferWithoutCopying) {
  int32_t buf[3] = {7, 8, 9};
  int64_t n = 3;
  ZemVariable* v = ZEM_ImportArray(1, &n, ZEM_TYP_INT32, buf, nullptr, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->value.arr->data, reinterpret_cast<char*>(buf));
  EXPECT_EQ(v->value.arr->n_elts, 3);
  // The length is in bytes: 3 elements of 4 bytes each.
  EXPECT_EQ(v->value.arr->arr_len, 12);
  EXPECT_NE(v->flags & ZEM_V_ARR, 0);
  buf[1] = 80;  // seen through the variable
  EXPECT_EQ(zemhost::snapshot(v).as_int(1), 80);
  ZEM_Deltmp(v);  // frees the variable, never the buffer
  EXPECT_EQ(buf[0], 7);
}

TEST_F(HostVariables, ImportArrayCallsItsReleaseCallback) {
  static int released = 0;
  static int32_t buf[2];
  int64_t n = 2;
  // The callback must be a plain function pointer, so the lambda captures nothing and reaches the
  // counter and the buffer as statics. It adds 1 only when it is handed the buffer's own address.
  ZemVariable* v = ZEM_ImportArray(1, &n, ZEM_TYP_INT32, buf, [](void* p) { released += p == buf; }, nullptr);
  ZEM_Deltmp(v);
  EXPECT_EQ(released, 1);
}

// Conversions keep the shape: an array stays an array of the same dimensions.
TEST_F(HostVariables, ConversionsKeepShapeAndReturnTheVariableWhenTypeMatches) {
  ZemVariable* a = nullptr;
  int64_t dims[2] = {2, 3};
  auto* d = reinterpret_cast<int16_t*>(ZEM_MakeTempArray(ZEM_TYP_INT, 2, dims, 1, &a));
  // Fills the array with -2 to 3, so the conversions are checked on negative values as well.
  for (int i = 0; i < 6; ++i) d[i] = static_cast<int16_t>(i - 2);
  ZemVariable* l = ZEM_CvtLng(1, &a);
  ZemVariable* same = ZEM_VarTypeConvert(a, ZEM_TYP_INT);
  EXPECT_EQ(same, a);
  Value lv = zemhost::snapshot(l);
  EXPECT_EQ(lv.type, ZEM_TYP_INT32);
  EXPECT_EQ(lv.dims, (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(lv.as_int(0), -2);
  EXPECT_EQ(lv.as_int(5), 3);
  ZemVariable* c = ZEM_CvtDComplex(1, &a);
  EXPECT_EQ(zemhost::snapshot(c).as_cplx(1), std::make_pair(-1.0, 0.0));
  ZemVariable* m = ZEM_CvtMEMINT(1, &a);
  EXPECT_EQ(m->type, ZEM_TYP_INT64);
  // The variable same is left out because it is a itself; listing it would release a twice.
  for (ZemVariable* v : {a, l, c, m}) ZEM_Deltmp(v);
}

// One input, the type to convert it to and the expected result. The result is held as a double so
// that a single table serves every numeric target type.
struct ScalarCase {
  Value in;
  int type;
  double expect;
};

// Values obtained by C's own conversion rules: truncation toward zero, wrapping to
// the width of the integer type, NaN to 0.
TEST_F(HostVariables, ScalarConversionTable) {
  // The wrapped results are 300 - 256 = 44, 70000 - 65536 = 4464 and -1 + 65536 = 65535.
  const ScalarCase cases[] = {
      {Value::f64(-2.7), ZEM_TYP_INT32, -2},    {Value::f64(300.0), ZEM_TYP_UINT8, 44},
      {Value::i32(70000), ZEM_TYP_INT, 4464},   {Value::i32(-1), ZEM_TYP_UINT16, 65535},
      {Value::f64(NAN), ZEM_TYP_INT64, 0},      {Value::str("12"), ZEM_TYP_INT32, 12},
      {Value::str("2.5"), ZEM_TYP_FLOAT64, 2.5}, {Value::cplx(3.5, 1), ZEM_TYP_FLOAT64, 3.5},
      {Value::u8(255), ZEM_TYP_FLOAT32, 255},
  };
  for (const auto& c : cases) {
    zemhost::Variable& x = h_.var("x");
    x.set(c.in);
    ZemVariable* r = ZEM_VarTypeConvert(x.raw(), c.type);
    Value v = zemhost::snapshot(r);
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.as_double(), c.expect) << "case to type " << c.type;
    // A conversion to the type a variable already has returns that variable, and a named variable
    // must not be released as a temporary.
    if (r != x.raw()) ZEM_Deltmp(r);
  }
}

TEST_F(HostVariables, StringArrayToBytesAndBack) {
  zemhost::Variable& s = h_.var("s");
  s.set(Value::strings_array({3}, {"a", "bcd", ""}));
  // The conversion routines take an array of variable pointers, so a local pointer is needed whose
  // address can be passed.
  ZemVariable* sv = s.raw();
  ZemVariable* b = ZEM_CvtByte(1, &sv);
  Value bv = zemhost::snapshot(b);
  EXPECT_EQ(bv.type, ZEM_TYP_UINT8);
  EXPECT_EQ(bv.dims, (std::vector<int64_t>{3, 3}));  // rows of the longest length
  // The longest string has 3 characters, so each string fills a row of 3 bytes and shorter ones
  // are padded with zeros. The row length is the first dimension.
  EXPECT_EQ(bv.bytes, (std::vector<uint8_t>{'a', 0, 0, 'b', 'c', 'd', 0, 0, 0}));
  ZemVariable* back = ZEM_CvtString(1, &b, nullptr);
  Value sv2 = zemhost::snapshot(back);
  EXPECT_EQ(sv2.dims, (std::vector<int64_t>{3}));
  EXPECT_EQ(sv2.strings, (std::vector<std::string>{"a", "bcd", ""}));
  ZEM_Deltmp(b);
  ZEM_Deltmp(back);
}

TEST_F(HostVariables, ByteRowsEndAtTheirFirstNulAndOneRowGivesAScalar) {
  zemhost::Variable& b = h_.var("b");
  // Two rows of 4 bytes: the first stops at its zero byte, which drops the 'x' after it, while the
  // second has no zero byte and yields all 4 characters.
  b.set(Value::array<uint8_t>(ZEM_TYP_UINT8, {4, 2}, {'a', 'b', 0, 'x', 'w', 'x', 'y', 'z'}));
  ZemVariable* bv = b.raw();
  ZemVariable* s = ZEM_CvtString(1, &bv, nullptr);
  EXPECT_EQ(zemhost::snapshot(s).strings, (std::vector<std::string>{"ab", "wxyz"}));
  ZEM_Deltmp(s);
  b.set(Value::array<uint8_t>(ZEM_TYP_UINT8, {3}, {'h', 'i', 0}));
  // The pointer bv is used again after b received a new value, so this relies on set() keeping the
  // same underlying variable.
  s = ZEM_CvtString(1, &bv, nullptr);
  Value one = zemhost::snapshot(s);
  EXPECT_EQ(one.kind, Value::Kind::Scalar);
  EXPECT_EQ(one.str_at(), "hi");
  ZEM_Deltmp(s);
}

TEST_F(HostVariables, ScalarStringToBytesIsAVectorOfItsCharacters) {
  ZemVariable* s = ZEM_StrToSTRING("xyz");
  ZemVariable* b = ZEM_CvtByte(1, &s);
  Value v = zemhost::snapshot(b);
  EXPECT_EQ(v.dims, (std::vector<int64_t>{3}));
  EXPECT_EQ(v.bytes, (std::vector<uint8_t>{'x', 'y', 'z'}));
  ZEM_Deltmp(s);
  ZEM_Deltmp(b);
}

TEST_F(HostVariables, StoresReplaceTheValueAndFreeTheOldOne) {
  zemhost::Variable& x = h_.var("x");
  // The value goes from array to double to byte to text. An old value that was not freed along the
  // way would show up in TearDown's block count.
  x.set(Value::array<int32_t>(ZEM_TYP_INT32, {4}, {1, 2, 3, 4}));
  double d = 1.5;
  ZEM_StoreScalar(x.raw(), ZEM_TYP_FLOAT64, &d);
  EXPECT_EQ(x.get().kind, Value::Kind::Scalar);
  EXPECT_EQ(x.get().as_double(), 1.5);
  ZEM_StoreScalarZero(x.raw(), ZEM_TYP_UINT8);
  EXPECT_EQ(x.get().type, ZEM_TYP_UINT8);
  EXPECT_EQ(x.get().as_int(), 0);
  ZemStringDesc text{3, 0, const_cast<char*>("abc")};
  ZEM_StoreScalar(x.raw(), ZEM_TYP_TEXT, &text);
  EXPECT_EQ(x.get().str_at(), "abc");
}

TEST_F(HostVariables, StrStoreAndEnsureLength) {
  ZemVariable* t = ZEM_Gettmp();
  // A fresh temporary holds no text yet, so its type and dynamic flag are set by hand before the
  // string is stored, as a module does for its output texts.
  t->type = ZEM_TYP_TEXT;
  t->flags |= ZEM_V_DYNAMIC;
  ZEM_StrStore(&t->value.str, "hello");
  // The source lies inside the text being replaced, so the host may not release the old text
  // before it has copied from it.
  ZEM_StrStore(&t->value.str, t->value.str.s + 1);  // its own text
  EXPECT_STREQ(t->value.str.s, "ello");
  ZEM_StrEnsureLength(&t->value.str, 10);
  // The length becomes 10 although the visible text has 4 characters; index 10, checked below, is
  // the terminator behind the padded length.
  EXPECT_EQ(t->value.str.slen, 10);
  EXPECT_STREQ(t->value.str.s, "ello");  // kept, the rest zero
  EXPECT_EQ(t->value.str.s[10], 0);
  ZEM_Deltmp(t);
}

TEST_F(HostVariables, ReadingScalarsAndStrings) {
  zemhost::Variable& x = h_.var("x");
  x.set(Value::f64(-3.75));
  EXPECT_EQ(ZEM_LongScalar(x.raw()), -3);
  EXPECT_EQ(ZEM_Long64Scalar(x.raw()), -3);
  EXPECT_EQ(ZEM_DoubleScalar(x.raw()), -3.75);
  x.set(Value::strings_array({2}, {"first", "second"}));
  // Given an array, this returns the descriptor of its first element instead of raising an error.
  ZemStringDesc* s = ZEM_VarGet1EltStringDesc(x.raw(), nullptr, 0);
  EXPECT_STREQ(s->s, "first");
  int64_t n = 0;
  char* data = nullptr;
  ZEM_VarGetData(x.raw(), &n, &data, 0);
  EXPECT_EQ(n, 2);
  // For a string array the data pointer leads to consecutive string descriptors, not to
  // characters, hence the cast before indexing.
  EXPECT_STREQ(reinterpret_cast<ZemStringDesc*>(data)[1].s, "second");
  EXPECT_STREQ(ZEM_VarName(x.raw()), "x");
}

// The standard errors end the command: they unwind to the harness.
TEST_F(HostVariables, ArgumentErrorsEndTheCommand) {
  struct Case {
    Value v;
    const char* expect;
    void (*op)(ZemVariable*);
  };
  const Case cases[] = {
      {Value(), "ZEM_M_UNDEFVAR", [](ZemVariable* v) { ZEM_VarEnsureSimple(v); }},
      {Value::array<int32_t>(ZEM_TYP_INT32, {2}, {1, 2}), "ZEM_M_NOTSCALAR",
       [](ZemVariable* v) { ZEM_LongScalar(v); }},
      {Value::i32(1), "ZEM_M_REQSTR", [](ZemVariable* v) { ZEM_VarGet1EltStringDesc(v, nullptr, 0); }},
      {Value::i32(1), "ZEM_M_NOEXPR", [](ZemVariable* v) { ZEM_MessageVE_NOEXPR(v, ZEM_MSG_STOP); }},
  };
  for (const auto& c : cases) {
    zemhost::Variable& x = h_.var("arg");
    x.set(c.v);
    // Stays false only if the operation unwound out of the lambda; an error that was merely
    // recorded would let the next statement set it.
    bool after = false;
    CallResult r = h_.run("CDF_TEST", [&] {
      c.op(x.raw());
      after = true;
    });
    EXPECT_TRUE(r.stopped) << c.expect;
    EXPECT_FALSE(after);
    ASSERT_TRUE(r.stop);
    EXPECT_EQ(r.stop->name, c.expect);
    EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
    // The message has to name the offending variable, and the check after it requires the text to
    // begin with the name of the command given to run().
    EXPECT_NE(r.stop->text.find("arg"), std::string::npos) << r.stop->text;
    EXPECT_EQ(r.stop->text.rfind("CDF_TEST: ", 0), 0u) << r.stop->text;
  }
}

TEST_F(HostVariables, BadArrayDimensionsEndTheCommandAndHugeOnesGiveNull) {
  int64_t bad[1] = {0};
  ZemVariable* out = nullptr;
  CallResult r = h_.run("T", [&] { ZEM_MakeTempArray(ZEM_TYP_INT32, 1, bad, 1, &out); });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_BADDIM");
  // The array bad holds one element while 9 dimensions are claimed. The error is about the number
  // of dimensions, not the zero in bad, so the count is checked first.
  r = h_.run("T", [&] { ZEM_MakeTempArray(ZEM_TYP_INT32, 9, bad, 1, &out); });
  EXPECT_EQ(r.stop->name, "ZEM_M_BADARRDNUM");
  // 2^40 times 2^20 is 2^60 elements; at 8 bytes each that makes 2^63 bytes, one more than a
  // signed 64-bit size can hold. The call reports this by returning null, so it needs no
  // surrounding command to unwind to.
  int64_t huge[2] = {INT64_C(1) << 40, INT64_C(1) << 20};
  EXPECT_EQ(ZEM_MakeTempArray(ZEM_TYP_FLOAT64, 2, huge, 1, &out), nullptr);
  EXPECT_EQ(out, nullptr);
}

TEST_F(HostVariables, TheHarnessFreesTemporariesACommandLeft) {
  CallResult r = h_.run("T", [] {
    ZEM_GettmpLong(1);
    ZEM_StrToSTRING("left");
  });
  EXPECT_FALSE(r.stopped);
  // Counts temporaries, not blocks: the string is one although its text takes a second block.
  EXPECT_EQ(r.temporaries_freed, 2u);
}

// Worker threads of a module must not call the host; the stand-in notices.
TEST_F(HostVariables, HostCallsFromAnotherThreadAreMisuse) {
  CallResult r = h_.run("T", [] {
    ZemVariable* t = nullptr;
    std::thread worker([&] { t = ZEM_GettmpLong(1); });
    // Joined before t is used, so the pointer is set by then. The release happens on the command's
    // own thread, which is why only one foreign call is reported.
    worker.join();
    ZEM_Deltmp(t);
  });
  ASSERT_EQ(r.misuse.size(), 1u);
  EXPECT_EQ(r.misuse[0], "1 host call(s) from a thread other than the command's");
  zem_test_clear_misuse();
}

TEST_F(HostVariables, ReleaseTextIsSettable) {
  ZemStringDesc* d = ZEM_SysvVersionRelease();
  EXPECT_GT(d->slen, 0);
  zem_test_set_release("8.2");
  EXPECT_STREQ(ZEM_SysvVersionRelease()->s, "8.2");
  zem_test_set_release("");
  EXPECT_EQ(ZEM_SysvVersionRelease()->slen, 0);
  // The release text outlives the test, so a normal value is put back for whatever runs later in
  // the same process.
  zem_test_set_release("8.4");
}

}  // namespace
