// The steps that the variable convenience functions share: a variable's dimensions,
// whole-record hyper transfers, checked record sizes and the lookups by name.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/api/call.h"

namespace cdf::api {

// The largest first chunk of records that an insertion moves at once (whole records,
// at least one).
inline constexpr std::int64_t kInsertChunkCap = std::int64_t{16} << 20;

// A variable's dimension count and sizes (rVariables: those shared by all).
struct VarShape {
  long numDims = 0;
  long dimSizes[CDF_MAX_DIMS] = {0};
};

// What the whole-variable functions do first: the dimension count, then the sizes, in two
// calls (zVariables: with the variable selected).
CDFstatus GetShape(CDFid id, int zFlag, long varNum, VarShape *shape);
// One call: the variable selected with records first..first+count-1 and every value of
// each record, then `function` (FN_GET or FN_PUT) of its hyper data.
CDFstatus HyperRecords(CDFid id, int zFlag, long varNum, long function, long first, long count,
                       const VarShape &shape, void *buffer);
// Bytes of one whole record, formed in checked arithmetic; false when it cannot be.
bool RecordBytes(const VarShape &shape, long dataType, long numElems, std::int64_t *bytes);
// The variable's maximum record (-1 when none is written).
CDFstatus MaxRecord(CDFid id, int zFlag, long varNum, long *maxRec);
// The zVariable number of that name, else the rVariable number; *zVar says which.
// Returns the status of the rVariable lookup when both fail.
CDFstatus NumberByName(CDFid id, const char *name, long *number, bool *zVar);
// The name forms' rule: the number (zVariables first), NO_SUCH_VAR when neither list
// has the name; with zFlag the kind, 1 when IT_ZVAR_EXISTS confirms the name.
CDFstatus ResolveName(CDFid id, const char *name, long *number, int *zFlag);

}  // namespace cdf::api
