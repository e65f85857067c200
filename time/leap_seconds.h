// The process-wide leap-second table: built-in rows or rows read from the file named by
// CDF_LEAPSECONDSTABLE, with the per-row TT2000 values derived from them.
#pragma once

#include "cdf.h"

namespace cdf {

// One row: the date from which it applies and TAI-UTC from then on.
struct LeapSecondEntry {
  double year;
  double month;
  double day;
  double taiMinusUtc;  // seconds
  double driftBase;    // modified Julian day from which the drift counts (drift rows only)
  double driftRate;    // seconds per day added after the drift base (drift rows only)
};

// Rows 0 to 13 of the layout are the drift rows of 1960-1971.
constexpr int kDriftRows = 14;
// The first row whose TAI-UTC is a whole number of seconds (1972-01-01).
constexpr int kFirstWholeSecondRow = kDriftRows;
// Rows of the built-in table.
constexpr int kBuiltInRows = 42;

// The built-in rows.
extern const LeapSecondEntry LTS[kBuiltInRows];
// The TT2000 values of 00:00:00 UTC on the built-in rows' dates (0 for the drift rows).
extern const long long NST2[kBuiltInRows];

// The loaded table and the values derived from it; the pointers stay valid until the
// table is next cleared or reloaded.
struct LeapTableView {
  const LeapSecondEntry *rows;
  int count;
  const long long *nst;  // per row: TT2000 of the row's date at 00:00:00 (rows 14 on)
  const int *nstb;       // per row: +1 / -1 when TAI-UTC steps by exactly one second, else 0
};

// The rows, loading them when none are present (no refresh).
LeapTableView LeapTableRows();

// The rows with the derived lists, deriving them when absent (no refresh).
LeapTableView LeapTableDerived();

// TAI-UTC in seconds for a date; loads the table when no rows are present, no refresh.
double LeapSecondsfromYMD(long year, long month, long day);

// Changes whenever the rows are loaded or dropped, so caches keyed on the table can tell.
unsigned long LeapTableGeneration();

}  // namespace cdf
