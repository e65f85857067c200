// Whole-file readers: CDF_READCDF reads a whole CDF (file facts, global attributes,
// attributes without entries, every variable's facts, attributes and data) and
// CDF_READVARIABLE one variable of it into ordered hashes. Both take a path, which
// they open and close themselves, or the handle of an open file, and present every
// variable as a zVariable (zMode 2) while they work.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_names.h"
#include "keywords.h"
#include "routines.h"
#include "spine.h"
#include "time_support.h"
#include "type_map.h"

namespace zemcdf {
namespace {

// Turns a CDF file, or one variable of it, into nested ordered hashes. An entry point checks the
// host release, parses its keywords, opens a Session, gathers the wanted parts with the read
// helpers, ends the Session and then assembles the result. Many library calls rely on the file,
// variable, attribute or entry selected by an earlier call, so their order matters. Temporaries
// have Tmp owners, and giving one to a hash or to the caller goes through release(). A stop
// unwinds the stack, so the owners and the Session also clean up on failure.
constexpr size_t kNameMax = 256;       // names are at most this many characters
// Sizes the two lists in readVarInfo that the library fills with dimension sizes and variances.
constexpr long kMaxDims = 10;          // a dimension list holds at most this many sizes
// Only parms[0] is used here, as the GZIP level, but the library is given the whole array to fill.
constexpr int kCompressionParms = 5;   // the library's room for compression parameters
// A scope other than this one is treated as that of a variable attribute.
constexpr long kGlobalScope = 1;       // IT_ATTR_SCOPE of a global attribute

// ---- Release gate ----
// Ends the command with message 44 for a host release below 8.3.
void release_gate() {
  // Compares numbers, not text, so "8.10" gives minor 10 and passes, where a text comparison would
  // put it below "8.3".
  const ZemStringDesc *r = ZEM_SysvVersionRelease();
  // A null descriptor, a length of 0 or a null pointer is replaced here, so strtol is not handed a
  // null.
  const char *text = (r && r->slen > 0 && r->s) ? r->s : "";
  char *end = nullptr;
  long major = std::strtol(text, &end, 10);
  long minor = 0;
  // strtol leaves end at the first character it did not use: for "8.3.1" that is the dot, and the
  // second call yields 3. A bare "8" keeps minor 0 and so fails the gate.
  if (end && *end == '.') minor = std::strtol(end + 1, nullptr, 10);
  if (major < 8 || (major == 8 && minor < 3)) stop(M_FUNCTIONNOTAVAILABLE);
}

// ---- Host values ----
// A temporary released when its owner goes, unless handed on.
struct Tmp {
  // Null means nothing is owned, and the destructor then does nothing.
  ZemVariable *v = nullptr;
  explicit Tmp(ZemVariable *value = nullptr) : v(value) {}
  ~Tmp() {
    if (v) ZEM_Deltmp(v);
  }
  // Two owners of one variable would release it twice, so copying is ruled out.
  Tmp(const Tmp &) = delete;
  Tmp &operator=(const Tmp &) = delete;
  // Emptying the source keeps a single owner. readVarData needs this move, because its vector of
  // Tmp shifts its elements as it grows.
  Tmp(Tmp &&o) noexcept : v(o.v) { o.v = nullptr; }
  // Afterwards the receiver must release the variable: hash_set does so itself, and a routine's
  // return value passes to its caller.
  ZemVariable *release() {
    ZemVariable *r = v;
    v = nullptr;
    return r;
  }
};

// A new ordered hash whose keys keep their case.
ZemVariable *new_hash() {
  Tmp name(ZEM_StrToSTRING("OrderedHash")), fold(ZEM_GettmpLong(0));
  ZemVariable *args[2] = {name.v, fold.v};
  // One NUL-ended name per argument, empty for a positional one: the first NUL stands for
  // "OrderedHash", and FOLD_CASE goes with the 0 that keeps the case of keys.
  static const char kKeywords[] = "\0FOLD_CASE";
  return ZEM_ObjNew(2, args, kKeywords);
}

// Stores a copy of value under key; both temporaries are released.
void hash_set(ZemVariable *hash, ZemVariable *key, ZemVariable *value) {
  // Ownership is taken on entry, so a caller holding the value in a Tmp must pass release() and
  // not v, or it would be released twice.
  Tmp k(key), v(value);
  ZemVariable *args[2] = {k.v, v.v};
  ZEM_ObjCallMethodByString("Set", hash->value.hvid, nullptr, 2, args, nullptr);
}
void hash_set(ZemVariable *hash, const char *key, ZemVariable *value) { hash_set(hash, ZEM_StrToSTRING(key), value); }
void hash_set_text(ZemVariable *hash, const char *key, const char *text) {
  hash_set(hash, key, ZEM_StrToSTRING(text));
}
void hash_set_long(ZemVariable *hash, const char *key, long value) {
  hash_set(hash, key, ZEM_GettmpLong(static_cast<int32_t>(value)));
}
// Stores a value the caller keeps (it is copied; the caller's variable stays).
void hash_set_copy(ZemVariable *hash, const char *key, ZemVariable *value) {
  // The key alone gets an owner. Callers pass the output variable they reuse for the next read,
  // which must outlive this call.
  Tmp k(ZEM_StrToSTRING(key));
  ZemVariable *args[2] = {k.v, value};
  ZEM_ObjCallMethodByString("Set", hash->value.hvid, nullptr, 2, args, nullptr);
}

// Heap bytes, zero-filled, released with their owner; message 32 when a size
// computed from file facts does not fit or cannot be had.
struct Bytes {
  // The deleter is free because zeroed gets the memory from calloc.
  std::unique_ptr<char, decltype(&std::free)> p{nullptr, &std::free};
  char *get() const { return p.get(); }
};
Bytes zeroed(long count, long size, long extra) {
  Bytes b;
  // Dividing the limit by size tests for overflow without overflowing, and size > 0 guards the
  // division. Negative counts or sizes from a file stop here too.
  if (count < 0 || size < 0 || (size > 0 && count > (INT64_MAX - extra) / size)) stop(M_MALLOC_ERROR);
  const int64_t total = static_cast<int64_t>(count) * size + extra;
  // Three elements of 8 bytes with extra 1 ask for 25 bytes. A total of 0 becomes 1, since calloc
  // may return null for 0 bytes and that would pass for a failure.
  b.p.reset(static_cast<char *>(std::calloc(static_cast<size_t>(total > 0 ? total : 1), 1)));
  if (!b.p) stop(M_MALLOC_ERROR);
  return b;
}

// These are the types whose values become text through encodeEpoch when ENCODING is set.
bool is_time_type(long t) { return t == CDF_EPOCH || t == CDF_EPOCH16 || t == CDF_TIME_TT2000; }
bool is_char_type(long t) { return t == CDF_CHAR || t == CDF_UCHAR; }
// CDF_UINT1 is left out on purpose: its values must not be sign-extended.
bool is_signed_byte(long t) { return t == CDF_INT1 || t == CDF_BYTE; }

// A new host value of `count` elements of CDF type t from `values` (the library's
// bytes): a scalar for one, else a vector; signed bytes widen to int16.
ZemVariable *numeric_value(long t, int host, long count, const char *values) {
  const int64_t size = static_cast<int64_t>(host_type_size(host));
  // Shared by the scalar and vector paths. For signed bytes the target must have 2-byte elements;
  // for other types the host element must be as wide as the library's, as the bytes are copied
  // unchanged.
  auto fill = [&](char *out) {
    if (is_signed_byte(t)) {
      for (long i = 0; i < count; ++i) {
        // The cast through int8_t gives the sign whether or not plain char is signed: byte 0xFF
        // becomes -1, not 255.
        int16_t v = static_cast<int8_t>(values[i]);
        std::memcpy(out + 2 * i, &v, 2);
      }
    } else {
      std::memcpy(out, values, static_cast<size_t>(size * count));
    }
  };
  // A single element becomes a scalar written straight into the value field, so the type has to be
  // set for the host to read it properly.
  if (count == 1) {
    ZemVariable *v = ZEM_Gettmp();
    v->type = static_cast<uint8_t>(host);
    fill(reinterpret_cast<char *>(&v->value));
    return v;
  }
  ZemVariable *v = nullptr;
  char *data = ZEM_MakeTempVector(host, count, 1, &v);
  if (!data) stop(M_MALLOC_ERROR);
  fill(data);
  return v;
}

// A string value of the first n characters of a buffer of n + 1 bytes.
ZemVariable *chars_value(char *buffer, long n) {
  // The end mark goes one past the text, which is why the callers ask zeroed for one extra byte.
  buffer[n] = '\0';
  return ZEM_StrToSTRING(buffer);
}

// ---- The reading session: the file, its handle and its zMode ----
// Opens a path with the code of CDF_OPEN (or takes a handle), puts the file into
// zMode 2, and on every way out puts the previous zMode back and closes a file it
// opened. While a stop unwinds, the clean-up calls the library directly and raises
// no message.
class Session {
 public:
  Session(ZemVariable *file, bool count_vars) {
    ZEM_VarEnsureSimple(file);
    // Text is taken as a path, anything else as a handle. Only a handle obtained here is stored in
    // owned_handle_, and that field later decides whether the file gets closed.
    if (file->type == ZEM_TYP_TEXT) {
      path_ = text_of(file);
      from_path_ = true;
      ZemVariable *args[1] = {file};
      owned_handle_ = ZEM_cdf_open(1, args, nullptr);
      handle_var_ = owned_handle_;
    } else {
      handle_var_ = file;
    }
    // C++ runs no destructor for an object whose constructor throws, so a file opened above would
    // stay open without this block.
    try {
      record_ = find_handle(ZEM_LongScalar(handle_var_));
      id_ = record_->cdfId;
      long nz = 0;
      // The current zMode is read into previous_ before anything changes it, as it is the value to
      // put back.
      report_status(count_vars ? lib(FN_SELECT, IT_CDF, id_, FN_CONFIRM, IT_CDF_ZMODE, &previous_, FN_GET,
                                     IT_CDF_NUM_ZVARS, &nz, FN_END)
                               : lib(FN_SELECT, IT_CDF, id_, FN_CONFIRM, IT_CDF_ZMODE, &previous_, FN_END));
      if (previous_ != 2) {
        // Set before the select, so that a select that stops halfway is still undone by unwind. A
        // file already in zMode 2 is left untouched at both ends.
        changed_ = true;
        report_status(lib(FN_SELECT, IT_CDF_ZMODE, 2L, FN_END));
      }
    } catch (...) {
      unwind();  // a stop during the set-up: the destructor will not run
      throw;
    }
  }
  ~Session() { unwind(); }
  void unwind() {
    // Makes a second call harmless, for instance the destructor's after finish() has run.
    if (finished_) return;
    finished_ = true;
    // A stop is unwinding: no host messages from here.
    if (changed_) lib(FN_SELECT, IT_CDF, id_, FN_SELECT, IT_CDF_ZMODE, previous_, FN_END);
    if (owned_handle_) {
      // The library closes the file before its record is released, and a record that is no longer
      // active is left alone. The handle variable is released in either case.
      if (is_active(record_)) {
        lib(FN_SELECT, IT_CDF, id_, FN_CLOSE, IT_CDF, FN_END);
        release_record(record_);
      }
      ZEM_Deltmp(owned_handle_);
      owned_handle_ = nullptr;
    }
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  // The normal end: zMode back, a file opened here closed with CDF_CLOSE's code.
  void finish() {
    // Set first, so that a stop raised by the close below does not make the destructor clean up a
    // second time.
    finished_ = true;
    // The old zMode goes back while the file is still open; after the close the id can no longer
    // be used for it.
    if (changed_) lib(FN_SELECT, IT_CDF, id_, FN_SELECT, IT_CDF_ZMODE, previous_, FN_END);
    if (owned_handle_) {
      // The local owner releases the handle variable even if ZEM_cdf_close stops, and clearing the
      // member leaves one owner.
      Tmp handle(owned_handle_);
      owned_handle_ = nullptr;
      ZemVariable *args[1] = {handle.v};
      ZEM_cdf_close(1, args, nullptr);
    }
  }
  CDFid id() const { return id_; }
  ZemVariable *handle_var() const { return handle_var_; }
  bool from_path() const { return from_path_; }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  // handle_var_ is the one to pass to other routines: it equals owned_handle_ for a path and the
  // caller's own variable for a handle.
  ZemVariable *owned_handle_ = nullptr, *handle_var_ = nullptr;
  HandleRecord *record_ = nullptr;
  CDFid id_ = nullptr;
  long previous_ = 0;
  bool changed_ = false, finished_ = false, from_path_ = false;
};

// ---- Options shared by the per-variable parts ----
struct ReadOptions {
  bool encode = false, string = false, column = false;
  // -1 means not requested; options_of produces it from a keyword value of 0.
  long first = -1, count = -1;
};

// A variable's facts.
ZemVariable *readVarInfo(const Session &s, long num, bool encode, bool name_flag) {
  long type = 0, elems = 0, ndims = 0, sizes[kMaxDims] = {}, varys[kMaxDims] = {}, rec_vary = 0, written = 0,
       max_rec = -1, sparse = 0, ctype = 0, parms[kCompressionParms] = {}, pct = 0;
  char name[kNameMax + 1] = {};
  // Selects the file and variable for the whole function: the pad value calls further down name
  // neither. IT_ZVAR_COMPRESSION takes three targets in a row: the type, the parameters and the
  // percentage.
  report_status(lib(FN_SELECT, IT_CDF, s.id(), IT_ZVAR, num, FN_GET, IT_ZVAR_DATATYPE, &type, IT_ZVAR_NUM_ELEMS,
                    &elems, IT_ZVAR_NUM_DIMS, &ndims, IT_ZVAR_DIM_SIZES, sizes, IT_ZVAR_DIM_VARYS, varys,
                    IT_ZVAR_REC_VARY, &rec_vary, IT_ZVAR_NAME, name, IT_ZVAR_NUM_RECS_WRITTEN, &written,
                    IT_ZVAR_MAX_REC, &max_rec, IT_ZVAR_SPARSE_RECORDS, &sparse, IT_ZVAR_COMPRESSION, &ctype, parms,
                    &pct, FN_END));
  name[kNameMax] = '\0';
  if (ndims < 0 || ndims > kMaxDims) ndims = 0;  // never more sizes than the lists hold
  Tmp hash(new_hash());
  // With the flag set the name is left out because the caller already has it: CDF_READCDF uses it
  // as the key, and CDF_READVARIABLE was given it.
  if (!name_flag) hash_set_text(hash.v, "VarName", name);
  hash_set_text(hash.v, "DataType", CDFgetDataTypeString(type));
  hash_set_long(hash.v, "NumElems", elems);
  hash_set_text(hash.v, "RecVary", rec_vary == VARY ? "VARY" : "NOVARY");
  hash_set_long(hash.v, "NumDims", ndims);
  if (ndims > 0) {
    ZemVariable *dims = nullptr;
    const int64_t n = ndims;
    char *data = ZEM_MakeTempArray(ZEM_TYP_INT32, 1, &n, 0, &dims);
    if (!data) stop(M_MALLOC_ERROR);
    for (long i = 0; i < ndims; ++i) {
      int32_t v = static_cast<int32_t>(sizes[i]);
      std::memcpy(data + 4 * i, &v, 4);
    }
    hash_set(hash.v, "DimSizes", dims);
    // A row is 6 bytes, the length of NOVARY, with one row per dimension. VARY fills 4 bytes of
    // its row.
    const int64_t rows[2] = {6, n};
    ZemVariable *bytes = nullptr;
    char *b = ZEM_MakeTempArray(ZEM_TYP_UINT8, 2, rows, 1, &bytes);
    if (!b) stop(M_MALLOC_ERROR);
    Tmp bytes_tmp(bytes);
    for (long i = 0; i < ndims; ++i) std::memcpy(b + 6 * i, varys[i] == VARY ? "VARY" : "NOVARY", varys[i] == VARY ? 4 : 6);
    ZemVariable *arg[1] = {bytes};
    ZemVariable *strings = ZEM_CvtString(1, arg, nullptr);
    // If the conversion hands back its own argument, hash_set will release that variable, so the
    // owner here must let go of it first.
    if (strings == bytes) bytes_tmp.release();
    hash_set(hash.v, "DimVary", strings);
  }
  if (sparse != NO_SPARSERECORDS)
    hash_set_text(hash.v, "Sparseness", sparse == PAD_SPARSERECORDS    ? "PAD_SPARSERECORDS"
                                        : sparse == PREV_SPARSERECORDS ? "PREV_SPARSERECORDS"
                                                                        : "UNKNOWN");
  hash_set_long(hash.v, "NumWrittenRecs", written);
  // MaxRecNum appears only for a sparse variable with at least one written record.
  if (written > 0 && sparse != NO_SPARSERECORDS) hash_set_long(hash.v, "MaxRecNum", max_rec);
  // Having no pad value is an ordinary case, so the status is tested directly and PadValue is
  // simply left out.
  if (lib(FN_CONFIRM, IT_ZVAR_PAD_VALUE, FN_END) == CDF_OK) {
    long size = 0;
    lib(FN_GET, IT_LIB_DATATYPE_SIZE, type, &size, FN_END);
    // Ten CDF_CHAR elements of size 1 get 11 bytes; the extra one takes the end mark that
    // chars_value writes.
    Bytes pad = zeroed(elems, size, 1);
    lib(FN_GET, IT_ZVAR_PAD_VALUE, pad.get(), FN_END);
    ZemVariable *value = nullptr;
    if (is_char_type(type)) {
      value = chars_value(pad.get(), elems);
    } else if (encode && is_time_type(type)) {
      value = encodeEpoch(type, elems, pad.get());
    } else {
      int host = reading_host_type(type);
      // Unsigned pads are widened to the next signed host type so that no value turns negative: a
      // CDF_UINT1 of 200 stays 200 as an int16, and a CDF_UINT2 of 65535 stays 65535 as an int32.
      if (type == CDF_UINT1) host = ZEM_TYP_INT;
      if (type == CDF_UINT2) host = ZEM_TYP_INT32;
      if (host >= 0 && elems >= 1) {
        // One element: the pad of a numeric variable.
        const unsigned char *p = reinterpret_cast<unsigned char *>(pad.get());
        if (type == CDF_UINT1) {
          value = ZEM_GettmpInt(static_cast<int16_t>(p[0]));
        } else if (type == CDF_UINT2) {
          uint16_t u = 0;
          std::memcpy(&u, p, 2);
          value = ZEM_GettmpLong(u);
        } else {
          value = numeric_value(type, host, 1, pad.get());
        }
      }
    }
    if (value) hash_set(hash.v, "PadValue", value);
  }
  // Type 0 means uncompressed and adds no key. Only GZIP puts its parameter into the text, so
  // level 6 reads "GZIP.6".
  if (ctype != 0) {
    // Compression types: 1 run-length, 2 Huffman, 3 adaptive Huffman, 5 GZIP.
    char text[32];
    switch (ctype) {
      case 1: std::snprintf(text, sizeof text, "RLE.0"); break;
      case 2: std::snprintf(text, sizeof text, "HUFF.0"); break;
      case 3: std::snprintf(text, sizeof text, "AHUFF.0"); break;
      case 5: std::snprintf(text, sizeof text, "GZIP.%ld", parms[0]); break;
      default: std::snprintf(text, sizeof text, "UNKNOWN"); break;
    }
    hash_set_text(hash.v, "Compression", text);
  }
  return hash.release();
}

// A value-out variable: a temporary the called routines can store into.
ZemVariable *value_out() {
  ZemVariable *v = ZEM_Gettmp();
  // Without the temporary flag the variable can serve as an output argument, as a named variable
  // would, and be filled again by later calls.
  v->flags &= static_cast<uint8_t>(~ZEM_V_TEMP);
  return v;
}

// A variable's attribute entries through CDF_ATTGET's code; null when none.
ZemVariable *readVarAttrs(const Session &s, long num, bool encode) {
  long natts = 0;
  report_status(lib(FN_SELECT, IT_CDF, s.id(), FN_GET, IT_CDF_NUM_ATTRS, &natts, FN_END));
  if (natts < 1) return nullptr;
  // Stays empty until the first entry turns up, which is how a variable without entries yields
  // null instead of an empty hash.
  Tmp hash;
  Tmp out(value_out());
  for (long a = 0; a < natts; ++a) {
    long scope = 0;
    char name[kNameMax + 1] = {};
    report_status(lib(FN_SELECT, IT_CDF, s.id(), IT_ATTR, a, FN_GET, IT_ATTR_SCOPE, &scope, IT_ATTR_NAME, name, FN_END));
    name[kNameMax] = '\0';
    if (scope == kGlobalScope) continue;
    long type = 0, elems = 0;
    // A zEntry has the number of its variable. A status other than CDF_OK is taken as no entry for
    // this variable, and the attribute is skipped.
    if (lib(FN_SELECT, IT_ZENTRY, num, FN_GET, IT_ZENTRY_DATATYPE, &type, IT_ZENTRY_NUM_ELEMS, &elems, FN_END) !=
        CDF_OK)
      continue;
    Tmp anum(ZEM_GettmpLong(static_cast<int32_t>(a))), vnum(ZEM_GettmpLong(static_cast<int32_t>(num))),
        zflag(ZEM_GettmpLong(1));
    ZemVariable *args[5] = {s.handle_var(), anum.v, vnum.v, out.v, zflag.v};
    // Four empty names cover the positional arguments; the fifth name belongs to zflag, so names
    // and args must keep the same count.
    static const char kKeywords[] = "\0\0\0\0ZVARIABLE";
    ZEM_cdf_attget(5, args, kKeywords);
    if (!hash.v) hash.v = new_hash();
    if (encode && is_time_type(type)) {
      int64_t n = 0;
      char *data = nullptr;
      ZEM_VarGetData(out.v, &n, &data, 1);
      hash_set(hash.v, name, encodeEpoch(type, static_cast<long>(n), data));
    } else {
      // Copied because out is filled again for the next attribute.
      hash_set_copy(hash.v, name, out.v);
    }
  }
  return hash.release();
}

// A variable's data through CDF_VARGET's code, into `out`.
void readVarData(const Session &s, long num, ZemVariable *out, const ReadOptions &o) {
  // Owns the number arguments while args holds their bare pointers. Growth of the vector moves the
  // owners but not the host variables, so those pointers stay valid.
  std::vector<Tmp> temps;
  std::vector<ZemVariable *> args = {s.handle_var(), nullptr, out};
  temps.emplace_back(ZEM_GettmpLong(static_cast<int32_t>(num)));
  args[1] = temps.back().v;
  // Three NULs stand for the positional handle, variable number and output.
  std::string keywords(3, '\0');
  // Adds the argument and its name together, keeping both lists in step.
  auto add = [&](const char *name, long value) {
    temps.emplace_back(ZEM_GettmpLong(static_cast<int32_t>(value)));
    args.push_back(temps.back().v);
    keywords += name;
    keywords += '\0';
  };
  // Passed on every call, with 0 when no count was requested, while REC_START is left out
  // altogether in that case. REC_COUNT=5 arrives here as 5.
  add("REC_COUNT", o.count == -1 ? 0 : o.count);
  if (o.first != -1) add("REC_START", o.first);
  if (o.string) add("STRING", 1);
  if (o.column) add("TO_COLUMN_MAJOR", 1);
  add("ZVARIABLE", 1);
  ZEM_cdf_varget(static_cast<int>(args.size()), args.data(), keywords.data());
}

// ---- CDF_READCDF parts ----
ZemVariable *file_facts(const Session &s) {
  long ng = 0, na = 0, nz = 0, format = 0, majority = 0, version = 0, release = 0, increment = 0, encoding = 0,
       checksum = 0, leap = 0;
  report_status(lib(FN_SELECT, IT_CDF, s.id(), FN_GET, IT_CDF_NUM_GATTRS, &ng, IT_CDF_NUM_ATTRS, &na,
                    IT_CDF_NUM_ZVARS, &nz, IT_CDF_FORMAT, &format, IT_CDF_MAJORITY, &majority, IT_CDF_VERSION,
                    &version, IT_CDF_RELEASE, &release, IT_CDF_INCREMENT, &increment, IT_CDF_ENCODING, &encoding,
                    IT_CDF_CHECKSUM, &checksum, IT_CDF_LEAPSEC_DATE, &leap, FN_END));
  Tmp hash(new_hash());
  if (s.from_path()) hash_set_text(hash.v, "FileName", s.path().c_str());
  hash_set_long(hash.v, "NumGlobalAttrs", ng);
  // The total covers both scopes: with 12 attributes of which 5 are global, 7 are reported.
  hash_set_long(hash.v, "NumVariableAttrs", na - ng);
  hash_set_long(hash.v, "NumVariables", nz);
  hash_set_text(hash.v, "Format", format == SINGLE_FILE ? "SINGLE_FILE" : "MULTI_FILE");
  hash_set_text(hash.v, "Majority", code_name(kMajorityNames, 3, majority));
  // Room for three 64-bit numbers and their separators.
  char text[3 * 21 + 3];
  // A 64-bit number needs at most 20 characters with its sign, so three of them, two dots and the
  // end mark take 63 of the 66 bytes.
  std::snprintf(text, sizeof text, "%ld.%ld.%ld", version, release, increment);
  hash_set_text(hash.v, "Version", text);
  hash_set_text(hash.v, "Encoding", code_name(kEncodingNames, 22, encoding));
  // A date of -1 adds no key, and neither does a checksum code of 0 below.
  if (leap != -1) hash_set_long(hash.v, "LastLeapSecondAdded", leap);
  if (checksum != 0) hash_set_text(hash.v, "CheckSum", checksum == MD5_CHECKSUM ? "MD5_CHECKSUM" : "OTHER_CHECKSUM");
  return hash.release();
}

// The "GlobalAttrs" hash, or null when no global attribute has an entry.
ZemVariable *readGlobalAttrs(const Session &s, bool encode) {
  long ng = 0, na = 0;
  report_status(lib(FN_SELECT, IT_CDF, s.id(), FN_GET, IT_CDF_NUM_GATTRS, &ng, IT_CDF_NUM_ATTRS, &na, FN_END));
  if (ng == 0 || na <= 0) return nullptr;
  Tmp globals;
  // Both scopes share one numbering, so finding the global attributes means going through all na
  // numbers.
  for (long a = 0; a < na; ++a) {
    long scope = 0, entries = 0, max_entry = -1;
    char name[kNameMax + 1] = {};
    report_status(lib(FN_SELECT, IT_ATTR, a, FN_GET, IT_ATTR_SCOPE, &scope, IT_ATTR_NAME, name, FN_END));
    name[kNameMax] = '\0';
    if (scope != kGlobalScope) continue;
    report_status(lib(FN_GET, IT_ATTR_NUM_GENTRIES, &entries, IT_ATTR_MAX_GENTRY, &max_entry, FN_END));
    if (entries <= 0) continue;
    if (!globals.v) globals.v = new_hash();
    Tmp attr(new_hash());
    long found = 0;
    // The search ends at the highest entry number, whatever the count claims.
    for (long e = 0; found < entries && e <= max_entry; ++e) {
      long type = 0, elems = 0;
      // Entry numbers may have gaps. With entries 0 and 2 the count is 2 and the highest number 2:
      // entry 0 is found, 1 is skipped, 2 is found and the loop ends.
      if (lib(FN_SELECT, IT_GENTRY, e, FN_GET, IT_GENTRY_DATATYPE, &type, IT_GENTRY_NUM_ELEMS, &elems, FN_END) !=
          CDF_OK)
        continue;
      ++found;
      long size = 0;
      lib(FN_GET, IT_LIB_DATATYPE_SIZE, type, &size, FN_END);
      const int host = reading_host_type(type);
      // A type without a host counterpart, or an entry without elements, ends the command with the
      // attribute's name; the Session then cleans up.
      if (host < 0 || elems < 1) stop(M_BADATTRID, static_cast<const char *>(name));
      Bytes buffer = zeroed(elems, size, 1);
      report_status(lib(FN_GET, IT_GENTRY_DATA, buffer.get(), FN_END));
      ZemVariable *value;
      if (is_char_type(type)) {
        value = chars_value(buffer.get(), elems);
      } else if (encode && is_time_type(type)) {
        value = encodeEpoch(type, elems, buffer.get());
      } else {
        value = numeric_value(type, toZEMdataType(type, a, e), elems, buffer.get());
      }
      // The key is the entry number, not the position, so gaps remain visible in the result.
      hash_set(attr.v, ZEM_GettmpLong(static_cast<int32_t>(e)), value);
    }
    hash_set(globals.v, name, attr.release());
  }
  return globals.release();
}

// The "NoEntryAttrs" hash, or null when every attribute has an entry.
ZemVariable *no_entry_attrs(const Session &s) {
  long na = 0;
  report_status(lib(FN_SELECT, IT_CDF, s.id(), FN_GET, IT_CDF_NUM_ATTRS, &na, FN_END));
  std::vector<std::string> global, variable;
  for (long a = 0; a < na; ++a) {
    long scope = 0, ng = 0, nz = 0, nr = 0;
    char name[kNameMax + 1] = {};
    report_status(lib(FN_SELECT, IT_ATTR, a, FN_GET, IT_ATTR_SCOPE, &scope, IT_ATTR_NAME, name, FN_END));
    name[kNameMax] = '\0';
    if (scope == kGlobalScope) {
      report_status(lib(FN_GET, IT_ATTR_NUM_GENTRIES, &ng, FN_END));
      if (ng == 0) global.emplace_back(name);
    } else {
      // A variable attribute counts as empty only if it has neither zEntries nor rEntries.
      report_status(lib(FN_GET, IT_ATTR_NUM_ZENTRIES, &nz, IT_ATTR_NUM_RENTRIES, &nr, FN_END));
      if (nz == 0 && nr == 0) variable.emplace_back(name);
    }
  }
  if (global.empty() && variable.empty()) return nullptr;
  Tmp hash(new_hash());
  auto store = [&](const char *key, const std::vector<std::string> &names) {
    if (names.empty()) return;
    // One row of 256 bytes per name. The names were cut to kNameMax when read, so none can run
    // into the next row.
    const int64_t rows[2] = {static_cast<int64_t>(kNameMax), static_cast<int64_t>(names.size())};
    ZemVariable *bytes = nullptr;
    char *b = ZEM_MakeTempArray(ZEM_TYP_UINT8, 2, rows, 1, &bytes);
    if (!b) stop(M_MALLOC_ERROR);
    Tmp bytes_tmp(bytes);
    // A name of 256 characters fills its row; the row ends it.
    for (size_t i = 0; i < names.size(); ++i) std::memcpy(b + kNameMax * i, names[i].data(), names[i].size());
    ZemVariable *arg[1] = {bytes};
    ZemVariable *strings = ZEM_CvtString(1, arg, nullptr);
    if (strings == bytes) bytes_tmp.release();
    hash_set(hash.v, key, strings);
  };
  store("GlobalAttributes", global);
  store("VariableAttributes", variable);
  return hash.release();
}

// The VARS selection: names and numbers.
struct Selection {
  bool given = false;
  std::vector<std::string> names;
  std::vector<long> numbers;
  // Without VARS each variable is picked. Otherwise one exact match by name, case included, or by
  // number is enough, and a VARS entry that matches nothing has no effect.
  bool picks(const char *name, long num) const {
    if (!given) return true;
    for (const std::string &n : names)
      if (n == name) return true;
    for (long n : numbers)
      if (n == num) return true;
    return false;
  }
};
Selection selection_of(ZemVariable *vars) {
  Selection sel;
  if (!vars) return sel;
  sel.given = true;
  ZEM_VarEnsureSimple(vars);
  const bool array = (vars->flags & ZEM_V_ARR) != 0;
  // Copies by length and cuts at 256 characters; a null pointer gives an empty name instead of
  // being read.
  auto cut = [](const char *text, size_t n) { return std::string(text ? text : "", text ? std::min(n, kNameMax) : 0); };
  if (vars->type == ZEM_TYP_TEXT) {
    if (!array) {
      sel.names.push_back(cut(vars->value.str.s, vars->value.str.slen > 0 ? static_cast<size_t>(vars->value.str.slen) : 0));
    } else {
      // Each name is its own string's characters: never more than its length.
      const ZemArrayDesc *a = vars->value.arr;
      const ZemStringDesc *s = reinterpret_cast<const ZemStringDesc *>(a->data);
      for (int64_t i = 0; i < a->n_elts; ++i)
        sel.names.push_back(cut(s[i].s, s[i].slen > 0 ? static_cast<size_t>(s[i].slen) : 0));
    }
  } else if (!array) {
    sel.numbers.push_back(ZEM_LongScalar(vars));
  } else {
    ZemVariable *arg[1] = {vars};
    ZemVariable *longs = ZEM_CvtLng(1, arg);
    // The conversion may return its argument unchanged. That variable belongs to the caller, so it
    // is owned here only when it is a new one.
    Tmp owned(longs != vars ? longs : nullptr);
    const ZemArrayDesc *a = longs->value.arr;
    const int32_t *n = reinterpret_cast<const int32_t *>(a->data);
    for (int64_t i = 0; i < a->n_elts; ++i) sel.numbers.push_back(n[i]);
  }
  return sel;
}

ReadOptions options_of(const ReadSlots &kw) {
  ReadOptions o;
  o.encode = kw.encoding != 0;
  o.string = kw.string != 0;
  o.column = kw.to_column_major != 0;
  // The slot is 0 both for REC_START=0 and for no REC_START, and either way readVarData passes no
  // start.
  o.first = kw.rec_start == 0 ? -1 : kw.rec_start;
  o.count = kw.rec_count == 0 ? -1 : kw.rec_count;
  return o;
}

enum class Mode { Default, Info, Metadata, Globals, NoEntry, VarAttrs, DataOnly };

}  // namespace
}  // namespace zemcdf

using namespace zemcdf;

extern "C" {

ZemVariable *ZEM_cdf_readcdf(int argc, ZemVariable *argv[], const char *argk) {
  release_gate();
  KeywordParse parse(argc, argv, argk, readcdf_kwd);
  // Refers to the static slots, not to a copy. The routines called below parse tables with other
  // slots, so the values hold until readcdf_kwd is parsed again.
  const ReadSlots &kw = readcdf_slots;
  // Each comparison counts as 0 or 1, so the sum is the number of exclusive switches given.
  if ((kw.dataonly != 0) + (kw.metadata != 0) + (kw.info != 0) + (kw.globals != 0) + (kw.varattrs != 0) +
          (kw.noentry != 0) >
      1)
    stop(M_ONLY1ALLOWEDKEYWORDS, "/DATAONLY /METADATA /INFO /GLOBALS /VARATTRS /NOENTRY");
  const ReadOptions o = options_of(kw);
  const Mode mode = kw.dataonly   ? Mode::DataOnly
                    : kw.metadata ? Mode::Metadata
                    : kw.info     ? Mode::Info
                    : kw.globals  ? Mode::Globals
                    : kw.varattrs ? Mode::VarAttrs
                    : kw.noentry  ? Mode::NoEntry
                                  : Mode::Default;
  // Declared after parse and before the Tmp owners: on a stop the temporaries go first, then the
  // zMode and file are dealt with, and parse ends last.
  Session s(parse.arg(0), false);
  const Selection sel = selection_of(kw.vars);
  // A VARS selection limits the result to variables, so the three file-wide parts below are read
  // only without it.
  const bool whole = !sel.given;
  Tmp top, facts, globals, no_entry, variables;
  if (whole && (mode == Mode::Default || mode == Mode::Info)) facts.v = file_facts(s);
  if (whole && (mode == Mode::Default || mode == Mode::Metadata || mode == Mode::Globals))
    globals.v = readGlobalAttrs(s, o.encode);
  if (whole && (mode == Mode::Default || mode == Mode::NoEntry)) no_entry.v = no_entry_attrs(s);
  if (mode != Mode::Globals && mode != Mode::NoEntry) {
    long nz = 0;
    report_status(lib(FN_SELECT, IT_CDF, s.id(), FN_GET, IT_CDF_NUM_ZVARS, &nz, FN_END));
    if (nz > 0) variables.v = new_hash();
    // One output variable serves the whole loop, hence the copies into the hash below.
    Tmp out(nz > 0 ? value_out() : nullptr);
    for (long v = 0; v < nz; ++v) {
      char name[kNameMax + 1] = {};
      report_status(lib(FN_SELECT, IT_CDF, s.id(), IT_ZVAR, v, FN_GET, IT_ZVAR_NAME, name, FN_END));
      name[kNameMax] = '\0';
      if (!sel.picks(name, v)) continue;
      Tmp info, attrs;
      if (mode == Mode::Default || mode == Mode::Info) info.v = readVarInfo(s, v, o.encode, true);
      if (mode == Mode::Default || mode == Mode::Metadata || mode == Mode::VarAttrs)
        attrs.v = readVarAttrs(s, v, o.encode);
      const bool data = mode == Mode::Default || mode == Mode::DataOnly;
      if (data) readVarData(s, v, out.v, o);
      if (mode == Mode::Default) {
        Tmp entry(new_hash());
        hash_set(entry.v, "VarInfo", info.release());
        if (attrs.v) hash_set(entry.v, "VarAttrs", attrs.release());
        hash_set_copy(entry.v, "VarData", out.v);
        hash_set(variables.v, name, entry.release());
      } else if (mode == Mode::Info) {
        hash_set(variables.v, name, info.release());
      } else if (data) {
        hash_set_copy(variables.v, name, out.v);
      } else if (attrs.v) {
        // Reached for METADATA and VARATTRS. A variable without attribute entries gets no key at
        // all.
        hash_set(variables.v, name, attrs.release());
      }
    }
  }
  // What the result needs is in host memory by now, so the file can be closed before the hashes
  // are joined.
  s.finish();
  if (!whole || mode == Mode::VarAttrs || mode == Mode::DataOnly) {
    if (mode == Mode::Globals || mode == Mode::NoEntry) {
      if (whole) {
        Tmp &part = mode == Mode::Globals ? globals : no_entry;
        if (part.v) return part.release();
      }
      // With VARS given, GLOBALS and NOENTRY have nothing to report and return an empty hash.
      return new_hash();
    }
    // These cases return the variables directly, keyed by name, without the outer hash built
    // below.
    return variables.v ? variables.release() : new_hash();
  }
  if (mode == Mode::Globals) return globals.v ? globals.release() : new_hash();
  if (mode == Mode::NoEntry) return no_entry.v ? no_entry.release() : new_hash();
  top.v = new_hash();
  if (facts.v) hash_set(top.v, "CDFInfo", facts.release());
  if (globals.v && mode != Mode::Info) hash_set(top.v, "GlobalAttrs", globals.release());
  if (no_entry.v && mode == Mode::Default) hash_set(top.v, "NoEntryAttrs", no_entry.release());
  if (variables.v) {
    // The key depends on the mode: INFO stores the variables under "VarInfo", METADATA under
    // "VarAttrs" and the default under "Variables".
    const char *key = mode == Mode::Info ? "VarInfo" : mode == Mode::Metadata ? "VarAttrs" : "Variables";
    hash_set(top.v, key, variables.release());
  }
  return top.release();
}

ZemVariable *ZEM_cdf_readvariable(int argc, ZemVariable *argv[], const char *argk) {
  release_gate();
  KeywordParse parse(argc, argv, argk, readvariable_kwd);
  const ReadSlots &kw = readvariable_slots;
  if ((kw.dataonly != 0) + (kw.varattrs != 0) + (kw.info != 0) > 1)
    stop(M_ONLY1ALLOWEDKEYWORDS, "/DATAONLY /VARATTRS /INFO");
  const ReadOptions o = options_of(kw);
  Session s(parse.arg(0), true);
  ZemVariable *var_arg = parse.arg(1);
  int32_t isZ = 1;
  const long num = get_varnum(s.id(), var_arg, &isZ);
  // A negative number means the variable was not found. The result is then an empty hash, after
  // the file has been put back or closed in the normal way.
  if (num < 0) {
    s.finish();
    return new_hash();
  }
  // Asked for by name, the facts omit VarName; asked for by number, they include it.
  const bool by_name = var_arg->type == ZEM_TYP_TEXT;
  Tmp info, attrs, out;
  if (!kw.dataonly && !kw.varattrs) info.v = readVarInfo(s, num, o.encode, by_name);
  if (!kw.dataonly && !kw.info) attrs.v = readVarAttrs(s, num, o.encode);
  if (!kw.info && !kw.varattrs) {
    out.v = value_out();
    readVarData(s, num, out.v, o);
  }
  char name[kNameMax + 1] = {};
  // The name is needed as the key of a single-part result and must be read before finish() closes
  // the file. The full result uses fixed keys instead.
  if (kw.info || kw.varattrs || kw.dataonly) {
    report_status(lib(FN_SELECT, IT_CDF, s.id(), IT_ZVAR, num, FN_GET, IT_ZVAR_NAME, name, FN_END));
    name[kNameMax] = '\0';
  }
  s.finish();
  Tmp result(new_hash());
  if (kw.info) {
    hash_set(result.v, name, info.release());
  } else if (kw.varattrs) {
    // With no attribute entries the result stays an empty hash rather than holding the name with
    // nothing under it.
    if (attrs.v) hash_set(result.v, name, attrs.release());
  } else if (kw.dataonly) {
    hash_set_copy(result.v, name, out.v);
  } else {
    hash_set(result.v, "VarInfo", info.release());
    if (attrs.v) hash_set(result.v, "VarAttrs", attrs.release());
    // Copied, as out still owns its variable and releases it on return.
    hash_set_copy(result.v, "VarData", out.v);
  }
  return result.release();
}

}  // extern "C"
