// The variable and record convenience functions: numbers by name, whole, ranged and
// single records through the caller's buffer, allocating zVariable reads, insertion
// (also with allocation limited), several variables at one record, and deletion from
// every variable. Values are record numbers, so expected contents are written out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cdf.h"
#include "core/memory.h"
#include "core/testing.h"
#include "tests/support/cdflib_call.h"

namespace {

using cdf::test::CallCDFlib;

// Reads the whole file in binary mode, so that no byte is translated. A path that cannot be opened
// gives an empty vector, not an error, so a caller that compares two files must first check that
// it got something.
std::vector<char> FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test starts with an empty CDF in id_. The helpers add variables to whichever CDF they are
// given, fill them with record numbers and read them back. zFlag is 1 for zVariables and 0 for
// rVariables, and goes along with a variable number throughout, because the two kinds are numbered
// separately.
class RecordFunctions : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Create("a", &id_), CDF_OK); }
  void TearDown() override {
    // id_ is still null when Create failed in SetUp, since TearDown runs even then. The CDF is
    // closed before its file is removed. Just id_ is closed here, so a test that creates a further
    // CDF closes that one itself.
    if (id_ != nullptr) CallCDFlib(FN_SELECT, IT_CDF, id_, FN_CLOSE, IT_CDF, FN_END);
    for (const std::string &p : paths_) std::remove(p.c_str());
  }
  CDFstatus Create(const std::string &tag, CDFid *id) {
    // The process id keeps test processes that run at the same time apart, and the tag separates
    // the files of one process. The path goes to CDFcreateCDF without its extension, while removal
    // needs the name with ".cdf".
    const std::string path = "/tmp/record_fns_" + tag + "_" + std::to_string(getpid());
    // Recorded before the create call, so TearDown removes the file whatever that call returns.
    paths_.push_back(path + ".cdf");
    std::remove((path + ".cdf").c_str());
    return CDFcreateCDF(path.c_str(), id);
  }
  long ZVar(CDFid id, const char *name, long dataType, long numElems, std::vector<long> dims,
            std::vector<long> varys = {}) {
    // An empty varys means that every dimension varies. For a scalar both lists are empty and the
    // dimension count passed is 0.
    if (varys.empty()) varys.assign(dims.size(), VARY);
    long n = -1;
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, FN_CREATE, IT_ZVAR, name, dataType, numElems,
                         static_cast<long>(dims.size()), dims.data(), VARY, varys.data(), &n, FN_END),
              CDF_OK);
    // Still -1 if the creation failed, because EXPECT_EQ lets the helper carry on.
    return n;
  }
  long RVar(CDFid id, const char *name) {
    long n = -1;
    // The CDF is created without rVariable dimensions, so an rVariable here is a scalar and there
    // are no dimension variances to pass.
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, FN_CREATE, IT_RVAR, name, CDF_INT4, 1L, VARY, nullptr, &n, FN_END),
              CDF_OK);
    return n;
  }
  // Scalar INT4 records 0..count-1 holding their own numbers.
  void WriteNumbered(CDFid id, int zFlag, long var, int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = i;
    // A failed ASSERT leaves just this helper; the calling test goes on. Because this is a put of
    // all records, the variable ends up with exactly count records, however many it had before.
    ASSERT_EQ(CDFputVarAllRecordsByVarID(id, zFlag, var, count, values.data()), CDF_OK);
  }
  long MaxRec(CDFid id, int zFlag, long var) {
    // The start value differs from -1, the maximum record of a variable without records, so an
    // output left unset is not mistaken for an empty variable.
    long m = -9;
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, zFlag ? IT_ZVAR : IT_RVAR, var, FN_GET,
                         zFlag ? IT_ZVAR_MAX_REC : IT_RVAR_MAX_REC, &m, FN_END),
              CDF_OK);
    return m;
  }
  std::vector<int> Scalars(CDFid id, int zFlag, long var) {
    // Records count from 0, so a maximum of 9 gives 10 values and -1 gives none. One int per
    // record is enough for scalar INT4 variables alone.
    std::vector<int> values(static_cast<std::size_t>(MaxRec(id, zFlag, var) + 1));
    // An empty vector may have a null data pointer, which the get refuses with BAD_ARGUMENT.
    if (!values.empty()) {
      EXPECT_EQ(CDFgetVarAllRecordsByVarID(id, zFlag, var, values.data()), CDF_OK);
    }
    return values;
  }
  CDFid id_ = nullptr;
  // In order of creation: back() is the file that the latest Create call named.
  std::vector<std::string> paths_;
};

TEST_F(RecordFunctions, NumbersByName) {
  RVar(id_, "r0");
  RVar(id_, "r1");
  RVar(id_, "r2");
  ZVar(id_, "za", CDF_INT4, 1, {});
  EXPECT_EQ(CDFgetVarNum(id_, "r2"), 2);
  // The zVariable is created fourth but has number 0, as zVariables are counted apart from
  // rVariables.
  EXPECT_EQ(CDFgetVarNum(id_, "za"), 0);
  EXPECT_EQ(CDFgetVarNum(id_, "none"), NO_SUCH_VAR);
  EXPECT_EQ(CDFgetVarNum(id_, nullptr), BAD_ARGUMENT);
  int buffer[4] = {};
  EXPECT_EQ(CDFgetVarAllRecordsByVarName(id_, "none", buffer), NO_SUCH_VAR);
  // The zVariable-only reads refuse an rVariable's name.
  long count = 0;
  // A non-null start value that is never dereferenced; the check for nullptr then proves that the
  // failing call cleared the pointer.
  void *data = reinterpret_cast<void *>(1);
  EXPECT_EQ(CDFreadzVarDataByVarName(id_, "r1", &count, &data), NO_SUCH_VAR);
  EXPECT_EQ(data, nullptr);
  // The name forms take the rVariable kind from IT_ZVAR_EXISTS.
  WriteNumbered(id_, 0, 1, 3);
  ASSERT_EQ(CDFgetVarAllRecordsByVarName(id_, "r1", buffer), CDF_OK);
  EXPECT_EQ(buffer[2], 2);
}

TEST_F(RecordFunctions, AllRecordsFillTheirBytesOnly) {
  const long z = ZVar(id_, "grid", CDF_INT4, 1, {3, 4});
  // 5 records of 3 × 4 = 12 values. Value i sits at position i, so record r begins with 12 × r.
  std::vector<int> values(60);
  for (int i = 0; i < 60; ++i) values[static_cast<std::size_t>(i)] = i;
  ASSERT_EQ(CDFputVarAllRecordsByVarName(id_, "grid", 5, values.data()), CDF_OK);
  // 5 records × 3 × 4 values × 4 bytes = 240 bytes; the byte after them stays.
  std::vector<unsigned char> back(241, 0xEE);
  ASSERT_EQ(CDFgetVarAllRecordsByVarName(id_, "grid", back.data()), CDF_OK);
  EXPECT_EQ(std::memcmp(back.data(), values.data(), 240), 0);
  EXPECT_EQ(back[240], 0xEE);
  // The variable and record selection stay in place.
  long selected = -1, first = -1, count = -1;
  // No CDF or variable is selected here, so the answers show the state that the get by name left
  // behind.
  ASSERT_EQ(CallCDFlib(FN_CONFIRM, IT_ZVAR, &selected, IT_ZVAR_REC_NUMBER, &first, IT_ZVAR_REC_COUNT, &count,
                       FN_END),
            CDF_OK);
  EXPECT_EQ(selected, z);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 5);
  // A range: records 1 and 2.
  std::vector<int> range(24);
  ASSERT_EQ(CDFgetVarRangeRecordsByVarID(id_, 1, z, 1, 2, range.data()), CDF_OK);
  // Record 1 starts at 1 × 12 = 12, and record 2 ends at 2 × 12 + 11 = 35.
  EXPECT_EQ(range[0], 12);
  EXPECT_EQ(range[23], 35);
  const std::vector<int> sevens(12, 7);
  ASSERT_EQ(CDFputVarRangeRecordsByVarName(id_, "grid", 4, 4, sevens.data()), CDF_OK);
  ASSERT_EQ(CDFgetVarRecordData(id_, 1, z, 4, range.data()), CDF_OK);
  // range[11] held 23 from the range read, and record 4 ended in 59 before the put, so a 7 can
  // come only from the new data.
  EXPECT_EQ(range[11], 7);
}

TEST_F(RecordFunctions, PutAllDeletesTheRecordsPastTheCount) {
  const long z = ZVar(id_, "s", CDF_INT4, 1, {});
  WriteNumbered(id_, 1, z, 10);
  const int three[3] = {30, 31, 32};
  ASSERT_EQ(CDFputVarAllRecordsByVarID(id_, 1, z, 3, three), CDF_OK);
  EXPECT_EQ(MaxRec(id_, 1, z), 2);
  EXPECT_EQ(Scalars(id_, 1, z), (std::vector<int>{30, 31, 32}));
  // Back to 10 records, so that the next put has to extend the variable by two instead of
  // shortening it.
  WriteNumbered(id_, 1, z, 10);
  std::vector<int> twelve(12, 5);
  ASSERT_EQ(CDFputVarAllRecordsByVarID(id_, 1, z, 12, twelve.data()), CDF_OK);
  EXPECT_EQ(MaxRec(id_, 1, z), 11);
}

TEST_F(RecordFunctions, AllocatingReads) {
  const long z = ZVar(id_, "g", CDF_INT4, 1, {3, 4});
  long numRecs = -1, dataType = 0, numElems = 0, numDims = 0, dimSizes[10] = {}, recVary = 0, dimVarys[10] = {};
  void *buffer = reinterpret_cast<void *>(1);
  // No record written: CDF_OK, count 0 and no buffer.
  ASSERT_EQ(CDFreadzVarAllByVarID(id_, z, &numRecs, &dataType, &numElems, &numDims, dimSizes, &recVary, dimVarys,
                                  &buffer),
            CDF_OK);
  EXPECT_EQ(numRecs, 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(dataType, CDF_INT4);
  EXPECT_EQ(numDims, 2);
  std::vector<int> values(24);
  // Starting at 100 makes each value tell its place: record 0 holds 100 to 111 and record 1 holds
  // 112 to 123.
  for (int i = 0; i < 24; ++i) values[static_cast<std::size_t>(i)] = 100 + i;
  ASSERT_EQ(CDFputVarAllRecordsByVarID(id_, 1, z, 2, values.data()), CDF_OK);
  ASSERT_EQ(CDFreadzVarAllByVarName(id_, "g", &numRecs, &dataType, &numElems, &numDims, dimSizes, &recVary, dimVarys,
                                    &buffer),
            CDF_OK);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(numRecs, 2);
  EXPECT_EQ(std::memcmp(buffer, values.data(), 96), 0);
  // The caller owns each buffer these reads return, and must free it before the next read
  // overwrites the pointer.
  CDFdataFree(buffer);
  ASSERT_EQ(CDFreadzVarDataByVarID(id_, z, &numRecs, &buffer), CDF_OK);
  EXPECT_EQ(numRecs, 2);
  EXPECT_EQ(static_cast<int *>(buffer)[23], 123);
  CDFdataFree(buffer);
  ASSERT_EQ(CDFreadzVarRangeDataByVarName(id_, "g", 1, 1, &buffer), CDF_OK);
  EXPECT_EQ(static_cast<int *>(buffer)[0], 112);
  CDFdataFree(buffer);
  // A bad range: CANNOT_ALLOCATE_RECORDS before any call, and no buffer.
  buffer = reinterpret_cast<void *>(1);
  // Both bad ranges end one record before they start, so their length works out as exactly 0: 4 -
  // 5 + 1 and -1 - 0 + 1.
  EXPECT_EQ(CDFreadzVarRangeDataByVarID(id_, z, 5, 4, &buffer), CANNOT_ALLOCATE_RECORDS);
  EXPECT_EQ(buffer, nullptr);
  buffer = reinterpret_cast<void *>(1);
  EXPECT_EQ(CDFreadzVarRangeDataByVarID(id_, z, 0, -1, &buffer), CANNOT_ALLOCATE_RECORDS);
  EXPECT_EQ(buffer, nullptr);
  // One value and the description.
  const long indices[2] = {2, 3};
  ASSERT_EQ(CDFreadzVarValue(id_, z, 1, indices, &buffer), CDF_OK);
  // Record 1 starts 12 values in, and indices {2, 3} lie 2 × 4 + 3 = 11 values further, with the
  // last dimension varying fastest. That gives 123.
  EXPECT_EQ(*static_cast<int *>(buffer), 100 + 12 + 11);
  CDFdataFree(buffer);
  ASSERT_EQ(CDFgetzVarSpec(id_, z, &dataType, &numElems, &numDims, dimSizes, &recVary, dimVarys), CDF_OK);
  EXPECT_EQ(dimSizes[0], 3);
  EXPECT_EQ(dimSizes[1], 4);
  EXPECT_EQ(recVary, VARY);
  EXPECT_EQ(CDFgetzVarSpec(id_, 9, &dataType, &numElems, &numDims, dimSizes, &recVary, dimVarys), NO_SUCH_VAR);
}

TEST_F(RecordFunctions, CharacterPadIsTerminated) {
  const long z = ZVar(id_, "c", CDF_CHAR, 8, {});
  long dataType = 0, numElems = 0;
  void *pad = nullptr;
  const CDFstatus s = CDFreadzVarPadValue(id_, z, &dataType, &numElems, &pad);
  EXPECT_GE(s, CDF_OK);  // NO_PADVALUE_SPECIFIED is passed on
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(numElems, 8);
  // numElems stays 8, the terminator not counted, so the buffer holds one byte more than numElems
  // says.
  EXPECT_EQ(static_cast<char *>(pad)[8], '\0');
  CDFdataFree(pad);
  // A pad of its own comes back as 8 characters and a NUL: 9 bytes.
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, z, FN_PUT, IT_ZVAR_PAD_VALUE, "abcdefgh", FN_END), CDF_OK);
  ASSERT_EQ(CDFreadzVarPadValue(id_, z, &dataType, &numElems, &pad), CDF_OK);
  ASSERT_NE(pad, nullptr);
  // Nine bytes take in the literal's own NUL, so this checks the terminator as well.
  EXPECT_EQ(std::memcmp(pad, "abcdefgh", 9), 0);
  CDFdataFree(pad);
}

// Insertion cases over scalar INT4 records 0..9 that hold their numbers.
struct InsertCase {
  long first, count;
  std::vector<int> expected;  // record values afterwards
};

TEST_F(RecordFunctions, Insertion) {
  // In the first case records 3 to 9 move up to 5 to 11. Inserting at 10 is a plain append with
  // nothing to move, and a count of 0 leaves the variable as it was.
  const InsertCase cases[] = {
      {3, 2, {0, 1, 2, 100, 101, 3, 4, 5, 6, 7, 8, 9}},
      {0, 1, {100, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100}},
      {0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  int n = 0;
  for (const InsertCase &c : cases) {
    const std::string name = "v" + std::to_string(n++);
    // A variable of its own for each case, so no case sees the records of an earlier one.
    const long z = ZVar(id_, name.c_str(), CDF_INT4, 1, {});
    WriteNumbered(id_, 1, z, 10);
    const int fresh[2] = {100, 101};
    ASSERT_EQ(CDFinsertVarRecordsByVarName(id_, name.c_str(), c.first, c.count, fresh), CDF_OK) << c.first;
    EXPECT_EQ(Scalars(id_, 1, z), c.expected) << c.first << " " << c.count;
  }
  // Past the end: 0..9 untouched, the new records at 20 and 21.
  const long z = ZVar(id_, "far", CDF_INT4, 1, {});
  WriteNumbered(id_, 1, z, 10);
  const int fresh[2] = {100, 101};
  ASSERT_EQ(CDFinsertVarRecordsByVarID(id_, 1, z, 20, 2, fresh), CDF_OK);
  EXPECT_EQ(MaxRec(id_, 1, z), 21);
  // This also reads records 10 to 19, which nobody wrote; their values are not checked.
  const std::vector<int> all = Scalars(id_, 1, z);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(all[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(all[20], 100);
  EXPECT_EQ(all[21], 101);
  // Sparse records cannot take insertions.
  const long sparse = ZVar(id_, "sparse", CDF_INT4, 1, {});
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, sparse, FN_PUT, IT_ZVAR_SPARSE_RECORDS, PREV_SPARSERECORDS, FN_END),
            CDF_OK);
  EXPECT_EQ(CDFinsertVarRecordsByVarID(id_, 1, sparse, 0, 1, fresh), CANNOT_INSERT_RECORDS);
  // With nothing to insert, even a sparse variable gives CDF_OK.
  EXPECT_EQ(CDFinsertVarRecordsByVarID(id_, 1, sparse, 0, 0, fresh), CDF_OK);
}

// With memory for only 4 of the 7 records to move, the chunks halve and the file is
// the same byte for byte.
TEST_F(RecordFunctions, InsertionWithLimitedMemoryWritesTheSameFile) {
  constexpr long kValues = 25;  // 100-byte records: 7 of them are 700 bytes
  std::vector<std::vector<char>> files;
  for (int limited = 0; limited < 2; ++limited) {
    CDFid id = nullptr;
    ASSERT_EQ(Create("limit" + std::to_string(limited), &id), CDF_OK);
    const long z = ZVar(id, "w", CDF_INT4, 1, {kValues});
    std::vector<int> values(10 * kValues);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i);
    ASSERT_EQ(CDFputVarAllRecordsByVarID(id, 1, z, 10, values.data()), CDF_OK);
    std::vector<int> fresh(kValues, -1);
    // Inserting at record 3 of 10 moves records 3 to 9, so 700 bytes is the size of moving them
    // all in one piece.
    if (limited) cdf::testing::FailMemoryOfSize(7 * kValues * 4);
    const CDFstatus s = CDFinsertVarRecordsByVarID(id, 1, z, 3, 1, fresh.data());
    // Lifted before the status is checked, since a failed ASSERT would otherwise leave the limit
    // on for later calls and tests.
    cdf::testing::FailMemoryOfSize(0);
    ASSERT_EQ(s, CDF_OK);
    // Closing comes before FileBytes, so that everything has reached the file when it is read.
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    files.push_back(FileBytes(paths_.back()));
  }
  // Two unreadable files would both be empty and compare as equal.
  ASSERT_FALSE(files[0].empty());
  EXPECT_EQ(files[0], files[1]);
}

// 5 Mi records of 4 bytes are 20 MiB: more than the largest first chunk, so the
// records move in two chunks and arrive in order.
TEST_F(RecordFunctions, InsertionInChunksOfAtMostSixteenMebibytes) {
  constexpr int kRecords = 5 << 20;
  const long z = ZVar(id_, "big", CDF_INT4, 1, {});
  WriteNumbered(id_, 1, z, kRecords);
  const int fresh = -1;
  ASSERT_EQ(CDFinsertVarRecordsByVarID(id_, 1, z, 0, 1, &fresh), CDF_OK);
  // The old maximum was kRecords - 1, and one record was added.
  EXPECT_EQ(MaxRec(id_, 1, z), kRecords);
  const std::vector<int> all = Scalars(id_, 1, z);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kRecords) + 1);
  EXPECT_EQ(all[0], -1);
  bool inOrder = true;
  // Stops at the first record out of place and reports once, instead of running an expectation for
  // each of some five million records.
  for (int i = 0; i < kRecords && inOrder; ++i) inOrder = all[static_cast<std::size_t>(i) + 1] == i;
  EXPECT_TRUE(inOrder);
}

TEST_F(RecordFunctions, SeveralVariablesAtOneRecord) {
  const long scalar = ZVar(id_, "d", CDF_REAL8, 1, {});
  const long grid = ZVar(id_, "h", CDF_INT2, 1, {2, 3}, {VARY, NOVARY});
  // The numbers, the names and the data pointers are parallel arrays: entry i of each belongs to
  // the same variable.
  const long nums[2] = {scalar, grid};
  const double d = 1.5;
  const short h[2] = {11, 12};  // 2 values vary, the second dimension does not
  const void *in[2] = {&d, h};
  ASSERT_EQ(CDFputVarsRecordDatabyNums(id_, 1, 2, nums, 0, in), CDF_OK);
  // One byte more than each record needs, 8 + 1 and 2 × 2 + 1, so a copy that runs over shows in
  // the last byte.
  unsigned char outD[9], outH[5];
  std::memset(outD, 0xEE, sizeof outD);
  std::memset(outH, 0xEE, sizeof outH);
  void *out[2] = {outD, outH};
  const char *const names[2] = {"d", "h"};
  ASSERT_EQ(CDFgetVarsRecordDatabyNames(id_, 1, 2, names, 0, out), CDF_OK);
  EXPECT_EQ(std::memcmp(outD, &d, 8), 0);  // 8 bytes copied
  EXPECT_EQ(outD[8], 0xEE);
  EXPECT_EQ(std::memcmp(outH, h, 4), 0);  // 4 bytes copied
  EXPECT_EQ(outH[4], 0xEE);
  // With a count of 0 the null arrays are accepted.
  EXPECT_EQ(CDFgetVarsRecordDatabyNums(id_, 1, 0, nullptr, 0, nullptr), CDF_OK);
  // The first name is valid in both lists, so the refusal has to come from the second entry.
  const char *const unknown[2] = {"d", "nope"};
  EXPECT_EQ(CDFgetVarsRecordDatabyNames(id_, 1, 2, unknown, 0, out), NO_SUCH_VAR);
  const char *const holed[2] = {"d", nullptr};
  EXPECT_EQ(CDFputVarsRecordDatabyNames(id_, 1, 2, holed, 0, in), BAD_ARGUMENT);
}

TEST_F(RecordFunctions, DeleteRecordsForAll) {
  std::vector<std::pair<int, long>> vars;
  for (const char *name : {"r0", "r1"}) vars.push_back({0, RVar(id_, name)});
  for (const char *name : {"z0", "z1", "z2"}) vars.push_back({1, ZVar(id_, name, CDF_INT4, 1, {})});
  // The flag picks the kind, since r0 and z0 share the number 0.
  for (const auto &[zFlag, var] : vars) WriteNumbered(id_, zFlag, var, 3);
  ASSERT_EQ(CDFdeleteRecordsForAll(id_, 0, 0), CDF_OK);
  // Records after the deleted one move down: values 1 and 2 are now records 0 and 1.
  for (const auto &[zFlag, var] : vars) EXPECT_EQ(Scalars(id_, zFlag, var), (std::vector<int>{1, 2})) << var;
}

TEST_F(RecordFunctions, NullArgumentsAreRefused) {
  const long z = ZVar(id_, "s", CDF_INT4, 1, {});
  long n = 0;
  EXPECT_EQ(CDFgetVarRecordData(id_, 1, z, 0, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFgetVarAllRecordsByVarID(id_, 1, z, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFinsertVarRecordsByVarID(id_, 1, z, 0, 1, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFreadzVarDataByVarID(id_, z, &n, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFreadzVarValue(id_, z, 0, nullptr, nullptr), BAD_ARGUMENT);
  // Only the data type pointer is null; n serves as a valid target for the other outputs.
  EXPECT_EQ(CDFgetzVarSpec(id_, z, nullptr, &n, &n, &n, &n, &n), BAD_ARGUMENT);
}

}  // namespace
