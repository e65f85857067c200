// zem_harness.h - drives a ZEM module through the host stand-in: loads the module's
// shared object and calls its entry point, calls registered routines by name with
// positional arguments and keywords, and hands back the result, the messages raised
// and whether the command was ended, freeing what the command left behind as a
// host does.
#ifndef ZEM_HARNESS_H
#define ZEM_HARNESS_H

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zem.h"
#include "zem_test.h"

namespace zemhost {

// One message the host was asked to show.
struct Message {
  std::string block;   // message block name ("ZEM_MBLK_HOST" for the host's own)
  std::string name;    // message name
  int number = 0;      // N of the message within its block
  int action = 0;      // the action passed
  std::string text;    // the formatted text, "%N" expanded
};

// What a message with a stopping action throws to end the command. Only the
// harness catches it; a module lets it pass so that its destructors run.
struct CommandStop {
  Message message;  // the message that ended the command
};

struct HashItem;

// A snapshot (or a description to build) of a ZEM value: scalars, strings, arrays,
// structures and ordered hashes, copied out of host memory.
struct Value {
  enum class Kind { Undefined, Scalar, Array, Struct, Hash };
  Kind kind = Kind::Undefined;
  uint8_t type = ZEM_TYP_NONE;         // host type code
  uint8_t flags = 0;                   // the variable's flags (snapshots only)
  std::vector<int64_t> dims;           // arrays and structure arrays
  std::vector<uint8_t> bytes;          // numeric elements, raw
  std::vector<std::string> strings;    // string elements
  // Structures: tag names and, per element, the tag values.
  std::vector<std::string> tag_names;
  std::vector<int64_t> tag_offsets;
  std::vector<std::vector<Value>> elements;
  // Ordered hashes: key and value pairs in insertion order.
  std::vector<HashItem> items;
  bool fold_case = false;

  // Builders.
  static Value u8(uint8_t v);
  static Value i16(int16_t v);
  static Value i32(int32_t v);
  static Value u16(uint16_t v);
  static Value u32(uint32_t v);
  static Value i64(int64_t v);
  static Value f32(float v);
  static Value f64(double v);
  static Value cplx(double re, double im);
  static Value str(const std::string& s);
  // A numeric array from raw little-endian element bytes.
  static Value array_raw(uint8_t type, std::vector<int64_t> dims, std::vector<uint8_t> bytes);
  template <typename T>
  static Value array(uint8_t type, std::vector<int64_t> dims, const std::vector<T>& v);
  static Value strings_array(std::vector<int64_t> dims, std::vector<std::string> s);

  // Readers.
  bool is_array() const { return kind == Kind::Array; }
  size_t count() const;                       // elements (1 for a scalar)
  int64_t as_int(size_t i = 0) const;         // integer types (float types truncated)
  double as_double(size_t i = 0) const;       // any numeric type (complex: real part)
  std::pair<double, double> as_cplx(size_t i = 0) const;
  const std::string& str_at(size_t i = 0) const;
  // Structure tag of element `elt`; throws std::out_of_range when missing.
  const Value& tag(const std::string& name, size_t elt = 0) const;
  bool has_tag(const std::string& name) const;
  // Hash value under a string key or an integer key; throws std::out_of_range.
  const Value& at(const std::string& key) const;
  const Value& at_int(int64_t key) const;
  bool has_key(const std::string& key) const;
  std::vector<std::string> keys() const;      // string keys (integer keys as decimal text)
};

// One key and value of an ordered hash. A struct of its own rather than a pair,
// so that the element type is complete wherever the list is used.
struct HashItem {
  Value first;
  Value second;
  HashItem(Value k, Value v) : first(std::move(k)), second(std::move(v)) {}
};

template <typename T>
Value Value::array(uint8_t type, std::vector<int64_t> dims, const std::vector<T>& v) {
  std::vector<uint8_t> b(v.size() * sizeof(T));
  if (!b.empty()) std::memcpy(b.data(), v.data(), b.size());
  return array_raw(type, std::move(dims), std::move(b));
}

// A variable of the calling level: it has a name, can receive values and lives
// until the harness drops it.
class Variable {
 public:
  explicit Variable(const std::string& name);
  ~Variable();
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;
  ZemVariable* raw() { return var_; }
  const std::string& name() const { return name_; }
  void set(const Value& v);   // replaces the value
  Value get() const;          // snapshot
 private:
  std::string name_;
  ZemVariable* var_;
};

// One argument: a named variable of the calling level, or an expression.
struct Arg {
  Variable* variable = nullptr;  // by reference when set
  Value value;                   // the expression's value otherwise
  uint8_t flags = ZEM_V_TEMP;    // ZEM_V_TEMP or ZEM_V_CONST for an expression
  std::string name;              // for ZEM_VarName of an expression ("" = unnamed)
  Arg(Variable& v) : variable(&v) {}                 // NOLINT: implicit by design
  Arg(const Value& v) : value(v) {}                  // NOLINT
  static Arg expr(const Value& v, uint8_t flags = ZEM_V_TEMP, const std::string& name = "");
};

// One keyword argument.
struct Keyword {
  std::string name;
  Arg arg;
  Keyword(std::string n, Arg a) : name(std::move(n)), arg(std::move(a)) {}
};

// What one command left.
struct CallResult {
  bool stopped = false;               // ended by a stopping message
  std::optional<Message> stop;        // that message
  std::vector<Message> messages;      // every message, in order (the stop last)
  bool has_result = false;            // a function returned a value
  Value result;                       // its snapshot
  size_t temporaries_freed = 0;       // live temporaries the host freed at the end
  size_t parses_freed = 0;            // keyword parses the host released at the end
  std::vector<std::string> misuse;    // misuse recorded during the command
  // The message numbers in order, for compact checks.
  std::vector<int> numbers() const;
};

// What loading a module gave.
struct LoadResult {
  bool opened = false;       // dlopen succeeded and ZEM_Load was found
  std::string error;         // dlopen's or dlsym's error otherwise
  int entry_result = 0;      // what ZEM_Load returned
  CallResult command;        // messages and stop during ZEM_Load
};

// The calling level of a ZEM session over the host stand-in.
class Harness {
 public:
  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Loads a module (kept loaded for the process) and calls ZEM_Load.
  LoadResult load(const std::string& path);
  // The address of a symbol exported by the loaded module, or null.
  void* symbol(const std::string& name) const;

  // The named variable, created undefined on first use.
  Variable& var(const std::string& name);
  // Drops every named variable (their values are released).
  void clear_variables();

  // Calls a registered routine, checking its argument counts as the host does.
  CallResult call(const std::string& routine, const std::vector<Arg>& args,
                  const std::vector<Keyword>& keywords = {});
  // Calls an exported function of the module of the form (argc, argv) -> temporary.
  CallResult call_export(const std::string& symbol, const std::vector<Arg>& args);
  // Runs `body` as one command named `routine` (for tests that call host
  // operations directly): stops are caught and leftovers freed as after a call.
  // Commands do not nest: the end of one frees every live temporary.
  template <typename F>
  CallResult run(const std::string& routine, F&& body);

  // Whether a routine is registered, and its table record.
  bool has_routine(const std::string& name) const;
  std::optional<ZemRoutineDef> routine(const std::string& name, bool* is_function = nullptr) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  void begin(const std::string& routine);
  CallResult end(bool stopped, std::optional<Message> stop);
};

// Two zeroed blocks whose addresses share their low 32 bits (4 GiB apart), to hand
// to zem_test_perm_push_address; released with the object.
class TwinBlocks {
 public:
  explicit TwinBlocks(size_t size);
  ~TwinBlocks();
  TwinBlocks(const TwinBlocks&) = delete;
  TwinBlocks& operator=(const TwinBlocks&) = delete;
  bool ok() const { return second_ != nullptr; }  // false when none could be placed
  void* first() const { return first_; }
  void* second() const { return second_; }
 private:
  size_t size_;
  void* first_ = nullptr;
  void* second_ = nullptr;
};

// Snapshot of any host variable.
Value snapshot(const ZemVariable* v);

template <typename F>
CallResult Harness::run(const std::string& routine, F&& body) {
  begin(routine);
  bool stopped = false;
  std::optional<Message> stop;
  try {
    body();
  } catch (const CommandStop& s) {
    stopped = true;
    stop = s.message;
  }
  return end(stopped, std::move(stop));
}

}  // namespace zemhost

#endif  // ZEM_HARNESS_H
