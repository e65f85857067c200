// Bodies of the stand-ins declared in ops_pending.h. They read and write through the
// record readers and writers of the current generation; every chain walk is bounded
// by the counts the GDR and ADRs give, and the index walk by a depth limit.
#include "engine/ops/ops_pending.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/convert.h"
#include "core/status.h"
#include "core/types.h"
#include "engine/records/records64.h"
#include "engine/vars/open_cdf.h"

namespace cdf::pending {
namespace {

// WalkChain is recursive, so this limit also bounds the stack depth that an index whose entries
// loop back on themselves could reach.
constexpr int kMaxIndexDepth = 32;       // deeper index trees are taken as damaged
// The limit applies to the sibling VXRs of one chain. Each lower chain that WalkChain enters
// starts its own count at zero.
constexpr std::int64_t kMaxChain = 1 << 20;  // links followed at most in one chain
// The two header sizes are taken off a record's stored size in CalcCompressionPct64, so that the
// percentage compares data bytes only.
constexpr std::int32_t kVvrHeaderBytes = 12;
constexpr std::int32_t kCvvrHeaderBytes = 24;

// Both values count as global, so the callers must use this test and not compare with GLOBAL_SCOPE
// alone.
bool IsGlobalScope(std::int32_t scope) { return scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED; }

// The GDR fields the walks start from.
struct GdrHeads {
  // A head of 0 means an empty chain, because the walks stop at offset 0.
  std::int64_t rVdrHead = 0, zVdrHead = 0, adrHead = 0, eof = 0;
  std::int32_t numR = 0, numZ = 0, numAttrs = 0;
};

// Fetches the heads and counts afresh from the work file on each call, so a walk sees records
// added since the last one.
CDFstatus ReadHeads(OpenCDF *cdf, GdrHeads *h) {
  return ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_RVDR_HEAD, &h->rVdrHead, SEL_GDR_ZVDR_HEAD,
                   &h->zVdrHead, SEL_GDR_ADR_HEAD, &h->adrHead, SEL_GDR_EOF, &h->eof, SEL_GDR_NUM_RVARS, &h->numR,
                   SEL_GDR_NUM_ZVARS, &h->numZ, SEL_GDR_NUM_ATTRS, &h->numAttrs, SEL_END);
}

// Calls visit(offset) for each VDR of one chain (at most count of them); visit returns
// true to stop.
template <class Visit>
CDFstatus WalkVdrs(OpenCDF *cdf, std::int64_t head, std::int32_t count, int zVar, Visit visit, bool *stopped) {
  *stopped = false;
  // The walk ends at whichever comes first, offset 0 or count records. A chain that loops back on
  // itself therefore still ends, and one shorter than its count is not an error.
  std::int64_t at = head;
  for (std::int32_t i = 0; i < count && at != 0; ++i) {
    bool stop = false;
    // The visitor runs before the link is read, so after a stop the next VDR is not looked up. A
    // failing visit ends the walk with its status and leaves *stopped at 0.
    if (CDFstatus s = visit(at, &stop); s != CDF_OK) return s;
    if (stop) {
      *stopped = true;
      return CDF_OK;
    }
    if (CDFstatus s = ReadVDR64(cdf, cdf->workFile, at, zVar, SEL_VDR_NEXT_VDR, &at, SEL_END); s != CDF_OK)
      return s;
  }
  return CDF_OK;
}

// Visits every ADR (at most the GDR's count).
template <class Visit>
CDFstatus WalkAdrs(OpenCDF *cdf, Visit visit, bool *stopped) {
  *stopped = false;
  // The same scheme as WalkVdrs, except that this walk reads the heads itself, as there is only
  // one ADR chain.
  GdrHeads h;
  if (CDFstatus s = ReadHeads(cdf, &h); s != CDF_OK) return s;
  std::int64_t at = h.adrHead;
  for (std::int32_t i = 0; i < h.numAttrs && at != 0; ++i) {
    bool stop = false;
    if (CDFstatus s = visit(at, &stop); s != CDF_OK) return s;
    if (stop) {
      *stopped = true;
      return CDF_OK;
    }
    if (CDFstatus s = ReadADR64(cdf->workFile, at, SEL_ADR_NEXT_ADR, &at, SEL_END); s != CDF_OK) return s;
  }
  return CDF_OK;
}

// The AEDR numbered `number` in one entry chain of an ADR, or 0 when absent.
CDFstatus FindInChain(OpenCDF *cdf, std::int64_t adr, int zChain, std::int32_t number, std::int64_t *found) {
  *found = 0;
  // An ADR heads two entry chains, one for g and r entries and one for z entries, each with its
  // own count. The head and the count must come from the same chain, or the bound below would not
  // fit the walk.
  std::int64_t at = 0;
  std::int32_t count = 0;
  CDFstatus s = zChain ? ReadADR64(cdf->workFile, adr, SEL_ADR_Z_EDR_HEAD, &at, SEL_ADR_NUM_Z_ENTRIES, &count, SEL_END)
                       : ReadADR64(cdf->workFile, adr, SEL_ADR_GR_EDR_HEAD, &at, SEL_ADR_NUM_GR_ENTRIES, &count,
                                   SEL_END);
  if (s != CDF_OK) return s;
  for (std::int32_t i = 0; i < count && at != 0; ++i) {
    // The number and the link come from one read. Entries are matched by their stored number and
    // not by position, so gaps and any order in the chain do no harm.
    std::int32_t num = -1;
    std::int64_t next = 0;
    if ((s = ReadAEDR64(cdf->workFile, at, SEL_AEDR_NUM, &num, SEL_AEDR_NEXT_AEDR, &next, SEL_END)) != CDF_OK)
      return s;
    if (num == number) {
      *found = at;
      return CDF_OK;
    }
    at = next;
  }
  // Absence is not an error here: the status is CDF_OK and *found stays 0, which the callers must
  // test.
  return CDF_OK;
}

// One value-record entry of a variable's index.
struct Leaf {
  // Both ends are inclusive, so a leaf covers last - first + 1 records: 10 to 14 is five.
  std::int32_t first, last;
  std::int64_t offset;
  std::int32_t type;  // 7 VVR, 13 CVVR
};

// Everything the statistics need from one walk of the index tree.
struct IndexWalk {
  // Leaves are kept in the order the walk meets them, which nothing here sorts. The entries count
  // takes in links to lower VXRs as well as leaves, so it can exceed leaves.size().
  std::vector<Leaf> leaves;
  std::int32_t vxrs = 0, entries = 0, levels = 0;
};

// Walks one chain of VXRs depth first and adds to w, which is shared by all levels of the
// recursion. Level is 1 for the top chain, so a variable with a flat index reports one level and
// one without an index reports none.
CDFstatus WalkChain(OpenCDF *cdf, std::int64_t vxr, int level, IndexWalk *w) {
  if (level > kMaxIndexDepth) return CORRUPTED_V3_CDF;
  w->levels = std::max(w->levels, level);
  for (std::int64_t n = 0; vxr != 0; ++n) {
    // A VXR has no count of its siblings to bound the walk, so a chain that never reaches offset 0
    // is cut off here and reported as damage.
    if (n >= kMaxChain) return CORRUPTED_V3_CDF;
    VXRRecord64 image{};
    if (CDFstatus s = ReadVXR64(cdf->workFile, vxr, SEL_WHOLE_RECORD, &image, SEL_END); s != CDF_OK) return s;
    ++w->vxrs;
    // The used count comes from the file. Clamping it keeps i inside the entry arrays of the
    // image, and a negative count is treated as an empty VXR.
    const std::int32_t used = std::clamp(image.numUsedEntries, 0, MAX_VXR_ENTRIES);
    for (std::int32_t i = 0; i < used; ++i) {
      ++w->entries;
      // The VXR does not say what an entry points at, so the type is read from the target record
      // itself. It decides between descending and recording a leaf, and any other type is damage.
      std::int32_t type = 0;
      if (CDFstatus s = ReadIrType64(cdf->workFile, image.offsets[i], &type); s != CDF_OK) return s;
      if (type == RECORD_TYPE_VXR) {
        if (CDFstatus s = WalkChain(cdf, image.offsets[i], level + 1, w); s != CDF_OK) return s;
      } else if (type == RECORD_TYPE_VVR || type == RECORD_TYPE_CVVR) {
        w->leaves.push_back({image.firstRecs[i], image.lastRecs[i], image.offsets[i], type});
      } else {
        return CORRUPTED_V3_CDF;
      }
    }
    // The link is taken from the image already read, so the recursion above cannot disturb it.
    vxr = image.nextVxr;
  }
  return CDF_OK;
}

// Collects a variable's whole index into w and, when maxRec is given, passes back the VDR's
// highest record number. The caller supplies a fresh IndexWalk, as the counts are added to and not
// reset.
CDFstatus WalkIndex(OpenCDF *cdf, std::int64_t vdr, int zVar, IndexWalk *w, std::int32_t *maxRec) {
  std::int64_t head = 0;
  std::int32_t max = -1;
  if (CDFstatus s = ReadVDR64(cdf, cdf->workFile, vdr, zVar, SEL_VDR_VXR_HEAD, &head, SEL_VDR_MAX_REC, &max, SEL_END);
      s != CDF_OK)
    return s;
  if (maxRec) *maxRec = max;
  // A variable without an index is valid: w stays empty, and callers see no leaves and zero
  // levels.
  if (head == 0) return CDF_OK;
  return WalkChain(cdf, head, 1, w);
}

}  // namespace

// Returns 1 when writing is allowed, or 0 after handing the reason to sX. Read-only mode is tested
// first, so it is the reason given when both conditions fail.
int WriteAccess64(OpenCDF *cdf, int, CDFstatus *status) {
  if (cdf->readOnlyMode) return sX(READ_ONLY_MODE, status), 0;
  if (cdf->accessMode != ACCESS_READ_WRITE) return sX(NO_WRITE_ACCESS, status), 0;
  return 1;
}

// Only the magic number in memory changes; no file is closed and the record is not released here.
void AbortAccess64(OpenCDF *cdf, int, int) { cdf->magic = OPENCDF_MAGIC_ABORTED; }

int UpdateTT2000header(OpenCDF *cdf, CDFstatus *) {
  cdf->tt2000HeaderDone = 1;
  return 1;
}

// Compares two names with trailing blanks ignored, so "Bx" equals "Bx  ". Leading blanks and
// letter case still count.
int strcmpITB(const char *a, const char *b) {
  std::size_t la = std::strlen(a), lb = std::strlen(b);
  while (la > 0 && a[la - 1] == ' ') --la;
  while (lb > 0 && b[lb - 1] == ' ') --lb;
  // Only the common length is compared, which keeps memcmp inside both strings. If that part is
  // equal, the shorter name sorts first: "AB" before "ABC" gives -1.
  const int c = std::memcmp(a, b, std::min(la, lb));
  if (c != 0) return c;
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

// Returns the first match in chain order. *adrOffset is written only on a match, so the caller
// must not use it after NO_SUCH_ATTR.
CDFstatus FindAttrByName64(OpenCDF *cdf, const char *name, std::int64_t *adrOffset) {
  bool stopped = false;
  CDFstatus s = WalkAdrs(
      cdf,
      [&](std::int64_t at, bool *stop) {
        // The buffer is zeroed and one byte longer than V3_NAME_LENGTH because strcmpITB calls
        // strlen on it.
        char text[V3_NAME_LENGTH + 1] = {0};
        CDFstatus r = ReadADR64(cdf->workFile, at, SEL_ADR_NAME, text, SEL_END);
        if (r == CDF_OK && strcmpITB(text, name) == 0) {
          *adrOffset = at;
          *stop = true;
        }
        return r;
      },
      &stopped);
  if (s != CDF_OK) return s;
  return stopped ? CDF_OK : NO_SUCH_ATTR;
}

// The number is compared with the one stored in each VDR of the chosen chain, not with its
// position. zMode is not applied, so the caller must already have turned a zMode number into a
// chain and a number within it.
CDFstatus FindVarByNumber64(OpenCDF *cdf, std::int32_t number, int zVar, std::int64_t *vdrOffset) {
  GdrHeads h;
  if (CDFstatus s = ReadHeads(cdf, &h); s != CDF_OK) return s;
  bool stopped = false;
  CDFstatus s = WalkVdrs(
      cdf, zVar ? h.zVdrHead : h.rVdrHead, zVar ? h.numZ : h.numR, zVar,
      [&](std::int64_t at, bool *stop) {
        std::int32_t num = -1;
        CDFstatus r = ReadVDR64(cdf, cdf->workFile, at, zVar, SEL_VDR_NUM, &num, SEL_END);
        if (r == CDF_OK && num == number) *vdrOffset = at, *stop = true;
        return r;
      },
      &stopped);
  if (s != CDF_OK) return s;
  return stopped ? CDF_OK : NO_SUCH_VAR;
}

CDFstatus FindVarByName64(OpenCDF *cdf, const char *name, std::int64_t *vdrOffset, int *isZ) {
  GdrHeads h;
  if (CDFstatus s = ReadHeads(cdf, &h); s != CDF_OK) return s;
  // The rVariable chain is searched before the zVariable chain, so an rVariable wins if both hold
  // the name. The chain it was found in goes to isZ when the caller wants it.
  for (int zVar = 0; zVar <= 1; ++zVar) {
    bool stopped = false;
    CDFstatus s = WalkVdrs(
        cdf, zVar ? h.zVdrHead : h.rVdrHead, zVar ? h.numZ : h.numR, zVar,
        [&](std::int64_t at, bool *stop) {
          char text[V3_NAME_LENGTH + 1] = {0};
          CDFstatus r = ReadVDR64(cdf, cdf->workFile, at, zVar, SEL_VDR_NAME, text, SEL_END);
          if (r == CDF_OK && strcmpITB(text, name) == 0) *vdrOffset = at, *stop = true;
          return r;
        },
        &stopped);
    if (s != CDF_OK) return s;
    if (stopped) {
      if (isZ) *isZ = zVar;
      return CDF_OK;
    }
  }
  return NO_SUCH_VAR;
}

// Gives the tail of an entry chain, the record a new entry would be linked after. An empty chain
// gives offset 0 with CDF_OK.
CDFstatus FindLastEntry64(OpenCDF *cdf, std::int64_t adr, int zEntry, std::int64_t *aedrOffset) {
  std::int64_t at = 0;
  std::int32_t count = 0;
  CDFstatus s = zEntry ? ReadADR64(cdf->workFile, adr, SEL_ADR_Z_EDR_HEAD, &at, SEL_ADR_NUM_Z_ENTRIES, &count, SEL_END)
                       : ReadADR64(cdf->workFile, adr, SEL_ADR_GR_EDR_HEAD, &at, SEL_ADR_NUM_GR_ENTRIES, &count,
                                   SEL_END);
  if (s != CDF_OK) return s;
  *aedrOffset = 0;
  for (std::int32_t i = 0; i < count && at != 0; ++i) {
    *aedrOffset = at;
    // The offset is saved before the link is followed, because at becomes 0 once the last record
    // has been read.
    if ((s = ReadAEDR64(cdf->workFile, at, SEL_AEDR_NEXT_AEDR, &at, SEL_END)) != CDF_OK) return s;
  }
  return CDF_OK;
}

// The chain is linked forwards only, so the predecessor is found by walking from the head until a
// link equals aedr.
CDFstatus FindPrevEntry64(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr, int zEntry, std::int64_t *prevOffset) {
  std::int64_t at = 0;
  std::int32_t count = 0;
  CDFstatus s = zEntry ? ReadADR64(cdf->workFile, adr, SEL_ADR_Z_EDR_HEAD, &at, SEL_ADR_NUM_Z_ENTRIES, &count, SEL_END)
                       : ReadADR64(cdf->workFile, adr, SEL_ADR_GR_EDR_HEAD, &at, SEL_ADR_NUM_GR_ENTRIES, &count,
                                   SEL_END);
  if (s != CDF_OK) return s;
  *prevOffset = 0;
  // The head has no predecessor, which is reported as offset 0 with CDF_OK. A caller unlinking it
  // must change the ADR's head instead of another AEDR's link.
  if (at == aedr) return CDF_OK;
  for (std::int32_t i = 0; i < count && at != 0; ++i) {
    std::int64_t next = 0;
    if ((s = ReadAEDR64(cdf->workFile, at, SEL_AEDR_NEXT_AEDR, &next, SEL_END)) != CDF_OK) return s;
    if (next == aedr) {
      *prevOffset = at;
      return CDF_OK;
    }
    at = next;
  }
  // Ending the walk without a match means aedr is not in this chain, which differs from the 0
  // given for the head.
  return NO_SUCH_ENTRY;
}

// Selects a g or r entry of the current attribute by number. The number is kept even if no such
// entry exists, with -1 as its offset, so that an entry can be selected before it is written.
CDFstatus SetCURgrEntry64(OpenCDF *cdf, int, std::int32_t number) {
  cdf->curGrEntryNum = number;
  // The offset is cleared before anything can fail, so an error return never leaves the new number
  // beside the previous entry's offset.
  cdf->curGrEntryAedr64 = -1;
  if (cdf->curAttrAdr64 < 0 || number < 0) return CDF_OK;
  std::int32_t scope = 0;
  if (CDFstatus s = ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_SCOPE, &scope, SEL_END); s != CDF_OK)
    return s;
  // Under zMode the rVariables' entries are reached through SetCURzEntry64, so for a
  // variable-scope attribute no offset is looked up here.
  if (!IsGlobalScope(scope) && cdf->zMode != 0) return CDF_OK;
  std::int64_t found = 0;
  if (CDFstatus s = FindInChain(cdf, cdf->curAttrAdr64, 0, number, &found); s != CDF_OK) return s;
  if (found != 0) cdf->curGrEntryAedr64 = found;
  return CDF_OK;
}

// The z counterpart of SetCURgrEntry64, with the same rule for a missing entry. Under zMode it
// also serves entries that belong to rVariables.
CDFstatus SetCURzEntry64(OpenCDF *cdf, int, std::int32_t number) {
  cdf->curZEntryNum = number;
  cdf->curZEntryAedr64 = -1;
  if (cdf->curAttrAdr64 < 0 || number < 0) return CDF_OK;
  std::int32_t scope = 0;
  if (CDFstatus s = ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_SCOPE, &scope, SEL_END); s != CDF_OK)
    return s;
  // A global attribute has no z entries to look up, so the offset stays -1.
  if (IsGlobalScope(scope)) return CDF_OK;
  int zChain = 1;
  std::int32_t n = number;
  // Under zMode the rVariables are numbered first and the zVariables after them. With rVarCount 3,
  // number 1 is entry 1 of the gr chain, and number 5 becomes entry 2 of the z chain.
  if (cdf->zMode != 0) {
    if (number < cdf->rVarCount) zChain = 0;
    else n = number - cdf->rVarCount;
  }
  std::int64_t found = 0;
  if (CDFstatus s = FindInChain(cdf, cdf->curAttrAdr64, zChain, n, &found); s != CDF_OK) return s;
  if (found != 0) cdf->curZEntryAedr64 = found;
  return CDF_OK;
}

// Tells whether an entry kind fits the current attribute's scope: g entries for global scope, r
// and z entries for variable scope, and no r entries under zMode. An attribute must be current,
// since its ADR is read without a test.
CDFstatus CheckEntryOp64(OpenCDF *cdf, std::int32_t entryKind) {
  std::int32_t scope = 0;
  if (CDFstatus s = ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_SCOPE, &scope, SEL_END); s != CDF_OK)
    return s;
  if (IsGlobalScope(scope)) return entryKind == kGEntry ? CDF_OK : ILLEGAL_FOR_SCOPE;
  if (entryKind == kGEntry) return ILLEGAL_FOR_SCOPE;
  if (cdf->zMode != 0 && entryKind == kREntry) return ILLEGAL_IN_zMODE;
  return CDF_OK;
}

namespace {
// Sets *none to 0 when some VDR of either chain passes test.
template <class Test>
CDFstatus NoVdrWith(OpenCDF *cdf, int *none, Test test) {
  *none = 1;
  // Both chains are searched, rVariables first, and the first VDR that passes the test ends the
  // search. *none means something only when the status is CDF_OK.
  GdrHeads h;
  if (CDFstatus s = ReadHeads(cdf, &h); s != CDF_OK) return s;
  for (int zVar = 0; zVar <= 1; ++zVar) {
    bool stopped = false;
    CDFstatus s = WalkVdrs(
        cdf, zVar ? h.zVdrHead : h.rVdrHead, zVar ? h.numZ : h.numR, zVar,
        [&](std::int64_t at, bool *stop) {
          std::int32_t maxRec = -1, flags = 0;
          // One read fetches both fields, so the same walk serves the record test and the pad
          // test.
          CDFstatus r = ReadVDR64(cdf, cdf->workFile, at, zVar, SEL_VDR_MAX_REC, &maxRec, SEL_VDR_FLAGS, &flags,
                                  SEL_END);
          if (r == CDF_OK && test(maxRec, flags)) *stop = true;
          return r;
        },
        &stopped);
    if (s != CDF_OK) return s;
    if (stopped) {
      *none = 0;
      return CDF_OK;
    }
  }
  return CDF_OK;
}
}  // namespace

// A highest record number of -1 means nothing has been written, so 0 already counts as a record.
CDFstatus VerifyNoRecordsWritten64(OpenCDF *cdf, int *none) {
  return NoVdrWith(cdf, none, [](std::int32_t maxRec, std::int32_t) { return maxRec >= 0; });
}

// Looks at the flag in the VDR and not at a pad value itself.
CDFstatus VerifyNoPadsSpecified64(OpenCDF *cdf, int *none) {
  return NoVdrWith(cdf, none, [](std::int32_t, std::int32_t flags) { return (flags & VDR_FLAG_PAD_VALUE) != 0; });
}

CDFstatus VerifyNoEntriesWritten64(OpenCDF *cdf, int *none) {
  *none = 1;
  bool stopped = false;
  CDFstatus s = WalkAdrs(
      cdf,
      [&](std::int64_t at, bool *stop) {
        std::int32_t gr = 0, z = 0;
        CDFstatus r = ReadADR64(cdf->workFile, at, SEL_ADR_NUM_GR_ENTRIES, &gr, SEL_ADR_NUM_Z_ENTRIES, &z, SEL_END);
        // The counts in the ADR are enough to decide, so no entry chain is walked.
        if (r == CDF_OK && gr + z > 0) *stop = true;
        return r;
      },
      &stopped);
  if (stopped) *none = 0;
  return s;
}

// Tells which chain the current variable is in. Without zMode that is the caller's own choice;
// with it, the current z number is below rVarCount for a variable that is really an rVariable.
int CurrentVarMode(const OpenCDF *cdf, int zVar) {
  if (cdf->zMode == 0) return zVar;
  return cdf->curZvarNum >= cdf->rVarCount ? 1 : 0;
}

// Appends space at the end of the records: with the end at 5000 and a size of 300, the record
// starts at 5000 and the end moves to 5300. Only the size is written there, so the caller must
// fill in the rest.
CDFstatus AllocateIR64(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
  std::int64_t eof = 0;
  if (CDFstatus s = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_EOF, &eof, SEL_END); s != CDF_OK) return s;
  *offset = eof;
  eof += size;
  if (CDFstatus s = WriteGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_EOF, &eof, SEL_END); s != CDF_OK) return s;
  // The new space holds a record header at once, so the file never ends inside it.
  return WriteIrSize64(cdf->workFile, *offset, &size);
}

// Any change of size, shrinking included, moves the record to new space. Its contents are not
// copied and no link to it is changed, so the caller must write the record at *newOffset and
// repoint whatever referred to the old place.
CDFstatus ResizeIR64(OpenCDF *cdf, std::int64_t offset, std::int64_t newSize, std::int64_t *newOffset,
                     int moveAllowed, int *done) {
  std::int64_t oldSize = 0;
  if (CDFstatus s = ReadIrSize64(cdf->workFile, offset, &oldSize); s != CDF_OK) return s;
  if (done) *done = newSize != oldSize;
  if (newOffset) *newOffset = offset;
  if (newSize == oldSize) return CDF_OK;
  // Without leave to move, a different size cannot be met, and the file is left untouched.
  if (!moveAllowed) return CDF_INTERNAL_ERROR;
  // Stand-in: the old space is left as it is (the file does not reuse it yet).
  std::int64_t at = 0;
  if (CDFstatus s = AllocateIR64(cdf, newSize, &at); s != CDF_OK) return s;
  if (newOffset) *newOffset = at;
  return CDF_OK;
}

// Gives the dimensions as the caller sees them. A zVariable has its own sizes in the VDR, while
// the rVariables share those in the GDR and keep only their variances in the VDR.
CDFstatus CalcDimParms64(OpenCDF *cdf, std::int64_t vdr, int zVar, std::int32_t *numDims, std::int32_t *dimSizes,
                         std::int32_t *dimVariances) {
  std::int32_t n = 0, sizes[MAX_NUM_DIMS] = {0}, varys[MAX_NUM_DIMS] = {0};
  CDFstatus s;
  if (zVar) {
    s = ReadVDR64(cdf, cdf->workFile, vdr, 1, SEL_VDR_ZNUM_DIMS, &n, SEL_END);
    // The count must be checked before the arrays are read, since sizes and varys hold only
    // MAX_NUM_DIMS values.
    if (s == CDF_OK && (n < 0 || n > MAX_NUM_DIMS)) s = CORRUPTED_V3_CDF;
    if (s == CDF_OK) s = ReadVDR64(cdf, cdf->workFile, vdr, 1, SEL_VDR_ZDIM_SIZES, sizes, SEL_VDR_DIM_VARYS, varys, SEL_END);
  } else {
    s = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_RNUM_DIMS, &n, SEL_END);
    if (s == CDF_OK && (n < 0 || n > MAX_NUM_DIMS)) s = CORRUPTED_V3_CDF;
    if (s == CDF_OK) s = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_RDIM_SIZES, sizes, SEL_END);
    if (s == CDF_OK) s = ReadVDR64(cdf, cdf->workFile, vdr, 0, SEL_VDR_DIM_VARYS, varys, SEL_END);
  }
  if (s != CDF_OK) return s;
  std::int32_t kept = 0;
  for (std::int32_t d = 0; d < n; ++d) {
    const std::int32_t v = varys[d] != 0 ? -1 : 0;
    // In zMode 2 an rVariable loses its non-varying dimensions. Sizes 10, 5, 20 with the middle
    // one non-varying are returned as two dimensions, 10 and 20.
    if (!zVar && cdf->zMode == 2 && v == 0) continue;
    if (dimSizes) dimSizes[kept] = sizes[d];
    if (dimVariances) dimVariances[kept] = v;
    ++kept;
  }
  if (numDims) *numDims = kept;
  return CDF_OK;
}

CDFstatus VariableType64(OpenCDF *cdf, std::int64_t vdr, int zVar, std::int32_t *kind) {
  std::int32_t flags = 0, sparse = 0;
  if (CDFstatus s = ReadVDR64(cdf, cdf->workFile, vdr, zVar, SEL_VDR_FLAGS, &flags, SEL_VDR_SPARSE_RECORDS, &sparse,
                              SEL_END);
      s != CDF_OK)
    return s;
  // The order of the tests matters: a multi-file CDF overrides every flag, and sparse arrays are
  // tested before compression.
  if (!cdf->singleFile) *kind = VAR_KIND_MULTI_FILE;
  else if (flags & VDR_FLAG_SPARSE_ARRAYS) *kind = sparse ? VAR_KIND_SPARSE_ARRAYS_RECORDS : VAR_KIND_SPARSE_ARRAYS;
  else if (flags & VDR_FLAG_COMPRESSED) *kind = sparse ? VAR_KIND_SPARSE_COMPRESSED : VAR_KIND_COMPRESSED;
  else *kind = sparse ? VAR_KIND_SPARSE_RECORDS : VAR_KIND_STANDARD;
  return CDF_OK;
}

// The highest record that the index covers, which is allocated space and may lie beyond the VDR's
// highest written record. It is -1 when there is no index.
CDFstatus LastRecord64(OpenCDF *cdf, std::int64_t vdr, int zVar, std::int32_t *record) {
  IndexWalk w;
  if (CDFstatus s = WalkIndex(cdf, vdr, zVar, &w, nullptr); s != CDF_OK) return s;
  *record = -1;
  for (const Leaf &l : w.leaves) *record = std::max(*record, l.last);
  return CDF_OK;
}

// Finds the block of records that holds one record. Passing found turns absence into *found = 0
// with CDF_OK; without it absence is NO_SUCH_RECORD.
CDFstatus SearchForRecord64(OpenCDF *cdf, std::int64_t vdr, int zVar, std::int32_t record, std::int32_t *first,
                            std::int32_t *last, std::int64_t *offset, std::int32_t *found) {
  // A multi-file variable is handled without an index: records 0 to its highest form one block,
  // reported at offset 0.
  if (!cdf->singleFile) {
    std::int32_t maxRec = -1;
    if (CDFstatus s = ReadVDR64(cdf, cdf->workFile, vdr, zVar, SEL_VDR_MAX_REC, &maxRec, SEL_END); s != CDF_OK)
      return s;
    if (record > maxRec) return found ? (*found = 0, CDF_OK) : NO_SUCH_RECORD;
    if (first) *first = 0;
    if (last) *last = maxRec;
    if (offset) *offset = 0;
    if (found) *found = 1;
    return CDF_OK;
  }
  IndexWalk w;
  if (CDFstatus s = WalkIndex(cdf, vdr, zVar, &w, nullptr); s != CDF_OK) return s;
  for (const Leaf &l : w.leaves) {
    if (l.first <= record && record <= l.last) {
      if (first) *first = l.first;
      if (last) *last = l.last;
      if (offset) *offset = l.offset;
      if (found) *found = 1;
      return CDF_OK;
    }
  }
  return found ? (*found = 0, CDF_OK) : NO_SUCH_RECORD;
}

// Finds the lowest record at or after the given one, with found used as in SearchForRecord64.
CDFstatus NextRecord64(OpenCDF *cdf, std::int64_t vdr, int zVar, std::int32_t record, std::int32_t *next,
                       std::int32_t *found) {
  std::int32_t answer = -1;
  if (!cdf->singleFile) {
    std::int32_t maxRec = -1;
    if (CDFstatus s = ReadVDR64(cdf, cdf->workFile, vdr, zVar, SEL_VDR_MAX_REC, &maxRec, SEL_END); s != CDF_OK)
      return s;
    if (maxRec >= record) answer = record;
  } else {
    IndexWalk w;
    if (CDFstatus s = WalkIndex(cdf, vdr, zVar, &w, nullptr); s != CDF_OK) return s;
    for (const Leaf &l : w.leaves)
      if (l.last >= record) {
        // A leaf that contains the record offers the record itself, and a later one offers its
        // first. With leaves 0-4 and 10-14, record 3 gives 3 and record 7 gives 10. The minimum is
        // kept because the leaves may be in any order.
        const std::int32_t candidate = std::max(record, l.first);
        if (answer < 0 || candidate < answer) answer = candidate;
      }
  }
  if (answer < 0) return found ? (*found = 0, CDF_OK) : NO_SUCH_RECORD;
  *next = answer;
  if (found) *found = 1;
  return CDF_OK;
}

CDFstatus IndexingStatistics64(OpenCDF *cdf, std::int64_t vdr, int zVar, std::int32_t *vxrs, std::int32_t *entries,
                               std::int32_t *allocated, std::int32_t *written, std::int32_t *levels) {
  IndexWalk w;
  std::int32_t maxRec = -1;
  if (CDFstatus s = WalkIndex(cdf, vdr, zVar, &w, &maxRec); s != CDF_OK) return s;
  std::int64_t alloc = 0, writ = 0;
  for (const Leaf &l : w.leaves) {
    // Sums are kept in 64 bits. With leaves 0-9 and 10-19 and a highest record of 12, 20 records
    // are allocated and 10 + 3 = 13 written; a leaf wholly above the highest record adds nothing
    // to the second sum.
    alloc += static_cast<std::int64_t>(l.last) - l.first + 1;
    if (maxRec >= l.first) writ += static_cast<std::int64_t>(std::min(l.last, maxRec)) - l.first + 1;
  }
  if (vxrs) *vxrs = w.vxrs;
  if (entries) *entries = w.entries;
  if (allocated) *allocated = static_cast<std::int32_t>(alloc);
  if (written) *written = static_cast<std::int32_t>(writ);
  if (levels) *levels = w.levels;
  return CDF_OK;
}

// Gives the stored data size as a percentage of the full size of the records the index covers.
CDFstatus CalcCompressionPct64(OpenCDF *cdf, std::int64_t vdr, int zVar, std::int64_t *pct) {
  std::int32_t dataType = 0, numElems = 0, n = 0, sizes[MAX_NUM_DIMS] = {0}, varys[MAX_NUM_DIMS] = {0};
  if (CDFstatus s = ReadVDR64(cdf, cdf->workFile, vdr, zVar, SEL_VDR_DATA_TYPE, &dataType, SEL_VDR_NUM_ELEMS,
                              &numElems, SEL_END);
      s != CDF_OK)
    return s;
  if (CDFstatus s = CalcDimParms64(cdf, vdr, zVar, &n, sizes, varys); s != CDF_OK) return s;
  // Only varying dimensions multiply the record size, since a non-varying one is stored once.
  // Doubles keep large products from overflowing.
  double recordBytes = static_cast<double>(CDFelemSize(dataType)) * numElems;
  for (std::int32_t d = 0; d < n; ++d)
    if (varys[d] != 0) recordBytes *= sizes[d];
  IndexWalk w;
  if (CDFstatus s = WalkIndex(cdf, vdr, zVar, &w, nullptr); s != CDF_OK) return s;
  double uncompressed = 0, compressed = 0;
  for (const Leaf &l : w.leaves) {
    std::int64_t size = 0;
    if (CDFstatus s = ReadIrSize64(cdf->workFile, l.offset, &size); s != CDF_OK) return s;
    // For leaf 0-99 of 8-byte records the full size is 800. A CVVR of 224 bytes less its 24-byte
    // header holds 200, which gives 25 percent; adding 0.5 rounds to the nearest whole number.
    uncompressed += (static_cast<double>(l.last) - l.first + 1) * recordBytes;
    compressed += static_cast<double>(size - (l.type == RECORD_TYPE_CVVR ? kCvvrHeaderBytes : kVvrHeaderBytes));
  }
  *pct = uncompressed > 0 ? static_cast<std::int64_t>(compressed * 100.0 / uncompressed + 0.5) : 0;
  return CDF_OK;
}

CDFstatus FlushStage64(OpenCDF *, Var *) { return CDF_OK; }

// Chooses each variable's conversion functions again from the encoding, decoding and negative-zero
// settings. It must run after any of these changes, or variables already in the tables keep
// functions for the old settings.
CDFstatus UpdateConversions64(OpenCDF *cdf) {
  auto update = [&](Var **table, std::int32_t count) -> CDFstatus {
    for (std::int32_t i = 0; table && i < count; ++i) {
      Var *v = table[i];
      // A slot stays null until its variable is set up, so there is nothing to refresh.
      if (v == nullptr) continue;
      Converter decode = nullptr, encode = nullptr;
      if (CDFstatus s = ConversionFunction(v->dataType, cdf->encoding, cdf->decoding, cdf->negZeroToPositive,
                                           &decode);
          s != CDF_OK)
        return s;
      // Reading goes from the file's encoding to the chosen decoding, but writing starts from the
      // host's encoding. Both are found before either is stored, so a failure leaves this
      // variable's pair unchanged.
      if (CDFstatus s = ConversionFunction(v->dataType, HostEncoding(), cdf->encoding, cdf->negZeroToPositive,
                                           &encode);
          s != CDF_OK)
        return s;
      v->decodeFn = decode;
      v->encodeFn = encode;
    }
    return CDF_OK;
  };
  // Taking the smaller of count and slots keeps the loop inside the allocated table if the two
  // differ.
  if (CDFstatus s = update(cdf->rVarTable, std::min(cdf->rVarCount, cdf->rVarSlots)); s != CDF_OK) return s;
  return update(cdf->zVarTable, std::min(cdf->zVarCount, cdf->zVarSlots));
}

// Fills in how many values apart neighbours in each dimension lie, starting from the
// fastest-varying one. That is the last dimension in row-major order and the first in
// column-major.
void CalcNumDimValues(OpenCDF *cdf, Var *var) {
  const std::int32_t n = std::clamp(var->dimCount, 0, kMaxDims);
  std::int32_t stride = 1;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t d = cdf->rowMajor ? n - 1 - k : k;
    var->dimValueStrides[d] = stride;
    // Sizes 2, 3, 4, all varying, give strides 12, 4, 1 in row-major order and 1, 2, 6 in
    // column-major. A non-varying dimension gets a stride but does not widen those after it: with
    // the 3 non-varying, row-major gives 4, 4, 1.
    if (var->dimVariances[d] != 0) stride *= var->dimSizes[d];
  }
}

}  // namespace cdf::pending
