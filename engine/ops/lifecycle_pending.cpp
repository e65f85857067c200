// Bodies of the stand-ins declared in lifecycle_pending.h: plain walks of the
// descriptor chains, each bounded by the count the GDR or ADR gives.
#include "engine/ops/lifecycle_pending.h"

#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/types.h"
#include "engine/ops/lifecycle.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/open_cdf.h"
#include "engine/vars/var.h"

namespace cdf::lifecycle_pending {
namespace {

// Reads the head and the count of one variable list from the GDR.
CDFstatus VarListHead(OpenCDF *cdf, int zVar, std::int64_t *head, std::int32_t *count) {
  // Head and count come from a single read, so a walk gets a start and a bound that belong
  // together. zVar must select the same list in both choices.
  return ReadGDR64(cdf->workFile, cdf->gdrOffset64, zVar ? SEL_GDR_ZVDR_HEAD : SEL_GDR_RVDR_HEAD, head,
                   zVar ? SEL_GDR_NUM_ZVARS : SEL_GDR_NUM_RVARS, count, SEL_END);
}

// The length of a name without its trailing blanks.
std::size_t TrimmedLength(const char *s) {
  // Only blanks at the end are dropped: "AB  " has length 2, " AB" keeps 3, and a name of blanks
  // alone has length 0.
  std::size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

// Resets a Var's sequential position and own selection to its whole first record.
void ResetVarSelection(Var *var) {
  // Both offset widths are cleared, so the position is back at the first value whichever of them
  // is read.
  var->seqValueOffset32 = 0;
  var->seqValueOffset64 = 0;
  var->hyperSel = HyperSelection{};
  // The default selection does not know the variable's shape, so each dimension count is set to
  // the full size. This needs dimCount and dimSizes to be filled in already, which is why
  // InitCurrentVar64 calls this near its end.
  for (int d = 0; d < var->dimCount && d < kMaxDims; ++d) var->hyperSel.dimCounts[d] = var->dimSizes[d];
}

}  // namespace

// Appends a record at the end recorded in the GDR and returns its offset. Size and type are
// written first and the GDR's end is moved last, so a failure before that leaves the recorded end
// as it was. With an end of 1000 and a size of 200 the record starts at 1000 and the new end is
// 1200. The other bytes of the record are the caller's to write.
CDFstatus AllocateIR64(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
  std::int64_t eof = 0;
  CDFstatus status = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_EOF, &eof, SEL_END);
  if (status != CDF_OK) return status;
  std::int32_t type = -1;
  if ((status = WriteIrSize64(cdf->workFile, eof, &size)) != CDF_OK) return status;
  if ((status = WriteIrType64(cdf->workFile, eof, &type)) != CDF_OK) return status;
  std::int64_t newEof = eof + size;
  if ((status = WriteGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_EOF, &newEof, SEL_END)) != CDF_OK)
    return status;
  *offset = eof;
  return CDF_OK;
}

// Compares names without regard to trailing blanks, so "EPOCH" equals "EPOCH  ". Case still
// matters, and so do blanks in front or inside.
int strcmpITB(const char *a, const char *b) {
  const std::size_t la = TrimmedLength(a), lb = TrimmedLength(b);
  // Only the common length is compared. When it matches, the shorter name sorts first: "AB" comes
  // before "ABC".
  const int c = std::memcmp(a, b, la < lb ? la : lb);
  if (c != 0) return c;
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

// Here number counts within one list, so callers in zMode must have split their number into list
// and position first. A negative number is BAD_VAR_NUM, one past the count is NO_SUCH_VAR.
CDFstatus FindVarByNumber64(OpenCDF *cdf, std::int32_t number, int zVar, std::int64_t *vdrOffset) {
  if (number < 0) return BAD_VAR_NUM;
  std::int64_t head = 0;
  std::int32_t count = 0;
  CDFstatus status = VarListHead(cdf, zVar, &head, &count);
  if (status != CDF_OK) return status;
  if (number >= count) return NO_SUCH_VAR;
  // Start at the current variable of the same list when it does not lie beyond.
  std::int64_t at = head;
  // The shortcut is limited to zMode 0, where the current number refers to the same list as number
  // does. In zMode curZvarNum counts across both lists and would not match the VDR.
  if (cdf->zMode == 0) {
    const std::int32_t cur = zVar ? cdf->curZvarNum : cdf->curRvarNum;
    const std::int64_t curVdr = zVar ? cdf->curZvarVdr64 : cdf->curRvarVdr64;
    if (cur >= 0 && cur <= number && curVdr > 0) at = curVdr;
  }
  // Starting in the middle of the list is allowed because a zero link wraps to the head. At most
  // count VDRs are read, enough for one full round of the list.
  for (std::int32_t i = 0; i < count; ++i) {
    if (at == 0) at = head;
    std::int32_t num = -1;
    std::int64_t next = 0;
    status = ReadVDR64(cdf, cdf->workFile, at, zVar, SEL_VDR_NUM, &num, SEL_VDR_NEXT_VDR, &next, SEL_END);
    if (status != CDF_OK) return status;
    if (num == number) {
      if (vdrOffset != nullptr) *vdrOffset = at;
      return CDF_OK;
    }
    at = next;
  }
  // The number is below the list's count, yet one round did not meet it, so count and chain
  // disagree.
  return CORRUPTED_V3_CDF;
}

// Searches the rVariables first and then the zVariables, and the first match wins. Either output
// may be null when the caller does not need it.
CDFstatus FindVarByName64(OpenCDF *cdf, const char *name, std::int64_t *vdrOffset, int *isZ) {
  for (int zVar = 0; zVar <= 1; ++zVar) {
    std::int64_t at = 0;
    std::int32_t count = 0;
    CDFstatus status = VarListHead(cdf, zVar, &at, &count);
    if (status != CDF_OK) return status;
    // A zero link ends this list early without an error, and the search goes on with the next
    // list.
    for (std::int32_t i = 0; i < count && at != 0; ++i) {
      char found[CDF_VAR_NAME_LEN256 + 1] = {0};
      std::int64_t next = 0;
      status = ReadVDR64(cdf, cdf->workFile, at, zVar, SEL_VDR_NAME, found, SEL_VDR_NEXT_VDR, &next, SEL_END);
      if (status != CDF_OK) return status;
      if (strcmpITB(found, name) == 0) {
        if (vdrOffset != nullptr) *vdrOffset = at;
        if (isZ != nullptr) *isZ = zVar;
        return CDF_OK;
      }
      at = next;
    }
  }
  return NO_SUCH_VAR;
}

// Walks the attribute chain from the head at each call; names compare without trailing blanks, and
// adrOffset may be null for a mere test of existence.
CDFstatus FindAttrByName64(OpenCDF *cdf, const char *name, std::int64_t *adrOffset) {
  std::int64_t at = 0;
  std::int32_t count = 0;
  CDFstatus status = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_NUM_ATTRS, &count, SEL_GDR_ADR_HEAD, &at,
                               SEL_END);
  if (status != CDF_OK) return status;
  for (std::int32_t i = 0; i < count && at != 0; ++i) {
    char found[CDF_ATTR_NAME_LEN256 + 1] = {0};
    std::int64_t next = 0;
    status = ReadADR64(cdf->workFile, at, SEL_ADR_NAME, found, SEL_ADR_NEXT_ADR, &next, SEL_END);
    if (status != CDF_OK) return status;
    if (strcmpITB(found, name) == 0) {
      if (adrOffset != nullptr) *adrOffset = at;
      return CDF_OK;
    }
    at = next;
  }
  return NO_SUCH_ATTR;
}

// Tells a bad number from a damaged file: negative is BAD_ATTR_NUM, at or past the count is
// NO_SUCH_ATTR. A number below the count has to exist, so a chain that ends early or lacks it is
// corrupted.
CDFstatus FindAttrByNumber64(OpenCDF *cdf, std::int32_t number, std::int64_t *adrOffset) {
  if (number < 0) return BAD_ATTR_NUM;
  std::int64_t at = 0;
  std::int32_t count = 0;
  CDFstatus status = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_NUM_ATTRS, &count, SEL_GDR_ADR_HEAD, &at,
                               SEL_END);
  if (status != CDF_OK) return status;
  if (number >= count) return NO_SUCH_ATTR;
  for (std::int32_t i = 0; i < count; ++i) {
    if (at == 0) return CORRUPTED_V3_CDF;
    std::int32_t num = -1;
    std::int64_t next = 0;
    status = ReadADR64(cdf->workFile, at, SEL_ADR_NUM, &num, SEL_ADR_NEXT_ADR, &next, SEL_END);
    if (status != CDF_OK) return status;
    if (num == number) {
      if (adrOffset != nullptr) *adrOffset = at;
      return CDF_OK;
    }
    at = next;
  }
  return CORRUPTED_V3_CDF;
}

// With no attributes the answer is offset 0 and CDF_OK, so callers must test the offset and not
// only the status.
CDFstatus FindLastAttr64(OpenCDF *cdf, std::int64_t *adrOffset) {
  std::int64_t at = 0;
  std::int32_t count = 0;
  CDFstatus status = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_NUM_ATTRS, &count, SEL_GDR_ADR_HEAD, &at,
                               SEL_END);
  if (status != CDF_OK) return status;
  if (count <= 0) {
    *adrOffset = 0;
    return CDF_OK;
  }
  // The head is already the first attribute, so count - 1 links are followed: 3 attributes take 2
  // reads.
  for (std::int32_t i = 1; i < count; ++i) {
    if (at == 0) return CORRUPTED_V3_CDF;
    if ((status = ReadADR64(cdf->workFile, at, SEL_ADR_NEXT_ADR, &at, SEL_END)) != CDF_OK) return status;
  }
  // Catches a missing head or a zero in the last link followed, which the test inside the loop
  // does not reach.
  if (at == 0) return CORRUPTED_V3_CDF;
  *adrOffset = at;
  return CDF_OK;
}

// An ADR holds two entry lists, each with its own head and count, and zEntry picks both. Entry
// numbers may have gaps, so number is compared with each entry and not with the count, and a miss
// is NO_SUCH_ENTRY.
CDFstatus FindEntryByNumber64(OpenCDF *cdf, std::int64_t adrOffset, int zEntry, std::int32_t number,
                              std::int64_t *aedrOffset) {
  std::int32_t count = 0;
  std::int64_t at = 0;
  CDFstatus status = ReadADR64(cdf->workFile, adrOffset, zEntry ? SEL_ADR_NUM_Z_ENTRIES : SEL_ADR_NUM_GR_ENTRIES,
                               &count, zEntry ? SEL_ADR_Z_EDR_HEAD : SEL_ADR_GR_EDR_HEAD, &at, SEL_END);
  if (status != CDF_OK) return status;
  for (std::int32_t i = 0; i < count && at != 0; ++i) {
    std::int32_t num = -1;
    std::int64_t next = 0;
    status = ReadAEDR64(cdf->workFile, at, SEL_AEDR_NUM, &num, SEL_AEDR_NEXT_AEDR, &next, SEL_END);
    if (status != CDF_OK) return status;
    if (num == number) {
      if (aedrOffset != nullptr) *aedrOffset = at;
      return CDF_OK;
    }
    at = next;
  }
  return NO_SUCH_ENTRY;
}

// Puts the selections back to "nothing selected", with -1 as the mark in numbers and offsets
// alike. Built Vars stay in their tables; only their positions and selections are reset.
void InitCURobjectsStates(OpenCDF *cdf) {
  cdf->curRvarNum = cdf->curZvarNum = -1;
  cdf->curGrEntryNum = cdf->curZEntryNum = -1;
  cdf->curAttrAdr32 = cdf->curGrEntryAedr32 = cdf->curZEntryAedr32 = -1;
  cdf->curAttrAdr64 = cdf->curGrEntryAedr64 = cdf->curZEntryAedr64 = -1;
  // The stream keeps its own current attribute and entry indexes, which must not outlive the
  // selections cleared above.
  if (cdf->workFile != nullptr) {
    cdf->workFile->metadata.curAttrIndex = -1;
    cdf->workFile->metadata.curEntryIndex = -1;
  }
  for (int z = 0; z <= 1; ++z) {
    Var **table = z ? cdf->zVarTable : cdf->rVarTable;
    const std::int32_t slots = z ? cdf->zVarSlots : cdf->rVarSlots;
    // Goes through the allocated slots and skips the empty ones, as Vars are built on first use.
    for (std::int32_t i = 0; table != nullptr && i < slots; ++i)
      if (table[i] != nullptr) ResetVarSelection(table[i]);
  }
  cdf->rVarsHyperSel = HyperSelection{};
  // The selection shared by the rVariables starts as one whole record, taken from their common
  // dimension sizes.
  for (int d = 0; d < cdf->rVarsNumDims && d < kMaxDims; ++d) cdf->rVarsHyperSel.dimCounts[d] = cdf->rVarsDimSizes[d];
}

namespace {

// Selects an entry of the current attribute in one list (no shortcut, no cache).
CDFstatus SetEntry(OpenCDF *cdf, std::int32_t number, bool zSlot) {
  // The references bind to the fields of one slot, so each assignment below changes cdf directly.
  // The number and the offset must be set together.
  std::int32_t &slotNum = zSlot ? cdf->curZEntryNum : cdf->curGrEntryNum;
  std::int64_t &slotAedr = zSlot ? cdf->curZEntryAedr64 : cdf->curGrEntryAedr64;
  // Without an entry number or a current attribute there is nothing to look up. The number is kept
  // and the offset says that no entry is known.
  if (number == -1 || cdf->curAttrAdr64 == -1) {
    slotNum = number;
    slotAedr = -1;
    return CDF_OK;
  }
  std::int32_t scope = 0;
  CDFstatus status = ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_SCOPE, &scope, SEL_END);
  if (status != CDF_OK) return status;
  const bool global = scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED;
  // Two combinations have no list to search: the g/r slot of a variable-scope attribute in zMode,
  // and the z slot of a global attribute. The selection is still accepted, with offset -1;
  // CheckEntryOp64 is what refuses such operations.
  if ((!zSlot && !global && cdf->zMode != 0) || (zSlot && global)) {
    slotNum = number;
    slotAedr = -1;
    return CDF_OK;
  }
  int zList = zSlot ? 1 : 0;
  std::int32_t inList = number;
  // In zMode entry numbers follow the variable numbers, rVariables first. With 3 rVariables, entry
  // 1 is looked up as 1 in the g/r list and entry 5 as 5 - 3 = 2 in the z list.
  if (zSlot && cdf->zMode != 0) {
    if (number < cdf->rVarCount) zList = 0;
    else inList = number - cdf->rVarCount;
  }
  std::int64_t aedr = -1;
  status = FindEntryByNumber64(cdf, cdf->curAttrAdr64, zList, inList, &aedr);
  // A missing entry is not a failure, since an entry may be selected before it is written. Other
  // errors return before the slot is changed.
  if (status != CDF_OK && status != NO_SUCH_ENTRY) return status;
  slotNum = number;
  slotAedr = status == CDF_OK ? aedr : -1;
  return CDF_OK;
}

}  // namespace

CDFstatus SetCURgrEntry64(OpenCDF *cdf, int, std::int32_t number) { return SetEntry(cdf, number, false); }
CDFstatus SetCURzEntry64(OpenCDF *cdf, int, std::int32_t number) { return SetEntry(cdf, number, true); }

// Kind 1 is accepted for global scope and nothing else is. For variable scope kind 1 is refused,
// and kind 2 is refused in zMode. Needs a current attribute, as its ADR is read without a check.
CDFstatus CheckEntryOp64(OpenCDF *cdf, std::int32_t entryKind) {
  std::int32_t scope = 0;
  CDFstatus status = ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_SCOPE, &scope, SEL_END);
  if (status != CDF_OK) {
    // A failed read closes the CDF with an update and without deleting its files; the refusals
    // below leave it open.
    AbortAccess64(cdf, 1, 0);
    return status;
  }
  const bool global = scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED;
  if (global) return entryKind == 1 ? CDF_OK : ILLEGAL_FOR_SCOPE;
  if (entryKind == 1) return ILLEGAL_FOR_SCOPE;
  if (entryKind == 2 && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
  return CDF_OK;
}

// Nothing to drop: the name searches above walk the chains in the file at each call.
void InvalidateNameIndex(OpenCDF *) {}

// Returns the current variable's Var, building it from the VDR on first use and keeping it in the
// table, so later calls get the same object. In zMode the real kind follows from the number and
// zVar is not used.
CDFstatus InitCurrentVar64(OpenCDF *cdf, int zVar, Var **out) {
  std::int32_t number = cdf->zMode == 0 ? (zVar ? cdf->curZvarNum : cdf->curRvarNum) : cdf->curZvarNum;
  int isZ = zVar;
  if (cdf->zMode != 0) {
    // With 3 rVariables, number 4 becomes zVariable 1 and number 2 stays an rVariable. From here
    // on number is the position within its own list.
    isZ = number >= cdf->rVarCount;
    if (isZ) number -= cdf->rVarCount;
  }
  Var **table = isZ ? cdf->zVarTable : cdf->rVarTable;
  const std::int32_t slots = isZ ? cdf->zVarSlots : cdf->rVarSlots;
  // Guards the table access below; a current number of -1, meaning none selected, ends here too.
  if (number < 0 || number >= slots || table == nullptr) return NO_SUCH_VAR;
  if (table[number] != nullptr) {
    *out = table[number];
    return CDF_OK;
  }
  std::int64_t vdr = 0;
  CDFstatus status = FindVarByNumber64(cdf, number, isZ, &vdr);
  if (status != CDF_OK) return status;
  VDRRecord64 image{};
  status = ReadVDR64(cdf, cdf->workFile, vdr, isZ, SEL_WHOLE_RECORD, &image, nullptr, SEL_END);
  if (status != CDF_OK) return status;
  Var *var = NewVar();
  if (var == nullptr) return BAD_MALLOC;
  var->vdrOffset64 = vdr;
  var->varNum = number;
  var->isZVar = isZ;
  var->dataType = image.dataType;
  var->elemsPerValue = image.numElems;
  var->elemBytes = CDFelemSize(image.dataType);
  var->valueBytes = var->elemBytes * var->elemsPerValue;
  // An rVariable has no sizes of its own and takes the count and sizes shared in cdf; only its
  // variances come from the VDR.
  var->dimCount = isZ ? image.zNumDims : cdf->rVarsNumDims;
  // The count must be checked before the loop below uses it to index the dimension arrays. The Var
  // is not in the table yet, so it is freed here.
  if (var->dimCount < 0 || var->dimCount > kMaxDims) {
    FreeVar(var);
    return CORRUPTED_V3_CDF;
  }
  var->recVariance = (image.flags & 1) ? VARY : NOVARY;
  // values counts a full record as the caller sees it, stored only the dimensions that vary. For
  // sizes 10 and 20 with the second not varying, values is 200 and stored is 10.
  std::int64_t values = 1, stored = 1;
  for (int d = 0; d < var->dimCount; ++d) {
    var->dimSizes[d] = isZ ? image.zDimSizes[d] : cdf->rVarsDimSizes[d];
    var->dimVariances[d] = image.dimVarys[d] != 0 ? VARY : NOVARY;
    values *= var->dimSizes[d];
    if (var->dimVariances[d]) stored *= var->dimSizes[d];
  }
  var->valuesPerRecord = static_cast<std::int32_t>(values);
  var->valuesPerStoredRecord = static_cast<std::int32_t>(stored);
  var->bytesPerStoredRecord = static_cast<std::int32_t>(stored * var->valueBytes);
  var->bytesPerRecord = static_cast<std::int32_t>(values * var->valueBytes);
  var->maxRecord = image.maxRec;
  var->lastAllocatedRecord = var->lastWrittenRecord = image.maxRec;
  var->blockingFactor = image.blockingFactor;
  var->kind = cdf->singleFile ? VAR_KIND_STANDARD : VAR_KIND_MULTI_FILE;
  var->varFileCache = 1;
  ResetVarSelection(var);
  // Entered in the table only once it is complete, so a failed build leaves the slot empty and the
  // next call starts afresh.
  table[number] = var;
  *out = var;
  return CDF_OK;
}

CDFstatus UpdateConversions64(OpenCDF *) { return CDF_OK; }

// A change of zMode gives variable and entry numbers another meaning, so those selections are
// cleared. The current attribute is left alone.
CDFstatus ConfigureNEWzMode64(OpenCDF *cdf) {
  cdf->curRvarNum = cdf->curZvarNum = -1;
  cdf->curGrEntryNum = cdf->curZEntryNum = -1;
  cdf->curGrEntryAedr64 = cdf->curZEntryAedr64 = -1;
  return CDF_OK;
}

// Number of values before the one at indices, with the last dimension varying fastest in row order
// and the first in column order. For sizes 2 and 3, indices (1, 0) give 1 * 3 + 0 = 3 in row order
// and 0 * 2 + 1 = 1 in column order. With no dimensions the result is 0.
std::int64_t IndicesValueOffset(std::int32_t numDims, const std::int32_t *indices, const std::int32_t *sizes,
                                int rowMajor) {
  std::int64_t offset = 0;
  if (rowMajor) {
    for (std::int32_t d = 0; d < numDims; ++d) offset = offset * sizes[d] + indices[d];
  } else {
    for (std::int32_t d = numDims - 1; d >= 0; --d) offset = offset * sizes[d] + indices[d];
  }
  return offset;
}

// The inverse of IndicesValueOffset for the same sizes and order. It peels off the fastest
// dimension first: offset 3 in row order with sizes 2 and 3 gives 3 % 3 = 0, then 1 % 2 = 1, hence
// (1, 0). Sizes must not be zero.
void ValueOffsetIndices(std::int64_t offset, int rowMajor, std::int32_t numDims, const std::int32_t *sizes,
                        std::int32_t *indices) {
  if (rowMajor) {
    for (std::int32_t d = numDims - 1; d >= 0; --d) {
      indices[d] = static_cast<std::int32_t>(offset % sizes[d]);
      offset /= sizes[d];
    }
  } else {
    for (std::int32_t d = 0; d < numDims; ++d) {
      indices[d] = static_cast<std::int32_t>(offset % sizes[d]);
      offset /= sizes[d];
    }
  }
}

// Carries on after a failed deletion, so one stubborn file does not keep the rest; the failures
// are merged into the status returned.
CDFstatus DeleteCDFfiles64(OpenCDF *cdf) {
  CDFstatus status = CDF_OK;
  if (cdf->cdfFile != nullptr) {
    if (V_delete64(cdf->cdfFile, nullptr) != 0) sX(CDF_DELETE_ERROR, &status);
    cdf->cdfFile = nullptr;
    // Without an uncompressed copy workFile is cleared as well, so it does not go on pointing at
    // the deleted file's stream. With a copy it stays for AbortAccess64 to deal with.
    if (cdf->uncompressedCopy == nullptr) cdf->workFile = nullptr;
  }
  if (!cdf->singleFile) {
    for (int z = 0; z <= 1; ++z) {
      const std::int32_t count = z ? cdf->zVarCount : cdf->rVarCount;
      Var **table = z ? cdf->zVarTable : cdf->rVarTable;
      for (std::int32_t n = 0; n < count; ++n) {
        Var *var = table != nullptr ? table[n] : nullptr;
        if (var != nullptr && var->varFile != nullptr) {
          // The stream is closed before the file is deleted by path, and its pointer is cleared so
          // that nothing closes it again.
          V_close64(var->varFile, nullptr, nullptr);
          var->varFile = nullptr;
        }
        // The path is formed from the variable number and not from the Var, so files of variables
        // never built are deleted too. A file that does not exist is skipped without an error.
        std::string path;
        if (CdfFilePath(cdf, z ? kZvarFileName : kRvarFileName, n, &path) && IsReg(path.c_str()) &&
            !CDFdeleteFile(path.c_str()))
          sX(VAR_DELETE_ERROR, &status);
      }
    }
  }
  return status;
}

// Takes the CDF down, either deleting its files or closing them with an optional last update. The
// order matters: the update needs open streams, the stream pointers are cleared after the last
// use, and cdf itself is given up at the end. Callers must not use cdf afterwards.
void AbortAccess64(OpenCDF *cdf, int update, int deleteFiles) {
  if (deleteFiles) {
    DeleteCDFfiles64(cdf);
    if (cdf->uncompressedCopy != nullptr) V_delete64(cdf->uncompressedCopy, nullptr);
  } else {
    // The update is tried only with write access and while workFile is still one of the two
    // streams that hold the CDF.
    if (update && cdf->accessMode == ACCESS_READ_WRITE &&
        (cdf->workFile == cdf->cdfFile || cdf->workFile == cdf->uncompressedCopy))
      UpdateDotCDF64(cdf);
    if (cdf->cdfFile != nullptr) V_close64(cdf->cdfFile, update ? cdf : nullptr, nullptr);
    // The uncompressed copy is a working file, so it is deleted even when the CDF itself is kept.
    if (cdf->uncompressedCopy != nullptr) V_delete64(cdf->uncompressedCopy, nullptr);
    CloseVarFiles64(cdf);
  }
  // workFile may be the same stream as one of the other two. It is therefore never closed by
  // itself, and the three pointers are cleared together.
  cdf->cdfFile = cdf->uncompressedCopy = cdf->workFile = nullptr;
  // The stage and the compression scratch file are temporary and go in both cases.
  if (cdf->stageFile != nullptr) V_delete64(cdf->stageFile, nullptr);
  if (cdf->compressScratch != nullptr) V_delete64(cdf->compressScratch, nullptr);
  cdf->stageFile = cdf->compressScratch = nullptr;
  // An aborted file is no longer open: it must not keep the leap-second table frozen.
  UncountOpenCDF(cdf);
  // Comes last, since the steps above still read cdf.
  FreeCDFid(cdf, 1);
}

CDFstatus NextRecord64(OpenCDF *, Var *, std::int32_t, std::int32_t *, int *found) {
  *found = 0;
  return CDF_OK;
}
CDFstatus SearchForRecord64(OpenCDF *, Var *, std::int32_t, std::int32_t *, std::int32_t *, std::int64_t *,
                            int *found) {
  *found = 0;
  return CDF_OK;
}
CDFstatus WritePadRecords64(OpenCDF *, Var *, std::int64_t, std::int32_t) { return CDF_INTERNAL_ERROR; }
CDFstatus FlushStage64(OpenCDF *, Var *) { return CDF_OK; }

}  // namespace cdf::lifecycle_pending
