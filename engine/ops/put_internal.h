// What the files of the current-generation put handler share: the second half that
// serves the file, attribute and entry items, and the argument words of one item.
#pragma once

#include "cdf.h"
#include "engine/ops/abort_access.h"
#include "engine/ops/cdflib.h"

namespace cdf {

// The second half of the put handler: the file items, variable compression and
// sparseness, attributes and entries. Called only by CDFput1_64, with the item's
// arguments still unread.
CDFstatus CDFput2_64(ArgCursor *cursor, CurrentState *cur);

namespace put {

// Most argument words a put item takes.
constexpr int kMaxPutWords = 3;

// An argument word as the pointer the caller passed.
template <class T>
T *In(long word) {
  return reinterpret_cast<T *>(word);
}

// Gains write access; CDF_OK, or the refusal.
CDFstatus GainWriteAccess(OpenCDF *cdf);
// The attribute and entry items (put_entry.cpp); w holds the item's argument words.
CDFstatus AttributeItem(OpenCDF *cdf, long item, const long *w);
// The value items 28/56, 42/66 and 44/68 (put_values.cpp).
bool IsValueItem(long item);
CDFstatus ValueItem(OpenCDF *cdf, long item, const long *w);

}  // namespace put
}  // namespace cdf
