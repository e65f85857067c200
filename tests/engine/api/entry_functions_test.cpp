// The attribute and entry convenience functions: the three kind numberings as tables,
// text, wide text and string-list entries, the memory they hand out, and the argument
// checks made before any call. Expected bytes come from Python (see each case).
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cdf.h"
#include "tests/support/cdflib_call.h"

namespace {

using cdf::test::CallCDFlib;

// Exercises the attribute and entry calls on a CDF that SetUp fills with a few entries of
// differing types and numbers, so a result shows which entry was reached. A kind number does not
// mean the same in each function, and one table sets those meanings side by side. Other tests
// store text, wide text and string lists and read them back, releasing what they receive with
// CDFdataFree. Locale and checksum mode belong to the process, so tests that change them set them
// back at the end.
constexpr long kGlobal = 0;    // attribute "G", global scope
// The two numbers follow from the order in which SetUp creates the attributes, so that order must
// stay.
constexpr long kVariable = 1;  // attribute "V", variable scope

// Each test gets a fresh file, so entries added or deleted in one test are not seen by the next.
class EntryFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = "/tmp/entry_fns_" + std::to_string(getpid());
    std::remove((path_ + ".cdf").c_str());
    ASSERT_EQ(CDFcreateCDF(path_.c_str(), &id_), CDF_OK);
    long n = -1;
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "G", GLOBAL_SCOPE, &n, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "V", VARIABLE_SCOPE, &n, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_RVAR, "r0", CDF_INT2, 1L, VARY, nullptr, &n, FN_END), CDF_OK);
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "z0", CDF_INT2, 1L, 0L, nullptr, VARY, nullptr, &n, FN_END), CDF_OK);
    // The second zVariable has number 1, which the zEntry written below refers to.
    ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "z1", CDF_INT2, 1L, 0L, nullptr, VARY, nullptr, &n, FN_END), CDF_OK);
    const short five = 5;
    const int pair[2] = {1, 2};
    const double half = 2.5;
    // gEntry 0: INT2 × 1; gEntry 2: INT4 × 2; rEntry 0: INT2 × 1; zEntry 1: REAL8 × 1.
    ASSERT_EQ(CDFputAttrEntry(id_, 1, kGlobal, 0, CDF_INT2, 1, &five), CDF_OK);
    ASSERT_EQ(CDFputAttrEntry(id_, 1, kGlobal, 2, CDF_INT4, 2, pair), CDF_OK);
    // In CDFputAttrEntry kind 1 is the gEntry, 2 the rEntry and 3 the zEntry.
    ASSERT_EQ(CDFputAttrEntry(id_, 2, kVariable, 0, CDF_INT2, 1, &five), CDF_OK);
    ASSERT_EQ(CDFputAttrEntry(id_, 3, kVariable, 1, CDF_REAL8, 1, &half), CDF_OK);
  }
  void TearDown() override {
    CallCDFlib(FN_SELECT, IT_CDF, id_, FN_CLOSE, IT_CDF, FN_END);
    std::remove((path_ + ".cdf").c_str());
  }
  // The attribute and entry left selected (FN_CONFIRM).
  long ConfirmedAttr() {
    // Stays -1 if the query fails, which matches neither attribute.
    long a = -1;
    EXPECT_EQ(CallCDFlib(FN_CONFIRM, IT_ATTR, &a, FN_END), CDF_OK);
    return a;
  }
  std::string path_;
  CDFid id_ = nullptr;
};

TEST_F(EntryFunctions, CreateLeavesTheNewCdfCurrent) {
  // Nothing is selected by hand here: the queries work because creation and the calls after it
  // leave the new CDF current.
  CDFid current = nullptr;
  ASSERT_EQ(CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END), CDF_OK);
  EXPECT_EQ(current, id_);
  long numDims = -1;
  ASSERT_EQ(CallCDFlib(FN_GET, IT_RVARS_NUM_DIMS, &numDims, FN_END), CDF_OK);
  EXPECT_EQ(numDims, 0);
  CDFid again = nullptr;
  // An existing file is refused, not overwritten, which is also why SetUp removes any leftover
  // before creating.
  EXPECT_EQ(CDFcreateCDF(path_.c_str(), &again), CDF_EXISTS);
  EXPECT_EQ(CDFcreateCDF(nullptr, &again), BAD_ARGUMENT);
  EXPECT_EQ(CDFcreateCDF(path_.c_str(), nullptr), BAD_ARGUMENT);
}

// The kind numberings, one table: which entry a kind reaches on each scope.
struct KindCase {
  const char *function;
  long attr;
  int kind;
  long entryNum;
  CDFstatus status;
  long dataType;  // expected when status is CDF_OK
};

// Sends a table row to the function it names and returns that status. The numbering of kinds
// belongs to the function, so c.kind is passed on unchanged.
CDFstatus CallKind(CDFid id, const KindCase &c, long *dataType) {
  const std::string f = c.function;
  long numElems = 0;
  if (f == "inquire") return CDFinquireAttrEntry(id, c.kind, c.attr, c.entryNum, dataType, &numElems);
  if (f == "dataType") return CDFgetAttrEntryDataType(id, c.kind, c.attr, c.entryNum, dataType);
  if (f == "read") {
    // A non-null start value makes it visible that a failed read clears the pointer. It is never
    // dereferenced.
    void *value = reinterpret_cast<void *>(1);
    const CDFstatus s = CDFreadAttrEntry(id, c.kind, c.attr, c.entryNum, dataType, &numElems, &value);
    if (s != CDF_OK) {
      EXPECT_EQ(value, nullptr) << "a failed read hands nothing out";
    }
    // Releases the value after a successful read. After a failed one the pointer is null, which
    // CDFdataFree accepts.
    CDFdataFree(value);
    return s;
  }
  // Without this a mistyped name in the table would return CDF_OK and could pass for a success.
  ADD_FAILURE() << f;
  return CDF_OK;
}

TEST_F(EntryFunctions, KindNumberings) {
  // The expected type identifies the entry reached: INT4 is gEntry 2 and REAL8 is zEntry 1. INT2
  // is entry 0 of either attribute, where the attribute tells the gEntry from the rEntry.
  const KindCase cases[] = {
      // Lenient: global admits 0 and 1, variable all but 1 (0 and 2 the rEntry).
      {"inquire", kGlobal, 0, 0, CDF_OK, CDF_INT2},
      {"inquire", kGlobal, 1, 2, CDF_OK, CDF_INT4},
      {"inquire", kGlobal, 2, 0, ILLEGAL_FOR_SCOPE, 0},
      {"inquire", kGlobal, 3, 0, ILLEGAL_FOR_SCOPE, 0},
      {"inquire", kVariable, 0, 0, CDF_OK, CDF_INT2},
      {"inquire", kVariable, 1, 0, ILLEGAL_FOR_SCOPE, 0},
      {"inquire", kVariable, 2, 0, CDF_OK, CDF_INT2},
      {"inquire", kVariable, 3, 1, CDF_OK, CDF_REAL8},
      // Strict: global admits 1 only, variable 2 and 3.
      {"dataType", kGlobal, 0, 0, ILLEGAL_FOR_SCOPE, 0},
      {"dataType", kGlobal, 1, 2, CDF_OK, CDF_INT4},
      {"dataType", kGlobal, 2, 0, ILLEGAL_FOR_SCOPE, 0},
      {"dataType", kGlobal, 3, 0, ILLEGAL_FOR_SCOPE, 0},
      {"dataType", kVariable, 0, 0, ILLEGAL_FOR_SCOPE, 0},
      {"dataType", kVariable, 1, 0, ILLEGAL_FOR_SCOPE, 0},
      {"dataType", kVariable, 2, 0, CDF_OK, CDF_INT2},
      {"dataType", kVariable, 3, 1, CDF_OK, CDF_REAL8},
      // CDFreadAttrEntry: 0 g, 1 r, 2 z; kind 0 on a variable attribute reaches gEntry
      // items, which the get handler refuses.
      {"read", kGlobal, 0, 2, CDF_OK, CDF_INT4},
      {"read", kGlobal, 1, 0, ILLEGAL_FOR_SCOPE, 0},
      {"read", kGlobal, 2, 0, ILLEGAL_FOR_SCOPE, 0},
      {"read", kVariable, 0, 0, ILLEGAL_FOR_SCOPE, 0},
      {"read", kVariable, 1, 0, CDF_OK, CDF_INT2},
      {"read", kVariable, 2, 1, CDF_OK, CDF_REAL8},
  };
  for (const KindCase &c : cases) {
    long dataType = -7;
    EXPECT_EQ(CallKind(id_, c, &dataType), c.status) << c.function << " attr " << c.attr << " kind " << c.kind;
    if (c.status == CDF_OK) {
      EXPECT_EQ(dataType, c.dataType) << c.function << " attr " << c.attr << " kind " << c.kind;
      // A successful call leaves its attribute selected, which later CDFlib calls may build on.
      EXPECT_EQ(ConfirmedAttr(), c.attr);
    }
  }
}

TEST_F(EntryFunctions, CountsMaximaAndInquiries) {
  long n = -1;
  ASSERT_EQ(CDFgetNumAttrEntries(id_, 1, kGlobal, &n), CDF_OK);
  // Entries 0 and 2 exist, so the count is 2. The maximum below is also 2, but as an entry number:
  // number 1 is a gap.
  EXPECT_EQ(n, 2);
  ASSERT_EQ(CDFgetAttrMaxEntry(id_, 1, kGlobal, &n), CDF_OK);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(CDFgetAttrMaxEntry(id_, 3, kVariable, &n), CDF_OK);
  // The single zEntry has number 1, so here the maximum is a number too.
  EXPECT_EQ(n, 1);
  ASSERT_EQ(CDFgetNumAttrEntries(id_, 2, kVariable, &n), CDF_OK);
  EXPECT_EQ(n, 1);
  // Kind 0 is refused by the strict rule on either scope.
  EXPECT_EQ(CDFgetAttrMaxEntry(id_, 0, kGlobal, &n), ILLEGAL_FOR_SCOPE);
  EXPECT_EQ(CDFgetAttrMaxEntry(id_, 0, kVariable, &n), ILLEGAL_FOR_SCOPE);
  ASSERT_EQ(CDFgetAttrEntryNumElements(id_, 1, kGlobal, 2, &n), CDF_OK);
  // Entry 2 holds a pair of INT4 values, so this 2 counts elements.
  EXPECT_EQ(n, 2);

  char name[CDF_ATTR_NAME_LEN256 + 1] = {};
  long scope = 0, g = 0, r = 0, z = 0;
  ASSERT_EQ(CDFinquireAttr(id_, kGlobal, name, &scope, &g, &r, &z), CDF_OK);
  EXPECT_STREQ(name, "G");
  EXPECT_EQ(scope, GLOBAL_SCOPE);
  EXPECT_EQ(g, 2);
  EXPECT_EQ(r, -1);  // a global attribute leaves the rEntry and zEntry maxima at -1
  EXPECT_EQ(z, -1);
  ASSERT_EQ(CDFinquireAttr(id_, kVariable, name, &scope, &g, &r, &z), CDF_OK);
  EXPECT_EQ(g, -1);
  // A maximum of 0 means that entry 0 exists, and -1 that there is no entry, so the two must not
  // be confused.
  EXPECT_EQ(r, 0);
  EXPECT_EQ(z, 1);

  // The zFlag of the info inquiry: 1 the zEntry maximum, anything else g or r.
  long max = -9;
  // A global attribute has no zEntries, so flag 1 is an error here and not an empty result.
  EXPECT_EQ(CDFinquireAttrInfo(id_, 1, kGlobal, name, &scope, &max), ILLEGAL_FOR_SCOPE);
  ASSERT_EQ(CDFinquireAttrInfo(id_, 0, kGlobal, name, &scope, &max), CDF_OK);
  EXPECT_EQ(max, 2);
  ASSERT_EQ(CDFinquireAttrInfo(id_, 1, kVariable, name, &scope, &max), CDF_OK);
  EXPECT_EQ(max, 1);
  ASSERT_EQ(CDFinquireAttrInfo(id_, 0, kVariable, name, &scope, &max), CDF_OK);
  EXPECT_EQ(max, 0);
  EXPECT_STREQ(name, "V");
}

TEST_F(EntryFunctions, ValueSpecAndDelete) {
  int pair[2] = {0, 0};
  ASSERT_EQ(CDFgetAttrEntry(id_, 1, kGlobal, 2, pair), CDF_OK);
  EXPECT_EQ(pair[0], 1);
  EXPECT_EQ(pair[1], 2);
  long selected = -1;
  ASSERT_EQ(CallCDFlib(FN_CONFIRM, IT_GENTRY, &selected, FN_END), CDF_OK);
  // The read leaves the entry selected as well as the attribute.
  EXPECT_EQ(selected, 2);
  // INT4 and UINT4 share a storage class.
  ASSERT_EQ(CDFsetAttrEntryDataSpec(id_, 1, kGlobal, 2, CDF_UINT4, 2), CDF_OK);
  long dataType = 0;
  ASSERT_EQ(CDFgetAttrEntryDataType(id_, 1, kGlobal, 2, &dataType), CDF_OK);
  EXPECT_EQ(dataType, CDF_UINT4);
  // The refused call must leave the entry in place, because the next line deletes it with the
  // right kind.
  EXPECT_EQ(CDFdeleteAttrEntry(id_, 2, kGlobal, 2), ILLEGAL_FOR_SCOPE);
  ASSERT_EQ(CDFdeleteAttrEntry(id_, 1, kGlobal, 2), CDF_OK);
  long n = -1;
  ASSERT_EQ(CDFgetNumAttrEntries(id_, 1, kGlobal, &n), CDF_OK);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(CDFdeleteAttrEntry(id_, 3, kVariable, 1), CDF_OK);
  // Deleting removes the entry itself, so asking for its type fails instead of giving an empty
  // entry.
  EXPECT_EQ(CDFgetAttrEntryDataType(id_, 3, kVariable, 1, &dataType), NO_SUCH_ENTRY);
}

TEST_F(EntryFunctions, ReadAttrEntryHandsOutTerminatedText) {
  const char text[] = "abcd";
  ASSERT_EQ(CDFputAttrEntry(id_, 1, kGlobal, 3, CDF_CHAR, 4, text), CDF_OK);
  long dataType = 0, numElems = 0;
  void *value = nullptr;
  // The same gEntry is kind 1 when written and kind 0 when read, because CDFreadAttrEntry numbers
  // from 0.
  ASSERT_EQ(CDFreadAttrEntry(id_, 0, kGlobal, 3, &dataType, &numElems, &value), CDF_OK);
  ASSERT_NE(value, nullptr);
  // The added NUL is not part of the element count.
  EXPECT_EQ(numElems, 4);
  EXPECT_EQ(std::memcmp(value, "abcd", 5), 0);  // 4 bytes and a NUL
  CDFdataFree(value);
  CDFdataFree(nullptr);  // does nothing
}

TEST_F(EntryFunctions, TextEntries) {
  ASSERT_EQ(CDFputAttrStrEntry(id_, 1, kGlobal, 4, "abc"), CDF_OK);
  long dataType = 0, numElems = 0;
  ASSERT_EQ(CDFinquireAttrEntry(id_, 1, kGlobal, 4, &dataType, &numElems), CDF_OK);
  EXPECT_EQ(dataType, CDF_CHAR);
  // The length comes from the string, and the NUL is not stored.
  EXPECT_EQ(numElems, 3);
  char *text = nullptr;
  ASSERT_EQ(CDFgetAttrStrEntry(id_, 1, kGlobal, 4, &text), CDF_OK);
  ASSERT_NE(text, nullptr);
  // Comparing 4 bytes includes the terminator that the read adds.
  EXPECT_EQ(std::memcmp(text, "abc", 4), 0);
  CDFdataFree(text);
  // An INT2 entry is not text: nothing is handed out.
  text = nullptr;
  EXPECT_EQ(CDFgetAttrStrEntry(id_, 1, kGlobal, 0, &text), TRY_TO_READ_NONSTRING_DATA);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(CDFgetAttrStrEntry(id_, 1, kGlobal, 9, &text), NO_SUCH_ENTRY);
  EXPECT_EQ(text, nullptr);
  // Kind 2 is the rEntry, any other kind the zEntry.
  ASSERT_EQ(CDFputAttrStrEntry(id_, 2, kVariable, 0, "r"), CDF_OK);
  // Both entries have number 0, so their lengths, 1 and 2, tell the rEntry from the zEntry.
  ASSERT_EQ(CDFputAttrStrEntry(id_, 7, kVariable, 0, "zz"), CDF_OK);
  ASSERT_EQ(CDFgetAttrEntryNumElements(id_, 2, kVariable, 0, &numElems), CDF_OK);
  EXPECT_EQ(numElems, 1);
  ASSERT_EQ(CDFgetAttrEntryNumElements(id_, 3, kVariable, 0, &numElems), CDF_OK);
  EXPECT_EQ(numElems, 2);
}

// The process's LC_CTYPE name, read as a caller would.
std::string CtypeName() { return std::setlocale(LC_CTYPE, nullptr); }

TEST_F(EntryFunctions, WideTextIsUtf8AndTheLocaleIsKept) {
  // The "C" locale is no UTF-8 locale, so a right result shows that the conversion does not depend
  // on the caller's setting.
  std::setlocale(LC_CTYPE, "C");
  // The name is kept as a std::string copy, since a later setlocale call may overwrite the text it
  // returned.
  const std::string before = CtypeName();
  // These characters take 2 and 3 bytes in UTF-8, 5 in all.
  const wchar_t wide[] = {0x00E9, 0x4E2D, 0};
  ASSERT_EQ(CDFputAttrWStrEntry(id_, 1, kGlobal, 5, wide, nullptr), CDF_OK);
  EXPECT_EQ(CtypeName(), before);
  // '\u00e9\u4e2d'.encode('utf-8') == b'\xc3\xa9\xe4\xb8\xad'
  const unsigned char expected[] = {0xC3, 0xA9, 0xE4, 0xB8, 0xAD};
  unsigned char stored[5] = {};
  // The buffer has exactly 5 bytes, because this read adds no terminator, unlike the allocating
  // ones.
  ASSERT_EQ(CDFgetAttrEntry(id_, 1, kGlobal, 5, stored), CDF_OK);
  EXPECT_EQ(std::memcmp(stored, expected, 5), 0);
  wchar_t *back = nullptr;
  ASSERT_EQ(CDFgetAttrWStrEntry(id_, 1, kGlobal, 5, &back, nullptr), CDF_OK);
  EXPECT_EQ(CtypeName(), before);
  ASSERT_NE(back, nullptr);
  // The comparison relies on the wide text being terminated.
  EXPECT_EQ(std::wcscmp(back, wide), 0);
  CDFdataFree(back);
  // With a UTF-8 locale given by name.
  ASSERT_EQ(CDFputAttrWStrEntry(id_, 1, kGlobal, 6, wide, "C.UTF-8"), CDF_OK);
  EXPECT_EQ(CtypeName(), before);
  // A wide character beyond Unicode cannot be converted; the locale is restored.
  const wchar_t bad[] = {L'a', static_cast<wchar_t>(0x110000), 0};
  // The first character would convert, so the failure comes midway and the locale must be restored
  // on that path as well.
  EXPECT_EQ(CDFputAttrWStrEntry(id_, 1, kGlobal, 7, bad, nullptr), CANNOT_CONVERT_WIDECHAR);
  EXPECT_EQ(CtypeName(), before);
  // Bytes that are no UTF-8 text cannot be widened.
  const unsigned char broken[] = {0xC3, 0x28};
  ASSERT_EQ(CDFputAttrEntry(id_, 1, kGlobal, 8, CDF_CHAR, 2, broken), CDF_OK);
  // Cleared because the variable still holds the address freed above, which would make the null
  // check below meaningless.
  back = nullptr;
  EXPECT_EQ(CDFgetAttrWStrEntry(id_, 1, kGlobal, 8, &back, nullptr), CANNOT_CONVERT_WIDECHAR);
  EXPECT_EQ(back, nullptr);
  EXPECT_EQ(CtypeName(), before);
  EXPECT_EQ(CDFgetAttrWStrEntry(id_, 1, kGlobal, 0, &back, nullptr), TRY_TO_READ_NONSTRING_DATA);
  EXPECT_EQ(back, nullptr);
}

TEST_F(EntryFunctions, WideTextInAUtf8LocaleIsNotSwitched) {
  // The test depends on this locale being installed, hence the assertion.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const std::string before = CtypeName();
  const wchar_t wide[] = {0x00E9, 0};
  ASSERT_EQ(CDFputAttrWStrEntry(id_, 1, kGlobal, 5, wide, nullptr), CDF_OK);
  EXPECT_EQ(CtypeName(), before);
  long numElems = 0;
  ASSERT_EQ(CDFgetAttrEntryNumElements(id_, 1, kGlobal, 5, &numElems), CDF_OK);
  EXPECT_EQ(numElems, 2);  // '\u00e9'.encode('utf-8') is 2 bytes
  // The locale is shared by the whole process, so it is set back for the tests that follow.
  std::setlocale(LC_CTYPE, "C");
}

TEST_F(EntryFunctions, StringListsRoundTrip) {
  // The empty string in the middle must come back as an item of its own and not vanish between its
  // neighbours.
  const char *const list[] = {"one", "", "three"};
  // The second argument is a zFlag here, not a kind: 0 reaches the gEntry of a global attribute.
  ASSERT_EQ(CDFputAttrEntryStrings(id_, 0, kGlobal, 6, 3, list), CDF_OK);
  long count = 0;
  ASSERT_EQ(CDFgetAttrEntryNumStrings(id_, 0, kGlobal, 6, &count), CDF_OK);
  EXPECT_EQ(count, 3);
  char **strings = nullptr;
  ASSERT_EQ(CDFgetAttrEntryStrings(id_, 0, kGlobal, 6, &count, &strings), CDF_OK);
  ASSERT_EQ(count, 3);
  ASSERT_NE(strings, nullptr);
  for (long i = 0; i < count; ++i) {
    EXPECT_STREQ(strings[i], list[i]);
    // Each string is an allocation of its own and is released before the array, through which it
    // is reached.
    CDFdataFree(strings[i]);
  }
  CDFdataFree(strings);
  // zFlag 1: the zEntry of a variable-scope attribute.
  const char *const two[] = {"a", "b"};
  ASSERT_EQ(CDFputAttrEntryStrings(id_, 1, kVariable, 1, 2, two), CDF_OK);
  ASSERT_EQ(CDFgetAttrEntryNumStrings(id_, 1, kVariable, 1, &count), CDF_OK);
  EXPECT_EQ(count, 2);
  // A null item is refused as a bad argument and is not treated as an empty string.
  const char *const holed[] = {"a", nullptr};
  EXPECT_EQ(CDFputAttrEntryStrings(id_, 0, kGlobal, 7, 2, holed), BAD_ARGUMENT);
}

TEST_F(EntryFunctions, NullArgumentsAreRefusedBeforeAnyCall) {
  long n = 0, t = 0;
  char name[CDF_ATTR_NAME_LEN256 + 1];
  char *text = nullptr;
  EXPECT_EQ(CDFgetNumAttrEntries(id_, 1, kGlobal, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFgetAttrMaxEntry(id_, 1, kGlobal, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFinquireAttrEntry(id_, 1, kGlobal, 0, nullptr, &n), BAD_ARGUMENT);
  // One null output among several is enough to refuse the call.
  EXPECT_EQ(CDFinquireAttr(id_, kGlobal, nullptr, &t, &n, &n, &n), BAD_ARGUMENT);
  EXPECT_EQ(CDFinquireAttrInfo(id_, 0, kGlobal, name, nullptr, &n), BAD_ARGUMENT);
  EXPECT_EQ(CDFgetAttrEntry(id_, 1, kGlobal, 0, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFreadAttrEntry(id_, 0, kGlobal, 0, &t, &n, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFputAttrStrEntry(id_, 1, kGlobal, 0, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFgetAttrStrEntry(id_, 1, kGlobal, 0, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFputAttrWStrEntry(id_, 1, kGlobal, 0, nullptr, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFgetAttrWStrEntry(id_, 1, kGlobal, 0, nullptr, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFgetAttrEntryStrings(id_, 0, kGlobal, 0, &n, nullptr), BAD_ARGUMENT);
  // The count says one string, but the list itself is null.
  EXPECT_EQ(CDFputAttrEntryStrings(id_, 0, kGlobal, 0, 1, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(text, nullptr);
}

TEST(ChecksumMode, StoresAndHandsBack) {
  // The mode is kept without reference to a CDF. It starts at 0 and is put back at the end so that
  // files created later in the process are unaffected.
  EXPECT_EQ(CDFgetChecksumMode(), 0);
  CDFsetChecksumMode(MD5_CHECKSUM);
  EXPECT_EQ(CDFgetChecksumMode(), MD5_CHECKSUM);
  CDFsetChecksumMode(0);
}

}  // namespace
