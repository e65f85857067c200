// File routines: create, open, inquire, document, checksum, close, delete, the
// process-wide switches and status texts.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "code_names.h"
#include "keywords.h"
#include "routines.h"
#include "spine.h"
#include "core/status.h"

namespace zemcdf {
namespace {

constexpr long kReadOnlyOn = -1;  // IT_CDF_READ_ONLY_MODE: read-only on

// The path handed to the library: a text longer than 4 characters ending in
// ".cdf" (any case) loses that suffix. A private copy: the caller's text is
// never written.
std::string library_path(const char *text) {
  std::string path = text;
  size_t n = path.size();
  if (n > 4 && path[n - 4] == '.' && ZEM_CDFStrieq(path.c_str() + n - 3, "cdf")) path.resize(n - 4);
  return path;
}

// A handle record taken for a create or an open and not yet handed out. When the
// command ends before that (a stop, a failed library call), the file it opened is
// closed and the record goes back to the free list.
class NewRecord {
 public:
  NewRecord() : record_(acquire_record()) {}
  ~NewRecord() {
    if (!record_) return;
    if (open_) lib(FN_SELECT, IT_CDF, record_->cdfId, FN_CLOSE, IT_CDF, FN_END);
    release_record(record_);
  }
  NewRecord(const NewRecord &) = delete;
  NewRecord &operator=(const NewRecord &) = delete;
  HandleRecord *get() const { return record_; }
  void file_opened() { open_ = true; }
  // The record is handed out: it stays in `active`.
  int32_t keep() {
    HandleRecord *r = record_;
    record_ = nullptr;
    return handle_of(r);
  }
 private:
  HandleRecord *record_;
  bool open_ = false;
};

// Removes an existing file by name: exactly <path>.cdf, the name create tests,
// then the variable files <path>.v0, .v1, ... and <path>.z0, .z1, ... up to the
// first that is missing. A path that the library would expand (a "~" or "$") or
// that does not fit a path buffer is not removed.
CDFstatus remove_by_name(const std::string &path) {
  if (path.find_first_of("~$") != std::string::npos) return CDF_DELETE_ERROR;
  std::string main_file = path + ".cdf";
  if (main_file.size() > static_cast<size_t>(CDF_PATHNAME_LEN)) return CDF_DELETE_ERROR;
  if (unlink(main_file.c_str()) != 0) return CDF_DELETE_ERROR;
  for (const char *kind : {".v", ".z"})
    for (long n = 0;; ++n)
      if (unlink((path + kind + std::to_string(n)).c_str()) != 0) break;
  return CDF_OK;
}

// Removes the existing CDF of a path before it is created again: through the
// library when it opens (a warning or informational status included), else by
// name. A file the library opened but could not delete is closed again.
CDFstatus remove_existing(const std::string &path) {
  CDFid id = nullptr;
  CDFstatus status = lib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END);
  if (cdf::IsError(status)) return remove_by_name(path);
  CDFstatus deleted = lib(FN_SELECT, IT_CDF, id, FN_DELETE, IT_CDF, FN_END);
  if (cdf::IsError(deleted)) lib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
  return deleted;
}

// The one non-zero slot's value among n slots: 0 when none is set, -1 when more
// than one is.
long chosen_code(const int32_t *slots, int n) {
  long sum = 0;
  int set = 0;
  for (int i = 0; i < n; ++i)
    if (slots[i]) sum += slots[i], ++set;
  return set > 1 ? -1 : sum;
}

// After a failed close or delete: a record the library has released (its id no
// longer selects) is released here too, so the handle cannot reach another file.
void release_if_gone(HandleRecord *r) {
  if (lib(FN_SELECT, IT_CDF, r->cdfId, FN_END) == BAD_CDF_ID) release_record(r);
}

// The CDF_INQUIRE structure: tag table (DIM's length set before each use).
int64_t inquire_dim_dims[2] = {1, 1};
ZemStructTagDef inquire_tags[] = {
    {"NDIMS", nullptr, ZEM_TYP_INT32, 0},   {"DECODING", nullptr, ZEM_TYP_TEXT, 0},
    {"ENCODING", nullptr, ZEM_TYP_TEXT, 0}, {"MAJORITY", nullptr, ZEM_TYP_TEXT, 0},
    {"MAXREC", nullptr, ZEM_TYP_INT32, 0},  {"NVARS", nullptr, ZEM_TYP_INT32, 0},
    {"NZVARS", nullptr, ZEM_TYP_INT32, 0},  {"NATTS", nullptr, ZEM_TYP_INT32, 0},
    {"VERSION", nullptr, ZEM_TYP_TEXT, 0},  {"DIM", inquire_dim_dims, ZEM_TYP_INT32, 0},
    {nullptr, nullptr, 0, 0},
};

// The structure definition for a DIM of n sizes and its tag offsets, made once per
// length (the host keeps structure definitions for the process).
struct InquireLayout {
  ZemStructDef def = nullptr;
  int64_t offset[10] = {};
};
const InquireLayout &inquire_layout(long n) {
  static InquireLayout layouts[CDF_MAX_DIMS + 1];
  InquireLayout &l = layouts[n];
  if (!l.def) {
    inquire_dim_dims[1] = n > 0 ? n : 1;
    ZemStructDef def = ZEM_MakeStruct(nullptr, inquire_tags);
    for (int tag = 0; tag < 10; ++tag) l.offset[tag] = ZEM_StructTagInfoByIndex(def, tag, ZEM_MSG_STOP, nullptr);
    l.def = def;
  }
  return l;
}

}  // namespace
}  // namespace zemcdf

using namespace zemcdf;

extern "C" {

ZemVariable *ZEM_cdf_create(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, create_kwd);
  const CreateSlots &kw = create_slots;
  ZemVariable *path_arg = parse.arg(0);
  require_string(path_arg);
  const std::string path = library_path(text_of(path_arg));

  // Every argument is checked before a record is taken.
  HandleRecord shape{};
  shape.majority = kw.col_major ? COL_MAJOR : ROW_MAJOR;
  shape.format = kw.single_file ? SINGLE_FILE : (kw.multi_file ? MULTI_FILE : SINGLE_FILE);
  long sizes[CDF_MAX_DIMS] = {};
  if (parse.count() > 1) {
    ZemVariable *dims = parse.arg(1);
    ZEM_VarEnsureSimple(dims);
    long n = (dims->flags & ZEM_V_ARR) ? static_cast<long>(dims->value.arr->n_elts) : 1;
    if (n > ZEM_MAX_ARRAY_DIM) ZEM_Message_BADARRDNUM(ZEM_MSG_STOP);
    shape.rDimCount = n;
    revdims(dims, sizes, &shape);
  }
  long decoding = chosen_code(kw.decoding, kEncodingSlots);
  if (decoding < 0) stop(M_TOOMANYDECODES);
  long encoding = chosen_code(kw.encoding, kEncodingSlots);
  if (encoding < 0) stop(M_TOOMANYENCODES);
  if (encoding == 0) encoding = HOST_ENCODING;
  if (decoding == 0) decoding = encoding;

  NewRecord record;
  HandleRecord *r = record.get();
  r->majority = shape.majority;
  r->format = shape.format;
  r->rDimCount = shape.rDimCount;
  auto create = [&] {
    CDFid id = nullptr;
    CDFstatus s = lib(FN_CREATE, IT_CDF, path.c_str(), r->rDimCount, sizes, &id, FN_PUT, IT_CDF_ENCODING, encoding,
                      IT_CDF_MAJORITY, r->majority, IT_CDF_FORMAT, r->format, FN_SELECT, IT_CDF_DECODING, decoding,
                      FN_END);
    if (id && lib(FN_SELECT, IT_CDF, id, FN_END) == CDF_OK) {
      r->cdfId = id;
      record.file_opened();  // closed again if the command ends before the handle is out
    }
    return s;
  };
  CDFstatus status = create();
  if (status == CDF_EXISTS && kw.clobber) {
    report_status(remove_existing(path));
    status = create();  // one try after the removal
  }
  report_status(status);  // an error ends the command; the record goes back
  do_inquire(r);
  return ZEM_GettmpLong(record.keep());
}

ZemVariable *ZEM_cdf_open(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, open_kwd);
  ZemVariable *path_arg = parse.arg(0);
  require_string(path_arg);
  const char *full_path = text_of(path_arg);
  const std::string path = library_path(full_path);
  NewRecord record;
  HandleRecord *r = record.get();
  CDFid id = nullptr;
  CDFstatus status = lib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END);
  if (!cdf::IsError(status)) {
    r->cdfId = id;
    record.file_opened();
  }
  report_status(status);
  if (open_readonly && lib(FN_SELECT, IT_CDF, r->cdfId, IT_CDF_READ_ONLY_MODE, kReadOnlyOn, FN_END) != CDF_OK)
    message(M_READONLY_IGNORED, ZEM_MSG_RETURN, full_path);
  // A file with more rDimensions than the module handles is closed again as the
  // command ends.
  do_inquire(r);
  return ZEM_GettmpLong(record.keep());
}

void ZEM_cdf_doc(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, increment_kwd);
  require_receivers({parse.arg(1), parse.arg(2), parse.arg(3), doc_increment});
  HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  long version = 0, release = 0;
  char copyright[CDF_COPYRIGHT_LEN + 1] = {};
  report_status(lib(FN_SELECT, IT_CDF, r->cdfId, FN_GET, IT_CDF_VERSION, &version, IT_CDF_RELEASE, &release,
                    IT_CDF_COPYRIGHT_TEXT, copyright, FN_END));
  copyright[CDF_COPYRIGHT_LEN] = '\0';
  store_int32(parse.arg(1), static_cast<int32_t>(version));
  store_int32(parse.arg(2), static_cast<int32_t>(release));
  ZEM_CDFStrStore(copyright, parse.arg(3));
  if (doc_increment) {
    long increment = 0;
    report_status(lib(FN_SELECT, IT_CDF, r->cdfId, FN_GET, IT_CDF_INCREMENT, &increment, FN_END));
    store_int32(doc_increment, static_cast<int32_t>(increment));
  }
}

ZemVariable *ZEM_cdf_inquire(int, ZemVariable *argv[], const char *) {
  HandleRecord *r = find_handle(ZEM_LongScalar(argv[0]));
  long n = 0, encoding = 0, majority = 0, maxrec = 0, nz = 0, nr = 0, natts = 0, version = 0, release = 0,
       increment = 0, decoding = 0;
  long sizes[CDF_MAX_DIMS] = {};
  report_status(lib(FN_SELECT, IT_CDF, r->cdfId, FN_GET, IT_RVARS_NUM_DIMS, &n, IT_CDF_ENCODING, &encoding,
                    IT_CDF_MAJORITY, &majority, IT_RVARS_MAX_REC, &maxrec, IT_RVARS_DIM_SIZES, sizes,
                    IT_CDF_NUM_ZVARS, &nz, IT_CDF_NUM_RVARS, &nr, IT_CDF_NUM_ATTRS, &natts, IT_CDF_VERSION,
                    &version, IT_CDF_RELEASE, &release, IT_CDF_INCREMENT, &increment, FN_CONFIRM,
                    IT_CDF_DECODING, &decoding, FN_END));
  if (n < 0 || n > CDF_MAX_DIMS) n = 0;  // never more sizes than the list holds
  const InquireLayout &layout = inquire_layout(n);
  ZemVariable *result = nullptr;
  char *data = ZEM_MakeTempStruct(layout.def, 1, nullptr, &result, 1);
  auto put32 = [&](int tag, long value) {
    int32_t v = static_cast<int32_t>(value);
    std::memcpy(data + layout.offset[tag], &v, sizeof v);
  };
  auto put_text = [&](int tag, const char *text) {
    ZEM_StrStore(reinterpret_cast<ZemStringDesc *>(data + layout.offset[tag]), text);
  };
  // Room for three 64-bit numbers and their separators.
  char version_text[3 * 21 + 3];
  std::snprintf(version_text, sizeof version_text, "%ld.%ld.%ld", version, release, increment);
  put32(0, n);
  put_text(1, code_name(kDecodingNames, 22, decoding));
  put_text(2, code_name(kEncodingNames, 22, encoding));
  put_text(3, code_name(kMajorityNames, 3, majority));
  put32(4, maxrec);
  put32(5, nr);
  put32(6, nz);
  put32(7, natts);
  put_text(8, version_text);
  const int64_t dim_at = layout.offset[9];
  for (long i = 0; i < (n > 0 ? n : 1); ++i) {
    int32_t v = n == 0 ? 0 : static_cast<int32_t>(r->majority == COL_MAJOR ? sizes[i] : sizes[n - 1 - i]);
    std::memcpy(data + dim_at + 4 * i, &v, sizeof v);
  }
  return result;
}

void ZEM_cdf_set_cdf27_backward_compatible(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, backward_kwd);
  CDFsetFileBackwardFlag(backward_slots.yes ? 1 : 0);
}

void ZEM_cdf_set_validate(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, validate_kwd);
  CDFsetValidate(validate_slots.no ? 0 : -1);
}

void ZEM_cdf_set_md5checksum(int argc, ZemVariable *argv[], const char *argk) {
  KeywordParse parse(argc, argv, argk, md5checksum_kwd);
  HandleRecord *r = find_handle(ZEM_LongScalar(parse.arg(0)));
  report_status(
      lib(FN_SELECT, IT_CDF, r->cdfId, FN_PUT, IT_CDF_CHECKSUM, md5_remove ? CHECKSUM_NONE : MD5_CHECKSUM, FN_END));
}

void ZEM_cdf_close(int, ZemVariable *argv[], const char *) {
  HandleRecord *r = find_handle(ZEM_LongScalar(argv[0]));
  CDFstatus status = lib(FN_SELECT, IT_CDF, r->cdfId, FN_CLOSE, IT_CDF, FN_END);
  if (cdf::IsError(status)) release_if_gone(r);
  report_status(status);
  release_record(r);
}

void ZEM_cdf_delete(int, ZemVariable *argv[], const char *) {
  HandleRecord *r = find_handle(ZEM_LongScalar(argv[0]));
  CDFstatus status = lib(FN_SELECT, IT_CDF, r->cdfId, FN_DELETE, IT_CDF, FN_END);
  if (cdf::IsError(status)) release_if_gone(r);  // a delete refused up front keeps the file open and the handle
  report_status(status);
  release_record(r);
}

ZemVariable *ZEM_cdf_error(int, ZemVariable *argv[], const char *) {
  char text[CDF_STATUSTEXT_LEN + 1];
  status_text(static_cast<CDFstatus>(ZEM_LongScalar(argv[0])), text);
  return ZEM_StrToSTRING(text);
}

}  // extern "C"
