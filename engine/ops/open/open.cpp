// FN_OPEN, written once for both generations over what differs between them
// (OpenGeneration); a whole-file-compressed file opens on an expanded copy. Also the
// generation probe and the TT2000 check made at open.
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/strings.h"
#include "engine/integrity/validation.h"
#include "engine/ops/open/container_ops.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/ops/close/abort_access.h"
#include "engine/records/records64.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"
#include "engine/state/file_names.h"
#include "engine/state/generation_table.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"
#include "engine/vars/lookups.h"

namespace cdf {
namespace {

constexpr std::size_t kPathMax = CDF_PATHNAME_LEN;
// The extension with the version suffix that a caller may give.
constexpr char kVersionedExt[] = ".cdf;1";
constexpr std::size_t kVersionedExtChars = sizeof kVersionedExt - 1;
// The paged file's seek origin at the end of the file.
constexpr int kSeekEnd = 2;

// Reads the first big-endian word of a file: 1 read, 0 empty, -1 open or seek
// failure, -2 read failure.
int FirstWord(const char *path, std::uint32_t *word) {
  unsigned char b[4];
  switch (IoReadHead(path, b, sizeof b)) {
    case IoHead::kEmpty: return 0;
    case IoHead::kOpenFailed: return -1;
    case IoHead::kReadFailed: return -2;
    case IoHead::kRead: break;
  }
  *word = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  return 1;
}

// The generation of a file by its first word: CDF_OK, NOT_A_CDF_OR_NOT_SUPPORTED (taken
// as current), or the open and read failures.
CDFstatus ProbeGeneration(const char *path, int *isCurrent) {
  std::uint32_t word = 0;
  switch (FirstWord(path, &word)) {
    case -1: return CDF_OPEN_ERROR;
    case -2: return CDF_READ_ERROR;
    case 0: *isCurrent = 1; return CDF_OK;
    default: break;
  }
  if (word == MAGIC_CURRENT) {
    *isCurrent = 1;
    return CDF_OK;
  }
  if (word == MAGIC_LEGACY || word == MAGIC_PRE26) {
    *isCurrent = 0;
    return CDF_OK;
  }
  *isCurrent = 1;
  return NOT_A_CDF_OR_NOT_SUPPORTED;
}

// ---- what differs between the generations ----

// The facts open reads from a file's CDR and GDR, held at the current generation's
// width for both.
struct HeaderFacts {
  std::int64_t gdr = 0;      // the GDR's offset
  std::int64_t eof = 0;      // the end of the records, from the GDR
  std::int64_t gdrSize = 0;  // the GDR's record size
  std::int32_t encoding = 0, flags = 0, version = 0, release = 0, increment = 0;
  std::int32_t numR = 0, numZ = 0, rMaxRec = -1, rNumDims = 0;
};

// What open does differently for a file of each generation. Every reader answers
// CDF_OK to go on or the status the open ends with.
struct OpenGeneration {
  int wideOffsets;               // OpenCDF.wideOffsets of the record
  CDFstatus corrupted;           // the answer to a header that cannot be true
  bool hasPre26Prefix;           // a first word 0x0000FFFF marks a file from before 2.6
  bool currentBeforeCdr;         // the record is current before its CDR is read (else after)
  std::int64_t leastBytesPerVar; // no variable takes fewer bytes of the file
  bool checksAtOpen;             // validation also verifies the digest and the TT2000 data
  bool keepsLeapSeconds;         // files of 3.5.0 or later keep the leap-second table loaded
  // The paged file of the generation's family.
  PagedFile *(*open)(const char *path, const char *mode);
  int (*seek)(PagedFile *file, std::int64_t offset, int whence);
  std::int64_t (*tell)(PagedFile *file);
  int (*setCache)(PagedFile *file, std::int32_t pages);
  int (*close)(PagedFile *file, OpenCDF *cdf, PagedFileStats *stats);
  // The two words of the prefix, from the file's start; false when they cannot be read.
  bool (*readPrefix)(PagedFile *file, std::uint32_t *first, std::uint32_t *second);
  // The CDR's GDR offset, encoding, flags, version, release and increment.
  CDFstatus (*readCdr)(PagedFile *work, HeaderFacts *h);
  // The GDR's end of records, counts of variables, rVariables' highest record and size.
  CDFstatus (*readGdr)(PagedFile *work, HeaderFacts *h);
  // Whether the GDR and the end of the records lie where new records can be placed.
  bool (*recordsEndInside)(const HeaderFacts &h, std::int64_t fileSize);
  // The number of rDimensions and their sizes into the record.
  CDFstatus (*readRDims)(PagedFile *work, HeaderFacts *h, OpenCDF *cdf);
  // The header offsets and the end of the records into the record.
  void (*placeHeader)(OpenCDF *cdf, const HeaderFacts &h);
  // The checksum method of the file, by its flags and version.
  long (*checksumMethod)(const HeaderFacts &h);
  // The corrections the file's version needs at its first write (null: none).
  void (*notePendingCorrections)(OpenCDF *cdf, const HeaderFacts &h);
  // Whole-file validation from the CDR to the end of the records.
  CDFstatus (*validate)(OpenCDF *cdf, PagedFile *work, std::int64_t eof, int debug);
  // Takes the record down without writing anything.
  void (*abort)(OpenCDF *cdf);
};

// -- current generation (64-bit offsets) --

bool ReadPrefix64(PagedFile *file, std::uint32_t *first, std::uint32_t *second) {
  std::int32_t prefix[2] = {0, 0};
  if (V_seek64(file, 0, 0) != 0 || !Read32s_64(file, prefix, 2)) return false;
  *first = static_cast<std::uint32_t>(prefix[0]);
  *second = static_cast<std::uint32_t>(prefix[1]);
  return true;
}

CDFstatus ReadCdr64(PagedFile *work, HeaderFacts *h) {
  return ReadCDR64(work, kCdrOffset, SEL_CDR_GDR_OFFSET, &h->gdr, SEL_CDR_ENCODING, &h->encoding, SEL_CDR_FLAGS,
                   &h->flags, SEL_CDR_VERSION, &h->version, SEL_CDR_RELEASE, &h->release, SEL_CDR_INCREMENT,
                   &h->increment, SEL_END);
}

CDFstatus ReadGdr64(PagedFile *work, HeaderFacts *h) {
  const CDFstatus step = ReadGDR64(work, h->gdr, SEL_GDR_EOF, &h->eof, SEL_GDR_NUM_RVARS, &h->numR, SEL_GDR_NUM_ZVARS,
                                   &h->numZ, SEL_GDR_RMAX_REC, &h->rMaxRec, SEL_END);
  if (step != CDF_OK) return step;
  return ReadGDR64(work, h->gdr, SEL_GDR_RECORD_SIZE, &h->gdrSize, SEL_END);
}

// New records are placed at the end of the records: one inside the GDR would
// overwrite live records, one past the file's own end would grow it without bound
// (and every checksum would read up to it).
bool RecordsEndInside64(const HeaderFacts &h, std::int64_t fileSize) {
  return h.gdrSize >= 0 && h.gdrSize <= h.eof && h.gdr <= h.eof - h.gdrSize && h.eof <= fileSize;
}

CDFstatus ReadRDims64(PagedFile *work, HeaderFacts *h, OpenCDF *cdf) {
  CDFstatus step = ReadGDR64(work, h->gdr, SEL_GDR_RNUM_DIMS, &h->rNumDims, SEL_END);
  if (step == CDF_OK && (h->rNumDims < 0 || h->rNumDims > CDF_MAX_DIMS)) step = CORRUPTED_V3_CDF;
  if (step == CDF_OK && h->rNumDims > 0) step = ReadGDR64(work, h->gdr, SEL_GDR_RDIM_SIZES, cdf->rVarsDimSizes, SEL_END);
  return step;
}

void PlaceHeader64(OpenCDF *cdf, const HeaderFacts &h) {
  cdf->cdrOffset64 = kCdrOffset;
  cdf->gdrOffset64 = h.gdr;
  cdf->gdrEof64 = h.eof;
}

long ChecksumMethod64(const HeaderFacts &h) {
  return PriorTo("3.0.0", h.version, h.release, h.increment) ? CHECKSUM_NONE : CDFChecksumMethod(h.flags);
}

CDFstatus Validate64(OpenCDF *cdf, PagedFile *work, std::int64_t eof, int debug) {
  return ValidateCDF64(cdf, work, kCdrOffset, eof, debug);
}

void Abort64(OpenCDF *cdf) { AbortAccess64(cdf, 0, 0); }

// The fixed part of a VDR of the current generation: no variable takes less.
constexpr std::int64_t kVdrFixedBytes64 = 340;

constexpr OpenGeneration kCurrentOpen = {
    .wideOffsets = 1,
    .corrupted = CORRUPTED_V3_CDF,
    .hasPre26Prefix = false,
    .currentBeforeCdr = true,
    .leastBytesPerVar = kVdrFixedBytes64,
    .checksAtOpen = true,
    .keepsLeapSeconds = true,
    .open = V_open64,
    .seek = V_seek64,
    .tell = V_tell64,
    .setCache = V_setcache64,
    .close = V_close64,
    .readPrefix = ReadPrefix64,
    .readCdr = ReadCdr64,
    .readGdr = ReadGdr64,
    .recordsEndInside = RecordsEndInside64,
    .readRDims = ReadRDims64,
    .placeHeader = PlaceHeader64,
    .checksumMethod = ChecksumMethod64,
    .notePendingCorrections = nullptr,
    .validate = Validate64,
    .abort = Abort64,
};

// -- legacy generation (32-bit offsets), through the legacy generation table --

// The fixed part of a legacy GDR: no GDR is shorter.
constexpr std::int32_t kLegacyGdrFixed = 60;
// No internal record of a legacy file is shorter than this many bytes that a
// variable or an attribute needs (a VDR's or ADR's fixed part is longer), so a count
// above the file size over it cannot be true.
constexpr std::int64_t kSmallestCountedRecord = 128;
// A legacy file's offsets are 32-bit.
constexpr std::int64_t kLegacyMaxBytes = 0x7FFFFFFF;

bool ReadPrefixLegacy(PagedFile *file, std::uint32_t *first, std::uint32_t *second) {
  const GenerationTable &legacy = LegacyGeneration();
  return V_seek(file, 0, 0) == 0 && legacy.read32(file, first) && legacy.read32(file, second);
}

CDFstatus ReadCdrLegacy(PagedFile *work, HeaderFacts *h) {
  std::int32_t gdr = 0;
  const CDFstatus step =
      LegacyGeneration().readCDR(work, kCdrOffset, SEL_CDR_GDR_OFFSET, &gdr, SEL_CDR_ENCODING, &h->encoding, SEL_CDR_FLAGS,
                             &h->flags, SEL_CDR_VERSION, &h->version, SEL_CDR_RELEASE, &h->release, SEL_CDR_INCREMENT,
                             &h->increment, SEL_END);
  h->gdr = gdr;
  return step;
}

CDFstatus ReadGdrLegacy(PagedFile *work, HeaderFacts *h) {
  if (h->gdr < kCdrOffset) return CORRUPTED_V2_CDF;
  std::int32_t eof = 0, gdrSize = 0;
  const CDFstatus step = LegacyGeneration().readGDR(work, h->gdr, SEL_GDR_EOF, &eof, SEL_GDR_NUM_RVARS, &h->numR,
                                                SEL_GDR_NUM_ZVARS, &h->numZ, SEL_GDR_RMAX_REC, &h->rMaxRec,
                                                SEL_GDR_RECORD_SIZE, &gdrSize, SEL_END);
  h->eof = eof;
  h->gdrSize = gdrSize;
  return step;
}

// The end of the records must hold the GDR and lie inside a file that 32-bit offsets
// can address: new records are placed there.
bool RecordsEndInsideLegacy(const HeaderFacts &h, std::int64_t fileSize) {
  return h.gdrSize >= kLegacyGdrFixed && h.gdr + h.gdrSize <= h.eof && h.eof <= fileSize &&
         fileSize <= kLegacyMaxBytes;
}

CDFstatus ReadRDimsLegacy(PagedFile *work, HeaderFacts *h, OpenCDF *cdf) {
  const GenerationTable &legacy = LegacyGeneration();
  CDFstatus step = legacy.readGDR(work, h->gdr, SEL_GDR_RNUM_DIMS, &h->rNumDims, SEL_END);
  if (step == CDF_OK &&
      (h->rNumDims < 0 || h->rNumDims > CDF_MAX_DIMS || kLegacyGdrFixed + 4 * h->rNumDims > h->gdrSize))
    step = CORRUPTED_V2_CDF;
  if (step == CDF_OK && h->rNumDims > 0)
    step = legacy.readGDR(work, h->gdr, SEL_GDR_RDIM_SIZES, cdf->rVarsDimSizes, SEL_END);
  return step;
}

void PlaceHeaderLegacy(OpenCDF *cdf, const HeaderFacts &h) {
  cdf->cdrOffset32 = static_cast<std::int32_t>(kCdrOffset);
  cdf->gdrOffset32 = static_cast<std::int32_t>(h.gdr);
  cdf->gdrEof32 = static_cast<std::int32_t>(h.eof);
}

// The method comes from the flags of files that can carry one (2.6 on), so that a
// close after a write refreshes the digest instead of leaving a stale one.
long ChecksumMethodLegacy(const HeaderFacts &h) {
  return std::int64_t{h.version} * 100 + h.release >= 206 ? CDFChecksumMethod(h.flags) : CHECKSUM_NONE;
}

void NotePendingCorrectionsLegacy(OpenCDF *cdf, const HeaderFacts &h) {
  cdf->fixEpochPending = PriorTo("2.1.1", h.version, h.release, h.increment);
  cdf->shortenPending = PriorTo("2.5.0", h.version, h.release, h.increment);
  cdf->fixEofPending = PriorTo("2.1.0", h.version, h.release, h.increment);
  cdf->fixOffsetsPending = cdf->fixEofPending;
  cdf->fixScopesPending = cdf->shortenPending;
}

CDFstatus ValidateLegacy(OpenCDF *cdf, PagedFile *work, std::int64_t eof, int debug) {
  return LegacyGeneration().validateCDF(cdf, work, kCdrOffset, eof, debug);
}

void AbortLegacyOpen(OpenCDF *cdf) { LegacyGeneration().abortAccess(cdf, 0, 0); }

// Legacy files carry no leap-second data; their digest is verified on request
// (FN_CONFIRM IT_CDF_CHECKSUM), since files written elsewhere may carry stale ones.
constexpr OpenGeneration kLegacyOpen = {
    .wideOffsets = 0,
    .corrupted = CORRUPTED_V2_CDF,
    .hasPre26Prefix = true,
    .currentBeforeCdr = false,
    .leastBytesPerVar = kSmallestCountedRecord,
    .checksAtOpen = false,
    .keepsLeapSeconds = false,
    .open = V_open,
    .seek = V_seek,
    .tell = V_tell,
    .setCache = V_setcache,
    .close = V_close,
    .readPrefix = ReadPrefixLegacy,
    .readCdr = ReadCdrLegacy,
    .readGdr = ReadGdrLegacy,
    .recordsEndInside = RecordsEndInsideLegacy,
    .readRDims = ReadRDimsLegacy,
    .placeHeader = PlaceHeaderLegacy,
    .checksumMethod = ChecksumMethodLegacy,
    .notePendingCorrections = NotePendingCorrectionsLegacy,
    .validate = ValidateLegacy,
    .abort = AbortLegacyOpen,
};

// ---- the steps of an open ----

// How the file was found: its path, the name without extension (kept as the CDF's
// name), the expanded base and the three name flags.
struct FoundFile {
  std::string path;
  char name[kPathMax + 1] = {0};
  char expanded[kPathMax + 1] = {0};
  int asGiven = 0, upper = 0, suffix = 0;
};

// The name as given, cut to 512 characters (CDF_NAME_TRUNC merged into *status),
// without trailing blanks or a final ".cdf", searched for; then the name expanded
// once and the file's path built from it and the flags the search found.
CDFstatus FindFile(const char *given, FoundFile *found, CDFstatus *status) {
  char path[kPathMax + 1];
  if (std::strlen(given) > kPathMax) sX(CDF_NAME_TRUNC, status);
  strcpyX(path, given, kPathMax);
  StripTrailingBlanks(path);
  const std::size_t len = std::strlen(path);
  bool exactVersioned = false;
  if (len >= kVersionedExtChars + 1 && EndsWithIgCase(path, kVersionedExt)) {
    // A name given with ".cdf;1" names exactly that file: its flags are recorded from
    // the given text and no other name is tried.
    const char *ext = path + len - kVersionedExtChars;
    const bool lower = std::strncmp(ext, ".cdf", 4) == 0, allUpper = std::strncmp(ext, ".CDF", 4) == 0;
    strcpyX(found->name, path, kPathMax);
    if (lower || allUpper) {
      found->name[len - kVersionedExtChars] = '\0';
      found->upper = allUpper;
      found->suffix = 1;
    } else {
      found->asGiven = 1;  // mixed case: only the name exactly as given
    }
    exactVersioned = true;
  } else {
    RemoveCDFFileExtension(path, found->name);
    const CDFstatus search = FindCDF(found->name, &found->asGiven, &found->upper, &found->suffix);
    if (search != CDF_OK) return search;
  }
  if (!ExpandPathChecked(found->name, found->expanded)) return BAD_CDF_NAME;
  if (!ComposeFilePath(kCdfFileKind, found->expanded, found->asGiven, found->upper, found->suffix, 0, &found->path))
    return BAD_CDF_NAME;
  if (exactVersioned && !IsReg(found->path.c_str())) return NO_SUCH_CDF;
  return CDF_OK;
}

// Closes what OpenFileByPrefix made: the scratch copy (deleted) and the file.
void CloseFiles(const OpenGeneration &gen, PagedFile *stream, PagedFile *copy) {
  if (copy != nullptr) V_delete64(copy, nullptr);
  gen.close(stream, nullptr, nullptr);
}

// Opens the file read-only and reads its prefix. A plain file gets a small cache while
// its header is read (a file from before 2.6 keeps the single page it opened with); a
// whole-file-compressed one is expanded into a scratch copy, through which everything
// after this reads and writes. A failure leaves nothing open.
CDFstatus OpenFileByPrefix(const OpenGeneration &gen, const std::string &path, PagedFile **stream,
                           PagedFile **copy) {
  *stream = gen.open(path.c_str(), "r");
  if (*stream == nullptr) return CDF_OPEN_ERROR;
  std::uint32_t first = 0, second = 0;
  CDFstatus status = CDF_OK;
  const bool read = gen.readPrefix(*stream, &first, &second);
  const bool pre26 = read && gen.hasPre26Prefix && first == MAGIC_PRE26;
  const bool compressed = read && !pre26 && second == MAGIC_COMPRESSED;
  if (!read)
    status = CDF_READ_ERROR;
  else if (!pre26 && !compressed && second != MAGIC_UNCOMPRESSED)
    status = NOT_A_CDF;
  else if (!pre26 && !compressed && gen.setCache(*stream, kHeaderCachePages) != 0)
    status = BAD_CACHE_SIZE;
  else if (compressed)
    status = ExpandCompressedFile(*stream, gen.wideOffsets == 0, copy);
  if (status != CDF_OK) {
    gen.close(*stream, nullptr, nullptr);
    *stream = nullptr;
  }
  return status;
}

// The record with its copy of the name and the resolved base; BAD_MALLOC (and no
// record) when memory runs out.
CDFstatus MakeRecord(const FoundFile &found, OpenCDF **made) {
  *made = nullptr;
  OpenCDF *cdf = NewOpenCDF();
  char *pathCopy = cdf != nullptr ? static_cast<char *>(cdf_AllocateMemory(std::strlen(found.name) + 1)) : nullptr;
  if (pathCopy == nullptr) {
    DeleteOpenCDF(cdf);
    return BAD_MALLOC;
  }
  std::strcpy(pathCopy, found.name);
  cdf->pathName = pathCopy;
  try {
    cdf->resolvedBase = found.expanded;
  } catch (...) {
    FreeCDFid(cdf, 0);
    return BAD_MALLOC;
  }
  *made = cdf;
  return CDF_OK;
}

// The record takes the files and the name flags; it is open read-only.
void AttachFiles(const OpenGeneration &gen, const FoundFile &found, PagedFile *stream, PagedFile *copy,
                 OpenCDF *cdf) {
  cdf->magic = OPENCDF_MAGIC_VALID;
  cdf->wideOffsets = gen.wideOffsets;
  cdf->cdfFile = stream;
  cdf->uncompressedCopy = copy;
  cdf->workFile = copy != nullptr ? copy : stream;
  cdf->nameAsGiven = found.asGiven;
  cdf->upperCaseExt = found.upper;
  cdf->versionSuffix = found.suffix;
  cdf->accessMode = ACCESS_READ_ONLY;
}

// Makes the record the current CDF and the caller's id.
void MakeCurrent(OpenCDF *cdf, CurrentState *cur, CDFid *outId) {
  cur->cdf = cdf;
  *outId = cdf;
}

// Takes down a record that open made: the files are closed and the record released.
void DiscardRecord(const OpenGeneration &gen, OpenCDF *cdf, CurrentState *cur) {
  if (cdf->magic == OPENCDF_MAGIC_VALID) gen.abort(cdf);
  if (cur->cdf == cdf) cur->cdf = nullptr;
  KillAbortedCDF(cdf, nullptr);
}

// The CDR and the GDR's counts. The record becomes current (the readers confirm
// through it) before the CDR of a current-generation file, after the CDR of a legacy
// one. The end of the records comes from the file, and must lie where new records can
// be placed.
CDFstatus ReadHeader(const OpenGeneration &gen, OpenCDF *cdf, CurrentState *cur, CDFid *outId, HeaderFacts *h,
                     std::int64_t *fileSize) {
  PagedFile *work = cdf->workFile;
  if (gen.currentBeforeCdr) MakeCurrent(cdf, cur, outId);
  CDFstatus step = gen.readCdr(work, h);
  if (step != CDF_OK) return step;
  if (!gen.currentBeforeCdr) MakeCurrent(cdf, cur, outId);
  if ((step = gen.readGdr(work, h)) != CDF_OK) return step;
  if (gen.seek(work, 0, kSeekEnd) != 0) return CDF_READ_ERROR;
  *fileSize = gen.tell(work);
  if (!gen.recordsEndInside(*h, *fileSize)) return gen.corrupted;
  gen.placeHeader(cdf, *h);
  cdf->encoding = h->encoding;
  cdf->rVarsMaxRec = h->rMaxRec;
  return CDF_OK;
}

// What the CDR's flags and version say: single or multi-file, majority, checksum
// method, the corrections pending for an old file, and the work file's cache.
void TakeFlags(const OpenGeneration &gen, OpenCDF *cdf, const HeaderFacts &h) {
  cdf->singleFile = (h.flags >> 1) & 1;
  cdf->rowMajor = h.flags & 1;
  cdf->checksumMethod = gen.checksumMethod(h);
  if (gen.notePendingCorrections != nullptr) gen.notePendingCorrections(cdf, h);
  cdf->workFileCache = !cdf->singleFile                   ? kMultiFileCachePages
                       : cdf->uncompressedCopy != nullptr ? kCompressedCachePages
                                                          : kSingleFileCachePages;
  cdf->lastDataVarNum = -1;
  cdf->lastDataVarIsZ = 0;
}

// The counts size the variable tables: validated or not, no file holds more variables
// than its length allows.
CDFstatus CheckVariableCounts(const OpenGeneration &gen, const HeaderFacts &h, std::int64_t fileSize) {
  const std::int64_t most = fileSize / gen.leastBytesPerVar;
  if (h.numR < 0 || h.numZ < 0 || h.numR > most || h.numZ > most) return gen.corrupted;
  return CDF_OK;
}

// The rDimensions, then the work file's own cache.
CDFstatus ReadRDimensions(const OpenGeneration &gen, OpenCDF *cdf, HeaderFacts *h) {
  if (CDFstatus step = gen.readRDims(cdf->workFile, h, cdf); step != CDF_OK) return step;
  cdf->rVarsNumDims = h->rNumDims;
  if (gen.setCache(cdf->workFile, cdf->workFileCache) != 0) return BAD_CACHE_SIZE;
  return CDF_OK;
}

// The variable tables sized to the counts, the extension rule, the selections and the
// statistics reset. BAD_MALLOC when a table cannot be had; BAD_CDF_EXTENSION for a
// multi-file CDF found under its name exactly as given.
CDFstatus SetUpOpenedTables(OpenCDF *cdf, std::int32_t numR, std::int32_t numZ) {
  if (numR > 0 && (cdf->rVarTable = static_cast<Var **>(CallocateMemory(numR, sizeof(Var *)))) == nullptr)
    return BAD_MALLOC;
  cdf->rVarSlots = numR;
  if (numZ > 0 && (cdf->zVarTable = static_cast<Var **>(CallocateMemory(numZ, sizeof(Var *)))) == nullptr)
    return BAD_MALLOC;
  cdf->zVarSlots = numZ;
  cdf->rVarCount = numR;
  cdf->zVarCount = numZ;
  if (!cdf->singleFile && cdf->nameAsGiven) return BAD_CDF_EXTENSION;
  InitCURobjectsStates(cdf);
  AddTOvStats(&cdf->cdfFileStats, nullptr);
  AddTOvStats(&cdf->uncompressedStats, nullptr);
  return CDF_OK;
}

bool Since350(const HeaderFacts &h) { return !PriorTo("3.5.0", h.version, h.release, h.increment); }

// With validation on, where the generation checks them at open: the digest of a
// single-file CDF that has one, and the TT2000 data of a file of 3.5.0 or later against
// the leap-second table. An error ends the open; a warning is merged into *status.
CDFstatus CheckDigestAndTT2000(const OpenGeneration &gen, OpenCDF *cdf, const HeaderFacts &h, CDFstatus *status) {
  if (!gen.checksAtOpen) return CDF_OK;
  if (cdf->singleFile && cdf->checksumMethod != CHECKSUM_NONE) {
    const CDFstatus digest = CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_CONFIRM, IT_CDF_CHECKSUM, FN_END);
    if (IsError(digest)) return digest;
  }
  if (Since350(h)) {
    const CDFstatus tt2000 = ValidateCDFTT2000(cdf, h.numZ, h.numR);
    if (IsError(tt2000)) return tt2000;
    sX(tt2000, status);
  }
  return CDF_OK;
}

// Everything read from the opened files into the record, which is current from the
// header on; CDF_OK (warnings merged into *status) or the status the open ends with.
CDFstatus FillRecord(const OpenGeneration &gen, OpenCDF *cdf, CurrentState *cur, CDFid *outId, CDFstatus *status) {
  HeaderFacts h;
  std::int64_t fileSize = 0;
  if (CDFstatus step = ReadHeader(gen, cdf, cur, outId, &h, &fileSize); step != CDF_OK) return step;
  TakeFlags(gen, cdf, h);
  const bool validate = CDFgetValidate() != 0;
  if (validate) {
    if (CDFstatus step = gen.validate(cdf, cdf->workFile, h.eof, CDFgetValidateDebug()); step != CDF_OK) return step;
  }
  if (CDFstatus step = CheckVariableCounts(gen, h, fileSize); step != CDF_OK) return step;
  if (CDFstatus step = ReadRDimensions(gen, cdf, &h); step != CDF_OK) return step;
  if (CDFstatus step = SetUpOpenedTables(cdf, h.numR, h.numZ); step != CDF_OK) return step;
  if (validate) {
    if (CDFstatus step = CheckDigestAndTT2000(gen, cdf, h, status); step != CDF_OK) return step;
  }
  if (gen.keepsLeapSeconds && Since350(h)) CountOpenCDF(cdf);
  return CDF_OK;
}

}  // namespace

CDFstatus CheckLFS(const char *path, int *isCurrent, char *resolved) {
  CDFstatus status = CDF_OK;
  char name[kPathMax + 1];
  if (std::strlen(path) > kPathMax) sX(CDF_NAME_TRUNC, &status);
  strcpyX(name, path, kPathMax);
  StripTrailingBlanks(name);
  if (resolved != nullptr) strcpyX(resolved, name, kPathMax);
  int asGiven = 0, upper = 0, suffix = 0;
  const CDFstatus found = FindCDF(name, &asGiven, &upper, &suffix);
  if (found != CDF_OK) return found;
  std::string file;
  const std::size_t len = std::strlen(name);
  char expanded[kPathMax + 1];
  ExpandPath(name, expanded);
  if ((len > 4 && EndsWithIgCase(name, ".cdf")) || (len >= kVersionedExtChars + 1 && EndsWithIgCase(name, kVersionedExt)))
    file = expanded;
  else if (!ComposeFilePath(kCdfFileKind, expanded, asGiven, upper, suffix, 0, &file))
    return NO_SUCH_CDF;
  sX(ProbeGeneration(file.c_str(), isCurrent), &status);
  if (resolved != nullptr) strcpyX(resolved, file.c_str(), kPathMax);
  return status;
}

CDFstatus ValidateCDFTT2000(OpenCDF *cdf, long numZvars, long numRvars) {
  long date = 0;
  CDFstatus status = CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_GET, IT_CDF_LEAPSEC_DATE, &date, FN_END);
  if (IsError(status)) return status;
  if (date == 0 || LeapTableLastDate() >= date) return CDF_OK;
  for (int z = 1; z >= 0; --z) {
    const long count = z ? numZvars : numRvars;
    if (!z) {
      long numDims = 0, sizes[CDF_MAX_DIMS] = {0};
      status = CDFlib(FN_GET, IT_RVARS_NUM_DIMS, &numDims, IT_RVARS_DIM_SIZES, sizes, FN_END);
      if (IsError(status)) return status;
    }
    for (long n = 0; n < count; ++n) {
      long dataType = 0, maxRec = -1;
      status = CDFlib(FN_SELECT, z ? IT_ZVAR : IT_RVAR, n, FN_GET, z ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE, &dataType,
                      FN_END);
      if (IsError(status)) return status;
      if (dataType != CDF_TIME_TT2000) continue;
      status = CDFlib(FN_GET, z ? IT_ZVAR_MAX_REC : IT_RVAR_MAX_REC, &maxRec, FN_END);
      if (IsError(status)) return status;
      if (maxRec >= 0) return TT2000_USED_OUTDATED_TABLE;
    }
  }
  return CDF_OK;
}

CDFstatus CDFope(ArgCursor *cursor, CurrentState *cur) {
  if (cursor->item != IT_CDF) return ForeignItem(cursor);
  const char *given = cursor->Pointer<const char>();
  auto **outId = cursor->Pointer<CDFid>();
  if (outId == nullptr || given == nullptr) return BAD_ARGUMENT;
  *outId = nullptr;
  CDFstatus status = CDF_OK;
  FoundFile found;
  if (CDFstatus s = FindFile(given, &found, &status); s != CDF_OK) return s;
  int isCurrent = 1;
  if (!sX(ProbeGeneration(found.path.c_str(), &isCurrent), &status)) return status;
  const OpenGeneration &gen = isCurrent ? kCurrentOpen : kLegacyOpen;

  PagedFile *stream = nullptr, *copy = nullptr;
  if (CDFstatus s = OpenFileByPrefix(gen, found.path, &stream, &copy); s != CDF_OK) return s;
  OpenCDF *cdf = nullptr;
  if (CDFstatus s = MakeRecord(found, &cdf); s != CDF_OK) {
    CloseFiles(gen, stream, copy);
    return s;
  }
  AttachFiles(gen, found, stream, copy, cdf);
  if (CDFstatus s = FillRecord(gen, cdf, cur, outId, &status); s != CDF_OK) {
    DiscardRecord(gen, cdf, cur);
    *outId = nullptr;
    return s;
  }
  MakeCurrent(cdf, cur, outId);
  return status;
}

}  // namespace cdf
