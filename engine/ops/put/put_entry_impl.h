// The put items on the current attribute and its entries, written once for both file
// generations over the generation's description (Generation<G>:
// engine/vars/var_generation.h, legacy/generation.h): scope, name, the data
// specification of an entry, an entry's value, and string lists joined into one
// character entry. Entries are created at the end of their chain, rewritten in place
// when their size stays, and moved and relinked when it changes.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/select/cache_position.h"
#include "engine/ops/get/get_internal.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/put/put_frame.h"
#include "engine/records/generation.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/var_generation.h"

namespace cdf::put {

template <class Ops>
struct EntryItems : Frame<Ops> {
  using Gen = typename Ops::Gen;
  using Off = typename Gen::Offset;
  using ADR = typename Gen::ADR;
  using AEDR = typename Gen::AEDR;

  // The fixed part of an AEDR (56 bytes in the current generation, 48 in the legacy one).
  static constexpr std::int64_t kAedrFixedBytes = rec::Positions<Gen>::kAedrValue;
  // Count argument of a data specification that keeps the stored count.
  static constexpr long kKeepCount = -99;
  // Separator of the strings of a string list.
  static constexpr std::size_t kSeparatorChars = sizeof kMultiStringSeparator - 1;
  static constexpr std::int32_t kGEntry = ENTRY_KIND_GENTRY, kREntry = ENTRY_KIND_RENTRY, kZEntry = ENTRY_KIND_ZENTRY;

  using Frame<Ops>::Abort;
  using Frame<Ops>::GainWriteAccess;
  static bool IsGlobal(std::int32_t scope) { return scope == GLOBAL_SCOPE || scope == GLOBAL_SCOPE_ASSUMED; }
  static bool IsCharType(std::int32_t t) { return t == CDF_CHAR || t == CDF_UCHAR; }
  static bool GoodDataType(std::int32_t t) { return ValidDataType(t) && !Ops::RefusedDataType(t); }

  // A refusal of the entry-kind check is returned; a failed read inside it aborts.
  static CDFstatus CheckKind(OpenCDF *cdf, std::int32_t kind) {
    const CDFstatus s = vars::CheckEntryOpOf<Gen>(cdf, kind);
    if (s == CDF_OK || s == ILLEGAL_FOR_SCOPE || s == ILLEGAL_IN_zMODE) return s;
    return Abort(cdf, s);
  }

  // The current entry of a kind: its number and AEDR offset (-1: not written yet).
  static std::int32_t EntryNumber(const OpenCDF *cdf, bool zKind) {
    return zKind ? cdf->curZEntryNum : cdf->curGrEntryNum;
  }
  static std::int64_t EntryAedr(const OpenCDF *cdf, bool zKind) {
    return zKind ? Ops::CurZEntryAedr(*cdf) : Ops::CurGrEntryAedr(*cdf);
  }

  // A new value of an entry: its data specification and bytes (host encoding).
  struct EntryValue {
    std::int32_t dataType;
    std::int32_t numElems;
    std::int32_t numStrings;
    const void *value;
  };

  // Creates the current entry of a kind at the end of its chain.
  static CDFstatus CreateEntry(OpenCDF *cdf, ADR *adr, bool zKind, const EntryValue &v) {
    const std::int32_t current = EntryNumber(cdf, zKind);
    std::int32_t recordType = RECORD_TYPE_AGREDR;
    std::int32_t number = current;
    // In zMode 1 and 2 a zEntry number counts the rVariables first.
    if (zKind && (cdf->zMode == 0 || current >= cdf->rVarCount)) {
      recordType = RECORD_TYPE_AZEDR;
      if (cdf->zMode != 0) number = current - cdf->rVarCount;
    }
    const bool zChain = recordType == RECORD_TYPE_AZEDR;
    const std::int64_t size = kAedrFixedBytes + static_cast<std::int64_t>(CDFelemSize(v.dataType)) * v.numElems;
    EntryCreateHold hold(cdf);
    std::int64_t offset = 0;
    CDFstatus s = Ops::AllocateIR(cdf, size, &offset);
    if (s != CDF_OK) return Abort(cdf, s);
    AEDR aedr{};
    aedr.recordSize = static_cast<Off>(size);
    aedr.recordType = recordType;
    aedr.nextAedr = 0;
    aedr.attrNum = adr->num;
    aedr.dataType = v.dataType;
    aedr.num = number;
    aedr.numElems = v.numElems;
    aedr.numStrings = v.numStrings;
    aedr.reserved1 = 0;
    aedr.reserved2 = 0;
    aedr.reserved3 = -1;
    aedr.reserved4 = -1;
    // The value's conversion may warn (a negative zero into a VAX layout): merged, and
    // the entry is still linked; only an error takes the CDF down.
    CDFstatus merged = Ops::WriteAEDR(cdf, cdf->workFile, offset, SEL_WHOLE_RECORD, &aedr,
                                      const_cast<void *>(v.value), SEL_END);
    if (IsError(merged)) return Abort(cdf, merged);
    (zKind ? Ops::SetCurZEntryAedr : Ops::SetCurGrEntryAedr)(*cdf, offset);
    std::int64_t last = 0;
    s = vars::FindLastEntryOf<Gen>(cdf, Ops::CurAttrAdr(*cdf), zChain, &last);
    if (s == NO_SUCH_ENTRY) s = CDF_OK, last = 0;
    if (s != CDF_OK) return Abort(cdf, s);
    Off &head = zChain ? adr->zEdrHead : adr->grEdrHead;
    std::int32_t &count = zChain ? adr->numZEntries : adr->numGrEntries;
    std::int32_t &max = zChain ? adr->maxZEntry : adr->maxGrEntry;
    if (last <= 0) {
      head = static_cast<Off>(offset);
      count = 1;
      max = number;
    } else {
      count += 1;
      max = std::max(max, number);
    }
    if ((s = Ops::WriteADR(cdf->workFile, Ops::CurAttrAdr(*cdf), SEL_WHOLE_RECORD, adr, SEL_END)) != CDF_OK)
      return Abort(cdf, s);
    Off link = static_cast<Off>(offset);
    if (last > 0 && (s = Ops::WriteAEDR(cdf, cdf->workFile, last, SEL_AEDR_NEXT_AEDR, &link, SEL_END)) != CDF_OK)
      return Abort(cdf, s);
    hold.Appended(Ops::CurAttrAdr(*cdf), zChain ? 1 : 0, last > 0 ? last : 0, offset, number);
    return merged;
  }

  // Writes a new value into the existing current entry of a kind: in place when its
  // size stays, else moved and relinked.
  static CDFstatus RewriteEntry(OpenCDF *cdf, bool zKind, const EntryValue &v) {
    const std::int64_t at = EntryAedr(cdf, zKind);
    const std::int64_t stampBefore = cdf->workFile->writeCalls;
    AEDR aedr{};
    CDFstatus s = Ops::ReadAEDR(cdf->workFile, at, SEL_WHOLE_RECORD, &aedr, nullptr, SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    const std::int64_t bytes = static_cast<std::int64_t>(CDFelemSize(v.dataType)) * v.numElems;
    const std::int64_t stored = static_cast<std::int64_t>(CDFelemSize(aedr.dataType)) * aedr.numElems;
    aedr.dataType = v.dataType;
    aedr.numElems = v.numElems;
    aedr.numStrings = v.numStrings;
    const bool zChain = aedr.recordType == RECORD_TYPE_AZEDR;
    if (bytes == stored) {
      s = Ops::WriteAEDR(cdf, cdf->workFile, at, SEL_WHOLE_RECORD, &aedr, const_cast<void *>(v.value), SEL_END);
      if (IsError(s)) return Abort(cdf, s);
      NoteEntryMoved(cdf, Ops::CurAttrAdr(*cdf), zChain ? 1 : 0, at, at, stampBefore);
      return s;
    }
    std::int64_t prev = 0;
    if ((s = vars::FindPrevEntryOf<Gen>(cdf, Ops::CurAttrAdr(*cdf), at, zChain, &prev)) != CDF_OK) return Abort(cdf, s);
    const std::int64_t newSize = kAedrFixedBytes + bytes;
    std::int64_t newOffset = at;
    if ((s = Ops::ResizeIR(cdf, at, newSize, &newOffset)) != CDF_OK) return Abort(cdf, s);
    aedr.recordSize = static_cast<Off>(newSize);
    const CDFstatus merged = Ops::WriteAEDR(cdf, cdf->workFile, newOffset, SEL_WHOLE_RECORD, &aedr,
                                            const_cast<void *>(v.value), SEL_END);
    if (IsError(merged)) return Abort(cdf, merged);
    (zKind ? Ops::SetCurZEntryAedr : Ops::SetCurGrEntryAedr)(*cdf, newOffset);
    Off link = static_cast<Off>(newOffset);
    if (prev > 0) s = Ops::WriteAEDR(cdf, cdf->workFile, prev, SEL_AEDR_NEXT_AEDR, &link, SEL_END);
    else s = Ops::WriteADR(cdf->workFile, Ops::CurAttrAdr(*cdf), zChain ? SEL_ADR_Z_EDR_HEAD : SEL_ADR_GR_EDR_HEAD,
                           &link, SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    NoteEntryMoved(cdf, Ops::CurAttrAdr(*cdf), zChain ? 1 : 0, at, newOffset, stampBefore);
    return merged;
  }

  // Creates or rewrites the current entry of a kind with a new value.
  static CDFstatus StoreEntry(OpenCDF *cdf, ADR *adr, bool zKind, const EntryValue &v) {
    if (EntryAedr(cdf, zKind) == -1) return CreateEntry(cdf, adr, zKind, v);
    return RewriteEntry(cdf, zKind, v);
  }

  static CDFstatus ReadWholeAdr(OpenCDF *cdf, ADR *adr) {
    const CDFstatus s = Ops::ReadADR(cdf->workFile, Ops::CurAttrAdr(*cdf), SEL_WHOLE_RECORD, adr, SEL_END);
    return s == CDF_OK ? s : Abort(cdf, s);
  }

  // Write access, then the current ADR read again: the first write access of an old
  // file corrects ADRs (scope, last link), and a new entry writes the ADR back whole.
  static CDFstatus GainWriteAccessAndReadAdr(OpenCDF *cdf, ADR *adr) {
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    return ReadWholeAdr(cdf, adr);
  }

  // IT_ATTR_SCOPE. A variable-scope attribute that has zEntries cannot become global: a global
  // attribute holds gEntries only.
  static CDFstatus PutScope(OpenCDF *cdf, long value) {
    const long word = ArgWord<Ops>(value);
    const auto scope = static_cast<std::int32_t>(word);
    if (word != scope || !ValidAttrScope(scope)) return BAD_SCOPE;
    if (IsGlobal(scope)) {
      std::int32_t zEntries = 0;
      const CDFstatus s = Ops::ReadADR(cdf->workFile, Ops::CurAttrAdr(*cdf), SEL_ADR_NUM_Z_ENTRIES, &zEntries, SEL_END);
      if (s != CDF_OK) return Abort(cdf, s);
      if (zEntries > 0) return CANNOT_CHANGE;
    }
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    std::int32_t stored = scope;
    CDFstatus s = Ops::WriteADR(cdf->workFile, Ops::CurAttrAdr(*cdf), SEL_ADR_SCOPE, &stored, SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    if ((s = vars::SetCurEntryOf<Gen>(cdf, false, false, cdf->curGrEntryNum)) != CDF_OK) return Abort(cdf, s);
    if ((s = vars::SetCurEntryOf<Gen>(cdf, true, false, cdf->curZEntryNum)) != CDF_OK) return Abort(cdf, s);
    return CDF_OK;
  }

  // IT_ATTR_NAME.
  static CDFstatus PutName(OpenCDF *cdf, const char *given) {
    CDFstatus merged = CDF_OK;
    if (given == nullptr) return BAD_ATTR_NAME;
    char name[Gen::kNameLength + 1];
    if (std::strlen(given) > static_cast<std::size_t>(Gen::kNameLength)) sX(ATTR_NAME_TRUNC, &merged);
    strcpyX(name, given, Gen::kNameLength);
    if (!ValidAttrName(name)) return BAD_ATTR_NAME;
    std::int64_t found = 0;
    CDFstatus s = CDF_OK;
    {
      CachePositionGuard keep(cdf);
      s = vars::FindAttrByNameOf<Gen>(cdf, name, &found);
    }
    if (s == CDF_OK && found != Ops::CurAttrAdr(*cdf)) return ATTR_EXISTS;
    if (s != CDF_OK && s != NO_SUCH_ATTR) return Abort(cdf, s);
    if ((s = GainWriteAccess(cdf)) != CDF_OK) return s;
    NulPad(name, Gen::kNameLength);
    if ((s = Ops::WriteADR(cdf->workFile, Ops::CurAttrAdr(*cdf), SEL_ADR_NAME, name, SEL_END)) != CDF_OK)
      return Abort(cdf, s);
    InvalidateNameIndex(cdf);
    return merged;
  }

  // IT_GENTRY_DATA_SPEC, IT_RENTRY_DATA_SPEC, IT_ZENTRY_DATA_SPEC.
  static CDFstatus PutDataSpec(OpenCDF *cdf, std::int32_t kind, long typeWord, long countWord) {
    const bool zKind = kind == kZEntry;
    if (EntryNumber(cdf, zKind) == -1) return NO_ENTRY_SELECTED;
    const auto dataType = static_cast<std::int32_t>(typeWord);
    if (!GoodDataType(dataType)) return BAD_DATA_TYPE;
    const long count = ArgWord<Ops>(countWord);
    if (count != kKeepCount && (count < 1 || count > INT32_MAX)) return BAD_NUM_ELEMS;
    if (CDFstatus s = CheckKind(cdf, kind); s != CDF_OK) return s;
    const std::int64_t at = EntryAedr(cdf, zKind);
    if (at == -1) return NO_SUCH_ENTRY;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    std::int32_t storedType = 0, storedCount = 0;
    CDFstatus s = Ops::ReadAEDR(cdf->workFile, at, SEL_AEDR_DATA_TYPE, &storedType, SEL_AEDR_NUM_ELEMS, &storedCount,
                                SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    if (!EquivDataTypes(dataType, storedType)) return CANNOT_CHANGE;
    if (count != kKeepCount && count != storedCount) return CANNOT_CHANGE;
    std::int32_t newType = dataType;
    if ((s = Ops::WriteAEDR(cdf, cdf->workFile, at, SEL_AEDR_DATA_TYPE, &newType, SEL_END)) != CDF_OK)
      return Abort(cdf, s);
    return CDF_OK;
  }

  // IT_GENTRY_DATA, IT_RENTRY_DATA, IT_ZENTRY_DATA.
  static CDFstatus PutData(OpenCDF *cdf, std::int32_t kind, long typeWord, long count, const void *value) {
    const bool zKind = kind == kZEntry;
    if (EntryNumber(cdf, zKind) == -1) return NO_ENTRY_SELECTED;
    const auto dataType = static_cast<std::int32_t>(typeWord);
    if (!GoodDataType(dataType)) return BAD_DATA_TYPE;
    if (count < 1) {
      // An empty string is stored as one NUL character.
      if (!IsCharType(dataType) || (value != nullptr && *static_cast<const char *>(value) != '\0'))
        return BAD_NUM_ELEMS;
      count = 1;
    }
    const std::int64_t maxElems = (INT32_MAX - kAedrFixedBytes) / CDFelemSize(dataType);
    if (count > maxElems) return BAD_NUM_ELEMS;
    static const char kNul = '\0';
    if (value == nullptr && IsCharType(dataType) && count == 1) value = &kNul;
    if (value == nullptr) return BAD_ARGUMENT;
    ADR adr{};
    if (CDFstatus s = ReadWholeAdr(cdf, &adr); s != CDF_OK) return s;
    if (CDFstatus s = CheckKind(cdf, kind); s != CDF_OK) return s;
    if (CDFstatus s = GainWriteAccessAndReadAdr(cdf, &adr); s != CDF_OK) return s;
    CDFstatus merged = CDF_OK;
    if (dataType == CDF_TIME_TT2000 && !Ops::TT2000Header(cdf, &merged)) return merged;
    EntryValue v{dataType, static_cast<std::int32_t>(count), 0, value};
    // A gEntry stores no string count; a character r/zEntry counts its strings.
    if (kind != kGEntry && IsCharType(dataType))
      v.numStrings = static_cast<std::int32_t>(
          FindNumberOfItems(static_cast<const char *>(value), v.numElems, kMultiStringSeparator));
    if (CDFstatus s = StoreEntry(cdf, &adr, zKind, v); !sX(s, &merged)) return merged;
    return merged;
  }

  // IT_GRENTRY_STRINGS and IT_ZENTRY_STRINGS. The entry kind is checked as for the other
  // entry items: a global attribute takes gEntries only, a variable-scope one rEntries (not
  // in zMode 1, 2) and zEntries. The joined text is allocated with a check and released on
  // every path.
  static CDFstatus PutStrings(OpenCDF *cdf, bool zItem, long n, const char *const *strings) {
    if (EntryNumber(cdf, zItem) == -1) return NO_ENTRY_SELECTED;
    if (n < 1 || strings == nullptr) return BAD_NUM_STRINGS;
    std::int64_t total = 0;
    for (long i = 0; i < n; ++i) {
      total += strings[i] != nullptr ? static_cast<std::int64_t>(std::strlen(strings[i])) : 0;
      if (i + 1 < n) total += static_cast<std::int64_t>(kSeparatorChars);
      if (total > INT32_MAX - kAedrFixedBytes) return BAD_NUM_ELEMS;
    }
    std::vector<char> joined;
    try {
      // One NUL element stands for a list of one empty string.
      joined.reserve(static_cast<std::size_t>(total > 0 ? total : 1));
    } catch (...) {
      return BAD_MALLOC;
    }
    for (long i = 0; i < n; ++i) {
      if (strings[i] != nullptr) joined.insert(joined.end(), strings[i], strings[i] + std::strlen(strings[i]));
      if (i + 1 < n) joined.insert(joined.end(), kMultiStringSeparator, kMultiStringSeparator + kSeparatorChars);
    }
    if (joined.empty()) joined.push_back('\0');
    ADR adr{};
    if (CDFstatus s = ReadWholeAdr(cdf, &adr); s != CDF_OK) return s;
    const std::int32_t kind = zItem ? kZEntry : IsGlobal(adr.scope) ? kGEntry : kREntry;
    if (CDFstatus s = CheckKind(cdf, kind); s != CDF_OK) return s;
    if (CDFstatus s = GainWriteAccessAndReadAdr(cdf, &adr); s != CDF_OK) return s;
    const EntryValue v{CDF_CHAR, static_cast<std::int32_t>(joined.size()), static_cast<std::int32_t>(n),
                       joined.data()};
    return StoreEntry(cdf, &adr, zItem, v);
  }

  static std::int32_t KindOf(long item) {
    switch (item) {
      case IT_GENTRY_DATA_SPEC:
      case IT_GENTRY_DATA:
        return kGEntry;
      case IT_RENTRY_DATA_SPEC:
      case IT_RENTRY_DATA:
        return kREntry;
      default:
        return kZEntry;
    }
  }

  static CDFstatus Item(OpenCDF *cdf, long item, const long *w) {
    if (Ops::CurAttrAdr(*cdf) == -1) return NO_ATTR_SELECTED;
    switch (item) {
      case IT_ATTR_SCOPE:
        return PutScope(cdf, w[0]);
      case IT_ATTR_NAME:
        return PutName(cdf, get::Out<const char>(w[0]));
      case IT_GENTRY_DATA_SPEC:
      case IT_RENTRY_DATA_SPEC:
      case IT_ZENTRY_DATA_SPEC:
        return PutDataSpec(cdf, KindOf(item), w[0], w[1]);
      case IT_GENTRY_DATA:
      case IT_RENTRY_DATA:
      case IT_ZENTRY_DATA:
        return PutData(cdf, KindOf(item), w[0], w[1], get::Out<const void>(w[2]));
      case IT_GRENTRY_STRINGS:
      case IT_ZENTRY_STRINGS:
        return PutStrings(cdf, item == IT_ZENTRY_STRINGS, w[0], get::Out<const char *const>(w[1]));
      default:
        return CDF_INTERNAL_ERROR;
    }
  }
};

}  // namespace cdf::put
