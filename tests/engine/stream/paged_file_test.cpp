// The paged file: page arithmetic, the LRU cache and its statistics, scratch streams,
// the five-try transfers with the sticky error flag, and the budget of pages.
#include "core/testing.h"
#include "engine/stream/paged_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/stream/file_io.h"
#include "tests/engine/stream/paged_file_fixture.h"
#include "engine/stream/paged_file_internal.h"
#include "engine/state/open_cdf.h"

namespace cdf {
namespace {


TEST_F(PagedFileTest, OpenSetsOnlyItsFamilysLengths) {
  WriteFile(Path("a"), Pattern(1000));
  PagedFile *legacy = V_open(Path("a").c_str(), "r");
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(legacy->length32, 1000);
  EXPECT_EQ(legacy->diskLength32, 1000);
  EXPECT_EQ(legacy->length64, 0);
  EXPECT_EQ(legacy->maxPages, 1);
  EXPECT_EQ(V_tell(legacy), 0);
  PagedFile *current = V_open64(Path("a").c_str(), "a+");
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->length64, 1000);
  EXPECT_EQ(current->length32, 0);
  EXPECT_EQ(V_tell64(current), 1000) << "append mode starts at the end";
  EXPECT_EQ(V_close(legacy, nullptr, nullptr), 0);
  EXPECT_EQ(V_close64(current, nullptr, nullptr), 0);
  EXPECT_EQ(V_open64(Path("missing").c_str(), "r"), nullptr);
}

TEST_F(PagedFileTest, ReadsAtAndNearTheEnd) {
  WriteFile(Path("a"), Pattern(30));
  PagedFile *f = V_open64(Path("a").c_str(), "r");
  ASSERT_NE(f, nullptr);
  unsigned char buf[16];
  // At the logical length: nothing, end-of-file set, position stays.
  ASSERT_EQ(V_seek64(f, 30, 0), 0);
  EXPECT_EQ(V_read64(buf, 1, 1, f), 0u);
  EXPECT_EQ(f->atEof, 1);
  EXPECT_EQ(V_tell64(f), 30);
  ASSERT_EQ(V_seek64(f, 0, 0), 0);
  EXPECT_EQ(f->atEof, 0) << "a seek clears end-of-file";
  // Three 4-byte items with 10 bytes left: two items, the 2 leftover bytes skipped.
  ASSERT_EQ(V_seek64(f, 20, 0), 0);
  EXPECT_EQ(V_read64(buf, 4, 3, f), 2u);
  EXPECT_EQ(f->atEof, 1);
  EXPECT_EQ(V_tell64(f), 30);
  EXPECT_EQ(std::memcmp(buf, Pattern(30).data() + 20, 8), 0);
  // Whence 2 goes to the logical length, whatever the offset.
  ASSERT_EQ(V_seek64(f, 100, 2), 0);
  EXPECT_EQ(V_tell64(f), 30);
  // Past the end: end-of-file, position moved back to the length.
  ASSERT_EQ(V_seek64(f, 50, 0), 0);
  EXPECT_EQ(V_read64(buf, 1, 1, f), 0u);
  EXPECT_EQ(V_tell64(f), 30);
  EXPECT_EQ(f->readCalls, 1) << "only the read that transferred items counts";
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0);
}

TEST_F(PagedFileTest, RefusesBadArguments) {
  WriteFile(Path("a"), Pattern(10));
  PagedFile *f = V_open64(Path("a").c_str(), "r");
  ASSERT_NE(f, nullptr);
  unsigned char buf[8];
  EXPECT_EQ(V_read64(buf, 0, 1, f), 0u);
  EXPECT_EQ(V_read64(buf, 1, 0, f), 0u);
  EXPECT_EQ(V_read64(buf, static_cast<std::size_t>(-1), 1, f), 0u);
  EXPECT_EQ(V_read64(buf, 1, 1, nullptr), 0u);
  EXPECT_EQ(V_write64(buf, 1, 0, f), 0u);
  EXPECT_EQ(f->writeCalls, 0);
  EXPECT_EQ(V_setcache64(f, 0), -1);
  EXPECT_EQ(V_tell64(nullptr), -1);
  EXPECT_EQ(V_eof(nullptr), -1);
  EXPECT_EQ(V_error(nullptr), -1);
  // A refused seek still clears end-of-file.
  ASSERT_EQ(V_seek64(f, 10, 0), 0);
  ASSERT_EQ(V_read64(buf, 1, 1, f), 0u);
  ASSERT_EQ(f->atEof, 1);
  EXPECT_EQ(V_seek64(f, 0, 3), -1);
  EXPECT_EQ(f->atEof, 0);
  EXPECT_EQ(V_seek64(f, -11, 1), -1);
  EXPECT_EQ(V_tell64(f), 10);
  // A stream without the magic is refused.
  f->magic = 0;
  EXPECT_EQ(V_read64(buf, 1, 1, f), 0u);
  EXPECT_EQ(V_close64(f, nullptr, nullptr), -1);
  f->magic = PAGEDFILE_MAGIC;
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0);
}

// A write of 10 bytes plus one and a half pages that starts 10 bytes before a page
// boundary, none of its pages cached.
TEST_F(PagedFileTest, StraddlingWriteOnNamedAndScratchStreams) {
  const std::int64_t start = P - 10, bytes = 10 + P + P / 2;
  std::vector<unsigned char> data = Pattern(bytes);
  struct Case {
    bool scratch;
    std::int64_t blockWrites;  // during the write
    std::int32_t pages;        // cached afterwards
  };
  for (Case c : {Case{false, 1, 2}, Case{true, 0, 3}}) {
    SCOPED_TRACE(c.scratch ? "scratch" : "named");
    PagedFile *f = c.scratch ? V_scratch(dir_.c_str(), "tst") : V_open64(Path("w").c_str(), "w+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(V_setcache64(f, 10), 0);
    ASSERT_EQ(V_seek64(f, start, 0), 0);
    ASSERT_EQ(V_write64(data.data(), 1, static_cast<std::size_t>(bytes), f), static_cast<std::size_t>(bytes));
    EXPECT_EQ(f->blockWrites, c.blockWrites);
    EXPECT_EQ(f->numPages, c.pages);
    EXPECT_EQ(f->length64, start + bytes);
    EXPECT_EQ(V_tell64(f), start + bytes);
    EXPECT_EQ(f->pageIns, 0) << "pages beyond the physical end are fresh";
    EXPECT_TRUE(PagedFileInvariantsHold(f));
    // Read back the whole logical length: zeros before the write.
    std::vector<unsigned char> back(static_cast<std::size_t>(start + bytes));
    ASSERT_EQ(V_seek64(f, 0, 0), 0);
    ASSERT_EQ(V_read64(back.data(), 1, back.size(), f), back.size());
    std::vector<unsigned char> expect(static_cast<std::size_t>(start), 0);
    expect.insert(expect.end(), data.begin(), data.end());
    EXPECT_EQ(back, expect);
    if (!c.scratch) {
      ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
      EXPECT_EQ(FileBytes(Path("w")), expect) << "the last page ends at the logical length";
    } else {
      ASSERT_EQ(V_delete64(f, nullptr), 0);
    }
  }
}

TEST_F(PagedFileTest, ScratchStreamStaysInMemoryUntilAPageMustBeWritten) {
  std::vector<unsigned char> data = Pattern(3 * P);
  // Fits in its limit and is deleted: no file ever.
  PagedFile *f = V_scratch(dir_.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->scratchExt, "ich");
  ASSERT_EQ(V_setcache64(f, 4), 0);
  ASSERT_EQ(V_write64(data.data(), 1, data.size(), f), data.size());
  EXPECT_EQ(V_flush64(f), 0);
  EXPECT_EQ(f->stream, nullptr) << "the current family's flush leaves it in memory";
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(V_delete64(f, nullptr), 0);
  EXPECT_TRUE(Entries().empty());
  // The legacy flush gives it its temporary file, private to the owner.
  f = V_scratch(dir_.c_str(), "abcdef");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->scratchExt, "abc");
  ASSERT_EQ(V_setcache(f, 4), 0);
  ASSERT_EQ(V_write(data.data(), 1, data.size(), f), data.size());
  ASSERT_EQ(V_flush(f), 0);
  ASSERT_NE(f->stream, nullptr);
  std::vector<std::string> names = Entries();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("mycdftmp.", 0), 0u) << names[0];
  EXPECT_EQ(f->path, Path(names[0]));
  struct stat st;
  ASSERT_EQ(stat(f->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(FileBytes(f->path), data);
  EXPECT_NE(GetMyPID(), -1) << "the first page written takes the process id";
  EXPECT_EQ(V_delete(f, nullptr), 0);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(PagedFileTest, ScratchStreamWithoutDirectoryUsesTheCurrentOne) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  PagedFile *f = V_scratch(nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->path, "");
  ASSERT_EQ(V_putc(1, f), 1);
  ASSERT_EQ(V_flush(f), 0);
  EXPECT_EQ(f->path.rfind("mycdftmp.", 0), 0u) << "a name without a directory part: " << f->path;
  EXPECT_EQ(Entries().size(), 1u);
  EXPECT_EQ(V_delete(f, nullptr), 0);
  EXPECT_TRUE(Entries().empty());
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(PagedFileTest, ScratchStreamWithUnusableDirectoryFailsCleanly) {
  PagedFile *f = V_scratch(Path("no/such/dir").c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> data = Pattern(2 * P);
  ASSERT_EQ(V_write(data.data(), 1, P, f), static_cast<std::size_t>(P));  // limit 1: in memory
  EXPECT_EQ(V_write(data.data() + P, 1, P, f), 0u) << "spilling needs a file";
  EXPECT_EQ(f->error, 1);
  EXPECT_EQ(f->stream, nullptr);
  EXPECT_EQ(V_delete(f, nullptr), 0);
}

TEST_F(PagedFileTest, EvictionWritesTheLeastRecentlyUsedDirtyPageOrReusesACleanOne) {
  std::vector<unsigned char> data = Pattern(4 * P);
  WriteFile(Path("a"), data);
  PagedFile *f = V_open64(Path("a").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 2), 0);
  unsigned char byte = 0xEE;
  for (std::int64_t page : {0, 1, 2}) {
    ASSERT_EQ(V_seek64(f, page * P + 5, 0), 0);
    ASSERT_EQ(V_write64(&byte, 1, 1, f), 1u);
  }
  EXPECT_EQ(f->pageOuts, 1);
  EXPECT_EQ(f->pageIns, 3);
  EXPECT_EQ(f->mruPage->pageNumber, 2);
  EXPECT_EQ(f->lruPage->pageNumber, 1);
  // Page 0 went to disk when it was evicted.
  EXPECT_EQ(FileBytes(Path("a"))[5], 0xEE);
  // A clean page exists after a flush: it is reused without a page-out.
  ASSERT_EQ(V_flush64(f), 0);
  unsigned char buf[4];
  ASSERT_EQ(V_seek64(f, 3 * P, 0), 0);
  ASSERT_EQ(V_read64(buf, 1, 4, f), 4u);
  EXPECT_EQ(f->pageOuts, 1);
  EXPECT_EQ(f->numPages, 2);
  EXPECT_EQ(std::memcmp(buf, data.data() + 3 * P, 4), 0);
  PagedFileStats stats{};
  ASSERT_EQ(V_close64(f, nullptr, &stats), 0);
  EXPECT_EQ(stats.maxPages, 2);
  EXPECT_EQ(stats.numPages, 2);
  EXPECT_EQ(stats.readCalls, 1);
  EXPECT_EQ(stats.writeCalls, 3);
  EXPECT_EQ(stats.pageIns, 4);
  EXPECT_EQ(stats.pageOuts, 1);
  EXPECT_EQ(stats.blockReads, 4);
  EXPECT_EQ(stats.blockWrites, 3);
}

TEST_F(PagedFileTest, ShrinkingTheLimitKeepsTheMostRecentPages) {
  PagedFile *f = V_open64(Path("a").c_str(), "w+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 5), 0);
  std::vector<unsigned char> data = Pattern(5 * P);
  for (std::int64_t page = 0; page < 5; ++page) {  // part-page writes, so each is cached
    ASSERT_EQ(V_seek64(f, page * P, 0), 0);
    ASSERT_EQ(V_write64(data.data() + page * P, 1, static_cast<std::size_t>(P - 1), f), static_cast<std::size_t>(P - 1));
  }
  ASSERT_EQ(f->numPages, 5);
  ASSERT_EQ(V_setcache64(f, 2), 0);
  EXPECT_EQ(f->numPages, 2);
  EXPECT_EQ(f->maxPages, 2);
  EXPECT_EQ(f->mruPage->pageNumber, 4);
  EXPECT_EQ(f->lruPage->pageNumber, 3);
  EXPECT_EQ(f->blockWrites, 3) << "pages 0 to 2 were written before release";
  EXPECT_TRUE(PagedFileInvariantsHold(f));
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
  std::vector<unsigned char> disk = FileBytes(Path("a"));
  ASSERT_EQ(disk.size(), static_cast<std::size_t>(5 * P - 1));
  for (std::int64_t page = 0; page < 5; ++page) {
    EXPECT_EQ(std::memcmp(disk.data() + page * P, data.data() + page * P, P - 1), 0) << page;
  }
}

TEST_F(PagedFileTest, WholeUncachedPagesBypassTheCache) {
  std::vector<unsigned char> data = Pattern(8 * P + 100);
  WriteFile(Path("a"), data);
  PagedFile *f = V_open64(Path("a").c_str(), "r");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 300), 0);
  std::vector<unsigned char> back(data.size());
  ASSERT_EQ(V_read64(back.data(), 1, back.size(), f), back.size());
  EXPECT_EQ(back, data);
  EXPECT_EQ(f->blockReads, 9) << "counted per page";
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 1)
      << "the eight whole pages move in one transfer, the final part page with them";
  EXPECT_EQ(f->pageIns, 1) << "only the final part page is cached";
  EXPECT_EQ(f->numPages, 1);
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0);
}

// Writes that meet inside a page: a write that finds a page cached, fills it to its
// end and goes on over whole uncached pages sends that page to disk before its run, so
// the file holds the bytes in offset order before the close. The page stays usable: it
// is evicted clean, brought back in and changed by a later part write, and the close
// leaves every byte where a plain model of the file puts it (a byte vector the same
// writes are copied into, zeros where nothing was written; for an existing file, its
// bytes first). Both offset families, a new and an existing file.
TEST_F(PagedFileTest, PageWhereTwoRunsMeetGoesOutBeforeTheRunAndKeepsLaterWrites) {
  struct Family {
    const char *name;
    PagedFile *(*open)(const char *, const char *);
    int (*setcache)(PagedFile *, std::int32_t);
    int (*seek)(PagedFile *, std::int64_t, int);
    std::size_t (*write)(const void *, std::size_t, std::size_t, PagedFile *);
    std::size_t (*read)(void *, std::size_t, std::size_t, PagedFile *);
    int (*close)(PagedFile *, OpenCDF *, PagedFileStats *);
  };
  const Family families[] = {{"current", V_open64, V_setcache64, V_seek64, V_write64, V_read64, V_close64},
                             {"legacy", V_open, V_setcache, V_seek, V_write, V_read, V_close}};
  for (const Family &fam : families) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(fam.name) + (existing ? " existing file" : " new file"));
      std::vector<unsigned char> model = existing ? Pattern(3 * P + 17, 9) : std::vector<unsigned char>{};
      if (existing) WriteFile(Path("m"), model);
      PagedFile *f = fam.open(Path("m").c_str(), existing ? "r+" : "w+");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(fam.setcache(f, 3), 0);
      unsigned seed = 0;
      auto put = [&](std::int64_t from, std::int64_t to) {
        std::vector<unsigned char> data = Pattern(to - from, ++seed);
        ASSERT_EQ(fam.seek(f, from, 0), 0);
        ASSERT_EQ(fam.write(data.data(), 1, data.size(), f), data.size());
        if (model.size() < static_cast<std::size_t>(to)) model.resize(static_cast<std::size_t>(to), 0);
        std::copy(data.begin(), data.end(), model.begin() + from);
      };
      put(P / 2, 2 * P + 100);      // leaves page 2 cached, filled to 2P + 100
      put(2 * P + 100, 5 * P + 7);  // completes page 2, then pages 3 and 4 whole
      std::vector<unsigned char> disk = FileBytes(Path("m"));
      ASSERT_GE(disk.size(), static_cast<std::size_t>(5 * P));
      EXPECT_TRUE(std::equal(model.begin() + P, model.begin() + 5 * P, disk.begin() + P))
          << "pages 1 to 4 are on disk, page 2 among them";
      EXPECT_EQ(f->pageOuts, 0);
      put(7 * P + 1, 7 * P + 10);  // takes the clean page 2's buffer without a write
      EXPECT_EQ(f->pageOuts, 0);
      EXPECT_EQ(f->pageIndex.count(2), 0u);
      put(2 * P + 50, 2 * P + 300);  // brings page 2 back and changes it
      EXPECT_TRUE(PagedFileInvariantsHold(f));
      std::vector<unsigned char> back(model.size());
      ASSERT_EQ(fam.seek(f, 0, 0), 0);
      ASSERT_EQ(fam.read(back.data(), 1, back.size(), f), back.size());
      EXPECT_TRUE(back == model);
      ASSERT_EQ(fam.close(f, nullptr, nullptr), 0);
      EXPECT_TRUE(FileBytes(Path("m")) == model);
      unlink(Path("m").c_str());
    }
  }
}

TEST_F(PagedFileTest, ClearDropsPendingChanges) {
  std::vector<unsigned char> data = Pattern(100);
  WriteFile(Path("a"), data);
  PagedFile *f = V_open(Path("a").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_putc(0x41, f), 0x41);
  ASSERT_EQ(V_clear(f), 0);
  ASSERT_EQ(V_seek(f, 0, 0), 0);
  EXPECT_EQ(V_getc(f), 0x41) << "the page stays cached";
  EXPECT_EQ(V_close(f, nullptr, nullptr), 0);
  EXPECT_EQ(FileBytes(Path("a")), data);
}

TEST_F(PagedFileTest, FamiliesKeepTheirOwnLengthsAndPositions) {
  PagedFile *f = V_scratch(nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_putc64(7, f), 7);
  ASSERT_EQ(V_putc64(300, f), 300) << "returns the argument; writes its low byte";
  EXPECT_EQ(f->length64, 2);
  EXPECT_EQ(f->length32, 0);
  EXPECT_EQ(V_tell(f), 0);
  EXPECT_EQ(V_getc(f), -1) << "nothing within the legacy length";
  ASSERT_EQ(V_seek64(f, 0, 0), 0);
  EXPECT_EQ(V_getc64(f), 7);
  EXPECT_EQ(V_getc64(f), 300 & 0xFF);
  EXPECT_EQ(V_getc64(f), -1);
  EXPECT_EQ(V_eof(f), 1);
  EXPECT_EQ(V_delete64(f, nullptr), 0);
}

// a scratch stream's pages are found through a map, so page numbers beyond the
// old fixed table of 200,000 slots work, and a lookup on a fileless scratch stream
// does not reorder the list.
TEST_F(PagedFileTest, ScratchPagesBeyondTwoHundredThousandAndLookupOrder) {
  PagedFile *f = V_scratch(dir_.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 3), 0);
  const std::int64_t far = 250000 * P + 17;
  unsigned char in[4] = {1, 2, 3, 4}, out[4] = {0};
  ASSERT_EQ(V_seek64(f, far, 0), 0);
  ASSERT_EQ(V_write64(in, 1, 4, f), 4u);
  ASSERT_EQ(V_seek64(f, far, 0), 0);
  ASSERT_EQ(V_read64(out, 1, 4, f), 4u);
  EXPECT_EQ(std::memcmp(in, out, 4), 0);
  EXPECT_EQ(f->stream, nullptr);
  EXPECT_EQ(f->length64, far + 4);
  // Reserved-but-unwritten bytes of the fileless stream read as zeros.
  ASSERT_EQ(V_seek64(f, 5 * P, 0), 0);
  ASSERT_EQ(V_read64(out, 1, 4, f), 4u);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
  ASSERT_EQ(V_delete64(f, nullptr), 0);

  // Fileless, limit 2: pages 0 and 1 dirty, a read of page 0 leaves page 0 the tail.
  for (bool scratch : {true, false}) {
    SCOPED_TRACE(scratch ? "scratch" : "named");
    f = scratch ? V_scratch(dir_.c_str(), nullptr) : V_open64(Path("n").c_str(), "w+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(V_setcache64(f, 2), 0);
    for (std::int64_t page : {0, 1}) {
      ASSERT_EQ(V_seek64(f, page * P, 0), 0);
      ASSERT_EQ(V_write64(in, 1, 4, f), 4u);
    }
    ASSERT_EQ(V_seek64(f, 0, 0), 0);
    ASSERT_EQ(V_read64(out, 1, 4, f), 4u);
    EXPECT_EQ(f->lruPage->pageNumber, scratch ? 0 : 1);
    ASSERT_EQ(V_seek64(f, 2 * P, 0), 0);
    ASSERT_EQ(V_write64(in, 1, 4, f), 4u);
    EXPECT_EQ(f->pageOuts, 1);
    EXPECT_EQ(f->pageIndex.count(scratch ? 0 : 1), 0u) << "the tail page was evicted";
    EXPECT_TRUE(PagedFileInvariantsHold(f));
    ASSERT_EQ(V_delete64(f, nullptr), 0);
  }
}

// bytes reserved inside the logical length but never written read as zeros,
// and flush and close make the file reach its logical length.
TEST_F(PagedFileTest, ReservedBytesReadAsZerosAndReachTheDisk) {
  std::vector<unsigned char> data = Pattern(100);
  WriteFile(Path("a"), data);
  PagedFile *f = V_open64(Path("a").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 4), 0);
  f->length64 = 3 * P + 50;  // as the record allocator reserves space at the end
  std::vector<unsigned char> back(static_cast<std::size_t>(f->length64));
  ASSERT_EQ(V_read64(back.data(), 1, back.size(), f), back.size());
  EXPECT_EQ(f->error, 0);
  EXPECT_EQ(std::memcmp(back.data(), data.data(), 100), 0);
  for (std::size_t i = 100; i < back.size(); ++i) ASSERT_EQ(back[i], 0) << i;
  ASSERT_EQ(V_flush64(f), 0);
  EXPECT_EQ(FileBytes(Path("a")).size(), static_cast<std::size_t>(3 * P + 50));
  // The close extends as well.
  f->length64 = 4 * P + 1;
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
  std::vector<unsigned char> disk = FileBytes(Path("a"));
  EXPECT_EQ(disk.size(), static_cast<std::size_t>(4 * P + 1));
  EXPECT_EQ(std::memcmp(disk.data(), data.data(), 100), 0);
}

// The seam: the Nth read, write, seek or flush fails.
TEST_F(PagedFileTest, TransfersAreTriedFiveTimes) {
  std::vector<unsigned char> data = Pattern(2 * P);
  WriteFile(Path("a"), data);
  struct Case {
    testing::IoOp op;
    long failures;
    bool ok;
  };
  for (Case c : {Case{testing::IoOp::kRead, 4, true}, Case{testing::IoOp::kRead, 5, false}, Case{testing::IoOp::kSeek, 1, false}}) {
    SCOPED_TRACE(static_cast<int>(c.op) * 10 + c.failures);
    PagedFile *f = V_open64(Path("a").c_str(), "r");
    ASSERT_NE(f, nullptr);
    testing::ClearIoFailures();
    testing::FailIoNth(c.op, 1, c.failures);
    unsigned char buf[10];
    EXPECT_EQ(V_read64(buf, 1, 10, f), c.ok ? 10u : 0u);
    EXPECT_EQ(f->error, c.ok ? 0 : 1);
    if (c.op == testing::IoOp::kSeek) {
      EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 0) << "a failed seek stops the attempts";
    }
    if (!c.ok) {
      // Sticky: every later operation but the reporting ones refuses the stream.
      testing::ClearIoFailures();
      EXPECT_EQ(V_read64(buf, 1, 10, f), 0u);
      EXPECT_EQ(V_seek64(f, 0, 0), -1);
      EXPECT_EQ(V_tell64(f), -1);
      EXPECT_EQ(V_setcache64(f, 3), -1);
      EXPECT_EQ(V_flush64(f), -1);
      EXPECT_EQ(V_error(f), 1);
      EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 0);
    }
    EXPECT_EQ(V_close64(f, nullptr, nullptr), 0) << "a stream in error is still closed";
  }
}

TEST_F(PagedFileTest, FailedWritesKeepWhatWasSaved) {
  std::vector<unsigned char> first = Pattern(P, 1), second = Pattern(P, 2);
  PagedFile *f = V_open64(Path("a").c_str(), "w+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 4), 0);
  ASSERT_EQ(V_write64(first.data(), 1, 10, f), 10u);
  ASSERT_EQ(V_flush64(f), 0);
  ASSERT_EQ(V_seek64(f, 0, 0), 0);
  ASSERT_EQ(V_write64(second.data(), 1, 10, f), 10u);
  testing::FailIoNth(testing::IoOp::kWrite, 1, 5);
  EXPECT_EQ(V_flush64(f), -1);
  EXPECT_EQ(f->error, 1);
  // The page is still dirty; the save helper may retry without setting a flag.
  testing::ClearIoFailures();
  testing::FailIoNth(testing::IoOp::kWrite, 1, 5);
  EXPECT_EQ(FlushCache64(f, f->mruPage), 0);
  testing::ClearIoFailures();
  std::vector<unsigned char> disk = FileBytes(Path("a"));
  ASSERT_EQ(disk.size(), 10u);
  EXPECT_EQ(std::memcmp(disk.data(), first.data(), 10), 0) << "the saved bytes are intact";
  // The close writes the page that stayed dirty: the change is not lost.
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0);
  EXPECT_EQ(std::memcmp(FileBytes(Path("a")).data(), second.data(), 10), 0);
  // A flush failure of the stdio stream sets the flag too.
  f = V_open64(Path("a").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  testing::FailIoNth(testing::IoOp::kFlush, 1);
  EXPECT_EQ(V_flush64(f), -1);
  EXPECT_EQ(f->error, 1);
  // A close whose page writes fail reports -1 but releases the stream.
  testing::ClearIoFailures();
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0);
  f = V_open64(Path("a").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_write64(first.data(), 1, 10, f), 10u);
  testing::FailIoNth(testing::IoOp::kWrite, 1, 5);
  EXPECT_EQ(V_close64(f, nullptr, nullptr), -1);
  testing::ClearIoFailures();
  EXPECT_EQ(std::memcmp(FileBytes(Path("a")).data(), second.data(), 10), 0);
}

TEST_F(PagedFileTest, EvictionFailureSetsTheFlag) {
  PagedFile *f = V_open64(Path("a").c_str(), "w+");
  ASSERT_NE(f, nullptr);
  unsigned char b = 1;
  ASSERT_EQ(V_write64(&b, 1, 1, f), 1u);
  ASSERT_EQ(V_seek64(f, P, 0), 0);
  testing::FailIoNth(testing::IoOp::kWrite, 1, 5);
  EXPECT_EQ(V_write64(&b, 1, 1, f), 0u);
  EXPECT_EQ(f->error, 1);
  testing::ClearIoFailures();
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0);
}

TEST_F(PagedFileTest, FailedShrinkKeepsEveryPage) {
  PagedFile *f = V_open64(Path("a").c_str(), "w+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 3), 0);
  unsigned char b = 9;
  for (std::int64_t page = 0; page < 3; ++page) {
    ASSERT_EQ(V_seek64(f, page * P, 0), 0);
    ASSERT_EQ(V_write64(&b, 1, 1, f), 1u);
  }
  testing::FailIoNth(testing::IoOp::kWrite, 1, 5);
  EXPECT_EQ(V_setcache64(f, 1), -1);
  EXPECT_EQ(f->error, 1);
  EXPECT_EQ(f->numPages, 3);
  EXPECT_EQ(f->maxPages, 3);
  testing::ClearIoFailures();
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0);
  EXPECT_EQ(FileBytes(Path("a")).size(), static_cast<std::size_t>(2 * P + 1)) << "the close wrote them all";
}

TEST_F(PagedFileTest, FreeCachesDropsPagesUnwritten) {
  std::vector<unsigned char> data = Pattern(50);
  WriteFile(Path("a"), data);
  PagedFile *f = V_open(Path("a").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_putc(0, f), 0);
  f->error = 1;  // the page release is allowed on a stream in error
  EXPECT_EQ(V_freecaches(f), 0);
  EXPECT_EQ(f->numPages, 0);
  EXPECT_EQ(f->mruPage, nullptr);
  EXPECT_EQ(V_close(f, nullptr, nullptr), 0);
  EXPECT_EQ(FileBytes(Path("a")), data);
}

// The read-only copies hanging on a stream are released with it.
int g_releases = 0;

TEST_F(PagedFileTest, MetadataCopiesAreReleasedWithTheStream) {
  g_releases = 0;
  PagedFile *f = V_scratch(nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->metadata.curAttrIndex, -1);
  EXPECT_EQ(f->metadata.curEntryIndex, -1);
  static int copy;  // stands for a copy; the paged file never looks inside
  f->metadata.gdrCopy64 = reinterpret_cast<GDRRecord64 *>(&copy);
  f->metadata.release = [](MetadataCache *cache) {
    ++g_releases;
    cache->gdrCopy64 = nullptr;
  };
  EXPECT_EQ(V_delete64(f, nullptr), 0);
  EXPECT_EQ(g_releases, 1);
}

// one process-wide budget of pages. A scratch stream at the budget spills as
// at its own limit; a named stream reuses its pages.
TEST_F(PagedFileTest, PageBudgetBoundsEveryStream) {
  testing::SetPageBudget(4);
  EXPECT_EQ(PageBudget(), 4);
  PagedFile *scratch = V_scratch(dir_.c_str(), nullptr);
  ASSERT_NE(scratch, nullptr);
  ASSERT_EQ(V_setcache64(scratch, 200000), 0);
  std::vector<unsigned char> data = Pattern(10 * P);
  ASSERT_EQ(V_write64(data.data(), 1, data.size(), scratch), data.size());
  EXPECT_EQ(scratch->numPages, 4);
  EXPECT_EQ(scratch->maxPages, 200000) << "the stream's own limit stays as set";
  EXPECT_EQ(scratch->pageOuts, 6);
  EXPECT_NE(scratch->stream, nullptr);
  // A second stream at the budget still gets one page to work with.
  PagedFile *named = V_open64(Path("a").c_str(), "w+");
  ASSERT_NE(named, nullptr);
  ASSERT_EQ(V_setcache64(named, 300), 0);
  for (std::int64_t page = 0; page < 3; ++page) {
    ASSERT_EQ(V_seek64(named, page * P + 1, 0), 0);
    ASSERT_EQ(V_write64(data.data(), 1, 10, named), 10u);
  }
  EXPECT_EQ(named->numPages, 1);
  EXPECT_EQ(PagesInUse(), 5);
  std::vector<unsigned char> back(data.size());
  ASSERT_EQ(V_seek64(scratch, 0, 0), 0);
  ASSERT_EQ(V_read64(back.data(), 1, back.size(), scratch), back.size());
  EXPECT_EQ(back, data);
  EXPECT_EQ(V_delete64(scratch, nullptr), 0);
  EXPECT_EQ(V_close64(named, nullptr, nullptr), 0);
  testing::SetPageBudget(0);
  EXPECT_GE(PageBudget(), 1024);
}

TEST_F(PagedFileTest, CloseOfAWritableChecksummedCdfSucceeds) {
  // The digest itself is the checksum code's (tests/engine/integrity): a file without
  // a CDF header cannot have one located, so only the method none closes cleanly here.
  for (std::int64_t method : {CHECKSUM_NONE}) {
    OpenCDF *cdf = NewOpenCDF();
    ASSERT_NE(cdf, nullptr);
    cdf->accessMode = ACCESS_READ_WRITE;
    cdf->checksumMethod = method;
    PagedFile *f = V_open64(Path("c").c_str(), "w+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(V_write64("x", 1, 1, f), 1u);
    EXPECT_EQ(V_close64(f, cdf, nullptr), 0);
    DeleteOpenCDF(cdf);
  }
}

}  // namespace
}  // namespace cdf
