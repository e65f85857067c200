// Records that reach across several pages of the work file, in an encoding that is
// converted on the way: values whose bytes lie on both sides of a page boundary read
// back whole, in the host's decoding and in the file's, before and after a reopen
// (from cached pages, then from the file).
#include <cstring>
#include <vector>

#include "tests/engine/vars/values_fixture.h"

namespace cdf::test {
namespace {

class PagedValues : public ValuesTest {};

// 40,000 doubles: 320,000 bytes a record, after a 12-byte header, so the records of
// the one block cross page boundaries (128 KiB) inside values.
constexpr long kValues = 40000;
constexpr long kRecords = 3;

double ValueOf(long record, long i) { return static_cast<double>(record) * 1e6 + static_cast<double>(i) * 0.25; }

// The big-endian bytes of a double (as Python's struct.pack('>d', v) gives them).
std::vector<unsigned char> BigEndian(double v) {
  unsigned char host[8];
  std::memcpy(host, &v, 8);
  return {host[7], host[6], host[5], host[4], host[3], host[2], host[1], host[0]};
}

TEST_F(PagedValues, ValuesAcrossPageBoundariesReadBackInEveryDecoding) {
  CreateWith("pages", NETWORK_ENCODING, {{"d", CDF_REAL8, 1, {kValues}}});
  std::vector<double> record(kValues);
  for (long r = 0; r < kRecords; ++r) {
    for (long i = 0; i < kValues; ++i) record[static_cast<std::size_t>(i)] = ValueOf(r, i);
    ASSERT_EQ(CDF_OK, PutRecord(0, r, record.data()));
  }
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "cached pages" : "after a reopen");
    if (pass == 1) Reopen("pages");
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_DECODING, HOST_DECODING, FN_END));
    for (long r = 0; r < kRecords; ++r) {
      std::vector<double> back(kValues, -1.0);
      ASSERT_EQ(CDF_OK, GetRecord(0, r, back.data()));
      for (long i = 0; i < kValues; ++i) ASSERT_EQ(back[static_cast<std::size_t>(i)], ValueOf(r, i)) << r << " " << i;
    }
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_DECODING, NETWORK_DECODING, FN_END));
    std::vector<unsigned char> raw(kValues * 8);
    ASSERT_EQ(CDF_OK, GetRecord(0, 1, raw.data()));
    for (long i = 0; i < kValues; ++i)
      ASSERT_EQ(0, std::memcmp(raw.data() + 8 * i, BigEndian(ValueOf(1, i)).data(), 8)) << i;
  }
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

}  // namespace
}  // namespace cdf::test
