// Release of an open CDF's record: what it owns, its handle, and the record itself.
#include "core/handles.h"
#include "core/memory.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"

namespace cdf {
namespace {

// Frees every Var of a table and the table.
void FreeVarTable(Var **&table, std::int32_t &slots) {
  if (table != nullptr) {
    for (std::int32_t i = 0; i < slots; ++i) FreeVar(table[i]);
    cdf_FreeMemory(table);
  }
  table = nullptr;
  slots = 0;
}

}  // namespace

void FreeCDFid(OpenCDF *cdf, int keep) {
  if (cdf == nullptr) return;
  cdf_FreeMemory(cdf->pathName);
  cdf->pathName = nullptr;
  cdf_FreeMemory(cdf->scratchDir);
  cdf->scratchDir = nullptr;
  FreeVarTable(cdf->rVarTable, cdf->rVarSlots);
  FreeVarTable(cdf->zVarTable, cdf->zVarSlots);
  cdf->nameIndex.reset();
  cdfid_FreeMemory(static_cast<CDFid>(cdf), nullptr);
  if (keep != 0) {
    cdf->magic = OPENCDF_MAGIC_ABORTED;
    return;
  }
  cdf->magic = OPENCDF_MAGIC_KILLED;
  DeleteOpenCDF(cdf);
}

}  // namespace cdf
