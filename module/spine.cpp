// The shared operations of the CDF module: handle records, status reports, the
// name-or-number resolution, keyword parses and host-string helpers.
#include "spine.h"
#include "core/status.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace zemcdf {

// Starts as null, so it has to be set before the first message is issued from it.
ZemMsgBlock zem_cdf_msg_block = nullptr;
// Heads of two singly linked lists that share the record's next field, so a record may be on one
// of them at a time. A new record goes to the front of active, and a released one to the front of
// free_list.
HandleRecord *active = nullptr;
HandleRecord *free_list = nullptr;

// ---- Handle records ----

int32_t handle_of(const HandleRecord *record) {
  // Keeps the low 32 bits of the address: a record at 0x7f1280001000 gets the bit pattern
  // 0x80001000, which is negative as an int32_t. Negative handles are therefore valid, and a
  // handle cannot be turned back into a pointer; find_handle compares it with each active record
  // instead.
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)));
}

HandleRecord *find_handle(int32_t handle) {
  for (HandleRecord *r = active; r; r = r->next)
    if (handle_of(r) == handle) return r;
  // Printed as the unsigned 32-bit value: -1 shows as 4294967295.
  message(M_BADID, ZEM_MSG_STOP_FILE, static_cast<long>(static_cast<uint32_t>(handle)));
  // The message above ends the command and does not come back, so callers can use the result
  // without a null test.
  __builtin_unreachable();
}

// Reuses a released record before asking for permanent memory. If the allocation fails, the STOP
// action ends the command, so the result is never null.
HandleRecord *acquire_record() {
  HandleRecord *r = free_list;
  if (r) {
    free_list = r->next;
  } else {
    r = static_cast<HandleRecord *>(ZEM_MemAllocPerm(sizeof(HandleRecord), "CDFid memory", ZEM_MSG_STOP));
  }
  // Clearing must come after free_list has taken r->next and before the record is linked into
  // active, since it wipes the next field along with whatever the previous use left behind.
  std::memset(r, 0, sizeof *r);
  r->next = active;
  active = r;
  return r;
}

void release_record(HandleRecord *record) {
  // Walks the addresses of the links rather than the records, so removing the head needs no
  // special case. A record that is not active is left alone, which keeps a second release from
  // putting it on free_list twice.
  for (HandleRecord **link = &active; *link; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      record->next = free_list;
      free_list = record;
      return;
    }
  }
}

// Compares addresses and never reads through the argument, so null or a released record simply
// gives false.
bool is_active(const HandleRecord *record) {
  for (const HandleRecord *r = active; r; r = r->next)
    if (r == record) return true;
  return false;
}

void do_inquire(HandleRecord *r) {
  // Every list the library fills holds its maximum of 10 sizes.
  long count = 0, sizes[CDF_MAX_DIMS] = {};
  long encoding = 0, format = 0, majority = 0, decoding = 0;
  CDFstatus status = lib(FN_SELECT, IT_CDF, r->cdfId, FN_GET, IT_RVARS_NUM_DIMS, &count, IT_RVARS_DIM_SIZES,
                         sizes, IT_CDF_ENCODING, &encoding, IT_CDF_FORMAT, &format, IT_CDF_MAJORITY, &majority,
                         FN_CONFIRM, IT_CDF_DECODING, &decoding, FN_END);
  // The values are stored before the status is reported, because an error report ends the command.
  // After a failed call the record may hold the zeros set above. A warning or an informational
  // status lets the range check below run.
  r->rDimCount = count;
  std::memcpy(r->rDimSizes, sizes, sizeof sizes);
  r->encoding = encoding;
  r->format = format;
  r->majority = majority;
  r->decoding = decoding;
  report_status(status);
  // A count the module cannot use (a negative one included) ends the command.
  if (r->rDimCount < 0 || r->rDimCount > ZEM_MAX_ARRAY_DIM) ZEM_Message_BADARRDNUM(ZEM_MSG_STOP);
}

// Copies the list into out in the library's dimension order and returns the number of elements
// given. With fewer than rDimCount elements out is left untouched, so the caller must compare the
// result before using it. Extra elements are ignored.
long revdims(ZemVariable *list, long *out, const HandleRecord *record) {
  ZemVariable *converted = ZEM_CvtMEMINT(1, &list);
  struct Drop {
    // The conversion may return the original variable itself, which still belongs to the caller.
    // Only a separate copy is deleted, and only on leaving the function, since values points into
    // it.
    ZemVariable *original, *copy;
    ~Drop() {
      if (copy != original) ZEM_Deltmp(copy);
    }
  } drop{list, converted};
  int64_t n = 0;
  char *data = nullptr;
  ZEM_VarGetData(converted, &n, &data, 1);
  const auto *values = reinterpret_cast<const int64_t *>(data);
  long want = record->rDimCount;
  if (n >= want && n > 0) {
    // With no dimensions a single element is still passed on, so out needs room for at least one
    // value.
    if (want == 0) {
      out[0] = values[0];
    } else {
      // For three dimensions and the list 2, 3, 4, a row-major file gets 4, 3, 2 and any other
      // majority gets 2, 3, 4.
      for (long i = 0; i < want; ++i) out[i] = record->majority == ROW_MAJOR ? values[want - 1 - i] : values[i];
    }
  }
  return static_cast<long>(n);
}

// A non-string argument is taken as the number itself, without checking that the attribute exists.
// A name is looked up, and failure ends the command.
long get_attnum(CDFid id, ZemVariable *attr) {
  ZEM_VarEnsureSimple(attr);
  if (attr->type != ZEM_TYP_TEXT) return static_cast<long>(ZEM_LongScalar(attr));
  const char *name = text_of(attr);
  long number = -1;
  CDFstatus status = lib(FN_SELECT, IT_CDF, id, FN_GET, IT_ATTR_NUMBER, name, &number, FN_END);
  // Any negative status counts as not found here, warnings included, whereas get_varnum rejects
  // only real errors.
  if (number < 0 || status < 0) stop(M_ATTNOTFOUND, ZEM_VarName(attr));
  return number;
}

// A name is tried as a zVariable first, then as an rVariable, so the zVariable wins if both
// lookups would succeed. For a numeric argument *isZ is not written, so the caller must set it
// beforehand.
long get_varnum(CDFid id, ZemVariable *var, int32_t *isZ) {
  ZEM_VarEnsureSimple(var);
  if (var->type != ZEM_TYP_TEXT) return static_cast<long>(ZEM_LongScalar(var));
  const char *name = text_of(var);
  long number = -1;
  CDFstatus status = lib(FN_SELECT, IT_CDF, id, FN_GET, IT_ZVAR_NUMBER, name, &number, FN_END);
  *isZ = 1;
  if (!cdf::IsError(status)) return number;
  number = -1;
  status = lib(FN_SELECT, IT_CDF, id, FN_GET, IT_RVAR_NUMBER, name, &number, FN_END);
  *isZ = 0;
  if (!cdf::IsError(status)) return number;
  message(M_VARNOTFOUND, ZEM_MSG_WARN, name);
  // The message is only a warning and execution continues, so callers must test for -1. By now
  // *isZ is 0.
  return -1;
}

// ---- Status reports ----

void status_text(CDFstatus status, char text[CDF_STATUSTEXT_LEN + 1]) {
  // Starting with an empty string keeps the buffer readable if the lookup writes nothing. The last
  // byte is then forced to zero, which is why the buffer needs one byte more than the text length.
  text[0] = '\0';
  lib(FN_SELECT, IT_STATUS, status, FN_GET, IT_STATUS_TEXT, text, FN_END);
  text[CDF_STATUSTEXT_LEN] = '\0';
}

namespace {
// Errors end the command, while milder negative statuses and positive ones print a message and
// return. Code after a report therefore runs for everything but errors. The suffix appears in the
// informational case alone.
void report(CDFstatus status, const char *info_suffix) {
  if (status == CDF_OK) return;
  char text[CDF_STATUSTEXT_LEN + 1];
  status_text(status, text);
  if (cdf::IsError(status)) {  // an error
    message(M_ERROR, ZEM_MSG_STOP_FILE, static_cast<const char *>(text));
  } else if (status < 0) {
    message(M_WARNING, ZEM_MSG_WARN, static_cast<const char *>(text));
  } else {
    message(M_INFO, ZEM_MSG_WARN, static_cast<const char *>(text), info_suffix);
  }
}
}  // namespace

void report_status(CDFstatus status) { report(status, ""); }

void status_handler2(CDFstatus status, const char *name) {
  // The fixed text takes 16 characters, so a name of up to 496 fits whole. A longer one is cut by
  // snprintf, closing bracket included.
  char suffix[513];
  std::snprintf(suffix, sizeof suffix, "(For variable: %s)", name ? name : "");
  report(status, suffix);
}

// ---- Keyword parse ----

KeywordParse::KeywordParse(int argc, ZemVariable *argv[], const char *argk, ZemKeywordDef *table, int mask)
    : plain_(static_cast<size_t>(argc > 0 ? argc : 1), nullptr) {
  // The array has room for argc pointers because every argument may be positional, and at least
  // one slot so that data() is usable when argc is zero. count_ is the number of positional
  // arguments found.
  count_ = ZEM_KWProcessByAddr(argc, argv, argk, table, plain_.data(), mask, &release_.required);
}

// ---- Host values ----

const char *text_of(ZemVariable *v) {
  // The result points into the variable's own string and must not be freed or kept after the
  // variable changes. An empty string may have a null pointer, so a literal is returned instead.
  ZEM_VarEnsureSimple(v);
  ZemStringDesc *s = ZEM_VarGet1EltStringDesc(v, nullptr, 0);
  return (s->slen == 0 || !s->s) ? "" : s->s;
}

void require_string(ZemVariable *v) {
  if (v->type != ZEM_TYP_TEXT) ZEM_MessageVE_REQSTR(v, ZEM_MSG_STOP);
}

void require_receiver(ZemVariable *v) {
  if (v->flags & (ZEM_V_CONST | ZEM_V_TEMP)) ZEM_MessageVE_NOEXPR(v, ZEM_MSG_STOP);
}

// Null entries are skipped, so optional outputs that were not passed can be listed as they are.
void require_receivers(std::initializer_list<ZemVariable *> outputs) {
  for (ZemVariable *v : outputs)
    if (v) require_receiver(v);
}

void store_int32(ZemVariable *v, int32_t value) {
  require_receiver(v);
  ZEM_StoreScalar(v, ZEM_TYP_INT32, &value);
}

}  // namespace zemcdf

extern "C" {

void ZEM_CDFStrStore(const char *text, ZemVariable *destination) {
  ZemVariable *t = ZEM_Gettmp();
  t->type = ZEM_TYP_TEXT;
  t->flags |= ZEM_V_DYNAMIC;
  ZEM_StrStore(&t->value.str, text);
  ZEM_VarCopy(t, destination);
}

int ZEM_CDFStrieq(const char *a, const char *b) {
  for (;; ++a, ++b) {
    // The cast matters because toupper is undefined for negative char values. Comparing before
    // testing for the end also handles unequal lengths: "cdf" against "CDF1" differs at the fourth
    // position, zero against '1', and gives 0.
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return 0;
    if (!*a) return 1;
  }
}

void *ZEM_CDFValueAddr(ZemVariable *v) {
  // The array test must come first, since a string array also has the text type. For such an array
  // the result is the address of its elements, not of any characters.
  if (v->flags & ZEM_V_ARR) return v->value.arr->data;
  if (v->type == ZEM_TYP_TEXT) return v->value.str.s;
  return &v->value;
}

char *ZEM_CDFGetTmpstr(int n, ZemVariable **out) {
  ZemVariable *t = ZEM_Gettmp();
  t->type = ZEM_TYP_TEXT;
  t->flags |= ZEM_V_DYNAMIC;
  ZEM_StrEnsureLength(&t->value.str, n);
  *out = t;
  // The pointer is the temporary's own buffer, so text written there becomes the value of *out.
  // The caller must stay within n characters and pass on or delete the temporary.
  return t->value.str.s;
}

}  // extern "C"

