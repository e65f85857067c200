// Items that combine several fields of a file arithmetically, on files whose other
// records are sound and that are opened without validation: version and release far
// beyond any real stamp, dimension sizes whose product leaves 64 bits, and a value
// record whose stored size gives no 64-bit percentage. Each answer is a bounded value
// or the corrupted status, never an overflowed one (the sanitizer build traps every
// overflow on the way).
//
// Field positions are those of the current generation's record tables, counted from
// the start of each record: CDR version 20, release 24; GDR eof 36; zVDR maximum record
// 24, first and last VXR 28 and 36, flags 44, CPR/SPR offset 72, zDimSizes from 344.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "tests/engine/ops/lifecycle_fixture.h"
#include "tests/engine/records/record_fixture.h"

namespace cdf::test {
namespace {

constexpr std::int64_t kCdr = 8;            // the CDR follows the two magic words
constexpr std::int64_t kCdrGdrOffset = 12;  // in the CDR
constexpr std::int64_t kCdrVersion = 20, kCdrRelease = 24;
constexpr std::int64_t kGdrZVdrHead = 20, kGdrEof = 36;
constexpr std::int64_t kVdrMaxRec = 24, kVdrVxrHead = 28, kVdrVxrTail = 36, kVdrFlags = 44, kVdrCprOffset = 72;
constexpr std::int64_t kZVdrDimSizes = 344;
constexpr std::int32_t kFlagPad = 2, kFlagCompressed = 4;

class FieldArithmetic : public LifecycleTest {
 protected:
  // A file with one zVariable of one `type` element and dimensions {2, 3}, no pad of
  // its own and no records; its bytes.
  std::vector<unsigned char> MakeFile(long type) {
    std::filesystem::remove(Path("f.cdf"));
    Create("f");
    long num = -1, dims[2] = {2, 3}, varys[2] = {VARY, VARY};
    EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "z", type, 1L, 2L, dims, VARY, varys, &num, FN_END), CDF_OK);
    EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    std::vector<unsigned char> b = Bytes(Path("f.cdf"));
    const std::int64_t vdr = ZVdr(b);
    PutBigEndian(b, vdr + kVdrFlags, 4, BigEndianAt(b, vdr + kVdrFlags, 4) & ~kFlagPad);
    return b;
  }
  std::int64_t Gdr(const std::vector<unsigned char> &b) { return BigEndianAt(b, kCdr + kCdrGdrOffset, 8); }
  std::int64_t ZVdr(const std::vector<unsigned char> &b) { return BigEndianAt(b, Gdr(b) + kGdrZVdrHead, 8); }
  // Appends records at the end of the file (and moves the GDR's end of file behind them).
  std::int64_t Append(std::vector<unsigned char> &b, const std::vector<unsigned char> &record) {
    const auto at = static_cast<std::int64_t>(b.size());
    b.insert(b.end(), record.begin(), record.end());
    PutBigEndian(b, Gdr(b) + kGdrEof, 8, static_cast<std::int64_t>(b.size()));
    return at;
  }
  // Marks the zVariable compressed (GZIP 6) with a CPR of its own at the end of the file.
  void MakeCompressed(std::vector<unsigned char> &b) {
    // struct.pack('>qiiiii', 28, 11, 5, 0, 1, 6): a CPR of GZIP level 6.
    const std::int64_t cpr = Append(b, Decode("000000000000001c0000000b00000005000000000000000100000006"));
    const std::int64_t vdr = ZVdr(b);
    PutBigEndian(b, vdr + kVdrFlags, 4, BigEndianAt(b, vdr + kVdrFlags, 4) | kFlagCompressed);
    PutBigEndian(b, vdr + kVdrCprOffset, 8, cpr);
  }
  // Writes the bytes and opens them without validation.
  void Open(const std::vector<unsigned char> &b) {
    std::ofstream(Path("f.cdf"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    CDFsetValidate(0);
    CDFid id = nullptr;
    ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, Path("f").c_str(), &id, FN_END), CDF_OK);
  }
};

// A version of 2^31 - 1 is a stamp far past 3.5: the default pad is the newer one, the
// same a sound file of this version answers.
TEST_F(FieldArithmetic, DefaultPadOfAnyVersionIsBounded) {
  std::vector<unsigned char> b = MakeFile(CDF_REAL8);
  Open(b);
  double sound = 0, pad = 0;
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_PAD_VALUE, &sound, FN_END), NO_PADVALUE_SPECIFIED);
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  for (const std::int64_t release : {0L, 0x7FFFFFFFL}) {
    SCOPED_TRACE(release);
    PutBigEndian(b, kCdr + kCdrVersion, 4, 0x7FFFFFFF);
    PutBigEndian(b, kCdr + kCdrRelease, 4, release);
    Open(b);
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_PAD_VALUE, &pad, FN_END), NO_PADVALUE_SPECIFIED);
    EXPECT_EQ(pad, sound);
    // The same stamp allows a checksum (it is newer than the first that has one).
    EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END), CDF_OK);
    EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
}

// One 16-byte element over dimensions of 2^30 each: 2^64 bytes a record, which wraps
// to 0 in 64 bits. The item refuses the variable instead of reporting 0 bytes.
TEST_F(FieldArithmetic, CompressionOfHugeRecordsIsCorrupted) {
  std::vector<unsigned char> b = MakeFile(CDF_EPOCH16);
  MakeCompressed(b);
  const std::int64_t vdr = ZVdr(b);
  PutBigEndian(b, vdr + kZVdrDimSizes, 4, 1L << 30);
  PutBigEndian(b, vdr + kZVdrDimSizes + 4, 4, 1L << 30);
  Open(b);
  long type = -1, parms[5] = {0}, pct = -1;
  EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_COMPRESSION, &type, parms, &pct, FN_END),
            CORRUPTED_V3_CDF);
  EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
}

// One record of 48 bytes held by a CVVR that claims 2^63 - 1 bytes: about 1.9e19 per
// cent, which no 64-bit integer holds. A CVVR of 1,024 bytes is the sound control:
// (1024 - 24) x 100 / 48 + 0.5 = 2083.8 -> 2083.
TEST_F(FieldArithmetic, CompressionPercentageBeyond64BitsIsCorrupted) {
  for (const std::int64_t cvvrSize : {std::int64_t{1024}, std::int64_t{0x7FFFFFFFFFFFFFFF}}) {
    SCOPED_TRACE(cvvrSize);
    std::vector<unsigned char> b = MakeFile(CDF_REAL8);
    MakeCompressed(b);
    // struct.pack('>qiqiiiq', 0, 13, 0, 0, 0, 0, 0)[:24]: a CVVR header (size set below).
    std::vector<unsigned char> cvvr = Decode("00000000000000000000000d~12~");
    PutBigEndian(cvvr, 0, 8, cvvrSize);
    const std::int64_t cvvrAt = Append(b, cvvr);
    // struct.pack('>qiqiiiiq', 44, 6, 0, 1, 1, 0, 0, cvvrAt): one entry for record 0.
    std::vector<unsigned char> vxr =
        Decode("000000000000002c00000006~8~000000010000000100000000000000000000000000000000");
    PutBigEndian(vxr, 36, 8, cvvrAt);
    const std::int64_t vxrAt = Append(b, vxr);
    const std::int64_t vdr = ZVdr(b);
    PutBigEndian(b, vdr + kVdrVxrHead, 8, vxrAt);
    PutBigEndian(b, vdr + kVdrVxrTail, 8, vxrAt);
    PutBigEndian(b, vdr + kVdrMaxRec, 4, 0);
    Open(b);
    long type = -1, parms[5] = {0}, pct = -1;
    const CDFstatus s = CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_COMPRESSION, &type, parms, &pct, FN_END);
    if (cvvrSize == 1024) {
      EXPECT_EQ(s, CDF_OK);
      EXPECT_EQ(type, COMPRESSION_GZIP);
      EXPECT_EQ(parms[0], 6);
      EXPECT_EQ(pct, 2083);
    } else {
      EXPECT_EQ(s, CORRUPTED_V3_CDF);
    }
    EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  }
}

}  // namespace
}  // namespace cdf::test
