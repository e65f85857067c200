// Fuzz target: the input decodes into a short program of operations on a new file
// (rVariables and zVariables of any type and shape, attributes of both scopes, entries
// of every kind as values and as strings, renames, the file's encoding, majority and
// checksum, whole records by hyper puts and single values of zVariables, compression
// and sparseness settings, deletes of entries, variables and record ranges, close and
// reopen), run against the library and against a plain model of
// what was written. Operations the model knows to be sound must succeed; whatever the
// library accepted is in the model. The file's facts are compared with the model
// before every close and after every reopen, which must pass validation.
//
// The program's bytes: one header byte (rDimension count and sizes follow), then
// operations of one code byte and their argument bytes; a program that runs out of bytes
// reads zeros and ends.
//
// Built with CDF_FUZZ_LEGACY set to 1 (write_legacy_target.cpp), the programs run on a
// file of the legacy generation, created in backward-compatibility mode; the model then
// expects what that generation does differently (see Legacy below).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/strings.h"
#include "fuzz/fuzz_support.h"

#ifndef CDF_FUZZ_LEGACY
#define CDF_FUZZ_LEGACY 0
#endif

namespace cdf::fuzz {
namespace {

// Legacy: the file is of the legacy generation. It holds no CDF_INT8, CDF_EPOCH16 or
// CDF_TIME_TT2000 values (variables, entries and data specifications of those types are
// refused) and keeps names of at most 64 characters.
constexpr bool kLegacy = CDF_FUZZ_LEGACY != 0;
bool RefusedType(long type) {
  return kLegacy && (type == CDF_INT8 || type == CDF_EPOCH16 || type == CDF_TIME_TT2000);
}
constexpr std::size_t kNameLength = kLegacy ? 64 : 256;

// Operations a program runs at most (each is cheap; the closes dominate).
constexpr int kMaxOps = 48;
// Reopens a program makes at most.
constexpr int kMaxReopens = 4;
// The data types of the format with their element sizes.
struct TypeRow {
  long type;
  long size;
};
constexpr TypeRow kTypes[] = {{CDF_INT1, 1},     {CDF_INT2, 2},        {CDF_INT4, 4},  {CDF_INT8, 8},  {CDF_UINT1, 1},
                              {CDF_UINT2, 2},    {CDF_UINT4, 4},       {CDF_REAL4, 4}, {CDF_REAL8, 8}, {CDF_EPOCH, 8},
                              {CDF_EPOCH16, 16}, {CDF_TIME_TT2000, 8}, {CDF_BYTE, 1},  {CDF_FLOAT, 4}, {CDF_DOUBLE, 8},
                              {CDF_CHAR, 1},     {CDF_UCHAR, 1}};
// Encodings whose values come back bit for bit (IEEE layouts only).
constexpr long kExactEncodings[] = {NETWORK_ENCODING, SUN_ENCODING, DECSTATION_ENCODING, IBMPC_ENCODING, HOST_ENCODING};

// The checksum method of none.
constexpr long kNoChecksum = 0;

bool IsChar(long type) { return type == CDF_CHAR || type == CDF_UCHAR; }

// The text rule of character values: every byte after the first NUL is NUL.
void NulAfterFirstNul(std::vector<unsigned char> &bytes) {
  if (auto nul = std::find(bytes.begin(), bytes.end(), 0); nul != bytes.end()) std::fill(nul, bytes.end(), 0);
}

// The program's bytes.
struct Reader {
  const std::uint8_t *at, *end;
  bool Done() const { return at >= end; }
  unsigned U8() { return at < end ? *at++ : 0; }
  unsigned U16() { return U8() << 8 | U8(); }
  std::vector<unsigned char> Bytes(std::size_t n) {
    std::vector<unsigned char> out(n, 0);
    for (auto &b : out) b = static_cast<unsigned char>(U8());
    return out;
  }
  // A name: mostly short and sound (letters, digits, underscore), sometimes any bytes.
  std::string Name(bool *sound) {
    const unsigned form = U8();
    static const char kAlphabet[] = "abcdeXYZ019_";
    std::string name;
    if (form < 224) {
      const unsigned n = 1 + form % 6;
      for (unsigned i = 0; i < n; ++i) name += kAlphabet[U8() % (sizeof kAlphabet - 1)];
      *sound = true;
    } else {
      const unsigned n = form == 255 ? 300 : U8() % 24;
      for (unsigned i = 0; i < n; ++i) name += static_cast<char>(U8() | (form == 255 ? 1 : 0));
      name.resize(std::strlen(name.c_str()));  // what a C caller passes ends at the first NUL
      *sound = false;
    }
    return name;
  }
};

// What was written, as the library must report it.
struct VarModel {
  std::string name;
  long type = 0, elems = 0, recVary = 0;
  std::vector<long> dims, varys;
  // Whole records as written (zVariables varying in every dimension only), the
  // compression and sparseness settings, and whether a range of records went (the
  // last record is then not checked).
  std::map<long, std::vector<unsigned char>> records;
  long compression = COMPRESSION_NONE, sparse = NO_SPARSERECORDS;
  bool holes = false;
};
struct EntryModel {
  long type = 0, elems = 0;
  std::vector<unsigned char> bytes;
};
struct AttrModel {
  std::string name;
  long scope = 0;
  std::map<long, EntryModel> entries[3];  // g, r, z
};
struct FileModel {
  std::vector<long> rDims;
  long encoding = IBMPC_ENCODING, majority = ROW_MAJOR, checksum = kNoChecksum;
  std::vector<VarModel> vars[2];  // r, z
  std::vector<AttrModel> attrs;
  bool VarNameTaken(const std::string &n) const {
    for (const auto &list : vars)
      for (const VarModel &v : list)
        if (v.name == n) return true;
    return false;
  }
  bool AttrNameTaken(const std::string &n) const {
    return std::any_of(attrs.begin(), attrs.end(), [&](const AttrModel &a) { return a.name == n; });
  }
  bool Empty() const { return vars[0].empty() && vars[1].empty() && attrs.empty(); }
};

// Names are kept as the library keeps them: at most kNameLength characters (a longer
// one is cut, with a warning), trailing blanks not counted.
std::string Trimmed(std::string s) {
  if (s.size() > kNameLength) s.resize(kNameLength);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void Expect(bool ok, const char *what, long detail = 0) {
  if (!ok) Fail(what, detail);
}
// A status the model knows must be a success (warnings and information allowed).
void ExpectAccepted(CDFstatus s, const char *what) { Expect(!IsError(s), what, s); }

class Program {
 public:
  Program(const std::uint8_t *data, std::size_t size) : in_{data, data + size} {}

  void Run() {
    std::error_code ec;
    std::filesystem::remove(path_ + ".cdf", ec);
    const unsigned header = in_.U8();
    model_.rDims.resize(header % 4);
    for (long &d : model_.rDims) d = 1 + in_.U8() % 4;
    CDFid id = nullptr;
    const int backward = CDFgetFileBackwardFlag();
    if (kLegacy) CDFsetFileBackward(1);
    const CDFstatus created =
        Known(CallCDFlib(FN_CREATE, IT_CDF, path_.c_str(), static_cast<long>(model_.rDims.size()),
                         model_.rDims.empty() ? nullptr : model_.rDims.data(), &id, FN_END),
              "create");
    if (kLegacy) CDFsetFileBackwardFlag(backward);
    ExpectAccepted(created, "create of a new file");
    if (kLegacy) Expect(GetLong(IT_CDF_VERSION, "version") == 2, "a backward-mode file of the legacy generation");
    for (int op = 0; op < kMaxOps && !in_.Done(); ++op) Step(in_.U8());
    Verify();
    Reopen();
    ExpectAccepted(Known(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close"), "close");
    CloseEverything();
    std::filesystem::remove(path_ + ".cdf", ec);
  }

 private:
  void Step(unsigned code) {
    // Codes from 196 on are the value, setting and delete operations; below, code % 14.
    if (code >= 196) {
      if (trace_) std::fprintf(stderr, "value op %u\n", (code - 196) % 7);
      switch ((code - 196) % 7) {
        case 0: PutRecords(); break;
        case 1: PutOneValue(); break;
        case 2: PutCompression(); break;
        case 3: PutSparseness(); break;
        case 4: DeleteEntry(); break;
        case 5: DeleteVar(); break;
        default: DeleteRecords(); break;
      }
      return;
    }
    if (trace_) std::fprintf(stderr, "op %u\n", code % 14);
    switch (code % 14) {
      case 0: CreateVar(false); break;
      case 1:
      case 2: CreateVar(true); break;
      case 3: CreateAttr(); break;
      case 4:
      case 5: PutEntry(); break;
      case 6: PutStrings(); break;
      case 7: RenameAttr(); break;
      case 8: PutFileSetting(); break;
      case 9:
        if (reopens_ < kMaxReopens) Verify(), Reopen();
        break;
      case 10: Verify(); break;
      case 11: ChangeDataSpec(); break;
      case 12: ChangeScope(); break;
      default: PutEntry(); break;
    }
  }

  // A type from the table, or (rarely) any code; one the file refuses is not sound.
  long Type(bool *sound) {
    const unsigned b = in_.U8();
    const long type =
        b < 240 ? kTypes[b % std::size(kTypes)].type : static_cast<long>(static_cast<signed char>(in_.U8()));
    *sound = b < 240 && !RefusedType(type);
    return type;
  }
  // A type the file refuses must be refused.
  static void ExpectRefusedType(long type, CDFstatus s, const char *what) {
    if (RefusedType(type)) Expect(s == BAD_DATA_TYPE, what, s);
  }
  long Elems(long type, bool *sound) {
    const long b = in_.U8();
    if (b >= 250) {
      *sound = false;
      // (a sound but huge count: the library keeps a pad value of that many elements)
      return b == 255 ? -1 : b == 254 ? 0 : 1L << 16;
    }
    return IsChar(type) ? 1 + b % 24 : 1;
  }

  void CreateVar(bool z) {
    bool soundName = false, soundType = false, soundElems = true;
    VarModel v;
    v.name = in_.Name(&soundName);
    v.type = Type(&soundType);
    v.elems = Elems(v.type, &soundElems);
    v.recVary = in_.U8() % 2 ? VARY : NOVARY;
    bool soundDims = true;
    if (z) {
      const unsigned n = in_.U8();
      v.dims.resize(n < 250 ? n % 5 : 11);
      soundDims = n < 250;
      for (long &d : v.dims) {
        const unsigned b = in_.U8();
        d = b < 250 ? 1 + b % 5 : b == 255 ? 0 : -3;
        soundDims = soundDims && b < 250;
      }
    }
    v.varys.resize(z ? v.dims.size() : model_.rDims.size());
    for (long &vy : v.varys) vy = in_.U8() % 2 ? VARY : NOVARY;
    long num = -1;
    std::vector<long> dims = v.dims, varys = v.varys;
    const CDFstatus s = z ? CallCDFlib(FN_CREATE, IT_ZVAR, v.name.c_str(), v.type, v.elems,
                                       static_cast<long>(dims.size()), dims.empty() ? nullptr : dims.data(), v.recVary,
                                       varys.empty() ? nullptr : varys.data(), &num, FN_END)
                          : CallCDFlib(FN_CREATE, IT_RVAR, v.name.c_str(), v.type, v.elems, v.recVary,
                                       varys.empty() ? nullptr : varys.data(), &num, FN_END);
    Known(s, "create variable");
    ExpectRefusedType(v.type, s, "a variable of a type the legacy generation refuses");
    const bool sound = soundName && soundType && soundElems && soundDims && !model_.VarNameTaken(v.name);
    if (sound) ExpectAccepted(s, "create of a sound variable");
    if (IsError(s)) return;
    Expect(num == static_cast<long>(model_.vars[z].size()), "variable number", num);
    v.name = Trimmed(v.name);
    model_.vars[z].push_back(std::move(v));
  }


  // The element size of a type from the table (0 for another code).
  static long SizeOf(long type) {
    for (const TypeRow &t : kTypes)
      if (t.type == type) return t.size;
    return 0;
  }
  // A zVariable by the program's byte that takes whole-record values (it varies in the
  // records and every dimension, and a record is at most kMaxRecordBytes); -1 if none.
  static constexpr long kMaxRecordBytes = 4096;
  long PickValueVar(long *recordBytes) {
    const unsigned b = in_.U8();
    auto &vars = model_.vars[1];
    if (vars.empty()) return -1;
    const long n = static_cast<long>(b % vars.size());
    const VarModel &v = vars[static_cast<std::size_t>(n)];
    long bytes = SizeOf(v.type) * v.elems;
    for (long d : v.dims) bytes *= d;
    if (v.recVary != VARY || bytes <= 0 || bytes > kMaxRecordBytes ||
        std::any_of(v.varys.begin(), v.varys.end(), [](long vy) { return vy != VARY; }))
      return -1;
    *recordBytes = bytes;
    return n;
  }
  // Selects zVariable n with a hyper selection of count whole records from first.
  CDFstatus SelectRecords(long n, long first, long count) {
    const VarModel &v = model_.vars[1][static_cast<std::size_t>(n)];
    long zeros[CDF_MAX_DIMS] = {0}, ones[CDF_MAX_DIMS], counts[CDF_MAX_DIMS] = {0};
    for (std::size_t d = 0; d < CDF_MAX_DIMS; ++d) ones[d] = 1;
    std::copy(v.dims.begin(), v.dims.end(), counts);
    return Known(CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_SELECT, IT_ZVAR_REC_NUMBER, first, FN_SELECT, IT_ZVAR_REC_COUNT,
                            count, FN_SELECT, IT_ZVAR_REC_INTERVAL, 1L, FN_SELECT, IT_ZVAR_DIM_INDICES, zeros,
                            FN_SELECT, IT_ZVAR_DIM_COUNTS, counts, FN_SELECT, IT_ZVAR_DIM_INTERVALS, ones, FN_END),
                 "select records");
  }
  // Reads record r of zVariable n whole.
  std::vector<unsigned char> ReadRecord(long n, long r, long recordBytes, CDFstatus *status) {
    std::vector<unsigned char> got(static_cast<std::size_t>(recordBytes), 0);
    *status = SelectRecords(n, r, 1);
    if (!IsError(*status)) *status = Known(CallCDFlib(FN_GET, IT_ZVAR_HYPERDATA, got.data(), FN_END), "hyper read");
    return got;
  }

  // Character values read as text: in each value every byte after the first NUL is NUL.
  static void AsText(const VarModel &v, std::vector<unsigned char> &bytes) {
    if (!IsChar(v.type) || v.elems <= 0) return;
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(v.elems)) {
      std::vector<unsigned char> one(bytes.begin() + at, bytes.begin() + at + v.elems);
      NulAfterFirstNul(one);
      std::copy(one.begin(), one.end(), bytes.begin() + at);
    }
  }

  // One or two whole records by a hyper put.
  void PutRecords() {
    long recordBytes = 0;
    const long n = PickValueVar(&recordBytes);
    const long first = in_.U8() % 24, count = 1 + in_.U8() % 2;
    std::vector<unsigned char> bytes = in_.Bytes(static_cast<std::size_t>(recordBytes * count));
    if (n < 0) return;
    ExpectAccepted(SelectRecords(n, first, count), "selection of whole records");
    const CDFstatus s = Known(CallCDFlib(FN_PUT, IT_ZVAR_HYPERDATA, bytes.data(), FN_END), "hyper put");
    ExpectAccepted(s, "hyper put of whole records");
    if (trace_)
      std::fprintf(stderr, "records %ld+%ld of %ld (type %ld): %ld\n", first, count, n,
                   model_.vars[1][static_cast<std::size_t>(n)].type, static_cast<long>(s));
    VarModel &v = model_.vars[1][static_cast<std::size_t>(n)];
    AsText(v, bytes);
    for (long r = 0; r < count; ++r)
      v.records[first + r].assign(bytes.begin() + r * recordBytes, bytes.begin() + (r + 1) * recordBytes);
  }

  // One value at an index of a record; the rest of a new record is what the library
  // reads back for it.
  void PutOneValue() {
    long recordBytes = 0;
    const long n = PickValueVar(&recordBytes);
    const long r = in_.U8() % 24;
    const unsigned at = in_.U8();
    if (n < 0) return;
    VarModel &v = model_.vars[1][static_cast<std::size_t>(n)];
    const long valueBytes = SizeOf(v.type) * v.elems;
    std::vector<unsigned char> value = in_.Bytes(static_cast<std::size_t>(valueBytes));
    const long values = recordBytes / valueBytes, offset = static_cast<long>(at) % values;
    // The index of the offset'th value, in the file's majority.
    long indices[CDF_MAX_DIMS] = {0}, rest = offset;
    const std::size_t nd = v.dims.size();
    for (std::size_t k = 0; k < nd; ++k) {
      const std::size_t d = model_.majority == ROW_MAJOR ? nd - 1 - k : k;
      indices[d] = rest % v.dims[d];
      rest /= v.dims[d];
    }
    const CDFstatus s = Known(CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_SELECT, IT_ZVAR_REC_NUMBER, r, FN_SELECT,
                                         IT_ZVAR_DIM_INDICES, indices, FN_PUT, IT_ZVAR_VALUE, value.data(), FN_END),
                              "value put");
    ExpectAccepted(s, "put of one value");
    AsText(v, value);
    if (trace_)
      std::fprintf(stderr, "value of %ld (type %ld x %ld, %zu dims) record %ld at %ld: %ld\n", n, v.type, v.elems,
                   nd, r, offset, static_cast<long>(s));
    CDFstatus rs = CDF_OK;
    std::vector<unsigned char> record = ReadRecord(n, r, recordBytes, &rs);
    ExpectAccepted(rs, "read of a record just written");
    if (trace_)
      for (std::size_t i = 0; i < value.size(); ++i)
        std::fprintf(stderr, "%02x/%02x ", value[i], record[static_cast<std::size_t>(offset * valueBytes) + i]);
    Expect(std::equal(value.begin(), value.end(), record.begin() + offset * valueBytes), "value read back", offset);
    if (auto it = v.records.find(r); it != v.records.end()) {
      std::copy(value.begin(), value.end(), it->second.begin() + offset * valueBytes);
      Expect(it->second == record, "the other values of a record kept", r);
    }
    v.records[r] = std::move(record);
  }

  // A zVariable by the program's byte; -1 if none.
  long PickZVar() {
    const unsigned b = in_.U8();
    if (model_.vars[1].empty()) return -1;
    return static_cast<long>(b % model_.vars[1].size());
  }

  void PutCompression() {
    const long n = PickZVar();
    const unsigned b = in_.U8();
    static const long kinds[] = {COMPRESSION_NONE, COMPRESSION_RLE, COMPRESSION_HUFF, COMPRESSION_AHUFF,
                                 COMPRESSION_GZIP};
    const long type = b < 250 ? kinds[b % 5] : static_cast<long>(b) - 250;
    const long parms[1] = {type == COMPRESSION_GZIP ? 1 + in_.U8() % 9 : 0};
    if (n < 0) return;
    const CDFstatus s =
        Known(CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_PUT, IT_ZVAR_COMPRESSION, type, parms, FN_END), "compression");
    VarModel &v = model_.vars[1][static_cast<std::size_t>(n)];
    if (trace_) std::fprintf(stderr, "compression %ld of %ld: %ld\n", type, n, static_cast<long>(s));
    if (!IsError(s)) v.compression = type;
  }

  void PutSparseness() {
    const long n = PickZVar();
    const long mode = in_.U8() % 3;
    if (n < 0) return;
    const CDFstatus s =
        Known(CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_PUT, IT_ZVAR_SPARSE_RECORDS, mode, FN_END), "sparseness");
    VarModel &v = model_.vars[1][static_cast<std::size_t>(n)];
    if (v.records.empty() && !v.holes && v.recVary == VARY)
      ExpectAccepted(s, "sparseness of a variable never written");
    if (!IsError(s)) v.sparse = mode;
  }

  void DeleteEntry() {
    const long a = PickAttr();
    const unsigned b = in_.U8();
    const long number = in_.U8() % 24;
    if (a < 0) return;
    AttrModel &attr = model_.attrs[static_cast<std::size_t>(a)];
    const int kind = attr.scope == GLOBAL_SCOPE ? 0 : b % 2 ? 2 : 1;
    static const long select[] = {IT_GENTRY, IT_RENTRY, IT_ZENTRY};
    const CDFstatus s = Known(
        CallCDFlib(FN_SELECT, IT_ATTR, a, FN_SELECT, select[kind], number, FN_DELETE, select[kind], FN_END),
        "delete entry");
    const bool there = attr.entries[kind].count(number) != 0;
    if (there) ExpectAccepted(s, "delete of an entry");
    if (!there) Expect(IsError(s), "delete of a missing entry accepted", s);
    if (!IsError(s)) attr.entries[kind].erase(number);
  }

  void DeleteVar() {
    const bool z = in_.U8() % 2;
    const unsigned b = in_.U8();
    auto &vars = model_.vars[z];
    if (vars.empty()) return;
    const long n = static_cast<long>(b % vars.size());
    const CDFstatus s = Known(
        CallCDFlib(FN_SELECT, z ? IT_ZVAR : IT_RVAR, n, FN_DELETE, z ? IT_ZVAR : IT_RVAR, FN_END), "delete variable");
    ExpectAccepted(s, "delete of a variable");
    if (IsError(s)) return;
    vars.erase(vars.begin() + n);
    // Its entries go; the entries of later variables move down one number.
    for (AttrModel &attr : model_.attrs) {
      if (attr.scope == GLOBAL_SCOPE) continue;
      auto &entries = attr.entries[z ? 2 : 1];
      std::map<long, EntryModel> moved;
      for (auto &[number, e] : entries)
        if (number != n) moved[number > n ? number - 1 : number] = std::move(e);
      entries = std::move(moved);
    }
  }

  void DeleteRecords() {
    const long n = PickZVar();
    const long first = in_.U8() % 24, span = in_.U8() % 4;
    const bool renumber = in_.U8() % 2;
    if (n < 0) return;
    const long last = first + span;
    const CDFstatus s = Known(CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_DELETE,
                                         renumber ? IT_ZVAR_REC_RANGE_RENUMBER : IT_ZVAR_REC_RANGE, first, last, FN_END),
                              "delete records");
    if (trace_) std::fprintf(stderr, "delete records %ld..%ld of %ld: %ld\n", first, last, n, static_cast<long>(s));
    if (IsError(s)) return;
    VarModel &v = model_.vars[1][static_cast<std::size_t>(n)];
    // Standard and compressed variables renumber always, sparse ones when asked, and
    // compressed sparse ones never.
    const bool sparse = v.sparse != NO_SPARSERECORDS, compressed = v.compression != COMPRESSION_NONE;
    const bool shifts = !sparse || (!compressed && renumber);
    std::map<long, std::vector<unsigned char>> kept;
    for (auto &[r, bytes] : v.records)
      if (r < first)
        kept[r] = std::move(bytes);
      else if (r > last)
        kept[shifts ? r - span - 1 : r] = std::move(bytes);
    v.records = std::move(kept);
    // (the last record moves to the last allocated one before the range, which may be
    // a record the model does not hold)
    v.holes = true;
  }

  void CreateAttr() {
    bool soundName = false;
    AttrModel a;
    a.name = in_.Name(&soundName);
    const unsigned b = in_.U8();
    a.scope = b < 250 ? (b % 2 ? GLOBAL_SCOPE : VARIABLE_SCOPE) : static_cast<long>(b);
    long num = -1;
    const CDFstatus s =
        Known(CallCDFlib(FN_CREATE, IT_ATTR, a.name.c_str(), a.scope, &num, FN_END), "create attribute");
    if (soundName && b < 250 && !model_.AttrNameTaken(a.name)) ExpectAccepted(s, "create of a sound attribute");
    if (IsError(s)) return;
    Expect(num == static_cast<long>(model_.attrs.size()), "attribute number", num);
    a.name = Trimmed(a.name);
    model_.attrs.push_back(std::move(a));
  }

  // Selects an attribute by the program's byte; -1 when there is none.
  long PickAttr() {
    const unsigned b = in_.U8();
    if (model_.attrs.empty()) return -1;
    return static_cast<long>(b % model_.attrs.size());
  }

  void PutEntry() {
    const long a = PickAttr();
    const int kind = static_cast<int>(in_.U8() % 3);
    const long number = in_.U8() % 24;
    bool soundType = false, soundElems = true;
    EntryModel e;
    e.type = Type(&soundType);
    const long eb = in_.U8();
    e.elems = eb >= 252 ? (soundElems = false, eb == 255 ? -1 : 0) : IsChar(e.type) ? 1 + eb % 40 : 1 + eb % 6;
    long size = 0;
    for (const TypeRow &t : kTypes)
      if (t.type == e.type) size = t.size;
    // A code drawn at random may still name a type: its values have that type's size.
    e.bytes = in_.Bytes(size > 0 && e.elems > 0 ? static_cast<std::size_t>(size * e.elems) : 16);
    if (a < 0) return;
    static const long select[] = {IT_GENTRY, IT_RENTRY, IT_ZENTRY};
    static const long put[] = {IT_GENTRY_DATA, IT_RENTRY_DATA, IT_ZENTRY_DATA};
    const CDFstatus s = Known(CallCDFlib(FN_SELECT, IT_ATTR, a, FN_SELECT, select[kind], number, FN_PUT, put[kind],
                                         e.type, e.elems, e.bytes.data(), FN_END),
                              "put entry");
    ExpectRefusedType(e.type, s, "an entry of a type the legacy generation refuses");
    if (trace_)
      std::fprintf(stderr, "put entry attr %ld kind %d number %ld type %ld elems %ld: %ld\n", a, kind, number, e.type,
                   e.elems, static_cast<long>(s));
    AttrModel &attr = model_.attrs[static_cast<std::size_t>(a)];
    const bool scopeFits = (kind == 0) == (attr.scope == GLOBAL_SCOPE);
    if (soundType && soundElems && scopeFits && kind == 0) ExpectAccepted(s, "put of a sound gEntry");
    if (!scopeFits) Expect(IsError(s), "entry of the other scope accepted", s);
    if (IsError(s)) return;
    // An empty string (no elements, a NUL first) is stored as one NUL.
    if (IsChar(e.type) && e.elems < 1 && e.bytes[0] == 0) e.elems = 1, e.bytes.assign(1, 0);
    // Character values are kept as text: every byte after the first NUL is NUL.
    if (IsChar(e.type)) NulAfterFirstNul(e.bytes);
    attr.entries[kind][number] = std::move(e);
  }

  // Entries of strings: what they are stored as is read back at once and kept.
  void PutStrings() {
    const long a = PickAttr();
    const bool z = in_.U8() % 2;
    const long number = in_.U8() % 24;
    const unsigned count = 1 + in_.U8() % 4;
    std::vector<std::string> texts(count);
    for (std::string &t : texts) {
      bool sound = false;
      t = in_.Name(&sound);
    }
    if (a < 0) return;
    std::vector<char *> pointers;
    for (std::string &t : texts) pointers.push_back(t.data());
    AttrModel &attr = model_.attrs[static_cast<std::size_t>(a)];
    const int kind = attr.scope == GLOBAL_SCOPE ? 0 : z ? 2 : 1;
    if (kind == 1) return;  // rEntries take no strings
    const CDFstatus s = Known(CallCDFlib(FN_SELECT, IT_ATTR, a, FN_SELECT, kind == 0 ? IT_GENTRY : IT_ZENTRY, number,
                                         FN_PUT, kind == 0 ? IT_GRENTRY_STRINGS : IT_ZENTRY_STRINGS,
                                         static_cast<long>(count), pointers.data(), FN_END),
                              "put strings");
    if (IsError(s)) return;
    EntryModel e;
    ExpectAccepted(Known(CallCDFlib(FN_GET, kind == 0 ? IT_GENTRY_DATATYPE : IT_ZENTRY_DATATYPE, &e.type,
                                    kind == 0 ? IT_GENTRY_NUM_ELEMS : IT_ZENTRY_NUM_ELEMS, &e.elems, FN_END),
                         "strings entry facts"),
                   "facts of a strings entry");
    Expect(IsChar(e.type) && e.elems > 0 && e.elems < 4096, "strings entry shape", e.elems);
    e.bytes.assign(static_cast<std::size_t>(e.elems), 0);
    ExpectAccepted(Known(CallCDFlib(FN_GET, kind == 0 ? IT_GENTRY_DATA : IT_ZENTRY_DATA, e.bytes.data(), FN_END),
                         "strings entry data"),
                   "data of a strings entry");
    attr.entries[kind][number] = std::move(e);
  }

  // A new data type for an existing entry (the value's bytes stay): accepted only
  // within the stored type's storage class.
  void ChangeDataSpec() {
    const long a = PickAttr();
    const unsigned pick = in_.U8();
    bool drawnFromTable = false;
    const long type = Type(&drawnFromTable);
    const bool sameCount = in_.U8() % 2;
    if (a < 0) return;
    AttrModel &attr = model_.attrs[static_cast<std::size_t>(a)];
    const int kind = attr.scope == GLOBAL_SCOPE ? 0 : pick % 2 ? 2 : 1;
    if (attr.entries[kind].empty()) return;
    auto it = attr.entries[kind].begin();
    std::advance(it, pick % attr.entries[kind].size());
    static const long select[] = {IT_GENTRY, IT_RENTRY, IT_ZENTRY};
    static const long spec[] = {IT_GENTRY_DATA_SPEC, IT_RENTRY_DATA_SPEC, IT_ZENTRY_DATA_SPEC};
    const long count = sameCount ? it->second.elems : -99;
    const CDFstatus s = Known(
        CallCDFlib(FN_SELECT, IT_ATTR, a, FN_SELECT, select[kind], it->first, FN_PUT, spec[kind], type, count, FN_END),
        "data specification");
    ExpectRefusedType(type, s, "a data type the legacy generation refuses");
    if (trace_)
      std::fprintf(stderr, "data type %ld -> %ld (%ld): %ld\n", it->second.type, type, count, static_cast<long>(s));
    // (a code drawn at random may still name a type)
    const bool sameClass = StorageClass(type) != 0 && StorageClass(type) == StorageClass(it->second.type);
    if (sameClass) ExpectAccepted(s, "a type of the same storage class");
    if (!sameClass) Expect(IsError(s), "a type of another storage class accepted", s);
    if (IsError(s)) return;
    // The bytes stay as stored; they read by the rule of the new type (see VerifyAttrs).
    it->second.type = type;
  }

  // The storage classes of the data types (types of one size and byte layout).
  static int StorageClass(long type) {
    switch (type) {
      case CDF_INT1:
      case CDF_UINT1:
      case CDF_BYTE:
      case CDF_CHAR:
      case CDF_UCHAR: return 1;
      case CDF_INT2:
      case CDF_UINT2: return 2;
      case CDF_INT4:
      case CDF_UINT4: return 3;
      case CDF_INT8:
      case CDF_TIME_TT2000: return 4;
      case CDF_REAL4:
      case CDF_FLOAT: return 5;
      case CDF_REAL8:
      case CDF_EPOCH:
      case CDF_DOUBLE: return 6;
      case CDF_EPOCH16: return 7;
      default: return 0;
    }
  }

  // Global and variable scope share one chain for gEntries and rEntries: a change of
  // scope turns the one into the other.
  void ChangeScope() {
    const long a = PickAttr();
    const unsigned b = in_.U8();
    if (a < 0) return;
    const long scope = b % 2 ? GLOBAL_SCOPE : VARIABLE_SCOPE;
    AttrModel &attr = model_.attrs[static_cast<std::size_t>(a)];
    const CDFstatus s =
        Known(CallCDFlib(FN_SELECT, IT_ATTR, a, FN_PUT, IT_ATTR_SCOPE, scope, FN_END), "change of scope");
    // A global attribute cannot hold zEntries.
    const bool holdsZ = scope == GLOBAL_SCOPE && !attr.entries[2].empty();
    if (holdsZ)
      Expect(IsError(s), "global scope over zEntries accepted", s);
    else
      ExpectAccepted(s, "a change of scope");
    if (IsError(s) || scope == attr.scope) return;
    std::swap(attr.entries[0], attr.entries[1]);
    attr.scope = scope;
  }

  void RenameAttr() {
    const long a = PickAttr();
    bool sound = false;
    std::string name = in_.Name(&sound);
    if (a < 0) return;
    const CDFstatus s =
        Known(CallCDFlib(FN_SELECT, IT_ATTR, a, FN_PUT, IT_ATTR_NAME, name.c_str(), FN_END), "rename attribute");
    if (sound && !model_.AttrNameTaken(name)) ExpectAccepted(s, "rename to a sound new name");
    if (IsError(s)) return;
    model_.attrs[static_cast<std::size_t>(a)].name = Trimmed(name);
  }

  void PutFileSetting() {
    const unsigned which = in_.U8() % 3, b = in_.U8();
    if (which == 0) {
      const long encoding = kExactEncodings[b % std::size(kExactEncodings)];
      const CDFstatus s = Known(CallCDFlib(FN_PUT, IT_CDF_ENCODING, encoding, FN_END), "put encoding");
      if (model_.Empty()) ExpectAccepted(s, "encoding of an empty file");
      if (!IsError(s)) model_.encoding = encoding == HOST_ENCODING ? IBMPC_ENCODING : encoding;
    } else if (which == 1) {
      const long majority = b % 2 ? ROW_MAJOR : COL_MAJOR;
      const CDFstatus s = Known(CallCDFlib(FN_PUT, IT_CDF_MAJORITY, majority, FN_END), "put majority");
      if (model_.Empty()) ExpectAccepted(s, "majority of an empty file");
      if (!IsError(s)) model_.majority = majority;
    } else {
      const long method = b % 2 ? MD5_CHECKSUM : kNoChecksum;
      const CDFstatus s = Known(CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, method, FN_END), "put checksum");
      ExpectAccepted(s, "checksum of a new file");
      model_.checksum = method;
    }
  }

  // Closes the file and opens it again with validation on: it must pass.
  void Reopen() {
    ++reopens_;
    ExpectAccepted(Known(CallCDFlib(FN_CLOSE, IT_CDF, FN_END), "close"), "close before reopening");
    CDFsetValidate(VALIDATE_MODE_ON);
    CDFid id = nullptr;
    const CDFstatus s = Known(CallCDFlib(FN_OPEN, IT_CDF, path_.c_str(), &id, FN_END), "reopen");
    CDFsetValidate(0);
    Expect(s == CDF_OK, "a written file fails to open with validation", s);
    if (model_.checksum == MD5_CHECKSUM)
      Expect(Known(CallCDFlib(FN_CONFIRM, IT_CDF_CHECKSUM, FN_END), "verify checksum") == CDF_OK,
             "checksum of a written file");
    Verify();
  }

  long GetLong(long item, const char *what) {
    long v = -12345;
    Expect(Known(CallCDFlib(FN_GET, item, &v, FN_END), what) == CDF_OK, what);
    return v;
  }

  void Verify() {
    Expect(GetLong(IT_CDF_ENCODING, "encoding") == model_.encoding, "encoding");
    Expect(GetLong(IT_CDF_MAJORITY, "majority") == model_.majority, "majority");
    Expect(GetLong(IT_CDF_CHECKSUM, "checksum") == model_.checksum, "checksum");
    Expect(GetLong(IT_RVARS_NUM_DIMS, "rDimension count") == static_cast<long>(model_.rDims.size()), "rDimensions");
    std::vector<long> rDims(CDF_MAX_DIMS, 0);
    Known(CallCDFlib(FN_GET, IT_RVARS_DIM_SIZES, rDims.data(), FN_END), "rDimension sizes");
    Expect(std::equal(model_.rDims.begin(), model_.rDims.end(), rDims.begin()), "rDimension sizes");
    for (int z = 0; z < 2; ++z) VerifyVars(z != 0);
    VerifyAttrs();
  }

  void VerifyVars(bool z) {
    const auto &vars = model_.vars[z];
    Expect(GetLong(z ? IT_CDF_NUM_ZVARS : IT_CDF_NUM_RVARS, "variable count") == static_cast<long>(vars.size()),
           "variable count");
    for (std::size_t n = 0; n < vars.size(); ++n) {
      const VarModel &v = vars[n];
      ExpectAccepted(Known(CallCDFlib(FN_SELECT, z ? IT_ZVAR : IT_RVAR, static_cast<long>(n), FN_END), "select"),
                     "select variable");
      char name[CDF_VAR_NAME_LEN256 + 1] = {0};
      Known(CallCDFlib(FN_GET, z ? IT_ZVAR_NAME : IT_RVAR_NAME, name, FN_END), "variable name");
      if (trace_ && Trimmed(name) != v.name) std::fprintf(stderr, "[%s] [%s]\n", name, v.name.c_str());
      Expect(Trimmed(name) == v.name, "variable name", static_cast<long>(n));
      Expect(GetLong(z ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE, "type") == v.type, "variable type");
      Expect(GetLong(z ? IT_ZVAR_NUM_ELEMS : IT_RVAR_NUM_ELEMS, "elements") == v.elems, "variable elements");
      Expect(GetLong(z ? IT_ZVAR_REC_VARY : IT_RVAR_REC_VARY, "record variance") == v.recVary, "record variance");
      const long maxRec = GetLong(z ? IT_ZVAR_MAX_REC : IT_RVAR_MAX_REC, "maximum record");
      const long lastWritten = v.records.empty() ? -1 : v.records.rbegin()->first;
      if (!v.holes) Expect(maxRec == lastWritten, "maximum record", maxRec);
      std::vector<long> varys(CDF_MAX_DIMS, 0), dims(CDF_MAX_DIMS, 0);
      Known(CallCDFlib(FN_GET, z ? IT_ZVAR_DIM_VARYS : IT_RVAR_DIM_VARYS, varys.data(), FN_END), "variances");
      Expect(std::equal(v.varys.begin(), v.varys.end(), varys.begin()), "dimension variances");
      if (z) {
        Expect(GetLong(IT_ZVAR_NUM_DIMS, "dimension count") == static_cast<long>(v.dims.size()), "dimensions");
        Known(CallCDFlib(FN_GET, IT_ZVAR_DIM_SIZES, dims.data(), FN_END), "dimension sizes");
        Expect(std::equal(v.dims.begin(), v.dims.end(), dims.begin()), "dimension sizes");
      }
      if (z) VerifyValues(static_cast<long>(n), v);
      long number = -1;
      Expect(Known(CallCDFlib(FN_GET, z ? IT_ZVAR_NUMBER : IT_RVAR_NUMBER, v.name.c_str(), &number, FN_END),
                   "variable number") == CDF_OK &&
                 number == static_cast<long>(n),
             "variable found by name", number);
    }
  }

  // The settings and every record written of zVariable n.
  void VerifyValues(long n, const VarModel &v) {
    long type = -1, pct = 0, sparse = -1;
    long parms[kMaxParms] = {0};
    Known(CallCDFlib(FN_GET, IT_ZVAR_COMPRESSION, &type, parms, &pct, IT_ZVAR_SPARSE_RECORDS, &sparse, FN_END),
          "settings");
    Expect(type == v.compression, "compression", type);
    Expect(sparse == v.sparse, "sparseness", sparse);
    for (const auto &[r, want] : v.records) {
      CDFstatus s = CDF_OK;
      const std::vector<unsigned char> got = ReadRecord(n, r, static_cast<long>(want.size()), &s);
      Expect(s == CDF_OK, "read of a written record", s);
      if (trace_ && got != want)
        for (std::size_t i = 0; i < got.size(); ++i) std::fprintf(stderr, "%02x/%02x ", want[i], got[i]);
      Expect(got == want, "record values", r);
    }
    Known(CallCDFlib(FN_SELECT, IT_ZVAR, n, FN_END), "select");
  }

  void VerifyAttrs() {
    Expect(GetLong(IT_CDF_NUM_ATTRS, "attribute count") == static_cast<long>(model_.attrs.size()), "attributes");
    static const long select[] = {IT_GENTRY, IT_RENTRY, IT_ZENTRY};
    static const long type[] = {IT_GENTRY_DATATYPE, IT_RENTRY_DATATYPE, IT_ZENTRY_DATATYPE};
    static const long elems[] = {IT_GENTRY_NUM_ELEMS, IT_RENTRY_NUM_ELEMS, IT_ZENTRY_NUM_ELEMS};
    static const long data[] = {IT_GENTRY_DATA, IT_RENTRY_DATA, IT_ZENTRY_DATA};
    static const long counts[] = {IT_ATTR_NUM_GENTRIES, IT_ATTR_NUM_RENTRIES, IT_ATTR_NUM_ZENTRIES};
    static const long maxes[] = {IT_ATTR_MAX_GENTRY, IT_ATTR_MAX_RENTRY, IT_ATTR_MAX_ZENTRY};
    for (std::size_t n = 0; n < model_.attrs.size(); ++n) {
      const AttrModel &a = model_.attrs[n];
      ExpectAccepted(Known(CallCDFlib(FN_SELECT, IT_ATTR, static_cast<long>(n), FN_END), "select"), "select attribute");
      char name[CDF_ATTR_NAME_LEN256 + 1] = {0};
      Known(CallCDFlib(FN_GET, IT_ATTR_NAME, name, FN_END), "attribute name");
      if (trace_ && Trimmed(name) != a.name) std::fprintf(stderr, "[%s] [%s]\n", name, a.name.c_str());
      Expect(Trimmed(name) == a.name, "attribute name", static_cast<long>(n));
      Expect(GetLong(IT_ATTR_SCOPE, "scope") == a.scope, "attribute scope");
      for (int k = 0; k < 3; ++k) {
        const bool applies = (k == 0) == (a.scope == GLOBAL_SCOPE);
        if (!applies) continue;
        Expect(GetLong(counts[k], "entry count") == static_cast<long>(a.entries[k].size()), "entry count", k);
        const long last = a.entries[k].empty() ? -1 : a.entries[k].rbegin()->first;
        Expect(GetLong(maxes[k], "last entry") == last, "last entry", k);
        for (const auto &[number, e] : a.entries[k]) {
          ExpectAccepted(Known(CallCDFlib(FN_SELECT, select[k], number, FN_END), "select entry"), "select entry");
          Expect(GetLong(type[k], "entry type") == e.type, "entry type", number);
          Expect(GetLong(elems[k], "entry elements") == e.elems, "entry elements", number);
          std::vector<unsigned char> got(e.bytes.size(), 0), want = e.bytes;
          if (IsChar(e.type)) NulAfterFirstNul(want);  // text reads up to its first NUL
          Expect(Known(CallCDFlib(FN_GET, data[k], got.data(), FN_END), "entry data") == CDF_OK, "entry data");
          if (trace_ && got != want)
            for (std::size_t i = 0; i < got.size(); ++i) std::fprintf(stderr, "%02x/%02x ", want[i], got[i]);
          Expect(got == want, "entry value", number);
        }
      }
    }
  }

  Reader in_;
  FileModel model_;
  int reopens_ = 0;
  const bool trace_ = std::getenv("CDF_FUZZ_TRACE") != nullptr;  // prints the program as it runs
  const std::string path_ = ScratchPath("w");
};

}  // namespace
}  // namespace cdf::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > cdf::fuzz::kMaxInput) return 0;
  cdf::fuzz::Program(data, size).Run();
  return 0;
}
