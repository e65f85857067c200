// The record engine: moves the fields of one internal record, named by a list of
// selectors, between a file and the caller's storage, for either generation. The
// readers and writers by record kind (ReadVDR64, ReadVDR, ...) are thin entry points
// into Move<G>(); C++ callers can use the typed selector lists below, whose
// pointer widths are checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "cdf.h"
#include "engine/records/generation.h"
#include "engine/records/metadata_cache.h"

namespace cdf::rec {

// Beyond this no record can start: offsets come from the file, and a field's position
// (the record's offset plus the field's) must not overflow.
constexpr std::int64_t kMaxRecordOffset = INT64_MAX / 2;

// How the engine reaches a file: the operations of one paged-file family (or a
// test double). Transfers are all or nothing.
struct FileOps {
  bool (*seek)(void *file, std::int64_t offset);                       // absolute position
  bool (*read)(void *file, void *buffer, std::int64_t bytes);          // at the position
  bool (*write)(void *file, const void *buffer, std::int64_t bytes);   // at the position
  std::int64_t (*length)(void *file);                                  // logical length, -1 unknown
  MetadataCache *(*cache)(void *file);                                 // its read-only copies, or null
};

// Everything a reader or writer needs beyond the record's offset.
struct RecordContext {
  const FileOps *ops = nullptr;
  void *file = nullptr;
  std::int32_t encoding = 6;       // the file's data encoding (values are written into it)
  std::int32_t negZeroToPositive = 0;
  bool oldVdrLayout = false;       // legacy file before 2.5: VDR reads honour the 128-byte shift
  // Bytes of one page of the file's cache, whose reads fail only page by page (a page
  // that was read once stays readable); 0: unknown, every pair is read by itself.
  std::int64_t pageBytes = 0;
  // The read-only confirm of the current CDF; null: the mode is off.
  CDFstatus (*confirmReadOnly)(void *file, long *mode) = nullptr;
};

enum class Dir : std::uint8_t { Read, Write };

// One selector with its pointers: `second` is the text, pad or value pointer of a
// whole CDR, VDR or AEDR; `shape` is what a typed list promised (Unchecked otherwise).
struct SelArg {
  std::int32_t selector;
  void *ptr;
  void *second;
  Shape shape;
};

// Moves the selected fields of the record of `kind` at `offset`; the first failure
// ends the list (earlier pairs have taken effect). `zVar` marks a zVDR. A read of two
// or more fixed-part words is one transfer where that gives the same answer (see
// ReadWordsTogether in record_engine.cpp).
template <class G>
CDFstatus Move(const RecordContext &ctx, Kind kind, std::int64_t offset, bool zVar, Dir dir,
               const SelArg *args, std::size_t count);

// Whether whole records of this kind take a second pointer.
constexpr bool HasSecondPointer(Kind kind) {
  return kind == Kind::CDR || kind == Kind::VDR || kind == Kind::AEDR;
}

// Writes `numElems` values of `dataType`, given in the host's encoding, at the file's
// current position in the file's encoding (WriteBuffer64 / WriteBuffer).
CDFstatus WriteValues(const RecordContext &ctx, std::int32_t dataType, std::int64_t numElems,
                      const void *values);

// The element size of a data type, 0 for an unknown type.
std::int64_t ElementBytes(std::int32_t dataType);

// Reads the read-only copies of G from the GDR at `gdrOffset` and attaches them to
// the file's cache; a load that fails part way attaches nothing.
template <class G>
CDFstatus LoadMetadataCache(const RecordContext &ctx, std::int64_t gdrOffset);

// The copies of generation G inside a file's cache.
template <class G>
auto *&GdrCopyOf(MetadataCache &cache) {
  if constexpr (G::kBits == 64) return cache.gdrCopy64;
  else return cache.gdrCopy32;
}
template <class G>
auto *&AdrCopiesOf(MetadataCache &cache) {
  if constexpr (G::kBits == 64) return cache.adrCopies64;
  else return cache.adrCopies32;
}

// ---------------------------------------------------------------- typed selector lists

// One pair of a typed list: the selector as a template argument, so that the
// pointer's type is checked against the layout when the list is built.
template <long Sel, class T>
struct At {
  T *ptr;
  void *second = nullptr;
};

// A field pair: at<SEL_VDR_MAX_REC>(&maxRec).
template <long Sel, class T>
constexpr At<Sel, T> at(T *ptr) {
  return At<Sel, T>{ptr, nullptr};
}

// A whole record with its second pointer (notice text, pad or entry value, or null).
template <class Image>
constexpr At<SEL_WHOLE_RECORD, Image> whole(Image *image, void *second = nullptr) {
  return At<SEL_WHOLE_RECORD, Image>{image, second};
}

// The image type of a kind in generation G.
template <class G, Kind K>
struct ImageOf;
template <class G> struct ImageOf<G, Kind::CDR> { using type = typename G::CDR; };
template <class G> struct ImageOf<G, Kind::GDR> { using type = typename G::GDR; };
template <class G> struct ImageOf<G, Kind::ADR> { using type = typename G::ADR; };
template <class G> struct ImageOf<G, Kind::AEDR> { using type = typename G::AEDR; };
template <class G> struct ImageOf<G, Kind::VDR> { using type = typename G::VDR; };
template <class G> struct ImageOf<G, Kind::VXR> { using type = typename G::VXR; };
template <class G> struct ImageOf<G, Kind::VVR> { using type = typename G::VVR; };
template <class G> struct ImageOf<G, Kind::UIR> { using type = typename G::UIR; };
template <class G> struct ImageOf<G, Kind::CCR> { using type = typename G::CCR; };
template <class G> struct ImageOf<G, Kind::CPR> { using type = typename G::CPR; };
template <class G> struct ImageOf<G, Kind::SPR> { using type = typename G::SPR; };
template <class G> struct ImageOf<G, Kind::CVVR> { using type = typename G::CVVR; };

// Whether pointee type T fits what selector Sel of kind K expects in generation G.
template <class G, Kind K, long Sel, class T>
constexpr bool Fits() {
  constexpr Shape shape = ShapeOf<G>(K, Sel);
  using U = std::remove_cv_t<T>;
  if constexpr (shape == Shape::Word4 || shape == Shape::Words4) return std::is_same_v<U, std::int32_t>;
  else if constexpr (shape == Shape::Word8 || shape == Shape::Words8) return std::is_same_v<U, std::int64_t>;
  else if constexpr (shape == Shape::Text) return std::is_same_v<U, char>;
  else if constexpr (shape == Shape::Value) return true;
  else if constexpr (shape == Shape::Whole) return std::is_same_v<U, typename ImageOf<G, K>::type>;
  else return false;
}

// Runs a typed list: Typed<Gen64, Kind::VDR>(ctx, offset, zVar, Dir::Read, at<...>(&x), ...).
template <class G, Kind K, long... Sels, class... Ts>
CDFstatus Typed(const RecordContext &ctx, std::int64_t offset, bool zVar, Dir dir, At<Sels, Ts>... pairs) {
  static_assert((Fits<G, K, Sels, Ts>() && ...),
                "a selector's pointer does not match the field's width in this generation");
  const SelArg args[] = {SelArg{static_cast<std::int32_t>(Sels), const_cast<void *>(static_cast<const void *>(pairs.ptr)),
                                pairs.second, ShapeOf<G>(K, Sels)}...,
                         SelArg{static_cast<std::int32_t>(SEL_END), nullptr, nullptr, Shape::Unchecked}};
  return Move<G>(ctx, K, offset, zVar, dir, args, sizeof...(Sels));
}

}  // namespace cdf::rec
