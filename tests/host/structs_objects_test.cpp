// Structures and ordered hashes of the host stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "zem.h"
#include "zem_harness.h"
#include "zem_test.h"

using zemhost::CallResult;
using zemhost::Harness;
using zemhost::Value;

namespace {

class HostStructsObjects : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = zem_test_live_blocks(); }
  void TearDown() override {
    // out and copy may still hold structures or hashes. They have to go before the counts are
    // compared, or their storage would look like a leak.
    h_.clear_variables();
    EXPECT_EQ(zem_test_live_objects(), 0u);
    EXPECT_EQ(zem_test_live_blocks(), blocks_);
  }
  Harness h_;
  size_t blocks_ = 0;
};

// Offsets at natural alignment, worked out by hand: B byte 0; I int16 2; L int32 4;
// S string (16 bytes, aligned 8) 8; D double 24; V int32[3] 32..43; C complex
// (aligned 8) 48..63; U uint16 64; size rounded to 8: 72.
TEST_F(HostStructsObjects, TagsLieAtNaturalAlignment) {
  // The first number is the count of dimensions and the sizes follow, so this describes one
  // dimension of three elements.
  int64_t three[2] = {1, 3};
  ZemStructTagDef tags[] = {
      {"B", nullptr, ZEM_TYP_UINT8, 0},   {"I", nullptr, ZEM_TYP_INT, 0},
      {"L", nullptr, ZEM_TYP_INT32, 0},   {"S", nullptr, ZEM_TYP_TEXT, 0},
      {"D", nullptr, ZEM_TYP_FLOAT64, 0}, {"V", three, ZEM_TYP_INT32, 0},
      {"C", nullptr, ZEM_TYP_CPLX_FLOAT64, 0}, {"U", nullptr, ZEM_TYP_UINT16, 0},
      {nullptr, nullptr, 0, 0},
  };
  ZemStructDef def = ZEM_MakeStruct(nullptr, tags);
  const int64_t expect[] = {0, 2, 4, 8, 24, 32, 48, 64};
  // Compares the computed offset of each of the eight tags with the hand-made list, which does not
  // depend on the code under test.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ZEM_StructTagInfoByIndex(def, i, ZEM_MSG_STOP, nullptr), expect[i]) << i;
  EXPECT_EQ(ZEM_MakeStruct(nullptr, tags), def);  // identical definitions are shared
  // Valid indexes run from 0 to 7, so 8 is the first one past the end.
  CallResult r = h_.run("S", [&] { ZEM_StructTagInfoByIndex(def, 8, ZEM_MSG_STOP, nullptr); });
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_BADTAG");

  zemhost::Variable& out = h_.var("out");
  r = h_.run("S", [&] {
    ZemVariable* s = nullptr;
    // Two elements follow each other at a distance of 72 bytes. Bytes not written below must read
    // as zero, which the check of U relies on.
    char* data = ZEM_MakeTempStructVector(def, 2, &s, 1);
    ASSERT_EQ(s->value.arr->elt_len, 72);
    for (int e = 0; e < 2; ++e) {
      char* el = data + 72 * e;
      // 201 does not fit a signed char, but the bit pattern does. B is an unsigned byte, so 201 is
      // what must be read back.
      el[0] = static_cast<char>(200 + e);
      int32_t v = 10 + e;
      // V starts at 32 and holds 4-byte integers, so 36 is its element 1. The second structure
      // gets 11 there, the value checked below.
      std::memcpy(el + 36, &v, sizeof v);
      // S is a string descriptor inside the element, at offset 8. The store goes through the host
      // so that the text gets its own storage, which the structure then owns.
      ZEM_StrStore(reinterpret_cast<ZemStringDesc*>(el + 8), e ? "second" : "first");
    }
    ZEM_VarCopy(s, out.raw());
  });
  EXPECT_FALSE(r.stopped);
  Value v = out.get();
  ASSERT_EQ(v.kind, Value::Kind::Struct);
  EXPECT_EQ(v.count(), 2u);
  EXPECT_EQ(v.tag("B", 1).as_int(), 201);
  EXPECT_EQ(v.tag("S", 0).str_at(), "first");
  EXPECT_EQ(v.tag("S", 1).str_at(), "second");
  EXPECT_EQ(v.tag("V", 1).dims, (std::vector<int64_t>{3}));
  EXPECT_EQ(v.tag("V", 1).as_int(1), 11);
  EXPECT_EQ(v.tag("U").as_int(), 0);  // zero-filled
  // A copy of a structure owns copies of its strings.
  zemhost::Variable& copy = h_.var("copy");
  ZEM_VarCopy(out.raw(), copy.raw());
  // Overwriting the source releases its strings. If the copy shared them, the next line would read
  // freed memory instead of "second".
  h_.var("out").set(Value());
  EXPECT_EQ(copy.get().tag("S", 1).str_at(), "second");
}

TEST_F(HostStructsObjects, BadDefinitionsEndTheCommand) {
  // Nine dimensions, one above the limit of eight. The array has ten entries because the count
  // comes first.
  int64_t nine[10] = {9, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  ZemStructTagDef bad_dims[] = {{"A", nine, ZEM_TYP_INT32, 0}, {nullptr, nullptr, 0, 0}};
  ZemStructTagDef dup[] = {{"A", nullptr, ZEM_TYP_INT32, 0}, {"A", nullptr, ZEM_TYP_INT, 0}, {nullptr, nullptr, 0, 0}};
  ZemStructTagDef bad_type[] = {{"A", nullptr, ZEM_TYP_STRUCT, 0}, {nullptr, nullptr, 0, 0}};
  // Too many dimensions, a repeated tag name and a structure type code given for a tag must all be
  // refused with the same message.
  for (ZemStructTagDef* t : {bad_dims, dup, bad_type}) {
    CallResult r = h_.run("S", [&] { ZEM_MakeStruct(nullptr, t); });
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->name, "ZEM_M_BADSTRUCTDEF");
  }
}

// The calls a module makes: ObjNew(2, [class, 0], block naming FOLD_CASE), then Set.
ZemVariable* new_hash(int fold) {
  // The order must match the name block below: the class name is the positional slot and the fold
  // value belongs to FOLD_CASE.
  ZemVariable* args[2] = {ZEM_StrToSTRING("OrderedHash"), ZEM_GettmpLong(fold)};
  // The leading NUL is the empty name of the first slot, and the literal's own terminator ends
  // FOLD_CASE. The escape stops after the 0, because F is not an octal digit.
  ZemVariable* h = ZEM_ObjNew(2, args, "\0FOLD_CASE");
  // The arguments remain the caller's and are deleted here. The returned temporary passes to the
  // caller of new_hash.
  ZEM_Deltmp(args[0]);
  ZEM_Deltmp(args[1]);
  return h;
}

void set(ZemVariable* h, ZemVariable* k, ZemVariable* v) {
  ZemVariable* args[2] = {k, v};
  // The method is addressed by the object's id in hvid, not by the variable. Key and value still
  // belong to the caller afterwards; a return of 1 means success.
  EXPECT_EQ(ZEM_ObjCallMethodByString("Set", h->value.hvid, nullptr, 2, args, nullptr), 1);
}

TEST_F(HostStructsObjects, SetCopiesKeepsOrderAndReplacesInPlace) {
  zemhost::Variable& out = h_.var("h");
  CallResult r = h_.run("H", [&] {
    ZemVariable* h = new_hash(0);
    // If Set kept a reference instead of a copy, all three keys would end up showing the last
    // number, 2.
    ZemVariable* value = ZEM_Gettmp();  // one value-out variable reused, as readers do
    ZemVariable* keys[3] = {ZEM_StrToSTRING("z"), ZEM_StrToSTRING("a"), ZEM_StrToSTRING("Z")};
    for (int i = 0; i < 3; ++i) {
      int32_t n = i;
      ZEM_StoreScalar(value, ZEM_TYP_INT32, &n);
      set(h, keys[i], value);
    }
    // A new variable with the same text must find the first entry. The value changes, but z keeps
    // its place at the front.
    ZemVariable* again = ZEM_StrToSTRING("z");
    ZemVariable* text = ZEM_StrToSTRING("replaced");
    set(h, again, text);
    ZemVariable* ikey = ZEM_GettmpLong(5);
    set(h, ikey, text);
    // The hash itself is not in this list. The copy into out below uses up the temporary h, and
    // the later check that the host freed none depends on that.
    for (ZemVariable* v : {value, keys[0], keys[1], keys[2], again, text, ikey}) ZEM_Deltmp(v);
    ZEM_VarCopy(h, out.raw());
  });
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.temporaries_freed, 0u);
  Value v = out.get();
  ASSERT_EQ(v.kind, Value::Kind::Hash);
  EXPECT_EQ(v.keys(), (std::vector<std::string>{"z", "a", "Z", "5"}));
  EXPECT_EQ(v.at("z").str_at(), "replaced");
  EXPECT_EQ(v.at("a").as_int(), 1);
  EXPECT_EQ(v.at("Z").as_int(), 2);
  EXPECT_EQ(v.at_int(5).str_at(), "replaced");
  // out still refers to the hash after the command has ended, so one object stays alive until the
  // fixture clears the variables.
  EXPECT_EQ(zem_test_live_objects(), 1u);
}

TEST_F(HostStructsObjects, FoldCaseHashTreatsKeysCaseInsensitivelyAndNestedHashesAreReleased) {
  CallResult r = h_.run("H", [&] {
    ZemVariable* outer = new_hash(0);
    // Folding is a property of each hash: the inner one folds case and the outer one does not.
    ZemVariable* inner = new_hash(1);
    ZemVariable* k1 = ZEM_StrToSTRING("Key");
    ZemVariable* k2 = ZEM_StrToSTRING("KEY");
    ZemVariable* v = ZEM_GettmpLong(1);
    set(inner, k1, v);
    set(inner, k2, v);
    ZemVariable* name = ZEM_StrToSTRING("inner");
    set(outer, name, inner);  // the outer hash holds its own reference
    ZEM_Deltmp(inner);
    // The inner variable is gone, yet both objects live, because the outer hash still refers to
    // the inner one.
    EXPECT_EQ(zem_test_live_objects(), 2u);
    Value snap = zemhost::snapshot(outer);
    // KEY found the entry of Key, so there is one item and it keeps the spelling given first.
    EXPECT_EQ(snap.at("inner").keys(), (std::vector<std::string>{"Key"}));
    EXPECT_TRUE(snap.at("inner").fold_case);
    // Deleting outer drops the last reference to the inner hash too, which is why the count falls
    // from 2 to 0.
    for (ZemVariable* t : {k1, k2, v, name, outer}) ZEM_Deltmp(t);
    EXPECT_EQ(zem_test_live_objects(), 0u);
  });
  EXPECT_FALSE(r.stopped);
}

TEST_F(HostStructsObjects, ObjectErrorsEndTheCommand) {
  CallResult r = h_.run("H", [] {
    // List is not a class the host can create. The argument temporary is left behind by the stop
    // and freed by the host.
    ZemVariable* args[1] = {ZEM_StrToSTRING("List")};
    ZEM_ObjNew(1, args, nullptr);
  });
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_OBJ_CLASS");
  r = h_.run("H", [] {
    ZemVariable* h = new_hash(0);
    ZemVariable* key = nullptr;
    // An array of two cannot be a key, which must be a single value. The same variable serves as
    // the value, so the key is what has to be refused.
    ZEM_MakeTempVector(ZEM_TYP_INT32, 2, 1, &key);
    set(h, key, key);
  });
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_HASH_KEY");
  EXPECT_EQ(zem_test_live_objects(), 0u);  // the harness released the hash's temporary
  // No live object has this id.
  r = h_.run("H", [] { ZEM_ObjCallMethodByString("Set", 999999, nullptr, 0, nullptr, nullptr); });
  EXPECT_EQ(r.stop->name, "ZEM_M_OBJ_BADID");
}

}  // namespace

// ---- The hash index against a model ----
// The model is a plain list searched from the front with the host's key rule: a
// text key equals only a text key (exactly, or in a case-folding hash byte by byte
// in lower case up to the first NUL, as strcasecmp compares); two integer keys
// compare as integers; any other two numbers compare as doubles (so 2^53 + 1 and
// 2^53, both int64, are two keys, and the double 2^53 equals the first of them).
struct KeySpec {
  // The type decides which field counts: s for text, d for the two floating types and i for the
  // integers. The others keep their defaults.
  uint8_t type;  // ZEM_TYP_TEXT or a numeric type
  int64_t i = 0;
  double d = 0;
  std::string s;
};

bool model_integral(const KeySpec& k) {
  return k.type != ZEM_TYP_FLOAT32 && k.type != ZEM_TYP_FLOAT64 && k.type != ZEM_TYP_TEXT;
}
double model_double(const KeySpec& k) {
  if (model_integral(k)) return static_cast<double>(k.i);
  // The value passes through float and back, so the model compares the rounded number that the
  // host receives and not the double written in the test.
  return k.type == ZEM_TYP_FLOAT32 ? static_cast<double>(static_cast<float>(k.d)) : k.d;
}
std::string model_fold(const std::string& s) {
  // Without a NUL, find returns npos and substr keeps the whole string. With one, "A\0c" is
  // reduced to "A" and then to "a".
  std::string t = s.substr(0, s.find('\0'));
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t;
}
bool model_equal(bool fold, const KeySpec& a, const KeySpec& b) {
  if ((a.type == ZEM_TYP_TEXT) != (b.type == ZEM_TYP_TEXT)) return false;
  // Without folding, length and embedded NULs count, so "a" and "a\0b" differ. With folding both
  // become "a" and are one key.
  if (a.type == ZEM_TYP_TEXT) return fold ? model_fold(a.s) == model_fold(b.s) : a.s == b.s;
  // Integers must not go through double: 2^53 + 1 would round to 2^53 and two separate keys would
  // merge.
  if (model_integral(a) && model_integral(b)) return a.i == b.i;
  // NaN equals nothing, itself included, so each NaN set adds an item, while -0.0 equals 0. This
  // equality is not transitive, so the result depends on searching from the front.
  return model_double(a) == model_double(b);
}

// Gives the stored bytes of a floating key, 4 or 8 of them, because comparing values could not
// tell -0 from 0 and would fail for NaN.
std::vector<uint8_t> float_bytes(const KeySpec& k) {
  std::vector<uint8_t> b(k.type == ZEM_TYP_FLOAT32 ? 4 : 8);
  if (k.type == ZEM_TYP_FLOAT32) {
    float f = static_cast<float>(k.d);
    std::memcpy(b.data(), &f, 4);
  } else {
    std::memcpy(b.data(), &k.d, 8);
  }
  return b;
}

ZemVariable* make_key(const KeySpec& k) {
  switch (k.type) {
    case ZEM_TYP_TEXT: {
      ZemVariable* v = ZEM_Gettmp();
      // Building the descriptor by hand passes the length explicitly. A C string would end at the
      // first NUL and lose the rest of a key such as "a\0b".
      ZemStringDesc s{};
      s.slen = static_cast<int32_t>(k.s.size());
      s.s = const_cast<char*>(k.s.data());
      ZEM_StoreScalar(v, ZEM_TYP_TEXT, &s);  // keeps embedded NULs
      return v;
    }
    case ZEM_TYP_INT32: return ZEM_GettmpLong(static_cast<int32_t>(k.i));
    case ZEM_TYP_INT64: return ZEM_GettmpLong64(k.i);
    case ZEM_TYP_INT: return ZEM_GettmpInt(static_cast<int16_t>(k.i));
    case ZEM_TYP_FLOAT32: return ZEM_GettmpFloat(static_cast<float>(k.d));
    // In these lists ZEM_TYP_FLOAT64 is the one type that gets here; a new key type needs its own
    // case above.
    default: return ZEM_GettmpDouble(k.d);
  }
}

// Runs the Sets (value = the operation's number) and checks the hash's items, in
// order, against the model's.
void check_against_model(Harness& h, bool fold, const std::vector<KeySpec>& ops) {
  std::vector<std::pair<KeySpec, int32_t>> model;
  for (size_t n = 0; n < ops.size(); ++n) {
    // The search runs from the front and stops at the first match. Where two stored keys both
    // equal the new one, the earlier one gets the value.
    auto it = std::find_if(model.begin(), model.end(), [&](const auto& item) { return model_equal(fold, item.first, ops[n]); });
    if (it != model.end())
      it->second = static_cast<int32_t>(n);
    else
      model.emplace_back(ops[n], static_cast<int32_t>(n));
  }
  // Lives outside the lambda so that the contents can be examined after the hash has been deleted.
  Value snap;
  CallResult r = h.run("H", [&] {
    ZemVariable* hash = new_hash(fold ? 1 : 0);
    for (size_t n = 0; n < ops.size(); ++n) {
      ZemVariable* key = make_key(ops[n]);
      ZemVariable* value = ZEM_GettmpLong(static_cast<int32_t>(n));
      set(hash, key, value);
      // Deleting key and value after every Set also tests that the hash holds its own copies: the
      // snapshot comes after all of them are gone.
      ZEM_Deltmp(key);
      ZEM_Deltmp(value);
    }
    snap = zemhost::snapshot(hash);
    ZEM_Deltmp(hash);
  });
  ASSERT_FALSE(r.stopped);
  // A mismatch has to end the check here, since the loop below indexes both lists with the same i.
  ASSERT_EQ(snap.items.size(), model.size());
  for (size_t i = 0; i < model.size(); ++i) {
    const KeySpec& want = model[i].first;
    const Value& key = snap.items[i].first;
    SCOPED_TRACE("item " + std::to_string(i));
    // A later equal key changes the value but not the stored key: after int32 5, int64 5 and
    // double 5.0 the key is still an int32.
    ASSERT_EQ(key.type, want.type);
    if (want.type == ZEM_TYP_TEXT)
      EXPECT_EQ(key.str_at(), want.s);
    else if (model_integral(want))
      EXPECT_EQ(key.as_int(), want.i);
    else
      EXPECT_EQ(key.bytes, float_bytes(want));  // the very bits of the first key (-0, NaN)
    EXPECT_EQ(snap.items[i].second.as_int(), model[i].second);
  }
}

TEST_F(HostStructsObjects, SetFindsTheKeyTheModelFinds) {
  // From 2^53 on, a double can no longer represent every integer: 2^53 + 1 rounds to 2^53.
  const int64_t big = INT64_C(1) << 53;
  auto T = [](std::string t) { return KeySpec{ZEM_TYP_TEXT, 0, 0, std::move(t)}; };
  auto I = [](uint8_t type, int64_t i) { return KeySpec{type, i, 0, {}}; };
  auto D = [](uint8_t type, double d) { return KeySpec{type, 0, d, {}}; };
  // Counting from 0, operations 4 to 6 are all the number 5 and leave one item with value 6. The
  // double 2^53, operation 11, matches the earlier 2^53 + 1, while operation 12 updates the int64
  // 2^53. -0.0 and 0 share an item that keeps the bits of -0.0 and the value 14. With folding,
  // operations 1 and 18 to 20 all become "a", so that item ends with 20.
  const std::vector<KeySpec> edges = {
      T("z"), T("a"), T("Z"), T("z"), I(ZEM_TYP_INT32, 5), I(ZEM_TYP_INT64, 5), D(ZEM_TYP_FLOAT64, 5.0),
      D(ZEM_TYP_FLOAT32, 5.5), D(ZEM_TYP_FLOAT64, 5.5), I(ZEM_TYP_INT64, big + 1), I(ZEM_TYP_INT64, big),
      D(ZEM_TYP_FLOAT64, 9007199254740992.0), I(ZEM_TYP_INT64, big), D(ZEM_TYP_FLOAT64, -0.0), I(ZEM_TYP_INT, 0),
      D(ZEM_TYP_FLOAT64, NAN), D(ZEM_TYP_FLOAT64, NAN), T(""), T(std::string("a\0b", 3)), T(std::string("A\0c", 3)),
      T("A"), T("5"), T("Key"), T("KEY"), I(ZEM_TYP_INT32, -7), D(ZEM_TYP_FLOAT32, -7.0)};
  // Many keys, so that the index grows several times: names in two cases and
  // numbers of three types, each met several times.
  std::vector<KeySpec> many = edges;
  for (int n = 0; n < 3000; ++n) {
    // 7919 and 900 have no common factor, so k takes all 900 values in mixed order before it
    // repeats. As 900 is a multiple of 5, a repeated k also meets the same case, so the 3000 turns
    // set each key at least three times.
    const int k = (n * 7919) % 900;
    switch (n % 5) {
      case 0: many.push_back(T("name" + std::to_string(k))); break;
      case 1: many.push_back(T("NAME" + std::to_string(k))); break;
      case 2: many.push_back(I(ZEM_TYP_INT32, k)); break;
      // Odd k gives halves such as 3.5, which no integer key can equal.
      case 3: many.push_back(D(ZEM_TYP_FLOAT64, k / 2.0)); break;
      // Integer division, so k = 26 gives the int64 8. That must find the same item as the int32 8
      // from case 2.
      default: many.push_back(I(ZEM_TYP_INT64, k / 3)); break;
    }
  }
  // The same lists run in both modes, each time on a new hash, so a difference in the outcome can
  // come only from the folding rule.
  for (bool fold : {false, true}) {
    SCOPED_TRACE(fold ? "FOLD_CASE 1" : "FOLD_CASE 0");
    check_against_model(h_, fold, edges);
    // many begins with the edge cases, so they are stored first and must still be found after the
    // index has grown.
    check_against_model(h_, fold, many);
  }
}
