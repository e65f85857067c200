// What the record readers and writers (ReadVDR64, ReadVDR, ...) of both generations share: the
// paged-file family each generation uses, the read-only confirm, the
// parsing of a "..." selector list, and the word and record-header operations.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/records/record_engine.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf::rec {

// The paged-file family of generation G: V_...64 for Gen64, V_... for Gen32.
template <class G>
const FileOps &FamilyOf();

// The read-only mode of the current CDF, read from the current state with the answers
// of FN_CONFIRM IT_CDF_READ_ONLY_MODE (NO_CDF_SELECTED, NO_MORE_ACCESS, or the mode).
// Debug builds check that `file` is that CDF's work file.
CDFstatus ConfirmReadOnlyMode(void *file, long *mode);

// The context of a reader or writer on `file`; `cdf` (may be null) gives the
// encoding of written values and, for legacy VDR reads, the pre-2.5 layout.
template <class G>
RecordContext ContextFor(PagedFile *file, const OpenCDF *cdf);

// Runs a selector list given through "...", closed by SEL_END.
template <class G>
CDFstatus MoveVaList(const RecordContext &ctx, Kind kind, std::int64_t offset, bool zVar, Dir dir, va_list ap);

// Moves `count` (0 to 10) big-endian words of `width` bytes at the file's position.
template <class G>
int MoveWordsHere(PagedFile *file, void *values, int count, int width, Dir dir);

// The record-size (typeField false) or record-type field of the record at `offset`.
template <class G>
CDFstatus MoveHeaderField(PagedFile *file, std::int64_t offset, bool typeField, Dir dir, void *value);

// WriteBuffer64 / WriteBuffer: values in the host's encoding into the file's.
template <class G>
CDFstatus WriteBufferOf(OpenCDF *cdf, PagedFile *file, long dataType, long numElems, void *values);

// ResetReadOnlyState64 / ResetReadOnlyState: drops G's copies from the work file
// and forgets the current attribute and entry (their -2 offsets included).
template <class G>
void ResetReadOnlyStateOf(OpenCDF *cdf);

}  // namespace cdf::rec
