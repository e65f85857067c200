// Convenience functions on variables and records: the number of a variable by name,
// one record, all records or a range of records through the caller's buffer, record
// insertion, and one record of several variables at once. Each is a fixed sequence
// of CDFlib calls over whole-record hyper selections.
#include <algorithm>
#include <cstring>

#include "cdf.h"
#include "core/memory.h"
#include "core/status.h"
#include "engine/api/call.h"
#include "engine/api/var_shape.h"

namespace cdf::api {

// Gets the dimensions the hyper calls need. A zVariable has its own, so it is selected first; the
// rVariables of a CDF share one set, so varNum plays no part in that branch.
CDFstatus GetShape(CDFid id, int zFlag, long varNum, VarShape *shape) {
  const VarItems &it = ItemsOf(zFlag);
  CDFstatus merged = CDF_OK;
  if (zFlag == 1) {
    if (!sX(Lib(FN_SELECT, IT_CDF, id, it.select, varNum, FN_GET, it.numDims, &shape->numDims, FN_END), &merged))
      return merged;
    sX(Lib(FN_SELECT, IT_CDF, id, it.select, varNum, FN_GET, it.dimSizes, shape->dimSizes, FN_END), &merged);
  } else {
    if (!sX(Lib(FN_SELECT, IT_CDF, id, FN_GET, it.numDims, &shape->numDims, FN_END), &merged)) return merged;
    sX(Lib(FN_SELECT, IT_CDF, id, FN_GET, it.dimSizes, shape->dimSizes, FN_END), &merged);
  }
  return merged;
}

// Reads or writes count whole records from first on, with function being FN_GET or FN_PUT. The
// buffer holds the records one after another, each with its full dimensions. The raw status is
// returned, and callers fold it into theirs with sX.
CDFstatus HyperRecords(CDFid id, int zFlag, long varNum, long function, long first, long count,
                       const VarShape &shape, void *buffer) {
  const VarItems &it = ItemsOf(zFlag);
  long indices[CDF_MAX_DIMS] = {0};
  long intervals[CDF_MAX_DIMS];
  // Intervals of 1, start indices of 0 and counts equal to the dimension sizes together cover
  // every value of a record. A selection left over from an earlier call would otherwise shape this
  // transfer.
  std::fill(intervals, intervals + CDF_MAX_DIMS, 1L);
  return Lib(FN_SELECT, IT_CDF, id, it.select, varNum, it.recNumber, first, it.recCount, count, it.recInterval, 1L,
             it.dimIndices, indices, it.dimCounts, shape.dimSizes, it.dimIntervals, intervals, function,
             it.hyperData, buffer, FN_END);
}

// Bytes one record takes in a HyperRecords buffer. Each dimension counts, whether or not the
// variable varies along it, because the hyper selection spans them all: 8-byte values in a 3 by 4
// shape give 96. On false *bytes is left unset.
bool RecordBytes(const VarShape &shape, long dataType, long numElems, std::int64_t *bytes) {
  std::int64_t b = CDFelemSize(dataType);
  if (b <= 0 || !CheckedMul(b, numElems, &b)) return false;
  // The count is checked before the loop, since dimSizes is indexed by it.
  if (shape.numDims < 0 || shape.numDims > CDF_MAX_DIMS) return false;
  for (long d = 0; d < shape.numDims; ++d)
    if (!CheckedMul(b, shape.dimSizes[d], &b)) return false;
  *bytes = b;
  return true;
}

// Gives the highest record number, not a count. Callers add 1 where they need the number of
// records.
CDFstatus MaxRecord(CDFid id, int zFlag, long varNum, long *maxRec) {
  const VarItems &it = ItemsOf(zFlag);
  return Lib(FN_SELECT, IT_CDF, id, it.select, varNum, FN_GET, it.maxRec, maxRec, FN_END);
}

// Tries the zVariables first and the rVariables only when that fails, so the second status is the
// one reported. *number and *zVar are written only on success, and a warning on either lookup
// becomes CDF_OK.
CDFstatus NumberByName(CDFid id, const char *name, long *number, bool *zVar) {
  long n = -1;
  if (!IsError(Lib(FN_SELECT, IT_CDF, id, FN_GET, IT_ZVAR_NUMBER, name, &n, FN_END))) {
    *number = n;
    if (zVar != nullptr) *zVar = true;
    return CDF_OK;
  }
  const CDFstatus s = Lib(FN_SELECT, IT_CDF, id, FN_GET, IT_RVAR_NUMBER, name, &n, FN_END);
  if (IsError(s)) return s;
  *number = n;
  if (zVar != nullptr) *zVar = false;
  return CDF_OK;
}

// Replaces whatever error the lookup gave with NO_SUCH_VAR. The kind is settled by a separate
// confirm call, giving the 1 or 0 that ItemsOf expects.
CDFstatus ResolveName(CDFid id, const char *name, long *number, int *zFlag) {
  if (NumberByName(id, name, number, nullptr) != CDF_OK) return NO_SUCH_VAR;
  if (zFlag != nullptr)
    *zFlag = Lib(FN_SELECT, IT_CDF, id, FN_CONFIRM, IT_ZVAR_EXISTS, name, FN_END) == CDF_OK ? 1 : 0;
  return CDF_OK;
}

}  // namespace cdf::api

namespace {

using namespace cdf::api;

// Moves records f..m up by n, from the end down, in chunks of whole records read with
// the hyper get and written with the hyper put.
CDFstatus MoveRecordsUp(CDFid id, int zFlag, long varNum, long f, long m, long n, const VarShape &shape,
                        std::int64_t recordBytes, CDFstatus *merged) {
  // Number of records still to move; f and m are both included, so 2..8 is 7.
  std::int64_t r = static_cast<std::int64_t>(m) - f + 1;
  // The first chunk is capped: a block the size of a whole large variable may be
  // granted and never backed.
  std::int64_t c = std::min<std::int64_t>(r, std::max<std::int64_t>(1, kInsertChunkCap / recordBytes));
  void *chunk = nullptr;
  // If a block of this size is not granted, half as many records are tried, rounded up: 5, 3, 2,
  // 1. Only a refusal for a single record ends with BAD_MALLOC, and nothing has been moved by
  // then.
  for (;;) {
    std::int64_t bytes = 0;
    if (CheckedMul(c, recordBytes, &bytes)) chunk = cdf_AllocateMemory(static_cast<std::size_t>(bytes));
    if (chunk != nullptr) break;
    if (c == 1) return BAD_MALLOC;
    c = (c + 1) / 2;
  }
  // First record of the topmost chunk. This is 64-bit because s may later fall below f, even below
  // zero.
  std::int64_t s = static_cast<std::int64_t>(m) - c + 1;
  CDFstatus status = CDF_OK;
  // Working downwards keeps each unread record intact, since a write lands only on records already
  // read or beyond m. With f=2, m=8, n=3 and c=3, records 6..8 go to 9..11, then 3..5 to 6..8,
  // then 2 to 5.
  while (r > 0) {
    const std::int64_t start = std::max<std::int64_t>(f, s);
    // The last chunk may reach below f. It is cut to the records that remain: in the example s is
    // 0 and f is 2, so c drops from 3 to 1.
    if (s < f) c -= f - s;
    // The chunk is read completely before it is written, so source and target may overlap when n
    // is smaller than c.
    if (!sX(HyperRecords(id, zFlag, varNum, FN_GET, start, c, shape, chunk), merged) ||
        !sX(HyperRecords(id, zFlag, varNum, FN_PUT, start + n, c, shape, chunk), merged)) {
      status = *merged;
      break;
    }
    r -= c;
    s = start - c;
  }
  cdf_FreeMemory(chunk);
  return status;
}

// The record data of several variables at one record number: sizes gathered, one
// block read or written with the record-data item, copied from or to the buffers.
CDFstatus ManyVariables(CDFid id, int zFlag, long count, const long *numbers, const char *const *names,
                        long recNum, void *const *buffers, bool put) {
  // An empty request succeeds before the pointers are looked at, so null lists are accepted with a
  // count of 0.
  if (count < 1) return CDF_OK;
  if (buffers == nullptr || (numbers == nullptr && names == nullptr)) return BAD_ARGUMENT;
  for (long i = 0; i < count; ++i)
    if (buffers[i] == nullptr || (names != nullptr && names[i] == nullptr)) return BAD_ARGUMENT;
  const VarItems &it = ItemsOf(zFlag);
  CDFstatus merged = CDF_OK;
  // The CDF is selected once here, and the calls below rely on it staying current.
  if (!sX(Lib(FN_SELECT, IT_CDF, id, FN_END), &merged)) return merged;
  auto *sizes = static_cast<std::int64_t *>(CallocateMemory(static_cast<std::size_t>(count), sizeof(std::int64_t)));
  if (sizes == nullptr) return BAD_MALLOC;
  // Holds the numbers looked up from names. It stays null in the number form, where the caller's
  // own list is used.
  long *found = nullptr;
  if (names != nullptr) {
    found = static_cast<long *>(CallocateMemory(static_cast<std::size_t>(count), sizeof(long)));
    if (found == nullptr) {
      cdf_FreeMemory(sizes);
      return BAD_MALLOC;
    }
  }
  unsigned char *block = nullptr;
  // Every exit from here on goes through finish, which releases the three blocks and passes the
  // status on. A plain return would leak them.
  auto finish = [&](CDFstatus s) {
    cdf_FreeMemory(block);
    cdf_FreeMemory(found);
    cdf_FreeMemory(sizes);
    return s;
  };
  std::int64_t total = 0;
  for (long i = 0; i < count; ++i) {
    long number = 0;
    if (names != nullptr) {
      // The lookup uses the item of the kind zFlag names, so all the variables in one call must be
      // of that kind. There is no fallback to the other kind as in NumberByName.
      if (!sX(Lib(FN_GET, it.number, names[i], &number, FN_END), &merged)) return finish(merged);
      found[i] = number;
    } else {
      number = numbers[i];
    }
    long dataType = 0, numElems = 0, numDims = 0, elemSize = 0;
    long dimSizes[CDF_MAX_DIMS] = {0}, dimVarys[CDF_MAX_DIMS] = {0};
    // The variable is selected first, then its facts are read in one list. The element size comes
    // from the library in a second call because it depends on the data type just read.
    if (!sX(Lib(FN_SELECT, it.select, number, FN_GET, it.dataType, &dataType, it.numElems, &numElems, it.numDims,
                &numDims, it.dimSizes, dimSizes, it.dimVarys, dimVarys, FN_END),
            &merged) ||
        !sX(Lib(FN_GET, IT_LIB_DATATYPE_SIZE, dataType, &elemSize, FN_END), &merged))
      return finish(merged);
    std::int64_t size = 0;
    // Unlike RecordBytes, this counts only dimensions the variable varies along, matching the
    // packed layout of the record-data item. An 8-byte value with sizes 3 and 4, varying only in
    // the first, takes 24 bytes here and 96 there.
    bool ok = CheckedMul(elemSize, numElems, &size) && numDims >= 0 && numDims <= CDF_MAX_DIMS;
    for (long d = 0; ok && d < numDims; ++d)
      if (dimVarys[d] != 0) ok = CheckedMul(size, dimSizes[d], &size);
    // The total is checked too, because it sizes the shared block. A shape out of range or an
    // overflow is reported as BAD_MALLOC.
    if (!ok || !CheckedAdd(total, size, &total)) return finish(BAD_MALLOC);
    sizes[i] = size;
  }
  // At least one byte is requested, so a zero total does not become a zero-sized allocation, whose
  // result may be null.
  block = static_cast<unsigned char *>(cdf_AllocateMemory(static_cast<std::size_t>(total > 0 ? total : 1)));
  if (block == nullptr) return finish(BAD_MALLOC);
  const long *used = names != nullptr ? found : numbers;
  if (put) {
    std::int64_t at = 0;
    // Buffers are packed without gaps in the order of the variable list, the order in which the
    // numbers are given to CDFlib below.
    for (long i = 0; i < count; ++i) {
      std::memcpy(block + at, buffers[i], static_cast<std::size_t>(sizes[i]));
      at += sizes[i];
    }
  }
  // One call moves the record for all the variables: the record number is selected, then the item
  // takes the count, the numbers and the block.
  if (!sX(Lib(FN_SELECT, it.recsNumber, recNum, put ? FN_PUT : FN_GET, it.recordData, count, used, block, FN_END),
          &merged))
    return finish(merged);
  // The caller's buffers are filled only after the whole read succeeded, so a failed get leaves
  // them untouched.
  if (!put) {
    std::int64_t at = 0;
    for (long i = 0; i < count; ++i) {
      std::memcpy(buffers[i], block + at, static_cast<std::size_t>(sizes[i]));
      at += sizes[i];
    }
  }
  // Warnings and informational statuses are not passed on.
  return finish(CDF_OK);
}

}  // namespace

extern "C" {

// The number and an error share the return value. Variable numbers start at 0 and error codes are
// negative, so a caller must test the sign before using the result.
long CDFgetVarNum(CDFid id, const char *varName) {
  if (varName == nullptr) return BAD_ARGUMENT;
  long number = -1;
  const CDFstatus s = NumberByName(id, varName, &number, nullptr);
  return s != CDF_OK ? s : number;
}

CDFstatus CDFgetVarRecordData(CDFid id, int zFlag, long varNum, long recNum, void *buffer) {
  if (buffer == nullptr) return BAD_ARGUMENT;
  const VarItems &it = ItemsOf(zFlag);
  // The multi-variable record item is used with a list of one, hence the count 1 and the address
  // of the local varNum.
  return Lib(FN_SELECT, IT_CDF, id, it.recsNumber, recNum, FN_GET, it.recordData, 1L, &varNum, buffer, FN_END);
}

CDFstatus CDFputVarRecordData(CDFid id, int zFlag, long varNum, long recNum, const void *buffer) {
  if (buffer == nullptr) return BAD_ARGUMENT;
  const VarItems &it = ItemsOf(zFlag);
  return Lib(FN_SELECT, IT_CDF, id, it.recsNumber, recNum, FN_PUT, it.recordData, 1L, &varNum, buffer, FN_END);
}

CDFstatus CDFgetVarAllRecordsByVarID(CDFid id, int zFlag, long varNum, void *buffer) {
  if (buffer == nullptr) return BAD_ARGUMENT;
  VarShape shape;
  CDFstatus merged = CDF_OK;
  if (!sX(GetShape(id, zFlag, varNum, &shape), &merged)) return merged;
  long maxRec = -1;
  if (!sX(MaxRecord(id, zFlag, varNum, &maxRec), &merged)) return merged;
  // The highest record number plus one is the count: 9 means 10 records, and a variable without
  // records gives -1 and so a count of 0. The caller's buffer must have room for all of them.
  sX(HyperRecords(id, zFlag, varNum, FN_GET, 0, maxRec + 1, shape, buffer), &merged);
  return merged;
}

CDFstatus CDFputVarAllRecordsByVarID(CDFid id, int zFlag, long varNum, long numRecs, const void *buffer) {
  if (buffer == nullptr) return BAD_ARGUMENT;
  VarShape shape;
  CDFstatus merged = CDF_OK;
  if (!sX(GetShape(id, zFlag, varNum, &shape), &merged)) return merged;
  // The old maximum must be read before the write, which may itself raise it.
  long oldMax = -1;
  if (!sX(MaxRecord(id, zFlag, varNum, &oldMax), &merged)) return merged;
  if (!sX(HyperRecords(id, zFlag, varNum, FN_PUT, 0, numRecs, shape, const_cast<void *>(buffer)), &merged))
    return merged;
  // Records past the new end are removed, so the variable holds exactly what was given: with an
  // old maximum of 9 and 4 records written, 4..9 are deleted. The call names no CDF or variable
  // and relies on the selection HyperRecords made.
  if (oldMax >= numRecs) sX(Lib(FN_DELETE, ItemsOf(zFlag).recRange, numRecs, oldMax, FN_END), &merged);
  return merged;
}

CDFstatus CDFgetVarRangeRecordsByVarID(CDFid id, int zFlag, long varNum, long first, long last, void *buffer) {
  if (buffer == nullptr) return BAD_ARGUMENT;
  VarShape shape;
  CDFstatus merged = CDF_OK;
  if (!sX(GetShape(id, zFlag, varNum, &shape), &merged)) return merged;
  // Both ends are included, so 5..9 asks for 5 records. The order of first and last is not checked
  // here.
  sX(HyperRecords(id, zFlag, varNum, FN_GET, first, last - first + 1, shape, buffer), &merged);
  return merged;
}

CDFstatus CDFputVarRangeRecordsByVarID(CDFid id, int zFlag, long varNum, long first, long last,
                                       const void *buffer) {
  if (buffer == nullptr) return BAD_ARGUMENT;
  VarShape shape;
  CDFstatus merged = CDF_OK;
  if (!sX(GetShape(id, zFlag, varNum, &shape), &merged)) return merged;
  // The cast only fits the shared parameter type of HyperRecords; with FN_PUT the buffer is the
  // source.
  sX(HyperRecords(id, zFlag, varNum, FN_PUT, first, last - first + 1, shape, const_cast<void *>(buffer)), &merged);
  return merged;
}

// Makes room by moving the records from first on up by numRecs, then writes the new ones into the
// gap. With a maximum of 9, inserting 2 records at 4 moves 4..9 to 6..11 and fills 4..5.
CDFstatus CDFinsertVarRecordsByVarID(CDFid id, int zFlag, long varNum, long first, long numRecs,
                                     const void *buffer) {
  // Tested before the buffer, so inserting nothing succeeds even with a null buffer.
  if (numRecs < 1) return CDF_OK;
  if (buffer == nullptr) return BAD_ARGUMENT;
  const VarItems &it = ItemsOf(zFlag);
  CDFstatus merged = CDF_OK;
  long sparse = 0;
  if (!sX(Lib(FN_SELECT, IT_CDF, id, it.select, varNum, FN_GET, it.sparseRecords, &sparse, FN_END), &merged))
    return merged;
  // Refused before anything is changed: only a variable without sparse records can be shifted as
  // one unbroken run.
  if (sparse != NO_SPARSERECORDS) return CANNOT_INSERT_RECORDS;
  VarShape shape;
  long dataType = 0, numElems = 0;
  // Shape, type and element count come from one call, since RecordBytes needs all of them to size
  // the chunks of the move.
  if (!sX(Lib(FN_SELECT, IT_CDF, id, it.select, varNum, FN_GET, it.numDims, &shape.numDims, it.dataType, &dataType,
              it.numElems, &numElems, it.dimSizes, shape.dimSizes, FN_END),
          &merged))
    return merged;
  long maxRec = -1;
  if (!sX(MaxRecord(id, zFlag, varNum, &maxRec), &merged)) return merged;
  // When first lies past the last record there is nothing to shift, and the insert is a plain
  // write at first.
  if (maxRec >= first) {
    std::int64_t recordBytes = 0;
    if (!RecordBytes(shape, dataType, numElems, &recordBytes)) return BAD_MALLOC;
    if (CDFstatus s = MoveRecordsUp(id, zFlag, varNum, first, maxRec, numRecs, shape, recordBytes, &merged);
        s != CDF_OK)
      return s;
  }
  sX(HyperRecords(id, zFlag, varNum, FN_PUT, first, numRecs, shape, const_cast<void *>(buffer)), &merged);
  return merged;
}

CDFstatus CDFgetVarsRecordDatabyNums(CDFid id, int zFlag, long numVars, const long *varNums, long recNum,
                                     void *const *buffers) {
  // A null list counts as an error only when variables are asked for. ManyVariables treats null
  // names as the sign of the number form.
  if (numVars >= 1 && varNums == nullptr) return BAD_ARGUMENT;
  return ManyVariables(id, zFlag, numVars, varNums, nullptr, recNum, buffers, false);
}

CDFstatus CDFputVarsRecordDatabyNums(CDFid id, int zFlag, long numVars, const long *varNums, long recNum,
                                     const void *const *buffers) {
  if (numVars >= 1 && varNums == nullptr) return BAD_ARGUMENT;
  // The cast drops const to share one parameter type with the read. With put set, ManyVariables
  // only copies out of the buffers.
  return ManyVariables(id, zFlag, numVars, varNums, nullptr, recNum, const_cast<void *const *>(buffers), true);
}

CDFstatus CDFgetVarsRecordDatabyNames(CDFid id, int zFlag, long numVars, const char *const *varNames, long recNum,
                                      void *const *buffers) {
  if (numVars >= 1 && varNames == nullptr) return BAD_ARGUMENT;
  return ManyVariables(id, zFlag, numVars, nullptr, varNames, recNum, buffers, false);
}

CDFstatus CDFputVarsRecordDatabyNames(CDFid id, int zFlag, long numVars, const char *const *varNames, long recNum,
                                      const void *const *buffers) {
  // Names are looked up within the kind zFlag gives, so this form needs the flag, unlike the
  // ByVarName functions, which find the kind themselves.
  if (numVars >= 1 && varNames == nullptr) return BAD_ARGUMENT;
  return ManyVariables(id, zFlag, numVars, nullptr, varNames, recNum, const_cast<void *const *>(buffers), true);
}

// Deletes the same record range from each variable, rVariables first, using the renumbering items
// so that later records close the gap.
CDFstatus CDFdeleteRecordsForAll(CDFid id, long first, long last) {
  long numR = 0, numZ = 0;
  CDFstatus merged = CDF_OK;
  if (!sX(Lib(FN_SELECT, IT_CDF, id, FN_GET, IT_CDF_NUM_RVARS, &numR, IT_CDF_NUM_ZVARS, &numZ, FN_END), &merged))
    return merged;
  // Variables are numbered from 0 within their kind. An error ends the function at once, and the
  // variables handled before it keep their deletion.
  for (long v = 0; v < numR; ++v)
    if (!sX(Lib(FN_SELECT, IT_RVAR, v, FN_DELETE, IT_RVAR_REC_RANGE_RENUMBER, first, last, FN_END), &merged))
      return merged;
  for (long v = 0; v < numZ; ++v)
    if (!sX(Lib(FN_SELECT, IT_ZVAR, v, FN_DELETE, IT_ZVAR_REC_RANGE_RENUMBER, first, last, FN_END), &merged))
      return merged;
  // Warnings gathered in merged are dropped here; only errors are reported.
  return CDF_OK;
}

// ---- the name forms: the variable found by name, then the number form ----

CDFstatus CDFgetVarAllRecordsByVarName(CDFid id, const char *varName, void *buffer) {
  // Both pointers are checked before the lookup, so a null buffer gives BAD_ARGUMENT even for an
  // unknown name.
  if (varName == nullptr || buffer == nullptr) return BAD_ARGUMENT;
  long number = 0;
  int zFlag = 0;
  if (CDFstatus s = ResolveName(id, varName, &number, &zFlag); s != CDF_OK) return s;
  return CDFgetVarAllRecordsByVarID(id, zFlag, number, buffer);
}

CDFstatus CDFputVarAllRecordsByVarName(CDFid id, const char *varName, long numRecs, const void *buffer) {
  // numRecs is not checked here; it goes unchanged to the number form, which also trims the old
  // tail.
  if (varName == nullptr || buffer == nullptr) return BAD_ARGUMENT;
  long number = 0;
  int zFlag = 0;
  if (CDFstatus s = ResolveName(id, varName, &number, &zFlag); s != CDF_OK) return s;
  return CDFputVarAllRecordsByVarID(id, zFlag, number, numRecs, buffer);
}

CDFstatus CDFgetVarRangeRecordsByVarName(CDFid id, const char *varName, long first, long last, void *buffer) {
  if (varName == nullptr || buffer == nullptr) return BAD_ARGUMENT;
  long number = 0;
  int zFlag = 0;
  if (CDFstatus s = ResolveName(id, varName, &number, &zFlag); s != CDF_OK) return s;
  return CDFgetVarRangeRecordsByVarID(id, zFlag, number, first, last, buffer);
}

CDFstatus CDFputVarRangeRecordsByVarName(CDFid id, const char *varName, long first, long last,
                                         const void *buffer) {
  if (varName == nullptr || buffer == nullptr) return BAD_ARGUMENT;
  long number = 0;
  int zFlag = 0;
  if (CDFstatus s = ResolveName(id, varName, &number, &zFlag); s != CDF_OK) return s;
  return CDFputVarRangeRecordsByVarID(id, zFlag, number, first, last, buffer);
}

CDFstatus CDFinsertVarRecordsByVarName(CDFid id, const char *varName, long first, long numRecs,
                                       const void *buffer) {
  // Only the name is checked. The buffer is left to the number form, which allows null when
  // numRecs is below 1; an unknown name still gives NO_SUCH_VAR in that case.
  if (varName == nullptr) return BAD_ARGUMENT;
  long number = 0;
  int zFlag = 0;
  if (CDFstatus s = ResolveName(id, varName, &number, &zFlag); s != CDF_OK) return s;
  return CDFinsertVarRecordsByVarID(id, zFlag, number, first, numRecs, buffer);
}

}  // extern "C"
