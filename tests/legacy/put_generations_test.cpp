// One table of put cases, each followed by a get of what it changed, run in order on a
// new current-generation file and on a new legacy file (backward-compatibility mode):
// equal answers, with a column per generation only where the two differ (the
// leap-second date, the data types a legacy file cannot hold, the blocking-factor cap
// of compression, which stops at 1 without a status on a legacy file).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "core/strings.h"
#include "engine/ops/dispatch/cdflib.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {
namespace {

// Runs a table of calls twice, once per file generation, and compares each returned status and
// usually a value read back. The lambdas take no file handle: they act on the library's current
// selection (CDF, variable, attribute, entry), which the test body sets up before the first row
// and partly restores after each one. Rows build on what earlier rows left in the file, so moving
// or removing one can change the answers of those below it. At the end of each pass the file is
// closed and reopened with validation on.
constexpr long kAny = -999;  // the value is not compared

// The two-element arrays are indexed by the loop variable `legacy`, so element 0 must stay the
// current generation and element 1 the legacy one.
struct Row {
  const char *what;
  std::function<CDFstatus()> put;
  long getItem;          // 0: nothing read back
  CDFstatus status[2];   // of the put: current, legacy
  long value[2];         // read back: current, legacy
};

// Gets one item from the current selection. A failed get returns -888 and an output left untouched
// returns -777; no row expects either number, so both show up as mismatches instead of passing by
// accident.
long Read(long item) {
  long out = -777;
  // These two items yield a value of the variable's own type, here 4 bytes wide (CDF_INT4, then
  // CDF_UINT4), so they need an int buffer. Read into the long, only part of it would be written.
  if (item == IT_ZVAR_VALUE || item == IT_ZVAR_PAD_VALUE) {
    int v = -777;
    if (CallCDFlib(FN_GET, item, &v, FN_END) != CDF_OK) return -888;
    return v;
  }
  if (CallCDFlib(FN_GET, item, &out, FN_END) != CDF_OK) return -888;
  return out;
}

TEST(PutGenerations, OneTableOnBothGenerations) {
  // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/cdfputgenXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  CDFsetValidate(0);
  const long dims[1] = {2}, varys[2] = {-1, -1}, big[2] = {40000, 40000};
  const int five = 5, nine = 9;
  const int pair[4] = {1, 2, 3, 4};
  const double real = 0.25;
  const std::string xy = std::string("x") + kMultiStringSeparator + "y";
  const long gzip[1] = {6}, one[1] = {1};
  // Built once and used by both passes; the lambdas capture locals of the test by reference, which
  // outlive the loop. Rename comes first because the loop selects "w" after every row.
  const Row rows[] = {
      {"rename", [] { return CallCDFlib(FN_PUT, IT_ZVAR_NAME, "w", FN_END); }, 0, {CDF_OK, CDF_OK}, {0, 0}},
      {"data spec -99", [] { return CallCDFlib(FN_PUT, IT_ZVAR_DATA_SPEC, long{CDF_UINT4}, -99L, FN_END); },
       IT_ZVAR_DATATYPE, {CDF_OK, CDF_OK}, {CDF_UINT4, CDF_UINT4}},
      {"pad", [&] { return CallCDFlib(FN_PUT, IT_ZVAR_PAD_VALUE, &nine, FN_END); }, IT_ZVAR_PAD_VALUE,
       {CDF_OK, CDF_OK}, {9, 9}},
      {"blocking factor", [] { return CallCDFlib(FN_PUT, IT_ZVAR_BLOCKING_FACTOR, 4L, FN_END); },
       IT_ZVAR_BLOCKING_FACTOR, {CDF_OK, CDF_OK}, {4, 4}},
      {"allocation", [] { return CallCDFlib(FN_PUT, IT_ZVAR_ALLOC_RECS, 3L, FN_END); }, IT_ZVAR_NUM_RECS_ALLOC,
       {CDF_OK, CDF_OK}, {3, 3}},
      {"sparse records after allocation",
       [] { return CallCDFlib(FN_PUT, IT_ZVAR_SPARSE_RECORDS, long{PAD_SPARSERECORDS}, FN_END); }, 0,
       {CANNOT_SPARSERECORDS, CANNOT_SPARSERECORDS}, {0, 0}},
      {"one value",
       [&] {
         const long at[1] = {1};
         return CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_DIM_INDICES, at, FN_PUT, IT_ZVAR_VALUE, &five,
                           FN_END);
       },
       IT_ZVAR_VALUE, {CDF_OK, CDF_OK}, {5, 5}},
      {"hyper",
       [&] {
         // Two records from record 1, two values each, consume the four ints of `pair`; the last
         // record written is 1 + 2 - 1 = 2, the maximum read back.
         const long at[1] = {0}, count[1] = {2}, step[1] = {1};
         return CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 1L, IT_ZVAR_REC_COUNT, 2L, IT_ZVAR_REC_INTERVAL, 1L,
                           IT_ZVAR_DIM_INDICES, at, IT_ZVAR_DIM_COUNTS, count, IT_ZVAR_DIM_INTERVALS, step, FN_PUT,
                           IT_ZVAR_HYPERDATA, pair, FN_END);
       },
       IT_ZVAR_MAX_REC, {CDF_OK, CDF_OK}, {2, 2}},
      {"sparse arrays", [&] { return CallCDFlib(FN_PUT, IT_ZVAR_SPARSE_ARRAYS, 1L, one, FN_END); }, 0,
       {UNKNOWN_SPARSENESS, UNKNOWN_SPARSENESS}, {0, 0}},
      {"leap-second date", [] { return CallCDFlib(FN_PUT, IT_CDF_LEAPSEC_DATE, 20170101L, FN_END); },
       IT_CDF_LEAPSEC_DATE, {CDF_OK, BAD_FNC_OR_ITEM}, {20170101, -1}},
      {"checksum", [] { return CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, long{MD5_CHECKSUM}, FN_END); }, IT_CDF_CHECKSUM,
       {CDF_OK, CDF_OK}, {MD5_CHECKSUM, MD5_CHECKSUM}},
      {"majority with records", [] { return CallCDFlib(FN_PUT, IT_CDF_MAJORITY, long{COL_MAJOR}, FN_END); },
       IT_CDF_MAJORITY, {CANNOT_CHANGE, CANNOT_CHANGE}, {ROW_MAJOR, ROW_MAJOR}},
      {"format with variables", [] { return CallCDFlib(FN_PUT, IT_CDF_FORMAT, long{MULTI_FILE}, FN_END); },
       IT_CDF_FORMAT, {CANNOT_CHANGE, CANNOT_CHANGE}, {SINGLE_FILE, SINGLE_FILE}},
      {"attribute name", [] { return CallCDFlib(FN_SELECT, IT_ATTR, 0L, FN_PUT, IT_ATTR_NAME, "B", FN_END); },
       IT_ATTR_NUMBER, {CDF_OK, CDF_OK}, {kAny, kAny}},
      {"rEntry text",
       [&] {
         return CallCDFlib(FN_SELECT, IT_RENTRY, 0L, FN_PUT, IT_RENTRY_DATA, long{CDF_CHAR},
                           static_cast<long>(xy.size()), xy.c_str(), FN_END);
       },
       IT_GRENTRY_NUM_STRINGS, {CDF_OK, CDF_OK}, {2, 2}},
      {"zEntry",
       [&] {
         // This entry is what the next three rows rely on: its type is respecified, and its
         // presence makes the scope and encoding changes fail.
         return CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, long{CDF_REAL8}, 1L, &real, FN_END);
       },
       IT_ZENTRY_DATATYPE, {CDF_OK, CDF_OK}, {CDF_REAL8, CDF_REAL8}},
      {"zEntry data spec", [] { return CallCDFlib(FN_PUT, IT_ZENTRY_DATA_SPEC, long{CDF_DOUBLE}, -99L, FN_END); },
       IT_ZENTRY_DATATYPE, {CDF_OK, CDF_OK}, {CDF_DOUBLE, CDF_DOUBLE}},
      {"global scope with zEntries", [] { return CallCDFlib(FN_PUT, IT_ATTR_SCOPE, long{GLOBAL_SCOPE}, FN_END); },
       IT_ATTR_SCOPE, {CANNOT_CHANGE, CANNOT_CHANGE}, {VARIABLE_SCOPE, VARIABLE_SCOPE}},
      {"encoding with entries", [] { return CallCDFlib(FN_PUT, IT_CDF_ENCODING, long{NETWORK_ENCODING}, FN_END); },
       IT_CDF_ENCODING, {CANNOT_CHANGE, CANNOT_CHANGE}, {6, 6}},
      {"TT2000 variable",
       [] {
         // Where creation is refused the count stays at 1, the variable made in the setup;
         // otherwise it becomes 2.
         long n = -1;
         return CallCDFlib(FN_CREATE, IT_ZVAR, "t", long{CDF_TIME_TT2000}, 1L, 0L, nullptr, -1L, nullptr, &n, FN_END);
       },
       IT_CDF_NUM_ZVARS, {CDF_OK, BAD_DATA_TYPE}, {2, 1}},
      // A record of 1.6e9 bytes is above the largest compressed block by itself.
      {"compression cap",
       [&] {
         // Creation leaves "big" selected, so the blocking factor and compression apply to it and
         // not to "w".
         long n = -1;
         CDFstatus s = CallCDFlib(FN_CREATE, IT_ZVAR, "big", long{CDF_CHAR}, 1L, 2L, big, -1L, varys, &n, FN_PUT,
                                  IT_ZVAR_BLOCKING_FACTOR, 5L, FN_END);
         // An early failure is returned as it is, so it cannot be mistaken for the answer of the
         // compression call.
         if (s != CDF_OK) return s;
         return CallCDFlib(FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip, FN_END);
       },
       IT_ZVAR_BLOCKING_FACTOR, {BLOCKINGFACTOR_TOO_LARGE, CDF_OK}, {kAny, 1}},
  };
  for (int legacy = 0; legacy < 2; ++legacy) {
    // Must precede the create call, since the mode decides which generation a new file gets.
    CDFsetFileBackward(legacy);
    const std::string path = std::string(dir) + (legacy ? "/legacy" : "/current");
    CDFid id = nullptr;
    long n = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_CDF, path.c_str(), 1L, dims, &id, FN_END));
    ASSERT_EQ(CDF_OK,
              CallCDFlib(FN_CREATE, IT_ZVAR, "v", long{CDF_INT4}, 1L, 1L, dims, -1L, varys, &n, FN_END));
    // Attribute 0 and variable 0 are the ones the rows work on.
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "A", long{VARIABLE_SCOPE}, &n, FN_SELECT, IT_ZVAR, 0L, FN_END));
    for (const Row &r : rows) {
      // EXPECT lets the remaining rows run after a mismatch, though later rows may then differ as
      // a consequence.
      EXPECT_EQ(r.status[legacy], r.put()) << r.what << (legacy ? " (legacy)" : " (current)");
      if (r.getItem != 0 && r.value[legacy] != kAny) {
        // Read before "w" is selected again, so the compression row gets the blocking factor of
        // "big".
        EXPECT_EQ(r.value[legacy], Read(r.getItem)) << r.what << (legacy ? " (legacy)" : " (current)");
      }
      // Rows that create a variable move the selection; this brings it back by name for the next
      // row.
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "w", FN_END)) << r.what;
    }
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    // Both files validate when opened again.
    CDFsetValidate(1);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, path.c_str(), &id, FN_END)) << legacy;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    CDFsetValidate(0);
  }
  // Both settings outlive the test, so they are set here for whatever runs next in the process.
  CDFsetFileBackward(0);
  CDFsetValidate(1);
  ASSERT_EQ(0, std::system((std::string("rm -rf '") + dir + "'").c_str()));
}

}  // namespace
}  // namespace cdf::test
