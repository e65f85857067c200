// The current generation's validator over a small, complete file built from a byte
// table, and copies of it in each of which one field is changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "engine/integrity/validation.h"
#include "tests/engine/integrity/integrity_fixture.h"

namespace {

using cdf::test::BuildImage;
using cdf::test::CapturedStdout;
using cdf::test::FindingLines;
using cdf::test::OpenedCdf;
using cdf::test::Patch;
using cdf::test::Patched;
using cdf::test::ScratchDir;

// Where the records of the good file stand. It was laid out by hand from the record
// tables of the format and packed with Python's struct.pack_into (big-endian):
// prefix; CDR; GDR (no rDimensions, 1 rVariable, 1 zVariable, 2 attributes, UIR head);
// ADR "GA" (global, one INT4 gEntry) and ADR "VA" (variable scope, a CHAR rEntry "abc"
// and a REAL8 zEntry); rVDR "rv" (INT4, maxRec 0) and its VXR and VVR; zVDR "zv" (REAL8,
// one dimension of 3, maxRec 1, GZIP 6) whose VXR head is an upper VXR naming a VXR of
// two slots that names a CVVR; the CPR; an SPR; a 28-byte UIR and a 29-byte UIR.
constexpr std::int64_t kCdr = 8, kGdr = 320, kAdr0 = 404, kAdr1 = 728, kG0 = 1052, kR0 = 1112,
                       kZ0 = 1171, kRVdr = 1235, kZVdr = 1579, kVxrR = 1939, kVvrR = 1983,
                       kVxrZ = 1999, kCvvr = 2059, kCpr = 2093, kSpr = 2121, kUir1 = 2149,
                       kUir2 = 2177, kVxrUp = 2206, kEof = 2250;

std::vector<unsigned char> GoodFile() {
  return BuildImage(kEof, {
      {0, "cdf300010000ffff000000000000013800000001000000000000014000000003000000090000000600000003"},
      {55, "02ffffffffffffffff546573742066696c65"},
      {327, "540000000200000000000004d3000000000000062b000000000000019400000000000008ca0000000100000002"},
      {383, "010000000000000865000000000133c575ffffffff00000000000001440000000400000000000002d8000000000000041c000000010000000000000001"},
      {464, "ffffffffffffffff4741"},
      {734, "014400000004"},
      {754, "0458000000020000000100000001"},
      {782, "04930000000100000000ffffffff5641"},
      {1059, "3c00000005"},
      {1079, "040000000000000001"},
      {1100, "ffffffffffffffff0000002a000000000000003b00000005"},
      {1135, "0100000033000000000000000300000001"},
      {1160, "ffffffffffffffff616263000000000000004000000009"},
      {1194, "01000000160000000000000001"},
      {1219, "ffffffffffffffff3ff8"},
      {1241, "015800000003"},
      {1258, "04"},
      {1269, "0793000000000000079300000003"},
      {1291, "ffffffffffffffff0000000100000000ffffffffffffffff000000007276"},
      {1575, "ffffff9d000000000000016800000008"},
      {1602, "1600000001000000000000089e00000000000007cf00000007"},
      {1635, "ffffffffffffffff00000001"},
      {1657, "082d000000027a76"},
      {1922, "0100000003ffffffffc65f8def8808b024000000000000002c00000006"},
      {1962, "0100000001"},
      {1981, "07bf00000000000000100000000700000007000000000000003c00000006"},
      {2022, "020000000100000000ffffffff00000001ffffffff000000000000080bffffffffffffffff00000000000000220000000d"},
      {2082, "0a"},
      {2100, "1c0000000b00000005000000000000000100000006000000000000001c0000000c"},
      {2144, "01"},
      {2156, "1cffffffff0000000000000881"},
      {2184, "1dffffffff"},
      {2203, "0865"},
      {2213, "2c00000006"},
      {2229, "0100000001000000000000000100000000000007cf"},
  });
}

struct Outcome {
  CDFstatus status;
  std::string out;
};

// Validates an image as open would, with debug on or off.
Outcome Validate(const std::vector<unsigned char> &bytes, int debug = 1) {
  ScratchDir dir;
  const std::string path = dir.Write("v.cdf", bytes);
  OpenedCdf opened(path, true);
  EXPECT_TRUE(opened.ok());
  Outcome run{CDF_OK, ""};
  run.out = CapturedStdout([&] {
    run.status = cdf::ValidateCDF64(opened.cdf(), opened.file(), kCdr, kEof, debug);
  });
  return run;
}

TEST(Validation64, GoodFilePassesWithOneProgressLinePerRecordChecked) {
  const Outcome run = Validate(GoodFile());
  EXPECT_EQ(run.status, CDF_OK);
  EXPECT_EQ(run.out,
            "  Checking CDR...@8\n"
            "  Checking GDR...@320\n"
            "  Checking VVR...@1983\n"
            "  Checking CVVR...@2059\n"
            "  Checking SPR...@2121\n"
            "  Checking UIR...@2149\n"
            "  Checking UIR...@2177\n"
            "  Checking ADR...@404\n"
            "  Checking AEDR...@1052\n"
            "  Checking ADR...@728\n"
            "  Checking AEDR...@1112\n"
            "  Checking AEDR...@1171\n"
            "  Checking VDR...@1235\n"
            "  Checking VXR...@1939\n"
            "  Checking VDR...@1579\n"
            "  Checking VXR...@2206\n"
            "  Checking VXR...@1999\n"
            "  Checking CPR...@2093\n");
}

// Field positions inside records, from the format's record tables.
namespace at {
constexpr std::int64_t kSize = 0, kType = 8;
// CDR
constexpr std::int64_t kCdrGdr = 12, kCdrVersion = 20, kCdrRelease = 24, kCdrEncoding = 28,
                       kCdrIncrement = 44;
// GDR
constexpr std::int64_t kGdrRVdr = 12, kGdrNrVars = 44, kGdrNumAttrs = 48, kGdrRMaxRec = 52,
                       kGdrRNumDims = 56, kGdrNzVars = 60, kGdrUir = 64;
// ADR
constexpr std::int64_t kAdrNext = 12, kAdrGrHead = 20, kAdrScope = 28, kAdrNum = 32,
                       kAdrNumGr = 36, kAdrMaxGr = 40, kAdrZHead = 48, kAdrNumZ = 56,
                       kAdrMaxZ = 60, kAdrName = 68;
// AEDR
constexpr std::int64_t kAedrNext = 12, kAedrDataType = 24, kAedrNum = 28, kAedrNumElems = 32;
// VDR
constexpr std::int64_t kVdrNext = 12, kVdrDataType = 20, kVdrMaxRec = 24, kVdrFlags = 44,
                       kVdrNumElems = 64, kVdrNum = 68, kVdrCprSpr = 72, kVdrBlocking = 80,
                       kVdrName = 84, kZVdrDimSizes = 344, kVdrVxrHead = 28;
// VXR (N slots): next, N, used, then first[N], last[N], offsets[N]
constexpr std::int64_t kVxrNext = 12, kVxrN = 20, kVxrUsed = 24, kVxrFirst = 28;
constexpr std::int64_t VxrLast(int n) { return 28 + 4 * n; }
constexpr std::int64_t VxrOffset(int n) { return 28 + 8 * n; }
// CPR and SPR
constexpr std::int64_t kParmCount = 20, kParm1 = 24, kCprType = 12;
// UIR and CVVR
constexpr std::int64_t kUirNext = 12, kUirPrev = 20, kCvvrCSize = 16;
}  // namespace at

struct Case {
  const char *what;
  std::vector<Patch> patches;
  CDFstatus status;
  const char *line;  // the one finding line, or null for none
};

const std::vector<Case> &Cases() {
  using namespace at;
  static const std::vector<Case> cases = {
      // The scan.
      {"record past the end", {{kUir2 + kSize, 8, 200}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: an invalid internal record size  (@2177) (200)"},
      {"record size 0", {{kUir2 + kSize, 8, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: an invalid internal record size  (@2177) (0)"},
      {"record type 14", {{kSpr + kType, 4, 14}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: an invalid internal record type (@2121) (14)"},
      {"record type 0", {{kSpr + kType, 4, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: an invalid internal record type (@2121) (0)"},
      {"no CDR at offset 8", {{kCdr + kType, 4, 3}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: record type is invalid  (@8) (3)"},
      // CDR.
      {"CDR size 313", {{kCdr + kSize, 8, 313}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: record size is invalid  (@8) (313)"},
      {"CDR GDR offset 0", {{kCdr + kCdrGdr, 8, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: offset to GDR is invalid  (@8) (0)"},
      {"CDR version 2", {{kCdr + kCdrVersion, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: version number is invalid  (@8) (2)"},
      {"CDR release -1", {{kCdr + kCdrRelease, 4, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: release number is invalid  (@8) (-1)"},
      {"CDR increment -1", {{kCdr + kCdrIncrement, 4, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: increment number is invalid  (@8) (-1)"},
      {"CDR encoding 10", {{kCdr + kCdrEncoding, 4, 10}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: encoding is invalid  (@8) (10)"},
      // GDR.
      {"GDR type 5", {{kGdr + kType, 4, 5}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(GDR): record type is invalid  (@320) (5)"},
      {"GDR size 125", {{kGdr + kSize, 8, 125}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(GDR): record size is invalid  (@320) (125)"},
      {"GDR NrVars -1", {{kGdr + kGdrNrVars, 4, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(GDR): NrVars or their link is invalid  (@320) (-1)"},
      {"GDR rVDR head 0", {{kGdr + kGdrRVdr, 8, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(GDR): NrVars or their link is invalid  (@320) (1)"},
      {"GDR attributes -2", {{kGdr + kGdrNumAttrs, 4, -2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(GDR): # of attributes or their link is invalid  (@320) (-2)"},
      {"GDR rMaxRec -2", {{kGdr + kGdrRMaxRec, 4, -2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(GDR): max rVars record is invalid  (@320) (-2)"},
      {"GDR 11 rDimensions", {{kGdr + kGdrRNumDims, 4, 11}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(GDR): # of dimensions for rVars is invalid  (@320) (11)"},
      {"GDR NzVars -1", {{kGdr + kGdrNzVars, 4, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(GDR): NzVars or their link is invalid  (@320) (-1)"},
      {"GDR UIR head -5", {{kGdr + kGdrUir, 8, -5}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(GDR): offset to UIR is invalid  (@320) (-5)"},
      // Records of the scan.
      {"SPR count 2", {{kSpr + kParmCount, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(SPR): record size is invalid  (@2121) (28)"},
      {"SPR count 6", {{kSpr + kParmCount, 4, 6}}, TOO_MANY_PARMS, nullptr},
      {"CVVR compressed size -1", {{kCvvr + kCvvrCSize, 8, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(CVVR): uncompressed records size is invalid  (@2059) (-1)"},
      {"UIR of 28 bytes with a negative link", {{kUir1 + kUirNext, 8, -1}}, CDF_OK, nullptr},
      {"UIR of 29 bytes with a negative next", {{kUir2 + kUirNext, 8, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(UIR): offset to next UIR is invalid  (@2177) (-1)"},
      {"UIR of 29 bytes with a negative previous", {{kUir2 + kUirPrev, 8, -3}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(UIR): offset to previous UIR is invalid  (@2177) (-3)"},
      // Attributes.
      {"attribute count 3", {{kGdr + kGdrNumAttrs, 4, 3}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: number of attributes does not match: (3 vs 2)"},
      {"ADR type 5", {{kAdr0 + kType, 4, 5}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: number of attributes does not match: (2 vs 1)"},
      {"ADR next 0 before the last", {{kAdr0 + kAdrNext, 8, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): offset to next ADR is invalid  (@404) (0)"},
      {"ADR AgrEDR head 0 with entries", {{kAdr0 + kAdrGrHead, 8, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): offset to AgrEDR is invalid  (@404) (0)"},
      {"ADR scope 0", {{kAdr0 + kAdrScope, 4, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): scope is invalid  (@404) (0)"},
      {"ADR number equal to the count", {{kAdr1 + kAdrNum, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): attribute number is invalid  (@728) (2 vs 2)"},
      {"ADR g/rEntries -1", {{kAdr0 + kAdrNumGr, 4, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): number of g/rEntries is invalid  (@404) (-1)"},
      {"ADR max g/rEntry -2", {{kAdr0 + kAdrMaxGr, 4, -2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): max g/rEntry is invalid  (@404) (-2)"},
      {"global ADR with zEntries", {{kAdr0 + kAdrNumZ, 4, 1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): global attribute zEntry is invalid  (@404) (1)"},
      {"global ADR with a zEntry link", {{kAdr0 + kAdrZHead, 8, kZ0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): global attribute zEntry link is invalid  (@404) (1171)"},
      {"variable ADR max rEntry too small", {{kAdr1 + kAdrNumGr, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): max rEntry is invalid  (@728) (0 vs 2)"},
      {"ADR AzEDR head 0 with zEntries", {{kAdr1 + kAdrZHead, 8, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): offset to next AzEDR is invalid  (@728) (0)"},
      {"variable ADR max zEntry too small", {{kAdr1 + kAdrMaxZ, 4, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): max zEntry is invalid  (@728) (-1 vs 1)"},
      {"ADR name with a tab", {{kAdr0 + kAdrName, 2, 0x4709}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(ADR): attribute name is invalid  (@404) (G\t)"},
      {"attribute unreachable", {{kAdr0 + kAdrNum, 4, 1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: an attribute unreachable in attribute link: (0)"},
      // Entries.
      {"AEDR type 9 in a g/rEntry chain", {{kG0 + kType, 4, 9}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(AEDR): record type is invalid  (@1052) (9)"},
      {"AEDR next -1", {{kG0 + kAedrNext, 8, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(AEDR): offset to next AEDR is invalid  (@1052) (-1)"},
      {"AEDR data type 3", {{kG0 + kAedrDataType, 4, 3}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(AEDR): data type is invalid  (@1052) (3)"},
      {"AEDR number above the maximum", {{kG0 + kAedrNum, 4, 1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(AEDR): entry number is invalid  (@1052) (1 vs 0)"},
      {"AEDR without elements", {{kG0 + kAedrNumElems, 4, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(AEDR): number of elements is invalid  (@1052) (0)"},
      {"AEDR characters beyond the record", {{kR0 + kAedrNumElems, 4, 4}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(AEDR): number of elements is invalid  (@1112) (4)"},
      {"AEDR value beyond the record", {{kG0 + kAedrNumElems, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(AEDR): entry value size is invalid  (@1052) (8)"},
      {"AEDR one byte longer than its value", {{kR0 + kAedrNumElems, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(AEDR): record size is invalid  (@1112) (59)"},
      {"entry number repeating", {{kAdr0 + kAdrNumGr, 4, 2}, {kG0 + kAedrNext, 8, kG0}},
       CORRUPTED_V3_CDF, "ERROR...CDF: entry # is repeating in an attr entry link: (0)"},
      {"more entries than counted",
       {{kAdr0 + kAdrMaxGr, 4, 1}, {kG0 + kAedrNext, 8, kR0}, {kR0 + kAedrNum, 4, 1}},
       CORRUPTED_V3_CDF, "ERROR...CDF: # of entries is more than max in an attr link: (1)"},
      // The global attribute's chain runs on into the variable attribute's rEntry, every
      // count and number agreeing: a write to one chain would change the other.
      {"entry chains cross-linked",
       {{kAdr0 + kAdrNumGr, 4, 2}, {kAdr0 + kAdrMaxGr, 4, 1}, {kG0 + kAedrNum, 4, 1}, {kG0 + kAedrNext, 8, kR0}},
       CORRUPTED_V3_CDF, "ERROR...CDF(AEDR): attribute number is invalid  (@1112) (1 vs 0)"},
      {"entry numbered two billion", {{kAdr0 + kAdrMaxGr, 4, 2000000000}, {kG0 + kAedrNum, 4, 2000000000}},
       CDF_OK, nullptr},
      {"last entry not the maximum", {{kAdr0 + kAdrMaxGr, 4, 1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: last entry # is not the max entry # in an attr link: (0 vs 1)"},
      // Variables.
      {"rVariable count 2", {{kGdr + kGdrNrVars, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: number of rVariables does not match: (2 vs 1)"},
      {"zVariable count 0", {{kGdr + kGdrNzVars, 4, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF: number of zVariables does not match: (0 vs 1)"},
      {"VDR data type 0", {{kRVdr + kVdrDataType, 4, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): data type is invalid  (@1235) (0)"},
      {"VDR max record -2", {{kRVdr + kVdrMaxRec, 4, -2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): max record is invalid  (@1235) (-2)"},
      {"VDR INT4 with 2 elements", {{kRVdr + kVdrNumElems, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): number of elements is invalid  (@1235) (2)"},
      {"VDR number equal to the count", {{kRVdr + kVdrNum, 4, 1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): variable number is invalid  (@1235) (1 vs 1)"},
      {"compressed VDR without a CPR", {{kZVdr + kVdrCprSpr, 8, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): offset to CPRorSPR is invalid  (@1579) (-1)"},
      {"VDR blocking factor -1", {{kRVdr + kVdrBlocking, 4, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): blocking factor is invalid  (@1235) (-1)"},
      {"VDR name empty", {{kRVdr + kVdrName, 2, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): variable name is invalid  (@1235) ()"},
      {"zVDR dimension size 0", {{kZVdr + kZVdrDimSizes, 4, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): dimensional size is invalid  (@1579) (0)"},
      {"zVariable chain repeats a variable", {{kZVdr + kVdrNext, 8, kRVdr}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): a zVar is repeated in the variable chain:  (@1235) (0)"},
      {"rVariable chain goes on", {{kRVdr + kVdrNext, 8, kZVdr}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VDR): a rVar unreachable in the variable chain:  (@1579) (0)"},
      {"chain goes on to an unreadable offset", {{kRVdr + kVdrNext, 8, 1000000}}, CDF_OK, nullptr},
      // CPR.
      {"CPR type 12", {{kCpr + kType, 4, 12}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(CPR): record type is invalid  (@2093) (12)"},
      {"CPR count 2", {{kCpr + kParmCount, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(CPR): reocrd size is invalid  (@2093) (28)"},
      {"CPR GZIP level 0", {{kCpr + kParm1, 4, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(CPR): compression parameter is invalid  (@2093) (5)"},
      {"CPR compression type 4", {{kCpr + kCprType, 4, 4}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(CPR): compression parameter is invalid  (@2093) (4)"},
      // Index trees.
      {"VXR type 7", {{kVxrR + kType, 4, 7}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): record type is invalid  (@1939) (7)"},
      {"VXR with 11 entries", {{kVxrR + kVxrN, 4, 11}}, CORRUPTED_V3_CDF, nullptr},
      {"VXR size against its entries", {{kVxrZ + kVxrN, 4, 1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): record size is invalid  (@1999) (60)"},
      {"VXR used above entries", {{kVxrR + kVxrUsed, 4, 2}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): number of used entries is invalid  (@1939) (2 vs 1)"},
      {"VXR used negative", {{kVxrR + kVxrUsed, 4, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): number of used entries is invalid  (@1939) (-1 vs 1)"},
      {"VXR next negative", {{kVxrR + kVxrNext, 8, -1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): a link offset to next record is negative in a Variable Index Record:  "
       "(@1939) (-1)"},
      // Records may be allocated past the variable's maximum record, so the limit is the
      // larger of that (0) and the last record of the chain's last VXR: here the upper VXR
      // of the zVariable (records 0..1). Record 3 lies past both, out of the chain's order.
      {"VXR last record above the variable's", {{kVxrR + kVxrNext, 8, kVxrUp}, {kVxrR + at::VxrLast(1), 4, 3}},
       CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): a variable last record does not match in a Variable Index Record:  "
       "(@1939) (3 vs 1)"},
      // The rVariable's chain made two VXRs, records 0..1 and 2..3, of which only record 0
      // is written (the second VXR is the zVariable's upper one, which that variable no
      // longer uses, naming the rVariable's VVR).
      {"records allocated past the maximum over two VXRs",
       {{kZVdr + kVdrVxrHead, 8, kVxrZ}, {kVxrR + kVxrNext, 8, kVxrUp}, {kVxrR + at::VxrLast(1), 4, 1},
        {kVxrUp + kVxrFirst, 4, 2}, {kVxrUp + at::VxrLast(1), 4, 3}, {kVxrUp + at::VxrOffset(1), 8, kVvrR}},
       CDF_OK, nullptr},
      {"first of two VXRs reaching past the second",
       {{kZVdr + kVdrVxrHead, 8, kVxrZ}, {kVxrR + kVxrNext, 8, kVxrUp}, {kVxrR + at::VxrLast(1), 4, 5},
        {kVxrUp + kVxrFirst, 4, 2}, {kVxrUp + at::VxrLast(1), 4, 3}, {kVxrUp + at::VxrOffset(1), 8, kVvrR}},
       CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): a variable last record does not match in a Variable Index Record:  "
       "(@1939) (5 vs 3)"},
      // A chain that cannot be followed to its end gives no limit beyond the maximum record.
      {"VXR past the maximum, its chain running into a CPR",
       {{kVxrR + kVxrNext, 8, kCpr}, {kVxrR + at::VxrLast(1), 4, 3}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): a variable last record does not match in a Variable Index Record:  "
       "(@1939) (3 vs 0)"},
      {"VXR entry first above last", {{kVxrR + kVxrFirst, 4, 1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): entry value for first/last is invalid  (@1939) (1 vs 0)"},
      {"VXR entry offset 0", {{kVxrR + at::VxrOffset(1), 8, 0}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): entry offset is invalid  (@1939) (0)"},
      {"VXR entry naming a CPR", {{kVxrR + at::VxrOffset(1), 8, kCpr}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): entry value for offset is invalid  (@1939) (2093)"},
      // One byte into the VVR: the type is read from the file there (bytes 1992..1995,
      // 00 00 07 00, the end of the VVR's type and the start of its value), not taken
      // from the record the scan met at 1983.
      {"VXR entry naming the inside of its VVR", {{kVxrR + at::VxrOffset(1), 8, kVvrR + 1}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): entry value for offset is invalid  (@1939) (1984)"},
      {"VXR entry naming its own VXR", {{kVxrUp + at::VxrOffset(1), 8, kVxrUp}}, CDF_OK, nullptr},
      {"VXR next naming itself", {{kVxrZ + kVxrNext, 8, kVxrZ}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): a Variable Index Record is reached twice in the index:  (@1999) (1999)"},
      {"VXR next naming the VXR above it", {{kVxrZ + kVxrNext, 8, kVxrUp}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): a Variable Index Record is reached twice in the index:  (@1999) (2206)"},
      {"VXR entry naming the VXR above it", {{kVxrZ + at::VxrOffset(2), 8, kVxrUp}}, CORRUPTED_V3_CDF,
       "ERROR...CDF(VXR): a Variable Index Record is reached twice in the index:  (@1999) (2206)"},
  };
  return cases;
}

TEST(Validation64, EachPatchedFieldGivesItsStatusAndFindingLine) {
  const std::vector<unsigned char> good = GoodFile();
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = good;
    for (const Patch &p : c.patches) cdf::test::PutBE(&bytes, p.offset, p.width, p.value);
    const Outcome on = Validate(bytes, 1);
    EXPECT_EQ(on.status, c.status);
    const std::vector<std::string> found = FindingLines(on.out);
    if (c.line == nullptr) {
      EXPECT_TRUE(found.empty()) << on.out;
    } else {
      ASSERT_EQ(found.size(), 1u) << on.out;
      EXPECT_EQ(found[0], c.line);
      // The finding line is the last thing printed.
      EXPECT_EQ(on.out.substr(on.out.size() - found[0].size() - 1), found[0] + "\n");
    }
    // Debug off: the same verdict, nothing printed.
    const Outcome off = Validate(bytes, 0);
    EXPECT_EQ(off.status, c.status);
    EXPECT_EQ(off.out, "");
  }
}

// The used space ends where the variable attribute's rEntry begins: every record the
// scan reaches is sound, but the next record made would overwrite the entry.
TEST(Validation64, LinkedRecordBeyondTheEndOfFileIsAFinding) {
  ScratchDir dir;
  OpenedCdf opened(dir.Write("v.cdf", GoodFile()), true);
  ASSERT_TRUE(opened.ok());
  CDFstatus status = CDF_OK;
  const std::string out =
      CapturedStdout([&] { status = cdf::ValidateCDF64(opened.cdf(), opened.file(), kCdr, kR0, 1); });
  EXPECT_EQ(status, CORRUPTED_V3_CDF);
  const std::vector<std::string> found = FindingLines(out);
  ASSERT_EQ(found.size(), 1u) << out;
  EXPECT_EQ(found[0], "ERROR...CDF: a record is beyond the end of the used space  (@1112) (59)");
}

TEST(Validation64, LongTextIsCutAtWholeUtf8CharactersWithin150Bytes) {
  // A variable name of 100 two-byte characters (U+00E9) is refused and printed: the line
  // keeps the message, the offset part and as many whole characters as fit in 150 bytes.
  std::vector<unsigned char> bytes = GoodFile();
  for (int i = 0; i < 100; ++i) {
    bytes[kRVdr + at::kVdrName + 2 * i] = 0xC3;
    bytes[kRVdr + at::kVdrName + 2 * i + 1] = 0xA9;
  }
  const Outcome run = Validate(bytes);
  EXPECT_EQ(run.status, CORRUPTED_V3_CDF);
  const std::vector<std::string> found = FindingLines(run.out);
  ASSERT_EQ(found.size(), 1u);
  std::string expected = "CDF(VDR): variable name is invalid  (@1235) (";
  while (expected.size() + 2 <= 150) expected += "\xC3\xA9";
  EXPECT_EQ(found[0], "ERROR..." + expected);
  EXPECT_LE(found[0].size() - std::string("ERROR...").size(), 150u);
}

TEST(Validation64, MultiFileCdfSkipsTheIndexTrees) {
  std::vector<unsigned char> bytes =
      Patched(GoodFile(), {{kVxrR + at::kType, 4, 7}});  // would fail if walked
  ScratchDir dir;
  OpenedCdf opened(dir.Write("m.cdf", bytes), true);
  opened.cdf()->singleFile = 0;
  std::string out = CapturedStdout([&] {
    EXPECT_EQ(cdf::ValidateCDF64(opened.cdf(), opened.file(), kCdr, kEof, 1), CDF_OK);
  });
  EXPECT_EQ(out.find("VXR"), std::string::npos);
}

TEST(Validation64, EmptyFilePasses) {
  // A new file: CDR and GDR only, every count 0. The GDR's end of file is 404.
  std::vector<unsigned char> bytes = GoodFile();
  bytes.resize(404);
  cdf::test::PutBE(&bytes, kGdr + 12, 8, 0);   // rVDR head
  cdf::test::PutBE(&bytes, kGdr + 20, 8, 0);   // zVDR head
  cdf::test::PutBE(&bytes, kGdr + 28, 8, 0);   // ADR head
  cdf::test::PutBE(&bytes, kGdr + 36, 8, 404); // end of file
  cdf::test::PutBE(&bytes, kGdr + 44, 4, 0);   // NrVars
  cdf::test::PutBE(&bytes, kGdr + 48, 4, 0);   // attributes
  cdf::test::PutBE(&bytes, kGdr + 60, 4, 0);   // NzVars
  cdf::test::PutBE(&bytes, kGdr + 64, 8, 0);   // UIR head
  ScratchDir dir;
  OpenedCdf opened(dir.Write("e.cdf", bytes), true);
  std::string out = CapturedStdout([&] {
    EXPECT_EQ(cdf::ValidateCDF64(opened.cdf(), opened.file(), kCdr, 404, 1), CDF_OK);
  });
  EXPECT_EQ(out, "  Checking CDR...@8\n  Checking GDR...@320\n");
}

TEST(Validation64, EveryValidationStartsFromItsOwnFile) {
  // A good file first, then one whose first record is not a CDR: the second cannot lean
  // on the counters and copies of the first.
  EXPECT_EQ(Validate(GoodFile()).status, CDF_OK);
  const Outcome run = Validate(Patched(GoodFile(), {{kCdr + at::kType, 4, 2}}));
  EXPECT_EQ(run.status, CORRUPTED_V3_CDF);
  ASSERT_EQ(FindingLines(run.out).size(), 1u);
  EXPECT_EQ(FindingLines(run.out)[0], "ERROR...CDF: record type is invalid  (@8) (2)");
}

TEST(Validation64, DebugSettingOfTheEnvironmentTurnsTheLinesOn) {
  // Open passes CDFgetValidateDebug(): "yes" in any case turns the lines on.
  const std::vector<unsigned char> bytes = Patched(GoodFile(), {{kCdr + at::kCdrVersion, 4, 2}});
  for (const char *value : {"yes", "YeS", "no", ""}) {
    setenv("CDF_VALIDATE_DEBUG", value, 1);
    const Outcome run = Validate(bytes, CDFgetValidateDebug());
    EXPECT_EQ(run.status, CORRUPTED_V3_CDF) << value;
    const bool on = value[0] == 'y' || value[0] == 'Y';
    EXPECT_EQ(run.out, on ? "  Checking CDR...@8\nERROR...CDF: version number is invalid  (@8) (2)\n" : "")
        << value;
  }
  unsetenv("CDF_VALIDATE_DEBUG");
}

// A file of a CDR, a GDR with one zVariable and that variable's index: `levels` VXRs
// of one slot, each naming the next (as entries when nested, as next links when
// chained), the last naming one VVR.
std::vector<unsigned char> IndexFile(int levels, bool nested, std::int64_t *eof) {
  constexpr std::int64_t kVdr = 404, kVdrSize = 344 + 8, kVxrSize = 28 + 16;
  const std::int64_t vxr0 = kVdr + kVdrSize;
  const std::int64_t vvr = vxr0 + levels * kVxrSize;
  *eof = vvr + 12 + 8;
  std::vector<unsigned char> bytes = GoodFile();
  bytes.resize(static_cast<std::size_t>(*eof), 0);
  using cdf::test::PutBE;
  // GDR: no rVariables, one zVariable, no attributes, no UIR.
  PutBE(&bytes, kGdr + 12, 8, 0);
  PutBE(&bytes, kGdr + 20, 8, kVdr);
  PutBE(&bytes, kGdr + 28, 8, 0);
  PutBE(&bytes, kGdr + 36, 8, *eof);
  PutBE(&bytes, kGdr + 44, 4, 0);
  PutBE(&bytes, kGdr + 48, 4, 0);
  PutBE(&bytes, kGdr + 60, 4, 1);
  PutBE(&bytes, kGdr + 64, 8, 0);
  // zVDR "z": REAL8, maxRec 0 (one record per VXR when chained: the last one's).
  const std::int64_t maxRec = nested ? 0 : levels - 1;
  PutBE(&bytes, kVdr, 8, kVdrSize);
  PutBE(&bytes, kVdr + 8, 4, 8);
  PutBE(&bytes, kVdr + 12, 8, 0);
  PutBE(&bytes, kVdr + 20, 4, CDF_REAL8);
  PutBE(&bytes, kVdr + 24, 4, maxRec);
  PutBE(&bytes, kVdr + 28, 8, vxr0);
  PutBE(&bytes, kVdr + 36, 8, vxr0);
  PutBE(&bytes, kVdr + 44, 4, 3);
  PutBE(&bytes, kVdr + 64, 4, 1);
  PutBE(&bytes, kVdr + 68, 4, 0);
  PutBE(&bytes, kVdr + 72, 8, -1);
  bytes[kVdr + 84] = 'z';
  for (int k = 0; k < levels; ++k) {
    const std::int64_t at = vxr0 + k * kVxrSize;
    const bool last = k + 1 == levels;
    const std::int64_t record = nested ? 0 : k;
    PutBE(&bytes, at, 8, kVxrSize);
    PutBE(&bytes, at + 8, 4, 6);
    PutBE(&bytes, at + 12, 8, nested || last ? 0 : at + kVxrSize);
    PutBE(&bytes, at + 20, 4, 1);
    PutBE(&bytes, at + 24, 4, 1);
    PutBE(&bytes, at + 28, 4, record);
    PutBE(&bytes, at + 32, 4, record);
    PutBE(&bytes, at + 36, 8, nested && !last ? at + kVxrSize : vvr);
  }
  PutBE(&bytes, vvr, 8, 20);
  PutBE(&bytes, vvr + 8, 4, 7);
  return bytes;
}

Outcome ValidateIndexFile(const std::vector<unsigned char> &bytes, std::int64_t eof) {
  ScratchDir dir;
  OpenedCdf opened(dir.Write("x.cdf", bytes), true);
  Outcome run{CDF_OK, ""};
  run.out = CapturedStdout([&] { run.status = cdf::ValidateCDF64(opened.cdf(), opened.file(), kCdr, eof, 1); });
  return run;
}

TEST(Validation64, LongNextChainIsWalkedWithoutRecursion) {
  // 50,000 VXRs linked by next links, each of one record: walked by the validator's own
  // stack, in chain order.
  std::int64_t eof;
  const std::vector<unsigned char> bytes = IndexFile(50000, false, &eof);
  const Outcome run = ValidateIndexFile(bytes, eof);
  EXPECT_EQ(run.status, CDF_OK) << run.out.substr(run.out.size() > 300 ? run.out.size() - 300 : 0);
}

TEST(Validation64, IndexNestedTooDeeplyIsRefused) {
  // 64 levels below the top are accepted; a 65th is a finding at the VXR that names it.
  std::int64_t eof;
  const std::vector<unsigned char> deep = IndexFile(65, true, &eof);
  EXPECT_EQ(ValidateIndexFile(deep, eof).status, CDF_OK);
  const std::vector<unsigned char> deeper = IndexFile(66, true, &eof);
  const Outcome run = ValidateIndexFile(deeper, eof);
  EXPECT_EQ(run.status, CORRUPTED_V3_CDF);
  const std::int64_t parent = 404 + 352 + 64 * 44;
  EXPECT_EQ(FindingLines(run.out),
            std::vector<std::string>{"ERROR...CDF(VXR): entry value for offset is invalid  (@" +
                                     std::to_string(parent) + ") (" + std::to_string(parent + 44) + ")"});
}

}  // namespace
