// The put handler's frame and its file items: encoding, majority, format, checksum
// method, leap-second date and the whole-file compression checks, read back through
// get and checked in the CDR and GDR bytes (CDR at 8: encoding at 8 + 28, flags at
// 8 + 32; GDR at 320: leap-second date at 320 + 76).
#include <gtest/gtest.h>

#include "tests/engine/ops/inquiry_fixture.h"

namespace cdf::test {
namespace {

constexpr std::int64_t kCdrEncodingAt = 8 + 28;
constexpr std::int64_t kCdrFlagsAt = 8 + 32;
constexpr std::int64_t kGdrLeapAt = kGdrAt + 76;

TEST(PutFrame, PrologueAndForeignItems) {
  // Selecting a null CDF leaves none current, whatever a test before this one left selected, so
  // the two puts below meet NO_CDF_SELECTED.
  CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_ENCODING, 6, FN_END), NO_CDF_SELECTED);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_ZVAR_NAME, "x", FN_END), NO_CDF_SELECTED);
  // An item that put does not serve is refused as such even with no CDF selected, so the item
  // check comes before the check for a current CDF.
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_VERSION, FN_END), BAD_FNC_OR_ITEM);
  // The 48 items put serves; every other code is handed back.
  const long servedItems[] = {3,  5,  6,  28, 36, 39,  40,  42,  43,  44,  48,  49,  50,  51,  56,  58,
                              63, 64, 66, 67, 68, 72,  73,  74,  75,  86,  87,  100, 101, 107, 108, 114,
                              115, 123, 124, 130, 131, 132, 133, 134, 137, 138, 139, 140, 156, 159, 160, 161};
  static_assert(sizeof servedItems / sizeof servedItems[0] == 48);
  // ItemArgWords gives a negative number for an item put does not serve. Checking it for every
  // code from 0 to 210 makes both a missing and a surplus item fail, and the message names the
  // code.
  for (long item = 0; item <= 210; ++item) {
    bool listed = false;
    for (long s : servedItems) listed = listed || s == item;
    EXPECT_EQ(ItemArgWords(FN_PUT, item) >= 0, listed) << item;
  }
  InquiryFile f;
  // The aborted state is set by hand. Such a CDF answers NO_MORE_ACCESS; the valid magic is put
  // back so that the read-only check below meets its own status and not this one.
  f.cdf()->magic = OPENCDF_MAGIC_ABORTED;
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_LEAPSEC_DATE, 0, FN_END), NO_MORE_ACCESS);
  f.cdf()->magic = OPENCDF_MAGIC_VALID;
  // Read-only mode refuses every change.
  f.cdf()->readOnlyMode = 1;
  f.cdf()->accessMode = ACCESS_READ_ONLY;
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_LEAPSEC_DATE, 0, FN_END), READ_ONLY_MODE);
  // Both fields return to read-write before the fixture ends, so its cleanup finds the CDF as it
  // was opened.
  f.cdf()->readOnlyMode = 0;
  f.cdf()->accessMode = ACCESS_READ_WRITE;
}

TEST(PutFile, EncodingOnlyWhileNothingIsWritten) {
  {
    InquiryFile f;  // records, pads and entries written
    EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_ENCODING, NETWORK_ENCODING, FN_END), CANNOT_CHANGE);
  }
  InquiryFile f(true);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_ENCODING, 10, FN_END), BAD_ENCODING);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_ENCODING, NETWORK_ENCODING, FN_END), CDF_OK);
  long encoding = 0;
  // The new encoding is checked twice: as get reports it, and in the four big-endian bytes at file
  // offset 8 + 28 = 36.
  ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &encoding, FN_END), CDF_OK);
  EXPECT_EQ(encoding, NETWORK_ENCODING);
  EXPECT_EQ(BigEndianAt(f.Bytes(), kCdrEncodingAt, 4), NETWORK_ENCODING);
  // The host's own encoding is stored as what it is, 6 on this host.
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_ENCODING, HOST_ENCODING, FN_END), CDF_OK);
  EXPECT_EQ(BigEndianAt(f.Bytes(), kCdrEncodingAt, 4), IBMPC_ENCODING);
  // An attribute entry alone makes it unchangeable.
  const std::int64_t at = f.AddAttr("a", GLOBAL_SCOPE);
  f.SelectAttr(at);
  f.SelectGrEntry(0);
  const std::int32_t v = 1;
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_GENTRY_DATA, CDF_INT4, 1, &v, FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_ENCODING, NETWORK_ENCODING, FN_END), CANNOT_CHANGE);
}

TEST(PutFile, MajorityAndFormatFlags) {
  {
    InquiryFile f;  // rVariable records written
    EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_MAJORITY, COL_MAJOR, FN_END), CANNOT_CHANGE);
    EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END), CANNOT_CHANGE);
  }
  InquiryFile f(true);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_MAJORITY, 3, FN_END), BAD_MAJORITY);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_FORMAT, 0, FN_END), BAD_FORMAT);
  // The flags are followed from this start: both bits set, then the single-file bit alone after
  // COL_MAJOR, then 0 after MULTI_FILE, and both again at the end.
  ASSERT_EQ(BigEndianAt(f.Bytes(), kCdrFlagsAt, 4), CDR_FLAG_ROW_MAJOR | CDR_FLAG_SINGLE_FILE);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_MAJORITY, COL_MAJOR, FN_END), CDF_OK);
  EXPECT_EQ(BigEndianAt(f.Bytes(), kCdrFlagsAt, 4), CDR_FLAG_SINGLE_FILE);
  long v = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_MAJORITY, &v, FN_END), CDF_OK);
  EXPECT_EQ(v, COL_MAJOR);
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END), CDF_OK);
  EXPECT_EQ(BigEndianAt(f.Bytes(), kCdrFlagsAt, 4), 0);
  // Changing the format also changes the page count of the work file's cache, not just the flag in
  // the CDR.
  EXPECT_EQ(f.cdf()->workFileCache, kMultiFileCachePages);
  // A multi-file CDF takes no checksum.
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END), CANNOT_CHANGE);
  // FN_PUT stays in force for the items that follow it, so one call sets the format and then the
  // majority.
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_FORMAT, SINGLE_FILE, IT_CDF_MAJORITY, ROW_MAJOR, FN_END), CDF_OK);
  EXPECT_EQ(BigEndianAt(f.Bytes(), kCdrFlagsAt, 4), CDR_FLAG_ROW_MAJOR | CDR_FLAG_SINGLE_FILE);
}

TEST(PutFile, ChecksumFlags) {
  InquiryFile f(true);
  // The values 3 and -1 lie outside the methods that the table below stores, and neither may reach
  // the flags.
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, 3, FN_END), BAD_CHECKSUM);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, -1, FN_END), BAD_CHECKSUM);
  const std::int32_t base = CDR_FLAG_ROW_MAJOR | CDR_FLAG_SINGLE_FILE;
  // The cases run in order on one file, so each starts from the flags of the one before. Method 2
  // must clear the MD5 bit as well as set its own, and CHECKSUM_NONE must clear what method 2
  // left.
  struct Case {
    long method;
    std::int32_t flags;
  } cases[] = {
      {MD5_CHECKSUM, base | CDR_FLAG_CHECKSUM | CDR_FLAG_CHECKSUM_MD5},
      {2, base | CDR_FLAG_CHECKSUM | CDR_FLAG_CHECKSUM_OTHER},
      {CHECKSUM_NONE, base},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, c.method, FN_END), CDF_OK);
    EXPECT_EQ(BigEndianAt(f.Bytes(), kCdrFlagsAt, 4), c.flags) << c.method;
    // No case uses -1, so a get that stores nothing fails the comparison.
    long method = -1;
    ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_CHECKSUM, &method, FN_END), CDF_OK);
    EXPECT_EQ(method, c.method);
  }
  // A checksummed CDF stays single-file (refused after write access).
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END), CANNOT_CHANGE);
  // Files before 2.6 take no checksum.
  const std::int32_t version = 2, release = 5;
  // This writes release 2.5 straight into the CDR through the work file. The refusal that follows
  // therefore depends on the version read from the file, not on one remembered when the CDF was
  // opened.
  ASSERT_EQ(WriteCDR64(f.cdf()->workFile, 8, SEL_CDR_VERSION, &version, SEL_CDR_RELEASE, &release, SEL_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END), CHECKSUM_NOT_ALLOWED);
}

TEST(PutFile, LeapSecondDate) {
  InquiryFile f(true);
  // Zero is accepted and stored although it is not a calendar date, so it does not go through the
  // table lookup that refuses 20170102 below.
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_LEAPSEC_DATE, 0, FN_END), CDF_OK);
  EXPECT_EQ(BigEndianAt(f.Bytes(), kGdrLeapAt, 4), 0);
  // 2017-01-01 is the date of a row of the leap-second table; the day after is not.
  ASSERT_EQ(CallCDFlib(FN_PUT, IT_CDF_LEAPSEC_DATE, 20170101, FN_END), CDF_OK);
  EXPECT_EQ(BigEndianAt(f.Bytes(), kGdrLeapAt, 4), 20170101);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_LEAPSEC_DATE, 20170102, FN_END), BADDATE_LEAPSECOND_UPDATED);
  long date = 0;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_CDF_LEAPSEC_DATE, &date, FN_END), CDF_OK);
  // The refused put left the stored date alone: get still answers 20170101, not 20170102.
  EXPECT_EQ(date, 20170101);
}

TEST(PutFile, WholeFileCompressionChecks) {
  InquiryFile f(true);
  const long gzip6[1] = {6}, gzip0[1] = {0}, none[1] = {0};
  // Level 0 is refused for compression 5, while the same value in the parameter array is accepted
  // with compression 0. The next call shows that an unknown type is refused even with a level that
  // suits gzip.
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5, gzip0, FN_END), BAD_COMPRESSION_PARM);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 4, gzip6, FN_END), UNKNOWN_COMPRESSION);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 0, none, FN_END), CDF_OK);
  // Clearing the field by hand makes the open CDF count as multi-file. Compression is then
  // refused, but asking for no compression still succeeds. The field is set back below because the
  // file itself was not converted.
  f.cdf()->singleFile = 0;
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5, gzip6, FN_END), CANNOT_COMPRESS);
  EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 0, none, FN_END), CDF_OK);
  f.cdf()->singleFile = 1;
}

}  // namespace
}  // namespace cdf::test
