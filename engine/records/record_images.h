// In-memory images of the internal records of both generations: what a
// whole-record read fills and a whole-record write takes. Fields follow the file
// order; sizes and offsets are 64-bit in the current generation's images and every
// field is 32-bit in the legacy ones. Variable-length parts that are not listed
// (notice text, entry and pad values) travel through a second pointer.
#pragma once

#include <cstdint>

#include "engine/records/record_format.h"

namespace cdf {

// ---------------------------------------------------------------- current generation

struct CDRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int64_t gdrOffset;
  std::int32_t version;
  std::int32_t release;
  std::int32_t encoding;
  std::int32_t flags;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t increment;
  std::int32_t reserved3;
  std::int32_t reserved4;
};

struct GDRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int64_t rVdrHead;
  std::int64_t zVdrHead;
  std::int64_t adrHead;
  std::int64_t eof;
  std::int32_t numRvars;
  std::int32_t numAttrs;
  std::int32_t rMaxRec;
  std::int32_t rNumDims;
  std::int32_t numZvars;
  std::int64_t uirHead;
  std::int32_t reserved1;
  std::int32_t leapSecondLastUpdated;
  std::int32_t reserved2;
  std::int32_t rDimSizes[MAX_NUM_DIMS];
};

struct ADRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int64_t nextAdr;
  std::int64_t grEdrHead;
  std::int32_t scope;
  std::int32_t num;
  std::int32_t numGrEntries;
  std::int32_t maxGrEntry;
  std::int32_t reserved1;
  std::int64_t zEdrHead;
  std::int32_t numZEntries;
  std::int32_t maxZEntry;
  std::int32_t reserved2;
  char name[V3_NAME_LENGTH + 1];
};

struct AEDRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int64_t nextAedr;
  std::int32_t attrNum;
  std::int32_t dataType;
  std::int32_t num;
  std::int32_t numElems;
  std::int32_t numStrings;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t reserved3;
  std::int32_t reserved4;
};

struct VDRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int64_t nextVdr;
  std::int32_t dataType;
  std::int32_t maxRec;
  std::int64_t vxrHead;
  std::int64_t vxrTail;
  std::int32_t flags;
  std::int32_t sparseRecords;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t reserved3;
  std::int32_t numElems;
  std::int32_t num;
  std::int64_t cprSprOffset;
  std::int32_t blockingFactor;
  char name[V3_NAME_LENGTH + 1];
  std::int32_t zNumDims;                 // zVDRs only
  std::int32_t zDimSizes[MAX_NUM_DIMS];  // zVDRs only
  std::int32_t dimVarys[MAX_NUM_DIMS];
};

struct VXRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int64_t nextVxr;
  std::int32_t numEntries;
  std::int32_t numUsedEntries;
  std::int32_t firstRecs[MAX_VXR_ENTRIES];
  std::int32_t lastRecs[MAX_VXR_ENTRIES];
  std::int64_t offsets[MAX_VXR_ENTRIES];
};

struct VVRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
};

struct UIRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int64_t nextUir;
  std::int64_t prevUir;
};

struct CCRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int64_t cprOffset;
  std::int64_t uSize;
  std::int32_t reservedA;
};

struct CPRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int32_t compressionType;
  std::int32_t reservedA;
  std::int32_t numParms;
  std::int32_t parms[MAX_COMPRESSION_PARMS];
};

struct SPRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int32_t sparseArraysType;
  std::int32_t reservedA;
  std::int32_t numParms;
  std::int32_t parms[MAX_COMPRESSION_PARMS];
};

struct CVVRRecord64 {
  std::int64_t recordSize;
  std::int32_t recordType;
  std::int32_t reservedA;
  std::int64_t cSize;
};

// ---------------------------------------------------------------- legacy generation

struct CDRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t gdrOffset;
  std::int32_t version;
  std::int32_t release;
  std::int32_t encoding;
  std::int32_t flags;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t increment;
  std::int32_t reserved3;
  std::int32_t reserved4;
};

struct GDRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t rVdrHead;
  std::int32_t zVdrHead;
  std::int32_t adrHead;
  std::int32_t eof;
  std::int32_t numRvars;
  std::int32_t numAttrs;
  std::int32_t rMaxRec;
  std::int32_t rNumDims;
  std::int32_t numZvars;
  std::int32_t uirHead;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t reserved3;
  std::int32_t rDimSizes[MAX_NUM_DIMS];
};

struct ADRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t nextAdr;
  std::int32_t grEdrHead;
  std::int32_t scope;
  std::int32_t num;
  std::int32_t numGrEntries;
  std::int32_t maxGrEntry;
  std::int32_t reserved1;
  std::int32_t zEdrHead;
  std::int32_t numZEntries;
  std::int32_t maxZEntry;
  std::int32_t reserved2;
  char name[V2_NAME_LENGTH + 1];
};

struct AEDRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t nextAedr;
  std::int32_t attrNum;
  std::int32_t dataType;
  std::int32_t num;
  std::int32_t numElems;
  std::int32_t numStrings;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t reserved3;
  std::int32_t reserved4;
};

struct VDRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t nextVdr;
  std::int32_t dataType;
  std::int32_t maxRec;
  std::int32_t vxrHead;
  std::int32_t vxrTail;
  std::int32_t flags;
  std::int32_t sparseRecords;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t reserved3;
  std::int32_t numElems;
  std::int32_t num;
  std::int32_t cprSprOffset;
  std::int32_t blockingFactor;
  char name[V2_NAME_LENGTH + 1];
  std::int32_t zNumDims;                 // zVDRs only
  std::int32_t zDimSizes[MAX_NUM_DIMS];  // zVDRs only
  std::int32_t dimVarys[MAX_NUM_DIMS];
};

struct VXRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t nextVxr;
  std::int32_t numEntries;
  std::int32_t numUsedEntries;
  std::int32_t firstRecs[MAX_VXR_ENTRIES];
  std::int32_t lastRecs[MAX_VXR_ENTRIES];
  std::int32_t offsets[MAX_VXR_ENTRIES];
};

struct VVRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
};

struct UIRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t nextUir;
  std::int32_t prevUir;
};

struct CCRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t cprOffset;
  std::int32_t uSize;
  std::int32_t reservedA;
};

struct CPRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t compressionType;
  std::int32_t reservedA;
  std::int32_t numParms;
  std::int32_t parms[MAX_COMPRESSION_PARMS];
};

struct SPRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t sparseArraysType;
  std::int32_t reservedA;
  std::int32_t numParms;
  std::int32_t parms[MAX_COMPRESSION_PARMS];
};

struct CVVRrecord32 {
  std::int32_t recordSize;
  std::int32_t recordType;
  std::int32_t reservedA;
  std::int32_t cSize;
};

}  // namespace cdf
