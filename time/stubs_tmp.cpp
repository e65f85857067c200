// Temporary bodies until the time functions land.
#include <cstdarg>

#include "time/calendar.h"
#include "time/epoch.h"
#include "time/leap_seconds.h"
#include "time/tt2000.h"
#include "time/tt2000_convert.h"

extern "C" {
// The result is -1.0 for any fields, so it says nothing about whether the date was valid.
double computeEPOCH(long, long, long, long, long, long, long) { return -1.0; }
// No output is written; a caller that reads them afterwards must have set them beforehand.
void EPOCHbreakdown(double, long *, long *, long *, long *, long *, long *, long *) {}
double computeEPOCH16(long, long, long, long, long, long, long, long, long, long, double *) {
  return -1.0;
}
void EPOCH16breakdown(double *, long *, long *, long *, long *, long *, long *, long *, long *,
                      long *, long *) {}
// The count is ignored and the output array keeps its old contents, as in the three conversions
// below.
void EPOCHtoUnixTime(const double *, double *, int) {}
void UnixTimetoEPOCH(const double *, double *, int) {}
void EPOCH16toUnixTime(const double *, double *, int) {}
void UnixTimetoEPOCH16(const double *, double *, int) {}
// time/tt2000.cpp defines this name and breakdownTT2000 too, with C linkage, so linking both files
// gives duplicate symbols.
long long computeTT2000(double, double, double, ...) { return TT2000_ILLEGAL_VALUE; }
void breakdownTT2000(long long, double *, double *, double *, ...) {}
// Unlike the -1.0 of the EPOCH16 variant, 0.0 passes a test for negative results.
double CDF_TT2000_to_UTC_EPOCH(long long) { return 0.0; }
long long CDF_TT2000_from_UTC_EPOCH(double) { return TT2000_ILLEGAL_VALUE; }
double CDF_TT2000_to_UTC_EPOCH16(long long, double *) { return -1.0; }
long long CDF_TT2000_from_UTC_EPOCH16(double *) { return TT2000_ILLEGAL_VALUE; }
void TT2000toUnixTime(const long long *, double *, int) {}
void UnixTimetoTT2000(const double *, long long *, int) {}
long long computeTT2000withBasedLeapDay(long, long, long, long, long, long, long, long, long,
                                        int) {
  return TT2000_ILLEGAL_VALUE;
}
void breakdownTT2000withBasedLeapDay(long long, int, long *, long *, long *, long *, long *,
                                     long *, long *, long *, long *) {}
// From here on the names are also defined in time/leap_seconds.cpp; only one of the two files can
// be linked.
const char *CDFgetLeapSecondsTableEnvVar(void) { return nullptr; }
int CDFgetLeapSecondsTableStatus(void) { return 0; }
// Zero rows agrees with CDFfillLeapSecondsTable, which copies none.
int CDFgetRowsinLeapSecondsTable(void) { return 0; }
int CDFfillLeapSecondsTable(double **) { return 0; }
void CDFgetLastDateinLeapSecondsTable(long *, long *, long *) {}
void CDFClearLeapSecondsTable(void) {}
void AddOpenCDFsCount(void) {}
void ReduceOpenCDFsCount(void) {}
int ValidateLeapSecondLastUpdated(int) { return 0; }
// 0 is neither the 1 (accepted) nor the -1 that time/leap_seconds.cpp can return.
int ValidateTT2000(int, int) { return 0; }
int LastLeapSecondDayInStaticTable(void) { return 0; }
}
