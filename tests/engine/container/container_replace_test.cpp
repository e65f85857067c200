// The rewrite of a whole file changes the file the CDF was opened by and nothing else:
// through a symbolic link, with a second hard link, owned by another user with mode
// 0640, in a directory that takes no new names, and where the new file cannot be
// given the owner and mode, both for the correction of an old (2.4) legacy file at
// its first write and for the rewrite of a whole-file-compressed file at its close.
// The old file is laid out from the legacy format's tables (old_file_fixture.h) and
// its corrected form written out by hand; the compressed file is packed by zlib.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/testing.h"
#include "engine/stream/file_io.h"
#include "tests/engine/ops/container_fixture.h"
#include "tests/legacy/old_file_fixture.h"
#include "tests/support/immutable_flag.h"

namespace cdf::test {
namespace {

using namespace old_file;

// The owner a foreign file is given (a user and group that need not exist).
constexpr std::uint32_t kForeignId = 4321;
// Far more calls than any rewrite makes: a failure planned with it hits every later call.
constexpr long kEveryLaterCall = 1L << 20;
// The value written to record 1 of "EPOCH" by the first write of the old file, and its
// big-endian IEEE 754 high word (5.0 = 0x4014000000000000, Python struct.pack('>d', 5.0)).
constexpr double kNewValue = 5.0;
constexpr std::int64_t kNewValueHigh = 0x40140000;

// Where the file the CDF is opened by lies, and what is odd about it.
enum class Where {
  kSymlink,       // opened through a symbolic link in another directory
  kHardLink,      // a second hard link in another directory
  kForeignOwner,  // owned by 4321:4321 with mode 0640 (as the superuser only)
  kNoNewName,     // in a directory that takes no new names
  kOwnerRefused,  // the new file cannot be given the owner and mode (the seam)
  kPlain,         // one name in a directory that takes new ones
};

// The two rewrites of a whole file.
enum class Rewrite { kCorrection, kCompressed };

struct Case {
  const char *what;
  Where where;
  bool atomic;  // a new file takes the target's name (else the target itself is written)
};
constexpr Case kCases[] = {
    {"through a symbolic link", Where::kSymlink, true},
    {"with a second hard link", Where::kHardLink, false},
    {"owned by another user, mode 0640", Where::kForeignOwner, true},
    {"in a directory that takes no new names", Where::kNoNewName, false},
    {"where the new file cannot be given owner and mode", Where::kOwnerRefused, false},
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.what; }

// Sets or clears the immutable flag of a directory (which stops even the superuser
// from making, removing or renaming names in it); false when the file system refuses.
bool SetImmutable(const std::string &path, bool on) { return SetImmutableFlag(path.c_str(), on); }

// True when a new name can be made in dir by this process now.
bool CanCreateIn(const std::string &dir) {
  const std::string probe = dir + "/probe";
  const int fd = open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

// The names in a directory.
std::set<std::string> Names(const std::string &dir) {
  std::set<std::string> out;
  for (const auto &e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

class RewriteNamedFile : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    CDFsetValidate(0);
    data_ = Path("data");
    links_ = Path("links");
    std::filesystem::create_directory(data_);
    std::filesystem::create_directory(links_);
  }
  void TearDown() override {
    testing::ClearIoFailures();
    Unlock();
    CDFsetValidate(VALIDATE_MODE_ON);
    ContainerTest::TearDown();
  }

  // Makes the data directory take no new names. For an ordinary user its write bit
  // is taken away; the superuser, whom that does not stop, gets the immutable flag
  // too. Only when creation still succeeds there (a file system without the flag)
  // does the test seam make the creation of the new name fail instead; *seam tells.
  void Lock(bool *seam) {
    ASSERT_EQ(0, chmod(data_.c_str(), 0555));
    if (geteuid() == 0) immutable_ = SetImmutable(data_, true);
    *seam = CanCreateIn(data_);
  }
  void Unlock() {
    if (immutable_) SetImmutable(data_, false);
    immutable_ = false;
    chmod(data_.c_str(), 0755);
  }

  // Puts bytes as data/target.cdf, sets the case up and returns the name to open (without ".cdf").
  std::string Prepare(const Case &c, const Bytes_t &bytes) {
    target_ = data_ + "/target.cdf";
    {
      std::ofstream out(target_, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(0, chmod(target_.c_str(), 0644));
    switch (c.where) {
      case Where::kSymlink:
        EXPECT_EQ(0, symlink("../data/target.cdf", (links_ + "/link.cdf").c_str()));
        return links_ + "/link";
      case Where::kHardLink:
        EXPECT_EQ(0, link(target_.c_str(), (links_ + "/other.cdf").c_str()));
        break;
      case Where::kForeignOwner:
        EXPECT_EQ(0, chown(target_.c_str(), kForeignId, kForeignId));
        EXPECT_EQ(0, chmod(target_.c_str(), 0640));
        break;
      case Where::kNoNewName: break;  // locked once the CDF is open (see Arm)
      case Where::kOwnerRefused:
      case Where::kPlain: break;
    }
    return data_ + "/target";
  }

  // Arms the case's refusal once the CDF is open, before its first write.
  void Arm(const Case &c) {
    if (c.where == Where::kNoNewName) {
      bool seam = false;
      Lock(&seam);
      if (seam) testing::FailIoNth(testing::IoOp::kCreate, 1, kEveryLaterCall);
    }
    if (c.where == Where::kOwnerRefused) testing::FailIoNth(testing::IoOp::kOwn, 1, kEveryLaterCall);
  }

  // What must hold after the rewrite besides the content: the link is still the same
  // link, the other hard link is the same file as the target, owner, group and mode
  // are what they were, and nothing else lies in either directory. An atomic rewrite
  // put a new file under the target's name; one in place kept the file.
  void ExpectTheNamedFileOnly(const Case &c, const struct stat &before) {
    struct stat now;
    ASSERT_EQ(0, lstat(target_.c_str(), &now));
    EXPECT_TRUE(S_ISREG(now.st_mode));
    EXPECT_EQ(c.atomic, now.st_ino != before.st_ino);
    EXPECT_EQ(before.st_uid, now.st_uid);
    EXPECT_EQ(before.st_gid, now.st_gid);
    EXPECT_EQ(before.st_mode & 07777, now.st_mode & 07777);
    std::set<std::string> links;
    if (c.where == Where::kSymlink) {
      struct stat l;
      ASSERT_EQ(0, lstat((links_ + "/link.cdf").c_str(), &l));
      EXPECT_TRUE(S_ISLNK(l.st_mode));
      std::error_code ec;
      EXPECT_EQ("../data/target.cdf", std::filesystem::read_symlink(links_ + "/link.cdf", ec).string());
      links.insert("link.cdf");
    }
    if (c.where == Where::kHardLink) {
      struct stat other;
      ASSERT_EQ(0, stat((links_ + "/other.cdf").c_str(), &other));
      EXPECT_EQ(now.st_ino, other.st_ino);
      EXPECT_EQ(2u, now.st_nlink);
      EXPECT_EQ(Bytes(target_), Bytes(links_ + "/other.cdf"));
      links.insert("other.cdf");
    }
    EXPECT_EQ(std::set<std::string>{"target.cdf"}, Names(data_));
    EXPECT_EQ(links, Names(links_));
    EXPECT_TRUE(Names(scratch_).empty());
  }

  // Runs the case's first write (the correction's, or the compressed file's) and its
  // close through the case's name, and checks what the target holds.
  void Run(const Case &c, Rewrite rewrite) {
    Bytes_t old;
    if (rewrite == Rewrite::kCorrection) {
      old = OldFile(4, false);
    } else {
      old = Pack(MakePlain("plain"));
      std::filesystem::remove(File("plain"));
    }
    const std::string name = Prepare(c, old);
    struct stat before;
    ASSERT_EQ(0, stat(target_.c_str(), &before));
    CDFid id = nullptr;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, name.c_str(), &id, FN_END));
    Arm(c);
    if (rewrite == Rewrite::kCorrection) {
      // The first write: record 1 of rVariable "EPOCH" becomes 5.0; the correction runs
      // before it.
      double value = kNewValue;
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 0L, IT_RVARS_REC_NUMBER, 1L, FN_PUT, IT_RVAR_VALUE, &value,
                                   FN_END));
    } else {
      EXPECT_EQ(CDF_OK, PutEntry(3));
    }
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    testing::ClearIoFailures();
    Unlock();
    if (rewrite == Rewrite::kCorrection) {
      std::vector<unsigned char> expected = CorrectedFile(4, false);
      PutBigEndian(expected, kVvr + 16, 4, kNewValueHigh);
      EXPECT_EQ(expected, Bytes(target_));
    } else {
      EXPECT_EQ(0xCCCC0001u, Parse(Bytes(target_)).mark);
      ASSERT_NE(nullptr, Open("data/target"));
      EXPECT_DOUBLE_EQ(24.0, EntryValue(3));  // gEntry 3 holds 3 * 8 + i
      EXPECT_DOUBLE_EQ(16.0, EntryValue(2));
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    }
    ExpectTheNamedFileOnly(c, before);
  }

  std::string data_, links_, target_;
  bool immutable_ = false;
};

// Each case through each rewrite.
class EveryCase : public RewriteNamedFile, public ::testing::WithParamInterface<std::tuple<Case, Rewrite>> {};

TEST_P(EveryCase, ChangesTheNamedFileOnly) {
  const auto &[c, rewrite] = GetParam();
  SCOPED_TRACE(c.what);
  if (c.where == Where::kForeignOwner && geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file away";
  Run(c, rewrite);
}

// The test's name: the case and the rewrite.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Case, Rewrite>> &info) {
  static const char *const kWhere[] = {"Symlink", "HardLink", "ForeignOwner", "NoNewName", "OwnerRefused", "Plain"};
  return std::string(kWhere[static_cast<int>(std::get<0>(info.param).where)]) +
         (std::get<1>(info.param) == Rewrite::kCorrection ? "Correction" : "Compressed");
}

INSTANTIATE_TEST_SUITE_P(Cases, EveryCase,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Rewrite::kCorrection, Rewrite::kCompressed)),
                         CaseName);

// A directory that takes no new names: a 2.4 file is corrected in place and written,
// as a 2.7.2 file beside it is (which needs no correction). Before, the first write of
// the old file answered CDF_CREATE_ERROR and took the CDF down.
TEST_F(RewriteNamedFile, OldFileInALockedDirectoryIsWritten) {
  const Case c{"locked", Where::kNoNewName, false};
  Prepare(c, OldFile(4, false));
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, (data_ + "/target").c_str(), &id, FN_END));
  Arm(c);
  double value = kNewValue;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 0L, IT_RVARS_REC_NUMBER, 1L, FN_PUT, IT_RVAR_VALUE, &value, FN_END));
  double back = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_RVAR_VALUE, &back, FN_END));
  EXPECT_EQ(kNewValue, back);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  testing::ClearIoFailures();
  Unlock();
  std::vector<unsigned char> expected = CorrectedFile(4, false);
  PutBigEndian(expected, kVvr + 16, 4, kNewValueHigh);
  EXPECT_EQ(expected, Bytes(target_));
}

// The atomic correction keeps its guarantee under a file-size limit (a forked child,
// SIGXFSZ ignored, so a write past the limit fails with EFBIG): the original stays
// byte-identical, or is wholly corrected where the limit lets the copy be written.
TEST_F(RewriteNamedFile, SizeLimitLeavesTheOldFileOrTheCorrectedOne) {
  const std::vector<unsigned char> before = OldFile(0, true);
  const std::vector<unsigned char> corrected = CorrectedFile(0, true);
  int refused = 0;
  for (const rlim_t limit : {rlim_t{0}, rlim_t{8}, rlim_t{512}, rlim_t(kEnd - 1), rlim_t(kEnd), rlim_t(kEnd + 4096)}) {
    SCOPED_TRACE(limit);
    const Case c{"plain", Where::kPlain, true};
    const std::string name = Prepare(c, before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit r{limit, limit};
      setrlimit(RLIMIT_FSIZE, &r);
      CDFid id = nullptr;
      if (CallCDFlib(FN_OPEN, IT_CDF, name.c_str(), &id, FN_END) != CDF_OK) _exit(10);
      double value = kNewValue;
      const CDFstatus put =
          CallCDFlib(FN_SELECT, IT_RVAR, 0L, IT_RVARS_REC_NUMBER, 1L, FN_PUT, IT_RVAR_VALUE, &value, FN_END);
      CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
      _exit(put == CDF_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(10, WEXITSTATUS(status));
    const std::vector<unsigned char> after = Bytes(target_);
    if (WEXITSTATUS(status) == 0) {
      std::vector<unsigned char> expected = corrected;
      PutBigEndian(expected, kVvr + 16, 4, kNewValueHigh);
      EXPECT_EQ(expected, after);
    } else {
      ++refused;
      EXPECT_EQ(before, after);
    }
    EXPECT_EQ(std::set<std::string>{"target.cdf"}, Names(data_));
  }
  EXPECT_GT(refused, 0);
}

// A rewrite in place with each write, flush and sync failing in turn (and every later
// one of its kind): the item that needs it answers an error and the CDF is taken
// down, nothing is left beside the file, and the other hard link is still the same
// file. Once the failures run out the change is there. A compressed rewrite in place
// is staged first: a failure while the image is made leaves the file as it was and
// nothing in the scratch directory; one while it is copied in keeps the complete
// image there.
TEST_F(RewriteNamedFile, FailuresInPlaceAreErrorsAndLoseNothing) {
  const Case c{"hard link", Where::kHardLink, false};
  int keptImages = 0;
  for (const Rewrite rewrite : {Rewrite::kCorrection, Rewrite::kCompressed}) {
    for (const testing::IoOp op : {testing::IoOp::kWrite, testing::IoOp::kFlush, testing::IoOp::kSync}) {
      int refused = 0;
      for (long nth = 1;; ++nth) {
        SCOPED_TRACE(::testing::Message() << (rewrite == Rewrite::kCorrection ? "correction " : "compressed ")
                                        << static_cast<int>(op) << " #" << nth);
        ASSERT_LT(nth, 200) << "the failures never ran out";
        const Bytes_t old = rewrite == Rewrite::kCorrection ? OldFile(4, false) : Pack(MakePlain("plain"));
        std::filesystem::remove(File("plain"));
        std::filesystem::remove(links_ + "/other.cdf");
        Prepare(c, old);
        CDFid id = nullptr;
        ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, (data_ + "/target").c_str(), &id, FN_END));
        testing::ClearIoFailures();
        testing::FailIoNth(op, nth, kEveryLaterCall);
        double value = kNewValue;
        CDFstatus status = rewrite == Rewrite::kCorrection
                               ? CallCDFlib(FN_SELECT, IT_RVAR, 0L, IT_RVARS_REC_NUMBER, 1L, FN_PUT, IT_RVAR_VALUE,
                                            &value, FN_END)
                               : PutEntry(3);
        if (status == CDF_OK) status = CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
        const bool hit = testing::IoCallCount(op) >= nth;
        testing::ClearIoFailures();
        if (status == CDF_OK) {
          EXPECT_EQ(Bytes(target_), Bytes(links_ + "/other.cdf"));
          if (rewrite == Rewrite::kCorrection) {
            std::vector<unsigned char> expected = CorrectedFile(4, false);
            PutBigEndian(expected, kVvr + 16, 4, kNewValueHigh);
            EXPECT_EQ(expected, Bytes(target_));
          } else {
            ASSERT_NE(nullptr, Open("data/target"));
            EXPECT_DOUBLE_EQ(24.0, EntryValue(3));
            EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
          }
          if (!hit) break;
        } else {
          EXPECT_TRUE(hit);
          EXPECT_TRUE(status == CDF_WRITE_ERROR || status == CDF_CLOSE_ERROR) << status;
          ++refused;
          CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
          CDFid current = nullptr;
          CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END);
          EXPECT_EQ(nullptr, current);
        }
        struct stat target, other;
        ASSERT_EQ(0, stat(target_.c_str(), &target));
        ASSERT_EQ(0, stat((links_ + "/other.cdf").c_str(), &other));
        EXPECT_EQ(target.st_ino, other.st_ino);
        EXPECT_EQ(std::set<std::string>{"target.cdf"}, Names(data_));
        EXPECT_EQ(std::set<std::string>{"other.cdf"}, Names(links_));
        const std::set<std::string> kept = Names(scratch_);
        if (status != CDF_OK && rewrite == Rewrite::kCompressed && !kept.empty()) {
          // The copy of the staged image into the file failed part way: the staged
          // image is kept in the scratch directory, complete, under the target's name.
          ASSERT_EQ(1u, kept.size());
          EXPECT_EQ(0u, kept.begin()->rfind("target.cdf.", 0)) << *kept.begin();
          std::filesystem::rename(scratch_ + "/" + *kept.begin(), scratch_ + "/kept.cdf");
          CDFid keptId = nullptr;
          ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, (scratch_ + "/kept").c_str(), &keptId, FN_END));
          EXPECT_DOUBLE_EQ(24.0, EntryValue(3));
          EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
          std::filesystem::remove(scratch_ + "/kept.cdf");
          ++keptImages;
        } else {
          EXPECT_TRUE(kept.empty());
          // A compressed rewrite that failed before its copy began left the file as it was.
          if (status != CDF_OK && rewrite == Rewrite::kCompressed) {
            EXPECT_EQ(old, Bytes(target_));
          }
        }
        if (HasFailure()) return;
      }
      EXPECT_GT(refused, 0) << static_cast<int>(op);
    }
  }
  // Writes and flushes failed while the staged image was being copied in.
  EXPECT_GT(keptImages, 0);
}

// A sticky directory (as /tmp) that neither the writing user nor the file's owner
// owns: another user may write the file (mode 0666) and make names there, but may
// not put a new file in this one's place. The correction is made in place; before,
// the rename was refused and the first write failed. Run as a user of its own in a
// forked child, so the superuser only.
TEST_F(RewriteNamedFile, StickyDirectoryOfAnotherOwnerIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as two other users";
  constexpr uid_t kWriter = kForeignId + 1;
  const Case c{"sticky", Where::kPlain, false};
  Prepare(c, OldFile(4, false));
  ASSERT_EQ(0, chmod(dir_.c_str(), 0755));
  ASSERT_EQ(0, chmod(data_.c_str(), 01777));
  ASSERT_EQ(0, chown(target_.c_str(), kForeignId, kForeignId));
  ASSERT_EQ(0, chmod(target_.c_str(), 0666));
  struct stat before;
  ASSERT_EQ(0, stat(target_.c_str(), &before));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setegid(kWriter) != 0 || seteuid(kWriter) != 0) _exit(10);
    CDFid id = nullptr;
    if (CallCDFlib(FN_OPEN, IT_CDF, (data_ + "/target").c_str(), &id, FN_END) != CDF_OK) _exit(11);
    double value = kNewValue;
    const CDFstatus put =
        CallCDFlib(FN_SELECT, IT_RVAR, 0L, IT_RVARS_REC_NUMBER, 1L, FN_PUT, IT_RVAR_VALUE, &value, FN_END);
    const CDFstatus closed = CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
    _exit(put == CDF_OK && closed == CDF_OK ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  std::vector<unsigned char> expected = CorrectedFile(4, false);
  PutBigEndian(expected, kVvr + 16, 4, kNewValueHigh);
  EXPECT_EQ(expected, Bytes(target_));
  ExpectTheNamedFileOnly(c, before);
}

// Whole-file compression switched on and then off for a file with a second hard link:
// both switches are written in the file itself (from the scratch copy), so the other
// name sees the container and then the plain file again, with the entries it had.
TEST_F(RewriteNamedFile, CompressionSwitchedOnAndOffInPlace) {
  const Case c{"hard link", Where::kHardLink, false};
  const Bytes_t plain = MakePlain("plain");
  std::filesystem::remove(File("plain"));
  Prepare(c, plain);
  struct stat before;
  ASSERT_EQ(0, stat(target_.c_str(), &before));
  const long gzip[1] = {6}, none[1] = {0};
  ASSERT_NE(nullptr, Open("data/target"));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, gzip, FN_END));
  EXPECT_EQ(0xCCCC0001u, Parse(Bytes(links_ + "/other.cdf")).mark);  // already in place, before the close
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(0xCCCC0001u, Parse(Bytes(links_ + "/other.cdf")).mark);
  ExpectTheNamedFileOnly(c, before);

  ASSERT_NE(nullptr, Open("data/target"));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 0L, none, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const Bytes_t after = Bytes(links_ + "/other.cdf");
  ASSERT_GE(after.size(), 8u);
  EXPECT_EQ(0x0000FFFF, BE(after, 4, 4));  // the plain file's second magic word
  ExpectTheNamedFileOnly(c, before);
  ASSERT_NE(nullptr, Open("links/other"));
  EXPECT_DOUBLE_EQ(16.0, EntryValue(2));  // gEntry 2 holds 2 * 8 + i
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

}  // namespace
}  // namespace cdf::test
