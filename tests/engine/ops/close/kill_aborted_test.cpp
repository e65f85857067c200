// Release of an aborted open-file record, and the check of the current CDF.
#include <gtest/gtest.h>

#include "core/handles.h"
#include "engine/ops/dispatch/cdflib.h"

namespace {

TEST(KillAbortedCDF, FreesTheRecordAndClearsTheSlot) {
  auto *record = new cdf::OpenCDF;
  record->magic = cdf::OPENCDF_MAGIC_ABORTED;
  const int value = CDFidToInt32(record);  // a node left behind must not outlive it
  cdf::OpenCDF *slot = record;
  EXPECT_EQ(cdf::KillAbortedCDF(record, &slot), 1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(Int32ToCDFid(value), nullptr);
}

TEST(KillAbortedCDF, ClearsTheCurrentCdf) {
  cdf::Cur.cdf = new cdf::OpenCDF;
  cdf::Cur.cdf->magic = cdf::OPENCDF_MAGIC_ABORTED;
  EXPECT_EQ(cdf::KillAbortedCDF(cdf::Cur.cdf, &cdf::Cur.cdf), 1);
  EXPECT_EQ(cdf::Cur.cdf, nullptr);
}

TEST(CheckCurrentCdf, NoneAbortedOrUsable) {
  cdf::CurrentState state;
  EXPECT_EQ(cdf::CheckCurrentCdf(&state), NO_CDF_SELECTED);
  cdf::OpenCDF record;
  state.cdf = &record;
  EXPECT_EQ(cdf::CheckCurrentCdf(&state), CDF_OK);
  record.magic = cdf::OPENCDF_MAGIC_ABORTED;
  EXPECT_EQ(cdf::CheckCurrentCdf(&state), NO_MORE_ACCESS);
}

}  // namespace
