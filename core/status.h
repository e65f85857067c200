// Status codes: the merge rule and the table of names and texts.
#pragma once

#include "cdf.h"

namespace cdf {

// One row of the status vocabulary.
struct StatusRow {
  CDFstatus code;
  const char *name;  // the code's identifier, e.g. "CDF_OK"
  const char *text;  // "NAME: message", at most 200 characters
};

// The whole vocabulary, ordered by class and then magnitude.
const StatusRow *StatusTable(int *count);

// The row of a code, or null when the code is not in the vocabulary.
const StatusRow *FindStatus(CDFstatus code);

// The highest error code: statuses below it are errors, from it up to -1 warnings,
// above 0 informational.
constexpr CDFstatus kLastWarning = -2000;

// Whether a status is an error. This is the one test of what stops a sequence of
// steps or may abort a CDF: a warning or an informational status never does.
constexpr bool IsError(CDFstatus status) { return status < kLastWarning; }

}  // namespace cdf

// The merge rule: folds status into *merged; returns 1 to go on, 0 to stop (an error).
int sX(CDFstatus status, CDFstatus *merged);
