// keywords.h - the module's keyword tables and the static slots the host's keyword
// parse fills. Each table is sorted by name (strcmp) and ends with a record whose
// name is null; the tables of CDF_CREATE, CDF_VARCREATE, CDF_CONTROL,
// CDF_COMPRESSION and putget_keywords begin with a record whose name is "".
// One set of slots per table; the ZVARIABLE entries of zvar_kwd and of the tables of
// CDF_ATTPUT, CDF_ATTGET, CDF_ATTGET_ENTRY and CDF_COMPRESSION share is_z_var.
#pragma once

#include <cstdint>

#include "zem.h"

namespace zemcdf {

// ---- Shared slots ----
extern int32_t is_z_var;  // ZVARIABLE of zvar_kwd, CDF_ATTPUT, CDF_ATTGET, CDF_ATTGET_ENTRY, CDF_COMPRESSION

// ---- File routines ----
// The encodings that CDF_CREATE's keywords name, in slot order (19 slots; MIPSEL
// shares DECSTATION's slot and MIPSEB shares SGI's).
constexpr int kEncodingSlots = 19;
struct CreateSlots {
  int32_t encoding[kEncodingSlots];  // <NAME>_ENCODING stores the encoding code
  int32_t decoding[kEncodingSlots];  // <NAME>_DECODING stores the decoding code
  int32_t clobber, col_major, row_major, single_file, multi_file;  // each stores 1
};
extern CreateSlots create_slots;
extern ZemKeywordDef create_kwd[];

extern int32_t open_readonly;  // READONLY
extern ZemKeywordDef open_kwd[];

extern ZemVariable *doc_increment;  // INCREMENT (output)
extern ZemKeywordDef increment_kwd[];

struct YesNoSlots {
  int32_t yes, no;  // zeroed before each parse
};
extern YesNoSlots backward_slots;  // CDF_SET_CDF27_BACKWARD_COMPATIBLE
extern ZemKeywordDef backward_kwd[];
extern YesNoSlots validate_slots;  // CDF_SET_VALIDATE
extern ZemKeywordDef validate_kwd[];

extern int32_t md5_remove;  // REMOVE of CDF_SET_MD5CHECKSUM
extern ZemKeywordDef md5checksum_kwd[];

// ---- Attribute routines ----
extern ZemKeywordDef zvar_kwd[];  // ZVARIABLE alone: attexists, attdelete, vardelete, varrename, varinq

struct AttCreateSlots {
  int32_t global_scope, variable_scope;
};
extern AttCreateSlots attcreate_slots;
extern ZemKeywordDef attcreate_kwd[];

// The 17 CDF type switches of CDF_ATTPUT and CDF_VARCREATE, in table order.
constexpr int kTypeSwitches = 17;
enum TypeSwitch {
  TS_CDF_BYTE, TS_CDF_CHAR, TS_CDF_DOUBLE, TS_CDF_EPOCH, TS_CDF_FLOAT, TS_CDF_INT1,
  TS_CDF_INT2, TS_CDF_INT4, TS_CDF_INT8, TS_CDF_LONG_EPOCH, TS_CDF_REAL4, TS_CDF_REAL8,
  TS_CDF_TIME_TT2000, TS_CDF_UCHAR, TS_CDF_UINT1, TS_CDF_UINT2, TS_CDF_UINT4
};
// The CDF data type each switch names (CDF_LONG_EPOCH names CDF_EPOCH16).
extern const long kTypeSwitchDataType[kTypeSwitches];

extern int32_t attput_types[kTypeSwitches];  // each switch stores 1
extern ZemKeywordDef attput_kwd[];

extern ZemVariable *attget_cdf_type;  // CDF_TYPE (output)
extern ZemKeywordDef attget_kwd[];

struct AttGetEntrySlots {
  ZemVariable *attribute_name;  // output
  ZemVariable *cdf_type;        // output
  int32_t global_scope;         // accepted, not read
};
extern AttGetEntrySlots attget_entry_slots;
extern ZemKeywordDef attget_entry_kwd[];

// ---- Variable definition ----
struct VarCreateSlots {
  int64_t allocaterecs;
  int32_t allocaterecs_given;
  int32_t types[kTypeSwitches];  // each switch stores 1
  int32_t dimensions_buf[8];
  ZemKeywordArrayDesc dimensions;  // DIMENSIONS, at most 8 int32 sizes
  int32_t dimensions_given;
  int32_t numelem;  // plain: the routine sets 1 before each parse
  int32_t rec_novary, rec_vary, zvariable;
};
extern VarCreateSlots varcreate_slots;
extern ZemKeywordDef varcreate_kwd[];

// ---- Variable data: one table for CDF_VARPUT (mask 1), CDF_VARGET (2), CDF_VARGET1 (4) ----
constexpr int kMaskVarPut = 1, kMaskVarGet = 2, kMaskVarGet1 = 4;
struct PutGetSlots {
  ZemVariable *keycount_v, *keyinterval_v, *keyoff_v;  // COUNT, INTERVAL, OFFSET (inputs)
  int64_t rec_count;     // plain: preset by the routine
  int64_t rec_interval;  // plain: preset by the routine
  int64_t rec_start;     // 0 when absent
  int32_t get_string, toreorder, zvariable;  // 0 when absent
};
extern PutGetSlots putget_slots;
extern ZemKeywordDef putget_keywords[];

// ---- Time routines ----
extern int32_t encode_style;  // EPOCH of CDF_ENCODE_EPOCH/_EPOCH16/_TT2000, 0 when absent
extern ZemKeywordDef encode_epoch_kwd[];

struct EpochSwitches {
  int32_t breakdown_epoch, compute_epoch, tointeger, tt2000;  // each stores 1
};
extern EpochSwitches tt2000_slots;   // CDF_TT2000
extern ZemKeywordDef tt2000_kwd[];
extern EpochSwitches epoch16_slots;  // CDF_EPOCH16 (breakdown and compute only)
extern ZemKeywordDef epoch16_kwd[];
extern EpochSwitches epoch_slots;    // CDF_EPOCH
extern ZemKeywordDef epoch_kwd[];

struct EpochDiffSlots {
  int32_t micro_seconds, milli_seconds;
};
extern EpochDiffSlots epoch_diff_slots;
extern ZemKeywordDef epoch_diff_kwd[];

struct JulianSlots {
  int32_t epoch, longepoch, string, tt2000;  // each stores 1
};
extern JulianSlots unixtime_slots;      // EPOCH, LONGEPOCH, TT2000
extern ZemKeywordDef unixtime_kwd[];
extern JulianSlots tojuldays_slots;     // STRING
extern ZemKeywordDef tojuldays_kwd[];
extern JulianSlots fromjuldays_slots;   // EPOCH, LONGEPOCH, STRING, TT2000
extern ZemKeywordDef fromjuldays_kwd[];

// ---- Control ----
struct LibInfoSlots {
  ZemVariable *copyright, *increment, *leapsecondlastupdated, *release, *subincrement, *version;
};
extern LibInfoSlots lib_info_slots;
extern ZemKeywordDef lib_info_kwd[];

struct ControlSlots {
  // int32 inputs that act only when given (their "specified" slots say so)
  int32_t set_cachesize, set_leapsecondlastupdated, set_negtoposfp0_mode, set_readonly_mode,
      set_rvars_cachesize, set_rvar_cachesize, set_zmode, set_zvars_cachesize, set_zvar_cachesize;
  int32_t set_cachesize_given, set_leapsecondlastupdated_given, set_negtoposfp0_mode_given,
      set_readonly_mode_given, set_rvars_cachesize_given, set_rvar_cachesize_given, set_zmode_given,
      set_zvars_cachesize_given, set_zvar_cachesize_given;
  // int32 inputs zeroed before each parse
  int32_t set_extendrecs, set_initialrecs;
  // input variables
  ZemVariable *set_padvalue, *set_sparserecords, *attribute, *variable;
  int32_t zvariable;  // a slot of its own
  // outputs
  ZemVariable *get_attr_info, *get_cachesize, *get_copyright, *get_filename, *get_format,
      *get_leapsecondlastupdated, *get_negtoposfp0_mode, *get_numattrs, *get_readonly_mode,
      *get_rvar_cachesize, *get_sparserecords, *get_var_info, *get_zmode, *get_zvar_cachesize;
};
extern ControlSlots control_slots;
extern ZemKeywordDef control_kwd[];

struct CompressionSlots {
  ZemVariable *set_compression, *set_gzip_level, *set_var_compression, *set_var_gzip_level,
      *set_var_blockingfactor, *variable;  // inputs
  ZemVariable *get_compression, *get_gzip_level, *get_var_compression, *get_var_gzip_level,
      *get_var_blockingfactor;  // outputs
};
extern CompressionSlots compression_slots;
extern ZemKeywordDef compression_kwd[];

// ---- Whole-file readers ----
struct ReadSlots {
  int32_t dataonly, encoding, globals, info, metadata, noentry;  // switches
  int32_t rec_count, rec_start;                                  // 0 when absent
  int32_t string, to_column_major, varattrs;                     // switches
  ZemVariable *vars;                                             // input (CDF_READCDF only)
};
extern ReadSlots readcdf_slots;
extern ZemKeywordDef readcdf_kwd[];
extern ReadSlots readvariable_slots;
extern ZemKeywordDef readvariable_kwd[];

// Every keyword table with the name this module knows it by, for checks.
struct KeywordTableInfo {
  const char *name;
  ZemKeywordDef *table;
};
extern const KeywordTableInfo kKeywordTables[];
extern const int kKeywordTableCount;

}  // namespace zemcdf
