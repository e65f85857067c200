// The front of the record engine for the record readers and writers of both
// generations.
#include "engine/records/record_entry.h"

#include <cassert>
#include <new>
#include <vector>

#include "engine/records/big_endian.h"
#include "engine/state/current_state.h"

namespace cdf::rec {
namespace {

// Largest single transfer handed to the paged file (its counts are 32-bit).
constexpr std::int64_t kMaxTransfer = std::int64_t{1} << 30;

PagedFile *AsFile(void *file) { return static_cast<PagedFile *>(file); }

// An offset is absolute, counted from the start of the file (whence 0), and a zero result from the
// paged file means success.
template <class G>
bool Seek(void *file, std::int64_t offset) {
  if constexpr (G::kBits == 64) return V_seek64(AsFile(file), offset, 0) == 0;
  else return V_seek(AsFile(file), offset, 0) == 0;
}

// Reads at the current position in pieces of at most kMaxTransfer, so a request of 2.5 GiB becomes
// two pieces of 1 GiB and one of 0.5 GiB. After a failure on a later piece, the buffer already
// holds the earlier ones.
template <class G>
bool Read(void *file, void *buffer, std::int64_t bytes) {
  if (bytes <= 0) return false;  // as the paged file refuses an empty transfer
  auto *at = static_cast<unsigned char *>(buffer);
  for (std::int64_t done = 0; done < bytes;) {
    const std::int64_t piece = bytes - done < kMaxTransfer ? bytes - done : kMaxTransfer;
    std::size_t got;
    if constexpr (G::kBits == 64) got = V_read64(at + done, static_cast<std::size_t>(piece), 1, AsFile(file));
    else got = V_read(at + done, static_cast<std::size_t>(piece), 1, AsFile(file));
    // Each piece is asked for as one element of `piece` bytes, so anything but 1 means the piece
    // did not arrive whole.
    if (got != 1) return false;
    done += piece;
  }
  return true;
}

template <class G>
bool Write(void *file, const void *buffer, std::int64_t bytes) {
  if (bytes <= 0) return false;
  const auto *at = static_cast<const unsigned char *>(buffer);
  for (std::int64_t done = 0; done < bytes;) {
    const std::int64_t piece = bytes - done < kMaxTransfer ? bytes - done : kMaxTransfer;
    std::size_t put;
    if constexpr (G::kBits == 64) put = V_write64(at + done, static_cast<std::size_t>(piece), 1, AsFile(file));
    else put = V_write(at + done, static_cast<std::size_t>(piece), 1, AsFile(file));
    if (put != 1) return false;
    done += piece;
  }
  return true;
}

// A null file or one whose magic does not match gives -1, the "unknown" of FileOps; otherwise the
// generation picks which length field counts.
template <class G>
std::int64_t Length(void *file) {
  const PagedFile *f = AsFile(file);
  if (!f || f->magic != PAGEDFILE_MAGIC) return -1;
  return G::kBits == 64 ? f->length64 : f->length32;
}

// The cache is a member of the paged file, so the pointer lives no longer than the file does.
MetadataCache *CacheOf(void *file) {
  PagedFile *f = AsFile(file);
  return f && f->magic == PAGEDFILE_MAGIC ? &f->metadata : nullptr;
}

template <class G>
constexpr FileOps kFamily = {&Seek<G>, &Read<G>, &Write<G>, &Length<G>, &CacheOf};

}  // namespace

template <class G>
const FileOps &FamilyOf() {
  return kFamily<G>;
}

// The mode is asked of the global `Cur`, not of `file`; the file serves only to check, in builds
// with asserts, that the caller works on the current CDF.
CDFstatus ConfirmReadOnlyMode(void *file, long *mode) {
  const CDFstatus status = CurrentReadOnlyMode(&Cur, mode);
  // The answer is the current CDF's: it is only right for that CDF's work file.
  assert(status != CDF_OK || (Cur.cdf != nullptr && Cur.cdf->workFile == file));
  (void)file;
  return status;
}

// Without a CDF the context keeps its defaults: encoding 6, no negative-zero conversion and no old
// VDR layout.
template <class G>
RecordContext ContextFor(PagedFile *file, const OpenCDF *cdf) {
  RecordContext ctx;
  ctx.ops = &FamilyOf<G>();
  ctx.file = file;
  ctx.confirmReadOnly = &ConfirmReadOnlyMode;
  ctx.pageBytes = kPageBytes;
  if (cdf) {
    ctx.encoding = cdf->encoding;
    ctx.negZeroToPositive = cdf->negZeroToPositive;
    ctx.oldVdrLayout = G::kOldVdrShift != 0 && cdf->shortenPending != 0;
  }
  return ctx;
}

// The list must hold a selector passed as a long, then its pointer, and so on up to SEL_END. All
// pairs are gathered before Move runs, so nothing is moved while the list is still being read.
template <class G>
CDFstatus MoveVaList(const RecordContext &ctx, Kind kind, std::int64_t offset, bool zVar, Dir dir, va_list ap) {
  // A short list lives on the stack; longer ones grow on the heap.
  constexpr std::size_t kInline = 16;
  SelArg inlineArgs[kInline];
  std::vector<SelArg> more;
  std::size_t count = 0;
  try {
    for (;;) {
      // Each selector is one word; its low 32 bits, signed, are the code.
      const auto selector = static_cast<std::int32_t>(va_arg(ap, long));
      // Tested before a pointer is fetched, because the terminator has none after it.
      if (selector == SEL_END) break;
      SelArg arg{selector, va_arg(ap, void *), nullptr, Shape::Unchecked};
      // The second pointer must be taken from the list even when it is null, or the next selector
      // would be read from its place.
      if (selector == SEL_WHOLE_RECORD && HasSecondPointer(kind)) arg.second = va_arg(ap, void *);
      if (count < kInline) inlineArgs[count] = arg;
      else more.push_back(arg);
      // Counted before the test below, so a selector the record lacks still reaches Move as the
      // last pair.
      ++count;
      // Nothing after a selector the record lacks is read: the list ends there.
      if (ShapeOf<G>(kind, selector) == Shape::Missing) break;
    }
    if (count > kInline) {
      // Move needs one contiguous array in the caller's order, since the first failure ends the
      // list. With 20 pairs, `more` holds pairs 16 to 19 and the first 16 go in front of them.
      more.insert(more.begin(), inlineArgs, inlineArgs + kInline);
      return Move<G>(ctx, kind, offset, zVar, dir, more.data(), count);
    }
  } catch (const std::bad_alloc &) {
    return BAD_MALLOC;
  }
  return Move<G>(ctx, kind, offset, zVar, dir, inlineArgs, count);
}

// Moves `count` big-endian words between the file's current position and a host array of 32-bit or
// 64-bit integers, chosen by `width`. Returns 1 for success and 0 for failure, not a CDFstatus.
template <class G>
int MoveWordsHere(PagedFile *file, void *values, int count, int width, Dir dir) {
  // No words is a success here, although Read and Write refuse an empty transfer.
  if (count == 0) return 1;
  // The upper bound keeps the words inside `bytes`, which has room for MAX_VXR_ENTRIES words of 8
  // bytes.
  if (count < 0 || count > MAX_VXR_ENTRIES) return 0;
  unsigned char bytes[MAX_VXR_ENTRIES * 8];
  auto *host = static_cast<unsigned char *>(values);
  if (dir == Dir::Read) {
    // The words land in `bytes` first, so a failed read leaves the caller's array untouched.
    if (!Read<G>(file, bytes, std::int64_t{count} * width)) return 0;
    for (int i = 0; i < count; ++i) {
      const std::int64_t v = LoadBE(bytes + i * width, width);
      if (width == 8) {
        reinterpret_cast<std::int64_t *>(host)[i] = v;
      } else {
        reinterpret_cast<std::int32_t *>(host)[i] = static_cast<std::int32_t>(v);
      }
    }
    return 1;
  }
  for (int i = 0; i < count; ++i)
    StoreBE(bytes + i * width, width,
            width == 8 ? reinterpret_cast<const std::int64_t *>(host)[i] : reinterpret_cast<const std::int32_t *>(host)[i]);
  return Write<G>(file, bytes, std::int64_t{count} * width) ? 1 : 0;
}

template <class G>
CDFstatus MoveHeaderField(PagedFile *file, std::int64_t offset, bool typeField, Dir dir, void *value) {
  RecordContext ctx = ContextFor<G>(file, nullptr);
  const SelArg arg{static_cast<std::int32_t>(typeField ? SEL_VVR_RECORD_TYPE : SEL_VVR_RECORD_SIZE), value, nullptr,
                   Shape::Unchecked};
  // Every record begins with the size and type fields of a VVR.
  return Move<G>(ctx, Kind::VVR, offset, false, dir, &arg, 1);
}

template <class G>
CDFstatus WriteBufferOf(OpenCDF *cdf, PagedFile *file, long dataType, long numElems, void *values) {
  // Refused because the values are converted to the CDF's encoding, and a context without a CDF
  // would fall back to the default one.
  if (!cdf) return CDF_INTERNAL_ERROR;
  return WriteValues(ContextFor<G>(file, cdf), static_cast<std::int32_t>(dataType), numElems, values);
}

template <class G>
void ResetReadOnlyStateOf(OpenCDF *cdf) {
  if (!cdf || !cdf->workFile) return;
  MetadataCache &cache = cdf->workFile->metadata;
  // The GDR copy stands for the whole set: without it, the ADR copies, indexes and offsets are
  // left as they are.
  if (!GdrCopyOf<G>(cache)) return;
  delete GdrCopyOf<G>(cache);
  delete AdrCopiesOf<G>(cache);
  // The accessor returns a reference, so this clears the cache's own pointer, and a second call
  // returns at the check above instead of deleting again.
  GdrCopyOf<G>(cache) = nullptr;
  AdrCopiesOf<G>(cache) = nullptr;
  cache.curAttrIndex = -1;
  cache.curEntryIndex = -1;
  // No -2 offset may outlive the copies it pointed into.
  if constexpr (G::kBits == 64) {
    cdf->curAttrAdr64 = -1;
    cdf->curGrEntryAedr64 = -1;
    cdf->curZEntryAedr64 = -1;
  } else {
    cdf->curAttrAdr32 = -1;
    cdf->curGrEntryAedr32 = -1;
    cdf->curZEntryAedr32 = -1;
  }
}

// The template bodies are in this source file, so other sources can link only to the instances
// listed here; a new template function used elsewhere needs its own line.
#define CDF_INSTANTIATE(G)                                                                                  \
  template const FileOps &FamilyOf<G>();                                                                  \
  template RecordContext ContextFor<G>(PagedFile *, const OpenCDF *);                                     \
  template CDFstatus MoveVaList<G>(const RecordContext &, Kind, std::int64_t, bool, Dir, va_list);        \
  template int MoveWordsHere<G>(PagedFile *, void *, int, int, Dir);                                      \
  template CDFstatus MoveHeaderField<G>(PagedFile *, std::int64_t, bool, Dir, void *);                    \
  template CDFstatus WriteBufferOf<G>(OpenCDF *, PagedFile *, long, long, void *);                        \
  template void ResetReadOnlyStateOf<G>(OpenCDF *);
CDF_INSTANTIATE(Gen64)
CDF_INSTANTIATE(Gen32)
#undef CDF_INSTANTIATE

}  // namespace cdf::rec
