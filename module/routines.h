// routines.h - the 47 ZEM routines of the CDF module (24 functions, 23 procedures)
// and the exported epoch addition, as the routine tables register them.
#pragma once

#include "zem.h"

extern "C" {

// ---- Functions: each returns a new temporary that the host takes over ----
ZemVariable *ZEM_cdf_attcreate(int argc, ZemVariable *argv[], const char *argk);
// The functions in this group share one parameter list, so a table can hold them all through a
// single pointer type. A changed parameter or return type must be changed in the definition and in
// the table's pointer type too, because a call through a mismatched function pointer is undefined
// behaviour.
ZemVariable *ZEM_cdf_attexists(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_attnum(int argc, ZemVariable *argv[], const char *argk);
// C linkage leaves the parameter types out of the symbol name. These names therefore cannot be
// overloaded, and a definition compiled without this header would still link even if its
// parameters differed. Including the header beside the definitions lets the compiler report such a
// conflict.
ZemVariable *ZEM_cdf_create(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_encode_epoch(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_encode_epoch16(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_encode_tt2000(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_epoch_compare(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_epoch_diff(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_epoch_fromjuldays(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_epoch_tojuldays(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_epoch_unixtime(int argc, ZemVariable *argv[], const char *argk);
// The argc, argv and argk values have the form that KeywordParse takes. It hands them on unchanged
// and collects the positional arguments in its own array, so a routine that parses keywords should
// index that array rather than argv.
ZemVariable *ZEM_cdf_error(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_inquire(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_leapseconds_info(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_open(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_parse_epoch(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_parse_epoch16(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_parse_tt2000(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_readcdf(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_readvariable(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_varcreate(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_varinq(int argc, ZemVariable *argv[], const char *argk);
ZemVariable *ZEM_cdf_varnum(int argc, ZemVariable *argv[], const char *argk);

// ---- Procedures: results go to output arguments and output keywords ----
void ZEM_cdf_attdelete(int argc, ZemVariable *argv[], const char *argk);
// With a void return there is no temporary to hand back. A result has to be written through one of
// the variable pointers, and that variable must be able to keep it: require_receiver ends the
// command for a constant or a temporary expression.
void ZEM_cdf_attget(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_attget_entry(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_attinq(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_attput(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_attrename(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_close(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_compression(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_control(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_delete(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_doc(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_epoch(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_epoch16(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_lib_info(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_set_cdf27_backward_compatible(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_set_md5checksum(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_set_validate(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_tt2000(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_vardelete(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_varget(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_varget1(int argc, ZemVariable *argv[], const char *argk);
void ZEM_cdf_varput(int argc, ZemVariable *argv[], const char *argk);
// This is the last declaration with the three-parameter form. The epoch addition that follows has
// no argk, so it cannot be called through the same function pointer type.
void ZEM_cdf_varrename(int argc, ZemVariable *argv[], const char *argk);

// Exported beside the tables, registered by neither: e1 plus a count of
// milliseconds (argument count, arguments) -> a new double temporary.
__attribute__((visibility("default"))) ZemVariable *ZEM_cdf_epoch_add(int argc, ZemVariable *argv[]);

}  // extern "C"
