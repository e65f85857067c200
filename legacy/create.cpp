// FN_CREATE of the legacy generation: a new legacy file (prefix, a 304-byte CDR and a
// GDR of 60 + 4n bytes), made current in backward-compatibility mode, and attributes
// (116-byte ADRs appended at the chain's tail). rVariables and zVariables (VDRs of
// 128 + 4n or 132 + 8n bytes and a pad of the older default) are the shared create of
// engine/ops/create_var_impl.h over the legacy description (legacy/put_ops.h).
#include "legacy/create.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/create_var_impl.h"
#include "engine/ops/create_frame.h"
#include "engine/ops/lifecycle.h"
#include "engine/ops/lifecycle_pending.h"
#include "engine/records/generation.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/vars/open_cdf.h"
#include "legacy/lifecycle.h"
#include "legacy/put_ops.h"
#include "legacy/free_space.h"
#include "legacy/records.h"
#include "legacy/vars.h"
#include "legacy/write_access.h"

namespace cdf {
namespace {

using Pos = rec::Positions<rec::Gen32>;

constexpr std::size_t kPathMax = CDF_PATHNAME_LEN;
// The header records of a new legacy file.
constexpr std::int32_t kCdrOffset32 = 8;
constexpr std::int32_t kCdrBytes = Pos::kCdrText + CDF_COPYRIGHT_LEN;  // 304
constexpr std::int32_t kGdrOffset32 = kCdrOffset32 + kCdrBytes;        // 312
constexpr std::int32_t kGdrFixedBytes = Pos::kGdrDimSizes;              // 60
constexpr std::int32_t kDimWordBytes = 4;
static_assert(kCdrBytes == 304 && kGdrOffset32 == 312 && kGdrFixedBytes == 60);
constexpr std::int32_t kAdrBytes = Pos::kAdrName + V2_NAME_LENGTH;  // 116
static_assert(kAdrBytes == 116);
constexpr std::int32_t kCdrType = 1, kGdrType = 2, kAdrType = 4;
// Row majority (bit 0) and single-file (bit 1).
constexpr std::int32_t kNewCdrFlags = 0x3;

CDFstatus CreateCdf(ArgCursor *cursor, CurrentState *cur) {
  const char *given = cursor->Pointer<const char>();
  const long numDims = cursor->Word();
  const long *dimSizes = cursor->Pointer<const long>();
  auto **outId = cursor->Pointer<CDFid>();
  if (outId == nullptr || given == nullptr) return BAD_ARGUMENT;
  *outId = nullptr;
  if (static_cast<unsigned long>(numDims) > static_cast<unsigned long>(CDF_MAX_DIMS)) return BAD_NUM_DIMS;
  if (numDims > 0 && dimSizes == nullptr) return BAD_ARGUMENT;
  for (long d = 0; d < numDims; ++d)
    if (dimSizes[d] < 1 || dimSizes[d] > INT32_MAX) return BAD_DIM_SIZE;
  CDFstatus status = CDF_OK;
  char name[kPathMax + 1], expanded[kPathMax + 1];
  std::string file;
  if (CDFstatus s = NewFileNames(given, true, name, expanded, &file, &status); s != CDF_OK) return s;
  // Created exclusively: a file that exists, or appears meanwhile, is left untouched.
  errno = 0;
  PagedFile *stream = V_open(file.c_str(), "w+x");
  if (stream == nullptr) return errno == EEXIST ? CDF_EXISTS : CDF_CREATE_ERROR;

  OpenCDF *cdf = NewCreatedCdf(stream, true, name, expanded, numDims, dimSizes);
  if (cdf == nullptr) return BAD_MALLOC;
  cdf->cdrOffset32 = kCdrOffset32;
  cdf->gdrOffset32 = -1;

  // Prefix, CDR and GDR; a failure deletes the file just created, and only it.
  CDFstatus step = CDF_OK;
  std::int32_t prefix[2] = {static_cast<std::int32_t>(kMagicLegacy), static_cast<std::int32_t>(kMagicUncompressed)};
  if (V_setcache(stream, kSingleFileCachePages) != 0) step = BAD_CACHE_SIZE;
  else if (V_seek(stream, 0, 0) != 0 || !Write32s(stream, prefix, 2)) step = CDF_WRITE_ERROR;
  if (step == CDF_OK) {
    CDRrecord32 cdr{};
    cdr.recordSize = kCdrBytes;
    cdr.recordType = kCdrType;
    cdr.gdrOffset = kGdrOffset32;
    cdr.version = kLegacyStampVersion;
    cdr.release = kLegacyStampRelease;
    cdr.increment = kLegacyStampIncrement;
    cdr.encoding = cdf->encoding;
    cdr.flags = kNewCdrFlags;
    cdr.reserved3 = cdr.reserved4 = -1;
    char notice[CDF_COPYRIGHT_LEN + 1] = {0};
    CDFcopyRight(notice);
    step = WriteCDR(stream, kCdrOffset32, SEL_WHOLE_RECORD, &cdr, notice, SEL_END);
  }
  if (step == CDF_OK) {
    GDRrecord32 gdr{};
    gdr.recordSize = kGdrFixedBytes + kDimWordBytes * static_cast<std::int32_t>(numDims);
    gdr.recordType = kGdrType;
    gdr.eof = kGdrOffset32 + gdr.recordSize;
    gdr.rMaxRec = -1;
    gdr.rNumDims = static_cast<std::int32_t>(numDims);
    gdr.reserved2 = gdr.reserved3 = -1;
    for (long d = 0; d < numDims; ++d) gdr.rDimSizes[d] = static_cast<std::int32_t>(dimSizes[d]);
    step = WriteGDR(stream, kGdrOffset32, SEL_WHOLE_RECORD, &gdr, SEL_END);
  }
  if (step != CDF_OK) {
    AbortLegacy(cdf, 0, 1);
    KillAbortedCDF(cdf, nullptr);
    return step;
  }
  cdf->gdrOffset32 = kGdrOffset32;
  cdf->gdrEof32 = kGdrOffset32 + kGdrFixedBytes + kDimWordBytes * static_cast<std::int32_t>(numDims);
  cur->cdf = cdf;
  *outId = cdf;
  if (cdf->checksumMethod != CHECKSUM_NONE) {
    step = CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END);
    if (!sX(step, &status)) return status;
  }
  return status;
}

// Takes the CDF down after a failed step and hands the failure back.
CDFstatus Abort(OpenCDF *cdf, CDFstatus failure) {
  AbortLegacy(cdf, 1, 0);
  return failure;
}

CDFstatus CreateAttr(ArgCursor *cursor, CurrentState *cur) {
  const char *givenName = cursor->Pointer<const char>();
  const long scope = cursor->Word();
  long *outNum = cursor->Pointer<long>();
  if (CDFstatus s = create::UsableCurrent(cur); s != CDF_OK) return s;
  OpenCDF *cdf = cur->cdf;
  // The scope counts by its low 32 bits.
  const auto scope32 = static_cast<std::int32_t>(scope);
  if (!ValidAttrScope(scope32)) return BAD_SCOPE;
  if (outNum == nullptr || givenName == nullptr) return BAD_ARGUMENT;
  CDFstatus status = CDF_OK;
  char name[V2_NAME_LENGTH + 1];
  if (std::strlen(givenName) > V2_NAME_LENGTH) sX(ATTR_NAME_TRUNC, &status);
  strcpyX(name, givenName, V2_NAME_LENGTH);
  if (!ValidAttrName(name)) return BAD_ATTR_NAME;
  std::int32_t found = 0;
  CDFstatus step = FindAttrByName(cdf, name, &found);
  if (step == CDF_OK) return ATTR_EXISTS;
  if (step != NO_SUCH_ATTR) return Abort(cdf, step);
  if (!WriteAccess(cdf, 0, &status)) return status;
  std::int32_t n = 0, head = 0;
  step = ReadGDR(cdf->workFile, cdf->gdrOffset32, SEL_GDR_NUM_ATTRS, &n, SEL_GDR_ADR_HEAD, &head, SEL_END);
  if (step != CDF_OK) return step;  // nothing written yet: returned without taking the CDF down
  ADRrecord32 adr{};
  adr.recordSize = kAdrBytes;
  adr.recordType = kAdrType;
  adr.scope = scope32;
  adr.num = n;
  adr.maxGrEntry = -1;
  adr.maxZEntry = -1;
  adr.reserved2 = -1;
  std::memcpy(adr.name, name, std::strlen(name));
  std::int32_t offset = 0;
  step = AllocateIR(cdf, kAdrBytes, &offset);
  if (step == CDF_OK) step = WriteADR(cdf->workFile, offset, SEL_WHOLE_RECORD, &adr, SEL_END);
  if (step == CDF_OK) {
    if (n == 0) {
      head = offset;
    } else {
      std::int32_t last = 0;
      step = FindLastAttr(cdf, &last);
      if (step == CDF_OK && last <= 0) step = CORRUPTED_V2_CDF;
      std::int32_t next = offset;
      if (step == CDF_OK) step = WriteADR(cdf->workFile, last, SEL_ADR_NEXT_ADR, &next, SEL_END);
    }
  }
  std::int32_t newCount = n + 1;
  if (step == CDF_OK)
    step = WriteGDR(cdf->workFile, cdf->gdrOffset32, SEL_GDR_NUM_ATTRS, &newCount, SEL_GDR_ADR_HEAD, &head, SEL_END);
  if (step != CDF_OK) return Abort(cdf, step);
  InvalidateNameIndex(cdf);
  cdf->curAttrAdr32 = offset;
  cdf->curGrEntryAedr32 = cdf->curZEntryAedr32 = -1;
  *outNum = n;
  return status;
}

}  // namespace

CDFstatus CDFcre(ArgCursor *cursor, CurrentState *cur) {
  switch (cursor->item) {
    case IT_CDF: return CreateCdf(cursor, cur);
    case IT_RVAR: return create::VarCreate<LegacyPutOps>::Item(cursor, cur, 0);
    case IT_ZVAR: return create::VarCreate<LegacyPutOps>::Item(cursor, cur, 1);
    case IT_ATTR: return CreateAttr(cursor, cur);
    default: return ForeignItem(cursor);
  }
}

}  // namespace cdf
