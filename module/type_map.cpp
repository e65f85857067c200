// Type mapping between host types and CDF data types (see type_map.h).
#include "type_map.h"

#include <cstdio>

#include "keywords.h"
#include "spine.h"

namespace zemcdf {

// Signed bytes go to a 16-bit integer because the host byte is unsigned: a stored -1 would
// otherwise come out as 255. EPOCH16 is a pair of doubles and so travels as one double complex.
int reading_host_type(long cdf_type) {
  switch (cdf_type) {
    case CDF_INT1:
    case CDF_BYTE:
    case CDF_INT2: return ZEM_TYP_INT;
    case CDF_UINT2: return ZEM_TYP_UINT16;
    case CDF_INT4: return ZEM_TYP_INT32;
    case CDF_UINT4: return ZEM_TYP_UINT32;
    case CDF_INT8:
    case CDF_TIME_TT2000: return ZEM_TYP_INT64;
    case CDF_UINT1:
    case CDF_CHAR:
    case CDF_UCHAR: return ZEM_TYP_UINT8;
    case CDF_REAL4:
    case CDF_FLOAT: return ZEM_TYP_FLOAT32;
    case CDF_REAL8:
    case CDF_EPOCH:
    case CDF_DOUBLE: return ZEM_TYP_FLOAT64;
    case CDF_EPOCH16: return ZEM_TYP_CPLX_FLOAT64;
    default: return -1;
  }
}

namespace {
// CDF has two codes for a signed byte, and both lookups that warn about widening must treat them
// alike.
bool signed_byte(long cdf_type) { return cdf_type == CDF_INT1 || cdf_type == CDF_BYTE; }
}  // namespace

// An unknown type passes through as -1 without a message, so the caller has to test for it;
// get_zem_type2 raises a message instead.
int toZEMdataType(long cdf_type, long attr_num, long entry_num) {
  if (signed_byte(cdf_type)) {
    char text[257];
    std::snprintf(text, sizeof text, "signed bytes to ZEM_TYP_INT at attnum:%ld entrynum:%ld", attr_num, entry_num);
    message(M_CONVERTING, ZEM_MSG_WARN, static_cast<const char *>(text));
  }
  return reading_host_type(cdf_type);
}

// One library call selects the file and the variable and then fetches both facts, so no earlier
// selection matters. The locals start at zero to stay defined if the call fills nothing in.
long ZEM_cdf_data_type(CDFid id, long var_num, long *num_elems, int is_z) {
  long type = 0, count = 0;
  CDFstatus status = lib(FN_SELECT, IT_CDF, id, is_z ? IT_ZVAR : IT_RVAR, var_num, FN_GET,
                         is_z ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE, &type, is_z ? IT_ZVAR_NUM_ELEMS : IT_RVAR_NUM_ELEMS,
                         &count, FN_END);
  report_status(status);
  if (num_elems) *num_elems = count;
  return type;
}

// The element count is stored before the type is judged, so the caller's variable is set even for
// a type that leads to the message.
int get_zem_type2(CDFid id, long var_num, long *num_elems, int is_z) {
  long type = ZEM_cdf_data_type(id, var_num, num_elems, is_z);
  if (signed_byte(type)) {
    char text[257];
    std::snprintf(text, sizeof text, "signed bytes to ZEM_TYP_INT for varnum: %ld", var_num);
    message(M_CONVERTING, ZEM_MSG_WARN, static_cast<const char *>(text));
  }
  int host = reading_host_type(type);
  if (host < 0) message(M_ERROR, ZEM_MSG_STOP_FILE, "corrupt CDF file; bad type");
  return host;
}

// This is the write direction and not a mirror of reading_host_type: signed byte types are
// converted to bytes here, although reading widens them to 16 bits. A new data type needs a case
// in both switches.
ZemVariable *convert_for_data_type(long data_type, ZemVariable *value) {
  int host = 0;
  switch (data_type) {
    case CDF_INT1:
    case CDF_UINT1:
    case CDF_BYTE:
    case CDF_CHAR:
    case CDF_UCHAR: return ZEM_CvtByte(1, &value);
    case CDF_INT2: host = ZEM_TYP_INT; break;
    case CDF_INT4: host = ZEM_TYP_INT32; break;
    case CDF_INT8:
    case CDF_TIME_TT2000: host = ZEM_TYP_INT64; break;
    case CDF_UINT2: host = ZEM_TYP_UINT16; break;
    case CDF_UINT4: host = ZEM_TYP_UINT32; break;
    case CDF_REAL4:
    case CDF_FLOAT: host = ZEM_TYP_FLOAT32; break;
    case CDF_REAL8:
    case CDF_EPOCH:
    case CDF_DOUBLE: host = ZEM_TYP_FLOAT64; break;
    case CDF_EPOCH16: host = ZEM_TYP_CPLX_FLOAT64; break;
    default: return nullptr;
  }
  return ZEM_VarTypeConvert(value, host);
}

// The variable's type is looked up in the file first, which also stores the element count, even
// when the result is null.
ZemVariable *cvt_to_cdf_type(CDFid id, long var_num, ZemVariable *value, long *num_elems, int is_z) {
  return convert_for_data_type(ZEM_cdf_data_type(id, var_num, num_elems, is_z), value);
}

// CDF_BYTE and CDF_INT1, or CDF_FLOAT and CDF_REAL4, have the same host type but different codes,
// so each keeps its own name.
const char *CDFgetDataTypeString(long data_type) {
  switch (data_type) {
    case CDF_INT1: return "CDF_INT1";
    case CDF_INT2: return "CDF_INT2";
    case CDF_INT4: return "CDF_INT4";
    case CDF_INT8: return "CDF_INT8";
    case CDF_UINT1: return "CDF_UINT1";
    case CDF_UINT2: return "CDF_UINT2";
    case CDF_UINT4: return "CDF_UINT4";
    case CDF_REAL4: return "CDF_REAL4";
    case CDF_REAL8: return "CDF_REAL8";
    case CDF_EPOCH: return "CDF_EPOCH";
    case CDF_EPOCH16: return "CDF_EPOCH16";
    case CDF_TIME_TT2000: return "CDF_TIME_TT2000";
    case CDF_BYTE: return "CDF_BYTE";
    case CDF_FLOAT: return "CDF_FLOAT";
    case CDF_DOUBLE: return "CDF_DOUBLE";
    case CDF_CHAR: return "CDF_CHAR";
    case CDF_UCHAR: return "CDF_UCHAR";
    default: return "UNKNOWN";
  }
}

// Time types are mostly not a default: INT64 gives CDF_INT8 and FLOAT64 gives CDF_DOUBLE unless a
// switch says otherwise. Double complex has only EPOCH16 to go to. The 0 for other types is what
// choose_entry_type tests to refuse a value.
long entry_default_type(int host_type) {
  switch (host_type) {
    case ZEM_TYP_UINT8: return CDF_UINT1;
    case ZEM_TYP_INT: return CDF_INT2;
    case ZEM_TYP_INT32: return CDF_INT4;
    case ZEM_TYP_FLOAT32: return CDF_FLOAT;
    case ZEM_TYP_FLOAT64: return CDF_DOUBLE;
    case ZEM_TYP_TEXT: return CDF_CHAR;
    case ZEM_TYP_CPLX_FLOAT64: return CDF_EPOCH16;
    case ZEM_TYP_UINT16: return CDF_UINT2;
    case ZEM_TYP_UINT32: return CDF_UINT4;
    case ZEM_TYP_INT64: return CDF_INT8;
    default: return 0;
  }
}

// Acceptance does not settle the final type. CDF_EPOCH is accepted for double complex and INT64
// values, but choose_entry_type then replaces it with EPOCH16 or TT2000. The byte types accepted
// for a 16-bit integer also depend on its values, which are checked there.
bool entry_switch_accepted(int host_type, long t) {
  switch (host_type) {
    case ZEM_TYP_UINT8: return t == CDF_INT1 || t == CDF_UINT1 || t == CDF_BYTE || t == CDF_CHAR || t == CDF_UCHAR;
    case ZEM_TYP_INT: return t == CDF_INT2 || t == CDF_INT1 || t == CDF_BYTE;
    case ZEM_TYP_INT32: return t == CDF_INT4;
    case ZEM_TYP_FLOAT32: return t == CDF_REAL4 || t == CDF_FLOAT;
    case ZEM_TYP_FLOAT64: return t == CDF_REAL8 || t == CDF_EPOCH || t == CDF_DOUBLE;
    case ZEM_TYP_TEXT: return t == CDF_CHAR || t == CDF_UCHAR;
    case ZEM_TYP_CPLX_FLOAT64: return t == CDF_EPOCH16 || t == CDF_EPOCH;
    case ZEM_TYP_UINT16: return t == CDF_UINT2;
    case ZEM_TYP_UINT32: return t == CDF_UINT4;
    case ZEM_TYP_INT64: return t == CDF_INT8 || t == CDF_TIME_TT2000 || t == CDF_EPOCH;
    default: return false;
  }
}

// The checks run from general to specific: undefined value, number of switches, host type, then
// the match between the two. With no switch set, an INT32 value gives CDF_INT4.
long choose_entry_type(ZemVariable *v, const int32_t *switches) {
  const int t = v->type;
  if (t == ZEM_TYP_NONE) ZEM_MessageVE_UNDEFVAR(v, ZEM_MSG_STOP);
  int set = 0;
  long chosen = 0;
  // The loop keeps the last switch that is set, so chosen is meaningful only when the count is
  // exactly one.
  for (int i = 0; i < kTypeSwitches; ++i)
    if (switches[i]) ++set, chosen = kTypeSwitchDataType[i];
  if (set > 1) stop(M_TOOMANYTYPES);
  // Tested before the default is returned and before the match, so an unwritten host type gets its
  // own message with or without a switch.
  if (entry_default_type(t) == 0) stop(M_UNSUPPORTEDTYPE, ZEM_VarName(v));
  if (set == 0) return entry_default_type(t);
  if (!entry_switch_accepted(t, chosen)) stop(M_DATATYPEMISMATCHED);
  // This is the one accepted pairing that narrows the value, so each element must survive the cast
  // to a signed byte. For example, 200 becomes -56 and ends the command, while -128 stays equal
  // and passes.
  if (t == ZEM_TYP_INT && (chosen == CDF_INT1 || chosen == CDF_BYTE)) {
    int64_t n = 0;
    char *data = nullptr;
    ZEM_VarGetData(v, &n, &data, 1);
    const auto *values = reinterpret_cast<const int16_t *>(data);
    for (int64_t i = 0; i < n; ++i)
      if (values[i] != static_cast<int8_t>(values[i])) stop(M_DATAVALUEOUTOFRANGE);
  }
  // The general EPOCH switch takes the precision of the value: a pair of doubles is written as
  // EPOCH16 and a 64-bit integer as TT2000.
  if (chosen == CDF_EPOCH && t == ZEM_TYP_CPLX_FLOAT64) return CDF_EPOCH16;
  if (chosen == CDF_EPOCH && t == ZEM_TYP_INT64) return CDF_TIME_TT2000;
  return chosen;
}

}  // namespace zemcdf
