/*
 * Checks the structure of a whole legacy file by handing three things to a validation walk shared
 * through templates: a constant profile of size limits and message texts, a constant table of
 * record readers, and an input block built for each call. The limits are computed from the Gen32
 * field positions, so they follow the record layout instead of repeating its numbers. The profile
 * and the readers hold no state, and what varies between calls travels in the input block. The
 * entry point tests the file pointer, fills that block and returns the walk's status unchanged.
 */
#include "legacy/validate.h"

#include "core/types.h"
#include "engine/integrity/validation_walk.h"
#include "legacy/records.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf {
namespace {

using rec::Gen32;
using P = rec::Positions<Gen32>;

// The legacy generation's limits, derived from its record layouts, and its texts:
// mostly those of the current generation, with the differences of its own.
constexpr ValidationProfile kProfile32 = {
    .corrupted = CORRUPTED_V2_CDF,
    .smallestRecord = P::kVvrHeader,  // size and type words only
    .cdrSizeMin = P::kCdrText,
    .cdrSizeMax = P::kCdrText + COPYRIGHT_LENGTH,
    .cdrSizeMaxFromRelease25 = true,  // CDRs before 2.5 carried more
    .version = 2,
    .gdrSizeMin = P::kGdrDimSizes,
    .gdrSizeMax = P::kGdrDimSizes + 4 * MAX_NUM_DIMS,
    .vvrSizeMin = P::kVvrHeader,
    .sprFixed = P::kParms,
    .cvvrSizeMin = P::kCvvrHeader,
    .uirSizeMin = P::kVvrHeader,
    .uirLinksFrom = P::kUirLinkedMin + 1,
    .adrRecordSize = P::kAdrName + Gen32::kNameLength,
    .aedrFixed = P::kAedrValue,
    .rVdrSizeMin = P::kVdrDimsBase,
    .zVdrSizeMin = P::kVdrDimsBase + 4,
    .rVdrFixedMax = P::kVdrDimsBase + 4 * MAX_NUM_DIMS,
    .zVdrFixedMax = P::kVdrDimsBase + 4 + 8 * MAX_NUM_DIMS,
    .shortenedVdrBytes = Gen32::kOldVdrShift,
    .cprFixed = P::kParms,
    .vxrFixed = P::kVxrArrays,
    .vxrSlot = P::kVxrSlotBytes,
    .refuseNewDataTypes = true,
    .tooLongChainShowsCount = true,
    .validateCompression = ValidateCompression,

    .scanSize = "CDF: an invalid internal record size ",
    .scanType = "CDF: an invalid internal record type",
    .noCdr = "CDF: record type is invalid ",
    .cdrSize = "CDF(CDR): record size is invalid ",
    .cdrGdr = "CDF(CDR): offset to GDR is invalid ",
    .cdrVersion = "CDF: version number is invalid ",
    .cdrRelease = "CDF: release number is invalid ",
    .cdrIncrement = "CDF: increment number is invalid ",
    .cdrEncoding = "CDF(CDR): encoding is invalid ",
    .gdrType = "CDF(GDR): record type is invalid ",
    .gdrSize = "CDF(GDR): record size is invalid ",
    .gdrRVars = "CDF(GDR): NrVars or their link is invalid ",
    .gdrAttrs = "CDF(GDR): attribute numbers or their link is invalid ",
    .gdrRMaxRec = "CDF(GDR): max rVars record is invalid ",
    .gdrRNumDims = "CDF(GDR): number of dimensions for rVars is invalid ",
    .gdrZVars = "CDF(GDR): NzVars or their link is invalid ",
    .gdrUir = "CDF(GDR): offset to UIR is invalid ",
    .gdrDimSize = "CDF(GDR): dimensional size is invalid ",
    .vvrSizeFirst = "CDF(VVR): record size is invalid for Variable Value Record",
    .vvrSize = "CDF(VVR): record size is invalid ",
    .sprSize = "CDF(SPR): record size is invalid ",
    .sprCount = "CDF(SPR): sparseness parameter count is invalid ",
    .cvvrSize = "CDF(CVVR): record size is invalid ",
    .cvvrCSize = "CDF(CVVR): uncompressed records size is invalid ",
    .uirSize = "CDF(UIR): record size is invalid for UIR",
    .uirNext = "CDF(UIR): offset to next UIR is invalid for UIR",
    .uirPrev = "CDF(UIR): offset to previous UIR is invalid for UIR",
    .attrCount = "CDF: number of attributes does not match: ",
    .adrType = "CDF(ADR): record type is invalid ",
    .adrSize = "CDF(ADR): record size is invalid ",
    .adrNext = "CDF(ADR): offset to next ADR is invalid ",
    .adrGrHead = "CDF(ADR): offset to AgrEDR is invalid ",
    .adrScope = "CDF(ADR): scope is invalid ",
    .adrNum = "CDF(ADR): attribute number is invalid ",
    .adrNumGr = "CDF(ADR): number of g/rEntries is invalid ",
    .adrMaxGr = "CDF(ADR): max g/rEntry is invalid ",
    .adrGlobalZ = nullptr,
    .adrGlobalZLink = "CDF(ADR): global attribute zEntry link is invalid ",
    .adrMaxR = "CDF(ADR): max rEntry is invalid ",
    .adrZHead = "CDF(ADR): offset to next AzEDR is invalid ",
    .adrMaxZ = "CDF(ADR): max zEntry is invalid ",
    .adrName = "CDF(ADR): attribute name is invalid ",
    .attrUnreachable = "CDF: an attribute unreachable in the attribute link: ",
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
    .entryTooMany = "CDF: # of entries is more than max in an attr entry link: ",
    .entryLast = "CDF: last entry # is not the max entry # in an attr entry link: ",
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
    .rVarUnreachable = "CDF: a variable unreachable in variable link: ",
    .zVarUnreachable = "CDF: a variable unreachable in variable link: ",
    .rVarRepeated = "CDF(VDR): a variable is repeated in variable link: ",
    .rVarBeyond = "CDF(VDR): a variable unreachable in variable link: ",
    .zVarRepeated = "CDF(VDR): a variable is repeated in variable link: ",
    .zVarBeyond = "CDF(VDR): a variable unreachable in variable link: ",
    .vxrType = "CDF(VXR): record type is invalid ",
    .vxrSize = "CDF(VXR): record size is invalid ",
    .vxrEntries = "CDF(VXR): number of entries is invalid ",
    .vxrUsed = "CDF(VXR): number of used entries is invalid ",
    .vxrLastRec = "CDF(VXR): a var's last record does not match in a VIR: ",
    .vxrNextNegative = "CDF(VXR): a link offset to next rec is negative in a VXR: ",
    .vxrFirstLast = "CDF(VXR): entry value for first/last is invalid ",
    .vxrEntryOffset = "CDF(VXR): entry value for offset is invalid ",
    .vxrEntryType = "CDF(VXR): entry value for offset is invalid ",
    .vxrTwice = "CDF(VXR): a VXR is reached twice in the index: ",
};

// ---- the generation's record readers
struct Records {
  using Gen = rec::Gen32;
  // The qualification cdf:: is needed on each of these lines: inside the struct the bare name
  // would mean the member being declared, not the function. The use of auto relies on each
  // function having a single declaration, since the address of an overloaded name has no one type
  // to deduce. A second overload of one of these readers, like the two forms of Read32, would stop
  // this from compiling.
  static constexpr auto ReadIrSize = &cdf::ReadIrSize;
  static constexpr auto ReadIrType = &cdf::ReadIrType;
  // From here on the readers are variadic, and the pointer type keeps the ellipsis. The compiler
  // therefore does not check the selector arguments of a call made through such a pointer; their
  // types and order must match what the reader expects.
  static constexpr auto ReadCDR = &cdf::ReadCDR;
  static constexpr auto ReadGDR = &cdf::ReadGDR;
  static constexpr auto ReadADR = &cdf::ReadADR;
  static constexpr auto ReadAEDR = &cdf::ReadAEDR;
  // Unlike its neighbours, this reader takes the OpenCDF before the file and a zVar flag after the
  // offset, so its pointer type differs from that of the others. It needs the OpenCDF because
  // shortenPending decides which VDR layout it reads.
  static constexpr auto ReadVDR = &cdf::ReadVDR;
  static constexpr auto ReadVXR = &cdf::ReadVXR;
  static constexpr auto ReadUIR = &cdf::ReadUIR;
  static constexpr auto ReadCPR = &cdf::ReadCPR;
  static constexpr auto ReadSPR = &cdf::ReadSPR;
  static constexpr auto ReadCVVR = &cdf::ReadCVVR;
};

// Records is passed as a type only and no object of it is made; the table is a compile-time
// constant shared by all calls.
constexpr RecordReaders<Gen32> kReaders = ReadersOf<Records>();

}  // namespace

// Works with or without an OpenCDF: a null cdf is accepted and replaced by fixed answers for the
// three flags below, while a null file ends the call at once.
CDFstatus ValidateCDF(OpenCDF *cdf, PagedFile *file, std::int64_t first, std::int64_t eof,
                      int debug) {
  // Must stay ahead of the rest, since the file's length is read further down.
  if (file == nullptr) return CDF_READ_ERROR;
  // The empty braces value-initialise the block, so a field that is not assigned below does not
  // hold an indeterminate value.
  ValidationInput input{};
  // Passed on even when null, so code that receives the block has to allow for that.
  input.cdf = cdf;
  input.file = file;
  input.start = first;
  // The end given by the caller and the file's own length are passed separately. With eof 5000 and
  // a length32 of 6000, end is 5000 and fileBytes is 6000.
  input.end = eof;
  input.debug = debug;
  // Without an OpenCDF the file counts as a single file; with one, any non-zero singleFile does.
  // The null test comes first in the expression, so the field is not read through a null pointer.
  input.singleFile = cdf == nullptr || cdf->singleFile != 0;
  // The default is the opposite here and for the next flag: a null cdf gives false, so the file is
  // treated neither as old nor as having VDRs in the earlier layout.
  input.oldFile = cdf != nullptr && cdf->fixEofPending != 0;
  // The same field steers ReadVDR, so the flag given to the walk and the layout the reader uses
  // agree as long as shortenPending is not changed in between.
  input.shortenPending = cdf != nullptr && cdf->shortenPending != 0;
  // An old file's end field is not trusted: its tables are bounded by its real size.
  input.fileBytes = file != nullptr ? file->length32 : eof;
  // The template argument, the profile and the readers must all belong to the same generation. For
  // example, the profile allows the fixed part of an rVariable's VDR 4 bytes per dimension, but
  // that of a zVariable 4 bytes more plus 8 per dimension, both counted from the Gen32 position
  // kVdrDimsBase.
  return ValidateWholeFile<Gen32>(kProfile32, kReaders, input);
}

}  // namespace cdf
