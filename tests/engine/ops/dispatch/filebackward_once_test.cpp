// The backward-compatibility environment variable is read once in the life of the
// process, at the first create item. This executable never resets the dispatcher, so
// the process's first create is the one below.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "engine/ops/dispatch/cdflib.h"
#include "tests/support/cdflib_call.h"
#include "tests/support/recording_handlers.h"

namespace {

using cdf::test::CallCDFlib;
using cdf::test::TheRecorder;

char Create() {
  long dims[1] = {0};
  void *id = nullptr;
  TheRecorder().calls.clear();
  EXPECT_EQ(CallCDFlib(FN_CREATE, IT_CDF, "f", 0L, dims, &id, FN_END), CDF_OK);
  return TheRecorder().calls.at(0).generation;
}

TEST(FileBackwardEnvironment, IsReadAtTheFirstCreateOnly) {
  cdf::test::InstallRecordingHandlers();
  setenv("CDF_FILEBACKWARD", "TRUE", 1);
  long x = 0;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &x, FN_END), CDF_OK);  // not a create
  EXPECT_EQ(CDFgetFileBackward(), 0);
  EXPECT_EQ(Create(), 'l');
  EXPECT_EQ(CDFgetFileBackward(), 1);

  // Switched off by hand and the variable still set: it is not read again.
  CDFsetFileBackwardFlag(0);
  EXPECT_EQ(Create(), 'c');
  EXPECT_EQ(CDFgetFileBackward(), 0);
  unsetenv("CDF_FILEBACKWARD");
}

}  // namespace
