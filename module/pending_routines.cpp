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
