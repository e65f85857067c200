// Taking a current-generation CDF down after a severe error is the close layer's work
// (AbortAccess64): it writes back the variables, closes and deletes files and releases
// the record's contents. The layers below it that must take a CDF down on their own
// (a lookup whose failed read may not be ignored) reach that routine through this
// hook, which the close layer installs when the library is loaded.
#pragma once

namespace cdf {

struct OpenCDF;

// The take-down routine: update, deleteFiles as AbortAccess64 takes them.
using TakeDownRoutine = void (*)(OpenCDF *cdf, int update, int deleteFiles);

// Installs the current generation's take-down routine (null: none).
void InstallTakeDown64(TakeDownRoutine routine);

// Runs the installed routine on cdf; nothing when none is installed.
void TakeDown64(OpenCDF *cdf, int update, int deleteFiles);

}  // namespace cdf
