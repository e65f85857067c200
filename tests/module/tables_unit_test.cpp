// The module's message, routine and keyword tables, checked for what makes them work
// rather than restated row by row: the messages answer to the numbers the module's
// code raises them by, each routine table is in the name order the host's lookup
// expects and every routine in it is found by name once the module is loaded, and
// every keyword table is in name order, has the shape the host's keyword parse reads
// and gives each keyword a value slot.
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "keywords.h"
#include "tests/module/module_fixture.h"
#include "spine.h"
#include "tables.h"

namespace cdfzem_test {
namespace {

// Each message number the module's code uses, with the name of the message it must
// raise: the number is the message's index in the block.
struct NumberedMessage {
  int number;
  const char *name;
};
#define NUMBERED(stem) {zemcdf::M_##stem, "ZEM_M_CDF_" #stem}
const NumberedMessage kNumbered[] = {
    NUMBERED(BADID), NUMBERED(BAD_GZIP), NUMBERED(ERROR), NUMBERED(WARNING), NUMBERED(INFO),
    NUMBERED(LIB_SYNTAX), NUMBERED(BADATTRID), NUMBERED(TOOMUCH), NUMBERED(VARNOTFOUND),
    NUMBERED(ATTNOTFOUND), NUMBERED(UNSUPPORTEDTYPE), NUMBERED(UNSUPPORTED_COMPTYPE),
    NUMBERED(NOTENOUGHCOUNT), NUMBERED(NOTENOUGHINTERVAL), NUMBERED(NOTENOUGHOFFSET),
    NUMBERED(BADVARIANCE), NUMBERED(BADVARIANCENOARG), NUMBERED(TOOMANYDIMS), NUMBERED(TOOMANYDECODES),
    NUMBERED(TOOMANYENCODES), NUMBERED(TOOMANYTYPES), NUMBERED(MUSTSPECIFYVAR), NUMBERED(MUSTSPECIFYATT),
    NUMBERED(CONVERTING), NUMBERED(BADDIMFIRST), NUMBERED(BADEPOCHTYPE), NUMBERED(BADEPOCHSTRING),
    NUMBERED(BADEPOCHKEY), NUMBERED(RECTOOMANYDIMS), NUMBERED(RECTOOMANYDIMSMULTI),
    NUMBERED(ILLEGAL_EPOCH_VALUE), NUMBERED(READONLY_IGNORED), NUMBERED(MALLOC_ERROR),
    NUMBERED(ILLEGAL_TT2000_VALUE), NUMBERED(BADEPOCHDATATYPE), NUMBERED(WARNFLOATEPOCH),
    NUMBERED(ONLYFORFULLRECORDS), NUMBERED(DATATYPEMISMATCHED), NUMBERED(DATAVALUEOUTOFRANGE),
    NUMBERED(TOOMANYKEYWORDS), NUMBERED(BADEPOCHUNIXDATATYPE), NUMBERED(BADJULDAYDATATYPE),
    NUMBERED(MUTUALEXCLUSIVEKWS), NUMBERED(ONLY1ALLOWEDKEYWORDS), NUMBERED(FUNCTIONNOTAVAILABLE),
};
#undef NUMBERED

TEST(ModuleTables, EveryMessageNumberRaisesTheMessageOfItsName) {
  ASSERT_EQ(std::size(kNumbered), static_cast<size_t>(zemcdf::kMessageCount));
  std::set<std::string> names;
  for (size_t i = 0; i < std::size(kNumbered); ++i) {
    SCOPED_TRACE(kNumbered[i].name);
    EXPECT_EQ(kNumbered[i].number, static_cast<int>(i)) << "the numbers run 0, 1, 2, ... without a gap";
    const ZemMessageDef &m = zemcdf::msg_arr[kNumbered[i].number];
    EXPECT_STREQ(m.name, kNumbered[i].name);
    // Every text starts a new line of output (the host's %N).
    EXPECT_EQ(std::strncmp(m.format, "%N", 2), 0) << m.format;
    EXPECT_TRUE(names.insert(m.name).second) << "a name stands once in the block";
  }
}

// The routine tables are in strcmp order (the host's lookup reads them so), no name
// stands in both, and once the module is loaded the host finds every routine by its
// name, as a function or a procedure as its table says, with the record's argument
// counts and keyword flag.
using RoutineTables = ModuleTest;

TEST_F(RoutineTables, SortedAndEveryRoutineFoundByName) {
  struct Table {
    const ZemRoutineDef *rows;
    int count;
    bool functions;
  };
  const Table tables[] = {{zemcdf::function_addr, zemcdf::kFunctionCount, true},
                          {zemcdf::procedure_addr, zemcdf::kProcedureCount, false}};
  std::set<std::string> names;
  for (const Table &t : tables) {
    for (int i = 0; i < t.count; ++i) {
      const ZemRoutineDef &r = t.rows[i];
      SCOPED_TRACE(r.name);
      if (i > 0) {
        EXPECT_LT(std::strcmp(t.rows[i - 1].name, r.name), 0) << "name order";
      }
      EXPECT_TRUE(names.insert(r.name).second) << "one record per routine";
      bool is_function = !t.functions;
      const std::optional<ZemRoutineDef> found = h().routine(r.name, &is_function);
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(is_function, t.functions);
      EXPECT_STREQ(found->name, r.name);
      EXPECT_EQ(found->arg_min, r.arg_min);
      EXPECT_EQ(found->arg_max, r.arg_max);
      EXPECT_EQ(found->flags, r.flags);
    }
  }
}

// What the host's parse makes of a keyword's flags: S switch, Z value zeroed before each
// parse, P plain value, I input variable, O output variable, A array; '?' for flags
// that are none of these.
char kind_of(const ZemKeywordDef &k) {
  if (k.flags & 0x8000) return 'S';
  if ((k.flags & 0x7000) == ZEM_KW_IN) return 'I';
  if ((k.flags & 0x7000) == ZEM_KW_OUT) return 'O';
  if (k.flags == ZEM_KW_ARRAY) return 'A';
  if (k.flags == ZEM_KW_ZERO) return 'Z';
  if (k.flags == ZEM_KW_PLAIN) return 'P';
  return '?';
}

// Every keyword table: keywords in strcmp order and distinct under the host's
// case-insensitive match, so each keyword given in full selects itself; a record named
// "" (the positional arguments' slot of the tables that take them, as keywords.h
// lists: CDF_CREATE, CDF_VARCREATE, CDF_CONTROL, CDF_COMPRESSION, putget_keywords)
// only at the head and without a value slot; each keyword of a kind the parse knows,
// with a value slot, reserved fields zero, accepted by its one routine (mask 1) except
// in the table VARPUT, VARGET and VARGET1 share; and an all-zero closing record.
TEST(ModuleTables, EveryKeywordTableHasTheShapeTheParseReads) {
  const std::set<std::string> with_positional = {"create_kwd", "varcreate_kwd", "control_kwd", "compression_kwd",
                                                 "putget_keywords"};
  std::set<std::string> table_names;
  for (int t = 0; t < zemcdf::kKeywordTableCount; ++t) {
    const zemcdf::KeywordTableInfo &info = zemcdf::kKeywordTables[t];
    SCOPED_TRACE(info.name);
    EXPECT_TRUE(table_names.insert(info.name).second) << "each table listed once";
    const ZemKeywordDef *k = info.table;
    ASSERT_NE(k->keyword, nullptr) << "a table holds at least one record before its end";
    const bool positional = *k->keyword == '\0';
    EXPECT_EQ(positional, with_positional.count(info.name) == 1);
    if (positional) {
      EXPECT_EQ(k->value, nullptr);
      ++k;
    }
    const char *previous = nullptr;
    std::set<std::string> matched;  // the names as the case-insensitive match sees them
    int keywords = 0;
    for (; k->keyword; ++k, ++keywords) {
      SCOPED_TRACE(k->keyword);
      EXPECT_NE(*k->keyword, '\0') << "an empty name only at the head";
      if (previous) {
        EXPECT_LT(std::strcmp(previous, k->keyword), 0);
      }
      previous = k->keyword;
      std::string folded = k->keyword;
      for (char &c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_TRUE(matched.insert(folded).second) << "another keyword matches it";
      EXPECT_NE(kind_of(*k), '?') << k->flags;
      EXPECT_NE(k->value, nullptr);
      EXPECT_EQ(k->reserved1, 0);
      EXPECT_EQ(k->reserved2, 0);
      if (std::strcmp(info.name, "putget_keywords") != 0) {
        EXPECT_EQ(k->mask, 1);
      }
    }
    EXPECT_GT(keywords, 0);
    EXPECT_EQ(k->value, nullptr);  // the closing record is all zero
    EXPECT_EQ(k->flags, 0);
  }
}

TEST(ModuleTables, SharedSlotsAndMasks) {
  // One is_z_var behind the ZVARIABLE of five tables.
  auto zslot = [](ZemKeywordDef *t) {
    for (; t->keyword; ++t)
      if (std::strcmp(t->keyword, "ZVARIABLE") == 0) return t->value;
    return static_cast<void *>(nullptr);
  };
  for (ZemKeywordDef *t : {zemcdf::zvar_kwd, zemcdf::attput_kwd, zemcdf::attget_kwd, zemcdf::attget_entry_kwd,
                           zemcdf::compression_kwd})
    EXPECT_EQ(zslot(t), &zemcdf::is_z_var);
  EXPECT_NE(zslot(zemcdf::control_kwd), &zemcdf::is_z_var);
  EXPECT_NE(zslot(zemcdf::varcreate_kwd), &zemcdf::is_z_var);
  // putget_keywords: the routines that accept each entry (VARPUT 1, VARGET 2, VARGET1 4).
  const std::map<std::string, int> masks = {{"COUNT", 3},     {"INTERVAL", 3},        {"OFFSET", 7},
                                            {"REC_COUNT", 2}, {"REC_INTERVAL", 3},    {"REC_START", 7},
                                            {"STRING", 6},    {"TO_COLUMN_MAJOR", 7}, {"ZVARIABLE", 7}};
  for (ZemKeywordDef *k = zemcdf::putget_keywords + 1; k->keyword; ++k) EXPECT_EQ(k->mask, masks.at(k->keyword));
  // Encodings that share a slot: DECSTATION and MIPSEL, SGI and MIPSEB.
  auto slot = [](const char *name) {
    for (ZemKeywordDef *k = zemcdf::create_kwd + 1; k->keyword; ++k)
      if (std::strcmp(k->keyword, name) == 0) return std::make_pair(k->value, k->flags & 0x3FFF);
    return std::make_pair(static_cast<void *>(nullptr), 0);
  };
  EXPECT_EQ(slot("MIPSEL_ENCODING"), slot("DECSTATION_ENCODING"));
  EXPECT_EQ(slot("MIPSEB_DECODING"), slot("SGI_DECODING"));
  EXPECT_EQ(slot("SGI_ENCODING").second, 5);
  EXPECT_EQ(slot("IA64VMSG_DECODING").second, 21);
  EXPECT_EQ(slot("CLOBBER").second, 1);
}

}  // namespace
}  // namespace cdfzem_test
