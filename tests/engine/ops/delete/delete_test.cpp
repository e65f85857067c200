// FN_DELETE of the current generation through CDFlib: the CDF and exactly its files,
// variables (with the renumbering of later variables and of their entries), attributes,
// entries, and record ranges of standard and compressed variables; refusals that
// change no byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/state/open_cdf.h"
#include "tests/engine/vars/values_fixture.h"
#include "engine/state/var.h"

namespace cdf::test {
namespace {

// The helpers act on whichever CDF is current and change its selections as they go. Tests
// therefore select again before a delete, and most close and reopen the file to judge the stored
// result instead of the state in memory.
class Delete : public ValuesTest {
 protected:
  // The temporary stream is closed at the end of the statement, so the file exists on return.
  static void Touch(const std::string &path) { std::ofstream(path) << "x"; }
  static bool Exists(const std::string &path) { return std::filesystem::exists(path); }
  // Starts at -99 because -1 is a real answer for some items, such as the highest record of an
  // empty variable.
  static long Get(long item) {
    long out = -99;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, item, &out, FN_END));
    return out;
  }
  // Selects the numbered item as a side effect, and it stays selected.
  static std::string Name(long selectItem, long number, long nameItem) {
    char name[CDF_VAR_NAME_LEN256 + 1] = {0};
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, selectItem, number, FN_GET, nameItem, name, FN_END));
    return name;
  }
  // Each value tells where it was written: 100 times the variable number plus the record, so
  // record 2 of variable 2 holds 202. That makes a value traceable after renumbering. The null
  // variance pointer fits a CDF without rDimensions, which is what the callers create.
  static void MakeRvar(const char *name, long records) {
    long num = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, name, CDF_INT4, 1L, VARY, nullptr, &num, FN_END));
    for (long r = 0; r < records; ++r) {
      std::int32_t v = static_cast<std::int32_t>(100 * num + r);
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, num, IT_RVARS_REC_NUMBER, r, FN_PUT, IT_RVAR_VALUE, &v, FN_END));
    }
  }
  static long MakeAttr(const char *name, long scope) {
    long num = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, name, scope, &num, FN_END));
    return num;
  }
  // The selecting item and the data item must be of the same kind, both for gEntries, rEntries or
  // zEntries.
  static void PutEntry(long attr, long entryItem, long entryDataItem, long number, std::int32_t value) {
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, attr, entryItem, number, FN_PUT, entryDataItem, CDF_INT4, 1L,
                                 &value, FN_END));
  }
  static std::int32_t GetEntry(long attr, long entryItem, long entryDataItem, long number) {
    std::int32_t value = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, attr, entryItem, number, FN_GET, entryDataItem, &value, FN_END));
    return value;
  }
  // Opens a closed file again and leaves it current (open validates it).
  void Open(const std::string &name) {
    CDFid id = nullptr;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END));
  }
};

TEST_F(Delete, CdfGoesWithExactlyItsFiles) {
  CDFid id = CreateWith("x", HOST_ENCODING, {{"v"}});
  const std::int32_t one = 1;
  ASSERT_EQ(CDF_OK, PutRecord(0, 0, &one));
  // Near misses that a loose match would take along: a longer extension, another case, a longer
  // name, and a variable file name although this CDF is a single file. X.CDF stays apart only
  // where the file system distinguishes case.
  for (const char *other : {"x.cdf.bak", "X.CDF", "xy.cdf", "x.z7"}) Touch(Path(other));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_DELETE, IT_CDF, FN_END));
  EXPECT_FALSE(Exists(Path("x.cdf")));
  for (const char *other : {"x.cdf.bak", "X.CDF", "xy.cdf", "x.z7"}) EXPECT_TRUE(Exists(Path(other))) << other;
  // Preset to the old handle, so the null check shows that the call stored a new answer.
  CDFid current = id;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END));
  EXPECT_EQ(current, nullptr);
  // The handle of a deleted CDF is refused as an identifier instead of being followed.
  EXPECT_EQ(BAD_CDF_ID, CallCDFlib(FN_SELECT, IT_CDF, id, FN_END));
  EXPECT_EQ(NO_CDF_SELECTED, CallCDFlib(FN_DELETE, IT_CDF, FN_END));
}

TEST_F(Delete, MultiFileCdfGoesWithItsVariableFiles) {
  ASSERT_NE(Create("m"), nullptr);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END));
  MakeRvar("a", 1);
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z", CDF_INT4, 1L, 0L, nullptr, VARY, nullptr, &num, FN_END));
  const std::int32_t one = 1;
  ASSERT_EQ(CDF_OK, PutRecord(0, 0, &one));
  // These variable files carry number 1, but the CDF has one variable of each kind, both number 0.
  // The delete has to go by its own variables, not by a file name pattern.
  for (const char *other : {"m.z1", "m.v1", "m.cdf.bak"}) Touch(Path(other));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  // Makes sure the files were there, so that their absence at the end means something.
  ASSERT_TRUE(Exists(Path("m.v0")));
  ASSERT_TRUE(Exists(Path("m.z0")));
  Open("m");
  // A record range of a multi-file CDF is refused (informational) with its two
  // arguments consumed: the item after it still runs.
  long maxRec = -99;
  EXPECT_EQ(MULTI_FILE_FORMAT, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, 0L, 0L, FN_GET,
                                          IT_ZVAR_MAX_REC, &maxRec, FN_END));
  // 0 has replaced the -99, so the inquiry ran, and record 0 was not deleted.
  EXPECT_EQ(maxRec, 0);
  // Without its files being touched, a single variable of a multi-file CDF cannot be deleted
  // either; only the whole CDF can.
  EXPECT_EQ(UNSUPPORTED_OPERATION, CallCDFlib(FN_DELETE, IT_ZVAR, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_DELETE, IT_CDF, FN_END));
  for (const char *gone : {"m.cdf", "m.v0", "m.z0"}) EXPECT_FALSE(Exists(Path(gone))) << gone;
  for (const char *other : {"m.z1", "m.v1", "m.cdf.bak"}) EXPECT_TRUE(Exists(Path(other))) << other;
}

TEST_F(Delete, RvariableZeroOfThreeRenumbersVariablesAndEntries) {
  ASSERT_NE(Create("r"), nullptr);
  // The deleted variable has the most records, so the highest record of all rVariables must drop
  // as well.
  MakeRvar("a", 5);
  MakeRvar("b", 2);
  MakeRvar("c", 3);
  const long va = MakeAttr("va", VARIABLE_SCOPE);
  for (long n = 0; n < 3; ++n) PutEntry(va, IT_RENTRY, IT_RENTRY_DATA, n, static_cast<std::int32_t>(10 + n));
  // Selects the last entry number, which has no entry once the others have moved down by one.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RENTRY, 2L, FN_END));
  EXPECT_EQ(4, Get(IT_RVARS_MAX_REC));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_DELETE, IT_RVAR, FN_END));
  OpenCDF *cdf = Current();
  // -1 means that no rVariable is selected; the one that takes over number 0 is not selected in
  // its place.
  EXPECT_EQ(cdf->curRvarNum, -1);
  // The selected rEntry number 2 now has no entry; the reselection found that.
  EXPECT_EQ(cdf->curGrEntryAedr64, -1);
  EXPECT_EQ(NO_VAR_SELECTED, CallCDFlib(FN_DELETE, IT_RVAR, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  Open("r");
  EXPECT_EQ(2, Get(IT_CDF_NUM_RVARS));
  // Variable b has records 0 to 1 and c has 0 to 2, so the maximum falls from 4 to 2.
  EXPECT_EQ(2, Get(IT_RVARS_MAX_REC));
  EXPECT_EQ("b", Name(IT_RVAR, 0, IT_RVAR_NAME));
  EXPECT_EQ("c", Name(IT_RVAR, 1, IT_RVAR_NAME));
  std::int32_t v = -1;
  // Variable c was number 2 when written and is now 1, so its record 2 still holds 2 x 100 + 2.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 1L, IT_RVARS_REC_NUMBER, 2L, FN_GET, IT_RVAR_VALUE, &v, FN_END));
  EXPECT_EQ(v, 202);
  // Entry 0 went with its variable. Entries 1 and 2 became 0 and 1 and kept their values 11 and
  // 12.
  EXPECT_EQ(GetEntry(va, IT_RENTRY, IT_RENTRY_DATA, 0), 11);
  EXPECT_EQ(GetEntry(va, IT_RENTRY, IT_RENTRY_DATA, 1), 12);
  EXPECT_EQ(1, Get(IT_ATTR_MAX_RENTRY));
  EXPECT_EQ(2, Get(IT_ATTR_NUM_RENTRIES));
}

TEST_F(Delete, AttributeGoesAndLaterOnesMoveDown) {
  ASSERT_NE(Create("a"), nullptr);
  const long g0 = MakeAttr("g0", GLOBAL_SCOPE), g1 = MakeAttr("g1", GLOBAL_SCOPE);
  PutEntry(g0, IT_GENTRY, IT_GENTRY_DATA, 0, 5);
  PutEntry(g1, IT_GENTRY, IT_GENTRY_DATA, 0, 6);
  // Leaves a gap between entries 0 and 3, which must survive the renumbering of the attribute.
  PutEntry(g1, IT_GENTRY, IT_GENTRY_DATA, 3, 7);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, g0, FN_DELETE, IT_ATTR, FN_END));
  EXPECT_EQ(Current()->curAttrAdr64, -1);
  EXPECT_EQ(NO_ATTR_SELECTED, CallCDFlib(FN_DELETE, IT_ATTR, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  Open("a");
  EXPECT_EQ(1, Get(IT_CDF_NUM_ATTRS));
  EXPECT_EQ("g1", Name(IT_ATTR, 0, IT_ATTR_NAME));
  // The attribute moves from number 1 to 0, but its gEntries keep their own numbers, since these
  // are not tied to variables.
  EXPECT_EQ(GetEntry(0, IT_GENTRY, IT_GENTRY_DATA, 0), 6);
  EXPECT_EQ(GetEntry(0, IT_GENTRY, IT_GENTRY_DATA, 3), 7);
}

TEST_F(Delete, EntryRefusalsChangeNoByte) {
  ASSERT_NE(CreateWith("e", HOST_ENCODING, {{"z"}}), nullptr);
  const long g = MakeAttr("g", GLOBAL_SCOPE), va = MakeAttr("va", VARIABLE_SCOPE);
  PutEntry(g, IT_GENTRY, IT_GENTRY_DATA, 0, 1);
  PutEntry(va, IT_ZENTRY, IT_ZENTRY_DATA, 0, 2);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  // Taken after the close, so the digest at the end compares two finished files.
  const std::string before = Md5(Path("e.cdf"));
  Open("e");
  EXPECT_EQ(ILLEGAL_FOR_SCOPE, CallCDFlib(FN_SELECT, IT_ATTR, va, IT_GENTRY, 0L, FN_DELETE, IT_GENTRY, FN_END));
  EXPECT_EQ(ILLEGAL_FOR_SCOPE, CallCDFlib(FN_SELECT, IT_ATTR, g, IT_ZENTRY, 0L, FN_DELETE, IT_ZENTRY, FN_END));
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_SELECT, IT_ATTR, g, IT_GENTRY, 4L, FN_DELETE, IT_GENTRY, FN_END));
  // Leaves a variable attribute current, so the refusal that follows comes from the zMode and not
  // from the scope.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, IT_ATTR, va, FN_END));
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_DELETE, IT_RENTRY, FN_END));
  // Switches zMode off again, leaving read-only mode as the sole reason for the refusals that
  // follow.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 0L, IT_CDF_READ_ONLY_MODE, READONLY_MODE_ON, FN_END));
  EXPECT_EQ(READ_ONLY_MODE, CallCDFlib(FN_SELECT, IT_ATTR, g, IT_GENTRY, 0L, FN_DELETE, IT_GENTRY, FN_END));
  EXPECT_EQ(READ_ONLY_MODE, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, 0L, 0L, FN_END));
  // Read-only mode is still on, yet the reversed range 3 to 2 is what gets reported: the range is
  // checked before the mode.
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_DELETE, IT_ZVAR_REC_RANGE, 3L, 2L, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(Md5(Path("e.cdf")), before);
  // A delete that is served: the number stays selected with no entry behind it.
  Open("e");
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, g, IT_GENTRY, 0L, FN_DELETE, IT_GENTRY, FN_END));
  EXPECT_EQ(Current()->curGrEntryNum, 0);
  EXPECT_EQ(Current()->curGrEntryAedr64, -1);
  EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_DELETE, IT_GENTRY, FN_END));
  // With the attribute gone, the same call reports the missing attribute, no longer the missing
  // entry.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_DELETE, IT_ATTR, FN_END));
  EXPECT_EQ(NO_ATTR_SELECTED, CallCDFlib(FN_DELETE, IT_GENTRY, FN_END));
}

TEST_F(Delete, StandardRangeRenumbersAlways) {
  ASSERT_NE(CreateWith("s", HOST_ENCODING, {{"z"}}), nullptr);
  // Each record holds its own number, so the values read later show which records survived.
  for (std::int32_t r = 0; r < 10; ++r) ASSERT_EQ(CDF_OK, PutRecord(0, r, &r));
  // Uses the plain item, not the renumbering one, and the later records still move down.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, 3L, 5L, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  Open("s");
  // Ten records less three leaves seven, numbered 0 to 6.
  EXPECT_EQ(6, ZItem(0, IT_ZVAR_MAX_REC));
  const std::vector<std::int32_t> want = {0, 1, 2, 6, 7, 8, 9};
  for (std::int32_t r = 0; r < 7; ++r) {
    std::int32_t v = -1;
    EXPECT_EQ(CDF_OK, GetRecord(0, r, &v));
    EXPECT_EQ(v, want[static_cast<std::size_t>(r)]) << r;
  }
}

// Compressed blocks are cut through the staging area; the area the variable has (two
// records) is smaller than the block (ten), so the block gets a fresh area of its size.
TEST_F(Delete, CompressedCutThroughAFreshStagingArea) {
  // 64 equal values make a record of 256 bytes that compresses well, so the blocks are stored
  // compressed.
  constexpr int kWidth = 64;
  ASSERT_NE(CreateWith("c", HOST_ENCODING, {{"v", CDF_INT4, 1, {kWidth}}}), nullptr);
  MakeCompressed(0, COMPRESSION_GZIP, 6);
  // Ten records per block puts everything written below into one block, so the deleted range lies
  // inside it.
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 10);
  std::vector<std::int32_t> rec(kWidth);
  for (std::int32_t r = 0; r < 10; ++r) {
    std::fill(rec.begin(), rec.end(), r);
    ASSERT_EQ(CDF_OK, PutRecord(0, r, rec.data()));
  }
  Reopen("c");
  MakeAttr("opens the file for writing", GLOBAL_SCOPE);
  // Set only after the block of ten exists and the file has been reopened, so the staging area is
  // sized for two records.
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 2);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE_RENUMBER, 3L, 5L, FN_END));
  // -1 means the staging area holds no records. Anything left in it would carry the old record
  // numbers.
  EXPECT_EQ(ZVarOf(0)->stageFirstRecord, -1);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto b = Bytes(Path("c.cdf"));
  const auto index = Index(b, ZVdrIn(b, 0));
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0].first, 0);
  EXPECT_EQ(index[0].last, 2);
  EXPECT_EQ(index[1].first, 3);
  // The cut splits the block in two: records 0 to 2 stay, and 6 to 9 become 3 to 6.
  EXPECT_EQ(index[1].last, 6);
  for (const IndexEntry &e : index) EXPECT_EQ(BE(b, e.offset + 8, 4), 13);  // CVVRs: equal values compress
  Open("c");
  EXPECT_EQ(6, ZItem(0, IT_ZVAR_MAX_REC));
  const std::vector<std::int32_t> want = {0, 1, 2, 6, 7, 8, 9};
  for (std::int32_t r = 0; r < 7; ++r) {
    EXPECT_EQ(CDF_OK, GetRecord(0, r, rec.data()));
    EXPECT_EQ(rec, std::vector<std::int32_t>(kWidth, want[static_cast<std::size_t>(r)])) << r;
  }
}

// A compressed block that does not inflate to the records its entry names gives the
// codec's error before anything is freed: the block and its entry stay.
TEST_F(Delete, DamagedCompressedBlockIsNotFreed) {
  constexpr int kWidth = 64;
  ASSERT_NE(CreateWith("d", HOST_ENCODING, {{"v", CDF_INT4, 1, {kWidth}}}), nullptr);
  MakeCompressed(0, COMPRESSION_GZIP, 6);
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 10);
  std::vector<std::int32_t> rec(kWidth, 7);
  for (std::int32_t r = 0; r < 10; ++r) ASSERT_EQ(CDF_OK, PutRecord(0, r, rec.data()));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  // The entry now claims records 0..11: the block inflates to two records fewer.
  auto b = Bytes(Path("d.cdf"));
  const auto index = Index(b, ZVdrIn(b, 0));
  ASSERT_EQ(index.size(), 1u);
  // The VDR has the offset of its first index record at 28, and that index record has its number
  // of entry slots at 20.
  const std::int64_t vxr = BE(b, ZVdrIn(b, 0) + 28, 8), slots = BE(b, vxr + 20, 4);
  // The index lists all first records from byte 28, 4 bytes per slot, then all last records. The +
  // 3 picks the low byte of the first big-endian last record; with 7 slots that is 28 + 28 + 3 =
  // 59. It held 9, so the bytes above it are 0 and one byte is enough.
  b[static_cast<std::size_t>(vxr + 28 + 4 * slots + 3)] = 11;
  {
    std::ofstream out(Path("d.cdf"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // Opening normally validates the file. With that off, the damage is met by the delete itself,
  // which is the path under test.
  setenv("CDF_VALIDATE", "no", 1);
  Open("d");
  const CDFstatus s = CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, 3L, 5L, FN_END);
  unsetenv("CDF_VALIDATE");
  // Statuses below -2000 are errors; warnings and informational codes lie above.
  EXPECT_LT(s, -2000);
  // The status must come from the decompression, not from a general check of the file's structure.
  EXPECT_NE(s, CORRUPTED_V3_CDF);
  CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
  const auto after = Bytes(Path("d.cdf"));
  const auto kept = Index(after, ZVdrIn(after, 0));
  ASSERT_EQ(kept.size(), 1u);
  // The same offset shows that the block was neither moved nor written again.
  EXPECT_EQ(kept[0].offset, index[0].offset);
  EXPECT_EQ(BE(after, index[0].offset + 8, 4), 13);  // still a CVVR, not a free record
}

// A compressed sparse-records variable keeps its record numbers whichever item is used.
TEST_F(Delete, CompressedSparseRecordsAreNeverRenumbered) {
  ASSERT_NE(CreateWith("k4", HOST_ENCODING, {{"v"}}), nullptr);
  MakeCompressed(0, COMPRESSION_GZIP, 6);
  SetVdr(0, SEL_VDR_SPARSE_RECORDS, PAD_SPARSERECORDS);
  // Five records per block gives one block for 0 to 4 and another for 10 to 14.
  SetVdr(0, SEL_VDR_BLOCKING_FACTOR, 5);
  // A block of five single values does not compress: DID_NOT_COMPRESS (informational).
  for (std::int32_t r : {0, 1, 2, 3, 4, 10, 11, 12, 13, 14}) ASSERT_GE(PutRecord(0, r, &r), CDF_OK);
  // The range begins inside the first block, crosses the gap and ends inside the second, so both
  // are cut. The check accepts informational statuses, since a shortened block may also fail to
  // compress.
  ASSERT_GE(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE_RENUMBER, 3L, 11L, FN_END), CDF_OK);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  Open("k4");
  // Renumbering would have lowered this; 14 shows that the records after the range kept their
  // places.
  EXPECT_EQ(14, ZItem(0, IT_ZVAR_MAX_REC));
  for (std::int32_t r = 0; r <= 14; ++r) {
    std::int32_t v = -1;
    // Missing now are 3, 4, 10 and 11, which were deleted, and 5 to 9, which were never written.
    // Both groups read alike, as virtual records.
    const bool kept = r <= 2 || r >= 12;
    EXPECT_EQ(GetRecord(0, r, &v), kept ? CDF_OK : VIRTUAL_RECORD_DATA) << r;
    if (kept) {
      EXPECT_EQ(v, r);
    }
  }
  // Every record gone: no index left and no highest record.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, 0L, 20L, FN_END));
  // The range reached to 20, past the highest record 14, and is accepted.
  EXPECT_EQ(-1, ZItem(0, IT_ZVAR_MAX_REC));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const auto b = Bytes(Path("k4.cdf"));
  // The offsets of the first and last index record, at 28 and 36 in the VDR, are both cleared.
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + 28, 8), 0);
  EXPECT_EQ(BE(b, ZVdrIn(b, 0) + 36, 8), 0);
}

}  // namespace
}  // namespace cdf::test
