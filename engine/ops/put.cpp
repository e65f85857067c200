// The current-generation FN_PUT handler: its two halves, the frame of every item, and
// the items on the file.
#include <algorithm>

#include "core/status.h"
#include "core/types.h"
#include "engine/ops/cdflib.h"
#include "engine/ops/container_ops.h"
#include "engine/ops/hyper_items.h"
#include "engine/ops/ops_pending.h"
#include "engine/ops/put_internal.h"
#include "engine/ops/put_var_defs.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"

namespace cdf {
namespace put {
namespace {

// The version.release from which a file may carry a checksum (2.6).
constexpr std::int32_t kChecksumFrom = 206;
// Largest checksum method (0 none, 1 MD5, 2 other).
constexpr unsigned long kMaxChecksumMethod = 2;

// Items CDFput1_64 hands to CDFput2_64.
bool ServedBySecondHalf(long item) {
  // The list has to agree with the switch in CDFput2_64. Attribute and entry items have no case of
  // their own there and reach AttributeItem through its default. An item missing here stays in
  // CDFput1_64 and, if no test there claims it, ends as UNSUPPORTED_OPERATION.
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

// Reads the item's argument words and applies the prologue.
CDFstatus Prologue(ArgCursor *cursor, CurrentState *cur, long *w) {
  const int words = ItemArgWords(FN_PUT, cursor->item);
  // The words are taken before the CDF is checked, so the cursor has moved past the arguments even
  // when the item fails with NO_CDF_SELECTED or NO_MORE_ACCESS. The second bound keeps writes
  // inside the caller's array of kMaxPutWords.
  for (int i = 0; i < words && i < kMaxPutWords; ++i) w[i] = cursor->Word();
  if (cur->cdf == nullptr) return NO_CDF_SELECTED;
  if (cur->cdf->magic == OPENCDF_MAGIC_ABORTED) return NO_MORE_ACCESS;
  return CDF_OK;
}

// Sets or clears bits of the CDR flags.
CDFstatus UpdateCdrFlags(OpenCDF *cdf, std::int32_t set, std::int32_t clear) {
  std::int32_t flags = 0;
  CDFstatus s = ReadCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_FLAGS, &flags, SEL_END);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  // Read, modify, write: bits named in neither mask keep their value. Clearing comes first, so a
  // bit in both masks ends up set. With flags 3, clear 1 and set 4 the result is 6.
  flags = (flags & ~clear) | set;
  if ((s = WriteCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_FLAGS, &flags, SEL_END)) != CDF_OK)
    return AbortAfter(cdf, s);
  return CDF_OK;
}

// Whether an emptiness test refuses a change: its failure, or CANNOT_CHANGE.
template <class Verify>
CDFstatus RequireNone(OpenCDF *cdf, Verify verify) {
  int none = 1;
  if (CDFstatus s = verify(cdf, &none); s != CDF_OK) return s;
  return none ? CDF_OK : CANNOT_CHANGE;
}

CDFstatus PutEncoding(OpenCDF *cdf, long value) {
  EncodingCode encoding = 0;
  // The second comparison refuses a long that loses bits when narrowed to EncodingCode, which
  // could otherwise pass as a valid code. From here on the code ValidEncoding delivered is used,
  // not the raw value.
  if (!ValidEncoding(static_cast<EncodingCode>(value), &encoding) || value != static_cast<EncodingCode>(value))
    return BAD_ENCODING;
  // Records, pad values and entries each block the change, and a refusal returns before write
  // access is requested or cdf->encoding is touched.
  if (CDFstatus s = RequireNone(cdf, pending::VerifyNoRecordsWritten64); s != CDF_OK) return s;
  if (CDFstatus s = RequireNone(cdf, pending::VerifyNoPadsSpecified64); s != CDF_OK) return s;
  if (CDFstatus s = RequireNone(cdf, pending::VerifyNoEntriesWritten64); s != CDF_OK) return s;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  // The field is set before UpdateConversions64 runs, since the converters are recomputed for the
  // new encoding. A failure after this point aborts the CDF, so it does not stay in use with old
  // converters.
  cdf->encoding = encoding;
  CDFstatus s = WriteCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_ENCODING, &encoding, SEL_END);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  if ((s = pending::UpdateConversions64(cdf)) != CDF_OK) return AbortAfter(cdf, s);
  return CDF_OK;
}

CDFstatus PutMajority(OpenCDF *cdf, long value) {
  if (value != ROW_MAJOR && value != COL_MAJOR) return BAD_MAJORITY;
  // Only written records block a new majority; pad values and entries do not, unlike for the
  // encoding.
  if (CDFstatus s = RequireNone(cdf, pending::VerifyNoRecordsWritten64); s != CDF_OK) return s;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  cdf->rowMajor = value == ROW_MAJOR;
  if (CDFstatus s = cdf->rowMajor ? UpdateCdrFlags(cdf, CDR_FLAG_ROW_MAJOR, 0) : UpdateCdrFlags(cdf, 0, CDR_FLAG_ROW_MAJOR);
      s != CDF_OK)
    return s;
  for (Var **table : {cdf->rVarTable, cdf->zVarTable}) {
    // The smaller of count and slots keeps the index inside the table: 5 variables with 3 slots
    // visits 0 to 2. Null slots are variables not built yet and have no strides to recompute.
    const std::int32_t count = table == cdf->rVarTable ? std::min(cdf->rVarCount, cdf->rVarSlots)
                                                       : std::min(cdf->zVarCount, cdf->zVarSlots);
    for (std::int32_t i = 0; table != nullptr && i < count; ++i)
      if (table[i] != nullptr) pending::CalcNumDimValues(cdf, table[i]);
  }
  return CDF_OK;
}

CDFstatus PutFormat(OpenCDF *cdf, long value) {
  if (value != SINGLE_FILE && value != MULTI_FILE) return BAD_FORMAT;
  // Any variable of either kind fixes the format, as does an uncompressed copy. The current format
  // is not compared, so even asking for the format already in force is refused here.
  if (cdf->rVarCount > 0 || cdf->zVarCount > 0 || cdf->uncompressedCopy != nullptr) return CANNOT_CHANGE;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  // Counterpart of the single-file test in PutChecksum: together they keep a checksum and the
  // multi-file format from being combined.
  if (value == MULTI_FILE && cdf->checksumMethod != CHECKSUM_NONE) return CANNOT_CHANGE;
  cdf->singleFile = value == SINGLE_FILE;
  if (CDFstatus s = cdf->singleFile ? UpdateCdrFlags(cdf, CDR_FLAG_SINGLE_FILE, 0)
                                    : UpdateCdrFlags(cdf, 0, CDR_FLAG_SINGLE_FILE);
      s != CDF_OK)
    return s;
  // The page cache is sized by format, so it is reset along with the flag; the chosen size is also
  // kept in workFileCache.
  cdf->workFileCache = cdf->singleFile ? kSingleFileCachePages : kMultiFileCachePages;
  if (V_setcache64(cdf->workFile, cdf->workFileCache) != 0) return AbortAfter(cdf, BAD_CACHE_SIZE);
  return CDF_OK;
}

CDFstatus PutChecksum(OpenCDF *cdf, long method) {
  if (!cdf->singleFile) return CANNOT_CHANGE;
  // The unsigned cast lets one comparison cover both ends: -1 becomes a huge value and is refused
  // like 3.
  if (static_cast<unsigned long>(method) > kMaxChecksumMethod) return BAD_CHECKSUM;
  std::int32_t version = 0, release = 0, flags = 0;
  CDFstatus s = ReadCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_VERSION, &version, SEL_CDR_RELEASE, &release,
                          SEL_CDR_FLAGS, &flags, SEL_END);
  if (s != CDF_OK) return AbortAfter(cdf, s);
  // Version 2 release 5 gives 205 and is refused; 2.6 gives 206 and passes.
  if (version * 100 + release < kChecksumFrom) return CHECKSUM_NOT_ALLOWED;
  if ((s = GainWriteAccess(cdf)) != CDF_OK) return s;
  constexpr std::int32_t kAllBits = CDR_FLAG_CHECKSUM | CDR_FLAG_CHECKSUM_MD5 | CDR_FLAG_CHECKSUM_OTHER;
  // All three bits go first, so a change from MD5 to another method leaves no stale method bit,
  // and CHECKSUM_NONE leaves them all clear.
  flags &= ~kAllBits;
  if (method == MD5_CHECKSUM) flags |= CDR_FLAG_CHECKSUM | CDR_FLAG_CHECKSUM_MD5;
  else if (method != CHECKSUM_NONE) flags |= CDR_FLAG_CHECKSUM | CDR_FLAG_CHECKSUM_OTHER;
  if ((s = WriteCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_FLAGS, &flags, SEL_END)) != CDF_OK)
    return AbortAfter(cdf, s);
  cdf->checksumMethod = method;
  return CDF_OK;
}

CDFstatus PutLeapSecondDate(OpenCDF *cdf, long value) {
  auto date = static_cast<std::int32_t>(value);
  // Zero skips the date validation and is stored as given.
  if (date != 0 && !ValidateLeapSecondLastUpdated(date)) return BADDATE_LEAPSECOND_UPDATED;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  if (CDFstatus s = WriteGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_LEAPSECOND_LAST_UPDATED, &date, SEL_END);
      s != CDF_OK)
    return AbortAfter(cdf, s);
  return CDF_OK;
}

// Whole-file compression: switched on, changed or off (container_ops.h); a failure of
// the switch leaves the file as it was and takes the CDF down.
CDFstatus PutCompression(OpenCDF *cdf, long type, const long *parms) {
  if (CDFstatus s = ValidateCompression64(type, parms); s != CDF_OK) return s;
  if (!cdf->singleFile) return type == 0 ? CDF_OK : CANNOT_COMPRESS;
  // Without an uncompressed copy there is no compression to switch off, so the request succeeds
  // without needing write access.
  if (type == 0 && cdf->uncompressedCopy == nullptr) return CDF_OK;
  if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
  if (CDFstatus s = SwitchFileCompression(cdf, type, parms); s != CDF_OK) return AbortAfter(cdf, s);
  return CDF_OK;
}

}  // namespace

CDFstatus GainWriteAccess(OpenCDF *cdf) {
  CDFstatus status = CDF_OK;
  // A refusal that carries no reason becomes NO_WRITE_ACCESS, so callers cannot mistake it for
  // success.
  if (!pending::WriteAccess64(cdf, 0, &status)) return status == CDF_OK ? NO_WRITE_ACCESS : status;
  return CDF_OK;
}

}  // namespace put

CDFstatus CDFput2_64(ArgCursor *cursor, CurrentState *cur) {
  long w[put::kMaxPutWords] = {0};
  if (CDFstatus s = put::Prologue(cursor, cur, w); s != CDF_OK) return s;
  OpenCDF *cdf = cur->cdf;
  switch (cursor->item) {
    case IT_CDF_ENCODING:
      return put::PutEncoding(cdf, w[0]);
    case IT_CDF_MAJORITY:
      return put::PutMajority(cdf, w[0]);
    case IT_CDF_FORMAT:
      return put::PutFormat(cdf, w[0]);
    case IT_CDF_CHECKSUM:
      return put::PutChecksum(cdf, w[0]);
    case IT_CDF_LEAPSEC_DATE:
      return put::PutLeapSecondDate(cdf, w[0]);
    case IT_CDF_COMPRESSION:
      return put::PutCompression(cdf, w[0], put::In<const long>(w[1]));
    case IT_ZVAR_COMPRESSION:
    case IT_ZVAR_SPARSE_RECORDS:
    case IT_ZVAR_SPARSE_ARRAYS:
    case IT_RVAR_COMPRESSION:
    case IT_RVAR_SPARSE_RECORDS:
    case IT_RVAR_SPARSE_ARRAYS:
      return put::VarStorageItem(cdf, cursor->item, w);
    default:
      return put::AttributeItem(cdf, cursor->item, w);
  }
}

CDFstatus CDFput1_64(ArgCursor *cursor, CurrentState *cur) {
  // The handoff precedes any read of arguments because CDFput2_64 runs its own Prologue; reading
  // here first would consume the words twice.
  if (put::ServedBySecondHalf(cursor->item)) return CDFput2_64(cursor, cur);
  // A negative word count marks an item FN_PUT does not own. It is passed on with its arguments
  // unread and without requiring a selected CDF.
  if (ItemArgWords(FN_PUT, cursor->item) < 0) return ForeignItem(cursor);
  long w[put::kMaxPutWords] = {0};
  if (CDFstatus s = put::Prologue(cursor, cur, w); s != CDF_OK) return s;
  if (put::IsValueItem(cursor->item)) return put::ValueItem(cur->cdf, cursor->item, w);
  if (cursor->item == IT_RVAR_HYPERDATA || cursor->item == IT_ZVAR_HYPERDATA)
    return put::HyperDataItem(cur->cdf, cursor->item, w);
  if (put::IsVarDefItem(cursor->item)) return put::VarDefItem(cur->cdf, cursor->item, w);
  return UNSUPPORTED_OPERATION;
}

}  // namespace cdf
