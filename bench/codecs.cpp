// The codecs on in-memory scratch streams beside their physical baselines, measured in
// the same run on the same bytes (fixed seeds):
// - GZIP levels 6 and 1 on 64 MiB of (a) noisy sine doubles and (b) text lines, beside
//   raw zlib deflate / inflate memory to memory at the same level and window;
//   ratio_vs_zlib = zlib time / our time (goal: at least 1 / 1.1 = 0.91).
// - Run-length on 64 MiB of doubles, 90 % 0.0 in runs of mean 64 values, beside memcpy
//   of the 64 MiB; ratio_vs_memcpy = memcpy time / our time (goal: at least 0.5).
// - Static and adaptive Huffman: MB/s on (a) and (b) beside a one-pass 256-counter byte
//   histogram of the same bytes (report only). These byte-at-a-time tree coders run on
//   the first 16 MiB of each input to keep the run short.
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/codec/codec.h"
#include "engine/stream/paged_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t kInputBytes = std::size_t{64} << 20;
constexpr std::size_t kHuffmanBytes = std::size_t{16} << 20;
// Pages a bench stream may hold: the whole input and its output stay in memory.
constexpr std::int32_t kStreamPages = 1024;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// (a) 1000 sin(2 pi i / 4096) + Gaussian noise of sigma 0.01, as doubles.
const Bytes &SineDoubles() {
  static const Bytes data = [] {
    std::mt19937_64 gen(20261226);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> v(kInputBytes / sizeof(double));
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = 1000.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 4096.0) + noise(gen);
    }
    Bytes b(kInputBytes);
    std::memcpy(b.data(), v.data(), kInputBytes);
    return b;
  }();
  return data;
}

// (b) lines of words from a 2,000-word vocabulary, with numbers among them.
const Bytes &TextLines() {
  static const Bytes data = [] {
    std::mt19937 gen(4242);
    std::uniform_int_distribution<int> letter('a', 'z'), wordLength(2, 10);
    std::vector<std::string> vocabulary(2000);
    for (std::string &w : vocabulary) {
      int n = wordLength(gen);
      for (int k = 0; k < n; ++k) w += static_cast<char>(letter(gen));
    }
    std::uniform_int_distribution<int> pickWord(0, 1999), lineWords(4, 14), kind(0, 5);
    std::uniform_real_distribution<double> number(-1e5, 1e5);
    Bytes b;
    b.reserve(kInputBytes + 256);
    char num[32];
    while (b.size() < kInputBytes) {
      int words = lineWords(gen);
      for (int k = 0; k < words; ++k) {
        if (kind(gen) == 0) {
          int n = std::snprintf(num, sizeof num, "%.3f", number(gen));
          b.insert(b.end(), num, num + n);
        } else {
          const std::string &w = vocabulary[static_cast<std::size_t>(pickWord(gen))];
          b.insert(b.end(), w.begin(), w.end());
        }
        b.push_back(k + 1 == words ? '\n' : ' ');
      }
    }
    b.resize(kInputBytes);
    return b;
  }();
  return data;
}

// Doubles, 90 % 0.0 in runs of random length (mean 64 values), the rest random and
// non-zero (runs of mean 64 / 9 values).
const Bytes &SparseDoubles() {
  static const Bytes data = [] {
    std::mt19937_64 gen(777);
    std::geometric_distribution<int> zeroRun(1.0 / 64.0), valueRun(9.0 / 64.0);
    std::uniform_real_distribution<double> value(1.0, 1e6);
    std::vector<double> v(kInputBytes / sizeof(double));
    std::size_t i = 0;
    while (i < v.size()) {
      for (int k = zeroRun(gen) + 1; k > 0 && i < v.size(); --k) v[i++] = 0.0;
      for (int k = valueRun(gen) + 1; k > 0 && i < v.size(); --k) v[i++] = value(gen);
    }
    Bytes b(kInputBytes);
    std::memcpy(b.data(), v.data(), kInputBytes);
    return b;
  }();
  return data;
}

// An in-memory scratch stream holding data (or empty).
cdf::PagedFile *Scratch(const unsigned char *data, std::size_t n) {
  cdf::PagedFile *f = cdf::V_scratch(nullptr, nullptr);
  if (f == nullptr || cdf::V_setcache64(f, kStreamPages) != 0) std::abort();
  if (n > 0 && cdf::V_write64(data, 1, n, f) != n) std::abort();
  return f;
}

// Compresses and expands `n` bytes of data through the dispatchers, keeping the
// streams between calls, so each timed call finds its pages in memory.
class Codec {
 public:
  Codec(const Bytes &data, std::size_t n, std::int32_t type, std::int32_t parm)
      : n_(static_cast<std::int64_t>(n)), type_(type), parms_{parm} {
    src_ = Scratch(data.data(), n);
    packed_ = Scratch(nullptr, 0);
    out_ = Scratch(nullptr, 0);
    Pack();
    Unpack();
  }
  ~Codec() {
    cdf::V_delete64(src_, nullptr);
    cdf::V_delete64(packed_, nullptr);
    cdf::V_delete64(out_, nullptr);
  }
  void Pack() {
    if (cdf::Compress64(src_, 0, n_, CDF_READ_ERROR, type_, parms_, packed_, 0, &size_,
                        CDF_WRITE_ERROR) != CDF_OK) {
      std::abort();
    }
  }
  void Unpack() {
    if (cdf::Decompress64(packed_, 0, size_, n_, CDF_READ_ERROR, type_, parms_, out_, 0,
                          CDF_WRITE_ERROR) != CDF_OK) {
      std::abort();
    }
  }
  std::int64_t PackedSize() const { return size_; }

 private:
  std::int64_t n_;
  std::int32_t type_;
  std::int32_t parms_[1];
  std::int64_t size_ = 0;
  cdf::PagedFile *src_, *packed_, *out_;
};

// Times ours() and base() in turns (each goes first every other iteration) and reports
// both rates in MiB/s of `bytes` and base time / our time.
template <typename Ours, typename Base>
void Paired(benchmark::State &state, std::size_t bytes, const char *ratioName, Ours ours,
            Base base) {
  double oursSec = 0, baseSec = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (oursFirst) ours(); else base();
    auto t1 = Clock::now();
    if (oursFirst) base(); else ours();
    auto t2 = Clock::now();
    (oursFirst ? oursSec : baseSec) += Seconds(t1 - t0);
    (oursFirst ? baseSec : oursSec) += Seconds(t2 - t1);
    oursFirst = !oursFirst;
    state.SetIterationTime(Seconds(t2 - t0));
  }
  double mib = static_cast<double>(bytes) / (1 << 20) * static_cast<double>(state.iterations());
  state.counters["ours_MiB_per_s"] = mib / oursSec;
  state.counters["base_MiB_per_s"] = mib / baseSec;
  state.counters[ratioName] = baseSec / oursSec;
}

// Raw zlib memory to memory, gzip wrapper, memory level 8, default strategy.
std::size_t ZlibDeflate(const Bytes &in, Bytes &out, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  out.resize(deflateBound(&z, in.size()));
  z.next_in = const_cast<Bytef *>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  std::size_t n = z.total_out;
  deflateEnd(&z);
  return n;
}

void ZlibInflate(const Bytes &in, std::size_t inSize, Bytes &out) {
  z_stream z{};
  if (inflateInit2(&z, 31) != Z_OK) std::abort();
  z.next_in = const_cast<Bytef *>(in.data());
  z.avail_in = static_cast<uInt>(inSize);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (inflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  inflateEnd(&z);
}

const Bytes &Input(int which) { return which == 0 ? SineDoubles() : TextLines(); }

void BM_GzipCompress(benchmark::State &state) {
  const Bytes &in = Input(static_cast<int>(state.range(0)));
  int level = static_cast<int>(state.range(1));
  Codec codec(in, in.size(), COMPRESSION_GZIP, level);
  Bytes out;
  Paired(state, in.size(), "ratio_vs_zlib", [&] { codec.Pack(); },
         [&] { benchmark::DoNotOptimize(ZlibDeflate(in, out, level)); });
  state.counters["compressed_fraction"] = static_cast<double>(codec.PackedSize()) / static_cast<double>(in.size());
}

void BM_GzipDecompress(benchmark::State &state) {
  const Bytes &in = Input(static_cast<int>(state.range(0)));
  int level = static_cast<int>(state.range(1));
  Codec codec(in, in.size(), COMPRESSION_GZIP, level);
  Bytes packed, out(in.size());
  std::size_t packedSize = ZlibDeflate(in, packed, level);
  Paired(state, in.size(), "ratio_vs_zlib", [&] { codec.Unpack(); },
         [&] { ZlibInflate(packed, packedSize, out); });
}

// Arguments: input (0 sine doubles, 1 text), level.
BENCHMARK(BM_GzipCompress)->ArgsProduct({{0, 1}, {6, 1}})->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipDecompress)->ArgsProduct({{0, 1}, {6, 1}})->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RleCompress(benchmark::State &state) {
  const Bytes &in = SparseDoubles();
  Codec codec(in, in.size(), COMPRESSION_RLE, 0);
  Bytes copy(in.size(), 1);
  Paired(state, in.size(), "ratio_vs_memcpy", [&] { codec.Pack(); },
         [&] { std::memcpy(copy.data(), in.data(), in.size()); benchmark::ClobberMemory(); });
  state.counters["compressed_fraction"] = static_cast<double>(codec.PackedSize()) / static_cast<double>(in.size());
}

void BM_RleDecompress(benchmark::State &state) {
  const Bytes &in = SparseDoubles();
  Codec codec(in, in.size(), COMPRESSION_RLE, 0);
  Bytes copy(in.size(), 1);
  Paired(state, in.size(), "ratio_vs_memcpy", [&] { codec.Unpack(); },
         [&] { std::memcpy(copy.data(), in.data(), in.size()); benchmark::ClobberMemory(); });
}

BENCHMARK(BM_RleCompress)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RleDecompress)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// One pass of 256 counters over the bytes.
void Histogram(const Bytes &in, std::size_t n) {
  std::uint64_t counts[256] = {0};
  for (std::size_t i = 0; i < n; ++i) ++counts[in[i]];
  benchmark::DoNotOptimize(counts);
}

// Arguments: input (0 sine doubles, 1 text), 0 compress / 1 expand, type (2 or 3).
void BM_Huffman(benchmark::State &state) {
  const Bytes &in = Input(static_cast<int>(state.range(0)));
  bool expand = state.range(1) != 0;
  Codec codec(in, kHuffmanBytes, static_cast<std::int32_t>(state.range(2)), 0);
  Paired(state, kHuffmanBytes, "ratio_vs_histogram",
         [&] { if (expand) codec.Unpack(); else codec.Pack(); },
         [&] { Histogram(in, kHuffmanBytes); });
}

BENCHMARK(BM_Huffman)->ArgsProduct({{0, 1}, {0, 1}, {COMPRESSION_HUFF, COMPRESSION_AHUFF}})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
