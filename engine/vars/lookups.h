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

namespace vars {
// The shared bodies behind both generations' names (G is rec::Gen64 or rec::Gen32),
// which the shared handlers call directly; lookups.cpp and legacy/vars.cpp instantiate
// them (CDF_LOOKUP_BODIES).
template <class G>
CDFstatus FindVarByNumberOf(OpenCDF *cdf, std::int32_t number, bool zVar, std::int64_t *vdrOffset);
template <class G>
CDFstatus FindVarByNameOf(OpenCDF *cdf, const char *name, std::int64_t *vdrOffset, int *isZ);
template <class G>
CDFstatus FindAttrByNameOf(OpenCDF *cdf, const char *name, std::int64_t *adrOffset);
template <class G>
CDFstatus FindAttrByNumberOf(OpenCDF *cdf, std::int32_t number, std::int64_t *adrOffset);
template <class G>
CDFstatus FindLastAttrOf(OpenCDF *cdf, std::int64_t *adrOffset);
template <class G>
CDFstatus FindEntryByNumberOf(OpenCDF *cdf, std::int64_t adr, bool zEntry, std::int32_t number,
                              std::int64_t *aedrOffset);
template <class G>
CDFstatus FindLastEntryOf(OpenCDF *cdf, std::int64_t adr, bool zEntry, std::int64_t *aedrOffset);
template <class G>
CDFstatus FindPrevEntryOf(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr, bool zEntry, std::int64_t *prevOffset);
template <class G>
CDFstatus InitCurrentVarOf(OpenCDF *cdf, int zVar, Var **var);
// Selects gEntry/rEntry (zSlot false) or zEntry `number`.
template <class G>
CDFstatus SetCurEntryOf(OpenCDF *cdf, bool zSlot, bool shortcut, std::int32_t number);
template <class G>
CDFstatus CheckEntryOpOf(OpenCDF *cdf, std::int32_t entryKind);
template <class G>
CDFstatus VerifyNoRecordsWrittenOf(OpenCDF *cdf, int *none);
template <class G>
CDFstatus VerifyNoPadsSpecifiedOf(OpenCDF *cdf, int *none);
template <class G>
CDFstatus VerifyNoEntriesWrittenOf(OpenCDF *cdf, int *none);
template <class G>
void NoteVarAppendedOf(OpenCDF *cdf, bool zVar, const char *name, std::int64_t offset, std::int64_t stampBefore);
}  // namespace vars

// Instantiates the bodies above for generation G.
#define CDF_LOOKUP_BODIES(G)                                                                                  \
  template CDFstatus vars::FindVarByNumberOf<G>(OpenCDF *, std::int32_t, bool, std::int64_t *);              \
  template CDFstatus vars::FindVarByNameOf<G>(OpenCDF *, const char *, std::int64_t *, int *);               \
  template CDFstatus vars::FindAttrByNameOf<G>(OpenCDF *, const char *, std::int64_t *);                     \
  template CDFstatus vars::FindAttrByNumberOf<G>(OpenCDF *, std::int32_t, std::int64_t *);                   \
  template CDFstatus vars::FindLastAttrOf<G>(OpenCDF *, std::int64_t *);                                     \
  template CDFstatus vars::FindEntryByNumberOf<G>(OpenCDF *, std::int64_t, bool, std::int32_t, std::int64_t *); \
  template CDFstatus vars::FindLastEntryOf<G>(OpenCDF *, std::int64_t, bool, std::int64_t *);                \
  template CDFstatus vars::FindPrevEntryOf<G>(OpenCDF *, std::int64_t, std::int64_t, bool, std::int64_t *);  \
  template CDFstatus vars::InitCurrentVarOf<G>(OpenCDF *, int, Var **);                                      \
  template CDFstatus vars::SetCurEntryOf<G>(OpenCDF *, bool, bool, std::int32_t);                            \
  template CDFstatus vars::CheckEntryOpOf<G>(OpenCDF *, std::int32_t);                                       \
  template CDFstatus vars::VerifyNoRecordsWrittenOf<G>(OpenCDF *, int *);                                    \
  template CDFstatus vars::VerifyNoPadsSpecifiedOf<G>(OpenCDF *, int *);                                     \
  template CDFstatus vars::VerifyNoEntriesWrittenOf<G>(OpenCDF *, int *);                                    \
  template void vars::NoteVarAppendedOf<G>(OpenCDF *, bool, const char *, std::int64_t, std::int64_t);

}  // namespace cdf
