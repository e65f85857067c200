#include "core/convert.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/status.h"

// How the floating-point converters work. Each works on the "logical" bits of a value:
// the sign in the top bit, then the exponent, then the fraction. IEEE and VAX values
// share that shape; they differ in exponent width, bias and the place of the hidden
// bit, and in their byte layout in memory. A converter takes the buffer in groups that
// stay in the first-level cache. It first looks through a group for the rare values
// that need the exact treatment (nonzero magnitudes at the bottom of the range:
// subnormals, values too small for the destination, negative zeros). A group without
// any takes the short fast form; a group with one takes the exact form, which computes
// every case for every value and picks one with masks. Both use only integer operations
// that the host's baseline vector unit has (64-bit comparisons are formed from
// subtraction and shifts), so the loops have no branches and no calls. 4-byte values
// are left to the compiler's vectoriser, with the bytes of big-endian IEEE values
// reversed in passes of their own; 8-byte values are written on vectors of two values,
// whose 16-bit word shuffles do the byte reversals on the way in and out.

namespace cdf {
namespace {

// Memory layouts of floating-point values.
enum class Fmt {
  IeeeBig,     // FP1: IEEE, most significant byte first
  IeeeLittle,  // FP2: IEEE, least significant byte first
  VaxF,        // FP3/FP4 singles: two little-endian 16-bit words, the sign's word first
  VaxD,        // FP3 doubles: four little-endian 16-bit words, the sign's word first
  VaxG,        // FP4 doubles: as VaxD, with an 11-bit exponent
};

constexpr bool IsVax(Fmt f) { return f == Fmt::VaxF || f == Fmt::VaxD || f == Fmt::VaxG; }

// Bytes of one group: small enough to stay in the first-level cache between passes.
constexpr int64_t kGroupBytes = 4096;

inline uint16_t Swap(uint16_t v) { return __builtin_bswap16(v); }

template <class T>
inline T Load(const unsigned char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void Store(unsigned char *p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Reverses the order of the 16-bit words of a value. This moves a VAX value between
// memory order (each word little-endian, the sign's word first) and logical order, and
// completes the byte reversal of a value whose words have had their bytes swapped.
// Each is its own inverse.
inline uint32_t ReverseWords(uint32_t v) { return (v << 16) | (v >> 16); }
inline uint64_t ReverseWords(uint64_t v) {
  const uint64_t x = (v << 32) | (v >> 32);
  return ((x & 0x0000FFFF0000FFFFull) << 16) | ((x >> 16) & 0x0000FFFF0000FFFFull);
}

// Reverses the bytes of every 16-bit word of n T-sized values in place.
template <class T>
inline void SwapWordBytes(unsigned char *p, int64_t n) {
  const int64_t words = n * static_cast<int64_t>(sizeof(T) / 2);
  for (int64_t i = 0; i < words; ++i) Store<uint16_t>(p + 2 * i, Swap(Load<uint16_t>(p + 2 * i)));
}

// Reverses the order of the 16-bit words of n T-sized values in place.
template <class T>
inline void ReverseWordsOf(unsigned char *p, int64_t n) {
  for (int64_t i = 0; i < n; ++i) Store<T>(p + i * sizeof(T), ReverseWords(Load<T>(p + i * sizeof(T))));
}

// Reverses the bytes of n T-sized values in place. The baseline vector unit has no
// byte shuffle, and a full byte reversal written in one pass is compiled into one
// scalar instruction per value; split into two passes, each vectorises.
template <class T>
inline void SwapValues(unsigned char *p, int64_t n) {
  SwapWordBytes<T>(p, n);
  if constexpr (sizeof(T) > 2) ReverseWordsOf<T>(p, n);
}

// Masks: all ones or all zeros. Pick takes a where the mask is set, else b.
template <class T>
inline T Pick(T mask, T a, T b) { return (a & mask) | (b & ~mask); }
// All ones when a < b; both are magnitudes (sign cleared), below 2^(bits - 1).
inline uint32_t Below(uint32_t a, uint32_t b) {
  return 0u - static_cast<uint32_t>(static_cast<int32_t>(a) < static_cast<int32_t>(b));
}
inline uint64_t Below(uint64_t a, uint64_t b) { return 0 - ((a - b) >> 63); }
// All ones where the top bit of x is set.
inline uint32_t Spread(uint32_t x) { return static_cast<uint32_t>(static_cast<int32_t>(x) >> 31); }
inline uint64_t Spread(uint64_t x) { return 0 - (x >> 63); }
// All ones when x is zero.
inline uint32_t IsZero(uint32_t x) { return 0u - static_cast<uint32_t>(x == 0); }
inline uint64_t IsZero(uint64_t x) { return ((x | (0 - x)) >> 63) - 1; }

// Two 64-bit values in one vector register. The auto-vectoriser cannot reverse 16-bit
// words or whole values with the baseline unit's word shuffles, so the 8-byte
// converters are written on these vectors directly; the helpers above have vector
// twins of the same arithmetic.
using U64x2 = uint64_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));
inline U64x2 Below(U64x2 a, uint64_t b) { return U64x2{} - ((a - b) >> 63); }
inline U64x2 Spread(U64x2 x) { return U64x2{} - (x >> 63); }
inline U64x2 IsZero(U64x2 x) { return ((x | (U64x2{} - x)) >> 63) - 1; }
inline U64x2 ReverseWords(U64x2 v) {
  const U16x8 w = reinterpret_cast<U16x8>(v);
#if defined(__clang__)
  return reinterpret_cast<U64x2>(__builtin_shufflevector(w, w, 3, 2, 1, 0, 7, 6, 5, 4));
#else
  return reinterpret_cast<U64x2>(__builtin_shuffle(w, U16x8{3, 2, 1, 0, 7, 6, 5, 4}));
#endif
}
inline U64x2 SwapWordBytes(U64x2 v) {
  const U16x8 w = reinterpret_cast<U16x8>(v);
  return reinterpret_cast<U64x2>(static_cast<U16x8>((w << 8) | (w >> 8)));
}

// Field layouts in logical bits, for 32-bit (IEEE single, VAX F) and 64-bit values.
template <class T>
constexpr T kSign = T(1) << (sizeof(T) * 8 - 1);
constexpr int kFracBits32 = 23;  // IEEE single and VAX F
constexpr uint32_t kExpOne32 = 1u << kFracBits32;  // the unit of the exponent field
constexpr uint32_t kExpMask32 = 0xFFu << kFracBits32;
constexpr int kFracBits64 = 52;  // IEEE double and VAX G
constexpr uint64_t kExpOne64 = 1ull << kFracBits64;
constexpr uint64_t kFracMask64 = kExpOne64 - 1;
constexpr uint64_t kExpMaskG = 0x7FFull << kFracBits64;
constexpr int kFracBitsD = 55;  // VAX D
constexpr uint64_t kExpOneD = 1ull << kFracBitsD;
constexpr uint64_t kExpMaskD = 0xFFull << kFracBitsD;
constexpr int kDWiden = kFracBitsD - kFracBits64;  // fraction bits D has beyond IEEE and G

// Exponent offsets between the layouts for one value.
constexpr uint32_t kVaxFMinusIeee32 = 2;
constexpr uint64_t kVaxGMinusIeee64 = 2;
constexpr uint64_t kIeee64MinusVaxD = 894;
constexpr uint64_t kVaxGMinusVaxD = 896;

// ---- the conversions on logical bits ----
// Each has Exact (every value), and, where it pays, Fast (right for every value except
// the nonzero ones whose magnitude is below kTiny) and kTiny.

// Same layout: only negative zeros may change.
template <class T>
struct Keep {
  static constexpr bool kHasFast = false;
  template <class V>
  static V Exact(V v) { return v; }
};

// IEEE single to VAX F: exact for normal numbers; too large becomes the largest F
// magnitude, subnormals are normalised, and those too small for F become the smallest.
struct IeeeToF {
  using T = uint32_t;
  static constexpr bool kHasFast = true;
  static constexpr T kTiny = kExpOne32;  // IEEE exponent 0
  static T Fast(T u) {
    // Exponents that F cannot hold carry the sum into the sign bit, which then marks
    // the value for the largest magnitude.
    const T mag = u & ~kSign<T>, sum = mag + (kVaxFMinusIeee32 << kFracBits32);
    return (u & kSign<T>) | ((sum | Spread(sum)) & ~(Below(mag, kTiny) | kSign<T>));
  }
  static T Exact(T u) {
    const T s = u & kSign<T>, mag = u & ~kSign<T>;
    // Subnormals: the leading fraction bit becomes the hidden bit at exponent 2 or 1.
    const T sub = Pick(~Below(mag, 1u << 22), (mag << 1) + kExpOne32,
                       Pick(~Below(mag, 1u << 21), mag << 2, kExpOne32 & ~IsZero(mag)));
    return s | Pick(Below(mag, kTiny), sub, Fast(mag));
  }
};

// VAX F to IEEE single: exponents 1 and 2 become subnormals (the bits shifted out are
// dropped); exponent 0 becomes a zero with the sign of the value.
struct FToIeee {
  using T = uint32_t;
  static constexpr bool kHasFast = true;
  static constexpr T kTiny = 3 * kExpOne32;  // VAX exponents 0 to 2
  static T Fast(T v) {
    const T s = v & kSign<T>, mag = v & ~kSign<T>;
    return s | ((mag - (kVaxFMinusIeee32 << kFracBits32)) & ~Below(mag, kTiny));
  }
  static T Exact(T v) {
    const T s = v & kSign<T>, mag = v & ~kSign<T>;
    const T full = kExpOne32 | (mag & (kExpOne32 - 1));
    const T low = Pick(~Below(mag, 2 * kExpOne32), full >> 1, (full >> 2) & ~Below(mag, kExpOne32));
    return s | Pick(Below(mag, kTiny), low, Fast(mag));
  }
};

// IEEE double to VAX G: as IeeeToF, with 11-bit exponents.
struct IeeeToG {
  using T = uint64_t;
  static constexpr bool kHasFast = true;
  static constexpr T kTiny = kExpOne64;
  template <class V>
  static V Fast(V u) {
    const V mag = u & ~kSign<T>, sum = mag + (kVaxGMinusIeee64 << kFracBits64);
    return (u & kSign<T>) | ((sum | Spread(sum)) & ~(Below(mag, kTiny) | kSign<T>));
  }
  template <class V>
  static V Exact(V u) {
    const V s = u & kSign<T>, mag = u & ~kSign<T>;
    const V sub = Pick(~Below(mag, 1ull << 51), (mag << 1) + kExpOne64,
                       Pick(~Below(mag, 1ull << 50), mag << 2, kExpOne64 & ~IsZero(mag)));
    return s | Pick(Below(mag, kTiny), sub, Fast(mag));
  }
};

// All ones where x, an exponent above the 52 fraction bits (at least 1, below 2^11),
// does not fit D's 8 bits: adding 2^63 - 2^60 carries into the sign bit exactly then.
template <class V>
inline V Beyond8BitExponent(V x) {
  constexpr uint64_t kCarry = kSign<uint64_t> - (uint64_t{0x100} << kFracBits64);
  return Spread(x + kCarry);
}

// IEEE double to VAX D: D's exponent range is narrower, so values below it (subnormals
// included) become the smallest D magnitude and those above it the largest; the
// fraction gains three zero bits.
struct IeeeToD {
  using T = uint64_t;
  static constexpr bool kHasFast = true;
  static constexpr T kTiny = (kIeee64MinusVaxD + 1) << kFracBits64;
  template <class V>
  static V Fast(V u) {
    const V s = u & kSign<T>, mag = u & ~kSign<T>;
    const V rebased = mag - (kIeee64MinusVaxD << kFracBits64);  // D exponent, IEEE fraction
    return s | (((rebased << kDWiden) | Beyond8BitExponent(rebased)) & ~(Below(mag, kTiny) | kSign<T>));
  }
  template <class V>
  static V Exact(V u) {
    const V s = u & kSign<T>, mag = u & ~kSign<T>;
    return s | Pick(Below(mag, kTiny), kExpOneD & ~IsZero(mag), Fast(mag));
  }
};

// VAX D to IEEE double: exact in exponent; the low three fraction bits are dropped;
// exponent 0 keeps only the sign.
struct DToIeee {
  using T = uint64_t;
  static constexpr bool kHasFast = false;  // Exact is as short as a fast form would be
  template <class V>
  static V Exact(V v) {
    const V s = v & kSign<T>, mag = v & ~kSign<T>;
    return s | (((mag >> kDWiden) + (kIeee64MinusVaxD << kFracBits64)) & ~Below(mag, kExpOneD));
  }
};

// VAX G to IEEE double: exponents 1 and 2 become subnormals; exponent 0 a signed zero.
struct GToIeee {
  using T = uint64_t;
  static constexpr bool kHasFast = true;
  static constexpr T kTiny = 3 * kExpOne64;
  template <class V>
  static V Fast(V v) {
    const V s = v & kSign<T>, mag = v & ~kSign<T>;
    return s | ((mag - (kVaxGMinusIeee64 << kFracBits64)) & ~Below(mag, kTiny));
  }
  template <class V>
  static V Exact(V v) {
    const V s = v & kSign<T>, mag = v & ~kSign<T>;
    const V full = kExpOne64 | (mag & kFracMask64);
    const V low = Pick(~Below(mag, 2 * kExpOne64), full >> 1, (full >> 2) & ~Below(mag, kExpOne64));
    return s | Pick(Below(mag, kTiny), low, Fast(mag));
  }
};

// VAX D to VAX G: every D value fits; exponent 0 keeps only the sign.
struct DToG {
  using T = uint64_t;
  static constexpr bool kHasFast = false;
  template <class V>
  static V Exact(V v) {
    const V s = v & kSign<T>, mag = v & ~kSign<T>;
    return s | (((mag >> kDWiden) + (kVaxGMinusVaxD << kFracBits64)) & ~Below(mag, kExpOneD));
  }
};

// VAX G to VAX D: clamped to D's narrower exponent range; exponent 0 keeps the sign.
struct GToD {
  using T = uint64_t;
  static constexpr bool kHasFast = true;
  static constexpr T kTiny = (kVaxGMinusVaxD + 1) << kFracBits64;
  template <class V>
  static V Fast(V v) {
    const V s = v & kSign<T>, mag = v & ~kSign<T>;
    const V rebased = mag - (kVaxGMinusVaxD << kFracBits64);
    return s | (((rebased << kDWiden) | Beyond8BitExponent(rebased)) & ~(Below(mag, kTiny) | kSign<T>));
  }
  template <class V>
  static V Exact(V v) {
    const V s = v & kSign<T>, mag = v & ~kSign<T>;
    return s | Pick(Below(mag, kTiny), kExpOneD & ~Below(mag, kExpOne64), Fast(mag));
  }
};

// The conversion of T-sized values from layout S to layout D.
template <class T, Fmt S, Fmt D>
struct ConversionOf;
template <class T, Fmt S, Fmt D>
  requires(S == D || (!IsVax(S) && !IsVax(D)))
struct ConversionOf<T, S, D> {
  using type = Keep<T>;
};
template <> struct ConversionOf<IeeeToF::T, Fmt::IeeeBig, Fmt::VaxF> { using type = IeeeToF; };
template <> struct ConversionOf<IeeeToF::T, Fmt::IeeeLittle, Fmt::VaxF> { using type = IeeeToF; };
template <> struct ConversionOf<FToIeee::T, Fmt::VaxF, Fmt::IeeeBig> { using type = FToIeee; };
template <> struct ConversionOf<FToIeee::T, Fmt::VaxF, Fmt::IeeeLittle> { using type = FToIeee; };
template <> struct ConversionOf<IeeeToG::T, Fmt::IeeeBig, Fmt::VaxG> { using type = IeeeToG; };
template <> struct ConversionOf<IeeeToG::T, Fmt::IeeeLittle, Fmt::VaxG> { using type = IeeeToG; };
template <> struct ConversionOf<IeeeToD::T, Fmt::IeeeBig, Fmt::VaxD> { using type = IeeeToD; };
template <> struct ConversionOf<IeeeToD::T, Fmt::IeeeLittle, Fmt::VaxD> { using type = IeeeToD; };
template <> struct ConversionOf<DToIeee::T, Fmt::VaxD, Fmt::IeeeBig> { using type = DToIeee; };
template <> struct ConversionOf<DToIeee::T, Fmt::VaxD, Fmt::IeeeLittle> { using type = DToIeee; };
template <> struct ConversionOf<GToIeee::T, Fmt::VaxG, Fmt::IeeeBig> { using type = GToIeee; };
template <> struct ConversionOf<GToIeee::T, Fmt::VaxG, Fmt::IeeeLittle> { using type = GToIeee; };
template <> struct ConversionOf<DToG::T, Fmt::VaxD, Fmt::VaxG> { using type = DToG; };
template <> struct ConversionOf<GToD::T, Fmt::VaxG, Fmt::VaxD> { using type = GToD; };

// All ones when the logical value v of layout F is a negative zero: -0.0 for IEEE; for
// VAX any value with the sign set and exponent 0 (the reserved operand), whatever its
// fraction.
template <Fmt F, class T, class V = T>
inline V NegZero(V v) {
  static_assert(F != Fmt::VaxF || sizeof(T) == 4, "VAX F values are 4 bytes");
  if constexpr (F == Fmt::VaxF) return IsZero((v & (kSign<T> | kExpMask32)) ^ kSign<T>);
  else if constexpr (F == Fmt::VaxD) return IsZero((v & (kSign<T> | kExpMaskD)) ^ kSign<T>);
  else if constexpr (F == Fmt::VaxG) return IsZero((v & (kSign<T> | kExpMaskG)) ^ kSign<T>);
  else return IsZero(v ^ kSign<T>);
}

// Converts n values of one group from layout S to layout D, in place (the bytes of the
// words of big-endian IEEE already swapped). Returns the mask of negative zeros to report.
template <Fmt S, Fmt D, bool NegToPos, class C, class T>
inline T ConvertGroup(unsigned char *g, int64_t n) {
  // A plain change of layout to VAX reports the negative zeros it writes.
  constexpr bool kReports = !NegToPos && IsVax(D) && S != D;
  auto in = [](T m) { if constexpr (S != Fmt::IeeeLittle) return ReverseWords(m); else return m; };
  auto out = [](T v) { if constexpr (D != Fmt::IeeeLittle) return ReverseWords(v); else return v; };
  if constexpr (C::kHasFast) {
    T tiny = 0;
    for (int64_t i = 0; i < n; ++i) {
      const T v = in(Load<T>(g + i * sizeof(T)));
      tiny |= Below(v & ~kSign<T>, C::kTiny) & v;
    }
    if (tiny == 0) {
      for (int64_t i = 0; i < n; ++i)
        Store<T>(g + i * sizeof(T), out(C::Fast(in(Load<T>(g + i * sizeof(T))))));
      return 0;  // fast values never turn into negative zeros
    }
  }
  T report = 0;
  for (int64_t i = 0; i < n; ++i) {
    T v = C::Exact(in(Load<T>(g + i * sizeof(T))));
    const T negZero = NegZero<D, T>(v);
    if constexpr (NegToPos) v &= ~negZero;
    if constexpr (kReports) report |= negZero;
    Store<T>(g + i * sizeof(T), out(v));
  }
  return report;
}

// ConvertGroup for 8-byte values on pairs of values, from memory as it lies (no byte
// reversal beforehand): n is even. Returns the mask of negative zeros to report.
template <Fmt S, Fmt D, bool NegToPos, class C>
inline uint64_t ConvertPairs(unsigned char *g, int64_t n) {
  using T = uint64_t;
  constexpr bool kReports = !NegToPos && IsVax(D) && S != D;
  auto load = [g](int64_t i) {
    U64x2 m;
    std::memcpy(&m, g + i * sizeof(T), sizeof m);
    if constexpr (S == Fmt::IeeeBig) return ReverseWords(SwapWordBytes(m));
    else if constexpr (IsVax(S)) return ReverseWords(m);
    else return m;
  };
  auto store = [](unsigned char *to, U64x2 v) {
    if constexpr (D == Fmt::IeeeBig) v = SwapWordBytes(ReverseWords(v));
    else if constexpr (IsVax(D)) v = ReverseWords(v);
    std::memcpy(to, &v, sizeof v);
  };
  if constexpr (C::kHasFast) {
    // The fast form goes to a scratch copy, noting any value it cannot serve (a nonzero
    // magnitude below kTiny); only when there is none does the copy replace the group.
    alignas(16) unsigned char fast[kGroupBytes];
    U64x2 tiny{};
    for (int64_t i = 0; i < n; i += 2) {
      const U64x2 v = load(i);
      tiny |= Below(v & ~kSign<T>, C::kTiny) & v;
      store(fast + i * sizeof(T), C::Fast(v));
    }
    if ((tiny[0] | tiny[1]) == 0) {
      std::memcpy(g, fast, static_cast<size_t>(n) * sizeof(T));
      return 0;  // fast values never turn into negative zeros
    }
  }
  U64x2 report{};
  for (int64_t i = 0; i < n; i += 2) {
    U64x2 v = C::Exact(load(i));
    const U64x2 negZero = NegZero<D, T>(v);
    if constexpr (NegToPos) v &= ~negZero;
    if constexpr (kReports) report |= negZero;
    store(g + i * sizeof(T), v);
  }
  return report[0] | report[1];
}

// A floating-point converter from layout S to layout D over n values.
template <class T, Fmt S, Fmt D, bool NegToPos>
CDFstatus Convert(void *buffer, int64_t n) {
  using C = typename ConversionOf<T, S, D>::type;
  constexpr int64_t kGroup = kGroupBytes / sizeof(T);
  auto *p = static_cast<unsigned char *>(buffer);
  T report = 0;
  for (int64_t i = 0; i < n; i += kGroup) {
    unsigned char *g = p + i * sizeof(T);
    // A full group has a fixed trip count, which lets the compiler vectorise it even
    // under its cheapest cost model.
    const bool full = n - i >= kGroup;
    const int64_t len = full ? kGroup : n - i;
    if constexpr (sizeof(T) == 8) {
      // Pairs on vectors; an odd last value goes the scalar way.
      const int64_t pairs = len & ~int64_t{1};
      report |= full ? ConvertPairs<S, D, NegToPos, C>(g, kGroup) : ConvertPairs<S, D, NegToPos, C>(g, pairs);
      if (pairs == len) continue;
      g += pairs * sizeof(T);
      if constexpr (S == Fmt::IeeeBig) SwapWordBytes<T>(g, 1);
      report |= ConvertGroup<S, D, NegToPos, C, T>(g, 1);
      if constexpr (D == Fmt::IeeeBig) SwapWordBytes<T>(g, 1);
      continue;
    }
    // Big-endian IEEE is handled as words in reversed order: its word bytes are swapped
    // here and ConvertGroup reverses the words.
    if constexpr (S == Fmt::IeeeBig) full ? SwapWordBytes<T>(g, kGroup) : SwapWordBytes<T>(g, len);
    report |= full ? ConvertGroup<S, D, NegToPos, C, T>(g, kGroup) : ConvertGroup<S, D, NegToPos, C, T>(g, len);
    if constexpr (D == Fmt::IeeeBig) full ? SwapWordBytes<T>(g, kGroup) : SwapWordBytes<T>(g, len);
  }
  return report ? NEGATIVE_FP_ZERO : CDF_OK;
}

template <Fmt S, Fmt D, bool N>
CDFstatus Single(void *buffer, int64_t n) { return Convert<uint32_t, S, D, N>(buffer, n); }
template <Fmt S, Fmt D, bool N>
CDFstatus Double(void *buffer, int64_t n) { return Convert<uint64_t, S, D, N>(buffer, n); }

// Byte reversal with the 256-bit byte shuffle of processors that have it: every W-byte
// value of the first n x W bytes reversed, 32 bytes per step; returns the values done
// (the rest, fewer than 32 / W, are left to the caller).
#if defined(__x86_64__)
template <int W>
__attribute__((target("avx2"))) int64_t ReverseWide(unsigned char *p, int64_t n) {
  static_assert(W == 2 || W == 4 || W == 8);
  // Within each 16-byte lane, byte i takes byte (i / W) x W + W - 1 - i % W.
  alignas(32) unsigned char order[32];
  for (int i = 0; i < 32; ++i) order[i] = static_cast<unsigned char>((i % 16) / W * W + W - 1 - i % W);
  const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i *>(order));
  const int64_t steps = n / (32 / W);
  for (int64_t s = 0; s < steps; ++s) {
    auto *at = reinterpret_cast<__m256i *>(p + 32 * s);
    _mm256_storeu_si256(at, _mm256_shuffle_epi8(_mm256_loadu_si256(at), mask));
  }
  return steps * (32 / W);
}

// Whether the processor has the 256-bit byte shuffle; asked once.
inline bool HasWideByteShuffle() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
template <int W>
int64_t ReverseWide(unsigned char *, int64_t) { return 0; }
inline bool HasWideByteShuffle() { return false; }
#endif

// Byte reversal of every T-sized value, in fixed-size groups for the vectoriser.
template <class T>
CDFstatus Reverse(void *buffer, int64_t n) {
  constexpr int64_t kGroup = kGroupBytes / sizeof(T);
  auto *p = static_cast<unsigned char *>(buffer);
  int64_t i = 0;
  if (HasWideByteShuffle()) i = ReverseWide<sizeof(T)>(p, n);
  if constexpr (sizeof(T) == 8) {  // on pairs of values, with the word shuffles
    for (; n - i >= 2; i += 2) {
      U64x2 v;
      std::memcpy(&v, p + i * sizeof(T), sizeof v);
      v = ReverseWords(SwapWordBytes(v));
      std::memcpy(p + i * sizeof(T), &v, sizeof v);
    }
  }
  for (; n - i >= kGroup; i += kGroup) SwapValues<T>(p + i * sizeof(T), kGroup);
  SwapValues<T>(p + i * sizeof(T), n - i);
  return CDF_OK;
}

// A pass over the buffer, given a value count of 64-bit width.
using Kernel = CDFstatus (*)(void *buffer, int64_t n);

// The converter signature over a kernel; Pairs converts two values per count (the two
// doubles of an EPOCH16 value).
template <Kernel K, int Pairs = 1>
CDFstatus Run(void *buffer, int32_t count) {
  if (count < 1) return CDF_OK;
  if (buffer == nullptr) return CDF_INTERNAL_ERROR;
  return K(buffer, static_cast<int64_t>(count) * Pairs);
}

constexpr Fmt B = Fmt::IeeeBig, L = Fmt::IeeeLittle, F = Fmt::VaxF, DD = Fmt::VaxD, G = Fmt::VaxG;

template <Fmt S, Fmt D, bool N>
constexpr Converter kSingle = &Run<&Single<S, D, N>>;
template <Fmt S, Fmt D, bool N>
constexpr Converter kDouble = &Run<&Double<S, D, N>>;
template <Fmt S, Fmt D, bool N>
constexpr Converter kEpoch16 = &Run<&Double<S, D, N>, 2>;

}  // namespace
}  // namespace cdf

using namespace cdf;

CDFstatus Reverse2(void *b, int32_t n) { return Run<&Reverse<uint16_t>>(b, n); }
CDFstatus Reverse4(void *b, int32_t n) { return Run<&Reverse<uint32_t>>(b, n); }
CDFstatus Reverse8(void *b, int32_t n) { return Run<&Reverse<uint64_t>>(b, n); }
CDFstatus Reverse16(void *b, int32_t n) { return Run<&Reverse<uint64_t>, 2>(b, n); }

CDFstatus FP1singleNEGtoPOS(void *b, int32_t n) { return kSingle<B, B, true>(b, n); }
CDFstatus FP2singleNEGtoPOS(void *b, int32_t n) { return kSingle<L, L, true>(b, n); }
CDFstatus FP34singleNEGtoPOS(void *b, int32_t n) { return kSingle<F, F, true>(b, n); }
CDFstatus FP1toFP2singleNEGtoPOS(void *b, int32_t n) { return kSingle<B, L, true>(b, n); }
CDFstatus FP2toFP1singleNEGtoPOS(void *b, int32_t n) { return kSingle<L, B, true>(b, n); }
CDFstatus FP1toFP34single(void *b, int32_t n) { return kSingle<B, F, false>(b, n); }
CDFstatus FP1toFP34singleNEGtoPOS(void *b, int32_t n) { return kSingle<B, F, true>(b, n); }
CDFstatus FP2toFP34single(void *b, int32_t n) { return kSingle<L, F, false>(b, n); }
CDFstatus FP2toFP34singleNEGtoPOS(void *b, int32_t n) { return kSingle<L, F, true>(b, n); }
CDFstatus FP34toFP1single(void *b, int32_t n) { return kSingle<F, B, false>(b, n); }
CDFstatus FP34toFP1singleNEGtoPOS(void *b, int32_t n) { return kSingle<F, B, true>(b, n); }
CDFstatus FP34toFP2single(void *b, int32_t n) { return kSingle<F, L, false>(b, n); }
CDFstatus FP34toFP2singleNEGtoPOS(void *b, int32_t n) { return kSingle<F, L, true>(b, n); }

CDFstatus FP1doubleNEGtoPOS(void *b, int32_t n) { return kDouble<B, B, true>(b, n); }
CDFstatus FP2doubleNEGtoPOS(void *b, int32_t n) { return kDouble<L, L, true>(b, n); }
CDFstatus FP3doubleNEGtoPOS(void *b, int32_t n) { return kDouble<DD, DD, true>(b, n); }
CDFstatus FP4doubleNEGtoPOS(void *b, int32_t n) { return kDouble<G, G, true>(b, n); }
CDFstatus FP1toFP2doubleNEGtoPOS(void *b, int32_t n) { return kDouble<B, L, true>(b, n); }
CDFstatus FP2toFP1doubleNEGtoPOS(void *b, int32_t n) { return kDouble<L, B, true>(b, n); }
CDFstatus FP1toFP3double(void *b, int32_t n) { return kDouble<B, DD, false>(b, n); }
CDFstatus FP1toFP3doubleNEGtoPOS(void *b, int32_t n) { return kDouble<B, DD, true>(b, n); }
CDFstatus FP1toFP4double(void *b, int32_t n) { return kDouble<B, G, false>(b, n); }
CDFstatus FP1toFP4doubleNEGtoPOS(void *b, int32_t n) { return kDouble<B, G, true>(b, n); }
CDFstatus FP2toFP3double(void *b, int32_t n) { return kDouble<L, DD, false>(b, n); }
CDFstatus FP2toFP3doubleNEGtoPOS(void *b, int32_t n) { return kDouble<L, DD, true>(b, n); }
CDFstatus FP2toFP4double(void *b, int32_t n) { return kDouble<L, G, false>(b, n); }
CDFstatus FP2toFP4doubleNEGtoPOS(void *b, int32_t n) { return kDouble<L, G, true>(b, n); }
CDFstatus FP3toFP1double(void *b, int32_t n) { return kDouble<DD, B, false>(b, n); }
CDFstatus FP3toFP1doubleNEGtoPOS(void *b, int32_t n) { return kDouble<DD, B, true>(b, n); }
CDFstatus FP3toFP2double(void *b, int32_t n) { return kDouble<DD, L, false>(b, n); }
CDFstatus FP3toFP2doubleNEGtoPOS(void *b, int32_t n) { return kDouble<DD, L, true>(b, n); }
CDFstatus FP4toFP1double(void *b, int32_t n) { return kDouble<G, B, false>(b, n); }
CDFstatus FP4toFP1doubleNEGtoPOS(void *b, int32_t n) { return kDouble<G, B, true>(b, n); }
CDFstatus FP4toFP2double(void *b, int32_t n) { return kDouble<G, L, false>(b, n); }
CDFstatus FP4toFP2doubleNEGtoPOS(void *b, int32_t n) { return kDouble<G, L, true>(b, n); }
CDFstatus FP3toFP4double(void *b, int32_t n) { return kDouble<DD, G, false>(b, n); }
CDFstatus FP3toFP4doubleNEGtoPOS(void *b, int32_t n) { return kDouble<DD, G, true>(b, n); }
CDFstatus FP4toFP3double(void *b, int32_t n) { return kDouble<G, DD, false>(b, n); }
CDFstatus FP4toFP3doubleNEGtoPOS(void *b, int32_t n) { return kDouble<G, DD, true>(b, n); }

namespace cdf {
namespace {

// Choices by layout, indexed [source FP - 1][destination FP - 1][mode on]. Singles
// treat FP3 and FP4 alike (both VAX F).
constexpr Converter kSingleChoice[4][4][2] = {
    {{nullptr, FP1singleNEGtoPOS}, {Reverse4, FP1toFP2singleNEGtoPOS},
     {FP1toFP34single, FP1toFP34singleNEGtoPOS}, {FP1toFP34single, FP1toFP34singleNEGtoPOS}},
    {{Reverse4, FP2toFP1singleNEGtoPOS}, {nullptr, FP2singleNEGtoPOS},
     {FP2toFP34single, FP2toFP34singleNEGtoPOS}, {FP2toFP34single, FP2toFP34singleNEGtoPOS}},
    {{FP34toFP1single, FP34toFP1singleNEGtoPOS}, {FP34toFP2single, FP34toFP2singleNEGtoPOS},
     {nullptr, FP34singleNEGtoPOS}, {nullptr, FP34singleNEGtoPOS}},
    {{FP34toFP1single, FP34toFP1singleNEGtoPOS}, {FP34toFP2single, FP34toFP2singleNEGtoPOS},
     {nullptr, FP34singleNEGtoPOS}, {nullptr, FP34singleNEGtoPOS}},
};

constexpr Converter kDoubleChoice[4][4][2] = {
    {{nullptr, FP1doubleNEGtoPOS}, {Reverse8, FP1toFP2doubleNEGtoPOS},
     {FP1toFP3double, FP1toFP3doubleNEGtoPOS}, {FP1toFP4double, FP1toFP4doubleNEGtoPOS}},
    {{Reverse8, FP2toFP1doubleNEGtoPOS}, {nullptr, FP2doubleNEGtoPOS},
     {FP2toFP3double, FP2toFP3doubleNEGtoPOS}, {FP2toFP4double, FP2toFP4doubleNEGtoPOS}},
    {{FP3toFP1double, FP3toFP1doubleNEGtoPOS}, {FP3toFP2double, FP3toFP2doubleNEGtoPOS},
     {nullptr, FP3doubleNEGtoPOS}, {FP3toFP4double, FP3toFP4doubleNEGtoPOS}},
    {{FP4toFP1double, FP4toFP1doubleNEGtoPOS}, {FP4toFP2double, FP4toFP2doubleNEGtoPOS},
     {FP4toFP3double, FP4toFP3doubleNEGtoPOS}, {nullptr, FP4doubleNEGtoPOS}},
};

// EPOCH16: the double table applied to both doubles of each value.
constexpr Converter kEpoch16Choice[4][4][2] = {
    {{nullptr, kEpoch16<B, B, true>}, {Reverse16, kEpoch16<B, L, true>},
     {kEpoch16<B, DD, false>, kEpoch16<B, DD, true>}, {kEpoch16<B, G, false>, kEpoch16<B, G, true>}},
    {{Reverse16, kEpoch16<L, B, true>}, {nullptr, kEpoch16<L, L, true>},
     {kEpoch16<L, DD, false>, kEpoch16<L, DD, true>}, {kEpoch16<L, G, false>, kEpoch16<L, G, true>}},
    {{kEpoch16<DD, B, false>, kEpoch16<DD, B, true>}, {kEpoch16<DD, L, false>, kEpoch16<DD, L, true>},
     {nullptr, kEpoch16<DD, DD, true>}, {kEpoch16<DD, G, false>, kEpoch16<DD, G, true>}},
    {{kEpoch16<G, B, false>, kEpoch16<G, B, true>}, {kEpoch16<G, L, false>, kEpoch16<G, L, true>},
     {kEpoch16<G, DD, false>, kEpoch16<G, DD, true>}, {nullptr, kEpoch16<G, G, true>}},
};

// The converter for a data type between two stored encodings (both valid, 8 already
// replaced); false for a code that is not a data type.
bool Choose(DataTypeCode dataType, EncodingCode src, EncodingCode dst, bool negToPos,
            Converter *choice) {
  const bool swapInts = IntegerOrder(src) != IntegerOrder(dst);
  const int s = FpType(src) - 1, d = FpType(dst) - 1, m = negToPos ? 1 : 0;
  switch (dataType) {
    case CDF_INT1: case CDF_UINT1: case CDF_BYTE: case CDF_CHAR: case CDF_UCHAR:
      *choice = nullptr;
      return true;
    case CDF_INT2: case CDF_UINT2:
      *choice = swapInts ? Reverse2 : nullptr;
      return true;
    case CDF_INT4: case CDF_UINT4:
      *choice = swapInts ? Reverse4 : nullptr;
      return true;
    case CDF_INT8: case CDF_TIME_TT2000:
      *choice = swapInts ? Reverse8 : nullptr;
      return true;
    case CDF_REAL4: case CDF_FLOAT:
      *choice = kSingleChoice[s][d][m];
      return true;
    case CDF_REAL8: case CDF_EPOCH: case CDF_DOUBLE:
      *choice = kDoubleChoice[s][d][m];
      return true;
    case CDF_EPOCH16:
      *choice = kEpoch16Choice[s][d][m];
      return true;
    default:
      return false;
  }
}

// A stored encoding with a layout: HOST_ENCODING becomes the host's; false for codes
// without a layout.
bool StoredEncoding(EncodingCode code, EncodingCode *out) {
  if (code == HOST_ENCODING) code = HostEncoding();
  if (FpType(code) == FP_NONE) return false;
  *out = code;
  return true;
}

}  // namespace
}  // namespace cdf

CDFstatus ConversionFunction(DataTypeCode dataType, EncodingCode src, EncodingCode dst,
                             int negToPos, Converter *out) {
  EncodingCode s, d;
  Converter choice;
  if (out == nullptr || !StoredEncoding(src, &s) || !StoredEncoding(dst, &d) ||
      !Choose(dataType, s, d, negToPos != 0, &choice))
    return CDF_INTERNAL_ERROR;
  *out = choice;
  return CDF_OK;
}

CDFstatus ConvertBuffer(EncodingCode src, EncodingCode dst, int negToPos, DataTypeCode dataType,
                        int32_t numElems, const void *source, void *destination) {
  EncodingCode s, d;
  Converter choice;
  if (numElems < 1 || source == nullptr || destination == nullptr ||
      !StoredEncoding(src, &s) || !StoredEncoding(dst, &d) ||
      !Choose(dataType, s, d, negToPos != 0, &choice))
    return CDF_INTERNAL_ERROR;
  if (source != destination)
    std::memmove(destination, source, static_cast<size_t>(numElems) * CDFelemSize(dataType));
  CDFstatus merged = CDF_OK;
  if (choice != nullptr) sX(choice(destination, numElems), &merged);
  return merged;
}
