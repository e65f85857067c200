// The file routines on refused arguments, existing and damaged files and failed
// library calls: every command either hands out a handle or leaves no handle
// record, open library file or stray name behind.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {
namespace {

namespace fs = std::filesystem;
using cdf::test::CallCDFlib;

class FileFailures : public ModuleTest {
 protected:
  CallResult create(const std::string &path, std::vector<Keyword> keywords = {}, const Value *dims = nullptr) {
    std::vector<Arg> args{Value::str(path)};
    if (dims) args.emplace_back(*dims);
    return h().call("CDF_CREATE", args, keywords);
  }
  static int32_t handle(const CallResult &r) { return static_cast<int32_t>(r.result.as_int()); }
  void close(int32_t handle) { expect_clean(h().call("CDF_CLOSE", {Value::i32(handle)})); }
  // A handle from a successful create, closed again: the next record handed out.
  int32_t next_handle() {
    CallResult r = create("probe");
    EXPECT_FALSE(r.stopped);
    close(handle(r));
    fs::remove("probe.cdf");
    return handle(r);
  }
  static std::string library_text(CDFstatus status) {
    char text[CDF_STATUSTEXT_LEN + 1] = {};
    CDFstatusText(status, text);
    return text;
  }
  static void expect_library_error(const CallResult &r, CDFstatus status) {
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->number, 2) << r.stop->text;
    EXPECT_NE(r.stop->text.find("CDF file error. " + library_text(status)), std::string::npos) << r.stop->text;
  }
  static void write_file(const fs::path &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::string read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A CDF made directly through the library, with n rDimensions of size 2.
  static void library_file(const std::string &path, long n) {
    long sizes[CDF_MAX_DIMS] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    CDFid id = nullptr;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), n, sizes, &id, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
  // Whether the library deletes a file through FN_DELETE IT_CDF yet.
  static CDFstatus library_delete_status() {
    library_file("deletable", 0);
    CDFid id = nullptr;
    CallCDFlib(FN_OPEN, IT_CDF, "deletable", &id, FN_END);
    CDFstatus s = CallCDFlib(FN_SELECT, IT_CDF, id, FN_DELETE, IT_CDF, FN_END);
    CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
    fs::remove("deletable.cdf");
    return s;
  }
};

TEST_F(FileFailures, ArgumentsAreRefusedBeforeARecordIsTaken) {
  int32_t next = next_handle();
  size_t perm = zem_test_perm_blocks();
  const Value nine = Value::array<int32_t>(ZEM_TYP_INT32, {9}, {1, 1, 1, 1, 1, 1, 1, 1, 1});
  struct Case {
    const char *routine;
    std::vector<Arg> args;
    std::vector<Keyword> keywords;
    const char *host_message;  // name of the host's message, or null for the module's
    int module_message;
  };
  const std::vector<Case> cases = {
      {"CDF_CREATE", {Value::i32(5)}, {}, "ZEM_M_REQSTR", 0},
      {"CDF_OPEN", {Value::i32(5)}, {}, "ZEM_M_REQSTR", 0},
      {"CDF_OPEN", {Value::f64(1.5)}, {Keyword("READONLY", Value::i32(1))}, "ZEM_M_REQSTR", 0},
      {"CDF_CREATE", {Value::str("nine"), nine}, {}, "ZEM_M_BADARRDNUM", 0},
      {"CDF_CREATE", {Value::str("enc")}, {Keyword("SUN_ENCODING", Value::i32(1)), Keyword("HP_ENCODING", Value::i32(1))}, nullptr, 19},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.routine);
    CallResult r = h().call(c.routine, c.args, c.keywords);
    ASSERT_TRUE(r.stopped);
    if (c.host_message) {
      EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
      EXPECT_EQ(r.stop->name, c.host_message) << r.stop->text;
    } else {
      expect_stop(r, c.module_message);
    }
    EXPECT_EQ(r.temporaries_freed, 0u);
  }
  EXPECT_EQ(zem_test_perm_blocks(), perm);
  EXPECT_EQ(next_handle(), next);  // the free list is as it was
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(FileFailures, NegativeSizesGiveTheLibraryStatusAndNoFile) {
  int32_t next = next_handle();
  const Value negative = Value::array<int32_t>(ZEM_TYP_INT32, {2}, {3, -1});
  CallResult r = create("negative", {}, &negative);
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->number, 2);
  EXPECT_FALSE(fs::exists("negative.cdf"));
  EXPECT_EQ(next_handle(), next);
}

TEST_F(FileFailures, AnExistingFileWithoutClobber) {
  CallResult r = create("exists");
  ASSERT_FALSE(r.stopped);
  close(handle(r));
  int32_t next = next_handle();
  r = create("exists");
  expect_library_error(r, CDF_EXISTS);
  EXPECT_EQ(next_handle(), next);
}

TEST_F(FileFailures, ClobberOverALibraryFile) {
  const Value dims = Value::i32(3);
  CallResult r = create("again", {Keyword("MULTI_FILE", Value::i32(1))}, &dims);
  ASSERT_FALSE(r.stopped);
  close(handle(r));
  int32_t next = next_handle();
  CDFstatus deleting = library_delete_status();
  r = create("again", {Keyword("CLOBBER", Value::i32(1))});
  if (deleting == CDF_OK) {
    ASSERT_FALSE(r.stopped) << r.stop->text;
    close(handle(r));
    EXPECT_EQ(file_facts("again").num_dims, 0);  // made anew
  } else {
    // The library cannot delete yet: its refusal is reported, the file it opened
    // for the deletion is closed again, and the old file stays.
    expect_library_error(r, deleting);
    EXPECT_EQ(file_facts("again").num_dims, 1);
    EXPECT_EQ(next_handle(), next);
  }
}

TEST_F(FileFailures, ClobberRemovesAnUnreadableFileByItsExactNames) {
  // The CDF's directory is itself named like a CDF file.
  fs::create_directory("dir.cdf");
  write_file("dir.cdf/x.cdf", "not a CDF");
  for (const char *name : {"dir.cdf/x.v0", "dir.cdf/x.v1", "dir.cdf/x.z0", "dir.cdf/x.v3"}) write_file(name, "var");
  for (const char *name : {"dir.cdf/x", "dir.c.v0", "dir.c.z0", "dir.cdf/x.CDF"}) write_file(name, "bystander");
  CallResult r = create("dir.cdf/x", {Keyword("CLOBBER", Value::i32(1))});
  ASSERT_FALSE(r.stopped) << r.stop->text;
  close(handle(r));
  EXPECT_EQ(file_facts("dir.cdf/x").open_status, CDF_OK);  // the new file
  EXPECT_FALSE(fs::exists("dir.cdf/x.v0"));
  EXPECT_FALSE(fs::exists("dir.cdf/x.v1"));
  EXPECT_FALSE(fs::exists("dir.cdf/x.z0"));
  EXPECT_TRUE(fs::exists("dir.cdf/x.v3"));  // after the first missing number
  for (const char *name : {"dir.cdf/x", "dir.c.v0", "dir.c.z0", "dir.cdf/x.CDF"}) {
    EXPECT_EQ(read_file(name), "bystander") << name;
  }
}

TEST_F(FileFailures, ClobberLeavesWhatOnlyTheLibraryWouldExpand) {
  write_file("y.cdf", "not a CDF");
  setenv("ZEMCDF_TEST_DIR", dir_.c_str(), 1);
  int32_t next = next_handle();
  CallResult r = create("$ZEMCDF_TEST_DIR/y", {Keyword("CLOBBER", Value::i32(1))});
  unsetenv("ZEMCDF_TEST_DIR");
  expect_library_error(r, CDF_DELETE_ERROR);
  EXPECT_EQ(read_file("y.cdf"), "not a CDF");
  EXPECT_EQ(next_handle(), next);
}

TEST_F(FileFailures, ClobberOnADirectoryOrASymlink) {
  fs::create_directory("folder.cdf");
  write_file("folder.cdf/keep", "inside");
  CallResult r = create("folder", {Keyword("CLOBBER", Value::i32(1))});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->number, 2);
  EXPECT_EQ(read_file("folder.cdf/keep"), "inside");
  // A link to an unreadable file: the link goes, what it points at stays.
  write_file("target.bin", "not a CDF");
  fs::create_symlink("target.bin", "link.cdf");
  r = create("link", {Keyword("CLOBBER", Value::i32(1))});
  ASSERT_FALSE(r.stopped) << r.stop->text;
  close(handle(r));
  EXPECT_EQ(read_file("target.bin"), "not a CDF");
  EXPECT_FALSE(fs::is_symlink("link.cdf"));
  EXPECT_EQ(file_facts("link").open_status, CDF_OK);
}

TEST_F(FileFailures, ClobberOverAFileThatOpensWithAWarning) {
  // A path over 512 characters opens with the warning CDF_NAME_TRUNC: the file its
  // first 512 characters name (here <path>.cdf) is the one removed, through the
  // library.
  std::string base = dir_.string() + "/";
  while (base.size() + 61 < 480) base += std::string(60, 'd') + "/";
  base += std::string(480 - base.size() - 1, 'e') + "/";
  fs::create_directories(base);
  std::string path = base + std::string(508 - base.size(), 'f');
  ASSERT_EQ(path.size(), 508u);
  library_file(path, 1);
  CDFstatus deleting = library_delete_status();
  CallResult r = create(path + ".cdf" + "tail", {Keyword("CLOBBER", Value::i32(1))});
  ASSERT_GE(r.messages.size(), 1u);
  if (deleting == CDF_OK) {
    ASSERT_FALSE(r.stopped) << r.stop->text;
    close(handle(r));
  } else {
    expect_library_error(r, deleting);
  }
  // Either way nothing stays open: the removal's file was deleted or closed.
  EXPECT_EQ(open_files_under(dir_), 0);
}

TEST_F(FileFailures, OpenRefusesDamagedFilesAndReleasesTheRecord) {
  CallResult r = create("good");
  ASSERT_FALSE(r.stopped);
  close(handle(r));
  const std::string bytes = read_file("good.cdf");
  int32_t next = next_handle();
  expect_clean(h().call("CDF_SET_VALIDATE", {}, {Keyword("NO", Value::i32(1))}));
  struct Damage {
    const char *name;
    std::string bytes;
  };
  std::string magic = bytes;
  magic[0] = '\x12';
  std::string cut = bytes.substr(0, 20);
  std::string gdr = bytes;
  gdr[20] = '\x7f';  // the GDR offset of the header record far past the end
  const Damage damages[] = {{"magic", magic}, {"cut", cut}, {"gdr", gdr}, {"empty", ""}};
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.name);
    write_file(std::string(d.name) + ".cdf", d.bytes);
    CallResult o = h().call("CDF_OPEN", {Value::str(d.name)});
    if (!o.stopped) {
      close(handle(o));
      continue;
    }
    EXPECT_EQ(o.stop->number, 2);
    EXPECT_EQ(open_files_under(dir_), 0);
  }
  expect_clean(h().call("CDF_SET_VALIDATE", {}));
  EXPECT_EQ(next_handle(), next);
}

TEST_F(FileFailures, OpenOfAFileWithMoreDimensionsThanTheModuleHandles) {
  library_file("nine", 9);
  library_file("ten", 10);
  int32_t next = next_handle();
  for (const char *name : {"nine", "ten"}) {
    SCOPED_TRACE(name);
    CallResult r = h().call("CDF_OPEN", {Value::str(name)});
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->name, "ZEM_M_BADARRDNUM");
    EXPECT_EQ(open_files_under(dir_), 0);  // closed again
    EXPECT_EQ(next_handle(), next);        // and the record released
  }
}

TEST_F(FileFailures, AHostileVersionIsPrintedWhole) {
  CallResult r = create("version");
  ASSERT_FALSE(r.stopped);
  close(handle(r));
  std::string bytes = read_file("version.cdf");
  // Header record at 8: size (8), type (4), GDR offset (8), then big-endian 32-bit
  // version (28), release (32), encoding, flags, two reserved words, increment (52).
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(32, 0x7fffffffu);
  put32(52, 0x80000000u);
  write_file("version.cdf", bytes);
  expect_clean(h().call("CDF_SET_VALIDATE", {}, {Keyword("NO", Value::i32(1))}));
  CallResult o = h().call("CDF_OPEN", {Value::str("version")});
  expect_clean(h().call("CDF_SET_VALIDATE", {}));
  if (o.stopped) GTEST_SKIP() << "the library refuses the patched header: " << o.stop->text;
  CallResult inq = h().call("CDF_INQUIRE", {Value::i32(handle(o))});
  expect_clean(inq);
  EXPECT_EQ(inq.result.tag("VERSION").str_at(), "3.2147483647.-2147483648");
  close(handle(o));
}

TEST_F(FileFailures, DeleteRefusedUpFrontKeepsTheHandle) {
  CallResult r = create("kept");
  ASSERT_FALSE(r.stopped);
  int32_t kept = handle(r);
  CDFstatus deleting = library_delete_status();
  CallResult d = h().call("CDF_DELETE", {Value::i32(kept)});
  if (deleting == CDF_OK) {
    expect_clean(d);
    EXPECT_FALSE(fs::exists("kept.cdf"));
    return;
  }
  // Nothing was deleted: the file is still open and its handle still works.
  expect_library_error(d, deleting);
  EXPECT_EQ(d.stop->text.find("UNSUPPORTED_OPERATION") != std::string::npos, deleting == UNSUPPORTED_OPERATION);
  expect_clean(h().call("CDF_INQUIRE", {Value::i32(kept)}));
  close(kept);
  EXPECT_TRUE(fs::exists("kept.cdf"));
}

TEST_F(FileFailures, AFailedCloseThatFreedTheFileReleasesTheHandle) {
  CallResult r = create("doomed");
  ASSERT_FALSE(r.stopped);
  int32_t doomed = handle(r);
  // No byte may be written at the close: it fails and the library frees the file.
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit lim{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  lim = saved;
  lim.rlim_cur = 0;
  setrlimit(RLIMIT_FSIZE, &lim);
  CallResult c = h().call("CDF_CLOSE", {Value::i32(doomed)});
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  ASSERT_TRUE(c.stopped);
  EXPECT_EQ(c.stop->number, 2) << c.stop->text;
  // The handle went with the file: its record is the next one handed out, and
  // once that is closed too the handle is unknown.
  expect_stop(h().call("CDF_INQUIRE", {Value::i32(doomed)}), 0);
  CallResult other = create("other");
  ASSERT_FALSE(other.stopped);
  EXPECT_EQ(handle(other), doomed);
  close(handle(other));
  expect_stop(h().call("CDF_INQUIRE", {Value::i32(doomed)}), 0);
  EXPECT_EQ(open_files_under(dir_), 0);
}

TEST_F(FileFailures, EachFileRoutineTakesOnlyItsOwnKeywords) {
  struct Case {
    const char *routine;
    std::vector<Arg> args;
    const char *foreign;
  };
  zemhost::Variable &out = h().var("out");
  out.set(Value::i32(1));
  const std::vector<Case> cases = {
      {"CDF_CREATE", {Value::str("kw")}, "READONLY"},
      {"CDF_OPEN", {Value::str("kw")}, "CLOBBER"},
      {"CDF_DOC", {Value::i32(0), out, out, out}, "REMOVE"},
      {"CDF_SET_MD5CHECKSUM", {Value::i32(0)}, "YES"},
      {"CDF_SET_VALIDATE", {}, "REMOVE"},
      {"CDF_SET_CDF27_BACKWARD_COMPATIBLE", {}, "INCREMENT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.routine);
    CallResult r = h().call(c.routine, c.args, {Keyword(c.foreign, out)});
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(FileFailures, TheCallersPathTextIsNeverWritten) {
  zemhost::Variable &path = h().var("path");
  const Value nine = Value::array<int32_t>(ZEM_TYP_INT32, {9}, {1, 1, 1, 1, 1, 1, 1, 1, 1});
  path.set(Value::str("nine.cdf"));
  CallResult r = h().call("CDF_CREATE", {path, nine});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(path.get().str_at(), "nine.cdf");
  // A failed removal under CLOBBER.
  fs::create_directory("sub");
  write_file("sub/y.cdf", "not a CDF");
  setenv("ZEMCDF_TEST_DIR", dir_.c_str(), 1);
  path.set(Value::str("$ZEMCDF_TEST_DIR/sub/y.cdf"));
  r = h().call("CDF_CREATE", {path}, {Keyword("CLOBBER", Value::i32(1))});
  unsetenv("ZEMCDF_TEST_DIR");
  expect_library_error(r, CDF_DELETE_ERROR);
  EXPECT_EQ(path.get().str_at(), "$ZEMCDF_TEST_DIR/sub/y.cdf");
  // A failed open.
  path.set(Value::str("missing.CDF"));
  r = h().call("CDF_OPEN", {path});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(path.get().str_at(), "missing.CDF");
}

TEST_F(FileFailures, PathsLongerThanAPathBuffer) {
  // Longer than 512 characters: the library's own status (or its warning and a cut
  // name); no name is formed past a buffer, and under CLOBBER nothing is removed.
  const std::string long_path = std::string(300, 'p') + "/" + std::string(300, 'q');
  for (bool clobber : {false, true}) {
    SCOPED_TRACE(clobber);
    std::vector<Keyword> kw;
    if (clobber) kw.emplace_back("CLOBBER", Value::i32(1));
    CallResult r = create(long_path, kw);
    if (!r.stopped) close(handle(r));
    EXPECT_FALSE(r.messages.empty());
    r = h().call("CDF_OPEN", {Value::str(long_path)});
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->number, 2);
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(FileFailures, DamagedCopiesThroughOpenInquireAndClose) {
  // A library-made file with rDimensions, each byte in turn set to 0xFF and to 0x00,
  // opened with validation off: every command ends cleanly and leaves nothing open.
  const Value dims = Value::array<int32_t>(ZEM_TYP_INT32, {2}, {3, 4});
  CallResult r = create("model", {}, &dims);
  ASSERT_FALSE(r.stopped);
  close(handle(r));
  const std::string bytes = read_file("model.cdf");
  int32_t next = next_handle();
  expect_clean(h().call("CDF_SET_VALIDATE", {}, {Keyword("NO", Value::i32(1))}));
  int opened = 0, refused = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (char value : {'\xff', '\0'}) {
      if (bytes[at] == value) continue;
      std::string damaged = bytes;
      damaged[at] = value;
      write_file("damaged.cdf", damaged);
      CallResult o = h().call("CDF_OPEN", {Value::str("damaged")});
      ASSERT_TRUE(o.misuse.empty()) << at;
      if (o.stopped) {
        ++refused;
        continue;
      }
      ++opened;
      CallResult inq = h().call("CDF_INQUIRE", {Value::i32(handle(o))});
      ASSERT_TRUE(inq.misuse.empty()) << at;
      CallResult c = h().call("CDF_CLOSE", {Value::i32(handle(o))});
      ASSERT_TRUE(c.misuse.empty()) << at;
      // A close that failed and kept the file leaves the handle usable: close again.
      if (c.stopped && c.stop->number == 2) h().call("CDF_CLOSE", {Value::i32(handle(o))});
      ASSERT_EQ(open_files_under(dir_), 0) << at;
    }
  }
  expect_clean(h().call("CDF_SET_VALIDATE", {}));
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(next_handle(), next);
}

}  // namespace
}  // namespace cdfzem_test
