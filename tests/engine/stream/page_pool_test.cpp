// The page pool shared by the streams of a process, and the scattered reads of the
// whole-file validation: neither may change a byte that a stream reads or writes.
#include "core/testing.h"
#include "engine/stream/paged_file.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/stream/file_io.h"
#include "tests/engine/stream/paged_file_fixture.h"

namespace cdf {
namespace {

class PagePoolTest : public PagedFileTest {
 protected:
  // Leaves `pages` pages in the pool, every byte of them non-zero: a scratch stream
  // fills them through its cache and is deleted.
  void PoolDirtyPages(std::int64_t pages) {
    PagedFile *s = V_scratch(dir_.c_str(), nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(V_setcache64(s, static_cast<std::int32_t>(pages)), 0);
    std::vector<unsigned char> fill(static_cast<std::size_t>(pages * P), 0xA5);
    ASSERT_EQ(V_write64(fill.data(), 1, fill.size(), s), fill.size());
    ASSERT_EQ(s->numPages, pages);
    ASSERT_EQ(V_delete64(s, nullptr), 0);
    ASSERT_GE(PagesPooled(), pages);
  }
};

// A page the pool hands out held another stream's bytes: wherever the file gives it
// none, it must read as zeros, whether it was brought in from disk (a short file, bytes
// only reserved) or taken for a write beyond the end (the bytes around the write).
TEST_F(PagePoolTest, APageFromThePoolReadsAsZerosWhereTheFileGivesNoBytes) {
  PoolDirtyPages(8);
  const std::int64_t pooled = PagesPooled();

  // Brought in: 100 bytes on disk, the logical length reserved to 2.5 pages.
  std::vector<unsigned char> head = Pattern(100, 1);
  WriteFile(Path("short"), head);
  PagedFile *f = V_open64(Path("short").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 8), 0);
  f->length64 = 2 * P + P / 2;
  std::vector<unsigned char> back(static_cast<std::size_t>(f->length64), 0xEE);
  ASSERT_EQ(V_seek64(f, 10, 0), 0);
  // Starts inside page 0 and ends inside page 2: both ends through the cache.
  ASSERT_EQ(V_read64(back.data(), 1, back.size() - 10, f), back.size() - 10);
  EXPECT_LT(PagesPooled(), pooled) << "the pages were taken from the pool";
  EXPECT_EQ(std::memcmp(back.data(), head.data() + 10, 90), 0);
  for (std::size_t i = 90; i < back.size() - 10; ++i) ASSERT_EQ(back[i], 0) << i;
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);

  // Taken for writes beyond the end: a new file, 10 bytes at 1000 and 20 bytes that
  // end 5 bytes before the end of page 2; every other byte up to the end is zero.
  PoolDirtyPages(8);
  f = V_open64(Path("new").c_str(), "w+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 8), 0);
  std::vector<unsigned char> a = Pattern(10, 2), b = Pattern(20, 3);
  ASSERT_EQ(V_seek64(f, 1000, 0), 0);
  ASSERT_EQ(V_write64(a.data(), 1, a.size(), f), a.size());
  ASSERT_EQ(V_seek64(f, 3 * P - 25, 0), 0);
  ASSERT_EQ(V_write64(b.data(), 1, b.size(), f), b.size());
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
  std::vector<unsigned char> disk = FileBytes(Path("new"));
  ASSERT_EQ(disk.size(), static_cast<std::size_t>(3 * P - 5));
  std::vector<unsigned char> expected(disk.size(), 0);
  std::memcpy(expected.data() + 1000, a.data(), a.size());
  std::memcpy(expected.data() + 3 * P - 25, b.data(), b.size());
  EXPECT_TRUE(disk == expected) << "a byte of an earlier stream reached the file";
}

// A transfer that starts and ends inside pages: the two end pieces go through the
// cache, the whole pages between go straight between the caller and the file.
TEST_F(PagePoolTest, TransfersStartingAndEndingInsidePagesKeepEveryByte) {
  PoolDirtyPages(4);
  std::vector<unsigned char> data = Pattern(6 * P, 4);
  WriteFile(Path("a"), data);
  PagedFile *f = V_open64(Path("a").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 300), 0);
  const std::int64_t from = P / 3, to = 5 * P + 7;
  std::vector<unsigned char> back(static_cast<std::size_t>(to - from));
  ASSERT_EQ(V_seek64(f, from, 0), 0);
  ASSERT_EQ(V_read64(back.data(), 1, back.size(), f), back.size());
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + from));
  EXPECT_EQ(f->pageIns, 2) << "only the first and the last page are cached";
  EXPECT_EQ(f->blockReads, 6);
  // Overwritten in place with other bytes, across the same pages.
  std::vector<unsigned char> other = Pattern(to - from, 5);
  ASSERT_EQ(V_seek64(f, from, 0), 0);
  ASSERT_EQ(V_write64(other.data(), 1, other.size(), f), other.size());
  EXPECT_EQ(f->numPages, 2);
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
  std::copy(other.begin(), other.end(), data.begin() + from);
  EXPECT_TRUE(FileBytes(Path("a")) == data);
}

// Page buffers are carved from shared blocks of memory: the buffers of pages held at
// once never overlap, a buffer given back (the budget leaving the pool no room) takes
// none of the bytes of the pages still held with it, and a buffer given back and taken
// again holds none of its old bytes where the file gives the new page none.
TEST_F(PagePoolTest, BuffersOfPagesHeldAtOnceNeverShareBytes) {
  // 40 pages of a file, each brought in by two reads of its halves and so held in the
  // cache; a copy of the bytes at the file's end tells a cached byte from a reread one.
  std::vector<unsigned char> data = Pattern(40 * P, 11);
  WriteFile(Path("a"), data);
  PagedFile *s = V_open64(Path("a").c_str(), "r");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(V_setcache64(s, 40), 0);
  std::vector<unsigned char> back(data.size());
  for (std::int64_t half = 0; half < 80; ++half) {
    ASSERT_EQ(V_read64(back.data() + half * (P / 2), 1, P / 2, s), static_cast<std::size_t>(P / 2));
  }
  ASSERT_EQ(s->numPages, 40);
  ASSERT_EQ(s->pageIns, 40);
  ASSERT_TRUE(back == data) << "two held pages share bytes";

  // Keep 5 pages spread over the buffers (made most recently used by a byte read of
  // each); the budget leaves the pool room for 3 of the 35 given back, the other 32
  // return to the system while their neighbours are still held.
  const std::int64_t keep[] = {3, 11, 19, 26, 34};
  unsigned char byte = 0;
  for (std::int64_t page : keep) {
    ASSERT_EQ(V_seek64(s, page * P, 0), 0);
    ASSERT_EQ(V_read64(&byte, 1, 1, s), 1u);
  }
  testing::SetPageBudget(8);
  ASSERT_EQ(V_setcache64(s, 5), 0);
  EXPECT_EQ(PagesPooled(), 3);
  auto keptPagesHold = [&] {
    const std::int64_t pageIns = s->pageIns;
    for (std::int64_t page : keep) {
      std::vector<unsigned char> got(static_cast<std::size_t>(P));
      if (V_seek64(s, page * P, 0) != 0 || V_read64(got.data(), 1, got.size(), s) != got.size()) return false;
      if (!std::equal(got.begin(), got.end(), data.begin() + page * P)) return false;
    }
    return s->pageIns == pageIns && s->blockReads == 40;
  };
  EXPECT_TRUE(keptPagesHold()) << "a held page lost bytes";

  // A new file takes 20 pages, for 10 bytes in the middle of each: the pool's, then
  // buffers given back before. Every other byte of the file is zero.
  testing::SetPageBudget(0);
  PagedFile *f = V_open64(Path("new").c_str(), "w+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 20), 0);
  std::vector<unsigned char> piece = Pattern(10, 12);
  std::vector<unsigned char> expected(static_cast<std::size_t>(20 * P), 0);
  for (std::int64_t page = 0; page < 20; ++page) {
    ASSERT_EQ(V_seek64(f, page * P + P / 2, 0), 0);
    ASSERT_EQ(V_write64(piece.data(), 1, piece.size(), f), piece.size());
    std::copy(piece.begin(), piece.end(), expected.begin() + page * P + P / 2);
  }
  ASSERT_EQ(f->numPages, 20);
  ASSERT_EQ(V_seek64(f, 20 * P - 1, 0), 0);
  ASSERT_EQ(V_write64(expected.data(), 1, 1, f), 1u);
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
  EXPECT_TRUE(FileBytes(Path("new")) == expected) << "a byte of an earlier page reached the file";
  EXPECT_TRUE(keptPagesHold()) << "a held page changed";
  ASSERT_EQ(V_close64(s, nullptr, nullptr), 0);
}

// A read that runs over whole uncached pages into part of the next page reads that page
// whole into the cache in the same system call: the caller gets every byte, the page
// holds its own (zeros past the bytes on disk, whatever its buffer held before), and the
// counters are those of a run and a page-in. A failed read brings no page in.
TEST_F(PagePoolTest, ARunEndingInsideAPageBringsThatPageInWithIt) {
  struct Case {
    const char *name;
    std::int64_t onDisk;  // bytes of the file on disk
    std::int64_t length;  // its logical length (bytes past the disk only reserved)
    std::int64_t from, to;  // the read
  };
  for (const Case &c : {Case{"page on disk", 6 * P, 6 * P, P, 4 * P + 1000},
                        Case{"page partly on disk", 3 * P + 100, 4 * P, 0, 3 * P + 1000},
                        Case{"ends a byte into the page", 5 * P, 5 * P, 2 * P, 4 * P + 1}}) {
    SCOPED_TRACE(c.name);
    PoolDirtyPages(4);
    std::vector<unsigned char> data = Pattern(c.onDisk, 13);
    WriteFile(Path("a"), data);
    std::vector<unsigned char> model = data;
    model.resize(static_cast<std::size_t>(c.length), 0);
    PagedFile *f = V_open64(Path("a").c_str(), "r+");  // the close extends it to its length
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(V_setcache64(f, 300), 0);
    f->length64 = c.length;
    testing::ClearIoFailures();
    std::vector<unsigned char> back(static_cast<std::size_t>(c.to - c.from));
    ASSERT_EQ(V_seek64(f, c.from, 0), 0);
    ASSERT_EQ(V_read64(back.data(), 1, back.size(), f), back.size());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), model.begin() + c.from));
    const std::int64_t last = (c.to - 1) / P;
    EXPECT_EQ(f->pageIns, 1);
    EXPECT_EQ(f->blockReads, last - c.from / P + 1) << "one per page";
    EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 1);
    ASSERT_EQ(f->numPages, 1);
    EXPECT_EQ(f->mruPage->pageNumber, last);
    // The rest of the last page comes from the cache.
    std::vector<unsigned char> rest(static_cast<std::size_t>(std::min((last + 1) * P, c.length) - last * P));
    ASSERT_EQ(V_seek64(f, last * P, 0), 0);
    ASSERT_EQ(V_read64(rest.data(), 1, rest.size(), f), rest.size());
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), model.begin() + last * P));
    EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 1) << "served from the cache";
    ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
  }
  // Every try of the one transfer fails: nothing is cached, the stream is in error.
  WriteFile(Path("b"), Pattern(4 * P, 14));
  PagedFile *f = V_open64(Path("b").c_str(), "r");
  ASSERT_NE(f, nullptr);
  testing::ClearIoFailures();
  testing::FailIoNth(testing::IoOp::kRead, 1, 5);
  std::vector<unsigned char> back(static_cast<std::size_t>(2 * P + 10));
  EXPECT_EQ(V_read64(back.data(), 1, back.size(), f), 0u);
  EXPECT_EQ(f->error, 1);
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 5) << "tried five times";
  EXPECT_EQ(f->numPages, 0) << "no page brought in";
  EXPECT_EQ(f->pageIns, 0);
  testing::ClearIoFailures();
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0);

  // The only page of the cache is dirty and cannot be written out to make room: the
  // read fails once that write has been tried five times, and reads nothing.
  f = V_open64(Path("b").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 1), 0);
  ASSERT_EQ(V_seek64(f, 3 * P + 5, 0), 0);
  ASSERT_EQ(V_write64(back.data(), 1, 10, f), 10u);
  testing::ClearIoFailures();
  testing::FailIoNth(testing::IoOp::kWrite, 1, 100);
  ASSERT_EQ(V_seek64(f, 0, 0), 0);
  EXPECT_EQ(V_read64(back.data(), 1, back.size(), f), 0u);
  EXPECT_EQ(f->error, 1);
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kWrite), 5) << "the write-out tried five times, once";
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 0);
  testing::ClearIoFailures();
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0) << "the dirty page still goes out at the close";
  std::vector<unsigned char> disk = FileBytes(Path("b"));
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 10, disk.begin() + 3 * P + 5));
}

// Pages in use and pooled together never pass the page budget; a lower budget trims
// the pool at once.
TEST_F(PagePoolTest, ThePoolStaysWithinThePageBudget) {
  testing::SetPageBudget(6);
  PagedFile *s = V_scratch(dir_.c_str(), nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(V_setcache64(s, 1000), 0);
  std::vector<unsigned char> data = Pattern(10 * P, 6);
  ASSERT_EQ(V_write64(data.data(), 1, data.size(), s), data.size());
  EXPECT_EQ(PagesInUse(), 6);
  EXPECT_LE(PagesInUse() + PagesPooled(), 6);
  ASSERT_EQ(V_setcache64(s, 2), 0);
  EXPECT_EQ(PagesInUse(), 2);
  EXPECT_EQ(PagesPooled(), 4) << "released pages are kept while the budget has room";
  ASSERT_EQ(V_delete64(s, nullptr), 0);
  EXPECT_EQ(PagesPooled(), 6);
  testing::SetPageBudget(3);
  EXPECT_EQ(PagesPooled(), 3);
  // A second stream takes its pages from the pool.
  PagedFile *f = V_open64(Path("b").c_str(), "w+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 300), 0);
  for (std::int64_t page = 0; page < 3; ++page) {
    ASSERT_EQ(V_seek64(f, page * P + 1, 0), 0);
    ASSERT_EQ(V_write64(data.data(), 1, 10, f), 10u);
  }
  EXPECT_EQ(PagesInUse(), 3);
  EXPECT_EQ(PagesPooled(), 0);
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
  EXPECT_EQ(PagesPooled(), 3);
}

// Scattered reads (the validation's) give the bytes the cache would give: cached
// (dirty) pages first, zeros past the disk, nothing stale after a write; they bring no
// page in and each block read counts as one disk read.
TEST_F(PagePoolTest, ScatteredReadsGiveTheBytesOfTheCache) {
  std::vector<unsigned char> data = Pattern(6 * P + 100, 7);
  WriteFile(Path("a"), data);
  PagedFile *f = V_open64(Path("a").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(V_setcache64(f, 4), 0);
  f->length64 = 7 * P;  // reserved past the 6 pages and 100 bytes on disk
  std::vector<unsigned char> dirty = Pattern(16, 8);
  ASSERT_EQ(V_seek64(f, 4 * P + 40, 0), 0);
  ASSERT_EQ(V_write64(dirty.data(), 1, dirty.size(), f), dirty.size());
  std::vector<unsigned char> model = data;
  model.resize(static_cast<std::size_t>(7 * P), 0);
  std::copy(dirty.begin(), dirty.end(), model.begin() + 4 * P + 40);
  const std::int64_t pageInsBefore = f->pageIns;
  {
    ScatteredReads scattered(f);
    struct Piece {
      std::int64_t at, bytes;
    };
    // Record-header sized pieces, each in a page of its own: across a block boundary,
    // across a page boundary, in a dirty cached page, across the end of the disk and
    // past it (in the block read just before).
    for (Piece p : {Piece{2048 - 4, 8}, Piece{2 * P - 6, 12}, Piece{3 * P + 16, 4}, Piece{4 * P + 36, 24},
                    Piece{5 * P + 3, 8}, Piece{6 * P + 90, 20}, Piece{6 * P + 200, 8}}) {
      SCOPED_TRACE(p.at);
      std::vector<unsigned char> got(static_cast<std::size_t>(p.bytes));
      ASSERT_EQ(V_seek64(f, p.at, 0), 0);
      ASSERT_EQ(V_read64(got.data(), 1, got.size(), f), got.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), model.begin() + p.at));
    }
    EXPECT_EQ(f->pageIns, pageInsBefore) << "no page brought in";
    // A whole page written straight to the file: what was read of it is not kept.
    std::vector<unsigned char> page5 = Pattern(P, 9);
    ASSERT_EQ(V_seek64(f, 5 * P, 0), 0);
    ASSERT_EQ(V_write64(page5.data(), 1, page5.size(), f), page5.size());
    EXPECT_EQ(f->numPages, 1) << "the whole page went straight to the file";
    unsigned char got[8];
    ASSERT_EQ(V_seek64(f, 5 * P + 3, 0), 0);
    ASSERT_EQ(V_read64(got, 1, 8, f), 8u);
    EXPECT_EQ(std::memcmp(got, page5.data() + 3, 8), 0);
    // A second block of a page that already gave one: the page is read densely.
    ASSERT_EQ(V_seek64(f, 3 * P + 16, 0), 0);
    ASSERT_EQ(V_read64(got, 1, 4, f), 4u);
    EXPECT_EQ(f->pageIns, pageInsBefore);
    ASSERT_EQ(V_seek64(f, 3 * P + 60000, 0), 0);
    ASSERT_EQ(V_read64(got, 1, 8, f), 8u);
    EXPECT_EQ(std::memcmp(got, model.data() + 3 * P + 60000, 8), 0);
    EXPECT_EQ(f->pageIns, pageInsBefore + 1);
  }
  EXPECT_EQ(f->scatteredReads, 0);
  EXPECT_EQ(f->sideBlocks, nullptr) << "the blocks go with the mode";
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
}

// The buffers of side blocks are kept for the next stream read in scattered pieces: a
// block read into one again holds the new file's bytes, and zeros where that file has
// none on disk, never the bytes an earlier stream left in it.
TEST_F(PagePoolTest, SideBlocksOfAnEarlierStreamLeaveNoBytesBehind) {
  auto scatteredRead = [](PagedFile *f, std::int64_t at, std::size_t bytes) {
    std::vector<unsigned char> got(bytes);
    ScatteredReads scattered(f);
    if (V_seek64(f, at, 0) != 0 || V_read64(got.data(), 1, got.size(), f) != got.size()) got.clear();
    return got;
  };
  // An earlier stream fills blocks at offsets 0, 2048 and 4096 of three pages.
  std::vector<unsigned char> first = Pattern(3 * P, 15);
  WriteFile(Path("first"), first);
  PagedFile *f = V_open64(Path("first").c_str(), "r");
  ASSERT_NE(f, nullptr);
  for (std::int64_t page = 0; page < 3; ++page) {
    for (std::int64_t at : {std::int64_t{8}, std::int64_t{2048 + 8}, std::int64_t{4096 + 8}}) {
      ASSERT_FALSE(scatteredRead(f, page * P + at, 8).empty());
    }
  }
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
  // A file of 1000 bytes, 3 pages long, the rest only reserved: every byte past the
  // 1000 on disk reads as zero, in the block that holds the end of the disk and after.
  std::vector<unsigned char> second = Pattern(1000, 16);
  WriteFile(Path("second"), second);
  f = V_open64(Path("second").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  f->length64 = 3 * P;
  std::vector<unsigned char> model = second;
  model.resize(static_cast<std::size_t>(3 * P), 0);
  for (std::int64_t at : {std::int64_t{990}, std::int64_t{1500}, std::int64_t{2048 + 100}, P + 8, 2 * P + 4096}) {
    SCOPED_TRACE(at);
    std::vector<unsigned char> got = scatteredRead(f, at, 20);
    ASSERT_EQ(got.size(), 20u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), model.begin() + at));
  }
  EXPECT_EQ(f->pageIns, 0) << "every piece came from a side block";
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
}

// The blocks of a stream's scattered reads serve its next scattered reads (the walk of
// a variable's index after the validation at open): the same records, and the aligned
// 4096-byte window around a record read before, come without a disk read. They are
// not trusted once a write changes the stream, and another stream's scattered reads
// take their place.
TEST_F(PagePoolTest, SideBlocksServeTheStreamsNextScatteredReads) {
  // The bytes expected are those written to the file (the fixture's pattern).
  std::vector<unsigned char> data = Pattern(4 * P, 17);
  WriteFile(Path("a"), data);
  WriteFile(Path("b"), Pattern(2 * P, 18));
  PagedFile *f = V_open64(Path("a").c_str(), "r+");
  PagedFile *g = V_open64(Path("b").c_str(), "r");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(V_setcache64(f, 4), 0);
  auto read = [](PagedFile *s, std::int64_t at, std::size_t bytes) {
    std::vector<unsigned char> got(bytes);
    if (V_seek64(s, at, 0) != 0 || V_read64(got.data(), 1, got.size(), s) != got.size()) got.clear();
    return got;
  };
  auto expect = [&](std::int64_t at, std::size_t bytes) {
    return std::vector<unsigned char>(data.begin() + at, data.begin() + at + static_cast<std::int64_t>(bytes));
  };
  // Record headers in the upper half of a 4096-byte window, in its lower half, and
  // across the line between two windows.
  const std::int64_t upper = P + 4096 + 3000, lower = 3 * P + 8192 + 100, across = 2 * P + 8192 - 6;
  {
    ScatteredReads scattered(f);
    EXPECT_EQ(read(f, upper, 12), expect(upper, 12));
    EXPECT_EQ(read(f, lower, 12), expect(lower, 12));
    EXPECT_EQ(read(f, across, 12), expect(across, 12));
  }
  EXPECT_EQ(f->blockReads, 3);
  {
    ScatteredReads scattered(f);
    // The window a walk reads around each record, and the records again; a piece that
    // both the window before the line and the block read across it hold.
    EXPECT_EQ(read(f, P + 4096, 4096), expect(P + 4096, 4096));
    EXPECT_EQ(read(f, 3 * P + 8192, 4096), expect(3 * P + 8192, 4096));
    EXPECT_EQ(read(f, upper, 12), expect(upper, 12));
    EXPECT_EQ(read(f, across, 12), expect(across, 12));
    EXPECT_EQ(read(f, 2 * P + 8192 - 100, 8), expect(2 * P + 8192 - 100, 8));
  }
  EXPECT_EQ(f->blockReads, 3) << "served from the blocks read before";
  EXPECT_EQ(f->pageIns, 0);
  // A write changes the bytes of a block read before: the next reads give the new ones.
  std::vector<unsigned char> change = Pattern(12, 19);
  ASSERT_EQ(V_seek64(f, upper, 0), 0);
  ASSERT_EQ(V_write64(change.data(), 1, change.size(), f), change.size());
  ASSERT_EQ(V_flush64(f), 0);
  ASSERT_EQ(V_freecaches64(f), 0);
  std::copy(change.begin(), change.end(), data.begin() + upper);
  const std::int64_t readsBefore = f->blockReads;
  {
    ScatteredReads scattered(f);
    EXPECT_EQ(read(f, upper, 12), expect(upper, 12));
    EXPECT_EQ(read(f, lower, 12), expect(lower, 12));
  }
  EXPECT_EQ(f->blockReads, readsBefore + 2) << "nothing kept from before the write is trusted";
  // Another stream's scattered reads end: its blocks are the ones kept.
  {
    ScatteredReads scattered(g);
    EXPECT_FALSE(read(g, 100, 12).empty());
  }
  {
    ScatteredReads scattered(f);
    EXPECT_EQ(read(f, lower, 12), expect(lower, 12));
  }
  EXPECT_EQ(f->blockReads, readsBefore + 3);
  EXPECT_EQ(f->sideBlocks, nullptr) << "the kept blocks are not the stream's own";
  ASSERT_EQ(V_close64(g, nullptr, nullptr), 0);
  ASSERT_EQ(V_close64(f, nullptr, nullptr), 0);
}

// A block read that fails fails the read, tried as any transfer is.
TEST_F(PagePoolTest, AFailedScatteredReadSetsTheErrorFlag) {
  WriteFile(Path("a"), Pattern(3 * P, 10));
  PagedFile *f = V_open64(Path("a").c_str(), "r");
  ASSERT_NE(f, nullptr);
  {
    ScatteredReads scattered(f);
    testing::ClearIoFailures();
    testing::FailIoNth(testing::IoOp::kRead, 1, 5);
    unsigned char got[8];
    ASSERT_EQ(V_seek64(f, 2 * P + 9, 0), 0);
    EXPECT_EQ(V_read64(got, 1, 8, f), 0u);
    EXPECT_EQ(f->error, 1);
    EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 5) << "tried five times, then no page-in after it";
    testing::ClearIoFailures();
  }
  EXPECT_EQ(V_close64(f, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace cdf
