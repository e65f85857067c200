// A small current-generation file built for the variable-layer tests: the test
// describes its variables and attributes, the builder lays the records out one after
// the other (CDR at 8, GDR after it, then VDRs, ADRs, AEDRs, index and value records)
// and writes them with the record writers, and the CDF record is filled as open fills
// it. Tests that need bytes written by hand use the byte tables of record_fixture.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/records/generation.h"
#include "engine/records/record_engine.h"
#include "engine/records/record_entry.h"
#include "engine/records/records64.h"
#include "tests/engine/records/record_fixture.h"
#include "engine/vars/lookups.h"

namespace cdf::test {

// One value record of a variable's index: records first..last.
struct Block {
  // Both ends are inclusive, so {0, 9} holds ten records. Blocks fill the index record's seven
  // entries in the order given, so a variable takes at most seven of them.
  std::int32_t first, last;
};

// The tests fill these specs with designated initializers, which C++ accepts only in declaration
// order, so moving a field breaks them. The defaults describe a record-varying INT4 scalar with no
// records.
struct VarSpec {
  std::string name = {};
  bool z = false;
  std::int32_t dataType = CDF_INT4;
  std::int32_t numElems = 1;
  std::vector<std::int32_t> dims = {};      // zVariables: sizes
  // Any nonzero entry makes the dimension vary. A dimension with no entry here counts as fixed in
  // StoredBytes, and its variance in the VDR stays 0.
  std::vector<std::int32_t> varys = {};     // variances (rVariables: one per rDimension)
  std::int32_t flags = VDR_FLAG_RECORD_VARIES;
  std::int32_t sparse = 0;             // sparse-records mode
  std::int32_t blocking = 0;           // stored blocking factor
  // Stored in the VDR as given, not derived from blocks, so a spec with blocks still says -1
  // unless the test sets it.
  std::int32_t maxRec = -1;
  std::vector<Block> blocks = {};           // value records, in one leaf VXR
  // The VDR's size comes from the pad flag, dataType and numElems, not from this vector, so it has
  // to hold exactly one value's bytes: four for a single INT4.
  std::vector<unsigned char> pad = {};      // pad value bytes (host encoding) when flags has the pad bit
  // A non-empty list is what makes the variable compressed: Build then sets the compressed flag
  // and adds a CPR record.
  std::vector<std::int32_t> cprParms = {};  // compressed kinds: CPR of type 5 with these parameters
  // Matters only without blocks, since any block already brings an index record with one used
  // entry per block.
  bool emptyTail = false;              // a tail VXR with no used entries
};

// One entry: its number (in chain order) and its INT4 value.
struct EntrySpec {
  std::int32_t num;
  std::int32_t value = 0;
};

// An attribute's number is its position in FileSpec::attrs.
struct AttrSpec {
  std::string name = {};
  std::int32_t scope = GLOBAL_SCOPE;
  std::vector<EntrySpec> gr = {};  // g/rEntries in chain order
  std::vector<EntrySpec> z = {};   // zEntries in chain order
};

struct FileSpec {
  std::int32_t encoding = IBMPC_ENCODING;
  bool rowMajor = true;
  bool singleFile = true;
  std::int32_t version = 3, release = 9, increment = 2;
  std::vector<std::int32_t> rDims = {};
  std::vector<VarSpec> vars = {};
  std::vector<AttrSpec> attrs = {};
};

// Where the builder put each record.
struct Layout {
  // Each VDR list follows the order of FileSpec::vars but keeps one kind, so an index into it is
  // the variable's number within that kind.
  std::vector<std::int64_t> rVdrs, zVdrs, adrs;
  // The outer index is the attribute number. An attribute without entries still has an empty inner
  // list.
  std::vector<std::vector<std::int64_t>> grAedrs, zAedrs;  // per attribute, chain order
  // eof is the offset just past the last record laid out.
  std::int64_t gdr = 0, eof = 0;
};

// A built file open as a CDF (made current), with its record filled as open fills it.
class BuiltCdf {
 public:
  // The file is opened for update because Build writes through the same work file that the code
  // under test reads. Build has to run first: the offsets and variable counts set below come from
  // its layout.
  explicit BuiltCdf(const FileSpec &spec) : file_(), cdf_(file_.path(), "r+", true) {
    layout_ = Build(spec);
    OpenCDF *c = cdf_.cdf();
    c->gdrOffset64 = layout_.gdr;
    c->encoding = spec.encoding;
    c->rowMajor = spec.rowMajor ? 1 : 0;
    c->singleFile = spec.singleFile ? 1 : 0;
    c->rVarsNumDims = static_cast<std::int32_t>(spec.rDims.size());
    for (std::size_t i = 0; i < spec.rDims.size(); ++i) c->rVarsDimSizes[i] = spec.rDims[i];
    c->rVarCount = static_cast<std::int32_t>(layout_.rVdrs.size());
    c->zVarCount = static_cast<std::int32_t>(layout_.zVdrs.size());
    // As many slots as variables; the destructor walks the slots, not the counts.
    c->rVarSlots = c->rVarCount;
    c->zVarSlots = c->zVarCount;
    // Slots start null, meaning that variable has not been set up; InitVar64 fills them later. A
    // kind without variables gets no table.
    if (c->rVarCount) c->rVarTable = static_cast<Var **>(CallocateMemory(c->rVarCount, sizeof(Var *)));
    if (c->zVarCount) c->zVarTable = static_cast<Var **>(CallocateMemory(c->zVarCount, sizeof(Var *)));
    // Taken from the library's allocator because the destructor returns it with cdf_FreeMemory. A
    // test that swaps the path must allocate the new one the same way.
    c->pathName = static_cast<char *>(cdf_AllocateMemory(std::strlen(file_.path()) + 1));
    std::strcpy(c->pathName, file_.path());
    c->curRvarVdr64 = c->curZvarVdr64 = 0;
    InitCURobjectsStates(c);
  }
  // Runs while cdf_ is still alive, since members are destroyed after this body. Slots a test did
  // not set up reach FreeVar as null.
  ~BuiltCdf() {
    OpenCDF *c = cdf_.cdf();
    // The record's contents go; the record itself is released by the TestCdf.
    for (std::int32_t i = 0; i < c->rVarSlots; ++i) FreeVar(c->rVarTable[i]);
    for (std::int32_t i = 0; i < c->zVarSlots; ++i) FreeVar(c->zVarTable[i]);
    cdf_FreeMemory(c->rVarTable);
    cdf_FreeMemory(c->zVarTable);
    cdf_FreeMemory(c->pathName);
    // Cleared so that the TestCdf, destroyed next, does not find pointers to memory already
    // released here.
    c->rVarTable = c->zVarTable = nullptr;
    c->rVarSlots = c->zVarSlots = 0;
    c->pathName = nullptr;
  }
  OpenCDF *cdf() const { return cdf_.cdf(); }
  PagedFile *file() const { return cdf_.file(); }
  const Layout &layout() const { return layout_; }
  const char *path() const { return file_.path(); }
  TestCdf &testCdf() { return cdf_; }

  // Writes fields of a record of the built file (to damage it on purpose).
  template <rec::Kind K, class... Pairs>
  void Poke(std::int64_t offset, bool zVar, Pairs... pairs) {
    // ASSERT_EQ needs a void function, and its failure returns from Poke only; the calling test
    // carries on with the record as it was left.
    ASSERT_EQ((rec::Typed<rec::Gen64, K>(Ctx(), offset, zVar, rec::Dir::Write, pairs...)), CDF_OK);
  }

 private:
  using G = rec::Gen64;
  rec::RecordContext Ctx() const { return rec::ContextFor<G>(cdf_.file(), cdf_.cdf()); }

  // Sizes in bytes of the fixed parts. With the CDR at 8 they put the GDR at 8 + 312 = 320, and
  // with no rDimensions the first VDR at 320 + 84 = 404.
  static constexpr std::int64_t kCdrBytes = 312, kGdrFixed = 84, kVdrBase = 340, kAdrBytes = 324, kAedrFixed = 56,
                                kVxrFixed = 28, kVvrHeader = 12, kCprFixed = 24;

  // Works in two passes: the first assigns an offset to every record, the second writes them.
  // Records point forward to others, such as a VDR to its index record, so no record can be
  // written before the first pass ends. The sizes added up in the first pass must equal the
  // recordSize fields of the second, or records would overlap or leave gaps.
  Layout Build(const FileSpec &spec) {
    Layout out;
    const rec::RecordContext ctx = Ctx();
    const std::int64_t nr = static_cast<std::int64_t>(spec.rDims.size());
    std::int64_t at = 8 + kCdrBytes;
    out.gdr = at;
    at += kGdrFixed + 4 * nr;
    // VDRs first, so that every offset is known before a record is written.
    std::vector<std::int64_t> vdrAt;
    for (const VarSpec &v : spec.vars) {
      vdrAt.push_back(at);
      (v.z ? out.zVdrs : out.rVdrs).push_back(at);
      at += VdrBytes(v, nr);
    }
    for (const AttrSpec &a : spec.attrs) {
      out.adrs.push_back(at);
      at += kAdrBytes;
      // Added for every attribute, entries or not, so that the lists can be indexed by attribute
      // number later on.
      out.grAedrs.emplace_back();
      out.zAedrs.emplace_back();
      // Each entry takes 56 + 4 = 60 bytes, the header and one INT4 value.
      for (std::size_t i = 0; i < a.gr.size(); ++i, at += kAedrFixed + 4) out.grAedrs.back().push_back(at);
      for (std::size_t i = 0; i < a.z.size(); ++i, at += kAedrFixed + 4) out.zAedrs.back().push_back(at);
    }
    // Index, value and compression records of each variable.
    std::vector<std::int64_t> vxrAt(spec.vars.size(), 0), cprAt(spec.vars.size(), 0);
    std::vector<std::vector<std::int64_t>> vvrAt(spec.vars.size());
    for (std::size_t i = 0; i < spec.vars.size(); ++i) {
      const VarSpec &v = spec.vars[i];
      if (!v.blocks.empty() || v.emptyTail) {
        vxrAt[i] = at;
        // Always laid out for seven entries of 16 bytes (two 4-byte record numbers and an 8-byte
        // offset), however many are used.
        at += kVxrFixed + 16 * 7;
      }
      for (const Block &b : v.blocks) {
        vvrAt[i].push_back(at);
        // For ten records of two INT4 values this is 12 + 10 * 8 = 92 bytes.
        at += kVvrHeader + (b.last - b.first + 1) * StoredBytes(v, spec);
      }
      if (!v.cprParms.empty()) {
        cprAt[i] = at;
        at += kCprFixed + 4 * static_cast<std::int64_t>(v.cprParms.size());
      }
    }
    out.eof = at;

    CDRRecord64 cdr{};
    cdr.recordSize = kCdrBytes;
    cdr.recordType = RECORD_TYPE_CDR;
    cdr.gdrOffset = out.gdr;
    cdr.version = spec.version;
    cdr.release = spec.release;
    cdr.increment = spec.increment;
    cdr.encoding = spec.encoding;
    cdr.flags = (spec.rowMajor ? CDR_FLAG_ROW_MAJOR : 0) | (spec.singleFile ? CDR_FLAG_SINGLE_FILE : 0);
    cdr.reserved3 = cdr.reserved4 = -1;
    // A full-length buffer, zero-filled after the text, since the writer is given only its
    // address.
    char notice[COPYRIGHT_LENGTH + 1] = "test file";
    Check(rec::Typed<G, rec::Kind::CDR>(ctx, 8, false, rec::Dir::Write, rec::whole(&cdr, notice)));
    GDRRecord64 gdr{};
    gdr.recordSize = kGdrFixed + 4 * nr;
    gdr.recordType = RECORD_TYPE_GDR;
    // A zero head marks an empty chain.
    gdr.rVdrHead = out.rVdrs.empty() ? 0 : out.rVdrs[0];
    gdr.zVdrHead = out.zVdrs.empty() ? 0 : out.zVdrs[0];
    gdr.adrHead = out.adrs.empty() ? 0 : out.adrs[0];
    gdr.eof = out.eof;
    gdr.numRvars = static_cast<std::int32_t>(out.rVdrs.size());
    gdr.numZvars = static_cast<std::int32_t>(out.zVdrs.size());
    gdr.numAttrs = static_cast<std::int32_t>(spec.attrs.size());
    gdr.rMaxRec = -1;
    gdr.rNumDims = static_cast<std::int32_t>(nr);
    for (std::int64_t d = 0; d < nr; ++d) gdr.rDimSizes[d] = spec.rDims[static_cast<std::size_t>(d)];
    gdr.reserved1 = -1;
    Check(rec::Typed<G, rec::Kind::GDR>(ctx, out.gdr, false, rec::Dir::Write, rec::whole(&gdr)));

    std::int32_t rNum = 0, zNum = 0;
    for (std::size_t i = 0; i < spec.vars.size(); ++i) {
      const VarSpec &v = spec.vars[i];
      const auto &list = v.z ? out.zVdrs : out.rVdrs;
      // The two kinds are numbered separately: specs in the order z, r, z become zVariable 0,
      // rVariable 0 and zVariable 1.
      const std::int32_t num = v.z ? zNum++ : rNum++;
      VDRRecord64 vdr{};
      vdr.recordSize = VdrBytes(v, nr);
      vdr.recordType = v.z ? RECORD_TYPE_ZVDR : RECORD_TYPE_RVDR;
      // Links to the next VDR of the same kind, which need not be the next one in the file; the
      // last gets 0.
      vdr.nextVdr = static_cast<std::size_t>(num) + 1 < list.size() ? list[static_cast<std::size_t>(num) + 1] : 0;
      vdr.dataType = v.dataType;
      vdr.maxRec = v.maxRec;
      // One index record serves as both head and tail; both are 0 when the variable has none.
      vdr.vxrHead = vdr.vxrTail = vxrAt[i];
      vdr.flags = v.flags | (v.cprParms.empty() ? 0 : VDR_FLAG_COMPRESSED);
      vdr.sparseRecords = v.sparse;
      vdr.reserved1 = vdr.reserved2 = -1;
      vdr.numElems = v.numElems;
      vdr.num = num;
      vdr.cprSprOffset = v.cprParms.empty() ? -1 : cprAt[i];
      vdr.blockingFactor = v.blocking;
      std::snprintf(vdr.name, sizeof vdr.name, "%s", v.name.c_str());
      vdr.zNumDims = static_cast<std::int32_t>(v.dims.size());
      for (std::size_t d = 0; d < v.dims.size(); ++d) vdr.zDimSizes[d] = v.dims[d];
      for (std::size_t d = 0; d < v.varys.size(); ++d) vdr.dimVarys[d] = v.varys[d];
      // The copy gives the writer a non-const pointer while the spec stays untouched.
      std::vector<unsigned char> pad = v.pad;
      Check(rec::Typed<G, rec::Kind::VDR>(ctx, vdrAt[i], v.z, rec::Dir::Write,
                                          rec::whole(&vdr, pad.empty() ? nullptr : pad.data())));
      if (vxrAt[i]) {
        VXRRecord64 vxr{};
        vxr.recordSize = kVxrFixed + 16 * 7;
        vxr.recordType = RECORD_TYPE_VXR;
        vxr.numEntries = 7;
        vxr.numUsedEntries = static_cast<std::int32_t>(v.blocks.size());
        // Unused entries hold -1 in all three fields; the loop below overwrites the used ones.
        for (int e = 0; e < 7; ++e) vxr.firstRecs[e] = vxr.lastRecs[e] = -1, vxr.offsets[e] = -1;
        for (std::size_t b = 0; b < v.blocks.size(); ++b) {
          vxr.firstRecs[b] = v.blocks[b].first;
          vxr.lastRecs[b] = v.blocks[b].last;
          vxr.offsets[b] = vvrAt[i][b];
          // Only the header is handed to the writer. The space for the values is reserved by the
          // layout, so tests must not count on its contents.
          VVRRecord64 vvr{kVvrHeader + (v.blocks[b].last - v.blocks[b].first + 1) * StoredBytes(v, spec),
                          RECORD_TYPE_VVR};
          Check(rec::Typed<G, rec::Kind::VVR>(ctx, vvrAt[i][b], false, rec::Dir::Write, rec::whole(&vvr)));
        }
        Check(rec::Typed<G, rec::Kind::VXR>(ctx, vxrAt[i], false, rec::Dir::Write, rec::whole(&vxr)));
      }
      if (cprAt[i]) {
        CPRRecord64 cpr{};
        cpr.recordSize = kCprFixed + 4 * static_cast<std::int64_t>(v.cprParms.size());
        cpr.recordType = RECORD_TYPE_CPR;
        cpr.compressionType = COMPRESSION_GZIP;
        cpr.numParms = static_cast<std::int32_t>(v.cprParms.size());
        for (std::size_t p = 0; p < v.cprParms.size(); ++p) cpr.parms[p] = v.cprParms[p];
        Check(rec::Typed<G, rec::Kind::CPR>(ctx, cprAt[i], false, rec::Dir::Write, rec::whole(&cpr)));
      }
    }
    for (std::size_t a = 0; a < spec.attrs.size(); ++a) {
      const AttrSpec &attr = spec.attrs[a];
      ADRRecord64 adr{};
      adr.recordSize = kAdrBytes;
      adr.recordType = RECORD_TYPE_ADR;
      adr.nextAdr = a + 1 < out.adrs.size() ? out.adrs[a + 1] : 0;
      adr.grEdrHead = out.grAedrs[a].empty() ? 0 : out.grAedrs[a][0];
      adr.zEdrHead = out.zAedrs[a].empty() ? 0 : out.zAedrs[a][0];
      adr.scope = attr.scope;
      adr.num = static_cast<std::int32_t>(a);
      adr.numGrEntries = static_cast<std::int32_t>(attr.gr.size());
      adr.numZEntries = static_cast<std::int32_t>(attr.z.size());
      // Entry numbers may come in any order, so the highest is searched for: entries 5 and 2 give
      // a count of 2 and a maximum of 5. No entries leave -1.
      adr.maxGrEntry = adr.maxZEntry = -1;
      for (const EntrySpec &e : attr.gr) adr.maxGrEntry = std::max(adr.maxGrEntry, e.num);
      for (const EntrySpec &e : attr.z) adr.maxZEntry = std::max(adr.maxZEntry, e.num);
      std::snprintf(adr.name, sizeof adr.name, "%s", attr.name.c_str());
      Check(rec::Typed<G, rec::Kind::ADR>(ctx, out.adrs[a], false, rec::Dir::Write, rec::whole(&adr)));
      WriteEntries(ctx, static_cast<std::int32_t>(a), attr.gr, out.grAedrs[a], RECORD_TYPE_AGREDR);
      WriteEntries(ctx, static_cast<std::int32_t>(a), attr.z, out.zAedrs[a], RECORD_TYPE_AZEDR);
    }
    return out;
  }

  // Writes one chain, linking each entry to the next offset and ending with 0. offsets must match
  // list item by item, as Build's first pass makes them.
  static void WriteEntries(const rec::RecordContext &ctx, std::int32_t attrNum, const std::vector<EntrySpec> &list,
                           const std::vector<std::int64_t> &offsets, std::int32_t type) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      AEDRRecord64 aedr{};
      aedr.recordSize = kAedrFixed + 4;
      aedr.recordType = type;
      aedr.nextAedr = i + 1 < offsets.size() ? offsets[i + 1] : 0;
      aedr.attrNum = attrNum;
      aedr.dataType = CDF_INT4;
      aedr.num = list[i].num;
      aedr.numElems = 1;
      aedr.reserved1 = aedr.reserved2 = -1;
      std::int32_t value = list[i].value;
      Check(rec::Typed<G, rec::Kind::AEDR>(ctx, offsets[i], false, rec::Dir::Write, rec::whole(&aedr, &value)));
    }
  }

  static std::int64_t ElemBytes(std::int32_t type) { return rec::ElementBytes(type); }
  static std::int64_t PadBytes(const VarSpec &v) {
    return (v.flags & VDR_FLAG_PAD_VALUE) ? ElemBytes(v.dataType) * v.numElems : 0;
  }
  // A zVariable stores its dimension count, then a size and a variance per dimension; an rVariable
  // stores only a variance per rDimension. A padless zVariable of one dimension takes 340 + 4 + 8
  // = 352 bytes.
  static std::int64_t VdrBytes(const VarSpec &v, std::int64_t rDims) {
    const std::int64_t dims = v.z ? 4 + 8 * static_cast<std::int64_t>(v.dims.size()) : 4 * rDims;
    return kVdrBase + dims + PadBytes(v);
  }
  // Fixed dimensions take no space: sizes (2, 3, 4) with the middle one fixed store 2 * 4 = 8
  // values, 32 bytes for INT4.
  static std::int64_t StoredBytes(const VarSpec &v, const FileSpec &spec) {
    std::int64_t values = 1;
    const auto &sizes = v.z ? v.dims : spec.rDims;
    for (std::size_t d = 0; d < sizes.size(); ++d)
      if (d < v.varys.size() && v.varys[d] != 0) values *= sizes[d];
    return values * ElemBytes(v.dataType) * v.numElems;
  }
  // Aborts instead of using a test assertion, because Build returns a value and runs inside a
  // constructor, where ASSERT macros cannot return. A half-written file would only cause
  // misleading failures later.
  static void Check(CDFstatus s) {
    if (s != CDF_OK) {
      std::fprintf(stderr, "fixture write failed: %ld\n", static_cast<long>(s));
      std::abort();
    }
  }

  // Declared in this order because cdf_ opens the path of file_, and is destroyed before it.
  TempFile file_;
  TestCdf cdf_;
  Layout layout_;
};

// A scratch directory for files made by name, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/cdfvarsXXXXXX";
    if (!mkdtemp(dir)) std::abort();
    dir_ = dir;
  }
  ~TempDir() { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  // The temporary stream closes at the end of the statement, so the file is complete when Make
  // returns.
  void Make(const std::string &name) const { std::ofstream(Path(name)) << "bytes"; }
  bool Exists(const std::string &name) const { return std::filesystem::exists(Path(name)); }

 private:
  std::string dir_;
};

// Reads calls of the CDF's work file so far (to see how many records a step read).
inline std::int64_t Reads(const BuiltCdf &b) { return b.file()->readCalls; }

}  // namespace cdf::test
