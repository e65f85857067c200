// CDF_TT2000, CDF_EPOCH16 and CDF_EPOCH: time values computed from date fields
// (scalars or arrays, element by element) and broken down into date fields.
#include <algorithm>
#include <cmath>

#include "keywords.h"
#include "routines.h"
#include "time_support.h"

namespace zemcdf {

namespace {

enum Routine { R_TT2000, R_EPOCH16, R_EPOCH };

// One date-field argument of a compute call.
struct FieldArg {
  bool array = false;
  int64_t count = 0;          // elements (1 for a scalar)
  const char *data = nullptr; // array elements
  int type = ZEM_TYP_NONE;    // their type: int16, int32, float32 or float64
  double dvalue = 0.0;        // a scalar, for CDF_TT2000
  long lvalue = 0;            // a scalar, for CDF_EPOCH16 and CDF_EPOCH
};

// Element i of a field array as a double (CDF_TT2000).
double field_double(const FieldArg &a, int64_t i) {
  switch (a.type) {
    case ZEM_TYP_INT: return reinterpret_cast<const int16_t *>(a.data)[i];
    case ZEM_TYP_INT32: return reinterpret_cast<const int32_t *>(a.data)[i];
    case ZEM_TYP_FLOAT32: return reinterpret_cast<const float *>(a.data)[i];
    default: return reinterpret_cast<const double *>(a.data)[i];
  }
}

// Element i of a field array as an integer (CDF_EPOCH16, CDF_EPOCH): floats are
// truncated toward zero; one that is not finite or out of range is an illegal date.
long field_long(const FieldArg &a, int64_t i) {
  double x;
  switch (a.type) {
    case ZEM_TYP_INT: return reinterpret_cast<const int16_t *>(a.data)[i];
    case ZEM_TYP_INT32: return reinterpret_cast<const int32_t *>(a.data)[i];
    case ZEM_TYP_FLOAT32: x = reinterpret_cast<const float *>(a.data)[i]; break;
    default: x = reinterpret_cast<const double *>(a.data)[i]; break;
  }
  if (!fits_long(x)) stop(M_ILLEGAL_EPOCH_VALUE);
  return static_cast<long>(x);
}

bool is_compute_array_type(int type) {
  return type == ZEM_TYP_INT || type == ZEM_TYP_INT32 || type == ZEM_TYP_FLOAT32 || type == ZEM_TYP_FLOAT64;
}

// The compute form of the three routines.
void compute_form(Routine r, const KeywordParse &kp) {
  const int nargs = kp.count();
  ZemVariable *target = kp.arg(0);
  require_receiver(target);
  const int nfields = r == R_TT2000 ? std::min(nargs, 10) - 1 : std::min(nargs - 1, 10);
  const int kind = r == R_TT2000 ? KIND_TT2000 : (r == R_EPOCH16 || nargs >= 9) ? KIND_EPOCH16 : KIND_EPOCH;

  FieldArg fields[10];
  OwnedTemp converted[10];
  bool any_array = false, any_long_array = false;
  int widest = -1;
  for (int k = 0; k < nfields; ++k) {
    ZemVariable *v = kp.arg(k + 1);
    ZEM_VarEnsureSimple(v);
    FieldArg &a = fields[k];
    if (v->flags & ZEM_V_ARR) {
      if (!is_compute_array_type(v->type)) {
        if (r == R_TT2000) stop(M_BADEPOCHTYPE);
        // Any other element type is read as the 32-bit integers it converts to.
        ZemVariable *c = ZEM_CvtLng(1, &v);
        if (c != v) *converted[k].out() = c;
        v = c;
      }
      const ElementView e = view_of(v);
      a.array = true;
      a.count = e.count;
      a.data = e.data;
      a.type = e.type;
      any_array = true;
      if (a.count > 1) any_long_array = true;
      if (widest < 0 || a.count > fields[widest].count) widest = k;
    } else {
      a.count = 1;
      if (r == R_TT2000) {
        if (v->type == ZEM_TYP_FLOAT32 || v->type == ZEM_TYP_FLOAT64)
          a.dvalue = ZEM_DoubleScalar(v);
        else if (v->type == ZEM_TYP_INT || v->type == ZEM_TYP_INT32)
          a.dvalue = ZEM_LongScalar(v);
        else
          stop(M_BADEPOCHTYPE);
      } else {
        a.lvalue = ZEM_LongScalar(v);
      }
    }
  }
  // CDF_EPOCH16 and CDF_EPOCH read one-element arrays as scalars.
  const bool array_result = r == R_TT2000 ? any_array : any_long_array;
  if (!array_result && r != R_TT2000) {
    for (int k = 0; k < nfields; ++k)
      if (fields[k].array) {
        fields[k].lvalue = fields[k].count > 0 ? field_long(fields[k], 0) : 0;
        fields[k].array = false;
      }
  }

  const int result_type = kind == KIND_TT2000 ? ZEM_TYP_INT64 : kind == KIND_EPOCH ? ZEM_TYP_FLOAT64
                                                                                   : ZEM_TYP_CPLX_FLOAT64;
  const int64_t n = array_result ? fields[widest].count : 1;
  OwnedTemp result;
  char *out = nullptr;
  if (array_result) {
    ZemVariable *shape_var = kp.arg(widest + 1);
    if (converted[widest].get()) shape_var = converted[widest].get();
    out = make_array_like(result_type, view_of(shape_var), result);
  }
  unsigned char scalar[16] = {};
  for (int64_t i = 0; i < n; ++i) {
    char *dst = array_result ? out + i * static_cast<int64_t>(host_type_size(result_type))
                             : reinterpret_cast<char *>(scalar);
    if (kind == KIND_TT2000) {
      double d[10] = {};
      for (int k = 0; k < nfields; ++k) {
        const FieldArg &a = fields[k];
        d[k] = !a.array ? a.dvalue : i < a.count ? field_double(a, i) : 0.0;
      }
      // With fewer than three fields nothing is computed: the value stays 0.
      if (nfields < 3) continue;
      if (d[1] == 0.0) d[1] = 1.0;
      if (d[2] == 0.0) d[2] = 1.0;
      long long t = 0;
      compute_epoch(KIND_TT2000, nullptr, d, nfields, nullptr, &t);
      std::memcpy(dst, &t, 8);
    } else {
      long f[10] = {};
      for (int k = 0; k < nfields; ++k) {
        const FieldArg &a = fields[k];
        f[k] = !a.array ? a.lvalue : i < a.count ? field_long(a, i) : 0;
      }
      double value[2] = {0.0, 0.0};
      compute_epoch(kind, f, nullptr, 10, value, nullptr);
      std::memcpy(dst, value, kind == KIND_EPOCH ? 8 : 16);
    }
  }
  if (array_result)
    ZEM_VarCopy(result.release(), target);
  else
    ZEM_StoreScalar(target, result_type, scalar);
}

// The output arrays of an array breakdown: field k of every value goes to array k,
// stored into output argument k + 1 at the end.
struct BreakdownOutputs {
  OwnedTemp arrays[10];
  char *data[10] = {};
};

// Writes one field as element i of an output of `type` (TOINTEGER: 16-bit, truncated).
void put_field(int type, char *dst, int64_t i, double field) {
  if (type == ZEM_TYP_FLOAT64) {
    reinterpret_cast<double *>(dst)[i] = field;
  } else if (type == ZEM_TYP_INT) {
    const double t = std::trunc(field);
    reinterpret_cast<int16_t *>(dst)[i] =
        static_cast<int16_t>(std::isnan(t) ? 0.0 : std::fmax(-32768.0, std::fmin(32767.0, t)));
  } else {
    reinterpret_cast<int32_t *>(dst)[i] = static_cast<int32_t>(field);
  }
}

// The breakdown form; `kind` is the value's time type.
void breakdown_form(Routine r, const KeywordParse &kp, ZemVariable *v, int kind, int out_type) {
  const int nargs = kp.count();
  const int nout = r == R_TT2000 ? std::min(nargs, 10) - 1 : std::min(nargs - 1, 10);
  const int asked = std::max(3, nout);
  const ElementView e = view_of(v);
  long f[10] = {};
  double d[10] = {};
  auto field = [&](int k) -> double { return kind == KIND_TT2000 ? d[k] : static_cast<double>(f[k]); };
  // Every output must be able to receive before the first of them is stored.
  for (int k = 0; k < nout; ++k) require_receiver(kp.arg(k + 1));

  if (!e.is_array) {
    double pair[2] = {0.0, 0.0};
    long long t = 0;
    if (kind == KIND_TT2000) {
      t = ZEM_Long64Scalar(v);
    } else if (kind == KIND_EPOCH16) {
      Converted c(v, ZEM_CvtDComplex(1, &v));
      pair[0] = c.get()->value.dcmp.r;
      pair[1] = c.get()->value.dcmp.i;
    } else {
      Converted c(v, ZEM_CvtDbl(1, &v));
      pair[0] = c.get()->value.d;
    }
    breakdown_epoch(kind, pair, t, asked, f, d);
    for (int k = 0; k < nout; ++k) {
      unsigned char cell[8] = {};
      put_field(out_type, reinterpret_cast<char *>(cell), 0, field(k));
      ZEM_StoreScalar(kp.arg(k + 1), out_type, cell);
    }
    return;
  }
  BreakdownOutputs outs;
  for (int k = 0; k < nout; ++k) outs.data[k] = make_array_like(out_type, e, outs.arrays[k]);
  for (int64_t i = 0; i < e.count; ++i) {
    double pair[2] = {0.0, 0.0};
    long long t = 0;
    if (kind == KIND_TT2000) {
      std::memcpy(&t, e.data + 8 * i, 8);
    } else if (kind == KIND_EPOCH16) {
      std::memcpy(pair, e.data + 16 * i, 16);
    } else if (e.type == ZEM_TYP_FLOAT32) {
      pair[0] = reinterpret_cast<const float *>(e.data)[i];
    } else {
      pair[0] = reinterpret_cast<const double *>(e.data)[i];
    }
    breakdown_epoch(kind, pair, t, asked, f, d);
    for (int k = 0; k < nout; ++k) put_field(out_type, outs.data[k], i, field(k));
  }
  for (int k = 0; k < nout; ++k) ZEM_VarCopy(outs.arrays[k].release(), kp.arg(k + 1));
}

}  // namespace

}  // namespace zemcdf

using namespace zemcdf;

extern "C" {

void ZEM_cdf_tt2000(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, tt2000_kwd);
  if (tt2000_slots.compute_epoch) return compute_form(R_TT2000, kp);
  if (!tt2000_slots.breakdown_epoch) stop(M_BADEPOCHKEY);
  ZemVariable *v = kp.arg(0);
  ZEM_VarEnsureSimple(v);
  if (v->type != ZEM_TYP_INT64) stop(M_BADEPOCHTYPE);
  breakdown_form(R_TT2000, kp, v, KIND_TT2000, tt2000_slots.tointeger ? ZEM_TYP_INT : ZEM_TYP_FLOAT64);
}

void ZEM_cdf_epoch16(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, epoch16_kwd);
  if (epoch16_slots.compute_epoch) return compute_form(R_EPOCH16, kp);
  if (!epoch16_slots.breakdown_epoch) stop(M_BADEPOCHKEY);
  ZemVariable *v = kp.arg(0);
  ZEM_VarEnsureSimple(v);
  if (v->type != ZEM_TYP_CPLX_FLOAT64) stop(M_BADEPOCHDATATYPE);
  breakdown_form(R_EPOCH16, kp, v, KIND_EPOCH16, ZEM_TYP_INT32);
}

void ZEM_cdf_epoch(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, epoch_kwd);
  if (epoch_slots.compute_epoch) {
    if (epoch_slots.tt2000) {
      require_receiver(kp.arg(0));
      return ZEM_cdf_tt2000(argc, argv, argk);
    }
    return compute_form(R_EPOCH, kp);
  }
  if (!epoch_slots.breakdown_epoch) return;
  ZemVariable *v = kp.arg(0);
  ZEM_VarEnsureSimple(v);
  switch (v->type) {
    case ZEM_TYP_INT64: return ZEM_cdf_tt2000(argc, argv, argk);
    case ZEM_TYP_FLOAT32: message(M_WARNFLOATEPOCH, ZEM_MSG_WARN); break;
    case ZEM_TYP_FLOAT64: break;
    case ZEM_TYP_CPLX_FLOAT64:
      if (v->flags & ZEM_V_ARR) return ZEM_cdf_epoch16(argc, argv, argk);
      return breakdown_form(R_EPOCH, kp, v, KIND_EPOCH16, ZEM_TYP_INT32);
    default: stop(M_BADEPOCHDATATYPE);
  }
  breakdown_form(R_EPOCH, kp, v, KIND_EPOCH, ZEM_TYP_INT32);
}

}  // extern "C"
