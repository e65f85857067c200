// A small current-generation CDF for the get and put tests: the record layer's byte
// table file (one rVariable "rVar" of CDF_DOUBLE with records 0 to 4, one zVariable
// "zVar" of 4 CDF_CHAR elements, one global attribute "attr" with gEntry 0 and
// zEntry 3), opened read-write and made current (the record is made here, as open makes it), with its OpenCDF fields set as open
// sets them. Selections are made through the fields the select handler sets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/records/record_fixture.h"
#include "cdf.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/ops/close/abort_access.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/free_space.h"
#include "engine/vars/dim_parms.h"
#include "engine/vars/lookups.h"
#include "engine/vars/record_search.h"
#include "engine/vars/values.h"
#include "engine/vars/var_setup.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "tests/support/cdflib_call.h"

namespace cdf::test {

// Offsets of the records of kCurrentRecords.
constexpr std::int64_t kGdrAt = 320;
constexpr std::int64_t kRVdrAt = 412;
constexpr std::int64_t kZVdrAt = 768;
constexpr std::int64_t kAdrAt = 1140;
constexpr std::int64_t kGrEntryAt = 1464;
constexpr std::int64_t kZEntryAt = 1528;
constexpr std::int64_t kFixtureEof = 1925;
// GDR field offsets within the record (current generation).
constexpr std::int64_t kGdrRVdrHead = 12, kGdrZVdrHead = 20, kGdrAdrHead = 28, kGdrNumRvars = 44,
                       kGdrNumAttrs = 48, kGdrNumZvars = 60;

class InquiryFile {
 public:
  // empty: no variables and no attributes (the GDR's heads and counts cleared).
  explicit InquiryFile(bool empty = false) : file_(Image(empty)) {
    OpenCDF *c = cdf_ = NewOpenCDF();
    c->workFile = c->cdfFile = V_open64(file_.path(), "r+");
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(c), FN_END);
    c->gdrOffset64 = kGdrAt;
    c->encoding = IBMPC_ENCODING;  // as the fixture's CDR holds
    c->decoding = HOST_DECODING;
    c->accessMode = ACCESS_READ_WRITE;
    c->rVarCount = empty ? 0 : 1;
    c->zVarCount = empty ? 0 : 1;
    c->rVarsNumDims = 2;
    c->rVarsDimSizes[0] = 3;
    c->rVarsDimSizes[1] = 4;
    c->rVarsMaxRec = empty ? -1 : 4;
  }
  // An abort closes the file itself; whatever is still open is closed here.
  ~InquiryFile() {
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END);
    if (cdf_->cdfFile != nullptr) V_close64(cdf_->cdfFile, nullptr, nullptr);
    DeleteOpenCDF(cdf_);
  }
  InquiryFile(const InquiryFile &) = delete;
  InquiryFile &operator=(const InquiryFile &) = delete;
  OpenCDF *cdf() const { return cdf_; }
  const char *path() const { return file_.path(); }
  // The file's bytes as they are on disk once the paged file is flushed.
  std::vector<unsigned char> Bytes() {
    V_flush64(cdf_->workFile);
    return file_.Bytes();
  }
  // Makes the attribute at adr current and looks the current entries up again in it.
  void SelectAttr(std::int64_t adr) {
    cdf()->curAttrAdr64 = adr;
    ASSERT_EQ(SetCURgrEntry64(cdf(), 0, cdf()->curGrEntryNum), CDF_OK);
    ASSERT_EQ(SetCURzEntry64(cdf(), 0, cdf()->curZEntryNum), CDF_OK);
  }
  void SelectGrEntry(std::int32_t n) { ASSERT_EQ(SetCURgrEntry64(cdf(), 0, n), CDF_OK); }
  void SelectZEntry(std::int32_t n) { ASSERT_EQ(SetCURzEntry64(cdf(), 0, n), CDF_OK); }
  void SelectZVar(std::int32_t n, std::int64_t vdr) { cdf()->curZvarNum = n, cdf()->curZvarVdr64 = vdr; }
  void SelectRVar(std::int32_t n, std::int64_t vdr) { cdf()->curRvarNum = n, cdf()->curRvarVdr64 = vdr; }
  // Appends a new attribute (no entries) at the end of the file and of the ADR chain.
  std::int64_t AddAttr(const char *name, std::int32_t scope) {
    std::int64_t at = 0;
    EXPECT_EQ(AllocateIR64(cdf(), kAdrBytes, &at), CDF_OK);
    std::int32_t numAttrs = 0;
    std::int64_t head = 0;
    EXPECT_EQ(ReadGDR64(cdf()->workFile, kGdrAt, SEL_GDR_NUM_ATTRS, &numAttrs, SEL_GDR_ADR_HEAD, &head, SEL_END),
              CDF_OK);
    ADRRecord64 adr{};
    adr.recordSize = kAdrBytes;
    adr.recordType = RECORD_TYPE_ADR;
    adr.scope = scope;
    adr.num = numAttrs;
    adr.maxGrEntry = -1;
    adr.maxZEntry = -1;
    adr.reserved2 = -1;
    std::snprintf(adr.name, sizeof adr.name, "%s", name);
    EXPECT_EQ(WriteADR64(cdf()->workFile, at, SEL_WHOLE_RECORD, &adr, SEL_END), CDF_OK);
    if (head == 0) {
      EXPECT_EQ(WriteGDR64(cdf()->workFile, kGdrAt, SEL_GDR_ADR_HEAD, &at, SEL_END), CDF_OK);
    } else {
      std::int64_t last = head, next = 0;
      for (int i = 0; i < numAttrs; ++i) {
        EXPECT_EQ(ReadADR64(cdf()->workFile, last, SEL_ADR_NEXT_ADR, &next, SEL_END), CDF_OK);
        if (next == 0) break;
        last = next;
      }
      EXPECT_EQ(WriteADR64(cdf()->workFile, last, SEL_ADR_NEXT_ADR, &at, SEL_END), CDF_OK);
    }
    ++numAttrs;
    EXPECT_EQ(WriteGDR64(cdf()->workFile, kGdrAt, SEL_GDR_NUM_ATTRS, &numAttrs, SEL_END), CDF_OK);
    return at;
  }

  static constexpr std::int64_t kAdrBytes = 324;

 private:
  static std::vector<unsigned char> Image(bool empty) {
    std::vector<unsigned char> bytes = FileImage(kCurrentRecords, 0xCDF30001u);
    if (empty) {
      for (std::int64_t field : {kGdrRVdrHead, kGdrZVdrHead, kGdrAdrHead}) PutBigEndian(bytes, kGdrAt + field, 8, 0);
      for (std::int64_t field : {kGdrNumRvars, kGdrNumAttrs, kGdrNumZvars}) PutBigEndian(bytes, kGdrAt + field, 4, 0);
    }
    return bytes;
  }
  TempFile file_;
  OpenCDF *cdf_ = nullptr;
};

// The bytes of a record in hex, as on disk.
inline std::string RecordHex(InquiryFile &f, std::int64_t at, std::size_t size) { return Hex(f.Bytes(), at, size); }

}  // namespace cdf::test
