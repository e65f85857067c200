// FN_SELECT and FN_CONFIRM of the legacy generation: the engine's select and confirm
// handlers (engine/ops/select/select_items.h, confirm_items.h) over the legacy lookups,
// records and paged-file family. Offsets travel widened to 64 bits there and come
// back through the legacy 32-bit lookups here.
#include "legacy/records_select.h"

#include "engine/ops/select/confirm_items.h"
#include "engine/ops/select/select_items.h"
#include "legacy/lifecycle.h"
#include "legacy/records.h"
#include "legacy/vars.h"

namespace cdf {
namespace {

// Hands a legacy 32-bit offset on in a 64-bit out, which may be null. The offset is
// taken by reference, so it is read after the lookup beside it in the call has run.
CDFstatus Widen(CDFstatus status, const std::int32_t &narrow, std::int64_t *out) {
  if (status == CDF_OK && out != nullptr) *out = narrow;
  return status;
}

struct Legacy {
  using Gen = rec::Gen32;
  // The items marked int32 take the low 32 bits of their word.
  static constexpr bool kInt32Arguments = true;
  static CDFstatus FindVarByNumber(OpenCDF *cdf, std::int32_t number, int zVar, std::int64_t *vdr) {
    std::int32_t at = 0;
    return Widen(cdf::FindVarByNumber(cdf, number, zVar, &at), at, vdr);
  }
  static CDFstatus FindVarByName(OpenCDF *cdf, const char *name, std::int64_t *vdr, int *isZ) {
    std::int32_t at = 0;
    return Widen(cdf::FindVarByName(cdf, name, &at, isZ), at, vdr);
  }
  static CDFstatus FindAttrByNumber(OpenCDF *cdf, std::int32_t number, std::int64_t *adr) {
    std::int32_t at = 0;
    return Widen(cdf::FindAttrByNumber(cdf, number, &at), at, adr);
  }
  static CDFstatus FindAttrByName(OpenCDF *cdf, const char *name, std::int64_t *adr) {
    std::int32_t at = 0;
    return Widen(cdf::FindAttrByName(cdf, name, &at), at, adr);
  }
  static CDFstatus FindEntryByNumber(OpenCDF *cdf, std::int64_t adr, int zEntry, std::int32_t number,
                                     std::int64_t *aedr) {
    std::int32_t at = 0;
    return Widen(cdf::FindEntryByNumber(cdf, static_cast<std::int32_t>(adr), zEntry, number, &at), at, aedr);
  }
  static constexpr auto ReadVDR = &cdf::ReadVDR;
  static constexpr auto ReadGDR = &cdf::ReadGDR;
  static constexpr auto ReadADR = &cdf::ReadADR;
  static constexpr auto InitCurrentVar = &cdf::InitCurrentVar;
  static constexpr auto InitVar = &cdf::InitVar;
  static constexpr auto SetCURgrEntry = &cdf::SetCURgrEntry;
  static constexpr auto SetCURzEntry = &cdf::SetCURzEntry;
  static constexpr auto CheckEntryOp = &cdf::CheckEntryOp;
  static constexpr auto ConfigureNEWzMode = &cdf::ConfigureNEWzMode;
  static constexpr auto ResetReadOnlyState = &cdf::ResetReadOnlyState;
  static constexpr auto UpdateConversions = &cdf::UpdateConversions;
  static constexpr auto V_setcache = &cdf::V_setcache;
  static constexpr auto V_clear = &cdf::V_clear;
  static constexpr auto V_flush = &cdf::V_flush;
  static CDFstatus AbortAfter(OpenCDF *cdf, CDFstatus failure) {
    AbortAccess(cdf, 1, 0);
    return failure;
  }
};

}  // namespace

CDFstatus CDFsel(ArgCursor *cursor, CurrentState *cur) { return SelectItems<Legacy>::Handle(cursor, cur); }
CDFstatus CDFcon(ArgCursor *cursor, CurrentState *cur) { return ConfirmItems<Legacy>::Handle(cursor, cur); }

}  // namespace cdf
