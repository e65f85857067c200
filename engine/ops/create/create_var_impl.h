// Creating an rVariable or a zVariable (IT_RVAR, IT_ZVAR of FN_CREATE), written once
// for both file generations: the checks, the variable's own file of a multi-file CDF,
// the VDR with its default pad, its link at the end of the chain and the GDR's count.
// The generation's description (Generation<G>: engine/vars/var_generation.h,
// legacy/generation.h) supplies its records, write access, abort, refused data types
// and default pads; the lookups are the shared ones of engine/vars.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/put/put_frame.h"
#include "engine/records/generation.h"
#include "engine/stream/paged_file.h"
#include "engine/state/file_names.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/var_setup.h"
#include "engine/vars/lookups.h"
#include "engine/vars/var_generation.h"

namespace cdf::create {

// Whether the current CDF can take a create item: NO_CDF_SELECTED, NO_MORE_ACCESS.
inline CDFstatus UsableCurrent(const CurrentState *cur) {
  if (cur->cdf == nullptr) return NO_CDF_SELECTED;
  if (cur->cdf->magic != OPENCDF_MAGIC_VALID) return NO_MORE_ACCESS;
  return CDF_OK;
}

// Grows a variable table so that slot n exists: the next multiple of 20 above n.
inline bool GrowTable(Var **&table, std::int32_t &slots, std::int32_t n) {
  if (n < slots) return true;
  const std::int32_t newSlots = n / kVarTableStep * kVarTableStep + kVarTableStep;
  auto *grown = static_cast<Var **>(table == nullptr ? cdf_AllocateMemory(sizeof(Var *) * newSlots)
                                                     : cdf_ReallocateMemory(table, sizeof(Var *) * newSlots));
  if (grown == nullptr) return false;
  for (std::int32_t i = slots; i < newSlots; ++i) grown[i] = nullptr;
  table = grown;
  slots = newSlots;
  return true;
}

template <class Ops>
struct VarCreate : put::Frame<Ops> {
  using Gen = typename Ops::Gen;
  using Off = typename Gen::Offset;
  using VDR = typename Gen::VDR;

  // Record types of the two descriptors.
  static constexpr std::int32_t kRvdrType = 3, kZvdrType = 8;
  // VDR flags of a new variable.
  static constexpr std::int32_t kVdrRecVary = 0x1, kVdrPadValue = 0x2;
  // The parts of a VDR after its name: a word per dimension (rVDR), or the dimension
  // count and two words per dimension (zVDR).
  static constexpr std::int64_t kDimWordBytes = 4;
  static constexpr std::int64_t kZNumDimsBytes = 4;
  // Largest dimension size, element count and record size a variable may have.
  static constexpr long kMaxCount = INT32_MAX;

  using put::Frame<Ops>::Abort;

  static CDFstatus Item(ArgCursor *cursor, CurrentState *cur, int zVar) {
    const char *givenName = cursor->Pointer<const char>();
    const long dataType = cursor->Word();
    const long numElems = cursor->Word();
    long numDims = 0;
    const long *dimSizes = nullptr;
    if (zVar) {
      numDims = cursor->Word();
      dimSizes = cursor->Pointer<const long>();
    }
    const long recVary = cursor->Word();
    const long *dimVarys = cursor->Pointer<const long>();
    long *outNum = cursor->Pointer<long>();

    CDFstatus status = UsableCurrent(cur);
    if (status != CDF_OK) return status;
    OpenCDF *cdf = cur->cdf;
    Off headWord = 0;
    std::int32_t n = 0;
    CDFstatus step = Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf), zVar ? SEL_GDR_ZVDR_HEAD : SEL_GDR_RVDR_HEAD,
                                  &headWord, zVar ? SEL_GDR_NUM_ZVARS : SEL_GDR_NUM_RVARS, &n, SEL_END);
    if (step != CDF_OK) return Abort(cdf, step);
    if (n < 0) return Abort(cdf, Gen::kCorrupted);
    std::int64_t head = headWord;
    if (!zVar && cdf->zMode != 0) return ILLEGAL_IN_zMODE;
    // The generation says how much of the type and count words counts.
    const long type = ArgWord<Ops>(dataType);
    const long elems = ArgWord<Ops>(numElems);
    if (!ValidDataType(type) || Ops::RefusedDataType(type)) return BAD_DATA_TYPE;
    if (elems < 1 || elems > kMaxCount || (elems > 1 && type != CDF_CHAR && type != CDF_UCHAR)) return BAD_NUM_ELEMS;
    if (!zVar) numDims = cdf->rVarsNumDims;
    if (zVar && static_cast<unsigned long>(numDims) > static_cast<unsigned long>(CDF_MAX_DIMS)) return BAD_NUM_DIMS;
    if (numDims > 0 && (dimVarys == nullptr || (zVar && dimSizes == nullptr))) return BAD_ARGUMENT;
    if (outNum == nullptr || givenName == nullptr) return BAD_ARGUMENT;
    // Sizes and element counts are 32-bit quantities, and one record must stay
    // addressable with them.
    const long elemBytes = CDFelemSize(type);
    if (elemBytes * elems > kMaxCount) return BAD_NUM_ELEMS;
    std::int64_t recordBytes = elemBytes * elems;
    for (long d = 0; d < numDims; ++d) {
      const long size = zVar ? dimSizes[d] : cdf->rVarsDimSizes[d];
      if (size < 1 || size > kMaxCount) return BAD_DIM_SIZE;
      recordBytes *= size;
      if (recordBytes > kMaxCount) return BAD_DIM_SIZE;
    }

    char name[Gen::kNameLength + 1];
    if (std::strlen(givenName) > static_cast<std::size_t>(Gen::kNameLength)) sX(VAR_NAME_TRUNC, &status);
    strcpyX(name, givenName, Gen::kNameLength);
    if (!ValidVarName(name)) return BAD_VAR_NAME;
    std::int64_t existing = 0;
    int existingZ = 0;
    step = vars::FindVarByNameOf<Gen>(cdf, name, &existing, &existingZ);
    if (step == CDF_OK) return VAR_EXISTS;
    if (step != NO_SUCH_VAR) return Abort(cdf, step);
    if (!Ops::WriteAccess(cdf, 0, &status)) return status;
    // The chain's head and count written below are those the file holds after write
    // access, which may have corrected the file.
    step = Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf), zVar ? SEL_GDR_ZVDR_HEAD : SEL_GDR_RVDR_HEAD, &headWord,
                        zVar ? SEL_GDR_NUM_ZVARS : SEL_GDR_NUM_RVARS, &n, SEL_END);
    if (step != CDF_OK) return Abort(cdf, step);
    if (n < 0) return Abort(cdf, Gen::kCorrupted);
    head = headWord;
    if (type == CDF_TIME_TT2000 && !Ops::TT2000Header(cdf, &status)) return status;
    Var **&table = zVar ? cdf->zVarTable : cdf->rVarTable;
    std::int32_t &slots = zVar ? cdf->zVarSlots : cdf->rVarSlots;
    if (!GrowTable(table, slots, n)) return BAD_MALLOC;

    // A multi-file CDF gives the variable its own file, made empty now.
    std::string varPath;
    if (!cdf->singleFile) {
      if (!CdfFilePath(cdf, zVar ? kZvarFileKind : kRvarFileKind, n, &varPath)) return VAR_CREATE_ERROR;
      PagedFile *varFile = Ops::OpenFile(varPath.c_str(), "w+");
      // Out of streams: the variable file used least recently makes room, once. Where it
      // cannot, the legacy generation says why; the current one reports the create.
      if (varFile == nullptr) {
        if (CDFstatus s = CloseLRUvar(cdf); s != CDF_OK) return Ops::kCloseLruFailureReturned ? s : VAR_CREATE_ERROR;
        varFile = Ops::OpenFile(varPath.c_str(), "w+");
      }
      if (varFile == nullptr) return VAR_CREATE_ERROR;
      if (Ops::CloseFile(varFile) != 0) {
        CDFdeleteFile(varPath.c_str());
        return VAR_CREATE_ERROR;
      }
    }

    VDR vdr{};
    vdr.recordType = zVar ? kZvdrType : kRvdrType;
    vdr.dataType = static_cast<std::int32_t>(type);
    vdr.maxRec = -1;
    vdr.flags = kVdrPadValue | (recVary != 0 ? kVdrRecVary : 0);
    vdr.reserved2 = vdr.reserved3 = -1;
    vdr.numElems = static_cast<std::int32_t>(elems);
    vdr.num = n;
    vdr.cprSprOffset = -1;
    NulPad(name, Gen::kNameLength);
    std::memcpy(vdr.name, name, sizeof vdr.name);
    vdr.zNumDims = static_cast<std::int32_t>(zVar ? numDims : 0);
    for (long d = 0; d < numDims; ++d) {
      if (zVar) vdr.zDimSizes[d] = static_cast<std::int32_t>(dimSizes[d]);
      vdr.dimVarys[d] = dimVarys[d] != 0 ? -1 : 0;
    }
    const std::int64_t padBytes = elemBytes * elems;
    const std::int64_t recordSize =
        rec::Positions<Gen>::kVdrDimsBase +
        (zVar ? kZNumDimsBytes + 2 * kDimWordBytes * numDims : kDimWordBytes * numDims) + padBytes;
    vdr.recordSize = static_cast<Off>(recordSize);
    std::vector<unsigned char> pad;
    try {
      pad.resize(static_cast<std::size_t>(padBytes));
    } catch (...) {
      return BAD_MALLOC;
    }
    Ops::DefaultPad(type, elems, pad.data());

    std::int64_t offset = 0;
    const std::int64_t stampBefore = cdf->workFile->writeCalls;
    step = Ops::AllocateIR(cdf, recordSize, &offset);
    if (step == CDF_OK)
      step = Ops::WriteVDR(cdf, cdf->workFile, offset, zVar, SEL_WHOLE_RECORD, &vdr, pad.data(), SEL_END);
    if (step != CDF_OK && !varPath.empty()) CDFdeleteFile(varPath.c_str());
    if (step == CDF_OK) {
      if (n == 0) {
        head = offset;
      } else {
        // The variable created last is usually still current: its VDR is the one to link.
        const std::int32_t prevNum = zVar && cdf->zMode != 0 ? n - 1 + cdf->rVarCount : n - 1;
        const std::int32_t curNum = zVar || cdf->zMode != 0 ? cdf->curZvarNum : cdf->curRvarNum;
        const std::int64_t curVdr = zVar || cdf->zMode != 0 ? Ops::CurZvarVdr(*cdf) : Ops::CurRvarVdr(*cdf);
        std::int64_t previous = 0;
        if (curNum == prevNum && curVdr > 0 && (zVar || cdf->zMode == 0)) previous = curVdr;
        else step = vars::FindVarByNumberOf<Gen>(cdf, n - 1, zVar, &previous);
        Off link = static_cast<Off>(offset);
        if (step == CDF_OK)
          step = Ops::WriteVDR(cdf, cdf->workFile, previous, zVar, SEL_VDR_NEXT_VDR, &link, SEL_END);
      }
    }
    std::int32_t newCount = n + 1;
    Off headOut = static_cast<Off>(head);
    if (step == CDF_OK)
      step = Ops::WriteGDR(cdf->workFile, Ops::GdrOffset(*cdf), zVar ? SEL_GDR_ZVDR_HEAD : SEL_GDR_RVDR_HEAD, &headOut,
                           zVar ? SEL_GDR_NUM_ZVARS : SEL_GDR_NUM_RVARS, &newCount, SEL_END);
    if (step != CDF_OK) return Abort(cdf, step);
    if (zVar) {
      cdf->zVarCount = newCount;
      cdf->curZvarNum = cdf->zMode != 0 ? n + cdf->rVarCount : n;
      Ops::SetCurZvarVdr(*cdf, offset);
      *outNum = cdf->curZvarNum;
    } else {
      cdf->rVarCount = newCount;
      cdf->curRvarNum = n;
      Ops::SetCurRvarVdr(*cdf, offset);
      *outNum = n;
    }
    vars::NoteVarAppendedOf<Gen>(cdf, zVar, name, offset, stampBefore);
    return status;
  }
};

}  // namespace cdf::create
