// The legacy generation's search names: entry points into the shared code, most of
// them from the list both generations' names come from.
#include "legacy/record_search.h"

#include "engine/records/generation.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/record_search.h"
#include "engine/records/entry_point_forms.h"
#include "engine/state/var.h"

namespace cdf {

using rec::Gen32;

// The search works with a 64-bit position, while legacy callers hold 32-bit ones, so the result
// goes through a local and is narrowed only once it is known to be valid.
CDFstatus SearchForRecord(OpenCDF *cdf, std::int32_t vdrOffset, int zVar, std::int32_t record,
                          std::int32_t *firstRecord, std::int32_t *lastRecord, std::int32_t *offset,
                          std::int32_t *found) {
  std::int64_t at = 0;
  // A caller that wants no position has null passed on, not the address of the local.
  const CDFstatus status =
      rec::SearchForRecordOf<Gen32>(cdf, vdrOffset, zVar, record, firstRecord, lastRecord, offset ? &at : nullptr, found);
  // With found 0, or a status other than CDF_OK, the caller's offset keeps its old value.
  if (offset && status == CDF_OK && (!found || *found)) *offset = static_cast<std::int32_t>(at);
  return status;
}

CDFstatus ModIndexOffset(OpenCDF *cdf, Var *var, std::int32_t firstRecord, std::int32_t lastRecord,
                         std::int32_t newOffset) {
  // Checked first because the call below reads two fields of var.
  if (!var) return CDF_INTERNAL_ERROR;
  return rec::ModIndexOffsetOf<Gen32>(cdf, var->vdrOffset32, var->isZVar, firstRecord, lastRecord, newOffset);
}

#define CDF_GEN Gen32
// CDF_PICK(a, b) yields b.
#define CDF_PICK(current, legacy) legacy
#include "engine/vars/record_search_entry_points.inc"
#undef CDF_PICK
#undef CDF_GEN

}  // namespace cdf
