// The object heap of the host stand-in: ordered hashes. An object lives while
// variables refer to it (each object-reference variable, and each copy a hash keeps,
// holds one reference). "Set" copies the key and the value; a key already present
// keeps its place and gets the new value.
#include <cctype>
#include <cstring>
#include <map>
#include <strings.h>

#include "host_internal.h"

namespace zemhost::detail {
namespace {

constexpr char kOrderedHash[] = "OrderedHash";
constexpr char kFoldCase[] = "FOLD_CASE";

std::map<int32_t, HashObject*>& heap() {
  static std::map<int32_t, HashObject*> m;
  return m;
}
int32_t g_next_id = 1;

bool ieq(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// A valid key: a scalar string or number.
bool key_ok(const ZemVariable* k) {
  if (k->flags & ZEM_V_ARR) return false;
  return k->type == ZEM_TYP_TEXT || simple_type(k->type);
}

std::string key_text(const ZemVariable* k) {
  return k->value.str.s && k->value.str.slen > 0 ? std::string(k->value.str.s, static_cast<size_t>(k->value.str.slen))
                                                  : std::string();
}

bool same_key(const HashObject* h, const ZemVariable* a, const ZemVariable* b) {
  bool at = a->type == ZEM_TYP_TEXT, bt = b->type == ZEM_TYP_TEXT;
  if (at != bt) return false;
  if (at) {
    std::string x = key_text(a), y = key_text(b);
    return h->fold_case ? ieq(x.c_str(), y.c_str()) : x == y;
  }
  bool ai = a->type != ZEM_TYP_FLOAT32 && a->type != ZEM_TYP_FLOAT64 && a->type != ZEM_TYP_CPLX_FLOAT64;
  bool bi = b->type != ZEM_TYP_FLOAT32 && b->type != ZEM_TYP_FLOAT64 && b->type != ZEM_TYP_CPLX_FLOAT64;
  auto* va = const_cast<ZemVariable*>(a);
  auto* vb = const_cast<ZemVariable*>(b);
  if (ai && bi) return ZEM_Long64Scalar(va) == ZEM_Long64Scalar(vb);
  return ZEM_DoubleScalar(va) == ZEM_DoubleScalar(vb);
}

HashObject* object_or_stop(int32_t id) {
  auto it = heap().find(id);
  if (it == heap().end()) host_message(M_OBJ_BADID, ZEM_MSG_STOP, static_cast<long>(id));
  return it->second;
}

}  // namespace

void object_ref(int32_t id) {
  auto it = heap().find(id);
  if (it == heap().end()) {
    misuse("reference to an object that does not exist");
    return;
  }
  ++it->second->refs;
}

void object_unref(int32_t id) {
  auto it = heap().find(id);
  if (it == heap().end()) {
    misuse("release of an object that does not exist");
    return;
  }
  HashObject* h = it->second;
  if (--h->refs > 0) return;
  heap().erase(it);
  for (auto& [k, v] : h->items) {
    free_variable(k);
    free_variable(v);
  }
  untrack(h);
  delete h;
}

const HashObject* find_object(int32_t id) {
  auto it = heap().find(id);
  return it == heap().end() ? nullptr : it->second;
}

size_t live_object_count() { return heap().size(); }

}  // namespace zemhost::detail

using namespace zemhost::detail;

extern "C" {

ZemVariable* ZEM_ObjNew(int argc, ZemVariable* argv[], const char* argk) {
  ZemVariable* class_name = nullptr;
  bool fold = false;
  int positional = 0;
  const char* name = argk;
  for (int i = 0; i < argc; ++i) {
    const char* kw = name ? name : "";
    if (name) name += std::strlen(name) + 1;
    if (!*kw) {
      if (positional++ == 0) class_name = argv[i];
      continue;
    }
    size_t n = std::strlen(kw);
    if (n > std::strlen(kFoldCase) || strncasecmp(kw, kFoldCase, n) != 0)
      host_message(M_KW_UNKNOWN, ZEM_MSG_STOP, kw);
    fold = ZEM_Long64Scalar(argv[i]) != 0;
  }
  if (positional != 1) host_message(M_ARGCOUNT, ZEM_MSG_STOP, positional, 1, 1);
  if (class_name->type != ZEM_TYP_TEXT || (class_name->flags & ZEM_V_ARR))
    host_message(M_REQSTR, ZEM_MSG_STOP, ZEM_VarName(class_name));
  std::string cls = key_text(class_name);
  if (!ieq(cls.c_str(), kOrderedHash)) host_message(M_OBJ_CLASS, ZEM_MSG_STOP, cls.c_str());
  auto* h = new HashObject;
  track(h, sizeof(HashObject), Kind::Object);
  h->id = g_next_id++;
  h->refs = 1;
  h->fold_case = fold;
  heap()[h->id] = h;
  ZemVariable* ref = new_temp();
  ref->type = ZEM_TYP_OBJREF;
  ref->value.hvid = h->id;
  return ref;
}

int ZEM_ObjCallMethodByString(const char* method, int32_t heap_id, ZemVariable** result, int argc,
                              ZemVariable* argv[], const char* argk) {
  if (result) *result = nullptr;
  HashObject* h = object_or_stop(heap_id);
  if (!method || !ieq(method, "Set")) host_message(M_OBJ_METHOD, ZEM_MSG_STOP, method ? method : "", kOrderedHash);
  if (argk)
    for (int i = 0; i < argc; ++i, argk += std::strlen(argk) + 1)
      if (*argk) host_message(M_KW_UNKNOWN, ZEM_MSG_STOP, argk);
  if (argc != 2 || !argv || !argv[0] || !argv[1]) host_message(M_ARGCOUNT, ZEM_MSG_STOP, argc, 2, 2);
  ZemVariable* key = argv[0];
  if (!key_ok(key)) host_message(M_HASH_KEY, ZEM_MSG_STOP);
  for (auto& item : h->items) {
    if (same_key(h, item.first, key)) {
      ZemVariable* value = new_variable(0);
      copy_value(argv[1], value);  // copy first: the value may refer to the old one
      free_variable(item.second);
      item.second = value;
      return 1;
    }
  }
  ZemVariable* k = new_variable(0);
  copy_value(key, k);
  ZemVariable* v = new_variable(0);
  copy_value(argv[1], v);
  h->items.emplace_back(k, v);
  return 1;
}

}  // extern "C"
