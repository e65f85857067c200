// Reading and writing a variable's values, by kind, over the generation description
// (included by values_impl.h, which holds the elements, pads and staging beneath).
#pragma once

namespace cdf::vars {

// One request after its checks: records r..last (last == r for a part request).
struct ValueRequest {
  std::int32_t r = 0;
  std::int32_t last = 0;
  std::int32_t offset = 0;   // bytes into record r (part requests)
  std::int64_t count = 0;    // values (part request), or whole records' values
  bool whole = false;
};

// Splits a request into whole records and a remainder inside the record after them;
// refuses record numbers outside 0 .. 2^31 - 1 and parts outside their record.
inline CDFstatus CheckRequest(const Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                              ValueRequest *whole, ValueRequest *rest) {
  // The split below divides by perRecord, and ValueIo later divides by the stored record's size,
  // so sizes under 1 are refused before any arithmetic.
  const std::int64_t perRecord = var->valuesPerStoredRecord;
  if (perRecord < 1 || var->valueBytes < 1 || var->bytesPerStoredRecord < 1) return CDF_INTERNAL_ERROR;
  if (record < 0) return BAD_REC_NUM;
  // Read and Write return at once for a count of 0, so a half of the split that stays unset is
  // skipped without a further test.
  whole->count = rest->count = 0;
  if (count <= 0) return CDF_OK;
  // Less than one record's worth of values must fit inside record. With 10 values of 4 bytes per
  // record, offset 8 and count 5 end at byte 28 and pass; count 9 ends at 44, past byte 40, and is
  // refused.
  if (count < perRecord) {
    const std::int64_t end = std::int64_t{offset} + count * var->valueBytes;
    if (offset < 0 || offset % var->elemBytes != 0 || end > var->bytesPerStoredRecord) return BAD_DIM_INDEX;
    *rest = ValueRequest{record, record, offset, count, false};
    return CDF_OK;
  }
  // A request of a full record or more has to begin at a record's first byte; one that starts
  // inside a record and runs into the next is refused.
  if (offset != 0) return BAD_DIM_INDEX;
  // With 10 values per record, record 5 and count 23: records is 2, left is 3 and last is 7. whole
  // becomes records 5..6 with 20 values, and rest becomes 3 values at the start of record 7.
  const std::int64_t records = count / perRecord, left = count % perRecord;
  const std::int64_t last = std::int64_t{record} + records - 1 + (left > 0 ? 1 : 0);
  // The sum is kept in 64 bits and tested here, so the casts to 32 bits below cannot cut off a
  // record number.
  if (last > kMaxRecordNumber) return BAD_REC_NUM;
  *whole = ValueRequest{record, static_cast<std::int32_t>(record + records - 1), 0, records * perRecord, true};
  if (left > 0) *rest = ValueRequest{static_cast<std::int32_t>(record + records), static_cast<std::int32_t>(last), 0, left, false};
  return CDF_OK;
}

// Where a record's bytes can be read: its stream and offset, and the last record that
// follows it there contiguously.
struct RecordPlace {
  // While this is false, file and at mean nothing, and runLast is the last record of the gap
  // instead.
  bool exists = false;
  PagedFile *file = nullptr;
  std::int64_t at = 0;
  std::int64_t runLast = -1;
};

template <class G>
class ValueIo {
 public:
  ValueIo(OpenCDF *cdf, Var *var) : cdf_(cdf), var_(var), bytes_(var->bytesPerStoredRecord) {}

  // ---------------------------------------------------------------- reading

  CDFstatus Read(const ValueRequest &q, unsigned char *buffer) {
    if (q.count <= 0) return CDF_OK;
    switch (var_->kind) {
      case VAR_KIND_STANDARD: return ReadStandard(q, buffer);
      case VAR_KIND_MULTI_FILE: return ReadMultiFile(q, buffer);
      // These kinds share one reader because a record of theirs may sit in the staged block
      // instead of the work file.
      case VAR_KIND_SPARSE_RECORDS:
      case VAR_KIND_COMPRESSED:
      case VAR_KIND_SPARSE_COMPRESSED: return ReadStaged(q, buffer);
      case VAR_KIND_SPARSE_ARRAYS:
      case VAR_KIND_SPARSE_ARRAYS_RECORDS: return UNKNOWN_SPARSENESS;
      default: return CDF_INTERNAL_ERROR;
    }
  }

  // ---------------------------------------------------------------- writing

  CDFstatus Write(const ValueRequest &q, const unsigned char *buffer) {
    if (q.count <= 0) return CDF_OK;
    // sX folds each status into merged and yields false when the work has to stop. A mere notice
    // such as VIRTUAL_RECORD_DATA is kept and lets the work go on.
    CDFstatus merged = CDF_OK;
    switch (var_->kind) {
      case VAR_KIND_STANDARD: sX(WriteStandard(q, buffer), &merged); break;
      case VAR_KIND_SPARSE_RECORDS: sX(WriteSparse(q, buffer), &merged); break;
      case VAR_KIND_COMPRESSED:
      case VAR_KIND_SPARSE_COMPRESSED: sX(WriteCompressed(q, buffer), &merged); break;
      case VAR_KIND_MULTI_FILE: sX(WriteMultiFile(q, buffer), &merged); break;
      case VAR_KIND_SPARSE_ARRAYS:
      case VAR_KIND_SPARSE_ARRAYS_RECORDS: return UNKNOWN_SPARSENESS;
      default: return CDF_INTERNAL_ERROR;
    }
    // The highest record is updated after the values are in place. The writers above compare q.r
    // with the old maxRecord to find the gap they must pad, and a failed write leaves without
    // reaching the update.
    if (IsError(merged)) return merged;
    sX(UpdateMaxRecOf<G>(cdf_, var_, q.last), &merged);
    return merged;
  }

  // Records first..last of a compressed variable into its staged blocks.
  CDFstatus WriteCompressedRecords(std::int32_t first, std::int32_t last, const unsigned char *from,
                                   std::int64_t count, std::int32_t offset, bool whole) {
    CDFstatus merged = CDF_OK;
    // The counter has 64 bits so that stepping past record 2^31 - 1 ends the loop instead of
    // overflowing. Each pass writes one run of records that lies within a single staged block.
    for (std::int64_t a = first; a <= last;) {
      std::int64_t end = a;
      const auto rec = static_cast<std::int32_t>(a);
      // Three cases follow: a is in the staged block already, its block is brought in from the
      // file, or a is new and joins the staged block or opens another.
      if (!Staged(a)) {
        std::int32_t found = 0;
        if (!sX(BringToStageOf<G>(cdf_, var_, rec, &found), &merged)) return merged;
        if (!found) {
          // A new record may join the staged block if that block has no place in the file yet
          // (offset -1), a directly follows its last record, and there is room. With first record
          // 10, last 12 and a blocking factor of 5, record 13 joins; record 15 would open a fresh
          // block.
          const bool fresh = var_->stageFirstRecord < 0 || Twins<G>::StageBlockOffset(*var_) != -1 ||
                             a != std::int64_t{var_->stageLastRecord} + 1 ||
                             a >= std::int64_t{var_->stageFirstRecord} + var_->blockingFactor;
          if (fresh) {
            // The flush has to come before the fields are changed, since they still describe the
            // old block and its modified records.
            if (!sX(FlushStageOf<G>(cdf_, var_), &merged)) return merged;
            Twins<G>::SetStageBlockOffset(*var_, -1);
            var_->stageFirstRecord = rec;
            var_->stageLastRecord = rec;
          }
          // The next record in the file is asked after the flush, which may have put
          // records after a into the file: a run must stop before them, or they would
          // be held twice, staged and in the file.
          std::int64_t next = 0;
          if (!sX(NextInFile<G>(cdf_, var_, rec, &next), &merged)) return merged;
          end = whole ? RunEnd(a, last, next) : a;
          // The last argument asks for pads first: the staged area holds nothing valid for this
          // record yet, and a part request fills only some of it.
          if (!sX(whole ? PutStaged(a, end, from) : PutPart(a, from, count, offset, true), &merged)) return merged;
          Advance(a, end, whole, &from);
          continue;
        }
      }
      if (!whole) {
        end = a;
      } else if (Twins<G>::StageBlockOffset(*var_) == -1) {
        // A block without a place in the file may still grow past its last record, so the run is
        // bounded by the room left and the next record in the file.
        std::int64_t next = 0;
        if (!sX(NextInFile<G>(cdf_, var_, rec, &next), &merged)) return merged;
        end = RunEnd(a, last, next);
      } else {
        // A block that came from the file keeps its record range, so the run stops at its last
        // record and the next pass deals with what follows.
        end = std::min<std::int64_t>(var_->stageLastRecord, last);
      }
      // Record a is already staged here, so a part is laid over its present values without pads.
      if (!sX(whole ? PutStaged(a, end, from) : PutPart(a, from, count, offset, false), &merged)) return merged;
      Advance(a, end, whole, &from);
    }
    return merged;
  }

 private:
  bool Staged(std::int64_t e) const {
    // A negative first record means that no block is staged.
    return var_->stageFirstRecord >= 0 && e >= var_->stageFirstRecord && e <= var_->stageLastRecord;
  }
  std::int64_t RecordsBytes(std::int64_t n) const { return n * bytes_; }

  // The end of a run of new staged records from a: the request's last record, the
  // block's room, and the next record the file holds bound it.
  std::int64_t RunEnd(std::int64_t a, std::int64_t last, std::int64_t next) const {
    // With the block starting at 100 and a blocking factor of 10, room is 109. For a = 103, last =
    // 150 and next = 107 the run ends at 106. The result is at least a, so the callers' loops move
    // on.
    const std::int64_t room = std::int64_t{var_->stageFirstRecord} + std::max(var_->blockingFactor, 1) - 1;
    return std::max(a, std::min({last, room, next - 1}));
  }

  // After records a..end were written: the staged block grows to end, is modified.
  void Advance(std::int64_t &a, std::int64_t end, bool whole, const unsigned char **from) {
    // The maximum keeps a rewrite in the middle of the block from shrinking it: writing 3..4 in a
    // block of 0..9 leaves the last record at 9.
    var_->stageLastRecord = static_cast<std::int32_t>(std::max<std::int64_t>(var_->stageLastRecord, end));
    var_->stageModified = 1;
    // The source pointer moves on for whole records alone; a part request covers one record and
    // has no next run. This must precede the change of a, which the length depends on.
    if (whole) *from += RecordsBytes(end - a + 1);
    a = end + 1;
  }

  // Whole records a..end from the caller's buffer to their places in the staged block.
  CDFstatus PutStaged(std::int64_t a, std::int64_t end, const unsigned char *from) {
    // The end of the run, measured from the block's first record, must lie inside the staging
    // area; otherwise the write would run over whatever follows it in the stage file.
    if (RecordsBytes(end - var_->stageFirstRecord + 1) > var_->stageAreaBytes) return CDF_INTERNAL_ERROR;
    return WriteElemsOf<G>(var_, cdf_->stageFile, AreaPlace<G>(var_, a),
                           (end - a + 1) * var_->elemsPerStoredRecord, from);
  }

  // A part of record a in the staged block; a record new to the block gets pads first
  // so that the values not written read as pads.
  CDFstatus PutPart(std::int64_t a, const unsigned char *from, std::int64_t count, std::int32_t offset, bool padFirst) {
    if (RecordsBytes(a - var_->stageFirstRecord + 1) > var_->stageAreaBytes) return CDF_INTERNAL_ERROR;
    CDFstatus merged = CDF_OK;
    const std::int64_t at = AreaPlace<G>(var_, a);
    // These pads go straight into the stage file, so they are asked for in file form.
    // PadCompressedGap asks for host form, because its pads pass through WriteElemsOf like a
    // caller's values.
    if (padFirst && !sX(WritePadRecordsOf<G>(cdf_, var_, cdf_->stageFile, at, 1, PAD_FOR_FILE), &merged))
      return merged;
    // The pads started at the record's first byte; the caller's values then replace the bytes from
    // offset on.
    sX(WriteElemsOf<G>(var_, cdf_->stageFile, at + offset, count * var_->elemsPerValue, from), &merged);
    return merged;
  }

  // ---- reading, by kind

  CDFstatus ReadFrom(PagedFile *file, std::int64_t at, std::int64_t values, unsigned char *to) {
    return ReadElemsOf<G>(var_, file, at, values * var_->elemsPerValue, to);
  }

  CDFstatus Pads(unsigned char *to, std::int64_t values, CDFstatus *merged) {
    // The caller learns through this notice that the values delivered were not stored ones. The
    // result of the fill itself is returned separately, for the caller to merge.
    sX(VIRTUAL_RECORD_DATA, merged);
    return FillDecodedPads<G>(cdf_, var_, to, values);
  }

  CDFstatus ReadStandard(const ValueRequest &q, unsigned char *to) {
    CDFstatus merged = CDF_OK;
    if (!q.whole) {
      // A part request names a single record, so it is either wholly stored or wholly replaced by
      // pads.
      if (var_->maxRecord < q.r) {
        sX(Pads(to, q.count, &merged), &merged);
        return merged;
      }
      std::int64_t at = 0;
      if (!sX(CheckedRecordOffset<G>(cdf_, var_, q.r, &at), &merged)) return merged;
      sX(ReadFrom(cdf_->workFile, at + q.offset, q.count, to), &merged);
      return merged;
    }
    for (std::int64_t e = q.r; e <= q.last;) {
      unsigned char *slot = to + RecordsBytes(e - q.r);
      // Past the highest record nothing more is stored, so the rest of the request is filled in
      // one step and the loop ends here.
      if (e > var_->maxRecord) {
        const std::int64_t missing = q.last - e + 1;
        if (var_->recVariance == NOVARY && var_->maxRecord >= 0) {
          // Each record of a variable that does not vary by record is its record 0.
          if (e == q.r && !sX(ReadStandard(ValueRequest{0, 0, 0, var_->valuesPerStoredRecord, true}, slot), &merged))
            return merged;
          // If the request begins past maxRecord, record 0 has just been read into slot and the
          // copies start after it. Otherwise the record delivered just before slot is the source.
          // For records 0..3 with maxRecord 0, record 0 is read first and then copied three times.
          const unsigned char *source = e == q.r ? slot : slot - bytes_;
          for (std::int64_t k = e == q.r ? 1 : 0; k < missing; ++k)
            std::memcpy(slot + RecordsBytes(k), source, static_cast<std::size_t>(bytes_));
        } else {
          sX(Pads(slot, missing * var_->valuesPerStoredRecord, &merged), &merged);
        }
        return merged;
      }
      std::int64_t at = 0;
      if (!sX(CheckedRecordOffset<G>(cdf_, var_, static_cast<std::int32_t>(e), &at), &merged)) return merged;
      // CheckedRecordOffset must run first, as the cached last record is used here as the end of
      // the block holding e. With a block ending at 49, maxRecord 40 and q.last 60, this pass
      // reads up to 40 and the next one fills 41..60.
      const std::int64_t end = std::min<std::int64_t>({var_->cachedVvrLast, var_->maxRecord, q.last});
      // A block ending before e contradicts the lookup, and going on would set e back and repeat
      // the loop without end.
      if (end < e) return G::kCorrupted;
      if (!sX(ReadFrom(cdf_->workFile, at, (end - e + 1) * var_->valuesPerStoredRecord, slot), &merged))
        return merged;
      e = end + 1;
    }
    return merged;
  }

  CDFstatus ReadMultiFile(const ValueRequest &q, unsigned char *to) {
    CDFstatus merged = CDF_OK;
    if (var_->varFile == nullptr && !sX(OpenVarOf<G>(cdf_, var_), &merged)) return merged;
    // The number of requested records that are stored. With maxRecord 9, a request for 8..12 gives
    // 2, so two records are read and three padded; a request for 12..13 gives -2, which is raised
    // to 0 below.
    const std::int64_t have = std::min<std::int64_t>(var_->maxRecord, q.last) - q.r + 1;
    if (have > 0) {
      const std::int64_t values = q.whole ? have * var_->valuesPerStoredRecord : q.count;
      // The variable's own file holds its records back to back from byte 0, so a record's place is
      // a plain product with no index lookup.
      if (!sX(ReadFrom(var_->varFile, RecordsBytes(q.r) + q.offset, values, to), &merged)) return merged;
    }
    const std::int64_t from = std::max<std::int64_t>(have, 0);
    if (q.whole && from <= q.last - q.r)
      sX(Pads(to + RecordsBytes(from), (q.last - q.r + 1 - from) * var_->valuesPerStoredRecord, &merged), &merged);
    else if (!q.whole && have <= 0)
      sX(Pads(to, q.count, &merged), &merged);
    return merged;
  }

  // Finds record e of a sparse-records or compressed variable: in the staged block, in
  // the file, or nowhere (then runLast is the last record of the gap, within last).
  CDFstatus Locate(std::int64_t e, std::int64_t last, RecordPlace *place) {
    *place = RecordPlace{};
    const auto rec = static_cast<std::int32_t>(e);
    if (IsCompressedKind(var_->kind)) {
      // Without a staging area there is nowhere to unpack a block. ReadStaged sets the area up
      // beforehand if the variable has any records.
      if (Twins<G>::StageAreaOffset(*var_) >= 0) {
        std::int32_t found = 0;
        if (CDFstatus s = BringToStageOf<G>(cdf_, var_, rec, &found); IsError(s)) return s;
      }
    }
    // This test comes after the attempt to stage e and before the index search, so it finds both a
    // block just brought in and new records that the file does not hold yet.
    if (Staged(e)) {
      *place = RecordPlace{true, cdf_->stageFile, AreaPlace<G>(var_, e), var_->stageLastRecord};
      return CDF_OK;
    }
    // One past the highest legal record stands for no later record, so a gap then reaches to last.
    std::int64_t next = kMaxRecordNumber + 1;
    // Compressed records are read through the staged block alone, so the search for a place in the
    // work file is left to the sparse-records kind.
    if (!IsCompressedKind(var_->kind) && e <= var_->maxRecord) {
      std::int32_t first = var_->cachedVvrFirst, blockLast = var_->cachedVvrLast, found = 1;
      std::int64_t vvr = Twins<G>::CachedVvrOffset(*var_);
      // The values record found last answers without a search when it holds e; else
      // the held index copy, else the search.
      bool held = false;
      if ((first < 0 || e < first || e > blockLast) && HeldWindow<G>(cdf_, var_, rec, &held)) {
        found = held ? 1 : 0;
        first = var_->cachedVvrFirst;
        blockLast = var_->cachedVvrLast;
        vvr = Twins<G>::CachedVvrOffset(*var_);
      } else if (first < 0 || e < first || e > blockLast) {
        if (CDFstatus s = rec::SearchForRecordOf<G>(cdf_, Twins<G>::VdrOffset(*var_), var_->isZVar, rec, &first,
                                                    &blockLast, &vvr, &found);
            s != CDF_OK)
          return s;
        if (found) {
          // Kept only after a find, so that the following records of the same block are answered
          // without another search.
          var_->cachedVvrFirst = first;
          var_->cachedVvrLast = blockLast;
          Twins<G>::SetCachedVvrOffset(*var_, vvr);
        }
      }
      if (found) {
        if (blockLast < e || first > e) return G::kCorrupted;
        // The check receives just cdf and var, so the cached fields must already describe the
        // block. If the block starts at record 10 and a record takes 40 bytes, record 12 lies 80
        // bytes after the header. runLast stops at maxRecord because a block may extend beyond the
        // records written.
        if (CDFstatus s = CheckWindow<G>(cdf_, var_); s != CDF_OK) return s;
        *place = RecordPlace{true, cdf_->workFile, vvr + rec::Positions<G>::kVvrHeader + RecordsBytes(e - first),
                             std::min<std::int64_t>(blockLast, var_->maxRecord)};
        return CDF_OK;
      }
    }
    // The end of the gap matters only to whole records after e.
    if (e <= var_->maxRecord && e < last)
      if (CDFstatus s = NextInFile<G>(cdf_, var_, rec, &next); s != CDF_OK) return s;
    // Staged records may be missing from the index, so they end a gap too. With e = 5, the next
    // record in the file 15 and a staged block from 12, the gap ends at 11.
    if (var_->stageFirstRecord > e) next = std::min<std::int64_t>(next, var_->stageFirstRecord);
    // An index that names e as present after its search found no block holding it
    // contradicts itself: a gap ending before e would never move the read on.
    if (next <= e) return G::kCorrupted;
    place->runLast = std::min(last, next - 1);
    return CDF_OK;
  }

  // The record a missing record e reads as in previous-record mode: the later of the
  // last record the file holds before it and the staged block's last record before it.
  CDFstatus Previous(std::int64_t e, std::int64_t *previous) {
    *previous = -1;
    if (var_->maxRecord >= 0 && e > 0) {
      std::int32_t p = -1, found = 0;
      // The search starts at the highest record if e lies beyond it: for e = 50 and maxRecord 30
      // it looks from 30 downwards.
      const auto upTo = static_cast<std::int32_t>(std::min<std::int64_t>(e - 1, var_->maxRecord));
      if (CDFstatus s = rec::PrevRecordOf<G>(cdf_, Twins<G>::VdrOffset(*var_), var_->isZVar, upTo, &p, &found);
          s != CDF_OK)
        return s;
      if (found && p < e) *previous = p;
    }
    // A missing e is not staged, so the staged block lies wholly before or wholly after it;
    // comparing its last record is enough.
    if (var_->stageLastRecord >= 0 && var_->stageLastRecord < e)
      *previous = std::max<std::int64_t>(*previous, var_->stageLastRecord);
    return CDF_OK;
  }

  // Delivers `values` values at byte offset `offset` of record p.
  CDFstatus ReadRecordPart(std::int64_t p, std::int32_t offset, std::int64_t values, unsigned char *to) {
    RecordPlace place;
    if (CDFstatus s = Locate(p, p, &place); IsError(s)) return s;
    // The record was just reported as present, so failing to locate it means that the file
    // contradicts itself.
    if (!place.exists) return G::kCorrupted;
    return ReadFrom(place.file, place.at + offset, values, to);
  }

  // Fills missing records (a part of one, or whole records e..runLast).
  CDFstatus ReadMissing(std::int64_t e, std::int64_t runLast, const ValueRequest &q, unsigned char *to) {
    CDFstatus merged = CDF_OK;
    sX(VIRTUAL_RECORD_DATA, &merged);
    std::int64_t previous = -1;
    if (var_->padWithPrevious && !sX(Previous(e, &previous), &merged)) return merged;
    // No earlier record, or a variable not in previous-record mode, falls back to the pad value.
    if (previous < 0) {
      const std::int64_t values = q.whole ? (runLast - e + 1) * var_->valuesPerStoredRecord : q.count;
      sX(FillDecodedPads<G>(cdf_, var_, to, values), &merged);
      return merged;
    }
    // A part of a missing record takes the same byte range from the previous record.
    if (!q.whole) {
      sX(ReadRecordPart(previous, q.offset, q.count, to), &merged);
      return merged;
    }
    // The previous record is read and decoded once and then copied in the caller's buffer: a gap
    // of 5..8 takes one read and three copies.
    if (!sX(ReadRecordPart(previous, 0, var_->valuesPerStoredRecord, to), &merged)) return merged;
    for (std::int64_t k = 1; k <= runLast - e; ++k)
      std::memcpy(to + RecordsBytes(k), to, static_cast<std::size_t>(bytes_));
    return merged;
  }

  CDFstatus ReadStaged(const ValueRequest &q, unsigned char *to) {
    CDFstatus merged = CDF_OK;
    // The staging area is set up at the first access. Its size is one block of blockingFactor
    // records, so a factor of 0 or less cannot be accepted for a variable that has records.
    if (IsCompressedKind(var_->kind) && Twins<G>::StageAreaOffset(*var_) < 0) {
      if (var_->maxRecord >= 0) {
        if (var_->blockingFactor <= 0) return G::kCorrupted;
        if (!sX(InitVarStageOf<G>(cdf_, var_, RecordsBytes(var_->blockingFactor)), &merged)) return merged;
      } else {
        // Nothing written: a block in the index would be damage, never read into an area.
        std::int32_t lastInIndex = -1;
        if (!sX(LastRecordOf<G>(cdf_, Twins<G>::VdrOffset(*var_), var_->isZVar != 0, &lastInIndex), &merged))
          return merged;
        if (lastInIndex >= 0) return G::kCorrupted;
      }
    }
    for (std::int64_t e = q.r; e <= q.last;) {
      RecordPlace place;
      // Each pass locates its record anew, because reading a previous record for a gap may have
      // changed which block is staged.
      if (!sX(Locate(e, q.last, &place), &merged)) return merged;
      unsigned char *slot = to + RecordsBytes(e - q.r);
      if (place.exists) {
        // Whole records take as much of the contiguous run as was asked for; a part request stays
        // on e and ends after one pass.
        const std::int64_t end = q.whole ? std::min(place.runLast, std::int64_t{q.last}) : e;
        const std::int64_t values = q.whole ? (end - e + 1) * var_->valuesPerStoredRecord : q.count;
        if (!sX(ReadFrom(place.file, place.at + q.offset, values, slot), &merged)) return merged;
        e = end + 1;
        continue;
      }
      const std::int64_t end = q.whole ? place.runLast : e;
      if (!sX(ReadMissing(e, end, q, slot), &merged)) return merged;
      e = end + 1;
    }
    return merged;
  }

  // ---- writing, by kind

  CDFstatus PadUnwritten(std::int64_t upTo) {
    // Fills the records between the last one written and upTo, so that skipped records do not show
    // leftover bytes. With the last written record 4 and upTo 9, records 5..9 are padded.
    if (var_->lastWrittenRecord >= upTo) return CDF_OK;
    if (CDFstatus s = PadUnRecordsOf<G>(cdf_, var_, var_->lastWrittenRecord + 1,
                                                  static_cast<std::int32_t>(upTo));
        IsError(s))
      return s;
    var_->lastWrittenRecord = static_cast<std::int32_t>(upTo);
    return CDF_OK;
  }

  CDFstatus WriteStandard(const ValueRequest &q, const unsigned char *from) {
    CDFstatus merged = CDF_OK;
    if (var_->lastAllocatedRecord < q.last) {
      const std::int64_t first = std::int64_t{var_->lastAllocatedRecord} + 1;
      // Space grows by at least one blocking factor, to spare later small writes an allocation.
      // With 99 allocated last and a factor of 50, writing up to 103 allocates 100..149, and
      // writing up to 299 allocates 100..299.
      const std::int64_t grow = std::max<std::int64_t>(var_->blockingFactor, q.last - var_->lastAllocatedRecord);
      const std::int64_t last = std::min(kMaxRecordNumber, std::int64_t{var_->lastAllocatedRecord} + grow);
      AllocationRequest request{static_cast<std::int32_t>(first), static_cast<std::int32_t>(last), RECORD_TYPE_VVR,
                                0, 0, 0, 0, 0};
      // The allocation changes the blocks, so the held index window is dropped before it and again
      // after it; a position taken from an outdated window could be wrong.
      ForgetWindow(var_);
      if (!sX(rec::AllocateRecordsOf<G>(cdf_, var_, request), &merged)) return merged;
      ForgetWindow(var_);
      var_->lastAllocatedRecord = static_cast<std::int32_t>(last);
    }
    // Whole records overwrite q.r completely, so padding stops before it. A part request pads q.r
    // as well if it was not written before, and the values then go over the pads.
    if (!sX(PadUnwritten(q.whole ? std::int64_t{q.r} - 1 : q.r), &merged)) return merged;
    for (std::int64_t e = q.r; e <= q.last;) {
      std::int64_t at = 0;
      if (!sX(CheckedRecordOffset<G>(cdf_, var_, static_cast<std::int32_t>(e), &at), &merged)) return merged;
      // The lookup above leaves the end of the block in the cached fields; a request that spans
      // several blocks is written one block per pass.
      const std::int64_t end = q.whole ? std::min<std::int64_t>(var_->cachedVvrLast, q.last) : e;
      if (end < e) return G::kCorrupted;
      const std::int64_t elems = q.whole ? (end - e + 1) * var_->elemsPerStoredRecord : q.count * var_->elemsPerValue;
      if (!sX(WriteElemsOf<G>(var_, cdf_->workFile, at + q.offset, elems, from + RecordsBytes(e - q.r)), &merged))
        return merged;
      e = end + 1;
    }
    // Rewriting earlier records must not lower this mark, or PadUnwritten would later put pads
    // over written values.
    var_->lastWrittenRecord = std::max(var_->lastWrittenRecord, q.last);
    return merged;
  }

  CDFstatus WriteMultiFile(const ValueRequest &q, const unsigned char *from) {
    CDFstatus merged = CDF_OK;
    if (var_->varFile == nullptr && !sX(OpenVarOf<G>(cdf_, var_), &merged)) return merged;
    // As in WriteStandard, a part request pads its own record too, but here maxRecord marks what
    // was written. With maxRecord 3 and a part of record 6, records 4..6 are padded before the
    // values go in.
    const std::int64_t padTo = q.whole ? std::int64_t{q.r} - 1 : q.r;
    if (var_->maxRecord < padTo &&
        !sX(PadUnRecordsOf<G>(cdf_, var_, var_->maxRecord + 1, static_cast<std::int32_t>(padTo)), &merged))
      return merged;
    const std::int64_t elems = q.whole ? (std::int64_t{q.last} - q.r + 1) * var_->elemsPerStoredRecord
                                       : q.count * var_->elemsPerValue;
    sX(WriteElemsOf<G>(var_, var_->varFile, RecordsBytes(q.r) + q.offset, elems, from), &merged);
    return merged;
  }

  // A new sparse record a (not in the file) into the staged block; *end receives the
  // last record taken.
  CDFstatus StageSparse(std::int64_t a, const ValueRequest &q, const unsigned char *from, std::int64_t *end) {
    CDFstatus merged = CDF_OK;
    if (Twins<G>::StageAreaOffset(*var_) < 0 &&
        !sX(InitVarStageOf<G>(cdf_, var_, RecordsBytes(std::max(var_->blockingFactor, 1))), &merged))
      return merged;
    bool padFirst = false;
    if (!Staged(a)) {
      padFirst = true;
      // The staged block can be extended only without a hole and within its blocking factor; any
      // other record has the block flushed and starts a new one.
      const bool fresh = var_->stageFirstRecord < 0 || a != std::int64_t{var_->stageLastRecord} + 1 ||
                         a >= std::int64_t{var_->stageFirstRecord} + var_->blockingFactor;
      if (fresh) {
        if (!sX(FlushStageOf<G>(cdf_, var_), &merged)) return merged;
        // Set before the values are put, since their place in the area is counted from the block's
        // first record.
        var_->stageFirstRecord = var_->stageLastRecord = static_cast<std::int32_t>(a);
      }
    }
    // Asked after the flush, which may have put the staged records after a into the
    // file: the run stops before them, so no record is both staged and in the file.
    std::int64_t next = 0;
    if (!sX(NextInFile<G>(cdf_, var_, static_cast<std::int32_t>(a), &next), &merged)) return merged;
    *end = q.whole ? RunEnd(a, q.last, next) : a;
    if (q.whole) sX(PutStaged(a, *end, from), &merged);
    else sX(PutPart(a, from, q.count, q.offset, padFirst), &merged);
    if (IsError(merged)) return merged;
    // The range grows after the values are in place, so a failed write does not make the block
    // claim records it lacks.
    var_->stageLastRecord = static_cast<std::int32_t>(std::max<std::int64_t>(var_->stageLastRecord, *end));
    var_->stageModified = 1;
    return merged;
  }

  CDFstatus WriteSparse(const ValueRequest &q, const unsigned char *from) {
    CDFstatus merged = CDF_OK;
    if (!sX(PadUnwritten(q.whole ? std::int64_t{q.r} - 1 : q.r), &merged)) return merged;
    for (std::int64_t e = q.r; e <= q.last;) {
      std::int32_t first = -1, blockLast = -1, found = 0;
      std::int64_t vvr = -1;
      // Above maxRecord no search is made: found stays 0 and the record goes to staging.
      if (e <= var_->maxRecord &&
          !sX(rec::SearchForRecordOf<G>(cdf_, Twins<G>::VdrOffset(*var_), var_->isZVar, static_cast<std::int32_t>(e),
                                        &first, &blockLast, &vvr, &found),
              &merged))
        return merged;
      const unsigned char *at = from + RecordsBytes(e - q.r);
      std::int64_t end = e;
      if (found) {
        if (blockLast < e || first > e) return G::kCorrupted;
        // The cached fields are set before CheckWindow, which gets the block through var, and they
        // let later reads of this block skip the search.
        var_->cachedVvrFirst = first;
        var_->cachedVvrLast = blockLast;
        Twins<G>::SetCachedVvrOffset(*var_, vvr);
        if (!sX(CheckWindow<G>(cdf_, var_), &merged)) return merged;
        // A record the file holds is overwritten in place, up to the end of its block; the next
        // pass searches again for what follows.
        end = q.whole ? std::min<std::int64_t>(q.last, blockLast) : e;
        const std::int64_t place = vvr + rec::Positions<G>::kVvrHeader + RecordsBytes(e - first) + q.offset;
        const std::int64_t elems =
            q.whole ? (end - e + 1) * var_->elemsPerStoredRecord : q.count * var_->elemsPerValue;
        if (!sX(WriteElemsOf<G>(var_, cdf_->workFile, place, elems, at), &merged)) return merged;
        var_->lastWrittenRecord = static_cast<std::int32_t>(std::max<std::int64_t>(var_->lastWrittenRecord, end));
      } else if (!sX(StageSparse(e, q, at, &end), &merged)) {
        return merged;
      }
      e = end + 1;
    }
    return merged;
  }

  CDFstatus WriteCompressed(const ValueRequest &q, const unsigned char *from) {
    CDFstatus merged = CDF_OK;
    if (Twins<G>::StageAreaOffset(*var_) < 0) {
      if (var_->blockingFactor <= 0) {
        // A missing blocking factor is worked out from the record size: as many records as fit in
        // kCompressedBlockBytes, but at least 1 for larger records, and 1 for a variable that does
        // not vary by record.
        std::int32_t bf = var_->recVariance == NOVARY ? 1 : std::max<std::int32_t>(1, kCompressedBlockBytes / bytes_);
        if (!sX(WriteRec<G, rec::Kind::VDR>(cdf_, Twins<G>::VdrOffset(*var_), var_->isZVar != 0,
                                            rec::at<SEL_VDR_BLOCKING_FACTOR>(&bf)),
                &merged))
          return merged;
        // The value in memory follows the one in the file, so a failed write of the VDR leaves
        // both without a factor.
        var_->blockingFactor = bf;
      }
      if (!sX(InitVarStageOf<G>(cdf_, var_, RecordsBytes(var_->blockingFactor)), &merged)) return merged;
    }
    // Only the plain compressed kind fills a gap; in the sparse kind the skipped records stay
    // missing and are resolved when read. With maxRecord 3 and q.r 8, records 4..7 are padded.
    if (var_->kind == VAR_KIND_COMPRESSED && std::int64_t{var_->maxRecord} < std::int64_t{q.r} - 1) {
      // Pads for the gap only, from a buffer sized to the gap (at most kPadChunkBytes).
      if (!sX(PadCompressedGap(var_->maxRecord + 1, q.r - 1), &merged)) return merged;
    }
    sX(WriteCompressedRecords(q.r, q.last, from, q.count, q.offset, q.whole), &merged);
    return merged;
  }

  CDFstatus PadCompressedGap(std::int64_t first, std::int64_t last) {
    const std::int64_t records = last - first + 1;
    // At least one record per chunk, even if a record exceeds kPadChunkBytes, and no more than the
    // gap. The caller ensures that first is not above last, which keeps the clamp's bounds in
    // order.
    const std::int64_t perChunk = std::clamp<std::int64_t>(kPadChunkBytes / bytes_, 1, records);
    // The nothrow form turns a failed allocation into a status, like other errors here, instead of
    // an exception.
    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[static_cast<std::size_t>(RecordsBytes(perChunk))]);
    if (!chunk) return BAD_MALLOC;
    CDFstatus merged = CDF_OK;
    if (!sX(PadValueOf<G>(cdf_, var_, PAD_FOR_HOST, chunk.get()), &merged)) return merged;
    const std::int64_t values = perChunk * var_->valuesPerStoredRecord;
    // The first value holds the pad; it is repeated until the chunk is full.
    for (std::int64_t i = 1; i < values; ++i)
      std::memcpy(chunk.get() + i * var_->valueBytes, chunk.get(), static_cast<std::size_t>(var_->valueBytes));
    for (std::int64_t a = first; a <= last;) {
      // The chunk is written from its start each time, as its records are all alike. A gap of 10
      // records with 4 per chunk goes out as 4, 4 and 2.
      const std::int64_t n = std::min(perChunk, last - a + 1);
      if (!sX(WriteCompressedRecords(static_cast<std::int32_t>(a), static_cast<std::int32_t>(a + n - 1), chunk.get(),
                                     n * var_->valuesPerStoredRecord, 0, true),
              &merged))
        return merged;
      a += n;
    }
    return merged;
  }

  OpenCDF *cdf_;
  Var *var_;
  std::int64_t bytes_;  // one stored record
};

template <class G>
CDFstatus ReadVarValuesOf(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                          void *buffer) {
  if (cdf == nullptr || var == nullptr || buffer == nullptr) return CDF_INTERNAL_ERROR;
  ValueRequest whole, rest;
  if (CDFstatus s = CheckRequest(var, record, offset, count, &whole, &rest); s != CDF_OK) return s;
  ValueIo<G> io(cdf, var);
  auto *to = static_cast<unsigned char *>(buffer);
  CDFstatus merged = CDF_OK;
  if (!sX(io.Read(whole, to), &merged)) return merged;
  // The remainder follows the whole records in the buffer: after 20 values of 8 bytes it starts at
  // byte 160, and with no whole records at byte 0.
  sX(io.Read(rest, to + (whole.count > 0 ? whole.count * var->valueBytes : 0)), &merged);
  return merged;
}

template <class G>
CDFstatus WriteVarValuesOf(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset, std::int64_t count,
                           const void *buffer) {
  if (cdf == nullptr || var == nullptr || buffer == nullptr) return CDF_INTERNAL_ERROR;
  ValueRequest whole, rest;
  if (CDFstatus s = CheckRequest(var, record, offset, count, &whole, &rest); s != CDF_OK) return s;
  // Taken before the first write, so that PadCacheKeep receives the count from before this call's
  // own writes.
  const std::int64_t writesBefore = WorkFileWrites(cdf);
  ValueIo<G> io(cdf, var);
  const auto *from = static_cast<const unsigned char *>(buffer);
  CDFstatus merged = CDF_OK;
  // The remainder lies after the whole records, so it is tried only if they were written.
  if (sX(io.Write(whole, from), &merged))
    sX(io.Write(rest, from + (whole.count > 0 ? whole.count * var->valueBytes : 0)), &merged);
  // Values, index and highest record were written: nothing a pad depends on. (A CDF
  // taken down on the way has freed var.)
  if (cdf->magic == OPENCDF_MAGIC_VALID) PadCacheKeep(cdf, var, writesBefore);
  return merged;
}

template <class G>
CDFstatus WriteCompressedRecordsOf(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, const void *buffer,
                                   std::int64_t count, std::int32_t offset, int wholeRecords) {
  // WriteCompressedRecords relies on these conditions without testing them: it writes into an
  // existing staging area and expects an ordered range of record numbers from 0 up.
  if (!IsCompressedKind(var->kind) || Twins<G>::StageAreaOffset(*var) < 0 || first < 0 || last < first)
    return CDF_INTERNAL_ERROR;
  return ValueIo<G>(cdf, var).WriteCompressedRecords(first, last, static_cast<const unsigned char *>(buffer), count,
                                                      offset, wholeRecords != 0);
}

}  // namespace cdf::vars
