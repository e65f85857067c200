// The file routines through the host stand-in: create (path suffix, dimensions,
// encodings and decodings, majority, format, CLOBBER), open, inquire, document,
// checksum, close, delete, the switches and status texts.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {
namespace {

namespace fs = std::filesystem;

// Runs the file commands and compares what they report through an open handle with what the
// finished file holds. A test usually gets a handle from create(), passes it to CDF_INQUIRE or
// CDF_DOC, gives it to close(), and only then asks file_facts() about the path. Where a stop is
// expected, CDF_CREATE is called through h() directly, because create() counts a stop as a test
// failure.
class Files : public ModuleTest {
 protected:
  // CDF_CREATE's handle; the command must succeed.
  int32_t create(const std::string &path, std::vector<Keyword> keywords = {}, const Value *dims = nullptr) {
    // A null dims leaves the second argument out altogether, so the command sees one argument and
    // makes a file with no dimensions.
    std::vector<Arg> args{Value::str(path)};
    if (dims) args.emplace_back(*dims);
    CallResult r = h().call("CDF_CREATE", args, keywords);
    EXPECT_FALSE(r.stopped) << (r.stop ? r.stop->text : "");
    // 0 is not a usable handle: commands given it stop with message 0. A test that goes on after a
    // failed create therefore fails again at its next command instead of touching another file.
    return r.stopped ? 0 : static_cast<int32_t>(r.result.as_int());
  }
  void close(int32_t handle) { expect_clean(h().call("CDF_CLOSE", {Value::i32(handle)})); }
  // The library's text of a status, through CDF_ERROR.
  std::string text_of(long status) { return h().call("CDF_ERROR", {Value::i32(static_cast<int32_t>(status))}).result.str_at(); }
  static void write_file(const fs::path &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::string read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(Files, CreateAndCloseIssueAHandle) {
  int32_t handle = create("plain");
  EXPECT_NE(handle, 0);
  EXPECT_TRUE(fs::exists("plain.cdf"));
  close(handle);
  FileFacts f = file_facts("plain");
  EXPECT_EQ(f.open_status, CDF_OK);
  EXPECT_EQ(f.num_dims, 0);
}

// The suffix is recognised in any mix of case and the file gets a lower-case one: m.CdF becomes
// m.cdf. The existence checks tell these names apart only on a case-sensitive file system.
TEST_F(Files, PathSuffixIsCutInAPrivateCopy) {
  // Passing a variable, not a plain value, lets the test read back the caller's string after the
  // command.
  zemhost::Variable &path = h().var("path");
  for (const char *text : {"a.CDF", "x.cdf", "m.CdF"}) {
    SCOPED_TRACE(text);
    path.set(Value::str(text));
    CallResult r = h().call("CDF_CREATE", {path});
    ASSERT_FALSE(r.stopped) << r.stop->text;
    EXPECT_EQ(path.get().str_at(), text);  // the caller's text is untouched
    close(static_cast<int32_t>(r.result.as_int()));
  }
  EXPECT_TRUE(fs::exists("a.cdf"));
  EXPECT_TRUE(fs::exists("x.cdf"));
  EXPECT_TRUE(fs::exists("m.cdf"));
  // A refused create leaves the text as it was too, a variable's or a constant's.
  path.set(Value::str("b.cdf"));
  // Two different decodings conflict, and the command stops before any file is made, hence the
  // check below that b.cdf does not exist.
  CallResult r = h().call("CDF_CREATE", {path}, {Keyword("SUN_DECODING", Value::i32(1)), Keyword("VAX_DECODING", Value::i32(1))});
  expect_stop(r, 18);
  EXPECT_EQ(path.get().str_at(), "b.cdf");
  r = h().call("CDF_CREATE", {Arg::expr(Value::str("c.cdf"), ZEM_V_CONST)},
               {Keyword("SUN_ENCODING", Value::i32(1)), Keyword("VAX_ENCODING", Value::i32(1))});
  expect_stop(r, 19);
  EXPECT_FALSE(fs::exists("b.cdf"));
  EXPECT_FALSE(fs::exists("c.cdf"));
}

// One row of the table below: all its keywords are set to 1 in a single CDF_CREATE. When message
// is not 0 the create must stop with it, and the three expectations before it are not looked at.
struct CodingCase {
  std::vector<const char *> keywords;
  long encoding;  // the file's, as the library reads it afterwards
  const char *encoding_name, *decoding_name;  // CDF_INQUIRE's texts while open
  int message;    // or the stopping message
};

TEST_F(Files, EncodingsAndDecodings) {
  // An encoding given alone also picks the decoding: SUN_ENCODING yields SUN_DECODING. Two
  // encoding keywords pass when they mean the same one, as MIPSEL and DECSTATION do (both 4),
  // while SUN with VAX stops with 19. The names are compared exactly, so spellings such as
  // SGi_DECODING and NeXT_ENCODING must keep their case. The first row holds only where the host
  // encoding is 6.
  const CodingCase cases[] = {
      // No keyword: encoding 8 (the host's, 6 here) and decoding 8.
      {{}, 6, "IBMPC_ENCODING", "HOST_DECODING", 0},
      {{"SUN_ENCODING"}, 2, "SUN_ENCODING", "SUN_DECODING", 0},
      {{"SUN_ENCODING", "IBMPC_DECODING"}, 2, "SUN_ENCODING", "IBMPC_DECODING", 0},
      {{"MIPSEL_ENCODING", "DECSTATION_ENCODING"}, 4, "DECSTATION_ENCODING", "DECSTATION_DECODING", 0},
      {{"MIPSEB_ENCODING"}, 5, "SGI_ENCODING", "SGi_DECODING", 0},
      {{"IA64VMSG_ENCODING", "NETWORK_DECODING"}, 21, "IA64VMSg_ENCODING", "NETWORK_DECODING", 0},
      {{"NEXT_ENCODING", "ALPHAVMSD_DECODING"}, 12, "NeXT_ENCODING", "ALPHAVMSd_DECODING", 0},
      {{"SUN_ENCODING", "VAX_ENCODING"}, 0, "", "", 19},
      {{"SUN_DECODING", "HP_DECODING"}, 0, "", "", 18},
      // Both refused: the decodings are judged first.
      {{"SUN_ENCODING", "VAX_ENCODING", "SUN_DECODING", "HP_DECODING"}, 0, "", "", 18},
  };
  // Each case gets its own name (coding0, coding1, ...), since a create without CLOBBER refuses a
  // file that exists and the refused cases check that theirs does not.
  int n = 0;
  for (const CodingCase &c : cases) {
    std::string path = "coding" + std::to_string(n++);
    SCOPED_TRACE(path);
    std::vector<Keyword> kw;
    for (const char *k : c.keywords) kw.emplace_back(k, Value::i32(1));
    CallResult r = h().call("CDF_CREATE", {Value::str(path)}, kw);
    if (c.message) {
      expect_stop(r, c.message);
      EXPECT_FALSE(fs::exists(path + ".cdf"));
      continue;
    }
    ASSERT_FALSE(r.stopped) << r.stop->text;
    int32_t handle = static_cast<int32_t>(r.result.as_int());
    // The decoding belongs to the open file: read it before the close.
    CallResult inq = h().call("CDF_INQUIRE", {Value::i32(handle)});
    ASSERT_FALSE(inq.stopped);
    EXPECT_EQ(inq.result.tag("ENCODING").str_at(), c.encoding_name);
    EXPECT_EQ(inq.result.tag("DECODING").str_at(), c.decoding_name);
    close(handle);
    EXPECT_EQ(file_facts(path).encoding, c.encoding);
  }
}

// With {2, 3}, the column-major file stores sizes 2, 3 and the row-major one 3, 2. CDF_INQUIRE
// undoes the reversal, so both handles report 2, 3; only file_facts() shows the difference.
TEST_F(Files, MajorityAndDimensionsReachTheFileInItsOrder) {
  const Value dims = Value::array<int32_t>(ZEM_TYP_INT32, {2}, {2, 3});
  // Column majority keeps the ZEM order; the default row majority reverses it.
  int32_t col = create("col", {Keyword("COL_MAJOR", Value::i32(1))}, &dims);
  int32_t row = create("row", {}, &dims);
  for (int32_t handle : {col, row}) {
    CallResult r = h().call("CDF_INQUIRE", {Value::i32(handle)});
    expect_clean(r);
    EXPECT_EQ(r.result.tag("NDIMS").as_int(), 2);
    const Value &dim = r.result.tag("DIM");
    ASSERT_EQ(dim.count(), 2u);
    EXPECT_EQ(dim.as_int(0), 2);
    EXPECT_EQ(dim.as_int(1), 3);
    close(handle);
  }
  FileFacts c = file_facts("col"), w = file_facts("row");
  EXPECT_EQ(c.majority, COL_MAJOR);
  EXPECT_EQ(c.num_dims, 2);
  EXPECT_EQ(c.sizes[0], 2);
  EXPECT_EQ(c.sizes[1], 3);
  EXPECT_EQ(w.majority, ROW_MAJOR);
  EXPECT_EQ(w.sizes[0], 3);
  EXPECT_EQ(w.sizes[1], 2);
  // A scalar is one dimension.
  const Value one = Value::i32(7);
  close(create("scalar", {}, &one));
  EXPECT_EQ(file_facts("scalar").num_dims, 1);
  EXPECT_EQ(file_facts("scalar").sizes[0], 7);
}

// SINGLE_FILE is the default and also wins when both keywords are set, so MULTI_FILE takes effect
// only without it.
TEST_F(Files, FormatKeywords) {
  close(create("single", {Keyword("SINGLE_FILE", Value::i32(1))}));
  close(create("multi", {Keyword("MULTI_FILE", Value::i32(1))}));
  close(create("both", {Keyword("MULTI_FILE", Value::i32(1)), Keyword("SINGLE_FILE", Value::i32(1))}));
  close(create("neither"));
  EXPECT_EQ(file_facts("single").format, SINGLE_FILE);
  EXPECT_EQ(file_facts("multi").format, MULTI_FILE);
  EXPECT_EQ(file_facts("both").format, SINGLE_FILE);
  EXPECT_EQ(file_facts("neither").format, SINGLE_FILE);
}

TEST_F(Files, InquireReportsTheFile) {
  int32_t handle = create("inq");
  CallResult r = h().call("CDF_INQUIRE", {Value::i32(handle)});
  expect_clean(r);
  const Value &s = r.result;
  const std::vector<std::string> tags = {"NDIMS", "DECODING", "ENCODING", "MAJORITY", "MAXREC",
                                         "NVARS", "NZVARS",   "NATTS",    "VERSION",  "DIM"};
  // Compares names and order together: adding, renaming or moving a field of the result fails
  // here.
  EXPECT_EQ(s.tag_names, tags);
  EXPECT_EQ(s.tag("NDIMS").as_int(), 0);
  EXPECT_EQ(s.tag("NDIMS").type, ZEM_TYP_INT32);
  EXPECT_EQ(s.tag("MAJORITY").str_at(), "ROW_MAJOR");
  // Records count from 0, so -1 says that none has been written.
  EXPECT_EQ(s.tag("MAXREC").as_int(), -1);
  EXPECT_EQ(s.tag("NVARS").as_int(), 0);
  EXPECT_EQ(s.tag("NZVARS").as_int(), 0);
  EXPECT_EQ(s.tag("NATTS").as_int(), 0);
  // Version, release and increment joined by dots, the same three numbers CDF_DOC returns
  // separately in the next test.
  EXPECT_EQ(s.tag("VERSION").str_at(), "3.9.2");  // new files are stamped 3.9.2
  // No rDimensions: DIM is [0].
  ASSERT_EQ(s.tag("DIM").count(), 1u);
  EXPECT_EQ(s.tag("DIM").as_int(0), 0);
  close(handle);
  handle = create("inqcol", {Keyword("COL_MAJOR", Value::i32(1))});
  EXPECT_EQ(h().call("CDF_INQUIRE", {Value::i32(handle)}).result.tag("MAJORITY").str_at(), "COL_MAJOR");
  close(handle);
}

TEST_F(Files, DocReportsVersionReleaseCopyrightAndIncrement) {
  int32_t handle = create("doc");
  zemhost::Variable &version = h().var("version"), &release = h().var("release"), &copyright = h().var("copyright"),
                    &increment = h().var("increment");
  // INCREMENT is an output too: its keyword takes a variable that receives the number.
  CallResult r = h().call("CDF_DOC", {Value::i32(handle), version, release, copyright}, {Keyword("INCREMENT", increment)});
  expect_clean(r);
  EXPECT_EQ(version.get().as_int(), 3);
  EXPECT_EQ(version.get().type, ZEM_TYP_INT32);
  EXPECT_EQ(release.get().as_int(), 9);
  EXPECT_EQ(increment.get().as_int(), 2);
  // Outputs that cannot receive a value end the command before any library call.
  r = h().call("CDF_DOC", {Value::i32(handle), version, Value::i32(0), copyright});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
  close(handle);
  // The text is the file's notice as the library gives it.
  CDFid id = nullptr;
  char notice[CDF_COPYRIGHT_LEN + 1] = {};
  // One call does both steps: the open makes the file current, and the get that follows reads from
  // it. FN_END must close the argument list.
  ASSERT_EQ(cdf::test::CallCDFlib(FN_OPEN, IT_CDF, "doc", &id, FN_GET, IT_CDF_COPYRIGHT_TEXT, notice, FN_END), CDF_OK);
  // This id came straight from the library and has no handle record, so it is closed here and not
  // with close().
  cdf::test::CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
  EXPECT_EQ(copyright.get().str_at(), notice);
  // Without this, two empty strings would satisfy the comparison above.
  EXPECT_FALSE(std::string(notice).empty());
}

}  // namespace
}  // namespace cdfzem_test
