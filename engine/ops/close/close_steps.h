// The close handler written once for both generations: the steps in which they
// differ (writing back the variables, taking the CDF down, the read-only state, the
// paged-file family, the variable files) are passed in.
#pragma once

#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

struct PagedFile;

// One generation's steps of a close.
struct CloseSteps {
  CDFstatus (*updateDotCDF)(OpenCDF *cdf);               // stages written back, records padded
  void (*abortAccess)(OpenCDF *cdf, int update, int deleteFiles);
  void (*resetReadOnlyState)(OpenCDF *cdf);
  int (*closeFile)(PagedFile *file, OpenCDF *cdf, PagedFileStats *stats);  // the family's V_close
  int (*deleteFile)(PagedFile *file, PagedFileStats *stats);               // the family's V_delete
  CDFstatus (*closeVarFiles)(OpenCDF *cdf);
};

// FN_CLOSE: IT_CDF, IT_CDF_WITH_STATS, IT_RVAR and IT_ZVAR over the given steps; other
// items are handed back.
CDFstatus CloseItems(ArgCursor *cursor, CurrentState *cur, const CloseSteps &steps);

}  // namespace cdf
