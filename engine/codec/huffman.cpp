// Static Huffman coding: a table of scaled byte counts, then the code of every byte
// and of the end-of-stream symbol, most significant bit first. The decoder builds the
// same tree from the table.
#include <algorithm>
#include <new>

#include "engine/codec/codec_impl.h"
#include "engine/codec/codec_memory.h"

namespace cdf::codec {
namespace {

// Symbols: the 256 byte values and the end of the stream.
constexpr int kEndOfStream = 256;
constexpr int kSymbols = 257;
// Nodes 257 to 512 are internal; 513 is the sentinel that outweighs every count.
constexpr int kSentinel = 513;
constexpr int kNodes = 514;
constexpr std::uint16_t kSentinelCount = 0xFFFF;
// Scaled counts fit one byte: no count above this.
constexpr std::uint64_t kMaxScaledCount = 255;
// A run of the count table absorbs gaps of at most this many zero counts.
constexpr int kMaxGap = 2;

struct Node {
  std::uint16_t count;       // weight while the node is unjoined, then 0
  std::uint16_t savedCount;  // weight once joined
  std::int32_t child0;
  std::int32_t child1;
};

struct Code {
  std::uint32_t bits;  // codes are held in 32 bits: scaled counts keep them far shorter
  std::int32_t length;
};

// The working tables, one allocation: under 16 KiB.
struct Tables {
  std::uint64_t counts[256];  // raw counts of the counting pass, in 64 bits
  Node nodes[kNodes];
  Code codes[kSymbols];
};

// scale_counts: every count of the largest m becomes count / (m / 255 + 1), a non-zero
// count at least 1; the end-of-stream symbol counts 1.
void scale_counts(Tables &t) {
  std::uint64_t m = *std::max_element(std::begin(t.counts), std::end(t.counts));
  if (m == 0) {
    t.counts[0] = 1;
    m = 1;
  }
  std::uint64_t divisor = m / kMaxScaledCount + 1;
  for (int i = 0; i < 256; ++i) {
    std::uint64_t scaled = t.counts[i] / divisor;
    if (scaled == 0 && t.counts[i] != 0) scaled = 1;
    t.nodes[i].count = static_cast<std::uint16_t>(scaled);
  }
  t.nodes[kEndOfStream].count = 1;
}

// output_counts: runs of (first, last, counts first..last), then a 0.
template <class Fam>
bool output_counts(const Tables &t, Sink<Fam> &out) {
  auto count = [&](int i) { return t.nodes[i].count; };
  int first = 0;
  while (first < 255 && count(first) == 0) ++first;
  while (first < 256) {
    int last = first;
    int next = 0;
    for (;;) {
      while (last < 255 && count(last + 1) != 0) ++last;
      next = last + 1;
      while (next < 256 && count(next) == 0) ++next;
      if (next > 255 || next - last > kMaxGap + 1) break;
      last = next;
    }
    if (!out.Put(static_cast<unsigned char>(first)) || !out.Put(static_cast<unsigned char>(last))) {
      return false;
    }
    for (int i = first; i <= last; ++i) {
      if (!out.Put(static_cast<unsigned char>(count(i)))) return false;
    }
    first = next;
  }
  return out.Put(0);
}

// build_tree: joins the two lightest unjoined nodes (the lower number among equals)
// until one is left; the root, or -1 when fewer than two nodes carry a count.
int build_tree(Tables &t) {
  Node *nodes = t.nodes;
  nodes[kSentinel].count = kSentinelCount;
  int root = -1;
  for (int next = kSymbols; next < kSentinel; ++next) {
    int min1 = kSentinel, min2 = kSentinel;
    for (int i = 0; i < next; ++i) {
      if (nodes[i].count == 0) continue;
      if (nodes[i].count < nodes[min1].count) {
        min2 = min1;
        min1 = i;
      } else if (nodes[i].count < nodes[min2].count) {
        min2 = i;
      }
    }
    if (min2 == kSentinel) break;
    nodes[next].count = static_cast<std::uint16_t>(nodes[min1].count + nodes[min2].count);
    nodes[next].child0 = min1;
    nodes[next].child1 = min2;
    nodes[min1].savedCount = nodes[min1].count;
    nodes[min1].count = 0;
    nodes[min2].savedCount = nodes[min2].count;
    nodes[min2].count = 0;
    root = next;
  }
  if (root >= 0) nodes[root].savedCount = nodes[root].count;
  return root;
}

// convert_tree_to_code: each leaf's path from the root, child 0 a 0 bit. The tree
// holds at most 256 internal nodes, so an explicit stack of that depth suffices.
void convert_tree_to_code(Tables &t, int root) {
  struct Step {
    int node;
    std::uint32_t bits;
    std::int32_t length;
  };
  Step stack[kNodes];
  int top = 0;
  stack[top++] = Step{root, 0, 0};
  while (top > 0) {
    Step s = stack[--top];
    if (s.node <= kEndOfStream) {
      t.codes[s.node] = Code{s.bits, s.length};
      continue;
    }
    const Node &n = t.nodes[s.node];
    stack[top++] = Step{n.child1, (s.bits << 1) | 1u, s.length + 1};
    stack[top++] = Step{n.child0, s.bits << 1, s.length + 1};
  }
}

// compress_data: the code of every source byte, then of the end of the stream.
template <class Fam>
bool compress_data(const Tables &t, Source<Fam> &in, BitWriter<Fam> &bits) {
  while (in.Refill()) {
    for (const unsigned char *p = in.cur; p < in.end; ++p) {
      const Code &c = t.codes[*p];
      if (!bits.Put(c.bits, c.length)) return false;
    }
    in.cur = in.end;
  }
  const Code &end = t.codes[kEndOfStream];
  return bits.Put(end.bits, end.length);
}

// Counts every byte of the source range.
template <class Fam>
void CountBytes(Source<Fam> &in, std::uint64_t *counts) {
  while (in.Refill()) {
    for (const unsigned char *p = in.cur; p < in.end; ++p) ++counts[*p];
    in.cur = in.end;
  }
}

// Reads the count table into the node counts; false when the input ends inside it.
template <class Fam>
bool input_counts(Tables &t, Source<Fam> &in) {
  int first = in.Getc();
  if (first < 0) return false;
  for (;;) {
    int last = in.Getc();
    if (last < 0) return false;
    for (int i = first; i <= last; ++i) {
      int c = in.Getc();
      if (c < 0) return false;
      t.nodes[i].count = static_cast<std::uint16_t>(c);
    }
    first = in.Getc();
    if (first < 0) return false;
    if (first == 0) return true;
  }
}

}  // namespace

template <class Fam>
CDFstatus HuffCompress(const CompressJob &job, std::int64_t *size) {
  Buffer tableMem(sizeof(Tables));
  if (!tableMem) return BAD_MALLOC;
  Buffer io(2 * kChunkBytes);
  if (!io) return BAD_MALLOC;
  Tables &t = *new (tableMem.get()) Tables{};
  Source<Fam> counting(job.src, job.srcOffset, job.srcSize, io.get(), kChunkBytes);
  Sink<Fam> out(job.dst, job.dstOffset, Fam::kMaxEnd, io.get() + kChunkBytes, kChunkBytes);
  if (!counting.Open()) return job.readFail;
  if (!out.Open()) return job.writeFail;
  CountBytes(counting, t.counts);
  if (counting.ShortRead()) return job.readFail;
  scale_counts(t);
  if (!output_counts(t, out)) return job.writeFail;
  convert_tree_to_code(t, build_tree(t));  // symbol 256 and one byte at least: a root
  Source<Fam> coding(job.src, job.srcOffset, job.srcSize, io.get(), kChunkBytes);
  if (!coding.Open()) return job.readFail;
  BitWriter<Fam> bits(&out);
  if (!compress_data(t, coding, bits) || !bits.End()) return job.writeFail;
  if (coding.ShortRead()) return job.readFail;
  if (!out.Flush()) return job.writeFail;
  *size = out.Accepted();
  return CDF_OK;
}

template <class Fam>
CDFstatus HuffExpand(const ExpandJob &job) {
  Buffer tableMem(sizeof(Tables));
  if (!tableMem) return BAD_MALLOC;
  Buffer io(2 * kChunkBytes);
  if (!io) return BAD_MALLOC;
  Tables &t = *new (tableMem.get()) Tables{};
  Source<Fam> in(job.src, job.srcOffset, job.compressedSize, io.get(), kChunkBytes);
  Sink<Fam> out(job.dst, job.dstOffset, job.expectedSize, io.get() + kChunkBytes, kChunkBytes);
  if (!in.Open()) return job.readFail;
  if (job.expectedSize < 0) return DECOMPRESSION_ERROR;
  if (!out.Open() || !RangeValid<Fam>(job.dstOffset, job.expectedSize)) return job.writeFail;
  if (!input_counts(t, in)) return job.readFail;
  t.nodes[kEndOfStream].count = 1;
  int root = build_tree(t);
  if (root < 0) return DECOMPRESSION_ERROR;  // no byte has a count: no tree to walk
  BitReader<Fam> bits(&in);
  for (int node = root;;) {
    int bit = bits.Bit();
    if (bit < 0) return out.Failed() ? job.writeFail : job.readFail;
    node = bit != 0 ? t.nodes[node].child1 : t.nodes[node].child0;
    if (node > kEndOfStream) continue;
    if (node == kEndOfStream) break;
    if (!out.Put(static_cast<unsigned char>(node))) {
      return out.Failed() ? job.writeFail : DECOMPRESSION_ERROR;
    }
    node = root;
  }
  if (!out.Flush()) return job.writeFail;
  return out.Accepted() == job.expectedSize ? CDF_OK : DECOMPRESSION_ERROR;
}

template CDFstatus HuffCompress<CurrentFamily>(const CompressJob &, std::int64_t *);
template CDFstatus HuffCompress<LegacyFamily>(const CompressJob &, std::int64_t *);
template CDFstatus HuffExpand<CurrentFamily>(const ExpandJob &);
template CDFstatus HuffExpand<LegacyFamily>(const ExpandJob &);

}  // namespace cdf::codec
