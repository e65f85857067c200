// Attribute routines: create, find, rename, inquire and delete attributes, and
// write and read their entries. An entry of several strings is one character
// entry whose strings are joined by the three characters "\N "; writes join a
// string array that way and reads of variable entries split it again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "attribute_strings.h"
#include "keywords.h"
#include "routines.h"
#include "spine.h"
#include "temporary.h"
#include "type_map.h"
#include "core/status.h"

namespace zemcdf {
namespace {

// The texts of CDF_ATTINQ's scope output, by scope value.
const char *scope_text(long scope) {
  static const char *const kTexts[] = {"", "GLOBAL_SCOPE", "VARIABLE_SCOPE", "GLOBAL_SCOPE_ASSUMED",
                                       "VARIABLE_SCOPE_ASSUMED"};
  return scope >= 0 && scope <= 4 ? kTexts[scope] : "";
}

// The text stored where a CDF_ATTGET_ENTRY output has no value to give.
constexpr char kNotAvailable[] = "N/A";

// An entry argument resolved for a variable-scope attribute: a name decides
// between zEntry and rEntry, a number takes the ZVARIABLE keyword.
struct EntryRef {
  long number;
  bool z;
};
EntryRef resolve_entry(CDFid id, ZemVariable *arg) {
  int32_t isZ = -1;
  long number = get_varnum(id, arg, &isZ);
  if (isZ == -1) isZ = is_z_var;
  return {number, isZ == 1};
}

// A global entry number: a scalar that is not a string.
long global_entry_number(ZemVariable *arg) {
  if (arg->flags & ZEM_V_NOT_SCALAR) ZEM_MessageVE_NOTSCALAR(arg, ZEM_MSG_STOP);
  if (arg->type == ZEM_TYP_TEXT) ZEM_MessageVE_NOSTRING(arg, ZEM_MSG_STOP);
  return ZEM_LongScalar(arg);
}

// The scope of an attribute of the handle's file (the file and the attribute
// become current).
CDFstatus attribute_scope(CDFid id, long number, long *scope) {
  return lib(FN_SELECT, IT_CDF, id, IT_ATTR, number, FN_GET, IT_ATTR_SCOPE, scope, FN_END);
}

// The name of an attribute, "" when the library gives none.
void attribute_name(CDFid id, long number, char name[CDF_ATTR_NAME_LEN256 + 1]) {
  name[0] = '\0';
  lib(FN_SELECT, IT_CDF, id, IT_ATTR, number, FN_GET, IT_ATTR_NAME, name, FN_END);
  name[CDF_ATTR_NAME_LEN256] = '\0';
}

// Ends the command: the entry's data type is none the module reads.
[[noreturn]] void unknown_entry_type(CDFid id, long number) {
  char name[CDF_ATTR_NAME_LEN256 + 1];
  attribute_name(id, number, name);
  message(M_BADATTRID, ZEM_MSG_STOP_FILE, static_cast<const char *>(name));
  __builtin_unreachable();
}

// ---- Entry data for a write ----

// The separator between the strings of a multi-string entry.
constexpr std::string_view kSeparator = "\\N ";
// The largest element count an entry write takes.
constexpr int64_t kMaxEntryElements = INT32_MAX;

// The element count and data handed to the library for CDF_ATTPUT's value.
struct EntryData {
  long count = 0;
  const void *data = nullptr;
  std::vector<char> joined;  // a string array's strings joined, NUL after them
  std::vector<int8_t> bytes; // int16 values narrowed for a byte type
};

void entry_data(ZemVariable *v, long type, EntryData *out) {
  const bool array = (v->flags & ZEM_V_ARR) != 0;
  if (v->type == ZEM_TYP_TEXT && array) {
    const ZemArrayDesc *a = v->value.arr;
    const auto *s = reinterpret_cast<const ZemStringDesc *>(a->data);
    int64_t total = 0;
    for (int64_t i = 0; i < a->n_elts; ++i) {
      total += (s[i].slen > 0 ? s[i].slen : 0) + (i ? static_cast<int64_t>(kSeparator.size()) : 0);
      if (total > kMaxEntryElements) report_status(BAD_NUM_ELEMS);  // before any buffer
    }
    out->joined.reserve(static_cast<size_t>(total) + 1);
    for (int64_t i = 0; i < a->n_elts; ++i) {
      if (i) out->joined.insert(out->joined.end(), kSeparator.begin(), kSeparator.end());
      if (s[i].slen > 0 && s[i].s) out->joined.insert(out->joined.end(), s[i].s, s[i].s + s[i].slen);
    }
    out->joined.push_back('\0');  // an empty text is read as one NUL
    out->count = static_cast<long>(total);
    out->data = out->joined.data();
    return;
  }
  if (v->type == ZEM_TYP_TEXT) {
    // An empty string may have no text: the library reads the first byte of the
    // value even for an empty one, so it gets a NUL to read.
    const ZemStringDesc &s = v->value.str;
    const bool empty = s.slen <= 0 || !s.s;
    out->count = empty ? 0 : s.slen;
    out->data = empty ? "" : s.s;
    return;
  }
  int64_t n = 0;
  char *data = nullptr;
  ZEM_VarGetData(v, &n, &data, 1);
  out->count = array ? static_cast<long>(n) : 1;
  out->data = data;
  if (v->type == ZEM_TYP_INT && (type == CDF_INT1 || type == CDF_BYTE)) {
    // Checked to fit by the type choice; one signed byte each.
    out->bytes.resize(static_cast<size_t>(n));
    const auto *values = reinterpret_cast<const int16_t *>(data);
    for (int64_t i = 0; i < n; ++i) out->bytes[static_cast<size_t>(i)] = static_cast<int8_t>(values[i]);
    out->data = out->bytes.data();
  }
}

// ---- Entry data for a read ----

// What the library reports of an entry before its data is read.
struct EntryFacts {
  long type = 0, count = 0, strings = 1;
};

// Whether the facts describe data the module can hold: a count that fits a host
// string and, for several strings, no more strings than separators allow.
bool facts_fit(const EntryFacts &f) {
  if (f.count < 1 || f.count >= INT32_MAX) return false;
  return f.strings <= f.count / static_cast<long>(kSeparator.size()) + 1;
}

// One entry read into a host value: the result variable is made from the facts,
// the data read into a work buffer, then turned into the result.
class EntryReader {
 public:
  // `host_type` is the reading table's host type (ignored for character data).
  EntryReader(const EntryFacts &f, int host_type) : f_(f), host_(host_type) {
    if (is_text()) {
      ZEM_CDFGetTmpstr(static_cast<int>(f.count), result_.out());
    } else if (f.count == 1) {
      ZemVariable *t = ZEM_Gettmp();
      t->type = static_cast<uint8_t>(host_type);
      result_.reset(t);
    } else {
      if (!ZEM_MakeTempVector(host_type, f.count, 1, result_.out())) stop(M_MALLOC_ERROR);
    }
    long size = 0;
    lib(FN_GET, IT_LIB_DATATYPE_SIZE, f.type, &size, FN_END);
    if (size < 1) size = 1;
    // One byte more than the data: a multi-string text is terminated after it.
    const size_t bytes = static_cast<size_t>(f.count) * static_cast<size_t>(size) + 1;
    buffer_.reset(static_cast<char *>(std::calloc(bytes, 1)));
    if (!buffer_) stop(M_MALLOC_ERROR);
  }
  // Reads the entry's data (an entry of the current attribute and entry selection).
  CDFstatus read(long data_item) { return lib(FN_GET, data_item, buffer_.get(), FN_END); }
  // The value read, as a temporary for the caller to hand on.
  ZemVariable *value() {
    if (is_text()) return text_value();
    ZemVariable *r = result_.get();
    char *dest = (r->flags & ZEM_V_ARR) ? r->value.arr->data : reinterpret_cast<char *>(&r->value);
    if (f_.type == CDF_INT1 || f_.type == CDF_BYTE) {
      auto *out = reinterpret_cast<int16_t *>(dest);
      for (long i = 0; i < f_.count; ++i) out[i] = static_cast<int8_t>(buffer_.get()[i]);
    } else {
      std::memcpy(dest, buffer_.get(), static_cast<size_t>(f_.count) * host_size());
    }
    return result_.release();
  }

 private:
  struct Free {
    void operator()(char *p) const { std::free(p); }
  };
  bool is_text() const { return f_.type == CDF_CHAR || f_.type == CDF_UCHAR; }
  size_t host_size() const {
    switch (host_) {
      case ZEM_TYP_UINT8: return 1;
      case ZEM_TYP_INT:
      case ZEM_TYP_UINT16: return 2;
      case ZEM_TYP_INT32:
      case ZEM_TYP_UINT32:
      case ZEM_TYP_FLOAT32: return 4;
      case ZEM_TYP_CPLX_FLOAT64: return 16;
      default: return 8;
    }
  }
  ZemVariable *text_value() {
    char *text = buffer_.get();
    text[f_.count] = '\0';
    if (f_.strings > 1) {
      AttributeStrings split = getAttributeStrings(text, f_.strings);
      const int64_t dims[2] = {split.width, f_.strings};
      Temporary bytes;
      char *rows = ZEM_MakeTempArray(ZEM_TYP_UINT8, 2, dims, 1, bytes.out());
      if (!rows) stop(M_MALLOC_ERROR);
      std::memcpy(rows, split.block.data(), split.block.size());
      ZemVariable *source = bytes.get();
      ZemVariable *strings = ZEM_CvtString(1, &source, nullptr);
      return strings;  // `bytes` goes with this scope
    }
    ZemStringDesc &s = result_.get()->value.str;
    std::memcpy(s.s, text, static_cast<size_t>(f_.count));
    s.slen = static_cast<int32_t>(std::strlen(s.s));
    return result_.release();
  }
  EntryFacts f_;
  int host_;
  Temporary result_;
  std::unique_ptr<char, Free> buffer_;
};

// Stores a data type's name into a CDF_TYPE output, when it was given.
void store_type_name(ZemVariable *out, long type) {
  if (!out) return;
  require_receiver(out);
  ZEM_StoreScalarZero(out, ZEM_TYP_UINT8);
  ZEM_CDFStrStore(CDFgetDataTypeString(type), out);
}

}  // namespace
}  // namespace zemcdf

using namespace zemcdf;

extern "C" {

ZemVariable *ZEM_cdf_attcreate(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, attcreate_kwd);
  const HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  ZemVariable *name = parse.arg(1);
  require_string(name);
  const long scope = attcreate_slots.variable_scope ? VARIABLE_SCOPE : GLOBAL_SCOPE;
  long number = -1;
  report_status(lib(FN_SELECT, IT_CDF, r->cdfId, FN_CREATE, IT_ATTR, text_of(name), scope, &number, FN_END));
  return ZEM_GettmpLong(static_cast<int32_t>(number));
}

ZemVariable *ZEM_cdf_attnum(int, ZemVariable *argv[], const char *) {
  const HandleRecord *r = find_handle(ZEM_LongScalar(argv[0]));
  require_string(argv[1]);
  long number = CDFgetAttrNum(r->cdfId, text_of(argv[1]));
  if (number < 0) {
    char text[CDF_STATUSTEXT_LEN + 1];
    status_text(number, text);
    if (cdf::IsError(number)) message(M_ERROR, ZEM_MSG_STOP_FILE, static_cast<const char *>(text));
    message(M_WARNING, ZEM_MSG_WARN, static_cast<const char *>(text));
  }
  return ZEM_GettmpLong(static_cast<int32_t>(number));
}

ZemVariable *ZEM_cdf_attexists(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, zvar_kwd);
  const HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  ZemVariable *attr = parse.arg(1);
  ZEM_VarEnsureSimple(attr);
  long number = attr->type == ZEM_TYP_TEXT ? CDFgetAttrNum(r->cdfId, text_of(attr)) : ZEM_LongScalar(attr);
  if (number < 0) return ZEM_GettmpLong(0);
  long scope = 0;
  if (attribute_scope(r->cdfId, number, &scope) != CDF_OK) return ZEM_GettmpLong(0);
  if (parse.count() < 3) return ZEM_GettmpLong(1);
  CDFstatus status;
  if (scope == GLOBAL_SCOPE) {
    status = lib(FN_CONFIRM, IT_GENTRY_EXISTS, global_entry_number(parse.arg(2)), FN_END);
  } else {
    const EntryRef e = resolve_entry(r->cdfId, parse.arg(2));
    status = lib(FN_SELECT, IT_CDF, r->cdfId, IT_ATTR, number, FN_CONFIRM, e.z ? IT_ZENTRY_EXISTS : IT_RENTRY_EXISTS,
                 e.number, FN_END);
  }
  return ZEM_GettmpLong(status == CDF_OK ? 1 : 0);
}

void ZEM_cdf_attdelete(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, zvar_kwd);
  const HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  const long number = get_attnum(r->cdfId, parse.arg(1));
  long scope = 0;
  CDFstatus status = attribute_scope(r->cdfId, number, &scope);
  if (status != CDF_OK) {
    report_status(status);  // nothing is deleted after any other answer
    return;
  }
  if (parse.count() < 3) {
    status = lib(FN_DELETE, IT_ATTR, FN_END);
  } else if (scope == GLOBAL_SCOPE) {
    const long entry = global_entry_number(parse.arg(2));
    status = lib(FN_SELECT, IT_CDF, r->cdfId, IT_GENTRY, entry, FN_DELETE, IT_GENTRY, FN_END);
  } else {
    const EntryRef e = resolve_entry(r->cdfId, parse.arg(2));
    const long item = e.z ? IT_ZENTRY : IT_RENTRY;
    status = lib(FN_SELECT, IT_CDF, r->cdfId, IT_ATTR, number, item, e.number, FN_DELETE, item, FN_END);
  }
  report_status(status);
}

void ZEM_cdf_attrename(int, ZemVariable *argv[], const char *) {
  const HandleRecord *r = find_handle(ZEM_LongScalar(argv[0]));
  const long number = get_attnum(r->cdfId, argv[1]);
  require_string(argv[2]);
  report_status(lib(FN_SELECT, IT_CDF, r->cdfId, IT_ATTR, number, FN_PUT, IT_ATTR_NAME, text_of(argv[2]), FN_END));
}

void ZEM_cdf_attinq(int argc, ZemVariable *argv[], const char *) {
  const HandleRecord *r = find_handle(ZEM_LongScalar(argv[0]));
  for (int i = 2; i < argc; ++i) require_receiver(argv[i]);
  const long number = get_attnum(r->cdfId, argv[1]);
  char name[CDF_ATTR_NAME_LEN256 + 1] = {};
  long scope = 0, max_entry = 0;
  report_status(CDFattrInquire(r->cdfId, number, name, &scope, &max_entry));
  name[CDF_ATTR_NAME_LEN256] = '\0';
  if (argc > 5) {
    long max_z = 0;
    if (scope == VARIABLE_SCOPE) report_status(lib(FN_GET, IT_ATTR_MAX_ZENTRY, &max_z, FN_END));
    store_int32(argv[5], static_cast<int32_t>(max_z));
  }
  ZEM_CDFStrStore(name, argv[2]);
  ZEM_CDFStrStore(scope_text(scope), argv[3]);
  store_int32(argv[4], static_cast<int32_t>(max_entry));
}

void ZEM_cdf_attput(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, attput_kwd);
  ZemVariable *value = parse.arg(3);
  if (value->type == ZEM_TYP_NONE) ZEM_MessageVE_UNDEFVAR(value, ZEM_MSG_STOP);
  ZEM_VarEnsureSimple(value);
  const HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  const long number = get_attnum(r->cdfId, parse.arg(1));
  const long type = choose_entry_type(value, attput_types);
  EntryData data;
  entry_data(value, type, &data);
  const EntryRef e = resolve_entry(r->cdfId, parse.arg(2));

  char name[CDF_ATTR_NAME_LEN256 + 1] = {};
  long scope = 0, max_entry = 0;
  report_status(CDFattrInquire(r->cdfId, number, name, &scope, &max_entry));
  CDFstatus status;
  if (scope == GLOBAL_SCOPE) {
    status = CDFputAttrEntry(r->cdfId, 0, number, e.number, type, data.count, data.data);
  } else {
    report_status(lib(FN_SELECT, IT_CDF, r->cdfId, e.z ? IT_ZVAR : IT_RVAR, e.number, FN_END));
    status = lib(FN_SELECT, IT_CDF, r->cdfId, IT_ATTR, number, e.z ? IT_ZENTRY : IT_RENTRY, e.number, FN_PUT,
                 e.z ? IT_ZENTRY_DATA : IT_RENTRY_DATA, type, data.count, data.data, FN_END);
  }
  report_status(status);
}

void ZEM_cdf_attget(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, attget_kwd);
  ZemVariable *type_out = attget_cdf_type;
  const HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  const long number = get_attnum(r->cdfId, parse.arg(1));
  const EntryRef e = resolve_entry(r->cdfId, parse.arg(2));
  ZemVariable *out = parse.arg(3);
  require_receivers({out, type_out});

  long scope = 0;
  report_status(attribute_scope(r->cdfId, number, &scope));
  EntryFacts f;
  long data_item;
  if (scope == GLOBAL_SCOPE) {
    report_status(lib(FN_SELECT, IT_GENTRY, e.number, FN_GET, IT_GENTRY_DATATYPE, &f.type, IT_GENTRY_NUM_ELEMS,
                      &f.count, FN_END));
    data_item = IT_GENTRY_DATA;
  } else {
    report_status(e.z ? lib(FN_SELECT, IT_ZENTRY, e.number, FN_GET, IT_ZENTRY_DATATYPE, &f.type, IT_ZENTRY_NUM_ELEMS,
                            &f.count, IT_ZENTRY_NUM_STRINGS, &f.strings, FN_END)
                      : lib(FN_SELECT, IT_RENTRY, e.number, FN_GET, IT_RENTRY_DATATYPE, &f.type, IT_RENTRY_NUM_ELEMS,
                            &f.count, IT_GRENTRY_NUM_STRINGS, &f.strings, FN_END));
    data_item = e.z ? IT_ZENTRY_DATA : IT_RENTRY_DATA;
  }
  if (!facts_fit(f)) report_status(CORRUPTED_V3_CDF);

  int host = ZEM_TYP_UINT8;
  if (f.type != CDF_CHAR && f.type != CDF_UCHAR) {
    host = toZEMdataType(f.type, number, e.number);
    if (host < 0) unknown_entry_type(r->cdfId, number);
  }
  EntryReader reader(f, host);
  report_status(reader.read(data_item));
  store_type_name(type_out, f.type);
  ZEM_VarCopy(reader.value(), out);
}

void ZEM_cdf_attget_entry(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, attget_entry_kwd);
  const AttGetEntrySlots kw = attget_entry_slots;
  const HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  const long number = get_attnum(r->cdfId, parse.arg(1));
  const EntryRef e = resolve_entry(r->cdfId, parse.arg(2));
  const int n = parse.count();
  ZemVariable *kind = parse.arg(3);
  ZemVariable *value = n > 4 ? parse.arg(4) : nullptr;
  ZemVariable *success_out = n > 5 ? parse.arg(5) : nullptr;
  require_receivers({kind, value, success_out, kw.attribute_name, kw.cdf_type});

  int32_t success = 1;
  auto not_available = [&] {
    success = 0;
    if (value) ZEM_CDFStrStore(kNotAvailable, value);
  };
  auto finish = [&] {
    if (success_out) store_int32(success_out, success);
  };

  long scope = 0;
  char name[CDF_ATTR_NAME_LEN256 + 1] = {};  // stays empty when the inquiry fails
  CDFstatus status = lib(FN_SELECT, IT_CDF, r->cdfId, IT_ATTR, number, FN_GET, IT_ATTR_SCOPE, &scope, FN_GET,
                         IT_ATTR_NAME, name, FN_END);
  name[CDF_ATTR_NAME_LEN256] = '\0';
  if (kw.attribute_name) {
    ZEM_StoreScalarZero(kw.attribute_name, ZEM_TYP_UINT8);
    ZEM_CDFStrStore(status == CDF_OK ? name : "", kw.attribute_name);
  }
  if (status != CDF_OK) {
    not_available();
    return finish();
  }
  if (scope == GLOBAL_SCOPE) {
    ZEM_CDFStrStore("GLOBAL", kind);
    not_available();
    return finish();
  }

  EntryFacts f;
  status = e.z ? lib(FN_SELECT, IT_ZENTRY, e.number, FN_GET, IT_ZENTRY_DATATYPE, &f.type, IT_ZENTRY_NUM_ELEMS,
                     &f.count, IT_ZENTRY_NUM_STRINGS, &f.strings, FN_END)
               : lib(FN_SELECT, IT_RENTRY, e.number, FN_GET, IT_RENTRY_DATATYPE, &f.type, IT_RENTRY_NUM_ELEMS,
                     &f.count, IT_GRENTRY_NUM_STRINGS, &f.strings, FN_END);
  ZEM_CDFStrStore(e.z ? "ZVAR" : "RVAR", kind);
  if (status != CDF_OK || !facts_fit(f)) {
    not_available();
    return finish();
  }

  int host = reading_host_type(f.type);
  if (host < 0) unknown_entry_type(r->cdfId, number);
  if (f.type == CDF_INT1 || f.type == CDF_BYTE) {
    char text[257];
    std::snprintf(text, sizeof text, "signed bytes to ZEM_TYP_INT for attribute: %ld entry_num: %ld", number,
                  e.number);
    message(M_CONVERTING, ZEM_MSG_WARN, static_cast<const char *>(text));
  }
  EntryReader reader(f, host);
  if (reader.read(e.z ? IT_ZENTRY_DATA : IT_RENTRY_DATA) != CDF_OK) {
    not_available();
    return finish();
  }
  store_type_name(kw.cdf_type, f.type);
  Temporary result(reader.value());
  if (value) ZEM_VarCopy(result.release(), value);
  finish();
}

}  // extern "C"
