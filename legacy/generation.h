// The description of the legacy generation (see Generation in
// engine/vars/var_generation.h): every rule in which legacy files differ from current
// ones stands here once; everything else is the shared code of the engine, run over
// this description. Included before any of the shared bodies is instantiated for
// rec::Gen32.
#pragma once

#include <climits>
#include <cstdint>
#include <limits>

#include "cdf.h"
#include "engine/codec/codec.h"
#include "engine/records/generation.h"
#include "engine/records/record_entry_list.h"
#include "engine/vars/var_generation.h"
#include "legacy/create.h"
#include "legacy/free_space.h"
#include "legacy/hyper.h"
#include "legacy/lifecycle.h"
#include "legacy/put.h"
#include "legacy/record_deletion.h"
#include "legacy/records.h"
#include "legacy/values.h"
#include "legacy/write_access.h"

namespace cdf {

template <>
struct Generation<rec::Gen32> : vars::Twins<rec::Gen32> {
  using Gen = rec::Gen32;

  // ---- variables and values
  // A default block of a standard variable holds 8191 / b + 1 records of b bytes, one
  // of a sparse-records variable 16383 / b + 1.
  static constexpr std::int32_t kStandardBlockBytes = 8191;
  static constexpr std::int32_t kSparseBlockBytes = 16383;
  // A tail index record without used entries: no records yet, as for no index.
  static constexpr bool kEmptyTailIsCorrupted = false;
  // Character values go to the file with every byte after a value's first NUL as NUL.
  static constexpr bool kCleanCharWrites = true;

  static std::int32_t DefaultBlockingFactor(bool sparseRecords, std::int32_t bytesPerStoredRecord) {
    if (bytesPerStoredRecord <= 0) return 1;  // a damaged descriptor: one record per block
    return (sparseRecords ? kSparseBlockBytes : kStandardBlockBytes) / bytesPerStoredRecord + 1;
  }
  // 8-byte integers, EPOCH16 and TT2000 values have no place in a legacy file.
  static bool RefusedDataType(std::int64_t dataType) {
    return dataType == CDF_INT8 || dataType == CDF_EPOCH16 || dataType == CDF_TIME_TT2000;
  }
  // Legacy files always take the default pads of files before 3.5.0.
  static CDFstatus OlderDefaultPads(OpenCDF *, bool *older) {
    *older = true;
    return CDF_OK;
  }
  static void Abort(OpenCDF *cdf) { AbortAccess(cdf, 1, 0); }

  // Whether a 64-bit offset or size fits a legacy 32-bit field.
  static bool Fits(std::int64_t v) { return v >= 0 && v <= std::numeric_limits<std::int32_t>::max(); }
  // The legacy codecs take 32-bit offsets and sizes: anything wider is refused before
  // a byte moves.
  static CDFstatus Compress(PagedFile *src, std::int64_t srcOffset, std::int64_t size, CDFstatus readFail,
                            std::int32_t type, const std::int32_t *parms, PagedFile *dst, std::int64_t dstOffset,
                            std::int64_t *cSize, CDFstatus writeFail) {
    if (!Fits(srcOffset) || !Fits(size)) return readFail;
    if (!Fits(dstOffset)) return writeFail;
    std::int32_t made = 0;
    const CDFstatus s = cdf::Compress(src, static_cast<std::int32_t>(srcOffset), static_cast<std::int32_t>(size),
                                      readFail, type, parms, dst, static_cast<std::int32_t>(dstOffset), &made,
                                      writeFail);
    *cSize = made;
    return s;
  }
  static CDFstatus Decompress(PagedFile *src, std::int64_t srcOffset, std::int64_t cSize, std::int64_t expected,
                              CDFstatus readFail, std::int32_t type, const std::int32_t *parms, PagedFile *dst,
                              std::int64_t dstOffset, CDFstatus writeFail) {
    if (!Fits(srcOffset) || !Fits(cSize) || !Fits(expected)) return readFail;
    if (!Fits(dstOffset)) return writeFail;
    return cdf::Decompress(src, static_cast<std::int32_t>(srcOffset), static_cast<std::int32_t>(cSize),
                           static_cast<std::int32_t>(expected), readFail, type, parms, dst,
                           static_cast<std::int32_t>(dstOffset), writeFail);
  }
  static void FreeCaches(PagedFile *file) {
    if (file != nullptr) V_freecaches(file);
  }

  // ---- the documented record readers and writers, and the paged-file family
#define CDF_RECORD_ALIAS(name, kind, dir) static constexpr auto name = &cdf::name;
  CDF_FILE_RECORD_ENTRIES(CDF_RECORD_ALIAS)
#undef CDF_RECORD_ALIAS
  static constexpr auto ReadVDR = &cdf::ReadVDR;
  static constexpr auto WriteVDR = &cdf::WriteVDR;
  static constexpr auto WriteAEDR = &cdf::WriteAEDR;
  static PagedFile *OpenFile(const char *path, const char *mode) { return V_open(path, mode); }
  static int CloseFile(PagedFile *file) { return V_close(file, nullptr, nullptr); }
  static int SetCache(PagedFile *file, std::int32_t pages) { return V_setcache(file, pages); }
  static int Flush(PagedFile *file) { return V_flush(file); }
  static int Seek(PagedFile *file, std::int64_t offset) { return V_seek(file, offset, 0); }
  static bool Write32s(PagedFile *file, std::int32_t *words, int count) {
    return cdf::Write32s(file, words, count) != 0;
  }

  // ---- the handlers
  // Data type, count, scope and the selection words marked int32 count by their low
  // 32 bits (2^32 + 1 selects 1).
  static constexpr bool kInt32Arguments = true;
  // The g/rEntry string count is an rEntry item: a gEntry is refused for its scope.
  static constexpr bool kGrNumStringsChecksKind = true;
  // Legacy files keep no leap-second date (it reads as -1 and is never put).
  static constexpr bool kHasLeapSecondDate = false;
  // The blocking-factor cap of compression stops at 1 without a status.
  static constexpr bool kCompressionCapToZero = false;
  // Whether a variable create reports the failure of making room for its file as it is.
  static constexpr bool kCloseLruFailureReturned = true;
  // A failed read of the GDR before an attribute create writes anything is handed back
  // as it is.
  static constexpr bool kAttrGdrReadFailureAborts = false;
  // A new file: its names, magic word and version stamp.
  static constexpr bool kLegacyNames = true;
  static constexpr std::uint32_t kMagic = MAGIC_LEGACY;
  static constexpr std::int32_t kStampVersion = kLegacyStampVersion, kStampRelease = kLegacyStampRelease,
                                kStampIncrement = kLegacyStampIncrement;

  static CDFstatus AbortAfter(OpenCDF *cdf, CDFstatus failure) {
    AbortAccess(cdf, 1, 0);
    return failure;
  }
  static constexpr auto SecondHalf = &CDFput2;
  static constexpr auto WriteAccess = &cdf::WriteAccess;
  // No TT2000 value reaches a legacy file.
  static bool TT2000Header(OpenCDF *, CDFstatus *) { return true; }
  // The value items (legacy/get.cpp); the hyper items are among them.
  static CDFstatus ValueItem(OpenCDF *cdf, long item, long *w);
  static CDFstatus HyperDataItem(OpenCDF *cdf, long item, long *w) { return ValueItem(cdf, item, w); }
  // A new file whose headers failed is deleted, and its record released.
  static void DiscardNewCdf(OpenCDF *cdf) {
    AbortAccess(cdf, 0, 1);
    KillAbortedCDF(cdf, nullptr);
  }
  static void CountOpen(OpenCDF *) {}
  static void NoteGdrEof(OpenCDF *cdf, std::int64_t eof) { cdf->gdrEof32 = static_cast<std::int32_t>(eof); }
  // Default pads are those of files before 3.5.0.
  static constexpr auto DefaultPad = &DefaultPadValuePre350;

  // ---- space: offsets are 32-bit, kept in 64 bits by the shared code and narrowed,
  // with a check, where they reach a legacy record; a record larger than a legacy size
  // word is refused before anything moves
  static CDFstatus AllocateIR(OpenCDF *cdf, std::int64_t size, std::int64_t *offset) {
    if (size < 0 || size > INT32_MAX) return BAD_ARGUMENT;
    std::int32_t at = 0;
    const CDFstatus s = cdf::AllocateIR(cdf, static_cast<std::int32_t>(size), &at);
    *offset = at;
    return s;
  }
  static CDFstatus WasteIR(OpenCDF *cdf, std::int64_t offset, std::int64_t size) {
    if (offset <= 0 || offset > INT32_MAX || size < 0 || size > INT32_MAX) return CORRUPTED_V2_CDF;
    return cdf::WasteIR(cdf, static_cast<std::int32_t>(offset), static_cast<std::int32_t>(size));
  }
  static CDFstatus ResizeIR(OpenCDF *cdf, std::int64_t offset, std::int64_t size, std::int64_t *newOffset) {
    if (size < 0 || size > INT32_MAX) return BAD_ARGUMENT;
    std::int32_t at = static_cast<std::int32_t>(offset);
    const CDFstatus s = cdf::ResizeIR(cdf, at, static_cast<std::int32_t>(size), &at, 1, nullptr);
    *newOffset = at;
    return s;
  }

  static CDFstatus WasteTree(OpenCDF *cdf, std::int64_t head) {
    return WasteTree_r(cdf, static_cast<std::int32_t>(head));
  }
  static CDFstatus DeleteEntry(OpenCDF *cdf, std::int64_t adr, std::int64_t aedr) {
    return cdf::DeleteEntry(cdf, static_cast<std::int32_t>(adr), static_cast<std::int32_t>(aedr));
  }
  static constexpr auto DeleteVarRecords = &cdf::DeleteVarRecords;

  // ---- values: a legacy file holds less than 2 GiB, so a longer transfer is refused
  // rather than cut short
  static CDFstatus BuildPadBuffer(OpenCDF *cdf, Var *var, long records, std::int32_t *shape, void **buffer) {
    if (records < 0 || records > INT32_MAX) return BAD_ARGUMENT;
    return legacy::BuildPadBuffer(cdf, var, static_cast<std::int32_t>(records), shape, buffer, 0);
  }
  static CDFstatus ReadVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset,
                                 std::int64_t count, void *buffer) {
    if (count < 0 || count > INT32_MAX) return BAD_ARGUMENT;
    return legacy::ReadVarValues(cdf, var, record, offset, static_cast<std::int32_t>(count), buffer);
  }
  static CDFstatus WriteVarValues(OpenCDF *cdf, Var *var, std::int32_t record, std::int32_t offset,
                                  std::int64_t count, const void *buffer) {
    if (count < 0 || count > INT32_MAX) return BAD_ARGUMENT;
    return legacy::WriteVarValues(cdf, var, record, offset, static_cast<std::int32_t>(count), buffer);
  }
  static constexpr auto HyperRead = &cdf::HyperRead;
  static constexpr auto HyperWrite = &cdf::HyperWrite;
  // A compressed variable writes its staged block back after every value write.
  static CDFstatus AfterValueWrite(OpenCDF *cdf, Var *var) {
    return var->kind == VAR_KIND_COMPRESSED ? legacy::FlushStage(cdf, var) : CDF_OK;
  }
};

}  // namespace cdf
