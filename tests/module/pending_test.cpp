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
    // attributes
    {"CDF_ATTCREATE", 2, "VARIABLE_SCOPE", "ZVARIABLE"},
    {"CDF_ATTEXISTS", 2, "ZVARIABLE", "GLOBAL_SCOPE"},
    {"CDF_ATTNUM", 2, nullptr, nullptr},
    {"CDF_ATTDELETE", 2, "ZVARIABLE", "CDF_TYPE"},
    {"CDF_ATTGET", 4, "CDF_TYPE", "CDF_CHAR"},
    {"CDF_ATTGET_ENTRY", 4, "ATTRIBUTE_NAME", "CDF_CHAR"},
    {"CDF_ATTINQ", 5, nullptr, nullptr},
    {"CDF_ATTPUT", 4, "CDF_UINT4", "CDF_TYPE"},
    {"CDF_ATTRENAME", 3, nullptr, nullptr},
    // variables
    {"CDF_VARCREATE", 2, "REC_NOVARY", "CDF_TYPE"},
    {"CDF_VARINQ", 2, "ZVARIABLE", "NUMELEM"},
    {"CDF_VARNUM", 2, nullptr, nullptr},
    {"CDF_VARDELETE", 2, "ZVARIABLE", "REC_VARY"},
    {"CDF_VARRENAME", 3, "ZVARIABLE", "STRING"},
    // time
    {"CDF_ENCODE_EPOCH", 1, "EPOCH", "STRING"},
    {"CDF_ENCODE_EPOCH16", 1, "EPOCH", "TT2000"},
    {"CDF_ENCODE_TT2000", 1, "EPOCH", "TOINTEGER"},
    {"CDF_PARSE_EPOCH", 1, nullptr, nullptr},
    {"CDF_PARSE_EPOCH16", 1, nullptr, nullptr},
    {"CDF_PARSE_TT2000", 1, nullptr, nullptr},
    {"CDF_TT2000", 2, "TOINTEGER", "EPOCH"},
    {"CDF_EPOCH16", 2, "COMPUTE_EPOCH", "TOINTEGER"},
    {"CDF_EPOCH", 2, "TT2000", "LONGEPOCH"},
    {"CDF_EPOCH_COMPARE", 2, nullptr, nullptr},
    {"CDF_EPOCH_DIFF", 2, "MICRO_SECONDS", "EPOCH"},
    {"CDF_EPOCH_UNIXTIME", 1, "LONGEPOCH", "STRING"},
    {"CDF_EPOCH_TOJULDAYS", 1, "STRING", "EPOCH"},
    {"CDF_EPOCH_FROMJULDAYS", 1, "LONGEPOCH", "MICRO_SECONDS"},
    {"CDF_LEAPSECONDS_INFO", 0, nullptr, nullptr},
    // control
    {"CDF_COMPRESSION", 1, "GET_GZIP_LEVEL", "GET_ZMODE"},
    {"CDF_CONTROL", 1, "GET_ZMODE", "GET_GZIP_LEVEL"},
    {"CDF_LIB_INFO", 0, "SUBINCREMENT", "GET_COPYRIGHT"},
    {"CDF_READCDF", 1, "NOENTRY", "ZVARIABLE"},
    {"CDF_READVARIABLE", 2, "VARATTRS", "VARS"},
};

using Pending = ModuleTest;

TEST_F(Pending, EachEndsUnsupportedAfterReleasingItsKeywords) {
  ASSERT_EQ(std::size(kPending), 34u);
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

TEST_F(Pending, TheExportedEpochAdditionIsUnsupportedToo) {
  CallResult r = h().call_export("ZEM_cdf_epoch_add", {Value::f64(0.0), Value::f64(1.0)});
  expect_stop(r, 2);
}

}  // namespace
}  // namespace cdfzem_test
