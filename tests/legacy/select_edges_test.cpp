// The edge cases of the legacy lookups and current selections, through CDFlib's open,
// select, confirm and get on legacy files laid out by hand: the zEntry shortcut across
// the two entry chains of zMode 1, variable lookups by number and by name, a file
// without attributes, entry lookups that read-only mode answers without the file, the
// default pad in a big-endian decoding, and the variable file closed when no more files
// can be opened.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ops/dispatch/cdflib.h"
#include "engine/state/open_cdf.h"
#include "tests/legacy/legacy_attr_fixture.h"
#include "tests/legacy/legacy_values_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

OpenCDF *Open(const char *path) {
  CDFid id = nullptr;
  CDFsetValidate(0);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, path, &id, FN_END)) << path;
  return static_cast<OpenCDF *>(id);
}

CDFstatus Close(OpenCDF *cdf) {
  return CallCDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_CLOSE, IT_CDF, FN_END);
}

// Three rVariables "r0".."r2" and two zVariables "a", "b" (INT4 scalars); a variable
// attribute "UNITS" whose g/r chain holds rEntry 2 (102) and then rEntry 0 (100), and
// whose zEntry chain holds zEntry 0 (300).
struct Entries {
  AttrFile f;
  std::int64_t rEntry0 = 0, rEntry2 = 0, zEntry0 = 0;
  Entries() {
    for (const char *name : {"r0", "r1", "r2"}) f.AddRVar(name, CDF_INT4);
    f.file.AddVar({});
    f.file.AddVar({});
    f.AddAttr("UNITS", VARIABLE_SCOPE);
    rEntry0 = f.AddEntry(0, false, 0, CDF_INT4, 1, PackI({100}, false));
    rEntry2 = f.AddEntry(0, false, 2, CDF_INT4, 1, PackI({102}, false));  // heads the chain
    zEntry0 = f.AddEntry(0, true, 0, CDF_INT4, 1, PackI({300}, false));
  }
};

// The file of Entries, open as the current CDF.
class LegacyEntrySelect : public ::testing::Test {
 protected:
  LegacyEntrySelect() : file(e.f.file.bytes()), cdf(Open(file.path())) {}
  Entries e;
  TempFile file;
  OpenCDF *cdf;
};

TEST_F(LegacyEntrySelect, TheZEntryShortcutStaysInTheChainOfTheNumber) {
  // zMode 1: zEntry numbers 0-2 are the rEntries, 3 is zEntry 0. After entry 2, whose
  // AEDR is followed by rEntry 0's, entry 3 is zEntry 0, not the next AEDR of the chain.
  ASSERT_NE(cdf, nullptr);
  std::int32_t value = 0;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, IT_ATTR, 0L, IT_ZENTRY, 2L, FN_GET, IT_ZENTRY_DATA,
                               &value, FN_END));
  EXPECT_EQ(102, value);
  EXPECT_EQ(e.rEntry2, cdf->curZEntryAedr32);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, 3L, FN_GET, IT_ZENTRY_DATA, &value, FN_END));
  EXPECT_EQ(300, value);
  EXPECT_EQ(e.zEntry0, cdf->curZEntryAedr32);
  long number = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_ZENTRY, &number, FN_END));
  EXPECT_EQ(3, number);
  // And stepping from rEntry 2 to entry 0 (a number below, no shortcut) finds rEntry 0.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, 2L, IT_ZENTRY, 0L, FN_GET, IT_ZENTRY_DATA, &value, FN_END));
  EXPECT_EQ(100, value);
  EXPECT_EQ(CDF_OK, Close(cdf));
}

TEST_F(LegacyEntrySelect, VariablesByNumberAndByName) {
  ASSERT_NE(cdf, nullptr);
  // zMode 1 with rVariable r2 current: number 3 is zVariable "a", found from the zVDR
  // head rather than by walking on from the current rVDR.
  char name[CDF_VAR_NAME_LEN256 + 1] = {};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, IT_ZVAR, 2L, FN_GET, IT_ZVAR_NAME, name, FN_END));
  EXPECT_STREQ("r2", name);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 3L, FN_GET, IT_ZVAR_NAME, name, FN_END));
  EXPECT_STREQ("a", name);
  EXPECT_EQ(e.f.file.vdr(0), cdf->curZvarVdr32);
  // Names equal after trailing blanks are removed are the same name.
  long number = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 0L, IT_ZVAR_NAME, "b   ", FN_CONFIRM, IT_ZVAR, &number,
                               FN_END));
  EXPECT_EQ(1, number);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_RVAR_EXISTS, "r1 ", FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "UNITS  ", FN_CONFIRM, IT_ATTR, &number, FN_END));
  EXPECT_EQ(0, number);
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_CONFIRM, IT_ZVAR_EXISTS, " b", FN_END));
  EXPECT_EQ(CDF_OK, Close(cdf));
}

TEST(LegacySelectEdges, AFileWithoutAttributesHasNoneByName) {
  LegacyFile f;
  f.AddVar({});
  TempFile file(f.bytes());
  OpenCDF *cdf = Open(file.path());
  ASSERT_NE(cdf, nullptr);
  EXPECT_EQ(NO_SUCH_ATTR, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "UNITS", FN_END));
  EXPECT_EQ(NO_SUCH_ATTR, CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, "UNITS", FN_END));
  EXPECT_EQ(NO_SUCH_ATTR, CallCDFlib(FN_SELECT, IT_ATTR, 0L, FN_END));
  EXPECT_EQ(CDF_OK, Close(cdf));
}

TEST_F(LegacyEntrySelect, ReadOnlyModeAnswersMissingEntriesWithoutTheFile) {
  // Entry numbers above the attribute's highest (2 in the g/r chain, 0 in the zEntry
  // chain), and entry 1, an empty slot below it.
  ASSERT_NE(cdf, nullptr);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, -1L /* on */, IT_ATTR, 0L, FN_END));
  const std::int64_t before = cdf->workFile->readCalls;
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_CONFIRM, IT_ZENTRY_EXISTS, 7L, FN_END));
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_CONFIRM, IT_ZENTRY_EXISTS, 1L, FN_END));
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_CONFIRM, IT_RENTRY_EXISTS, 3L, FN_END));
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_CONFIRM, IT_RENTRY_EXISTS, 1L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_RENTRY_EXISTS, 2L, FN_END));
  EXPECT_EQ(before, cdf->workFile->readCalls);
  EXPECT_EQ(CDF_OK, Close(cdf));
}

TEST(LegacySelectEdges, TheDefaultPadInEachDecoding) {
  // A REAL4 zVariable without FILLVAL and without a VDR pad: a record never written reads
  // as the older table's pad, which legacy files always take: 0.0, the same four zero
  // bytes in the big-endian, little-endian and VAX F layouts (-1.0e30, the newer pad,
  // would be f149f2ca, caf249f1 and 49f2caf2).
  struct Case {
    long decoding;
    const char *hex;
  } cases[] = {{NETWORK_ENCODING, "00000000"}, {HOST_ENCODING, "00000000"}, {VAX_ENCODING, "00000000"}};
  LegacyFile f;
  f.AddVar({CDF_REAL4});
  TempFile file(f.bytes());
  OpenCDF *cdf = Open(file.path());
  ASSERT_NE(cdf, nullptr);
  for (const Case &c : cases) {
    std::vector<unsigned char> got(4, 0x99);
    EXPECT_EQ(VIRTUAL_RECORD_DATA, CallCDFlib(FN_SELECT, IT_CDF_DECODING, c.decoding, IT_ZVAR, 0L,
                                              IT_ZVAR_REC_NUMBER, 5L, FN_GET, IT_ZVAR_VALUE, got.data(), FN_END));
    EXPECT_EQ(Decode(c.hex), got) << c.decoding;
  }
  EXPECT_EQ(CDF_OK, Close(cdf));
}

TEST(LegacySelectEdges, ADamagedBlockTakesTheCdfDownAndLeavesTheFileAlone) {
  // The index names, for record 0, a record of type 6 (its own VXR): the value read is
  // CORRUPTED_V2_CDF, the CDF is taken down (NO_MORE_ACCESS), closes quietly, and the
  // file keeps every byte.
  LegacyFile f;
  f.AddVar({CDF_INT4, 1, {}, 1, 0, 0, 0});
  f.Index(0, {{0, 0, 0}});
  const std::int64_t vxr = f.WordAt(f.vdr(0) + 20);
  f.Patch(vxr + 20 + 8, vxr);  // the entry's offset: the VXR itself
  TempFile file(f.bytes());
  OpenCDF *cdf = Open(file.path());
  ASSERT_NE(cdf, nullptr);
  std::int32_t value = 99;
  EXPECT_EQ(CORRUPTED_V2_CDF, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 0L, FN_GET, IT_ZVAR_VALUE,
                                         &value, FN_END));
  EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END));
  EXPECT_EQ(CDF_OK, Close(cdf));
  EXPECT_EQ(f.bytes(), file.Bytes());
}

// Caps the number of open files at the lowest free descriptor, so no file can be opened
// until one is closed; the limit is put back at the end.
class NoMoreFiles {
 public:
  NoMoreFiles() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int probe = dup(0);
    close(probe);
    rlimit capped = saved_;
    capped.rlim_cur = static_cast<rlim_t>(probe);
    setrlimit(RLIMIT_NOFILE, &capped);
  }
  ~NoMoreFiles() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(LegacySelectEdges, AtTheOpenFileLimitTheLeastRecentlyUsedVariableFileIsClosed) {
  // A multi-file CDF "m.cdf" (CDR flags 1) with zVariables 0-2, INT4 scalars, record 0 of
  // variable n = 10 n + 1 in "m.z<n>" (struct.pack('<i')).
  char dir[] = "/tmp/cdflruXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string base = std::string(dir) + "/m";
  LegacyFile f;
  f.Patch(8 + 24, 1);
  for (int n = 0; n < 3; ++n) f.AddVar({CDF_INT4, 1, {}, 1, 0, 0, 0});
  {
    std::ofstream(base + ".cdf", std::ios::binary)
        .write(reinterpret_cast<const char *>(f.bytes().data()), static_cast<std::streamsize>(f.bytes().size()));
    for (int n = 0; n < 3; ++n) {
      const std::vector<unsigned char> v = PackI({10 * n + 1}, false);
      std::ofstream(base + ".z" + std::to_string(n), std::ios::binary)
          .write(reinterpret_cast<const char *>(v.data()), 4);
    }
  }
  OpenCDF *cdf = Open(base.c_str());
  ASSERT_NE(cdf, nullptr);
  auto read = [](long n) {
    std::int32_t value = 0;
    const CDFstatus s =
        CallCDFlib(FN_SELECT, IT_ZVAR, n, IT_ZVAR_REC_NUMBER, 0L, FN_GET, IT_ZVAR_VALUE, &value, FN_END);
    EXPECT_EQ(CDF_OK, s) << n;
    return value;
  };
  EXPECT_EQ(1, read(0));
  EXPECT_EQ(11, read(1));
  {
    NoMoreFiles cap;
    EXPECT_EQ(21, read(2));
  }
  EXPECT_EQ(nullptr, cdf->zVarTable[0]->varFile);  // the least recently used
  EXPECT_NE(nullptr, cdf->zVarTable[1]->varFile);
  EXPECT_NE(nullptr, cdf->zVarTable[2]->varFile);
  EXPECT_EQ(1, read(0));  // opened again on its next use
  EXPECT_EQ(CDF_OK, Close(cdf));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cdf::test
