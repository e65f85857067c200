// A current-generation file laid out by hand for the engine-level benchmarks: a GDR
// and one zVDR without dimensions, open as the current CDF with its Var set up;
// removed when done.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ops/dispatch/cdflib.h"
#include "engine/stream/paged_file.h"
#include "engine/state/open_cdf.h"
#include "engine/state/var.h"

namespace bench {

inline constexpr std::int64_t kGdrAt = 8, kGdrBytes = 84, kVdrAt = kGdrAt + kGdrBytes, kVdrBytes = 348;

inline void PutBE(std::vector<unsigned char> &b, std::int64_t at, int width, std::int64_t v) {
  for (int i = width - 1; i >= 0; --i, v >>= 8) b[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v & 0xff);
}

class OneZVarFile {
 public:
  // `tag` names the scratch file; the VDR holds the data type, maximum record and
  // flags given; the Var has `recordBytes` bytes per record.
  OneZVarFile(const char *tag, std::int32_t dataType, std::int32_t maxRec, std::int32_t flags,
              std::int64_t recordBytes) {
    path_ = std::string("/tmp/cdf_bench_") + tag + "." + std::to_string(getpid()) + "." + std::to_string(counter_++);
    std::vector<unsigned char> b(static_cast<std::size_t>(kVdrAt + kVdrBytes), 0);
    PutBE(b, 0, 4, 0xCDF30001);
    PutBE(b, 4, 4, 0x0000FFFF);
    PutBE(b, kGdrAt, 8, kGdrBytes);
    PutBE(b, kGdrAt + 8, 4, 2);
    PutBE(b, kGdrAt + 20, 8, kVdrAt);
    PutBE(b, kGdrAt + 36, 8, kVdrAt + kVdrBytes);  // end of used space
    PutBE(b, kVdrAt, 8, kVdrBytes);
    PutBE(b, kVdrAt + 8, 4, 8);
    PutBE(b, kVdrAt + 20, 4, dataType);
    PutBE(b, kVdrAt + 24, 4, maxRec);
    PutBE(b, kVdrAt + 44, 4, flags);
    PutBE(b, kVdrAt + 64, 4, 1);
    std::FILE *f = std::fopen(path_.c_str(), "wb");
    if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size()) std::abort();
    std::fclose(f);
    file_ = cdf::V_open64(path_.c_str(), "r+b");
    cdf_ = cdf::NewOpenCDF();
    if (!file_ || !cdf_) std::abort();
    if (cdf::V_setcache64(file_, cdf::kSingleFileCachePages) != 0) std::abort();  // as open does
    cdf_->workFile = cdf_->cdfFile = file_;
    cdf_->gdrOffset64 = kGdrAt;
    cdf_->accessMode = cdf::ACCESS_READ_WRITE;
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(cdf_), FN_END);
    var_.isZVar = 1;
    var_.kind = cdf::VAR_KIND_STANDARD;
    var_.bytesPerStoredRecord = recordBytes;
    var_.vdrOffset64 = kVdrAt;
  }
  ~OneZVarFile() {
    CDFlib(FN_SELECT, IT_CDF, static_cast<void *>(nullptr), FN_END);
    cdf::V_close64(file_, nullptr, nullptr);
    cdf::DeleteOpenCDF(cdf_);
    std::remove(path_.c_str());
  }
  OneZVarFile(const OneZVarFile &) = delete;
  OneZVarFile &operator=(const OneZVarFile &) = delete;
  cdf::OpenCDF *cdf() { return cdf_; }
  cdf::Var *var() { return &var_; }

 protected:
  static inline int counter_ = 0;
  std::string path_;
  cdf::PagedFile *file_ = nullptr;
  cdf::OpenCDF *cdf_ = nullptr;
  cdf::Var var_;
};

}  // namespace bench
