// One content written to a current file (through CDFlib) and to a legacy file
// (through the legacy entry points) reads back equal, record by record: values and
// statuses from one table, the same for both generations.
#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/vars/values_fixture.h"
#include "tests/legacy/legacy_values_fixture.h"

namespace cdf::test {
namespace {

struct Content {
  std::int32_t sparse;                   // sparse-records mode
  std::vector<std::int32_t> written;     // record r gets the value 10 r + 1
  std::vector<std::int32_t> want;        // records 0..n-1 as read (pad -1)
  std::vector<bool> virtualData;         // whether each read answers VIRTUAL_RECORD_DATA
};

const Content kContents[] = {
    {PAD_SPARSERECORDS, {1, 4}, {-1, 11, -1, -1, 41, -1}, {true, false, true, true, false, true}},
    {PREV_SPARSERECORDS, {1, 4}, {-1, 11, 11, 11, 41, 41}, {true, false, true, true, false, true}},
    {NO_SPARSERECORDS, {1, 4}, {-1, 11, -1, -1, 41, -1}, {false, false, false, false, false, true}},
};

class ValuesGenerations : public ValuesTest {};

TEST_F(ValuesGenerations, OneContentReadsBackEqualFromBothGenerations) {
  int n = 0;
  for (const Content &c : kContents) {
    const std::string name = "same" + std::to_string(n++);
    // Current generation.
    CreateWith(name, HOST_ENCODING, {{"v", CDF_INT4}});
    SetVdr(0, SEL_VDR_SPARSE_RECORDS, c.sparse);
    SetVdr(0, SEL_VDR_FLAGS, VDR_FLAG_RECORD_VARIES | VDR_FLAG_PAD_VALUE);
    std::int32_t pad = -1;
    ASSERT_EQ(CDF_OK, WriteVDR64(Current(), Current()->workFile, ZVdr(0), 1, SEL_VDR_PAD_VALUE, &pad, SEL_END));
    for (const std::int32_t r : c.written) {
      const std::int32_t v = 10 * r + 1;
      ASSERT_EQ(CDF_OK, PutRecord(0, r, &v));
    }
    std::vector<std::int32_t> current;
    std::vector<bool> currentVirtual;
    for (std::size_t r = 0; r < c.want.size(); ++r) {
      std::int32_t v = 99;
      const CDFstatus s = GetRecord(0, static_cast<long>(r), &v);
      current.push_back(v);
      currentVirtual.push_back(s == VIRTUAL_RECORD_DATA);
    }
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    // Legacy generation.
    LegacyFile f;
    f.AddVar({CDF_INT4, 1, {}, 3, c.sparse, 0, -1, PackI({-1}, false)});
    LegacyCdf cdf(f);
    for (const std::int32_t r : c.written) {
      const std::int32_t v = 10 * r + 1;
      ASSERT_EQ(CDF_OK, legacy::WriteVarValues(cdf.cdf(), cdf.Z(0), r, 0, 1, &v));
    }
    std::vector<std::int32_t> old;
    std::vector<bool> oldVirtual;
    for (std::size_t r = 0; r < c.want.size(); ++r) {
      std::int32_t v = 99;
      const CDFstatus s = legacy::ReadVarValues(cdf.cdf(), cdf.Z(0), static_cast<std::int32_t>(r), 0, 1, &v);
      old.push_back(v);
      oldVirtual.push_back(s == VIRTUAL_RECORD_DATA);
    }
    EXPECT_EQ(c.want, current) << "mode " << c.sparse;
    EXPECT_EQ(c.want, old) << "mode " << c.sparse;
    EXPECT_EQ(c.virtualData, currentVirtual) << "mode " << c.sparse;
    EXPECT_EQ(c.virtualData, oldVirtual) << "mode " << c.sparse;
  }
}

}  // namespace
}  // namespace cdf::test
