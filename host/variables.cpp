// Variables, temporaries, texts and arrays of the host stand-in, and the host
// operations that read, convert and store them.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "host_internal.h"
#include "pointer_table.h"

namespace zemhost::detail {
namespace {

// The largest array the host makes, in bytes; larger requests fail like an
// allocation failure.
constexpr int64_t kMaxArrayBytes = INT64_C(1) << 40;
// The flags that belong to the variable rather than to its value.
constexpr uint8_t kOwnFlags = ZEM_V_CONST | ZEM_V_TEMP;

// The live temporaries (the value is unused).
PointerTable<char>& temps() {
  static PointerTable<char> s;
  return s;
}

// Keyed by address, so free_variable has to erase the entry: a later variable at that address
// would otherwise inherit the name.
std::unordered_map<const ZemVariable*, std::string>& names() {
  static std::unordered_map<const ZemVariable*, std::string> m;
  return m;
}

// One element read as a number.
struct Num {
  bool integral = true;  // iv holds the value; else re (and im)
  int64_t iv = 0;
  double re = 0;
  double im = 0;
};

int64_t double_to_int64(double d) {
  // Casting a double outside the int64 range is undefined in C++, so NaN becomes 0 and values from
  // 2^63 up, or from -2^63 down, become the limits. Between them the fraction is dropped: -2.7
  // gives -2.
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(d));
}

int64_t num_to_int(const Num& n) { return n.integral ? n.iv : double_to_int64(n.re); }
double num_to_double(const Num& n) { return n.integral ? static_cast<double>(n.iv) : n.re; }

// Tries a whole decimal integer first, then a double. "12 " is the integer 12, since trailing
// blanks are skipped; "3.5" stops strtoll at the point and becomes 3.5; "abc" becomes 0.0, as
// strtod finds no number. The text has to end in a NUL, which store_text and ZEM_StrEnsureLength
// provide.
Num parse_text(const ZemStringDesc* s) {
  Num n;
  if (s->slen <= 0 || !s->s) return n;
  char* end = nullptr;
  long long v = std::strtoll(s->s, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end && *end == '\0' && end != s->s) {
    n.iv = v;
    return n;
  }
  n.integral = false;
  n.re = std::strtod(s->s, nullptr);
  return n;
}

template <typename T>
T load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void put(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// A FLOAT32 is held as a double from here on. A type outside the list, such as a structure, reads
// as integer 0 rather than failing. For text, p is the address of the descriptor, not of the
// characters.
Num read_num(int type, const char* p) {
  Num n;
  switch (type) {
    case ZEM_TYP_UINT8: n.iv = load<uint8_t>(p); break;
    case ZEM_TYP_INT: n.iv = load<int16_t>(p); break;
    case ZEM_TYP_INT32: n.iv = load<int32_t>(p); break;
    case ZEM_TYP_UINT16: n.iv = load<uint16_t>(p); break;
    case ZEM_TYP_UINT32: n.iv = load<uint32_t>(p); break;
    case ZEM_TYP_INT64: n.iv = load<int64_t>(p); break;
    case ZEM_TYP_FLOAT32: n.integral = false; n.re = load<float>(p); break;
    case ZEM_TYP_FLOAT64: n.integral = false; n.re = load<double>(p); break;
    case ZEM_TYP_CPLX_FLOAT64:
      n.integral = false;
      n.re = load<double>(p);
      n.im = load<double>(p + sizeof(double));
      break;
    case ZEM_TYP_TEXT: n = parse_text(reinterpret_cast<const ZemStringDesc*>(p)); break;
    default: break;
  }
  return n;
}

// 17 significant digits bring a double back exactly, 9 a float. The source type picks the format
// because a FLOAT32 is already widened here: 0.1f prints as 0.100000001, where %.17g would give
// 0.10000000149011612. The longest text, a complex value, has 51 characters and fits the buffer.
std::string format_num(const Num& n, int source_type) {
  char buf[96];
  if (n.integral) {
    std::snprintf(buf, sizeof buf, "%" PRId64, n.iv);
  } else if (source_type == ZEM_TYP_CPLX_FLOAT64) {
    std::snprintf(buf, sizeof buf, "(%.17g,%.17g)", n.re, n.im);
  } else if (source_type == ZEM_TYP_FLOAT32) {
    std::snprintf(buf, sizeof buf, "%.9g", n.re);
  } else {
    std::snprintf(buf, sizeof buf, "%.17g", n.re);
  }
  return buf;
}

// Writes n as an element of `type` at p (integers wrap to their width).
void write_num(int type, char* p, const Num& n, int source_type) {
  // For an integer target a double goes through int64 first: 3.9 becomes 3, and 1e30 becomes the
  // int64 maximum, whose low byte is 255. An integer of 300 stored as UINT8 leaves 300 - 256 = 44,
  // and -1 leaves 255.
  switch (type) {
    case ZEM_TYP_UINT8: put(p, static_cast<uint8_t>(num_to_int(n))); break;
    case ZEM_TYP_INT: put(p, static_cast<int16_t>(num_to_int(n))); break;
    case ZEM_TYP_INT32: put(p, static_cast<int32_t>(num_to_int(n))); break;
    case ZEM_TYP_UINT16: put(p, static_cast<uint16_t>(num_to_int(n))); break;
    case ZEM_TYP_UINT32: put(p, static_cast<uint32_t>(num_to_int(n))); break;
    case ZEM_TYP_INT64: put(p, num_to_int(n)); break;
    case ZEM_TYP_FLOAT32: put(p, static_cast<float>(num_to_double(n))); break;
    case ZEM_TYP_FLOAT64: put(p, num_to_double(n)); break;
    case ZEM_TYP_CPLX_FLOAT64:
      put(p, num_to_double(n));
      put(p + sizeof(double), n.integral ? 0.0 : n.im);
      break;
    case ZEM_TYP_TEXT: {
      std::string t = format_num(n, source_type);
      // store_text frees the text the element held, so the element must already be a valid
      // descriptor; the zero-filled data of temp_of gives empty ones.
      store_text(reinterpret_cast<ZemStringDesc*>(p), t.c_str(), t.size());
      break;
    }
    default: break;
  }
}

// Releases from the inside out: the texts the elements point to, then the data, then the block,
// which holds the descriptor d itself and so must go last. Borrowed data came in through
// ZEM_ImportArray: it is handed to the callback, if there is one, and no text in it is freed here.
// A descriptor the host does not know is left alone.
void free_array(int type, ZemArrayDesc* d) {
  ArrayBlock* b = block_of(d);
  if (!b) return;
  if (b->borrowed) {
    if (b->free_cb) b->free_cb(d->data);
  } else {
    if (type == ZEM_TYP_TEXT) {
      auto* s = reinterpret_cast<ZemStringDesc*>(d->data);
      for (int64_t i = 0; i < d->n_elts; ++i) free_text(&s[i]);
    } else if (type == ZEM_TYP_STRUCT && b->sdef) {
      free_struct_strings(b->sdef, d->data, d->n_elts);
    }
    release(d->data);
  }
  release(b);
}

// Stops for values that are not simple (undefined, structure, object reference).
void ensure_simple(ZemVariable* v) {
  if (v->type == ZEM_TYP_NONE) host_message(M_UNDEFVAR, ZEM_MSG_STOP, ZEM_VarName(v));
  if (v->type == ZEM_TYP_STRUCT) host_message(M_NOSTRUCT, ZEM_MSG_STOP, ZEM_VarName(v));
  if (v->type == ZEM_TYP_OBJREF) host_message(M_NOOBJREF, ZEM_MSG_STOP, ZEM_VarName(v));
}

// The scalar value of v, read as a number.
Num scalar_num(ZemVariable* v) {
  ensure_simple(v);
  if (v->flags & ZEM_V_ARR) host_message(M_NOTSCALAR, ZEM_MSG_STOP, ZEM_VarName(v));
  return read_num(v->type, reinterpret_cast<const char*>(&v->value));
}

// Makes a temporary array (or scalar when dims is null) of `type`; the data.
char* temp_of(int type, int n_dim, const int64_t* dims, ZemVariable** out) {
  ZemVariable* t = new_temp();
  t->type = static_cast<uint8_t>(type);
  if (type == ZEM_TYP_TEXT) t->flags |= ZEM_V_DYNAMIC;
  if (!dims) {
    *out = t;
    return reinterpret_cast<char*>(&t->value);
  }
  ZemArrayDesc* d = make_array(type, n_dim, dims, nullptr);
  if (!d) {
    // The temporary is freed before the stop, as the code below counts on the stop not returning.
    // Its array flag is not set yet, so free_variable does not look for an array.
    free_variable(t);
    host_message(M_NOMEMORY, ZEM_MSG_STOP, "conversion");
  }
  t->flags |= ZEM_V_ARR;
  t->value.arr = d;
  *out = t;
  return d->data;
}

// Strings to bytes: one row of the longest string's length (at least 1) per string.
ZemVariable* strings_to_bytes(ZemVariable* v) {
  // Example: the strings "ab", "" and "wxyz" give a byte array of dimensions {4, 3}; the rows are
  // a b 0 0, then four zeros, then w x y z. The row length becomes the first dimension and the
  // source's dimensions follow, so a scalar string gives a plain vector. The padding is the zero
  // fill of the new array.
  int64_t n = element_count(v);
  auto* s = (v->flags & ZEM_V_ARR) ? reinterpret_cast<ZemStringDesc*>(v->value.arr->data) : &v->value.str;
  int64_t width = 1;
  for (int64_t i = 0; i < n; ++i) width = std::max<int64_t>(width, s[i].slen);
  int64_t dims[ZEM_MAX_ARRAY_DIM];
  int n_dim = 1;
  dims[0] = width;
  if (v->flags & ZEM_V_ARR) {
    if (v->value.arr->n_dim + 1 > ZEM_MAX_ARRAY_DIM) host_message(M_BADARRDNUM, ZEM_MSG_STOP);
    for (int i = 0; i < v->value.arr->n_dim; ++i) dims[n_dim++] = v->value.arr->dim[i];
  }
  ZemVariable* out = nullptr;
  char* data = temp_of(ZEM_TYP_UINT8, n_dim, dims, &out);
  for (int64_t i = 0; i < n; ++i)
    if (s[i].slen > 0 && s[i].s) std::memcpy(data + i * width, s[i].s, static_cast<size_t>(s[i].slen));
  return out;
}

// Bytes to strings: a string per row of the first dimension, ended at its first NUL.
ZemVariable* bytes_to_strings(ZemVariable* v) {
  ZemVariable* out = nullptr;
  if (!(v->flags & ZEM_V_ARR)) {
    char* data = temp_of(ZEM_TYP_TEXT, 0, nullptr, &out);
    char c = static_cast<char>(v->value.c);
    store_text(reinterpret_cast<ZemStringDesc*>(data), &c, c ? 1 : 0);
    return out;
  }
  const ZemArrayDesc* a = v->value.arr;
  // Undoes strings_to_bytes: dimensions {4, 3} are 3 rows of 4 bytes and become 3 strings without
  // their zero padding; a vector becomes one scalar string. The division is exact, because n_elts
  // is the product of the dimensions.
  int64_t width = a->dim[0];
  int64_t rows = a->n_elts / width;
  char* data = a->n_dim == 1 ? temp_of(ZEM_TYP_TEXT, 0, nullptr, &out)
                             : temp_of(ZEM_TYP_TEXT, a->n_dim - 1, a->dim + 1, &out);
  auto* s = reinterpret_cast<ZemStringDesc*>(data);
  for (int64_t r = 0; r < rows; ++r) {
    const char* row = a->data + r * width;
    const void* nul = std::memchr(row, 0, static_cast<size_t>(width));
    size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - row) : static_cast<size_t>(width);
    store_text(&s[r], row, len);
  }
  return out;
}

}  // namespace

int64_t element_int(int type, const void* p) { return num_to_int(read_num(type, static_cast<const char*>(p))); }
double element_double(int type, const void* p) {
  return num_to_double(read_num(type, static_cast<const char*>(p)));
}

// 0 is the answer for undefined values, structures and unknown codes. simple_type relies on it,
// and a structure's element size comes from its definition in make_array.
size_t type_size(int type) {
  switch (type) {
    case ZEM_TYP_UINT8: return 1;
    case ZEM_TYP_INT: return 2;
    case ZEM_TYP_INT32: return 4;
    case ZEM_TYP_FLOAT32: return 4;
    case ZEM_TYP_FLOAT64: return 8;
    case ZEM_TYP_TEXT: return sizeof(ZemStringDesc);
    case ZEM_TYP_CPLX_FLOAT64: return sizeof(ZemDComplex);
    case ZEM_TYP_OBJREF: return sizeof(int32_t);
    case ZEM_TYP_UINT16: return 2;
    case ZEM_TYP_UINT32: return 4;
    case ZEM_TYP_INT64: return 8;
    default: return 0;
  }
}

bool simple_type(int type) {
  return type != ZEM_TYP_STRUCT && type != ZEM_TYP_OBJREF && type_size(type) != 0;
}

ArrayBlock* block_of(ZemArrayDesc* d) {
  // owns compares the address with the block table before anything is read through it. The cast
  // then needs the descriptor to lie at the very start of ArrayBlock, so that both share the
  // address that alloc recorded; moving that member would break it.
  if (!d || !owns(d)) {
    misuse("array descriptor the host did not make");
    return nullptr;
  }
  return reinterpret_cast<ArrayBlock*>(d);
}

bool dims_fit(int n_dim, const int64_t* dims, int64_t elt_len) {
  if (n_dim < 1 || n_dim > ZEM_MAX_ARRAY_DIM || !dims) host_message(M_BADARRDNUM, ZEM_MSG_STOP);
  int64_t bytes = elt_len;
  bool fits = true;
  for (int i = 0; i < n_dim; ++i) {
    if (dims[i] < 1) host_message(M_BADDIM, ZEM_MSG_STOP, static_cast<long>(dims[i]));
    // Dividing the limit avoids an overflow in the product. With 8-byte elements and dimensions
    // {2^20, 2^20}: 8 is within 2^40 / 2^20 and bytes becomes 2^23, which exceeds 2^20, so the
    // answer is false. The loop still goes on, so a later dimension below 1 is a stop rather than
    // a size failure.
    if (fits && bytes > kMaxArrayBytes / dims[i]) fits = false;
    if (fits) bytes *= dims[i];
  }
  return fits;
}

ZemArrayDesc* make_array(int type, int n_dim, const int64_t* dims, ZemStructDefRec* sdef, bool zeroed) {
  int64_t elt = sdef ? sdef->size : static_cast<int64_t>(type_size(type));
  // After this check n * elt is at most 2^40, so the products below cannot overflow. Null means
  // too large or out of memory; illegal dimensions stop inside dims_fit.
  if (!dims_fit(n_dim, dims, elt)) return nullptr;
  int64_t n = 1;
  for (int i = 0; i < n_dim; ++i) n *= dims[i];
  auto* b = static_cast<ArrayBlock*>(alloc(sizeof(ArrayBlock), Kind::ArrayDesc));
  if (!b) return nullptr;
  const size_t bytes = static_cast<size_t>(n * elt);
  // Without zeroing the data is indeterminate, which suits a caller that overwrites all of it at
  // once. A string array must not reach free_array in that state: its random pointers would be
  // taken for texts.
  char* data = static_cast<char*>(zeroed ? alloc(bytes, Kind::ArrayData) : alloc_for_copy(bytes, Kind::ArrayData));
  if (!data) {
    release(b);
    return nullptr;
  }
  b->sdef = sdef;
  b->free_cb = nullptr;
  b->borrowed = false;
  ZemArrayDesc& d = b->desc;
  d.elt_len = elt;
  d.arr_len = n * elt;
  d.n_elts = n;
  d.data = data;
  d.n_dim = static_cast<uint8_t>(n_dim);
  for (int i = 0; i < n_dim; ++i) d.dim[i] = dims[i];
  return &b->desc;
}

void store_text(ZemStringDesc* s, const char* text, size_t n) {
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    misuse("string longer than 2^31-1 characters cut");
    n = static_cast<size_t>(std::numeric_limits<int32_t>::max());
  }
  char* p = nullptr;
  // An empty text needs no block: the pointer becomes null and the length 0. Otherwise the extra
  // byte, zeroed by alloc, ends the text with the NUL that parse_text depends on.
  if (n > 0) {
    p = static_cast<char*>(alloc(n + 1, Kind::Text));
    if (!p) host_message(M_NOMEMORY, ZEM_MSG_STOP, "string");
    std::memcpy(p, text, n);
  }
  free_text(s);  // after the copy: text may be the old text itself
  s->slen = static_cast<int32_t>(n);
  s->s = p;
}

void free_text(ZemStringDesc* s) {
  // Text that is not in the block table is noted and not freed, but the descriptor is emptied in
  // either case, so a second call frees nothing.
  if (s->s) {
    if (owns(s->s))
      release(s->s);
    else
      misuse("string text the host did not allocate");
  }
  s->slen = 0;
  s->reserved = 0;
  s->s = nullptr;
}

ZemVariable* new_variable(uint8_t flags) {
  auto* v = static_cast<ZemVariable*>(alloc(sizeof(ZemVariable), Kind::Variable));
  if (!v) host_message(M_NOMEMORY, ZEM_MSG_STOP, "variable");
  v->flags = flags;
  return v;
}

ZemVariable* new_temp() {
  ZemVariable* v = new_variable(ZEM_V_TEMP);
  temps().put(v, 1);
  return v;
}

bool is_live_temp(const ZemVariable* v) { return temps().contains(v); }
void untrack_temp(ZemVariable* v) { temps().erase(v); }
size_t live_temp_count() { return temps().size(); }
std::vector<ZemVariable*> live_temps() {
  std::vector<ZemVariable*> out;
  out.reserve(temps().size());
  temps().each_key([&](const void* p) { out.push_back(static_cast<ZemVariable*>(const_cast<void*>(p))); });
  return out;
}

void clear_value(ZemVariable* v) {
  // The array flag is tested first: a string array also has type TEXT, but its value holds a
  // descriptor pointer, not a text.
  if (v->flags & ZEM_V_ARR)
    free_array(v->type, v->value.arr);
  else if (v->type == ZEM_TYP_TEXT)
    free_text(&v->value.str);
  else if (v->type == ZEM_TYP_OBJREF)
    object_unref(v->value.hvid);
  std::memset(&v->value, 0, sizeof v->value);
  v->type = ZEM_TYP_NONE;
  v->flags &= kOwnFlags;
}

void free_variable(ZemVariable* v) {
  if (!v) return;
  // The value goes first, while type and flags can still be read, and the block last. The table
  // entries must be gone by then, since a later variable may get the same address.
  clear_value(v);
  temps().erase(v);
  if (!names().empty()) names().erase(v);
  release(v);
}

void copy_value(const ZemVariable* src, ZemVariable* dst) {
  if (src == dst) return;
  // The copy is finished in tmp before dst is touched. So src may lie in something dst owns, and
  // an object held by both keeps a reference while dst drops its old one.
  ZemVariable tmp{};
  tmp.type = src->type;
  // The borrowed flag is left out: a copy of an imported array has data of its own, which the host
  // frees.
  tmp.flags = src->flags & static_cast<uint8_t>(ZEM_V_ARR | ZEM_V_STRUCT | ZEM_V_DYNAMIC);
  if (src->flags & ZEM_V_ARR) {
    ArrayBlock* sb = block_of(src->value.arr);
    if (!sb) return;
    const ZemArrayDesc& sd = sb->desc;
    // Every byte is copied next: the data need not be zeroed first.
    ZemArrayDesc* d = make_array(src->type, sd.n_dim, sd.dim, sb->sdef, false);
    if (!d) host_message(M_NOMEMORY, ZEM_MSG_STOP, "copy");
    std::memcpy(d->data, sd.data, static_cast<size_t>(sd.arr_len));
    if (src->type == ZEM_TYP_TEXT) {
      auto* s = reinterpret_cast<ZemStringDesc*>(d->data);
      for (int64_t i = 0; i < d->n_elts; ++i) {
        ZemStringDesc orig = s[i];
        s[i] = ZemStringDesc{};
        store_text(&s[i], orig.s, orig.s ? static_cast<size_t>(orig.slen) : 0);
      }
    } else if (src->type == ZEM_TYP_STRUCT && sb->sdef) {
      copy_struct_strings(sb->sdef, d->data, d->n_elts);
    }
    tmp.value.arr = d;
  } else if (src->type == ZEM_TYP_TEXT) {
    store_text(&tmp.value.str, src->value.str.s, src->value.str.s ? static_cast<size_t>(src->value.str.slen) : 0);
  } else {
    tmp.value = src->value;
    if (src->type == ZEM_TYP_OBJREF) object_ref(src->value.hvid);
  }
  move_value(&tmp, dst);
}

void move_value(ZemVariable* src, ZemVariable* dst) {
  if (src == dst) return;
  // The old value of dst is released; the new one changes owner without being copied. src is then
  // emptied, or both would release the same text or array. Each side keeps its own constant and
  // temporary marks.
  clear_value(dst);
  dst->type = src->type;
  dst->flags = static_cast<uint8_t>((dst->flags & kOwnFlags) | (src->flags & ~kOwnFlags));
  dst->value = src->value;
  std::memset(&src->value, 0, sizeof src->value);
  src->type = ZEM_TYP_NONE;
  src->flags &= kOwnFlags;
}

void set_name(const ZemVariable* v, const std::string& name) { names()[v] = name; }

int64_t element_count(const ZemVariable* v) {
  if (v->flags & ZEM_V_ARR) return v->value.arr->n_elts;
  return v->type == ZEM_TYP_NONE ? 0 : 1;
}

ZemVariable* convert(ZemVariable* v, int type) {
  if (!v) {
    misuse("conversion of a null variable");
    host_message(M_UNDEFVAR, ZEM_MSG_STOP, "<null>");
  }
  // With the right type already, v itself comes back and no temporary is made; a caller that
  // deletes the result has to compare it with v first.
  if (v->type == type) return v;
  ensure_simple(v);
  if (!simple_type(type)) host_message(M_BADTYPE, ZEM_MSG_STOP, type);
  // Bytes and strings convert as characters: the byte 65 becomes "A", while the INT 65 goes
  // through write_num and becomes "65".
  if (v->type == ZEM_TYP_TEXT && type == ZEM_TYP_UINT8) return strings_to_bytes(v);
  if (v->type == ZEM_TYP_UINT8 && type == ZEM_TYP_TEXT) return bytes_to_strings(v);
  ZemVariable* out = nullptr;
  const char* src;
  int64_t n;
  char* data;
  if (v->flags & ZEM_V_ARR) {
    data = temp_of(type, v->value.arr->n_dim, v->value.arr->dim, &out);
    src = v->value.arr->data;
    n = v->value.arr->n_elts;
  } else {
    data = temp_of(type, 0, nullptr, &out);
    src = reinterpret_cast<const char*>(&v->value);
    n = 1;
  }
  size_t in_size = type_size(v->type), out_size = type_size(type);
  for (int64_t i = 0; i < n; ++i)
    write_num(type, data + i * out_size, read_num(v->type, src + i * in_size), v->type);
  return out;
}

}  // namespace zemhost::detail

using namespace zemhost::detail;

namespace {

// The stop for a store into a variable that cannot receive one.
void check_receivable(ZemVariable* dst) {
  if (dst->flags & ZEM_V_CONST) host_message(M_NOEXPR, ZEM_MSG_STOP, ZEM_VarName(dst));
}

ZemVariable* tmp_scalar(int type, const void* value) {
  ZemVariable* t = new_temp();
  t->type = static_cast<uint8_t>(type);
  std::memcpy(&t->value, value, type_size(type));
  return t;
}

ZemVariable* convert_arg(int argc, ZemVariable* argv[], int type) {
  if (argc < 1 || !argv) {
    misuse("conversion without an argument");
    host_message(M_UNDEFVAR, ZEM_MSG_STOP, "<none>");
  }
  return convert(argv[0], type);
}

}  // namespace

extern "C" {

void ZEM_VarEnsureSimple(ZemVariable* v) {
  if (!v) {
    misuse("ZEM_VarEnsureSimple of a null variable");
    host_message(M_UNDEFVAR, ZEM_MSG_STOP, "<null>");
  }
  ensure_simple(v);
}

int32_t ZEM_LongScalar(ZemVariable* v) {
  ZEM_VarEnsureSimple(v);
  // The value is taken as int64 and then cut to its low 32 bits: 1e10 gives 10000000000 - 2 *
  // 4294967296 = 1410065408.
  return static_cast<int32_t>(num_to_int(scalar_num(v)));
}

int64_t ZEM_Long64Scalar(ZemVariable* v) {
  ZEM_VarEnsureSimple(v);
  return num_to_int(scalar_num(v));
}

double ZEM_DoubleScalar(ZemVariable* v) {
  ZEM_VarEnsureSimple(v);
  return num_to_double(scalar_num(v));
}

ZemStringDesc* ZEM_VarGet1EltStringDesc(ZemVariable* v, ZemVariable** tmp_out, int ensure) {
  ZEM_VarEnsureSimple(v);
  (void)ensure;  // every variable is made simple first
  // *tmp_out is written only when a conversion was needed, so a caller that frees it has to set it
  // to null beforehand. For an array the result is the first element's descriptor. It points into
  // the variable and is valid as long as the value stays.
  if (v->type != ZEM_TYP_TEXT) {
    if (!tmp_out) host_message(M_REQSTR, ZEM_MSG_STOP, ZEM_VarName(v));
    v = convert(v, ZEM_TYP_TEXT);
    *tmp_out = v;
  }
  if (v->flags & ZEM_V_ARR) return reinterpret_cast<ZemStringDesc*>(v->value.arr->data);
  return &v->value.str;
}

void ZEM_VarGetData(ZemVariable* v, int64_t* n, char** data, int ensure) {
  if (!v) {
    misuse("ZEM_VarGetData of a null variable");
    host_message(M_UNDEFVAR, ZEM_MSG_STOP, "<null>");
  }
  if (ensure) ensure_simple(v);
  int64_t count = element_count(v);
  char* p = (v->flags & ZEM_V_ARR) ? v->value.arr->data : reinterpret_cast<char*>(&v->value);
  if (n) *n = count;
  if (data) *data = p;
}

const char* ZEM_VarName(ZemVariable* v) {
  static const char kExpression[] = "<Expression>";
  auto it = names().find(v);
  return it == names().end() ? kExpression : it->second.c_str();
}

ZemStringDesc* ZEM_SysvVersionRelease(void) {
  static ZemStringDesc desc;
  const std::string& t = release_text();
  // The one static descriptor is refilled on each call and borrows the characters of release_text.
  // They are not a host block, so free_text would note a misuse, and zem_test_set_release can make
  // them stale.
  desc.slen = static_cast<int32_t>(t.size());
  desc.s = t.empty() ? nullptr : const_cast<char*>(t.c_str());
  return &desc;
}

ZemVariable* ZEM_CvtByte(int argc, ZemVariable* argv[]) { return convert_arg(argc, argv, ZEM_TYP_UINT8); }
ZemVariable* ZEM_CvtLng(int argc, ZemVariable* argv[]) { return convert_arg(argc, argv, ZEM_TYP_INT32); }
ZemVariable* ZEM_CvtLng64(int argc, ZemVariable* argv[]) { return convert_arg(argc, argv, ZEM_TYP_INT64); }
ZemVariable* ZEM_CvtDbl(int argc, ZemVariable* argv[]) { return convert_arg(argc, argv, ZEM_TYP_FLOAT64); }
ZemVariable* ZEM_CvtDComplex(int argc, ZemVariable* argv[]) {
  return convert_arg(argc, argv, ZEM_TYP_CPLX_FLOAT64);
}
ZemVariable* ZEM_CvtMEMINT(int argc, ZemVariable* argv[]) { return convert_arg(argc, argv, ZEM_TYP_INT64); }
ZemVariable* ZEM_CvtString(int argc, ZemVariable* argv[], const char* argk) {
  (void)argk;
  return convert_arg(argc, argv, ZEM_TYP_TEXT);
}

ZemVariable* ZEM_VarTypeConvert(ZemVariable* v, int type) { return convert(v, type); }

ZemVariable* ZEM_Gettmp(void) { return new_temp(); }
ZemVariable* ZEM_GettmpInt(int16_t value) { return tmp_scalar(ZEM_TYP_INT, &value); }
ZemVariable* ZEM_GettmpLong(int32_t value) { return tmp_scalar(ZEM_TYP_INT32, &value); }
ZemVariable* ZEM_GettmpULong(uint32_t value) { return tmp_scalar(ZEM_TYP_UINT32, &value); }
ZemVariable* ZEM_GettmpLong64(int64_t value) { return tmp_scalar(ZEM_TYP_INT64, &value); }
ZemVariable* ZEM_GettmpFloat(float value) { return tmp_scalar(ZEM_TYP_FLOAT32, &value); }
ZemVariable* ZEM_GettmpDouble(double value) { return tmp_scalar(ZEM_TYP_FLOAT64, &value); }

ZemVariable* ZEM_StrToSTRING(const char* text) {
  ZemVariable* t = new_temp();
  t->type = ZEM_TYP_TEXT;
  t->flags |= ZEM_V_DYNAMIC;
  store_text(&t->value.str, text ? text : "", text ? std::strlen(text) : 0);
  return t;
}

char* ZEM_MakeTempVector(int type, int64_t n, int zero, ZemVariable** out) {
  return ZEM_MakeTempArray(type, 1, &n, zero, out);
}

char* ZEM_MakeTempArray(int type, int n_dim, const int64_t dims[], int zero, ZemVariable** out) {
  (void)zero;  // arrays are always made zero-filled
  if (!out) {
    misuse("ZEM_MakeTempArray without an out variable");
    return nullptr;
  }
  *out = nullptr;
  if (!simple_type(type)) host_message(M_BADTYPE, ZEM_MSG_STOP, type);
  ZemArrayDesc* d = make_array(type, n_dim, dims, nullptr);
  if (!d) return nullptr;
  ZemVariable* t = new_temp();
  t->type = static_cast<uint8_t>(type);
  t->flags |= ZEM_V_ARR;
  if (type == ZEM_TYP_TEXT) t->flags |= ZEM_V_DYNAMIC;
  t->value.arr = d;
  *out = t;
  return d->data;
}

ZemVariable* ZEM_ImportArray(int n_dim, const int64_t dims[], int type, void* data, ZemFreeCallback free_cb,
                             ZemStructDef sdef) {
  ZemStructDefRec* def = sdef ? struct_def_of(sdef) : nullptr;
  if (type == ZEM_TYP_STRUCT ? !def : !simple_type(type)) host_message(M_BADTYPE, ZEM_MSG_STOP, type);
  if (!data) {
    misuse("ZEM_ImportArray of null data");
    return nullptr;
  }
  int64_t elt = def ? def->size : static_cast<int64_t>(type_size(type));
  if (!dims_fit(n_dim, dims, elt)) host_message(M_NOMEMORY, ZEM_MSG_STOP, "imported array");
  auto* b = static_cast<ArrayBlock*>(alloc(sizeof(ArrayBlock), Kind::ArrayDesc));
  if (!b) host_message(M_NOMEMORY, ZEM_MSG_STOP, "imported array");
  int64_t n = 1;
  for (int i = 0; i < n_dim; ++i) n *= dims[i];
  b->sdef = def;
  b->free_cb = free_cb;
  // Marks the data as not the host's: it is not in the block table, and free_array gives it to
  // free_cb instead of releasing it. That happens when the value is cleared, at the latest in
  // end_command if the result is still a live temporary.
  b->borrowed = true;
  b->desc.elt_len = elt;
  b->desc.arr_len = n * elt;
  b->desc.n_elts = n;
  b->desc.data = static_cast<char*>(data);
  b->desc.n_dim = static_cast<uint8_t>(n_dim);
  for (int i = 0; i < n_dim; ++i) b->desc.dim[i] = dims[i];
  ZemVariable* t = new_temp();
  t->type = static_cast<uint8_t>(type);
  t->flags |= ZEM_V_ARR | ZEM_V_BORROWED;
  if (def) t->flags |= ZEM_V_STRUCT;
  t->value.arr = &b->desc;
  return t;
}

void ZEM_Deltmp(ZemVariable* v) {
  if (!v) return;
  if (!is_live_temp(v)) {
    misuse("ZEM_Deltmp of a variable that is not a live temporary");
    return;
  }
  free_variable(v);
}

void ZEM_VarCopy(ZemVariable* src, ZemVariable* dst) {
  if (!src || !dst) {
    misuse("ZEM_VarCopy with a null variable");
    return;
  }
  if (src == dst) return;
  check_receivable(dst);
  if (is_live_temp(src)) {
    // A live temporary gives up its value without a copy and is freed, so the caller must not use
    // or delete src afterwards. Any other variable is copied and keeps its value.
    move_value(src, dst);
    free_variable(src);
  } else {
    copy_value(src, dst);
  }
}

void ZEM_StoreScalar(ZemVariable* dst, int type, const void* value) {
  if (!dst) {
    misuse("ZEM_StoreScalar into a null variable");
    return;
  }
  check_receivable(dst);
  if (!simple_type(type)) host_message(M_BADTYPE, ZEM_MSG_STOP, type);
  // The value is built in tmp and dst is cleared last, so `value` may point into dst's own
  // contents. A null value leaves tmp zeroed, which ZEM_StoreScalarZero uses for 0 or an empty
  // string.
  ZemVariable tmp{};
  tmp.type = static_cast<uint8_t>(type);
  if (type == ZEM_TYP_TEXT) {
    tmp.flags = ZEM_V_DYNAMIC;
    const auto* s = static_cast<const ZemStringDesc*>(value);
    if (s && s->s && s->slen > 0) store_text(&tmp.value.str, s->s, static_cast<size_t>(s->slen));
  } else if (value) {
    std::memcpy(&tmp.value, value, type_size(type));
  }
  move_value(&tmp, dst);
}

void ZEM_StoreScalarZero(ZemVariable* dst, int type) { ZEM_StoreScalar(dst, type, nullptr); }

void ZEM_StrStore(ZemStringDesc* s, const char* text) {
  if (!s) {
    misuse("ZEM_StrStore into a null descriptor");
    return;
  }
  store_text(s, text ? text : "", text ? std::strlen(text) : 0);
}

void ZEM_StrEnsureLength(ZemStringDesc* s, int n) {
  if (!s) {
    misuse("ZEM_StrEnsureLength of a null descriptor");
    return;
  }
  if (n < 0) n = 0;
  size_t need = static_cast<size_t>(n) + 1;
  size_t old_len = (s->s && s->slen > 0) ? static_cast<size_t>(s->slen) : 0;
  // The block can be reused when it has room for n characters and the NUL. Example: a text of 10
  // has a block of 11; cut to 4 it keeps the block, and grown to 8 it needs 9, so bytes 4 to 8 are
  // zeroed and the characters cut off earlier do not come back.
  if (s->s && owns(s->s) && block_size(s->s) >= need) {
    if (old_len < static_cast<size_t>(n)) std::memset(s->s + old_len, 0, need - old_len);
    s->s[n] = '\0';
  } else if (n > 0) {
    // A block that is too small, or text the host does not own, is replaced. The old characters
    // are copied before free_text, which also resets the length; hence slen is set at the end.
    auto* p = static_cast<char*>(alloc(need, Kind::Text));
    if (!p) host_message(M_NOMEMORY, ZEM_MSG_STOP, "string");
    if (s->s) std::memcpy(p, s->s, std::min(old_len, static_cast<size_t>(n)));
    free_text(s);
    s->s = p;
  }
  s->slen = n;
}

}  // extern "C"
