// Legacy files built from byte tables for the value tests: the prefix words, a CDR and
// a GDR, then zVDRs, index and value records laid out by hand from the legacy format's
// tables (big-endian 32-bit words; VDR fields at 16 MaxRec, 20 VXR head, 24 VXR tail,
// 28 flags, 32 sparse mode, 48 NumElems, 52 number, 56 CPR offset, 60 blocking factor,
// 64 name, 128 zNumDims, then sizes, variances and the pad value). The CDF record is
// filled by hand as open fills it (open of legacy files is not the layer under test).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/vars/lookups.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"
#include "legacy/lifecycle.h"
#include "legacy/values.h"
#include "legacy/vars.h"
#include "tests/engine/records/record_fixture.h"
#include "tests/support/noise_bytes.h"

namespace cdf::test {

constexpr std::int64_t kLegacyGdr = 312;
constexpr std::int64_t kLegacyGdrBytes = 60;  // no rDimensions

struct LegacyVar {
  std::int32_t dataType = CDF_INT4;
  std::int32_t numElems = 1;
  std::vector<std::int32_t> dims = {};
  std::int32_t flags = 1;  // record variance
  std::int32_t sparse = 0;
  std::int32_t blocking = 0;
  std::int32_t maxRec = -1;
  std::vector<unsigned char> pad = {};  // with flag 2: the pad value in the file's encoding
};

// One index entry: records first..last in the record at offset.
struct LegacyEntry {
  std::int32_t first, last;
  std::int64_t offset;
};

class LegacyFile {
 public:
  explicit LegacyFile(std::int32_t encoding = IBMPC_ENCODING) : encoding_(encoding) {
    bytes_ = FileImage(kLegacyRecords, 0xCDF26002u);
    bytes_.resize(kLegacyGdr);  // the CDR of the table only
    PutBigEndian(bytes_, 8 + 20, 4, encoding);
    bytes_.resize(kLegacyGdr + kLegacyGdrBytes, 0);
    const std::int32_t gdr[15] = {kLegacyGdrBytes, 2, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, -1};
    for (int i = 0; i < 15; ++i) PutBigEndian(bytes_, kLegacyGdr + 4 * i, 4, gdr[i]);
  }
  // Appends a zVDR (linked after the last one) and returns its offset.
  std::int64_t AddVar(const LegacyVar &v) {
    const std::int64_t d = static_cast<std::int64_t>(v.dims.size());
    const std::int64_t size = 132 + 8 * d + ((v.flags & 2) ? static_cast<std::int64_t>(v.pad.size()) : 0);
    const std::int64_t at = Append(std::vector<unsigned char>(static_cast<std::size_t>(size), 0));
    const std::int32_t head[16] = {static_cast<std::int32_t>(size), 8, 0, v.dataType, v.maxRec, 0, 0, v.flags,
                                   v.sparse, 0, -1, -1, v.numElems, static_cast<std::int32_t>(vdrs_.size()), -1,
                                   v.blocking};
    for (int i = 0; i < 16; ++i) PutBigEndian(bytes_, at + 4 * i, 4, head[i]);
    std::memcpy(&bytes_[at + 64], "v", 1);
    bytes_[at + 64] = static_cast<unsigned char>('a' + vdrs_.size());
    PutBigEndian(bytes_, at + 128, 4, d);
    for (std::int64_t i = 0; i < d; ++i) {
      PutBigEndian(bytes_, at + 132 + 4 * i, 4, v.dims[i]);
      PutBigEndian(bytes_, at + 132 + 4 * d + 4 * i, 4, -1);
    }
    if (v.flags & 2) std::memcpy(&bytes_[at + 132 + 8 * d], v.pad.data(), v.pad.size());
    if (vdrs_.empty()) PutBigEndian(bytes_, kLegacyGdr + 12, 4, at);
    else PutBigEndian(bytes_, vdrs_.back() + 8, 4, at);
    vdrs_.push_back(at);
    PutBigEndian(bytes_, kLegacyGdr + 40, 4, static_cast<std::int64_t>(vdrs_.size()));
    return at;
  }
  // Appends raw record bytes and returns their offset.
  std::int64_t Append(const std::vector<unsigned char> &record) {
    const std::int64_t at = static_cast<std::int64_t>(bytes_.size());
    bytes_.insert(bytes_.end(), record.begin(), record.end());
    PutBigEndian(bytes_, kLegacyGdr + 20, 4, static_cast<std::int64_t>(bytes_.size()));
    return at;
  }
  // A VVR holding the given value bytes.
  std::int64_t AddVvr(const std::vector<unsigned char> &values) {
    std::vector<unsigned char> r(8 + values.size());
    PutBigEndian(r, 0, 4, static_cast<std::int64_t>(r.size()));
    PutBigEndian(r, 4, 4, 7);
    std::memcpy(r.data() + 8, values.data(), values.size());
    return Append(r);
  }
  // A CVVR of compressed bytes, and the CPR of a type with one parameter.
  std::int64_t AddCvvr(const std::vector<unsigned char> &z) {
    std::vector<unsigned char> r(16 + z.size());
    PutBigEndian(r, 0, 4, static_cast<std::int64_t>(r.size()));
    PutBigEndian(r, 4, 4, 13);
    PutBigEndian(r, 12, 4, static_cast<std::int64_t>(z.size()));
    std::memcpy(r.data() + 16, z.data(), z.size());
    return Append(r);
  }
  void Compress(std::size_t var, std::int32_t type, std::int32_t parm) {
    std::vector<unsigned char> r(24);
    const std::int32_t w[6] = {24, 11, type, 0, 1, parm};
    for (int i = 0; i < 6; ++i) PutBigEndian(r, 4 * i, 4, w[i]);
    const std::int64_t cpr = Append(r);
    PutBigEndian(bytes_, vdrs_[var] + 56, 4, cpr);
    PutBigEndian(bytes_, vdrs_[var] + 28, 4, BigEndianAt(bytes_, vdrs_[var] + 28, 4) | 4);
  }
  // One leaf VXR with the entries (and `slots` entry slots), head and tail of var.
  void Index(std::size_t var, const std::vector<LegacyEntry> &entries, std::int32_t slots = 0) {
    const std::int64_t n = std::max<std::int64_t>(slots, static_cast<std::int64_t>(entries.size()));
    std::vector<unsigned char> r(static_cast<std::size_t>(20 + 12 * n), 0xff);
    const std::int32_t w[5] = {static_cast<std::int32_t>(r.size()), 6, 0, static_cast<std::int32_t>(n),
                               static_cast<std::int32_t>(entries.size())};
    for (int i = 0; i < 5; ++i) PutBigEndian(r, 4 * i, 4, w[i]);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      PutBigEndian(r, 20 + 4 * i, 4, entries[i].first);
      PutBigEndian(r, 20 + 4 * n + 4 * i, 4, entries[i].last);
      PutBigEndian(r, 20 + 8 * n + 4 * i, 4, entries[i].offset);
    }
    const std::int64_t vxr = Append(r);
    PutBigEndian(bytes_, vdrs_[var] + 20, 4, vxr);
    PutBigEndian(bytes_, vdrs_[var] + 24, 4, vxr);
  }
  // Overwrites one big-endian word of the file (links and counts of added records).
  void Patch(std::int64_t at, std::int64_t value) { PutBigEndian(bytes_, at, 4, value); }
  std::int64_t WordAt(std::int64_t at) const { return BigEndianAt(bytes_, at, 4); }
  const std::vector<unsigned char> &bytes() const { return bytes_; }
  std::int64_t vdr(std::size_t i) const { return vdrs_[i]; }
  std::int32_t encoding() const { return encoding_; }

 private:
  std::int32_t encoding_;
  std::vector<unsigned char> bytes_;
  std::vector<std::int64_t> vdrs_;
};

// A legacy file open as the current CDF, its record filled as open fills it.
class LegacyCdf {
 public:
  // singleFile false: a multi-file CDF, its variable files beside the file as
  // "<path>.z<n>" (VarFilePath).
  explicit LegacyCdf(const LegacyFile &f, std::int32_t decoding = HOST_ENCODING, bool singleFile = true)
      : file_(std::make_unique<TempFile>(f.bytes())), encoding_(f.encoding()), decoding_(decoding),
        singleFile_(singleFile) {
    Open(static_cast<std::int32_t>((BigEndianAt(f.bytes(), kLegacyGdr + 40, 4))));
  }
  ~LegacyCdf() { Shut(); }
  // Writes back every staged block, closes the file and returns its bytes.
  std::vector<unsigned char> CloseAndRead() {
    Select();
    // A block stored plain says so (DID_NOT_COMPRESS); nothing may fail.
    const CDFstatus flushed = legacy::FlushAllVarStages(cdf(), nullptr);
    EXPECT_TRUE(flushed == CDF_OK || flushed == DID_NOT_COMPRESS) << flushed;
    Shut();
    return file_->Bytes();
  }
  // Closes the file with the staged records not written back, and returns its bytes.
  std::vector<unsigned char> CloseKeepingStages() {
    Shut();
    return file_->Bytes();
  }
  // Opens the file again, every Var built anew; returns the bytes it had when closed.
  std::vector<unsigned char> Reopen() {
    std::vector<unsigned char> b = CloseAndRead();
    Open(static_cast<std::int32_t>(BigEndianAt(b, kLegacyGdr + 40, 4)));
    return b;
  }
  OpenCDF *cdf() const { return cdf_->cdf(); }
  std::string VarFilePath(std::int32_t n) const { return std::string(file_->path()) + ".z" + std::to_string(n); }
  Var *Z(std::int32_t n) {
    Select();
    Var *v = nullptr;
    EXPECT_EQ(CDF_OK, InitVar(cdf(), n, 1, &v));
    return v;
  }

 private:
  // Makes this CDF current: the fill-value lookup asks for its entries through
  // CDFlib, which acts on the current CDF, and another test may have left another.
  void Select() const { CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf()), FN_END); }
  void Open(std::int32_t zVars) {
    cdf_ = std::make_unique<TestCdf>(file_->path(), "r+", false);
    OpenCDF *c = cdf_->cdf();
    c->gdrOffset32 = static_cast<std::int32_t>(kLegacyGdr);
    c->encoding = encoding_;
    c->decoding = decoding_;
    c->accessMode = ACCESS_READ_WRITE;
    c->singleFile = singleFile_ ? 1 : 0;
    c->zVarCount = c->zVarSlots = zVars;
    if (zVars) c->zVarTable = static_cast<Var **>(CallocateMemory(zVars, sizeof(Var *)));
    c->pathName = static_cast<char *>(cdf_AllocateMemory(std::strlen(file_->path()) + 1));
    std::strcpy(c->pathName, file_->path());
    InitCURobjectsStates(c);
  }
  void Shut() {
    if (!cdf_) return;
    OpenCDF *c = cdf_->cdf();
    EXPECT_EQ(CDF_OK, CloseVarFiles(c));
    for (std::int32_t i = 0; i < c->zVarSlots; ++i) FreeVar(c->zVarTable[i]);
    cdf_FreeMemory(c->zVarTable);
    cdf_FreeMemory(c->pathName);
    c->zVarTable = nullptr;
    c->zVarSlots = c->zVarCount = 0;
    c->pathName = nullptr;
    // The scratch files: staging, and compression's.
    for (PagedFile **scratch : {&c->stageFile, &c->compressScratch}) {
      if (*scratch) V_delete(*scratch, nullptr);
      *scratch = nullptr;
    }
    cdf_.reset();
  }
  std::unique_ptr<TempFile> file_;
  std::unique_ptr<TestCdf> cdf_;
  std::int32_t encoding_, decoding_;
  bool singleFile_;
};

// The offset of the value record of the first entry of a variable's leaf VXR (VDR
// word 20 the VXR head; VXR words: 12 entry slots, then firsts, lasts, offsets).
inline std::int64_t FirstBlock(const std::vector<unsigned char> &b, std::int64_t vdr) {
  const std::int64_t vxr = BigEndianAt(b, vdr + 20, 4);
  const std::int64_t slots = BigEndianAt(b, vxr + 12, 4);
  return BigEndianAt(b, vxr + 20 + 8 * slots, 4);
}

// Little-endian and big-endian bytes of doubles and int32s, as struct.pack('<d'/'>d',
// '<i'/'>i') gives them.
inline std::vector<unsigned char> PackD(const std::vector<double> &v, bool big) {
  std::vector<unsigned char> out;
  for (double d : v) {
    unsigned char b[8];
    std::memcpy(b, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(b[big ? 7 - i : i]);
  }
  return out;
}
inline std::vector<unsigned char> PackI(const std::vector<std::int32_t> &v, bool big) {
  std::vector<unsigned char> out;
  for (std::int32_t x : v) {
    unsigned char b[4];
    std::memcpy(b, &x, 4);
    for (int i = 0; i < 4; ++i) out.push_back(b[big ? 3 - i : i]);
  }
  return out;
}

}  // namespace cdf::test
