// The current generation's run-time entry points (64-bit offsets).
#include "engine/state/generation_table.h"

#include "engine/container/container.h"
#include "engine/integrity/checksum.h"
#include "engine/integrity/validation.h"
#include "engine/ops/close/abort_access.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/values.h"

namespace cdf {

// Hands out one process-wide table, built on the first call and returned by reference, so a change
// made through it reaches later callers. DefaultDispatchTable copies the handler pointers out of
// it, so a dispatch table built earlier keeps the handlers it took.
GenerationTable &CurrentGeneration() {
  // Designated initializers must follow the member order of GenerationTable. Open and save have no
  // entry here: DefaultDispatchTable puts CDFope and CDFsav into both rows itself.
  static GenerationTable current = {
      .onCreate = CDFcre64,
      .onDelete = CDFdel64,
      .onClose = CDFclo64,
      .onSelect = CDFsel64,
      .onConfirm = CDFcon64,
      .onGet = CDFget64,
      .onPut = CDFput1_64,
      .read32 = Read32_64,
      .readCDR = ReadCDR64,
      .readGDR = ReadGDR64,
      .readCCR = ReadCCR64,
      .readCPR = ReadCPR64,
      .decompressCDF = DecompressCDF64,
      .copyCDF = CopyCDF64,
      .updateDotCDF = UpdateDotCDF64,
      .validateCDF = ValidateCDF64,
      .verifyChecksum = VerifyChecksum64,
      .addChecksum = AddChecksum64,
      .abortAccess = AbortAccess64,
      .resetReadOnlyState = ResetReadOnlyState64,
      .closeVarFiles = CloseVarFiles64,
      .readVarValues = ReadVarValues64,
      .writeVarValues = WriteVarValues64,
      .closeFile = V_close64,
      .deleteFile = V_delete64,
      .flushFile = V_flush64,
      .flushCache = FlushCache64,
  };
  return current;
}

}  // namespace cdf
