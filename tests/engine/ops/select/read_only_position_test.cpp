// Read-only mode answers every item as the mode off does: an entry item reads the
// entry its own selection names in the current attribute, whatever another selection
// or lookup did meanwhile to the one position the cached copies keep (the fill-value
// lookup of a missing sparse record, an attribute selected again, an rEntry beside a
// zEntry), and the items that only ask (the confirm items, IT_ATTR_NUMBER, a create
// refused for an existing name) leave that position as they found it. Each sequence
// runs on a fresh open with the mode off, then on; the answers must be the same, and
// the same as the values the fixture wrote. Both generations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/ops/generation_files.h"

namespace cdf::test {
namespace {

// The read-only mode values of IT_CDF_READ_ONLY_MODE.
constexpr long kReadOnlyOn = -1, kReadOnlyOff = 0;

// The fixture's entries (INT4 unless said): G0 global, gEntry 0 = 100, gEntry 1 = 101;
// G1 global, gEntry 0 = 200; V variable scope, rEntry 0 = 300, zEntry 0 = 400, zEntry
// 1 = 401, zEntry 2 = "abc" (CDF_CHAR); FILLVAL variable scope, zEntry 0 = -99. One
// rVariable r0 (INT4, the rDimension of 2), zVariables z0 (INT4, no dimensions, sparse
// records padded; records 0 = 7 and 2 = 9 written, record 1 missing) and z1.
constexpr std::int32_t kG0e0 = 100, kG0e1 = 101, kG1e0 = 200, kVr0 = 300, kVz0 = 400, kVz1 = 401, kFill = -99;

// The answers of one sequence: the status of each step, and the value it read.
using Answers = std::vector<long>;

// One step's answer and an INT4 read into a wide buffer.
void Note(Answers *a, CDFstatus s, std::int32_t value) {
  a->push_back(s);
  a->push_back(value);
}

std::int32_t Read(long item, CDFstatus *s) {
  std::int64_t buffer[2] = {0, 0};  // room for any INT4 entry of the fixture
  *s = CallCDFlib(FN_GET, item, buffer, FN_END);
  std::int32_t value = 0;
  std::memcpy(&value, buffer, sizeof value);
  return value;
}

void Data(Answers *a, long item) {
  CDFstatus s = CDF_OK;
  const std::int32_t v = Read(item, &s);
  Note(a, s, v);
}

CDFstatus Select(long item, long value) { return CallCDFlib(FN_SELECT, item, value, FN_END); }
CDFstatus SelectName(const char *name) { return CallCDFlib(FN_SELECT, IT_ATTR_NAME, name, FN_END); }

// z0's record 1 (missing: its pad is FILLVAL's zEntry), read as one value.
void ReadMissingRecord(Answers *a) {
  std::int32_t value = 0;
  const CDFstatus s = CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 1L, FN_GET, IT_ZVAR_VALUE, &value, FN_END);
  Note(a, s, value);
}

struct Sequence {
  const char *name;
  std::function<void(Answers *)> run;
  Answers expected;
};

std::vector<Sequence> Sequences() {
  return {
      {"fill-value pad of a missing record, then the gEntry",
       [](Answers *a) {
         a->push_back(SelectName("G0"));
         a->push_back(Select(IT_GENTRY, 0));
         ReadMissingRecord(a);
         Data(a, IT_GENTRY_DATA);
         Data(a, IT_GENTRY_NUM_ELEMS);
       },
       {CDF_OK, CDF_OK, VIRTUAL_RECORD_DATA, kFill, CDF_OK, kG0e0, CDF_OK, 1}},
      {"fill-value pad of a missing record, then the rEntry and the zEntry",
       [](Answers *a) {
         a->push_back(SelectName("V"));
         a->push_back(Select(IT_RENTRY, 0));
         a->push_back(Select(IT_ZENTRY, 1));
         ReadMissingRecord(a);
         Data(a, IT_RENTRY_DATA);
         Data(a, IT_ZENTRY_DATA);
       },
       {CDF_OK, CDF_OK, CDF_OK, VIRTUAL_RECORD_DATA, kFill, CDF_OK, kVr0, CDF_OK, kVz1}},
      {"attribute selected again by name and by number",
       [](Answers *a) {
         a->push_back(SelectName("G0"));
         a->push_back(Select(IT_GENTRY, 1));
         a->push_back(SelectName("G0"));
         Data(a, IT_GENTRY_DATA);
         a->push_back(Select(IT_ATTR, 0));
         Data(a, IT_GENTRY_DATA);
         a->push_back(Select(IT_GENTRY, 0));
         a->push_back(SelectName("G1"));
         Data(a, IT_GENTRY_DATA);
       },
       {CDF_OK, CDF_OK, CDF_OK, CDF_OK, kG0e1, CDF_OK, CDF_OK, kG0e1, CDF_OK, CDF_OK, CDF_OK, kG1e0}},
      {"confirm items between the selection and the read",
       [](Answers *a) {
         a->push_back(SelectName("G0"));
         a->push_back(Select(IT_GENTRY, 0));
         a->push_back(CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, "G1", FN_END));
         Data(a, IT_GENTRY_DATA);
         a->push_back(CallCDFlib(FN_CONFIRM, IT_GENTRY_EXISTS, 1L, FN_END));
         Data(a, IT_GENTRY_DATA);
         a->push_back(CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, "none", FN_END));
         a->push_back(CallCDFlib(FN_CONFIRM, IT_GENTRY_EXISTS, 5L, FN_END));
         Data(a, IT_GENTRY_DATA);
         long number = -1;
         a->push_back(CallCDFlib(FN_GET, IT_ATTR_NUMBER, "V", &number, FN_END));
         a->push_back(number);
         Data(a, IT_GENTRY_DATA);
         long attr = -1;
         a->push_back(CallCDFlib(FN_CONFIRM, IT_ATTR, &attr, FN_END));
         a->push_back(attr);
       },
       {CDF_OK, CDF_OK, CDF_OK, CDF_OK, kG0e0, CDF_OK, CDF_OK, kG0e0, NO_SUCH_ATTR, NO_SUCH_ENTRY, CDF_OK, kG0e0,
        CDF_OK, 2, CDF_OK, kG0e0, CDF_OK, 0}},
      {"confirm of a zEntry, then the rEntry and zEntry selected",
       [](Answers *a) {
         a->push_back(SelectName("V"));
         a->push_back(Select(IT_RENTRY, 0));
         a->push_back(Select(IT_ZENTRY, 1));
         a->push_back(CallCDFlib(FN_CONFIRM, IT_ZENTRY_EXISTS, 0L, FN_END));
         Data(a, IT_ZENTRY_DATA);
         Data(a, IT_RENTRY_DATA);
       },
       {CDF_OK, CDF_OK, CDF_OK, CDF_OK, CDF_OK, kVz1, CDF_OK, kVr0}},
      {"rEntry with a zEntry selected after it",
       [](Answers *a) {
         a->push_back(SelectName("V"));
         a->push_back(Select(IT_RENTRY, 0));
         a->push_back(Select(IT_ZENTRY, 0));
         Data(a, IT_RENTRY_DATA);
         Data(a, IT_ZENTRY_DATA);
         Data(a, IT_RENTRY_DATA);
         Data(a, IT_RENTRY_NUM_ELEMS);
         a->push_back(Select(IT_ZENTRY, 1));
         Data(a, IT_ZENTRY_DATA);
       },
       {CDF_OK, CDF_OK, CDF_OK, CDF_OK, kVr0, CDF_OK, kVz0, CDF_OK, kVr0, CDF_OK, 1, CDF_OK, CDF_OK, kVz1}},
      {"zMode 1: a zEntry number of an rVariable and one of a zVariable",
       [](Answers *a) {
         a->push_back(Select(IT_CDF_ZMODE, 1L)  /* zMode 1: all dimensions */);
         a->push_back(SelectName("V"));
         a->push_back(Select(IT_ZENTRY, 1));  // z0's zEntry 0
         a->push_back(CallCDFlib(FN_CONFIRM, IT_ZENTRY_EXISTS, 0L, FN_END));  // r0's rEntry 0
         Data(a, IT_ZENTRY_DATA);
         a->push_back(Select(IT_ZENTRY, 0));
         Data(a, IT_ZENTRY_DATA);
       },
       {CDF_OK, CDF_OK, CDF_OK, CDF_OK, CDF_OK, kVz0, CDF_OK, CDF_OK, kVr0}},
      {"a text entry's strings after confirm items",
       [](Answers *a) {
         a->push_back(SelectName("V"));
         a->push_back(Select(IT_ZENTRY, 2));
         a->push_back(CallCDFlib(FN_CONFIRM, IT_ATTR_EXISTS, "G0", FN_END));
         a->push_back(CallCDFlib(FN_CONFIRM, IT_RENTRY_EXISTS, 0L, FN_END));
         long strings = -1;
         a->push_back(CallCDFlib(FN_GET, IT_ZENTRY_NUM_STRINGS, &strings, FN_END));
         a->push_back(strings);
         Data(a, IT_ZENTRY_NUM_ELEMS);
       },
       {CDF_OK, CDF_OK, CDF_OK, CDF_OK, CDF_OK, 1, CDF_OK, 3}},
      {"create refused for an existing attribute name",
       [](Answers *a) {
         a->push_back(SelectName("G0"));
         a->push_back(Select(IT_GENTRY, 0));
         long number = -1;
         a->push_back(CallCDFlib(FN_CREATE, IT_ATTR, "G1", GLOBAL_SCOPE, &number, FN_END));
         Data(a, IT_GENTRY_DATA);
       },
       {CDF_OK, CDF_OK, ATTR_EXISTS, CDF_OK, kG0e0}},
  };
}

template <class T>
class ReadOnlyPosition : public GenerationFileTest<T> {
 protected:
  void SetUp() override {
    GenerationFileTest<T>::SetUp();
    ASSERT_NE(nullptr, this->Create("entries"));
    long num = 0;
    const long varys[1] = {VARY};
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "r0", CDF_INT4, 1L, VARY, varys, &num, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z0", CDF_INT4, 1L, 0L, varys, VARY, varys, &num, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z1", CDF_INT4, 1L, 0L, varys, VARY, varys, &num, FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_SPARSE_RECORDS, PAD_SPARSERECORDS, FN_END));
    const std::int32_t seven = 7, nine = 9;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_PUT, IT_ZVAR_VALUE, &seven, FN_SELECT,
                                 IT_ZVAR_REC_NUMBER, 2L, FN_PUT, IT_ZVAR_VALUE, &nine, FN_END));
    Entry("G0", GLOBAL_SCOPE, IT_GENTRY, 0, kG0e0);
    Entry("G0", GLOBAL_SCOPE, IT_GENTRY, 1, kG0e1);
    Entry("G1", GLOBAL_SCOPE, IT_GENTRY, 0, kG1e0);
    Entry("V", VARIABLE_SCOPE, IT_RENTRY, 0, kVr0);
    Entry("V", VARIABLE_SCOPE, IT_ZENTRY, 0, kVz0);
    Entry("V", VARIABLE_SCOPE, IT_ZENTRY, 1, kVz1);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, 2L, FN_PUT, IT_ZENTRY_DATA, CDF_CHAR, 3L, "abc", FN_END));
    Entry("FILLVAL", VARIABLE_SCOPE, IT_ZENTRY, 0, kFill);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
  // Puts an INT4 entry of the attribute `name`, created with `scope` when new.
  void Entry(const char *name, long scope, long entryItem, long number, std::int32_t value) {
    long num = 0;
    if (SelectName(name) == NO_SUCH_ATTR) {
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, name, scope, &num, FN_END));
    }
    const long dataItem = entryItem == IT_GENTRY   ? IT_GENTRY_DATA
                          : entryItem == IT_RENTRY ? IT_RENTRY_DATA
                                                   : IT_ZENTRY_DATA;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, entryItem, number, FN_PUT, dataItem, CDF_INT4, 1L, &value, FN_END));
  }
  // Runs one sequence on the fixture opened afresh, with read-only mode as given.
  Answers Run(const Sequence &q, long mode) {
    Answers a;
    if (this->Open("entries") == nullptr) return a;
    EXPECT_EQ(CDF_OK, Select(IT_CDF_READ_ONLY_MODE, mode));
    q.run(&a);
    // The CDF answers the next item.
    long zMode = -1;
    a.push_back(CallCDFlib(FN_CONFIRM, IT_CDF_ZMODE, &zMode, FN_END));
    long confirmed = 0;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_READ_ONLY_MODE, &confirmed, FN_END));
    EXPECT_EQ(mode, confirmed);
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    return a;
  }
};
TYPED_TEST_SUITE(ReadOnlyPosition, FileGenerations);

TYPED_TEST(ReadOnlyPosition, SequencesAnswerAsWithTheModeOff) {
  for (const Sequence &q : Sequences()) {
    SCOPED_TRACE(q.name);
    Answers expected = q.expected;
    expected.push_back(CDF_OK);  // the item after the sequence
    const Answers off = this->Run(q, kReadOnlyOff);
    const Answers on = this->Run(q, kReadOnlyOn);
    EXPECT_EQ(expected, off);
    EXPECT_EQ(off, on);
  }
}

}  // namespace
}  // namespace cdf::test
