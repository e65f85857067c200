// The module's own time functions: encodeEpoch (the ISO 8601 text of value arrays
// that the whole-file readers show) and the Julian-day arithmetic ToJulianDay and
// FromJulianDay on broken-down records.
//
// Expected values: Julian days of 2000-01-01 from date.toordinal() + 1721425 (noon)
// in Python; EPOCH and TT2000 values of 2000-01-01T12:00 from datetime and ERFA.
#include <cmath>
#include <vector>

#include "tests/module/module_fixture.h"
#include "time_support.h"

namespace cdfzem_test {
namespace {

using TimeSupport = ModuleTest;

TEST_F(TimeSupport, EncodeEpochGivesAScalarForOneValueElseAVector) {
  const double epochs[3] = {63113947200000.0, 63113947200001.0, 63113947200002.0};
  const long long tt2000[2] = {64184000000, 64184000001};
  const double pairs[2] = {63113947200.0, 5.0};
  struct Case {
    long type, count;
    const void *values;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {CDF_EPOCH, 1, epochs, {"2000-01-01T12:00:00.000"}},
      {CDF_EPOCH, 3, epochs, {"2000-01-01T12:00:00.000", "2000-01-01T12:00:00.001", "2000-01-01T12:00:00.002"}},
      {CDF_TIME_TT2000, 2, tt2000, {"2000-01-01T12:00:00.000000000", "2000-01-01T12:00:00.000000001"}},
      {CDF_EPOCH16, 1, pairs, {"2000-01-01T12:00:00.000000000005"}},
      {CDF_DOUBLE, 1, pairs, {"2000-01-01T12:00:00.000000000005"}},  // any other code: EPOCH16
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type * 10 + c.count);
    Value got;
    CallResult r = h().run("ENCODE", [&] {
      ZemVariable *v = zemcdf::encodeEpoch(c.type, c.count, c.values);
      got = zemhost::snapshot(v);
      ZEM_Deltmp(v);
    });
    expect_clean(r);
    EXPECT_EQ(got.type, ZEM_TYP_TEXT);
    EXPECT_EQ(got.is_array(), c.count > 1);
    if (c.count > 1) {
      EXPECT_EQ(got.dims, (std::vector<int64_t>{c.count}));
    }
    ASSERT_EQ(got.count(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(got.str_at(i), c.texts[i]);
  }
}

TEST_F(TimeSupport, JulianDaysOfRecords) {
  // EPOCH records: noon, midnight of the same date (its day number reused), and a
  // zero month, which counts as January.
  const long epoch_records[3][7] = {{2000, 1, 1, 12, 0, 0, 0}, {2000, 1, 1, 0, 0, 0, 0}, {2000, 0, 2, 18, 0, 0, 0}};
  double jd[4] = {0, 0, 0, -7};
  zemcdf::ToJulianDay(epoch_records, zemcdf::KIND_EPOCH, 3, jd);
  EXPECT_EQ(jd[0], 2451545.0);
  EXPECT_EQ(jd[1], 2451544.5);
  EXPECT_EQ(jd[2], 2451546.25);
  EXPECT_EQ(jd[3], -7) << "only count records are written";
  // TT2000 records hold doubles (truncated); EPOCH16 records carry picoseconds.
  const double tt_record[9] = {2000, 1, 1, 12, 0, 0, 0, 0, 1.9};
  zemcdf::ToJulianDay(tt_record, zemcdf::KIND_TT2000, 1, jd);
  EXPECT_DOUBLE_EQ(jd[0], 2451545.0 + 1e-9 / 86400);
  const long e16_record[10] = {2000, 1, 1, 12, 0, 0, 0, 0, 0, 500};
  zemcdf::ToJulianDay(e16_record, zemcdf::KIND_EPOCH16, 1, jd);
  EXPECT_DOUBLE_EQ(jd[0], 2451545.0 + 5e-10 / 86400);
  jd[0] = -7;
  zemcdf::ToJulianDay(epoch_records, zemcdf::KIND_EPOCH, 0, jd);
  zemcdf::ToJulianDay(epoch_records, zemcdf::KIND_EPOCH, -1, jd);
  EXPECT_EQ(jd[0], -7);
}

TEST_F(TimeSupport, RecordsOfJulianDays) {
  const double days[4] = {2451545.0, 2451544.75, 2299160.5, std::nan("")};
  long epoch_records[4][7];
  zemcdf::FromJulianDay(days, zemcdf::KIND_EPOCH, 4, epoch_records);
  const long expected[4][7] = {
      {2000, 1, 1, 12, 0, 0, 0}, {2000, 1, 1, 6, 0, 0, 0}, {1582, 10, 15, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 7; ++k) EXPECT_EQ(epoch_records[r][k], expected[r][k]) << r << "," << k;
  double tt_records[2][9];
  zemcdf::FromJulianDay(days, zemcdf::KIND_TT2000, 2, tt_records);
  EXPECT_EQ(tt_records[1][0], 2000);
  EXPECT_EQ(tt_records[1][3], 6);
  EXPECT_EQ(tt_records[1][8], 0);
}

}  // namespace
}  // namespace cdfzem_test
