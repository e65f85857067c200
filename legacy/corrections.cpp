// The old-file corrections of legacy files. Every walk is bounded: the descriptor
// chains by their counts (the last links of files before 2.1 are not reliable) and a
// visited set, the index trees and the free chain by a visited set, so a damaged file
// gives CORRUPTED_V2_CDF rather than a hang. Sizes are checked against the record and
// the file's end before a byte is moved.
#include "legacy/corrections.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "core/status.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/record_images.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"
#include "legacy/free_space.h"
#include "legacy/records.h"
#include "legacy/vars.h"
#include "legacy/write_access.h"

namespace cdf {
namespace {

// The CDR of the 2.5 layout, and the GDR offset it leads to.
constexpr std::int32_t kCdrBytes = 304;
// Bytes every VDR of a file before 2.5 carries more, and where they lie.
constexpr std::int32_t kOldVdrExtra = 128;
constexpr std::int32_t kOldVdrTail = 176;       // NumElems in the old layout
constexpr std::int32_t kShortVdrTail = kOldVdrTail - kOldVdrExtra;  // NumElems in the 2.5 layout
// The smallest VDRs of the 2.5 layout (no dimensions, no pad value).
constexpr std::int32_t kMinRvdrBytes = 128, kMinZvdrBytes = 132;
// The smallest range a free record can mark.
constexpr std::int32_t kMinFreeBytes = 8;
// Record types met on the walks.
constexpr std::int32_t kVxrType = 6, kVvrType = 7, kCvvrType = 13;
// Data types an "EPOCH" variable may carry that mean CDF_EPOCH.
constexpr std::int32_t kEpochLike[] = {CDF_REAL8, CDF_EPOCH, CDF_DOUBLE};
// The attributes whose entries follow the "EPOCH" variable's type.
constexpr const char *kEpochAttrs[] = {"VALIDMIN", "VALIDMAX", "SCALEMIN", "SCALEMAX"};
// The stamp of a file with the current layout.
constexpr std::int32_t kStampVersion = 2, kStampRelease = 7, kStampIncrement = 2;
// Bytes moved at a time by the VDR shortening.
constexpr std::int32_t kMoveChunk = 65536;

// A CDF without a work file cannot be corrected.
bool Missing(const OpenCDF *cdf) { return cdf == nullptr || cdf->workFile == nullptr; }

bool EpochLike(std::int32_t type) {
  for (std::int32_t t : kEpochLike)
    if (t == type) return true;
  return false;
}

// The record offsets of a descriptor chain of `count` members from `head`; `next`
// reads a member's next link. A link that ends the chain early, points outside the
// file's records or comes back to a member is the corrupted status.
template <class Next>
CDFstatus CountedChain(std::int64_t head, std::int32_t count, Next next, std::vector<std::int32_t> *members) {
  members->clear();
  std::unordered_set<std::int32_t> seen;
  std::int32_t at = static_cast<std::int32_t>(head);
  for (std::int32_t n = 0; n < count; ++n) {
    if (at <= 0 || !seen.insert(at).second) return CORRUPTED_V2_CDF;
    members->push_back(at);
    if (n + 1 == count) break;
    if (CDFstatus s = next(at, &at); s != CDF_OK) return s;
  }
  return CDF_OK;
}

CDFstatus VdrChain(OpenCDF *cdf, int z, std::vector<std::int32_t> *members) {
  std::int32_t head = 0;
  if (CDFstatus s = ReadGDR(cdf->workFile, cdf->gdrOffset32, z ? SEL_GDR_ZVDR_HEAD : SEL_GDR_RVDR_HEAD, &head, SEL_END);
      s != CDF_OK)
    return s;
  return CountedChain(head, z ? cdf->zVarCount : cdf->rVarCount,
                      [&](std::int32_t at, std::int32_t *next) {
                        return ReadVDR(cdf, cdf->workFile, at, z, SEL_VDR_NEXT_VDR, next, SEL_END);
                      },
                      members);
}

CDFstatus AdrChain(OpenCDF *cdf, std::vector<std::int32_t> *members) {
  std::int32_t head = 0, count = 0;
  if (CDFstatus s = ReadGDR(cdf->workFile, cdf->gdrOffset32, SEL_GDR_ADR_HEAD, &head, SEL_GDR_NUM_ATTRS, &count, SEL_END);
      s != CDF_OK)
    return s;
  return CountedChain(head, count,
                      [&](std::int32_t at, std::int32_t *next) {
                        return ReadADR(cdf->workFile, at, SEL_ADR_NEXT_ADR, next, SEL_END);
                      },
                      members);
}

// The g/rEntry (z 0) or zEntry (z 1) chain of the attribute at adr, by its count.
CDFstatus EntryChain(OpenCDF *cdf, std::int32_t adr, int z, std::vector<std::int32_t> *members) {
  std::int32_t head = 0, count = 0;
  if (CDFstatus s = ReadADR(cdf->workFile, adr, z ? SEL_ADR_Z_EDR_HEAD : SEL_ADR_GR_EDR_HEAD, &head,
                            z ? SEL_ADR_NUM_Z_ENTRIES : SEL_ADR_NUM_GR_ENTRIES, &count, SEL_END);
      s != CDF_OK)
    return s;
  return CountedChain(head, count,
                      [&](std::int32_t at, std::int32_t *next) {
                        return ReadAEDR(cdf->workFile, at, SEL_AEDR_NEXT_AEDR, next, SEL_END);
                      },
                      members);
}

// The largest record end met so far, each end checked against the file's end.
class Ends {
 public:
  explicit Ends(OpenCDF *cdf) : cdf_(cdf), length_(cdf->workFile->length32) {}
  CDFstatus Add(std::int64_t at) {
    std::int32_t size = 0;
    if (at <= 0 || at >= length_) return CORRUPTED_V2_CDF;
    if (CDFstatus s = ReadIrSize(cdf_->workFile, at, &size); s != CDF_OK) return s;
    if (size < kMinFreeBytes || size > length_ - at) return CORRUPTED_V2_CDF;
    if (at + size > largest_) largest_ = at + size;
    return CDF_OK;
  }
  // Every index record and value block of the index from head.
  CDFstatus AddIndex(std::int32_t head) {
    std::vector<std::int32_t> chains{head};
    while (!chains.empty()) {
      std::int32_t at = chains.back();
      chains.pop_back();
      while (at != 0) {
        if (at < 0 || !vxrs_.insert(at).second) return CORRUPTED_V2_CDF;
        if (CDFstatus s = Add(at); s != CDF_OK) return s;
        VXRrecord32 vxr{};
        if (CDFstatus s = ReadVXR(cdf_->workFile, at, SEL_WHOLE_RECORD, &vxr, SEL_END); s != CDF_OK) return s;
        if (vxr.numUsedEntries < 0 || vxr.numUsedEntries > vxr.numEntries || vxr.numEntries > MAX_VXR_ENTRIES)
          return CORRUPTED_V2_CDF;
        for (std::int32_t i = 0; i < vxr.numUsedEntries; ++i) {
          std::int32_t type = 0;
          const std::int32_t block = vxr.offsets[i];
          if (block <= 0 || block >= length_) return CORRUPTED_V2_CDF;
          if (CDFstatus s = ReadIrType(cdf_->workFile, block, &type); s != CDF_OK) return s;
          if (type == kVxrType) chains.push_back(block);
          else if (type == kVvrType || type == kCvvrType) {
            if (CDFstatus s = Add(block); s != CDF_OK) return s;
          } else {
            return CORRUPTED_V2_CDF;
          }
        }
        at = vxr.nextVxr;
      }
    }
    return CDF_OK;
  }
  std::int64_t largest() const { return largest_; }

 private:
  OpenCDF *cdf_;
  std::int64_t length_;
  std::int64_t largest_ = 0;
  std::unordered_set<std::int32_t> vxrs_;
};

}  // namespace

bool CorrectionsPending(const OpenCDF *cdf) {
  return cdf->fixEofPending || cdf->fixOffsetsPending || cdf->fixEpochPending || cdf->shortenPending ||
         cdf->fixScopesPending;
}

CDFstatus CorrectV20eof(OpenCDF *cdf) {
  if (Missing(cdf)) return BAD_CDF_ID;
  PagedFile *file = cdf->workFile;
  Ends ends(cdf);
  if (CDFstatus s = ends.Add(cdf->cdrOffset32); s != CDF_OK) return s;
  if (CDFstatus s = ends.Add(cdf->gdrOffset32); s != CDF_OK) return s;
  std::vector<std::int32_t> members, entries;
  for (int z = 0; z <= 1; ++z) {
    if (CDFstatus s = VdrChain(cdf, z, &members); s != CDF_OK) return s;
    for (std::int32_t vdr : members) {
      std::int32_t flags = 0, cprSpr = -1, head = 0;
      if (CDFstatus s = ReadVDR(cdf, file, vdr, z, SEL_VDR_FLAGS, &flags, SEL_VDR_CPR_SPR_OFFSET, &cprSpr,
                                SEL_VDR_VXR_HEAD, &head, SEL_END);
          s != CDF_OK)
        return s;
      if (CDFstatus s = ends.Add(vdr); s != CDF_OK) return s;
      if ((flags & (VDR_FLAG_COMPRESSED | VDR_FLAG_SPARSE_ARRAYS)) != 0 && cprSpr != -1) {
        if (CDFstatus s = ends.Add(cprSpr); s != CDF_OK) return s;
      }
      if (CDFstatus s = ends.AddIndex(head); s != CDF_OK) return s;
    }
  }
  if (CDFstatus s = AdrChain(cdf, &members); s != CDF_OK) return s;
  for (std::int32_t adr : members) {
    if (CDFstatus s = ends.Add(adr); s != CDF_OK) return s;
    for (int z = 0; z <= 1; ++z) {
      if (CDFstatus s = EntryChain(cdf, adr, z, &entries); s != CDF_OK) return s;
      for (std::int32_t aedr : entries)
        if (CDFstatus s = ends.Add(aedr); s != CDF_OK) return s;
    }
  }
  // The free chain: linked by both directions, ended by 0.
  std::int32_t uir = 0;
  if (CDFstatus s = ReadGDR(file, cdf->gdrOffset32, SEL_GDR_UIR_HEAD, &uir, SEL_END); s != CDF_OK) return s;
  std::unordered_set<std::int32_t> seen;
  while (uir != 0) {
    if (uir < 0 || !seen.insert(uir).second) return CORRUPTED_V2_CDF;
    if (CDFstatus s = ends.Add(uir); s != CDF_OK) return s;
    if (CDFstatus s = ReadUIR(file, uir, SEL_UIR_NEXT_UIR, &uir, SEL_END); s != CDF_OK) return s;
  }
  std::int32_t eof = static_cast<std::int32_t>(ends.largest());
  if (CDFstatus s = WriteGDR(file, cdf->gdrOffset32, SEL_GDR_EOF, &eof, SEL_END); s != CDF_OK) return s;
  cdf->gdrEof32 = eof;
  return CDF_OK;
}

CDFstatus CorrectV20offsets(OpenCDF *cdf) {
  if (Missing(cdf)) return BAD_CDF_ID;
  PagedFile *file = cdf->workFile;
  std::int32_t zero = 0;
  std::vector<std::int32_t> members, entries;
  if (CDFstatus s = VdrChain(cdf, 0, &members); s != CDF_OK) return s;
  if (!members.empty()) {
    if (CDFstatus s = WriteVDR(cdf, file, members.back(), 0, SEL_VDR_NEXT_VDR, &zero, SEL_END); s != CDF_OK) return s;
  }
  if (CDFstatus s = AdrChain(cdf, &members); s != CDF_OK) return s;
  for (std::int32_t adr : members) {
    if (CDFstatus s = EntryChain(cdf, adr, 0, &entries); s != CDF_OK) return s;
    if (!entries.empty()) {
      if (CDFstatus s = WriteAEDR(cdf, file, entries.back(), SEL_AEDR_NEXT_AEDR, &zero, SEL_END); s != CDF_OK)
        return s;
    }
  }
  if (!members.empty()) {
    if (CDFstatus s = WriteADR(file, members.back(), SEL_ADR_NEXT_ADR, &zero, SEL_END); s != CDF_OK) return s;
  }
  return CDF_OK;
}

CDFstatus CorrectEPOCH(OpenCDF *cdf) {
  if (Missing(cdf)) return BAD_CDF_ID;
  PagedFile *file = cdf->workFile;
  std::int32_t vdr = 0;
  int isZ = 0;
  CDFstatus status = FindVarByName(cdf, "EPOCH", &vdr, &isZ);
  if (status == NO_SUCH_VAR) return CDF_OK;
  if (status != CDF_OK) return status;
  std::int32_t number = 0, type = 0;
  if ((status = ReadVDR(cdf, file, vdr, isZ, SEL_VDR_NUM, &number, SEL_VDR_DATA_TYPE, &type, SEL_END)) != CDF_OK)
    return status;
  std::int32_t epoch = CDF_EPOCH;
  if (EpochLike(type)) {
    if ((status = WriteVDR(cdf, file, vdr, isZ, SEL_VDR_DATA_TYPE, &epoch, SEL_END)) != CDF_OK) return status;
    Var **table = isZ ? cdf->zVarTable : cdf->rVarTable;
    const std::int32_t slots = isZ ? cdf->zVarSlots : cdf->rVarSlots;
    if (table != nullptr && number >= 0 && number < slots && table[number] != nullptr)
      table[number]->dataType = CDF_EPOCH;
  }
  for (const char *name : kEpochAttrs) {
    std::int32_t adr = 0, aedr = 0;
    status = FindAttrByName(cdf, name, &adr);
    if (status == NO_SUCH_ATTR) continue;
    if (status != CDF_OK) return status;
    status = FindEntryByNumber(cdf, adr, isZ, number, &aedr);
    if (status == NO_SUCH_ENTRY) continue;
    if (status != CDF_OK) return status;
    if ((status = ReadAEDR(file, aedr, SEL_AEDR_DATA_TYPE, &type, SEL_END)) != CDF_OK) return status;
    if (EpochLike(type) && (status = WriteAEDR(cdf, file, aedr, SEL_AEDR_DATA_TYPE, &epoch, SEL_END)) != CDF_OK)
      return status;
  }
  return CDF_OK;
}

CDFstatus ShortenCDR(OpenCDF *cdf) {
  if (Missing(cdf)) return BAD_CDF_ID;
  PagedFile *file = cdf->workFile;
  std::int32_t size = 0;
  if (CDFstatus s = ReadCDR(file, cdf->cdrOffset32, SEL_CDR_RECORD_SIZE, &size, SEL_END); s != CDF_OK) return s;
  const std::int64_t extra = std::int64_t{size} - kCdrBytes;
  // A CDR shorter than the notice needs, a rest no free record can mark, or a rest
  // that reaches into the GDR: damaged, and nothing is written.
  if (extra < 0 || (extra > 0 && extra < kMinFreeBytes) || cdf->cdrOffset32 + std::int64_t{size} > cdf->gdrOffset32)
    return CORRUPTED_V2_CDF;
  if (extra == 0) return CDF_OK;
  std::int32_t shortened = kCdrBytes;
  if (CDFstatus s = WriteCDR(file, cdf->cdrOffset32, SEL_CDR_RECORD_SIZE, &shortened, SEL_END); s != CDF_OK) return s;
  return WasteIR(cdf, cdf->cdrOffset32 + kCdrBytes, static_cast<std::int32_t>(extra));
}

CDFstatus ShortenVDRs(OpenCDF *cdf) {
  if (Missing(cdf)) return BAD_CDF_ID;
  PagedFile *file = cdf->workFile;
  struct Old {
    std::int32_t at, size;
  };
  std::vector<Old> vdrs;
  std::vector<std::int32_t> members;
  // Every VDR is checked before any moves.
  for (int z = 1; z >= 0; --z) {
    if (CDFstatus s = VdrChain(cdf, z, &members); s != CDF_OK) return s;
    for (std::int32_t at : members) {
      std::int32_t size = 0;
      if (CDFstatus s = ReadIrSize(file, at, &size); s != CDF_OK) return s;
      if (std::int64_t{size} - kOldVdrExtra < (z ? kMinZvdrBytes : kMinRvdrBytes) ||
          std::int64_t{size} > file->length32 - at)
        return CORRUPTED_V2_CDF;
      vdrs.push_back({at, size});
    }
  }
  std::vector<unsigned char> buffer;
  for (const Old &v : vdrs) {
    std::int32_t shortened = v.size - kOldVdrExtra;
    if (CDFstatus s = WriteIrSize(file, v.at, &shortened); s != CDF_OK) return s;
    // The tail moves down front first, one chunk at a time: a chunk never overlaps
    // bytes still to be read, since it moves 128 bytes down.
    const std::int32_t tail = v.size - kOldVdrTail;
    for (std::int32_t done = 0; done < tail;) {
      const std::int32_t n = tail - done < kMoveChunk ? tail - done : kMoveChunk;
      buffer.resize(static_cast<std::size_t>(n));
      if (V_seek(file, std::int64_t{v.at} + kOldVdrTail + done, 0) != 0 || V_read(buffer.data(), 1, n, file) != static_cast<std::size_t>(n))
        return CDF_READ_ERROR;
      if (V_seek(file, std::int64_t{v.at} + kShortVdrTail + done, 0) != 0 || V_write(buffer.data(), 1, n, file) != static_cast<std::size_t>(n))
        return CDF_WRITE_ERROR;
      done += n;
    }
    if (CDFstatus s = WasteIR(cdf, v.at + v.size - kOldVdrExtra, kOldVdrExtra); s != CDF_OK) return s;
  }
  return CDF_OK;
}

CDFstatus CorrectScopes(OpenCDF *cdf) {
  if (Missing(cdf)) return BAD_CDF_ID;
  std::vector<std::int32_t> members;
  if (CDFstatus s = AdrChain(cdf, &members); s != CDF_OK) return s;
  for (std::int32_t adr : members) {
    std::int32_t scope = 0;
    if (CDFstatus s = ReadADR(cdf->workFile, adr, SEL_ADR_SCOPE, &scope, SEL_END); s != CDF_OK) return s;
    if (scope != GLOBAL_SCOPE_ASSUMED && scope != VARIABLE_SCOPE_ASSUMED) continue;
    scope = scope == GLOBAL_SCOPE_ASSUMED ? GLOBAL_SCOPE : VARIABLE_SCOPE;
    if (CDFstatus s = WriteADR(cdf->workFile, adr, SEL_ADR_SCOPE, &scope, SEL_END); s != CDF_OK) return s;
  }
  return CDF_OK;
}

namespace {

CDFstatus BringUpToDateSteps(OpenCDF *cdf) {
  PagedFile *file = cdf->workFile;
  std::int32_t prefix[2] = {static_cast<std::int32_t>(MAGIC_LEGACY), static_cast<std::int32_t>(MAGIC_UNCOMPRESSED)};
  if (V_seek(file, 0, 0) != 0 || !Write32s(file, prefix, 2)) return CDF_WRITE_ERROR;
  const bool corrected = CorrectionsPending(cdf);
  if (cdf->fixEofPending) {
    if (CDFstatus s = CorrectV20eof(cdf); s != CDF_OK) return s;
    cdf->fixEofPending = 0;
  }
  if (cdf->fixOffsetsPending) {
    if (CDFstatus s = CorrectV20offsets(cdf); s != CDF_OK) return s;
    cdf->fixOffsetsPending = 0;
  }
  if (cdf->fixEpochPending) {
    if (CDFstatus s = CorrectEPOCH(cdf); s != CDF_OK) return s;
    cdf->fixEpochPending = 0;
  }
  if (cdf->shortenPending) {
    if (CDFstatus s = ShortenCDR(cdf); s != CDF_OK) return s;
    if (CDFstatus s = ShortenVDRs(cdf); s != CDF_OK) return s;
    cdf->shortenPending = 0;
  }
  if (cdf->fixScopesPending) {
    if (CDFstatus s = CorrectScopes(cdf); s != CDF_OK) return s;
    cdf->fixScopesPending = 0;
  }
  if (CDFstatus s = CorrectBlockingFactors(cdf); s != CDF_OK) return s;
  char notice[CDF_COPYRIGHT_LEN + 1] = {0};
  CDFcopyRight(notice);
  if (CDFstatus s = WriteCDR(file, cdf->cdrOffset32, SEL_CDR_COPYRIGHT, notice, SEL_END); s != CDF_OK) return s;
  if (!corrected) return CDF_OK;
  std::int32_t stamp[3] = {kStampVersion, kStampRelease, kStampIncrement};
  return WriteCDR(file, cdf->cdrOffset32, SEL_CDR_VERSION, &stamp[0], SEL_CDR_RELEASE, &stamp[1], SEL_CDR_INCREMENT,
                  &stamp[2], SEL_END);
}

}  // namespace

CDFstatus BringUpToDate(OpenCDF *cdf) {
  // The walks keep visited sets and the moves a buffer; memory running out is a
  // status, never an exception out of the library.
  try {
    return BringUpToDateSteps(cdf);
  } catch (const std::bad_alloc &) {
    return BAD_MALLOC;
  }
}

}  // namespace cdf
