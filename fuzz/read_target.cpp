// Fuzz target: the input is a file. It is opened with validation off and on and, when
// it opens, every get item there is walked in zMode 0 and 2 with read-only mode on and
// off: the file's facts, every attribute with its entries (values and strings), every
// variable's facts, pad value and values (single, hyper whole and strided, sequential,
// whole records), the allocated runs and the confirm items; then it is closed. Every
// answer must be a known status, every buffer is sized from what the library reports
// (at most kMaxBuffer bytes, exactly that size so an overrun is caught), and the file
// must be byte-identical afterwards. Then a copy is written to (see
// WriteAndReopen): entries, a variable, and records, values and deletes of every
// variable.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/strings.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/walk_items.h"

namespace cdf::fuzz {
namespace {

// Entries and variables walked per attribute or kind, however many a file claims.
constexpr long kMaxWalked = 48;
// Records asked about in the allocated-run items.
constexpr long kProbeRecords[] = {0, 1, 7, 100000, 0x7FFFFFFF};

// Buffers of exactly the size an answer needs.
struct Buffer {
  std::vector<unsigned char> bytes;
  // A buffer for numElems elements of dataType, or null when the answer would not
  // fit kMaxBuffer (the item is then not asked).
  unsigned char *For(long dataType, long numElems) {
    long elemSize = 0;
    if (CallCDFlib(FN_GET, IT_LIB_DATATYPE_SIZE, dataType, &elemSize, FN_END) != CDF_OK || elemSize <= 0 ||
        numElems <= 0 || numElems > static_cast<long>(kMaxBuffer) / elemSize)
      return nullptr;
    bytes.assign(static_cast<std::size_t>(elemSize * numElems), 0);
    return bytes.data();
  }
};

CDFstatus Get(long item, void *out, const char *what) { return Known(CallCDFlib(FN_GET, item, out, FN_END), what); }

void WalkFile() {
  long v = 0;
  const long items[] = {IT_CDF_ENCODING,     IT_CDF_MAJORITY,   IT_CDF_FORMAT,         IT_CDF_NUM_RVARS,
                        IT_CDF_NUM_ZVARS,    IT_CDF_NUM_ATTRS,  IT_CDF_NUM_GATTRS,     IT_CDF_NUM_VATTRS,
                        IT_CDF_VERSION,      IT_CDF_RELEASE,    IT_CDF_INCREMENT,      IT_CDF_CHECKSUM,
                        IT_CDF_LEAPSEC_DATE, IT_RVARS_NUM_DIMS, IT_RVARS_MAX_REC,      IT_ZVARS_MAX_REC,
                        IT_CDF_DECODING,     IT_CDF_ZMODE,      IT_CDF_READ_ONLY_MODE, IT_CDF_NEG_ZERO_MODE};
  for (long item : items) Known(CallCDFlib(FN_GET, item, &v, FN_END), "file item");
  std::vector<long> dims(CDF_MAX_DIMS);
  Get(IT_RVARS_DIM_SIZES, dims.data(), "rDimension sizes");
  std::vector<char> text(CDF_COPYRIGHT_LEN + 1);
  Get(IT_CDF_COPYRIGHT_TEXT, text.data(), "copyright");
  long type = 0, pct = 0;
  std::vector<long> parms(kMaxParms);
  Known(CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &type, parms.data(), &pct, FN_END), "file compression");
  std::vector<char> name(CDF_PATHNAME_LEN + 1);
  Known(CallCDFlib(FN_CONFIRM, IT_CDF_NAME, name.data(), FN_END), "file name");
  Known(CallCDFlib(FN_CONFIRM, IT_CDF_CHECKSUM, FN_END), "checksum verification");
}

// The entries of the current attribute of one kind (0 g, 1 r, 2 z).
void WalkEntries(int kind, long max, Buffer &buffer) {
  static const long select[] = {IT_GENTRY, IT_RENTRY, IT_ZENTRY};
  static const long type[] = {IT_GENTRY_DATATYPE, IT_RENTRY_DATATYPE, IT_ZENTRY_DATATYPE};
  static const long elems[] = {IT_GENTRY_NUM_ELEMS, IT_RENTRY_NUM_ELEMS, IT_ZENTRY_NUM_ELEMS};
  static const long data[] = {IT_GENTRY_DATA, IT_RENTRY_DATA, IT_ZENTRY_DATA};
  static const long exists[] = {IT_GENTRY_EXISTS, IT_RENTRY_EXISTS, IT_ZENTRY_EXISTS};
  for (long e = 0; e <= std::min(max, kMaxWalked); ++e) {
    Known(CallCDFlib(FN_CONFIRM, exists[kind], e, FN_END), "entry existence");
    if (IsError(Known(CallCDFlib(FN_SELECT, select[kind], e, FN_END), "select entry"))) continue;
    long dataType = 0, numElems = 0;
    const CDFstatus ts = Get(type[kind], &dataType, "entry type");
    const CDFstatus ns = Get(elems[kind], &numElems, "entry elements");
    if (ts == CDF_OK && ns == CDF_OK)
      if (unsigned char *out = buffer.For(dataType, numElems)) Get(data[kind], out, "entry data");
    if (kind == 1) continue;
    long count = 0;
    Get(kind == 0 ? IT_GRENTRY_NUM_STRINGS : IT_ZENTRY_NUM_STRINGS, &count, "entry string count");
    char **strings = nullptr;
    count = 0;
    const CDFstatus ss =
        Known(CallCDFlib(FN_GET, kind == 0 ? IT_GRENTRY_STRINGS : IT_ZENTRY_STRINGS, &count, &strings, FN_END),
              "entry strings");
    if (ss == CDF_OK && strings != nullptr) CDF_Free_String(count, strings);
  }
}

void WalkAttributes(Buffer &buffer) {
  long numAttrs = 0;
  Get(IT_CDF_NUM_ATTRS, &numAttrs, "attribute count");
  for (long a = 0; a < std::min(numAttrs, kMaxWalked); ++a) {
    if (IsError(Known(CallCDFlib(FN_SELECT, IT_ATTR, a, FN_END), "select attribute"))) continue;
    std::vector<char> name(CDF_ATTR_NAME_LEN256 + 1);
    long v = 0, number = -1;
    if (Get(IT_ATTR_NAME, name.data(), "attribute name") == CDF_OK) {
      if (std::memchr(name.data(), 0, name.size()) == nullptr) Fail("attribute name without an end");
      Known(CallCDFlib(FN_GET, IT_ATTR_NUMBER, name.data(), &number, FN_END), "attribute number");
      Known(CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, name.data(), FN_END), "attribute existence");
    }
    Get(IT_ATTR_SCOPE, &v, "attribute scope");
    for (long item : {IT_ATTR_NUM_GENTRIES, IT_ATTR_NUM_RENTRIES, IT_ATTR_NUM_ZENTRIES})
      Get(item, &v, "attribute entry count");
    const long maxItems[] = {IT_ATTR_MAX_GENTRY, IT_ATTR_MAX_RENTRY, IT_ATTR_MAX_ZENTRY};
    for (int k = 0; k < 3; ++k) {
      long max = -1;
      if (Get(maxItems[k], &max, "attribute last entry") != CDF_OK) max = kMaxWalked;
      WalkEntries(k, max, buffer);
    }
  }
}


// The selection and value items of one kind of variable (in zMode 0 rVariables share
// the record and index selections of every rVariable).
struct ValueItems {
  long var, recNumber, recCount, recInterval, indices, counts, intervals, value, hyper, seqPosition, seqValue,
      recordsNumber, recordData, maxRec;
};
constexpr ValueItems kRItems{IT_RVAR,           IT_RVARS_REC_NUMBER,    IT_RVARS_REC_COUNT, IT_RVARS_REC_INTERVAL,
                             IT_RVARS_DIM_INDICES, IT_RVARS_DIM_COUNTS, IT_RVARS_DIM_INTERVALS, IT_RVAR_VALUE,
                             IT_RVAR_HYPERDATA, IT_RVAR_SEQ_POSITION,   IT_RVAR_SEQ_VALUE,  IT_RVARS_REC_NUMBER,
                             IT_RVARS_RECORD_DATA, IT_RVAR_MAX_REC};
constexpr ValueItems kZItems{IT_ZVAR,           IT_ZVAR_REC_NUMBER,     IT_ZVAR_REC_COUNT,  IT_ZVAR_REC_INTERVAL,
                             IT_ZVAR_DIM_INDICES, IT_ZVAR_DIM_COUNTS,   IT_ZVAR_DIM_INTERVALS, IT_ZVAR_VALUE,
                             IT_ZVAR_HYPERDATA, IT_ZVAR_SEQ_POSITION,   IT_ZVAR_SEQ_VALUE,  IT_ZVARS_REC_NUMBER,
                             IT_ZVARS_RECORD_DATA, IT_ZVAR_MAX_REC};

// Records read by the hyper and sequential walks, however many a variable claims.
constexpr long kMaxRecordsRead = 8;

// Reads the values of variable n (already selected) whose value is valueBytes long:
// single values at the first and last index of the first record, of one between it and
// the last, of the last and of the one after the last (missing: pads), a hyper read of
// whole records, a strided one (every second record and index), a few sequential
// values and whole records at the same four places.
void WalkValues(const ValueItems &it, long n, long valueBytes, const std::vector<long> &dims, Buffer &buffer) {
  long maxRec = -1;
  if (Get(it.maxRec, &maxRec, "variable last record") != CDF_OK) maxRec = 0;
  const long lastRecord = std::max(0L, std::min(maxRec, 1000000L));
  // The records probed one by one: the first, one inside, the last, the one after it.
  const long probed[] = {0L, lastRecord / 2, lastRecord, std::max(0L, maxRec + 1)};
  const auto numDims = dims.size();
  long perRecord = 1;
  for (long d : dims) {
    if (d <= 0 || d > static_cast<long>(kMaxBuffer)) return;
    perRecord *= d;
    if (perRecord > static_cast<long>(kMaxBuffer)) return;
  }
  if (valueBytes <= 0 || perRecord > static_cast<long>(kMaxBuffer) / valueBytes) return;
  const long recordBytes = perRecord * valueBytes;
  std::vector<long> first(numDims, 0), last(numDims), ones(numDims, 1), twos(numDims, 2), halves(numDims);
  for (std::size_t d = 0; d < numDims; ++d) {
    last[d] = dims[d] - 1;
    halves[d] = (dims[d] + 1) / 2;
  }
  auto bytes = [&buffer](long count) {
    buffer.bytes.assign(static_cast<std::size_t>(count), 0);
    return buffer.bytes.data();
  };
  for (long record : probed)
    for (const auto *at : {&first, &last}) {
      Known(CallCDFlib(FN_SELECT, it.recNumber, record, FN_SELECT, it.indices, at->data(), FN_END), "select value");
      Get(it.value, bytes(valueBytes), "single value");
    }
  // Whole records, then every second record and index.
  const long records = std::min(lastRecord + 1, kMaxRecordsRead);
  for (bool strided : {false, true}) {
    const long count = strided ? (records + 1) / 2 : records;
    long values = count;
    for (std::size_t d = 0; d < numDims; ++d) values *= strided ? halves[d] : dims[d];
    if (values > static_cast<long>(kMaxBuffer) / valueBytes) continue;
    Known(CallCDFlib(FN_SELECT, it.recNumber, 0L, FN_SELECT, it.recCount, count, FN_SELECT, it.recInterval,
                     strided ? 2L : 1L, FN_SELECT, it.indices, first.data(), FN_SELECT, it.counts,
                     strided ? halves.data() : dims.data(), FN_SELECT, it.intervals,
                     strided ? twos.data() : ones.data(), FN_END),
          "select hyper");
    Get(it.hyper, bytes(values * valueBytes), strided ? "strided hyper read" : "hyper read");
  }
  Known(CallCDFlib(FN_SELECT, it.seqPosition, 0L, first.data(), FN_END), "sequential position");
  for (long i = 0; i < std::min(kMaxRecordsRead, perRecord * records); ++i)
    if (IsError(Get(it.seqValue, bytes(valueBytes), "sequential value"))) break;
  const long nums[1] = {n};
  for (long record : probed)
    Known(CallCDFlib(FN_SELECT, it.recordsNumber, record, FN_GET, it.recordData, 1L, nums, bytes(recordBytes),
                     FN_END),
          "whole record");
}

void WalkVariables(bool z, Buffer &buffer) {
  long count = 0;
  Get(z ? IT_CDF_NUM_ZVARS : IT_CDF_NUM_RVARS, &count, "variable count");
  const auto facts = test::VariableFactItems(z);
  for (long n = 0; n < std::min(count, kMaxWalked); ++n) {
    if (IsError(Known(CallCDFlib(FN_SELECT, z ? IT_ZVAR : IT_RVAR, n, FN_END), "select variable"))) continue;
    long v = 0;
    for (long item : facts) Get(item, &v, "variable fact");
    std::vector<long> dims(CDF_MAX_DIMS);
    if (z) {
      Get(IT_ZVAR_NUM_DIMS, &v, "variable dimension count");
      Get(IT_ZVAR_DIM_SIZES, dims.data(), "variable dimension sizes");
    }
    Get(z ? IT_ZVAR_DIM_VARYS : IT_RVAR_DIM_VARYS, dims.data(), "variable dimension variances");
    std::vector<char> name(CDF_VAR_NAME_LEN256 + 1);
    if (Get(z ? IT_ZVAR_NAME : IT_RVAR_NAME, name.data(), "variable name") == CDF_OK) {
      if (std::memchr(name.data(), 0, name.size()) == nullptr) Fail("variable name without an end");
      long number = -1;
      Known(CallCDFlib(FN_GET, z ? IT_ZVAR_NUMBER : IT_RVAR_NUMBER, name.data(), &number, FN_END), "variable number");
      Known(CallCDFlib(FN_CONFIRM, z ? IT_ZVAR_EXISTS : IT_RVAR_EXISTS, name.data(), FN_END), "variable existence");
    }
    long type = 0, pct = 0;
    std::vector<long> parms(kMaxParms);
    Known(CallCDFlib(FN_GET, z ? IT_ZVAR_COMPRESSION : IT_RVAR_COMPRESSION, &type, parms.data(), &pct, FN_END),
          "variable compression");
    Known(CallCDFlib(FN_GET, z ? IT_ZVAR_SPARSE_ARRAYS : IT_RVAR_SPARSE_ARRAYS, &type, parms.data(), &pct, FN_END),
          "variable sparse arrays");
    for (long item :
         {z ? IT_ZVAR_NEXT_ALLOC_REC : IT_RVAR_NEXT_ALLOC_REC, z ? IT_ZVAR_ALLOC_RUN_LAST : IT_RVAR_ALLOC_RUN_LAST})
      for (long record : kProbeRecords) Known(CallCDFlib(FN_GET, item, record, &v, FN_END), "allocated run");
    long dataType = 0, numElems = 0;
    if (Get(z ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE, &dataType, "variable type") == CDF_OK &&
        Get(z ? IT_ZVAR_NUM_ELEMS : IT_RVAR_NUM_ELEMS, &numElems, "variable elements") == CDF_OK)
      if (unsigned char *out = buffer.For(dataType, numElems)) {
        Get(z ? IT_ZVAR_PAD_VALUE : IT_RVAR_PAD_VALUE, out, "pad value");
        long numDims = 0;
        std::vector<long> sizes(CDF_MAX_DIMS);
        if (Get(z ? IT_ZVAR_NUM_DIMS : IT_RVARS_NUM_DIMS, &numDims, "dimension count") == CDF_OK &&
            numDims >= 0 && numDims <= CDF_MAX_DIMS &&
            Get(z ? IT_ZVAR_DIM_SIZES : IT_RVARS_DIM_SIZES, sizes.data(), "dimension sizes") == CDF_OK) {
          sizes.resize(static_cast<std::size_t>(numDims));
          const long valueBytes = static_cast<long>(buffer.bytes.size());
          WalkValues(z ? kZItems : kRItems, n, valueBytes, sizes, buffer);
          // The walk moved the selections: the variable stays current for the next one.
          Known(CallCDFlib(FN_SELECT, z ? IT_ZVAR : IT_RVAR, n, FN_END), "select variable");
        }
      }
  }
}

void Walk() {
  Buffer buffer;
  for (long readOnly : {kReadOnlyOn, kReadOnlyOff}) {
    Known(CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, readOnly, FN_END), "read-only mode");
    for (long zMode : {0L, 2L}) {
      Known(CallCDFlib(FN_SELECT, IT_CDF_ZMODE, zMode, FN_END), "zMode");
      WalkFile();
      WalkAttributes(buffer);
      WalkVariables(false, buffer);
      WalkVariables(true, buffer);
    }
  }
}

// Whether the input still validates with zero bytes after it up to the size the writes
// gave `written`. A damaged input can pass validation only because a link of it points
// past its end (a read that fails passes there); once writes extend the file, that link
// lands on a new record and the file no longer validates, through no fault of the
// writes. Such inputs are not held to the rule below.
bool StillValidWhenFollowedByZeros(const std::uint8_t *data, std::size_t size, const std::string &written) {
  static const std::string path = ScratchPath("p.cdf"), base = ScratchPath("p");
  std::error_code error;
  const auto grown = std::filesystem::file_size(written, error);
  if (error) return true;
  std::vector<std::uint8_t> padded(data, data + size);
  if (grown > padded.size()) padded.resize(static_cast<std::size_t>(grown), 0);
  WriteWhole(path, padded.data(), padded.size());
  CDFsetValidate(VALIDATE_MODE_ON);
  CDFid id = nullptr;
  const CDFstatus s = Known(CallCDFlib(FN_OPEN, IT_CDF, base.c_str(), &id, FN_END), "open of the padded input");
  CDFsetValidate(0);
  if (!IsError(s)) Known(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close of the padded input");
  CloseEverything();
  return s == CDF_OK;
}

// Variables written per kind in the write phase, however many a file claims.
constexpr long kMaxWrittenVars = 8;
// The most bytes of records one write may make the library allocate or pad (its
// blocking factor's records, or the records before the one written); a file may claim
// a blocking factor or a maximum record of billions, which a write honours at that
// cost.
constexpr long kMaxWrittenBytes = 16L << 20;

// The writes of one variable (selected): one value at the first index of record 0 and
// a whole record at 0 and at maxRec + 1 (through the all-variables record items). The
// bytes are a fixed pattern of the sizes the library reports; nothing is written when
// they cannot be had or exceed kMaxBuffer, or when a write would allocate more than
// kMaxWrittenBytes, and the record after the last only within that bound.
void WriteRecords(const ValueItems &it, bool z, long n, long maxRec) {
  long dataType = 0, numElems = 0, elemSize = 0, numDims = 0, blocking = 0;
  std::vector<long> sizes(CDF_MAX_DIMS), zeros(CDF_MAX_DIMS, 0);
  if (Get(z ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE, &dataType, "variable type") != CDF_OK ||
      Get(z ? IT_ZVAR_NUM_ELEMS : IT_RVAR_NUM_ELEMS, &numElems, "variable elements") != CDF_OK ||
      Known(CallCDFlib(FN_GET, IT_LIB_DATATYPE_SIZE, dataType, &elemSize, FN_END), "type size") != CDF_OK ||
      Get(z ? IT_ZVAR_NUM_DIMS : IT_RVARS_NUM_DIMS, &numDims, "dimension count") != CDF_OK || numDims < 0 ||
      numDims > CDF_MAX_DIMS ||
      Get(z ? IT_ZVAR_DIM_SIZES : IT_RVARS_DIM_SIZES, sizes.data(), "dimension sizes") != CDF_OK)
    return;
  if (elemSize <= 0 || numElems <= 0 || numElems > static_cast<long>(kMaxBuffer) / elemSize) return;
  long recordBytes = elemSize * numElems;
  for (long d = 0; d < numDims && recordBytes > 0; ++d) {
    const bool fits = sizes[d] > 0 && sizes[d] <= static_cast<long>(kMaxBuffer) / recordBytes;
    recordBytes = fits ? recordBytes * sizes[d] : 0;
  }
  if (recordBytes <= 0) return;
  if (Get(z ? IT_ZVAR_BLOCKING_FACTOR : IT_RVAR_BLOCKING_FACTOR, &blocking, "blocking factor") != CDF_OK ||
      blocking > kMaxWrittenBytes / recordBytes)
    return;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(recordBytes));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(0x31 + i % 7);
  Known(CallCDFlib(FN_SELECT, it.recNumber, 0L, FN_SELECT, it.indices, zeros.data(), FN_PUT, it.value, bytes.data(),
                   FN_END),
        "value put");
  const long nums[1] = {n};
  const long after = std::max(0L, maxRec + 1);
  for (long record : {0L, after <= kMaxWrittenBytes / recordBytes ? after : 0L})
    Known(CallCDFlib(FN_SELECT, it.recordsNumber, record, FN_PUT, it.recordData, 1L, nums, bytes.data(), FN_END),
          "whole record put");
}

// Writes to each variable of a kind (zMode 0): its records and value (WriteRecords),
// then a delete of the records from the middle of those it had to one after it.
void WriteVariables(bool z) {
  const ValueItems &it = z ? kZItems : kRItems;
  long count = 0;
  Get(z ? IT_CDF_NUM_ZVARS : IT_CDF_NUM_RVARS, &count, "variable count to write");
  for (long n = 0; n < std::min(count, kMaxWrittenVars); ++n) {
    if (IsError(Known(CallCDFlib(FN_SELECT, it.var, n, FN_END), "select variable to write"))) continue;
    long maxRec = -1;
    if (Get(it.maxRec, &maxRec, "variable last record") != CDF_OK) maxRec = -1;
    WriteRecords(it, z, n, maxRec);
    const long middle = std::max(0L, maxRec / 2);
    Known(CallCDFlib(FN_SELECT, it.var, n, FN_DELETE, z ? IT_ZVAR_REC_RANGE : IT_RVAR_REC_RANGE, middle, middle + 1,
                     FN_END),
          "record range delete");
  }
}

// Writes to a copy of the file: a new attribute with entries of every kind, a replaced
// and a new gEntry, a new zVariable, records, values and a record-range delete of each
// variable (WriteVariables), then close. A file that passed validation must pass it
// again afterwards; every status must be known.
void WriteAndReopen(const std::uint8_t *data, std::size_t size, bool validated) {
  static const std::string path = ScratchPath("w.cdf"), base = ScratchPath("w");
  WriteWhole(path, data, size);
  CDFsetValidate(validated ? VALIDATE_MODE_ON : 0);
  CDFid id = nullptr;
  const CDFstatus s = Known(CallCDFlib(FN_OPEN, IT_CDF, base.c_str(), &id, FN_END), "open to write");
  CDFsetValidate(0);
  if (IsError(s)) return;
  long num = -1, dims[1] = {2}, varys[1] = {VARY};
  const std::int32_t ints[2] = {5, 6};
  Known(CallCDFlib(FN_CREATE, IT_ATTR, "fuzz_new", VARIABLE_SCOPE, &num, FN_END), "create attribute");
  Known(CallCDFlib(FN_SELECT, IT_ZENTRY, 1L, FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 2L, ints, FN_END), "zEntry");
  Known(CallCDFlib(FN_SELECT, IT_RENTRY, 0L, FN_PUT, IT_RENTRY_DATA, CDF_CHAR, 3L, "abc", FN_END), "rEntry");
  Known(
      CallCDFlib(FN_SELECT, IT_ATTR, 0L, FN_SELECT, IT_GENTRY, 7L, FN_PUT, IT_GENTRY_DATA, CDF_INT4, 1L, ints, FN_END),
      "gEntry");
  Known(
      CallCDFlib(FN_SELECT, IT_ATTR, 0L, FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_INT4, 2L, ints, FN_END),
      "gEntry replaced");
  Known(CallCDFlib(FN_CREATE, IT_ZVAR, "fuzz_z", CDF_INT4, 1L, 1L, dims, VARY, varys, &num, FN_END), "zVariable");
  WriteVariables(false);
  WriteVariables(true);
  const CDFstatus closed = Known(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close after writes");
  CloseEverything();
  if (closed != CDF_OK) return;
  CDFsetValidate(VALIDATE_MODE_ON);
  const CDFstatus again = Known(CallCDFlib(FN_OPEN, IT_CDF, base.c_str(), &id, FN_END), "reopen");
  CDFsetValidate(0);
  if (!IsError(again)) Known(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close");
  CloseEverything();
  if (validated && s == CDF_OK && again != CDF_OK && StillValidWhenFollowedByZeros(data, size, path))
    Fail("writes left a file that fails validation", again);
}

}  // namespace
}  // namespace cdf::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace cdf::fuzz;
  if (size > kMaxInput) return 0;
  static const std::string path = ScratchPath("r.cdf"), base = ScratchPath("r");
  WriteWhole(path, data, size);
  bool validated = false;
  for (long validate : {0L, VALIDATE_MODE_ON}) {
    CDFsetValidate(validate);
    CDFid id = nullptr;
    const CDFstatus s = Known(CallCDFlib(FN_OPEN, IT_CDF, base.c_str(), &id, FN_END), "open");
    if (validate != 0) validated = s == CDF_OK;
    if (!IsError(s)) {
      Walk();
      Known(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close");
    }
    CloseEverything();
    // Only get, select and confirm items were used: the file is as it was.
    const std::vector<unsigned char> after = ReadWhole(path);
    if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0))
      Fail("a file opened only to read changed", static_cast<long>(validate));
  }
  CDFsetValidate(0);
  WriteAndReopen(data, size, validated);
  return 0;
}
