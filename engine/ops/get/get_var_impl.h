// The get items on variables that report facts, written once for both file
// generations over the generation's description (Generation<G>, as for
// get_items_impl.h) and the shared lookups and index searches: the dimensions and
// record counts, the description of the current variable, its pad value, compression
// and sparseness, and the statistics of its record index. The value and hyper items
// are the description's own.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/convert.h"
#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/ops/get/get_internal.h"
#include "engine/records/generation.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/record_search.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"

namespace cdf::get {

// The current variable as the variable rule finds it.
struct CurrentVar {
  // In zMode this is curZvarNum, which counts the rVariables first and the zVariables after them,
  // so it may differ from the number stored in the VDR.
  std::int32_t number = -1;  // as the caller numbers it
  // File offset that the VDR reads below take together with realZ.
  std::int64_t vdr = -1;     // its VDR
  // Chosen by CurrentVarMode, since in zMode an IT_ZVAR item may land on an rVariable. The VDR
  // reads need the real kind, not the kind the item names.
  int realZ = 0;             // 1 when it is really a zVariable
  // Null is a normal state here: StagedRecords then answers 0 and AllocatedRun has nothing to
  // flush.
  Var *var = nullptr;        // its Var when built
};

// Item is the entry. It answers the file-wide items itself, passes value and hyper items to Ops,
// and sends the rest to CurrentVariableItem, which applies VariableRule before any field is read.
// Two kinds of failure run through the methods: a refusal, such as no variable selected or an
// unknown name, is returned with the CDF still open, while a failed file read goes through Abort
// first. Ops supplies the record reads and offsets of one file generation, so nothing here may
// assume an offset width.
template <class Ops>
struct VarItems {
  using G = typename Ops::Gen;

  // Hands back the failure that led here, not a status of the abort itself. The callers return at
  // once with this value and do not use cdf again.
  static CDFstatus Abort(OpenCDF *cdf, CDFstatus failure) {
    Ops::Abort(cdf);
    return failure;
  }

  // Whether an item of a variable pair is the zVariable one.
  static bool IsZItem(long item) {
    // An item that is not listed counts as an rVariable item: VariableRule would then refuse it in
    // zMode and use the current rVariable outside it. A new zVariable item therefore needs a case
    // here as well as in CurrentVariableItem.
    switch (item) {
      case IT_ZVAR_NAME: case IT_ZVAR_DATATYPE: case IT_ZVAR_NUM_ELEMS: case IT_ZVAR_NUM_DIMS:
      case IT_ZVAR_DIM_SIZES: case IT_ZVAR_REC_VARY: case IT_ZVAR_DIM_VARYS: case IT_ZVAR_NUMBER:
      case IT_ZVAR_MAX_REC: case IT_ZVAR_MAX_ALLOC_REC: case IT_ZVAR_PAD_VALUE: case IT_ZVAR_BLOCKING_FACTOR:
      case IT_ZVAR_NUM_INDEX_RECORDS: case IT_ZVAR_NUM_INDEX_ENTRIES: case IT_ZVAR_NUM_INDEX_LEVELS:
      case IT_ZVAR_COMPRESSION: case IT_ZVAR_SPARSE_RECORDS: case IT_ZVAR_SPARSE_ARRAYS:
      case IT_ZVAR_NUM_RECS_WRITTEN: case IT_ZVAR_NUM_RECS_ALLOC: case IT_ZVAR_NEXT_ALLOC_REC:
      case IT_ZVAR_ALLOC_RUN_LAST: case IT_ZVAR_VALUE: case IT_ZVAR_HYPERDATA: case IT_ZVAR_SEQ_VALUE:
      case IT_ZVARS_RECORD_DATA:
        return true;
      default:
        return false;
    }
  }

  // The built Var of the current variable, if any.
  static Var *BuiltVar(OpenCDF *cdf, bool zItem, std::int32_t n) {
    // Stays null when no table applies, which the check at the end turns into "not built".
    Var **table = nullptr;
    std::int32_t slot = n, count = 0, slots = 0;
    // In zMode the numbers run through the rVariables first. With 3 rVariables, number 2 is slot 2
    // of the rVariable table and number 4 is slot 4 - 3 = 1 of the zVariable table.
    if (cdf->zMode != 0) {
      if (n < cdf->rVarCount) table = cdf->rVarTable, count = cdf->rVarCount, slots = cdf->rVarSlots;
      else table = cdf->zVarTable, slot = n - cdf->rVarCount, count = cdf->zVarCount, slots = cdf->zVarSlots;
    } else if (zItem) {
      table = cdf->zVarTable, count = cdf->zVarCount, slots = cdf->zVarSlots;
    } else {
      table = cdf->rVarTable, count = cdf->rVarCount, slots = cdf->rVarSlots;
    }
    // The slot must lie below both the variable count and the allocated slots, as the table may be
    // shorter than the count. A slot inside both can still hold null for a variable not built yet.
    if (table == nullptr || slot < 0 || slot >= count || slot >= slots) return nullptr;
    return table[slot];
  }

  // The variable rule.
  static CDFstatus VariableRule(OpenCDF *cdf, bool zItem, CurrentVar *v) {
    // In zMode all variables are presented as zVariables, so an rVariable item is refused before
    // any selection is looked at.
    if (cdf->zMode != 0 && !zItem) return ILLEGAL_IN_zMODE;
    // The number and the VDR offset are picked by the same condition and must stay in step, or the
    // item would describe one variable under the number of another.
    v->number = cdf->zMode != 0 || zItem ? cdf->curZvarNum : cdf->curRvarNum;
    // Checked before the VDR offset is fetched, so the reads that follow start from a selected
    // variable.
    if (v->number == -1) return NO_VAR_SELECTED;
    v->vdr = cdf->zMode != 0 || zItem ? Ops::CurZvarVdr(*cdf) : Ops::CurRvarVdr(*cdf);
    v->realZ = CurrentVarMode(cdf, zItem ? 1 : 0);
    v->var = BuiltVar(cdf, zItem, v->number);
    return CDF_OK;
  }

  // Records staged and not yet in the file, counted as allocated and written.
  static std::int32_t StagedRecords(const OpenCDF *cdf, const Var *var, std::int32_t kind, std::int32_t vdrMaxRec) {
    // Without a single file, a built Var, a stage area and a first staged record there is nothing
    // to add to the counts taken from the index.
    if (!cdf->singleFile || var == nullptr || Ops::StageAreaOffset(*var) == -1 || var->stageFirstRecord == -1) return 0;
    // Sparse-record variables count whatever is staged. Compressed ones count only while the stage
    // has no block offset, and the remaining kinds add nothing.
    const bool counts = kind == VAR_KIND_SPARSE_RECORDS ||
                        ((kind == VAR_KIND_COMPRESSED || kind == VAR_KIND_SPARSE_COMPRESSED) &&
                         Ops::StageBlockOffset(*var) == -1);
    if (!counts) return 0;
    // In 64 bits: the maximum record comes from the file and may be any 32-bit value.
    const std::int64_t staged =
        std::int64_t{std::min(var->stageLastRecord, vdrMaxRec)} - std::int64_t{var->stageFirstRecord} + 1;
    // The staged range is cut at the highest record in the VDR. Records 10 to 19 staged with a
    // maximum of 14 give 14 - 10 + 1 = 5; with a maximum of 7 the result is -2, which the clamp
    // turns into 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(staged, 0, INT32_MAX));
  }

  // Reads one 32-bit VDR field of the current variable (a failure aborts).
  static CDFstatus VdrField(OpenCDF *cdf, const CurrentVar &v, long sel, std::int32_t *value) {
    // Fit for fields of exactly 32 bits, since value is one int32. Names, offsets and pad values
    // are read with ReadVDR directly.
    const CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, v.vdr, v.realZ, sel, value, SEL_END);
    return s == CDF_OK ? s : Abort(cdf, s);
  }

  // IT_ZVARS_MAX_REC: the highest record over the zVariables (and the rVariables in zMode 1, 2).
  static CDFstatus ZVarsMaxRec(OpenCDF *cdf, long *out) {
    // Outside zMode the rVariables are left out, and -1 is the answer when there is no zVariable
    // or none has a record.
    std::int32_t best = cdf->zMode != 0 ? cdf->rVarsMaxRec : -1;
    typename G::Offset at = 0;  // read at the generation's width
    std::int32_t count = 0;
    CDFstatus s =
        Ops::ReadGDR(cdf->workFile, Ops::GdrOffset(*cdf), SEL_GDR_ZVDR_HEAD, &at, SEL_GDR_NUM_ZVARS, &count, SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    // Both the GDR's count and a zero link end the walk, so a chain that loops back on itself
    // still stops after count steps.
    for (std::int32_t i = 0; i < count && at != 0; ++i) {
      std::int32_t maxRec = -1;
      // One read takes the maximum and replaces at with the link to the next VDR, so at already
      // points ahead when the loop comes round.
      if ((s = Ops::ReadVDR(cdf, cdf->workFile, at, 1, SEL_VDR_MAX_REC, &maxRec, SEL_VDR_NEXT_VDR, &at, SEL_END)) != CDF_OK)
        return Abort(cdf, s);
      best = std::max(best, maxRec);
    }
    *out = best;
    return CDF_OK;
  }

  // IT_RVAR_NUMBER and IT_ZVAR_NUMBER.
  static CDFstatus VarNumber(OpenCDF *cdf, bool zItem, const char *name, long *out) {
    // Works by name and needs no current variable, so it repeats the zMode refusal of VariableRule
    // instead of calling it.
    if (cdf->zMode != 0 && !zItem) return ILLEGAL_IN_zMODE;
    std::int64_t vdr = 0;
    int isZ = 0;
    // The search reports which list the name was found in; isZ then selects the VDR kind and the
    // numbering below.
    CDFstatus s = vars::FindVarByNameOf<G>(cdf, name, &vdr, &isZ);
    // An unknown name is an ordinary answer to the caller and must not close the CDF, unlike the
    // other failures of the search.
    if (s == NO_SUCH_VAR) return s;
    if (s != CDF_OK) return Abort(cdf, s);
    std::int32_t num = 0;
    if ((s = Ops::ReadVDR(cdf, cdf->workFile, vdr, isZ, SEL_VDR_NUM, &num, SEL_END)) != CDF_OK) return Abort(cdf, s);
    // The VDR holds the number within its own list. In zMode a zVariable is shifted past the
    // rVariables: with 3 rVariables, zVariable 1 is reported as 4 and rVariable 1 stays 1.
    if (cdf->zMode != 0) {
      *out = static_cast<long>(num) + (isZ ? cdf->rVarCount : 0);
      return CDF_OK;
    }
    // Outside zMode the two kinds are separate to the caller, so a name that belongs to the other
    // kind counts as not found.
    if ((isZ != 0) != zItem) return NO_SUCH_VAR;
    *out = num;
    return CDF_OK;
  }

  // IT_RVAR_PAD_VALUE and IT_ZVAR_PAD_VALUE. Without a pad of its own the variable's
  // default pad fills every element of one value (a character variable of n elements gets n
  // pad characters).
  static CDFstatus PadValue(OpenCDF *cdf, const CurrentVar &v, void *out) {
    // The type and element count are needed on both paths below, as they set how many bytes are
    // filled or converted in the caller's buffer.
    std::int32_t flags = 0, dataType = 0, numElems = 0;
    CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, v.vdr, v.realZ, SEL_VDR_FLAGS, &flags, SEL_VDR_DATA_TYPE, &dataType,
                            SEL_VDR_NUM_ELEMS, &numElems, SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    // Both values come from the file and steer writes into the caller's buffer, so they are
    // checked before out is touched.
    if (numElems < 1 || !ValidDataType(dataType)) return Abort(cdf, G::kCorrupted);
    if ((flags & VDR_FLAG_PAD_VALUE) == 0) {
      bool older = false;
      // Which set of default pads applies depends on the file, so Ops is asked before the buffer
      // is filled.
      if ((s = Ops::OlderDefaultPads(cdf, &older)) != CDF_OK) return s;
      if (older) DefaultPadValuePre350(dataType, numElems, out);
      else DefaultPadValue(dataType, numElems, out);
      // The defaults are in the host's encoding; the caller reads the CDF's decoding. A
      // negative zero met by the conversion is a warning, merged.
      CDFstatus merged = CDF_OK;
      // Converts in place, with out as both source and destination.
      s = ConvertBuffer(HostEncoding(), cdf->decoding, cdf->negZeroToPositive, dataType, numElems, out, out);
      if (IsError(s)) return Abort(cdf, s);
      // The note that the variable has no pad value goes in before the conversion's status, so the
      // caller learns that this is a default even when the conversion had nothing to say.
      sX(NO_PADVALUE_SPECIFIED, &merged);
      sX(s, &merged);
      return merged;
    }
    if ((s = Ops::ReadVDR(cdf, cdf->workFile, v.vdr, v.realZ, SEL_VDR_PAD_VALUE, out, SEL_END)) != CDF_OK)
      return Abort(cdf, s);
    // A stored pad is in the encoding of the file, not of the host as the defaults are, hence the
    // different source encoding.
    s = ConvertBuffer(cdf->encoding, cdf->decoding, cdf->negZeroToPositive, dataType, numElems, out, out);
    if (IsError(s)) return Abort(cdf, s);
    return s;
  }

  // IT_ZVAR_COMPRESSION / IT_RVAR_COMPRESSION and IT_ZVAR_SPARSE_ARRAYS / IT_RVAR_SPARSE_ARRAYS.
  static CDFstatus CompressionOrSparseness(OpenCDF *cdf, const CurrentVar &v, bool compression, long *type, long *parms,
                                    long *pct) {
    std::int32_t flags = 0;
    typename G::Offset at = 0;  // read at the generation's width
    // One offset field serves both compression and sparse arrays. The flags read with it tell
    // whether it leads to a CPR, to an SPR or to neither, so at must not be followed before its
    // flag has been tested.
    CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, v.vdr, v.realZ, SEL_VDR_FLAGS, &flags, SEL_VDR_CPR_SPR_OFFSET, &at,
                            SEL_END);
    if (s != CDF_OK) return Abort(cdf, s);
    if (compression) {
      // An uncompressed variable answers with 100 percent and leaves parms untouched.
      if ((flags & VDR_FLAG_COMPRESSED) == 0) {
        *type = kNoCompression;
        *pct = 100;
        return CDF_OK;
      }
      typename G::CPR cpr{};
      if ((s = Ops::ReadCPR(cdf->workFile, at, SEL_WHOLE_RECORD, &cpr, SEL_END)) != CDF_OK) return Abort(cdf, s);
      // The parameter count comes from the file and bounds the copy into the caller's array, so it
      // is checked before the first parameter is moved.
      if (cpr.numParms < 0 || cpr.numParms > MAX_COMPRESSION_PARMS) return Abort(cdf, G::kCorrupted);
      *type = cpr.compressionType;
      for (std::int32_t i = 0; i < cpr.numParms; ++i) parms[i] = cpr.parms[i];
      std::int64_t percent = 0;
      // The percentage is not stored in the CPR; it is worked out for the variable at each call.
      if ((s = rec::CalcCompressionPctOf<G>(cdf, v.vdr, v.realZ, &percent)) != CDF_OK) return Abort(cdf, s);
      *pct = percent;
      return CDF_OK;
    }
    *pct = 100;
    // Sparse arrays report 100 percent whether or not the flag is set, and without the flag parms
    // stays untouched.
    if ((flags & VDR_FLAG_SPARSE_ARRAYS) == 0) {
      *type = kNoSparseArrays;
      return CDF_OK;
    }
    typename G::SPR spr{};
    if ((s = Ops::ReadSPR(cdf->workFile, at, SEL_WHOLE_RECORD, &spr, SEL_END)) != CDF_OK) return Abort(cdf, s);
    // Same bound as for compression, again before the copy.
    if (spr.numParms < 0 || spr.numParms > MAX_COMPRESSION_PARMS) return Abort(cdf, G::kCorrupted);
    *type = spr.sparseArraysType;
    for (std::int32_t i = 0; i < spr.numParms; ++i) parms[i] = spr.parms[i];
    return CDF_OK;
  }

  // IT_RVAR_NUM_INDEX_RECORDS / IT_ZVAR_NUM_INDEX_RECORDS, IT_RVAR_NUM_INDEX_ENTRIES /
  // IT_ZVAR_NUM_INDEX_ENTRIES, IT_ZVAR_NUM_INDEX_LEVELS / IT_RVAR_NUM_INDEX_LEVELS.
  static CDFstatus IndexCounts(OpenCDF *cdf, const CurrentVar &v, long item, long *out) {
    // A multi-file CDF answers zero for the three counts. The status tells the caller why, and the
    // CDF stays open.
    if (!cdf->singleFile) {
      if (out) *out = 0;
      return MULTI_FILE_FORMAT;
    }
    std::int32_t vxrs = 0, entries = 0, levels = 0;
    // Null stands for the allocated and written record totals, which are not wanted here. One call
    // gives all three index figures and item then picks one.
    if (CDFstatus s = rec::IndexingStatisticsOf<G>(cdf, v.vdr, v.realZ, &vxrs, &entries, nullptr, nullptr, &levels);
        s != CDF_OK)
      return s;
    if (out)
      *out = item == IT_RVAR_NUM_INDEX_RECORDS || item == IT_ZVAR_NUM_INDEX_RECORDS ? vxrs
             : item == IT_RVAR_NUM_INDEX_ENTRIES || item == IT_ZVAR_NUM_INDEX_ENTRIES ? entries
                                                                                      : levels;
    return CDF_OK;
  }

  // IT_ZVAR_NUM_RECS_WRITTEN / IT_RVAR_NUM_RECS_WRITTEN and IT_ZVAR_NUM_RECS_ALLOC /
  // IT_RVAR_NUM_RECS_ALLOC.
  static CDFstatus RecordCounts(OpenCDF *cdf, const CurrentVar &v, bool written, long *out) {
    // The kind decides where the count comes from: the VDR's highest record, or the index together
    // with the stage.
    std::int32_t maxRec = -1, kind = 0;
    if (CDFstatus s = VdrField(cdf, v, SEL_VDR_MAX_REC, &maxRec); s != CDF_OK) return s;
    if (CDFstatus s = vars::VariableTypeOf<G>(cdf, v.vdr, v.realZ, &kind); s != CDF_OK) return Abort(cdf, s);
    long answer = 0;
    // Here the records run from 0 without gaps as far as this count is concerned, so the highest
    // record gives it: 9 means 10 records, and -1 means 0. A standard variable takes this path for
    // written records only, as its allocation may reach further.
    if (kind == VAR_KIND_MULTI_FILE || (written && kind == VAR_KIND_STANDARD)) {
      answer = static_cast<long>(maxRec) + 1;
    } else if (written && (kind == VAR_KIND_SPARSE_ARRAYS || kind == VAR_KIND_SPARSE_ARRAYS_RECORDS)) {
      // The number of written records is not offered for variables with sparse arrays; their
      // allocated count still goes through the index below.
      return CDF_INTERNAL_ERROR;
    } else if (kind >= VAR_KIND_STANDARD && kind <= VAR_KIND_SPARSE_ARRAYS_RECORDS) {
      // The branch relies on the kinds from VAR_KIND_STANDARD to VAR_KIND_SPARSE_ARRAYS_RECORDS
      // having consecutive values.
      std::int32_t alloc = 0, writ = 0;
      if (CDFstatus s = rec::IndexingStatisticsOf<G>(cdf, v.vdr, v.realZ, nullptr, nullptr, &alloc, &writ, nullptr);
          s != CDF_OK)
        return s;
      // The index does not know the records still in the stage, so they are added to either total.
      // An index total of 40 with 5 staged records answers 45.
      answer = static_cast<long>(written ? writ : alloc) + StagedRecords(cdf, v.var, kind, maxRec);
    } else {
      return CDF_INTERNAL_ERROR;
    }
    if (out) *out = answer;
    return CDF_OK;
  }

  // IT_RVAR_MAX_ALLOC_REC and IT_ZVAR_MAX_ALLOC_REC.
  static CDFstatus MaxAllocRec(OpenCDF *cdf, const CurrentVar &v, long *out) {
    std::int32_t maxRec = -1, kind = 0;
    if (CDFstatus s = VdrField(cdf, v, SEL_VDR_MAX_REC, &maxRec); s != CDF_OK) return s;
    if (CDFstatus s = vars::VariableTypeOf<G>(cdf, v.vdr, v.realZ, &kind); s != CDF_OK) return Abort(cdf, s);
    // A multi-file variable has no index to search, so its highest record is also the last one
    // allocated.
    if (!cdf->singleFile) {
      *out = maxRec;
      return CDF_OK;
    }
    std::int32_t last = -1;
    // Last record according to the index. The stage can lie beyond it and is taken into account
    // next.
    if (CDFstatus s = vars::LastRecordOf<G>(cdf, v.vdr, v.realZ, &last); s != CDF_OK) return Abort(cdf, s);
    // Records only staged reach up to the staged block's last record (never past the
    // highest record written); the answer is a record number, not a count.
    *out = StagedRecords(cdf, v.var, kind, maxRec) > 0 ? std::max(last, std::min(v.var->stageLastRecord, maxRec)) : last;
    return CDF_OK;
  }

  // IT_RVAR_NEXT_ALLOC_REC / IT_ZVAR_NEXT_ALLOC_REC and IT_RVAR_ALLOC_RUN_LAST /
  // IT_ZVAR_ALLOC_RUN_LAST.
  static CDFstatus AllocatedRun(OpenCDF *cdf, const CurrentVar &v, bool next, long recordWord, long *out) {
    const auto record = static_cast<std::int32_t>(recordWord);
    // Refused before anything is flushed or searched, so a bad record number leaves the file as it
    // is.
    if (record < 0) return BAD_REC_NUM;
    // The write of the staged block may answer an informational status (a block stored
    // plain: DID_NOT_COMPRESS): it is merged with the item's own; only its error is
    // returned in place of the answer.
    CDFstatus merged = CDF_OK;
    // The searches below see the index alone, so staged records must reach the file first or they
    // would be reported as not allocated. With read-only access nothing is flushed.
    if (!cdf->readOnlyMode) {
      std::int32_t flags = 0, sparse = 0;
      CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, v.vdr, v.realZ, SEL_VDR_FLAGS, &flags, SEL_VDR_SPARSE_RECORDS,
                              &sparse, SEL_END);
      if (s != CDF_OK) return Abort(cdf, s);
      // Without compression or sparse records, or without a built Var, there is no stage to write.
      if (((flags & VDR_FLAG_COMPRESSED) != 0 || sparse != 0) && v.var != nullptr)
        if (!sX(vars::FlushStageOf<G>(cdf, v.var), &merged)) return merged;
    }
    std::int32_t found = 0;
    if (next) {
      std::int32_t answer = -1;
      if (CDFstatus s = rec::NextRecordOf<G>(cdf, v.vdr, v.realZ, record, &answer, &found); s != CDF_OK)
        return Abort(cdf, s);
      // No allocated record was found for the request. This is a plain answer, so the CDF stays
      // open.
      if (!found) return NO_SUCH_RECORD;
      *out = answer;
      return merged;
    }
    std::int32_t last = -1;
    // Asks only for the last record of the index entry that holds record; the nulls skip the other
    // results.
    if (CDFstatus s = rec::SearchForRecordOf<G>(cdf, v.vdr, v.realZ, record, nullptr, &last, nullptr, &found);
        s != CDF_OK)
      return Abort(cdf, s);
    // For the end of a run the starting record must itself be allocated.
    if (!found) return NO_SUCH_RECORD;
    // Runs of adjacent entries count as one run; each step moves strictly forward.
    while (last < INT32_MAX) {
      // With entries 0-4, 5-9 and 12-15, record 3 first gives last = 4. Looking up 5 moves it to
      // 9, record 10 is not found, and the answer is 9.
      std::int32_t further = -1;
      if (CDFstatus s = rec::SearchForRecordOf<G>(cdf, v.vdr, v.realZ, last + 1, nullptr, &further, nullptr, &found);
          s != CDF_OK)
        return Abort(cdf, s);
      // An entry that does not end beyond last would keep the loop from advancing, so it ends the
      // run as a gap does.
      if (!found || further <= last) break;
      last = further;
    }
    *out = last;
    return merged;
  }

  // Items on the current variable (everything past the variable rule).
  static CDFstatus CurrentVariableItem(OpenCDF *cdf, long item, long *w) {
    CurrentVar v;
    // The item code alone tells the rule which kind the caller means; v then carries the real kind
    // into the cases.
    if (CDFstatus s = VariableRule(cdf, IsZItem(item), &v); s != CDF_OK) return s;
    switch (item) {
      case IT_RVAR_NAME:
      case IT_ZVAR_NAME: {
        // Zero-filled with one byte more than the longest name, so a name that takes up its whole
        // field is still terminated.
        char name[G::kNameLength + 1] = {0};
        if (CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, v.vdr, v.realZ, SEL_VDR_NAME, name, SEL_END); s != CDF_OK)
          return Abort(cdf, s);
        // The copy is limited to kNameLength characters, so the caller's buffer must have room for
        // that length and the terminator.
        strcpyX(Out<char>(w[0]), name, G::kNameLength);
        return CDF_OK;
      }
      case IT_RVAR_DATATYPE:
      case IT_ZVAR_DATATYPE: {
        std::int32_t dataType = 0;
        if (CDFstatus s = VdrField(cdf, v, SEL_VDR_DATA_TYPE, &dataType); s != CDF_OK) return s;
        // Affects only a real rVariable whose stored type falls under the rule and whose name is
        // EPOCH. The type is changed in the answer, not in the file, and the name is read only
        // when the cheaper tests have passed.
        if (!v.realZ && cdf->fixEpochPending && EpochRuleApplies(dataType)) {
          char name[G::kNameLength + 1] = {0};
          if (CDFstatus s = Ops::ReadVDR(cdf, cdf->workFile, v.vdr, 0, SEL_VDR_NAME, name, SEL_END); s != CDF_OK)
            return Abort(cdf, s);
          if (strcmpITB(name, "EPOCH") == 0) dataType = CDF_EPOCH;
        }
        *Out<long>(w[0]) = dataType;
        return CDF_OK;
      }
      case IT_RVAR_NUM_ELEMS:
      case IT_ZVAR_NUM_ELEMS:
      case IT_RVAR_MAX_REC:
      case IT_ZVAR_MAX_REC:
      case IT_RVAR_BLOCKING_FACTOR:
      case IT_ZVAR_BLOCKING_FACTOR:
      case IT_RVAR_SPARSE_RECORDS:
      case IT_ZVAR_SPARSE_RECORDS: {
        // These items differ only in the field they read. The blocking factor is what remains at
        // the end of the chain, so a new case label above needs its own branch here or it would
        // report the blocking factor.
        const long sel = item == IT_RVAR_NUM_ELEMS || item == IT_ZVAR_NUM_ELEMS   ? SEL_VDR_NUM_ELEMS
                         : item == IT_RVAR_MAX_REC || item == IT_ZVAR_MAX_REC     ? SEL_VDR_MAX_REC
                         : item == IT_RVAR_SPARSE_RECORDS || item == IT_ZVAR_SPARSE_RECORDS ? SEL_VDR_SPARSE_RECORDS
                                                                                            : SEL_VDR_BLOCKING_FACTOR;
        std::int32_t value = 0;
        if (CDFstatus s = VdrField(cdf, v, sel, &value); s != CDF_OK) return s;
        *Out<long>(w[0]) = value;
        return CDF_OK;
      }
      case IT_RVAR_REC_VARY:
      case IT_ZVAR_REC_VARY: {
        std::int32_t flags = 0;
        // Record variance is one bit of the flags word and is turned into VARY or NOVARY for the
        // caller.
        if (CDFstatus s = VdrField(cdf, v, SEL_VDR_FLAGS, &flags); s != CDF_OK) return s;
        *Out<long>(w[0]) = (flags & VDR_FLAG_RECORD_VARIES) != 0 ? VARY : NOVARY;
        return CDF_OK;
      }
      case IT_RVAR_DIM_VARYS:
      case IT_ZVAR_DIM_VARYS:
      case IT_ZVAR_NUM_DIMS:
      case IT_ZVAR_DIM_SIZES: {
        // Count, sizes and variances are worked out together, for rVariables and zVariables alike,
        // and item then picks one of them.
        std::int32_t n = 0, sizes[MAX_NUM_DIMS] = {0}, varys[MAX_NUM_DIMS] = {0};
        if (CDFstatus s = rec::CalcDimParmsOf<G>(cdf, v.vdr, v.realZ, &n, sizes, varys); s != CDF_OK)
          return Abort(cdf, s);
        long *out = Out<long>(w[0]);
        // A null destination is accepted: the dimensions are still read, so a damaged VDR is
        // reported, but nothing is stored.
        if (out == nullptr) return CDF_OK;
        if (item == IT_ZVAR_NUM_DIMS) {
          *out = n;
        } else {
          const std::int32_t *from = item == IT_ZVAR_DIM_SIZES ? sizes : varys;
          // Writes exactly n words, so a variable without dimensions leaves the caller's array
          // untouched.
          for (std::int32_t d = 0; d < n; ++d) out[d] = from[d];
        }
        return CDF_OK;
      }
      case IT_RVAR_MAX_ALLOC_REC:
      case IT_ZVAR_MAX_ALLOC_REC:
        return MaxAllocRec(cdf, v, Out<long>(w[0]));
      case IT_RVAR_PAD_VALUE:
      case IT_ZVAR_PAD_VALUE:
        return PadValue(cdf, v, Out<void>(w[0]));
      case IT_RVAR_COMPRESSION:
      case IT_ZVAR_COMPRESSION:
      case IT_RVAR_SPARSE_ARRAYS:
      case IT_ZVAR_SPARSE_ARRAYS:
        // Three output words: the type, the parameter array and the percentage.
        return CompressionOrSparseness(cdf, v, item == IT_RVAR_COMPRESSION || item == IT_ZVAR_COMPRESSION,
                                       Out<long>(w[0]), Out<long>(w[1]), Out<long>(w[2]));
      case IT_RVAR_NUM_INDEX_RECORDS:
      case IT_ZVAR_NUM_INDEX_RECORDS:
      case IT_RVAR_NUM_INDEX_ENTRIES:
      case IT_ZVAR_NUM_INDEX_ENTRIES:
      case IT_RVAR_NUM_INDEX_LEVELS:
      case IT_ZVAR_NUM_INDEX_LEVELS:
        return IndexCounts(cdf, v, item, Out<long>(w[0]));
      case IT_RVAR_NUM_RECS_WRITTEN:
      case IT_ZVAR_NUM_RECS_WRITTEN:
      case IT_RVAR_NUM_RECS_ALLOC:
      case IT_ZVAR_NUM_RECS_ALLOC:
        return RecordCounts(cdf, v, item == IT_RVAR_NUM_RECS_WRITTEN || item == IT_ZVAR_NUM_RECS_WRITTEN,
                            Out<long>(w[0]));
      case IT_RVAR_NEXT_ALLOC_REC:
      case IT_ZVAR_NEXT_ALLOC_REC:
      case IT_RVAR_ALLOC_RUN_LAST:
      case IT_ZVAR_ALLOC_RUN_LAST:
        // Here w[0] is the record number itself, not a pointer; the answer goes through w[1].
        return AllocatedRun(cdf, v, item == IT_RVAR_NEXT_ALLOC_REC || item == IT_ZVAR_NEXT_ALLOC_REC, w[0],
                            Out<long>(w[1]));
      default:
        return UNSUPPORTED_OPERATION;
    }
  }

  // Items that need no current variable come first. They must be caught here, because the default
  // branch applies VariableRule and would answer NO_VAR_SELECTED when nothing is selected.
  static CDFstatus Item(OpenCDF *cdf, long item, long *w) {
    switch (item) {
      case IT_RVARS_NUM_DIMS:
        *Out<long>(w[0]) = cdf->rVarsNumDims;
        return CDF_OK;
      case IT_RVARS_DIM_SIZES: {
        long *out = Out<long>(w[0]);
        // The count is limited to the size of the array before it bounds the copy; a negative
        // count copies nothing.
        const std::int32_t n = std::clamp(cdf->rVarsNumDims, 0, kMaxDims);
        for (std::int32_t d = 0; d < n; ++d) out[d] = cdf->rVarsDimSizes[d];
        return CDF_OK;
      }
      // In zMode the answer is -1, as the rVariables are then seen as zVariables and their records
      // are counted by IT_ZVARS_MAX_REC instead.
      case IT_RVARS_MAX_REC:
        *Out<long>(w[0]) = cdf->zMode != 0 ? -1 : cdf->rVarsMaxRec;
        return CDF_OK;
      case IT_ZVARS_MAX_REC:
        return ZVarsMaxRec(cdf, Out<long>(w[0]));
      case IT_RVAR_NUMBER:
      case IT_ZVAR_NUMBER:
        // w[0] is the name to look up and w[1] receives its number.
        return VarNumber(cdf, item == IT_ZVAR_NUMBER, Out<const char>(w[0]), Out<long>(w[1]));
      case IT_RVARS_RECORD_DATA:
      case IT_ZVARS_RECORD_DATA:
      case IT_RVAR_VALUE:
      case IT_ZVAR_VALUE:
      case IT_RVAR_SEQ_VALUE:
      case IT_ZVAR_SEQ_VALUE:
        // Handed over before any check of the current variable, so the value code has to apply the
        // variable rule itself.
        return Ops::ValueItem(cdf, item, w);
      case IT_RVAR_HYPERDATA:
      case IT_ZVAR_HYPERDATA:
        return Ops::HyperDataItem(cdf, item, w);
      default:
        return CurrentVariableItem(cdf, item, w);
    }
  }

};

}  // namespace cdf::get
