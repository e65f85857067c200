// Validation of a file whose records lie many pages apart: the validator reads a few
// bytes of each record, and its verdicts and finding lines are those of the format's
// rules whatever way the work file serves those reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/integrity/integrity_fixture.h"
#include "engine/integrity/validation.h"
#include "engine/records/records64.h"

namespace {

using cdf::test::CallCDFlib;
using cdf::test::CapturedStdout;
using cdf::test::FindingLines;
using cdf::test::Lines;
using cdf::test::OpenedCdf;
using cdf::test::ReadAll;
using cdf::test::ScratchDir;

constexpr long kPieceRecords = 100000;  // 400,000 bytes of CDF_INT4: about three pages
constexpr std::int64_t kCdr = 8, kGdr = 320;
constexpr std::int64_t kPage = cdf::kPageBytes;

// Two scalar CDF_INT4 zVariables written in pieces that alternate: A, B, A, B. Each
// piece is a value block of its own, so four blocks stand pages apart in the file.
std::string MakeFile(const ScratchDir &dir) {
  const std::string path = dir.path() + "/apart";
  CDFid id = nullptr;
  EXPECT_EQ(CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, static_cast<long *>(nullptr), &id, FN_END), CDF_OK);
  long dims[1] = {1}, varys[1] = {VARY}, a = -1, b = -1;
  EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "A", CDF_INT4, 1L, 0L, dims, VARY, varys, &a, FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "B", CDF_INT4, 1L, 0L, dims, VARY, varys, &b, FN_END), CDF_OK);
  std::vector<std::int32_t> values(kPieceRecords);
  for (long i = 0; i < kPieceRecords; ++i) values[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(i);
  const long zero[1] = {0}, one[1] = {1};
  for (long first : {0L, kPieceRecords}) {
    for (long var : {a, b}) {
      EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, var, IT_ZVAR_REC_NUMBER, first, IT_ZVAR_REC_COUNT, kPieceRecords,
                           IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS, one,
                           IT_ZVAR_DIM_INTERVALS, one, FN_PUT, IT_ZVAR_HYPERDATA, values.data(), FN_END),
                CDF_OK);
    }
  }
  EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  return path + ".cdf";
}

std::int64_t BE(const std::vector<unsigned char> &bytes, std::int64_t at, int width) {
  std::int64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | bytes[static_cast<std::size_t>(at + i)];
  return v;
}
void PutBE(std::vector<unsigned char> *bytes, std::int64_t at, int width, std::int64_t value) {
  for (int i = width - 1; i >= 0; --i, value >>= 8) (*bytes)[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(value);
}

struct Outcome {
  CDFstatus status;
  std::string out;
  std::int64_t pageIns;  // pages the validation brought into the work file's cache
};

Outcome Validate(const std::string &path) {
  OpenedCdf opened(path, true);
  EXPECT_TRUE(opened.ok());
  std::int64_t eof = 0;
  EXPECT_EQ(cdf::ReadGDR64(opened.file(), kGdr, SEL_GDR_EOF, &eof, SEL_END), CDF_OK);
  const std::int64_t before = opened.file()->pageIns;
  Outcome run{CDF_OK, "", 0};
  run.out = CapturedStdout([&] { run.status = cdf::ValidateCDF64(opened.cdf(), opened.file(), kCdr, eof, 1); });
  run.pageIns = opened.file()->pageIns - before;
  return run;
}

// The offsets of the value blocks the scan checked, from its progress lines.
std::vector<std::int64_t> BlocksChecked(const std::string &out) {
  std::vector<std::int64_t> at;
  const std::string mark = "  Checking VVR...@";
  for (const std::string &line : Lines(out))
    if (line.rfind(mark, 0) == 0) at.push_back(std::stoll(line.substr(mark.size())));
  return at;
}

TEST(ValidationOfRecordsPagesApart, VerdictsAndFindingsFollowTheRecords) {
  ScratchDir dir;
  const std::string path = MakeFile(dir);
  const std::vector<unsigned char> good = ReadAll(path);
  ASSERT_GT(good.size(), static_cast<std::size_t>(12 * kPage));

  const Outcome sound = Validate(path);
  EXPECT_EQ(sound.status, CDF_OK);
  EXPECT_TRUE(FindingLines(sound.out).empty()) << sound.out;
  const std::vector<std::int64_t> blocks = BlocksChecked(sound.out);
  ASSERT_EQ(blocks.size(), 4u) << sound.out;
  std::set<std::int64_t> pages;
  for (std::int64_t at : blocks) {
    // Record type 7 (VVR) and a size of the 12-byte header plus 400,000 value bytes,
    // read from the file's own bytes (big-endian fields of the record tables).
    EXPECT_EQ(BE(good, at + 8, 4), 7) << at;
    EXPECT_EQ(BE(good, at, 8), 12 + 4 * kPieceRecords) << at;
    pages.insert(at / kPage);
  }
  EXPECT_EQ(pages.size(), 4u) << "each block in a page of its own";
  EXPECT_LT(sound.pageIns, 4) << "the blocks' headers are read without their pages";

  struct Case {
    const char *what;
    int block;          // which block's header is changed
    std::int64_t field; // offset in the header
    int width;
    std::int64_t value;
    std::string line;   // the finding, with the block's offset in place of @
  };
  const std::vector<Case> cases = {
      {"type of the third block", 2, 8, 4, 99, "ERROR...CDF: an invalid internal record type (@) (99)"},
      {"size of the fourth block", 3, 0, 8, 0, "ERROR...CDF: an invalid internal record size  (@) (0)"},
      {"size of the second block past the end", 1, 0, 8, static_cast<std::int64_t>(good.size()) * 2,
       "ERROR...CDF: an invalid internal record size  (@) (" + std::to_string(good.size() * 2) + ")"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = good;
    const std::int64_t at = blocks[static_cast<std::size_t>(c.block)];
    PutBE(&bytes, at + c.field, c.width, c.value);
    const std::string damaged = dir.Write("damaged.cdf", bytes);
    const Outcome run = Validate(damaged);
    EXPECT_EQ(run.status, CORRUPTED_V3_CDF);
    std::string line = c.line;
    line.replace(line.find('@') + 1, 0, std::to_string(at));
    const std::vector<std::string> found = FindingLines(run.out);
    ASSERT_EQ(found.size(), 1u) << run.out;
    EXPECT_EQ(found[0], line);
    // The whole open gives the same verdict.
    CDFid id = nullptr;
    const std::string name = damaged.substr(0, damaged.size() - 4);
    EXPECT_EQ(CallCDFlib(FN_OPEN, IT_CDF, name.c_str(), &id, FN_END), CORRUPTED_V3_CDF);
  }
}

// A file cut inside the last block's header: its size field lies on disk, its type
// does not. The scan reads the header's two fields together where it can; here the
// size must still be read and judged alone, so a bad size is the finding, and a sound
// size leaves the type unreadable: a read failure, no finding.
TEST(ValidationOfRecordsPagesApart, AHeaderCutShortIsJudgedFieldByField) {
  ScratchDir dir;
  const std::string path = MakeFile(dir);
  const std::vector<unsigned char> good = ReadAll(path);
  const std::vector<std::int64_t> blocks = BlocksChecked(Validate(path).out);
  ASSERT_EQ(blocks.size(), 4u);
  const std::int64_t at = blocks[3];
  struct Case {
    const char *what;
    std::int64_t size;  // written into the cut header; -1 leaves it as it is
    CDFstatus status;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"size 0", 0, CORRUPTED_V3_CDF, "ERROR...CDF: an invalid internal record size  (@" + std::to_string(at) + ") (0)"},
      {"sound size", -1, CDF_READ_ERROR, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes(good.begin(), good.begin() + at + 10);
    if (c.size >= 0) PutBE(&bytes, at, 8, c.size);
    const Outcome run = Validate(dir.Write("cut.cdf", bytes));
    EXPECT_EQ(run.status, c.status);
    const std::vector<std::string> found = FindingLines(run.out);
    if (c.line.empty()) {
      EXPECT_TRUE(found.empty()) << run.out;
    } else {
      ASSERT_EQ(found.size(), 1u) << run.out;
      EXPECT_EQ(found[0], c.line);
    }
  }
}

}  // namespace
