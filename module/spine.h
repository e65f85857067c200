// spine.h - what every routine of the CDF module uses: the message block and its
// message numbers, the open-file handle records, the keyword parse, the status
// report and the name-or-number resolution of attributes and variables.
#pragma once

#include <initializer_list>
#include <vector>
#include <cstdint>
#include <type_traits>

#include "cdf.h"
#include "zem.h"

namespace zemcdf {

// ---- Messages of the block ZEM_MBLK_CDF, by number ----
enum MessageNumber {
  M_BADID = 0, M_BAD_GZIP, M_ERROR, M_WARNING, M_INFO, M_LIB_SYNTAX, M_BADATTRID, M_TOOMUCH,
  M_VARNOTFOUND, M_ATTNOTFOUND, M_UNSUPPORTEDTYPE, M_UNSUPPORTED_COMPTYPE, M_NOTENOUGHCOUNT,
  M_NOTENOUGHINTERVAL, M_NOTENOUGHOFFSET, M_BADVARIANCE, M_BADVARIANCENOARG, M_TOOMANYDIMS,
  M_TOOMANYDECODES, M_TOOMANYENCODES, M_TOOMANYTYPES, M_MUSTSPECIFYVAR, M_MUSTSPECIFYATT,
  M_CONVERTING, M_BADDIMFIRST, M_BADEPOCHTYPE, M_BADEPOCHSTRING, M_BADEPOCHKEY,
  M_RECTOOMANYDIMS, M_RECTOOMANYDIMSMULTI, M_ILLEGAL_EPOCH_VALUE, M_READONLY_IGNORED,
  M_MALLOC_ERROR, M_ILLEGAL_TT2000_VALUE, M_BADEPOCHDATATYPE, M_WARNFLOATEPOCH,
  M_ONLYFORFULLRECORDS, M_DATATYPEMISMATCHED, M_DATAVALUEOUTOFRANGE, M_TOOMANYKEYWORDS,
  M_BADEPOCHUNIXDATATYPE, M_BADJULDAYDATATYPE, M_MUTUALEXCLUSIVEKWS, M_ONLY1ALLOWEDKEYWORDS,
  M_FUNCTIONNOTAVAILABLE, kMessageCount
};
static_assert(kMessageCount == 45);

// The block handle kept by ZEM_Load; every message passes it.
extern ZemMsgBlock zem_cdf_msg_block;

// Raises message n of the block; with action 2 or 3 the host ends the command and
// the call does not return. Arguments follow the message's format (long for %ld,
// int for %d, const char * for %s).
template <class... Args>
void message(int n, int action, Args... args) {
  ZEM_MessageFromBlock(zem_cdf_msg_block, -n, action, args...);
}
// The same for a stopping action: never returns.
template <class... Args>
[[noreturn]] void stop(int n, Args... args) {
  ZEM_MessageFromBlock(zem_cdf_msg_block, -n, ZEM_MSG_STOP, args...);
  __builtin_unreachable();
}

// ---- CDFlib with every argument widened to one 64-bit word ----
template <class T>
inline auto lib_word(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return value;
  } else {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "CDFlib takes integers and pointers");
    return static_cast<long>(value);
  }
}
template <class... Args>
CDFstatus lib(long function, Args... args) {
  return CDFlib(function, lib_word(args)...);
}

// ---- Handle records ----
// The module-side record of one open file. Its host handle is the low 32 bits of
// its address. Records are never freed: a released record waits in free_list.
struct HandleRecord {
  HandleRecord *next;     // next record in `active` or in `free_list`
  CDFid cdfId;            // the library's identifier
  long encoding;          // the file's data encoding
  long decoding;          // the decoding selected for values handed to the module
  long format;            // 1 single-file, 2 multi-file
  long majority;          // 1 row, 2 column
  long rDimCount;         // number of rDimensions
  long rDimSizes[CDF_MAX_DIMS];  // room for the library's maximum; the module accepts 8
};

extern HandleRecord *active;     // records of open files, newest first
extern HandleRecord *free_list;  // released records, last released first

// The host handle of a record: the low 32 bits of its address, signed.
int32_t handle_of(const HandleRecord *record);
// The record whose handle this is, newest first; message 0 (the command ends)
// when none matches.
HandleRecord *find_handle(int32_t handle);
// Takes a record from free_list or new permanent memory and puts it at the head
// of `active`.
HandleRecord *acquire_record();
// Moves a record from `active` to the head of free_list (nothing when it is not in
// `active`).
void release_record(HandleRecord *record);
// Whether a record is in `active`.
bool is_active(const HandleRecord *record);

// Refreshes a record's facts from the library (every list read holds the library's
// maximum of 10). A file with more than 8 rDimensions ends the command: a caller
// that has just opened the file closes it and releases the record as it unwinds.
void do_inquire(HandleRecord *record);

// Reads a per-dimension list: returns its element count and, when it holds at
// least rDimCount elements, copies the first rDimCount of them into `out`,
// reversed for a row-major file (with rDimCount 0 it copies the first element).
long revdims(ZemVariable *list, long *out, const HandleRecord *record);

// An attribute number from a name (message 9 when the file has no such
// attribute) or a number (used as given).
long get_attnum(CDFid id, ZemVariable *attr);
// A variable number from a name (zVariables first; isZ set 1 or 0; message 8 and
// -1 when there is none) or a number (used as given, isZ untouched).
long get_varnum(CDFid id, ZemVariable *var, int32_t *isZ);

// Turns a library status into a message: nothing for 0, message 2 for an error
// (the command ends), 3 for a warning, 4 for an informational status.
void report_status(CDFstatus status);
// The same for variable reads, naming the variable in informational messages.
void status_handler2(CDFstatus status, const char *name);
// The library's text of a status.
void status_text(CDFstatus status, char text[CDF_STATUSTEXT_LEN + 1]);

// ---- Keyword parse ----
// Parses a routine's arguments against its keyword table and releases the parse
// when the routine returns or the command unwinds.
class KeywordParse {
 public:
  KeywordParse(int argc, ZemVariable *argv[], const char *argk, ZemKeywordDef *table, int mask = 1);
  KeywordParse(const KeywordParse &) = delete;
  KeywordParse &operator=(const KeywordParse &) = delete;
  int count() const { return count_; }               // positional arguments
  ZemVariable *arg(int i) const { return i < count_ ? plain_[static_cast<size_t>(i)] : nullptr; }
 private:
  struct Release {
    int required = 0;
    ~Release() {
      if (required) ZEM_KWFree();
    }
  } release_;
  std::vector<ZemVariable *> plain_;
  int count_ = 0;
};

// ---- Host values ----
// The text of a string argument ("" for an empty one), after ZEM_VarEnsureSimple.
const char *text_of(ZemVariable *v);
// Ends the command with ZEM_MessageVE_REQSTR unless v is a string.
void require_string(ZemVariable *v);
// Ends the command with ZEM_MessageVE_NOEXPR unless v can receive a value.
void require_receiver(ZemVariable *v);
// require_receiver for each output that was given (null ones are skipped), so a
// routine checks them all before its first step and its first store.
void require_receivers(std::initializer_list<ZemVariable *> outputs);
// Stores an int32 into a variable that can receive it.
void store_int32(ZemVariable *v, int32_t value);

}  // namespace zemcdf

extern "C" {
// Host-string functions of the module.
// Stores a copy of the text into the variable (a string temporary handed over).
void ZEM_CDFStrStore(const char *text, ZemVariable *destination);
// 1 when the texts are equal ignoring case, else 0.
int ZEM_CDFStrieq(const char *a, const char *b);
// The address of a variable's data: array data, string text, or the value field.
void *ZEM_CDFValueAddr(ZemVariable *v);
// A temporary string of n + 1 zero bytes, returned through out.
char *ZEM_CDFGetTmpstr(int n, ZemVariable **out);
}

