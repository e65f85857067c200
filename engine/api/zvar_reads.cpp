// Convenience functions that read a zVariable into memory they allocate: its
// description, all its records, a range of records, its pad value or one value. The
// memory is the caller's once handed out and is released with CDFdataFree.
#include <cstring>

#include "cdf.h"
#include "core/memory.h"
#include "core/status.h"
#include "engine/api/call.h"
#include "engine/api/var_shape.h"

using cdf::IsError;

namespace {

using namespace cdf::api;

// One call selecting the CDF and the zVariable and getting one item into out.
template <class Out>
CDFstatus GetZ(CDFid id, long varNum, long item, Out *out, CDFstatus *merged) {
  // sX folds this call's status into *merged, and the merged value is what goes back. Callers
  // therefore test with IsError, so a warning from one get does not stop the next.
  sX(Lib(FN_SELECT, IT_CDF, id, IT_ZVAR, varNum, FN_GET, item, out, FN_END), merged);
  return *merged;
}

// What the data reads need of a zVariable.
struct ZSpec {
  long dataType = 0, numElems = 0;
  VarShape shape;
};

// Data type, element count, dimension count and sizes, one call each; an error ends.
bool GetZSpec(CDFid id, long varNum, ZSpec *spec, CDFstatus *merged) {
  // The && chain stops at the first error, leaving later fields at their defaults. The bool only
  // says whether to go on; the status to report is in *merged.
  return !IsError(GetZ(id, varNum, IT_ZVAR_DATATYPE, &spec->dataType, merged)) &&
         !IsError(GetZ(id, varNum, IT_ZVAR_NUM_ELEMS, &spec->numElems, merged)) &&
         !IsError(GetZ(id, varNum, IT_ZVAR_NUM_DIMS, &spec->shape.numDims, merged)) &&
         !IsError(GetZ(id, varNum, IT_ZVAR_DIM_SIZES, spec->shape.dimSizes, merged));
}

// count whole records of the zVariable from first, into new memory handed out through
// *buffer only when the read succeeded.
CDFstatus ReadRecords(CDFid id, long varNum, const ZSpec &spec, long first, long count, void **buffer,
                      CDFstatus *merged) {
  // Both products are checked before anything is allocated: a 24-byte record and a count of 10 ask
  // for 240 bytes. A size that overflows or comes to zero returns BAD_MALLOC directly, without
  // passing through *merged.
  std::int64_t recordBytes = 0, bytes = 0;
  if (!RecordBytes(spec.shape, spec.dataType, spec.numElems, &recordBytes) ||
      !CheckedMul(recordBytes, count, &bytes) || bytes == 0)
    return BAD_MALLOC;
  void *memory = cdf_AllocateMemory(static_cast<std::size_t>(bytes));
  if (memory == nullptr) return BAD_MALLOC;
  // The 1 selects the zVariable form. On an error the block is freed here and *buffer is not
  // touched, so it keeps the null that the public functions stored beforehand.
  if (!sX(HyperRecords(id, 1, varNum, FN_GET, first, count, spec.shape, memory), merged)) {
    cdf_FreeMemory(memory);
    return *merged;
  }
  *buffer = memory;
  // This may be a warning while *buffer is set, so callers must use IsError, not a comparison with
  // CDF_OK, to decide whether they own memory.
  return *merged;
}

// The zVariable's number by name; an rVariable's name is refused in every zMode's
// rVariable list, as is a name neither list holds.
CDFstatus ZNumberByName(CDFid id, const char *name, long *number) {
  bool zVar = false;
  // Any lookup status except CDF_OK, a warning included, becomes NO_SUCH_VAR, as does a name that
  // resolved to an rVariable. The number must not be used in that case, since it may index the
  // other list.
  if (NumberByName(id, name, number, &zVar) != CDF_OK || !zVar) return NO_SUCH_VAR;
  return CDF_OK;
}

// Element size × element count bytes (one more, NUL, for the character types) of
// zeroed memory, filled by one call that ends with the get of item; handed out on
// success.
CDFstatus ReadOneValue(CDFid id, long varNum, long dataType, long numElems, void **value, CDFstatus *merged,
                       long item, long recNum, const long *indices) {
  const bool text = dataType == CDF_CHAR || dataType == CDF_UCHAR;
  std::int64_t bytes = 0;
  // Twelve CDF_CHAR elements need 12 + 1 = 13 bytes, while three 8-byte numbers need 24. The zero
  // test follows the addition, so a text value of no elements still gets one byte for its NUL, but
  // a numeric one is refused.
  if (!CheckedMul(CDFelemSize(dataType), numElems, &bytes) || !CheckedAdd(bytes, text ? 1 : 0, &bytes) ||
      bytes == 0)
    return BAD_MALLOC;
  auto *memory = static_cast<char *>(CallocateMemory(static_cast<std::size_t>(bytes), 1));
  if (memory == nullptr) return BAD_MALLOC;
  // The pad value belongs to the whole variable, so that branch ignores recNum and indices. A data
  // value needs both selected ahead of FN_GET in the same call.
  const CDFstatus s =
      item == IT_ZVAR_PAD_VALUE
          ? Lib(FN_SELECT, IT_CDF, id, IT_ZVAR, varNum, FN_GET, item, memory, FN_END)
          : Lib(FN_SELECT, IT_CDF, id, IT_ZVAR, varNum, IT_ZVAR_REC_NUMBER, recNum, IT_ZVAR_DIM_INDICES, indices,
                FN_GET, item, memory, FN_END);
  if (!sX(s, merged)) {
    cdf_FreeMemory(memory);
    return *merged;
  }
  // bytes includes the extra character, so for 12 elements this writes memory[12], just behind the
  // data.
  if (text) memory[bytes - 1] = '\0';
  *value = memory;
  return *merged;
}

}  // namespace

extern "C" {

CDFstatus CDFgetzVarSpec(CDFid id, long varNum, long *dataType, long *numElems, long *numDims, long *dimSizes,
                         long *recVary, long *dimVarys) {
  if (dataType == nullptr || numElems == nullptr || numDims == nullptr || dimSizes == nullptr ||
      recVary == nullptr || dimVarys == nullptr)
    return BAD_ARGUMENT;
  CDFstatus merged = CDF_OK;
  // Each result goes straight into the caller's variable, so an error midway leaves the earlier
  // outputs filled in. The array lengths are not passed: dimSizes and dimVarys must have room for
  // the variable's dimensions.
  if (IsError(GetZ(id, varNum, IT_ZVAR_DATATYPE, dataType, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_NUM_ELEMS, numElems, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_NUM_DIMS, numDims, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_DIM_SIZES, dimSizes, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_REC_VARY, recVary, &merged)))
    return merged;
  // Nothing follows this get, so its result needs no test; merged already carries any error.
  GetZ(id, varNum, IT_ZVAR_DIM_VARYS, dimVarys, &merged);
  return merged;
}

CDFstatus CDFreadzVarAllByVarID(CDFid id, long varNum, long *numRecs, long *dataType, long *numElems,
                                long *numDims, long *dimSizes, long *recVary, long *dimVarys, void **buffer) {
  if (numRecs == nullptr || dataType == nullptr || numElems == nullptr || numDims == nullptr ||
      dimSizes == nullptr || recVary == nullptr || dimVarys == nullptr || buffer == nullptr)
    return BAD_ARGUMENT;
  *buffer = nullptr;
  *numRecs = 0;
  CDFstatus merged = CDF_OK;
  long maxRec = -1;
  if (IsError(GetZ(id, varNum, IT_ZVAR_DATATYPE, dataType, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_NUM_ELEMS, numElems, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_NUM_DIMS, numDims, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_DIM_SIZES, dimSizes, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_REC_VARY, recVary, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_DIM_VARYS, dimVarys, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_MAX_REC, &maxRec, &merged)))
    return merged;
  // With no records written the maximum is -1, and the caller gets the description, a count of 0
  // and a null buffer. Otherwise records count from 0, so a maximum of 9 means 10 records.
  if (maxRec < 0) return CDF_OK;
  *numRecs = maxRec + 1;
  // The spec is built from the values just fetched, which saves a second round of gets. *numRecs
  // is already set here, so a failure below leaves the count in place with *buffer null.
  ZSpec spec;
  spec.dataType = *dataType;
  spec.numElems = *numElems;
  spec.shape.numDims = *numDims;
  // This must come before the memcpy: dimSizes in VarShape holds CDF_MAX_DIMS entries, and a
  // negative count would turn into a huge size_t.
  if (*numDims < 0 || *numDims > CDF_MAX_DIMS) return BAD_MALLOC;
  std::memcpy(spec.shape.dimSizes, dimSizes, static_cast<std::size_t>(*numDims) * sizeof(long));
  return ReadRecords(id, varNum, spec, 0, maxRec + 1, buffer, &merged);
}

CDFstatus CDFreadzVarDataByVarID(CDFid id, long varNum, long *numRecs, void **buffer) {
  if (numRecs == nullptr || buffer == nullptr) return BAD_ARGUMENT;
  *buffer = nullptr;
  *numRecs = 0;
  CDFstatus merged = CDF_OK;
  ZSpec spec;
  long maxRec = -1;
  if (!GetZSpec(id, varNum, &spec, &merged) || IsError(GetZ(id, varNum, IT_ZVAR_MAX_REC, &maxRec, &merged)))
    return merged;
  if (maxRec < 0) return CDF_OK;
  const CDFstatus s = ReadRecords(id, varNum, spec, 0, maxRec + 1, buffer, &merged);
  // The count is stored only after a successful read, warnings included, so on an error it stays 0
  // alongside the null buffer.
  if (!IsError(s)) *numRecs = maxRec + 1;
  return s;
}

CDFstatus CDFreadzVarRangeDataByVarID(CDFid id, long varNum, long first, long last, void **buffer) {
  if (buffer == nullptr) return BAD_ARGUMENT;
  *buffer = nullptr;
  // A range with first equal to last is valid and reads one record.
  if (last < first || last < 0) return CANNOT_ALLOCATE_RECORDS;
  CDFstatus merged = CDF_OK;
  ZSpec spec;
  if (!GetZSpec(id, varNum, &spec, &merged)) return merged;
  std::int64_t count = 0;
  // Both ends are included, hence the 1: records 5 to 9 make 9 - 5 + 1 = 5.
  if (!CheckedAdd(static_cast<std::int64_t>(last) - first, 1, &count)) return BAD_MALLOC;
  return ReadRecords(id, varNum, spec, first, static_cast<long>(count), buffer, &merged);
}

CDFstatus CDFreadzVarPadValue(CDFid id, long varNum, long *dataType, long *numElems, void **value) {
  if (dataType == nullptr || numElems == nullptr || value == nullptr) return BAD_ARGUMENT;
  *value = nullptr;
  CDFstatus merged = CDF_OK;
  if (IsError(GetZ(id, varNum, IT_ZVAR_DATATYPE, dataType, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_NUM_ELEMS, numElems, &merged)))
    return merged;
  // The 0 and nullptr fill the record and index parameters, which the pad value branch does not
  // use.
  return ReadOneValue(id, varNum, *dataType, *numElems, value, &merged, IT_ZVAR_PAD_VALUE, 0, nullptr);
}

CDFstatus CDFreadzVarValue(CDFid id, long varNum, long recNum, const long *indices, void **value) {
  // indices must be non-null even for a variable without dimensions. The dimension count is not
  // fetched here, so the number of indices supplied cannot be checked.
  if (indices == nullptr || value == nullptr) return BAD_ARGUMENT;
  *value = nullptr;
  CDFstatus merged = CDF_OK;
  long dataType = 0, numElems = 0;
  if (IsError(GetZ(id, varNum, IT_ZVAR_DATATYPE, &dataType, &merged)) ||
      IsError(GetZ(id, varNum, IT_ZVAR_NUM_ELEMS, &numElems, &merged)))
    return merged;
  return ReadOneValue(id, varNum, dataType, numElems, value, &merged, IT_ZVAR_VALUE, recNum, indices);
}

CDFstatus CDFreadzVarAllByVarName(CDFid id, const char *varName, long *numRecs, long *dataType, long *numElems,
                                  long *numDims, long *dimSizes, long *recVary, long *dimVarys, void **buffer) {
  // Only the pointers used before the lookup are tested here; the ID form tests the rest. *buffer
  // is cleared now because a failed lookup returns without reaching that form.
  if (varName == nullptr || buffer == nullptr) return BAD_ARGUMENT;
  *buffer = nullptr;
  long number = 0;
  if (CDFstatus s = ZNumberByName(id, varName, &number); s != CDF_OK) return s;
  return CDFreadzVarAllByVarID(id, number, numRecs, dataType, numElems, numDims, dimSizes, recVary, dimVarys,
                               buffer);
}

CDFstatus CDFreadzVarDataByVarName(CDFid id, const char *varName, long *numRecs, void **buffer) {
  if (varName == nullptr || buffer == nullptr) return BAD_ARGUMENT;
  *buffer = nullptr;
  long number = 0;
  // When the name is not found, *numRecs keeps whatever the caller had in it; the ID form is what
  // resets it to 0.
  if (CDFstatus s = ZNumberByName(id, varName, &number); s != CDF_OK) return s;
  return CDFreadzVarDataByVarID(id, number, numRecs, buffer);
}

CDFstatus CDFreadzVarRangeDataByVarName(CDFid id, const char *varName, long first, long last, void **buffer) {
  if (varName == nullptr || buffer == nullptr) return BAD_ARGUMENT;
  *buffer = nullptr;
  long number = 0;
  // The name is resolved before the range is examined, so an unknown name with a reversed range
  // gives NO_SUCH_VAR, not CANNOT_ALLOCATE_RECORDS.
  if (CDFstatus s = ZNumberByName(id, varName, &number); s != CDF_OK) return s;
  return CDFreadzVarRangeDataByVarID(id, number, first, last, buffer);
}

}  // extern "C"
