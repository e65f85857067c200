// FN_CREATE of the current generation: a new file with its CDR and GDR, rVariables
// and zVariables (VDRs linked in number order, engine/ops/create_var_impl.h), and
// attributes (ADRs appended at the chain's tail).
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/cdflib.h"
#include "engine/ops/create_var_impl.h"
#include "engine/ops/put_ops64.h"
#include "engine/ops/create_frame.h"
#include "engine/ops/lifecycle.h"
#include "engine/ops/lifecycle_pending.h"
#include "engine/records/generation.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/open_cdf.h"

namespace cdf {
namespace {

using Pos = rec::Positions<rec::Gen64>;

// Creates CDF files and attributes in the current generation; variable creation goes to a shared
// template. CDFcre64 dispatches on the cursor's item, and the chosen handler takes its arguments
// from the cursor in a fixed order. A new file is checked, opened exclusively, given its prefix,
// CDR and GDR, and only then made current. A new attribute needs a usable current CDF, and its
// record is written before anything links to it. Warnings gather in a status that is returned on
// success, while a separate step value carries the first failure of a write sequence.
constexpr std::size_t kPathMax = CDF_PATHNAME_LEN;
// Sizes of the header records of a new file.
constexpr std::int64_t kCdrBytes = Pos::kCdrText + CDF_COPYRIGHT_LEN;  // 312
// The 8-byte prefix comes first, then the CDR of 312 bytes, so the GDR starts at 8 + 312 = 320.
constexpr std::int64_t kGdrOffset = kCdrOffset + kCdrBytes;            // 320
constexpr std::int64_t kGdrFixedBytes = Pos::kGdrDimSizes;              // 84
constexpr std::int64_t kAdrBytes = Pos::kAdrName + CDF_ATTR_NAME_LEN256;  // 324
// A word of the GDR per rDimension.
constexpr std::int64_t kDimWordBytes = 4;
static_assert(kCdrBytes == 312 && kGdrOffset == 320 && kGdrFixedBytes == 84 && kAdrBytes == 324);
// Record types.
constexpr std::int32_t kCdrType = 1, kGdrType = 2, kAdrType = 4;
// CDR flags of a new file: row majority (bit 0) and single-file (bit 1).
constexpr std::int32_t kNewCdrFlags = 0x3;
// Largest dimension size.
constexpr long kMaxCount = INT32_MAX;

// Copies a name of at most max characters (VAR_NAME_TRUNC / ATTR_NAME_TRUNC when cut).
void CopyName(const char *name, char *out, std::size_t max, CDFstatus truncated, CDFstatus *status) {
  if (std::strlen(name) > max) sX(truncated, status);
  strcpyX(out, name, max);
}

// Takes name, dimension count, dimension sizes and result pointer from the cursor, in that order.
// Until the headers are on file, a failure leaves the current CDF unchanged and the caller's
// handle null.
CDFstatus CreateCdf(ArgCursor *cursor, CurrentState *cur) {
  const char *given = cursor->Pointer<const char>();
  const long numDims = cursor->Word();
  const long *dimSizes = cursor->Pointer<const long>();
  auto **outId = cursor->Pointer<CDFid>();
  if (outId == nullptr || given == nullptr) return BAD_ARGUMENT;
  *outId = nullptr;
  // The unsigned comparison also catches negative counts: -1 becomes the largest unsigned long and
  // is rejected.
  if (static_cast<unsigned long>(numDims) > static_cast<unsigned long>(CDF_MAX_DIMS)) return BAD_NUM_DIMS;
  if (numDims > 0 && dimSizes == nullptr) return BAD_ARGUMENT;
  // The upper bound matters because the sizes are later narrowed to 32 bits for both the OpenCDF
  // and the GDR.
  for (long d = 0; d < numDims; ++d)
    if (dimSizes[d] < 1 || dimSizes[d] > kMaxCount) return BAD_DIM_SIZE;

  CDFstatus status = CDF_OK;
  // The file is created exclusively: one that exists, or appears meanwhile, is left
  // untouched.
  char name[kPathMax + 1], expanded[kPathMax + 1];
  std::string file;
  if (CDFstatus s = NewFileNames(given, false, name, expanded, &file, &status); s != CDF_OK) return s;
  // Cleared so that an EEXIST left by an earlier call cannot turn another open failure into
  // CDF_EXISTS.
  errno = 0;
  PagedFile *stream = V_open64(file.c_str(), "w+x");
  if (stream == nullptr) return errno == EEXIST ? CDF_EXISTS : CDF_CREATE_ERROR;

  OpenCDF *cdf = NewCreatedCdf(stream, false, name, expanded, numDims, dimSizes);
  // NewCreatedCdf has already deleted the stream when it returns null, so nothing is left to
  // release here.
  if (cdf == nullptr) return BAD_MALLOC;
  cdf->cdrOffset64 = kCdrOffset;
  // Marks the GDR as not written yet; the real offset is set once both header records are on file.
  cdf->gdrOffset64 = -1;

  // Prefix, CDR and GDR. A failure deletes the file just created, and only it; so does
  // an allocation that throws on the way (the record is not current yet, so nothing
  // above this handler could release it).
  CDFstatus step = CDF_OK;
  try {
    std::int32_t prefix[2] = {static_cast<std::int32_t>(kMagicCurrent), static_cast<std::int32_t>(kMagicUncompressed)};
    if (V_setcache64(stream, kSingleFileCachePages) != 0) step = BAD_CACHE_SIZE;
    else if (V_seek64(stream, 0, 0) != 0 || !Write32s_64(stream, prefix, 2)) step = CDF_WRITE_ERROR;
    if (step == CDF_OK) {
      CDRRecord64 cdr{};
      cdr.recordSize = kCdrBytes;
      cdr.recordType = kCdrType;
      cdr.gdrOffset = kGdrOffset;
      cdr.version = kLibVersion;
      cdr.release = kLibRelease;
      cdr.encoding = cdf->encoding;
      cdr.flags = kNewCdrFlags;
      cdr.increment = kLibIncrement;
      cdr.reserved3 = cdr.reserved4 = -1;
      char notice[CDF_COPYRIGHT_LEN + 1] = {0};
      CDFcopyRight(notice);
      step = WriteCDR64(stream, kCdrOffset, SEL_WHOLE_RECORD, &cdr, notice, SEL_END);
    }
    if (step == CDF_OK) {
      GDRRecord64 gdr{};
      // With two rDimensions the record is 84 + 4 * 2 = 92 bytes, and eof becomes 320 + 92 = 412,
      // the first byte after the GDR.
      gdr.recordSize = kGdrFixedBytes + kDimWordBytes * numDims;
      gdr.recordType = kGdrType;
      gdr.eof = kGdrOffset + gdr.recordSize;
      gdr.rMaxRec = -1;
      gdr.rNumDims = static_cast<std::int32_t>(numDims);
      gdr.leapSecondLastUpdated = LeapTableLastDate();
      gdr.reserved2 = -1;
      for (long d = 0; d < numDims; ++d) gdr.rDimSizes[d] = static_cast<std::int32_t>(dimSizes[d]);
      step = WriteGDR64(stream, kGdrOffset, SEL_WHOLE_RECORD, &gdr, SEL_END);
    }
  } catch (...) {
    step = BAD_MALLOC;
  }
  if (step != CDF_OK) {
    V_delete64(stream, nullptr);
    // Both fields point to the stream just deleted, so they are cleared before the record goes to
    // FreeCDFid.
    cdf->cdfFile = cdf->workFile = nullptr;
    FreeCDFid(cdf, 0);
    return step;
  }
  cdf->gdrOffset64 = kGdrOffset;

  cur->cdf = cdf;
  *outId = cdf;
  CountOpenCDF(cdf);
  // The CDF is already current and handed out here, so a failure is reported through status and
  // the file is not deleted.
  if (cdf->checksumMethod != CHECKSUM_NONE) {
    step = CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END);
    if (!sX(step, &status)) return status;
  }
  return status;
}

// The new attribute's number is the old attribute count. Every check on the arguments and the name
// comes before write access is requested, so a rejected call changes no record.
CDFstatus CreateAttr(ArgCursor *cursor, CurrentState *cur) {
  const char *givenName = cursor->Pointer<const char>();
  const long scope = cursor->Word();
  long *outNum = cursor->Pointer<long>();
  CDFstatus status = create::UsableCurrent(cur);
  if (status != CDF_OK) return status;
  OpenCDF *cdf = cur->cdf;
  // The range is tested before the cast; otherwise a 64-bit word such as 4294967297 would narrow
  // to 1 and could pass as a scope.
  if (scope < INT32_MIN || scope > INT32_MAX || !ValidAttrScope(static_cast<std::int32_t>(scope))) return BAD_SCOPE;
  if (outNum == nullptr || givenName == nullptr) return BAD_ARGUMENT;
  char name[CDF_ATTR_NAME_LEN256 + 1];
  CopyName(givenName, name, CDF_ATTR_NAME_LEN256, ATTR_NAME_TRUNC, &status);
  if (!ValidAttrName(name)) return BAD_ATTR_NAME;
  // The lookup uses the name after cutting, so two overlong names that differ only past the limit
  // count as the same attribute. NO_SUCH_ATTR is the result needed to go on.
  CDFstatus step = FindAttrByName64(cdf, name, nullptr);
  if (step == CDF_OK) return ATTR_EXISTS;
  if (step != NO_SUCH_ATTR) {
    AbortAccess64(cdf, 1, 0);
    return step;
  }
  if (!WriteAccess64(cdf, 0, &status)) return status;

  std::int32_t n = 0;
  std::int64_t head = 0;
  step = ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_NUM_ATTRS, &n, SEL_GDR_ADR_HEAD, &head, SEL_END);
  ADRRecord64 adr{};
  adr.recordSize = kAdrBytes;
  adr.recordType = kAdrType;
  adr.scope = static_cast<std::int32_t>(scope);
  adr.num = n;
  // -1 means no entry yet, since entry numbers start at 0.
  adr.maxGrEntry = -1;
  adr.maxZEntry = -1;
  adr.reserved2 = -1;
  // The whole fixed-length field is copied next, so the bytes after the name must be NULs and not
  // leftover stack contents.
  NulPad(name, CDF_ATTR_NAME_LEN256);
  std::memcpy(adr.name, name, sizeof adr.name);
  std::int64_t offset = 0;
  if (step == CDF_OK) step = AllocateIR64(cdf, kAdrBytes, &offset);
  if (step == CDF_OK) step = WriteADR64(cdf->workFile, offset, SEL_WHOLE_RECORD, &adr, SEL_END);
  if (step == CDF_OK) {
    // The first attribute becomes the chain's head. Later ones are linked from the last ADR, and
    // the head read above is written back unchanged.
    if (n == 0) {
      head = offset;
    } else {
      std::int64_t last = 0;
      step = FindLastAttr64(cdf, &last);
      // A count above zero with no last ADR means the GDR and the chain disagree.
      if (step == CDF_OK && last == 0) step = CORRUPTED_V3_CDF;
      if (step == CDF_OK) step = WriteADR64(cdf->workFile, last, SEL_ADR_NEXT_ADR, &offset, SEL_END);
    }
  }
  // The count is written after the record and its link: with n = 3, the new ADR has number 3 and
  // the count becomes 4.
  std::int32_t newCount = n + 1;
  if (step == CDF_OK)
    step = WriteGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_NUM_ATTRS, &newCount, SEL_GDR_ADR_HEAD, &head,
                      SEL_END);
  if (step != CDF_OK) {
    AbortAccess64(cdf, 1, 0);
    return step;
  }
  InvalidateNameIndex(cdf);
  // The new attribute becomes the current one, with neither a gEntry/rEntry nor a zEntry selected.
  cdf->curAttrAdr64 = offset;
  cdf->curGrEntryAedr64 = cdf->curZEntryAedr64 = -1;
  *outNum = n;
  return status;
}

}  // namespace

CDFstatus CDFcre64(ArgCursor *cursor, CurrentState *cur) {
  switch (cursor->item) {
    case IT_CDF: return CreateCdf(cursor, cur);
    // The last argument tells the shared template which kind to create: 0 for an rVariable, 1 for
    // a zVariable.
    case IT_RVAR: return create::VarCreate<put::Ops64>::Item(cursor, cur, 0);
    case IT_ZVAR: return create::VarCreate<put::Ops64>::Item(cursor, cur, 1);
    case IT_ATTR: return CreateAttr(cursor, cur);
    default: return ForeignItem(cursor);
  }
}

}  // namespace cdf
