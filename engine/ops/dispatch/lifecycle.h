// The life of a current-generation CDF outside the item handlers themselves: the
// generation probe, write access, bringing variables up to date, the
// statistics sums, and the checks open makes. Create, open, close and save
// (create.cpp, open.cpp, close.cpp, save.cpp) are built on these.
#pragma once

#include <cstdint>
#include <string>

#include "cdf.h"
#include "core/status.h"
#include "engine/records/record_format.h"
#include "library_version.h"

namespace cdf {

struct OpenCDF;
struct Var;
struct PagedFile;

// Pages a file's cache has while its header is read at open.
constexpr std::int32_t kHeaderCachePages = 4;

// The version a new file is stamped with, and the one written over files of 3.9.1
// or older at their first write access.
constexpr std::int32_t kLibVersion = CDF_LIBRARY_VERSION;
constexpr std::int32_t kLibRelease = CDF_LIBRARY_RELEASE;
constexpr std::int32_t kLibIncrement = CDF_LIBRARY_INCREMENT;
// version x 10000 + release x 100 + increment of the newest version that is restamped.
constexpr std::int32_t kRestampUpTo = 30901;

// The generation probe of a named file: CDF_OK (or NOT_A_CDF_OR_NOT_SUPPORTED) with
// *isCurrent set; resolved (513 bytes, may be null) receives the name probed.
CDFstatus CheckLFS(const char *path, int *isCurrent, char *resolved);

// Sums paged-file statistics: no total, nothing; no addend, the total is cleared.
void AddTOvStats(PagedFileStats *total, const PagedFileStats *addend);

// Makes the CDF writable (reopenOnly: only the reopen); 1 when writable afterwards.
int WriteAccess64(OpenCDF *cdf, int reopenOnly, CDFstatus *status);
// Writes back what the variables hold in memory: pads and staged blocks.
CDFstatus UpdateDotCDF64(OpenCDF *cdf);
// The walk behind UpdateDotCDF64 and its legacy twin: every built variable's staged
// block written back (flushStage) and its allocated, unwritten records padded
// (padRecords), statuses merged; it stops when a failure took the CDF down.
using StageFlush = CDFstatus (*)(OpenCDF *cdf, Var *var);
using RecordPadder = CDFstatus (*)(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last);
CDFstatus UpdateVarsOf(OpenCDF *cdf, StageFlush flushStage, RecordPadder padRecords);
// Closes the variable files of a multi-file CDF.
CDFstatus CloseVarFiles64(OpenCDF *cdf);
// The same through a paged-file family's close (shared with the legacy twin).
using StreamClose = int (*)(PagedFile *file, OpenCDF *cdf, PagedFileStats *stats);
CDFstatus CloseVarFilesOf(OpenCDF *cdf, StreamClose close);
// The reopen that write access of both generations begins with, on a CDF opened
// read-only: the file reopened for update at `*path` (the same file only, else
// NO_WRITE_ACCESS with the CDF still readable), the read-only stream closed, the
// variable files closed, the access mode raised. 1 when writable; 0 with the status
// merged, the CDF taken down (abort without update) where a failure past the reopen
// leaves it unusable.
struct WriteReopenSteps {
  PagedFile *(*open)(const char *path, const char *mode);
  StreamClose close;
  CDFstatus (*closeVarFiles)(OpenCDF *cdf);
  void (*abort)(OpenCDF *cdf, int update, int deleteFiles);
};
int ReopenForWriteOf(OpenCDF *cdf, const WriteReopenSteps &steps, std::string *path, CDFstatus *status);
// Gives every variable that does not vary by record a blocking factor of at most 1.
CDFstatus CorrectBlockingFactors64(OpenCDF *cdf);
// Raises the GDR's leap-second date to the table's last date; 1 when up to date.
int UpdateTT2000header(OpenCDF *cdf, CDFstatus *status);
// The TT2000 check of open: TT2000_USED_OUTDATED_TABLE when the table is older than
// the file and a TT2000 variable has a record.
CDFstatus ValidateCDFTT2000(OpenCDF *cdf, long numZvars, long numRvars);

// The last date of the leap-second table as year x 10000 + month x 100 + day.
std::int32_t LeapTableLastDate();

// Counts the CDF among the open files of version 3.5.0 or later (once), and counts it
// down at close or delete when it was counted.
void CountOpenCDF(OpenCDF *cdf);
void UncountOpenCDF(OpenCDF *cdf);

}  // namespace cdf
