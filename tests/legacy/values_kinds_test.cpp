// Values of the variable kinds of legacy files beyond the standard one: multi-file
// variables, sparse compressed blocks, blocks that do not compress and are later
// rewritten in place, the reserve of new compressed blocks, the stream of every codec
// in a CVVR, and offsets a legacy file cannot hold. Files are laid out by hand from the
// legacy format's tables; expected bytes come from Python's struct and zlib
// (zlib.compressobj(6, zlib.DEFLATED, 31)) or are written out from the codec tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ops/dispatch/cdflib.h"
#include "engine/vars/values_impl.h"
#include "tests/legacy/legacy_values_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

std::vector<unsigned char> Slice(const std::vector<unsigned char> &b, std::int64_t at, std::int64_t n) {
  return {b.begin() + at, b.begin() + at + n};
}

std::vector<unsigned char> FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An empty variable file that is removed again.
struct VarFile {
  explicit VarFile(std::string p) : path(std::move(p)) { std::ofstream(path, std::ios::binary); }
  ~VarFile() { std::remove(path.c_str()); }
  std::string path;
};

// A leaf VXR's used entries {first, last, offset}, from the file's bytes.
std::vector<LegacyEntry> Entries(const std::vector<unsigned char> &b, std::int64_t vdr) {
  const std::int64_t vxr = BigEndianAt(b, vdr + 20, 4);
  const std::int64_t slots = BigEndianAt(b, vxr + 12, 4), used = BigEndianAt(b, vxr + 16, 4);
  std::vector<LegacyEntry> out;
  for (std::int64_t i = 0; i < used; ++i)
    out.push_back({static_cast<std::int32_t>(BigEndianAt(b, vxr + 20 + 4 * i, 4)),
                   static_cast<std::int32_t>(BigEndianAt(b, vxr + 20 + 4 * slots + 4 * i, 4)),
                   BigEndianAt(b, vxr + 20 + 8 * slots + 4 * i, 4)});
  return out;
}

TEST(LegacyMultiFile, RecordsLieBackToBackInTheVariablesOwnFile) {
  // A network-encoded multi-file CDF (CDR flags 1: row major, not single-file); zVariable
  // INT4 [2] with the VDR pad -1. Record 3 written first: records 0-2 are pads before it
  // in the variable file, struct.pack('>8i', -1, -1, -1, -1, -1, -1, 30, 31); record 1
  // then rewritten in place.
  LegacyFile f(NETWORK_ENCODING);
  f.Patch(8 + 24, 1);
  const std::int64_t vdr = f.AddVar({CDF_INT4, 1, {2}, 3, 0, 0, -1, PackI({-1}, true)});
  LegacyCdf cdf(f, HOST_ENCODING, false);
  VarFile varFile(cdf.VarFilePath(0));
  Var *v = cdf.Z(0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(VAR_KIND_MULTI_FILE, v->kind);
  EXPECT_EQ(1, v->blockingFactor);
  ASSERT_EQ(CDF_OK, OpenVar(cdf.cdf(), v));
  const std::int32_t rec3[2] = {30, 31}, rec1[2] = {10, 11};
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), v, 3, 0, 2, rec3));
  ASSERT_EQ(CDF_OK, CloseVarFiles(cdf.cdf()));
  EXPECT_EQ(PackI({-1, -1, -1, -1, -1, -1, 30, 31}, true), FileBytes(varFile.path));
  ASSERT_EQ(CDF_OK, OpenVar(cdf.cdf(), v));
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), v, 1, 0, 2, rec1));
  EXPECT_EQ(3, v->maxRecord);
  // Records 0-5: the stored four, then pads; one value past MaxRec is a pad too.
  std::vector<std::int32_t> got(12, 99);
  EXPECT_EQ(VIRTUAL_RECORD_DATA, legacy::ReadVarValues(cdf.cdf(), v, 0, 0, 12, got.data()));
  EXPECT_EQ((std::vector<std::int32_t>{-1, -1, 10, 11, -1, -1, 30, 31, -1, -1, -1, -1}), got);
  std::int32_t one = 99;
  EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), v, 3, 4, 1, &one));
  EXPECT_EQ(31, one);
  EXPECT_EQ(VIRTUAL_RECORD_DATA, legacy::ReadVarValues(cdf.cdf(), v, 7, 0, 1, &one));
  EXPECT_EQ(-1, one);
  const std::vector<unsigned char> header = cdf.CloseAndRead();
  EXPECT_EQ(PackI({-1, -1, 10, 11, -1, -1, 30, 31}, true), FileBytes(varFile.path));
  EXPECT_EQ(3, BigEndianAt(header, vdr + 16, 4));  // MaxRec
  EXPECT_EQ(0, BigEndianAt(header, vdr + 20, 4));  // no index: the values are not in this file
}

TEST(LegacyMultiFile, CompressionOrSparsenessInAMultiFileVariableIsCorrupted) {
  // VDR flags 1 record variance, 4 compressed, 8 sparse arrays; the sparse-records mode.
  const std::int32_t cases[][2] = {{1 | 4, 0}, {1 | 8, 0}, {1, PAD_SPARSERECORDS}};
  for (const auto &c : cases) {
    LegacyFile f;
    f.Patch(8 + 24, 1);
    f.AddVar({CDF_INT4, 1, {}, c[0], c[1]});
    LegacyCdf cdf(f, HOST_ENCODING, false);
    Var *v = nullptr;
    EXPECT_EQ(CORRUPTED_V2_CDF, InitVar(cdf.cdf(), 0, 1, &v)) << c[0] << " " << c[1];
  }
}

TEST(LegacySparseCompressed, GapsReadAsPadsOrThePreviousRecordAcrossBlocks) {
  // INT4 scalar, pad -1, blocking factor 4, GZIP: records 1, 2 and 9 written. Record 9
  // starts a new block, so records 1-2 went to the file (two records of 8 bytes do not
  // get smaller: a VVR of 8 + 8 bytes); at the end record 9 is a VVR of 8 + 4.
  struct Case {
    std::int32_t mode;
    std::vector<std::int32_t> want;
  } cases[] = {{PAD_SPARSERECORDS, {-1, 10, 20, -1, -1, -1, -1, -1, -1, 90, -1}},
               {PREV_SPARSERECORDS, {-1, 10, 20, 20, 20, 20, 20, 20, 20, 90, 90}}};
  for (const Case &c : cases) {
    LegacyFile f;
    const std::int64_t vdr = f.AddVar({CDF_INT4, 1, {}, 3, c.mode, 4, -1, PackI({-1}, false)});
    f.Compress(0, COMPRESSION_GZIP, 6);
    LegacyCdf cdf(f);
    EXPECT_EQ(VAR_KIND_SPARSE_COMPRESSED, cdf.Z(0)->kind);
    const std::int32_t first[2] = {10, 20}, ninth = 90;
    ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 1, 0, 2, first));
    EXPECT_EQ(DID_NOT_COMPRESS, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 9, 0, 1, &ninth));
    for (int round = 0; round < 2; ++round) {
      std::vector<std::int32_t> got(11, 99);
      EXPECT_EQ(VIRTUAL_RECORD_DATA, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 11, got.data()));
      EXPECT_EQ(c.want, got) << "mode " << c.mode << " round " << round;
      // One value of a missing record.
      std::int32_t one = 99;
      EXPECT_EQ(VIRTUAL_RECORD_DATA, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 5, 0, 1, &one));
      EXPECT_EQ(c.want[5], one);
      if (round == 0) cdf.Reopen();
    }
    const std::vector<unsigned char> b = cdf.CloseAndRead();
    const std::vector<LegacyEntry> entries = Entries(b, vdr);
    ASSERT_EQ(2u, entries.size());
    const std::int64_t sizes[2] = {8 + 8, 8 + 4};
    const std::int32_t spans[2][2] = {{1, 2}, {9, 9}};
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(spans[i][0], entries[i].first);
      EXPECT_EQ(spans[i][1], entries[i].last);
      EXPECT_EQ(sizes[i], BigEndianAt(b, entries[i].offset, 4));
      EXPECT_EQ(RECORD_TYPE_VVR, BigEndianAt(b, entries[i].offset + 4, 4));
    }
    EXPECT_EQ(PackI({90}, false), Slice(b, entries[1].offset + 8, 4));
  }
}

// gzip of 256 zero bytes, 24 bytes.
const char kGzipZeros256[] = "1f8b0800000000000003636018d900005885960d00010000";

TEST(LegacyCompressed, ABlockStoredPlainIsRewrittenInPlaceOnceItCompresses) {
  // UINT1 [64], blocking factor 4, GZIP: U = 256 bytes. Noise does not compress: a VVR
  // of U + 8 = 264 bytes and DID_NOT_COMPRESS. Zeros written over it compress to Z = 24,
  // and Z + 16 <= 264: the same record becomes a CVVR {264, 13, 0, 24}, its size kept.
  LegacyFile f;
  const std::int64_t vdr = f.AddVar({CDF_UINT1, 1, {64}, 1, 0, 4});
  f.Compress(0, COMPRESSION_GZIP, 6);
  LegacyCdf cdf(f);
  const std::vector<unsigned char> noise = Noise(), zeros(256, 0);
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 256, noise.data()));
  EXPECT_EQ(DID_NOT_COMPRESS, legacy::FlushStage(cdf.cdf(), cdf.Z(0)));
  const std::vector<unsigned char> plain = cdf.Reopen();
  const std::int64_t at = FirstBlock(plain, vdr);
  EXPECT_EQ(264, BigEndianAt(plain, at, 4));
  EXPECT_EQ(RECORD_TYPE_VVR, BigEndianAt(plain, at + 4, 4));
  EXPECT_EQ(noise, Slice(plain, at + 8, 256));

  std::vector<unsigned char> got(256);
  EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 256, got.data()));
  EXPECT_EQ(noise, got);
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 256, zeros.data()));
  EXPECT_EQ(CDF_OK, legacy::FlushStage(cdf.cdf(), cdf.Z(0)));
  cdf.Reopen();
  EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 256, got.data()));
  EXPECT_EQ(zeros, got);
  const std::vector<unsigned char> packed = cdf.CloseAndRead();
  EXPECT_EQ(plain.size(), packed.size());
  EXPECT_EQ(at, FirstBlock(packed, vdr));
  EXPECT_EQ(264, BigEndianAt(packed, at, 4));
  EXPECT_EQ(RECORD_TYPE_CVVR, BigEndianAt(packed, at + 4, 4));
  EXPECT_EQ(0, BigEndianAt(packed, at + 8, 4));
  EXPECT_EQ(24, BigEndianAt(packed, at + 12, 4));
  EXPECT_EQ(Decode(kGzipZeros256), Slice(packed, at + 16, 24));
}

TEST(LegacyCompressed, TheNoteOfAFlushReachesTheCallerOfTheNextAccess) {
  // Variable a (as above) holds noise in its stage; the staging file's cache is one
  // page, so a read of variable b (sparse records, record 0 = 7 stored) writes every
  // stage back first: a's block is stored plain, and the read says DID_NOT_COMPRESS.
  LegacyFile f;
  const std::int64_t a = f.AddVar({CDF_UINT1, 1, {64}, 1, 0, 4});
  f.Compress(0, COMPRESSION_GZIP, 6);
  f.AddVar({CDF_INT4, 1, {}, 1, PAD_SPARSERECORDS, 0, 0});
  f.Index(1, {{0, 0, f.AddVvr(PackI({7}, false))}});
  LegacyCdf cdf(f);
  cdf.cdf()->stageCache = 1;
  const std::vector<unsigned char> noise = Noise();
  ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 256, noise.data()));
  ASSERT_NE(cdf.Z(1), nullptr);
  cdf.cdf()->curZvarNum = 1;
  cdf.cdf()->curZvarVdr32 = static_cast<std::int32_t>(f.vdr(1));
  std::int32_t value = 0;
  EXPECT_EQ(DID_NOT_COMPRESS, CallCDFlib(FN_GET, IT_ZVAR_VALUE, &value, FN_END));
  EXPECT_EQ(7, value);
  EXPECT_EQ(-1, cdf.Z(0)->stageFirstRecord);  // written back and emptied
  const std::vector<unsigned char> b = cdf.CloseAndRead();
  EXPECT_EQ(RECORD_TYPE_VVR, BigEndianAt(b, FirstBlock(b, a) + 4, 4));
}

TEST(LegacyCompressed, ReserveOfANewBlock) {
  // R = max(Z, p% of U) - Z for p up to 100, p% of Z - Z above, each rounded.
  struct Case {
    std::int32_t percent;
    std::int64_t u, z, r;
  } cases[] = {{50, 1000, 300, 200}, {150, 1000, 300, 150}, {0, 1000, 300, 0}, {50, 1000, 600, 0}, {100, 7, 3, 4}};
  for (const Case &c : cases) EXPECT_EQ(c.r, vars::ReserveBytes(c.percent, c.u, c.z)) << c.percent << " " << c.z;
}

TEST(LegacyCompressed, ANewBlockCarriesItsReserve) {
  // UINT1 [1000], blocking factor 1, GZIP: one record of zeros, U = 1000, Z = 29 (Python
  // zlib). 50%: R = 500 - 29 = 471, a CVVR of 29 + 471 + 16 = 516 bytes; 150%:
  // R = int(43.5 + 0.5) - 29 = 15, 60 bytes.
  const std::int64_t cases[][2] = {{50, 516}, {150, 60}, {0, 45}};
  for (const auto &c : cases) {
    LegacyFile f;
    const std::int64_t vdr = f.AddVar({CDF_UINT1, 1, {1000}, 1, 0, 1});
    f.Compress(0, COMPRESSION_GZIP, 6);
    std::vector<unsigned char> b;
    {
      LegacyCdf cdf(f);
      cdf.Z(0)->reservePercent = static_cast<std::int32_t>(c[0]);
      const std::vector<unsigned char> zeros(1000, 0);
      ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 1000, zeros.data()));
      b = cdf.CloseAndRead();
    }
    const std::int64_t at = FirstBlock(b, vdr);
    EXPECT_EQ(c[1], BigEndianAt(b, at, 4)) << c[0];
    EXPECT_EQ(RECORD_TYPE_CVVR, BigEndianAt(b, at + 4, 4));
    EXPECT_EQ(29, BigEndianAt(b, at + 12, 4));
  }
}

// One compressed block of each codec. Streams written out from the codec tables:
// - RLE of 41 00 00 42 00 00 00 00: 41, a run of two zeros ended by 42 (00 01 42), a
//   run of four at the end (00 03);
// - static Huffman of 41 41 41 42: counts 3 and 1 for 41 and 42 (the largest below 256
//   needs no scaling), header 41 42 03 01 00; the tree joins 42 with the end symbol,
//   then that with 41: 41 = 1, 42 = 00, end = 01, so the bits 1 1 1 00 01 give E2;
// - adaptive Huffman of the one byte 41: A0 C0 (escape 1, the byte, end 1);
// - GZIP of the RLE row's bytes: Python zlib.
struct CodecCase {
  std::int32_t type, parm, dim, records;
  const char *stream, *values;
};
const CodecCase kCodecCases[] = {
    {COMPRESSION_RLE, 0, 4, 2, "410001420003", "4100004200000000"},
    {COMPRESSION_HUFF, 0, 4, 1, "4142030100e2", "41414142"},
    {COMPRESSION_AHUFF, 0, 1, 1, "a0c0", "41"},
    {COMPRESSION_GZIP, 6, 4, 2, "1f8b08000000000000037364607062000200331626a208000000", "4100004200000000"},
};

TEST(LegacyCompressed, StoredBlocksOfEveryCodecReadBack) {
  for (const CodecCase &c : kCodecCases) {
    LegacyFile f;
    f.AddVar({CDF_UINT1, 1, {c.dim}, 1, 0, c.records, c.records - 1});
    f.Compress(0, c.type, c.parm);
    f.Index(0, {{0, c.records - 1, f.AddCvvr(Decode(c.stream))}});
    LegacyCdf cdf(f);
    std::vector<unsigned char> got(static_cast<std::size_t>(c.dim * c.records) + 1, 0x99);
    EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, c.dim * c.records, got.data())) << c.type;
    std::vector<unsigned char> want = Decode(c.values);
    want.push_back(0x99);  // nothing past the records asked for
    EXPECT_EQ(want, got) << c.type;
  }
}

TEST(LegacyCompressed, NewBlocksOfEveryCodecHoldItsStream) {
  // One record of 300 zero bytes (UINT1 [300], blocking factor 1). RLE: 00 FF (256
  // zeros) 00 2B (44 more). Huffman: count 300 scaled to 300 / (300 / 255 + 1) = 150,
  // header 00 00 96 00; the end symbol is 0 and byte 00 is 1: 300 one bits and a zero,
  // 37 bytes FF and F0. GZIP: Python zlib. Adaptive Huffman: read back only.
  std::string huff = "00009600";
  for (int i = 0; i < 37; ++i) huff += "ff";
  huff += "f0";
  struct Case {
    std::int32_t type, parm;
    std::string stream;
  } cases[] = {{COMPRESSION_RLE, 0, "00ff002b"},
               {COMPRESSION_HUFF, 0, huff},
               {COMPRESSION_GZIP, 6, "1f8b080000000000000363601805c40200d28f34b52c010000"},
               {COMPRESSION_AHUFF, 0, ""}};
  const std::vector<unsigned char> zeros(300, 0);
  for (const Case &c : cases) {
    LegacyFile f;
    const std::int64_t vdr = f.AddVar({CDF_UINT1, 1, {300}, 1, 0, 1});
    f.Compress(0, c.type, c.parm);
    LegacyCdf cdf(f);
    ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 300, zeros.data()));
    cdf.Reopen();
    std::vector<unsigned char> got(300, 0x99);
    EXPECT_EQ(CDF_OK, legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 300, got.data())) << c.type;
    EXPECT_EQ(zeros, got) << c.type;
    const std::vector<unsigned char> b = cdf.CloseAndRead();
    const std::int64_t at = FirstBlock(b, vdr);
    EXPECT_EQ(RECORD_TYPE_CVVR, BigEndianAt(b, at + 4, 4)) << c.type;
    const std::int64_t z = BigEndianAt(b, at + 12, 4);
    EXPECT_EQ(z + 16, BigEndianAt(b, at, 4)) << c.type;
    if (!c.stream.empty()) {
      EXPECT_EQ(Decode(c.stream.c_str()), Slice(b, at + 16, z)) << c.type;
    }
  }
}

TEST(LegacyOffsets, ABlockThatWouldEndPastTwoGibibytesIsRefusedBeforeAnythingIsWritten) {
  // The GDR's end of file says 2^31 - 256: a first block of 8 + 4000 bytes there would
  // end past the largest offset a legacy record can hold.
  LegacyFile f;
  const std::int64_t vdr = f.AddVar({CDF_INT4, 1, {1000}, 1, 0, 1});
  f.Patch(kLegacyGdr + 20, 0x7FFFFF00);
  const std::vector<unsigned char> before = f.bytes();
  LegacyCdf cdf(f);
  const std::vector<std::int32_t> values(1000, 5);
  const CDFstatus s = legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), 0, 0, 1000, values.data());
  EXPECT_LT(s, -2000) << s;  // an error
  EXPECT_EQ(-1, cdf.Z(0)->maxRecord);
  const std::vector<unsigned char> after = cdf.CloseKeepingStages();
  EXPECT_EQ(before, after);
  EXPECT_EQ(-1, BigEndianAt(after, vdr + 16, 4));
}

}  // namespace
}  // namespace cdf::test
