// Emptying a CDF's staging stream in place (V_stagereset).
#include "engine/vars/values.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/state/open_cdf.h"
#include "engine/stream/paged_file.h"
#include "tests/engine/stream/paged_file_fixture.h"

namespace cdf {
namespace {

// Spills a one-page staging stream to a temporary file, resets it, then spills it again: the reset
// must drop contents and file but leave the stream usable with its page limit and extension.
TEST_F(PagedFileTest, StageResetEmptiesTheStagingStreamInPlace) {
  OpenCDF *cdf = NewOpenCDF();
  ASSERT_NE(cdf, nullptr);
  std::string scratch = dir_;
  cdf->scratchDir = scratch.data();
  cdf->stageFile = V_scratch(cdf->scratchDir, "stg");
  ASSERT_NE(cdf->stageFile, nullptr);
  ASSERT_EQ(V_setcache64(cdf->stageFile, 1), 0);
  std::vector<unsigned char> data = Pattern(2 * P);
  // Two pages against a limit of one force the spill that creates the temporary file.
  ASSERT_EQ(V_write64(data.data(), 1, data.size(), cdf->stageFile), data.size());
  ASSERT_NE(cdf->stageFile->stream, nullptr) << "the second page spilled the first";
  std::string oldName = cdf->stageFile->path;
  cdf->stageNext64 = 2 * P;
  ASSERT_EQ(V_freecaches64(cdf->stageFile), 0);
  V_stagereset(cdf);
  PagedFile *f = cdf->stageFile;
  EXPECT_EQ(cdf->stageNext64, 0);
  EXPECT_EQ(f->stream, nullptr);
  EXPECT_EQ(f->path, dir_);
  EXPECT_EQ(f->length64, 0);
  EXPECT_EQ(f->writeCalls, 0);
  EXPECT_EQ(f->maxPages, 1) << "the limit stays";
  EXPECT_STREQ(f->scratchExt, "stg");
  EXPECT_TRUE(Entries().empty()) << "the old temporary file is gone";
  // The next staged byte lands at offset 0; spilling again makes a new file.
  ASSERT_EQ(V_write64(data.data() + 5, 1, data.size() - 5, f), data.size() - 5);
  ASSERT_NE(f->stream, nullptr);
  EXPECT_EQ(f->path.rfind(dir_ + "/mycdftmp.", 0), 0u);
  ASSERT_EQ(V_seek64(f, 0, 0), 0);
  // The second write began at data[5], so finding that byte at offset 0 shows that writing
  // restarted at the beginning.
  EXPECT_EQ(V_getc64(f), data[5]);
  EXPECT_EQ(V_delete64(f, nullptr), 0);
  // The stream is already deleted and scratchDir points into a local string, so both are cleared
  // before DeleteOpenCDF sees them.
  cdf->stageFile = nullptr;
  cdf->scratchDir = nullptr;
  DeleteOpenCDF(cdf);
}

}  // namespace
}  // namespace cdf
