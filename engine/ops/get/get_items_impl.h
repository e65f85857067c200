// The get items on the library, the file, attributes and entries, written once for
// both file generations. The generation's description (Generation<G>:
// engine/vars/var_generation.h, legacy/generation.h) supplies its record readers, the
// offsets it keeps in the CDF record (its twins), its abort and the few items it
// answers in its own way (kHasLeapSecondDate, kGrNumStringsChecksKind); the lookups are
// the shared ones of engine/vars; engine/ops/get/get.cpp runs this over the current
// generation and legacy/get.cpp over the legacy one.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/convert.h"
#include "core/memory.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/select/cache_position.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/get/get_internal.h"
#include "engine/records/generation.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"

namespace cdf::get {

// The library's own version, reported by IT_LIB_VERSION .. IT_LIB_SUB_INCREMENT.
constexpr long kLibVersion = 3;
constexpr long kLibRelease = 9;
constexpr long kLibIncrement = 2;
constexpr char kLibSubIncrement = '0';

constexpr std::int64_t kCcrOffset = 8;    // the CCR follows the prefix
constexpr std::int64_t PREFIX_BYTES = 8;  // the two prefix words

inline bool IsGlobal(std::int32_t scope) { return scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED; }
inline bool IsVariable(std::int32_t scope) { return scope == VARIABLE_SCOPE || scope == VARIABLE_SCOPE_ASSUMED; }

// Whether an item is one of the library's, answered without a current CDF.
inline bool IsLibraryItem(long item) {
  switch (item) {
    case IT_LIB_COPYRIGHT_TEXT: case IT_LIB_VERSION: case IT_LIB_RELEASE: case IT_LIB_INCREMENT:
    case IT_LIB_SUB_INCREMENT: case IT_STATUS_TEXT: case IT_LIB_DATATYPE_SIZE:
      return true;
    default:
      return false;
  }
}

// Whether an item is on the file, the current attribute or its entries (every other
// get item, IT_FILE_COMPRESSION_INFO aside, is on a variable).
inline bool IsFileOrAttrItem(long item) {
  switch (item) {
    case IT_CDF_ENCODING: case IT_CDF_MAJORITY: case IT_CDF_FORMAT: case IT_CDF_COPYRIGHT_TEXT:
    case IT_CDF_NUM_RVARS: case IT_CDF_NUM_ZVARS: case IT_CDF_NUM_ATTRS: case IT_CDF_NUM_GATTRS:
    case IT_CDF_NUM_VATTRS: case IT_CDF_VERSION: case IT_CDF_RELEASE: case IT_CDF_INCREMENT:
    case IT_CDF_COMPRESSION: case IT_CDF_CHECKSUM: case IT_CDF_LEAPSEC_DATE: case IT_ATTR_SCOPE:
    case IT_ATTR_NAME: case IT_ATTR_NUMBER: case IT_ATTR_MAX_GENTRY: case IT_ATTR_NUM_GENTRIES:
    case IT_ATTR_MAX_RENTRY: case IT_ATTR_NUM_RENTRIES: case IT_ATTR_MAX_ZENTRY: case IT_ATTR_NUM_ZENTRIES:
    case IT_GRENTRY_STRINGS: case IT_ZENTRY_STRINGS: case IT_GRENTRY_NUM_STRINGS: case IT_ZENTRY_NUM_STRINGS:
    case IT_GENTRY_DATATYPE: case IT_GENTRY_NUM_ELEMS: case IT_GENTRY_DATA: case IT_RENTRY_DATATYPE:
    case IT_RENTRY_NUM_ELEMS: case IT_RENTRY_DATA: case IT_ZENTRY_DATATYPE: case IT_ZENTRY_NUM_ELEMS:
    case IT_ZENTRY_DATA:
      return true;
    default:
      return false;
  }
}

// The library items; refused(type) says which data types the current file refuses.
template <class Refused>
CDFstatus LibraryItem(long item, const long *w, const CurrentState *cur, Refused refused) {
  switch (item) {
    case IT_LIB_COPYRIGHT_TEXT:
      CDFcopyRight(Out<char>(w[0]));
      return CDF_OK;
    case IT_LIB_VERSION:
      *Out<long>(w[0]) = kLibVersion;
      return CDF_OK;
    case IT_LIB_RELEASE:
      *Out<long>(w[0]) = kLibRelease;
      return CDF_OK;
    case IT_LIB_INCREMENT:
      *Out<long>(w[0]) = kLibIncrement;
      return CDF_OK;
    case IT_LIB_SUB_INCREMENT:
      *Out<char>(w[0]) = kLibSubIncrement;
      return CDF_OK;
    case IT_STATUS_TEXT:
      CDFstatusText(cur->status, Out<char>(w[0]));
      return CDF_OK;
    default: {  // IT_LIB_DATATYPE_SIZE
      const auto dataType = static_cast<std::int32_t>(w[0]);
      if (!ValidDataType(dataType) || refused(dataType)) return BAD_DATA_TYPE;
      *Out<long>(w[1]) = CDFelemSize(dataType);
      return CDF_OK;
    }
  }
}

// The file, attribute and entry items over one generation's description Ops.
template <class Ops>
struct FileItems {
  using G = typename Ops::Gen;
  static constexpr int kNameLength = G::kNameLength;
  static constexpr std::int64_t kAedrFixedBytes = rec::Positions<G>::kAedrValue;  // an AEDR before its value

  static CDFstatus Abort(OpenCDF *cdf, CDFstatus failure) {
    Ops::Abort(cdf);
    return failure;
  }

  // IT_CDF_LEAPSEC_DATE: the GDR's leap-second date; -1 where the generation keeps none.
  static CDFstatus LeapSecondDate(OpenCDF *cdf, long *out) {
    if constexpr (!Ops::kHasLeapSecondDate) {
      *out = -1;
      return CDF_OK;
    } else {
      std::int32_t date = 0;
      if (CDFstatus s = Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf), SEL_GDR_LEAPSECOND_LAST_UPDATED, &date,
                                     SEL_END);
          s != CDF_OK)
        return Ops::AbortAfter(cdf, s);
      *out = date;
      return CDF_OK;
    }
  }

  // The current attribute's scope as stored (the attribute must be selected).
  static CDFstatus ReadScope(OpenCDF *cdf, std::int32_t *scope) {
    return Ops::ReadADR(cdf->workFile, Ops::CurAttrAdr(*cdf), SEL_ADR_SCOPE, scope, SEL_END);
  }

  // The entry-kind check; its refusals come back as they are, other failures abort.
  static CDFstatus KindCheck(OpenCDF *cdf, std::int32_t kind) {
    const CDFstatus s = vars::CheckEntryOpOf<G>(cdf, kind);
    if (s == ILLEGAL_FOR_SCOPE || s == ILLEGAL_IN_zMODE) return s;
    if (s != CDF_OK) return Abort(cdf, s);
    return CDF_OK;
  }

  // The AEDR offset of the current entry of one slot (zSlot: the zEntry). An entry held
  // among the read-only cache's copies is read at the cache's position, which is
  // pointed at this selection's entry first.
  static std::int64_t SelectedEntry(OpenCDF *cdf, bool zSlot) {
    const std::int64_t aedr = zSlot ? Ops::CurZEntryAedr(*cdf) : Ops::CurGrEntryAedr(*cdf);
    if (aedr == kCachedRecordOffset) AimCacheAtSelectedEntry(cdf, zSlot);
    return aedr;
  }

  // The AEDR offset of the current entry of the kind, or the refusal.
  static CDFstatus EntryRule(OpenCDF *cdf, std::int32_t kind, bool checkKind, std::int64_t *aedr) {
    if (Ops::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
    const bool z = kind == ENTRY_KIND_ZENTRY;
    if ((z ? cdf->curZEntryNum : cdf->curGrEntryNum) == -1) return NO_ENTRY_SELECTED;
    if (checkKind)
      if (CDFstatus s = KindCheck(cdf, kind); s != CDF_OK) return s;
    *aedr = SelectedEntry(cdf, z);
    if (*aedr == -1) return NO_SUCH_ENTRY;
    return CDF_OK;
  }

  // Old-file EPOCH rule of an entry's data type; status of the lookups (an error aborts).
  static CDFstatus EntryEpochRule(OpenCDF *cdf, std::int32_t kind, std::int32_t *dataType) {
    if (!cdf->fixEpochPending || !EpochRuleApplies(*dataType)) return CDF_OK;
    char attrName[kNameLength + 1] = {0};
    if (CDFstatus s = Ops::ReadADR(cdf->workFile, Ops::CurAttrAdr(*cdf), SEL_ADR_NAME, attrName, SEL_END); s != CDF_OK)
      return Abort(cdf, s);
    static const char *const kRangeAttrs[] = {"VALIDMIN", "VALIDMAX", "SCALEMIN", "SCALEMAX"};
    bool range = false;
    for (const char *n : kRangeAttrs) range = range || strcmpITB(attrName, n) == 0;
    if (!range) return CDF_OK;
    const std::int32_t number = kind == ENTRY_KIND_ZENTRY ? cdf->curZEntryNum : cdf->curGrEntryNum;
    std::int64_t vdr = 0;
    CDFstatus s = vars::FindVarByNumberOf<G>(cdf, number, 0, &vdr);
    if (s == NO_SUCH_VAR) return CDF_OK;
    if (s != CDF_OK) return Abort(cdf, s);
    char varName[kNameLength + 1] = {0};
    if ((s = Ops::ReadVDR(cdf, cdf->workFile, vdr, 0, SEL_VDR_NAME, varName, SEL_END)) != CDF_OK)
      return Abort(cdf, s);
    if (strcmpITB(varName, "EPOCH") == 0) *dataType = CDF_EPOCH;
    return CDF_OK;
  }

  // IT_CDF_NUM_GATTRS and IT_CDF_NUM_VATTRS: the attributes of one scope class, walked with
  // the read-only cache's current-attribute index moved and put back, so that a following
  // item on the current attribute is served that attribute, not the last one walked.
  static CDFstatus CountAttrs(OpenCDF *cdf, bool global, long *out) {
    *out = 0;
    std::int32_t numAttrs = 0;
    typename G::Offset at = 0;  // offsets and sizes are read at the generation's width
    CDFstatus s = Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf), SEL_GDR_NUM_ATTRS, &numAttrs, SEL_GDR_ADR_HEAD, &at,
                               SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    MetadataCache &cache = cdf->workFile->metadata;
    const std::int32_t saved = cache.curAttrIndex;
    long count = 0;
    for (std::int32_t i = 0; i < numAttrs; ++i) {
      // The copies of read-only mode carry no links; a file's chain must not end early.
      if (!cdf->readOnlyMode && at == 0) {
        s = G::kCorrupted;
        break;
      }
      cache.curAttrIndex = i;
      std::int32_t scope = 0;
      typename G::Offset next = 0;
      s = Ops::ReadADR(cdf->workFile, at, SEL_ADR_SCOPE, &scope, SEL_ADR_NEXT_ADR, &next, SEL_END);
      if (s != CDF_OK) break;
      if (global ? IsGlobal(scope) : IsVariable(scope)) ++count;
      at = next;
    }
    cache.curAttrIndex = saved;
    if (s != CDF_OK) return Abort(cdf, s);
    *out = count;
    return CDF_OK;
  }

  // IT_ATTR_MAX_GENTRY .. IT_ATTR_NUM_ZENTRIES (the largest entry number and the entry
  // count of each kind).
  static CDFstatus EntryCounts(OpenCDF *cdf, long item, long *out) {
    if (Ops::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
    std::int32_t scope = 0;
    if (CDFstatus s = ReadScope(cdf, &scope); s != CDF_OK) return Abort(cdf, s);
    const bool gItem = item == IT_ATTR_MAX_GENTRY || item == IT_ATTR_NUM_GENTRIES;
    if (IsGlobal(scope) != gItem) return ILLEGAL_FOR_SCOPE;
    const bool maxItem = item == IT_ATTR_MAX_GENTRY || item == IT_ATTR_MAX_RENTRY || item == IT_ATTR_MAX_ZENTRY;
    std::int32_t gr = 0, z = 0;
    const std::int64_t adr = Ops::CurAttrAdr(*cdf);
    CDFstatus s = maxItem ? Ops::ReadADR(cdf->workFile, adr, SEL_ADR_MAX_GR_ENTRY, &gr, SEL_ADR_MAX_Z_ENTRY, &z,
                                         SEL_END)
                          : Ops::ReadADR(cdf->workFile, adr, SEL_ADR_NUM_GR_ENTRIES, &gr, SEL_ADR_NUM_Z_ENTRIES, &z,
                                         SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    const bool zItem = item == IT_ATTR_MAX_ZENTRY || item == IT_ATTR_NUM_ZENTRIES;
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
  static std::int32_t EntryKindOf(long item) {
    switch (item) {
      case IT_GENTRY_DATATYPE: case IT_GENTRY_NUM_ELEMS: case IT_GENTRY_DATA:
        return ENTRY_KIND_GENTRY;
      case IT_RENTRY_DATATYPE: case IT_RENTRY_NUM_ELEMS: case IT_RENTRY_DATA:
        return ENTRY_KIND_RENTRY;
      default:
        return ENTRY_KIND_ZENTRY;
    }
  }

  // The text of the current character entry (element count + 1 bytes, NUL-terminated),
  // for the multi-string items; nothing is allocated when the entry is not text.
  static CDFstatus EntryText(OpenCDF *cdf, std::int64_t aedr, char **text, std::int32_t *numElems) {
    *text = nullptr;
    std::int32_t dataType = 0;
    typename G::Offset recordSize = 0;
    if (CDFstatus s = Ops::ReadAEDR(cdf->workFile, aedr, SEL_AEDR_RECORD_SIZE, &recordSize, SEL_AEDR_DATA_TYPE,
                                    &dataType, SEL_AEDR_NUM_ELEMS, numElems, SEL_END);
        s != CDF_OK)
      return Abort(cdf, s);
    if (dataType != CDF_CHAR && dataType != CDF_UCHAR) return TRY_TO_READ_NONSTRING_DATA;
    // The text must lie inside its record, and the record inside the file, before a
    // buffer is sized from its count.
    if (recordSize < kAedrFixedBytes || *numElems < 1 || *numElems > recordSize - kAedrFixedBytes ||
        std::int64_t{recordSize} > std::max(cdf->workFile->length32, cdf->workFile->length64) - aedr)
      return Abort(cdf, G::kCorrupted);
    auto *buffer = static_cast<char *>(cdf_AllocateMemory(static_cast<std::size_t>(*numElems) + 1));
    if (buffer == nullptr) return BAD_MALLOC;
    std::int32_t stored = 0;
    if (CDFstatus s = Ops::ReadAEDR(cdf->workFile, aedr, SEL_AEDR_NUM_STRINGS, &stored, SEL_AEDR_VALUE, buffer,
                                    SEL_END);
        s != CDF_OK) {
      cdf_FreeMemory(buffer);
      return Abort(cdf, s);
    }
    buffer[*numElems] = '\0';
    *text = buffer;
    return CDF_OK;
  }

  // IT_GRENTRY_STRINGS and IT_ZENTRY_STRINGS. The count is taken from the text itself, not
  // from the stored string count: a count larger than the text holds would repeat the last
  // string.
  static CDFstatus EntryStrings(OpenCDF *cdf, long item, long *count, char ***strings) {
    const bool zItem = item == IT_ZENTRY_STRINGS;
    if (Ops::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
    if ((zItem ? cdf->curZEntryNum : cdf->curGrEntryNum) == -1) return NO_ENTRY_SELECTED;
    const std::int64_t aedr = SelectedEntry(cdf, zItem);
    if (aedr == -1) return NO_SUCH_ENTRY;
    char *text = nullptr;
    std::int32_t numElems = 0;
    if (CDFstatus s = EntryText(cdf, aedr, &text, &numElems); s != CDF_OK) return s;
    const long n = FindNumberOfItems(text, numElems, kMultiStringSeparator);
    char **array = nullptr;
    const CDFstatus s = StringBreakIntoStrings(text, numElems, n, &array);
    cdf_FreeMemory(text);
    if (s != CDF_OK) return s;
    *count = n;
    *strings = array;
    return CDF_OK;
  }

  // IT_GRENTRY_NUM_STRINGS and IT_ZENTRY_NUM_STRINGS: the number of strings the text holds
  // (1 for an entry that is not text, as for a stored count below 2). Which entry-kind
  // checks they make is the generation's rule.
  static CDFstatus EntryNumStrings(OpenCDF *cdf, long item, long *out) {
    const bool zItem = item == IT_ZENTRY_NUM_STRINGS;
    if (Ops::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
    if ((zItem ? cdf->curZEntryNum : cdf->curGrEntryNum) == -1) return NO_ENTRY_SELECTED;
    if (zItem || Ops::kGrNumStringsChecksKind)
      if (CDFstatus s = KindCheck(cdf, zItem ? ENTRY_KIND_ZENTRY : ENTRY_KIND_RENTRY); s != CDF_OK) return s;
    const std::int64_t aedr = SelectedEntry(cdf, zItem);
    if (aedr == -1) return NO_SUCH_ENTRY;
    char *text = nullptr;
    std::int32_t numElems = 0;
    const CDFstatus s = EntryText(cdf, aedr, &text, &numElems);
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
  static CDFstatus EntryItem(OpenCDF *cdf, long item, long *w) {
    const std::int32_t kind = EntryKindOf(item);
    std::int64_t aedr = -1;
    if (CDFstatus s = EntryRule(cdf, kind, true, &aedr); s != CDF_OK) return s;
    switch (item) {
      case IT_GENTRY_DATATYPE:
      case IT_RENTRY_DATATYPE:
      case IT_ZENTRY_DATATYPE: {
        std::int32_t dataType = 0;
        if (CDFstatus s = Ops::ReadAEDR(cdf->workFile, aedr, SEL_AEDR_DATA_TYPE, &dataType, SEL_END); s != CDF_OK)
          return Abort(cdf, s);
        if (CDFstatus s = EntryEpochRule(cdf, kind, &dataType); s != CDF_OK) return s;
        *Out<long>(w[0]) = dataType;
        return CDF_OK;
      }
      case IT_GENTRY_NUM_ELEMS:
      case IT_RENTRY_NUM_ELEMS:
      case IT_ZENTRY_NUM_ELEMS: {
        std::int32_t numElems = 0;
        if (CDFstatus s = Ops::ReadAEDR(cdf->workFile, aedr, SEL_AEDR_NUM_ELEMS, &numElems, SEL_END); s != CDF_OK)
          return Abort(cdf, s);
        *Out<long>(w[0]) = numElems;
        return CDF_OK;
      }
      default: {  // the value
        std::int32_t dataType = 0, numElems = 0;
        void *value = Out<void>(w[0]);
        CDFstatus s = Ops::ReadAEDR(cdf->workFile, aedr, SEL_AEDR_DATA_TYPE, &dataType, SEL_AEDR_NUM_ELEMS,
                                    &numElems, SEL_AEDR_VALUE, value, SEL_END);
        if (s != CDF_OK) return Abort(cdf, s);
        // A negative zero turned into the VAX layout is a warning: the value is delivered.
        s = ConvertBuffer(cdf->encoding, cdf->decoding, cdf->negZeroToPositive, dataType, numElems, value, value);
        if (IsError(s)) return Abort(cdf, s);
        return s;
      }
    }
  }

  // IT_CDF_COMPRESSION: the whole-file compression, its percentage from the generation's own
  // CCR and CPR sizes.
  static CDFstatus WholeFileCompression(OpenCDF *cdf, long *type, long *parms, long *pct) {
    if (!cdf->singleFile || cdf->uncompressedCopy == nullptr) {
      *type = kNoCompression;
      *pct = 100;
      return CDF_OK;
    }
    typename G::CCR ccr{};
    if (CDFstatus s = Ops::ReadCCR(cdf->cdfFile, kCcrOffset, SEL_WHOLE_RECORD, &ccr, SEL_END); s != CDF_OK) return s;
    typename G::CPR cpr{};
    if (CDFstatus s = Ops::ReadCPR(cdf->cdfFile, static_cast<std::int64_t>(ccr.cprOffset), SEL_WHOLE_RECORD, &cpr,
                                   SEL_END);
        s != CDF_OK)
      return s;
    *type = cpr.compressionType;
    if (cpr.numParms > MAX_COMPRESSION_PARMS) return TOO_MANY_PARMS;
    for (std::int32_t i = 0; i < cpr.numParms; ++i) parms[i] = cpr.parms[i];
    if (ccr.uSize == 0) {
      *pct = 0;
    } else {
      // Sizes read from the file are taken as unsigned: a damaged size gives a large
      // percentage, never a negative one.
      using U = std::make_unsigned_t<typename G::Offset>;
      const double compressed = static_cast<double>(PREFIX_BYTES) +
                                static_cast<double>(static_cast<U>(ccr.recordSize)) +
                                static_cast<double>(static_cast<U>(cpr.recordSize));
      const double uncompressed =
          static_cast<double>(static_cast<std::uint64_t>(static_cast<U>(ccr.uSize)) + PREFIX_BYTES);
      const double exact = compressed * 100.0 / uncompressed + 0.5;
      // A CCR whose sizes give no 64-bit percentage is damaged.
      if (!(exact < 9223372036854775808.0)) return G::kCorrupted;
      *pct = static_cast<long>(exact);
    }
    return CDF_OK;
  }

  // Items on the file, the current attribute and its entries.
  static CDFstatus Item(OpenCDF *cdf, long item, long *w) {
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
        if (CDFstatus s = Ops::ReadCDR(cdf->workFile, Ops::CdrOffset(*cdf), SEL_CDR_COPYRIGHT, text, SEL_END);
            s != CDF_OK)
          return Abort(cdf, s);
        text[COPYRIGHT_LENGTH] = '\0';
        return CDF_OK;
      }
      case IT_CDF_NUM_RVARS:
        *Out<long>(w[0]) = cdf->zMode != 0 ? 0 : cdf->rVarCount;
        return CDF_OK;
      case IT_CDF_NUM_ZVARS:
        *Out<long>(w[0]) = cdf->zMode != 0 ? static_cast<long>(cdf->rVarCount) + cdf->zVarCount : cdf->zVarCount;
        return CDF_OK;
      case IT_CDF_NUM_ATTRS: {
        std::int32_t n = 0;
        if (CDFstatus s = Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf), SEL_GDR_NUM_ATTRS, &n, SEL_END);
            s != CDF_OK)
          return Abort(cdf, s);
        *Out<long>(w[0]) = n;
        return CDF_OK;
      }
      case IT_CDF_NUM_GATTRS:
      case IT_CDF_NUM_VATTRS:
        return CountAttrs(cdf, item == IT_CDF_NUM_GATTRS, Out<long>(w[0]));
      case IT_CDF_VERSION:
      case IT_CDF_RELEASE:
      case IT_CDF_INCREMENT: {
        const long sel = item == IT_CDF_VERSION   ? SEL_CDR_VERSION
                         : item == IT_CDF_RELEASE ? SEL_CDR_RELEASE
                                                  : SEL_CDR_INCREMENT;
        std::int32_t v = 0;
        if (CDFstatus s = Ops::ReadCDR(cdf->workFile, Ops::CdrOffset(*cdf), sel, &v, SEL_END); s != CDF_OK)
          return Abort(cdf, s);
        *Out<long>(w[0]) = v;
        return CDF_OK;
      }
      case IT_CDF_COMPRESSION:
        return WholeFileCompression(cdf, Out<long>(w[0]), Out<long>(w[1]), Out<long>(w[2]));
      case IT_CDF_CHECKSUM:
        *Out<long>(w[0]) = cdf->checksumMethod;
        return CDF_OK;
      case IT_CDF_LEAPSEC_DATE:
        return LeapSecondDate(cdf, Out<long>(w[0]));
      case IT_ATTR_SCOPE: {
        if (Ops::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
        std::int32_t scope = 0;
        if (CDFstatus s = ReadScope(cdf, &scope); s != CDF_OK) return Abort(cdf, s);
        *Out<long>(w[0]) = scope == GLOBAL_SCOPE_ASSUMED     ? GLOBAL_SCOPE
                           : scope == VARIABLE_SCOPE_ASSUMED ? VARIABLE_SCOPE
                                                             : scope;
        return CDF_OK;
      }
      case IT_ATTR_NAME: {
        if (Ops::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
        char name[kNameLength + 1] = {0};
        if (CDFstatus s = Ops::ReadADR(cdf->workFile, Ops::CurAttrAdr(*cdf), SEL_ADR_NAME, name, SEL_END); s != CDF_OK)
          return Abort(cdf, s);
        strcpyX(Out<char>(w[0]), name, kNameLength);
        return CDF_OK;
      }
      case IT_ATTR_NUMBER: {
        // The read-only cache's position is put back before any abort closes the file.
        std::int32_t num = 0;
        CDFstatus s = CDF_OK;
        {
          CachePositionGuard keep(cdf);
          std::int64_t adr = 0;
          s = vars::FindAttrByNameOf<G>(cdf, Out<const char>(w[0]), &adr);
          if (s == CDF_OK) s = Ops::ReadADR(cdf->workFile, adr, SEL_ADR_NUM, &num, SEL_END);
        }
        if (s == NO_SUCH_ATTR) return s;
        if (s != CDF_OK) return Abort(cdf, s);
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
      default:
        return EntryItem(cdf, item, w);
    }
  }
};

}  // namespace cdf::get
