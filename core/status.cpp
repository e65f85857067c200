/*
 * Builds the status vocabulary by expanding an included list through a row macro, finds a code by
 * linear scan, and folds step results into one status, where a later error never replaces an
 * earlier one and informational codes never displace warnings or errors.
 */
#include "core/status.h"

#include <cstdio>
#include <cstring>

namespace cdf {
namespace {

constexpr StatusRow kStatusRows[] = {
#define CDF_STATUS_ROW(code, name, text) {code, name, text},
#include "core/status_table.inc"
#undef CDF_STATUS_ROW
};

}  // namespace

const StatusRow *StatusTable(int *count) {
  *count = static_cast<int>(sizeof kStatusRows / sizeof kStatusRows[0]);
  return kStatusRows;
}

const StatusRow *FindStatus(CDFstatus code) {
  for (const StatusRow &row : kStatusRows)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace cdf

int sX(CDFstatus status, CDFstatus *merged) {
  if (status == CDF_OK) return 1;
  if (status <= -2001) {
    if (*merged > -2000) *merged = status;
    return 0;
  }
  if (status <= -1) {
    *merged = status;
    return 1;
  }
  if (*merged >= 0) *merged = status;
  return 1;
}
