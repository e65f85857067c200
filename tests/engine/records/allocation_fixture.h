// Fixtures for the free-space, allocation and index tests: a small file of either
// generation (prefix, GDR, one zVDR) built from byte positions written out by hand
// from the record layouts, opened as the current CDF, and a test-side parser of the
// file's bytes that knows nothing of the library.
//
// Layouts used (big-endian; W = 8 for the current generation, 4 for the legacy one):
//   GDR:  size W, type 4, rVDR W, zVDR W, ADR W, eof W @ 4+4W, 5 words, UIR head W,
//         then 3 words (current: reserved, leap-second date, reserved) => 84 / 60 bytes.
//   zVDR: size W, type 4, next W, data type 4, max rec 4, VXR head W, VXR tail W,
//         flags, sparse, 3 reserved, num elems, num (4 each), CPR/SPR W, blocking 4,
//         name (256 / 64), zNumDims 4, sizes, variances, pad value.
//   VXR:  size W, type 4, next W, entries 4, used 4, firsts, lasts, offsets (W each).
//   UIR:  size W, type 4, next W, prev W.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cdf.h"
#include "engine/ops/dispatch/cdflib.h"
#include "engine/records/allocation.h"
#include "engine/records/free_space.h"
#include "engine/records/records64.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/vars/record_search.h"
#include "engine/state/var.h"
#include "legacy/free_space.h"
#include "legacy/record_index.h"
#include "legacy/record_search.h"
#include "legacy/records.h"

namespace cdf::test {

using Bytes = std::vector<unsigned char>;

inline std::int64_t GetBE(const Bytes &b, std::int64_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | b.at(static_cast<std::size_t>(at + i));
  return width == 4 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v)) : static_cast<std::int64_t>(v);
}
inline void PutBE(Bytes &b, std::int64_t at, int width, std::int64_t value) {
  if (b.size() < static_cast<std::size_t>(at + width)) b.resize(static_cast<std::size_t>(at + width), 0);
  for (int i = width - 1; i >= 0; --i, value >>= 8) b[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(value & 0xff);
}

// The two generations as the tests see them: positions and the library's names.
struct Current {
  static constexpr int W = 8;
  static constexpr std::int64_t kLinked = 28, kBare = 12, kLeaf = 140, kUpper = 76, kVvrHeader = 12, kCvvrHeader = 24;
  static constexpr std::int64_t kGdrBytes = 84, kGdrEof = 36, kGdrUirHead = 64;
  static constexpr std::int64_t kVdrMaxRec = 24, kVdrHead = 28, kVdrTail = 36, kVdrFlags = 44, kVdrNumElems = 64,
                                kVdrDims = 340;
  static constexpr std::uint32_t kMagic = 0xCDF30001u;
  static constexpr CDFstatus kCorrupted = CORRUPTED_V3_CDF;
  static constexpr int kWide = 1;
  static PagedFile *Open(const char *path) {
    PagedFile *f = V_open64(path, "r+b");
    if (f) V_setcache64(f, kSingleFileCachePages);  // as open does
    return f;
  }
  static void Close(PagedFile *f) { V_close64(f, nullptr, nullptr); }
  static int Flush(PagedFile *f) { return V_flush64(f); }
  static void SetGdr(OpenCDF *c, std::int64_t at) { c->gdrOffset64 = at; }
  static void SetVdr(Var *v, std::int64_t at) { v->vdrOffset64 = at; }
  static CDFstatus Allocate(OpenCDF *c, std::int64_t size, std::int64_t *at) { return AllocateIR64(c, size, at); }
  static CDFstatus Waste(OpenCDF *c, std::int64_t at, std::int64_t size) { return WasteIR64(c, at, size); }
  static CDFstatus Unlink(OpenCDF *c, std::int64_t first, std::int64_t last) { return RemoveUIRs64(c, first, last); }
  static CDFstatus Resize(OpenCDF *c, std::int64_t at, std::int64_t size, std::int64_t *to, int move, int *done) {
    return ResizeIR64(c, at, size, to, move, done);
  }
  static CDFstatus Records(OpenCDF *c, Var *v, AllocationRequest r) { return AllocateRecords64(c, v, r); }
  static CDFstatus Search(OpenCDF *c, std::int64_t vdr, std::int32_t k, std::int32_t *f, std::int32_t *l,
                          std::int64_t *o, std::int32_t *found) {
    return SearchForRecord64(c, vdr, 1, k, f, l, o, found);
  }
  static CDFstatus Next(OpenCDF *c, std::int64_t vdr, std::int32_t k, std::int32_t *n, std::int32_t *found) {
    return NextRecord64(c, vdr, 1, k, n, found);
  }
  static CDFstatus Prev(OpenCDF *c, std::int64_t vdr, std::int32_t k, std::int32_t *p, std::int32_t *found) {
    return PrevRecord64(c, vdr, 1, k, p, found);
  }
  static CDFstatus Stats(OpenCDF *c, std::int64_t vdr, std::int32_t *x, std::int32_t *e, std::int32_t *a,
                         std::int32_t *w, std::int32_t *l) {
    return IndexingStatistics64(c, vdr, 1, x, e, a, w, l);
  }
  static CDFstatus Pct(OpenCDF *c, std::int64_t vdr, std::int64_t *p) { return CalcCompressionPct64(c, vdr, 1, p); }
  static CDFstatus PhyBytes(OpenCDF *c, std::int64_t vdr, std::int32_t *b) { return CalcPhyRecBytes64(c, vdr, 1, b); }
  static CDFstatus Repoint(OpenCDF *c, Var *v, std::int32_t f, std::int32_t l, std::int64_t x) {
    return ModIndexOffset64(c, v->vdrOffset64, 1, f, l, x);
  }
  static CDFstatus Tail(OpenCDF *c, Var *v) { return UpdateVXRtailInVDR64(c, v); }
  static CDFstatus MarkUsed(PagedFile *f, std::int64_t at) {
    std::int32_t type = 7;
    return WriteIrType64(f, at, &type);
  }
};

struct Legacy {
  static constexpr int W = 4;
  static constexpr std::int64_t kLinked = 16, kBare = 8, kLeaf = 104, kUpper = 56, kVvrHeader = 8, kCvvrHeader = 16;
  static constexpr std::int64_t kGdrBytes = 60, kGdrEof = 20, kGdrUirHead = 44;
  static constexpr std::int64_t kVdrMaxRec = 16, kVdrHead = 20, kVdrTail = 24, kVdrFlags = 28, kVdrNumElems = 48,
                                kVdrDims = 128;
  static constexpr std::uint32_t kMagic = 0xCDF26002u;
  static constexpr CDFstatus kCorrupted = CORRUPTED_V2_CDF;
  static constexpr int kWide = 0;
  static PagedFile *Open(const char *path) {
    PagedFile *f = V_open(path, "r+b");
    if (f) V_setcache(f, kSingleFileCachePages);
    return f;
  }
  static void Close(PagedFile *f) { V_close(f, nullptr, nullptr); }
  static int Flush(PagedFile *f) { return V_flush(f); }
  static void SetGdr(OpenCDF *c, std::int64_t at) { c->gdrOffset32 = static_cast<std::int32_t>(at); }
  static void SetVdr(Var *v, std::int64_t at) { v->vdrOffset32 = static_cast<std::int32_t>(at); }
  static CDFstatus Allocate(OpenCDF *c, std::int64_t size, std::int64_t *at) {
    std::int32_t o = 0;
    const CDFstatus s = AllocateIR(c, static_cast<std::int32_t>(size), &o);
    *at = o;
    return s;
  }
  static CDFstatus Waste(OpenCDF *c, std::int64_t at, std::int64_t size) {
    return WasteIR(c, static_cast<std::int32_t>(at), static_cast<std::int32_t>(size));
  }
  static CDFstatus Unlink(OpenCDF *c, std::int64_t first, std::int64_t last) {
    return RemoveUIRs(c, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
  }
  static CDFstatus Resize(OpenCDF *c, std::int64_t at, std::int64_t size, std::int64_t *to, int move, int *done) {
    std::int32_t o = 0;
    const CDFstatus s = ResizeIR(c, static_cast<std::int32_t>(at), static_cast<std::int32_t>(size), &o, move, done);
    *to = o;
    return s;
  }
  static CDFstatus Records(OpenCDF *c, Var *v, AllocationRequest r) {
    r.compressedSize32 = static_cast<std::int32_t>(r.compressedSize);
    r.reserveSize32 = static_cast<std::int32_t>(r.reserveSize);
    r.compressedSize = r.reserveSize = -1;  // the legacy engine does not read these
    return AllocateRecords(c, v, r);
  }
  static CDFstatus Search(OpenCDF *c, std::int64_t vdr, std::int32_t k, std::int32_t *f, std::int32_t *l,
                          std::int64_t *o, std::int32_t *found) {
    std::int32_t at = 0;
    const CDFstatus s = SearchForRecord(c, static_cast<std::int32_t>(vdr), 1, k, f, l, o ? &at : nullptr, found);
    if (o) *o = at;
    return s;
  }
  static CDFstatus Next(OpenCDF *c, std::int64_t vdr, std::int32_t k, std::int32_t *n, std::int32_t *found) {
    return NextRecord(c, static_cast<std::int32_t>(vdr), 1, k, n, found);
  }
  static CDFstatus Prev(OpenCDF *c, std::int64_t vdr, std::int32_t k, std::int32_t *p, std::int32_t *found) {
    return PrevRecord(c, static_cast<std::int32_t>(vdr), 1, k, p, found);
  }
  static CDFstatus Stats(OpenCDF *c, std::int64_t vdr, std::int32_t *x, std::int32_t *e, std::int32_t *a,
                         std::int32_t *w, std::int32_t *l) {
    return IndexingStatistics(c, static_cast<std::int32_t>(vdr), 1, x, e, a, w, l);
  }
  static CDFstatus Pct(OpenCDF *c, std::int64_t vdr, std::int64_t *p) {
    return CalcCompressionPct(c, static_cast<std::int32_t>(vdr), 1, p);
  }
  static CDFstatus PhyBytes(OpenCDF *c, std::int64_t vdr, std::int32_t *b) {
    return CalcPhyRecBytes(c, static_cast<std::int32_t>(vdr), 1, b);
  }
  static CDFstatus Repoint(OpenCDF *c, Var *v, std::int32_t f, std::int32_t l, std::int64_t x) {
    return ModIndexOffset(c, v, f, l, static_cast<std::int32_t>(x));
  }
  static CDFstatus Tail(OpenCDF *c, Var *v) { return UpdateVXRtailInVDR(c, v); }
  static CDFstatus MarkUsed(PagedFile *f, std::int64_t at) {
    std::int32_t type = 7;
    return WriteIrType(f, at, &type);
  }
};

// Offsets of the fixture's records.
constexpr std::int64_t kGdrAt = 8;
template <class T>
constexpr std::int64_t VdrAt() {
  return kGdrAt + T::kGdrBytes;
}

// The shape of the fixture's one zVariable.
struct VarShape {
  std::int32_t dataType = CDF_INT4;
  std::int32_t numElems = 1;
  std::vector<std::int32_t> dims;     // sizes; every dimension varies
  std::int32_t maxRec = -1;
  bool padValue = true;               // the VDR carries a pad value
  std::int32_t pad = 0x01020304;      // the pad of a CDF_INT4 (IBMPC encoding: little-endian bytes)
};

// The fixture file: prefix, GDR and zVDR; eof just after the VDR, no free records.
template <class T>
Bytes BaseImage(const VarShape &shape) {
  Bytes b;
  PutBE(b, 0, 4, T::kMagic);
  PutBE(b, 4, 4, 0x0000FFFF);
  const std::int64_t gdr = kGdrAt, vdr = VdrAt<T>();
  PutBE(b, gdr, T::W, T::kGdrBytes);
  PutBE(b, gdr + T::W, 4, 2);
  PutBE(b, gdr + 4 + 2 * T::W, T::W, vdr);  // zVDR head
  const std::int64_t n = static_cast<std::int64_t>(shape.dims.size());
  const std::int64_t elemBytes = shape.dataType == CDF_INT4 ? 4 : shape.dataType == CDF_INT2 ? 2 : 1;
  const std::int64_t padAt = T::kVdrDims + 4 + 8 * n;
  const std::int64_t vdrBytes = padAt + (shape.padValue ? elemBytes * shape.numElems : 0);
  PutBE(b, vdr, T::W, vdrBytes);
  PutBE(b, vdr + T::W, 4, 8);
  PutBE(b, vdr + T::W + 4 + T::W, 4, shape.dataType);
  PutBE(b, vdr + T::kVdrMaxRec, 4, shape.maxRec);
  PutBE(b, vdr + T::kVdrFlags, 4, 1 | (shape.padValue ? 2 : 0));
  PutBE(b, vdr + T::kVdrNumElems, 4, shape.numElems);
  PutBE(b, vdr + T::kVdrDims, 4, n);
  for (std::int64_t d = 0; d < n; ++d) {
    PutBE(b, vdr + T::kVdrDims + 4 + 4 * d, 4, shape.dims[static_cast<std::size_t>(d)]);
    PutBE(b, vdr + T::kVdrDims + 4 + 4 * n + 4 * d, 4, -1);
  }
  b.resize(static_cast<std::size_t>(vdr + vdrBytes), 0);
  if (shape.padValue)  // little-endian bytes: the file's encoding is IBMPC
    for (std::int64_t e = 0; e < shape.numElems; ++e)
      for (int i = 0; i < elemBytes; ++i)
        b[static_cast<std::size_t>(vdr + padAt + elemBytes * e + i)] = static_cast<unsigned char>((shape.pad >> (8 * i)) & 0xff);
  PutBE(b, gdr + 4 + 4 * T::W, T::W, static_cast<std::int64_t>(b.size()));  // eof
  return b;
}

// Writes a free record (test side) and lays out the GDR's view of it.
template <class T>
void PutUir(Bytes &b, std::int64_t at, std::int64_t size, std::int64_t next, std::int64_t prev) {
  PutBE(b, at, T::W, size);
  PutBE(b, at + T::W, 4, -1);
  PutBE(b, at + T::W + 4, T::W, next);
  PutBE(b, at + 2 * T::W + 4, T::W, prev);
  if (b.size() < static_cast<std::size_t>(at + size)) b.resize(static_cast<std::size_t>(at + size), 0);
}

// A leaf or upper index record (test side).
struct Slot {
  std::int32_t first, last;
  std::int64_t offset;
};
template <class T>
void PutVxr(Bytes &b, std::int64_t at, int slots, std::int64_t next, const std::vector<Slot> &used) {
  const std::int64_t arrays = T::W + 4 + T::W + 4 + 4;
  PutBE(b, at, T::W, arrays + slots * (8 + T::W));
  PutBE(b, at + T::W, 4, 6);
  PutBE(b, at + T::W + 4, T::W, next);
  PutBE(b, at + 2 * T::W + 4, 4, slots);
  PutBE(b, at + 2 * T::W + 8, 4, static_cast<std::int64_t>(used.size()));
  for (int i = 0; i < slots; ++i) {
    const bool u = i < static_cast<int>(used.size());
    PutBE(b, at + arrays + 4 * i, 4, u ? used[static_cast<std::size_t>(i)].first : -1);
    PutBE(b, at + arrays + 4 * slots + 4 * i, 4, u ? used[static_cast<std::size_t>(i)].last : -1);
    PutBE(b, at + arrays + 8 * slots + T::W * i, T::W, u ? used[static_cast<std::size_t>(i)].offset : -1);
  }
}
template <class T>
void PutBlock(Bytes &b, std::int64_t at, std::int64_t size, std::int32_t type) {
  PutBE(b, at, T::W, size);
  PutBE(b, at + T::W, 4, type);
  if (b.size() < static_cast<std::size_t>(at + size)) b.resize(static_cast<std::size_t>(at + size), 0);
}
template <class T>
void SetEof(Bytes &b, std::int64_t eof) {
  if (b.size() < static_cast<std::size_t>(eof)) b.resize(static_cast<std::size_t>(eof), 0);
  PutBE(b, kGdrAt + 4 + 4 * T::W, T::W, eof);
}
template <class T>
void SetUirHead(Bytes &b, std::int64_t head) {
  PutBE(b, kGdrAt + T::kGdrUirHead, T::W, head);
}
template <class T>
void SetVxrHead(Bytes &b, std::int64_t head, std::int64_t tail) {
  PutBE(b, VdrAt<T>() + T::kVdrHead, T::W, head);
  PutBE(b, VdrAt<T>() + T::kVdrTail, T::W, tail);
}

// A temporary file holding an image, opened as the current CDF, with a Var for the
// fixture's zVariable.
template <class T>
class Fixture {
 public:
  explicit Fixture(const Bytes &image, std::int32_t recordBytes = 4, std::int32_t kind = VAR_KIND_STANDARD,
                   std::int64_t gdrAt = kGdrAt) {
    char name[] = "/tmp/cdfallocXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    if (write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) std::abort();
    close(fd);
    path_ = name;
    file_ = T::Open(name);
    if (!file_) std::abort();
    cdf_ = NewOpenCDF();
    cdf_->wideOffsets = T::kWide;
    cdf_->workFile = cdf_->cdfFile = file_;
    cdf_->accessMode = ACCESS_READ_WRITE;
    T::SetGdr(cdf_, gdrAt);
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf_), FN_END);
    var_.isZVar = 1;
    var_.kind = kind;
    var_.bytesPerStoredRecord = recordBytes;
    var_.valueBytes = 4;
    T::SetVdr(&var_, VdrAt<T>());
  }
  ~Fixture() {
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END);
    if (file_) T::Close(file_);
    DeleteOpenCDF(cdf_);
    std::remove(path_.c_str());
  }
  OpenCDF *cdf() { return cdf_; }
  PagedFile *file() { return file_; }
  // Takes `size` bytes and writes a used record's type there, as an owner does.
  std::int64_t Take(std::int64_t size) {
    std::int64_t at = -1;
    EXPECT_EQ(T::Allocate(cdf_, size, &at), CDF_OK);
    EXPECT_EQ(T::MarkUsed(file_, at), CDF_OK);
    return at;
  }
  Var *var() { return &var_; }
  std::int64_t vdr() const { return VdrAt<T>(); }
  // The file's bytes now (its pages written first).
  Bytes Now() {
    if (T::Flush(file_) != 0) ADD_FAILURE() << "flush failed";
    Bytes out;
    if (std::FILE *f = std::fopen(path_.c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
      std::fclose(f);
    }
    return out;
  }
  CDFstatus Blocks(std::int32_t first, std::int32_t last, std::int32_t type = 7, std::int32_t newBlock = 0,
                   std::int64_t cSize = 0, std::int64_t reserve = 0) {
    AllocationRequest r{first, last, type, newBlock, 0, 0, cSize, reserve};
    return T::Records(cdf_, &var_, r);
  }

 private:
  std::string path_;
  PagedFile *file_ = nullptr;
  OpenCDF *cdf_ = nullptr;
  Var var_;
};

// ---------------------------------------------------------------- test-side parsing

template <class T>
std::int64_t EofOf(const Bytes &b) {
  return GetBE(b, kGdrAt + 4 + 4 * T::W, T::W);
}
template <class T>
std::int64_t UirHeadOf(const Bytes &b) {
  return GetBE(b, kGdrAt + T::kGdrUirHead, T::W);
}
template <class T>
std::int64_t VxrHeadOf(const Bytes &b) {
  return GetBE(b, VdrAt<T>() + T::kVdrHead, T::W);
}
template <class T>
std::int64_t VxrTailOf(const Bytes &b) {
  return GetBE(b, VdrAt<T>() + T::kVdrTail, T::W);
}
template <class T>
std::int64_t SizeAt(const Bytes &b, std::int64_t at) {
  return GetBE(b, at, T::W);
}
template <class T>
std::int32_t TypeAt(const Bytes &b, std::int64_t at) {
  return static_cast<std::int32_t>(GetBE(b, at + T::W, 4));
}

// An index record as parsed from the bytes.
struct ParsedVxr {
  std::int64_t size, next;
  std::int32_t type, entries, used;
  std::vector<Slot> slots;  // the used ones
};
template <class T>
ParsedVxr VxrAt(const Bytes &b, std::int64_t at) {
  ParsedVxr v;
  v.size = GetBE(b, at, T::W);
  v.type = static_cast<std::int32_t>(GetBE(b, at + T::W, 4));
  v.next = GetBE(b, at + T::W + 4, T::W);
  v.entries = static_cast<std::int32_t>(GetBE(b, at + 2 * T::W + 4, 4));
  v.used = static_cast<std::int32_t>(GetBE(b, at + 2 * T::W + 8, 4));
  const std::int64_t arrays = 2 * T::W + 12;
  for (int i = 0; i < v.used; ++i)
    v.slots.push_back(Slot{static_cast<std::int32_t>(GetBE(b, at + arrays + 4 * i, 4)),
                           static_cast<std::int32_t>(GetBE(b, at + arrays + 4 * v.entries + 4 * i, 4)),
                           GetBE(b, at + arrays + 8 * v.entries + T::W * i, T::W)});
  for (int i = v.used; i < v.entries; ++i) {
    EXPECT_EQ(GetBE(b, at + arrays + 4 * i, 4), -1) << "unused slot at " << at;
    EXPECT_EQ(GetBE(b, at + arrays + 8 * v.entries + T::W * i, T::W), -1) << "unused slot at " << at;
  }
  return v;
}

// Walks the records from offset 8 by their sizes: every byte up to the end of used
// space must belong to exactly one record. Returns offset -> (size, type).
template <class T>
std::map<std::int64_t, std::pair<std::int64_t, std::int32_t>> WalkRecords(const Bytes &b) {
  std::map<std::int64_t, std::pair<std::int64_t, std::int32_t>> out;
  const std::int64_t eof = EofOf<T>(b);
  std::int64_t at = 8;
  while (at < eof) {
    const std::int64_t size = SizeAt<T>(b, at);
    if (size < T::kBare || at + size > eof) {
      ADD_FAILURE() << "record at " << at << " of size " << size << " does not fit before " << eof;
      break;
    }
    out[at] = {size, TypeAt<T>(b, at)};
    at += size;
  }
  EXPECT_EQ(at, eof) << "the records do not end at the end of used space";
  return out;
}

// The free chain from the GDR head, its links checked: ascending, back links
// matching, members free records of the linked size or more. offset -> size.
template <class T>
std::map<std::int64_t, std::int64_t> ChainOf(const Bytes &b) {
  std::map<std::int64_t, std::int64_t> chain;
  std::int64_t prev = 0;
  for (std::int64_t at = UirHeadOf<T>(b); at != 0;) {
    EXPECT_GT(at, prev) << "chain does not ascend";
    if (at <= prev || chain.size() > 100000) break;
    EXPECT_EQ(TypeAt<T>(b, at), -1);
    EXPECT_GE(SizeAt<T>(b, at), T::kLinked);
    EXPECT_EQ(GetBE(b, at + 2 * T::W + 4, T::W), prev) << "back link of " << at;
    chain[at] = SizeAt<T>(b, at);
    prev = at;
    at = GetBE(b, at + T::W + 4, T::W);
  }
  return chain;
}

}  // namespace cdf::test
