// The put handler written once for both file generations over the generation's
// description (Generation<G>: engine/vars/var_generation.h, legacy/generation.h): its frame (every argument read first,
// then the current-CDF checks), the dispatch between its two halves, and the items on
// the file as a whole (encoding, majority, format, checksum, leap-second date,
// whole-file compression). The variable, value and entry items are those of
// put_var_defs_impl.h, put_values_impl.h and put_entry_impl.h.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/status.h"
#include "core/types.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/open/container_ops.h"
#include "engine/ops/get/get_internal.h"
#include "engine/ops/put/put_entry_impl.h"
#include "engine/ops/put/put_frame.h"
#include "engine/ops/put/put_values_impl.h"
#include "engine/ops/put/put_var_defs_impl.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/var_setup.h"
#include "engine/vars/lookups.h"
#include "engine/vars/var_generation.h"

namespace cdf::put {

// Most argument words a put item takes.
constexpr int kMaxItemWords = 3;

// Items the first half of the put handler hands to the second.
inline bool ServedBySecondHalf(long item) {
  switch (item) {
    case IT_CDF_ENCODING: case IT_CDF_MAJORITY: case IT_CDF_FORMAT: case IT_ATTR_SCOPE: case IT_ATTR_NAME:
    case IT_GENTRY_DATA_SPEC: case IT_GENTRY_DATA: case IT_RENTRY_DATA_SPEC: case IT_RENTRY_DATA:
    case IT_ZENTRY_DATA_SPEC: case IT_ZENTRY_DATA: case IT_CDF_COMPRESSION: case IT_ZVAR_COMPRESSION:
    case IT_ZVAR_SPARSE_RECORDS: case IT_ZVAR_SPARSE_ARRAYS: case IT_RVAR_COMPRESSION: case IT_RVAR_SPARSE_RECORDS:
    case IT_RVAR_SPARSE_ARRAYS: case IT_CDF_CHECKSUM: case IT_CDF_LEAPSEC_DATE: case IT_GRENTRY_STRINGS:
    case IT_ZENTRY_STRINGS:
      return true;
    default:
      return false;
  }
}

template <class Ops>
struct Handler : Frame<Ops> {
  using Gen = typename Ops::Gen;
  using Defs = VarDefItems<Ops>;
  using Values = ValueWrites<Ops>;
  using Entries = EntryItems<Ops>;

  // The version.release from which a file may carry a checksum (2.6).
  static constexpr std::int32_t kChecksumFrom = 206;
  // Largest checksum method (0 none, 1 MD5, 2 other).
  static constexpr unsigned long kMaxChecksumMethod = 2;

  using Frame<Ops>::Abort;
  using Frame<Ops>::GainWriteAccess;

  // Reads the item's argument words and applies the prologue.
  static CDFstatus Prologue(ArgCursor *cursor, CurrentState *cur, long *w) {
    const int words = ItemArgWords(FN_PUT, cursor->item);
    for (int i = 0; i < words && i < kMaxItemWords; ++i) w[i] = cursor->Word();
    if (cur->cdf == nullptr) return NO_CDF_SELECTED;
    if (cur->cdf->magic == OPENCDF_MAGIC_ABORTED) return NO_MORE_ACCESS;
    return CDF_OK;
  }

  // Sets or clears bits of the CDR flags.
  static CDFstatus UpdateCdrFlags(OpenCDF *cdf, std::int32_t set, std::int32_t clear) {
    std::int32_t flags = 0;
    CDFstatus s = Ops::ReadCDR(cdf->workFile, Ops::CdrOffset(*cdf), SEL_CDR_FLAGS, &flags, SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    flags = (flags & ~clear) | set;
    if ((s = Ops::WriteCDR(cdf->workFile, Ops::CdrOffset(*cdf), SEL_CDR_FLAGS, &flags, SEL_END)) != CDF_OK)
      return Abort(cdf, s);
    return CDF_OK;
  }

  // Whether an emptiness test refuses a change: its failure, or CANNOT_CHANGE.
  template <class Verify>
  static CDFstatus RequireNone(OpenCDF *cdf, Verify verify) {
    int none = 1;
    if (CDFstatus s = verify(cdf, &none); s != CDF_OK) return s;
    return none ? CDF_OK : CANNOT_CHANGE;
  }

  // IT_CDF_LEAPSEC_DATE: the GDR's leap-second date (0, or a date the table knows). A
  // generation without the date never comes here: the handler hands the item back unread.
  static CDFstatus PutLeapSecondDate(OpenCDF *cdf, long value) {
    if constexpr (!Ops::kHasLeapSecondDate) {
      (void)cdf, (void)value;
      return BAD_FNC_OR_ITEM;
    } else {
      auto date = static_cast<std::int32_t>(value);
      if (date != 0 && !ValidateLeapSecondLastUpdated(date)) return BADDATE_LEAPSECOND_UPDATED;
      CDFstatus status = CDF_OK;
      if (!Ops::WriteAccess(cdf, 0, &status)) return status == CDF_OK ? NO_WRITE_ACCESS : status;
      if (CDFstatus s = Ops::WriteGDR(cdf->workFile, Ops::GdrOffset(*cdf), SEL_GDR_LEAPSECOND_LAST_UPDATED, &date,
                                      SEL_END);
          s != CDF_OK)
        return Ops::AbortAfter(cdf, s);
      return CDF_OK;
    }
  }

  static CDFstatus PutEncoding(OpenCDF *cdf, long word) {
    const long value = ArgWord<Ops>(word);
    EncodingCode encoding = 0;
    if (!ValidEncoding(static_cast<EncodingCode>(value), &encoding) || value != static_cast<EncodingCode>(value))
      return BAD_ENCODING;
    if (CDFstatus s = RequireNone(cdf, &vars::VerifyNoRecordsWrittenOf<Gen>); s != CDF_OK) return s;
    if (CDFstatus s = RequireNone(cdf, &vars::VerifyNoPadsSpecifiedOf<Gen>); s != CDF_OK) return s;
    if (CDFstatus s = RequireNone(cdf, &vars::VerifyNoEntriesWrittenOf<Gen>); s != CDF_OK) return s;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    cdf->encoding = encoding;
    CDFstatus s = Ops::WriteCDR(cdf->workFile, Ops::CdrOffset(*cdf), SEL_CDR_ENCODING, &encoding, SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    if ((s = vars::UpdateConversionsOf<Gen>(cdf)) != CDF_OK) return Abort(cdf, s);
    return CDF_OK;
  }

  static CDFstatus PutMajority(OpenCDF *cdf, long value) {
    if (value != ROW_MAJOR && value != COL_MAJOR) return BAD_MAJORITY;
    if (CDFstatus s = RequireNone(cdf, &vars::VerifyNoRecordsWrittenOf<Gen>); s != CDF_OK) return s;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    cdf->rowMajor = value == ROW_MAJOR;
    if (CDFstatus s = cdf->rowMajor ? UpdateCdrFlags(cdf, CDR_FLAG_ROW_MAJOR, 0)
                                    : UpdateCdrFlags(cdf, 0, CDR_FLAG_ROW_MAJOR);
        s != CDF_OK)
      return s;
    for (Var **table : {cdf->rVarTable, cdf->zVarTable}) {
      const std::int32_t count = table == cdf->rVarTable ? std::min(cdf->rVarCount, cdf->rVarSlots)
                                                         : std::min(cdf->zVarCount, cdf->zVarSlots);
      for (std::int32_t i = 0; table != nullptr && i < count; ++i)
        if (table[i] != nullptr) CalcNumDimValues(cdf, table[i]);
    }
    return CDF_OK;
  }

  static CDFstatus PutFormat(OpenCDF *cdf, long value) {
    if (value != SINGLE_FILE && value != MULTI_FILE) return BAD_FORMAT;
    if (cdf->rVarCount > 0 || cdf->zVarCount > 0 || cdf->uncompressedCopy != nullptr) return CANNOT_CHANGE;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    if (value == MULTI_FILE && cdf->checksumMethod != CHECKSUM_NONE) return CANNOT_CHANGE;
    cdf->singleFile = value == SINGLE_FILE;
    if (CDFstatus s = cdf->singleFile ? UpdateCdrFlags(cdf, CDR_FLAG_SINGLE_FILE, 0)
                                      : UpdateCdrFlags(cdf, 0, CDR_FLAG_SINGLE_FILE);
        s != CDF_OK)
      return s;
    cdf->workFileCache = cdf->singleFile ? kSingleFileCachePages : kMultiFileCachePages;
    if (Ops::SetCache(cdf->workFile, cdf->workFileCache) != 0) return Abort(cdf, BAD_CACHE_SIZE);
    return CDF_OK;
  }

  static CDFstatus PutChecksum(OpenCDF *cdf, long method) {
    if (!cdf->singleFile) return CANNOT_CHANGE;
    if (static_cast<unsigned long>(method) > kMaxChecksumMethod) return BAD_CHECKSUM;
    std::int32_t version = 0, release = 0;
    CDFstatus s = Ops::ReadCDR(cdf->workFile, Ops::CdrOffset(*cdf), SEL_CDR_VERSION, &version, SEL_CDR_RELEASE,
                               &release, SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    if (std::int64_t{version} * 100 + release < kChecksumFrom) return CHECKSUM_NOT_ALLOWED;
    if ((s = GainWriteAccess(cdf)) != CDF_OK) return s;
    // The flags are changed as the file holds them after write access, which may have
    // corrected the file.
    constexpr std::int32_t kAllBits = CDR_FLAG_CHECKSUM | CDR_FLAG_CHECKSUM_MD5 | CDR_FLAG_CHECKSUM_OTHER;
    const std::int32_t set = method == MD5_CHECKSUM    ? CDR_FLAG_CHECKSUM | CDR_FLAG_CHECKSUM_MD5
                             : method != CHECKSUM_NONE ? CDR_FLAG_CHECKSUM | CDR_FLAG_CHECKSUM_OTHER
                                                       : 0;
    if ((s = UpdateCdrFlags(cdf, set, kAllBits & ~set)) != CDF_OK) return s;
    cdf->checksumMethod = method;
    return CDF_OK;
  }

  // Whole-file compression: switched on, changed or off (container_ops.h, one routine
  // for both generations); a failure of the switch leaves the file as it was and takes
  // the CDF down.
  static CDFstatus PutCompression(OpenCDF *cdf, long type, const long *parms) {
    if (CDFstatus s = ValidateCompression(type, parms); s != CDF_OK) return s;
    if (!cdf->singleFile) return type == 0 ? CDF_OK : CANNOT_COMPRESS;
    if (type == 0 && cdf->uncompressedCopy == nullptr) return CDF_OK;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    if (CDFstatus s = SwitchFileCompression(cdf, type, parms); s != CDF_OK) return Abort(cdf, s);
    return CDF_OK;
  }

  // The second half: the file items, variable compression and sparseness, attributes
  // and entries; the item's arguments still unread.
  static CDFstatus Put2(ArgCursor *cursor, CurrentState *cur) {
    // A generation without a leap-second date hands its item back unread, so the
    // dispatcher ends the call with BAD_FNC_OR_ITEM and the file stays as it is.
    if (!Ops::kHasLeapSecondDate && cursor->item == IT_CDF_LEAPSEC_DATE) return ForeignItem(cursor);
    long w[kMaxItemWords] = {0};
    if (CDFstatus s = Prologue(cursor, cur, w); s != CDF_OK) return s;
    OpenCDF *cdf = cur->cdf;
    switch (cursor->item) {
      case IT_CDF_ENCODING:
        return PutEncoding(cdf, w[0]);
      case IT_CDF_MAJORITY:
        return PutMajority(cdf, w[0]);
      case IT_CDF_FORMAT:
        return PutFormat(cdf, w[0]);
      case IT_CDF_CHECKSUM:
        return PutChecksum(cdf, w[0]);
      case IT_CDF_LEAPSEC_DATE:
        return PutLeapSecondDate(cdf, w[0]);
      case IT_CDF_COMPRESSION:
        return PutCompression(cdf, w[0], get::Out<const long>(w[1]));
      default:
        if (Defs::ServesStorage(cursor->item)) return Defs::Item(cdf, cursor->item, w);
        return Entries::Item(cdf, cursor->item, w);
    }
  }

  // The first half: the variable definition, record and value items; everything the
  // second half serves goes there with its arguments unread.
  static CDFstatus Put1(ArgCursor *cursor, CurrentState *cur) {
    // Handed over through the generation's entry point of the second half.
    if (ServedBySecondHalf(cursor->item)) return Ops::SecondHalf(cursor, cur);
    if (ItemArgWords(FN_PUT, cursor->item) < 0) return ForeignItem(cursor);
    long w[kMaxItemWords] = {0};
    if (CDFstatus s = Prologue(cursor, cur, w); s != CDF_OK) return s;
    if (Values::Serves(cursor->item)) return Values::Item(cur->cdf, cursor->item, w);
    if (Defs::ServesDefinition(cursor->item)) return Defs::Item(cur->cdf, cursor->item, w);
    return UNSUPPORTED_OPERATION;
  }
};

}  // namespace cdf::put
