// Loading and releasing the read-only copies of both generations.
//
// A load builds its copies aside and attaches them only when every record has been
// read, so a load that stops part way leaves no partial cache to answer from. Every
// count that sizes the walk is bounded by what the file can hold before anything is
// allocated, and the attribute walk refuses a chain that ends before its count.
#include "engine/records/metadata_cache.h"

#include <memory>
#include <new>
#include <type_traits>

#include "core/strings.h"
#include "engine/records/record_engine.h"

namespace cdf {

void ReleaseMetadataCopies(MetadataCache *cache) {
  if (!cache) return;
  delete cache->gdrCopy32;
  delete cache->gdrCopy64;
  delete cache->adrCopies32;
  delete cache->adrCopies64;
  cache->gdrCopy32 = nullptr;
  cache->gdrCopy64 = nullptr;
  cache->adrCopies32 = nullptr;
  cache->adrCopies64 = nullptr;
  cache->curAttrIndex = -1;
  cache->curEntryIndex = -1;
  cache->curEntryIsZ = 0;
}

namespace rec {
namespace {

template <class G>
using GdrCopyType = std::remove_pointer_t<std::remove_reference_t<decltype(GdrCopyOf<G>(std::declval<MetadataCache &>()))>>;
template <class G>
using AdrCopiesType =
    std::remove_pointer_t<std::remove_reference_t<decltype(AdrCopiesOf<G>(std::declval<MetadataCache &>()))>>;

// The bytes the file can hold records in: its logical length, else the GDR's end.
template <class G>
std::int64_t FileBytes(const RecordContext &ctx, const typename G::GDR &gdr) {
  const std::int64_t length = ctx.ops->length ? ctx.ops->length(ctx.file) : -1;
  return length >= 0 ? length : gdr.eof;
}

// Fills one entry list from the chain at `head`, reading at most `count` AEDRs.
template <class G, class List>
CDFstatus LoadEntries(const RecordContext &ctx, List &list, std::int64_t head, std::int32_t count,
                      std::int32_t maxEntry, std::int64_t fileBytes) {
  using P = Positions<G>;
  using Entry = typename List::mapped_type::element_type;
  if (maxEntry < 0 || head == 0 || count <= 0) return CDF_OK;
  if (count > fileBytes / P::kAedrValue) return G::kCorrupted;
  std::int64_t at = head;
  for (std::int32_t i = 0; i < count && at != 0; ++i) {
    const std::int64_t here = at;
    std::unique_ptr<Entry> entry(new (std::nothrow) Entry{});
    if (!entry) return BAD_MALLOC;
    if (CDFstatus s = Typed<G, Kind::AEDR>(ctx, here, false, Dir::Read, whole(&entry->aedr)); s != CDF_OK) return s;
    at = entry->aedr.nextAedr;
    entry->aedr.nextAedr = 0;
    // The record must lie inside the file before its value is sized from it.
    if (entry->aedr.recordSize > fileBytes - here) return G::kCorrupted;
    const std::int64_t bytes = ElementBytes(entry->aedr.dataType) * entry->aedr.numElems;
    if (bytes <= 0 || P::kAedrValue + bytes > entry->aedr.recordSize) return G::kCorrupted;
    if (entry->aedr.num < 0 || entry->aedr.num > maxEntry) return G::kCorrupted;
    entry->value.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]);
    if (!entry->value) return BAD_MALLOC;
    entry->valueBytes = bytes;
    if (!ctx.ops->seek(ctx.file, here + P::kAedrValue) || !ctx.ops->read(ctx.file, entry->value.get(), bytes))
      return CDF_READ_ERROR;
    if (entry->aedr.dataType == CDF_CHAR || entry->aedr.dataType == CDF_UCHAR)
      FillNulsToString(entry->value.get(), static_cast<std::size_t>(bytes), static_cast<std::size_t>(bytes));
    list.insert_or_assign(entry->aedr.num, std::move(entry));  // a later entry of one number wins
  }
  return CDF_OK;
}

template <class G>
CDFstatus LoadCopies(const RecordContext &fileCtx, MetadataCache &cache, std::int64_t gdrOffset) {
  using P = Positions<G>;
  std::unique_ptr<GdrCopyType<G>> gdr(new (std::nothrow) GdrCopyType<G>{});
  if (!gdr) return CDF_READ_ERROR;
  typename G::GDR &image = *gdr;
  if (CDFstatus s = Typed<G, Kind::GDR>(fileCtx, gdrOffset, false, Dir::Read, whole(&image)); s != CDF_OK)
    return s;
  if (static_cast<std::uint32_t>(image.rNumDims) > static_cast<std::uint32_t>(MAX_NUM_DIMS)) return G::kCorrupted;
  std::unique_ptr<AdrCopiesType<G>> copies;
  if (image.numAttrs > 0) {
    const std::int64_t fileBytes = FileBytes<G>(fileCtx, image);
    constexpr std::int64_t kAdrBytes = P::kAdrName + G::kNameLength;
    if (image.numAttrs > fileBytes / kAdrBytes) return G::kCorrupted;
    copies.reset(new (std::nothrow) AdrCopiesType<G>{});
    if (!copies) return BAD_MALLOC;
    copies->attrs.resize(static_cast<std::size_t>(image.numAttrs));
    std::int64_t at = image.adrHead;
    for (auto &attr : copies->attrs) {
      if (at == 0) return G::kCorrupted;  // the chain ends before the GDR's count
      if (CDFstatus s = Typed<G, Kind::ADR>(fileCtx, at, false, Dir::Read, whole(&attr.adr)); s != CDF_OK)
        return s;
      at = attr.adr.nextAdr;
      attr.adr.nextAdr = 0;
      if (CDFstatus s = LoadEntries<G>(fileCtx, attr.grEntries, attr.adr.grEdrHead, attr.adr.numGrEntries,
                                       attr.adr.maxGrEntry, fileBytes);
          s != CDF_OK)
        return s;
      if (CDFstatus s = LoadEntries<G>(fileCtx, attr.zEntries, attr.adr.zEdrHead, attr.adr.numZEntries,
                                       attr.adr.maxZEntry, fileBytes);
          s != CDF_OK)
        return s;
    }
  }
  delete GdrCopyOf<G>(cache);
  delete AdrCopiesOf<G>(cache);
  GdrCopyOf<G>(cache) = gdr.release();
  AdrCopiesOf<G>(cache) = copies.release();
  cache.release = &ReleaseMetadataCopies;
  return CDF_OK;
}

}  // namespace

template <class G>
CDFstatus LoadMetadataCache(const RecordContext &ctx, std::int64_t gdrOffset) {
  MetadataCache *cache = ctx.ops->cache ? ctx.ops->cache(ctx.file) : nullptr;
  if (!cache) return CDF_INTERNAL_ERROR;
  RecordContext fileCtx = ctx;
  fileCtx.confirmReadOnly = nullptr;  // the load reads the file itself
  try {
    return LoadCopies<G>(fileCtx, *cache, gdrOffset);
  } catch (const std::bad_alloc &) {
    return BAD_MALLOC;
  }
}

template CDFstatus LoadMetadataCache<Gen64>(const RecordContext &, std::int64_t);
template CDFstatus LoadMetadataCache<Gen32>(const RecordContext &, std::int64_t);

}  // namespace rec
}  // namespace cdf
