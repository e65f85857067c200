// Values of standard (kind 1) and multi-file (kind 7) variables through CDFlib: the
// blocks and pads they leave in the file, conversions, and the value items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <random>
#include <vector>

#include "core/testing.h"
#include "engine/records/index_copy_walk.h"
#include "engine/vars/record_search.h"
#include "engine/stream/file_io.h"
#include "tests/engine/vars/values_fixture.h"
#include "engine/vars/var_setup.h"

namespace cdf::test {
namespace {

// The pad a created CDF_INT4 variable carries in its VDR: -2147483647, the default
// pad of CDF_INT4 (struct.pack('<i', -2147483647) = 01 00 00 80).
constexpr std::int32_t kInt4Pad = -2147483647;

class StandardValues : public ValuesTest {};

TEST_F(StandardValues, BlockingFactorEightRecordFiveThenTwenty) {
  CreateWith("bf8", HOST_ENCODING, {{"v", CDF_INT4}, {"w", CDF_INT4}});
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 8);
  const std::int32_t five = 5, twenty = 20;
  ASSERT_EQ(CDF_OK, PutRecord(0, 5, &five));
  Var *var = ZVarOf(0);
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->lastWrittenRecord, 5);
  EXPECT_EQ(var->maxRecord, 5);
  EXPECT_EQ(var->lastAllocatedRecord, 7);
  // Another variable's block after it, so that the block of 0-7 cannot grow in place.
  ASSERT_EQ(CDF_OK, PutRecord(1, 0, &five));
  ASSERT_EQ(CDF_OK, PutRecord(0, 20, &twenty));
  EXPECT_EQ(var->lastAllocatedRecord, 20);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));

  const auto b = Bytes(Path("bf8.cdf"));
  const std::int64_t vdr = ZVdrIn(b, 0);
  const auto index = Index(b, vdr);
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0].first, 0);
  EXPECT_EQ(index[0].last, 7);
  EXPECT_EQ(index[1].first, 8);
  EXPECT_EQ(index[1].last, 20);
  // VVR headers: 12 + records x 4 bytes, type 7.
  EXPECT_EQ(BE(b, index[0].offset, 8), 12 + 8 * 4);
  EXPECT_EQ(BE(b, index[0].offset + 8, 4), 7);
  EXPECT_EQ(BE(b, index[1].offset, 8), 12 + 13 * 4);
  auto recordAt = [&](std::int32_t r) {
    for (const IndexEntry &e : index)
      if (r >= e.first && r <= e.last) {
        std::int32_t v = 0;
        std::memcpy(&v, b.data() + e.offset + 12 + 4 * (r - e.first), 4);
        return v;
      }
    return 0;
  };
  // Pads 0-4 and 6-19 (written by the first write, the second, and close), the values.
  for (std::int32_t r = 0; r <= 20; ++r) {
    const std::int32_t want = r == 5 ? 5 : r == 20 ? 20 : kInt4Pad;
    EXPECT_EQ(recordAt(r), want) << r;
  }
  EXPECT_EQ(BE(b, vdr + 24, 4), 20);  // highest record
}

TEST_F(StandardValues, TheLastBlockGrowsInPlaceAtTheEndOfTheFile) {
  CreateWith("grow", HOST_ENCODING, {{"v", CDF_INT4}});
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 8);
  const std::int32_t five = 5, twenty = 20;
  ASSERT_EQ(CDF_OK, PutRecord(0, 5, &five));
  ASSERT_EQ(CDF_OK, PutRecord(0, 20, &twenty));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto b = Bytes(Path("grow.cdf"));
  const auto index = Index(b, ZVdrIn(b, 0));
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].last, 20);
  EXPECT_EQ(BE(b, index[0].offset, 8), 12 + 21 * 4);
  for (std::int32_t r = 0; r <= 20; ++r) {
    std::int32_t v = 0;
    std::memcpy(&v, b.data() + index[0].offset + 12 + 4 * r, 4);
    EXPECT_EQ(v, r == 5 ? 5 : r == 20 ? 20 : kInt4Pad) << r;
  }
}

TEST_F(StandardValues, PartWriteIntoANewRecordPadsItFirst) {
  CreateWith("part", HOST_ENCODING, {{"v", CDF_INT4, 1, {4}}});
  const std::int32_t seven = 7;
  ASSERT_EQ(CDF_OK, PutValue(0, 3, 2, &seven));  // byte offset 8 of record 3
  std::int32_t record[4] = {0};
  ASSERT_EQ(CDF_OK, GetRecord(0, 3, record));
  EXPECT_EQ(record[0], kInt4Pad);
  EXPECT_EQ(record[1], kInt4Pad);
  EXPECT_EQ(record[2], 7);
  EXPECT_EQ(record[3], kInt4Pad);
  // Records 0-2 were padded too and read as written pads (no virtual data).
  EXPECT_EQ(CDF_OK, GetRecord(0, 1, record));
  EXPECT_EQ(record[0], kInt4Pad);
  // Record 4 was never written: pads, and the status says so.
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 4, record));
  EXPECT_EQ(record[3], kInt4Pad);
}

TEST_F(StandardValues, WholeRecordsPastTheLastReadAsPadsOrAsRecordZero) {
  CreateWith("tail", HOST_ENCODING, {{"v", CDF_INT4}, {"nrv", CDF_INT4, 1, {}, NOVARY}});
  for (std::int32_t r = 0; r <= 4; ++r) ASSERT_EQ(CDF_OK, PutRecord(0, r, &r));
  const std::int32_t once = 42;
  ASSERT_EQ(CDF_OK, PutRecord(1, 0, &once));
  OpenCDF *cdf = Current();
  std::int32_t got[10] = {0};
  EXPECT_EQ(VIRTUAL_RECORD_DATA, ReadVarValues64(cdf, ZVarOf(0), 0, 0, 10, got));
  for (std::int32_t r = 0; r < 10; ++r) EXPECT_EQ(got[r], r <= 4 ? r : kInt4Pad) << r;
  std::int32_t same[10] = {0};
  EXPECT_EQ(CDF_OK, ReadVarValues64(cdf, ZVarOf(1), 0, 0, 10, same));
  for (std::int32_t r = 0; r < 10; ++r) EXPECT_EQ(same[r], 42) << r;
  // A record-data list contributes record 0 of a variable that does not vary.
  const long nums[2] = {1, 0};
  std::int32_t both[2] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 3L, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 2L, nums, both, FN_END));
  EXPECT_EQ(both[0], 42);
  EXPECT_EQ(both[1], 3);
}

TEST_F(StandardValues, NetworkEncodingStoresBigEndianAndReadsInTheDecoding) {
  CreateWith("net", NETWORK_ENCODING, {{"d", CDF_REAL8}});
  const double value = 3.5;
  ASSERT_EQ(CDF_OK, PutRecord(0, 0, &value));
  double back = 0;
  ASSERT_EQ(CDF_OK, GetRecord(0, 0, &back));
  EXPECT_EQ(back, 3.5);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_DECODING, NETWORK_DECODING, FN_END));
  unsigned char raw[8] = {0};
  ASSERT_EQ(CDF_OK, GetRecord(0, 0, raw));
  // struct.pack('>d', 3.5) = 40 0c 00 00 00 00 00 00
  const unsigned char be[8] = {0x40, 0x0c, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(raw, be, 8));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto b = Bytes(Path("net.cdf"));
  const auto index = Index(b, ZVdrIn(b, 0));
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(0, std::memcmp(b.data() + index[0].offset + 12, be, 8));
}

TEST_F(StandardValues, RecordDataItems) {
  // Variable 2: 12-byte records (3 INT4), variable 0: 8-byte records (1 REAL8).
  CreateWith("items", HOST_ENCODING, {{"a", CDF_REAL8}, {"b", CDF_INT1}, {"c", CDF_INT4, 1, {3}}});
  const long none[1] = {0};
  unsigned char buffer[20] = {0};
  EXPECT_EQ(BAD_NUM_VARS, CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 0L, none, buffer, FN_END));
  EXPECT_EQ(BAD_NUM_VARS, CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 0L, none, buffer, FN_END));
  // A list whose third variable does not exist writes nothing.
  const long bad[3] = {0, 2, 7};
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 3L, bad, buffer, FN_END));
  EXPECT_EQ(-1, ZItem(0, IT_ZVAR_MAX_REC));
  EXPECT_EQ(-1, ZItem(2, IT_ZVAR_MAX_REC));
  // Numbers 2 and 0 fill 20 bytes, variable 2's record first.
  const std::int32_t c[3] = {1, 2, 3};
  const double a = -2.25;
  std::memcpy(buffer, c, 12);
  std::memcpy(buffer + 12, &a, 8);
  const long list[2] = {2, 0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 0L, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 2L, list, buffer, FN_END));
  unsigned char back[21];
  std::memset(back, 0xEE, sizeof back);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 2L, list, back, FN_END));
  EXPECT_EQ(0, std::memcmp(back, buffer, 20));
  EXPECT_EQ(back[20], 0xEE);
  // Item 28 is refused in zMode 1, for get and put.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_GET, IT_RVARS_RECORD_DATA, 1L, none, buffer, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_PUT, IT_RVARS_RECORD_DATA, 1L, none, buffer, FN_END));
}

TEST_F(StandardValues, SequentialValuesAndEndOfVar) {
  CreateWith("seq", HOST_ENCODING, {{"v", CDF_INT4, 1, {3}}, {"n", CDF_INT4, 1, {2}, NOVARY}});
  const long origin[1] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_SEQ_POSITION, 0L, origin, FN_END));
  for (std::int32_t v = 10; v < 13; ++v) ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &v, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, 0L, origin, FN_END));
  for (std::int32_t want = 10; want < 13; ++want) {
    std::int32_t got = 0;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_SEQ_VALUE, &got, FN_END));
    EXPECT_EQ(got, want);
  }
  std::int32_t got = 0;
  EXPECT_EQ(END_OF_VAR, CallCDFlib(FN_GET, IT_ZVAR_SEQ_VALUE, &got, FN_END));
  // A variable that does not vary by record takes one record's values, then refuses.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, IT_ZVAR_SEQ_POSITION, 0L, origin, FN_END));
  const std::int32_t v = 5;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &v, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &v, FN_END));
  EXPECT_EQ(END_OF_VAR, CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &v, FN_END));
}

TEST_F(StandardValues, NegativeSelectedRecordIsRefusedAndWritesNothing) {
  CreateWith("neg", HOST_ENCODING, {{"v", CDF_INT4}});
  const std::int32_t one = 1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, -5L, FN_END));
  const long nums[1] = {0};
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 1L, nums, &one, FN_END));
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_PUT, IT_ZVAR_VALUE, &one, FN_END));
  std::int32_t got = 0;
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_GET, IT_ZVAR_VALUE, &got, FN_END));
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 1L, nums, &got, FN_END));
  // No abort, nothing allocated.
  EXPECT_EQ(-1, ZItem(0, IT_ZVAR_MAX_REC));
  EXPECT_EQ(0, ZItem(0, IT_ZVAR_NUM_INDEX_ENTRIES));
  ASSERT_EQ(CDF_OK, PutRecord(0, 0, &one));
}

TEST_F(StandardValues, RequestsOutsideTheRecordRangeAreRefused) {
  CreateWith("range", HOST_ENCODING, {{"v", CDF_INT4, 1, {2}}});
  const std::int32_t values[4] = {1, 2, 3, 4};
  std::int32_t got[4] = {0};
  ASSERT_EQ(CDF_OK, PutRecord(0, 0, values));
  OpenCDF *cdf = Current();
  Var *var = ZVarOf(0);
  // Last record above 2^31 - 1.
  EXPECT_EQ(BAD_REC_NUM, WriteVarValues64(cdf, var, 2147483647, 0, 4, values));
  EXPECT_EQ(BAD_REC_NUM, ReadVarValues64(cdf, var, 2147483647, 0, 4, got));
  EXPECT_EQ(BAD_REC_NUM, WriteVarValues64(cdf, var, -1, 0, 1, values));
  // A value offset outside the stored record (8 bytes).
  EXPECT_EQ(BAD_DIM_INDEX, WriteVarValues64(cdf, var, 1, 8, 1, values));
  EXPECT_EQ(BAD_DIM_INDEX, ReadVarValues64(cdf, var, 0, 8, 1, got));
  EXPECT_EQ(BAD_DIM_INDEX, ReadVarValues64(cdf, var, 0, -4, 1, got));
  EXPECT_EQ(0, var->maxRecord);
  // A count that is not whole records: the rest lands in the next record, nothing more.
  std::int32_t three[3] = {0};
  ASSERT_EQ(VIRTUAL_RECORD_DATA, ReadVarValues64(cdf, var, 0, 0, 3, three));
  EXPECT_EQ(three[0], 1);
  EXPECT_EQ(three[1], 2);
  EXPECT_EQ(three[2], kInt4Pad);
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// Character values read the same whatever the size of the read: every byte after a
// value's first NUL reads as NUL, in small reads and in reads beyond 8 MiB alike.
TEST_F(StandardValues, CharacterValuesAreCleanedInReadsOfEverySize) {
  CreateWith("chars", HOST_ENCODING, {{"c", CDF_CHAR, 6}});
  OpenCDF *cdf = Current();
  Var *var = nullptr;
  ASSERT_EQ(CDF_OK, InitVar64(cdf, 0, 1, &var));
  const std::int64_t records = (std::int64_t{8} << 20) / 6 + 100;  // more than 8 MiB
  std::vector<char> all(static_cast<std::size_t>(records * 6));
  for (std::int64_t r = 0; r < records; ++r) std::memcpy(all.data() + r * 6, "ab\0cd!", 6);
  ASSERT_EQ(CDF_OK, WriteVarValues64(cdf, var, 0, 0, records, all.data()));
  char one[6];
  ASSERT_EQ(CDF_OK, ReadVarValues64(cdf, var, 7, 0, 1, one));
  EXPECT_EQ(0, std::memcmp(one, "ab\0\0\0\0", 6));
  std::vector<char> back(all.size(), 'x');
  ASSERT_EQ(CDF_OK, ReadVarValues64(cdf, var, 0, 0, records, back.data()));
  for (std::int64_t r = 0; r < records; r += 99991)
    EXPECT_EQ(0, std::memcmp(back.data() + r * 6, "ab\0\0\0\0", 6)) << r;
  EXPECT_EQ(0, std::memcmp(back.data() + (records - 1) * 6, "ab\0\0\0\0", 6));
}

// A failed transfer takes the CDF down; what was saved before stays readable.
TEST_F(StandardValues, AFailedTransferLeavesEarlierRecordsIntact) {
  CreateWith("fail", HOST_ENCODING, {{"v", CDF_INT4, 1, {1024}}});
  std::vector<std::int32_t> record(1024);
  for (std::int32_t r = 0; r < 10; ++r) {
    std::fill(record.begin(), record.end(), r);
    ASSERT_EQ(CDF_OK, PutRecord(0, r, record.data()));
  }
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_END));
  testing::FailIoNth(testing::IoOp::kWrite, 1, 1000000);
  CDFstatus failed = CDF_OK;
  for (std::int32_t r = 10; r < 400 && failed == CDF_OK; ++r) {
    std::fill(record.begin(), record.end(), r);
    failed = PutRecord(0, r, record.data());
  }
  if (failed == CDF_OK) failed = CallCDFlib(FN_SAVE, IT_CDF, FN_END);
  EXPECT_TRUE(failed == VAR_WRITE_ERROR || failed == CDF_WRITE_ERROR) << failed;
  testing::ClearIoFailures();
  CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("fail").c_str(), &id, FN_END));
  for (std::int32_t r = 0; r < 10; ++r) {
    ASSERT_EQ(CDF_OK, GetRecord(0, r, record.data())) << r;
    EXPECT_EQ(record[1023], r);
  }
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// rVariables share the rVariables' selection in zMode 0; in zMode 1 the same values are
// reached as zVariables numbered before the zVariables.
TEST_F(StandardValues, RVariablesThroughTheirOwnItemsAndInZModeOne) {
  ASSERT_NE(nullptr, Create("rvars", {3}));
  long varys[1] = {VARY}, num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "a", CDF_INT4, 1L, VARY, varys, &num, FN_END));
  long zdims[1] = {2};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z", CDF_INT2, 1L, 1L, zdims, VARY, varys, &num, FN_END));
  const std::int32_t rec[3] = {7, 8, 9};
  const long nums[1] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVARS_REC_NUMBER, 4L, FN_PUT, IT_RVARS_RECORD_DATA, 1L, nums, rec, FN_END));
  const long at[1] = {1};
  const std::int32_t one = 80;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 0L, IT_RVARS_DIM_INDICES, at, FN_PUT, IT_RVAR_VALUE, &one, FN_END));
  std::int32_t got = 0;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_RVAR_VALUE, &got, FN_END));
  EXPECT_EQ(got, 80);
  long maxRec = 0;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_RVARS_MAX_REC, &maxRec, FN_END));
  EXPECT_EQ(maxRec, 4);
  // zMode 1: rVariable 0 is zVariable 0, the zVariable is number 1.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_END));
  const std::int16_t z[2] = {-1, -2};
  const long both[2] = {1, 0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 4L, FN_END));
  unsigned char buffer[16] = {0};
  std::memcpy(buffer, z, 4);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 1L, &both[1], buffer + 4, FN_END));
  std::int32_t r4[3] = {0};
  std::memcpy(r4, buffer + 4, 12);
  EXPECT_EQ(r4[0], 7);
  EXPECT_EQ(r4[1], 80);
  EXPECT_EQ(r4[2], 9);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 2L, both, buffer, FN_END));
  std::int16_t zBack[2] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 0L, FN_END));
  ASSERT_EQ(CDF_OK, GetRecord(0, 4, zBack));
  EXPECT_EQ(zBack[1], -2);
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// A values record smaller than the records its index entry claims: reads and writes
// give the corrupted status, and the record after it is never written.
TEST_F(StandardValues, AValuesRecordSmallerThanItsEntryIsCorruption) {
  CreateWith("vvr", HOST_ENCODING, {{"v", CDF_INT4}, {"w", CDF_INT4}});
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 4);
  const std::int32_t one = 1;
  ASSERT_EQ(CDF_OK, PutRecord(0, 0, &one));
  ASSERT_EQ(CDF_OK, PutRecord(1, 0, &one));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  auto b = Bytes(Path("vvr.cdf"));
  const auto index = Index(b, ZVdrIn(b, 0));
  ASSERT_EQ(index.size(), 1u);
  ASSERT_EQ(BE(b, index[0].offset, 8), 12 + 4 * 4);
  b[static_cast<std::size_t>(index[0].offset + 7)] = 12 + 2 * 4;  // holds 2 of its 4 records
  {
    std::ofstream out(Path("vvr.cdf"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  CDFid id = nullptr;
  const CDFstatus opened = CallCDFlib(FN_OPEN, IT_CDF, Path("vvr").c_str(), &id, FN_END);
  if (opened != CDF_OK) {
    EXPECT_EQ(CORRUPTED_V3_CDF, opened);
    return;
  }
  const std::int32_t three = 3;
  EXPECT_EQ(CORRUPTED_V3_CDF, PutRecord(0, 3, &three));
  CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
  const auto after = Bytes(Path("vvr.cdf"));
  // Nothing landed behind the shortened record.
  EXPECT_EQ(0, std::memcmp(after.data() + index[0].offset + 20, b.data() + index[0].offset + 20, 8));
}

// Among many blocks, one entry of a standard variable comes to name a compressed values
// record (its type written by hand): once the index copy holds again, the reads that
// find their block in it read the values written, and a read in that record gives the
// corrupted status, as the check of its header through the file does, never its bytes.
TEST_F(StandardValues, AnEntryNamingACompressedRecordAmongManyIsCorruptionThroughTheIndexCopy) {
  CreateWith("short", HOST_ENCODING, {{"v", CDF_INT4}, {"w", CDF_INT4}});
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 4);
  SetVdr(1, SEL_VDR_BLOCKING_FACTOR, 4);
  // Blocks of 4 records of v, each followed by one of w: 12 blocks apart in the file.
  for (std::int32_t r = 0; r < 48; ++r) {
    const std::int32_t mine = 1000 + r, other = -r;
    ASSERT_EQ(CDF_OK, PutRecord(0, r, &mine));
    ASSERT_EQ(CDF_OK, PutRecord(1, r, &other));
  }
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("short").c_str(), &id, FN_END));
  std::vector<long> sound;
  for (long r = 0; r < 48; ++r)
    if (r < 20 || r > 23) sound.push_back(r);
  std::mt19937 gen(5);
  // Rounds of reads in random order over the blocks, enough for the copy to be walked.
  auto readSound = [&] {
    for (int round = 0; round < 6; ++round) {
      std::shuffle(sound.begin(), sound.end(), gen);
      for (long r : sound) {
        std::int32_t got = 0;
        ASSERT_EQ(CDF_OK, GetValue(0, r, 0, &got)) << r;
        ASSERT_EQ(1000 + r, got) << r;
      }
    }
  };
  readSound();
  std::int32_t first = 0, last = 0, found = 0;
  std::int64_t block = 0;
  ASSERT_EQ(CDF_OK, SearchForRecord64(Current(), ZVdr(0), 1, 21, &first, &last, &block, &found));
  ASSERT_EQ(1, found);
  ASSERT_EQ(20, first);
  ASSERT_EQ(23, last);
  // The record's type, big-endian in the 4 bytes after its 8-byte size: VVR 7 made
  // CVVR 13 (the format's record types), written through the work file as any writer
  // would; its size stays, so every record still follows it.
  const unsigned char cvvr[4] = {0, 0, 0, 13};
  PagedFile *file = Current()->workFile;
  ASSERT_EQ(0, V_seek64(file, block + 8, SEEK_SET));
  ASSERT_EQ(1u, V_write64(cvvr, 4, 1, file));
  readSound();
  ASSERT_NE(nullptr, rec::HeldIndexCopy(Current()->workFile, ZVdr(0), true));
  std::int32_t got = 0;
  EXPECT_EQ(CORRUPTED_V3_CDF, GetValue(0, 21, 0, &got));
  CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
}

}  // namespace
}  // namespace cdf::test
