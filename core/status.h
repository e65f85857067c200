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

}  // namespace cdf

// The merge rule: folds status into *merged; returns 1 to go on, 0 to stop (an error).
int sX(CDFstatus status, CDFstatus *merged);
