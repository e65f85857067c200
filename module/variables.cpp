// Variable definition and inquiry routines: create, find, describe, rename and
// delete the rVariables and zVariables of an open CDF. Every per-dimension list
// runs first dimension fastest on the host side; a row-major file holds it the
// other way round, so such lists are reversed on their way in and out.
#include <cstdint>
#include <cstring>

#include "keywords.h"
#include "routines.h"
#include "spine.h"
#include "temporary.h"
#include "type_map.h"

namespace zemcdf {
namespace {

// The variance of a dimension or of the records: varies, or does not.
constexpr long kVary = -1, kNoVary = 0;

// The kind of a variable argument: what get_varnum reported for a name, else the
// ZVARIABLE keyword for a number.
struct VariableRef {
  long number;
  int32_t isZ;
};
VariableRef resolve_variable(const HandleRecord *r, ZemVariable *arg) {
  int32_t isZ = -1;
  long number = get_varnum(r->cdfId, arg, &isZ);
  if (isZ == -1) isZ = is_z_var;
  return {number, isZ};
}

// The data type and element count that CDF_VARCREATE's type switches ask for.
void chosen_type(const VarCreateSlots &kw, long *data_type, long *num_elems) {
  int set = 0;
  long type = CDF_FLOAT;
  for (int i = 0; i < kTypeSwitches; ++i)
    if (kw.types[i]) ++set, type = kTypeSwitchDataType[i];
  if (set > 1) stop(M_TOOMANYTYPES);
  *data_type = type;
  *num_elems = (set == 1 && (type == CDF_CHAR || type == CDF_UCHAR)) ? kw.numelem : 1;
}

// The n dimension variances of CDF_VARCREATE's third argument, in the file's order.
// Values past the first n are not read.
void dimension_variances(ZemVariable *arg, long n, long majority, long out[CDF_MAX_DIMS]) {
  ZEM_VarEnsureSimple(arg);
  const bool array = (arg->flags & ZEM_V_ARR) != 0;
  const int64_t given = array ? arg->value.arr->n_elts : 1;
  if ((!array && n >= 2) || (array && given < n)) stop(M_BADVARIANCE, ZEM_VarName(arg));
  long values[CDF_MAX_DIMS] = {};
  if (arg->type == ZEM_TYP_TEXT) {
    const auto *s = array ? reinterpret_cast<const ZemStringDesc *>(arg->value.arr->data) : &arg->value.str;
    for (long i = 0; i < n; ++i) values[i] = (s[i].slen > 0 && s[i].s && ZEM_CDFStrieq(s[i].s, "VARY")) ? kVary : kNoVary;
  } else {
    Converted longs(arg, ZEM_CvtLng(1, &arg));
    int64_t count = 0;
    char *data = nullptr;
    ZEM_VarGetData(longs.get(), &count, &data, 1);
    const auto *v = reinterpret_cast<const int32_t *>(data);
    for (long i = 0; i < n; ++i) values[i] = v[i] != 0 ? kVary : kNoVary;
  }
  for (long i = 0; i < n; ++i) out[majority == ROW_MAJOR ? n - 1 - i : i] = values[i];
}

// The facts of one variable as CDF_VARINQ reports them, in the file's order.
struct VariableFacts {
  char name[CDF_VAR_NAME_LEN256 + 1] = {};
  long data_type = 0, num_elems = 0, rec_vary = 0, num_dims = 0;
  long dim_varys[CDF_MAX_DIMS] = {};  // every list the library fills holds its maximum
  long dim_sizes[CDF_MAX_DIMS] = {};
};

// The result structures of CDF_VARINQ. The array tags share one dimension list,
// set to the variable's n before each definition.
int64_t varinq_dims[2] = {1, 1};
ZemStructTagDef zvarinq_tags[] = {
    {"IS_ZVAR", nullptr, ZEM_TYP_INT, 0},    {"NAME", nullptr, ZEM_TYP_TEXT, 0},
    {"DATATYPE", nullptr, ZEM_TYP_TEXT, 0},  {"NUMELEM", nullptr, ZEM_TYP_INT32, 0},
    {"RECVAR", nullptr, ZEM_TYP_TEXT, 0},    {"DIMVAR", nullptr, ZEM_TYP_UINT8, 0},
    {"DIM", nullptr, ZEM_TYP_INT32, 0},      {nullptr, nullptr, 0, 0},
};
ZemStructTagDef varinq_tags[] = {
    {"IS_ZVAR", nullptr, ZEM_TYP_INT, 0},    {"NAME", nullptr, ZEM_TYP_TEXT, 0},
    {"DATATYPE", nullptr, ZEM_TYP_TEXT, 0},  {"NUMELEM", nullptr, ZEM_TYP_INT32, 0},
    {"RECVAR", nullptr, ZEM_TYP_TEXT, 0},    {"DIMVAR", nullptr, ZEM_TYP_UINT8, 0},
    {nullptr, nullptr, 0, 0},
};
enum VarInqTag { T_IS_ZVAR, T_NAME, T_DATATYPE, T_NUMELEM, T_RECVAR, T_DIMVAR, T_DIM };

// The element's bytes of a tag.
char *tag_at(char *element, ZemStructDef def, int tag) {
  return element + ZEM_StructTagInfoByIndex(def, tag, ZEM_MSG_STOP, nullptr);
}

}  // namespace
}  // namespace zemcdf

using namespace zemcdf;

extern "C" {

ZemVariable *ZEM_cdf_varcreate(int argc, ZemVariable *argv[], const char *argk) {
  varcreate_slots.numelem = 1;
  KeywordParse parse(argc, argv, argk, varcreate_kwd);
  const VarCreateSlots &kw = varcreate_slots;
  HandleRecord copy = *find_handle(ZEM_LongScalar(parse.arg(0)));
  const char *name = text_of(parse.arg(1));

  long data_type = 0, num_elems = 0;
  chosen_type(kw, &data_type, &num_elems);

  // Kind and dimensions: DIMENSIONS makes a zVariable of its sizes, ZVARIABLE alone
  // one without dimensions; otherwise an rVariable over the file's rDimensions.
  const bool zvar = kw.dimensions_given || kw.zvariable;
  long n = zvar ? 0 : copy.rDimCount;
  long sizes[CDF_MAX_DIMS] = {};
  Temporary imported;
  if (kw.dimensions_given && kw.dimensions.count > 0) {
    n = static_cast<long>(kw.dimensions.count);
    const int64_t dims[1] = {n};
    imported.reset(ZEM_ImportArray(1, dims, ZEM_TYP_INT32, kw.dimensions.data, nullptr, nullptr));
    copy.rDimCount = n;
    revdims(imported.get(), sizes, &copy);
  }

  long varys[CDF_MAX_DIMS] = {};
  if (n > 0) {
    if (parse.count() < 3) stop(M_BADVARIANCENOARG);
    dimension_variances(parse.arg(2), n, copy.majority, varys);
  }
  const long rec_vary = kw.rec_novary ? kNoVary : kVary;

  long number = -1;
  CDFstatus status =
      zvar ? lib(FN_SELECT, IT_CDF, copy.cdfId, FN_CREATE, IT_ZVAR, name, data_type, num_elems, n, sizes, rec_vary,
                 varys, &number, FN_END)
           : lib(FN_SELECT, IT_CDF, copy.cdfId, FN_CREATE, IT_RVAR, name, data_type, num_elems, rec_vary, varys,
                 &number, FN_END);
  report_status(status);
  if (kw.allocaterecs_given) {
    // The variable stays created whatever this call answers.
    report_status(lib(FN_SELECT, IT_CDF, copy.cdfId, zvar ? IT_ZVAR : IT_RVAR, number, FN_PUT,
                      zvar ? IT_ZVAR_ALLOC_RECS : IT_RVAR_ALLOC_RECS, static_cast<long>(kw.allocaterecs), FN_END));
  }
  return ZEM_GettmpLong(static_cast<int32_t>(number));
}

ZemVariable *ZEM_cdf_varinq(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, zvar_kwd);
  const HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  const VariableRef var = resolve_variable(r, parse.arg(1));
  const bool z = var.isZ == 1;

  VariableFacts f;
  CDFstatus status =
      z ? lib(FN_SELECT, IT_CDF, r->cdfId, IT_ZVAR, var.number, FN_GET, IT_ZVAR_NAME, f.name, IT_ZVAR_DATATYPE,
              &f.data_type, IT_ZVAR_NUM_ELEMS, &f.num_elems, IT_ZVAR_REC_VARY, &f.rec_vary, IT_ZVAR_DIM_VARYS,
              f.dim_varys, IT_ZVAR_NUM_DIMS, &f.num_dims, IT_ZVAR_DIM_SIZES, f.dim_sizes, FN_END)
        : lib(FN_SELECT, IT_CDF, r->cdfId, IT_RVAR, var.number, FN_GET, IT_RVAR_NAME, f.name, IT_RVAR_DATATYPE,
              &f.data_type, IT_RVAR_NUM_ELEMS, &f.num_elems, IT_RVAR_REC_VARY, &f.rec_vary, IT_RVAR_DIM_VARYS,
              f.dim_varys, FN_END);
  report_status(status);
  f.name[CDF_VAR_NAME_LEN256] = '\0';

  long n = z ? f.num_dims : r->rDimCount;
  if (n < 0 || n > CDF_MAX_DIMS) n = 0;  // the lists hold at most the library's maximum
  ZemStructTagDef *tags = z ? zvarinq_tags : varinq_tags;
  varinq_dims[1] = n;
  tags[T_DIMVAR].dims = n ? varinq_dims : nullptr;
  if (z) tags[T_DIM].dims = n ? varinq_dims : nullptr;
  ZemStructDef def = ZEM_MakeStruct(nullptr, tags);
  Temporary result;
  char *element = ZEM_MakeTempStruct(def, 0, nullptr, result.out(), 1);
  if (!element) stop(M_MALLOC_ERROR);

  int16_t is_z = z ? 1 : 0;
  std::memcpy(tag_at(element, def, T_IS_ZVAR), &is_z, sizeof is_z);
  ZEM_StrStore(reinterpret_cast<ZemStringDesc *>(tag_at(element, def, T_NAME)), f.name);
  ZEM_StrStore(reinterpret_cast<ZemStringDesc *>(tag_at(element, def, T_DATATYPE)),
               CDFgetDataTypeString(f.data_type));
  int32_t num_elems = static_cast<int32_t>(f.num_elems);
  std::memcpy(tag_at(element, def, T_NUMELEM), &num_elems, sizeof num_elems);
  ZEM_StrStore(reinterpret_cast<ZemStringDesc *>(tag_at(element, def, T_RECVAR)),
               f.rec_vary == kVary ? "VARY" : "NOVARY");
  auto *dimvar = reinterpret_cast<uint8_t *>(tag_at(element, def, T_DIMVAR));
  char *dim = z ? tag_at(element, def, T_DIM) : nullptr;
  for (long i = 0; i < n; ++i) {
    const long at = r->majority == ROW_MAJOR ? n - 1 - i : i;
    dimvar[at] = f.dim_varys[i] == kVary ? 1 : 0;
    if (dim) {
      int32_t size = static_cast<int32_t>(f.dim_sizes[i]);
      std::memcpy(dim + at * sizeof size, &size, sizeof size);
    }
  }
  return result.release();
}

ZemVariable *ZEM_cdf_varnum(int argc, ZemVariable *argv[], const char *) {
  const HandleRecord *r = find_handle(ZEM_LongScalar(argv[0]));
  ZEM_VarEnsureSimple(argv[1]);
  require_string(argv[1]);
  if (argc > 2) require_receiver(argv[2]);
  int32_t isZ = 0;
  long number = get_varnum(r->cdfId, argv[1], &isZ);
  if (argc > 2) ZEM_VarCopy(ZEM_GettmpInt(static_cast<int16_t>(isZ == 1 ? 1 : 0)), argv[2]);
  return ZEM_GettmpLong(static_cast<int32_t>(number));
}

void ZEM_cdf_varrename(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, zvar_kwd);
  const HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  const VariableRef var = resolve_variable(r, parse.arg(1));
  const char *name = text_of(parse.arg(2));
  const bool z = var.isZ == 1;
  report_status(lib(FN_SELECT, IT_CDF, r->cdfId, z ? IT_ZVAR : IT_RVAR, var.number, FN_PUT,
                    z ? IT_ZVAR_NAME : IT_RVAR_NAME, name, FN_END));
}

void ZEM_cdf_vardelete(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, zvar_kwd);
  const HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  const VariableRef var = resolve_variable(r, parse.arg(1));
  const long item = var.isZ == 1 ? IT_ZVAR : IT_RVAR;
  report_status(lib(FN_SELECT, IT_CDF, r->cdfId, item, var.number, FN_DELETE, item, FN_END));
}

}  // extern "C"
