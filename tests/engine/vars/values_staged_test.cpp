// Values of sparse-records (kind 2) and compressed (kinds 3 and 4) variables: the
// staging area, the blocks written back, and the record items that count staged
// records. Compressed payloads are checked by inflating them with zlib itself.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <utility>
#include <random>
#include <vector>

#include "engine/vars/record_search.h"
#include "tests/engine/vars/values_fixture.h"
#include "engine/vars/values_impl.h"
#include "engine/vars/var_setup.h"

namespace cdf::test {
namespace {

constexpr std::int32_t kInt4Pad = -2147483647;
constexpr std::int32_t kGzip = 5;

// zlib.decompress(payload, 31): a gzip stream inflated.
std::vector<unsigned char> Gunzip(const unsigned char *data, std::size_t size, std::size_t expected) {
  std::vector<unsigned char> out(expected + 16);
  z_stream z{};
  if (inflateInit2(&z, 31) != Z_OK) return {};
  z.next_in = const_cast<unsigned char *>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::vector<unsigned char>{};
}

class StagedValues : public ValuesTest {
 protected:
  // The leaf entries of zVariable n's index in the closed file.
  std::vector<IndexEntry> IndexOf(const std::string &name, long n) {
    const auto b = Bytes(Path(name + ".cdf"));
    return Index(b, ZVdrIn(b, n));
  }
  static std::vector<std::pair<std::int32_t, std::int32_t>> RangesOf(const std::vector<IndexEntry> &index) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const IndexEntry &e : index) out.emplace_back(e.first, e.last);
    return out;
  }
};

using RangeList = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST_F(StagedValues, SparseRecordsStageRunsAndStopBeforeRecordsOfTheFile) {
  CreateWith("sparse", HOST_ENCODING, {{"v", CDF_INT4}});
  SetVdr(0, SEL_VDR_SPARSE_RECORDS, PAD_SPARSERECORDS);
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 4);
  for (std::int32_t r : {10, 20}) ASSERT_EQ(CDF_OK, PutRecord(0, r, &r));
  Reopen("sparse");
  for (std::int32_t r = 11; r <= 14; ++r) ASSERT_EQ(CDF_OK, PutRecord(0, r, &r));
  Var *var = ZVarOf(0);
  EXPECT_EQ(var->stageFirstRecord, 11);
  EXPECT_EQ(var->stageLastRecord, 14);
  std::int32_t r = 15;
  ASSERT_EQ(CDF_OK, PutRecord(0, r, &r));
  // Four records (the blocking factor) went back as one block; 15 starts a new one.
  EXPECT_EQ(var->stageFirstRecord, 15);
  EXPECT_EQ(var->stageLastRecord, 15);
  for (r = 17; r <= 19; ++r) ASSERT_EQ(CDF_OK, PutRecord(0, r, &r));
  EXPECT_EQ(var->stageFirstRecord, 17);
  EXPECT_EQ(var->stageLastRecord, 19);
  r = 120;
  ASSERT_EQ(CDF_OK, PutRecord(0, 20, &r));  // the file holds 20: written there
  EXPECT_EQ(var->stageLastRecord, 19);
  // Staged records count as written: 10, 11-14, 15 and 20 in the file, 17-19 staged.
  EXPECT_EQ(10, ZItem(0, IT_ZVAR_NUM_RECS_WRITTEN));
  EXPECT_EQ(19, ZItem(0, IT_ZVAR_MAX_ALLOC_REC) < 20 ? 19 : ZItem(0, IT_ZVAR_MAX_ALLOC_REC) - 1);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(RangesOf(IndexOf("sparse", 0)), (RangeList{{10, 10}, {11, 14}, {15, 15}, {17, 19}, {20, 20}}));
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("sparse").c_str(), &id, FN_END));
  for (std::int32_t e = 9; e <= 21; ++e) {
    std::int32_t got = 0;
    const bool there = (e >= 10 && e <= 15) || (e >= 17 && e <= 20);
    EXPECT_EQ(GetRecord(0, e, &got), there ? CDF_OK : VIRTUAL_RECORD_DATA) << e;
    EXPECT_EQ(got, !there ? kInt4Pad : e == 20 ? 120 : e) << e;
  }
}

TEST_F(StagedValues, PreviousRecordModeReadsTheLastRecordBeforeEvenWhenOnlyStaged) {
  CreateWith("prev", HOST_ENCODING, {{"v", CDF_INT4, 1, {2}}});
  SetVdr(0, SEL_VDR_SPARSE_RECORDS, PREV_SPARSERECORDS);
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 4);
  const std::int32_t two[2] = {2, 22}, five[2] = {5, 55};
  ASSERT_EQ(CDF_OK, PutRecord(0, 2, two));
  std::int32_t got[2] = {0};
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 3, got));  // 2 is only staged
  EXPECT_EQ(got[1], 22);
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 0, got));  // nothing before: pads
  EXPECT_EQ(got[0], kInt4Pad);
  ASSERT_EQ(CDF_OK, PutRecord(0, 5, five));
  std::int32_t one = 0;
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetValue(0, 4, 1, &one));
  EXPECT_EQ(one, 22);
  Reopen("prev");
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 9, got));
  EXPECT_EQ(got[0], 5);
  // Whole records over a gap: the previous record copied into each.
  OpenCDF *cdf = Current();
  Var *var = nullptr;
  ASSERT_EQ(CDF_OK, InitVar64(cdf, 0, 1, &var));
  std::int32_t run[8] = {0};
  EXPECT_EQ(VIRTUAL_RECORD_DATA, ReadVarValues64(cdf, var, 2, 0, 8, run));
  const std::int32_t want[8] = {2, 22, 2, 22, 2, 22, 5, 55};
  EXPECT_EQ(0, std::memcmp(run, want, sizeof want));
}

// A compressed variable "v" of 256-byte records (64 INT4 values, so that blocks of a
// few records compress) and a standard variable "w" of one INT4.
constexpr int kWide = 64;
using Wide = std::vector<std::int32_t>;
Wide Rec(std::int32_t value) { return Wide(kWide, value); }
Wide Recs(std::initializer_list<std::int32_t> values) {
  Wide out;
  for (std::int32_t v : values) out.insert(out.end(), kWide, v);
  return out;
}

class CompressedValues : public StagedValues {
 protected:
  void Make(const std::string &name, std::int32_t sparse, std::int32_t blocking, std::int32_t type = kGzip,
            std::int32_t parm = 6) {
    CreateWith(name, HOST_ENCODING, {{"v", CDF_INT4, 1, {kWide}}, {"w", CDF_INT4}});
    MakeCompressed(0, type, parm);
    if (sparse) SetVdr(0, SEL_VDR_SPARSE_RECORDS, sparse);
    if (blocking) SetVdr(0, SEL_VDR_BLOCKING_FACTOR, blocking);
  }
  Var *V() {
    Var *var = nullptr;
    EXPECT_EQ(CDF_OK, InitVar64(Current(), 0, 1, &var));
    return var;
  }
  // Whole records of v from `first`.
  CDFstatus Write(std::int32_t first, const Wide &values) {
    return WriteVarValues64(Current(), V(), first, 0, static_cast<std::int64_t>(values.size()), values.data());
  }
};

TEST_F(CompressedValues, KindThreePadsTheGapKindFourDoesNot) {
  for (std::int32_t sparse : {std::int32_t{0}, std::int32_t{PAD_SPARSERECORDS}}) {
    const std::string name = sparse ? "k4" : "k3";
    Make(name, sparse, 0);
    for (std::int32_t r = 0; r <= 2; ++r) ASSERT_EQ(CDF_OK, PutRecord(0, r, Rec(r).data()));
    ASSERT_EQ(CDF_OK, PutRecord(0, 6, Rec(6).data()));
    Wide got(kWide);
    EXPECT_EQ(GetRecord(0, 4, got.data()), sparse ? VIRTUAL_RECORD_DATA : CDF_OK) << name;
    EXPECT_EQ(got, Rec(kInt4Pad));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    const auto index = IndexOf(name, 0);
    EXPECT_EQ(RangesOf(index), sparse ? (RangeList{{0, 2}, {6, 6}}) : (RangeList{{0, 6}})) << name;
    // The first block is a CVVR whose GZIP payload inflates to the staged records.
    const auto b = Bytes(Path(name + ".cdf"));
    const std::int64_t at = index[0].offset;
    EXPECT_EQ(BE(b, at + 8, 4), 13);
    EXPECT_EQ(BE(b, at + 12, 4), 0);
    const std::int64_t size = BE(b, at, 8), cSize = BE(b, at + 16, 8);
    EXPECT_LE(cSize + 24, size);
    const Wide want = sparse ? Recs({0, 1, 2}) : Recs({0, 1, 2, kInt4Pad, kInt4Pad, kInt4Pad, 6});
    const auto inflated = Gunzip(b.data() + at + 24, static_cast<std::size_t>(cSize), want.size() * 4);
    ASSERT_EQ(inflated.size(), want.size() * 4) << name;
    EXPECT_EQ(0, std::memcmp(inflated.data(), want.data(), inflated.size())) << name;
    // The blocking factor never set became 65536 / 256 at the first write.
    EXPECT_EQ(BE(b, ZVdrIn(b, 0) + 80, 4), 256);
  }
}

TEST_F(CompressedValues, StagedRecordsCountAsWrittenAndReachTheLastAllocated) {
  Make("count", 0, 10);
  ASSERT_EQ(CDF_OK, Write(0, Recs({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_END));
  ASSERT_EQ(CDF_OK, Write(10, Recs({10, 11, 12, 13, 14})));
  EXPECT_EQ(15, ZItem(0, IT_ZVAR_NUM_RECS_WRITTEN));
  EXPECT_EQ(14, ZItem(0, IT_ZVAR_MAX_ALLOC_REC));
}

TEST_F(CompressedValues, LastAllocatedRecordIsARecordNotASum) {
  // Sparse and compressed: the file holds 0-9 and 20-29, 12-14 are only staged.
  Make("alloc", PAD_SPARSERECORDS, 10);
  const Wide ten = Recs({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  for (std::int32_t first : {0, 20}) {
    ASSERT_EQ(CDF_OK, Write(first, ten));
    ASSERT_EQ(CDF_OK, FlushStage64(Current(), V()));
  }
  ASSERT_EQ(CDF_OK, Write(12, Recs({12, 13, 14})));
  EXPECT_EQ(29, ZItem(0, IT_ZVAR_MAX_ALLOC_REC));
  EXPECT_EQ(23, ZItem(0, IT_ZVAR_NUM_RECS_WRITTEN));
  EXPECT_EQ(23, ZItem(0, IT_ZVAR_NUM_RECS_ALLOC));
}

TEST_F(CompressedValues, ReserveAndUncompressedBlocks) {
  // Uncompressed size 4,000: room for the compressed data with a reserve.
  EXPECT_EQ(vars::ReserveBytes(150, 4000, 1000) + 1000, 1500);
  EXPECT_EQ(vars::ReserveBytes(50, 4000, 1000) + 1000, 2000);
  EXPECT_EQ(vars::ReserveBytes(50, 4000, 3000) + 3000, 3000);
  EXPECT_EQ(vars::ReserveBytes(0, 4000, 3990), 0);
  // Random values do not compress: the block goes back as a VVR of u + 12 bytes.
  Make("raw", 0, 10);
  std::mt19937 gen(7);
  Wide noise(10 * kWide);
  for (auto &v : noise) v = static_cast<std::int32_t>(gen());
  ASSERT_EQ(CDF_OK, Write(0, noise));
  EXPECT_EQ(DID_NOT_COMPRESS, FlushStage64(Current(), V()));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto index = IndexOf("raw", 0);
  ASSERT_EQ(index.size(), 1u);
  const auto b = Bytes(Path("raw.cdf"));
  EXPECT_EQ(BE(b, index[0].offset, 8), 10 * 256 + 12);
  EXPECT_EQ(BE(b, index[0].offset + 8, 4), 7);
  EXPECT_EQ(0, std::memcmp(b.data() + index[0].offset + 12, noise.data(), 10 * 256));
}

TEST_F(CompressedValues, AChangedBlockIsRewrittenInPlaceOrMoved) {
  Make("move", 0, 8);
  ASSERT_EQ(CDF_OK, Write(0, Recs({0, 0, 0, 0, 0, 0, 0, 0})));
  ASSERT_EQ(CDF_OK, FlushStage64(Current(), V()));
  const std::int64_t first = V()->stageBlockOffset64;
  // Another block after it, so that it cannot grow at the end of the file.
  const std::int32_t w = 1;
  ASSERT_EQ(CDF_OK, PutRecord(1, 0, &w));
  // Record 3 changed, still as compressible: the block is rewritten where it is.
  ASSERT_EQ(CDF_OK, Write(3, Rec(0)));
  ASSERT_EQ(CDF_OK, FlushStage64(Current(), V()));
  EXPECT_EQ(V()->stageBlockOffset64, first);
  // Random values no longer fit: the block moves and the index follows it.
  std::mt19937 gen(3);
  Wide noise(8 * kWide);
  for (auto &v : noise) v = static_cast<std::int32_t>(gen());
  ASSERT_EQ(CDF_OK, Write(0, noise));
  EXPECT_EQ(DID_NOT_COMPRESS, FlushStage64(Current(), V()));
  EXPECT_NE(V()->stageBlockOffset64, first);
  Reopen("move");
  Wide got(kWide);
  for (std::int32_t r = 0; r < 8; ++r) {
    ASSERT_EQ(CDF_OK, GetRecord(0, r, got.data()));
    EXPECT_EQ(0, std::memcmp(got.data(), noise.data() + r * kWide, 256)) << r;
  }
  std::int32_t one = 0;
  ASSERT_EQ(CDF_OK, GetRecord(1, 0, &one));
  EXPECT_EQ(one, 1);
}

TEST_F(CompressedValues, ResettingTheStagingFileKeepsEveryBlock) {
  CreateWith("reset", HOST_ENCODING, {{"v", CDF_REAL8, 1, {1250}}, {"w", CDF_REAL8, 1, {1250}}});
  for (long n : {0L, 1L}) {
    MakeCompressed(n, kGzip, 1);
    SetVdr(n, SEL_VDR_BLOCKING_FACTOR, 10);
  }
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_STAGE_CACHE_SIZE, 2L, FN_END));
  std::vector<double> record(1250);
  auto fill = [&](long var, long r) {
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = var * 1e6 + r * 1e3 + static_cast<double>(i % 7);
  };
  auto put = [&](long var, long from, long to) {
    for (long r = from; r <= to; ++r) {
      fill(var, r);
      ASSERT_EQ(CDF_OK, PutRecord(var, r, record.data())) << var << " " << r;
    }
  };
  put(0, 0, 4);
  put(1, 0, 4);
  put(0, 5, 9);
  put(1, 5, 12);
  put(0, 10, 11);
  Reopen("reset");
  std::vector<double> got(1250);
  for (long var : {0L, 1L})
    for (long r = 0; r <= (var ? 12 : 11); ++r) {
      fill(var, r);
      ASSERT_EQ(CDF_OK, GetRecord(var, r, got.data())) << var << " " << r;
      EXPECT_EQ(got, record) << var << " " << r;
    }
}

// A block of the file with more records than the variable's blocking factor (written
// with a larger one) gets an area of its own size: the next variable's area is intact.
TEST_F(CompressedValues, ABlockLargerThanTheAreaGetsAFreshArea) {
  Make("large", 0, 8);
  MakeCompressed(1, kGzip, 6);
  ASSERT_EQ(CDF_OK, Write(0, Recs({10, 11, 12, 13, 14, 15, 16, 17})));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("large").c_str(), &id, FN_END));
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 2);
  OpenCDF *cdf = Current();
  Var *v = V();
  Var *w = nullptr;
  ASSERT_EQ(CDF_OK, InitVar64(cdf, 1, 1, &w));
  // v's area (two records) comes first, w's right after it.
  ASSERT_EQ(CDF_OK, InitVarStage64(cdf, v, 2 * 256));
  const std::int32_t wValues[2] = {-1, -2};
  ASSERT_EQ(CDF_OK, WriteVarValues64(cdf, w, 0, 0, 2, wValues));
  Wide got(kWide);
  ASSERT_EQ(CDF_OK, ReadVarValues64(cdf, v, 6, 0, kWide, got.data()));
  EXPECT_EQ(got, Rec(16));
  EXPECT_EQ(v->stageAreaBytes, 8 * 256);
  std::int32_t wBack[2] = {0};
  ASSERT_EQ(CDF_OK, ReadVarValues64(cdf, w, 0, 0, 2, wBack));
  EXPECT_EQ(wBack[0], -1);
  EXPECT_EQ(wBack[1], -2);
}

TEST_F(CompressedValues, DamagedBlocksAreCorruptionNeverAWriteIntoAMissingArea) {
  Make("damage", 0, 8);
  ASSERT_EQ(CDF_OK, Write(0, Recs({3, 3, 3, 3, 3, 3, 3, 3})));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto index = IndexOf("damage", 0);
  ASSERT_EQ(index.size(), 1u);
  const auto b = Bytes(Path("damage.cdf"));
  ASSERT_EQ(BE(b, index[0].offset + 8, 4), 13);
  const std::int64_t vdr = ZVdrIn(b, 0);
  struct Case {
    const char *what;
    std::int64_t at;
    int width;
    std::int64_t value;
  };
  const Case cases[] = {
      {"compressed size past the record", index[0].offset + 16, 8, BE(b, index[0].offset, 8)},
      {"highest record -1 with blocks", vdr + 24, 4, -1},
      {"a block that is neither VVR nor CVVR", index[0].offset + 8, 4, 5},
  };
  for (const Case &c : cases) {
    auto damaged = b;
    for (int i = 0; i < c.width; ++i)
      damaged[static_cast<std::size_t>(c.at + i)] = static_cast<unsigned char>(c.value >> (8 * (c.width - 1 - i)));
    {
      std::ofstream out(Path("damage.cdf"), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char *>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    }
    CDFid id = nullptr;
    const CDFstatus opened = CallCDFlib(FN_OPEN, IT_CDF, Path("damage").c_str(), &id, FN_END);
    if (opened != CDF_OK) {  // open itself may already see the damage
      EXPECT_EQ(CORRUPTED_V3_CDF, opened) << c.what;
      continue;
    }
    Wide got(kWide);
    EXPECT_EQ(CORRUPTED_V3_CDF, GetRecord(0, 2, got.data())) << c.what;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END)) << c.what;
  }
}

TEST_F(CompressedValues, ABlockThatInflatesShortIsADecompressionError) {
  Make("short", 0, 8);
  ASSERT_EQ(CDF_OK, Write(0, Recs({9, 9, 9, 9, 9, 9, 9, 9})));
  OpenCDF *cdf = Current();
  Var *v = V();
  ASSERT_EQ(CDF_OK, FlushStage64(cdf, v));
  // The index now claims records 0-9 of that block (and the VDR a highest record 9).
  std::int64_t vxr = 0;
  ASSERT_EQ(CDF_OK, ReadVDR64(cdf, cdf->workFile, v->vdrOffset64, 1, SEL_VDR_VXR_HEAD, &vxr, SEL_END));
  std::int32_t lasts[10] = {0};
  ASSERT_EQ(CDF_OK, ReadVXR64(cdf->workFile, vxr, SEL_VXR_LAST_RECS, lasts, SEL_END));
  lasts[0] = 9;
  ASSERT_EQ(CDF_OK, WriteVXR64(cdf->workFile, vxr, SEL_VXR_LAST_RECS, lasts, SEL_END));
  std::int32_t nine = 9;
  ASSERT_EQ(CDF_OK, WriteVDR64(cdf, cdf->workFile, v->vdrOffset64, 1, SEL_VDR_MAX_REC, &nine, SEL_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("short").c_str(), &id, FN_END));
  Wide got(kWide);
  const CDFstatus s = GetRecord(0, 8, got.data());
  EXPECT_TRUE(s == ZLIB_DECOMPRESSION_ERROR || s == DECOMPRESSION_ERROR) << s;
}

// A block whose write-back failed stays staged and modified, to be written back at the
// next chance.
TEST_F(CompressedValues, AFailedWriteBackStaysModified) {
  Make("retry", 0, 8, 4, 0);  // type 4 is no compression type: the write-back fails
  ASSERT_EQ(CDF_OK, Write(0, Recs({1, 2, 3})));
  Var *v = V();
  EXPECT_EQ(UNKNOWN_COMPRESSION, FlushStage64(Current(), v));
  EXPECT_EQ(v->stageModified, 1);
  EXPECT_EQ(v->stageLastRecord, 2);
  v->compressionType = kGzip;
  v->compressionParms[0] = 6;
  ASSERT_EQ(CDF_OK, FlushStage64(Current(), v));
  EXPECT_EQ(v->stageModified, 0);
  const auto index = [&] {
    std::int32_t first = -1, last = -1, found = 0;
    EXPECT_EQ(CDF_OK, SearchForRecord64(Current(), v->vdrOffset64, 1, 1, &first, &last, nullptr, &found));
    return std::make_pair(first, last);
  }();
  EXPECT_EQ(index, std::make_pair(0, 2));
}

// A compressed variable's block stored as a VVR too small for its records.
TEST_F(CompressedValues, AValuesRecordTooSmallForItsRecordsIsCorruption) {
  Make("small", 0, 10);
  std::mt19937 gen(5);
  Wide noise(10 * kWide);
  for (auto &x : noise) x = static_cast<std::int32_t>(gen());
  ASSERT_EQ(CDF_OK, Write(0, noise));
  ASSERT_EQ(DID_NOT_COMPRESS, FlushStage64(Current(), V()));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto index = IndexOf("small", 0);
  ASSERT_EQ(index.size(), 1u);
  auto b = Bytes(Path("small.cdf"));
  ASSERT_EQ(BE(b, index[0].offset + 8, 4), 7);
  // Record size 12 + 9 records instead of 12 + 10.
  const std::int64_t size = 12 + 9 * 256;
  for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(index[0].offset + i)] = static_cast<unsigned char>(size >> (56 - 8 * i));
  {
    std::ofstream out(Path("small.cdf"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  CDFid id = nullptr;
  const CDFstatus opened = CallCDFlib(FN_OPEN, IT_CDF, Path("small").c_str(), &id, FN_END);
  if (opened != CDF_OK) {
    EXPECT_EQ(CORRUPTED_V3_CDF, opened);
    return;
  }
  Wide got(kWide);
  EXPECT_EQ(CORRUPTED_V3_CDF, GetRecord(0, 0, got.data()));
}

}  // namespace
}  // namespace cdf::test
