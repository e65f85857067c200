// The object heap of the host stand-in: ordered hashes. An object lives while
// variables refer to it (each object-reference variable, and each copy a hash keeps,
// holds one reference). "Set" copies the key and the value; a key already present
// keeps its place and gets the new value. Items are kept in insertion order; once a
// hash has a few items, a hash index beside them finds a key without a scan, and
// gives the same item the scan would (the first equal key in insertion order).
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <strings.h>

#include "host_internal.h"

namespace zemhost::detail {
namespace {

constexpr char kOrderedHash[] = "OrderedHash";
constexpr char kFoldCase[] = "FOLD_CASE";

// The live objects by heap id (looked up on every Set).
std::unordered_map<int32_t, HashObject*>& heap() {
  static std::unordered_map<int32_t, HashObject*> m;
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

// The characters of a text key (a null text or a length of 0 is the empty key).
std::string_view key_view(const ZemVariable* k) {
  return k->value.str.s && k->value.str.slen > 0
             ? std::string_view(k->value.str.s, static_cast<size_t>(k->value.str.slen))
             : std::string_view();
}

// Keys of a case-folding hash compare as C strings do (strcasecmp): up to the
// first NUL, each byte folded to lower case.
std::string_view up_to_nul(std::string_view t) {
  size_t n = t.find('\0');
  return n == std::string_view::npos ? t : t.substr(0, n);
}
unsigned char folded(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

bool same_text(bool fold_case, std::string_view x, std::string_view y) {
  if (!fold_case) return x == y;
  x = up_to_nul(x);
  y = up_to_nul(y);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (folded(x[i]) != folded(y[i])) return false;
  return true;
}

bool same_key(const HashObject* h, const ZemVariable* a, const ZemVariable* b) {
  bool at = a->type == ZEM_TYP_TEXT, bt = b->type == ZEM_TYP_TEXT;
  if (at != bt) return false;
  if (at) return same_text(h->fold_case, key_view(a), key_view(b));
  bool ai = a->type != ZEM_TYP_FLOAT32 && a->type != ZEM_TYP_FLOAT64 && a->type != ZEM_TYP_CPLX_FLOAT64;
  bool bi = b->type != ZEM_TYP_FLOAT32 && b->type != ZEM_TYP_FLOAT64 && b->type != ZEM_TYP_CPLX_FLOAT64;
  auto* va = const_cast<ZemVariable*>(a);
  auto* vb = const_cast<ZemVariable*>(b);
  if (ai && bi) return ZEM_Long64Scalar(va) == ZEM_Long64Scalar(vb);
  return ZEM_DoubleScalar(va) == ZEM_DoubleScalar(vb);
}

uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= UINT64_C(0xff51afd7ed558ccd);
  x ^= x >> 33;
  x *= UINT64_C(0xc4ceb9fe1a85ec53);
  x ^= x >> 33;
  return x;
}

// A hash equal for every two keys that same_key finds equal: a text key hashes its
// characters (folded, up to the first NUL, in a case-folding hash); a number hashes
// its value as a double, which two equal numbers share whether they compare as
// integers or as doubles.
uint64_t key_hash(const HashObject* h, const ZemVariable* k) {
  if (k->type == ZEM_TYP_TEXT) {
    std::string_view t = key_view(k);
    if (h->fold_case) t = up_to_nul(t);
    uint64_t x = UINT64_C(1469598103934665603);
    for (char c : t) x = (x ^ (h->fold_case ? folded(c) : static_cast<unsigned char>(c))) * UINT64_C(1099511628211);
    return mix(x);
  }
  double d = ZEM_DoubleScalar(const_cast<ZemVariable*>(k));
  if (d == 0) d = 0;  // 0 and -0 are one key
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return mix(bits ^ UINT64_C(0x9e3779b97f4a7c15));
}

constexpr size_t kNone = static_cast<size_t>(-1);
// A hash of fewer items is searched item by item; the index is made when it
// reaches this many.
constexpr size_t kIndexFrom = 16;

// The position of the first item, in insertion order, whose key equals `key`, or
// kNone. In the index, every item of the same hash lies in the probe run before an
// empty slot.
size_t find_item(const HashObject* h, const ZemVariable* key) {
  if (h->index.empty()) {
    for (size_t pos = 0; pos < h->items.size(); ++pos)
      if (same_key(h, h->items[pos].first, key)) return pos;
    return kNone;
  }
  const uint64_t hash = key_hash(h, key);
  const size_t mask = h->index.size() - 1;
  size_t best = kNone;
  for (size_t i = static_cast<size_t>(hash) & mask; h->index[i] != 0; i = (i + 1) & mask) {
    size_t pos = h->index[i] - 1;
    if (pos < best && h->key_hashes[pos] == hash && same_key(h, h->items[pos].first, key)) best = pos;
  }
  return best;
}

void index_slot(HashObject* h, size_t pos) {
  const size_t mask = h->index.size() - 1;
  size_t i = static_cast<size_t>(h->key_hashes[pos]) & mask;
  while (h->index[i] != 0) i = (i + 1) & mask;
  h->index[i] = pos + 1;
}

// Enters the item just added into the index (making the index when the hash
// reaches kIndexFrom items), which stays at most half full.
void index_last(HashObject* h) {
  const size_t n = h->items.size();
  if (h->index.empty()) {
    if (n < kIndexFrom) return;
    h->key_hashes.reserve(n * 2);
    for (const auto& item : h->items) h->key_hashes.push_back(key_hash(h, item.first));
    h->index.assign(n * 4, 0);
    for (size_t pos = 0; pos < n; ++pos) index_slot(h, pos);
    return;
  }
  h->key_hashes.push_back(key_hash(h, h->items.back().first));
  if (n * 2 > h->index.size()) {
    h->index.assign(h->index.size() * 2, 0);
    for (size_t pos = 0; pos + 1 < n; ++pos) index_slot(h, pos);
  }
  index_slot(h, n - 1);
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
  size_t pos = find_item(h, key);
  if (pos != kNone) {
    auto& item = h->items[pos];
    ZemVariable* value = new_variable(0);
    copy_value(argv[1], value);  // copy first: the value may refer to the old one
    free_variable(item.second);
    item.second = value;
    return 1;
  }
  ZemVariable* k = new_variable(0);
  copy_value(key, k);
  ZemVariable* v = new_variable(0);
  copy_value(argv[1], v);
  if (h->items.empty()) h->items.reserve(8);
  h->items.emplace_back(k, v);
  index_last(h);
  return 1;
}

}  // extern "C"
