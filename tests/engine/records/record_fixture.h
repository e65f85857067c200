// Test fixtures for the record layer: the records of a small file of each
// generation as byte tables, a temporary file built from them, and a current CDF
// whose work file is that file (the GDR, ADR and AEDR readers confirm its
// read-only mode through CDFlib).
//
// The byte tables were produced once with Python's struct module from the record
// layouts of the format (big-endian fields packed in the format's order, e.g. the
// current CDR as struct.pack('>qiqiiiiiiiii', 312, 1, 320, 3, 9, 6, 3, 0, 0, 2, -1, -1)
// followed by the 256-byte NUL-padded notice text; entry and pad values in the host's
// encoding, IBMPC, i.e. struct.pack('<d', 1.5)). "~N~" stands for N zero bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "cdf.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"

namespace cdf::test {

// One record of a fixture file.
struct RecordBytes {
  const char *name;     // "cdr", "gdr", ...
  std::int64_t offset;  // where it stands in the file
  std::size_t size;     // its bytes
  const char *hex;      // its bytes in hex, "~N~" for N zero bytes
};

// Current generation: prefix 0xCDF30001 0x0000FFFF, then these records back to back;
// GDR end of file 1925.
inline const RecordBytes kCurrentRecords[] = {
    {"cdr", 8, 312,
     "000000000000013800000001000000000000014000000003000000090000000600000003000000000000"
     "000000000002ffffffffffffffff436f6d6d6f6e204461746120466f726d61742074657374206e6f7469"
     "6365~226~"},
    {"gdr", 320, 92,
     "000000000000005c00000002000000000000019c00000000000003000000000000000474000000000000"
     "07850000000100000001000000040000000200000001000000000000072d000000000133c575ffffffff"
     "0000000300000004"},
    {"rvdr", 412, 356,
     "00000000000001640000000300000000000000000000002d000000040000000000000635000000000000"
     "0635000000030000000000000000ffffffffffffffff0000000100000000ffffffffffffffff00000000"
     "72566172~252~ffffffff00000000000000000000f83f"},
    {"zvdr", 768, 372,
     "000000000000017400000008000000000000000000000033ffffffff~19~020000000000000000ffffff"
     "ffffffffff0000000400000000ffffffffffffffff000000007a566172~255~030000000200000003000"
     "00005ffffffffffffffff0000000061620000"},
    {"adr", 1140, 324,
     "000000000000014400000004000000000000000000000000000005b80000000100000000000000010000"
     "00000000000000000000000005f80000000100000003ffffffff61747472~252~"},
    {"agredr", 1464, 64,
     "000000000000004000000005000000000000000000000000000000040000000000000002000000000000"
     "000000000000ffffffffffffffff07000000feffffff"},
    {"azedr", 1528, 61,
     "000000000000003d00000009000000000000000000000000000000330000000300000005000000010000"
     "000000000000ffffffffffffffff4142000000"},
    {"vxr", 1589, 140,
     "000000000000008c000000060000000000000000000000070000000100000000ffffffffffffffffffff"
     "ffffffffffffffffffffffffffff00000004ffffffffffffffffffffffffffffffffffffffffffffffff"
     "00000000000006c1ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
     "ffffffffffffffffffffffffffff"},
    {"vvr", 1729, 52,
     "000000000000003400000007~40~"},
    {"cpr", 1781, 28,
     "000000000000001c0000000b00000005000000000000000100000006"},
    {"spr", 1809, 28,
     "000000000000001c0000000c00000001000000000000000100000000"},
    {"uir", 1837, 28,
     "000000000000001cffffffff~16~"},
    {"cvvr", 1865, 28,
     "000000000000001c0000000d00000000000000000000000401020304"},
    {"ccr", 1893, 32,
     "00000000000000200000000a00000000000006f500000000000003e800000000"},
};

// Legacy generation: prefix 0xCDF26002 0x0000FFFF, then these records back to back;
// GDR end of file 1165.
inline const RecordBytes kLegacyRecords[] = {
    {"cdr", 8, 304,
     "00000130000000010000013800000002000000070000000600000003000000000000000000000002ffff"
     "ffffffffffff436f6d6d6f6e204461746120466f726d61742074657374206e6f74696365~226~"},
    {"gdr", 312, 68,
     "00000044000000020000017c0000020c000002ac0000048d000000010000000100000004000000020000"
     "00010000045500000000ffffffffffffffff0000000300000004"},
    {"rvdr", 380, 144,
     "0000009000000003000000000000002d000000040000038d0000038d000000030000000000000000ffff"
     "ffffffffffff0000000100000000ffffffff0000000072566172~60~ffffffff00000000000000000000"
     "f83f"},
    {"zvdr", 524, 160,
     "000000a0000000080000000000000033ffffffff0000000000000000000000020000000000000000ffff"
     "ffffffffffff0000000400000000ffffffff000000007a566172~63~03000000020000000300000005ff"
     "ffffffffffffff0000000061620000"},
    {"adr", 684, 116,
     "000000740000000400000000000003200000000100000000000000010000000000000000000003580000"
     "000100000003ffffffff61747472~60~"},
    {"agredr", 800, 56,
     "00000038000000050000000000000000000000040000000000000002000000000000000000000000ffff"
     "ffffffffffff07000000feffffff"},
    {"azedr", 856, 53,
     "00000035000000090000000000000000000000330000000300000005000000010000000000000000ffff"
     "ffffffffffff4142000000"},
    {"vxr", 909, 104,
     "000000680000000600000000000000070000000100000000ffffffffffffffffffffffffffffffffffff"
     "ffffffffffff00000004ffffffffffffffffffffffffffffffffffffffffffffffff000003f5ffffffff"
     "ffffffffffffffffffffffffffffffffffffffff"},
    {"vvr", 1013, 48,
     "0000003000000007~40~"},
    {"cpr", 1061, 24,
     "000000180000000b00000005000000000000000100000006"},
    {"spr", 1085, 24,
     "000000180000000c00000001000000000000000100000000"},
    {"uir", 1109, 16,
     "00000010ffffffff0000000000000000"},
    {"cvvr", 1125, 20,
     "000000140000000d000000000000000401020304"},
    {"ccr", 1145, 20,
     "000000140000000a00000425000003e800000000"},
};

// Decodes a table's hex text ("~N~" = N zero bytes).
inline std::vector<unsigned char> Decode(const char *hex) {
  std::vector<unsigned char> out;
  for (const char *p = hex; *p;) {
    if (*p == '~') {
      char *end = nullptr;
      const long n = std::strtol(p + 1, &end, 10);
      out.insert(out.end(), static_cast<std::size_t>(n), 0);
      p = end + 1;
    } else {
      const char byte[3] = {p[0], p[1], 0};
      out.push_back(static_cast<unsigned char>(std::strtoul(byte, nullptr, 16)));
      p += 2;
    }
  }
  return out;
}

// The record of a table by name.
template <std::size_t N>
const RecordBytes &Rec(const RecordBytes (&table)[N], const char *name) {
  for (const RecordBytes &r : table)
    if (std::strcmp(r.name, name) == 0) return r;
  std::abort();
}

// The whole file: the prefix words, then every record at its offset.
template <std::size_t N>
std::vector<unsigned char> FileImage(const RecordBytes (&table)[N], std::uint32_t magic1) {
  std::vector<unsigned char> file(8, 0);
  for (int i = 0; i < 4; ++i) file[i] = static_cast<unsigned char>(magic1 >> (24 - 8 * i));
  file[4] = 0x00, file[5] = 0x00, file[6] = 0xff, file[7] = 0xff;
  for (const RecordBytes &r : table) {
    std::vector<unsigned char> bytes = Decode(r.hex);
    if (bytes.size() != r.size) std::abort();
    if (file.size() < static_cast<std::size_t>(r.offset) + r.size) file.resize(r.offset + r.size, 0);
    std::memcpy(file.data() + r.offset, bytes.data(), r.size);
  }
  return file;
}

// A big-endian integer of `width` bytes at `at` (test side, independent of the library).
inline std::int64_t BigEndianAt(const std::vector<unsigned char> &bytes, std::int64_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | bytes[static_cast<std::size_t>(at + i)];
  return width == 4 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v)) : static_cast<std::int64_t>(v);
}

// Stores a big-endian integer of `width` bytes at `at`.
inline void PutBigEndian(std::vector<unsigned char> &bytes, std::int64_t at, int width, std::int64_t value) {
  for (int i = width - 1; i >= 0; --i, value >>= 8)
    bytes[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(value & 0xff);
}

// Hex text of a byte range, for readable comparisons.
inline std::string Hex(const std::vector<unsigned char> &bytes, std::size_t from, std::size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// A temporary file that is removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(const std::vector<unsigned char> &bytes = {}) {
    char name[] = "/tmp/cdfrecXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
    path_ = name;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const char *path() const { return path_.c_str(); }
  std::vector<unsigned char> Bytes() const {
    std::vector<unsigned char> out;
    if (std::FILE *f = std::fopen(path_.c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
      std::fclose(f);
    }
    return out;
  }

 private:
  std::string path_;
};

// An open CDF record over a paged file of the given family, made current through
// CDFlib (FN_SELECT IT_CDF) so that the confirming readers find it.
class TestCdf {
 public:
  TestCdf(const char *path, const char *mode, bool wide) : wide_(wide) {
    file_ = wide ? V_open64(path, mode) : V_open(path, mode);
    cdf_ = NewOpenCDF();
    cdf_->wideOffsets = wide ? 1 : 0;
    cdf_->workFile = cdf_->cdfFile = file_;
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf_), FN_END);
  }
  ~TestCdf() {
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END);
    if (file_) wide_ ? V_close64(file_, nullptr, nullptr) : V_close(file_, nullptr, nullptr);
    DeleteOpenCDF(cdf_);
  }
  // Closes the file now (its pages written), keeping the record.
  void Close() {
    if (file_) wide_ ? V_close64(file_, nullptr, nullptr) : V_close(file_, nullptr, nullptr);
    file_ = nullptr;
    cdf_->workFile = cdf_->cdfFile = nullptr;
  }
  // Forgets the file without closing it: a CDF taken down closed it already.
  void ForgetClosedFile() { file_ = nullptr; }
  OpenCDF *cdf() const { return cdf_; }
  PagedFile *file() const { return file_; }

 private:
  bool wide_;
  PagedFile *file_ = nullptr;
  OpenCDF *cdf_ = nullptr;
};

}  // namespace cdf::test
