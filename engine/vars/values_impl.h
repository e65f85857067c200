// Value I/O and staging written once over the generation description: G is rec::Gen64
// or rec::Gen32, Generation<G> names the few routines each generation has its own of
// (padding allocated records, the codecs, releasing a stream's pages). values.cpp
// instantiates the current generation's names.
//
// Rules kept by every path below:
// - record arithmetic is done in 64 bits; a request reaching past record 2^31 - 1, or
//   starting before record 0, gives BAD_REC_NUM before anything is written;
// - a part request stays inside its stored record (else BAD_DIM_INDEX), and a
//   whole-records request whose count is not whole records moves whole records and
//   then the rest as a part of the next one, so the caller's buffer is never overrun;
// - a staged block never holds more records than its area: a block of the file larger
//   than the variable's area gets a fresh area of its size;
// - sizes read from a block's header are checked against the block and the file before
//   anything is read or written through them;
// - only statuses below -2000 end a request; warnings of the converters are merged.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "core/status.h"
#include "core/strings.h"
#include "core/types.h"
#include "engine/records/allocation.h"
#include "engine/records/free_space.h"
#include "engine/records/index_copy_walk.h"
#include "engine/records/record_entry.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/pad_cache.h"
#include "engine/vars/pad_cache_impl.h"
#include "engine/vars/record_search.h"
#include "engine/state/scratch_directory.h"
#include "engine/vars/shared_var_impl.h"
#include "engine/vars/values.h"
#include "engine/vars/var_generation.h"
#include "engine/vars/var_setup_impl.h"

namespace cdf::vars {

template <class G>
CDFstatus PadUnRecordsOf(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last);

constexpr std::int64_t kMaxRecordNumber = std::numeric_limits<std::int32_t>::max();
// Pads are written from a buffer of at most this many bytes (whole values).
constexpr std::int64_t kPadChunkBytes = 1048576;

inline bool IsCharType(std::int32_t dataType) { return dataType == CDF_CHAR || dataType == CDF_UCHAR; }
inline bool IsStagedKind(std::int32_t kind) {
  return kind == VAR_KIND_SPARSE_RECORDS || kind == VAR_KIND_COMPRESSED || kind == VAR_KIND_SPARSE_COMPRESSED;
}
inline bool IsCompressedKind(std::int32_t kind) {
  return kind == VAR_KIND_COMPRESSED || kind == VAR_KIND_SPARSE_COMPRESSED;
}

// Marks the variable's staged block empty (its area stays).
inline void EmptyStagedBlock(Var *var) {
  var->stageFirstRecord = var->stageLastRecord = -1;
  var->stageModified = 0;
}

template <class G>
void ForgetBlock(Var *var) {
  EmptyStagedBlock(var);
  Twins<G>::SetStageBlockOffset(*var, -1);
}

template <class G>
void ForgetArea(Var *var) {
  ForgetBlock<G>(var);
  Twins<G>::SetStageAreaOffset(*var, -1);
  var->stageAreaBytes = 0;
}

// The values-record window of RecordByteOffset no longer holds after an allocation
// (a block may have grown or moved).
inline void ForgetWindow(Var *var) {
  var->cachedVvrFirst = var->cachedVvrLast = -1;
  var->checkedVvrOffset = -1;
}

// Whether a values record at `at` whose header gives `size` and `type` is a VVR large
// enough for the window's records (cachedVvrFirst..cachedVvrLast), inside the file.
template <class G>
bool WindowSound(OpenCDF *cdf, const Var *var, std::int64_t at, std::int64_t size, std::int32_t type) {
  const std::int64_t length = rec::FamilyOf<G>().length(cdf->workFile);
  const std::int64_t need = rec::Positions<G>::kVvrHeader +
                            (std::int64_t{var->cachedVvrLast} - var->cachedVvrFirst + 1) * var->bytesPerStoredRecord;
  return type == RECORD_TYPE_VVR && var->cachedVvrFirst >= 0 && size >= need && length >= 0 && at > 0 &&
         size <= length - at;
}

// Whether the values record of the window (records cachedVvrFirst..cachedVvrLast) is a
// VVR large enough for them, inside the file: checked once per window, before any
// value is moved through it, so a damaged index never sends a write into another record.
template <class G>
CDFstatus CheckWindow(OpenCDF *cdf, Var *var) {
  const std::int64_t at = Twins<G>::CachedVvrOffset(*var);
  if (at == var->checkedVvrOffset && var->cachedVvrLast == var->checkedVvrLast) return CDF_OK;
  std::int32_t type = 0;
  std::int64_t size = 0;
  // A held index copy watches the header of every block it names, so the header it
  // was walked with is the header the file holds.
  const rec::IndexCopy *held = rec::HeldIndexCopy(cdf->workFile, Twins<G>::VdrOffset(*var), var->isZVar != 0);
  if (held == nullptr || !held->Header(var->cachedVvrFirst, var->cachedVvrLast, at, &size, &type)) {
    typename G::Offset word = 0;
    if (CDFstatus s = rec::MoveHeaderField<G>(cdf->workFile, at, true, rec::Dir::Read, &type); s != CDF_OK) return s;
    if (CDFstatus s = rec::MoveHeaderField<G>(cdf->workFile, at, false, rec::Dir::Read, &word); s != CDF_OK)
      return s;
    size = word;
  }
  if (!WindowSound<G>(cdf, var, at, size, type)) return G::kCorrupted;
  var->checkedVvrOffset = at;
  var->checkedVvrLast = var->cachedVvrLast;
  return CDF_OK;
}

// Points the window at the block holding `record` with one lookup in the variable's
// held index copy, the record search's answer, and checks it there and then with the
// header the copy keeps for that block (the header the file holds: the copy watches
// it), which is CheckWindow's answer. False when no copy holds: the record search
// answers then. Else *found tells whether the copy names a block holding `record`.
template <class G>
bool HeldWindow(OpenCDF *cdf, Var *var, std::int32_t record, bool *found) {
  if (!cdf->singleFile) return false;
  const rec::IndexCopy *held = rec::HeldIndexCopy(cdf->workFile, Twins<G>::VdrOffset(*var), var->isZVar != 0);
  if (held == nullptr) return false;
  const rec::IndexBlock *block = held->Holding(record);
  *found = block != nullptr;
  if (block == nullptr) return true;
  var->cachedVvrFirst = block->first;
  var->cachedVvrLast = block->last;
  Twins<G>::SetCachedVvrOffset(*var, block->offset);
  const bool sound = WindowSound<G>(cdf, var, block->offset, block->size, block->type);
  var->checkedVvrOffset = sound ? block->offset : -1;
  var->checkedVvrLast = sound ? block->last : -1;
  return true;
}

// The first step of reading record r of a standard or sparse-records variable: outside
// the window, a held index copy points it at r's block. True when the window then
// holds r.
template <class G>
bool WindowFromHeldCopy(OpenCDF *cdf, Var *var, std::int32_t record) {
  if ((var->kind != VAR_KIND_STANDARD && var->kind != VAR_KIND_SPARSE_RECORDS) || record < 0) return false;
  if (record >= var->cachedVvrFirst && record <= var->cachedVvrLast && var->cachedVvrFirst >= 0) return true;
  bool found = false;
  return HeldWindow<G>(cdf, var, record, &found) && found;
}

// The byte offset of a record of a standard or sparse-records variable in a values
// record checked to hold it (the window then names that record's block).
template <class G>
CDFstatus CheckedRecordOffset(OpenCDF *cdf, Var *var, std::int32_t record, std::int64_t *offset) {
  // A record the held copy does not hold is left to the search, for the search's status.
  (void)WindowFromHeldCopy<G>(cdf, var, record);
  if (CDFstatus s = RecordByteOffsetOf<G>(cdf, var, record, offset); s != CDF_OK) return s;
  return CheckWindow<G>(cdf, var);
}

// ---------------------------------------------------------------- elements

template <class G>
CDFstatus ReadElemsOf(Var *var, PagedFile *file, std::int64_t offset, std::int64_t count, void *buffer) {
  if (count <= 0) return CDF_OK;
  const rec::FileOps &io = rec::FamilyOf<G>();
  if (file == nullptr || !io.seek(file, offset)) return VAR_READ_ERROR;
  const std::int64_t bytes = count * var->elemBytes;
  const std::int64_t chunk = var->elemBytes * (kMaxTransferBytes / var->elemBytes);
  auto *at = static_cast<unsigned char *>(buffer);
  for (std::int64_t done = 0; done < bytes;) {
    const std::int64_t piece = std::min(bytes - done, chunk);
    if (!io.read(file, at + done, piece)) return VAR_READ_ERROR;
    done += piece;
  }
  // Every read is cleaned alike, whatever its size, so a record reads the same in any
  // request.
  if (IsCharType(var->dataType))
    FillNulsToString(buffer, static_cast<std::size_t>(bytes), static_cast<std::size_t>(var->valueBytes));
  if (var->decodeFn == nullptr) return CDF_OK;
  CDFstatus merged = CDF_OK;
  constexpr std::int64_t kPiece = std::int64_t{1} << 30;
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t n = std::min(count - done, kPiece);
    if (!sX(var->decodeFn(at + done * var->elemBytes, static_cast<std::int32_t>(n)), &merged)) return merged;
    done += n;
  }
  return merged;
}

// Writes character values cleaned (every byte after a value's first NUL as NUL) through
// a working copy of at most 8 MiB of whole values, so the caller's buffer, which may be
// read-only, is never written; a trailing part of a value goes out as NUL bytes, as on
// the plain path. The file is positioned already.
template <class G>
CDFstatus WriteCleanedChars(const Var *var, PagedFile *file, const unsigned char *from, std::int64_t bytes) {
  const std::int64_t valueBytes = var->valueBytes;
  const std::int64_t whole = bytes / valueBytes * valueBytes;
  const std::int64_t chunk = std::max<std::int64_t>(1, kMaxTransferBytes / valueBytes) * valueBytes;
  std::unique_ptr<unsigned char[]> work(
      new (std::nothrow) unsigned char[static_cast<std::size_t>(std::min(std::max(whole, bytes - whole), chunk))]());
  if (!work) return BAD_MALLOC;
  const rec::FileOps &io = rec::FamilyOf<G>();
  for (std::int64_t done = 0; done < whole;) {
    const std::int64_t piece = std::min(whole - done, chunk);
    std::memcpy(work.get(), from + done, static_cast<std::size_t>(piece));
    FillNulsToString(work.get(), static_cast<std::size_t>(piece), static_cast<std::size_t>(valueBytes));
    if (!io.write(file, work.get(), piece)) return VAR_WRITE_ERROR;
    done += piece;
  }
  if (bytes > whole) {
    std::memset(work.get(), 0, static_cast<std::size_t>(bytes - whole));
    if (!io.write(file, work.get(), bytes - whole)) return VAR_WRITE_ERROR;
  }
  return CDF_OK;
}

template <class G>
CDFstatus WriteElemsOf(Var *var, PagedFile *file, std::int64_t offset, std::int64_t count, const void *buffer) {
  if (count <= 0) return CDF_OK;
  const rec::FileOps &io = rec::FamilyOf<G>();
  if (file == nullptr || !io.seek(file, offset)) return VAR_WRITE_ERROR;
  const auto *from = static_cast<const unsigned char *>(buffer);
  const std::int64_t elemBytes = var->elemBytes;
  if (var->encodeFn != nullptr) {
    // One working buffer, bounded; it halves down to one element when memory is short.
    std::int64_t c = std::min(count, std::max<std::int64_t>(1, kMaxConvertBytes / elemBytes));
    std::unique_ptr<unsigned char[]> work;
    while (c > 0 && !(work.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(c * elemBytes)]), work))
      c = c == 1 ? 0 : (c + 1) / 2;
    if (!work) return BAD_MALLOC;
    CDFstatus merged = CDF_OK;
    for (std::int64_t done = 0; done < count;) {
      const std::int64_t n = std::min(count - done, c);
      std::memcpy(work.get(), from + done * elemBytes, static_cast<std::size_t>(n * elemBytes));
      if (!sX(var->encodeFn(work.get(), static_cast<std::int32_t>(n)), &merged)) return merged;
      if (!io.write(file, work.get(), n * elemBytes)) return VAR_WRITE_ERROR;
      done += n;
    }
    return merged;
  }
  const std::int64_t bytes = count * elemBytes;
  if (Generation<G>::kCleanCharWrites && IsCharType(var->dataType)) return WriteCleanedChars<G>(var, file, from, bytes);
  if (IsCharType(var->dataType) && count % var->elemsPerValue != 0 && bytes <= kMaxTransferBytes) {
    // A trailing part of a character value goes out as NUL bytes.
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]());
    if (!copy) return BAD_MALLOC;
    std::memcpy(copy.get(), from, static_cast<std::size_t>(count / var->elemsPerValue * var->valueBytes));
    return io.write(file, copy.get(), bytes) ? CDF_OK : VAR_WRITE_ERROR;
  }
  const std::int64_t chunk = elemBytes * (kMaxTransferBytes / elemBytes);
  for (std::int64_t done = 0; done < bytes;) {
    const std::int64_t piece = std::min(bytes - done, chunk);
    if (!io.write(file, from + done, piece)) return VAR_WRITE_ERROR;
    done += piece;
  }
  return CDF_OK;
}

// ---------------------------------------------------------------- pads

// Fills `values` values at buffer with the pad in the CDF's decoding.
template <class G>
CDFstatus FillDecodedPads(OpenCDF *cdf, Var *var, void *buffer, std::int64_t values) {
  if (values <= 0) return CDF_OK;
  CDFstatus status = CDF_OK;
  const unsigned char *pad = DecodedPadOf<G>(cdf, var, &status);
  if (pad == nullptr) return status;
  auto *at = static_cast<unsigned char *>(buffer);
  const std::int64_t bytes = values * var->valueBytes;
  std::memcpy(at, pad, static_cast<std::size_t>(var->valueBytes));
  for (std::int64_t filled = var->valueBytes; filled < bytes;) {
    const std::int64_t n = std::min(filled, bytes - filled);
    std::memcpy(at + filled, at, static_cast<std::size_t>(n));
    filled += n;
  }
  return CDF_OK;
}

// Writes `records` stored records of pads at offset of file: file side unconverted,
// host side through the write converter. The buffer holds at most kPadChunkBytes of
// whole values (one value at least), so the memory used does not grow with the gap.
template <class G>
CDFstatus WritePadRecordsOf(OpenCDF *cdf, Var *var, PagedFile *file, std::int64_t offset, std::int64_t records,
                            int side) {
  const std::int64_t values = records * var->valuesPerStoredRecord;
  if (values <= 0) return CDF_OK;
  const std::int64_t perChunk = std::clamp<std::int64_t>(kPadChunkBytes / var->valueBytes, 1, values);
  std::unique_ptr<unsigned char[]> chunk(new (std::nothrow)
                                             unsigned char[static_cast<std::size_t>(perChunk * var->valueBytes)]);
  if (!chunk) return BAD_MALLOC;
  if (CDFstatus s = PadValueOf<G>(cdf, var, side == PAD_FOR_HOST ? PAD_FOR_HOST : PAD_FOR_FILE, chunk.get());
      s != CDF_OK)
    return s;
  for (std::int64_t i = 1; i < perChunk; ++i)
    std::memcpy(chunk.get() + i * var->valueBytes, chunk.get(), static_cast<std::size_t>(var->valueBytes));
  const rec::FileOps &io = rec::FamilyOf<G>();
  if (side != PAD_FOR_HOST && !io.seek(file, offset)) return VAR_WRITE_ERROR;
  CDFstatus merged = CDF_OK;
  for (std::int64_t done = 0; done < values;) {
    const std::int64_t n = std::min(values - done, perChunk);
    if (side == PAD_FOR_HOST) {
      if (!sX(WriteElemsOf<G>(var, file, offset + done * var->valueBytes, n * var->elemsPerValue, chunk.get()),
              &merged))
        return merged;
    } else if (!io.write(file, chunk.get(), n * var->valueBytes)) {
      return VAR_WRITE_ERROR;
    }
    done += n;
  }
  return merged;
}

// ---------------------------------------------------------------- staging file

template <class G>
CDFstatus InitScratchOf(const char *directory, PagedFile **file, std::int32_t pages, const char *extension) {
  if (*file == nullptr) {
    PagedFile *made = V_scratch(directory, extension);
    if (made == nullptr) return SCRATCH_CREATE_ERROR;
    const int set = G::kBits == 64 ? V_setcache64(made, pages) : V_setcache(made, pages);
    if (set != 0) {
      if (G::kBits == 64) V_delete64(made, nullptr);
      else V_delete(made, nullptr);
      return BAD_CACHE_SIZE;
    }
    *file = made;
    return CDF_OK;
  }
  if (V_clear(*file) != 0 || !rec::FamilyOf<G>().seek(*file, 0)) return SCRATCH_READ_ERROR;
  return CDF_OK;
}

template <class G>
CDFstatus InitVarStageOf(OpenCDF *cdf, Var *var, std::int64_t bytes) {
  if (bytes < 0) return CDF_INTERNAL_ERROR;
  std::int64_t start = cdf->stageNext64;
  if (cdf->stageFile == nullptr) {
    if (CDFstatus s = InitScratchOf<G>(ScratchDirectory(cdf), &cdf->stageFile, cdf->stageCache, "stg"); s != CDF_OK)
      return s;
    start = 0;
  }
  if (start > std::numeric_limits<std::int64_t>::max() - bytes) return CDF_INTERNAL_ERROR;
  Twins<G>::SetStageAreaOffset(*var, start);
  var->stageAreaBytes = bytes;
  ForgetBlock<G>(var);
  cdf->stageNext64 = start + bytes;
  if constexpr (G::kBits != 64) cdf->stageNext32 = static_cast<std::int32_t>(std::min<std::int64_t>(cdf->stageNext64, kMaxRecordNumber));
  return CDF_OK;
}

template <class G>
CDFstatus CopyBytesOf(PagedFile *src, std::int64_t srcOffset, CDFstatus readFail, std::int64_t count, PagedFile *dst,
                      std::int64_t dstOffset, CDFstatus writeFail) {
  if (count <= 0) return CDF_OK;
  const rec::FileOps &io = rec::FamilyOf<G>();
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyChunkBytes]);
  if (!buffer) return BAD_MALLOC;
  auto move = [&](std::int64_t from, std::int64_t to, std::int64_t n, bool seekEach) {
    if ((seekEach || from == srcOffset) && !io.seek(src, from)) return readFail;
    if (!io.read(src, buffer.get(), n)) return readFail;
    if ((seekEach || to == dstOffset) && !io.seek(dst, to)) return writeFail;
    if (!io.write(dst, buffer.get(), n)) return writeFail;
    return CDF_OK;
  };
  if (src != dst) {
    // Different streams: positions advance by themselves after the first seek.
    for (std::int64_t done = 0; done < count;) {
      const std::int64_t n = std::min(count - done, kCopyChunkBytes);
      if (!io.seek(src, srcOffset + done)) return readFail;
      if (!io.read(src, buffer.get(), n)) return readFail;
      if (!io.seek(dst, dstOffset + done)) return writeFail;
      if (!io.write(dst, buffer.get(), n)) return writeFail;
      done += n;
    }
    return CDF_OK;
  }
  if (srcOffset == dstOffset) return CDF_OK;
  if (dstOffset > srcOffset) {
    // Overlap behind the source: copy from the end backwards.
    for (std::int64_t left = count; left > 0;) {
      const std::int64_t n = std::min(left, kCopyChunkBytes);
      left -= n;
      if (CDFstatus s = move(srcOffset + left, dstOffset + left, n, true); s != CDF_OK) return s;
    }
    return CDF_OK;
  }
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t n = std::min(count - done, kCopyChunkBytes);
    if (CDFstatus s = move(srcOffset + done, dstOffset + done, n, true); s != CDF_OK) return s;
    done += n;
  }
  return CDF_OK;
}

// The next record that exists in the file at or after `record`: *next, or
// kMaxRecordNumber + 1 when there is none.
template <class G>
CDFstatus NextInFile(OpenCDF *cdf, Var *var, std::int32_t record, std::int64_t *next) {
  // The file holds no record past the highest one written (blocks written back during
  // the current request all lie before the record it has reached).
  if (record > var->maxRecord) {
    *next = kMaxRecordNumber + 1;
    return CDF_OK;
  }
  std::int32_t n = -1, found = 0;
  if (CDFstatus s = rec::NextRecordOf<G>(cdf, Twins<G>::VdrOffset(*var), var->isZVar, record, &n, &found);
      s != CDF_OK)
    return s;
  *next = found && n >= record ? n : kMaxRecordNumber + 1;
  return CDF_OK;
}

template <class G>
std::int64_t AreaPlace(const Var *var, std::int64_t record) {
  return Twins<G>::StageAreaOffset(*var) + (record - var->stageFirstRecord) * std::int64_t{var->bytesPerStoredRecord};
}

template <class G>
CDFstatus DecompressToStageOf(OpenCDF *cdf, Var *var, std::int64_t block, std::int64_t bytes) {
  PagedFile *work = cdf->workFile;
  const std::int64_t length = rec::FamilyOf<G>().length(work);
  std::int32_t type = 0;
  typename G::Offset size = 0;
  if (CDFstatus s = rec::MoveHeaderField<G>(work, block, true, rec::Dir::Read, &type); s != CDF_OK) return s;
  if (CDFstatus s = rec::MoveHeaderField<G>(work, block, false, rec::Dir::Read, &size); s != CDF_OK) return s;
  if (block <= 0 || size <= 0 || length < 0 || size > length - block) return G::kCorrupted;
  const std::int64_t area = Twins<G>::StageAreaOffset(*var);
  if (area < 0 || bytes > var->stageAreaBytes) return CDF_INTERNAL_ERROR;
  if (type == RECORD_TYPE_CVVR) {
    typename G::Offset cSize = 0;
    if (CDFstatus s = ReadRec<G, rec::Kind::CVVR>(cdf, block, false, rec::at<SEL_CVVR_CSIZE>(&cSize)); s != CDF_OK)
      return s;
    if (cSize < 0 || cSize > size - rec::Positions<G>::kCvvrHeader) return G::kCorrupted;
    return Generation<G>::Decompress(work, block + rec::Positions<G>::kCvvrHeader, cSize, bytes, CDF_READ_ERROR,
                                     var->compressionType, var->compressionParms, cdf->stageFile, area,
                                     SCRATCH_WRITE_ERROR);
  }
  if (type == RECORD_TYPE_VVR) {
    if (size - rec::Positions<G>::kVvrHeader < bytes) return G::kCorrupted;
    return CopyBytesOf<G>(work, block + rec::Positions<G>::kVvrHeader, CDF_READ_ERROR, bytes, cdf->stageFile, area,
                          SCRATCH_WRITE_ERROR);
  }
  return G::kCorrupted;
}

template <class G>
CDFstatus CompressStagedOf(OpenCDF *cdf, Var *var, std::int64_t from, std::int64_t bytes, std::int64_t *cSize) {
  return Generation<G>::Compress(cdf->stageFile, from, bytes, SCRATCH_READ_ERROR, var->compressionType,
                                 var->compressionParms, cdf->compressScratch, 0, cSize, SCRATCH_WRITE_ERROR);
}

template <class G>
CDFstatus FlushStageOf(OpenCDF *cdf, Var *var);

template <class G>
CDFstatus BringToStageOf(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t *found) {
  if (var->stageFirstRecord >= 0 && record >= var->stageFirstRecord && record <= var->stageLastRecord) {
    if (found) *found = 1;
    return CDF_OK;
  }
  if (!IsCompressedKind(var->kind)) return CDF_INTERNAL_ERROR;
  std::int32_t first = -1, last = -1, there = 0;
  std::int64_t block = -1;
  if (record > var->maxRecord) {
    // Past the highest record written: in no block of the file (appends ask no index).
    if (found == nullptr) return NO_SUCH_RECORD;
    *found = 0;
    return CDF_OK;
  }
  if (CDFstatus s = rec::SearchForRecordOf<G>(cdf, Twins<G>::VdrOffset(*var), var->isZVar, record, &first, &last,
                                              &block, &there);
      s != CDF_OK)
    return s;
  if (!there) {
    if (found == nullptr) return NO_SUCH_RECORD;
    *found = 0;
    return CDF_OK;
  }
  // A block of records beyond the highest record written, or an empty one, is damage.
  if (last < first || record < first || record > last || last > var->maxRecord) return G::kCorrupted;
  // The staged block written back may note DID_NOT_COMPRESS: merged into the result.
  CDFstatus merged = CDF_OK;
  if (!sX(FlushStageOf<G>(cdf, var), &merged)) return merged;
  const std::int64_t bytes = (std::int64_t{last} - first + 1) * var->bytesPerStoredRecord;
  if (Twins<G>::StageAreaOffset(*var) < 0 || bytes > var->stageAreaBytes) {
    // A block written with a larger blocking factor gets a fresh area of its size.
    if (CDFstatus s = InitVarStageOf<G>(cdf, var, bytes); s != CDF_OK) return s;
  }
  ForgetBlock<G>(var);
  if (CDFstatus s = DecompressToStageOf<G>(cdf, var, block, bytes); IsError(s)) return s;
  var->stageFirstRecord = first;
  var->stageLastRecord = last;
  Twins<G>::SetStageBlockOffset(*var, block);
  var->stageModified = 0;
  if (found) *found = 1;
  return merged;
}

// Writes `count` staged bytes of records first.. to the work file, run by run of the
// values records that hold them.
template <class G>
CDFstatus CopyStageToFile(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last) {
  for (std::int64_t e = first; e <= last;) {
    std::int64_t at = 0;
    if (CDFstatus s = CheckedRecordOffset<G>(cdf, var, static_cast<std::int32_t>(e), &at); s != CDF_OK) return s;
    const std::int64_t end = std::min<std::int64_t>(var->cachedVvrLast, last);
    if (end < e) return G::kCorrupted;
    if (CDFstatus s = CopyBytesOf<G>(cdf->stageFile, AreaPlace<G>(var, e), SCRATCH_READ_ERROR,
                                     (end - e + 1) * var->bytesPerStoredRecord, cdf->workFile, at, CDF_WRITE_ERROR);
        s != CDF_OK)
      return s;
    e = end + 1;
  }
  return CDF_OK;
}

// Writes a value record's header: size and type (and for a CVVR the reserved word and
// the compressed size).
template <class G>
CDFstatus WriteBlockHeader(OpenCDF *cdf, std::int64_t at, std::int64_t size, bool compressed, std::int64_t cSize) {
  auto sizeField = static_cast<typename G::Offset>(size);
  if (!compressed) {
    std::int32_t type = RECORD_TYPE_VVR;
    if (CDFstatus s = rec::MoveHeaderField<G>(cdf->workFile, at, false, rec::Dir::Write, &sizeField); s != CDF_OK)
      return s;
    return rec::MoveHeaderField<G>(cdf->workFile, at, true, rec::Dir::Write, &type);
  }
  std::int32_t type = RECORD_TYPE_CVVR, reserved = 0;
  auto cSizeField = static_cast<typename G::Offset>(cSize);
  return WriteRec<G, rec::Kind::CVVR>(cdf, at, false, rec::at<SEL_CVVR_RECORD_SIZE>(&sizeField),
                                      rec::at<SEL_CVVR_RECORD_TYPE>(&type), rec::at<SEL_CVVR_RESERVED_A>(&reserved),
                                      rec::at<SEL_CVVR_CSIZE>(&cSizeField));
}

// Writes the block's bytes behind its header: the compressed bytes from the compression
// scratch file, or the staged bytes themselves.
template <class G>
CDFstatus WriteBlockBody(OpenCDF *cdf, Var *var, std::int64_t at, bool compressed, std::int64_t bytes) {
  if (compressed)
    return CopyBytesOf<G>(cdf->compressScratch, 0, SCRATCH_READ_ERROR, bytes, cdf->workFile,
                          at + rec::Positions<G>::kCvvrHeader, CDF_WRITE_ERROR);
  return CopyBytesOf<G>(cdf->stageFile, Twins<G>::StageAreaOffset(*var), SCRATCH_READ_ERROR, bytes, cdf->workFile,
                        at + rec::Positions<G>::kVvrHeader, CDF_WRITE_ERROR);
}

// The reserve of a new compressed block of uncompressed size u and compressed size c.
inline std::int64_t ReserveBytes(std::int32_t percent, std::int64_t u, std::int64_t c) {
  if (percent <= 0) return 0;
  if (percent > 100) return static_cast<std::int64_t>(percent / 100.0 * static_cast<double>(c) + 0.5) - c;
  return std::max(c, static_cast<std::int64_t>(percent / 100.0 * static_cast<double>(u) + 0.5)) - c;
}

template <class G>
CDFstatus FlushCompressed(OpenCDF *cdf, Var *var) {
  const std::int32_t first = var->stageFirstRecord, last = var->stageLastRecord;
  if (CDFstatus s = InitScratchOf<G>(ScratchDirectory(cdf), &cdf->compressScratch, cdf->compressScratchCache, nullptr);
      s != CDF_OK)
    return s;
  const std::int64_t u = (std::int64_t{last} - first + 1) * var->bytesPerStoredRecord;
  std::int64_t c = 0;
  if (CDFstatus s = Generation<G>::Compress(cdf->stageFile, Twins<G>::StageAreaOffset(*var), u, SCRATCH_READ_ERROR,
                                            var->compressionType, var->compressionParms, cdf->compressScratch, 0, &c,
                                            SCRATCH_WRITE_ERROR);
      IsError(s))
    return s;
  constexpr std::int64_t kVvrHeader = rec::Positions<G>::kVvrHeader;
  constexpr std::int64_t kCvvrHeader = rec::Positions<G>::kCvvrHeader;
  CDFstatus merged = CDF_OK;
  const std::int64_t blockAt = Twins<G>::StageBlockOffset(*var);
  std::int64_t at = -1, oldSize = 0;  // oldSize: the block moved away from blockAt
  bool compressed = true;
  ForgetWindow(var);
  if (blockAt < 0) {
    const std::int64_t r = ReserveBytes(var->reservePercent, u, c);
    compressed = c + r + kCvvrHeader < u + kVvrHeader;
    AllocationRequest request{first, last, compressed ? RECORD_TYPE_CVVR : RECORD_TYPE_VVR, 1, 0, 0, 0, 0};
    request.compressedSize = compressed ? c : 0;
    request.reserveSize = compressed ? r : 0;
    request.compressedSize32 = static_cast<std::int32_t>(std::min<std::int64_t>(request.compressedSize, kMaxRecordNumber));
    request.reserveSize32 = static_cast<std::int32_t>(std::min<std::int64_t>(request.reserveSize, kMaxRecordNumber));
    if (CDFstatus s = rec::AllocateRecordsOf<G>(cdf, var, request); IsError(s)) return s;
    std::int32_t found = 0;
    if (CDFstatus s = rec::SearchForRecordOf<G>(cdf, Twins<G>::VdrOffset(*var), var->isZVar, first, nullptr, nullptr,
                                                &at, &found);
        s != CDF_OK)
      return s;
    if (!found) return CDF_INTERNAL_ERROR;
    if (CDFstatus s = WriteBlockHeader<G>(cdf, at, compressed ? c + r + kCvvrHeader : u + kVvrHeader, compressed, c);
        s != CDF_OK)
      return s;
  } else {
    typename G::Offset sizeField = 0;
    if (CDFstatus s = rec::MoveHeaderField<G>(cdf->workFile, blockAt, false, rec::Dir::Read, &sizeField); s != CDF_OK)
      return s;
    const std::int64_t size = sizeField;
    const std::int64_t length = rec::FamilyOf<G>().length(cdf->workFile);
    if (size < kVvrHeader || length < 0 || size > length - blockAt) return G::kCorrupted;
    at = blockAt;
    std::int64_t newSize = size;
    if (size >= c + kCvvrHeader) {
      compressed = true;
    } else if (size >= u + kVvrHeader) {
      compressed = false;
    } else {
      compressed = c + kCvvrHeader < u + kVvrHeader;
      newSize = compressed ? c + kCvvrHeader : u + kVvrHeader;
      // The new place is taken and filled before the index moves to it and the old
      // block is given back: until then the old block stays whole and indexed.
      if (CDFstatus s = rec::AllocateIrOf<G>(cdf, newSize, &at); IsError(s)) return s;
      oldSize = size;
    }
    if (CDFstatus s = WriteBlockHeader<G>(cdf, at, newSize, compressed, c); s != CDF_OK) return s;
  }
  if (CDFstatus s = WriteBlockBody<G>(cdf, var, at, compressed, compressed ? c : u); s != CDF_OK) return s;
  if (oldSize > 0) {
    if (CDFstatus s = rec::ModIndexOffsetOf<G>(cdf, Twins<G>::VdrOffset(*var), var->isZVar, first, last, at);
        s != CDF_OK)
      return s;
    if (CDFstatus s = rec::WasteIrOf<G>(cdf, blockAt, oldSize); IsError(s)) return s;
  }
  if (!compressed) sX(DID_NOT_COMPRESS, &merged);
  Twins<G>::SetStageBlockOffset(*var, at);
  var->stageModified = 0;
  return merged;
}

template <class G>
CDFstatus FlushStageOf(OpenCDF *cdf, Var *var) {
  if (!IsStagedKind(var->kind)) return CDF_INTERNAL_ERROR;
  if (!var->stageModified || var->stageFirstRecord < 0) return CDF_OK;
  if (cdf->stageFile == nullptr || var->stageLastRecord < var->stageFirstRecord) return CDF_INTERNAL_ERROR;
  if (IsCompressedKind(var->kind)) return FlushCompressed<G>(cdf, var);
  const std::int32_t first = var->stageFirstRecord, last = var->stageLastRecord;
  AllocationRequest request{first, last, RECORD_TYPE_VVR, 0, 0, 0, 0, 0};
  ForgetWindow(var);
  if (CDFstatus s = rec::AllocateRecordsOf<G>(cdf, var, request); IsError(s)) return s;
  ForgetWindow(var);
  var->lastAllocatedRecord = std::max(var->lastAllocatedRecord, last);
  if (CDFstatus s = CopyStageToFile<G>(cdf, var, first, last); s != CDF_OK) return s;
  var->lastWrittenRecord = std::max(var->lastWrittenRecord, last);
  ForgetBlock<G>(var);
  return CDF_OK;
}

template <class G>
bool CheckForOverCachesOf(const OpenCDF *cdf, const Var *var) {
  if (cdf->stageFile == nullptr) return false;
  const std::int64_t block = IsCompressedKind(var->kind)
                                 ? std::int64_t{var->blockingFactor} * var->bytesPerStoredRecord
                                 : std::int64_t{var->bytesPerStoredRecord};
  const std::int64_t units = (block + kStageUnitBytes - 1) / kStageUnitBytes;
  return std::int64_t{cdf->stageFile->numPages} + units > cdf->stageCache;
}

// Writes back the staged block of every variable but keep. The notes of the flushes (a
// block stored plain, DID_NOT_COMPRESS) are merged into the result; an error ends the
// pass over its list, the other list is still tried, and the first error is the result.
template <class G>
CDFstatus FlushAllVarStagesOf(OpenCDF *cdf, Var *keep) {
  CDFstatus error = CDF_OK, merged = CDF_OK;
  for (const bool zVar : {false, true}) {
    const std::int32_t slots = zVar ? cdf->zVarSlots : cdf->rVarSlots;
    // A failure that took the CDF down freed the tables: nothing more to visit.
    for (std::int32_t i = 0; i < slots && cdf->magic == OPENCDF_MAGIC_VALID; ++i) {
      Var *var = BuiltVar(cdf, zVar, i);
      if (var == nullptr || var == keep || !IsStagedKind(var->kind)) continue;
      const CDFstatus s = FlushStageOf<G>(cdf, var);
      if (IsError(s)) {
        // The block stays modified, to be written back at the next chance.
        if (error == CDF_OK) error = s;
        break;  // the rest of this list; the other list is still tried
      }
      sX(s, &merged);
      ForgetArea<G>(var);
    }
  }
  return error != CDF_OK ? error : merged;
}

// Writes back every staged block and empties the staging file; nothing is emptied
// while a block could not be written back. The flushes' notes are the result.
template <class G>
CDFstatus ResetStageFile(OpenCDF *cdf) {
  const CDFstatus s = FlushAllVarStagesOf<G>(cdf, nullptr);
  if (IsError(s)) return s;
  Generation<G>::FreeCaches(cdf->stageFile);
  V_stagereset(cdf);
  return s;
}

template <class G>
CDFstatus PrepareValueAccessOf(OpenCDF *cdf, Var *var, int, bool *abort) {
  *abort = false;
  CDFstatus merged = CDF_OK;  // the notes of the stages written back
  if (!cdf->singleFile && var->varFile == nullptr) {
    if (CDFstatus s = OpenVarOf<G>(cdf, var); s != CDF_OK) {
      *abort = true;
      return s;
    }
  }
  if (var->isZVar != cdf->lastDataVarIsZ || var->varNum != cdf->lastDataVarNum) {
    if (cdf->stageFile != nullptr &&
        (IsStagedKind(var->kind) || var->kind == VAR_KIND_SPARSE_ARRAYS_RECORDS) &&
        CheckForOverCachesOf<G>(cdf, var))
      if (!sX(ResetStageFile<G>(cdf), &merged)) return merged;
    cdf->lastDataVarIsZ = var->isZVar;
    cdf->lastDataVarNum = var->varNum;
  }
  return merged;
}

}  // namespace cdf::vars

#include "engine/vars/values_rw_impl.h"

namespace cdf::vars {

// Pads into the allocated but unwritten records first..last (single-file: only the
// records the index holds; multi-file: every record, in the variable's own file).
template <class G>
CDFstatus PadUnRecordsOf(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last) {
  if (!cdf->singleFile) {
    std::int64_t at = 0;
    if (CDFstatus s = RecordByteOffsetOf<G>(cdf, var, first, &at); s != CDF_OK) return s;
    return WritePadRecordsOf<G>(cdf, var, var->varFile, at, std::int64_t{last} - first + 1, PAD_FOR_FILE);
  }
  for (std::int64_t record = first; record <= last;) {
    std::int32_t next = -1, found = 0;
    if (CDFstatus s = rec::NextRecordOf<G>(cdf, Twins<G>::VdrOffset(*var), var->isZVar,
                                           static_cast<std::int32_t>(record), &next, &found);
        s != CDF_OK)
      return s;
    if (!found || next > last) break;
    if (next < record) return G::kCorrupted;
    std::int64_t at = 0;
    if (CDFstatus s = CheckedRecordOffset<G>(cdf, var, next, &at); s != CDF_OK) return s;
    const std::int64_t end = std::min<std::int64_t>(var->cachedVvrLast, last);
    if (end < next) return G::kCorrupted;
    if (CDFstatus s = WritePadRecordsOf<G>(cdf, var, cdf->workFile, at, end - next + 1, PAD_FOR_FILE); IsError(s))
      return s;
    record = end + 1;
  }
  return CDF_OK;
}

}  // namespace cdf::vars
