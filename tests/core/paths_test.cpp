// Path expansion, the file tests, the search for a CDF's file, version order.
// Expected expansions of set variables are those of Python's os.path.expandvars, and
// home directories those of Python's pwd.getpwnam, for the same inputs.
#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/paths.h"

namespace {

namespace fs = std::filesystem;

std::string Expand(const std::string &path, bool *fits = nullptr) {
  char out[CDF_PATHNAME_LEN + 1];
  std::memset(out, 'x', sizeof out);
  const bool f = ExpandPathChecked(path.c_str(), out);
  if (fits != nullptr) *fits = f;
  char plain[CDF_PATHNAME_LEN + 1];
  ExpandPath(path.c_str(), plain);
  EXPECT_STREQ(plain, out);
  return out;
}

class ExpandPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CDFT_A", "/data/a", 1);
    setenv("CDFT_B", "sub", 1);
    setenv("HOME", "/home/u", 1);
    unsetenv("HOMEX");
    unsetenv("CDFT_UNSET");
  }
};

TEST_F(ExpandPathTest, Variables) {
  const struct {
    const char *path, *expanded;
  } cases[] = {
      // As Python's os.path.expandvars with CDFT_A=/data/a, CDFT_B=sub, HOME=/home/u.
      {"$CDFT_A/x", "/data/a/x"},
      {"${CDFT_A}/x", "/data/a/x"},
      {"$CDFT_A$CDFT_B", "/data/asub"},
      {"pre/${CDFT_B}.cdf", "pre/sub.cdf"},
      {"$HOME/x", "/home/u/x"},
      {"${HOME}/x", "/home/u/x"},
      {"a$CDFT_B/b$CDFT_B", "asub/bsub"},
      // An unset variable leaves no trace.
      {"$HOMEX/x", "/x"},
      {"$1abc", ""},
      {"${CDFT_UNSET}z", "z"},
      // A '{' without '}' names the rest of the path.
      {"x${CDFT_B", "xsub"},
      // A '$' at the end ends the expansion.
      {"abc$", "abc"},
      {"plain/path.cdf", "plain/path.cdf"},
  };
  for (const auto &c : cases) {
    bool fits = false;
    EXPECT_EQ(Expand(c.path, &fits), c.expanded) << c.path;
    EXPECT_TRUE(fits) << c.path;
  }
}

TEST_F(ExpandPathTest, ValuesAreNotExpandedAgain) {
  setenv("CDFT_C", "$CDFT_A", 1);
  setenv("CDFT_T", "~root", 1);
  EXPECT_EQ(Expand("$CDFT_C/x"), "$CDFT_A/x");
  EXPECT_EQ(Expand("$CDFT_T/x"), "~root/x");
  // A tilde of the path itself leads the text once an unset variable before it is gone.
  EXPECT_EQ(Expand("$CDFT_UNSET~root/x"), "/root/x");
}

TEST_F(ExpandPathTest, HomeDirectories) {
  // As Python's pwd.getpwnam: root's home is /root, daemon's /usr/sbin on Debian.
  EXPECT_EQ(Expand("~root/data"), "/root/data");
  EXPECT_EQ(Expand("~daemon"), "/usr/sbin");
  EXPECT_EQ(Expand("~nosuchuser4711/data"), "?/data");
  EXPECT_EQ(Expand("~nosuchuser4711"), "?");
  // The current user comes from the user database by user id, not from HOME.
  const std::string home = getpwuid(getuid())->pw_dir;
  EXPECT_EQ(Expand("~/data"), home + "/data");
  EXPECT_EQ(Expand("~"), home);
  // A tilde elsewhere stays.
  EXPECT_EQ(Expand("a/~root"), "a/~root");
}

TEST_F(ExpandPathTest, OverlongExpansionsAreCutAndReported) {
  const std::string value(400, 'v');
  setenv("CDFT_LONG", value.c_str(), 1);
  bool fits = true;
  const std::string twice = Expand("$CDFT_LONG/$CDFT_LONG", &fits);
  EXPECT_FALSE(fits);
  EXPECT_EQ(twice.size(), 512u);
  EXPECT_EQ(twice, (value + "/" + value).substr(0, 512));

  // 512 characters exactly still fit.
  const std::string exact = std::string(111, 'e') + "$CDFT_LONG";
  EXPECT_EQ(Expand(exact, &fits).size(), 511u);
  EXPECT_TRUE(fits);
  EXPECT_EQ(Expand("e" + exact, &fits).size(), 512u);
  EXPECT_TRUE(fits);

  // A variable name beyond 80 characters is cut to 80 (and reported).
  const std::string name80(80, 'N');
  setenv(name80.c_str(), "val", 1);
  EXPECT_EQ(Expand("${" + name80 + "}", &fits), "val");
  EXPECT_TRUE(fits);
  EXPECT_EQ(Expand("${" + name80 + "X}", &fits), "val");
  EXPECT_FALSE(fits);
  unsetenv(name80.c_str());

  // A user name beyond 100 characters.
  Expand("~" + std::string(101, 'u') + "/x", &fits);
  EXPECT_FALSE(fits);

  // A home directory that pushes the path past 512.
  Expand("~root/" + std::string(510, 'r'), &fits);
  EXPECT_FALSE(fits);
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("cdf_paths_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string &name) const { return (dir_ / name).string(); }
  void Touch(const std::string &name) const { std::ofstream(Path(name)) << "x"; }
  fs::path dir_;
};

TEST_F(FileTest, IsRegAcceptsOnlyRegularFiles) {
  Touch("f");
  fs::create_directory(Path("d"));
  EXPECT_TRUE(IsReg(Path("f").c_str()));
  EXPECT_FALSE(IsReg(Path("d").c_str()));
  EXPECT_FALSE(IsReg(Path("missing").c_str()));
  setenv("CDFT_DIR", dir_.c_str(), 1);
  EXPECT_TRUE(IsReg("$CDFT_DIR/f"));
}

TEST_F(FileTest, FindCDFTriesInOrder) {
  struct Case {
    const char *present;  // the one file on disk
    const char *asked;
    CDFstatus status;
    int noAppend, upperCase, versionSuffix;
  } cases[] = {
      {"run1.cdf", "run1", CDF_OK, 0, 0, 0},
      {"run1.CDF", "run1", CDF_OK, 0, 1, 0},
      {"run1.cdf;1", "run1", CDF_OK, 0, 0, 1},
      {"run1.CDF;1", "run1", CDF_OK, 0, 1, 1},
      {"run1", "run1", CDF_OK, 1, 0, 0},
      {"run1.cdf", "run1.cdf", CDF_OK, 0, 0, 0},
      {"run1.CDF", "run1.CDF", CDF_OK, 0, 1, 0},
      // Already ending in ".CDF;1": found at the third try.
      {"run1.CDF;1", "run1.CDF;1", CDF_OK, 0, 0, 1},
      {"other.cdf", "run1", NO_SUCH_CDF, -1, -1, -1},
  };
  for (const Case &c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Touch(c.present);
    int flags[3] = {-1, -1, -1};
    EXPECT_EQ(FindCDF(Path(c.asked).c_str(), &flags[0], &flags[1], &flags[2]), c.status)
        << c.present << " " << c.asked;
    EXPECT_EQ(flags[0], c.noAppend) << c.present;
    EXPECT_EQ(flags[1], c.upperCase) << c.present;
    EXPECT_EQ(flags[2], c.versionSuffix) << c.present;
  }
}

TEST_F(FileTest, FindCDFPrefersTheFirstTry) {
  Touch("run1.cdf");
  Touch("run1.CDF");
  Touch("run1");
  int a = -1, b = -1, c = -1;
  ASSERT_EQ(FindCDF(Path("run1").c_str(), &a, &b, &c), CDF_OK);
  EXPECT_EQ(a + b + c, 0);
}

TEST_F(FileTest, FindCDFRefusesNamesThatDoNotExpandWhole) {
  const std::string value(300, 'v');
  setenv("CDFT_LONG", value.c_str(), 1);
  int a = -1, b = -1, c = -1;
  EXPECT_EQ(FindCDF("$CDFT_LONG/$CDFT_LONG", &a, &b, &c), BAD_CDF_NAME);
  EXPECT_EQ(a, -1);
  EXPECT_FALSE(IsReg("$CDFT_LONG/$CDFT_LONG"));
}

// The name whose ".cdf" would be cut off at 512 characters is not tried shortened.
TEST_F(FileTest, FindCDFSkipsCandidatesBeyondTheBound) {
  // Directories of 200 characters keep every name component within the file system's
  // limit while the whole path reaches 510 characters.
  std::string base = Path(std::string(200, 'a'));
  fs::create_directories(base);
  base += "/" + std::string(200, 'b');
  fs::create_directories(base);
  base += "/" + std::string(510 - base.size() - 1, 'q');
  ASSERT_EQ(base.size(), 510u);
  const std::string cut = base + ".c";  // what a ".cdf" cut at 512 would name
  std::FILE *f = std::fopen(cut.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  int a = -1, b = -1, c = -1;
  EXPECT_EQ(FindCDF(base.c_str(), &a, &b, &c), NO_SUCH_CDF);
  std::remove(cut.c_str());
}

TEST_F(FileTest, DeleteFile) {
  Touch("gone");
  EXPECT_TRUE(CDFdeleteFile(Path("gone").c_str()));
  EXPECT_FALSE(fs::exists(Path("gone")));
  EXPECT_FALSE(CDFdeleteFile(Path("gone").c_str()));
}

TEST(AppendToDir, AddsOneSlashWithinTheBuffer) {
  char buf[16] = "dir";
  EXPECT_TRUE(AppendToDir(buf, sizeof buf, "f.cdf"));
  EXPECT_STREQ(buf, "dir/f.cdf");
  char slash[16] = "dir/";
  EXPECT_TRUE(AppendToDir(slash, sizeof slash, "f"));
  EXPECT_STREQ(slash, "dir/f");
  char empty[16] = "";
  EXPECT_TRUE(AppendToDir(empty, sizeof empty, "f"));
  EXPECT_STREQ(empty, "f");
  char tight[8] = "dir";
  EXPECT_TRUE(AppendToDir(tight, sizeof tight, "abc"));  // "dir/abc" and NUL: 8 bytes
  char full[8] = "dir";
  EXPECT_FALSE(AppendToDir(full, sizeof full, "abcd"));
  EXPECT_STREQ(full, "dir");
}

TEST(PriorTo, ComparesTheGivenNumbers) {
  const struct {
    const char *text;
    long v, r, i;
    bool prior;
  } cases[] = {
      {"3.5.0", 3, 4, 1, true},  {"3.5.0", 3, 5, 0, false}, {"3.5.0", 3, 5, 1, false},
      {"3.5.0", 2, 9, 9, true},  {"3.5.1", 3, 5, 0, true},  {"3.5", 3, 4, 9, true},
      {"3.5", 3, 5, 9, false},   {"3", 2, 9, 9, true},      {"3", 3, 0, 0, false},
      {"", 0, 0, 0, false},      {"x.1", 0, 0, 0, false},   {"2.7.2", 3, 0, 0, false},
  };
  for (const auto &c : cases) EXPECT_EQ(PriorTo(c.text, c.v, c.r, c.i), c.prior) << c.text;
}

}  // namespace
