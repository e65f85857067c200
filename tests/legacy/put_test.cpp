// The legacy put handler on files created in backward-compatibility mode and on
// byte-table files: the edge cases of the variable, file, attribute and entry items,
// with the records parsed from the file after the puts (legacy layouts: AEDR words
// size, type, next, attribute number, data type, number, NumElems, NumStrings, four
// reserved words 0, 0, -1, -1, then the value; ADR words size, type, next ADR, g/rEntry
// head, scope, number, g/rEntry count, highest g/rEntry, 0, zEntry head, zEntry count,
// highest zEntry, -1; CPR words size 20 + 4p, type 11, compression, 0, p, parameters).
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"
#include "tests/legacy/backward_file_fixture.h"
#include "tests/legacy/legacy_values_fixture.h"

namespace cdf::test {
namespace {

using LegacyPut = BackwardFile;

long Get(long item, CDFstatus expect = CDF_OK) {
  long out = -777;
  EXPECT_EQ(expect, CallCDFlib(FN_GET, item, &out, FN_END)) << item;
  return out;
}

CDFstatus CreateZ(const char *name, long type, long elems, std::vector<long> sizes, long recVary, long *num) {
  const std::vector<long> varys(sizes.size(), -1);
  return CallCDFlib(FN_CREATE, IT_ZVAR, name, type, elems, static_cast<long>(sizes.size()), sizes.data(), recVary,
                    varys.data(), num, FN_END);
}

// The legacy generation keeps no leap-second date: the item is handed back unread and
// the dispatcher ends the call; the file is unchanged.
TEST_F(LegacyPut, LeapSecondDateIsNoItem) {
  ASSERT_EQ(CDF_OK, Create("leap", {}));
  ASSERT_EQ(CDF_OK, Close());
  const std::vector<unsigned char> before = Bytes("leap");
  ASSERT_EQ(CDF_OK, Open("leap"));
  EXPECT_EQ(BAD_FNC_OR_ITEM, CallCDFlib(FN_PUT, IT_CDF_LEAPSEC_DATE, 20170101L, FN_END));
  ASSERT_EQ(CDF_OK, Close());
  EXPECT_EQ(before, Bytes("leap"));
}

TEST_F(LegacyPut, VariableDefinitions) {
  ASSERT_EQ(CDF_OK, Create("defs", {}));
  long num = -1;
  ASSERT_EQ(CDF_OK, CreateZ("a", CDF_INT4, 1, {}, -1, &num));
  ASSERT_EQ(CDF_OK, CreateZ("b", CDF_INT4, 1, {}, -1, &num));
  // Renaming: to its own name, to another's, and a 70-character name cut to 64.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_NAME, "a", FN_END));
  EXPECT_EQ(VAR_EXISTS, CallCDFlib(FN_PUT, IT_ZVAR_NAME, "b", FN_END));
  const std::string seventy(70, 'q');
  EXPECT_EQ(VAR_NAME_TRUNC, CallCDFlib(FN_PUT, IT_ZVAR_NAME, seventy.c_str(), FN_END));
  char name[CDF_VAR_NAME_LEN256 + 1] = {0};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_NAME, name, FN_END));
  EXPECT_EQ(seventy.substr(0, 64), name);
  // Data specifications: on a variable with a record, -99 with an equivalent type is
  // accepted; a created VDR has a pad, so a new count is refused even without records.
  const int value = 7;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_PUT, IT_ZVAR_VALUE, &value, FN_END));
  struct Case {
    long type, elems;
    CDFstatus expected;
  };
  const Case cases[] = {{CDF_UINT4, -99, CDF_OK},         {CDF_REAL4, -99, CANNOT_CHANGE},
                        {CDF_TIME_TT2000, 1, BAD_DATA_TYPE}, {CDF_INT4, 3, BAD_NUM_ELEMS},
                        {CDF_INT8, 1, BAD_DATA_TYPE}};
  for (const Case &c : cases)
    EXPECT_EQ(c.expected, CallCDFlib(FN_PUT, IT_ZVAR_DATA_SPEC, c.type, c.elems, FN_END)) << c.type;
  EXPECT_EQ(CDF_UINT4, Get(IT_ZVAR_DATATYPE));
  EXPECT_EQ(CANNOT_CHANGE,
            CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_PUT, IT_ZVAR_DATA_SPEC, long{CDF_CHAR}, 3L, FN_END));
  // The built Var takes the new type too.
  auto *cdf = static_cast<OpenCDF *>(Cur.cdf);
  ASSERT_NE(nullptr, cdf->zVarTable[0]);
  EXPECT_EQ(CDF_UINT4, cdf->zVarTable[0]->dataType);
  // Variances and initial records once a record exists.
  EXPECT_EQ(CANNOT_CHANGE, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_REC_VARY, 0L, FN_END));
  EXPECT_EQ(CANNOT_CHANGE, CallCDFlib(FN_PUT, IT_ZVAR_INITIAL_RECS, 4L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_PUT, IT_ZVAR_REC_VARY, 0L, FN_END));
  EXPECT_EQ(NOVARY, Get(IT_ZVAR_REC_VARY));
  // Without record variance a blocking factor of 2 or more is stored as 1.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_BLOCKING_FACTOR, 9L, FN_END));
  EXPECT_EQ(1, Get(IT_ZVAR_BLOCKING_FACTOR));
  EXPECT_EQ(BAD_BLOCKING_FACTOR, CallCDFlib(FN_PUT, IT_ZVAR_BLOCKING_FACTOR, -1L, FN_END));
  // The sequential value of a variable without record variance: record 0, then the end.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, 0L, 0L, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &value, FN_END));
  EXPECT_EQ(END_OF_VAR, CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &value, FN_END));
  // Sparse arrays are never written.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_SPARSE_ARRAYS, 0L, nullptr, FN_END));
  const long parms[1] = {0};
  EXPECT_EQ(UNKNOWN_SPARSENESS, CallCDFlib(FN_PUT, IT_ZVAR_SPARSE_ARRAYS, 1L, parms, FN_END));
  ASSERT_EQ(CDF_OK, Close());
  CDFsetValidate(1);
  ASSERT_EQ(CDF_OK, Open("defs"));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_NAME, seventy.substr(0, 64).c_str(), FN_END));
}

// A negative record reaching a value write is refused before the file is touched.
TEST_F(LegacyPut, NegativeRecordWritesNothing) {
  ASSERT_EQ(CDF_OK, Create("negative", {}));
  long num = -1;
  ASSERT_EQ(CDF_OK, CreateZ("v", CDF_INT4, 1, {}, -1, &num));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, 0L, FN_END));  // the first write access made
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_CACHE_SIZE, 300L, FN_END));
  const int value = 3;
  // The all-variables record selection takes any number.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, -5L, FN_END));
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_PUT, IT_ZVAR_VALUE, &value, FN_END));
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_PUT, IT_ZVAR_HYPERDATA, &value, FN_END));
  const long numbers[1] = {0};
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 1L, numbers, &value, FN_END));
  EXPECT_EQ(-1, Get(IT_ZVAR_MAX_REC));
  EXPECT_EQ(0, Get(IT_ZVAR_NUM_RECS_ALLOC));
  EXPECT_EQ(BAD_NUM_VARS, CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 0L, numbers, &value, FN_END));
  const long missing[2] = {0, 5};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_END));
  EXPECT_EQ(NO_SUCH_VAR, CallCDFlib(FN_PUT, IT_ZVARS_RECORD_DATA, 2L, missing, &value, FN_END));
  EXPECT_EQ(-1, Get(IT_ZVAR_MAX_REC));
}

// Allocation by kind: a standard variable allocates without gaps, a sparse-records one
// only what is asked, a compressed one refuses.
TEST_F(LegacyPut, AllocationByKind) {
  ASSERT_EQ(CDF_OK, Create("alloc", {}));
  long num = -1;
  for (const char *name : {"standard", "sparse", "compressed"})
    ASSERT_EQ(CDF_OK, CreateZ(name, CDF_INT4, 1, {}, -1, &num));
  EXPECT_EQ(CDF_OK,
            CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_PUT, IT_ZVAR_SPARSE_RECORDS, long{PAD_SPARSERECORDS}, FN_END));
  const long gzip[1] = {6};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 2L, FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip,
                               FN_END));
  for (long v = 0; v < 2; ++v) {
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, v, FN_PUT, IT_ZVAR_ALLOC_BLOCK, 0L, 4L, FN_END));
    EXPECT_EQ(v == 0 ? PRECEEDING_RECORDS_ALLOCATED : CDF_OK,
              CallCDFlib(FN_PUT, IT_ZVAR_ALLOC_BLOCK, 10L, 20L, FN_END));
    EXPECT_EQ(v == 0 ? 21 : 16, Get(IT_ZVAR_NUM_RECS_ALLOC)) << v;
  }
  EXPECT_EQ(CANNOT_ALLOCATE_RECORDS, CallCDFlib(FN_SELECT, IT_ZVAR, 2L, FN_PUT, IT_ZVAR_ALLOC_BLOCK, 10L, 20L, FN_END));
  EXPECT_EQ(BAD_ALLOCATE_RECS, CallCDFlib(FN_PUT, IT_ZVAR_ALLOC_RECS, 0L, FN_END));
  // A blocking factor of 1,000,000 on a compressed variable whose record is 2,000 bytes
  // is halved to 500,000 (10^9 bytes, within 18000 x 65536).
  ASSERT_EQ(CDF_OK, CreateZ("big", CDF_CHAR, 2000, {}, -1, &num));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip, FN_END));
  EXPECT_EQ(BLOCKINGFACTOR_TOO_LARGE, CallCDFlib(FN_PUT, IT_ZVAR_BLOCKING_FACTOR, 1000000L, FN_END));
  EXPECT_EQ(500000, Get(IT_ZVAR_BLOCKING_FACTOR));
  ASSERT_EQ(CDF_OK, Close());
  // The compressed variable's CPR: 20 + 4 bytes, type 11, GZIP, 0, one parameter 6.
  const std::vector<unsigned char> b = Bytes("alloc");
  CDFsetValidate(1);
  ASSERT_EQ(CDF_OK, Open("alloc"));
  auto *cdf = static_cast<OpenCDF *>(Cur.cdf);
  std::int32_t vdr = 0;
  ASSERT_EQ(CDF_OK, FindVarByNumber(cdf, 2, 1, &vdr));
  const std::int64_t cpr = BigEndianAt(b, vdr + 56, 4);
  EXPECT_EQ((std::vector<std::int64_t>{24, 11, COMPRESSION_GZIP, 0, 1, 6}), Words(b, cpr, 6));
  EXPECT_EQ(0x1 | 0x2 | 0x4, BigEndianAt(b, vdr + 28, 4));  // record variance, pad, compressed
}

// Setting a pad on a VDR without one grows it; the VDR moves when the space after it
// is taken and whoever names it (the GDR head, the previous VDR) follows.
TEST_F(LegacyPut, PadValueMovesAndRelinks) {
  LegacyFile f;
  LegacyVar bare;  // INT4, record variance, no pad
  f.AddVar(bare);
  f.AddVar(bare);
  f.AddVvr(std::vector<unsigned char>(8, 0));  // takes the space after the second VDR
  TempFile file(f.bytes());
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, file.path(), &id, FN_END));
  // A byte-table VDR without a pad takes a new data specification.
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_DATA_SPEC, long{CDF_CHAR}, 4L, FN_END));
  const char pad0[4] = {'p', 'a', 'd', '0'};
  const int pad1 = -5;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_PAD_VALUE, pad0, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_PUT, IT_ZVAR_PAD_VALUE, &pad1, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const std::vector<unsigned char> b = file.Bytes();
  const std::int64_t head = BigEndianAt(b, kLegacyGdr + 12, 4);
  EXPECT_NE(f.vdr(0), head);
  EXPECT_EQ((std::vector<std::int64_t>{132 + 4, 8}), Words(b, head, 2));
  const std::int64_t second = BigEndianAt(b, head + 8, 4);
  EXPECT_NE(f.vdr(1), second);
  EXPECT_EQ((std::vector<std::int64_t>{132 + 4, 8, 0}), Words(b, second, 3));
  EXPECT_EQ(1, BigEndianAt(b, second + 52, 4));                   // its number
  EXPECT_EQ(0x3, BigEndianAt(b, second + 28, 4));                 // record variance and pad
  // IBMPC file: the pad -5 stored little-endian (struct.pack('<i', -5) = fb ff ff ff).
  EXPECT_EQ((std::vector<unsigned char>{0xfb, 0xff, 0xff, 0xff}),
            std::vector<unsigned char>(b.begin() + second + 132, b.begin() + second + 136));
  EXPECT_EQ((std::vector<unsigned char>{'p', 'a', 'd', '0'}),
            std::vector<unsigned char>(b.begin() + head + 132, b.begin() + head + 136));
  // Selected by number and name after a reopen, with the pads read back.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, file.path(), &id, FN_END));
  int got = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_GET, IT_ZVAR_PAD_VALUE, &got, FN_END));
  EXPECT_EQ(-5, got);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
}

// File items: encoding, format, checksum rules, whole-file compression refusals.
TEST_F(LegacyPut, FileItems) {
  CDFid id = nullptr;
  ASSERT_EQ(CDF_OK, Create("file", {}, &id));
  auto *cdf = static_cast<OpenCDF *>(id);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_ENCODING, long{HOST_ENCODING}, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, long{MD5_CHECKSUM}, FN_END));
  EXPECT_EQ(CANNOT_CHANGE, CallCDFlib(FN_PUT, IT_CDF_FORMAT, long{MULTI_FILE}, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, 0L, FN_PUT, IT_CDF_FORMAT, long{MULTI_FILE}, FN_END));
  EXPECT_EQ(40, cdf->workFileCache);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_FORMAT, long{SINGLE_FILE}, FN_END));
  const long ten[1] = {10};
  EXPECT_EQ(BAD_COMPRESSION_PARM, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, COMPRESSION_GZIP, ten, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, 0L, ten, FN_END));
  long num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "TITLE", long{GLOBAL_SCOPE}, &num, FN_END));
  const char text[] = "t";
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, long{CDF_CHAR}, 1L, text, FN_END));
  EXPECT_EQ(CANNOT_CHANGE, CallCDFlib(FN_PUT, IT_CDF_ENCODING, long{NETWORK_ENCODING}, FN_END));
  ASSERT_EQ(CDF_OK, Close());
  const std::vector<unsigned char> b = Bytes("file");
  EXPECT_EQ(6, BigEndianAt(b, 8 + 20, 4));  // host encoding stored as 6
  EXPECT_EQ(3, BigEndianAt(b, 8 + 24, 4));  // flags: row major, single file, no checksum
}

// The checksum needs a file of 2.6 or later.
TEST_F(LegacyPut, ChecksumNeedsRelease206) {
  ASSERT_EQ(CDF_OK, Create("sum", {}));
  ASSERT_EQ(CDF_OK, Close());
  for (const std::int64_t release : {5, 6, 7}) {
    std::vector<unsigned char> b = Bytes("sum");
    PutBigEndian(b, 8 + 16, 4, release);
    TempFile file(b);
    CDFid id = nullptr;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, file.path(), &id, FN_END));
    EXPECT_EQ(release < 6 ? CHECKSUM_NOT_ALLOWED : CDF_OK,
              CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, long{MD5_CHECKSUM}, FN_END))
        << release;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    // Flags 3 + checksum (bit 2) + MD5 (bit 3) = 15 when allowed.
    EXPECT_EQ(release < 6 ? 3 : 15, BigEndianAt(file.Bytes(), 8 + 24, 4)) << release;
  }
}

// Entries: string counts, empty texts, in-place and moved rewrites, zMode mapping, and
// the string-list and scope rules.
TEST_F(LegacyPut, Entries) {
  ASSERT_EQ(CDF_OK, Create("entries", {}));
  long num = -1;
  for (const char *name : {"r0", "r1", "r2"})
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, name, long{CDF_INT2}, 1L, -1L, nullptr, &num, FN_END));
  ASSERT_EQ(CDF_OK, CreateZ("z0", CDF_INT2, 1, {}, -1, &num));
  ASSERT_EQ(CDF_OK, CreateZ("z1", CDF_INT2, 1, {}, -1, &num));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "G", long{GLOBAL_SCOPE}, &num, FN_END));
  const std::string ab = std::string("a") + kMultiStringSeparator + "b";
  const auto abLen = static_cast<long>(ab.size());
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, long{CDF_CHAR}, abLen, ab.c_str(),
                               FN_END));
  // A global attribute takes no zEntry string list and cannot hold zEntries.
  const char *list[2] = {"a", "b"};
  EXPECT_EQ(ILLEGAL_FOR_SCOPE,
            CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_STRINGS, 2L, list, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "V", long{VARIABLE_SCOPE}, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RENTRY, 0L, FN_PUT, IT_RENTRY_DATA, long{CDF_CHAR}, abLen, ab.c_str(),
                               FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RENTRY, 1L, FN_PUT, IT_GRENTRY_STRINGS, 2L, list, FN_END));
  const char *empty[1] = {""};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RENTRY, 2L, FN_PUT, IT_GRENTRY_STRINGS, 1L, empty, FN_END));
  EXPECT_EQ(1, Get(IT_RENTRY_NUM_ELEMS));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, long{CDF_CHAR}, 0L, "", FN_END));
  EXPECT_EQ(1, Get(IT_ZENTRY_NUM_ELEMS));
  EXPECT_EQ(BAD_NUM_ELEMS, CallCDFlib(FN_PUT, IT_ZENTRY_DATA, long{CDF_CHAR}, 0L, "x", FN_END));
  EXPECT_EQ(CANNOT_CHANGE, CallCDFlib(FN_PUT, IT_ATTR_SCOPE, long{GLOBAL_SCOPE}, FN_END));
  // zMode 1 over 3 rVariables: zEntry 4 is zEntry 1, zEntry 1 is rEntry 1.
  const short two = 2;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 1L, FN_SELECT, IT_ATTR_NAME, "V", FN_SELECT, IT_ZENTRY, 4L,
                               FN_PUT, IT_ZENTRY_DATA, long{CDF_INT2}, 1L, &two, FN_SELECT, IT_ZENTRY, 1L, FN_PUT,
                               IT_ZENTRY_DATA, long{CDF_INT2}, 1L, &two, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 0L, FN_END));
  // Rewrites: the same size stays in place, a longer value moves and is relinked.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "G", FN_SELECT, IT_GENTRY, 0L, FN_END));
  auto *cdf = static_cast<OpenCDF *>(Cur.cdf);
  const std::int32_t before = cdf->curGrEntryAedr32;
  const std::string other = std::string("c") + kMultiStringSeparator + "d";
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_GENTRY_DATA, long{CDF_CHAR}, abLen, other.c_str(), FN_END));
  EXPECT_EQ(before, cdf->curGrEntryAedr32);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_GENTRY_DATA, long{CDF_CHAR}, 9L, "123456789", FN_END));
  EXPECT_NE(before, cdf->curGrEntryAedr32);
  const std::int64_t moved = cdf->curGrEntryAedr32;
  ASSERT_EQ(CDF_OK, Close());

  const std::vector<unsigned char> b = Bytes("entries");
  const std::int64_t g = BigEndianAt(b, 312 + 16, 4);  // ADR head: attribute G
  EXPECT_EQ((std::vector<std::int64_t>{116, 4}), Words(b, g, 2));
  EXPECT_EQ(moved, BigEndianAt(b, g + 12, 4));  // the gEntry chain head followed the move
  EXPECT_EQ((std::vector<std::int64_t>{48 + 9, 5, 0, 0, CDF_CHAR, 0, 9, 0, 0, 0, -1, -1}), Words(b, moved, 12));
  EXPECT_EQ((std::vector<std::int64_t>{1, 0, 0, 0, 0}), Words(b, g + 24, 5));  // 1 gEntry, highest 0, 0, no zEntries
  const std::int64_t v = BigEndianAt(b, g + 8, 4);
  // Attribute V: rEntries 0, 1, 2 and the rEntry 1 of zMode; zEntries 0 and 1.
  const std::vector<std::int64_t> adr = Words(b, v, 13);
  EXPECT_EQ(2, adr[4]);
  EXPECT_EQ(3, adr[6]);   // g/rEntries
  EXPECT_EQ(2, adr[7]);   // highest
  EXPECT_EQ(2, adr[10]);  // zEntries
  EXPECT_EQ(1, adr[11]);  // highest
  // Walk the rEntry chain: number, element count, string count of each.
  std::vector<std::vector<std::int64_t>> rEntries;
  for (std::int64_t at = adr[3]; at != 0; at = BigEndianAt(b, at + 8, 4)) {
    const std::vector<std::int64_t> w = Words(b, at, 12);
    rEntries.push_back({w[1], w[5], w[6], w[7]});
  }
  // rEntry 0: "a\N b" counted 2 strings; rEntry 1 the joined list, 2 strings, then
  // rewritten through zMode 1 as zEntry 1 (one INT2, no strings) and moved in its
  // chain's place; rEntry 2 one NUL, 1 string.
  EXPECT_EQ((std::vector<std::vector<std::int64_t>>{{5, 0, abLen, 2}, {5, 1, 1, 0}, {5, 2, 1, 1}}), rEntries);
  std::vector<std::vector<std::int64_t>> zEntries;
  for (std::int64_t at = adr[9]; at != 0; at = BigEndianAt(b, at + 8, 4)) {
    const std::vector<std::int64_t> w = Words(b, at, 12);
    zEntries.push_back({w[1], w[5], w[6], w[7]});
  }
  EXPECT_EQ((std::vector<std::vector<std::int64_t>>{{9, 0, 1, 1}, {9, 1, 1, 0}}), zEntries);
  CDFsetValidate(1);
  ASSERT_EQ(CDF_OK, Open("entries"));
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// A multi-file legacy CDF: each variable gets its own file at create, its values go
// there, and allocation is refused with MULTI_FILE_FORMAT.
TEST_F(LegacyPut, MultiFileVariables) {
  ASSERT_EQ(CDF_OK, Create("multi", {}));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_FORMAT, long{MULTI_FILE}, FN_END));
  long num = -1;
  ASSERT_EQ(CDF_OK, CreateZ("v", CDF_INT4, 1, {}, -1, &num));
  EXPECT_EQ(0, access((Path("multi") + ".z0").c_str(), F_OK));
  const int values[3] = {4, 5, 6};
  for (long r = 0; r < 3; ++r)
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, r, FN_PUT, IT_ZVAR_VALUE, &values[r], FN_END));
  EXPECT_EQ(MULTI_FILE_FORMAT, CallCDFlib(FN_PUT, IT_ZVAR_ALLOC_RECS, 10L, FN_END));
  ASSERT_EQ(CDF_OK, Close());
  ASSERT_EQ(CDF_OK, Open("multi"));
  for (long r = 0; r < 3; ++r) {
    int got = 0;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, r, FN_GET, IT_ZVAR_VALUE, &got, FN_END));
    EXPECT_EQ(values[r], got);
  }
}

}  // namespace
}  // namespace cdf::test

namespace cdf::test {
namespace {

// A compressed legacy variable written value by value (each write puts its block back
// at once) and by whole records reads back equal after a reopen; the file validates.
TEST_F(LegacyPut, CompressedVariableWrittenValueByValue) {
  ASSERT_EQ(CDF_OK, Create("gz", {}));
  long num = -1;
  ASSERT_EQ(CDF_OK, CreateZ("v", CDF_INT2, 1, {3}, -1, &num));
  const long level[1] = {9};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, level, FN_END));
  const long first[1] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_SEQ_POSITION, 0L, first, FN_END));
  // A block this small does not shrink: it is stored as it is, with DID_NOT_COMPRESS.
  for (short v = 1; v <= 6; ++v) {
    const CDFstatus s = CallCDFlib(FN_PUT, IT_ZVAR_SEQ_VALUE, &v, FN_END);
    ASSERT_TRUE(s == CDF_OK || s == DID_NOT_COMPRESS) << s;
  }
  const short last[3] = {7, 8, 9};
  const long zero[1] = {0};
  const CDFstatus s =
      CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, 2L, FN_PUT, IT_ZVARS_RECORD_DATA, 1L, zero, last, FN_END);
  ASSERT_TRUE(s == CDF_OK || s == DID_NOT_COMPRESS) << s;
  ASSERT_EQ(CDF_OK, Close());
  CDFsetValidate(1);
  ASSERT_EQ(CDF_OK, Open("gz"));
  short got[9] = {0};
  const long at[1] = {0}, count[1] = {3}, step[1] = {1};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 0L, IT_ZVAR_REC_COUNT, 3L,
                               IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, at, IT_ZVAR_DIM_COUNTS, count,
                               IT_ZVAR_DIM_INTERVALS, step, FN_GET, IT_ZVAR_HYPERDATA, got, FN_END));
  EXPECT_EQ((std::vector<short>{1, 2, 3, 4, 5, 6, 7, 8, 9}), std::vector<short>(got, got + 9));
  long type = -1, parms[5] = {0}, percent = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_COMPRESSION, &type, parms, &percent, FN_END));
  EXPECT_EQ(COMPRESSION_GZIP, type);
  EXPECT_EQ(9, parms[0]);
}

}  // namespace
}  // namespace cdf::test
