// FN_CONFIRM of the current generation: the handler of confirm_items.h over the
// current generation's lookups and records.
#include "engine/ops/select/confirm_items.h"

#include "engine/records/records64.h"

namespace cdf {
namespace {

struct Confirm64 {
  using Gen = rec::Gen64;
  static constexpr auto FindVarByNumber = &FindVarByNumber64;
  static constexpr auto FindVarByName = &FindVarByName64;
  static constexpr auto ReadVDR = &ReadVDR64;
  static constexpr auto ReadADR = &ReadADR64;
  static constexpr auto InitCurrentVar = &InitCurrentVar64;
  static constexpr auto CheckEntryOp = &CheckEntryOp64;
  static constexpr auto FindEntryByNumber = &FindEntryByNumber64;
  static constexpr auto FindAttrByName = &FindAttrByName64;
  static constexpr auto V_flush = &V_flush64;
  static CDFstatus AbortAfter(OpenCDF *cdf, CDFstatus failure) { return cdf::AbortAfter(cdf, failure); }
};

}  // namespace

CDFstatus CDFcon64(ArgCursor *cursor, CurrentState *cur) { return ConfirmItems<Confirm64>::Handle(cursor, cur); }

}  // namespace cdf
