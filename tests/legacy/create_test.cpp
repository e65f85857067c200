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

#include "engine/vars/open_cdf.h"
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

}  // namespace
}  // namespace cdf::test
