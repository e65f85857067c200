// Writes the seed corpus of the fuzz targets: for the read target, files made by the
// library and files built from the record layer's byte tables, with the damaged files
// of the faults found so far; for the write target, programs written out by hand and a
// few drawn from a fixed-seed generator. Run once by hand (fuzz_make_seeds <fuzz/corpus>)
// and committed; every seed stays below 64 KiB.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/records/record_fixture.h"
#include "fuzz/fuzz_support.h"

namespace cdf::fuzz {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kMaxSeed = 64 * 1024;

std::string corpus;

void Save(const std::string &target, const std::string &name, const Bytes &b) {
  if (b.size() >= kMaxSeed) Fail("seed too large", static_cast<long>(b.size()));
  const std::string dir = corpus + "/" + target;
  std::filesystem::create_directories(dir);
  WriteWhole(dir + "/" + name, b.data(), b.size());
}

void Must(CDFstatus s, const char *what) {
  if (IsError(s)) Fail(what, s);
}

// Creates a file in the scratch directory, runs `fill` on it, closes it, and returns
// its bytes.
template <class F>
Bytes Made(const std::vector<long> &rDims, F fill) {
  const std::string base = ScratchPath("seed");
  std::filesystem::remove(base + ".cdf");
  CDFid id = nullptr;
  Must(CallCDFlib(FN_CREATE, IT_CDF, base.c_str(), static_cast<long>(rDims.size()),
                  rDims.empty() ? nullptr : rDims.data(), &id, FN_END),
       "create");
  fill();
  Must(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close");
  return ReadWhole(base + ".cdf");
}

void ZVar(const char *name, long type, long elems, std::vector<long> dims) {
  long num = -1;
  std::vector<long> varys(dims.size(), VARY);
  Must(CallCDFlib(FN_CREATE, IT_ZVAR, name, type, elems, static_cast<long>(dims.size()),
                  dims.empty() ? nullptr : dims.data(), dims.empty() ? NOVARY : VARY,
                  varys.empty() ? nullptr : varys.data(), &num, FN_END),
       "zVariable");
}

// Variables of every kind and entries of every scope; a legacy file takes no TT2000.
void Full(bool tt2000 = true) {
  long num = -1;
  const long varys[2] = {VARY, NOVARY};
  Must(CallCDFlib(FN_CREATE, IT_RVAR, "r0", CDF_REAL8, 1L, VARY, varys, &num, FN_END), "rVariable");
  Must(CallCDFlib(FN_CREATE, IT_RVAR, "r1", CDF_CHAR, 6L, NOVARY, varys, &num, FN_END), "rVariable");
  ZVar("z0", CDF_INT4, 1, {4});
  ZVar("z1", CDF_EPOCH, 1, {});
  ZVar("z2", CDF_UCHAR, 3, {2, 2, 2});
  if (tt2000) ZVar("z3", CDF_TIME_TT2000, 1, {5});
  Must(CallCDFlib(FN_CREATE, IT_ATTR, "TITLE", GLOBAL_SCOPE, &num, FN_END), "attribute");
  Must(CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_CHAR, 11L, "hello world", FN_END), "gEntry");
  const std::int32_t ints[3] = {1, -2, 3};
  Must(CallCDFlib(FN_SELECT, IT_GENTRY, 3L, FN_PUT, IT_GENTRY_DATA, CDF_INT4, 3L, ints, FN_END), "gEntry");
  Must(CallCDFlib(FN_CREATE, IT_ATTR, "UNITS", VARIABLE_SCOPE, &num, FN_END), "attribute");
  const short seven = 7;
  Must(CallCDFlib(FN_SELECT, IT_RENTRY, 1L, FN_PUT, IT_RENTRY_DATA, CDF_INT2, 1L, &seven, FN_END), "rEntry");
  const char *two[] = {"x", "yz"};
  Must(CallCDFlib(FN_SELECT, IT_ZENTRY, 2L, FN_PUT, IT_ZENTRY_STRINGS, 2L, two, FN_END), "zEntry strings");
  const double pi = 3.14159;
  Must(CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, CDF_REAL8, 1L, &pi, FN_END), "zEntry");
}

// Big-endian fields of a seed.
std::int64_t At(const Bytes &b, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = v << 8 | b[at + i];
  return static_cast<std::int64_t>(v);
}
void Put(Bytes &b, std::size_t at, int width, std::uint64_t v) {
  for (int i = width - 1; i >= 0; --i, v >>= 8) b[at + i] = static_cast<unsigned char>(v);
}

// The first zVDR of a current-generation file (CDR at 8, its GDR offset at 20, the
// GDR's zVDR head at 20 inside it).
std::size_t Gdr(const Bytes &b) { return static_cast<std::size_t>(At(b, 20, 8)); }
std::size_t ZVdr(const Bytes &b) { return static_cast<std::size_t>(At(b, Gdr(b) + 20, 8)); }
std::int64_t Append(Bytes &b, const Bytes &record) {
  const auto at = static_cast<std::int64_t>(b.size());
  b.insert(b.end(), record.begin(), record.end());
  Put(b, Gdr(b) + 36, 8, b.size());
  return at;
}
// Marks the first zVariable compressed (GZIP 6, a CPR at the end) and clears its pad flag.
void Compressed(Bytes &b) {
  const std::int64_t cpr = Append(b, test::Decode("000000000000001c0000000b00000005000000000000000100000006"));
  const std::size_t vdr = ZVdr(b);
  Put(b, vdr + 44, 4, (At(b, vdr + 44, 4) | 4) & ~2);
  Put(b, vdr + 72, 8, static_cast<std::uint64_t>(cpr));
}

void ReadSeeds() {
  Save("read", "lib_full.cdf", Made({3, 2}, [] { Full(); }));
  Save("read", "lib_full_md5.cdf", Made({3, 2}, [] {
         Full();
         Must(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END), "checksum");
       }));
  Save("read", "lib_empty.cdf", Made({}, [] {}));
  Save("read", "lib_network_colmajor.cdf", Made({}, [] {
         Must(CallCDFlib(FN_PUT, IT_CDF_ENCODING, NETWORK_ENCODING, IT_CDF_MAJORITY, COL_MAJOR, FN_END), "modes");
         ZVar("m", CDF_REAL4, 1, {3, 2});
         ZVar("s", CDF_CHAR, 8, {});
         long num = -1;
         Must(CallCDFlib(FN_CREATE, IT_ATTR, "A", GLOBAL_SCOPE, &num, FN_END), "attribute");
         const char *strings[] = {"one", "two", "three"};
         Must(CallCDFlib(FN_SELECT, IT_GENTRY, 2L, FN_PUT, IT_GRENTRY_STRINGS, 3L, strings, FN_END), "strings");
       }));
  Save("read", "table_current.cdf", test::FileImage(test::kCurrentRecords, 0xCDF30001u));
  Save("read", "table_legacy.cdf", test::FileImage(test::kLegacyRecords, 0xCDF26002u));
  Save("read", "empty_file.cdf", {});
  Save("read", "magic_only.cdf", {0xCD, 0xF3, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF});

  // A version of 2^31 - 1 with the default pad (the version x 100 + release overflow).
  const Bytes one = Made({}, [] { ZVar("z", CDF_REAL8, 1, {2, 3}); });
  Bytes b = one;
  Put(b, ZVdr(b) + 44, 4, At(b, ZVdr(b) + 44, 4) & ~2);
  Put(b, 28, 4, 0x7FFFFFFF);
  Save("read", "found_pad_version_overflow.cdf", b);
  // A compressed variable over dimensions of 2^30 x 2^30 (its record bytes overflow).
  b = Made({}, [] { ZVar("z", CDF_EPOCH16, 1, {2, 3}); });
  Compressed(b);
  Put(b, ZVdr(b) + 344, 4, 1u << 30);
  Put(b, ZVdr(b) + 348, 4, 1u << 30);
  Save("read", "found_record_bytes_overflow.cdf", b);
  // A compressed record of 2^63 - 1 bytes holding one record of 48 (the percentage
  // leaves 64 bits).
  b = one;
  Compressed(b);
  Bytes cvvr = test::Decode("7fffffffffffffff0000000d~12~");
  const std::int64_t cvvrAt = Append(b, cvvr);
  Bytes vxr = test::Decode("000000000000002c00000006~8~000000010000000100000000000000000000000000000000");
  Put(vxr, 36, 8, static_cast<std::uint64_t>(cvvrAt));
  const std::int64_t vxrAt = Append(b, vxr);
  Put(b, ZVdr(b) + 28, 8, static_cast<std::uint64_t>(vxrAt));
  Put(b, ZVdr(b) + 36, 8, static_cast<std::uint64_t>(vxrAt));
  Put(b, ZVdr(b) + 24, 4, 0);
  Save("read", "found_compression_percent_overflow.cdf", b);
}


// Writes count CDF_INT4 records of zVariable n (values record * 100 + index) by hyper puts.
void Int4Records(long n, long count, const std::vector<long> &dims) {
  long perRecord = 1;
  for (long d : dims) perRecord *= d;
  std::vector<std::int32_t> values(static_cast<std::size_t>(perRecord * count));
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<std::int32_t>(i / perRecord * 100 + i % perRecord);
  std::vector<long> zeros(dims.size(), 0), ones(dims.size(), 1);
  Must(CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_SELECT, IT_ZVAR_REC_NUMBER, 0L, FN_SELECT, IT_ZVAR_REC_COUNT, count,
                  FN_SELECT, IT_ZVAR_REC_INTERVAL, 1L, FN_SELECT, IT_ZVAR_DIM_INDICES, zeros.data(), FN_SELECT,
                  IT_ZVAR_DIM_COUNTS, dims.data(), FN_SELECT, IT_ZVAR_DIM_INTERVALS, ones.data(), FN_PUT,
                  IT_ZVAR_HYPERDATA, values.data(), FN_END),
       "hyper put");
}

// Puts one CDF_INT4 value at record of zVariable n (at the selected indices).
void Int4At(long n, long record, std::int32_t value) {
  Must(CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_SELECT, IT_ZVAR_REC_NUMBER, record, FN_PUT, IT_ZVAR_VALUE, &value,
                  FN_END),
       "value put");
}

void KindSeeds(bool legacy);

// Seeds with values: multi-dimensional, sparse, compressed by each codec, and a file
// compressed whole.
void ValueSeeds() {
  const std::vector<long> grid{3, 2, 2};
  Save("read", "lib_values_multidim.cdf", Made({2, 3}, [&] {
         ZVar("g", CDF_INT4, 1, grid);
         Int4Records(0, 4, grid);
         long num = -1;
         const long varys[2] = {VARY, VARY};
         Must(CallCDFlib(FN_CREATE, IT_RVAR, "r", CDF_INT4, 1L, VARY, varys, &num, FN_END), "rVariable");
         std::vector<std::int32_t> r(12);
         for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::int32_t>(i);
         const long zeros[2] = {0, 0}, counts[2] = {2, 3}, ones[2] = {1, 1};
         Must(CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_SELECT, IT_RVARS_REC_NUMBER, 0L, FN_SELECT, IT_RVARS_REC_COUNT, 2L,
                         FN_SELECT, IT_RVARS_REC_INTERVAL, 1L, FN_SELECT, IT_RVARS_DIM_INDICES, zeros, FN_SELECT,
                         IT_RVARS_DIM_COUNTS, counts, FN_SELECT, IT_RVARS_DIM_INTERVALS, ones, FN_PUT,
                         IT_RVAR_HYPERDATA, r.data(), FN_END),
              "rVariable hyper put");
       }));
  KindSeeds(false);
}

// Files of the legacy generation, created in backward-compatibility mode: entries of
// every scope, values of r- and zVariables, sparse records, each codec on a variable and
// on the whole file, a checksum, and a file with a record range deleted.
template <class F>
Bytes MadeLegacy(const std::vector<long> &rDims, F fill) {
  const int before = CDFgetFileBackwardFlag();
  CDFsetFileBackward(1);
  Bytes b = Made(rDims, fill);
  CDFsetFileBackwardFlag(before);
  if (b.size() < 4 || b[0] != 0xCD || b[1] != 0xF2) Fail("a backward-mode seed is not a legacy file");
  return b;
}

// Sparse records of both modes and each codec on a variable and on the whole file, in a
// file of the current generation or of the legacy one.
void KindSeeds(bool legacy) {
  const std::string prefix = legacy ? "legacy_" : "lib_";
  auto made = [legacy](auto fill) { return legacy ? MadeLegacy({}, fill) : Made({}, fill); };
  for (long mode : {PAD_SPARSERECORDS, PREV_SPARSERECORDS})
    Save("read", prefix + (mode == PAD_SPARSERECORDS ? "sparse_pad.cdf" : "sparse_prev.cdf"), made([&] {
           ZVar("s", CDF_INT4, 1, {2});
           Must(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_SPARSE_RECORDS, mode, FN_END), "sparse records");
           for (long record : {0L, 5L, 6L, 40L}) Int4At(0, record, static_cast<std::int32_t>(record * 3));
         }));
  struct Codec {
    const char *name;
    long type, parm;
  };
  const Codec codecs[] = {{"rle", COMPRESSION_RLE, 0},
                          {"huff", COMPRESSION_HUFF, 0},
                          {"ahuff", COMPRESSION_AHUFF, 0},
                          {"gzip", COMPRESSION_GZIP, 6}};
  for (const Codec &c : codecs) {
    const long parms[1] = {c.parm};
    Save("read", prefix + "compressed_" + c.name + ".cdf", made([&] {
           ZVar("c", CDF_INT4, 1, {2, 3});
           Must(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_COMPRESSION, c.type, parms, FN_END),
                "variable compression");
           Int4Records(0, 6, {2, 3});
         }));
    Save("read", prefix + "file_" + c.name + ".cdf", made([&] {
           Must(CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, c.type, parms, FN_END), "file compression");
           ZVar("v", CDF_INT4, 1, {4});
           Int4Records(0, 3, {4});
         }));
  }
}

void LegacyFull() {
  Full(false);
  Int4Records(0, 3, {4});
  const double r0[6] = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5};
  const long zeros[2] = {0, 0}, counts[2] = {3, 1}, ones[2] = {1, 1};
  Must(CallCDFlib(FN_SELECT, IT_RVAR, 0L, FN_SELECT, IT_RVARS_REC_NUMBER, 0L, FN_SELECT, IT_RVARS_REC_COUNT, 2L,
                  FN_SELECT, IT_RVARS_REC_INTERVAL, 1L, FN_SELECT, IT_RVARS_DIM_INDICES, zeros, FN_SELECT,
                  IT_RVARS_DIM_COUNTS, counts, FN_SELECT, IT_RVARS_DIM_INTERVALS, ones, FN_PUT, IT_RVAR_HYPERDATA, r0,
                  FN_END),
       "rVariable hyper put");
}

// Field positions of the records that the hostile-write seeds damage, in each
// generation (current: 8-byte sizes and offsets; legacy: 4-byte): the CDR's GDR offset,
// the GDR's zVDR and ADR heads, a VDR's next link, maximum record and element count, an
// ADR's zEntry head, and an AEDR's element count and fixed size.
struct Positions {
  int width;
  std::size_t cdrGdr, gdrZvdr, gdrAdr, vdrNext, vdrMaxRec, vdrNumElems, adrAzedr, aedrNumElems, aedrFixed;
};
constexpr Positions kCurrentAt{8, 20, 20, 28, 12, 24, 64, 48, 32, 56};
constexpr Positions kLegacyAt{4, 16, 12, 16, 8, 16, 48, 36, 24, 48};

std::size_t Link(const Bytes &b, std::size_t at, const Positions &p) {
  return static_cast<std::size_t>(At(b, at, p.width));
}
std::size_t NthZVdr(const Bytes &b, const Positions &p, int n) {
  std::size_t at = Link(b, Link(b, p.cdrGdr, p) + p.gdrZvdr, p);
  for (int i = 0; i < n; ++i) at = Link(b, at + p.vdrNext, p);
  return at;
}
// The first zEntry of the first attribute.
std::size_t FirstZEntry(const Bytes &b, const Positions &p) {
  return Link(b, Link(b, Link(b, p.cdrGdr, p) + p.gdrAdr, p) + p.adrAzedr, p);
}

// Record-varying INT4 scalar zVariables "a" (pad 9) and, with two, "b"; a FILLVAL
// attribute with zEntry 0 of 77.
void FillValFile(bool two) {
  long num = -1;
  for (const char *name : {"a", "b"})
    if (two || name[0] == 'a')
      Must(CallCDFlib(FN_CREATE, IT_ZVAR, name, CDF_INT4, 1L, 0L, nullptr, VARY, nullptr, &num, FN_END), "zVariable");
  const std::int32_t nine = 9, fill = 77;
  Must(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_PAD_VALUE, &nine, FN_END), "pad value");
  Must(CallCDFlib(FN_CREATE, IT_ATTR, "FILLVAL", VARIABLE_SCOPE, &num, FN_SELECT, IT_ZENTRY, 0L, FN_PUT,
                  IT_ZENTRY_DATA, CDF_INT4, 1L, &fill, FN_END),
       "fill value");
}

// Hostile files met by the write phase, in both generations: a FILLVAL entry whose value
// lies past its record with a second variable that cannot be set up (its take-down pads
// records while the entry still cannot be read), a compressed variable whose maximum
// record is -2147483643, and a FILLVAL entry that claims 1,056,964,609 elements.
void HostileWriteSeeds(bool legacy) {
  const std::string prefix = legacy ? "found_legacy_" : "found_";
  const Positions &p = legacy ? kLegacyAt : kCurrentAt;
  auto made = [legacy](auto fill) { return legacy ? MadeLegacy({}, fill) : Made({}, fill); };
  Bytes b = made([] { FillValFile(true); });
  const std::size_t aedr = FirstZEntry(b, p);
  Put(b, aedr, p.width, p.aedrFixed + 3);
  Put(b, NthZVdr(b, p, 1) + p.vdrNumElems, 4, 0);
  Save("read", prefix + "abort_reentry.cdf", b);
  b = made([] { FillValFile(false); });
  Put(b, FirstZEntry(b, p) + p.aedrNumElems, 4, 0x3F000001);
  Save("read", prefix + "entry_count_beyond_record.cdf", b);
  b = made([] {
    ZVar("c", CDF_INT4, 1, {2});
    const long parms[1] = {6};
    Must(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_PUT, IT_ZVAR_COMPRESSION, COMPRESSION_GZIP, parms, FN_END),
         "variable compression");
    Int4Records(0, 2, {2});
  });
  Put(b, NthZVdr(b, p, 0) + p.vdrMaxRec, 4, 0x80000005);
  Save("read", prefix + "max_record_below_minus_one.cdf", b);
}

void LegacySeeds() {
  Save("read", "legacy_full.cdf", MadeLegacy({3, 2}, LegacyFull));
  Save("read", "legacy_full_md5.cdf", MadeLegacy({3, 2}, [] {
         LegacyFull();
         Must(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END), "checksum");
       }));
  const Bytes empty = MadeLegacy({}, [] {});
  Save("read", "legacy_empty.cdf", empty);
  // A version of 2^31 - 1 in the CDR (at 20): the open forms version x 100 + release
  // to tell whether the file can carry a checksum.
  Bytes b = empty;
  Put(b, 20, 4, 0x7FFFFFFF);
  Save("read", "found_legacy_checksum_version_overflow.cdf", b);
  Save("read", "legacy_network_colmajor.cdf", MadeLegacy({}, [] {
         Must(CallCDFlib(FN_PUT, IT_CDF_ENCODING, NETWORK_ENCODING, IT_CDF_MAJORITY, COL_MAJOR, FN_END), "modes");
         ZVar("m", CDF_REAL4, 1, {3, 2});
         long num = -1;
         Must(CallCDFlib(FN_CREATE, IT_ATTR, "A", GLOBAL_SCOPE, &num, FN_END), "attribute");
         const char *strings[] = {"one", "two", "three"};
         Must(CallCDFlib(FN_SELECT, IT_GENTRY, 2L, FN_PUT, IT_GRENTRY_STRINGS, 3L, strings, FN_END), "strings");
         const float m[6] = {1, 2, 3, 4, 5, 6};
         Must(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_SELECT, IT_ZVAR_REC_NUMBER, 4L, FN_PUT, IT_ZVAR_VALUE, m, FN_END),
              "value put");
       }));
  KindSeeds(true);
  HostileWriteSeeds(false);
  HostileWriteSeeds(true);
  Save("read", "legacy_records_deleted.cdf", MadeLegacy({}, [] {
         ZVar("d", CDF_INT4, 1, {3});
         Int4Records(0, 8, {3});
         Must(CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_DELETE, IT_ZVAR_REC_RANGE, 2L, 4L, FN_END), "record deletion");
         ZVar("e", CDF_REAL4, 1, {});
         Must(CallCDFlib(FN_SELECT, IT_ZVAR, 1L, FN_DELETE, IT_ZVAR, FN_END), "variable deletion");
       }));
}

// Programs for the legacy write target: the write target's own programs (copied by
// main) and one of what the legacy generation does differently. No rDimensions; a
// zVariable "abc" of CDF_TIME_TT2000 (refused); a zVariable "d" of CDF_INT4 {3} with
// records 0 and 1; a global attribute "e" with gEntries 0 of CDF_INT8 and 1 of
// CDF_EPOCH16 (both refused) and 2 of CDF_INT4; that entry retyped CDF_UINT4, then
// CDF_TIME_TT2000 (refused); a reopen; record 0 deleted; "e" renamed to 300 letters
// (kept as 64); a reopen.
void LegacyProgramSeeds() {
  Bytes p = {0x00,
             0x01, 0x02, 0x00, 0x01, 0x02, 0x0b, 0x00, 0x01, 0x01, 0x02, 0x01,
             0x01, 0x00, 0x03, 0x02, 0x00, 0x01, 0x01, 0x02, 0x01,
             0xc4, 0x00, 0x00, 0x01};
  for (int i = 0; i < 24; ++i) p.push_back(static_cast<unsigned char>(i * 11));
  const Bytes rest = {0x03, 0x00, 0x04, 0x01,
                      0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 1, 2, 3, 4, 5, 6, 7, 8,
                      0x04, 0x00, 0x00, 0x01, 0x0a, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                      0x04, 0x00, 0x00, 0x02, 0x02, 0x00, 4, 3, 2, 1,
                      0x0b, 0x00, 0x00, 0x06, 0x01,
                      0x0b, 0x00, 0x00, 0x0b, 0x01,
                      0x09,
                      0xca, 0x00, 0x00, 0x00, 0x01,
                      0x07, 0x00, 0xff};
  p.insert(p.end(), rest.begin(), rest.end());
  p.insert(p.end(), 300, 'a');
  p.push_back(0x09);
  Save("write_legacy", "hand_legacy_rules", p);
}

void WriteSeeds() {
  // Header: two rDimensions {3, 2}. Then: a zVariable "ab" of CDF_INT4 with dimensions
  // {2, 3}; a global attribute "Z" with a gEntry 0 of two CDF_INT2; a variable
  // attribute "0" with rEntry 1 and zEntry 0 of CDF_REAL8; strings "db", "c" on zEntry
  // 2; a reopen; "Z" renamed "eXY"; an MD5 checksum; a last reopen.
  Save("write", "hand_basic", {0x02, 0x02, 0x01,
                               0x01, 0x01, 0x00, 0x01, 0x02, 0x00, 0x01, 0x02, 0x01, 0x02, 0x01, 0x01,
                               0x03, 0x00, 0x07, 0x01,
                               0x04, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04,
                               0x03, 0x00, 0x08, 0x00,
                               0x04, 0x01, 0x01, 0x01, 0x08, 0x00, 1, 2, 3, 4, 5, 6, 7, 8,
                               0x04, 0x01, 0x02, 0x00, 0x08, 0x00, 8, 7, 6, 5, 4, 3, 2, 1,
                               0x06, 0x01, 0x01, 0x02, 0x01, 0x01, 0x03, 0x01, 0x00, 0x02,
                               0x09,
                               0x07, 0x00, 0x02, 0x04, 0x05, 0x06,
                               0x08, 0x02, 0x01,
                               0x09});
  // One rDimension {3}; settings first (network encoding, column majority), then an
  // rVariable "d" of 5 CDF_CHAR, a global attribute "1_" with gEntries of CDF_EPOCH16,
  // of two CDF_REAL4 (a NaN and minus infinity) and of 3 CDF_CHAR; a check; a reopen.
  Save("write", "hand_settings", {0x01, 0x02,
                                  0x08, 0x00, 0x00, 0x08, 0x01, 0x00,
                                  0x00, 0x00, 0x03, 0x0f, 0x04, 0x01, 0x01,
                                  0x03, 0x01, 0x09, 0x0b, 0x01,
                                  0x04, 0x00, 0x00, 0x00, 0x0a, 0x00,
                                  1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                  0x04, 0x00, 0x00, 0x05, 0x07, 0x01, 0, 0, 0xc0, 0x7f, 0, 0, 0x80, 0xff,
                                  0x04, 0x00, 0x00, 0x09, 0x0f, 0x02, 'a', 'b', 'c',
                                  0x0a, 0x09});
  // No rDimensions. A zVariable "a" of CDF_INT4 {3}, gzip 6, records 0 and 1 by a hyper
  // put, one value of record 5; a zVariable "c" with pad-sparse records and record 3;
  // a reopen; record 0 of "a" deleted with renumbering; a variable attribute "c" with
  // zEntry 1 (for "c"); "a" deleted (the zEntry becomes 0); the zEntry deleted; a reopen.
  Save("write", "hand_values", {0x00,
                                0x01, 0x00, 0x00, 0x02, 0x00, 0x01, 0x01, 0x02, 0x01,
                                0xc6, 0x00, 0x04, 0x05,
                                0xc4, 0x00, 0x00, 0x01, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                                4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0,
                                0xc5, 0x00, 0x05, 0x01, 9, 9, 9, 9,
                                0x01, 0x00, 0x02, 0x02, 0x00, 0x01, 0x01, 0x02, 0x01,
                                0xc7, 0x01, 0x01,
                                0xc4, 0x01, 0x03, 0x00, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0,
                                0x09,
                                0xca, 0x00, 0x00, 0x00, 0x01,
                                0x03, 0x00, 0x02, 0x00,
                                0x04, 0x00, 0x02, 0x01, 0x02, 0x00, 1, 2, 3, 4,
                                0xc9, 0x01, 0x00,
                                0xc8, 0x00, 0x01, 0x00,
                                0x09});
  std::mt19937 rng(20261226);
  for (int i = 0; i < 24; ++i) {
    Bytes p(40 + rng() % 200);
    for (auto &x : p) x = static_cast<unsigned char>(rng());
    Save("write", "drawn_" + std::to_string(i), p);
  }
}

}  // namespace
}  // namespace cdf::fuzz

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  cdf::fuzz::corpus = argv[1];
  cdf::fuzz::ReadSeeds();
  cdf::fuzz::ValueSeeds();
  cdf::fuzz::LegacySeeds();
  cdf::fuzz::WriteSeeds();
  // The write target's programs also seed the legacy write target.
  for (const auto &e : std::filesystem::directory_iterator(cdf::fuzz::corpus + "/write"))
    cdf::fuzz::Save("write_legacy", e.path().filename().string(), cdf::fuzz::ReadWhole(e.path().string()));
  cdf::fuzz::LegacyProgramSeeds();
  return 0;
}
