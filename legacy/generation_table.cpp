// The legacy generation's run-time entry points (32-bit offsets): its handlers,
// readers, update, take-down, validation and checksum, over the engine's shared
// container, close and paged file.
#include "engine/state/generation_table.h"

#include <cstdint>

#include "engine/container/container.h"
#include "engine/stream/paged_file.h"
#include "legacy/checksum.h"
#include "legacy/create.h"
#include "legacy/delete.h"
#include "legacy/get.h"
#include "legacy/lifecycle.h"
#include "legacy/put.h"
#include "legacy/records.h"
#include "legacy/records_select.h"
#include "legacy/validate.h"
#include "legacy/values.h"

namespace cdf {
namespace {

// The legacy values layer takes 32-bit counts: a legacy file holds less than 2 GiB,
// so a longer transfer is refused rather than cut short.
CDFstatus ReadValues32(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                       void *buffer) {
  if (count < 0 || count > INT32_MAX) return BAD_ARGUMENT;
  return legacy::ReadVarValues(cdf, var, record, offset, static_cast<std::int32_t>(count), buffer);
}
CDFstatus WriteValues32(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                        const void *buffer) {
  if (count < 0 || count > INT32_MAX) return BAD_ARGUMENT;
  return legacy::WriteVarValues(cdf, var, record, offset, static_cast<std::int32_t>(count), buffer);
}


}  // namespace

GenerationTable &LegacyGeneration() {
  static GenerationTable legacyGeneration = {
      .onCreate = CDFcre,
      .onDelete = CDFdel,
      .onClose = CDFclo,
      .onSelect = CDFsel,
      .onConfirm = CDFcon,
      .onGet = CDFget,
      .onPut = CDFput1,
      .read32 = Read32,
      .readCDR = ReadCDR,
      .readGDR = ReadGDR,
      .readCCR = ReadCCR,
      .readCPR = ReadCPR,
      .decompressCDF = DecompressCDF,
      .copyCDF = CopyCDF,
      .updateDotCDF = UpdateDotCDF,
      .validateCDF = ValidateCDF,
      .verifyChecksum = VerifyChecksum,
      .addChecksum = AddChecksum,
      .abortAccess = AbortAccess,
      .resetReadOnlyState = ResetReadOnlyState,
      .closeVarFiles = CloseVarFiles,
      .readVarValues = ReadValues32,
      .writeVarValues = WriteValues32,
      .closeFile = V_close,
      .deleteFile = V_delete,
      .flushFile = V_flush,
      .flushCache = FlushCache,
  };
  return legacyGeneration;
}

}  // namespace cdf
