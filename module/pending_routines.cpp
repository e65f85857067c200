// Routines registered before their family is available: each parses and releases
// its keywords and ends with the library's UNSUPPORTED_OPERATION text. One section
// per family; a family's section gives way to a file of its own.
#include "keywords.h"
#include "routines.h"
#include "spine.h"

using zemcdf::unsupported_routine;

// ==== attributes ====
extern "C" {
ZemVariable *ZEM_cdf_attcreate(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::attcreate_kwd);
}
ZemVariable *ZEM_cdf_attexists(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::zvar_kwd);
}
ZemVariable *ZEM_cdf_attnum(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
void ZEM_cdf_attdelete(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::zvar_kwd);
}
void ZEM_cdf_attget(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::attget_kwd);
}
void ZEM_cdf_attget_entry(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::attget_entry_kwd);
}
void ZEM_cdf_attinq(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
void ZEM_cdf_attput(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::attput_kwd);
}
void ZEM_cdf_attrename(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
}  // extern "C"
// ==== attributes: end ====

// ==== variables ====
extern "C" {
ZemVariable *ZEM_cdf_varcreate(int argc, ZemVariable *argv[], const char *argk) {
  zemcdf::varcreate_slots.numelem = 1;
  unsupported_routine(argc, argv, argk, zemcdf::varcreate_kwd);
}
ZemVariable *ZEM_cdf_varinq(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::zvar_kwd);
}
ZemVariable *ZEM_cdf_varnum(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
void ZEM_cdf_vardelete(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::zvar_kwd);
}
void ZEM_cdf_varrename(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::zvar_kwd);
}
}  // extern "C"
// ==== variables: end ====

// ==== time ====
extern "C" {
ZemVariable *ZEM_cdf_encode_epoch(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::encode_epoch_kwd);
}
ZemVariable *ZEM_cdf_encode_epoch16(int argc, ZemVariable *argv[], const char *argk) {
  return ZEM_cdf_encode_epoch(argc, argv, argk);
}
ZemVariable *ZEM_cdf_encode_tt2000(int argc, ZemVariable *argv[], const char *argk) {
  return ZEM_cdf_encode_epoch(argc, argv, argk);
}
ZemVariable *ZEM_cdf_parse_epoch(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
ZemVariable *ZEM_cdf_parse_epoch16(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
ZemVariable *ZEM_cdf_parse_tt2000(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
void ZEM_cdf_tt2000(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::tt2000_kwd);
}
void ZEM_cdf_epoch16(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::epoch16_kwd);
}
void ZEM_cdf_epoch(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::epoch_kwd);
}
ZemVariable *ZEM_cdf_epoch_compare(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
ZemVariable *ZEM_cdf_epoch_diff(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::epoch_diff_kwd);
}
ZemVariable *ZEM_cdf_epoch_add(int argc, ZemVariable *argv[]) {
  unsupported_routine(argc, argv, nullptr, nullptr);
}
ZemVariable *ZEM_cdf_epoch_unixtime(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::unixtime_kwd);
}
ZemVariable *ZEM_cdf_epoch_tojuldays(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::tojuldays_kwd);
}
ZemVariable *ZEM_cdf_epoch_fromjuldays(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::fromjuldays_kwd);
}
ZemVariable *ZEM_cdf_leapseconds_info(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
}  // extern "C"
// ==== time: end ====

// ==== control ====
extern "C" {
void ZEM_cdf_compression(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::compression_kwd);
}
void ZEM_cdf_control(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::control_kwd);
}
void ZEM_cdf_lib_info(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::lib_info_kwd);
}
ZemVariable *ZEM_cdf_readcdf(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::readcdf_kwd);
}
ZemVariable *ZEM_cdf_readvariable(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::readvariable_kwd);
}
}  // extern "C"
// ==== control: end ====
