// The MD5 checksum of current-generation files: verifying and adding the digest of a
// plain and of a whole-file-compressed file, built from byte tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing.h"
#include "engine/integrity/checksum.h"
#include "tests/engine/integrity/integrity_fixture.h"
#include "engine/stream/file_io.h"

namespace {

using cdf::test::BuildImage;
using cdf::test::OpenedCdf;
using cdf::test::Patched;
using cdf::test::ReadAll;
using cdf::test::ScratchDir;

// A new file: CDR (flags row-major, single-file, checksum, MD5) and GDR only, so the
// digest stands at the GDR's end of file, 404. Packed with Python's struct.pack_into.
constexpr std::int64_t kEnd = 404;
constexpr std::int64_t kCdrFlags = 8 + 32, kGdrEof = 320 + 36;
std::vector<unsigned char> Plain() {
  return BuildImage(kEnd, {
      {0, "cdf300010000ffff00000000000001380000000100000000000001400000000300000009000000060000000f"},
      {55, "02ffffffffffffffff546573742066696c65"},
      {327, "5400000002"},
      {362, "0194"},
      {372, "ffffffff"},
      {396, "0133c575ffffffff"},
  });
}
// hashlib.md5 of those 404 bytes (also md5sum of the file written by the same script).
const char kPlainDigest[] = "632bc8dc59d5499336b873bbc8f8f8ed";

// Hashed bytes from offset 0 (the prefix included) to the digest.
// The compressed form: prefix 0xCDF30001 0xCCCC0001, a CCR of 42 bytes at 8 (CPR
// offset 50, ten bytes of image), a 28-byte CPR (GZIP 6) at 50; the digest follows at
// 8 + 42 + 28 = 78. Its flags are read from the decompressed copy (Plain()).
constexpr std::int64_t kCompressedEnd = 78;
std::vector<unsigned char> Compressed() {
  return BuildImage(kCompressedEnd,
                    {{0, "cdf30001cccc0001000000000000002a0000000a000000000000003200000000000008c2"
                         "000000000102030405060708090a000000000000001c0000000b000000050000000000"
                         "00000100000006"}});
}
const char kCompressedDigest[] = "7b96c873d1298b3cae0c25edfe54754c";

std::vector<unsigned char> FromHex(const char *hex) {
  return BuildImage(std::strlen(hex) / 2, {{0, hex}});
}

std::vector<unsigned char> WithDigest(std::vector<unsigned char> bytes, const char *digest) {
  const std::vector<unsigned char> d = FromHex(digest);
  bytes.insert(bytes.end(), d.begin(), d.end());
  return bytes;
}

class Checksum64 : public ::testing::Test {
 protected:
  void TearDown() override { cdf::testing::ClearIoFailures(); }
  ScratchDir dir_;
};

TEST_F(Checksum64, StoredDigestMatches) {
  OpenedCdf opened(dir_.Write("a.cdf", WithDigest(Plain(), kPlainDigest)), true);
  EXPECT_EQ(CDFVerifyChecksum(opened.cdf()), CDF_OK);
}

TEST_F(Checksum64, AnyChangedByteBeforeTheDigestIsAMismatch) {
  for (std::int64_t at : {std::int64_t{0}, std::int64_t{100}, kEnd - 1}) {
    std::vector<unsigned char> bytes = WithDigest(Plain(), kPlainDigest);
    bytes[static_cast<std::size_t>(at)] ^= 0x01;
    OpenedCdf opened(dir_.Write("b.cdf", bytes), true);
    EXPECT_EQ(CDFVerifyChecksum(opened.cdf()), CHECKSUM_ERROR) << at;
  }
}

TEST_F(Checksum64, DigestBeyondTheEndOfTheFileIsAChecksumError) {
  // No digest stored at all, and a GDR end of file far past the file's end.
  OpenedCdf missing(dir_.Write("c.cdf", Plain()), true);
  EXPECT_EQ(CDFVerifyChecksum(missing.cdf()), CHECKSUM_ERROR);
  OpenedCdf beyond(dir_.Write("d.cdf", Patched(WithDigest(Plain(), kPlainDigest), {{kGdrEof, 8, 1 << 20}})), true);
  EXPECT_EQ(CDFVerifyChecksum(beyond.cdf()), CHECKSUM_ERROR);
  OpenedCdf negative(dir_.Write("e.cdf", Patched(WithDigest(Plain(), kPlainDigest), {{kGdrEof, 8, -16}})), true);
  EXPECT_EQ(CDFVerifyChecksum(negative.cdf()), CHECKSUM_ERROR);
}

TEST_F(Checksum64, NoChecksumOrMethodOtherVerifiesAndAddsNothing) {
  for (std::int64_t flags : {std::int64_t{3}, std::int64_t{3 | 4 | 16}}) {
    const std::string path = dir_.Write("f.cdf", Patched(Plain(), {{kCdrFlags, 4, flags}}));
    {
      OpenedCdf opened(path, true, "rb+");
      EXPECT_EQ(CDFVerifyChecksum(opened.cdf()), CDF_OK) << flags;
      EXPECT_EQ(CDFAddChecksum(opened.cdf()), 1) << flags;
    }
    EXPECT_EQ(ReadAll(path).size(), static_cast<std::size_t>(kEnd)) << flags;
  }
}

TEST_F(Checksum64, AddWritesTheDigestOfEveryByteBeforeIt) {
  const std::string path = dir_.Write("g.cdf", Plain());
  {
    OpenedCdf opened(path, true, "rb+");
    EXPECT_EQ(CDFAddChecksum(opened.cdf()), 1);
    EXPECT_EQ(CDFVerifyChecksum(opened.cdf()), CDF_OK);
  }
  EXPECT_EQ(ReadAll(path), WithDigest(Plain(), kPlainDigest));
}

TEST_F(Checksum64, CloseOfAWritableMd5FileAddsTheDigest) {
  const std::string path = dir_.Write("h.cdf", Plain());
  OpenedCdf opened(path, true, "rb+");
  opened.cdf()->checksumMethod = MD5_CHECKSUM;
  EXPECT_EQ(cdf::V_close64(opened.Release(), opened.cdf(), nullptr), 0);
  EXPECT_EQ(ReadAll(path), WithDigest(Plain(), kPlainDigest));
}

TEST_F(Checksum64, AddFailsWithoutWritingWhenTheDigestCannotBeComputed) {
  const std::string path = dir_.Write("i.cdf", Patched(Plain(), {{kGdrEof, 8, 1 << 20}}));
  {
    OpenedCdf opened(path, true, "rb+");
    EXPECT_EQ(CDFAddChecksum(opened.cdf()), 0);
  }
  EXPECT_EQ(ReadAll(path).size(), static_cast<std::size_t>(kEnd));
}

TEST_F(Checksum64, FailedWriteOrFlushOfTheDigestIsAFailure) {
  const std::string path = dir_.Write("j.cdf", Plain());
  OpenedCdf opened(path, true, "rb+");
  cdf::testing::FailIoNth(cdf::testing::IoOp::kWrite, 1, 5);
  EXPECT_EQ(CDFAddChecksum(opened.cdf()), 0);
  EXPECT_EQ(opened.file()->error, 0);
  cdf::testing::ClearIoFailures();
  cdf::testing::FailIoNth(cdf::testing::IoOp::kFlush, 1, 5);
  EXPECT_EQ(CDFAddChecksum(opened.cdf()), 0);
  EXPECT_EQ(opened.file()->error, 1);  // a failed flush marks the stream
}

TEST_F(Checksum64, FailedHeaderReadReturnsTheReadersStatus) {
  OpenedCdf opened(dir_.Write("k.cdf", WithDigest(Plain(), kPlainDigest)), true);
  cdf::testing::FailIoNth(cdf::testing::IoOp::kRead, 1, 100);
  EXPECT_EQ(CDFVerifyChecksum(opened.cdf()), CDF_READ_ERROR);
  EXPECT_EQ(CDFAddChecksum(opened.cdf()), 0);
}

TEST_F(Checksum64, CompressedFileKeepsItsDigestAfterTheCpr) {
  const std::string copy = dir_.Write("copy.cdf", Plain());
  {
    OpenedCdf opened(dir_.Write("l.cdf", WithDigest(Compressed(), kCompressedDigest)), true);
    opened.UseCopy(copy);
    EXPECT_EQ(CDFVerifyChecksum(opened.cdf()), CDF_OK);
  }
  {
    std::vector<unsigned char> bytes = WithDigest(Compressed(), kCompressedDigest);
    bytes[45] ^= 0x80;  // inside the compressed image
    OpenedCdf opened(dir_.Write("m.cdf", bytes), true);
    opened.UseCopy(copy);
    EXPECT_EQ(CDFVerifyChecksum(opened.cdf()), CHECKSUM_ERROR);
  }
  const std::string path = dir_.Write("n.cdf", Compressed());
  {
    OpenedCdf opened(path, true, "rb+");
    opened.UseCopy(copy);
    EXPECT_EQ(CDFAddChecksum(opened.cdf()), 1);
  }
  EXPECT_EQ(ReadAll(path), WithDigest(Compressed(), kCompressedDigest));
}

TEST_F(Checksum64, ComputeSumsInPiecesPastTheCache) {
  // Three pieces of 1 MiB and a part piece, against hashlib.md5 of the same bytes
  // (byte i = i mod 251).
  std::vector<unsigned char> bytes(3 * 1048576 + 4321);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i % 251);
  OpenedCdf opened(dir_.Write("o.cdf", bytes), true);
  unsigned char digest[16];
  ASSERT_EQ(cdf::ComputeChecksumMD5_64(opened.file(), static_cast<std::int64_t>(bytes.size()), digest), 1);
  EXPECT_EQ(std::vector<unsigned char>(digest, digest + 16), FromHex("7a7cbf4f401007e361dcd0478c035d61"));
  EXPECT_EQ(cdf::ComputeChecksumMD5_64(opened.file(), static_cast<std::int64_t>(bytes.size()) + 1, digest), 0);
  EXPECT_EQ(cdf::GetChecksumMD5_64(opened.file(), static_cast<std::int64_t>(bytes.size()) - 15, digest), 0);
}

TEST(Checksum, EntriesRefuseAnInvalidId) {
  EXPECT_EQ(CDFVerifyChecksum(nullptr), BAD_CDF_ID);
  EXPECT_EQ(CDFAddChecksum(nullptr), 0);
}

}  // namespace
