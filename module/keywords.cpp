// The keyword tables of the module and their slots (see keywords.h).
#include "keywords.h"

namespace zemcdf {

namespace {
// Binds keyword names to static slots: a row holds a name, a host type, a caller mask, a handling
// flag and the address of the slot the host's parse writes. A routine has its table parsed and
// then reads the slots, so their contents hold only until a table that uses them is parsed again.
// The KW_ macros spell out the common row shapes; rows with another type or mask are written in
// full. Rows must stay in strcmp order, and a null name closes a table. kKeywordTables at the end
// lists the tables by name.
constexpr uint16_t kAll = 1;  // the caller mask of every unshared table
}  // namespace

// An int32 switch storing v; an int32 value zeroed before each parse; an int32 or
// int64 value kept when absent (with a "specified" slot or none); input and output
// variables.
#define KW_SWITCH(name, slot, v) {name, ZEM_TYP_INT32, 0, kAll, ZEM_KW_SWITCH + (v), 0, nullptr, &(slot)}
// Zeroing makes an absent keyword and an explicit 0 look the same to the reader of the slot, so
// this shape suits values where 0 can stand for "not asked". REC_START=0 of CDF_READCDF leaves 0
// in rec_start, which options_of turns into -1, its mark for no request.
#define KW_ZERO32(name, slot) {name, ZEM_TYP_INT32, 0, kAll, ZEM_KW_ZERO, 0, nullptr, &(slot)}
// With a null given, nothing records whether the keyword was present, and the slot keeps whatever
// was in it before. Such a slot has to be preset before each parse, or an earlier call's value
// carries over.
#define KW_PLAIN32(name, slot, given) {name, ZEM_TYP_INT32, 0, kAll, ZEM_KW_PLAIN, 0, given, &(slot)}
// The slot is itself a ZemVariable pointer and the row stores the address of that pointer. Type 0
// names no numeric type, so the reader has to look at the variable's own type, as selection_of
// does for VARS.
#define KW_IN(name, slot) {name, 0, 0, kAll, ZEM_KW_IN, 0, nullptr, &(slot)}
// Needs the same kind of pointer slot as KW_IN; the flag alone marks the variable as one the
// routine stores into.
#define KW_OUT(name, slot) {name, 0, 0, kAll, ZEM_KW_OUT, 0, nullptr, &(slot)}
// Mask 0 shares no bit with kAll or with the caller bits 1, 2 and 4, and the slot is null, so this
// row has nowhere to store a value.
#define KW_LEADING {"", 0, 0, 0, 0, 0, nullptr, nullptr}
// The header declares the tables without a length, so this null name is the one mark a reader can
// stop at. A table without it would be read past its end.
#define KW_END {nullptr, 0, 0, 0, 0, 0, nullptr, nullptr}

// One slot for five tables: a parse of any of them can change it, so a routine should read it
// before calling another routine that parses one. CDF_VARCREATE, CDF_CONTROL and putget_keywords
// have a zvariable slot of their own and leave this one alone.
int32_t is_z_var;

// ---- CDF_CREATE: 47 switches ----
CreateSlots create_slots;

namespace {
// Slot order of the encodings (values stored by the keywords).
enum EncodingSlot {
  // These are array indexes, not encoding codes, and the distance between the two varies: E_MAC is
  // slot 8 with code 9, E_HP slot 9 with code 11, E_ARM_LITTLE slot 14 with code 17. A reader must
  // take the code from the slot's contents.
  E_NETWORK, E_SUN, E_VAX, E_DECSTATION, E_SGI, E_IBMPC, E_IBMRS, E_HOST, E_MAC, E_HP, E_NEXT,
  E_ALPHAOSF1, E_ALPHAVMSD, E_ALPHAVMSG, E_ARM_LITTLE, E_ARM_BIG, E_IA64VMSI, E_IA64VMSD, E_IA64VMSG
};
// E_IA64VMSG is 18, so the sum is 19. An enumerator inserted before it breaks the build until
// kEncodingSlots, which sizes both arrays of CreateSlots, is raised too; one added after it must
// take its place in this check.
static_assert(E_IA64VMSG + 1 == kEncodingSlots);
}  // namespace

// One stem gives two rows with the same code: "SUN" becomes SUN_DECODING and SUN_ENCODING, storing
// 2 in decoding[1] and encoding[1]. The decoding row comes first because D sorts before E.
#define KW_CODING(stem, slot, code)                                          \
  KW_SWITCH(stem "_DECODING", create_slots.decoding[slot], code),            \
  KW_SWITCH(stem "_ENCODING", create_slots.encoding[slot], code)

// The 21 stems fill 19 slots: MIPSEB writes 5 into the slot of SGI, and MIPSEL writes 4 into the
// slot of DECSTATION. The routine cannot tell which spelling was used and need not, as the codes
// agree.
ZemKeywordDef create_kwd[] = {
    KW_LEADING,
    KW_CODING("ALPHAOSF1", E_ALPHAOSF1, 13),
    KW_CODING("ALPHAVMSD", E_ALPHAVMSD, 14),
    KW_CODING("ALPHAVMSG", E_ALPHAVMSG, 15),
    KW_CODING("ARM_BIG", E_ARM_BIG, 18),
    KW_CODING("ARM_LITTLE", E_ARM_LITTLE, 17),
    KW_SWITCH("CLOBBER", create_slots.clobber, 1),
    KW_SWITCH("COL_MAJOR", create_slots.col_major, 1),
    KW_CODING("DECSTATION", E_DECSTATION, 4),
    KW_CODING("HOST", E_HOST, 8),
    KW_CODING("HP", E_HP, 11),
    KW_CODING("IA64VMSD", E_IA64VMSD, 20),
    KW_CODING("IA64VMSG", E_IA64VMSG, 21),
    KW_CODING("IA64VMSI", E_IA64VMSI, 19),
    KW_CODING("IBMPC", E_IBMPC, 6),
    KW_CODING("IBMRS", E_IBMRS, 7),
    KW_CODING("MAC", E_MAC, 9),
    KW_CODING("MIPSEB", E_SGI, 5),
    KW_CODING("MIPSEL", E_DECSTATION, 4),
    KW_SWITCH("MULTI_FILE", create_slots.multi_file, 1),
    KW_CODING("NETWORK", E_NETWORK, 1),
    KW_CODING("NEXT", E_NEXT, 12),
    KW_SWITCH("ROW_MAJOR", create_slots.row_major, 1),
    KW_CODING("SGI", E_SGI, 5),
    KW_SWITCH("SINGLE_FILE", create_slots.single_file, 1),
    KW_CODING("SUN", E_SUN, 2),
    KW_CODING("VAX", E_VAX, 3),
    KW_END,
};
#undef KW_CODING

// ---- Other file routines ----
int32_t open_readonly;
// Without the leading row, READONLY is the first entry and the end row the second.
ZemKeywordDef open_kwd[] = {KW_SWITCH("READONLY", open_readonly, 1), KW_END};

// Holds a pointer to the caller's variable, not the increment itself.
ZemVariable *doc_increment;
ZemKeywordDef increment_kwd[] = {KW_OUT("INCREMENT", doc_increment), KW_END};

// YES and NO have separate slots, so a reader can tell neither, either and both apart.
YesNoSlots backward_slots;
// NO precedes YES for the sort, while the struct declares yes first; rows name their field, so the
// two orders need not agree.
ZemKeywordDef backward_kwd[] = {KW_ZERO32("NO", backward_slots.no), KW_ZERO32("YES", backward_slots.yes), KW_END};
YesNoSlots validate_slots;
// Has the shape of backward_kwd but its own slots, so a parse for one routine does not disturb the
// other.
ZemKeywordDef validate_kwd[] = {KW_ZERO32("NO", validate_slots.no), KW_ZERO32("YES", validate_slots.yes), KW_END};

int32_t md5_remove;
// REMOVE=0 leaves the same 0 as leaving the keyword out.
ZemKeywordDef md5checksum_kwd[] = {KW_ZERO32("REMOVE", md5_remove), KW_END};

// ---- Attribute routines ----
ZemKeywordDef zvar_kwd[] = {KW_SWITCH("ZVARIABLE", is_z_var, 1), KW_END};

AttCreateSlots attcreate_slots;
// The table does not keep the two scopes apart: one parse can set both slots to 1, and the choice
// is left to the routine.
ZemKeywordDef attcreate_kwd[] = {
    KW_SWITCH("GLOBAL_SCOPE", attcreate_slots.global_scope, 1),
    KW_SWITCH("VARIABLE_SCOPE", attcreate_slots.variable_scope, 1),
    KW_END,
};

// Indexed by TypeSwitch, so a value's position matters and its size does not: TS_CDF_LONG_EPOCH is
// 9, and entry 9 is 32. The fixed length would fill a forgotten entry at the end with 0 instead of
// failing to build.
const long kTypeSwitchDataType[kTypeSwitches] = {
    41 /* CDF_BYTE */,  51 /* CDF_CHAR */,   45 /* CDF_DOUBLE */, 31 /* CDF_EPOCH */,
    44 /* CDF_FLOAT */, 1 /* CDF_INT1 */,    2 /* CDF_INT2 */,    4 /* CDF_INT4 */,
    8 /* CDF_INT8 */,   32 /* CDF_EPOCH16 */, 21 /* CDF_REAL4 */, 22 /* CDF_REAL8 */,
    33 /* CDF_TIME_TT2000 */, 52 /* CDF_UCHAR */, 11 /* CDF_UINT1 */, 12 /* CDF_UINT2 */,
    14 /* CDF_UINT4 */,
};

// Expands to 17 rows without a final comma, so the table that uses it writes its own. The names
// share the prefix CDF_, so the block can stand as a whole between ALLOCATERECS and DIMENSIONS, or
// before ZVARIABLE, without breaking the sort.
#define KW_TYPES(slots)                                                        \
  KW_SWITCH("CDF_BYTE", slots[TS_CDF_BYTE], 1),                                \
  KW_SWITCH("CDF_CHAR", slots[TS_CDF_CHAR], 1),                                \
  KW_SWITCH("CDF_DOUBLE", slots[TS_CDF_DOUBLE], 1),                            \
  KW_SWITCH("CDF_EPOCH", slots[TS_CDF_EPOCH], 1),                              \
  KW_SWITCH("CDF_FLOAT", slots[TS_CDF_FLOAT], 1),                              \
  KW_SWITCH("CDF_INT1", slots[TS_CDF_INT1], 1),                                \
  KW_SWITCH("CDF_INT2", slots[TS_CDF_INT2], 1),                                \
  KW_SWITCH("CDF_INT4", slots[TS_CDF_INT4], 1),                                \
  KW_SWITCH("CDF_INT8", slots[TS_CDF_INT8], 1),                                \
  KW_SWITCH("CDF_LONG_EPOCH", slots[TS_CDF_LONG_EPOCH], 1),                    \
  KW_SWITCH("CDF_REAL4", slots[TS_CDF_REAL4], 1),                              \
  KW_SWITCH("CDF_REAL8", slots[TS_CDF_REAL8], 1),                              \
  KW_SWITCH("CDF_TIME_TT2000", slots[TS_CDF_TIME_TT2000], 1),                  \
  KW_SWITCH("CDF_UCHAR", slots[TS_CDF_UCHAR], 1),                              \
  KW_SWITCH("CDF_UINT1", slots[TS_CDF_UINT1], 1),                              \
  KW_SWITCH("CDF_UINT2", slots[TS_CDF_UINT2], 1),                              \
  KW_SWITCH("CDF_UINT4", slots[TS_CDF_UINT4], 1)

// Runs parallel to kTypeSwitchDataType: a 1 in attput_types[5] (TS_CDF_INT1) stands for data type
// 1. More than one element can be 1 after a single parse.
int32_t attput_types[kTypeSwitches];
ZemKeywordDef attput_kwd[] = {KW_TYPES(attput_types), KW_SWITCH("ZVARIABLE", is_z_var, 1), KW_END};

ZemVariable *attget_cdf_type;
// Mixes a pointer slot of its own with the shared is_z_var, so a call of CDF_ATTGET also changes
// what the other sharing tables' routines would read.
ZemKeywordDef attget_kwd[] = {KW_OUT("CDF_TYPE", attget_cdf_type), KW_SWITCH("ZVARIABLE", is_z_var, 1), KW_END};

AttGetEntrySlots attget_entry_slots;
ZemKeywordDef attget_entry_kwd[] = {
    KW_OUT("ATTRIBUTE_NAME", attget_entry_slots.attribute_name),
    KW_OUT("CDF_TYPE", attget_entry_slots.cdf_type),
    KW_SWITCH("GLOBAL_SCOPE", attget_entry_slots.global_scope, 1),
    KW_SWITCH("ZVARIABLE", is_z_var, 1),
    KW_END,
};

// ---- CDF_VARCREATE ----
VarCreateSlots varcreate_slots = {0, 0, {}, {}, {8, 0, varcreate_slots.dimensions_buf}, 0, 1, 0, 0, 0};
// ALLOCATERECS and DIMENSIONS have "specified" slots, so their presence can be tested apart from
// their values. NUMELEM has none and depends on being preset. DIMENSIONS is written through the
// descriptor into dimensions_buf, whose 8 elements match the descriptor's limit of 8.
ZemKeywordDef varcreate_kwd[] = {
    KW_LEADING,
    {"ALLOCATERECS", ZEM_TYP_INT64, 0, kAll, ZEM_KW_PLAIN, 0, &varcreate_slots.allocaterecs_given,
     &varcreate_slots.allocaterecs},
    KW_TYPES(varcreate_slots.types),
    {"DIMENSIONS", ZEM_TYP_INT32, 0, kAll, ZEM_KW_ARRAY, 0, &varcreate_slots.dimensions_given,
     &varcreate_slots.dimensions},
    KW_PLAIN32("NUMELEM", varcreate_slots.numelem, nullptr),
    KW_SWITCH("REC_NOVARY", varcreate_slots.rec_novary, 1),
    KW_SWITCH("REC_VARY", varcreate_slots.rec_vary, 1),
    KW_SWITCH("ZVARIABLE", varcreate_slots.zvariable, 1),
    KW_END,
};
#undef KW_TYPES

// ---- putget_keywords ----
PutGetSlots putget_slots;
// The mask is a sum of caller bits: COUNT has 3 (1 + 2, put and get), STRING has 6 (2 + 4, the two
// readers), REC_COUNT has 2 (CDF_VARGET alone) and OFFSET has 7. A new row needs the bit of every
// routine that accepts it. REC_COUNT and REC_INTERVAL keep their old values when absent, so the
// routine must preset them.
ZemKeywordDef putget_keywords[] = {
    KW_LEADING,
    {"COUNT", 0, 0, 3, ZEM_KW_IN, 0, nullptr, &putget_slots.keycount_v},
    {"INTERVAL", 0, 0, 3, ZEM_KW_IN, 0, nullptr, &putget_slots.keyinterval_v},
    {"OFFSET", 0, 0, 7, ZEM_KW_IN, 0, nullptr, &putget_slots.keyoff_v},
    {"REC_COUNT", ZEM_TYP_INT64, 0, 2, ZEM_KW_PLAIN, 0, nullptr, &putget_slots.rec_count},
    {"REC_INTERVAL", ZEM_TYP_INT64, 0, 3, ZEM_KW_PLAIN, 0, nullptr, &putget_slots.rec_interval},
    {"REC_START", ZEM_TYP_INT64, 0, 7, ZEM_KW_ZERO, 0, nullptr, &putget_slots.rec_start},
    {"STRING", ZEM_TYP_INT32, 0, 6, ZEM_KW_ZERO, 0, nullptr, &putget_slots.get_string},
    {"TO_COLUMN_MAJOR", ZEM_TYP_INT32, 0, 7, ZEM_KW_ZERO, 0, nullptr, &putget_slots.toreorder},
    {"ZVARIABLE", ZEM_TYP_INT32, 0, 7, ZEM_KW_ZERO, 0, nullptr, &putget_slots.zvariable},
    KW_END,
};

// ---- Time routines ----
int32_t encode_style;
// EPOCH carries a number, not a switch, and 0 doubles as the value for an absent keyword.
ZemKeywordDef encode_epoch_kwd[] = {KW_ZERO32("EPOCH", encode_style), KW_END};

EpochSwitches tt2000_slots;
// Four independent switches; the table lets several be 1 at once.
ZemKeywordDef tt2000_kwd[] = {
    KW_SWITCH("BREAKDOWN_EPOCH", tt2000_slots.breakdown_epoch, 1),
    KW_SWITCH("COMPUTE_EPOCH", tt2000_slots.compute_epoch, 1),
    KW_SWITCH("TOINTEGER", tt2000_slots.tointeger, 1),
    KW_SWITCH("TT2000", tt2000_slots.tt2000, 1),
    KW_END,
};
EpochSwitches epoch16_slots;
// No row here points at tointeger or tt2000, so a parse of this table leaves those two fields of
// epoch16_slots alone.
ZemKeywordDef epoch16_kwd[] = {
    KW_SWITCH("BREAKDOWN_EPOCH", epoch16_slots.breakdown_epoch, 1),
    KW_SWITCH("COMPUTE_EPOCH", epoch16_slots.compute_epoch, 1),
    KW_END,
};
EpochSwitches epoch_slots;
// Same names as tt2000_kwd with separate slots, so a change to one table does not reach the other.
ZemKeywordDef epoch_kwd[] = {
    KW_SWITCH("BREAKDOWN_EPOCH", epoch_slots.breakdown_epoch, 1),
    KW_SWITCH("COMPUTE_EPOCH", epoch_slots.compute_epoch, 1),
    KW_SWITCH("TOINTEGER", epoch_slots.tointeger, 1),
    KW_SWITCH("TT2000", epoch_slots.tt2000, 1),
    KW_END,
};

EpochDiffSlots epoch_diff_slots;
// MICRO sorts before MILLI because C precedes L.
ZemKeywordDef epoch_diff_kwd[] = {
    KW_SWITCH("MICRO_SECONDS", epoch_diff_slots.micro_seconds, 1),
    KW_SWITCH("MILLI_SECONDS", epoch_diff_slots.milli_seconds, 1),
    KW_END,
};

JulianSlots unixtime_slots;
// The string field of unixtime_slots has no row here; JulianSlots is one struct serving three
// tables that each use part of it.
ZemKeywordDef unixtime_kwd[] = {
    KW_SWITCH("EPOCH", unixtime_slots.epoch, 1),
    KW_SWITCH("LONGEPOCH", unixtime_slots.longepoch, 1),
    KW_SWITCH("TT2000", unixtime_slots.tt2000, 1),
    KW_END,
};
JulianSlots tojuldays_slots;
ZemKeywordDef tojuldays_kwd[] = {KW_SWITCH("STRING", tojuldays_slots.string, 1), KW_END};
JulianSlots fromjuldays_slots;
// The one table of the three that fills all four JulianSlots fields.
ZemKeywordDef fromjuldays_kwd[] = {
    KW_SWITCH("EPOCH", fromjuldays_slots.epoch, 1),
    KW_SWITCH("LONGEPOCH", fromjuldays_slots.longepoch, 1),
    KW_SWITCH("STRING", fromjuldays_slots.string, 1),
    KW_SWITCH("TT2000", fromjuldays_slots.tt2000, 1),
    KW_END,
};

// ---- Control ----
LibInfoSlots lib_info_slots;
// These rows are outputs, so the slots receive variables to store into and carry no values in.
ZemKeywordDef lib_info_kwd[] = {
    KW_OUT("COPYRIGHT", lib_info_slots.copyright),
    KW_OUT("INCREMENT", lib_info_slots.increment),
    KW_OUT("LEAPSECONDLASTUPDATED", lib_info_slots.leapsecondlastupdated),
    KW_OUT("RELEASE", lib_info_slots.release),
    KW_OUT("SUBINCREMENT", lib_info_slots.subincrement),
    KW_OUT("VERSION", lib_info_slots.version),
    KW_END,
};

ControlSlots control_slots;
// Pastes _given to the field name, so SET_ZMODE uses control_slots.set_zmode and
// control_slots.set_zmode_given. A new field therefore needs a partner of that exact name. The
// partner lets a routine tell SET_ZMODE=0 from an absent SET_ZMODE.
#define KW_GIVEN32(name, field) KW_PLAIN32(name, control_slots.field, &control_slots.field##_given)
// SET_RVARS_CACHESIZE comes before SET_RVAR_CACHESIZE, and likewise for ZVARS, because strcmp
// ranks S below the underscore. SET_EXTENDRECS and SET_INITIALRECS have no "specified" slot, so
// for them 0 and absent are the same.
ZemKeywordDef control_kwd[] = {
    KW_LEADING,
    KW_IN("ATTRIBUTE", control_slots.attribute),
    KW_OUT("GET_ATTR_INFO", control_slots.get_attr_info),
    KW_OUT("GET_CACHESIZE", control_slots.get_cachesize),
    KW_OUT("GET_COPYRIGHT", control_slots.get_copyright),
    KW_OUT("GET_FILENAME", control_slots.get_filename),
    KW_OUT("GET_FORMAT", control_slots.get_format),
    KW_OUT("GET_LEAPSECONDLASTUPDATED", control_slots.get_leapsecondlastupdated),
    KW_OUT("GET_NEGTOPOSFP0_MODE", control_slots.get_negtoposfp0_mode),
    KW_OUT("GET_NUMATTRS", control_slots.get_numattrs),
    KW_OUT("GET_READONLY_MODE", control_slots.get_readonly_mode),
    KW_OUT("GET_RVAR_CACHESIZE", control_slots.get_rvar_cachesize),
    KW_OUT("GET_SPARSERECORDS", control_slots.get_sparserecords),
    KW_OUT("GET_VAR_INFO", control_slots.get_var_info),
    KW_OUT("GET_ZMODE", control_slots.get_zmode),
    KW_OUT("GET_ZVAR_CACHESIZE", control_slots.get_zvar_cachesize),
    KW_GIVEN32("SET_CACHESIZE", set_cachesize),
    KW_ZERO32("SET_EXTENDRECS", control_slots.set_extendrecs),
    KW_ZERO32("SET_INITIALRECS", control_slots.set_initialrecs),
    KW_GIVEN32("SET_LEAPSECONDLASTUPDATED", set_leapsecondlastupdated),
    KW_GIVEN32("SET_NEGTOPOSFP0_MODE", set_negtoposfp0_mode),
    KW_IN("SET_PADVALUE", control_slots.set_padvalue),
    KW_GIVEN32("SET_READONLY_MODE", set_readonly_mode),
    KW_GIVEN32("SET_RVARS_CACHESIZE", set_rvars_cachesize),
    KW_GIVEN32("SET_RVAR_CACHESIZE", set_rvar_cachesize),
    KW_IN("SET_SPARSERECORDS", control_slots.set_sparserecords),
    KW_GIVEN32("SET_ZMODE", set_zmode),
    KW_GIVEN32("SET_ZVARS_CACHESIZE", set_zvars_cachesize),
    KW_GIVEN32("SET_ZVAR_CACHESIZE", set_zvar_cachesize),
    KW_IN("VARIABLE", control_slots.variable),
    KW_SWITCH("ZVARIABLE", control_slots.zvariable, 1),
    KW_END,
};
#undef KW_GIVEN32

CompressionSlots compression_slots;
// The SET_ levels arrive as host variables, not as converted int32 values like those of
// control_kwd, so the routine does its own conversion. ZVARIABLE here writes the shared is_z_var.
ZemKeywordDef compression_kwd[] = {
    KW_LEADING,
    KW_OUT("GET_COMPRESSION", compression_slots.get_compression),
    KW_OUT("GET_GZIP_LEVEL", compression_slots.get_gzip_level),
    KW_OUT("GET_VAR_BLOCKINGFACTOR", compression_slots.get_var_blockingfactor),
    KW_OUT("GET_VAR_COMPRESSION", compression_slots.get_var_compression),
    KW_OUT("GET_VAR_GZIP_LEVEL", compression_slots.get_var_gzip_level),
    KW_IN("SET_COMPRESSION", compression_slots.set_compression),
    KW_IN("SET_GZIP_LEVEL", compression_slots.set_gzip_level),
    KW_IN("SET_VAR_BLOCKINGFACTOR", compression_slots.set_var_blockingfactor),
    KW_IN("SET_VAR_COMPRESSION", compression_slots.set_var_compression),
    KW_IN("SET_VAR_GZIP_LEVEL", compression_slots.set_var_gzip_level),
    KW_IN("VARIABLE", compression_slots.variable),
    KW_SWITCH("ZVARIABLE", is_z_var, 1),
    KW_END,
};

// ---- Whole-file readers ----
ReadSlots readcdf_slots;
// The table accepts any mix of the content switches; ZEM_cdf_readcdf itself rejects more than one
// of DATAONLY, METADATA, INFO, GLOBALS, VARATTRS and NOENTRY. VARS stays a pointer because it may
// hold names or numbers.
ZemKeywordDef readcdf_kwd[] = {
    KW_SWITCH("DATAONLY", readcdf_slots.dataonly, 1),
    KW_SWITCH("ENCODING", readcdf_slots.encoding, 1),
    KW_SWITCH("GLOBALS", readcdf_slots.globals, 1),
    KW_SWITCH("INFO", readcdf_slots.info, 1),
    KW_SWITCH("METADATA", readcdf_slots.metadata, 1),
    KW_SWITCH("NOENTRY", readcdf_slots.noentry, 1),
    KW_ZERO32("REC_COUNT", readcdf_slots.rec_count),
    KW_ZERO32("REC_START", readcdf_slots.rec_start),
    KW_SWITCH("STRING", readcdf_slots.string, 1),
    KW_SWITCH("TO_COLUMN_MAJOR", readcdf_slots.to_column_major, 1),
    KW_SWITCH("VARATTRS", readcdf_slots.varattrs, 1),
    KW_IN("VARS", readcdf_slots.vars),
    KW_END,
};
ReadSlots readvariable_slots;
// Fills the same struct as readcdf_kwd, which lets options_of serve both readers. Globals,
// metadata, noentry and vars have no row here, so code reading readvariable_slots should not
// depend on them.
ZemKeywordDef readvariable_kwd[] = {
    KW_SWITCH("DATAONLY", readvariable_slots.dataonly, 1),
    KW_SWITCH("ENCODING", readvariable_slots.encoding, 1),
    KW_SWITCH("INFO", readvariable_slots.info, 1),
    KW_ZERO32("REC_COUNT", readvariable_slots.rec_count),
    KW_ZERO32("REC_START", readvariable_slots.rec_start),
    KW_SWITCH("STRING", readvariable_slots.string, 1),
    KW_SWITCH("TO_COLUMN_MAJOR", readvariable_slots.to_column_major, 1),
    KW_SWITCH("VARATTRS", readvariable_slots.varattrs, 1),
    KW_END,
};

// An entry holds just the address of the first row, so a walker has to go on to the null name. The
// list is kept by hand: a new table does not appear until it is added here.
const KeywordTableInfo kKeywordTables[] = {
    {"create_kwd", create_kwd},
    {"open_kwd", open_kwd},
    {"increment_kwd", increment_kwd},
    {"backward_kwd", backward_kwd},
    {"validate_kwd", validate_kwd},
    {"md5checksum_kwd", md5checksum_kwd},
    {"zvar_kwd", zvar_kwd},
    {"attcreate_kwd", attcreate_kwd},
    {"attput_kwd", attput_kwd},
    {"attget_kwd", attget_kwd},
    {"attget_entry_kwd", attget_entry_kwd},
    {"varcreate_kwd", varcreate_kwd},
    {"putget_keywords", putget_keywords},
    {"encode_epoch_kwd", encode_epoch_kwd},
    {"tt2000_kwd", tt2000_kwd},
    {"epoch16_kwd", epoch16_kwd},
    {"epoch_kwd", epoch_kwd},
    {"epoch_diff_kwd", epoch_diff_kwd},
    {"unixtime_kwd", unixtime_kwd},
    {"tojuldays_kwd", tojuldays_kwd},
    {"fromjuldays_kwd", fromjuldays_kwd},
    {"lib_info_kwd", lib_info_kwd},
    {"control_kwd", control_kwd},
    {"compression_kwd", compression_kwd},
    {"readcdf_kwd", readcdf_kwd},
    {"readvariable_kwd", readvariable_kwd},
};
// Computed here because the header shows the array without a length, so sizeof does not work on it
// elsewhere. The extern declaration there gives this const a name other files can link to.
const int kKeywordTableCount = sizeof kKeywordTables / sizeof kKeywordTables[0];

}  // namespace zemcdf
