// Whole-file-compressed CDFs through CDFlib: open, read, write, save, abort and close;
// the file's compression switched on, changed and off; the gets that describe it;
// damaged containers; and the file on disk never lost when a rewrite fails.
//
// Expected bytes come from outside the library: containers are taken apart by the
// format's table (container_fixture.h), images expanded with zlib's own inflate,
// digests from md5sum, sizes from stat.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>

#include "core/testing.h"
#include "tests/engine/ops/container_fixture.h"
#include "engine/ops/close/abort_access.h"
#include "engine/stream/file_io.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf::test {
namespace {

// The GDR's end of file of a plain current-generation file: the GDR offset sits at
// byte 20 of the file (CDR at 8: record size 8, type 4), the end of file at byte 36
// of the GDR (size 8, type 4, three heads of 8).
std::int64_t PlainEof(const Bytes_t &plain) { return BE(plain, static_cast<std::size_t>(BE(plain, 20, 8)) + 36, 8); }
Bytes_t Body(const Bytes_t &plain) { return Bytes_t(plain.begin() + 8, plain.begin() + PlainEof(plain)); }
Bytes_t Head(const Bytes_t &plain) { return Bytes_t(plain.begin(), plain.begin() + PlainEof(plain)); }

// floor(x + 0.5) of (8 + CCR size + CPR size) x 100 / (usize + 8).
long Percentage(const Container &c) {
  return static_cast<long>(std::floor((8.0 + c.ccrSize + c.cprSize) * 100.0 / (c.uSize + 8.0) + 0.5));
}

// The first length bytes of a file through head and md5sum.
std::string Md5Prefix(const std::string &path, std::int64_t length) {
  const std::string cmd = "head -c " + std::to_string(length) + " '" + path + "' | md5sum";
  FILE *p = popen(cmd.c_str(), "r");
  char buf[33] = {0};
  if (p != nullptr) {
    if (fread(buf, 1, 32, p) != 32) buf[0] = '\0';
    pclose(p);
  }
  return buf;
}

std::string Hex(const Bytes_t &b) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

using ContainerOps = ContainerTest;

// Compression parameters an item hands back at most.
constexpr int kMaxParms = 5;

// Plain -> type t writes the full container at once; t -> 0 gives back the plain
// file byte for byte.
TEST_F(ContainerOps, SwitchingOnWritesTheWholeContainerAndOffGivesThePlainFileBack) {
  const struct {
    long type, parm;
  } cases[] = {{1, 0}, {2, 0}, {3, 0}, {5, 6}, {5, 1}};
  for (const auto &k : cases) {
    const std::string name = "p" + std::to_string(k.type) + "_" + std::to_string(k.parm);
    const Bytes_t plain = MakePlain(name);
    ASSERT_NE(nullptr, Open(name));
    const long parms[1] = {k.parm};
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, k.type, parms, FN_END)) << name;
    const Bytes_t f = Bytes(File(name));
    const Container c = Parse(f);
    EXPECT_EQ(c.magic, 0xCDF30001u);
    EXPECT_EQ(c.mark, 0xCCCC0001u);
    EXPECT_EQ(c.ccrType, 10);
    EXPECT_EQ(c.ccrSize, 32 + static_cast<std::int64_t>(c.image.size()));
    EXPECT_EQ(c.cprOffset, 40 + static_cast<std::int64_t>(c.image.size()));
    EXPECT_EQ(c.uSize, PlainEof(plain) - 8);
    EXPECT_EQ(c.ccrReserved, 0);
    EXPECT_EQ(c.cprSize, 28);
    EXPECT_EQ(c.cprType, 11);
    EXPECT_EQ(c.cType, k.type);
    EXPECT_EQ(c.cprReserved, 0);
    ASSERT_EQ(c.parms, std::vector<std::int32_t>{static_cast<std::int32_t>(k.parm)});
    EXPECT_TRUE(c.tail.empty()) << name;
    if (k.type == 5) {
      EXPECT_EQ(Gunzip(c.image), Body(plain)) << name;
    }
    // The gets answer from the file's bytes: the real percentage, not an empty one.
    long type = -1, got[kMaxParms] = {-1}, pct = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &type, got, &pct, FN_END));
    EXPECT_EQ(type, k.type);
    EXPECT_EQ(got[0], k.parm);
    EXPECT_EQ(pct, Percentage(c));
    long infoType = -1, infoParms[kMaxParms] = {-1}, cSize = 0, uSize = 0;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_FILE_COMPRESSION_INFO, Path(name).c_str(), &infoType, infoParms, &cSize,
                                 &uSize, FN_END));
    EXPECT_EQ(infoType, k.type);
    EXPECT_EQ(cSize, static_cast<long>(f.size()));
    EXPECT_EQ(uSize, c.uSize + 8);
    EXPECT_DOUBLE_EQ(EntryValue(2), 16.0);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    EXPECT_EQ(Bytes(File(name)), f) << "a close without writes leaves the container alone";
    // Back to a plain file: the image, byte for byte.
    ASSERT_NE(nullptr, Open(name));
    EXPECT_DOUBLE_EQ(EntryValue(1), 8.0);
    const long none[1] = {0};
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 0L, none, FN_END));
    EXPECT_EQ(Bytes(File(name)), Head(plain)) << name;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    EXPECT_EQ(Bytes(File(name)), Head(plain)) << name;
    EXPECT_TRUE(Strays().empty());
  }
}

// A container packed here (zlib) opens, validates and reads; opened, read and closed it
// stays byte-identical, its modification time too.
TEST_F(ContainerOps, PackedContainerOpensReadsAndClosesUntouched) {
  const Bytes_t plain = MakePlain("plain");
  Write("packed", Pack(plain));
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, File("packed").c_str(), old, 0));
  const Bytes_t before = Bytes(File("packed"));
  setenv("CDF_VALIDATE", "yes", 1);
  ASSERT_NE(nullptr, Open("packed"));
  unsetenv("CDF_VALIDATE");
  EXPECT_DOUBLE_EQ(EntryValue(2), 16.0);
  long pages = 0;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_CACHE_SIZE, &pages, FN_END));
  EXPECT_EQ(pages, 200000);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(Bytes(File("packed")), before);
  struct stat st;
  ASSERT_EQ(0, stat(File("packed").c_str(), &st));
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_TRUE(Strays().empty());
}

// A write and close rewrite the image and the CCR and carry the CPR over; the new
// image expands (zlib) to a plain file that opens with validation and holds the write.
TEST_F(ContainerOps, WriteAndCloseRewriteTheImageAndKeepTheCpr) {
  const Bytes_t plain = MakePlain("plain");
  const Bytes_t packed = Pack(plain);
  Write("packed", packed);
  ASSERT_NE(nullptr, Open("packed"));
  ASSERT_EQ(CDF_OK, PutEntry(3));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const Bytes_t f = Bytes(File("packed"));
  const Container before = Parse(packed), after = Parse(f);
  EXPECT_NE(after.image, before.image);
  EXPECT_NE(after.ccrSize, before.ccrSize);
  EXPECT_EQ(Bytes_t(f.begin() + after.cprOffset, f.end()),
            Bytes_t(packed.begin() + before.cprOffset, packed.end()));
  Bytes_t expanded = {0xCD, 0xF3, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF};
  const Bytes_t body = Gunzip(after.image);
  ASSERT_EQ(static_cast<std::int64_t>(body.size()), after.uSize);
  expanded.insert(expanded.end(), body.begin(), body.end());
  Write("expanded", expanded);
  setenv("CDF_VALIDATE", "yes", 1);
  ASSERT_NE(nullptr, Open("expanded"));
  unsetenv("CDF_VALIDATE");
  EXPECT_DOUBLE_EQ(EntryValue(3), 24.0);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

// Save writes the container and keeps the CDF open; an abort after more writes leaves
// the file as saved; save, more writes and close keep everything.
TEST_F(ContainerOps, SaveKeepsWorkingAndAnAbortKeepsTheLastSave) {
  Write("packed", Pack(MakePlain("plain")));
  CDFid id = Open("packed");
  ASSERT_NE(nullptr, id);
  ASSERT_EQ(CDF_OK, PutEntry(3));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_END));
  const Bytes_t saved = Bytes(File("packed"));
  const Container c = Parse(saved);
  EXPECT_EQ(static_cast<std::int64_t>(Gunzip(c.image).size()), c.uSize);
  ASSERT_EQ(CDF_OK, PutEntry(4));
  AbortAccess64(static_cast<OpenCDF *>(id), 1, 0);
  EXPECT_EQ(Bytes(File("packed")), saved);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(Bytes(File("packed")), saved);
  EXPECT_TRUE(Strays().empty());

  ASSERT_NE(nullptr, Open("packed"));
  EXPECT_DOUBLE_EQ(EntryValue(3), 24.0);
  EXPECT_EQ(EntryValue(4), -1.0) << "the write after the save was lost with the abort, as it should";
  ASSERT_EQ(CDF_OK, PutEntry(4));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_END));
  ASSERT_EQ(CDF_OK, PutEntry(5));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  ASSERT_NE(nullptr, Open("packed"));
  EXPECT_DOUBLE_EQ(EntryValue(4), 32.0);
  EXPECT_DOUBLE_EQ(EntryValue(5), 40.0);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

// With MD5 the digest follows the CPR after close and covers everything before it;
// save writes none.
TEST_F(ContainerOps, DigestAfterCloseNoneAfterSave) {
  MakePlain("sum", 3, MD5_CHECKSUM);
  ASSERT_NE(nullptr, Open("sum"));
  const long gzip[1] = {6};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, gzip, FN_END));
  ASSERT_EQ(CDF_OK, PutEntry(3));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  Container c = Parse(Bytes(File("sum")));
  ASSERT_EQ(c.tail.size(), 16u);
  EXPECT_EQ(Hex(c.tail), Md5Prefix(File("sum"), c.digestAt));
  setenv("CDF_VALIDATE", "yes", 1);
  ASSERT_NE(nullptr, Open("sum"));
  unsetenv("CDF_VALIDATE");
  ASSERT_EQ(CDF_OK, PutEntry(4));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_END));
  c = Parse(Bytes(File("sum")));
  EXPECT_TRUE(c.tail.empty());
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  c = Parse(Bytes(File("sum")));
  ASSERT_EQ(c.tail.size(), 16u);
  EXPECT_EQ(Hex(c.tail), Md5Prefix(File("sum"), c.digestAt));
}

// The empty form (uncompressed size 0) neither opens nor answers the info item.
TEST_F(ContainerOps, EmptyContainerIsRefused) {
  Bytes_t f;
  for (std::int64_t v : {0xCDF30001LL, 0xCCCC0001LL}) PutBE(&f, v, 4);
  PutBE(&f, 32, 8), PutBE(&f, 10, 4), PutBE(&f, 40, 8), PutBE(&f, 0, 8), PutBE(&f, 0, 4);
  PutBE(&f, 28, 8), PutBE(&f, 11, 4), PutBE(&f, 5, 4), PutBE(&f, 0, 4), PutBE(&f, 1, 4), PutBE(&f, 6, 4);
  Write("empty", f);
  Open("empty", EMPTY_COMPRESSED_CDF);
  long type = 0, parms[kMaxParms] = {0}, cSize = 0, uSize = 0;
  EXPECT_EQ(EMPTY_COMPRESSED_CDF, CallCDFlib(FN_GET, IT_FILE_COMPRESSION_INFO, Path("empty").c_str(), &type, parms,
                                             &cSize, &uSize, FN_END));
  EXPECT_EQ(Bytes(File("empty")), f);
  EXPECT_TRUE(Strays().empty());
}

// Another type or level rewrites the image with the new CPR; refused types and levels
// change nothing; a compressed CDF keeps its format and at least 200000 cache pages.
TEST_F(ContainerOps, ChangingTypeOrLevelAndRefusals) {
  const Bytes_t plain = MakePlain("plain");
  Write("packed", Pack(plain));
  ASSERT_NE(nullptr, Open("packed"));
  const Bytes_t before = Bytes(File("packed"));
  const long level10[1] = {10}, zero[1] = {0}, level9[1] = {9};
  EXPECT_EQ(BAD_COMPRESSION_PARM, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, level10, FN_END));
  EXPECT_EQ(UNKNOWN_COMPRESSION, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 4L, zero, FN_END));
  EXPECT_EQ(CANNOT_CHANGE, CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END));
  EXPECT_EQ(Bytes(File("packed")), before);
  EXPECT_EQ(CACHESIZE_TOO_SMALL, CallCDFlib(FN_SELECT, IT_CDF_CACHE_SIZE, 100L, FN_END));
  long pages = 0;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_CACHE_SIZE, &pages, FN_END));
  EXPECT_EQ(pages, 200000);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_CACHE_SIZE, 300000L, FN_CONFIRM, IT_CDF_CACHE_SIZE, &pages, FN_END));
  EXPECT_EQ(pages, 300000);

  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, level9, FN_END));
  Container c = Parse(Bytes(File("packed")));
  EXPECT_EQ(c.cType, 5);
  EXPECT_EQ(c.parms, std::vector<std::int32_t>{9});
  EXPECT_EQ(Gunzip(c.image), Body(plain));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 1L, zero, FN_END));
  c = Parse(Bytes(File("packed")));
  EXPECT_EQ(c.cType, 1);
  EXPECT_EQ(c.uSize, PlainEof(plain) - 8);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 0L, zero, FN_END));
  EXPECT_EQ(Bytes(File("packed")), Head(plain));
  // Plain: type 0 and 100 percent, the parameters untouched.
  long type = -1, parms[kMaxParms] = {77, 77}, pct = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &type, parms, &pct, FN_END));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(pct, 100);
  EXPECT_EQ(parms[0], 77);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_TRUE(Strays().empty());
}

TEST_F(ContainerOps, MultiFileCdfIsNeverCompressed) {
  Create("multi");
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END));
  const long gzip[1] = {6}, none[1] = {0};
  EXPECT_EQ(CANNOT_COMPRESS, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, gzip, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 0L, none, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

// Damaged containers: refused before anything is expanded when a size does not fit the
// file, with the codec's status when the data are wrong; nothing is left behind, the
// CDF current before stays current, the file is untouched.
TEST_F(ContainerOps, DamagedContainersAreRefusedCleanly) {
  const Bytes_t plain = MakePlain("plain");
  const std::int64_t c = static_cast<std::int64_t>(Pack(plain).size()) - 40 - 28;  // image bytes
  const std::int64_t body = PlainEof(plain) - 8;
  auto packed = [&](Packing k) { return Pack(plain, k); };
  auto cut = [&](std::int64_t length) {
    Bytes_t f = Pack(plain);
    f.resize(static_cast<std::size_t>(length));
    return f;
  };
  auto flipped = [&] {
    Bytes_t f = Pack(plain);
    f[static_cast<std::size_t>(40 + c / 2)] ^= 0x5A;
    return f;
  };
  const struct {
    const char *what;
    Bytes_t bytes;
    CDFstatus expected;
  } cases[] = {
      {"CCR type 9", packed({.ccrType = 9}), CORRUPTED_V3_CDF},
      {"CCR size 31", packed({.ccrSizeDelta = -1 - c}), CORRUPTED_V3_CDF},
      {"CCR past the end", packed({.ccrSizeDelta = 1000}), CORRUPTED_V3_CDF},
      {"CPR past the end", packed({.cprOffsetDelta = 1000}), CORRUPTED_V3_CDF},
      {"CPR inside the image", packed({.cprOffsetDelta = -10}), CORRUPTED_V3_CDF},
      {"CPR type 12", packed({.cprType = 12}), CORRUPTED_V3_CDF},
      {"CPR size past the end", packed({.cprSizeDelta = 100}), CORRUPTED_V3_CDF},
      {"six parameters", packed({.parms = {6, 0, 0, 0, 0, 0}}), TOO_MANY_PARMS},
      {"usize one more", packed({.uSize = body + 1}), ZLIB_DECOMPRESSION_ERROR},
      {"usize one less", packed({.uSize = body - 1}), ZLIB_DECOMPRESSION_ERROR},
      {"usize negative", packed({.uSize = -5}), CORRUPTED_V3_CDF},
      {"usize 2^62", packed({.uSize = 1LL << 62}), ZLIB_DECOMPRESSION_ERROR},
      {"usize largest", packed({.uSize = INT64_MAX}), CORRUPTED_V3_CDF},
      {"cut inside the CCR", cut(20), CORRUPTED_V3_CDF},
      {"cut inside the image", cut(40 + c / 2), CORRUPTED_V3_CDF},
      {"cut inside the CPR", cut(40 + c + 20), CORRUPTED_V3_CDF},
      {"image damaged", flipped(), ZLIB_DECOMPRESSION_ERROR},
      {"unknown type", packed({.cType = 7, .parms = {0}}), UNKNOWN_COMPRESSION},
  };
  CDFid keep = Open("plain");
  ASSERT_NE(nullptr, keep);
  for (const auto &k : cases) {
    Write("bad", k.bytes);
    CDFid id = reinterpret_cast<CDFid>(1);
    EXPECT_EQ(k.expected, CallCDFlib(FN_OPEN, IT_CDF, Path("bad").c_str(), &id, FN_END)) << k.what;
    EXPECT_EQ(nullptr, id) << k.what;
    EXPECT_EQ(keep, Current()) << k.what;
    EXPECT_EQ(Bytes(File("bad")), k.bytes) << k.what;
    EXPECT_TRUE(Strays().empty()) << k.what;
  }
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

// A digest cut short or wrong is a checksum error when validation is on.
TEST_F(ContainerOps, DamagedDigestIsAChecksumError) {
  MakePlain("sum", 3, MD5_CHECKSUM);
  ASSERT_NE(nullptr, Open("sum"));
  const long gzip[1] = {6};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, gzip, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const Bytes_t good = Bytes(File("sum"));
  ASSERT_EQ(Parse(good).tail.size(), 16u);
  Bytes_t wrong = good, shortened = good;
  wrong.back() ^= 1;
  shortened.resize(good.size() - 8);
  setenv("CDF_VALIDATE", "yes", 1);
  for (const Bytes_t &f : {wrong, shortened}) {
    Write("sum", f);
    Open("sum", CHECKSUM_ERROR);
    EXPECT_EQ(nullptr, Current());
    EXPECT_TRUE(Strays().empty());
  }
  unsetenv("CDF_VALIDATE");
}

// Every write, flush, sync and rename of a rewrite failing in turn: the status comes
// back, the CDF is taken down, the old file stays byte-identical and the new one is
// gone. Past the last call the rewrite succeeds.
TEST_F(ContainerOps, FailedRewriteNeverLosesTheFile) {
  const Bytes_t packed = Pack(MakePlain("plain"));
  for (const bool save : {false, true}) {
    for (const testing::IoOp op : {testing::IoOp::kWrite, testing::IoOp::kFlush, testing::IoOp::kSync, testing::IoOp::kRename}) {
      int failures = 0;
      for (long n = 1; n < 400; ++n) {
        Write("packed", packed);
        ASSERT_NE(nullptr, Open("packed"));
        ASSERT_EQ(CDF_OK, PutEntry(3));
        testing::FailIoNth(op, n, 1000);
        const CDFstatus status = CallCDFlib(save ? FN_SAVE : FN_CLOSE, IT_CDF, FN_END);
        testing::ClearIoFailures();
        if (status == CDF_OK) {
          if (save) {
            ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
          }
          ASSERT_NE(nullptr, Open("packed"));
          EXPECT_DOUBLE_EQ(EntryValue(3), 24.0);
          ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
          break;
        }
        ++failures;
        EXPECT_TRUE(status == CDF_WRITE_ERROR || status == CDF_CLOSE_ERROR) << status;
        EXPECT_EQ(Bytes(File("packed")), packed) << "call " << n << " of op " << static_cast<int>(op);
        if (Current() != nullptr) {
          // Only a save whose copy's pages cannot be written keeps the CDF open.
          EXPECT_TRUE(save);
          EXPECT_EQ(status, CDF_WRITE_ERROR);
          AbortAccess64(static_cast<OpenCDF *>(Current()), 0, 0);
          EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
          EXPECT_EQ(Bytes(File("packed")), packed);
        }
        EXPECT_EQ(nullptr, Current());
        EXPECT_TRUE(Strays().empty()) << "call " << n << " of op " << static_cast<int>(op);
      }
      EXPECT_GT(failures, 0) << "op " << static_cast<int>(op) << (save ? " at save" : " at close");
    }
  }
  // Switching on: the plain file stays as it was when the container cannot be written.
  const Bytes_t plain = Bytes(File("plain"));
  for (const testing::IoOp op : {testing::IoOp::kWrite, testing::IoOp::kRename}) {
    ASSERT_NE(nullptr, Open("plain"));
    testing::FailIoNth(op, 1, 1000);
    const long gzip[1] = {6};
    const CDFstatus status = CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, gzip, FN_END);
    testing::ClearIoFailures();
    EXPECT_EQ(status, op == testing::IoOp::kRename ? CDF_DELETE_ERROR : CDF_WRITE_ERROR);
    EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, gzip, FN_END));
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    EXPECT_EQ(Bytes(File("plain")), plain);
    EXPECT_TRUE(Strays().empty());
  }
}

// The new file gets the old one's permission bits; when it cannot be made at all (its
// directory gone), the status is CDF_CREATE_ERROR and the old file stays.
TEST_F(ContainerOps, ReplacementKeepsTheModeAndAFailedCreateKeepsTheFile) {
  const Bytes_t packed = Pack(MakePlain("plain"));
  Write("packed", packed);
  ASSERT_EQ(0, chmod(File("packed").c_str(), 0604));
  ASSERT_NE(nullptr, Open("packed"));
  ASSERT_EQ(CDF_OK, PutEntry(3));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  struct stat st;
  ASSERT_EQ(0, stat(File("packed").c_str(), &st));
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  Write("packed", packed);
  ASSERT_NE(nullptr, Open("packed"));
  ASSERT_EQ(CDF_OK, PutEntry(3));
  const std::string moved = dir_ + ".moved";
  ASSERT_EQ(0, rename(dir_.c_str(), moved.c_str()));
  const CDFstatus status = CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
  ASSERT_EQ(0, rename(moved.c_str(), dir_.c_str()));
  EXPECT_EQ(status, CDF_CREATE_ERROR);
  EXPECT_EQ(nullptr, Current());
  EXPECT_EQ(Bytes(File("packed")), packed);
  EXPECT_TRUE(Strays().empty());
}

// A file-size limit that the new container crosses: the write fails, the old file stays.
TEST_F(ContainerOps, FileSizeLimitLeavesTheOldFile) {
  const Bytes_t packed = Pack(MakePlain("plain"));
  Write("packed", packed);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(packed.size() + 64), static_cast<rlim_t>(packed.size() + 64)};
    setrlimit(RLIMIT_FSIZE, &limit);
    CDFid id = nullptr;
    if (CallCDFlib(FN_OPEN, IT_CDF, Path("packed").c_str(), &id, FN_END) != CDF_OK) _exit(10);
    // 64 KiB of values that do not compress: the new container outgrows the limit.
    std::vector<double> noise(8192);
    std::uint64_t x = 88172645463325252ull;
    for (double &v : noise) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      v = static_cast<double>(x);
    }
    if (CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, 9L, FN_PUT, IT_GENTRY_DATA, CDF_REAL8, 8192L, noise.data(),
                   FN_END) != CDF_OK)
      _exit(11);
    const CDFstatus status = CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
    _exit(status == CDF_WRITE_ERROR ? 0 : 12);
  }
  int wstatus = 0;
  ASSERT_EQ(child, waitpid(child, &wstatus, 0));
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(0, WEXITSTATUS(wstatus));
  EXPECT_EQ(Bytes(File("packed")), packed);
  EXPECT_TRUE(Strays().empty());
}

// Peak memory of a child process, in KiB (VmHWM), after the peak was reset.
long PeakKiB() {
  FILE *f = std::fopen("/proc/self/status", "r");
  char line[256];
  long kib = -1;
  while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  if (f != nullptr) std::fclose(f);
  return kib;
}

// With a budget of 16 pages, a 64 MiB image is opened, written and closed without its
// size showing in memory: no buffer is sized by the image.
TEST_F(ContainerOps, LargeImageStaysWithinThePageBudget) {
  constexpr long kValues = 64L * 1024 * 1024 / 8;
  {
    Create("big");
    long num = 0;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "values", GLOBAL_SCOPE, &num, FN_END));
    std::vector<double> v(kValues);
    for (long i = 0; i < kValues; ++i) v[i] = static_cast<double>(i % 4096);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_REAL8, kValues, v.data(),
                                 FN_END));
    const long gzip[1] = {1};
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 5L, gzip, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    testing::SetPageBudget(16);
    FILE *reset = std::fopen("/proc/self/clear_refs", "w");
    if (reset == nullptr || std::fputs("5", reset) < 0) _exit(20);
    std::fclose(reset);
    const long base = PeakKiB();
    CDFid id = nullptr;
    if (CallCDFlib(FN_OPEN, IT_CDF, Path("big").c_str(), &id, FN_END) != CDF_OK) _exit(21);
    double one = 1.5;
    if (CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, 1L, FN_PUT, IT_GENTRY_DATA, CDF_REAL8, 1L, &one, FN_END) !=
        CDF_OK)
      _exit(22);
    if (CallCDFlib(FN_CLOSE, IT_CDF, FN_END) != CDF_OK) _exit(23);
    const long grown = PeakKiB() - base;
    std::fprintf(stderr, "peak grew by %ld KiB\n", grown);
    _exit(grown < 16 * 128 + 32 * 1024 ? 0 : 24);
  }
  int wstatus = 0;
  ASSERT_EQ(child, waitpid(child, &wstatus, 0));
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(0, WEXITSTATUS(wstatus));
  ASSERT_NE(nullptr, Open("big"));
  double one = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, 1L, FN_GET, IT_GENTRY_DATA, &one, FN_END));
  EXPECT_DOUBLE_EQ(one, 1.5);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

}  // namespace
}  // namespace cdf::test
