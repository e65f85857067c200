// A small module built only for the host stand-in's tests. It registers a few
// routines with keyword tables and exercises loading, keywords, messages,
// unwinding, structures, ordered hashes, imported arrays and nested calls through
// the host operations alone, the way a real module does.
#include <cstring>

#include "tests/host/testmod/testmod.h"
#include "zem.h"

#define TM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// ---- Messages ----
ZemMessageDef g_messages[] = {
    {"TM_M_TEXT", "%NText: %s"},
    {"TM_M_NUMBER", "%NNumber %d: %s"},
    {"TM_M_LONG", "%NLong %ld."},
};
constexpr int kMessageCount = sizeof g_messages / sizeof g_messages[0];
ZemMsgBlock g_block = nullptr;

// Destructors run while a command unwinds.
long g_cleanups = 0;
struct Cleanup {
  ~Cleanup() { ++g_cleanups; }
};

// Stores a text into an output variable as modules do: a temporary string handed
// over with ZEM_VarCopy.
void store_text(ZemVariable* out, const char* text) {
  if (out->flags & (ZEM_V_CONST | ZEM_V_TEMP)) ZEM_MessageVE_NOEXPR(out, ZEM_MSG_STOP);
  ZemVariable* t = ZEM_Gettmp();
  t->type = ZEM_TYP_TEXT;
  t->flags |= ZEM_V_DYNAMIC;
  ZEM_StrStore(&t->value.str, text);
  ZEM_VarCopy(t, out);
}

// ---- TM_KEYWORDS / TM_MASKED: one shared keyword table ----
TmReport g_report;
int32_t kw_flag, kw_level, kw_only2, kw_count_given, kw_arr_given;
int64_t kw_wide, kw_count;
ZemVariable *kw_out, *kw_src;
int32_t kw_arr_buf[4];
ZemKeywordArrayDesc kw_arr = {4, 0, kw_arr_buf};

ZemKeywordDef g_keywords[] = {
    {"", 0, 0, 0, 0, 0, nullptr, nullptr},
    {"ARR", ZEM_TYP_INT32, 0, 3, ZEM_KW_ARRAY, 0, &kw_arr_given, &kw_arr},
    {"COUNT", ZEM_TYP_INT64, 0, 3, ZEM_KW_ZERO, 0, &kw_count_given, &kw_count},
    {"FLAG", ZEM_TYP_INT32, 0, 3, ZEM_KW_SWITCH + 7, 0, nullptr, &kw_flag},
    {"LEVEL", ZEM_TYP_INT32, 0, 3, ZEM_KW_PLAIN, 0, nullptr, &kw_level},
    {"ONLY2", ZEM_TYP_INT32, 0, 2, ZEM_KW_SWITCH + 1, 0, nullptr, &kw_only2},
    {"OUT", 0, 0, 3, ZEM_KW_OUT, 0, nullptr, &kw_out},
    {"SRC", 0, 0, 3, ZEM_KW_IN, 0, nullptr, &kw_src},
    {"WIDE", ZEM_TYP_INT64, 0, 3, ZEM_KW_SWITCH + 9, 0, nullptr, &kw_wide},
    {nullptr, 0, 0, 0, 0, 0, nullptr, nullptr},
};

void keywords_with_mask(int argc, ZemVariable* argv[], const char* argk, int mask) {
  ZemVariable* plain[2] = {nullptr, nullptr};
  int free_required = 0;
  kw_level = 99;
  int n = ZEM_KWProcessByAddr(argc, argv, argk, g_keywords, plain, mask, &free_required);
  g_report = TmReport{};
  g_report.positional = n;
  g_report.free_required = free_required;
  g_report.flag = kw_flag;
  g_report.wide = kw_wide;
  g_report.count = kw_count;
  g_report.count_given = kw_count_given;
  g_report.level = kw_level;
  g_report.only2 = kw_only2;
  g_report.arr_count = kw_arr.count;
  std::memcpy(g_report.arr, kw_arr_buf, sizeof kw_arr_buf);
  g_report.arr_given = kw_arr_given;
  g_report.out_given = kw_out != nullptr;
  g_report.src_given = kw_src != nullptr;
  if (kw_out) store_text(kw_out, n > 0 ? "positional" : "none");
  if (kw_src && n > 0) {
    if (plain[0]->flags & (ZEM_V_CONST | ZEM_V_TEMP)) ZEM_MessageVE_NOEXPR(plain[0], ZEM_MSG_STOP);
    ZEM_VarCopy(kw_src, plain[0]);  // not a temporary: copied
  }
  if (free_required) ZEM_KWFree();
}

void tm_keywords(int argc, ZemVariable* argv[], const char* argk) { keywords_with_mask(argc, argv, argk, 1); }
void tm_masked(int argc, ZemVariable* argv[], const char* argk) { keywords_with_mask(argc, argv, argk, 2); }

// ---- TM_MESSAGE (n, action [, after]): raises message n; `after` receives 1 when
// the message returned. A temporary made before the message is released after it.
void tm_message(int argc, ZemVariable* argv[], const char*) {
  Cleanup guard;
  int n = ZEM_LongScalar(argv[0]);
  int action = ZEM_LongScalar(argv[1]);
  ZemVariable* scratch = ZEM_GettmpLong(n);
  switch (n) {
    case 0: ZEM_MessageFromBlock(g_block, 0, action, "hello"); break;
    case 1: ZEM_MessageFromBlock(g_block, -1, action, 7, "careful"); break;
    default: ZEM_MessageFromBlock(g_block, -2, action, static_cast<long>(n)); break;
  }
  ZEM_Deltmp(scratch);
  if (argc > 2) {
    int32_t one = 1;
    if (argv[2]->flags & (ZEM_V_CONST | ZEM_V_TEMP)) ZEM_MessageVE_NOEXPR(argv[2], ZEM_MSG_STOP);
    ZEM_StoreScalar(argv[2], ZEM_TYP_INT32, &one);
  }
}

// ---- TM_STRUCT (n): {A int16 7, NAME "tm", DIMS int32[n] (scalar for 0) i*10,
// D double 2.5, C byte 200}. D's offset follows the run-time sized DIMS.
int64_t g_dims[2] = {1, 0};
ZemStructTagDef g_tags[] = {
    {"A", nullptr, ZEM_TYP_INT, 0},     {"NAME", nullptr, ZEM_TYP_TEXT, 0}, {"DIMS", nullptr, ZEM_TYP_INT32, 0},
    {"D", nullptr, ZEM_TYP_FLOAT64, 0}, {"C", nullptr, ZEM_TYP_UINT8, 0},   {nullptr, nullptr, 0, 0},
};

ZemVariable* tm_struct(int, ZemVariable* argv[], const char*) {
  int32_t n = ZEM_LongScalar(argv[0]);
  g_dims[1] = n;
  g_tags[2].dims = n > 0 ? g_dims : nullptr;
  ZemStructDef def = ZEM_MakeStruct(nullptr, g_tags);
  ZemVariable* out = nullptr;
  char* data = ZEM_MakeTempStruct(def, 1, nullptr, &out, 1);
  int16_t a = 7;
  std::memcpy(data, &a, sizeof a);
  ZEM_StrStore(reinterpret_cast<ZemStringDesc*>(data + 8), "tm");
  for (int32_t i = 0; i < (n > 0 ? n : 1); ++i) {
    int32_t v = i * 10;
    std::memcpy(data + 24 + 4 * i, &v, sizeof v);
  }
  double d = 2.5;
  std::memcpy(data + ZEM_StructTagInfoByIndex(def, 3, ZEM_MSG_STOP, nullptr), &d, sizeof d);
  data[ZEM_StructTagInfoByIndex(def, 4, ZEM_MSG_STOP, nullptr)] = static_cast<char>(200);
  return out;
}

// ---- TM_HASH (): {"b": 2, "a": {"Key": "y"} (folding case), "B": 3, 5: "five",
// 0: [1, 2, 3]}; every key and value temporary is released after its Set.
ZemVariable* new_hash(int fold) {
  ZemVariable* args[2] = {ZEM_StrToSTRING("OrderedHash"), ZEM_GettmpLong(fold)};
  ZemVariable* h = ZEM_ObjNew(2, args, "\0FOLD_CASE");
  ZEM_Deltmp(args[0]);
  ZEM_Deltmp(args[1]);
  return h;
}

void set(ZemVariable* h, ZemVariable* key, ZemVariable* value) {
  ZemVariable* args[2] = {key, value};
  ZEM_ObjCallMethodByString("Set", h->value.hvid, nullptr, 2, args, nullptr);
  ZEM_Deltmp(key);
  ZEM_Deltmp(value);
}

ZemVariable* tm_hash(int, ZemVariable*[], const char*) {
  ZemVariable* h = new_hash(0);
  set(h, ZEM_StrToSTRING("b"), ZEM_GettmpLong(1));
  ZemVariable* inner = new_hash(1);
  set(inner, ZEM_StrToSTRING("Key"), ZEM_StrToSTRING("x"));
  set(inner, ZEM_StrToSTRING("KEY"), ZEM_StrToSTRING("y"));
  set(h, ZEM_StrToSTRING("a"), inner);
  set(h, ZEM_StrToSTRING("B"), ZEM_GettmpLong(3));
  set(h, ZEM_StrToSTRING("b"), ZEM_GettmpLong(2));
  set(h, ZEM_GettmpLong(5), ZEM_StrToSTRING("five"));
  ZemVariable* vec = nullptr;
  auto* v = reinterpret_cast<int32_t*>(ZEM_MakeTempVector(ZEM_TYP_INT32, 3, 1, &vec));
  for (int i = 0; i < 3; ++i) v[i] = i + 1;
  set(h, ZEM_GettmpLong(0), vec);
  return h;
}

// ---- TM_NESTED (x, flag), keyword DEPTH: calls TM_KEYWORDS's implementation with
// a keyword block it builds (x positional, COUNT 5, FLAG flag) inside its own parse.
int32_t kw_depth;
ZemKeywordDef g_nested_keywords[] = {
    {"DEPTH", ZEM_TYP_INT32, 0, 1, ZEM_KW_ZERO, 0, nullptr, &kw_depth},
    {nullptr, 0, 0, 0, 0, 0, nullptr, nullptr},
};

ZemVariable* tm_nested(int argc, ZemVariable* argv[], const char* argk) {
  ZemVariable* plain[2];
  int free_required = 0;
  ZEM_KWProcessByAddr(argc, argv, argk, g_nested_keywords, plain, 1, &free_required);
  ZemVariable* nested[3] = {plain[0], ZEM_GettmpLong(5), ZEM_GettmpLong(ZEM_LongScalar(plain[1]))};
  static const char kBlock[] = "\0COUNT\0FLAG";
  tm_keywords(3, nested, kBlock);
  ZEM_Deltmp(nested[1]);
  ZEM_Deltmp(nested[2]);
  ZemVariable* result = ZEM_GettmpLong(kw_depth);
  if (free_required) ZEM_KWFree();
  return result;
}

// ---- TM_IMPORT (): an int32 vector over a buffer of the module, as doubles.
int32_t g_import[3] = {4, 5, 6};

ZemVariable* tm_import(int, ZemVariable*[], const char*) {
  int64_t n = 3;
  ZemVariable* v = ZEM_ImportArray(1, &n, ZEM_TYP_INT32, g_import, nullptr, nullptr);
  ZemVariable* d = ZEM_CvtDbl(1, &v);
  ZEM_Deltmp(v);
  return d;
}

ZemRoutineDef g_functions[] = {
    {reinterpret_cast<ZemRoutinePtr>(tm_hash), "TM_HASH", 0, 0, 0, nullptr},
    {reinterpret_cast<ZemRoutinePtr>(tm_import), "TM_IMPORT", 0, 0, 0, nullptr},
    {reinterpret_cast<ZemRoutinePtr>(tm_nested), "TM_NESTED", 2, 2, ZEM_RTN_KEYWORDS, nullptr},
    {reinterpret_cast<ZemRoutinePtr>(tm_struct), "TM_STRUCT", 1, 1, 0, nullptr},
};
ZemRoutineDef g_procedures[] = {
    {reinterpret_cast<ZemRoutinePtr>(tm_keywords), "TM_KEYWORDS", 0, 2, ZEM_RTN_KEYWORDS, nullptr},
    {reinterpret_cast<ZemRoutinePtr>(tm_masked), "TM_MASKED", 0, 2, ZEM_RTN_KEYWORDS, nullptr},
    {reinterpret_cast<ZemRoutinePtr>(tm_message), "TM_MESSAGE", 2, 3, 0, nullptr},
};

}  // namespace

TM_EXPORT int ZEM_Load(void) {
  g_block = ZEM_MessageDefineBlock("TM_MBLK", kMessageCount, g_messages);
  if (!g_block) return 0;
  if (!ZEM_SysRtnAdd(g_functions, 1, sizeof g_functions / sizeof g_functions[0])) return 0;
  return ZEM_SysRtnAdd(g_procedures, 0, sizeof g_procedures / sizeof g_procedures[0]);
}

// An exported function that no routine table registers: the sum of two doubles.
TM_EXPORT ZemVariable* TM_hidden_add(int argc, ZemVariable* argv[]) {
  if (argc != 2) ZEM_Message_BADARRDNUM(ZEM_MSG_STOP);
  return ZEM_GettmpDouble(ZEM_DoubleScalar(argv[0]) + ZEM_DoubleScalar(argv[1]));
}

TM_EXPORT const TmReport* tm_last_report(void) { return &g_report; }
TM_EXPORT long tm_cleanups(void) { return g_cleanups; }
