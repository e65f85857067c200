// Every item that can be the first write to an old file, on old files of both
// generations laid out here field by field from the format's record tables: a legacy
// 2.0 file (unreliable end of file and last links, EPOCH stored as CDF_REAL8 with
// CDF_DOUBLE and CDF_REAL8 entries), two 2.4 files (longer VDRs, scopes 3 and 4; one
// with a longer CDR, one with a CDR of 304 bytes), a 2.7.2 file and a current-generation
// 3.5.0 file, each with a variable that does not vary by record and is stored with
// blocking factor 8. The first write access corrects the file; the item must then work
// on the corrected records. After the item and a close, the file validates, carries
// every correction (checked on its bytes by a reader of the tables written here), keeps
// the values and entries written before, and holds the item's own change; a second
// write access moves no VDR byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cdf.h"
#include "core/status.h"
#include "tests/engine/ops/container_fixture.h"
#include "tests/engine/records/record_fixture.h"
#include "tests/support/cdflib_call.h"
#include "tests/support/scratch_dir.h"

namespace cdf::test {
namespace {

// ---------------------------------------------------------------- the old files

struct Layout {
  const char *name;
  bool current;                   // current generation (64-bit offsets)
  std::int32_t version, release, increment;
  std::int32_t cdrBytes;          // the CDR's record size
  bool longVdrs;                  // VDRs carry 128 more bytes after the word at 44
  bool junk;                      // end of file and last links not to be relied on
  bool assumedScopes;             // scopes 3 and 4
  bool zVars;                     // the file has zVariables
  std::int32_t epochType, validminType, scalemaxType;  // EPOCH and its two entries
};

const Layout kLayouts[] = {
    {"2.0", false, 2, 0, 0, 320, true, true, true, false, CDF_REAL8, CDF_DOUBLE, CDF_REAL8},
    {"2.4, CDR of 320 bytes", false, 2, 4, 0, 320, true, false, true, true, CDF_EPOCH, CDF_EPOCH, CDF_EPOCH},
    {"2.4, CDR of 304 bytes", false, 2, 4, 0, 304, true, false, true, true, CDF_EPOCH, CDF_EPOCH, CDF_EPOCH},
    {"2.7.2", false, 2, 7, 2, 304, false, false, false, true, CDF_EPOCH, CDF_EPOCH, CDF_EPOCH},
    {"3.5.0", true, 3, 5, 0, 312, false, false, false, true, CDF_EPOCH, CDF_EPOCH, CDF_EPOCH},
};

// Junk that files before 2.1 may carry in the last links of their chains.
constexpr std::int64_t kJunkLink = 0x12345678;

// One record, its fields appended in the order of its table: words of 4 bytes,
// offsets and record sizes of 4 (legacy) or 8 (current) bytes, all big-endian. The
// first field, the record size, is filled in from the bytes appended.
class Out {
 public:
  explicit Out(bool wide) : wide_(wide) { O(0); }
  Out &W(std::int64_t v) { return Put(v, 4); }
  Out &O(std::int64_t v) { return Put(v, wide_ ? 8 : 4); }
  Out &D(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return Put(static_cast<std::int64_t>(bits), 8);
  }
  Out &Text(const char *s, std::size_t width) {
    const std::size_t n = std::strlen(s);
    for (std::size_t i = 0; i < width; ++i) b_.push_back(i < n ? static_cast<unsigned char>(s[i]) : 0);
    return *this;
  }
  Out &Fill(std::size_t n, unsigned char c) {
    b_.insert(b_.end(), n, c);
    return *this;
  }
  std::vector<unsigned char> Done() {
    PutBigEndian(b_, 0, wide_ ? 8 : 4, static_cast<std::int64_t>(b_.size()));
    return b_;
  }

 private:
  Out &Put(std::int64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) b_.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> (8 * i)));
    return *this;
  }
  bool wide_;
  std::vector<unsigned char> b_;
};

using Offsets = std::map<std::string, std::int64_t>;
using Records = std::vector<std::pair<std::string, std::vector<unsigned char>>>;

// The records of the file of a layout, in file order, with the offsets given (all 0
// in the first pass, which only sizes them).
//
// rVariables (one rDimension of size 2): "EPOCH" (record-varying, dimension not
// varying, records 0 and 1 holding 1.0 and 2.0) and "rfixed" (CDF_INT4, not
// record-varying, blocking factor 8, no records). zVariables: "zfixed" (CDF_INT2, one
// dimension of 3, not record-varying, blocking factor 8, no records) and "zvals"
// (CDF_INT4, one dimension of 2, record 0 holding 7 and 8). Attributes: "Title"
// (global; gEntry 0 "old"), "VALIDMIN" (rEntry for EPOCH 1.5, zEntry for zvals 5),
// "SCALEMAX" (rEntry for EPOCH 9.0) and "UNITS" (rEntry for EPOCH "s"); the last
// three of variable scope. Encoding NETWORK: values big-endian. A bare file has the
// four attributes only, without entries.
Records Build(const Layout &l, Offsets at, bool bare) {
  const bool withZ = l.zVars && !bare;
  const bool w = l.current;
  const std::size_t name = w ? 256 : 64;
  Records out;
  {
    Out r(w);
    r.W(1).O(at["gdr"]).W(l.version).W(l.release).W(NETWORK_ENCODING).W(3).W(0).W(0).W(l.increment).W(-1).W(-1);
    r.Text("An old notice that runs to the end of its CDR", static_cast<std::size_t>(l.cdrBytes) - (w ? 56 : 48));
    out.emplace_back("cdr", r.Done());
  }
  {
    Out r(w);
    r.W(2).O(at["rvdr0"]).O(at["zvdr0"]).O(at["adr0"]).O(l.junk ? at["gdrEnd"] : at["end"]);
    r.W(bare ? 0 : 2).W(4).W(bare ? -1 : 1).W(1).W(withZ ? 2 : 0).O(0).W(0).W(w ? 0 : -1).W(-1).W(2);
    out.emplace_back("gdr", r.Done());
  }
  // A VDR: the fields to the word at 44, the 128 bytes of the older layout, the rest.
  auto vdr = [&](const char *key, bool z, std::int64_t next, std::int32_t type, std::int32_t maxRec,
                 std::int64_t vxr, std::int32_t flags, std::int32_t num, std::int32_t bf, const char *text,
                 std::int32_t dimSize, std::int32_t dimVary) {
    Out r(w);
    r.W(z ? 8 : 3).O(next).W(type).W(maxRec).O(vxr).O(vxr).W(flags).W(0).W(0).W(-1).W(-1);
    if (l.longVdrs) r.Fill(128, 0xA5);
    r.W(1).W(num).O(-1).W(bf).Text(text, name);
    if (z) r.W(1).W(dimSize);
    r.W(dimVary);
    out.emplace_back(key, r.Done());
  };
  if (!bare) {
    vdr("rvdr0", false, at["rvdr1"], l.epochType, 1, at["vxrE"], 1, 0, 0, "EPOCH", 0, NOVARY);
    vdr("rvdr1", false, l.junk ? 8 : 0, CDF_INT4, -1, 0, 0, 1, 8, "rfixed", 0, VARY);
  }
  if (withZ) {
    vdr("zvdr0", true, at["zvdr1"], CDF_INT2, -1, 0, 0, 0, 8, "zfixed", 3, VARY);
    vdr("zvdr1", true, 0, CDF_INT4, 0, at["vxrZ"], 1, 1, 0, "zvals", 2, VARY);
  }
  auto adr = [&](const char *key, std::int64_t next, std::int64_t gr, std::int32_t scope, std::int32_t num,
                 std::int64_t z, const char *text) {
    Out r(w);
    r.W(4).O(next).O(gr).W(scope).W(num).W(gr != 0 ? 1 : 0).W(gr != 0 ? 0 : -1).W(0);
    r.O(z).W(z != 0 ? 1 : 0).W(z != 0 ? 1 : -1).W(-1).Text(text, name);
    out.emplace_back(key, r.Done());
  };
  const std::int32_t global = l.assumedScopes ? GLOBAL_SCOPE_ASSUMED : GLOBAL_SCOPE;
  const std::int32_t variable = l.assumedScopes ? VARIABLE_SCOPE_ASSUMED : VARIABLE_SCOPE;
  adr("adr0", at["adr1"], at["eTitle"], global, 0, 0, "Title");
  adr("adr1", at["adr2"], at["eVmin"], variable, 1, at["eVminZ"], "VALIDMIN");
  adr("adr2", at["adr3"], at["eSmax"], variable, 2, 0, "SCALEMAX");
  adr("adr3", l.junk ? at["gdr"] : 0, at["eUnits"], variable, 3, 0, "UNITS");
  // An entry: its head fields, then the value appended by the caller.
  if (bare) return out;
  auto entry = [&](bool zEntry, std::int32_t attr, std::int32_t type, std::int32_t num, std::int32_t elems,
                   std::int32_t strings) {
    Out r(w);
    r.W(zEntry ? 9 : 5).O(zEntry || !l.junk ? 0 : kJunkLink).W(attr).W(type).W(num).W(elems).W(strings).W(0).W(0).W(-1).W(-1);
    return r;
  };
  out.emplace_back("eTitle", entry(false, 0, CDF_CHAR, 0, 3, 0).Text("old", 3).Done());
  out.emplace_back("eVmin", entry(false, 1, l.validminType, 0, 1, 0).D(1.5).Done());
  if (withZ) out.emplace_back("eVminZ", entry(true, 1, CDF_INT4, 1, 1, 0).W(5).Done());
  out.emplace_back("eSmax", entry(false, 2, l.scalemaxType, 0, 1, 0).D(9.0).Done());
  out.emplace_back("eUnits", entry(false, 3, CDF_CHAR, 0, 1, 1).Text("s", 1).Done());
  // An index of one slot over records 0 .. last and its values.
  auto index = [&](const char *vxrKey, const char *vvrKey, std::int32_t last) {
    Out r(w);
    r.W(6).O(0).W(1).W(1).W(0).W(last).O(at[vvrKey]);
    out.emplace_back(vxrKey, r.Done());
  };
  index("vxrE", "vvrE", 1);
  out.emplace_back("vvrE", Out(w).W(7).D(1.0).D(2.0).Done());
  if (withZ) {
    index("vxrZ", "vvrZ", 0);
    out.emplace_back("vvrZ", Out(w).W(7).W(7).W(8).Done());
  }
  return out;
}

// The file of a layout: the prefix of its generation and version, then the records.
std::vector<unsigned char> OldFile(const Layout &l, bool bare = false) {
  Offsets at;
  std::int64_t next = 8;
  for (const auto &[key, bytes] : Build(l, at, bare)) {
    at[key] = next;
    next += static_cast<std::int64_t>(bytes.size());
    if (key == "gdr") at["gdrEnd"] = next;
  }
  at["end"] = next;
  std::vector<unsigned char> file(static_cast<std::size_t>(next), 0);
  // Files before 2.6 begin with 0x0000FFFF; the second word is not examined.
  PutBigEndian(file, 0, 4, l.current ? 0xCDF30001 : l.release < 6 ? 0x0000FFFF : 0xCDF26002);
  PutBigEndian(file, 4, 4, 0x0000FFFF);
  for (const auto &[key, bytes] : Build(l, at, bare)) std::copy(bytes.begin(), bytes.end(), file.begin() + at[key]);
  return file;
}

// ---------------------------------------------------------------- reading the tables

// Field offsets of the two generations' tables.
struct Fields {
  int off;  // width of offsets and record sizes
  int type, vdrNext, vdrType, vdrMaxRec, vdrFlags, vdrNum, vdrBf, vdrName, nameLen, vdrDims;
  int gdrRvdr, gdrZvdr, gdrAdr, gdrEof, gdrNr, gdrNa, gdrRnd, gdrNz;
  int adrNext, adrGr, adrScope, adrNgr, adrZ, adrNz, adrName;
  int aedrNext, aedrType, aedrNum;
  int cdrVersion, cdrRelease, cdrIncrement, cdrNotice, cdrBytes, vdrBare, zvdrBare;
};
constexpr Fields kLegacy{4, 4, 8, 12, 16, 28, 52, 60, 64, 64, 128, 8, 12, 16, 20, 24, 28, 36, 40,
                         8, 12, 16, 24, 36, 40, 52, 8, 16, 20, 12, 16, 36, 48, 304, 128, 132};
constexpr Fields kCurrent{8, 8, 12, 20, 24, 44, 68, 80, 84, 256, 340, 12, 20, 28, 36, 44, 48, 56, 60,
                          12, 20, 28, 36, 48, 56, 68, 12, 24, 28, 20, 24, 44, 56, 312, 340, 344};

std::int32_t ElemBytes(std::int64_t type) {
  switch (type) {
    case CDF_INT1: case CDF_UINT1: case CDF_BYTE: case CDF_CHAR: case CDF_UCHAR: return 1;
    case CDF_INT2: case CDF_UINT2: return 2;
    case CDF_INT4: case CDF_UINT4: case CDF_REAL4: case CDF_FLOAT: return 4;
    default: return 8;
  }
}

struct VdrSeen {
  std::int64_t at = 0;
  bool z = false;
  std::int32_t num = -1, type = 0, flags = 0, bf = 0, maxRec = -1, dimVary = 0;
};

// What the reader found: the VDRs by name and their bytes by offset, the scopes of the
// attributes by name.
struct Seen {
  std::map<std::string, VdrSeen> vars;
  std::map<std::int64_t, std::vector<unsigned char>> vdrBytes;
  std::map<std::string, std::int32_t> scopes;
};

// The plain image of a file: a whole-file-compressed container unpacked (its CCR at 8,
// the gzip stream after it), else the file itself.
std::vector<unsigned char> PlainImage(const std::vector<unsigned char> &file, const Layout &l) {
  if (file.size() < 16 || static_cast<std::uint32_t>(BigEndianAt(file, 4, 4)) != 0xCCCC0001u) return file;
  const std::int64_t head = l.current ? 32 : 20;  // CCR fields before the stream
  const std::int64_t stream = BigEndianAt(file, 8, l.current ? 8 : 4) - head;
  std::vector<unsigned char> image(8, 0);
  PutBigEndian(image, 0, 4, l.current ? 0xCDF30001 : 0xCDF26002);
  PutBigEndian(image, 4, 4, 0x0000FFFF);
  const Bytes_t plain = Gunzip(Bytes_t(file.begin() + 8 + head, file.begin() + 8 + head + stream));
  EXPECT_FALSE(plain.empty());
  image.insert(image.end(), plain.begin(), plain.end());
  return image;
}

// Reads a corrected file by its tables and checks every correction of its first write
// access: the prefix; the CDR of 304 (legacy) or 312 bytes, stamped 2.7.2 or 3.9.2 with
// the library's notice; each VDR of the new layout (its size that of its fields, its
// name where the table puts it), record type right and last link 0; the EPOCH
// variable and its VALIDMIN and SCALEMAX rEntries CDF_EPOCH; every scope definite and
// every last link of the attribute and entry chains 0; a blocking factor of at most 1
// for every variable that does not vary by record; the end of file past every
// descriptor.
Seen ReadCorrected(const std::vector<unsigned char> &file, const Layout &l) {
  const Fields &f = l.current ? kCurrent : kLegacy;
  const std::vector<unsigned char> b = PlainImage(file, l);
  Seen seen;
  auto word = [&](std::int64_t at) { return static_cast<std::int32_t>(BigEndianAt(b, at, 4)); };
  auto off = [&](std::int64_t at) { return BigEndianAt(b, at, f.off); };
  auto inside = [&](std::int64_t at, std::int64_t n) {
    return at > 0 && n > 0 && at + n <= static_cast<std::int64_t>(b.size());
  };
  if (!inside(8, f.cdrBytes)) {
    ADD_FAILURE() << "file too short";
    return seen;
  }
  EXPECT_EQ(l.current ? 0xCDF30001 : 0xCDF26002, static_cast<std::uint32_t>(word(0)));
  EXPECT_EQ(0x0000FFFF, word(4));
  const std::int64_t cdr = 8;
  EXPECT_EQ(f.cdrBytes, off(cdr));
  EXPECT_EQ(l.current ? 3 : 2, word(cdr + f.cdrVersion));
  EXPECT_EQ(l.current ? 9 : 7, word(cdr + f.cdrRelease));
  EXPECT_EQ(2, word(cdr + f.cdrIncrement));
  char notice[CDF_COPYRIGHT_LEN + 1] = {0};
  CDFcopyRight(notice);
  std::string expected(notice);
  expected.resize(256, '\0');
  EXPECT_EQ(expected, std::string(b.begin() + cdr + f.cdrNotice, b.begin() + cdr + f.cdrNotice + 256));
  const std::int64_t gdr = off(cdr + (l.current ? 12 : 8));
  if (!inside(gdr, 64)) {
    ADD_FAILURE() << "no GDR";
    return seen;
  }
  const std::int32_t rNumDims = word(gdr + f.gdrRnd);
  std::int64_t highestEnd = gdr + off(gdr);
  auto ended = [&](std::int64_t at) { highestEnd = std::max(highestEnd, at + off(at)); };
  // The variables of each kind, walked by their count.
  for (int z = 0; z <= 1; ++z) {
    std::int64_t at = off(gdr + (z ? f.gdrZvdr : f.gdrRvdr));
    const std::int32_t count = word(gdr + (z ? f.gdrNz : f.gdrNr));
    for (std::int32_t n = 0; n < count; ++n) {
      if (!inside(at, f.vdrBare)) {
        ADD_FAILURE() << "VDR chain broken at " << n;
        return seen;
      }
      VdrSeen v;
      v.at = at;
      v.z = z != 0;
      v.num = word(at + f.vdrNum);
      v.type = word(at + f.vdrType);
      v.flags = word(at + f.vdrFlags);
      v.bf = word(at + f.vdrBf);
      v.maxRec = word(at + f.vdrMaxRec);
      const std::string varName(reinterpret_cast<const char *>(b.data() + at + f.vdrName));
      const std::int32_t dims = z ? word(at + f.vdrDims) : rNumDims;
      const std::int64_t bare = z ? f.zvdrBare + 8 * std::int64_t{dims} : f.vdrBare + 4 * std::int64_t{dims};
      v.dimVary = dims > 0 ? word(at + bare - 4 * dims) : 0;
      const std::int64_t pad = (v.flags & 2) != 0 ? ElemBytes(v.type) * std::int64_t{word(at + f.vdrNum - 4)} : 0;
      EXPECT_EQ(z ? 8 : 3, word(at + f.type)) << varName;
      EXPECT_EQ(bare + pad, off(at)) << varName << ": the VDR is not of the new layout";
      EXPECT_EQ(n, v.num) << varName;
      EXPECT_FALSE(varName.empty() || varName.size() >= static_cast<std::size_t>(f.nameLen)) << "VDR " << n << " has no name at its place";
      if ((v.flags & 1) == 0) {
        EXPECT_LE(v.bf, 1) << varName << ": blocking factor of a non-varying variable";
      }
      if (varName == "EPOCH") {
        EXPECT_EQ(CDF_EPOCH, v.type);
      }
      ended(at);
      seen.vars[varName] = v;
      seen.vdrBytes[at] = std::vector<unsigned char>(b.begin() + at, b.begin() + at + off(at));
      const std::int64_t next = off(at + f.vdrNext);
      if (n + 1 == count) {
        EXPECT_EQ(0, next) << varName << ": last VDR's link";
      }
      at = next;
    }
  }
  const auto epoch = seen.vars.find("EPOCH");
  const std::int32_t epochNum = epoch != seen.vars.end() && !epoch->second.z ? epoch->second.num : -1;
  // The attributes and their entry chains, walked by their counts.
  std::int64_t at = off(gdr + f.gdrAdr);
  const std::int32_t attrs = word(gdr + f.gdrNa);
  for (std::int32_t n = 0; n < attrs; ++n) {
    if (!inside(at, f.adrName + 1)) {
      ADD_FAILURE() << "ADR chain broken at " << n;
      return seen;
    }
    const std::string attrName(reinterpret_cast<const char *>(b.data() + at + f.adrName));
    const std::int32_t scope = word(at + f.adrScope);
    EXPECT_TRUE(scope == GLOBAL_SCOPE || scope == VARIABLE_SCOPE) << attrName << " has scope " << scope;
    seen.scopes[attrName] = scope;
    ended(at);
    const bool epochLimits = attrName == "VALIDMIN" || attrName == "VALIDMAX" || attrName == "SCALEMIN" ||
                             attrName == "SCALEMAX";
    for (int z = 0; z <= 1; ++z) {
      std::int64_t e = off(at + (z ? f.adrZ : f.adrGr));
      const std::int32_t count = word(at + (z ? f.adrNz : f.adrNgr));
      for (std::int32_t i = 0; i < count; ++i) {
        if (!inside(e, f.aedrNum + 4)) {
          ADD_FAILURE() << attrName << ": entry chain broken at " << i;
          break;
        }
        if (!z && epochLimits && word(e + f.aedrNum) == epochNum) {
          EXPECT_EQ(CDF_EPOCH, word(e + f.aedrType)) << attrName;
        }
        ended(e);
        const std::int64_t next = off(e + f.aedrNext);
        if (i + 1 == count) {
          EXPECT_EQ(0, next) << attrName << ": last entry's link";
        }
        e = next;
      }
    }
    const std::int64_t next = off(at + f.adrNext);
    if (n + 1 == attrs) {
      EXPECT_EQ(0, next) << attrName << ": last ADR's link";
    }
    at = next;
  }
  const std::int64_t eof = off(gdr + f.gdrEof);
  EXPECT_GE(eof, highestEnd);
  EXPECT_LE(eof, static_cast<std::int64_t>(b.size()));
  return seen;
}

// ---------------------------------------------------------------- through the library

CDFstatus Select(long item, const char *name) { return CallCDFlib(FN_SELECT, item, name, FN_END); }

long VarNumber(bool z, const char *name) {
  long num = -1;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, z ? IT_ZVAR_NUMBER : IT_RVAR_NUMBER, name, &num, FN_END)) << name;
  return num;
}

// A value of a variable (record, index of its one dimension), as a double.
double Value(bool z, const char *name, long record, long index) {
  if (Select(z ? IT_ZVAR_NAME : IT_RVAR_NAME, name) != CDF_OK) return -1e300;
  long indices[1] = {index};
  long type = 0;
  CallCDFlib(FN_GET, z ? IT_ZVAR_DATATYPE : IT_RVAR_DATATYPE, &type, FN_END);
  unsigned char raw[8] = {0};
  const CDFstatus s = z ? CallCDFlib(FN_SELECT, IT_ZVAR_REC_NUMBER, record, IT_ZVAR_DIM_INDICES, indices, FN_GET,
                                     IT_ZVAR_VALUE, raw, FN_END)
                        : CallCDFlib(FN_SELECT, IT_RVARS_REC_NUMBER, record, IT_RVARS_DIM_INDICES, indices, FN_GET,
                                     IT_RVAR_VALUE, raw, FN_END);
  EXPECT_FALSE(IsError(s)) << name << " record " << record;
  switch (ElemBytes(type)) {
    case 2: { std::int16_t v; std::memcpy(&v, raw, 2); return v; }
    case 4: {
      if (type == CDF_REAL4) { float v; std::memcpy(&v, raw, 4); return v; }
      std::int32_t v; std::memcpy(&v, raw, 4); return v;
    }
    default: { double v; std::memcpy(&v, raw, 8); return v; }
  }
}

long MaxRec(bool z, const char *name) {
  long max = -2;
  if (Select(z ? IT_ZVAR_NAME : IT_RVAR_NAME, name) != CDF_OK) return -3;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, z ? IT_ZVAR_MAX_REC : IT_RVAR_MAX_REC, &max, FN_END));
  return max;
}

// The value of an entry of attribute `attr`: kind 'g' (number), 'r' or 'z' (of the
// variable named); its bytes, and its data type in *type.
std::vector<unsigned char> Entry(const char *attr, char kind, long gNum, const char *var, long *type) {
  *type = 0;
  if (Select(IT_ATTR_NAME, attr) != CDF_OK) return {};
  const long num = kind == 'g' ? gNum : VarNumber(kind == 'z', var);
  const long select = kind == 'g' ? IT_GENTRY : kind == 'r' ? IT_RENTRY : IT_ZENTRY;
  const long dt = kind == 'g' ? IT_GENTRY_DATATYPE : kind == 'r' ? IT_RENTRY_DATATYPE : IT_ZENTRY_DATATYPE;
  const long ne = kind == 'g' ? IT_GENTRY_NUM_ELEMS : kind == 'r' ? IT_RENTRY_NUM_ELEMS : IT_ZENTRY_NUM_ELEMS;
  const long data = kind == 'g' ? IT_GENTRY_DATA : kind == 'r' ? IT_RENTRY_DATA : IT_ZENTRY_DATA;
  long elems = 0;
  if (CallCDFlib(FN_SELECT, select, num, FN_GET, dt, type, ne, &elems, FN_END) != CDF_OK || elems < 1) return {};
  std::vector<unsigned char> out(static_cast<std::size_t>(elems * ElemBytes(*type)));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, data, out.data(), FN_END));
  return out;
}

std::string Text(const char *attr, char kind, long gNum, const char *var) {
  long type = 0;
  const std::vector<unsigned char> v = Entry(attr, kind, gNum, var, &type);
  return std::string(v.begin(), v.end());
}

double Number(const char *attr, char kind, long gNum, const char *var) {
  long type = 0;
  const std::vector<unsigned char> v = Entry(attr, kind, gNum, var, &type);
  if (v.size() == 8) { double d; std::memcpy(&d, v.data(), 8); return d; }
  if (v.size() == 4) { std::int32_t i; std::memcpy(&i, v.data(), 4); return i; }
  return -1e300;
}

// What the file held before the item, each checked unless the item changes it.
enum Fact : unsigned {
  kEpochValues = 1, kZvalsValues = 2, kTitle = 4, kVminR = 8, kVminZ = 16, kSmax = 32, kUnits = 64,
};

void ExpectFactsKept(const Layout &l, unsigned changed) {
  if (!(changed & kEpochValues)) {
    EXPECT_EQ(1, MaxRec(false, "EPOCH"));
    EXPECT_EQ(1.0, Value(false, "EPOCH", 0, 0));
    EXPECT_EQ(2.0, Value(false, "EPOCH", 1, 0));
  }
  if (!(changed & kTitle)) {
    EXPECT_EQ("old", Text("Title", 'g', 0, nullptr));
  }
  if (!(changed & kVminR)) {
    EXPECT_EQ(1.5, Number("VALIDMIN", 'r', 0, "EPOCH"));
  }
  if (!(changed & kSmax)) {
    EXPECT_EQ(9.0, Number("SCALEMAX", 'r', 0, "EPOCH"));
  }
  if (!(changed & kUnits)) {
    EXPECT_EQ("s", Text("UNITS", 'r', 0, "EPOCH"));
  }
  if (!l.zVars) return;
  if (!(changed & kZvalsValues)) {
    EXPECT_EQ(0, MaxRec(true, "zvals"));
    EXPECT_EQ(7.0, Value(true, "zvals", 0, 0));
    EXPECT_EQ(8.0, Value(true, "zvals", 0, 1));
  }
  if (!(changed & kVminZ)) {
    EXPECT_EQ(5.0, Number("VALIDMIN", 'z', 0, "zvals"));
  }
}

// ---------------------------------------------------------------- the items

// What an item needs of the file. kBare: it runs on the bare file only (it is refused
// where there are variables, records or entries); kAlsoBare: on both files.
enum Needs : unsigned { kAny = 0, kZ = 1, kChecksum = 2, kCurrentOnly = 4, kBare = 8, kAlsoBare = 16 };

struct Item {
  const char *name;
  unsigned needs;    // Needs
  unsigned changes;  // Facts the item changes
  std::function<CDFstatus()> act;
  std::function<void(const Seen &)> check;  // the item's own change, the file reopened
};

CDFstatus OnVar(bool z, const char *name, long item, long value) {
  return CallCDFlib(FN_SELECT, z ? IT_ZVAR_NAME : IT_RVAR_NAME, name, FN_PUT, item, value, FN_END);
}
CDFstatus OnVarPtr(bool z, const char *name, long item, const void *value) {
  return CallCDFlib(FN_SELECT, z ? IT_ZVAR_NAME : IT_RVAR_NAME, name, FN_PUT, item, value, FN_END);
}
CDFstatus OnAttr(const char *attr, long select, long num, long item, long a, long b, const void *c) {
  return CallCDFlib(FN_SELECT, IT_ATTR_NAME, attr, select, num, FN_PUT, item, a, b, c, FN_END);
}
// A data specification that keeps the number of elements.
CDFstatus OnAttrSpec(const char *attr, long select, long num, long item, long type) {
  return CallCDFlib(FN_SELECT, IT_ATTR_NAME, attr, select, num, FN_PUT, item, type, -99L, FN_END);
}
void ExpectExists(long item, const char *name, CDFstatus expected) {
  EXPECT_EQ(expected, CallCDFlib(FN_CONFIRM, item, name, FN_END)) << name;
}
long GetLong(long item) {
  long v = -99;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, item, &v, FN_END));
  return v;
}

const VdrSeen &VarOf(const Seen &s, const char *name) {
  static const VdrSeen none;
  const auto it = s.vars.find(name);
  EXPECT_NE(it, s.vars.end()) << name;
  return it != s.vars.end() ? it->second : none;
}

std::vector<Item> Items() {
  static const long kVary[1] = {VARY}, kNoVary[1] = {NOVARY}, kDim4[1] = {4}, kGzip[1] = {6};
  static const char *const kTwo[2] = {"a", "b"};
  std::vector<Item> items;
  // Creation.
  items.push_back({"create rVariable", kAlsoBare, 0,
                   [] {
                     long num = 0;
                     return CallCDFlib(FN_CREATE, IT_RVAR, "rnew", CDF_INT4, 1L, VARY, kVary, &num, FN_END);
                   },
                   [](const Seen &s) { EXPECT_EQ(CDF_INT4, VarOf(s, "rnew").type); }});
  items.push_back({"create zVariable", kZ | kAlsoBare, 0,
                   [] {
                     long num = 0;
                     return CallCDFlib(FN_CREATE, IT_ZVAR, "znew", CDF_INT2, 1L, 1L, kDim4, VARY, kVary, &num,
                                       FN_END);
                   },
                   [](const Seen &s) { EXPECT_EQ(CDF_INT2, VarOf(s, "znew").type); }});
  items.push_back({"create attribute", kAlsoBare, 0,
                   [] {
                     long num = 0;
                     return CallCDFlib(FN_CREATE, IT_ATTR, "anew", GLOBAL_SCOPE, &num, FN_END);
                   },
                   [](const Seen &s) { EXPECT_EQ(GLOBAL_SCOPE, s.scopes.at("anew")); }});
  // Deletion.
  items.push_back({"delete rVariable", kAny, 0,
                   [] { return CallCDFlib(FN_SELECT, IT_RVAR_NAME, "rfixed", FN_DELETE, IT_RVAR, FN_END); },
                   [](const Seen &s) { EXPECT_EQ(0u, s.vars.count("rfixed")); }});
  items.push_back({"delete zVariable", kZ, 0,
                   [] { return CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "zfixed", FN_DELETE, IT_ZVAR, FN_END); },
                   [](const Seen &s) {
                     EXPECT_EQ(0u, s.vars.count("zfixed"));
                     EXPECT_EQ(0, VarOf(s, "zvals").num);
                   }});
  items.push_back({"delete attribute", kAlsoBare, kUnits,
                   [] { return CallCDFlib(FN_SELECT, IT_ATTR_NAME, "UNITS", FN_DELETE, IT_ATTR, FN_END); },
                   [](const Seen &) { ExpectExists(IT_ATTR_EXISTS, "UNITS", NO_SUCH_ATTR); }});
  items.push_back({"delete gEntry", kAny, kTitle,
                   [] { return CallCDFlib(FN_SELECT, IT_ATTR_NAME, "Title", IT_GENTRY, 0L, FN_DELETE, IT_GENTRY, FN_END); },
                   [](const Seen &) {
                     EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "Title", FN_CONFIRM,
                                                         IT_GENTRY_EXISTS, 0L, FN_END));
                   }});
  items.push_back({"delete rEntry", kAny, kSmax,
                   [] { return CallCDFlib(FN_SELECT, IT_ATTR_NAME, "SCALEMAX", IT_RENTRY, 0L, FN_DELETE, IT_RENTRY, FN_END); },
                   [](const Seen &) {
                     EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "SCALEMAX", FN_CONFIRM,
                                                         IT_RENTRY_EXISTS, 0L, FN_END));
                   }});
  items.push_back({"delete zEntry", kZ, kVminZ,
                   [] { return CallCDFlib(FN_SELECT, IT_ATTR_NAME, "VALIDMIN", IT_ZENTRY, 1L, FN_DELETE, IT_ZENTRY, FN_END); },
                   [](const Seen &) {
                     EXPECT_EQ(NO_SUCH_ENTRY, CallCDFlib(FN_SELECT, IT_ATTR_NAME, "VALIDMIN", FN_CONFIRM,
                                                         IT_ZENTRY_EXISTS, 1L, FN_END));
                   }});
  items.push_back({"delete rVariable records", kAny, kEpochValues,
                   [] { return CallCDFlib(FN_SELECT, IT_RVAR_NAME, "EPOCH", FN_DELETE, IT_RVAR_REC_RANGE, 1L, 1L, FN_END); },
                   [](const Seen &) {
                     EXPECT_EQ(0, MaxRec(false, "EPOCH"));
                     EXPECT_EQ(1.0, Value(false, "EPOCH", 0, 0));
                   }});
  items.push_back({"delete rVariable records, renumbering", kAny, kEpochValues,
                   [] {
                     return CallCDFlib(FN_SELECT, IT_RVAR_NAME, "EPOCH", FN_DELETE, IT_RVAR_REC_RANGE_RENUMBER, 0L,
                                       0L, FN_END);
                   },
                   [](const Seen &) {
                     EXPECT_EQ(0, MaxRec(false, "EPOCH"));
                     EXPECT_EQ(2.0, Value(false, "EPOCH", 0, 0));
                   }});
  items.push_back({"delete zVariable records", kZ, kZvalsValues,
                   [] { return CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "zvals", FN_DELETE, IT_ZVAR_REC_RANGE, 0L, 0L, FN_END); },
                   [](const Seen &) { EXPECT_EQ(-1, MaxRec(true, "zvals")); }});
  items.push_back({"delete zVariable records, renumbering", kZ, kZvalsValues,
                   [] {
                     return CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "zvals", FN_DELETE, IT_ZVAR_REC_RANGE_RENUMBER, 0L,
                                       0L, FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ(-1, MaxRec(true, "zvals")); }});
  // The definition of a variable.
  for (const bool z : {false, true}) {
    const unsigned needs = z ? kZ : kAny;
    const char *fixed = z ? "zfixed" : "rfixed";
    const char *renamed = z ? "zrenamed" : "rrenamed";
    const char *vals = z ? "zvals" : "EPOCH";
    items.push_back({z ? "zVariable name" : "rVariable name", needs, 0,
                     [=] { return OnVarPtr(z, fixed, z ? IT_ZVAR_NAME : IT_RVAR_NAME, renamed); },
                     [=](const Seen &s) {
                       EXPECT_EQ(0u, s.vars.count(fixed));
                       EXPECT_EQ(z ? CDF_INT2 : CDF_INT4, VarOf(s, renamed).type);
                     }});
    // Record variance on: the blocking factor stays the corrected 1.
    items.push_back({z ? "zVariable record variance" : "rVariable record variance", needs, 0,
                     [=] { return OnVar(z, fixed, z ? IT_ZVAR_REC_VARY : IT_RVAR_REC_VARY, VARY); },
                     [=](const Seen &s) {
                       EXPECT_EQ(1, VarOf(s, fixed).flags & 1);
                       EXPECT_EQ(1, VarOf(s, fixed).bf);
                     }});
    items.push_back({z ? "zVariable dimension variances" : "rVariable dimension variances", needs, 0,
                     [=] { return OnVarPtr(z, fixed, z ? IT_ZVAR_DIM_VARYS : IT_RVAR_DIM_VARYS, kNoVary); },
                     [=](const Seen &s) {
                       EXPECT_EQ(NOVARY, VarOf(s, fixed).dimVary);
                       EXPECT_EQ(1, VarOf(s, fixed).bf);
                     }});
    items.push_back({z ? "zVariable data specification" : "rVariable data specification", needs, 0,
                     [=] {
                       return CallCDFlib(FN_SELECT, z ? IT_ZVAR_NAME : IT_RVAR_NAME, fixed, FN_PUT,
                                         z ? IT_ZVAR_DATA_SPEC : IT_RVAR_DATA_SPEC, z ? CDF_INT4 : CDF_REAL4, 1L,
                                         FN_END);
                     },
                     [=](const Seen &s) { EXPECT_EQ(z ? CDF_INT4 : CDF_REAL4, VarOf(s, fixed).type); }});
    items.push_back({z ? "zVariable pad value" : "rVariable pad value", needs, 0,
                     [=] {
                       static const std::int32_t kPad4 = -7;
                       static const std::int16_t kPad2 = -3;
                       return OnVarPtr(z, fixed, z ? IT_ZVAR_PAD_VALUE : IT_RVAR_PAD_VALUE,
                                       z ? static_cast<const void *>(&kPad2) : &kPad4);
                     },
                     [=](const Seen &s) {
                       EXPECT_EQ(2, VarOf(s, fixed).flags & 2);
                       EXPECT_EQ(z ? -3.0 : -7.0, Value(z, fixed, 0, 0));  // the pad of a record never written
                     }});
    items.push_back({z ? "zVariable initial records" : "rVariable initial records", needs, 0,
                     [=] { return OnVar(z, fixed, z ? IT_ZVAR_INITIAL_RECS : IT_RVAR_INITIAL_RECS, 1); },
                     [=](const Seen &) { EXPECT_EQ(0, MaxRec(z, fixed)); }});
    items.push_back({z ? "zVariable blocking factor" : "rVariable blocking factor", needs, 0,
                     [=] { return OnVar(z, vals, z ? IT_ZVAR_BLOCKING_FACTOR : IT_RVAR_BLOCKING_FACTOR, 4); },
                     [=](const Seen &s) { EXPECT_EQ(4, VarOf(s, vals).bf); }});
    items.push_back({z ? "zVariable allocated records" : "rVariable allocated records", needs, 0,
                     [=] { return OnVar(z, fixed, z ? IT_ZVAR_ALLOC_RECS : IT_RVAR_ALLOC_RECS, 1); },
                     [=](const Seen &) {
                       EXPECT_EQ(CDF_OK, Select(z ? IT_ZVAR_NAME : IT_RVAR_NAME, fixed));
                       EXPECT_EQ(0, GetLong(z ? IT_ZVAR_MAX_ALLOC_REC : IT_RVAR_MAX_ALLOC_REC));
                     }});
    // From the record after the last one written.
    items.push_back({z ? "zVariable allocated block" : "rVariable allocated block", needs, 0,
                     [=] {
                       return CallCDFlib(FN_SELECT, z ? IT_ZVAR_NAME : IT_RVAR_NAME, vals, FN_PUT,
                                         z ? IT_ZVAR_ALLOC_BLOCK : IT_RVAR_ALLOC_BLOCK, z ? 1L : 2L, 5L, FN_END);
                     },
                     [=](const Seen &) {
                       EXPECT_EQ(CDF_OK, Select(z ? IT_ZVAR_NAME : IT_RVAR_NAME, vals));
                       EXPECT_LE(5, GetLong(z ? IT_ZVAR_MAX_ALLOC_REC : IT_RVAR_MAX_ALLOC_REC));
                     }});
    items.push_back({z ? "zVariable compression" : "rVariable compression", needs, 0,
                     [=] {
                       return CallCDFlib(FN_SELECT, z ? IT_ZVAR_NAME : IT_RVAR_NAME, fixed, FN_PUT,
                                         z ? IT_ZVAR_COMPRESSION : IT_RVAR_COMPRESSION, COMPRESSION_GZIP, kGzip,
                                         FN_END);
                     },
                     [=](const Seen &s) { EXPECT_EQ(4, VarOf(s, fixed).flags & 4); }});
    items.push_back({z ? "zVariable sparse records" : "rVariable sparse records", needs, 0,
                     [=] { return OnVar(z, fixed, z ? IT_ZVAR_SPARSE_RECORDS : IT_RVAR_SPARSE_RECORDS, NO_SPARSERECORDS); },
                     [=](const Seen &s) { EXPECT_EQ(-1, VarOf(s, fixed).maxRec); }});
  }
  // Values.
  items.push_back({"rVariable value", kAny, kEpochValues,
                   [] {
                     static const double v = 3.0;
                     static const long idx[1] = {0};
                     return CallCDFlib(FN_SELECT, IT_RVAR_NAME, "EPOCH", IT_RVARS_REC_NUMBER, 2L, IT_RVARS_DIM_INDICES,
                                       idx, FN_PUT, IT_RVAR_VALUE, &v, FN_END);
                   },
                   [](const Seen &) {
                     EXPECT_EQ(2, MaxRec(false, "EPOCH"));
                     EXPECT_EQ(1.0, Value(false, "EPOCH", 0, 0));
                     EXPECT_EQ(2.0, Value(false, "EPOCH", 1, 0));
                     EXPECT_EQ(3.0, Value(false, "EPOCH", 2, 0));
                   }});
  // The variable stored with blocking factor 8: its first record after the correction.
  items.push_back({"rVariable value, not record-varying", kAny, 0,
                   [] {
                     static const std::int32_t v = 42;
                     static const long idx[1] = {1};
                     return CallCDFlib(FN_SELECT, IT_RVAR_NAME, "rfixed", IT_RVARS_REC_NUMBER, 0L, IT_RVARS_DIM_INDICES,
                                       idx, FN_PUT, IT_RVAR_VALUE, &v, FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ(42.0, Value(false, "rfixed", 0, 1)); }});
  items.push_back({"rVariable sequential value", kAny, kEpochValues,
                   [] {
                     static const double v = 4.0;
                     static const long idx[1] = {0};
                     return CallCDFlib(FN_SELECT, IT_RVAR_NAME, "EPOCH", IT_RVAR_SEQ_POSITION, 2L, idx, FN_PUT,
                                       IT_RVAR_SEQ_VALUE, &v, FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ(4.0, Value(false, "EPOCH", 2, 0)); }});
  items.push_back({"rVariables record data", kAny, kEpochValues,
                   [] {
                     static const double v = 5.0;
                     const long nums[1] = {VarNumber(false, "EPOCH")};
                     return CallCDFlib(FN_SELECT, IT_RVARS_REC_NUMBER, 2L, FN_PUT, IT_RVARS_RECORD_DATA, 1L, nums, &v,
                                       FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ(5.0, Value(false, "EPOCH", 2, 0)); }});
  items.push_back({"rVariable hyper data", kAny, kEpochValues,
                   [] {
                     static const double v = 6.0;
                     static const long idx[1] = {0}, one[1] = {1};
                     return CallCDFlib(FN_SELECT, IT_RVAR_NAME, "EPOCH", IT_RVARS_REC_NUMBER, 2L, IT_RVARS_REC_COUNT, 1L,
                                       IT_RVARS_REC_INTERVAL, 1L, IT_RVARS_DIM_INDICES, idx, IT_RVARS_DIM_COUNTS, one,
                                       IT_RVARS_DIM_INTERVALS, one, FN_PUT, IT_RVAR_HYPERDATA, &v, FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ(6.0, Value(false, "EPOCH", 2, 0)); }});
  items.push_back({"zVariable value", kZ, kZvalsValues,
                   [] {
                     static const std::int32_t v = 9;
                     static const long idx[1] = {1};
                     return CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "zvals", IT_ZVAR_REC_NUMBER, 1L, IT_ZVAR_DIM_INDICES,
                                       idx, FN_PUT, IT_ZVAR_VALUE, &v, FN_END);
                   },
                   [](const Seen &) {
                     EXPECT_EQ(1, MaxRec(true, "zvals"));
                     EXPECT_EQ(7.0, Value(true, "zvals", 0, 0));
                     EXPECT_EQ(9.0, Value(true, "zvals", 1, 1));
                   }});
  items.push_back({"zVariable sequential value", kZ, kZvalsValues,
                   [] {
                     static const std::int32_t v = 10;
                     static const long idx[1] = {0};
                     return CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "zvals", IT_ZVAR_SEQ_POSITION, 1L, idx, FN_PUT,
                                       IT_ZVAR_SEQ_VALUE, &v, FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ(10.0, Value(true, "zvals", 1, 0)); }});
  items.push_back({"zVariables record data", kZ, kZvalsValues,
                   [] {
                     static const std::int32_t v[2] = {11, 12};
                     const long nums[1] = {VarNumber(true, "zvals")};
                     return CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "zvals", IT_ZVAR_REC_NUMBER, 1L, FN_PUT,
                                       IT_ZVARS_RECORD_DATA, 1L, nums, v, FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ(12.0, Value(true, "zvals", 1, 1)); }});
  items.push_back({"zVariable hyper data", kZ, kZvalsValues,
                   [] {
                     static const std::int32_t v[2] = {13, 14};
                     static const long idx[1] = {0}, two[1] = {2}, one[1] = {1};
                     return CallCDFlib(FN_SELECT, IT_ZVAR_NAME, "zvals", IT_ZVAR_REC_NUMBER, 1L, IT_ZVAR_REC_COUNT, 1L,
                                       IT_ZVAR_REC_INTERVAL, 1L, IT_ZVAR_DIM_INDICES, idx, IT_ZVAR_DIM_COUNTS, two,
                                       IT_ZVAR_DIM_INTERVALS, one, FN_PUT, IT_ZVAR_HYPERDATA, v, FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ(13.0, Value(true, "zvals", 1, 0)); }});
  // The file. Encoding, majority and format change only while the file holds no
  // records, entries or variables.
  items.push_back({"encoding", kBare, 0, [] { return CallCDFlib(FN_PUT, IT_CDF_ENCODING, IBMPC_ENCODING, FN_END); },
                   [](const Seen &) { EXPECT_EQ(IBMPC_ENCODING, GetLong(IT_CDF_ENCODING)); }});
  items.push_back({"majority", kBare, 0, [] { return CallCDFlib(FN_PUT, IT_CDF_MAJORITY, COL_MAJOR, FN_END); },
                   [](const Seen &) { EXPECT_EQ(COL_MAJOR, GetLong(IT_CDF_MAJORITY)); }});
  items.push_back({"format", kBare, 0, [] { return CallCDFlib(FN_PUT, IT_CDF_FORMAT, MULTI_FILE, FN_END); },
                   [](const Seen &) { EXPECT_EQ(MULTI_FILE, GetLong(IT_CDF_FORMAT)); }});
  items.push_back({"checksum", kChecksum, 0,
                   [] { return CallCDFlib(FN_PUT, IT_CDF_CHECKSUM, MD5_CHECKSUM, FN_END); },
                   [](const Seen &) { EXPECT_EQ(MD5_CHECKSUM, GetLong(IT_CDF_CHECKSUM)); }});
  items.push_back({"leap-second date", kCurrentOnly, 0,
                   [] { return CallCDFlib(FN_PUT, IT_CDF_LEAPSEC_DATE, 20170101L, FN_END); },
                   [](const Seen &) { EXPECT_EQ(20170101, GetLong(IT_CDF_LEAPSEC_DATE)); }});
  items.push_back({"whole-file compression", kAny, 0,
                   [] { return CallCDFlib(FN_PUT, IT_CDF_COMPRESSION, COMPRESSION_GZIP, kGzip, FN_END); },
                   [](const Seen &) {
                     long type = -1, parms[5] = {0}, percent = 0;
                     EXPECT_EQ(CDF_OK, CallCDFlib(FN_GET, IT_CDF_COMPRESSION, &type, parms, &percent, FN_END));
                     EXPECT_EQ(COMPRESSION_GZIP, type);
                   }});
  // Attributes and entries.
  items.push_back({"attribute scope", kAlsoBare, 0,
                   [] { return CallCDFlib(FN_SELECT, IT_ATTR_NAME, "Title", FN_PUT, IT_ATTR_SCOPE, GLOBAL_SCOPE, FN_END); },
                   [](const Seen &s) { EXPECT_EQ(GLOBAL_SCOPE, s.scopes.at("Title")); }});
  items.push_back({"attribute name", kAny, kUnits,
                   [] { return CallCDFlib(FN_SELECT, IT_ATTR_NAME, "UNITS", FN_PUT, IT_ATTR_NAME, "UNITS2", FN_END); },
                   [](const Seen &) { EXPECT_EQ("s", Text("UNITS2", 'r', 0, "EPOCH")); }});
  items.push_back({"gEntry data specification", kAny, 0,
                   [] { return OnAttrSpec("Title", IT_GENTRY, 0, IT_GENTRY_DATA_SPEC, CDF_UCHAR); },
                   [](const Seen &) {
                     long type = 0;
                     Entry("Title", 'g', 0, nullptr, &type);
                     EXPECT_EQ(CDF_UCHAR, type);
                   }});
  items.push_back({"rEntry data specification", kAny, 0,
                   [] { return OnAttrSpec("UNITS", IT_RENTRY, 0, IT_RENTRY_DATA_SPEC, CDF_UCHAR); },
                   [](const Seen &) {
                     long type = 0;
                     Entry("UNITS", 'r', 0, "EPOCH", &type);
                     EXPECT_EQ(CDF_UCHAR, type);
                   }});
  items.push_back({"zEntry data specification", kZ, 0,
                   [] { return OnAttrSpec("VALIDMIN", IT_ZENTRY, 1, IT_ZENTRY_DATA_SPEC, CDF_UINT4); },
                   [](const Seen &) {
                     long type = 0;
                     Entry("VALIDMIN", 'z', 0, "zvals", &type);
                     EXPECT_EQ(CDF_UINT4, type);
                   }});
  // New entries at the end of their chains, and entries written anew.
  items.push_back({"gEntry created", kAlsoBare, 0,
                   [] { return OnAttr("Title", IT_GENTRY, 1, IT_GENTRY_DATA, CDF_CHAR, 3, "new"); },
                   [](const Seen &s) {
                     EXPECT_EQ("new", Text("Title", 'g', 1, nullptr));
                     EXPECT_EQ(GLOBAL_SCOPE, s.scopes.at("Title"));
                   }});
  items.push_back({"gEntry written anew", kAny, kTitle,
                   [] { return OnAttr("Title", IT_GENTRY, 0, IT_GENTRY_DATA, CDF_CHAR, 5, "older"); },
                   [](const Seen &) { EXPECT_EQ("older", Text("Title", 'g', 0, nullptr)); }});
  items.push_back({"rEntry created", kAny, 0,
                   [] { return OnAttr("UNITS", IT_RENTRY, 1, IT_RENTRY_DATA, CDF_CHAR, 1, "m"); },
                   [](const Seen &) { EXPECT_EQ("m", Text("UNITS", 'r', 0, "rfixed")); }});
  items.push_back({"rEntry written anew", kAny, kVminR,
                   [] {
                     static const double v = 2.5;
                     return OnAttr("VALIDMIN", IT_RENTRY, 0, IT_RENTRY_DATA, CDF_EPOCH, 1, &v);
                   },
                   [](const Seen &) { EXPECT_EQ(2.5, Number("VALIDMIN", 'r', 0, "EPOCH")); }});
  items.push_back({"zEntry created", kZ, 0,
                   [] {
                     static const std::int32_t v = 3;
                     return OnAttr("VALIDMIN", IT_ZENTRY, 0, IT_ZENTRY_DATA, CDF_INT4, 1, &v);
                   },
                   [](const Seen &s) {
                     EXPECT_EQ(3.0, Number("VALIDMIN", 'z', 0, "zfixed"));
                     EXPECT_EQ(VARIABLE_SCOPE, s.scopes.at("VALIDMIN"));
                   }});
  items.push_back({"gEntry strings created", kAlsoBare, 0,
                   [] {
                     return CallCDFlib(FN_SELECT, IT_ATTR_NAME, "Title", IT_GENTRY, 2L, FN_PUT, IT_GRENTRY_STRINGS, 2L,
                                       kTwo, FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ("a\\N b", Text("Title", 'g', 2, nullptr)); }});
  items.push_back({"rEntry strings created", kAny, 0,
                   [] {
                     return CallCDFlib(FN_SELECT, IT_ATTR_NAME, "UNITS", IT_RENTRY, 1L, FN_PUT, IT_GRENTRY_STRINGS, 2L,
                                       kTwo, FN_END);
                   },
                   [](const Seen &) { EXPECT_EQ("a\\N b", Text("UNITS", 'r', 0, "rfixed")); }});
  items.push_back({"zEntry strings created", kZ, 0,
                   [] {
                     return CallCDFlib(FN_SELECT, IT_ATTR_NAME, "UNITS", IT_ZENTRY, 0L, FN_PUT, IT_ZENTRY_STRINGS, 2L,
                                       kTwo, FN_END);
                   },
                   [](const Seen &s) {
                     EXPECT_EQ("a\\N b", Text("UNITS", 'z', 0, "zfixed"));
                     EXPECT_EQ(VARIABLE_SCOPE, s.scopes.at("UNITS"));
                   }});
  return items;
}

bool Applies(const Item &item, const Layout &l, bool bare) {
  if (bare ? !(item.needs & (kBare | kAlsoBare)) : (item.needs & kBare) != 0) return false;
  if ((item.needs & kZ) && !l.zVars) return false;
  if ((item.needs & kCurrentOnly) && !l.current) return false;
  // Checksums came with 2.6; an older legacy file refuses one before writing.
  if ((item.needs & kChecksum) && !l.current && l.version * 100 + l.release < 206) return false;
  return true;
}

class FirstWrite : public ::testing::Test {
 protected:
  void SetUp() override { CDFsetValidate(0); }
  void TearDown() override {
    CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
    CDFsetValidate(VALIDATE_MODE_ON);
  }
};

// An old file "old.cdf" alone in a scratch directory.
class OnDisk {
 public:
  explicit OnDisk(const std::vector<unsigned char> &bytes) {
    std::ofstream(file(), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
  }
  std::string file() const { return dir_.path() + ".cdf"; }
  std::vector<unsigned char> Bytes() const {
    std::ifstream in(file(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  CDFstatus Open() const {
    CDFid id = nullptr;
    return CallCDFlib(FN_OPEN, IT_CDF, dir_.path().c_str(), &id, FN_END);
  }
  // The names in the directory besides the file.
  int Others() const {
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(file()).parent_path()))
      n += e.path() != file();
    return n;
  }

 private:
  ScratchDir dir_{"old"};
};

// One case of the table: the item as the first write to the file of the layout.
void RunCase(const Layout &l, bool bare, const Item &item) {
  const OnDisk file(OldFile(l, bare));
  CDFsetValidate(0);
  ASSERT_EQ(CDF_OK, file.Open());
  EXPECT_EQ(CDF_OK, item.act());
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  const Seen seen = ReadCorrected(file.Bytes(), l);
  // Reopened with validation on: the file is sound, holds what it held and the change.
  CDFsetValidate(VALIDATE_MODE_ON);
  ASSERT_EQ(CDF_OK, file.Open());
  if (!bare) ExpectFactsKept(l, item.changes);
  item.check(seen);
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  // A second write access finds nothing to correct in any VDR.
  CDFsetValidate(0);
  ASSERT_EQ(CDF_OK, file.Open());
  long num = 0;
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_ATTR, "again", GLOBAL_SCOPE, &num, FN_END));
  EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
  EXPECT_EQ(seen.vdrBytes, ReadCorrected(file.Bytes(), l).vdrBytes) << "a second write access changed a VDR";
  EXPECT_EQ(0, file.Others());
}

// The table: every item against every layout it applies to.
TEST_F(FirstWrite, EveryItemWorksOnTheCorrectedRecords) {
  int cases = 0;
  for (const Layout &l : kLayouts) {
    for (const bool bare : {false, true}) {
      for (const Item &item : Items()) {
        if (!Applies(item, l, bare)) continue;
        ++cases;
        SCOPED_TRACE(::testing::Message() << l.name << (bare ? ", bare" : "") << ": " << item.name);
        RunCase(l, bare, item);
        CallCDFlib(FN_CLOSE, IT_CDF, FN_END);
      }
    }
  }
  EXPECT_GT(cases, 200);
}

// The old files themselves, before any write: they open with validation on and read
// back what was laid out, so the table above starts from sound files.
TEST_F(FirstWrite, OldFilesReadAsLaidOut) {
  for (const Layout &l : kLayouts) {
    SCOPED_TRACE(l.name);
    const std::vector<unsigned char> before = OldFile(l);
    const OnDisk file(before);
    CDFsetValidate(VALIDATE_MODE_ON);
    ASSERT_EQ(CDF_OK, file.Open());
    ExpectFactsKept(l, 0);
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    EXPECT_EQ(before, file.Bytes());
  }
}

}  // namespace
}  // namespace cdf::test
