// The derived last leap-second day is 0 in a new process until the first breakdown.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/time_call.h"

TEST(LeapSecondsFirstUse, LastDayIsDerivedByTheFirstBreakdown) {
  unsetenv("CDF_LEAPSECONDSTABLE");
  EXPECT_EQ(LastLeapSecondDayInStaticTable(), 0);
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 42);
  EXPECT_EQ(LastLeapSecondDayInStaticTable(), 0);
  // Before the derivation the first test of ValidateTT2000 cannot answer.
  EXPECT_EQ(ValidateTT2000(20161231, 20100101), -1);
  cdftest::BreakdownTT2000All(0);
  EXPECT_EQ(LastLeapSecondDayInStaticTable(), 20170101);
  EXPECT_EQ(ValidateTT2000(20161231, 20100101), 1);
}
