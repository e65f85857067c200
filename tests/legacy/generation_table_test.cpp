// The legacy generation's run-time entry points: its handlers on an aborted CDF, and
// its services refusing a missing file or CDF.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/ops/dispatch/cdflib.h"
#include "core/testing.h"
#include "engine/state/generation_table.h"
#include "legacy/corrections.h"
#include "tests/support/cdflib_call.h"

namespace {

// A legacy CDF current: the legacy handlers serve its items. On an aborted CDF a put
// or create item reads its own arguments and is refused; nothing is written back.
TEST(LegacyGeneration, HandlersOnAnAbortedCdf) {
  cdf::testing::ResetDispatcherState();
  cdf::OpenCDF legacy;
  legacy.wideOffsets = 0;
  legacy.magic = cdf::OPENCDF_MAGIC_ABORTED;
  cdf::Cur.cdf = &legacy;
  long encoding = 0;
  EXPECT_EQ(cdf::test::CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &encoding, FN_END), NO_MORE_ACCESS);
  EXPECT_EQ(cdf::test::CallCDFlib(FN_SELECT, FN_PUT, IT_ZVAR_SEQ_VALUE, &encoding, FN_END), NO_MORE_ACCESS);
  EXPECT_EQ(0, encoding);
  long number = -1;
  EXPECT_EQ(cdf::test::CallCDFlib(FN_CREATE, IT_RVAR, "a", 4L, 1L, -1L, nullptr, &number, FN_END),
            NO_MORE_ACCESS);
  EXPECT_EQ(-1, number);
  cdf::testing::ResetDispatcherState();
}

TEST(LegacyGeneration, ServicesRefuseWhatIsMissing) {
  const cdf::GenerationTable &g = cdf::LegacyGeneration();
  // The container routines refuse a missing stream.
  EXPECT_EQ(g.decompressCDF(nullptr, nullptr), CDF_READ_ERROR);
  EXPECT_EQ(g.copyCDF(nullptr, nullptr), CDF_READ_ERROR);
  // Update refuses a missing CDF, the take-down leaves it alone.
  EXPECT_EQ(g.updateDotCDF(nullptr), BAD_CDF_ID);
  g.abortAccess(nullptr, 0, 0);
  // Validation and checksum refuse a missing file or CDF.
  EXPECT_EQ(g.validateCDF(nullptr, nullptr, 8, 0, 0), CDF_READ_ERROR);
  EXPECT_EQ(g.verifyChecksum(nullptr), BAD_CDF_ID);
  EXPECT_EQ(g.addChecksum(nullptr), 0);
  // The corrections of old files refuse a missing CDF.
  for (auto fix : {cdf::CorrectV20eof, cdf::CorrectV20offsets, cdf::CorrectEPOCH, cdf::ShortenCDR,
                   cdf::ShortenVDRs, cdf::CorrectScopes})
    EXPECT_EQ(fix(nullptr), BAD_CDF_ID);
}

}  // namespace
