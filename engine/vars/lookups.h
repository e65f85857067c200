// Lookups of variables, attributes and attribute entries in a CDF's descriptor chains,
// by number and by name, and the current selections built on them. The
// current-generation names end in 64; CurrentVarMode, VarIdentity,
// InitCURobjectsStates and strcmpITB serve both generations. The bodies are written
// once over the generation description (lookups_impl.h).
#pragma once

#include <cstdint>

#include "cdf.h"

namespace cdf {

struct OpenCDF;
struct Var;

// `OpenCDF.zMode` takes ZMODE_OFF, ZMODE_ON_ALL_DIMS or ZMODE_ON_VARYING_DIMS (cdf.h).

// What an entry operation names (`EntryKind`).
constexpr std::int32_t ENTRY_KIND_GENTRY = 1;
constexpr std::int32_t ENTRY_KIND_RENTRY = 2;
constexpr std::int32_t ENTRY_KIND_ZENTRY = 3;

// A lookup's offset for a descriptor held in the read-only metadata cache.
constexpr std::int64_t kCachedRecordOffset = -2;

// ---- shared by both generations ----

// zMode 1 and 2: whether the current variable is a real zVariable; zMode 0: zVar as given.
int CurrentVarMode(const OpenCDF *cdf, int zVar);
// Maps a caller's variable number onto a list, the number in it and its built Var (null
// when not built); NO_SUCH_VAR when the number names no variable.
CDFstatus VarIdentity(const OpenCDF *cdf, std::int32_t number, int zVar, std::int32_t *listNum, int *isZ,
                      Var **var);
// Resets every current selection, the read-only cache's position, and every built Var's
// sequential position and hyper selection (and the rVariables' one).
void InitCURobjectsStates(OpenCDF *cdf);
// 0 when the names are equal once the trailing blanks of each are dropped; otherwise
// the sign of a plain byte comparison.
int strcmpITB(const char *a, const char *b);

// ---- current generation ----

CDFstatus InitCurrentVar64(OpenCDF *cdf, int zVar, Var **var);
CDFstatus LocateCurrentVar64(OpenCDF *cdf, int zVar, std::int64_t *vdrOffset, int *isZ, Var **var);
CDFstatus FindVarByNumber64(OpenCDF *cdf, std::int32_t number, int zVar, std::int64_t *vdrOffset);
CDFstatus FindVarByName64(OpenCDF *cdf, const char *name, std::int64_t *vdrOffset, int *isZ);
CDFstatus FindAttrByName64(OpenCDF *cdf, const char *name, std::int64_t *adrOffset);
CDFstatus FindAttrByNumber64(OpenCDF *cdf, std::int32_t number, std::int64_t *adrOffset);
CDFstatus FindLastAttr64(OpenCDF *cdf, std::int64_t *adrOffset);
CDFstatus FindEntryByNumber64(OpenCDF *cdf, std::int64_t adrOffset, int zEntry, std::int32_t number,
                              std::int64_t *aedrOffset);
CDFstatus FindLastEntry64(OpenCDF *cdf, std::int64_t adrOffset, int zEntry, std::int64_t *aedrOffset);
CDFstatus FindPrevEntry64(OpenCDF *cdf, std::int64_t adrOffset, std::int64_t aedrOffset, int zEntry,
                          std::int64_t *prevOffset);
CDFstatus SetCURgrEntry64(OpenCDF *cdf, int shortcut, std::int32_t number);
CDFstatus SetCURzEntry64(OpenCDF *cdf, int shortcut, std::int32_t number);
CDFstatus CheckEntryOp64(OpenCDF *cdf, std::int32_t entryKind);
CDFstatus VerifyNoRecordsWritten64(OpenCDF *cdf, int *none);
CDFstatus VerifyNoPadsSpecified64(OpenCDF *cdf, int *none);
CDFstatus VerifyNoEntriesWritten64(OpenCDF *cdf, int *none);
// (ResetReadOnlyState64 lives with the read-only cache, engine/records/records64.h.)

// ---- the in-memory name index ----

// Forgets the CDF's name index. Whoever adds, renames, renumbers, moves or deletes a
// variable or an attribute calls it (a write through the work file also invalidates
// it, so a missed call costs speed, never a wrong answer).
void InvalidateNameIndex(OpenCDF *cdf);
// Create appended a variable: keeps the index of that list current (see lookups_impl.h);
// stampBefore is the work file's write count before the create's first write.
void NoteVarAppended64(OpenCDF *cdf, int zVar, const char *name, std::int64_t offset, std::int64_t stampBefore);

// ---- upkeep of the entry index ----
//
// An entry operation takes the work file's write count before its first write
// (`stampBefore`) and, once it has succeeded, reports what it changed. When the index
// described the file at that count or at a later one (rebuilt by a lookup inside the
// operation, before the operation changed the list), the change is made in it and it is stamped with
// the count after the operation (its writes touched nothing else the index holds);
// otherwise nothing is done and the next lookup finds the index stale. All of them
// serve both generations.

// An entry create: from construction until Appended, the create's own writes (the new
// record allocated and written, not yet linked) leave the index in place, so its
// lookup of the list's last entry answers from it. Appended reports the new entry
// `number` at `offset`, linked after `last` (0: as the head) at the end of the gr
// (zList 0) or z list of the ADR at `adr`; a create that ends otherwise drops the index.
class EntryCreateHold {
 public:
  explicit EntryCreateHold(OpenCDF *cdf);
  ~EntryCreateHold();
  EntryCreateHold(const EntryCreateHold &) = delete;
  EntryCreateHold &operator=(const EntryCreateHold &) = delete;
  void Appended(std::int64_t adr, int zList, std::int64_t last, std::int64_t offset, std::int32_t number);

 private:
  OpenCDF *cdf_;
  std::int64_t stampBefore_ = -1;
  bool holding_ = false;
};
// The entry at `offset` was unlinked from its list (and its record freed).
void NoteEntryUnlinked(OpenCDF *cdf, std::int64_t adr, int zList, std::int64_t offset, std::int64_t stampBefore);
// The entry at `from` was rewritten and now lies at `to` (the same offset when it stayed).
void NoteEntryMoved(OpenCDF *cdf, std::int64_t adr, int zList, std::int64_t from, std::int64_t to,
                    std::int64_t stampBefore);
// The entries of a list numbered above `removed` were numbered one lower.
void NoteEntriesRenumbered(OpenCDF *cdf, std::int64_t adr, int zList, std::int32_t removed,
                           std::int64_t stampBefore);

}  // namespace cdf
