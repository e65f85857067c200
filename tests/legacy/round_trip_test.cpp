// Round trip of a file created in backward-compatibility mode (and, for comparison, of
// the same file in the current generation): variables, attributes and entries defined,
// values written by single value, hyper selection, sequence and multi-variable record,
// closed, opened again with validation on, and every fact, entry and value read back.
// The expected values of the hyper selections are numpy models:
//   m = np.zeros((6,3,2)) (the legacy pad; np.full with -1e30 for the current one);
//   m[0,1,1] = 1.5; m[r,i,j] = 100r + 10i + j for r in 1..3;
//   m[4,0,1] = 7; m[4,2,1] = 8; m[5] = np.arange(50,56).reshape(3,2)
// read whole (m.flatten()) and strided (m[1:4:2, 0:3:2, 1] = [101, 121, 301, 321]).
#include <cstring>
#include <string>
#include <vector>

#include "core/strings.h"
#include "tests/legacy/backward_file_fixture.h"

namespace cdf::test {
namespace {

class RoundTrip : public BackwardFile, public ::testing::WithParamInterface<int> {};

CDFstatus Hyper(long fn, long item, long rec, long recCount, long recStep, std::vector<long> at,
                std::vector<long> count, std::vector<long> step, void *buffer) {
  const bool z = item == IT_ZVAR_HYPERDATA;
  return CallCDFlib(FN_SELECT, z ? IT_ZVAR_REC_NUMBER : IT_RVARS_REC_NUMBER, rec,
                    z ? IT_ZVAR_REC_COUNT : IT_RVARS_REC_COUNT, recCount,
                    z ? IT_ZVAR_REC_INTERVAL : IT_RVARS_REC_INTERVAL, recStep,
                    z ? IT_ZVAR_DIM_INDICES : IT_RVARS_DIM_INDICES, at.data(),
                    z ? IT_ZVAR_DIM_COUNTS : IT_RVARS_DIM_COUNTS, count.data(),
                    z ? IT_ZVAR_DIM_INTERVALS : IT_RVARS_DIM_INTERVALS, step.data(), fn, item, buffer, FN_END);
}

TEST_P(RoundTrip, EverythingReadsBackEqual) {
  const int legacy = GetParam();
  CDFsetFileBackward(legacy);
  const std::vector<long> rDims = {2};
  ASSERT_EQ(CDF_OK, Create("trip", rDims));
  long num = -1;
  const long vary1[1] = {-1}, vary2[2] = {-1, -1}, zDims[2] = {3, 2};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "r", long{CDF_INT2}, 1L, -1L, vary1, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z", long{CDF_REAL8}, 1L, 2L, zDims, -1L, vary2, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "c", long{CDF_CHAR}, 4L, 0L, nullptr, -1L, nullptr, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "n", long{CDF_INT4}, 1L, 0L, nullptr, 0L, nullptr, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "TITLE", long{GLOBAL_SCOPE}, &num, FN_END));
  const char title[] = "round trip";
  const double version = 3.25;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, long{CDF_CHAR}, 10L, title,
                               FN_SELECT, IT_GENTRY, 1L, FN_PUT, IT_GENTRY_DATA, long{CDF_REAL8}, 1L, &version,
                               FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "UNITS", long{VARIABLE_SCOPE}, &num, FN_END));
  const char *list[2] = {"a", "bc"};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RENTRY, 0L, FN_PUT, IT_RENTRY_DATA, long{CDF_CHAR}, 1L, "m",
                               FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, long{CDF_CHAR}, 2L, "nT",
                               FN_SELECT, IT_ZENTRY, 1L, FN_PUT, IT_ZENTRY_STRINGS, 2L, list, FN_END));

  // z: one value, a whole hyper selection of records 1-3, a strided one in record 4.
  const double one = 1.5;
  const long at11[2] = {1, 1};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_DIM_INDICES, at11, FN_PUT,
                               IT_ZVAR_VALUE, &one, FN_END));
  std::vector<double> block;
  for (int r = 1; r <= 3; ++r)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) block.push_back(100.0 * r + 10.0 * i + j);
  ASSERT_EQ(CDF_OK, Hyper(FN_PUT, IT_ZVAR_HYPERDATA, 1, 3, 1, {0, 0}, {3, 2}, {1, 1}, block.data()));
  double strided[2] = {7, 8};
  ASSERT_EQ(CDF_OK, Hyper(FN_PUT, IT_ZVAR_HYPERDATA, 4, 1, 1, {0, 1}, {2, 1}, {2, 1}, strided));
  // c: three values in sequence (records 0-2).
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, IT_ZVAR_SEQ_POSITION, 0L, nullptr, FN_END));
  for (const char *v : {"seq0", "seq1", "seq2"}) ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, v, FN_END));
  // Record 5 of z and c in one multi-variable record; n (no record variance) its value.
  unsigned char record[6 * 8 + 4];
  for (int k = 0; k < 6; ++k) {
    const double v = 50 + k;
    std::memcpy(record + 8 * k, &v, 8);
  }
  std::memcpy(record + 48, "abcd", 4);
  const long both[2] = {0, 1};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 5L, FN_PUT, IT_ZVARS_RECORD_DATA, 2L, both, record,
                               FN_END));
  const int answer = 42;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 2L, FN_PUT, IT_ZVAR_VALUE, &answer, FN_END));
  // r: record 0 as an rVariables record, then one value of record 1.
  const short r0[2] = {11, 12}, seven = 7;
  const long first[1] = {0}, at1[1] = {1};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVARS_REC_NUMBER, 0L, FN_PUT, IT_RVARS_RECORD_DATA, 1L, first, r0,
                               FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 0L, IT_RVARS_REC_NUMBER, 1L, IT_RVARS_DIM_INDICES, at1, FN_PUT,
                               IT_RVAR_VALUE, &seven, FN_END));
  ASSERT_EQ(CDF_OK, Close());

  CDFsetValidate(1);
  ASSERT_EQ(CDF_OK, Open("trip"));
  struct Fact {
    long item;
    long value;
  };
  const Fact facts[] = {{IT_CDF_NUM_RVARS, 1}, {IT_CDF_NUM_ZVARS, 3}, {IT_CDF_NUM_ATTRS, 2},
                        {IT_CDF_NUM_GATTRS, 1}, {IT_CDF_VERSION, legacy ? 2 : 3}, {IT_RVARS_MAX_REC, 1},
                        {IT_ZVARS_MAX_REC, 5}};
  for (const Fact &f : facts) {
    long v = -777;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, f.item, &v, FN_END)) << f.item;
    EXPECT_EQ(f.value, v) << f.item;
  }
  // Entries.
  char text[32] = {0};
  double real = 0;
  long count = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "TITLE", IT_GENTRY, 0L, FN_GET, IT_GENTRY_DATA, text,
                               FN_SELECT, IT_GENTRY, 1L, FN_GET, IT_GENTRY_DATA, &real, FN_END));
  EXPECT_EQ(std::string("round trip"), text);
  EXPECT_EQ(3.25, real);
  std::memset(text, 0, sizeof text);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "UNITS", IT_RENTRY, 0L, FN_GET, IT_RENTRY_DATA, text, FN_END));
  EXPECT_EQ(std::string("m"), text);
  std::memset(text, 0, sizeof text);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_GET, IT_ZENTRY_DATA, text, FN_END));
  EXPECT_EQ(std::string("nT"), text);
  std::memset(text, 0, sizeof text);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, 1L, FN_GET, IT_ZENTRY_NUM_STRINGS, &count, IT_ZENTRY_DATA, text,
                               FN_END));
  EXPECT_EQ(2, count);
  EXPECT_EQ(std::string("a") + kMultiStringSeparator + "bc", text);
  // z read whole and strided, against the numpy model.
  const std::vector<double> model = {0.0,   0.0,   0.0,   1.5,   0.0,   0.0,   100.0, 101.0, 110.0,
                                     111.0, 120.0, 121.0, 200.0, 201.0, 210.0, 211.0, 220.0, 221.0,
                                     300.0, 301.0, 310.0, 311.0, 320.0, 321.0, 0.0,   7.0,   0.0,
                                     0.0,   0.0,   8.0,   50.0,  51.0,  52.0,  53.0,  54.0,  55.0};
  // Values never written hold the pad: 0.0 in the older table, -1.0e30 in the current
  // one (the model with np.full((6,3,2), pad) in place of np.zeros).
  const double pad = legacy ? 0.0 : -1.0e30;
  std::vector<double> expected = model;
  for (std::size_t k : {0, 1, 2, 4, 5, 24, 26, 27, 28}) expected[k] = pad;
  std::vector<double> whole(36, -1);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "z", FN_END));
  EXPECT_EQ(CDF_OK, Hyper(FN_GET, IT_ZVAR_HYPERDATA, 0, 6, 1, {0, 0}, {3, 2}, {1, 1}, whole.data()));
  EXPECT_EQ(expected, whole);
  std::vector<double> some(4, -1);
  EXPECT_EQ(CDF_OK, Hyper(FN_GET, IT_ZVAR_HYPERDATA, 1, 2, 2, {0, 1}, {2, 1}, {2, 1}, some.data()));
  EXPECT_EQ((std::vector<double>{101, 121, 301, 321}), some);
  // c: the sequence, two records allocated and padded by the write of record 5 (the pad:
  // a blank, then NULs), record 5.
  char chars[6 * 4 + 1] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "c", FN_END));
  EXPECT_EQ(CDF_OK, Hyper(FN_GET, IT_ZVAR_HYPERDATA, 0, 6, 1, {}, {}, {}, chars));
  EXPECT_EQ(std::string("seq0seq1seq2 \0\0\0 \0\0\0abcd", 24), std::string(chars, 24));
  int n = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "n", IT_ZVAR_REC_NUMBER, 0L, FN_GET, IT_ZVAR_VALUE, &n,
                               FN_END));
  EXPECT_EQ(42, n);
  short r[4] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR_NAME, "r", FN_END));
  EXPECT_EQ(CDF_OK, Hyper(FN_GET, IT_RVAR_HYPERDATA, 0, 2, 1, {0}, {2}, {1}, r));
  // Record 1 was not written whole: its first value is the pad (0 in the older table,
  // -32767 in the current one).
  EXPECT_EQ((std::vector<short>{11, 12, static_cast<short>(legacy ? 0 : -32767), 7}), std::vector<short>(r, r + 4));
  EXPECT_EQ(CDF_OK, Close());
}

INSTANTIATE_TEST_SUITE_P(Generations, RoundTrip, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &p) { return p.param ? "Legacy" : "Current"; });

}  // namespace
}  // namespace cdf::test
