// The legacy generation's validator over a small, complete legacy file built from a
// byte table, and copies of it in each of which one field is changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/integrity/integrity_fixture.h"
#include "engine/state/generation_table.h"
#include "legacy/validate.h"

namespace {

using cdf::test::BuildImage;
using cdf::test::CapturedStdout;
using cdf::test::FindingLines;
using cdf::test::Lines;
using cdf::test::OpenedCdf;
using cdf::test::Patch;
using cdf::test::ScratchDir;

// The good legacy file (2.7.2), laid out by hand from the legacy record tables (4-byte
// sizes and offsets, 64-byte names) and packed with Python's struct.pack_into: prefix
// 0xCDF26002 0x0000FFFF; a 304-byte CDR; a 60-byte GDR; ADR "GA" (global, an INT4
// gEntry) and ADR "VA" (variable scope, a CHAR rEntry and a REAL8 zEntry); rVDR "rv"
// with its VXR and VVR; zVDR "zv" (one dimension of 3, GZIP 6) whose VXR head is an
// upper VXR naming a two-slot VXR that names a CVVR; the CPR; an SPR; UIRs of 16 and
// 17 bytes.
constexpr std::int64_t kCdr = 8, kGdr = 312, kAdr0 = 372, kAdr1 = 488, kG0 = 604, kR0 = 656,
                       kRVdr = 763, kZVdr = 895, kVxrR = 1043, kVvrR = 1075, kVxrZ = 1087,
                       kCpr = 1157, kUir1 = 1205, kUir2 = 1221, kVxrUp = 1238, kEof = 1270;

std::vector<unsigned char> GoodFile() {
  return BuildImage(kEof, {
      {0, "cdf260020000ffff00000130000000010000013800000002000000070000000600000003"},
      {47, "02ffffffffffffffff546573742066696c65"},
      {315, "3c00000002000002fb0000037f00000174000004f60000000100000002"},
      {355, "01000004b5"},
      {368, "ffffffff0000007400000004000001e80000025c000000010000000000000001"},
      {416, "ffffffffffffffff4741"},
      {491, "74000000040000000000000290000000020000000100000001"},
      {526, "02c30000000100000000ffffffff5641"},
      {607, "3400000005"},
      {623, "040000000000000001"},
      {644, "ffffffffffffffff0000002a0000003300000005000000000000000100000033000000000000000300000001"},
      {696, "ffffffffffffffff61626300000038000000090000000000000001000000160000000000000001"},
      {747, "ffffffffffffffff3ff8"},
      {766, "8400000003000000000000000400000000000004130000041300000003"},
      {803, "ffffffffffffffff0000000100000000ffffffff000000007276"},
      {891, "ffffff9d0000009400000008000000000000001600000001000004d60000043f00000007"},
      {935, "ffffffffffffffff000000010000000000000485000000027a76"},
      {1026, "0100000003ffffffffc65f8def8808b0240000002000000006000000000000000100000001"},
      {1073, "04330000000c00000007000000070000002c0000000600000000000000020000000100000000ffffffff00000001ffffffff0000046bffffffff0000001a0000000d000000000000000a"},
      {1160, "180000000b00000005000000000000000100000006000000180000000c"},
      {1200, "010000000000000010ffffffff000004c50000000000000011ffffffff00000000000004b500000000200000000600000000000000010000000100000000000000010000043f"},
  });
}

struct Outcome {
  CDFstatus status;
  std::string out;
};

// Validates an image through the legacy generation's description, as open does.
Outcome Validate(const std::vector<unsigned char> &bytes, int debug = 1, bool oldFile = false,
                 std::int64_t eof = kEof) {
  ScratchDir dir;
  OpenedCdf opened(dir.Write("v.cdf", bytes), false);
  EXPECT_TRUE(opened.ok());
  opened.cdf()->fixEofPending = oldFile ? 1 : 0;
  Outcome run{CDF_OK, ""};
  run.out = CapturedStdout([&] {
    run.status = cdf::LegacyGeneration().validateCDF(opened.cdf(), opened.file(), kCdr, eof, debug);
  });
  return run;
}

// Field positions inside legacy records (every field 4 bytes).
namespace at {
constexpr std::int64_t kSize = 0, kType = 4, kCdrRelease = 16, kGdrNumAttrs = 28, kGdrEof = 20;
constexpr std::int64_t kAdrNum = 20, kAedrNext = 8, kAedrDataType = 16,
                       kAedrNum = 20, kAdrMaxGr = 28;
constexpr std::int64_t kVdrNext = 8, kVdrVxrHead = 20, kVxrNext = 8, kVxrEntries = 12, kVxrUsed = 16,
                       kVxrFirst = 20;
constexpr std::int64_t VxrLast(int n) { return 20 + 4 * n; }
constexpr std::int64_t VxrOffset(int n) { return 20 + 8 * n; }
constexpr std::int64_t kUirNext = 8;
}  // namespace at

TEST(ValidationLegacy, GoodFilePassesWithOneProgressLinePerRecordChecked) {
  const Outcome run = Validate(GoodFile());
  EXPECT_EQ(run.status, CDF_OK);
  EXPECT_EQ(run.out,
            "  Checking CDR...@8\n"
            "  Checking GDR...@312\n"
            "  Checking VVR...@1075\n"
            "  Checking CVVR...@1131\n"
            "  Checking SPR...@1181\n"
            "  Checking UIR...@1205\n"
            "  Checking UIR...@1221\n"
            "  Checking ADR...@372\n"
            "  Checking AEDR...@604\n"
            "  Checking ADR...@488\n"
            "  Checking AEDR...@656\n"
            "  Checking AEDR...@707\n"
            "  Checking VDR...@763\n"
            "  Checking VXR...@1043\n"
            "  Checking VDR...@895\n"
            "  Checking VXR...@1238\n"
            "  Checking VXR...@1087\n"
            "  Checking CPR...@1157\n");
}

struct Case {
  const char *what;
  std::vector<Patch> patches;
  CDFstatus status;
  std::vector<std::string> lines;  // the finding lines, in order
};

TEST(ValidationLegacy, EachPatchedFieldGivesItsStatusAndFindingLines) {
  using namespace at;
  const std::vector<Case> cases = {
      {"CDR of 320 bytes in a 2.7 file", {{kCdr + kSize, 4, 320}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(CDR): record size is invalid  (@8) (320)"}},
      {"GDR of type 5", {{kGdr + kType, 4, 5}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(GDR): record type is invalid  (@312) (5)"}},
      {"three attributes counted, two found", {{kGdr + kGdrNumAttrs, 4, 3}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF: number of attributes does not match: (3 vs 2)"}},
      {"attribute numbers 1 and 1", {{kAdr0 + kAdrNum, 4, 1}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF: an attribute unreachable in the attribute link: (0)"}},
      {"UIR of 16 bytes with a negative link", {{kUir1 + kUirNext, 4, -1}}, CDF_OK, {}},
      {"UIR of 17 bytes with a negative link", {{kUir2 + kUirNext, 4, -1}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(UIR): offset to next UIR is invalid for UIR (@1221) (-1)"}},
      {"UIR of 7 bytes", {{kUir2 + kSize, 4, 7}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(UIR): record size is invalid for UIR (@1221) (7)"}},
      {"VVR of 7 bytes", {{kVvrR + kSize, 4, 7}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(VVR): record size is invalid for Variable Value Record (@1075) (7)",
        "ERROR...CDF(VVR): record size is invalid  (@1075) (7)"}},
      {"INT8 entry in a legacy file", {{kG0 + kAedrDataType, 4, CDF_INT8}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(AEDR): data type is invalid  (@604) (8)"}},
      {"more entries than counted",
       {{kAdr0 + kAdrMaxGr, 4, 1}, {kG0 + kAedrNext, 4, kR0}, {kR0 + kAedrNum, 4, 1}},
       CORRUPTED_V2_CDF, {"ERROR...CDF: # of entries is more than max in an attr entry link: (1)"}},
      {"last entry not the maximum", {{kAdr0 + kAdrMaxGr, 4, 1}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF: last entry # is not the max entry # in an attr entry link: (0 vs 1)"}},
      {"rVariable chain goes on", {{kRVdr + kVdrNext, 4, kZVdr}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(VDR): a variable is repeated in variable link:  (@895) (0 vs 1)"}},
      // The limit is the larger of the variable's maximum record (0) and the last record
      // of the chain's last VXR (1, the zVariable's upper VXR): record 3 is past both.
      {"VXR last record above the variable's",
       {{kVxrR + kVxrNext, 4, kVxrUp}, {kVxrR + VxrLast(1), 4, 3}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(VXR): a var's last record does not match in a VIR:  (@1043) (3 vs 1)"}},
      // Records 0..1 and 2..3 of the rVariable in two VXRs, only record 0 written (the
      // second VXR is the zVariable's upper one, no longer used by it, naming the rVVR).
      {"records allocated past the maximum over two VXRs",
       {{kZVdr + kVdrVxrHead, 4, kVxrZ}, {kVxrR + kVxrNext, 4, kVxrUp}, {kVxrR + VxrLast(1), 4, 1},
        {kVxrUp + kVxrFirst, 4, 2}, {kVxrUp + VxrLast(1), 4, 3}, {kVxrUp + VxrOffset(1), 4, kVvrR}},
       CDF_OK, {}},
      {"first of two VXRs reaching past the second",
       {{kZVdr + kVdrVxrHead, 4, kVxrZ}, {kVxrR + kVxrNext, 4, kVxrUp}, {kVxrR + VxrLast(1), 4, 5},
        {kVxrUp + kVxrFirst, 4, 2}, {kVxrUp + VxrLast(1), 4, 3}, {kVxrUp + VxrOffset(1), 4, kVvrR}},
       CORRUPTED_V2_CDF,
       {"ERROR...CDF(VXR): a var's last record does not match in a VIR:  (@1043) (5 vs 3)"}},
      // A chain that cannot be followed to its end gives no limit beyond the maximum record.
      {"VXR past the maximum, its chain running into a CPR",
       {{kVxrR + kVxrNext, 4, kCpr}, {kVxrR + VxrLast(1), 4, 3}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(VXR): a var's last record does not match in a VIR:  (@1043) (3 vs 0)"}},
      {"VXR next negative", {{kVxrR + kVxrNext, 4, -1}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(VXR): a link offset to next rec is negative in a VXR:  (@1043) (-1)"}},
      {"VXR entry offset 0", {{kVxrR + VxrOffset(1), 4, 0}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(VXR): entry value for offset is invalid  (@1043) (0)"}},
      {"VXR with 11 entries", {{kVxrR + kVxrEntries, 4, 11}}, CORRUPTED_V2_CDF, {}},
      {"VXR used negative", {{kVxrR + kVxrUsed, 4, -1}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(VXR): number of used entries is invalid  (@1043) (-1 vs 1)"}},
      // No entry in use: the next VXR is followed without a last-record check; it then
      // belongs to two variables, which the zVariable's walk reports.
      {"VXR with no used entry and a next VXR", {{kVxrR + kVxrUsed, 4, 0}, {kVxrR + kVxrNext, 4, kVxrUp}},
       CORRUPTED_V2_CDF, {"ERROR...CDF(VXR): a VXR is reached twice in the index:  (@895) (1238)"}},
      {"VXR next naming itself", {{kVxrZ + kVxrNext, 4, kVxrZ}}, CORRUPTED_V2_CDF,
       {"ERROR...CDF(VXR): a VXR is reached twice in the index:  (@1087) (1087)"}},
      {"dangling entry link", {{kG0 + kAedrNext, 4, 99999}}, CDF_READ_ERROR, {}},
  };
  const std::vector<unsigned char> good = GoodFile();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = good;
    for (const Patch &p : c.patches) cdf::test::PutBE(&bytes, p.offset, p.width, p.value);
    const Outcome on = Validate(bytes, 1);
    EXPECT_EQ(on.status, c.status);
    EXPECT_EQ(FindingLines(on.out), c.lines) << on.out;
    const Outcome off = Validate(bytes, 0);
    EXPECT_EQ(off.status, c.status);
    EXPECT_EQ(off.out, "");
  }
}

TEST(ValidationLegacy, CdrOf320BytesPassesItsCheckBeforeRelease25) {
  // 2.4: the CDR's upper bound does not hold; the scan then goes on from 8 + 320 and
  // meets what lies there, which is no record.
  std::vector<unsigned char> bytes = cdf::test::Patched(
      GoodFile(), {{kCdr + at::kSize, 4, 320}, {kCdr + at::kCdrRelease, 4, 4}});
  const Outcome run = Validate(bytes);
  EXPECT_EQ(run.status, CORRUPTED_V2_CDF);
  ASSERT_EQ(FindingLines(run.out).size(), 1u);
  EXPECT_EQ(FindingLines(run.out)[0], "ERROR...CDF: an invalid internal record type (@328) (1270)");
}

TEST(ValidationLegacy, FilesBefore21AreScannedToTheirEndAndWalkedByCount) {
  // A GDR end of file that is not trusted, a dangling link after the last rVDR and
  // after the only gEntry: all accepted in a file before 2.1.
  std::vector<unsigned char> bytes = cdf::test::Patched(
      GoodFile(), {{kGdr + at::kGdrEof, 4, 500}, {kRVdr + at::kVdrNext, 4, kZVdr},
                   {kG0 + at::kAedrNext, 4, 99999}});
  const Outcome old = Validate(bytes, 1, true, 500);
  EXPECT_EQ(old.status, CDF_OK) << old.out;
  EXPECT_NE(old.out.find("  Checking UIR...@1221\n"), std::string::npos);
  // The same file of a later version is refused.
  EXPECT_NE(Validate(bytes, 1, false, kEof).status, CDF_OK);
}

}  // namespace
