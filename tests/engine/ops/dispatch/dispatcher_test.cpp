// CDFlib's walk of its argument list, with stand-in handlers: routing by generation,
// hand-back of foreign items, the merge of statuses, create routing by the
// backward-compatibility flag and the one-time environment read, re-entrant calls.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "core/testing.h"
#include "engine/ops/dispatch/cdflib.h"
#include "tests/support/cdflib_call.h"
#include "tests/support/recording_handlers.h"

namespace {

using cdf::Cur;
using cdf::OpenCDF;
using cdf::test::CallCDFlib;
using cdf::test::RecordedCall;
using cdf::test::TheRecorder;

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("CDF_FILEBACKWARD");
    cdf::testing::ResetDispatcherState();
    cdf::test::InstallRecordingHandlers();
    legacy_.wideOffsets = 0;
    current_.wideOffsets = 1;
  }
  void TearDown() override {
    unsetenv("CDF_FILEBACKWARD");
    cdf::testing::ResetDispatcherState();
  }
  // The calls seen, as "generation:function:item".
  static std::vector<std::string> Seen() {
    std::vector<std::string> out;
    for (const RecordedCall &c : TheRecorder().calls)
      out.push_back(std::string(1, c.generation) + ":" + std::to_string(c.function) + ":" +
                    std::to_string(c.item));
    return out;
  }
  static std::string S(char g, long f, long i) {
    return std::string(1, g) + ":" + std::to_string(f) + ":" + std::to_string(i);
  }
  // Creates a CDF (FN_CREATE IT_CDF) and returns the generation that served it.
  static char CreateCdf() {
    long dims[1] = {0};
    void *id = nullptr;
    TheRecorder().calls.clear();
    EXPECT_EQ(CallCDFlib(FN_CREATE, IT_CDF, "f", 0L, dims, &id, FN_END), CDF_OK);
    return TheRecorder().calls.empty() ? '?' : TheRecorder().calls.back().generation;
  }
  OpenCDF legacy_, current_;
};

TEST_F(Dispatcher, OnlyEnd) {
  EXPECT_EQ(CallCDFlib(FN_END), CDF_OK);
  EXPECT_TRUE(TheRecorder().calls.empty());
}

TEST_F(Dispatcher, CodesOutsideTheFunctionsAreRefused) {
  for (long code : {0L, 1L, 999L, 1010L, -1L, 201L})
    EXPECT_EQ(CallCDFlib(code, FN_END), BAD_FNC_OR_ITEM) << code;
  EXPECT_TRUE(TheRecorder().calls.empty());
}

TEST_F(Dispatcher, SelectInsideAListSwitchesTheGeneration) {
  Cur.cdf = &current_;
  long encoding = 0;
  EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF, &legacy_, FN_GET, IT_CDF_ENCODING, &encoding, FN_END),
            CDF_OK);
  EXPECT_EQ(Seen(), (std::vector<std::string>{S('c', FN_SELECT, IT_CDF), S('l', FN_GET, IT_CDF_ENCODING)}));
  EXPECT_EQ(TheRecorder().calls[1].words, std::vector<long>{reinterpret_cast<long>(&encoding)});
  // And back: the items after the second select go to the current generation.
  TheRecorder().calls.clear();
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &encoding, FN_SELECT, IT_CDF, &current_, FN_GET,
                       IT_CDF_MAJORITY, &encoding, FN_END),
            CDF_OK);
  EXPECT_EQ(Seen(), (std::vector<std::string>{S('l', FN_GET, IT_CDF_ENCODING), S('l', FN_SELECT, IT_CDF),
                                              S('c', FN_GET, IT_CDF_MAJORITY)}));
}

TEST_F(Dispatcher, NoCdfCurrentGoesToTheCurrentGeneration) {
  long x = 0;
  EXPECT_EQ(CallCDFlib(FN_CONFIRM, IT_STATUS, &x, FN_END), CDF_OK);
  EXPECT_EQ(Seen(), std::vector<std::string>{S('c', FN_CONFIRM, IT_STATUS)});
}

TEST_F(Dispatcher, FunctionCodesInARowPassThrough) {
  long a = 0, b = 0;
  EXPECT_EQ(CallCDFlib(FN_SELECT, FN_GET, IT_CDF_ENCODING, &a, FN_GET, FN_GET, IT_CDF_MAJORITY, &b,
                       FN_CONFIRM, FN_END),
            CDF_OK);
  EXPECT_EQ(Seen(), (std::vector<std::string>{S('c', FN_GET, IT_CDF_ENCODING), S('c', FN_GET, IT_CDF_MAJORITY)}));
}

TEST_F(Dispatcher, OpenAndSaveServeBothGenerations) {
  Cur.cdf = &legacy_;
  void *id = nullptr;
  EXPECT_EQ(CallCDFlib(FN_OPEN, IT_CDF, "f", &id, FN_SAVE, IT_CDF, FN_END), CDF_OK);
  EXPECT_EQ(Seen(), (std::vector<std::string>{S('c', FN_OPEN, IT_CDF), S('c', FN_SAVE, IT_CDF)}));
  const cdf::HandlerTable defaults = cdf::DefaultDispatchTable();
  EXPECT_EQ(defaults.current[FN_OPEN - FN_CREATE], &cdf::CDFope);
  EXPECT_EQ(defaults.legacy[FN_OPEN - FN_CREATE], &cdf::CDFope);
  EXPECT_EQ(defaults.current[FN_SAVE - FN_CREATE], &cdf::CDFsav);
  EXPECT_EQ(defaults.legacy[FN_SAVE - FN_CREATE], &cdf::CDFsav);
}

// An item that the function does not serve is refused, and what was merged before it
// (a warning here) is dropped; the items before it have taken effect.
TEST_F(Dispatcher, ForeignItemDropsMergedStatuses) {
  TheRecorder().answers[IT_CDF_DECODING] = NEGATIVE_FP_ZERO;
  EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF_DECODING, 6L, IT_CDF_ENCODING, 1L, FN_END), BAD_FNC_OR_ITEM);
  EXPECT_EQ(Seen(), std::vector<std::string>{S('c', FN_SELECT, IT_CDF_DECODING)});
  for (const auto &[f, i] : std::vector<std::pair<long, long>>{
           {FN_PUT, IT_STATUS_TEXT}, {FN_OPEN, IT_CDF_WITH_STATS}, {FN_SELECT, IT_CDF_ENCODING}}) {
    EXPECT_EQ(CallCDFlib(f, i, FN_END), BAD_FNC_OR_ITEM) << f << " " << i;
  }
}

TEST_F(Dispatcher, UnassignedCodesAreRefusedEverywhere) {
  for (long f = FN_CREATE; f <= FN_SAVE; ++f) {
    for (long code : {0L, 164L, 180L, 199L, 202L, 500L, 999L, -5L}) {
      EXPECT_EQ(CallCDFlib(f, code, FN_END), BAD_FNC_OR_ITEM) << f << " " << code;
      EXPECT_EQ(CallCDFlib(code, FN_END), BAD_FNC_OR_ITEM) << code;
    }
  }
  EXPECT_TRUE(TheRecorder().calls.empty());
}

TEST_F(Dispatcher, StatusesMergeByTheRule) {
  long x = 0;
  auto &answers = TheRecorder().answers;
  answers = {{IT_CDF_ENCODING, NEGATIVE_FP_ZERO}, {IT_CDF_MAJORITY, VIRTUAL_RECORD_DATA}};
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &x, IT_CDF_MAJORITY, &x, FN_END), NEGATIVE_FP_ZERO);
  answers = {{IT_CDF_ENCODING, VIRTUAL_RECORD_DATA}, {IT_CDF_MAJORITY, DID_NOT_COMPRESS}};
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &x, IT_CDF_MAJORITY, &x, FN_END), DID_NOT_COMPRESS);
  answers = {{IT_CDF_ENCODING, ATTR_NAME_TRUNC}, {IT_CDF_MAJORITY, CDF_NAME_TRUNC}};
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &x, IT_CDF_MAJORITY, &x, FN_END), CDF_NAME_TRUNC);
}

// An error ends the call: the arguments after it are not read, later items do not run.
TEST_F(Dispatcher, AnErrorEndsTheCall) {
  long x = 0;
  TheRecorder().answers = {{IT_CDF_ENCODING, NEGATIVE_FP_ZERO}, {IT_CDF_MAJORITY, BAD_MALLOC}};
  // After the failing item stands a word that is no item: it must never be read.
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &x, IT_CDF_MAJORITY, &x, 4242L, FN_END), BAD_MALLOC);
  EXPECT_EQ(Seen(), (std::vector<std::string>{S('c', FN_GET, IT_CDF_ENCODING), S('c', FN_GET, IT_CDF_MAJORITY)}));
}

TEST_F(Dispatcher, CreateFollowsTheFlag) {
  struct Case {
    int flag;
    OpenCDF *current;
    char generation;
  };
  const Case cases[] = {
      {1, nullptr, 'l'}, {1, &current_, 'l'}, {1, &legacy_, 'l'},
      {0, nullptr, 'c'}, {0, &current_, 'c'}, {0, &legacy_, 'c'},
      // Any other stored value routes by the current CDF.
      {5, nullptr, 'c'}, {5, &current_, 'c'}, {5, &legacy_, 'l'}, {-1, &legacy_, 'l'},
  };
  for (const Case &c : cases) {
    CDFsetFileBackwardFlag(c.flag);
    Cur.cdf = c.current;
    EXPECT_EQ(CreateCdf(), c.generation) << c.flag;
  }
}

TEST_F(Dispatcher, OtherCreateItemsFollowTheCurrentCdf) {
  CDFsetFileBackward(0);
  Cur.cdf = &legacy_;
  long dimVarys[1] = {VARY}, dims[1] = {2}, num = 0;
  EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "z", CDF_INT4, 1L, 1L, dims, VARY, dimVarys, &num,
                       IT_ATTR, "a", GLOBAL_SCOPE, &num, FN_END),
            CDF_OK);
  EXPECT_EQ(Seen(), (std::vector<std::string>{S('l', FN_CREATE, IT_ZVAR), S('l', FN_CREATE, IT_ATTR)}));
  CDFsetFileBackward(1);
  Cur.cdf = &current_;
  TheRecorder().calls.clear();
  EXPECT_EQ(CallCDFlib(FN_CREATE, IT_RVAR, "r", CDF_INT4, 1L, VARY, dimVarys, &num, FN_END), CDF_OK);
  EXPECT_EQ(Seen(), std::vector<std::string>{S('c', FN_CREATE, IT_RVAR)});
}

TEST_F(Dispatcher, FileCompressionInfoAlwaysGoesToTheCurrentGeneration) {
  long type = 0, parms[5] = {0}, size = 0, usize = 0;
  for (OpenCDF *current : {static_cast<OpenCDF *>(nullptr), &legacy_, &current_}) {
    Cur.cdf = current;
    TheRecorder().calls.clear();
    EXPECT_EQ(CallCDFlib(FN_GET, IT_FILE_COMPRESSION_INFO, "f", &type, parms, &size, &usize, FN_END),
              CDF_OK);
    EXPECT_EQ(Seen(), std::vector<std::string>{S('c', FN_GET, IT_FILE_COMPRESSION_INFO)});
  }
}

TEST_F(Dispatcher, EnvironmentTurnsBackwardModeOnAtTheFirstCreate) {
  setenv("CDF_FILEBACKWARD", "TRUE", 1);
  EXPECT_EQ(CDFgetFileBackward(), 0);  // not read before a create
  EXPECT_EQ(CreateCdf(), 'l');
  EXPECT_EQ(CDFgetFileBackward(), 1);
  unsetenv("CDF_FILEBACKWARD");
  EXPECT_EQ(CreateCdf(), 'l');  // the mode stays: the variable is not read again
}

TEST_F(Dispatcher, ExplicitChoiceWinsOverTheEnvironment) {
  setenv("CDF_FILEBACKWARD", "true", 1);
  CDFsetFileBackward(0);
  EXPECT_EQ(CreateCdf(), 'c');
}

TEST_F(Dispatcher, EnvironmentIsReadOnlyAtTheFirstCreateItem) {
  // The first create item of the process reads it, whatever the item is.
  long num = 0;
  setenv("CDF_FILEBACKWARD", "true", 1);
  Cur.cdf = &current_;
  EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "a", GLOBAL_SCOPE, &num, FN_END), CDF_OK);
  EXPECT_EQ(CDFgetFileBackward(), 1);
  Cur.cdf = nullptr;

  cdf::testing::ResetDispatcherState();
  cdf::test::InstallRecordingHandlers();
  unsetenv("CDF_FILEBACKWARD");
  EXPECT_EQ(CreateCdf(), 'c');
  setenv("CDF_FILEBACKWARD", "true", 1);  // too late
  EXPECT_EQ(CreateCdf(), 'c');
  // Other function codes never read it.
  cdf::testing::ResetDispatcherState();
  cdf::test::InstallRecordingHandlers();
  long x = 0;
  EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_ENCODING, &x, FN_END), CDF_OK);
  EXPECT_EQ(CDFgetFileBackward(), 0);
}

TEST_F(Dispatcher, EnvironmentValueOtherThanTrueChangesNothing) {
  setenv("CDF_FILEBACKWARD", "yes", 1);
  EXPECT_EQ(CreateCdf(), 'c');
  EXPECT_EQ(CDFgetFileBackward(), 0);
}

TEST_F(Dispatcher, BackwardSwitches) {
  CDFsetFileBackward2(1);
  EXPECT_EQ(CDFgetFileBackward(), 1);
  CDFsetFileBackward(7);
  EXPECT_EQ(CDFgetFileBackward(), 1);  // reduced to 0 or 1
  CDFsetFileBackward2(0);              // an explicit choice was made: ignored
  EXPECT_EQ(CDFgetFileBackward(), 1);
  CDFsetFileBackward(0);
  EXPECT_EQ(CDFgetFileBackward(), 0);
  CDFsetFileBackwardFlag(5);  // stored unchanged
  EXPECT_EQ(CDFgetFileBackward(), 5);
  EXPECT_EQ(CDFgetFileBackwardFlag(), 1);
  CDFsetFileBackwardFlag(0);
  EXPECT_EQ(CDFgetFileBackwardFlag(), 0);
}

// A handler that, for IT_CDF_ZMODE, calls CDFlib itself: it selects the CDF given as the
// item's word and confirms the read-only mode, then returns the inner call's status.
CDFstatus ReentrantSelect(cdf::ArgCursor *cursor, cdf::CurrentState *cur) {
  if (cursor->item != IT_CDF_ZMODE) return cdf::test::RecordCurrent(cursor, cur);
  OpenCDF *target = cursor->Pointer<OpenCDF>();
  long readOnly = 0;
  return cdf::test::CallCDFlib(FN_SELECT, IT_CDF, target, FN_CONFIRM, IT_CDF_READ_ONLY_MODE,
                               &readOnly, FN_END);
}

TEST_F(Dispatcher, ReentrantCallsShareTheCurrentState) {
  cdf::testing::DispatchTable().current[FN_SELECT - FN_CREATE] = ReentrantSelect;
  TheRecorder().answers[IT_CDF_READ_ONLY_MODE] = NEGATIVE_FP_ZERO;
  long x = 0;
  EXPECT_EQ(CallCDFlib(FN_SELECT, IT_CDF_ZMODE, &legacy_, FN_GET, IT_CDF_ENCODING, &x, FN_END),
            NEGATIVE_FP_ZERO);
  // The inner select changed the current CDF for the rest of the outer list.
  EXPECT_EQ(Seen(), (std::vector<std::string>{S('c', FN_SELECT, IT_CDF), S('l', FN_CONFIRM, IT_CDF_READ_ONLY_MODE),
                                              S('l', FN_GET, IT_CDF_ENCODING)}));
  EXPECT_EQ(Cur.cdf, &legacy_);
}

TEST_F(Dispatcher, SelectedStatusStartsUnset) { EXPECT_EQ(Cur.status, -1); }

// With the library's own handlers, an item that the legacy delete handler does not
// serve is handed back to the dispatcher, which ends the call with BAD_FNC_OR_ITEM.
TEST_F(Dispatcher, AnItemTheHandlerDoesNotServeEndsTheCall) {
  cdf::testing::ResetDispatcherState();
  for (long item = 0; item <= 210; ++item) {
    if (cdf::ItemArgWords(FN_DELETE, item) >= 0) continue;
    Cur.cdf = &legacy_;
    EXPECT_EQ(CallCDFlib(FN_DELETE, item, FN_END), BAD_FNC_OR_ITEM) << item;
  }
}

}  // namespace
