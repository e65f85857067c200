// Variable set-up: a Var built from its descriptor (geometry, kind, blocking factor,
// converters, index, pads), its refresh after a zMode or encoding change, record byte
// offsets and the variable files of a multi-file CDF.
#include "engine/vars/var_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/vars/dim_parms.h"
#include "engine/vars/lookups.h"
#include "tests/engine/vars/var_fixture.h"

namespace cdf::test {
namespace {

// The hand-built file of record_fixture.h (bytes packed with Python's struct from the
// record layouts), with its record filled as open would: GDR at 320, rDimensions (3, 4),
// one rVariable "rVar" (CDF_DOUBLE, flags 3, variances (-1, 0), max record 4, one VXR
// entry for records 0..4, pad 1.5) and one zVariable "zVar" (CDF_CHAR of 4 elements,
// flags 2, sizes (2, 3, 5), variances (-1, -1, 0), pad "ab").
class HandBuiltFile : public ::testing::Test {
 protected:
  // The file is opened for reading only, and the variable tables are the fixture's own arrays
  // rather than allocated ones.
  HandBuiltFile() : file_(FileImage(kCurrentRecords, 0xCDF30001u)), cdf_(file_.path(), "r", true) {
    OpenCDF *c = cdf_.cdf();
    c->gdrOffset64 = 320;
    c->rVarCount = c->zVarCount = c->rVarSlots = c->zVarSlots = 1;
    c->rVarTable = rTable_;
    c->zVarTable = zTable_;
    c->rVarsNumDims = 2;
    c->rVarsDimSizes[0] = 3;
    c->rVarsDimSizes[1] = 4;
  }
  // The Vars are freed here, then the tables are detached, because they are members of this
  // fixture and the TestCdf must not release them.
  ~HandBuiltFile() override {
    FreeVar(rTable_[0]);
    FreeVar(zTable_[0]);
    cdf_.cdf()->rVarTable = cdf_.cdf()->zVarTable = nullptr;
  }
  OpenCDF *cdf() { return cdf_.cdf(); }

  TempFile file_;
  TestCdf cdf_;
  Var *rTable_[1] = {nullptr};
  Var *zTable_[1] = {nullptr};
};

// Checks the whole chain from descriptor to Var. The VDR stands at 412 because the GDR at 320
// takes 84 bytes and 4 for each of the two rDimensions.
TEST_F(HandBuiltFile, RVariableFromItsDescriptor) {
  Var *var = nullptr;
  ASSERT_EQ(InitVar64(cdf(), 0, 0, &var), CDF_OK);
  EXPECT_EQ(var->vdrOffset64, 412);
  EXPECT_EQ(var->dataType, CDF_DOUBLE);
  EXPECT_EQ(var->maxRecord, 4);
  EXPECT_EQ(var->recVariance, -1);
  EXPECT_EQ(var->dimCount, 2);
  EXPECT_EQ(var->dimSizes[0], 3);
  EXPECT_EQ(var->dimSizes[1], 4);
  EXPECT_EQ(var->dimVariances[0], -1);
  EXPECT_EQ(var->dimVariances[1], 0);
  // Only the first dimension varies, so 3 values are stored while a full record has 3 * 4 = 12; at
  // 8 bytes each that makes 24 and 96.
  EXPECT_EQ(var->valuesPerStoredRecord, 3);
  EXPECT_EQ(var->valuesPerRecord, 12);
  EXPECT_EQ(var->bytesPerStoredRecord, 24);
  EXPECT_EQ(var->bytesPerRecord, 96);
  EXPECT_EQ(var->kind, VAR_KIND_STANDARD);
  EXPECT_EQ(var->lastAllocatedRecord, 4);  // the VXR's one used entry ends at 4
  EXPECT_EQ(var->lastWrittenRecord, 4);
  // With no stored factor, as many whole records as fit in 8192 bytes: 341 of 24 bytes.
  EXPECT_EQ(var->blockingFactor, 8192 / 24);
  EXPECT_EQ(var->decodeFn, nullptr);  // IBMPC file read into the host's encoding
  EXPECT_EQ(var->encodeFn, nullptr);
  EXPECT_EQ(var->hyperSel.dimCounts[0], 3);
  EXPECT_EQ(var->hyperSel.dimCounts[1], 4);
  // -1 means no offset known yet: neither a stage area nor a cached value record.
  EXPECT_EQ(var->stageAreaOffset64, -1);
  EXPECT_EQ(var->cachedVvrOffset64, -1);
  // A completed set-up advances the clock once; the refused numbers in a later test leave it at 0.
  EXPECT_EQ(cdf()->accessClock, 1);
  double pad[2] = {0, 0};
  // Asking for two values shows that the single stored pad is repeated over the buffer.
  ASSERT_EQ(PadBuffer64(cdf(), var, 2, pad), CDF_OK);
  EXPECT_EQ(pad[0], 1.5);
  EXPECT_EQ(pad[1], 1.5);
}

TEST_F(HandBuiltFile, ZVariableFromItsDescriptor) {
  Var *var = nullptr;
  ASSERT_EQ(InitVar64(cdf(), 0, 1, &var), CDF_OK);
  // The rVariable's VDR before it takes 340 bytes, 8 for two variances and 8 for its pad: 412 +
  // 356 = 768.
  EXPECT_EQ(var->vdrOffset64, 768);
  EXPECT_EQ(var->dataType, CDF_CHAR);
  EXPECT_EQ(var->elemsPerValue, 4);
  EXPECT_EQ(var->recVariance, 0);
  EXPECT_EQ(var->dimCount, 3);
  // The sizes 2 and 3 vary and 5 does not, so 6 values are stored out of 30. Each value is 4
  // characters, hence 24 bytes.
  EXPECT_EQ(var->valuesPerStoredRecord, 6);
  EXPECT_EQ(var->valuesPerRecord, 30);
  EXPECT_EQ(var->bytesPerStoredRecord, 24);
  EXPECT_EQ(var->dimValueStrides[0], 3);  // the later varying dimension, of size 3
  EXPECT_EQ(var->dimValueStrides[1], 1);
  EXPECT_EQ(var->dimValueStrides[2], 1);
  EXPECT_EQ(var->lastAllocatedRecord, -1);  // no index
  EXPECT_EQ(var->blockingFactor, 1);        // records do not vary
  char pad[8];
  ASSERT_EQ(PadBuffer64(cdf(), var, 2, pad), CDF_OK);
  // The two-character pad fills out its four-character value with NULs, and the value is then
  // repeated.
  EXPECT_EQ(std::memcmp(pad, "ab\0\0ab\0\0", 8), 0);
}

TEST_F(HandBuiltFile, SecondSetUpReturnsTheSameVarWithoutReading) {
  Var *first = nullptr, *second = nullptr;
  ASSERT_EQ(InitVar64(cdf(), 0, 0, &first), CDF_OK);
  // Taken after the first set-up, so any later read of the descriptor would show as a difference.
  const std::int64_t reads = cdf_.file()->readCalls;
  ASSERT_EQ(InitVar64(cdf(), 0, 0, &second), CDF_OK);
  EXPECT_EQ(first, second);
  EXPECT_EQ(cdf_.file()->readCalls, reads);
}

// A number equal to the count is a missing variable, a negative one is a bad number. Neither may
// leave a Var in the table or advance the clock.
TEST_F(HandBuiltFile, NumbersOutsideTheListLeaveTheTableAlone) {
  Var *var = nullptr;
  EXPECT_EQ(InitVar64(cdf(), 1, 0, &var), NO_SUCH_VAR);
  EXPECT_EQ(InitVar64(cdf(), -1, 1, &var), BAD_VAR_NUM);
  EXPECT_EQ(rTable_[0], nullptr);
  EXPECT_EQ(cdf()->accessClock, 0);
}

// ---------------------------------------------------------------- geometry

struct StrideCase {
  bool rowMajor;
  std::int32_t varys[3];
  // A fixed dimension still gets a stride, the product reached at that point, but adds nothing to
  // the product.
  std::int32_t strides[3];
};

// Row-major strides build up from the last dimension: 1, then 4, then 4 * 3 = 12. Column-major
// ones build up from the first: 1, then 2, then 2 * 3 = 6.
TEST(RecordGeometry, StridesOfBothMajorities) {
  // Sizes (2, 3, 4), all varying and with the middle one fixed, in both majorities.
  const StrideCase cases[] = {
      {true, {-1, -1, -1}, {12, 4, 1}},
      {false, {-1, -1, -1}, {1, 2, 6}},
      {true, {-1, 0, -1}, {4, 4, 1}},
      {false, {-1, 0, -1}, {1, 2, 2}},
  };
  for (const StrideCase &c : cases) {
    // A bare record and Var are enough here; the geometry is worked out without a file.
    OpenCDF cdf;
    cdf.rowMajor = c.rowMajor ? 1 : 0;
    Var var;
    var.dimCount = 3;
    const std::int32_t sizes[3] = {2, 3, 4};
    std::memcpy(var.dimSizes, sizes, sizeof sizes);
    std::memcpy(var.dimVariances, c.varys, sizeof c.varys);
    CalcNumDimValues(&cdf, &var);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(var.dimValueStrides[d], c.strides[d]) << c.rowMajor << " dim " << d;
    // Every stored value's indices map back to its offset.
    ASSERT_TRUE(CalcRecValues(&var));
    // Going through every stored offset and back shows that the two functions are inverses, so no
    // two stored values share an offset.
    for (std::int32_t offset = 0; offset < var.valuesPerStoredRecord; ++offset) {
      std::int32_t indices[3];
      ValueOffsetIndices(offset, cdf.rowMajor, 3, var.dimVariances, var.dimValueStrides, indices);
      EXPECT_EQ(IndicesValueOffset(3, indices, var.dimVariances, var.dimValueStrides), offset);
    }
  }
}

// An empty product is 1, so a scalar still stores one value, at offset 0; the null arrays are
// passed with a count of 0.
TEST(RecordGeometry, NoDimensionsIsOneValue) {
  Var var;
  var.dimCount = 0;
  ASSERT_TRUE(CalcRecValues(&var));
  EXPECT_EQ(var.valuesPerStoredRecord, 1);
  EXPECT_EQ(var.valuesPerRecord, 1);
  EXPECT_EQ(IndicesValueOffset(0, nullptr, nullptr, nullptr), 0);
}

// 65536 * 65536 is 2^32, too large for the 32-bit value counts. A size of 0 is refused as well,
// although its product would fit.
TEST(RecordGeometry, ProductsBeyond32BitsAreRefused) {
  Var var;
  var.dimCount = 2;
  var.dimSizes[0] = var.dimSizes[1] = 65536;
  var.dimVariances[0] = var.dimVariances[1] = -1;
  EXPECT_FALSE(CalcRecValues(&var));
  var.dimSizes[1] = 0;
  EXPECT_FALSE(CalcRecValues(&var));
}

TEST(RecordGeometry, ZModeTwoHidesNonVaryingRDimensions) {
  BuiltCdf b({.rDims = {2, 3, 4}, .vars = {{.name = "v", .varys = {-1, 0, -1}}}});
  Var *var = nullptr;
  ASSERT_EQ(InitVar64(b.cdf(), 0, 0, &var), CDF_OK);
  EXPECT_EQ(var->dimCount, 3);
  EXPECT_EQ(var->valuesPerRecord, 24);
  EXPECT_EQ(var->valuesPerStoredRecord, 8);
  // Changing the mode does not touch a Var that is already set up. ConfigureNEWzMode64 refreshes
  // it in place, so the same pointer shows the new geometry below.
  b.cdf()->zMode = ZMODE_ON_VARYING_DIMS;
  ASSERT_EQ(ConfigureNEWzMode64(b.cdf()), CDF_OK);
  EXPECT_EQ(var->dimCount, 2);
  EXPECT_EQ(var->dimSizes[0], 2);
  EXPECT_EQ(var->dimSizes[1], 4);
  EXPECT_EQ(var->dimVariances[1], -1);
  // With the fixed dimension of 3 hidden, a full record shrinks from 24 values to 8 and now equals
  // the stored one.
  EXPECT_EQ(var->valuesPerRecord, 8);
  EXPECT_EQ(var->valuesPerStoredRecord, 8);
  EXPECT_EQ(var->dimValueStrides[0], 4);
  EXPECT_EQ(var->hyperSel.dimCounts[1], 4);  // selections reset over the new dimensions
  std::int32_t n = 0, sizes[10], varys[10];
  // The dimension query must agree with the refreshed Var; it also follows the current mode and
  // reports two dimensions for the rVariable.
  ASSERT_EQ(CalcDimParms64(b.cdf(), var->vdrOffset64, 0, &n, sizes, varys), CDF_OK);
  EXPECT_EQ(n, 2);
  // Leaving the mode has to bring the hidden dimension back, with the original sizes and counts.
  b.cdf()->zMode = ZMODE_ON_ALL_DIMS;
  ASSERT_EQ(ConfigureNEWzMode64(b.cdf()), CDF_OK);
  EXPECT_EQ(var->dimCount, 3);
  EXPECT_EQ(var->valuesPerRecord, 24);
}

TEST(RecordGeometry, ZModeTwoOverThreeFourFive) {
  // Variances (true, false, true) over sizes (3, 4, 5): two dimensions of 3 and 5.
  BuiltCdf b({.rDims = {3, 4, 5}, .vars = {{.name = "v", .varys = {-1, 0, -1}}}});
  // Set before the first InitVar64, so the set-up itself has to apply the mode, with no refresh
  // call.
  b.cdf()->zMode = ZMODE_ON_VARYING_DIMS;
  Var *var = nullptr;
  ASSERT_EQ(InitVar64(b.cdf(), 0, 0, &var), CDF_OK);
  EXPECT_EQ(var->dimCount, 2);
  EXPECT_EQ(var->dimSizes[0], 3);
  EXPECT_EQ(var->dimSizes[1], 5);
  EXPECT_EQ(var->valuesPerRecord, 15);
  EXPECT_EQ(var->bytesPerStoredRecord, 15 * 4);
}

TEST(RecordGeometry, DamagedDescriptorsGiveTheCorruptedStatus) {
  // In order: 2^32 values, a dimension of size 0, 2^30 elements of 8 bytes (2^33 bytes), and no
  // elements. None has a pad or blocks, so the damaged sizes do not reach the builder's own
  // layout.
  const VarSpec cases[] = {
      {.name = "huge", .z = true, .dims = {65536, 65536}, .varys = {-1, -1}},
      {.name = "zero", .z = true, .dims = {0}, .varys = {-1}},
      {.name = "elems", .z = true, .dataType = CDF_INT8, .numElems = 1 << 30},
      {.name = "noelems", .z = true, .numElems = 0},
  };
  for (const VarSpec &v : cases) {
    BuiltCdf b({.vars = {v}});
    Var *var = nullptr;
    EXPECT_EQ(InitVar64(b.cdf(), 0, 1, &var), CORRUPTED_V3_CDF) << v.name;
    // A failed set-up must leave the slot null, or a later InitVar64 could hand out a half-built
    // Var.
    EXPECT_EQ(b.cdf()->zVarTable[0], nullptr) << v.name;
  }
}

// ---------------------------------------------------------------- kind and blocking

struct KindCase {
  const char *what;
  VarSpec var;
  bool singleFile;
  CDFstatus status;
  // As the table below shows: 1 is plain, 2 has sparse records, 3 is compressed, 4 is both, and 7
  // belongs to a multi-file CDF. Cases that expect an error leave kind and blocking at 0, and the
  // loop does not check them.
  std::int32_t kind;
  std::int32_t blocking;
};

// Default factors are whole records per block, at least 1: 8192 / 100 gives 81, 8192 / 10000 gives
// 0 and is raised to 1. Sparse records get twice the space, 16384 / 100 = 163. A stored factor is
// used instead where there is one, except that variables without record variance and those of
// multi-file CDFs get 1 regardless. Compressed variables keep the stored value, even 0.
TEST(VarKindAndBlocking, FromTheDescriptor) {
  const KindCase cases[] = {
      {"10000-byte records", {.dataType = CDF_CHAR, .numElems = 10000}, true, CDF_OK, 1, 1},
      {"100-byte records", {.dataType = CDF_CHAR, .numElems = 100}, true, CDF_OK, 1, 81},
      {"sparse 100-byte", {.dataType = CDF_CHAR, .numElems = 100, .sparse = 1}, true, CDF_OK, 2, 163},
      {"stored factor", {.dataType = CDF_CHAR, .numElems = 100, .blocking = 5}, true, CDF_OK, 1, 5},
      {"not record varying", {.flags = 0, .blocking = 7}, true, CDF_OK, 1, 1},
      {"compressed, factor 0", {.cprParms = {6}}, true, CDF_OK, 3, 0},
      {"sparse compressed", {.sparse = 2, .blocking = 9, .cprParms = {5}}, true, CDF_OK, 4, 9},
      {"multi-file", {.blocking = 50}, false, CDF_OK, 7, 1},
      {"sparse arrays", {.flags = 1 | VDR_FLAG_SPARSE_ARRAYS}, true, UNKNOWN_SPARSENESS, 0, 0},
      {"sparse arrays and records", {.flags = 1 | VDR_FLAG_SPARSE_ARRAYS, .sparse = 1}, true, UNKNOWN_SPARSENESS, 0, 0},
      {"compressed sparse arrays", {.flags = 1 | VDR_FLAG_SPARSE_ARRAYS, .cprParms = {6}}, true, CORRUPTED_V3_CDF, 0, 0},
      {"multi-file compressed", {.cprParms = {6}}, false, CORRUPTED_V3_CDF, 0, 0},
      {"multi-file sparse records", {.sparse = 1}, false, CORRUPTED_V3_CDF, 0, 0},
      {"bad data type", {.dataType = 3}, true, BAD_DATA_TYPE, 0, 0},
  };
  for (const KindCase &c : cases) {
    // The table leaves out name and kind of variable, which are the same for every case, so they
    // are filled into a copy.
    VarSpec v = c.var;
    v.name = "v";
    v.z = true;
    BuiltCdf b({.singleFile = c.singleFile, .vars = {v}});
    Var *var = nullptr;
    ASSERT_EQ(InitVar64(b.cdf(), 0, 1, &var), c.status) << c.what;
    if (c.status != CDF_OK) {
      EXPECT_EQ(b.cdf()->zVarTable[0], nullptr) << c.what;
      continue;
    }
    EXPECT_EQ(var->kind, c.kind) << c.what;
    EXPECT_EQ(var->blockingFactor, c.blocking) << c.what;
    // Separates the two sparse modes: filling from the previous record applies to one of them,
    // while the other uses the pad value.
    EXPECT_EQ(var->padWithPrevious, v.sparse == PREV_SPARSERECORDS ? 1 : 0) << c.what;
    if (c.kind == 3 || c.kind == 4) {
      EXPECT_EQ(var->compressionType, COMPRESSION_GZIP) << c.what;
      EXPECT_EQ(var->compressionParms[0], v.cprParms[0]) << c.what;
    }
  }
}

TEST(VarKindAndBlocking, DamagedFactorIsRefusedAndAFailedReadChangesNothing) {
  BuiltCdf b({.vars = {{.name = "v", .z = true}}});
  Var *var = nullptr;
  ASSERT_EQ(InitVar64(b.cdf(), 0, 1, &var), CDF_OK);
  // Damaged only after a good set-up, so that CalcBF64 is what meets the negative factor.
  std::int32_t bf = -4;
  b.Poke<rec::Kind::VDR>(var->vdrOffset64, true, rec::at<SEL_VDR_BLOCKING_FACTOR>(&bf));
  EXPECT_EQ(CalcBF64(b.cdf(), var), CORRUPTED_V3_CDF);
  const std::int32_t before = var->blockingFactor;
  // Changes the offset in the Var, not in the file. CalcBF64 has to read before it assigns, so the
  // old factor survives the failure.
  var->vdrOffset64 = 1 << 30;  // beyond the file: the read fails
  EXPECT_EQ(CalcBF64(b.cdf(), var), CDF_READ_ERROR);
  EXPECT_EQ(var->blockingFactor, before);
}

// ---------------------------------------------------------------- index

CDFstatus LastRecordTail(BuiltCdf &b, std::int64_t vdr, std::int64_t *tail) {
  // Reads the tail offset straight from the VDR, bypassing the code under test; the true makes it
  // usable for zVariables only.
  return rec::Typed<rec::Gen64, rec::Kind::VDR>(rec::ContextFor<rec::Gen64>(b.file(), b.cdf()), vdr, true,
                                                rec::Dir::Read, rec::at<SEL_VDR_VXR_TAIL>(tail));
}

TEST(LastRecord, OfTheTailIndexRecord) {
  BuiltCdf b({.vars = {{.name = "a", .z = true, .blocks = {{0, 9}, {20, 29}}},
                       {.name = "b", .z = true, .emptyTail = true},
                       {.name = "c", .z = true, .blocks = {{0, 3}}}}});
  std::int32_t last = 0;
  ASSERT_EQ(LastRecord64(b.cdf(), b.layout().zVdrs[0], 1, &last), CDF_OK);
  // The answer is the last record of the last used entry, not the number of records present, which
  // is 20.
  EXPECT_EQ(last, 29);
  // A tail without used entries never comes from a sound file.
  EXPECT_EQ(LastRecord64(b.cdf(), b.layout().zVdrs[1], 1, &last), CORRUPTED_V3_CDF);
  std::int64_t tail = 0;
  ASSERT_EQ(LastRecordTail(b, b.layout().zVdrs[2], &tail), CDF_OK);
  // The builder's index record has room for 7 entries, so 11 used ones cannot be true and must be
  // refused before the arrays are indexed.
  std::int32_t used = 11;
  b.Poke<rec::Kind::VXR>(tail, false, rec::at<SEL_VXR_NUM_USED_ENTRIES>(&used));
  EXPECT_EQ(LastRecord64(b.cdf(), b.layout().zVdrs[2], 1, &last), CORRUPTED_V3_CDF);
  Var *var = nullptr;
  // The same check has to reach set-up, which takes its last allocated record from the index.
  EXPECT_EQ(InitVar64(b.cdf(), 1, 1, &var), CORRUPTED_V3_CDF);
}

TEST(RecordByteOffset, FromTheIndexWithACachedWindow) {
  BuiltCdf b({.vars = {{.name = "a", .z = true, .dims = {2}, .varys = {-1}, .blocks = {{0, 9}, {20, 29}}}}});
  Var *var = nullptr;
  ASSERT_EQ(InitVar64(b.cdf(), 0, 1, &var), CDF_OK);
  // Value records follow the index record (28 + 7 x 16 bytes); each holds 8-byte records.
  const std::int64_t vxr = b.layout().zVdrs[0] + 340 + 4 + 8 + 0;
  // The first value record is a 12-byte header and ten 8-byte records, 92 bytes; the second
  // follows at once.
  const std::int64_t vvr1 = vxr + 140, vvr2 = vvr1 + 12 + 10 * 8;
  std::int64_t offset = 0;
  // Record 25 is five places into the block 20..29, so it lies 5 * 8 = 40 bytes past that block's
  // header. The lookup also leaves the block in the cached window.
  ASSERT_EQ(RecordByteOffset64(b.cdf(), var, 25, &offset), CDF_OK);
  EXPECT_EQ(offset, vvr2 + 12 + 5 * 8);
  EXPECT_EQ(var->cachedVvrFirst, 20);
  EXPECT_EQ(var->cachedVvrLast, 29);
  EXPECT_EQ(var->cachedVvrOffset64, vvr2);
  const std::int64_t reads = b.file()->readCalls;
  ASSERT_EQ(RecordByteOffset64(b.cdf(), var, 29, &offset), CDF_OK);
  EXPECT_EQ(offset, vvr2 + 12 + 9 * 8);
  EXPECT_EQ(b.file()->readCalls, reads);  // inside the window: no index read
  // Outside the window, so the index has to be searched again; a stale window would give an offset
  // in the wrong block.
  ASSERT_EQ(RecordByteOffset64(b.cdf(), var, 3, &offset), CDF_OK);
  EXPECT_EQ(offset, vvr1 + 12 + 3 * 8);
  // Record 15 falls in the gap between the two blocks: a valid number with no record. A negative
  // number is a different error.
  EXPECT_EQ(RecordByteOffset64(b.cdf(), var, 15, &offset), NO_SUCH_RECORD);
  EXPECT_EQ(RecordByteOffset64(b.cdf(), var, -1, &offset), BAD_REC_NUM);
}

// A variable file has no value-record headers and needs no index, so record 7 of an 8-byte type
// starts at 56.
TEST(RecordByteOffset, MultiFileRecordsStandBackToBack) {
  BuiltCdf b({.singleFile = false, .vars = {{.name = "a", .dataType = CDF_REAL8, .varys = {-1}}}, });
  Var *var = nullptr;
  ASSERT_EQ(InitVar64(b.cdf(), 0, 0, &var), CDF_OK);
  std::int64_t offset = 0;
  ASSERT_EQ(RecordByteOffset64(b.cdf(), var, 7, &offset), CDF_OK);
  EXPECT_EQ(offset, 7 * 8);
}

// ---------------------------------------------------------------- converters and pads

TEST(Converters, FollowTheEncodingAndTheDecoding) {
  // The expectations here assume a little-endian host, so network encoding needs its bytes
  // swapped.
  BuiltCdf b({.encoding = NETWORK_ENCODING,
              .vars = {{.name = "i", .z = true}, {.name = "c", .z = true, .dataType = CDF_CHAR}}});
  Var *i = nullptr, *c = nullptr;
  ASSERT_EQ(InitVar64(b.cdf(), 0, 1, &i), CDF_OK);
  ASSERT_EQ(InitVar64(b.cdf(), 1, 1, &c), CDF_OK);
  EXPECT_NE(i->decodeFn, nullptr);  // big-endian file read into the host's order
  EXPECT_NE(i->encodeFn, nullptr);
  EXPECT_EQ(c->decodeFn, nullptr);  // characters never convert
  std::int32_t value = 0x01020304;
  // The converter works in place on a count of values.
  ASSERT_EQ(i->decodeFn(&value, 1), CDF_OK);
  EXPECT_EQ(value, 0x04030201);
  // The converters are kept in the Var, so a new decoding takes effect only once
  // UpdateConversions64 has picked them again. File and caller now share an order and decoding
  // needs nothing, while encoding still goes from the host to the file.
  b.cdf()->decoding = NETWORK_DECODING;
  ASSERT_EQ(UpdateConversions64(b.cdf()), CDF_OK);
  EXPECT_EQ(i->decodeFn, nullptr);
  EXPECT_NE(i->encodeFn, nullptr);
  // Now the reverse: the file matches the host, so encoding needs nothing, but the caller still
  // asks for network order.
  b.cdf()->encoding = IBMPC_ENCODING;
  ASSERT_EQ(UpdateConversions64(b.cdf()), CDF_OK);
  EXPECT_NE(i->decodeFn, nullptr);
  EXPECT_EQ(i->encodeFn, nullptr);
}

TEST(Converters, VaxFloatsAndTheNegativeZeroMode) {
  BuiltCdf b({.encoding = VAX_ENCODING, .vars = {{.name = "f", .z = true, .dataType = CDF_REAL4}}});
  Var *f = nullptr;
  ASSERT_EQ(InitVar64(b.cdf(), 0, 1, &f), CDF_OK);
  // VAX F 1.0 is the bytes 80 40 00 00; read into the host's IEEE layout.
  unsigned char vax[4] = {0x80, 0x40, 0x00, 0x00};
  ASSERT_NE(f->decodeFn, nullptr);
  ASSERT_EQ(f->decodeFn(vax, 1), CDF_OK);
  float value = 0;
  std::memcpy(&value, vax, 4);
  EXPECT_EQ(value, 1.0f);
  b.cdf()->encoding = IBMPC_ENCODING;
  // This mode needs a converter even between equal layouts, so the refresh must not drop it as
  // unneeded.
  b.cdf()->negZeroToPositive = 1;
  ASSERT_EQ(UpdateConversions64(b.cdf()), CDF_OK);
  ASSERT_NE(f->decodeFn, nullptr);  // same layout, but negative zeros are cleared
  float negZero = -0.0f;
  ASSERT_EQ(f->decodeFn(&negZero, 1), CDF_OK);
  // Compared by sign bit, because -0.0f == 0.0f holds and an equality check would pass either way.
  EXPECT_FALSE(std::signbit(negZero));
}

struct PadCase {
  const char *what;
  // The default pad of INT4 depends on the file's release, so each case builds its file with its
  // own.
  std::int32_t release;
  std::int32_t decoding;
  std::int32_t dataType;
  bool vdrPad;
  std::vector<unsigned char> bytes;  // one value as the caller gets it
};

// The bytes are in the order the caller's decoding asks for: 0x80000001 reads 01 00 00 80 on a
// little-endian host, and 0xF149F2CA reads F1 49 F2 CA in network order.
TEST(PadBuffer, VdrPadOrDefaultInTheDecoding) {
  // Pads from the data-type tables: INT4 -2147483647 (0x80000001), 0 before 3.5;
  // REAL4 -1.0e30 is 0xF149F2CA.
  const PadCase cases[] = {
      {"3.5 default", 5, HOST_DECODING, CDF_INT4, false, {0x01, 0x00, 0x00, 0x80}},
      {"3.4 default", 4, HOST_DECODING, CDF_INT4, false, {0, 0, 0, 0}},
      {"default, big-endian decoding", 9, NETWORK_DECODING, CDF_REAL4, false, {0xF1, 0x49, 0xF2, 0xCA}},
      {"VDR pad", 9, HOST_DECODING, CDF_INT4, true, {0x07, 0x00, 0x00, 0x00}},
      {"VDR pad, big-endian decoding", 9, NETWORK_DECODING, CDF_INT4, true, {0x00, 0x00, 0x00, 0x07}},
  };
  for (const PadCase &c : cases) {
    VarSpec v{.name = "p", .z = true, .dataType = c.dataType};
    // Flag and bytes have to be set together, because the builder sizes the VDR from the flag. 7,
    // 0, 0, 0 is the little-endian INT4 7.
    if (c.vdrPad) v.flags |= VDR_FLAG_PAD_VALUE, v.pad = {7, 0, 0, 0};
    BuiltCdf b({.release = c.release, .vars = {v}});
    // Set before set-up, so the Var gets converters for this decoding without a refresh.
    b.cdf()->decoding = c.decoding;
    Var *var = nullptr;
    ASSERT_EQ(InitVar64(b.cdf(), 0, 1, &var), CDF_OK) << c.what;
    unsigned char buffer[12];
    ASSERT_EQ(PadBuffer64(b.cdf(), var, 3, buffer), CDF_OK) << c.what;
    // Each of the three values is compared, so a pad converted only in the first one is caught.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(std::vector<unsigned char>(buffer + 4 * k, buffer + 4 * k + 4), c.bytes) << c.what << " value " << k;
  }
}

// The file is big-endian, yet the defaults come out as host doubles: they are not read from the
// file and must not be converted from its encoding.
TEST(PadBuffer, DefaultsAreHostValues) {
  BuiltCdf b({.encoding = NETWORK_ENCODING, .vars = {{.name = "d", .z = true, .dataType = CDF_REAL8}}});
  Var *var = nullptr;
  ASSERT_EQ(InitVar64(b.cdf(), 0, 1, &var), CDF_OK);
  double pads[2];
  ASSERT_EQ(DefaultPadBuffer64(b.cdf(), var, 2, pads), CDF_OK);
  EXPECT_EQ(pads[0], -1.0e30);
  EXPECT_EQ(pads[1], -1.0e30);
}

// ---------------------------------------------------------------- variable files

// A multi-file CDF "<dir>/mf" whose variable files "mf.z0" .. exist as made.
class MultiFile : public ::testing::Test {
 protected:
  // A fresh directory for each test, removed after the test body and so after its BuiltCdf.
  TempDir dir_;
};

TEST_F(MultiFile, OpensVariableFilesAndClosesTheLeastRecentlyUsed) {
  BuiltCdf b({.singleFile = false, .vars = {{.name = "a", .z = true}, {.name = "b", .z = true}, {.name = "c", .z = true}}});
  OpenCDF *cdf = b.cdf();
  // The variable files are found from the CDF's path, so it is pointed into the scratch directory.
  // The new string comes from the library's allocator because the BuiltCdf frees it.
  cdf_FreeMemory(cdf->pathName);
  const std::string base = dir_.Path("mf");
  cdf->pathName = static_cast<char *>(cdf_AllocateMemory(base.size() + 1));
  std::strcpy(cdf->pathName, base.c_str());
  // Only the files of variables 0 and 1 are made; opening variable 2 is meant to fail.
  dir_.Make("mf.z0");
  dir_.Make("mf.z1");
  Var *v[3] = {};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(InitVar64(cdf, i, 1, &v[i]), CDF_OK);
  // Stamps grow in the order of set-up.
  EXPECT_LT(v[0]->accessStamp, v[1]->accessStamp);
  // Opened in the reverse order on purpose: variable 0 is closed first later on although it was
  // opened last, so the stamp decides and not the order of opening.
  ASSERT_EQ(OpenVar64(cdf, v[1]), CDF_OK);
  ASSERT_EQ(OpenVar64(cdf, v[0]), CDF_OK);
  ASSERT_NE(v[0]->varFile, nullptr);
  EXPECT_EQ(v[0]->varFile->path, dir_.Path("mf.z0"));
  // The file of variable 2 is missing: after the least recently used file is closed the
  // second try fails too.
  EXPECT_EQ(OpenVar64(cdf, v[2]), VAR_OPEN_ERROR);
  EXPECT_EQ(v[0]->varFile, nullptr);  // smallest stamp
  EXPECT_NE(v[1]->varFile, nullptr);
  // With variable 0 already closed, variable 1 is the least recently used of the files still open.
  ASSERT_EQ(CloseLRUvar(cdf), CDF_OK);
  EXPECT_EQ(v[1]->varFile, nullptr);
  // Nothing left to close is not an error.
  EXPECT_EQ(CloseLRUvar(cdf), CDF_OK);  // none open
}

}  // namespace
}  // namespace cdf::test
