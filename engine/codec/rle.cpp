// Run-length coding of zero bytes: a non-zero byte stands for itself; a zero byte is
// followed by a count c and the pair stands for c + 1 zero bytes (1 to 256).
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/codec/codec_impl.h"
#include "engine/codec/codec_memory.h"

namespace cdf::codec {
namespace {

// Longest run one pair stands for.
constexpr std::int64_t kMaxRun = 256;

#if defined(__SSE2__)
// Bit k set when byte k of the 16 at p is zero.
[[gnu::always_inline]] inline unsigned ZeroMask16(const unsigned char *p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}
#endif

// The first non-zero byte in [p, e), or e; scans 16 bytes at a time.
const unsigned char *SkipZeros(const unsigned char *p, const unsigned char *e) {
#if defined(__SSE2__)
  while (e - p >= 64) {
    __m128i any = _mm_or_si128(
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16))),
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48))));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) break;
    p += 64;
  }
  while (e - p >= 16) {
    unsigned nonZero = ~ZeroMask16(p) & 0xFFFFu;
    if (nonZero != 0) return p + std::countr_zero(nonZero);
    p += 16;
  }
#endif
  while (p < e && *p == 0) ++p;
  return p;
}

// The first zero byte in [p, e), or e.
const unsigned char *FindZero(const unsigned char *p, const unsigned char *e) {
#if defined(__SSE2__)
  while (e - p >= 16) {
    unsigned zero = ZeroMask16(p);
    if (zero != 0) return p + std::countr_zero(zero);
    p += 16;
  }
  while (p < e && *p != 0) ++p;
  return p;
#else
  const void *z = std::memchr(p, 0, static_cast<std::size_t>(e - p));
  return z != nullptr ? static_cast<const unsigned char *>(z) : e;
#endif
}

// Writes the pair for a run of 1 to 256 zeros.
template <class Fam>
[[gnu::always_inline]] inline bool PutRun(Sink<Fam> &out, std::int64_t run) {
  return out.Put(0) && out.Put(static_cast<unsigned char>(run - 1));
}

// Bit k set when byte k of the 64 at p is zero; all-zero blocks are found first with
// one comparison.
[[gnu::always_inline]] inline std::uint64_t ZeroMask64(const unsigned char *p) {
#if defined(__SSE2__)
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
  __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48));
  __m128i zero = _mm_setzero_si128();
  __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) return ~std::uint64_t{0};
  auto mask = [&](__m128i v) {
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))};
  };
  return mask(a) | mask(b) << 16 | mask(c) << 32 | mask(d) << 48;
#else
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) mask |= std::uint64_t{p[k] == 0} << k;
  return mask;
#endif
}

// Codes the bytes [p, e); `run` carries the zeros counted and not yet written (fewer
// than kMaxRun) from one call to the next. Whole 64-byte blocks are taken by their
// mask of zero bytes, the rest byte stretch by byte stretch.
template <class Fam>
bool EncodeBytes(const unsigned char *p, const unsigned char *e, std::int64_t &carried,
                 Sink<Fam> &out) {
  // A local count: byte stores into the sink may alias any object the caller owns,
  // which would keep a referenced count in memory.
  std::int64_t run = carried;
  for (; e - p >= 64; p += 64) {
    std::uint64_t zeros = ZeroMask64(p);
    if (zeros == ~std::uint64_t{0}) {
      run += 64;
      if (run >= kMaxRun) {
        if (!PutRun(out, kMaxRun)) return false;
        run -= kMaxRun;
      }
      continue;
    }
    for (int i = 0; i < 64;) {
      std::uint64_t rest = zeros >> i;  // bits past the block read as non-zero bytes
      if ((rest & 1) != 0) {
        int n = std::countr_zero(~rest);
        run += n;
        i += n;
        for (; run >= kMaxRun; run -= kMaxRun) {
          if (!PutRun(out, kMaxRun)) return false;
        }
      } else {
        int n = rest == 0 ? 64 - i : std::countr_zero(rest);
        if (run > 0 && !PutRun(out, run)) return false;
        run = 0;
        if (!out.Append(p + i, static_cast<std::size_t>(n))) return false;
        i += n;
      }
    }
  }
  while (p < e) {
    if (*p != 0) {
      if (run > 0 && !PutRun(out, run)) return false;
      run = 0;
      const unsigned char *z = FindZero(p, e);
      if (!out.Append(p, static_cast<std::size_t>(z - p))) return false;
      p = z;
    } else {
      const unsigned char *nz = SkipZeros(p, e);
      run += nz - p;
      p = nz;
      for (; run >= kMaxRun; run -= kMaxRun) {
        if (!PutRun(out, kMaxRun)) return false;
      }
    }
  }
  carried = run;
  return true;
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
    ok = EncodeBytes(in.cur, in.end, run, out);
    in.cur = in.end;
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
