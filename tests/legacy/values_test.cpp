// Values of legacy-file variables through the legacy entry points, on files laid out
// by hand from the legacy format's tables. Expected bytes come from Python's struct
// (little-endian '<', big-endian '>') and zlib, written into the tables below.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/pads.h"
#include "legacy/generation.h"
#include "tests/legacy/legacy_values_fixture.h"

namespace cdf::test {
namespace {

TEST(LegacyValues, DefaultBlockingFactorsFollowTheLegacyRule) {
  // {b, kind 1 (8191 / b + 1), kind 2 (16383 / b + 1)}; a damaged b of 0 gives 1.
  const std::int32_t cases[][3] = {{1, 8192, 16384}, {4, 2048, 4096}, {100, 82, 164}, {8191, 2, 3},
                                   {8192, 1, 2},     {10000, 1, 2},   {0, 1, 1}};
  for (const auto &c : cases) {
    EXPECT_EQ(c[1], Generation<rec::Gen32>::DefaultBlockingFactor(false, c[0])) << c[0];
    EXPECT_EQ(c[2], Generation<rec::Gen32>::DefaultBlockingFactor(true, c[0])) << c[0];
  }
}

TEST(LegacyValues, TheFirstWriteOfAStandardVariableAllocatesOneDefaultBlock) {
  // b bytes per record (CDF_UINT1 x b); the VVR is 8 + BF x b bytes.
  const std::int32_t cases[][2] = {{1, 8192}, {4, 2048}, {100, 82}, {8191, 2}, {8192, 1}, {10000, 1}};
  for (const auto &c : cases) {
    LegacyFile f;
    const std::int64_t vdr = f.AddVar({CDF_UINT1, 1, {c[0]}});
    std::vector<unsigned char> bytes;
    {
      LegacyCdf cdf(f);
      Var *v = cdf.Z(0);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(c[1], v->blockingFactor);
      std::vector<unsigned char> rec(static_cast<std::size_t>(c[0]), 7);
      ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), v, 0, 0, c[0], rec.data()));
      bytes = cdf.CloseAndRead();
    }
    const std::int64_t vvr = FirstBlock(bytes, vdr);
    EXPECT_EQ(7, BigEndianAt(bytes, vvr + 4, 4));
    EXPECT_EQ(8 + std::int64_t{c[1]} * c[0], BigEndianAt(bytes, vvr, 4)) << "b = " << c[0];
    EXPECT_EQ(0, BigEndianAt(bytes, vdr + 16, 4));  // MaxRec
  }
}

TEST(LegacyValues, SparseRecordsAreWrittenBackInBlocksOfTheDefaultBlockingFactor) {
  // b bytes per record; BF + 1 records appended: the stage of BF records (16383 / b + 1)
  // went to the file as a VVR of 8 + BF x b bytes when record BF came, which is still
  // staged (written back, it would extend that VVR, which ends at the end of file).
  const std::int32_t cases[][2] = {{4, 4096}, {100, 164}, {10000, 2}};
  for (const auto &c : cases) {
    LegacyFile f;
    const std::int64_t vdr = f.AddVar({CDF_UINT1, 1, {c[0]}, 1, PAD_SPARSERECORDS});
    std::vector<unsigned char> bytes;
    {
      LegacyCdf cdf(f);
      std::vector<unsigned char> rec(static_cast<std::size_t>(c[0]), 3);
      for (std::int32_t r = 0; r <= c[1]; ++r)
        ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), r, 0, c[0], rec.data()));
      bytes = cdf.CloseKeepingStages();
    }
    const std::int64_t vvr = FirstBlock(bytes, vdr);
    EXPECT_EQ(8 + std::int64_t{c[1]} * c[0], BigEndianAt(bytes, vvr, 4)) << "b = " << c[0];
    EXPECT_EQ(c[1], BigEndianAt(bytes, vdr + 16, 4));  // MaxRec: the staged record counts
  }
}

TEST(LegacyValues, ACompressedVariableStoresItsBlockingFactorAtItsFirstWrite) {
  // max(1, 65536 / b) for b bytes per record (CDF_UINT1 x b), in the VDR.
  const std::int32_t cases[][2] = {{4, 16384}, {1000, 65}, {70000, 1}};
  for (const auto &c : cases) {
    LegacyFile f;
    const std::int64_t vdr = f.AddVar({CDF_UINT1, 1, {c[0]}});
    f.Compress(0, COMPRESSION_GZIP, 6);
    std::vector<unsigned char> bytes;
    {
      LegacyCdf cdf(f);
      std::vector<unsigned char> rec(static_cast<std::size_t>(c[0]), 3);
      ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, c[0], rec.data()));
      bytes = cdf.CloseAndRead();
    }
    EXPECT_EQ(c[1], BigEndianAt(bytes, vdr + 60, 4)) << "b = " << c[0];
  }
}

TEST(LegacyValues, RecordsBeforeTheFirstWrittenArePadsInTheFilesEncoding) {
  // CDF_REAL8 x 2, pad -7.5 in the VDR; record 5 = {1.25, 2.5} written first.
  // struct.pack('<d', -7.5) = 0000000000001ec0, '>d' = c01e000000000000.
  struct Case {
    std::int32_t encoding, decoding;
  } cases[] = {{IBMPC_ENCODING, HOST_ENCODING}, {NETWORK_ENCODING, HOST_ENCODING},
               {NETWORK_ENCODING, NETWORK_ENCODING}, {IBMPC_ENCODING, NETWORK_ENCODING}};
  for (const Case &c : cases) {
    const bool fileBig = c.encoding == NETWORK_ENCODING, readBig = c.decoding == NETWORK_ENCODING;
    LegacyFile f(c.encoding);
    const std::int64_t vdr = f.AddVar({CDF_REAL8, 1, {2}, 3, 0, 0, -1, PackD({-7.5}, fileBig)});
    LegacyCdf cdf(f, c.decoding);
    Var *v = cdf.Z(0);
    ASSERT_NE(v, nullptr);
    const double rec5[2] = {1.25, 2.5};
    ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), v, 5, 0, 2, rec5));
    EXPECT_EQ(5, v->maxRecord);
    std::vector<unsigned char> got(12 * 8);
    // Records 0-4 were padded in the file when record 5 was written: stored records.
    EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), v, 0, 0, 12, got.data()));
    std::vector<double> want(10, -7.5);
    want.push_back(1.25), want.push_back(2.5);
    EXPECT_EQ(PackD(want, readBig), got) << c.encoding << "/" << c.decoding;
    const std::vector<unsigned char> bytes = cdf.CloseAndRead();
    const std::int64_t vvr = FirstBlock(bytes, vdr);
    const std::vector<unsigned char> stored(bytes.begin() + vvr + 8, bytes.begin() + vvr + 8 + 12 * 8);
    EXPECT_EQ(PackD(want, fileBig), stored) << c.encoding;
  }
}

TEST(LegacyValues, SparseRecordsReadAsPadsOrAsThePreviousRecord) {
  // CDF_INT4 scalar, pad -1; records 2 (20) and 7 (70) written; read 0..9 while staged
  // and again after the stage was written back and the file reopened.
  struct Case {
    std::int32_t mode;
    std::vector<std::int32_t> want;
  } cases[] = {{PAD_SPARSERECORDS, {-1, -1, 20, -1, -1, -1, -1, 70, -1, -1}},
               {PREV_SPARSERECORDS, {-1, -1, 20, 20, 20, 20, 20, 70, 70, 70}}};
  for (const Case &c : cases) {
    LegacyFile f;
    f.AddVar({CDF_INT4, 1, {}, 3, c.mode, 0, -1, PackI({-1}, false)});
    LegacyCdf cdf(f);
    const std::int32_t a = 20, b = 70;
    ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 2, 0, 1, &a));
    ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 7, 0, 1, &b));
    for (int round = 0; round < 2; ++round) {
      std::vector<std::int32_t> got(10, 99);
      EXPECT_EQ(VIRTUAL_RECORD_DATA, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 10, got.data()));
      EXPECT_EQ(c.want, got) << "mode " << c.mode << " round " << round;
      if (round == 0) cdf.Reopen();
    }
  }
}

TEST(LegacyValues, AMaxRecPastEveryStoredRecordReadsPadsToTheEnd) {
  // A damaged or foreign file: MaxRec 20 over an index of records 0-9 of a
  // sparse-records variable. Records 10-20 are pads, and the read ends.
  LegacyFile f;
  std::vector<std::int32_t> values;
  for (int i = 0; i < 10; ++i) values.push_back(i * 3);
  f.AddVar({CDF_INT4, 1, {}, 3, PAD_SPARSERECORDS, 10, 20, PackI({-1}, false)});
  const std::int64_t vvr = f.AddVvr(PackI(values, false));
  f.Index(0, {{0, 9, vvr}});
  LegacyCdf cdf(f);
  std::vector<std::int32_t> got(21, 99), want = values;
  want.resize(21, -1);
  EXPECT_EQ(VIRTUAL_RECORD_DATA, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 21, got.data()));
  EXPECT_EQ(want, got);
}

// GZIP of struct.pack('<4i', 10, 20, 30, 40): zlib.compressobj(6, zlib.DEFLATED, 31).
const char kGzip10to40[] = "1f8b0800000000000003e36260601001623920d60062003283a11b10000000";

TEST(LegacyValues, CompressedBlocksReadBackAndNewOnesAreCvvrsOfTheLegacyLayout) {
  LegacyFile f;
  const std::int64_t vdr = f.AddVar({CDF_INT4, 1, {}, 3, 0, 4, 3, PackI({-1}, false)});
  f.Compress(0, COMPRESSION_GZIP, 6);
  const std::int64_t cvvr = f.AddCvvr(Decode(kGzip10to40));
  f.Index(0, {{0, 3, cvvr}}, 4);
  LegacyCdf cdf(f);
  std::vector<std::int32_t> got(6, 99);
  EXPECT_EQ(VIRTUAL_RECORD_DATA, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 6, got.data()));
  EXPECT_EQ((std::vector<std::int32_t>{10, 20, 30, 40, -1, -1}), got);
  // Records 4-7, zeros (they compress), go to a new block.
  const std::int32_t zeros[4] = {};
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 4, 0, 4, zeros));
  cdf.Reopen();
  std::vector<std::int32_t> all(8, 99);
  EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 8, all.data()));
  EXPECT_EQ((std::vector<std::int32_t>{10, 20, 30, 40, 0, 0, 0, 0}), all);
  const std::vector<unsigned char> bytes = cdf.CloseAndRead();
  const std::int64_t vxr = BigEndianAt(bytes, vdr + 20, 4);
  const std::int64_t slots = BigEndianAt(bytes, vxr + 12, 4);
  ASSERT_EQ(2, BigEndianAt(bytes, vxr + 16, 4));  // used entries
  EXPECT_EQ(4, BigEndianAt(bytes, vxr + 20 + 4, 4));
  EXPECT_EQ(7, BigEndianAt(bytes, vxr + 20 + 4 * slots + 4, 4));
  // 16 bytes of zeros do not get smaller under GZIP: a VVR of U + 8 bytes.
  const std::int64_t block = BigEndianAt(bytes, vxr + 20 + 8 * slots + 4, 4);
  EXPECT_EQ(7, BigEndianAt(bytes, block + 4, 4));
  EXPECT_EQ(16 + 8, BigEndianAt(bytes, block, 4));
}

TEST(LegacyValues, ABlockThatCompressesIsACvvrWithASixteenByteHeader) {
  // CDF_INT4 x 256, blocking factor 4: 4 KiB of zeros per block.
  LegacyFile f;
  const std::int64_t vdr = f.AddVar({CDF_INT4, 1, {256}, 3, 0, 4, -1, PackI({-1}, false)});
  f.Compress(0, COMPRESSION_GZIP, 6);
  LegacyCdf cdf(f);
  std::vector<std::int32_t> zeros(4 * 256, 0), got(4 * 256, 99);
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 4 * 256, zeros.data()));
  cdf.Reopen();
  EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 4 * 256, got.data()));
  EXPECT_EQ(zeros, got);
  const std::vector<unsigned char> bytes = cdf.CloseAndRead();
  const std::int64_t block = FirstBlock(bytes, vdr);
  EXPECT_EQ(13, BigEndianAt(bytes, block + 4, 4));
  const std::int64_t z = BigEndianAt(bytes, block + 12, 4);
  EXPECT_GT(z, 18);  // a gzip stream: header and trailer at least
  EXPECT_EQ(z + 16, BigEndianAt(bytes, block, 4));  // no reserve asked for
  EXPECT_EQ(0x1f, bytes[static_cast<std::size_t>(block + 16)]);
  EXPECT_EQ(0x8b, bytes[static_cast<std::size_t>(block + 17)]);
}

TEST(LegacyValues, StoredCompressedBlocksAreCheckedAgainstTheRecordsTheyClaim) {
  // Blocking factor 4. A block of records 0-7 (struct.pack('<8i', 1..8), gzip wbits
  // 31) is larger than the stage area and gets a fresh area of its size; a block of
  // 10, 20, 30, 40 claimed as records 0-4 expands short: the codec's error.
  const char kGzip1to8[] = "1f8b080000000000000363646060600262662066016256206603627620e60062004cb15da720000000";
  struct Case {
    const char *stream;
    std::int32_t last;
    CDFstatus status;
    std::vector<std::int32_t> want;
  } cases[] = {{kGzip1to8, 7, CDF_OK, {1, 2, 3, 4, 5, 6, 7, 8}},
               {kGzip10to40, 4, ZLIB_DECOMPRESSION_ERROR, {}}};
  for (const Case &c : cases) {
    LegacyFile f;
    f.AddVar({CDF_INT4, 1, {}, 3, 0, 4, c.last, PackI({-1}, false)});
    f.Compress(0, COMPRESSION_GZIP, 6);
    f.Index(0, {{0, c.last, f.AddCvvr(Decode(c.stream))}});
    LegacyCdf cdf(f);
    std::vector<std::int32_t> got(static_cast<std::size_t>(c.last + 1), 99);
    EXPECT_EQ(c.status, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, c.last + 1, got.data())) << c.last;
    if (c.status == CDF_OK) {
      EXPECT_EQ(c.want, got);
    }
  }
}

TEST(LegacyValues, ACompressedVariableWithDataAndNoBlockingFactorIsCorrupted) {
  LegacyFile f;
  f.AddVar({CDF_INT4, 1, {}, 3, 0, 0, 3, PackI({-1}, false)});
  f.Compress(0, COMPRESSION_GZIP, 6);
  f.Index(0, {{0, 3, f.AddCvvr(Decode(kGzip10to40))}});
  LegacyCdf cdf(f);
  std::int32_t got[4] = {};
  EXPECT_EQ(CORRUPTED_V2_CDF, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 4, got));
}

TEST(LegacyValues, AnEmptyTailIndexRecordMeansNoRecords) {
  LegacyFile f;
  const std::int64_t vdr = f.AddVar({CDF_INT4});
  f.Index(0, {}, 3);
  LegacyCdf cdf(f);
  std::int32_t last = 5;
  EXPECT_EQ(CDF_OK, LastRecord(cdf.cdf(), static_cast<std::int32_t>(vdr), 1, &last));
  EXPECT_EQ(-1, last);
}

TEST(LegacyValues, WritingRecordFiveFirstAllocatesOneBlockAndPadsTheRecordsBefore) {
  // CDF_INT4 scalar, blocking factor 100, pad -1: a VVR of 8 + 100 x 4 bytes whose
  // records 0-4 are struct.pack('<i', -1) and record 5 the value.
  LegacyFile f;
  const std::int64_t vdr = f.AddVar({CDF_INT4, 1, {}, 3, 0, 100, -1, PackI({-1}, false)});
  std::vector<unsigned char> bytes;
  {
    LegacyCdf cdf(f);
    const std::int32_t five = 55;
    ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 5, 0, 1, &five));
    EXPECT_EQ(5, cdf.Z(0)->maxRecord);
    bytes = cdf.CloseAndRead();
  }
  const std::int64_t vvr = FirstBlock(bytes, vdr);
  EXPECT_EQ(8 + 100 * 4, BigEndianAt(bytes, vvr, 4));
  const std::vector<unsigned char> stored(bytes.begin() + vvr + 8, bytes.begin() + vvr + 8 + 24);
  EXPECT_EQ(PackI({-1, -1, -1, -1, -1, 55}, false), stored);
}

TEST(LegacyValues, ARecordOfMoreThanTwoGibibytesIsCorrupted) {
  // CDF_INT1 x 70000 x 70000: 4.9e9 bytes per record, refused before any value moves.
  LegacyFile f;
  f.AddVar({CDF_INT1, 1, {70000, 70000}});
  LegacyCdf cdf(f);
  Var *v = nullptr;
  EXPECT_EQ(CORRUPTED_V2_CDF, InitVar(cdf.cdf(), 0, 1, &v));
}

TEST(LegacyValues, TypesThatLegacyFilesCannotHoldAreRefused) {
  for (const std::int32_t type : {CDF_INT8, CDF_EPOCH16, CDF_TIME_TT2000}) {
    LegacyFile f;
    f.AddVar({type});
    LegacyCdf cdf(f);
    Var *v = nullptr;
    EXPECT_EQ(BAD_DATA_TYPE, InitVar(cdf.cdf(), 0, 1, &v)) << type;
  }
}

TEST(LegacyValues, CharacterValuesAreWrittenCleanedFromAReadOnlyBuffer) {
  LegacyFile f;
  const std::int64_t vdr = f.AddVar({CDF_CHAR, 5, {2}});
  const long page = sysconf(_SC_PAGESIZE);
  void *map = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  std::memcpy(map, "ab\0cdxyzw\0", 10);
  ASSERT_EQ(0, mprotect(map, static_cast<std::size_t>(page), PROT_READ));
  std::vector<unsigned char> bytes;
  {
    LegacyCdf cdf(f);
    EXPECT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 2, map));
    bytes = cdf.CloseAndRead();
  }
  munmap(map, static_cast<std::size_t>(page));
  const std::int64_t vvr = FirstBlock(bytes, vdr);
  EXPECT_EQ(std::string("ab\0\0\0xyzw\0", 10),
            std::string(reinterpret_cast<const char *>(&bytes[static_cast<std::size_t>(vvr + 8)]), 10));
}

TEST(LegacyValues, AVariableWithoutRecordVarianceRepeatsRecordZero) {
  LegacyFile f;
  f.AddVar({CDF_INT4, 1, {2}, 0});
  LegacyCdf cdf(f);
  const std::int32_t rec0[2] = {4, 5};
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 2, rec0));
  std::vector<std::int32_t> got(20, 0), want;
  for (int i = 0; i < 10; ++i) want.push_back(4), want.push_back(5);
  EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 20, got.data()));
  EXPECT_EQ(want, got);
}

TEST(LegacyValues, ValuesReachTheCallerInTheDecodingAskedFor) {
  // CDF_REAL4 {-7.5, 1.25} written in a network file and read in three decodings:
  // struct.pack('>f') / ('<f'), and VAX F-floats (IEEE bits with the exponent raised
  // by 2, as two little-endian 16-bit words, high word first).
  struct Case {
    std::int32_t decoding;
    const char *hex;
  } cases[] = {{NETWORK_ENCODING, "c0f000003fa00000"}, {IBMPC_ENCODING, "0000f0c00000a03f"},
               {VAX_ENCODING, "f0c10000a0400000"}};
  for (const Case &c : cases) {
    LegacyFile f(NETWORK_ENCODING);
    f.AddVar({CDF_REAL4, 1, {2}});
    LegacyCdf cdf(f, c.decoding);
    const float values[2] = {-7.5f, 1.25f};
    ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 2, values));
    std::vector<unsigned char> got(8);
    EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 2, got.data()));
    EXPECT_EQ(Decode(c.hex), got) << c.decoding;
  }
}

TEST(LegacyValues, AReadPastMaxRecOfANonVaryingVariableRepeatsRecordZeroFromTheFile) {
  LegacyFile f;
  f.AddVar({CDF_INT4, 1, {2}, 0});
  LegacyCdf cdf(f);
  const std::int32_t rec0[2] = {4, 5};
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 2, rec0));
  std::vector<std::int32_t> got(8, 0);
  // The slot before the buffer holds a sentinel that must not be copied.
  got[0] = got[1] = 77;
  EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 3, 0, 6, got.data() + 2));
  EXPECT_EQ((std::vector<std::int32_t>{77, 77, 4, 5, 4, 5, 4, 5}), got);
}

TEST(LegacyValues, PadBuffersHoldThePadOnTheSideAskedFor) {
  // A network-encoded file whose VDR pad is -7.5: the file side is struct.pack('>d'),
  // the host side struct.pack('<d'), whatever the decoding.
  for (const std::int32_t decoding : {HOST_ENCODING, NETWORK_ENCODING}) {
    LegacyFile f(NETWORK_ENCODING);
    f.AddVar({CDF_REAL8, 1, {3}, 3, 0, 0, -1, PackD({-7.5}, true)});
    LegacyCdf cdf(f, decoding);
    for (const int fileSide : {1, 0}) {
      std::int32_t shape = 0;
      void *buffer = nullptr;
      ASSERT_EQ(CDF_OK, legacy::BuildPadBuffer(cdf.cdf(), cdf.Z(0), 2, &shape, &buffer, fileSide));
      EXPECT_EQ(PAD_BUFFER_ALL_RECORDS, shape);
      const auto *b = static_cast<const unsigned char *>(buffer);
      EXPECT_EQ(PackD(std::vector<double>(6, -7.5), fileSide == 1), std::vector<unsigned char>(b, b + 48))
          << decoding << " side " << fileSide;
      cdf_FreeMemory(buffer);
    }
  }
}

TEST(LegacyValues, OverlappingCopiesWithinOneFileMatchACopyThroughABuffer) {
  // 200,000 bytes from offset 100 to 50,000 and back from 50,000 to 100.
  std::vector<unsigned char> pattern(260000);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(i * 7 + i / 251);
  for (const auto &[from, to] : {std::pair<std::int32_t, std::int32_t>{100, 50000}, {50000, 100}}) {
    TempFile file(pattern);
    std::vector<unsigned char> want = pattern;
    std::memmove(&want[static_cast<std::size_t>(to)], &pattern[static_cast<std::size_t>(from)], 200000);
    PagedFile *fp = V_open(file.path(), "r+");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(CDF_OK, legacy::CopyBytes(fp, from, CDF_READ_ERROR, 200000, fp, to, CDF_WRITE_ERROR));
    V_close(fp, nullptr, nullptr);
    EXPECT_EQ(want, file.Bytes()) << from << " -> " << to;
  }
}

TEST(LegacyValues, ACompressedVariablePadsOnlyTheGapBeforeANewRecord) {
  // Records 0-4 (1..5) written, then record 10: records 5-9 are pads (-1) and 0-4 keep
  // their values, in the stage and after the blocks were written back.
  LegacyFile f;
  f.AddVar({CDF_INT4, 1, {}, 3, 0, 20, -1, PackI({-1}, false)});
  f.Compress(0, COMPRESSION_GZIP, 6);
  LegacyCdf cdf(f);
  const std::int32_t first[5] = {1, 2, 3, 4, 5}, ten = 11;
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 5, first));
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 10, 0, 1, &ten));
  const std::vector<std::int32_t> want = {1, 2, 3, 4, 5, -1, -1, -1, -1, -1, 11};
  for (int round = 0; round < 2; ++round) {
    std::vector<std::int32_t> got(11, 99);
    EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 11, got.data())) << round;
    EXPECT_EQ(want, got) << round;
    if (round == 0) cdf.Reopen();
  }
}

}  // namespace
}  // namespace cdf::test
