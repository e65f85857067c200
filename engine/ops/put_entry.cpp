// The put items on the current attribute and its entries: scope, name, the data
// specification of an entry, an entry's value, and string lists joined into one
// character entry. Entries are created at the end of their chain, rewritten in place
// when their size stays, and moved and relinked when it changes.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/cache_position.h"
#include "engine/ops/ops_pending.h"
#include "engine/ops/put_internal.h"
#include "engine/records/generation.h"
#include "engine/records/records64.h"

namespace cdf::put {
namespace {

// The fixed part of an AEDR: size, type, next link, then five 32-bit fields and four
// reserved words.
constexpr std::int64_t kAedrFixedBytes = rec::Positions<rec::Gen64>::kAedrValue;
static_assert(kAedrFixedBytes == 8 + 4 + 8 + 5 * 4 + 4 * 4);
// Count argument of a data specification that keeps the stored count.
constexpr long kKeepCount = -99;
// Separator of the strings of a string list.
constexpr std::size_t kSeparatorChars = sizeof kMultiStringSeparator - 1;

bool IsGlobal(std::int32_t scope) { return scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED; }
bool IsCharType(std::int32_t t) { return t == CDF_CHAR || t == CDF_UCHAR; }

// A refusal of the entry-kind check is returned; a failed read inside it aborts.
CDFstatus CheckKind(OpenCDF *cdf, std::int32_t kind) {
  const CDFstatus s = pending::CheckEntryOp64(cdf, kind);
  if (s == CDF_OK || s == ILLEGAL_FOR_SCOPE || s == ILLEGAL_IN_zMODE) return s;
  return AbortAfter(cdf, s);
}

// Where the current entry of a kind lives: its number, and the AEDR offset field.
struct EntrySlot {
  std::int32_t number;
  std::int64_t *aedr;
};

EntrySlot SlotOf(OpenCDF *cdf, bool zKind) {
  return zKind ? EntrySlot{cdf->curZEntryNum, &cdf->curZEntryAedr64}
               : EntrySlot{cdf->curGrEntryNum, &cdf->curGrEntryAedr64};
}

// A new value of an entry: its data specification and bytes (host encoding).
struct EntryValue {
  std::int32_t dataType;
  std::int32_t numElems;
  std::int32_t numStrings;
  const void *value;
};

// Creates the current entry of a kind at the end of its chain.
CDFstatus CreateEntry(OpenCDF *cdf, ADRRecord64 *adr, bool zKind, const EntryValue &v) {
  EntrySlot slot = SlotOf(cdf, zKind);
  std::int32_t recordType = RECORD_TYPE_AGREDR;
  std::int32_t number = slot.number;
  if (zKind) {
    if (cdf->zMode == 0 || slot.number >= cdf->rVarCount) {
      recordType = RECORD_TYPE_AZEDR;
      if (cdf->zMode != 0) number = slot.number - cdf->rVarCount;
    }
  }
  const bool zChain = recordType == RECORD_TYPE_AZEDR;
  const std::int64_t size = kAedrFixedBytes + static_cast<std::int64_t>(CDFelemSize(v.dataType)) * v.numElems;
  std::int64_t offset = 0;
  CDFstatus s = pending::AllocateIR64(cdf, size, &offset);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  AEDRRecord64 aedr{};
  aedr.recordSize = size;
  aedr.recordType = recordType;
  aedr.nextAedr = 0;
  aedr.attrNum = adr->num;
  aedr.dataType = v.dataType;
  aedr.num = number;
  aedr.numElems = v.numElems;
  aedr.numStrings = v.numStrings;
  aedr.reserved1 = 0;
  aedr.reserved2 = 0;
  aedr.reserved3 = -1;
  aedr.reserved4 = -1;
  // The value's conversion may warn (a negative zero into a VAX layout): merged, and
  // the entry is still linked; only an error takes the CDF down.
  CDFstatus merged = WriteAEDR64(cdf, cdf->workFile, offset, SEL_WHOLE_RECORD, &aedr, const_cast<void *>(v.value),
                                 SEL_END);
  if (IsError(merged)) return AbortAfter(cdf, merged);
  *slot.aedr = offset;
  std::int64_t last = 0;
  s = pending::FindLastEntry64(cdf, cdf->curAttrAdr64, zChain, &last);
  if (s == NO_SUCH_ENTRY) s = CDF_OK, last = 0;
  if (s != CDF_OK) return AbortAfter(cdf, s);
  std::int64_t &head = zChain ? adr->zEdrHead : adr->grEdrHead;
  std::int32_t &count = zChain ? adr->numZEntries : adr->numGrEntries;
  std::int32_t &max = zChain ? adr->maxZEntry : adr->maxGrEntry;
  if (last <= 0) {
    head = offset;
    count = 1;
    max = number;
  } else {
    count += 1;
    max = std::max(max, number);
  }
  if ((s = WriteADR64(cdf->workFile, cdf->curAttrAdr64, SEL_WHOLE_RECORD, adr, SEL_END)) != CDF_OK)
    return AbortAfter(cdf, s);
  if (last > 0 && (s = WriteAEDR64(cdf, cdf->workFile, last, SEL_AEDR_NEXT_AEDR, &offset, SEL_END)) != CDF_OK)
    return AbortAfter(cdf, s);
  return merged;
}

// Writes a new value into the existing current entry of a kind: in place when its
// size stays, else moved and relinked.
CDFstatus RewriteEntry(OpenCDF *cdf, bool zKind, const EntryValue &v) {
  EntrySlot slot = SlotOf(cdf, zKind);
  const std::int64_t at = *slot.aedr;
  AEDRRecord64 aedr{};
  CDFstatus s = ReadAEDR64(cdf->workFile, at, SEL_WHOLE_RECORD, &aedr, nullptr, SEL_END);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  const std::int64_t bytes = static_cast<std::int64_t>(CDFelemSize(v.dataType)) * v.numElems;
  const std::int64_t stored = static_cast<std::int64_t>(CDFelemSize(aedr.dataType)) * aedr.numElems;
  aedr.dataType = v.dataType;
  aedr.numElems = v.numElems;
  aedr.numStrings = v.numStrings;
  if (bytes == stored) {
    s = WriteAEDR64(cdf, cdf->workFile, at, SEL_WHOLE_RECORD, &aedr, const_cast<void *>(v.value), SEL_END);
    return IsError(s) ? AbortAfter(cdf, s) : s;
  }
  const bool zChain = aedr.recordType == RECORD_TYPE_AZEDR;
  std::int64_t prev = 0;
  if ((s = pending::FindPrevEntry64(cdf, cdf->curAttrAdr64, at, zChain, &prev)) != CDF_OK) return AbortAfter(cdf, s);
  const std::int64_t newSize = kAedrFixedBytes + bytes;
  std::int64_t newOffset = at;
  if ((s = pending::ResizeIR64(cdf, at, newSize, &newOffset, 1, nullptr)) != CDF_OK) return AbortAfter(cdf, s);
  aedr.recordSize = newSize;
  const CDFstatus merged = WriteAEDR64(cdf, cdf->workFile, newOffset, SEL_WHOLE_RECORD, &aedr,
                                       const_cast<void *>(v.value), SEL_END);
  if (IsError(merged)) return AbortAfter(cdf, merged);
  *slot.aedr = newOffset;
  if (prev > 0) s = WriteAEDR64(cdf, cdf->workFile, prev, SEL_AEDR_NEXT_AEDR, &newOffset, SEL_END);
  else s = WriteADR64(cdf->workFile, cdf->curAttrAdr64, zChain ? SEL_ADR_Z_EDR_HEAD : SEL_ADR_GR_EDR_HEAD,
                      &newOffset, SEL_END);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  return merged;
}

// Creates or rewrites the current entry of a kind with a new value.
CDFstatus StoreEntry(OpenCDF *cdf, ADRRecord64 *adr, bool zKind, const EntryValue &v) {
  if (*SlotOf(cdf, zKind).aedr == -1) return CreateEntry(cdf, adr, zKind, v);
  return RewriteEntry(cdf, zKind, v);
}

CDFstatus ReadWholeAdr(OpenCDF *cdf, ADRRecord64 *adr) {
  const CDFstatus s = ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_WHOLE_RECORD, adr, SEL_END);
  return s == CDF_OK ? s : AbortAfter(cdf, s);
}

// Item 86. A variable-scope attribute that has zEntries cannot become global: a global
// attribute holds gEntries only.
CDFstatus PutScope(OpenCDF *cdf, long value) {
  const auto scope = static_cast<std::int32_t>(value);
  if (value != scope || !ValidAttrScope(scope)) return BAD_SCOPE;
  if (IsGlobal(scope)) {
    std::int32_t zEntries = 0;
    const CDFstatus s = ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_NUM_Z_ENTRIES, &zEntries, SEL_END);
    if (s != CDF_OK) return AbortAfter(cdf, s);
    if (zEntries > 0) return CANNOT_CHANGE;
  }
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  std::int32_t stored = scope;
  CDFstatus s = WriteADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_SCOPE, &stored, SEL_END);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  if ((s = pending::SetCURgrEntry64(cdf, 0, cdf->curGrEntryNum)) != CDF_OK) return AbortAfter(cdf, s);
  if ((s = pending::SetCURzEntry64(cdf, 0, cdf->curZEntryNum)) != CDF_OK) return AbortAfter(cdf, s);
  return CDF_OK;
}

// Item 87.
CDFstatus PutName(OpenCDF *cdf, const char *given) {
  CDFstatus merged = CDF_OK;
  if (given == nullptr) return BAD_ATTR_NAME;
  char name[V3_NAME_LENGTH + 1];
  if (std::strlen(given) > static_cast<std::size_t>(V3_NAME_LENGTH)) sX(ATTR_NAME_TRUNC, &merged);
  strcpyX(name, given, V3_NAME_LENGTH);
  if (!ValidAttrName(name)) return BAD_ATTR_NAME;
  std::int64_t found = 0;
  CDFstatus s = CDF_OK;
  {
    CachePositionGuard keep(cdf);
    s = pending::FindAttrByName64(cdf, name, &found);
  }
  if (s == CDF_OK && found != cdf->curAttrAdr64) return ATTR_EXISTS;
  if (s != CDF_OK && s != NO_SUCH_ATTR) return AbortAfter(cdf, s);
  if ((s = GainWriteAccess(cdf)) != CDF_OK) return s;
  NulPad(name, V3_NAME_LENGTH);
  if ((s = WriteADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_NAME, name, SEL_END)) != CDF_OK)
    return AbortAfter(cdf, s);
  pending::InvalidateNameIndex(cdf);
  return merged;
}

// Items 100, 107, 114.
CDFstatus PutDataSpec(OpenCDF *cdf, std::int32_t kind, long typeWord, long count) {
  const bool zKind = kind == pending::kZEntry;
  if (SlotOf(cdf, zKind).number == -1) return NO_ENTRY_SELECTED;
  const auto dataType = static_cast<std::int32_t>(typeWord);
  if (!ValidDataType(dataType)) return BAD_DATA_TYPE;
  if (count != kKeepCount && (count < 1 || count > INT32_MAX)) return BAD_NUM_ELEMS;
  if (CDFstatus s = CheckKind(cdf, kind); s != CDF_OK) return s;
  const std::int64_t at = *SlotOf(cdf, zKind).aedr;
  if (at == -1) return NO_SUCH_ENTRY;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  std::int32_t storedType = 0, storedCount = 0;
  CDFstatus s = ReadAEDR64(cdf->workFile, at, SEL_AEDR_DATA_TYPE, &storedType, SEL_AEDR_NUM_ELEMS, &storedCount,
                           SEL_END);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  if (!EquivDataTypes(dataType, storedType)) return CANNOT_CHANGE;
  if (count != kKeepCount && count != storedCount) return CANNOT_CHANGE;
  std::int32_t newType = dataType;
  if ((s = WriteAEDR64(cdf, cdf->workFile, at, SEL_AEDR_DATA_TYPE, &newType, SEL_END)) != CDF_OK)
    return AbortAfter(cdf, s);
  return CDF_OK;
}

// Items 101, 108, 115.
CDFstatus PutData(OpenCDF *cdf, std::int32_t kind, long typeWord, long count, const void *value) {
  const bool zKind = kind == pending::kZEntry;
  if (SlotOf(cdf, zKind).number == -1) return NO_ENTRY_SELECTED;
  const auto dataType = static_cast<std::int32_t>(typeWord);
  if (!ValidDataType(dataType)) return BAD_DATA_TYPE;
  if (count < 1) {
    // An empty string is stored as one NUL character.
    if (!IsCharType(dataType) || (value != nullptr && *static_cast<const char *>(value) != '\0'))
      return BAD_NUM_ELEMS;
    count = 1;
  }
  const std::int64_t maxElems = (INT32_MAX - kAedrFixedBytes) / CDFelemSize(dataType);
  if (count > maxElems) return BAD_NUM_ELEMS;
  static const char kNul = '\0';
  if (value == nullptr && IsCharType(dataType) && count == 1) value = &kNul;
  if (value == nullptr) return BAD_ARGUMENT;
  ADRRecord64 adr{};
  if (CDFstatus s = ReadWholeAdr(cdf, &adr); s != CDF_OK) return s;
  if (CDFstatus s = CheckKind(cdf, kind); s != CDF_OK) return s;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  CDFstatus merged = CDF_OK;
  if (dataType == CDF_TIME_TT2000 && !pending::UpdateTT2000header(cdf, &merged)) return merged;
  EntryValue v{dataType, static_cast<std::int32_t>(count), 0, value};
  if (kind != pending::kGEntry && IsCharType(dataType))
    v.numStrings = static_cast<std::int32_t>(
        FindNumberOfItems(static_cast<const char *>(value), v.numElems, kMultiStringSeparator));
  if (CDFstatus s = StoreEntry(cdf, &adr, zKind, v); !sX(s, &merged)) return merged;
  return merged;
}

// Items 160 and 161. The entry kind is checked as for the other entry items: a global
// attribute takes gEntries only, a variable-scope one rEntries (not in zMode 1, 2)
// and zEntries.
CDFstatus PutStrings(OpenCDF *cdf, bool zItem, long n, const char *const *strings) {
  if (SlotOf(cdf, zItem).number == -1) return NO_ENTRY_SELECTED;
  if (n < 1 || strings == nullptr) return BAD_NUM_STRINGS;
  std::int64_t total = 0;
  for (long i = 0; i < n; ++i) {
    total += strings[i] != nullptr ? static_cast<std::int64_t>(std::strlen(strings[i])) : 0;
    if (i + 1 < n) total += static_cast<std::int64_t>(kSeparatorChars);
    if (total > INT32_MAX - kAedrFixedBytes) return BAD_NUM_ELEMS;
  }
  std::vector<char> joined;
  try {
    // One NUL element stands for a list of one empty string.
    joined.reserve(static_cast<std::size_t>(total > 0 ? total : 1));
  } catch (...) {
    return BAD_MALLOC;
  }
  for (long i = 0; i < n; ++i) {
    if (strings[i] != nullptr) joined.insert(joined.end(), strings[i], strings[i] + std::strlen(strings[i]));
    if (i + 1 < n) joined.insert(joined.end(), kMultiStringSeparator, kMultiStringSeparator + kSeparatorChars);
  }
  if (joined.empty()) joined.push_back('\0');
  ADRRecord64 adr{};
  if (CDFstatus s = ReadWholeAdr(cdf, &adr); s != CDF_OK) return s;
  const std::int32_t kind = zItem ? pending::kZEntry : IsGlobal(adr.scope) ? pending::kGEntry : pending::kREntry;
  if (CDFstatus s = CheckKind(cdf, kind); s != CDF_OK) return s;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  const EntryValue v{CDF_CHAR, static_cast<std::int32_t>(joined.size()), static_cast<std::int32_t>(n), joined.data()};
  return StoreEntry(cdf, &adr, zItem, v);
}

std::int32_t KindOf(long item) {
  switch (item) {
    case IT_GENTRY_DATA_SPEC:
    case IT_GENTRY_DATA:
      return pending::kGEntry;
    case IT_RENTRY_DATA_SPEC:
    case IT_RENTRY_DATA:
      return pending::kREntry;
    default:
      return pending::kZEntry;
  }
}

}  // namespace

CDFstatus AttributeItem(OpenCDF *cdf, long item, const long *w) {
  if (cdf->curAttrAdr64 == -1) return NO_ATTR_SELECTED;
  switch (item) {
    case IT_ATTR_SCOPE:
      return PutScope(cdf, w[0]);
    case IT_ATTR_NAME:
      return PutName(cdf, In<const char>(w[0]));
    case IT_GENTRY_DATA_SPEC:
    case IT_RENTRY_DATA_SPEC:
    case IT_ZENTRY_DATA_SPEC:
      return PutDataSpec(cdf, KindOf(item), w[0], w[1]);
    case IT_GENTRY_DATA:
    case IT_RENTRY_DATA:
    case IT_ZENTRY_DATA:
      return PutData(cdf, KindOf(item), w[0], w[1], In<const void>(w[2]));
    case IT_GRENTRY_STRINGS:
    case IT_ZENTRY_STRINGS:
      return PutStrings(cdf, item == IT_ZENTRY_STRINGS, w[0], In<const char *const>(w[1]));
    default:
      return CDF_INTERNAL_ERROR;
  }
}

}  // namespace cdf::put
