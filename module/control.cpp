// Control, compression and library information: CDF_LIB_INFO reports the library's
// version and the last leap second it knows; CDF_CONTROL reads and changes the
// settings of an open file and of one of its variables and reports facts about the
// file, an attribute or a variable; CDF_COMPRESSION reads and sets the compression
// of the file or of a variable and a variable's blocking factor. Each keyword given
// is one step, done in a fixed order.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "keywords.h"
#include "routines.h"
#include "spine.h"
#include "time_support.h"
#include "type_map.h"

namespace zemcdf {
namespace {

// Per-variable items, indexed by the zVariable flag (0 rVariable, 1 zVariable).
constexpr long var_select[2] = {IT_RVAR, IT_ZVAR};
constexpr long var_comp[2] = {IT_RVAR_COMPRESSION, IT_ZVAR_COMPRESSION};
constexpr long var_bf[2] = {IT_RVAR_BLOCKING_FACTOR, IT_ZVAR_BLOCKING_FACTOR};
constexpr long var_init[2] = {IT_RVAR_INITIAL_RECS, IT_ZVAR_INITIAL_RECS};
constexpr long var_max[2] = {IT_RVAR_MAX_REC, IT_ZVAR_MAX_REC};
constexpr long var_maxs[2] = {IT_RVARS_MAX_REC, IT_ZVARS_MAX_REC};
constexpr long var_pad[2] = {IT_RVAR_PAD_VALUE, IT_ZVAR_PAD_VALUE};
constexpr long var_sparse[2] = {IT_RVAR_SPARSE_RECORDS, IT_ZVAR_SPARSE_RECORDS};
constexpr long var_maxa[2] = {IT_RVAR_MAX_ALLOC_REC, IT_ZVAR_MAX_ALLOC_REC};
constexpr long var_nie[2] = {IT_RVAR_NUM_INDEX_ENTRIES, IT_ZVAR_NUM_INDEX_ENTRIES};
constexpr long var_nir[2] = {IT_RVAR_NUM_INDEX_RECORDS, IT_ZVAR_NUM_INDEX_RECORDS};

constexpr long kModeOn = -1;           // IT_CDF_READ_ONLY_MODE and IT_CDF_NEG_ZERO_MODE: on
constexpr long kModeOff = 0;           // and off
constexpr long kLastZMode = 2;         // zModes run from 0 to 2
constexpr long kLastPlainCompression = 3;  // types 0 to 3 take no parameter
constexpr long kGzip = 5;              // compression type GZIP
constexpr long kDefaultGzipLevel = 5;  // the level of GZIP chosen without a level
constexpr int kCompressionParms = 5;   // the library's room for compression parameters
constexpr size_t kMaxPadBytes = 16;    // the widest element (EPOCH16) a numeric pad tag holds

// Heap bytes released with their owner; message 32 when they cannot be had. A
// size computed from file facts is refused the same way when it does not fit.
struct HeapBytes {
  std::unique_ptr<char, decltype(&std::free)> bytes{nullptr, &std::free};
  char *get() const { return bytes.get(); }
};
HeapBytes zeroed_bytes(long count, long size, long extra) {
  HeapBytes h;
  if (count < 0 || size < 0 || (size > 0 && count > (INT64_MAX - extra) / size)) stop(M_MALLOC_ERROR);
  int64_t total = static_cast<int64_t>(count) * size + extra;
  h.bytes.reset(static_cast<char *>(std::calloc(static_cast<size_t>(total > 0 ? total : 1), 1)));
  if (!h.bytes) stop(M_MALLOC_ERROR);
  return h;
}

// A converted copy of a keyword's value, released when it is a temporary other than
// the keyword's own variable.
class Converted {
 public:
  Converted(ZemVariable *original, ZemVariable *converted) : original_(original), converted_(converted) {}
  ~Converted() {
    if (converted_ && converted_ != original_) ZEM_Deltmp(converted_);
  }
  Converted(const Converted &) = delete;
  Converted &operator=(const Converted &) = delete;
  ZemVariable *get() const { return converted_; }
 private:
  ZemVariable *original_, *converted_;
};

// Copies at most `room` bytes of a value's data (a text's characters, an array's
// elements or a scalar) into `out`; what the value lacks stays as `out` held it.
void copy_value_bytes(ZemVariable *v, char *out, int64_t room) {
  const char *src = nullptr;
  int64_t have = 0;
  if (v->type == ZEM_TYP_TEXT && !(v->flags & ZEM_V_NOT_SCALAR)) {
    src = v->value.str.s;
    have = src ? v->value.str.slen : 0;
  } else if (v->flags & ZEM_V_ARR) {
    src = v->value.arr->data;
    have = v->value.arr->arr_len;
  } else {
    src = reinterpret_cast<const char *>(&v->value);
    have = static_cast<int64_t>(host_type_size(v->type));
  }
  if (have > room) have = room;
  if (src && have > 0) std::memcpy(out, src, static_cast<size_t>(have));
}

// The host type of GET_VAR_INFO's PADVALUE for a data type, or -1 for a type that
// has none.
int pad_tag_type(long data_type) {
  switch (data_type) {
    case CDF_INT1:
    case CDF_INT2:
    case CDF_BYTE: return ZEM_TYP_INT;
    case CDF_INT4: return ZEM_TYP_INT32;
    case CDF_INT8:
    case CDF_TIME_TT2000: return ZEM_TYP_INT64;
    case CDF_UINT1: return ZEM_TYP_UINT8;
    case CDF_UINT2: return ZEM_TYP_UINT16;
    case CDF_UINT4: return ZEM_TYP_UINT32;
    case CDF_REAL4:
    case CDF_FLOAT: return ZEM_TYP_FLOAT32;
    case CDF_REAL8:
    case CDF_EPOCH:
    case CDF_DOUBLE: return ZEM_TYP_FLOAT64;
    case CDF_EPOCH16: return ZEM_TYP_CPLX_FLOAT64;
    case CDF_CHAR:
    case CDF_UCHAR: return ZEM_TYP_TEXT;
    default: return -1;
  }
}

// ---- Result structures ----
// A structure of int32 tags, optionally followed by one tag whose type is chosen
// per use; each distinct layout is made once (the host keeps definitions for the
// process).
constexpr int kAttrInfoTags = 6, kVarInfoTags = 6;
ZemStructTagDef attr_info_tags[] = {
    {"NUMGENTRIES", nullptr, ZEM_TYP_INT32, 0}, {"NUMRENTRIES", nullptr, ZEM_TYP_INT32, 0},
    {"NUMZENTRIES", nullptr, ZEM_TYP_INT32, 0}, {"MAXGENTRY", nullptr, ZEM_TYP_INT32, 0},
    {"MAXRENTRY", nullptr, ZEM_TYP_INT32, 0},   {"MAXZENTRY", nullptr, ZEM_TYP_INT32, 0},
    {nullptr, nullptr, 0, 0},
};
ZemStructTagDef var_info_tags[] = {
    {"EXTENDRECS", nullptr, ZEM_TYP_INT32, 0},    {"MAXALLOCREC", nullptr, ZEM_TYP_INT32, 0},
    {"MAXREC", nullptr, ZEM_TYP_INT32, 0},        {"MAXRECS", nullptr, ZEM_TYP_INT32, 0},
    {"NINDEXENTRIES", nullptr, ZEM_TYP_INT32, 0}, {"NINDEXRECORDS", nullptr, ZEM_TYP_INT32, 0},
    {"PADVALUE", nullptr, ZEM_TYP_INT32, 0},      {nullptr, nullptr, 0, 0},
};
struct StructLayout {
  ZemStructDef def = nullptr;
  int64_t offset[kVarInfoTags + 1] = {};
};
const StructLayout &layout_of(ZemStructTagDef *tags, int int_tags, int last_type, StructLayout &l) {
  if (!l.def) {
    ZemStructTagDef saved = tags[int_tags];
    if (last_type < 0) {
      tags[int_tags] = ZemStructTagDef{nullptr, nullptr, 0, 0};
    } else {
      tags[int_tags].type = last_type;
    }
    ZemStructDef def = ZEM_MakeStruct(nullptr, tags);
    tags[int_tags] = saved;
    int n = int_tags + (last_type < 0 ? 0 : 1);
    for (int tag = 0; tag < n; ++tag) l.offset[tag] = ZEM_StructTagInfoByIndex(def, tag, ZEM_MSG_STOP, nullptr);
    l.def = def;
  }
  return l;
}
const StructLayout &attr_info_layout() {
  static StructLayout l;
  return layout_of(attr_info_tags, kAttrInfoTags, -1, l);
}
// GET_VAR_INFO without PADVALUE (pad type -1) or with one of that host type.
const StructLayout &var_info_layout(int pad_type) {
  static StructLayout without;
  static StructLayout with[ZEM_TYP_INT64 + 1];
  if (pad_type < 0 || pad_type > ZEM_TYP_INT64) return layout_of(var_info_tags, kVarInfoTags, -1, without);
  return layout_of(var_info_tags, kVarInfoTags, pad_type, with[pad_type]);
}

// A new one-element structure of a layout whose int32 tags are `values`; its data.
char *make_int_struct(const StructLayout &l, const long *values, int n, ZemVariable **out) {
  char *data = ZEM_MakeTempStructVector(l.def, 1, out, 1);
  for (int tag = 0; tag < n; ++tag) {
    int32_t v = static_cast<int32_t>(values[tag]);
    std::memcpy(data + l.offset[tag], &v, sizeof v);
  }
  return data;
}

// Stores a text into an output keyword, reset first.
void store_text(ZemVariable *out, const char *text) {
  require_receiver(out);
  ZEM_StoreScalarZero(out, ZEM_TYP_UINT8);
  ZEM_CDFStrStore(text, out);
}

// ---- CDF_CONTROL ----
// The file and the variable and attribute the keywords name.
struct Target {
  CDFid id = nullptr;
  long var_num = -1;
  int is_z = 0;
  long attr_num = -1;

  // A step that needs VARIABLE: message 21 without one, else the variable selected.
  void select_var() const {
    if (var_num < 0) stop(M_MUSTSPECIFYVAR);
    report_status(lib(FN_SELECT, IT_CDF, id, var_select[is_z], var_num, FN_END));
  }
};

// SET_PADVALUE: the value converted for the variable's data type, copied into a
// zero-filled buffer of numElems elements, so the library never reads past a short
// value (a short text, an empty string without text, a short array).
void put_pad_value(const Target &t, ZemVariable *value) {
  ZEM_VarEnsureSimple(value);
  long num_elems = 0;
  const long data_type = ZEM_cdf_data_type(t.id, t.var_num, &num_elems, t.is_z);
  Converted converted(value, convert_for_data_type(data_type, value));
  if (!converted.get()) report_status(BAD_DATA_TYPE);
  long size = 0;
  report_status(lib(FN_GET, IT_LIB_DATATYPE_SIZE, data_type, &size, FN_END));
  HeapBytes pad = zeroed_bytes(num_elems, size, 0);
  copy_value_bytes(converted.get(), pad.get(), static_cast<int64_t>(num_elems) * size);
  t.select_var();
  report_status(lib(FN_PUT, var_pad[t.is_z], pad.get(), FN_END));
}

// SET_SPARSERECORDS: a mode from a text or a number; message 2 with the library's
// text of UNKNOWN_SPARSENESS for anything else.
long sparse_mode_of(ZemVariable *v) {
  ZEM_VarEnsureSimple(v);
  if (v->type == ZEM_TYP_TEXT) {
    const char *text = text_of(v);
    static const char *const kNames[3][2] = {
        {"no", "no_sparserecords"}, {"pad", "pad_sparserecords"}, {"prev", "prev_sparserecords"}};
    for (long mode = 0; mode < 3; ++mode)
      if (StrStrIgCaseX(text, kNames[mode][0]) || StrStrIgCaseX(text, kNames[mode][1])) return mode;
  } else {
    long mode = ZEM_LongScalar(v);
    if (mode >= NO_SPARSERECORDS && mode <= PREV_SPARSERECORDS) return mode;
  }
  report_status(UNKNOWN_SPARSENESS);
  __builtin_unreachable();
}

const char *sparse_name(long mode) {
  static const char *const kNames[3] = {"NO_SPARSERECORDS", "PAD_SPARSERECORDS", "PREV_SPARSERECORDS"};
  return mode >= 0 && mode < 3 ? kNames[mode] : "UNKNOWN";
}

void get_attr_info(const Target &t, ZemVariable *out) {
  require_receiver(out);
  if (t.attr_num < 0) stop(M_MUSTSPECIFYATT);
  long scope = 0;
  report_status(lib(FN_SELECT, IT_CDF, t.id, IT_ATTR, t.attr_num, FN_GET, IT_ATTR_SCOPE, &scope, FN_END));
  // In tag order: NUMGENTRIES, NUMRENTRIES, NUMZENTRIES, MAXGENTRY, MAXRENTRY, MAXZENTRY.
  long v[kAttrInfoTags] = {0, 0, 0, -1, -1, -1};
  if (scope == GLOBAL_SCOPE) {
    report_status(lib(FN_GET, IT_ATTR_MAX_GENTRY, &v[3], IT_ATTR_NUM_GENTRIES, &v[0], FN_END));
  } else {
    report_status(lib(FN_GET, IT_ATTR_MAX_RENTRY, &v[4], IT_ATTR_MAX_ZENTRY, &v[5], IT_ATTR_NUM_RENTRIES, &v[1],
                      IT_ATTR_NUM_ZENTRIES, &v[2], FN_END));
  }
  ZemVariable *result = nullptr;
  make_int_struct(attr_info_layout(), v, kAttrInfoTags, &result);
  ZEM_VarCopy(result, out);
}

void get_var_info(const Target &t, ZemVariable *out) {
  require_receiver(out);
  if (t.var_num < 0) stop(M_MUSTSPECIFYVAR);
  long num_elems = 0;
  const long data_type = ZEM_cdf_data_type(t.id, t.var_num, &num_elems, t.is_z);
  const int pad_type = pad_tag_type(data_type);
  long format = 0, size = 0;
  t.select_var();
  report_status(lib(FN_GET, IT_CDF_FORMAT, &format, FN_END));
  report_status(lib(FN_GET, IT_LIB_DATATYPE_SIZE, data_type, &size, FN_END));
  HeapBytes pad = zeroed_bytes(num_elems, size, 1);
  // In tag order: EXTENDRECS, MAXALLOCREC, MAXREC, MAXRECS, NINDEXENTRIES, NINDEXRECORDS.
  long v[kVarInfoTags] = {0, -1, 0, 0, -1, -1};
  const int z = t.is_z;
  t.select_var();
  if (format == SINGLE_FILE) {
    report_status(lib(FN_GET, var_bf[z], &v[0], var_maxa[z], &v[1], var_max[z], &v[2], var_maxs[z], &v[3],
                      var_nie[z], &v[4], var_nir[z], &v[5], FN_END));
  } else {
    report_status(lib(FN_GET, var_bf[z], &v[0], var_max[z], &v[2], var_maxs[z], &v[3], FN_END));
  }
  CDFstatus pad_status = lib(FN_GET, var_pad[z], pad.get(), FN_END);
  const bool has_pad = pad_status != NO_PADVALUE_SPECIFIED && pad_type >= 0;
  if (pad_status != CDF_OK && pad_status != NO_PADVALUE_SPECIFIED) report_status(pad_status);
  const StructLayout &l = var_info_layout(has_pad ? pad_type : -1);
  ZemVariable *result = nullptr;
  char *data = make_int_struct(l, v, kVarInfoTags, &result);
  if (has_pad) {
    char *tag = data + l.offset[kVarInfoTags];
    if (pad_type == ZEM_TYP_TEXT) {
      // The element's own descriptor receives a copy the host owns.
      ZEM_StrStore(reinterpret_cast<ZemStringDesc *>(tag), pad.get());
    } else if (data_type == CDF_INT1 || data_type == CDF_BYTE) {
      int16_t widened = static_cast<int8_t>(pad.get()[0]);
      std::memcpy(tag, &widened, sizeof widened);
    } else {
      std::memcpy(tag, pad.get(), static_cast<size_t>(size) < kMaxPadBytes ? static_cast<size_t>(size) : kMaxPadBytes);
    }
  }
  ZEM_VarCopy(result, out);
}

// ---- CDF_COMPRESSION ----
struct Compression {
  bool given = false;
  long type = 0;
  long parms[kCompressionParms] = {};
};

// A GZIP level keyword's value: a scalar from 1 to 9, else message 1.
long gzip_level(ZemVariable *level) {
  if (!level) return kDefaultGzipLevel;
  if (level->flags & ZEM_V_NOT_SCALAR) ZEM_MessageVE_NOTSCALAR(level, ZEM_MSG_STOP);
  long value = ZEM_LongScalar(level);
  if (value < 1 || value > 9) stop(M_BAD_GZIP, value);
  return value;
}

// The compression a type keyword and its level keyword give.
Compression compression_of(ZemVariable *type_kw, ZemVariable *level_kw) {
  Compression c;
  if (!type_kw && !level_kw) return c;
  c.given = true;
  if (!type_kw) {
    c.type = kGzip;
    c.parms[0] = gzip_level(level_kw);
    return c;
  }
  if (type_kw->flags & ZEM_V_NOT_SCALAR) ZEM_MessageVE_NOTSCALAR(type_kw, ZEM_MSG_STOP);
  long type = ZEM_LongScalar(type_kw);
  if (type >= 0 && type <= kLastPlainCompression) {
    c.type = type;
  } else if (type == kGzip) {
    c.type = kGzip;
    c.parms[0] = gzip_level(level_kw);
  } else {
    stop(M_UNSUPPORTED_COMPTYPE, ZEM_VarName(type_kw));
  }
  return c;
}

// Stores a got compression into the type and level outputs that are given.
void store_compression(long type, const long *parms, ZemVariable *type_out, ZemVariable *level_out) {
  if (type_out) store_int32(type_out, static_cast<int32_t>(type));
  if (level_out) {
    store_int32(level_out, 0);
    if (type == kGzip) store_int32(level_out, static_cast<int32_t>(parms[0]));
  }
}

}  // namespace
}  // namespace zemcdf

using namespace zemcdf;

extern "C" {

void ZEM_cdf_lib_info(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, lib_info_kwd);
  const LibInfoSlots &kw = lib_info_slots;
  require_receivers({kw.copyright, kw.increment, kw.leapsecondlastupdated, kw.release, kw.subincrement, kw.version});
  if (kw.copyright) {
    char text[CDF_COPYRIGHT_LEN + 1] = {};
    report_status(lib(FN_GET, IT_LIB_COPYRIGHT_TEXT, text, FN_END));
    store_text(kw.copyright, text);
  }
  auto store_lib_long = [](ZemVariable *out, long item) {
    long value = 0;
    report_status(lib(FN_GET, item, &value, FN_END));
    store_int32(out, static_cast<int32_t>(value));
  };
  if (kw.increment) store_lib_long(kw.increment, IT_LIB_INCREMENT);
  if (kw.subincrement) {
    char text[2] = {};
    report_status(lib(FN_GET, IT_LIB_SUB_INCREMENT, text, FN_END));
    text[1] = '\0';
    store_text(kw.subincrement, text);
  }
  if (kw.version) store_lib_long(kw.version, IT_LIB_VERSION);
  if (kw.release) store_lib_long(kw.release, IT_LIB_RELEASE);
  if (kw.leapsecondlastupdated) {
    long year = 0, month = 0, day = 0;
    CDFgetLastDateinLeapSecondsTable(&year, &month, &day);
    store_int32(kw.leapsecondlastupdated, static_cast<int32_t>(year * 10000 + month * 100 + day));
  }
}

void ZEM_cdf_control(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, control_kwd);
  const ControlSlots &kw = control_slots;
  // Every output is checked before the first step, so that no setting is made and
  // nothing is stored when one of them cannot receive.
  require_receivers({kw.get_attr_info, kw.get_cachesize, kw.get_copyright, kw.get_filename, kw.get_format,
                     kw.get_leapsecondlastupdated, kw.get_negtoposfp0_mode, kw.get_numattrs, kw.get_readonly_mode,
                     kw.get_rvar_cachesize, kw.get_sparserecords, kw.get_var_info, kw.get_zmode,
                     kw.get_zvar_cachesize});
  Target t;
  t.id = find_handle(ZEM_LongScalar(parse.arg(0)))->cdfId;
  if (kw.variable) {
    int32_t isZ = -1;
    t.var_num = get_varnum(t.id, kw.variable, &isZ);
    t.is_z = isZ == -1 ? (kw.zvariable ? 1 : 0) : (isZ ? 1 : 0);
  }
  if (kw.attribute) {
    ZEM_VarEnsureSimple(kw.attribute);
    if (kw.attribute->type == ZEM_TYP_TEXT) {
      t.attr_num = CDFgetAttrNum(t.id, text_of(kw.attribute));
      if (t.attr_num < 0) stop(M_ATTNOTFOUND, ZEM_VarName(kw.attribute));
    } else {
      t.attr_num = ZEM_LongScalar(kw.attribute);
    }
  }
  const CDFid id = t.id;
  auto select_mode = [&](long item, long value) {
    report_status(lib(FN_SELECT, IT_CDF, id, FN_SELECT, item, value, FN_END));
  };
  // A confirm on the current file; one of a variable follows the variable's selection.
  auto confirm_long = [&](ZemVariable *out, long item) {
    long value = 0;
    report_status(lib(FN_SELECT, IT_CDF, id, FN_CONFIRM, item, &value, FN_END));
    store_int32(out, static_cast<int32_t>(value));
  };
  auto confirm_var_long = [&](ZemVariable *out, long item) {
    t.select_var();
    long value = 0;
    report_status(lib(FN_CONFIRM, item, &value, FN_END));
    store_int32(out, static_cast<int32_t>(value));
  };
  if (kw.set_readonly_mode_given)
    select_mode(IT_CDF_READ_ONLY_MODE, kw.set_readonly_mode ? kModeOn : kModeOff);
  if (kw.get_readonly_mode) confirm_long(kw.get_readonly_mode, IT_CDF_READ_ONLY_MODE);
  if (kw.set_negtoposfp0_mode_given)
    select_mode(IT_CDF_NEG_ZERO_MODE, kw.set_negtoposfp0_mode ? kModeOn : kModeOff);
  if (kw.get_negtoposfp0_mode) confirm_long(kw.get_negtoposfp0_mode, IT_CDF_NEG_ZERO_MODE);
  if (kw.set_zmode_given && kw.set_zmode >= 0 && kw.set_zmode <= kLastZMode) select_mode(IT_CDF_ZMODE, kw.set_zmode);
  if (kw.get_zmode) confirm_long(kw.get_zmode, IT_CDF_ZMODE);
  if (kw.get_cachesize) confirm_long(kw.get_cachesize, IT_CDF_CACHE_SIZE);
  if (kw.set_cachesize_given) select_mode(IT_CDF_CACHE_SIZE, kw.set_cachesize);
  if (kw.set_leapsecondlastupdated_given)
    report_status(lib(FN_SELECT, IT_CDF, id, FN_PUT, IT_CDF_LEAPSEC_DATE, kw.set_leapsecondlastupdated, FN_END));
  if (kw.get_rvar_cachesize) confirm_var_long(kw.get_rvar_cachesize, IT_RVAR_CACHE_SIZE);
  if (kw.set_rvar_cachesize_given) {
    t.select_var();
    report_status(lib(FN_SELECT, IT_RVAR_CACHE_SIZE, kw.set_rvar_cachesize, FN_END));
  }
  if (kw.set_rvars_cachesize_given) select_mode(IT_RVARS_CACHE_SIZE, kw.set_rvars_cachesize);
  if (kw.get_zvar_cachesize) confirm_var_long(kw.get_zvar_cachesize, IT_ZVAR_CACHE_SIZE);
  if (kw.set_zvar_cachesize_given) {
    t.select_var();
    report_status(lib(FN_SELECT, IT_ZVAR_CACHE_SIZE, kw.set_zvar_cachesize, FN_END));
  }
  if (kw.set_zvars_cachesize_given) select_mode(IT_ZVARS_CACHE_SIZE, kw.set_zvars_cachesize);
  if (kw.get_format) {
    long format = 0;
    report_status(lib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_FORMAT, &format, FN_END));
    if (format == SINGLE_FILE) store_text(kw.get_format, "SINGLE_FILE");
    if (format == MULTI_FILE) store_text(kw.get_format, "MULTI_FILE");
  }
  if (kw.get_leapsecondlastupdated) {
    long date = 0;
    report_status(lib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_LEAPSEC_DATE, &date, FN_END));
    store_int32(kw.get_leapsecondlastupdated, static_cast<int32_t>(date));
  }
  if (kw.get_filename) {
    char name[CDF_PATHNAME_LEN + 1] = {};
    report_status(lib(FN_SELECT, IT_CDF, id, FN_CONFIRM, IT_CDF_NAME, name, FN_END));
    name[CDF_PATHNAME_LEN] = '\0';
    store_text(kw.get_filename, name);
  }
  if (kw.get_numattrs) {
    long global = 0, variable = 0;
    report_status(lib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_NUM_GATTRS, &global, IT_CDF_NUM_VATTRS, &variable, FN_END));
    require_receiver(kw.get_numattrs);
    ZemVariable *pair = nullptr;
    char *data = ZEM_MakeTempVector(ZEM_TYP_INT32, 2, 0, &pair);
    const int32_t values[2] = {static_cast<int32_t>(global), static_cast<int32_t>(variable)};
    std::memcpy(data, values, sizeof values);
    ZEM_VarCopy(pair, kw.get_numattrs);
  }
  if (kw.get_copyright) {
    char text[CDF_COPYRIGHT_LEN + 1] = {};
    report_status(lib(FN_GET, IT_LIB_COPYRIGHT_TEXT, text, FN_END));
    store_text(kw.get_copyright, text);
  }
  if (kw.get_attr_info) get_attr_info(t, kw.get_attr_info);
  if (kw.set_extendrecs > 0 || kw.set_initialrecs > 0) {
    t.select_var();
    if (kw.set_extendrecs > 0) report_status(lib(FN_PUT, var_bf[t.is_z], kw.set_extendrecs, FN_END));
    if (kw.set_initialrecs > 0) {
      t.select_var();
      report_status(lib(FN_PUT, var_init[t.is_z], kw.set_initialrecs, FN_END));
    }
  }
  if (kw.set_padvalue) {
    if (t.var_num < 0) stop(M_MUSTSPECIFYVAR);
    put_pad_value(t, kw.set_padvalue);
  }
  if (kw.set_sparserecords) {
    if (t.var_num < 0) stop(M_MUSTSPECIFYVAR);
    long mode = sparse_mode_of(kw.set_sparserecords);
    t.select_var();
    report_status(lib(FN_PUT, var_sparse[t.is_z], mode, FN_END));
  }
  if (kw.get_sparserecords) {
    long mode = 0;
    t.select_var();
    report_status(lib(FN_GET, var_sparse[t.is_z], &mode, FN_END));
    store_text(kw.get_sparserecords, sparse_name(mode));
  }
  if (kw.get_var_info) get_var_info(t, kw.get_var_info);
}

void ZEM_cdf_compression(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, compression_kwd);
  const CompressionSlots &kw = compression_slots;
  require_receivers({kw.get_compression, kw.get_gzip_level, kw.get_var_compression, kw.get_var_gzip_level,
                     kw.get_var_blockingfactor});
  const CDFid id = find_handle(ZEM_LongScalar(parse.arg(0)))->cdfId;
  long var_num = -1;
  int is_z = 0;
  if (kw.variable) {
    int32_t isZ = -1;
    var_num = get_varnum(id, kw.variable, &isZ);
    is_z = isZ == -1 ? (is_z_var ? 1 : 0) : (isZ ? 1 : 0);
  }
  auto select_var = [&] {
    if (var_num < 0) stop(M_MUSTSPECIFYVAR);
    report_status(lib(FN_SELECT, IT_CDF, id, var_select[is_z], var_num, FN_END));
  };
  if (Compression c = compression_of(kw.set_compression, kw.set_gzip_level); c.given)
    report_status(lib(FN_SELECT, IT_CDF, id, FN_PUT, IT_CDF_COMPRESSION, c.type, c.parms, FN_END));
  if (kw.get_compression || kw.get_gzip_level) {
    long type = 0, percentage = 0, parms[kCompressionParms] = {};
    report_status(lib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_COMPRESSION, &type, parms, &percentage, FN_END));
    store_compression(type, parms, kw.get_compression, kw.get_gzip_level);
  }
  if (kw.set_var_compression || kw.set_var_gzip_level) {
    if (var_num < 0) stop(M_MUSTSPECIFYVAR);
    Compression c = compression_of(kw.set_var_compression, kw.set_var_gzip_level);
    select_var();
    report_status(lib(FN_PUT, var_comp[is_z], c.type, c.parms, FN_END));
  }
  if (kw.get_var_compression || kw.get_var_gzip_level) {
    long type = 0, percentage = 0, parms[kCompressionParms] = {};
    select_var();
    report_status(lib(FN_GET, var_comp[is_z], &type, parms, &percentage, FN_END));
    store_compression(type, parms, kw.get_var_compression, kw.get_var_gzip_level);
  }
  if (kw.get_var_blockingfactor) {
    long factor = 0;
    select_var();
    report_status(lib(FN_GET, var_bf[is_z], &factor, FN_END));
    store_int32(kw.get_var_blockingfactor, static_cast<int32_t>(factor));
  } else if (kw.set_var_blockingfactor) {
    select_var();
    if (kw.set_var_blockingfactor->flags & ZEM_V_NOT_SCALAR)
      ZEM_MessageVE_NOTSCALAR(kw.set_var_blockingfactor, ZEM_MSG_STOP);
    report_status(lib(FN_PUT, var_bf[is_z], static_cast<long>(ZEM_LongScalar(kw.set_var_blockingfactor)), FN_END));
  }
}

}  // extern "C"
