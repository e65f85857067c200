// The process-wide switches (validation, backward-compatible creation), the
// checksum routine and status texts through the host stand-in.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {
namespace {

namespace fs = std::filesystem;

class Switches : public ModuleTest {
 protected:
  // Returns the handle even after a failed expectation, as EXPECT_FALSE does not end the test; the
  // text and place of the stop go into the failure message.
  int32_t create(const std::string &path) {
    CallResult r = h().call("CDF_CREATE", {Value::str(path)});
    EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text + " / " + r.stop->block + " " + r.stop->name : "");
    return static_cast<int32_t>(r.result.as_int());
  }
  void close(int32_t handle) { expect_clean(h().call("CDF_CLOSE", {Value::i32(handle)})); }
  // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string.
  static std::string read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // md5sum's digest of the file without its last 16 bytes.
  static std::string md5sum_of_all_but_digest(const std::string &file) {
    std::string command = "head -c -16 '" + file + "' | md5sum";
    FILE *p = popen(command.c_str(), "r");
    // The zeroed 33rd byte ends the string after the 32 hex digits; the rest of md5sum's output is
    // left unread. A short read gives an empty string, which equals no digest.
    char hex[33] = {};
    if (p) {
      if (std::fread(hex, 1, 32, p) != 32) hex[0] = '\0';
      pclose(p);
    }
    return hex;
  }
  static std::string hex_of(const std::string &bytes) {
    std::string out;
    char two[3];
    // The bytes are taken as unsigned because %02x on a negative char would print the
    // sign-extended value: 0xcd would start with ff instead of giving cd.
    for (unsigned char c : bytes) {
      std::snprintf(two, sizeof two, "%02x", c);
      out += two;
    }
    return out;
  }
};

// The order of the cases matters: each call starts from the state left by the one before, so the
// empty keyword list after NO shows that the plain call turns validation back on. NO given with
// the value 0 counts as not given.
TEST_F(Switches, ValidateIsOffOnlyWithNo) {
  struct Case {
    std::vector<Keyword> keywords;
    const char *expected;
  };
  const Case cases[] = {
      {{Keyword("NO", Value::i32(1))}, "no"},
      {{}, "yes"},
      {{Keyword("NO", Value::i32(1))}, "no"},
      {{Keyword("YES", Value::i32(1))}, "yes"},
      {{Keyword("NO", Value::i32(0))}, "yes"},
  };
  for (const Case &c : cases) {
    expect_clean(h().call("CDF_SET_VALIDATE", {}, c.keywords));
    const char *v = std::getenv("CDF_VALIDATE");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, c.expected);
  }
}

TEST_F(Switches, BackwardCompatibleCreationOnlyWithYes) {
  // The flag belongs to the process, so the destructor clears it on each way out, including a
  // failed ASSERT, before other tests create files.
  struct Reset {
    ~Reset() { CDFsetFileBackwardFlag(0); }
  } reset;
  expect_clean(h().call("CDF_SET_CDF27_BACKWARD_COMPATIBLE", {}, {Keyword("YES", Value::i32(1))}));
  EXPECT_EQ(CDFgetFileBackward(), 1);
  // CDF_CREATE puts the encoding in the same call as the create: the legacy put
  // handler serves it, and the file is of the legacy generation, stamped 2.7.2
  // (CDR words at 8: size, type, GDR offset, version, release; increment at 44).
  CallResult r = h().call("CDF_CREATE", {Value::str("legacy")});
  ASSERT_FALSE(r.stopped);
  close(static_cast<int32_t>(r.result.as_int()));
  const std::string bytes = read_file("legacy.cdf");
  EXPECT_EQ(hex_of(bytes.substr(0, 8)), "cdf260020000ffff");  // the legacy generation's prefix
  // The record starts at 8 and three 4-byte words precede the version, which puts it at 8 + 12 =
  // 20, followed by the release at 24 and the encoding at 28.
  EXPECT_EQ(hex_of(bytes.substr(20, 12)), "000000020000000700000006");  // 2.7, host encoding 6
  EXPECT_EQ(hex_of(bytes.substr(44, 4)), "00000002");
  expect_clean(h().call("CDF_SET_CDF27_BACKWARD_COMPATIBLE", {}));
  EXPECT_EQ(CDFgetFileBackward(), 0);
  close(create("current"));
  EXPECT_EQ(hex_of(read_file("current.cdf").substr(0, 4)), "cdf30001");
  expect_clean(h().call("CDF_SET_CDF27_BACKWARD_COMPATIBLE", {}, {Keyword("YES", Value::i32(1))}));
  expect_clean(h().call("CDF_SET_CDF27_BACKWARD_COMPATIBLE", {}, {Keyword("NO", Value::i32(1))}));
  EXPECT_EQ(CDFgetFileBackward(), 0);
}

TEST_F(Switches, Md5ChecksumIsWrittenAtCloseAndRemovable) {
  int32_t handle = create("summed");
  expect_clean(h().call("CDF_SET_MD5CHECKSUM", {Value::i32(handle)}));
  close(handle);
  EXPECT_EQ(file_facts("summed").checksum, MD5_CHECKSUM);
  const std::string bytes = read_file("summed.cdf");
  // Keeps size() - 16 from wrapping round on a short file, since the size is unsigned.
  ASSERT_GT(bytes.size(), 16u);
  EXPECT_EQ(hex_of(bytes.substr(bytes.size() - 16)), md5sum_of_all_but_digest("summed.cdf"));
  // REMOVE: no checksum.
  handle = create("plain");
  // The checksum is requested first, so that CHECKSUM_NONE after the close is the work of REMOVE.
  expect_clean(h().call("CDF_SET_MD5CHECKSUM", {Value::i32(handle)}));
  expect_clean(h().call("CDF_SET_MD5CHECKSUM", {Value::i32(handle)}, {Keyword("REMOVE", Value::i32(1))}));
  close(handle);
  EXPECT_EQ(file_facts("plain").checksum, CHECKSUM_NONE);
}

TEST_F(Switches, ErrorGivesTheLibraryText) {
  for (long status : {0L, -2013L, -2082L, 1005L, -1001L, -99999L}) {
    char text[CDF_STATUSTEXT_LEN + 1] = {};
    CDFstatusText(status, text);
    CallResult r = h().call("CDF_ERROR", {Value::i32(static_cast<int32_t>(status))});
    expect_clean(r);
    EXPECT_EQ(r.result.type, ZEM_TYP_TEXT);
    EXPECT_EQ(r.result.str_at(), text) << status;
  }
  // The loop compares against the library's own text; these two literals also pin the wording.
  EXPECT_EQ(h().call("CDF_ERROR", {Value::i32(-2013)}).result.str_at(), "CDF_EXISTS: The CDF named already exists.");
  EXPECT_EQ(h().call("CDF_ERROR", {Value::i32(0)}).result.str_at(), "CDF_OK: Function completed successfully.");
}

TEST_F(Switches, OpenReadOnly) {
  close(create("ro"));
  // The file was created as "ro" but is opened by its name on disk, which carries the extension.
  CallResult r = h().call("CDF_OPEN", {Value::str("ro.cdf")}, {Keyword("READONLY", Value::i32(1))});
  expect_clean(r);
  EXPECT_TRUE(r.messages.empty());
  int32_t handle = static_cast<int32_t>(r.result.as_int());
  CallResult inq = h().call("CDF_INQUIRE", {Value::i32(handle)});
  expect_clean(inq);
  EXPECT_EQ(inq.result.tag("VERSION").str_at(), "3.9.2");
  close(handle);
}

}  // namespace
}  // namespace cdfzem_test
