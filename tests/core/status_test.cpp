// The status vocabulary (its committed table checked for the invariants every code
// must meet), the text lookup with its fallback, the merge rule and the notice.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "cdf.h"
#include "core/status.h"

namespace {

using cdf::StatusRow;

// Returns the text for a status as a string, and passes on the lookup's own return value when the
// caller supplies a place for it.
std::string Text(CDFstatus status, CDFstatus *returned = nullptr) {
  char text[CDF_STATUSTEXT_LEN + 1];
  // Filling the buffer with a non-zero byte means the terminator has to come from CDFstatusText;
  // leftover zeros cannot hide a missing one.
  std::memset(text, 'x', sizeof text);
  const CDFstatus r = CDFstatusText(status, text);
  if (returned != nullptr) *returned = r;
  return text;
}

TEST(StatusTable, HoldsTheVocabularyWithItsClasses) {
  int count = 0;
  const StatusRow *rows = cdf::StatusTable(&count);
  ASSERT_EQ(count, 132);
  int ok = 0, info = 0, warn = 0, error = 0;
  std::set<CDFstatus> codes;
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    const CDFstatus c = rows[i].code;
    // insert reports false in second for a value already present, so a repeated code, or a
    // repeated name on the next line, fails here.
    EXPECT_TRUE(codes.insert(c).second) << c;
    EXPECT_TRUE(names.insert(rows[i].name).second) << rows[i].name;
    if (c == 0) {
      ++ok;
    } else if (c > 0) {
      // Codes are unique, so 15 rows confined to this range of 15 values must fill it without a
      // gap. The six warnings below fill their range in the same way.
      EXPECT_TRUE(c >= 1001 && c <= 1015) << c;
      ++info;
    } else if (c >= -2000) {
      EXPECT_TRUE(c <= -1001 && c >= -1007 && c != -1005) << c;
      ++warn;
    } else {
      // The error range does have gaps: it spans 239 values and holds 110 rows. For example, -2033
      // lies inside it and is tested below as an unknown code.
      EXPECT_TRUE(c <= -2001 && c >= -2239) << c;
      ++error;
    }
  }
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(info, 15);  // 1001..1015
  EXPECT_EQ(warn, 6);   // -1001..-1007 without -1005
  EXPECT_EQ(error, 110);
}

// Ordered by class (success, informational, warning, error), then by magnitude.
TEST(StatusTable, IsOrderedByClassThenMagnitude) {
  int count = 0;
  const StatusRow *rows = cdf::StatusTable(&count);
  // Ranks the classes 0 to 3 in table order. The border between warnings and errors lies between
  // -2000, still a warning, and -2001.
  auto cls = [](CDFstatus c) { return c == 0 ? 0 : c > 0 ? 1 : c >= -2000 ? 2 : 3; };
  for (int i = 1; i < count; ++i) {
    const CDFstatus a = rows[i - 1].code, b = rows[i].code;
    // Magnitude rather than value is compared within a class, so -1001 comes before -1002. The
    // comparison is strict, so equal neighbours fail too.
    ASSERT_TRUE(cls(a) < cls(b) || (cls(a) == cls(b) && std::labs(a) < std::labs(b))) << a << " " << b;
  }
}

TEST(StatusTable, TextsBeginWithTheirNameAndFitTheBuffer) {
  int count = 0;
  const StatusRow *rows = cdf::StatusTable(&count);
  for (int i = 0; i < count; ++i) {
    const std::string name = rows[i].name, text = rows[i].text;
    // The cast matters because isalnum is undefined for negative values other than EOF, which a
    // plain char may hold.
    for (char ch : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') << name;
    // The GZIP codec's compression and decompression failures share one text name.
    const std::string prefix = (rows[i].code == ZLIB_DECOMPRESSION_ERROR ? "ZLIB_ERROR" : name) + ": ";
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    // Something must follow the prefix; a name with an empty description fails.
    EXPECT_GT(text.size(), prefix.size()) << name;
    EXPECT_LE(text.size(), static_cast<std::size_t>(CDF_STATUSTEXT_LEN)) << name;
    // The public lookup must return the table's text unchanged, neither cut nor reformatted.
    EXPECT_EQ(Text(rows[i].code), text);
  }
}

// Every code the public header names is in the table under that name, and back.
TEST(StatusTable, MatchesThePublicHeader) {
// The # operator takes its argument unexpanded, so the string keeps the identifier's spelling
// while the second use yields its numeric code.
#define S(name) {#name, name}
  const struct {
    const char *name;
    CDFstatus code;
  } header[] = {
    S(CDF_OK),
    S(VIRTUAL_RECORD_DATA),
    S(DID_NOT_COMPRESS),
    S(VAR_ALREADY_CLOSED),
    S(SINGLE_FILE_FORMAT),
    S(NO_PADVALUE_SPECIFIED),
    S(NO_VARS_IN_CDF),
    S(MULTI_FILE_FORMAT),
    S(SOME_ALREADY_ALLOCATED),
    S(PRECEEDING_RECORDS_ALLOCATED),
    S(TT2000_CDF_MAYNEEDUPDATE),
    S(BLOCKINGFACTOR_TOO_SMALL),
    S(BLOCKINGFACTOR_TOO_SMALL2),
    S(STRING_NOT_UTF8_ENCODING),
    S(BLOCKINGFACTOR_TOO_LARGE),
    S(CACHESIZE_TOO_SMALL),
    S(ATTR_NAME_TRUNC),
    S(CDF_NAME_TRUNC),
    S(VAR_NAME_TRUNC),
    S(NEGATIVE_FP_ZERO),
    S(FORCED_PARAMETER),
    S(NA_FOR_VARIABLE),
    S(ATTR_EXISTS),
    S(BAD_CDF_ID),
    S(BAD_DATA_TYPE),
    S(BAD_DIM_SIZE),
    S(BAD_DIM_INDEX),
    S(BAD_ENCODING),
    S(BAD_MAJORITY),
    S(BAD_NUM_DIMS),
    S(BAD_REC_NUM),
    S(BAD_SCOPE),
    S(BAD_NUM_ELEMS),
    S(CDF_OPEN_ERROR),
    S(CDF_EXISTS),
    S(BAD_FORMAT),
    S(BAD_ALLOCATE_RECS),
    S(BAD_CDF_EXTENSION),
    S(NO_SUCH_ATTR),
    S(NO_SUCH_ENTRY),
    S(NO_SUCH_VAR),
    S(VAR_READ_ERROR),
    S(VAR_WRITE_ERROR),
    S(BAD_ARGUMENT),
    S(PC_OVERFLOW),
    S(TOO_MANY_VARS),
    S(VAR_EXISTS),
    S(BAD_MALLOC),
    S(NOT_A_CDF),
    S(CORRUPTED_V2_CDF),
    S(VAR_OPEN_ERROR),
    S(BAD_INITIAL_RECS),
    S(BAD_BLOCKING_FACTOR),
    S(END_OF_VAR),
    S(BAD_CDFSTATUS),
    S(CDF_INTERNAL_ERROR),
    S(BAD_NUM_VARS),
    S(BAD_REC_COUNT),
    S(BAD_REC_INTERVAL),
    S(BAD_DIM_COUNT),
    S(BAD_DIM_INTERVAL),
    S(BAD_VAR_NUM),
    S(BAD_ATTR_NUM),
    S(BAD_ENTRY_NUM),
    S(BAD_ATTR_NAME),
    S(BAD_VAR_NAME),
    S(NO_ATTR_SELECTED),
    S(NO_ENTRY_SELECTED),
    S(NO_VAR_SELECTED),
    S(BAD_CDF_NAME),
    S(CANNOT_CHANGE),
    S(NO_STATUS_SELECTED),
    S(NO_CDF_SELECTED),
    S(READ_ONLY_DISTRIBUTION),
    S(CDF_CLOSE_ERROR),
    S(VAR_CLOSE_ERROR),
    S(BAD_FNC_OR_ITEM),
    S(ILLEGAL_ON_V1_CDF),
    S(BAD_CACHE_SIZE),
    S(CDF_CREATE_ERROR),
    S(NO_SUCH_CDF),
    S(VAR_CREATE_ERROR),
    S(READ_ONLY_MODE),
    S(ILLEGAL_IN_zMODE),
    S(BAD_zMODE),
    S(BAD_READONLY_MODE),
    S(CDF_READ_ERROR),
    S(CDF_WRITE_ERROR),
    S(ILLEGAL_FOR_SCOPE),
    S(NO_MORE_ACCESS),
    S(BAD_DECODING),
    S(BAD_NEGtoPOSfp0_MODE),
    S(UNSUPPORTED_OPERATION),
    S(NO_WRITE_ACCESS),
    S(NO_DELETE_ACCESS),
    S(CDF_DELETE_ERROR),
    S(VAR_DELETE_ERROR),
    S(UNKNOWN_COMPRESSION),
    S(CANNOT_COMPRESS),
    S(DECOMPRESSION_ERROR),
    S(EMPTY_COMPRESSED_CDF),
    S(BAD_COMPRESSION_PARM),
    S(UNKNOWN_SPARSENESS),
    S(CANNOT_SPARSERECORDS),
    S(CANNOT_SPARSEARRAYS),
    S(TOO_MANY_PARMS),
    S(NO_SUCH_RECORD),
    S(CANNOT_ALLOCATE_RECORDS),
    S(SCRATCH_DELETE_ERROR),
    S(SCRATCH_CREATE_ERROR),
    S(SCRATCH_READ_ERROR),
    S(SCRATCH_WRITE_ERROR),
    S(BAD_SPARSEARRAYS_PARM),
    S(BAD_SCRATCH_DIR),
    S(NOT_A_CDF_OR_NOT_SUPPORTED),
    S(CORRUPTED_V3_CDF),
    S(ILLEGAL_EPOCH_FIELD),
    S(BAD_CHECKSUM),
    S(CHECKSUM_ERROR),
    S(CHECKSUM_NOT_ALLOWED),
    S(IS_A_NETCDF),
    S(TT2000_TIME_ERROR),
    S(UNABLE_TO_PROCESS_CDF),
    S(ZLIB_ERROR),
    S(ZLIB_DECOMPRESSION_ERROR),
    S(CANNOT_INSERT_RECORDS),
    S(TT2000_USED_OUTDATED_TABLE),
    S(BADDATE_LEAPSECOND_UPDATED),
    S(FUNCTION_NOT_SUPPORTED),
    S(TRY_TO_READ_NONSTRING_DATA),
    S(BAD_NUM_STRINGS),
    S(CANNOT_CONVERT_WIDECHAR),
  };
#undef S
  int count = 0;
  cdf::StatusTable(&count);
  // Equal counts give the reverse direction. Each distinct header name is matched to a row of that
  // name below, so with the same number of rows none is left over.
  EXPECT_EQ(sizeof header / sizeof header[0], static_cast<std::size_t>(count));
  for (const auto &h : header) {
    const StatusRow *row = cdf::FindStatus(h.code);
    // This has to stop the test on failure, since the next line dereferences row.
    ASSERT_NE(row, nullptr) << h.name;
    EXPECT_STREQ(row->name, h.name);
  }
}

TEST(StatusText, KnownTexts) {
  // Starting from a value other than CDF_OK shows that the success status really comes from the
  // call.
  CDFstatus r = -1;
  EXPECT_EQ(Text(CDF_OK, &r), "CDF_OK: Function completed successfully.");
  EXPECT_EQ(r, CDF_OK);
  // This code and -2231 both print the ZLIB_ERROR prefix, so only the words after it tell
  // decompression from compression.
  EXPECT_EQ(Text(-2232, &r), "ZLIB_ERROR: Error during ZLIB decompression.");
  EXPECT_EQ(r, CDF_OK);
  EXPECT_EQ(Text(-2231), "ZLIB_ERROR: Error during ZLIB compression.");
  EXPECT_EQ(Text(-2058), "BAD_FNC_OR_ITEM: The specified function or item is illegal.");
}

// The longest text, that of 1012, arrives whole.
TEST(StatusText, LongestTextFitsWhole) {
  const std::string text = Text(BLOCKINGFACTOR_TOO_SMALL2);
  EXPECT_EQ(text, cdf::FindStatus(BLOCKINGFACTOR_TOO_SMALL2)->text);
  int count = 0;
  const StatusRow *rows = cdf::StatusTable(&count);
  // Checks that no other text is longer, so the copy compared above really is the hardest case for
  // the buffer.
  for (int i = 0; i < count; ++i) EXPECT_LE(std::strlen(rows[i].text), text.size());
}

TEST(StatusText, UnknownCodesGiveTheFallback) {
  // The codes sit in gaps and just past the ends of the ranges: -1005 is the hole among the
  // warnings, while 1016, -1008 and -2240 follow the last code of their class. The final one is
  // the smallest 64-bit value, written as a subtraction because its magnitude does not fit in a
  // long; with 20 characters it is also the longest number to format.
  for (CDFstatus code : {-1005L, -1500L, -2000L, -1008L, -2033L, -2240L, 1016L, 5L, -1L,
                         -9223372036854775807L - 1}) {
    CDFstatus r = 0;
    const std::string text = Text(code, &r);
    // The lookup reports the unknown code through its return value and still fills the buffer,
    // with the number it was given.
    EXPECT_EQ(r, BAD_CDFSTATUS) << code;
    EXPECT_EQ(text, "Text not found - unknown CDF status code (" + std::to_string(code) + ").");
  }
}

// The merge rule, by chains of statuses: the running status and the result of each step.
TEST(MergeRule, Chains) {
  // goOn runs parallel to steps and holds the expected return of sX for each one: 1 to carry on, 0
  // for an error. It depends on the new status alone, so in {-2026, -1004} the second step gives 1
  // although an error was already recorded.
  struct Case {
    std::vector<CDFstatus> steps;
    std::vector<int> goOn;
    CDFstatus result;
  };
  const Case cases[] = {
      {{1001, -1004, 1002}, {1, 1, 1}, -1004},
      {{-1004, -2026}, {1, 0}, -2026},
      {{-2026, -2027}, {0, 0}, -2026},   // the first error stays
      {{-2026, -1004}, {0, 1}, -1004},   // a warning replaces even an error
      {{-2026, 1001}, {0, 1}, -2026},    // an informational status does not
      {{1001, 1002}, {1, 1}, 1002},
      {{-1001, -1002}, {1, 1}, -1002},
      {{0, 0}, {1, 1}, 0},
      {{1001, 0}, {1, 1}, 1001},
      {{-2000}, {1}, -2000},  // the lowest warning
      {{-2001}, {0}, -2001},  // the highest error
  };
  for (const Case &c : cases) {
    // One running status is carried through the whole chain. For {1001, -1004, 1002} it goes from
    // 0 to 1001, then to -1004, and stays there because an informational status does not displace
    // a warning.
    CDFstatus merged = CDF_OK;
    for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(sX(c.steps[i], &merged), c.goOn[i]);
    EXPECT_EQ(merged, c.result);
  }
}

TEST(StatusText, NoBufferIsRefused) {
  // A valid status does not help: without a buffer the call returns BAD_ARGUMENT. CDFcopyRight
  // returns a pointer, so it signals the same case with null.
  EXPECT_EQ(CDFstatusText(CDF_OK, nullptr), BAD_ARGUMENT);
  EXPECT_EQ(CDFcopyRight(nullptr), nullptr);
}

TEST(Notice, IsBoundedAndLaidOutInLines) {
  // The 16 spare bytes keep a slightly overlong notice inside the array, where the length check
  // below can report it.
  char text[CDF_COPYRIGHT_LEN + 1 + 16];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(CDFcopyRight(text), text);
  const std::size_t len = std::strlen(text);
  EXPECT_GT(len, 0u);
  // The bound is strict, so the notice stays at least one character short of CDF_COPYRIGHT_LEN,
  // not counting its terminator.
  EXPECT_LT(len, static_cast<std::size_t>(CDF_COPYRIGHT_LEN));
  EXPECT_EQ(text[0], '\n');
  EXPECT_EQ(text[len - 1], '\n');
  EXPECT_NE(std::strstr(text, "Common Data Format"), nullptr);
}

}  // namespace
