// The paged file. Invariants, checked by PagedFileInvariantsHold in debug builds:
// - every page of the list (mruPage .. lruPage) has its buffer and is in pageIndex
//   under its page number, and pageIndex holds nothing else;
// - numPages counts the list, cleanPages the pages of it that are not dirty;
// - a dirty page holds bytes that lie inside the logical length of the family that
//   wrote them; writing a page out never goes past that length;
// - PagesInUse() is the sum of numPages over all live streams;
// - pages released go to the process's page pool while PagesInUse() + PagesPooled()
//   stays below the page budget (and the pool below kMaxPooledPages), else to the
//   system; a page taken has every byte its taker does not fill zeroed.
// Each offset family (legacy, current) keeps its own logical length, physical length
// and position; the page list is shared.
#include "engine/stream/paged_file.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/testing.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file_internal.h"

namespace cdf {

// The side blocks of a stream read in scattered pieces: each block's start and the
// bytes from there, in ascending order of start (the readers go through a file mostly
// in offset order, so a new block mostly goes at the end). The pages that gave a block
// are those holding one's start.
struct SideBlocks {
  struct Block {
    std::int64_t key;
    std::unique_ptr<unsigned char[]> data;
  };
  std::vector<Block> blocks;
  std::uint64_t stamp = 0;       // the stream's contentStamp the blocks were read under
  std::int64_t diskLength = 0;   // the physical length the blocks were read under

  // The first block starting at or after `key`.
  std::vector<Block>::iterator From(std::int64_t key) {
    return std::lower_bound(blocks.begin(), blocks.end(), key,
                            [](const Block &b, std::int64_t k) { return b.key < k; });
  }
  // The block starting at `key`, or null.
  unsigned char *Find(std::int64_t key) {
    auto it = From(key);
    return it != blocks.end() && it->key == key ? it->data.get() : nullptr;
  }
};

namespace {

// Side block buffers given back, kept for the next stream read in scattered pieces (at
// most kMaxSpareSideBlocks, 4 MiB), so that each validation does not allocate and fault
// in its blocks afresh.
constexpr std::size_t kMaxSpareSideBlocks = 1024;
std::vector<std::unique_ptr<unsigned char[]>> g_spareSideBlocks;

// Empties the blocks, keeping their buffers as spares while there is room.
void RecycleSideBlocks(SideBlocks *side) {
  for (auto &entry : side->blocks) {
    if (g_spareSideBlocks.size() >= kMaxSpareSideBlocks) break;
    try {
      g_spareSideBlocks.push_back(std::move(entry.data));
    } catch (const std::bad_alloc &) {
      break;
    }
  }
  side->blocks.clear();
}

}  // namespace

void SideBlocksDeleter::operator()(SideBlocks *blocks) const {
  RecycleSideBlocks(blocks);
  delete blocks;
}

namespace {

// The side blocks of the last stream whose scattered reads ended, kept for its next
// ones (a validation at open, then a walk of each variable's index at its first read,
// check the same records): its next ScatteredReads takes them back. One stream's blocks
// are kept in the whole process; another stream's end of scattered reads, or the
// stream's release, gives them up. They are trusted only under the stamp and physical
// length they were read under, as while the reads lasted.
const PagedFile *g_parkedOwner = nullptr;
std::unique_ptr<SideBlocks, SideBlocksDeleter> g_parkedBlocks;

void ParkSideBlocks(PagedFile *file) {
  if (!file->sideBlocks) return;
  g_parkedBlocks = std::move(file->sideBlocks);
  g_parkedOwner = file;
}

void TakeParkedSideBlocks(PagedFile *file) {
  if (g_parkedOwner != file) return;
  g_parkedOwner = nullptr;
  if (!file->sideBlocks) file->sideBlocks = std::move(g_parkedBlocks);
  g_parkedBlocks.reset();
}

void DropParkedSideBlocks(const PagedFile *file) {
  if (g_parkedOwner != file) return;
  g_parkedOwner = nullptr;
  g_parkedBlocks.reset();
}

}  // namespace

namespace {

// The three fields of one offset family.
struct Family {
  std::int64_t PagedFile::*length;      // logical length
  std::int64_t PagedFile::*diskLength;  // physical length
  std::int64_t PagedFile::*position;    // current position
};
constexpr Family kLegacy{&PagedFile::length32, &PagedFile::diskLength32, &PagedFile::position32};
constexpr Family kCurrent{&PagedFile::length64, &PagedFile::diskLength64, &PagedFile::position64};

// Template of a scratch file's name; mkstemp replaces the six X.
constexpr const char *kScratchTemplate = "mycdftmp.XXXXXX";
// Fallback names tried when the template cannot be used.
constexpr long kFallbackNames = 99999;
// Fallback names carry a number below this.
constexpr std::uint64_t kFallbackNumbers = 100000000;
// Directory for scratch files when none is named and the current one is not writable.
constexpr const char *kTmpDir = "/tmp/";
// Share of physical memory that all page caches together may take.
constexpr std::int64_t kBudgetMemoryDivisor = 4;
// The budget never falls below this many pages (and is used when memory is unknown).
constexpr std::int64_t kMinBudgetPages = 1024;
// Most whole uncached pages moved between the file and the caller in one transfer;
// each still counts as one page transfer in the statistics.
constexpr std::int64_t kMaxRunPages = 256;
// Most pages the page pool keeps for reuse (128 MiB), whatever the budget allows.
constexpr std::int64_t kMaxPooledPages = 1024;
// Alignment of page buffers: the system's memory pages.
constexpr std::size_t kBufferAlignment = 4096;
// A scattered piece is read with the aligned kSideBlockBytes around it; a piece that
// crosses such a block's end, with the kSideBlockBytes from the kSideAlign boundary
// before it instead (never past its page). So the record a validation checks and the
// aligned window a later walk of the index reads around it come from one block, and
// every piece of up to kSideAlign bytes has a block. At most kMaxSideBlocks are kept
// (4 MiB).
constexpr std::int64_t kSideAlign = 2048;
constexpr std::int64_t kSideBlockBytes = kScatteredBlockBytes;
static_assert(kScatteredBlockBytes % kSideAlign == 0 && kPageBytes % kScatteredBlockBytes == 0);
constexpr std::size_t kMaxSideBlocks = 1024;
// Largest item size and count taken (they are 32-bit quantities).
constexpr std::size_t kMaxItemArg = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// ---- process-wide state ----

std::int32_t g_pid = -1;           // cached process id, -1 until taken
std::uint64_t g_random = 0x9E3779B97F4A7C15ull;  // state of the private generator
std::int64_t g_budgetOverride = 0; // > 0: set by the test seam
std::int64_t g_pagesInUse = 0;     // pages held by all streams
CloseDigest g_closeDigest = nullptr;  // added at the close of a CDF's file (SetCloseDigest)

// Seeds the private generator (splitmix64) that draws fallback scratch names.
void SeedRandom(std::uint32_t seed) { g_random = seed; }

std::uint64_t NextRandom() {
  std::uint64_t z = (g_random += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::int64_t DerivedBudget() {
  static const std::int64_t budget = [] {
    std::int64_t pages = IoPhysicalMemory() / kBudgetMemoryDivisor / kPageBytes;
    return std::max(pages, kMinBudgetPages);
  }();
  return budget;
}

// Takes the process id and seeds the generator before the first page goes to disk.
void TakeProcessIdOnce() {
  if (g_pid != -1) return;
  g_pid = IoProcessId();
  auto seed = static_cast<std::uint32_t>(static_cast<std::int64_t>(g_pid) *
                                         static_cast<std::int64_t>(std::time(nullptr)));
  SeedRandom(seed);
}

// ---- stream checks ----

bool Valid(const PagedFile *file) { return file != nullptr && file->magic == PAGEDFILE_MAGIC; }
bool Usable(const PagedFile *file) { return Valid(file) && file->error == 0; }
// A scratch stream without its file: lookups do not reorder the list.
bool InMemoryOnly(const PagedFile *file) { return file->isScratch != 0 && file->stream == nullptr; }

// ---- page list ----

void Unlink(PagedFile *file, CachePage *page) {
  if (page->newer != nullptr) page->newer->older = page->older;
  else file->mruPage = page->older;
  if (page->older != nullptr) page->older->newer = page->newer;
  else file->lruPage = page->newer;
  page->older = page->newer = nullptr;
}

void PushHead(PagedFile *file, CachePage *page) {
  page->newer = nullptr;
  page->older = file->mruPage;
  if (file->mruPage != nullptr) file->mruPage->newer = page;
  file->mruPage = page;
  if (file->lruPage == nullptr) file->lruPage = page;
}

void MakeHead(PagedFile *file, CachePage *page) {
  if (file->mruPage == page) return;
  Unlink(file, page);
  PushHead(file, page);
}

void SetDirty(PagedFile *file, CachePage *page, bool dirty) {
  if ((page->dirty != 0) == dirty) return;
  page->dirty = dirty ? 1 : 0;
  file->cleanPages += dirty ? -1 : 1;
}

// The cached page n, made most recently used unless the stream is in memory only.
CachePage *Lookup(PagedFile *file, std::int64_t n) {
  auto it = file->pageIndex.find(n);
  if (it == file->pageIndex.end()) return nullptr;
  if (!InMemoryOnly(file)) MakeHead(file, it->second);
  return it->second;
}

// Files page under number n; false when the index cannot grow.
bool Index(PagedFile *file, CachePage *page, std::int64_t n) {
  try {
    file->pageIndex[n] = page;
  } catch (const std::bad_alloc &) {
    return false;
  }
  page->pageNumber = n;
  return true;
}

// ---- the page pool ----
// Pages that streams released, kept for the next page any stream of the process takes,
// so that a CDF opened after another finds its buffers already in memory (no fresh
// allocation, no page faults). Pages in use and pooled together stay within the page
// budget, and the pool never holds more than kMaxPooledPages.

CachePage *g_poolHead = nullptr;  // pooled pages, linked through `older`
std::int64_t g_pagesPooled = 0;   // pages in the pool

// ---- page buffer memory ----
// Page buffers are carved from chunks of kChunkBytes, aligned to their size and
// advised to the kernel as huge pages: the buffers of a cache then take a few huge
// mappings instead of thousands of small ones, so the copies the kernel makes into
// a buffer that has gone cold miss the TLB far less. A new chunk is mapped only when
// no chunk has a free slot. A slot given back while its chunk holds others has its
// memory returned to the system (MADV_DONTNEED), and a chunk left empty is unmapped:
// what the chunks keep resident stays within the buffers in use and pooled plus one
// chunk. Without a chunk (no mapping to be had), a buffer is allocated on its own.

constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
constexpr int kSlotsPerChunk = static_cast<int>(kChunkBytes / static_cast<std::size_t>(kPageBytes));
static_assert(kSlotsPerChunk >= 1 && kSlotsPerChunk <= 32 &&
              kChunkBytes % static_cast<std::size_t>(kPageBytes) == 0);
constexpr std::uint32_t kAllSlots =
    kSlotsPerChunk == 32 ? 0xFFFFFFFFu : ((std::uint32_t{1} << kSlotsPerChunk) - 1);

// Under the address sanitizer every buffer is allocated on its own, so that it
// watches the bounds of each page.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBuffersFromChunks = false;
#else
constexpr bool kBuffersFromChunks = true;
#endif

struct Chunk {
  unsigned char *base = nullptr;
  std::uint32_t freeSlots = 0;  // bit i: slot i is free
};
std::unordered_map<std::uintptr_t, Chunk> g_chunks;  // by base address
Chunk *g_chunkWithRoom = nullptr;                     // a chunk with a free slot, or none

// Maps a new chunk aligned to its size and advises it as huge pages; null on failure.
unsigned char *MapChunk() {
  void *raw = mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t base = (at + kChunkBytes - 1) & ~(std::uintptr_t{kChunkBytes} - 1);
  if (base > at) munmap(raw, base - at);
  const std::uintptr_t end = at + 2 * kChunkBytes;
  if (end > base + kChunkBytes) munmap(reinterpret_cast<void *>(base + kChunkBytes), end - base - kChunkBytes);
  madvise(reinterpret_cast<void *>(base), kChunkBytes, MADV_HUGEPAGE);  // advice only
  return reinterpret_cast<unsigned char *>(base);
}

// A chunk with a free slot, mapping a new one when none has; null when none can be had.
Chunk *ChunkWithRoom() {
  if (g_chunkWithRoom != nullptr && g_chunkWithRoom->freeSlots != 0) return g_chunkWithRoom;
  g_chunkWithRoom = nullptr;
  for (auto &entry : g_chunks) {
    if (entry.second.freeSlots != 0) return g_chunkWithRoom = &entry.second;
  }
  unsigned char *base = MapChunk();
  if (base == nullptr) return nullptr;
  try {
    Chunk &chunk = g_chunks[reinterpret_cast<std::uintptr_t>(base)];
    chunk.base = base;
    chunk.freeSlots = kAllSlots;
    return g_chunkWithRoom = &chunk;
  } catch (const std::bad_alloc &) {
    munmap(base, kChunkBytes);
    return nullptr;
  }
}

// A page buffer (its bytes unspecified), from a chunk or on its own; null when memory
// runs out.
unsigned char *NewPageBuffer() {
  Chunk *chunk = kBuffersFromChunks ? ChunkWithRoom() : nullptr;
  if (chunk == nullptr) return static_cast<unsigned char *>(std::aligned_alloc(kBufferAlignment, kPageBytes));
  const int slot = __builtin_ctz(chunk->freeSlots);
  chunk->freeSlots &= ~(std::uint32_t{1} << slot);
  return chunk->base + static_cast<std::size_t>(slot) * static_cast<std::size_t>(kPageBytes);
}

// Gives a page buffer back: to its chunk (unmapped once empty), or to the allocator.
void DropPageBuffer(unsigned char *data) {
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(data) & ~(std::uintptr_t{kChunkBytes} - 1);
  auto it = g_chunks.find(base);
  if (it == g_chunks.end()) {
    std::free(data);
    return;
  }
  Chunk &chunk = it->second;
  const auto slot = static_cast<int>((reinterpret_cast<std::uintptr_t>(data) - base) /
                                     static_cast<std::uintptr_t>(kPageBytes));
  chunk.freeSlots |= std::uint32_t{1} << slot;
  if (chunk.freeSlots == kAllSlots) {
    if (g_chunkWithRoom == &chunk) g_chunkWithRoom = nullptr;
    munmap(chunk.base, kChunkBytes);
    g_chunks.erase(it);
    return;
  }
  madvise(data, static_cast<std::size_t>(kPageBytes), MADV_DONTNEED);
  if (g_chunkWithRoom == nullptr) g_chunkWithRoom = &chunk;
}

// Gives a page buffer back to the system.
void FreePageBuffer(CachePage *page) {
  DropPageBuffer(page->data);
  delete page;
}

// Keeps a page no stream holds any longer in the pool, or frees it when the pool is
// full or the pages in use leave no room for it within the budget.
void PoolOrFree(CachePage *page) {
  if (g_pagesPooled >= kMaxPooledPages || g_pagesInUse + g_pagesPooled >= PageBudget()) {
    FreePageBuffer(page);
    return;
  }
  page->newer = nullptr;
  page->older = g_poolHead;
  page->dirty = 0;
  g_poolHead = page;
  ++g_pagesPooled;
}

// Frees pooled pages until the pool and the pages in use fit in the budget again.
void TrimPool() {
  while (g_poolHead != nullptr && g_pagesInUse + g_pagesPooled > PageBudget()) {
    CachePage *page = g_poolHead;
    g_poolHead = page->older;
    --g_pagesPooled;
    FreePageBuffer(page);
  }
}

// Removes page from the list and the index and returns it to the pool.
void ReleasePage(PagedFile *file, CachePage *page) {
  Unlink(file, page);
  auto it = file->pageIndex.find(page->pageNumber);
  if (it != file->pageIndex.end() && it->second == page) file->pageIndex.erase(it);
  if (page->dirty == 0) --file->cleanPages;
  --file->numPages;
  --g_pagesInUse;
  PoolOrFree(page);
}

// Renews the stamp and tells the watch that bytes [from, to) change.
void MarkChanged(PagedFile *file, std::int64_t from, std::int64_t to) {
  file->contentStamp = NewContentStamp();
  if (file->watch) file->watch->Changed(from, to);
}
void MarkAllChanged(PagedFile *file) { MarkChanged(file, 0, std::numeric_limits<std::int64_t>::max()); }

void ReleaseAllPages(PagedFile *file) {
  MarkAllChanged(file);
  while (file->lruPage != nullptr) ReleasePage(file, file->lruPage);
  file->pageIndex.clear();
}

// ---- disk transfers ----

// Gives a scratch stream its temporary file.
bool CreateScratchFile(PagedFile *file) {
  std::string prefix = file->path;
  if (prefix.empty() && !IoDirWritable(nullptr)) prefix = kTmpDir;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::string name = prefix + kScratchTemplate;
  std::FILE *stream = IoMakeTemp(name.data());
  for (long i = 0; stream == nullptr && i < kFallbackNames; ++i) {
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "TMP%08ld.%s",
                  static_cast<long>(NextRandom() % kFallbackNumbers), file->scratchExt);
    name = prefix + leaf;
    bool nameTaken = false;
    stream = IoCreateExclusive(name.c_str(), &nameTaken);
    // Only a name in use is worth replacing by another; any other failure repeats.
    if (stream == nullptr && !nameTaken) return false;
  }
  if (stream == nullptr) return false;
  file->stream = stream;
  file->path = name;
  return true;
}

// Pages (or page parts) that bytes starting on a page boundary cover: the count of
// page transfers they stand for in the statistics.
std::int64_t PagesCovered(std::size_t bytes) {
  return (static_cast<std::int64_t>(bytes) + kPageBytes - 1) / kPageBytes;
}

// One disk transfer at offset, positioned by the call itself (pread/pwrite: the
// stream's position is not used), tried kTransferTries times; a failed seek ends the
// attempts. A success adds the pages moved to *counter.
template <typename Move>
bool Transfer(std::size_t bytes, std::int64_t *counter, Move move) {
  for (int attempt = 0; attempt < kTransferTries; ++attempt) {
    const IoAt done = move();
    if (done == IoAt::kSeekFailed) return false;
    if (done == IoAt::kDone) {
      *counter += PagesCovered(bytes);
      return true;
    }
  }
  return false;
}

// Writes bytes at offset (a page boundary), giving a scratch stream its file first.
bool DiskWrite(PagedFile *file, std::int64_t offset, const void *data, std::size_t bytes) {
  TakeProcessIdOnce();
  if (file->stream == nullptr && (file->isScratch == 0 || !CreateScratchFile(file))) return false;
  return Transfer(bytes, &file->blockWrites,
                  [&] { return IoWriteAt(file->stream, offset, data, bytes); });
}

// Reads bytes at offset (a page boundary); a stream without a file fails without trying.
bool DiskRead(PagedFile *file, std::int64_t offset, void *data, std::size_t bytes) {
  if (file->stream == nullptr) return false;
  return Transfer(bytes, &file->blockReads,
                  [&] { return IoReadAt(file->stream, offset, data, bytes); });
}

// Bytes of page n that lie on disk for the family (0 to kPageBytes).
std::int64_t BytesOnDisk(const PagedFile *file, const Family &fam, std::int64_t n) {
  return std::clamp<std::int64_t>(file->*fam.diskLength - n * kPageBytes, 0, kPageBytes);
}

// Writes a dirty page's bytes up to the logical length and marks it clean.
bool WritePageOut(PagedFile *file, const Family &fam, CachePage *page) {
  std::int64_t start = page->pageNumber * kPageBytes;
  std::int64_t bytes = std::min(file->*fam.length - start, kPageBytes);
  if (bytes > 0) {
    if (!DiskWrite(file, start, page->data, static_cast<std::size_t>(bytes))) return false;
    file->*fam.diskLength = std::max(file->*fam.diskLength, start + bytes);
  }
  SetDirty(file, page, false);
  return true;
}

// Writes the dirty pages from page towards the tail; false at the first failure.
bool WritePagesFrom(PagedFile *file, const Family &fam, CachePage *page) {
  for (; page != nullptr; page = page->older) {
    if (page->dirty != 0 && !WritePageOut(file, fam, page)) return false;
  }
  return true;
}

// ---- page buffers ----

// A page record with its buffer, from the pool when it has one, else newly allocated
// (aligned to the system's pages); null when memory runs out. Its bytes are whatever
// the last stream left in them: the taker zeroes what it does not fill.
CachePage *AllocatePage() {
  if (CachePage *page = g_poolHead) {
    g_poolHead = page->older;
    --g_pagesPooled;
    page->older = page->newer = nullptr;
    page->dirty = 0;
    return page;
  }
  auto *page = new (std::nothrow) CachePage;
  if (page == nullptr) return nullptr;
  page->data = NewPageBuffer();
  if (page->data == nullptr) {
    delete page;
    return nullptr;
  }
  return page;
}

// Zeroes a page's buffer except the bytes [keepFrom, keepTo), which its taker fills.
void ZeroAround(CachePage *page, std::int64_t keepFrom, std::int64_t keepTo) {
  keepFrom = std::clamp<std::int64_t>(keepFrom, 0, kPageBytes);
  keepTo = std::clamp<std::int64_t>(keepTo, keepFrom, kPageBytes);
  if (keepFrom > 0) std::memset(page->data, 0, static_cast<std::size_t>(keepFrom));
  if (keepTo < kPageBytes) std::memset(page->data + keepTo, 0, static_cast<std::size_t>(kPageBytes - keepTo));
}

// A clean page at the head, filed under number n, whose bytes outside [keepFrom,
// keepTo) are zero (the caller fills that range at once); null on failure.
CachePage *TakePage(PagedFile *file, const Family &fam, std::int64_t n, std::int64_t keepFrom = 0,
                    std::int64_t keepTo = 0) {
  CachePage *page = nullptr;
  bool underBudget = file->numPages == 0 || g_pagesInUse < PageBudget();
  if (file->numPages < file->maxPages && underBudget) {
    page = AllocatePage();
    if (page != nullptr) {
      PushHead(file, page);
      ++file->numPages;
      ++file->cleanPages;
      ++g_pagesInUse;
      TrimPool();
      if (!Index(file, page, n)) {
        ReleasePage(file, page);
        return nullptr;
      }
      ZeroAround(page, keepFrom, keepTo);
      return page;
    }
  }
  if (file->lruPage == nullptr) return nullptr;
  if (file->cleanPages > 0) {
    page = file->lruPage;
    while (page->dirty != 0) page = page->newer;
  } else {
    page = file->lruPage;
    if (!WritePageOut(file, fam, page)) return nullptr;
    ++file->pageOuts;
  }
  file->pageIndex.erase(page->pageNumber);
  MakeHead(file, page);
  if (!Index(file, page, n)) {
    ReleasePage(file, page);
    return nullptr;
  }
  ZeroAround(page, keepFrom, keepTo);
  return page;
}

// Brings page n into the cache. Bytes of it that are not on disk read as zeros: they
// lie inside the logical length but were only reserved, never written.
CachePage *PageIn(PagedFile *file, const Family &fam, std::int64_t n) {
  std::int64_t onDisk = BytesOnDisk(file, fam, n);
  CachePage *page = TakePage(file, fam, n, 0, onDisk);
  if (page == nullptr) return nullptr;
  if (onDisk > 0) {
    if (!DiskRead(file, n * kPageBytes, page->data, static_cast<std::size_t>(onDisk))) {
      ReleasePage(file, page);
      return nullptr;
    }
    ++file->pageIns;
  }
  return page;
}

// Whole pages from page n on that a transfer of `remaining` bytes covers and that are
// not cached (at least 1: page n itself is known to be absent and whole).
std::int64_t UncachedRun(const PagedFile *file, std::int64_t n, std::int64_t remaining) {
  std::int64_t run = 1;
  while (run < kMaxRunPages && remaining - run * kPageBytes >= kPageBytes &&
         file->pageIndex.find(n + run) == file->pageIndex.end()) {
    ++run;
  }
  return run;
}

// True when a write that found page n cached and has filled it up to `filledTo` goes
// on with whole uncached pages of a named file (`after` bytes follow): the page where
// two runs of a long sequential write meet (the earlier run left it partly filled).
// The write sends it to disk at once, just before the run that follows it, so the runs
// reach the disk in offset order instead of leaving a one-page hole behind each run
// for the close or an eviction to fill later, page by page. The page stays cached,
// clean; a later change to it makes it dirty again and it is written once more.
bool CompletesBeforeRun(const PagedFile *file, std::int64_t n, std::int64_t filledTo,
                        std::int64_t after) {
  return filledTo == kPageBytes && after >= kPageBytes && file->isScratch == 0 &&
         file->pageIndex.find(n + 1) == file->pageIndex.end();
}

// Serves a scattered piece [offset, offset + piece) of the uncached page n from the
// side blocks, reading the block around it first when none holds it; bytes that are
// not on disk read as zeros. kNotServed when the piece is not served this way (too
// large, its page already gave a block, no memory): the caller then brings the page
// in; kFailed when the disk read failed.
enum class Scattered { kServed, kNotServed, kFailed };
Scattered ReadScattered(PagedFile *file, const Family &fam, std::int64_t n, std::int64_t offset,
                        std::int64_t piece, unsigned char *out) {
  if (file->stream == nullptr) return Scattered::kNotServed;
  std::int64_t key = offset / kSideBlockBytes * kSideBlockBytes;
  // The block from the kSideAlign boundary before the piece, when it holds the piece
  // and the aligned one does not, or when it is the one already read.
  const std::int64_t shifted = offset / kSideAlign * kSideAlign;
  const std::int64_t pageEnd = (n + 1) * kPageBytes;
  const bool inAligned = offset + piece <= key + kSideBlockBytes;
  const bool inShifted = shifted != key && offset + piece <= std::min(shifted + kSideBlockBytes, pageEnd);
  if (!inAligned) {
    if (!inShifted) return Scattered::kNotServed;
    key = shifted;
  }
  const std::int64_t bytes = std::min(kSideBlockBytes, pageEnd - key);
  try {
    if (!file->sideBlocks) {
      file->sideBlocks.reset(new SideBlocks);
      file->sideBlocks->blocks.reserve(kMaxSideBlocks);
    }
    SideBlocks &side = *file->sideBlocks;
    if (side.stamp != file->contentStamp || side.diskLength != file->*fam.diskLength) {
      // Bytes changed since the blocks were read: none of them is trusted.
      RecycleSideBlocks(&side);
      side.stamp = file->contentStamp;
      side.diskLength = file->*fam.diskLength;
    }
    unsigned char *held = side.Find(key);
    if (held == nullptr && inAligned && inShifted && (held = side.Find(shifted)) != nullptr) key = shifted;
    if (held == nullptr) {
      auto first = side.From(n * kPageBytes);
      if (first != side.blocks.end() && first->key < pageEnd) return Scattered::kNotServed;  // the page gave one
      if (side.blocks.size() >= kMaxSideBlocks) RecycleSideBlocks(&side);
      std::unique_ptr<unsigned char[]> block;
      if (!g_spareSideBlocks.empty()) {
        block = std::move(g_spareSideBlocks.back());
        g_spareSideBlocks.pop_back();
      } else {
        block.reset(new unsigned char[static_cast<std::size_t>(kSideBlockBytes)]);
      }
      const std::int64_t onDisk = std::clamp<std::int64_t>(file->*fam.diskLength - key, 0, bytes);
      if (onDisk > 0 && !DiskRead(file, key, block.get(), static_cast<std::size_t>(onDisk))) {
        return Scattered::kFailed;
      }
      std::memset(block.get() + onDisk, 0, static_cast<std::size_t>(bytes - onDisk));
      held = block.get();
      side.blocks.insert(side.From(key), SideBlocks::Block{key, std::move(block)});
    }
    std::memcpy(out, held + (offset - key), static_cast<std::size_t>(piece));
    return Scattered::kServed;
  } catch (const std::bad_alloc &) {
    return Scattered::kNotServed;
  }
}

// Reads `pages` whole uncached pages from page n straight into out, in one transfer
// (counted as one per page); zeros for what is not on disk.
bool ReadPagesDirect(PagedFile *file, const Family &fam, std::int64_t n, std::int64_t pages,
                     unsigned char *out) {
  std::int64_t start = n * kPageBytes, bytes = pages * kPageBytes;
  std::int64_t onDisk = std::clamp<std::int64_t>(file->*fam.diskLength - start, 0, bytes);
  if (onDisk > 0 && !DiskRead(file, start, out, static_cast<std::size_t>(onDisk))) return false;
  std::memset(out + onDisk, 0, static_cast<std::size_t>(bytes - onDisk));
  return true;
}

// Reads `pages` whole uncached pages from page n straight into out, as ReadPagesDirect,
// and, when the transfer goes on with `after` bytes (less than a page) of the page that
// follows and that page is not cached, brings that page in too, in the same system call
// (the run's bytes and the page's are contiguous in the file): its buffer is read whole
// and *tail is the page, at the head, for the caller to copy the bytes out of. It counts
// the disk reads and the page-in as the two transfers would. Otherwise *tail is null and
// only the run is read. False when a read fails or the page cannot be taken (no page
// is then brought in).
bool ReadRunThenPageIn(PagedFile *file, const Family &fam, std::int64_t n, std::int64_t pages,
                       std::int64_t after, unsigned char *out, CachePage **tail) {
  *tail = nullptr;
  const std::int64_t start = n * kPageBytes, bytes = pages * kPageBytes;
  const std::int64_t next = n + pages;
  const bool candidate = after > 0 && after < kPageBytes && file->scatteredReads == 0 &&
                         file->stream != nullptr && file->*fam.diskLength >= start + bytes;
  const std::int64_t onDisk = candidate ? BytesOnDisk(file, fam, next) : 0;
  if (onDisk <= 0 || file->pageIndex.find(next) != file->pageIndex.end())
    return ReadPagesDirect(file, fam, n, pages, out);
  // A page that cannot be taken fails the read, as the page-in after the run would.
  CachePage *page = TakePage(file, fam, next, 0, onDisk);
  if (page == nullptr) return false;
  std::int64_t blocks = 0;
  const auto runBytes = static_cast<std::size_t>(bytes), pageBytes = static_cast<std::size_t>(onDisk);
  if (!Transfer(runBytes + pageBytes, &blocks, [&] {
        return IoReadAtInTwo(file->stream, start, out, runBytes, page->data, pageBytes);
      })) {
    ReleasePage(file, page);
    return false;
  }
  file->blockReads += pages + 1;
  ++file->pageIns;
  *tail = page;
  return true;
}

// ---- operations, parameterised by family ----

bool ItemArgsValid(std::size_t itemSize, std::size_t itemCount) {
  return itemSize > 0 && itemCount > 0 && itemSize <= kMaxItemArg && itemCount <= kMaxItemArg;
}

std::size_t Read(const Family &fam, void *buffer, std::size_t itemSize, std::size_t itemCount,
                 PagedFile *file) {
  if (!Usable(file) || buffer == nullptr || !ItemArgsValid(itemSize, itemCount)) return 0;
  std::int64_t length = file->*fam.length;
  std::int64_t position = file->*fam.position;
  std::int64_t avail = length - position;
  auto size = static_cast<std::int64_t>(itemSize);
  if (avail < size) {
    file->atEof = 1;
    file->*fam.position = length;
    return 0;
  }
  std::int64_t n = std::min(static_cast<std::int64_t>(itemCount), avail / size);
  if (n < static_cast<std::int64_t>(itemCount)) file->atEof = 1;
  ++file->readCalls;
  std::int64_t remaining = n * size;
  std::int64_t offset = position;
  auto *out = static_cast<unsigned char *>(buffer);
  while (remaining > 0) {
    std::int64_t pageNumber = offset / kPageBytes;
    std::int64_t inPage = offset % kPageBytes;
    std::int64_t piece = std::min(kPageBytes - inPage, remaining);
    CachePage *page = Lookup(file, pageNumber);
    if (page == nullptr) {
      if (piece == kPageBytes) {
        piece = UncachedRun(file, pageNumber, remaining) * kPageBytes;
        CachePage *tail = nullptr;
        if (!ReadRunThenPageIn(file, fam, pageNumber, piece / kPageBytes, remaining - piece, out, &tail)) {
          file->error = 1;
          return 0;
        }
        if (tail != nullptr) {
          std::memcpy(out + piece, tail->data, static_cast<std::size_t>(remaining - piece));
          piece = remaining;
        }
      } else {
        Scattered side = file->scatteredReads != 0
                             ? ReadScattered(file, fam, pageNumber, offset, piece, out)
                             : Scattered::kNotServed;
        if (side == Scattered::kFailed ||
            (side == Scattered::kNotServed && (page = PageIn(file, fam, pageNumber)) == nullptr)) {
          file->error = 1;
          return 0;
        }
      }
    }
    if (page != nullptr) std::memcpy(out, page->data + inPage, static_cast<std::size_t>(piece));
    out += piece;
    offset += piece;
    remaining -= piece;
  }
  file->*fam.position = file->atEof != 0 ? length : position + n * size;
  return static_cast<std::size_t>(n);
}

std::size_t Write(const Family &fam, const void *buffer, std::size_t itemSize,
                  std::size_t itemCount, PagedFile *file) {
  if (!Usable(file) || buffer == nullptr || !ItemArgsValid(itemSize, itemCount)) return 0;
  auto bytes = static_cast<std::int64_t>(itemSize) * static_cast<std::int64_t>(itemCount);
  std::int64_t position = file->*fam.position;
  if (position > std::numeric_limits<std::int64_t>::max() - bytes) return 0;
  file->atEof = 0;
  ++file->writeCalls;
  MarkChanged(file, position, position + bytes);
  std::int64_t remaining = bytes;
  std::int64_t offset = position;
  const auto *in = static_cast<const unsigned char *>(buffer);
  while (remaining > 0) {
    std::int64_t pageNumber = offset / kPageBytes;
    std::int64_t inPage = offset % kPageBytes;
    std::int64_t piece = std::min(kPageBytes - inPage, remaining);
    CachePage *page = Lookup(file, pageNumber);
    const bool wasCached = page != nullptr;
    if (page == nullptr && piece == kPageBytes && file->isScratch == 0) {
      piece = UncachedRun(file, pageNumber, remaining) * kPageBytes;
      if (!DiskWrite(file, offset, in, static_cast<std::size_t>(piece))) {
        file->error = 1;
        return 0;
      }
      file->*fam.diskLength = std::max(file->*fam.diskLength, offset + piece);
    } else {
      if (page == nullptr) {
        bool beyondDisk = BytesOnDisk(file, fam, pageNumber) == 0;
        page = beyondDisk ? TakePage(file, fam, pageNumber, inPage, inPage + piece)
                          : PageIn(file, fam, pageNumber);
        if (page == nullptr) {
          file->error = 1;
          return 0;
        }
      }
      std::memcpy(page->data + inPage, in, static_cast<std::size_t>(piece));
      SetDirty(file, page, true);
    }
    file->*fam.length = std::max(file->*fam.length, offset + piece);
    if (wasCached && CompletesBeforeRun(file, pageNumber, inPage + piece, remaining - piece) &&
        !WritePageOut(file, fam, page)) {
      file->error = 1;
      return 0;
    }
    in += piece;
    offset += piece;
    remaining -= piece;
  }
  file->*fam.position = position + bytes;
  return itemCount;
}

PagedFile *Open(const Family &fam, const char *path, const char *mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  std::FILE *stream = IoOpen(path, mode);
  if (stream == nullptr) return nullptr;
  std::int64_t size = IoFileSize(stream);
  PagedFile *file = size < 0 ? nullptr : new (std::nothrow) PagedFile;
  if (file != nullptr) {
    try {
      file->path = path;
    } catch (const std::bad_alloc &) {
      delete file;
      file = nullptr;
    }
  }
  if (file == nullptr) {
    IoClose(stream);
    return nullptr;
  }
  file->stream = stream;
  file->*fam.length = size;
  file->*fam.diskLength = size;
  file->*fam.position = std::strchr(mode, 'a') != nullptr ? size : 0;
  return file;
}

int SetCache(PagedFile *file, const Family &fam, std::int32_t maxPages) {
  if (!Usable(file) || maxPages < 1) return -1;
  if (maxPages < file->maxPages && file->numPages > maxPages) {
    CachePage *lastKept = file->mruPage;
    for (std::int32_t i = 1; i < maxPages; ++i) lastKept = lastKept->older;
    if (!WritePagesFrom(file, fam, lastKept->older)) {
      file->error = 1;
      return -1;
    }
    while (file->lruPage != lastKept) ReleasePage(file, file->lruPage);
  }
  file->maxPages = maxPages;
  return 0;
}

int Seek(PagedFile *file, const Family &fam, std::int64_t offset, int whence) {
  if (!Usable(file)) return -1;
  file->atEof = 0;
  std::int64_t target;
  switch (whence) {
    case 0:
      target = offset;
      break;
    case 1:
      if (__builtin_add_overflow(file->*fam.position, offset, &target)) return -1;
      break;
    case 2:
      target = file->*fam.length;
      break;
    default:
      return -1;
  }
  if (target < 0) return -1;
  file->*fam.position = target;
  return 0;
}

std::int64_t Tell(PagedFile *file, const Family &fam) {
  return Usable(file) ? file->*fam.position : -1;
}

int Getc(PagedFile *file, const Family &fam) {
  unsigned char byte = 0;
  return Read(fam, &byte, 1, 1, file) == 1 ? byte : -1;
}

int Putc(int c, PagedFile *file, const Family &fam) {
  auto byte = static_cast<unsigned char>(c & 0xFF);
  return Write(fam, &byte, 1, 1, file) == 1 ? c : -1;
}

// Makes the file on disk reach the family's logical length.
bool ExtendToLength(PagedFile *file, const Family &fam) {
  if (file->stream == nullptr || file->*fam.diskLength >= file->*fam.length) return true;
  if (!IoExtend(file->stream, file->*fam.length)) return false;
  file->*fam.diskLength = file->*fam.length;
  return true;
}

int Flush(PagedFile *file, const Family &fam, bool onlyWithFile) {
  if (!Usable(file)) return -1;
  if (onlyWithFile && file->stream == nullptr) return 0;
  if (!WritePagesFrom(file, fam, file->mruPage) || !ExtendToLength(file, fam) ||
      (file->stream != nullptr && !IoFlush(file->stream))) {
    file->error = 1;
    return -1;
  }
  return 0;
}

int FlushFrom(PagedFile *file, const Family &fam, CachePage *page) {
  if (!Valid(file)) return 0;
  if (page == nullptr) return 1;
  auto it = file->pageIndex.find(page->pageNumber);
  if (it == file->pageIndex.end() || it->second != page) return 0;
  return WritePagesFrom(file, fam, page) ? 1 : 0;
}

void CopyStats(const PagedFile *file, PagedFileStats *stats) {
  if (stats == nullptr) return;
  stats->maxPages = file->maxPages;
  stats->numPages = file->numPages;
  stats->readCalls = file->readCalls;
  stats->writeCalls = file->writeCalls;
  stats->blockReads = file->blockReads;
  stats->blockWrites = file->blockWrites;
  stats->pageIns = file->pageIns;
  stats->pageOuts = file->pageOuts;
}

void ReleaseMetadata(PagedFile *file) {
  MetadataCache &cache = file->metadata;
  bool holds = cache.gdrCopy32 != nullptr || cache.gdrCopy64 != nullptr ||
               cache.adrCopies32 != nullptr || cache.adrCopies64 != nullptr;
  if (holds && cache.release != nullptr) cache.release(&cache);
  cache = MetadataCache{};
}

void ReleaseStream(PagedFile *file) {
  DropParkedSideBlocks(file);
  ReleaseAllPages(file);
  ReleaseMetadata(file);
  file->magic = 0;
  delete file;
}

int Close(PagedFile *file, const Family &fam, OpenCDF *cdf, PagedFileStats *stats) {
  if (!Valid(file)) return -1;
  assert(PagedFileInvariantsHold(file));
  bool ok = WritePagesFrom(file, fam, file->mruPage);
  if (file->stream != nullptr) {
    // The digest covers the file up to its logical end, so that end must be on disk.
    ok = ok && ExtendToLength(file, fam);
    if (ok && cdf != nullptr && g_closeDigest != nullptr && g_closeDigest(cdf) == 0) ok = false;
    if (!IoClose(file->stream)) ok = false;
    file->stream = nullptr;
  }
  CopyStats(file, stats);
  ReleaseStream(file);
  return ok ? 0 : -1;
}

int Delete(PagedFile *file, PagedFileStats *stats) {
  if (!Valid(file)) return -1;
  assert(PagedFileInvariantsHold(file));
  bool ok = true;
  if (file->stream != nullptr) {
    if (!IoClose(file->stream)) ok = false;
    file->stream = nullptr;
    if (!IoRemove(file->path.c_str())) ok = false;
  }
  CopyStats(file, stats);
  ReleaseStream(file);
  return ok ? 0 : -1;
}

}  // namespace

ScatteredReads::ScatteredReads(PagedFile *file) : file_(file), before_(0) {
  if (Valid(file_)) {
    before_ = file_->scatteredReads;
    file_->scatteredReads = 1;
    if (before_ == 0) TakeParkedSideBlocks(file_);
  }
}

ScatteredReads::~ScatteredReads() {
  if (!Valid(file_)) return;
  file_->scatteredReads = before_;
  if (before_ == 0) ParkSideBlocks(file_);
}

std::uint64_t NewContentStamp() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// ---- legacy family ----

PagedFile *V_open(const char *path, const char *mode) { return Open(kLegacy, path, mode); }

PagedFile *V_scratch(const char *directory, const char *extension) {
  auto *file = new (std::nothrow) PagedFile;
  if (file == nullptr) return nullptr;
  try {
    file->path = directory != nullptr ? directory : "";
  } catch (const std::bad_alloc &) {
    delete file;
    return nullptr;
  }
  std::strncpy(file->scratchExt, extension != nullptr ? extension : kDefaultScratchExt,
               kScratchExtChars);
  file->scratchExt[kScratchExtChars] = '\0';
  file->isScratch = 1;
  return file;
}

void ResetScratchStream(PagedFile *file, const char *directory) {
  if (!Valid(file)) return;
  if (file->stream != nullptr) {
    IoClose(file->stream);
    file->stream = nullptr;
    IoRemove(file->path.c_str());
  }
  try {
    file->path = directory != nullptr ? directory : "";
  } catch (const std::bad_alloc &) {
    file->path.clear();
  }
  // The callers release the pages first; any left would outlive the lengths below.
  ReleaseAllPages(file);
  ReleaseMetadata(file);
  file->isScratch = 1;
  file->error = 0;
  file->atEof = 0;
  file->readCalls = file->writeCalls = file->blockReads = file->blockWrites = 0;
  file->pageIns = file->pageOuts = 0;
  file->length32 = file->length64 = 0;
  file->diskLength32 = file->diskLength64 = 0;
  file->position32 = file->position64 = 0;
}

int V_setcache(PagedFile *file, std::int32_t maxPages) { return SetCache(file, kLegacy, maxPages); }

int V_freecaches(PagedFile *file) {
  if (!Valid(file)) return -1;
  ReleaseAllPages(file);
  return 0;
}

int V_seek(PagedFile *file, std::int64_t offset, int whence) {
  return Seek(file, kLegacy, offset, whence);
}
std::int64_t V_tell(PagedFile *file) { return Tell(file, kLegacy); }
int V_eof(PagedFile *file) { return Valid(file) ? (file->atEof != 0 ? 1 : 0) : -1; }
int V_error(PagedFile *file) { return Valid(file) ? (file->error != 0 ? 1 : 0) : -1; }

std::size_t V_read(void *buffer, std::size_t itemSize, std::size_t itemCount, PagedFile *file) {
  return Read(kLegacy, buffer, itemSize, itemCount, file);
}
std::size_t V_write(const void *buffer, std::size_t itemSize, std::size_t itemCount,
                    PagedFile *file) {
  return Write(kLegacy, buffer, itemSize, itemCount, file);
}
int V_getc(PagedFile *file) { return Getc(file, kLegacy); }
int V_putc(int c, PagedFile *file) { return Putc(c, file, kLegacy); }

int V_clear(PagedFile *file) {
  if (!Usable(file)) return -1;
  MarkAllChanged(file);
  for (CachePage *page = file->mruPage; page != nullptr; page = page->older) {
    SetDirty(file, page, false);
  }
  return 0;
}

int V_flush(PagedFile *file) { return Flush(file, kLegacy, false); }

int V_empty(PagedFile *file) {
  if (!Usable(file) || file->stream == nullptr) return -1;
  ReleaseAllPages(file);
  file->length32 = file->length64 = 0;
  file->diskLength32 = file->diskLength64 = 0;
  file->position32 = file->position64 = 0;
  file->atEof = 0;
  if (!IoTruncate(file->stream)) {
    file->error = 1;
    return -1;
  }
  return 0;
}
int FlushCache(PagedFile *file, CachePage *page) { return FlushFrom(file, kLegacy, page); }
int V_close(PagedFile *file, OpenCDF *cdf, PagedFileStats *stats) {
  return Close(file, kLegacy, cdf, stats);
}
int V_delete(PagedFile *file, PagedFileStats *stats) { return Delete(file, stats); }

// ---- current family ----

PagedFile *V_open64(const char *path, const char *mode) { return Open(kCurrent, path, mode); }
int V_setcache64(PagedFile *file, std::int32_t maxPages) {
  return SetCache(file, kCurrent, maxPages);
}
int V_freecaches64(PagedFile *file) { return V_freecaches(file); }
int V_seek64(PagedFile *file, std::int64_t offset, int whence) {
  return Seek(file, kCurrent, offset, whence);
}
std::int64_t V_tell64(PagedFile *file) { return Tell(file, kCurrent); }
std::size_t V_read64(void *buffer, std::size_t itemSize, std::size_t itemCount,
                     PagedFile *file) {
  return Read(kCurrent, buffer, itemSize, itemCount, file);
}
std::size_t V_write64(const void *buffer, std::size_t itemSize, std::size_t itemCount,
                      PagedFile *file) {
  return Write(kCurrent, buffer, itemSize, itemCount, file);
}
int V_getc64(PagedFile *file) { return Getc(file, kCurrent); }
int V_putc64(int c, PagedFile *file) { return Putc(c, file, kCurrent); }
int V_flush64(PagedFile *file) { return Flush(file, kCurrent, true); }
int FlushCache64(PagedFile *file, CachePage *page) { return FlushFrom(file, kCurrent, page); }
int V_close64(PagedFile *file, OpenCDF *cdf, PagedFileStats *stats) {
  return Close(file, kCurrent, cdf, stats);
}
int V_delete64(PagedFile *file, PagedFileStats *stats) { return Delete(file, stats); }

// ---- process-wide state ----

void SetCloseDigest(CloseDigest digest) { g_closeDigest = digest; }

std::int32_t GetMyPID() { return g_pid; }
void SetMyPID(std::int32_t pid) { g_pid = pid; }

std::int64_t PageBudget() { return g_budgetOverride > 0 ? g_budgetOverride : DerivedBudget(); }
std::int64_t PagesInUse() { return g_pagesInUse; }
std::int64_t PagesPooled() { return g_pagesPooled; }
void testing::SetPageBudget(std::int64_t pages) {
  g_budgetOverride = pages > 0 ? pages : 0;
  TrimPool();
}

bool PagedFileInvariantsHold(const PagedFile *file) {
  if (!Valid(file)) return false;
  std::int64_t count = 0, clean = 0;
  const CachePage *newer = nullptr;
  for (const CachePage *page = file->mruPage; page != nullptr; page = page->older) {
    if (page->newer != newer || page->data == nullptr) return false;
    auto it = file->pageIndex.find(page->pageNumber);
    if (it == file->pageIndex.end() || it->second != page) return false;
    ++count;
    if (page->dirty == 0) ++clean;
    newer = page;
  }
  return newer == file->lruPage && count == file->numPages && clean == file->cleanPages &&
         static_cast<std::int64_t>(file->pageIndex.size()) == count;
}

}  // namespace cdf
