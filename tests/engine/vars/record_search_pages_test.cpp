// The first search of a variable whose value blocks lie pages apart: the walk that
// copies its index reads a few bytes of each block (its record type), and takes only
// the disk block around them into memory, not each block's whole page; every value
// read answers as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/stream/paged_file.h"
#include "tests/support/cdflib_call.h"
#include "tests/support/scratch_dir.h"

namespace cdf::test {
namespace {

constexpr long kPieceRecords = 100000;  // 400,000 bytes of CDF_INT4: about three pages
constexpr long kPieces = 6;

// Two scalar CDF_INT4 zVariables written in pieces that alternate (A, B, A, B, ...):
// each piece is a value block of its own, and A's blocks stand pages apart.
void MakeFile(const std::string &path) {
  CDFid id = nullptr;
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), 0L, static_cast<long *>(nullptr), &id, FN_END), CDF_OK);
  long dims[1] = {1}, varys[1] = {VARY}, a = -1, b = -1;
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "A", CDF_INT4, 1L, 0L, dims, VARY, varys, &a, FN_END), CDF_OK);
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "B", CDF_INT4, 1L, 0L, dims, VARY, varys, &b, FN_END), CDF_OK);
  std::vector<std::int32_t> values(kPieceRecords);
  const long zero[1] = {0}, one[1] = {1};
  for (long piece = 0; piece < kPieces; ++piece) {
    for (long var : {a, b}) {
      for (long i = 0; i < kPieceRecords; ++i)
        values[static_cast<std::size_t>(i)] = static_cast<std::int32_t>((piece * kPieceRecords + i) * (var + 1));
      ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, var, IT_ZVAR_REC_NUMBER, piece * kPieceRecords, IT_ZVAR_REC_COUNT,
                           kPieceRecords, IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, zero, IT_ZVAR_DIM_COUNTS,
                           one, IT_ZVAR_DIM_INTERVALS, one, FN_PUT, IT_ZVAR_HYPERDATA, values.data(), FN_END),
                CDF_OK);
    }
  }
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
}

TEST(RecordSearchPages, TheIndexWalkReadsBlockTypesWithoutTheirPages) {
  ScratchDir dir("apart");
  MakeFile(dir.path());
  CDFsetValidate(0L);
  CDFid id = nullptr;
  ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, dir.path().c_str(), &id, FN_END), CDF_OK);
  CDFsetValidate(VALIDATE_MODE_ON);
  // Records near the start and the end of A: the values written, A's being the
  // record number itself.
  for (long record : {5L, kPieces * kPieceRecords - 3}) {
    std::int32_t value = -1;
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, record, IT_ZVAR_DIM_INDICES,
                         std::vector<long>{0}.data(), FN_GET, IT_ZVAR_VALUE, &value, FN_END),
              CDF_OK);
    EXPECT_EQ(value, record);
  }
  PagedFileStats stats[3];
  std::memset(stats, 0, sizeof stats);
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF_WITH_STATS, &stats[0], &stats[1], &stats[2], FN_END), CDF_OK);
  // The metadata at the front, the index records, and the two pages of the values
  // read (the walk paging in each block's page for its type made it 7).
  EXPECT_LE(stats[0].pageIns, 3) << "pages in " << stats[0].pageIns << ", blocks read " << stats[0].blockReads;
}

}  // namespace
}  // namespace cdf::test
