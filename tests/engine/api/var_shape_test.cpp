// Record sizes of the variable convenience functions are formed in checked 64-bit
// arithmetic: a size that leaves 63 bits is refused instead of wrapping to a small
// buffer that a get would then write past.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cdf.h"
#include "engine/api/var_shape.h"

namespace {

using cdf::api::RecordBytes;
using cdf::api::VarShape;

TEST(RecordBytes, CheckedProducts) {
  struct Case {
    long dataType, numElems;
    std::vector<long> dims;
    bool ok;
    std::int64_t bytes;
  };
  const Case cases[] = {
      {CDF_INT4, 1, {3, 4}, true, 48},
      {CDF_REAL8, 1, {}, true, 8},
      {CDF_CHAR, 8, {2}, true, 16},
      {CDF_EPOCH16, 1, {}, true, 16},
      // 8 × 2^31-1 × (2^31-1)^2 leaves 63 bits.
      {CDF_REAL8, 2147483647, {2147483647, 2147483647}, false, 0},
      {CDF_INT4, -1, {}, false, 0},
      {CDF_INT4, 1, {-2}, false, 0},
      {999, 1, {}, false, 0},  // no such data type
  };
  for (const Case &c : cases) {
    VarShape shape;
    shape.numDims = static_cast<long>(c.dims.size());
    for (std::size_t d = 0; d < c.dims.size(); ++d) shape.dimSizes[d] = c.dims[d];
    std::int64_t bytes = -1;
    EXPECT_EQ(RecordBytes(shape, c.dataType, c.numElems, &bytes), c.ok) << c.dataType << " " << c.numElems;
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
  VarShape tooMany;
  tooMany.numDims = CDF_MAX_DIMS + 1;
  std::int64_t bytes = 0;
  EXPECT_FALSE(RecordBytes(tooMany, CDF_INT4, 1, &bytes));
}

}  // namespace
