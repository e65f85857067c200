// Pad values: the fill-value lookup (through CDFlib, re-entrantly) and the pad
// buffers of the current generation.
#include "engine/vars/pads.h"

#include <algorithm>
#include <cstring>

#include "cdf.h"
#include "core/convert.h"
#include "core/memory.h"
#include "core/types.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/pad_buffer_impl.h"
#include "engine/vars/pad_cache.h"

namespace cdf {
namespace {

// The names of the fill-value attribute, in the order they are tried.
constexpr const char *kFillValNames[] = {"FILLVAL", "fillval", "_Fillval"};
// Selection noted as absent.
constexpr long kAbsent = -1;

// The class of a data type in which a fill value may stand for a variable's type
// (0: no class). Narrower than the storage classes: signed and unsigned integers of one
// size are different classes here.
int FillValueClass(long dataType) {
  switch (dataType) {
    case CDF_INT1: case CDF_BYTE: return 1;
    case CDF_INT2: return 2;
    case CDF_INT4: return 3;
    case CDF_INT8: case CDF_TIME_TT2000: return 4;
    case CDF_UINT1: return 5;
    case CDF_UINT2: return 6;
    case CDF_UINT4: return 7;
    case CDF_REAL4: case CDF_FLOAT: return 8;
    case CDF_REAL8: case CDF_DOUBLE: case CDF_EPOCH: return 9;
    case CDF_CHAR: case CDF_UCHAR: return 10;
    case CDF_EPOCH16: return 11;
    default: return 0;
  }
}


// The selections of one CDF that the lookup changes, as noted before it ran.
struct NotedSelections {
  long var = kAbsent;
  long attr = kAbsent;
  long entry = kAbsent;
};

// Puts back the variable, attribute and entry selections of cdf (absent ones become
// absent again).
void RestoreSelections(OpenCDF *cdf, bool zItems, const NotedSelections &noted) {
  const long varItem = zItems ? IT_ZVAR : IT_RVAR;
  const long entryItem = zItems ? IT_ZENTRY : IT_RENTRY;
  if (noted.var != kAbsent) {
    CDFlib(FN_SELECT, varItem, noted.var, FN_END);
  } else if (zItems) {
    cdf->curZvarNum = -1;
    cdf->curZvarVdr64 = -1;
  } else {
    cdf->curRvarNum = -1;
    cdf->curRvarVdr64 = -1;
  }
  if (noted.attr != kAbsent) {
    CDFlib(FN_SELECT, IT_ATTR, noted.attr, FN_END);
  } else {
    cdf->curAttrAdr64 = -1;
    cdf->curGrEntryAedr64 = -1;
    cdf->curZEntryAedr64 = -1;
    if (cdf->workFile != nullptr) cdf->workFile->metadata.curAttrIndex = -1;
  }
  if (noted.entry != kAbsent) {
    CDFlib(FN_SELECT, entryItem, noted.entry, FN_END);
  } else if (zItems) {
    cdf->curZEntryNum = -1;
    cdf->curZEntryAedr64 = -1;
  } else {
    cdf->curGrEntryNum = -1;
    cdf->curGrEntryAedr64 = -1;
  }
}

}  // namespace

CDFstatus GetFILLVALEntry(CDFid id, std::int32_t zVar, long varNum, long *dataType, long *numElems, void **value) {
  auto *cdf = static_cast<OpenCDF *>(id);
  if (cdf == nullptr) return BAD_CDF_ID;
  CDFid previous = nullptr;
  CDFlib(FN_CONFIRM, IT_CDF, &previous, FN_END);
  if (CDFstatus s = CDFlib(FN_SELECT, IT_CDF, id, FN_END); s != CDF_OK) return s;
  // In zMode 1 and 2 every variable is reached as a zVariable, numbered after the
  // rVariables when it really is one.
  const bool zItems = zVar != 0 || cdf->zMode != 0;
  const long number = cdf->zMode != 0 && zVar != 0 ? varNum + cdf->rVarCount : varNum;
  NotedSelections noted;
  if (CDFlib(FN_CONFIRM, zItems ? IT_ZVAR : IT_RVAR, &noted.var, FN_END) != CDF_OK) noted.var = kAbsent;
  if (CDFlib(FN_CONFIRM, IT_ATTR, &noted.attr, FN_END) != CDF_OK) noted.attr = kAbsent;
  if (CDFlib(FN_CONFIRM, zItems ? IT_ZENTRY : IT_RENTRY, &noted.entry, FN_END) != CDF_OK) noted.entry = kAbsent;
  auto finish = [&](CDFstatus status) {
    RestoreSelections(cdf, zItems, noted);
    CDFlib(FN_SELECT, IT_CDF, previous, FN_END);
    return status;
  };

  long varType = 0, varElems = 0;
  CDFstatus s = CDFlib(FN_SELECT, zItems ? IT_ZVAR : IT_RVAR, number, FN_GET,
                       zItems ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE, &varType,
                       zItems ? IT_ZVAR_NUM_ELEMS : IT_RVAR_NUM_ELEMS, &varElems, FN_END);
  if (s != CDF_OK) return finish(s);
  for (const char *name : kFillValNames) {
    s = CDFlib(FN_SELECT, IT_ATTR_NAME, name, FN_END);
    if (s == CDF_OK) break;
  }
  if (s != CDF_OK) return finish(s);
  long entryType = 0, entryElems = 0;
  s = CDFlib(FN_SELECT, zItems ? IT_ZENTRY : IT_RENTRY, number, FN_GET,
             zItems ? IT_ZENTRY_DATATYPE : IT_RENTRY_DATATYPE, &entryType,
             zItems ? IT_ZENTRY_NUM_ELEMS : IT_RENTRY_NUM_ELEMS, &entryElems, FN_END);
  if (s != CDF_OK) return finish(s);
  if (value != nullptr) {
    const bool text = entryType == CDF_CHAR || entryType == CDF_UCHAR;
    void *target = *value;
    bool made = false;
    if (target == nullptr) {
      const std::size_t bytes = static_cast<std::size_t>(entryElems) * (CDFelemSize(entryType) + (text ? 1 : 0));
      target = cdf_AllocateMemory(bytes > 0 ? bytes : 1);
      made = target != nullptr;
    }
    if (target != nullptr) {
      // A value read with a warning (a negative zero turned into the VAX layout) is read.
      if (!IsError(CDFlib(FN_GET, zItems ? IT_ZENTRY_DATA : IT_RENTRY_DATA, target, FN_END))) {
        if (text) static_cast<char *>(target)[entryElems] = '\0';
        *value = target;
      } else if (made) {
        cdf_FreeMemory(target);
        *value = nullptr;
      }
    }
  }
  finish(CDF_OK);
  if (dataType) *dataType = entryType;
  if (numElems) *numElems = entryElems;
  const int entryClass = FillValueClass(entryType);
  return entryClass != 0 && entryClass == FillValueClass(varType) ? CDF_OK : BAD_DATA_TYPE;
}

bool FillValuePad(OpenCDF *cdf, const Var *var, void *pad, CDFstatus *failure) {
  if (failure) *failure = CDF_OK;
  // The lookup runs through CDFlib: a failure inside it may take the CDF down and free
  // every Var, this one too. What is needed of the Var is taken before it.
  const std::size_t valueBytes = static_cast<std::size_t>(var->valueBytes > 0 ? var->valueBytes : 0);
  long fillType = 0, fillElems = 0;
  void *fill = nullptr;
  const CDFstatus s = GetFILLVALEntry(cdf, var->isZVar, var->varNum, &fillType, &fillElems, &fill);
  if (cdf->magic != OPENCDF_MAGIC_VALID) {
    cdf_FreeMemory(fill);
    if (failure) *failure = IsError(s) ? s : NO_MORE_ACCESS;
    return false;
  }
  const bool found = s == CDF_OK && fill != nullptr;
  if (found) {
    // An entry shorter than one value fills what it has; the rest stays zero.
    const std::size_t have = static_cast<std::size_t>(std::max(0L, fillElems)) * CDFelemSize(fillType);
    std::memset(pad, 0, valueBytes);
    std::memcpy(pad, fill, std::min(have, valueBytes));
  }
  cdf_FreeMemory(fill);
  return found;
}

CDFstatus BuildPadBuffer64(OpenCDF *cdf, Var *var, std::int64_t recordCount, std::int32_t *shape, void **buffer,
                           int side) {
  return vars::BuildPadBufferOf<rec::Gen64>(cdf, var, recordCount, shape, buffer, side);
}

CDFstatus WritePadValues64(Var *var, PagedFile *file, std::int64_t offset, std::int64_t recordCount,
                           std::int32_t shape, const void *buffer) {
  return vars::WritePadValuesOf<rec::Gen64>(var, file, offset, recordCount, shape, buffer);
}

}  // namespace cdf
