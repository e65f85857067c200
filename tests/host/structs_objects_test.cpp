// Structures and ordered hashes of the host stand-in.
#include <gtest/gtest.h>

#include <cstring>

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
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ZEM_StructTagInfoByIndex(def, i, ZEM_MSG_STOP, nullptr), expect[i]) << i;
  EXPECT_EQ(ZEM_MakeStruct(nullptr, tags), def);  // identical definitions are shared
  CallResult r = h_.run("S", [&] { ZEM_StructTagInfoByIndex(def, 8, ZEM_MSG_STOP, nullptr); });
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_BADTAG");

  zemhost::Variable& out = h_.var("out");
  r = h_.run("S", [&] {
    ZemVariable* s = nullptr;
    char* data = ZEM_MakeTempStructVector(def, 2, &s, 1);
    ASSERT_EQ(s->value.arr->elt_len, 72);
    for (int e = 0; e < 2; ++e) {
      char* el = data + 72 * e;
      el[0] = static_cast<char>(200 + e);
      int32_t v = 10 + e;
      std::memcpy(el + 36, &v, sizeof v);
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
  h_.var("out").set(Value());
  EXPECT_EQ(copy.get().tag("S", 1).str_at(), "second");
}

TEST_F(HostStructsObjects, BadDefinitionsEndTheCommand) {
  int64_t nine[10] = {9, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  ZemStructTagDef bad_dims[] = {{"A", nine, ZEM_TYP_INT32, 0}, {nullptr, nullptr, 0, 0}};
  ZemStructTagDef dup[] = {{"A", nullptr, ZEM_TYP_INT32, 0}, {"A", nullptr, ZEM_TYP_INT, 0}, {nullptr, nullptr, 0, 0}};
  ZemStructTagDef bad_type[] = {{"A", nullptr, ZEM_TYP_STRUCT, 0}, {nullptr, nullptr, 0, 0}};
  for (ZemStructTagDef* t : {bad_dims, dup, bad_type}) {
    CallResult r = h_.run("S", [&] { ZEM_MakeStruct(nullptr, t); });
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->name, "ZEM_M_BADSTRUCTDEF");
  }
}

// The calls a module makes: ObjNew(2, [class, 0], block naming FOLD_CASE), then Set.
ZemVariable* new_hash(int fold) {
  ZemVariable* args[2] = {ZEM_StrToSTRING("OrderedHash"), ZEM_GettmpLong(fold)};
  ZemVariable* h = ZEM_ObjNew(2, args, "\0FOLD_CASE");
  ZEM_Deltmp(args[0]);
  ZEM_Deltmp(args[1]);
  return h;
}

void set(ZemVariable* h, ZemVariable* k, ZemVariable* v) {
  ZemVariable* args[2] = {k, v};
  EXPECT_EQ(ZEM_ObjCallMethodByString("Set", h->value.hvid, nullptr, 2, args, nullptr), 1);
}

TEST_F(HostStructsObjects, SetCopiesKeepsOrderAndReplacesInPlace) {
  zemhost::Variable& out = h_.var("h");
  CallResult r = h_.run("H", [&] {
    ZemVariable* h = new_hash(0);
    ZemVariable* value = ZEM_Gettmp();  // one value-out variable reused, as readers do
    ZemVariable* keys[3] = {ZEM_StrToSTRING("z"), ZEM_StrToSTRING("a"), ZEM_StrToSTRING("Z")};
    for (int i = 0; i < 3; ++i) {
      int32_t n = i;
      ZEM_StoreScalar(value, ZEM_TYP_INT32, &n);
      set(h, keys[i], value);
    }
    ZemVariable* again = ZEM_StrToSTRING("z");
    ZemVariable* text = ZEM_StrToSTRING("replaced");
    set(h, again, text);
    ZemVariable* ikey = ZEM_GettmpLong(5);
    set(h, ikey, text);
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
  EXPECT_EQ(zem_test_live_objects(), 1u);
}

TEST_F(HostStructsObjects, FoldCaseHashTreatsKeysCaseInsensitivelyAndNestedHashesAreReleased) {
  CallResult r = h_.run("H", [&] {
    ZemVariable* outer = new_hash(0);
    ZemVariable* inner = new_hash(1);
    ZemVariable* k1 = ZEM_StrToSTRING("Key");
    ZemVariable* k2 = ZEM_StrToSTRING("KEY");
    ZemVariable* v = ZEM_GettmpLong(1);
    set(inner, k1, v);
    set(inner, k2, v);
    ZemVariable* name = ZEM_StrToSTRING("inner");
    set(outer, name, inner);  // the outer hash holds its own reference
    ZEM_Deltmp(inner);
    EXPECT_EQ(zem_test_live_objects(), 2u);
    Value snap = zemhost::snapshot(outer);
    EXPECT_EQ(snap.at("inner").keys(), (std::vector<std::string>{"Key"}));
    EXPECT_TRUE(snap.at("inner").fold_case);
    for (ZemVariable* t : {k1, k2, v, name, outer}) ZEM_Deltmp(t);
    EXPECT_EQ(zem_test_live_objects(), 0u);
  });
  EXPECT_FALSE(r.stopped);
}

TEST_F(HostStructsObjects, ObjectErrorsEndTheCommand) {
  CallResult r = h_.run("H", [] {
    ZemVariable* args[1] = {ZEM_StrToSTRING("List")};
    ZEM_ObjNew(1, args, nullptr);
  });
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_OBJ_CLASS");
  r = h_.run("H", [] {
    ZemVariable* h = new_hash(0);
    ZemVariable* key = nullptr;
    ZEM_MakeTempVector(ZEM_TYP_INT32, 2, 1, &key);
    set(h, key, key);
  });
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_HASH_KEY");
  EXPECT_EQ(zem_test_live_objects(), 0u);  // the harness released the hash's temporary
  r = h_.run("H", [] { ZEM_ObjCallMethodByString("Set", 999999, nullptr, 0, nullptr, nullptr); });
  EXPECT_EQ(r.stop->name, "ZEM_M_OBJ_BADID");
}

}  // namespace
