// Routines of the families still to come: each takes exactly its own keywords,
// releases its parse, and ends with message 2 carrying the library's text for
// UNSUPPORTED_OPERATION.
#include <vector>

#include "module/module_fixture.h"

namespace cdfzem_test {
namespace {

struct PendingRow {
  const char *routine;
  int args;                  // positional arguments given
  const char *keyword;       // one keyword of its table (null: the routine takes none)
  const char *foreign;       // a keyword of another table, refused by the host
};

const PendingRow kPending[] = {
    // whole-file readers
    {"CDF_READCDF", 1, "NOENTRY", "ZVARIABLE"},
    {"CDF_READVARIABLE", 2, "VARATTRS", "VARS"},
};

using Pending = ModuleTest;

TEST_F(Pending, EachEndsUnsupportedAfterReleasingItsKeywords) {
  ASSERT_EQ(std::size(kPending), 2u);
  CallResult text = h().call("CDF_ERROR", {Value::i32(-2082)});
  ASSERT_FALSE(text.stopped);
  const std::string unsupported = "CDF file error. " + text.result.str_at();
  for (const PendingRow &row : kPending) {
    SCOPED_TRACE(row.routine);
    zemhost::Variable &out = h().var("out");
    out.set(Value::i32(1));  // serves a switch, a value and a variable keyword alike
    std::vector<Arg> args(static_cast<size_t>(row.args), Arg(Value::i32(1)));
    std::vector<Keyword> keywords;
    if (row.keyword) keywords.emplace_back(row.keyword, Arg(out));
    CallResult r = h().call(row.routine, args, keywords);
    expect_stop(r, 2);
    EXPECT_EQ(r.stop->action, 3);
    EXPECT_NE(r.stop->text.find(unsupported), std::string::npos) << r.stop->text;
    EXPECT_EQ(r.temporaries_freed, 0u);
    if (!row.foreign) continue;
    r = h().call(row.routine, args, {Keyword(row.foreign, Arg(out))});
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST") << r.stop->text;
  }
}

}  // namespace
}  // namespace cdfzem_test
