// The MD5 checksum of legacy files, through the exported entries: the legacy body is
// reached through the legacy generation's description for CDFs with 32-bit offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/integrity/integrity_fixture.h"

namespace {

using cdf::test::BuildImage;
using cdf::test::OpenedCdf;
using cdf::test::Patched;
using cdf::test::ReadAll;
using cdf::test::ScratchDir;

// A new legacy file (2.7.2): 304-byte CDR with the checksum and MD5 flags, 60-byte GDR
// whose end of file, 372, is where the digest stands. Packed with Python's
// struct.pack_into; the digest is hashlib.md5 of the 372 bytes (md5sum agrees).
constexpr std::int64_t kEnd = 372, kCdrFlags = 8 + 24, kGdrEof = 312 + 20;
std::vector<unsigned char> Plain() {
  return BuildImage(kEnd, {
      {0, "cdf260020000ffff0000013000000001000001380000000200000007000000060000000f"},
      {47, "02ffffffffffffffff546573742066696c65"},
      {315, "3c00000002"},
      {334, "0174"},
      {344, "ffffffff"},
      {368, "ffffffff"},
  });
}
const char kPlainDigest[] = "ad85ab69584ce68355013cc2ddcf163f";

// Compressed legacy form: prefix 0xCDF26002 0xCCCC0001, a 30-byte CCR at 8 (CPR at 38,
// ten bytes of image), a 24-byte CPR; the digest follows at 8 + 30 + 24 = 62.
std::vector<unsigned char> Compressed() {
  return BuildImage(62, {{0, "cdf26002cccc00010000001e0000000a00000026000004ee000000000102030405"
                              "060708090a000000180000000b00000005000000000000000100000006"}});
}
const char kCompressedDigest[] = "99b346c48c875075e04db508af4175e7";

std::vector<unsigned char> WithDigest(std::vector<unsigned char> bytes, const char *digest) {
  const std::vector<unsigned char> d = BuildImage(16, {{0, digest}});
  bytes.insert(bytes.end(), d.begin(), d.end());
  return bytes;
}

TEST(ChecksumLegacy, VerifyMatchesAndCatchesAChangedByte) {
  ScratchDir dir;
  OpenedCdf good(dir.Write("a.cdf", WithDigest(Plain(), kPlainDigest)), false);
  EXPECT_EQ(CDFVerifyChecksum(good.cdf()), CDF_OK);
  std::vector<unsigned char> bytes = WithDigest(Plain(), kPlainDigest);
  bytes[200] ^= 0x20;
  OpenedCdf bad(dir.Write("b.cdf", bytes), false);
  EXPECT_EQ(CDFVerifyChecksum(bad.cdf()), CHECKSUM_ERROR);
}

TEST(ChecksumLegacy, DigestBeyondTheEndOfTheFileIsAChecksumError) {
  ScratchDir dir;
  OpenedCdf missing(dir.Write("c.cdf", Plain()), false);
  EXPECT_EQ(CDFVerifyChecksum(missing.cdf()), CHECKSUM_ERROR);
  OpenedCdf beyond(dir.Write("d.cdf", Patched(WithDigest(Plain(), kPlainDigest), {{kGdrEof, 4, 100000}})), false);
  EXPECT_EQ(CDFVerifyChecksum(beyond.cdf()), CHECKSUM_ERROR);
}

TEST(ChecksumLegacy, MethodOtherVerifiesAndAddsNothing) {
  ScratchDir dir;
  const std::string path = dir.Write("e.cdf", Patched(Plain(), {{kCdrFlags, 4, 3 | 4 | 16}}));
  {
    OpenedCdf opened(path, false, "rb+");
    EXPECT_EQ(CDFVerifyChecksum(opened.cdf()), CDF_OK);
    EXPECT_EQ(CDFAddChecksum(opened.cdf()), 1);
  }
  EXPECT_EQ(ReadAll(path).size(), static_cast<std::size_t>(kEnd));
}

TEST(ChecksumLegacy, AddWritesTheDigestOfPlainAndCompressedFiles) {
  ScratchDir dir;
  const std::string plain = dir.Write("f.cdf", Plain());
  {
    OpenedCdf opened(plain, false, "rb+");
    EXPECT_EQ(CDFAddChecksum(opened.cdf()), 1);
  }
  EXPECT_EQ(ReadAll(plain), WithDigest(Plain(), kPlainDigest));

  const std::string copy = dir.Write("copy.cdf", Plain());
  const std::string compressed = dir.Write("g.cdf", Compressed());
  {
    OpenedCdf opened(compressed, false, "rb+");
    opened.UseCopy(copy);
    EXPECT_EQ(CDFAddChecksum(opened.cdf()), 1);
    EXPECT_EQ(CDFVerifyChecksum(opened.cdf()), CDF_OK);
  }
  EXPECT_EQ(ReadAll(compressed), WithDigest(Compressed(), kCompressedDigest));
}

TEST(ChecksumLegacy, CloseOfAWritableMd5FileAddsTheDigest) {
  ScratchDir dir;
  const std::string path = dir.Write("c.cdf", Plain());
  OpenedCdf opened(path, false, "rb+");
  opened.cdf()->checksumMethod = MD5_CHECKSUM;
  EXPECT_EQ(cdf::V_close(opened.Release(), opened.cdf(), nullptr), 0);
  EXPECT_EQ(ReadAll(path), WithDigest(Plain(), kPlainDigest));
}

TEST(ChecksumLegacy, AddFailsWhenTheDigestCannotBeComputed) {
  ScratchDir dir;
  const std::string path = dir.Write("h.cdf", Patched(Plain(), {{kGdrEof, 4, 100000}}));
  {
    OpenedCdf opened(path, false, "rb+");
    EXPECT_EQ(CDFAddChecksum(opened.cdf()), 0);
  }
  EXPECT_EQ(ReadAll(path).size(), static_cast<std::size_t>(kEnd));
}

}  // namespace
