// Values of legacy files created in backward-compatibility mode and written through
// CDFlib, each checked by parsing the file: a first write past the start of a block,
// the pads of a compressed variable's gap, a block stored plain and later rewritten in
// place as a CVVR, the reserve of new blocks, reads before the staged records, the
// FILLVAL pads in a network-encoded file, and the round trip of every variable kind.
// Expected bytes come from Python's struct ('>' big-endian, '<' little-endian) and zlib
// (zlib.compressobj(6, zlib.DEFLATED, 31)), or are written out from the codec tables.
// Record layouts: GDR at 312 (zVDR head at +12); zVDR words 16 MaxRec, 20 VXR head;
// VXR words 12 entry slots, 16 used entries, then firsts, lasts, offsets; VVR {size, 7,
// values}; CVVR {size, 13, 0, cSize, stream}.
#include <fstream>
#include <string>
#include <vector>

#include "engine/ops/dispatch/cdflib.h"
#include "engine/state/open_cdf.h"
#include "tests/legacy/backward_file_fixture.h"
#include "tests/legacy/legacy_values_fixture.h"

namespace cdf::test {
namespace {

class BackwardValues : public BackwardFile {
 protected:
  // Creates a zVariable with every dimension varying; it becomes current.
  static CDFstatus NewVar(const char *name, long type, std::vector<long> sizes, long *num) {
    const std::vector<long> varys(sizes.size(), -1);
    return CallCDFlib(FN_CREATE, IT_ZVAR, name, type, 1L, static_cast<long>(sizes.size()), sizes.data(), -1L,
                      varys.data(), num, FN_END);
  }
  // Selects records first.. (count of them) of the current zVariable, whole records.
  static CDFstatus SelectRecords(long first, long count, const std::vector<long> &sizes) {
    const std::vector<long> zeros(sizes.size(), 0), ones(sizes.size(), 1);
    return CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, first, IT_ZVAR_REC_COUNT, count, IT_ZVAR_REC_INTERVAL, 1L,
                      IT_ZVAR_DIM_INDICES, zeros.data(), IT_ZVAR_DIM_COUNTS, sizes.data(), IT_ZVAR_DIM_INTERVALS,
                      ones.data(), FN_END);
  }
  static CDFstatus Put(long first, long count, const std::vector<long> &sizes, const void *values) {
    if (CDFstatus s = SelectRecords(first, count, sizes); s != CDF_OK) return s;
    return CallCDFlib(FN_PUT, IT_ZVAR_HYPERDATA, values, FN_END);
  }
  static CDFstatus Get(long first, long count, const std::vector<long> &sizes, void *values) {
    if (CDFstatus s = SelectRecords(first, count, sizes); s != CDF_OK) return s;
    return CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, values, FN_END);
  }
  // The VDR of zVariable n of the file's bytes.
  static std::int64_t Vdr(const std::vector<unsigned char> &b, int n) {
    std::int64_t at = BigEndianAt(b, 312 + 12, 4);
    for (int i = 0; i < n; ++i) at = BigEndianAt(b, at + 8, 4);
    return at;
  }
  static std::vector<unsigned char> Slice(const std::vector<unsigned char> &b, std::int64_t at, std::int64_t n) {
    return {b.begin() + at, b.begin() + at + n};
  }
};

TEST_F(BackwardValues, WritingRecordFiveFirstPadsTheBlockBeforeIt) {
  // Network encoding, INT4 scalar with pad -5 and blocking factor 100: records 0-99 in
  // one VVR of 8 + 400 bytes, records 0-4 struct.pack('>i', -5) = fffffffb, record 5
  // struct.pack('>i', 55).
  ASSERT_EQ(CDF_OK, Create("five", {}));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_ENCODING, long{NETWORK_ENCODING}, FN_END));
  long num = -1;
  ASSERT_EQ(CDF_OK, NewVar("v", CDF_INT4, {}, &num));
  const std::int32_t pad = -5, value = 55;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_PAD_VALUE, &pad, IT_ZVAR_BLOCKING_FACTOR, 100L, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, 5L, FN_PUT, IT_ZVAR_VALUE, &value, FN_END));
  ASSERT_EQ(CDF_OK, Close());
  const std::vector<unsigned char> b = Bytes("five");
  const std::int64_t vdr = Vdr(b, 0), vvr = FirstBlock(b, vdr);
  EXPECT_EQ(5, BigEndianAt(b, vdr + 16, 4));
  EXPECT_EQ((std::vector<std::int64_t>{8 + 400, 7}), Words(b, vvr, 2));
  EXPECT_EQ(Decode("fffffffbfffffffbfffffffbfffffffbfffffffb00000037"), Slice(b, vvr + 8, 24));
}

TEST_F(BackwardValues, ACompressedVariablePadsOnlyTheGapBeforeANewRecord) {
  // Network encoding, INT4 scalar, pad -5, RLE, blocking factor 20; the put handler
  // writes a compressed variable's block back after every write. Records 0-4 = 0: 20
  // zero bytes, the RLE stream 00 13, a CVVR {18, 13, 0, 2}. Then record 10 = 0: records
  // 5-9 are pads in a new block with it, five fffffffb and four zeros, whose stream
  // (the pads, 00 03: 22 bytes) saves nothing: a VVR {32, 7} and DID_NOT_COMPRESS.
  ASSERT_EQ(CDF_OK, Create("gap", {}));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_ENCODING, long{NETWORK_ENCODING}, FN_END));
  long num = -1;
  ASSERT_EQ(CDF_OK, NewVar("v", CDF_INT4, {}, &num));
  const std::int32_t pad = -5;
  const long rle[1] = {0};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_PAD_VALUE, &pad, IT_ZVAR_COMPRESSION, COMPRESSION_RLE, rle,
                               IT_ZVAR_BLOCKING_FACTOR, 20L, FN_END));
  const std::int32_t zeros[5] = {};
  ASSERT_EQ(CDF_OK, Put(0, 5, {}, zeros));
  EXPECT_EQ(DID_NOT_COMPRESS, Put(10, 1, {}, zeros));
  ASSERT_EQ(CDF_OK, Close());
  const std::vector<unsigned char> b = Bytes("gap");
  const std::int64_t vdr = Vdr(b, 0), vxr = BigEndianAt(b, vdr + 20, 4), slots = BigEndianAt(b, vxr + 12, 4);
  ASSERT_EQ(2, BigEndianAt(b, vxr + 16, 4));
  EXPECT_EQ((std::vector<std::int64_t>{0, 5}), Words(b, vxr + 20, 2));
  EXPECT_EQ((std::vector<std::int64_t>{4, 10}), Words(b, vxr + 20 + 4 * slots, 2));
  const std::int64_t first = BigEndianAt(b, vxr + 20 + 8 * slots, 4), second = BigEndianAt(b, vxr + 24 + 8 * slots, 4);
  EXPECT_EQ((std::vector<std::int64_t>{18, 13, 0, 2}), Words(b, first, 4));
  EXPECT_EQ(Decode("0013"), Slice(b, first + 16, 2));
  std::string plain;
  for (int i = 0; i < 5; ++i) plain += "fffffffb";
  plain += "00000000";
  EXPECT_EQ((std::vector<std::int64_t>{32, 7}), Words(b, second, 2));
  EXPECT_EQ(Decode(plain.c_str()), Slice(b, second + 8, 24));
  ASSERT_EQ(CDF_OK, Open("gap"));
  std::vector<std::int32_t> got(11, 99);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  EXPECT_EQ(CDF_OK, Get(0, 11, {}, got.data()));
  EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0, 0, 0, -5, -5, -5, -5, -5, 0}), got);
}

// gzip of 256 zero bytes (24 bytes).
const char kGzipZeros256[] = "1f8b0800000000000003636018d900005885960d00010000";

TEST_F(BackwardValues, APlainBlockBecomesACvvrInPlaceWhenItCompresses) {
  // UINT1 [64], GZIP 6, blocking factor 4 (U = 256): noise is stored as a VVR of 264 bytes
  // and the write says DID_NOT_COMPRESS; zeros written over it later compress to 24
  // bytes, and the same record becomes a CVVR {264, 13, 0, 24}.
  ASSERT_EQ(CDF_OK, Create("plain", {}));
  long num = -1;
  ASSERT_EQ(CDF_OK, NewVar("v", CDF_UINT1, {64}, &num));
  const long gzip[1] = {6};
  ASSERT_EQ(CDF_OK,
            CallCDFlib(FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip, IT_ZVAR_BLOCKING_FACTOR, 4L, FN_END));
  const std::vector<unsigned char> noise = Noise(), zeros(256, 0);
  EXPECT_EQ(DID_NOT_COMPRESS, Put(0, 4, {64}, noise.data()));
  ASSERT_EQ(CDF_OK, Close());
  const std::vector<unsigned char> plain = Bytes("plain");
  const std::int64_t at = FirstBlock(plain, Vdr(plain, 0));
  EXPECT_EQ((std::vector<std::int64_t>{264, 7}), Words(plain, at, 2));
  EXPECT_EQ(noise, Slice(plain, at + 8, 256));

  ASSERT_EQ(CDF_OK, Open("plain"));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  ASSERT_EQ(CDF_OK, Put(0, 4, {64}, zeros.data()));
  ASSERT_EQ(CDF_OK, Close());
  const std::vector<unsigned char> packed = Bytes("plain");
  EXPECT_EQ(plain.size(), packed.size());
  EXPECT_EQ(at, FirstBlock(packed, Vdr(packed, 0)));
  EXPECT_EQ((std::vector<std::int64_t>{264, 13, 0, 24}), Words(packed, at, 4));
  EXPECT_EQ(Decode(kGzipZeros256), Slice(packed, at + 16, 24));
  ASSERT_EQ(CDF_OK, Open("plain"));
  std::vector<unsigned char> got(256, 0x99);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  EXPECT_EQ(CDF_OK, Get(0, 4, {64}, got.data()));
  EXPECT_EQ(zeros, got);
}

TEST_F(BackwardValues, NewBlocksCarryTheReserveAskedFor) {
  // UINT1 [1000], GZIP 6, blocking factor 1: one record of zeros, U = 1000, Z = 29.
  // 50%: R = 500 - 29, a CVVR of 516 bytes; 150%: R = int(43.5 + 0.5) - 29 = 15, 60 bytes.
  ASSERT_EQ(CDF_OK, Create("reserve", {}));
  const long gzip[1] = {6};
  const long percents[2] = {50, 150};
  for (int i = 0; i < 2; ++i) {
    long num = -1;
    ASSERT_EQ(CDF_OK, NewVar(i == 0 ? "half" : "more", CDF_UINT1, {1000}, &num));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip, IT_ZVAR_BLOCKING_FACTOR, 1L,
                                 FN_SELECT, IT_ZVAR_RESERVE_PERCENT, percents[i], FN_END));
    const std::vector<unsigned char> zeros(1000, 0);
    ASSERT_EQ(CDF_OK, Put(0, 1, {1000}, zeros.data()));
  }
  ASSERT_EQ(CDF_OK, Close());
  const std::vector<unsigned char> b = Bytes("reserve");
  const std::int64_t sizes[2] = {516, 60};
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ((std::vector<std::int64_t>{sizes[i], 13, 0, 29}), Words(b, FirstBlock(b, Vdr(b, i)), 4)) << i;
}

TEST_F(BackwardValues, RecordsBeforeTheStagedOnesReadAsPadsAndNothingMore) {
  // A sparse-records compressed INT4 scalar (pad -5) whose only records, 100-110, are
  // still staged: records 0-4 are five pads, and the slot after them is left alone.
  ASSERT_EQ(CDF_OK, Create("staged", {}));
  long num = -1;
  ASSERT_EQ(CDF_OK, NewVar("v", CDF_INT4, {}, &num));
  const std::int32_t pad = -5;
  const long gzip[1] = {6};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_PAD_VALUE, &pad, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, gzip,
                               IT_ZVAR_SPARSE_RECORDS, long{PAD_SPARSERECORDS}, FN_END));
  std::vector<std::int32_t> values(11);
  for (int i = 0; i < 11; ++i) values[static_cast<std::size_t>(i)] = 100 + i;
  ASSERT_EQ(CDF_OK, Put(100, 11, {}, values.data()));
  ASSERT_EQ(100, static_cast<OpenCDF *>(Cur.cdf)->zVarTable[0]->stageFirstRecord);
  std::vector<std::int32_t> got(6, 77);
  EXPECT_EQ(VIRTUAL_RECORD_DATA, Get(0, 5, {}, got.data()));
  EXPECT_EQ((std::vector<std::int32_t>{-5, -5, -5, -5, -5, 77}), got);
  std::vector<std::int32_t> staged(11, 0);
  EXPECT_EQ(CDF_OK, Get(100, 11, {}, staged.data()));
  EXPECT_EQ(values, staged);
}

TEST_F(BackwardValues, FillValuePadsAreStoredInTheFilesEncoding) {
  // Network encoding, REAL8 scalar, FILLVAL zEntry -1e31: record 3 = 1.5 written first
  // under each decoding; records 0-2 of its block hold struct.pack('>d', -1e31) =
  // c65f8def8808b024, record 3 struct.pack('>d', 1.5). Read back in the host decoding,
  // the stored pads and the records past MaxRec are -1e31.
  for (const long decoding : {long{NETWORK_ENCODING}, long{HOST_ENCODING}}) {
    const std::string name = "fill" + std::to_string(decoding);
    ASSERT_EQ(CDF_OK, Create(name.c_str(), {}));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_ENCODING, long{NETWORK_ENCODING}, FN_END));
    long num = -1;
    ASSERT_EQ(CDF_OK, NewVar("v", CDF_REAL8, {}, &num));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "FILLVAL", long{VARIABLE_SCOPE}, &num, FN_END));
    const double fill = -1e31, value = 1.5;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, long{CDF_REAL8}, 1L, &fill,
                                 FN_END));
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_DECODING, decoding, IT_ZVAR, 0L, IT_ZVAR_REC_NUMBER, 3L, FN_PUT,
                                 IT_ZVAR_VALUE, &value, FN_END));
    ASSERT_EQ(CDF_OK, Close());
    const std::vector<unsigned char> b = Bytes(name.c_str());
    const std::int64_t vvr = FirstBlock(b, Vdr(b, 0));
    EXPECT_EQ(Decode("c65f8def8808b024c65f8def8808b024c65f8def8808b0243ff8000000000000"), Slice(b, vvr + 8, 32))
        << decoding;
    ASSERT_EQ(CDF_OK, Open(name.c_str()));
    std::vector<double> got(6, 0);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
    EXPECT_EQ(VIRTUAL_RECORD_DATA, Get(0, 6, {}, got.data()));
    EXPECT_EQ((std::vector<double>{-1e31, -1e31, -1e31, 1.5, -1e31, -1e31}), got) << decoding;
    ASSERT_EQ(CDF_OK, Close());
  }
}

// The variables of the round trip: REAL8 [2], records 0, 1, 2, 5 and 9 written with
// value (r, i) = 10 r + i; the FILLVAL is -1e31.
struct KindCase {
  const char *name;
  long sparse;       // sparse-records mode
  long compression;  // 0 none, else GZIP 6
};
const KindCase kKinds[] = {{"standard", NO_SPARSERECORDS, 0},
                           {"sparse", PAD_SPARSERECORDS, 0},
                           {"previous", PREV_SPARSERECORDS, 0},
                           {"compressed", NO_SPARSERECORDS, COMPRESSION_GZIP},
                           {"both", PREV_SPARSERECORDS, COMPRESSION_GZIP}};
constexpr int kWritten[] = {0, 1, 2, 5, 9};

// Records 0..11 as read back: written records, else the previous written record in the
// previous mode, else -1e31.
std::vector<double> Expected(long sparse) {
  std::vector<double> out;
  int last = -1;
  for (int r = 0; r < 12; ++r) {
    bool written = false;
    for (int w : kWritten) written = written || w == r;
    if (written) last = r;
    const int source = written ? r : (sparse == PREV_SPARSERECORDS ? last : -1);
    for (int i = 0; i < 2; ++i) out.push_back(source < 0 ? -1e31 : 10.0 * source + i);
  }
  return out;
}

TEST_F(BackwardValues, EveryKindRoundTripsThroughCloseAndOpen) {
  ASSERT_EQ(CDF_OK, Create("kinds", {}));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_ENCODING, long{NETWORK_ENCODING}, FN_END));
  long num = -1;
  for (const KindCase &k : kKinds) ASSERT_EQ(CDF_OK, NewVar(k.name, CDF_REAL8, {2}, &num));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "FILLVAL", long{VARIABLE_SCOPE}, &num, FN_END));
  const double fill = -1e31;
  const long gzip[1] = {6};
  for (long v = 0; v < 5; ++v) {
    const KindCase &k = kKinds[v];
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, v, FN_PUT, IT_ZENTRY_DATA, long{CDF_REAL8}, 1L, &fill,
                                 FN_SELECT, IT_ZVAR, v, FN_PUT, IT_ZVAR_SPARSE_RECORDS, k.sparse, FN_END));
    if (k.compression != 0) {
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_ZVAR_COMPRESSION, k.compression, gzip, FN_END));
    }
    for (int r : kWritten) {
      const double rec[2] = {10.0 * r, 10.0 * r + 1};
      const CDFstatus s = Put(r, 1, {2}, rec);
      EXPECT_TRUE(s == CDF_OK || s == DID_NOT_COMPRESS) << k.name << " " << r << " " << s;
    }
  }
  const CDFstatus closed = Close();
  EXPECT_TRUE(closed == CDF_OK || closed == DID_NOT_COMPRESS) << closed;
  // The standard variable's gap, records 3 and 4, holds pads: struct.pack('>d', -1e31).
  const std::vector<unsigned char> b = Bytes("kinds");
  const std::int64_t vvr = FirstBlock(b, Vdr(b, 0));
  std::string pads;
  for (int i = 0; i < 4; ++i) pads += "c65f8def8808b024";
  EXPECT_EQ(Decode(pads.c_str()), Slice(b, vvr + 8 + 3 * 16, 4 * 8));
  ASSERT_EQ(CDF_OK, Open("kinds"));
  for (long v = 0; v < 5; ++v) {
    std::vector<double> got(24, 0);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, v, FN_END));
    EXPECT_EQ(VIRTUAL_RECORD_DATA, Get(0, 12, {2}, got.data())) << kKinds[v].name;
    EXPECT_EQ(Expected(kKinds[v].sparse), got) << kKinds[v].name;
  }
  // Record by record, in the big-endian and the host decoding: VIRTUAL_RECORD_DATA
  // exactly for the records that are not in the file. The standard and the compressed
  // variable hold pads for their gaps up to record 9; the sparse ones hold only what was
  // written.
  for (const long decoding : {long{NETWORK_ENCODING}, long{HOST_ENCODING}}) {
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_DECODING, decoding, FN_END));
    for (long v = 0; v < 5; ++v) {
      const KindCase &k = kKinds[v];
      const std::vector<double> want = Expected(k.sparse);
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, v, FN_END));
      for (int r = 0; r < 12; ++r) {
        bool written = false;
        for (int w : kWritten) written = written || w == r;
        const bool stored = k.sparse == NO_SPARSERECORDS ? r <= 9 : written;
        std::vector<unsigned char> got(16, 0);
        EXPECT_EQ(stored ? CDF_OK : VIRTUAL_RECORD_DATA, Get(r, 1, {2}, got.data())) << k.name << " " << r;
        const std::vector<double> one(want.begin() + 2 * r, want.begin() + 2 * r + 2);
        EXPECT_EQ(PackD(one, decoding == NETWORK_ENCODING), got) << k.name << " " << r << " " << decoding;
      }
    }
  }
}

TEST_F(BackwardValues, AMultiFileVariableRoundTripsThroughItsOwnFile) {
  // The same records in a multi-file CDF: the variable file "mf.z0" holds records 0-9
  // back to back, the unwritten ones struct.pack('>d', -1e31).
  ASSERT_EQ(CDF_OK, Create("mf", {}));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_ENCODING, long{NETWORK_ENCODING}, IT_CDF_FORMAT, MULTI_FILE, FN_END));
  long num = -1;
  ASSERT_EQ(CDF_OK, NewVar("v", CDF_REAL8, {2}, &num));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "FILLVAL", long{VARIABLE_SCOPE}, &num, FN_END));
  const double fill = -1e31;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, long{CDF_REAL8}, 1L, &fill,
                               FN_SELECT, IT_ZVAR, 0L, FN_END));
  for (int r : kWritten) {
    const double rec[2] = {10.0 * r, 10.0 * r + 1};
    ASSERT_EQ(CDF_OK, Put(r, 1, {2}, rec)) << r;
  }
  ASSERT_EQ(CDF_OK, Close());
  std::ifstream in(Path("mf.z0"), std::ios::binary);
  const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(10u * 16, file.size());
  EXPECT_EQ(Decode("c65f8def8808b024c65f8def8808b024"), Slice(file, 3 * 16, 16));
  EXPECT_EQ(PackD({50, 51}, true), Slice(file, 5 * 16, 16));
  ASSERT_EQ(CDF_OK, Open("mf"));
  std::vector<double> got(24, 0);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  EXPECT_EQ(VIRTUAL_RECORD_DATA, Get(0, 12, {2}, got.data()));
  EXPECT_EQ(Expected(NO_SPARSERECORDS), got);
}

}  // namespace
}  // namespace cdf::test
