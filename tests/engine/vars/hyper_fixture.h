// Hyper selections for the tests: setting one through the select items, and a plain
// reference of what a selection covers, written from the data model's offset formulas
// (never from the walk under test): per selected record, the stored record and the
// value offsets inside it, in packed order.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/engine/vars/values_fixture.h"

namespace cdf::test {

// The shape of one variable as the test defines it.
struct Shape {
  std::vector<long> sizes;
  std::vector<long> varys;  // VARY or NOVARY per dimension
  bool recVary = true;
};

// A selection as the select items take it.
struct Selection {
  long first = 0, count = 1, interval = 1;
  std::vector<long> indices, counts, intervals;
};

// Selects zVariable var and its hyper selection.
inline void SelectZ(long var, const Selection &s) {
  std::vector<long> idx = s.indices, cnt = s.counts, itv = s.intervals;
  idx.resize(10), cnt.resize(10, 1), itv.resize(10, 1);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, var, IT_ZVAR_REC_NUMBER, s.first, IT_ZVAR_REC_COUNT, s.count,
                               IT_ZVAR_REC_INTERVAL, s.interval, IT_ZVAR_DIM_INDICES, idx.data(),
                               IT_ZVAR_DIM_COUNTS, cnt.data(), IT_ZVAR_DIM_INTERVALS, itv.data(), FN_END));
}

// The stored position of one packed value: its record and its value offset there.
struct Place {
  std::int64_t record;
  std::int64_t value;
};

// Every packed value of the selection, in packed order. Row majority: the last
// dimension varies fastest; column majority: the first. A stored record holds the
// varying dimensions only; a step of dimension d spans the product of the varying sizes
// of the dimensions faster than d.
inline std::vector<Place> Reference(const Shape &shape, const Selection &s, bool rowMajor) {
  const int n = static_cast<int>(shape.sizes.size());
  std::vector<std::int64_t> stride(n, 0);
  for (int d = 0; d < n; ++d) {
    std::int64_t p = 1;
    for (int e = 0; e < n; ++e) {
      const bool faster = rowMajor ? e > d : e < d;
      if (faster && shape.varys[e] == VARY) p *= shape.sizes[e];
    }
    stride[d] = p;
  }
  std::vector<Place> out;
  for (long i = 0; i < s.count; ++i) {
    const std::int64_t record = shape.recVary ? s.first + std::int64_t{i} * s.interval : 0;
    std::vector<long> k(n, 0);  // step of each dimension
    while (true) {
      std::int64_t value = 0;
      for (int d = 0; d < n; ++d)
        if (shape.varys[d] == VARY) value += (s.indices[d] + k[d] * s.intervals[d]) * stride[d];
      out.push_back({record, value});
      // Next tuple: the fastest dimension moves first.
      int pos = 0;
      for (; pos < n; ++pos) {
        const int d = rowMajor ? n - 1 - pos : pos;
        if (++k[d] < s.counts[d]) break;
        k[d] = 0;
      }
      if (pos == n) break;
    }
  }
  return out;
}

}  // namespace cdf::test
