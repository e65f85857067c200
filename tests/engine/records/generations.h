// The two generations as the record tests see them: image types, entry points,
// fixture tables, and the positions of the fields the tests patch (from the
// format's record tables). One typed test runs for both.
#pragma once

#include <gtest/gtest.h>

#include "engine/records/generation.h"
#include "engine/records/metadata_cache.h"
#include "engine/records/records64.h"
#include "legacy/records.h"
#include "tests/engine/records/record_fixture.h"

namespace cdf::test {

using RecFn = CDFstatus (*)(PagedFile *, std::int64_t, ...);
using VdrFn = CDFstatus (*)(OpenCDF *, PagedFile *, std::int64_t, int, ...);
using AedrWriteFn = CDFstatus (*)(OpenCDF *, PagedFile *, std::int64_t, ...);

// The record kinds, in the order of the reader and writer arrays.
enum K { kCdr, kGdr, kAdr, kAedr, kVdr, kVxr, kVvr, kUir, kCcr, kCpr, kSpr, kCvvr };

// Positions of patched fields within their records.
struct PatchPositions {
  // Byte offsets from the start of the record, whose size field stands at 0.
  int gdrNumAttrs, gdrNumDims;
  int adrNumGr, adrMaxGr, adrNumZ, adrMaxZ, adrName;
  // aedrNextWidth is the odd one out: the byte count of the next-offset field (8 or 4), not a
  // position.
  int aedrNext, aedrNextWidth, aedrNum, aedrNumElems;
  // The pad position holds only for a variable without dimensions, since the per-dimension arrays
  // stand before the pad value and push it back.
  int vdrNumElems, vdrName, zvdrPadAtZeroDims;
  int vxrNumEntries, vxrNumUsed, cprNumParms;
};

// Typed tests reach everything through TypeParam, so each name used there must exist in both this
// struct and Legacy with a compatible meaning.
struct Current : rec::Gen64 {
  static constexpr bool kWide = true;
  static constexpr std::uint32_t kMagic = 0xCDF30001u;
  static constexpr std::int32_t kVersion = 3, kRelease = 9;
  // Filled by position, so the values must keep the member order of PatchPositions. Offsets grow
  // with the 8-byte fields: vxrNumEntries is size 8 + type 4 + next 8 = 20, and the pad is name at
  // 84 + 256 name bytes + 4 for the dimension count = 344.
  static constexpr PatchPositions kAt = {48, 56, 36, 40, 56, 60, 68, 12, 8, 28, 32, 64, 84, 344, 20, 24, 20};
  static const auto &Table() { return kCurrentRecords; }
  // Indexed by K. The VDR slot is null because its reader also takes the OpenCDF and an int; call
  // kReadVdr instead.
  static constexpr RecFn kRead[] = {ReadCDR64, ReadGDR64, ReadADR64, ReadAEDR64, nullptr, ReadVXR64,
                                    ReadVVR64, ReadUIR64, ReadCCR64, ReadCPR64, ReadSPR64, ReadCVVR64};
  // The AEDR slot is null as well, because that writer needs the OpenCDF; kWriteAedr and kWriteVdr
  // stand in for the two gaps.
  static constexpr RecFn kWrite[] = {WriteCDR64, WriteGDR64, WriteADR64, nullptr, nullptr, WriteVXR64,
                                     WriteVVR64, WriteUIR64, WriteCCR64, WriteCPR64, WriteSPR64, WriteCVVR64};
  static constexpr VdrFn kReadVdr = ReadVDR64, kWriteVdr = WriteVDR64;
  static constexpr AedrWriteFn kWriteAedr = WriteAEDR64;
  static int Seek(PagedFile *f, std::int64_t at) { return V_seek64(f, at, 0); }
  static std::int64_t Tell(PagedFile *f) { return V_tell64(f); }
  static std::size_t Put(PagedFile *f, const void *b, std::size_t n) { return V_write64(b, n, 1, f); }
  static void Reset(OpenCDF *cdf) { ResetReadOnlyState64(cdf); }
  static bool HasCopies(const PagedFile *f) { return f->metadata.gdrCopy64 || f->metadata.adrCopies64; }
  static std::int64_t AttrOffset(const OpenCDF *cdf) { return cdf->curAttrAdr64; }
  static void SetSelectionOffsets(OpenCDF *cdf, std::int64_t v) {
    cdf->curAttrAdr64 = cdf->curGrEntryAedr64 = cdf->curZEntryAedr64 = v;
  }
};

struct Legacy : rec::Gen32 {
  static constexpr bool kWide = false;
  static constexpr std::uint32_t kMagic = 0xCDF26002u;
  static constexpr std::int32_t kVersion = 2, kRelease = 7;
  // The same sums with 4-byte offsets: vxrNumEntries is 4 + 4 + 4 = 12, and the pad is 64 + 64
  // name bytes + 4 = 132.
  static constexpr PatchPositions kAt = {28, 36, 24, 28, 40, 44, 52, 8, 4, 20, 24, 48, 64, 132, 12, 16, 16};
  static const auto &Table() { return kLegacyRecords; }
  // These share RecFn with the 64-bit set, so record offsets are passed as 64-bit integers here
  // too.
  static constexpr RecFn kRead[] = {ReadCDR, ReadGDR, ReadADR, ReadAEDR, nullptr, ReadVXR,
                                    ReadVVR, ReadUIR, ReadCCR, ReadCPR, ReadSPR, ReadCVVR};
  static constexpr RecFn kWrite[] = {WriteCDR, WriteGDR, WriteADR, nullptr, nullptr, WriteVXR,
                                     WriteVVR, WriteUIR, WriteCCR, WriteCPR, WriteSPR, WriteCVVR};
  static constexpr VdrFn kReadVdr = ReadVDR, kWriteVdr = WriteVDR;
  static constexpr AedrWriteFn kWriteAedr = WriteAEDR;
  static int Seek(PagedFile *f, std::int64_t at) { return V_seek(f, at, 0); }
  static std::int64_t Tell(PagedFile *f) { return V_tell(f); }
  static std::size_t Put(PagedFile *f, const void *b, std::size_t n) { return V_write(b, n, 1, f); }
  static void Reset(OpenCDF *cdf) { ResetReadOnlyState(cdf); }
  static bool HasCopies(const PagedFile *f) { return f->metadata.gdrCopy32 || f->metadata.adrCopies32; }
  static std::int64_t AttrOffset(const OpenCDF *cdf) { return cdf->curAttrAdr32; }
  // The parameter is 32 bits wide, unlike Current's, so a wider argument narrows at the call and
  // must fit.
  static void SetSelectionOffsets(OpenCDF *cdf, std::int32_t v) {
    cdf->curAttrAdr32 = cdf->curGrEntryAedr32 = cdf->curZEntryAedr32 = v;
  }
};

using Generations = ::testing::Types<Current, Legacy>;

}  // namespace cdf::test
