// What the shared bodies know of a file generation beyond its record layouts: which
// twin of each offset field of `OpenCDF` and `Var` it uses, and the generation's
// description (Generation<G>), which holds every rule in which the generations differ.
// The current generation's description is here, the legacy generation supplies its own.
#pragma once

#include <cstdint>

#include "cdf.h"
#include "core/types.h"
#include "library_version.h"
#include "engine/codec/codec.h"
#include "engine/records/generation.h"
#include "engine/records/free_space.h"
#include "engine/records/record_entry.h"
#include "engine/records/record_entry_list.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"
#include "engine/vars/hyper.h"
#include "engine/vars/pads.h"
#include "engine/vars/values.h"

namespace cdf::vars {

// The offset fields of generation G, read widened to 64 bits and stored narrowed.
// Legacy offsets come from 32-bit fields, so narrowing them back never cuts.
template <class G>
struct Twins;

#define CDF_TWIN(name, Owner, field)                                                               \
  static std::int64_t name(const Owner &o) { return o.field; }                                   \
  static void Set##name(Owner &o, std::int64_t v) { o.field = static_cast<decltype(o.field)>(v); } \
  static auto &Ref##name(Owner &o) { return o.field; }

template <>
struct Twins<rec::Gen64> {
  CDF_TWIN(VdrOffset, Var, vdrOffset64)
  CDF_TWIN(SeqValueOffset, Var, seqValueOffset64)
  CDF_TWIN(StageAreaOffset, Var, stageAreaOffset64)
  CDF_TWIN(StageBlockOffset, Var, stageBlockOffset64)
  CDF_TWIN(CachedVvrOffset, Var, cachedVvrOffset64)
  CDF_TWIN(GdrOffset, OpenCDF, gdrOffset64)
  CDF_TWIN(CdrOffset, OpenCDF, cdrOffset64)
  CDF_TWIN(CurRvarVdr, OpenCDF, curRvarVdr64)
  CDF_TWIN(CurZvarVdr, OpenCDF, curZvarVdr64)
  CDF_TWIN(CurAttrAdr, OpenCDF, curAttrAdr64)
  CDF_TWIN(CurGrEntryAedr, OpenCDF, curGrEntryAedr64)
  CDF_TWIN(CurZEntryAedr, OpenCDF, curZEntryAedr64)
};

template <>
struct Twins<rec::Gen32> {
  CDF_TWIN(VdrOffset, Var, vdrOffset32)
  CDF_TWIN(SeqValueOffset, Var, seqValueOffset32)
  CDF_TWIN(StageAreaOffset, Var, stageAreaOffset32)
  CDF_TWIN(StageBlockOffset, Var, stageBlockOffset32)
  CDF_TWIN(CachedVvrOffset, Var, cachedVvrOffset32)
  CDF_TWIN(GdrOffset, OpenCDF, gdrOffset32)
  CDF_TWIN(CdrOffset, OpenCDF, cdrOffset32)
  CDF_TWIN(CurRvarVdr, OpenCDF, curRvarVdr32)
  CDF_TWIN(CurZvarVdr, OpenCDF, curZvarVdr32)
  CDF_TWIN(CurAttrAdr, OpenCDF, curAttrAdr32)
  CDF_TWIN(CurGrEntryAedr, OpenCDF, curGrEntryAedr32)
  CDF_TWIN(CurZEntryAedr, OpenCDF, curZEntryAedr32)
};
#undef CDF_TWIN

}  // namespace cdf::vars

namespace cdf {

struct ArgCursor;
struct CurrentState;

// The description of a file generation that the shared bodies take, beside its record
// layouts (G itself: rec::Gen64 or rec::Gen32): every rule in which the generations
// differ stands once in it. The current generation's is below; the legacy one is
// legacy/generation.h, included before any shared body is instantiated for rec::Gen32.
// Members every specialization provides, by the layer that reads them:
// variables and values (engine/vars):
//   DefaultBlockingFactor(sparseRecords, bytesPerStoredRecord): the blocking factor of a
//       record-varying standard (or sparse-records) variable whose VDR holds 0;
//   RefusedDataType(dataType): a valid data type that this generation's files cannot hold;
//   OlderDefaultPads(cdf, out flag): whether the default pads are the table of files
//       before 3.5.0 (may read the CDR; returns its status);
//   kEmptyTailIsCorrupted: what LastRecord reports for a tail index record without used
//       entries (true: the corrupted status, false: -1, as for no index);
//   kCleanCharWrites: character values are written with every byte after a value's
//       first NUL as NUL (through a working copy; the caller's buffer is not touched);
//   Compress/Decompress: the codecs over this generation's offsets and sizes;
//   FreeCaches(file): drops a scratch file's pages;
//   Abort(cdf): takes the CDF down after a failed read that the lookups must not ignore;
// the handlers (engine/ops, legacy/): the documented record readers and writers and the
// paged-file family of the generation, the routines whose checks or steps differ, and
// the facts (k...) the shared items branch on at compile time. Each description also
// carries the generation's twins (vars::Twins), so a body names one type for all of it.
// Members that act through a handler are defined beside it: the current generation's
// in engine/ops/dispatch/current_generation.cpp.
template <class G>
struct Generation;

// A handler's type, count, scope or selection word as generation description D reads it.
template <class D>
long ArgWord(long word) {
  return D::kInt32Arguments ? static_cast<std::int32_t>(word) : word;
}

template <>
struct Generation<rec::Gen64> : vars::Twins<rec::Gen64> {
  using Gen = rec::Gen64;

  // ---- variables and values
  // Bytes a default block of a standard or a sparse-records variable aims at.
  static constexpr std::int32_t kStandardBlockBytes = 8192;
  static constexpr std::int32_t kSparseBlockBytes = 16384;
  // Files stamped at or below 3.4 (version x 100 + release) get the older pads.
  static constexpr std::int32_t kLastOlderPadStamp = 304;
  static constexpr bool kEmptyTailIsCorrupted = true;
  static constexpr bool kCleanCharWrites = false;

  static std::int32_t DefaultBlockingFactor(bool sparseRecords, std::int32_t bytesPerStoredRecord) {
    const std::int32_t target = sparseRecords ? kSparseBlockBytes : kStandardBlockBytes;
    if (bytesPerStoredRecord <= 0) return 1;  // a damaged descriptor: one record per block
    const std::int32_t bf = target / bytesPerStoredRecord;
    return bf < 1 ? 1 : bf;
  }
  static bool RefusedDataType(std::int64_t) { return false; }
  static CDFstatus OlderDefaultPads(OpenCDF *cdf, bool *older);
  static void Abort(OpenCDF *cdf);

  static CDFstatus Compress(PagedFile *src, std::int64_t srcOffset, std::int64_t size, CDFstatus readFail,
                            std::int32_t type, const std::int32_t *parms, PagedFile *dst, std::int64_t dstOffset,
                            std::int64_t *cSize, CDFstatus writeFail) {
    return Compress64(src, srcOffset, size, readFail, type, parms, dst, dstOffset, cSize, writeFail);
  }
  static CDFstatus Decompress(PagedFile *src, std::int64_t srcOffset, std::int64_t cSize, std::int64_t expected,
                              CDFstatus readFail, std::int32_t type, const std::int32_t *parms, PagedFile *dst,
                              std::int64_t dstOffset, CDFstatus writeFail) {
    return Decompress64(src, srcOffset, cSize, expected, readFail, type, parms, dst, dstOffset, writeFail);
  }
  static void FreeCaches(PagedFile *file) {
    if (file != nullptr) V_freecaches64(file);
  }

  // ---- the documented record readers and writers, and the paged-file family
#define CDF_RECORD_ALIAS(name, kind, dir) static constexpr auto name = &name##64;
  CDF_FILE_RECORD_ENTRIES(CDF_RECORD_ALIAS)
#undef CDF_RECORD_ALIAS
  static constexpr auto ReadVDR = &ReadVDR64;
  static constexpr auto WriteVDR = &WriteVDR64;
  static constexpr auto WriteAEDR = &WriteAEDR64;
  static PagedFile *OpenFile(const char *path, const char *mode) { return V_open64(path, mode); }
  static int CloseFile(PagedFile *file) { return V_close64(file, nullptr, nullptr); }
  static int SetCache(PagedFile *file, std::int32_t pages) { return V_setcache64(file, pages); }
  static int Flush(PagedFile *file) { return V_flush64(file); }
  static int Seek(PagedFile *file, std::int64_t offset) { return V_seek64(file, offset, 0); }
  static bool Write32s(PagedFile *file, std::int32_t *words, int count) { return Write32s_64(file, words, count) != 0; }

  // ---- the handlers
  // Type, count, scope and selection words are taken whole.
  static constexpr bool kInt32Arguments = false;
  // The string count of a g/rEntry is asked of any entry, of any attribute.
  static constexpr bool kGrNumStringsChecksKind = false;
  // Files written here keep the leap-second date of the GDR.
  static constexpr bool kHasLeapSecondDate = true;
  // A compressed variable's blocking factor above the largest block: a single record
  // above the limit lowers the factor to 0 (the default) with BLOCKINGFACTOR_TOO_LARGE
  // when compression is set, and to 1 without a status when the factor is put.
  static constexpr bool kCompressionCapToZero = true;
  // Whether a variable create reports the failure of making room for its file as it is.
  static constexpr bool kCloseLruFailureReturned = false;
  // A failed read of the GDR before an attribute create writes anything aborts the CDF.
  static constexpr bool kAttrGdrReadFailureAborts = true;
  // A new file: its names, magic word and version stamp.
  static constexpr bool kLegacyNames = false;
  static constexpr std::uint32_t kMagic = MAGIC_CURRENT;
  static constexpr std::int32_t kStampVersion = CDF_LIBRARY_VERSION, kStampRelease = CDF_LIBRARY_RELEASE,
                                kStampIncrement = CDF_LIBRARY_INCREMENT;

  // Takes the CDF down after a failure below a handler and hands the failure back.
  static CDFstatus AbortAfter(OpenCDF *cdf, CDFstatus failure);
  // The second half of the put handler, which the first half hands its items over to.
  static CDFstatus SecondHalf(ArgCursor *cursor, CurrentState *cur);
  static int WriteAccess(OpenCDF *cdf, int forDeletion, CDFstatus *status);
  static bool TT2000Header(OpenCDF *cdf, CDFstatus *status);
  // The value and hyper items of the get handler.
  static CDFstatus ValueItem(OpenCDF *cdf, long item, long *w);
  static CDFstatus HyperDataItem(OpenCDF *cdf, long item, long *w);
  // A new file whose headers failed goes, and its record with it.
  static void DiscardNewCdf(OpenCDF *cdf);
  static void CountOpen(OpenCDF *cdf);
  static void NoteGdrEof(OpenCDF *, std::int64_t) {}
  static constexpr auto DefaultPad = &DefaultPadValue;

  // ---- space
  static CDFstatus AllocateIR(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
    return AllocateIR64(cdf, size, offset);
  }
  static CDFstatus WasteIR(OpenCDF *cdf, std::int64_t offset, std::int64_t size) {
    return WasteIR64(cdf, offset, size);
  }
  static CDFstatus ResizeIR(OpenCDF *cdf, std::int64_t offset, std::int64_t size, std::int64_t *newOffset) {
    return ResizeIR64(cdf, offset, size, newOffset, 1, nullptr);
  }

  // Deletion (engine/ops/delete/delete.cpp).
  static CDFstatus WasteTree(OpenCDF *cdf, std::int64_t head);
  static CDFstatus DeleteEntry(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr);
  static CDFstatus DeleteVarRecords(OpenCDF *cdf, Var *var, std::int32_t first, std::int32_t last, int renumber);

  // ---- values
  static CDFstatus BuildPadBuffer(OpenCDF *cdf, Var *var, long records, std::int32_t *shape, void **buffer) {
    return BuildPadBuffer64(cdf, var, records, shape, buffer, PAD_SIDE_HOST);
  }
  static constexpr auto ReadVarValues = &ReadVarValues64;
  static constexpr auto WriteVarValues = &WriteVarValues64;
  static constexpr auto HyperRead = &HyperRead64;
  static constexpr auto HyperWrite = &HyperWrite64;
  // Nothing to do after a value write: staged blocks go back when the stage turns over.
  static CDFstatus AfterValueWrite(OpenCDF *, Var *) { return CDF_OK; }
};

}  // namespace cdf

namespace cdf::vars {

// The context of the record readers and writers on the CDF's work file.
template <class G>
rec::RecordContext WorkContext(OpenCDF *cdf) {
  return rec::ContextFor<G>(cdf->workFile, cdf);
}

// Reads (or writes) fields of one record of the work file through a typed list.
template <class G, rec::Kind K, class... Pairs>
CDFstatus ReadRec(OpenCDF *cdf, std::int64_t offset, bool zVar, Pairs... pairs) {
  return rec::Typed<G, K>(WorkContext<G>(cdf), offset, zVar, rec::Dir::Read, pairs...);
}
template <class G, rec::Kind K, class... Pairs>
CDFstatus WriteRec(OpenCDF *cdf, std::int64_t offset, bool zVar, Pairs... pairs) {
  return rec::Typed<G, K>(WorkContext<G>(cdf), offset, zVar, rec::Dir::Write, pairs...);
}

// Reads one offset-sized field (G::Offset wide in the file) widened to 64 bits.
template <class G, rec::Kind K, long Sel>
CDFstatus ReadOffset(OpenCDF *cdf, std::int64_t offset, bool zVar, std::int64_t *out) {
  typename G::Offset v = 0;
  const CDFstatus s = ReadRec<G, K>(cdf, offset, zVar, rec::at<Sel>(&v));
  if (s == CDF_OK) *out = v;
  return s;
}

// The built Var of a variable, or null (not built, or a number outside the table).
inline Var *BuiltVar(const OpenCDF *cdf, bool zVar, std::int32_t number) {
  Var **table = zVar ? cdf->zVarTable : cdf->rVarTable;
  const std::int32_t slots = zVar ? cdf->zVarSlots : cdf->rVarSlots;
  return table && number >= 0 && number < slots ? table[number] : nullptr;
}

// Calls fn on every built Var, rVariables by number and then zVariables; the first
// status other than CDF_OK ends the walk and is returned.
template <class Fn>
CDFstatus ForEachVar(const OpenCDF *cdf, Fn fn) {
  for (const bool zVar : {false, true}) {
    const std::int32_t slots = zVar ? cdf->zVarSlots : cdf->rVarSlots;
    for (std::int32_t i = 0; i < slots; ++i)
      if (Var *var = BuiltVar(cdf, zVar, i))
        if (CDFstatus s = fn(var); s != CDF_OK) return s;
  }
  return CDF_OK;
}

// Whether `count` records of a kind, each at least its fixed part long, fit in the work
// file. A larger count comes from a damaged header: a walk bounded only by it could run
// for billions of steps around a cycle.
template <class G>
bool CountFitsFile(const OpenCDF *cdf, rec::Kind kind, std::int64_t count) {
  const PagedFile *file = cdf->workFile;
  if (!file) return false;
  const std::int64_t length = G::kBits == 64 ? file->length64 : file->length32;
  return count <= length / rec::LayoutOf<G>(kind).fixedBytes;
}

// The GDR's offset in the CDF.
template <class G>
std::int64_t GdrOf(const OpenCDF *cdf) {
  return Twins<G>::GdrOffset(*cdf);
}

}  // namespace cdf::vars
