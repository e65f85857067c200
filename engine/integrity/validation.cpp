/*
 * Connects the shared whole-file validator to the 64-bit generation through two constant tables:
 * size limits with finding texts, and record readers. ValidateCDF64 packs its arguments into a
 * ValidationInput and hands it with both tables to ValidateWholeFile, which scans the records in
 * file order, then follows the attribute chain and last the variable chains. The scan has to come
 * first, because the later walks compare the GDR's counts with the records it counted and start
 * from the chain heads it read. The tables hold nothing about a particular validation; that state
 * lives in the walker made for each call.
 */
#include "engine/integrity/validation.h"

#include "core/types.h"
#include "engine/integrity/validation_walk.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf {
namespace {

using rec::Gen64;
using P = rec::Positions<Gen64>;

// The current generation's limits, derived from its record layouts, and its texts.
constexpr ValidationProfile kProfile64 = {
    .corrupted = CORRUPTED_V3_CDF,
    .smallestRecord = P::kVvrHeader,  // a UIR too small to be linked: size and type only
    .cdrSizeMin = P::kCdrText,
    .cdrSizeMax = P::kCdrText + COPYRIGHT_LENGTH,
    .cdrSizeMaxFromRelease25 = false,
    .version = 3,
    .gdrSizeMin = P::kGdrDimSizes,
    .gdrSizeMax = P::kGdrDimSizes + 4 * MAX_NUM_DIMS,
    .vvrSizeMin = P::kVvrHeader,
    .sprFixed = P::kParms,
    .cvvrSizeMin = P::kCvvrHeader,
    .uirSizeMin = P::kVvrHeader,
    .uirLinksFrom = P::kUirLinkedMin + 1,
    .adrRecordSize = P::kAdrName + Gen64::kNameLength,
    .aedrFixed = P::kAedrValue,
    .rVdrSizeMin = P::kVdrDimsBase,
    .zVdrSizeMin = P::kVdrDimsBase + 4,
    .rVdrFixedMax = P::kVdrDimsBase + 4 * MAX_NUM_DIMS,
    .zVdrFixedMax = P::kVdrDimsBase + 4 + 8 * MAX_NUM_DIMS,
    .shortenedVdrBytes = 0,
    .cprFixed = P::kParms,
    .vxrFixed = P::kVxrArrays,
    .vxrSlot = P::kVxrSlotBytes,
    .refuseNewDataTypes = false,
    .tooLongChainShowsCount = false,
    .validateCompression = ValidateCompression64,

    .scanSize = "CDF: an invalid internal record size ",
    .scanType = "CDF: an invalid internal record type",
    .noCdr = "CDF: record type is invalid ",
    .cdrSize = "CDF: record size is invalid ",
    .cdrGdr = "CDF: offset to GDR is invalid ",
    .cdrVersion = "CDF: version number is invalid ",
    .cdrRelease = "CDF: release number is invalid ",
    .cdrIncrement = "CDF: increment number is invalid ",
    .cdrEncoding = "CDF: encoding is invalid ",
    .gdrType = "CDF(GDR): record type is invalid ",
    .gdrSize = "CDF(GDR): record size is invalid ",
    .gdrRVars = "CDF(GDR): NrVars or their link is invalid ",
    .gdrAttrs = "CDF(GDR): # of attributes or their link is invalid ",
    .gdrRMaxRec = "CDF(GDR): max rVars record is invalid ",
    .gdrRNumDims = "CDF(GDR): # of dimensions for rVars is invalid ",
    .gdrZVars = "CDF(GDR): NzVars or their link is invalid ",
    .gdrUir = "CDF(GDR): offset to UIR is invalid ",
    .gdrDimSize = "CDF(GDR): dimensional size is invalid ",
    .vvrSizeFirst = nullptr,
    .vvrSize = "CDF(VVR): record size is invalid ",
    .sprSize = "CDF(SPR): record size is invalid ",
    .sprCount = "CDF(SPR): sparseness parameter count is invalid ",
    .cvvrSize = "CDF(CVVR): record size is invalid ",
    .cvvrCSize = "CDF(CVVR): uncompressed records size is invalid ",
    .uirSize = "CDF(UIR): record size is invalid ",
    .uirNext = "CDF(UIR): offset to next UIR is invalid ",
    .uirPrev = "CDF(UIR): offset to previous UIR is invalid ",
    .attrCount = "CDF: number of attributes does not match: ",
    .adrType = "CDF(ADR): record type is invalid ",
    .adrSize = "CDF(ADR): record size is invalid ",
    .adrNext = "CDF(ADR): offset to next ADR is invalid ",
    .adrGrHead = "CDF(ADR): offset to AgrEDR is invalid ",
    .adrScope = "CDF(ADR): scope is invalid ",
    .adrNum = "CDF(ADR): attribute number is invalid ",
    .adrNumGr = "CDF(ADR): number of g/rEntries is invalid ",
    .adrMaxGr = "CDF(ADR): max g/rEntry is invalid ",
    .adrGlobalZ = "CDF(ADR): global attribute zEntry is invalid ",
    .adrGlobalZLink = "CDF(ADR): global attribute zEntry link is invalid ",
    .adrMaxR = "CDF(ADR): max rEntry is invalid ",
    .adrZHead = "CDF(ADR): offset to next AzEDR is invalid ",
    .adrMaxZ = "CDF(ADR): max zEntry is invalid ",
    .adrName = "CDF(ADR): attribute name is invalid ",
    .attrUnreachable = "CDF: an attribute unreachable in attribute link: ",
    .beyondEnd = "CDF: a record is beyond the end of the used space ",
    .aedrType = "CDF(AEDR): record type is invalid ",
    .aedrSize = "CDF(AEDR): record size is invalid ",
    .aedrNext = "CDF(AEDR): offset to next AEDR is invalid ",
    .aedrDataType = "CDF(AEDR): data type is invalid ",
    .aedrNum = "CDF(AEDR): entry number is invalid ",
    .aedrAttrNum = "CDF(AEDR): attribute number is invalid ",
    .aedrNumElems = "CDF(AEDR): number of elements is invalid ",
    .aedrValueSize = "CDF(AEDR): entry value size is invalid ",
    .entryRepeated = "CDF: entry # is repeating in an attr entry link: ",
    .entryTooMany = "CDF: # of entries is more than max in an attr link: ",
    .entryLast = "CDF: last entry # is not the max entry # in an attr link: ",
    .rVarCount = "CDF: number of rVariables does not match: ",
    .zVarCount = "CDF: number of zVariables does not match: ",
    .vdrType = "CDF(VDR): record type is invalid ",
    .vdrSize = "CDF(VDR): record size is invalid ",
    .vdrDataType = "CDF(VDR): data type is invalid ",
    .vdrMaxRec = "CDF(VDR): max record is invalid ",
    .vdrNumElems = "CDF(VDR): number of elements is invalid ",
    .vdrNum = "CDF(VDR): variable number is invalid ",
    .vdrNext = "CDF(VDR): offset to next VDR is invalid ",
    .vdrCprSpr = "CDF(VDR): offset to CPRorSPR is invalid ",
    .vdrBlocking = "CDF(VDR): blocking factor is invalid ",
    .vdrName = "CDF(VDR): variable name is invalid ",
    .vdrNumDims = "CDF(VDR): number of dimensions is invalid ",
    .vdrDimSize = "CDF(VDR): dimensional size is invalid ",
    .vdrPadSize = "CDF(VDR): pad value size is invalid ",
    .cprType = "CDF(CPR): record type is invalid ",
    .cprSize = "CDF(CPR): reocrd size is invalid ",
    .cprCount = "CDF(CPR): compression parameter count is invalid ",
    .cprParm = "CDF(CPR): compression parameter is invalid ",
    .rVarUnreachable = "CDF: a rVar unreachable in the variable chain: ",
    .zVarUnreachable = "CDF: a zVar unreachable in the variable chain: ",
    .rVarRepeated = "CDF(VDR): a rVar unreachable in the variable chain: ",
    .rVarBeyond = "CDF(VDR): a rVar unreachable in the variable chain: ",
    .zVarRepeated = "CDF(VDR): a zVar is repeated in the variable chain: ",
    .zVarBeyond = "CDF(VDR): a zVar unreachable in the variable chain: ",
    .vxrType = "CDF(VXR): record type is invalid ",
    .vxrSize = "CDF(VXR): record size is invalid ",
    .vxrEntries = "CDF(VXR): number of entries is invalid ",
    .vxrUsed = "CDF(VXR): number of used entries is invalid ",
    .vxrLastRec = "CDF(VXR): a variable last record does not match in a Variable Index Record: ",
    .vxrNextNegative =
        "CDF(VXR): a link offset to next record is negative in a Variable Index Record: ",
    .vxrFirstLast = "CDF(VXR): entry value for first/last is invalid ",
    .vxrEntryOffset = "CDF(VXR): entry offset is invalid ",
    .vxrEntryType = "CDF(VXR): entry value for offset is invalid ",
    .vxrTwice = "CDF(VXR): a Variable Index Record is reached twice in the index: ",
};

// ---- the generation's record readers
struct Records {
  using Gen = rec::Gen64;
  // This reader and ReadIrType are the fallback for irHeader, which reads both fields at once but
  // gives up when the header crosses a page boundary. The index walk also uses them for entries
  // whose header the scan did not note.
  static constexpr auto ReadIrSize = &ReadIrSize64;
  static constexpr auto ReadIrType = &ReadIrType64;
  // The CDR, AEDR and whole-VDR calls pass a null pointer after the image, in the place of the
  // notice text, entry value or pad value. The walk checks only fields and sizes, so it has no use
  // for those bytes.
  static constexpr auto ReadCDR = &ReadCDR64;
  // Read once per CDR, at the offset the CDR gives. Its image supplies the counts and chain heads
  // that both later walks rely on.
  static constexpr auto ReadGDR = &ReadGDR64;
  static constexpr auto ReadADR = &ReadADR64;
  static constexpr auto ReadAEDR = &ReadAEDR64;
  // Called with two argument lists: the whole record for each counted VDR, and SEL_VDR_NUM alone
  // to probe a link that goes on after the last counted one. Both lists must end with SEL_END.
  static constexpr auto ReadVDR = &ReadVDR64;
  // Also called for the header fields alone when the whole read reports corruption, so that a used
  // count above the entry count still gets its own finding.
  static constexpr auto ReadVXR = &ReadVXR64;
  // Called only for a UIR of at least uirLinksFrom bytes; a smaller one has no links to read.
  static constexpr auto ReadUIR = &ReadUIR64;
  static constexpr auto ReadCPR = &ReadCPR64;
  static constexpr auto ReadSPR = &ReadSPR64;
  static constexpr auto ReadCVVR = &ReadCVVR64;
};

// The lambdas in ReadersOf capture nothing and so convert to plain function pointers, which lets
// the table be a compile-time constant. Records::Gen must stay Gen64, or this initialization no
// longer compiles.
constexpr RecordReaders<Gen64> kReaders = ReadersOf<Records>();

}  // namespace

CDFstatus ValidateCDF64(OpenCDF *cdf, PagedFile *file, std::int64_t start, std::int64_t end,
                        int debug) {
  // Must precede the call below, which builds its ScatteredReads on the file before any check
  // runs.
  if (file == nullptr) return CDF_READ_ERROR;
  // The braces clear oldFile and shortenPending, which are not set below. With both false, the
  // scan must stop exactly at end, links are held to the used space, and VDRs get no extra size
  // allowance.
  ValidationInput input{};
  input.cdf = cdf;
  input.file = file;
  input.start = start;
  // A record must fit in what is left before end: with end at 1000, a record at offset 900 may
  // have at most 100 bytes. One of exactly 100 brings the scan to 1000, where it stops.
  input.end = end;
  input.debug = debug;
  // A null cdf counts as single-file, so the index trees are walked. For a multi-file CDF they are
  // skipped, while the VDRs and their compression parameters are still checked.
  input.singleFile = cdf == nullptr || cdf->singleFile != 0;
  // The walker bounds its tables by fileBytes only for old files. Here it uses end, so this keeps
  // the two fields in agreement.
  input.fileBytes = end;
  // The walker keeps references to the profile, the readers and input instead of copies. That
  // holds because the tables are static and input lives until this call returns.
  return ValidateWholeFile<Gen64>(kProfile64, kReaders, input);
}

}  // namespace cdf
