// The entry index answers an entry lookup only while no write has happened since it was
// built. Creating a variable refreshes the variable chains of the name index; the entry
// chain must not come back to life with it, or a lookup finds an entry where it was
// before a rewrite moved it. Attribute "a" has gEntries 5 (UINT1), 0 (INT2) and 17
// (text); entry 0 then takes an INT1, which is one byte shorter, so its descriptor
// moves; an rVariable is created; entry 0 is then selected in calls of its own.
#include <cstdint>

#include "tests/engine/ops/lifecycle_fixture.h"

namespace cdf::test {
namespace {

using EntryMoved = LifecycleTest;

TEST_F(EntryMoved, AnEntryMovedByARewriteIsFoundWhereItIsAfterAVariableCreate) {
  for (long backward : {0L, 1L}) {
    CDFsetFileBackward(static_cast<int>(backward));
    const std::string name = "moved" + std::to_string(backward);
    ASSERT_NE(nullptr, Create(name, {1, 4, 4}));
    CDFsetFileBackward(0);
    long num = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "a", long{GLOBAL_SCOPE}, &num, FN_END));
    const std::uint8_t u1 = 7;
    const std::int16_t i2 = 9;
    const std::int8_t i1 = 3;
    const char *text[] = {"a"};
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 5L, FN_PUT, IT_GENTRY_DATA, long{CDF_UINT1}, 1L, &u1, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, long{CDF_INT2}, 1L, &i2, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 17L, FN_PUT, IT_GRENTRY_STRINGS, 1L, text, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, long{CDF_INT1}, 1L, &i1, FN_END));
    const long varys[3] = {NOVARY, NOVARY, NOVARY};
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "v", long{CDF_INT1}, 1L, long{NOVARY}, varys, &num, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR, 0L, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_END));
    long type = -1, elems = -1;
    std::int8_t value = 0;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_GENTRY_DATATYPE, &type, IT_GENTRY_NUM_ELEMS, &elems, IT_GENTRY_DATA,
                                 &value, FN_END));
    EXPECT_EQ(CDF_INT1, type) << backward;
    EXPECT_EQ(1, elems) << backward;
    EXPECT_EQ(3, value) << backward;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
}

}  // namespace
}  // namespace cdf::test
