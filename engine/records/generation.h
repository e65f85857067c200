// The generation description: for each file generation, the byte layout of every
// internal record (field positions, widths, selectors, image slots) and the few
// constants in which the generations differ. One record engine reads and writes
// both generations from these tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cdf.h"
#include "engine/records/record_format.h"
#include "engine/records/record_images.h"

namespace cdf::rec {

// The record kinds; rVDR/zVDR and AgrEDR/AzEDR share one layout each.
enum class Kind : std::uint8_t { CDR, GDR, ADR, AEDR, VDR, VXR, VVR, UIR, CCR, CPR, SPR, CVVR };

// One field of a record's fixed part.
struct FieldSpec {
  std::int32_t selector;     // its selector; 0 when only the whole record reaches it
  std::int32_t offset;       // bytes from the record's first byte
  std::uint8_t width;        // 4 or 8 bytes, on disk and in the image
  std::uint16_t imageOffset; // where the field sits in the record's image
  bool shifted;              // moves by the pre-2.5 VDR shift (legacy reads only)
};

// Builds a field entry; the width is the image member's, which equals the width on
// disk in both generations. The offset is filled by Packed().
#define CDF_FIELD(sel, Image, member) \
  ::cdf::rec::FieldSpec{sel, 0, sizeof(Image::member), offsetof(Image, member), false}
#define CDF_FIELD_SHIFTED(sel, Image, member) \
  ::cdf::rec::FieldSpec{sel, 0, sizeof(Image::member), offsetof(Image, member), true}

// Lays the fields out one after the other, without gaps, as every record does.
template <std::size_t N>
constexpr std::array<FieldSpec, N> Packed(std::array<FieldSpec, N> fields) {
  std::int32_t at = 0;
  for (FieldSpec &f : fields) {
    f.offset = at;
    at += f.width;
  }
  return fields;
}

// Bytes of a fixed part: the end of its last field.
template <std::size_t N>
constexpr std::int32_t FixedBytes(const std::array<FieldSpec, N> &fields) {
  return fields[N - 1].offset + fields[N - 1].width;
}

// A view of one record's fixed part.
struct Layout {
  const FieldSpec *fields;
  int count;
  std::int32_t fixedBytes;
};

// Finds the fixed field of a selector; null when the record has no such field.
constexpr const FieldSpec *FindField(const Layout &layout, long selector) {
  for (int i = 0; i < layout.count; ++i)
    if (selector > 0 && layout.fields[i].selector == selector) return &layout.fields[i];
  return nullptr;
}

// Turns a std::array of fields into a Layout view.
template <std::size_t N>
constexpr Layout ViewOf(const std::array<FieldSpec, N> &fields) {
  return Layout{fields.data(), static_cast<int>(N), FixedBytes(fields)};
}

// ------------------------------------------------------------ current generation (64)

struct Gen64 {
  static constexpr int kBits = 64;                  // names the generation in messages
  static constexpr int kOffsetWidth = 8;            // sizes and offsets inside records
  static constexpr int kNameLength = V3_NAME_LENGTH;
  static constexpr CDFstatus kCorrupted = CORRUPTED_V3_CDF;
  static constexpr std::int32_t kOldVdrShift = 0;   // no longer layout in this generation

  using CDR = CDRRecord64;
  using GDR = GDRRecord64;
  using ADR = ADRRecord64;
  using AEDR = AEDRRecord64;
  using VDR = VDRRecord64;
  using VXR = VXRRecord64;
  using VVR = VVRRecord64;
  using UIR = UIRRecord64;
  using CCR = CCRRecord64;
  using CPR = CPRRecord64;
  using SPR = SPRRecord64;
  using CVVR = CVVRRecord64;
  using Offset = std::int64_t;                      // a stored size or offset

  static constexpr auto kCdr = Packed(std::array{
      CDF_FIELD(SEL_CDR_RECORD_SIZE, CDR, recordSize), CDF_FIELD(SEL_CDR_RECORD_TYPE, CDR, recordType),
      CDF_FIELD(SEL_CDR_GDR_OFFSET, CDR, gdrOffset), CDF_FIELD(SEL_CDR_VERSION, CDR, version),
      CDF_FIELD(SEL_CDR_RELEASE, CDR, release), CDF_FIELD(SEL_CDR_ENCODING, CDR, encoding),
      CDF_FIELD(SEL_CDR_FLAGS, CDR, flags), CDF_FIELD(0, CDR, reserved1), CDF_FIELD(0, CDR, reserved2),
      CDF_FIELD(SEL_CDR_INCREMENT, CDR, increment), CDF_FIELD(0, CDR, reserved3),
      CDF_FIELD(0, CDR, reserved4)});
  static constexpr auto kGdr = Packed(std::array{
      CDF_FIELD(SEL_GDR_RECORD_SIZE, GDR, recordSize), CDF_FIELD(SEL_GDR_RECORD_TYPE, GDR, recordType),
      CDF_FIELD(SEL_GDR_RVDR_HEAD, GDR, rVdrHead), CDF_FIELD(SEL_GDR_ZVDR_HEAD, GDR, zVdrHead),
      CDF_FIELD(SEL_GDR_ADR_HEAD, GDR, adrHead), CDF_FIELD(SEL_GDR_EOF, GDR, eof),
      CDF_FIELD(SEL_GDR_NUM_RVARS, GDR, numRvars), CDF_FIELD(SEL_GDR_NUM_ATTRS, GDR, numAttrs),
      CDF_FIELD(SEL_GDR_RMAX_REC, GDR, rMaxRec), CDF_FIELD(SEL_GDR_RNUM_DIMS, GDR, rNumDims),
      CDF_FIELD(SEL_GDR_NUM_ZVARS, GDR, numZvars), CDF_FIELD(SEL_GDR_UIR_HEAD, GDR, uirHead),
      CDF_FIELD(0, GDR, reserved1),
      CDF_FIELD(SEL_GDR_LEAPSECOND_LAST_UPDATED, GDR, leapSecondLastUpdated),
      CDF_FIELD(0, GDR, reserved2)});
  static constexpr auto kAdr = Packed(std::array{
      CDF_FIELD(SEL_ADR_RECORD_SIZE, ADR, recordSize), CDF_FIELD(SEL_ADR_RECORD_TYPE, ADR, recordType),
      CDF_FIELD(SEL_ADR_NEXT_ADR, ADR, nextAdr), CDF_FIELD(SEL_ADR_GR_EDR_HEAD, ADR, grEdrHead),
      CDF_FIELD(SEL_ADR_SCOPE, ADR, scope), CDF_FIELD(SEL_ADR_NUM, ADR, num),
      CDF_FIELD(SEL_ADR_NUM_GR_ENTRIES, ADR, numGrEntries),
      CDF_FIELD(SEL_ADR_MAX_GR_ENTRY, ADR, maxGrEntry), CDF_FIELD(0, ADR, reserved1),
      CDF_FIELD(SEL_ADR_Z_EDR_HEAD, ADR, zEdrHead), CDF_FIELD(SEL_ADR_NUM_Z_ENTRIES, ADR, numZEntries),
      CDF_FIELD(SEL_ADR_MAX_Z_ENTRY, ADR, maxZEntry), CDF_FIELD(0, ADR, reserved2)});
  static constexpr auto kAedr = Packed(std::array{
      CDF_FIELD(SEL_AEDR_RECORD_SIZE, AEDR, recordSize), CDF_FIELD(SEL_AEDR_RECORD_TYPE, AEDR, recordType),
      CDF_FIELD(SEL_AEDR_NEXT_AEDR, AEDR, nextAedr), CDF_FIELD(SEL_AEDR_ATTR_NUM, AEDR, attrNum),
      CDF_FIELD(SEL_AEDR_DATA_TYPE, AEDR, dataType), CDF_FIELD(SEL_AEDR_NUM, AEDR, num),
      CDF_FIELD(SEL_AEDR_NUM_ELEMS, AEDR, numElems), CDF_FIELD(SEL_AEDR_NUM_STRINGS, AEDR, numStrings),
      CDF_FIELD(0, AEDR, reserved1), CDF_FIELD(0, AEDR, reserved2), CDF_FIELD(0, AEDR, reserved3),
      CDF_FIELD(0, AEDR, reserved4)});
  static constexpr auto kVdr = Packed(std::array{
      CDF_FIELD(SEL_VDR_RECORD_SIZE, VDR, recordSize), CDF_FIELD(SEL_VDR_RECORD_TYPE, VDR, recordType),
      CDF_FIELD(SEL_VDR_NEXT_VDR, VDR, nextVdr), CDF_FIELD(SEL_VDR_DATA_TYPE, VDR, dataType),
      CDF_FIELD(SEL_VDR_MAX_REC, VDR, maxRec), CDF_FIELD(SEL_VDR_VXR_HEAD, VDR, vxrHead),
      CDF_FIELD(SEL_VDR_VXR_TAIL, VDR, vxrTail), CDF_FIELD(SEL_VDR_FLAGS, VDR, flags),
      CDF_FIELD(SEL_VDR_SPARSE_RECORDS, VDR, sparseRecords), CDF_FIELD(0, VDR, reserved1),
      CDF_FIELD(0, VDR, reserved2), CDF_FIELD(0, VDR, reserved3),
      CDF_FIELD(SEL_VDR_NUM_ELEMS, VDR, numElems), CDF_FIELD(SEL_VDR_NUM, VDR, num),
      CDF_FIELD(SEL_VDR_CPR_SPR_OFFSET, VDR, cprSprOffset),
      CDF_FIELD(SEL_VDR_BLOCKING_FACTOR, VDR, blockingFactor)});
  static constexpr auto kVxr = Packed(std::array{
      CDF_FIELD(SEL_VXR_RECORD_SIZE, VXR, recordSize), CDF_FIELD(SEL_VXR_RECORD_TYPE, VXR, recordType),
      CDF_FIELD(SEL_VXR_NEXT_VXR, VXR, nextVxr), CDF_FIELD(SEL_VXR_NUM_ENTRIES, VXR, numEntries),
      CDF_FIELD(SEL_VXR_NUM_USED_ENTRIES, VXR, numUsedEntries)});
  static constexpr auto kVvr = Packed(std::array{
      CDF_FIELD(SEL_VVR_RECORD_SIZE, VVR, recordSize), CDF_FIELD(SEL_VVR_RECORD_TYPE, VVR, recordType)});
  static constexpr auto kUir = Packed(std::array{
      CDF_FIELD(SEL_UIR_RECORD_SIZE, UIR, recordSize), CDF_FIELD(SEL_UIR_RECORD_TYPE, UIR, recordType),
      CDF_FIELD(SEL_UIR_NEXT_UIR, UIR, nextUir), CDF_FIELD(SEL_UIR_PREV_UIR, UIR, prevUir)});
  static constexpr auto kCcr = Packed(std::array{
      CDF_FIELD(SEL_CCR_RECORD_SIZE, CCR, recordSize), CDF_FIELD(SEL_CCR_RECORD_TYPE, CCR, recordType),
      CDF_FIELD(SEL_CCR_CPR_OFFSET, CCR, cprOffset), CDF_FIELD(SEL_CCR_USIZE, CCR, uSize),
      CDF_FIELD(SEL_CCR_RESERVED_A, CCR, reservedA)});
  static constexpr auto kCpr = Packed(std::array{
      CDF_FIELD(SEL_CPR_RECORD_SIZE, CPR, recordSize), CDF_FIELD(SEL_CPR_RECORD_TYPE, CPR, recordType),
      CDF_FIELD(SEL_CPR_COMPRESSION_TYPE, CPR, compressionType),
      CDF_FIELD(SEL_CPR_RESERVED_A, CPR, reservedA), CDF_FIELD(SEL_CPR_NUM_PARMS, CPR, numParms)});
  static constexpr auto kSpr = Packed(std::array{
      CDF_FIELD(SEL_SPR_RECORD_SIZE, SPR, recordSize), CDF_FIELD(SEL_SPR_RECORD_TYPE, SPR, recordType),
      CDF_FIELD(SEL_SPR_SPARSE_ARRAYS_TYPE, SPR, sparseArraysType),
      CDF_FIELD(SEL_SPR_RESERVED_A, SPR, reservedA), CDF_FIELD(SEL_SPR_NUM_PARMS, SPR, numParms)});
  static constexpr auto kCvvr = Packed(std::array{
      CDF_FIELD(SEL_CVVR_RECORD_SIZE, CVVR, recordSize), CDF_FIELD(SEL_CVVR_RECORD_TYPE, CVVR, recordType),
      CDF_FIELD(SEL_CVVR_RESERVED_A, CVVR, reservedA), CDF_FIELD(SEL_CVVR_CSIZE, CVVR, cSize)});
};

// ------------------------------------------------------------- legacy generation (32)

struct Gen32 {
  static constexpr int kBits = 32;
  static constexpr int kOffsetWidth = 4;
  static constexpr int kNameLength = V2_NAME_LENGTH;
  static constexpr CDFstatus kCorrupted = CORRUPTED_V2_CDF;
  // Files before 2.5 carry 128 more bytes in every VDR, before NumElems.
  static constexpr std::int32_t kOldVdrShift = 128;

  using CDR = CDRrecord32;
  using GDR = GDRrecord32;
  using ADR = ADRrecord32;
  using AEDR = AEDRrecord32;
  using VDR = VDRrecord32;
  using VXR = VXRrecord32;
  using VVR = VVRrecord32;
  using UIR = UIRrecord32;
  using CCR = CCRrecord32;
  using CPR = CPRrecord32;
  using SPR = SPRrecord32;
  using CVVR = CVVRrecord32;
  using Offset = std::int32_t;

  static constexpr auto kCdr = Packed(std::array{
      CDF_FIELD(SEL_CDR_RECORD_SIZE, CDR, recordSize), CDF_FIELD(SEL_CDR_RECORD_TYPE, CDR, recordType),
      CDF_FIELD(SEL_CDR_GDR_OFFSET, CDR, gdrOffset), CDF_FIELD(SEL_CDR_VERSION, CDR, version),
      CDF_FIELD(SEL_CDR_RELEASE, CDR, release), CDF_FIELD(SEL_CDR_ENCODING, CDR, encoding),
      CDF_FIELD(SEL_CDR_FLAGS, CDR, flags), CDF_FIELD(0, CDR, reserved1), CDF_FIELD(0, CDR, reserved2),
      CDF_FIELD(SEL_CDR_INCREMENT, CDR, increment), CDF_FIELD(0, CDR, reserved3),
      CDF_FIELD(0, CDR, reserved4)});
  static constexpr auto kGdr = Packed(std::array{
      CDF_FIELD(SEL_GDR_RECORD_SIZE, GDR, recordSize), CDF_FIELD(SEL_GDR_RECORD_TYPE, GDR, recordType),
      CDF_FIELD(SEL_GDR_RVDR_HEAD, GDR, rVdrHead), CDF_FIELD(SEL_GDR_ZVDR_HEAD, GDR, zVdrHead),
      CDF_FIELD(SEL_GDR_ADR_HEAD, GDR, adrHead), CDF_FIELD(SEL_GDR_EOF, GDR, eof),
      CDF_FIELD(SEL_GDR_NUM_RVARS, GDR, numRvars), CDF_FIELD(SEL_GDR_NUM_ATTRS, GDR, numAttrs),
      CDF_FIELD(SEL_GDR_RMAX_REC, GDR, rMaxRec), CDF_FIELD(SEL_GDR_RNUM_DIMS, GDR, rNumDims),
      CDF_FIELD(SEL_GDR_NUM_ZVARS, GDR, numZvars), CDF_FIELD(SEL_GDR_UIR_HEAD, GDR, uirHead),
      CDF_FIELD(0, GDR, reserved1), CDF_FIELD(0, GDR, reserved2), CDF_FIELD(0, GDR, reserved3)});
  static constexpr auto kAdr = Packed(std::array{
      CDF_FIELD(SEL_ADR_RECORD_SIZE, ADR, recordSize), CDF_FIELD(SEL_ADR_RECORD_TYPE, ADR, recordType),
      CDF_FIELD(SEL_ADR_NEXT_ADR, ADR, nextAdr), CDF_FIELD(SEL_ADR_GR_EDR_HEAD, ADR, grEdrHead),
      CDF_FIELD(SEL_ADR_SCOPE, ADR, scope), CDF_FIELD(SEL_ADR_NUM, ADR, num),
      CDF_FIELD(SEL_ADR_NUM_GR_ENTRIES, ADR, numGrEntries),
      CDF_FIELD(SEL_ADR_MAX_GR_ENTRY, ADR, maxGrEntry), CDF_FIELD(0, ADR, reserved1),
      CDF_FIELD(SEL_ADR_Z_EDR_HEAD, ADR, zEdrHead), CDF_FIELD(SEL_ADR_NUM_Z_ENTRIES, ADR, numZEntries),
      CDF_FIELD(SEL_ADR_MAX_Z_ENTRY, ADR, maxZEntry), CDF_FIELD(0, ADR, reserved2)});
  static constexpr auto kAedr = Packed(std::array{
      CDF_FIELD(SEL_AEDR_RECORD_SIZE, AEDR, recordSize), CDF_FIELD(SEL_AEDR_RECORD_TYPE, AEDR, recordType),
      CDF_FIELD(SEL_AEDR_NEXT_AEDR, AEDR, nextAedr), CDF_FIELD(SEL_AEDR_ATTR_NUM, AEDR, attrNum),
      CDF_FIELD(SEL_AEDR_DATA_TYPE, AEDR, dataType), CDF_FIELD(SEL_AEDR_NUM, AEDR, num),
      CDF_FIELD(SEL_AEDR_NUM_ELEMS, AEDR, numElems), CDF_FIELD(SEL_AEDR_NUM_STRINGS, AEDR, numStrings),
      CDF_FIELD(0, AEDR, reserved1), CDF_FIELD(0, AEDR, reserved2), CDF_FIELD(0, AEDR, reserved3),
      CDF_FIELD(0, AEDR, reserved4)});
  static constexpr auto kVdr = Packed(std::array{
      CDF_FIELD(SEL_VDR_RECORD_SIZE, VDR, recordSize), CDF_FIELD(SEL_VDR_RECORD_TYPE, VDR, recordType),
      CDF_FIELD(SEL_VDR_NEXT_VDR, VDR, nextVdr), CDF_FIELD(SEL_VDR_DATA_TYPE, VDR, dataType),
      CDF_FIELD(SEL_VDR_MAX_REC, VDR, maxRec), CDF_FIELD(SEL_VDR_VXR_HEAD, VDR, vxrHead),
      CDF_FIELD(SEL_VDR_VXR_TAIL, VDR, vxrTail), CDF_FIELD(SEL_VDR_FLAGS, VDR, flags),
      CDF_FIELD(SEL_VDR_SPARSE_RECORDS, VDR, sparseRecords), CDF_FIELD(0, VDR, reserved1),
      CDF_FIELD(0, VDR, reserved2), CDF_FIELD(0, VDR, reserved3),
      CDF_FIELD_SHIFTED(SEL_VDR_NUM_ELEMS, VDR, numElems), CDF_FIELD_SHIFTED(SEL_VDR_NUM, VDR, num),
      CDF_FIELD_SHIFTED(SEL_VDR_CPR_SPR_OFFSET, VDR, cprSprOffset),
      CDF_FIELD_SHIFTED(SEL_VDR_BLOCKING_FACTOR, VDR, blockingFactor)});
  static constexpr auto kVxr = Packed(std::array{
      CDF_FIELD(SEL_VXR_RECORD_SIZE, VXR, recordSize), CDF_FIELD(SEL_VXR_RECORD_TYPE, VXR, recordType),
      CDF_FIELD(SEL_VXR_NEXT_VXR, VXR, nextVxr), CDF_FIELD(SEL_VXR_NUM_ENTRIES, VXR, numEntries),
      CDF_FIELD(SEL_VXR_NUM_USED_ENTRIES, VXR, numUsedEntries)});
  static constexpr auto kVvr = Packed(std::array{
      CDF_FIELD(SEL_VVR_RECORD_SIZE, VVR, recordSize), CDF_FIELD(SEL_VVR_RECORD_TYPE, VVR, recordType)});
  static constexpr auto kUir = Packed(std::array{
      CDF_FIELD(SEL_UIR_RECORD_SIZE, UIR, recordSize), CDF_FIELD(SEL_UIR_RECORD_TYPE, UIR, recordType),
      CDF_FIELD(SEL_UIR_NEXT_UIR, UIR, nextUir), CDF_FIELD(SEL_UIR_PREV_UIR, UIR, prevUir)});
  static constexpr auto kCcr = Packed(std::array{
      CDF_FIELD(SEL_CCR_RECORD_SIZE, CCR, recordSize), CDF_FIELD(SEL_CCR_RECORD_TYPE, CCR, recordType),
      CDF_FIELD(SEL_CCR_CPR_OFFSET, CCR, cprOffset), CDF_FIELD(SEL_CCR_USIZE, CCR, uSize),
      CDF_FIELD(SEL_CCR_RESERVED_A, CCR, reservedA)});
  static constexpr auto kCpr = Packed(std::array{
      CDF_FIELD(SEL_CPR_RECORD_SIZE, CPR, recordSize), CDF_FIELD(SEL_CPR_RECORD_TYPE, CPR, recordType),
      CDF_FIELD(SEL_CPR_COMPRESSION_TYPE, CPR, compressionType),
      CDF_FIELD(SEL_CPR_RESERVED_A, CPR, reservedA), CDF_FIELD(SEL_CPR_NUM_PARMS, CPR, numParms)});
  static constexpr auto kSpr = Packed(std::array{
      CDF_FIELD(SEL_SPR_RECORD_SIZE, SPR, recordSize), CDF_FIELD(SEL_SPR_RECORD_TYPE, SPR, recordType),
      CDF_FIELD(SEL_SPR_SPARSE_ARRAYS_TYPE, SPR, sparseArraysType),
      CDF_FIELD(SEL_SPR_RESERVED_A, SPR, reservedA), CDF_FIELD(SEL_SPR_NUM_PARMS, SPR, numParms)});
  static constexpr auto kCvvr = Packed(std::array{
      CDF_FIELD(SEL_CVVR_RECORD_SIZE, CVVR, recordSize), CDF_FIELD(SEL_CVVR_RECORD_TYPE, CVVR, recordType),
      CDF_FIELD(SEL_CVVR_RESERVED_A, CVVR, reservedA), CDF_FIELD(SEL_CVVR_CSIZE, CVVR, cSize)});
};

// ------------------------------------------------------------- derived positions

// The fixed part of a record kind in generation G.
template <class G>
constexpr Layout LayoutOf(Kind kind) {
  switch (kind) {
    case Kind::CDR: return ViewOf(G::kCdr);
    case Kind::GDR: return ViewOf(G::kGdr);
    case Kind::ADR: return ViewOf(G::kAdr);
    case Kind::AEDR: return ViewOf(G::kAedr);
    case Kind::VDR: return ViewOf(G::kVdr);
    case Kind::VXR: return ViewOf(G::kVxr);
    case Kind::VVR: return ViewOf(G::kVvr);
    case Kind::UIR: return ViewOf(G::kUir);
    case Kind::CCR: return ViewOf(G::kCcr);
    case Kind::CPR: return ViewOf(G::kCpr);
    case Kind::SPR: return ViewOf(G::kSpr);
    case Kind::CVVR: return ViewOf(G::kCvvr);
  }
  return ViewOf(G::kVvr);
}

// Positions of the variable parts, each derived from the fixed part before it.
template <class G>
struct Positions {
  static constexpr std::int32_t kCdrText = FixedBytes(G::kCdr);        // notice text
  static constexpr std::int32_t kGdrDimSizes = FixedBytes(G::kGdr);    // rDimension sizes
  static constexpr std::int32_t kAdrName = FixedBytes(G::kAdr);        // attribute name
  static constexpr std::int32_t kAedrValue = FixedBytes(G::kAedr);     // entry value
  static constexpr std::int32_t kVdrName = FixedBytes(G::kVdr);        // variable name
  // After the name: zNumDims of a zVDR, the variances of an rVDR.
  static constexpr std::int32_t kVdrDimsBase = kVdrName + G::kNameLength;
  static constexpr std::int32_t kVxrArrays = FixedBytes(G::kVxr);      // first records
  static constexpr std::int32_t kVxrSlotBytes = 4 + 4 + G::kOffsetWidth;  // per entry slot
  static constexpr std::int32_t kParms = FixedBytes(G::kCpr);          // CPR/SPR parameter 1
  static constexpr std::int32_t kVvrHeader = FixedBytes(G::kVvr);      // value-record header
  static constexpr std::int32_t kCvvrHeader = FixedBytes(G::kCvvr);
  static constexpr std::int32_t kUirLinkedMin = FixedBytes(G::kUir);   // smallest linked UIR
};

static_assert(Positions<Gen64>::kCdrText == 56 && Positions<Gen32>::kCdrText == 48);
static_assert(Positions<Gen64>::kVdrDimsBase == 340 && Positions<Gen32>::kVdrDimsBase == 128);
static_assert(Positions<Gen64>::kVvrHeader == 12 && Positions<Gen32>::kVvrHeader == 8);
static_assert(Positions<Gen64>::kCvvrHeader == 24 && Positions<Gen32>::kCvvrHeader == 16);
static_assert(Positions<Gen64>::kUirLinkedMin == 28 && Positions<Gen32>::kUirLinkedMin == 16);

// What the pointer of a selector addresses.
enum class Shape : std::uint8_t {
  Unchecked,  // given through "...": the width is the caller's promise
  Missing,    // the record has no such selector
  Word4,      // a 32-bit integer
  Word8,      // a 64-bit integer
  Text,       // a name or the notice text: a buffer of field width + 1
  Words4,     // an array of 32-bit integers
  Words8,     // an array of 64-bit integers (current-generation VXR offsets)
  Value,      // an entry or pad value, any type
  Whole,      // the record's image
};

// The shape a selector of a record kind expects, for the typed selector lists.
template <class G>
constexpr Shape ShapeOf(Kind kind, long selector) {
  if (selector == SEL_WHOLE_RECORD) return Shape::Whole;
  if (const FieldSpec *f = FindField(LayoutOf<G>(kind), selector))
    return f->width == 8 ? Shape::Word8 : Shape::Word4;
  switch (kind) {
    case Kind::CDR: return selector == SEL_CDR_COPYRIGHT ? Shape::Text : Shape::Missing;
    case Kind::GDR: return selector == SEL_GDR_RDIM_SIZES ? Shape::Words4 : Shape::Missing;
    case Kind::ADR: return selector == SEL_ADR_NAME ? Shape::Text : Shape::Missing;
    case Kind::AEDR: return selector == SEL_AEDR_VALUE ? Shape::Value : Shape::Missing;
    case Kind::VDR:
      if (selector == SEL_VDR_NAME) return Shape::Text;
      if (selector == SEL_VDR_ZNUM_DIMS) return Shape::Word4;
      if (selector == SEL_VDR_ZDIM_SIZES || selector == SEL_VDR_DIM_VARYS) return Shape::Words4;
      if (selector == SEL_VDR_PAD_VALUE) return Shape::Value;
      return Shape::Missing;
    case Kind::VXR:
      if (selector == SEL_VXR_FIRST_RECS || selector == SEL_VXR_LAST_RECS) return Shape::Words4;
      if (selector == SEL_VXR_OFFSETS) return G::kOffsetWidth == 8 ? Shape::Words8 : Shape::Words4;
      return Shape::Missing;
    case Kind::CPR:
    case Kind::SPR:
      return selector >= SEL_CPR_PARM_1 && selector <= SEL_CPR_PARM_5 ? Shape::Word4 : Shape::Missing;
    default: return Shape::Missing;
  }
}

}  // namespace cdf::rec
