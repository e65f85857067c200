// Routines registered before their family is available: each parses and releases
// its keywords and ends with the library's UNSUPPORTED_OPERATION text. One section
// per family; a family's section gives way to a file of its own.
#include "keywords.h"
#include "routines.h"
#include "spine.h"

using zemcdf::unsupported_routine;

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
