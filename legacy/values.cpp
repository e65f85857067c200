// The legacy generation's value I/O and staging: the shared bodies of values_impl.h
// instantiated for rec::Gen32, with the legacy codecs behind them; the entry points
// come from the list both generations' names come from.
#include "legacy/values.h"

#include <cstdint>

#include "legacy/generation.h"  // before the shared bodies: the legacy description
#include "engine/vars/pad_buffer_impl.h"
#include "engine/vars/values_impl.h"
#include "engine/records/entry_point_forms.h"

namespace cdf {
namespace legacy {

using G32 = rec::Gen32;

#define CDF_GEN Gen32
#define CDF_PICK(current, legacy) legacy
#include "engine/vars/value_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

CDFstatus BuildPadBuffer(OpenCDF *cdf, Var *var, std::int32_t records, std::int32_t *shape, void **buffer,
                         int fileEncoding) {
  return vars::BuildPadBufferOf<G32>(cdf, var, records, shape, buffer,
                                     fileEncoding != 0 ? PAD_SIDE_FILE : PAD_SIDE_HOST);
}
CDFstatus WritePadValues(Var *var, PagedFile *file, std::int32_t offset, std::int32_t records, std::int32_t shape,
                         const void *buffer) {
  return vars::WritePadValuesOf<G32>(var, file, offset, records, shape, buffer);
}
CDFstatus UpdateMaxRec(OpenCDF *cdf, Var *var, std::int32_t record) {
  return vars::UpdateMaxRecOf<G32>(cdf, var, record);
}

}  // namespace legacy
CDF_VALUE_BODIES(rec::Gen32)

}  // namespace cdf
