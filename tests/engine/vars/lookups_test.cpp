// Lookups of variables, attributes and entries by number and by name, the current
// selections, the entry checks, the emptiness checks, the read-only answers and the
// in-memory name index.
#include "engine/vars/lookups.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/ops/dispatch/cdflib.h"
#include "engine/vars/var_setup.h"
#include "tests/engine/vars/var_fixture.h"

namespace cdf::test {
namespace {

// prefix followed by n in decimal.
std::string Numbered(const char *prefix, int n) {
  std::string name = prefix;
  name += std::to_string(n);
  return name;
}

// Three rVariables and two zVariables ("Bz" in both lists), two attributes.
FileSpec Mixed() {
  FileSpec f;
  f.rDims = {2};
  f.vars = {{.name = "r0", .varys = {-1}},
            {.name = "Bz", .varys = {-1}},
            {.name = "r2", .varys = {-1}},
            {.name = "z0", .z = true},
            {.name = "Bz", .z = true}};
  f.attrs = {{.name = "TITLE", .scope = GLOBAL_SCOPE, .gr = {{0, 10}, {1, 11}}},
             {.name = "UNITS", .scope = VARIABLE_SCOPE, .gr = {{0, 20}, {1, 21}, {2, 22}}, .z = {{0, 30}, {1, 31}, {2, 32}}}};
  return f;
}

TEST(VarIdentity, ZModeNumbering) {
  BuiltCdf b(Mixed());
  OpenCDF *cdf = b.cdf();
  std::int32_t n = -9;
  int z = -9;
  ASSERT_EQ(VarIdentity(cdf, 1, 1, &n, &z, nullptr), CDF_OK);  // zMode 0: the item's list
  EXPECT_EQ(n, 1);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(VarIdentity(cdf, 3, 0, &n, &z, nullptr), NO_SUCH_VAR);
  cdf->zMode = ZMODE_ON_ALL_DIMS;
  ASSERT_EQ(VarIdentity(cdf, 3, 0, &n, &z, nullptr), CDF_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(z, 1);
  ASSERT_EQ(VarIdentity(cdf, 1, 1, &n, &z, nullptr), CDF_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(VarIdentity(cdf, 5, 1, &n, &z, nullptr), NO_SUCH_VAR);
  EXPECT_EQ(VarIdentity(cdf, -1, 1, &n, &z, nullptr), NO_SUCH_VAR);
  // The current variable of zMode 1 is kept in the zVariable slot.
  cdf->curZvarNum = 4;
  EXPECT_EQ(CurrentVarMode(cdf, 0), 1);
  cdf->curZvarNum = 2;
  EXPECT_EQ(CurrentVarMode(cdf, 1), 0);
  Var *var = nullptr;
  ASSERT_EQ(InitCurrentVar64(cdf, 1, &var), CDF_OK);
  EXPECT_EQ(var->isZVar, 0);
  EXPECT_EQ(var->varNum, 2);
  Var *found = nullptr;
  ASSERT_EQ(VarIdentity(cdf, 2, 1, nullptr, nullptr, &found), CDF_OK);
  EXPECT_EQ(found, var);
}

TEST(FindVarByName, TrailingBlanksPrefixesAndTheRVariableFirst) {
  BuiltCdf b(Mixed());
  std::int64_t vdr = 0;
  int isZ = -1;
  ASSERT_EQ(FindVarByName64(b.cdf(), "z0  ", &vdr, &isZ), CDF_OK);
  EXPECT_EQ(vdr, b.layout().zVdrs[0]);
  EXPECT_EQ(isZ, 1);
  EXPECT_EQ(FindVarByName64(b.cdf(), "z", &vdr, &isZ), NO_SUCH_VAR);  // a proper prefix
  EXPECT_EQ(FindVarByName64(b.cdf(), "z00", &vdr, &isZ), NO_SUCH_VAR);
  ASSERT_EQ(FindVarByName64(b.cdf(), "Bz", &vdr, &isZ), CDF_OK);
  EXPECT_EQ(vdr, b.layout().rVdrs[1]);
  EXPECT_EQ(isZ, 0);
}

TEST(StrcmpITB, EqualOnlyUpToTrailingBlanks) {
  EXPECT_EQ(strcmpITB("Bz", "Bz  "), 0);
  EXPECT_EQ(strcmpITB("   ", ""), 0);
  EXPECT_NE(strcmpITB("B", "Bz"), 0);
  EXPECT_LT(strcmpITB("B", "Bz"), 0);
  EXPECT_GT(strcmpITB("Bz", "B"), 0);
  EXPECT_NE(strcmpITB(" Bz", "Bz"), 0);
  EXPECT_LT(strcmpITB("Ba", "Bb"), 0);
}

TEST(FindVarByNumber, StartsAtTheCurrentVariableWhenItLiesBefore) {
  FileSpec f;
  for (int i = 0; i < 6; ++i) f.vars.push_back({.name = Numbered("v", i), .z = true});
  BuiltCdf b(f);
  OpenCDF *cdf = b.cdf();
  std::int64_t vdr = 0;
  ASSERT_EQ(FindVarByNumber64(cdf, 5, 1, &vdr), CDF_OK);
  EXPECT_EQ(vdr, b.layout().zVdrs[5]);
  cdf->curZvarNum = 4;
  cdf->curZvarVdr64 = b.layout().zVdrs[4];
  const std::int64_t before = Reads(b);
  ASSERT_EQ(FindVarByNumber64(cdf, 5, 1, &vdr), CDF_OK);
  EXPECT_EQ(vdr, b.layout().zVdrs[5]);
  const std::int64_t fromCurrent = Reads(b) - before;
  cdf->curZvarNum = -1;
  const std::int64_t again = Reads(b);
  ASSERT_EQ(FindVarByNumber64(cdf, 5, 1, &vdr), CDF_OK);
  EXPECT_LT(fromCurrent, Reads(b) - again);  // two VDRs instead of six
  EXPECT_EQ(FindVarByNumber64(cdf, 6, 1, &vdr), NO_SUCH_VAR);
  EXPECT_EQ(FindVarByNumber64(cdf, -1, 1, &vdr), BAD_VAR_NUM);
}

TEST(FindVarByNumber, ZModeLookupOfAZVariableStartsAtItsHead) {
  BuiltCdf b(Mixed());
  OpenCDF *cdf = b.cdf();
  cdf->zMode = ZMODE_ON_ALL_DIMS;
  cdf->curZvarNum = 2;  // rVariable 2
  cdf->curZvarVdr64 = b.layout().rVdrs[2];
  std::int64_t vdr = 0;
  ASSERT_EQ(FindVarByNumber64(cdf, 1, 1, &vdr), CDF_OK);
  EXPECT_EQ(vdr, b.layout().zVdrs[1]);
  ASSERT_EQ(LocateCurrentVar64(cdf, 1, &vdr, nullptr, nullptr), CDF_OK);
  EXPECT_EQ(vdr, b.layout().rVdrs[2]);
}

TEST(FindVarByNumber, AChainShorterThanItsCountIsCorrupted) {
  FileSpec f;
  for (int i = 0; i < 3; ++i) f.vars.push_back({.name = Numbered("v", i), .z = true});
  BuiltCdf b(f);
  std::int64_t zero = 0;
  b.Poke<rec::Kind::VDR>(b.layout().zVdrs[1], true, rec::at<SEL_VDR_NEXT_VDR>(&zero));
  std::int64_t vdr = 0;
  EXPECT_EQ(FindVarByNumber64(b.cdf(), 2, 1, &vdr), CORRUPTED_V3_CDF);
  EXPECT_EQ(FindVarByName64(b.cdf(), "v2", &vdr, nullptr), NO_SUCH_VAR);  // the wrap revisits, bounded
  int none = 0;
  EXPECT_EQ(VerifyNoRecordsWritten64(b.cdf(), &none), CORRUPTED_V3_CDF);
}

// ---------------------------------------------------------------- attributes and entries

TEST(Attributes, ByNameNumberAndLast) {
  BuiltCdf b(Mixed());
  OpenCDF *cdf = b.cdf();
  std::int64_t adr = 0;
  ASSERT_EQ(FindAttrByName64(cdf, "UNITS ", &adr), CDF_OK);
  EXPECT_EQ(adr, b.layout().adrs[1]);
  EXPECT_EQ(FindAttrByName64(cdf, "UNIT", &adr), NO_SUCH_ATTR);
  ASSERT_EQ(FindAttrByNumber64(cdf, 0, &adr), CDF_OK);
  EXPECT_EQ(adr, b.layout().adrs[0]);
  cdf->curAttrAdr64 = b.layout().adrs[1];  // the walk wraps from the current attribute
  ASSERT_EQ(FindAttrByNumber64(cdf, 0, &adr), CDF_OK);
  EXPECT_EQ(adr, b.layout().adrs[0]);
  EXPECT_EQ(FindAttrByNumber64(cdf, 2, &adr), NO_SUCH_ATTR);
  EXPECT_EQ(FindAttrByNumber64(cdf, -1, &adr), BAD_ATTR_NUM);
  ASSERT_EQ(FindLastAttr64(cdf, &adr), CDF_OK);
  EXPECT_EQ(adr, b.layout().adrs[1]);
}

TEST(Attributes, NoneAtAll) {
  BuiltCdf b(FileSpec{});
  std::int64_t adr = -5;
  EXPECT_EQ(FindAttrByName64(b.cdf(), "x", &adr), NO_SUCH_ATTR);
  ASSERT_EQ(FindLastAttr64(b.cdf(), &adr), CDF_OK);
  EXPECT_EQ(adr, 0);
  int none = 0;
  ASSERT_EQ(VerifyNoEntriesWritten64(b.cdf(), &none), CDF_OK);
  EXPECT_EQ(none, 1);
}

TEST(Emptiness, ChainsEndingBeforeTheirCountAreCorrupted) {
  FileSpec f;
  f.vars = {{.name = "a", .z = true}, {.name = "b", .z = true}};
  f.attrs = {{.name = "x"}, {.name = "y"}};
  BuiltCdf b(f);
  std::int64_t zero = 0;
  b.Poke<rec::Kind::VDR>(b.layout().zVdrs[0], true, rec::at<SEL_VDR_NEXT_VDR>(&zero));
  b.Poke<rec::Kind::ADR>(b.layout().adrs[0], false, rec::at<SEL_ADR_NEXT_ADR>(&zero));
  int none = -1;
  EXPECT_EQ(VerifyNoPadsSpecified64(b.cdf(), &none), CORRUPTED_V3_CDF);
  EXPECT_EQ(VerifyNoEntriesWritten64(b.cdf(), &none), CORRUPTED_V3_CDF);
  EXPECT_EQ(none, -1);  // the flag is not set on failure
}

TEST(Entries, ByNumberLastAndPrevious) {
  BuiltCdf b(Mixed());
  OpenCDF *cdf = b.cdf();
  const std::int64_t units = b.layout().adrs[1];
  const auto &gr = b.layout().grAedrs[1];
  const auto &z = b.layout().zAedrs[1];
  std::int64_t aedr = 0;
  ASSERT_EQ(FindEntryByNumber64(cdf, units, 0, 2, &aedr), CDF_OK);
  EXPECT_EQ(aedr, gr[2]);
  ASSERT_EQ(FindEntryByNumber64(cdf, units, 1, 1, &aedr), CDF_OK);
  EXPECT_EQ(aedr, z[1]);
  EXPECT_EQ(FindEntryByNumber64(cdf, units, 0, 3, &aedr), NO_SUCH_ENTRY);
  EXPECT_EQ(FindEntryByNumber64(cdf, b.layout().adrs[0], 1, 0, &aedr), NO_SUCH_ENTRY);
  ASSERT_EQ(FindLastEntry64(cdf, units, 1, &aedr), CDF_OK);
  EXPECT_EQ(aedr, z[2]);
  ASSERT_EQ(FindLastEntry64(cdf, b.layout().adrs[0], 1, &aedr), CDF_OK);
  EXPECT_EQ(aedr, 0);
  ASSERT_EQ(FindPrevEntry64(cdf, units, gr[2], 0, &aedr), CDF_OK);
  EXPECT_EQ(aedr, gr[1]);
  ASSERT_EQ(FindPrevEntry64(cdf, units, gr[0], 0, &aedr), CDF_OK);
  EXPECT_EQ(aedr, 0);
  EXPECT_EQ(FindPrevEntry64(cdf, units, z[1], 0, &aedr), CORRUPTED_V3_CDF);  // not in that list
}

TEST(Entries, ListsEndingBeforeTheirCountAreCorrupted) {
  BuiltCdf b(Mixed());
  OpenCDF *cdf = b.cdf();
  const std::int64_t units = b.layout().adrs[1];
  std::int64_t zero = 0;
  b.Poke<rec::Kind::AEDR>(b.layout().grAedrs[1][1], false, rec::at<SEL_AEDR_NEXT_AEDR>(&zero));
  std::int64_t aedr = 7;
  EXPECT_EQ(FindEntryByNumber64(cdf, units, 0, 5, &aedr), CORRUPTED_V3_CDF);
  EXPECT_EQ(FindLastEntry64(cdf, units, 0, &aedr), CORRUPTED_V3_CDF);
  EXPECT_EQ(aedr, 7);  // nothing handed out, nothing an appender could link into
  // An attribute chain that ends early: the last attribute is never offset 0.
  b.Poke<rec::Kind::ADR>(b.layout().adrs[0], false, rec::at<SEL_ADR_NEXT_ADR>(&zero));
  std::int64_t adr = 9;
  EXPECT_EQ(FindLastAttr64(cdf, &adr), CORRUPTED_V3_CDF);
  EXPECT_EQ(adr, 9);
  EXPECT_EQ(FindAttrByNumber64(cdf, 1, &adr), CORRUPTED_V3_CDF);
  int none = 0;
  EXPECT_EQ(VerifyNoEntriesWritten64(cdf, &none), CDF_OK);  // attribute 0 has entries
  EXPECT_EQ(none, 0);
}

TEST(EntrySelection, SequentialShortcutAndFallback) {
  BuiltCdf b(Mixed());
  OpenCDF *cdf = b.cdf();
  cdf->curAttrAdr64 = b.layout().adrs[1];
  const auto &gr = b.layout().grAedrs[1];
  ASSERT_EQ(SetCURgrEntry64(cdf, 1, 0), CDF_OK);
  EXPECT_EQ(cdf->curGrEntryAedr64, gr[0]);
  for (int e = 1; e <= 2; ++e) {
    const std::int64_t before = Reads(b);
    ASSERT_EQ(SetCURgrEntry64(cdf, 1, e), CDF_OK);
    EXPECT_EQ(cdf->curGrEntryNum, e);
    EXPECT_EQ(cdf->curGrEntryAedr64, gr[static_cast<std::size_t>(e)]);
    // Scope and number of the ADR (one read), two fields of the current AEDR (one
    // read) and one of the next (a search from the head would read the entry count and
    // the head, then two fields per entry up to the wanted one).
    EXPECT_EQ(Reads(b) - before, 3) << e;
  }
  ASSERT_EQ(SetCURgrEntry64(cdf, 1, 1), CDF_OK);  // backwards: the full search
  EXPECT_EQ(cdf->curGrEntryAedr64, gr[1]);
  ASSERT_EQ(SetCURgrEntry64(cdf, 0, 7), CDF_OK);  // no such entry: selected without a record
  EXPECT_EQ(cdf->curGrEntryNum, 7);
  EXPECT_EQ(cdf->curGrEntryAedr64, -1);
  ASSERT_EQ(SetCURgrEntry64(cdf, 0, -1), CDF_OK);
  EXPECT_EQ(cdf->curGrEntryNum, -1);
}

TEST(EntrySelection, ZModeNumbersNeverShortcutAcrossLists) {
  // Three rVariables; zEntry 1 is rEntry 1, zEntry 5 is zEntry 2 of the zEntry list.
  BuiltCdf b(Mixed());
  OpenCDF *cdf = b.cdf();
  cdf->zMode = ZMODE_ON_ALL_DIMS;
  cdf->curAttrAdr64 = b.layout().adrs[1];
  ASSERT_EQ(SetCURzEntry64(cdf, 1, 1), CDF_OK);
  EXPECT_EQ(cdf->curZEntryAedr64, b.layout().grAedrs[1][1]);
  ASSERT_EQ(SetCURzEntry64(cdf, 1, 5), CDF_OK);
  EXPECT_EQ(cdf->curZEntryNum, 5);
  EXPECT_EQ(cdf->curZEntryAedr64, b.layout().zAedrs[1][2]);
  // In zMode the gr slot of a variable attribute holds no record; a global attribute
  // has no zEntries.
  ASSERT_EQ(SetCURgrEntry64(cdf, 1, 0), CDF_OK);
  EXPECT_EQ(cdf->curGrEntryAedr64, -1);
  cdf->curAttrAdr64 = b.layout().adrs[0];
  ASSERT_EQ(SetCURzEntry64(cdf, 1, 0), CDF_OK);
  EXPECT_EQ(cdf->curZEntryAedr64, -1);
}

struct EntryOpCase {
  int attr;
  std::int32_t zMode, kind;
  CDFstatus status;
};

TEST(CheckEntryOp, ScopeAndZMode) {
  const EntryOpCase cases[] = {
      {0, 0, ENTRY_KIND_GENTRY, CDF_OK},           {0, 0, ENTRY_KIND_RENTRY, ILLEGAL_FOR_SCOPE},
      {0, 0, ENTRY_KIND_ZENTRY, ILLEGAL_FOR_SCOPE}, {1, 0, ENTRY_KIND_GENTRY, ILLEGAL_FOR_SCOPE},
      {1, 0, ENTRY_KIND_RENTRY, CDF_OK},           {1, 2, ENTRY_KIND_RENTRY, ILLEGAL_IN_zMODE},
      {1, 2, ENTRY_KIND_ZENTRY, CDF_OK},
  };
  BuiltCdf b(Mixed());
  for (const EntryOpCase &c : cases) {
    b.cdf()->curAttrAdr64 = b.layout().adrs[static_cast<std::size_t>(c.attr)];
    b.cdf()->zMode = c.zMode;
    EXPECT_EQ(CheckEntryOp64(b.cdf(), c.kind), c.status) << c.attr << " " << c.zMode << " " << c.kind;
  }
}

TEST(CheckEntryOp, AFailedScopeReadTakesTheCdfDown) {
  TempFile file(FileImage(kCurrentRecords, 0xCDF30001u));
  OpenCDF *cdf = NewOpenCDF();
  cdf->workFile = cdf->cdfFile = V_open64(file.path(), "r");
  ASSERT_NE(cdf->cdfFile, nullptr);
  ASSERT_EQ(CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf), FN_END), CDF_OK);
  cdf->curAttrAdr64 = std::int64_t{1} << 40;  // far beyond the file
  EXPECT_EQ(CheckEntryOp64(cdf, ENTRY_KIND_GENTRY), CDF_READ_ERROR);
  EXPECT_EQ(cdf->magic, OPENCDF_MAGIC_ABORTED);
  EXPECT_EQ(cdf->cdfFile, nullptr);
  long mode = 0;
  EXPECT_EQ(CDFlib(FN_CONFIRM, IT_CDF_READ_ONLY_MODE, &mode, FN_END), NO_MORE_ACCESS);
  KillAbortedCDF(cdf, &Cur.cdf);
  EXPECT_EQ(Cur.cdf, nullptr);
}

// ---------------------------------------------------------------- emptiness and states

TEST(Emptiness, RecordsPadsAndEntries) {
  FileSpec f = Mixed();
  int none = -1;
  {
    BuiltCdf b(f);
    ASSERT_EQ(VerifyNoRecordsWritten64(b.cdf(), &none), CDF_OK);
    EXPECT_EQ(none, 1);
    ASSERT_EQ(VerifyNoPadsSpecified64(b.cdf(), &none), CDF_OK);
    EXPECT_EQ(none, 1);
    ASSERT_EQ(VerifyNoEntriesWritten64(b.cdf(), &none), CDF_OK);
    EXPECT_EQ(none, 0);
  }
  f.vars[4].maxRec = 3;
  f.vars[4].flags |= VDR_FLAG_PAD_VALUE;
  f.vars[4].pad = {1, 2, 3, 4};
  f.attrs = {{.name = "empty"}};
  BuiltCdf b(f);
  ASSERT_EQ(VerifyNoRecordsWritten64(b.cdf(), &none), CDF_OK);
  EXPECT_EQ(none, 0);
  ASSERT_EQ(VerifyNoPadsSpecified64(b.cdf(), &none), CDF_OK);
  EXPECT_EQ(none, 0);
  ASSERT_EQ(VerifyNoEntriesWritten64(b.cdf(), &none), CDF_OK);
  EXPECT_EQ(none, 1);
}

TEST(SelectionStates, InitCURobjectsStatesResetsEverything) {
  BuiltCdf b({.rDims = {2, 3}, .vars = {{.name = "r", .varys = {-1, -1}}}});
  OpenCDF *cdf = b.cdf();
  Var *var = nullptr;
  ASSERT_EQ(InitVar64(cdf, 0, 0, &var), CDF_OK);
  var->seqValueOffset64 = 17;
  var->hyperSel.firstRecord = 9;
  var->hyperSel.dimCounts[1] = 1;
  cdf->rVarsHyperSel.recordCount = 40;
  cdf->curRvarNum = 0;
  cdf->curAttrAdr64 = 400;
  cdf->curGrEntryNum = 3;
  cdf->curZEntryAedr64 = 500;
  cdf->workFile->metadata.curAttrIndex = 2;
  InitCURobjectsStates(cdf);
  EXPECT_EQ(cdf->curRvarNum, -1);
  EXPECT_EQ(cdf->curAttrAdr64, -1);
  EXPECT_EQ(cdf->curGrEntryNum, -1);
  EXPECT_EQ(cdf->curZEntryAedr64, -1);
  EXPECT_EQ(cdf->workFile->metadata.curAttrIndex, -1);
  EXPECT_EQ(var->seqValueOffset64, 0);
  EXPECT_EQ(var->hyperSel.firstRecord, 0);
  EXPECT_EQ(var->hyperSel.dimCounts[1], 3);
  EXPECT_EQ(cdf->rVarsHyperSel.recordCount, 1);
  EXPECT_EQ(cdf->rVarsHyperSel.dimCounts[0], 2);
  EXPECT_EQ(cdf->rVarsHyperSel.dimCounts[1], 3);
}

// ---------------------------------------------------------------- read-only answers

TEST(ReadOnlyMode, AnswersFromTheCacheWithOffsetMinusTwo) {
  BuiltCdf b(Mixed());
  OpenCDF *cdf = b.cdf();
  cdf->readOnlyMode = 1;
  std::int64_t adr = 0, aedr = 0;
  ASSERT_EQ(FindAttrByName64(cdf, "UNITS", &adr), CDF_OK);
  EXPECT_EQ(adr, kCachedRecordOffset);
  EXPECT_EQ(cdf->workFile->metadata.curAttrIndex, 1);
  cdf->curAttrAdr64 = adr;
  const std::int64_t reads = Reads(b);
  ASSERT_EQ(FindEntryByNumber64(cdf, adr, 1, 2, &aedr), CDF_OK);
  EXPECT_EQ(aedr, kCachedRecordOffset);
  EXPECT_EQ(cdf->workFile->metadata.curEntryIndex, 2);
  EXPECT_EQ(cdf->workFile->metadata.curEntryIsZ, 1);
  EXPECT_EQ(FindEntryByNumber64(cdf, adr, 1, 3, &aedr), NO_SUCH_ENTRY);  // above the highest
  EXPECT_EQ(Reads(b), reads);  // all from memory
  ASSERT_EQ(SetCURgrEntry64(cdf, 1, 1), CDF_OK);
  EXPECT_EQ(cdf->curGrEntryAedr64, kCachedRecordOffset);
  ASSERT_EQ(FindAttrByNumber64(cdf, 0, &adr), CDF_OK);
  EXPECT_EQ(cdf->workFile->metadata.curAttrIndex, 0);
  ASSERT_EQ(FindLastAttr64(cdf, &adr), CDF_OK);
  EXPECT_EQ(cdf->workFile->metadata.curAttrIndex, 1);
  EXPECT_EQ(FindAttrByNumber64(cdf, 2, &adr), NO_SUCH_ATTR);
  int none = 1;
  ASSERT_EQ(VerifyNoEntriesWritten64(cdf, &none), CDF_OK);
  EXPECT_EQ(none, 0);
  // Switching the mode off leaves no -2 offset selected.
  ResetReadOnlyState64(cdf);
  cdf->readOnlyMode = 0;
  EXPECT_EQ(cdf->curAttrAdr64, -1);
  EXPECT_EQ(cdf->curGrEntryAedr64, -1);
  EXPECT_EQ(cdf->workFile->metadata.curAttrIndex, -1);
  ASSERT_EQ(FindAttrByName64(cdf, "UNITS", &adr), CDF_OK);
  EXPECT_EQ(adr, b.layout().adrs[1]);
}

TEST(ReadOnlyMode, TheConfirmsStatusEndsTheLookup) {
  BuiltCdf b(Mixed());
  ASSERT_EQ(CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END), CDF_OK);
  std::int64_t adr = 0;
  EXPECT_EQ(FindAttrByName64(b.cdf(), "UNITS", &adr), NO_CDF_SELECTED);
  EXPECT_EQ(FindLastAttr64(b.cdf(), &adr), NO_CDF_SELECTED);
  ASSERT_EQ(CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(b.cdf()), FN_END), CDF_OK);
}

// ---------------------------------------------------------------- the name index

TEST(NameIndex, AnswersAsTheWalkAndFollowsChanges) {
  FileSpec f;
  for (int i = 0; i < 40; ++i) f.vars.push_back({.name = Numbered("var", i), .z = true});
  f.vars.push_back({.name = "var7", .z = false});  // an rVariable of a zVariable's name
  f.attrs = {{.name = "A"}, {.name = "B"}, {.name = "C"}};
  BuiltCdf b(f);
  OpenCDF *cdf = b.cdf();
  std::int64_t vdr = 0, adr = 0;
  int isZ = -1;
  for (int pass = 0; pass < 3; ++pass) {
    const std::int64_t before = Reads(b);
    ASSERT_EQ(FindVarByName64(cdf, "var39 ", &vdr, &isZ), CDF_OK);
    EXPECT_EQ(vdr, b.layout().zVdrs[39]);
    EXPECT_EQ(isZ, 1);
    // From the third lookup on only the GDR's chain heads are read.
    if (pass == 2) {
      EXPECT_LE(Reads(b) - before, 2);
    }
  }
  ASSERT_EQ(FindVarByName64(cdf, "var7", &vdr, &isZ), CDF_OK);
  EXPECT_EQ(isZ, 0);
  EXPECT_EQ(FindVarByName64(cdf, "var", &vdr, &isZ), NO_SUCH_VAR);
  for (int pass = 0; pass < 3; ++pass) ASSERT_EQ(FindAttrByName64(cdf, "C", &adr), CDF_OK);
  EXPECT_EQ(adr, b.layout().adrs[2]);
  // A rename written through the work file is seen at once.
  char name[257] = "renamed";
  b.Poke<rec::Kind::VDR>(b.layout().zVdrs[39], true, rec::at<SEL_VDR_NAME>(name));
  EXPECT_EQ(FindVarByName64(cdf, "var39", &vdr, &isZ), NO_SUCH_VAR);
  ASSERT_EQ(FindVarByName64(cdf, "renamed", &vdr, &isZ), CDF_OK);
  EXPECT_EQ(vdr, b.layout().zVdrs[39]);
  char attr[257] = "D";
  b.Poke<rec::Kind::ADR>(b.layout().adrs[2], false, rec::at<SEL_ADR_NAME>(attr));
  EXPECT_EQ(FindAttrByName64(cdf, "C", &adr), NO_SUCH_ATTR);
  InvalidateNameIndex(cdf);
  ASSERT_EQ(FindAttrByName64(cdf, "D", &adr), CDF_OK);
}

// Entry lookups by number walked again over an unchanged file are answered from the
// entry index: as the walk answers, following writes, and never for a damaged list.
TEST(EntryIndex, AnswersAsTheWalkAndFollowsChanges) {
  FileSpec f;
  f.attrs = {{.name = "A", .scope = GLOBAL_SCOPE}, {.name = "B", .scope = GLOBAL_SCOPE, .gr = {{0, 1}}}};
  for (int e = 0; e < 60; ++e) f.attrs[0].gr.push_back({e * 2, e});  // even numbers 0..118
  BuiltCdf b(f);
  OpenCDF *cdf = b.cdf();
  const std::int64_t a = b.layout().adrs[0];
  const auto &aedrs = b.layout().grAedrs[0];
  std::int64_t aedr = 0;
  for (int pass = 0; pass < 3; ++pass) {
    const std::int64_t before = Reads(b);
    for (int e = 0; e < 60; ++e) {
      ASSERT_EQ(FindEntryByNumber64(cdf, a, 0, e * 2, &aedr), CDF_OK);
      EXPECT_EQ(aedr, aedrs[static_cast<std::size_t>(e)]);
      EXPECT_EQ(FindEntryByNumber64(cdf, a, 0, e * 2 + 1, &aedr), NO_SUCH_ENTRY);
    }
    // Once built, a lookup reads only the attribute's list head and count.
    if (pass == 2) {
      EXPECT_LE(Reads(b) - before, 120 * 2);
    }
  }
  EXPECT_EQ(FindEntryByNumber64(cdf, a, 1, 0, &aedr), NO_SUCH_ENTRY);  // the other list
  // Lookups alternating between two attributes' lists keep both indexes.
  for (int pass = 0; pass < 3; ++pass) {
    const std::int64_t before = Reads(b);
    for (int e = 0; e < 60; ++e) {
      ASSERT_EQ(FindEntryByNumber64(cdf, b.layout().adrs[1], 0, 0, &aedr), CDF_OK);
      EXPECT_EQ(aedr, b.layout().grAedrs[1][0]);
      ASSERT_EQ(FindEntryByNumber64(cdf, a, 0, e * 2, &aedr), CDF_OK);
      EXPECT_EQ(aedr, aedrs[static_cast<std::size_t>(e)]);
    }
    if (pass == 2) {
      EXPECT_LE(Reads(b) - before, 120 * 2);
    }
  }
  // A number rewritten through the work file is seen at once.
  std::int32_t renumbered = 1001;
  b.Poke<rec::Kind::AEDR>(aedrs[5], false, rec::at<SEL_AEDR_NUM>(&renumbered));
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(FindEntryByNumber64(cdf, a, 0, 10, &aedr), NO_SUCH_ENTRY);
    ASSERT_EQ(FindEntryByNumber64(cdf, a, 0, 1001, &aedr), CDF_OK);
    EXPECT_EQ(aedr, aedrs[5]);
  }
  // A list cut short: the entries before the cut are found, the rest are corrupted,
  // on every walk.
  std::int64_t zero = 0;
  b.Poke<rec::Kind::AEDR>(aedrs[30], false, rec::at<SEL_AEDR_NEXT_AEDR>(&zero));
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(FindEntryByNumber64(cdf, a, 0, 60, &aedr), CDF_OK);
    EXPECT_EQ(aedr, aedrs[30]);
    EXPECT_EQ(FindEntryByNumber64(cdf, a, 0, 62, &aedr), CORRUPTED_V3_CDF);
    EXPECT_EQ(FindEntryByNumber64(cdf, a, 0, 1, &aedr), CORRUPTED_V3_CDF);
  }
  // A list that loops back to its head within its count: the walk meets entries again
  // and answers the first of each number; the index does the same.
  std::int64_t head = aedrs[0];
  b.Poke<rec::Kind::AEDR>(aedrs[30], false, rec::at<SEL_AEDR_NEXT_AEDR>(&head));
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(FindEntryByNumber64(cdf, a, 0, 0, &aedr), CDF_OK);
    EXPECT_EQ(aedr, aedrs[0]);
    EXPECT_EQ(FindEntryByNumber64(cdf, a, 0, 62, &aedr), NO_SUCH_ENTRY);
  }
}

TEST(NameIndex, RepeatedNamesKeepTheWalksAnswer) {
  // A damaged file with two zVariables of one name: the walk from the head finds the
  // first; the index must not answer differently.
  FileSpec f;
  f.vars = {{.name = "x", .z = true}, {.name = "y", .z = true}, {.name = "x", .z = true}};
  BuiltCdf b(f);
  std::int64_t vdr = 0;
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(FindVarByName64(b.cdf(), "x", &vdr, nullptr), CDF_OK);
    EXPECT_EQ(vdr, b.layout().zVdrs[0]);
  }
  // Two rVariables of one name: the walk starts at the current rVariable.
  f.vars = {{.name = "x"}, {.name = "y"}, {.name = "x"}};
  BuiltCdf r(f);
  r.cdf()->curRvarNum = 1;
  r.cdf()->curRvarVdr64 = r.layout().rVdrs[1];
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(FindVarByName64(r.cdf(), "x", &vdr, nullptr), CDF_OK);
    EXPECT_EQ(vdr, r.layout().rVdrs[2]);
  }
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// Every lookup, selection and set-up over a file with random bytes overwritten: each
// answers with some status, never a crash, an overrun (the sanitizer build) or a hang.
TEST(DamagedFiles, EveryLookupEndsWithAStatus) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 300; ++round) {
    BuiltCdf b(Mixed());
    OpenCDF *cdf = b.cdf();
    const Layout &l = b.layout();
    std::uniform_int_distribution<std::int64_t> where(8, l.eof - 1);
    std::uniform_int_distribution<int> byte(0, 255), how(1, 8);
    for (int n = how(rng); n > 0; --n) {
      const unsigned char value = static_cast<unsigned char>(byte(rng));
      ASSERT_EQ(V_seek64(b.file(), where(rng), 0), 0);
      ASSERT_EQ(V_write64(&value, 1, 1, b.file()), 1u);
    }
    std::int64_t offset = 0;
    int isZ = 0, none = 0;
    Var *var = nullptr;
    for (int z = 0; z <= 1; ++z)
      for (int n = 0; n < (z ? cdf->zVarCount : cdf->rVarCount); ++n) {
        if (InitVar64(cdf, n, z, &var) != CDF_OK) continue;
        unsigned char pads[64];
        if (std::int64_t{var->valueBytes} * 2 <= static_cast<std::int64_t>(sizeof pads)) PadBuffer64(cdf, var, 2, pads);
        // The fill-value lookup of the pad runs through CDFlib: damage it meets there
        // takes the CDF down (every Var freed), which ends this round.
        if (cdf->magic != OPENCDF_MAGIC_VALID) break;
        RecordByteOffset64(cdf, var, 3, &offset);
      }
    if (cdf->magic != OPENCDF_MAGIC_VALID) {
      b.testCdf().ForgetClosedFile();
      continue;
    }
    for (const char *name : {"Bz", "r2", "z0", "nothing"}) FindVarByName64(cdf, name, &offset, &isZ);
    for (int n = 0; n < 3; ++n) FindVarByNumber64(cdf, n, n % 2, &offset);
    FindAttrByName64(cdf, "UNITS", &offset);
    FindAttrByNumber64(cdf, 1, &offset);
    FindLastAttr64(cdf, &offset);
    for (std::size_t a = 0; a < l.adrs.size(); ++a)
      for (int z = 0; z <= 1; ++z) {
        for (int e = 0; e < 4; ++e) FindEntryByNumber64(cdf, l.adrs[a], z, e, &offset);
        FindLastEntry64(cdf, l.adrs[a], z, &offset);
        const auto &list = z ? l.zAedrs[a] : l.grAedrs[a];
        if (!list.empty()) FindPrevEntry64(cdf, l.adrs[a], list.back(), z, &offset);
        cdf->curAttrAdr64 = l.adrs[a];
        for (int e = 0; e < 4; ++e) {
          SetCURgrEntry64(cdf, 1, e);
          SetCURzEntry64(cdf, 1, e);
        }
      }
    VerifyNoRecordsWritten64(cdf, &none);
    VerifyNoPadsSpecified64(cdf, &none);
    VerifyNoEntriesWritten64(cdf, &none);
  }
}

}  // namespace
}  // namespace cdf::test
