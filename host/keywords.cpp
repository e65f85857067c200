// Keyword processing of the host stand-in, driven by a module's ZemKeywordDef table.
//
// The keyword block names one argument per argv slot: NUL-terminated names packed
// one after another, "" for a positional slot. Names match case-insensitively, a
// unique prefix standing for the whole name. A parse in which a keyword was given
// stays pending until ZEM_KWFree (the most recent pending parse is released first,
// so nested parses pair up); the host releases whatever a command left pending.
#include <cctype>
#include <cstring>
#include <new>

#include "host_internal.h"

namespace zemhost::detail {
namespace {

// What a parse made that lives until ZEM_KWFree.
struct Parse {
  std::vector<ZemVariable*> temps;  // conversions of array keywords
};

std::vector<Parse*>& pending() {
  static std::vector<Parse*> v;
  return v;
}

void free_parse(Parse* p) {
  for (ZemVariable* t : p->temps) free_variable(t);
  untrack(p);
  delete p;
}

enum class KwKind { Plain, Zero, Switch, Out, In, Array };

// Switch values are the low bits of a switch's flags.
constexpr uint16_t kSwitchBit = 0x8000;
constexpr uint16_t kSwitchValueMask = 0x3FFF;
constexpr uint16_t kVariableBits = 0x7000;
constexpr uint16_t kInputBits = 0x7000;
constexpr uint16_t kOutputBits = 0x6000;

KwKind kind_of(uint16_t f) {
  if (f & kSwitchBit) return KwKind::Switch;
  if ((f & kVariableBits) == kInputBits) return KwKind::In;
  if ((f & kVariableBits) == kOutputBits) return KwKind::Out;
  if (f & ZEM_KW_ARRAY) return KwKind::Array;
  if (f & ZEM_KW_ZERO) return KwKind::Zero;
  return KwKind::Plain;
}

// Bytes of a value slot of the keyword's type (int32 when the type names none).
size_t slot_size(const ZemKeywordDef* k) {
  size_t n = simple_type(k->type) && k->type != ZEM_TYP_TEXT ? type_size(k->type) : 0;
  return n ? n : sizeof(int32_t);
}
int slot_type(const ZemKeywordDef* k) {
  return simple_type(k->type) && k->type != ZEM_TYP_TEXT ? k->type : ZEM_TYP_INT32;
}

bool iequal_prefix(const char* given, const char* name, bool whole) {
  size_t i = 0;
  for (; given[i]; ++i) {
    if (!name[i]) return false;
    if (std::toupper(static_cast<unsigned char>(given[i])) != std::toupper(static_cast<unsigned char>(name[i])))
      return false;
  }
  return !whole || name[i] == '\0';
}

// The entry a given name selects; stops for an unknown or ambiguous name.
size_t match(const std::vector<ZemKeywordDef*>& entries, const char* given) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (iequal_prefix(given, entries[i]->keyword, true)) return i;
  size_t found = entries.size(), hits = 0;
  for (size_t i = 0; i < entries.size(); ++i)
    if (iequal_prefix(given, entries[i]->keyword, false)) {
      found = i;
      ++hits;
    }
  if (hits == 0) host_message(M_KW_UNKNOWN, ZEM_MSG_STOP, given);
  if (hits > 1) host_message(M_KW_AMBIGUOUS, ZEM_MSG_STOP, given);
  return found;
}

void reset(ZemKeywordDef* k) {
  if (k->specified) *k->specified = 0;
  if (!k->value) return;
  switch (kind_of(k->flags)) {
    case KwKind::Switch:
    case KwKind::Zero: std::memset(k->value, 0, slot_size(k)); break;
    case KwKind::Out:
    case KwKind::In: *static_cast<ZemVariable**>(k->value) = nullptr; break;
    case KwKind::Array: static_cast<ZemKeywordArrayDesc*>(k->value)->count = 0; break;
    case KwKind::Plain: break;
  }
}

// Writes the scalar value of v into a value slot of the keyword's type.
void store_slot(ZemKeywordDef* k, ZemVariable* v) {
  ZemVariable* c = convert(v, slot_type(k));
  if (c->flags & ZEM_V_ARR) {
    if (c != v) free_variable(c);
    host_message(M_NOTSCALAR, ZEM_MSG_STOP, ZEM_VarName(v));
  }
  std::memcpy(k->value, &c->value, slot_size(k));
  if (c != v) free_variable(c);
}

// Applies one given keyword; returns whether it counts as given.
bool apply(ZemKeywordDef* k, ZemVariable* v, Parse* parse) {
  if (!v) {
    misuse(std::string("keyword ") + k->keyword + " given a null variable");
    return false;
  }
  KwKind kind = kind_of(k->flags);
  if (!k->value && kind != KwKind::Switch) {
    misuse(std::string("keyword ") + k->keyword + " has no value slot");
    return true;
  }
  switch (kind) {
    case KwKind::Switch: {
      if (ZEM_DoubleScalar(v) == 0.0) return false;  // given as 0: not set
      if (k->value) {
        int64_t on = k->flags & kSwitchValueMask;
        ZemVariable holder{};
        holder.type = ZEM_TYP_INT64;
        holder.value.l64 = on;
        store_slot(k, &holder);
      }
      return true;
    }
    case KwKind::Plain:
    case KwKind::Zero:
      if (k->type == ZEM_TYP_NONE) {  // a by-reference slot
        *static_cast<ZemVariable**>(k->value) = v;
      } else {
        ZEM_VarEnsureSimple(v);
        store_slot(k, v);
      }
      return true;
    case KwKind::Out:
    case KwKind::In: *static_cast<ZemVariable**>(k->value) = v; return true;
    case KwKind::Array: {
      auto* a = static_cast<ZemKeywordArrayDesc*>(k->value);
      if (!a->data || a->capacity < 0) {
        misuse(std::string("array keyword ") + k->keyword + " without a buffer");
        return true;
      }
      ZEM_VarEnsureSimple(v);
      ZemVariable* c = convert(v, slot_type(k));
      if (c != v) parse->temps.push_back(c), untrack_temp(c);
      int64_t n = element_count(c);
      if (n > a->capacity) host_message(M_KW_TOOMANY, ZEM_MSG_STOP, k->keyword, static_cast<long>(a->capacity));
      const char* src = (c->flags & ZEM_V_ARR) ? c->value.arr->data : reinterpret_cast<const char*>(&c->value);
      std::memcpy(a->data, src, static_cast<size_t>(n) * slot_size(k));
      a->count = n;
      return true;
    }
  }
  return true;
}

}  // namespace

size_t pending_parse_count() { return pending().size(); }

void free_all_parses() {
  while (!pending().empty()) {
    Parse* p = pending().back();
    pending().pop_back();
    free_parse(p);
  }
}

}  // namespace zemhost::detail

using namespace zemhost::detail;

extern "C" {

int ZEM_KWProcessByAddr(int argc, ZemVariable* argv[], const char* argk, ZemKeywordDef* kw_list,
                        ZemVariable* plain_args[], int mask, int* free_required) {
  if (free_required) *free_required = 0;
  if (argc < 0 || (argc > 0 && !argv)) {
    misuse("ZEM_KWProcessByAddr with a bad argument list");
    return 0;
  }
  std::vector<ZemKeywordDef*> entries;
  if (kw_list)
    for (ZemKeywordDef* k = kw_list; k->keyword; ++k)
      if (*k->keyword && (k->mask & mask)) entries.push_back(k);
  for (ZemKeywordDef* k : entries) reset(k);

  std::vector<bool> given(entries.size(), false);
  Parse* parse = nullptr;
  const char* name = argk;
  int plain = 0;
  for (int i = 0; i < argc; ++i) {
    const char* kw = name ? name : "";
    if (name) name += std::strlen(name) + 1;
    if (!*kw) {
      if (plain_args) plain_args[plain] = argv[i];
      ++plain;
      continue;
    }
    size_t e = match(entries, kw);
    if (given[e]) host_message(M_KW_DUPLICATE, ZEM_MSG_STOP, entries[e]->keyword);
    if (!parse) {
      // Pending from now on, so a stop later in this parse still releases it.
      parse = new Parse;
      track(parse, sizeof(Parse), Kind::Parse);
      pending().push_back(parse);
      if (free_required) *free_required = 1;
    }
    if (apply(entries[e], argv[i], parse)) {
      given[e] = true;
      if (entries[e]->specified) *entries[e]->specified = 1;
    }
  }
  return plain;
}

void ZEM_KWFree(void) {
  if (pending().empty()) {
    misuse("ZEM_KWFree without a pending keyword parse");
    return;
  }
  Parse* p = pending().back();
  pending().pop_back();
  free_parse(p);
}

}  // extern "C"
