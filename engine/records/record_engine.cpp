// The record engine for both generations: single fields, the fields whose position
// depends on a count, whole records, and the answers of the read-only cache.
//
// Invariants kept here:
//   - every count read from a file is checked (as unsigned, so negative counts fail)
//     before it positions, sizes or indexes anything;
//   - a value's size is computed in 64 bits and must lie inside the record that
//     holds it, else the generation's corrupted status;
//   - a failure ends a list; pairs before it have taken effect, later ones have not;
//   - text fields are written from a zero-filled buffer of the field's width.
#include "engine/records/record_engine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/status.h"
#include "core/strings.h"
#include "engine/records/big_endian.h"

namespace cdf::rec {
namespace {

// The largest fixed part of any record of G.
template <class G>
constexpr std::int32_t LargestFixedBytes() {
  using F = Fields<G>;
  return std::max({FixedBytes(F::kCdr), FixedBytes(F::kGdr), FixedBytes(F::kAdr), FixedBytes(F::kAedr),
                   FixedBytes(F::kVdr), FixedBytes(F::kVxr), FixedBytes(F::kVvr), FixedBytes(F::kUir),
                   FixedBytes(F::kCcr), FixedBytes(F::kCpr), FixedBytes(F::kSpr), FixedBytes(F::kCvvr)});
}

// Room for any fixed part, the 128 bytes a pre-2.5 VDR read skips included.
constexpr std::int32_t kMaxFixedBytes =
    std::max(LargestFixedBytes<Gen64>(), LargestFixedBytes<Gen32>()) + Gen32::kOldVdrShift;

// A 32- or 64-bit integer in the caller's storage.
std::int64_t LoadHost(const void *p, int width) {
  if (width == 8) {
    std::int64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void StoreHost(void *p, int width, std::int64_t value) {
  if (width == 8) {
    std::memcpy(p, &value, sizeof value);
  } else {
    const std::int32_t v = static_cast<std::int32_t>(value);
    std::memcpy(p, &v, sizeof v);
  }
}

// A count read from a file: 0 to limit, compared as unsigned so negatives fail.
bool CountFits(std::int64_t count, int limit) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(count)) <= static_cast<std::uint32_t>(limit);
}

bool IsCharType(std::int64_t dataType) { return dataType == CDF_CHAR || dataType == CDF_UCHAR; }

// ---------------------------------------------------------------- transfers

CDFstatus ReadAt(const RecordContext &ctx, std::int64_t pos, void *buffer, std::int64_t bytes) {
  if (!ctx.ops->seek(ctx.file, pos) || !ctx.ops->read(ctx.file, buffer, bytes)) return CDF_READ_ERROR;
  return CDF_OK;
}

CDFstatus WriteAt(const RecordContext &ctx, std::int64_t pos, const void *buffer, std::int64_t bytes) {
  if (!ctx.ops->seek(ctx.file, pos) || !ctx.ops->write(ctx.file, buffer, bytes)) return CDF_WRITE_ERROR;
  return CDF_OK;
}

// The shift of the pre-2.5 VDR layout for this access.
template <class G>
std::int32_t ShiftFor(const RecordContext &ctx, Kind kind, Dir dir) {
  return (kind == Kind::VDR && dir == Dir::Read && ctx.oldVdrLayout) ? G::kOldVdrShift : 0;
}

// One integer field at an absolute position.
CDFstatus MoveWord(const RecordContext &ctx, std::int64_t pos, int width, Dir dir, void *ptr) {
  unsigned char bytes[8];
  if (dir == Dir::Read) {
    if (CDFstatus s = ReadAt(ctx, pos, bytes, width); s != CDF_OK) return s;
    StoreHost(ptr, width, LoadBE(bytes, width));
    return CDF_OK;
  }
  StoreBE(bytes, width, LoadHost(ptr, width));
  return WriteAt(ctx, pos, bytes, width);
}

// `count` integers of `width` bytes in one transfer; a count of 0 moves nothing.
CDFstatus MoveWords(const RecordContext &ctx, std::int64_t pos, std::int64_t count, int width, Dir dir,
                    void *ptr) {
  if (count == 0) return CDF_OK;
  unsigned char bytes[MAX_VXR_ENTRIES * 8];  // the longest array of a record
  if (count < 0 || count > MAX_VXR_ENTRIES) return CDF_INTERNAL_ERROR;
  auto *host = static_cast<unsigned char *>(ptr);
  if (dir == Dir::Read) {
    if (CDFstatus s = ReadAt(ctx, pos, bytes, count * width); s != CDF_OK) return s;
    for (std::int64_t i = 0; i < count; ++i) StoreHost(host + i * width, width, LoadBE(bytes + i * width, width));
    return CDF_OK;
  }
  for (std::int64_t i = 0; i < count; ++i) StoreBE(bytes + i * width, width, LoadHost(host + i * width, width));
  return WriteAt(ctx, pos, bytes, count * width);
}

// A name or the notice text: `width` bytes on disk, width + 1 in memory.
CDFstatus MoveText(const RecordContext &ctx, std::int64_t pos, int width, Dir dir, char *text) {
  if (dir == Dir::Read) {
    if (CDFstatus s = ReadAt(ctx, pos, text, width); s != CDF_OK) return s;
    NulPad(text, static_cast<std::size_t>(width));
    return CDF_OK;
  }
  char field[COPYRIGHT_LENGTH] = {};  // the widest text field; zero-filled
  static_assert(COPYRIGHT_LENGTH >= V3_NAME_LENGTH);
  const void *nul = std::memchr(text, 0, static_cast<std::size_t>(width));
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - text)
                                 : static_cast<std::size_t>(width);
  std::memcpy(field, text, length);
  return WriteAt(ctx, pos, field, width);
}

// An entry or pad value of `numElems` elements of `dataType` at `rel` bytes into a
// record of `recordSize` bytes. `outside` is the status for a value that does not
// fit its record.
template <class G>
CDFstatus MoveValue(const RecordContext &ctx, std::int64_t offset, std::int64_t rel, std::int64_t recordSize,
                    std::int64_t dataType, std::int64_t numElems, Dir dir, void *value, CDFstatus outside) {
  const std::int64_t bytes = ElementBytes(static_cast<std::int32_t>(dataType)) * numElems;
  if (bytes < 0 || rel + bytes > recordSize) return outside;
  if (bytes == 0) return dir == Dir::Read ? CDF_READ_ERROR : CDF_WRITE_ERROR;  // nothing can be moved
  if (dir == Dir::Read) {
    if (CDFstatus s = ReadAt(ctx, offset + rel, value, bytes); s != CDF_OK) return s;
    if (IsCharType(dataType))
      FillNulsToString(value, static_cast<std::size_t>(bytes), static_cast<std::size_t>(bytes));
    return CDF_OK;
  }
  if (!ctx.ops->seek(ctx.file, offset + rel)) return CDF_WRITE_ERROR;
  if (!IsCharType(dataType)) return WriteValues(ctx, static_cast<std::int32_t>(dataType), numElems, value);
  // Character data: the text up to its first NUL, then NULs to the last element.
  std::unique_ptr<unsigned char[]> text(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]());
  if (!text) return BAD_MALLOC;
  const void *nul = std::memchr(value, 0, static_cast<std::size_t>(bytes));
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) -
                                                            static_cast<const unsigned char *>(value))
                                 : static_cast<std::size_t>(bytes);
  std::memcpy(text.get(), value, length);
  return WriteValues(ctx, static_cast<std::int32_t>(dataType), numElems, text.get());
}

// Reads one integer field of the record through the whole engine (confirm and
// cache included), widened to 64 bits: the nested reads of counts and types.
template <class G>
CDFstatus ReadNumber(const RecordContext &ctx, Kind kind, std::int64_t offset, bool zVar, long selector,
                     std::int64_t *out) {
  if (ShapeOf<G>(kind, selector) == Shape::Word8) {
    std::int64_t v = 0;
    const SelArg arg{static_cast<std::int32_t>(selector), &v, nullptr, Shape::Word8};
    CDFstatus s = Move<G>(ctx, kind, offset, zVar, Dir::Read, &arg, 1);
    *out = v;
    return s;
  }
  std::int32_t v = 0;
  const SelArg arg{static_cast<std::int32_t>(selector), &v, nullptr, Shape::Word4};
  CDFstatus s = Move<G>(ctx, kind, offset, zVar, Dir::Read, &arg, 1);
  *out = v;
  return s;
}

// The rVariables' number of dimensions: the GDR's, found through the CDR at 8.
template <class G>
CDFstatus RNumDims(const RecordContext &ctx, std::int64_t *out) {
  constexpr std::int64_t kCdrOffset = 8;
  std::int64_t gdrOffset = 0;
  if (CDFstatus s = ReadNumber<G>(ctx, Kind::CDR, kCdrOffset, false, SEL_CDR_GDR_OFFSET, &gdrOffset); s != CDF_OK)
    return s;
  return ReadNumber<G>(ctx, Kind::GDR, gdrOffset, false, SEL_GDR_RNUM_DIMS, out);
}

// The number of dimensions of a VDR: its own for a zVDR, the GDR's for an rVDR.
template <class G>
CDFstatus VdrNumDims(const RecordContext &ctx, std::int64_t offset, bool zVar, std::int64_t *out) {
  return zVar ? ReadNumber<G>(ctx, Kind::VDR, offset, true, SEL_VDR_ZNUM_DIMS, out) : RNumDims<G>(ctx, out);
}

// ---------------------------------------------------------------- fixed parts

// Moves the whole fixed part between the file and an image: one transfer (two for a
// pre-2.5 VDR read, around the 128 bytes it skips).
template <class G>
CDFstatus MoveFixed(const RecordContext &ctx, Kind kind, std::int64_t offset, Dir dir, void *image) {
  const Layout layout = LayoutOf<G>(kind);
  const std::int32_t shift = ShiftFor<G>(ctx, kind, dir);
  unsigned char bytes[kMaxFixedBytes];
  auto *img = static_cast<unsigned char *>(image);
  if (dir == Dir::Write) {
    for (int i = 0; i < layout.count; ++i) {
      const FieldSpec &f = layout.fields[i];
      StoreBE(bytes + f.offset, f.width, LoadHost(img + f.imageOffset, f.width));
    }
    return WriteAt(ctx, offset, bytes, layout.fixedBytes);
  }
  std::int32_t split = layout.fixedBytes;  // start of the shifted fields
  for (int i = 0; i < layout.count; ++i)
    if (layout.fields[i].shifted && shift != 0) {
      split = layout.fields[i].offset;
      break;
    }
  if (CDFstatus s = ReadAt(ctx, offset, bytes, split); s != CDF_OK) return s;
  if (split < layout.fixedBytes)
    if (CDFstatus s = ReadAt(ctx, offset + split + shift, bytes + split, layout.fixedBytes - split); s != CDF_OK)
      return s;
  for (int i = 0; i < layout.count; ++i) {
    const FieldSpec &f = layout.fields[i];
    StoreHost(img + f.imageOffset, f.width, LoadBE(bytes + f.offset, f.width));
  }
  return CDF_OK;
}

// ---------------------------------------------------------------- whole records

template <class G>
CDFstatus WholeGdr(const RecordContext &ctx, std::int64_t offset, Dir dir, typename G::GDR *gdr) {
  using P = Positions<G>;
  // A count above 10 read whole is no error: the image keeps it and the caller judges.
  if (dir == Dir::Write && !CountFits(gdr->rNumDims, MAX_NUM_DIMS)) return CDF_WRITE_ERROR;
  if (CDFstatus s = MoveFixed<G>(ctx, Kind::GDR, offset, dir, gdr); s != CDF_OK) return s;
  if (!CountFits(gdr->rNumDims, MAX_NUM_DIMS)) return CDF_OK;
  return MoveWords(ctx, offset + P::kGdrDimSizes, gdr->rNumDims, 4, dir, gdr->rDimSizes);
}

template <class G>
CDFstatus WholeVdr(const RecordContext &ctx, std::int64_t offset, bool zVar, Dir dir, typename G::VDR *vdr,
                   void *pad) {
  using P = Positions<G>;
  const std::int32_t shift = ShiftFor<G>(ctx, Kind::VDR, dir);
  const std::int64_t base = P::kVdrDimsBase + shift;
  const bool withPad = pad != nullptr;
  std::int64_t numDims = 0;
  if (dir == Dir::Write) {
    // Check everything the image sizes before the first byte is written.
    if (zVar) {
      numDims = vdr->zNumDims;
    } else if (CDFstatus s = RNumDims<G>(ctx, &numDims); s != CDF_OK) {
      return s;
    }
    if (!CountFits(numDims, MAX_NUM_DIMS)) return CDF_WRITE_ERROR;
    if (withPad && (vdr->flags & VDR_FLAG_PAD_VALUE)) {
      const std::int64_t bytes = ElementBytes(vdr->dataType) * vdr->numElems;
      const std::int64_t rel = base + (zVar ? 4 + 8 * numDims : 4 * numDims);
      if (bytes <= 0 || rel + bytes > vdr->recordSize) return CDF_WRITE_ERROR;
    }
  }
  if (CDFstatus s = MoveFixed<G>(ctx, Kind::VDR, offset, dir, vdr); s != CDF_OK) return s;
  if (CDFstatus s = MoveText(ctx, offset + P::kVdrName + shift, G::kNameLength, dir, vdr->name); s != CDF_OK)
    return s;
  std::int64_t varys = base;
  if (zVar) {
    if (CDFstatus s = MoveWord(ctx, offset + base, 4, dir, &vdr->zNumDims); s != CDF_OK) return s;
    numDims = vdr->zNumDims;
    if (!CountFits(numDims, MAX_NUM_DIMS)) return G::kCorrupted;
    if (CDFstatus s = MoveWords(ctx, offset + base + 4, numDims, 4, dir, vdr->zDimSizes); s != CDF_OK) return s;
    varys = base + 4 + 4 * numDims;
  } else if (dir == Dir::Read) {
    if (CDFstatus s = RNumDims<G>(ctx, &numDims); s != CDF_OK) return s;
    if (!CountFits(numDims, MAX_NUM_DIMS)) return G::kCorrupted;
  }
  if (CDFstatus s = MoveWords(ctx, offset + varys, numDims, 4, dir, vdr->dimVarys); s != CDF_OK) return s;
  if (!withPad || !(vdr->flags & VDR_FLAG_PAD_VALUE)) return CDF_OK;
  return MoveValue<G>(ctx, offset, varys + 4 * numDims, vdr->recordSize, vdr->dataType, vdr->numElems, dir, pad, dir == Dir::Read ? G::kCorrupted : CDF_WRITE_ERROR);
}

template <class G>
CDFstatus WholeVxr(const RecordContext &ctx, std::int64_t offset, Dir dir, typename G::VXR *vxr) {
  using P = Positions<G>;
  const CDFstatus bad = dir == Dir::Read ? G::kCorrupted : CDF_WRITE_ERROR;
  auto countsFit = [&] {
    return CountFits(vxr->numEntries, MAX_VXR_ENTRIES) && vxr->numUsedEntries >= 0 &&
           vxr->numUsedEntries <= vxr->numEntries &&
           vxr->recordSize >= P::kVxrArrays + std::int64_t{vxr->numEntries} * P::kVxrSlotBytes;
  };
  if (dir == Dir::Write && !countsFit()) return bad;
  if (CDFstatus s = MoveFixed<G>(ctx, Kind::VXR, offset, dir, vxr); s != CDF_OK) return s;
  if (dir == Dir::Read && !countsFit()) return bad;
  const std::int64_t n = vxr->numEntries;
  if (CDFstatus s = MoveWords(ctx, offset + P::kVxrArrays, n, 4, dir, vxr->firstRecs); s != CDF_OK) return s;
  if (CDFstatus s = MoveWords(ctx, offset + P::kVxrArrays + 4 * n, n, 4, dir, vxr->lastRecs); s != CDF_OK) return s;
  return MoveWords(ctx, offset + P::kVxrArrays + 8 * n, n, G::kOffsetWidth, dir, vxr->offsets);
}

// CPR and SPR share a layout; `Image` is either.
template <class G, class Image>
CDFstatus WholeParms(const RecordContext &ctx, Kind kind, std::int64_t offset, Dir dir, Image *image) {
  if (dir == Dir::Write && image->numParms > MAX_COMPRESSION_PARMS) return TOO_MANY_PARMS;
  if (CDFstatus s = MoveFixed<G>(ctx, kind, offset, dir, image); s != CDF_OK) return s;
  if (image->numParms > MAX_COMPRESSION_PARMS) return TOO_MANY_PARMS;
  if (image->numParms <= 0) return CDF_OK;
  return MoveWords(ctx, offset + Positions<G>::kParms, image->numParms, 4, dir, image->parms);
}

template <class G>
CDFstatus MoveWhole(const RecordContext &ctx, Kind kind, std::int64_t offset, bool zVar, Dir dir,
                    const SelArg &arg) {
  using P = Positions<G>;
  void *image = arg.ptr;
  switch (kind) {
    case Kind::CDR: {
      if (CDFstatus s = MoveFixed<G>(ctx, kind, offset, dir, image); s != CDF_OK) return s;
      if (!arg.second) return CDF_OK;
      return MoveText(ctx, offset + P::kCdrText, COPYRIGHT_LENGTH, dir, static_cast<char *>(arg.second));
    }
    case Kind::GDR: return WholeGdr<G>(ctx, offset, dir, static_cast<typename G::GDR *>(image));
    case Kind::ADR: {
      auto *adr = static_cast<typename G::ADR *>(image);
      if (CDFstatus s = MoveFixed<G>(ctx, kind, offset, dir, adr); s != CDF_OK) return s;
      return MoveText(ctx, offset + P::kAdrName, G::kNameLength, dir, adr->name);
    }
    case Kind::AEDR: {
      auto *aedr = static_cast<typename G::AEDR *>(image);
      if (dir == Dir::Write && arg.second) {
        const std::int64_t bytes = ElementBytes(aedr->dataType) * aedr->numElems;
        if (bytes <= 0 || P::kAedrValue + bytes > aedr->recordSize) return CDF_WRITE_ERROR;
      }
      if (CDFstatus s = MoveFixed<G>(ctx, kind, offset, dir, aedr); s != CDF_OK) return s;
      if (!arg.second) return CDF_OK;
      return MoveValue<G>(ctx, offset, P::kAedrValue, aedr->recordSize, aedr->dataType, aedr->numElems, dir,
                          arg.second, dir == Dir::Read ? G::kCorrupted : CDF_WRITE_ERROR);
    }
    case Kind::VDR: return WholeVdr<G>(ctx, offset, zVar, dir, static_cast<typename G::VDR *>(image), arg.second);
    case Kind::VXR: return WholeVxr<G>(ctx, offset, dir, static_cast<typename G::VXR *>(image));
    case Kind::CPR: return WholeParms<G>(ctx, kind, offset, dir, static_cast<typename G::CPR *>(image));
    case Kind::SPR: return WholeParms<G>(ctx, kind, offset, dir, static_cast<typename G::SPR *>(image));
    case Kind::VVR:
    case Kind::UIR:
    case Kind::CCR:
    case Kind::CVVR: return MoveFixed<G>(ctx, kind, offset, dir, image);
  }
  return CDF_INTERNAL_ERROR;
}

// ---------------------------------------------------------------- single selectors

template <class G>
CDFstatus MoveOne(const RecordContext &ctx, Kind kind, std::int64_t offset, bool zVar, Dir dir,
                  const SelArg &arg) {
  using P = Positions<G>;
  const long sel = arg.selector;
  if (sel == SEL_WHOLE_RECORD) return MoveWhole<G>(ctx, kind, offset, zVar, dir, arg);
  const std::int32_t shift = ShiftFor<G>(ctx, kind, dir);
  if (kind == Kind::VDR && !zVar && (sel == SEL_VDR_ZNUM_DIMS || sel == SEL_VDR_ZDIM_SIZES))
    return CDF_INTERNAL_ERROR;
  if (const FieldSpec *f = FindField(LayoutOf<G>(kind), sel))
    return MoveWord(ctx, offset + f->offset + (f->shifted ? shift : 0), f->width, dir, arg.ptr);
  const CDFstatus tooMany = dir == Dir::Read ? G::kCorrupted : CDF_WRITE_ERROR;
  switch (kind) {
    case Kind::CDR:
      if (sel == SEL_CDR_COPYRIGHT)
        return MoveText(ctx, offset + P::kCdrText, COPYRIGHT_LENGTH, dir, static_cast<char *>(arg.ptr));
      break;
    case Kind::GDR:
      if (sel == SEL_GDR_RDIM_SIZES) {
        std::int64_t n = 0;
        if (CDFstatus s = ReadNumber<G>(ctx, Kind::GDR, offset, false, SEL_GDR_RNUM_DIMS, &n); s != CDF_OK) return s;
        if (!CountFits(n, MAX_NUM_DIMS)) return tooMany;
        return MoveWords(ctx, offset + P::kGdrDimSizes, n, 4, dir, arg.ptr);
      }
      break;
    case Kind::ADR:
      if (sel == SEL_ADR_NAME)
        return MoveText(ctx, offset + P::kAdrName, G::kNameLength, dir, static_cast<char *>(arg.ptr));
      break;
    case Kind::AEDR:
      if (sel == SEL_AEDR_VALUE) {
        std::int64_t type = 0, numElems = 0, recordSize = 0;
        if (CDFstatus s = ReadNumber<G>(ctx, kind, offset, false, SEL_AEDR_DATA_TYPE, &type); s != CDF_OK) return s;
        if (CDFstatus s = ReadNumber<G>(ctx, kind, offset, false, SEL_AEDR_NUM_ELEMS, &numElems); s != CDF_OK)
          return s;
        if (CDFstatus s = ReadNumber<G>(ctx, kind, offset, false, SEL_AEDR_RECORD_SIZE, &recordSize); s != CDF_OK)
          return s;
        return MoveValue<G>(ctx, offset, P::kAedrValue, recordSize, type, numElems, dir, arg.ptr, G::kCorrupted);
      }
      break;
    case Kind::VDR: {
      const std::int64_t base = P::kVdrDimsBase + shift;
      if (sel == SEL_VDR_NAME)
        return MoveText(ctx, offset + P::kVdrName + shift, G::kNameLength, dir, static_cast<char *>(arg.ptr));
      if (sel == SEL_VDR_ZNUM_DIMS) return MoveWord(ctx, offset + base, 4, dir, arg.ptr);
      if (sel != SEL_VDR_ZDIM_SIZES && sel != SEL_VDR_DIM_VARYS && sel != SEL_VDR_PAD_VALUE) break;
      std::int64_t type = 0, numElems = 0, recordSize = 0, n = 0;
      if (sel == SEL_VDR_PAD_VALUE) {
        if (CDFstatus s = ReadNumber<G>(ctx, kind, offset, zVar, SEL_VDR_DATA_TYPE, &type); s != CDF_OK) return s;
        if (CDFstatus s = ReadNumber<G>(ctx, kind, offset, zVar, SEL_VDR_NUM_ELEMS, &numElems); s != CDF_OK)
          return s;
      }
      if (CDFstatus s = VdrNumDims<G>(ctx, offset, zVar, &n); s != CDF_OK) return s;
      if (!CountFits(n, MAX_NUM_DIMS)) return sel == SEL_VDR_PAD_VALUE ? G::kCorrupted : tooMany;
      const std::int64_t sizes = base + 4, varys = zVar ? base + 4 + 4 * n : base;
      if (sel == SEL_VDR_ZDIM_SIZES) return MoveWords(ctx, offset + sizes, n, 4, dir, arg.ptr);
      if (sel == SEL_VDR_DIM_VARYS) return MoveWords(ctx, offset + varys, n, 4, dir, arg.ptr);
      if (CDFstatus s = ReadNumber<G>(ctx, kind, offset, zVar, SEL_VDR_RECORD_SIZE, &recordSize); s != CDF_OK)
        return s;
      // The record size of a pre-2.5 VDR counts its 128 extra bytes, like the positions.
      return MoveValue<G>(ctx, offset, varys + 4 * n, recordSize, type, numElems, dir, arg.ptr, G::kCorrupted);
    }
    case Kind::VXR:
      if (sel == SEL_VXR_FIRST_RECS || sel == SEL_VXR_LAST_RECS || sel == SEL_VXR_OFFSETS) {
        std::int64_t n = 0;
        if (CDFstatus s = ReadNumber<G>(ctx, kind, offset, false, SEL_VXR_NUM_ENTRIES, &n); s != CDF_OK) return s;
        if (!CountFits(n, MAX_VXR_ENTRIES)) return tooMany;
        if (sel == SEL_VXR_FIRST_RECS) return MoveWords(ctx, offset + P::kVxrArrays, n, 4, dir, arg.ptr);
        if (sel == SEL_VXR_LAST_RECS) return MoveWords(ctx, offset + P::kVxrArrays + 4 * n, n, 4, dir, arg.ptr);
        return MoveWords(ctx, offset + P::kVxrArrays + 8 * n, n, G::kOffsetWidth, dir, arg.ptr);
      }
      break;
    case Kind::CPR:
    case Kind::SPR:
      // Parameter k is a single word; those past the count reach what follows the record.
      if (sel >= SEL_CPR_PARM_1 && sel <= SEL_CPR_PARM_5)
        return MoveWord(ctx, offset + P::kParms + 4 * (sel - SEL_CPR_PARM_1), 4, dir, arg.ptr);
      break;
    default: break;
  }
  return CDF_INTERNAL_ERROR;
}

// ---------------------------------------------------------------- read-only answers

// Answers one selector from a cached image (and, for an entry, its value).
template <class G, class Image>
CDFstatus AnswerOne(Kind kind, const Image &image, const unsigned char *value, std::int64_t valueBytes,
                    const SelArg &arg) {
  const long sel = arg.selector;
  if (sel == SEL_WHOLE_RECORD) {
    std::memcpy(arg.ptr, &image, sizeof image);
    if (value && arg.second) std::memcpy(arg.second, value, static_cast<std::size_t>(valueBytes));
    return CDF_OK;
  }
  if (const FieldSpec *f = FindField(LayoutOf<G>(kind), sel)) {
    std::memcpy(arg.ptr, reinterpret_cast<const unsigned char *>(&image) + f->imageOffset, f->width);
    return CDF_OK;
  }
  if constexpr (std::is_same_v<Image, typename G::GDR>) {
    if (sel == SEL_GDR_RDIM_SIZES) {
      std::memcpy(arg.ptr, image.rDimSizes, sizeof(std::int32_t) * static_cast<std::size_t>(image.rNumDims));
      return CDF_OK;
    }
  } else if constexpr (std::is_same_v<Image, typename G::ADR>) {
    if (sel == SEL_ADR_NAME) {
      std::memcpy(arg.ptr, image.name, sizeof image.name);
      return CDF_OK;
    }
  } else if constexpr (std::is_same_v<Image, typename G::AEDR>) {
    if (sel == SEL_AEDR_VALUE) {
      std::memcpy(arg.ptr, value, static_cast<std::size_t>(valueBytes));
      return CDF_OK;
    }
  }
  return CDF_INTERNAL_ERROR;
}

template <class G, class Image>
CDFstatus AnswerList(Kind kind, const Image &image, const unsigned char *value, std::int64_t valueBytes,
                     const SelArg *args, std::size_t count) {
  for (std::size_t i = 0; i < count && args[i].selector != SEL_END; ++i)
    if (CDFstatus s = AnswerOne<G>(kind, image, value, valueBytes, args[i]); s != CDF_OK) return s;
  return CDF_OK;
}

template <class G>
CDFstatus FromCache(const RecordContext &ctx, Kind kind, std::int64_t offset, const SelArg *args,
                    std::size_t count) {
  MetadataCache *cache = ctx.ops->cache ? ctx.ops->cache(ctx.file) : nullptr;
  if (!cache) return CDF_INTERNAL_ERROR;
  if (kind == Kind::GDR) {
    if (!GdrCopyOf<G>(*cache))
      if (CDFstatus s = LoadMetadataCache<G>(ctx, offset); s != CDF_OK) return s;
    const typename G::GDR &gdr = *GdrCopyOf<G>(*cache);
    return AnswerList<G>(kind, gdr, nullptr, 0, args, count);
  }
  const auto *copies = AdrCopiesOf<G>(*cache);
  if (cache->curAttrIndex < 0 || !copies || static_cast<std::size_t>(cache->curAttrIndex) >= copies->attrs.size())
    return NO_ATTR_SELECTED;
  const auto &attr = copies->attrs[static_cast<std::size_t>(cache->curAttrIndex)];
  if (kind == Kind::ADR) return AnswerList<G>(kind, attr.adr, nullptr, 0, args, count);
  if (cache->curEntryIndex < 0) return NO_ENTRY_SELECTED;
  const auto &list = cache->curEntryIsZ ? attr.zEntries : attr.grEntries;
  const auto found = list.find(cache->curEntryIndex);
  if (found == list.end()) return NO_SUCH_ENTRY;
  const auto &entry = *found->second;
  return AnswerList<G>(kind, entry.aedr, entry.value.get(), entry.valueBytes, args, count);
}

// Whether a read of these selectors takes an entry's value size from the AEDR: its
// data type, its element count, its value, or the whole record with its value. A whole
// image without the value is the record as stored, for readers that judge it themselves
// (validation reports each field; the read-only cache checks the size before it loads).
bool SizesEntryValue(const SelArg *args, std::size_t count) {
  for (std::size_t i = 0; i < count && args[i].selector != SEL_END; ++i) {
    const long sel = args[i].selector;
    if ((sel == SEL_WHOLE_RECORD && args[i].second != nullptr) || sel == SEL_AEDR_DATA_TYPE ||
        sel == SEL_AEDR_NUM_ELEMS || sel == SEL_AEDR_VALUE)
      return true;
  }
  return false;
}

// An AEDR read from the file is corrupted when its value (element count x element size)
// does not lie inside the record, whatever the validation: every reader of an entry's
// type, count or value gets the same answer, and nothing is sized from such a count.
template <class G>
CDFstatus CheckEntryValueSize(const RecordContext &ctx, std::int64_t offset) {
  typename G::AEDR aedr{};
  if (CDFstatus s = MoveFixed<G>(ctx, Kind::AEDR, offset, Dir::Read, &aedr); s != CDF_OK) return s;
  const std::int64_t bytes = ElementBytes(aedr.dataType) * aedr.numElems;
  if (bytes < 0 || Positions<G>::kAedrValue + bytes > aedr.recordSize) return G::kCorrupted;
  return CDF_OK;
}

// ---------------------------------------------------------------- several words at once

// The most pairs one transfer serves (a record's fixed part has fewer words).
constexpr std::size_t kMaxTogether = 24;

// Reads a list of two or more fixed-part words of one record in one transfer: the bytes
// from the first selected field to the end of the last. Taken only where the answer is
// that of the pair-by-pair reads: every pair is a fixed-part word of the right shape,
// and the bytes lie inside the file's length and inside one page of its cache, so the
// one transfer fails only where the first pair's read would have failed, and then no
// pair has taken effect either way. *taken false: nothing was read and the caller
// moves the pairs one by one.
template <class G>
CDFstatus ReadWordsTogether(const RecordContext &ctx, Kind kind, std::int64_t offset, const SelArg *args,
                            std::size_t count, bool *taken) {
  *taken = false;
  if (ctx.pageBytes <= 0 || !ctx.ops->length || count < 2 || count > kMaxTogether) return CDF_OK;
  const Layout layout = LayoutOf<G>(kind);
  const std::int32_t shift = ShiftFor<G>(ctx, kind, Dir::Read);
  struct Word {
    std::int64_t at;
    const FieldSpec *field;
    void *ptr;
  };
  Word words[kMaxTogether];
  std::size_t n = 0;
  std::int64_t first = INT64_MAX, end = 0;
  for (std::size_t i = 0; i < count && args[i].selector != SEL_END; ++i) {
    const SelArg &arg = args[i];
    if (arg.selector == SEL_WHOLE_RECORD || arg.ptr == nullptr) return CDF_OK;
    if (arg.shape != Shape::Unchecked && arg.shape != ShapeOf<G>(kind, arg.selector)) return CDF_OK;
    if (kind == Kind::VDR && (arg.selector == SEL_VDR_ZNUM_DIMS || arg.selector == SEL_VDR_ZDIM_SIZES)) return CDF_OK;
    const FieldSpec *f = FindField(layout, arg.selector);
    if (!f) return CDF_OK;
    const std::int64_t at = offset + f->offset + (f->shifted ? shift : 0);
    words[n++] = Word{at, f, arg.ptr};
    first = std::min(first, at);
    end = std::max(end, at + f->width);
  }
  if (n < 2 || end - first > kMaxFixedBytes) return CDF_OK;
  const std::int64_t length = ctx.ops->length(ctx.file);
  if (length < 0 || end > length || first / ctx.pageBytes != (end - 1) / ctx.pageBytes) return CDF_OK;
  *taken = true;
  unsigned char bytes[kMaxFixedBytes];
  if (CDFstatus s = ReadAt(ctx, first, bytes, end - first); s != CDF_OK) return s;
  for (std::size_t i = 0; i < n; ++i)
    StoreHost(words[i].ptr, words[i].field->width, LoadBE(bytes + (words[i].at - first), words[i].field->width));
  return CDF_OK;
}

}  // namespace

// ---------------------------------------------------------------- the engine

template <class G>
CDFstatus Move(const RecordContext &ctx, Kind kind, std::int64_t offset, bool zVar, Dir dir, const SelArg *args,
               std::size_t count) {
  if (dir == Dir::Read && ctx.confirmReadOnly &&
      (kind == Kind::GDR || kind == Kind::ADR || kind == Kind::AEDR)) {
    long mode = READONLY_MODE_OFF;
    if (CDFstatus s = ctx.confirmReadOnly(ctx.file, &mode); s != CDF_OK) return s;
    if (mode == READONLY_MODE_ON) return FromCache<G>(ctx, kind, offset, args, count);
  }
  if (offset < 0 || offset > kMaxRecordOffset) return dir == Dir::Read ? G::kCorrupted : CDF_WRITE_ERROR;
  if (kind == Kind::AEDR && dir == Dir::Read && SizesEntryValue(args, count))
    if (CDFstatus s = CheckEntryValueSize<G>(ctx, offset); s != CDF_OK) return s;
  if (dir == Dir::Read) {
    bool taken = false;
    const CDFstatus s = ReadWordsTogether<G>(ctx, kind, offset, args, count, &taken);
    if (taken) return s;
  }
  CDFstatus merged = CDF_OK;
  for (std::size_t i = 0; i < count && args[i].selector != SEL_END; ++i) {
    const SelArg &arg = args[i];
    if (arg.shape != Shape::Unchecked && arg.shape != ShapeOf<G>(kind, arg.selector)) return CDF_INTERNAL_ERROR;
    if (!sX(MoveOne<G>(ctx, kind, offset, zVar, dir, arg), &merged)) return merged;
  }
  return merged;
}

template CDFstatus Move<Gen64>(const RecordContext &, Kind, std::int64_t, bool, Dir, const SelArg *, std::size_t);
template CDFstatus Move<Gen32>(const RecordContext &, Kind, std::int64_t, bool, Dir, const SelArg *, std::size_t);

}  // namespace cdf::rec
