// Routines registered before their family is available: each parses and releases
// its keywords and ends with the library's UNSUPPORTED_OPERATION text. One section
// per family; a family's section gives way to a file of its own.
#include "keywords.h"
#include "routines.h"
#include "spine.h"

using zemcdf::unsupported_routine;

// ==== data ====
extern "C" {
void ZEM_cdf_varput(int argc, ZemVariable *argv[], const char *argk) {
  zemcdf::putget_slots.rec_interval = 1;
  unsupported_routine(argc, argv, argk, zemcdf::putget_keywords, zemcdf::kMaskVarPut);
}
void ZEM_cdf_varget(int argc, ZemVariable *argv[], const char *argk) {
  zemcdf::putget_slots.rec_count = 1;
  zemcdf::putget_slots.rec_interval = 1;
  unsupported_routine(argc, argv, argk, zemcdf::putget_keywords, zemcdf::kMaskVarGet);
}
void ZEM_cdf_varget1(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::putget_keywords, zemcdf::kMaskVarGet1);
}
}  // extern "C"
// ==== data: end ====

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
