// Deleting ranges of records from a variable's record index: cutting, splitting and
// freeing value blocks (rewriting compressed ones through the staging area), removing
// and inserting index entries, renumbering later records, and freeing a whole index.
// One body serves both generations; the current generation's names are below, the
// legacy ones in legacy/record_deletion.h.
//
// A range is deleted in steps, one index entry per step; every step reports the last
// record it handled, so that the next step starts just after it.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;
struct Var;

// Deletes records first .. last of a variable and keeps its record marks, its VDR's
// highest record and index tail, and the rVariables' highest record up to date.
// renumber != 0 moves later records down (standard and compressed variables always do,
// compressed sparse-records variables never).
CDFstatus DeleteVarRecords64(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, int renumber);
// One step over the whole index: deletes the records of the first entry meeting
// first .. last; *lastDone is the last record handled. Clears the VDR's index head and
// tail when the index became empty.
CDFstatus DeleteRecords64(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, std::int32_t *lastDone);
// The same step on the chain at `head`, descending into lower chains; *emptied is 1
// when the chain lost its last entry.
CDFstatus DeleteRecords_r_64(OpenCDF *cdf, Var *var, std::int64_t head, std::int32_t first, std::int32_t last,
                             std::int32_t *lastDone, int *emptied);
// Removes entry `entry` of the index record at `vxr` from the chain at `head`; the
// chain stays packed (only its last record loses a slot), a last record left without
// entries is freed, and *emptied is 1 when the whole chain went.
CDFstatus DeleteVXRentry64(OpenCDF *cdf, std::int64_t head, std::int64_t vxr, std::int32_t entry, int *emptied);
// Inserts (first, last, offset) before entry `entry` of the index record at `vxr`, or
// after it when `after` is set; a full record pushes its last entry on into the next
// record of the chain, or into a new leaf record chained after it.
CDFstatus InsertIndexEntry64(OpenCDF *cdf, std::int64_t vxr, std::int32_t entry, int after, std::int32_t first,
                             std::int32_t last, std::int64_t offset);
// Stores one rebuilt block: compressedSize bytes from the start of the compression
// scratch file as a CVVR when that is smaller, else uncompressedSize bytes from
// stageOffset of the staging file as a VVR; the new block's offset goes to *offset.
CDFstatus WriteCVVRorVVR64(OpenCDF *cdf, std::int64_t compressedSize, std::int64_t stageOffset,
                           std::int64_t uncompressedSize, std::int64_t *offset);
// Lowers by `count` the record numbers above `after` in the chain at `head` and below.
CDFstatus UpdateIndexEntries_r_64(PagedFile *file, std::int64_t head, std::int32_t after, std::int32_t count);
// Frees every index record and value block of the index at `head`.
CDFstatus WasteTree_r_64(OpenCDF *cdf, std::int64_t head);

namespace rec {
// The shared bodies (G is rec::Gen64 or rec::Gen32).
template <class G>
CDFstatus DeleteVarRecordsOf(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, int renumber);
template <class G>
CDFstatus DeleteRecordsOf(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, std::int32_t *lastDone);
template <class G>
CDFstatus DeleteRecordsInChainOf(OpenCDF *cdf, Var *var, std::int64_t head, std::int32_t first, std::int32_t last,
                                 std::int32_t *lastDone, int *emptied);
template <class G>
CDFstatus DeleteVxrEntryOf(OpenCDF *cdf, std::int64_t head, std::int64_t vxr, std::int32_t entry, int *emptied);
template <class G>
CDFstatus InsertIndexEntryOf(OpenCDF *cdf, std::int64_t vxr, std::int32_t entry, int after, std::int32_t first,
                             std::int32_t last, std::int64_t offset);
template <class G>
CDFstatus WriteCvvrOrVvrOf(OpenCDF *cdf, std::int64_t compressedSize, std::int64_t stageOffset,
                           std::int64_t uncompressedSize, std::int64_t *offset);
template <class G>
CDFstatus UpdateIndexEntriesOf(PagedFile *file, std::int64_t head, std::int32_t after, std::int32_t count);
template <class G>
CDFstatus WasteTreeOf(OpenCDF *cdf, std::int64_t head);
}  // namespace rec

}  // namespace cdf
