// FN_SELECT of the current generation: the handler of select_items.h over the
// current generation's lookups and records.
#include "engine/ops/select/select_items.h"

#include "engine/records/records64.h"

namespace cdf {
namespace {

struct Select64 {
  using Gen = rec::Gen64;
  static constexpr auto FindVarByNumber = &FindVarByNumber64;
  static constexpr auto FindVarByName = &FindVarByName64;
  static constexpr auto ReadVDR = &ReadVDR64;
  static constexpr auto ReadGDR = &ReadGDR64;
  static constexpr auto InitCurrentVar = &InitCurrentVar64;
  static constexpr auto InitVar = &InitVar64;
  static constexpr auto SetCURgrEntry = &SetCURgrEntry64;
  static constexpr auto SetCURzEntry = &SetCURzEntry64;
  static constexpr auto FindAttrByNumber = &FindAttrByNumber64;
  static constexpr auto FindAttrByName = &FindAttrByName64;
  static constexpr auto ConfigureNEWzMode = &ConfigureNEWzMode64;
  static constexpr auto ResetReadOnlyState = &ResetReadOnlyState64;
  static constexpr auto UpdateConversions = &UpdateConversions64;
  static constexpr auto V_setcache = &V_setcache64;
  static constexpr auto V_clear = &cdf::V_clear;
  static CDFstatus AbortAfter(OpenCDF *cdf, CDFstatus failure) { return cdf::AbortAfter(cdf, failure); }
};

}  // namespace

CDFstatus CDFsel64(ArgCursor *cursor, CurrentState *cur) { return SelectItems<Select64>::Handle(cursor, cur); }

}  // namespace cdf
