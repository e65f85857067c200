// A legacy file created while "CDF_CHECKSUM" asks for MD5: create puts the checksum
// method in the same step (CDR flags 15: row major, single file, checksum, MD5), and
// close adds the digest after the last record. The digest is checked against md5sum of
// every byte before it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ops/dispatch/cdflib.h"
#include "tests/legacy/backward_file_fixture.h"

namespace cdf::test {
namespace {

class LegacyCreateChecksum : public BackwardFile {
 protected:
  void SetUp() override {
    BackwardFile::SetUp();
    setenv("CDF_CHECKSUM", "md5", 1);
  }
  void TearDown() override {
    unsetenv("CDF_CHECKSUM");
    BackwardFile::TearDown();
  }
};

// md5sum of the first n bytes of a file, as 32 hex digits.
std::string Md5Prefix(const std::string &path, std::size_t n) {
  const std::string command = "head -c " + std::to_string(n) + " '" + path + "' | md5sum";
  std::string out;
  if (std::FILE *p = popen(command.c_str(), "r")) {
    char line[128] = {0};
    if (std::fgets(line, sizeof line, p) != nullptr) out.assign(line, 32);
    pclose(p);
  }
  return out;
}

std::string Hex(const std::vector<unsigned char> &b, std::size_t from, std::size_t n) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = from; i < from + n; ++i) {
    out += digits[b[i] >> 4];
    out += digits[b[i] & 15];
  }
  return out;
}

TEST_F(LegacyCreateChecksum, FlagsAtCreateDigestAtClose) {
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, Create("sum", {}, &id));
  EXPECT_EQ(id, Cur.cdf);  // still current after the put of the checksum
  long method = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_CHECKSUM, &method, FN_END));
  EXPECT_EQ(MD5_CHECKSUM, method);
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "v", long{CDF_REAL8}, 1L, 0L, nullptr, -1L, nullptr, &num, FN_END));
  const double value = 2.5;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_VALUE, &value, FN_END));
  ASSERT_EQ(CDF_OK, Close());
  const std::vector<unsigned char> b = Bytes("sum");
  ASSERT_GT(b.size(), 16u);
  const std::int64_t eof = BigEndianAt(b, 312 + 20, 4);
  ASSERT_EQ(static_cast<std::size_t>(eof) + 16, b.size());
  EXPECT_EQ(15, BigEndianAt(b, 8 + 24, 4));
  EXPECT_EQ(Md5Prefix(Path("sum") + ".cdf", static_cast<std::size_t>(eof)), Hex(b, static_cast<std::size_t>(eof), 16));
  // Opened again, the digest verifies on request.
  ASSERT_EQ(CDF_OK, Open("sum"));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_CHECKSUM, FN_END));
}

}  // namespace
}  // namespace cdf::test
