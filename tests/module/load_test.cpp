// Loading the CDF module: the entry point's order and stops, and every record of
// the two routine tables as the module's documentation lists them.
#include <cstring>
#include <set>
#include <vector>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {
namespace {

// Checks what loading the module registers with the host, and what a load that fails part way
// leaves behind. A table of expected routine records is compared field by field with the records
// held by the fixture's shared harness, and its order is checked as well. The load-order test uses
// a second harness and switches that make a chosen registration step fail; the last test calls the
// two exported initialisers directly. The switches are free functions rather than harness members,
// so they are set back to 0 before a later step needs a normal load.
struct RoutineRow {
  const char *name;
  // True for a function, false for a procedure; also added up as 0 or 1 to count the functions.
  bool function;
  int min_args, max_args;
  // Whether the routine takes keywords; the registered flags must then be 2, and otherwise 0.
  bool keywords;
};

// The routine table, typed in from the module's documentation (functions, then
// procedures, each in name order).
const RoutineRow kRoutines[] = {
    {"CDF_ATTCREATE", true, 2, 2, true},
    {"CDF_ATTEXISTS", true, 2, 3, true},
    {"CDF_ATTNUM", true, 2, 2, false},
    {"CDF_CREATE", true, 1, 2, true},
    {"CDF_ENCODE_EPOCH", true, 1, 2, true},
    {"CDF_ENCODE_EPOCH16", true, 1, 2, true},
    {"CDF_ENCODE_TT2000", true, 1, 2, true},
    {"CDF_EPOCH_COMPARE", true, 2, 3, false},
    {"CDF_EPOCH_DIFF", true, 2, 2, true},
    {"CDF_EPOCH_FROMJULDAYS", true, 1, 1, true},
    {"CDF_EPOCH_TOJULDAYS", true, 1, 1, true},
    {"CDF_EPOCH_UNIXTIME", true, 1, 1, true},
    {"CDF_ERROR", true, 1, 1, false},
    {"CDF_INQUIRE", true, 1, 1, false},
    {"CDF_LEAPSECONDS_INFO", true, 0, 0, false},
    {"CDF_OPEN", true, 1, 1, true},
    {"CDF_PARSE_EPOCH", true, 1, 1, false},
    {"CDF_PARSE_EPOCH16", true, 1, 1, false},
    {"CDF_PARSE_TT2000", true, 1, 1, false},
    {"CDF_READCDF", true, 1, 1, true},
    {"CDF_READVARIABLE", true, 2, 2, true},
    {"CDF_VARCREATE", true, 2, 3, true},
    {"CDF_VARINQ", true, 2, 2, true},
    {"CDF_VARNUM", true, 2, 3, false},
    {"CDF_ATTDELETE", false, 2, 3, true},
    {"CDF_ATTGET", false, 4, 4, true},
    {"CDF_ATTGET_ENTRY", false, 4, 6, true},
    {"CDF_ATTINQ", false, 5, 6, false},
    {"CDF_ATTPUT", false, 4, 4, true},
    {"CDF_ATTRENAME", false, 3, 3, false},
    {"CDF_CLOSE", false, 1, 1, false},
    {"CDF_COMPRESSION", false, 1, 1, true},
    {"CDF_CONTROL", false, 1, 1, true},
    {"CDF_DELETE", false, 1, 1, false},
    {"CDF_DOC", false, 4, 4, true},
    {"CDF_EPOCH", false, 2, 11, true},
    {"CDF_EPOCH16", false, 2, 11, true},
    {"CDF_LIB_INFO", false, 0, 0, true},
    {"CDF_SET_CDF27_BACKWARD_COMPATIBLE", false, 0, 0, true},
    {"CDF_SET_MD5CHECKSUM", false, 1, 1, true},
    {"CDF_SET_VALIDATE", false, 0, 0, true},
    {"CDF_TT2000", false, 2, 11, true},
    {"CDF_VARDELETE", false, 2, 2, true},
    {"CDF_VARGET", false, 3, 3, true},
    {"CDF_VARGET1", false, 3, 3, true},
    {"CDF_VARPUT", false, 3, 3, true},
    {"CDF_VARRENAME", false, 3, 3, true},
};

using Load = ModuleTest;

TEST_F(Load, EveryRoutineIsRegisteredAsDocumented) {
  // The size is pinned because the loop can check only rows that are present: 24 functions and 23
  // procedures make 47.
  ASSERT_EQ(std::size(kRoutines), 47u);
  int functions = 0;
  for (const RoutineRow &row : kRoutines) {
    SCOPED_TRACE(row.name);
    bool is_function = false;
    auto def = h().routine(row.name, &is_function);
    // Fatal, because the lines below dereference def.
    ASSERT_TRUE(def);
    EXPECT_EQ(is_function, row.function);
    EXPECT_EQ(def->arg_min, row.min_args);
    EXPECT_EQ(def->arg_max, row.max_args);
    EXPECT_EQ(def->flags, row.keywords ? 2u : 0u);
    EXPECT_EQ(def->extra, nullptr);
    EXPECT_STREQ(def->name, row.name);
    EXPECT_NE(def->funct_addr, nullptr);
    functions += row.function;
  }
  EXPECT_EQ(functions, 24);
  // The epoch addition is exported beside the tables and registered by neither.
  EXPECT_FALSE(h().has_routine("ZEM_CDF_EPOCH_ADD"));
  EXPECT_NE(h().symbol("ZEM_cdf_epoch_add"), nullptr);
  EXPECT_NE(h().symbol("zem_cdf_rtn_init"), nullptr);
  EXPECT_NE(h().symbol("zem_cdf_msg_init"), nullptr);
}

TEST_F(Load, EachRoutineTableIsSortedByName) {
  // The documented order is the order of the module's tables; it is strcmp order.
  for (size_t i = 1; i < std::size(kRoutines); ++i) {
    // The table is two sorted runs, so the pair at the join, CDF_VARNUM and then CDF_ATTDELETE, is
    // skipped. Within a run the strict comparison also refuses a duplicate name.
    if (kRoutines[i].function != kRoutines[i - 1].function) continue;
    EXPECT_LT(std::strcmp(kRoutines[i - 1].name, kRoutines[i].name), 0) << kRoutines[i].name;
  }
}

TEST_F(Load, TheEntryPointStopsAtTheFirstFailedStep) {
  Harness other;
  // No message block: nothing is registered.
  zem_test_forget_registrations();
  // Fails the first of three steps: message block, functions, procedures. CDF_OPEN is a function
  // and CDF_CLOSE a procedure, so looking up the two shows how far a load got.
  zem_test_fail_block_define(1);
  zemhost::LoadResult lr = other.load(CDF_MODULE_PATH);
  zem_test_fail_block_define(0);
  // The library itself opened; the failure shows only in the entry point's result of 0.
  EXPECT_TRUE(lr.opened);
  EXPECT_EQ(lr.entry_result, 0);
  EXPECT_FALSE(other.has_routine("CDF_OPEN"));
  EXPECT_FALSE(other.has_routine("CDF_CLOSE"));
  // The functions registered, the procedures refused.
  zem_test_fail_routine_add(2);
  // The number picks the add call that fails: with 2 the functions' call passes and the
  // procedures' call is refused. Nothing has to be forgotten first, since the load before this one
  // registered nothing.
  lr = other.load(CDF_MODULE_PATH);
  zem_test_fail_routine_add(0);
  EXPECT_EQ(lr.entry_result, 0);
  EXPECT_TRUE(other.has_routine("CDF_OPEN"));
  EXPECT_FALSE(other.has_routine("CDF_CLOSE"));
  // The functions refused: the procedures are not attempted.
  zem_test_forget_registrations();
  zem_test_fail_routine_add(1);
  // The registrations had to be forgotten before this load, or CDF_OPEN from the previous one
  // would still be found.
  lr = other.load(CDF_MODULE_PATH);
  zem_test_fail_routine_add(0);
  EXPECT_EQ(lr.entry_result, 0);
  EXPECT_FALSE(other.has_routine("CDF_OPEN"));
  EXPECT_FALSE(other.has_routine("CDF_CLOSE"));
  // All three steps: 1.
  lr = other.load(CDF_MODULE_PATH);
  EXPECT_EQ(lr.entry_result, 1);
  // Asked of the shared harness, not of other: this test forgot the registrations twice, and tests
  // that run later through h() need them back.
  EXPECT_TRUE(h().has_routine("CDF_VARRENAME"));
}

TEST_F(Load, TheRegistrationHalvesWorkAlone) {
  // The symbol comes back without its type, so the compiler cannot check these casts; they must
  // match the signatures of the exported functions.
  auto rtn_init = reinterpret_cast<int (*)()>(h().symbol("zem_cdf_rtn_init"));
  auto msg_init = reinterpret_cast<ZemMsgBlock (*)()>(h().symbol("zem_cdf_msg_init"));
  ASSERT_TRUE(rtn_init && msg_init);
  EXPECT_NE(msg_init(), nullptr);
  zem_test_fail_routine_add(1);
  EXPECT_EQ(rtn_init(), 0);
  zem_test_fail_routine_add(0);
  // The refused attempt does not block the next one: with the switch off, the same call returns 1.
  EXPECT_EQ(rtn_init(), 1);
  zem_test_fail_block_define(1);
  // A failed message step is reported as a null block, while the routine step reports 0 or 1.
  EXPECT_EQ(msg_init(), nullptr);
  zem_test_fail_block_define(0);
}

}  // namespace
}  // namespace cdfzem_test
