// CDF_EPOCH_COMPARE, CDF_EPOCH_DIFF and the exported ZEM_cdf_epoch_add: element-wise
// comparison, range test and difference of time values, large arrays split among
// worker threads.
#include <cmath>

#include "keywords.h"
#include "routines.h"
#include "time_support.h"
#include "work_split.h"

namespace zemcdf {

namespace {

// The time type of an operand by its host type (0 for any other type).
int kind_of_operand(int type) {
  switch (type) {
    case ZEM_TYP_FLOAT64: return KIND_EPOCH;
    case ZEM_TYP_CPLX_FLOAT64: return KIND_EPOCH16;
    case ZEM_TYP_INT64: return KIND_TT2000;
    default: return 0;
  }
}

// An operand: its elements in place (arrays) or a copy of its value (scalars).
struct Operand {
  ElementView view;
  int kind = 0;
  int64_t n = 0;
  unsigned char scalar[16] = {};
  const void *data = nullptr;
  const double *d() const { return static_cast<const double *>(data); }
  const long long *i() const { return static_cast<const long long *>(data); }
};

void load_operand(ZemVariable *v, Operand &op) {
  ZEM_VarEnsureSimple(v);
  op.view = view_of(v);
  op.kind = kind_of_operand(v->type);
  op.n = op.view.count;
  if (op.view.is_array) {
    op.data = op.view.data;
  } else {
    std::memcpy(op.scalar, op.view.data, op.kind == KIND_EPOCH16 ? 16 : 8);
    op.data = op.scalar;
  }
}

[[noreturn]] void stop_illegal(int kind) {
  stop(kind == KIND_TT2000 ? M_ILLEGAL_TT2000_VALUE : M_ILLEGAL_EPOCH_VALUE);
}

// ---- Three-way order of two values, NaN counting as equal ----
// Written without branches: the orders of unsorted data are not predictable.
inline int order(double a, double b) { return static_cast<int>(a > b) - static_cast<int>(a < b); }
inline int order(long long a, long long b) { return static_cast<int>(a > b) - static_cast<int>(a < b); }
inline int order_pair(const double *a, const double *b) {
  const int s = order(a[0], b[0]);
  return a[0] == b[0] ? order(a[1], b[1]) : s;
}

// The comparison of one operand pairing (e1 kind, partner layout).
enum Pairing {
  P_DOUBLE,     // EPOCH with EPOCH: doubles
  P_PAIR,       // EPOCH16 with EPOCH16 pairs
  P_EPOCH_E16,  // EPOCH with EPOCH16: the pair as milliseconds and the picoseconds beyond
  P_E16_EPOCH,  // EPOCH16 with EPOCH: the milliseconds as a pair
  P_INTEGER,    // TT2000 with TT2000
};

struct CompareJob {
  Pairing pairing;
  int32_t *result;
  const void *e1;
  const void *lo;  // partners
  const void *hi;  // upper bounds, or null for a three-way comparison
  int64_t n2;
};

// The order of e1[i] against partner j of `values`.
template <Pairing P>
inline int order_at(const CompareJob &job, int64_t i, const void *values, int64_t j) {
  if constexpr (P == P_DOUBLE) {
    return order(static_cast<const double *>(job.e1)[i], static_cast<const double *>(values)[j]);
  } else if constexpr (P == P_PAIR) {
    return order_pair(static_cast<const double *>(job.e1) + 2 * i, static_cast<const double *>(values) + 2 * j);
  } else if constexpr (P == P_EPOCH_E16) {
    const double v = static_cast<const double *>(job.e1)[i];
    const double s = static_cast<const double *>(values)[2 * j], ps = static_cast<const double *>(values)[2 * j + 1];
    const double whole = std::floor(ps / 1e9);
    const double ms = s * 1000.0 + whole;
    // On the same millisecond a partner with picoseconds beyond it is later.
    const int later = -static_cast<int>(ps - whole * 1e9 > 0.0);
    return v == ms ? later : order(v, ms);
  } else if constexpr (P == P_E16_EPOCH) {
    const double ms = static_cast<const double *>(values)[j];
    const double s = std::floor(ms / 1000.0);
    const double pair[2] = {s, (ms - s * 1000.0) * 1e9};
    return order_pair(static_cast<const double *>(job.e1) + 2 * i, pair);
  } else {
    return order(static_cast<const long long *>(job.e1)[i], static_cast<const long long *>(values)[j]);
  }
}

template <Pairing P>
void compare_range(const CompareJob &job, int64_t begin, int64_t end) {
  for (int64_t i = begin; i < end; ++i) {
    const int64_t j = job.n2 == 1 ? 0 : i;
    if (j >= job.n2) {
      job.result[i] = job.hi ? 0 : 1;
    } else if (!job.hi) {
      job.result[i] = order_at<P>(job, i, job.lo, j);
    } else {
      const int below = order_at<P>(job, i, job.lo, j) < 0, above = order_at<P>(job, i, job.hi, j) > 0;
      job.result[i] = 1 - (below | above);
    }
  }
}

void compare_chunk(void *context, int64_t begin, int64_t end) {
  const CompareJob &job = *static_cast<const CompareJob *>(context);
  switch (job.pairing) {
    case P_DOUBLE: return compare_range<P_DOUBLE>(job, begin, end);
    case P_PAIR: return compare_range<P_PAIR>(job, begin, end);
    case P_EPOCH_E16: return compare_range<P_EPOCH_E16>(job, begin, end);
    case P_E16_EPOCH: return compare_range<P_E16_EPOCH>(job, begin, end);
    default: return compare_range<P_INTEGER>(job, begin, end);
  }
}

// ---- Conversions of the partners into e1's type, made once on the calling thread ----

// TT2000 values of EPOCH or EPOCH16 values (picoseconds dropped).
std::unique_ptr<long long[]> to_tt2000(const Operand &op) {
  auto out = work_buffer<long long>(op.n);
  for (int64_t j = 0; j < op.n; ++j) {
    long f[10] = {};
    breakdown_epoch(op.kind, op.d() + (op.kind == KIND_EPOCH16 ? 2 * j : j), 0, 0, f, nullptr);
    double d[9];
    for (int k = 0; k < 9; ++k) d[k] = static_cast<double>(f[k]);
    out[j] = tt2000_of_nine(d);
  }
  return out;
}

// EPOCH (kind 1) or EPOCH16 (kind 2) values of TT2000 values (fields truncated).
std::unique_ptr<double[]> from_tt2000(const Operand &op, int kind) {
  const int per = kind == KIND_EPOCH16 ? 2 : 1;
  if (op.n > INT64_MAX / 2) stop(M_MALLOC_ERROR);
  auto out = work_buffer<double>(op.n * per);
  for (int64_t j = 0; j < op.n; ++j) {
    double d[9];
    tt2000_to_nine(op.i()[j], d);
    long f[9];
    for (int k = 0; k < 9; ++k) f[k] = fits_long(d[k]) ? static_cast<long>(d[k]) : 0;
    if (kind == KIND_EPOCH)
      out[j] = computeEPOCH(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    else
      computeEPOCH16(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], 0, &out[2 * j]);
  }
  return out;
}

// Lower bound above upper bound at any index (EPOCH16 by seconds, then picoseconds).
bool bounds_unordered(const Operand &lo, const Operand &hi) {
  for (int64_t j = 0; j < lo.n; ++j) {
    int s;
    if (lo.kind == KIND_TT2000)
      s = order(lo.i()[j], hi.i()[j]);
    else if (lo.kind == KIND_EPOCH16)
      s = order_pair(lo.d() + 2 * j, hi.d() + 2 * j);
    else
      s = order(lo.d()[j], hi.d()[j]);
    if (s > 0) return true;
  }
  return false;
}

// ---- Differences ----

struct DiffJob {
  int k1, k2;
  bool micro;
  const void *e1, *e2;
  int64_t n2;
  void *result;  // long long for TT2000, else double
};

constexpr double kSecondsTo1900 = 59958230400.0;

inline double diff_double(const DiffJob &job, int64_t i, int64_t j, bool partner) {
  const double *a = static_cast<const double *>(job.e1);
  const double *b = static_cast<const double *>(job.e2);
  const double U = job.micro ? 1e6 : 1000.0, D = job.micro ? 1e6 : 1e9;
  if (job.k1 == KIND_EPOCH) {
    const double e1 = a[i];
    if (!partner) return job.micro ? e1 * 1000.0 : e1;
    if (job.k2 == KIND_EPOCH) return job.micro ? (e1 - b[j]) * 1000.0 : e1 - b[j];
    const double s2 = b[2 * j], p2 = b[2 * j + 1];
    const double x = e1 - (s2 * 1000.0 + std::trunc(p2 / 1e9));
    return job.micro ? x * 1000.0 - std::trunc((p2 - std::trunc(p2 / 1e9) * 1e9) / 1e6) : x;
  }
  const double s1 = a[2 * i], p1 = a[2 * i + 1];
  if (job.k2 == KIND_EPOCH16) {
    if (!partner) return s1 * U + p1 / D;
    const double s2 = b[2 * j], p2 = b[2 * j + 1];
    return ((s1 - kSecondsTo1900) * U + std::trunc(p1 / D)) - ((s2 - kSecondsTo1900) * U + std::trunc(p2 / D));
  }
  if (!partner) return job.micro ? s1 * 1e6 + p1 / 1e6 : s1 * 1000.0 + p1 / 1e9;
  const double x = s1 * 1000.0 + std::trunc(p1 / 1e9) - b[j];
  return job.micro ? x * 1000.0 + std::trunc((p1 - std::trunc(p1 / 1e9) * 1e9) / 1e6) : x;
}

void diff_chunk(void *context, int64_t begin, int64_t end) {
  const DiffJob &job = *static_cast<const DiffJob *>(context);
  if (job.k1 == KIND_TT2000) {
    const auto *a = static_cast<const long long *>(job.e1);
    const auto *b = static_cast<const long long *>(job.e2);
    auto *r = static_cast<long long *>(job.result);
    for (int64_t i = begin; i < end; ++i) {
      const int64_t j = job.n2 == 1 ? 0 : i;
      // Wrapping subtraction: fill and pad values lie at the ends of the range.
      r[i] = j < job.n2 ? static_cast<long long>(static_cast<unsigned long long>(a[i]) -
                                                 static_cast<unsigned long long>(b[j]))
                        : a[i];
    }
    return;
  }
  auto *r = static_cast<double *>(job.result);
  for (int64_t i = begin; i < end; ++i) {
    const int64_t j = job.n2 == 1 ? 0 : i;
    r[i] = diff_double(job, i, j, j < job.n2);
  }
}

}  // namespace

}  // namespace zemcdf

using namespace zemcdf;

extern "C" {

ZemVariable *ZEM_cdf_epoch_compare(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, nullptr);
  Operand e1, e2, e3;
  load_operand(kp.arg(0), e1);
  load_operand(kp.arg(1), e2);
  const bool range = kp.count() >= 3;
  if (range) load_operand(kp.arg(2), e3);
  if (!e1.kind || !e2.kind || (range && e3.kind != e2.kind)) stop(M_BADEPOCHDATATYPE);
  if (e1.n < 1 || e2.n < 1) stop_illegal(e1.kind);
  if (range) {
    if (e3.n != e2.n) stop_illegal(e2.kind);
    if (bounds_unordered(e2, e3)) stop_illegal(e2.kind);
  }

  CompareJob job{};
  job.e1 = e1.data;
  job.n2 = e2.n;
  job.lo = e2.data;
  job.hi = range ? e3.data : nullptr;
  std::unique_ptr<long long[]> lo_i, hi_i;
  std::unique_ptr<double[]> lo_d, hi_d;
  const bool e1_integer = e1.kind == KIND_TT2000, e2_integer = e2.kind == KIND_TT2000;
  if (e1_integer) {
    job.pairing = P_INTEGER;
    if (!e2_integer) {
      lo_i = to_tt2000(e2);
      job.lo = lo_i.get();
      if (range) job.hi = (hi_i = to_tt2000(e3)).get();
    }
  } else {
    if (e2_integer) {
      lo_d = from_tt2000(e2, e1.kind);
      job.lo = lo_d.get();
      if (range) job.hi = (hi_d = from_tt2000(e3, e1.kind)).get();
      job.pairing = e1.kind == KIND_EPOCH ? P_DOUBLE : P_PAIR;
    } else if (e1.kind == e2.kind) {
      job.pairing = e1.kind == KIND_EPOCH ? P_DOUBLE : P_PAIR;
    } else {
      // EPOCH with EPOCH16: each partner is converted where it is compared, by the
      // same arithmetic for every element, so no copy of the partners is made.
      job.pairing = e1.kind == KIND_EPOCH ? P_EPOCH_E16 : P_E16_EPOCH;
    }
  }
  // An array result is written in place into the host array that is returned.
  int32_t scalar = 0;
  OwnedTemp out;
  job.result = e1.view.is_array ? reinterpret_cast<int32_t *>(make_array_like(ZEM_TYP_INT32, e1.view, out)) : &scalar;
  run_in_chunks(e1.n, compare_chunk, &job);
  if (!e1.view.is_array) return ZEM_GettmpInt(static_cast<int16_t>(scalar));
  return out.release();
}

ZemVariable *ZEM_cdf_epoch_diff(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, epoch_diff_kwd);
  Operand e1, e2;
  load_operand(kp.arg(0), e1);
  load_operand(kp.arg(1), e2);
  if (!e1.kind || !e2.kind || ((e1.kind == KIND_TT2000) != (e2.kind == KIND_TT2000))) stop(M_BADEPOCHDATATYPE);
  if (e1.n < 1 || e2.n < 1) stop(M_ILLEGAL_EPOCH_VALUE);
  DiffJob job{e1.kind, e2.kind, epoch_diff_slots.micro_seconds != 0, e1.data, e2.data, e2.n, nullptr};
  const bool integer = e1.kind == KIND_TT2000;
  // An array result is written in place into the host array that is returned.
  unsigned char scalar[8] = {};
  OwnedTemp out;
  job.result = e1.view.is_array ? make_array_like(integer ? ZEM_TYP_INT64 : ZEM_TYP_FLOAT64, e1.view, out)
                                : static_cast<void *>(scalar);
  run_in_chunks(e1.n, diff_chunk, &job);
  if (e1.view.is_array) return out.release();
  long long i64;
  double d;
  std::memcpy(&i64, scalar, 8);
  std::memcpy(&d, scalar, 8);
  return integer ? ZEM_GettmpLong64(i64) : ZEM_GettmpDouble(d);
}

ZemVariable *ZEM_cdf_epoch_add(int argc, ZemVariable *argv[]) {
  if (argc < 2 || !argv) stop(M_ILLEGAL_EPOCH_VALUE);
  double ms[2];
  for (int k = 0; k < 2; ++k) {
    ZemVariable *v = argv[k];
    ZEM_VarEnsureSimple(v);
    int64_t n = 0;
    char *data = nullptr;
    if (v->type == ZEM_TYP_CPLX_FLOAT64) {
      Converted c(v, ZEM_CvtDComplex(1, &v));
      ZEM_VarGetData(c.get(), &n, &data, 0);
      const double *p = reinterpret_cast<const double *>(data);
      ms[k] = p[0] * 1000.0 + p[1] / 1e9;
    } else if (v->type == ZEM_TYP_FLOAT64) {
      Converted c(v, ZEM_CvtDbl(1, &v));
      ZEM_VarGetData(c.get(), &n, &data, 0);
      ms[k] = *reinterpret_cast<const double *>(data);
    } else {
      stop(M_ILLEGAL_EPOCH_VALUE);
    }
  }
  return ZEM_GettmpDouble(ms[0] + ms[1]);
}

}  // extern "C"
