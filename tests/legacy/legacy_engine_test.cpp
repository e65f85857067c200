// The legacy generation's entry table: every entry present, the dispatcher using its
// handlers, and the entries not built yet answering without reading arguments.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/ops/dispatch/cdflib.h"
#include "core/testing.h"
#include "legacy/legacy_engine.h"
#include "tests/support/cdflib_call.h"

namespace {

using cdf::LegacyEngine;

TEST(LegacyEngine, EveryEntryIsFilledIn) {
  const cdf::LegacyEntryPoints &e = LegacyEngine();
  const void *entries[] = {
      reinterpret_cast<const void *>(e.CDFcre),        reinterpret_cast<const void *>(e.CDFdel),
      reinterpret_cast<const void *>(e.CDFclo),        reinterpret_cast<const void *>(e.CDFsel),
      reinterpret_cast<const void *>(e.CDFcon),        reinterpret_cast<const void *>(e.CDFget),
      reinterpret_cast<const void *>(e.CDFput1),       reinterpret_cast<const void *>(e.Read32),
      reinterpret_cast<const void *>(e.ReadCDR),       reinterpret_cast<const void *>(e.ReadGDR),
      reinterpret_cast<const void *>(e.ReadCCR),       reinterpret_cast<const void *>(e.ReadCPR),
      reinterpret_cast<const void *>(e.DecompressCDF), reinterpret_cast<const void *>(e.WriteCompressedCDF),
      reinterpret_cast<const void *>(e.CopyCDF),
      reinterpret_cast<const void *>(e.UpdateDotCDF),  reinterpret_cast<const void *>(e.AbortAccess),
      reinterpret_cast<const void *>(e.ValidateCDF),   reinterpret_cast<const void *>(e.VerifyChecksum),
      reinterpret_cast<const void *>(e.AddChecksum),   reinterpret_cast<const void *>(e.CorrectV20eof),
      reinterpret_cast<const void *>(e.CorrectV20offsets), reinterpret_cast<const void *>(e.CorrectEPOCH),
      reinterpret_cast<const void *>(e.ShortenCDR),    reinterpret_cast<const void *>(e.ShortenVDRs),
      reinterpret_cast<const void *>(e.CorrectScopes),
  };
  for (const void *entry : entries) EXPECT_NE(entry, nullptr);
}

TEST(LegacyEngine, DispatcherUsesItsHandlers) {
  const cdf::HandlerTable t = cdf::DefaultDispatchTable();
  const cdf::LegacyEntryPoints &e = LegacyEngine();
  EXPECT_EQ(t.legacy[FN_CREATE - FN_CREATE], e.CDFcre);
  EXPECT_EQ(t.legacy[FN_DELETE - FN_CREATE], e.CDFdel);
  EXPECT_EQ(t.legacy[FN_CLOSE - FN_CREATE], e.CDFclo);
  EXPECT_EQ(t.legacy[FN_SELECT - FN_CREATE], e.CDFsel);
  EXPECT_EQ(t.legacy[FN_CONFIRM - FN_CREATE], e.CDFcon);
  EXPECT_EQ(t.legacy[FN_GET - FN_CREATE], e.CDFget);
  EXPECT_EQ(t.legacy[FN_PUT - FN_CREATE], e.CDFput1);
}

// A legacy CDF current: the legacy handlers serve its items. On an aborted CDF a put
// or create item reads its own arguments and is refused; nothing is written back.
TEST(LegacyEngine, HandlersOnAnAbortedCdf) {
  cdf::testing::ResetDispatcherState();
  cdf::OpenCDF legacy;
  legacy.wideOffsets = 0;
  legacy.magic = cdf::OPENCDF_MAGIC_ABORTED;
  cdf::Cur.cdf = &legacy;
  long encoding = 0;
  EXPECT_EQ(cdf::test::CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &encoding, FN_END), NO_MORE_ACCESS);
  EXPECT_EQ(cdf::test::CallCDFlib(FN_SELECT, FN_PUT, IT_ZVAR_SEQ_VALUE, &encoding, FN_END), NO_MORE_ACCESS);
  EXPECT_EQ(0, encoding);
  // Creating files, variables and attributes is built (tests/legacy/create_test.cpp,
  // create_var_test.cpp).
  long number = -1;
  EXPECT_EQ(cdf::test::CallCDFlib(FN_CREATE, IT_RVAR, "a", 4L, 1L, -1L, nullptr, &number, FN_END),
            NO_MORE_ACCESS);
  EXPECT_EQ(-1, number);
  cdf::testing::ResetDispatcherState();
}

TEST(LegacyEngine, ServicesNotBuiltAnswerClearly) {
  const cdf::LegacyEntryPoints &e = LegacyEngine();
  // The record readers are built (tests/legacy/records_test.cpp).
  // Built: the container routines refuse a missing stream.
  EXPECT_EQ(e.DecompressCDF(nullptr, nullptr), CDF_READ_ERROR);
  EXPECT_EQ(e.CopyCDF(nullptr, nullptr), CDF_READ_ERROR);
  // Built: update refuses a missing CDF, abort leaves it alone.
  EXPECT_EQ(e.UpdateDotCDF(nullptr), BAD_CDF_ID);
  EXPECT_EQ(e.AbortAccess(nullptr, 0, 0), CDF_OK);
  // Built: validation and checksum refuse a missing file or CDF.
  EXPECT_EQ(e.ValidateCDF(nullptr, nullptr, 8, 0, 0), CDF_READ_ERROR);
  EXPECT_EQ(e.VerifyChecksum(nullptr), BAD_CDF_ID);
  EXPECT_EQ(e.AddChecksum(nullptr), 0);
  // Built: the corrections refuse a missing CDF (tests/legacy/corrections_test.cpp).
  for (auto fix : {e.CorrectV20eof, e.CorrectV20offsets, e.CorrectEPOCH, e.ShortenCDR, e.ShortenVDRs,
                   e.CorrectScopes})
    EXPECT_EQ(fix(nullptr), BAD_CDF_ID);
}

}  // namespace
