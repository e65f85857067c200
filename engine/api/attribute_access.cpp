// Convenience functions on attributes, each a short sequence of CDFlib calls:
// the number of an attribute by name, its inquiry, and the write of an entry.
#include "cdf.h"
#include "core/status.h"

extern "C" {

long CDFgetAttrNum(CDFid id, const char *attrName) {
  long number = -1;
  CDFstatus status = CDFlib(FN_SELECT, IT_CDF, id, FN_GET, IT_ATTR_NUMBER, attrName, &number, FN_END);
  return cdf::IsError(status) ? status : number;
}

CDFstatus CDFattrInquire(CDFid id, long attrNum, char *attrName, long *attrScope, long *maxEntry) {
  CDFstatus merged = CDF_OK;
  if (!sX(CDFlib(FN_SELECT, IT_CDF, id, IT_ATTR, attrNum, FN_GET, IT_ATTR_SCOPE, attrScope, FN_END), &merged))
    return merged;
  const bool global = *attrScope == GLOBAL_SCOPE || *attrScope == GLOBAL_SCOPE_ASSUMED;
  sX(CDFlib(FN_GET, IT_ATTR_NAME, attrName, global ? IT_ATTR_MAX_GENTRY : IT_ATTR_MAX_RENTRY, maxEntry, FN_END),
     &merged);
  return merged;
}

CDFstatus CDFputAttrEntry(CDFid id, long entryKind, long attrNum, long entryNum, long dataType, long numElems,
                          const void *value) {
  long scope = 0;
  CDFstatus merged = CDF_OK;
  if (!sX(CDFlib(FN_SELECT, IT_CDF, id, IT_ATTR, attrNum, FN_GET, IT_ATTR_SCOPE, &scope, FN_END), &merged))
    return merged;
  const bool global = scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED;
  // Kinds 0 and 1 on a global attribute; every kind but 1 on a variable one.
  if (global ? (entryKind != 0 && entryKind != 1) : entryKind == 1) return ILLEGAL_FOR_SCOPE;
  long select = IT_RENTRY, data = IT_RENTRY_DATA;
  if (entryKind == 3) {
    select = IT_ZENTRY, data = IT_ZENTRY_DATA;
  } else if (global) {
    select = IT_GENTRY, data = IT_GENTRY_DATA;
  }
  sX(CDFlib(FN_SELECT, select, entryNum, FN_PUT, data, dataType, numElems, value, FN_END), &merged);
  return merged;
}

}  // extern "C"
