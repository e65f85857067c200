// The attribute sequences of the convenience set (see attr_library.h).
#include "attr_library.h"

#include "spine.h"

namespace zemcdf {
namespace {
bool global_scope(long scope) { return scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED; }

// The library's merge of a sequence's statuses: the first error, else the last
// warning, else the last informational status. False once an error is held.
bool merge(CDFstatus status, CDFstatus *merged) {
  if (*merged < -2000) return false;
  if (status < -2000) {
    *merged = status;
    return false;
  }
  if (status < 0 || (status > 0 && *merged >= 0)) *merged = status;
  return true;
}
}  // namespace

long CDFgetAttrNum(CDFid id, const char *name) {
  long number = -1;
  CDFstatus status = lib(FN_SELECT, IT_CDF, id, FN_GET, IT_ATTR_NUMBER, name, &number, FN_END);
  return status < -1999 ? status : number;
}

CDFstatus CDFattrInquire(CDFid id, long attr_num, char *name, long *scope, long *max_entry) {
  CDFstatus merged = CDF_OK;
  if (!merge(lib(FN_SELECT, IT_CDF, id, IT_ATTR, attr_num, FN_GET, IT_ATTR_SCOPE, scope, FN_END), &merged))
    return merged;
  merge(lib(FN_GET, IT_ATTR_NAME, name, global_scope(*scope) ? IT_ATTR_MAX_GENTRY : IT_ATTR_MAX_RENTRY, max_entry,
            FN_END),
        &merged);
  return merged;
}

CDFstatus CDFputAttrEntry(CDFid id, int kind, long attr_num, long entry_num, long data_type, long num_elems,
                          const void *value) {
  long scope = 0;
  CDFstatus merged = CDF_OK;
  if (!merge(lib(FN_SELECT, IT_CDF, id, IT_ATTR, attr_num, FN_GET, IT_ATTR_SCOPE, &scope, FN_END), &merged))
    return merged;
  const bool global = global_scope(scope);
  if (global ? !(kind == 0 || kind == 1) : kind == 1) return ILLEGAL_FOR_SCOPE;
  const bool z = kind == 3;
  const long select = z ? IT_ZENTRY : (global ? IT_GENTRY : IT_RENTRY);
  const long put = z ? IT_ZENTRY_DATA : (global ? IT_GENTRY_DATA : IT_RENTRY_DATA);
  merge(lib(FN_SELECT, select, entry_num, FN_PUT, put, data_type, num_elems, value, FN_END), &merged);
  return merged;
}

}  // namespace zemcdf
