// Files for the tests of the variable-definition puts: CDFs made through create, and
// byte-table files whose zVDRs hold no pad value (which create never writes), laid out
// from the format's tables as Python's struct packs them:
//   prefix   struct.pack('>II', 0xCDF30001, 0x0000FFFF)
//   CDR @8   struct.pack('>qiqiiiiiiiii', 312, 1, 320, 3, 9, enc, 3, 0, 0, 2, -1, -1) + 256-byte notice
//   GDR @320 struct.pack('>qiqqqqiiiiiqiii', 84, 2, 0, zHead, 0, eof, 0, 0, -1, 0, nz, 0, 0, 0, -1)
//   zVDR     struct.pack('>qiqiiqqiiiiiiiqi', 344 + 8d, 8, next, type, -1, 0, 0, 1, 0, 0, -1, -1, n, num, -1, 0)
//            + 256-byte NUL-padded name + struct.pack('>i', d) + d sizes + d variances
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/vars/values_fixture.h"

namespace cdf::test {

// One zVariable of a byte-table file.
struct TableVar {
  std::string name;
  std::int32_t dataType = CDF_INT4;
  std::int32_t numElems = 1;
  std::vector<std::int32_t> dims = {};
  std::int32_t flags = VDR_FLAG_RECORD_VARIES;
};

class Bytes {
 public:
  void Be(long long v, int width) {
    for (int i = width - 1; i >= 0; --i) b_.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  void Text(const std::string &s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) b_.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
  }
  std::int64_t Size() const { return static_cast<std::int64_t>(b_.size()); }
  const std::vector<unsigned char> &Data() const { return b_; }

 private:
  std::vector<unsigned char> b_;
};

inline std::int64_t TableVdrBytes(const TableVar &v) { return 344 + 8 * static_cast<std::int64_t>(v.dims.size()); }

// Writes a single-file CDF of the given zVariables (none with a pad value) to path.
inline void WriteTableFile(const std::string &path, const std::vector<TableVar> &vars,
                           std::int32_t encoding = IBMPC_ENCODING) {
  constexpr std::int64_t kFirstVdr = 320 + 84;
  std::vector<std::int64_t> at;
  std::int64_t eof = kFirstVdr;
  for (const TableVar &v : vars) at.push_back(eof), eof += TableVdrBytes(v);
  Bytes b;
  b.Be(0xCDF30001, 4);
  b.Be(0x0000FFFF, 4);
  for (std::int64_t v : {312LL, 1LL, 320LL, 3LL, 9LL, static_cast<long long>(encoding), 3LL, 0LL, 0LL, 2LL, -1LL, -1LL})
    b.Be(v, b.Size() == 8 || b.Size() == 20 ? 8 : 4);
  b.Text("table file", 256);
  b.Be(84, 8), b.Be(2, 4), b.Be(0, 8), b.Be(vars.empty() ? 0 : at[0], 8), b.Be(0, 8), b.Be(eof, 8);
  for (std::int64_t v : {0LL, 0LL, -1LL, 0LL, static_cast<long long>(vars.size())}) b.Be(v, 4);
  b.Be(0, 8), b.Be(0, 4), b.Be(0, 4), b.Be(-1, 4);
  if (b.Size() != kFirstVdr) std::abort();
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const TableVar &v = vars[i];
    b.Be(TableVdrBytes(v), 8), b.Be(RECORD_TYPE_ZVDR, 4), b.Be(i + 1 < vars.size() ? at[i + 1] : 0, 8);
    b.Be(v.dataType, 4), b.Be(-1, 4), b.Be(0, 8), b.Be(0, 8), b.Be(v.flags, 4);
    for (std::int64_t w : {0LL, 0LL, -1LL, -1LL, static_cast<long long>(v.numElems), static_cast<long long>(i)}) b.Be(w, 4);
    b.Be(-1, 8), b.Be(0, 4);
    b.Text(v.name, 256);
    b.Be(static_cast<std::int64_t>(v.dims.size()), 4);
    for (std::int32_t d : v.dims) b.Be(d, 4);
    for (std::size_t d = 0; d < v.dims.size(); ++d) b.Be(VARY, 4);
  }
  if (b.Size() != eof) std::abort();
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(b.Data().data(), 1, b.Data().size(), f);
  std::fclose(f);
}

// VDR field positions (current generation).
constexpr std::int64_t kVdrFlagsAt = 44, kVdrSparseAt = 48, kVdrNumElemsAt = 64, kVdrCprAt = 72, kVdrBfAt = 80,
                       kVdrNameAt = 84, kVdrDataTypeAt = 20, kVdrNextAt = 12;

class VarDefsTest : public ValuesTest {
 protected:
  // Opens a file written by WriteTableFile (validated at open).
  CDFid OpenTable(const std::string &name, const std::vector<TableVar> &vars, std::int32_t encoding = IBMPC_ENCODING) {
    WriteTableFile(Path(name + ".cdf"), vars, encoding);
    CDFid id = nullptr;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END));
    return id;
  }
  // The bytes of the file after the CDF was closed and opened again (open validates it).
  std::vector<unsigned char> ClosedBytes(const std::string &name) {
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_CLOSE, IT_CDF, FN_END));
    std::vector<unsigned char> b = Bytes(Path(name + ".cdf"));
    CDFid id = nullptr;
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_OPEN, IT_CDF, Path(name).c_str(), &id, FN_END));
    return b;
  }
  // The md5sum of the file as saved now.
  std::string SavedMd5(const std::string &name) {
    EXPECT_EQ(CDF_OK, CallCDFlib(FN_SAVE, IT_CDF, FN_END));
    return Md5(Path(name + ".cdf"));
  }
  // Creates rVariable `name` of one element, varying by record, one variance per rDimension.
  static void CreateRVar(const char *name, long dataType, const std::vector<long> &varys) {
    long num = -1;
    ASSERT_EQ(CDF_OK, CallCDFlib(FN_CREATE, IT_RVAR, name, dataType, 1L, static_cast<long>(VARY),
                                 varys.empty() ? nullptr : varys.data(), &num, FN_END));
  }
  static CDFstatus PutZ(long var, long item, long a) { return CallCDFlib(FN_SELECT, IT_ZVAR, var, FN_PUT, item, a, FN_END); }
  static CDFstatus PutZ(long var, long item, long a, long b) {
    return CallCDFlib(FN_SELECT, IT_ZVAR, var, FN_PUT, item, a, b, FN_END);
  }
  static CDFstatus PutZ(long var, long item, const void *p) {
    return CallCDFlib(FN_SELECT, IT_ZVAR, var, FN_PUT, item, p, FN_END);
  }
  static CDFstatus PutZ(long var, long item, long a, const long *p) {
    return CallCDFlib(FN_SELECT, IT_ZVAR, var, FN_PUT, item, a, p, FN_END);
  }
};

}  // namespace cdf::test
