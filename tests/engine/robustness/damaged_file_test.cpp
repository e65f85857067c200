// Damaged and hostile current-generation files: good files made through create and put
// are mutated (bytes, 4- and 8-byte fields, offsets aimed at other records or at the
// record itself, truncation) by a fixed-seed generator, then opened with validation off
// and on and, when open succeeds, walked through every get item that reports on the file,
// its attributes, entries and variables (the file must be unchanged afterwards). Each
// is then written to (an attribute, entries, a zVariable); one that passed validation
// must pass it again. Every status must be a known code; crashes, overruns, leaks and
// undefined behaviour are left to the sanitizer build to catch.
// CDF_DAMAGE_COUNT sets the number of mutations (CDF_DAMAGE_SEED the seed) for longer
// sweeps by hand; CDF_DAMAGE_ONLY runs one mutation of the sequence, CDF_DAMAGE_TRACE
// prints each one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/ops/lifecycle_fixture.h"
#include "tests/engine/records/record_fixture.h"
#include "core/status.h"
#include "core/strings.h"
#include "engine/ops/dispatch/lifecycle.h"
#include "engine/records/record_format.h"
#include "tests/support/walk_items.h"

namespace cdf::test {
namespace {

// Mutations in the committed run: quick under the sanitizers.
constexpr long kDefaultMutations = 300;
// The generator's seed in the committed run.
constexpr std::uint64_t kDefaultSeed = 20261221;
// Entries and variables looked at per attribute or per kind, however many a file claims.
constexpr long kMaxWalked = 40;
// Bytes of the buffer entry data and pad values are read into; larger ones are skipped.
constexpr std::size_t kValueBuffer = 1 << 16;
// The widest element (CDF_EPOCH16).
constexpr long kWidestElement = 16;
// Seconds one mutated file may take before the walk is taken to hang.
constexpr unsigned kHangSeconds = 20;
// Bytes of a record's size and type fields, which every record opens with.
constexpr std::int64_t kRecordHead = 8 + 4;
// The leading magic numbers.
constexpr std::int64_t kMagicBytes = 8;

long EnvLong(const char *name, long fallback) {
  const char *text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 0) : fallback;
}

// A good file and the offsets of its records (found by walking the record sizes).
struct Seed {
  std::string name;
  std::vector<unsigned char> bytes;
  std::vector<std::int64_t> records;
};

std::int64_t BigEndianAt(const std::vector<unsigned char> &b, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | b[at + i];
  return static_cast<std::int64_t>(v);
}

void PutField(std::vector<unsigned char> &b, std::size_t at, int width, std::uint64_t value) {
  for (int i = width - 1; i >= 0; --i, value >>= 8)
    if (at + i < b.size()) b[at + i] = static_cast<unsigned char>(value);
}

class DamagedFiles : public LifecycleTest {
 protected:
  // Every status the library answers must be in its vocabulary.
  void Check(CDFstatus s, const char *what) {
    ++calls_;
    if (FindStatus(s) == nullptr) ADD_FAILURE() << what << ": unknown status " << s << " (" << context_ << ")";
  }

  // rDimensions {3,2}: rVariables of three types, zVariables of several dimensions, a
  // global attribute with three gEntries, a variable attribute with r- and zEntries and
  // strings, and an MD5 checksum.
  Seed MakeFull() {
    Create("full", {3, 2});
    long num = -1;
    const long varys2[2] = {VARY, NOVARY};
    const long rTypes[][2] = {{CDF_REAL8, 1}, {CDF_INT2, 1}, {CDF_CHAR, 6}, {CDF_EPOCH16, 1}};
    int i = 0;
    for (const auto &t : rTypes) {
      const std::string name = "r" + std::to_string(i++);
      EXPECT_EQ(CallCDFlib(FN_CREATE, IT_RVAR, name.c_str(), t[0], t[1], VARY, varys2, &num, FN_END), CDF_OK);
    }
    struct Z {
      long type, elems, numDims;
      std::vector<long> dims;
    };
    const Z zs[] = {{CDF_INT4, 1, 1, {4}}, {CDF_EPOCH, 1, 0, {}}, {CDF_UINT1, 1, 2, {2, 3}},
                    {CDF_UCHAR, 3, 3, {2, 2, 2}}, {CDF_TIME_TT2000, 1, 1, {5}}};
    i = 0;
    for (const Z &z : zs) {
      const std::string name = "z" + std::to_string(i++);
      std::vector<long> varys(z.dims.size(), VARY), dims = z.dims;
      EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, name.c_str(), z.type, z.elems, z.numDims,
                           dims.empty() ? nullptr : dims.data(), z.numDims == 0 ? NOVARY : VARY,
                           varys.empty() ? nullptr : varys.data(), &num, FN_END),
                CDF_OK);
    }
    EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "TITLE", GLOBAL_SCOPE, &num, FN_END), CDF_OK);
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_CHAR, 11L, "hello world", FN_END),
              CDF_OK);
    const std::int32_t ints[3] = {1, -2, 3};
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 1L, FN_PUT, IT_GENTRY_DATA, CDF_INT4, 3L, ints, FN_END), CDF_OK);
    const double pi = 3.14159;
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 4L, FN_PUT, IT_GENTRY_DATA, CDF_REAL8, 1L, &pi, FN_END), CDF_OK);
    EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "UNITS", VARIABLE_SCOPE, &num, FN_END), CDF_OK);
    const short seven = 7;
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_RENTRY, 1L, FN_PUT, IT_RENTRY_DATA, CDF_INT2, 1L, &seven, FN_END), CDF_OK);
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_RENTRY, 3L, FN_PUT, IT_RENTRY_DATA, CDF_CHAR, 2L, "km", FN_END), CDF_OK);
    const char *two[] = {"x", "yz"};
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ZENTRY, 2L, FN_PUT, IT_ZENTRY_STRINGS, 2L, two, FN_END), CDF_OK);
    const float f = 1.5f;
    EXPECT_EQ(CallCDFlib(FN_SELECT, IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_DATA, CDF_REAL4, 1L, &f, FN_END), CDF_OK);
    EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, "EMPTY", VARIABLE_SCOPE, &num, FN_END), CDF_OK);
    EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END), CDF_OK);
    EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    return Load("full", Path("full.cdf"));
  }

  // No rDimensions, column majority, zVariables only and two global attributes.
  Seed MakeSmall() {
    Create("small");
    long num = -1;
    EXPECT_EQ(CallCDFlib(FN_PUT, IT_CDF_MAJORITY, COL_MAJOR, FN_END), CDF_OK);
    long dims[2] = {3, 2}, varys[2] = {VARY, VARY};
    EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "m", CDF_REAL4, 1L, 2L, dims, VARY, varys, &num, FN_END), CDF_OK);
    EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ZVAR, "s", CDF_CHAR, 8L, 0L, nullptr, NOVARY, nullptr, &num, FN_END),
              CDF_OK);
    for (const char *name : {"A", "B"}) {
      EXPECT_EQ(CallCDFlib(FN_CREATE, IT_ATTR, name, GLOBAL_SCOPE, &num, FN_END), CDF_OK);
      const long value = 42;
      EXPECT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_INT8, 1L, &value, FN_END), CDF_OK);
      const char *strings[] = {"one", "two", "three"};
      EXPECT_EQ(CallCDFlib(FN_SELECT, IT_GENTRY, 2L, FN_PUT, IT_GRENTRY_STRINGS, 3L, strings, FN_END), CDF_OK);
    }
    EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    return Load("small", Path("small.cdf"));
  }

  // The record layer's table file: a variable with records, its index, compression and
  // sparseness records.
  Seed MakeIndexed() {
    const std::vector<unsigned char> image = FileImage(kCurrentRecords, 0xCDF30001u);
    const std::string path = Path("indexed.cdf");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()), image.size());
    return Load("indexed", path);
  }

  Seed Load(const std::string &name, const std::string &path) {
    Seed seed{name, Bytes(path), {}};
    const auto &b = seed.bytes;
    for (std::size_t at = kMagicBytes; at + kRecordHead <= b.size();) {
      const std::int64_t size = BigEndianAt(b, at, 8);
      if (size < kRecordHead || static_cast<std::uint64_t>(size) > b.size() - at) break;
      seed.records.push_back(static_cast<std::int64_t>(at));
      at += static_cast<std::size_t>(size);
    }
    return seed;
  }

  // One to three mutations of a copy of the seed; what describes them for the failure
  // messages.
  std::vector<unsigned char> Mutate(const Seed &seed, std::mt19937_64 &rng, std::string *what) {
    std::vector<unsigned char> b = seed.bytes;
    const int n = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n && !b.empty(); ++i) {
      std::string one;
      MutateOnce(seed, b, rng, &one);
      *what += (i == 0 ? "" : "; ") + one;
    }
    return b;
  }

  void MutateOnce(const Seed &seed, std::vector<unsigned char> &b, std::mt19937_64 &rng, std::string *what) {
    auto pick = [&](std::uint64_t n) { return n == 0 ? 0 : rng() % n; };
    const std::int64_t record = seed.records.empty() ? 0 : seed.records[pick(seed.records.size())];
    const std::uint64_t candidates[] = {0,
                                        ~0ull,
                                        0x7FFFFFFFull,
                                        0x80000000ull,
                                        0x7FFFFFFFFFFFFFFFull,
                                        0x8000000000000000ull,
                                        static_cast<std::uint64_t>(record),
                                        seed.records.empty() ? 1 : static_cast<std::uint64_t>(seed.records[pick(seed.records.size())]),
                                        b.size(),
                                        b.size() - 1,
                                        static_cast<std::uint64_t>(record) + 4 * pick(8),
                                        pick(16),
                                        pick(1000),
                                        0xFFFF,
                                        257,
                                        rng()};
    const std::uint64_t value = candidates[pick(std::size(candidates))];
    switch (pick(6)) {
      case 0: {  // one byte anywhere
        const std::size_t at = pick(b.size());
        b[at] = static_cast<unsigned char>(rng());
        *what = "byte at " + std::to_string(at);
        break;
      }
      case 1:
      case 2:
      case 3: {  // a 4- or 8-byte field of a record (fields lie at multiples of 4)
        const int width = pick(2) == 0 ? 4 : 8;
        const std::int64_t span = static_cast<std::size_t>(record) + 8 <= b.size()
                                      ? std::min<std::int64_t>(BigEndianAt(b, record, 8), 400)
                                      : 0;
        const std::size_t at = record + 4 * pick(std::max<std::int64_t>(span / 4, 1));
        PutField(b, at, width, value);
        *what = std::to_string(width) + "-byte field at " + std::to_string(at) + " (record at " +
                std::to_string(record) + ") = " + std::to_string(static_cast<std::int64_t>(value));
        break;
      }
      case 4: {  // truncation
        const std::size_t length = pick(b.size());
        b.resize(length);
        *what = "truncated to " + std::to_string(length);
        break;
      }
      default: {  // a few bytes in a row
        const std::size_t at = pick(b.size()), n = 1 + pick(8);
        for (std::size_t i = at; i < std::min(b.size(), at + n); ++i) b[i] = static_cast<unsigned char>(rng());
        *what = std::to_string(n) + " bytes at " + std::to_string(at);
        break;
      }
    }
  }

  // The file items.
  void WalkFile() {
    long v[8] = {0};
    const long items[] = {IT_CDF_ENCODING,     IT_CDF_MAJORITY,  IT_CDF_FORMAT,     IT_CDF_NUM_RVARS,
                          IT_CDF_NUM_ZVARS,    IT_CDF_NUM_ATTRS, IT_CDF_NUM_GATTRS, IT_CDF_NUM_VATTRS,
                          IT_CDF_VERSION,      IT_CDF_RELEASE,   IT_CDF_INCREMENT,  IT_CDF_CHECKSUM,
                          IT_CDF_LEAPSEC_DATE, IT_RVARS_NUM_DIMS, IT_RVARS_MAX_REC, IT_ZVARS_MAX_REC};
    for (long item : items) Check(CallCDFlib(FN_GET, item, v, FN_END), "file item");
    long dims[CDF_MAX_DIMS + 1] = {0};
    Check(CallCDFlib(FN_GET, IT_RVARS_DIM_SIZES, dims, FN_END), "rDim sizes");
    char text[CDF_COPYRIGHT_LEN + 1];
    Check(CallCDFlib(FN_GET, IT_CDF_COPYRIGHT_TEXT, text, FN_END), "copyright");
    Check(CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &v[0], &v[1], &v[2], FN_END), "compression");
  }

  // The entries of the current attribute of one kind (0 g, 1 r, 2 z).
  void WalkEntries(int kind, long max) {
    static const long select[] = {IT_GENTRY, IT_RENTRY, IT_ZENTRY};
    static const long type[] = {IT_GENTRY_DATATYPE, IT_RENTRY_DATATYPE, IT_ZENTRY_DATATYPE};
    static const long elems[] = {IT_GENTRY_NUM_ELEMS, IT_RENTRY_NUM_ELEMS, IT_ZENTRY_NUM_ELEMS};
    static const long data[] = {IT_GENTRY_DATA, IT_RENTRY_DATA, IT_ZENTRY_DATA};
    for (long e = 0; e <= std::min(max, kMaxWalked); ++e) {
      Check(CallCDFlib(FN_SELECT, select[kind], e, FN_END), "select entry");
      long dataType = 0, numElems = 0;
      const CDFstatus ts = CallCDFlib(FN_GET, type[kind], &dataType, FN_END);
      Check(ts, "entry type");
      const CDFstatus ns = CallCDFlib(FN_GET, elems[kind], &numElems, FN_END);
      Check(ns, "entry elements");
      if (ts == CDF_OK && ns == CDF_OK && numElems >= 0 &&
          static_cast<std::size_t>(numElems) * kWidestElement <= kValueBuffer)
        Check(CallCDFlib(FN_GET, data[kind], value_.data(), FN_END), "entry data");
      if (kind == 1) continue;
      long count = 0;
      Check(CallCDFlib(FN_GET, kind == 0 ? IT_GRENTRY_NUM_STRINGS : IT_ZENTRY_NUM_STRINGS, &count, FN_END),
            "entry string count");
      char **strings = nullptr;
      const CDFstatus ss =
          CallCDFlib(FN_GET, kind == 0 ? IT_GRENTRY_STRINGS : IT_ZENTRY_STRINGS, &count, &strings, FN_END);
      Check(ss, "entry strings");
      if (ss == CDF_OK && strings != nullptr) CDF_Free_String(count, strings);
    }
  }

  // Every attribute and its entries.
  void WalkAttributes() {
    long numAttrs = 0;
    Check(CallCDFlib(FN_GET, IT_CDF_NUM_ATTRS, &numAttrs, FN_END), "attribute count");
    for (long a = 0; a < std::min(numAttrs, kMaxWalked); ++a) {
      Check(CallCDFlib(FN_SELECT, IT_ATTR, a, FN_END), "select attribute");
      char name[CDF_ATTR_NAME_LEN256 + 1];
      long v = 0, number = 0, max[3] = {-1, -1, -1};
      Check(CallCDFlib(FN_GET, IT_ATTR_NAME, name, FN_END), "attribute name");
      Check(CallCDFlib(FN_GET, IT_ATTR_SCOPE, &v, FN_END), "attribute scope");
      Check(CallCDFlib(FN_GET, IT_ATTR_NUMBER, "TITLE", &number, FN_END), "attribute number");
      for (long item : {IT_ATTR_NUM_GENTRIES, IT_ATTR_NUM_RENTRIES, IT_ATTR_NUM_ZENTRIES})
        Check(CallCDFlib(FN_GET, item, &v, FN_END), "attribute entry count");
      const long maxItems[] = {IT_ATTR_MAX_GENTRY, IT_ATTR_MAX_RENTRY, IT_ATTR_MAX_ZENTRY};
      for (int k = 0; k < 3; ++k) {
        if (CallCDFlib(FN_GET, maxItems[k], &max[k], FN_END) != CDF_OK) max[k] = kMaxWalked;
        WalkEntries(k, max[k]);
      }
    }
  }

  // The facts of every variable of one kind.
  void WalkVariables(bool z) {
    long count = 0;
    Check(CallCDFlib(FN_GET, z ? IT_CDF_NUM_ZVARS : IT_CDF_NUM_RVARS, &count, FN_END), "variable count");
    const auto list = VariableFactItems(z);
    std::vector<long> facts(list.begin(), list.end());
    facts.push_back(IT_ZVAR_NUM_DIMS);
    for (long n = 0; n < std::min(count, kMaxWalked); ++n) {
      Check(CallCDFlib(FN_SELECT, z ? IT_ZVAR : IT_RVAR, n, FN_END), "select variable");
      long v[CDF_MAX_DIMS + 1] = {0};
      for (long item : facts)
        if (z || item != IT_ZVAR_NUM_DIMS) Check(CallCDFlib(FN_GET, item, v, FN_END), "variable fact");
      char name[CDF_VAR_NAME_LEN256 + 1];
      Check(CallCDFlib(FN_GET, z ? IT_ZVAR_NAME : IT_RVAR_NAME, name, FN_END), "variable name");
      Check(CallCDFlib(FN_GET, z ? IT_ZVAR_NUMBER : IT_RVAR_NUMBER, "z0", v, FN_END), "variable number");
      Check(CallCDFlib(FN_GET, z ? IT_ZVAR_DIM_VARYS : IT_RVAR_DIM_VARYS, v, FN_END), "dim varys");
      if (z) Check(CallCDFlib(FN_GET, IT_ZVAR_DIM_SIZES, v, FN_END), "dim sizes");
      long c[3] = {0};
      Check(CallCDFlib(FN_GET, z ? IT_ZVAR_COMPRESSION : IT_RVAR_COMPRESSION, &c[0], &c[1], &c[2], FN_END),
            "compression");
      Check(CallCDFlib(FN_GET, z ? IT_ZVAR_SPARSE_ARRAYS : IT_RVAR_SPARSE_ARRAYS, &c[0], &c[1], &c[2], FN_END),
            "sparse arrays");
      for (long item : {z ? IT_ZVAR_NEXT_ALLOC_REC : IT_RVAR_NEXT_ALLOC_REC,
                        z ? IT_ZVAR_ALLOC_RUN_LAST : IT_RVAR_ALLOC_RUN_LAST})
        for (long rec : {0L, 3L, 1000L}) Check(CallCDFlib(FN_GET, item, rec, &c[0], FN_END), "allocated run");
      long dataType = 0, numElems = 0;
      if (CallCDFlib(FN_GET, z ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE, &dataType, z ? IT_ZVAR_NUM_ELEMS : IT_RVAR_NUM_ELEMS,
                     &numElems, FN_END) == CDF_OK &&
          numElems >= 0 && static_cast<std::size_t>(numElems) * kWidestElement <= kValueBuffer)
        Check(CallCDFlib(FN_GET, z ? IT_ZVAR_PAD_VALUE : IT_RVAR_PAD_VALUE, value_.data(), FN_END), "pad value");
    }
  }

  void Walk() {
    for (long readOnly : {READONLY_MODE_ON, READONLY_MODE_OFF}) {
      Check(CallCDFlib(FN_SELECT, IT_CDF_READ_ONLY_MODE, readOnly, FN_END), "read-only mode");
      for (long zMode : {0L, 2L}) {
        Check(CallCDFlib(FN_SELECT, IT_CDF_ZMODE, zMode, FN_END), "zMode");
        WalkFile();
        WalkAttributes();
        WalkVariables(false);
        WalkVariables(true);
      }
    }
  }

  // Opens the file with validation off and on, walks it when it opens, and closes it.
  void OpenAndWalk(const std::vector<unsigned char> &bytes) {
    const std::string path = Path("m.cdf");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    for (long validate : {0L, VALIDATE_MODE_ON}) {
      CDFsetValidate(validate);
      CDFid id = nullptr;
      const CDFstatus s = CallCDFlib(FN_OPEN, IT_CDF, Path("m").c_str(), &id, FN_END);
      Check(s, "open");
      if (s < kLastWarning) continue;  // an error: nothing is open
      ++opened_;
      Walk();
      Check(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close");
      // Whatever the close answered, the file is no longer open.
      CDFid left = nullptr;
      if (CallCDFlib(FN_CONFIRM, IT_CDF, &left, FN_END) == CDF_OK && left != nullptr) {
        ADD_FAILURE() << "still open after close (" << context_ << ")";
        CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
      }
      // Only get items were used: nothing may have been written.
      if (Bytes(path) != bytes) ADD_FAILURE() << "the file changed (" << context_ << ")";
    }
    CDFsetValidate(0);
  }

  // Writes to a file: a new attribute with entries, replaced and new gEntries and a new
  // zVariable. A file that passed validation must pass it again afterwards; one opened
  // without validation must only give known statuses.
  void WriteAndReopen(const std::vector<unsigned char> &bytes, bool validated) {
    const std::string path = Path("w.cdf");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CDFsetValidate(validated ? VALIDATE_MODE_ON : 0);
    CDFid id = nullptr;
    const CDFstatus s = CallCDFlib(FN_OPEN, IT_CDF, Path("w").c_str(), &id, FN_END);
    Check(s, "open to write");
    if (s >= kLastWarning) {
      ++written_;
      long num = -1, dims[1] = {2}, varys[1] = {VARY};
      const std::int32_t ints[2] = {5, 6};
      Check(CallCDFlib(FN_CREATE, IT_ATTR, "NEWATTR", VARIABLE_SCOPE, &num, FN_END), "create attribute");
      Check(CallCDFlib(FN_SELECT, IT_ZENTRY, 1L, FN_PUT, IT_ZENTRY_DATA, CDF_INT4, 2L, ints, FN_END), "zEntry");
      Check(CallCDFlib(FN_SELECT, IT_RENTRY, 0L, FN_PUT, IT_RENTRY_DATA, CDF_CHAR, 3L, "abc", FN_END), "rEntry");
      Check(CallCDFlib(FN_SELECT, IT_ATTR, 0L, FN_SELECT, IT_GENTRY, 7L, FN_PUT, IT_GENTRY_DATA, CDF_INT4, 1L, ints,
                       FN_END),
            "gEntry");
      Check(CallCDFlib(FN_SELECT, IT_ATTR, 0L, FN_SELECT, IT_GENTRY, 0L, FN_PUT, IT_GENTRY_DATA, CDF_INT4, 2L, ints,
                       FN_END),
            "gEntry replaced");
      Check(CallCDFlib(FN_CREATE, IT_ZVAR, "newz", CDF_INT4, 1L, 1L, dims, VARY, varys, &num, FN_END), "create zVar");
      const CDFstatus closed = CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
      Check(closed, "close after writes");
      if (const char *keep = std::getenv("CDF_DAMAGE_KEEP")) {  // the files before and after, to hunt a finding
        std::ofstream(std::string(keep) + "/before.cdf", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::filesystem::copy_file(path, std::string(keep) + "/after.cdf",
                                   std::filesystem::copy_options::overwrite_existing);
      }
      if (closed == CDF_OK) {
        const CDFstatus again = CallCDFlib(FN_OPEN, IT_CDF, Path("w").c_str(), &id, FN_END);
        Check(again, "reopen");
        if (validated && s == CDF_OK && again != CDF_OK)
          ADD_FAILURE() << "writes left a file that fails validation: " << again << " (" << context_ << ")";
        if (again >= kLastWarning) Check(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close");
      }
    }
    CDFsetValidate(0);
  }

  std::vector<unsigned char> value_ = std::vector<unsigned char>(kValueBuffer);
  std::string context_;
  long calls_ = 0, opened_ = 0, written_ = 0;
};

TEST_F(DamagedFiles, GoodFilesOpenAndWalkCleanly) {
  for (const Seed &seed : {MakeFull(), MakeSmall(), MakeIndexed()}) {
    context_ = seed.name;
    ASSERT_GT(seed.records.size(), 3u) << seed.name;
    // The table file is a set of records, not a consistent file: validation refuses it.
    CDFsetValidate(seed.name == "indexed" ? 0 : VALIDATE_MODE_ON);
    CDFid id = nullptr;
    ASSERT_EQ(CallCDFlib(FN_OPEN, IT_CDF, Path(seed.name).c_str(), &id, FN_END), CDF_OK) << seed.name;
    Walk();
    EXPECT_EQ(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), CDF_OK);
    CDFsetValidate(0);
  }
}

TEST_F(DamagedFiles, MutatedFilesGiveKnownStatuses) {
  const std::vector<Seed> seeds = {MakeFull(), MakeSmall(), MakeIndexed()};
  const long count = EnvLong("CDF_DAMAGE_COUNT", kDefaultMutations);
  const auto seedValue = static_cast<std::uint64_t>(EnvLong("CDF_DAMAGE_SEED", kDefaultSeed));
  std::mt19937_64 rng(seedValue);
  const long only = EnvLong("CDF_DAMAGE_ONLY", -1);  // one mutation of the sequence, to hunt a finding
  for (long i = 0; i < count; ++i) {
    const Seed &seed = seeds[i % seeds.size()];
    std::string what;
    const std::vector<unsigned char> bytes = Mutate(seed, rng, &what);
    if (only >= 0 && i != only) continue;
    context_ = "mutation " + std::to_string(i) + " of " + seed.name + ": " + what;
    if (std::getenv("CDF_DAMAGE_TRACE") != nullptr) fprintf(stderr, "%s\n", context_.c_str());
    alarm(kHangSeconds);
    OpenAndWalk(bytes);
    WriteAndReopen(bytes, true);
    WriteAndReopen(bytes, false);
    alarm(0);
  }
  // The walk must have reached files that open, not stopped at open every time.
  if (only < 0) {
    EXPECT_GT(opened_, count / 4);
  }
  RecordProperty("opened", static_cast<int>(opened_));
  RecordProperty("calls", static_cast<int>(calls_));
  RecordProperty("written", static_cast<int>(written_));
}

}  // namespace
}  // namespace cdf::test
