// The variables-and-attributes step of the demonstration: a short ZEM session run
// through the module's routines (loaded by the host stand-in). It makes a file with
// a zVariable and an rVariable, a global attribute with a string and a double entry
// and a variable attribute with a multi-string entry, closes it, opens it again and
// prints what CDF_VARINQ, CDF_ATTINQ and CDF_ATTGET report.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "zem_harness.h"

namespace demo {

// Runs one routine, printing its messages; false when it ended the command.
inline bool Step(zemhost::Harness &h, const std::string &routine, const std::vector<zemhost::Arg> &args,
                 const std::vector<zemhost::Keyword> &keywords, zemhost::CallResult *out = nullptr) {
  zemhost::CallResult r = h.call(routine, args, keywords);
  for (const zemhost::Message &m : r.messages) std::printf("  [%s] %s\n", routine.c_str(), m.text.c_str());
  if (out) *out = r;
  return !r.stopped;
}

// A host value as one line of text.
inline std::string Show(const zemhost::Value &v) {
  std::string s;
  const size_t n = v.count();
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ", ";
    if (v.type == ZEM_TYP_TEXT) {
      s += "'" + v.str_at(i) + "'";
    } else if (v.type == ZEM_TYP_FLOAT32 || v.type == ZEM_TYP_FLOAT64) {
      s += std::to_string(v.as_double(i));
    } else {
      s += std::to_string(v.as_int(i));
    }
  }
  return v.is_array() ? "[" + s + "]" : s;
}

inline bool RunVariablesAndAttributes(zemhost::Harness &h, const std::string &path) {
  using zemhost::Value;
  using zemhost::Keyword;
  const Value on = Value::i32(1);
  auto i32s = [](std::vector<int32_t> v) { return Value::array(ZEM_TYP_INT32, {static_cast<int64_t>(v.size())}, v); };
  std::printf("module session: creating %s.cdf\n", path.c_str());
  zemhost::CallResult r;
  if (!Step(h, "CDF_CREATE", {Value::str(path), i32s({2})}, {Keyword("CLOBBER", on)}, &r)) return false;
  Value handle = Value::i32(static_cast<int32_t>(r.result.as_int()));
  bool ok = Step(h, "CDF_VARCREATE", {handle, Value::str("Bz"), Value::strings_array({1}, {"VARY"})},
                 {Keyword("CDF_DOUBLE", on), Keyword("DIMENSIONS", i32s({3}))}) &&
            Step(h, "CDF_VARCREATE", {handle, Value::str("Counts"), i32s({1})}, {Keyword("CDF_INT4", on)}) &&
            Step(h, "CDF_ATTCREATE", {handle, Value::str("TITLE")}, {Keyword("GLOBAL_SCOPE", on)}) &&
            Step(h, "CDF_ATTPUT", {handle, Value::str("TITLE"), Value::i32(0), Value::str("Module demonstration")}, {}) &&
            Step(h, "CDF_ATTPUT", {handle, Value::str("TITLE"), Value::i32(1), Value::f64(2.5)}, {}) &&
            Step(h, "CDF_ATTCREATE", {handle, Value::str("LABELS")}, {Keyword("VARIABLE_SCOPE", on)}) &&
            Step(h, "CDF_ATTPUT", {handle, Value::str("LABELS"), Value::str("Bz"),
                                   Value::strings_array({3}, {"Bx", "By", "Bz"})}, {});
  if (!Step(h, "CDF_CLOSE", {handle}, {}) || !ok) return false;

  std::printf("module session: reopened\n");
  if (!Step(h, "CDF_OPEN", {Value::str(path)}, {}, &r)) return false;
  handle = Value::i32(static_cast<int32_t>(r.result.as_int()));
  for (const char *name : {"Bz", "Counts"}) {
    if (!Step(h, "CDF_VARINQ", {handle, Value::str(name)}, {}, &r)) break;
    const Value &s = r.result;
    // IS_ZVAR is 1 for a zVariable, 0 for an rVariable.
    const bool isZ = s.tag("IS_ZVAR").as_int() != 0;
    std::printf("  variable %s: IS_ZVAR %s (%s), %s x %s, records %s, DIMVAR %s", s.tag("NAME").str_at().c_str(),
                Show(s.tag("IS_ZVAR")).c_str(), isZ ? "a zVariable" : "an rVariable", s.tag("DATATYPE").str_at().c_str(),
                Show(s.tag("NUMELEM")).c_str(),
                s.tag("RECVAR").str_at().c_str(), Show(s.tag("DIMVAR")).c_str());
    if (s.has_tag("DIM")) std::printf(", DIM %s", Show(s.tag("DIM")).c_str());
    std::printf("\n");
  }
  zemhost::Variable &name = h.var("name"), &scope = h.var("scope"), &max = h.var("max"), &value = h.var("value"),
                    &type = h.var("type");
  struct EntryArg {
    const char *attribute;
    Value entry;
  };
  for (const EntryArg &e : {EntryArg{"TITLE", Value::i32(0)}, EntryArg{"TITLE", Value::i32(1)},
                            EntryArg{"LABELS", Value::str("Bz")}}) {
    if (!Step(h, "CDF_ATTINQ", {handle, Value::str(e.attribute), name, scope, max}, {}) ||
        !Step(h, "CDF_ATTGET", {handle, Value::str(e.attribute), e.entry, value}, {Keyword("CDF_TYPE", type)}))
      break;
    std::printf("  attribute %s (%s, last entry %s), entry %s: %s %s\n", name.get().str_at().c_str(),
                scope.get().str_at().c_str(), Show(max.get()).c_str(), Show(e.entry).c_str(),
                type.get().str_at().c_str(), Show(value.get()).c_str());
  }
  h.clear_variables();
  return Step(h, "CDF_CLOSE", {handle}, {});
}

}  // namespace demo
