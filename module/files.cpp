// File routines: create, open, inquire, document, checksum, close, delete, the
// process-wide switches and status texts.
#include "keywords.h"
#include "routines.h"
#include "spine.h"

using zemcdf::unsupported_routine;

extern "C" {
ZemVariable *ZEM_cdf_create(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::create_kwd);
}
ZemVariable *ZEM_cdf_open(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::open_kwd);
}
ZemVariable *ZEM_cdf_inquire(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
ZemVariable *ZEM_cdf_error(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
void ZEM_cdf_doc(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::increment_kwd);
}
void ZEM_cdf_close(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
void ZEM_cdf_delete(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, nullptr);
}
void ZEM_cdf_set_cdf27_backward_compatible(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::backward_kwd);
}
void ZEM_cdf_set_md5checksum(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::md5checksum_kwd);
}
void ZEM_cdf_set_validate(int argc, ZemVariable *argv[], const char *argk) {
  unsupported_routine(argc, argv, argk, zemcdf::validate_kwd);
}
}  // extern "C"
