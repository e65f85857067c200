// The current-generation FN_GET handler: its frame (arguments first, the prologue, the
// failure rule) and the items on the library, the file, attributes and entries, and the
// inquiry of an unopened file. The variable items are in get_var.cpp.
#include <cstring>

#include "core/convert.h"
#include "core/memory.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/build_file_path.h"
#include "engine/ops/cache_position.h"
#include "engine/ops/cdflib.h"
#include "engine/ops/get_internal.h"
#include "engine/ops/ops_pending.h"
#include "engine/records/generation.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "legacy/legacy_engine.h"

namespace cdf {
namespace get {
namespace {

// The library's own version, reported by IT_LIB_VERSION .. IT_LIB_SUB_INCREMENT.
constexpr long kLibVersion = 3;
constexpr long kLibRelease = 9;
constexpr long kLibIncrement = 2;
// Unlike the three numbers above, this one is a character: its item writes a single byte through a
// char pointer, with no terminator after it.
constexpr char kLibSubIncrement = '0';

// The first words of the file prefixes.
constexpr std::uint32_t kMagicV3 = 0xCDF30001u;        // current generation
constexpr std::uint32_t kMagicV2_6 = 0xCDF26002u;      // legacy generation, 2.6 and later
constexpr std::uint32_t kMagicOldV2 = 0x0000FFFFu;     // legacy files before 2.6
constexpr std::uint32_t kMagicV1 = 0x0F000000u;        // first-generation files
constexpr std::uint32_t kMagicCompressed = 0xCCCC0001u;  // second word: whole-file compressed
// Same value as kMagicOldV2, told apart by position only: as the first word it marks an old legacy
// file, as the second word it says that the file is not compressed.
constexpr std::uint32_t kMagicPlain = 0x0000FFFFu;       // second word: not compressed
// A file position, while kPrefixBytes below is a size that is added to lengths; both are 8 because
// the prefix is two 4-byte words at the start of the file.
constexpr std::int64_t kCcrOffset = 8;                   // the CCR follows the prefix
constexpr std::int64_t kPrefixBytes = 8;                 // the two prefix words
constexpr std::int64_t kAedrFixedBytes = rec::Positions<rec::Gen64>::kAedrValue;  // an AEDR before its value
constexpr std::size_t kMaxPathChars = CDF_PATHNAME_LEN;  // longest path the inquiry takes

// An assumed scope counts as the scope it assumes, so callers that only need the class of an
// attribute use these two tests instead of comparing the stored value.
bool IsGlobal(std::int32_t scope) { return scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED; }
bool IsVariable(std::int32_t scope) { return scope == VARIABLE_SCOPE || scope == VARIABLE_SCOPE_ASSUMED; }

// ---------------------------------------------------------------- unopened file

// Closes a paged file of either family when the scope ends.
struct ProbeFile {
  // The legacy flag selects the close routine, so it has to match the family that opened the file.
  // To change family, close first, then set the flag, then open; setting it earlier would pass a
  // 64-bit stream to V_close.
  PagedFile *file = nullptr;
  bool legacy = false;
  ~ProbeFile() { Close(); }
  void Close() {
    if (file != nullptr) legacy ? V_close(file, nullptr, nullptr) : V_close64(file, nullptr, nullptr);
    file = nullptr;
  }
};

// Type, parameters and sizes of a whole-file-compressed file (either generation).
template <class CCR, class CPR, class ReadFn>
CDFstatus CompressedFacts(PagedFile *file, ReadFn readCcr, ReadFn readCpr, bool legacy, long *type, long *parms,
                          std::int64_t *compressedSize, std::int64_t *uncompressedSize) {
  // The CCR behind the prefix gives the uncompressed size and the offset of the CPR, which holds
  // the compression type and parameters, so the two records are read in this order.
  CCR ccr{};
  if (CDFstatus s = readCcr(file, kCcrOffset, SEL_WHOLE_RECORD, &ccr, SEL_END); s != CDF_OK) return s;
  if (ccr.uSize == 0) return EMPTY_COMPRESSED_CDF;
  CPR cpr{};
  if (CDFstatus s = readCpr(file, static_cast<std::int64_t>(ccr.cprOffset), SEL_WHOLE_RECORD, &cpr, SEL_END);
      s != CDF_OK)
    return s;
  *type = cpr.compressionType;
  // The count comes from the file and bounds the copy into the caller's array, so it is checked
  // before the loop. The type has already been stored by then, also when TOO_MANY_PARMS is
  // returned.
  if (cpr.numParms > MAX_COMPRESSION_PARMS) return TOO_MANY_PARMS;
  for (std::int32_t i = 0; i < cpr.numParms; ++i) parms[i] = cpr.parms[i];
  // Origin 2 is the end of the file, so the position told next is the file's length, which is the
  // compressed size. The uncompressed size adds the prefix that uSize leaves out: a uSize of 1000
  // is reported as 1008.
  if ((legacy ? V_seek(file, 0, 2) : V_seek64(file, 0, 2)) != 0) return CDF_READ_ERROR;
  *compressedSize = legacy ? V_tell(file) : V_tell64(file);
  *uncompressedSize = static_cast<std::int64_t>(ccr.uSize) + kPrefixBytes;
  return CDF_OK;
}

// The length of a plain file (0 compressed size).
CDFstatus PlainFacts(PagedFile *file, bool legacy, long *type, std::int64_t *compressedSize,
                     std::int64_t *uncompressedSize) {
  *type = kNoCompression;
  // The length is found by seeking to the end, as for a compressed file, but is reported as the
  // uncompressed size. The caller's parameter array is left untouched, since there is no
  // compression to describe.
  if ((legacy ? V_seek(file, 0, 2) : V_seek64(file, 0, 2)) != 0) return CDF_READ_ERROR;
  *compressedSize = 0;
  *uncompressedSize = legacy ? V_tell(file) : V_tell64(file);
  return CDF_OK;
}

// Resolves the name, reads the two prefix words and lets them choose between the compressed and
// the plain path. It opens its own stream and never touches the current CDF, so a failure here
// returns a status and takes nothing down. The two sizes are written only at the end, on success,
// while type and parms are filled along the way.
CDFstatus FileCompressionInfo(const char *given, long *type, long *parms, long *cSizeOut, long *uSizeOut) {
  CDFstatus merged = CDF_OK;
  if (given == nullptr) return BAD_CDF_NAME;
  char path[kMaxPathChars + 1];
  // Truncation is only a warning: it is merged and the shortened name is still tried. The direct
  // returns further down give their own status instead of the merged one, so the warning is
  // reported only once the probe gets as far as the final merge.
  if (std::strlen(given) > kMaxPathChars) sX(CDF_NAME_TRUNC, &merged);
  strcpyX(path, given, kMaxPathChars);
  StripTrailingBlanks(path);
  // A name given with its ".cdf" is searched for without it, as open does.
  char base[kMaxPathChars + 1];
  RemoveCDFFileExtension(path, base);
  int noAppend = 0, upperCase = 0, versionSuffix = 0;
  // FindCDF reports how the name was matched (extension, case, version suffix), and BuildFilePath
  // needs the same three answers to form the path that is opened.
  if (CDFstatus s = FindCDF(base, &noAppend, &upperCase, &versionSuffix); s != CDF_OK) return s;
  char full[kMaxPathChars + 1];
  if (!BuildFilePath(kCdfFileKind, base, noAppend, upperCase, versionSuffix, 0, full)) return BAD_CDF_NAME;

  ProbeFile probe;
  probe.file = V_open64(full, "r");
  if (probe.file == nullptr) return CDF_OPEN_ERROR;
  std::int32_t words[2] = {0, 0};
  if (V_seek64(probe.file, 0, 0) != 0 || !Read32_64(probe.file, &words[0]) || !Read32_64(probe.file, &words[1]))
    return CDF_READ_ERROR;
  // The prefix constants are unsigned with the top bit set in some of them, while Read32_64 fills
  // signed integers; the casts make the comparisons work on the same 32 bits.
  const auto first = static_cast<std::uint32_t>(words[0]);
  const auto second = static_cast<std::uint32_t>(words[1]);
  std::int64_t cSize = 0, uSize = 0;
  CDFstatus s = CDF_OK;
  if (first == kMagicV3) {
    if (second == kMagicCompressed)
      s = CompressedFacts<CCRRecord64, CPRRecord64>(probe.file, &ReadCCR64, &ReadCPR64, false, type, parms, &cSize,
                                                   &uSize);
    else if (second == kMagicPlain)
      s = PlainFacts(probe.file, false, type, &cSize, &uSize);
    else
      s = NOT_A_CDF;
  } else {
    // Any first word other than the current generation's sends the file through the legacy stream
    // and readers, starting again from offset 0. The old stream is closed while the flag still
    // says 64-bit.
    probe.Close();
    probe.legacy = true;
    probe.file = V_open(full, "r");
    if (probe.file == nullptr) return CDF_OPEN_ERROR;
    const LegacyEntryPoints &legacy = LegacyEngine();
    std::uint32_t lw[2] = {0, 0};
    if (V_seek(probe.file, 0, 0) != 0 || !legacy.Read32(probe.file, &lw[0]) || !legacy.Read32(probe.file, &lw[1]))
      return CDF_READ_ERROR;
    if (lw[0] == kMagicV2_6) {
      if (lw[1] == kMagicCompressed)
        s = CompressedFacts<CCRrecord32, CPRrecord32>(probe.file, legacy.ReadCCR, legacy.ReadCPR, true, type, parms,
                                                     &cSize, &uSize);
      else if (lw[1] == kMagicPlain)
        s = PlainFacts(probe.file, true, type, &cSize, &uSize);
      else
        s = NOT_A_CDF;  // as the current generation answers an unknown second word
    } else if (lw[0] == kMagicOldV2) {
      // For these files the first word alone decides; the second is read but not examined, and the
      // file is always reported as not compressed.
      s = PlainFacts(probe.file, true, type, &cSize, &uSize);
    } else if (lw[0] == kMagicV1) {
      s = ILLEGAL_ON_V1_CDF;
    } else {
      s = NOT_A_CDF_OR_NOT_SUPPORTED;
    }
  }
  probe.Close();
  // On an error the size outputs keep whatever the caller had in them; a warning from the name
  // truncation passes and is returned together with the results.
  if (!sX(s, &merged)) return merged;
  *cSizeOut = cSize;
  *uSizeOut = uSize;
  return merged;
}

}  // namespace

// ---------------------------------------------------------------- shared rules

CDFstatus ReadScope(OpenCDF *cdf, std::int32_t *scope) {
  // Returns the read's own status and leaves the take-down to the caller. The scope is the stored
  // one, so it may be an assumed value; IT_ATTR_SCOPE maps that before reporting it.
  return ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_SCOPE, scope, SEL_END);
}

// Finds the AEDR offset of the current entry. An offset or number of -1 means nothing is selected,
// and gEntries and rEntries share one selection while zEntries have their own. The checks run from
// attribute to entry number to kind to existence, so the status names the first thing missing. A
// number can be selected without an entry existing under it; that gives NO_SUCH_ENTRY.
CDFstatus EntryRule(OpenCDF *cdf, std::int32_t kind, bool checkKind, std::int64_t *aedr) {
  if (cdf->curAttrAdr64 == -1) return NO_ATTR_SELECTED;
  const std::int32_t number = kind == pending::kZEntry ? cdf->curZEntryNum : cdf->curGrEntryNum;
  if (number == -1) return NO_ENTRY_SELECTED;
  if (checkKind) {
    const CDFstatus s = pending::CheckEntryOp64(cdf, kind);
    // These two say that the request does not suit the attribute or the zMode, so the CDF stays
    // open. Any other failure of the check goes through AbortAfter, and callers therefore return
    // this function's status without aborting again.
    if (s == ILLEGAL_FOR_SCOPE || s == ILLEGAL_IN_zMODE) return s;
    if (s != CDF_OK) return AbortAfter(cdf, s);
  }
  *aedr = kind == pending::kZEntry ? cdf->curZEntryAedr64 : cdf->curGrEntryAedr64;
  if (*aedr == -1) return NO_SUCH_ENTRY;
  return CDF_OK;
}

bool EpochRuleApplies(std::int32_t dataType) {
  return dataType == CDF_REAL8 || dataType == CDF_EPOCH || dataType == CDF_DOUBLE;
}

namespace {

// Old-file EPOCH rule of an entry's data type; status of the lookups (an error aborts).
CDFstatus EntryEpochRule(OpenCDF *cdf, std::int32_t kind, std::int32_t *dataType) {
  // Changes only the type reported to the caller, not the file. All conditions must hold: the rule
  // is pending for this CDF, the type is one of the three above, the attribute is one of four
  // range attributes, and the variable found under the entry's number is named EPOCH. For example,
  // a VALIDMIN entry stored as CDF_REAL8 for such a variable is reported as CDF_EPOCH.
  if (!cdf->fixEpochPending || !EpochRuleApplies(*dataType)) return CDF_OK;
  char attrName[V3_NAME_LENGTH + 1] = {0};
  if (CDFstatus s = ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_NAME, attrName, SEL_END); s != CDF_OK)
    return AbortAfter(cdf, s);
  static const char *const kRangeAttrs[] = {"VALIDMIN", "VALIDMAX", "SCALEMIN", "SCALEMAX"};
  bool range = false;
  for (const char *n : kRangeAttrs) range = range || pending::strcmpITB(attrName, n) == 0;
  if (!range) return CDF_OK;
  const std::int32_t number = kind == pending::kZEntry ? cdf->curZEntryNum : cdf->curGrEntryNum;
  std::int64_t vdr = 0;
  CDFstatus s = pending::FindVarByNumber64(cdf, number, 0, &vdr);
  // An entry may carry a number for which no variable exists; this is no failure, and the stored
  // type stands.
  if (s == NO_SUCH_VAR) return CDF_OK;
  if (s != CDF_OK) return AbortAfter(cdf, s);
  char varName[V3_NAME_LENGTH + 1] = {0};
  if ((s = ReadVDR64(cdf, cdf->workFile, vdr, 0, SEL_VDR_NAME, varName, SEL_END)) != CDF_OK) return AbortAfter(cdf, s);
  if (pending::strcmpITB(varName, "EPOCH") == 0) *dataType = CDF_EPOCH;
  return CDF_OK;
}

// Items 11 and 12: the attributes of one scope class, walked with the read-only
// cache's current-attribute index moved and put back.
CDFstatus CountAttrs(OpenCDF *cdf, bool global, long *out) {
  *out = 0;
  std::int32_t numAttrs = 0;
  std::int64_t at = 0;
  CDFstatus s = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_NUM_ATTRS, &numAttrs, SEL_GDR_ADR_HEAD, &at,
                          SEL_END);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  MetadataCache &cache = cdf->workFile->metadata;
  // Reading an ADR in read-only mode depends on this index, which also marks the selected
  // attribute. Without saving it, a count would leave later attribute items reading the last
  // attribute walked.
  const std::int32_t saved = cache.curAttrIndex;
  long count = 0;
  for (std::int32_t i = 0; i < numAttrs; ++i) {
    // The copies of read-only mode carry no links; a file's chain must not end early.
    if (!cdf->readOnlyMode && at == 0) {
      s = CORRUPTED_V3_CDF;
      break;
    }
    // Both ways of finding the ADR are kept in step: the index for the cached copies and the
    // offset for the chain in the file. The loop is bounded by the GDR's count, so a chain that
    // links back on itself still ends.
    cache.curAttrIndex = i;
    std::int32_t scope = 0;
    std::int64_t next = 0;
    s = ReadADR64(cdf->workFile, at, SEL_ADR_SCOPE, &scope, SEL_ADR_NEXT_ADR, &next, SEL_END);
    if (s != CDF_OK) break;
    if (global ? IsGlobal(scope) : IsVariable(scope)) ++count;
    at = next;
  }
  // Put back on success and on failure alike, and before AbortAfter, because the cache belongs to
  // the work file, which the take-down closes.
  cache.curAttrIndex = saved;
  if (s != CDF_OK) return AbortAfter(cdf, s);
  *out = count;
  return CDF_OK;
}

// Items 89 to 94.
CDFstatus EntryCounts(OpenCDF *cdf, long item, long *out) {
  if (cdf->curAttrAdr64 == -1) return NO_ATTR_SELECTED;
  std::int32_t scope = 0;
  if (CDFstatus s = ReadScope(cdf, &scope); s != CDF_OK) return AbortAfter(cdf, s);
  const bool gItem = item == IT_ATTR_MAX_GENTRY || item == IT_ATTR_NUM_GENTRIES;
  // The gEntry items need a global attribute and the rEntry and zEntry items need one that is not
  // global; both mismatches are caught by this one comparison.
  if (IsGlobal(scope) != gItem) return ILLEGAL_FOR_SCOPE;
  const bool maxItem = item == IT_ATTR_MAX_GENTRY || item == IT_ATTR_MAX_RENTRY || item == IT_ATTR_MAX_ZENTRY;
  std::int32_t gr = 0, z = 0;
  CDFstatus s = maxItem ? ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_MAX_GR_ENTRY, &gr, SEL_ADR_MAX_Z_ENTRY,
                                    &z, SEL_END)
                        : ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_NUM_GR_ENTRIES, &gr,
                                    SEL_ADR_NUM_Z_ENTRIES, &z, SEL_END);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  const bool zItem = item == IT_ATTR_MAX_ZENTRY || item == IT_ATTR_NUM_ZENTRIES;
  // In zMode the rVariables are presented as zVariables numbered first, so the rEntry items report
  // none (-1 or 0) and the zEntry items cover both kinds. With 3 rVariables and a highest zEntry
  // number of 1, the maximum is 1 + 3 = 4; with no zEntry (-1) it is the highest rEntry number.
  // The counts are simply added.
  if (gItem) {
    *out = gr;
  } else if (cdf->zMode == 0) {
    *out = zItem ? z : gr;
  } else if (!zItem) {
    *out = maxItem ? -1 : 0;
  } else if (maxItem) {
    *out = z >= 0 ? static_cast<long>(z) + cdf->rVarCount : gr;
  } else {
    *out = static_cast<long>(z) + gr;
  }
  return CDF_OK;
}

// The kind of an entry item.
std::int32_t EntryKindOf(long item) {
  // Meant for the nine items that EntryItem serves: a code not listed here is taken as a zEntry
  // item, so a new gEntry or rEntry item must be added to the cases.
  switch (item) {
    case IT_GENTRY_DATATYPE:
    case IT_GENTRY_NUM_ELEMS:
    case IT_GENTRY_DATA:
      return pending::kGEntry;
    case IT_RENTRY_DATATYPE:
    case IT_RENTRY_NUM_ELEMS:
    case IT_RENTRY_DATA:
      return pending::kREntry;
    default:
      return pending::kZEntry;
  }
}

// The text of the current character entry (element count + 1 bytes, NUL-terminated),
// for the multi-string items; *text is null when the entry is not text.
CDFstatus EntryText(OpenCDF *cdf, std::int64_t aedr, char **text, std::int32_t *numElems) {
  *text = nullptr;
  std::int32_t dataType = 0;
  std::int64_t recordSize = 0;
  if (CDFstatus s = ReadAEDR64(cdf->workFile, aedr, SEL_AEDR_RECORD_SIZE, &recordSize, SEL_AEDR_DATA_TYPE, &dataType,
                               SEL_AEDR_NUM_ELEMS, numElems, SEL_END);
      s != CDF_OK)
    return AbortAfter(cdf, s);
  // Returned without a take-down, and before anything is allocated. EntryNumStrings relies on this
  // exact status to answer 1 for such an entry.
  if (dataType != CDF_CHAR && dataType != CDF_UCHAR) return TRY_TO_READ_NONSTRING_DATA;
  // The text must lie inside its record, and the record inside the file, before a
  // buffer is sized from its count.
  if (*numElems < 1 || *numElems > recordSize - kAedrFixedBytes || recordSize > cdf->workFile->length64 - aedr)
    return AbortAfter(cdf, CORRUPTED_V3_CDF);
  // One byte more than the text, for the terminator set after the read. Running out of memory here
  // leaves the CDF open, unlike the read failures around it.
  auto *buffer = static_cast<char *>(cdf_AllocateMemory(static_cast<std::size_t>(*numElems) + 1));
  if (buffer == nullptr) return BAD_MALLOC;
  std::int32_t stored = 0;
  if (CDFstatus s = ReadAEDR64(cdf->workFile, aedr, SEL_AEDR_NUM_STRINGS, &stored, SEL_AEDR_VALUE, buffer, SEL_END);
      s != CDF_OK) {
    cdf_FreeMemory(buffer);
    return AbortAfter(cdf, s);
  }
  buffer[*numElems] = '\0';
  *text = buffer;
  // The buffer now belongs to the caller, which has to release it with cdf_FreeMemory. On the
  // error returns there is nothing to release.
  return CDF_OK;
}

// Items 160 and 161. The count is taken from the text itself, not from the stored
// string count: a count larger than the text holds would repeat the last string.
CDFstatus EntryStrings(OpenCDF *cdf, long item, long *count, char ***strings) {
  const bool zItem = item == IT_ZENTRY_STRINGS;
  if (cdf->curAttrAdr64 == -1) return NO_ATTR_SELECTED;
  if ((zItem ? cdf->curZEntryNum : cdf->curGrEntryNum) == -1) return NO_ENTRY_SELECTED;
  const std::int64_t aedr = zItem ? cdf->curZEntryAedr64 : cdf->curGrEntryAedr64;
  if (aedr == -1) return NO_SUCH_ENTRY;
  char *text = nullptr;
  std::int32_t numElems = 0;
  if (CDFstatus s = EntryText(cdf, aedr, &text, &numElems); s != CDF_OK) return s;
  // This count also fixes how many strings the split below produces, so the number and the array
  // given to the caller agree.
  const long n = FindNumberOfItems(text, numElems, kMultiStringSeparator);
  *count = n;
  char **array = nullptr;
  const CDFstatus s = StringBreakIntoStrings(text, numElems, n, &array);
  // Released before the status is looked at, so success and failure both free it. The strings
  // handed out must therefore not point into this text.
  cdf_FreeMemory(text);
  if (s != CDF_OK) return s;
  *strings = array;
  // Nothing here keeps a pointer to the array, so releasing it is up to the caller.
  return CDF_OK;
}

// Items 162 and 163: the number of strings the text holds (1 for an entry that is not
// text, as for a stored count below 2).
CDFstatus EntryNumStrings(OpenCDF *cdf, long item, long *out) {
  const bool zItem = item == IT_ZENTRY_NUM_STRINGS;
  if (cdf->curAttrAdr64 == -1) return NO_ATTR_SELECTED;
  if ((zItem ? cdf->curZEntryNum : cdf->curGrEntryNum) == -1) return NO_ENTRY_SELECTED;
  // Only the zEntry item has its kind checked; the other item serves gEntries and rEntries alike,
  // so there is no single kind to test against.
  if (zItem) {
    const CDFstatus s = pending::CheckEntryOp64(cdf, pending::kZEntry);
    if (s == ILLEGAL_FOR_SCOPE || s == ILLEGAL_IN_zMODE) return s;
    if (s != CDF_OK) return AbortAfter(cdf, s);
  }
  const std::int64_t aedr = zItem ? cdf->curZEntryAedr64 : cdf->curGrEntryAedr64;
  if (aedr == -1) return NO_SUCH_ENTRY;
  char *text = nullptr;
  std::int32_t numElems = 0;
  const CDFstatus s = EntryText(cdf, aedr, &text, &numElems);
  // Must come before the general test below, which would otherwise return this status as an error.
  if (s == TRY_TO_READ_NONSTRING_DATA) {
    *out = 1;
    return CDF_OK;
  }
  if (s != CDF_OK) return s;
  *out = FindNumberOfItems(text, numElems, kMultiStringSeparator);
  cdf_FreeMemory(text);
  return CDF_OK;
}

// Items on entries (98, 99, 101, 105, 106, 108, 112, 113, 115).
CDFstatus EntryItem(OpenCDF *cdf, long item, long *w) {
  const std::int32_t kind = EntryKindOf(item);
  std::int64_t aedr = -1;
  // EntryRule has already taken the CDF down where that was due, so its status is passed on as it
  // is; the same holds for EntryEpochRule below.
  if (CDFstatus s = EntryRule(cdf, kind, true, &aedr); s != CDF_OK) return s;
  switch (item) {
    case IT_GENTRY_DATATYPE:
    case IT_RENTRY_DATATYPE:
    case IT_ZENTRY_DATATYPE: {
      std::int32_t dataType = 0;
      if (CDFstatus s = ReadAEDR64(cdf->workFile, aedr, SEL_AEDR_DATA_TYPE, &dataType, SEL_END); s != CDF_OK)
        return AbortAfter(cdf, s);
      if (CDFstatus s = EntryEpochRule(cdf, kind, &dataType); s != CDF_OK) return s;
      *Out<long>(w[0]) = dataType;
      return CDF_OK;
    }
    case IT_GENTRY_NUM_ELEMS:
    case IT_RENTRY_NUM_ELEMS:
    case IT_ZENTRY_NUM_ELEMS: {
      // The record field is 32 bits wide and the caller's variable is a long. Reading into a local
      // first and assigning it sets the whole long, where reading straight through the pointer
      // would fill only part of it.
      std::int32_t numElems = 0;
      if (CDFstatus s = ReadAEDR64(cdf->workFile, aedr, SEL_AEDR_NUM_ELEMS, &numElems, SEL_END); s != CDF_OK)
        return AbortAfter(cdf, s);
      *Out<long>(w[0]) = numElems;
      return CDF_OK;
    }
    default: {  // the value
      std::int32_t dataType = 0, numElems = 0;
      // The value is read straight into the caller's buffer, which must have room for all elements
      // of the entry; a caller learns the size from the data type and element count items first.
      void *value = Out<void>(w[0]);
      CDFstatus s = ReadAEDR64(cdf->workFile, aedr, SEL_AEDR_DATA_TYPE, &dataType, SEL_AEDR_NUM_ELEMS, &numElems,
                               SEL_AEDR_VALUE, value, SEL_END);
      if (s != CDF_OK) return AbortAfter(cdf, s);
      // Source and destination are the same buffer, so the value goes from the file's encoding to
      // the selected decoding in place. If this fails, the buffer has already been written to.
      s = ConvertBuffer(cdf->encoding, cdf->decoding, cdf->negZeroToPositive, dataType, numElems, value, value);
      if (s != CDF_OK) return AbortAfter(cdf, s);
      return CDF_OK;
    }
  }
}

// Item 130.
CDFstatus WholeFileCompression(OpenCDF *cdf, long *type, long *parms, long *pct) {
  // Without an uncompressed copy the CDF is not a whole-file-compressed one, so it is reported as
  // uncompressed at 100 percent, and the parameter array is not written.
  if (!cdf->singleFile || cdf->uncompressedCopy == nullptr) {
    *type = kNoCompression;
    *pct = 100;
    return CDF_OK;
  }
  CCRRecord64 ccr{};
  // Read from cdfFile, the compressed file itself, because the work file holds the uncompressed
  // contents. Failures here are returned without taking the CDF down.
  if (CDFstatus s = ReadCCR64(cdf->cdfFile, kCcrOffset, SEL_WHOLE_RECORD, &ccr, SEL_END); s != CDF_OK) return s;
  CPRRecord64 cpr{};
  if (CDFstatus s = ReadCPR64(cdf->cdfFile, ccr.cprOffset, SEL_WHOLE_RECORD, &cpr, SEL_END); s != CDF_OK) return s;
  *type = cpr.compressionType;
  if (cpr.numParms > MAX_COMPRESSION_PARMS) return TOO_MANY_PARMS;
  for (std::int32_t i = 0; i < cpr.numParms; ++i) parms[i] = cpr.parms[i];
  // A recorded size of zero is answered with 0 percent rather than an error, unlike the inquiry of
  // an unopened file, which returns EMPTY_COMPRESSED_CDF.
  if (ccr.uSize == 0) {
    *pct = 0;
  } else {
    const double compressed = static_cast<double>(static_cast<std::uint64_t>(kPrefixBytes)) +
                              static_cast<double>(static_cast<std::uint64_t>(ccr.recordSize)) +
                              static_cast<double>(static_cast<std::uint64_t>(cpr.recordSize));
    const double uncompressed = static_cast<double>(static_cast<std::uint64_t>(ccr.uSize) + kPrefixBytes);
    // Adding 0.5 before the cast rounds to the nearest percent. With records of 460 and 32 bytes,
    // the compressed side is 8 + 460 + 32 = 500; a uSize of 992 gives 1000, so 50.5 is cut to 50.
    // A uSize of -8 makes the divisor 0 and the result infinite, which the test below rejects
    // before the cast.
    const double exact = compressed * 100.0 / uncompressed + 0.5;
    // A CCR whose sizes give no 64-bit percentage is damaged.
    if (!(exact < 9223372036854775808.0)) return CORRUPTED_V3_CDF;
    *pct = static_cast<long>(exact);
  }
  return CDF_OK;
}

// Items on the file, the current attribute and its entries.
CDFstatus FileOrAttrItem(OpenCDF *cdf, long item, long *w) {
  // Reached only with a CDF that is current and not aborted, and with the argument words already
  // in w. Codes not listed go on to VariableItem, so an item added to the item table for FN_GET
  // needs a case here or there.
  switch (item) {
    case IT_CDF_ENCODING:
      *Out<long>(w[0]) = cdf->encoding;
      return CDF_OK;
    case IT_CDF_MAJORITY:
      *Out<long>(w[0]) = cdf->rowMajor ? ROW_MAJOR : COL_MAJOR;
      return CDF_OK;
    case IT_CDF_FORMAT:
      *Out<long>(w[0]) = cdf->singleFile ? SINGLE_FILE : MULTI_FILE;
      return CDF_OK;
    case IT_CDF_COPYRIGHT_TEXT: {
      char *text = Out<char>(w[0]);
      if (CDFstatus s = ReadCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_COPYRIGHT, text, SEL_END); s != CDF_OK)
        return AbortAfter(cdf, s);
      text[COPYRIGHT_LENGTH] = '\0';
      return CDF_OK;
    }
    // In zMode all variables count as zVariables: a file with 3 rVariables and 2 zVariables
    // reports 0 here and 5 for the next item, and 3 and 2 when zMode is off.
    case IT_CDF_NUM_RVARS:
      *Out<long>(w[0]) = cdf->zMode != 0 ? 0 : cdf->rVarCount;
      return CDF_OK;
    case IT_CDF_NUM_ZVARS:
      *Out<long>(w[0]) = cdf->zMode != 0 ? static_cast<long>(cdf->rVarCount) + cdf->zVarCount : cdf->zVarCount;
      return CDF_OK;
    case IT_CDF_NUM_ATTRS: {
      std::int32_t n = 0;
      if (CDFstatus s = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_NUM_ATTRS, &n, SEL_END); s != CDF_OK)
        return AbortAfter(cdf, s);
      *Out<long>(w[0]) = n;
      return CDF_OK;
    }
    case IT_CDF_NUM_GATTRS:
    case IT_CDF_NUM_VATTRS:
      return CountAttrs(cdf, item == IT_CDF_NUM_GATTRS, Out<long>(w[0]));
    case IT_CDF_VERSION:
    case IT_CDF_RELEASE:
    case IT_CDF_INCREMENT: {
      const long sel = item == IT_CDF_VERSION ? SEL_CDR_VERSION : item == IT_CDF_RELEASE ? SEL_CDR_RELEASE
                                                                                         : SEL_CDR_INCREMENT;
      std::int32_t v = 0;
      if (CDFstatus s = ReadCDR64(cdf->workFile, cdf->cdrOffset64, sel, &v, SEL_END); s != CDF_OK)
        return AbortAfter(cdf, s);
      *Out<long>(w[0]) = v;
      return CDF_OK;
    }
    case IT_CDF_COMPRESSION:
      return WholeFileCompression(cdf, Out<long>(w[0]), Out<long>(w[1]), Out<long>(w[2]));
    case IT_CDF_CHECKSUM:
      *Out<long>(w[0]) = cdf->checksumMethod;
      return CDF_OK;
    case IT_CDF_LEAPSEC_DATE: {
      std::int32_t date = 0;
      if (CDFstatus s = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_LEAPSECOND_LAST_UPDATED, &date, SEL_END);
          s != CDF_OK)
        return AbortAfter(cdf, s);
      *Out<long>(w[0]) = date;
      return CDF_OK;
    }
    case IT_ATTR_SCOPE: {
      if (cdf->curAttrAdr64 == -1) return NO_ATTR_SELECTED;
      std::int32_t scope = 0;
      if (CDFstatus s = ReadScope(cdf, &scope); s != CDF_OK) return AbortAfter(cdf, s);
      *Out<long>(w[0]) = scope == GLOBAL_SCOPE_ASSUMED ? GLOBAL_SCOPE
                                                       : scope == VARIABLE_SCOPE_ASSUMED ? VARIABLE_SCOPE : scope;
      return CDF_OK;
    }
    case IT_ATTR_NAME: {
      if (cdf->curAttrAdr64 == -1) return NO_ATTR_SELECTED;
      char name[V3_NAME_LENGTH + 1] = {0};
      if (CDFstatus s = ReadADR64(cdf->workFile, cdf->curAttrAdr64, SEL_ADR_NAME, name, SEL_END); s != CDF_OK)
        return AbortAfter(cdf, s);
      strcpyX(Out<char>(w[0]), name, V3_NAME_LENGTH);
      return CDF_OK;
    }
    case IT_ATTR_NUMBER: {
      // The read-only cache's position is put back before any abort closes the file.
      std::int32_t num = 0;
      CDFstatus s = CDF_OK;
      {
        // The lookup by name may move the cache's current attribute, and this item must not change
        // the selection. The ADR is read inside the same scope because it relies on the position
        // that the lookup left.
        CachePositionGuard keep(cdf);
        std::int64_t adr = 0;
        s = pending::FindAttrByName64(cdf, Out<const char>(w[0]), &adr);
        if (s == CDF_OK) s = ReadADR64(cdf->workFile, adr, SEL_ADR_NUM, &num, SEL_END);
      }
      // An unknown name is an ordinary answer and leaves the CDF open; other failures take it
      // down.
      if (s == NO_SUCH_ATTR) return s;
      if (s != CDF_OK) return AbortAfter(cdf, s);
      *Out<long>(w[1]) = num;
      return CDF_OK;
    }
    case IT_ATTR_MAX_GENTRY:
    case IT_ATTR_NUM_GENTRIES:
    case IT_ATTR_MAX_RENTRY:
    case IT_ATTR_NUM_RENTRIES:
    case IT_ATTR_MAX_ZENTRY:
    case IT_ATTR_NUM_ZENTRIES:
      return EntryCounts(cdf, item, Out<long>(w[0]));
    case IT_GRENTRY_STRINGS:
    case IT_ZENTRY_STRINGS:
      return EntryStrings(cdf, item, Out<long>(w[0]), Out<char **>(w[1]));
    case IT_GRENTRY_NUM_STRINGS:
    case IT_ZENTRY_NUM_STRINGS:
      return EntryNumStrings(cdf, item, Out<long>(w[0]));
    case IT_GENTRY_DATATYPE:
    case IT_GENTRY_NUM_ELEMS:
    case IT_GENTRY_DATA:
    case IT_RENTRY_DATATYPE:
    case IT_RENTRY_NUM_ELEMS:
    case IT_RENTRY_DATA:
    case IT_ZENTRY_DATATYPE:
    case IT_ZENTRY_NUM_ELEMS:
    case IT_ZENTRY_DATA:
      return EntryItem(cdf, item, w);
    default:
      return VariableItem(cdf, item, w);
  }
}

}  // namespace
}  // namespace get

// Serves one FN_GET item per call: it collects the item's words, answers what needs no open CDF,
// and only then requires a current one for the file, attribute, entry and variable items.
CDFstatus CDFget64(ArgCursor *cursor, CurrentState *cur) {
  const long item = cursor->item;
  const int words = ItemArgWords(FN_GET, item);
  // No argument word may be read on this path: the dispatcher takes the item as the next function
  // code, and the following word is that function's first item.
  if (words < 0) return ForeignItem(cursor);
  // Every argument is read before any check, so a refused item still consumes its own.
  long w[get::kMaxGetWords] = {0};
  // The item table decides how many words belong to the item. kMaxGetWords must be no smaller than
  // the largest count under FN_GET; otherwise words would stay unread and be taken for the next
  // item.
  for (int i = 0; i < words && i < get::kMaxGetWords; ++i) w[i] = cursor->Word();

  using get::Out;
  switch (item) {
    case IT_LIB_COPYRIGHT_TEXT:
      CDFcopyRight(Out<char>(w[0]));
      return CDF_OK;
    case IT_LIB_VERSION:
      *Out<long>(w[0]) = get::kLibVersion;
      return CDF_OK;
    case IT_LIB_RELEASE:
      *Out<long>(w[0]) = get::kLibRelease;
      return CDF_OK;
    case IT_LIB_INCREMENT:
      *Out<long>(w[0]) = get::kLibIncrement;
      return CDF_OK;
    case IT_LIB_SUB_INCREMENT:
      *Out<char>(w[0]) = get::kLibSubIncrement;
      return CDF_OK;
    case IT_STATUS_TEXT:
      // Explains the status held in the current state, not the one this CDFlib call is merging.
      CDFstatusText(cur->status, Out<char>(w[0]));
      return CDF_OK;
    case IT_LIB_DATATYPE_SIZE: {
      const auto dataType = static_cast<std::int32_t>(w[0]);
      if (!ValidDataType(dataType)) return BAD_DATA_TYPE;
      *Out<long>(w[1]) = CDFelemSize(dataType);
      return CDF_OK;
    }
    case IT_FILE_COMPRESSION_INFO:
      return get::FileCompressionInfo(Out<const char>(w[0]), Out<long>(w[1]), Out<long>(w[2]), Out<long>(w[3]),
                                      Out<long>(w[4]));
    default:
      break;
  }
  OpenCDF *cdf = cur->cdf;
  // The order matters, since the magic number is read through the pointer. An aborted record can
  // still be current, and it is refused here before any item uses its files.
  if (cdf == nullptr) return NO_CDF_SELECTED;
  if (cdf->magic == OPENCDF_MAGIC_ABORTED) return NO_MORE_ACCESS;
  return get::FileOrAttrItem(cdf, item, w);
}

}  // namespace cdf
