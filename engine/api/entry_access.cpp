// Convenience functions on attributes and their entries: creating a CDF, inquiring an
// attribute, and reading, describing, re-typing and deleting entries by entry kind.
// Each is a short sequence of CDFlib calls; the handlers do the file work.
#include <cstring>

#include "cdf.h"
#include "core/memory.h"
#include "core/status.h"
#include "engine/api/call.h"

using cdf::IsError;

namespace {

using cdf::api::EntryItems;
using cdf::api::IsGlobalScope;
using cdf::api::Lib;

// Which kinds an attribute's scope admits.
enum class KindRule {
  // Used by the calls that read an entry, CDFinquireAttrEntry and CDFgetAttrEntry.
  kLenient,  // global: kinds 0 and 1; variable: every kind but 1
  // Used where an entry is counted, deleted, re-typed or asked for a single fact. The kinds map
  // one to one: 1 is a gEntry, 2 an rEntry, 3 a zEntry.
  kStrict,   // global: kind 1 only; variable: kinds 2 and 3
};

// Selects the CDF and the attribute and gets its scope (one call).
CDFstatus SelectAttr(CDFid id, long attrNum, long *scope, CDFstatus *merged) {
  // Both selections stay current in CDFlib after this call, so the calls that follow name only the
  // entry or the item they want.
  sX(Lib(FN_SELECT, IT_CDF, id, IT_ATTR, attrNum, FN_GET, IT_ATTR_SCOPE, scope, FN_END), merged);
  return *merged;
}

// With kLenient a variable-scope attribute takes 0, 2, 3 or even 7, and ItemsFor turns all but 3
// into an rEntry. With kStrict 0 and 7 are refused for either scope.
bool Admits(KindRule rule, bool global, int kind) {
  if (rule == KindRule::kLenient) return global ? (kind == 0 || kind == 1) : kind != 1;
  return global ? kind == 1 : (kind == 2 || kind == 3);
}

// Kind 3 is a zEntry; every other admitted kind the entry the scope calls for.
const EntryItems &ItemsFor(int kind, bool global) {
  // Both results refer to namespace-level constants, so the pointer Prepare hands out outlives the
  // call. The kind must already have passed Admits, because nothing is refused here.
  if (kind == 3) return cdf::api::kZEntryItems;
  return global ? cdf::api::kGEntryItems : cdf::api::kREntryItems;
}

// What every kind-checked entry function does first: the attribute selected, its
// scope checked against the kind. Returns false with *status set when the function ends.
bool Prepare(CDFid id, KindRule rule, int kind, long attrNum, const EntryItems **items, CDFstatus *status) {
  // The scope is not handed back. A caller that needs it afterwards tells a global attribute by
  // items->select being IT_GENTRY.
  long scope = 0;
  *status = CDF_OK;
  // The scope is usable only when the selection succeeded, so this test comes before the kind is
  // checked.
  if (IsError(SelectAttr(id, attrNum, &scope, status))) return false;
  const bool global = IsGlobalScope(scope);
  if (!Admits(rule, global, kind)) {
    *status = ILLEGAL_FOR_SCOPE;
    return false;
  }
  *items = &ItemsFor(kind, global);
  // *status may still hold a warning here. Callers go on merging into the same variable, so the
  // warning reaches the final result.
  return true;
}

}  // namespace

extern "C" {

// Creates a CDF whose rVariables have zero dimensions. The one-element dimSizes only gives the
// call a valid pointer, as the dimension count passed is 0.
CDFstatus CDFcreateCDF(const char *path, CDFid *id) {
  if (path == nullptr || id == nullptr) return BAD_ARGUMENT;
  long dimSizes[1] = {0};
  return Lib(FN_CREATE, IT_CDF, path, 0L, dimSizes, id, FN_END);
}

// The maxima that do not apply to the attribute's scope stay at -1: for a global attribute the r
// and z values, for a variable one the g value.
CDFstatus CDFinquireAttr(CDFid id, long attrNum, char *attrName, long *attrScope, long *maxgEntry, long *maxrEntry,
                         long *maxzEntry) {
  if (attrName == nullptr || attrScope == nullptr || maxgEntry == nullptr || maxrEntry == nullptr ||
      maxzEntry == nullptr)
    return BAD_ARGUMENT;
  *maxgEntry = *maxrEntry = *maxzEntry = -1;
  CDFstatus merged = CDF_OK;
  if (IsError(SelectAttr(id, attrNum, attrScope, &merged))) return merged;
  const bool global = IsGlobalScope(*attrScope);
  // The name and the first maximum come from one call. It names no attribute and relies on the
  // selection SelectAttr left behind.
  if (!sX(Lib(FN_GET, IT_ATTR_NAME, attrName, global ? IT_ATTR_MAX_GENTRY : IT_ATTR_MAX_RENTRY,
              global ? maxgEntry : maxrEntry, FN_END),
          &merged))
    return merged;
  if (!global) sX(Lib(FN_GET, IT_ATTR_MAX_ZENTRY, maxzEntry, FN_END), &merged);
  return merged;
}

// zFlag chooses between zEntries (1) and the entries the scope implies (other values), so one
// maximum is returned instead of the three of CDFinquireAttr.
CDFstatus CDFinquireAttrInfo(CDFid id, int zFlag, long attrNum, char *attrName, long *attrScope, long *maxEntry) {
  if (attrName == nullptr || attrScope == nullptr || maxEntry == nullptr) return BAD_ARGUMENT;
  CDFstatus merged = CDF_OK;
  if (IsError(SelectAttr(id, attrNum, attrScope, &merged))) return merged;
  const bool global = IsGlobalScope(*attrScope);
  // A global attribute has no zEntries. *attrScope is already filled in at this point, while
  // attrName and maxEntry are untouched.
  if (zFlag == 1 && global) return ILLEGAL_FOR_SCOPE;
  const long maxItem = zFlag == 1 ? IT_ATTR_MAX_ZENTRY : global ? IT_ATTR_MAX_GENTRY : IT_ATTR_MAX_RENTRY;
  sX(Lib(FN_GET, IT_ATTR_NAME, attrName, maxItem, maxEntry, FN_END), &merged);
  return merged;
}

// Counts the entries that exist, which can be fewer than the highest entry number plus one:
// entries 0 and 5 alone count as 2, while CDFgetAttrMaxEntry reports 5.
CDFstatus CDFgetNumAttrEntries(CDFid id, int entryKind, long attrNum, long *numEntries) {
  if (numEntries == nullptr) return BAD_ARGUMENT;
  const EntryItems *items = nullptr;
  CDFstatus merged = CDF_OK;
  if (!Prepare(id, KindRule::kStrict, entryKind, attrNum, &items, &merged)) return merged;
  // Under kStrict a kind other than 3 is 1 or 2, and the chosen items tell which, so kind 1 ends
  // at gEntries and kind 2 at rEntries.
  const long item = entryKind == 3                   ? IT_ATTR_NUM_ZENTRIES
                    : items->select == IT_GENTRY ? IT_ATTR_NUM_GENTRIES
                                                 : IT_ATTR_NUM_RENTRIES;
  sX(Lib(FN_GET, item, numEntries, FN_END), &merged);
  return merged;
}

CDFstatus CDFgetAttrMaxEntry(CDFid id, int entryKind, long attrNum, long *maxEntry) {
  if (maxEntry == nullptr) return BAD_ARGUMENT;
  const EntryItems *items = nullptr;
  CDFstatus merged = CDF_OK;
  if (!Prepare(id, KindRule::kStrict, entryKind, attrNum, &items, &merged)) return merged;
  // Same choice as in CDFgetNumAttrEntries, but for the highest entry number.
  const long item = entryKind == 3                   ? IT_ATTR_MAX_ZENTRY
                    : items->select == IT_GENTRY ? IT_ATTR_MAX_GENTRY
                                                 : IT_ATTR_MAX_RENTRY;
  sX(Lib(FN_GET, item, maxEntry, FN_END), &merged);
  return merged;
}

CDFstatus CDFinquireAttrEntry(CDFid id, int entryKind, long attrNum, long entryNum, long *dataType,
                              long *numElems) {
  if (dataType == nullptr || numElems == nullptr) return BAD_ARGUMENT;
  const EntryItems *items = nullptr;
  CDFstatus merged = CDF_OK;
  if (!Prepare(id, KindRule::kLenient, entryKind, attrNum, &items, &merged)) return merged;
  // The entry must be selected before the get items in the same list, since CDFlib works through
  // its items in order.
  sX(Lib(FN_SELECT, items->select, entryNum, FN_GET, items->dataType, dataType, items->numElems, numElems, FN_END),
     &merged);
  return merged;
}

namespace {

// One word of an entry's facts: the item of `field` in the entry kind's items.
CDFstatus GetEntryWord(CDFid id, int entryKind, long attrNum, long entryNum, long EntryItems::*field, long *out) {
  // The null check for both public wrappers sits here. They differ only in the member pointer,
  // which picks the type item or the count item from whichever set Prepare chose.
  if (out == nullptr) return BAD_ARGUMENT;
  const EntryItems *items = nullptr;
  CDFstatus merged = CDF_OK;
  if (!Prepare(id, KindRule::kStrict, entryKind, attrNum, &items, &merged)) return merged;
  sX(Lib(FN_SELECT, items->select, entryNum, FN_GET, items->*field, out, FN_END), &merged);
  return merged;
}

}  // namespace

CDFstatus CDFgetAttrEntryDataType(CDFid id, int entryKind, long attrNum, long entryNum, long *dataType) {
  return GetEntryWord(id, entryKind, attrNum, entryNum, &EntryItems::dataType, dataType);
}

CDFstatus CDFgetAttrEntryNumElements(CDFid id, int entryKind, long attrNum, long entryNum, long *numElems) {
  return GetEntryWord(id, entryKind, attrNum, entryNum, &EntryItems::numElems, numElems);
}

// The caller's buffer must hold the whole entry. Its size follows from the type and count
// CDFinquireAttrEntry gives, and this function adds no terminator to text.
CDFstatus CDFgetAttrEntry(CDFid id, int entryKind, long attrNum, long entryNum, void *value) {
  if (value == nullptr) return BAD_ARGUMENT;
  const EntryItems *items = nullptr;
  CDFstatus merged = CDF_OK;
  if (!Prepare(id, KindRule::kLenient, entryKind, attrNum, &items, &merged)) return merged;
  long dataType = 0, numElems = 0;
  sX(Lib(FN_SELECT, items->select, entryNum, FN_GET, items->dataType, &dataType, items->numElems, &numElems,
         items->data, value, FN_END),
     &merged);
  return merged;
}

CDFstatus CDFsetAttrEntryDataSpec(CDFid id, int entryKind, long attrNum, long entryNum, long dataType,
                                  long numElems) {
  const EntryItems *items = nullptr;
  CDFstatus merged = CDF_OK;
  if (!Prepare(id, KindRule::kStrict, entryKind, attrNum, &items, &merged)) return merged;
  // The data spec item takes two values, type and then count, so both are always given even if one
  // is unchanged.
  sX(Lib(FN_SELECT, items->select, entryNum, FN_PUT, items->dataSpec, dataType, numElems, FN_END), &merged);
  return merged;
}

CDFstatus CDFdeleteAttrEntry(CDFid id, int entryKind, long attrNum, long entryNum) {
  const EntryItems *items = nullptr;
  CDFstatus merged = CDF_OK;
  if (!Prepare(id, KindRule::kStrict, entryKind, attrNum, &items, &merged)) return merged;
  // items->select serves twice: first to make the entry current, then as the object FN_DELETE
  // removes.
  sX(Lib(FN_SELECT, items->select, entryNum, FN_DELETE, items->select, FN_END), &merged);
  return merged;
}

// Kinds are numbered differently here from the other entry functions: 0, 1 and 2 stand for g, r
// and z, where CDFgetAttrEntryDataType takes 1, 2 and 3. On success *value is a new block the
// caller owns and releases with CDFdataFree; on failure past the argument check it is null.
CDFstatus CDFreadAttrEntry(CDFid id, int entryKind, long attrNum, long entryNum, long *dataType, long *numElems,
                           void **value) {
  if (dataType == nullptr || numElems == nullptr || value == nullptr) return BAD_ARGUMENT;
  *value = nullptr;
  long scope = 0;
  CDFstatus merged = CDF_OK;
  if (IsError(SelectAttr(id, attrNum, &scope, &merged))) return merged;
  // Kinds 0 g, 1 r, 2 z; only kind 0 is checked against a variable-scope attribute's
  // entries by the get handler.
  if (IsGlobalScope(scope) && entryKind != 0) return ILLEGAL_FOR_SCOPE;
  const EntryItems &items = entryKind == 0   ? cdf::api::kGEntryItems
                            : entryKind == 1 ? cdf::api::kREntryItems
                                             : cdf::api::kZEntryItems;
  // Type and count are fetched first because the block for the value is sized from them.
  if (!sX(Lib(FN_SELECT, items.select, entryNum, FN_GET, items.dataType, dataType, items.numElems, numElems,
              FN_END),
          &merged))
    return merged;
  const bool text = *dataType == CDF_CHAR || *dataType == CDF_UCHAR;
  std::int64_t count = 0, bytes = 0;
  // Text gets one extra element for the terminator: 5 characters need 6 bytes, while three 8-byte
  // values need 24. A negative count, an overflow or a size of 0 ends with BAD_MALLOC before
  // anything is allocated.
  if (!cdf::api::CheckedAdd(*numElems, text ? 1 : 0, &count) ||
      !cdf::api::CheckedMul(count, CDFelemSize(*dataType), &bytes) || bytes == 0)
    return BAD_MALLOC;
  auto *memory = static_cast<char *>(CallocateMemory(static_cast<std::size_t>(bytes), 1));
  if (memory == nullptr) return BAD_MALLOC;
  // The entry is still selected from the previous call, so only the data item is named.
  if (!sX(Lib(FN_GET, items.data, memory, FN_END), &merged)) {
    cdf_FreeMemory(memory);
    return merged;
  }
  // Character elements are one byte wide, so index numElems is the extra byte added above.
  if (text) memory[*numElems] = '\0';
  *value = memory;
  return merged;
}

// Releases what CDFreadAttrEntry returned. Null is accepted, so a caller may pass the pointer left
// by a failed read.
void CDFdataFree(void *memory) {
  if (memory != nullptr) cdf_FreeMemory(memory);
}

}  // extern "C"
