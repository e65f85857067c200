// Warnings and informational answers are merged, never taken for failures: a negative
// zero met on its way into or out of a VAX layout (NEGATIVE_FP_ZERO), records already
// allocated (SOME_ALREADY_ALLOCATED) and a staged block that did not compress
// (DID_NOT_COMPRESS) leave the CDF answering the next item, and the file validates
// after close and holds what was written. Both generations where the item exists in
// both (the legacy file made in backward-compatibility mode).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/status.h"
#include "tests/engine/ops/generation_files.h"
#include "tests/engine/ops/var_defs_fixture.h"
#include "tests/legacy/legacy_values_fixture.h"

namespace cdf::test {
namespace {

// Layouts, from the format's tables: encoding 6 is IEEE least significant byte first;
// 3 and 14 are VAX F (4 bytes) and VAX D (8 bytes); 15 is VAX F and VAX G. The VAX
// decoding (3) hands values over in VAX F and D, the host decoding in IEEE.
bool VaxFile(long encoding) { return encoding == VAX_ENCODING || encoding == 14 || encoding == 15; }

// A -0.0 written into a VAX layout becomes the VAX reserved operand and is reported.
CDFstatus PutAnswer(long encoding) { return VaxFile(encoding) ? NEGATIVE_FP_ZERO : CDF_OK; }

// A -0.0 read changes into the VAX negative zero, with the warning, when it goes from
// IEEE to VAX (an IEEE file read with the VAX decoding) or between VAX G and VAX D (an
// 8-byte value of an encoding-15 file read with the VAX decoding). VAX to IEEE keeps
// the sign and answers CDF_OK; VAX F to VAX F and D to D are no conversion at all.
CDFstatus ReadAnswer(long encoding, long decoding, int width) {
  if (decoding != VAX_DECODING) return CDF_OK;
  if (!VaxFile(encoding)) return NEGATIVE_FP_ZERO;
  return encoding == 15 && width == 8 ? NEGATIVE_FP_ZERO : CDF_OK;
}

// The bytes of a negative zero as a caller receives it. Host: struct.pack('<d', -0.0)
// and struct.pack('<f', -0.0). VAX: the reserved operand, word 0 = 0x8000 stored least
// significant byte first, every other word 0 (VAX F and VAX D alike).
std::vector<unsigned char> NegativeZero(long decoding, int width) {
  std::vector<unsigned char> b(static_cast<std::size_t>(width), 0);
  if (decoding == VAX_DECODING) b[1] = 0x80;
  else b[static_cast<std::size_t>(width - 1)] = 0x80;
  return b;
}

std::vector<unsigned char> BytesOf(const void *p, int width) {
  const auto *b = static_cast<const unsigned char *>(p);
  return {b, b + width};
}

constexpr long kEncodings[] = {IBMPC_ENCODING, VAX_ENCODING, 14, 15};
constexpr long kDecodings[] = {HOST_DECODING, VAX_DECODING};

// The typed fixture: T is CurrentFiles or LegacyFiles (T::kBackward makes the files a
// create writes legacy ones).
template <class T>
class Warnings : public VarDefsTest {
 protected:
  static constexpr int kLegacy = T::kBackward != 0 ? 1 : 0;
  void TearDown() override {
    CDFsetFileBackward(0);
    unsetenv("CDF_VALIDATE");
    VarDefsTest::TearDown();
  }
  // The CDF still answers: an item after the one under test.
  static void StillAnswers(const std::string &what) {
    long count = -1;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_NUM_ZVARS, &count, FN_END)) << what;
  }
  // Reads the pad of zVariable var under both decodings: a negative zero of width
  // bytes (followed by a positive zero of the same width when two), with the answer
  // the layouts give.
  static void PadReadsBack(long encoding, long var, int width, bool two, const std::string &what) {
    for (long decoding : kDecodings) {
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_DECODING, decoding, FN_END)) << what;
      unsigned char back[16];
      std::memset(back, 0xEE, sizeof back);
      EXPECT_EQ(ReadAnswer(encoding, decoding, width),
                CallCDFlib(FN_SELECT, IT_ZVAR, var, FN_GET, IT_ZVAR_PAD_VALUE, back, FN_END))
          << what << ", decoding " << decoding;
      EXPECT_EQ(NegativeZero(decoding, width), BytesOf(back, width)) << what << ", decoding " << decoding;
      if (two) {
        EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(width), 0), BytesOf(back + width, width))
            << what << ", decoding " << decoding;
      }
      StillAnswers(what + ", after the read");
    }
  }
  // Closes the CDF and opens it again with validation on.
  void CloseAndValidate(const std::string &name, const std::string &what) {
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END)) << what;
    CDFsetValidate(VALIDATE_MODE_ON);
    CDFid id = nullptr;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END)) << what;
    unsetenv("CDF_VALIDATE");
  }
};

// Where a negative zero goes: put with `put`, read back with `get` into a buffer.
struct ZeroCase {
  const char *what;
  int width;     // 8: CDF_REAL8, 4: CDF_REAL4
  bool legacy;   // exists in the legacy generation too
  // Makes the place on the current CDF (created with the encoding).
  std::function<void()> setup;
  std::function<CDFstatus(const void *)> put;
  std::function<CDFstatus(void *)> get;
  // The answer of a read when the read pads a missing record (informational), else 0.
  CDFstatus padAnswer;
  // The put's informational answer when it meets no negative zero: current, legacy.
  CDFstatus putNote[2] = {CDF_OK, CDF_OK};
};

long TypeOf(int width) { return width == 8 ? CDF_REAL8 : CDF_REAL4; }

TYPED_TEST_SUITE(Warnings, FileGenerations);

TYPED_TEST(Warnings, NegativeZeroInEntriesAndPadsOfVaxLayouts) {
  constexpr int legacy = TestFixture::kLegacy;
  auto attr = [](const char *name, long scope) {
    long num = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, name, scope, &num, FN_END));
  };
  auto zvar = [](int width) {
    long num = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, "z", TypeOf(width), 1L, 0L, nullptr, long{VARY}, nullptr, &num,
                                 FN_END));
  };
  auto rvar = [](int width) {
    long num = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "r", TypeOf(width), 1L, long{VARY}, nullptr, &num, FN_END));
  };
  const ZeroCase cases[] = {
      {"gEntry", 8, true, [&] { attr("G", GLOBAL_SCOPE); },
       [](const void *v) {
         return CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, long{CDF_REAL8}, 1L, v,
                           FN_END);
       },
       [](void *v) { return CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_GENTRY, 0L, FN_GET, IT_GENTRY_DATA, v, FN_END); },
       CDF_OK},
      {"rEntry", 4, true, [&] { rvar(4), attr("V", VARIABLE_SCOPE); },
       [](const void *v) {
         return CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_RENTRY, 0L, FN_PUT, IT_RENTRY_DATA, long{CDF_REAL4}, 1L, v,
                           FN_END);
       },
       [](void *v) { return CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_RENTRY, 0L, FN_GET, IT_RENTRY_DATA, v, FN_END); },
       CDF_OK},
      {"zEntry", 8, true, [&] { zvar(8), attr("V", VARIABLE_SCOPE); },
       [](const void *v) {
         return CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, long{CDF_REAL8}, 1L, v,
                           FN_END);
       },
       [](void *v) { return CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_ZENTRY, 0L, FN_GET, IT_ZENTRY_DATA, v, FN_END); },
       CDF_OK},
      // Create writes a pad into every VDR: the new one is written over it.
      {"zVariable pad", 8, true, [&] { zvar(8); },
       [](const void *v) { return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_PAD_VALUE, v, FN_END); },
       [](void *v) { return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_PAD_VALUE, v, FN_END); }, CDF_OK},
      {"rVariable pad", 4, true, [&] { rvar(4); },
       [](const void *v) { return CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_PUT, IT_RVAR_PAD_VALUE, v, FN_END); },
       [](void *v) { return CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_GET, IT_RVAR_PAD_VALUE, v, FN_END); }, CDF_OK},
      // The FILLVAL entry pads records allocated and never written, and a record read
      // past the maximum record.
      {"FILLVAL pad", 8, true,
       [&] {
         zvar(8), attr("FILLVAL", VARIABLE_SCOPE);
       },
       [](const void *v) {
         CDFstatus s = CallCDFlib(FN_SELECT, IT_ATTR, 0L, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, long{CDF_REAL8}, 1L,
                                  v, FN_END);
         const CDFstatus alloc = CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_ALLOC_RECS, 3L, FN_END);
         return alloc == CDF_OK ? s : alloc;
       },
       [](void *v) {
         const long nums[1] = {0};
         CDFstatus s = CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 5L, FN_END);
         if (s != CDF_OK) return s;
         return CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 1L, nums, v, FN_END);
       },
       VIRTUAL_RECORD_DATA},
      // A record of a compressed variable: the legacy generation writes its block back
      // with the value, stored plain (DID_NOT_COMPRESS), which a warning outranks.
      {"compressed record", 8, true,
       [&] {
         zvar(8);
         const long gzip[1] = {6};
         ASSERT_EQ(CDF_OK,
                   CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip, FN_END));
       },
       [](const void *v) {
         const long nums[1] = {0};
         CDFstatus s = CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 0L, FN_END);
         return s != CDF_OK ? s : CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 1L, nums, v, FN_END);
       },
       [](void *v) {
         const long nums[1] = {0};
         CDFstatus s = CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 0L, FN_END);
         return s != CDF_OK ? s : CallCDFlib(FN_GET, IT_ZVARS_RECORD_DATA, 1L, nums, v, FN_END);
       },
       CDF_OK, {CDF_OK, DID_NOT_COMPRESS}},
  };
  const double d = -0.0;
  const float f = -0.0f;
  int n = 0;
  CDFsetFileBackward(TypeParam::kBackward);
  for (const ZeroCase &c : cases) {
    if (legacy && !c.legacy) continue;
    for (long encoding : kEncodings) {
      for (long decoding : kDecodings) {
        const std::string name = "nz" + std::to_string(n++);
        const std::string what = std::string(c.what) + (legacy ? " legacy" : " current") + ", encoding " +
                                 std::to_string(encoding) + ", decoding " + std::to_string(decoding);
        this->CreateWith(name, encoding, {});
        c.setup();
        const void *value = c.width == 8 ? static_cast<const void *>(&d) : &f;
        const CDFstatus putWant = PutAnswer(encoding) != CDF_OK ? PutAnswer(encoding) : c.putNote[legacy];
        EXPECT_EQ(putWant, c.put(value)) << what;
        this->StillAnswers(what + ", after the put");
        ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_DECODING, decoding, FN_END)) << what;
        unsigned char back[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        // A padded read answers VIRTUAL_RECORD_DATA: the fill-value lookup hands its
        // value over without the status of the entry read.
        const CDFstatus want = c.padAnswer != CDF_OK ? c.padAnswer : ReadAnswer(encoding, decoding, c.width);
        EXPECT_EQ(want, c.get(back)) << what;
        EXPECT_EQ(NegativeZero(decoding, c.width), BytesOf(back, c.width)) << what;
        this->StillAnswers(what + ", after the read");
        this->CloseAndValidate(name, what);
        // What was written is there: read with the host decoding.
        std::memset(back, 0xEE, sizeof back);
        EXPECT_EQ(c.padAnswer, c.get(back)) << what << ", reopened";
        EXPECT_EQ(NegativeZero(HOST_DECODING, c.width), BytesOf(back, c.width)) << what << ", reopened";
        ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END)) << what;
      }
    }
  }
}

// A first pad value makes the VDR grow; when it moves, whatever named it names it at its
// new place (the GDR's head for variable 0, the VDR before it for the others) even when
// the write of the pad met a negative zero. The files are laid out from the format's
// tables with VDRs that hold no pad value: by WriteTableFile (current generation), by
// LegacyFile (legacy generation, which has no EPOCH16).
TYPED_TEST(Warnings, FirstPadValueWithANegativeZeroLinksTheMovedVdr) {
  constexpr bool legacy = TestFixture::kLegacy != 0;
  struct Case {
    const char *what;
    std::int32_t dataType;
    int width;  // bytes of the value
  };
  std::vector<Case> cases = {{"REAL8", CDF_REAL8, 8}, {"REAL4", CDF_REAL4, 4}};
  if (!legacy) cases.insert(cases.begin(), Case{"EPOCH16", CDF_EPOCH16, 16});
  const double pair[2] = {-0.0, 0.0};
  const float single = -0.0f;
  int n = 0;
  for (const Case &c : cases) {
    for (long encoding : kEncodings) {
      for (long var : {0L, 1L}) {
        const std::string name = (legacy ? "lmv" : "mv") + std::to_string(n++);
        const std::string what = std::string(legacy ? "legacy " : "") + c.what + ", encoding " +
                                 std::to_string(encoding) + ", variable " + std::to_string(var);
        // Two variables: the pad goes to the first (linked from the GDR) or the second
        // (linked from the first's VDR); the last VDR ends the file, so variable 0's
        // VDR cannot grow in place.
        if constexpr (legacy) {
          LegacyFile file(static_cast<std::int32_t>(encoding));
          file.AddVar({c.dataType});
          file.AddVar({c.dataType});
          {
            FILE *out = std::fopen(this->Path(name + ".cdf").c_str(), "wb");
            ASSERT_NE(out, nullptr);
            std::fwrite(file.bytes().data(), 1, file.bytes().size(), out);
            std::fclose(out);
          }
          CDFsetValidate(VALIDATE_MODE_ON);
          CDFid id = nullptr;
          ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, this->Path(name).c_str(), &id, FN_END)) << what;
          unsetenv("CDF_VALIDATE");
        } else {
          this->OpenTable(name, {{"a", c.dataType}, {"b", c.dataType}}, static_cast<std::int32_t>(encoding));
        }
        const std::int64_t before = legacy ? 0 : this->ZVdr(var);
        const void *value = c.width == 4 ? static_cast<const void *>(&single) : pair;
        const CDFstatus put = this->PutZ(var, IT_ZVAR_PAD_VALUE, value);
        EXPECT_EQ(PutAnswer(encoding), put) << what;
        if (!legacy && var == 0 && !IsError(put)) {
          EXPECT_NE(before, this->ZVdr(0)) << what << ": the VDR moved";
        }
        this->StillAnswers(what);
        long other = -1;
        EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L - var, FN_GET, IT_ZVAR_DATATYPE, &other, FN_END)) << what;
        EXPECT_EQ(c.dataType, other) << what;
        this->CloseAndValidate(name, what);
        this->PadReadsBack(encoding, var, c.width == 4 ? 4 : 8, c.width == 16, what);
        ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END)) << what;
      }
    }
  }
}

// Allocation over records already allocated answers SOME_ALREADY_ALLOCATED; the
// statistics items of a compressed variable write its staged block first, which stored
// plain answers DID_NOT_COMPRESS, and still give their answer. Each step is followed
// by more items on the same CDF.
TYPED_TEST(Warnings, AllocatedAndUncompressedAnswersAreInformational) {
  constexpr int legacy = TestFixture::kLegacy;
  struct Step {
    const char *what;
    std::function<CDFstatus(long *)> item;  // out: the item's answer, when it has one
    CDFstatus want[2];                      // current, legacy
    long answer;                            // -99: none
  };
  const std::int32_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  auto putZ = [](long record, const std::int32_t *v) {
    return CallCDFlib(FN_SELECT, IT_ZVAR, 1L, IT_ZVAR_REC_NUMBER, record, FN_PUT, IT_ZVAR_VALUE, v, FN_END);
  };
  // The zVariable's blocking factor is 4: the ten records written take records 0 to 11
  // (three blocks), so the allocations below meet records already allocated.
  const Step steps[] = {
      {"ten records of the zVariable",
       [&](long *) {
         CDFstatus s = CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_BLOCKING_FACTOR, 4L, FN_END);
         for (long r = 0; s == CDF_OK && r < 10; ++r)
           s = CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, r, FN_PUT, IT_ZVAR_VALUE, &ten[r], FN_END);
         return s;
       },
       {CDF_OK, CDF_OK}, -99},
      {"zVariable: records allocated by the writes",
       [](long *out) { return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_NUM_RECS_ALLOC, out, FN_END); },
       {CDF_OK, CDF_OK}, 12},
      {"zVariable: allocate 1000",
       [](long *) { return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_ALLOC_RECS, 1000L, FN_END); },
       {SOME_ALREADY_ALLOCATED, SOME_ALREADY_ALLOCATED}, -99},
      {"zVariable: records allocated",
       [](long *out) { return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_NUM_RECS_ALLOC, out, FN_END); },
       {CDF_OK, CDF_OK}, 1000},
      {"zVariable: allocate block 5..1199",
       [](long *) { return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_ALLOC_BLOCK, 5L, 1199L, FN_END); },
       {SOME_ALREADY_ALLOCATED, SOME_ALREADY_ALLOCATED}, -99},
      {"zVariable: last of the allocated run",
       [](long *out) { return CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_GET, IT_ZVAR_ALLOC_RUN_LAST, 0L, out, FN_END); },
       {CDF_OK, CDF_OK}, 1199},
      {"rVariable: allocate 4",
       [](long *) { return CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_PUT, IT_RVAR_ALLOC_RECS, 4L, FN_END); },
       {CDF_OK, CDF_OK}, -99},
      {"rVariable: allocate 8",
       [](long *) { return CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_PUT, IT_RVAR_ALLOC_RECS, 8L, FN_END); },
       {SOME_ALREADY_ALLOCATED, SOME_ALREADY_ALLOCATED}, -99},
      {"rVariable: allocate block 2..9",
       [](long *) { return CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_PUT, IT_RVAR_ALLOC_BLOCK, 2L, 9L, FN_END); },
       {SOME_ALREADY_ALLOCATED, SOME_ALREADY_ALLOCATED}, -99},
      {"rVariable: records allocated",
       [](long *out) { return CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_GET, IT_RVAR_NUM_RECS_ALLOC, out, FN_END); },
       {CDF_OK, CDF_OK}, 10},
      // One 4-byte record of the compressed variable: gzip makes it longer, so its
      // block is stored plain. The current generation stages it and writes the block
      // when asked about the allocation; the legacy one writes it with the value.
      {"compressed: record 0", [&](long *) { return putZ(0, &ten[6]); }, {CDF_OK, DID_NOT_COMPRESS}, -99},
      {"compressed: next allocated record",
       [](long *out) { return CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_GET, IT_ZVAR_NEXT_ALLOC_REC, 0L, out, FN_END); },
       {DID_NOT_COMPRESS, CDF_OK}, 0},
      {"compressed: next allocated record again, nothing staged",
       [](long *out) { return CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_GET, IT_ZVAR_NEXT_ALLOC_REC, 0L, out, FN_END); },
       {CDF_OK, CDF_OK}, 0},
      {"compressed: record 1", [&](long *) { return putZ(1, &ten[7]); }, {CDF_OK, DID_NOT_COMPRESS}, -99},
      {"compressed: last of the allocated run",
       [](long *out) { return CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_GET, IT_ZVAR_ALLOC_RUN_LAST, 0L, out, FN_END); },
       {DID_NOT_COMPRESS, CDF_OK}, 1},
      // Record 5 starts a new staged block; record 0 then brings its block in from the
      // file, which writes the staged block of record 5 back first, stored plain.
      {"compressed: record 5", [&](long *) { return putZ(5, &ten[9]); }, {CDF_OK, DID_NOT_COMPRESS}, -99},
      {"compressed: record 0 again", [&](long *) { return putZ(0, &ten[6]); }, {DID_NOT_COMPRESS, DID_NOT_COMPRESS},
       -99},
  };
  const long gzip[1] = {6};
  CDFsetFileBackward(TypeParam::kBackward);
  const std::string name = legacy ? "alloc_legacy" : "alloc_current";
  const std::string gen = legacy ? " (legacy)" : " (current)";
  this->CreateWith(name, HOST_ENCODING, {{"z", CDF_INT4}, {"c", CDF_INT4}});
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "r", long{CDF_INT4}, 1L, long{VARY}, nullptr, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip, FN_END));
  for (const Step &s : steps) {
    long out = -99;
    EXPECT_EQ(s.want[legacy], s.item(&out)) << s.what << gen;
    if (s.answer != -99) {
      EXPECT_EQ(s.answer, out) << s.what << gen;
    }
    this->StillAnswers(s.what + gen);
  }
  this->CloseAndValidate(name, name);
  // What was written is there.
  for (long r = 0; r < 10; ++r) {
    std::int32_t v = 0;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, r, FN_GET, IT_ZVAR_VALUE, &v, FN_END));
    EXPECT_EQ(ten[r], v) << r << gen;
  }
  EXPECT_EQ(1200, this->ZItem(0, IT_ZVAR_NUM_RECS_ALLOC)) << gen;
  long allocR = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_GET, IT_RVAR_NUM_RECS_ALLOC, &allocR, FN_END)) << gen;
  EXPECT_EQ(10, allocR) << gen;
  for (long r = 0; r < 2; ++r) {
    std::int32_t v = 0;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, IT_ZVAR_REC_NUMBER, r, FN_GET, IT_ZVAR_VALUE, &v, FN_END));
    EXPECT_EQ(ten[6 + r], v) << r << gen;
  }
  std::int32_t five = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, IT_ZVAR_REC_NUMBER, 5L, FN_GET, IT_ZVAR_VALUE, &five, FN_END));
  EXPECT_EQ(ten[9], five) << gen;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

}  // namespace
}  // namespace cdf::test
