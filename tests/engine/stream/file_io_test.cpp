// The platform calls behind the paged file: exclusive creation of scratch names and
// the failure seam, and the calls a rewrite of a whole file makes.
#include "core/testing.h"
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
    testing::ClearIoFailures();
  }
  void TearDown() override {
    testing::ClearIoFailures();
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
  testing::FailIoNth(testing::IoOp::kWrite, 2, 2);  // calls 2 and 3 fail
  EXPECT_TRUE(IoWrite(f, "a", 1));
  EXPECT_FALSE(IoWrite(f, "b", 1));
  EXPECT_FALSE(IoWrite(f, "c", 1));
  EXPECT_TRUE(IoWrite(f, "d", 1));
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kWrite), 4);
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 0);
  EXPECT_EQ(IoFileSize(f), 2);
  testing::FailIoNth(testing::IoOp::kSeek, 1);
  EXPECT_FALSE(IoSeek(f, 0));
  EXPECT_TRUE(IoSeek(f, 0));
  char buf[2];
  EXPECT_TRUE(IoRead(f, buf, 2));
  EXPECT_EQ(std::string(buf, 2), "ad");
  EXPECT_FALSE(IoRead(f, buf, 1)) << "a short read is a failure";
  EXPECT_TRUE(IoExtend(f, 100));
  EXPECT_EQ(IoFileSize(f), 100);
  testing::ClearIoFailures();
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kWrite), 0);
  ASSERT_TRUE(IoClose(f));
}

// The positioned transfers of the paged file: each counts as a seek and then a read or
// write, as IoSeek + IoRead/IoWrite did, a failed seek moves nothing, a short read
// fails, and the stream's own position stays where the sequential calls left it.
TEST_F(FileIoTest, PositionedTransfersCountAsSeekAndMoveAndKeepThePosition) {
  bool taken = false;
  std::FILE *f = IoCreateExclusive((dir_ + "/new").c_str(), &taken);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(IoWriteAt(f, 4, "wxyz", 4), IoAt::kDone);
  EXPECT_EQ(IoFileSize(f), 8);
  EXPECT_TRUE(IoSeek(f, 0));
  EXPECT_TRUE(IoWrite(f, "ab", 2));
  char buf[8] = {};
  EXPECT_EQ(IoReadAt(f, 0, buf, 8), IoAt::kDone);
  EXPECT_EQ(std::string(buf, 8), std::string("ab\0\0wxyz", 8));
  EXPECT_TRUE(IoWrite(f, "cd", 2)) << "the sequential position is still 2";
  EXPECT_EQ(IoReadAt(f, 0, buf, 4), IoAt::kDone);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(IoReadAt(f, 6, buf, 3), IoAt::kMoveFailed) << "a short read is a failure";
  EXPECT_EQ(IoReadAt(f, -1, buf, 1), IoAt::kSeekFailed);
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kSeek), 6);
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 3);
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kWrite), 3);
  testing::FailIoNth(testing::IoOp::kSeek, 1);
  EXPECT_EQ(IoReadAt(f, 0, buf, 1), IoAt::kSeekFailed);
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 3) << "no read after a failed seek";
  testing::FailIoNth(testing::IoOp::kWrite, 1);
  EXPECT_EQ(IoWriteAt(f, 0, "q", 1), IoAt::kMoveFailed);
  EXPECT_EQ(IoReadAt(f, 0, buf, 1), IoAt::kDone);
  EXPECT_EQ(buf[0], 'a') << "the failed write moved nothing";
  ASSERT_TRUE(IoClose(f));
}

// A positioned read into two buffers: the bytes from the offset fill the first, those
// after them the second; one seek and one read for the seam; a file that ends before
// both are full fails the read.
TEST_F(FileIoTest, APositionedReadInTwoFillsBothPiecesInFileOrder) {
  bool taken = false;
  std::FILE *f = IoCreateExclusive((dir_ + "/two").c_str(), &taken);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(IoWriteAt(f, 0, "0123456789", 10), IoAt::kDone);
  testing::ClearIoFailures();
  char a[4] = {}, b[5] = {};
  EXPECT_EQ(IoReadAtInTwo(f, 1, a, 4, b, 5), IoAt::kDone);
  EXPECT_EQ(std::string(a, 4), "1234");
  EXPECT_EQ(std::string(b, 5), "56789");
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kSeek), 1);
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kRead), 1);
  EXPECT_EQ(IoReadAtInTwo(f, 7, a, 0, b, 3), IoAt::kDone) << "an empty first piece";
  EXPECT_EQ(std::string(b, 3), "789");
  EXPECT_EQ(IoReadAtInTwo(f, 2, a, 4, b, 5), IoAt::kMoveFailed) << "the file ends a byte short";
  EXPECT_EQ(IoReadAtInTwo(f, -1, a, 1, b, 1), IoAt::kSeekFailed);
  testing::FailIoNth(testing::IoOp::kRead, 1);
  EXPECT_EQ(IoReadAtInTwo(f, 0, a, 1, b, 1), IoAt::kMoveFailed);
  ASSERT_TRUE(IoClose(f));
}

// What a rewrite asks of the platform: the target a chain of links leads to, the
// file's facts, the new file given owner, group and mode, and which sticky
// directories let another file take a name. The new calls are counted by the seam.
TEST_F(FileIoTest, RewriteCallsResolveGiveAndAreCounted) {
  std::FILE *made = std::fopen((dir_ + "/target").c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  ASSERT_EQ(symlink("target", (dir_ + "/link").c_str()), 0);
  ASSERT_EQ(symlink("link", (dir_ + "/old").c_str()), 0);  // a link to a link
  std::string resolved, real;
  ASSERT_TRUE(IoResolvePath((dir_ + "/target").c_str(), &real));
  ASSERT_TRUE(IoResolvePath((dir_ + "/old").c_str(), &resolved));
  EXPECT_EQ(real, resolved);
  EXPECT_EQ(resolved.substr(resolved.size() - 7), "/target");
  EXPECT_FALSE(IoResolvePath((dir_ + "/none/x").c_str(), &resolved));

  IoFileFacts facts;
  ASSERT_TRUE(IoFactsOfPath((dir_ + "/old").c_str(), &facts));
  EXPECT_EQ(facts.links, 1u);
  std::string name = dir_ + "/mycdftmp.XXXXXX";
  std::FILE *f = IoMakeReplacement(name.data());
  ASSERT_NE(f, nullptr);
  IoFileFacts wanted = facts;
  wanted.mode = 0640;
  ASSERT_TRUE(IoGiveOwnerAndMode(f, wanted));
  IoFileFacts given;
  ASSERT_TRUE(IoFactsOfStream(f, &given));
  EXPECT_EQ(given.mode, 0640u);
  EXPECT_EQ(given.owner, facts.owner);
  EXPECT_EQ(given.group, facts.group);
  EXPECT_FALSE(given.SameFile(facts));
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kCreate), 1);
  EXPECT_EQ(testing::IoCallCount(testing::IoOp::kOwn), 1);
  testing::FailIoNth(testing::IoOp::kOwn, 1);
  EXPECT_FALSE(IoGiveOwnerAndMode(f, wanted));
  ASSERT_TRUE(IoClose(f));
  EXPECT_TRUE(IoRemove(name.c_str()));
  testing::FailIoNth(testing::IoOp::kCreate, 1);
  EXPECT_EQ(IoMakeReplacement(name.data()), nullptr);

  // Sticky directories: only the superuser and the owners of the file or of the
  // directory may put another file in the file's place.
  const std::uint32_t me = static_cast<std::uint32_t>(geteuid());
  IoFileFacts plainDir, stickyDir, ownFile, otherFile;
  plainDir.mode = 0777;
  stickyDir.mode = 01777;
  stickyDir.owner = me + 1;
  ownFile.owner = me;
  otherFile.owner = me + 2;
  EXPECT_TRUE(IoMayReplaceEntry(plainDir, otherFile));
  EXPECT_TRUE(IoMayReplaceEntry(stickyDir, ownFile));
  EXPECT_EQ(IoMayReplaceEntry(stickyDir, otherFile), me == 0);
}

}  // namespace
}  // namespace cdf
