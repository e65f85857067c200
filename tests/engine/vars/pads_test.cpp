// The fill-value lookup (names tried in order, equivalent types, selections put back)
// and the pad buffers built from it, from the VDR's pad or from the default, on both
// sides, and their writing in each shape.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/ops/lifecycle_fixture.h"
#include "core/memory.h"
#include "engine/stream/paged_file.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/pads.h"

namespace cdf::test {
namespace {

class Pads : public LifecycleTest {
 protected:
  // A new file of that name (encoding as given) with zVariable 0 "v" of the type, count elements,
  // dimension {3}, current.
  CDFid MakeVar(const char *file, long dataType, long count, long encoding = IBMPC_ENCODING) {
    CDFid id = Create(file);
    EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_ENCODING, encoding, FN_END), CDF_OK);
    long dims[1] = {3}, varys[1] = {VARY}, num = -1;
    EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "v", dataType, count, 1L, dims, VARY, varys, &num, FN_END), CDF_OK);
    return id;
  }
  // Puts zEntry 0 of the attribute (created when new) with the value.
  void PutFill(const char *attr, long dataType, long count, const void *value) {
    long num = -1;
    if (CallCDFlib(FN_SELECT, IT_ATTR_NAME, attr, FN_END) != CDF_OK) {
      ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, attr, VARIABLE_SCOPE, &num, FN_END), CDF_OK);
    }
    ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, dataType, count, value, FN_END), CDF_OK);
  }
  // The built Var of zVariable 0.
  Var *ZVar0(CDFid id) {
    Var *var = nullptr;
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END), CDF_OK);
    EXPECT_EQ(InitCurrentVar64(static_cast<OpenCDF *>(id), 1, &var), CDF_OK);
    return var;
  }
};

TEST_F(Pads, FillValueNamesInOrderAndEquivalentTypes) {
  CDFid id = MakeVar("p", CDF_REAL4, 1);
  const float lower = 2.5f, upper = -7.0f;
  const std::int32_t integer = 3;
  PutFill("fillval", CDF_FLOAT, 1, &lower);
  long type = 0, count = 0;
  float value = 0;
  void *into = &value;
  EXPECT_EQ(GetFILLVALEntry(id, 1, 0, &type, &count, &into), CDF_OK);
  EXPECT_EQ(type, CDF_FLOAT);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(value, 2.5f);
  // "FILLVAL" comes first.
  PutFill("FILLVAL", CDF_REAL4, 1, &upper);
  EXPECT_EQ(GetFILLVALEntry(id, 1, 0, &type, &count, &into), CDF_OK);
  EXPECT_EQ(value, -7.0f);
  // Another class: the value is delivered, the status says the type does not fit.
  PutFill("FILLVAL", CDF_INT4, 1, &integer);
  void *made = nullptr;
  EXPECT_EQ(GetFILLVALEntry(id, 1, 0, &type, &count, &made), BAD_DATA_TYPE);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(*static_cast<std::int32_t *>(made), 3);
  cdf_FreeMemory(made);
  // None of the three names: NO_SUCH_ATTR; "_Fillval", the last one tried, is found.
  CDFid other = MakeVar("q", CDF_INT2, 1);
  EXPECT_EQ(GetFILLVALEntry(other, 1, 0, &type, &count, &made), NO_SUCH_ATTR);
  // The classes are narrower than the storage classes: a CDF_UINT2 fill value does
  // not stand for a CDF_INT2 variable, though the two share a storage class.
  const std::uint16_t unsignedFill = 9;
  PutFill("_Fillval", CDF_UINT2, 1, &unsignedFill);
  made = nullptr;
  EXPECT_EQ(GetFILLVALEntry(other, 1, 0, &type, &count, &made), BAD_DATA_TYPE);
  cdf_FreeMemory(made);
  const std::int16_t small = 9;
  PutFill("_Fillval", CDF_INT2, 1, &small);
  std::int16_t back = 0;
  into = &back;
  EXPECT_EQ(GetFILLVALEntry(other, 1, 0, &type, &count, &into), CDF_OK);
  EXPECT_EQ(back, 9);
}

TEST_F(Pads, SelectionsArePutBackAbsentOnesToo) {
  CDFid first = MakeVar("p", CDF_REAL4, 1);
  const float fill = 1.0f;
  PutFill("FILLVAL", CDF_REAL4, 1, &fill);
  long num = -1;
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "other", GLOBAL_SCOPE, &num, FN_END), CDF_OK);
  long dims[1] = {3}, varys[1] = {VARY};
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "w", CDF_REAL4, 1L, 1L, dims, VARY, varys, &num, FN_END), CDF_OK);
  // Selections present: zVariable 1, attribute "other", zEntry 4.
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 1L, IT_ATTR_NAME, "other", IT_ZENTRY, 4L, FN_END), CDF_OK);
  long type = 0, count = 0;
  void *made = nullptr;
  ASSERT_EQ(GetFILLVALEntry(first, 1, 0, &type, &count, &made), CDF_OK);
  cdf_FreeMemory(made);
  long var = -1, attr = -1, entry = -1;
  ASSERT_EQ(CallCDFlib(FN_CONFIRM, IT_ZVAR, &var, IT_ATTR, &attr, IT_ZENTRY, &entry, FN_END), CDF_OK);
  EXPECT_EQ(var, 1);
  EXPECT_EQ(attr, 1);
  EXPECT_EQ(entry, 4);
  // Absent selections stay absent; another CDF current stays current.
  ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
  CDFid reopened = nullptr;
  ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, Path("p").c_str(), &reopened, FN_END), CDF_OK);
  CDFid second = Create("q");  // now current
  made = nullptr;
  ASSERT_EQ(GetFILLVALEntry(reopened, 1, 0, &type, &count, &made), CDF_OK);
  cdf_FreeMemory(made);
  CDFid current = nullptr;
  ASSERT_EQ(CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END), CDF_OK);
  EXPECT_EQ(current, second);
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_CDF, reopened, FN_END), CDF_OK);
  EXPECT_EQ(CallCDFlib(FN_CONFIRM, IT_ZVAR, &var, FN_END), NO_VAR_SELECTED);
  EXPECT_EQ(CallCDFlib(FN_CONFIRM, IT_ATTR, &attr, FN_END), NO_ATTR_SELECTED);
  EXPECT_EQ(CallCDFlib(FN_CONFIRM, IT_ZENTRY, &entry, FN_END), NO_ENTRY_SELECTED);
}

TEST_F(Pads, BufferFromTheFillValueOnEitherSide) {
  // A big-endian file: the file side holds the value's big-endian bytes, the host side
  // its host-order bytes (struct.pack('>d', -1.25) = bff4000000000000).
  CDFid id = MakeVar("p", CDF_REAL8, 1, NETWORK_ENCODING);
  const double fill = -1.25;
  PutFill("FILLVAL", CDF_DOUBLE, 1, &fill);
  Var *var = ZVar0(id);
  ASSERT_NE(var, nullptr);
  const unsigned char bigEndian[8] = {0xbf, 0xf4, 0, 0, 0, 0, 0, 0};
  for (int side : {PAD_SIDE_FILE, PAD_SIDE_HOST}) {
    std::int32_t shape = 0;
    void *buffer = nullptr;
    ASSERT_EQ(BuildPadBuffer64(static_cast<OpenCDF *>(id), var, 2, &shape, &buffer, side), CDF_OK);
    EXPECT_EQ(shape, PAD_BUFFER_ALL_RECORDS);
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    for (int v = 0; v < 2 * 3; ++v) {
      if (side == PAD_SIDE_FILE) {
        EXPECT_EQ(std::memcmp(bytes + 8 * v, bigEndian, 8), 0) << v;
      } else {
        double d = 0;
        std::memcpy(&d, bytes + 8 * v, 8);
        EXPECT_EQ(d, -1.25) << v;
      }
    }
    cdf_FreeMemory(buffer);
  }
}

TEST_F(Pads, ShortFillValueAndFallbacks) {
  // A fill string of 2 characters for a variable of 6: the rest of the pad is zero.
  CDFid id = MakeVar("p", CDF_CHAR, 6);
  PutFill("FILLVAL", CDF_CHAR, 2, "ab");
  Var *var = ZVar0(id);
  ASSERT_NE(var, nullptr);
  std::int32_t shape = 0;
  void *buffer = nullptr;
  ASSERT_EQ(BuildPadBuffer64(static_cast<OpenCDF *>(id), var, 1, &shape, &buffer, PAD_SIDE_HOST), CDF_OK);
  EXPECT_EQ(std::memcmp(buffer, "ab\0\0\0\0ab\0\0\0\0ab\0\0\0\0", 18), 0);
  cdf_FreeMemory(buffer);
  // A fill value of another class: the VDR's pad (as IT_ZVAR_PAD_VALUE reads it).
  CDFid other = MakeVar("q", CDF_INT4, 1);
  const double wrong = 1.0;
  PutFill("FILLVAL", CDF_REAL8, 1, &wrong);
  Var *var2 = ZVar0(other);
  ASSERT_NE(var2, nullptr);
  std::int32_t vdrPad = 0;
  ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_PAD_VALUE, &vdrPad, FN_END), CDF_OK);
  ASSERT_EQ(BuildPadBuffer64(static_cast<OpenCDF *>(other), var2, 1, &shape, &buffer, PAD_SIDE_HOST), CDF_OK);
  std::int32_t got = 0;
  std::memcpy(&got, buffer, 4);
  EXPECT_EQ(got, vdrPad);
  cdf_FreeMemory(buffer);
}

TEST_F(Pads, WritesEachShape) {
  CDFid id = MakeVar("p", CDF_INT2, 1);
  Var *var = ZVar0(id);
  ASSERT_NE(var, nullptr);
  ASSERT_EQ(var->bytesPerStoredRecord, 6);
  PagedFile *scratch = V_scratch(dir_.c_str(), "pad");
  ASSERT_NE(scratch, nullptr);
  const std::int16_t pads[6] = {1, 1, 1, 1, 1, 1};
  for (std::int32_t shape : {PAD_BUFFER_ALL_RECORDS, PAD_BUFFER_ONE_RECORD, PAD_BUFFER_ONE_VALUE}) {
    const std::int64_t at = 100 * shape;
    ASSERT_EQ(WritePadValues64(var, scratch, at, 2, shape, pads), CDF_OK);
    std::int16_t back[6] = {0};
    ASSERT_EQ(V_seek64(scratch, at, 0), 0);
    ASSERT_EQ(V_read64(back, 2, 6, scratch), 6u);
    for (std::int16_t b : back) EXPECT_EQ(b, 1) << shape;
  }
  V_delete64(scratch, nullptr);
}

}  // namespace
}  // namespace cdf::test
