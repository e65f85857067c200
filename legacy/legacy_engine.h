// The entry points through which the engine reaches the legacy (32-bit offset)
// generation: the dispatcher's legacy handlers, the legacy record readers used at open
// and at the inquiry of an unopened file, decompression and re-compression of a whole
// file, update and abort, validation, checksum and the corrections of old files.
//
// The engine calls these only through LegacyEngine(); legacy/ fills the table in. An
// entry not built yet answers UNSUPPORTED_OPERATION (a handler reads no argument, so
// the list ends cleanly at that item), false or 0, as its result type allows.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/records/record_images.h"

namespace cdf {

struct PagedFile;  // a file behind a cache of pages
struct Var;        // a variable's state in an open CDF

// The legacy generation's entry points.
struct LegacyEntryPoints {
  // ---- Dispatcher handlers (protocol of engine/ops/dispatch/cdflib.h) ----
  Handler CDFcre;   // FN_CREATE: legacy files in backward mode, items of a legacy CDF
  Handler CDFdel;   // FN_DELETE
  Handler CDFclo;   // FN_CLOSE
  Handler CDFsel;   // FN_SELECT
  Handler CDFcon;   // FN_CONFIRM
  Handler CDFget;   // FN_GET (never IT_FILE_COMPRESSION_INFO)
  Handler CDFput1;  // FN_PUT (not IT_CDF_LEAPSEC_DATE)

  // ---- Record readers (selector, pointer pairs closed by -1, each passed as a word) ----
  // Reads the next 4 bytes big-endian into *word and advances; 1, or 0 (word unwritten).
  int (*Read32)(PagedFile *fp, std::uint32_t *word);
  // Fields of the legacy CDR at offset.
  CDFstatus (*ReadCDR)(PagedFile *fp, std::int64_t offset, ...);
  // Fields of the legacy GDR at offset (confirms the read-only mode through CDFlib).
  CDFstatus (*ReadGDR)(PagedFile *fp, std::int64_t offset, ...);
  // Fields of the legacy CCR at offset.
  CDFstatus (*ReadCCR)(PagedFile *fp, std::int64_t offset, ...);
  // Fields of the legacy CPR at offset.
  CDFstatus (*ReadCPR)(PagedFile *fp, std::int64_t offset, ...);

  // ---- Whole-file compression ----
  // Decompresses a compressed legacy file into the scratch copy.
  CDFstatus (*DecompressCDF)(PagedFile *compressed, PagedFile *copy);
  // Writes the compressed form (or the empty form) of cdf's uncompressed copy.
  CDFstatus (*WriteCompressedCDF)(OpenCDF *cdf, const CPRrecord32 *cpr, int empty);
  // Copies one whole stream to the start of another.
  CDFstatus (*CopyCDF)(PagedFile *source, PagedFile *destination);

  // ---- Update, abort, validation, checksum ----
  // Writes back staged blocks and pads allocated records of every variable.
  CDFstatus (*UpdateDotCDF)(OpenCDF *cdf);
  // Takes a legacy CDF down and marks its record aborted.
  CDFstatus (*AbortAccess)(OpenCDF *cdf, int update, int deleteFiles);
  // Validates a whole legacy file; prints diagnostics only when debug is set.
  CDFstatus (*ValidateCDF)(OpenCDF *cdf, PagedFile *workFile, std::int64_t cdrOffset,
                           std::int64_t gdrEof, int debug);
  // Verifies the stored MD5 digest of an open legacy CDF.
  CDFstatus (*VerifyChecksum)(OpenCDF *cdf);
  // Writes the MD5 digest of an open legacy CDF; 1 on success (or nothing to do), 0.
  int (*AddChecksum)(OpenCDF *cdf);

  // ---- Corrections of files written by old library versions ----
  CDFstatus (*CorrectV20eof)(OpenCDF *cdf);
  CDFstatus (*CorrectV20offsets)(OpenCDF *cdf);
  CDFstatus (*CorrectEPOCH)(OpenCDF *cdf);
  CDFstatus (*ShortenCDR)(OpenCDF *cdf);
  CDFstatus (*ShortenVDRs)(OpenCDF *cdf);
  CDFstatus (*CorrectScopes)(OpenCDF *cdf);

  // ---- Staging, for the record deletion's cuts through compressed blocks ----
  // Writes the variable's staged block back.
  CDFstatus (*FlushStage)(OpenCDF *cdf, Var *var);
  // Puts bytes of records of the block at blockOffset, uncompressed, at the start of
  // the variable's stage area.
  CDFstatus (*DecompressToStage)(OpenCDF *cdf, Var *var, std::int32_t blockOffset, std::int32_t bytes);
};

// The table the engine calls; filled in by legacy/ (tests may replace entries).
LegacyEntryPoints &LegacyEngine();

}  // namespace cdf
