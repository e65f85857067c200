// Structure definitions and temporary structures of the host stand-in. Tags lie
// in table order at natural alignment (a string is a ZemStringDesc aligned to 8);
// an element's size is rounded up to its largest alignment. Definitions live for
// the process, and identical anonymous ones are shared, so a module may define its
// structure anew on every call.
#include <map>
#include <memory>
#include <set>

#include "host_internal.h"

namespace zemhost::detail {
namespace {

// Owns the definitions. defs_by_key and known hold bare pointers to the same records, which stay
// valid as this vector grows because each record has its own allocation.
std::vector<std::unique_ptr<ZemStructDefRec>>& defs() {
  static std::vector<std::unique_ptr<ZemStructDefRec>> v;
  return v;
}
std::map<std::string, ZemStructDefRec*>& defs_by_key() {
  static std::map<std::string, ZemStructDefRec*> m;
  return m;
}
std::set<const ZemStructDefRec*>& known() {
  static std::set<const ZemStructDefRec*> s;
  return s;
}

// The alignment of a tag of this type: its size, 8 for strings and complex values.
int64_t alignment(int type) {
  if (type == ZEM_TYP_TEXT || type == ZEM_TYP_CPLX_FLOAT64) return 8;
  // The remaining simple types have sizes of 1, 2, 4 or 8, so the size serves as the alignment. A
  // type of size 0 would make round_up divide by zero; ZEM_MakeStruct lets in simple types only.
  return static_cast<int64_t>(type_size(type));
}

// For n >= 0 and a >= 1: round_up(5, 4) is 8 / 4 * 4 = 8, and round_up(8, 4) is 11 / 4 * 4 = 8, so
// a multiple of a stays as it is.
int64_t round_up(int64_t n, int64_t a) { return (n + a - 1) / a * a; }

// Calls f(desc) for every string of the elements.
template <typename F>
void each_string(ZemStructDefRec* def, char* data, int64_t n_elts, F f) {
  for (int64_t e = 0; e < n_elts; ++e)
    for (const auto& t : def->tags)
      if (t.type == ZEM_TYP_TEXT)
        for (int64_t k = 0; k < t.count; ++k)
          f(reinterpret_cast<ZemStringDesc*>(data + e * def->size + t.offset) + k);
}

}  // namespace

ZemStructDefRec* struct_def_of(ZemStructDef d) {
  if (!d || !known().count(d)) {
    misuse("structure definition the host did not make");
    host_message(M_BADSTRUCTDEF, ZEM_MSG_STOP, "unknown definition");
  }
  return d;
}

void free_struct_strings(ZemStructDefRec* def, char* data, int64_t n_elts) {
  each_string(def, data, n_elts, [](ZemStringDesc* s) { free_text(s); });
}

void copy_struct_strings(ZemStructDefRec* def, char* data, int64_t n_elts) {
  each_string(def, data, n_elts, [](ZemStringDesc* s) {
    // After a byte copy the descriptor still points at the source's text. It is emptied before
    // store_text, which frees what the descriptor holds and would otherwise free the source's
    // text.
    ZemStringDesc orig = *s;
    *s = ZemStringDesc{};
    store_text(s, orig.s, orig.s ? static_cast<size_t>(orig.slen) : 0);
  });
}


}  // namespace zemhost::detail

using namespace zemhost::detail;

extern "C" {

// Tags of type UINT8, INT32 and INT, in this order, get the offsets 0, 4 and 8; the end at 10 is
// rounded up to the largest alignment, 4, so an element takes 12 bytes. The record is built in
// full before the lookup by key; when an equal one exists, the new one is dropped and the old
// handle returned.
ZemStructDef ZEM_MakeStruct(const char* name, ZemStructTagDef* tags) {
  if (!tags || !tags[0].name) host_message(M_BADSTRUCTDEF, ZEM_MSG_STOP, "no tags");
  auto def = std::make_unique<ZemStructDefRec>();
  def->name = name ? name : "";
  def->key = def->name;
  int64_t offset = 0, max_align = 1;
  for (ZemStructTagDef* t = tags; t->name; ++t) {
    ZemStructDefRec::Tag tag;
    tag.name = t->name;
    if (tag.name.empty()) host_message(M_BADSTRUCTDEF, ZEM_MSG_STOP, "empty tag name");
    for (const auto& other : def->tags)
      if (other.name == tag.name) host_message(M_BADSTRUCTDEF, ZEM_MSG_STOP, t->name);
    if (t->type < 0 || t->type > 255 || !simple_type(static_cast<int>(t->type)))
      host_message(M_BADSTRUCTDEF, ZEM_MSG_STOP, t->name);
    tag.type = static_cast<int>(t->type);
    if (t->dims) {
      // dims[0] is the number of dimensions and the sizes follow: {2, 3, 4} describes 3 by 4 and
      // multiplies the count by 12.
      int64_t n = t->dims[0];
      if (n < 1 || n > ZEM_MAX_ARRAY_DIM) host_message(M_BADSTRUCTDEF, ZEM_MSG_STOP, t->name);
      for (int64_t i = 1; i <= n; ++i) {
        if (t->dims[i] < 1 || t->dims[i] > (INT64_C(1) << 31)) host_message(M_BADSTRUCTDEF, ZEM_MSG_STOP, t->name);
        tag.dims.push_back(t->dims[i]);
        // Neither factor is above 2^31 here, so the product is at most 2^62 and cannot overflow
        // before the check that follows.
        tag.count *= t->dims[i];
        if (tag.count > (INT64_C(1) << 31)) host_message(M_BADSTRUCTDEF, ZEM_MSG_STOP, t->name);
      }
    }
    int64_t a = alignment(tag.type);
    max_align = std::max(max_align, a);
    tag.offset = round_up(offset, a);
    offset = tag.offset + tag.count * static_cast<int64_t>(type_size(tag.type));
    def->key += "|" + tag.name + ":" + std::to_string(tag.type);
    for (int64_t d : tag.dims) def->key += "," + std::to_string(d);
    def->tags.push_back(std::move(tag));
  }
  def->size = round_up(offset, max_align);
  auto it = defs_by_key().find(def->key);
  if (it != defs_by_key().end()) return it->second;
  ZemStructDefRec* p = def.get();
  defs_by_key()[def->key] = p;
  known().insert(p);
  defs().push_back(std::move(def));
  return p;
}

char* ZEM_MakeTempStruct(ZemStructDef def, int n_dim, const int64_t dims[], ZemVariable** out, int zero) {
  (void)zero;  // elements are always made zero-filled, so their strings start empty
  ZemStructDefRec* rec = struct_def_of(def);
  if (!out) {
    misuse("ZEM_MakeTempStruct without an out variable");
    return nullptr;
  }
  *out = nullptr;
  const int64_t one = 1;
  if (!dims) {
    n_dim = 1;
    dims = &one;
  }
  // The array comes first, so a request that is too large returns null without leaving a temporary
  // behind.
  ZemArrayDesc* d = make_array(ZEM_TYP_STRUCT, n_dim, dims, rec);
  if (!d) return nullptr;
  ZemVariable* v = new_temp();
  v->type = ZEM_TYP_STRUCT;
  v->flags |= ZEM_V_ARR | ZEM_V_STRUCT;
  v->value.arr = d;
  *out = v;
  return d->data;
}

char* ZEM_MakeTempStructVector(ZemStructDef def, int64_t n, ZemVariable** out, int zero) {
  return ZEM_MakeTempStruct(def, 1, &n, out, zero);
}

int64_t ZEM_StructTagInfoByIndex(ZemStructDef def, int index, int action, ZemVariable** var_out) {
  ZemStructDefRec* rec = struct_def_of(def);
  if (var_out) *var_out = nullptr;
  // The sign is tested before the cast, which would turn -1 into a huge index. `action` goes to
  // host_message as it is; if that returns, the caller gets -1, which no offset can be.
  if (index < 0 || static_cast<size_t>(index) >= rec->tags.size()) {
    host_message(M_BADTAG, action, index);
    return -1;
  }
  return rec->tags[static_cast<size_t>(index)].offset;
}

}  // extern "C"
