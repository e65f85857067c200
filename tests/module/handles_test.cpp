// Handle records: the host handle is the low 32 bits of the record's address,
// newest records are found first, records are reused after a close, and unknown
// handles end the command with message 0.
#include <string>

#include "tests/module/module_fixture.h"

namespace cdfzem_test {
namespace {

class Handles : public ModuleTest {
 protected:
  CallResult create(const std::string &path, const Value *dims = nullptr) {
    std::vector<Arg> args{Value::str(path)};
    if (dims) args.emplace_back(*dims);
    return h().call("CDF_CREATE", args);
  }
  static int32_t handle(const CallResult &r) { return static_cast<int32_t>(r.result.as_int()); }
  void close(int32_t handle) { expect_clean(h().call("CDF_CLOSE", {Value::i32(handle)})); }
};

TEST_F(Handles, UnknownHandlesEndWithMessageZero) {
  // 0, a handle never issued, -1 (printed as its unsigned 32-bit value) and a
  // released one.
  CallResult made = create("released");
  ASSERT_FALSE(made.stopped);
  int32_t released = handle(made);
  close(released);
  struct Case {
    int32_t handle;
    const char *printed;
  };
  const std::string released_text = std::to_string(static_cast<uint32_t>(released));
  const Case cases[] = {{0, "0"}, {-1, "4294967295"}, {12345, "12345"}, {released, released_text.c_str()}};
  for (const Case &c : cases) {
    for (const char *routine : {"CDF_INQUIRE", "CDF_CLOSE", "CDF_DELETE", "CDF_SET_MD5CHECKSUM"}) {
      SCOPED_TRACE(std::string(routine) + " " + c.printed);
      CallResult r = h().call(routine, {Value::i32(c.handle)});
      expect_stop(r, 0);
      EXPECT_EQ(r.stop->action, 3);
      EXPECT_EQ(r.stop->text, std::string(routine) + ": Invalid CDFid: " + c.printed);
    }
  }
}

TEST_F(Handles, CloseThenCreateReusesTheRecord) {
  CallResult first = create("first");
  ASSERT_FALSE(first.stopped);
  int32_t kept = handle(first);
  close(kept);
  size_t perm = zem_test_perm_blocks();
  const Value dims = Value::array<int32_t>(ZEM_TYP_INT32, {3}, {4, 5, 6});
  CallResult second = create("second", &dims);
  ASSERT_FALSE(second.stopped);
  EXPECT_EQ(handle(second), kept);
  EXPECT_EQ(zem_test_perm_blocks(), perm);  // no new memory for the record
  // The handle kept past its close names the new file.
  CallResult inq = h().call("CDF_INQUIRE", {Value::i32(kept)});
  expect_clean(inq);
  EXPECT_EQ(inq.result.tag("NDIMS").as_int(), 3);
  close(kept);
}

TEST_F(Handles, TheNewestOfTwoRecordsSharingTheirLowHalfIsFound) {
  // The records stay in the module's free list after the test: the blocks live as
  // long as the process.
  static zemhost::TwinBlocks &twins = *new zemhost::TwinBlocks(4096);
  if (!twins.ok()) GTEST_SKIP() << "no two blocks 4 GiB apart could be placed";
  // Empty the free list: create until a record needs new memory.
  std::vector<int32_t> drained;
  size_t perm = zem_test_perm_blocks();
  while (zem_test_perm_blocks() == perm) {
    CallResult r = create("drain" + std::to_string(drained.size()));
    ASSERT_FALSE(r.stopped);
    drained.push_back(handle(r));
  }
  zem_test_perm_push_address(twins.first());
  zem_test_perm_push_address(twins.second());
  const Value one = Value::i32(5);
  const Value two = Value::array<int32_t>(ZEM_TYP_INT32, {2}, {6, 7});
  CallResult older = create("older", &one), newer = create("newer", &two);
  ASSERT_FALSE(older.stopped);
  ASSERT_FALSE(newer.stopped);
  ASSERT_EQ(handle(older), handle(newer));
  int32_t shared = handle(older);
  EXPECT_EQ(shared, static_cast<int32_t>(reinterpret_cast<uintptr_t>(twins.first())));
  // The newer record answers; once it is closed the older one does.
  EXPECT_EQ(h().call("CDF_INQUIRE", {Value::i32(shared)}).result.tag("NDIMS").as_int(), 2);
  close(shared);
  EXPECT_EQ(h().call("CDF_INQUIRE", {Value::i32(shared)}).result.tag("NDIMS").as_int(), 1);
  close(shared);
  for (int32_t d : drained) close(d);
}

}  // namespace
}  // namespace cdfzem_test
