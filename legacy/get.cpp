// The legacy generation's FN_GET handler. The items on the library, the file,
// attributes and entries are the shared ones (engine/ops/get_items_impl.h) over the
// legacy records; what differs is gathered in LegacyGetOps: no leap-second date, no
// 8-byte integer or TT2000 or EPOCH16 data type, and the rEntry check of the g/rEntry
// string count.
#include "legacy/get.h"

#include "engine/ops/get_items_impl.h"
#include "legacy/legacy_engine.h"
#include "legacy/records.h"
#include "legacy/var_rules.h"
#include "legacy/vars.h"

namespace cdf {
namespace {

struct LegacyGetOps {
  using Gen = rec::Gen32;
  static constexpr auto ReadCDR = &cdf::ReadCDR;
  static constexpr auto ReadGDR = &cdf::ReadGDR;
  static constexpr auto ReadADR = &cdf::ReadADR;
  static constexpr auto ReadAEDR = &cdf::ReadAEDR;
  static constexpr auto ReadCCR = &cdf::ReadCCR;
  static constexpr auto ReadCPR = &cdf::ReadCPR;
  static constexpr auto ReadVDR = &cdf::ReadVDR;
  static std::int64_t Cdr(const OpenCDF *cdf) { return cdf->cdrOffset32; }
  static std::int64_t Gdr(const OpenCDF *cdf) { return cdf->gdrOffset32; }
  static std::int64_t CurAttr(const OpenCDF *cdf) { return cdf->curAttrAdr32; }
  static std::int64_t CurGrEntry(const OpenCDF *cdf) { return cdf->curGrEntryAedr32; }
  static std::int64_t CurZEntry(const OpenCDF *cdf) { return cdf->curZEntryAedr32; }
  static CDFstatus CheckEntryOp(OpenCDF *cdf, std::int32_t kind) { return cdf::CheckEntryOp(cdf, kind); }
  static CDFstatus FindAttrByName(OpenCDF *cdf, const char *name, std::int64_t *adr) {
    std::int32_t at = 0;
    const CDFstatus s = cdf::FindAttrByName(cdf, name, &at);
    *adr = at;
    return s;
  }
  static CDFstatus FindVarByNumber(OpenCDF *cdf, std::int32_t n, int zVar, std::int64_t *vdr) {
    std::int32_t at = 0;
    const CDFstatus s = cdf::FindVarByNumber(cdf, n, zVar, &at);
    *vdr = at;
    return s;
  }
  static void Abort(OpenCDF *cdf) { vars::VarRules<rec::Gen32>::Abort(cdf); }
  // The g/rEntry string count is an rEntry item: a gEntry is refused for its scope.
  static constexpr bool kGrNumStringsChecksKind = true;
  // Legacy files keep no leap-second date.
  static CDFstatus LeapSecondDate(OpenCDF *, long *out) {
    *out = -1;
    return CDF_OK;
  }
};

using LegacyItems = get::FileItems<LegacyGetOps>;

}  // namespace

CDFstatus LegacyCDFget(ArgCursor *cursor, CurrentState *cur) {
  const long item = cursor->item;
  const int words = ItemArgWords(FN_GET, item);
  if (words < 0) return ForeignItem(cursor);
  const bool library = get::IsLibraryItem(item);
  // The variable items of legacy files are not served by this handler yet.
  if (!library && !get::IsFileOrAttrItem(item)) return NotBuilt(cursor, FN_GET);
  // Every argument is read before any check, so a refused item still consumes its own.
  long w[get::kMaxGetWords] = {0};
  for (int i = 0; i < words && i < get::kMaxGetWords; ++i) w[i] = cursor->Word();
  if (library) return get::LibraryItem(item, w, cur, &vars::VarRules<rec::Gen32>::RefusedDataType);
  OpenCDF *cdf = cur->cdf;
  if (cdf == nullptr) return NO_CDF_SELECTED;
  if (cdf->magic == OPENCDF_MAGIC_ABORTED) return NO_MORE_ACCESS;
  return LegacyItems::Item(cdf, item, w);
}

}  // namespace cdf
