// The shared variable routines: raising the highest record, unlinking an attribute
// entry, deleting every file of a CDF, and taking a CDF down (AbortAccess64).
#include "engine/vars/shared_var.h"

#include <gtest/gtest.h>


#include "engine/ops/close/abort_access.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/vars/var_setup.h"
#include "tests/engine/vars/var_fixture.h"

namespace cdf::test {
namespace {

using G = rec::Gen64;

template <rec::Kind K, class... Pairs>
CDFstatus Peek(BuiltCdf &b, std::int64_t offset, bool zVar, Pairs... pairs) {
  return rec::Typed<G, K>(rec::ContextFor<G>(b.file(), b.cdf()), offset, zVar, rec::Dir::Read, pairs...);
}

TEST(UpdateMaxRec, RaisesTheVariableAndTheRVariablesHighestRecord) {
  BuiltCdf b({.rDims = {2}, .vars = {{.name = "r", .varys = {-1}}, {.name = "z", .z = true}}});
  OpenCDF *cdf = b.cdf();
  Var *r = nullptr, *z = nullptr;
  ASSERT_EQ(InitVar64(cdf, 0, 0, &r), CDF_OK);
  ASSERT_EQ(InitVar64(cdf, 0, 1, &z), CDF_OK);
  ASSERT_EQ(UpdateMaxRec64(cdf, r, 6), CDF_OK);
  std::int32_t vdrMax = 0, gdrMax = 0;
  ASSERT_EQ(Peek<rec::Kind::VDR>(b, r->vdrOffset64, false, rec::at<SEL_VDR_MAX_REC>(&vdrMax)), CDF_OK);
  ASSERT_EQ(Peek<rec::Kind::GDR>(b, b.layout().gdr, false, rec::at<SEL_GDR_RMAX_REC>(&gdrMax)), CDF_OK);
  EXPECT_EQ(r->maxRecord, 6);
  EXPECT_EQ(vdrMax, 6);
  EXPECT_EQ(gdrMax, 6);
  EXPECT_EQ(cdf->rVarsMaxRec, 6);
  const std::int64_t writes = b.file()->writeCalls;
  ASSERT_EQ(UpdateMaxRec64(cdf, r, 6), CDF_OK);
  ASSERT_EQ(UpdateMaxRec64(cdf, r, 2), CDF_OK);
  EXPECT_EQ(b.file()->writeCalls, writes);  // at or below: nothing written
  ASSERT_EQ(UpdateMaxRec64(cdf, z, 9), CDF_OK);
  EXPECT_EQ(z->maxRecord, 9);
  EXPECT_EQ(cdf->rVarsMaxRec, 6);  // a zVariable leaves the rVariables' record alone
}

// The fields of an attribute's entry lists after a deletion.
struct ListState {
  std::int64_t grHead, zHead;
  std::int32_t grCount, grMax, zCount, zMax;
};

ListState ListsOf(BuiltCdf &b, std::int64_t adr) {
  ADRRecord64 image{};
  EXPECT_EQ(Peek<rec::Kind::ADR>(b, adr, false, rec::whole(&image)), CDF_OK);
  return {image.grEdrHead, image.zEdrHead, image.numGrEntries, image.maxGrEntry, image.numZEntries, image.maxZEntry};
}

TEST(DeleteEntry, UnlinksAndKeepsTheListConsistent) {
  BuiltCdf b({.vars = {},
              .attrs = {{.name = "one", .gr = {{4}}},
                        {.name = "many", .scope = VARIABLE_SCOPE, .gr = {{0}, {7}, {3}}, .z = {{1}, {5}}}}});
  OpenCDF *cdf = b.cdf();
  const Layout &l = b.layout();
  // The only entry: head 0, count 0, highest -1.
  ASSERT_EQ(DeleteEntry64(cdf, l.adrs[0], l.grAedrs[0][0]), CDF_OK);
  ListState s = ListsOf(b, l.adrs[0]);
  EXPECT_EQ(s.grHead, 0);
  EXPECT_EQ(s.grCount, 0);
  EXPECT_EQ(s.grMax, -1);
  // Not the highest: the highest stays and the predecessor skips the entry.
  ASSERT_EQ(DeleteEntry64(cdf, l.adrs[1], l.grAedrs[1][2]), CDF_OK);
  s = ListsOf(b, l.adrs[1]);
  EXPECT_EQ(s.grCount, 2);
  EXPECT_EQ(s.grMax, 7);
  std::int64_t next = -1;
  ASSERT_EQ(Peek<rec::Kind::AEDR>(b, l.grAedrs[1][1], false, rec::at<SEL_AEDR_NEXT_AEDR>(&next)), CDF_OK);
  EXPECT_EQ(next, 0);
  // The highest, in the middle of the list: the new highest comes from a walk.
  ASSERT_EQ(DeleteEntry64(cdf, l.adrs[1], l.grAedrs[1][1]), CDF_OK);
  s = ListsOf(b, l.adrs[1]);
  EXPECT_EQ(s.grCount, 1);
  EXPECT_EQ(s.grMax, 0);
  EXPECT_EQ(s.grHead, l.grAedrs[1][0]);
  // The zEntry list is told by the record type: deleting its head moves the head.
  ASSERT_EQ(DeleteEntry64(cdf, l.adrs[1], l.zAedrs[1][0]), CDF_OK);
  s = ListsOf(b, l.adrs[1]);
  EXPECT_EQ(s.zHead, l.zAedrs[1][1]);
  EXPECT_EQ(s.zCount, 1);
  EXPECT_EQ(s.zMax, 5);
  EXPECT_EQ(s.grCount, 1);
}

TEST(DeleteEntry, ADamagedListIsRefused) {
  BuiltCdf b({.vars = {}, .attrs = {{.name = "a", .gr = {{0}, {1}, {2}}}}});
  const Layout &l = b.layout();
  std::int32_t count = 5;  // more than the chain holds
  b.Poke<rec::Kind::ADR>(l.adrs[0], false, rec::at<SEL_ADR_NUM_GR_ENTRIES>(&count));
  EXPECT_EQ(DeleteEntry64(b.cdf(), l.adrs[0], l.grAedrs[0][2]), CORRUPTED_V3_CDF);
  count = 0;  // an entry in a list that counts none
  b.Poke<rec::Kind::ADR>(l.adrs[0], false, rec::at<SEL_ADR_NUM_GR_ENTRIES>(&count));
  EXPECT_EQ(DeleteEntry64(b.cdf(), l.adrs[0], l.grAedrs[0][0]), CORRUPTED_V3_CDF);
  EXPECT_EQ(ListsOf(b, l.adrs[0]).grHead, l.grAedrs[0][0]);  // nothing written
}

// A directory with a multi-file CDF "mf" made of files by name.
class Files : public ::testing::Test {
 protected:
  std::string Path(const char *name) const { return dir_.Path(name); }
  void Make(const char *name) const { dir_.Make(name); }
  OpenCDF *Record(std::int32_t rVars, std::int32_t zVars) const {
    OpenCDF *cdf = NewOpenCDF();
    const std::string base = Path("mf");
    cdf->pathName = static_cast<char *>(cdf_AllocateMemory(base.size() + 1));
    std::strcpy(cdf->pathName, base.c_str());
    cdf->singleFile = 0;
    cdf->rVarCount = cdf->rVarSlots = rVars;
    cdf->zVarCount = cdf->zVarSlots = zVars;
    cdf->rVarTable = static_cast<Var **>(CallocateMemory(rVars, sizeof(Var *)));
    cdf->zVarTable = static_cast<Var **>(CallocateMemory(zVars, sizeof(Var *)));
    return cdf;
  }
  TempDir dir_;
};

TEST_F(Files, DeleteCDFfilesAttemptsEveryFile) {
  for (const char *name : {"mf.cdf", "mf.v0", "mf.v1", "mf.v3", "mf.z0"}) Make(name);
  OpenCDF *cdf = Record(4, 1);
  // rVariable 1 has its file open: it is deleted through the paged file.
  cdf->rVarTable[1] = NewVar();
  cdf->rVarTable[1]->varFile = V_open64(Path("mf.v1").c_str(), "r");
  ASSERT_NE(cdf->rVarTable[1]->varFile, nullptr);
  EXPECT_EQ(DeleteCDFfiles64(cdf), VAR_DELETE_ERROR);  // mf.v2 is missing
  for (const char *name : {"mf.cdf", "mf.v0", "mf.v1", "mf.v3", "mf.z0"}) EXPECT_FALSE(dir_.Exists(name)) << name;
  EXPECT_EQ(cdf->rVarTable[1]->varFile, nullptr);
  FreeCDFid(cdf, 0);
}

TEST_F(Files, DeleteCDFfilesReportsAMissingCdfFile) {
  OpenCDF *cdf = Record(0, 0);
  cdf->singleFile = 1;
  EXPECT_EQ(DeleteCDFfiles64(cdf), CDF_DELETE_ERROR);
  FreeCDFid(cdf, 0);
}

TEST_F(Files, AbortClosesOrDeletesAndLeavesTheRecordAborted) {
  for (int deleteFiles = 0; deleteFiles <= 1; ++deleteFiles) {
    Make("mf.cdf");
    Make("mf.z0");
    OpenCDF *cdf = Record(0, 1);
    cdf->cdfFile = cdf->workFile = V_open64(Path("mf.cdf").c_str(), "r");
    cdf->stageFile = V_scratch(dir_.Path("").c_str(), "stg");
    cdf->zVarTable[0] = NewVar();
    cdf->zVarTable[0]->varFile = V_open64(Path("mf.z0").c_str(), "r");
    ASSERT_NE(cdf->cdfFile, nullptr);
    ASSERT_EQ(CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_END), CDF_OK);
    AbortAccess64(cdf, 0, deleteFiles);
    EXPECT_EQ(cdf->magic, OPENCDF_MAGIC_ABORTED);
    EXPECT_EQ(cdf->cdfFile, nullptr);
    EXPECT_EQ(cdf->stageFile, nullptr);
    EXPECT_EQ(cdf->pathName, nullptr);
    EXPECT_EQ(cdf->zVarTable, nullptr);
    EXPECT_EQ(dir_.Exists("mf.cdf"), deleteFiles == 0);
    EXPECT_EQ(dir_.Exists("mf.z0"), deleteFiles == 0);
    AbortAccess64(cdf, 1, 0);  // an aborted record is left as it is
    EXPECT_EQ(cdf->magic, OPENCDF_MAGIC_ABORTED);
    long mode = 0;
    EXPECT_EQ(CDFlib(FN_CONFIRM, IT_CDF_READ_ONLY_MODE, &mode, FN_END), NO_MORE_ACCESS);
    KillAbortedCDF(cdf, &Cur.cdf);
  }
}

}  // namespace
}  // namespace cdf::test
