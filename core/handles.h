// The process-wide list that maps a CDFid (the address of an open-file record) to a
// 32-bit integer and back, for callers that can only hold 32-bit handles.
//
// An id is listed at most once, and the integer of an id is its low 32 bits; a lookup
// matches only those bits, so an id whose node was removed (its record freed) is never
// returned. The list is unguarded: one request at a time, like the rest of the library.
#pragma once

#include <cstddef>

#include "cdf.h"
#include "core/memory.h"

// CDFidToInt32 and Int32ToCDFid are declared in cdf.h.

// Lists id unless already listed; returns the node (non-null). On allocation failure
// returns what callback returns for "Unable to allocate memory buffer [1].", else null.
void *cdfid_AllocateMemory(CDFid id, MemoryFailCallback callback);
// The lookup of Int32ToCDFid.
CDFid cdfid_getCDFid(int value);
// id given: removes its node and returns 1, or returns 0 (after calling callback, when
// given, with "Unable to free memory buffer 2.") when it is not listed. id null: empties
// the list and returns the number of nodes freed.
long cdfid_FreeMemory(CDFid id, MemoryFailCallback callback);
