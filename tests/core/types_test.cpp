// The data-type and encoding tables, the validators and the default pads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/types.h"

namespace {

// Each test holds the library's answers against literal tables, so a changed code, size or byte
// pattern shows up as a failing row. The data-type rows drive the size and validity checks, while
// the storage-class and encoding tests carry tables of their own. The validators are tried at and
// just past their limits. The pad tests fill buffers that carry a marker byte after the expected
// end, then compare the memory as hex text. Those patterns and the host encoding checks assume a
// little-endian IBMPC host.
struct TypeRow {
  long code;
  int size;
  bool legacy;
};

// Every data type with its element size and whether legacy files allow it.
const TypeRow kTypes[] = {
    {CDF_INT1, 1, true},     {CDF_INT2, 2, true},   {CDF_INT4, 4, true},    {CDF_INT8, 8, false},
    {CDF_UINT1, 1, true},    {CDF_UINT2, 2, true},  {CDF_UINT4, 4, true},   {CDF_REAL4, 4, true},
    {CDF_REAL8, 8, true},    {CDF_EPOCH, 8, true},  {CDF_EPOCH16, 16, false},
    {CDF_TIME_TT2000, 8, false}, {CDF_BYTE, 1, true}, {CDF_FLOAT, 4, true}, {CDF_DOUBLE, 8, true},
    {CDF_CHAR, 1, true},     {CDF_UCHAR, 1, true},
};

TEST(DataTypes, SizesAndValidity) {
  for (const TypeRow &t : kTypes) {
    EXPECT_EQ(CDFelemSize(t.code), t.size) << t.code;
    EXPECT_TRUE(ValidDataType(t.code)) << t.code;
    // This is not the negation of ValidDataType: it flags a type that legacy files do not allow.
    // CDF_INT8 therefore answers true to both, and a code that is no type answers false to both.
    EXPECT_EQ(InValidDataType(t.code), !t.legacy) << t.code;
  }
  // The values fall in the gaps between real codes. The last one has 1, the code of CDF_INT1, in
  // its low 32 bits, so a size lookup that narrowed the code first would answer 1 instead of 0.
  for (long code : {0L, 3L, 5L, 9L, 10L, 13L, 20L, 23L, 30L, 34L, 40L, 42L, 50L, 53L, -1L, 0x100000001L}) {
    EXPECT_EQ(CDFelemSize(code), 0) << code;
    // Skips the two validators for 0x100000001, which does not survive the cast to 32 bits.
    if (code == static_cast<int32_t>(code)) {
      EXPECT_FALSE(ValidDataType(code)) << code;
      EXPECT_FALSE(InValidDataType(code)) << code;
    }
  }
}

TEST(DataTypes, StorageClasses) {
  // Each inner list is one storage class. Equal size is not enough to share one: 4 and 21 are both
  // four bytes wide but stand apart, as do 8 and 22.
  const std::vector<std::vector<long>> classes = {
      {1, 11, 41, 51, 52}, {2, 12}, {4, 14}, {8, 33}, {21, 44}, {22, 31, 45}, {32}};
  // Walks the ordered pairs of codes, each code with itself included, so the relation is checked
  // in both directions.
  for (size_t i = 0; i < classes.size(); ++i)
    for (size_t j = 0; j < classes.size(); ++j)
      for (long a : classes[i])
        for (long b : classes[j]) EXPECT_EQ(EquivDataTypes(a, b), i == j) << a << " " << b;
  // Equal codes are not equivalent unless they name a data type, and 3 does not.
  EXPECT_FALSE(EquivDataTypes(3, 3));
  EXPECT_FALSE(EquivDataTypes(1, 3));
}

TEST(Encodings, OrdersAndLayouts) {
  struct EncRow {
    int code;
    IntegerOrderCode order;
    FpTypeCode fp;
  };
  const IntegerOrderCode L = INTEGER_ORDER_LITTLE, B = INTEGER_ORDER_BIG;
  const EncRow rows[] = {{1, B, FP1},  {2, B, FP1},  {3, L, FP3},  {4, L, FP2},  {5, B, FP1},
                         {6, L, FP2},  {7, B, FP1},  {9, B, FP1},  {11, B, FP1}, {12, B, FP1},
                         {13, L, FP2}, {14, L, FP3}, {15, L, FP4}, {16, L, FP2}, {17, L, FP2},
                         {18, B, FP2}, {19, L, FP2}, {20, L, FP3}, {21, L, FP4}};
  for (const EncRow &r : rows) {
    EXPECT_EQ(IntegerOrder(r.code), r.order) << r.code;
    EXPECT_EQ(FpType(r.code), r.fp) << r.code;
    // Starting from a value that is no encoding shows that ValidEncoding wrote the result.
    EncodingCode out = -1;
    EXPECT_TRUE(ValidEncoding(r.code, &out));
    EXPECT_EQ(out, r.code);
    EXPECT_TRUE(ValidDecoding(r.code));
  }
  // Code 8 is HOST_ENCODING: it has no byte order or layout of its own and must be resolved
  // through ValidEncoding first, as the next test does.
  for (int code : {8, 10, 0, -1, 22, 100}) {
    EXPECT_EQ(IntegerOrder(code), INTEGER_ORDER_NONE) << code;
    EXPECT_EQ(FpType(code), FP_NONE) << code;
  }
  EXPECT_EQ(HostEncoding(), IBMPC_ENCODING);
  EXPECT_EQ(HostDecoding(), IBMPC_DECODING);
}

TEST(Encodings, HostCodeAndRefusals) {
  EncodingCode out = 0;
  EXPECT_TRUE(ValidEncoding(HOST_ENCODING, &out));
  EXPECT_EQ(out, 6);
  for (int code : {10, 22, 0, -3}) {
    // Reset for each code, so a refusal that still wrote to the output would be noticed.
    out = 99;
    EXPECT_FALSE(ValidEncoding(code, &out)) << code;
    EXPECT_EQ(out, 99) << code;
    EXPECT_FALSE(ValidDecoding(code)) << code;
  }
  EXPECT_TRUE(ValidDecoding(HOST_DECODING));
}

TEST(Validators, Scopes) {
  for (int s = -1; s <= 6; ++s) EXPECT_EQ(ValidAttrScope(s), s >= 1 && s <= 4) << s;
}

TEST(Validators, Names) {
  struct NameCase {
    const char *name;
    bool valid;
  };
  // Accepted names hold bytes from the blank (0x20) to the tilde (0x7E). The neighbours 0x1F and
  // 0x7F are refused, and so are bytes from 0x80 up, which rules out UTF-8 names here.
  const NameCase cases[] = {{"Bz", true},         {" ", true},        {"~ !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}", true},
                            {"", false},          {"a\tb", false},    {"caf\xC3\xA9", false},
                            {"x\x7F", false},     {"\x1F", false},    {"\x80", false}};
  for (const NameCase &c : cases) {
    EXPECT_EQ(ValidVarName(c.name), c.valid) << c.name;
    EXPECT_EQ(ValidAttrName(c.name), c.valid) << c.name;
    EXPECT_EQ(ValidCDFname(c.name), c.valid) << c.name;
  }
  EXPECT_FALSE(ValidVarName(nullptr));
}

TEST(Validators, Compression) {
  struct CompCase {
    long type, parm;
    CDFstatus status;
  };
  // Type 0 ignores its parameter, types 1 to 3 accept 0 here and refuse the other values tried,
  // and type 5 takes 1 to 9. An unknown type is reported as such whatever its parameter.
  const CompCase cases[] = {
      {0, 7, CDF_OK},   {1, 0, CDF_OK},  {1, 1, BAD_COMPRESSION_PARM}, {2, 0, CDF_OK},
      {2, -1, BAD_COMPRESSION_PARM}, {3, 0, CDF_OK}, {3, 9, BAD_COMPRESSION_PARM},
      {5, 1, CDF_OK},   {5, 9, CDF_OK},  {5, 6, CDF_OK},
      {5, 0, BAD_COMPRESSION_PARM}, {5, 10, BAD_COMPRESSION_PARM}, {5, -1, BAD_COMPRESSION_PARM},
      {4, 0, UNKNOWN_COMPRESSION},   {4, 5, UNKNOWN_COMPRESSION}, {-1, 0, UNKNOWN_COMPRESSION},
      {6, 0, UNKNOWN_COMPRESSION},
  };
  for (const CompCase &c : cases) {
    EXPECT_EQ(ValidateCompression(c.type, &c.parm), c.status) << c.type << " " << c.parm;
    EXPECT_EQ(ValidateCompression64(c.type, &c.parm), c.status) << c.type << " " << c.parm;
  }
  // Type 0 needs no parameter, so a null pointer is accepted with it.
  EXPECT_EQ(ValidateCompression(0, nullptr), CDF_OK);
  // Indexed by compression type: counts[5] is 1, and the unknown types 4 and 6 have none.
  const int counts[] = {0, 1, 1, 1, 0, 1, 0};
  for (long t = 0; t <= 6; ++t) EXPECT_EQ(CompressionParmsCount(t), counts[t]) << t;
  EXPECT_EQ(CompressionParmsCount(-1), 0);
  EXPECT_EQ(SparsenessParmsCount(), 0);
}

// Pads as host (little-endian) bytes. The floating-point patterns are those of Python's
// struct.pack('<f', -1e30) (CA F2 49 F1) and struct.pack('<d', -1e30)
// (EA 8C A0 39 59 3E 29 C6).
struct PadRow {
  long type;
  // The first is compared with DefaultPadValue, the second with DefaultPadValuePre350.
  const char *newer, *older;  // one element, hex
};
// Bytes stand in memory order: "0180" is 0x8001, or -32767, one above the INT2 minimum, and "FEFF"
// is 65534, one below the UINT2 maximum. The character types are missing because their pad is not
// one element repeated.
const PadRow kPads[] = {
    {CDF_INT1, "81", "00"},
    {CDF_BYTE, "81", "00"},
    {CDF_INT2, "0180", "0000"},
    {CDF_INT4, "01000080", "00000000"},
    {CDF_INT8, "0100000000000080", "0000000000000080"},
    {CDF_TIME_TT2000, "0100000000000080", "0000000000000080"},
    {CDF_UINT1, "FE", "00"},
    {CDF_UINT2, "FEFF", "0000"},
    {CDF_UINT4, "FEFFFFFF", "00000000"},
    {CDF_REAL4, "CAF249F1", "00000000"},
    {CDF_FLOAT, "CAF249F1", "00000000"},
    {CDF_REAL8, "EA8CA039593E29C6", "0000000000000000"},
    {CDF_DOUBLE, "EA8CA039593E29C6", "0000000000000000"},
    {CDF_EPOCH, "0000000000000000", "0000000000000000"},
    {CDF_EPOCH16, "00000000000000000000000000000000", "00000000000000000000000000000000"},
};

// Writes two digits per byte in address order, high half first, so multi-byte values appear in
// host order.
std::string Hex(const unsigned char *p, size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

TEST(Pads, BothTablesRepeated) {
  for (const PadRow &p : kPads) {
    const int size = CDFelemSize(p.type);
    for (long n : {1L, 3L}) {
      // One byte more than the pads need: three INT4 pads fill bytes 0 to 11, and byte 12 must
      // keep its 0xEE.
      std::vector<unsigned char> newer(n * size + 1, 0xEE), older(n * size + 1, 0xEE);
      DefaultPadValue(p.type, n, newer.data());
      DefaultPadValuePre350(p.type, n, older.data());
      for (long i = 0; i < n; ++i) {
        EXPECT_EQ(Hex(&newer[i * size], size), p.newer) << p.type << " element " << i;
        EXPECT_EQ(Hex(&older[i * size], size), p.older) << p.type << " element " << i;
      }
      EXPECT_EQ(newer[n * size], 0xEE) << p.type;  // nothing beyond n elements
      EXPECT_EQ(older[n * size], 0xEE) << p.type;
    }
  }
}

TEST(Pads, CharactersAreOneBlankThenNuls) {
  for (long type : {CDF_CHAR, CDF_UCHAR}) {
    unsigned char newer[11], older[11];
    std::memset(newer, 0xEE, sizeof newer);
    std::memset(older, 0xEE, sizeof older);
    DefaultPadValue(type, 10, newer);
    DefaultPadValuePre350(type, 10, older);
    // A count of 10 gives one 0x20 and nine zero bytes, and the eleventh byte is left alone.
    EXPECT_EQ(Hex(newer, 11), "20000000000000000000EE");
    EXPECT_EQ(Hex(older, 11), "20000000000000000000EE");
  }
}

TEST(Pads, NothingForNonTypesOrCountsBelowOne) {
  unsigned char buf[16];
  std::memset(buf, 0xEE, sizeof buf);
  // Neither 3 nor 53 is a data type, so no element size exists to fill with.
  DefaultPadValue(3, 2, buf);
  DefaultPadValuePre350(53, 2, buf);
  DefaultPadValue(CDF_INT4, 0, buf);
  DefaultPadValue(CDF_INT4, -2, buf);
  DefaultPadValuePre350(CDF_CHAR, 0, buf);
  EXPECT_EQ(Hex(buf, 16), std::string(32, 'E'));
}

}  // namespace
