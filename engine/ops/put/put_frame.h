// What every put item of the shared put handler does the same way over a put
// description: take the CDF down after a failure below the handler, and gain write
// access before the first change.
#pragma once

#include "cdf.h"
#include "engine/state/open_cdf.h"

namespace cdf::put {

template <class Ops>
struct Frame {
  // Takes the CDF down and hands the failure back as the item's status.
  static CDFstatus Abort(OpenCDF *cdf, CDFstatus failure) {
    Ops::Abort(cdf);
    return failure;
  }
  // Gains write access; CDF_OK, or the refusal (returned without taking the CDF down).
  static CDFstatus GainWriteAccess(OpenCDF *cdf) {
    CDFstatus status = CDF_OK;
    if (!Ops::WriteAccess(cdf, 0, &status)) return status == CDF_OK ? NO_WRITE_ACCESS : status;
    return CDF_OK;
  }
};

}  // namespace cdf::put
