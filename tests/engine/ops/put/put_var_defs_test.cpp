// The put items on a variable's definition and first records, through CDFlib, on
// files made by create and on byte-table files (var_defs_fixture.h), checked in the
// VDR, CPR, VXR and VVR bytes after the file was closed and validated at reopen.
// Expected bytes come from Python's struct module, e.g. struct.pack('>d', -1e30).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/status.h"
#include "core/types.h"
#include "core/testing.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/pads.h"
#include "tests/support/case_name.h"
#include "tests/engine/ops/var_defs_fixture.h"

namespace cdf::test {
namespace {

using Buf = std::vector<unsigned char>;

// Copies n bytes from offset at. The range is not checked, so at + n must not pass the end of b;
// callers take their offsets from the file's own records.
Buf Slice(const Buf &b, std::int64_t at, std::size_t n) {
  return Buf(b.begin() + at, b.begin() + at + static_cast<std::int64_t>(n));
}
// Reads two hex digits per byte, so "0b000000" gives 11, 0, 0, 0. An odd last digit is dropped,
// and std::stoi throws on a pair that does not start with a hex digit.
Buf Hex(const std::string &hex) {
  Buf out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// ---------------------------------------------------------------- name

TEST_F(VarDefsTest, NameOwnOtherAndTruncated) {
  CreateWith("n", HOST_ENCODING, {{"a"}, {"b"}});
  // A variable may be given the name it already has: the search for duplicates must not count the
  // variable itself.
  EXPECT_EQ(CDF_OK, PutZ(0, IT_ZVAR_NAME, "a"));
  // The digest of the saved file is taken before the refused puts and compared after them, which
  // shows that a refusal leaves no trace in the file. Tests further down use the same pattern.
  const std::string before = SavedMd5("n");
  EXPECT_EQ(VAR_EXISTS, PutZ(0, IT_ZVAR_NAME, "b"));
  EXPECT_EQ(BAD_ARGUMENT, PutZ(0, IT_ZVAR_NAME, static_cast<const void *>(nullptr)));
  EXPECT_EQ(BAD_VAR_NAME, PutZ(0, IT_ZVAR_NAME, ""));
  EXPECT_EQ(before, SavedMd5("n"));
  const std::string longName(300, 'x');
  const std::string copy = longName;
  // Truncation is reported but the put takes effect: the first 256 of the 300 characters are
  // stored, and the lookup below finds the variable under that shortened name.
  EXPECT_EQ(VAR_NAME_TRUNC, PutZ(1, IT_ZVAR_NAME, longName.c_str()));
  EXPECT_EQ(copy, longName);  // the caller's text is never written
  long number = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_NUMBER, std::string(256, 'x').c_str(), &number, FN_END));
  EXPECT_EQ(number, 1);
  const Buf b = ClosedBytes("n");
  // A name of 256 characters fills the field completely, so it is stored without a terminating
  // zero. Code that reads the field must stop at 256.
  EXPECT_EQ(Slice(b, ZVdrIn(b, 1) + kVdrNameAt, 256), Buf(256, 'x'));
  Buf shortName(256, 0);
  shortName[0] = 'a';
  // The rest of the field after a short name must be zero bytes, not remains of earlier text.
  EXPECT_EQ(Slice(b, ZVdrIn(b, 0) + kVdrNameAt, 256), shortName);
}

// ---------------------------------------------------------------- variances

TEST_F(VarDefsTest, RecordVarianceOffStoresBlockingFactorOne) {
  CreateWith("rv", HOST_ENCODING, {{"a"}, {"b"}});
  // The factor is set to 5 first so that the change to 1 made by the next put can be seen.
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 5L));
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_REC_VARY, static_cast<long>(NOVARY)));
  EXPECT_EQ(ZVarOf(0)->recVariance, NOVARY);
  EXPECT_EQ(ZVarOf(0)->blockingFactor, 1);
  // One allocated record is enough to fix the record variance, although no value has been written
  // to it.
  ASSERT_EQ(CDF_OK, PutZ(1, IT_ZVAR_ALLOC_RECS, 1L));
  const std::string before = SavedMd5("rv");
  EXPECT_EQ(CANNOT_CHANGE, PutZ(1, IT_ZVAR_REC_VARY, static_cast<long>(NOVARY)));
  EXPECT_EQ(before, SavedMd5("rv"));
  const Buf b = ClosedBytes("rv");
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + kVdrBfAt, 4), 1);
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + kVdrFlagsAt, 4) & VDR_FLAG_RECORD_VARIES, 0);
}

TEST_F(VarDefsTest, DimensionVariancesOfAnRVariableByZMode) {
  Create("dv", {3});
  // The rVariable's one dimension does not vary. zMode 2 leaves such dimensions out, so there the
  // variable has no dimension whose variance could be set; zMode 1 keeps it, and the same put
  // succeeds.
  CreateRVar("r", CDF_INT4, {NOVARY});
  const long vary[1] = {VARY};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 2L, FN_END));
  EXPECT_EQ(CANNOT_CHANGE, PutZ(0, IT_ZVAR_DIM_VARYS, static_cast<const void *>(vary)));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_END));
  EXPECT_EQ(CDF_OK, PutZ(0, IT_ZVAR_DIM_VARYS, static_cast<const void *>(vary)));
  // The rVariable item is refused while a zMode is on, even for the variable that the zVariable
  // item has just changed.
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_PUT, IT_RVAR_DIM_VARYS, vary, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 0L, FN_END));
  const Buf b = ClosedBytes("dv");
  // The rVDR is found through the head of the rVariable chain in the GDR. An rVDR stores no
  // dimension count or sizes of its own, so its first dimension variance is at 340.
  const std::int64_t rVdr = BE(b, 320 + 12, 8);
  EXPECT_EQ(BE(b, rVdr + 340, 4), VARY);
}

TEST_F(VarDefsTest, BuiltVarTakesTheNewStrides) {
  CreateWith("st", HOST_ENCODING, {{"a", CDF_INT4, 1, {3}}});
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 0L));  // builds the Var
  // ZVarOf gives the Var held in memory for the variable, and nullptr while none is built. The Var
  // must exist before the variances change, or the test would see a fresh build instead of an
  // update.
  ASSERT_NE(ZVarOf(0), nullptr);
  // Three varying values of 4 bytes make a stored record of 12 bytes. With the dimension not
  // varying, one value of 4 bytes is left.
  EXPECT_EQ(ZVarOf(0)->bytesPerStoredRecord, 12);
  const long novary[1] = {NOVARY};
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_DIM_VARYS, static_cast<const void *>(novary)));
  EXPECT_EQ(ZVarOf(0)->valuesPerStoredRecord, 1);
  EXPECT_EQ(ZVarOf(0)->bytesPerStoredRecord, 4);
  const std::int32_t v = 77;
  ASSERT_EQ(CDF_OK, PutValue(0, 0, 2, &v));  // a non-varying index counts for nothing
  const Buf b = ClosedBytes("st");
  const std::vector<IndexEntry> index = Index(b, ZVdrIn(b, 0));
  ASSERT_EQ(index.size(), 1u);
  // The index entry leads to a VVR: a header of 12 bytes, then 4 bytes for each record from first
  // to last. With the old stride the size would count 12 bytes a record. The value written at
  // index 2 must be the first one after the header.
  EXPECT_EQ(BE(b, index[0].offset, 8), 12 + 4 * (index[0].last - index[0].first + 1));
  EXPECT_EQ(Slice(b, index[0].offset + 12, 4), LE32(77));
}

// ---------------------------------------------------------------- data specification

struct DataSpecCase {
  const char *what;
  bool table;             // byte-table VDR (no pad value) instead of a created one
  std::int32_t storedType, storedElems;
  // Allocates one record before the put, because stored records restrict which types may replace
  // the old one.
  bool withRecord;
  // An element count of -99 keeps the count already stored in the VDR.
  long type, elems;
  // Anything but CDF_OK also means that the saved file must be unchanged and must still hold
  // storedType.
  CDFstatus expected;
};

// GoogleTest prints the parameter through this function, so a failure shows the case's text and
// not its raw bytes.
void PrintTo(const DataSpecCase &c, std::ostream *os) { *os << c.what; }

class DataSpec : public VarDefsTest, public ::testing::WithParamInterface<DataSpecCase> {};

TEST_P(DataSpec, Case) {
  const DataSpecCase &c = GetParam();
  // A variable made by create holds a pad value in its VDR and one from the byte table does not.
  // This matters because a held pad value blocks a change to an unlike type even when there are no
  // records.
  if (c.table) OpenTable("ds", {{"v", c.storedType, c.storedElems}});
  else CreateWith("ds", HOST_ENCODING, {{"v", c.storedType, c.storedElems}});
  if (c.withRecord) {
    ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_ALLOC_RECS, 1L));
  }
  const std::string before = SavedMd5("ds");
  EXPECT_EQ(c.expected, PutZ(0, IT_ZVAR_DATA_SPEC, c.type, c.elems)) << c.what;
  if (c.expected != CDF_OK) {
    EXPECT_EQ(before, SavedMd5("ds")) << c.what;
  }
  const Buf b = ClosedBytes("ds");
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + kVdrDataTypeAt, 4), c.expected == CDF_OK ? c.type : c.storedType) << c.what;
}

// INT4 to UINT4 passes with records present because the stored 4-byte values keep their layout;
// REAL4 has the same size but not the same kind. The bad-count cases with records answer
// BAD_NUM_ELEMS, not CANNOT_CHANGE, so the count is checked first. Numeric types take one element,
// while CHAR and UCHAR may keep 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataSpec,
    ::testing::Values(DataSpecCase{"INT4 with records, UINT4 kept count", false, CDF_INT4, 1, true, CDF_UINT4, -99, CDF_OK},
                      DataSpecCase{"INT4 with records, REAL4", false, CDF_INT4, 1, true, CDF_REAL4, -99, CANNOT_CHANGE},
                      DataSpecCase{"INT4 with records, REAL8 x2", false, CDF_INT4, 1, true, CDF_REAL8, 2, BAD_NUM_ELEMS},
                      DataSpecCase{"created (pad held), REAL4", false, CDF_INT4, 1, false, CDF_REAL4, 1, CANNOT_CHANGE},
                      DataSpecCase{"table, no pad, no record, REAL4", true, CDF_INT4, 1, false, CDF_REAL4, -99, CDF_OK},
                      DataSpecCase{"bad type", false, CDF_INT4, 1, false, 99, 1, BAD_DATA_TYPE},
                      DataSpecCase{"count 0", false, CDF_CHAR, 4, false, CDF_CHAR, 0, BAD_NUM_ELEMS},
                      // A kept count of 10 does not suit a numeric type.
                      DataSpecCase{"table CHAR x10 to INT4 kept", true, CDF_CHAR, 10, false, CDF_INT4, -99, BAD_NUM_ELEMS},
                      DataSpecCase{"CHAR x10 with records to INT1 kept", false, CDF_CHAR, 10, true, CDF_INT1, -99,
                                   BAD_NUM_ELEMS},
                      DataSpecCase{"CHAR x10 with records to UCHAR kept", false, CDF_CHAR, 10, true, CDF_UCHAR, -99,
                                   CDF_OK}),
    [](const auto &info) { return CaseName(info.param.what); });

TEST_F(VarDefsTest, DataSpecRefusesABadCountBeforeAnyRead) {
  CreateWith("dsr", HOST_ENCODING, {{"v"}});
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  // The variable is selected in a call of its own, so reads made by the selection fall before this
  // count. The counter standing still across both puts shows that type and count are judged from
  // the arguments alone.
  const std::int64_t reads = Current()->workFile->readCalls;
  EXPECT_EQ(BAD_NUM_ELEMS, CallCDFlib(FN_PUT, IT_ZVAR_DATA_SPEC, static_cast<long>(CDF_REAL8), 2L, FN_END));
  EXPECT_EQ(BAD_DATA_TYPE, CallCDFlib(FN_PUT, IT_ZVAR_DATA_SPEC, 0L, 1L, FN_END));
  EXPECT_EQ(Current()->workFile->readCalls, reads);
}

// A built Var must be able to hold the new sizes: 1,000,000 values of 10,000
// characters do not fit a 32-bit record size.
TEST_F(VarDefsTest, DataSpecRefusesSizesABuiltVarCannotHold) {
  OpenTable("dsz", {{"c", CDF_CHAR, 1, {1000000}}});
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 0L));  // builds the Var
  const std::string before = SavedMd5("dsz");
  // 10,000 characters times 1,000,000 values is 10,000,000,000 bytes, above the 32-bit limit of
  // 2,147,483,647. The Var and the VDR must both stay as they were, so the size is worked out
  // before either is changed.
  EXPECT_EQ(BAD_NUM_ELEMS, PutZ(0, IT_ZVAR_DATA_SPEC, static_cast<long>(CDF_CHAR), 10000L));
  EXPECT_EQ(before, SavedMd5("dsz"));
  EXPECT_EQ(ZVarOf(0)->elemsPerValue, 1);
  // 2,000 characters make 2,000,000,000 bytes a record, which still fits in 32 bits.
  EXPECT_EQ(CDF_OK, PutZ(0, IT_ZVAR_DATA_SPEC, static_cast<long>(CDF_CHAR), 2000L));
  EXPECT_EQ(ZVarOf(0)->bytesPerStoredRecord, 2000000000);
}

TEST_F(VarDefsTest, DataSpecRebuildsTheBuiltVar) {
  // The file is big-endian and the host little-endian, so values are converted on the way in and
  // out. Four values of 4 bytes become four of 8, which gives the 32 bytes a record checked below.
  OpenTable("dsv", {{"v", CDF_INT4, 1, {4}}}, NETWORK_ENCODING);
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 0L));
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_DATA_SPEC, static_cast<long>(CDF_REAL8), 1L));
  const Var *var = ZVarOf(0);
  OpenCDF *cdf = Current();
  EXPECT_EQ(var->dataType, CDF_REAL8);
  EXPECT_EQ(var->elemBytes, 8);
  EXPECT_EQ(var->valueBytes, 8);
  EXPECT_EQ(var->bytesPerStoredRecord, 32);
  EXPECT_EQ(var->bytesPerRecord, 32);
  // A converter depends on the data type and on a pair of encodings: from host to file for
  // encoding, from file to the CDF's decoding for reading. The test asks for the REAL8 pair itself
  // and expects the Var to hold the same functions. Converters left over from INT4 would reverse
  // groups of 4 bytes where a double needs 8.
  ValueConverter encode = nullptr, decode = nullptr;
  ASSERT_EQ(CDF_OK, ConversionFunction(CDF_REAL8, HostEncoding(), cdf->encoding, cdf->negZeroToPositive, &encode));
  ASSERT_EQ(CDF_OK, ConversionFunction(CDF_REAL8, cdf->encoding, cdf->decoding, cdf->negZeroToPositive, &decode));
  EXPECT_EQ(var->encodeFn, encode);
  EXPECT_EQ(var->decodeFn, decode);
  const double values[4] = {1.5, -2.0, 3.25, 1e30};
  ASSERT_EQ(CDF_OK, PutRecord(0, 0, values));
  double back[4] = {0};
  ASSERT_EQ(CDF_OK, GetRecord(0, 0, back));
  EXPECT_EQ(std::memcmp(values, back, sizeof values), 0);
  const Buf b = ClosedBytes("dsv");
  const std::vector<IndexEntry> index = Index(b, ZVdrIn(b, 0));
  ASSERT_EQ(index.size(), 1u);
  // The round trip above would also pass if both converters were wrong in matching ways; the
  // stored bytes settle that the file holds a big-endian double.
  EXPECT_EQ(Slice(b, index[0].offset + 12, 8), Hex("3ff8000000000000"));  // struct.pack('>d', 1.5)
}

// ---------------------------------------------------------------- pad value

TEST_F(VarDefsTest, PadRewrittenInPlaceInTheFileEncoding) {
  // A created variable already has room for a pad value of its type, so another one overwrites it
  // and the VDR neither grows nor moves. Its size stays at 344 bytes plus 8 for the REAL8 pad,
  // which is 352.
  CreateWith("pe", NETWORK_ENCODING, {{"d", CDF_REAL8}});
  const std::int64_t vdr = ZVdr(0);
  const double pad = -1e30;
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_PAD_VALUE, &pad));
  EXPECT_EQ(ZVarOf(0)->vdrOffset64, vdr);
  const Buf b = ClosedBytes("pe");
  ASSERT_EQ(ZVdrIn(b, 0), vdr);
  EXPECT_EQ(Slice(b, vdr + 344, 8), Hex("c6293e5939a08cea"));  // struct.pack('>d', -1e30)
  EXPECT_EQ(BE(b, vdr, 8), 352);
}

TEST_F(VarDefsTest, FirstPadGrowsMovesAndRelinks) {
  // zVDRs of 344 bytes at 404, 748 and 1092; the end of file at 1436.
  OpenTable("pg", {{"a"}, {"b"}, {"c"}});
  const std::int32_t pad0 = 10, pad1 = 11;
  // Variable 0 cannot grow in place: it moves to the end of the file, and the GDR's
  // head follows it.
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_PAD_VALUE, &pad0));
  EXPECT_EQ(ZVarOf(0)->vdrOffset64, 1436);
  // The CDF remembers the offset of the current zVariable's VDR. It must follow the move, or the
  // next access would read the space that has just been freed.
  EXPECT_EQ(Current()->curZvarVdr64, 1436);
  // Variable 1 moves into the hole its old place makes with variable 0's old place;
  // variable 0 names its new place.
  ASSERT_EQ(CDF_OK, PutZ(1, IT_ZVAR_PAD_VALUE, &pad1));
  // The two old VDRs are adjacent, 404 to 748 and 748 to 1092, and together leave 688 bytes. The
  // grown VDR takes 344 + 4 = 348 of them from 404, and the free rest starts at 752.
  EXPECT_EQ(ZVarOf(1)->vdrOffset64, 404);
  EXPECT_EQ(Current()->curZvarVdr64, 404);
  // The lookups by name and by number still find them.
  long number = -1;
  // A lookup by name walks the VDR chain, so it succeeds here only if the links were rewritten
  // along with the move.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_NUMBER, "b", &number, FN_END));
  EXPECT_EQ(number, 1);
  const Buf b = ClosedBytes("pg");
  EXPECT_EQ(BE(b, 320 + 20, 8), 1436);          // GDR zVDR head
  EXPECT_EQ(BE(b, 1436 + kVdrNextAt, 8), 404);   // variable 0 names variable 1
  EXPECT_EQ(BE(b, 404 + kVdrNextAt, 8), 1092);   // variable 1 names variable 2
  EXPECT_EQ(BE(b, 404, 8), 348);
  EXPECT_EQ(Slice(b, 404 + 344, 4), Hex("0b000000"));   // struct.pack('<i', 11)
  EXPECT_EQ(Slice(b, 1436 + 344, 4), Hex("0a000000"));  // struct.pack('<i', 10)
  EXPECT_EQ(BE(b, 1436 + kVdrFlagsAt, 4) & VDR_FLAG_PAD_VALUE, VDR_FLAG_PAD_VALUE);
  // The rest of the old space is a free record (type -1) of 688 - 348 bytes.
  EXPECT_EQ(BE(b, 752, 8), 340);
  EXPECT_EQ(BE(b, 752 + 8, 4), -1);
  long padBack = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_GET, IT_ZVAR_PAD_VALUE, &padBack, FN_END));
  // The get writes the four bytes of an INT4 into a long that was set to 0. On this little-endian
  // host they are its low half, which the cast takes.
  EXPECT_EQ(static_cast<std::int32_t>(padBack), 11);
}

TEST_F(VarDefsTest, DamagedChainRefusesBeforeAnythingMoves) {
  OpenTable("pd", {{"a"}, {"b"}});
  // The Var is built while the chain is still whole. Built later, it would have to be found
  // through the broken link, and the put could fail before it reaches the step tested here.
  ASSERT_EQ(CDF_OK, PutZ(1, IT_ZVAR_BLOCKING_FACTOR, 0L));  // builds the Var at its place
  // Variable 0 no longer names variable 1.
  std::int64_t elsewhere = 404;
  // Variable 0 now names itself at 404, so no VDR names variable 1 at 748. Moving variable 1 would
  // mean rewriting the link that leads to it; the put must look for that link first and refuse
  // when it is missing.
  ASSERT_EQ(CDF_OK, WriteVDR64(Current(), Current()->workFile, 404, 1, SEL_VDR_NEXT_VDR, &elsewhere, SEL_END));
  const std::int32_t pad = 5;
  EXPECT_EQ(CORRUPTED_V3_CDF, PutZ(1, IT_ZVAR_PAD_VALUE, &pad));
  // Nothing moved: variable 1 keeps its place and holds no pad value.
  CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
  // The file is read directly after the close. ClosedBytes also validates the file at reopen,
  // which the damaged chain would not pass.
  const Buf b = Bytes(Path("pd.cdf"));
  EXPECT_EQ(BE(b, 748, 8), 344);
  EXPECT_EQ(BE(b, 748 + 8, 4), RECORD_TYPE_ZVDR);
  EXPECT_EQ(BE(b, 748 + kVdrFlagsAt, 4) & VDR_FLAG_PAD_VALUE, 0);
  EXPECT_EQ(BE(b, 320 + 36, 8), 404 + 2 * 344);  // the end of file
}

TEST_F(VarDefsTest, AllocatedRecordsTakeTheNewPad) {
  CreateWith("pa", HOST_ENCODING, {{"a"}});
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_ALLOC_RECS, 4L));
  // Opened again, the Var counts the allocated records 0..3 as written.
  Reopen("pa");
  const std::int32_t pad = 123, value = 9;
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_PAD_VALUE, &pad));
  // Writing record 5 skips record 4, which must be filled as well. The loop below therefore
  // expects the new pad in five records: the allocated 0 to 3 and the skipped 4.
  ASSERT_EQ(CDF_OK, PutValue(0, 5, 0, &value));
  const Buf b = ClosedBytes("pa");
  const std::vector<IndexEntry> index = Index(b, ZVdrIn(b, 0));
  ASSERT_FALSE(index.empty());
  ASSERT_EQ(index[0].first, 0);
  for (std::int64_t r = 0; r < 5; ++r)
    EXPECT_EQ(Slice(b, index[0].offset + 12 + 4 * r, 4), LE32(123)) << r;  // struct.pack('<i', 123)
}

TEST_F(VarDefsTest, VdrSizeThatDisagreesIsCorrupted) {
  OpenTable("vs", {{"a"}});
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 0L));  // write access, and the Var
  std::int64_t wrong = 400;
  // A scalar INT4 variable without a pad value has a VDR of 344 bytes. A stored size of 400
  // disagrees with that, and the put must refuse instead of working out a new place from a size it
  // cannot trust. The earlier put obtained write access and built the Var while the record was
  // still sound.
  ASSERT_EQ(CDF_OK, WriteVDR64(Current(), Current()->workFile, 404, 1, SEL_VDR_RECORD_SIZE, &wrong, SEL_END));
  const std::int32_t pad = 1;
  EXPECT_EQ(CORRUPTED_V3_CDF, PutZ(0, IT_ZVAR_PAD_VALUE, &pad));
}

// ---------------------------------------------------------------- blocking factor

TEST_F(VarDefsTest, BlockingFactorLimitOfCompressedVariables) {
  CreateWith("bf", HOST_ENCODING, {{"m", CDF_BYTE, 1, {1000000}}, {"g", CDF_BYTE, 1, {2000000000}},
                                   {"h", CDF_BYTE, 1, {2000000000}}});
  const long gzip6[1] = {6};
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  // A compressed block is limited to 1,000,000,000 bytes. At 1,000,000 bytes a record, 2,000
  // records would need twice that, so the factor is lowered to 1,000. The status reports the
  // lowering; the put still takes effect.
  EXPECT_EQ(BLOCKINGFACTOR_TOO_LARGE, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 2000L));
  EXPECT_EQ(ZVarOf(0)->blockingFactor, 1000);
  EXPECT_EQ(CDF_OK, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 1000L));
  ASSERT_EQ(CDF_OK, PutZ(1, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  // One record here is 2,000,000,000 bytes, already above the limit. The put answers CDF_OK and
  // stores a factor of 1, the fewest records a block can hold, as the bytes at the end show.
  EXPECT_EQ(CDF_OK, PutZ(1, IT_ZVAR_BLOCKING_FACTOR, 4L));
  // Here the order is turned round: the factor is set while the variable is uncompressed, where
  // the limit does not apply, and setting the compression then has to deal with it. It answers
  // BLOCKINGFACTOR_TOO_LARGE and leaves 0 in the VDR.
  ASSERT_EQ(CDF_OK, PutZ(2, IT_ZVAR_BLOCKING_FACTOR, 4L));
  EXPECT_EQ(BLOCKINGFACTOR_TOO_LARGE, PutZ(2, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  EXPECT_EQ(BAD_BLOCKING_FACTOR, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, -1L));
  const Buf b = ClosedBytes("bf");
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + kVdrBfAt, 4), 1000);
  EXPECT_EQ(BE(b, ZVdrIn(b, 1) + kVdrBfAt, 4), 1);
  EXPECT_EQ(BE(b, ZVdrIn(b, 2) + kVdrBfAt, 4), 0);
}

TEST_F(VarDefsTest, BlockingFactorOfAnRVariableInZModeUsesTheRDimensions) {
  Create("bfr", {1000000});
  CreateRVar("r", CDF_BYTE, {VARY});
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_END));
  const long gzip6[1] = {6};
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  // An rVDR holds no dimension sizes, so the record size must come from the file's rDimensions:
  // 1,000,000 bytes, and again a limit of 1,000 records. Taking the rVariable for a scalar would
  // let 2,000 through.
  EXPECT_EQ(BLOCKINGFACTOR_TOO_LARGE, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 2000L));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 0L, FN_END));
  const Buf b = ClosedBytes("bfr");
  EXPECT_EQ(BE(b, BE(b, 320 + 12, 8) + kVdrBfAt, 4), 1000);
}

// ---------------------------------------------------------------- compression

TEST_F(VarDefsTest, CompressionWritesAndFreesTheCpr) {
  CreateWith("cp", HOST_ENCODING, {{"a"}, {"b"}});
  const long gzip6[1] = {6};
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  // Setting the compression works on the VDR and the new CPR without building a Var.
  EXPECT_EQ(ZVarOf(0), nullptr);
  Buf b = ClosedBytes("cp");
  // The offset is kept because the VDR will stop naming the CPR once the compression is removed,
  // and the freed record is looked up by it below.
  const std::int64_t cpr = BE(b, ZVdrIn(b, 0) + kVdrCprAt, 8);
  EXPECT_EQ(Slice(b, cpr, 28), Hex("000000000000001c0000000b00000005000000000000000100000006"));
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + kVdrFlagsAt, 4) & VDR_FLAG_COMPRESSED, VDR_FLAG_COMPRESSED);
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 0L));  // builds the Var
  EXPECT_EQ(ZVarOf(0)->kind, VAR_KIND_COMPRESSED);
  // No compression needs no parameters, so a null array is accepted here, while gzip with a null
  // array is refused further down. The Var built just before must change its kind along with the
  // VDR.
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_NONE, static_cast<const long *>(nullptr)));
  EXPECT_EQ(ZVarOf(0)->kind, VAR_KIND_STANDARD);
  b = ClosedBytes("cp");
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + kVdrCprAt, 8), -1);
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + kVdrFlagsAt, 4) & VDR_FLAG_COMPRESSED, 0);
  EXPECT_EQ(BE(b, cpr + 8, 4), -1);  // a free record now
  const std::int32_t v = 1;
  // A written record fixes the compression of variable 1. The refusals below also show the order
  // of the checks: with good parameters the answer is CANNOT_COMPRESS, but a null array or level
  // 10 is reported first although the record is there.
  ASSERT_EQ(CDF_OK, PutValue(1, 0, 0, &v));
  const std::string before = SavedMd5("cp");
  EXPECT_EQ(CANNOT_COMPRESS, PutZ(1, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  EXPECT_EQ(BAD_ARGUMENT, PutZ(1, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, static_cast<const long *>(nullptr)));
  const long badLevel[1] = {10};
  EXPECT_EQ(BAD_COMPRESSION_PARM, PutZ(1, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, badLevel));
  EXPECT_EQ(before, SavedMd5("cp"));
}

TEST_F(VarDefsTest, DamagedCprIsNotFreed) {
  CreateWith("cd", HOST_ENCODING, {{"a"}});
  const long gzip6[1] = {6};
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  std::int64_t cpr = 0;
  OpenCDF *cdf = Current();
  ASSERT_EQ(CDF_OK, ReadVDR64(cdf, cdf->workFile, ZVdr(0), 1, SEL_VDR_CPR_SPR_OFFSET, &cpr, SEL_END));
  // The CPR has 28 bytes; 32 makes its size disagree with its one parameter. Freeing it with that
  // size would also release bytes of whatever lies behind it.
  std::int64_t wrongSize = 32;
  ASSERT_EQ(CDF_OK, WriteCPR64(cdf->workFile, cpr, SEL_CPR_RECORD_SIZE, &wrongSize, SEL_END));
  EXPECT_EQ(CORRUPTED_V3_CDF, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_NONE, static_cast<const long *>(nullptr)));
  // The corruption ended access to this CDF, so the same put now gets NO_MORE_ACCESS without a
  // second look at the record.
  EXPECT_EQ(NO_MORE_ACCESS, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_NONE, static_cast<const long *>(nullptr)));
  CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
  // The bytes are read without the validating reopen, since the wrong size is still in the file.
  // The record keeping its CPR type shows that it was not turned into a free record.
  const Buf b = Bytes(Path("cd.cdf"));
  EXPECT_EQ(BE(b, cpr + 8, 4), RECORD_TYPE_CPR);
}

// ---------------------------------------------------------------- multi-file

TEST_F(VarDefsTest, MultiFileAnswers) {
  Create("mf");
  // The format is changed before the variable is created, while the file is still empty enough to
  // allow it.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_FORMAT, static_cast<long>(MULTI_FILE), FN_END));
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "a", static_cast<long>(CDF_INT4), 1L, 0L, static_cast<long *>(nullptr),
                               static_cast<long>(VARY), static_cast<long *>(nullptr), &num, FN_END));
  const long gzip6[1] = {6};
  EXPECT_EQ(CANNOT_COMPRESS, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  EXPECT_EQ(CDF_OK, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_NONE, gzip6));
  EXPECT_EQ(CANNOT_SPARSERECORDS, PutZ(0, IT_ZVAR_SPARSE_RECORDS, static_cast<long>(PAD_SPARSERECORDS)));
  EXPECT_EQ(CANNOT_SPARSEARRAYS, PutZ(0, IT_ZVAR_SPARSE_ARRAYS, 1L, static_cast<const long *>(nullptr)));
  // The allocation answers with an informational status, so the next item of the same
  // call is read and served.
  long blocking = -1;
  // Three functions share one call. The final status is the informational one from the allocation,
  // which the successful get after it does not replace, and blocking going from -1 to 0 proves
  // that the get ran.
  EXPECT_EQ(MULTI_FILE_FORMAT, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_ALLOC_BLOCK, 10L, 20L, FN_GET,
                                          IT_ZVAR_BLOCKING_FACTOR, &blocking, FN_END));
  EXPECT_EQ(blocking, 0);
  long allocated = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_MAX_ALLOC_REC, &allocated, FN_END));
  EXPECT_EQ(allocated, -1);
}

// ---------------------------------------------------------------- sparseness

struct SparseCase {
  const char *what;
  // Chooses between the sparse-records and the sparse-arrays item, and so also how the put below
  // is called.
  long item;
  long recVary;
  // The sparse-records mode or the sparse-arrays type, depending on item.
  long mode;
  CDFstatus expected;
};

void PrintTo(const SparseCase &c, std::ostream *os) { *os << c.what; }

class Sparseness : public VarDefsTest, public ::testing::WithParamInterface<SparseCase> {};

TEST_P(Sparseness, Case) {
  const SparseCase &c = GetParam();
  CreateWith("sp", HOST_ENCODING, {{"v", CDF_INT4, 1, {}, c.recVary}});
  const std::string before = SavedMd5("sp");
  // The two items take different arguments: sparse arrays need a parameter array after the type.
  // CDFlib reads its arguments by position, so a missing or extra one would shift those that
  // follow.
  const CDFstatus s = c.item == IT_ZVAR_SPARSE_RECORDS
                          ? PutZ(0, c.item, c.mode)
                          : PutZ(0, c.item, c.mode, static_cast<const long *>(nullptr));
  EXPECT_EQ(c.expected, s) << c.what;
  // Sparse arrays of type 0 succeed but store nothing, so the file must be unchanged there as well
  // as after a refusal.
  if (c.expected != CDF_OK || c.item == IT_ZVAR_SPARSE_ARRAYS) {
    EXPECT_EQ(before, SavedMd5("sp")) << c.what;
  }
  const Buf b = ClosedBytes("sp");
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + kVdrSparseAt, 4), c.expected == CDF_OK && c.item == IT_ZVAR_SPARSE_RECORDS ? c.mode : 0)
      << c.what;
}

// A variable without record variance has a single record and nothing to leave out, so a valid mode
// is refused for it with CANNOT_SPARSERECORDS. Modes outside the known range get
// UNKNOWN_SPARSENESS instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sparseness,
    ::testing::Values(SparseCase{"records mode 2", IT_ZVAR_SPARSE_RECORDS, VARY, PREV_SPARSERECORDS, CDF_OK},
                      SparseCase{"records mode 2, no record variance", IT_ZVAR_SPARSE_RECORDS, NOVARY,
                                 PREV_SPARSERECORDS, CANNOT_SPARSERECORDS},
                      SparseCase{"records mode 3", IT_ZVAR_SPARSE_RECORDS, VARY, 3, UNKNOWN_SPARSENESS},
                      SparseCase{"records mode -1", IT_ZVAR_SPARSE_RECORDS, VARY, -1, UNKNOWN_SPARSENESS},
                      SparseCase{"arrays none", IT_ZVAR_SPARSE_ARRAYS, VARY, 0, CDF_OK},
                      SparseCase{"arrays 1", IT_ZVAR_SPARSE_ARRAYS, VARY, 1, UNKNOWN_SPARSENESS}),
    [](const auto &info) { return CaseName(info.param.what); });

TEST_F(VarDefsTest, SparseArraysNeedNoWriteAccess) {
  CreateWith("ro", HOST_ENCODING, {{"v"}});
  // The file is opened again so that the session starts without write access, which creating the
  // file had already obtained.
  Reopen("ro");
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, static_cast<long>(READONLY_MODE_ON), FN_END));
  EXPECT_EQ(CDF_OK, PutZ(0, IT_ZVAR_SPARSE_ARRAYS, 0L, static_cast<const long *>(nullptr)));
  EXPECT_EQ(UNKNOWN_SPARSENESS, PutZ(0, IT_ZVAR_SPARSE_ARRAYS, 1L, static_cast<const long *>(nullptr)));
  // The sparse-records and compression items ask for write access before their checks.
  EXPECT_EQ(READ_ONLY_MODE, PutZ(0, IT_ZVAR_SPARSE_RECORDS, 7L));
  const long gzip6[1] = {6};
  EXPECT_EQ(READ_ONLY_MODE, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  EXPECT_EQ(READ_ONLY_MODE, PutZ(0, IT_ZVAR_REC_VARY, static_cast<long>(NOVARY)));
}

TEST_F(VarDefsTest, SparseRecordsRebuildTheKind) {
  CreateWith("spk", HOST_ENCODING, {{"v"}});
  // The Var is built as a standard one first. The next put must then change its kind in memory
  // too, or later writes would treat the variable as one without gaps.
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 0L));
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_SPARSE_RECORDS, static_cast<long>(PREV_SPARSERECORDS)));
  EXPECT_EQ(ZVarOf(0)->kind, VAR_KIND_SPARSE_RECORDS);
  EXPECT_EQ(ZVarOf(0)->padWithPrevious, 1);
  const std::int32_t v = 4;
  ASSERT_EQ(CDF_OK, PutValue(0, 1, 0, &v));
  // After record 1 is written the mode is fixed, and even the return to no sparse records is
  // refused.
  EXPECT_EQ(CANNOT_SPARSERECORDS, PutZ(0, IT_ZVAR_SPARSE_RECORDS, static_cast<long>(NO_SPARSERECORDS)));
}

// ---------------------------------------------------------------- initial records

TEST_F(VarDefsTest, InitialRecordsAreWrittenWithPads) {
  // The second variable has no record variance; it serves for the refusals of record counts other
  // than 1.
  CreateWith("ir", HOST_ENCODING, {{"v", CDF_INT4, 1, {2}}, {"n", CDF_INT4, 1, {}, NOVARY}});
  const std::int32_t pad = -5;
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_PAD_VALUE, &pad));
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_INITIAL_RECS, 3L));
  for (long r = 0; r < 3; ++r) {
    std::int32_t got[2] = {0, 0};
    EXPECT_EQ(CDF_OK, GetRecord(0, r, got)) << r;  // written, not virtual
    EXPECT_EQ(got[0], -5);
    EXPECT_EQ(got[1], -5);
  }
  // Three initial records are numbered 0 to 2 and count as written, so the same put is refused
  // when repeated.
  EXPECT_EQ(ZItem(0, IT_ZVAR_MAX_REC), 2);
  EXPECT_EQ(CANNOT_CHANGE, PutZ(0, IT_ZVAR_INITIAL_RECS, 3L));
  EXPECT_EQ(BAD_INITIAL_RECS, PutZ(1, IT_ZVAR_INITIAL_RECS, 2L));
  EXPECT_EQ(BAD_INITIAL_RECS, PutZ(1, IT_ZVAR_INITIAL_RECS, 0L));
  // The last record must have a number: 2^31 records do not.
  EXPECT_EQ(BAD_INITIAL_RECS, PutZ(1, IT_ZVAR_INITIAL_RECS, 2147483649L));
  const Buf b = ClosedBytes("ir");
  const std::vector<IndexEntry> index = Index(b, ZVdrIn(b, 0));
  ASSERT_FALSE(index.empty());
  EXPECT_EQ(index[0].first, 0);
  // The entry may reach beyond record 2, because space can be allocated for more records than were
  // asked for.
  EXPECT_GE(index.back().last, 2);
}

TEST_F(VarDefsTest, ThePadBufferFormsWriteTheSameBytes) {
  std::vector<Buf> files;
  // The pads can be written from a buffer of all the records, of one record or of one value. The
  // choice must not show in the file, so each form is forced in turn and the results are compared.
  for (std::int32_t shape : {PAD_BUFFER_ALL_RECORDS, PAD_BUFFER_ONE_RECORD, PAD_BUFFER_ONE_VALUE}) {
    const std::string name = "form" + std::to_string(shape);
    CreateWith(name, NETWORK_ENCODING, {{"v", CDF_REAL8, 1, {3}}});
    const double pad = 2.5;
    ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_PAD_VALUE, &pad));
    testing::ForceInitialRecordsPadShape(shape);
    // EXPECT and not ASSERT: the test goes on after a failure, so the next line takes the forced
    // form back and it does not leak into other tests.
    EXPECT_EQ(CDF_OK, PutZ(0, IT_ZVAR_INITIAL_RECS, 4L));
    testing::ForceInitialRecordsPadShape(0);
    files.push_back(ClosedBytes(name));
    // ClosedBytes leaves the file open again, so it is closed here before the next one is created.
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
  EXPECT_EQ(files[0], files[1]);
  EXPECT_EQ(files[0], files[2]);
  const std::vector<IndexEntry> index = Index(files[0], ZVdrIn(files[0], 0));
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(Slice(files[0], index[0].offset + 12, 8), Hex("4004000000000000"));  // struct.pack('>d', 2.5)
}

// Pads of more records than one run of the initial-records item (2 MiB) arrive as
// they do one record at a time.
TEST_F(VarDefsTest, InitialRecordsInSeveralRunsWriteTheSameBytes) {
  std::vector<Buf> files;
  for (std::int32_t shape : {PAD_BUFFER_ALL_RECORDS, PAD_BUFFER_ONE_RECORD}) {
    const std::string name = "runs" + std::to_string(shape);
    // A record holds 128 doubles, 1,024 bytes, so a run of 2 MiB takes 2,048 records. The 5,000
    // records need runs of 2,048, 2,048 and 904, which covers a full run, the step to the next one
    // and a shorter last run.
    CreateWith(name, HOST_ENCODING, {{"v", CDF_REAL8, 1, {128}}});
    testing::ForceInitialRecordsPadShape(shape);
    EXPECT_EQ(CDF_OK, PutZ(0, IT_ZVAR_INITIAL_RECS, 5000L));  // 5,000 records of 1 KiB
    testing::ForceInitialRecordsPadShape(0);
    files.push_back(ClosedBytes(name));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
  EXPECT_TRUE(files[0] == files[1]);
}

// ---------------------------------------------------------------- allocation

TEST_F(VarDefsTest, AllocationByKind) {
  CreateWith("al", HOST_ENCODING, {{"std"}, {"sparse"}, {"comp"}, {"novary", CDF_INT4, 1, {}, NOVARY}});
  ASSERT_EQ(CDF_OK, PutZ(1, IT_ZVAR_SPARSE_RECORDS, static_cast<long>(PAD_SPARSERECORDS)));
  const long gzip6[1] = {6};
  ASSERT_EQ(CDF_OK, PutZ(2, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  // A standard variable can have no gap before its records, so asking for 10 to 20 allocates 0 to
  // 20 and says so in the status. The sparse variable gets exactly 10 to 20, and the compressed
  // one gets nothing.
  EXPECT_EQ(PRECEEDING_RECORDS_ALLOCATED, PutZ(0, IT_ZVAR_ALLOC_BLOCK, 10L, 20L));
  EXPECT_EQ(CDF_OK, PutZ(1, IT_ZVAR_ALLOC_BLOCK, 10L, 20L));
  EXPECT_EQ(CANNOT_ALLOCATE_RECORDS, PutZ(2, IT_ZVAR_ALLOC_BLOCK, 10L, 20L));
  // The refused ranges are no record at all, a last record before the first, a negative first
  // record, and last records of 2,147,483,648, which is one above the largest 32-bit record
  // number.
  EXPECT_EQ(BAD_ALLOCATE_RECS, PutZ(0, IT_ZVAR_ALLOC_RECS, 0L));
  EXPECT_EQ(BAD_ALLOCATE_RECS, PutZ(0, IT_ZVAR_ALLOC_BLOCK, 5L, 4L));
  EXPECT_EQ(BAD_ALLOCATE_RECS, PutZ(0, IT_ZVAR_ALLOC_BLOCK, -1L, 4L));
  EXPECT_EQ(BAD_ALLOCATE_RECS, PutZ(0, IT_ZVAR_ALLOC_BLOCK, 0L, 2147483648L));
  EXPECT_EQ(BAD_ALLOCATE_RECS, PutZ(0, IT_ZVAR_ALLOC_RECS, 2147483649L));
  // Without record variance there is just record 0. Allocating record 1 is refused, while
  // allocating one record succeeds.
  EXPECT_EQ(BAD_ALLOCATE_RECS, PutZ(3, IT_ZVAR_ALLOC_BLOCK, 1L, 1L));
  EXPECT_EQ(CDF_OK, PutZ(3, IT_ZVAR_ALLOC_RECS, 1L));
  // Allocated and written records are counted apart: the highest allocated record is 20, while the
  // highest written one stays at -1.
  EXPECT_EQ(ZItem(0, IT_ZVAR_MAX_ALLOC_REC), 20);
  EXPECT_EQ(ZItem(0, IT_ZVAR_MAX_REC), -1);
  const Buf b = ClosedBytes("al");
  const std::vector<IndexEntry> standard = Index(b, ZVdrIn(b, 0)), sparse = Index(b, ZVdrIn(b, 1));
  ASSERT_EQ(standard.size(), 1u);
  EXPECT_EQ(standard[0].first, 0);
  EXPECT_EQ(standard[0].last, 20);
  // struct.pack('>qi', 12 + 21 * 4, 7): the VVR of records 0..20.
  EXPECT_EQ(Slice(b, standard[0].offset, 12), Hex("000000000000006000000007"));
  ASSERT_EQ(sparse.size(), 1u);
  EXPECT_EQ(sparse[0].first, 10);
  EXPECT_EQ(sparse[0].last, 20);
  // struct.pack('>qi', 12 + 11 * 4, 7)
  EXPECT_EQ(Slice(b, sparse[0].offset, 12), Hex("000000000000003800000007"));
  EXPECT_TRUE(Index(b, ZVdrIn(b, 2)).empty());
}

// The rVariable items of each pair, in zMode 0, on the current rVariable.
TEST_F(VarDefsTest, RVariableItems) {
  Create("ri", {2});
  CreateRVar("r0", CDF_INT4, {VARY});
  CreateRVar("r1", CDF_INT4, {VARY});
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 1L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_RVAR_NAME, "renamed", FN_END));
  EXPECT_EQ(VAR_EXISTS, CallCDFlib(FN_PUT, IT_RVAR_NAME, "r0", FN_END));
  const std::int32_t pad = 42;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_RVAR_PAD_VALUE, &pad, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_RVAR_BLOCKING_FACTOR, 3L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_RVAR_SPARSE_RECORDS, static_cast<long>(PAD_SPARSERECORDS), FN_END));
  // The mode is set before this allocation, so records 4 and 5 can stand alone without 0 to 3.
  // Allocating them then fixes the mode, and the next put is refused although no value was
  // written.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_RVAR_ALLOC_BLOCK, 4L, 5L, FN_END));
  EXPECT_EQ(CANNOT_SPARSERECORDS, CallCDFlib(FN_PUT, IT_RVAR_SPARSE_RECORDS, 0L, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_END));
  const long gzip6[1] = {6};
  // Compression has to come before the initial records, since a variable that holds records cannot
  // be given one.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_RVAR_COMPRESSION, COMPRESSION_GZIP, gzip6, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_RVAR_INITIAL_RECS, 2L, FN_END));
  const Buf b = ClosedBytes("ri");
  // The first rVDR comes from the GDR's chain head and the second from the link in the first, so
  // the chain itself is tested with them.
  const std::int64_t r0 = BE(b, 320 + 12, 8), r1 = BE(b, r0 + kVdrNextAt, 8);
  EXPECT_EQ(Slice(b, r1 + kVdrNameAt, 8), Buf({'r', 'e', 'n', 'a', 'm', 'e', 'd', 0}));
  EXPECT_EQ(Slice(b, r1 + 344, 4), LE32(42));  // the pad after one rDimension variance
  EXPECT_EQ(BE(b, r1 + kVdrBfAt, 4), 3);
  EXPECT_EQ(BE(b, r1 + kVdrSparseAt, 4), PAD_SPARSERECORDS);
  const std::vector<IndexEntry> sparse = Index(b, r1);
  ASSERT_EQ(sparse.size(), 1u);
  EXPECT_EQ(sparse[0].first, 4);
  EXPECT_EQ(sparse[0].last, 5);
  EXPECT_EQ(BE(b, r0 + kVdrFlagsAt, 4) & VDR_FLAG_COMPRESSED, VDR_FLAG_COMPRESSED);
  // The value 1 comes from the two initial records of r0, numbered 0 and 1. Records 4 and 5 of r1
  // are allocated but not written, so they do not raise it.
  EXPECT_EQ(BE(b, 320 + 52, 4), 1);  // the GDR: the rVariables' highest record
}

// ---------------------------------------------------------------- frame

TEST_F(VarDefsTest, FrameRefusals) {
  CreateWith("fr", HOST_ENCODING, {{"a"}});
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  // The current zVariable and the current rVariable are kept apart: selecting zVariable 0 does not
  // give the rVariable items anything to work on.
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_PUT, IT_RVAR_NAME, "x", FN_END));
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_PUT, IT_RVAR_COMPRESSION, 0L, static_cast<const long *>(nullptr), FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_END));
  // No rVariable is selected here either, yet the answer is ILLEGAL_IN_zMode, so the zMode is
  // checked before the selection.
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_PUT, IT_RVAR_INITIAL_RECS, 1L, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_PUT, IT_RVAR_SPARSE_ARRAYS, 0L, static_cast<const long *>(nullptr), FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 0L, FN_END));
  EXPECT_EQ(BAD_ARGUMENT, PutZ(0, IT_ZVAR_PAD_VALUE, static_cast<const void *>(nullptr)));
  EXPECT_EQ(BAD_ARGUMENT, PutZ(0, IT_ZVAR_DIM_VARYS, static_cast<const void *>(nullptr)));
}

// ---------------------------------------------------------------- staging areas

// A compressed variable whose records were all deleted keeps its Var's staging area
// (set here as deletion leaves it). A definition change that alters the block size
// drops it, and the next staged block takes a fresh area of the new size.
struct StageCase {
  const char *what;
  // The put item that changes the definition. It also decides which of the two variables the test
  // works on.
  long item;
};

void PrintTo(const StageCase &c, std::ostream *os) { *os << c.what; }

class StageArea : public VarDefsTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageArea, DroppedWhenTheBlockSizeChanges) {
  const StageCase &c = GetParam();
  // Byte-table VDRs hold no pad value, so the data specification may change.
  OpenTable("sa", {{"v", CDF_CHAR, 4, {1000000}}, {"w", CDF_CHAR, 4, {2}}});
  const long gzip6[1] = {6};
  const long item = c.item;
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  ASSERT_EQ(CDF_OK, PutZ(1, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip6));
  ASSERT_EQ(CDF_OK, PutZ(0, IT_ZVAR_BLOCKING_FACTOR, 200L));
  ASSERT_EQ(CDF_OK, PutZ(1, IT_ZVAR_BLOCKING_FACTOR, 2L));
  if (item == IT_ZVAR_COMPRESSION) {
    // The limit lowers 500 records of 4,000,000 bytes to 250 as compression is set again.
    std::int32_t b500 = 500;
    // A put would lower the factor to the limit at once, so 500 is written past it, into the VDR
    // and into the Var. The two must agree for the compression put to start from a consistent
    // state.
    ASSERT_EQ(CDF_OK, WriteVDR64(Current(), Current()->workFile, ZVdr(0), 1, SEL_VDR_BLOCKING_FACTOR, &b500, SEL_END));
    ZVarOf(0)->blockingFactor = 500;
  }
  const long target = item == IT_ZVAR_COMPRESSION ? 0 : 1;
  // This pointer is used again after the put, so the test relies on a definition change updating
  // the Var in place and not replacing it.
  Var *var = ZVarOf(target);
  // The area as the records' deletion left it: sized for the old block, nothing staged.
  ASSERT_EQ(CDF_OK, InitVarStage64(Current(), var, std::int64_t{var->blockingFactor} * var->bytesPerStoredRecord));
  const std::int64_t oldArea = var->stageAreaOffset64;
  const long none[1] = {NOVARY};
  CDFstatus s = CDF_OK;
  // Each change gives a block size other than the old one. For w the 16 bytes become 8 * 8 = 64
  // with the new factor, 8 without record variance (factor 1), 2 * 4 = 8 without the dimension,
  // and 2 * 80 = 160 with 40 characters. For v the factor drops to 250.
  switch (item) {
    case IT_ZVAR_BLOCKING_FACTOR: s = PutZ(1, item, 8L); break;
    case IT_ZVAR_REC_VARY: s = PutZ(1, item, static_cast<long>(NOVARY)); break;
    case IT_ZVAR_DIM_VARYS: s = PutZ(1, item, static_cast<const void *>(none)); break;
    case IT_ZVAR_DATA_SPEC: s = PutZ(1, item, static_cast<long>(CDF_CHAR), 40L); break;
    case IT_ZVAR_COMPRESSION: s = PutZ(0, item, COMPRESSION_GZIP, gzip6); break;
  }
  // Statuses from -2000 upward are informational or warnings, so a lowered blocking factor passes
  // here and an error does not.
  EXPECT_GE(s, -2000) << c.what;
  EXPECT_EQ(var->stageAreaOffset64, -1) << c.what;
  // In the compression case var is variable 0, while the records below go to variable 1.
  if (item == IT_ZVAR_COMPRESSION) return;
  // Records written afterwards read back whole.
  std::vector<char> rec(static_cast<std::size_t>(var->bytesPerStoredRecord), 'q');
  // A variable without record variance has room for record 0 alone. The others get eight records,
  // more than a block of 2 holds, so staged blocks have to be written out along the way.
  for (long r = 0; r < (var->recVariance == NOVARY ? 1 : 8); ++r) {
    rec[0] = static_cast<char>('a' + r);
    ASSERT_GE(PutRecord(1, r, rec.data()), CDF_OK) << r;  // DID_NOT_COMPRESS is fine
  }
  EXPECT_NE(var->stageAreaOffset64, -1);
  // The new area must lie beyond the old one. Using the old place again would put a block of the
  // new size into space measured for the old size.
  EXPECT_GE(var->stageAreaOffset64, oldArea + 1);
  std::vector<char> back(rec.size(), 0);
  // Record 0 was written first, so by now it may have left the staging area. Its first byte tells
  // it from the other records, and its last byte shows that it was not cut short.
  ASSERT_EQ(CDF_OK, GetRecord(1, 0, back.data()));
  EXPECT_EQ(back[0], 'a');
  EXPECT_EQ(back.back(), 'q');
  // The bytes are not needed here; the call closes the file and validates it at reopen, with the
  // dropped area in it.
  ClosedBytes("sa");
}

INSTANTIATE_TEST_SUITE_P(Items, StageArea,
                         ::testing::Values(StageCase{"blocking factor", IT_ZVAR_BLOCKING_FACTOR},
                                           StageCase{"record variance", IT_ZVAR_REC_VARY},
                                           StageCase{"dimension variances", IT_ZVAR_DIM_VARYS},
                                           StageCase{"data specification", IT_ZVAR_DATA_SPEC},
                                           StageCase{"compression", IT_ZVAR_COMPRESSION}),
    [](const auto &info) { return CaseName(info.param.what); });

}  // namespace
}  // namespace cdf::test
