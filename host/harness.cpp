// The harness over the host stand-in: module loading, routine calls by name,
// value snapshots and the end-of-command cleanup a host performs.
#include <dlfcn.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "host_internal.h"

namespace zemhost {
namespace {

using namespace detail;

// Deepest nesting of hashes a snapshot follows (guards against cycles).
constexpr int kMaxSnapshotDepth = 64;

// Copies the value's native bytes unchanged. fill() later compares the byte count with
// type_size(type), so n has to be the exact size of that type.
Value scalar_raw(uint8_t type, const void* p, size_t n) {
  Value v;
  v.kind = Value::Kind::Scalar;
  v.type = type;
  v.bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  return v;
}

// Takes the length from the descriptor, not from a terminator, so embedded zero bytes survive. A
// null pointer or a length of zero or less gives an empty string.
std::string desc_text(const ZemStringDesc* s) {
  return s->s && s->slen > 0 ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
}

// Declared early because hashes recurse: snapshot_hash calls this for keys and values, and this
// calls snapshot_hash.
Value snapshot_depth(const ZemVariable* v, int depth);

// The value of `count` elements of a simple type at p (a scalar when dims is empty).
Value elements_of(int type, const char* p, int64_t count, const std::vector<int64_t>& dims) {
  Value out;
  out.kind = dims.empty() ? Value::Kind::Scalar : Value::Kind::Array;
  out.type = static_cast<uint8_t>(type);
  out.dims = dims;
  if (type == ZEM_TYP_TEXT) {
    // Text goes into strings and leaves bytes empty. Accessors and fill() rely on that split to
    // tell which container holds the data.
    for (int64_t i = 0; i < count; ++i) out.strings.push_back(desc_text(reinterpret_cast<const ZemStringDesc*>(p) + i));
  } else {
    out.bytes.assign(p, p + count * static_cast<int64_t>(type_size(type)));
  }
  return out;
}

// Copies the tag layout once from the structure definition, then reads each element tag by tag.
// With a structure size of 24 and a tag offset of 8, that tag in element 2 is read at 2 * 24 + 8 =
// 56 bytes into the data.
Value snapshot_struct(const ZemVariable* v) {
  Value out;
  out.kind = Value::Kind::Struct;
  out.type = ZEM_TYP_STRUCT;
  out.flags = v->flags;
  ArrayBlock* b = block_of(v->value.arr);
  // Without a block or a definition the result is still a Struct, but with no dimensions, tags or
  // elements.
  if (!b || !b->sdef) return out;
  const ZemArrayDesc& d = b->desc;
  out.dims.assign(d.dim, d.dim + d.n_dim);
  for (const auto& t : b->sdef->tags) {
    out.tag_names.push_back(t.name);
    out.tag_offsets.push_back(t.offset);
  }
  for (int64_t e = 0; e < d.n_elts; ++e) {
    std::vector<Value> tags;
    for (const auto& t : b->sdef->tags)
      tags.push_back(elements_of(t.type, d.data + e * b->sdef->size + t.offset, t.count, t.dims));
    out.elements.push_back(std::move(tags));
  }
  return out;
}

Value snapshot_hash(const ZemVariable* v, int depth) {
  Value out;
  out.kind = Value::Kind::Hash;
  out.type = ZEM_TYP_OBJREF;
  out.flags = v->flags;
  const HashObject* h = find_object(v->value.hvid);
  // An identifier that finds no object yields an empty hash, not an error.
  if (!h) return out;
  out.fold_case = h->fold_case;
  // The top-level call has depth 0, so hashes at depths 0 to 63 are expanded. One at depth 64
  // keeps its flags and fold_case but shows no items, which is how a hash that contains itself
  // terminates.
  if (depth >= kMaxSnapshotDepth) return out;
  for (const auto& [k, val] : h->items) out.items.emplace_back(snapshot_depth(k, depth + 1), snapshot_depth(val, depth + 1));
  return out;
}

Value snapshot_depth(const ZemVariable* v, int depth) {
  // A null pointer and an undefined variable both become an Undefined value; only the latter has
  // flags to carry over.
  if (!v || v->type == ZEM_TYP_NONE) {
    Value u;
    if (v) u.flags = v->flags;
    return u;
  }
  // Structures are picked out before the array flag is looked at, because their elements can only
  // be read through the tag definition.
  if (v->type == ZEM_TYP_STRUCT) return snapshot_struct(v);
  // Only a scalar reference is followed. An array of references falls through to elements_of,
  // which copies its elements as plain bytes.
  if (v->type == ZEM_TYP_OBJREF && !(v->flags & ZEM_V_ARR)) return snapshot_hash(v, depth);
  Value out;
  if (v->flags & ZEM_V_ARR) {
    const ZemArrayDesc* d = v->value.arr;
    out = elements_of(v->type, d->data, d->n_elts, std::vector<int64_t>(d->dim, d->dim + d->n_dim));
  } else {
    // A scalar lives inside the variable itself, so the value field is read as storage for one
    // element; the empty dims make the result a Scalar.
    out = elements_of(v->type, reinterpret_cast<const char*>(&v->value), 1, {});
  }
  out.flags = v->flags;
  return out;
}

// Fills an (undefined) variable from a value description.
void fill(ZemVariable* dst, const Value& v) {
  switch (v.kind) {
    case Value::Kind::Undefined: return;
    case Value::Kind::Scalar:
      dst->type = v.type;
      if (v.type == ZEM_TYP_TEXT) {
        dst->flags |= ZEM_V_DYNAMIC;
        // at(0) throws std::out_of_range for a text scalar that carries no string.
        const std::string& s = v.strings.at(0);
        store_text(&dst->value.str, s.data(), s.size());
      } else {
        // The exact size check keeps the copy below from overrunning the value field or leaving
        // part of it unset.
        if (v.bytes.size() != type_size(v.type)) throw std::invalid_argument("scalar of the wrong size");
        std::memcpy(&dst->value, v.bytes.data(), v.bytes.size());
      }
      return;
    case Value::Kind::Array: {
      if (!simple_type(v.type)) throw std::invalid_argument("array of a type that is not simple");
      ZemArrayDesc* d = make_array(v.type, static_cast<int>(v.dims.size()), v.dims.data(), nullptr);
      if (!d) throw std::invalid_argument("array that cannot be made");
      dst->type = v.type;
      dst->flags |= ZEM_V_ARR;
      dst->value.arr = d;
      if (v.type == ZEM_TYP_TEXT) {
        dst->flags |= ZEM_V_DYNAMIC;
        // The element count follows from the dimensions: dims {2, 3} need exactly 6 strings. The
        // check also keeps the loop below inside the array's descriptors.
        if (v.strings.size() != static_cast<size_t>(d->n_elts)) throw std::invalid_argument("string count");
        auto* s = reinterpret_cast<ZemStringDesc*>(d->data);
        for (size_t i = 0; i < v.strings.size(); ++i) store_text(&s[i], v.strings[i].data(), v.strings[i].size());
      } else {
        // arr_len is the data size in bytes, so a 2 by 3 array of 4-byte elements needs 24 bytes
        // here.
        if (v.bytes.size() != static_cast<size_t>(d->arr_len)) throw std::invalid_argument("array byte count");
        std::memcpy(d->data, v.bytes.data(), v.bytes.size());
      }
      return;
    }
    // Snapshots can produce these kinds, but they cannot be passed back in through Variable::set
    // or as an argument expression.
    case Value::Kind::Struct:
    case Value::Kind::Hash: throw std::invalid_argument("structures and hashes are results only");
  }
}

// Modules stay loaded for the process: their routines stay registered.
std::vector<void*>& loaded_modules() {
  static std::vector<void*> v;
  return v;
}

}  // namespace

// ---- Value ----
Value Value::u8(uint8_t v) { return scalar_raw(ZEM_TYP_UINT8, &v, sizeof v); }
Value Value::i16(int16_t v) { return scalar_raw(ZEM_TYP_INT, &v, sizeof v); }
Value Value::i32(int32_t v) { return scalar_raw(ZEM_TYP_INT32, &v, sizeof v); }
Value Value::u16(uint16_t v) { return scalar_raw(ZEM_TYP_UINT16, &v, sizeof v); }
Value Value::u32(uint32_t v) { return scalar_raw(ZEM_TYP_UINT32, &v, sizeof v); }
Value Value::i64(int64_t v) { return scalar_raw(ZEM_TYP_INT64, &v, sizeof v); }
Value Value::f32(float v) { return scalar_raw(ZEM_TYP_FLOAT32, &v, sizeof v); }
Value Value::f64(double v) { return scalar_raw(ZEM_TYP_FLOAT64, &v, sizeof v); }
Value Value::cplx(double re, double im) {
  ZemDComplex c{re, im};
  return scalar_raw(ZEM_TYP_CPLX_FLOAT64, &c, sizeof c);
}
Value Value::str(const std::string& s) {
  Value v;
  v.kind = Kind::Scalar;
  v.type = ZEM_TYP_TEXT;
  v.strings.push_back(s);
  return v;
}
// Nothing is checked here. A mismatch between type, dims and bytes only surfaces when fill() turns
// the value into a variable.
Value Value::array_raw(uint8_t type, std::vector<int64_t> dims, std::vector<uint8_t> bytes) {
  Value v;
  v.kind = Kind::Array;
  v.type = type;
  v.dims = std::move(dims);
  v.bytes = std::move(bytes);
  return v;
}
Value Value::strings_array(std::vector<int64_t> dims, std::vector<std::string> s) {
  Value v = array_raw(ZEM_TYP_TEXT, std::move(dims), {});
  v.strings = std::move(s);
  return v;
}

size_t Value::count() const {
  switch (kind) {
    case Kind::Undefined: return 0;
    case Kind::Scalar: return 1;
    case Kind::Struct: return elements.size();
    case Kind::Hash: return items.size();
    case Kind::Array: break;
  }
  // The count is the product of the dimensions, so dims {2, 3, 4} give 24 and a zero dimension
  // gives 0.
  size_t n = 1;
  for (int64_t d : dims) n *= static_cast<size_t>(d);
  return n;
}

int64_t Value::as_int(size_t i) const {
  // The whole element must fit in bytes. With 8 bytes of a 4-byte type, index 1 needs 8 and
  // passes, while index 2 needs 12 and throws. Text, structures and hashes are refused by their
  // type.
  if (type == ZEM_TYP_TEXT || !simple_type(type) || (i + 1) * type_size(type) > bytes.size())
    throw std::out_of_range("no numeric element " + std::to_string(i));
  return element_int(type, bytes.data() + i * type_size(type));
}

double Value::as_double(size_t i) const {
  if (type == ZEM_TYP_TEXT || !simple_type(type) || (i + 1) * type_size(type) > bytes.size())
    throw std::out_of_range("no numeric element " + std::to_string(i));
  return element_double(type, bytes.data() + i * type_size(type));
}

std::pair<double, double> Value::as_cplx(size_t i) const {
  // Any other numeric type is widened to a complex number with a zero imaginary part, under the
  // bounds check of as_double.
  if (type != ZEM_TYP_CPLX_FLOAT64) return {as_double(i), 0.0};
  if ((i + 1) * sizeof(ZemDComplex) > bytes.size()) throw std::out_of_range("no complex element");
  ZemDComplex c;
  std::memcpy(&c, bytes.data() + i * sizeof c, sizeof c);
  return {c.r, c.i};
}

const std::string& Value::str_at(size_t i) const { return strings.at(i); }

// Finds the tag's position by exact, case-sensitive name and uses it as the index within the
// element. An element index that is too large throws std::out_of_range, as an unknown tag does.
const Value& Value::tag(const std::string& name, size_t elt) const {
  for (size_t t = 0; t < tag_names.size(); ++t)
    if (tag_names[t] == name) return elements.at(elt).at(t);
  throw std::out_of_range("no tag " + name);
}

bool Value::has_tag(const std::string& name) const {
  return std::find(tag_names.begin(), tag_names.end(), name) != tag_names.end();
}

// Looks only at text keys and compares them exactly, even when fold_case is set on the hash.
const Value& Value::at(const std::string& key) const {
  for (const auto& [k, v] : items)
    if (k.type == ZEM_TYP_TEXT && k.strings.at(0) == key) return v;
  throw std::out_of_range("no key " + key);
}

// Keys are compared after as_int, so the stored integer width does not matter: a 16-bit 5 and a
// 64-bit 5 both match 5. Text keys are skipped first because as_int would throw on them.
const Value& Value::at_int(int64_t key) const {
  for (const auto& [k, v] : items)
    if (k.type != ZEM_TYP_TEXT && k.kind == Kind::Scalar && k.as_int() == key) return v;
  throw std::out_of_range("no key " + std::to_string(key));
}

bool Value::has_key(const std::string& key) const {
  for (const auto& [k, v] : items)
    if (k.type == ZEM_TYP_TEXT && k.strings.at(0) == key) return true;
  return false;
}

// Keeps the order of items. Numeric keys are written in decimal, so an integer key 5 and a text
// key "5" look the same in this list.
std::vector<std::string> Value::keys() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : items) out.push_back(k.type == ZEM_TYP_TEXT ? k.strings.at(0) : std::to_string(k.as_int()));
  return out;
}

Value snapshot(const ZemVariable* v) { return snapshot_depth(v, 0); }

// ---- TwinBlocks ----
namespace {

// Maps `size` bytes exactly at `at`, or returns null.
void* map_at(void* at, size_t size) {
  // Without MAP_FIXED the address is only a hint, so an existing mapping is never replaced. The
  // kernel may choose another place instead, which is why the result is compared with the request
  // below.
  void* p = mmap(at, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (p != at) {
    munmap(p, size);
    return nullptr;
  }
  return p;
}

}  // namespace

// Finds two blocks whose addresses differ by exactly 2^32 and so share their low 32 bits, for
// example 0x200000000000 and 0x200100000000. If no candidate works, the loop ends without setting
// either pointer.
TwinBlocks::TwinBlocks(size_t size) : size_(size) {
  const uintptr_t apart = uintptr_t{1} << 32;
  // Candidate bases far from the usual heap and library mappings.
  for (uintptr_t base = uintptr_t{0x200000000000}; base < uintptr_t{0x300000000000}; base += apart * 4) {
    void* a = map_at(reinterpret_cast<void*>(base), size);
    if (!a) continue;
    void* b = map_at(reinterpret_cast<void*>(base + apart), size);
    if (b) {
      // Both pointers are set together, only after both mappings succeeded; a first block without
      // its twin is unmapped before the next base is tried.
      first_ = a;
      second_ = b;
      return;
    }
    munmap(a, size);
  }
}

TwinBlocks::~TwinBlocks() {
  if (first_) munmap(first_, size_);
  if (second_) munmap(second_, size_);
}

// ---- Variable ----
Variable::Variable(const std::string& name) : name_(name), var_(new_variable(0)) { set_name(var_, name); }

Variable::~Variable() { free_variable(var_); }

// Builds the value in a temporary first, so if fill() throws, the variable keeps its old contents.
void Variable::set(const Value& v) {
  ZemVariable tmp{};
  fill(&tmp, v);
  move_value(&tmp, var_);
}

Value Variable::get() const { return snapshot(var_); }

Arg Arg::expr(const Value& v, uint8_t flags, const std::string& name) {
  Arg a(v);
  a.flags = flags;
  a.name = name;
  return a;
}

// ---- CallResult ----
std::vector<int> CallResult::numbers() const {
  std::vector<int> out;
  for (const auto& m : messages) out.push_back(m.number);
  return out;
}

// ---- Harness ----
struct Harness::Impl {
  // Held by pointer, so references handed out by var() stay valid while more variables are added.
  std::map<std::string, std::unique_ptr<Variable>> vars;
  void* module = nullptr;
  size_t message_mark = 0;
  size_t misuse_mark = 0;
  std::vector<ZemVariable*> expressions;  // argument expressions of the current call

  // A named variable is passed as itself, so the routine's changes to it are visible afterwards.
  // Any other argument gets a fresh variable that lasts until end().
  ZemVariable* argument(const Arg& a) {
    if (a.variable) return a.variable->raw();
    ZemVariable* v = new_variable(a.flags);
    // Recorded before fill(), which can throw, so that end() still finds and frees the variable.
    expressions.push_back(v);
    fill(v, a.value);
    if (!a.name.empty()) set_name(v, a.name);
    return v;
  }
};

Harness::Harness() : impl_(std::make_unique<Impl>()) {}

Harness::~Harness() { clear_variables(); }

void Harness::begin(const std::string& routine) {
  // The marks are taken before the command starts, so anything logged from begin_command onwards
  // counts as part of this command.
  impl_->message_mark = message_log().size();
  impl_->misuse_mark = misuse_log().size();
  begin_command(routine);
}

CallResult Harness::end(bool stopped, std::optional<Message> stop) {
  CallResult r;
  end_command(&r.temporaries_freed, &r.parses_freed);
  // Expression variables are freed whether the command finished or stopped, so their pointers must
  // not be used after this.
  for (ZemVariable* v : impl_->expressions) free_variable(v);
  impl_->expressions.clear();
  r.stopped = stopped;
  r.stop = std::move(stop);
  auto& log = message_log();
  // The command's messages are moved out of the log: with a mark of 3 and 5 entries, the last 2 go
  // to the result and the log shrinks back to 3. The min() guards against a log that became
  // shorter than the mark during the command.
  r.messages.assign(log.begin() + static_cast<std::ptrdiff_t>(std::min(impl_->message_mark, log.size())), log.end());
  log.resize(std::min(impl_->message_mark, log.size()));
  auto& mis = misuse_log();
  // Unlike messages, misuse entries are copied and stay in the log, so the log keeps growing
  // across commands and the mark separates them.
  if (impl_->misuse_mark < mis.size())
    r.misuse.assign(mis.begin() + static_cast<std::ptrdiff_t>(impl_->misuse_mark), mis.end());
  return r;
}

LoadResult Harness::load(const std::string& path) {
  LoadResult lr;
  // RTLD_NOW makes an unresolved function fail here instead of in the middle of a later call.
  // RTLD_LOCAL keeps the module's symbols out of the global scope, so they are looked up through
  // its handle.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    lr.error = e ? e : "dlopen failed";
    return lr;
  }
  loaded_modules().push_back(h);
  // Set before the entry point is checked, so symbol() works on a module without ZEM_Load. A later
  // load replaces the handle used for lookups.
  impl_->module = h;
  auto entry = reinterpret_cast<int (*)(void)>(dlsym(h, "ZEM_Load"));
  if (!entry) {
    lr.error = "the module has no ZEM_Load";
    return lr;
  }
  lr.opened = true;
  // Stays 0 if the entry point stops the command before it returns.
  int result = 0;
  lr.command = run("ZEM_Load", [&] { result = entry(); });
  lr.entry_result = result;
  return lr;
}

void* Harness::symbol(const std::string& name) const {
  return impl_->module ? dlsym(impl_->module, name.c_str()) : nullptr;
}

// Creates the variable on first use and returns the same one afterwards. The reference is valid
// until clear_variables() or the harness's destruction.
Variable& Harness::var(const std::string& name) {
  auto& slot = impl_->vars[name];
  if (!slot) slot = std::make_unique<Variable>(name);
  return *slot;
}

void Harness::clear_variables() { impl_->vars.clear(); }

bool Harness::has_routine(const std::string& name) const { return find_routine(name) != nullptr; }

// is_function is optional and is written only when the routine exists.
std::optional<ZemRoutineDef> Harness::routine(const std::string& name, bool* is_function) const {
  const Routine* r = find_routine(name);
  if (!r) return std::nullopt;
  if (is_function) *is_function = r->is_function;
  return r->def;
}

namespace {

// Takes over the value a function returned: its snapshot, then its release.
void take_result(ZemVariable* res, bool* has_result, Value* result) {
  if (!res) {
    misuse("a function returned no value");
    return;
  }
  *has_result = true;
  *result = snapshot(res);
  // The snapshot above must come first, since freeing ends the variable's life. Anything other
  // than a live temporary is reported and not freed here, because it may still belong to someone
  // else.
  if (is_live_temp(res))
    free_variable(res);
  else
    misuse("a function returned a variable that is not a live temporary");
}

// Calls the routine; an exception other than the host's stop is misuse and ends
// the command.
template <typename F>
void guarded(F&& f) {
  try {
    f();
  } catch (const CommandStop&) {
    // The host's own stop passes through unchanged, while the handlers below log misuse and then
    // throw the same type. Code outside therefore sees one kind of early end.
    throw;
  } catch (const std::exception& e) {
    misuse(std::string("an exception escaped the module: ") + e.what());
    throw CommandStop{};
  } catch (...) {
    misuse("an exception escaped the module");
    throw CommandStop{};
  }
}

}  // namespace

CallResult Harness::call(const std::string& routine, const std::vector<Arg>& args,
                         const std::vector<Keyword>& keywords) {
  // Routines are looked up by their upper-case name, so callers may use any case.
  std::string name = upper(routine);
  // Declared outside the lambda so they outlive the command; has_result stays false for a
  // procedure or a call that stops early.
  bool has_result = false;
  Value result;
  CallResult r = run(name, [&] {
    const Routine* rt = find_routine(name);
    // The lines below use rt unchecked, so they depend on a ZEM_MSG_STOP message not returning.
    if (!rt) host_message(M_UNKNOWN_ROUTINE, ZEM_MSG_STOP, name.c_str());
    int n = static_cast<int>(args.size());
    // Only positional arguments count towards the limits; keywords are checked separately.
    if (n < rt->def.arg_min || n > rt->def.arg_max)
      host_message(M_ARGCOUNT, ZEM_MSG_STOP, n, static_cast<int>(rt->def.arg_min), static_cast<int>(rt->def.arg_max));
    if (!keywords.empty() && !(rt->def.flags & ZEM_RTN_KEYWORDS)) host_message(M_NOKEYWORDS, ZEM_MSG_STOP);
    std::vector<ZemVariable*> argv;
    std::string argk;
    // Names are stored back to back, each ended by a zero byte, in the order of argv. Positional
    // arguments come first with empty names, so two of them and a keyword K give the bytes 0, 0,
    // 'K', 0.
    for (const Arg& a : args) {
      argv.push_back(impl_->argument(a));
      argk.push_back('\0');
    }
    for (const Keyword& k : keywords) {
      argv.push_back(impl_->argument(k.arg));
      argk += k.name;
      argk.push_back('\0');
    }
    // The block is null when there are no keywords. argk is not changed after this, so the pointer
    // holds for the call.
    const char* block = keywords.empty() ? nullptr : argk.c_str();
    int argc = static_cast<int>(argv.size());
    if (rt->is_function) {
      ZemVariable* res = nullptr;
      guarded([&] { res = reinterpret_cast<ZemFunctionPtr>(rt->def.funct_addr)(argc, argv.data(), block); });
      take_result(res, &has_result, &result);
    } else {
      guarded([&] { reinterpret_cast<ZemProcedurePtr>(rt->def.funct_addr)(argc, argv.data(), block); });
    }
  });
  r.has_result = has_result;
  r.result = std::move(result);
  return r;
}

// Calls an exported function directly, bypassing the routine table: the name must match the symbol
// exactly, the argument count is not checked, and there are no keywords. Arguments and the
// returned value are handled as in call().
CallResult Harness::call_export(const std::string& sym, const std::vector<Arg>& args) {
  bool has_result = false;
  Value result;
  CallResult r = run(sym, [&] {
    using Export = ZemVariable* (*)(int, ZemVariable**);
    auto f = reinterpret_cast<Export>(symbol(sym));
    if (!f) host_message(M_UNKNOWN_ROUTINE, ZEM_MSG_STOP, sym.c_str());
    std::vector<ZemVariable*> argv;
    for (const Arg& a : args) argv.push_back(impl_->argument(a));
    ZemVariable* res = nullptr;
    guarded([&] { res = f(static_cast<int>(argv.size()), argv.data()); });
    take_result(res, &has_result, &result);
  });
  r.has_result = has_result;
  r.result = std::move(result);
  return r;
}

}  // namespace zemhost
