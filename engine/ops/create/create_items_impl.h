// Creating a file (IT_CDF) and an attribute (IT_ATTR) of FN_CREATE, written once for
// both file generations over the generation's description (Generation<G>:
// engine/vars/var_generation.h, legacy/generation.h): a new file is its prefix, a whole CDR at 8 and a whole GDR after
// it, made current; a new attribute is a whole ADR appended at the chain's tail. The
// generation supplies its magic, its stamp, its records and lookups, how a failed new
// file is taken away and how much of the scope word counts.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/select/cache_position.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/create/create_frame.h"
#include "engine/ops/create/create_var_impl.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/put/put_frame.h"
#include "engine/records/generation.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/var_generation.h"

namespace cdf::create {

template <class Ops>
struct FileCreate {
  using Gen = typename Ops::Gen;
  using Pos = rec::Positions<Gen>;

  static constexpr std::int64_t kCdrBytes = Pos::kCdrText + CDF_COPYRIGHT_LEN;  // 312, legacy 304
  static constexpr std::int64_t kGdrOffset = kCdrOffset + kCdrBytes;            // 320, legacy 312
  static constexpr std::int64_t kGdrFixedBytes = Pos::kGdrDimSizes;              // 84, legacy 60
  // A word of the GDR per rDimension.
  static constexpr std::int64_t kDimWordBytes = 4;
  static constexpr std::int32_t kCdrType = 1, kGdrType = 2;
  // CDR flags of a new file: row majority (bit 0) and single-file (bit 1).
  static constexpr std::int32_t kNewCdrFlags = 0x3;
  static constexpr long kMaxCount = INT32_MAX;

  // The prefix, the CDR and the GDR of the new file, in that order.
  static CDFstatus WriteHeaders(OpenCDF *cdf, PagedFile *stream, long numDims, const long *dimSizes) {
    std::int32_t prefix[2] = {static_cast<std::int32_t>(Ops::kMagic), static_cast<std::int32_t>(MAGIC_UNCOMPRESSED)};
    if (Ops::SetCache(stream, kSingleFileCachePages) != 0) return BAD_CACHE_SIZE;
    if (Ops::Seek(stream, 0) != 0 || !Ops::Write32s(stream, prefix, 2)) return CDF_WRITE_ERROR;
    typename Gen::CDR cdr{};
    cdr.recordSize = kCdrBytes;
    cdr.recordType = kCdrType;
    cdr.gdrOffset = kGdrOffset;
    cdr.version = Ops::kStampVersion;
    cdr.release = Ops::kStampRelease;
    cdr.increment = Ops::kStampIncrement;
    cdr.encoding = cdf->encoding;
    cdr.flags = kNewCdrFlags;
    cdr.reserved3 = cdr.reserved4 = -1;
    char notice[CDF_COPYRIGHT_LEN + 1] = {0};
    CDFcopyRight(notice);
    if (CDFstatus s = Ops::WriteCDR(stream, kCdrOffset, SEL_WHOLE_RECORD, &cdr, notice, SEL_END); s != CDF_OK)
      return s;
    typename Gen::GDR gdr{};
    gdr.recordSize = static_cast<typename Gen::Offset>(kGdrFixedBytes + kDimWordBytes * numDims);
    gdr.recordType = kGdrType;
    gdr.eof = kGdrOffset + gdr.recordSize;
    gdr.rMaxRec = -1;
    gdr.rNumDims = static_cast<std::int32_t>(numDims);
    gdr.reserved2 = -1;
    // The word after the UIR head: the leap-second date, or a reserved -1 in a legacy file.
    if constexpr (Ops::kHasLeapSecondDate) gdr.leapSecondLastUpdated = LeapTableLastDate();
    else gdr.reserved3 = -1;
    for (long d = 0; d < numDims; ++d) gdr.rDimSizes[d] = static_cast<std::int32_t>(dimSizes[d]);
    return Ops::WriteGDR(stream, kGdrOffset, SEL_WHOLE_RECORD, &gdr, SEL_END);
  }

  static CDFstatus Item(ArgCursor *cursor, CurrentState *cur) {
    const char *given = cursor->Pointer<const char>();
    const long numDims = cursor->Word();
    const long *dimSizes = cursor->Pointer<const long>();
    auto **outId = cursor->Pointer<CDFid>();
    if (outId == nullptr || given == nullptr) return BAD_ARGUMENT;
    *outId = nullptr;
    if (static_cast<unsigned long>(numDims) > static_cast<unsigned long>(CDF_MAX_DIMS)) return BAD_NUM_DIMS;
    if (numDims > 0 && dimSizes == nullptr) return BAD_ARGUMENT;
    for (long d = 0; d < numDims; ++d)
      if (dimSizes[d] < 1 || dimSizes[d] > kMaxCount) return BAD_DIM_SIZE;

    CDFstatus status = CDF_OK;
    char name[CDF_PATHNAME_LEN + 1], expanded[CDF_PATHNAME_LEN + 1];
    std::string file;
    if (CDFstatus s = NewFileNames(given, Ops::kLegacyNames, name, expanded, &file, &status); s != CDF_OK) return s;
    // Created exclusively: a file that exists, or appears meanwhile, is left untouched.
    errno = 0;
    PagedFile *stream = Ops::OpenFile(file.c_str(), "w+x");
    if (stream == nullptr) return errno == EEXIST ? CDF_EXISTS : CDF_CREATE_ERROR;
    OpenCDF *cdf = NewCreatedCdf(stream, Ops::kLegacyNames, name, expanded, numDims, dimSizes);
    if (cdf == nullptr) return BAD_MALLOC;
    Ops::SetCdrOffset(*cdf, kCdrOffset);
    Ops::SetGdrOffset(*cdf, -1);

    // A failure deletes the file just created, and only it; so does an allocation that
    // throws on the way (the record is not current yet, so nothing above this handler
    // could release it).
    CDFstatus step = CDF_OK;
    try {
      step = WriteHeaders(cdf, stream, numDims, dimSizes);
    } catch (...) {
      step = BAD_MALLOC;
    }
    if (step != CDF_OK) {
      Ops::DiscardNewCdf(cdf);
      return step;
    }
    Ops::SetCdrOffset(*cdf, kCdrOffset);
    Ops::SetGdrOffset(*cdf, kGdrOffset);
    Ops::NoteGdrEof(cdf, kGdrOffset + kGdrFixedBytes + kDimWordBytes * numDims);
    cur->cdf = cdf;
    *outId = cdf;
    Ops::CountOpen(cdf);
    if (cdf->checksumMethod != CHECKSUM_NONE) {
      step = CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END);
      if (!sX(step, &status)) return status;
    }
    return status;
  }
};

template <class Ops>
struct AttrCreate : put::Frame<Ops> {
  using Gen = typename Ops::Gen;
  using Off = typename Gen::Offset;

  static constexpr std::int64_t kAdrBytes = rec::Positions<Gen>::kAdrName + Gen::kNameLength;  // 324, legacy 116
  static constexpr std::int32_t kAdrType = 4;

  using put::Frame<Ops>::Abort;

  static CDFstatus Item(ArgCursor *cursor, CurrentState *cur) {
    const char *givenName = cursor->Pointer<const char>();
    const long scopeWord = cursor->Word();
    long *outNum = cursor->Pointer<long>();
    CDFstatus status = UsableCurrent(cur);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    // The generation says how much of the scope word counts.
    const long scope = ArgWord<Ops>(scopeWord);
    if (scope < INT32_MIN || scope > INT32_MAX || !ValidAttrScope(static_cast<std::int32_t>(scope))) return BAD_SCOPE;
    if (outNum == nullptr || givenName == nullptr) return BAD_ARGUMENT;
    char name[Gen::kNameLength + 1];
    if (std::strlen(givenName) > static_cast<std::size_t>(Gen::kNameLength)) sX(ATTR_NAME_TRUNC, &status);
    strcpyX(name, givenName, Gen::kNameLength);
    if (!ValidAttrName(name)) return BAD_ATTR_NAME;
    std::int64_t found = 0;
    CDFstatus step = CDF_OK;
    {
      // A name already taken leaves the current attribute, and the read-only cache's
      // position, as they were.
      CachePositionGuard keep(cdf);
      step = vars::FindAttrByNameOf<Gen>(cdf, name, &found);
    }
    if (step == CDF_OK) return ATTR_EXISTS;
    if (step != NO_SUCH_ATTR) return Abort(cdf, step);
    if (!Ops::WriteAccess(cdf, 0, &status)) return status;

    std::int32_t n = 0;
    Off headWord = 0;
    step =
        Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf), SEL_GDR_NUM_ATTRS, &n, SEL_GDR_ADR_HEAD, &headWord, SEL_END);
    // Nothing is written yet; the legacy generation hands the failure back as it is.
    if (step != CDF_OK) return Ops::kAttrGdrReadFailureAborts ? Abort(cdf, step) : step;
    typename Gen::ADR adr{};
    adr.recordSize = static_cast<Off>(kAdrBytes);
    adr.recordType = kAdrType;
    adr.scope = static_cast<std::int32_t>(scope);
    adr.num = n;
    adr.maxGrEntry = -1;
    adr.maxZEntry = -1;
    adr.reserved2 = -1;
    NulPad(name, Gen::kNameLength);
    std::memcpy(adr.name, name, sizeof adr.name);
    std::int64_t offset = 0;
    std::int64_t head = headWord;
    step = Ops::AllocateIR(cdf, kAdrBytes, &offset);
    if (step == CDF_OK) step = Ops::WriteADR(cdf->workFile, offset, SEL_WHOLE_RECORD, &adr, SEL_END);
    if (step == CDF_OK) {
      if (n == 0) {
        head = offset;
      } else {
        std::int64_t last = 0;
        step = vars::FindLastAttrOf<Gen>(cdf, &last);
        if (step == CDF_OK && last <= 0) step = Gen::kCorrupted;
        Off next = static_cast<Off>(offset);
        if (step == CDF_OK) step = Ops::WriteADR(cdf->workFile, last, SEL_ADR_NEXT_ADR, &next, SEL_END);
      }
    }
    std::int32_t newCount = n + 1;
    Off headOut = static_cast<Off>(head);
    if (step == CDF_OK)
      step = Ops::WriteGDR(cdf->workFile, Ops::GdrOffset(*cdf), SEL_GDR_NUM_ATTRS, &newCount, SEL_GDR_ADR_HEAD,
                           &headOut, SEL_END);
    if (step != CDF_OK) return Abort(cdf, step);
    InvalidateNameIndex(cdf);
    Ops::SetCurAttrAdr(*cdf, offset);
    Ops::SetCurGrEntryAedr(*cdf, -1);
    Ops::SetCurZEntryAedr(*cdf, -1);
    *outNum = n;
    return status;
  }
};

}  // namespace cdf::create
