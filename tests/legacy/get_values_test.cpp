// The value items of the legacy get handler on a byte-table file: one value, the
// sequential value, hyper selections (checked before anything is read) and record
// lists (checked whole first). Variable a is INT4 [6] in the big-endian encoding with
// records 0-3 stored, value (r, i) = 100 r + i; variable b is INT4 without dimensions,
// record 0 stored as 7.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "engine/ops/dispatch/cdflib.h"
#include "tests/legacy/legacy_values_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

constexpr std::int32_t kDim = 6;
constexpr std::int32_t kStored = 4;

class LegacyValues : public ::testing::Test {
 protected:
  LegacyValues() : file_(NETWORK_ENCODING) {
    LegacyVar a;
    a.dims = {kDim};
    a.maxRec = kStored - 1;
    file_.AddVar(a);
    std::vector<std::int32_t> values;
    for (std::int32_t r = 0; r < kStored; ++r)
      for (std::int32_t i = 0; i < kDim; ++i) values.push_back(100 * r + i);
    file_.Index(0, {{0, kStored - 1, file_.AddVvr(PackI(values, true))}});
    LegacyVar b;
    b.maxRec = 0;
    file_.AddVar(b);
    file_.Index(1, {{0, 0, file_.AddVvr(PackI({7}, true))}});
    cdf_ = std::make_unique<LegacyCdf>(file_);
  }
  // Makes zVariable n current with its Var built and returns the Var.
  Var *Current(std::int32_t n) {
    Var *v = cdf_->Z(n);
    cdf_->cdf()->curZvarNum = n;
    cdf_->cdf()->curZvarVdr32 = static_cast<std::int32_t>(file_.vdr(static_cast<std::size_t>(n)));
    return v;
  }
  LegacyFile file_;
  std::unique_ptr<LegacyCdf> cdf_;
};

TEST_F(LegacyValues, OneValueAndTheSequentialValue) {
  Var *a = Current(0);
  ASSERT_NE(a, nullptr);
  a->hyperSel.firstRecord = 2;
  a->hyperSel.dimIndices[0] = 5;
  std::int32_t value = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_VALUE, &value, FN_END), CDF_OK);
  EXPECT_EQ(value, 205);
  // A record never written reads as the pad, and says so.
  a->hyperSel.firstRecord = 9;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_VALUE, &value, FN_END), VIRTUAL_RECORD_DATA);
  // A negative record is refused before anything is read.
  a->hyperSel.firstRecord = -1;
  value = 42;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_VALUE, &value, FN_END), BAD_REC_NUM);
  EXPECT_EQ(value, 42);

  // The sequential position walks the stored values, then stops at the end unchanged.
  a->seqValueOffset32 = (kStored - 1) * kDim + kDim - 2;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_SEQ_VALUE, &value, FN_END), CDF_OK);
  EXPECT_EQ(value, 304);
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_SEQ_VALUE, &value, FN_END), CDF_OK);
  EXPECT_EQ(value, 305);
  value = 42;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_SEQ_VALUE, &value, FN_END), END_OF_VAR);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(a->seqValueOffset32, kStored * kDim);
}

TEST_F(LegacyValues, HyperSelections) {
  Var *a = Current(0);
  ASSERT_NE(a, nullptr);
  // Records 1 and 3, indices 1, 3, 5: as numpy's v[1:4:2, 1::2] of v[r, i] = 100 r + i.
  HyperSelection &sel = a->hyperSel;
  sel.firstRecord = 1, sel.recordCount = 2, sel.recordInterval = 2;
  sel.dimIndices[0] = 1, sel.dimCounts[0] = 3, sel.dimIntervals[0] = 2;
  std::int32_t out[6] = {0};
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, out, FN_END), CDF_OK);
  const std::int32_t expected[6] = {101, 103, 105, 301, 303, 305};
  EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
  // Index 2, count 3, interval 2 reaches index 6 of a dimension of size 6.
  sel.dimIndices[0] = 2;
  std::memset(out, 0, sizeof out);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, out, FN_END), BAD_DIM_INDEX);
  EXPECT_EQ(out[0], 0);
  // The rVariable item is refused in zMode 1.
  cdf_->cdf()->zMode = 1;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_RVAR_HYPERDATA, out, FN_END), ILLEGAL_IN_zMODE);
  cdf_->cdf()->zMode = 0;
}

TEST_F(LegacyValues, RecordListsAreCheckedWholeFirst) {
  Var *a = Current(0);
  Var *b = Current(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->hyperSel.firstRecord = 3;
  b->hyperSel.firstRecord = 0;
  std::int32_t out[kDim + 1];
  std::iota(out, out + kDim + 1, -50);
  const long bad[2] = {0, 7};
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 2L, bad, out, FN_END), NO_SUCH_VAR);
  EXPECT_EQ(out[0], -50);
  const long list[2] = {0, 1};
  ASSERT_EQ(CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 2L, list, out, FN_END), CDF_OK);
  for (std::int32_t i = 0; i < kDim; ++i) EXPECT_EQ(out[i], 300 + i);
  EXPECT_EQ(out[kDim], 7);
  EXPECT_EQ(CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 0L, list, out, FN_END), BAD_NUM_VARS);
}

}  // namespace
}  // namespace cdf::test
