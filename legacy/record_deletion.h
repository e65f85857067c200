// Record deletion of legacy files (32-bit offsets, value-record headers of 8 and 16
// bytes, linked free records from 16 bytes, leaf index records of 104 bytes): the
// legacy generation's names for the shared code of engine/vars/record_deletion.h.
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;
struct Var;

// Deletes records first .. last of the variable (renumber: 0 or 1).
CDFstatus DeleteVarRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, int renumber);
// One deletion step over the variable's whole index.
CDFstatus DeleteRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, std::int32_t *lastDone);
// One deletion step in the chain at `head` and below it.
CDFstatus DeleteRecords_r(OpenCDF *cdf, Var *var, std::int32_t head, std::int32_t first, std::int32_t last,
                          std::int32_t *lastDone, int *emptied);
// Lowers by `count` the record numbers above `after` in the chain at `head` and below.
CDFstatus UpdateIndexEntries_r(PagedFile *file, std::int32_t head, std::int32_t after, std::int32_t count);
// Removes one entry from an index record of a chain.
CDFstatus DeleteVXRentry(OpenCDF *cdf, std::int32_t head, std::int32_t vxr, std::int32_t entry, int *emptied);
// Inserts a leaf entry before or after the given one.
CDFstatus InsertIndexEntry(OpenCDF *cdf, std::int32_t vxr, std::int32_t entry, int after, std::int32_t first,
                           std::int32_t last, std::int32_t offset);
// Writes one rebuilt block of a compressed variable.
CDFstatus WriteCVVRorVVR(OpenCDF *cdf, std::int32_t compressedSize, std::int32_t stageOffset,
                         std::int32_t uncompressedSize, std::int32_t *offset);
// Frees a chain of index records and everything below it.
CDFstatus WasteTree_r(OpenCDF *cdf, std::int32_t head);

}  // namespace cdf
