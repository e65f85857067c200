// Message blocks, messages and their actions, registration and its failure hooks,
// and permanent memory of the host stand-in.
#include <gtest/gtest.h>

#include <cstdint>

#include "zem.h"
#include "zem_harness.h"
#include "zem_test.h"

using zemhost::CallResult;
using zemhost::Harness;

namespace {

// The position in this table is the message number. %N becomes the routine name with a colon and a
// space, and %%N comes out as a literal %N.
ZemMessageDef g_defs[] = {
    {"T_M_ZERO", "%NZero %s."},
    {"T_M_ONE", "%NOne %d and %ld, %%N stays."},
};

struct ActionCase {
  int action;
  bool stops;
};

// Actions 2 and 3 end the command; 0, 4 and 0x80004 print and return.
TEST(HostMessages, ActionsDecideWhetherTheCommandEnds) {
  Harness h;
  ZemMsgBlock b = ZEM_MessageDefineBlock("T_MBLK", 2, g_defs);
  ASSERT_NE(b, nullptr);
  const ActionCase cases[] = {{ZEM_MSG_STOP, true}, {ZEM_MSG_STOP_FILE, true}, {ZEM_MSG_RETURN, false},
                              {ZEM_MSG_INFO, false}, {ZEM_MSG_WARN, false}};
  for (const auto& c : cases) {
    // Set after the message call and captured by reference, so it stays false exactly when the
    // stop unwinds out of the lambda.
    bool returned = false;
    CallResult r = h.run("CDF_OPEN", [&] {
      // -1 selects message 1, T_M_ONE, as the number checked below shows. The arguments must match
      // %d and %ld in type, and 123456789012 does not fit in 32 bits, so a long cut short would
      // show in the text.
      ZEM_MessageFromBlock(b, -1, c.action, 7, 123456789012L);
      returned = true;
    });
    EXPECT_EQ(r.stopped, c.stops) << c.action;
    EXPECT_EQ(returned, !c.stops);
    ASSERT_EQ(r.messages.size(), 1u);
    const zemhost::Message& m = r.messages[0];
    EXPECT_EQ(m.block, "T_MBLK");
    EXPECT_EQ(m.name, "T_M_ONE");
    EXPECT_EQ(m.number, 1);
    EXPECT_EQ(m.action, c.action);
    EXPECT_EQ(m.text, "CDF_OPEN: One 7 and 123456789012, %N stays.");
  }
}

TEST(HostMessages, NameIsEmptyOutsideACommandAndMessageZeroIsCodeZero) {
  Harness h;
  ZemMsgBlock b = ZEM_MessageDefineBlock("T_MBLK", 2, g_defs);
  // With an empty routine name %N adds nothing, not even the colon, so the text begins with
  // "Zero".
  CallResult r = h.run("", [&] { ZEM_MessageFromBlock(b, 0, ZEM_MSG_WARN, "x"); });
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "Zero x.");
}

TEST(HostMessages, RedefiningABlockKeepsItsHandle) {
  ZemMsgBlock a = ZEM_MessageDefineBlock("T_SAME", 2, g_defs);
  // The second definition has a different message count, yet the block name alone decides which
  // handle comes back.
  ZemMsgBlock b = ZEM_MessageDefineBlock("T_SAME", 1, g_defs);
  EXPECT_EQ(a, b);
}

TEST(HostMessages, BlockDefinitionHookFailsIt) {
  // 1 makes the next definition fail and 0 switches the hook off again. The same name then
  // succeeds, so the failed attempt does not block it.
  zem_test_fail_block_define(1);
  EXPECT_EQ(ZEM_MessageDefineBlock("T_HOOK", 2, g_defs), nullptr);
  zem_test_fail_block_define(0);
  EXPECT_NE(ZEM_MessageDefineBlock("T_HOOK", 2, g_defs), nullptr);
}

// Serves as an address to register; these tests do not call it.
ZemVariable* dummy_function(int, ZemVariable*[], const char*) { return ZEM_Gettmp(); }

TEST(HostMessages, RoutineRegistrationAndItsNthCallHook) {
  Harness h;
  ZemRoutineDef a[] = {{reinterpret_cast<ZemRoutinePtr>(dummy_function), "T_A", 0, 1, 0, nullptr}};
  ZemRoutineDef b[] = {{reinterpret_cast<ZemRoutinePtr>(dummy_function), "T_B", 1, 2, ZEM_RTN_KEYWORDS, nullptr}};
  // The hook counts calls: T_A passes as the first, T_B fails as the second, and the repeated T_B
  // succeeds because the hook is spent.
  zem_test_fail_routine_add(2);  // the second call from now
  EXPECT_EQ(ZEM_SysRtnAdd(a, 1, 1), 1);
  EXPECT_EQ(ZEM_SysRtnAdd(b, 0, 1), 0);
  EXPECT_TRUE(h.has_routine("T_A"));
  EXPECT_FALSE(h.has_routine("T_B"));
  EXPECT_EQ(ZEM_SysRtnAdd(b, 0, 1), 1);  // the hook fired once
  // Starts as true so that the false expected for a procedure must come from the lookup, which
  // also ignores case: T_B is found as t_b.
  bool is_function = true;
  auto def = h.routine("t_b", &is_function);
  ASSERT_TRUE(def);
  EXPECT_FALSE(is_function);
  EXPECT_EQ(def->arg_max, 2);
  ZemRoutineDef bad[] = {{reinterpret_cast<ZemRoutinePtr>(dummy_function), "T_BAD", 3, 2, 0, nullptr}};
  EXPECT_EQ(ZEM_SysRtnAdd(bad, 1, 1), 0);  // minimum above maximum
  zem_test_clear_misuse();
}

// Two records whose addresses share their low 32 bits, placed by the test.
TEST(HostMessages, PermanentMemoryCanBePlacedByTheTest) {
  // The two blocks lie 4 GiB, that is 2^32 bytes, apart. Cutting their addresses to 32 bits
  // therefore gives the same number, the collision that code keyed on a shortened address would
  // meet.
  zemhost::TwinBlocks twins(4096);
  if (!twins.ok()) GTEST_SKIP() << "no two pages 4 GiB apart could be placed";
  // Dirties the block beforehand. Without this the zero check below would pass on a fresh page
  // even if the allocator cleared nothing.
  static_cast<char*>(twins.first())[0] = 1;
  // Pushed addresses are handed out in the order pushed, one per allocation. The third allocation
  // finds none left and gets ordinary memory.
  zem_test_perm_push_address(twins.first());
  zem_test_perm_push_address(twins.second());
  size_t before = zem_test_perm_blocks();
  void* a = ZEM_MemAllocPerm(64, "CDFid memory", ZEM_MSG_STOP);
  void* b = ZEM_MemAllocPerm(64, "CDFid memory", ZEM_MSG_STOP);
  void* c = ZEM_MemAllocPerm(64, "CDFid memory", ZEM_MSG_STOP);  // ordinary again
  EXPECT_EQ(a, twins.first());
  EXPECT_EQ(b, twins.second());
  EXPECT_EQ(static_cast<char*>(a)[0], 0);  // zeroed
  EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b)));
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(zem_test_perm_blocks(), before + 3);
}

TEST(HostMessages, StandardErrorsNameTheirVariable) {
  Harness h;
  zemhost::Variable& path = h.var("path");
  struct Case {
    // The five functions share this signature, so one loop can raise them all on the same
    // variable.
    void (*raise)(ZemVariable*, int);
    const char* name;
  };
  const Case cases[] = {{ZEM_MessageVE_NOEXPR, "ZEM_M_NOEXPR"},       {ZEM_MessageVE_REQSTR, "ZEM_M_REQSTR"},
                        {ZEM_MessageVE_NOTSCALAR, "ZEM_M_NOTSCALAR"}, {ZEM_MessageVE_NOSTRING, "ZEM_M_NOSTRING"},
                        {ZEM_MessageVE_UNDEFVAR, "ZEM_M_UNDEFVAR"}};
  for (const auto& c : cases) {
    CallResult r = h.run("R", [&] { c.raise(path.raw(), ZEM_MSG_STOP); });
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->name, c.name);
    // The variable's name must close the message, which shows that the host found it from the raw
    // pointer.
    EXPECT_NE(r.stop->text.find(": path."), std::string::npos) << r.stop->text;
  }
  // This error takes no variable, so it stands outside the loop and its whole text is compared.
  CallResult r = h.run("R", [] { ZEM_Message_BADARRDNUM(ZEM_MSG_STOP); });
  EXPECT_EQ(r.stop->text, "R: An array has from 1 to 8 dimensions.");
}

}  // namespace
