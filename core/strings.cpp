// Bounded strings, case-insensitive comparison, character classes, UTF-8, text fields,
// multi-string splitting and small numeric helpers.
#include "core/strings.h"

#include <cctype>
#include <cstring>

#include "core/memory.h"

namespace {

using Byte = unsigned char;

constexpr bool IsContinuation(Byte b) { return b >= 0x80 && b <= 0xBF; }

// Byte length (1..4) of the valid UTF-8 character at p, of which at most avail bytes
// may be used; 0 when p holds a NUL, an invalid character or one that runs past avail.
int ValidCharLength(const Byte *p, long avail) {
  if (avail < 1 || p[0] == 0) return 0;
  const Byte b0 = p[0];
  if (b0 < 0x80) return 1;
  int length;
  // The range starts at 0xC2 because C0 and C1 could only introduce two-byte spellings of codes
  // below 0x80.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
  } else {
    return 0;  // a stray continuation byte, C0, C1 or F5..FF
  }
  // With kUnbounded as avail this test never rejects anything. The continuation check below then
  // keeps the reads inside the text, because it returns at the NUL before looking at any later
  // byte.
  if (avail < length) return 0;
  for (int k = 1; k < length; ++k)
    if (!IsContinuation(p[k])) return 0;  // also stops at a NUL
  const Byte b1 = p[1];
  // For example E0 9F BF would decode to 0x7FF, which already fits in two bytes.
  if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
  if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogates
  if (b0 == 0xEF && b1 == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) return 0;  // U+FFFE, U+FFFF
  if (b0 == 0xF0 && b1 < 0x90) return 0;  // overlong
  if (b0 == 0xF4 && b1 > 0x8F) return 0;  // beyond U+10FFFF
  return length;
}

// "No bound" for the scanning helpers: the text ends at its NUL.
constexpr long kUnbounded = 1L << 62;

// Byte offset of character i (0 <= i <= count) of a valid text.
long OffsetOfChar(const char *str, long i) {
  // Walks from the start, so the cost grows with i. The caller must have validated the text first:
  // ValidCharLength gives 0 for a NUL or a bad sequence, and the offset would then stand still.
  const Byte *p = reinterpret_cast<const Byte *>(str);
  long offset = 0;
  for (long k = 0; k < i; ++k) offset += ValidCharLength(p + offset, kUnbounded);
  return offset;
}

// A character code as the byte it stands for (a negative char passed as int included);
// -1 for anything else.
int AsByte(int ch) {
  if (ch >= 0 && ch <= 0xFF) return ch;
  // A plain char holding byte 0xE9 arrives as -23 where char is signed and becomes 233. By the
  // same rule -1 counts as byte 255.
  if (ch >= -128 && ch < 0) return ch + 256;
  return -1;
}

// Length of s without reading more than max bytes.
std::size_t BoundedLength(const char *s, std::size_t max) {
  const void *nul = std::memchr(s, 0, max);
  return nul == nullptr ? max : static_cast<std::size_t>(static_cast<const char *>(nul) - s);
}

// Length of the leading part of src (len bytes) that ends on a character boundary: a
// lead byte whose sequence does not complete within len is left out.
std::size_t WithoutBrokenTail(const char *src, std::size_t len) {
  const Byte *p = reinterpret_cast<const Byte *>(src);
  // Look back over at most three continuation bytes to the last lead byte.
  std::size_t start = len;
  for (int back = 0; back < 4 && start > 0; ++back) {
    --start;
    if (!IsContinuation(p[start])) break;
  }
  // For 'a' E2 82 with len 3 the search stops at E2, start 1. That lead needs 3 bytes and only 2
  // are there, so 1 is returned. A tail of four continuation bytes, or one ending in ASCII, is
  // kept whole.
  if (start >= len || p[start] < 0xC0) return len;
  const std::size_t need = p[start] >= 0xF0 ? 4 : p[start] >= 0xE0 ? 3 : 2;
  return len - start < need ? start : len;
}

}  // namespace

// ---- Bounded copy and append ----

char *strcpyX(char *dst, const char *src, std::size_t max) {
  // A max of 0 means no bound. Otherwise max excludes the NUL, so dst needs max + 1 bytes. The
  // bounded copy allows src and dst to overlap, and it counts bytes, so it may cut a UTF-8
  // character.
  if (max == 0) return std::strcpy(dst, src);
  const std::size_t n = BoundedLength(src, max);
  std::memmove(dst, src, n);
  dst[n] = '\0';
  return dst;
}

char *strcatX(char *dst, const char *src, std::size_t n, std::size_t dstLen, std::size_t max) {
  if (max == 0) return std::strcat(dst, src);
  if (src[0] == '\0' || dstLen >= max) return dst;
  // dstLen must be the present length of dst, since the new bytes are written at that position.
  // The test above ensures that this unsigned subtraction cannot wrap.
  const std::size_t room = max - dstLen;
  if (room >= n) {
    // Everything asked for fits; only a character cut off at the end of the n bytes
    // (or at the end of src) is left out.
    const std::size_t take = WithoutBrokenTail(src, BoundedLength(src, n));
    std::memcpy(dst + dstLen, src, take);
    dst[dstLen + take] = '\0';
    return dst;
  }
  long count = 0;
  // Here n exceeds the room, so the text has to be cut between characters. OffsetOfChar needs
  // valid text, so an invalid sequence within the first n bytes, or anywhere before the NUL of
  // src, leaves dst unchanged.
  if (UTF8Check(src, static_cast<long>(n), &count) != nullptr) return dst;
  if (UTF8Check(src, 0, nullptr) != nullptr) return dst;
  // Whole characters only, as many as fit. (Starting at count rather than count - 1
  // keeps the last character of a src shorter than n when it fits.)
  for (long k = count; k > 0; --k) {
    // The longest prefix is tried first. With room 4 and two three-byte characters, k = 2 needs 6
    // bytes and fails, then k = 1 needs 3 and is copied.
    const std::size_t bytes = static_cast<std::size_t>(OffsetOfChar(src, k));
    if (bytes <= room) {
      std::memcpy(dst + dstLen, src, bytes);
      dst[dstLen + bytes] = '\0';
      return dst;
    }
  }
  return dst;
}

char *catchrX(char *str, int ch, std::size_t max) {
  const std::size_t len = std::strlen(str);
  // max excludes the NUL, so a full string occupies max + 1 bytes. When there is no room the
  // character is dropped silently.
  if (max == 0 || len < max) {
    str[len] = static_cast<char>(ch);
    str[len + 1] = '\0';
  }
  return str;
}

char *catchrY(char *str, const char *src, std::size_t n, std::size_t max) {
  const std::size_t len = std::strlen(str);
  // Appends all n bytes or none. The comparison is strict, so the NUL counts towards max here,
  // unlike in catchrX: length 3 plus n = 4 needs a max of at least 8.
  if (max == 0 || len + n < max) {
    std::memcpy(str + len, src, n);
    str[len + n] = '\0';
  }
  return str;
}

char *prependX(char *buf, const char *str, std::size_t max) {
  const std::size_t have = std::strlen(buf);
  std::size_t take = std::strlen(str);
  if (max != 0) {
    if (have >= max) return buf;
    if (take > max - have) take = max - have;
  }
  // The old text, with its NUL, must move before str is copied over its place. When space is short
  // the tail of str is lost, not the old text: "ab" before "cd" with max 3 gives "acd".
  std::memmove(buf + take, buf, have + 1);
  std::memcpy(buf, str, take);
  return buf;
}

char *CtoFORTstring(const char *str, char *dst, std::size_t n) {
  strcpyX(dst, str, n);
  // Blanks overwrite the NUL that strcpyX left, so a shorter string ends up without a terminator.
  // A string of n or more characters gets a NUL at dst[n], so dst needs n + 1 bytes. n must be at
  // least 1, because strcpyX takes 0 as unbounded.
  const std::size_t len = BoundedLength(str, n);
  if (len < n) std::memset(dst + len, ' ', n - len);
  return dst;
}

void NULterminateMAX(char *buf, std::size_t max) {
  // The terminator may land at buf[max], so the buffer must hold max + 1 bytes.
  if (std::memchr(buf, 0, max) == nullptr) buf[max] = '\0';
}

void NulPad(char *text, std::size_t max) {
  const std::size_t len = BoundedLength(text, max);
  // Clears positions len to max inclusive, which again requires max + 1 bytes.
  std::memset(text + len, 0, max - len + 1);
}

void ClearBytes(void *buf, std::size_t from, std::size_t to) {
  // Both ends are inclusive. The guard makes a reversed range a no-op instead of a huge unsigned
  // length.
  if (from <= to) std::memset(static_cast<char *>(buf) + from, 0, to - from + 1);
}

std::size_t StripTrailingBlanks(char *str) {
  std::size_t len = std::strlen(str);
  while (len > 0 && str[len - 1] == ' ') str[--len] = '\0';
  return len;
}

void FillNulsToString(void *buffer, std::size_t totalBytes, std::size_t elemSize) {
  // A zero element size would keep the loop below from advancing. A partial element at the end of
  // the buffer is left untouched.
  if (elemSize == 0) return;
  char *base = static_cast<char *>(buffer);
  for (std::size_t e = 0; e + elemSize <= totalBytes; e += elemSize) {
    const std::size_t len = BoundedLength(base + e, elemSize);
    if (len < elemSize) std::memset(base + e + len, 0, elemSize - len);
  }
}

void FillSpacesToString(void *buffer, std::size_t totalBytes, std::size_t elemSize) {
  if (elemSize == 0) return;
  char *base = static_cast<char *>(buffer);
  for (std::size_t e = 0; e + elemSize <= totalBytes; e += elemSize) {
    const std::size_t len = BoundedLength(base + e, elemSize);
    // Blanks replace the NUL and everything after it in the element, so no element keeps a
    // terminator and readers must go by elemSize.
    if (len < elemSize) std::memset(base + e + len, ' ', elemSize - len);
  }
}

// ---- Comparison, search, case ----

bool CDFstrcmpIgCase(const char *a, const char *b) {
  // Null equals nothing, not even another null, while two empty strings are equal.
  if (a == nullptr || b == nullptr) return false;
  for (;; ++a, ++b) {
    // Comparing before testing for the end lets a shorter string fail on its NUL, so neither
    // pointer runs past its text.
    if (MakeLower(*a) != MakeLower(*b)) return false;
    if (*a == '\0') return true;
  }
}

// Tests equality of the whole strings, not containment. Unlike CDFstrcmpIgCase, it reports no
// match for two empty strings.
int StrStrIgCaseX(const char *a, const char *b) {
  if (a == nullptr || b == nullptr || a[0] == '\0' || b[0] == '\0') return 0;
  return CDFstrcmpIgCase(a, b) ? 1 : 0;
}

const char *CDFstrstrIgCase(const char *str, const char *sub) {
  if (str == nullptr || sub == nullptr || str[0] == '\0' || sub[0] == '\0') return nullptr;
  const std::size_t strLen = std::strlen(str), subLen = std::strlen(sub);
  if (subLen > strLen) return nullptr;
  for (std::size_t at = 0; at + subLen <= strLen; ++at) {
    std::size_t k = 0;
    while (k < subLen && MakeLower(str[at + k]) == MakeLower(sub[k])) ++k;
    if (k == subLen) return str + at;
  }
  return nullptr;
}

namespace {

// The last position of sub in str, comparing characters through fold; -1 when none.
template <class Fold>
long LastOccurrence(const char *str, const char *sub, Fold fold) {
  if (str == nullptr || sub == nullptr || str[0] == '\0' || sub[0] == '\0') return -1;
  // Scans backwards so the first hit is the last occurrence: ".cdf" in "a.cdf.cdf" gives 5. Starts
  // too near the end for sub fail on the NUL of str.
  for (long at = static_cast<long>(std::strlen(str)) - 1; at >= 0; --at) {
    const char *s = str + at;
    const char *t = sub;
    while (*t != '\0' && fold(*s) == fold(*t)) ++s, ++t;  // *s NUL differs from *t
    if (*t == '\0') return at;
  }
  return -1;
}

}  // namespace

long StrLaststr(const char *str, const char *sub) {
  return LastOccurrence(str, sub, [](char c) { return c; });
}

long StrLaststrIgCase(const char *str, const char *sub) {
  return LastOccurrence(str, sub, [](char c) { return MakeLower(c); });
}

bool EndsWith(const char *str, const char *suffix) {
  if (str == nullptr || suffix == nullptr) return false;
  const std::size_t strLen = std::strlen(str), sufLen = std::strlen(suffix);
  // The length test must come first, or the pointer would fall before str. An empty suffix matches
  // every non-null string.
  return sufLen <= strLen && std::memcmp(str + strLen - sufLen, suffix, sufLen) == 0;
}

bool EndsWithIgCase(const char *str, const char *suffix) {
  if (str == nullptr || suffix == nullptr) return false;
  const std::size_t strLen = std::strlen(str), sufLen = std::strlen(suffix);
  // Both tails have the same length here, so comparing to the NUL compares exactly the suffix.
  return sufLen <= strLen && CDFstrcmpIgCase(str + strLen - sufLen, suffix);
}

bool Trailer(const char *str, const char *suffix) { return EndsWith(str, suffix); }

char *RemoveCDFFileExtension(const char *src, char *dst) {
  // The copy is cut to CDF_PATHNAME_LEN first and the extension is looked for in what remains, so
  // dst needs one byte more than that. A name ending in ".cdf;1" keeps its ending.
  strcpyX(dst, src, CDF_PATHNAME_LEN);
  if (EndsWithIgCase(dst, ".cdf")) dst[std::strlen(dst) - 4] = '\0';
  return dst;
}

int MakeUpper(int ch) {
  // std::toupper is defined only for unsigned char values and EOF, hence the mapping through
  // AsByte. A negative char comes back as a value from 128 to 255, so compare folded values with
  // folded values, as CDFstrcmpIgCase does. Codes that are no byte return unchanged.
  const int b = AsByte(ch);
  return b < 0 ? ch : std::toupper(b);
}

int MakeLower(int ch) {
  const int b = AsByte(ch);
  return b < 0 ? ch : std::tolower(b);
}

char *MakeUpperString(char *str) {
  // Works byte by byte, so how bytes above 0x7F change depends on the current locale, not on UTF-8
  // characters.
  for (char *p = str; *p != '\0'; ++p) *p = static_cast<char>(MakeUpper(*p));
  return str;
}

char *MakeLowerString(char *str) {
  for (char *p = str; *p != '\0'; ++p) *p = static_cast<char>(MakeLower(*p));
  return str;
}

bool Printable(int ch) { return ch >= 0x20 && ch <= 0x7E; }

namespace {

// Applies an ASCII class up to 0x7F (as the "C" locale has them) and the current
// locale's classifier for the bytes above.
template <class Ascii>
bool Classify(int ch, Ascii ascii, int (*locale)(int)) {
  const int b = AsByte(ch);
  if (b < 0) return false;
  // Answering ASCII here keeps a locale change from altering the result for those codes.
  if (b <= 0x7F) return ascii(b);
  return locale(b) != 0;
}

}  // namespace

bool UpperCase(int ch) {
  return Classify(ch, [](int b) { return b >= 'A' && b <= 'Z'; }, std::isupper);
}

bool LowerCase(int ch) {
  return Classify(ch, [](int b) { return b >= 'a' && b <= 'z'; }, std::islower);
}

bool Alphabetic(int ch) {
  return Classify(ch, [](int b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); },
                  std::isalpha);
}

bool Spacing(int ch) {
  // The range from '\t' to '\r' covers codes 9 to 13: tab, newline, vertical tab, form feed and
  // carriage return.
  return Classify(ch, [](int b) { return b == ' ' || (b >= '\t' && b <= '\r'); }, std::isspace);
}

bool Visible(int ch) {
  return Classify(ch, [](int b) { return b > 0x20 && b < 0x7F; }, std::isgraph);
}

bool Decimal(int ch) { return ch >= '0' && ch <= '9'; }

// ---- UTF-8 and Unicode ----

const char *UTF8Check(const char *str, long len, long *count) {
  long chars = 0;
  if (str != nullptr) {
    const Byte *p = reinterpret_cast<const Byte *>(str);
    // A len of 0 or less means up to the NUL. With a positive len the scan ends at whichever comes
    // first.
    const long limit = len > 0 ? len : kUnbounded;
    long at = 0;
    while (at < limit && p[at] != 0) {
      // Passing the remaining bytes makes a character cut off by len invalid. For 'a' C3 A9 with
      // len 2 the result points at C3 and the count is 1.
      const int length = ValidCharLength(p + at, limit - at);
      if (length == 0) {
        if (count != nullptr) *count = chars;
        return str + at;
      }
      at += length;
      ++chars;
    }
  }
  if (count != nullptr) *count = chars;
  return nullptr;
}

long UTF8StrChars(const char *str, long len) {
  long count = 0;
  return UTF8Check(str, len, &count) == nullptr ? count : -1;
}

int UTF8CharBytes(const char *p) {
  if (p == nullptr || p[0] == '\0') return 0;
  const Byte *b = reinterpret_cast<const Byte *>(p);
  // Measures without validating: ASCII and stray continuation bytes count as 1, and a lead byte
  // takes whatever continuation bytes follow, up to 4 in total. C3 followed by 'a' gives 1.
  if (b[0] < 0xC0) return 1;
  int length = 1;
  while (length < 4 && IsContinuation(b[length])) ++length;
  return length;
}

long UTF8CharAtOffset(const char *str, long i) {
  // Counting also validates, which OffsetOfChar requires. Invalid text counts as -1 and so fails
  // for every i from 0 up. An i equal to the count is accepted and gives the offset of the NUL.
  const long count = UTF8StrChars(str, 0);
  if (count < i) return -1;
  if (i <= 0) return 0;
  return OffsetOfChar(str, i);
}

long UTF8CharAtBytes(const char *str, long i) {
  const long count = UTF8StrChars(str, 0);
  if (count < i) return -1;
  // The position just past the last character has no bytes, so the answer is 0, distinct from the
  // -1 for positions beyond it.
  if (i == count) return 0;
  const long at = i <= 0 ? 0 : OffsetOfChar(str, i);
  return ValidCharLength(reinterpret_cast<const Byte *>(str) + at, kUnbounded);
}

const char *UTF8CharAtString(const char *str, long i) {
  const long count = UTF8StrChars(str, 0);
  if (count < i) return nullptr;
  return str + (i <= 0 ? 0 : OffsetOfChar(str, i));
}

long UTF8ByteLengthFromCharAt(const char *str, long i) {
  if (str == nullptr) return 0;
  const long length = static_cast<long>(std::strlen(str));
  // Returned before any validation, so invalid text still reports its full length here, whereas
  // for a positive i it gives 0.
  if (i <= 0) return length;
  if (UTF8StrChars(str, 0) < i) return 0;
  return length - OffsetOfChar(str, i);
}

long UTF8StrCharsFromCharAt(const char *str, long i) {
  // Invalid text counts as -1, which leaves rest negative and yields 0, the same answer as a
  // position at or past the end.
  const long rest = UTF8StrChars(str, 0) - (i < 0 ? 0 : i);
  return rest > 0 ? rest : 0;
}

bool IsUTF8Char(const char *p) {
  if (p == nullptr || p[0] == '\0') return false;
  const Byte *b = reinterpret_cast<const Byte *>(p);
  // ASCII must be printable, so a tab or newline is refused, while a longer character only has to
  // be valid.
  if (b[0] < 0x80) return Printable(b[0]);
  return ValidCharLength(b, kUnbounded) > 0;
}

long UnicodetoUTF8(char *dst, const std::int32_t *codePoints, long n) {
  Byte *out = reinterpret_cast<Byte *>(dst);
  long written = 0;
  for (long i = 0; i < n; ++i) {
    // The unsigned conversion turns negative inputs into huge values, so the single upper-bound
    // test rejects them too. dst must have room for 4 * n + 1 bytes.
    const std::uint32_t cp = static_cast<std::uint32_t>(codePoints[i]);
    if (cp > 0x10FFFF) {
      out[written] = 0;
      // The failing index is reported one-based and negated, so a bad first element gives -1 and
      // cannot be confused with the 0 of empty input. What was encoded before it stays in dst,
      // terminated.
      return -(i + 1);
    }
    if (cp < 0x80) {
      out[written++] = static_cast<Byte>(cp);
    } else if (cp <= 0x7FF) {
      out[written++] = static_cast<Byte>(0xC0 | (cp >> 6));
      out[written++] = static_cast<Byte>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
      // U+20AC shows the split into 4, 6 and 6 bits: 0x2, 0x02 and 0x2C become E2 82 AC.
      out[written++] = static_cast<Byte>(0xE0 | (cp >> 12));
      out[written++] = static_cast<Byte>(0x80 | ((cp >> 6) & 0x3F));
      out[written++] = static_cast<Byte>(0x80 | (cp & 0x3F));
    } else {
      out[written++] = static_cast<Byte>(0xF0 | (cp >> 18));
      out[written++] = static_cast<Byte>(0x80 | ((cp >> 12) & 0x3F));
      out[written++] = static_cast<Byte>(0x80 | ((cp >> 6) & 0x3F));
      out[written++] = static_cast<Byte>(0x80 | (cp & 0x3F));
    }
  }
  out[written] = 0;
  return written;
}

long UTF8toUnicode(std::int32_t *dst, const char *src, long len) {
  const Byte *p = reinterpret_cast<const Byte *>(src);
  long count = 0;
  // Only len ends the loop: a NUL inside it is converted to code 0. dst gets no terminator and
  // needs up to len elements. Errors return the one-based byte position of the offending
  // character, negated.
  for (long at = 0; at < len;) {
    const Byte b0 = p[at];
    int length;
    std::uint32_t cp;
    if (b0 < 0x80) {
      length = 1, cp = b0;
    } else if (b0 < 0xC0) {
      return -(at + 1);  // stray continuation byte
    } else if (b0 < 0xE0) {
      length = 2, cp = b0 & 0x1F;
    } else if (b0 < 0xF0) {
      length = 3, cp = b0 & 0x0F;
    } else if (b0 < 0xF8) {
      length = 4, cp = b0 & 0x07;
    } else {
      return -(at + 1);
    }
    if (length > len - at) return -(at + 1);
    for (int k = 1; k < length; ++k) {
      if (!IsContinuation(p[at + k])) return -(at + 1);
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (p[at + k] & 0x3F);
    }
    dst[count++] = static_cast<std::int32_t>(cp);
    at += length;
  }
  return count;
}

// ---- Numbers, bits, tests ----

int MinInt(int a, int b) { return a < b ? a : b; }
std::int32_t MinInt32(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
long MinLong(long a, long b) { return a < b ? a : b; }
long long MinLongLong(long long a, long long b) { return a < b ? a : b; }
int MaxInt(int a, int b) { return a > b ? a : b; }
std::int32_t MaxInt32(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
long MaxLong(long a, long b) { return a > b ? a : b; }
long long MaxLongLong(long long a, long long b) { return a > b ? a : b; }

// The remainder keeps the shift below 32, so bit 33 addresses bit 1 and, through the unsigned
// cast, -1 addresses bit 31.
void SetBit32(std::uint32_t *word, int bit) { *word |= 1u << (static_cast<unsigned>(bit) % 32); }
void ClearBit32(std::uint32_t *word, int bit) {
  *word &= ~(1u << (static_cast<unsigned>(bit) % 32));
}
void SetBit32(std::int32_t *word, int bit) {
  std::uint32_t w;
  // Copying the bytes reuses the unsigned overload and changes bit 31 without signed arithmetic.
  std::memcpy(&w, word, sizeof w);
  SetBit32(&w, bit);
  std::memcpy(word, &w, sizeof w);
}
void ClearBit32(std::int32_t *word, int bit) {
  std::uint32_t w;
  std::memcpy(&w, word, sizeof w);
  ClearBit32(&w, bit);
  std::memcpy(word, &w, sizeof w);
}

bool NegativeZeroReal4(const float *value) {
  std::uint32_t bits;
  // -0.0 == 0.0 is true in floating point, so only the bit pattern, sign set and all else clear,
  // tells them apart.
  std::memcpy(&bits, value, sizeof bits);
  return bits == 0x80000000u;
}

bool NegativeZeroReal8(const double *value) {
  std::uint64_t bits;
  std::memcpy(&bits, value, sizeof bits);
  return bits == 0x8000000000000000ull;
}

// ---- Lists and splitting ----

namespace {

// A new NUL-terminated copy of len bytes, or null.
char *CopyBytes(const char *src, std::size_t len) {
  // The extra byte holds the NUL and also keeps the request above zero, for which
  // cdf_AllocateMemory returns null. A null result therefore means failure even when the text is
  // empty.
  auto *copy = static_cast<char *>(cdf_AllocateMemory(len + 1));
  if (copy != nullptr) {
    // A zero-length copy may come with a null src, which memcpy must not be given.
    if (len > 0) std::memcpy(copy, src, len);
    copy[len] = '\0';
  }
  return copy;
}

}  // namespace

char *NULterminate(const char *src, std::size_t len, StringNode **head) {
  auto *node = static_cast<StringNode *>(cdf_AllocateMemory(sizeof(StringNode)));
  if (node == nullptr) return nullptr;
  char *copy = CopyBytes(src, len);
  if (copy == nullptr) {
    // The node is linked only once its string exists, so a failure leaves the list as it was.
    cdf_FreeMemory(node);
    return nullptr;
  }
  node->string = copy;
  node->next = nullptr;
  // Following the links themselves makes an empty list no special case, provided *head was set to
  // null beforehand. New nodes go to the end, and the returned copy belongs to the list until
  // FreeStrings.
  StringNode **link = head;
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
  return copy;
}

void FreeStrings(StringNode *list) {
  while (list != nullptr) {
    // The successor must be read before the node is freed. The caller's own head pointer is not
    // reset.
    StringNode *next = list->next;
    cdf_FreeMemory(list->string);
    cdf_FreeMemory(list);
    list = next;
  }
}

namespace {

// The first occurrence of sep (sepLen > 0 bytes) in [from, end), or null.
const char *FindBounded(const char *from, const char *end, const char *sep, std::size_t sepLen) {
  // Since sepLen is at least 1, the loop ends before p can pass end, which keeps the unsigned
  // difference meaningful.
  for (const char *p = from; static_cast<std::size_t>(end - p) >= sepLen; ++p)
    if (std::memcmp(p, sep, sepLen) == 0) return p;
  return nullptr;
}

}  // namespace

long FindNumberOfItems(const char *text, long len, const char *separator) {
  const std::size_t sepLen = separator == nullptr ? 0 : std::strlen(separator);
  if (text == nullptr || len <= 0 || sepLen == 0) return 1;
  long items = 1;
  const char *end = text + len;
  // The search resumes after the whole separator, so matches do not overlap: ",,," split by ",,"
  // has one match and two items.
  for (const char *p = FindBounded(text, end, separator, sepLen); p != nullptr;
       p = FindBounded(p + sepLen, end, separator, sepLen))
    ++items;
  return items;
}

CDFstatus StringBreakIntoStrings(const char *text, long len, long n, char ***array) {
  *array = nullptr;
  const std::size_t length = len > 0 ? static_cast<std::size_t>(len) : 0;
  const long slots = n <= 1 ? 1 : n;
  auto **strings = static_cast<char **>(CallocateMemory(static_cast<std::size_t>(slots), sizeof(char *)));
  if (strings == nullptr) return BAD_MALLOC;
  const std::size_t sepLen = sizeof kMultiStringSeparator - 1;
  const char *p = text;
  const char *end = text + length;
  for (long s = 0; s < slots; ++s) {
    // With a single slot the whole text is kept, separators included. With more, each slot ends at
    // the next separator, and text beyond the last slot's separator is dropped.
    const char *sep = slots == 1 ? nullptr : FindBounded(p, end, kMultiStringSeparator, sepLen);
    const char *stop = sep != nullptr ? sep : end;
    strings[s] = CopyBytes(p, static_cast<std::size_t>(stop - p));
    if (strings[s] == nullptr) {
      // s is the number of slots already filled, so exactly those copies and the array are freed,
      // and *array stays null.
      CDF_Free_String(s, strings);
      return BAD_MALLOC;
    }
    // Asking for 3 strings from a text holding "a" and "b" gives "a", "b", "b", since p stays at
    // the last item.
    if (sep != nullptr) p = sep + sepLen;  // without a separator every later slot repeats
  }
  *array = strings;
  return CDF_OK;
}

void CDF_Free_String(long n, char **array) {
  if (array == nullptr) return;
  // n must be the number of slots allocated, which StringBreakIntoStrings makes 1 even when asked
  // for 0. Null entries are harmless, and the array itself is freed last because its entries are
  // still read here.
  for (long i = 0; i < n; ++i) {
    cdf_FreeMemory(array[i]);
    array[i] = nullptr;
  }
  cdf_FreeMemory(array);
}
