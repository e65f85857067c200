// The leap-second table: built-in rows, loading from CDF_LEAPSECONDSTABLE, rejected
// files, reloads, the freeze while files are open, derived values and the table queries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/leap_table_rows.h"
#include "tests/support/time_call.h"
#include "time/leap_seconds.h"

namespace {

using cdftest::BreakdownTT2000All;
using cdftest::ComputeTT2000;

// The 42 rows of the built-in table as a table file gives them: the drift rows of
// 1960-1968 (as ERFA's eraDat lists them) and the whole-second rows from 1972.
const char *const *const kBuiltInRowsText = cdf::test::kBuiltInLeapRows;
// A compile-time constant because it sizes arrays below. The 42 rows are 14 drift rows and 28
// whole-second rows.
constexpr int kBuiltIn = cdf::test::kBuiltInLeapRowCount;

// Rows 14-41 against /usr/share/zoneinfo/leap-seconds.list: its NTP seconds (since
// 1900-01-01) and TAI-UTC as the file lists them, and the date that Python's
// datetime(1900, 1, 1) + timedelta(seconds=ntp) gives.
struct ListedLeap {
  long long ntpSeconds;
  int year, month, day, taiMinusUtc;
};
// The list and the table are linked by position: entry i belongs to table row 14 + i. For the
// first entry 2272060800 - 2208988800 = 63072000 s, which is 730 days after 1970-01-01, hence
// 1972-01-01.
const ListedLeap kLeapSecondsList[] = {
    {2272060800, 1972, 1, 1, 10}, {2287785600, 1972, 7, 1, 11}, {2303683200, 1973, 1, 1, 12},
    {2335219200, 1974, 1, 1, 13}, {2366755200, 1975, 1, 1, 14}, {2398291200, 1976, 1, 1, 15},
    {2429913600, 1977, 1, 1, 16}, {2461449600, 1978, 1, 1, 17}, {2492985600, 1979, 1, 1, 18},
    {2524521600, 1980, 1, 1, 19}, {2571782400, 1981, 7, 1, 20}, {2603318400, 1982, 7, 1, 21},
    {2634854400, 1983, 7, 1, 22}, {2698012800, 1985, 7, 1, 23}, {2776982400, 1988, 1, 1, 24},
    {2840140800, 1990, 1, 1, 25}, {2871676800, 1991, 1, 1, 26}, {2918937600, 1992, 7, 1, 27},
    {2950473600, 1993, 7, 1, 28}, {2982009600, 1994, 7, 1, 29}, {3029443200, 1996, 1, 1, 30},
    {3076704000, 1997, 7, 1, 31}, {3124137600, 1999, 1, 1, 32}, {3345062400, 2006, 1, 1, 33},
    {3439756800, 2009, 1, 1, 34}, {3550089600, 2012, 7, 1, 35}, {3644697600, 2015, 7, 1, 36},
    {3692217600, 2017, 1, 1, 37},
};
// Seconds from 1900-01-01 (the NTP origin) to 1970-01-01.
constexpr long long kNtpToUnix = 2208988800LL;

// TAI-UTC at the noon of a date from erfa.dat(y, m, d, 0.5) (python3-erfa).
struct DatAtNoon {
  long year, month, day;
  double taiMinusUtc;
};
// Before 1972 the offset changes from day to day, so these dates check the drift arithmetic and
// not just a table lookup. The day before the first row gives 0, and the two dates around
// 2017-01-01 check that a row takes effect on its own day.
const DatAtNoon kErfaDat[] = {
    {1960, 1, 1, 0.94413000000000002},  {1961, 7, 15, 1.676186},
    {1963, 11, 30, 2.7304132000000001}, {1966, 6, 1, 4.7058580000000001},
    {1971, 12, 31, 9.8909459999999996}, {1959, 12, 31, 0},
    {1972, 1, 1, 10},                   {2016, 12, 31, 36},
    {2017, 1, 1, 37},
};

// The environment variable, the loaded table and the count of open files belong to the whole
// process, so each test starts from and returns to the built-in table with nothing open.
class LeapSecondsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/leaptable.XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a string literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    unsetenv("CDF_LEAPSECONDSTABLE");
    // The variable is removed first; otherwise the next query after the clear could load the file
    // it names.
    CDFClearLeapSecondsTable();
  }
  void TearDown() override {
    // The count has to reach zero before the clear below, because CDFClearLeapSecondsTable does
    // not replace the table while files are open. This also covers tests that end early or leave a
    // file open.
    while (opened_ > 0) {
      ReduceOpenCDFsCount();
      --opened_;
    }
    unsetenv("CDF_LEAPSECONDSTABLE");
    CDFClearLeapSecondsTable();
    // The files go before the directory, since remove fails on a directory that isn't empty.
    for (const std::string &f : files_) std::remove(f.c_str());
    std::remove(dir_.c_str());
  }

  // Writes a table file of the given lines and returns its name.
  std::string Write(const std::string &name, const std::vector<std::string> &lines) {
    const std::string path = dir_ + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "w");
    // A fatal assertion can't be used here, because ASSERT macros need a function that returns
    // void.
    EXPECT_NE(f, nullptr);
    for (const std::string &line : lines) std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    files_.push_back(path);
    return path;
  }

  // The built-in rows, the first n of them, as file lines.
  static std::vector<std::string> BuiltInLines(int n = kBuiltIn) {
    return std::vector<std::string>(kBuiltInRowsText, kBuiltInRowsText + n);
  }

  // Only changes the variable. The table follows at the next query that refreshes it, provided no
  // file is open.
  void Use(const std::string &path) { setenv("CDF_LEAPSECONDSTABLE", path.c_str(), 1); }

  // Raises the library's count and the fixture's own, so that TearDown can undo whatever Close did
  // not.
  void Open() {
    AddOpenCDFsCount();
    ++opened_;
  }
  void Close() {
    ReduceOpenCDFsCount();
    --opened_;
  }

  // Packs the date as yyyymmdd, for example 2017 * 10000 + 1 * 100 + 1 = 20170101, the form that
  // LastLeapSecondDayInStaticTable returns too.
  static int LastDate() {
    long y = 0, m = 0, d = 0;
    CDFgetLastDateinLeapSecondsTable(&y, &m, &d);
    return static_cast<int>(y * 10000 + m * 100 + d);
  }

  std::string dir_;
  std::vector<std::string> files_;
  int opened_ = 0;
};

TEST_F(LeapSecondsTest, BuiltInTable) {
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), kBuiltIn);
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 0);
  EXPECT_EQ(LastDate(), 20170101);
  EXPECT_EQ(CDFgetLeapSecondsTableEnvVar(), nullptr);
  // The last day is derived by a breakdown and is not set by the queries above, so this call has
  // to come before the check.
  BreakdownTT2000All(0);
  EXPECT_EQ(LastLeapSecondDayInStaticTable(), 20170101);
}

TEST_F(LeapSecondsTest, WholeSecondRowsMatchLeapSecondsList) {
  // More than a check: the fill copies at most as many rows as the last count query reported, so
  // the count has to be asked for first.
  ASSERT_EQ(CDFgetRowsinLeapSecondsTable(), kBuiltIn);
  double rows[kBuiltIn][6];
  // The fill takes an array of row pointers, each to six doubles: year, month, day, offset and two
  // drift values, which are 0 from 1972 on.
  double *pointers[kBuiltIn];
  for (int i = 0; i < kBuiltIn; ++i) pointers[i] = rows[i];
  EXPECT_EQ(CDFfillLeapSecondsTable(pointers), kBuiltIn);
  for (int i = 0; i < 28; ++i) {
    const ListedLeap &e = kLeapSecondsList[i];
    const double *row = rows[cdf::kFirstWholeSecondRow + i];
    SCOPED_TRACE(e.year);
    EXPECT_EQ(row[0], e.year);
    EXPECT_EQ(row[1], e.month);
    EXPECT_EQ(row[2], e.day);
    EXPECT_EQ(row[3], e.taiMinusUtc);
    EXPECT_EQ(row[4], 0);
    EXPECT_EQ(row[5], 0);
    // 62167219200 s lie between 0000-01-01 and 1970-01-01, so this gives Unix seconds, and adding
    // kNtpToUnix gives the listed NTP seconds.
    const double unixSeconds = computeEPOCH(e.year, e.month, e.day, 0, 0, 0, 0) / 1000 - 62167219200.0;
    EXPECT_EQ(static_cast<long long>(unixSeconds) + kNtpToUnix, e.ntpSeconds);
  }
}

TEST_F(LeapSecondsTest, BuiltInTT2000ValuesAreThoseOfTheRowDates) {
  const cdf::LeapTableView table = cdf::LeapTableDerived();
  ASSERT_EQ(table.count, kBuiltIn);
  for (int i = cdf::kFirstWholeSecondRow; i < kBuiltIn; ++i) {
    const ListedLeap &e = kLeapSecondsList[i - cdf::kFirstWholeSecondRow];
    EXPECT_EQ(table.nst[i], ComputeTT2000(e.year, e.month, e.day, 0, 0, 0, 0, 0, 0)) << i;
    EXPECT_EQ(table.nst[i], cdf::NST2[i]);
    // The first whole-second row, 1972-01-01, has the flag 0. The later rows have 1, and each of
    // them raises the offset by one second.
    EXPECT_EQ(table.nstb[i], i == cdf::kFirstWholeSecondRow ? 0 : 1);
  }
  EXPECT_EQ(cdf::NST2[14], -883655957816000000LL);
  // Midnight of 2017-01-01 is 6209.5 days, or 536500800 s, after noon of 2000-01-01. Adding 37
  // leap seconds and the fixed 32.184 s between TAI and TT gives 536500869.184 s, here in
  // nanoseconds.
  EXPECT_EQ(cdf::NST2[41], 536500869184000000LL);
}

TEST_F(LeapSecondsTest, TaiMinusUtcMatchesErfaAtNoon) {
  for (const DatAtNoon &d : kErfaDat) {
    EXPECT_EQ(cdf::LeapSecondsfromYMD(d.year, d.month, d.day), d.taiMinusUtc) << d.year << "-" << d.month;
  }
}

TEST_F(LeapSecondsTest, FileWithCommentsAndANewRow) {
  std::vector<std::string> lines = {"; leap seconds", ";; another comment"};
  for (const std::string &l : BuiltInLines()) lines.push_back(l);
  // Leading blanks and text after the sixth number are accepted, so a row can carry a remark.
  lines.push_back("   2030 1 1 38 0 0   trailing words are ignored");
  Use(Write("new.txt", lines));
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 1);
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 43);
  EXPECT_EQ(LastDate(), 20300101);
  EXPECT_STREQ(CDFgetLeapSecondsTableEnvVar(), files_.back().c_str());
  const long long midnight = ComputeTT2000(2030, 1, 1);
  // The labels are one second apart, but the inserted second 23:59:60 lies between them. Half a
  // second before midnight is therefore second 60 with 500 ms.
  EXPECT_EQ(midnight - ComputeTT2000(2029, 12, 31, 23, 59, 59), 2000000000LL);
  const auto f = BreakdownTT2000All(midnight - 500000000);
  EXPECT_EQ(f.second, 60);
  EXPECT_EQ(f.msec, 500);
  EXPECT_EQ(LastLeapSecondDayInStaticTable(), 20300101);
}

TEST_F(LeapSecondsTest, FileEqualToTheBuiltInRows) {
  Use(Write("same.txt", BuiltInLines()));
  // Status 1 means that a file supplied the rows, even when they equal the built-in ones.
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 1);
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), kBuiltIn);
  const cdf::LeapTableView table = cdf::LeapTableDerived();
  for (int i = cdf::kFirstWholeSecondRow; i < kBuiltIn; ++i) EXPECT_EQ(table.nst[i], cdf::NST2[i]);
  EXPECT_EQ(LastLeapSecondDayInStaticTable(), 20170101);
}

// Files that are rejected: the built-in rows are used, status 0, the name stays saved.
TEST_F(LeapSecondsTest, RejectedFilesGiveTheBuiltInRows) {
  std::vector<std::string> blank = BuiltInLines();
  // One faulty line rejects the whole file: no part of it is used, though the twenty rows before
  // this blank line are good.
  blank.insert(blank.begin() + 20, "");
  std::vector<std::string> longComment = BuiltInLines();
  longComment.insert(longComment.begin(), ";" + std::string(100, '-'));
  std::vector<std::string> descending = BuiltInLines();
  // Rows must be in ascending order of date, since each applies from its own day until the next
  // row.
  std::swap(descending[20], descending[21]);
  std::vector<std::string> notANumber = BuiltInLines();
  notANumber[30] = "1991 1 1 nan 0 0";
  std::vector<std::string> badMonth = BuiltInLines();
  badMonth[30] = "1991 13 1 26 0 0";
  std::vector<std::string> fiveNumbers = BuiltInLines();
  fiveNumbers[30] = "1991 1 1 26 0";
  const std::vector<std::vector<std::string>> files = {
      blank, longComment, descending, notANumber, badMonth, fiveNumbers,
      {}, {"; only comments", ";"}};
  int n = 0;
  for (const auto &lines : files) {
    SCOPED_TRACE(n);
    // Each file starts from a cleared table and gets its own name, so the result of one can't be
    // left over for the next.
    CDFClearLeapSecondsTable();
    Use(Write("bad" + std::to_string(n++), lines));
    EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 0);
    EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), kBuiltIn);
    EXPECT_EQ(LastDate(), 20170101);
  }
  Use(dir_ + "/does-not-exist");
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 0);
  // While a file is open the query reports the saved name and does not refresh, which shows that
  // the name was kept though loading failed.
  Open();
  EXPECT_STREQ(CDFgetLeapSecondsTableEnvVar(), (dir_ + "/does-not-exist").c_str());
}

TEST_F(LeapSecondsTest, ReloadsWhenTheVariableChanges) {
  const std::string good = Write("good.txt", BuiltInLines(30));
  std::vector<std::string> badLines = BuiltInLines();
  badLines.push_back("");
  const std::string bad = Write("bad.txt", badLines);
  Use(good);
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 30);
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 1);
  // Changing to a rejected file does not keep the 30 rows loaded before; the table goes back to
  // the built-in rows.
  Use(bad);
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 0);
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), kBuiltIn);
  Use(good);
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 30);
  unsetenv("CDF_LEAPSECONDSTABLE");
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 0);
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), kBuiltIn);
  // Newly set while no name is saved: the next refresh loads the file at once.
  Use(good);
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 1);
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 30);
}

// While the variable stays unset a refresh keeps the rows it has (nothing to rebuild).
TEST_F(LeapSecondsTest, RefreshWithoutAChangeKeepsTheRows) {
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), kBuiltIn);
  // Comparing the address and the generation number, and not the contents, proves that the rows
  // weren't rebuilt with equal values. Code that holds a view or a derived value relies on this.
  const cdf::LeapSecondEntry *rows = cdf::LeapTableDerived().rows;
  const unsigned long generation = cdf::LeapTableGeneration();
  for (int i = 0; i < 5; ++i) {
    CDFgetLeapSecondsTableStatus();
    CDFgetRowsinLeapSecondsTable();
    ValidateLeapSecondLastUpdated(20170101);
  }
  EXPECT_EQ(cdf::LeapTableRows().rows, rows);
  EXPECT_EQ(cdf::LeapTableGeneration(), generation);
}

TEST_F(LeapSecondsTest, FrozenWhileFilesAreOpen) {
  std::vector<std::string> a = BuiltInLines();
  a.push_back("2030 1 1 38 0 0");
  const std::string fileA = Write("a.txt", a);
  const std::string fileB = Write("b.txt", BuiltInLines(30));
  Use(fileA);
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 1);
  // Two opens, so that the first Close below shows the freeze lasting until the count is back at
  // zero.
  Open();
  Open();
  Use(fileB);
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 43);
  EXPECT_EQ(LastDate(), 20300101);
  EXPECT_STREQ(CDFgetLeapSecondsTableEnvVar(), fileA.c_str());
  // The clear has no effect on a frozen table: the 43 rows remain.
  CDFClearLeapSecondsTable();
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 43);
  Close();
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 43);
  Close();
  // This query alone picks up the pending change, because nothing is open any more and it
  // refreshes before it answers.
  EXPECT_STREQ(CDFgetLeapSecondsTableEnvVar(), fileB.c_str());
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 30);
  EXPECT_EQ(LastDate(), 19900101);
}

// An unmatched count-down does not leave the table frozen.
TEST_F(LeapSecondsTest, UnmatchedCountDownDoesNotFreeze) {
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), kBuiltIn);
  // Counting down with nothing open must not leave a count that is taken for an open file, or the
  // next file would not be loaded.
  ReduceOpenCDFsCount();
  Use(Write("short.txt", BuiltInLines(20)));
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 20);
}

// A 30-row file ends in 1990: the derived last day and the values after 1990 follow the
// file, not the built-in table.
TEST_F(LeapSecondsTest, ShortFileDerivesItsOwnLastDay) {
  // Must be computed before the variable is set, while the built-in table with 37 s at this date
  // is in force. The short file ends at 25 s, hence the 12 s below.
  const long long builtIn2017 = ComputeTT2000(2017, 1, 1);
  Use(Write("to1990.txt", BuiltInLines(30)));
  EXPECT_EQ(CDFgetRowsinLeapSecondsTable(), 30);
  EXPECT_EQ(LastDate(), 19900101);
  const auto f = BreakdownTT2000All(builtIn2017);
  EXPECT_EQ(LastLeapSecondDayInStaticTable(), 19900101);
  // 12 fewer leap seconds: the built-in midnight is 12 s later on this table's clock.
  EXPECT_EQ(f.year, 2017);
  EXPECT_EQ(f.second, 12);
  EXPECT_EQ(ComputeTT2000(2017, 1, 1), builtIn2017 - 12000000000LL);
}

// A file row that differs from the built-in row of the same index, though in the same
// year, gets its own TT2000 value.
TEST_F(LeapSecondsTest, ChangedRowGetsItsOwnDerivedValue) {
  std::vector<std::string> lines = BuiltInLines();
  // The year and the offset stay the same and only the month moves, so comparing years would
  // wrongly reuse the stored value of row 41.
  lines[41] = "2017 7 1 37 0 0";
  Use(Write("moved.txt", lines));
  const long long midnight = ComputeTT2000(2017, 7, 1);
  EXPECT_EQ(cdf::LeapTableDerived().nst[41], midnight);
  // One nanosecond before the moved midnight falls into the leap second, now at the end of June.
  const auto f = BreakdownTT2000All(midnight - 1);
  EXPECT_EQ(f.month, 6);
  EXPECT_EQ(f.day, 30);
  EXPECT_EQ(f.second, 60);
  const auto g = BreakdownTT2000All(midnight);
  EXPECT_EQ(g.month, 7);
  EXPECT_EQ(g.second, 0);
}

// computeTT2000's one-entry cache does not outlive a reload.
TEST_F(LeapSecondsTest, ReloadDropsTheDayCache) {
  // The same date is computed before and after the reload, so a stale cached day would return the
  // old value. The added row makes the new one 1 s larger.
  const long long before = ComputeTT2000(2020, 1, 1);
  std::vector<std::string> lines = BuiltInLines();
  lines.push_back("2019 7 1 38 0 0");
  Use(Write("extra.txt", lines));
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 1);
  EXPECT_EQ(ComputeTT2000(2020, 1, 1), before + 1000000000LL);
  unsetenv("CDF_LEAPSECONDSTABLE");
  CDFClearLeapSecondsTable();
  EXPECT_EQ(ComputeTT2000(2020, 1, 1), before);
}

// The fill copies no more rows than the last count query reported, nor than the table holds.
TEST_F(LeapSecondsTest, FillCopiesAtMostTheReportedRows) {
  std::vector<std::string> lines = BuiltInLines();
  lines.push_back("2030 1 1 38 0 0");
  const std::string longer = Write("longer.txt", lines);
  const std::string shorter = Write("shorter.txt", BuiltInLines(30));
  double rows[44][6];
  double *pointers[44];
  for (int i = 0; i < 44; ++i) {
    pointers[i] = rows[i];
    // No year is -1, so rows that the fill did not write can be recognised.
    for (double &x : rows[i]) x = -1;
  }
  ASSERT_EQ(CDFgetRowsinLeapSecondsTable(), kBuiltIn);
  Use(longer);
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 1);  // reloads: 43 rows now
  // The table has 43 rows by now, but the count last reported was 42. The caller may have
  // allocated only that many, so the extra row is held back.
  EXPECT_EQ(CDFfillLeapSecondsTable(pointers), kBuiltIn);
  EXPECT_EQ(rows[41][0], 2017);
  EXPECT_EQ(rows[42][0], -1);
  ASSERT_EQ(CDFgetRowsinLeapSecondsTable(), 43);
  Use(shorter);
  EXPECT_EQ(CDFgetLeapSecondsTableStatus(), 1);  // 30 rows now
  // The other limit: 43 rows were reported, but the table now holds 30.
  EXPECT_EQ(CDFfillLeapSecondsTable(pointers), 30);
  EXPECT_EQ(CDFfillLeapSecondsTable(nullptr), 0);
}

TEST_F(LeapSecondsTest, ValidateLeapSecondLastUpdated) {
  EXPECT_EQ(ValidateLeapSecondLastUpdated(20170101), 1);
  EXPECT_EQ(ValidateLeapSecondLastUpdated(19600101), 1);
  // A date is accepted when it is the date of some row, not just of the last one. A day later, or
  // a date between two rows, is refused.
  EXPECT_EQ(ValidateLeapSecondLastUpdated(19720701), 1);
  EXPECT_EQ(ValidateLeapSecondLastUpdated(20170102), 0);
  EXPECT_EQ(ValidateLeapSecondLastUpdated(20100101), 0);
  EXPECT_EQ(ValidateLeapSecondLastUpdated(19000101), 0);
}

TEST_F(LeapSecondsTest, ValidateTT2000) {
  // The first test of ValidateTT2000 uses the derived last day, so a breakdown must come first.
  BreakdownTT2000All(0);
  ASSERT_EQ(LastLeapSecondDayInStaticTable(), 20170101);
  EXPECT_EQ(ValidateTT2000(20180101, 20170101), 1);
  EXPECT_EQ(ValidateTT2000(20180101, 0), 0);
  EXPECT_EQ(ValidateTT2000(20180101, 20150701), -1);
  // The same second argument gives -1 for 20180101 but 1 here, because 20161231 lies before the
  // row of 20170101 and doesn't depend on it.
  EXPECT_EQ(ValidateTT2000(20161231, 20150701), 1);
  EXPECT_EQ(ValidateTT2000(20180101, 20100101), -1);
  EXPECT_EQ(ValidateTT2000(20180101, 20170102), -1);
}

}  // namespace
