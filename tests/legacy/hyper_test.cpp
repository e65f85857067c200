// The legacy hyper names are the shared walk: over a values layer they give what the
// current generation's names give; the legacy values layer refuses the records of a
// current file and moves nothing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/vars/hyper.h"
#include "engine/vars/values.h"
#include "tests/engine/vars/values_fixture.h"
#include "engine/state/generation_table.h"
#include "legacy/hyper.h"

namespace cdf::test {
namespace {

class LegacyHyper : public ValuesTest {
 protected:
  void TearDown() override {
    LegacyGeneration() = saved_;
    ValuesTest::TearDown();
  }
  GenerationTable saved_ = LegacyGeneration();
};

TEST_F(LegacyHyper, TheLegacyNamesWalkLikeTheCurrentOnes) {
  CreateWith("legacy_walk", HOST_ENCODING, {{"v", CDF_INT4, 1, {4, 3}}});
  for (long r = 0; r < 3; ++r) {
    std::vector<std::int32_t> v(12);
    for (int i = 0; i < 12; ++i) v[i] = static_cast<std::int32_t>(r * 100 + i);
    ASSERT_EQ(CDF_OK, PutRecord(0, r, v.data()));
  }
  OpenCDF *cdf = Current();
  Var *var = ZVarOf(0);
  ASSERT_NE(var, nullptr);
  HyperSelection sel;
  sel.firstRecord = 0, sel.recordCount = 2, sel.recordInterval = 2;
  sel.dimIndices[0] = 1, sel.dimCounts[0] = 2, sel.dimIntervals[0] = 2;
  sel.dimIndices[1] = 0, sel.dimCounts[1] = 2, sel.dimIntervals[1] = 2;
  std::vector<std::int32_t> untouched(8, 7), legacy(8, 7), current(8, 7);
  // The legacy values layer refuses the records of a current file; nothing is read.
  const GenerationTable legacyLayer = LegacyGeneration();
  EXPECT_NE(CDF_OK, HyperRead(cdf, var, &sel, legacy.data()));
  EXPECT_EQ(legacy, untouched);
  LegacyGeneration().readVarValues = ReadVarValues64;
  LegacyGeneration().writeVarValues = WriteVarValues64;
  EXPECT_EQ(CDF_OK, HyperRead(cdf, var, &sel, legacy.data()));
  EXPECT_EQ(CDF_OK, HyperRead64(cdf, var, &sel, current.data()));
  // Rows 1 and 3, columns 0 and 2 of records 0 and 2 (row majority, 3 values a row).
  EXPECT_EQ(legacy, (std::vector<std::int32_t>{3, 5, 9, 11, 203, 205, 209, 211}));
  EXPECT_EQ(legacy, current);
  const std::vector<std::int32_t> in = {-1, -2, -3, -4, -5, -6, -7, -8};
  EXPECT_EQ(CDF_OK, HyperWrite(cdf, var, &sel, in.data()));
  EXPECT_EQ(CDF_OK, HyperRead64(cdf, var, &sel, current.data()));
  EXPECT_EQ(current, in);
  LegacyGeneration() = legacyLayer;
}

}  // namespace
}  // namespace cdf::test
