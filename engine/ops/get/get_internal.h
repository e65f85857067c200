// What the two files of the current-generation get handler share: the argument words
// of one item, the failure rule and the attribute and entry rules.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/ops/close/abort_access.h"
#include "engine/state/open_cdf.h"

namespace cdf::get {

// The type reported for no compression and for no sparse arrays.
constexpr long kNoCompression = 0;
constexpr long kNoSparseArrays = 0;

// Most argument words a get item takes (IT_FILE_COMPRESSION_INFO).
constexpr int kMaxGetWords = 5;

// An argument word as the pointer the caller passed.
template <class T>
T *Out(long word) {
  return reinterpret_cast<T *>(word);
}

// The current attribute's scope as stored (the attribute must be selected).
CDFstatus ReadScope(OpenCDF *cdf, std::int32_t *scope);
// The entry rule for entry kind 1, 2 or 3: the AEDR offset of the current entry, or
// the refusal. checkKind: make the entry-kind check.
CDFstatus EntryRule(OpenCDF *cdf, std::int32_t kind, bool checkKind, std::int64_t *aedr);
// Whether the old-file EPOCH rule may turn this data type into CDF_EPOCH.
bool EpochRuleApplies(std::int32_t dataType);
// The items on variables (get_var.cpp); w holds the item's argument words.
CDFstatus VariableItem(OpenCDF *cdf, long item, long *w);
// The value items IT_RVARS_RECORD_DATA / IT_ZVARS_RECORD_DATA, IT_RVAR_VALUE / IT_ZVAR_VALUE
// and IT_RVAR_SEQ_VALUE / IT_ZVAR_SEQ_VALUE (get_values.cpp).
CDFstatus ValueItem(OpenCDF *cdf, long item, long *w);

}  // namespace cdf::get
