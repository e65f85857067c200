// The converters between encodings: byte reversal, IEEE <-> VAX F, D and G with their
// clamping, subnormals and negative zeros, the chooser and ConvertBuffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/convert.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Parses two digits at a time, so "80400000" becomes the four bytes 80 40 00 00 in the order
// written. The bound i + 1 < size ignores a lone last digit and yields an empty vector for an
// empty string. std::stoi throws when a pair does not start with a hex digit, so a typing error of
// that kind in a table stops the test with an exception.
Bytes Hex(const std::string &hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The digits are upper case because several tests compare the result directly with upper-case
// literals; a lower-case alphabet here would fail them although the bytes agree.
std::string ToHex(const Bytes &b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : b) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

// The bytes of a bit pattern, most significant first (FP1) or last (FP2).
Bytes BigEndian(uint64_t bits, int width) {
  // Byte i takes the bits from 8 * (width - 1 - i) upward. With width 4, byte 0 is shifted by 24,
  // so 0x3F800000 gives 3F 80 00 00. The cast keeps the low eight bits of the shifted value, and
  // for width 4 the upper half of the 64-bit argument plays no part.
  Bytes b(width);
  for (int i = 0; i < width; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * (width - 1 - i)));
  return b;
}
// Built by reversing the BigEndian result, so the two orders cannot disagree about the value:
// 0x3F800000 gives 00 00 80 3F.
Bytes LittleEndian(uint64_t bits, int width) {
  Bytes b = BigEndian(bits, width);
  return Bytes(b.rbegin(), b.rend());
}

// A VAX value that is a negative zero (sign set, exponent 0) in memory order.
bool VaxNegZero(const Bytes &v, bool g) {
  // A VAX floating value keeps its sign and exponent in its first 16-bit word, and that word is
  // stored low byte first. The bytes 00 80 therefore give word0 = 0x8000, the sign bit alone.
  const unsigned word0 = v[0] | (v[1] << 8);
  // The exponent has 11 bits in G (bits 4 to 14) but 8 bits in F and D (bits 7 to 14), so the
  // caller must name the right layout. Bytes 10 80 give word0 = 0x8010: under the G mask the
  // exponent is 1 and the value is an ordinary number, under the F and D mask the exponent is 0
  // and it counts as a negative zero.
  const unsigned expMask = g ? 0x7FF0 : 0x7F80;
  // The fraction bits are left out of the test on purpose: a set sign with exponent 0 counts as
  // negative zero whatever follows, as in 0080123456789ABC.
  return (word0 & 0x8000) && (word0 & expMask) == 0;
}

// The IEEE side is held as a number and not as bytes, so that one row serves both the big-endian
// and the little-endian converter; FromIeee lays the bytes out for the order under test.
struct IeeeToVaxRow32 {
  uint32_t ieee;    // IEEE single bit pattern
  const char *vax;  // VAX F bytes in memory order
  bool negZero;     // the plain converter reports NEGATIVE_FP_ZERO
};
// Has no status flag, because ToIeee expects CDF_OK for every row, including those whose VAX input
// is a negative zero.
struct VaxToIeeeRow32 {
  const char *vax;
  uint32_t ieee;
};
// Shared by the D and G tables. Both destinations are eight bytes long, so nothing in a row tells
// them apart; the toG argument given with the table does.
struct IeeeToVaxRow64 {
  uint64_t ieee;
  const char *vax;
  bool negZero;
};
// The VAX string may be a D or a G value. Many inputs occur in both tables with different results:
// 8040000000000000 is 1.0 (0x3FF0000000000000) read as D but 0x4060000000000000 read as G.
struct VaxToIeeeRow64 {
  const char *vax;
  uint64_t ieee;
};
// Both sides are VAX bytes in memory order, so no byte order has to be chosen. The flag describes
// the plain converter; VaxToVax drops it for the variant that clears negative zeros.
struct VaxToVaxRow {
  const char *from;
  const char *to;
  bool negZero;
};

// Expected values from an independent decoder written in Python with exact rationals
// (fractions.Fraction): each input was decoded to its exact value from the layout
// formulas (IEEE: (1 + F/2^p) 2^(E - bias), subnormals F 2^(1 - bias - p); VAX F:
// (0.5 + f/2^24) 2^(e - 128), D: (0.5 + f/2^56) 2^(e - 128), G: (0.5 + f/2^53)
// 2^(e - 1024)), then encoded into the destination by value: magnitudes above the
// destination's largest (and infinities and NaNs) become the largest with the sign,
// nonzero magnitudes below its smallest become the smallest, others are truncated to
// the destination's fraction; a zero keeps its sign (a VAX negative zero is the
// reserved operand word 0x8000), and a VAX exponent 0 decodes as a zero with its sign.
// Inputs: the edge values listed first in each table, then random bit patterns and
// random magnitudes from Python's random module with a fixed seed. Computed once.
// IEEE single -> VAX F.
const IeeeToVaxRow32 kSingleToF[] = {
    {0x00000000, "00000000", false},
    {0x80000000, "00800000", true},
    {0x3F800000, "80400000", false},
    {0xBF800000, "80C00000", false},
    {0x7F7FFFFF, "FF7FFFFF", false},
    {0x7F000000, "FF7FFFFF", false},
    {0x7E800000, "807F0000", false},
    {0x7F800000, "FF7FFFFF", false},
    {0xFF800000, "FFFFFFFF", false},
    {0x7FC00000, "FF7FFFFF", false},
    {0x00000001, "80000000", false},
    {0x80000001, "80800000", false},
    {0x001FFFFF, "80000000", false},
    {0x00200000, "80000000", false},
    {0x003FFFFF, "FF00FCFF", false},
    {0x00400000, "00010000", false},
    {0x007FFFFF, "7F01FEFF", false},
    {0x00800000, "80010000", false},
    {0x80400001, "00810200", false},
    {0x7EFFFFFF, "FF7FFFFF", false},
    {0x40490FDB, "4941DB0F", false},
    {0x121E4F14, "1E13144F", false},
    {0x3379C148, "793448C1", false},
    {0x86BC96E3, "BC87E396", false},
    {0xF970C393, "70FA93C3", false},
    {0x9410ADFF, "1095FFAD", false},
    {0x82D4BE9D, "D4839DBE", false},
    {0x5D75D6AB, "755EABD6", false},
    {0x8BA02449, "A08C4924", false},
    {0x2FB799B2, "B730B299", false},
    {0xFE3E988B, "3EFF8B98", false},
    {0x316311BB, "6332BB11", false},
    {0x000000EC, "80000000", false},
    {0xA36DC4DF, "6DA4DFC4", false},
    {0x38C6A0D6, "C639D6A0", false},
    {0x9EBFCBDF, "BF9FDFCB", false},
    {0x449CEBAA, "9C45AAEB", false},
    {0x14CB1CFD, "CB15FD1C", false},
    {0xE5B3EF63, "B3E663EF", false},
    {0xD872B402, "72D902B4", false},
    {0xA25FF5E6, "5FA3E6F5", false},
    {0xC825232C, "25C92C23", false},
    {0xE36864F0, "68E4F064", false},
    {0xA31719E2, "17A4E219", false},
    {0xD92721AA, "27DAAA21", false},
    {0x04753964, "75056439", false},
    {0xA787F86E, "87A86EF8", false},
    {0x895F793C, "5F8A3C79", false},
    {0xABD647FB, "D6ACFB47", false},
    {0x82395EB3, "3983B35E", false},
    {0xB0AFCDAB, "AFB1ABCD", false},
    {0x06BF3DF3, "BF07F33D", false},
    {0xD7054C21, "05D8214C", false},
    {0x1C4B0255, "4B1D5502", false},
    {0x0000049C, "80000000", false},
    {0x7F780E86, "FF7FFFFF", false},
    {0x27733B10, "7328103B", false},
    {0xF95F7C2C, "5FFA2C7C", false},
    {0x1416B307, "161507B3", false},
    {0xA9AEE1BB, "AEAABBE1", false},
    {0x6C4A14AC, "4A6DAC14", false},
};

// VAX F -> IEEE single.
const VaxToIeeeRow32 kFToSingle[] = {
    {"00000000", 0x00000000},
    {"00800000", 0x80000000},
    {"00801234", 0x80000000},
    {"80400000", 0x3F800000},
    {"80C00000", 0xBF800000},
    {"FF7FFFFF", 0x7EFFFFFF},
    {"FFFFFFFF", 0xFEFFFFFF},
    {"80000000", 0x00200000},
    {"0000FFFF", 0x00000000},
    {"00010000", 0x00400000},
    {"7F00FFFF", 0x00000000},
    {"00010100", 0x00400000},
    {"8001FFFF", 0x0080FFFF},
    {"0001FFFF", 0x00407FFF},
    {"8101FFFF", 0x0081FFFF},
    {"0002ABCD", 0x0100CDAB},
    {"4941DA0F", 0x40490FDA},
    {"517EF160", 0x7D5160F1},
    {"3EC02019", 0xBF3E1920},
    {"313D6D10", 0x3C31106D},
    {"486DD191", 0x6C4891D1},
    {"0DBE3D10", 0xBD0D103D},
    {"1C6AB85A", 0x691C5AB8},
    {"91B34B36", 0xB291364B},
    {"62F0800E", 0xEF620E80},
    {"79DC4A20", 0xDB79204A},
    {"9CEA0592", 0xE99C9205},
    {"2A9B6CE9", 0x9A2AE96C},
    {"B571D5A3", 0x70B5A3D5},
    {"64043930", 0x03643039},
    {"728968AB", 0x8872AB68},
    {"F14A7845", 0x49F14578},
    {"57246A35", 0x2357356A},
    {"14818BD4", 0x804A6A45},
    {"6AFA7A32", 0xF96A327A},
    {"4F573460", 0x564F6034},
    {"52078E6F", 0x06526F8E},
    {"7E4543A6", 0x447EA643},
    {"B9B606CD", 0xB5B9CD06},
    {"2BBF9480", 0xBE2B8094},
    {"A0CF7B5D", 0xCEA05D7B},
    {"EC9B53B9", 0x9AECB953},
    {"E6B60100", 0xB5E60001},
    {"25B8723D", 0xB7253D72},
    {"C2FBF385", 0xFAC285F3},
    {"49534035", 0x52493540},
    {"8E9EB162", 0x9D8E62B1},
    {"19643D82", 0x6319823D},
    {"6715CA83", 0x146783CA},
    {"2B086473", 0x072B7364},
    {"50A17FEE", 0xA050EE7F},
    {"57B48CC5", 0xB357C58C},
    {"1071ED5D", 0x70105DED},
    {"212D6BD0", 0x2C21D06B},
    {"27B6D9DB", 0xB527DBD9},
    {"C3717ACB", 0x70C3CB7A},
    {"DB2EA347", 0x2DDB47A3},
};

// IEEE double -> VAX D.
const IeeeToVaxRow64 kDoubleToD[] = {
    {0x0000000000000000ULL, "0000000000000000", false},
    {0x8000000000000000ULL, "0080000000000000", true},
    {0x3FF0000000000000ULL, "8040000000000000", false},
    {0xBFF0000000000000ULL, "80C0000000000000", false},
    {0x7FEFFFFFFFFFFFFFULL, "FF7FFFFFFFFFFFFF", false},
    {0x7FE0000000000000ULL, "FF7FFFFFFFFFFFFF", false},
    {0x7FD0000000000000ULL, "FF7FFFFFFFFFFFFF", false},
    {0x7FF0000000000000ULL, "FF7FFFFFFFFFFFFF", false},
    {0xFFF8000000000000ULL, "FFFFFFFFFFFFFFFF", false},
    {0x0000000000000001ULL, "8000000000000000", false},
    {0x8000000000000001ULL, "8080000000000000", false},
    {0x0003FFFFFFFFFFFFULL, "8000000000000000", false},
    {0x0004000000000000ULL, "8000000000000000", false},
    {0x0007FFFFFFFFFFFFULL, "8000000000000000", false},
    {0x0008000000000000ULL, "8000000000000000", false},
    {0x000FFFFFFFFFFFFFULL, "8000000000000000", false},
    {0x0010000000000000ULL, "8000000000000000", false},
    {0x37E0000000000000ULL, "8000000000000000", false},
    {0x37EFFFFFFFFFFFFFULL, "8000000000000000", false},
    {0x37F0000000000000ULL, "8000000000000000", false},
    {0x47CFFFFFFFFFFFFFULL, "7F7FFFFFFFFFF8FF", false},
    {0x47D0000000000000ULL, "807F000000000000", false},
    {0xC7E0000000000000ULL, "FFFFFFFFFFFFFFFF", false},
    {0x400921FB54442D18ULL, "4941DA0F21A2C068", false},
    {0x37F0000000000001ULL, "8000000000000800", false},
    {0x88B20EF443B0D660ULL, "8080000000000000", false},
    {0xD00F4372EEF854D9ULL, "FFFFFFFFFFFFFFFF", false},
    {0xD55FE367151E6D11ULL, "FFFFFFFFFFFFFFFF", false},
    {0x0D9019C7C6F2FC2CULL, "8000000000000000", false},
    {0xB224E061106B33A9ULL, "8080000000000000", false},
    {0x63098168774D86F3ULL, "FF7FFFFFFFFFFFFF", false},
    {0x658CC7B356455330ULL, "FF7FFFFFFFFFFFFF", false},
    {0x13F700C58EC33AB8ULL, "8000000000000000", false},
    {0x1F7807199FCDD350ULL, "8000000000000000", false},
    {0x152A4962CC065248ULL, "8000000000000000", false},
    {0xAD2F3436CEAC7164ULL, "8080000000000000", false},
    {0xA68A647D43087848ULL, "8080000000000000", false},
    {0xD54EA44D9A2F12A2ULL, "FFFFFFFFFFFFFFFF", false},
    {0x09FB49FD95625D54ULL, "8000000000000000", false},
    {0x6A41BA8B77CAA408ULL, "FF7FFFFFFFFFFFFF", false},
    {0x731DDCD0E4E26340ULL, "FF7FFFFFFFFFFFFF", false},
    {0x8BD4DC46320F0D28ULL, "8080000000000000", false},
    {0x69DC8837987DC2E0ULL, "FF7FFFFFFFFFFFFF", false},
    {0xD3952A91C9CFA86EULL, "FFFFFFFFFFFFFFFF", false},
    {0xE6091EFF7EA07A54ULL, "FFFFFFFFFFFFFFFF", false},
    {0xD49441A265A661B0ULL, "FFFFFFFFFFFFFFFF", false},
    {0x20773BD60F57ED48ULL, "8000000000000000", false},
    {0xC03F180A57A05AA4ULL, "F8C252C002BD20D5", false},
    {0xA93742FD73248EF0ULL, "8080000000000000", false},
    {0x17FAC0EB126D3598ULL, "8000000000000000", false},
    {0xAD0B749812B9EF80ULL, "8080000000000000", false},
    {0xF4D80E06FD65FE20ULL, "FFFFFFFFFFFFFFFF", false},
    {0x7CE8B6163B6A201BULL, "FF7FFFFFFFFFFFFF", false},
    {0xE2237CAC744CC03CULL, "FFFFFFFFFFFFFFFF", false},
    {0x7F28888DA598D876ULL, "FF7FFFFFFFFFFFFF", false},
    {0xDDD4E916F327B950ULL, "FFFFFFFFFFFFFFFF", false},
    {0xCD6814C490486C00ULL, "FFFFFFFFFFFFFFFF", false},
    {0x8A6D39AABE8B6D5AULL, "8080000000000000", false},
    {0xD21EFF8679323020ULL, "FFFFFFFFFFFFFFFF", false},
    {0xE27EF724EA06EE94ULL, "FFFFFFFFFFFFFFFF", false},
    {0xD25BCA769EF9DBCCULL, "FFFFFFFFFFFFFFFF", false},
    {0x219585D1D4815DB8ULL, "8000000000000000", false},
    {0x836F4D8F007F5200ULL, "8080000000000000", false},
    {0x2B1AB5D3AFEF4810ULL, "8000000000000000", false},
    {0x4348A029DDEC8C03ULL, "455B4E0164EF1860", false},
};

// IEEE double -> VAX G.
const IeeeToVaxRow64 kDoubleToG[] = {
    {0x0000000000000000ULL, "0000000000000000", false},
    {0x8000000000000000ULL, "0080000000000000", true},
    {0x3FF0000000000000ULL, "1040000000000000", false},
    {0xBFF0000000000000ULL, "10C0000000000000", false},
    {0x7FEFFFFFFFFFFFFFULL, "FF7FFFFFFFFFFFFF", false},
    {0x7FE0000000000000ULL, "FF7FFFFFFFFFFFFF", false},
    {0x7FD0000000000000ULL, "F07F000000000000", false},
    {0x7FF0000000000000ULL, "FF7FFFFFFFFFFFFF", false},
    {0xFFF8000000000000ULL, "FFFFFFFFFFFFFFFF", false},
    {0x0000000000000001ULL, "1000000000000000", false},
    {0x8000000000000001ULL, "1080000000000000", false},
    {0x0003FFFFFFFFFFFFULL, "1000000000000000", false},
    {0x0004000000000000ULL, "1000000000000000", false},
    {0x0007FFFFFFFFFFFFULL, "1F00FFFFFFFFFCFF", false},
    {0x0008000000000000ULL, "2000000000000000", false},
    {0x000FFFFFFFFFFFFFULL, "2F00FFFFFFFFFEFF", false},
    {0x0010000000000000ULL, "3000000000000000", false},
    {0x37E0000000000000ULL, "0038000000000000", false},
    {0x37EFFFFFFFFFFFFFULL, "0F38FFFFFFFFFFFF", false},
    {0x37F0000000000000ULL, "1038000000000000", false},
    {0x47CFFFFFFFFFFFFFULL, "EF47FFFFFFFFFFFF", false},
    {0x47D0000000000000ULL, "F047000000000000", false},
    {0xC7E0000000000000ULL, "00C8000000000000", false},
    {0x400921FB54442D18ULL, "2940FB214454182D", false},
    {0x37F0000000000001ULL, "1038000000000100", false},
    {0x88B20EF443B0D660ULL, "D288F40EB04360D6", false},
    {0xD00F4372EEF854D9ULL, "2FD07243F8EED954", false},
    {0xD55FE367151E6D11ULL, "7FD567E31E15116D", false},
    {0x0D9019C7C6F2FC2CULL, "B00DC719F2C62CFC", false},
    {0xB224E061106B33A9ULL, "44B261E06B10A933", false},
    {0x63098168774D86F3ULL, "296368814D77F386", false},
    {0x658CC7B356455330ULL, "AC65B3C745563053", false},
    {0x13F700C58EC33AB8ULL, "1714C500C38EB83A", false},
    {0x1F7807199FCDD350ULL, "981F1907CD9F50D3", false},
    {0x152A4962CC065248ULL, "4A15624906CC4852", false},
    {0xAD2F3436CEAC7164ULL, "4FAD3634ACCE6471", false},
    {0xA68A647D43087848ULL, "AAA67D6408434878", false},
    {0xD54EA44D9A2F12A2ULL, "6ED54DA42F9AA212", false},
    {0x09FB49FD95625D54ULL, "1B0AFD496295545D", false},
    {0x6A41BA8B77CAA408ULL, "616A8BBACA7708A4", false},
    {0x731DDCD0E4E26340ULL, "3D73D0DCE2E44063", false},
    {0x8BD4DC46320F0D28ULL, "F48B46DC0F32280D", false},
    {0x69DC8837987DC2E0ULL, "FC6937887D98E0C2", false},
    {0xD3952A91C9CFA86EULL, "B5D3912ACFC96EA8", false},
    {0xE6091EFF7EA07A54ULL, "29E6FF1EA07E547A", false},
    {0xD49441A265A661B0ULL, "B4D4A241A665B061", false},
    {0x20773BD60F57ED48ULL, "9720D63B570F48ED", false},
    {0xC03F180A57A05AA4ULL, "5FC00A18A057A45A", false},
    {0xA93742FD73248EF0ULL, "57A9FD422473F08E", false},
    {0x17FAC0EB126D3598ULL, "1A18EBC06D129835", false},
    {0xAD0B749812B9EF80ULL, "2BAD9874B91280EF", false},
    {0xF4D80E06FD65FE20ULL, "F8F4060E65FD20FE", false},
    {0x7CE8B6163B6A201BULL, "087D16B66A3B1B20", false},
    {0xE2237CAC744CC03CULL, "43E2AC7C4C743CC0", false},
    {0x7F28888DA598D876ULL, "487F8D8898A576D8", false},
    {0xDDD4E916F327B950ULL, "F4DD16E927F350B9", false},
    {0xCD6814C490486C00ULL, "88CDC4144890006C", false},
    {0x8A6D39AABE8B6D5AULL, "8D8AAA398BBE5A6D", false},
    {0xD21EFF8679323020ULL, "3ED286FF32792030", false},
    {0xE27EF724EA06EE94ULL, "9EE224F706EA94EE", false},
    {0xD25BCA769EF9DBCCULL, "7BD276CAF99ECCDB", false},
    {0x219585D1D4815DB8ULL, "B521D18581D4B85D", false},
    {0x836F4D8F007F5200ULL, "8F838F4D7F000052", false},
    {0x2B1AB5D3AFEF4810ULL, "3A2BD3B5EFAF1048", false},
    {0x4348A029DDEC8C03ULL, "684329A0ECDD038C", false},
};

// VAX D -> IEEE double.
const VaxToIeeeRow64 kDToDouble[] = {
    {"0000000000000000", 0x0000000000000000ULL},
    {"0080000000000000", 0x8000000000000000ULL},
    {"0080123456789ABC", 0x8000000000000000ULL},
    {"8040000000000000", 0x3FF0000000000000ULL},
    {"8041000000000000", 0x4010000000000000ULL},
    {"FF7FFFFFFFFFFFFF", 0x47DFFFFFFFFFFFFFULL},
    {"FFFFFFFFFFFFFFFF", 0xC7DFFFFFFFFFFFFFULL},
    {"0000FFFFFFFFFFFF", 0x0000000000000000ULL},
    {"1000000000000000", 0x0000000000000000ULL},
    {"2000000000000000", 0x0000000000000000ULL},
    {"3000000000000000", 0x0000000000000000ULL},
    {"0100000000000000", 0x0000000000000000ULL},
    {"1F00FFFFFFFFFFFF", 0x0000000000000000ULL},
    {"1080FFFFFFFFFFFF", 0x8000000000000000ULL},
    {"7F38FFFFFFFFFFFF", 0x3EEFFFFFFFFFFFFFULL},
    {"8038000000000000", 0x3EF0000000000000ULL},
    {"9038000000000000", 0x3EF2000000000000ULL},
    {"0040000000000000", 0x3FE0000000000000ULL},
    {"0010000000000000", 0x39E0000000000000ULL},
    {"0000000000000001", 0x0000000000000000ULL},
    {"C940FDAA22A8C234", 0x3FF9355FB5044698ULL},
    {"3EE7079095C6A516", 0xC4C7D200F8D2A2D4ULL},
    {"DE58AA53D36DF361", 0x42FBCA754DBA6C3EULL},
    {"B72F514D8B867CA0", 0x3DD6E9AA30D1740FULL},
    {"87B636DEC9CC5555", 0xBEB0FBC6D9992AAAULL},
    {"251E14563B15EE16", 0x3BA4AAC282A762DDULL},
    {"37A19368D3CB55DA", 0xBC06ED12797A7B4AULL},
    {"2247B43F32AF79BF", 0x40C447F695E657EFULL},
    {"1A2E27493FC2C802", 0x3DA34924F847E059ULL},
    {"96B093AC6CBE0DBB", 0xBDF2D59277CD9761ULL},
    {"7448479FC898606A", 0x40EE93E8F3190D4CULL},
    {"B89AFAC8CE168C8A", 0xBB37191F42D9D151ULL},
    {"450791446BCB607F", 0x38C8A892396D6FECULL},
    {"53F6E7F20D933165", 0xC6AA7E5CF261ACA6ULL},
    {"BD094F5CD82E562C", 0x3917AB89E5DB058AULL},
    {"B5C055300E9F113D", 0xBFF6A60AB3E1C7A2ULL},
    {"098460F43FB32FA3", 0xB8613E8C1667F465ULL},
    {"CF6EC01E1E228050", 0x45B9E3D80443CA10ULL},
    {"4EFF002ABC79B9D0", 0xC7C9C5400F379A17ULL},
    {"99F35B5A0F0D95D0", 0xC6532B4B61A1FA12ULL},
    {"4815643D7DEC65E4", 0x3A8907AC9D8FBC8CULL},
    {"2E9E60CD14B85A01", 0xBBA5D9AC1702802BULL},
    {"EA19CE96D44490F9", 0x3B1D52D9C89A9F32ULL},
    {"072371B0C20C4176", 0x3C40F60E21984EC8ULL},
    {"80485A8418991CB2", 0x40F0108B53231643ULL},
    {"FAE82F912E188EF8", 0xC4FF5225E305DF11ULL},
    {"3033890DF825D79C", 0x3E4601B124BF139AULL},
    {"0EC73F3EE8C59A33", 0xC0C1C7C7F8BD0673ULL},
    {"92D6E97D02FA72B5", 0xC2B24FBD3F4056AEULL},
    {"4FE7C2B04795768B", 0xC4C9F61852A8F16EULL},
    {"7248AD90E619ECB1", 0x40EE5215A33CD63DULL},
    {"D68C5582E1EF59CD", 0xB97AD04ABDFC39ABULL},
    {"B607686FDE893091", 0x38D6CDED113BD226ULL},
    {"D35DA2AF346E8849", 0x439A75F44DC68931ULL},
    {"7BEB9F84D9CD434B", 0xC54F7093F9BB2968ULL},
    {"1A043D06527277DC", 0x386340C7AE4A5B8EULL},
    {"BBFDFB559A849FE0", 0xC7976ABF70935C13ULL},
    {"49BE3438674D50AD", 0xBFA9270689ACF5AAULL},
    {"A8F95DB88236E952", 0xC715170BA6D04A5DULL},
    {"976D9ACDC91A29AC", 0x4592F9B343593585ULL},
    {"EE42551F56025395", 0x403DC3EAA04AD2AAULL},
};

// VAX G -> IEEE double.
const VaxToIeeeRow64 kGToDouble[] = {
    {"0000000000000000", 0x0000000000000000ULL},
    {"0080000000000000", 0x8000000000000000ULL},
    {"0080123456789ABC", 0x8000000000000000ULL},
    {"8040000000000000", 0x4060000000000000ULL},
    {"8041000000000000", 0x4160000000000000ULL},
    {"FF7FFFFFFFFFFFFF", 0x7FDFFFFFFFFFFFFFULL},
    {"FFFFFFFFFFFFFFFF", 0xFFDFFFFFFFFFFFFFULL},
    {"0000FFFFFFFFFFFF", 0x0000000000000000ULL},
    {"1000000000000000", 0x0004000000000000ULL},
    {"2000000000000000", 0x0008000000000000ULL},
    {"3000000000000000", 0x0010000000000000ULL},
    {"0100000000000000", 0x0000000000000000ULL},
    {"1F00FFFFFFFFFFFF", 0x0007FFFFFFFFFFFFULL},
    {"1080FFFFFFFFFFFF", 0x80043FFFFFFFFFFFULL},
    {"7F38FFFFFFFFFFFF", 0x385FFFFFFFFFFFFFULL},
    {"8038000000000000", 0x3860000000000000ULL},
    {"9038000000000000", 0x3870000000000000ULL},
    {"0040000000000000", 0x3FE0000000000000ULL},
    {"0010000000000000", 0x0FE0000000000000ULL},
    {"0000000000000001", 0x0000000000000000ULL},
    {"C940FDAA22A8C234", 0x40A9AAFDA82234C2ULL},
    {"3EE7079095C6A516", 0xE71E9007C69516A5ULL},
    {"DE58AA53D36DF361", 0x58BE53AA6DD361F3ULL},
    {"B72F514D8B867CA0", 0x2F974D51868BA07CULL},
    {"87B636DEC9CC5555", 0xB667DE36CCC95555ULL},
    {"251E14563B15EE16", 0x1E055614153B16EEULL},
    {"37A19368D3CB55DA", 0xA1176893CBD3DA55ULL},
    {"2247B43F32AF79BF", 0x47023FB4AF32BF79ULL},
    {"1A2E27493FC2C802", 0x2DFA4927C23F02C8ULL},
    {"96B093AC6CBE0DBB", 0xB076AC93BE6CBB0DULL},
    {"7448479FC898606A", 0x48549F4798C86A60ULL},
    {"B89AFAC8CE168C8A", 0x9A98C8FA16CE8A8CULL},
    {"450791446BCB607F", 0x07254491CB6B7F60ULL},
    {"53F6E7F20D933165", 0xF633F2E7930D6531ULL},
    {"BD094F5CD82E562C", 0x099D5C4F2ED82C56ULL},
    {"B5C055300E9F113D", 0xC09530559F0E3D11ULL},
    {"098460F43FB32FA3", 0x83E9F460B33FA32FULL},
    {"CF6EC01E1E228050", 0x6EAF1EC0221E5080ULL},
    {"4EFF002ABC79B9D0", 0xFF2E2A0079BCD0B9ULL},
    {"99F35B5A0F0D95D0", 0xF3795A5B0D0FD095ULL},
    {"4815643D7DEC65E4", 0x15283D64EC7DE465ULL},
    {"2E9E60CD14B85A01", 0x9E0ECD60B814015AULL},
    {"EA19CE96D44490F9", 0x19CA96CE44D4F990ULL},
    {"072371B0C20C4176", 0x22E7B0710CC27641ULL},
    {"80485A8418991CB2", 0x4860845A9918B21CULL},
    {"FAE82F912E188EF8", 0xE8DA912F182EF88EULL},
    {"3033890DF825D79C", 0x33100D8925F89CD7ULL},
    {"0EC73F3EE8C59A33", 0xC6EE3E3FC5E8339AULL},
    {"92D6E97D02FA72B5", 0xD6727DE9FA02B572ULL},
    {"4FE7C2B04795768B", 0xE72FB0C295478B76ULL},
    {"7248AD90E619ECB1", 0x485290AD19E6B1ECULL},
    {"D68C5582E1EF59CD", 0x8CB68255EFE1CD59ULL},
    {"B607686FDE893091", 0x07966F6889DE9130ULL},
    {"D35DA2AF346E8849", 0x5DB3AFA26E344988ULL},
    {"7BEB9F84D9CD434B", 0xEB5B849FCDD94B43ULL},
    {"1A043D06527277DC", 0x03FA063D7252DC77ULL},
    {"BBFDFB559A849FE0", 0xFD9B55FB849AE09FULL},
    {"49BE3438674D50AD", 0xBE2938344D67AD50ULL},
    {"A8F95DB88236E952", 0xF988B85D368252E9ULL},
    {"976D9ACDC91A29AC", 0x6D77CD9A1AC9AC29ULL},
    {"EE42551F56025395", 0x42CE1F5502569553ULL},
};

// VAX D -> VAX G.
const VaxToVaxRow kDToG[] = {
    {"0000000000000000", "0000000000000000", false},
    {"0080000000000000", "0080000000000000", true},
    {"0080123456789ABC", "0080000000000000", true},
    {"8040000000000000", "1040000000000000", false},
    {"8041000000000000", "3040000000000000", false},
    {"FF7FFFFFFFFFFFFF", "FF47FFFFFFFFFFFF", false},
    {"FFFFFFFFFFFFFFFF", "FFC7FFFFFFFFFFFF", false},
    {"0000FFFFFFFFFFFF", "0000000000000000", false},
    {"1000000000000000", "0000000000000000", false},
    {"2000000000000000", "0000000000000000", false},
    {"3000000000000000", "0000000000000000", false},
    {"0100000000000000", "0000000000000000", false},
    {"1F00FFFFFFFFFFFF", "0000000000000000", false},
    {"1080FFFFFFFFFFFF", "0080000000000000", true},
    {"7F38FFFFFFFFFFFF", "0F3FFFFFFFFFFFFF", false},
    {"8038000000000000", "103F000000000000", false},
    {"9038000000000000", "123F000000000000", false},
    {"0040000000000000", "0040000000000000", false},
    {"0010000000000000", "003A000000000000", false},
    {"0000000000000001", "0000000000000000", false},
    {"C940FDAA22A8C234", "19405F3504B59846", false},
    {"3EE7079095C6A516", "E7C400D2D2F8D4A2", false},
    {"DE58AA53D36DF361", "1B4375CABA4D3E6C", false},
    {"B72F514D8B867CA0", "F63DAAE9D1300F74", false},
    {"87B636DEC9CC5555", "D0BEC6FB99D9AA2A", false},
    {"251E14563B15EE16", "C43BC2AAA782DD62", false},
    {"37A19368D3CB55DA", "26BC12ED7A794A7B", false},
    {"2247B43F32AF79BF", "E440F647E695EF57", false},
    {"1A2E27493FC2C802", "C33D244947F859E0", false},
    {"96B093AC6CBE0DBB", "12BE92D5CD776197", false},
    {"7448479FC898606A", "0E41E89319F34C0D", false},
    {"B89AFAC8CE168C8A", "57BB1F19D94251D1", false},
    {"450791446BCB607F", "E83892A86D39EC6F", false},
    {"53F6E7F20D933165", "CAC65C7E61F2A6AC", false},
    {"BD094F5CD82E562C", "373989ABDBE58A05", false},
    {"B5C055300E9F113D", "16C00AA6E1B3A2C7", false},
    {"098460F43FB32FA3", "81B88C3E671665F4", false},
    {"CF6EC01E1E228050", "D945D8E3430410CA", false},
    {"4EFF002ABC79B9D0", "E9C740C5370F179A", false},
    {"99F35B5A0F0D95D0", "73C64B2BA16112FA", false},
    {"4815643D7DEC65E4", "A93AAC078F9D8CBC", false},
    {"2E9E60CD14B85A01", "C5BBACD902172B80", false},
    {"EA19CE96D44490F9", "3D3BD9529AC8329F", false},
    {"072371B0C20C4176", "603C0EF69821C84E", false},
    {"80485A8418991CB2", "10418B1023534316", false},
    {"FAE82F912E188EF8", "1FC5255205E311DF", false},
    {"3033890DF825D79C", "663EB101BF249A13", false},
    {"0EC73F3EE8C59A33", "E1C0C7C7BDF87306", false},
    {"92D6E97D02FA72B5", "D2C2BD4F403FAE56", false},
    {"4FE7C2B04795768B", "E9C418F6A8526EF1", false},
    {"7248AD90E619ECB1", "0E4115523CA33DD6", false},
    {"D68C5582E1EF59CD", "9AB94AD0FCBDAB39", false},
    {"B607686FDE893091", "F638EDCD3B1126D2", false},
    {"D35DA2AF346E8849", "BA43F475C64D3189", false},
    {"7BEB9F84D9CD434B", "6FC59370BBF96829", false},
    {"1A043D06527277DC", "8338C7404AAE8E5B", false},
    {"BBFDFB559A849FE0", "B7C7BF6A9370135C", false},
    {"49BE3438674D50AD", "C9BF0627AC89AAF5", false},
    {"A8F95DB88236E952", "35C70B17D0A65D4A", false},
    {"976D9ACDC91A29AC", "B245B3F959438535", false},
    {"EE42551F56025395", "5D40EAC34AA0AAD2", false},
};

// VAX G -> VAX D.
const VaxToVaxRow kGToD[] = {
    {"0000000000000000", "0000000000000000", false},
    {"0080000000000000", "0080000000000000", true},
    {"0080123456789ABC", "0080000000000000", true},
    {"8040000000000000", "0044000000000000", false},
    {"8041000000000000", "004C000000000000", false},
    {"FF7FFFFFFFFFFFFF", "FF7FFFFFFFFFFFFF", false},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", false},
    {"0000FFFFFFFFFFFF", "0000000000000000", false},
    {"1000000000000000", "8000000000000000", false},
    {"2000000000000000", "8000000000000000", false},
    {"3000000000000000", "8000000000000000", false},
    {"0100000000000000", "0000000000000000", false},
    {"1F00FFFFFFFFFFFF", "8000000000000000", false},
    {"1080FFFFFFFFFFFF", "8080000000000000", false},
    {"7F38FFFFFFFFFFFF", "FF03FFFFFFFFF8FF", false},
    {"8038000000000000", "0004000000000000", false},
    {"9038000000000000", "8004000000000000", false},
    {"0040000000000000", "0040000000000000", false},
    {"0010000000000000", "8000000000000000", false},
    {"0000000000000001", "0000000000000000", false},
    {"C940FDAA22A8C234", "4D46ED57114110A6", false},
    {"3EE7079095C6A516", "FFFFFFFFFFFFFFFF", false},
    {"DE58AA53D36DF361", "FF7FFFFFFFFFFFFF", false},
    {"B72F514D8B867CA0", "8000000000000000", false},
    {"87B636DEC9CC5555", "8080000000000000", false},
    {"251E14563B15EE16", "8000000000000000", false},
    {"37A19368D3CB55DA", "8080000000000000", false},
    {"2247B43F32AF79BF", "1179A5FD9579C8FB", false},
    {"1A2E27493FC2C802", "8000000000000000", false},
    {"96B093AC6CBE0DBB", "8080000000000000", false},
    {"7448479FC898606A", "FF7FFFFFFFFFFFFF", false},
    {"B89AFAC8CE168C8A", "8080000000000000", false},
    {"450791446BCB607F", "8000000000000000", false},
    {"53F6E7F20D933165", "FFFFFFFFFFFFFFFF", false},
    {"BD094F5CD82E562C", "8000000000000000", false},
    {"B5C055300E9F113D", "A9C5AC8271F888E8", false},
    {"098460F43FB32FA3", "8080000000000000", false},
    {"CF6EC01E1E228050", "FF7FFFFFFFFFFFFF", false},
    {"4EFF002ABC79B9D0", "FFFFFFFFFFFFFFFF", false},
    {"99F35B5A0F0D95D0", "FFFFFFFFFFFFFFFF", false},
    {"4815643D7DEC65E4", "8000000000000000", false},
    {"2E9E60CD14B85A01", "8080000000000000", false},
    {"EA19CE96D44490F9", "8000000000000000", false},
    {"072371B0C20C4176", "8000000000000000", false},
    {"80485A8418991CB2", "FF7FFFFFFFFFFFFF", false},
    {"FAE82F912E188EF8", "FFFFFFFFFFFFFFFF", false},
    {"3033890DF825D79C", "8000000000000000", false},
    {"0EC73F3EE8C59A33", "71F8FEF1412FD09C", false},
    {"92D6E97D02FA72B5", "FFFFFFFFFFFFFFFF", false},
    {"4FE7C2B04795768B", "FFFFFFFFFFFFFFFF", false},
    {"7248AD90E619ECB1", "FF7FFFFFFFFFFFFF", false},
    {"D68C5582E1EF59CD", "8080000000000000", false},
    {"B607686FDE893091", "8000000000000000", false},
    {"D35DA2AF346E8849", "FF7FFFFFFFFFFFFF", false},
    {"7BEB9F84D9CD434B", "FFFFFFFFFFFFFFFF", false},
    {"1A043D06527277DC", "8000000000000000", false},
    {"BBFDFB559A849FE0", "FFFFFFFFFFFFFFFF", false},
    {"49BE3438674D50AD", "49B2A2C13D6B806A", false},
    {"A8F95DB88236E952", "FFFFFFFFFFFFFFFF", false},
    {"976D9ACDC91A29AC", "FF7FFFFFFFFFFFFF", false},
    {"EE42551F56025395", "7057A8FAB41298AA", false},
};
// One conversion checked value by value and as one buffer of all the values of a table.
struct Case {
  // Source and expected bytes of one value, already in the byte order of the converter under test.
  // Both hold exactly `width` bytes, since Check joins them end to end and finds the count by
  // dividing by the width.
  Bytes in, out;
  // The status expected from a conversion of this value alone: NEGATIVE_FP_ZERO when true, CDF_OK
  // when false.
  bool negZero;
};

// Runs conv over each case alone (expecting its status) and over all cases in one
// buffer, the buffer repeated so that whole groups of the converter are covered too.
void Check(Converter conv, const std::vector<Case> &cases, int width, const char *what) {
  // Collects whether one of the cases must report a negative zero, since the status of the joined
  // buffer covers all the values in it.
  bool anyNeg = false;
  Bytes all, expected;
  for (const Case &c : cases) {
    // Converters work in place, so each call gets a copy and c.in stays intact for the failure
    // message and for the joined buffer.
    Bytes buf = c.in;
    EXPECT_EQ(conv(buf.data(), 1), c.negZero ? NEGATIVE_FP_ZERO : CDF_OK) << what << " " << ToHex(c.in);
    EXPECT_EQ(ToHex(buf), ToHex(c.out)) << what << " from " << ToHex(c.in);
    anyNeg |= c.negZero;
    all.insert(all.end(), c.in.begin(), c.in.end());
    expected.insert(expected.end(), c.out.begin(), c.out.end());
  }
  // The tables are short, so one pass over them would not fill a group. As an example, 60 rows of
  // 4 bytes make 240 bytes, and 80 repeats make 19,200 bytes, more than four groups of 4 KiB. The
  // repeats also put the same value at different places within a group.
  constexpr int kRepeats = 80;  // well over one 4 KiB group
  Bytes big, bigExpected;
  for (int r = 0; r < kRepeats; ++r) {
    big.insert(big.end(), all.begin(), all.end());
    bigExpected.insert(bigExpected.end(), expected.begin(), expected.end());
  }
  // Converters take a count of values, not of bytes; passing big.size() here would run far past
  // the end of the buffer.
  const int32_t n = static_cast<int32_t>(big.size() / width);
  // One status is returned for the whole call, so a single negative zero among thousands of values
  // is enough for NEGATIVE_FP_ZERO, and the values after it must still be converted, which the
  // next check shows.
  EXPECT_EQ(conv(big.data(), n), anyNeg ? NEGATIVE_FP_ZERO : CDF_OK) << what;
  // Compared as a plain truth value so that a mismatch does not print two buffers of many
  // kilobytes. The value-by-value checks above already name the failing input when a single
  // conversion is wrong.
  EXPECT_TRUE(big == bigExpected) << what << ": buffer conversion differs from value by value";
}

// Cases of a table of IEEE inputs, for a source byte order; with negToPos the VAX
// negative zeros of the result are expected as zero bytes and nothing is reported.
template <class Row>
std::vector<Case> FromIeee(const Row *rows, size_t count, int width, bool big, bool negToPos,
                           bool toG = false) {
  // Turns table rows into cases for one converter. The same rows serve four converters: the byte
  // order changes the input bytes, and negToPos changes the expected output and status.
  std::vector<Case> cases;
  for (size_t i = 0; i < count; ++i) {
    Bytes out = Hex(rows[i].vax);
    // The tables hold the result of the plain converter, so the result of the clearing variant is
    // derived here. With toG false, 00800000 becomes 00000000, while 80800000 (the smallest
    // negative F value, exponent 1) stays. A wrong toG would apply the wrong exponent mask.
    if (negToPos && VaxNegZero(out, toG)) out.assign(width, 0);
    // A converter that clears negative zeros has nothing left to report, so its expected status is
    // CDF_OK even in rows flagged negZero.
    cases.push_back({big ? BigEndian(rows[i].ieee, width) : LittleEndian(rows[i].ieee, width), out,
                     rows[i].negZero && !negToPos});
  }
  return cases;
}

// The opposite direction to FromIeee: the VAX bytes are the input as they stand and the IEEE
// pattern is laid out in the wanted order as the expected output.
template <class Row>
std::vector<Case> ToIeee(const Row *rows, size_t count, int width, bool big, bool negToPos) {
  std::vector<Case> cases;
  // The pattern of an IEEE negative zero, the top bit alone: 1 << 31 for width 4 and 1 << 63 for
  // width 8. The constant must be 64 bits wide for the second shift to be defined.
  const uint64_t sign = 1ull << (8 * width - 1);
  for (size_t i = 0; i < count; ++i) {
    uint64_t bits = rows[i].ieee;
    // Only the exact negative zero is cleared. A negative subnormal such as 0x80043FFFFFFFFFFF
    // also has exponent 0 in IEEE but is a real value and must survive.
    if (negToPos && bits == sign) bits = 0;
    // The flag is false for every row: an IEEE negative zero is an ordinary value, so this
    // direction is expected to return CDF_OK even when the plain converter produces one.
    cases.push_back({Hex(rows[i].vax), big ? BigEndian(bits, width) : LittleEndian(bits, width), false});
  }
  return cases;
}

// The flag toG names the destination layout, because the negative zero is looked for in the
// output. In the G to D table, 1080FFFFFFFFFFFF becomes 8080000000000000, whose D exponent is 1,
// so it is kept even with negToPos set.
std::vector<Case> VaxToVax(const VaxToVaxRow *rows, size_t count, bool toG, bool negToPos) {
  std::vector<Case> cases;
  for (size_t i = 0; i < count; ++i) {
    Bytes out = Hex(rows[i].to);
    // Eight bytes are written without asking for a width, since both D and G values are that long.
    if (negToPos && VaxNegZero(out, toG)) out.assign(8, 0);
    cases.push_back({Hex(rows[i].from), out, rows[i].negZero && !negToPos});
  }
  return cases;
}

// One member of the family: the converter, its name, whether its IEEE side is
// big-endian (FP1), and whether it clears negative zeros.
struct Member {
  // The function under test. It overwrites its buffer and takes the number of values as its second
  // argument.
  Converter conv;
  // Text for failure messages; each table is run through several converters, so the row alone
  // would not tell which of them failed.
  const char *name;
  // These flags must match the converter named in the same entry: they select the input and the
  // expected bytes, so a wrong flag makes a correct converter fail.
  bool big, negToPos;
};
// The # operator turns the function's name into the message text, so name and pointer cannot drift
// apart when an entry is copied and edited.
#define MEMBER(conv, big, negToPos) Member{conv, #conv, big, negToPos}

// Takes the table by reference to an array, which lets the compiler supply the row count N; a row
// added to a table is tested without changing a count elsewhere.
template <class Row, size_t N>
void CheckFromIeee(const Row (&rows)[N], int width, bool toG, std::initializer_list<Member> members) {
  for (const Member &m : members)
    Check(m.conv, FromIeee(rows, N, width, m.big, m.negToPos, toG), width, m.name);
}

// Needs no toG argument: the expected output is IEEE, whose negative zero has the same form
// whichever VAX layout was read.
template <class Row, size_t N>
void CheckToIeee(const Row (&rows)[N], int width, std::initializer_list<Member> members) {
  for (const Member &m : members) Check(m.conv, ToIeee(rows, N, width, m.big, m.negToPos), width, m.name);
}

// The width is fixed at 8 because D and G differ only for doubles; VAX F has a single layout,
// shared by the FP34 converters. The `big` flag of the members is not used on this path.
template <size_t N>
void CheckVaxToVax(const VaxToVaxRow (&rows)[N], bool toG, std::initializer_list<Member> members) {
  for (const Member &m : members) Check(m.conv, VaxToVax(rows, N, toG, m.negToPos), 8, m.name);
}

// The VAX exponent is the IEEE one plus 2, because VAX fractions start at 0.5 with bias 128. For
// 1.0, E = 127 gives e = 129, the first word is 129 << 7 = 0x4080, and the bytes are 80 40 00 00.
// IEEE exponents 254 and 255 would need more than the 255 available and become the largest value.
TEST(ConvertVax, SingleToVaxF) {
  CheckFromIeee(kSingleToF, 4, false,
                {MEMBER(FP1toFP34single, true, false), MEMBER(FP2toFP34single, false, false),
                 MEMBER(FP1toFP34singleNEGtoPOS, true, true), MEMBER(FP2toFP34singleNEGtoPOS, false, true)});
}

// Small exponents lead to subnormals here. The bytes 00 01 00 00 have first word 0x0100, so e = 2
// and the value is 0.5 * 2^-126 = 2^-127, which IEEE single holds as 0x00400000. With e = 3, as in
// 8001FFFF, the result is the normal number 0x0080FFFF.
TEST(ConvertVax, VaxFToSingle) {
  CheckToIeee(kFToSingle, 4,
              {MEMBER(FP34toFP1single, true, false), MEMBER(FP34toFP2single, false, false),
               MEMBER(FP34toFP1singleNEGtoPOS, true, true), MEMBER(FP34toFP2singleNEGtoPOS, false, true)});
}

// D has the narrow 8-bit exponent of F, so many random doubles fall outside it and clamp; e = E -
// 894 must lie in 1 to 255. The fraction gains three zero bits: 0x47CFFFFFFFFFFFFF has E = 1148,
// hence e = 254, and its last word is 0xFFF8, stored as F8 FF.
TEST(ConvertVax, DoubleToVaxD) {
  CheckFromIeee(kDoubleToD, 8, false,
                {MEMBER(FP1toFP3double, true, false), MEMBER(FP2toFP3double, false, false),
                 MEMBER(FP1toFP3doubleNEGtoPOS, true, true), MEMBER(FP2toFP3doubleNEGtoPOS, false, true)});
}

// G has the 11 exponent bits of an IEEE double, and e = E + 2, so only the two top exponents of
// finite numbers and values below 2^-1024 are out of reach or nearly so. E = 0x7FD becomes 0x7FF
// and fits, while 0x7FE clamps. toG must be true here so that the negative zeros are recognized
// with the G mask.
TEST(ConvertVax, DoubleToVaxG) {
  CheckFromIeee(kDoubleToG, 8, true,
                {MEMBER(FP1toFP4double, true, false), MEMBER(FP2toFP4double, false, false),
                 MEMBER(FP1toFP4doubleNEGtoPOS, true, true), MEMBER(FP2toFP4doubleNEGtoPOS, false, true)});
}

// Every nonzero D value fits the range of a double, but its fraction is three bits longer and is
// cut, not rounded. In C940FDAA22A8C234 the last word is 0x34C2; shifted right by three it leaves
// 0x698, the final digits of the result.
TEST(ConvertVax, VaxDToDouble) {
  CheckToIeee(kDToDouble, 8,
              {MEMBER(FP3toFP1double, true, false), MEMBER(FP3toFP2double, false, false),
               MEMBER(FP3toFP1doubleNEGtoPOS, true, true), MEMBER(FP3toFP2doubleNEGtoPOS, false, true)});
}

// Here E = e - 2, so G exponents 1 and 2 turn into IEEE subnormals and lose low bits. The input
// 1080FFFFFFFFFFFF has e = 1, its fraction is shifted right by two places, and the result is
// 0x80043FFFFFFFFFFF.
TEST(ConvertVax, VaxGToDouble) {
  CheckToIeee(kGToDouble, 8,
              {MEMBER(FP4toFP1double, true, false), MEMBER(FP4toFP2double, false, false),
               MEMBER(FP4toFP1doubleNEGtoPOS, true, true), MEMBER(FP4toFP2doubleNEGtoPOS, false, true)});
}

// The exponents differ by 896, the distance between the biases 1024 and 128. Going from D to G
// always fits: 1.0 has e = 129, which becomes 1025 and gives the bytes 10 40. Going from G to D
// clamps values whose exponent less 896 is not in 1 to 255.
TEST(ConvertVax, VaxDAndG) {
  CheckVaxToVax(kDToG, true, {MEMBER(FP3toFP4double, false, false), MEMBER(FP3toFP4doubleNEGtoPOS, false, true)});
  CheckVaxToVax(kGToD, false, {MEMBER(FP4toFP3double, false, false), MEMBER(FP4toFP3doubleNEGtoPOS, false, true)});
}

// A buffer of ordinary values takes the fast path group by group; one tiny value in one
// group sends that group down the exact path. Both must agree with value-by-value.
TEST(ConvertVax, FastAndExactGroupsAgree) {
  constexpr int kValues = 3000;  // almost six 4 KiB groups of doubles
  // `one` is the single-value buffer that gets refilled for every comparison with the whole
  // conversion.
  Bytes buf(kValues * 8), one(8);
  for (int i = 0; i < kValues; ++i) {
    // Gives both signs and magnitudes from about 4e6 up to 3.75e10, well inside D and G. Every i
    // with i % 7 == 3 gives a positive zero, so zeros occur among the ordinary values as well.
    double d = (i % 7 - 3) * 1.25e10 / (i + 1);
    // Index 1500 lies at byte 12,000, inside the third group of 4 KiB, while index 2500 lies at
    // byte 20,000, inside the fifth. The groups around them hold only ordinary values and zeros,
    // so both paths are used within one call.
    if (i == 1500) d = 4.9e-324;  // subnormal
    if (i == 2500) d = -0.0;
    std::memcpy(&buf[i * 8], &d, 8);
  }
  // The FP2 converters read little-endian doubles, which is how the values above were copied from
  // memory; both VAX destinations are checked from the same source buffer.
  for (Converter conv : {FP2toFP4double, FP2toFP3double}) {
    Bytes whole = buf;
    // The status comes from the -0.0 at index 2500 alone. The subnormal becomes the smallest VAX
    // value, which is not reported.
    EXPECT_EQ(conv(whole.data(), kValues), NEGATIVE_FP_ZERO);
    for (int i = 0; i < kValues; ++i) {
      std::memcpy(one.data(), &buf[i * 8], 8);
      // The status is ignored here because it depends on the value: NEGATIVE_FP_ZERO for index
      // 2500 and CDF_OK for the others. Only the bytes are compared.
      conv(one.data(), 1);
      ASSERT_EQ(0, std::memcmp(one.data(), &whole[i * 8], 8)) << "value " << i;
    }
  }
}

// ---- named edge values of the layouts, written out by hand ----

TEST(ConvertVax, HandWrittenEdges) {
  // One conversion of a single value with its own expected status. Unlike the table rows, the
  // input is written in memory order, so little-endian doubles appear reversed: 1.0 is
  // 000000000000F03F.
  struct HandCase {
    Converter conv;
    const char *in, *out;
    CDFstatus status;
  };
  // The D limits follow from e = E - 894. E = 893 would give -1 and so becomes the smallest value,
  // E = 1149 gives 255 and fits, and E = 1150 gives 256 and clamps. From G the step is 896, so G
  // exponent 897 gives 1, the smallest D exponent, and 896 gives 0, which is too small. The
  // entries with one layout on both sides change nothing except negative zeros.
  const HandCase cases[] = {
      {FP1toFP34single, "3F800000", "80400000", CDF_OK},                      // 1.0
      {FP1toFP34single, "80000000", "00800000", NEGATIVE_FP_ZERO},            // -0.0
      {FP1toFP34singleNEGtoPOS, "80000000", "00000000", CDF_OK},
      {FP1toFP34single, "7F7FFFFF", "FF7FFFFF", CDF_OK},                      // 3.4e38, E = 254
      {FP1toFP34single, "FF7FFFFF", "FFFFFFFF", CDF_OK},
      {FP1toFP34single, "00000001", "80000000", CDF_OK},                      // smallest subnormal
      {FP34toFP1single, "00801234", "80000000", CDF_OK},                      // dirty negative zero
      {FP34toFP1singleNEGtoPOS, "00801234", "00000000", CDF_OK},
      {FP34singleNEGtoPOS, "00801234", "00000000", CDF_OK},
      {FP34singleNEGtoPOS, "80400000", "80400000", CDF_OK},
      {FP2toFP3double, "000000000000F03F", "8040000000000000", CDF_OK},       // 1.0: e 129
      {FP3toFP2double, "8040000000000000", "000000000000F03F", CDF_OK},
      {FP2toFP3double, "FFFFFFFFFFFFDF37", "8000000000000000", CDF_OK},       // E = 893 -> smallest
      {FP4toFP3double, "0038000000000000", "8000000000000000", CDF_OK},       // G e 896 -> smallest
      {FP4toFP2double, "2000000000000000", "0000000000000800", CDF_OK},       // G e 2 -> subnormal
      {FP4toFP2double, "1000000000000000", "0000000000000400", CDF_OK},       // G e 1 -> subnormal
      {FP3toFP4double, "0080FFFFFFFFFFFF", "0080000000000000", NEGATIVE_FP_ZERO},
      {FP4toFP3double, "0080000000000001", "0080000000000000", NEGATIVE_FP_ZERO},
      {FP3toFP4doubleNEGtoPOS, "0080FFFFFFFFFFFF", "0000000000000000", CDF_OK},
      {FP3doubleNEGtoPOS, "0080FFFFFFFFFFFF", "0000000000000000", CDF_OK},
      {FP4doubleNEGtoPOS, "0F80FFFFFFFFFFFF", "0000000000000000", CDF_OK},
      {FP4doubleNEGtoPOS, "1080000000000000", "1080000000000000", CDF_OK},    // exponent 1: kept
      {FP1doubleNEGtoPOS, "8000000000000000", "0000000000000000", CDF_OK},
      {FP1doubleNEGtoPOS, "8000000000000001", "8000000000000001", CDF_OK},
      {FP2doubleNEGtoPOS, "0000000000000080", "0000000000000000", CDF_OK},
      {FP1singleNEGtoPOS, "80000000", "00000000", CDF_OK},
      {FP2singleNEGtoPOS, "00000080", "00000000", CDF_OK},
      {FP2singleNEGtoPOS, "00000000", "00000000", CDF_OK},
      {FP1toFP2singleNEGtoPOS, "80000000", "00000000", CDF_OK},
      {FP1toFP2singleNEGtoPOS, "3F800000", "0000803F", CDF_OK},
      {FP2toFP1singleNEGtoPOS, "0000803F", "3F800000", CDF_OK},
      {FP1toFP2doubleNEGtoPOS, "3FF0000000000001", "010000000000F03F", CDF_OK},
      {FP2toFP1doubleNEGtoPOS, "0000000000000080", "0000000000000000", CDF_OK},
      // The top of VAX D's range, with bytes from the exact-rational reference below.
      {FP2toFP3double, "000000000000E047", "FF7FFFFFFFFFFFFF", CDF_OK},  // E = 1150: clamped
      {FP2toFP3double, "FFFFFFFFFFFFDF47", "FF7FFFFFFFFFF8FF", CDF_OK},  // E = 1149: fits
      {FP2toFP3double, "000000000000E0C7", "FFFFFFFFFFFFFFFF", CDF_OK},
      {FP4toFP3double, "F047FFFFFFFFFFFF", "877FFFFFFFFFF8FF", CDF_OK},  // G e = 1151: fits
      {FP4toFP3double, "0048000000000000", "FF7FFFFFFFFFFFFF", CDF_OK},  // G e = 1152: clamped
      {FP4toFP3double, "1038000000000000", "8000000000000000", CDF_OK},  // G e = 897
  };
  for (const HandCase &c : cases) {
    // The buffer takes its length from the input string, so 4-byte and 8-byte converters can share
    // this loop with a count of 1.
    Bytes buf = Hex(c.in);
    EXPECT_EQ(c.conv(buf.data(), 1), c.status) << c.in;
    EXPECT_EQ(ToHex(buf), c.out) << c.in;
  }
}

TEST(ConvertVax, RoundTripOfOneIsExact) {
  // Each pair must be an encoder and the decoder of the same layout. Mixing D and G would not give
  // the value back, since the same bytes mean different numbers in them.
  const std::pair<Converter, Converter> pairs[] = {{FP2toFP3double, FP3toFP2double},
                                                   {FP2toFP4double, FP4toFP2double}};
  for (auto [there, back] : pairs) {
    double d = 1.0;
    // Between the two calls d holds VAX bytes and not a usable number, so it must not be read as a
    // double until `back` has run.
    there(&d, 1);
    back(&d, 1);
    // Exact equality is right here: 1.0 lies within both ranges and has an empty fraction, so
    // nothing is clamped or cut.
    EXPECT_EQ(d, 1.0);
  }
}

// ---- byte reversal ----

TEST(ConvertReverse, WholeValuesReversed) {
  // Sixteen distinct bytes, so a byte that lands in a wrong place shows in the result. The counts
  // 8, 4, 2 and 1 below cover the same 16 bytes with growing value sizes.
  Bytes b = Hex("0102030405060708090A0B0C0D0E0F10");
  Bytes r = b;
  EXPECT_EQ(Reverse2(r.data(), 8), CDF_OK);
  EXPECT_EQ(ToHex(r), "02010403060508070A090C0B0E0D100F");
  r = b;
  EXPECT_EQ(Reverse4(r.data(), 4), CDF_OK);
  EXPECT_EQ(ToHex(r), "04030201080706050C0B0A09100F0E0D");
  r = b;
  EXPECT_EQ(Reverse8(r.data(), 2), CDF_OK);
  EXPECT_EQ(ToHex(r), "0807060504030201100F0E0D0C0B0A09");
  r = b;
  EXPECT_EQ(Reverse16(r.data(), 1), CDF_OK);  // each half reversed, the halves in place
  EXPECT_EQ(ToHex(r), "0807060504030201100F0E0D0C0B0A09");
}

TEST(ConvertReverse, LongBuffersAndTails) {
  // Covers a single value, short tails, and counts just below, at and just above 256, so that code
  // working in blocks is checked at a block's edge and with a remainder, as with 5003.
  for (int n : {1, 7, 255, 256, 257, 1000, 5003}) {
    std::vector<uint64_t> v(n), w(n);
    // The product wraps around for larger i, which is well defined for unsigned types. The exact
    // values do not matter, since w keeps an untouched copy to compare with.
    for (int i = 0; i < n; ++i) v[i] = w[i] = 0x0102030405060708ull * (i + 1);
    Reverse8(v.data(), n);
    // The compiler's own byte swap serves as the independent reference. ASSERT stops at the first
    // wrong value, so one fault does not fill the log with thousands of lines.
    for (int i = 0; i < n; ++i) ASSERT_EQ(v[i], __builtin_bswap64(w[i])) << n << " " << i;
    std::vector<uint32_t> a(n), c(n);
    for (int i = 0; i < n; ++i) a[i] = c[i] = 0x01020304u * (i + 1);
    Reverse4(a.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(a[i], __builtin_bswap32(c[i])) << n << " " << i;
    std::vector<uint16_t> h(n), k(n);
    // The cast keeps the low 16 bits of a product computed in unsigned int, so the pattern still
    // varies once it exceeds 0xFFFF.
    for (int i = 0; i < n; ++i) h[i] = k[i] = static_cast<uint16_t>(0x0102u * (i + 1));
    Reverse2(h.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(h[i], __builtin_bswap16(k[i])) << n << " " << i;
    // Values that start off any word boundary, with guard bytes either side.
    std::vector<unsigned char> raw(8 * static_cast<size_t>(n) + 2, 0xEE);
    // The values start at byte 1, so their addresses are not multiples of 8. They are written and
    // read with memcpy, because access through a uint64_t pointer would be undefined there.
    for (int i = 0; i < n; ++i) std::memcpy(raw.data() + 1 + 8 * i, &w[i], 8);
    Reverse8(raw.data() + 1, n);
    // The buffer has 8 * n + 2 bytes, so the first and the last lie just outside the values. A
    // block loop that rounds the count up or writes a whole vector at the end would change the
    // last one.
    EXPECT_EQ(raw.front(), 0xEE);
    EXPECT_EQ(raw.back(), 0xEE);
    for (int i = 0; i < n; ++i) {
      uint64_t got;
      std::memcpy(&got, raw.data() + 1 + 8 * i, 8);
      ASSERT_EQ(got, __builtin_bswap64(w[i])) << n << " " << i;
    }
  }
}

TEST(ConvertReverse, CountBelowOneDoesNothing) {
  Bytes b = Hex("01020304");
  // Takes in reversals as well as VAX converters in both directions, so that the rule for counts
  // below one is not tied to one kind of loop.
  for (Converter conv : {Reverse2, Reverse4, FP1toFP34single, FP34toFP2single}) {
    EXPECT_EQ(conv(b.data(), 0), CDF_OK);
    EXPECT_EQ(conv(b.data(), -5), CDF_OK);
    // With a count of 0 the pointer must not be followed, so a null buffer is accepted.
    EXPECT_EQ(conv(nullptr, 0), CDF_OK);
  }
  EXPECT_EQ(ToHex(b), "01020304");
}

// ---- the chooser ----

TEST(ConversionFunctionTest, DocumentedChoices) {
  // One question to the chooser and its answer: a data type, the source and destination encodings,
  // the negative zero mode (-1 clears them, 0 keeps them) and the expected function.
  struct Choice {
    long type, src, dst, negToPos;
    // A null pointer is a proper answer and means that the bytes need no change; callers have to
    // test for it before calling.
    Converter expected;
  };
  // The mode matters for floating types alone: REAL4 from 6 to 6 needs no converter in mode 0 but
  // does in mode -1, whereas INT2 from 2 to 7 needs none even with -1. Source and destination may
  // also differ in number yet share a layout, as REAL4 from 14 to 15 shows, although REAL8 for the
  // same kind of pair can need a D to G conversion.
  const Choice choices[] = {
      {CDF_REAL4, 6, 6, 0, nullptr},
      {CDF_REAL4, 6, 6, -1, FP2singleNEGtoPOS},
      {CDF_INT4, 18, 6, 0, Reverse4},
      {CDF_REAL4, 18, 6, 0, nullptr},  // encoding 18: big-endian integers, little-endian IEEE
      {CDF_REAL4, 6, HOST_DECODING, 0, nullptr},
      {CDF_REAL8, 1, HOST_DECODING, 0, Reverse8},
      {CDF_CHAR, 1, 3, -1, nullptr},
      {CDF_INT1, 1, 6, -1, nullptr},
      {CDF_UINT2, 2, 6, 0, Reverse2},
      {CDF_INT2, 2, 7, -1, nullptr},
      {CDF_INT8, 1, 6, 0, Reverse8},
      {CDF_TIME_TT2000, 13, 17, 0, nullptr},
      {CDF_FLOAT, 1, 3, 0, FP1toFP34single},
      {CDF_FLOAT, 1, 15, -1, FP1toFP34singleNEGtoPOS},
      {CDF_REAL4, 14, 15, 0, nullptr},  // VAX F in both FP3 and FP4
      {CDF_REAL4, 14, 21, -1, FP34singleNEGtoPOS},
      {CDF_REAL4, 3, 1, 0, FP34toFP1single},
      {CDF_REAL4, 15, 6, -1, FP34toFP2singleNEGtoPOS},
      {CDF_REAL4, 1, 6, -1, FP1toFP2singleNEGtoPOS},
      {CDF_REAL4, 6, 1, -1, FP2toFP1singleNEGtoPOS},
      {CDF_REAL4, 6, 3, 0, FP2toFP34single},
      {CDF_DOUBLE, 6, 3, 0, FP2toFP3double},
      {CDF_EPOCH, 6, 15, 0, FP2toFP4double},
      {CDF_REAL8, 3, 15, 0, FP3toFP4double},
      {CDF_REAL8, 21, 20, -1, FP4toFP3doubleNEGtoPOS},
      {CDF_REAL8, 20, 1, 0, FP3toFP1double},
      {CDF_REAL8, 15, 6, -1, FP4toFP2doubleNEGtoPOS},
      {CDF_REAL8, 14, 3, -1, FP3doubleNEGtoPOS},
      {CDF_REAL8, 15, 21, -1, FP4doubleNEGtoPOS},
      {CDF_REAL8, 1, 1, -1, FP1doubleNEGtoPOS},
      {CDF_EPOCH16, 1, 6, 0, Reverse16},
      {CDF_EPOCH16, 6, 6, 0, nullptr},
  };
  for (const Choice &c : choices) {
    Converter out = FP4toFP1double;  // anything; must be overwritten
    // CDF_OK is expected for the rows with a null answer too, so the status tells that the request
    // was valid and not that there is work to do.
    EXPECT_EQ(ConversionFunction(c.type, c.src, c.dst, c.negToPos, &out), CDF_OK) << c.type;
    EXPECT_EQ(out, c.expected) << c.type << " " << c.src << " -> " << c.dst << " mode " << c.negToPos;
  }
}

TEST(ConversionFunctionTest, RefusalsLeaveOutUntouched) {
  // Each row is a type, a source and a destination encoding. The first three rows have a type that
  // is refused while the encodings are accepted elsewhere; the others have a refused encoding on
  // one side, including 0, a negative number and 22, which is one above the highest encoding used
  // in the table of accepted choices.
  const long bad[][3] = {{3, 6, 1},  {0, 6, 6},  {53, 6, 6}, {21, 10, 6}, {21, 6, 10},
                         {21, 0, 6}, {21, 6, 22}, {1, 10, 6}, {4, -1, 6}};
  for (const auto &b : bad) {
    // Starts with a real converter so that a refusal that stored a null pointer or another
    // function would be noticed.
    Converter out = Reverse2;
    EXPECT_EQ(ConversionFunction(b[0], b[1], b[2], 0, &out), CDF_INTERNAL_ERROR) << b[0] << " " << b[1];
    EXPECT_EQ(out, Reverse2);
  }
}

// EPOCH16: the chosen converter takes a count of EPOCH16 values, each two doubles.
TEST(ConversionFunctionTest, Epoch16ConvertsBothDoubles) {
  // Begins as null so that the check below proves that the chooser stored a function.
  Converter conv = nullptr;
  ASSERT_EQ(ConversionFunction(CDF_EPOCH16, NETWORK_ENCODING, HOST_DECODING, -1, &conv), CDF_OK);
  // Fatal on failure, since the next step calls through this pointer.
  ASSERT_NE(conv, nullptr);
  // 2 values = 4 doubles, big-endian: 1.0, -0.0, 2.0, -0.0.
  Bytes b = Hex("3FF0000000000000" "8000000000000000" "4000000000000000" "8000000000000000");
  // The count is 2 although the buffer holds four doubles; a count of 4 would run past its 32
  // bytes. The status is CDF_OK because mode -1 clears the two negative zeros.
  EXPECT_EQ(conv(b.data(), 2), CDF_OK);
  EXPECT_EQ(ToHex(b), "000000000000F03F" "0000000000000000" "0000000000000040" "0000000000000000");
  // The same type with mode 0 and a VAX destination: the negative zero in the second half must now
  // be reported, and 1.0 comes out as 80 40, the D form.
  ASSERT_EQ(ConversionFunction(CDF_EPOCH16, IBMPC_ENCODING, VAX_ENCODING, 0, &conv), CDF_OK);
  Bytes v = Hex("000000000000F03F" "0000000000000080");
  EXPECT_EQ(conv(v.data(), 1), NEGATIVE_FP_ZERO);
  EXPECT_EQ(ToHex(v), "8040000000000000" "0080000000000000");
}

// Every cell of the EPOCH16 table does to each double what the 8-byte table does.
TEST(ConversionFunctionTest, Epoch16TableFollowsDoubleTable) {
  // One encoding for each layout of a double: big-endian IEEE, little-endian IEEE, VAX D and VAX
  // G. With both modes this makes 4 * 4 * 2 = 32 cells.
  const long encodings[] = {NETWORK_ENCODING, IBMPC_ENCODING, VAX_ENCODING, ALPHAVMSg_ENCODING};
  Bytes values;
  // Six doubles form three EPOCH16 values. 3.5e-300 and -2.25e200 lie outside the range of D, so
  // clamping is compared too. For the other sources the same bytes are simply read as bit patterns
  // in that layout.
  for (double d : {1.0, -0.0, 3.5e-300, -2.25e200, 0.0, 6.02e23}) {
    unsigned char b[8];
    std::memcpy(b, &d, 8);
    values.insert(values.end(), b, b + 8);
  }
  for (long src : encodings)
    for (long dst : encodings)
      for (long mode : {0L, -1L}) {
        Converter c16 = nullptr, c8 = nullptr;
        ASSERT_EQ(ConversionFunction(CDF_EPOCH16, src, dst, mode, &c16), CDF_OK);
        ASSERT_EQ(ConversionFunction(CDF_REAL8, src, dst, mode, &c8), CDF_OK);
        // Either both tables need a conversion or neither does. This must hold before the null
        // test below, which looks at c8 alone and would otherwise let a null c16 be called.
        ASSERT_EQ(c16 == nullptr, c8 == nullptr) << src << " -> " << dst;
        if (c8 == nullptr) continue;
        Bytes a = values, b = values;
        // Three EPOCH16 values and six doubles cover the same 48 bytes. The statuses must agree as
        // well, so a negative zero in either half of a value has to be reported.
        EXPECT_EQ(c16(a.data(), 3), c8(b.data(), 6)) << src << " -> " << dst << " mode " << mode;
        EXPECT_EQ(ToHex(a), ToHex(b)) << src << " -> " << dst << " mode " << mode;
      }
}

// ---- ConvertBuffer ----

TEST(ConvertBufferTest, CopiesAndConverts) {
  // Equal encodings and a character type need no converter, so the data must still be copied to
  // the separate destination; b starts as zeros to show that it was.
  Bytes a = Hex("41424344454647484950"), b(10, 0);
  EXPECT_EQ(ConvertBuffer(6, 6, 0, CDF_CHAR, 10, a.data(), b.data()), CDF_OK);
  EXPECT_EQ(b, a);
  Bytes c(8, 0);
  const Bytes one = Hex("3FF0000000000000");
  EXPECT_EQ(ConvertBuffer(NETWORK_ENCODING, HOST_DECODING, 0, CDF_REAL8, 1, one.data(), c.data()), CDF_OK);
  EXPECT_EQ(ToHex(c), "000000000000F03F");
  EXPECT_EQ(ToHex(one), "3FF0000000000000");  // the source is not touched
}

TEST(ConvertBufferTest, NegativeZeroWarningWithValuesConverted) {
  // Source and destination are the same buffer in this test, so converting in place is covered as
  // well.
  Bytes v = Hex("3F800000" "80000000");
  // NEGATIVE_FP_ZERO is a warning and not a refusal: the buffer holds both converted values
  // afterwards, with the negative zero in its VAX form 00 80.
  EXPECT_EQ(ConvertBuffer(1, 3, 0, CDF_REAL4, 2, v.data(), v.data()), NEGATIVE_FP_ZERO);
  EXPECT_EQ(ToHex(v), "80400000" "00800000");
  // The first call overwrote the buffer, so the IEEE input has to be set again before the clearing
  // mode is tried.
  v = Hex("3F800000" "80000000");
  EXPECT_EQ(ConvertBuffer(1, 3, -1, CDF_REAL4, 2, v.data(), v.data()), CDF_OK);
  EXPECT_EQ(ToHex(v), "80400000" "00000000");
}

TEST(ConvertBufferTest, OverlappingBuffers) {
  // Destination two values after the source, and two values before it.
  Bytes buf = Hex("0001" "0002" "0003" "0004" "0000" "0000");
  // The source covers bytes 0 to 7 and the destination bytes 4 to 11. Converting value by value
  // from the front would overwrite 0003 and 0004 before they were read.
  EXPECT_EQ(ConvertBuffer(1, 6, 0, CDF_INT2, 4, buf.data(), buf.data() + 4), CDF_OK);
  // The first two source values lie before the destination and keep their old byte order; the
  // remaining four are the converted ones.
  EXPECT_EQ(ToHex(buf), "00010002" "0100020003000400");
  buf = Hex("0000" "0000" "0001" "0002" "0003" "0004");
  // The opposite overlap: here working from the back would destroy source values that are still
  // needed. The last two source values lie beyond the destination and stay as they were.
  EXPECT_EQ(ConvertBuffer(1, 6, 0, CDF_INT2, 4, buf.data() + 4, buf.data()), CDF_OK);
  EXPECT_EQ(ToHex(buf), "0100020003000400" "00030004");
}

TEST(ConvertBufferTest, Refusals) {
  // The 0xEE filling makes a write to the destination visible after the refused calls.
  Bytes a = Hex("0102030405060708"), b(8, 0xEE);
  // A count of 0 is an error for ConvertBuffer, although the converters themselves return CDF_OK
  // for it, so a caller with an empty range must not call this function.
  EXPECT_EQ(ConvertBuffer(1, 6, 0, CDF_REAL8, 0, a.data(), a.data()), CDF_INTERNAL_ERROR);
  EXPECT_EQ(ConvertBuffer(1, 6, 0, CDF_REAL8, -1, a.data(), b.data()), CDF_INTERNAL_ERROR);
  // The next three calls each have one refused argument, first the type, then the source encoding,
  // then the destination encoding, while the buffers and the count are valid.
  EXPECT_EQ(ConvertBuffer(1, 6, 0, 3, 1, a.data(), b.data()), CDF_INTERNAL_ERROR);
  EXPECT_EQ(ConvertBuffer(10, 6, 0, CDF_REAL8, 1, a.data(), b.data()), CDF_INTERNAL_ERROR);
  EXPECT_EQ(ConvertBuffer(1, 22, 0, CDF_REAL8, 1, a.data(), b.data()), CDF_INTERNAL_ERROR);
  EXPECT_EQ(ConvertBuffer(1, 6, 0, CDF_REAL8, 1, nullptr, b.data()), CDF_INTERNAL_ERROR);
  EXPECT_EQ(ToHex(b), "EEEEEEEEEEEEEEEE");  // nothing written
  EXPECT_EQ(ToHex(a), "0102030405060708");
}

TEST(ConvertBufferTest, HostEncodingInBothPlaces) {
  Bytes v = Hex("0000803F");
  // The host constants name the machine's own layout on either side. From host to host nothing
  // changes, so the buffer still holds 1.0 for the next call.
  EXPECT_EQ(ConvertBuffer(HOST_ENCODING, HOST_DECODING, 0, CDF_REAL4, 1, v.data(), v.data()), CDF_OK);
  EXPECT_EQ(ToHex(v), "0000803F");
  EXPECT_EQ(ConvertBuffer(HOST_ENCODING, NETWORK_DECODING, 0, CDF_REAL4, 1, v.data(), v.data()), CDF_OK);
  // The reversed bytes also show that these tests expect a little-endian host.
  EXPECT_EQ(ToHex(v), "3F800000");
}

}  // namespace
