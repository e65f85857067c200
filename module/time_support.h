// time_support.h - what the time routines of the CDF module share: views of host
// arguments as element arrays, owned temporaries and work buffers that are released
// when a command ends early, the text widths of the encoding styles, and the
// module's own time functions (encoding, computing and breaking down one value,
// ISO 8601 text of value arrays, Julian days).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "cdf.h"
#include "spine.h"
#include "zem.h"

namespace zemcdf {

// ---- Time kinds: the layout of values and of their broken-down fields ----
enum TimeKind { KIND_EPOCH = 1, KIND_EPOCH16 = 2, KIND_TT2000 = 3 };

// Fields per value of each kind's broken-down record (EPOCH 7 longs, EPOCH16 10
// longs, TT2000 9 doubles).
constexpr int kEpochFields = 7;
constexpr int kEpoch16Fields = 10;
constexpr int kTT2000Fields = 9;

// ---- Host values ----

// A host temporary owned by the routine: released when the owner goes out of scope
// (a stop unwinding the command included), unless handed over first.
class OwnedTemp {
 public:
  OwnedTemp() = default;
  explicit OwnedTemp(ZemVariable *v) : v_(v) {}
  OwnedTemp(const OwnedTemp &) = delete;
  OwnedTemp &operator=(const OwnedTemp &) = delete;
  ~OwnedTemp() { reset(); }
  ZemVariable *get() const { return v_; }
  ZemVariable **out() {
    reset();
    return &v_;
  }
  // Hands the temporary over (returned to the host, or consumed by ZEM_VarCopy).
  ZemVariable *release() {
    ZemVariable *v = v_;
    v_ = nullptr;
    return v;
  }
  void reset() {
    if (v_) ZEM_Deltmp(v_);
    v_ = nullptr;
  }

 private:
  ZemVariable *v_ = nullptr;
};

// A conversion result (ZEM_CvtDbl and the like): the argument itself, or a temporary
// that is released with this object.
class Converted {
 public:
  Converted(ZemVariable *arg, ZemVariable *converted) : v_(converted) {
    if (converted != arg) owned_ = converted;
  }
  Converted(const Converted &) = delete;
  Converted &operator=(const Converted &) = delete;
  ~Converted() {
    if (owned_) ZEM_Deltmp(owned_);
  }
  ZemVariable *get() const { return v_; }

 private:
  ZemVariable *v_;
  ZemVariable *owned_ = nullptr;
};

// An argument seen as elements: count, data and shape.
struct ElementView {
  ZemVariable *var = nullptr;
  int type = ZEM_TYP_NONE;
  bool is_array = false;
  int64_t count = 0;
  char *data = nullptr;
  int n_dim = 0;                         // 0 for a scalar
  int64_t dims[ZEM_MAX_ARRAY_DIM] = {};  // first dimension fastest
};
ElementView view_of(ZemVariable *v);

// Bytes per element of a simple host type (0 for a type without fixed size).
size_t host_type_size(int type);

// A new zero-filled temporary array of `type` with the shape of `shape`; the command
// stops with MALLOC_ERROR when it cannot be made.
char *make_array_like(int type, const ElementView &shape, OwnedTemp &out);

// A work buffer of n values, owned; n * sizeof(T) is checked before allocating and the
// command stops with MALLOC_ERROR when it overflows or cannot be allocated.
template <class T>
std::unique_ptr<T[]> work_buffer(int64_t n) {
  if (n < 0 || static_cast<uint64_t>(n) > SIZE_MAX / sizeof(T)) stop(M_MALLOC_ERROR);
  std::unique_ptr<T[]> p(new (std::nothrow) T[n > 0 ? static_cast<size_t>(n) : 1]);
  if (!p) stop(M_MALLOC_ERROR);
  return p;
}

// Whether a double can be truncated to a 64-bit integer (finite and in range).
inline bool fits_long(double x) { return x > -9.2e18 && x < 9.2e18; }

// ---- Encoding ----

// The width of an encoded text by kind and style 0..4 (0 for a style outside).
int encode_width(int kind, int style);
// Writes one value as text in style 0..4: kind 1 EPOCH (*value), kind 2 EPOCH16
// (value[0], value[1]), any other kind the TT2000 value. The value is never changed.
// A style above 4 writes nothing. `text` holds at least kEncodeBuffer bytes.
constexpr int kEncodeBuffer = 64;
void encode_epoch(int kind, int style, const double *value, long long tt2000, char *text);
// A new host value holding the ISO 8601 text of `count` values of a CDF time data
// type (31 EPOCH, 33 TT2000, any other code EPOCH16 pairs): a scalar string for one
// value, else a one-dimensional array of strings.
ZemVariable *encodeEpoch(long dataType, long count, const void *values);
// Fills `text` (count * width + 1 bytes) with the ISO 8601 texts of the values of a
// kind (EPOCH style 4, EPOCH16 style 4, TT2000 style 3), value i at i * width.
void encode_iso_texts(int kind, int64_t count, const void *values, char *text);
// The width of the ISO 8601 text of a kind (23, 32, 29).
int iso_width(int kind);
// A host value from count texts of a width laid one after another: a scalar string
// when `scalar`, else a one-dimensional array of count strings.
ZemVariable *texts_to_host(const char *text, int64_t count, int width, bool scalar);

// ---- Computing and breaking down ----

// Computes one value from its fields; stops with ILLEGAL_EPOCH_VALUE when the result
// is illegal. Kinds 1 and 2 read the ten integer fields (a zero day counts as 1) and
// write *epoch or epoch[0..1]; kind 3 reads `count` double fields (3 to 9) and writes
// *tt2000.
void compute_epoch(int kind, long *ifields, double *dfields, int count, double *epoch, long long *tt2000);
// Breaks one value down: kind 1 seven integer fields, kind 2 ten (from a copy of the
// pair), kind 3 `count` double fields (3 to 9; the last one carries the fraction).
void breakdown_epoch(int kind, const double *value, long long tt2000, int count, long *ifields, double *dfields);

// The TT2000 value of nine double fields (year to nanosecond), without an end mark.
inline long long tt2000_of_nine(const double *f) {
  return computeTT2000(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
}
// Breaks a TT2000 value into nine double fields (year to nanosecond).
inline void tt2000_to_nine(long long t, double *f) {
  breakdownTT2000(t, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]);
}

// ---- Julian days ----

// Julian days of `count` broken-down records of a kind (laid one after another, as
// the table of fields above gives them).
void ToJulianDay(const void *fields, int kind, int64_t count, double *julian);
// Broken-down records of a kind from `count` Julian days. A day for which
// julian_day_usable is false gives a record of zeros; its caller stores the kind's
// illegal value instead.
void FromJulianDay(const double *julian, int kind, int64_t count, void *fields);
// Whether a Julian day can go through the calendar arithmetic of FromJulianDay:
// finite and within +-1e11 days, so that every integer step stays in range.
inline bool julian_day_usable(double j) { return j > -1e11 && j < 1e11; }

}  // namespace zemcdf
