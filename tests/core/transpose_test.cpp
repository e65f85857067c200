// Row/column reordering and the index steppers, against numpy's Fortran-order ravel and
// a plain reference loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/testing.h"
#include "core/transpose.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The reference: walk the row-major source value by value (last index fastest) and put
// each value at its column-major position.
Bytes ReferenceRowToCol(const Bytes &src, const std::vector<long> &sizes, long b) {
  const size_t d = sizes.size();
  long total = 1;
  for (long s : sizes) total *= s;
  Bytes dst(src.size());
  std::vector<long> idx(d, 0);
  for (long v = 0; v < total; ++v) {
    long pos = 0, stride = 1;
    for (size_t k = 0; k < d; ++k) {
      pos += idx[k] * stride;
      stride *= sizes[k];
    }
    std::memcpy(&dst[pos * b], &src[v * b], b);
    for (size_t k = d; k-- > 0;) {
      if (++idx[k] < sizes[k]) break;
      idx[k] = 0;
    }
  }
  return dst;
}

Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 131 + i / 251 + 7);
  return b;
}

long Count(const std::vector<long> &sizes) {
  return std::accumulate(sizes.begin(), sizes.end(), 1L, [](long a, long s) { return a * s; });
}

TEST(Transpose, SpecExamples) {
  const long sizes[] = {2, 3};
  const unsigned char rows[] = {1, 2, 3, 4, 5, 6}, cols[] = {1, 4, 2, 5, 3, 6};
  unsigned char out[6] = {};
  ROWtoCOL(rows, out, 2, sizes, 1);
  EXPECT_EQ(0, std::memcmp(out, cols, 6));
  COLtoROW(cols, out, 2, sizes, 1);
  EXPECT_EQ(0, std::memcmp(out, rows, 6));

  const long sizes4[] = {2, 1, 1, 2};
  const uint64_t v[] = {0x1111111111111111, 0x2222222222222222, 0x3333333333333333, 0x4444444444444444};
  uint64_t w[4] = {};
  ROWtoCOL(v, w, 4, sizes4, 8);
  EXPECT_EQ(w[0], v[0]);
  EXPECT_EQ(w[1], v[2]);
  EXPECT_EQ(w[2], v[1]);
  EXPECT_EQ(w[3], v[3]);
}

TEST(Transpose, NoDimensionOrOneCopies) {
  const unsigned char src[5] = {9, 8, 7, 6, 5};
  unsigned char dst[5] = {};
  ROWtoCOL(src, dst, 0, nullptr, 3);
  EXPECT_EQ(0, std::memcmp(dst, "\x09\x08\x07\x00\x00", 5));
  const long one[] = {5};
  std::memset(dst, 0, 5);
  COLtoROW(src, dst, 1, one, 1);
  EXPECT_EQ(0, std::memcmp(dst, src, 5));
  // One dimension: a block copy, overlap allowed.
  unsigned char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const long three[] = {3};
  ROWtoCOL(buf, buf + 2, 1, three, 2);
  EXPECT_EQ(0, std::memcmp(buf, "\x01\x02\x01\x02\x03\x04\x05\x06", 8));
}

// Expected orders from Debian's python3-numpy: np.arange(n).reshape(shape).ravel(order='F'),
// computed once.
TEST(Transpose, NumpyFortranOrder) {
  struct NumpyCase {
    std::vector<long> shape;
    std::vector<int> fortran;
  };
  const NumpyCase cases[] = {
      {{2, 3, 4}, {0, 12, 4, 16, 8, 20, 1, 13, 5, 17, 9, 21, 2, 14, 6, 18, 10, 22, 3, 15, 7, 19, 11, 23}},
      {{4, 1, 3, 2}, {0, 6, 12, 18, 2, 8, 14, 20, 4, 10, 16, 22, 1, 7, 13, 19, 3, 9, 15, 21, 5, 11, 17, 23}},
      {{2, 2, 2, 2, 2}, {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30,
                         1, 17, 9, 25, 5, 21, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31}},
      {{3, 5}, {0, 5, 10, 1, 6, 11, 2, 7, 12, 3, 8, 13, 4, 9, 14}},
  };
  for (const NumpyCase &c : cases) {
    const size_t n = c.fortran.size();
    std::vector<int32_t> rowMajor(n), colMajor(n), back(n);
    std::iota(rowMajor.begin(), rowMajor.end(), 0);
    ROWtoCOL(rowMajor.data(), colMajor.data(), static_cast<long>(c.shape.size()), c.shape.data(), 4);
    EXPECT_EQ(std::vector<int>(colMajor.begin(), colMajor.end()), c.fortran);
    COLtoROW(colMajor.data(), back.data(), static_cast<long>(c.shape.size()), c.shape.data(), 4);
    EXPECT_EQ(back, rowMajor);
  }
}

// Every dimension count from 0 to 10 and value sizes 1, 2, 3, 4, 8, 16 and 24 against the
// reference loop; COLtoROW undoes ROWtoCOL.
TEST(Transpose, AgainstReferenceAllRanksAndSizes) {
  const std::vector<std::vector<long>> shapes = {
      {},        {7},          {5, 9},          {300, 70},     {1, 40},     {40, 1},
      {3, 4, 5}, {2, 67, 130}, {5, 1, 6},       {2, 3, 4, 5},  {3, 1, 2, 7, 2},
      {2, 3, 2, 3, 2, 2},      {2, 2, 3, 1, 2, 2, 2},          {2, 2, 2, 2, 2, 2, 2, 3},
      {1, 2, 1, 2, 3, 1, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 3},
  };
  for (long b : {1L, 2L, 3L, 4L, 8L, 16L, 24L}) {
    for (const auto &sizes : shapes) {
      const Bytes src = Pattern(Count(sizes) * b);
      Bytes dst(src.size(), 0), back(src.size(), 0);
      const long d = static_cast<long>(sizes.size());
      ROWtoCOL(src.data(), dst.data(), d, sizes.data(), b);
      ASSERT_TRUE(dst == ReferenceRowToCol(src, sizes, b)) << "d=" << d << " b=" << b;
      COLtoROW(dst.data(), back.data(), d, sizes.data(), b);
      ASSERT_TRUE(back == src) << "d=" << d << " b=" << b;
    }
  }
}

// Large records: full vector tiles, written with streaming stores when the destination
// is large and its lines are aligned, and with ordinary stores when they are not.
TEST(Transpose, LargeRecordsAlignedAndNot) {
  constexpr long kRows = 2048, kCols = 1024;
  const long sizes[] = {kRows, kCols};
  for (long b : {4L, 8L}) {
    const size_t bytes = static_cast<size_t>(kRows * kCols * b);
    const Bytes src = Pattern(bytes);
    for (size_t shift : {size_t{0}, size_t{4}}) {
      std::vector<uint64_t> storage(bytes / 8 + 2);  // 8-byte aligned; + shift for 4
      unsigned char *dst = reinterpret_cast<unsigned char *>(storage.data()) + shift;
      ROWtoCOL(src.data(), dst, 2, sizes, b);
      bool same = true;
      for (long r = 0; r < kRows && same; ++r)
        for (long c = 0; c < kCols && same; ++c)
          same = std::memcmp(dst + (c * kRows + r) * b, &src[(r * kCols + c) * b], b) == 0;
      EXPECT_TRUE(same) << "b=" << b << " shift=" << shift;
    }
  }
}

// Every instruction set of the tile kernels this processor runs writes what the plain
// value copies write, on shapes with partial tiles and on buffers at every alignment
// to a cache line that the value size allows (the leading strips before the first
// aligned tile). The large 8-byte record is streamed past the caches.
TEST(Transpose, KernelsMatchPlainCopies) {
  using cdf::TransposeKernels;
  struct Case {
    std::vector<long> sizes;
    long b;
  };
  const Case cases[] = {
      {{37, 53}, 4},  {{16, 16}, 4},  {{64, 48}, 4},     {{129, 67}, 4}, {{3, 50, 64}, 4},
      {{37, 53}, 8},  {{8, 8}, 8},    {{48, 32}, 8},     {{65, 24}, 8},  {{2, 40, 72}, 8},
      {{70, 90}, 2},  {{33, 130}, 1}, {{1024, 2048}, 8},
  };
  constexpr size_t kMaxShift = 60;  // up to a cache line of misalignment
  for (const Case &c : cases) {
    const size_t bytes = static_cast<size_t>(Count(c.sizes) * c.b);
    const long d = static_cast<long>(c.sizes.size());
    const bool large = bytes >= (16u << 20);
    std::vector<uint64_t> srcStore(bytes / 8 + 16), dstStore(bytes / 8 + 16);
    auto *srcBase = reinterpret_cast<unsigned char *>(srcStore.data());
    auto *dstBase = reinterpret_cast<unsigned char *>(dstStore.data());
    const size_t step = large ? 16 : static_cast<size_t>(c.b);
    for (size_t shift = 0; shift <= kMaxShift; shift += step) {
      // Source and destination misaligned by different amounts.
      unsigned char *src = srcBase + (64 - reinterpret_cast<uintptr_t>(srcBase) % 64) % 64 + shift;
      unsigned char *dst = dstBase + (64 - reinterpret_cast<uintptr_t>(dstBase) % 64) % 64 +
                           (kMaxShift - shift) / step * step;
      const Bytes pattern = Pattern(bytes);
      std::memcpy(src, pattern.data(), bytes);
      ASSERT_EQ(cdf::testing::LimitTransposeKernels(TransposeKernels::kPlain), TransposeKernels::kPlain);
      ROWtoCOL(src, dst, d, c.sizes.data(), c.b);
      const Bytes plain(dst, dst + bytes);
      for (TransposeKernels k : {TransposeKernels::kSse2, TransposeKernels::kAvx2,
                                 TransposeKernels::kAvx512}) {
        if (cdf::testing::LimitTransposeKernels(k) != k) continue;  // not run by this processor
        std::memset(dst, 0, bytes);
        ROWtoCOL(src, dst, d, c.sizes.data(), c.b);
        ASSERT_TRUE(std::memcmp(dst, plain.data(), bytes) == 0)
            << "kernels " << static_cast<int>(k) << " b=" << c.b << " shift=" << shift;
        std::memset(src, 0, bytes);
        COLtoROW(dst, src, d, c.sizes.data(), c.b);
        ASSERT_TRUE(std::memcmp(src, pattern.data(), bytes) == 0)
            << "kernels " << static_cast<int>(k) << " b=" << c.b << " shift=" << shift;
      }
      cdf::testing::LimitTransposeKernels(TransposeKernels::kBest);
      if (!large) {
        ASSERT_TRUE(plain == ReferenceRowToCol(pattern, c.sizes, c.b));
      }
    }
  }
}

// Refused calls write nothing: bad dimension counts, sizes, value sizes, totals that
// overflow 64 bits, null pointers, and overlapping buffers with 2 or more dimensions.
TEST(Transpose, RefusalsTouchNothing) {
  struct Bad {
    long d;
    std::vector<long> sizes;
    long b;
  };
  const long big = 3037000500;  // big * big > 2^63
  const Bad cases[] = {
      {-1, {2, 2}, 1},          {11, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 1},
      {1, {0}, 1},              {1, {-3}, 1},  {2, {0, 3}, 1}, {2, {3, 0}, 1},
      {3, {2, -1, 2}, 1},       {5, {1, 2, 2, 2, 0}, 1},       {0, {}, 0},
      {2, {2, 2}, 0},           {2, {2, 2}, -4},
      {2, {big, big}, 1},       {1, {big}, big},               {4, {65537, 65537, 65537, 65537}, 8},
  };
  Bytes src = Pattern(64);
  for (const Bad &c : cases) {
    Bytes dst(64, 0xEE);
    const Bytes before = src;
    ROWtoCOL(src.data(), dst.data(), c.d, c.sizes.data(), c.b);
    COLtoROW(src.data(), dst.data(), c.d, c.sizes.data(), c.b);
    EXPECT_EQ(dst, Bytes(64, 0xEE)) << "d=" << c.d << " b=" << c.b;
    EXPECT_EQ(src, before);
  }
  const long two[] = {2, 3};
  Bytes dst(64, 0xEE);
  ROWtoCOL(nullptr, dst.data(), 2, two, 1);
  ROWtoCOL(src.data(), nullptr, 2, two, 1);
  ROWtoCOL(src.data(), dst.data(), 2, nullptr, 1);
  EXPECT_EQ(dst, Bytes(64, 0xEE));
  // In place, or overlapping by a value, with two dimensions: refused.
  Bytes same = Pattern(6);
  const Bytes original = same;
  ROWtoCOL(same.data(), same.data(), 2, two, 1);
  EXPECT_EQ(same, original);
  Bytes wide = Pattern(12);
  const Bytes wideBefore = wide;
  COLtoROW(wide.data() + 1, wide.data(), 2, two, 1);
  EXPECT_EQ(wide, wideBefore);
}

TEST(Indices, DocumentedSteps) {
  const long sizes[] = {2, 3};
  long idx[2] = {0, 2};
  INCRindicesROW(2, sizes, idx);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(idx[1], 0);
  idx[0] = 1, idx[1] = 2;
  INCRindicesROW(2, sizes, idx);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 0);
  idx[0] = 1, idx[1] = 0;
  INCRindicesCOL(2, sizes, idx);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 1);
}

// A full walk visits every position once, in order, and ends at all zeros.
TEST(Indices, FullWalksInBothOrders) {
  const std::vector<long> sizes = {3, 1, 4, 2};
  const long d = static_cast<long>(sizes.size()), total = Count(sizes);
  std::vector<long> row(d, 0), col(d, 0);
  for (long v = 0; v < total; ++v) {
    long rowPos = 0, colPos = 0, colStride = 1;
    for (long k = 0; k < d; ++k) {
      rowPos = rowPos * sizes[k] + row[k];
      colPos += col[k] * colStride;
      colStride *= sizes[k];
    }
    EXPECT_EQ(rowPos, v);
    EXPECT_EQ(colPos, v);
    INCRindicesROW(static_cast<int32_t>(d), sizes.data(), row.data());
    INCRindicesCOL(d, sizes.data(), col.data());
  }
  EXPECT_EQ(row, std::vector<long>(d, 0));
  EXPECT_EQ(col, std::vector<long>(d, 0));
}

}  // namespace
