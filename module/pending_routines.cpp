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

// ==== whole-file readers ====
extern "C" {
ZemVariable *ZEM_cdf_readcdf(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::readcdf_kwd);
}
ZemVariable *ZEM_cdf_readvariable(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::readvariable_kwd);
}
}  // extern "C"
// ==== whole-file readers: end ====
