// The record of one open CDF, one layout for both file generations; the CDFid handed
// to callers is its address.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cdf.h"
#include "engine/state/live_records.h"
#include "engine/state/var.h"

namespace cdf {

struct PagedFile;
struct NameIndex;

// Releases a CDF's in-memory name index (engine/vars/name_index.h).
struct NameIndexRelease {
  void operator()(NameIndex *index) const;
};

struct FreeSpaceIndex;

// Releases the in-memory index of a file's free records (engine/records/free_space.h).
struct FreeSpaceIndexRelease {
  void operator()(FreeSpaceIndex *index) const;
};

// Validity states of `OpenCDF.magic`.
constexpr std::uint32_t OPENCDF_MAGIC_VALID = 0x12345678u;    // usable
constexpr std::uint32_t OPENCDF_MAGIC_ABORTED = 0x13571357u;  // dead after a severe error
constexpr std::uint32_t OPENCDF_MAGIC_KILLED = 0x24682468u;   // about to be released

// `OpenCDF.accessMode`.
constexpr std::int32_t ACCESS_READ_ONLY = 1;
constexpr std::int32_t ACCESS_READ_WRITE = 2;

// Offset of the CDR in every file.
constexpr std::int64_t kCdrOffset = 8;
// Cache pages chosen by the owners of the streams.
constexpr std::int32_t kSingleFileCachePages = 300;
constexpr std::int32_t kMultiFileCachePages = 40;
constexpr std::int32_t kCompressedCachePages = 200000;  // decompressed copy, compression scratch
constexpr std::int32_t kStageCachePages = 18000;
// Growth step of the variable tables.
constexpr std::int32_t kVarTableStep = 20;

struct OpenCDF {
  LiveRecordMark live;                  // lists the record while it exists (first member: its address)
  std::uint32_t magic = OPENCDF_MAGIC_VALID;  // validity state
  // 1 from the start of the CDF's take-down (BeginAbort) on: the record stays valid while
  // the take-down writes back its variables, and no failure met there starts another.
  std::int32_t abortInProgress = 0;
  std::int32_t wideOffsets = 1;         // 1 current generation (64-bit offsets), 0 legacy
  PagedFile *workFile = nullptr;        // uncompressedCopy when present, else cdfFile (not owned twice)
  PagedFile *cdfFile = nullptr;         // the file itself (the first file of a multi-file CDF)
  PagedFile *uncompressedCopy = nullptr;  // decompressed image of a whole-file-compressed CDF
  PagedFile *compressScratch = nullptr;   // scratch file for compression, made when needed
  std::int32_t cdrOffset32 = 8;
  std::int64_t cdrOffset64 = kCdrOffset;
  std::int32_t gdrOffset32 = -1;        // -1 during create until the GDR is written
  std::int64_t gdrOffset64 = -1;
  char *pathName = nullptr;             // path as given, without ".cdf" (owned, cdf_AllocateMemory)
  char *scratchDir = nullptr;           // scratch directory chosen by select, or null (owned)
  std::int32_t decoding = HOST_ENCODING;  // encoding in which values reach the caller
  std::int32_t readOnlyMode = 0;        // 1 on, 0 off
  std::int32_t zMode = 0;               // 0, 1 or 2
  std::int32_t negZeroToPositive = 0;   // 1: negative zero becomes positive zero
  std::int32_t accessMode = ACCESS_READ_ONLY;
  std::int32_t tt2000HeaderDone = 0;    // 1 once the GDR leap-second date is up to date
  std::int32_t workFileCache = kSingleFileCachePages;
  std::int32_t compressScratchCache = kCompressedCachePages;
  std::int64_t accessClock = 0;         // stamps of variable accesses
  std::int32_t singleFile = 1;          // 1 single-file, 0 multi-file
  std::int32_t rowMajor = 1;            // 1 row-major, 0 column-major
  std::int32_t encoding = IBMPC_ENCODING;  // encoding of the file's values
  std::int32_t rVarsNumDims = 0;        // rDimensions, at most kMaxDims
  std::int32_t rVarsDimSizes[kMaxDims] = {0};
  std::int32_t rVarsMaxRec = -1;        // highest record over the rVariables
  std::int32_t rVarCount = 0;
  std::int32_t zVarCount = 0;
  std::int32_t rVarSlots = 0;           // capacity of rVarTable
  std::int32_t zVarSlots = 0;           // capacity of zVarTable
  Var **rVarTable = nullptr;            // slot per rVariable number (owned, CallocateMemory)
  Var **zVarTable = nullptr;            // slot per zVariable number (owned)
  std::int32_t curRvarNum = -1;
  std::int32_t curRvarVdr32 = -1;
  std::int64_t curRvarVdr64 = -1;
  std::int32_t curZvarNum = -1;         // in zMode 1 and 2 the rVariables are counted first
  std::int32_t curZvarVdr32 = -1;
  std::int64_t curZvarVdr64 = -1;
  std::int32_t curAttrAdr32 = -1;       // -1 none; -2 held in the metadata cache
  std::int64_t curAttrAdr64 = -1;
  std::int32_t curGrEntryNum = -1;      // current gEntry or rEntry
  std::int32_t curZEntryNum = -1;
  std::int32_t curGrEntryAedr32 = -1;
  std::int64_t curGrEntryAedr64 = -1;
  std::int32_t curZEntryAedr32 = -1;
  std::int64_t curZEntryAedr64 = -1;
  HyperSelection rVarsHyperSel;         // the rVariables' selection in zMode 0
  PagedFile *stageFile = nullptr;       // staging scratch file, made when needed
  std::int32_t stageNext32 = 0;         // next free byte of stageFile
  std::int64_t stageNext64 = 0;
  std::int32_t stageCache = kStageCachePages;
  std::int32_t nameAsGiven = 0;         // found under the name exactly as given
  std::int32_t upperCaseExt = 0;        // the extension found is ".CDF"
  std::int32_t versionSuffix = 0;       // the name found carries ";1"
  std::int32_t fixEpochPending = 0;     // corrections pending for files of old versions
  std::int32_t shortenPending = 0;
  std::int32_t fixEofPending = 0;
  std::int32_t fixOffsetsPending = 0;
  std::int32_t fixScopesPending = 0;
  PagedFileStats cdfFileStats = {};     // of cdfFile, summed over every close and reopen
  PagedFileStats uncompressedStats = {};  // of uncompressedCopy, summed
  std::int64_t checksumMethod = CHECKSUM_NONE;
  std::int32_t gdrEof32 = 0;            // GDR end of file as read at open
  std::int64_t gdrEof64 = 0;
  std::int32_t lastDataVarNum = -1;     // variable whose values were accessed last
  std::int32_t lastDataVarIsZ = 0;
  // The path expanded once, at open or create, without extension: every reopen,
  // variable file and deletion uses it (pathName stays as the caller gave it).
  std::string resolvedBase;
  std::int32_t countedOpen = 0;         // 1 while counted among the open 3.5.0+ files
  // Names of the variables and attributes, when a walk has shown them stable; rebuilt
  // from the chains whenever it no longer matches the file (engine/vars/name_index.h).
  std::unique_ptr<NameIndex, NameIndexRelease> nameIndex;
  // Mirror of the work file's free-record chain, so that first fit needs no walk;
  // rebuilt from the file whenever it no longer matches the GDR.
  std::unique_ptr<FreeSpaceIndex, FreeSpaceIndexRelease> freeSpaceIndex;
};

// A new record in the state above (valid, read-only, nothing selected); null when
// memory runs out.
OpenCDF *NewOpenCDF();
// Releases the record itself (not what it owns; FreeCDFid does that); null is allowed.
void DeleteOpenCDF(OpenCDF *cdf);

// Releases the path name, the scratch directory, every Var and both tables, and the
// id's handle-list entry. keep != 0: marks the record aborted and leaves it allocated;
// else marks it killed and releases it. Touches no file: the callers close or delete
// the paged files first.
void FreeCDFid(OpenCDF *cdf, int keep);

}  // namespace cdf
