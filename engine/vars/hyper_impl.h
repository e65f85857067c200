// Hyper reads and writes written once over the values layer of a file generation:
// Values names that layer (static Read and Write with the arguments of
// ReadVarValues64 and WriteVarValues64). hyper.cpp instantiates the current
// generation's names; the legacy generation enters the same walk with its own layer.
//
// A selection picks a run of records and, per dimension, a run of indices; its values
// travel packed without gaps in the CDF's majority, records outermost. Rules kept here:
// - the selection is checked before anything moves, with the arithmetic in 64 bits:
//   every dimension's last index inside its size, the last selected record inside
//   0 .. 2^31 - 1; a selection of no records moves nothing;
// - a variable whose records do not vary delivers its record 0 for every selected
//   record, whatever kind stores it; a write keeps the last selected record's values;
// - partial records are gathered from, or scattered into, one in-memory copy of the
//   stored record; without memory for it each run moves through the values layer
//   directly, with the same result;
// - a record that was never written takes part in a partial write as pads, so the
//   values around the written ones read as pads (also in previous-record mode).
#pragma once

#include <cstdint>
#include <cstring>

#include "cdf.h"
#include "core/memory.h"
#include "core/status.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"

namespace cdf::vars {

// Highest record number a selection may reach.
constexpr std::int64_t kHyperLastRecord = 2147483647;

// The shape of one checked selection of one variable, in walk order (slowest
// dimension first: dimension 0 first in row majority, the last one first in column
// majority).
struct HyperPlan {
  int dims = 0;                                 // Var.dimCount
  int order[kMaxDims] = {0};                    // the dimension at each walk position
  bool contiguous[kMaxDims + 1] = {false};      // the tail from each walk position is one run
  std::int64_t packed[kMaxDims] = {0};          // packed values per step, per walk position
  std::int64_t sliceValues = 1;                 // packed values per selected record
  std::int64_t sliceBytes = 0;                  // their bytes
  bool wholeRecords = true;                     // a slice is one whole stored record
  bool recordsVary = true;                      // Var.recVariance
};

// Checks the selection against the variable and lays out its walk. BAD_DIM_INDEX,
// BAD_DIM_COUNT, BAD_DIM_INTERVAL, BAD_REC_NUM, BAD_REC_COUNT, BAD_REC_INTERVAL for a
// selection outside the variable; CDF_INTERNAL_ERROR for a variable without a shape.
inline CDFstatus PlanHyper(const Var *var, const HyperSelection *sel, bool rowMajor, HyperPlan *plan) {
  if (var == nullptr || sel == nullptr) return CDF_INTERNAL_ERROR;
  if (var->dimCount < 0 || var->dimCount > kMaxDims || var->valueBytes < 1 || var->valuesPerStoredRecord < 1 ||
      var->bytesPerStoredRecord < 1)
    return CDF_INTERNAL_ERROR;
  *plan = HyperPlan{};
  plan->dims = var->dimCount;
  plan->recordsVary = var->recVariance != NOVARY;
  for (int d = 0; d < plan->dims; ++d) {
    const std::int64_t index = sel->dimIndices[d], count = sel->dimCounts[d], interval = sel->dimIntervals[d];
    if (count < 1) return BAD_DIM_COUNT;
    if (interval < 1) return BAD_DIM_INTERVAL;
    if (index < 0 || (count - 1) * interval + index >= var->dimSizes[d]) return BAD_DIM_INDEX;
  }
  if (sel->recordCount < 0) return BAD_REC_COUNT;
  if (sel->recordInterval < 1) return BAD_REC_INTERVAL;
  if (plan->recordsVary && sel->recordCount > 0) {
    const std::int64_t last =
        std::int64_t{sel->firstRecord} + (std::int64_t{sel->recordCount} - 1) * sel->recordInterval;
    if (sel->firstRecord < 0 || last > kHyperLastRecord) return BAD_REC_NUM;
  }
  for (int k = 0; k < plan->dims; ++k) plan->order[k] = rowMajor ? k : plan->dims - 1 - k;
  plan->contiguous[plan->dims] = true;
  std::int64_t after = 1;
  for (int k = plan->dims - 1; k >= 0; --k) {
    const int d = plan->order[k];
    const bool complete = var->dimVariances[d] != NOVARY ? sel->dimCounts[d] == var->dimSizes[d]
                                                         : sel->dimCounts[d] <= 1;
    plan->contiguous[k] = complete && plan->contiguous[k + 1];
    plan->packed[k] = after;
    after *= sel->dimCounts[d];  // each count is below its size, so the product fits
  }
  plan->sliceValues = after;
  plan->sliceBytes = after * var->valueBytes;
  plan->wholeRecords = plan->contiguous[0];
  return CDF_OK;
}

// The walk over one record: gathers the selected values of the record into the
// caller's buffer (Read) or scatters them from it (Write), through the record copy
// when there is one, else run by run through the values layer.
template <class Values>
class HyperRecordWalk {
 public:
  HyperRecordWalk(OpenCDF *cdf, Var *var, const HyperSelection *sel, const HyperPlan &plan, std::int32_t record,
                  unsigned char *copy)
      : cdf_(cdf), var_(var), sel_(sel), plan_(plan), record_(record), copy_(copy), vb_(var->valueBytes) {}

  // From walk position k at byte offset o of the stored record; *at advances past the
  // values produced.
  CDFstatus Read(int k, std::int64_t o, unsigned char **at) {
    const int d = plan_.order[k];
    const std::int64_t count = sel_->dimCounts[d], p = plan_.packed[k];
    const std::int64_t step = std::int64_t{var_->dimValueStrides[d]} * vb_;
    const bool fastest = k == plan_.dims - 1;
    const std::int64_t slice = fastest ? 1 : var_->dimValueStrides[d];
    CDFstatus merged = CDF_OK;
    if (var_->dimVariances[d] == NOVARY) {
      unsigned char *first = *at;
      if (!sX(fastest || plan_.contiguous[k + 1] ? Fetch(slice, o, at) : Read(k + 1, o, at), &merged)) return merged;
      Repeat(first, p * vb_, count - 1, at);
      return merged;
    }
    const std::int64_t interval = sel_->dimIntervals[d];
    const std::int64_t unit = fastest ? vb_ : step;
    o += unit * sel_->dimIndices[d];
    if (interval == 1 && (fastest || plan_.contiguous[k + 1])) return Fetch(slice * count, o, at);
    if (fastest && copy_ != nullptr) {
      Strided(*at, vb_, copy_ + o, unit * interval, count, vb_);
      *at += count * vb_;
      return CDF_OK;
    }
    for (std::int64_t i = 0; i < count; ++i, o += unit * interval)
      if (!sX(fastest || plan_.contiguous[k + 1] ? Fetch(slice, o, at) : Read(k + 1, o, at), &merged)) return merged;
    return merged;
  }

  // The mirror of Read: *from advances past the values taken. Of a dimension that does
  // not vary only the last step reaches the record.
  CDFstatus Write(int k, std::int64_t o, const unsigned char **from) {
    const int d = plan_.order[k];
    const std::int64_t count = sel_->dimCounts[d], p = plan_.packed[k];
    const std::int64_t step = std::int64_t{var_->dimValueStrides[d]} * vb_;
    const bool fastest = k == plan_.dims - 1;
    const std::int64_t slice = fastest ? 1 : var_->dimValueStrides[d];
    if (var_->dimVariances[d] == NOVARY) {
      *from += (count - 1) * p * vb_;
      return fastest || plan_.contiguous[k + 1] ? Put(slice, o, from) : Write(k + 1, o, from);
    }
    const std::int64_t interval = sel_->dimIntervals[d];
    const std::int64_t unit = fastest ? vb_ : step;
    o += unit * sel_->dimIndices[d];
    if (interval == 1 && (fastest || plan_.contiguous[k + 1])) return Put(slice * count, o, from);
    if (fastest && copy_ != nullptr) {
      Strided(copy_ + o, unit * interval, *from, vb_, count, vb_);
      *from += count * vb_;
      return CDF_OK;
    }
    CDFstatus merged = CDF_OK;
    for (std::int64_t i = 0; i < count; ++i, o += unit * interval)
      if (!sX(fastest || plan_.contiguous[k + 1] ? Put(slice, o, from) : Write(k + 1, o, from), &merged))
        return merged;
    return merged;
  }

 private:
  // n values at byte offset o of the record into *at.
  CDFstatus Fetch(std::int64_t n, std::int64_t o, unsigned char **at) {
    const std::int64_t bytes = n * vb_;
    CDFstatus s = CDF_OK;
    if (copy_ != nullptr) std::memcpy(*at, copy_ + o, static_cast<std::size_t>(bytes));
    else s = Values::Read(cdf_, var_, record_, static_cast<std::int32_t>(o), n, *at);
    *at += bytes;
    return s;
  }
  // n values from *from to byte offset o of the record.
  CDFstatus Put(std::int64_t n, std::int64_t o, const unsigned char **from) {
    const std::int64_t bytes = n * vb_;
    CDFstatus s = CDF_OK;
    if (copy_ != nullptr) std::memcpy(copy_ + o, *from, static_cast<std::size_t>(bytes));
    else s = Values::Write(cdf_, var_, record_, static_cast<std::int32_t>(o), n, *from);
    *from += bytes;
    return s;
  }
  // n values of `bytes` each from `from` (fromStep bytes apart) to `to` (toStep apart),
  // with fixed-size copies for the common value sizes.
  template <std::size_t B>
  static void StridedOf(unsigned char *to, std::int64_t toStep, const unsigned char *from, std::int64_t fromStep,
                        std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i, to += toStep, from += fromStep) std::memcpy(to, from, B);
  }
  static void Strided(unsigned char *to, std::int64_t toStep, const unsigned char *from, std::int64_t fromStep,
                      std::int64_t n, std::int64_t bytes) {
    switch (bytes) {
      case 1: return StridedOf<1>(to, toStep, from, fromStep, n);
      case 2: return StridedOf<2>(to, toStep, from, fromStep, n);
      case 4: return StridedOf<4>(to, toStep, from, fromStep, n);
      case 8: return StridedOf<8>(to, toStep, from, fromStep, n);
      case 16: return StridedOf<16>(to, toStep, from, fromStep, n);
      default:
        for (std::int64_t i = 0; i < n; ++i, to += toStep, from += fromStep)
          std::memcpy(to, from, static_cast<std::size_t>(bytes));
    }
  }
  // The `bytes` just produced from `first` repeated `times` more times behind them.
  static void Repeat(const unsigned char *first, std::int64_t bytes, std::int64_t times, unsigned char **at) {
    for (std::int64_t i = 0; i < times; ++i, *at += bytes) std::memcpy(*at, first, static_cast<std::size_t>(bytes));
  }

  OpenCDF *cdf_;
  Var *var_;
  const HyperSelection *sel_;
  const HyperPlan &plan_;
  std::int32_t record_;
  unsigned char *copy_;
  std::int64_t vb_;
};

// The walk of one record from a walk position, as the Dim entry points expose it.
template <class Values>
CDFstatus HyperReadDimOf(OpenCDF *cdf, Var *var, const HyperSelection *sel, const HyperPlan &plan,
                         std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                         unsigned char **at) {
  if (position < 0 || position >= plan.dims) return CDF_INTERNAL_ERROR;
  return HyperRecordWalk<Values>(cdf, var, sel, plan, record, copy).Read(position, offset, at);
}
template <class Values>
CDFstatus HyperWriteDimOf(OpenCDF *cdf, Var *var, const HyperSelection *sel, const HyperPlan &plan,
                          std::int32_t record, int position, std::int64_t offset, unsigned char *copy,
                          const unsigned char **from) {
  if (position < 0 || position >= plan.dims) return CDF_INTERNAL_ERROR;
  return HyperRecordWalk<Values>(cdf, var, sel, plan, record, copy).Write(position, offset, from);
}

// One stored record's copy for the walk; null when memory is short (not a failure).
class RecordCopy {
 public:
  // bytes 0: no copy wanted.
  explicit RecordCopy(std::int64_t bytes)
      : bytes_(static_cast<unsigned char *>(cdf_AllocateMemory(static_cast<std::size_t>(bytes)))) {}
  ~RecordCopy() { cdf_FreeMemory(bytes_); }
  RecordCopy(const RecordCopy &) = delete;
  RecordCopy &operator=(const RecordCopy &) = delete;
  unsigned char *get() const { return bytes_; }

 private:
  unsigned char *bytes_;
};

// While it lives, missing records of the variable read as pads, also in previous-record
// mode: the read before a partial rewrite must give what a part write would leave.
class PadsForMissing {
 public:
  explicit PadsForMissing(Var *var) : var_(var), kept_(var->padWithPrevious) { var_->padWithPrevious = 0; }
  ~PadsForMissing() { var_->padWithPrevious = kept_; }
  PadsForMissing(const PadsForMissing &) = delete;
  PadsForMissing &operator=(const PadsForMissing &) = delete;

 private:
  Var *var_;
  std::int32_t kept_;
};

template <class Values>
CDFstatus HyperReadOf(OpenCDF *cdf, Var *var, const HyperSelection *sel, void *buffer) {
  if (cdf == nullptr || buffer == nullptr) return CDF_INTERNAL_ERROR;
  HyperPlan plan;
  if (CDFstatus s = PlanHyper(var, sel, cdf->rowMajor != 0, &plan); s != CDF_OK) return s;
  const std::int64_t records = sel->recordCount;
  if (records == 0) return CDF_OK;
  auto *out = static_cast<unsigned char *>(buffer);
  const std::int64_t perRecord = var->valuesPerStoredRecord;
  CDFstatus merged = CDF_OK;
  // Record 0 stands for every selected record of a variable whose records do not vary:
  // its slice is produced once and copied behind itself.
  const std::int64_t walked = plan.recordsVary ? records : 1;
  if (plan.wholeRecords && (walked == 1 || sel->recordInterval == 1)) {
    const std::int32_t first = plan.recordsVary ? sel->firstRecord : 0;
    if (!sX(Values::Read(cdf, var, first, 0, walked * perRecord, out), &merged)) return merged;
  } else {
    RecordCopy copy(plan.wholeRecords ? 0 : var->bytesPerStoredRecord);
    for (std::int64_t i = 0; i < walked; ++i) {
      const auto record = static_cast<std::int32_t>(sel->firstRecord + i * sel->recordInterval);
      unsigned char *slice = out + i * plan.sliceBytes;
      if (plan.wholeRecords) {
        if (!sX(Values::Read(cdf, var, record, 0, perRecord, slice), &merged)) return merged;
        continue;
      }
      const std::int32_t r = plan.recordsVary ? record : 0;
      if (copy.get() != nullptr && !sX(Values::Read(cdf, var, r, 0, perRecord, copy.get()), &merged)) return merged;
      unsigned char *at = slice;
      HyperRecordWalk<Values> walk(cdf, var, sel, plan, r, copy.get());
      if (!sX(walk.Read(0, 0, &at), &merged)) return merged;
    }
  }
  for (std::int64_t i = walked; i < records; ++i)
    std::memcpy(out + i * plan.sliceBytes, out, static_cast<std::size_t>(plan.sliceBytes));
  return merged;
}

// Writes one selected record's part: the record is read (a never-written one as pads),
// changed in memory and written back whole; without memory, run by run.
template <class Values>
CDFstatus HyperRewriteRecord(OpenCDF *cdf, Var *var, const HyperSelection *sel, const HyperPlan &plan,
                             std::int32_t record, const unsigned char *from, unsigned char *copy) {
  CDFstatus merged = CDF_OK;
  if (copy != nullptr) {
    CDFstatus read;
    {
      PadsForMissing pads(var);
      read = Values::Read(cdf, var, record, 0, var->valuesPerStoredRecord, copy);
    }
    if (IsError(read)) return read;
    if (read != VIRTUAL_RECORD_DATA) sX(read, &merged);
  }
  HyperRecordWalk<Values> walk(cdf, var, sel, plan, record, copy);
  if (!sX(walk.Write(0, 0, &from), &merged)) return merged;
  if (copy != nullptr) sX(Values::Write(cdf, var, record, 0, var->valuesPerStoredRecord, copy), &merged);
  return merged;
}

template <class Values>
CDFstatus HyperWriteOf(OpenCDF *cdf, Var *var, const HyperSelection *sel, const void *buffer) {
  if (cdf == nullptr || buffer == nullptr) return CDF_INTERNAL_ERROR;
  HyperPlan plan;
  if (CDFstatus s = PlanHyper(var, sel, cdf->rowMajor != 0, &plan); s != CDF_OK) return s;
  const std::int64_t records = sel->recordCount;
  if (records == 0) return CDF_OK;
  const auto *in = static_cast<const unsigned char *>(buffer);
  const std::int64_t perRecord = var->valuesPerStoredRecord;
  if (!plan.recordsVary) {
    // Every selected record is record 0: the last one written stays.
    const unsigned char *last = in + (records - 1) * plan.sliceBytes;
    if (plan.wholeRecords) return Values::Write(cdf, var, 0, 0, perRecord, last);
    RecordCopy copy(var->bytesPerStoredRecord);
    return HyperRewriteRecord<Values>(cdf, var, sel, plan, 0, last, copy.get());
  }
  if (plan.wholeRecords && (records == 1 || sel->recordInterval == 1))
    return Values::Write(cdf, var, sel->firstRecord, 0, records * perRecord, in);
  CDFstatus merged = CDF_OK;
  RecordCopy copy(plan.wholeRecords ? 0 : var->bytesPerStoredRecord);
  for (std::int64_t i = 0; i < records; ++i) {
    const auto record = static_cast<std::int32_t>(sel->firstRecord + i * sel->recordInterval);
    const unsigned char *slice = in + i * plan.sliceBytes;
    const CDFstatus s = plan.wholeRecords ? Values::Write(cdf, var, record, 0, perRecord, slice)
                                          : HyperRewriteRecord<Values>(cdf, var, sel, plan, record, slice, copy.get());
    if (!sX(s, &merged)) return merged;
  }
  return merged;
}

}  // namespace cdf::vars
