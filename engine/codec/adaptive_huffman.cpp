// Adaptive Huffman coding: a bare bit stream. Encoder and decoder start from the same
// three-node tree and update it identically after every byte; a byte not seen before
// is sent as the escape code and its 8 bits, and then gets a leaf of its own.
#include <new>
#include <utility>

#include "engine/codec/codec_impl.h"
#include "engine/codec/codec_memory.h"

namespace cdf::codec {
namespace {

constexpr int kEndOfStream = 256;
constexpr int kEscape = 257;
constexpr int kSymbols = 258;
// 3 nodes to start with and 2 per byte value added.
constexpr int kNodes = 515;
constexpr int kRoot = 0;
// The root's weight at which the tree is rebuilt with halved weights.
constexpr std::uint16_t kMaxWeight = 0x8000;

struct Node {
  std::uint16_t weight;
  std::int32_t parent;
  std::int32_t childIsLeaf;
  std::int32_t child;  // a leaf's symbol; an internal node's children are child, child + 1
};

// The tree, one allocation (about 9 KiB). Weights never increase along the node
// numbers (the sibling property), so the root is the heaviest node.
struct Tree {
  std::int32_t leaf[kSymbols];  // node of each symbol, -1 for a byte not seen yet
  std::int32_t nextFree;
  Node nodes[kNodes];

  void Init() {
    for (std::int32_t &l : leaf) l = -1;
    nodes[0] = Node{2, -1, 0, 1};
    nodes[1] = Node{1, kRoot, 1, kEndOfStream};
    nodes[2] = Node{1, kRoot, 1, kEscape};
    leaf[kEndOfStream] = 1;
    leaf[kEscape] = 2;
    nextFree = 3;
  }

  // Gives byte c a leaf: the lightest leaf L splits into itself (at L + 1) and c (at
  // L + 2, weight 0). The caller makes sure c has none yet, so the table never fills.
  void AddNode(int c) {
    int lightest = nextFree - 1;
    int moved = nextFree;
    int fresh = nextFree + 1;
    nextFree += 2;
    nodes[moved] = nodes[lightest];
    nodes[moved].parent = lightest;
    leaf[nodes[moved].child] = moved;
    nodes[lightest].child = moved;
    nodes[lightest].childIsLeaf = 0;
    nodes[fresh] = Node{0, lightest, 1, c};
    leaf[c] = fresh;
  }

  // Exchanges the contents of nodes i and j; each position keeps its parent.
  void Swap(int i, int j) {
    for (auto [a, b] : {std::pair{i, j}, std::pair{j, i}}) {
      if (nodes[a].childIsLeaf != 0) {
        leaf[nodes[a].child] = b;
      } else {
        nodes[nodes[a].child].parent = b;
        nodes[nodes[a].child + 1].parent = b;
      }
    }
    Node tmp = nodes[i];
    nodes[i] = nodes[j];
    nodes[i].parent = tmp.parent;
    tmp.parent = nodes[j].parent;
    nodes[j] = tmp;
  }

  // Halves every leaf's weight (rounding up) and rebuilds the internal nodes.
  void Rebuild() {
    int j = nextFree - 1;
    for (int i = j; i >= kRoot; --i) {
      if (nodes[i].childIsLeaf != 0) {
        nodes[j] = nodes[i];
        nodes[j].weight = static_cast<std::uint16_t>((nodes[j].weight + 1) / 2);
        --j;
      }
    }
    for (int i = nextFree - 2; j >= kRoot; i -= 2, --j) {
      auto weight = static_cast<std::uint16_t>(nodes[i].weight + nodes[i + 1].weight);
      int k = j + 1;
      while (k < nextFree && weight < nodes[k].weight) ++k;
      --k;
      for (int m = j; m < k; ++m) nodes[m] = nodes[m + 1];
      nodes[k].weight = weight;
      nodes[k].child = i;
      nodes[k].childIsLeaf = 0;
    }
    for (int i = nextFree - 1; i >= kRoot; --i) {
      if (nodes[i].childIsLeaf != 0) {
        leaf[nodes[i].child] = i;
      } else {
        nodes[nodes[i].child].parent = i;
        nodes[nodes[i].child + 1].parent = i;
      }
    }
  }
};

// UpdateModel: adds 1 to the weight of c's leaf and of each node above it, moving a
// node ahead of the lighter nodes before it so that the sibling property holds.
void UpdateModel(Tree &t, int c) {
  if (t.nodes[kRoot].weight == kMaxWeight) t.Rebuild();
  for (int current = t.leaf[c]; current != -1;) {
    std::uint16_t weight = ++t.nodes[current].weight;
    int p = current;
    while (p > kRoot && t.nodes[p - 1].weight < weight) --p;
    if (p != current) {
      t.Swap(current, p);
      current = p;
    }
    current = t.nodes[current].parent;
  }
}

// EncodeSymbol: the path from the root to c's leaf (or the escape's, then c's 8 bits).
template <class Fam>
bool EncodeSymbol(Tree &t, int c, BitWriter<Fam> &bits) {
  bool seen = t.leaf[c] != -1;
  int node = seen ? t.leaf[c] : t.leaf[kEscape];
  std::uint32_t code = 0;
  int length = 0;
  unsigned char path[kNodes];  // a bit per level, the lowest first
  for (; node != kRoot; node = t.nodes[node].parent) path[length++] = (node % 2 == 0) ? 1 : 0;
  while (length > 0) {
    int piece = length < 32 ? length : 32;
    code = 0;
    for (int k = 0; k < piece; ++k) code = (code << 1) | path[--length];
    if (!bits.Put(code, piece)) return false;
  }
  if (seen) return true;
  if (!bits.Put(static_cast<std::uint32_t>(c), 8)) return false;
  t.AddNode(c);
  return true;
}

}  // namespace

template <class Fam>
CDFstatus AhuffCompress(const CompressJob &job, std::int64_t *size) {
  Buffer treeMem(sizeof(Tree));
  if (!treeMem) return BAD_MALLOC;
  Buffer io(2 * kChunkBytes);
  if (!io) return BAD_MALLOC;
  Tree &t = *new (treeMem.get()) Tree{};
  t.Init();
  Source<Fam> in(job.src, job.srcOffset, job.srcSize, io.get(), kChunkBytes);
  Sink<Fam> out(job.dst, job.dstOffset, Fam::kMaxEnd, io.get() + kChunkBytes, kChunkBytes);
  if (!in.Open()) return job.readFail;
  if (!out.Open()) return job.writeFail;
  BitWriter<Fam> bits(&out);
  while (in.Refill()) {
    for (const unsigned char *p = in.cur; p < in.end; ++p) {
      if (!EncodeSymbol(t, *p, bits)) return job.writeFail;
      UpdateModel(t, *p);
    }
    in.cur = in.end;
  }
  if (in.ShortRead()) return job.readFail;
  if (!EncodeSymbol(t, kEndOfStream, bits) || !bits.End() || !out.Flush()) return job.writeFail;
  *size = out.Accepted();
  return CDF_OK;
}

template <class Fam>
CDFstatus AhuffExpand(const ExpandJob &job) {
  Buffer treeMem(sizeof(Tree));
  if (!treeMem) return BAD_MALLOC;
  Buffer io(2 * kChunkBytes);
  if (!io) return BAD_MALLOC;
  Tree &t = *new (treeMem.get()) Tree{};
  t.Init();
  Source<Fam> in(job.src, job.srcOffset, job.compressedSize, io.get(), kChunkBytes);
  Sink<Fam> out(job.dst, job.dstOffset, job.expectedSize, io.get() + kChunkBytes, kChunkBytes);
  if (!in.Open()) return job.readFail;
  if (job.expectedSize < 0) return DECOMPRESSION_ERROR;
  if (!out.Open() || !RangeValid<Fam>(job.dstOffset, job.expectedSize)) return job.writeFail;
  BitReader<Fam> bits(&in);
  for (;;) {
    int node = kRoot;
    while (t.nodes[node].childIsLeaf == 0) {
      int bit = bits.Bit();
      if (bit < 0) return job.readFail;
      node = t.nodes[node].child + bit;
    }
    int c = t.nodes[node].child;
    if (c == kEndOfStream) break;
    if (c == kEscape) {
      c = 0;
      for (int k = 0; k < 8; ++k) {
        int bit = bits.Bit();
        if (bit < 0) return job.readFail;
        c = (c << 1) | bit;
      }
      // A byte that already has a leaf is never escaped: the stream is damaged, and
      // adding it again would grow the tree past its table.
      if (t.leaf[c] != -1) return DECOMPRESSION_ERROR;
      t.AddNode(c);
    }
    if (!out.Put(static_cast<unsigned char>(c))) {
      return out.Failed() ? job.writeFail : DECOMPRESSION_ERROR;
    }
    UpdateModel(t, c);
  }
  if (!out.Flush()) return job.writeFail;
  return out.Accepted() == job.expectedSize ? CDF_OK : DECOMPRESSION_ERROR;
}

template CDFstatus AhuffCompress<CurrentFamily>(const CompressJob &, std::int64_t *);
template CDFstatus AhuffCompress<LegacyFamily>(const CompressJob &, std::int64_t *);
template CDFstatus AhuffExpand<CurrentFamily>(const ExpandJob &);
template CDFstatus AhuffExpand<LegacyFamily>(const ExpandJob &);

}  // namespace cdf::codec
