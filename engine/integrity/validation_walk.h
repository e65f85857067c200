// The whole-file validator, written once for both file generations: the scan of
// every internal record, then the attribute chain with its entry chains, then the
// variable chains with their index trees and compression parameters. A generation
// supplies its record images and readers (G, RecordReaders<G>) and its limits and
// texts (ValidationProfile); the walk and the reporting are shared.
#pragma once

#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "cdf.h"
#include "engine/integrity/validation_report.h"
#include "engine/records/generation.h"
#include "engine/records/record_entry.h"

namespace cdf {

struct OpenCDF;
struct PagedFile;

// The limits and the finding texts of one generation. A null text marks a check that
// the generation does not make.
struct ValidationProfile {
  CDFstatus corrupted;        // the status of every finding
  std::int64_t smallestRecord;  // bytes of the smallest record: bounds every table
  // CDR.
  std::int64_t cdrSizeMin, cdrSizeMax;
  bool cdrSizeMaxFromRelease25;  // the upper bound holds only for files of 2.5 or later
  std::int32_t version;
  // GDR.
  std::int64_t gdrSizeMin, gdrSizeMax;
  // Records the scan checks.
  std::int64_t vvrSizeMin, sprFixed, cvvrSizeMin, uirSizeMin, uirLinksFrom;
  // Descriptors.
  std::int64_t adrRecordSize, aedrFixed, rVdrSizeMin, zVdrSizeMin, rVdrFixedMax, zVdrFixedMax;
  std::int64_t shortenedVdrBytes;  // allowed on top while old VDRs are still to be shortened
  std::int64_t cprFixed, vxrFixed, vxrSlot;
  bool refuseNewDataTypes;  // data types that the generation's files cannot hold are refused
  bool tooLongChainShowsCount;  // the too-long variable chain prints number vs count
  // Accepts a compression type with its parameter (CDF_OK) or refuses it.
  CDFstatus (*validateCompression)(long compressionType, const long *parm);

  const char *scanSize, *scanType, *noCdr;
  const char *cdrSize, *cdrGdr, *cdrVersion, *cdrRelease, *cdrIncrement, *cdrEncoding;
  const char *gdrType, *gdrSize, *gdrRVars, *gdrAttrs, *gdrRMaxRec, *gdrRNumDims, *gdrZVars,
      *gdrUir, *gdrDimSize;
  const char *vvrSizeFirst, *vvrSize;  // vvrSizeFirst: a line printed before vvrSize's
  const char *sprSize, *sprCount;
  const char *cvvrSize, *cvvrCSize;
  const char *uirSize, *uirNext, *uirPrev;
  const char *attrCount, *adrType, *adrSize, *adrNext, *adrGrHead, *adrScope, *adrNum, *adrNumGr,
      *adrMaxGr, *adrGlobalZ, *adrGlobalZLink, *adrMaxR, *adrZHead, *adrMaxZ, *adrName,
      *attrUnreachable;
  const char *beyondEnd;  // a linked record not inside the used space
  const char *aedrType, *aedrSize, *aedrNext, *aedrDataType, *aedrNum, *aedrAttrNum, *aedrNumElems,
      *aedrValueSize, *entryRepeated, *entryTooMany, *entryLast;
  const char *rVarCount, *zVarCount, *vdrType, *vdrSize, *vdrDataType, *vdrMaxRec, *vdrNumElems,
      *vdrNum, *vdrNext, *vdrCprSpr, *vdrBlocking, *vdrName, *vdrNumDims, *vdrDimSize,
      *vdrPadSize;
  const char *cprType, *cprSize, *cprCount, *cprParm;
  const char *rVarUnreachable, *zVarUnreachable, *rVarRepeated, *rVarBeyond, *zVarRepeated,
      *zVarBeyond;
  const char *vxrType, *vxrSize, *vxrEntries, *vxrUsed, *vxrLastRec, *vxrNextNegative,
      *vxrFirstLast, *vxrEntryOffset, *vxrEntryType, *vxrTwice;
};

// The readers of one generation, each reading a whole record (without notice text,
// pad or entry value) or one field; they return the reader's status.
template <class G>
struct RecordReaders {
  using Off = typename G::Offset;
  CDFstatus (*irSize)(PagedFile *file, std::int64_t offset, Off *size);
  CDFstatus (*irType)(PagedFile *file, std::int64_t offset, std::int32_t *type);
  // Both header fields from one read of the header's bytes; false when the header
  // crosses a page boundary or the read fails (the fields may still be read one by
  // one: within one page, the one read fails just as the first field's would).
  bool (*irHeader)(PagedFile *file, std::int64_t offset, Off *size, std::int32_t *type);
  CDFstatus (*cdr)(PagedFile *file, std::int64_t offset, typename G::CDR *image);
  CDFstatus (*gdr)(PagedFile *file, std::int64_t offset, typename G::GDR *image);
  CDFstatus (*adr)(PagedFile *file, std::int64_t offset, typename G::ADR *image);
  CDFstatus (*aedr)(PagedFile *file, std::int64_t offset, typename G::AEDR *image);
  CDFstatus (*vdr)(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar,
                   typename G::VDR *image);
  CDFstatus (*vdrNumber)(OpenCDF *cdf, PagedFile *file, std::int64_t offset, int zVar,
                         std::int32_t *number);
  CDFstatus (*vxr)(PagedFile *file, std::int64_t offset, typename G::VXR *image);
  // The header fields of a VXR (size, type, next, entries, used) without its arrays.
  CDFstatus (*vxrHeader)(PagedFile *file, std::int64_t offset, typename G::VXR *image);
  CDFstatus (*uir)(PagedFile *file, std::int64_t offset, typename G::UIR *image);
  CDFstatus (*cpr)(PagedFile *file, std::int64_t offset, typename G::CPR *image);
  CDFstatus (*spr)(PagedFile *file, std::int64_t offset, typename G::SPR *image);
  CDFstatus (*cvvr)(PagedFile *file, std::int64_t offset, typename G::CVVR *image);
};

// The readers of a generation from its record functions, which R names: ReadIrSize,
// ReadIrType and the readers ReadCDR ... ReadCVVR taking selectors.
template <class R>
constexpr RecordReaders<typename R::Gen> ReadersOf() {
  using G = typename R::Gen;
  RecordReaders<G> r{};
  r.irSize = [](PagedFile *f, std::int64_t at, typename G::Offset *size) { return R::ReadIrSize(f, at, size); };
  r.irType = [](PagedFile *f, std::int64_t at, std::int32_t *type) { return R::ReadIrType(f, at, type); };
  r.irHeader = [](PagedFile *f, std::int64_t at, typename G::Offset *size, std::int32_t *type) {
    constexpr int W = G::kOffsetWidth;
    unsigned char bytes[W + 4];
    if (at < 0 || at % kPageBytes > kPageBytes - (W + 4)) return false;
    const rec::FileOps &ops = rec::FamilyOf<G>();
    if (!ops.seek(f, at) || !ops.read(f, bytes, W + 4)) return false;
    std::uint64_t word = 0;
    for (int i = 0; i < W; ++i) word = word << 8 | bytes[i];
    *size = static_cast<typename G::Offset>(static_cast<std::make_unsigned_t<typename G::Offset>>(word));
    const unsigned char *t = bytes + W;
    *type = static_cast<std::int32_t>(std::uint32_t{t[0]} << 24 | std::uint32_t{t[1]} << 16 |
                                      std::uint32_t{t[2]} << 8 | t[3]);
    return true;
  };
  r.cdr = [](PagedFile *f, std::int64_t at, typename G::CDR *image) {
    return R::ReadCDR(f, at, SEL_WHOLE_RECORD, image, nullptr, SEL_END);
  };
  r.gdr = [](PagedFile *f, std::int64_t at, typename G::GDR *image) {
    return R::ReadGDR(f, at, SEL_WHOLE_RECORD, image, SEL_END);
  };
  r.adr = [](PagedFile *f, std::int64_t at, typename G::ADR *image) {
    return R::ReadADR(f, at, SEL_WHOLE_RECORD, image, SEL_END);
  };
  r.aedr = [](PagedFile *f, std::int64_t at, typename G::AEDR *image) {
    return R::ReadAEDR(f, at, SEL_WHOLE_RECORD, image, nullptr, SEL_END);
  };
  r.vdr = [](OpenCDF *cdf, PagedFile *f, std::int64_t at, int z, typename G::VDR *image) {
    return R::ReadVDR(cdf, f, at, static_cast<long>(z), SEL_WHOLE_RECORD, image, nullptr, SEL_END);
  };
  r.vdrNumber = [](OpenCDF *cdf, PagedFile *f, std::int64_t at, int z, std::int32_t *number) {
    return R::ReadVDR(cdf, f, at, static_cast<long>(z), SEL_VDR_NUM, number, SEL_END);
  };
  r.vxr = [](PagedFile *f, std::int64_t at, typename G::VXR *image) {
    return R::ReadVXR(f, at, SEL_WHOLE_RECORD, image, SEL_END);
  };
  r.vxrHeader = [](PagedFile *f, std::int64_t at, typename G::VXR *image) {
    return R::ReadVXR(f, at, SEL_VXR_RECORD_SIZE, &image->recordSize, SEL_VXR_RECORD_TYPE, &image->recordType,
                      SEL_VXR_NEXT_VXR, &image->nextVxr, SEL_VXR_NUM_ENTRIES, &image->numEntries,
                      SEL_VXR_NUM_USED_ENTRIES, &image->numUsedEntries, SEL_END);
  };
  r.uir = [](PagedFile *f, std::int64_t at, typename G::UIR *image) {
    return R::ReadUIR(f, at, SEL_WHOLE_RECORD, image, SEL_END);
  };
  r.cpr = [](PagedFile *f, std::int64_t at, typename G::CPR *image) {
    return R::ReadCPR(f, at, SEL_WHOLE_RECORD, image, SEL_END);
  };
  r.spr = [](PagedFile *f, std::int64_t at, typename G::SPR *image) {
    return R::ReadSPR(f, at, SEL_WHOLE_RECORD, image, SEL_END);
  };
  r.cvvr = [](PagedFile *f, std::int64_t at, typename G::CVVR *image) {
    return R::ReadCVVR(f, at, SEL_WHOLE_RECORD, image, SEL_END);
  };
  return r;
}

// What one validation is given.
struct ValidationInput {
  OpenCDF *cdf;           // the CDF being opened
  PagedFile *file;        // its working file
  std::int64_t start;     // offset of the first record (the CDR, 8)
  std::int64_t end;       // end of the used space as open read it from the GDR
  int debug;              // print progress and findings
  bool singleFile;        // index trees are walked only in single-file CDFs
  bool oldFile;           // legacy file before 2.1: end of file and last links not trusted
  bool shortenPending;    // legacy VDRs still carry the 128 bytes of files before 2.5
  std::int64_t fileBytes; // physical size of the file (bounds tables of old files)
};

// Runs a validation: CDF_OK, the profile's corrupted status, or a reader's failure.
template <class G>
CDFstatus ValidateWholeFile(const ValidationProfile &profile, const RecordReaders<G> &readers,
                            const ValidationInput &input);

}  // namespace cdf

#include "engine/integrity/validation_walk_impl.h"
