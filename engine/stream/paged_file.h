// The paged file: a stdio stream with 64-bit offsets behind a cache of 128 KiB pages
// in least-recently-used order, serving both offset families (the legacy `V_...`
// operations and the current `V_...64` ones) and the in-memory scratch streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "cdf.h"

namespace cdf {

struct OpenCDF;

// Marks a live paged file; every operation refuses a stream without it.
constexpr std::uint32_t PAGEDFILE_MAGIC = 0x12345678u;
// Bytes of one cache page: page n holds the file bytes [n * kPageBytes, (n + 1) * kPageBytes).
constexpr std::int64_t kPageBytes = 131072;
// Every page transfer to or from disk is tried at most this often.
constexpr int kTransferTries = 5;
// Extension of the fallback scratch-file names when `V_scratch` is given none.
constexpr const char *kDefaultScratchExt = "ich";
// Characters of a scratch extension that are kept.
constexpr std::size_t kScratchExtChars = 3;

// One cached page of a paged file.
struct CachePage {
  std::int64_t pageNumber = 0;    // the page of the file this buffer holds
  CachePage *older = nullptr;     // neighbour towards the tail (least recently used)
  CachePage *newer = nullptr;     // neighbour towards the head (most recently used)
  std::int32_t dirty = 0;         // 1 when the buffer holds bytes not yet on disk
  unsigned char *data = nullptr;  // the owned kPageBytes buffer
};

// Read-only copies of a CDF's descriptors, laid out by the record layer; the paged
// file only carries the pointers and the three index fields.
struct GDRRecord32;  // legacy GDR image
struct GDRRecord64;  // current GDR image
struct ADRCopies32;  // legacy attribute copies with their entry lists
struct ADRCopies64;  // current attribute copies with their entry lists

// A stamp no stream has had yet (process-wide, never 0).
std::uint64_t NewContentStamp();

struct MetadataCache {
  GDRRecord32 *gdrCopy32 = nullptr;  // legacy GDR copy, or none
  GDRRecord64 *gdrCopy64 = nullptr;  // current GDR copy, or none
  ADRCopies32 *adrCopies32 = nullptr;  // legacy ADR copies, or none
  ADRCopies64 *adrCopies64 = nullptr;  // current ADR copies, or none
  std::int32_t curAttrIndex = -1;    // copy that stands for the current attribute; -1 none
  std::int32_t curEntryIndex = -1;   // number of the current entry in the chosen list; -1 none
  std::int32_t curEntryIsZ = 0;      // 1 when the current entry is in the zEntry list
  // Set by whoever attaches copies: frees them all. The paged file calls it when a
  // stream is released or reset with copies still attached, so none leaks.
  void (*release)(MetadataCache *cache) = nullptr;
};

// A cache built from some of a stream's bytes, kept by the stream and told of every
// change before it is made, so it can drop what the changed bytes decided.
class ContentWatch {
 public:
  virtual ~ContentWatch() = default;
  // The bytes [from, to) are about to change; (0, INT64_MAX) when any byte may.
  virtual void Changed(std::int64_t from, std::int64_t to) = 0;
};

// Disk blocks a stream read for scattered pieces (paged_file.cpp).
struct SideBlocks;
struct SideBlocksDeleter {
  void operator()(SideBlocks *blocks) const;
};

// A paged file: a named file, or a scratch stream whose pages stay in memory until
// one must be written, when its temporary file "mycdftmp.XXXXXX" is created.
struct PagedFile {
  std::uint32_t magic = PAGEDFILE_MAGIC;  // PAGEDFILE_MAGIC while the stream is live
  std::FILE *stream = nullptr;   // the open file; none for a scratch stream without its file
  std::string path;              // named: the path opened; scratch: its directory, then its file
  char scratchExt[kScratchExtChars + 1] = {0};  // extension of fallback scratch names
  std::int32_t isScratch = 0;    // 1 scratch stream, 0 named file
  std::int32_t error = 0;        // sticky: a page transfer failed; most operations refuse
  std::int32_t atEof = 0;        // a read found fewer whole items than asked
  CachePage *mruPage = nullptr;  // head of the page list
  CachePage *lruPage = nullptr;  // tail of the page list
  // Page number -> cached page, for every page of the list (constant-time lookup).
  std::unordered_map<std::int64_t, CachePage *> pageIndex;
  std::int32_t maxPages = 1;     // page limit, at least 1
  std::int32_t numPages = 0;     // pages in the list
  std::int32_t cleanPages = 0;   // pages of the list that are not dirty
  std::int64_t readCalls = 0;    // reads that transferred at least one item
  std::int64_t writeCalls = 0;   // writes accepted
  std::int64_t blockReads = 0;   // disk reads of a page or page part
  std::int64_t blockWrites = 0;  // disk writes of a page or page part
  std::int64_t pageIns = 0;      // pages brought into the cache from disk
  std::int64_t pageOuts = 0;     // dirty pages written out to make room
  std::int64_t length32 = 0;     // logical length seen by the legacy family
  std::int64_t length64 = 0;     // logical length seen by the current family
  std::int64_t diskLength32 = 0; // how far the file on disk reaches, legacy family
  std::int64_t diskLength64 = 0; // how far the file on disk reaches, current family
  std::int64_t position32 = 0;   // current position, legacy family
  std::int64_t position64 = 0;   // current position, current family
  MetadataCache metadata;        // read-only copies of the CDF read through this stream
  // Renewed whenever the bytes read through the stream may change (a write, dropped
  // pages), and unique across streams: what was decoded under one stamp holds while
  // the stream keeps it.
  std::uint64_t contentStamp = NewContentStamp();
  // Told of every change the stamp is renewed for, with the bytes changed; or none.
  std::unique_ptr<ContentWatch> watch;
  // Set while a reader visits scattered small pieces of a named file (the whole-file
  // validation): a piece of a page that is not cached is read with the disk block
  // around it into the side blocks instead of bringing the whole page in, unless the
  // page already gave a block (then it is brought in as usual: it is read densely).
  std::int32_t scatteredReads = 0;
  std::unique_ptr<SideBlocks, SideBlocksDeleter> sideBlocks;  // blocks read for scattered pieces, or none
};

// The cached bytes of `file` from `offset` to the end of its page, or null when that
// page is not cached. Nothing changes: the page list keeps its order and no counter
// moves (for hints such as a prefetch, never for reading the bytes).
inline const unsigned char *PeekCached(const PagedFile *file, std::int64_t offset) {
  if (offset < 0) return nullptr;
  const auto it = file->pageIndex.find(offset / kPageBytes);
  return it == file->pageIndex.end() ? nullptr : it->second->data + offset % kPageBytes;
}

// Largest piece served from a block of its own while a stream is read in scattered
// pieces (see PagedFile::scatteredReads): a piece within one such aligned block, or any
// piece of up to half as many bytes.
constexpr std::int64_t kScatteredBlockBytes = 4096;

// Marks the stream as read in scattered small pieces for its lifetime (see
// PagedFile::scatteredReads); the mode ends with it, and its side blocks are kept
// aside for the stream's next scattered reads while no other stream's replace them.
class ScatteredReads {
 public:
  explicit ScatteredReads(PagedFile *file);
  ~ScatteredReads();
  ScatteredReads(const ScatteredReads &) = delete;
  ScatteredReads &operator=(const ScatteredReads &) = delete;

 private:
  PagedFile *file_;
  std::int32_t before_;
};

// ---- legacy family ----

// Opens path with a stdio mode; null when it cannot be opened or measured.
PagedFile *V_open(const char *path, const char *mode);
// A scratch stream without a file; directory and extension may be null.
PagedFile *V_scratch(const char *directory, const char *extension);
// Empties a scratch stream in place (its pages already released): its temporary file,
// if any, is closed and removed, and its next one will be made in directory (null or
// empty: the default place). Lengths, positions, counters and flags start again; the
// page limit and the extension stay.
void ResetScratchStream(PagedFile *file, const char *directory);
// Sets the page limit; 0, or -1 (invalid, in error, below 1, or a failed write-out).
int V_setcache(PagedFile *file, std::int32_t maxPages);
// Releases every page unwritten; 0, or -1 for an invalid stream.
int V_freecaches(PagedFile *file);
// Whence 0 from the start, 1 from the position, 2 to the logical length; 0 or -1.
int V_seek(PagedFile *file, std::int64_t offset, int whence);
// The position, or -1.
std::int64_t V_tell(PagedFile *file);
// 1 at end of file, 0 not, -1 invalid.
int V_eof(PagedFile *file);
// 1 in error, 0 not, -1 invalid.
int V_error(PagedFile *file);
// Reads whole items; the count read (0 on refusal or failure).
std::size_t V_read(void *buffer, std::size_t itemSize, std::size_t itemCount, PagedFile *file);
// Writes items; itemCount on success, 0 on refusal or failure.
std::size_t V_write(const void *buffer, std::size_t itemSize, std::size_t itemCount,
                    PagedFile *file);
// The next byte (0..255), or -1.
int V_getc(PagedFile *file);
// Writes the low 8 bits of c; c, or -1.
int V_putc(int c, PagedFile *file);
// Marks every cached page clean (pending changes are dropped); 0 or -1.
int V_clear(PagedFile *file);
// Writes the dirty pages, extends the file to its logical length, flushes; 0 or -1.
int V_flush(PagedFile *file);
// Empties a named file in place, for both families: its pages are dropped unwritten,
// the file on disk is cut to no bytes and lengths and positions are 0; 0 or -1 (the
// stream is then in error).
int V_empty(PagedFile *file);
// Writes the dirty pages from page to the tail; 1, or 0 at the first failure.
int FlushCache(PagedFile *file, CachePage *page);
// Writes out, has the close-time digest added when a cdf is handed over (see
// SetCloseDigest), closes, reports, releases; 0 or -1.
int V_close(PagedFile *file, OpenCDF *cdf, PagedFileStats *stats);
// Drops the pages, closes and removes the file, reports, releases; 0 or -1.
int V_delete(PagedFile *file, PagedFileStats *stats);

// ---- current family ----

PagedFile *V_open64(const char *path, const char *mode);
int V_setcache64(PagedFile *file, std::int32_t maxPages);
int V_freecaches64(PagedFile *file);
int V_seek64(PagedFile *file, std::int64_t offset, int whence);
std::int64_t V_tell64(PagedFile *file);
std::size_t V_read64(void *buffer, std::size_t itemSize, std::size_t itemCount,
                     PagedFile *file);
std::size_t V_write64(const void *buffer, std::size_t itemSize, std::size_t itemCount,
                      PagedFile *file);
int V_getc64(PagedFile *file);
int V_putc64(int c, PagedFile *file);
// As V_flush, except that a stream without a file returns 0 at once.
int V_flush64(PagedFile *file);
int FlushCache64(PagedFile *file, CachePage *page);
int V_close64(PagedFile *file, OpenCDF *cdf, PagedFileStats *stats);
int V_delete64(PagedFile *file, PagedFileStats *stats);

// ---- process-wide state ----

// What the close of either family does, with the OpenCDF handed to it (when not null),
// once the file holds all its bytes and before its stdio stream is closed: 0 makes the
// close fail. The pager does not look into the record; the integrity layer installs
// the routine that adds the CDF's digest when the CDF asks for one.
using CloseDigest = int (*)(OpenCDF *cdf);
void SetCloseDigest(CloseDigest digest);

// The cached process id; -1 until the first page is written to disk.
std::int32_t GetMyPID();
void SetMyPID(std::int32_t pid);

// Pages that all streams together may hold: derived from physical memory (unless the
// test seam sets it). A stream at the budget takes page buffers as it does at its own
// limit.
std::int64_t PageBudget();
// Pages held by all streams now.
std::int64_t PagesInUse();
// Pages that streams released and that are kept for the next stream that takes one;
// with PagesInUse() never above PageBudget() once the budget is reached.
std::int64_t PagesPooled();

}  // namespace cdf
