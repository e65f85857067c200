// GZIP through zlib: one deflate stream in a gzip wrapper (window bits 31, memory
// level 8, default strategy), read and written in fixed chunks.
#include <zlib.h>

#include "engine/codec/codec_impl.h"
#include "engine/codec/codec_memory.h"

namespace cdf::codec {
namespace {

// Chunk of source bytes, and output space, of one deflate step.
constexpr std::size_t kDeflateChunk = 65792;
// Chunk of compressed bytes, and output space, of one inflate step.
constexpr std::size_t kInflateChunk = 65536;
// Window bits that select the gzip wrapper (15 bits of window + 16).
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 8;

// Ends a zlib stream on every return once it was initialised.
class DeflateStream {
 public:
  z_stream z{};
  DeflateStream() {
    z.zalloc = ZlibAllocate;
    z.zfree = ZlibRelease;
  }
  bool Init(int level) {
    live_ = deflateInit2(&z, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                         Z_DEFAULT_STRATEGY) == Z_OK;
    return live_;
  }
  ~DeflateStream() {
    if (live_) deflateEnd(&z);
  }

 private:
  bool live_ = false;
};

class InflateStream {
 public:
  z_stream z{};
  InflateStream() {
    z.zalloc = ZlibAllocate;
    z.zfree = ZlibRelease;
  }
  bool Init() {
    live_ = inflateInit2(&z, kGzipWindowBits) == Z_OK;
    return live_;
  }
  ~InflateStream() {
    if (live_) inflateEnd(&z);
  }

 private:
  bool live_ = false;
};

}  // namespace

template <class Fam>
CDFstatus GzipCompress(const CompressJob &job, std::int32_t level, std::int64_t *size) {
  Buffer mem(2 * kDeflateChunk);
  if (!mem) return BAD_MALLOC;
  Source<Fam> in(job.src, job.srcOffset, job.srcSize, mem.get(), kDeflateChunk);
  Sink<Fam> out(job.dst, job.dstOffset, Fam::kMaxEnd, mem.get() + kDeflateChunk, kDeflateChunk);
  if (!in.Open()) return job.readFail;
  if (!out.Open()) return job.writeFail;
  DeflateStream stream;
  if (!stream.Init(level)) return ZLIB_ERROR;
  z_stream &z = stream.z;
  int ret = Z_OK;
  for (;;) {
    in.Refill();  // an empty source gives one finishing step without input
    if (in.ShortRead()) return VAR_READ_ERROR;
    int flush = in.Left() == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = const_cast<Bytef *>(in.cur);
    z.avail_in = static_cast<uInt>(in.end - in.cur);
    do {
      std::size_t room = 0;
      unsigned char *space = out.Room(&room);
      if (space == nullptr) return VAR_WRITE_ERROR;
      z.next_out = space;
      z.avail_out = static_cast<uInt>(room);
      ret = deflate(&z, flush);
      if (ret == Z_STREAM_ERROR) return ZLIB_ERROR;
      if (!out.Commit(room - z.avail_out)) return VAR_WRITE_ERROR;
    } while (z.avail_out == 0 && ret != Z_STREAM_END);
    if (z.avail_in != 0) return ZLIB_ERROR;
    in.cur = in.end;
    if (flush == Z_FINISH) break;
  }
  if (ret != Z_STREAM_END) return ZLIB_ERROR;
  if (!out.Flush()) return VAR_WRITE_ERROR;
  *size = out.Accepted();
  return CDF_OK;
}

template <class Fam>
CDFstatus GzipExpand(const ExpandJob &job) {
  Buffer mem(2 * kInflateChunk);
  if (!mem) return BAD_MALLOC;
  Source<Fam> in(job.src, job.srcOffset, job.compressedSize, mem.get(), kInflateChunk);
  Sink<Fam> out(job.dst, job.dstOffset, job.expectedSize, mem.get() + kInflateChunk,
                kInflateChunk);
  if (!in.Open()) return job.readFail;
  if (job.expectedSize < 0) return ZLIB_DECOMPRESSION_ERROR;
  if (!out.Open() || !RangeValid<Fam>(job.dstOffset, job.expectedSize)) return job.writeFail;
  InflateStream stream;
  if (!stream.Init()) return ZLIB_DECOMPRESSION_ERROR;
  z_stream &z = stream.z;
  unsigned char probe = 0;  // output space once the expected bytes are all out
  for (;;) {
    if (z.avail_in == 0) {
      // Only the compressed bytes are read; running out before the end mark means a
      // stream cut short.
      if (!in.Refill()) return ZLIB_DECOMPRESSION_ERROR;
      z.next_in = const_cast<Bytef *>(in.cur);
      z.avail_in = static_cast<uInt>(in.end - in.cur);
    }
    std::int64_t remaining = out.Remaining();
    std::size_t room = 1;
    unsigned char *space = &probe;
    if (remaining > 0) {
      space = out.Room(&room);
      if (space == nullptr) return ZLIB_DECOMPRESSION_ERROR;
      if (static_cast<std::int64_t>(room) > remaining) room = static_cast<std::size_t>(remaining);
    }
    z.next_out = space;
    z.avail_out = static_cast<uInt>(room);
    uInt inBefore = z.avail_in;
    int ret = inflate(&z, Z_NO_FLUSH);
    std::size_t produced = room - z.avail_out;
    // Every step consumes input or produces output, or the stream is refused.
    if (ret == Z_BUF_ERROR && produced == 0 && z.avail_in == inBefore && inBefore != 0) {
      return ZLIB_DECOMPRESSION_ERROR;
    }
    if (remaining == 0 ? produced > 0 : !out.Commit(produced)) return ZLIB_DECOMPRESSION_ERROR;
    if (ret == Z_STREAM_END) break;
    if (ret != Z_OK && ret != Z_BUF_ERROR) return ZLIB_DECOMPRESSION_ERROR;
  }
  // Bytes after the end mark are not part of the stream and are left alone.
  if (!out.Flush()) return ZLIB_DECOMPRESSION_ERROR;
  return out.Accepted() == job.expectedSize ? CDF_OK : ZLIB_DECOMPRESSION_ERROR;
}

template CDFstatus GzipCompress<CurrentFamily>(const CompressJob &, std::int32_t, std::int64_t *);
template CDFstatus GzipCompress<LegacyFamily>(const CompressJob &, std::int32_t, std::int64_t *);
template CDFstatus GzipExpand<CurrentFamily>(const ExpandJob &);
template CDFstatus GzipExpand<LegacyFamily>(const ExpandJob &);

}  // namespace cdf::codec
