// The module's entry point and the tables it hands to the host: the routine
// tables (24 functions, 23 procedures, each sorted by name) and the 45 messages of
// the block ZEM_MBLK_CDF in the order of their numbers.
#include "routines.h"
#include "spine.h"
#include "tables.h"

// Hands the module's tables to the host through three exported entry points with C linkage.
// ZEM_Load does the whole job: it defines the message block, keeps its handle in
// zem_cdf_msg_block, then registers the functions and the procedures. Every message and stop call
// in the module passes that handle, so it has to be set before a routine can report anything.
// zem_cdf_rtn_init and zem_cdf_msg_init each do one half of the work, and neither touches the kept
// handle. Each entry point returns zero or a null handle when the host refuses a table.
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace zemcdf {

namespace {
// Accepts a pointer to a function of whatever signature and erases it to the one pointer type of
// the tables. The cast ends the compiler's type checking: a procedure listed among the functions
// would still compile, so the table a routine is put in must match its real signature.
template <class R>
ZemRoutinePtr as_routine(R *routine) {
  return reinterpret_cast<ZemRoutinePtr>(routine);
}
// Marks a routine that accepts keywords. A row with 0 instead, such as CDF_ATTNUM, declares
// positional arguments only.
constexpr uint32_t kKw = ZEM_RTN_KEYWORDS;
}  // namespace

// Builds one table row: the routine, its host name, the least and the greatest number of
// positional arguments, and the flags. The last field is left null in each row.
#define RTN(fn, name, lo, hi, flags) {as_routine(fn), name, lo, hi, flags, nullptr}

// Keep the rows in name order when adding one; a name comes before the longer names that start
// with it, as CDF_ENCODE_EPOCH does before CDF_ENCODE_EPOCH16. Change kFunctionCount along with
// the rows: an extra row fails to compile, but a missing one leaves a zeroed entry at the end that
// is still counted when the table is registered.
ZemRoutineDef function_addr[kFunctionCount] = {
    RTN(ZEM_cdf_attcreate, "CDF_ATTCREATE", 2, 2, kKw),
    RTN(ZEM_cdf_attexists, "CDF_ATTEXISTS", 2, 3, kKw),
    RTN(ZEM_cdf_attnum, "CDF_ATTNUM", 2, 2, 0),
    RTN(ZEM_cdf_create, "CDF_CREATE", 1, 2, kKw),
    RTN(ZEM_cdf_encode_epoch, "CDF_ENCODE_EPOCH", 1, 2, kKw),
    RTN(ZEM_cdf_encode_epoch16, "CDF_ENCODE_EPOCH16", 1, 2, kKw),
    RTN(ZEM_cdf_encode_tt2000, "CDF_ENCODE_TT2000", 1, 2, kKw),
    RTN(ZEM_cdf_epoch_compare, "CDF_EPOCH_COMPARE", 2, 3, 0),
    RTN(ZEM_cdf_epoch_diff, "CDF_EPOCH_DIFF", 2, 2, kKw),
    RTN(ZEM_cdf_epoch_fromjuldays, "CDF_EPOCH_FROMJULDAYS", 1, 1, kKw),
    RTN(ZEM_cdf_epoch_tojuldays, "CDF_EPOCH_TOJULDAYS", 1, 1, kKw),
    RTN(ZEM_cdf_epoch_unixtime, "CDF_EPOCH_UNIXTIME", 1, 1, kKw),
    RTN(ZEM_cdf_error, "CDF_ERROR", 1, 1, 0),
    RTN(ZEM_cdf_inquire, "CDF_INQUIRE", 1, 1, 0),
    RTN(ZEM_cdf_leapseconds_info, "CDF_LEAPSECONDS_INFO", 0, 0, 0),
    RTN(ZEM_cdf_open, "CDF_OPEN", 1, 1, kKw),
    RTN(ZEM_cdf_parse_epoch, "CDF_PARSE_EPOCH", 1, 1, 0),
    RTN(ZEM_cdf_parse_epoch16, "CDF_PARSE_EPOCH16", 1, 1, 0),
    RTN(ZEM_cdf_parse_tt2000, "CDF_PARSE_TT2000", 1, 1, 0),
    RTN(ZEM_cdf_readcdf, "CDF_READCDF", 1, 1, kKw),
    RTN(ZEM_cdf_readvariable, "CDF_READVARIABLE", 2, 2, kKw),
    RTN(ZEM_cdf_varcreate, "CDF_VARCREATE", 2, 3, kKw),
    RTN(ZEM_cdf_varinq, "CDF_VARINQ", 2, 2, kKw),
    RTN(ZEM_cdf_varnum, "CDF_VARNUM", 2, 3, 0),
};

// The same rules of order and count hold here, with kProcedureCount. Where the two bounds differ,
// the arguments beyond the lower one are optional: CDF_ATTGET_ENTRY takes 4 to 6, and
// KeywordParse::arg gives null for a position that was not passed.
ZemRoutineDef procedure_addr[kProcedureCount] = {
    RTN(ZEM_cdf_attdelete, "CDF_ATTDELETE", 2, 3, kKw),
    RTN(ZEM_cdf_attget, "CDF_ATTGET", 4, 4, kKw),
    RTN(ZEM_cdf_attget_entry, "CDF_ATTGET_ENTRY", 4, 6, kKw),
    RTN(ZEM_cdf_attinq, "CDF_ATTINQ", 5, 6, 0),
    RTN(ZEM_cdf_attput, "CDF_ATTPUT", 4, 4, kKw),
    RTN(ZEM_cdf_attrename, "CDF_ATTRENAME", 3, 3, 0),
    RTN(ZEM_cdf_close, "CDF_CLOSE", 1, 1, 0),
    RTN(ZEM_cdf_compression, "CDF_COMPRESSION", 1, 1, kKw),
    RTN(ZEM_cdf_control, "CDF_CONTROL", 1, 1, kKw),
    RTN(ZEM_cdf_delete, "CDF_DELETE", 1, 1, 0),
    RTN(ZEM_cdf_doc, "CDF_DOC", 4, 4, kKw),
    RTN(ZEM_cdf_epoch, "CDF_EPOCH", 2, 11, kKw),
    RTN(ZEM_cdf_epoch16, "CDF_EPOCH16", 2, 11, kKw),
    RTN(ZEM_cdf_lib_info, "CDF_LIB_INFO", 0, 0, kKw),
    RTN(ZEM_cdf_set_cdf27_backward_compatible, "CDF_SET_CDF27_BACKWARD_COMPATIBLE", 0, 0, kKw),
    RTN(ZEM_cdf_set_md5checksum, "CDF_SET_MD5CHECKSUM", 1, 1, kKw),
    RTN(ZEM_cdf_set_validate, "CDF_SET_VALIDATE", 0, 0, kKw),
    RTN(ZEM_cdf_tt2000, "CDF_TT2000", 2, 11, kKw),
    RTN(ZEM_cdf_vardelete, "CDF_VARDELETE", 2, 2, kKw),
    RTN(ZEM_cdf_varget, "CDF_VARGET", 3, 3, kKw),
    RTN(ZEM_cdf_varget1, "CDF_VARGET1", 3, 3, kKw),
    RTN(ZEM_cdf_varput, "CDF_VARPUT", 3, 3, kKw),
    RTN(ZEM_cdf_varrename, "CDF_VARRENAME", 3, 3, kKw),
};
#undef RTN

// A message is found by its position, so the rows must follow the MessageNumber enum exactly.
// M_TOOMUCH is 7, hence the eighth row, and message() sends it as -7. A new message goes at the
// same place in both lists; the static_assert in spine.h checks only the enum's count, not this
// order. The formats also fix the argument types at the call: M_BADID needs a long for %ld,
// M_TOOMUCH an int for %d, and M_INFO two strings.
ZemMessageDef msg_arr[kMessageCount] = {
    {"ZEM_M_CDF_BADID", "%NInvalid CDFid: %ld"},
    {"ZEM_M_CDF_BAD_GZIP", "%NInvalid GZIP compression level (valid range is 1-9): %ld"},
    {"ZEM_M_CDF_ERROR", "%NCDF file error. %s"},
    {"ZEM_M_CDF_WARNING", "%NWarning, function did not complete as expected: %s"},
    {"ZEM_M_CDF_INFO", "%NFunction completed but: %s %s"},
    {"ZEM_M_CDF_LIB_SYNTAX", "%NError at argument %d. %s."},
    {"ZEM_M_CDF_BADATTRID", "%NFile format error. Attribute %s has a unknown type."},
    {"ZEM_M_CDF_TOOMUCH", "%NCannot write %d elements. The data area is not that big."},
    {"ZEM_M_CDF_VARNOTFOUND", "%NCannot find variable: %s."},
    {"ZEM_M_CDF_ATTNOTFOUND", "%NCannot find attribute: %s."},
    {"ZEM_M_CDF_UNSUPPORTEDTYPE", "%NAttempt to write unsupported data type: %s."},
    {"ZEM_M_CDF_UNSUPPORTED_COMPTYPE", "%NUnsupported compression type: %s."},
    {"ZEM_M_CDF_NOTENOUGHCOUNT", "%NInsufficient number of entries in COUNT: %s."},
    {"ZEM_M_CDF_NOTENOUGHINTERVAL", "%NInsufficient number of entries in INTERVAL: %s."},
    {"ZEM_M_CDF_NOTENOUGHOFFSET", "%NInsufficient number of entries in OFFSET: %s."},
    {"ZEM_M_CDF_BADVARIANCE", "%NDimensional variance must have 1 element for each CDF dimension: %s."},
    {"ZEM_M_CDF_BADVARIANCENOARG", "%NDimensional variance must have 1 element for each CDF dimension."},
    {"ZEM_M_CDF_TOOMANYDIMS", "%NValue array has too many dimensions: %s."},
    {"ZEM_M_CDF_TOOMANYDECODES", "%NToo many decodings chosen."},
    {"ZEM_M_CDF_TOOMANYENCODES", "%NToo many encodings chosen."},
    {"ZEM_M_CDF_TOOMANYTYPES", "%NToo many types specified."},
    {"ZEM_M_CDF_MUSTSPECIFYVAR", "%NMust specify a variable via VARIABLE keyword."},
    {"ZEM_M_CDF_MUSTSPECIFYATT", "%NMust specify an attribute via ATTRIBUTE keyword."},
    {"ZEM_M_CDF_CONVERTING", "%NWarning: converting %s."},
    {"ZEM_M_CDF_BADDIMFIRST",
     "%NWarning: First dimension of data is larger than NumElem in CDF declaration - extra data is truncated."},
    {"ZEM_M_CDF_BADEPOCHTYPE", "%NBAD Epoch Type, Epoch must either be 0,1,2,3 or 4."},
    {"ZEM_M_CDF_BADEPOCHSTRING", "%NBAD Epoch String."},
    {"ZEM_M_CDF_BADEPOCHKEY", "%NMust specify /BREAKDOWN_EPOCH, or /COMPUTE_EPOCH."},
    {"ZEM_M_CDF_RECTOOMANYDIMS", "%N%s: Cannot read record. Too many dimensions."},
    {"ZEM_M_CDF_RECTOOMANYDIMSMULTI", "%N%s: Dimensionality too high to read multiple records."},
    {"ZEM_M_CDF_ILLEGAL_EPOCH_VALUE", "%N Illegal epoch value encountered."},
    {"ZEM_M_CDF_READONLY_IGNORED", "%N%s: Warning - opening a file in READONLY mode ignored."},
    {"ZEM_M_CDF_MALLOC_ERROR", "%N Malloc allocation error encountered."},
    {"ZEM_M_CDF_ILLEGAL_TT2000_VALUE", "%N Illegal tt2000 value encountered."},
    {"ZEM_M_CDF_BADEPOCHDATATYPE", "%N BAD Epoch Data Type for this routine."},
    {"ZEM_M_CDF_WARNFLOATEPOCH", "%N Float Epoch may not provide the precise date/time- use double."},
    {"ZEM_M_CDF_ONLYFORFULLRECORDS", "%NOnly full record reads can use /TO_COLUMN_MAJOR keyword."},
    {"ZEM_M_CDF_DATATYPEMISMATCHED", "%NData and the specified CDF type mismatched."},
    {"ZEM_M_CDF_DATAVALUEOUTOFRANGE", "%NData value is out side of the valid ranges for its type."},
    {"ZEM_M_CDF_TOOMANYKEYWORDS", "%NToo many key words."},
    {"ZEM_M_CDF_BADEPOCHUNIXDATATYPE", "%N BAD Epoch or Unix time Data Type for this routine."},
    {"ZEM_M_CDF_BADJULDAYDATATYPE", "%NMust specify /EPOCH, /LONGEPOCH or /TT2000."},
    {"ZEM_M_CDF_MUTUALEXCLUSIVEKWS", "%N%s and %s are mutually exclusive keywords."},
    {"ZEM_M_CDF_ONLY1ALLOWEDKEYWORDS", "%NOnly one of the keywords is allowed: %s."},
    {"ZEM_M_CDF_FUNCTIONNOTAVAILABLE", "%NThis function is not available prior to ZEM 8.3 version."},
};

}  // namespace zemcdf

using zemcdf::function_addr;
using zemcdf::procedure_addr;

// Registers the routines without defining the message block. The result is 1 only when both tables
// were accepted; a 0 does not tell which one was refused.
MODULE_EXPORT int zem_cdf_rtn_init(void) {
  // The second argument tells the host what the table holds: 1 for functions, 0 for procedures.
  if (!ZEM_SysRtnAdd(function_addr, 1, zemcdf::kFunctionCount)) return 0;
  return ZEM_SysRtnAdd(procedure_addr, 0, zemcdf::kProcedureCount) ? 1 : 0;
}

// Returns the new block's handle to the caller and does not store it in zem_cdf_msg_block.
MODULE_EXPORT ZemMsgBlock zem_cdf_msg_init(void) {
  return ZEM_MessageDefineBlock("ZEM_MBLK_CDF", zemcdf::kMessageCount, zemcdf::msg_arr);
}

// Returns 1 when everything was registered and 0 at the first step that fails; the later steps are
// then not tried.
MODULE_EXPORT int ZEM_Load(void) {
  // The block comes first so that its handle is in place before the host knows a routine that
  // could raise a message.
  zemcdf::zem_cdf_msg_block = ZEM_MessageDefineBlock("ZEM_MBLK_CDF", zemcdf::kMessageCount, zemcdf::msg_arr);
  // Without a block no routine is registered, since none could report its errors.
  if (!zemcdf::zem_cdf_msg_block) return 0;
  if (!ZEM_SysRtnAdd(function_addr, 1, zemcdf::kFunctionCount)) return 0;
  if (!ZEM_SysRtnAdd(procedure_addr, 0, zemcdf::kProcedureCount)) return 0;
  return 1;
}
