/*
 * Keeps one process-wide routine pointer: a later install replaces the earlier, and null turns
 * TakeDown64 off.
 */
#include "engine/state/take_down.h"

namespace cdf {
namespace {

TakeDownRoutine g_takeDown64 = nullptr;

}  // namespace

void InstallTakeDown64(TakeDownRoutine routine) { g_takeDown64 = routine; }

void TakeDown64(OpenCDF *cdf, int update, int deleteFiles) {
  if (g_takeDown64 != nullptr) g_takeDown64(cdf, update, deleteFiles);
}

}  // namespace cdf
