#include "core/transpose.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "cdf.h"
#include "core/testing.h"

#if defined(__x86_64__)
// GCC 12's 512-bit intrinsics seed their results from a deliberately undefined value,
// which its own -Wuninitialized then reports inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// Both directions reverse the order of the dimensions: the column-major layout of an
// array of sizes (s0, ..., sd-1) is the row-major layout of the array of sizes
// (sd-1, ..., s0) with its indices reversed. So COLtoROW is ROWtoCOL over the reversed
// sizes, and both come down to one routine. Dimensions of size 1 do not move any value
// and are dropped first. Of the rest, the first and the last dimension form a 2-D
// transposition (the source contiguous along the last, the destination along the
// first); every combination of the middle dimensions is one such transposition, at the
// offsets its indices give. A 2-D transposition goes in square tiles of a cache line
// per side, taken in blocks that stay in the second-level cache, with the tiles placed
// on the cache lines of both buffers. Full tiles of 4- and 8-byte values are
// transposed in vector registers, by kernels of the best instruction set the processor
// runs (chosen at run time, as the build assumes no more than SSE2); all other tiles
// pass through a small buffer on the stack. Nothing is allocated.

namespace cdf {
namespace {

constexpr int kMaxDims = static_cast<int>(CDF_MAX_DIMS);
// A tile is one or two cache lines of values square, so each tile reads whole lines of
// the source and writes whole lines of the destination; buffered tiles of values of 8
// bytes or more take two lines per side, which measured faster for them.
constexpr long kLineBytes = 64;
// Bytes of the tile buffer: the largest tile, that of 1-byte values.
constexpr long kTileBytes = kLineBytes * kLineBytes;
// Destinations of at least this many bytes are written past the caches: too large to
// be found there by the caller anyway.
constexpr long kStreamBytes = 16l << 20;
// Bytes along each side of a block of tiles.
constexpr long kBlockBytes = 1024;

// An array shape checked for use: the sizes other than 1, and the total byte count.
struct Shape {
  int dims = 0;
  long sizes[kMaxDims] = {};
  long totalBytes = 0;
};

// Checks the arguments and fills shape; false when the call must do nothing.
bool CheckShape(const void *source, const void *destination, long numDims, const long *dimSizes,
                long valueSize, Shape *shape) {
  if (source == nullptr || destination == nullptr) return false;
  if (numDims < 0 || numDims > kMaxDims || valueSize < 1) return false;
  if (numDims > 0 && dimSizes == nullptr) return false;
  long total = valueSize;
  for (long k = 0; k < numDims; ++k) {
    if (dimSizes[k] < 1) return false;
    if (__builtin_mul_overflow(total, dimSizes[k], &total)) return false;
    if (dimSizes[k] != 1) shape->sizes[shape->dims++] = dimSizes[k];
  }
  shape->totalBytes = total;
  return true;
}

// True when the two ranges of bytes bytes share any byte.
bool Overlap(const void *a, const void *b, long bytes) {
  const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  const auto n = static_cast<uintptr_t>(bytes);
  return x < y + n && y < x + n;
}

// Copies one value of B bytes (B a compile-time constant), or of size bytes when B is 0.
template <long B>
inline void CopyValue(unsigned char *to, const unsigned char *from, long size) {
  if constexpr (B > 0) std::memcpy(to, from, B);
  else std::memcpy(to, from, static_cast<size_t>(size));
}

// Bytes of one row of a buffered tile, and values per side of a buffered tile.
constexpr long TileRowBytes(long size) { return size >= 8 ? 2 * kLineBytes : kLineBytes; }
constexpr long TileFor(long size) { return size < kLineBytes ? TileRowBytes(size) / size : 1; }

// One tile of nr rows and nc columns: the source rows are copied whole into a buffer
// in the first-level cache, and each destination column is written whole from there.
// Going through the buffer keeps the power-of-two strides of the source and of the
// destination from evicting each other's lines.
template <long B>
inline void Tile(const unsigned char *src, unsigned char *dst, long nr, long nc, long size,
                 long srcRowStride, long dstColStride, unsigned char *buf) {
  const long rowBytes = nc * size;
  for (long i = 0; i < nr; ++i) std::memcpy(buf + i * rowBytes, src + i * srcRowStride, rowBytes);
  for (long j = 0; j < nc; ++j) {
    unsigned char *to = dst + j * dstColStride;
    const unsigned char *from = buf + j * size;
    for (long i = 0; i < nr; ++i) CopyValue<B>(to + i * size, from + i * rowBytes, size);
  }
}

// A full tile of a cache line of values per side, transposed in vector registers
// straight from the source rows to the destination columns: every line is read and
// written whole by consecutive accesses, which is what keeps the power-of-two strides
// from evicting lines half used.
using TileKernel = void (*)(const unsigned char *src, long srcRowStride, unsigned char *dst,
                            long dstColStride);

// The kernel for the full tiles of one value size; none where the processor has no
// vector unit for that size, and then the tiles go through the buffer.
struct Kernel {
  TileKernel run = nullptr;     // with ordinary stores
  TileKernel stream = nullptr;  // with streaming stores, for destination lines aligned
};

#if defined(__x86_64__)
// The register arrays of the kernels only stay in registers when their loops unroll.
#define CDF_UNROLL _Pragma("GCC unroll 16")
#define CDF_AVX2 __attribute__((target("avx2")))
#define CDF_AVX512 __attribute__((target("avx512f")))

// Stores a vector, past the caches when Stream (then to must be aligned to its size).
template <bool Stream>
inline void Put128(unsigned char *to, __m128i v) {
  if constexpr (Stream) _mm_stream_si128(reinterpret_cast<__m128i *>(to), v);
  else _mm_storeu_si128(reinterpret_cast<__m128i *>(to), v);
}
template <bool Stream>
CDF_AVX2 inline void Put256(unsigned char *to, __m256i v) {
  if constexpr (Stream) _mm256_stream_si256(reinterpret_cast<__m256i *>(to), v);
  else _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), v);
}
template <bool Stream>
CDF_AVX512 inline void Put512(unsigned char *to, __m512i v) {
  if constexpr (Stream) _mm512_stream_si512(reinterpret_cast<__m512i *>(to), v);
  else _mm512_storeu_si512(to, v);
}

// 4 x 4 values of 4 bytes in 128-bit registers.
template <bool Stream>
inline void Sse2Block4(const unsigned char *src, long srcRowStride, unsigned char *dst,
                       long dstColStride) {
  __m128i r[4];
  CDF_UNROLL
  for (int i = 0; i < 4; ++i)
    r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i * srcRowStride));
  const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpacklo_epi32(r[2], r[3]);
  const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
  Put128<Stream>(dst, _mm_unpacklo_epi64(t0, t1));
  Put128<Stream>(dst + dstColStride, _mm_unpackhi_epi64(t0, t1));
  Put128<Stream>(dst + 2 * dstColStride, _mm_unpacklo_epi64(t2, t3));
  Put128<Stream>(dst + 3 * dstColStride, _mm_unpackhi_epi64(t2, t3));
}

// 2 x 2 values of 8 bytes in 128-bit registers.
template <bool Stream>
inline void Sse2Block8(const unsigned char *src, long srcRowStride, unsigned char *dst,
                       long dstColStride) {
  const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
  const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + srcRowStride));
  Put128<Stream>(dst, _mm_unpacklo_epi64(r0, r1));
  Put128<Stream>(dst + dstColStride, _mm_unpackhi_epi64(r0, r1));
}

// 8 x 8 values of 4 bytes in 256-bit registers.
template <bool Stream>
CDF_AVX2 inline void Avx2Block4(const unsigned char *src, long srcRowStride, unsigned char *dst,
                                long dstColStride) {
  __m256i r[8], t[8];
  CDF_UNROLL
  for (int i = 0; i < 8; ++i)
    r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i * srcRowStride));
  // Pairs of rows interleaved, then pairs of pairs: lane L of r[4i + k] then holds
  // column 4L + k of rows 4i to 4i + 3.
  CDF_UNROLL
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
    t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
  }
  CDF_UNROLL
  for (int i = 0; i < 8; i += 4) {
    r[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    r[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    r[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    r[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  CDF_UNROLL
  for (int k = 0; k < 4; ++k) {
    Put256<Stream>(dst + k * dstColStride, _mm256_permute2x128_si256(r[k], r[4 + k], 0x20));
    Put256<Stream>(dst + (4 + k) * dstColStride, _mm256_permute2x128_si256(r[k], r[4 + k], 0x31));
  }
}

// 4 x 4 values of 8 bytes in 256-bit registers.
template <bool Stream>
CDF_AVX2 inline void Avx2Block8(const unsigned char *src, long srcRowStride, unsigned char *dst,
                                long dstColStride) {
  __m256i r[4];
  CDF_UNROLL
  for (int i = 0; i < 4; ++i)
    r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i * srcRowStride));
  const __m256i t0 = _mm256_unpacklo_epi64(r[0], r[1]), t1 = _mm256_unpackhi_epi64(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi64(r[2], r[3]), t3 = _mm256_unpackhi_epi64(r[2], r[3]);
  Put256<Stream>(dst, _mm256_permute2x128_si256(t0, t2, 0x20));
  Put256<Stream>(dst + dstColStride, _mm256_permute2x128_si256(t1, t3, 0x20));
  Put256<Stream>(dst + 2 * dstColStride, _mm256_permute2x128_si256(t0, t2, 0x31));
  Put256<Stream>(dst + 3 * dstColStride, _mm256_permute2x128_si256(t1, t3, 0x31));
}

// A full tile of a cache line of B-byte values per side, in square blocks of Side
// values taken down the block columns, so that the stores finishing one destination
// line follow each other. One template for each instruction set, since a kernel of
// one set must not be compiled for another.
template <long B, long Side, void (*Block)(const unsigned char *, long, unsigned char *, long)>
void Sse2Tile(const unsigned char *src, long srcRowStride, unsigned char *dst,
              long dstColStride) {
  for (long c = 0; c < kLineBytes / B; c += Side)
    for (long r = 0; r < kLineBytes / B; r += Side)
      Block(src + r * srcRowStride + c * B, srcRowStride, dst + c * dstColStride + r * B,
            dstColStride);
}
template <long B, long Side, void (*Block)(const unsigned char *, long, unsigned char *, long)>
CDF_AVX2 void Avx2Tile(const unsigned char *src, long srcRowStride, unsigned char *dst,
                       long dstColStride) {
  CDF_UNROLL
  for (long c = 0; c < kLineBytes / B; c += Side)
    CDF_UNROLL
    for (long r = 0; r < kLineBytes / B; r += Side)
      Block(src + r * srcRowStride + c * B, srcRowStride, dst + c * dstColStride + r * B,
            dstColStride);
}

// 16 x 16 values of 4 bytes in 512-bit registers: each load is one whole source line
// and each store one whole destination line.
template <bool Stream>
CDF_AVX512 void Avx512Tile4(const unsigned char *src, long srcRowStride, unsigned char *dst,
                            long dstColStride) {
  __m512i r[16], t[16];
  CDF_UNROLL
  for (int i = 0; i < 16; ++i) r[i] = _mm512_loadu_si512(src + i * srcRowStride);
  // Lane L of r[4i + k] then holds column 4L + k of rows 4i to 4i + 3, as in Avx2Block4.
  CDF_UNROLL
  for (int i = 0; i < 16; i += 2) {
    t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
    t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
  }
  CDF_UNROLL
  for (int i = 0; i < 16; i += 4) {
    r[i] = _mm512_unpacklo_epi64(t[i], t[i + 2]);
    r[i + 1] = _mm512_unpackhi_epi64(t[i], t[i + 2]);
    r[i + 2] = _mm512_unpacklo_epi64(t[i + 1], t[i + 3]);
    r[i + 3] = _mm512_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  // The four lanes L of one k gathered into column 4L + k, in two rounds of lane
  // shuffles (0x88 takes lanes 0 and 2 of each operand, 0xDD lanes 1 and 3).
  CDF_UNROLL
  for (int k = 0; k < 4; ++k) {
    const __m512i even01 = _mm512_shuffle_i32x4(r[k], r[4 + k], 0x88);
    const __m512i odd01 = _mm512_shuffle_i32x4(r[k], r[4 + k], 0xDD);
    const __m512i even23 = _mm512_shuffle_i32x4(r[8 + k], r[12 + k], 0x88);
    const __m512i odd23 = _mm512_shuffle_i32x4(r[8 + k], r[12 + k], 0xDD);
    Put512<Stream>(dst + k * dstColStride, _mm512_shuffle_i32x4(even01, even23, 0x88));
    Put512<Stream>(dst + (4 + k) * dstColStride, _mm512_shuffle_i32x4(odd01, odd23, 0x88));
    Put512<Stream>(dst + (8 + k) * dstColStride, _mm512_shuffle_i32x4(even01, even23, 0xDD));
    Put512<Stream>(dst + (12 + k) * dstColStride, _mm512_shuffle_i32x4(odd01, odd23, 0xDD));
  }
}

// 8 x 8 values of 8 bytes in 512-bit registers, whole lines in and out as above.
template <bool Stream>
CDF_AVX512 void Avx512Tile8(const unsigned char *src, long srcRowStride, unsigned char *dst,
                            long dstColStride) {
  __m512i r[8], t[8];
  CDF_UNROLL
  for (int i = 0; i < 8; ++i) r[i] = _mm512_loadu_si512(src + i * srcRowStride);
  // Lane L of t[2i + k] holds column 2L + k of rows 2i and 2i + 1.
  CDF_UNROLL
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm512_unpacklo_epi64(r[i], r[i + 1]);
    t[i + 1] = _mm512_unpackhi_epi64(r[i], r[i + 1]);
  }
  CDF_UNROLL
  for (int k = 0; k < 2; ++k) {
    const __m512i even01 = _mm512_shuffle_i64x2(t[k], t[2 + k], 0x88);
    const __m512i odd01 = _mm512_shuffle_i64x2(t[k], t[2 + k], 0xDD);
    const __m512i even23 = _mm512_shuffle_i64x2(t[4 + k], t[6 + k], 0x88);
    const __m512i odd23 = _mm512_shuffle_i64x2(t[4 + k], t[6 + k], 0xDD);
    Put512<Stream>(dst + k * dstColStride, _mm512_shuffle_i64x2(even01, even23, 0x88));
    Put512<Stream>(dst + (2 + k) * dstColStride, _mm512_shuffle_i64x2(odd01, odd23, 0x88));
    Put512<Stream>(dst + (4 + k) * dstColStride, _mm512_shuffle_i64x2(even01, even23, 0xDD));
    Put512<Stream>(dst + (6 + k) * dstColStride, _mm512_shuffle_i64x2(odd01, odd23, 0xDD));
  }
}
#endif

// The best instruction set of the kernels this processor runs.
TransposeKernels SupportedKernels() {
#if defined(__x86_64__)
  static const TransposeKernels supported = [] {
    __builtin_cpu_init();  // may run before the constructors of the runtime
    if (__builtin_cpu_supports("avx512f")) return TransposeKernels::kAvx512;
    if (__builtin_cpu_supports("avx2")) return TransposeKernels::kAvx2;
    return TransposeKernels::kSse2;
  }();
  return supported;
#else
  return TransposeKernels::kPlain;
#endif
}

// The limit set by the test seam LimitTransposeKernels.
std::atomic<TransposeKernels> gKernelLimit{TransposeKernels::kBest};

// The instruction set the kernels use now.
TransposeKernels ActiveKernels() {
  const TransposeKernels limit = gKernelLimit.load(std::memory_order_relaxed);
  const TransposeKernels supported = SupportedKernels();
  return limit < supported ? limit : supported;
}

// The kernel of the given instruction set (one the processor runs) for B-byte values.
template <long B>
Kernel ChooseKernel(TransposeKernels kernels) {
#if defined(__x86_64__)
  using K = TransposeKernels;
  if constexpr (B == 4) {
    if (kernels >= K::kAvx512) return {Avx512Tile4<false>, Avx512Tile4<true>};
    if (kernels >= K::kAvx2)
      return {Avx2Tile<4, 8, Avx2Block4<false>>, Avx2Tile<4, 8, Avx2Block4<true>>};
    if (kernels >= K::kSse2)
      return {Sse2Tile<4, 4, Sse2Block4<false>>, Sse2Tile<4, 4, Sse2Block4<true>>};
  } else if constexpr (B == 8) {
    if (kernels >= K::kAvx512) return {Avx512Tile8<false>, Avx512Tile8<true>};
    if (kernels >= K::kAvx2)
      return {Avx2Tile<8, 4, Avx2Block8<false>>, Avx2Tile<8, 4, Avx2Block8<true>>};
    if (kernels >= K::kSse2)
      return {Sse2Tile<8, 2, Sse2Block8<false>>, Sse2Tile<8, 2, Sse2Block8<true>>};
  }
#endif
  (void)kernels;
  return {};
}

// The tiles of a 2-D transposition (see Transpose2D), square of tile values per side;
// run, when set, transposes the full ones.
template <long B>
void TileGrid(const unsigned char *src, unsigned char *dst, long rows, long cols, long size,
              long srcRowStride, long dstColStride, TileKernel run, long tile) {
  alignas(kLineBytes) unsigned char buf[kTileBytes];
  // Tiles are taken in square blocks of kBlockBytes per side, which stay in the
  // second-level cache, so that both the reads and the writes run along whole pages.
  const long block = tile * (kBlockBytes / kLineBytes);
  for (long rb = 0; rb < rows; rb += block) {
    const long rEnd = rows - rb < block ? rows : rb + block;
    for (long cb = 0; cb < cols; cb += block) {
      const long cEnd = cols - cb < block ? cols : cb + block;
      for (long r0 = rb; r0 < rEnd; r0 += tile) {
        const long nr = rEnd - r0 < tile ? rEnd - r0 : tile;
        for (long c0 = cb; c0 < cEnd; c0 += tile) {
          const long nc = cEnd - c0 < tile ? cEnd - c0 : tile;
          const unsigned char *from = src + r0 * srcRowStride + c0 * size;
          unsigned char *to = dst + c0 * dstColStride + r0 * size;
          if (nr == tile && nc == tile) {
            if (run != nullptr) {
              run(from, srcRowStride, to, dstColStride);
              continue;
            }
            if constexpr (B > 0) {
              // Full tiles with sizes known at compile time, so the copies are unrolled.
              Tile<B>(from, to, TileFor(B), TileFor(B), B, srcRowStride, dstColStride, buf);
              continue;
            }
          }
          Tile<B>(from, to, nr, nc, size, srcRowStride, dstColStride, buf);
        }
      }
    }
  }
}

// Values to skip from start so that the lines after them begin on a cache line, when
// every line (stride bytes apart) has the same alignment and the values fit a line
// evenly; 0 otherwise. At most limit.
long AlignLead(const unsigned char *start, long stride, long size, long limit) {
  const long misalign = static_cast<long>(reinterpret_cast<uintptr_t>(start) % kLineBytes);
  if (misalign == 0 || stride % kLineBytes != 0 || kLineBytes % size != 0 || misalign % size != 0)
    return 0;
  const long lead = (kLineBytes - misalign) / size;
  return lead < limit ? lead : limit;
}

// 2-D transposition: rows x cols values, the source row-major with srcRowStride bytes
// between rows, the destination column-major with dstColStride bytes between columns.
// stream: the full tiles go to memory past the caches where the kernel can do so.
template <long B>
void Transpose2D(const unsigned char *src, unsigned char *dst, long rows, long cols, long size,
                 long srcRowStride, long dstColStride, bool stream, Kernel kernel) {
  if (TileFor(size) == 1) {  // values of a cache line or more: copy each directly
    for (long r = 0; r < rows; ++r)
      for (long c = 0; c < cols; ++c)
        CopyValue<B>(dst + c * dstColStride + r * size, src + r * srcRowStride + c * size, size);
    return;
  }
  // The full tiles of a kernel start on cache lines of both buffers where the strides
  // allow it: a kernel's accesses straddling lines touch twice as many of them. The
  // leading rows that align the destination columns, and the leading columns that
  // align the source rows, go as strips of partial tiles.
  TileKernel run = kernel.run;
  const long leadRows = run != nullptr ? AlignLead(dst, dstColStride, size, rows) : 0;
  const long leadCols = run != nullptr ? AlignLead(src, srcRowStride, size, cols) : 0;
  // Streaming stores need the destination lines aligned; then every store is.
  if (stream && run != nullptr && dstColStride % kLineBytes == 0 &&
      reinterpret_cast<uintptr_t>(dst + leadRows * size) % kLineBytes == 0)
    run = kernel.stream;
  const long tile = run != nullptr ? kLineBytes / size : TileFor(size);
  auto grid = [&](long r0, long c0, long nr, long nc) {
    TileGrid<B>(src + r0 * srcRowStride + c0 * size, dst + c0 * dstColStride + r0 * size, nr, nc,
                size, srcRowStride, dstColStride, run, tile);
  };
  grid(0, 0, leadRows, cols);
  grid(leadRows, 0, rows - leadRows, leadCols);
  grid(leadRows, leadCols, rows - leadRows, cols - leadCols);
}

template <long B>
void ReverseDims(const unsigned char *src, unsigned char *dst, const Shape &shape, long size) {
  const int d = shape.dims;
  const long *s = shape.sizes;
  // Row-major strides of the source and column-major strides of the destination, bytes.
  long rowStride[kMaxDims], colStride[kMaxDims];
  rowStride[d - 1] = size;
  for (int k = d - 2; k >= 0; --k) rowStride[k] = rowStride[k + 1] * s[k + 1];
  colStride[0] = size;
  for (int k = 1; k < d; ++k) colStride[k] = colStride[k - 1] * s[k - 1];
  // A destination larger than the caches is written with streaming stores.
  const bool stream = shape.totalBytes >= kStreamBytes;
  const Kernel kernel = ChooseKernel<B>(ActiveKernels());
  // Walk the middle dimensions; each index combination is one 2-D transposition.
  long index[kMaxDims] = {};
  long srcOffset = 0, dstOffset = 0;
  for (;;) {
    Transpose2D<B>(src + srcOffset, dst + dstOffset, s[0], s[d - 1], size, rowStride[0],
                   colStride[d - 1], stream, kernel);
    int k = d - 2;
    for (; k >= 1; --k) {
      if (++index[k] < s[k]) {
        srcOffset += rowStride[k];
        dstOffset += colStride[k];
        break;
      }
      srcOffset -= (s[k] - 1) * rowStride[k];
      dstOffset -= (s[k] - 1) * colStride[k];
      index[k] = 0;
    }
    if (k < 1) break;
  }
#if defined(__SSE2__)
  if (stream) _mm_sfence();  // streaming stores are ordered before the caller's next use
#endif
}

// Writes the row-major array of the shape into destination in column-major order.
void RowToColumn(const void *source, void *destination, const Shape &shape, long size) {
  auto *src = static_cast<const unsigned char *>(source);
  auto *dst = static_cast<unsigned char *>(destination);
  if (shape.dims <= 1) {
    std::memmove(dst, src, static_cast<size_t>(shape.totalBytes));
    return;
  }
  if (Overlap(src, dst, shape.totalBytes)) return;
  switch (size) {
    case 1: ReverseDims<1>(src, dst, shape, size); return;
    case 2: ReverseDims<2>(src, dst, shape, size); return;
    case 4: ReverseDims<4>(src, dst, shape, size); return;
    case 8: ReverseDims<8>(src, dst, shape, size); return;
    case 16: ReverseDims<16>(src, dst, shape, size); return;
    default: ReverseDims<0>(src, dst, shape, size); return;
  }
}

}  // namespace

TransposeKernels testing::LimitTransposeKernels(TransposeKernels most) {
  gKernelLimit.store(most, std::memory_order_relaxed);
  return ActiveKernels();
}

}  // namespace cdf

using namespace cdf;

void ROWtoCOL(const void *source, void *destination, long numDims, const long *dimSizes,
              long valueSize) {
  Shape shape;
  if (!CheckShape(source, destination, numDims, dimSizes, valueSize, &shape)) return;
  RowToColumn(source, destination, shape, valueSize);
}

void COLtoROW(const void *source, void *destination, long numDims, const long *dimSizes,
              long valueSize) {
  Shape shape;
  if (!CheckShape(source, destination, numDims, dimSizes, valueSize, &shape)) return;
  for (int k = 0; k < shape.dims / 2; ++k) {
    const long t = shape.sizes[k];
    shape.sizes[k] = shape.sizes[shape.dims - 1 - k];
    shape.sizes[shape.dims - 1 - k] = t;
  }
  RowToColumn(source, destination, shape, valueSize);
}

void INCRindicesROW(int32_t numDims, const long *dimSizes, long *indices) {
  if (dimSizes == nullptr || indices == nullptr) return;
  for (int32_t k = numDims - 1; k >= 0; --k) {
    if (indices[k] + 1 != dimSizes[k]) {
      ++indices[k];
      return;
    }
    indices[k] = 0;
  }
}

void INCRindicesCOL(long numDims, const long *dimSizes, long *indices) {
  if (dimSizes == nullptr || indices == nullptr) return;
  for (long k = 0; k < numDims; ++k) {
    if (indices[k] + 1 != dimSizes[k]) {
      ++indices[k];
      return;
    }
    indices[k] = 0;
  }
}
