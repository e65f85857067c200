// The platform calls behind the paged file: exclusive creation of scratch names and
// the failure seam.
#include "engine/stream/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace cdf {
namespace {

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/fileio.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    IoClearFailures();
  }
  void TearDown() override {
    IoClearFailures();
    for (const char *leaf : {"/new", "/old", "/link", "/target", "/mycdftmp.XXXXXX"}) unlink((dir_ + leaf).c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
};

TEST_F(FileIoTest, ExclusiveCreationNeverReusesANameOrFollowsALink) {
  bool taken = true;
  std::FILE *f = IoCreateExclusive((dir_ + "/new").c_str(), &taken);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(taken);
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(IoClose(f));

  // An existing file is neither opened nor emptied.
  std::FILE *old = std::fopen((dir_ + "/old").c_str(), "w");
  ASSERT_NE(old, nullptr);
  std::fputs("keep", old);
  std::fclose(old);
  EXPECT_EQ(IoCreateExclusive((dir_ + "/old").c_str(), &taken), nullptr);
  EXPECT_TRUE(taken);
  ASSERT_EQ(stat((dir_ + "/old").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4);

  // A link, even a dangling one, is not followed.
  ASSERT_EQ(symlink((dir_ + "/target").c_str(), (dir_ + "/link").c_str()), 0);
  EXPECT_EQ(IoCreateExclusive((dir_ + "/link").c_str(), &taken), nullptr);
  EXPECT_NE(access((dir_ + "/target").c_str(), F_OK), 0);

  // A directory that does not exist: a failure that is not a taken name.
  EXPECT_EQ(IoCreateExclusive((dir_ + "/none/x").c_str(), &taken), nullptr);
  EXPECT_FALSE(taken);
}

TEST_F(FileIoTest, MakeTempFillsTheTemplate) {
  std::string name = dir_ + "/mycdftmp.XXXXXX";
  std::FILE *f = IoMakeTemp(name.data());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(name.find("XXXXXX"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(IoClose(f));
  EXPECT_TRUE(IoRemove(name.c_str()));
}

TEST_F(FileIoTest, SeamFailsTheNthCallAndTheOnesAfterIt) {
  std::string name = dir_ + "/new";
  bool taken = false;
  std::FILE *f = IoCreateExclusive(name.c_str(), &taken);
  ASSERT_NE(f, nullptr);
  IoFailNth(IoOp::kWrite, 2, 2);  // calls 2 and 3 fail
  EXPECT_TRUE(IoWrite(f, "a", 1));
  EXPECT_FALSE(IoWrite(f, "b", 1));
  EXPECT_FALSE(IoWrite(f, "c", 1));
  EXPECT_TRUE(IoWrite(f, "d", 1));
  EXPECT_EQ(IoCallCount(IoOp::kWrite), 4);
  EXPECT_EQ(IoCallCount(IoOp::kRead), 0);
  EXPECT_EQ(IoFileSize(f), 2);
  IoFailNth(IoOp::kSeek, 1);
  EXPECT_FALSE(IoSeek(f, 0));
  EXPECT_TRUE(IoSeek(f, 0));
  char buf[2];
  EXPECT_TRUE(IoRead(f, buf, 2));
  EXPECT_EQ(std::string(buf, 2), "ad");
  EXPECT_FALSE(IoRead(f, buf, 1)) << "a short read is a failure";
  EXPECT_TRUE(IoExtend(f, 100));
  EXPECT_EQ(IoFileSize(f), 100);
  IoClearFailures();
  EXPECT_EQ(IoCallCount(IoOp::kWrite), 0);
  ASSERT_TRUE(IoClose(f));
}

}  // namespace
}  // namespace cdf
