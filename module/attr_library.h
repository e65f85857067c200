// attr_library.h - the three attribute sequences of the library's convenience set
// that the attribute routines call: the number of an attribute by name, the
// inquiry of an attribute, and the write of a g or r entry by the attribute's scope.
// Each is the fixed CDFlib sequence the convenience set defines; the CDF named by
// the identifier stays current afterwards, with the selections made.
#pragma once

#include "cdf.h"

namespace zemcdf {

// The attribute's number, or the library's status when that is below -1999.
long CDFgetAttrNum(CDFid id, const char *name);

// Selects the file and the attribute, reads its scope, then its name and its
// maximum gEntry (scope 1 or 3) or maximum rEntry (other scopes). An error of the
// first step ends the sequence with nothing else written. `name` holds at least
// CDF_ATTR_NAME_LEN256 + 1 bytes.
CDFstatus CDFattrInquire(CDFid id, long attr_num, char *name, long *scope, long *max_entry);

// Writes an entry: kind 0 (the only kind the module passes) writes the gEntry of a
// global attribute and the rEntry of a variable one; kind 3 the zEntry; kinds the
// scope does not admit give ILLEGAL_FOR_SCOPE.
CDFstatus CDFputAttrEntry(CDFid id, int kind, long attr_num, long entry_num, long data_type, long num_elems,
                          const void *value);

}  // namespace zemcdf
