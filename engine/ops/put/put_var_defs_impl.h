// The put items that change the definition of the current variable and give it its
// first records, and its storage items (compression, sparseness), written once for
// both file generations over the generation's description (Generation<G>:
// engine/vars/var_generation.h, legacy/generation.h). Every item reads its arguments first (the put frame), then
// applies the variable rule, its own checks in order, write access and its steps. A
// definition change reaches the VDR at once and, when the variable's Var is built, the
// Var too, so values written afterwards use the new definition.
//
// A Var that holds a staging area sized for an old blocking factor or record size
// loses the area when either changes: these items only change them while the variable
// has no record, so nothing staged is lost, and the next staged write takes a fresh
// area of the new size instead of running past the old one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/convert.h"
#include "core/memory.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/get/get_internal.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/put/put_frame.h"
#include "engine/ops/put/put_var_defs.h"
#include "engine/records/allocation.h"
#include "engine/records/generation.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/pads.h"
#include "engine/state/var.h"
#include "engine/vars/var_setup.h"
#include "engine/vars/dim_parms.h"

namespace cdf::put {

template <class Ops>
struct VarDefItems : Frame<Ops> {
  using Gen = typename Ops::Gen;
  using Off = typename Gen::Offset;
  using VDR = typename Gen::VDR;
  using CPR = typename Gen::CPR;

  using Frame<Ops>::Abort;
  using Frame<Ops>::GainWriteAccess;

  // Bytes of a VDR before its dimension fields (340 current, 128 legacy).
  static constexpr std::int64_t kVdrFixedBytes = rec::Positions<Gen>::kVdrDimsBase;
  // Fixed bytes of a CPR (24 current, 20 legacy); each parameter adds 4.
  static constexpr std::int64_t kCprFixedBytes = rec::Positions<Gen>::kParms;
  static constexpr std::int64_t kCprParmBytes = 4;
  // Largest staging block of a compressed variable: 18,000 units of 64 KiB.
  static constexpr std::int64_t kMaxCompressedBlockBytes = 18000LL * 65536;
  // Bytes of pads the initial-records item writes per call: a run that stays in the
  // processor caches between the fill and the write.
  static constexpr std::int64_t kPadRunBytes = std::int64_t{2} << 20;
  // Highest record number.
  static constexpr std::int64_t kMaxRecord = std::numeric_limits<std::int32_t>::max();

  static bool Fits32(std::int64_t v) { return v >= 0 && v <= std::numeric_limits<std::int32_t>::max(); }

  // The current variable of an item, after the variable rule.
  struct Target {
    bool zItem = false;       // the item is the zVariable one of its pair
    std::int32_t number = -1; // current number (zMode numbering in zMode 1 and 2)
    std::int32_t listNum = -1;  // number within its real list
    int realZ = 0;            // the variable is really a zVariable
    std::int64_t vdr = 0;     // its VDR
    Var *var = nullptr;       // its Var, when built
  };

  // The variable rule: zMode, the current number, its VDR and its Var (looked up, or built
  // when `build`). A failure to find or build it otherwise than by refusal aborts.
  static CDFstatus VariableRule(OpenCDF *cdf, bool zItem, bool build, Target *t) {
    if (cdf->zMode != 0 && !zItem) return ILLEGAL_IN_zMODE;
    const bool zSel = zItem || cdf->zMode != 0;
    t->zItem = zItem;
    t->number = zSel ? cdf->curZvarNum : cdf->curRvarNum;
    if (t->number < 0) return NO_VAR_SELECTED;
    if (CDFstatus s = VarIdentity(cdf, t->number, zItem ? 1 : 0, &t->listNum, &t->realZ, &t->var); s != CDF_OK)
      return s;
    t->realZ = CurrentVarMode(cdf, zItem ? 1 : 0);
    if (build && t->var == nullptr) {
      if (CDFstatus s = vars::InitCurrentVarOf<Gen>(cdf, zItem ? 1 : 0, &t->var); s != CDF_OK) return Abort(cdf, s);
    }
    if (t->var != nullptr) {
      t->vdr = Ops::VdrOffset(*t->var);
    } else {
      t->vdr = zSel ? Ops::CurZvarVdr(*cdf) : Ops::CurRvarVdr(*cdf);
      if (t->vdr <= 0) {
        // Held by the read-only cache or not yet located: find it by number (the
        // selection stays as it is).
        if (CDFstatus s = vars::FindVarByNumberOf<Gen>(cdf, t->listNum, t->realZ, &t->vdr); s != CDF_OK)
          return s == NO_SUCH_VAR ? s : Abort(cdf, s);
      }
    }
    return CDF_OK;
  }

  // The current offset of the variable's VDR as the selection keeps it.
  static void SetCurrentVdr(OpenCDF *cdf, const Target &t, std::int64_t offset) {
    (t.zItem || cdf->zMode != 0 ? Ops::SetCurZvarVdr : Ops::SetCurRvarVdr)(*cdf, offset);
  }

  static CDFstatus ReadWholeVdr(OpenCDF *cdf, const Target &t, VDR *image) {
    *image = VDR{};
    const CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, t.vdr, t.realZ, SEL_WHOLE_RECORD, image, nullptr, SEL_END);
    return s == CDF_OK ? s : Abort(cdf, s);
  }

  // A pad value written with the record may answer a warning (a negative zero into a
  // VAX layout): it is handed back, only an error takes the CDF down.
  static CDFstatus WriteWholeVdr(OpenCDF *cdf, const Target &t, std::int64_t offset, VDR *image, void *pad) {
    const CDFstatus s = Ops::WriteVDR(cdf, cdf->workFile, offset, t.realZ, SEL_WHOLE_RECORD, image, pad, SEL_END);
    return IsError(s) ? Abort(cdf, s) : s;
  }

  // Whether the variable has a record written (the VDR's highest record) or, tested in
  // the order given, allocated (its index). indexFirst: the index is asked first.
  static CDFstatus HasRecords(OpenCDF *cdf, const Target &t, std::int32_t maxRec, bool indexFirst, bool *has) {
    std::int32_t last = -1;
    if (!indexFirst && maxRec >= 0) {
      *has = true;
      return CDF_OK;
    }
    if (CDFstatus s = vars::LastRecordOf<Gen>(cdf, t.vdr, t.realZ, &last); s != CDF_OK) return Abort(cdf, s);
    *has = last >= 0 || maxRec >= 0;
    return CDF_OK;
  }

  // The number of dimensions of the variable's real kind, checked against the limit.
  static CDFstatus RealDims(OpenCDF *cdf, const Target &t, const VDR &image, std::int32_t *numDims,
                     std::int32_t *sizes) {
    if (t.realZ) {
      *numDims = image.zNumDims;
      for (std::int32_t d = 0; d < *numDims && d < kMaxDims; ++d) sizes[d] = image.zDimSizes[d];
    } else if (CDFstatus s = Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf), SEL_GDR_RNUM_DIMS, numDims,
                                       SEL_GDR_RDIM_SIZES, sizes, SEL_END);
               s != CDF_OK) {
      return Abort(cdf, s);
    }
    if (*numDims < 0 || *numDims > kMaxDims) return Abort(cdf, Gen::kCorrupted);
    return CDF_OK;
  }

  // Forgets the staging area of a Var whose block size changed (see the file comment).
  static void DropStageArea(Var *var) {
    Ops::SetStageAreaOffset(*var, -1);
    Ops::SetStageBlockOffset(*var, -1);
    var->stageAreaBytes = 0;
    var->stageFirstRecord = var->stageLastRecord = -1;
    var->stageModified = 0;
  }

  // Recomputes the Var's blocking factor; drops its staging area when the blocking
  // factor or the stored record size differ from those the area was made for.
  static CDFstatus RecomputeBlocking(OpenCDF *cdf, Var *var, std::int32_t oldFactor, std::int32_t oldRecordBytes) {
    if (CDFstatus s = vars::CalcBFOf<Gen>(cdf, var); s != CDF_OK) return Abort(cdf, s);
    if (Ops::StageAreaOffset(*var) != -1 &&
        (var->blockingFactor != oldFactor || var->bytesPerStoredRecord != oldRecordBytes))
      DropStageArea(var);
    return CDF_OK;
  }

  // The blocking-factor limit of a compressed, record-varying variable: *factor is
  // lowered until a block of that many records is at most the largest compressed block.
  // toZero: a single record above the limit lowers it to 0 (the default) with the
  // status; else it stops at 1 without one. Returns CDF_OK or BLOCKINGFACTOR_TOO_LARGE.
  static CDFstatus LimitBlockingFactor(OpenCDF *cdf, const Target &t, const VDR &image, bool toZero,
                                std::int32_t *factor) {
    std::int32_t numDims = 0, sizes[kMaxDims] = {0};
    if (CDFstatus s = RealDims(cdf, t, image, &numDims, sizes); s != CDF_OK) return s;
    // Record bytes in 64 bits, held at "above the limit" once they pass it.
    std::int64_t r = std::int64_t{std::max(image.numElems, 0)} * CDFelemSize(image.dataType);
    for (std::int32_t d = 0; d < numDims; ++d)
      if (image.dimVarys[d] != NOVARY)
        r = std::min<std::int64_t>(r * std::max(sizes[d], 0), kMaxCompressedBlockBytes + 1);
    r = std::min<std::int64_t>(r, kMaxCompressedBlockBytes + 1);
    std::int64_t b = *factor;
    if (b * r <= kMaxCompressedBlockBytes) return CDF_OK;
    if (r > kMaxCompressedBlockBytes) {
      *factor = toZero ? 0 : 1;
      return toZero ? BLOCKINGFACTOR_TOO_LARGE : CDF_OK;
    }
    while (b * r > kMaxCompressedBlockBytes) b /= 2;
    *factor = static_cast<std::int32_t>(b);
    return BLOCKINGFACTOR_TOO_LARGE;
  }

  // ---------------------------------------------------------------- definition items

  // IT_RVAR_NAME / IT_ZVAR_NAME.
  static CDFstatus PutName(OpenCDF *cdf, bool zItem, const char *name) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, false, &t); s != CDF_OK) return s;
    if (name == nullptr) return BAD_ARGUMENT;
    CDFstatus merged = CDF_OK;
    // The caller's text is copied, cut and padded; never written to.
    char field[Gen::kNameLength + 1] = {0};
    const std::size_t length = strnlen(name, Gen::kNameLength + 1);
    if (length > Gen::kNameLength) sX(VAR_NAME_TRUNC, &merged);
    std::memcpy(field, name, std::min<std::size_t>(length, Gen::kNameLength));
    if (!ValidVarName(field)) return BAD_VAR_NAME;
    std::int64_t found = 0;
    int foundZ = 0;
    const CDFstatus s = vars::FindVarByNameOf<Gen>(cdf, field, &found, &foundZ);
    if (s == CDF_OK) {
      if (found != t.vdr || foundZ != t.realZ) return VAR_EXISTS;
    } else if (s != NO_SUCH_VAR) {
      return Abort(cdf, s);
    }
    if (CDFstatus w = GainWriteAccess(cdf); w != CDF_OK) return w;
    NulPad(field, Gen::kNameLength);
    if (CDFstatus w = Ops::WriteVDR(cdf, cdf->workFile, t.vdr, t.realZ, SEL_VDR_NAME, field, SEL_END); w != CDF_OK)
      return Abort(cdf, w);
    InvalidateNameIndex(cdf);
    return merged;
  }

  // The start of a variance change: the whole VDR read, refused while the variable has
  // a record written or allocated, then write access. The first write access of an old
  // file corrects its VDRs (layout, blocking factor), so the image the item changes and
  // writes back whole is read again after it.
  static CDFstatus BeginVarianceChange(OpenCDF *cdf, const Target &t, VDR *image) {
    if (CDFstatus s = ReadWholeVdr(cdf, t, image); s != CDF_OK) return s;
    bool has = false;
    if (CDFstatus s = HasRecords(cdf, t, image->maxRec, false, &has); s != CDF_OK) return s;
    if (has) return CANNOT_CHANGE;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    return ReadWholeVdr(cdf, t, image);
  }

  // IT_RVAR_REC_VARY / IT_ZVAR_REC_VARY.
  static CDFstatus PutRecVary(OpenCDF *cdf, bool zItem, bool varies) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, false, &t); s != CDF_OK) return s;
    VDR image;
    if (CDFstatus s = BeginVarianceChange(cdf, t, &image); s != CDF_OK) return s;
    if (varies) {
      image.flags |= VDR_FLAG_RECORD_VARIES;
    } else {
      image.flags &= ~VDR_FLAG_RECORD_VARIES;
      if (image.blockingFactor >= 2) image.blockingFactor = 1;
    }
    if (CDFstatus s = WriteWholeVdr(cdf, t, t.vdr, &image, nullptr); s != CDF_OK) return s;
    if (t.var == nullptr) return CDF_OK;
    const std::int32_t oldFactor = t.var->blockingFactor, oldBytes = t.var->bytesPerStoredRecord;
    t.var->recVariance = varies ? VARY : NOVARY;
    return RecomputeBlocking(cdf, t.var, oldFactor, oldBytes);
  }

  // Sets the Var's stored-record sizes from its values per record and value size;
  // false when they do not fit 32 bits.
  static bool SetStoredSizes(Var *var) {
    const std::int64_t elems = std::int64_t{var->valuesPerStoredRecord} * var->elemsPerValue;
    const std::int64_t bytes = std::int64_t{var->valuesPerStoredRecord} * var->valueBytes;
    if (!Fits32(elems) || !Fits32(bytes)) return false;
    var->elemsPerStoredRecord = static_cast<std::int32_t>(elems);
    var->bytesPerStoredRecord = static_cast<std::int32_t>(bytes);
    return true;
  }

  // IT_RVAR_DIM_VARYS / IT_ZVAR_DIM_VARYS.
  static CDFstatus PutDimVarys(OpenCDF *cdf, bool zItem, const long *varys) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, false, &t); s != CDF_OK) return s;
    if (varys == nullptr) return BAD_ARGUMENT;
    if (cdf->zMode == ZMODE_ON_VARYING_DIMS && !t.realZ) return CANNOT_CHANGE;
    VDR image;
    if (CDFstatus s = BeginVarianceChange(cdf, t, &image); s != CDF_OK) return s;
    const std::int32_t numDims = t.realZ ? image.zNumDims : cdf->rVarsNumDims;
    if (numDims < 0 || numDims > kMaxDims) return Abort(cdf, Gen::kCorrupted);
    for (std::int32_t d = 0; d < numDims; ++d) image.dimVarys[d] = varys[d] != 0 ? VARY : NOVARY;
    if (CDFstatus s = WriteWholeVdr(cdf, t, t.vdr, &image, nullptr); s != CDF_OK) return s;
    Var *var = t.var;
    if (var == nullptr) return CDF_OK;
    const std::int32_t oldFactor = var->blockingFactor, oldBytes = var->bytesPerStoredRecord;
    if (CDFstatus s = rec::CalcDimParmsOf<Gen>(cdf, t.vdr, t.realZ, &var->dimCount, var->dimSizes, var->dimVariances);
        s != CDF_OK)
      return Abort(cdf, s);
    CalcNumDimValues(cdf, var);
    if (!CalcRecValues(var) || !SetStoredSizes(var)) return Abort(cdf, Gen::kCorrupted);
    return RecomputeBlocking(cdf, var, oldFactor, oldBytes);
  }

  static bool IsCharacterType(std::int32_t type) { return type == CDF_CHAR || type == CDF_UCHAR; }

  // IT_RVAR_DATA_SPEC / IT_ZVAR_DATA_SPEC.
  static CDFstatus PutDataSpec(OpenCDF *cdf, bool zItem, std::int32_t type, std::int32_t count) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, false, &t); s != CDF_OK) return s;
    if (!ValidDataType(type) || Ops::RefusedDataType(type)) return BAD_DATA_TYPE;
    constexpr std::int32_t kKeepCount = -99;
    if (count < 1 && count != kKeepCount) return BAD_NUM_ELEMS;
    if (!IsCharacterType(type) && count != 1 && count != kKeepCount) return BAD_NUM_ELEMS;
    std::int32_t flags = 0, storedType = 0, storedCount = 0, maxRec = -1;
    if (CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, t.vdr, t.realZ, SEL_VDR_FLAGS, &flags, SEL_VDR_DATA_TYPE,
                                &storedType, SEL_VDR_NUM_ELEMS, &storedCount, SEL_VDR_MAX_REC, &maxRec, SEL_END);
        s != CDF_OK)
      return Abort(cdf, s);
    // A kept count must suit the new type too: several elements only for characters.
    const std::int32_t newCount = count == kKeepCount ? storedCount : count;
    if (newCount < 1 || (!IsCharacterType(type) && newCount != 1)) return BAD_NUM_ELEMS;
    if (!EquivDataTypes(type, storedType) || newCount != storedCount) {
      bool has = false;
      if (CDFstatus s = HasRecords(cdf, t, maxRec, false, &has); s != CDF_OK) return s;
      if (has) return CANNOT_CHANGE;
      if (flags & VDR_FLAG_PAD_VALUE) return CANNOT_CHANGE;
    }
    // The sizes a built Var takes must fit before anything is written.
    const std::int64_t valueBytes = std::int64_t{CDFelemSize(type)} * newCount;
    if (t.var != nullptr && (!Fits32(valueBytes * std::max(t.var->valuesPerRecord, 1)) ||
                             !Fits32(std::int64_t{t.var->valuesPerRecord} * newCount)))
      return BAD_NUM_ELEMS;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    if (CDFstatus s = Ops::WriteVDR(cdf, cdf->workFile, t.vdr, t.realZ, SEL_VDR_DATA_TYPE, &type, SEL_VDR_NUM_ELEMS,
                                 &newCount, SEL_END);
        s != CDF_OK)
      return Abort(cdf, s);
    Var *var = t.var;
    if (var == nullptr) return CDF_OK;
    const std::int32_t oldFactor = var->blockingFactor, oldBytes = var->bytesPerStoredRecord;
    var->dataType = type;
    var->elemsPerValue = newCount;
    var->elemBytes = CDFelemSize(type);
    var->valueBytes = static_cast<std::int32_t>(valueBytes);
    var->elemsPerRecord = var->valuesPerRecord * newCount;
    var->bytesPerRecord = var->valuesPerRecord * var->valueBytes;
    if (!SetStoredSizes(var)) return Abort(cdf, Gen::kCorrupted);
    ValueConverter encode = nullptr, decode = nullptr;
    if (CDFstatus s = ConversionFunction(type, HostEncoding(), cdf->encoding, cdf->negZeroToPositive, &encode);
        s != CDF_OK)
      return Abort(cdf, s);
    if (CDFstatus s = ConversionFunction(type, cdf->encoding, cdf->decoding, cdf->negZeroToPositive, &decode);
        s != CDF_OK)
      return Abort(cdf, s);
    var->encodeFn = encode;
    var->decodeFn = decode;
    if (Ops::StageAreaOffset(*var) != -1 && (var->blockingFactor != oldFactor || var->bytesPerStoredRecord != oldBytes))
      DropStageArea(var);
    return CDF_OK;
  }

  // The bytes a VDR without a pad value holds.
  static std::int64_t VdrBytesWithoutPad(const OpenCDF *cdf, const Target &t, const VDR &image) {
    return kVdrFixedBytes + (t.realZ ? 4 + 8 * std::int64_t{image.zNumDims} : 4 * std::int64_t{cdf->rVarsNumDims});
  }

  // The record that names the VDR at `vdr` (of number `num`): the VDR of number - 1 of
  // the same kind, or the GDR for number 0, checked to point at it. *prev is that VDR's
  // offset, 0 for the GDR. The previous variable's Var, when built, says where it is.
  static CDFstatus FindPredecessor(OpenCDF *cdf, const Target &t, std::int32_t num, std::int64_t *prev) {
    Off points = 0;
    if (num == 0) {
      *prev = 0;
      if (CDFstatus s = Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf),
                                     t.realZ ? SEL_GDR_ZVDR_HEAD : SEL_GDR_RVDR_HEAD, &points, SEL_END);
          s != CDF_OK)
        return s;
      return points == t.vdr ? CDF_OK : Gen::kCorrupted;
    }
    Var **table = t.realZ ? cdf->zVarTable : cdf->rVarTable;
    const std::int32_t slots = t.realZ ? cdf->zVarSlots : cdf->rVarSlots;
    if (table != nullptr && num - 1 < slots && table[num - 1] != nullptr && Ops::VdrOffset(*table[num - 1]) > 0) {
      std::int32_t prevNum = -1;
      const std::int64_t at = Ops::VdrOffset(*table[num - 1]);
      if (Ops::ReadVDR(cdf, cdf->workFile, at, t.realZ, SEL_VDR_NUM, &prevNum, SEL_VDR_NEXT_VDR, &points, SEL_END) ==
              CDF_OK &&
          prevNum == num - 1 && points == t.vdr) {
        *prev = at;
        return CDF_OK;
      }
    }
    if (CDFstatus s = vars::FindVarByNumberOf<Gen>(cdf, num - 1, t.realZ, prev); s != CDF_OK)
      return s == NO_SUCH_VAR ? Gen::kCorrupted : s;
    if (CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, *prev, t.realZ, SEL_VDR_NEXT_VDR, &points, SEL_END); s != CDF_OK)
      return s;
    return points == t.vdr ? CDF_OK : Gen::kCorrupted;
  }

  // IT_RVAR_PAD_VALUE / IT_ZVAR_PAD_VALUE.
  static CDFstatus PutPadValue(OpenCDF *cdf, bool zItem, const void *value) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, true, &t); s != CDF_OK) return s;
    if (value == nullptr) return BAD_ARGUMENT;
    Var *var = t.var;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    if (var->dataType == CDF_TIME_TT2000) {
      CDFstatus status = CDF_OK;
      if (!Ops::TT2000Header(cdf, &status)) return IsError(status) ? status : CDF_INTERNAL_ERROR;
    }
    VDR image;
    if (CDFstatus s = ReadWholeVdr(cdf, t, &image); s != CDF_OK) return s;
    const std::int64_t padBytes = std::int64_t{CDFelemSize(image.dataType)} * image.numElems;
    const std::int64_t bare = VdrBytesWithoutPad(cdf, t, image);
    const bool hasPad = (image.flags & VDR_FLAG_PAD_VALUE) != 0;
    // The VDR's size must be what its fields say, and its type and count those of the Var.
    if (padBytes <= 0 || image.recordSize != bare + (hasPad ? padBytes : 0) || image.num != t.listNum ||
        image.dataType != var->dataType || image.numElems != var->elemsPerValue)
      return Abort(cdf, Gen::kCorrupted);
    // The writer converts the value into the file's encoding; it works on a copy.
    std::vector<unsigned char> pad(static_cast<std::size_t>(padBytes));
    std::memcpy(pad.data(), value, pad.size());
    // The write of the pad may meet a negative zero on its way into a VAX layout: the
    // warning is merged and the put goes on.
    CDFstatus merged = CDF_OK;
    if (hasPad) {
      if (!sX(Ops::WriteVDR(cdf, cdf->workFile, t.vdr, t.realZ, SEL_VDR_PAD_VALUE, pad.data(), SEL_END), &merged))
        return Abort(cdf, merged);
    } else {
      // The VDR grows by one value and may move: whoever names it is found first.
      std::int64_t prev = 0;
      if (CDFstatus s = FindPredecessor(cdf, t, image.num, &prev); s != CDF_OK) return Abort(cdf, s);
      std::int64_t moved = t.vdr;
      if (CDFstatus s = Ops::ResizeIR(cdf, t.vdr, image.recordSize + padBytes, &moved); s != CDF_OK)
        return Abort(cdf, s);
      image.flags |= VDR_FLAG_PAD_VALUE;
      image.recordSize += padBytes;
      if (!sX(WriteWholeVdr(cdf, t, moved, &image, pad.data()), &merged)) return merged;
      if (moved != t.vdr) {
        Off link = static_cast<Off>(moved);
        const CDFstatus s = prev != 0
                                ? Ops::WriteVDR(cdf, cdf->workFile, prev, t.realZ, SEL_VDR_NEXT_VDR, &link, SEL_END)
                                : Ops::WriteGDR(cdf->workFile, Ops::GdrOffset(*cdf),
                                                t.realZ ? SEL_GDR_ZVDR_HEAD : SEL_GDR_RVDR_HEAD, &link, SEL_END);
        if (s != CDF_OK) return Abort(cdf, s);
        Ops::SetVdrOffset(*var, moved);
        SetCurrentVdr(cdf, t, moved);
        InvalidateNameIndex(cdf);
      }
    }
    switch (var->kind) {
      case VAR_KIND_STANDARD:
      case VAR_KIND_SPARSE_RECORDS:
        // Allocated records after the last one written are padded again, with the new
        // value, by the next write beyond them.
        if (var->lastAllocatedRecord > var->maxRecord) var->lastWrittenRecord = var->maxRecord;
        return merged;
      case VAR_KIND_COMPRESSED: case VAR_KIND_SPARSE_COMPRESSED: case VAR_KIND_SPARSE_ARRAYS:
      case VAR_KIND_SPARSE_ARRAYS_RECORDS: case VAR_KIND_MULTI_FILE:
        return merged;
      default:
        return CDF_INTERNAL_ERROR;
    }
  }

  // IT_RVAR_BLOCKING_FACTOR / IT_ZVAR_BLOCKING_FACTOR.
  static CDFstatus PutBlockingFactor(OpenCDF *cdf, bool zItem, std::int32_t factor) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, true, &t); s != CDF_OK) return s;
    Var *var = t.var;
    switch (var->kind) {
      case VAR_KIND_STANDARD: case VAR_KIND_MULTI_FILE: break;
      case VAR_KIND_SPARSE_RECORDS:
        if (Ops::StageAreaOffset(*var) != -1) return CANNOT_CHANGE;
        break;
      case VAR_KIND_COMPRESSED: case VAR_KIND_SPARSE_COMPRESSED:
        if (var->maxRecord >= 0) return CANNOT_CHANGE;
        break;
      case VAR_KIND_SPARSE_ARRAYS: case VAR_KIND_SPARSE_ARRAYS_RECORDS: return UNKNOWN_SPARSENESS;
      default: return CDF_INTERNAL_ERROR;
    }
    if (factor < 0) return BAD_BLOCKING_FACTOR;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    VDR image;
    if (CDFstatus s = ReadWholeVdr(cdf, t, &image); s != CDF_OK) return s;
    const bool varies = (image.flags & VDR_FLAG_RECORD_VARIES) != 0;
    CDFstatus merged = CDF_OK;
    if (!varies && factor >= 2) factor = 1;
    if ((image.flags & VDR_FLAG_COMPRESSED) && varies && factor != 0) {
      const CDFstatus s = LimitBlockingFactor(cdf, t, image, false, &factor);
      if (IsError(s)) return s;
      sX(s, &merged);
    }
    if (CDFstatus s = Ops::WriteVDR(cdf, cdf->workFile, t.vdr, t.realZ, SEL_VDR_BLOCKING_FACTOR, &factor, SEL_END);
        s != CDF_OK)
      return Abort(cdf, s);
    if (CDFstatus s = RecomputeBlocking(cdf, var, var->blockingFactor, var->bytesPerStoredRecord); s != CDF_OK)
      return s;
    return merged;
  }

  // ---------------------------------------------------------------- record items

  // IT_RVAR_INITIAL_RECS / IT_ZVAR_INITIAL_RECS: records 0 .. n-1 written with pads.
  static CDFstatus PutInitialRecords(OpenCDF *cdf, bool zItem, long count) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, true, &t); s != CDF_OK) return s;
    Var *var = t.var;
    if (var->maxRecord >= 0) return CANNOT_CHANGE;
    // The last record must have a number.
    if (count < 1 || count - 1 > kMaxRecord) return BAD_INITIAL_RECS;
    if (var->recVariance == NOVARY && count != 1) return BAD_INITIAL_RECS;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    if (!cdf->singleFile && var->varFile == nullptr) {
      if (CDFstatus s = vars::OpenVarOf<Gen>(cdf, var); s != CDF_OK) return Abort(cdf, s);
    }
    // The pads of every record go out a bounded run of whole records at a time, from
    // one buffer of that run: the file receives the same bytes as from one buffer of
    // every record, without a buffer as large as all of them.
    const std::int64_t recordBytes = std::max<std::int64_t>(var->bytesPerStoredRecord, 1);
    const long run =
        static_cast<long>(std::min<std::int64_t>(count, std::max<std::int64_t>(1, kPadRunBytes / recordBytes)));
    std::int32_t shape = 0;
    void *buffer = nullptr;
    const CDFstatus built = Ops::BuildPadBuffer(cdf, var, run, &shape, &buffer);
    // The fill-value lookup goes through CDFlib; a damaged file can take the CDF (and
    // this Var) down on the way.
    if (cdf->magic != OPENCDF_MAGIC_VALID) {
      cdf_FreeMemory(buffer);
      return IsError(built) ? built : NO_MORE_ACCESS;
    }
    if (built != CDF_OK) return built;
    // A buffer of every record holds one record and one value at its start as well.
    if (ForcedPadShape() > shape) shape = ForcedPadShape();
    CDFstatus merged = CDF_OK;
    const std::int64_t perRecord = var->valuesPerStoredRecord;
    auto write = [&](std::int32_t record, std::int32_t offset, std::int64_t values) {
      const CDFstatus s = Ops::WriteVarValues(cdf, var, record, offset, values, buffer);
      sX(s, &merged);
      return !IsError(s);
    };
    bool ok = true;
    switch (shape) {
      case PAD_BUFFER_ALL_RECORDS:
        for (long r = 0; ok && r < count; r += run)
          ok = write(static_cast<std::int32_t>(r), 0, std::min(run, count - r) * perRecord);
        break;
      case PAD_BUFFER_ONE_RECORD:
        for (long r = 0; ok && r < count; ++r) ok = write(static_cast<std::int32_t>(r), 0, perRecord);
        break;
      default:
        for (long r = 0; ok && r < count; ++r)
          for (std::int64_t v = 0; ok && v < perRecord; ++v)
            ok = write(static_cast<std::int32_t>(r), static_cast<std::int32_t>(v * var->valueBytes), 1);
        break;
    }
    cdf_FreeMemory(buffer);
    if (!ok) return Abort(cdf, merged);
    return merged;
  }

  // IT_RVAR_ALLOC_RECS / IT_ZVAR_ALLOC_RECS and IT_RVAR_ALLOC_BLOCK / IT_ZVAR_ALLOC_BLOCK:
  // records first .. last allocated.
  static CDFstatus PutAllocation(OpenCDF *cdf, bool zItem, long first, long last) {
    Target t;
    if (cdf->zMode != 0 && !zItem) return ILLEGAL_IN_zMODE;
    if ((zItem || cdf->zMode != 0 ? cdf->curZvarNum : cdf->curRvarNum) < 0) return NO_VAR_SELECTED;
    if (first < 0 || last < first || last > kMaxRecord) return BAD_ALLOCATE_RECS;
    if (CDFstatus s = VariableRule(cdf, zItem, true, &t); s != CDF_OK) return s;
    Var *var = t.var;
    if (var->recVariance == NOVARY && (first != 0 || last != 0)) return BAD_ALLOCATE_RECS;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    CDFstatus merged = CDF_OK;
    switch (var->kind) {
      case VAR_KIND_STANDARD:
        // A standard variable's records are allocated without gaps.
        if (first > std::int64_t{var->lastAllocatedRecord} + 1) {
          sX(PRECEEDING_RECORDS_ALLOCATED, &merged);
          first = var->lastAllocatedRecord + 1;
        }
        [[fallthrough]];
      case VAR_KIND_SPARSE_RECORDS: {
        AllocationRequest request{};
        request.firstRecord = static_cast<std::int32_t>(first);
        request.lastRecord = static_cast<std::int32_t>(last);
        request.recordType = RECORD_TYPE_VVR;
        request.newBlock = 0;
        // Records already allocated are passed over (SOME_ALREADY_ALLOCATED, merged).
        if (!sX(rec::AllocateRecordsOf<Gen>(cdf, var, request), &merged)) return Abort(cdf, merged);
        var->lastAllocatedRecord = std::max(var->lastAllocatedRecord, static_cast<std::int32_t>(last));
        return merged;
      }
      case VAR_KIND_COMPRESSED: case VAR_KIND_SPARSE_COMPRESSED: case VAR_KIND_SPARSE_ARRAYS:
      case VAR_KIND_SPARSE_ARRAYS_RECORDS:
        return CANNOT_ALLOCATE_RECORDS;
      case VAR_KIND_MULTI_FILE:
        return MULTI_FILE_FORMAT;
      default:
        return CDF_INTERNAL_ERROR;
    }
  }

  // ---------------------------------------------------------------- compression, sparseness

  // Gives a variable's CPR back after checking it is one: type 11, 24 + 4p bytes with
  // at most 5 parameters, inside the used space.
  static CDFstatus FreeCpr(OpenCDF *cdf, std::int64_t offset) {
    Off eof = 0, size = 0;
    std::int32_t type = 0, numParms = 0;
    if (CDFstatus s = Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf), SEL_GDR_EOF, &eof, SEL_END); s != CDF_OK)
      return s;
    if (offset <= 0 || offset >= eof) return Gen::kCorrupted;
    if (CDFstatus s = Ops::ReadCPR(cdf->workFile, offset, SEL_CPR_RECORD_SIZE, &size, SEL_CPR_RECORD_TYPE, &type,
                                SEL_CPR_NUM_PARMS, &numParms, SEL_END);
        s != CDF_OK)
      return s;
    if (type != RECORD_TYPE_CPR || numParms < 0 || numParms > kMaxCompressionParms ||
        size != kCprFixedBytes + kCprParmBytes * numParms || size > eof - offset)
      return Gen::kCorrupted;
    return Ops::WasteIR(cdf, offset, size);
  }

  // IT_RVAR_COMPRESSION / IT_ZVAR_COMPRESSION.
  static CDFstatus PutCompression(OpenCDF *cdf, bool zItem, long type, const long *parmWords) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, false, &t); s != CDF_OK) return s;
    // Only the parameters the type takes are read.
    const int p = CompressionParmsCount(type);
    if (p > 0 && parmWords == nullptr) return BAD_ARGUMENT;
    long parms[kMaxCompressionParms] = {0};
    for (int i = 0; i < p && i < kMaxCompressionParms; ++i) parms[i] = parmWords[i];
    if (CDFstatus s = ValidateCompression(type, parms); s != CDF_OK) return s;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    if (!cdf->singleFile) return type == COMPRESSION_NONE ? CDF_OK : CANNOT_COMPRESS;
    VDR image;
    if (CDFstatus s = ReadWholeVdr(cdf, t, &image); s != CDF_OK) return s;
    bool has = false;
    if (CDFstatus s = HasRecords(cdf, t, image.maxRec, true, &has); s != CDF_OK) return s;
    if (has) return CANNOT_COMPRESS;
    if ((image.flags & VDR_FLAG_SPARSE_ARRAYS) && type != COMPRESSION_NONE) return CANNOT_COMPRESS;
    CDFstatus merged = CDF_OK;
    if ((image.flags & VDR_FLAG_RECORD_VARIES) && image.blockingFactor != 0) {
      const CDFstatus s = LimitBlockingFactor(cdf, t, image, Ops::kCompressionCapToZero, &image.blockingFactor);
      if (IsError(s)) return s;
      sX(s, &merged);
    }
    if (image.flags & VDR_FLAG_COMPRESSED) {
      if (CDFstatus s = FreeCpr(cdf, image.cprSprOffset); s != CDF_OK) return Abort(cdf, s);
      image.flags &= ~VDR_FLAG_COMPRESSED;
      image.cprSprOffset = -1;
    }
    if (type != COMPRESSION_NONE) {
      CPR cpr{};
      cpr.recordSize = kCprFixedBytes + kCprParmBytes * p;
      cpr.recordType = RECORD_TYPE_CPR;
      cpr.compressionType = static_cast<std::int32_t>(type);
      cpr.reservedA = 0;
      cpr.numParms = p;
      for (int i = 0; i < p; ++i) cpr.parms[i] = static_cast<std::int32_t>(parms[i]);
      std::int64_t at = 0;
      if (CDFstatus s = Ops::AllocateIR(cdf, cpr.recordSize, &at); s != CDF_OK) return Abort(cdf, s);
      if (CDFstatus s = Ops::WriteCPR(cdf->workFile, at, SEL_WHOLE_RECORD, &cpr, SEL_END); s != CDF_OK)
        return Abort(cdf, s);
      image.flags |= VDR_FLAG_COMPRESSED;
      image.cprSprOffset = static_cast<Off>(at);
    }
    if (CDFstatus s = WriteWholeVdr(cdf, t, t.vdr, &image, nullptr); s != CDF_OK) return s;
    Var *var = t.var;
    if (var == nullptr) return merged;
    const std::int32_t oldFactor = var->blockingFactor, oldBytes = var->bytesPerStoredRecord;
    if (CDFstatus s = vars::VariableTypeOf<Gen>(cdf, t.vdr, t.realZ, &var->kind); s != CDF_OK) return Abort(cdf, s);
    if (type != COMPRESSION_NONE) {
      var->compressionType = static_cast<std::int32_t>(type);
      for (int i = 0; i < kMaxCompressionParms; ++i) var->compressionParms[i] = static_cast<std::int32_t>(parms[i]);
      var->reservePercent = 0;
    }
    if (CDFstatus s = RecomputeBlocking(cdf, var, oldFactor, oldBytes); s != CDF_OK) return s;
    return merged;
  }

  // IT_RVAR_SPARSE_RECORDS / IT_ZVAR_SPARSE_RECORDS.
  static CDFstatus PutSparseRecords(OpenCDF *cdf, bool zItem, std::int32_t mode) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, false, &t); s != CDF_OK) return s;
    if (CDFstatus s = GainWriteAccess(cdf); s != CDF_OK) return s;
    if (!cdf->singleFile) return mode == NO_SPARSERECORDS ? CDF_OK : CANNOT_SPARSERECORDS;
    std::int32_t maxRec = -1, flags = 0;
    if (CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, t.vdr, t.realZ, SEL_VDR_MAX_REC, &maxRec, SEL_VDR_FLAGS, &flags,
                                SEL_END);
        s != CDF_OK)
      return Abort(cdf, s);
    bool has = false;
    if (CDFstatus s = HasRecords(cdf, t, maxRec, false, &has); s != CDF_OK) return s;
    if (has) return CANNOT_SPARSERECORDS;
    if (!(flags & VDR_FLAG_RECORD_VARIES) && mode != NO_SPARSERECORDS) return CANNOT_SPARSERECORDS;
    if (static_cast<std::uint32_t>(mode) > static_cast<std::uint32_t>(PREV_SPARSERECORDS)) return UNKNOWN_SPARSENESS;
    if (CDFstatus s = Ops::WriteVDR(cdf, cdf->workFile, t.vdr, t.realZ, SEL_VDR_SPARSE_RECORDS, &mode, SEL_END);
        s != CDF_OK)
      return Abort(cdf, s);
    if (t.var == nullptr) return CDF_OK;
    if (CDFstatus s = vars::VariableTypeOf<Gen>(cdf, t.vdr, t.realZ, &t.var->kind); s != CDF_OK) return Abort(cdf, s);
    t.var->padWithPrevious = mode == PREV_SPARSERECORDS ? 1 : 0;
    return CDF_OK;
  }

  // IT_RVAR_SPARSE_ARRAYS / IT_ZVAR_SPARSE_ARRAYS: sparse arrays are never written; only
  // "none" is accepted.
  static CDFstatus PutSparseArrays(OpenCDF *cdf, bool zItem, long type) {
    Target t;
    if (CDFstatus s = VariableRule(cdf, zItem, false, &t); s != CDF_OK) return s;
    if (type == 0) return CDF_OK;
    return cdf->singleFile ? UNKNOWN_SPARSENESS : CANNOT_SPARSEARRAYS;
  }

  // The definition and record items CDFput1 serves.
  static bool ServesDefinition(long item) {
    switch (item) {
      case IT_RVAR_NAME: case IT_ZVAR_NAME: case IT_RVAR_REC_VARY: case IT_ZVAR_REC_VARY: case IT_RVAR_DIM_VARYS:
      case IT_ZVAR_DIM_VARYS: case IT_RVAR_DATA_SPEC: case IT_ZVAR_DATA_SPEC: case IT_RVAR_PAD_VALUE:
      case IT_ZVAR_PAD_VALUE: case IT_RVAR_INITIAL_RECS: case IT_ZVAR_INITIAL_RECS: case IT_RVAR_BLOCKING_FACTOR:
      case IT_ZVAR_BLOCKING_FACTOR: case IT_RVAR_ALLOC_RECS: case IT_ZVAR_ALLOC_RECS: case IT_RVAR_ALLOC_BLOCK:
      case IT_ZVAR_ALLOC_BLOCK:
        return true;
      default:
        return false;
    }
  }
  // The compression and sparseness items CDFput2 serves.
  static bool ServesStorage(long item) {
    switch (item) {
      case IT_RVAR_COMPRESSION: case IT_ZVAR_COMPRESSION: case IT_RVAR_SPARSE_RECORDS: case IT_ZVAR_SPARSE_RECORDS:
      case IT_RVAR_SPARSE_ARRAYS: case IT_ZVAR_SPARSE_ARRAYS:
        return true;
      default:
        return false;
    }
  }

  // Serves one of them; w holds the item's argument words, already read.
  static CDFstatus Item(OpenCDF *cdf, long item, const long *w) {
    switch (item) {
      case IT_RVAR_NAME: case IT_ZVAR_NAME:
        return PutName(cdf, item == IT_ZVAR_NAME, get::Out<const char>(w[0]));
      case IT_RVAR_REC_VARY: case IT_ZVAR_REC_VARY:
        return PutRecVary(cdf, item == IT_ZVAR_REC_VARY, w[0] != 0);
      case IT_RVAR_DIM_VARYS: case IT_ZVAR_DIM_VARYS:
        return PutDimVarys(cdf, item == IT_ZVAR_DIM_VARYS, get::Out<const long>(w[0]));
      case IT_RVAR_DATA_SPEC: case IT_ZVAR_DATA_SPEC:
        return PutDataSpec(cdf, item == IT_ZVAR_DATA_SPEC, static_cast<std::int32_t>(w[0]),
                           static_cast<std::int32_t>(w[1]));
      case IT_RVAR_PAD_VALUE: case IT_ZVAR_PAD_VALUE:
        return PutPadValue(cdf, item == IT_ZVAR_PAD_VALUE, get::Out<const void>(w[0]));
      case IT_RVAR_INITIAL_RECS: case IT_ZVAR_INITIAL_RECS:
        return PutInitialRecords(cdf, item == IT_ZVAR_INITIAL_RECS, w[0]);
      case IT_RVAR_BLOCKING_FACTOR: case IT_ZVAR_BLOCKING_FACTOR:
        return PutBlockingFactor(cdf, item == IT_ZVAR_BLOCKING_FACTOR, static_cast<std::int32_t>(w[0]));
      // Records 0 .. n-1; a count below 1 gives an empty range, which is refused.
      case IT_RVAR_ALLOC_RECS: case IT_ZVAR_ALLOC_RECS:
        return PutAllocation(cdf, item == IT_ZVAR_ALLOC_RECS, 0, w[0] < 1 ? -1 : w[0] - 1);
      case IT_RVAR_ALLOC_BLOCK: case IT_ZVAR_ALLOC_BLOCK:
        return PutAllocation(cdf, item == IT_ZVAR_ALLOC_BLOCK, w[0], w[1]);
      case IT_RVAR_COMPRESSION: case IT_ZVAR_COMPRESSION:
        return PutCompression(cdf, item == IT_ZVAR_COMPRESSION, w[0], get::Out<const long>(w[1]));
      case IT_RVAR_SPARSE_RECORDS: case IT_ZVAR_SPARSE_RECORDS:
        return PutSparseRecords(cdf, item == IT_ZVAR_SPARSE_RECORDS, static_cast<std::int32_t>(w[0]));
      case IT_RVAR_SPARSE_ARRAYS: case IT_ZVAR_SPARSE_ARRAYS:
        return PutSparseArrays(cdf, item == IT_ZVAR_SPARSE_ARRAYS, w[0]);
      default:
        return CDF_INTERNAL_ERROR;
    }
  }
};

}  // namespace cdf::put
