// Files for the tests of variable values: a CDF made through CDFlib, variables made
// sparse or compressed by writing their VDR fields with the record writers (the
// definition puts are not there yet), and readers of the file's bytes that follow the
// format's tables (big-endian sizes, offsets and counts).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cdf.h"
#include "tests/engine/ops/lifecycle_fixture.h"
#include "engine/records/records64.h"
#include "engine/records/free_space.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/values.h"
#include "engine/state/var.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {

// One entry of a VXR as the file holds it.
struct IndexEntry {
  std::int32_t first, last;
  std::int64_t offset;
  bool operator==(const IndexEntry &o) const { return first == o.first && last == o.last && offset == o.offset; }
};

class ValuesTest : public LifecycleTest {
 protected:
  // Creates "name" with the encoding and one zVariable per definition; leaves it current.
  struct VarDef {
    std::string name;
    long dataType = CDF_INT4;
    long numElems = 1;
    std::vector<long> dims = {};
    long recVary = VARY;
  };
  CDFid CreateWith(const std::string &name, long encoding, const std::vector<VarDef> &vars) {
    CDFid id = Create(name);
    EXPECT_NE(id, nullptr);
    if (encoding != HOST_ENCODING) {
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_ENCODING, encoding, FN_END));
    }
    for (const VarDef &v : vars) {
      std::vector<long> varys(v.dims.size(), VARY);
      long num = -1;
      EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, v.name.c_str(), v.dataType, v.numElems,
                                   static_cast<long>(v.dims.size()), v.dims.empty() ? nullptr : v.dims.data(),
                                   v.recVary, varys.empty() ? nullptr : varys.data(), &num, FN_END));
    }
    return id;
  }
  static OpenCDF *Current() {
    CDFid id = nullptr;
    CallCDFlib(FN_CONFIRM, IT_CDF, &id, FN_END);
    return static_cast<OpenCDF *>(id);
  }
  // The zVDR offset of zVariable n of the current CDF.
  static std::int64_t ZVdr(long n) {
    OpenCDF *cdf = Current();
    std::int64_t at = 0;
    EXPECT_EQ(CDF_OK, ReadGDR64(cdf->workFile, cdf->gdrOffset64, SEL_GDR_ZVDR_HEAD, &at, SEL_END));
    for (long i = 0; i < n; ++i) EXPECT_EQ(CDF_OK, ReadVDR64(cdf, cdf->workFile, at, 1, SEL_VDR_NEXT_VDR, &at, SEL_END));
    return at;
  }
  // Writes 32-bit VDR fields of zVariable n (before its Var is built).
  static void SetVdr(long n, long sel, std::int32_t value) {
    OpenCDF *cdf = Current();
    ASSERT_EQ(cdf->zVarTable == nullptr || cdf->zVarTable[n] == nullptr, true) << "Var already built";
    ASSERT_EQ(CDF_OK, WriteVDR64(cdf, cdf->workFile, ZVdr(n), 1, sel, &value, SEL_END));
  }
  // Makes zVariable n compressed (kind 3, or 4 with sparse mode) with a CPR of type
  // and one parameter.
  static void MakeCompressed(long n, std::int32_t type, std::int32_t parm) {
    OpenCDF *cdf = Current();
    std::int64_t cpr = 0;
    ASSERT_EQ(CDF_OK, AllocateIR64(cdf, 28, &cpr));
    CPRRecord64 image{};
    image.recordSize = 28;
    image.recordType = RECORD_TYPE_CPR;
    image.compressionType = type;
    image.reservedA = 0;
    image.numParms = 1;
    image.parms[0] = parm;
    ASSERT_EQ(CDF_OK, WriteCPR64(cdf->workFile, cpr, SEL_WHOLE_RECORD, &image, SEL_END));
    std::int32_t flags = 0;
    const std::int64_t vdr = ZVdr(n);
    ASSERT_EQ(CDF_OK, ReadVDR64(cdf, cdf->workFile, vdr, 1, SEL_VDR_FLAGS, &flags, SEL_END));
    flags |= VDR_FLAG_COMPRESSED;
    ASSERT_EQ(CDF_OK, WriteVDR64(cdf, cdf->workFile, vdr, 1, SEL_VDR_FLAGS, &flags, SEL_VDR_CPR_SPR_OFFSET, &cpr,
                                 SEL_END));
  }
  // Closes and opens the file again (every Var built anew).
  void Reopen(const std::string &name) {
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    CDFid id = nullptr;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END));
  }

  // ---- the file's bytes
  static std::int64_t BE(const std::vector<unsigned char> &b, std::int64_t at, int width) {
    std::int64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | b.at(static_cast<std::size_t>(at + i));
    if (width == 4) v = static_cast<std::int32_t>(v);
    return v;
  }
  // The leaf entries of a variable's index in record order (the VXR chain from the
  // VDR's head; a tree of one level as these tests make).
  static std::vector<IndexEntry> Index(const std::vector<unsigned char> &b, std::int64_t vdr) {
    std::vector<IndexEntry> out;
    for (std::int64_t vxr = BE(b, vdr + 28, 8); vxr != 0; vxr = BE(b, vxr + 12, 8)) {
      const std::int64_t slots = BE(b, vxr + 20, 4), used = BE(b, vxr + 24, 4);
      for (std::int64_t i = 0; i < used; ++i)
        out.push_back({static_cast<std::int32_t>(BE(b, vxr + 28 + 4 * i, 4)),
                       static_cast<std::int32_t>(BE(b, vxr + 28 + 4 * slots + 4 * i, 4)),
                       BE(b, vxr + 28 + 8 * slots + 8 * i, 8)});
    }
    return out;
  }
  // The zVDR offset of zVariable n in a file's bytes.
  static std::int64_t ZVdrIn(const std::vector<unsigned char> &b, long n) {
    std::int64_t at = BE(b, 320 + 20, 8);
    for (long i = 0; i < n; ++i) at = BE(b, at + 12, 8);
    return at;
  }

  // ---- values through CDFlib
  static CDFstatus PutRecord(long var, long record, const void *values) {
    const long nums[1] = {var};
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, record, FN_END));
    return CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 1L, nums, values, FN_END);
  }
  static CDFstatus GetRecord(long var, long record, void *values) {
    const long nums[1] = {var};
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, record, FN_END));
    return CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 1L, nums, values, FN_END);
  }
  // One value at record and index (a variable of one dimension or none).
  static CDFstatus PutValue(long var, long record, long index, const void *value) {
    long indices[1] = {index};
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, var, IT_ZVAR_REC_NUMBER, record, IT_ZVAR_DIM_INDICES, indices,
                                 FN_END));
    return CallCDFlib(FN_PUT, IT_ZVAR_VALUE, value, FN_END);
  }
  static CDFstatus GetValue(long var, long record, long index, void *value) {
    long indices[1] = {index};
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, var, IT_ZVAR_REC_NUMBER, record, IT_ZVAR_DIM_INDICES, indices,
                                 FN_END));
    return CallCDFlib(FN_GET, IT_ZVAR_VALUE, value, FN_END);
  }
  static long ZItem(long var, long item) {
    long out = -99;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, var, FN_GET, item, &out, FN_END));
    return out;
  }
  static Var *ZVarOf(long n) {
    OpenCDF *cdf = Current();
    return cdf->zVarTable != nullptr ? cdf->zVarTable[n] : nullptr;
  }
};

// Little-endian (host) bytes of an int32, as struct.pack('<i', v) gives them.
inline std::vector<unsigned char> LE32(std::int32_t v) {
  std::vector<unsigned char> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

}  // namespace cdf::test
