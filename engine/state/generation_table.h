// What the engine calls of a file generation at run time: the dispatcher's handlers,
// the header readers of open and of the inquiry of an unopened file, the whole-file
// container, bringing a CDF up to date, closing it and taking it down, validation,
// the checksum, the values layer under hyper access and the paged-file family.
// Each generation has one instance: the current generation's is the engine's, the
// legacy generation's is legacy/'s. Code that serves both generations asks
// GenerationOf(cdf) and calls through it instead of branching on the file's
// generation; nothing here includes a layer above the engine's ground floor.
//
// The other half of a generation's description is compile-time: the record layouts
// (field positions, widths, constants, engine/records/generation.h) and the rules the
// shared bodies take (Generation<G>: engine/vars/var_generation.h for the current
// generation, legacy/generation.h for the legacy one).
#pragma once

#include <cstdint>

#include "cdf.h"
#include "engine/state/open_cdf.h"

namespace cdf {

struct ArgCursor;     // the position in one CDFlib argument list
struct CachePage;     // one cached page of a paged file
struct CurrentState;  // the process-wide current CDF and status
struct PagedFile;     // a file behind a cache of pages

// The handler protocol shared by both generations (engine/ops/dispatch/cdflib.h).
using Handler = CDFstatus (*)(ArgCursor *cursor, CurrentState *cur);

// One generation's run-time entry points. Every member is filled in by the instance.
struct GenerationTable {
  // ---- Dispatcher handlers (open and save serve both generations and are not here) ----
  Handler onCreate;   // FN_CREATE
  Handler onDelete;   // FN_DELETE
  Handler onClose;    // FN_CLOSE
  Handler onSelect;   // FN_SELECT
  Handler onConfirm;  // FN_CONFIRM
  Handler onGet;      // FN_GET (IT_FILE_COMPRESSION_INFO always goes to the current generation's)
  Handler onPut;      // FN_PUT

  // ---- Header readers (selector, pointer pairs closed by SEL_END, each passed as a word) ----
  // Reads the next 4 bytes big-endian into *word and advances; 1, or 0 (word unwritten).
  int (*read32)(PagedFile *file, std::uint32_t *word);
  CDFstatus (*readCDR)(PagedFile *file, std::int64_t offset, ...);
  CDFstatus (*readGDR)(PagedFile *file, std::int64_t offset, ...);  // confirms read-only mode
  CDFstatus (*readCCR)(PagedFile *file, std::int64_t offset, ...);
  CDFstatus (*readCPR)(PagedFile *file, std::int64_t offset, ...);

  // ---- Whole-file container ----
  // Fills the scratch copy with the plain file that the compressed file holds.
  CDFstatus (*decompressCDF)(PagedFile *compressed, PagedFile *copy);
  // Copies one whole stream to the start of another.
  CDFstatus (*copyCDF)(PagedFile *source, PagedFile *destination);

  // ---- Bringing up to date, validation, checksum ----
  // Writes back staged blocks and pads allocated records of every variable.
  CDFstatus (*updateDotCDF)(OpenCDF *cdf);
  // Checks every record from first (the CDR) to eof; prints findings only with debug.
  CDFstatus (*validateCDF)(OpenCDF *cdf, PagedFile *file, std::int64_t first, std::int64_t eof, int debug);
  // Verifies the stored MD5 digest of an open CDF.
  CDFstatus (*verifyChecksum)(OpenCDF *cdf);
  // Writes the MD5 digest of an open CDF; 1 on success (or nothing to do), 0.
  int (*addChecksum)(OpenCDF *cdf);

  // ---- Close and take-down ----
  // Takes the CDF down, leaving its record allocated and aborted (with update: the
  // variables written back first; with deleteFiles: every file of the CDF deleted).
  void (*abortAccess)(OpenCDF *cdf, int update, int deleteFiles);
  // Drops the read-only cache of the CDF's work file.
  void (*resetReadOnlyState)(OpenCDF *cdf);
  // Closes every open variable file of a multi-file CDF.
  CDFstatus (*closeVarFiles)(OpenCDF *cdf);

  // ---- Values, as hyper access walks them (record, byte offset in it, value count) ----
  CDFstatus (*readVarValues)(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                             void *buffer);
  CDFstatus (*writeVarValues)(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset,
                              std::int64_t count, const void *buffer);

  // ---- The generation's paged-file family (engine/stream/paged_file.h) ----
  int (*closeFile)(PagedFile *file, OpenCDF *cdf, PagedFileStats *stats);  // V_close
  int (*deleteFile)(PagedFile *file, PagedFileStats *stats);               // V_delete
  int (*flushFile)(PagedFile *file);                                       // V_flush
  int (*flushCache)(PagedFile *file, CachePage *page);                     // FlushCache
};

// The instances; tests may replace members (and put them back).
GenerationTable &CurrentGeneration();  // 64-bit offsets (engine/ops/dispatch/current_generation_table.cpp)
GenerationTable &LegacyGeneration();   // 32-bit offsets (legacy/generation_table.cpp)

// The generation of an open CDF: legacy when its offsets are 32 bits wide, the current
// one otherwise and when there is no CDF.
inline GenerationTable &GenerationOf(const OpenCDF *cdf) {
  return cdf != nullptr && cdf->wideOffsets == 0 ? LegacyGeneration() : CurrentGeneration();
}

}  // namespace cdf
