// Output arguments and output keywords that cannot receive a value (a constant, or
// a temporary expression): every routine ends with the host's standard error
// ZEM_M_NOEXPR before it stores anything, into that output or any other, and
// before any step of the command takes effect.
#include <functional>
#include <string>
#include <vector>

#include "tests/module/vars_attrs_fixture.h"

namespace cdfzem_test {
namespace {

// The witnesses a row passes as its other outputs; each starts as int32 99 and
// must still hold it after the command.
struct Witnesses {
  // Not owned: these point at variables handed out by the harness, which TearDown clears.
  zemhost::Variable *w[3];
  // Passes the variable itself, not a copy of its value, so a store by the command lands in it and
  // the later comparison with 99 can see it.
  Arg arg(int i) const { return Arg(*w[i]); }
};

// One command to run. It holds builders instead of finished lists because the handle, the output
// that cannot receive and the witnesses exist only once the test is running, and that output
// differs between the temporary and the constant run.
struct OutputRow {
  const char *what;
  const char *routine;
  // The positional arguments and keywords, given the handle, the output that
  // cannot receive and the witnesses.
  std::function<std::vector<Arg>(int32_t, const Arg &, const Witnesses &)> args;
  // A row places the bad output once, either here or among the positional arguments; the builder
  // that does not need it ignores it.
  std::function<std::vector<Keyword>(const Arg &, const Witnesses &)> keywords;
};

// Builds a one-dimensional array whose single dimension is the length of v.
Value i64s(std::vector<int64_t> v) { return Value::array(ZEM_TYP_INT64, {static_cast<int64_t>(v.size())}, v); }
Value f64s(std::vector<double> v) { return Value::array(ZEM_TYP_FLOAT64, {static_cast<int64_t>(v.size())}, v); }
// A switch keyword, turned on by the value 1.
Keyword sw(const char *name) { return Keyword(name, Value::i32(1)); }

// Time values of the breakdown rows; any valid value serves (2000-01-01 in each
// type: TT2000 from ERFA, EPOCH and EPOCH16 seconds from Python's datetime).
constexpr int64_t kTT2000_20000101 = -43135816000000;
// In milliseconds; the EPOCH16 row divides by 1000 to get 63113904000 seconds.
constexpr double kEpoch_20000101 = 63113904000000.0;

// The table is built on the first call and kept, so the reference stays valid for the rest of the
// program.
const std::vector<OutputRow> &rows() {
  static const std::vector<OutputRow> r = {
      {"CDF_ATTGET CDF_TYPE", "CDF_ATTGET",
       [](int32_t h, const Arg &, const Witnesses &w) {
         // The positional output can receive a value; it must still stay at 99, although only the
         // keyword's output is at fault.
         return std::vector<Arg>{Value::i32(h), Value::str("G"), Value::i32(0), w.arg(0)};
       },
       [](const Arg &bad, const Witnesses &) { return std::vector<Keyword>{Keyword("CDF_TYPE", bad)}; }},
      {"CDF_ATTGET_ENTRY CDF_TYPE", "CDF_ATTGET_ENTRY",
       [](int32_t h, const Arg &, const Witnesses &w) {
         // All three positional outputs are witnesses, so a value stored before the keywords are
         // checked would show in one of them.
         return std::vector<Arg>{Value::i32(h), Value::str("V"), Value::str("z"), w.arg(0), w.arg(1), w.arg(2)};
       },
       [](const Arg &bad, const Witnesses &) { return std::vector<Keyword>{Keyword("CDF_TYPE", bad)}; }},
      {"CDF_ATTGET_ENTRY ATTRIBUTE_NAME", "CDF_ATTGET_ENTRY",
       [](int32_t h, const Arg &, const Witnesses &w) {
         return std::vector<Arg>{Value::i32(h), Value::str("V"), Value::str("z"), w.arg(0), w.arg(1), w.arg(2)};
       },
       [](const Arg &bad, const Witnesses &) { return std::vector<Keyword>{Keyword("ATTRIBUTE_NAME", bad)}; }},
      {"CDF_CONTROL GET_ATTR_INFO", "CDF_CONTROL",
       [](int32_t h, const Arg &, const Witnesses &) { return std::vector<Arg>{Value::i32(h)}; },
       [](const Arg &bad, const Witnesses &w) {
         // GET_ZMODE has a good output and stands before the bad one. A command that checked and
         // filled its outputs one at a time would leave the zMode in the witness.
         return std::vector<Keyword>{Keyword("ATTRIBUTE", Value::str("G")), Keyword("GET_ZMODE", w.arg(0)),
                                     Keyword("GET_ATTR_INFO", bad)};
       }},
      {"CDF_CONTROL GET_VAR_INFO", "CDF_CONTROL",
       [](int32_t h, const Arg &, const Witnesses &) { return std::vector<Arg>{Value::i32(h)}; },
       [](const Arg &bad, const Witnesses &w) {
         return std::vector<Keyword>{Keyword("VARIABLE", Value::str("z")), Keyword("GET_ZMODE", w.arg(0)),
                                     Keyword("GET_VAR_INFO", bad)};
       }},
      {"CDF_CONTROL GET_FILENAME after GET_ZMODE", "CDF_CONTROL",
       [](int32_t h, const Arg &, const Witnesses &) { return std::vector<Arg>{Value::i32(h)}; },
       [](const Arg &bad, const Witnesses &w) {
         // Needs no attribute or variable to be chosen, unlike the two rows above; the order of
         // good output first and bad output second is the point of the row.
         return std::vector<Keyword>{Keyword("GET_ZMODE", w.arg(0)), Keyword("GET_FILENAME", bad)};
       }},
      {"CDF_COMPRESSION GET_VAR_BLOCKINGFACTOR after GET_COMPRESSION", "CDF_COMPRESSION",
       [](int32_t h, const Arg &, const Witnesses &) { return std::vector<Arg>{Value::i32(h)}; },
       [](const Arg &bad, const Witnesses &w) {
         // VARIABLE makes this a question about "z", so both outputs concern the variable and not
         // the whole file.
         return std::vector<Keyword>{Keyword("VARIABLE", Value::str("z")), Keyword("GET_COMPRESSION", w.arg(0)),
                                     Keyword("GET_VAR_BLOCKINGFACTOR", bad)};
       }},
      {"CDF_LIB_INFO VERSION after COPYRIGHT", "CDF_LIB_INFO",
       [](int32_t, const Arg &, const Witnesses &) { return std::vector<Arg>{}; },
       [](const Arg &bad, const Witnesses &w) {
         return std::vector<Keyword>{Keyword("COPYRIGHT", w.arg(0)), Keyword("VERSION", bad)};
       }},
      {"CDF_DOC INCREMENT", "CDF_DOC",
       [](int32_t h, const Arg &, const Witnesses &w) {
         return std::vector<Arg>{Value::i32(h), w.arg(0), w.arg(1), w.arg(2)};
       },
       [](const Arg &bad, const Witnesses &) { return std::vector<Keyword>{Keyword("INCREMENT", bad)}; }},
      {"CDF_TT2000 array breakdown, second output", "CDF_TT2000",
       [](int32_t, const Arg &bad, const Witnesses &w) {
         // The bad output sits between two witnesses: the first shows a store made before the
         // fault is met, the second a store made after it. The third witness is not passed.
         return std::vector<Arg>{i64s({kTT2000_20000101, kTT2000_20000101}), w.arg(0), bad, w.arg(1)};
       },
       [](const Arg &, const Witnesses &) { return std::vector<Keyword>{sw("BREAKDOWN_EPOCH")}; }},
      {"CDF_EPOCH16 array breakdown, second output", "CDF_EPOCH16",
       [](int32_t, const Arg &bad, const Witnesses &w) {
         // An EPOCH16 value is a pair of doubles, seconds and picoseconds, so these four doubles
         // are two elements: (63113904000, 0) and (63113904000, 1).
         return std::vector<Arg>{
             Value::array(ZEM_TYP_CPLX_FLOAT64, {2}, std::vector<double>{kEpoch_20000101 / 1000, 0, kEpoch_20000101 / 1000, 1}),
             w.arg(0), bad, w.arg(1)};
       },
       [](const Arg &, const Witnesses &) { return std::vector<Keyword>{sw("BREAKDOWN_EPOCH")}; }},
      {"CDF_TT2000 scalar breakdown, second output", "CDF_TT2000",
       [](int32_t, const Arg &bad, const Witnesses &w) {
         // TT2000 counts nanoseconds from noon of 2000-01-01 in terrestrial time, which is 64.184
         // s ahead of UTC at that date. Midnight is therefore -43200 + 64.184 = -43135.816 s.
         return std::vector<Arg>{Value::i64(kTT2000_20000101), w.arg(0), bad, w.arg(1)};
       },
       [](const Arg &, const Witnesses &) { return std::vector<Keyword>{sw("BREAKDOWN_EPOCH")}; }},
      {"CDF_EPOCH scalar breakdown, second output", "CDF_EPOCH",
       [](int32_t, const Arg &bad, const Witnesses &w) {
         // The scalar has a row of its own beside the array, so both shapes of input are checked
         // for this routine.
         return std::vector<Arg>{Value::f64(kEpoch_20000101), w.arg(0), bad, w.arg(1)};
       },
       [](const Arg &, const Witnesses &) { return std::vector<Keyword>{sw("BREAKDOWN_EPOCH")}; }},
      {"CDF_EPOCH array breakdown, second output", "CDF_EPOCH",
       [](int32_t, const Arg &bad, const Witnesses &w) {
         return std::vector<Arg>{f64s({kEpoch_20000101, kEpoch_20000101}), w.arg(0), bad, w.arg(1)};
       },
       [](const Arg &, const Witnesses &) { return std::vector<Keyword>{sw("BREAKDOWN_EPOCH")}; }},
  };
  return r;
}

// Supplies the file that the commands act on. The rows refer to "G", "V" and "z" by name, so
// standard() and rows() must be changed together.
class Outputs : public VarsAttrsTest {
 protected:
  // A file with a global attribute "G" holding gEntry 0, a variable attribute "V"
  // holding the zEntry of the zVariable "z".
  int32_t standard(const std::string &path) {
    // The handle is returned open and the caller has to close it; otherwise TearDown counts the
    // file as left open.
    int32_t handle = create(path);
    ok("CDF_ATTCREATE", {Value::i32(handle), Value::str("G")}, {on("GLOBAL_SCOPE")});
    ok("CDF_ATTCREATE", {Value::i32(handle), Value::str("V")}, {on("VARIABLE_SCOPE")});
    // Created before the entry of "V" is put below, because that entry is addressed by the
    // variable's name.
    ok("CDF_VARCREATE", {Value::i32(handle), Value::str("z")}, {on("ZVARIABLE")});
    // Entry number 0 is the one the CDF_ATTGET row asks for.
    ok("CDF_ATTPUT", {Value::i32(handle), Value::str("G"), Value::i32(0), Value::i16(1)});
    ok("CDF_ATTPUT", {Value::i32(handle), Value::str("V"), Value::str("z"), Value::i16(2)});
    return handle;
  }
};

TEST_F(Outputs, AnOutputThatCannotReceiveEndsTheCommandBeforeAnyStore) {
  // One file serves all the runs: the commands are meant to stop before they change anything, so
  // no run should affect the next.
  int32_t handle = standard("outputs");
  const struct {
    const char *what;
    uint8_t flags;
  } kinds[] = {{"temporary", ZEM_V_TEMP}, {"constant", ZEM_V_CONST}};
  Witnesses w{{&h().var("w0"), &h().var("w1"), &h().var("w2")}};
  for (const OutputRow &row : rows()) {
    for (const auto &kind : kinds) {
      SCOPED_TRACE(std::string(row.what) + ", " + kind.what);
      // Set again before each run, so that a store made by one case is not reported against the
      // cases after it.
      for (zemhost::Variable *v : w.w) v->set(Value::i32(99));
      // The value is an ordinary int32, so the flag alone is what makes this argument unable to
      // receive.
      const Arg bad = Arg::expr(Value::i32(7), kind.flags, "expr");
      CallResult r = h().call(row.routine, row.args(handle, bad, w), row.keywords(bad, w));
      // Not fatal, so that one command that goes on does not hide the remaining rows; r.stop is
      // read only after the check below.
      EXPECT_TRUE(r.stopped) << "the command went on";
      if (r.stopped) {
        // The stop must come from the host's own message block, so the fixture's expect_stop,
        // which wants the module's block, does not fit here.
        EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
        EXPECT_EQ(r.stop->name, "ZEM_M_NOEXPR") << r.stop->text;
      }
      // Zero means the routine released its keyword parse itself before it stopped, leaving none
      // for the host to clean up.
      EXPECT_EQ(r.parses_freed, 0u);
      EXPECT_TRUE(r.misuse.empty()) << (r.misuse.empty() ? "" : r.misuse.front());
      for (int i = 0; i < 3; ++i) {
        const Value got = w.w[i]->get();
        // Type and shape are tested before the value, so as_int is reached only for an int32
        // scalar and a witness replaced by text or an array also fails.
        EXPECT_TRUE(got.type == ZEM_TYP_INT32 && !got.is_array() && got.as_int() == 99) << "witness " << i;
      }
    }
  }
  close(handle);
}

// A setting asked in the same command as an output that cannot receive is not made.
TEST_F(Outputs, NoSettingOfTheCommandIsMadeBeforeTheStop) {
  int32_t handle = standard("settings");
  const Arg bad = Arg::expr(Value::i32(0), ZEM_V_TEMP);
  // The requested settings differ from those of a new file, zMode 2 against 0 and compression 5
  // against 0, so one that was made would show when read back.
  CallResult r = h().call("CDF_CONTROL", {Value::i32(handle)},
                          {Keyword("SET_ZMODE", Value::i32(2)), Keyword("GET_ZMODE", bad)});
  // Fatal, because the next line reads r.stop.
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_NOEXPR");
  r = h().call("CDF_COMPRESSION", {Value::i32(handle)},
               {Keyword("SET_COMPRESSION", Value::i32(5)), Keyword("GET_COMPRESSION", bad)});
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->name, "ZEM_M_NOEXPR");
  zemhost::Variable &zmode = h().var("zmode"), &compression = h().var("compression");
  // The settings are read back by separate commands with outputs that can receive, through the
  // handle that was open during both stops.
  ok("CDF_CONTROL", {Value::i32(handle)}, {Keyword("GET_ZMODE", Arg(zmode))});
  ok("CDF_COMPRESSION", {Value::i32(handle)}, {Keyword("GET_COMPRESSION", Arg(compression))});
  EXPECT_EQ(zmode.get().as_int(), 0);        // a new file's zMode
  EXPECT_EQ(compression.get().as_int(), 0);  // NO_COMPRESSION
  close(handle);
}

}  // namespace
}  // namespace cdfzem_test
