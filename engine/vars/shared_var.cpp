// The shared variable routines of the current generation.
#include "engine/vars/shared_var.h"

#include "engine/vars/shared_var_impl.h"
#include "engine/vars/var_setup_impl.h"

namespace cdf {

// Each function instantiates a shared template for rec::Gen64, so a change of behaviour belongs in
// shared_var_impl.h and reaches both generations.
CDFstatus UpdateMaxRec64(OpenCDF *cdf, Var *var, std::int32_t record) {
  return vars::UpdateMaxRecOf<rec::Gen64>(cdf, var, record);
}
CDFstatus DeleteCDFfiles64(OpenCDF *cdf) { return vars::DeleteCDFfilesOf<rec::Gen64>(cdf); }
// The entry's space is given back only after the list and ADR are rewritten without it.
CDFstatus DeleteEntry64(OpenCDF *cdf, std::int64_t adrOffset, std::int64_t aedrOffset) {
  return vars::DeleteEntryOf<rec::Gen64>(cdf, adrOffset, aedrOffset);
}

}  // namespace cdf
