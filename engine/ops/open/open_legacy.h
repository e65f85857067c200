// The part of FN_OPEN that differs for a legacy-generation (32-bit offset) file: its
// prefix, header records, pending corrections and checks, read through the legacy
// entry table.
#pragma once

#include <string>

#include "engine/ops/dispatch/cdflib.h"

namespace cdf {

// How open found the file: its path, the name without extension (kept as the CDF's
// name), the expanded base and the three name flags.
struct FoundFile {
  std::string path;
  const char *name;
  const char *expanded;
  int asGiven, upper, suffix;
};

// Opens the legacy file found read-only and makes it current and *outId; the status
// merged so far is passed in. On failure nothing is left open and *outId stays null.
CDFstatus OpenLegacyCDF(const FoundFile &found, CDFstatus status, CurrentState *cur, CDFid *outId);

}  // namespace cdf
