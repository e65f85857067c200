// Pad values of missing records (the fill-value entry first, then the VDR's pad, then
// the default), on both sides, and negative zeros written into VAX-like files: a
// warning merged, never a failure.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "engine/vars/pad_cache.h"
#include "engine/vars/pad_cache_impl.h"
#include "core/memory.h"
#include "core/types.h"
#include "engine/vars/lookups.h"
#include "engine/vars/pads.h"
#include "engine/vars/var_setup.h"
#include "tests/engine/vars/values_fixture.h"

namespace cdf::test {
namespace {

class PadValues : public ValuesTest {
 protected:
  // An attribute of variable scope with one zEntry for zVariable 0.
  static void FillEntry(const char *name, long dataType, const void *value) {
    long num = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, name, VARIABLE_SCOPE, &num, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, num, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, dataType, 1L, value,
                                 FN_END));
  }
};

// Pads delivered for a missing record and pads written into an allocated record agree,
// and come from the first source that has one.
TEST_F(PadValues, FillValueEntriesInOrderThenThePadOfTheVdr) {
  // struct.pack('<f', v) of each expected pad is the float itself on this host.
  struct Case {
    const char *what;
    std::vector<std::pair<const char *, long>> entries;  // attribute name, entry type
    float want;
  };
  const float kVdrPad = -1.0e30f;  // the pad create writes for CDF_REAL4
  const Case cases[] = {
      {"FILLVAL", {{"FILLVAL", CDF_REAL4}}, 1.0f},
      {"lower case, CDF_FLOAT", {{"fillval", CDF_FLOAT}}, 1.0f},
      {"_Fillval", {{"_Fillval", CDF_REAL4}}, 1.0f},
      {"FILLVAL before fillval", {{"fillval", CDF_REAL4}, {"FILLVAL", CDF_REAL4}}, 2.0f},
      {"an INT4 entry is not equivalent", {{"fillval", CDF_INT4}}, kVdrPad},
      {"none", {}, kVdrPad},
  };
  int n = 0;
  for (const Case &c : cases) {
    const std::string name = "pad" + std::to_string(n++);
    CreateWith(name, HOST_ENCODING, {{"v", CDF_REAL4}});
    float value = 1.0f;
    for (const auto &[attr, type] : c.entries) {
      const std::int32_t asInt = 1;
      FillEntry(attr, type, type == CDF_INT4 ? static_cast<const void *>(&asInt) : &value);
      value += 1.0f;
    }
    // A missing record delivers the pad.
    float got = 0;
    EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 0, &got)) << c.what;
    EXPECT_EQ(got, c.want) << c.what;
    // Writing record 2 pads records 0 and 1 with the same bytes.
    const float two = 42.0f;
    ASSERT_EQ(CDF_OK, PutRecord(0, 2, &two));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    const auto b = Bytes(Path(name + ".cdf"));
    const auto index = Index(b, ZVdrIn(b, 0));
    ASSERT_FALSE(index.empty());
    float written = 0;
    std::memcpy(&written, b.data() + index[0].offset + 12, 4);
    EXPECT_EQ(written, c.want) << c.what;
  }
}

// A fill value shorter than a value of the variable fills what it has, the rest NUL,
// never bytes from beyond the entry: reads and writes agree.
TEST_F(PadValues, AShortCharacterFillValueIsCompletedWithNuls) {
  CreateWith("short", HOST_ENCODING, {{"c", CDF_CHAR, 6}});
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "FILLVAL", VARIABLE_SCOPE, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, num, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, CDF_CHAR, 2L, "ab",
                               FN_END));
  char got[6];
  std::memset(got, 'x', sizeof got);
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 0, got));
  EXPECT_EQ(0, std::memcmp(got, "ab\0\0\0\0", 6));
  ASSERT_EQ(CDF_OK, PutRecord(0, 1, "hello!"));
  char padded[6];
  ASSERT_EQ(CDF_OK, GetRecord(0, 0, padded));
  EXPECT_EQ(0, std::memcmp(padded, "ab\0\0\0\0", 6));
}

// The file side holds the pad in the file's encoding, the host side in the host's.
TEST_F(PadValues, BothSidesOfABigEndianFile) {
  CreateWith("sides", NETWORK_ENCODING, {{"d", CDF_REAL8}});
  const double fill = 1.5;
  FillEntry("FILLVAL", CDF_REAL8, &fill);
  OpenCDF *cdf = Current();
  Var *var = nullptr;
  ASSERT_EQ(CDF_OK, InitVar64(cdf, 0, 1, &var));
  unsigned char pad[8];
  ASSERT_EQ(CDF_OK, vars::PadValueOf<rec::Gen64>(cdf, var, PAD_FOR_FILE, pad));
  const unsigned char be[8] = {0x3f, 0xf8, 0, 0, 0, 0, 0, 0};  // struct.pack('>d', 1.5)
  EXPECT_EQ(0, std::memcmp(pad, be, 8));
  double host = 0;
  ASSERT_EQ(CDF_OK, vars::PadValueOf<rec::Gen64>(cdf, var, PAD_FOR_HOST, &host));
  EXPECT_EQ(host, 1.5);
  std::int32_t shape = 0;
  void *buffer = nullptr;
  ASSERT_EQ(CDF_OK, BuildPadBuffer64(cdf, var, 3, &shape, &buffer, PAD_SIDE_FILE));
  EXPECT_EQ(shape, PAD_BUFFER_ALL_RECORDS);
  EXPECT_EQ(0, std::memcmp(static_cast<unsigned char *>(buffer) + 16, be, 8));
  cdf_FreeMemory(buffer);
  // The kept pad follows a change of the fill value.
  const double other = -4.0;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, CDF_REAL8, 1L, &other, FN_END));
  double got = 0;
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 5, &got));
  EXPECT_EQ(got, -4.0);
  // ... and a change of the decoding: struct.pack('>d', -4.0) = c0 10 00 00 00 00 00 00.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_DECODING, NETWORK_DECODING, FN_END));
  unsigned char raw[8] = {0};
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 5, raw));
  const unsigned char minus4[8] = {0xc0, 0x10, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(raw, minus4, 8));
}

// Older files have the older default pads; a missing record of a variable without any
// pad reads as the default of the data type.
TEST_F(PadValues, DefaultPadsByVersion) {
  CreateWith("dflt", HOST_ENCODING, {{"v", CDF_INT4}});
  SetVdr(0, SEL_VDR_FLAGS, VDR_FLAG_RECORD_VARIES);  // no pad of its own
  OpenCDF *cdf = Current();
  std::int32_t release = 4;
  ASSERT_EQ(CDF_OK, WriteCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_RELEASE, &release, SEL_END));
  std::int32_t got = 7;
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 0, &got));
  std::int32_t older = 1;
  DefaultPadValuePre350(CDF_INT4, 1, &older);
  EXPECT_EQ(got, older);
  // 3.5 and later: the current table (a new Var, so nothing kept from before).
  release = 9;
  ASSERT_EQ(CDF_OK, WriteCDR64(cdf->workFile, cdf->cdrOffset64, SEL_CDR_RELEASE, &release, SEL_END));
  std::int32_t newer = 1;
  DefaultPadValue(CDF_INT4, 1, &newer);
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetRecord(0, 0, &got));
  EXPECT_EQ(got, newer);
  EXPECT_NE(older, newer);
}

// A negative zero into a VAX-like encoding converts with a warning: the entry is
// written and linked, the value written, and the CDF stays usable.
TEST_F(PadValues, NegativeZeroIsAWarningInEntriesAndValues) {
  for (long encoding : {VAX_ENCODING, ALPHAVMSd_ENCODING, ALPHAVMSg_ENCODING}) {
    const std::string name = "negz" + std::to_string(encoding);
    CreateWith(name, encoding, {{"d", CDF_REAL8}, {"f", CDF_REAL4}});
    long num = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "A", GLOBAL_SCOPE, &num, FN_END));
    const double d = -0.0;
    const float f = -0.0f;
    EXPECT_EQ(NEGATIVE_FP_ZERO,
              CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_REAL8, 1L, &d, FN_END)) << encoding;
    EXPECT_EQ(NEGATIVE_FP_ZERO, CallCDFlib(FN_SELECT, IT_GENTRY, 1L, FN_PUT, IT_GENTRY_DATA, CDF_REAL4, 1L, &f, FN_END))
        << encoding;
    // Rewritten in place and resized (REAL4 over REAL8).
    EXPECT_EQ(NEGATIVE_FP_ZERO, CallCDFlib(FN_SELECT, IT_GENTRY, 1L, FN_PUT, IT_GENTRY_DATA, CDF_REAL4, 1L, &f, FN_END));
    EXPECT_EQ(NEGATIVE_FP_ZERO, CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_REAL4, 1L, &f, FN_END));
    long entries = 0;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ATTR_NUM_GENTRIES, &entries, FN_END)) << encoding;
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(NEGATIVE_FP_ZERO, PutRecord(0, 0, &d)) << encoding;
    EXPECT_EQ(NEGATIVE_FP_ZERO, PutRecord(1, 3, &f)) << encoding;
    const double one = 1.0;
    EXPECT_EQ(CDF_OK, PutRecord(0, 1, &one));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    CDFid id = nullptr;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END));
    EXPECT_EQ(1, ZItem(0, IT_ZVAR_MAX_REC));
    EXPECT_EQ(3, ZItem(1, IT_ZVAR_MAX_REC));
    double back = 0;
    ASSERT_EQ(CDF_OK, GetRecord(0, 1, &back));
    EXPECT_EQ(back, 1.0);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// The fill-value lookup runs through CDFlib: damage it meets in the attributes takes
// the CDF down inside a value read, which then ends with that failure (the variable it
// was reading is gone with the CDF) and every later item answers NO_MORE_ACCESS.
TEST_F(PadValues, DamageMetByTheFillValueLookupEndsTheReadCleanly) {
  CreateWith("dmg", HOST_ENCODING, {{"v", CDF_INT4}});
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "A", VARIABLE_SCOPE, &num, FN_END));
  Reopen("dmg");
  // The GDR's ADR head now points far past the end of the file.
  OpenCDF *cdf = Current();
  std::int64_t far = std::int64_t{1} << 40;
  ASSERT_EQ(CDF_OK, WriteGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_ADR_HEAD, &far, SEL_END));
  InvalidateNameIndex(cdf);
  std::int32_t got = 0;
  const CDFstatus s = GetRecord(0, 3, &got);
  EXPECT_LT(s, -2000);
  long maxRec = 0;
  EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_GET, IT_ZVAR_MAX_REC, &maxRec, FN_END));
}

}  // namespace
}  // namespace cdf::test
