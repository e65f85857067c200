// The codecs' dealings with their streams and memory: parameters the dispatchers
// refuse, the caller's statuses for failed seeks, reads and writes (through the paged
// file's failure seam), allocation failures, fixed memory, and the legacy family's
// 32-bit ranges.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing.h"
#include "tests/engine/codec/codec_fixture.h"

namespace cdf::codectest {
namespace {

constexpr long kTypes[] = {COMPRESSION_RLE, COMPRESSION_HUFF, COMPRESSION_AHUFF, COMPRESSION_GZIP};

std::int32_t ParmOf(long type) { return type == COMPRESSION_GZIP ? 6 : 0; }

struct ParmCase {
  long type;
  long parm;
  bool accepted;
};

const ParmCase kParms[] = {
    {COMPRESSION_NONE, 0, false}, {COMPRESSION_RLE, 0, true},   {COMPRESSION_RLE, 1, false},
    {COMPRESSION_HUFF, 0, true},  {COMPRESSION_HUFF, -1, false}, {COMPRESSION_AHUFF, 0, true},
    {COMPRESSION_AHUFF, 5, false}, {4, 0, false},               {4, 6, false},
    {COMPRESSION_GZIP, 0, false}, {COMPRESSION_GZIP, 1, true},  {COMPRESSION_GZIP, 9, true},
    {COMPRESSION_GZIP, 10, false}, {6, 0, false},               {-1, 0, false},
};

TEST(DispatchTest, TypesAndParameters) {
  Bytes input = LcgBytes(1000, 2);
  for (const ParmCase &c : kParms) {
    for (Fam fam : {Fam::kCurrent, Fam::kLegacy}) {
      CDFstatus status = 0;
      Bytes packed = Pack(c.type, c.parm, input, &status, fam);
      EXPECT_EQ(status, c.accepted ? CDF_OK : UNKNOWN_COMPRESSION) << c.type << "/" << c.parm;
      if (!c.accepted) {
        // The decoder refuses the same pairs before touching anything.
        Bytes out = Unpack(c.type, c.parm, input, 1000, &status, fam);
        EXPECT_EQ(status, UNKNOWN_COMPRESSION) << c.type << "/" << c.parm;
        EXPECT_TRUE(out.empty());
      }
    }
  }
  Stream src(StreamWith(input)), dst(StreamWith({}));
  std::int64_t size = 0;
  EXPECT_EQ(Compress64(src.f, 0, 1000, kReadFail, COMPRESSION_RLE, nullptr, dst.f, 0, &size,
                       kWriteFail),
            UNKNOWN_COMPRESSION);
}

// Bad offsets, sizes and streams fail as the seeks would: the source side with the
// caller's read status, the destination side with its write status.
TEST(DispatchTest, UnusableRangesGiveTheCallersStatuses) {
  Bytes input = LcgBytes(1000, 3);
  for (long type : kTypes) {
    std::int32_t parms[1] = {ParmOf(type)};
    auto t = static_cast<std::int32_t>(type);
    Stream src(StreamWith(input)), dst(StreamWith({}));
    std::int64_t size = 0;
    EXPECT_EQ(Compress64(src.f, -1, 10, kReadFail, t, parms, dst.f, 0, &size, kWriteFail), kReadFail);
    EXPECT_EQ(Compress64(src.f, 0, -10, kReadFail, t, parms, dst.f, 0, &size, kWriteFail), kReadFail);
    EXPECT_EQ(Compress64(nullptr, 0, 10, kReadFail, t, parms, dst.f, 0, &size, kWriteFail), kReadFail);
    EXPECT_EQ(Compress64(src.f, 0, 10, kReadFail, t, parms, dst.f, -1, &size, kWriteFail), kWriteFail);
    EXPECT_EQ(Compress64(src.f, 0, 10, kReadFail, t, parms, nullptr, 0, &size, kWriteFail), kWriteFail);
    EXPECT_EQ(Decompress64(src.f, -1, 10, 10, kReadFail, t, parms, dst.f, 0, kWriteFail), kReadFail);
    EXPECT_EQ(Decompress64(nullptr, 0, 10, 10, kReadFail, t, parms, dst.f, 0, kWriteFail), kReadFail);
    EXPECT_EQ(Decompress64(src.f, 0, 10, 10, kReadFail, t, parms, nullptr, 0, kWriteFail), kWriteFail);
    EXPECT_EQ(Decompress64(src.f, 0, 10, 10, kReadFail, t, parms, dst.f, -1, kWriteFail), kWriteFail);
    // A source shorter than the size to compress.
    CDFstatus shortRead = type == COMPRESSION_GZIP ? VAR_READ_ERROR : kReadFail;
    EXPECT_EQ(Compress64(src.f, 0, 1001, kReadFail, t, parms, dst.f, 0, &size, kWriteFail), shortRead);
  }
}

// Streams on disk with a one-page cache, so that reads and writes reach the seam.
class IoFailureTest : public TempDirTest {
 protected:
  PagedFile *OnDisk(const std::string &leaf, const Bytes &data) {
    return V_open64(WriteFile(leaf, data).c_str(), "r+");
  }
};

struct FailCase {
  bool compress;
  testing::IoOp op;
  CDFstatus rleHuff;  // status of the run-length and Huffman codecs
  CDFstatus gzip;
};

const FailCase kFailures[] = {
    {true, testing::IoOp::kRead, kReadFail, VAR_READ_ERROR},
    {true, testing::IoOp::kWrite, kWriteFail, VAR_WRITE_ERROR},
    {false, testing::IoOp::kRead, kReadFail, ZLIB_DECOMPRESSION_ERROR},
    {false, testing::IoOp::kWrite, kWriteFail, ZLIB_DECOMPRESSION_ERROR},
};

TEST_F(IoFailureTest, FailedReadsAndWritesGiveTheirStatuses) {
  Bytes input = LcgBytes(1 << 20, 5);  // every output passes one page
  for (long type : kTypes) {
    std::int32_t parms[1] = {ParmOf(type)};
    auto t = static_cast<std::int32_t>(type);
    CDFstatus status = 0;
    Bytes packed = Pack(type, ParmOf(type), input, &status);
    ASSERT_EQ(status, CDF_OK);
    for (const FailCase &c : kFailures) {
      PagedFile *src = OnDisk("src", c.compress ? input : packed);
      PagedFile *dst = OnDisk("dst", {});
      ASSERT_NE(src, nullptr);
      ASSERT_NE(dst, nullptr);
      testing::FailIoNth(c.op, 1, 1000);
      std::int64_t size = 0;
      status = c.compress
                   ? Compress64(src, 0, static_cast<std::int64_t>(input.size()), kReadFail, t,
                                parms, dst, 0, &size, kWriteFail)
                   : Decompress64(src, 0, static_cast<std::int64_t>(packed.size()),
                                  static_cast<std::int64_t>(input.size()), kReadFail, t, parms,
                                  dst, 0, kWriteFail);
      testing::ClearIoFailures();
      EXPECT_EQ(status, type == COMPRESSION_GZIP ? c.gzip : c.rleHuff)
          << type << (c.compress ? " compress " : " expand ") << static_cast<int>(c.op);
      V_delete64(src, nullptr);
      V_delete64(dst, nullptr);
    }
  }
}

// Every allocation a codec makes may fail: the call reports it and holds nothing.
TEST(MemoryTest, AllocationFailuresLeaveNothingAllocated) {
  Bytes input = LcgBytes(5000, 6);
  for (long type : kTypes) {
    CDFstatus status = 0;
    Bytes packed = Pack(type, ParmOf(type), input, &status);
    ASSERT_EQ(status, CDF_OK);
    CDFstatus zlibStatus[2] = {ZLIB_ERROR, ZLIB_DECOMPRESSION_ERROR};
    for (int expand = 0; expand < 2; ++expand) {
      int failures = 0;
      for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, 20);
        ASSERT_EQ(testing::CodecLiveAllocationCount(), 0);
        Stream src(StreamWith(expand != 0 ? packed : input)), dst(StreamWith({}));
        std::int32_t parms[1] = {ParmOf(type)};
        std::int64_t size = 0;
        testing::FailCodecMemoryNth(nth);
        status = expand != 0
                     ? Decompress64(src.f, 0, static_cast<std::int64_t>(packed.size()), 5000,
                                    kReadFail, static_cast<std::int32_t>(type), parms, dst.f, 0,
                                    kWriteFail)
                     : Compress64(src.f, 0, 5000, kReadFail, static_cast<std::int32_t>(type),
                                  parms, dst.f, 0, &size, kWriteFail);
        testing::FailCodecMemoryNth(0);
        EXPECT_EQ(testing::CodecLiveAllocationCount(), 0) << type << " nth " << nth;
        if (status == CDF_OK) break;
        ++failures;
        // zlib's own allocations fail as zlib errors.
        EXPECT_TRUE(status == BAD_MALLOC || (type == COMPRESSION_GZIP && status == zlibStatus[expand]))
            << type << " nth " << nth << " status " << status;
      }
      EXPECT_GE(failures, 1);
    }
  }
}

// The working memory does not grow with the data: the same allocations for 200 KB
// and for 4 MB.
TEST(MemoryTest, FixedMemory) {
  for (long type : kTypes) {
    std::vector<long> counts;
    for (std::size_t n : {std::size_t{200000}, std::size_t{4} << 20}) {
      Bytes input = LcgBytes(n, 7);
      long before = testing::CodecAllocationCount();
      CDFstatus status = 0;
      Bytes packed = Pack(type, ParmOf(type), input, &status);
      ASSERT_EQ(status, CDF_OK);
      long packing = testing::CodecAllocationCount() - before;
      Unpack(type, ParmOf(type), packed, static_cast<std::int64_t>(n), &status);
      ASSERT_EQ(status, CDF_OK);
      counts.push_back(packing);
      counts.push_back(testing::CodecAllocationCount() - before - packing);
    }
    EXPECT_EQ(counts[0], counts[2]) << type;
    EXPECT_EQ(counts[1], counts[3]) << type;
    EXPECT_EQ(testing::CodecLiveAllocationCount(), 0);
  }
}

// The legacy family addresses nothing at or past 2^31 - 1: such ranges are refused,
// never wrapped; the current family takes the same offsets.
TEST(LegacyRangeTest, RangesPast31BitsAreRefused) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  Bytes input(100, 0x41);
  for (long type : kTypes) {
    std::int32_t parms[1] = {ParmOf(type)};
    auto t = static_cast<std::int32_t>(type);
    Stream src(StreamWith(input, 0, Fam::kLegacy)), dst(StreamWith({}, 0, Fam::kLegacy));
    std::int32_t size32 = 0;
    EXPECT_EQ(Compress(src.f, kMax - 50, 100, kReadFail, t, parms, dst.f, 0, &size32, kWriteFail),
              kReadFail);
    // 100 bytes of 41 do not fit in the last 10 bytes below 2^31 in any coding.
    EXPECT_EQ(Compress(src.f, 0, 100, kReadFail, t, parms, dst.f, kMax - 10, &size32, kWriteFail),
              type == COMPRESSION_GZIP ? VAR_WRITE_ERROR : kWriteFail);
    EXPECT_EQ(Decompress(src.f, 0, 100, 100, kReadFail, t, parms, dst.f, kMax - 50, kWriteFail),
              kWriteFail);

    Stream src64(StreamWith(input)), big(StreamWith({}));
    std::int64_t size = 0;
    std::int64_t past = std::int64_t{kMax} + 5;
    ASSERT_EQ(Compress64(src64.f, 0, 100, kReadFail, t, parms, big.f, past, &size, kWriteFail),
              CDF_OK);
    Stream out(StreamWith({}));
    EXPECT_EQ(Decompress64(big.f, past, size, 100, kReadFail, t, parms, out.f, past, kWriteFail),
              CDF_OK);
    EXPECT_EQ(ReadBack(out.f, past, 100), input);
  }
}

}  // namespace
}  // namespace cdf::codectest
