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

// Two field lists one after the other.
template <std::size_t A, std::size_t B>
constexpr std::array<FieldSpec, A + B> Join(const std::array<FieldSpec, A> &first, const std::array<FieldSpec, B> &second) {
  std::array<FieldSpec, A + B> joined{};
  for (std::size_t i = 0; i < A; ++i) joined[i] = first[i];
  for (std::size_t i = 0; i < B; ++i) joined[A + i] = second[i];
  return joined;
}

// The GDR fields both generations share, up to the UIR head; the reserved words
// after it differ.
template <class GDR>
constexpr auto GdrHead() {
  return std::array{
      CDF_FIELD(SEL_GDR_RECORD_SIZE, GDR, recordSize), CDF_FIELD(SEL_GDR_RECORD_TYPE, GDR, recordType),
      CDF_FIELD(SEL_GDR_RVDR_HEAD, GDR, rVdrHead), CDF_FIELD(SEL_GDR_ZVDR_HEAD, GDR, zVdrHead),
      CDF_FIELD(SEL_GDR_ADR_HEAD, GDR, adrHead), CDF_FIELD(SEL_GDR_EOF, GDR, eof),
      CDF_FIELD(SEL_GDR_NUM_RVARS, GDR, numRvars), CDF_FIELD(SEL_GDR_NUM_ATTRS, GDR, numAttrs),
      CDF_FIELD(SEL_GDR_RMAX_REC, GDR, rMaxRec), CDF_FIELD(SEL_GDR_RNUM_DIMS, GDR, rNumDims),
      CDF_FIELD(SEL_GDR_NUM_ZVARS, GDR, numZvars), CDF_FIELD(SEL_GDR_UIR_HEAD, GDR, uirHead),
  };
}

// The image types of a generation whose sizes and offsets are `Offset` wide and
// whose names hold `NameLength` characters (the GDR is each generation's own).
template <class Offset, int NameLength>
struct ImagesOf {
  using CDR = CDRImage<Offset>;
  using ADR = ADRImage<Offset, NameLength>;
  using AEDR = AEDRImage<Offset>;
  using VDR = VDRImage<Offset, NameLength>;
  using VXR = VXRImage<Offset>;
  using VVR = VVRImage<Offset>;
  using UIR = UIRImage<Offset>;
  using CCR = CCRImage<Offset>;
  using CPR = CPRImage<Offset>;
  using SPR = SPRImage<Offset>;
  using CVVR = CVVRImage<Offset>;
};

// ------------------------------------------------------------ current generation (64)

struct Gen64 : ImagesOf<std::int64_t, V3_NAME_LENGTH> {
  static constexpr int kBits = 64;                  // names the generation in messages
  static constexpr int kOffsetWidth = 8;            // sizes and offsets inside records
  static constexpr int kNameLength = V3_NAME_LENGTH;
  static constexpr CDFstatus kCorrupted = CORRUPTED_V3_CDF;
  // No longer layout in this generation: the VDR fields marked shifted stay put.
  static constexpr std::int32_t kOldVdrShift = 0;

  using Offset = std::int64_t;  // a stored size or offset
  using GDR = GDRRecord64;

  static constexpr auto kGdr = Packed(Join(GdrHead<GDR>(), std::array{
      CDF_FIELD(0, GDR, reserved1), CDF_FIELD(SEL_GDR_LEAPSECOND_LAST_UPDATED, GDR, leapSecondLastUpdated),
      CDF_FIELD(0, GDR, reserved2)}));
};

// ------------------------------------------------------------- legacy generation (32)

struct Gen32 : ImagesOf<std::int32_t, V2_NAME_LENGTH> {
  static constexpr int kBits = 32;
  static constexpr int kOffsetWidth = 4;
  static constexpr int kNameLength = V2_NAME_LENGTH;
  static constexpr CDFstatus kCorrupted = CORRUPTED_V2_CDF;
  // Files before 2.5 carry 128 more bytes in every VDR, before NumElems.
  static constexpr std::int32_t kOldVdrShift = 128;

  using Offset = std::int32_t;  // a stored size or offset
  using GDR = GDRrecord32;

  static constexpr auto kGdr = Packed(Join(GdrHead<GDR>(), std::array{
      CDF_FIELD(0, GDR, reserved1), CDF_FIELD(0, GDR, reserved2), CDF_FIELD(0, GDR, reserved3)}));
};

// The fixed parts that both generations lay out alike (field order and selectors;
// widths and image slots come from each generation's images). Only the GDR differs
// in its reserved words and has a table of each generation's own.
template <class G>
struct Fields {
  using CDR = typename G::CDR;
  using ADR = typename G::ADR;
  using AEDR = typename G::AEDR;
  using VDR = typename G::VDR;
  using VXR = typename G::VXR;
  using VVR = typename G::VVR;
  using UIR = typename G::UIR;
  using CCR = typename G::CCR;
  using CPR = typename G::CPR;
  using SPR = typename G::SPR;
  using CVVR = typename G::CVVR;

  static constexpr auto kGdr = G::kGdr;
  static constexpr auto kCdr = Packed(std::array{
      CDF_FIELD(SEL_CDR_RECORD_SIZE, CDR, recordSize), CDF_FIELD(SEL_CDR_RECORD_TYPE, CDR, recordType),
      CDF_FIELD(SEL_CDR_GDR_OFFSET, CDR, gdrOffset), CDF_FIELD(SEL_CDR_VERSION, CDR, version),
      CDF_FIELD(SEL_CDR_RELEASE, CDR, release), CDF_FIELD(SEL_CDR_ENCODING, CDR, encoding),
      CDF_FIELD(SEL_CDR_FLAGS, CDR, flags), CDF_FIELD(0, CDR, reserved1), CDF_FIELD(0, CDR, reserved2),
      CDF_FIELD(SEL_CDR_INCREMENT, CDR, increment), CDF_FIELD(0, CDR, reserved3),
      CDF_FIELD(0, CDR, reserved4)});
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
    case Kind::CDR: return ViewOf(Fields<G>::kCdr);
    case Kind::GDR: return ViewOf(Fields<G>::kGdr);
    case Kind::ADR: return ViewOf(Fields<G>::kAdr);
    case Kind::AEDR: return ViewOf(Fields<G>::kAedr);
    case Kind::VDR: return ViewOf(Fields<G>::kVdr);
    case Kind::VXR: return ViewOf(Fields<G>::kVxr);
    case Kind::VVR: return ViewOf(Fields<G>::kVvr);
    case Kind::UIR: return ViewOf(Fields<G>::kUir);
    case Kind::CCR: return ViewOf(Fields<G>::kCcr);
    case Kind::CPR: return ViewOf(Fields<G>::kCpr);
    case Kind::SPR: return ViewOf(Fields<G>::kSpr);
    case Kind::CVVR: return ViewOf(Fields<G>::kCvvr);
  }
  return ViewOf(Fields<G>::kVvr);
}

// Positions of the variable parts, each derived from the fixed part before it.
template <class G>
struct Positions {
  static constexpr std::int32_t kCdrText = FixedBytes(Fields<G>::kCdr);        // notice text
  static constexpr std::int32_t kGdrDimSizes = FixedBytes(Fields<G>::kGdr);    // rDimension sizes
  static constexpr std::int32_t kAdrName = FixedBytes(Fields<G>::kAdr);        // attribute name
  static constexpr std::int32_t kAedrValue = FixedBytes(Fields<G>::kAedr);     // entry value
  static constexpr std::int32_t kVdrName = FixedBytes(Fields<G>::kVdr);        // variable name
  // After the name: zNumDims of a zVDR, the variances of an rVDR.
  static constexpr std::int32_t kVdrDimsBase = kVdrName + G::kNameLength;
  static constexpr std::int32_t kVxrArrays = FixedBytes(Fields<G>::kVxr);      // first records
  static constexpr std::int32_t kVxrSlotBytes = 4 + 4 + G::kOffsetWidth;  // per entry slot
  static constexpr std::int32_t kParms = FixedBytes(Fields<G>::kCpr);          // CPR/SPR parameter 1
  static constexpr std::int32_t kVvrHeader = FixedBytes(Fields<G>::kVvr);      // value-record header
  static constexpr std::int32_t kCvvrHeader = FixedBytes(Fields<G>::kCvvr);
  static constexpr std::int32_t kUirLinkedMin = FixedBytes(Fields<G>::kUir);   // smallest linked UIR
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

// The width of the fixed field of a selector in a table, 0 when it has none. Works
// on the table itself (not through a Layout pointer) so that it stays a constant
// expression in instrumented builds.
template <std::size_t N>
constexpr int WidthIn(const std::array<FieldSpec, N> &fields, long selector) {
  for (std::size_t i = 0; i < N; ++i)
    if (selector > 0 && fields[i].selector == selector) return fields[i].width;
  return 0;
}

template <class G>
constexpr int FixedWidthOf(Kind kind, long selector) {
  switch (kind) {
    case Kind::CDR: return WidthIn(Fields<G>::kCdr, selector);
    case Kind::GDR: return WidthIn(Fields<G>::kGdr, selector);
    case Kind::ADR: return WidthIn(Fields<G>::kAdr, selector);
    case Kind::AEDR: return WidthIn(Fields<G>::kAedr, selector);
    case Kind::VDR: return WidthIn(Fields<G>::kVdr, selector);
    case Kind::VXR: return WidthIn(Fields<G>::kVxr, selector);
    case Kind::VVR: return WidthIn(Fields<G>::kVvr, selector);
    case Kind::UIR: return WidthIn(Fields<G>::kUir, selector);
    case Kind::CCR: return WidthIn(Fields<G>::kCcr, selector);
    case Kind::CPR: return WidthIn(Fields<G>::kCpr, selector);
    case Kind::SPR: return WidthIn(Fields<G>::kSpr, selector);
    case Kind::CVVR: return WidthIn(Fields<G>::kCvvr, selector);
  }
  return 0;
}

// The shape a selector of a record kind expects, for the typed selector lists.
template <class G>
constexpr Shape ShapeOf(Kind kind, long selector) {
  if (selector == SEL_WHOLE_RECORD) return Shape::Whole;
  if (const int width = FixedWidthOf<G>(kind, selector)) return width == 8 ? Shape::Word8 : Shape::Word4;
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
