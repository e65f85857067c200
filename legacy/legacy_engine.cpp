// The legacy generation's entry points. Entries not built yet answer as the table's
// header says: handlers UNSUPPORTED_OPERATION (no argument read) for the items their
// function code serves and a hand-back for the others, readers and services
// UNSUPPORTED_OPERATION, the 0/1 functions 0. The whole-file container is the
// engine's (engine/container/container.h), over the legacy layout.
#include "legacy/legacy_engine.h"

#include "engine/container/container.h"
#include "legacy/checksum.h"
#include "legacy/corrections.h"
#include "legacy/create.h"
#include "legacy/delete.h"
#include "legacy/get.h"
#include "legacy/lifecycle.h"
#include "legacy/put.h"
#include "legacy/records.h"
#include "legacy/records_select.h"
#include "legacy/validate.h"
#include "legacy/values.h"
#include "legacy/write_access.h"

namespace cdf {
namespace {

// ---- Abort (update: legacy/lifecycle.h; validation and checksum: legacy/validate.h, legacy/checksum.h) ----
CDFstatus AbortAccess(OpenCDF *cdf, int update, int deleteFiles) {
  AbortLegacy(cdf, update, deleteFiles);
  return CDF_OK;
}

}  // namespace

LegacyEntryPoints &LegacyEngine() {
  static LegacyEntryPoints table = {
      CDFcre, CDFdel, CDFclo, CDFsel, CDFcon, LegacyCDFget, CDFput1,
      static_cast<int (*)(PagedFile *, std::uint32_t *)>(Read32), ReadCDR, ReadGDR, ReadCCR, ReadCPR,
      DecompressCDF, WriteCompressedCDF, CopyCDF,
      UpdateDotCDF, AbortAccess, ValidateCDF, VerifyChecksum, AddChecksum,
      CorrectV20eof, CorrectV20offsets, CorrectEPOCH, ShortenCDR, ShortenVDRs, CorrectScopes,
      legacy::FlushStage, legacy::DecompressToStage,
  };
  return table;
}

}  // namespace cdf
