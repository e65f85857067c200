// Random writes of whole records and single values, in every kind of variable, checked
// against an in-memory model before and after the file is closed and opened again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "tests/engine/vars/values_fixture.h"

namespace cdf::test {
namespace {

// The value expected wherever nothing was written. It has to equal the pad the library delivers
// for CDF_INT4, or reads of missing records would differ from the model.
constexpr std::int32_t kInt4Pad = -2147483647;

// What a variable's records should read as: written records (a part write into a
// missing record pads the rest of it first); missing records read as pads, or as the
// previous written record in previous-record mode.
struct Model {
  // Values per record, used to size a padded one. Run and CheckAll compare whole vectors of
  // kValues, so models handed to them need the same length.
  int values = 0;
  bool previous = false;
  // Holds written records only; the key order lets Read find the nearest earlier record and
  // MaxRecord the highest.
  std::map<std::int32_t, std::vector<std::int32_t>> records;

  void PutRecord(std::int32_t r, const std::vector<std::int32_t> &v) { records[r] = v; }
  // A missing record starts as all pads in previous-record mode too; the earlier record is not
  // copied in. Writing 7 at index 2 gives pad, pad, 7, then pads. The index must be below values.
  void PutValue(std::int32_t r, int index, std::int32_t v) {
    auto it = records.find(r);
    if (it == records.end()) it = records.emplace(r, std::vector<std::int32_t>(values, kInt4Pad)).first;
    it->second[index] = v;
  }
  std::vector<std::int32_t> Read(std::int32_t r) const {
    auto it = records.find(r);
    if (it != records.end()) return it->second;
    if (previous && !records.empty()) {
      // Record r is absent here, so lower_bound gives the first later record or end(), and its
      // predecessor is the nearest earlier one. With records 2 and 5, Read(4) returns record 2 and
      // Read(9) record 5, while Read(0) finds begin() and falls through to the pads.
      auto before = records.lower_bound(r);
      if (before != records.begin()) return std::prev(before)->second;
    }
    return std::vector<std::int32_t>(values, kInt4Pad);
  }
  // An empty variable gives -1, which CheckAll expects from IT_ZVAR_MAX_REC as well.
  std::int32_t MaxRecord() const { return records.empty() ? -1 : records.rbegin()->first; }
};

struct Kind {
  const char *what;
  std::int32_t sparse;      // sparse-records mode
  std::int32_t codec;       // 0 none, else compression type
  std::int32_t parm;
};

class ModelValues : public ValuesTest {
 protected:
  static constexpr int kValues = 8;

  // Random operations on variables 0..n-1 (one model each), reads checked as they go.
  void Run(std::vector<Model> &models, int steps, std::uint32_t seed, int records) {
    // The fixed seed makes a failing step repeatable. Adding or reordering a draw changes the
    // operations that follow it.
    std::mt19937 gen(seed);
    for (int step = 0; step < steps; ++step) {
      // The same number picks the model and the zVariable, so models must be in the order the
      // variables were created.
      const long var = static_cast<long>(gen() % models.size());
      Model &m = models[static_cast<std::size_t>(var)];
      const auto r = static_cast<std::int32_t>(gen() % records);
      switch (gen() % 4) {
        case 0:
        case 1: {
          std::vector<std::int32_t> v(kValues);
          for (auto &x : v) x = static_cast<std::int32_t>(gen() % 1000);
          const CDFstatus s = PutRecord(var, r, v.data());
          // DID_NOT_COMPRESS still means the values were kept, so the model is updated as after
          // CDF_OK.
          ASSERT_TRUE(s == CDF_OK || s == DID_NOT_COMPRESS) << s << " put record " << r << " var " << var;
          m.PutRecord(r, v);
          break;
        }
        case 2: {
          const int index = static_cast<int>(gen() % kValues);
          const auto x = static_cast<std::int32_t>(gen() % 1000);
          const CDFstatus s = PutValue(var, r, index, &x);
          ASSERT_TRUE(s == CDF_OK || s == DID_NOT_COMPRESS) << s << " put value " << r << " var " << var;
          m.PutValue(r, index, x);
          break;
        }
        default: {
          std::vector<std::int32_t> got(kValues);
          const CDFstatus s = GetRecord(var, r, got.data());
          // VIRTUAL_RECORD_DATA marks a missing record, but the buffer is filled even then, so the
          // comparison below holds for both statuses.
          ASSERT_TRUE(s == CDF_OK || s == VIRTUAL_RECORD_DATA) << s;
          ASSERT_EQ(got, m.Read(r)) << "read " << r << " var " << var << " step " << step;
        }
      }
    }
  }
  void CheckAll(const std::vector<Model> &models, int records) {
    for (std::size_t var = 0; var < models.size(); ++var) {
      EXPECT_EQ(models[var].MaxRecord(), ZItem(static_cast<long>(var), IT_ZVAR_MAX_REC)) << var;
      // Run writes at most record records - 1, so the last two reads lie past the end: with 60,
      // records 60 and 61 must read as pads or as the last written record.
      for (std::int32_t r = 0; r < records + 2; ++r) {
        std::vector<std::int32_t> got(kValues);
        const CDFstatus s = GetRecord(static_cast<long>(var), r, got.data());
        ASSERT_TRUE(s == CDF_OK || s == VIRTUAL_RECORD_DATA) << s;
        ASSERT_EQ(got, models[var].Read(r)) << "record " << r << " var " << var;
      }
    }
  }
};

TEST_F(ModelValues, EveryKindMatchesTheModelBeforeAndAfterReopening) {
  const Kind kinds[] = {
      {"standard", 0, 0, 0},           {"sparse", PAD_SPARSERECORDS, 0, 0},
      {"sparse previous", PREV_SPARSERECORDS, 0, 0},
      {"run-length", 0, COMPRESSION_RLE, 0}, {"Huffman", 0, COMPRESSION_HUFF, 0},
      {"adaptive Huffman", 0, COMPRESSION_AHUFF, 0}, {"GZIP", 0, COMPRESSION_GZIP, 6},
      {"sparse GZIP", PAD_SPARSERECORDS, COMPRESSION_GZIP, 9},
      {"sparse previous GZIP", PREV_SPARSERECORDS, COMPRESSION_GZIP, 1},
  };
  std::vector<VarDef> defs;
  std::vector<Model> models;
  // Filling both lists in one pass keeps position i the same kind in kinds, defs and models, and
  // the same variable number.
  for (const Kind &k : kinds) {
    defs.push_back({k.what, CDF_INT4, 1, {kValues}});
    models.push_back(Model{kValues, k.sparse == PREV_SPARSERECORDS, {}});
  }
  CreateWith("model", HOST_ENCODING, defs);
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    const long n = static_cast<long>(i);
    if (kinds[i].codec) MakeCompressed(n, kinds[i].codec, kinds[i].parm);
    if (kinds[i].sparse) SetVdr(n, SEL_VDR_SPARSE_RECORDS, kinds[i].sparse);
    // With 4 records to a block, 60 records of a staged variable need at least 15 blocks, so
    // random access keeps changing the staged one.
    SetVdr(n, SEL_VDR_BLOCKING_FACTOR, 4);
  }
  Run(models, 3000, 11, 60);
  CheckAll(models, 60);
  const CDFstatus saved = CallCDFlib(FN_SAVE, IT_CDF, FN_END);
  ASSERT_TRUE(saved == CDF_OK || saved == DID_NOT_COMPRESS) << saved;
  CheckAll(models, 60);
  // Each further round allows ten more record numbers, so it changes old records and can also
  // append new ones, while the models carry over.
  Run(models, 1000, 12, 70);
  Reopen("model");
  CheckAll(models, 70);
  Run(models, 1000, 13, 80);
  Reopen("model");
  CheckAll(models, 80);
  // The closed file passes validation.
  setenv("CDF_VALIDATE", "yes", 1);
  Reopen("model");
  // The environment belongs to the whole process; left set, it would also affect opens in later
  // tests.
  unsetenv("CDF_VALIDATE");
}

TEST_F(ModelValues, MultiFileVariablesMatchTheModel) {
  CDFid id = Create("multi");
  ASSERT_NE(id, nullptr);
  // The format is chosen while the CDF has no variables yet.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END));
  long varys[1] = {VARY}, dims[1] = {kValues}, num = -1;
  for (const char *name : {"a", "b"})
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, name, CDF_INT4, 1L, 1L, dims, VARY, varys, &num, FN_END));
  std::vector<Model> models(2, Model{kValues, false, {}});
  Run(models, 1500, 21, 50);
  CheckAll(models, 50);
  Reopen("multi");
  CheckAll(models, 50);
  // Values lie at record x record size in the variable's own file, with no headers.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  // The suffix z1 is variable number 1, "b", hence models[1] below.
  const auto b = Bytes(Path("multi.z1"));
  ASSERT_EQ(b.size() % (kValues * 4), 0u);
  for (const auto &[r, values] : models[1].records) {
    // Record r takes bytes 32r to 32r + 31, so record 3 needs a file of 128 bytes. Checking this
    // first keeps the comparison inside b.
    ASSERT_LE((r + 1) * kValues * 4, static_cast<std::int64_t>(b.size()));
    EXPECT_EQ(0, std::memcmp(b.data() + r * kValues * 4, values.data(), kValues * 4)) << r;
  }
}

// Three staged variables whose blocks each take a page or more of a staging file of one
// to three pages: the staging file is emptied again and again, nothing is lost.
TEST_F(ModelValues, StagedVariablesSurviveFrequentResets) {
  for (long pages = 1; pages <= 3; ++pages) {
    const std::string name = "resets" + std::to_string(pages);
    // 8 KiB records, blocks of 8: 64 KiB per block.
    std::vector<VarDef> defs = {{"s", CDF_INT4, 1, {2048}}, {"c", CDF_INT4, 1, {2048}}, {"sc", CDF_INT4, 1, {2048}}};
    CreateWith(name, HOST_ENCODING, defs);
    SetVdr(0, SEL_VDR_SPARSE_RECORDS, PAD_SPARSERECORDS);
    MakeCompressed(1, COMPRESSION_GZIP, 1);
    MakeCompressed(2, COMPRESSION_GZIP, 1);
    SetVdr(2, SEL_VDR_SPARSE_RECORDS, PREV_SPARSERECORDS);
    for (long n = 0; n < 3; ++n) SetVdr(n, SEL_VDR_BLOCKING_FACTOR, 8);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_STAGE_CACHE_SIZE, pages, FN_END));
    // Records here have 2048 values instead of kValues, so this test has its own loop rather than
    // using Run and CheckAll.
    std::vector<Model> models(3, Model{2048, false, {}});
    models[2].previous = true;
    std::mt19937 gen(static_cast<std::uint32_t>(pages));
    long previous = -1;
    int resets = 0;
    for (int step = 0; step < 400; ++step) {
      const long var = static_cast<long>(gen() % 3);

      Model &m = models[static_cast<std::size_t>(var)];
      const auto r = static_cast<std::int32_t>(gen() % 40);
      // A third of the steps write one value; the second draw splits the rest evenly between whole
      // records and reads.
      if (gen() % 3 == 0) {
        const int index = static_cast<int>(gen() % 2048);
        const auto x = static_cast<std::int32_t>(gen() % 100);
        long indices[1] = {index};
        ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, var, IT_ZVAR_REC_NUMBER, static_cast<long>(r),
                                     IT_ZVAR_DIM_INDICES, indices, FN_END));
        const CDFstatus s = CallCDFlib(FN_PUT, IT_ZVAR_VALUE, &x, FN_END);
        ASSERT_TRUE(s == CDF_OK || s == DID_NOT_COMPRESS) << s;
        m.PutValue(r, index, x);
      } else if (gen() % 2 == 0) {
        std::vector<std::int32_t> v(2048, static_cast<std::int32_t>(gen() % 100));
        // One repeated value with a single odd one compresses well, and the step number helps tell
        // one write from another.
        v[gen() % 2048] = step;
        const CDFstatus s = PutRecord(var, r, v.data());
        ASSERT_TRUE(s == CDF_OK || s == DID_NOT_COMPRESS) << s;
        m.PutRecord(r, v);
      } else {
        std::vector<std::int32_t> got(2048);
        const CDFstatus s = GetRecord(var, r, got.data());
        ASSERT_TRUE(s == CDF_OK || s == VIRTUAL_RECORD_DATA) << s;
        ASSERT_EQ(got, m.Read(r)) << pages << " var " << var << " record " << r << " step " << step;
      }
      // With one page every switch to another variable empties the staging file.
      if (pages == 1 && previous >= 0 && previous != var && ZVarOf(previous) != nullptr &&
          ZVarOf(previous)->stageAreaOffset64 == -1)
        ++resets;
      previous = var;
    }
    if (pages == 1) {
      // About two thirds of the 400 steps switch variables, so 50 is a loose lower bound. It
      // proves that the resets happened; matching values alone would not.
      EXPECT_GT(resets, 50);
    }
    Reopen(name);
    for (long var = 0; var < 3; ++var)
      for (std::int32_t r = 0; r < 40; ++r) {
        std::vector<std::int32_t> got(2048);
        const CDFstatus s = GetRecord(var, r, got.data());
        ASSERT_TRUE(s == CDF_OK || s == VIRTUAL_RECORD_DATA) << s;
        ASSERT_EQ(got, models[static_cast<std::size_t>(var)].Read(r)) << pages << " var " << var << " record " << r;
      }
    // Closed here because the next pass creates a CDF of its own under another name.
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
}

}  // namespace
}  // namespace cdf::test
