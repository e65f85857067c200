// The process-wide leap-second table: loading, refreshing, freezing while files of
// version 3.5.0 or later are open, the per-row TT2000 values and the table queries.
//
// Invariants: `rows` is empty exactly when no table is loaded (`tableChecked` clear);
// a loaded table has at least one row, its dates strictly ascending; `nst` and `nstb`
// are either empty or hold one entry per row of the table they were derived from.
#include "time/leap_seconds.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/stream/file_io.h"
#include "time/calendar.h"
#include "time/tt2000.h"

namespace cdf {

const LeapSecondEntry LTS[kBuiltInRows] = {
    {1960, 1, 1, 1.417818, 37300, 0.001296},  {1961, 1, 1, 1.422818, 37300, 0.001296},
    {1961, 8, 1, 1.372818, 37300, 0.001296},  {1962, 1, 1, 1.845858, 37665, 0.0011232},
    {1963, 11, 1, 1.945858, 37665, 0.0011232}, {1964, 1, 1, 3.24013, 38761, 0.001296},
    {1964, 4, 1, 3.34013, 38761, 0.001296},   {1964, 9, 1, 3.44013, 38761, 0.001296},
    {1965, 1, 1, 3.54013, 38761, 0.001296},   {1965, 3, 1, 3.64013, 38761, 0.001296},
    {1965, 7, 1, 3.74013, 38761, 0.001296},   {1965, 9, 1, 3.84013, 38761, 0.001296},
    {1966, 1, 1, 4.31317, 39126, 0.002592},   {1968, 2, 1, 4.21317, 39126, 0.002592},
    {1972, 1, 1, 10, 0, 0},  {1972, 7, 1, 11, 0, 0},  {1973, 1, 1, 12, 0, 0},
    {1974, 1, 1, 13, 0, 0},  {1975, 1, 1, 14, 0, 0},  {1976, 1, 1, 15, 0, 0},
    {1977, 1, 1, 16, 0, 0},  {1978, 1, 1, 17, 0, 0},  {1979, 1, 1, 18, 0, 0},
    {1980, 1, 1, 19, 0, 0},  {1981, 7, 1, 20, 0, 0},  {1982, 7, 1, 21, 0, 0},
    {1983, 7, 1, 22, 0, 0},  {1985, 7, 1, 23, 0, 0},  {1988, 1, 1, 24, 0, 0},
    {1990, 1, 1, 25, 0, 0},  {1991, 1, 1, 26, 0, 0},  {1992, 7, 1, 27, 0, 0},
    {1993, 7, 1, 28, 0, 0},  {1994, 7, 1, 29, 0, 0},  {1996, 1, 1, 30, 0, 0},
    {1997, 7, 1, 31, 0, 0},  {1999, 1, 1, 32, 0, 0},  {2006, 1, 1, 33, 0, 0},
    {2009, 1, 1, 34, 0, 0},  {2012, 7, 1, 35, 0, 0},  {2015, 7, 1, 36, 0, 0},
    {2017, 1, 1, 37, 0, 0},
};

// (days from 2000-01-01) x 86400e9 + TAI-UTC x 1e9 - the TT2000 offset, for each row.
const long long NST2[kBuiltInRows] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    -883655957816000000LL, -867931156816000000LL,
    -852033555816000000LL, -820497554816000000LL,
    -788961553816000000LL, -757425552816000000LL,
    -725803151816000000LL, -694267150816000000LL,
    -662731149816000000LL, -631195148816000000LL,
    -583934347816000000LL, -552398346816000000LL,
    -520862345816000000LL, -457703944816000000LL,
    -378734343816000000LL, -315575942816000000LL,
    -284039941816000000LL, -236779140816000000LL,
    -205243139816000000LL, -173707138816000000LL,
    -126273537816000000LL, -79012736816000000LL,
    -31579135816000000LL, 189345665184000000LL,
    284040066184000000LL, 394372867184000000LL,
    488980868184000000LL, 536500869184000000LL,
};

namespace {

// The environment variable that names the table file.
constexpr const char *kTableEnvVar = "CDF_LEAPSECONDSTABLE";
// The table file is read in pieces of at most this many characters.
constexpr int kPieceChars = 79;
// Lines that begin with this character are comments.
constexpr char kCommentMark = ';';

// The process-wide state of the table.
struct LeapTableState {
  std::vector<LeapSecondEntry> rows;  // the loaded rows (LTD); entryCnt is rows.size()
  std::vector<double> monthKeys;      // per row: trunc(year x 12 + month), ascending
  bool tableChecked = false;          // a load has run since the last clearing
  int fromFile = 0;                   // 1 when the rows came from the file
  bool hasSavedName = false;          // leapTableEnv is set
  std::string savedName;              // leapTableEnv: the name saved at the last load
  int openCDF64s = 0;                 // open files of version 3.5.0 or later
  std::vector<long long> nst;         // NST: TT2000 of each row's date (rows 14 on)
  std::vector<int> nstb;              // NSTb: +1/-1 for one-second steps, else 0
  int lastLeapSecondDay = 0;          // date of the last row, set when NST is built
  int lastReportedRows = 0;           // the count CDFgetRowsinLeapSecondsTable last gave
  unsigned long generation = 0;       // bumped on every load and clearing
};

LeapTableState &State() {
  static LeapTableState state;
  return state;
}

int RowDate(const LeapSecondEntry &row) { return DateNumber(row.year, row.month, row.day); }

// Closes a FILE when it goes out of scope.
struct FileCloser {
  void operator()(std::FILE *f) const { IoClose(f); }
};

// Reads one long as "%ld" does (leading white space, sign, decimal digits); false when no
// number is there or it does not fit.
bool ReadLong(const char **cursor, long *value) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(*cursor, &end, 10);
  if (end == *cursor || errno == ERANGE) return false;
  *value = v;
  *cursor = end;
  return true;
}

// Reads one double as "%lf" does; false when no number is there.
bool ReadDouble(const char **cursor, double *value) {
  char *end = nullptr;
  const double v = std::strtod(*cursor, &end);
  if (end == *cursor) return false;
  *value = v;
  *cursor = end;
  return true;
}

// Parses one row, "%ld %ld %ld %lf %lf %lf"; whatever follows the sixth number is ignored.
// Numbers that are not finite, or a date that no TT2000 value can hold, reject the row.
bool ParseRow(const char *piece, LeapSecondEntry *row) {
  long year = 0, month = 0, day = 0;
  double values[3] = {0, 0, 0};
  const char *cursor = piece;
  if (!ReadLong(&cursor, &year) || !ReadLong(&cursor, &month) || !ReadLong(&cursor, &day))
    return false;
  for (double &v : values) {
    if (!ReadDouble(&cursor, &v) || !std::isfinite(v)) return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || !ValidateYMD(year, month, day))
    return false;
  *row = LeapSecondEntry{static_cast<double>(year), static_cast<double>(month),
                         static_cast<double>(day), values[0], values[1], values[2]};
  return true;
}

// Reads the table file. False when it cannot be opened, a data piece does not make a
// row, the rows are not in ascending date order, or there is no data row at all.
bool ReadTableFile(const char *name, std::vector<LeapSecondEntry> *out) {
  std::unique_ptr<std::FILE, FileCloser> file(IoOpenText(name));
  if (!file) return false;
  std::vector<LeapSecondEntry> rows;
  char piece[kPieceChars + 1];
  while (std::fgets(piece, sizeof piece, file.get()) != nullptr) {
    if (piece[0] == kCommentMark) continue;
    LeapSecondEntry row{};
    if (!ParseRow(piece, &row)) return false;
    if (!rows.empty() && RowDate(row) <= RowDate(rows.back())) return false;
    rows.push_back(row);
  }
  if (std::ferror(file.get()) || rows.empty()) return false;
  *out = std::move(rows);
  return true;
}

// The month key by which TAI-UTC lookups choose a row (the day takes no part).
double MonthKey(double year, double month) { return std::trunc(year * 12.0 + month); }

void SetRows(LeapTableState &s, std::vector<LeapSecondEntry> rows) {
  s.rows = std::move(rows);
  s.monthKeys.resize(s.rows.size());
  for (size_t i = 0; i < s.rows.size(); ++i) s.monthKeys[i] = MonthKey(s.rows[i].year, s.rows[i].month);
}

void LoadBuiltInRows(LeapTableState &s) {
  SetRows(s, std::vector<LeapSecondEntry>(LTS, LTS + kBuiltInRows));
  s.fromFile = 0;
}

// Drops the rows and everything derived from them (not the saved name).
void DropRows(LeapTableState &s) {
  std::vector<LeapSecondEntry>().swap(s.rows);
  std::vector<double>().swap(s.monthKeys);
  std::vector<long long>().swap(s.nst);
  std::vector<int>().swap(s.nstb);
  s.tableChecked = false;
  ++s.generation;
}

void ForgetName(LeapTableState &s) {
  s.hasSavedName = false;
  std::string().swap(s.savedName);
}

// LoadLeapSecondsTable: the file named by the variable (the saved name while frozen),
// else the built-in rows.
void LoadLeapSecondsTable() {
  LeapTableState &s = State();
  if (s.tableChecked) return;
  const char *name = nullptr;
  if (s.openCDF64s > 0) {
    name = s.hasSavedName ? s.savedName.c_str() : nullptr;
  } else {
    name = std::getenv(kTableEnvVar);
  }
  if (name == nullptr || name[0] == '\0') {
    ForgetName(s);
    LoadBuiltInRows(s);
  } else {
    const std::string copy(name);  // name may be the saved name itself
    s.savedName = copy;
    s.hasSavedName = true;
    std::vector<LeapSecondEntry> rows;
    if (ReadTableFile(copy.c_str(), &rows)) {
      SetRows(s, std::move(rows));
      s.fromFile = 1;
    } else {
      LoadBuiltInRows(s);
    }
  }
  s.tableChecked = true;
  ++s.generation;
}

// CDFClearLeapSecondsTable without the exported wrapper.
void ClearTable(LeapTableState &s) {
  if (s.openCDF64s != 0) return;
  DropRows(s);
  ForgetName(s);
}

// RecheckLeapSecondsTableEnvVar: reloads when the variable names another file than the
// one loaded, or was unset or emptied since.
void RecheckLeapSecondsTableEnvVar() {
  LeapTableState &s = State();
  if (s.openCDF64s != 0) return;
  const char *env = std::getenv(kTableEnvVar);
  if (env == nullptr || env[0] == '\0') {
    // Already the built-in rows with no name saved: dropping and reloading them would
    // change nothing that a caller can see.
    if (s.tableChecked && s.fromFile == 0 && !s.hasSavedName) return;
    ClearTable(s);
    LoadLeapSecondsTable();
    return;
  }
  if (s.hasSavedName && s.savedName == env) return;
  ClearTable(s);
  LoadLeapSecondsTable();
}

// Refresh: recheck the variable when rows are present, else load.
void Refresh() {
  if (State().rows.empty()) {
    LoadLeapSecondsTable();
  } else {
    RecheckLeapSecondsTableEnvVar();
  }
}

void EnsureLoaded() {
  if (State().rows.empty()) LoadLeapSecondsTable();
}

// Builds NST, NSTb and lastLeapSecondDay for the loaded rows.
void DeriveLeapTable() {
  EnsureLoaded();
  LeapTableState &s = State();
  const int count = static_cast<int>(s.rows.size());
  std::vector<long long> nst(count, 0);
  std::vector<int> nstb(count, 0);
  for (int i = kFirstWholeSecondRow; i < count; ++i) {
    const LeapSecondEntry &row = s.rows[i];
    const LeapSecondEntry *builtIn = i < kBuiltInRows ? &LTS[i] : nullptr;
    if (builtIn != nullptr && std::memcmp(&row, builtIn, sizeof row) == 0) {
      nst[i] = NST2[i];  // a row equal to the built-in one has the built-in value
    } else {
      const double fields[kTT2000Fields] = {row.year, row.month, row.day, 0, 0, 0, 0, 0, 0};
      nst[i] = ComputeTT2000Fields(fields, kTT2000Fields);
    }
  }
  for (int k = 1; k < count; ++k) {
    const double step = s.rows[k].taiMinusUtc - s.rows[k - 1].taiMinusUtc;
    nstb[k] = step == 1.0 ? 1 : (step == -1.0 ? -1 : 0);
  }
  s.lastLeapSecondDay = RowDate(s.rows.back());
  s.nst = std::move(nst);
  s.nstb = std::move(nstb);
}

LeapTableView View(const LeapTableState &s) {
  return LeapTableView{s.rows.data(), static_cast<int>(s.rows.size()),
                       s.nst.empty() ? nullptr : s.nst.data(),
                       s.nstb.empty() ? nullptr : s.nstb.data()};
}

}  // namespace

LeapTableView LeapTableRows() {
  EnsureLoaded();
  return View(State());
}

LeapTableView LeapTableDerived() {
  EnsureLoaded();
  if (State().nst.empty()) DeriveLeapTable();
  return View(State());
}

double LeapSecondsfromYMD(long year, long month, long day) {
  EnsureLoaded();
  const LeapTableState &s = State();
  // The last row whose month key is not above the date's; the keys ascend with the rows.
  const double key = MonthKey(static_cast<double>(year), static_cast<double>(month));
  const auto after = std::upper_bound(s.monthKeys.begin(), s.monthKeys.end(), key);
  if (after == s.monthKeys.begin()) return 0.0;
  const int i = static_cast<int>(after - s.monthKeys.begin()) - 1;
  const LeapSecondEntry &row = s.rows[i];
  if (i >= kFirstWholeSecondRow) return row.taiMinusUtc;
  // J - 2400000.5 is the modified Julian date of the day's noon.
  const double mjdNoon = JulianDay12h(year, month, day) - 2400000.5;
  return row.taiMinusUtc + (mjdNoon - row.driftBase) * row.driftRate;
}

unsigned long LeapTableGeneration() { return State().generation; }

}  // namespace cdf

using cdf::State;

extern "C" {

const char *CDFgetLeapSecondsTableEnvVar(void) {
  const auto &s = State();
  if (s.openCDF64s > 0) return s.hasSavedName ? s.savedName.c_str() : nullptr;
  return std::getenv(cdf::kTableEnvVar);
}

int CDFgetLeapSecondsTableStatus(void) {
  cdf::Refresh();
  return State().fromFile;
}

int CDFgetRowsinLeapSecondsTable(void) {
  cdf::Refresh();
  auto &s = State();
  s.lastReportedRows = static_cast<int>(s.rows.size());
  return s.lastReportedRows;
}

int CDFfillLeapSecondsTable(double **table) {
  // The caller sized its array by the last row count; a refresh here could change it.
  cdf::EnsureLoaded();
  const auto &s = State();
  if (table == nullptr) return 0;
  int count = static_cast<int>(s.rows.size());
  if (s.lastReportedRows < count) count = s.lastReportedRows;
  int copied = 0;
  for (int i = 0; i < count; ++i) {
    if (table[i] == nullptr) continue;
    const cdf::LeapSecondEntry &row = s.rows[i];
    const double values[6] = {row.year,        row.month,     row.day,
                              row.taiMinusUtc, row.driftBase, row.driftRate};
    std::memcpy(table[i], values, sizeof values);
    ++copied;
  }
  return copied;
}

void CDFgetLastDateinLeapSecondsTable(long *year, long *month, long *day) {
  cdf::Refresh();
  const cdf::LeapSecondEntry &last = State().rows.back();
  if (year != nullptr) *year = static_cast<long>(last.year);
  if (month != nullptr) *month = static_cast<long>(last.month);
  if (day != nullptr) *day = static_cast<long>(last.day);
}

void CDFClearLeapSecondsTable(void) { cdf::ClearTable(State()); }

void AddOpenCDFsCount(void) { ++State().openCDF64s; }

void ReduceOpenCDFsCount(void) {
  auto &s = State();
  // An unmatched call must not leave the table frozen for the rest of the process.
  if (s.openCDF64s > 0) --s.openCDF64s;
  cdf::ClearTable(s);
}

int ValidateLeapSecondLastUpdated(int yyyymmdd) {
  cdf::Refresh();
  const auto &rows = State().rows;
  for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
    const int date = cdf::RowDate(rows[i]);
    if (date == yyyymmdd) return 1;
    if (date < yyyymmdd) return 0;
  }
  return 0;
}

int ValidateTT2000(int dataDate, int fileDate) {
  if (dataDate < State().lastLeapSecondDay) return 1;
  cdf::Refresh();
  const auto &rows = State().rows;
  const int count = static_cast<int>(rows.size());
  const int last = cdf::RowDate(rows.back());
  if (fileDate == last) return 1;
  if (fileDate <= 0) return 0;
  if (dataDate < fileDate) return 1;
  if (last <= fileDate || count < 2) return -1;
  for (int i = count - 2; i >= 0; --i) {
    if (cdf::RowDate(rows[i]) == fileDate) return dataDate < cdf::RowDate(rows[i + 1]) ? 1 : -1;
  }
  return -1;
}

int LastLeapSecondDayInStaticTable(void) { return State().lastLeapSecondDay; }

}  // extern "C"
