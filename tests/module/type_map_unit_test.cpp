// The type mapping of the module (its own functions, linked into this test): the
// reading table, the conversion before a variable write, the entry type choice of
// an attribute write and the type names, against the tables of the module's
// documentation typed in here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdf.h"
#include "keywords.h"
#include "spine.h"
#include "tables.h"
#include "type_map.h"
#include "tests/module/unit_fixture.h"
#include "zem_harness.h"

namespace {

using zemhost::CallResult;
using zemhost::Harness;
using zemhost::Value;

using TypeMap = cdfzem_test::ModuleUnit;

// A row serves two lookups: host_type is the expected answer of reading_host_type and name that of
// CDFgetDataTypeString, both asked with cdf_type.
struct ReadRow {
  long cdf_type;
  int host_type;
  const char *name;
};

// The reading table and the type names, one row per data type.
const ReadRow kReadTable[] = {
    {CDF_INT1, ZEM_TYP_INT, "CDF_INT1"},         {CDF_INT2, ZEM_TYP_INT, "CDF_INT2"},
    {CDF_INT4, ZEM_TYP_INT32, "CDF_INT4"},       {CDF_INT8, ZEM_TYP_INT64, "CDF_INT8"},
    {CDF_UINT1, ZEM_TYP_UINT8, "CDF_UINT1"},     {CDF_UINT2, ZEM_TYP_UINT16, "CDF_UINT2"},
    {CDF_UINT4, ZEM_TYP_UINT32, "CDF_UINT4"},    {CDF_REAL4, ZEM_TYP_FLOAT32, "CDF_REAL4"},
    {CDF_REAL8, ZEM_TYP_FLOAT64, "CDF_REAL8"},   {CDF_EPOCH, ZEM_TYP_FLOAT64, "CDF_EPOCH"},
    {CDF_EPOCH16, ZEM_TYP_CPLX_FLOAT64, "CDF_EPOCH16"}, {CDF_TIME_TT2000, ZEM_TYP_INT64, "CDF_TIME_TT2000"},
    {CDF_BYTE, ZEM_TYP_INT, "CDF_BYTE"},         {CDF_FLOAT, ZEM_TYP_FLOAT32, "CDF_FLOAT"},
    {CDF_DOUBLE, ZEM_TYP_FLOAT64, "CDF_DOUBLE"}, {CDF_CHAR, ZEM_TYP_UINT8, "CDF_CHAR"},
    {CDF_UCHAR, ZEM_TYP_UINT8, "CDF_UCHAR"},
};

TEST_F(TypeMap, ReadingTableAndNames) {
  for (const ReadRow &row : kReadTable) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(zemcdf::reading_host_type(row.cdf_type), row.host_type);
    EXPECT_STREQ(zemcdf::CDFgetDataTypeString(row.cdf_type), row.name);
  }
  // Codes without a row in kReadTable. The two lookups signal that differently: -1 as the host
  // type, but a printable "UNKNOWN" as the name, so the name can go straight into a message.
  for (long other : {0L, 10L, 3L, 53L, -1L}) {
    EXPECT_EQ(zemcdf::reading_host_type(other), -1) << other;
    EXPECT_STREQ(zemcdf::CDFgetDataTypeString(other), "UNKNOWN") << other;
  }
}

TEST_F(TypeMap, SignedBytesAreAnnouncedForEntries) {
  // The calls go through h.run so that the messages they raise are collected in r. CDF_INT2 gives
  // the same host type as CDF_BYTE but raises nothing, and 99 gives -1 silently, so the three
  // calls must leave exactly one message.
  CallResult r = h.run("CDF_ATTGET", [&] {
    EXPECT_EQ(zemcdf::toZEMdataType(CDF_BYTE, 3, 7), ZEM_TYP_INT);
    EXPECT_EQ(zemcdf::toZEMdataType(CDF_INT2, 3, 7), ZEM_TYP_INT);
    EXPECT_EQ(zemcdf::toZEMdataType(99, 3, 7), -1);
  });
  ASSERT_FALSE(r.stopped);
  // An ASSERT, since messages[0] is read next.
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].number, 23);
  EXPECT_EQ(r.messages[0].action, ZEM_MSG_WARN);
  EXPECT_NE(r.messages[0].text.find("converting signed bytes to ZEM_TYP_INT at attnum:3 entrynum:7."),
            std::string::npos)
      << r.messages[0].text;
}

struct ConvertRow {
  long data_type;
  int host_type;  // of the converted value
};
// The one-byte types all become ZEM_TYP_UINT8 here, the signed ones included. That differs from
// kReadTable, where CDF_INT1 and CDF_BYTE are read as ZEM_TYP_INT, so the two tables can't be
// merged.
const ConvertRow kConversions[] = {
    {CDF_INT1, ZEM_TYP_UINT8},   {CDF_UINT1, ZEM_TYP_UINT8},    {CDF_BYTE, ZEM_TYP_UINT8},
    {CDF_CHAR, ZEM_TYP_UINT8},   {CDF_UCHAR, ZEM_TYP_UINT8},    {CDF_INT2, ZEM_TYP_INT},
    {CDF_INT4, ZEM_TYP_INT32},   {CDF_INT8, ZEM_TYP_INT64},     {CDF_TIME_TT2000, ZEM_TYP_INT64},
    {CDF_UINT2, ZEM_TYP_UINT16}, {CDF_UINT4, ZEM_TYP_UINT32},   {CDF_REAL4, ZEM_TYP_FLOAT32},
    {CDF_FLOAT, ZEM_TYP_FLOAT32}, {CDF_REAL8, ZEM_TYP_FLOAT64}, {CDF_EPOCH, ZEM_TYP_FLOAT64},
    {CDF_DOUBLE, ZEM_TYP_FLOAT64}, {CDF_EPOCH16, ZEM_TYP_CPLX_FLOAT64},
};

TEST_F(TypeMap, ConversionBeforeAVariableWrite) {
  zemhost::Variable &v = h.var("v");
  v.set(Value::f64(7.0));
  CallResult r = h.run("CDF_VARPUT", [&] {
    for (const ConvertRow &row : kConversions) {
      ZemVariable *c = zemcdf::convert_for_data_type(row.data_type, v.raw());
      // An ASSERT inside the lambda leaves only the lambda; the checks after h.run still execute.
      ASSERT_NE(c, nullptr) << row.data_type;
      EXPECT_EQ(c->type, row.host_type) << row.data_type;
      // The result is either a new temporary, which the caller must delete, or the argument itself
      // when its type already fits. The second belongs to the harness and must not be deleted.
      // With the double 7.0 as source, the CDF_REAL8, CDF_EPOCH and CDF_DOUBLE rows expect the
      // type it already has.
      if (c != v.raw()) ZEM_Deltmp(c);
    }
    EXPECT_EQ(zemcdf::convert_for_data_type(CDF_DOUBLE, v.raw()), v.raw());  // already a double
    // A code that is no data type gives a null pointer and does not stop the command, so a caller
    // has to test the result before using it.
    EXPECT_EQ(zemcdf::convert_for_data_type(0, v.raw()), nullptr);
    EXPECT_EQ(zemcdf::convert_for_data_type(10, v.raw()), nullptr);
  });
  EXPECT_FALSE(r.stopped);
  // Each temporary was deleted in the loop, so none may be left over when the command ends.
  EXPECT_EQ(r.temporaries_freed, 0u);
}

// expected chooses the branch of the loop in EntryTypeChoice: non-zero is an accepted type, zero a
// refusal. message is read only for refusals.
struct EntryRow {
  Value value;
  int switch_index;  // -1: no switch
  long expected;     // the entry's CDF type, or 0 when refused
  int message;       // the refusing message of the module's block (-1 for the host's)
};

TEST_F(TypeMap, EntryTypeChoice) {
  using namespace zemcdf;
  const std::vector<EntryRow> rows = {
      // Defaults by host type.
      {Value::u8(1), -1, CDF_UINT1, 0},
      {Value::i16(1), -1, CDF_INT2, 0},
      {Value::i32(1), -1, CDF_INT4, 0},
      {Value::f32(1), -1, CDF_FLOAT, 0},
      {Value::f64(1), -1, CDF_DOUBLE, 0},
      {Value::str("x"), -1, CDF_CHAR, 0},
      {Value::cplx(1, 2), -1, CDF_EPOCH16, 0},
      {Value::u16(1), -1, CDF_UINT2, 0},
      {Value::u32(1), -1, CDF_UINT4, 0},
      {Value::i64(1), -1, CDF_INT8, 0},
      // Switches accepted, and the two that change their meaning.
      {Value::f64(1), TS_CDF_EPOCH, CDF_EPOCH, 0},
      {Value::i64(1), TS_CDF_EPOCH, CDF_TIME_TT2000, 0},
      {Value::cplx(1, 2), TS_CDF_EPOCH, CDF_EPOCH16, 0},
      {Value::cplx(1, 2), TS_CDF_LONG_EPOCH, CDF_EPOCH16, 0},
      {Value::str("x"), TS_CDF_UCHAR, CDF_UCHAR, 0},
      {Value::array<uint8_t>(ZEM_TYP_UINT8, {2}, {65, 66}), TS_CDF_CHAR, CDF_CHAR, 0},
      {Value::array<int16_t>(ZEM_TYP_INT, {2}, {5, -3}), TS_CDF_BYTE, CDF_BYTE, 0},
      {Value::array<int16_t>(ZEM_TYP_INT, {2}, {-128, 127}), TS_CDF_INT1, CDF_INT1, 0},
      {Value::i64(1), TS_CDF_TIME_TT2000, CDF_TIME_TT2000, 0},
      // Refusals.
      {Value::f32(1), TS_CDF_DOUBLE, 0, M_DATATYPEMISMATCHED},
      {Value::i32(1), TS_CDF_INT2, 0, M_DATATYPEMISMATCHED},
      {Value::array<int16_t>(ZEM_TYP_INT, {2}, {5, 300}), TS_CDF_BYTE, 0, M_DATAVALUEOUTOFRANGE},
      {Value::i16(-129), TS_CDF_INT1, 0, M_DATAVALUEOUTOFRANGE},
      {Value(), -1, 0, -1},
  };
  zemhost::Variable &v = h.var("value");
  for (const EntryRow &row : rows) {
    SCOPED_TRACE(testing::Message() << "type " << int(row.value.type) << " switch " << row.switch_index);
    v.set(row.value);
    // A fresh zeroed array for each row, so that no switch of an earlier row stays on and turns
    // the case into one with two switches.
    int32_t switches[kTypeSwitches] = {};
    if (row.switch_index >= 0) switches[row.switch_index] = 1;
    long got = 0;
    // got is compared only for accepted rows; a refused row is judged by its stop alone.
    CallResult r = h.run("CDF_ATTPUT", [&] { got = choose_entry_type(v.raw(), switches); });
    if (row.expected) {
      EXPECT_FALSE(r.stopped);
      EXPECT_EQ(got, row.expected);
    } else {
      ASSERT_TRUE(r.stopped);
      // The sign decides which block must have stopped the command. Value() carries -1, so its
      // stop is expected from the host's block and its number is not compared.
      if (row.message >= 0) {
        EXPECT_EQ(r.stop->block, "ZEM_MBLK_CDF");
        EXPECT_EQ(r.stop->number, row.message);
      } else {
        EXPECT_EQ(r.stop->block, "ZEM_MBLK_HOST");
      }
    }
  }
  // Two switches: message 20; an object reference is not written: message 10.
  int32_t two[kTypeSwitches] = {};
  // Both switches name types that kReadTable holds as ZEM_TYP_FLOAT64, which suits the double
  // given. The stop therefore comes from the number of switches and not from a mismatch.
  two[TS_CDF_REAL8] = two[TS_CDF_DOUBLE] = 1;
  v.set(Value::f64(1));
  CallResult r = h.run("CDF_ATTPUT", [&] { choose_entry_type(v.raw(), two); });
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stop->number, M_TOOMANYTYPES);
  // Asked directly, without a command around it: a host type that has no entry type gives 0 and
  // raises no message here.
  EXPECT_EQ(entry_default_type(ZEM_TYP_OBJREF), 0);
  EXPECT_EQ(entry_default_type(ZEM_TYP_STRUCT), 0);
}

}  // namespace
