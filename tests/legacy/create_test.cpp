// Creating legacy files in backward-compatibility mode: the bytes of a new file field
// by field, from the legacy CDR and GDR tables (big-endian words; CDR at 8: size 304,
// type 1, GDR offset 312, version 2, release 7, encoding 6, flags 3, two words 0,
// increment 2, two words -1, then the 256-byte notice; GDR at 312: size 60 + 4n,
// type 2, rVDR, zVDR and ADR heads 0, eof 372 + 4n, 0 rVariables, 0 attributes,
// rMaxRec -1, rNumDims n, 0 zVariables, UIR head 0, words 0, -1, -1, the sizes), the
// name rules and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/state/open_cdf.h"
#include "tests/engine/records/record_fixture.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

class LegacyCreate : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/cdflegcreXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
    CDFsetFileBackward(1);
    CDFsetValidate(0);
  }
  void TearDown() override {
    CDFsetFileBackward(0);
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
  }
  std::string Path(const char *name) const { return dir_ + "/" + name; }
  static std::vector<unsigned char> Read(const std::string &path) {
    std::vector<unsigned char> out;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
      std::fclose(f);
    }
    return out;
  }
  std::string dir_;
};

CDFstatus Create(const std::string &name, long numDims, const long *sizes, CDFid *id) {
  return CallCDFlib(FN_CREATE, IT_CDF, name.c_str(), numDims, sizes, id, FN_END);
}

TEST_F(LegacyCreate, NewFilesByteForByte) {
  struct Case {
    const char *name;
    std::vector<long> sizes;
  };
  const Case cases[] = {{"none", {}}, {"three", {2, 3, 4}}};
  char notice[CDF_COPYRIGHT_LEN + 1] = {0};
  CDFcopyRight(notice);
  for (const Case &c : cases) {
    const long n = static_cast<long>(c.sizes.size());
    CDFid id = nullptr;
    ASSERT_EQ(CDF_OK, Create(Path(c.name), n, c.sizes.data(), &id));
    auto *cdf = static_cast<OpenCDF *>(id);
    EXPECT_EQ(0, cdf->wideOffsets);
    EXPECT_EQ(ACCESS_READ_WRITE, cdf->accessMode);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    const std::vector<unsigned char> b = Read(Path(c.name) + ".cdf");
    ASSERT_EQ(static_cast<std::size_t>(372 + 4 * n), b.size());
    const std::uint32_t prefix[2] = {0xCDF26002u, 0x0000FFFFu};
    for (int i = 0; i < 2; ++i) EXPECT_EQ(prefix[i], static_cast<std::uint32_t>(BigEndianAt(b, 4 * i, 4)));
    const std::int64_t cdr[12] = {304, 1, 312, 2, 7, 6, 3, 0, 0, 2, -1, -1};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(cdr[i], BigEndianAt(b, 8 + 4 * i, 4)) << c.name << " CDR word " << i;
    std::vector<unsigned char> text(256, 0);
    std::memcpy(text.data(), notice, std::strlen(notice));
    EXPECT_EQ(text, std::vector<unsigned char>(b.begin() + 56, b.begin() + 312));
    const std::int64_t gdr[15] = {60 + 4 * n, 2, 0, 0, 0, 372 + 4 * n, 0, 0, -1, n, 0, 0, 0, -1,
                                  -1};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(gdr[i], BigEndianAt(b, 312 + 4 * i, 4)) << c.name << " GDR word " << i;
    for (long d = 0; d < n; ++d) EXPECT_EQ(c.sizes[d], BigEndianAt(b, 372 + 4 * d, 4));
    // The file opens again as a legacy file with those dimensions.
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path(c.name).c_str(), &id, FN_END));
    cdf = static_cast<OpenCDF *>(id);
    EXPECT_EQ(0, cdf->wideOffsets);
    EXPECT_EQ(n, cdf->rVarsNumDims);
    EXPECT_EQ(0, cdf->shortenPending);
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    EXPECT_EQ(b, Read(Path(c.name) + ".cdf"));
  }
}

// Trailing blanks go before the extension, so the name keeps no ".CDF" in it.
TEST_F(LegacyCreate, BlanksThenExtension) {
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, Create(Path("data.CDF  "), 0, nullptr, &id));
  char name[CDF_PATHNAME_LEN + 1] = {0};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_NAME, name, FN_END));
  EXPECT_EQ(Path("data"), name);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(0, access(Path("data.cdf").c_str(), F_OK));
}

TEST_F(LegacyCreate, Refusals) {
  CDFid id = nullptr;
  const long eleven[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const long zero[1] = {0};
  EXPECT_EQ(BAD_NUM_DIMS, Create(Path("a"), 11, eleven, &id));
  EXPECT_EQ(BAD_NUM_DIMS, Create(Path("a"), -1, eleven, &id));
  EXPECT_EQ(BAD_DIM_SIZE, Create(Path("a"), 1, zero, &id));
  EXPECT_EQ(BAD_CDF_NAME, Create(Path("a/"), 0, nullptr, &id));
  EXPECT_EQ(nullptr, id);
  ASSERT_EQ(CDF_OK, Create(Path("kept"), 0, nullptr, &id));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const std::vector<unsigned char> before = Read(Path("kept.cdf"));
  EXPECT_EQ(CDF_EXISTS, Create(Path("kept"), 0, nullptr, &id));
  EXPECT_EQ(before, Read(Path("kept.cdf")));
}

// Attributes: 116-byte ADRs appended at the chain's tail (ADR words: size 116, type 4,
// next ADR, AgrEDR head 0, scope, number, 0 g/rEntries, highest -1, 0, AzEDR head 0,
// 0 zEntries, highest -1, -1, then the 64-byte name), numbered in creation order.
TEST_F(LegacyCreate, Attributes) {
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, Create(Path("attrs"), 0, nullptr, &id));
  long number = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "TITLE", 1L, &number, FN_END));
  EXPECT_EQ(0, number);
  // The scope counts by its low 32 bits: 2^32 + 2 is VARIABLE_SCOPE.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "UNITS", (1L << 32) + 2, &number, FN_END));
  EXPECT_EQ(1, number);
  const std::string longName(65, 'x');
  EXPECT_EQ(ATTR_NAME_TRUNC, CallCDFlib(FN_CREATE, IT_ATTR, longName.c_str(), 1L, &number, FN_END));
  EXPECT_EQ(2, number);
  EXPECT_EQ(ATTR_EXISTS, CallCDFlib(FN_CREATE, IT_ATTR, longName.substr(0, 64).c_str(), 1L, &number, FN_END));
  EXPECT_EQ(BAD_SCOPE, CallCDFlib(FN_CREATE, IT_ATTR, "other", 5L, &number, FN_END));
  EXPECT_EQ(BAD_ATTR_NAME, CallCDFlib(FN_CREATE, IT_ATTR, "", 1L, &number, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));

  const std::vector<unsigned char> b = Read(Path("attrs") + ".cdf");
  ASSERT_EQ(static_cast<std::size_t>(372 + 3 * 116), b.size());
  EXPECT_EQ(372 + 3 * 116, BigEndianAt(b, 312 + 20, 4));  // eof
  EXPECT_EQ(372, BigEndianAt(b, 312 + 16, 4));            // ADR head
  EXPECT_EQ(3, BigEndianAt(b, 312 + 28, 4));              // attributes
  const char *names[3] = {"TITLE", "UNITS", nullptr};
  for (int a = 0; a < 3; ++a) {
    const std::int64_t at = 372 + 116 * a;
    const std::int64_t next = a < 2 ? at + 116 : 0;
    const std::int64_t adr[13] = {116, 4, next, 0, a == 1 ? 2 : 1, a, 0, -1, 0, 0, 0, -1, -1};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(adr[i], BigEndianAt(b, at + 4 * i, 4)) << "ADR " << a << " word " << i;
    std::vector<unsigned char> name(64, 0);
    const std::string text = names[a] != nullptr ? names[a] : longName.substr(0, 64);
    std::memcpy(name.data(), text.data(), text.size());
    EXPECT_EQ(name, std::vector<unsigned char>(b.begin() + at + 52, b.begin() + at + 116)) << "ADR " << a;
  }
  // Found again after a reopen.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path("attrs").c_str(), &id, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "UNITS", FN_CONFIRM, IT_ATTR, &number, FN_END));
  EXPECT_EQ(1, number);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

}  // namespace
}  // namespace cdf::test
