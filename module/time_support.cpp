// The shared pieces of the time routines: element views, owned arrays, encoding of
// one value, ISO 8601 texts of value arrays, computing and breaking down one value.
#include "time_support.h"

#include <algorithm>
#include <cstdio>

namespace zemcdf {

// Does the per-value work beneath the time routines: it views a host argument as count, data and
// shape, makes result arrays of that shape, and turns time values into text or to and from
// calendar fields. The kind selects both the CDF library call and the layout of a value: one
// double for EPOCH, two for EPOCH16, a 64-bit integer for TT2000. For ISO 8601 output encodeEpoch
// sizes a buffer with iso_width, encode_iso_texts fills it with rows of fixed width, and
// texts_to_host makes the host strings. A failed allocation or an illegal computed value ends the
// command through stop.
ElementView view_of(ZemVariable *v) {
  ElementView e;
  e.var = v;
  e.type = v->type;
  ZEM_VarGetData(v, &e.count, &e.data, 0);
  // A scalar keeps n_dim 0 and is_array false, which is how it stays distinct from an array of one
  // element.
  if (v->flags & ZEM_V_ARR) {
    const ZemArrayDesc *a = v->value.arr;
    e.is_array = true;
    e.n_dim = std::min<int>(a->n_dim, ZEM_MAX_ARRAY_DIM);
    for (int i = 0; i < e.n_dim; ++i) e.dims[i] = a->dim[i];
  }
  return e;
}

// Callers must handle the 0 given for other types, such as strings, before they multiply or divide
// by the size.
size_t host_type_size(int type) {
  switch (type) {
    case ZEM_TYP_UINT8: return 1;
    case ZEM_TYP_INT:
    case ZEM_TYP_UINT16: return 2;
    case ZEM_TYP_INT32:
    case ZEM_TYP_UINT32:
    case ZEM_TYP_FLOAT32: return 4;
    case ZEM_TYP_FLOAT64:
    case ZEM_TYP_INT64: return 8;
    case ZEM_TYP_CPLX_FLOAT64: return 16;
    default: return 0;
  }
}

// A scalar shape, with n_dim 0, becomes a one-dimensional array of one element. The array belongs
// to `out`, so the returned pointer must not be used after `out` has released it.
char *make_array_like(int type, const ElementView &shape, OwnedTemp &out) {
  int64_t one = 1;
  const int n_dim = shape.n_dim > 0 ? shape.n_dim : 1;
  const int64_t *dims = shape.n_dim > 0 ? shape.dims : &one;
  char *data = ZEM_MakeTempArray(type, n_dim, dims, 1, out.out());
  if (!data) stop(M_MALLOC_ERROR);
  return data;
}

// ---- Encoding ----

int encode_width(int kind, int style) {
  // Rows are kinds and columns are styles; the widths leave out the terminating zero. EPOCH in
  // style 4 gives 23, as in 2000-01-01T00:00:00.000.
  static const int kWidths[3][5] = {
      {24, 16, 14, 24, 23},  // EPOCH
      {36, 24, 14, 36, 32},  // EPOCH16
      {30, 19, 14, 29, 30},  // TT2000
  };
  if (style < 0 || style > 4) return 0;
  const int row = kind == KIND_EPOCH ? 0 : kind == KIND_EPOCH16 ? 1 : 2;
  return kWidths[row][style];
}

// Only the argument of the given kind is read: `value` for EPOCH and EPOCH16, `tt2000` otherwise.
// A style outside 0 to 4 leaves `text` as it was, without even a terminating zero.
void encode_epoch(int kind, int style, const double *value, long long tt2000, char *text) {
  if (style < 0 || style > 4) return;
  if (kind == KIND_EPOCH) {
    static void (*const kEncoders[5])(double, char *) = {encodeEPOCH, encodeEPOCH1, encodeEPOCH2, encodeEPOCH3,
                                                         encodeEPOCH4};
    kEncoders[style](*value, text);
  } else if (kind == KIND_EPOCH16) {
    static void (*const kEncoders[5])(double *, char *) = {encodeEPOCH16, encodeEPOCH16_1, encodeEPOCH16_2,
                                                           encodeEPOCH16_3, encodeEPOCH16_4};
    // The encoders may normalise the pair they are given: hand them a copy.
    double pair[2] = {value[0], value[1]};
    kEncoders[style](pair, text);
  } else {
    // The library has one TT2000 encoder that takes the style as an argument, so no table of
    // functions is needed.
    encodeTT2000(tt2000, text, static_cast<long>(style));
  }
}

// These must agree with encode_width for the styles used by encode_iso_texts: style 4 for EPOCH
// and EPOCH16, style 3 for TT2000.
int iso_width(int kind) { return kind == KIND_EPOCH ? 23 : kind == KIND_TT2000 ? 29 : 32; }

void encode_iso_texts(int kind, int64_t count, const void *values, char *text) {
  const int w = iso_width(kind);
  char buf[kEncodeBuffer];
  for (int64_t i = 0; i < count; ++i) {
    if (kind == KIND_EPOCH) {
      toEncodeEPOCH(static_cast<const double *>(values)[i], 4, buf);
    } else if (kind == KIND_TT2000) {
      toEncodeTT2000(static_cast<const long long *>(values)[i], 3, buf);
    } else {
      // Pairs lie one after another, so value i starts at double 2 * i.
      const double *p = static_cast<const double *>(values) + 2 * i;
      double pair[2] = {p[0], p[1]};
      toEncodeEPOCH16(pair, 4, buf);
    }
    // Each text fills exactly w bytes: a longer one is cut and a shorter one padded with zeros.
    // That keeps row i at i * w; with w 23 the third text starts at byte 46.
    const size_t len = strnlen(buf, static_cast<size_t>(w));
    char *row = text + i * w;
    std::memcpy(row, buf, len);
    std::memset(row + len, 0, static_cast<size_t>(w) - len);
  }
  // This closing zero is the one byte needed beyond count * width.
  text[count * w] = '\0';
}

ZemVariable *texts_to_host(const char *text, int64_t count, int width, bool scalar) {
  // Only the first text is used here and `count` is ignored. The local copy supplies the
  // terminating zero, which a text of full width lacks in its row.
  if (scalar) {
    char buf[kEncodeBuffer];
    const size_t len = strnlen(text, static_cast<size_t>(width));
    std::memcpy(buf, text, len);
    buf[len] = '\0';
    return ZEM_StrToSTRING(buf);
  }
  OwnedTemp bytes;
  // The first dimension runs fastest, so with the width first each text is contiguous and becomes
  // one string of the result.
  const int64_t dims[2] = {width, count};
  char *data = ZEM_MakeTempArray(ZEM_TYP_UINT8, 2, dims, 1, bytes.out());
  if (!data) stop(M_MALLOC_ERROR);
  std::memcpy(data, text, static_cast<size_t>(count) * static_cast<size_t>(width));
  ZemVariable *in = bytes.get();
  return ZEM_CvtString(1, &in, nullptr);
}

ZemVariable *encodeEpoch(long dataType, long count, const void *values) {
  const int kind = dataType == CDF_EPOCH ? KIND_EPOCH : dataType == CDF_TIME_TT2000 ? KIND_TT2000 : KIND_EPOCH16;
  const int w = iso_width(kind);
  // A count of zero or less is treated as one, so `values` must hold at least one value even then.
  if (count < 1) count = 1;
  if (static_cast<uint64_t>(count) > (SIZE_MAX - 1) / static_cast<uint64_t>(w)) stop(M_MALLOC_ERROR);
  auto text = work_buffer<char>(count * w + 1);
  encode_iso_texts(kind, count, values, text.get());
  return texts_to_host(text.get(), count, w, count == 1);
}

// ---- Computing and breaking down ----

void compute_epoch(int kind, long *f, double *d, int count, double *epoch, long long *tt2000) {
  if (kind == KIND_EPOCH || kind == KIND_EPOCH16) {
    // The 1 is written into the caller's own field array, not into a copy.
    if (f[2] == 0) f[2] = 1;
    if (kind == KIND_EPOCH) {
      *epoch = computeEPOCH(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
      if (*epoch == EPOCH_ILLEGAL_VALUE) stop(M_ILLEGAL_EPOCH_VALUE);
    } else {
      // The EPOCH16 result arrives through `epoch`; the return value is only a status, with -1.0
      // for illegal fields.
      if (computeEPOCH16(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], epoch) == -1.0)
        stop(M_ILLEGAL_EPOCH_VALUE);
    }
    return;
  }
  // computeTT2000 takes a variable number of doubles and reads until this mark, so each shorter
  // call must end with it. The call with all nine fields needs none.
  const double end = TT2000_LIST_END;
  long long t = TT2000_ILLEGAL_VALUE;
  switch (count) {
    case 3: t = computeTT2000(d[0], d[1], d[2], end); break;
    case 4: t = computeTT2000(d[0], d[1], d[2], d[3], end); break;
    case 5: t = computeTT2000(d[0], d[1], d[2], d[3], d[4], end); break;
    case 6: t = computeTT2000(d[0], d[1], d[2], d[3], d[4], d[5], end); break;
    case 7: t = computeTT2000(d[0], d[1], d[2], d[3], d[4], d[5], d[6], end); break;
    case 8: t = computeTT2000(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], end); break;
    case 9: t = tt2000_of_nine(d); break;
    // A count outside 3 to 9 leaves t illegal, so the check below stops the command.
    default: break;
  }
  if (t == TT2000_ILLEGAL_VALUE) stop(M_ILLEGAL_EPOCH_VALUE);
  *tt2000 = t;
}

void breakdown_epoch(int kind, const double *value, long long tt2000, int count, long *f, double *d) {
  if (kind == KIND_EPOCH) {
    EPOCHbreakdown(*value, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]);
    return;
  }
  if (kind == KIND_EPOCH16) {
    // EPOCH16breakdown may adjust the pair it is given: hand it a copy.
    double pair[2] = {value[0], value[1]};
    EPOCH16breakdown(pair, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9]);
    return;
  }
  // Ends the variable list of output pointers. It is typed as double * to match the pointers the
  // library reads from the list.
  double *const z = nullptr;
  // A count below 3 still writes year, month and day, so `d` needs room for three fields at least;
  // 9 or more writes nine.
  switch (count < 3 ? 3 : count) {
    case 3: breakdownTT2000(tt2000, &d[0], &d[1], &d[2], z); break;
    case 4: breakdownTT2000(tt2000, &d[0], &d[1], &d[2], &d[3], z); break;
    case 5: breakdownTT2000(tt2000, &d[0], &d[1], &d[2], &d[3], &d[4], z); break;
    case 6: breakdownTT2000(tt2000, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], z); break;
    case 7: breakdownTT2000(tt2000, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], z); break;
    case 8: breakdownTT2000(tt2000, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], z); break;
    default: tt2000_to_nine(tt2000, d); break;
  }
}

}  // namespace zemcdf
