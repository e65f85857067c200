// In-memory images of the internal records of both generations: what a
// whole-record read fills and a whole-record write takes. Fields follow the file
// order; sizes and offsets are 64-bit in the current generation's images and every
// field is 32-bit in the legacy ones. Variable-length parts that are not listed
// (notice text, entry and pad values) travel through a second pointer.
#pragma once

#include <cstdint>

#include "engine/records/record_format.h"

namespace cdf {

// Images whose only difference between the generations is the width of sizes and
// offsets (and the length of names) are one template; the GDR differs in its
// reserved words and has one struct per generation.

template <class Offset>
struct CDRImage {
  Offset recordSize;
  std::int32_t recordType;
  Offset gdrOffset;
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

template <class Offset, int NameLength>
struct ADRImage {
  Offset recordSize;
  std::int32_t recordType;
  Offset nextAdr;
  Offset grEdrHead;
  std::int32_t scope;
  std::int32_t num;
  std::int32_t numGrEntries;
  std::int32_t maxGrEntry;
  std::int32_t reserved1;
  Offset zEdrHead;
  std::int32_t numZEntries;
  std::int32_t maxZEntry;
  std::int32_t reserved2;
  char name[NameLength + 1];
};

template <class Offset>
struct AEDRImage {
  Offset recordSize;
  std::int32_t recordType;
  Offset nextAedr;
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

template <class Offset, int NameLength>
struct VDRImage {
  Offset recordSize;
  std::int32_t recordType;
  Offset nextVdr;
  std::int32_t dataType;
  std::int32_t maxRec;
  Offset vxrHead;
  Offset vxrTail;
  std::int32_t flags;
  std::int32_t sparseRecords;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t reserved3;
  std::int32_t numElems;
  std::int32_t num;
  Offset cprSprOffset;
  std::int32_t blockingFactor;
  char name[NameLength + 1];
  std::int32_t zNumDims;                 // zVDRs only
  std::int32_t zDimSizes[MAX_NUM_DIMS];  // zVDRs only
  std::int32_t dimVarys[MAX_NUM_DIMS];
};

template <class Offset>
struct VXRImage {
  Offset recordSize;
  std::int32_t recordType;
  Offset nextVxr;
  std::int32_t numEntries;
  std::int32_t numUsedEntries;
  std::int32_t firstRecs[MAX_VXR_ENTRIES];
  std::int32_t lastRecs[MAX_VXR_ENTRIES];
  Offset offsets[MAX_VXR_ENTRIES];
};

template <class Offset>
struct VVRImage {
  Offset recordSize;
  std::int32_t recordType;
};

template <class Offset>
struct UIRImage {
  Offset recordSize;
  std::int32_t recordType;
  Offset nextUir;
  Offset prevUir;
};

template <class Offset>
struct CCRImage {
  Offset recordSize;
  std::int32_t recordType;
  Offset cprOffset;
  Offset uSize;
  std::int32_t reservedA;
};

template <class Offset>
struct CPRImage {
  Offset recordSize;
  std::int32_t recordType;
  std::int32_t compressionType;
  std::int32_t reservedA;
  std::int32_t numParms;
  std::int32_t parms[MAX_COMPRESSION_PARMS];
};

template <class Offset>
struct SPRImage {
  Offset recordSize;
  std::int32_t recordType;
  std::int32_t sparseArraysType;
  std::int32_t reservedA;
  std::int32_t numParms;
  std::int32_t parms[MAX_COMPRESSION_PARMS];
};

template <class Offset>
struct CVVRImage {
  Offset recordSize;
  std::int32_t recordType;
  std::int32_t reservedA;
  Offset cSize;
};

// ---------------------------------------------------------------- current generation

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

using CDRRecord64 = CDRImage<std::int64_t>;
using ADRRecord64 = ADRImage<std::int64_t, V3_NAME_LENGTH>;
using AEDRRecord64 = AEDRImage<std::int64_t>;
using VDRRecord64 = VDRImage<std::int64_t, V3_NAME_LENGTH>;
using VXRRecord64 = VXRImage<std::int64_t>;
using VVRRecord64 = VVRImage<std::int64_t>;
using UIRRecord64 = UIRImage<std::int64_t>;
using CCRRecord64 = CCRImage<std::int64_t>;
using CPRRecord64 = CPRImage<std::int64_t>;
using SPRRecord64 = SPRImage<std::int64_t>;
using CVVRRecord64 = CVVRImage<std::int64_t>;

// ------------------------------------------------------------- legacy generation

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

using CDRrecord32 = CDRImage<std::int32_t>;
using ADRrecord32 = ADRImage<std::int32_t, V2_NAME_LENGTH>;
using AEDRrecord32 = AEDRImage<std::int32_t>;
using VDRrecord32 = VDRImage<std::int32_t, V2_NAME_LENGTH>;
using VXRrecord32 = VXRImage<std::int32_t>;
using VVRrecord32 = VVRImage<std::int32_t>;
using UIRrecord32 = UIRImage<std::int32_t>;
using CCRrecord32 = CCRImage<std::int32_t>;
using CPRrecord32 = CPRImage<std::int32_t>;
using SPRrecord32 = SPRImage<std::int32_t>;
using CVVRrecord32 = CVVRImage<std::int32_t>;

}  // namespace cdf
