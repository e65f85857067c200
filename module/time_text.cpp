// CDF_ENCODE_EPOCH, CDF_ENCODE_EPOCH16, CDF_ENCODE_TT2000 (one implementation) and
// CDF_PARSE_EPOCH, CDF_PARSE_EPOCH16, CDF_PARSE_TT2000: time values to text and back.
#include <cmath>

#include "keywords.h"
#include "routines.h"
#include "time_support.h"

namespace zemcdf {

namespace {

// The keyword table of the three encoders. EPOCH stores its style in the shared
// slot and says whether it was given, so that EPOCH=0 is told from no keyword.
int32_t encode_style_given;
ZemKeywordDef encode_kwd[] = {
    {"EPOCH", ZEM_TYP_INT32, 0, 1, ZEM_KW_ZERO, 0, &encode_style_given, &encode_style},
    {nullptr, 0, 0, 0, 0, 0, nullptr, nullptr},
};

// FLOAT32 shares the EPOCH kind with FLOAT64, because both hold a single real number. Any type
// outside the four ends the command, so the callers see only the three kinds.
int kind_of_encoded(int type) {
  switch (type) {
    case ZEM_TYP_FLOAT32:
    case ZEM_TYP_FLOAT64: return KIND_EPOCH;
    case ZEM_TYP_CPLX_FLOAT64: return KIND_EPOCH16;
    case ZEM_TYP_INT64: return KIND_TT2000;
    default: stop(M_BADEPOCHDATATYPE);
  }
}

// Element i of an argument to encode, as the encoder takes it.
void element_value(const ElementView &e, int64_t i, double pair[2], long long *tt2000) {
  // Only the output that fits the type is written and the other keeps what the caller put there,
  // so the caller sets both to zero first. A complex element takes two doubles: element 3 is read
  // from doubles 6 and 7.
  switch (e.type) {
    case ZEM_TYP_FLOAT32: pair[0] = reinterpret_cast<const float *>(e.data)[i]; break;
    case ZEM_TYP_FLOAT64: pair[0] = reinterpret_cast<const double *>(e.data)[i]; break;
    case ZEM_TYP_CPLX_FLOAT64:
      pair[0] = reinterpret_cast<const double *>(e.data)[2 * i];
      pair[1] = reinterpret_cast<const double *>(e.data)[2 * i + 1];
      break;
    // INT64 is what remains here, because kind_of_encoded has already stopped on the other types.
    default: std::memcpy(tt2000, e.data + 8 * i, 8); break;
  }
}

// The parse family: parser, failure test and result type.
enum ParseFamily { PARSE_EPOCH, PARSE_EPOCH16, PARSE_TT2000 };

// Parses one text into `out` (8 bytes, or 16 for EPOCH16); false on failure.
bool parse_one(ParseFamily family, const char *text, void *out) {
  // The parsers report failure in two ways: EPOCH and TT2000 return a reserved value in place of
  // the time, while EPOCH16 fills the pair and returns a separate status. The bytes in out are
  // written even on failure, so they mean something only when the result is true.
  switch (family) {
    case PARSE_EPOCH: {
      const double e = toParseEPOCH(text);
      std::memcpy(out, &e, 8);
      return e != EPOCH_ILLEGAL_VALUE;
    }
    case PARSE_EPOCH16: {
      double pair[2] = {0.0, 0.0};
      const double status = toParseEPOCH16(text, pair);
      std::memcpy(out, pair, 16);
      return status != -1.0;
    }
    default: {
      const long long t = toParseTT2000(text);
      std::memcpy(out, &t, 8);
      return t != TT2000_ILLEGAL_VALUE;
    }
  }
}

// A scalar string gives a scalar time. An array is turned into one block of bytes, cut into rows
// of equal width, and each row is parsed into the matching slot of a result with the same shape.
// One bad text ends the command, so no partly filled array is returned.
ZemVariable *parse_routine(ParseFamily family, int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, nullptr);
  ZemVariable *v = kp.arg(0);
  require_string(v);
  ZEM_VarEnsureSimple(v);
  // Indexed by ParseFamily, so the order must follow that enum.
  static const int kResultType[3] = {ZEM_TYP_FLOAT64, ZEM_TYP_CPLX_FLOAT64, ZEM_TYP_INT64};
  const int type = kResultType[family];
  const size_t size = family == PARSE_EPOCH16 ? 16 : 8;
  if (!(v->flags & ZEM_V_ARR)) {
    unsigned char value[16] = {};
    if (!parse_one(family, text_of(v), value)) stop(M_BADEPOCHSTRING);
    OwnedTemp t(ZEM_Gettmp());
    t.get()->type = static_cast<uint8_t>(type);
    std::memcpy(&t.get()->value, value, size);
    return t.release();
  }
  // The shape comes from the string value itself, because the byte form below counts characters
  // and not strings.
  const ElementView shape = view_of(v);
  Converted bytes(v, ZEM_CvtByte(1, &v));
  int64_t total = 0;
  char *data = nullptr;
  ZEM_VarGetData(bytes.get(), &total, &data, 0);
  const int64_t n = shape.count;
  // For example, 72 bytes for 3 strings give rows of 24. The test on n avoids a division by zero
  // for an empty array.
  const int64_t width = n > 0 ? total / n : 0;
  OwnedTemp result;
  char *out = make_array_like(type, shape, result);
  // The extra byte holds the terminator, since a string that fills its row has none of its own.
  auto text = work_buffer<char>(width + 1);
  for (int64_t i = 0; i < n; ++i) {
    std::memcpy(text.get(), data + i * width, static_cast<size_t>(width));
    text[width] = '\0';
    if (!parse_one(family, text.get(), out + static_cast<size_t>(i) * size)) stop(M_BADEPOCHSTRING);
  }
  return result.release();
}

}  // namespace

}  // namespace zemcdf

using namespace zemcdf;

extern "C" {

// The kind follows the type of the value, not the routine that was called, so the EPOCH16 and
// TT2000 entries can forward here unchanged.
ZemVariable *ZEM_cdf_encode_epoch(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, encode_kwd);
  ZemVariable *v = kp.arg(0);
  ZEM_VarEnsureSimple(v);
  const int kind = kind_of_encoded(v->type);
  if (v->type == ZEM_TYP_FLOAT32) message(M_WARNFLOATEPOCH, ZEM_MSG_WARN);
  // Without the keyword, TT2000 uses style 3 and the other two kinds use style 4.
  int style = kind == KIND_TT2000 ? 3 : 4;
  if (encode_style_given) {
    style = encode_style;
    if (style < 0 || style > 4) stop(M_BADEPOCHTYPE);
  }
  // The width depends on kind and style alone, so it holds for every element and can serve as the
  // row length of the byte array below.
  const int w = encode_width(kind, style);
  char buf[kEncodeBuffer];
  const ElementView e = view_of(v);
  if (!e.is_array) {
    double pair[2] = {0.0, 0.0};
    long long tt2000 = 0;
    if (kind == KIND_EPOCH) {
      pair[0] = ZEM_DoubleScalar(v);
    } else if (kind == KIND_EPOCH16) {
      Converted c(v, ZEM_CvtDComplex(1, &v));
      pair[0] = c.get()->value.dcmp.r;
      pair[1] = c.get()->value.dcmp.i;
    } else {
      tt2000 = ZEM_Long64Scalar(v);
    }
    // The buffer starts uninitialised; this leaves an empty text if the encoder writes nothing.
    buf[0] = '\0';
    encode_epoch(kind, style, pair, tt2000, buf);
    buf[w] = '\0';
    return ZEM_StrToSTRING(buf);
  }
  // One row of w bytes per element, in a byte array of the value's shape behind w.
  if (e.n_dim + 1 > ZEM_MAX_ARRAY_DIM) ZEM_Message_BADARRDNUM(ZEM_MSG_STOP);
  // The text width goes first because the first dimension is the contiguous one: a 3 by 4 array at
  // width 24 becomes 24 by 3 by 4. This extra dimension is why the count is checked against the
  // maximum above.
  int64_t dims[ZEM_MAX_ARRAY_DIM] = {w};
  for (int i = 0; i < e.n_dim; ++i) dims[i + 1] = e.dims[i];
  OwnedTemp bytes;
  char *rows = ZEM_MakeTempArray(ZEM_TYP_UINT8, e.n_dim + 1, dims, 1, bytes.out());
  if (!rows) stop(M_MALLOC_ERROR);
  for (int64_t i = 0; i < e.count; ++i) {
    double pair[2] = {0.0, 0.0};
    long long tt2000 = 0;
    element_value(e, i, pair, &tt2000);
    buf[0] = '\0';
    encode_epoch(kind, style, pair, tt2000, buf);
    // The array path does not cut the buffer at w, so strnlen keeps a longer text from running
    // into the next row. The terminator is not copied.
    std::memcpy(rows + i * w, buf, strnlen(buf, static_cast<size_t>(w)));
  }
  ZemVariable *in = bytes.get();
  // The conversion to string uses up the leading width dimension, which leaves one string per
  // element in the shape of the argument.
  return ZEM_CvtString(1, &in, nullptr);
}

ZemVariable *ZEM_cdf_encode_epoch16(int argc, ZemVariable *argv[], const char *argk) {
  return ZEM_cdf_encode_epoch(argc, argv, argk);
}

ZemVariable *ZEM_cdf_encode_tt2000(int argc, ZemVariable *argv[], const char *argk) {
  return ZEM_cdf_encode_epoch(argc, argv, argk);
}

// The three parse entries fix the family by name, since a text argument has no type that could
// tell the time kinds apart.
ZemVariable *ZEM_cdf_parse_epoch(int argc, ZemVariable *argv[], const char *argk) {
  return parse_routine(PARSE_EPOCH, argc, argv, argk);
}

ZemVariable *ZEM_cdf_parse_epoch16(int argc, ZemVariable *argv[], const char *argk) {
  return parse_routine(PARSE_EPOCH16, argc, argv, argk);
}

ZemVariable *ZEM_cdf_parse_tt2000(int argc, ZemVariable *argv[], const char *argk) {
  return parse_routine(PARSE_TT2000, argc, argv, argk);
}

}  // extern "C"
