// The record engine below the named entry points (ReadVDR64, ReadVDR, ...): the typed selector lists
// (pointer widths checked when the list is built) and the partial effect of a
// failing transfer, over an in-memory file that fails its Nth transfer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/records/record_engine.h"

namespace cdf::rec {
namespace {

// Pointer types that a typed list accepts, per generation and selector.
static_assert(Fits<Gen64, Kind::CDR, SEL_CDR_GDR_OFFSET, std::int64_t>());
static_assert(!Fits<Gen64, Kind::CDR, SEL_CDR_GDR_OFFSET, std::int32_t>());
static_assert(Fits<Gen32, Kind::CDR, SEL_CDR_GDR_OFFSET, std::int32_t>());
static_assert(Fits<Gen64, Kind::VXR, SEL_VXR_OFFSETS, std::int64_t>());
static_assert(Fits<Gen32, Kind::VXR, SEL_VXR_OFFSETS, std::int32_t>());
static_assert(Fits<Gen64, Kind::ADR, SEL_ADR_NAME, char>());
static_assert(Fits<Gen64, Kind::VDR, SEL_WHOLE_RECORD, VDRRecord64>());
static_assert(!Fits<Gen64, Kind::VDR, SEL_WHOLE_RECORD, VDRrecord32>());
static_assert(!Fits<Gen64, Kind::CDR, SEL_ADR_NAME + 20, std::int32_t>());  // no such selector
static_assert(!Fits<Gen32, Kind::GDR, SEL_GDR_LEAPSECOND_LAST_UPDATED, std::int32_t>());

// A file in memory whose transfer number `failAt` (1 = the first) fails.
struct MemoryFile {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(256, 0);
  std::int64_t position = 0;
  int transfers = 0;
  int failAt = 0;

  static MemoryFile &Of(void *file) { return *static_cast<MemoryFile *>(file); }
  static bool Seek(void *file, std::int64_t offset) {
    Of(file).position = offset;
    return offset >= 0;
  }
  static bool Transfer(MemoryFile &m, std::int64_t bytes) {
    return ++m.transfers != m.failAt && m.position + bytes <= static_cast<std::int64_t>(m.bytes.size());
  }
  static bool Read(void *file, void *buffer, std::int64_t bytes) {
    MemoryFile &m = Of(file);
    if (!Transfer(m, bytes)) return false;
    std::memcpy(buffer, m.bytes.data() + m.position, static_cast<std::size_t>(bytes));
    m.position += bytes;
    return true;
  }
  static bool Write(void *file, const void *buffer, std::int64_t bytes) {
    MemoryFile &m = Of(file);
    if (!Transfer(m, bytes)) return false;
    std::memcpy(m.bytes.data() + m.position, buffer, static_cast<std::size_t>(bytes));
    m.position += bytes;
    return true;
  }
  static std::int64_t Length(void *file) { return static_cast<std::int64_t>(Of(file).bytes.size()); }
};

const FileOps kMemoryOps = {&MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write, &MemoryFile::Length, nullptr};

RecordContext ContextOf(MemoryFile &file) {
  RecordContext ctx;
  ctx.ops = &kMemoryOps;
  ctx.file = &file;
  return ctx;
}

TEST(RecordEngine, AFailedWriteKeepsEarlierFieldsAndSkipsLaterOnes) {
  MemoryFile file;
  file.failAt = 2;
  std::int32_t type = 5, reserved = 0x01020304, count = 1;
  EXPECT_EQ(CDF_WRITE_ERROR,
            (Typed<Gen64, Kind::CPR>(ContextOf(file), 0, false, Dir::Write, at<SEL_CPR_COMPRESSION_TYPE>(&type),
                                     at<SEL_CPR_RESERVED_A>(&reserved), at<SEL_CPR_NUM_PARMS>(&count))));
  // The compression type at 12 is written; the reserved word at 16 failed; the
  // count at 20 was never tried.
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0}),
            std::vector<unsigned char>(file.bytes.begin() + 12, file.bytes.begin() + 24));
  EXPECT_EQ(2, file.transfers);
}

TEST(RecordEngine, AFailedReadKeepsEarlierFieldsAndSkipsLaterOnes) {
  MemoryFile file;
  file.bytes[8 + 3] = 7;   // legacy CPR compression type at 8
  file.bytes[16 + 3] = 1;  // parameter count at 16
  file.failAt = 2;
  std::int32_t type = -1, reserved = -1, count = -1;
  EXPECT_EQ(CDF_READ_ERROR,
            (Typed<Gen32, Kind::CPR>(ContextOf(file), 0, false, Dir::Read, at<SEL_CPR_COMPRESSION_TYPE>(&type),
                                     at<SEL_CPR_RESERVED_A>(&reserved), at<SEL_CPR_NUM_PARMS>(&count))));
  EXPECT_EQ(7, type);
  EXPECT_EQ(-1, reserved);
  EXPECT_EQ(-1, count);
}

TEST(RecordEngine, AWholeRecordMovesItsFixedPartInOneTransfer) {
  MemoryFile file;
  CDRRecord64 cdr{312, 1, 320, 3, 9, 6, 3, 0, 0, 2, -1, -1};
  ASSERT_EQ(CDF_OK, (Typed<Gen64, Kind::CDR>(ContextOf(file), 8, false, Dir::Write, whole(&cdr))));
  EXPECT_EQ(1, file.transfers);
  CDRRecord64 back{};
  ASSERT_EQ(CDF_OK, (Typed<Gen64, Kind::CDR>(ContextOf(file), 8, false, Dir::Read, whole(&back))));
  EXPECT_EQ(320, back.gdrOffset);
  EXPECT_EQ(-1, back.reserved4);
}

// Several fixed-part words of one record in one read: one transfer where the bytes
// lie inside the file and inside one page, else pair by pair with the partial effect
// of a failure. The in-memory file is 256 bytes; the legacy CPR's compression type is
// at 8, its reserved word at 12 and its parameter count at 16 (the format's table).
TEST(RecordEngine, SeveralWordsOfOneRecordAreReadInOneTransferWhereThatGivesTheSameAnswer) {
  struct Case {
    const char *what;
    std::int64_t pageBytes;  // of the context
    std::int64_t record;     // offset of the CPR
    int failAt;              // transfer that fails, 0 none
    CDFstatus status;
    int transfers;           // read transfers tried
    bool typeRead, countRead;
  };
  const Case cases[] = {
      {"inside one page", 256, 0, 0, CDF_OK, 1, true, true},
      {"inside one page, the read fails", 256, 0, 1, CDF_READ_ERROR, 1, false, false},
      {"across a page boundary", 16, 0, 0, CDF_OK, 2, true, true},
      {"across a page boundary, the second read fails", 16, 0, 2, CDF_READ_ERROR, 2, true, false},
      // The count would lie at 256, past the end: the type is read, then the count fails.
      {"past the end of the file", 256, 240, 0, CDF_READ_ERROR, 2, true, false},
      {"no page size known", 0, 0, 0, CDF_OK, 2, true, true},
  };
  for (const Case &c : cases) {
    MemoryFile file;
    file.bytes[c.record + 8 + 3] = 7;
    if (c.record + 16 + 4 <= 256) file.bytes[c.record + 16 + 3] = 1;
    file.failAt = c.failAt;
    RecordContext ctx = ContextOf(file);
    ctx.pageBytes = c.pageBytes;
    std::int32_t type = -1, count = -1;
    EXPECT_EQ(c.status, (Typed<Gen32, Kind::CPR>(ctx, c.record, false, Dir::Read, at<SEL_CPR_COMPRESSION_TYPE>(&type),
                                                 at<SEL_CPR_NUM_PARMS>(&count))))
        << c.what;
    EXPECT_EQ(c.transfers, file.transfers) << c.what;
    EXPECT_EQ(c.typeRead ? 7 : -1, type) << c.what;
    EXPECT_EQ(c.countRead ? 1 : -1, count) << c.what;
  }
}

}  // namespace
}  // namespace cdf::rec
