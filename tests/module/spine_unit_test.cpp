// The shared operations of the module (its own functions, linked into this test):
// status reports, dimension lists, name-or-number resolution and the host-string
// functions.
#include <gtest/gtest.h>

#include <string>

#include "cdf.h"
#include "spine.h"
#include "tests/support/cdflib_call.h"
#include "tables.h"
#include "tests/module/unit_fixture.h"
#include "zem_harness.h"

namespace {

using zemhost::CallResult;
using zemhost::Harness;
using zemhost::Value;

using Spine = cdfzem_test::ModuleUnit;

// The cases sit on the edges between the classes: -2001 still stops the routine, -2000 warns and
// lets it go on, 1005 informs, and CDF_OK raises nothing. Each case runs under the routine name
// CDF_X, which must lead the message text.
TEST_F(Spine, ReportStatusByClass) {
  struct Case {
    CDFstatus status;
    int message;  // -1: none
    int action;
    bool stops;
  };
  const Case cases[] = {
      {CDF_OK, -1, 0, false},
      {CDF_EXISTS, 2, ZEM_MSG_STOP_FILE, true},
      {-2001, 2, ZEM_MSG_STOP_FILE, true},
      {-2000, 3, ZEM_MSG_WARN, false},  // the last warning
      {-1001, 3, ZEM_MSG_WARN, false},
      {1005, 4, ZEM_MSG_WARN, false},   // NO_PADVALUE_SPECIFIED
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    // Declared outside the lambda because a stop leaves the lambda early: the flag then stays
    // false, which shows that report_status did not return.
    bool after = false;
    CallResult r = h.run("CDF_X", [&] {
      zemcdf::report_status(c.status);
      after = true;
    });
    EXPECT_EQ(r.stopped, c.stops);
    EXPECT_EQ(after, !c.stops);
    if (c.message < 0) {
      EXPECT_TRUE(r.messages.empty());
      continue;
    }
    ASSERT_EQ(r.messages.size(), 1u);
    const zemhost::Message &m = r.messages[0];
    EXPECT_EQ(m.number, c.message);
    EXPECT_EQ(m.action, c.action);
    const char *lead = c.message == 2 ? "CDF_X: CDF file error. "
                       : c.message == 3 ? "CDF_X: Warning, function did not complete as expected: "
                                        : "CDF_X: Function completed but: ";
    // Message 4 carries the empty text after the status text.
    EXPECT_EQ(m.text, lead + text(c.status) + (c.message == 4 ? " " : ""));
  }
}

// Only the informational status 1001 has the variable name appended; the warning -1001 ends with
// its status text. Two messages from one run also show that the first call returned.
TEST_F(Spine, StatusHandler2NamesTheVariableInInformationalMessages) {
  CallResult r = h.run("CDF_VARGET", [&] {
    zemcdf::status_handler2(1001, "Bz");
    zemcdf::status_handler2(-1001, "Bz");
  });
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0].text, "CDF_VARGET: Function completed but: " + text(1001) + " (For variable: Bz)");
  EXPECT_EQ(r.messages[1].text, "CDF_VARGET: Warning, function did not complete as expected: " + text(-1001));
}

// For a row-major file the list {4, 5, 6} comes out as 6, 5, 4; for a column-major one it keeps
// its order. The return value is the length of the list, not the number of elements copied, so a
// caller has to compare it with rDimCount.
TEST_F(Spine, RevdimsReversesForRowMajorFiles) {
  zemcdf::HandleRecord row{}, col{};
  row.majority = ROW_MAJOR;
  col.majority = COL_MAJOR;
  zemhost::Variable &list = h.var("list");
  list.set(Value::array<int32_t>(ZEM_TYP_INT32, {3}, {4, 5, 6}));
  CallResult r = h.run("CDF_X", [&] {
    long out[CDF_MAX_DIMS] = {-9, -9, -9, -9};
    row.rDimCount = 3;
    EXPECT_EQ(zemcdf::revdims(list.raw(), out, &row), 3);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[2], 4);
    col.rDimCount = 2;
    EXPECT_EQ(zemcdf::revdims(list.raw(), out, &col), 3);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    // Too short: nothing copied, the short count returned.
    long untouched[CDF_MAX_DIMS] = {-9, -9, -9, -9, -9};
    row.rDimCount = 4;
    EXPECT_EQ(zemcdf::revdims(list.raw(), untouched, &row), 3);
    EXPECT_EQ(untouched[0], -9);
    // No rDimensions: the first element.
    row.rDimCount = 0;
    // The buffer still holds -9 from the short case, so the 4 found next can only come from this
    // call.
    EXPECT_EQ(zemcdf::revdims(list.raw(), untouched, &row), 3);
    EXPECT_EQ(untouched[0], 4);
  });
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.temporaries_freed, 0u);  // the converted copy was released
}

TEST_F(Spine, NamesAndNumbers) {
  CDFid id = nullptr;
  long zero = 0, number = -1;
  char path[] = "/tmp/zemcdf_spine_names";
  // A file left by an earlier run would make the create fail, because the library does not
  // overwrite an existing CDF by default.
  std::remove("/tmp/zemcdf_spine_names.cdf");
  ASSERT_EQ(cdf::test::CallCDFlib(FN_CREATE, IT_CDF, path, 0L, &zero, &id, FN_END), CDF_OK);
  ASSERT_EQ(cdf::test::CallCDFlib(FN_CREATE, IT_ATTR, "units", GLOBAL_SCOPE, &number, FN_END), CDF_OK);
  // rVariables and zVariables are numbered separately, each from 0, so Bz and Bx get the same
  // number and only isz tells them apart.
  long dims[1] = {0}, varys[1] = {-1}, zn = -1, rn = -1;
  ASSERT_EQ(cdf::test::CallCDFlib(FN_CREATE, IT_ZVAR, "Bz", CDF_REAL4, 1L, 0L, dims, -1L, varys, &zn, FN_END), CDF_OK);
  ASSERT_EQ(cdf::test::CallCDFlib(FN_CREATE, IT_RVAR, "Bx", CDF_REAL4, 1L, -1L, varys, &rn, FN_END), CDF_OK);
  zemhost::Variable &name = h.var("name"), &num = h.var("num"), &empty = h.var("empty");
  num.set(Value::i32(77));
  empty.set(Value::str(""));
  int32_t isz = -1;
  CallResult r = h.run("CDF_X", [&] {
    name.set(Value::str("units"));
    EXPECT_EQ(zemcdf::get_attnum(id, name.raw()), number);
    EXPECT_EQ(zemcdf::get_attnum(id, num.raw()), 77);  // used as given
    name.set(Value::str("Bz"));
    EXPECT_EQ(zemcdf::get_varnum(id, name.raw(), &isz), zn);
    EXPECT_EQ(isz, 1);
    name.set(Value::str("Bx"));
    EXPECT_EQ(zemcdf::get_varnum(id, name.raw(), &isz), rn);
    EXPECT_EQ(isz, 0);
    // Set to a value that neither kind of variable yields (1 for Bz, 0 for Bx), so that an
    // untouched flag can be told apart.
    isz = -1;
    EXPECT_EQ(zemcdf::get_varnum(id, num.raw(), &isz), 77);
    EXPECT_EQ(isz, -1);  // left as the caller set it
    name.set(Value::str("none"));
    EXPECT_EQ(zemcdf::get_varnum(id, name.raw(), &isz), -1);  // message 8, and on
  });
  EXPECT_FALSE(r.stopped);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].number, 8);
  EXPECT_EQ(r.messages[0].text, "CDF_X: Cannot find variable: none.");
  // An empty name is looked up as the empty name: message 9 names the variable.
  r = h.run("CDF_X", [&] { zemcdf::get_attnum(id, empty.raw()); });
  // r.stop is read only after this assertion, since a run that did not stop has no message there.
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->number, 9);
  EXPECT_EQ(r.stop->text, "CDF_X: Cannot find attribute: empty.");
  cdf::test::CallCDFlib(FN_SELECT, IT_CDF, id, FN_CLOSE, IT_CDF, FN_END);
  std::remove("/tmp/zemcdf_spine_names.cdf");
}

// The match ignores case but compares whole strings: GLOBAL is a prefix of GLOBAL_SCOPE and still
// gives 0.
TEST_F(Spine, HostStringFunctions) {
  EXPECT_EQ(ZEM_CDFStrieq("Global_Scope", "GLOBAL_SCOPE"), 1);
  EXPECT_EQ(ZEM_CDFStrieq("GLOBAL", "GLOBAL_SCOPE"), 0);
  EXPECT_EQ(ZEM_CDFStrieq("", ""), 1);
  zemhost::Variable &out = h.var("out");
  CallResult r = h.run("CDF_X", [&] {
    ZEM_CDFStrStore("stored", out.raw());
    ZemVariable *t = nullptr;
    char *text = ZEM_CDFGetTmpstr(5, &t);
    // A request for 5 characters gives 6 zero bytes, the last one being the terminator.
    EXPECT_EQ(std::string(text, 6), std::string(6, '\0'));
    EXPECT_EQ(ZEM_CDFValueAddr(t), static_cast<void *>(text));
    ZEM_Deltmp(t);
  });
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.temporaries_freed, 0u);
  EXPECT_EQ(out.get().str_at(), "stored");
}

}  // namespace
