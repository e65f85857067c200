// Hyper reads and writes through CDFlib: the edge cases of the walk, random selections
// in every kind of variable against a plain reference, the refusals of selections
// outside the variable, and the walk without memory for a record copy.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/testing.h"
#include "engine/stream/file_io.h"
#include "tests/engine/vars/hyper_fixture.h"

namespace cdf::test {
namespace {

constexpr std::int32_t kInt4Pad = -2147483647;  // the default pad of CDF_INT4
constexpr unsigned char kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 32;

// A caller's buffer with guard bytes on both sides.
struct Guarded {
  explicit Guarded(std::size_t bytes, unsigned char fill = 0) : all(bytes + 2 * kGuardBytes, kGuard) {
    std::memset(all.data() + kGuardBytes, fill, bytes);
  }
  unsigned char *data() { return all.data() + kGuardBytes; }
  std::size_t size() const { return all.size() - 2 * kGuardBytes; }
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < kGuardBytes; ++i)
      if (all[i] != kGuard || all[all.size() - 1 - i] != kGuard) return false;
    return true;
  }
  std::vector<std::int32_t> Int4s() const {
    std::vector<std::int32_t> v(size() / 4);
    std::memcpy(v.data(), all.data() + kGuardBytes, v.size() * 4);
    return v;
  }
  std::vector<unsigned char> all;
};

// How a variable's records are stored.
struct Kind {
  const char *what;
  std::int32_t sparse;  // sparse-records mode
  std::int32_t codec;   // compression type, 0 none
  std::int32_t parm;
  bool multiFile;
};
const Kind kKinds[] = {
    {"standard", 0, 0, 0, false},
    {"sparse pad", PAD_SPARSERECORDS, 0, 0, false},
    {"sparse previous", PREV_SPARSERECORDS, 0, 0, false},
    {"run-length", 0, COMPRESSION_RLE, 0, false},
    {"Huffman", 0, COMPRESSION_HUFF, 0, false},
    {"adaptive Huffman", 0, COMPRESSION_AHUFF, 0, false},
    {"GZIP", 0, COMPRESSION_GZIP, 6, false},
    {"sparse GZIP", PAD_SPARSERECORDS, COMPRESSION_GZIP, 9, false},
    {"multi-file", 0, 0, 0, true},
};

class Hyper : public ValuesTest {
 public:
  using Def = VarDef;

 protected:
  // Creates a CDF of the kind, majority and encoding with one zVariable per definition.
  void CreateKind(const std::string &name, const Kind &kind, long majority, long encoding,
                  const std::vector<std::pair<VarDef, Shape>> &defs) {
    ASSERT_NE(Create(name), nullptr);
    if (kind.multiFile) {
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END));
    }
    if (encoding != HOST_ENCODING) {
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_ENCODING, encoding, FN_END));
    }
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_CDF_MAJORITY, majority, FN_END));
    for (const auto &[def, shape] : defs) {
      long num = -1;
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ZVAR, def.name.c_str(), def.dataType, def.numElems,
                                   static_cast<long>(shape.sizes.size()),
                                   shape.sizes.empty() ? nullptr : shape.sizes.data(), shape.recVary ? VARY : NOVARY,
                                   shape.varys.empty() ? nullptr : shape.varys.data(), &num, FN_END));
    }
    for (long n = 0; n < static_cast<long>(defs.size()); ++n) {
      if (kind.codec) MakeCompressed(n, kind.codec, kind.parm);
      if (kind.sparse) SetVdr(n, SEL_VDR_SPARSE_RECORDS, kind.sparse);
      if (!kind.multiFile) SetVdr(n, SEL_VDR_BLOCKING_FACTOR, 3);
    }
  }
  void CreateOne(const std::string &name, const Kind &kind, long majority, const Shape &shape,
                 long dataType = CDF_INT4) {
    CreateKind(name, kind, majority, HOST_ENCODING, {{VarDef{"v", dataType, 1, {}, VARY}, shape}});
  }
  static CDFstatus GetHyper(long var, const Selection &s, void *buffer) {
    SelectZ(var, s);
    return CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, buffer, FN_END);
  }
  static CDFstatus PutHyper(long var, const Selection &s, const void *buffer) {
    SelectZ(var, s);
    return CallCDFlib(FN_PUT, IT_ZVAR_HYPERDATA, buffer, FN_END);
  }
  // Writes records 0..records-1 of an INT4 variable with value r * 100 + i.
  static void FillCounting(long var, long records, long values) {
    for (long r = 0; r < records; ++r) {
      std::vector<std::int32_t> v(static_cast<std::size_t>(values));
      for (long i = 0; i < values; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(r * 100 + i);
      const CDFstatus s = PutRecord(var, r, v.data());
      ASSERT_TRUE(s == CDF_OK || s == DID_NOT_COMPRESS) << s;
    }
  }
};

bool Ok(CDFstatus s) { return s == CDF_OK || s == DID_NOT_COMPRESS; }

// ---------------------------------------------------------------- edge cases

// Expected values from numpy slicing of np.arange(12) laid out as [4, 3]:
//   row:    a.reshape(4, 3)[1:3, 0:3].ravel()                    -> 3..8
//   column: a.reshape((4, 3), order='F')[0:4, 2:3].ravel('F')     -> 8..11
//   2 x 4:  np.arange(8).reshape(2, 4)[0:2, 0:4:2].ravel()       -> 0, 2, 4, 6
struct GridCase {
  const char *what;
  long majority;
  std::vector<long> sizes;
  Selection sel;
  std::vector<std::int32_t> values;  // value offsets in each stored record
};

TEST_F(Hyper, GridsOfOneVariableInEitherMajorityForEveryKind) {
  const GridCase cases[] = {
      {"scalar, 5 records", ROW_MAJOR, {}, {0, 5, 1, {}, {}, {}}, {0}},
      {"row [4,3] rows 1-2", ROW_MAJOR, {4, 3}, {1, 2, 1, {1, 0}, {2, 3}, {1, 1}}, {3, 4, 5, 6, 7, 8}},
      {"column [4,3] column 2", COL_MAJOR, {4, 3}, {1, 2, 1, {0, 2}, {4, 1}, {1, 1}}, {8, 9, 10, 11}},
      {"row 2x4 every second", ROW_MAJOR, {2, 4}, {0, 1, 1, {0, 0}, {2, 2}, {1, 2}}, {0, 2, 4, 6}},
  };
  int file = 0;
  for (const Kind &kind : kKinds)
    for (const GridCase &c : cases) {
      SCOPED_TRACE(std::string(kind.what) + ": " + c.what);
      Shape shape{c.sizes, std::vector<long>(c.sizes.size(), VARY), true};
      CreateOne("grid" + std::to_string(file++), kind, c.majority, shape);
      long values = 1;
      for (long size : c.sizes) values *= size;
      FillCounting(0, 6, values);
      const std::size_t per = c.values.size();
      Guarded got(4 * per * static_cast<std::size_t>(c.sel.count));
      EXPECT_EQ(CDF_OK, GetHyper(0, c.sel, got.data()));
      EXPECT_TRUE(got.GuardsIntact());
      std::vector<std::int32_t> expect;
      for (long i = 0; i < c.sel.count; ++i)
        for (std::int32_t v : c.values) expect.push_back(static_cast<std::int32_t>((c.sel.first + i) * 100 + v));
      EXPECT_EQ(got.Int4s(), expect);
      // Written back negated, the selected values change and no other.
      std::vector<std::int32_t> negated(expect.size());
      for (std::size_t i = 0; i < expect.size(); ++i) negated[i] = -expect[i];
      EXPECT_TRUE(Ok(PutHyper(0, c.sel, negated.data())));
      for (long r = 0; r < 6; ++r) {
        std::vector<std::int32_t> record(static_cast<std::size_t>(values));
        ASSERT_EQ(CDF_OK, GetRecord(0, r, record.data()));
        for (long i = 0; i < values; ++i) {
          const bool selected = r >= c.sel.first && r < c.sel.first + c.sel.count &&
                                std::find(c.values.begin(), c.values.end(), i) != c.values.end();
          const auto plain = static_cast<std::int32_t>(r * 100 + i);
          EXPECT_EQ(record[static_cast<std::size_t>(i)], selected ? -plain : plain) << r << " " << i;
        }
      }
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    }
}

// A dimension that does not vary holds one slice for all its indices: read with count 3
// it gives the slice three times; written with count 3 the third slice stays.
TEST_F(Hyper, ANonVaryingDimensionReadsItsSliceAndKeepsTheLastWritten) {
  for (const long majority : {ROW_MAJOR, COL_MAJOR}) {
    SCOPED_TRACE(majority);
    // Dimension 0 of size 3 does not vary, dimension 1 of size 2 does: 2 stored values.
    CreateOne(majority == ROW_MAJOR ? "novary_row" : "novary_col", kKinds[0], majority, {{3, 2}, {NOVARY, VARY}, true});
    const std::int32_t stored[2] = {10, 11};
    ASSERT_EQ(CDF_OK, PutRecord(0, 0, stored));
    const Selection all{0, 1, 1, {0, 0}, {3, 2}, {1, 1}};
    Guarded got(24);
    EXPECT_EQ(CDF_OK, GetHyper(0, all, got.data()));
    EXPECT_TRUE(got.GuardsIntact());
    // Row: (d0, d1) with d1 fastest; column: d0 fastest, so each value appears 3 times.
    const std::vector<std::int32_t> expect = majority == ROW_MAJOR ? std::vector<std::int32_t>{10, 11, 10, 11, 10, 11}
                                                                   : std::vector<std::int32_t>{10, 10, 10, 11, 11, 11};
    EXPECT_EQ(got.Int4s(), expect);
    // Written in packed order, the value written last for each stored value stays.
    const std::int32_t in[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(CDF_OK, PutHyper(0, all, in));
    std::int32_t back[2] = {0, 0};
    ASSERT_EQ(CDF_OK, GetRecord(0, 0, back));
    EXPECT_EQ(back[0], majority == ROW_MAJOR ? 5 : 3);
    EXPECT_EQ(back[1], 6);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
}

// A variable whose records do not vary: every selected record is record 0, in every
// kind, without VIRTUAL_RECORD_DATA once record 0 is written.
TEST_F(Hyper, RecordsThatDoNotVaryReadAsRecordZeroInEveryKind) {
  int file = 0;
  for (const Kind &kind : kKinds) {
    SCOPED_TRACE(kind.what);
    CreateOne("norec" + std::to_string(file++), kind, ROW_MAJOR, {{3}, {VARY}, false});
    const Selection whole{0, 4, 2, {0}, {3}, {1}};
    const Selection part{0, 4, 2, {1}, {2}, {1}};
    // Never written: pads, VIRTUAL_RECORD_DATA.
    Guarded empty(4 * 12);
    EXPECT_EQ(VIRTUAL_RECORD_DATA, GetHyper(0, whole, empty.data()));
    EXPECT_EQ(empty.Int4s(), std::vector<std::int32_t>(12, kInt4Pad));
    // Written with count 4: the fourth record reaches record 0.
    const std::int32_t in[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_TRUE(Ok(PutHyper(0, whole, in)));
    Guarded got(4 * 12);
    EXPECT_EQ(CDF_OK, GetHyper(0, whole, got.data()));
    EXPECT_TRUE(got.GuardsIntact());
    EXPECT_EQ(got.Int4s(), (std::vector<std::int32_t>{10, 11, 12, 10, 11, 12, 10, 11, 12, 10, 11, 12}));
    Guarded some(4 * 8);
    EXPECT_EQ(CDF_OK, GetHyper(0, part, some.data()));
    EXPECT_TRUE(some.GuardsIntact());
    EXPECT_EQ(some.Int4s(), (std::vector<std::int32_t>{11, 12, 11, 12, 11, 12, 11, 12}));
    // A partial write keeps the last record's part.
    const std::int32_t partIn[8] = {-1, -2, -3, -4, -5, -6, -7, -8};
    EXPECT_TRUE(Ok(PutHyper(0, part, partIn)));
    std::int32_t back[3] = {0, 0, 0};
    EXPECT_EQ(CDF_OK, GetRecord(0, 0, back));
    EXPECT_EQ(std::vector<std::int32_t>(back, back + 3), (std::vector<std::int32_t>{10, -7, -8}));
    EXPECT_EQ(ZItem(0, IT_ZVAR_MAX_REC), 0);
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
}

// A partial write into a record never written: pads around the values, CDF_OK; a
// partial read of a record never written: VIRTUAL_RECORD_DATA.
TEST_F(Hyper, PartialWritesIntoNewRecordsLeavePadsInEveryKind) {
  int file = 0;
  for (const bool noCopy : {false, true})
    for (const Kind &kind : kKinds) {
      SCOPED_TRACE(std::string(kind.what) + (noCopy ? " without a record copy" : ""));
      // 4 x 5 INT4: 80 bytes per record, a size no other allocation here asks for.
      CreateOne("newrec" + std::to_string(file++), kind, ROW_MAJOR, {{4, 5}, {VARY, VARY}, true});
      FillCounting(0, 1, 20);
      if (noCopy) cdf::testing::FailMemoryOfSize(80);
      const Selection sel{3, 1, 1, {1, 1}, {2, 2}, {2, 3}};
      const std::int32_t in[4] = {7, 8, 9, 10};
      Guarded missing(16);
      EXPECT_EQ(VIRTUAL_RECORD_DATA, GetHyper(0, sel, missing.data()));
      EXPECT_EQ(CDF_OK, PutHyper(0, sel, in));
      cdf::testing::FailMemoryOfSize(0);
      std::int32_t back[20];
      EXPECT_EQ(CDF_OK, GetRecord(0, 3, back));
      std::vector<std::int32_t> expect(20, kInt4Pad);
      expect[1 * 5 + 1] = 7, expect[1 * 5 + 4] = 8, expect[3 * 5 + 1] = 9, expect[3 * 5 + 4] = 10;
      EXPECT_EQ(std::vector<std::int32_t>(back, back + 20), expect);
      ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    }
}

// ---------------------------------------------------------------- random selections

// One variable of the random runs: its definition, shape and stored records.
struct Modelled {
  Hyper::Def def;
  Shape shape;
  int valueBytes = 0;
  std::map<std::int64_t, std::vector<unsigned char>> records;
  std::int64_t StoredValues() const {
    std::int64_t n = 1;
    for (std::size_t d = 0; d < shape.sizes.size(); ++d)
      if (shape.varys[d] == VARY) n *= shape.sizes[d];
    return n;
  }
};

// Value bytes of one type that every encoding carries unchanged through a round trip.
void RandomValue(std::mt19937 &gen, long dataType, int bytes, unsigned char *out) {
  if (dataType == CDF_CHAR) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>('a' + gen() % 26);
  } else if (dataType == CDF_EPOCH16) {
    const double parts[2] = {static_cast<double>(gen() % 100000) * 1.5, static_cast<double>(gen() % 1000)};
    std::memcpy(out, parts, 16);
  } else {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(gen());
  }
}

std::vector<Modelled> RandomVariables(std::mt19937 &gen) {
  const std::pair<long, long> types[] = {{CDF_INT1, 1}, {CDF_INT2, 1}, {CDF_INT4, 1},
                                         {CDF_INT8, 1}, {CDF_EPOCH16, 1}, {CDF_CHAR, 5}};
  std::vector<Modelled> out;
  for (const auto &[type, elems] : types) {
    Modelled m;
    m.def = Hyper::Def{"t" + std::to_string(out.size()), type, elems, {}, VARY};
    const int dims = static_cast<int>(gen() % 5);
    for (int d = 0; d < dims; ++d) {
      m.shape.sizes.push_back(1 + static_cast<long>(gen() % 4));
      m.shape.varys.push_back(gen() % 4 == 0 ? NOVARY : VARY);
    }
    m.shape.recVary = gen() % 5 != 0;
    m.valueBytes = static_cast<int>(CDFelemSize(type) * elems);
    out.push_back(m);
  }
  return out;
}

Selection RandomSelection(std::mt19937 &gen, const Shape &shape, long records) {
  Selection s;
  s.interval = 1 + static_cast<long>(gen() % 3);
  s.first = static_cast<long>(gen() % records);
  s.count = 1 + static_cast<long>(gen() % ((records - 1 - s.first) / s.interval + 1));
  for (long size : shape.sizes) {
    const long interval = 1 + static_cast<long>(gen() % 2);
    const long index = static_cast<long>(gen() % size);
    const long count = 1 + static_cast<long>(gen() % ((size - 1 - index) / interval + 1));
    s.indices.push_back(index), s.counts.push_back(count), s.intervals.push_back(interval);
  }
  // Sometimes whole dimensions, so that whole records and contiguous tails occur.
  if (gen() % 3 == 0)
    for (std::size_t d = 0; d < shape.sizes.size(); ++d)
      s.indices[d] = 0, s.counts[d] = shape.sizes[d], s.intervals[d] = 1;
  return s;
}

class HyperRandom : public Hyper {
 protected:
  static constexpr long kRecords = 9;

  // Every variable's records written whole, then random hyper reads and writes checked
  // against the reference; finally every record read back whole.
  void Run(const std::string &name, const Kind &kind, long majority, long encoding, std::uint32_t seed,
           bool noCopy) {
    std::mt19937 gen(seed);
    std::vector<Modelled> vars = RandomVariables(gen);
    std::vector<std::pair<VarDef, Shape>> defs;
    for (const Modelled &m : vars) defs.push_back({m.def, m.shape});
    CreateKind(name, kind, majority, encoding, defs);
    for (long v = 0; v < static_cast<long>(vars.size()); ++v) {
      Modelled &m = vars[static_cast<std::size_t>(v)];
      const std::int64_t bytes = m.StoredValues() * m.valueBytes;
      for (long r = 0; r < (m.shape.recVary ? kRecords : 1); ++r) {
        std::vector<unsigned char> record(static_cast<std::size_t>(bytes));
        for (std::int64_t i = 0; i < m.StoredValues(); ++i)
          RandomValue(gen, m.def.dataType, m.valueBytes, record.data() + i * m.valueBytes);
        ASSERT_TRUE(Ok(PutRecord(v, r, record.data())));
        m.records[r] = record;
      }
    }
    const bool rowMajor = majority == ROW_MAJOR;
    for (int step = 0; step < 120; ++step) {
      const long v = static_cast<long>(gen() % vars.size());
      Modelled &m = vars[static_cast<std::size_t>(v)];
      const Selection sel = RandomSelection(gen, m.shape, kRecords);
      const std::vector<Place> places = Reference(m.shape, sel, rowMajor);
      const std::size_t vb = static_cast<std::size_t>(m.valueBytes);
      if (noCopy) cdf::testing::FailMemoryOfSize(static_cast<std::size_t>(m.StoredValues() * m.valueBytes));
      if (gen() % 2 == 0) {
        Guarded in(places.size() * vb);
        for (std::size_t i = 0; i < places.size(); ++i) RandomValue(gen, m.def.dataType, m.valueBytes, in.data() + i * vb);
        const CDFstatus s = PutHyper(v, sel, in.data());
        ASSERT_TRUE(Ok(s)) << s << " step " << step;
        // Every selected value written in turn: the last one for a place stays.
        for (std::size_t i = 0; i < places.size(); ++i)
          std::memcpy(m.records[places[i].record].data() + places[i].value * m.valueBytes, in.data() + i * vb, vb);
      } else {
        Guarded got(places.size() * vb, 0x5A);
        ASSERT_EQ(CDF_OK, GetHyper(v, sel, got.data())) << "step " << step;
        ASSERT_TRUE(got.GuardsIntact()) << "step " << step;
        for (std::size_t i = 0; i < places.size(); ++i)
          ASSERT_EQ(0, std::memcmp(got.data() + i * vb,
                                   m.records[places[i].record].data() + places[i].value * m.valueBytes, vb))
              << "step " << step << " value " << i;
      }
      cdf::testing::FailMemoryOfSize(0);
    }
    Reopen(name);
    for (long v = 0; v < static_cast<long>(vars.size()); ++v)
      for (const auto &[r, bytes] : vars[static_cast<std::size_t>(v)].records) {
        std::vector<unsigned char> back(bytes.size());
        ASSERT_EQ(CDF_OK, GetRecord(v, static_cast<long>(r), back.data()));
        ASSERT_EQ(back, bytes) << "variable " << v << " record " << r;
      }
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  }
};

TEST_F(HyperRandom, EveryKindAnswersLikeTheReferenceInBothMajorities) {
  int file = 0;
  for (const long majority : {ROW_MAJOR, COL_MAJOR})
    for (const Kind &kind : kKinds) {
      // The network encoding on alternate files: the values convert on the way.
      const long encoding = file % 2 ? NETWORK_ENCODING : HOST_ENCODING;
      SCOPED_TRACE(std::string(kind.what) + (majority == ROW_MAJOR ? " row" : " column") +
                   (encoding == NETWORK_ENCODING ? " network" : " host"));
      // The same seed for every kind: the same variables and selections.
      Run("random" + std::to_string(file++), kind, majority, encoding, 1000 + static_cast<std::uint32_t>(majority),
          false);
    }
}

// Without memory for a record copy every run moves on its own: the same bytes.
TEST_F(HyperRandom, WithoutARecordCopyTheSameValuesMove) {
  int file = 0;
  for (const long majority : {ROW_MAJOR, COL_MAJOR})
    for (const Kind &kind : {kKinds[0], kKinds[2], kKinds[6], kKinds[8]}) {
      SCOPED_TRACE(std::string(kind.what) + (majority == ROW_MAJOR ? " row" : " column"));
      Run("nocopy" + std::to_string(file++), kind, majority, HOST_ENCODING, 1000 + static_cast<std::uint32_t>(majority), true);
    }
}

// ---------------------------------------------------------------- refusals

// The file's bytes after the CDF is closed.
class HyperRefusals : public Hyper {
 protected:
  void SetUp() override {
    Hyper::SetUp();
    CreateOne("refuse", kKinds[0], ROW_MAJOR, {{5}, {VARY}, true});
    FillCounting(0, 2, 5);
    Reopen("refuse");
    before_ = FileBytes();
  }
  std::vector<unsigned char> FileBytes() {
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_END));
    return Bytes(Path("refuse.cdf"));
  }
  // The selection refused by get and put with status, the buffer and the file
  // untouched, the CDF still usable.
  void ExpectRefused(const Selection &sel, CDFstatus status) {
    Guarded buffer(4 * 64, 0x11);
    const Guarded untouched = buffer;
    EXPECT_EQ(status, GetHyper(0, sel, buffer.data()));
    EXPECT_EQ(buffer.all, untouched.all);
    EXPECT_EQ(status, PutHyper(0, sel, buffer.data()));
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CONFIRM, IT_CDF_CHECK, FN_END));
    EXPECT_EQ(FileBytes(), before_);
    EXPECT_EQ(ZItem(0, IT_ZVAR_MAX_REC), 1);
  }
  std::vector<unsigned char> before_;
};

TEST_F(HyperRefusals, ALastIndexAtTheSizeIsABadDimIndex) {
  // Index 3, count 2, interval 2 on a dimension of size 5: 3 + 2 = 5.
  ExpectRefused({0, 1, 1, {3}, {2}, {2}}, BAD_DIM_INDEX);
  Guarded ok(8);
  EXPECT_EQ(CDF_OK, GetHyper(0, {0, 1, 1, {3}, {2}, {1}}, ok.data()));
  EXPECT_EQ(ok.Int4s(), (std::vector<std::int32_t>{3, 4}));
}

TEST_F(HyperRefusals, ALastIndexBeyondThirtyTwoBitsIsABadDimIndex) {
  // (65536 - 1) x 65537 + 0 = 2^32 - 1: -1 in 32 bits.
  ExpectRefused({0, 1, 1, {0}, {65536}, {65537}}, BAD_DIM_INDEX);
}

TEST_F(HyperRefusals, RecordsOutsideZeroToTheLargestRecordAreABadRecNum) {
  // IT_ZVARS_REC_NUMBER does not test its value.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVAR, 0L, FN_END));
  Guarded buffer(20);
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_ZVARS_REC_NUMBER, -1L, FN_END));
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, buffer.data(), FN_END));
  EXPECT_EQ(BAD_REC_NUM, CallCDFlib(FN_PUT, IT_ZVAR_HYPERDATA, buffer.data(), FN_END));
  // First 2^31 - 10, 4 records at interval 5: the last is 2^31 + 5.
  ExpectRefused({2147483638L, 4, 5, {0}, {5}, {1}}, BAD_REC_NUM);
  Guarded last(20);
  EXPECT_EQ(VIRTUAL_RECORD_DATA, GetHyper(0, {2147483637L, 2, 5, {0}, {1}, {1}}, last.data()));
}

// rVariables: no record selected reads and writes nothing.
TEST_F(Hyper, ASelectionOfNoRecordsMovesNothing) {
  ASSERT_NE(Create("norecords", {3}), nullptr);
  long varys[1] = {VARY}, num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "vary", CDF_INT4, 1L, VARY, varys, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "fixed", CDF_INT4, 1L, NOVARY, varys, &num, FN_END));
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVARS_REC_NUMBER, 4L, IT_RVARS_REC_COUNT, 0L, FN_END));
  for (long var : {0L, 1L}) {
    Guarded buffer(12, 0x33);
    const Guarded untouched = buffer;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, var, FN_END));
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_RVAR_HYPERDATA, buffer.data(), FN_END));
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_RVAR_HYPERDATA, buffer.data(), FN_END));
    EXPECT_EQ(buffer.all, untouched.all);
    long maxRec = 0;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_RVAR_MAX_REC, &maxRec, FN_END));
    EXPECT_EQ(maxRec, -1);
  }
}

// rVariables in zMode 0 use the selection shared by all rVariables; in zMode 2 an
// rVariable is a zVariable with its own selection.
TEST_F(Hyper, RVariablesUseTheSharedSelectionInZModeZeroAndTheirOwnOtherwise) {
  ASSERT_NE(Create("rvars", {4}), nullptr);
  long varys[1] = {VARY}, num = -1;
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, "r", CDF_INT4, 1L, VARY, varys, &num, FN_END));
  long idx[1] = {1}, cnt[1] = {2}, itv[1] = {2};
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_RVAR, 0L, IT_RVARS_REC_NUMBER, 2L, IT_RVARS_REC_COUNT, 2L,
                               IT_RVARS_DIM_INDICES, idx, IT_RVARS_DIM_COUNTS, cnt, IT_RVARS_DIM_INTERVALS, itv,
                               FN_END));
  const std::int32_t in[4] = {21, 23, 31, 33};
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_PUT, IT_RVAR_HYPERDATA, in, FN_END));
  // Records 0 and 1 were padded, 2 and 3 hold the values at indices 1 and 3.
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_SELECT, IT_CDF_ZMODE, 2L, FN_END));
  SelectZ(0, {0, 4, 1, {0}, {4}, {1}});
  Guarded got(4 * 16);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, got.data(), FN_END));
  std::vector<std::int32_t> expect(16, kInt4Pad);
  expect[9] = 21, expect[11] = 23, expect[13] = 31, expect[15] = 33;
  EXPECT_EQ(got.Int4s(), expect);
  EXPECT_EQ(ILLEGAL_IN_zMODE, CallCDFlib(FN_GET, IT_RVAR_HYPERDATA, got.data(), FN_END));
}

// A read failure of the values layer ends the hyper read with its status after the
// records before it were delivered, and takes the CDF down.
TEST_F(Hyper, AFailureBelowEndsTheReadAndTakesTheCdfDown) {
  // Records of 256 KiB: whole pages, read from the file record by record.
  constexpr long kValues = 65536;
  CreateOne("failing", kKinds[0], ROW_MAJOR, {{kValues}, {VARY}, true});
  FillCounting(0, 6, kValues);
  // The reads one record takes from a file just opened (its index included).
  Reopen("failing");
  const Selection sel{0, 3, 2, {0}, {kValues}, {1}};
  Guarded got(4 * 3 * kValues, 0x77);
  SelectZ(0, {0, 1, 1, {0}, {kValues}, {1}});
  testing::ClearIoFailures();
  ASSERT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, got.data(), FN_END));
  const long perRecord = testing::IoCallCount(testing::IoOp::kRead);
  Reopen("failing");
  SelectZ(0, sel);
  // The first record is read, the next read fails.
  testing::ClearIoFailures();
  testing::FailIoNth(testing::IoOp::kRead, perRecord + 1, 1000);
  const CDFstatus s = CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, got.data(), FN_END);
  testing::ClearIoFailures();
  EXPECT_LT(s, -2000);
  EXPECT_TRUE(got.GuardsIntact());
  const std::vector<std::int32_t> values = got.Int4s();
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[kValues - 1], kValues - 1);
  EXPECT_EQ(NO_MORE_ACCESS, CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, got.data(), FN_END));
}

}  // namespace
}  // namespace cdf::test
