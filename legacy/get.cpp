// The legacy generation's FN_GET handler. The items on the library, the file,
// attributes and entries are the shared ones (engine/ops/get/get_items_impl.h) over the
// legacy records; what differs is gathered in legacy/generation.h: no leap-second date, no
// 8-byte integer or TT2000 or EPOCH16 data type, and the rEntry check of the g/rEntry
// string count. The variable facts are the shared ones too, over the shared lookups
// and index searches; the blocking factor is reported as stored.
#include "legacy/get.h"

#include "engine/ops/get/get_items_impl.h"
#include "engine/ops/get/get_var_impl.h"
#include "engine/ops/get/get_values_impl.h"
#include "legacy/hyper.h"
#include "legacy/record_search.h"
#include "legacy/records.h"
#include "legacy/values.h"
#include "legacy/generation.h"
#include "legacy/vars.h"

namespace cdf {

using Legacy = Generation<rec::Gen32>;

CDFstatus Legacy::ValueItem(OpenCDF *cdf, long item, long *w) {
  return get::ValueItems<Legacy>::Item(cdf, item, w);
}

namespace {

using LegacyItems = get::FileItems<Legacy>;

}  // namespace

CDFstatus CDFget(ArgCursor *cursor, CurrentState *cur) {
  const long item = cursor->item;
  const int words = ItemArgWords(FN_GET, item);
  if (words < 0) return ForeignItem(cursor);
  const bool library = get::IsLibraryItem(item);
  // Every argument is read before any check, so a refused item still consumes its own.
  long w[get::kMaxGetWords] = {0};
  for (int i = 0; i < words && i < get::kMaxGetWords; ++i) w[i] = cursor->Word();
  if (library) return get::LibraryItem(item, w, cur, &Legacy::RefusedDataType);
  OpenCDF *cdf = cur->cdf;
  if (cdf == nullptr) return NO_CDF_SELECTED;
  if (cdf->magic == OPENCDF_MAGIC_ABORTED) return NO_MORE_ACCESS;
  if (get::IsFileOrAttrItem(item)) return LegacyItems::Item(cdf, item, w);
  return get::VarItems<Legacy>::Item(cdf, item, w);
}

}  // namespace cdf
