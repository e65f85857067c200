// Variable set-up written once for both file generations: G is rec::Gen64 or
// rec::Gen32, and Generation<G> carries the few rules in which they differ. Each
// generation's entry points (var_setup.h for the current one) instantiate these.
//
// Every count and size read from a descriptor is checked before it sizes anything:
// dimension counts (0 to 10), sizes and element counts (at least 1), and the products
// of the record geometry (computed in 64 bits, refused beyond 32 bits).
#pragma once

#include <cstring>
#include <limits>
#include <memory>

#include "core/status.h"
#include "engine/state/file_names.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "core/convert.h"
#include "core/types.h"
#include "engine/records/free_space.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/record_search.h"
#include "engine/vars/var_generation.h"
#include "engine/vars/var_setup.h"

namespace cdf::vars {

// Builds a variable's in-memory record from its descriptor and answers later questions about
// record offsets, variable files and pad values. InitVarOf creates the Var, stores its descriptor
// offset and calls InitVar2Of, which fills in the value size, geometry, kind, blocking factor and
// converters in that order, since the later steps read fields set by the earlier ones. The Var
// enters the CDF's table only when all of that has succeeded. After a zMode or encoding change,
// the update routines rerun just the geometry or the converter step on the existing Vars.
template <class G>
CDFstatus FindVarByNumberOf(OpenCDF *cdf, std::int32_t number, bool zVar, std::int64_t *vdrOffset);

// ---------------------------------------------------------------- dimensions

// Fits a 64-bit product into a 32-bit field.
inline bool Fits32(std::int64_t v) { return v >= 0 && v <= std::numeric_limits<std::int32_t>::max(); }

// The dimensions, strides and caller-side record sizes of a Var (set-up and zMode change).
template <class G>
CDFstatus SetGeometry(OpenCDF *cdf, Var *var) {
  // The arrays start as zeros and are copied whole below, so entries past numDims do not keep
  // sizes from an earlier geometry.
  std::int32_t numDims = 0, sizes[kMaxDims] = {0}, variances[kMaxDims] = {0};
  if (CDFstatus s = rec::CalcDimParmsOf<G>(cdf, Twins<G>::VdrOffset(*var), var->isZVar, &numDims, sizes, variances);
      s != CDF_OK)
    return s;
  // The work is done on a copy, so a refused geometry leaves the Var as it was; this matters in a
  // zMode change, where the Var is already in use. The elemsPerValue and valueBytes fields must be
  // set before the call, because the sizes below are computed from them.
  Var probe = *var;
  probe.dimCount = numDims;
  std::memcpy(probe.dimSizes, sizes, sizeof sizes);
  std::memcpy(probe.dimVariances, variances, sizeof variances);
  if (!CalcRecValues(&probe)) return G::kCorrupted;
  // These are caller-side sizes, counting non-varying dimensions too. 60 values of one 8-byte
  // element give 60 elements and 480 bytes.
  const std::int64_t elems = std::int64_t{probe.valuesPerRecord} * probe.elemsPerValue;
  const std::int64_t bytes = std::int64_t{probe.valuesPerRecord} * probe.valueBytes;
  if (!Fits32(elems) || !Fits32(bytes)) return G::kCorrupted;
  CalcNumDimValues(cdf, &probe);
  // Nothing can fail from here on, so the Var receives the new geometry as a whole.
  var->dimCount = probe.dimCount;
  std::memcpy(var->dimSizes, probe.dimSizes, sizeof var->dimSizes);
  std::memcpy(var->dimVariances, probe.dimVariances, sizeof var->dimVariances);
  std::memcpy(var->dimValueStrides, probe.dimValueStrides, sizeof var->dimValueStrides);
  var->valuesPerRecord = probe.valuesPerRecord;
  var->valuesPerStoredRecord = probe.valuesPerStoredRecord;
  var->elemsPerRecord = static_cast<std::int32_t>(elems);
  var->bytesPerRecord = static_cast<std::int32_t>(bytes);
  return CDF_OK;
}

// ---------------------------------------------------------------- kind, index, blocking

template <class G>
CDFstatus VariableTypeOf(OpenCDF *cdf, std::int64_t vdr, bool zVar, std::int32_t *kind) {
  std::int32_t flags = 0, sparse = 0;
  if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, vdr, zVar, rec::at<SEL_VDR_FLAGS>(&flags),
                                               rec::at<SEL_VDR_SPARSE_RECORDS>(&sparse));
      s != CDF_OK)
    return s;
  const bool compressed = (flags & VDR_FLAG_COMPRESSED) != 0;
  const bool sparseArrays = (flags & VDR_FLAG_SPARSE_ARRAYS) != 0;
  // A multi-file CDF has a single kind. Compression or sparseness in its descriptor contradicts
  // the layout and is refused instead of ignored.
  if (cdf->singleFile == 0) {
    if (compressed || sparseArrays || sparse != NO_SPARSERECORDS) return G::kCorrupted;
    *kind = VAR_KIND_MULTI_FILE;
    return CDF_OK;
  }
  // The two flags exclude each other. With that settled, the order of the tests below cannot hide
  // one of them.
  if (compressed && sparseArrays) return G::kCorrupted;
  const bool sparseRecords = sparse != NO_SPARSERECORDS;
  if (sparseArrays) *kind = sparseRecords ? VAR_KIND_SPARSE_ARRAYS_RECORDS : VAR_KIND_SPARSE_ARRAYS;
  else if (compressed) *kind = sparseRecords ? VAR_KIND_SPARSE_COMPRESSED : VAR_KIND_COMPRESSED;
  else *kind = sparseRecords ? VAR_KIND_SPARSE_RECORDS : VAR_KIND_STANDARD;
  return CDF_OK;
}

template <class G>
CDFstatus LastRecordOf(OpenCDF *cdf, std::int64_t vdr, bool zVar, std::int32_t *record) {
  std::int64_t tail = 0;
  if (CDFstatus s = ReadOffset<G, rec::Kind::VDR, SEL_VDR_VXR_TAIL>(cdf, vdr, zVar, &tail); s != CDF_OK) return s;
  // A tail offset of 0 means the variable has no index record yet, so there is no last record and
  // the answer is -1.
  if (tail == 0) {
    *record = -1;
    return CDF_OK;
  }
  if (tail < 0) return G::kCorrupted;
  std::int32_t slots = 0, used = 0;
  if (CDFstatus s = ReadRec<G, rec::Kind::VXR>(cdf, tail, false, rec::at<SEL_VXR_NUM_ENTRIES>(&slots),
                                               rec::at<SEL_VXR_NUM_USED_ENTRIES>(&used));
      s != CDF_OK)
    return s;
  // Both counts are checked before lasts is filled and indexed. An index may have unused slots, so
  // used may be lower than slots, but not the other way round.
  if (used < 0 || used > MAX_VXR_ENTRIES || slots < used || slots > MAX_VXR_ENTRIES) return G::kCorrupted;
  if (used == 0) {
    // The generations differ on a tail index without used entries: one refuses the file, the other
    // takes it as a variable without records.
    if (Generation<G>::kEmptyTailIsCorrupted) return G::kCorrupted;
    *record = -1;
    return CDF_OK;
  }
  // The answer is the last record of the last used entry. With 3 entries used, ending at records
  // 9, 19 and 29, lasts[2] gives 29.
  std::int32_t lasts[MAX_VXR_ENTRIES] = {0};
  if (CDFstatus s = ReadRec<G, rec::Kind::VXR>(cdf, tail, false, rec::at<SEL_VXR_LAST_RECS>(lasts)); s != CDF_OK)
    return s;
  *record = lasts[used - 1];
  return CDF_OK;
}

template <class G>
CDFstatus CalcBFOf(OpenCDF *cdf, Var *var) {
  std::int32_t stored = 0;
  if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, Twins<G>::VdrOffset(*var), var->isZVar != 0,
                                               rec::at<SEL_VDR_BLOCKING_FACTOR>(&stored));
      s != CDF_OK)
    return s;
  if (stored < 0) return G::kCorrupted;
  const bool varies = var->recVariance != 0;
  switch (var->kind) {
    case VAR_KIND_STANDARD:
    case VAR_KIND_SPARSE_RECORDS:
      // A variable that does not vary by record has one record at most to place, so its factor is
      // 1 whatever the descriptor says. Otherwise a stored 0 asks for the generation's default,
      // which depends on bytesPerStoredRecord; that field must therefore be set before this call.
      var->blockingFactor =
          !varies ? 1
                  : stored != 0 ? stored
                                : Generation<G>::DefaultBlockingFactor(var->kind == VAR_KIND_SPARSE_RECORDS,
                                                                     var->bytesPerStoredRecord);
      return CDF_OK;
    case VAR_KIND_COMPRESSED:
    // For compressed kinds the descriptor's number is taken as it stands, including 0.
    case VAR_KIND_SPARSE_COMPRESSED: var->blockingFactor = stored; return CDF_OK;
    case VAR_KIND_SPARSE_ARRAYS:
    case VAR_KIND_SPARSE_ARRAYS_RECORDS: return UNKNOWN_SPARSENESS;
    case VAR_KIND_MULTI_FILE: var->blockingFactor = 1; return CDF_OK;
    default: return CDF_INTERNAL_ERROR;
  }
}

// Chooses both converters of a Var for its data type.
inline CDFstatus ChooseConverters(const OpenCDF *cdf, Var *var, std::int32_t dataType) {
  // Both converters are looked up into locals first, so a failed lookup leaves the Var with its
  // old pair and not with one new and one old. Encoding goes from the host's form to the file's
  // encoding, decoding from the file's encoding to the one the caller asked for.
  ValueConverter encode = nullptr, decode = nullptr;
  if (CDFstatus s = ConversionFunction(dataType, IBMPC_ENCODING, cdf->encoding, cdf->negZeroToPositive, &encode);
      s != CDF_OK)
    return s;
  if (CDFstatus s = ConversionFunction(dataType, cdf->encoding, cdf->decoding, cdf->negZeroToPositive, &decode);
      s != CDF_OK)
    return s;
  var->encodeFn = encode;
  var->decodeFn = decode;
  return CDF_OK;
}

// ---------------------------------------------------------------- set-up

template <class G>
CDFstatus InitVar2Of(OpenCDF *cdf, Var *var) {
  using rec::at;
  const std::int64_t vdr = Twins<G>::VdrOffset(*var);
  const bool zVar = var->isZVar != 0;
  std::int32_t flags = 0, dataType = 0, numElems = 0, sparse = 0;
  if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, vdr, zVar, at<SEL_VDR_FLAGS>(&flags),
                                               at<SEL_VDR_DATA_TYPE>(&dataType), at<SEL_VDR_NUM_ELEMS>(&numElems),
                                               at<SEL_VDR_SPARSE_RECORDS>(&sparse));
      s != CDF_OK)
    return s;
  // The type must be known to be valid before CDFelemSize is asked for its size. Each generation
  // may refuse further types.
  if (!ValidDataType(dataType) || Generation<G>::RefusedDataType(dataType)) return BAD_DATA_TYPE;
  if (numElems < 1) return G::kCorrupted;
  var->recVariance = (flags & VDR_FLAG_RECORD_VARIES) ? VARY : NOVARY;
  var->elemsPerValue = numElems;
  var->elemBytes = CDFelemSize(dataType);
  // The product is taken in 64 bits because numElems comes from the file and may be as large as 32
  // bits allow.
  const std::int64_t valueBytes = std::int64_t{var->elemBytes} * numElems;
  if (!Fits32(valueBytes)) return G::kCorrupted;
  var->valueBytes = static_cast<std::int32_t>(valueBytes);
  // SetGeometry reads elemsPerValue and valueBytes, so it has to follow their assignment.
  if (CDFstatus s = SetGeometry<G>(cdf, var); s != CDF_OK) return s;
  // Stored sizes leave out non-varying dimensions. With 15 stored values out of 60 and 8 bytes
  // each, a stored record takes 120 bytes where the caller's takes 480.
  const std::int64_t storedElems = std::int64_t{var->valuesPerStoredRecord} * numElems;
  const std::int64_t storedBytes = std::int64_t{var->valuesPerStoredRecord} * valueBytes;
  if (!Fits32(storedElems) || !Fits32(storedBytes)) return G::kCorrupted;
  var->elemsPerStoredRecord = static_cast<std::int32_t>(storedElems);
  var->bytesPerStoredRecord = static_cast<std::int32_t>(storedBytes);
  Twins<G>::SetSeqValueOffset(*var, 0);
  // The selection starts as one record and whole dimensions, so it needs the dimension sizes just
  // set.
  ResetHyperSelection(&var->hyperSel, var->dimCount, var->dimSizes);
  if (CDFstatus s = VariableTypeOf<G>(cdf, vdr, zVar, &var->kind); s != CDF_OK) return s;
  var->padWithPrevious = sparse == PREV_SPARSERECORDS ? 1 : 0;
  switch (var->kind) {
    case VAR_KIND_STANDARD:
    case VAR_KIND_SPARSE_RECORDS: {
      // On disk only the index tells how far records reach, so the last allocated and last written
      // record start out equal. An empty variable has -1 in both.
      if (CDFstatus s = LastRecordOf<G>(cdf, vdr, zVar, &var->lastAllocatedRecord); s != CDF_OK) return s;
      var->lastWrittenRecord = var->lastAllocatedRecord;
      break;
    }
    case VAR_KIND_COMPRESSED:
    case VAR_KIND_SPARSE_COMPRESSED: {
      std::int64_t cpr = 0;
      if (CDFstatus s = ReadOffset<G, rec::Kind::VDR, SEL_VDR_CPR_SPR_OFFSET>(cdf, vdr, zVar, &cpr); s != CDF_OK)
        return s;
      // A compressed variable must point at its compression record; 0 or a negative offset leaves
      // nothing to read the method from.
      if (cpr <= 0) return G::kCorrupted;
      typename G::CPR image{};
      if (CDFstatus s = ReadRec<G, rec::Kind::CPR>(cdf, cpr, false, rec::whole(&image)); s != CDF_OK) return s;
      var->compressionType = image.compressionType;
      std::memset(var->compressionParms, 0, sizeof var->compressionParms);
      // The copy is bounded by the file's count and by the array size. Parameters the file does
      // not give stay 0, and a negative count copies none.
      for (std::int32_t i = 0; i < image.numParms && i < kMaxCompressionParms; ++i)
        var->compressionParms[i] = image.parms[i];
      var->reservePercent = 0;
      break;
    }
    case VAR_KIND_SPARSE_ARRAYS:
    case VAR_KIND_SPARSE_ARRAYS_RECORDS: return UNKNOWN_SPARSENESS;
    case VAR_KIND_MULTI_FILE: break;
    default: return CDF_INTERNAL_ERROR;
  }
  // The value -1 marks the staging area as holding no block and no records.
  Twins<G>::SetStageBlockOffset(*var, -1);
  Twins<G>::SetStageAreaOffset(*var, -1);
  var->stageFirstRecord = -1;
  var->stageLastRecord = -1;
  var->stageModified = 0;
  // The blocking factor depends on kind, recVariance and bytesPerStoredRecord, which are all set
  // by now.
  if (CDFstatus s = CalcBFOf<G>(cdf, var); s != CDF_OK) return s;
  return ChooseConverters(cdf, var, dataType);
}

template <class G>
CDFstatus InitVarOf(OpenCDF *cdf, std::int32_t number, bool zVar, Var **out) {
  // A negative number is a bad argument, while one at or past the count is a variable that does
  // not exist; callers get different statuses for the two.
  if (number < 0) return BAD_VAR_NUM;
  if (number >= (zVar ? cdf->zVarCount : cdf->rVarCount)) return NO_SUCH_VAR;
  Var **table = zVar ? cdf->zVarTable : cdf->rVarTable;
  const std::int32_t slots = zVar ? cdf->zVarSlots : cdf->rVarSlots;
  if (!table || number >= slots) return CDF_INTERNAL_ERROR;  // the table must cover the count
  // A variable already set up is returned as it is, so repeated calls give the same pointer and
  // keep its state.
  if (table[number]) {
    if (out) *out = table[number];
    return CDF_OK;
  }
  // The holder frees the Var through FreeVar on each early return below, so a failed set-up leaves
  // the table slot empty and a later call starts afresh.
  std::unique_ptr<Var, void (*)(Var *)> var(NewVar(), &FreeVar);
  if (!var) return BAD_MALLOC;
  std::int64_t vdr = 0;
  if (CDFstatus s = FindVarByNumberOf<G>(cdf, number, zVar, &vdr); s != CDF_OK) return s;
  // The descriptor offset and isZVar must be in place before InitVar2Of, which uses them to find
  // and read the descriptor.
  Twins<G>::SetVdrOffset(*var, vdr);
  var->isZVar = zVar ? 1 : 0;
  var->varNum = number;
  var->varFile = nullptr;
  var->varFileCache = 1;
  // Taking the next clock value makes this Var the most recently used one in the eyes of
  // CloseLRUvar.
  var->accessStamp = cdf->accessClock++;
  // A negative first record marks the cached block as empty, so the first call of
  // RecordByteOffsetOf has to search the index.
  var->cachedVvrFirst = -1;
  var->cachedVvrLast = -1;
  Twins<G>::SetCachedVvrOffset(*var, -1);
  if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, vdr, zVar, rec::at<SEL_VDR_DATA_TYPE>(&var->dataType),
                                               rec::at<SEL_VDR_MAX_REC>(&var->maxRecord));
      s != CDF_OK)
    return s;
  // -1 is "no records"; anything lower is damage, which would otherwise make the first
  // write pad from maxRecord + 1 on (billions of records), validation on or off.
  if (var->maxRecord < -1) return G::kCorrupted;
  if (CDFstatus s = InitVar2Of<G>(cdf, var.get()); s != CDF_OK) return s;
  // Ownership passes to the table here. The caller's pointer is only borrowed, and out may be null
  // when the caller wants no more than the set-up.
  table[number] = var.release();
  if (out) *out = table[number];
  return CDF_OK;
}

template <class G>
CDFstatus UpdateConversionsOf(OpenCDF *cdf) {
  return ForEachVar(cdf, [&](Var *var) {
    // The data type is read from the descriptor again, and both converters are chosen anew from
    // the CDF's present encoding and decoding.
    std::int32_t dataType = 0;
    if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, Twins<G>::VdrOffset(*var), var->isZVar != 0,
                                                 rec::at<SEL_VDR_DATA_TYPE>(&dataType));
        s != CDF_OK)
      return s;
    return ChooseConverters(cdf, var, dataType);
  });
}

template <class G>
CDFstatus UpdateNEWzModeOf(OpenCDF *cdf) {
  // Each Var takes its new geometry whole or keeps its old one, because SetGeometry writes only
  // after its checks.
  return ForEachVar(cdf, [&](Var *var) { return SetGeometry<G>(cdf, var); });
}

template <class G>
CDFstatus ConfigureNEWzModeOf(OpenCDF *cdf) {
  // The current-object states are reset only after the geometry update has succeeded; on failure
  // they are left untouched.
  if (CDFstatus s = UpdateNEWzModeOf<G>(cdf); s != CDF_OK) return s;
  InitCURobjectsStates(cdf);
  return CDF_OK;
}

// ---------------------------------------------------------------- record offsets, files

template <class G>
CDFstatus RecordByteOffsetOf(OpenCDF *cdf, Var *var, std::int32_t record, std::int64_t *offset) {
  if (record < 0) return BAD_REC_NUM;
  const std::int64_t bytes = var->bytesPerStoredRecord;
  switch (var->kind) {
    case VAR_KIND_STANDARD:
    case VAR_KIND_SPARSE_RECORDS: {
      // The index is searched only when the record lies outside the block found last, which makes
      // sequential access cheap. If the cached block covers records 10 to 19 and a stored record
      // takes 80 bytes, record 13 lies 3 * 80 = 240 bytes past the block's header.
      if (record < var->cachedVvrFirst || record > var->cachedVvrLast || var->cachedVvrFirst < 0) {
        // The results go to locals first, so a failed search leaves the cached block intact.
        std::int32_t first = -1, last = -1;
        std::int64_t vvr = -1;
        if (CDFstatus s = rec::SearchForRecordOf<G>(cdf, Twins<G>::VdrOffset(*var), var->isZVar, record, &first,
                                                     &last, &vvr, nullptr);
            s != CDF_OK)
          return s;
        var->cachedVvrFirst = first;
        var->cachedVvrLast = last;
        Twins<G>::SetCachedVvrOffset(*var, vvr);
      }
      *offset = Twins<G>::CachedVvrOffset(*var) + rec::Positions<G>::kVvrHeader +
                (std::int64_t{record} - var->cachedVvrFirst) * bytes;
      return CDF_OK;
    }
    // A variable file holds bare records from its first byte, so no index or header enters the
    // sum: record 5 of 80 bytes starts at 400.
    case VAR_KIND_MULTI_FILE: *offset = std::int64_t{record} * bytes; return CDF_OK;
    default: return CDF_INTERNAL_ERROR;
  }
}

// The paged-file family of generation G.
template <class G>
PagedFile *OpenFamily(const char *path, const char *mode) {
  // The family is picked at compile time. A file must be cached and closed by the same family that
  // opened it, so all three helpers test the same G::kBits.
  if constexpr (G::kBits == 64) return V_open64(path, mode);
  else return V_open(path, mode);
}
template <class G>
int SetCacheFamily(PagedFile *file, std::int32_t pages) {
  if constexpr (G::kBits == 64) return V_setcache64(file, pages);
  else return V_setcache(file, pages);
}
template <class G>
int CloseFamily(PagedFile *file) {
  if constexpr (G::kBits == 64) return V_close64(file, nullptr, nullptr);
  else return V_close(file, nullptr, nullptr);
}

template <class G>
CDFstatus OpenVarOf(OpenCDF *cdf, Var *var) {
  char path[CDF_PATHNAME_LEN + 1];
  // The path resolved at open or create names the same file for the CDF's life.
  if (!CdfFilePath(cdf, var->isZVar ? kZvarFileKind : kRvarFileKind, var->varNum, path))
    return VAR_OPEN_ERROR;  // a cut name would be another file
  // The variable file is opened for writing only when the CDF itself was, so a read-only CDF works
  // with files it may not change.
  const char *mode = cdf->accessMode == ACCESS_READ_WRITE ? "r+" : "r";
  PagedFile *file = OpenFamily<G>(path, mode);
  if (!file) {
    // An open can fail because too many files are open already. One variable file is given up, the
    // least recently used, and the open is tried once more; a second failure is final. CloseLRUvar
    // also returns CDF_OK with nothing to close, so the retry takes place then too.
    if (CDFstatus s = CloseLRUvar(cdf); s != CDF_OK) return s;
    file = OpenFamily<G>(path, mode);
    if (!file) return VAR_OPEN_ERROR;
  }
  // On a refused cache size the new file is closed here, as no Var holds it yet and nothing else
  // could close it later.
  if (SetCacheFamily<G>(file, var->varFileCache) != 0) {
    CloseFamily<G>(file);
    var->varFile = nullptr;
    return BAD_CACHE_SIZE;
  }
  var->varFile = file;
  return CDF_OK;
}

// ---------------------------------------------------------------- pads

// The VDR's data type and element count, checked against the Var's value size.
template <class G>
CDFstatus PadShape(OpenCDF *cdf, Var *var, std::int32_t *dataType, std::int32_t *numElems) {
  if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, Twins<G>::VdrOffset(*var), var->isZVar != 0,
                                               rec::at<SEL_VDR_DATA_TYPE>(dataType), rec::at<SEL_VDR_NUM_ELEMS>(numElems));
      s != CDF_OK)
    return s;
  // The buffer holds values of the Var's size: a descriptor that no longer matches it
  // must not make the fill run past them.
  if (*numElems < 1 || std::int64_t{CDFelemSize(*dataType)} * *numElems != var->valueBytes)
    return G::kCorrupted;
  return CDF_OK;
}

template <class G>
CDFstatus DefaultPadBufferOf(OpenCDF *cdf, Var *var, std::int64_t count, void *buffer) {
  bool older = false;
  if (CDFstatus s = Generation<G>::OlderDefaultPads(cdf, &older); s != CDF_OK) return s;
  std::int32_t dataType = 0, numElems = 0;
  // The shape check comes before the first write, since the fill steps by valueBytes while each
  // pad is written from the descriptor's type and element count.
  if (CDFstatus s = PadShape<G>(cdf, var, &dataType, &numElems); s != CDF_OK) return s;
  // The buffer must have room for count * valueBytes bytes. The pads are left in the host's form;
  // PadBufferOf converts them afterwards.
  auto *at = static_cast<unsigned char *>(buffer);
  for (std::int64_t i = 0; i < count; ++i) {
    if (older) DefaultPadValuePre350(dataType, numElems, at + i * var->valueBytes);
    else DefaultPadValue(dataType, numElems, at + i * var->valueBytes);
  }
  return CDF_OK;
}

// Converts count values of a Var in place, in pieces whose element count fits 32 bits.
inline CDFstatus ConvertPads(const OpenCDF *cdf, const Var *var, std::int32_t from, std::int32_t dataType,
                             std::int64_t count, void *buffer) {
  // The conversion call takes a 32-bit element count, so a piece holds as many whole values as
  // fit. With 10 elements per value that is 214748364 values, or 2147483640 elements. Since
  // elemsPerValue is at least 1 and fits 32 bits, a piece has at least one value and the loop
  // moves on.
  const std::int64_t perPiece = std::numeric_limits<std::int32_t>::max() / var->elemsPerValue;
  auto *at = static_cast<unsigned char *>(buffer);
  CDFstatus merged = CDF_OK;
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t n = count - done < perPiece ? count - done : perPiece;
    unsigned char *values = at + done * var->valueBytes;
    // Source and destination are the same bytes. Statuses are gathered in merged, so a warning
    // from an early piece survives to the end, while an error stops the loop and leaves the later
    // pieces unconverted.
    if (!sX(ConvertBuffer(from, cdf->decoding, cdf->negZeroToPositive, dataType,
                          static_cast<std::int32_t>(n * var->elemsPerValue), values, values),
            &merged))
      return merged;
    done += n;
  }
  return merged;
}

// The pad value for missing records, in the CDF's decoding: the fill-value entry
// (delivered in the decoding), else the VDR's pad value (in the file's encoding), else
// the default pad (in the host's), converted.
template <class G>
CDFstatus PadBufferOf(OpenCDF *cdf, Var *var, std::int64_t count, void *buffer) {
  if (count <= 0) return CDF_OK;
  CDFstatus failure = CDF_OK;
  // FillValuePad puts one value at the start of the buffer, and the loop copies it to the rest. It
  // is already in the CDF's decoding, so this path must not go through ConvertPads.
  if (FillValuePad(cdf, var, buffer, &failure)) {
    auto *values = static_cast<unsigned char *>(buffer);
    for (std::int64_t i = 1; i < count; ++i)
      std::memcpy(values + i * var->valueBytes, values, static_cast<std::size_t>(var->valueBytes));
    return CDF_OK;
  }
  if (failure != CDF_OK) return failure;  // the CDF is down, var with it
  std::int32_t flags = 0;
  if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, Twins<G>::VdrOffset(*var), var->isZVar != 0,
                                               rec::at<SEL_VDR_FLAGS>(&flags));
      s != CDF_OK)
    return s;
  std::int32_t dataType = 0, numElems = 0;
  // The shape has to match before the descriptor's pad value is read straight into the caller's
  // buffer, which may have room for just one value of the Var's size.
  if (CDFstatus s = PadShape<G>(cdf, var, &dataType, &numElems); s != CDF_OK) return s;
  auto *at = static_cast<unsigned char *>(buffer);
  if (flags & VDR_FLAG_PAD_VALUE) {
    if (CDFstatus s = ReadRec<G, rec::Kind::VDR>(cdf, Twins<G>::VdrOffset(*var), var->isZVar != 0,
                                                 rec::at<SEL_VDR_PAD_VALUE>(at));
        s != CDF_OK)
      return s;
    // The first value is repeated while still in the file's encoding, and the whole buffer is then
    // converted once. Converting the first value before the copy would have it converted again
    // with the rest.
    for (std::int64_t i = 1; i < count; ++i)
      std::memcpy(at + i * var->valueBytes, at, static_cast<std::size_t>(var->valueBytes));
    return ConvertPads(cdf, var, cdf->encoding, dataType, count, buffer);
  }
  // Default pads are produced in the host's form, so the conversion starts from IBMPC_ENCODING
  // here and not from the file's encoding as above.
  if (CDFstatus s = DefaultPadBufferOf<G>(cdf, var, count, buffer); s != CDF_OK) return s;
  return ConvertPads(cdf, var, IBMPC_ENCODING, dataType, count, buffer);
}

}  // namespace cdf::vars
