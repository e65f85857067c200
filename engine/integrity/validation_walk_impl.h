// Implementation details of the whole-file validator follow; included by
// validation_walk.h only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "core/paths.h"
#include "core/types.h"
#include "engine/records/record_format.h"
#include "engine/stream/paged_file.h"

namespace cdf {
namespace validation_detail {

// Index records below one another along one path: a tree of 3-slot upper levels
// over 2^31 records stays far below it, so a deeper path only comes from a damaged
// file.
constexpr int kMaxIndexDepth = 64;
// The highest record type number; with -1 (UIR) the types a record may carry.
constexpr std::int32_t kHighestRecordType = RECORD_TYPE_CVVR;

template <class G>
class Walker {
 public:
  using Off = typename G::Offset;

  Walker(const ValidationProfile &profile, const RecordReaders<G> &readers,
         const ValidationInput &input)
      : p_(profile), r_(readers), in_(input) {
    // No table is larger than the number of records the file can hold.
    const std::int64_t bytes = std::max<std::int64_t>(in_.oldFile ? in_.fileBytes : in_.end, 0);
    tableLimit_ = std::max<std::int64_t>(bytes / p_.smallestRecord, 1);
    vxrLimit_ = std::max<std::int64_t>(bytes / p_.vxrFixed, 1);
  }

  CDFstatus Run() {
    CDFstatus status = Scan();
    if (status != CDF_OK) return status;
    status = Attributes();
    if (status != CDF_OK) return status;
    return Variables();
  }

 private:
  // ---- findings ----

  template <class T>
  static void Widen(T value, std::int64_t *wide, std::int32_t *narrow) {
    static_assert(std::is_integral_v<T>);
    *wide = static_cast<std::int64_t>(value);
    *narrow = static_cast<std::int32_t>(value);
  }

  // A finding with one integer value, printed at the integer's own width.
  template <class T>
  CDFstatus Bad(const char *message, std::int64_t offset, T value) {
    std::int64_t wide;
    std::int32_t narrow;
    Widen(value, &wide, &narrow);
    if constexpr (sizeof(T) == 8)
      QuitCDF(message, offset, kFindingInt64, 1, &wide, nullptr, in_.debug);
    else
      QuitCDF(message, offset, kFindingInt32, 1, &narrow, nullptr, in_.debug);
    return p_.corrupted;
  }

  // A finding with two integer values of one width.
  template <class T>
  CDFstatus Bad(const char *message, std::int64_t offset, T first, T second) {
    std::int64_t wide[2];
    std::int32_t narrow[2];
    Widen(first, &wide[0], &narrow[0]);
    Widen(second, &wide[1], &narrow[1]);
    if constexpr (sizeof(T) == 8)
      QuitCDF(message, offset, kFindingInt64, 2, &wide[0], &wide[1], in_.debug);
    else
      QuitCDF(message, offset, kFindingInt32, 2, &narrow[0], &narrow[1], in_.debug);
    return p_.corrupted;
  }

  CDFstatus BadText(const char *message, std::int64_t offset, const char *text) {
    QuitCDF(message, offset, kFindingText, 1, text, nullptr, in_.debug);
    return p_.corrupted;
  }

  void Progress(const char *record, std::int64_t offset) {
    ValidationProgress(record, offset, in_.debug);
  }

  // ---- first, the scan of every record in file order ----

  CDFstatus Scan() {
    // Every validation starts from nothing: no copies or counters of an earlier file.
    cdr_ = {};
    gdr_ = {};
    numAttrs_ = rVars_ = zVars_ = 0;

    std::int64_t at = in_.start;
    for (bool first = true;; first = false) {
      if (!in_.oldFile && at == in_.end) break;
      Off size;
      std::int32_t type;
      CDFstatus status = CDF_OK;
      // Both fields in one read; where that read fails, one by one, so that a header
      // cut short gives the finding or failure of the field that cannot be read.
      const bool whole = r_.irHeader(in_.file, at, &size, &type);
      if (!whole) {
        status = r_.irSize(in_.file, at, &size);
        if (status != CDF_OK) {
          if (in_.oldFile) break;  // an old file is scanned to its physical end
          return status;
        }
      }
      // A record must end within the used space, so the scan never reads past it.
      if (size <= 0 || (!in_.oldFile && (size > in_.end || at > in_.end - size)))
        return Bad(p_.scanSize, at, size);
      if (!whole) {
        status = r_.irType(in_.file, at, &type);
        if (status != CDF_OK) return status;
      }
      if (type == 0 || type < RECORD_TYPE_UIR || type > kHighestRecordType)
        return Bad(p_.scanType, at, type);
      NoteHeader(at, size, type);
      if (first && type != RECORD_TYPE_CDR) return Bad(p_.noCdr, at, type);

      switch (type) {
        case RECORD_TYPE_CDR: status = CheckCdr(at); break;
        case RECORD_TYPE_RVDR: ++rVars_; break;
        case RECORD_TYPE_ADR: ++numAttrs_; break;
        case RECORD_TYPE_ZVDR: ++zVars_; break;
        case RECORD_TYPE_VVR: status = CheckVvr(at, size); break;
        case RECORD_TYPE_SPR: status = CheckSpr(at); break;
        case RECORD_TYPE_CVVR: status = CheckCvvr(at, size); break;
        case RECORD_TYPE_UIR: status = CheckUir(at, size); break;
        default: break;  // GDR, entries, index records, CCR, CPR: checked in the walks
      }
      if (status != CDF_OK) return status;
      at += size;
    }
    return CDF_OK;
  }

  CDFstatus CheckCdr(std::int64_t at) {
    numAttrs_ = rVars_ = zVars_ = 0;
    Progress("CDR", at);
    CDFstatus status = r_.cdr(in_.file, at, &cdr_);
    if (status != CDF_OK) return status;
    const bool checkMax = !p_.cdrSizeMaxFromRelease25 ||
                          !PriorTo("2.5", cdr_.version, cdr_.release, cdr_.increment);
    if (cdr_.recordSize < p_.cdrSizeMin || (checkMax && cdr_.recordSize > p_.cdrSizeMax))
      return Bad(p_.cdrSize, at, cdr_.recordSize);
    if (cdr_.gdrOffset <= 0) return Bad(p_.cdrGdr, at, cdr_.gdrOffset);
    if (cdr_.version != p_.version) return Bad(p_.cdrVersion, at, cdr_.version);
    if (cdr_.release < 0) return Bad(p_.cdrRelease, at, cdr_.release);
    if (cdr_.increment < 0) return Bad(p_.cdrIncrement, at, cdr_.increment);
    EncodingCode encoding;
    if (!ValidEncoding(cdr_.encoding, &encoding)) return Bad(p_.cdrEncoding, at, cdr_.encoding);

    const std::int64_t g = cdr_.gdrOffset;
    Progress("GDR", g);
    status = r_.gdr(in_.file, g, &gdr_);
    if (status != CDF_OK) return status;
    if (gdr_.recordType != RECORD_TYPE_GDR) return Bad(p_.gdrType, g, gdr_.recordType);
    if (gdr_.recordSize < p_.gdrSizeMin || gdr_.recordSize > p_.gdrSizeMax)
      return Bad(p_.gdrSize, g, gdr_.recordSize);
    if (gdr_.numRvars < 0 || (gdr_.numRvars > 0 && gdr_.rVdrHead <= 0))
      return Bad(p_.gdrRVars, g, gdr_.numRvars);
    if (gdr_.numAttrs < 0 || (gdr_.numAttrs > 0 && gdr_.adrHead <= 0))
      return Bad(p_.gdrAttrs, g, gdr_.numAttrs);
    if (gdr_.rMaxRec < -1) return Bad(p_.gdrRMaxRec, g, gdr_.rMaxRec);
    if (gdr_.rNumDims > MAX_NUM_DIMS || gdr_.rNumDims < 0)
      return Bad(p_.gdrRNumDims, g, gdr_.rNumDims);
    if (gdr_.numZvars < 0 || (gdr_.numZvars > 0 && gdr_.zVdrHead <= 0))
      return Bad(p_.gdrZVars, g, gdr_.numZvars);
    if (gdr_.uirHead < 0) return Bad(p_.gdrUir, g, gdr_.uirHead);
    for (int d = 0; d < gdr_.rNumDims; ++d)
      if (gdr_.rDimSizes[d] <= 0) return Bad(p_.gdrDimSize, g, gdr_.rDimSizes[d]);
    return CDF_OK;
  }

  CDFstatus CheckVvr(std::int64_t at, Off size) {
    Progress("VVR", at);
    if (size < p_.vvrSizeMin) {
      if (p_.vvrSizeFirst) QuitCDF(p_.vvrSizeFirst, at, sizeof(Off), 1, SizeValue(size), nullptr, in_.debug);
      return Bad(p_.vvrSize, at, size);
    }
    return CDF_OK;
  }

  // The address of a size for QuitCDF at the generation's width.
  const void *SizeValue(Off size) {
    sizeValue_ = size;
    return &sizeValue_;
  }

  CDFstatus CheckSpr(std::int64_t at) {
    Progress("SPR", at);
    typename G::SPR spr{};
    const CDFstatus status = r_.spr(in_.file, at, &spr);
    if (status != CDF_OK) return status;
    if (spr.recordSize != p_.sprFixed + 4 * static_cast<std::int64_t>(spr.numParms))
      return Bad(p_.sprSize, at, spr.recordSize);
    if (spr.numParms < 1 || spr.numParms > MAX_COMPRESSION_PARMS)
      return Bad(p_.sprCount, at, spr.numParms);
    return CDF_OK;
  }

  CDFstatus CheckCvvr(std::int64_t at, Off size) {
    Progress("CVVR", at);
    if (size < p_.cvvrSizeMin) return Bad(p_.cvvrSize, at, size);
    typename G::CVVR cvvr{};
    const CDFstatus status = r_.cvvr(in_.file, at, &cvvr);
    if (status != CDF_OK) return status;
    if (cvvr.cSize < 0) return Bad(p_.cvvrCSize, at, cvvr.cSize);
    return CDF_OK;
  }

  CDFstatus CheckUir(std::int64_t at, Off size) {
    Progress("UIR", at);
    if (size < p_.uirSizeMin) return Bad(p_.uirSize, at, size);
    // A UIR too small to be linked holds nothing after its header: its links are read
    // only where it has them, so a small UIR at the end of the file reads nothing past it.
    if (size < p_.uirLinksFrom) return CDF_OK;
    typename G::UIR uir{};
    const CDFstatus status = r_.uir(in_.file, at, &uir);
    if (status != CDF_OK) return status;
    if (uir.nextUir < 0) return Bad(p_.uirNext, at, uir.nextUir);
    if (uir.prevUir < 0) return Bad(p_.uirPrev, at, uir.prevUir);
    return CDF_OK;
  }

  // ---- then the attribute chains ----

  CDFstatus Attributes() {
    if (gdr_.numAttrs != numAttrs_)
      return Bad(p_.attrCount, kNoRecordOffset, gdr_.numAttrs, numAttrs_);
    if (gdr_.numAttrs <= 0) return CDF_OK;
    const std::int32_t n = gdr_.numAttrs;
    std::vector<char> reached(static_cast<std::size_t>(std::min<std::int64_t>(n, tableLimit_)), 0);
    std::int64_t at = gdr_.adrHead;
    for (std::int32_t i = 0; i < n; ++i) {
      Progress("ADR", at);
      typename G::ADR adr{};
      CDFstatus status = r_.adr(in_.file, at, &adr);
      if (status != CDF_OK) return status;
      if (adr.recordType != RECORD_TYPE_ADR) return Bad(p_.adrType, at, adr.recordType);
      if (!Inside(at, adr.recordSize)) return Bad(p_.beyondEnd, at, adr.recordSize);
      if (adr.recordSize != p_.adrRecordSize) return Bad(p_.adrSize, at, adr.recordSize);
      if (adr.nextAdr < 0 || (adr.nextAdr == 0 && adr.num < n - 1))
        return Bad(p_.adrNext, at, adr.nextAdr);
      if (adr.grEdrHead < 0 || (adr.grEdrHead == 0 && adr.numGrEntries > 0))
        return Bad(p_.adrGrHead, at, adr.grEdrHead);
      if (!ValidAttrScope(adr.scope)) return Bad(p_.adrScope, at, adr.scope);
      if (adr.num < 0 || adr.num >= n ||
          static_cast<std::size_t>(adr.num) >= reached.size())
        return Bad(p_.adrNum, at, adr.num, n);
      if (adr.numGrEntries < 0) return Bad(p_.adrNumGr, at, adr.numGrEntries);
      if (adr.maxGrEntry < -1) return Bad(p_.adrMaxGr, at, adr.maxGrEntry);
      if (p_.adrGlobalZ && adr.scope == GLOBAL_SCOPE && adr.numZEntries > 0)
        return Bad(p_.adrGlobalZ, at, adr.numZEntries);
      if (adr.scope == GLOBAL_SCOPE && adr.zEdrHead > 0)
        return Bad(p_.adrGlobalZLink, at, adr.zEdrHead);
      if (adr.scope == VARIABLE_SCOPE && adr.maxGrEntry < std::int64_t{adr.numGrEntries} - 1)
        return Bad(p_.adrMaxR, at, adr.maxGrEntry, adr.numGrEntries);
      if (adr.zEdrHead < 0 || (adr.zEdrHead == 0 && adr.numZEntries > 0))
        return Bad(p_.adrZHead, at, adr.zEdrHead);
      if (adr.scope == VARIABLE_SCOPE && adr.maxZEntry < std::int64_t{adr.numZEntries} - 1)
        return Bad(p_.adrMaxZ, at, adr.maxZEntry, adr.numZEntries);
      if (!ValidAttrName(adr.name)) return BadText(p_.adrName, at, adr.name);

      if (adr.numGrEntries > 0) {
        status = ValidateAttributeEntryLink(false, adr.num, adr.grEdrHead, adr.numGrEntries, adr.maxGrEntry);
        if (status != CDF_OK) return status;
      }
      if (adr.numZEntries > 0) {
        status = ValidateAttributeEntryLink(true, adr.num, adr.zEdrHead, adr.numZEntries, adr.maxZEntry);
        if (status != CDF_OK) return status;
      }
      reached[static_cast<std::size_t>(adr.num)] = 1;
      at = adr.nextAdr;
    }
    for (std::size_t k = 0; k < reached.size(); ++k)
      if (!reached[k]) return Bad(p_.attrUnreachable, kNoRecordOffset, static_cast<std::int32_t>(k));
    if (foreignEntryAt_ != 0)
      return Bad(p_.aedrAttrNum, foreignEntryAt_, foreignEntryNums_[0], foreignEntryNums_[1]);
    return CDF_OK;
  }

  // One entry chain of attribute attrNum: n entries, highest number m.
  CDFstatus ValidateAttributeEntryLink(bool zChain, std::int32_t attrNum, std::int64_t head, std::int32_t n,
                                       std::int32_t m) {
    const std::int32_t type = zChain ? RECORD_TYPE_AZEDR : RECORD_TYPE_AGREDR;
    // The numbers met; a hash set, so a huge entry number costs no more than a small one.
    std::unordered_set<std::int32_t> met;
    met.reserve(static_cast<std::size_t>(std::min<std::int64_t>(n, tableLimit_)));
    std::int32_t largest = 0;
    std::int64_t at = head;
    while (at != 0) {
      // Chains of old files may end in a dangling link: they are walked by their count.
      if (in_.oldFile && static_cast<std::int64_t>(met.size()) >= n) break;
      Progress("AEDR", at);
      typename G::AEDR e{};
      const CDFstatus status = r_.aedr(in_.file, at, &e);
      if (status != CDF_OK) return status;
      if (e.recordType != type) return Bad(p_.aedrType, at, e.recordType);
      if (!Inside(at, e.recordSize)) return Bad(p_.beyondEnd, at, e.recordSize);
      if (e.recordSize < p_.aedrFixed) return Bad(p_.aedrSize, at, e.recordSize);
      if (e.nextAedr < 0) return Bad(p_.aedrNext, at, e.nextAedr);
      if (!DataTypeAccepted(e.dataType)) return Bad(p_.aedrDataType, at, e.dataType);
      if (e.num < 0 || e.num > m) return Bad(p_.aedrNum, at, e.num, m);
      // An entry of another attribute: the chains are cross-linked, and a write to one
      // attribute's chain would change the other's. Reported once the attributes pass
      // every other check, so that those keep their findings.
      if (e.attrNum != attrNum && foreignEntryAt_ == 0) {
        foreignEntryAt_ = at;
        foreignEntryNums_[0] = e.attrNum;
        foreignEntryNums_[1] = attrNum;
      }
      const std::int64_t room = static_cast<std::int64_t>(e.recordSize) - p_.aedrFixed;
      if (e.numElems < 1 || (IsCharacter(e.dataType) && room < e.numElems))
        return Bad(p_.aedrNumElems, at, e.numElems);
      const std::int64_t valueBytes =
          static_cast<std::int64_t>(CDFelemSize(e.dataType)) * e.numElems;
      if (valueBytes == 0 || valueBytes > room) return Bad(p_.aedrValueSize, at, valueBytes);
      if (e.recordSize > p_.aedrFixed + valueBytes) return Bad(p_.aedrSize, at, e.recordSize);
      if (met.count(e.num)) return Bad(p_.entryRepeated, kNoRecordOffset, e.num);
      if (static_cast<std::int64_t>(met.size()) >= n)
        return Bad(p_.entryTooMany, kNoRecordOffset, n);
      met.insert(e.num);
      largest = std::max(largest, e.num);
      at = e.nextAedr;
    }
    if (largest != m) return Bad(p_.entryLast, kNoRecordOffset, largest, m);
    return CDF_OK;
  }

  // ---- last, the variable chains ----

  CDFstatus Variables() {
    if (gdr_.numRvars != rVars_)
      return Bad(p_.rVarCount, kNoRecordOffset, gdr_.numRvars, rVars_);
    if (gdr_.numRvars > 0) {
      const CDFstatus status = ValidateVariableLinks(false);
      if (status != CDF_OK) return status;
    }
    if (gdr_.numZvars != zVars_)
      return Bad(p_.zVarCount, kNoRecordOffset, gdr_.numZvars, zVars_);
    if (gdr_.numZvars > 0) {
      const CDFstatus status = ValidateVariableLinks(true);
      if (status != CDF_OK) return status;
    }
    return CDF_OK;
  }

  CDFstatus ValidateVariableLinks(bool z) {
    // The count the numbers are checked against: the GDR's, from which open takes its own.
    const std::int32_t n = z ? gdr_.numZvars : gdr_.numRvars;
    std::vector<char> reached(static_cast<std::size_t>(std::min<std::int64_t>(n, tableLimit_)), 0);
    std::int64_t at = z ? gdr_.zVdrHead : gdr_.rVdrHead;
    std::int64_t lastNext = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      Progress("VDR", at);
      typename G::VDR v{};
      CDFstatus status = r_.vdr(in_.cdf, in_.file, at, z ? 1 : 0, &v);
      if (status != CDF_OK) return status;
      if (v.recordType != (z ? RECORD_TYPE_ZVDR : RECORD_TYPE_RVDR))
        return Bad(p_.vdrType, at, v.recordType);
      if (!Inside(at, v.recordSize)) return Bad(p_.beyondEnd, at, v.recordSize);
      if (v.recordSize < (z ? p_.zVdrSizeMin : p_.rVdrSizeMin))
        return Bad(p_.vdrSize, at, v.recordSize);
      if (!DataTypeAccepted(v.dataType)) return Bad(p_.vdrDataType, at, v.dataType);
      if (v.maxRec < -1) return Bad(p_.vdrMaxRec, at, v.maxRec);
      if (v.numElems < 1 || (v.numElems != 1 && !IsCharacter(v.dataType)))
        return Bad(p_.vdrNumElems, at, v.numElems);
      if (v.num < 0 || v.num >= n || static_cast<std::size_t>(v.num) >= reached.size())
        return Bad(p_.vdrNum, at, v.num, n);
      if (v.num < n - 1 && v.nextVdr <= 0) return Bad(p_.vdrNext, at, v.nextVdr);
      const bool compressed = (v.flags & VDR_FLAG_COMPRESSED) != 0;
      if (compressed && v.cprSprOffset < 0) return Bad(p_.vdrCprSpr, at, v.cprSprOffset);
      if (v.blockingFactor < 0) return Bad(p_.vdrBlocking, at, v.blockingFactor);
      if (!ValidVarName(v.name)) return BadText(p_.vdrName, at, v.name);
      if (z) {
        if (v.zNumDims > MAX_NUM_DIMS || v.zNumDims < 0) return Bad(p_.vdrNumDims, at, v.zNumDims);
        for (int d = 0; d < v.zNumDims; ++d)
          if (v.zDimSizes[d] < 1) return Bad(p_.vdrDimSize, at, v.zDimSizes[d]);
      }
      const std::int64_t padBytes = static_cast<std::int64_t>(CDFelemSize(v.dataType)) * v.numElems;
      if (padBytes == 0) return Bad(p_.vdrPadSize, at, padBytes);
      const std::int64_t sizeMax = padBytes + (z ? p_.zVdrFixedMax : p_.rVdrFixedMax) +
                                   (in_.shortenPending ? p_.shortenedVdrBytes : 0);
      if (v.recordSize > sizeMax) return Bad(p_.vdrSize, at, v.recordSize);

      if (in_.singleFile && v.maxRec >= 0) {
        status = ValidateVXR(at, v.vxrHead, v.maxRec);
        if (status != CDF_OK) return status;
      }
      if (compressed) {
        status = CheckCpr(v.cprSprOffset);
        if (status != CDF_OK) return status;
      }
      reached[static_cast<std::size_t>(v.num)] = 1;
      lastNext = v.nextVdr;
      at = v.nextVdr;
    }
    for (std::size_t k = 0; k < reached.size(); ++k)
      if (!reached[k])
        return Bad(z ? p_.zVarUnreachable : p_.rVarUnreachable, kNoRecordOffset,
                   static_cast<std::int32_t>(k));
    // A chain that goes on after its last counted VDR is too long, when what it names
    // can be read as a VDR at all. Old files may leave that link dangling.
    if (!in_.oldFile && lastNext != 0) {
      std::int32_t number;
      if (r_.vdrNumber(in_.cdf, in_.file, lastNext, z ? 1 : 0, &number) == CDF_OK) {
        const char *message = number < n ? (z ? p_.zVarRepeated : p_.rVarRepeated)
                                         : (z ? p_.zVarBeyond : p_.rVarBeyond);
        if (p_.tooLongChainShowsCount) return Bad(message, lastNext, number, n);
        return Bad(message, lastNext, number);
      }
    }
    return CDF_OK;
  }

  CDFstatus CheckCpr(std::int64_t at) {
    Progress("CPR", at);
    typename G::CPR cpr{};
    const CDFstatus status = r_.cpr(in_.file, at, &cpr);
    if (status != CDF_OK) return status;
    if (cpr.recordType != RECORD_TYPE_CPR) return Bad(p_.cprType, at, cpr.recordType);
    if (!Inside(at, cpr.recordSize)) return Bad(p_.beyondEnd, at, cpr.recordSize);
    if (cpr.recordSize != p_.cprFixed + 4 * static_cast<std::int64_t>(cpr.numParms))
      return Bad(p_.cprSize, at, cpr.recordSize);
    if (cpr.numParms != 1) return Bad(p_.cprCount, at, cpr.numParms);
    const long parm = cpr.parms[0];
    if (p_.validateCompression(cpr.compressionType, &parm) != CDF_OK)
      return Bad(p_.cprParm, at, cpr.compressionType);
    return CDF_OK;
  }

  // ---- index trees ----

  // One index record whose entries are still to be checked.
  struct PendingVxr {
    std::int64_t offset;
    typename G::VXR image;
    std::int32_t nextEntry;  // the slot to check next
    int depth;               // entry descents from the variable's top level
  };

  // The index tree of a variable whose highest record is maxRec. The order of checks
  // and progress lines is that of a depth-first walk: a VXR's whole next chain before
  // its entries, the entries of the chain's last VXR first. The walk keeps its own
  // stack, and a VXR reached a second time is a finding, so no file can make it loop
  // or run out of stack.
  CDFstatus ValidateVXR(std::int64_t vdrOffset, std::int64_t head, std::int32_t maxRec) {
    std::vector<PendingVxr> pending;
    CDFstatus status = VisitChain(vdrOffset, head, maxRec, 0, &pending);
    while (status == CDF_OK && !pending.empty()) {
      PendingVxr &top = pending.back();
      if (top.nextEntry >= top.image.numUsedEntries) {
        pending.pop_back();
        continue;
      }
      const int slot = top.nextEntry++;
      const std::int64_t owner = top.offset;
      const int depth = top.depth;
      const std::int32_t firstRec = top.image.firstRecs[slot];
      const std::int32_t lastRec = top.image.lastRecs[slot];
      const std::int64_t entry = top.image.offsets[slot];
      if (firstRec < 0 || lastRec < firstRec)
        return Bad(p_.vxrFirstLast, owner, firstRec, lastRec);
      if (entry <= 0) return Bad(p_.vxrEntryOffset, owner, top.image.offsets[slot]);
      std::int32_t type;
      Off entrySize;
      const Header *known = KnownHeader(entry);
      if (known != nullptr) {
        type = known->type;
        entrySize = known->size;
      } else {
        status = r_.irType(in_.file, entry, &type);
        if (status != CDF_OK) return status;
      }
      if (type != RECORD_TYPE_VXR && type != RECORD_TYPE_VVR && type != RECORD_TYPE_CVVR)
        return Bad(p_.vxrEntryType, owner, top.image.offsets[slot]);
      if (type != RECORD_TYPE_VXR) {
        if (known == nullptr) {
          status = r_.irSize(in_.file, entry, &entrySize);
          if (status != CDF_OK) return status;
        }
        if (!Inside(entry, entrySize)) return Bad(p_.beyondEnd, entry, entrySize);
      }
      // An entry naming its own VXR is accepted without descending.
      if (type == RECORD_TYPE_VXR && entry != owner) {
        if (depth + 1 > kMaxIndexDepth) return Bad(p_.vxrEntryType, owner, top.image.offsets[slot]);
        status = VisitChain(owner, entry, maxRec, depth + 1, &pending);  // top is stale now
      }
    }
    return status;
  }

  // Checks the VXRs of one next chain from start, in chain order, and queues them so
  // that the last one's entries are checked first.
  CDFstatus VisitChain(std::int64_t from, std::int64_t start, std::int32_t maxRec, int depth,
                       std::vector<PendingVxr> *pending) {
    std::int64_t at = start;
    // The highest record a VXR before the chain's last may reach: the variable's
    // maximum record, or the chain's last record where records are allocated past it.
    std::int32_t lastRecLimit = maxRec;
    bool chainEndRead = false;
    for (;;) {
      if (!visitedVxrs_.insert(at).second ||
          static_cast<std::int64_t>(visitedVxrs_.size()) > vxrLimit_)
        return Bad(p_.vxrTwice, from, static_cast<Off>(at));
      Progress("VXR", at);
      typename G::VXR x{};
      CDFstatus status = r_.vxr(in_.file, at, &x);
      bool headerOnly = false;
      if (status == p_.corrupted) {
        // The reader refuses counts it cannot hold. More than 10 entries fail without
        // a line; a used count beyond the entries still gets its finding below.
        typename G::VXR header{};
        if (r_.vxrHeader(in_.file, at, &header) != CDF_OK ||
            static_cast<std::uint32_t>(header.numEntries) > MAX_VXR_ENTRIES)
          return status;
        x = header;
        headerOnly = true;
      } else if (status != CDF_OK) {
        return status;
      }
      if (x.recordType != RECORD_TYPE_VXR) return Bad(p_.vxrType, at, x.recordType);
      if (!Inside(at, x.recordSize)) return Bad(p_.beyondEnd, at, x.recordSize);
      if (x.recordSize != p_.vxrFixed + p_.vxrSlot * static_cast<std::int64_t>(x.numEntries))
        return Bad(p_.vxrSize, at, x.recordSize);
      if (static_cast<std::uint32_t>(x.numEntries) > MAX_VXR_ENTRIES)
        return Bad(p_.vxrEntries, at, x.numEntries);
      // Compared unsigned, so a negative used count is refused as well.
      if (static_cast<std::uint32_t>(x.numUsedEntries) > static_cast<std::uint32_t>(x.numEntries))
        return Bad(p_.vxrUsed, at, x.numUsedEntries, x.numEntries);
      if (headerOnly) return p_.corrupted;
      pending->push_back(PendingVxr{at, x, 0, depth});
      if (x.nextVxr > 0) {
        // With no entry in use there is no last record to compare.
        if (x.numUsedEntries > 0) {
          const std::int32_t lastRec = x.lastRecs[x.numUsedEntries - 1];
          if (lastRec > lastRecLimit && !chainEndRead) {
            chainEndRead = true;
            std::int32_t end = lastRec;
            if (ChainEndRecord(x.nextVxr, &end)) lastRecLimit = std::max(maxRec, end);
          }
          if (lastRec > lastRecLimit) return Bad(p_.vxrLastRec, at, lastRec, lastRecLimit);
        }
        from = at;
        at = x.nextVxr;
        continue;
      }
      if (x.nextVxr < 0) return Bad(p_.vxrNextNegative, at, x.nextVxr);
      return CDF_OK;
    }
  }

  // Records allocated but not yet written lie past the variable's maximum record, and
  // the allocation items may spread them over several VXRs: so the VXRs of a chain may
  // reach up to the chain's own last record, that of the last used entry of its last
  // VXR that uses any, and no VXR before that one may reach past it. Reads the chain
  // from `from` on, silently and without marking anything visited, and sets *end to
  // that record when one of these VXRs uses an entry (it keeps its value otherwise).
  // False when the chain cannot be followed to its end (a loop, a VXR met before, one
  // that cannot be read): the limit then stays the maximum record. Only VXRs the walk
  // has not met are read, and the walk meets them next, so no VXR is read here twice.
  bool ChainEndRecord(std::int64_t from, std::int32_t *end) {
    std::unordered_set<std::int64_t> seen;
    for (std::int64_t at = from; at != 0;) {
      if (at < 0 || visitedVxrs_.count(at) != 0 || !seen.insert(at).second ||
          static_cast<std::int64_t>(seen.size() + visitedVxrs_.size()) > vxrLimit_)
        return false;
      typename G::VXR x{};
      if (r_.vxr(in_.file, at, &x) != CDF_OK || x.recordType != RECORD_TYPE_VXR ||
          static_cast<std::uint32_t>(x.numEntries) > MAX_VXR_ENTRIES ||
          static_cast<std::uint32_t>(x.numUsedEntries) > static_cast<std::uint32_t>(x.numEntries))
        return false;
      if (x.numUsedEntries > 0) *end = x.lastRecs[x.numUsedEntries - 1];
      at = x.nextVxr;
    }
    return true;
  }

  // ---- helpers ----

  // A record reached through a link lies inside the used space, which the scan checked
  // record by record: new records are placed at its end, so one beyond it would be
  // overwritten by the next record made. Old files do not keep their end of file.
  bool Inside(std::int64_t at, std::int64_t size) const {
    return in_.oldFile || (at >= in_.start && size > 0 && size <= in_.end - at);
  }

  bool DataTypeAccepted(std::int32_t dataType) const {
    return ValidDataType(dataType) && !(p_.refuseNewDataTypes && InValidDataType(dataType));
  }
  static bool IsCharacter(std::int32_t dataType) {
    return dataType == CDF_CHAR || dataType == CDF_UCHAR;
  }

  const ValidationProfile &p_;
  const RecordReaders<G> &r_;
  const ValidationInput &in_;
  std::int64_t tableLimit_ = 1;  // most entries any table of this file may need
  std::int64_t vxrLimit_ = 1;    // most index records the file can hold
  // The file's CDR and GDR as the scan read them, and the records it counted.
  typename G::CDR cdr_{};
  typename G::GDR gdr_{};
  std::int32_t numAttrs_ = 0, rVars_ = 0, zVars_ = 0;
  std::unordered_set<std::int64_t> visitedVxrs_;  // every VXR checked so far

  // ---- record headers the scan read ----
  // The index walks ask for the size and type of the records their entries name,
  // which the scan has read already: the headers of the records entries may name
  // (values and index records) are noted in file order, up to kNotedHeaders, and the
  // walks take them from here. The file does not change while it is validated, so
  // the fields noted are those a second read would give.
  struct Header {
    std::int64_t at;
    Off size;
    std::int32_t type;
  };
  static constexpr std::size_t kNotedHeaders = std::size_t{1} << 16;
  std::vector<Header> headers_;  // ascending offsets

  void NoteHeader(std::int64_t at, Off size, std::int32_t type) {
    if (type != RECORD_TYPE_VVR && type != RECORD_TYPE_CVVR && type != RECORD_TYPE_VXR) return;
    if (headers_.size() >= kNotedHeaders || (!headers_.empty() && headers_.back().at >= at)) return;
    headers_.push_back(Header{at, size, type});
  }

  // The header noted for the record at `at`, or null.
  const Header *KnownHeader(std::int64_t at) const {
    auto it = std::lower_bound(headers_.begin(), headers_.end(), at,
                               [](const Header &h, std::int64_t offset) { return h.at < offset; });
    return it != headers_.end() && it->at == at ? &*it : nullptr;
  }
  std::int64_t foreignEntryAt_ = 0;               // the first entry met in another attribute's chain
  std::int32_t foreignEntryNums_[2] = {0, 0};     // its attribute number, the chain's
  Off sizeValue_ = 0;
};

}  // namespace validation_detail

template <class G>
CDFstatus ValidateWholeFile(const ValidationProfile &profile, const RecordReaders<G> &readers,
                            const ValidationInput &input) {
  // The walk reads a few bytes of each record, records that lie far apart in a large
  // file: the work file reads them without bringing in a whole page for each.
  ScatteredReads scattered(input.file);
  // The tables are bounded by the file's size; should memory still run out, the
  // validation reports it instead of letting the failure leave the library.
  try {
    validation_detail::Walker<G> walker(profile, readers, input);
    return walker.Run();
  } catch (const std::bad_alloc &) {
    return BAD_MALLOC;
  }
}

}  // namespace cdf
