// The in-memory record of one opened variable, and the hyper selection of a variable;
// both shared by the two file generations.
#pragma once

#include <cstdint>
#include <vector>

#include "cdf.h"

namespace cdf {

struct PagedFile;

// Most dimensions a variable has.
constexpr int kMaxDims = 10;
// Most compression parameters a CPR holds.
constexpr int kMaxCompressionParms = 5;

// A regular grid of records and, per dimension, of indices.
struct HyperSelection {
  std::int32_t firstRecord = 0;             // first record number
  std::int32_t recordCount = 1;             // number of records
  std::int32_t recordInterval = 1;          // step between records
  std::int32_t dimIndices[kMaxDims] = {0};  // first index per dimension
  std::int32_t dimCounts[kMaxDims] = {0};   // number of indices per dimension
  std::int32_t dimIntervals[kMaxDims] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // steps
};

// How a variable's records are stored (`Var.kind`).
enum VarKind : std::int32_t {
  VAR_KIND_STANDARD = 1,
  VAR_KIND_SPARSE_RECORDS = 2,
  VAR_KIND_COMPRESSED = 3,
  VAR_KIND_SPARSE_COMPRESSED = 4,
  VAR_KIND_SPARSE_ARRAYS = 5,
  VAR_KIND_SPARSE_ARRAYS_RECORDS = 6,
  VAR_KIND_MULTI_FILE = 7,
};

// Converts count values of one data type in place between two encodings.
using ValueConverter = CDFstatus (*)(void *values, std::int32_t count);

// The pad value of a variable as found (engine/vars/pad_cache.h finds it and says when
// it still stands), with what it depended on when it was found.
struct PadCache {
  bool valid = false;
  const PagedFile *file = nullptr;  // the work file the value was found in
  std::int64_t writes = 0;          // that file's write count then (WorkFileWrites)
  std::int32_t decoding = 0;
  std::int32_t encoding = 0;
  std::int32_t negZero = 0;
  std::int32_t dataType = 0;
  std::int32_t sourceEncoding = 0;  // the encoding `value` is in
  std::vector<unsigned char> value; // one value, as found
  std::vector<unsigned char> decoded;  // the same in the CDF's decoding
};

// One variable that has been used since its file was opened. Fields marked legacy
// serve the legacy-generation engine only.
struct Var {
  std::int32_t vdrOffset32 = -1;        // VDR offset (legacy)
  std::int64_t vdrOffset64 = -1;        // VDR offset
  std::int32_t varNum = -1;             // number within its list
  std::int32_t dataType = 0;            // data type code
  PagedFile *varFile = nullptr;         // own file of a multi-file CDF; null while closed
  std::int32_t varFileCache = 1;        // cache pages of varFile
  std::int64_t accessStamp = 0;         // OpenCDF.accessClock at the last use
  ValueConverter decodeFn = nullptr;    // file encoding -> decoding (null: none needed)
  ValueConverter encodeFn = nullptr;    // host encoding -> file encoding (null: none needed)
  std::int32_t dimCount = 0;            // dimensions as the caller sees them
  std::int32_t dimSizes[kMaxDims] = {0};
  std::int32_t recVariance = 0;         // -1 records vary, 0 not
  std::int32_t dimVariances[kMaxDims] = {0};  // -1 varies, 0 not
  std::int32_t elemsPerValue = 0;
  std::int32_t elemBytes = 0;
  std::int32_t valueBytes = 0;
  std::int32_t valuesPerStoredRecord = 0;  // product of the varying dimension sizes
  std::int32_t valuesPerRecord = 0;        // product of all dimension sizes
  std::int32_t elemsPerStoredRecord = 0;
  std::int32_t elemsPerRecord = 0;
  std::int32_t bytesPerStoredRecord = 0;   // size of one record in the file
  std::int32_t bytesPerRecord = 0;
  std::int32_t dimValueStrides[kMaxDims] = {0};  // stored values between indices
  std::int32_t maxRecord = -1;          // highest record written, -1 none
  std::int32_t seqValueOffset32 = 0;    // sequential position (legacy)
  std::int64_t seqValueOffset64 = 0;    // sequential position
  HyperSelection hyperSel;              // selection when accessed as a zVariable
  std::int32_t isZVar = 0;              // 1 zVariable, 0 rVariable
  std::int32_t kind = 0;                // VarKind
  std::int32_t blockingFactor = 0;      // records per allocation or staging block
  std::int32_t lastAllocatedRecord = -1;
  std::int32_t lastWrittenRecord = -1;
  std::int32_t compressionType = 0;
  std::int32_t compressionParms[kMaxCompressionParms] = {0};
  std::int32_t stageAreaOffset32 = -1;  // area in the staging file (legacy)
  std::int64_t stageAreaOffset64 = -1;  // area in the staging file, -1 none
  std::int32_t stageFirstRecord = -1;   // first record staged, -1 empty
  std::int32_t stageLastRecord = -1;    // last record staged, -1 empty
  std::int32_t stageBlockOffset32 = -1; // offset of the staged block (legacy)
  std::int64_t stageBlockOffset64 = -1; // offset of the staged VVR or CVVR, -1 none
  std::int32_t stageModified = 0;       // 1 when the staging area holds changes
  std::int32_t padWithPrevious = 0;     // missing records read as the previous one
  std::int32_t reservePercent = 0;      // extra space given to compressed blocks
  std::int32_t cachedVvrFirst = -1;     // first record of the last values block found
  std::int32_t cachedVvrLast = -1;      // its last record
  std::int32_t cachedVvrOffset32 = -1;  // its offset (legacy)
  std::int64_t cachedVvrOffset64 = -1;  // its offset
  std::int64_t stageAreaBytes = 0;      // size of the staging area (a large block may get a larger one)
  std::int64_t checkedVvrOffset = -1;   // the values record last checked to hold its records
  std::int32_t checkedVvrLast = -1;     // the last record it was checked for
  PadCache *padCache = nullptr;         // the pad value, kept while its sources stay unchanged (owned)
};

// A new Var with the field values above; null when memory runs out.
Var *NewVar();
// Releases a Var made by NewVar (null is allowed); its file must be closed already.
void FreeVar(Var *var);

}  // namespace cdf
