// Hostile files met by writes, in both generations, opened with validation off: a
// fill-value entry that cannot be read while allocated records wait for their pads
// (the take-down of the CDF must not start itself again), a variable whose maximum
// record lies below -1, and an entry whose element count claims more bytes than its
// record holds. Each fixture is made by the library and then damaged at field
// positions written out by hand from the format's record layouts (the table below),
// never found through the library. Every case: the expected answer, no crash or hang,
// the CDF dead as the rules say (every later item NO_MORE_ACCESS, close releases the
// record), and what was written before the fault still there after a reopen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/ops/lifecycle_fixture.h"
#include "tests/engine/records/record_fixture.h"
#include "core/status.h"
#include "engine/state/live_records.h"

namespace cdf::test {
namespace {

// Field positions of one generation, from the record layouts (big-endian fields in
// the format's order): current records have 8-byte sizes and offsets, legacy ones
// 4-byte.
struct Layout {
  const char *name;
  bool legacy;
  int width;           // bytes of a record size or an offset
  long corrupted;      // the generation's corrupted status
  std::int64_t cdrGdr;     // file position of the CDR's GDR offset (CDR at 8)
  std::int64_t gdrZvdr;    // GDR: zVDR head
  std::int64_t gdrAdr;     // GDR: ADR head
  std::int64_t vdrNext;    // VDR: next VDR
  std::int64_t vdrMaxRec;  // VDR: maximum record (4 bytes)
  std::int64_t vdrNumElems;  // VDR: number of elements (4 bytes)
  std::int64_t adrNext;    // ADR: next ADR
  std::int64_t adrAzedr;   // ADR: zEntry head
  std::int64_t aedrNext;   // AEDR: next AEDR
  std::int64_t aedrNumElems;  // AEDR: number of elements (4 bytes); the value follows at the fixed size
  std::int64_t aedrFixed;  // AEDR: bytes before the value
};
// Current: CDR size 8 type 4 GDR 8; GDR size 8 type 4 rVDR 8 zVDR 8 ADR 8; VDR size 8
// type 4 next 8 type 4 maxRec 4 VXR head 8 tail 8 flags 4 sRecords 4 rfuB 4 rfuC 4 rfuF 4
// numElems 4; ADR size 8 type 4 next 8 AgrEDR 8 scope 4 num 4 NgrEntries 4 MAXgr 4 rfuA 4
// AzEDR 8; AEDR size 8 type 4 next 8 attrNum 4 type 4 num 4 numElems 4 numStrings 4 and
// four reserved words (56 bytes). Legacy: the same with 4-byte sizes and offsets (AEDR
// 48 bytes).
constexpr Layout kCurrent{"current", false, 8, CORRUPTED_V3_CDF, 20, 20, 28, 12, 24, 64, 12, 48, 12, 32, 56};
constexpr Layout kLegacy{"legacy", true, 4, CORRUPTED_V2_CDF, 16, 12, 16, 8, 16, 48, 8, 36, 8, 24, 48};

class HostileWrites : public LifecycleTest {
 protected:
  void TearDown() override {
    CDFsetValidate(0);
    CDFsetFileBackwardFlag(backward_);
    LifecycleTest::TearDown();
  }

  // Creates `name` in the layout's generation, runs fill on it and closes it.
  template <class F>
  void Make(const Layout &g, const std::string &name, F fill) {
    CDFsetFileBackward(g.legacy ? 1 : 0);
    Create(name);
    fill();
    ASSERT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    CDFsetFileBackwardFlag(backward_);
    bytes_ = Bytes(Path(name + ".cdf"));
    ASSERT_GT(bytes_.size(), 8u);
    ASSERT_EQ(bytes_[1], g.legacy ? 0xF2 : 0xF3);
  }
  void Save(const std::string &name) {
    std::ofstream out(Path(name + ".cdf"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  }
  std::int64_t Field(std::int64_t at, int width) const { return BigEndianAt(bytes_, at, width); }
  // The nth zVDR (0 first) and the first ADR.
  std::int64_t ZVdr(const Layout &g, int n) const {
    std::int64_t at = Field(Field(g.cdrGdr, g.width) + g.gdrZvdr, g.width);
    for (int i = 0; i < n; ++i) at = Field(at + g.vdrNext, g.width);
    return at;
  }
  std::int64_t Adr(const Layout &g, int n) const {
    std::int64_t at = Field(Field(g.cdrGdr, g.width) + g.gdrAdr, g.width);
    for (int i = 0; i < n; ++i) at = Field(at + g.adrNext, g.width);
    return at;
  }
  // The first zEntry AEDR of the nth attribute.
  std::int64_t FirstZEntry(const Layout &g, int attr) const { return Field(Adr(g, attr) + g.adrAzedr, g.width); }

  // Opens name with validation off, leaving it current.
  CDFid Open(const std::string &name) {
    CDFsetValidate(0);
    CDFid id = nullptr;
    EXPECT_EQ(CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END), CDF_OK);
    return id;
  }
  // With validation on, the damaged file is refused with the generation's status.
  void ExpectRefusedWhenValidated(const Layout &g, const std::string &name) {
    CDFsetValidate(VALIDATE_MODE_ON);
    CDFid id = nullptr;
    EXPECT_EQ(CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END), g.corrupted);
    CDFsetValidate(0);
    CallCDFlib(FN_SELECT, IT_CDF, nullptr, FN_END);
  }
  // The CDF is dead: later items answer NO_MORE_ACCESS, close releases the record and
  // leaves no CDF current.
  void ExpectCleanlyDead(CDFid id) {
    long count = -1;
    EXPECT_EQ(CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END), NO_MORE_ACCESS);
    EXPECT_EQ(CallCDFlib(FN_GET, IT_CDF_NUM_ZVARS, &count, FN_END), NO_MORE_ACCESS);
    EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    ExpectReleased(id);
  }
  void ExpectReleased(CDFid id) {
    EXPECT_FALSE(IsLiveRecord(id));
    CDFid current = reinterpret_cast<CDFid>(1);
    CallCDFlib(FN_CONFIRM, IT_CDF, &current, FN_END);
    EXPECT_EQ(current, nullptr);
  }
  // The INT4 value of record `record` of zVariable n, through a fresh open.
  CDFstatus ValueAfterReopen(const std::string &name, long n, long record, std::int32_t *value) {
    const CDFid id = Open(name);
    if (id == nullptr) return CDF_INTERNAL_ERROR;
    const CDFstatus s =
        CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_SELECT, IT_ZVAR_REC_NUMBER, record, FN_GET, IT_ZVAR_VALUE, value, FN_END);
    CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
    return s;
  }

  int backward_ = CDFgetFileBackwardFlag();
  std::vector<unsigned char> bytes_;
};

void NewZVar(const char *name, long type, std::vector<long> dims) {
  long num = -1;
  std::vector<long> varys(dims.size(), VARY);
  ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, name, type, 1L, static_cast<long>(dims.size()),
                       dims.empty() ? nullptr : dims.data(), VARY, varys.empty() ? nullptr : varys.data(), &num,
                       FN_END),
            CDF_OK);
}

// A FILLVAL attribute whose zEntry 0 (INT4 77) cannot be read, two INT4 zVariables "a"
// (VDR pad 9) and "b" (whose VDR claims 0 elements, so it cannot be set up), and "a"
// given record 0 (5) by the case before its trigger: the blocking factor allocates
// more records than that, which wait for their pads until the CDF is brought up to
// date. Each trigger fails with the corrupted status; the take-down that follows pads
// those records while the fill-value entry still cannot be read, and must finish
// (without the guard of BeginAbort it started itself again until the stack ran out).
TEST_F(HostileWrites, AnAbortNeverStartsAnother) {
  struct Case {
    const char *what;
    long (*trigger)();  // the item list that meets the fault; its status
  };
  const Case cases[] = {
      {"close", [] { return static_cast<long>(CallCDFlib(FN_CLOSE, IT_CDF, FN_END)); }},
      {"IT_ZVARS_REC_NUMBER", [] { return static_cast<long>(CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 0L, FN_END)); }},
      {"value put on the variable that cannot be set up",
       [] {
         const std::int32_t v = 1;
         return static_cast<long>(CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_PUT,
                                             IT_ZVAR_VALUE, &v, FN_END));
       }},
      {"value put past the allocated records (its gap needs pads)",
       [] {
         const std::int32_t v = 1;
         return static_cast<long>(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_SELECT, IT_ZVAR_REC_NUMBER, 5000L, FN_PUT,
                                             IT_ZVAR_VALUE, &v, FN_END));
       }},
      {"record-range delete",
       [] {
         return static_cast<long>(
             CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_DELETE, IT_ZVAR_REC_RANGE, 0L, 0L, FN_END));
       }},
  };
  for (const Layout *g : {&kCurrent, &kLegacy}) {
    const std::string name = std::string("abort_") + g->name;
    Make(*g, name, [] {
      NewZVar("a", CDF_INT4, {});
      NewZVar("b", CDF_INT4, {});
      const std::int32_t nine = 9, fill = 77;
      ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_PAD_VALUE, &nine, FN_END), CDF_OK);
      long num = -1;
      ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "FILLVAL", VARIABLE_SCOPE, &num, FN_SELECT, IT_ZENTRY, 0L, FN_PUT,
                           IT_ZENTRY_DATA, CDF_INT4, 1L, &fill, FN_END),
                CDF_OK);
    });
    // The entry's record loses the last byte of its value; "b" claims no elements.
    const std::int64_t aedr = FirstZEntry(*g, 0);
    ASSERT_EQ(Field(aedr, g->width), g->aedrFixed + 4) << g->name;
    PutBigEndian(bytes_, aedr, g->width, g->aedrFixed + 3);
    PutBigEndian(bytes_, ZVdr(*g, 1) + g->vdrNumElems, 4, 0);
    const std::vector<unsigned char> damaged = bytes_;
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(g->name) + ": " + c.what);
      bytes_ = damaged;
      Save(name);
      const CDFid id = Open(name);
      ASSERT_NE(id, nullptr);
      const std::int32_t five = 5;
      ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_PUT, IT_ZVAR_VALUE, &five,
                           FN_END),
                CDF_OK);
      EXPECT_EQ(c.trigger(), g->corrupted);
      if (std::string(c.what) == "close") ExpectReleased(id);
      else ExpectCleanlyDead(id);
      // Record 0 was written before the fault and stays.
      std::int32_t value = 0;
      EXPECT_EQ(ValueAfterReopen(name, 0, 0, &value), CDF_OK);
      EXPECT_EQ(value, 5);
      ExpectRefusedWhenValidated(*g, name);
    }
  }
}

// A compressed variable (GZIP 6, INT4 {2}, records 0 and 1) whose VDR holds a maximum record
// below -1. Setting it up is refused with the corrupted status, whatever the item, and
// the CDF is taken down (unchecked, the items answered as for a good variable, and a
// write of record 0 could pad from the maximum + 1 on: about 2^31 records for
// -2147483643, which is 0x80000005 as a 32-bit field).
TEST_F(HostileWrites, AMaximumRecordBelowMinusOneIsCorrupted) {
  struct Case {
    const char *what;
    long (*item)();
  };
  const Case cases[] = {
      {"whole-record put of record 0",
       [] {
         const std::int32_t record[2] = {1, 2};
         const long zero[1] = {0}, two[1] = {2}, one[1] = {1};
         return static_cast<long>(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_SELECT,
                                             IT_ZVAR_REC_COUNT, 1L, FN_SELECT, IT_ZVAR_REC_INTERVAL, 1L, FN_SELECT,
                                             IT_ZVAR_DIM_INDICES, zero, FN_SELECT, IT_ZVAR_DIM_COUNTS, two, FN_SELECT,
                                             IT_ZVAR_DIM_INTERVALS, one, FN_PUT, IT_ZVAR_HYPERDATA, record, FN_END));
       }},
      {"value put at record 0",
       [] {
         const std::int32_t v = 3;
         const long zero[1] = {0};
         return static_cast<long>(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_SELECT,
                                             IT_ZVAR_DIM_INDICES, zero, FN_PUT, IT_ZVAR_VALUE, &v, FN_END));
       }},
      {"value get at record 0",
       [] {
         std::int32_t v = 0;
         const long zero[1] = {0};
         return static_cast<long>(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_SELECT,
                                             IT_ZVAR_DIM_INDICES, zero, FN_GET, IT_ZVAR_VALUE, &v, FN_END));
       }},
      {"IT_ZVARS_REC_NUMBER", [] { return static_cast<long>(CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 0L, FN_END)); }},
  };
  for (const Layout *g : {&kCurrent, &kLegacy}) {
    const std::string name = std::string("maxrec_") + g->name;
    Make(*g, name, [] {
      NewZVar("c", CDF_INT4, {2});
      const long parms[1] = {6};
      ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, parms, FN_END),
                CDF_OK);
      const std::int32_t records[4] = {10, 11, 20, 21};
      const long zero[1] = {0}, two[1] = {2}, one[1] = {1};
      // Two records this small do not shrink: the put may answer DID_NOT_COMPRESS.
      ASSERT_FALSE(IsError(CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_SELECT, IT_ZVAR_REC_COUNT, 2L, FN_SELECT,
                                      IT_ZVAR_REC_INTERVAL, 1L, FN_SELECT, IT_ZVAR_DIM_INDICES, zero, FN_SELECT,
                                      IT_ZVAR_DIM_COUNTS, two, FN_SELECT, IT_ZVAR_DIM_INTERVALS, one, FN_PUT,
                                      IT_ZVAR_HYPERDATA, records, FN_END)));
    });
    const std::vector<unsigned char> good = bytes_;
    const std::int64_t maxRec = ZVdr(*g, 0) + g->vdrMaxRec;
    ASSERT_EQ(Field(maxRec, 4), 1) << g->name;
    for (std::int64_t stored : {std::int64_t{-2}, std::int64_t{-2147483643}}) {
      bytes_ = good;
      PutBigEndian(bytes_, maxRec, 4, stored);
      for (const Case &c : cases) {
        SCOPED_TRACE(std::string(g->name) + ", maximum record " + std::to_string(stored) + ": " + c.what);
        Save(name);
        const CDFid id = Open(name);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(c.item(), g->corrupted);
        ExpectCleanlyDead(id);
        ExpectRefusedWhenValidated(*g, name);
      }
    }
  }
}

// An INT4 zVariable "a" (VDR pad 9, no records) whose FILLVAL zEntry claims
// 1,056,964,609 elements (0x3F000001, 4,227,858,436 bytes) in a record that holds one.
// The entry is corrupted when read, through any item; the pad read that looks it up
// fails with that status (the entry item that met it takes the CDF down), and nothing
// is sized from the count (unchecked, the count items answered it and the lookup
// allocated the whole 4 GB value).
TEST_F(HostileWrites, AnEntryCountBeyondItsRecordIsCorrupted) {
  struct Case {
    const char *what;
    long (*item)();
  };
  const Case cases[] = {
      {"IT_ZENTRY_NUM_ELEMS",
       [] {
         long n = 0;
         return static_cast<long>(CallCDFlib(FN_SELECT, IT_ATTR_NAME, "FILLVAL", FN_SELECT, IT_ZENTRY, 0L, FN_GET,
                                             IT_ZENTRY_NUM_ELEMS, &n, FN_END));
       }},
      {"IT_ZENTRY_DATATYPE",
       [] {
         long t = 0;
         return static_cast<long>(CallCDFlib(FN_SELECT, IT_ATTR_NAME, "FILLVAL", FN_SELECT, IT_ZENTRY, 0L, FN_GET,
                                             IT_ZENTRY_DATATYPE, &t, FN_END));
       }},
      {"IT_ZENTRY_DATA",
       [] {
         std::vector<std::int32_t> v(8);
         return static_cast<long>(CallCDFlib(FN_SELECT, IT_ATTR_NAME, "FILLVAL", FN_SELECT, IT_ZENTRY, 0L, FN_GET,
                                             IT_ZENTRY_DATA, v.data(), FN_END));
       }},
      {"pad read of a missing record",
       [] {
         std::int32_t v = 0;
         return static_cast<long>(
             CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_SELECT, IT_ZVAR_REC_NUMBER, 3L, FN_GET, IT_ZVAR_VALUE, &v, FN_END));
       }},
  };
  for (const Layout *g : {&kCurrent, &kLegacy}) {
    const std::string name = std::string("entry_") + g->name;
    Make(*g, name, [] {
      NewZVar("a", CDF_INT4, {});
      const std::int32_t nine = 9, fill = 77;
      ASSERT_EQ(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_PAD_VALUE, &nine, FN_END), CDF_OK);
      long num = -1;
      ASSERT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "FILLVAL", VARIABLE_SCOPE, &num, FN_SELECT, IT_ZENTRY, 0L, FN_PUT,
                           IT_ZENTRY_DATA, CDF_INT4, 1L, &fill, FN_END),
                CDF_OK);
    });
    const std::int64_t count = FirstZEntry(*g, 0) + g->aedrNumElems;
    ASSERT_EQ(Field(count, 4), 1) << g->name;
    PutBigEndian(bytes_, count, 4, 0x3F000001);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(g->name) + ": " + c.what);
      Save(name);
      const CDFid id = Open(name);
      ASSERT_NE(id, nullptr);
      EXPECT_EQ(c.item(), g->corrupted);
      ExpectCleanlyDead(id);
      ExpectRefusedWhenValidated(*g, name);
    }
  }
}

}  // namespace
}  // namespace cdf::test
