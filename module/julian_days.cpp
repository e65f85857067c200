// CDF_EPOCH_UNIXTIME, CDF_EPOCH_TOJULDAYS, CDF_EPOCH_FROMJULDAYS and
// CDF_LEAPSECONDS_INFO: time values to and from Unix time and Julian days, and the
// leap-second table as a structure. ToJulianDay and FromJulianDay are this module's
// own calendar arithmetic.
#include <climits>
#include <cmath>
#include <string>

#include "keywords.h"
#include "routines.h"
#include "time_support.h"

namespace zemcdf {

namespace {

// Values converted per call of the Unix-time functions, whose count is 32-bit.
int64_t unix_piece = INT_MAX;

// Records broken down or built per block, so that no array-sized record buffer is
// needed.
constexpr int64_t kBlock = 512;

// A value that fits_long rejects becomes 0 instead of being cast, because converting a double that
// long cannot hold is undefined behaviour in C++.
inline long trunc_long(double x) { return fits_long(x) ? static_cast<long>(x) : 0; }

// The fields of record r of a kind's layout, as integers (TT2000 doubles truncated).
struct Fields {
  // The order matters: fields_of fills the struct by position, from the year down to ever finer
  // parts of a second. Each part below the second counts only its own three digits, so 1.002003 s
  // is s = 1, ms = 2, us = 3.
  long y, m, d, h, mi, s, ms, us, ns, ps;
};
inline Fields fields_of(const void *records, int kind, int64_t r) {
  Fields f{};
  if (kind == KIND_TT2000) {
    const double *p = static_cast<const double *>(records) + r * kTT2000Fields;
    // TT2000 records are doubles and stop at nanoseconds, so ps is 0.
    f = {trunc_long(p[0]), trunc_long(p[1]), trunc_long(p[2]), trunc_long(p[3]), trunc_long(p[4]),
         trunc_long(p[5]), trunc_long(p[6]), trunc_long(p[7]), trunc_long(p[8]), 0};
  } else {
    const int per = kind == KIND_EPOCH ? kEpochFields : kEpoch16Fields;
    const long *p = static_cast<const long *>(records) + r * per;
    // The first seven fields are common to both integer layouts. The three finer ones are read for
    // EPOCH16 only, since an EPOCH record must not be read past its milliseconds.
    f = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], 0, 0, 0};
    if (kind == KIND_EPOCH16) {
      f.us = p[7];
      f.ns = p[8];
      f.ps = p[9];
    }
  }
  return f;
}

// The Julian day number of a date (month 1..12 or 0 for 1).
inline long julian_day_number(long y, long m, long d) {
  // The formula relies on integer division truncating toward zero. For 2000-01-01 the terms are
  // 734000 + 1 + 30 - 3500 - 15 + 1721029 = 2451545, where (1 - 9) / 7 gives -1 and so counts
  // January to the century of the year before.
  return 367 * y + d + (275 * m) / 9 - (7 * (y + (m + 9) / 12)) / 4 - (3 * ((y + (m - 9) / 7) / 100 + 1)) / 4 +
         1721029;
}

// Calendar work keeps its last date between blocks of one array.
struct JulianCursor {
  // The flag covers both halves of the cursor, but each direction fills only its own half. A
  // cursor must therefore serve one direction only, or a stale half would be taken as valid.
  bool have = false;
  long key = 0, jdn = 0;   // ToJulianDay: last date key and its day number
  long last_jdn = 0, y = 0, m = 0, d = 0;  // FromJulianDay: last day number and its date
};

// Turns each record into a day number plus a fraction of a day. The cursor spares the calendar
// formula when neighbouring records fall on the same date.
void to_julian(const void *fields, int kind, int64_t count, double *out, JulianCursor &c) {
  for (int64_t r = 0; r < count; ++r) {
    Fields f = fields_of(fields, kind, r);
    if (f.m == 0) f.m = 1;
    // Dates far outside the calendar would overflow the day-number arithmetic.
    if (f.y < -100000000L || f.y > 100000000L || f.m < -1000 || f.m > 1000 || f.d < -100000000L ||
        f.d > 100000000L) {
      // Such a record yields NaN and the loop goes on, so one bad element does not spoil the rest
      // of the array.
      out[r] = std::nan("");
      c.have = false;
      continue;
    }
    const long key = f.y * 10000 + f.m * 100 + f.d;
    if (!c.have || key != c.key) {
      c.key = key;
      c.jdn = julian_day_number(f.y, f.m, f.d);
      c.have = true;
    }
    // Julian days begin at noon, hence the 43200 seconds taken off. At 18:00 this gives (64800 -
    // 43200) / 86400 = 0.25, while midnight gives -0.5, half a day before the noon that the day
    // number stands for.
    const double day = (static_cast<double>(f.ms) * 0.001 +
                        static_cast<double>(f.h * 3600 + f.mi * 60 + f.s - 43200)) / 86400.0;
    // The three finest fields are brought to picoseconds, summed, then scaled to days. EPOCH
    // records have zeros here, so the term vanishes for them.
    const double fine = ((static_cast<double>(f.us) * 1e6 + static_cast<double>(f.ns) * 1e3) +
                         static_cast<double>(f.ps)) * 1e-12 / 86400.0;
    // Doubles near 2451545 are about 40 microseconds apart, so much of the fine term is lost in
    // the sum. The order of the additions affects the last bit of the result.
    out[r] = (day + static_cast<double>(c.jdn)) + fine;
  }
}

// Splits each Julian day into a record of the kind's layout. A day that julian_day_usable refuses
// leaves a record of zeros, which is no valid date, so callers have to run the same test before
// they use the record.
void from_julian(const double *julian, int kind, int64_t count, void *fields, JulianCursor &c) {
  for (int64_t r = 0; r < count; ++r) {
    long v[10] = {};
    double dv[9] = {};
    const double j = julian[r];
    if (julian_day_usable(j)) {
      // Adding half a day moves the day boundary from noon to midnight, so the whole part selects
      // the civil date and the remainder is the time since midnight.
      const double x = j + 0.5;
      const long jdn = static_cast<long>(x);
      if (!c.have || jdn != c.last_jdn) {
        // Integer steps peel off 400-year cycles of 146097 days, then years, then months. Day
        // 2451545.0 gives L = 2520114, N = 68, I = 99 and K = 11, ending at 2000-01-01. Years are
        // counted from March inside, so Q is 1 for January and February and moves them to the next
        // year.
        long L = static_cast<long>(x + 68569);
        const long N = (4 * L) / 146097;
        L = L - (146097 * N + 3) / 4;
        const long I = (4000 * (L + 1)) / 1461001;
        L = L - (1461 * I) / 4 + 31;
        const long K = (80 * L) / 2447;
        c.d = L - (2447 * K) / 80;
        const long Q = (80 * L) / 26917;
        c.m = K + 2 - 12 * Q;
        c.y = 100 * (N - 49) + I + Q;
        c.last_jdn = jdn;
        c.have = true;
      }
      v[0] = c.y;
      v[1] = c.m;
      v[2] = c.d;
      double f = x - static_cast<double>(jdn);
      const int last = kind == KIND_EPOCH ? 6 : kind == KIND_TT2000 ? 8 : 9;
      static const double kScale[10] = {0, 0, 0, 24, 60, 60, 1000, 1000, 1000, 1000};
      // Each pass scales the remaining fraction to the next unit, keeps the whole part and carries
      // the rest on: 0.75 of a day becomes 18 hours with nothing left. Fields are truncated, not
      // rounded, so a time that a double cannot hold exactly may show one unit less, with the
      // remainder in the finer fields. The loop ends at milliseconds, nanoseconds or picoseconds,
      // depending on the kind.
      for (int k = 3; k <= last; ++k) {
        const double t = std::trunc(kScale[k] * f);
        f = kScale[k] * f - t;
        v[k] = static_cast<long>(t);
      }
    }
    if (kind == KIND_TT2000) {
      for (int k = 0; k < kTT2000Fields; ++k) dv[k] = static_cast<double>(v[k]);
      // The copy takes all of dv, so its length has to stay equal to kTT2000Fields.
      std::memcpy(static_cast<double *>(fields) + r * kTT2000Fields, dv, sizeof dv);
    } else {
      const int per = kind == KIND_EPOCH ? kEpochFields : kEpoch16Fields;
      std::memcpy(static_cast<long *>(fields) + r * per, v, sizeof(long) * static_cast<size_t>(per));
    }
  }
}

// Record storage for one block of any kind.
union BlockRecords {
  // A call uses one member throughout, chosen by its kind: doubles for TT2000, ints for the other
  // two.
  long ints[kBlock * kEpoch16Fields];
  double doubles[kBlock * kTT2000Fields];
};

// Returns 0 for a type that holds no time value. Callers test for that 0, so it must not coincide
// with a KIND_ constant.
int kind_of_time(int type) {
  switch (type) {
    case ZEM_TYP_FLOAT64: return KIND_EPOCH;
    case ZEM_TYP_CPLX_FLOAT64: return KIND_EPOCH16;
    case ZEM_TYP_INT64: return KIND_TT2000;
    default: return 0;
  }
}

int type_of_kind(int kind) {
  return kind == KIND_EPOCH ? ZEM_TYP_FLOAT64 : kind == KIND_EPOCH16 ? ZEM_TYP_CPLX_FLOAT64 : ZEM_TYP_INT64;
}

// An EPOCH16 value is a pair of doubles; the other two kinds take 8 bytes.
size_t value_size(int kind) { return kind == KIND_EPOCH16 ? 16 : 8; }

// The text result of count values (TOJULDAYS and FROMJULDAYS with STRING).
ZemVariable *texts_of(int kind, int64_t count, const void *values, bool scalar) {
  const int w = iso_width(kind);
  // Keeps count * w + 1, the buffer size requested next, within what size_t can hold.
  if (count < 0 || static_cast<uint64_t>(count) > (SIZE_MAX - 1) / static_cast<uint64_t>(w)) stop(M_MALLOC_ERROR);
  auto text = work_buffer<char>(count * w + 1);
  encode_iso_texts(kind, count, values, text.get());
  return texts_to_host(text.get(), count, w, scalar);
}

// A new host value of n values of a host type: a scalar, or an array of e's shape.
ZemVariable *values_to_host(const ElementView &e, int type, const void *values, int64_t n) {
  // For a scalar, n is ignored and one value is copied straight into the new variable. For an
  // array, n must equal the element count of e, because the block is copied whole into an array of
  // that shape.
  OwnedTemp out;
  if (!e.is_array) {
    *out.out() = ZEM_Gettmp();
    out.get()->type = static_cast<uint8_t>(type);
    std::memcpy(&out.get()->value, values, host_type_size(type));
    return out.release();
  }
  char *data = make_array_like(type, e, out);
  std::memcpy(data, values, static_cast<size_t>(n) * host_type_size(type));
  return out.release();
}

}  // namespace

void ToJulianDay(const void *fields, int kind, int64_t count, double *julian) {
  // The cursor starts empty on every call, so nothing is carried over from an earlier one.
  JulianCursor c;
  if (count > 0) to_julian(fields, kind, count, julian, c);
}

void FromJulianDay(const double *julian, int kind, int64_t count, void *fields) {
  JulianCursor c;
  if (count > 0) from_julian(julian, kind, count, fields, c);
}

}  // namespace zemcdf

using namespace zemcdf;

extern "C" {

__attribute__((visibility("default"))) void ZEMCDF_TestSetUnixPiece(long piece) {
  // A small piece makes even a short array pass through the conversion loop several times. Zero,
  // negative or too large values restore INT_MAX.
  unix_piece = piece > 0 && piece < INT_MAX ? piece : INT_MAX;
}

ZemVariable *ZEM_cdf_epoch_unixtime(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, unixtime_kwd);
  const int switches = (unixtime_slots.epoch != 0) + (unixtime_slots.longepoch != 0) + (unixtime_slots.tt2000 != 0);
  if (switches >= 2) stop(M_TOOMANYKEYWORDS);
  ZemVariable *v = kp.arg(0);
  ZEM_VarEnsureSimple(v);
  const int in_kind = kind_of_time(v->type);
  // Without a switch the input has to be one of the three time types. With a switch it is Unix
  // time, which is accepted only as float64.
  if (switches == 0 ? in_kind == 0 : v->type != ZEM_TYP_FLOAT64) stop(M_BADEPOCHUNIXDATATYPE);
  // The output: Unix time (doubles) from a time value, else the value the switch names.
  const int out_kind = switches == 0 ? KIND_EPOCH
                       : unixtime_slots.epoch ? KIND_EPOCH
                       : unixtime_slots.longepoch ? KIND_EPOCH16
                                                  : KIND_TT2000;
  // Unix time output borrows KIND_EPOCH merely because both are plain doubles.
  const int out_type = type_of_kind(out_kind);
  const ElementView e = view_of(v);
  unsigned char in_scalar[16] = {}, out_scalar[16] = {};
  const char *in = e.data;
  if (!e.is_array) {
    std::memcpy(in_scalar, e.data, switches == 0 ? value_size(in_kind) : 8);
    in = reinterpret_cast<const char *>(in_scalar);
  }
  OwnedTemp result;
  char *out = e.is_array ? make_array_like(out_type, e, result) : reinterpret_cast<char *>(out_scalar);
  const size_t in_size = switches == 0 ? value_size(in_kind) : 8, out_size = value_size(out_kind);
  for (int64_t done = 0; done < e.count;) {
    // The count fits an int because unix_piece never exceeds INT_MAX. With a piece of 1000, an
    // array of 2500 goes through as 1000, 1000 and 500.
    const int n = static_cast<int>(std::min<int64_t>(unix_piece, e.count - done));
    // Input and output advance by their own element sizes, which differ when EPOCH16 is on one
    // side: 16 bytes there against 8 on the other.
    const char *src = in + static_cast<size_t>(done) * in_size;
    char *dst = out + static_cast<size_t>(done) * out_size;
    if (switches == 0) {
      if (in_kind == KIND_EPOCH)
        EPOCHtoUnixTime(reinterpret_cast<const double *>(src), reinterpret_cast<double *>(dst), n);
      else if (in_kind == KIND_EPOCH16)
        EPOCH16toUnixTime(reinterpret_cast<const double *>(src), reinterpret_cast<double *>(dst), n);
      else
        TT2000toUnixTime(reinterpret_cast<const long long *>(src), reinterpret_cast<double *>(dst), n);
    } else if (out_kind == KIND_EPOCH) {
      UnixTimetoEPOCH(reinterpret_cast<const double *>(src), reinterpret_cast<double *>(dst), n);
    } else if (out_kind == KIND_EPOCH16) {
      UnixTimetoEPOCH16(reinterpret_cast<const double *>(src), reinterpret_cast<double *>(dst), n);
    } else {
      UnixTimetoTT2000(reinterpret_cast<const double *>(src), reinterpret_cast<long long *>(dst), n);
    }
    done += n;
  }
  if (e.is_array) return result.release();
  return values_to_host(e, out_type, out_scalar, 1);
}

ZemVariable *ZEM_cdf_epoch_tojuldays(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, tojuldays_kwd);
  ZemVariable *v = kp.arg(0);
  ZEM_VarEnsureSimple(v);
  const int kind = kind_of_time(v->type);
  if (!kind) stop(M_BADEPOCHDATATYPE);
  const ElementView e = view_of(v);
  // With STRING no Julian day is computed: the text is encoded directly from the time values
  // passed in.
  if (tojuldays_slots.string) return texts_of(kind, e.count, e.data, !e.is_array);
  double scalar = 0.0;
  OwnedTemp result;
  double *out = e.is_array ? reinterpret_cast<double *>(make_array_like(ZEM_TYP_FLOAT64, e, result)) : &scalar;
  static BlockRecords records;  // the routines run one at a time, on the caller's thread
  JulianCursor cursor;
  // An array of 1200 is handled as blocks of 512, 512 and 176. Each block is broken down into
  // records first and then converted to its place in the output.
  for (int64_t base = 0; base < e.count; base += kBlock) {
    const int64_t n = std::min(kBlock, e.count - base);
    for (int64_t r = 0; r < n; ++r) {
      const int64_t i = base + r;
      if (kind == KIND_TT2000) {
        long long t;
        std::memcpy(&t, e.data + 8 * i, 8);
        tt2000_to_nine(t, records.doubles + r * kTT2000Fields);
      } else {
        const int per = kind == KIND_EPOCH ? kEpochFields : kEpoch16Fields;
        // EPOCH16 elements are two doubles each, so element i starts at double 2 * i.
        const double *value = reinterpret_cast<const double *>(e.data) + (kind == KIND_EPOCH ? i : 2 * i);
        breakdown_epoch(kind, value, 0, 0, records.ints + r * per, nullptr);
      }
    }
    to_julian(kind == KIND_TT2000 ? static_cast<const void *>(records.doubles) : records.ints, kind, n, out + base,
              cursor);
  }
  if (e.is_array) return result.release();
  return ZEM_GettmpDouble(scalar);
}

ZemVariable *ZEM_cdf_epoch_fromjuldays(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, fromjuldays_kwd);
  ZemVariable *v = kp.arg(0);
  ZEM_VarEnsureSimple(v);
  if (v->type != ZEM_TYP_FLOAT64) stop(M_BADJULDAYDATATYPE);
  const int targets = (fromjuldays_slots.epoch != 0) + (fromjuldays_slots.longepoch != 0) +
                      (fromjuldays_slots.tt2000 != 0);
  // Exactly one target must be named; none is refused just like two or three.
  if (targets != 1) stop(M_BADJULDAYDATATYPE);
  const int kind = fromjuldays_slots.epoch ? KIND_EPOCH : fromjuldays_slots.longepoch ? KIND_EPOCH16 : KIND_TT2000;
  const ElementView e = view_of(v);
  const double *julian = reinterpret_cast<const double *>(e.data);
  const size_t size = value_size(kind);
  // The limit uses 16, the largest element size, so it holds for every kind. A negative count
  // turns into a huge unsigned number and stops here too.
  if (static_cast<uint64_t>(e.count) > SIZE_MAX / 16) stop(M_MALLOC_ERROR);
  auto values = work_buffer<unsigned char>(e.count * static_cast<int64_t>(size));
  static BlockRecords records;  // the routines run one at a time, on the caller's thread
  JulianCursor cursor;
  for (int64_t base = 0; base < e.count; base += kBlock) {
    const int64_t n = std::min(kBlock, e.count - base);
    from_julian(julian + base, kind, n, kind == KIND_TT2000 ? static_cast<void *>(records.doubles) : records.ints,
                cursor);
    for (int64_t r = 0; r < n; ++r) {
      unsigned char *dst = values.get() + (base + r) * static_cast<int64_t>(size);
      // Repeats the test made in from_julian, whose zero record would otherwise be computed as if
      // it were a date. Unusable days get the library's illegal value for the kind.
      const bool usable = julian_day_usable(julian[base + r]);
      if (kind == KIND_EPOCH) {
        const long *f = records.ints + r * kEpochFields;
        const double x = usable ? computeEPOCH(f[0], f[1], f[2], f[3], f[4], f[5], f[6]) : EPOCH_ILLEGAL_VALUE;
        std::memcpy(dst, &x, 8);
      } else if (kind == KIND_EPOCH16) {
        const long *f = records.ints + r * kEpoch16Fields;
        // Both halves start as illegal, so the pair is complete even when nothing is computed.
        double pair[2] = {EPOCH_ILLEGAL_VALUE, EPOCH_ILLEGAL_VALUE};
        if (usable) computeEPOCH16(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], pair);
        std::memcpy(dst, pair, 16);
      } else {
        const long long t = usable ? tt2000_of_nine(records.doubles + r * kTT2000Fields) : TT2000_ILLEGAL_VALUE;
        std::memcpy(dst, &t, 8);
      }
    }
  }
  // Text and numeric results share the values built above, so illegal ones reach the text encoder
  // as well.
  if (fromjuldays_slots.string) return texts_of(kind, e.count, values.get(), !e.is_array);
  return values_to_host(e, type_of_kind(kind), values.get(), e.count);
}

ZemVariable *ZEM_cdf_leapseconds_info(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse kp(argc, argv, argk, nullptr);
  const char *env = CDFgetLeapSecondsTableEnvVar();
  const std::string name = env ? env : "";
  const bool named = env != nullptr;
  const int16_t use_file = static_cast<int16_t>(CDFgetLeapSecondsTableStatus());
  long year = 0, month = 0, day = 0;
  CDFgetLastDateinLeapSecondsTable(&year, &month, &day);
  const int rows = CDFgetRowsinLeapSecondsTable();
  // A table without rows is shown as one row of zeros.
  const int shown = rows > 0 ? rows : 1;
  auto table = work_buffer<double>(static_cast<int64_t>(shown) * 6);
  auto pointers = work_buffer<double *>(shown);
  for (int r = 0; r < shown; ++r) {
    // The library fills the table through row pointers, while the structure receives it in one
    // copy. Pointing the rows into a single block serves both.
    pointers[r] = table.get() + 6 * r;
    for (int k = 0; k < 6; ++k) pointers[r][k] = 0.0;
  }
  if (rows > 0) CDFfillLeapSecondsTable(pointers.get());

  static int64_t last_updated_dims[2] = {1, 3};
  static int64_t leap_dims[3] = {2, 6, 0};
  static ZemStructTagDef tags[] = {
      {"USE_FILE", nullptr, ZEM_TYP_INT, 0},
      {"CDF_LEAPSECONDSTABLE", nullptr, ZEM_TYP_TEXT, 0},
      {"LASTUPDATED", last_updated_dims, ZEM_TYP_INT32, 0},
      {"LEAPSECONDS", leap_dims, ZEM_TYP_FLOAT64, 0},
      {nullptr, nullptr, 0, 0},
  };
  // The tag table holds a pointer to leap_dims, so the row count has to be set before the
  // structure is made from it.
  leap_dims[2] = shown;
  ZemStructDef def = ZEM_MakeStruct(nullptr, tags);
  OwnedTemp result;
  const int64_t one = 1;
  char *data = ZEM_MakeTempStruct(def, 1, &one, result.out(), 1);
  if (!data) stop(M_MALLOC_ERROR);
  std::memcpy(data + ZEM_StructTagInfoByIndex(def, 0, ZEM_MSG_STOP, nullptr), &use_file, sizeof use_file);
  // The table name is stored only when a file is in use and the variable is set; otherwise the tag
  // stays as the new structure has it.
  if (use_file == 1 && named)
    ZEM_StrStore(reinterpret_cast<ZemStringDesc *>(data + ZEM_StructTagInfoByIndex(def, 1, ZEM_MSG_STOP, nullptr)),
                 name.c_str());
  const int32_t date[3] = {static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day)};
  std::memcpy(data + ZEM_StructTagInfoByIndex(def, 2, ZEM_MSG_STOP, nullptr), date, sizeof date);
  std::memcpy(data + ZEM_StructTagInfoByIndex(def, 3, ZEM_MSG_STOP, nullptr), table.get(),
              sizeof(double) * 6 * static_cast<size_t>(shown));
  CDFClearLeapSecondsTable();
  return result.release();
}

}  // extern "C"
