// Variable data routines: CDF_VARPUT writes one value or a hyper selection,
// CDF_VARGET1 reads one value, CDF_VARGET reads a hyper selection into an array
// shaped to it, optionally reordered into column order. The three share
// putget_keywords and its slots.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data_reorder.h"
#include "keywords.h"
#include "routines.h"
#include "spine.h"
#include "type_map.h"
#include "core/status.h"

namespace zemcdf {
namespace {

// The module handles at most this many dimensions of a variable (the host's
// arrays hold 8); the library's lists hold CDF_MAX_DIMS.
constexpr long kModuleDims = ZEM_MAX_ARRAY_DIM;
constexpr long kRecordVarying = -1;  // IT_*_REC_VARY: the variable varies by record

// The items of one variable kind.
struct Items {
  long var, rec_number, rec_count, rec_interval, dim_indices, dim_counts, dim_intervals;
  long value, hyper, num_dims, dim_sizes, rec_vary, dim_varys, name, data_type, max_rec;
};
constexpr Items kZItems = {IT_ZVAR, IT_ZVAR_REC_NUMBER, IT_ZVAR_REC_COUNT, IT_ZVAR_REC_INTERVAL,
                           IT_ZVAR_DIM_INDICES, IT_ZVAR_DIM_COUNTS, IT_ZVAR_DIM_INTERVALS, IT_ZVAR_VALUE,
                           IT_ZVAR_HYPERDATA, IT_ZVAR_NUM_DIMS, IT_ZVAR_DIM_SIZES, IT_ZVAR_REC_VARY,
                           IT_ZVAR_DIM_VARYS, IT_ZVAR_NAME, IT_ZVAR_DATATYPE, IT_ZVAR_MAX_REC};
constexpr Items kRItems = {IT_RVAR, IT_RVARS_REC_NUMBER, IT_RVARS_REC_COUNT, IT_RVARS_REC_INTERVAL,
                           IT_RVARS_DIM_INDICES, IT_RVARS_DIM_COUNTS, IT_RVARS_DIM_INTERVALS, IT_RVAR_VALUE,
                           IT_RVAR_HYPERDATA, IT_RVARS_NUM_DIMS, IT_RVARS_DIM_SIZES, IT_RVAR_REC_VARY,
                           IT_RVAR_DIM_VARYS, IT_RVAR_NAME, IT_RVAR_DATATYPE, IT_RVAR_MAX_REC};

bool is_char(long data_type) { return data_type == CDF_CHAR || data_type == CDF_UCHAR; }
bool is_signed_byte(long data_type) { return data_type == CDF_INT1 || data_type == CDF_BYTE; }

// A product of non-negative 64-bit factors; false when it overflows.
bool multiply(int64_t &product, int64_t factor) { return !__builtin_mul_overflow(product, factor, &product); }

// A count as the "%d" of message 7 receives it.
int message_count(int64_t count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

// The variable a routine works on: the handle's record (a private copy), the
// number and kind.
struct Target {
  HandleRecord record;
  long number = -1;
  int isZ = 0;
  const Items &items() const { return isZ ? kZItems : kRItems; }
};

// Arguments 0 and 1: the handle and the variable (name or number; a number is a
// zVariable when ZVARIABLE is 1).
Target resolve(const KeywordParse &parse, bool refresh) {
  Target t;
  HandleRecord *found = find_handle(ZEM_LongScalar(parse.arg(0)));
  t.record = *found;
  if (refresh) do_inquire(&t.record);
  int32_t isZ = -1;
  t.number = get_varnum(t.record.cdfId, parse.arg(1), &isZ);
  if (isZ == -1) isZ = putget_slots.zvariable == 1 ? 1 : 0;
  t.isZ = isZ;
  return t;
}

// A dimension count the module can work with, else the command ends before any
// list is used.
void check_dim_count(long n) {
  if (n < 0 || n > kModuleDims) ZEM_Message_BADARRDNUM(ZEM_MSG_STOP);
}

// Releases host temporaries this routine made when it returns or the command
// unwinds; a temporary handed over is dropped from the guard first.
class Temporaries {
 public:
  Temporaries() = default;
  Temporaries(const Temporaries &) = delete;
  Temporaries &operator=(const Temporaries &) = delete;
  ~Temporaries() {
    for (int i = count_ - 1; i >= 0; --i)
      if (held_[i]) ZEM_Deltmp(held_[i]);
  }
  ZemVariable *keep(ZemVariable *v) {
    if (v && count_ < kSlots) held_[count_++] = v;
    return v;
  }
  // Hands `v` over (it is no longer released here).
  void hand_over(ZemVariable *v) {
    for (int i = 0; i < count_; ++i)
      if (held_[i] == v) held_[i] = nullptr;
  }
 private:
  static constexpr int kSlots = 6;
  ZemVariable *held_[kSlots] = {};
  int count_ = 0;
};

// A malloc'ed working buffer, freed on every return and unwind.
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  ~Buffer() { std::free(data_); }
  // Zero-filled bytes; message 32 when they cannot be had.
  char *make(int64_t bytes) {
    std::free(data_);
    data_ = bytes > 0 && static_cast<uint64_t>(bytes) <= SIZE_MAX
                ? static_cast<char *>(std::calloc(static_cast<size_t>(bytes), 1))
                : nullptr;
    if (!data_) stop(M_MALLOC_ERROR);
    return data_;
  }
  char *get() const { return data_; }
 private:
  char *data_ = nullptr;
};

// A list keyword read over `dims` dimensions of the variable itself into out;
// message `short_message` with the list's name when it holds fewer.
void read_list(ZemVariable *list, long *out, const HandleRecord &record, long dims, int short_message) {
  if (!list) return;
  HandleRecord own = record;
  own.rDimCount = dims;
  if (revdims(list, out, &own) < dims) stop(short_message, ZEM_VarName(list));
}

// The element size of a data type.
long element_size(long data_type) {
  long size = 0;
  lib(FN_GET, IT_LIB_DATATYPE_SIZE, data_type, &size, FN_END);
  return size;
}

// The library's refusal of a caller's value, before anything is sized.
[[noreturn]] void refuse(CDFstatus status) {
  report_status(status);
  __builtin_unreachable();
}

}  // namespace

// ---- CDF_VARPUT ----

namespace {

// Repacks strings of L0 bytes (S of them) into slots of numElems bytes: at most
// `slots` strings, each cut to numElems bytes. True when one was cut.
bool repack_strings(const char *from, int64_t length, int64_t strings, char *to, int64_t num_elems, int64_t slots) {
  int64_t copy = length < num_elems ? length : num_elems;
  int64_t n = strings < slots ? strings : slots;
  for (int64_t k = 0; k < n; ++k) std::memcpy(to + k * num_elems, from + k * length, static_cast<size_t>(copy));
  return n > 0 && length > num_elems;
}

void varput(int argc, ZemVariable *argv[], const char *argk) {
  putget_slots.rec_interval = 1;
  KeywordParse parse(argc, argv, argk, putget_keywords, kMaskVarPut);
  ZemVariable *value = parse.arg(2);
  ZEM_VarEnsureSimple(value);
  Target t = resolve(parse, false);
  const Items &it = t.items();
  CDFid id = t.record.cdfId;

  long n = t.record.rDimCount, data_type = 0, rec_vary = 0;
  CDFstatus status = t.isZ ? lib(FN_SELECT, IT_CDF, id, it.var, t.number, FN_GET, it.num_dims, &n, it.data_type,
                                 &data_type, it.rec_vary, &rec_vary, FN_END)
                           : lib(FN_SELECT, IT_CDF, id, it.var, t.number, FN_GET, it.data_type, &data_type,
                                 it.rec_vary, &rec_vary, FN_END);
  report_status(status);
  check_dim_count(n);
  if (putget_slots.rec_interval < 1) refuse(BAD_REC_INTERVAL);

  long indices[CDF_MAX_DIMS] = {}, counts[CDF_MAX_DIMS], intervals[CDF_MAX_DIMS];
  for (long i = 0; i < CDF_MAX_DIMS; ++i) counts[i] = intervals[i] = 1;
  read_list(putget_slots.keyoff_v, indices, t.record, n, M_NOTENOUGHOFFSET);

  Temporaries temps;
  long num_elems = 0;
  ZemVariable *converted = cvt_to_cdf_type(id, t.number, value, &num_elems, t.isZ);
  if (!converted) message(M_ERROR, ZEM_MSG_STOP_FILE, "corrupt CDF file; bad type");
  if (converted != value) temps.keep(converted);
  if (num_elems < 1) refuse(BAD_NUM_ELEMS);
  const bool chars = is_char(data_type);
  Buffer buffer;

  if (!(converted->flags & ZEM_V_ARR)) {
    // One value. A value of several elements gets a zero-filled buffer of them
    // with the value first.
    const void *data = converted->type == ZEM_TYP_TEXT ? static_cast<const void *>(text_of(converted))
                                                       : static_cast<const void *>(&converted->value);
    if (num_elems > 1) {
      int64_t size = chars ? 1 : element_size(data_type);
      int64_t bytes = num_elems;
      if (size < 1 || !multiply(bytes, size)) stop(M_MALLOC_ERROR);
      char *b = buffer.make(bytes);
      if (chars) b[0] = static_cast<char>(converted->value.c);
      else std::memcpy(b, &converted->value, static_cast<size_t>(size < 16 ? size : 16));
      data = b;
    }
    status = lib(FN_SELECT, IT_CDF, id, it.var, t.number, it.rec_number, putget_slots.rec_start, it.dim_indices,
                 indices, FN_PUT, it.value, data, FN_END);
    report_status(status);
    return;
  }

  read_list(putget_slots.keyinterval_v, intervals, t.record, n, M_NOTENOUGHINTERVAL);
  const ZemArrayDesc *arr = converted->value.arr;
  // The count list in ZEM order: COUNT's elements, or the value's dimensions
  // (without the bytes of one value for a value of several elements).
  int64_t list[ZEM_MAX_ARRAY_DIM + 1] = {};
  int64_t t_len = 0;
  if (ZemVariable *count_v = putget_slots.keycount_v) {
    ZemVariable *as_int = ZEM_CvtMEMINT(1, &count_v);
    if (as_int != count_v) temps.keep(as_int);
    int64_t given = 0;
    char *data = nullptr;
    ZEM_VarGetData(as_int, &given, &data, 1);
    // A list longer than the dimensions plus the record count is refused below;
    // only what can be used is copied.
    t_len = given;
    int64_t kept = given < ZEM_MAX_ARRAY_DIM + 1 ? given : ZEM_MAX_ARRAY_DIM + 1;
    if (kept > 0) std::memcpy(list, data, static_cast<size_t>(kept) * sizeof(int64_t));
  } else {
    int first = 0;
    if (chars || num_elems != 1) {
      if (arr->dim[0] > num_elems) message(M_BADDIMFIRST, ZEM_MSG_INFO);
      first = 1;
    }
    for (int i = first; i < arr->n_dim; ++i) list[t_len++] = arr->dim[i];
  }
  if (n == 0 && rec_vary == kRecordVarying && t_len >= 2) n = 1;
  if (t_len > n + 1) stop(M_TOOMANYDIMS, ZEM_VarName(converted));
  if (putget_slots.keycount_v)
    for (int64_t i = 0; i < t_len; ++i)
      if (list[i] < 1) refuse(i < n ? BAD_DIM_COUNT : BAD_REC_COUNT);
  int64_t copied = t_len < n ? t_len : n;
  for (int64_t i = 0; i < copied; ++i) {
    if (t.record.majority == ROW_MAJOR) counts[n - 1 - i] = list[i];
    else counts[i] = list[i];
  }
  int64_t records = t_len == n + 1 ? list[n] : 1;

  // D x K values (x numElems elements for a numeric variable of several).
  int64_t values = records;
  bool fits = true;
  for (long i = 0; i < n; ++i) fits = fits && multiply(values, counts[i]);
  int64_t elements = values;
  if (!chars) fits = fits && multiply(elements, num_elems);
  if (putget_slots.keycount_v && (!fits || elements > arr->n_elts))
    stop(M_TOOMUCH, message_count(fits ? elements : INT64_MAX), ZEM_VarName(converted));

  const void *data = arr->data;
  if (chars) {
    int64_t bytes = values;
    if (!fits || !multiply(bytes, num_elems)) stop(M_MALLOC_ERROR);
    if (bytes != arr->arr_len) {
      // Repacked one string per value: D x K may not exceed the strings given. A
      // value of exactly the bytes needed is not repacked and is written as it stands.
      int64_t length = arr->dim[0], strings = 1;
      for (int i = 1; i < arr->n_dim; ++i) strings *= arr->dim[i];
      if (values > strings) stop(M_TOOMUCH, message_count(values), ZEM_VarName(converted));
      char *b = buffer.make(bytes);
      if (repack_strings(arr->data, length, strings, b, num_elems, values))
        message(M_INFO, ZEM_MSG_WARN,
                "Only a portion of each passed string data is used if it is longer than variable's defined size.",
                "");
      data = b;
    }
  }
  status = lib(FN_SELECT, IT_CDF, id, it.var, t.number, it.rec_number, putget_slots.rec_start, it.rec_count,
               records, it.rec_interval, putget_slots.rec_interval, it.dim_indices, indices, it.dim_counts, counts,
               it.dim_intervals, intervals, FN_PUT, it.hyper, data, FN_END);
  report_status(status);
}

}  // namespace

// ---- CDF_VARGET1 ----

namespace {

void varget1(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, putget_keywords, kMaskVarGet1);
  Target t = resolve(parse, true);
  const Items &it = t.items();
  CDFid id = t.record.cdfId;
  ZemVariable *out = parse.arg(2);
  require_receiver(out);

  long n = 0;
  char name[CDF_VAR_NAME_LEN256 + 1] = {};
  CDFstatus status = lib(FN_SELECT, IT_CDF, id, it.var, t.number, FN_GET, it.num_dims, &n, it.name, name, FN_END);
  report_status(status);
  check_dim_count(n);
  t.record.rDimCount = n;

  long indices[CDF_MAX_DIMS] = {};
  read_list(putget_slots.keyoff_v, indices, t.record, n, M_NOTENOUGHOFFSET);

  long num_elems = 0;
  int host = get_zem_type2(id, t.number, &num_elems, t.isZ);
  long data_type = ZEM_cdf_data_type(id, t.number, &num_elems, t.isZ);
  long size = element_size(data_type);
  if (num_elems < 1) refuse(BAD_NUM_ELEMS);

  if (is_char(data_type) || num_elems != 1) {
    const bool as_string = is_char(data_type) && putget_slots.get_string;
    int64_t bytes = num_elems;
    if (size < 1 || !multiply(bytes, size) || bytes == INT64_MAX) stop(M_MALLOC_ERROR);
    Temporaries temps;
    ZemVariable *vector = nullptr;
    char *data = ZEM_MakeTempVector(ZEM_TYP_UINT8, bytes + (as_string ? 1 : 0), 1, &vector);
    temps.keep(vector);
    if (!data) stop(M_MALLOC_ERROR);
    status = lib(FN_SELECT, IT_CDF, id, it.var, t.number, it.rec_number, putget_slots.rec_start, it.dim_indices,
                 indices, FN_GET, it.value, data, FN_END);
    if (status) status_handler2(status, name);
    ZemVariable *result = vector;
    if (as_string) {
      data[bytes] = '\0';
      result = temps.keep(ZEM_CvtString(1, &vector, nullptr));
    }
    temps.hand_over(result);
    ZEM_VarCopy(result, out);
    return;
  }

  alignas(16) unsigned char slot[16] = {};
  if (size < 1 || size > static_cast<long>(sizeof slot)) refuse(BAD_DATA_TYPE);
  status = lib(FN_SELECT, IT_CDF, id, it.var, t.number, it.rec_number, putget_slots.rec_start, it.dim_indices,
               indices, FN_GET, it.value, static_cast<void *>(slot), FN_END);
  if (status) status_handler2(status, name);
  if (is_signed_byte(data_type)) {
    int16_t widened = static_cast<int8_t>(slot[0]);
    std::memcpy(slot, &widened, sizeof widened);
  }
  ZEM_StoreScalar(out, host, slot);
}

}  // namespace

// ---- CDF_VARGET ----

namespace {

// Sign-extends bytes into int16 values.
void widen_bytes(const char *from, int16_t *to, int64_t count) {
  for (int64_t i = 0; i < count; ++i) to[i] = static_cast<int8_t>(from[i]);
}

// Whether `out` already holds an array of the host type with exactly these sizes.
bool reusable(const ZemVariable *out, int host, const int64_t *shape, int dims) {
  if (out->type != host || (out->flags & ZEM_V_NOT_SCALAR) != ZEM_V_ARR || !out->value.arr) return false;
  const ZemArrayDesc *a = out->value.arr;
  if (a->n_dim != dims) return false;
  for (int i = 0; i < dims; ++i)
    if (a->dim[i] != shape[i]) return false;
  return true;
}

void varget(int argc, ZemVariable *argv[], const char *argk) {
  putget_slots.rec_count = 1;
  putget_slots.rec_interval = 1;
  KeywordParse parse(argc, argv, argk, putget_keywords, kMaskVarGet);
  Target t = resolve(parse, true);
  const Items &it = t.items();
  CDFid id = t.record.cdfId;
  ZemVariable *out = parse.arg(2);
  require_receiver(out);

  long n = 0, rec_vary = 0;
  long sizes[CDF_MAX_DIMS] = {}, varys[CDF_MAX_DIMS] = {};
  char name[CDF_VAR_NAME_LEN256 + 1] = {};
  CDFstatus status = lib(FN_SELECT, IT_CDF, id, it.var, t.number, FN_GET, it.num_dims, &n, it.dim_sizes, sizes,
                         it.rec_vary, &rec_vary, it.dim_varys, varys, it.name, name, FN_END);
  report_status(status);
  check_dim_count(n);
  t.record.rDimCount = n;
  std::memcpy(t.record.rDimSizes, sizes, sizeof sizes);
  long num_elems = 0;
  int host = get_zem_type2(id, t.number, &num_elems, t.isZ);
  long data_type = ZEM_cdf_data_type(id, t.number, &num_elems, t.isZ);
  if (num_elems < 1) refuse(BAD_NUM_ELEMS);
  for (long i = 0; i < n; ++i)
    if (sizes[i] < 1) refuse(BAD_DIM_SIZE);
  if (putget_slots.rec_count < 0) refuse(BAD_REC_COUNT);
  if (putget_slots.rec_interval < 1) refuse(BAD_REC_INTERVAL);

  long indices[CDF_MAX_DIMS] = {}, counts[CDF_MAX_DIMS], intervals[CDF_MAX_DIMS];
  for (long i = 0; i < CDF_MAX_DIMS; ++i) counts[i] = intervals[i] = 1;
  read_list(putget_slots.keyoff_v, indices, t.record, n, M_NOTENOUGHOFFSET);
  read_list(putget_slots.keyinterval_v, intervals, t.record, n, M_NOTENOUGHINTERVAL);
  if (putget_slots.keycount_v) {
    read_list(putget_slots.keycount_v, counts, t.record, n, M_NOTENOUGHCOUNT);
    for (long i = 0; i < n; ++i)
      if (counts[i] < 1) refuse(BAD_DIM_COUNT);
  } else {
    for (long i = 0; i < n; ++i) {
      if (intervals[i] < 1) intervals[i] = 1;
      long c = (sizes[i] - indices[i]) / intervals[i];
      counts[i] = c < 1 ? 1 : c;
    }
  }
  const bool reorder_asked = putget_slots.toreorder != 0;
  if (reorder_asked && (putget_slots.keycount_v || putget_slots.keyinterval_v || putget_slots.keyoff_v))
    for (long i = 0; i < n; ++i)
      if (counts[i] != sizes[i]) stop(M_ONLYFORFULLRECORDS);

  // The result's shape, first dimension fastest.
  const bool chars = is_char(data_type);
  int64_t shape[ZEM_MAX_ARRAY_DIM] = {};
  int dims = 0;
  if (chars || num_elems != 1) {
    if (n > 6) stop(M_RECTOOMANYDIMS, ZEM_VarName(parse.arg(1)));
    shape[dims++] = num_elems;
  } else if (n == 0) {
    shape[dims++] = 1;
    counts[0] = 1;
  }
  const bool file_order = t.record.majority != ROW_MAJOR || reorder_asked;
  for (long i = 0; i < n; ++i) shape[dims++] = file_order ? counts[i] : counts[n - 1 - i];

  int64_t records = putget_slots.rec_count;
  if (records == 0) {
    long max_rec = -1;
    status = lib(FN_SELECT, IT_CDF, id, it.var, t.number, FN_GET, it.max_rec, &max_rec, FN_END);
    if (cdf::IsError(status)) refuse(status);
    records = static_cast<int64_t>(max_rec) - putget_slots.rec_start + 1;
    if (records < 1) records = 1;
  }
  if (records != 1) {
    if (dims > 7) stop(M_RECTOOMANYDIMSMULTI, ZEM_VarName(parse.arg(1)));
    shape[dims++] = records;
  }

  // Every size must fit the host before anything is allocated.
  long size = element_size(data_type);
  int host_size = is_signed_byte(data_type) ? 2 : static_cast<int>(size);
  int64_t total = 1, read_bytes = 0, host_bytes = 0;
  bool fits = size >= 1;
  for (int i = 0; i < dims; ++i) fits = fits && multiply(total, shape[i]);
  read_bytes = total;
  host_bytes = total;
  fits = fits && multiply(read_bytes, size) && multiply(host_bytes, host_size);
  if (!fits) stop(M_MALLOC_ERROR);

  Temporaries temps;
  char *result = nullptr;
  ZemVariable *made = nullptr;
  if (reusable(out, host, shape, dims)) {
    result = out->value.arr->data;
  } else {
    int32_t minus_one = -1;
    ZEM_StoreScalar(out, ZEM_TYP_INT32, &minus_one);
    bool all_one = true;
    for (int i = 0; i < dims; ++i) all_one = all_one && shape[i] == 1;
    if (all_one) {
      made = temps.keep(ZEM_Gettmp());
      made->type = static_cast<uint8_t>(host);
      result = reinterpret_cast<char *>(&made->value);
    } else {
      result = ZEM_MakeTempArray(host, dims, shape, 0, &made);
      temps.keep(made);
      if (!result) stop(M_MALLOC_ERROR);
    }
  }

  // The values go straight into the result unless they are reordered or widened
  // on the way.
  const bool reorder = n > 1 && t.record.majority == ROW_MAJOR && reorder_asked;
  const bool widen = is_signed_byte(data_type);
  Buffer read_buffer, reorder_buffer;
  char *read_into = reorder || widen ? read_buffer.make(read_bytes) : result;
  status = lib(FN_SELECT, IT_CDF, id, it.var, t.number, it.rec_number, putget_slots.rec_start, it.rec_count,
               records, it.rec_interval, putget_slots.rec_interval, it.dim_indices, indices, it.dim_counts, counts,
               it.dim_intervals, intervals, FN_GET, it.hyper, read_into, FN_END);
  if (status) status_handler2(status, name);

  const char *values = read_into;
  if (reorder) {
    char *into = widen ? reorder_buffer.make(read_bytes) : result;
    if (!reorder_records(values, into, records, static_cast<int>(n), sizes, num_elems * size)) stop(M_MALLOC_ERROR);
    values = into;
  }
  if (widen) widen_bytes(values, reinterpret_cast<int16_t *>(result), total);

  if (chars && putget_slots.get_string) {
    ZemVariable *bytes = made ? made : out;
    ZemVariable *strings = temps.keep(ZEM_CvtString(1, &bytes, nullptr));
    temps.hand_over(strings);
    ZEM_VarCopy(strings, out);
    return;
  }
  if (made) {
    temps.hand_over(made);
    ZEM_VarCopy(made, out);
  }
}

}  // namespace
}  // namespace zemcdf

extern "C" {
void ZEM_cdf_varput(int argc, ZemVariable *argv[], const char *argk) { zemcdf::varput(argc, argv, argk); }
void ZEM_cdf_varget1(int argc, ZemVariable *argv[], const char *argk) { zemcdf::varget1(argc, argv, argk); }
void ZEM_cdf_varget(int argc, ZemVariable *argv[], const char *argk) { zemcdf::varget(argc, argv, argk); }
}  // extern "C"
