// The open-file record: its state when made, and its release.
#include "engine/state/open_cdf.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "core/memory.h"
#include "engine/state/scratch_directory.h"

namespace cdf {
namespace {

// Checks an open-file record through its life: the values it starts with, the two ways of
// releasing it, and the order in which a scratch directory is chosen for it. The release tests
// share one builder, which fills the record with text and Vars from the heap, so that whatever a
// release misses shows up as a leak. They also take an integer handle first and look it up
// afterwards, to see that the release delisted it.
char *Copy(const char *text) {
  auto *out = static_cast<char *>(cdf_AllocateMemory(std::strlen(text) + 1));
  std::strcpy(out, text);
  return out;
}

TEST(OpenCdfTest, NewRecordHasNothingSelected) {
  OpenCDF *cdf = NewOpenCDF();
  ASSERT_NE(cdf, nullptr);
  EXPECT_EQ(cdf->magic, OPENCDF_MAGIC_VALID);
  EXPECT_EQ(cdf->decoding, HOST_ENCODING);
  EXPECT_EQ(cdf->zMode, 0);
  EXPECT_EQ(cdf->readOnlyMode, 0);
  EXPECT_EQ(cdf->negZeroToPositive, 0);
  EXPECT_EQ(cdf->accessMode, ACCESS_READ_ONLY);
  EXPECT_EQ(cdf->cdrOffset64, 8);
  // The fields differ in width, and a braced list in a range-for needs one element type, hence the
  // casts to 64 bits.
  for (std::int64_t selection : {std::int64_t{cdf->curRvarNum}, std::int64_t{cdf->curZvarNum}, cdf->curAttrAdr64,
                                 std::int64_t{cdf->curGrEntryNum}, std::int64_t{cdf->curZEntryNum},
                                 cdf->curGrEntryAedr64, cdf->curZEntryAedr64, std::int64_t{cdf->lastDataVarNum}}) {
    EXPECT_EQ(selection, -1);
  }
  EXPECT_EQ(cdf->rVarsHyperSel.recordCount, 1);
  EXPECT_EQ(cdf->rVarsHyperSel.recordInterval, 1);
  EXPECT_EQ(cdf->rVarsHyperSel.dimIntervals[9], 1);
  EXPECT_EQ(cdf->stageCache, 18000);
  EXPECT_EQ(cdf->compressScratchCache, 200000);
  DeleteOpenCDF(cdf);
}

// Builds a record that owns names and both kinds of Var.
OpenCDF *Populated() {
  OpenCDF *cdf = NewOpenCDF();
  cdf->pathName = Copy("/data/file");
  cdf->scratchDir = Copy("/scratch");
  cdf->rVarSlots = 20;
  cdf->rVarTable = static_cast<Var **>(CallocateMemory(20, sizeof(Var *)));
  cdf->rVarTable[0] = NewVar();
  // Filling only slots 0 and 19 of 20 means a release that stops at the first empty slot, or one
  // short of the end, leaks a Var.
  cdf->rVarTable[19] = NewVar();
  cdf->zVarSlots = 1;
  cdf->zVarTable = static_cast<Var **>(CallocateMemory(1, sizeof(Var *)));
  cdf->zVarTable[0] = NewVar();
  return cdf;
}

TEST(OpenCdfTest, FreeKeepingTheRecordMarksItAborted) {
  OpenCDF *cdf = Populated();
  int handle = CDFidToInt32(cdf);
  ASSERT_EQ(Int32ToCDFid(handle), cdf);
  FreeCDFid(cdf, 1);
  EXPECT_EQ(cdf->magic, OPENCDF_MAGIC_ABORTED);
  EXPECT_EQ(cdf->pathName, nullptr);
  EXPECT_EQ(cdf->scratchDir, nullptr);
  EXPECT_EQ(cdf->rVarTable, nullptr);
  EXPECT_EQ(cdf->zVarTable, nullptr);
  EXPECT_EQ(cdf->rVarSlots, 0);
  EXPECT_EQ(Int32ToCDFid(handle), nullptr) << "the handle is no longer listed";
  // With keep set to 1 the record itself outlives the call, so it is still readable above and must
  // be deleted here.
  DeleteOpenCDF(cdf);
}

TEST(OpenCdfTest, FreeWithoutKeepReleasesEverything) {
  // The leak checker of the sanitizer build sees anything left behind.
  OpenCDF *cdf = Populated();
  // Taken before the release, because afterwards the pointer may not be used and only the integer
  // can be looked up.
  int handle = CDFidToInt32(cdf);
  FreeCDFid(cdf, 0);
  EXPECT_EQ(Int32ToCDFid(handle), nullptr);
  FreeCDFid(nullptr, 0);
}

TEST(OpenCdfTest, ScratchDirectoryPrefersTheCdfThenTheEnvironment) {
  // Variables inherited from the shell would otherwise decide the result.
  unsetenv("CDF_TMP");
  unsetenv("TMPDIR");
  EXPECT_EQ(ScratchDirectory(nullptr), nullptr);
  setenv("TMPDIR", "/t2", 1);
  EXPECT_STREQ(ScratchDirectory(nullptr), "/t2");
  setenv("CDF_TMP", "/t1", 1);
  EXPECT_STREQ(ScratchDirectory(nullptr), "/t1");
  OpenCDF *cdf = NewOpenCDF();
  EXPECT_STREQ(ScratchDirectory(cdf), "/t1");
  char own[] = "/own";
  cdf->scratchDir = own;
  // Compares addresses, where EXPECT_STREQ would accept a copy.
  EXPECT_EQ(ScratchDirectory(cdf), own) << "the text is not copied";
  // Detached because the array lives on the stack and must not reach a release.
  cdf->scratchDir = nullptr;
  DeleteOpenCDF(cdf);
  unsetenv("CDF_TMP");
  unsetenv("TMPDIR");
}

}  // namespace
}  // namespace cdf
