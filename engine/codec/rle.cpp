// Run-length coding of zero bytes: a non-zero byte stands for itself; a zero byte is
// followed by a count c and the pair stands for c + 1 zero bytes (1 to 256).
#include <bit>
#include <cstring>

#include "engine/codec/codec_impl.h"
#include "engine/codec/codec_memory.h"

namespace cdf::codec {
namespace {

// Longest run one pair stands for.
constexpr std::int64_t kMaxRun = 256;

// The first non-zero byte in [p, e), or e; scans a word at a time.
const unsigned char *SkipZeros(const unsigned char *p, const unsigned char *e) {
  if constexpr (std::endian::native == std::endian::little) {
    while (e - p >= 32) {
      std::uint64_t w[4];
      std::memcpy(w, p, sizeof w);
      if ((w[0] | w[1] | w[2] | w[3]) != 0) break;
      p += 32;
    }
    while (e - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      if (w != 0) return p + (std::countr_zero(w) >> 3);
      p += 8;
    }
  }
  while (p < e && *p == 0) ++p;
  return p;
}

// The first zero byte in [p, e), or e.
const unsigned char *FindZero(const unsigned char *p, const unsigned char *e) {
  const void *z = std::memchr(p, 0, static_cast<std::size_t>(e - p));
  return z != nullptr ? static_cast<const unsigned char *>(z) : e;
}

// Writes the pair for a run of 1 to 256 zeros.
template <class Fam>
bool PutRun(Sink<Fam> &out, std::int64_t run) {
  return out.Put(0) && out.Put(static_cast<unsigned char>(run - 1));
}

}  // namespace

template <class Fam>
CDFstatus RleCompress(const CompressJob &job, std::int64_t *size) {
  Buffer mem(2 * kChunkBytes);
  if (!mem) return BAD_MALLOC;
  Source<Fam> in(job.src, job.srcOffset, job.srcSize, mem.get(), kChunkBytes);
  Sink<Fam> out(job.dst, job.dstOffset, Fam::kMaxEnd, mem.get() + kChunkBytes, kChunkBytes);
  if (!in.Open()) return job.readFail;
  if (!out.Open()) return job.writeFail;
  std::int64_t run = 0;  // zeros counted and not yet written, below kMaxRun
  bool ok = true;
  while (ok && in.Refill()) {
    const unsigned char *p = in.cur, *e = in.end;
    while (ok && p < e) {
      if (*p != 0) {
        if (run > 0) ok = PutRun(out, run);
        run = 0;
        const unsigned char *z = FindZero(p, e);
        ok = ok && out.Append(p, static_cast<std::size_t>(z - p));
        p = z;
      } else {
        const unsigned char *nz = SkipZeros(p, e);
        run += nz - p;
        p = nz;
        for (; ok && run >= kMaxRun; run -= kMaxRun) ok = PutRun(out, kMaxRun);
      }
    }
    in.cur = e;
  }
  if (ok && run > 0) ok = PutRun(out, run);
  if (!ok) return job.writeFail;  // a failed write, or a legacy range past 2^31 - 1
  if (in.ShortRead()) return job.readFail;
  if (!out.Flush()) return job.writeFail;
  *size = out.Accepted();
  return CDF_OK;
}

template <class Fam>
CDFstatus RleExpand(const ExpandJob &job) {
  Buffer mem(2 * kChunkBytes);
  if (!mem) return BAD_MALLOC;
  Source<Fam> in(job.src, job.srcOffset, job.compressedSize, mem.get(), kChunkBytes);
  Sink<Fam> out(job.dst, job.dstOffset, job.expectedSize, mem.get() + kChunkBytes, kChunkBytes);
  if (!in.Open()) return job.readFail;
  if (!out.Open() || !RangeValid<Fam>(job.dstOffset, job.expectedSize)) {
    return job.expectedSize < 0 ? DECOMPRESSION_ERROR : job.writeFail;
  }
  bool countDue = false;  // a zero byte ended the last chunk; its count starts the next
  bool ok = true;
  while (ok && in.Refill()) {
    const unsigned char *p = in.cur, *e = in.end;
    if (countDue) {
      ok = out.Append(nullptr, static_cast<std::size_t>(*p++) + 1, 0);
      countDue = false;
    }
    while (ok && p < e) {
      if (*p != 0) {
        const unsigned char *z = FindZero(p, e);
        ok = out.Append(p, static_cast<std::size_t>(z - p));
        p = z;
      } else if (e - p >= 2) {
        ok = out.Append(nullptr, static_cast<std::size_t>(p[1]) + 1, 0);
        p += 2;
      } else {
        countDue = true;
        ++p;
      }
    }
    in.cur = e;
  }
  if (out.Failed()) return job.writeFail;
  if (!ok) return DECOMPRESSION_ERROR;  // more output than expected
  if (in.ShortRead()) return job.readFail;
  if (countDue) return DECOMPRESSION_ERROR;  // the data ends on a zero byte
  if (!out.Flush()) return job.writeFail;
  return out.Accepted() == job.expectedSize ? CDF_OK : DECOMPRESSION_ERROR;
}

template CDFstatus RleCompress<CurrentFamily>(const CompressJob &, std::int64_t *);
template CDFstatus RleCompress<LegacyFamily>(const CompressJob &, std::int64_t *);
template CDFstatus RleExpand<CurrentFamily>(const ExpandJob &);
template CDFstatus RleExpand<LegacyFamily>(const ExpandJob &);

}  // namespace cdf::codec
