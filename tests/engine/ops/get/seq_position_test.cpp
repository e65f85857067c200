// The sequential position of a variable is a count of values from record 0. A legacy
// file keeps it in 32 bits: a position beyond 2,147,483,647 values is refused with
// BAD_REC_NUM and the position stays where it was, so the next sequential write lands
// there and never on a wrapped record. The current generation keeps 64 bits and takes
// it. Both generations.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/engine/ops/generation_files.h"

namespace cdf::test {
namespace {

template <class T>
class SeqPosition : public GenerationFileTest<T> {};
TYPED_TEST_SUITE(SeqPosition, FileGenerations);

// The position after a select; *record -1 when the confirm failed.
void Confirmed(long *record, long *index) {
  long at[1] = {-1};
  *record = -1;
  if (CallCDFlib(FN_CONFIRM, IT_ZVAR_SEQ_POSITION, record, at, FN_END) != CDF_OK) *record = -1;
  *index = at[0];
}

TYPED_TEST(SeqPosition, PositionBeyondThirtyTwoBitsOfValues) {
  constexpr bool kLegacy = TypeParam::kBackward != 0;
  struct Case {
    long record, index;
    CDFstatus legacy;  // the current generation takes every one
  };
  // A record of 8 values: record r, index i is value 8r + i.
  const Case cases[] = {
      {1L << 29, 0, BAD_REC_NUM},        // 2^32 values: 0 in 32 bits
      {1L << 28, 0, BAD_REC_NUM},        // 2^31: negative in 32 bits
      {(1L << 28) - 1, 7, CDF_OK},       // 2^31 - 1: the last position a legacy file holds
      {2147483647L, 7, BAD_REC_NUM},     // the highest record number
  };
  ASSERT_NE(nullptr, this->Create("seq"));
  const long sizes[1] = {8}, varys[1] = {VARY};
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z", CDF_INT4, 1L, 1L, sizes, VARY, varys, &num, FN_END));
  // Record 0 holds 1 .. 8, written sequentially from the start.
  const long start[1] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, 0L, start, FN_END));
  for (std::int32_t v = 1; v <= 8; ++v) ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &v, FN_END));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    const long held[1] = {2};
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, 3L, held, FN_END));
    const long indices[1] = {c.index};
    const CDFstatus expected = kLegacy ? c.legacy : CDF_OK;
    EXPECT_EQ(expected, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, c.record, indices, FN_END));
    long record = -1, index = -1;
    Confirmed(&record, &index);
    if (expected == CDF_OK) {
      EXPECT_EQ(c.record, record);
      EXPECT_EQ(c.index, index);
      continue;
    }
    // Refused: nothing moved, and the next sequential value goes to record 3, index 2.
    EXPECT_EQ(3, record);
    EXPECT_EQ(2, index);
    const std::int32_t marker = 99;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &marker, FN_END));
    std::int32_t first = 0, placed = 0;
    const long zero[1] = {0};
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_DIM_INDICES, zero, FN_GET, IT_ZVAR_VALUE,
                                 &first, FN_SELECT, IT_ZVAR_REC_NUMBER, 3L, IT_ZVAR_DIM_INDICES, held, FN_GET,
                                 IT_ZVAR_VALUE, &placed, FN_END));
    EXPECT_EQ(1, first);
    EXPECT_EQ(99, placed);
  }
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  ASSERT_NE(nullptr, this->Open("seq"));  // validation is on
}

}  // namespace
}  // namespace cdf::test
